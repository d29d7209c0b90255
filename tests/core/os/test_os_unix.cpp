#include "drivers/unix/os_unix.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/project_settings.h"
#include "core/script_debugger_local.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "platform/linux/os_linux.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

List<String> args(std::initializer_list<const char *> p_args) {
	List<String> list;
	for (const char *a : p_args) {
		list.push_back(U(a));
	}
	return list;
}

// Sets an environment variable for one scope and puts the old state back.
class ScopedEnv {
	std::string name;
	bool had = false;
	std::string old;

public:
	ScopedEnv(const char *p_name, const char *p_value)
	    : name(p_name) {
		const char *v = getenv(p_name);
		had = v != nullptr;
		if (had) {
			old = v;
		}
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
		tzset();
	}
	~ScopedEnv() {
		if (had) {
			setenv(name.c_str(), old.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
		tzset();
	}
};

class TempDir {
public:
	std::string path;
	TempDir() {
		path = make_temp_dir("quarn_os_unix");
	}
	~TempDir() {
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}
};

// --- Processes ---

TEST(OSUnix, ExecutePassesArgumentsUnchangedWithoutAShell) {
	TestOS os;
	String out;
	int code = -1;
	// Each would mean something to a shell; the program must see them as
	// written.
	const char *tricky[] = { "h\xc3\xa9llo w\xc3\xb6rld", "$HOME", "a'b\"c", "back\\slash", "*", "; exit 9", "`id`" };
	List<String> list;
	std::string expected;
	for (const char *t : tricky) {
		list.push_back(U(t));
		expected += (expected.empty() ? "" : " ") + std::string(t);
	}
	ASSERT_EQ(os.execute("/bin/echo", list, true, nullptr, &out, &code), OK);
	EXPECT_EQ(u8(out), expected + "\n");
	EXPECT_EQ(code, 0);

	// A name without a slash is looked up in PATH.
	out = String();
	ASSERT_EQ(os.execute("echo", args({ "found" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(u8(out), "found\n");
}

TEST(OSUnix, ExecuteCollectsOutputAndExitCode) {
	TestOS os;
	const char *script = "printf 'one\\ntwo'; printf 'err' >&2; exit 3";

	String out;
	int code = -1;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", script }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(u8(out), "one\ntwo");
	EXPECT_EQ(code, 3);

	out = String();
	code = -1;
	Mutex pipe_mutex;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", script }), true, nullptr, &out, &code, true, &pipe_mutex), OK);
	EXPECT_EQ(u8(out), "one\ntwoerr");
	EXPECT_EQ(code, 3);

	// Output is appended to what the text already holds.
	out = "before:";
	ASSERT_EQ(os.execute("/bin/echo", args({ "after" }), true, nullptr, &out), OK);
	EXPECT_EQ(u8(out), "before:after\n");
}

TEST(OSUnix, ExecuteKeepsLongMultibyteLinesWhole) {
	TestOS os;
	TempDir dir;
	ASSERT_FALSE(dir.path.empty());

	// 100002 bytes, mostly two-byte characters, on one line: a read of
	// 65535 bytes ends inside a character.
	std::string line = "xy";
	for (int i = 0; i < 50000; i++) {
		line += "\xc3\xa9";
	}
	std::string content = line + "\nend \xe2\x9c\x93\n";
	std::string file = dir.path + "/out.txt";
	FILE *f = fopen(file.c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(content.data(), 1, content.size(), f);
	fclose(f);

	ErrorCapture errors;
	PrintCapture prints;
	String out;
	ASSERT_EQ(os.execute("/bin/cat", args({ file.c_str() }), true, nullptr, &out), OK);
	EXPECT_EQ(out.length(), 50002 + 1 + 6);
	EXPECT_EQ(u8(out), content);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_TRUE(prints.lines.empty());
}

TEST(OSUnix, ExecuteWithoutPipeReportsExitCodeOrSignal) {
	TestOS os;
	int code = -1;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "exit 7" }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 7);

	// A program ended by a signal gives 128 plus the signal, never 0.
	code = -1;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "kill -9 $$" }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 128 + SIGKILL);
	code = -1;
	String out;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "echo partial; kill -9 $$" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(u8(out), "partial\n");
	EXPECT_EQ(code, 128 + SIGKILL);
}

TEST(OSUnix, ExecuteOfAMissingProgramFails) {
	TestOS os;
	struct Case {
		bool blocking;
		bool pipe;
	};
	const Case cases[] = { { true, true }, { true, false }, { false, false } };
	for (const Case &c : cases) {
		ErrorCapture errors;
		String out;
		int code = -1;
		OS::ProcessID pid = -5;
		Error err = os.execute("/nonexistent/quarn_prog", args({ "a" }), c.blocking, &pid, c.pipe ? &out : nullptr, &code);
		EXPECT_EQ(err, ERR_CANT_OPEN) << c.blocking << c.pipe;
		EXPECT_EQ(u8(out), "");
		EXPECT_EQ(pid, -5);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Method failed. Returning: ERR_CANT_OPEN");
		EXPECT_EQ(errors.last().message, "Could not create child process while executing: /nonexistent/quarn_prog (No such file or directory).");
	}
}

TEST(OSUnix, DetachedChildCanBeWatchedAndKilled) {
	TestOS os;
	OS::ProcessID pid = -1;
	ASSERT_EQ(os.execute("/bin/sleep", args({ "30" }), false, &pid), OK);
	ASSERT_GT(pid, 0);

	// The child leads a session of its own.
	EXPECT_EQ(getsid(pid_t(pid)), pid_t(pid));
	EXPECT_TRUE(os.is_process_running(pid));

	// Ids that name groups of processes are no child's: they must neither
	// reap nor report anything.
	EXPECT_FALSE(os.is_process_running(0));
	EXPECT_FALSE(os.is_process_running(-1));
	EXPECT_TRUE(os.is_process_running(pid));

	EXPECT_EQ(os.kill(pid), OK);
	EXPECT_FALSE(os.is_process_running(pid));
	// Reaped by kill: the id is gone.
	EXPECT_EQ(os.kill(pid), ERR_INVALID_PARAMETER);
}

TEST(OSUnix, KillRefusesGroupIds) {
	// Run in a child that leads its own process group, so that a kill of
	// group 0 that got through would end only that child.
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		setpgid(0, 0);
		TestOS os;
		ErrorCapture errors;
		Error err = os.kill(0);
		bool reported = errors.count() == 1 && errors.last().error == "Condition \"p_pid <= 0\" is true. Returned: ERR_INVALID_PARAMETER";
		_exit(err == ERR_INVALID_PARAMETER && reported ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OSUnix, ProcessIdAndExecutablePath) {
	TestOS os;
	EXPECT_EQ(os.get_process_id(), getpid());

	char buf[4096];
	ssize_t len = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
	ASSERT_GT(len, 0);
	buf[len] = 0;
	EXPECT_EQ(u8(os.get_executable_path()), buf);
	EXPECT_EQ(u8(os.get_executable_path().get_file()), "test_core");
}

TEST(OSUnix, SetCwd) {
	TestOS os;
	TempDir dir;
	char old[4096];
	ASSERT_NE(getcwd(old, sizeof(old)), nullptr);

	EXPECT_EQ(os.set_cwd(U(dir.path)), OK);
	char now[4096];
	ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
	EXPECT_EQ(std::string(now), std::filesystem::canonical(dir.path).string());
	EXPECT_EQ(os.set_cwd(U(dir.path + "/missing")), ERR_CANT_OPEN);

	ASSERT_EQ(chdir(old), 0);
}

// --- Environment ---

TEST(OSUnix, EnvironmentRoundTrip) {
	TestOS os;
	const char *name = "QUARN_OS_TEST_VARIABLE";
	ScopedEnv guard(name, nullptr);

	EXPECT_FALSE(os.has_environment(name));
	EXPECT_EQ(u8(os.get_environment(name)), "");

	EXPECT_TRUE(os.set_environment(name, U("w\xc3\xb6rld \xe2\x9c\x93")));
	EXPECT_TRUE(os.has_environment(name));
	EXPECT_EQ(u8(os.get_environment(name)), "w\xc3\xb6rld \xe2\x9c\x93");
	EXPECT_STREQ(getenv(name), "w\xc3\xb6rld \xe2\x9c\x93");

	EXPECT_TRUE(os.set_environment(name, "replaced"));
	EXPECT_EQ(u8(os.get_environment(name)), "replaced");

	// Set but empty still counts as set.
	EXPECT_TRUE(os.set_environment(name, ""));
	EXPECT_TRUE(os.has_environment(name));
	EXPECT_EQ(u8(os.get_environment(name)), "");

	// Bytes that are not UTF-8 are kept one by one.
	setenv(name, "caf\xe9", 1);
	EXPECT_EQ(u8(os.get_environment(name)), "caf\xc3\xa9");

	// A child sees what was set.
	os.set_environment(name, "inherited");
	String out;
	ASSERT_EQ(os.execute("/bin/sh", args({ "-c", "printf %s \"$QUARN_OS_TEST_VARIABLE\"" }), true, nullptr, &out), OK);
	EXPECT_EQ(u8(out), "inherited");

	// A name the system refuses.
	EXPECT_FALSE(os.set_environment("A=B", "x"));
}

TEST(OSUnix, LocaleFromLang) {
	TestOS os;
	const std::pair<const char *, const char *> cases[] = {
		{ nullptr, "en" },
		{ "de_DE.UTF-8", "de_DE" },
		{ "fr", "fr" },
		{ "pt_BR.ISO-8859-1@euro", "pt_BR" },
		{ "", "en" },
	};
	for (const auto &c : cases) {
		ScopedEnv lang("LANG", c.first);
		EXPECT_EQ(u8(os.OS_Unix::get_locale()), c.second) << (c.first ? c.first : "(unset)");
	}
}

// --- Clocks ---

TEST(OSUnix, TimeZoneInfo) {
	TestOS os;
	struct Case {
		const char *tz;
		int bias;
		const char *name;
	};
	const Case cases[] = {
		{ "IST-5:30", 330, "IST" },
		{ "NST+3:30", -210, "NST" },
		{ "CET-1", 60, "CET" },
		{ "UTC0", 0, "UTC" },
		{ "<-0030>+0:30", -30, "-0030" },
		{ "<+1345>-13:45", 825, "+1345" },
	};
	for (const Case &c : cases) {
		ScopedEnv tz("TZ", c.tz);
		OS::TimeZoneInfo info = os.get_time_zone_info();
		EXPECT_EQ(info.bias, c.bias) << c.tz;
		EXPECT_EQ(u8(info.name), c.name) << c.tz;
	}
}

TEST(OSUnix, DateAndTimeFollowTheSystemClock) {
	TestOS os;
	ScopedEnv tz("TZ", "IST-5:30");

	// Retried when the second changes between the readings.
	for (int attempt = 0; attempt < 5; attempt++) {
		time_t before = time(nullptr);
		OS::Date date = os.get_date(true);
		OS::Time utc = os.get_time(true);
		OS::Time local = os.get_time(false);
		OS::Date local_date = os.get_date(false);
		String iso_utc = os.get_iso_date_time(true);
		String iso_local = os.get_iso_date_time(false);
		if (time(nullptr) != before) {
			continue;
		}

		struct tm g;
		gmtime_r(&before, &g);
		EXPECT_EQ(date.year, g.tm_year + 1900);
		EXPECT_EQ(int(date.month), g.tm_mon + 1);
		EXPECT_EQ(date.day, g.tm_mday);
		EXPECT_EQ(int(date.weekday), g.tm_wday);
		EXPECT_FALSE(date.dst);
		EXPECT_EQ(utc.hour, g.tm_hour);
		EXPECT_EQ(utc.min, g.tm_min);
		EXPECT_EQ(utc.sec, g.tm_sec);

		// Local time is 5:30 ahead.
		int utc_minutes = utc.hour * 60 + utc.min;
		int local_minutes = local.hour * 60 + local.min;
		EXPECT_EQ((local_minutes - utc_minutes + 1440) % 1440, 330);
		EXPECT_EQ(local.sec, utc.sec);
		EXPECT_FALSE(local_date.dst);

		char expected[64];
		snprintf(expected, sizeof(expected), "%04d-%02d-%02dT%02d:%02d:%02dZ", g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec);
		EXPECT_EQ(u8(iso_utc), expected);
		EXPECT_TRUE(std::regex_match(u8(iso_local), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+0530"))) << u8(iso_local);
		return;
	}
	FAIL() << "the clock kept changing second";
}

TEST(OSUnix, WallClockReadings) {
	TestOS os;
	time_t before = time(nullptr);
	uint64_t unix_time = os.get_unix_time();
	uint64_t secs = os.get_system_time_secs();
	uint64_t msecs = os.get_system_time_msecs();
	double sub = os.get_subsecond_unix_time();
	time_t after = time(nullptr);

	EXPECT_GE(unix_time, uint64_t(before));
	EXPECT_LE(unix_time, uint64_t(after));
	EXPECT_GE(secs, uint64_t(before));
	EXPECT_LE(secs, uint64_t(after));
	EXPECT_GE(msecs / 1000, uint64_t(before));
	EXPECT_LE(msecs / 1000, uint64_t(after));
	EXPECT_GE(sub, double(before));
	EXPECT_LT(sub, double(after + 1));
}

TEST(OSUnix, TicksAreMonotonicAndSleepsLastLongEnough) {
	TestOS os;
	uint64_t last = os.get_ticks_usec();
	for (int i = 0; i < 10000; i++) {
		uint64_t now = os.get_ticks_usec();
		ASSERT_GE(now, last);
		last = now;
	}

	uint64_t start = os.get_ticks_usec();
	os.delay_usec(20000);
	uint64_t elapsed = os.get_ticks_usec() - start;
	EXPECT_GE(elapsed, 20000u);
	EXPECT_LT(elapsed, 5000000u);

	// Milliseconds follow the microseconds.
	uint64_t usec = os.get_ticks_usec();
	uint32_t msec = os.get_ticks_msec();
	EXPECT_GE(msec, uint32_t(usec / 1000));
	EXPECT_LE(msec, uint32_t(usec / 1000) + 1000);
}

static volatile sig_atomic_t alarms = 0;
static void count_alarm(int) {
	alarms = alarms + 1;
}

TEST(OSUnix, SleepGoesOnAfterASignal) {
	TestOS os;
	struct sigaction sa = {};
	struct sigaction old_sa;
	sa.sa_handler = count_alarm;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = 0; // No restart: the sleep is interrupted.
	ASSERT_EQ(sigaction(SIGALRM, &sa, &old_sa), 0);

	alarms = 0;
	struct itimerval timer = {};
	timer.it_value.tv_usec = 10000;
	ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);

	uint64_t start = os.get_ticks_usec();
	os.delay_usec(80000);
	uint64_t elapsed = os.get_ticks_usec() - start;

	sigaction(SIGALRM, &old_sa, nullptr);
	EXPECT_EQ(alarms, 1);
	EXPECT_GE(elapsed, 80000u);
}

// --- Native libraries ---

TEST(OSUnix, DynamicLibraries) {
	TestOS os;
	ErrorCapture errors;

	// No file of that name anywhere near: the loader's own search finds it.
	void *lib = nullptr;
	ASSERT_EQ(os.open_dynamic_library("libm.so.6", lib), OK);
	ASSERT_NE(lib, nullptr);

	void *sym = nullptr;
	ASSERT_EQ(os.get_dynamic_library_symbol_handle(lib, "cos", sym), OK);
	ASSERT_NE(sym, nullptr);
	EXPECT_EQ(((double (*)(double))sym)(0.0), 1.0);
	EXPECT_EQ(errors.count(), 0u);

	// Optional symbols fail quietly, others with a report.
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(lib, "quarn_no_such_symbol", sym, true), ERR_CANT_RESOLVE);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(lib, "quarn_no_such_symbol", sym), ERR_CANT_RESOLVE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!p_optional\" is true. Returned: ERR_CANT_RESOLVE");
	EXPECT_EQ(errors.last().message.rfind("Can't resolve symbol quarn_no_such_symbol. Error: ", 0), 0u) << errors.last().message;

	// The library's file, copied under a name no search would find.
	struct link_map *map = nullptr;
	ASSERT_EQ(dlinfo(lib, RTLD_DI_LINKMAP, &map), 0);
	std::string libm_path = map->l_name;
	EXPECT_EQ(os.close_dynamic_library(lib), OK);

	TempDir dir;
	std::filesystem::copy_file(libm_path, dir.path + "/libquarn_m_copy.so");
	char old[4096];
	ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
	ASSERT_EQ(chdir(dir.path.c_str()), 0);
	// A relative name of a file that exists is taken as that file.
	void *copy = nullptr;
	Error err = os.open_dynamic_library("libquarn_m_copy.so", copy);
	ASSERT_EQ(chdir(old), 0);
	ASSERT_EQ(err, OK);
	ASSERT_EQ(os.get_dynamic_library_symbol_handle(copy, "sqrt", sym), OK);
	EXPECT_EQ(((double (*)(double))sym)(16.0), 4.0);
	EXPECT_EQ(os.close_dynamic_library(copy), OK);

	errors.clear();
	void *missing = &errors;
	EXPECT_EQ(os.open_dynamic_library("/nonexistent/libquarn_missing.so", missing), ERR_CANT_OPEN);
	EXPECT_EQ(missing, nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!p_library_handle\" is true. Returned: ERR_CANT_OPEN");
	EXPECT_EQ(errors.last().message.rfind("Can't open dynamic library: /nonexistent/libquarn_missing.so. Error: ", 0), 0u) << errors.last().message;
}

// --- Folders ---

class UserDirOS : public OS_Linux {
public:
	using OS_Unix::_user_data_dir_for;
};

TEST(OSLinux, PerUserFoldersFollowXdg) {
	UserDirOS os;
	struct Case {
		const char *xdg;
		const char *home;
		const char *data;
	};
	const Case cases[] = {
		{ "/xdg/data", "/home/u", "/xdg/data" },
		{ "/xdg/data/", "/home/u", "/xdg/data/" },
		// A relative path does not count.
		{ "rel/data", "/home/u", "/home/u/.local/share" },
		{ "", "/home/u", "/home/u/.local/share" },
		{ nullptr, "/home/u", "/home/u/.local/share" },
		{ nullptr, nullptr, "." },
		{ nullptr, "", "." },
	};
	for (const Case &c : cases) {
		ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
		ScopedEnv xdg_config("XDG_CONFIG_HOME", c.xdg ? "/xdg/config" : nullptr);
		ScopedEnv xdg_cache("XDG_CACHE_HOME", nullptr);
		ScopedEnv home("HOME", c.home);
		EXPECT_EQ(u8(os.get_data_path()), c.data) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
		std::string h = c.home && *c.home ? c.home : "";
		EXPECT_EQ(u8(os.get_config_path()), c.xdg ? "/xdg/config" : (h.empty() ? "." : h + "/.config"));
		EXPECT_EQ(u8(os.get_cache_path()), h.empty() ? "." : h + "/.cache");
	}
}

TEST(OSLinux, UserDataFolder) {
	UserDirOS os;
	ScopedEnv xdg("XDG_DATA_HOME", "/data");

	EXPECT_EQ(u8(os.get_user_data_dir()), "/data/quarn/app_userdata/[unnamed project]");

	struct Case {
		const char *name;
		bool custom;
		const char *custom_name;
		const char *dir;
	};
	const Case cases[] = {
		{ "Demo", false, "", "/data/quarn/app_userdata/Demo" },
		{ "My: Game?", false, "", "/data/quarn/app_userdata/My- Game-" },
		{ "a/b", false, "", "/data/quarn/app_userdata/a-b" },
		{ "", false, "", "/data/quarn/app_userdata/[unnamed project]" },
		{ "", true, "custom", "/data/quarn/app_userdata/[unnamed project]" },
		{ "Demo", true, "a/b", "/data/a/b" },
		{ "Demo", true, "", "/data/Demo" },
		{ "Demo", true, "../../etc", "/data/-/-/etc" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(os._user_data_dir_for(U(c.name), c.custom, U(c.custom_name))), c.dir) << c.name << " " << c.custom_name;
	}
}

TEST(OSLinux, UserDataFolderFollowsTheProjectSettings) {
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	UserDirOS os;
	ScopedEnv xdg("XDG_DATA_HOME", "/data");
	ProjectSettings *ps = memnew(ProjectSettings);
	EXPECT_EQ(u8(os.get_user_data_dir()), "/data/quarn/app_userdata/[unnamed project]");
	ps->set_setting("application/config/name", "My: Game");
	EXPECT_EQ(u8(os.get_user_data_dir()), "/data/quarn/app_userdata/My- Game");
	ps->set_setting("application/config/use_custom_user_dir", true);
	EXPECT_EQ(u8(os.get_user_data_dir()), "/data/My- Game");
	ps->set_setting("application/config/custom_user_dir_name", "studio/saves");
	EXPECT_EQ(u8(os.get_user_data_dir()), "/data/studio/saves");
	memdelete(ps);
}

TEST(OSLinux, EnsureUserDataDirCreatesItUnderXdgDataHome) {
	TempDir dir;
	ScopedEnv xdg("XDG_DATA_HOME", dir.path.c_str());
	OS_Linux os;
	os.initialize_core();

	std::string expected = dir.path + "/quarn/app_userdata/[unnamed project]";
	EXPECT_EQ(u8(os.get_user_data_dir()), expected);
	os.ensure_user_data_dir();
	struct stat st;
	ASSERT_EQ(stat(expected.c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));

	// "user://" now resolves into it.
	FileAccessRef f = FileAccess::open("user://note.txt", FileAccess::WRITE);
	ASSERT_TRUE(f);
	f->store_string("hi");
	f->close();
	EXPECT_EQ(stat((expected + "/note.txt").c_str(), &st), 0);
}

// --- Platform class ---

TEST(OSLinux, HeadlessPlatform) {
	// No X server to reach.
	ScopedEnv display("DISPLAY", nullptr);
	OS_Linux os;
	struct Case {
		const char *tag;
		bool has;
	};
	const Case tags[] = {
		{ "Linux", true },
		{ "pc", true },
		{ "Unix", false },
		{ "mobile", false },
		{ "X11", false },
	};
	for (const Case &c : tags) {
		EXPECT_EQ(os.has_feature(c.tag), c.has) << c.tag;
	}
	EXPECT_EQ(u8(os.get_name()), "Linux");
	EXPECT_FALSE(os.can_draw());

	{
		// No window can be opened: the run cannot start.
		ErrorCapture errors;
		EXPECT_EQ(os.initialize(OS::VideoMode(), OS::VIDEO_DRIVER_GLES3, 0), ERR_UNAVAILABLE);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"window_object == nullptr\" is true. Returned: ERR_UNAVAILABLE");
	}

	os.set_no_window_mode(true);
	EXPECT_EQ(os.initialize(OS::VideoMode(640, 480, true), OS::VIDEO_DRIVER_GLES2, 0), OK);
	EXPECT_EQ(os.get_current_video_driver(), OS::VIDEO_DRIVER_GLES2);
	EXPECT_EQ(os.get_window_size(), Size2(640, 480));
	EXPECT_EQ(os.get_screen_size(), Size2(640, 480));
	// The video mode reports the size only.
	EXPECT_EQ(os.get_video_mode().width, 640);
	EXPECT_FALSE(os.get_video_mode().fullscreen);
	EXPECT_TRUE(os.get_video_mode().resizable);
	EXPECT_EQ(os.get_mouse_position(), Point2());
	EXPECT_EQ(os.get_mouse_button_state(), 0);
	List<OS::VideoMode> modes;
	os.get_fullscreen_mode_list(&modes);
	EXPECT_EQ(modes.size(), 0);
	// A driver index out of range falls back to the first.
	EXPECT_EQ(os.initialize(OS::VideoMode(), 7, 0), OK);
	EXPECT_EQ(os.get_current_video_driver(), OS::VIDEO_DRIVER_GLES3);

	EXPECT_EQ(os.get_processor_count(), int(sysconf(_SC_NPROCESSORS_CONF)));
	EXPECT_GE(os.get_default_worker_count(), 1);
}

TEST(OSLinux, CoreInitialisationRegistersHostClasses) {
	OS_Linux os;
	os.initialize_core();
	for (int i = 0; i < FileAccess::ACCESS_MAX; i++) {
		FileAccess *f = FileAccess::create(FileAccess::AccessType(i));
		EXPECT_NE(dynamic_cast<FileAccessUnix *>(f), nullptr) << i;
		if (f) {
			memdelete(f);
		}
		DirAccess *d = DirAccess::create(DirAccess::AccessType(i));
		EXPECT_NE(dynamic_cast<DirAccessUnix *>(d), nullptr) << i;
		if (d) {
			memdelete(d);
		}
	}
}

// --- Terminal logger ---

// Collects what is written to standard error while it lives.
class StderrCapture {
	int saved = -1;
	std::string file;

public:
	StderrCapture() {
		file = (std::filesystem::temp_directory_path() / "quarn_stderr_XXXXXX").string();
		int fd = mkstemp(&file[0]);
		fflush(stderr);
		saved = dup(STDERR_FILENO);
		dup2(fd, STDERR_FILENO);
		close(fd);
	}
	std::string finish() {
		fflush(stderr);
		dup2(saved, STDERR_FILENO);
		close(saved);
		std::string out;
		FILE *f = fopen(file.c_str(), "rb");
		if (f) {
			char buf[4096];
			size_t n;
			while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
				out.append(buf, n);
			}
			fclose(f);
		}
		unlink(file.c_str());
		return out;
	}
};

TEST(OSUnix, TerminalLoggerWritesErrorReports) {
	UnixTerminalLogger logger;
	const bool colored = isatty(fileno(stdout));
	auto C = [colored](const char *p_code) { return colored ? std::string(p_code) : std::string(); };
	const std::string gray = C("\x1b[0;90m");
	const std::string reset = C("\x1b[0m");

	struct Case {
		Logger::ErrorType type;
		const char *rationale;
		std::string expected;
	};
	const Case cases[] = {
		{ Logger::ERR_ERROR, "went wrong", C("\x1b[1;31m") + "ERROR:" + C("\x1b[0;91m") + " went wrong\n" + gray + "   at: fn (core/x.cpp:7)" + reset + "\n" },
		{ Logger::ERR_WARNING, "", C("\x1b[1;33m") + "WARNING:" + C("\x1b[0;93m") + " code\n" + gray + "     at: fn (core/x.cpp:7)" + reset + "\n" },
		{ Logger::ERR_SCRIPT, "s", C("\x1b[1;35m") + "SCRIPT ERROR:" + C("\x1b[0;95m") + " s\n" + gray + "          at: fn (core/x.cpp:7)" + reset + "\n" },
		{ Logger::ERR_SHADER, "h", C("\x1b[1;36m") + "SHADER ERROR:" + C("\x1b[0;96m") + " h\n" + gray + "          at: fn (core/x.cpp:7)" + reset + "\n" },
		{ Logger::ErrorType(9), "odd", C("\x1b[1;31m") + "ERROR:" + C("\x1b[0;91m") + " odd\n" + gray + "   at: fn (core/x.cpp:7)" + reset + "\n" },
	};
	for (const Case &c : cases) {
		StderrCapture capture;
		logger.log_error("fn", "core/x.cpp", 7, "code", c.rationale, c.type);
		EXPECT_EQ(capture.finish(), c.expected) << int(c.type);
	}

	// Nothing while error output is off.
	_print_error_enabled = false;
	StderrCapture capture;
	logger.log_error("fn", "core/x.cpp", 7, "code", "r", Logger::ERR_ERROR);
	std::string silent = capture.finish();
	_print_error_enabled = true;
	EXPECT_EQ(silent, "");
}

TEST(OSUnix, PlatformReportsReachTheTerminal) {
	OS_Linux os;
	StderrCapture capture;
	os.print_error("fn", "core/y.cpp", 3, "cond", "", Logger::ERR_WARNING);
	std::string out = capture.finish();
	EXPECT_NE(out.find("WARNING:"), std::string::npos) << out;
	EXPECT_NE(out.find(" cond\n"), std::string::npos) << out;
	EXPECT_NE(out.find("     at: fn (core/y.cpp:3)"), std::string::npos) << out;
}

} // namespace

// The state letter of a process in /proc ('Z' for a zombie), or 0 when the
// process is gone.
static char _proc_state(pid_t p_pid) {
	FILE *f = fopen(("/proc/" + std::to_string(p_pid) + "/stat").c_str(), "r");
	if (!f) {
		return 0;
	}
	char buf[512] = {};
	size_t n = fread(buf, 1, sizeof(buf) - 1, f);
	fclose(f);
	const char *close = strrchr(buf, ')');
	return (n && close && close[1] == ' ') ? close[2] : 0;
}

TEST(OSUnixProcesses, EndedChildrenStartedWithoutWaitingAreReaped) {
	TestOS os;
	OS::ProcessID pid = 0;
	ASSERT_EQ(os.execute("true", List<String>(), false, &pid), OK);
	ASSERT_GT(pid, 0);
	// Ended but not waited for: a zombie until someone reaps it.
	for (int i = 0; i < 500 && _proc_state(pid_t(pid)) != 'Z'; i++) {
		usleep(10000);
	}
	ASSERT_EQ(_proc_state(pid_t(pid)), 'Z');

	// The next program started reaps it.
	int code = -1;
	ASSERT_EQ(os.execute("true", List<String>(), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 0);
	EXPECT_EQ(_proc_state(pid_t(pid)), 0);
	EXPECT_FALSE(os.is_process_running(pid));
}

TEST(OSUnixProcesses, InterruptStopsScriptInDebugger) {
	TestOS os;
	struct sigaction old_action;
	sigaction(SIGINT, nullptr, &old_action);

	// Without a debugger Ctrl+C keeps its usual meaning.
	os.initialize_debugging();
	struct sigaction now;
	sigaction(SIGINT, nullptr, &now);
	EXPECT_EQ(now.sa_handler, old_action.sa_handler);

	ScriptDebuggerLocal debugger;
	debugger.set_depth(3);
	debugger.set_lines_left(-1);
	os.initialize_debugging();
	raise(SIGINT);
	EXPECT_EQ(debugger.get_depth(), -1);
	EXPECT_EQ(debugger.get_lines_left(), 1);

	sigaction(SIGINT, &old_action, nullptr);
}
