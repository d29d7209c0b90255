#include "tests/platform/linux/x11_fixture.h"

#include <fcntl.h>
#include <spawn.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char **environ;

// The engine run as a child process with a window on the test's own X
// server: start-up opens the window and GL context, the run loop pumps its
// events and runs the frame, and the process ends cleanly.

namespace fs = std::filesystem;

TEST(X11Run, OneFrameWithAWindow) {
	const char *bin = getenv("QUARN_BIN");
	if (!bin) {
		GTEST_SKIP() << "QUARN_BIN is not set (run through CTest)";
	}
	XvfbServer server;
	ASSERT_TRUE(server.start());
	const fs::path dir = make_temp_dir("quarn_x11_run");
	ASSERT_FALSE(dir.empty());
	const fs::path game = dir / "game";
	fs::create_directories(game);
	std::ofstream(game / "project.quarn") << "config_version=4\n\n[application]\n\nconfig/name=\"Game\"\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"MainLoop\"\n";

	std::vector<std::string> envs;
	for (char **e = environ; *e; e++) {
		const std::string kv = *e;
		const std::string key = kv.substr(0, kv.find('='));
		if (key != "DISPLAY" && key != "HOME" && key != "XDG_DATA_HOME" && key != "USER") {
			envs.push_back(kv);
		}
	}
	envs.push_back("DISPLAY=" + server.display);
	envs.push_back("HOME=" + dir.string());
	envs.push_back("XDG_DATA_HOME=" + (dir / "data").string());
	envs.push_back("USER=tester");
	envs.push_back("QUARN_SILENCE_ROOT_WARNING=1");
	std::vector<char *> envp;
	for (std::string &s : envs) {
		envp.push_back(&s[0]);
	}
	envp.push_back(nullptr);
	std::vector<std::string> args = { bin, "--path", game.string(), "--resolution", "320x200", "-q" };
	std::vector<char *> argv;
	for (std::string &s : args) {
		argv.push_back(&s[0]);
	}
	argv.push_back(nullptr);

	const std::string err_path = (dir / "stderr.txt").string();
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	pid_t pid = -1;
	ASSERT_EQ(posix_spawn(&pid, bin, &actions, nullptr, argv.data(), envp.data()), 0);
	posix_spawn_file_actions_destroy(&actions);
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	server.stop();

	std::stringstream err;
	err << std::ifstream(err_path).rdbuf();
	ASSERT_TRUE(WIFEXITED(status)) << err.str();
	EXPECT_EQ(WEXITSTATUS(status), 0) << err.str();
	EXPECT_EQ(err.str().find("ERROR"), std::string::npos) << err.str();
	std::error_code ec;
	fs::remove_all(dir, ec);
}
