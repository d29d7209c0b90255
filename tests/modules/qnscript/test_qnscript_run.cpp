// Script programs run by the quarn executable itself ("-s", "--check-only"),
// their standard output and error lines compared with expected files.

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

struct ScriptRun {
	const char *name; // Expected files: <name>.out and <name>.err.
	std::vector<std::string> args;
	int status;
};

std::ostream &operator<<(std::ostream &p_out, const ScriptRun &p_run) {
	return p_out << p_run.name;
}

std::string read_text(const fs::path &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// What a script printed: the start-up lines (argument listing, path,
// banner and the blank line after it) are the engine's, not the script's.
std::string script_output(const std::string &p_out) {
	const size_t banner = p_out.find("Quarn Engine v");
	if (banner == std::string::npos) {
		return p_out;
	}
	size_t pos = p_out.find('\n', banner);
	pos = pos == std::string::npos ? pos : p_out.find('\n', pos + 1);
	return pos == std::string::npos ? std::string() : p_out.substr(pos + 1);
}

class QNScriptRun : public ::testing::TestWithParam<ScriptRun> {
protected:
	fs::path dir;

	void SetUp() override {
		if (!getenv("QUARN_BIN") || !getenv("QUARN_TEST_DATA")) {
			GTEST_SKIP() << "QUARN_BIN or QUARN_TEST_DATA is not set (run through CTest)";
		}
		dir = make_temp_dir("qnscript_run");
		ASSERT_FALSE(dir.empty());
	}

	void TearDown() override {
		std::error_code ec;
		if (!dir.empty()) {
			fs::remove_all(dir, ec);
		}
	}
};

TEST_P(QNScriptRun, OutputAndErrorLinesMatch) {
	const ScriptRun &run = GetParam();
	const fs::path fixture = fs::path(getenv("QUARN_TEST_DATA")) / "qnscript_run";
	// Each run has its own copy of the project and its own user folder, so
	// runs go in parallel and leave nothing behind.
	const fs::path project = dir / "project";
	fs::copy(fixture, project, fs::copy_options::recursive);
	const std::string home = "HOME=" + dir.string();
	const std::string data_home = "XDG_DATA_HOME=" + (dir / "data").string();

	std::vector<std::string> envs = { home, data_home, "QUARN_SILENCE_ROOT_WARNING=1" };
	for (char **e = environ; *e; e++) {
		const std::string kv = *e;
		if (kv.rfind("HOME=", 0) != 0 && kv.rfind("XDG_DATA_HOME=", 0) != 0) {
			envs.push_back(kv);
		}
	}
	// The dummy audio driver by name: a machine without a sound card would
	// otherwise add the fallback warning to what the script prints.
	std::vector<std::string> args = { getenv("QUARN_BIN"), "--no-window", "--audio-driver", "Dummy", "--path", project.string() };
	args.insert(args.end(), run.args.begin(), run.args.end());
	std::vector<char *> argv, envp;
	for (std::string &s : args) {
		argv.push_back(&s[0]);
	}
	argv.push_back(nullptr);
	for (std::string &s : envs) {
		envp.push_back(&s[0]);
	}
	envp.push_back(nullptr);

	const fs::path out_path = dir / "out.txt";
	const fs::path err_path = dir / "err.txt";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	pid_t pid = 0;
	const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	ASSERT_EQ(spawned, 0);

	// A script that never quits would run forever: give it a minute.
	int status = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (waitpid(pid, &status, WNOHANG) == 0) {
		if (std::chrono::steady_clock::now() > deadline) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			FAIL() << "still running after 60 s";
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), run.status);

	EXPECT_EQ(script_output(read_text(out_path)), read_text(fixture / (std::string(run.name) + ".out")));
	// Engine error lines name a line of the engine's own source: only the
	// file is compared.
	const std::string err = std::regex_replace(read_text(err_path), std::regex(R"(\((main/main\.cpp):\d+\))"), "($1)");
	EXPECT_EQ(err, read_text(fixture / (std::string(run.name) + ".err")));
}

INSTANTIATE_TEST_SUITE_P(Programs, QNScriptRun,
    ::testing::Values(
        ScriptRun{ "arithmetic", { "-s", "arithmetic.qn" }, 0 },
        ScriptRun{ "strings", { "-s", "strings.qn" }, 0 },
        ScriptRun{ "collections", { "-s", "collections.qn" }, 0 },
        ScriptRun{ "classes", { "-s", "classes.qn" }, 0 },
        ScriptRun{ "setget", { "-s", "setget.qn" }, 0 },
        ScriptRun{ "signals", { "-s", "signals.qn" }, 0 },
        ScriptRun{ "runtime_error", { "-s", "res://runtime_error.qn" }, 0 },
        ScriptRun{ "main_loop", { "-s", "main_loop.qn" }, 0 },
        ScriptRun{ "tween", { "-s", "tween.qn" }, 0 },
        ScriptRun{ "not_main_loop", { "--script", "not_main_loop.qn" }, 0 },
        ScriptRun{ "check_valid", { "--check-only", "-s", "classes.qn" }, 0 },
        ScriptRun{ "check_invalid", { "-s", "invalid.qn", "--check-only" }, 1 },
        // Without "--check-only" a script that does not compile makes no
        // main loop and leaves the exit status alone.
        ScriptRun{ "run_invalid", { "-s", "invalid.qn" }, 0 }),
    [](const ::testing::TestParamInfo<ScriptRun> &p_info) { return std::string(p_info.param.name); });

} // namespace
