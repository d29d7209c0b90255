// The engine's start-up as users meet it: the quarn executable run as a
// child process with a command line, a project folder and an environment.

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RunResult {
	bool exited = false; // False: still running at the deadline, then killed.
	int status = -1;     // Exit status when it exited, minus the signal that ended it.
	std::string out;
	// Standard error without the audio fallback warning, which a machine
	// without a sound card (CI) prints at every start.
	std::string err;
	bool audio_fallback = false;
	double seconds = 0;
};

const char *const audio_fallback_warning = "WARNING: All audio drivers failed, falling back to the dummy driver.\n     at: initialize (servers/audio_server.cpp:";

// Takes the fallback warning (and its location line) out of p_err.
bool remove_audio_fallback(std::string &p_err) {
	const size_t at = p_err.find(audio_fallback_warning);
	if (at == std::string::npos) {
		return false;
	}
	const size_t end = p_err.find('\n', at + strlen(audio_fallback_warning));
	p_err.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
	return true;
}

std::string read_file(const fs::path &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

bool ends_with(const std::string &p_text, const std::string &p_end) {
	return p_text.size() >= p_end.size() && p_text.compare(p_text.size() - p_end.size(), p_end.size(), p_end) == 0;
}

bool contains(const std::string &p_text, const std::string &p_part) {
	return p_text.find(p_part) != std::string::npos;
}

class StartupTest : public ::testing::Test {
protected:
	fs::path dir;
	std::string bin;
	// Variables set for the child on top of the inherited environment.
	std::map<std::string, std::string> env;
	std::vector<std::string> unset_env;

	void SetUp() override {
		const char *b = getenv("QUARN_BIN");
		if (!b) {
			GTEST_SKIP() << "QUARN_BIN is not set (run through CTest)";
		}
		bin = b;
		dir = make_temp_dir("quarn_startup");
		ASSERT_FALSE(dir.empty());
		// The user data folder (file logs) stays inside the test's folder,
		// and CI's root user does not change what is printed.
		env["HOME"] = dir.string();
		env["XDG_DATA_HOME"] = (dir / "data").string();
		env["USER"] = "tester";
		env["QUARN_SILENCE_ROOT_WARNING"] = "1";
	}

	void TearDown() override {
		if (!dir.empty()) {
			std::error_code ec;
			fs::remove_all(dir, ec);
		}
	}

	// A project folder holding project.quarn with p_body after the version.
	fs::path project(const std::string &p_name, const std::string &p_body) {
		const fs::path p = dir / p_name;
		fs::create_directories(p);
		std::ofstream(p / "project.quarn") << "config_version=4\n\n"
		                                   << p_body;
		return p;
	}

	fs::path game(const std::string &p_name, const std::string &p_extra = "") {
		return project(p_name, "[application]\n\nconfig/name=\"Game\"\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"MainLoop\"\n" + p_extra);
	}

	// Runs the engine with p_args. At the deadline it is sent p_signal
	// (killed by default) and waited for.
	RunResult run(const std::vector<std::string> &p_args, double p_timeout = 60, const fs::path &p_cwd = fs::path(), int p_signal = SIGKILL) {
		RunResult r;
		const fs::path out_path = dir / "stdout.txt";
		const fs::path err_path = dir / "stderr.txt";

		std::vector<std::string> envs;
		for (char **e = environ; *e; e++) {
			std::string kv = *e;
			const std::string key = kv.substr(0, kv.find('='));
			bool dropped = env.count(key) > 0;
			for (const std::string &u : unset_env) {
				dropped = dropped || u == key;
			}
			if (!dropped) {
				envs.push_back(kv);
			}
		}
		for (const auto &kv : env) {
			envs.push_back(kv.first + "=" + kv.second);
		}
		std::vector<char *> envp;
		for (std::string &s : envs) {
			envp.push_back(&s[0]);
		}
		envp.push_back(nullptr);
		std::vector<std::string> args = p_args;
		args.insert(args.begin(), bin);
		std::vector<char *> argv;
		for (std::string &s : args) {
			argv.push_back(&s[0]);
		}
		argv.push_back(nullptr);
		const std::string cwd = p_cwd.empty() ? dir.string() : p_cwd.string();

		const auto start = std::chrono::steady_clock::now();
		const pid_t pid = fork();
		if (pid == 0) {
			const int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			const int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (o < 0 || e < 0 || chdir(cwd.c_str()) != 0) {
				_exit(120);
			}
			dup2(o, STDOUT_FILENO);
			dup2(e, STDERR_FILENO);
			execve(argv[0], argv.data(), envp.data());
			_exit(121);
		}
		EXPECT_GT(pid, 0);

		int status = 0;
		while (true) {
			const pid_t w = waitpid(pid, &status, WNOHANG);
			r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			if (w == pid) {
				r.exited = WIFEXITED(status);
				r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
				break;
			}
			if (r.seconds > p_timeout) {
				kill(pid, p_signal);
				if (p_signal != SIGKILL) {
					// Given a while to end by itself, else killed.
					for (int i = 0; i < 3000 && waitpid(pid, &status, WNOHANG) != pid; i++) {
						std::this_thread::sleep_for(std::chrono::milliseconds(10));
						if (i == 2999) {
							kill(pid, SIGKILL);
							waitpid(pid, &status, 0);
						}
					}
					r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
				} else {
					waitpid(pid, &status, 0);
				}
				r.exited = false;
				break;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		r.out = read_file(out_path);
		r.err = read_file(err_path);
		r.audio_fallback = remove_audio_fallback(r.err);
		return r;
	}
};

// The help text after the header line, as the engine prints it here (no
// tablet driver, no built-in test).
const char *const help_body = "Free and open source software under the terms of the MIT license.\n"
                              "(c) 2023-present Quarn Engine contributors.\n"
                              "This program comes with ABSOLUTELY NO WARRANTY.\n"
                              "\n"
                              "Usage: BIN [options] [path to scene or 'project.quarn' file]\n"
                              "\n"
                              "General options:\n"
                              "  -h, --help                       Display this help message.\n"
                              "  --version                        Display the version string.\n"
                              "  -v, --verbose                    Use verbose stdout mode.\n"
                              "  --quiet                          Quiet mode, silences stdout messages. Errors are still displayed.\n"
                              "\n"
                              "Run options:\n"
                              "  -e, --editor                     Start the editor instead of running the scene.\n"
                              "  -p, --project-manager            Start the project manager, even if a project is auto-detected.\n"
                              "  --debug-server <address>         Start the editor debug server (<IP>:<port>, e.g. 127.0.0.1:6007)\n"
                              "  -q, --quit                       Quit after the first iteration.\n"
                              "  -l, --language <locale>          Use a specific locale (<locale> being a two-letter code).\n"
                              "  --path <directory>               Path to a project (<directory> must contain a 'project.quarn' file).\n"
                              "  -u, --upwards                    Scan folders upwards for project.quarn file.\n"
                              "  --main-pack <file>               Path to a pack (.pck) file to load.\n"
                              "  --render-thread <mode>           Render thread mode ('unsafe', 'safe', 'separate').\n"
                              "  --remote-fs <address>            Remote filesystem (<host/IP>[:<port>] address).\n"
                              "  --remote-fs-password <password>  Password for remote filesystem.\n"
                              "  --audio-driver <driver>          Audio driver ('ALSA', 'Dummy').\n"
                              "  --video-driver <driver>          Video driver ('GLES3', 'GLES2').\n"
                              "\n"
                              "Display options:\n"
                              "  -f, --fullscreen                 Request fullscreen mode.\n"
                              "  -m, --maximized                  Request a maximized window.\n"
                              "  -w, --windowed                   Request windowed mode.\n"
                              "  -t, --always-on-top              Request an always-on-top window.\n"
                              "  --resolution <W>x<H>             Request window resolution.\n"
                              "  --position <X>,<Y>               Request window position.\n"
                              "  --low-dpi                        Force low-DPI mode (macOS and Windows only).\n"
                              "  --no-window                      Run with invisible window. Useful together with --script.\n"
                              "  --enable-vsync-via-compositor    When vsync is enabled, vsync via the OS' window compositor (Windows only).\n"
                              "  --disable-vsync-via-compositor   Disable vsync via the OS' window compositor (Windows only).\n"
                              "  --enable-delta-smoothing         When vsync is enabled, enabled frame delta smoothing.\n"
                              "  --disable-delta-smoothing        Disable frame delta smoothing.\n"
                              "  --tablet-driver                  Tablet input driver () (Windows only).\n"
                              "\n"
                              "Debug options:\n"
                              "  -d, --debug                      Debug (local stdout debugger).\n"
                              "  -b, --breakpoints                Breakpoint list as source::line comma-separated pairs, no spaces (use %20 instead).\n"
                              "  --profiling                      Enable profiling in the script debugger.\n"
                              "  --remote-debug <address>         Remote debug (<host/IP>:<port> address).\n"
                              "  --debug-collisions               Show collision shapes when running the scene.\n"
                              "  --debug-navigation               Show navigation polygons when running the scene.\n"
                              "  --debug-shader-fallbacks         Use the fallbacks of the shaders which have one when running the scene (GL ES 3 only).\n"
                              "  --frame-delay <ms>               Simulate high CPU load (delay each frame by <ms> milliseconds).\n"
                              "  --time-scale <scale>             Force time scale (higher values are faster, 1.0 is normal speed).\n"
                              "  --disable-render-loop            Disable render loop so rendering only occurs when called explicitly from script.\n"
                              "  --disable-crash-handler          Disable crash handler when supported by the platform code.\n"
                              "  --fixed-fps <fps>                Force a fixed number of frames per second. This setting disables real-time synchronization.\n"
                              "  --print-fps                      Print the frames per second to the stdout.\n"
                              "\n"
                              "Standalone tools:\n"
                              "  -s, --script <script>            Run a script.\n"
                              "  --check-only                     Only parse for errors and quit (use with --script).\n"
                              "  --export <preset> <path>         Export the project using the given preset and matching release template. The preset name should match one defined in export_presets.cfg.\n"
                              "                                   <path> should be absolute or relative to the project directory, and include the filename for the binary (e.g. 'builds/game.exe'). The target directory should exist.\n"
                              "  --export-debug <preset> <path>   Same as --export, but using the debug template.\n"
                              "  --export-pack <preset> <path>    Same as --export, but only export the game pack for the given preset. The <path> extension determines whether it will be in PCK or ZIP format.\n"
                              "  --doctool [<path>]               Dump the engine API reference to the given <path> (defaults to current dir) in XML format, merging if existing files are found.\n"
                              "  --no-docbase                     Disallow dumping the base types (used with --doctool).\n"
                              "  --build-solutions                Build the scripting solutions (e.g. for C# projects). Implies --editor and requires a valid project to edit.\n"
                              "  --qnnative-generate-json-api     Generate JSON dump of the Quarn API for QNNative bindings.\n"
                              "  --test <test>                    Run a unit test ().\n";

const char *const banner = "Quarn Engine v3.5.2.stable.official - https://quarn-engine.org\n";

} // namespace

TEST_F(StartupTest, HelpAndVersionEndWithStatusZero) {
	for (const char *opt : { "-h", "--help", "/?" }) {
		RunResult r = run({ "--verbose", opt, "--resolution" });
		ASSERT_TRUE(r.exited) << opt;
		EXPECT_EQ(r.status, 0) << opt;
		std::string expected = std::string(banner) + help_body;
		expected.replace(expected.find("BIN"), 3, bin);
		EXPECT_TRUE(ends_with(r.out, expected)) << opt << "\n"
		                                        << r.out;
		EXPECT_EQ(r.err, "");
	}

	// Parsing stops at --version: the missing value after it is not seen.
	RunResult r = run({ "--version", "--resolution" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(ends_with(r.out, "Current path: " + dir.string() + "\n3.5.2.stable.official\n")) << r.out;
}

TEST_F(StartupTest, ArgumentsAreListedFirstWithThePasswordHidden) {
	RunResult r = run({ "--remote-fs-password", "hunter2", "--version" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.out, "arguments\n0: " + bin + "\n1: --remote-fs-password\n2: ********\n3: --version\nCurrent path: " + dir.string() + "\n3.5.2.stable.official\n");
	EXPECT_FALSE(contains(r.out + r.err, "hunter2"));
}

// A remote file system that cannot be reached ends set-up: the client tries
// the address (nothing listens on a port just freed) and the run stops.
TEST_F(StartupTest, UnreachableRemoteFileSystemAborts) {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(fd, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(addr);
	ASSERT_EQ(bind(fd, (sockaddr *)&addr, sizeof(addr)), 0);
	ASSERT_EQ(getsockname(fd, (sockaddr *)&addr, &len), 0);
	const int port = ntohs(addr.sin_port);
	close(fd);

	RunResult r = run({ "--no-window", "--remote-fs", "127.0.0.1:" + std::to_string(port), "--remote-fs-password", "pw" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 255);
	EXPECT_TRUE(contains(r.err, "Could not connect to remotefs: 127.0.0.1:" + std::to_string(port) + ".\n")) << r.err;
	EXPECT_FALSE(contains(r.out + r.err, "pw\n"));
}

TEST_F(StartupTest, MissingValuesAbort) {
	const std::pair<const char *, const char *> cases[] = {
		{ "--audio-driver", "Missing audio driver argument, aborting.\n" },
		{ "--video-driver", "Missing video driver argument, aborting.\n" },
		{ "--resolution", "Missing resolution argument, aborting.\n" },
		{ "--position", "Missing position argument, aborting.\n" },
		{ "--tablet-driver", "Missing tablet driver argument, aborting.\n" },
		{ "-l", "Missing language argument, aborting.\n" },
		{ "--language", "Missing language argument, aborting.\n" },
		{ "--remote-fs", "Missing remote filesystem address, aborting.\n" },
		{ "--remote-fs-password", "Missing remote filesystem password, aborting.\n" },
		{ "--render-thread", "Missing render thread mode argument, aborting.\n" },
		{ "--debug-server", "Missing remote debug server server, aborting.\n" },
		{ "--path", "Missing relative or absolute path, aborting.\n" },
		{ "-b", "Missing list of breakpoints, aborting.\n" },
		{ "--breakpoints", "Missing list of breakpoints, aborting.\n" },
		{ "--frame-delay", "Missing frame delay argument, aborting.\n" },
		{ "--time-scale", "Missing time scale argument, aborting.\n" },
		{ "--main-pack", "Missing path to main pack file, aborting.\n" },
		{ "--remote-debug", "Missing remote debug host address, aborting.\n" },
		{ "--allow_focus_steal_pid", "Missing editor PID argument, aborting.\n" },
		{ "--fixed-fps", "Missing fixed-fps argument, aborting.\n" },
	};
	for (const auto &c : cases) {
		RunResult r = run({ "--no-window", c.first });
		ASSERT_TRUE(r.exited) << c.first;
		EXPECT_EQ(r.status, 255) << c.first;
		EXPECT_TRUE(ends_with(r.out, c.second)) << c.first << "\n"
		                                        << r.out;
	}
}

TEST_F(StartupTest, BadValuesAbort) {
	struct Case {
		std::vector<std::string> args;
		std::string message;
	};
	const Case cases[] = {
		{ { "--resolution", "1280" }, "Invalid resolution '1280', it should be e.g. '1280x720'.\n" },
		{ { "--resolution", "0x720" }, "Invalid resolution '0x720', width and height must be above 0.\n" },
		{ { "--resolution", "x720" }, "Invalid resolution 'x720', width and height must be above 0.\n" },
		{ { "--position", "80" }, "Invalid position '80', it should be e.g. '80,128'.\n" },
		{ { "--debug-server", "6007" }, "Invalid debug server address. It should be of the form <bind_address>:<port>.\n" },
		{ { "--remote-debug", "localhost" }, "Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		{ { "--video-driver", "Vulkan" }, "Unknown video driver 'Vulkan', aborting.\nValid options are 'GLES3' and 'GLES2'.\n" },
		{ { "--audio-driver", "CoreAudio" }, "Unknown audio driver 'CoreAudio', aborting.\nValid options are 'ALSA' and 'Dummy'.\n" },
		{ { "--tablet-driver", "wintab" }, "Unknown tablet driver 'wintab', aborting.\n" },
		{ { "-e", "-p" }, "Error: Command line arguments implied opening both editor and project manager, which is not possible. Aborting.\n" },
		{ { "-p", "game/project.quarn" }, "Error: Command line arguments implied opening both editor and project manager, which is not possible. Aborting.\n" },
		// The frame timer divides by the rate; a negative delay would be
		// slept as a huge unsigned one.
		{ { "--fixed-fps", "0" }, "Invalid fixed-fps argument '0', it should be 1 or more frames per second, aborting.\n" },
		{ { "--fixed-fps", "-30" }, "Invalid fixed-fps argument '-30', it should be 1 or more frames per second, aborting.\n" },
		{ { "--fixed-fps", "abc" }, "Invalid fixed-fps argument 'abc', it should be 1 or more frames per second, aborting.\n" },
		{ { "--frame-delay", "-1" }, "Invalid frame delay argument '-1', it should be 0 or more milliseconds, aborting.\n" },
	};
	for (const Case &c : cases) {
		std::vector<std::string> args = { "--no-window" };
		args.insert(args.end(), c.args.begin(), c.args.end());
		RunResult r = run(args);
		ASSERT_TRUE(r.exited) << c.args[0];
		EXPECT_EQ(r.status, 255) << c.args[0];
		EXPECT_TRUE(ends_with(r.out, c.message)) << c.args[0] << " " << c.args[1] << "\n"
		                                         << r.out;
	}
}

TEST_F(StartupTest, MinimalProjectRunsOneFrame) {
	const fs::path example = fs::path(getenv("QUARN_TEST_DATA")).parent_path().parent_path() / "examples" / "minimal";
	// The dummy audio driver, asked for by name, prints nothing between the
	// banner and the line after the OS layer's set-up (ALSA would tell of
	// the sound card in verbose output).
	RunResult r = run({ "--audio-driver", "Dummy", "--no-window", "--path", example.string(), "-q", "-v" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "7: -v\nCurrent path: " + dir.string() + "\n" + banner + " \n")) << r.out;
	EXPECT_TRUE(contains(r.out, "CORE API HASH: ")) << r.out;
	EXPECT_TRUE(contains(r.out, "\nEDITOR API HASH: ")) << r.out;
	// The scene tree ran the main scene, which reached the autoload.
	EXPECT_TRUE(contains(r.out, "\nGreeter ready\nMain scene ready: Hello from the Greeter autoload\n")) << r.out;
	// Nothing leaked and nothing went wrong.
	EXPECT_EQ(r.err, "");
}

// The start-up test game copied into the test's folder, with p_project as
// its project file when given.
static fs::path copy_game(const fs::path &p_dir, const std::string &p_name, const std::string &p_project = "") {
	const fs::path source = fs::path(getenv("QUARN_TEST_DATA")) / "startup_game";
	const fs::path p = p_dir / p_name;
	fs::copy(source, p, fs::copy_options::recursive);
	if (!p_project.empty()) {
		std::ofstream(p / "project.quarn", std::ios::trunc) << "config_version=4\n\n"
		                                                    << p_project;
	}
	return p;
}

// Autoloads (a scene and a script published by name, a plain one) enter the
// tree before the main scene, all of them before the first ready; the
// stretch settings give the root its logical size.
TEST_F(StartupTest, GameRunsAutoloadsAndMainScene) {
	const fs::path p = copy_game(dir, "game");
	RunResult r = run({ "--no-window", "--path", p.string(), "-q" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(contains(r.out, "Hud ready\n"
	                            "Store ready\n"
	                            "Plain ready\n"
	                            "Main ready: [Hud, Store, Plain, Main]\n"
	                            "Store.value = 42, Hud is Hud\n"
	                            "current scene: True\n"
	                            "logical size: (512, 300)\n"))
	    << r.out;
	EXPECT_EQ(r.err, "");

	// A scene named on the command line, relative to the current folder
	// and written with a backslash, is found inside the project.
	fs::create_directories(p / "levels");
	fs::copy_file(p / "main.tscn", p / "levels" / "level.tscn");
	RunResult arg = run({ "--no-window", "--path", p.string(), "levels\\level.tscn", "-q" }, 60, p);
	ASSERT_TRUE(arg.exited);
	EXPECT_EQ(arg.status, 0);
	EXPECT_TRUE(contains(arg.out, "Main ready: [Hud, Store, Plain, Main]\n")) << arg.out << arg.err;

	// The game's own exit code ends the -q run.
	std::ofstream(p / "quits.qn") << "extends Node\n\nfunc _ready():\n\tget_tree().quit(7)\n";
	std::ofstream(p / "quits.tscn") << "[qn_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://quits.qn\" type=\"Script\" id=1]\n\n[node name=\"Quits\" type=\"Node\"]\nscript = ExtResource( 1 )\n";
	RunResult quits = run({ "--no-window", "--path", p.string(), "res://quits.tscn", "-q" });
	ASSERT_TRUE(quits.exited);
	EXPECT_EQ(quits.status, 7) << quits.err;
}

// A broken autoload is skipped with its error line; the others and the main
// scene still run. A main scene that does not load ends the start.
TEST_F(StartupTest, BrokenAutoloadsAndMissingMainScene) {
	const std::string autoloads = "[autoload]\n\n"
	                              "Missing=\"res://nothing.qn\"\n"
	                              "NotNode=\"*res://not_node.qn\"\n"
	                              "Data=\"res://data.tres\"\n"
	                              "Abstract=\"res://abstract.qn\"\n"
	                              "Hud=\"*res://hud.tscn\"\n"
	                              "Store=\"*res://store.qn\"\n"
	                              "Plain=\"res://plain.qn\"\n";
	const fs::path p = copy_game(dir, "broken", "[application]\n\nrun/main_scene=\"res://main.tscn\"\n\n" + autoloads);
	RunResult r = run({ "--no-window", "--path", p.string(), "-q" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0);
	for (const char *line : {
	         "ERROR: Can't autoload: res://nothing.qn\n   at: start (main/main.cpp:",
	         "ERROR: Script does not inherit from Node: res://not_node.qn\n   at: start (main/main.cpp:",
	         "ERROR: Path in autoload not a node or script: res://data.tres\n   at: start (main/main.cpp:",
	         "ERROR: Cannot instance script for autoload, expected 'Node' inheritance, got: CanvasItem\n   at: start (main/main.cpp:",
	     }) {
		EXPECT_TRUE(contains(r.err, line)) << line << "\n"
		                                   << r.err;
	}
	EXPECT_TRUE(contains(r.out, "Main ready: [Hud, Store, Plain, Main]\n")) << r.out;

	const fs::path m = copy_game(dir, "missing", "[application]\n\nrun/main_scene=\"res://missing.tscn\"\n\n" + autoloads);
	RunResult missing = run({ "--no-window", "--path", m.string(), "-q" });
	ASSERT_TRUE(missing.exited);
	// No run loop; the exit code stays as it was.
	EXPECT_EQ(missing.status, 0);
	EXPECT_TRUE(contains(missing.err, "ERROR: Failed loading scene: res://missing.tscn\n   at: start (main/main.cpp:")) << missing.err;
	// The tree and its autoloads were never run, and nothing leaked.
	EXPECT_FALSE(contains(missing.out, "ready")) << missing.out;
	EXPECT_FALSE(contains(missing.err, "leaked")) << missing.err;
	EXPECT_FALSE(contains(missing.err, "LeakSanitizer")) << missing.err;
}

TEST_F(StartupTest, ProjectSettingsApply) {
	struct Case {
		std::string name;
		std::string settings;
		std::vector<std::string> args;
		std::vector<std::string> present;
		std::vector<std::string> absent;
	};
	const Case cases[] = {
		// Verbose from the project: the API hashes are printed.
		{ "verbose", "[debug]\n\nsettings/stdout/verbose_stdout=true\n", {}, { "CORE API HASH: " }, {} },
		{ "quiet", "", { "-v", "--quiet" }, {}, { banner, "CORE API HASH" } },
		{ "nostdout", "[application]\n\nrun/disable_stdout=true\n", {}, {}, { banner } },
		{ "vsync", "", { "--print-fps" }, { "Requested V-Sync mode: Enabled - FPS will likely be capped to the monitor refresh rate.\n" }, {} },
		{ "novsync", "[display]\n\nwindow/vsync/use_vsync=false\n", { "--print-fps" }, { "Requested V-Sync mode: Disabled\n" }, {} },
		{ "fpssetting", "[debug]\n\nsettings/stdout/print_fps=true\n", {}, { "Requested V-Sync mode: Enabled" }, {} },
	};
	for (const Case &c : cases) {
		const fs::path p = game(c.name, c.settings);
		std::vector<std::string> args = { "--no-window", "--path", p.string(), "-q" };
		args.insert(args.end(), c.args.begin(), c.args.end());
		RunResult r = run(args);
		ASSERT_TRUE(r.exited) << c.name;
		EXPECT_EQ(r.status, 0) << c.name << "\n"
		                       << r.err;
		for (const std::string &s : c.present) {
			EXPECT_TRUE(contains(r.out, s)) << c.name << ": " << s << "\n"
			                                << r.out;
		}
		for (const std::string &s : c.absent) {
			EXPECT_FALSE(contains(r.out, s)) << c.name << ": " << s << "\n"
			                                 << r.out;
		}
	}
}

TEST_F(StartupTest, NoMainSceneAborts) {
	const fs::path p = project("noscene", "[application]\n\nconfig/name=\"Empty\"\n");
	RunResult r = run({ "--no-window", "--path", p.string(), "-q" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 255);
	EXPECT_TRUE(ends_with(r.out, "Error: Can't run project: no main scene defined in the project.\n")) << r.out;
	EXPECT_EQ(r.err, "ALERT: ALERT!: Error: Can't run project: no main scene defined in the project.\n\n");
}

TEST_F(StartupTest, MainLoopChoice) {
	struct Case {
		std::string type;
		std::string err;
	};
	const Case cases[] = {
		{ "NoSuchLoop", "ALERT: ALERT!: Error: MainLoop type doesn't exist: NoSuchLoop\n" },
		{ "Object", "ERROR: Invalid MainLoop type.\n   at: start (main/main.cpp:" },
	};
	for (const Case &c : cases) {
		const fs::path p = project(c.type, "[application]\n\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"" + c.type + "\"\n");
		RunResult r = run({ "--no-window", "--path", p.string(), "-q" });
		ASSERT_TRUE(r.exited) << c.type;
		// No main loop: no run, and the exit code stays as it was.
		EXPECT_EQ(r.status, 0) << c.type;
		EXPECT_TRUE(contains(r.err, c.err)) << c.type << "\n"
		                                    << r.err;
	}
}

TEST_F(StartupTest, WithoutADisplayTheRunCannotStart) {
	unset_env.push_back("DISPLAY");
	const fs::path p = game("nowindow");
	RunResult r = run({ "--path", p.string(), "-q" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 255);
	EXPECT_TRUE(contains(r.err, "ERROR: Condition \"window_object == nullptr\" is true. Returned: ERR_UNAVAILABLE\n")) << r.err;
}

TEST_F(StartupTest, BadPathFindsNoProject) {
	// Without a project the project manager runs: until it exists, a bare
	// scene tree that quits after the first iteration.
	RunResult r = run({ "--no-window", "--path", (dir / "missing").string(), "-q" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0);
	EXPECT_FALSE(contains(r.err, "ALERT")) << r.err;
}

TEST_F(StartupTest, HeadlessSceneTreeRunsAndQuits) {
	// The default main loop, without a window or a rendering server.
	const fs::path p = project("tree", "[application]\n\nrun/main_scene=\"res://main.tscn\"\n");
	std::ofstream(p / "main.tscn") << "[qn_scene format=2]\n\n[node name=\"Main\" type=\"Node\"]\n";
	RunResult r = run({ "--no-window", "--path", p.string(), "-q" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0);
	EXPECT_FALSE(contains(r.err, "ERROR")) << r.err;
	EXPECT_FALSE(contains(r.err, "ALERT")) << r.err;
}

TEST_F(StartupTest, RootWarning) {
	const fs::path p = game("root");
	const std::string warning = "WARNING: Started the engine as `root`/superuser. This is a security risk, and subsystems like audio may not work correctly.\nSet the environment variable `QUARN_SILENCE_ROOT_WARNING` to 1 to silence this warning.\n";
	env["USER"] = "root";
	env["QUARN_SILENCE_ROOT_WARNING"] = "0";
	RunResult silenced = run({ "--no-window", "--path", p.string(), "-q" });
	EXPECT_EQ(silenced.status, 0);
	EXPECT_FALSE(contains(silenced.err, "WARNING")) << silenced.err;

	env.erase("QUARN_SILENCE_ROOT_WARNING");
	unset_env.push_back("QUARN_SILENCE_ROOT_WARNING");
	RunResult warned = run({ "--no-window", "--path", p.string(), "-q" });
	EXPECT_EQ(warned.status, 0);
	EXPECT_TRUE(contains(warned.err, warning)) << warned.err;
}

TEST_F(StartupTest, FrameDelay) {
	const fs::path p = game("delay");
	RunResult r = run({ "--no-window", "--path", p.string(), "-q", "--frame-delay", "400" });
	ASSERT_TRUE(r.exited);
	EXPECT_EQ(r.status, 0);
	EXPECT_GE(r.seconds, 0.4);

	// A negative delay in the project counts as none (it used to be slept as
	// about 49 days).
	const fs::path n = game("negative", "[application]\n\nrun/frame_delay_msec=-5\n");
	RunResult neg = run({ "--no-window", "--path", n.string(), "-q" }, 30);
	ASSERT_TRUE(neg.exited);
	EXPECT_EQ(neg.status, 0);
}

TEST_F(StartupTest, FixedFpsIgnoresQuit) {
	// With a fixed frame rate "-q" does not end the run: still running at
	// the deadline, it is killed.
	const fs::path p = game("fixed");
	RunResult r = run({ "--no-window", "--path", p.string(), "-q", "--fixed-fps", "30" }, 2.0);
	EXPECT_FALSE(r.exited);
	EXPECT_TRUE(contains(r.out, banner)) << r.out;

	RunResult quits = run({ "--no-window", "--path", p.string(), "-q" });
	EXPECT_TRUE(quits.exited);
	EXPECT_EQ(quits.status, 0);
}

TEST_F(StartupTest, AudioDriverChoice) {
	// Asked for by name or by the project, the dummy driver is no fallback.
	const fs::path p = game("audio");
	RunResult named = run({ "--no-window", "--path", p.string(), "-q", "--audio-driver", "Dummy" });
	EXPECT_EQ(named.status, 0) << named.err;
	EXPECT_FALSE(named.audio_fallback);
	EXPECT_EQ(named.err, "");
	const fs::path set = game("audio_setting", "\n[audio]\n\ndriver=\"Dummy\"\n");
	RunResult by_setting = run({ "--no-window", "--path", set.string(), "-q" });
	EXPECT_EQ(by_setting.status, 0) << by_setting.err;
	EXPECT_FALSE(by_setting.audio_fallback);

	// ALSA first: without a sound card it fails, says why in verbose
	// output, and the dummy runs after the warning.
	RunResult alsa = run({ "--no-window", "--path", p.string(), "-q", "-v" });
	EXPECT_EQ(alsa.status, 0) << alsa.err;
	if (access("/dev/snd", F_OK) != 0) {
		EXPECT_TRUE(alsa.audio_fallback);
		EXPECT_TRUE(contains(alsa.out, "ALSA: cannot open playback device 'default': No such file or directory\n")) << alsa.out;
		// alsa-lib's own complaints are verbose lines too.
		EXPECT_FALSE(contains(alsa.err, "ALSA lib")) << alsa.err;
	}
	EXPECT_EQ(alsa.err, "");
}

TEST_F(StartupTest, CrashHandlerReportsAndAborts) {
	// The sanitizer's own handler is off, so that the engine's gets the
	// signal; the child is told to crash by pid while it runs frames.
	env["ASAN_OPTIONS"] = "handle_segv=0:detect_leaks=0";
	const std::string message = "Tell the crash team.";
	const fs::path p = game("crash", "\n[debug]\n\nsettings/crash_handler/message=\"" + message + "\"\nsettings/crash_handler/message.editor=\"" + message + "\"\n");
	RunResult r = run({ "--no-window", "--path", p.string(), "--fixed-fps", "30", "--audio-driver", "Dummy" }, 3.0, fs::path(), SIGSEGV);
	EXPECT_EQ(r.status, -SIGABRT) << r.err;
	const std::string separator(64, '=');
	const std::string head = "\n" + separator + "\nhandle_crash: Program crashed with signal 11\nEngine version: Quarn Engine v3.5.2.stable.official\nDumping the backtrace. " + message + "\n[1] ";
	EXPECT_TRUE(contains(r.err, head)) << r.err;
	EXPECT_TRUE(ends_with(r.err, "-- END OF BACKTRACE --\n" + separator + "\n")) << r.err;
	// Frames count up from 1; those of the executable are named with their
	// source location by addr2line, demangled.
	std::istringstream lines(r.err.substr(r.err.find("[1] ")));
	std::string line;
	int expected = 1;
	while (std::getline(lines, line) && line.rfind("[", 0) == 0) {
		EXPECT_EQ(line.rfind("[" + std::to_string(expected) + "] ", 0), 0u) << line;
		expected++;
	}
	EXPECT_GT(expected, 3);
	EXPECT_TRUE(contains(r.err, "] OS_Linux::run() at ")) << r.err;
	EXPECT_TRUE(contains(r.err, "] main at ")) << r.err;

	// Disabled: the system's default action, and no report.
	RunResult off = run({ "--no-window", "--path", p.string(), "--fixed-fps", "30", "--audio-driver", "Dummy", "--disable-crash-handler" }, 3.0, fs::path(), SIGSEGV);
	EXPECT_EQ(off.status, -SIGSEGV) << off.err;
	EXPECT_FALSE(contains(off.err, "handle_crash")) << off.err;
}
