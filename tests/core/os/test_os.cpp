#include "core/os/os.h"

#include "core/os/dir_access.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

std::string V(const Vector2 &p_v) {
	char buf[64];
	snprintf(buf, sizeof(buf), "(%g, %g)", p_v.x, p_v.y);
	return buf;
}

// The base class with only its pure operations filled in, so that every
// other answer is the base's own. The clock, the date, the time zone and
// standard input are under the test's control.
class BaseOS : public OS {
public:
	CaptureLogger *logger = nullptr;

	// Clock: delay_usec advances it when advance_on_delay is set.
	uint64_t clock = 0;
	bool advance_on_delay = true;
	std::vector<uint32_t> delays;

	Date date;
	Time time;
	int bias = 0;

	std::deque<std::string> stdin_lines;
	std::vector<bool> vsync_calls;

	// Window geometry for center_window.
	bool fullscreen = true;
	Point2 screen_position;
	Size2 screen_size;
	Size2 window_size = Size2(800, 450);
	std::vector<Point2> positions;
	std::vector<int> screens_asked;

	std::string locale = "en";

	virtual void initialize_core() override {}
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	virtual void set_main_loop(MainLoop *p_main_loop) override {}
	virtual void delete_main_loop() override {}
	virtual MainLoop *get_main_loop() const override { return nullptr; }
	virtual void finalize() override {}
	virtual void finalize_core() override {}
	virtual bool _check_internal_feature_support(const String &p_feature) override { return p_feature == "pc"; }
	virtual void alert(const String &p_alert, const String &p_title) override {}
	virtual String get_stdin_string(bool p_block) override {
		if (stdin_lines.empty()) {
			return String();
		}
		String line = U(stdin_lines.front());
		stdin_lines.pop_front();
		return line;
	}
	virtual Point2 get_mouse_position() const override { return Point2(); }
	virtual int get_mouse_button_state() const override { return 0; }
	virtual void set_window_title(const String &p_title) override {}
	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	virtual VideoMode get_video_mode(int p_screen) const override { return VideoMode(); }
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	virtual int get_current_video_driver() const override { return VIDEO_DRIVER_GLES3; }
	virtual Size2 get_window_size() const override { return window_size; }
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, ProcessID *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr, Mutex *p_pipe_mutex, bool p_open_console) override { return FAILED; }
	virtual Error kill(const ProcessID &p_pid) override { return FAILED; }
	virtual bool is_process_running(const ProcessID &p_pid) const override { return false; }
	virtual bool has_environment(const String &p_var) const override { return false; }
	virtual String get_environment(const String &p_var) const override { return String(); }
	virtual bool set_environment(const String &p_var, const String &p_value) const override { return false; }
	virtual String get_name() const override { return "TestPlatform"; }
	virtual Date get_date(bool p_utc) const override { return date; }
	virtual Time get_time(bool p_utc) const override { return time; }
	virtual TimeZoneInfo get_time_zone_info() const override {
		TimeZoneInfo info;
		info.bias = bias;
		info.name = "TST";
		return info;
	}
	virtual void delay_usec(uint32_t p_usec) const override {
		BaseOS *self = const_cast<BaseOS *>(this);
		self->delays.push_back(p_usec);
		if (advance_on_delay) {
			self->clock += p_usec;
		}
	}
	virtual uint64_t get_ticks_usec() const override { return clock; }
	virtual bool can_draw() const override { return true; }
	virtual void _set_use_vsync(bool p_enable) override { vsync_calls.push_back(p_enable); }

	virtual String get_locale() const override { return U(locale); }

	virtual bool is_window_fullscreen() const override { return fullscreen; }
	virtual Point2 get_screen_position(int p_screen) const override {
		const_cast<BaseOS *>(this)->screens_asked.push_back(p_screen);
		return screen_position;
	}
	virtual Size2 get_screen_size(int p_screen) const override { return screen_size; }
	virtual void set_window_position(const Point2 &p_position) override { positions.push_back(p_position); }

	using OS::_dialog_input_text_console;
	using OS::_dialog_show_console;

	BaseOS() {
		logger = memnew(CaptureLogger);
		Vector<Logger *> loggers;
		loggers.push_back(logger);
		_set_logger(memnew(CompositeLogger(loggers)));
	}
};

// A BaseOS whose screen queries are the base's own.
class PlainOS : public BaseOS {
public:
	virtual bool is_window_fullscreen() const override { return OS::is_window_fullscreen(); }
	virtual Point2 get_screen_position(int p_screen) const override { return OS::get_screen_position(p_screen); }
	virtual Size2 get_screen_size(int p_screen) const override { return OS::get_screen_size(p_screen); }
	virtual void set_window_position(const Point2 &p_position) override { OS::set_window_position(p_position); }
};

TEST(OS, BaseAnswersNeutrally) {
	PlainOS os;
	ErrorCapture errors;
	void *handle = &os;
	void *symbol = &os;

	struct Row {
		const char *what;
		std::string got;
		std::string expected;
	};
	auto I = [](int64_t p_v) { return std::to_string(p_v); };
	auto F = [](double p_v) {
		char buf[32];
		snprintf(buf, sizeof(buf), "%g", p_v);
		return std::string(buf);
	};

	const Row rows[] = {
		{ "get_mouse_mode", I(os.get_mouse_mode()), "0" },
		{ "get_screen_count", I(os.get_screen_count()), "1" },
		{ "get_current_screen", I(os.get_current_screen()), "0" },
		{ "get_screen_position", V(os.get_screen_position(0)), "(0, 0)" },
		{ "get_screen_size", V(os.get_screen_size(0)), "(800, 450)" },
		{ "get_screen_dpi", I(os.get_screen_dpi()), "72" },
		{ "get_screen_scale", F(os.get_screen_scale()), "1" },
		{ "get_screen_max_scale", F(os.get_screen_max_scale()), "1" },
		{ "get_screen_refresh_rate", F(os.get_screen_refresh_rate()), "-1" },
		{ "get_window_position", V(os.get_window_position()), "(0, 0)" },
		{ "get_max_window_size", V(os.get_max_window_size()), "(0, 0)" },
		{ "get_min_window_size", V(os.get_min_window_size()), "(0, 0)" },
		{ "get_real_window_size", V(os.get_real_window_size()), "(800, 450)" },
		{ "is_window_fullscreen", I(os.is_window_fullscreen()), "1" },
		{ "is_window_resizable", I(os.is_window_resizable()), "0" },
		{ "is_window_minimized", I(os.is_window_minimized()), "0" },
		{ "is_window_maximized", I(os.is_window_maximized()), "1" },
		{ "is_window_always_on_top", I(os.is_window_always_on_top()), "0" },
		{ "is_window_focused", I(os.is_window_focused()), "1" },
		{ "get_native_handle", I(os.get_native_handle(OS::WINDOW_HANDLE) == nullptr), "1" },
		{ "get_window_safe_area", V(os.get_window_safe_area().position) + V(os.get_window_safe_area().size), "(0, 0)(800, 450)" },
		{ "get_borderless_window", I(os.get_borderless_window()), "0" },
		{ "get_window_per_pixel_transparency_enabled", I(os.get_window_per_pixel_transparency_enabled()), "0" },
		{ "get_ime_selection", V(os.get_ime_selection()), "(0, 0)" },
		{ "get_ime_text", u8(os.get_ime_text()), "" },
		{ "is_offscreen_gl_available", I(os.is_offscreen_gl_available()), "0" },
		{ "get_video_driver_count", I(os.get_video_driver_count()), "2" },
		{ "get_video_driver_name(0)", os.get_video_driver_name(0), "GLES3" },
		{ "get_video_driver_name(1)", os.get_video_driver_name(1), "GLES2" },
		{ "get_video_driver_name(2)", os.get_video_driver_name(2), "GLES3" },
		{ "get_video_driver_name(-1)", os.get_video_driver_name(-1), "GLES3" },
		{ "get_tablet_driver_count", I(os.get_tablet_driver_count()), "0" },
		{ "get_tablet_driver_name", u8(os.get_tablet_driver_name(0)), "" },
		{ "get_current_tablet_driver", u8(os.get_current_tablet_driver()), "" },
		{ "open_dynamic_library", I(os.open_dynamic_library("libm.so.6", handle)), I(ERR_UNAVAILABLE) },
		{ "close_dynamic_library", I(os.close_dynamic_library(handle)), I(ERR_UNAVAILABLE) },
		{ "get_dynamic_library_symbol_handle", I(os.get_dynamic_library_symbol_handle(handle, "cos", symbol)), I(ERR_UNAVAILABLE) },
		{ "get_process_id", I(os.get_process_id()), "-1" },
		{ "shell_open", I(os.shell_open("https://example.com")), I(ERR_UNAVAILABLE) },
		{ "set_cwd", I(os.set_cwd("/")), I(ERR_CANT_OPEN) },
		{ "get_model_name", u8(os.get_model_name()), "GenericDevice" },
		{ "get_unix_time", I(os.get_unix_time()), "0" },
		{ "get_system_time_secs", I(os.get_system_time_secs()), "0" },
		{ "get_system_time_msecs", I(os.get_system_time_msecs()), "0" },
		{ "get_subsecond_unix_time", F(os.get_subsecond_unix_time()), "0" },
		{ "is_userfs_persistent", I(os.is_userfs_persistent()), "1" },
		{ "is_disable_crash_handler", I(os.is_disable_crash_handler()), "0" },
		{ "has_virtual_keyboard", I(os.has_virtual_keyboard()), "0" },
		{ "get_virtual_keyboard_height", I(os.get_virtual_keyboard_height()), "0" },
		{ "keyboard_get_scancode_from_physical", I(os.keyboard_get_scancode_from_physical(0x1000041)), I(0x1000041) },
		{ "get_cursor_shape", I(os.get_cursor_shape()), "0" },
		{ "is_ok_left_and_cancel_right", I(os.is_ok_left_and_cancel_right()), "0" },
		{ "get_embedded_pck_offset", I(os.get_embedded_pck_offset()), "0" },
		{ "get_quarn_dir_name", u8(os.get_quarn_dir_name()), "quarn" },
		{ "get_data_path", u8(os.get_data_path()), "." },
		{ "get_config_path", u8(os.get_config_path()), "." },
		{ "get_cache_path", u8(os.get_cache_path()), "." },
		{ "get_bundle_resource_dir", u8(os.get_bundle_resource_dir()), "." },
		{ "get_bundle_icon_path", u8(os.get_bundle_icon_path()), "" },
		{ "get_user_data_dir", u8(os.get_user_data_dir()), "." },
		{ "get_system_dir", u8(os.get_system_dir(OS::SYSTEM_DIR_DOCUMENTS)), "." },
		{ "move_to_trash", I(os.move_to_trash("/tmp/x")), I(FAILED) },
		{ "get_processor_count", I(os.get_processor_count()), "1" },
		{ "get_processor_name", u8(os.get_processor_name()), "" },
		{ "get_default_worker_count", I(os.get_default_worker_count()), "1" },
		{ "native_video_play", I(os.native_video_play("a.webm", 1.0f, "", "")), I(FAILED) },
		{ "native_video_is_playing", I(os.native_video_is_playing()), "0" },
		{ "can_use_threads", I(os.can_use_threads()), "1" },
		{ "get_latin_keyboard_variant", I(os.get_latin_keyboard_variant()), "0" },
		{ "keyboard_get_layout_count", I(os.keyboard_get_layout_count()), "0" },
		{ "keyboard_get_current_layout", I(os.keyboard_get_current_layout()), "-1" },
		{ "keyboard_get_layout_language", u8(os.keyboard_get_layout_language(0)), "" },
		{ "keyboard_get_layout_name", u8(os.keyboard_get_layout_name(0)), "" },
		{ "is_joy_known", I(os.is_joy_known(3)), "1" },
		{ "get_joy_guid", u8(os.get_joy_guid(3)), "Default Joypad" },
		{ "get_power_state", I(os.get_power_state()), "0" },
		{ "get_power_seconds_left", I(os.get_power_seconds_left()), "-1" },
		{ "get_power_percent_left", I(os.get_power_percent_left()), "-1" },
		{ "request_permission", I(os.request_permission("CAMERA")), "1" },
		{ "request_permissions", I(os.request_permissions()), "1" },
		{ "get_granted_permissions", I(os.get_granted_permissions().size()), "0" },
		{ "get_cmdline_args", I(os.get_cmdline_args().size()), "0" },
		{ "get_executable_path", u8(os.get_executable_path()), "" },
		{ "is_keep_screen_on", I(os.is_keep_screen_on()), "1" },
		{ "is_in_low_processor_usage_mode", I(os.is_in_low_processor_usage_mode()), "0" },
		{ "get_low_processor_usage_mode_sleep_usec", I(os.get_low_processor_usage_mode_sleep_usec()), "10000" },
		{ "is_no_window_mode_enabled", I(os.is_no_window_mode_enabled()), "0" },
		{ "get_screen_orientation", I(os.get_screen_orientation()), "0" },
		{ "get_exit_code", I(os.get_exit_code()), "0" },
		{ "is_custom_exit_code", I(os.is_custom_exit_code()), "0" },
		{ "is_restart_on_exit_set", I(os.is_restart_on_exit_set()), "0" },
		{ "is_stdout_verbose", I(os.is_stdout_verbose()), "0" },
		{ "is_stdout_debug_enabled", I(os.is_stdout_debug_enabled()), "0" },
		{ "is_delta_smoothing_enabled", I(os.is_delta_smoothing_enabled()), "0" },
		{ "get_render_thread_mode", I(os.get_render_thread_mode()), I(OS::RENDER_THREAD_SAFE) },
		{ "get_clipboard", u8(os.get_clipboard()), "" },
		{ "has_clipboard", I(os.has_clipboard()), "0" },
		{ "get_splash_tick_msec", I(os.get_splash_tick_msec()), "0" },
	};
	for (const Row &r : rows) {
		EXPECT_EQ(r.got, r.expected) << r.what;
	}

	// None of these complain.
	EXPECT_EQ(errors.count(), 0u);
}

TEST(OS, ResourceDirIsTheProjectFolder) {
	PlainOS os;
	EXPECT_EQ(u8(os.get_resource_dir()), "");
	{
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		ProjectSettings ps;
		ps.set_resource_path("/srv/project");
		EXPECT_EQ(u8(os.get_resource_dir()), "/srv/project");
	}
}

TEST(OS, StoredSettingsRoundTrip) {
	PlainOS os;

	os.set_clipboard(U("cl\xc3\xadp"));
	EXPECT_EQ(u8(os.get_clipboard()), "cl\xc3\xadp");
	EXPECT_TRUE(os.has_clipboard());
	os.set_clipboard_primary("primary");
	EXPECT_EQ(u8(os.get_clipboard_primary()), "primary");
	EXPECT_EQ(u8(os.get_clipboard()), "cl\xc3\xadp");

	os.set_keep_screen_on(false);
	EXPECT_FALSE(os.is_keep_screen_on());
	os.set_low_processor_usage_mode(true);
	os.set_low_processor_usage_mode_sleep_usec(6900);
	EXPECT_TRUE(os.is_in_low_processor_usage_mode());
	EXPECT_EQ(os.get_low_processor_usage_mode_sleep_usec(), 6900);
	os.set_no_window_mode(true);
	EXPECT_TRUE(os.is_no_window_mode_enabled());
	os.set_screen_orientation(OS::SCREEN_SENSOR);
	EXPECT_EQ(os.get_screen_orientation(), OS::SCREEN_SENSOR);

	// The virtual hook follows every change of the stored flag.
	os.set_use_vsync(false);
	os.set_use_vsync(true);
	EXPECT_TRUE(os.is_vsync_enabled());
	EXPECT_EQ(os.vsync_calls, (std::vector<bool>{ false, true }));
	os.set_vsync_via_compositor(true);
	EXPECT_TRUE(os.is_vsync_via_compositor_enabled());
	os.set_delta_smoothing(true);
	EXPECT_TRUE(os.is_delta_smoothing_enabled());

	// Setting the exit code, even to 0, marks it as chosen.
	os.set_exit_code(0);
	EXPECT_EQ(os.get_exit_code(), 0);
	EXPECT_TRUE(os.is_custom_exit_code());
	os.set_exit_code(3);
	EXPECT_EQ(os.get_exit_code(), 3);

	// The executable path arrives as UTF-8; the argument list is copied.
	List<String> args;
	args.push_back("--verbose");
	args.push_back(U("sc\xc3\xa8ne.tscn"));
	os.set_cmdline("/opt/qu\xc3\xa4rn/bin", args);
	args.push_back("--later");
	EXPECT_EQ(u8(os.get_executable_path()), "/opt/qu\xc3\xa4rn/bin");
	List<String> got = os.get_cmdline_args();
	ASSERT_EQ(got.size(), 2);
	EXPECT_EQ(u8(got.front()->get()), "--verbose");
	EXPECT_EQ(u8(got.back()->get()), "sc\xc3\xa8ne.tscn");

	List<String> restart;
	restart.push_back("--editor");
	os.set_restart_on_exit(true, restart);
	EXPECT_TRUE(os.is_restart_on_exit_set());
	ASSERT_EQ(os.get_restart_on_exit_arguments().size(), 1);
	EXPECT_EQ(u8(os.get_restart_on_exit_arguments().front()->get()), "--editor");
	os.set_restart_on_exit(false, List<String>());
	EXPECT_FALSE(os.is_restart_on_exit_set());
	EXPECT_EQ(os.get_restart_on_exit_arguments().size(), 0);
}

TEST(OS, UpdateDueFollowsTheVitalOnlyThrottle) {
	PlainOS os;
	struct Case {
		bool vital_only;
		bool redraw_pending;
		bool include_redraws;
		bool due;
	};
	const Case cases[] = {
		{ false, false, false, true },
		{ false, false, true, true },
		{ true, false, false, false },
		{ true, false, true, false },
		{ true, true, false, false },
		{ true, true, true, true },
	};
	for (const Case &c : cases) {
		os.set_update_vital_only(c.vital_only);
		os.set_redraw_pending(c.redraw_pending);
		EXPECT_EQ(os.is_update_due(c.include_redraws), c.due) << c.vital_only << c.redraw_pending << c.include_redraws;
	}
}

TEST(OS, TicksInMillisecondsWrapAt32Bits) {
	PlainOS os;
	os.clock = 1234567;
	EXPECT_EQ(os.get_ticks_msec(), 1234u);
	os.clock = ((uint64_t(1) << 32) + 5) * 1000 + 999;
	EXPECT_EQ(os.get_ticks_msec(), 5u);
}

TEST(OS, FeatureTags) {
	PlainOS os;
	struct Case {
		const char *tag;
		bool has;
	};
	const Case cases[] = {
		{ "TestPlatform", true }, // get_name()
		{ "debug", true },
		{ "editor", true },
		{ "pc", true }, // the platform's internal check
		{ "mobile", false },
		{ "release", false },
		{ "", false },
#if defined(__x86_64__)
		{ "64", true },
		{ "32", false },
		{ "x86_64", true },
		{ "arm64", false },
		{ "x86", false },
#elif defined(__aarch64__)
		{ "64", true },
		{ "arm64", true },
		{ "x86_64", false },
#endif
	};
	for (const Case &c : cases) {
		EXPECT_EQ(os.has_feature(c.tag), c.has) << c.tag;
	}

	// The server callback adds its own tags, and only those.
	os.set_has_server_feature_callback([](const String &p_feature) { return p_feature == "mobile"; });
	EXPECT_TRUE(os.has_feature("mobile"));
	EXPECT_FALSE(os.has_feature("web"));
	os.set_has_server_feature_callback(nullptr);
	EXPECT_FALSE(os.has_feature("mobile"));
}

TEST(OS, IsoDateTime) {
	PlainOS os;
	os.date.year = 2024;
	os.date.month = OS::MONTH_MAY;
	os.date.day = 6;
	os.time.hour = 3;
	os.time.min = 4;
	os.time.sec = 5;

	struct Case {
		bool utc;
		int bias;
		const char *text;
	};
	// The zone is the absolute offset's hours and minutes behind its sign:
	// -330 minutes is five and a half hours west, -0530.
	const Case cases[] = {
		{ true, 60, "2024-05-06T03:04:05Z" },
		{ false, 60, "2024-05-06T03:04:05+0100" },
		{ false, -330, "2024-05-06T03:04:05-0530" },
		{ false, -210, "2024-05-06T03:04:05-0330" },
		{ false, -30, "2024-05-06T03:04:05-0030" },
		{ false, 0, "2024-05-06T03:04:05+0000" },
		{ false, 345, "2024-05-06T03:04:05+0545" },
		{ false, 840, "2024-05-06T03:04:05+1400" },
	};
	for (const Case &c : cases) {
		os.bias = c.bias;
		EXPECT_EQ(u8(os.get_iso_date_time(c.utc)), c.text) << c.bias;
	}

	// Every field has at least two digits.
	os.date.year = 7;
	os.date.month = OS::MONTH_DECEMBER;
	os.date.day = 31;
	os.time.hour = 23;
	os.time.min = 59;
	os.time.sec = 0;
	EXPECT_EQ(u8(os.get_iso_date_time(true)), "07-12-31T23:59:00Z");
}

TEST(OS, SafeDirectoryNames) {
	PlainOS os;
	struct Case {
		const char *name;
		bool allow_separator;
		const char *safe;
	};
	const Case cases[] = {
		{ "  a:b*c  ", false, "a-b-c" },
		{ "x/../y", true, "x/-/y" },
		{ "a/b", false, "a-b" },
		{ "a\\b", false, "a-b" },
		{ "a\\b", true, "a/b" },
		{ "q?\"<>|e", false, "q-----e" },
		{ "My: Game?", false, "My- Game-" },
		{ "../..", true, "-/-" },
		{ "x..y", false, "x..y" },
		{ "\t\n", false, "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(os.get_safe_dir_name(U(c.name), c.allow_separator)), c.safe) << c.name << " " << c.allow_separator;
	}
}

TEST(OS, LocaleLanguage) {
	PlainOS os;
	const std::pair<const char *, const char *> cases[] = {
		{ "en_US", "en" },
		{ "fil_PH", "fil" },
		{ "pt_BR", "pt" },
		{ "de", "de" },
		{ "", "" },
	};
	for (const auto &c : cases) {
		os.locale = c.first;
		EXPECT_EQ(u8(os.get_locale_language()), c.second) << c.first;
	}
}

TEST(OS, ScreenOrientationNames) {
	const std::pair<const char *, OS::ScreenOrientation> cases[] = {
		{ "landscape", OS::SCREEN_LANDSCAPE },
		{ "portrait", OS::SCREEN_PORTRAIT },
		{ "reverse_landscape", OS::SCREEN_REVERSE_LANDSCAPE },
		{ "reverse_portrait", OS::SCREEN_REVERSE_PORTRAIT },
		{ "sensor_landscape", OS::SCREEN_SENSOR_LANDSCAPE },
		{ "sensor_portrait", OS::SCREEN_SENSOR_PORTRAIT },
		{ "sensor", OS::SCREEN_SENSOR },
		{ "Portrait", OS::SCREEN_LANDSCAPE },
		{ "", OS::SCREEN_LANDSCAPE },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(OS::get_screen_orientation_from_string(c.first), c.second) << c.first;
	}
}

TEST(OS, ReportsOfTheBase) {
	PlainOS os;
	ErrorCapture errors;

	EXPECT_EQ(u8(os.get_unique_id()), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: \"\"");
	EXPECT_EQ(errors.last().file, "core/os/os.cpp");

	errors.clear();
	os.vibrate_handheld(100);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "vibrate_handheld() only works with Android, iOS and HTML5");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
}

TEST(OS, CenterWindow) {
	BaseOS os;
	os.fullscreen = false;
	os.screen_position = Point2(100, 50);
	os.screen_size = Size2(1920, 1080);
	os.window_size = Size2(801, 601);
	os.center_window();
	ASSERT_EQ(os.positions.size(), 1u);
	// 100 + 1119 / 2 and 50 + 479 / 2, truncated.
	EXPECT_EQ(V(os.positions[0]), "(659, 289)");
	EXPECT_EQ(os.screens_asked, std::vector<int>{ 0 });

	// A window larger than its screen: truncated toward zero, not down.
	os.screen_position = Point2();
	os.screen_size = Size2(800, 600);
	os.window_size = Size2(1001, 603);
	os.center_window();
	ASSERT_EQ(os.positions.size(), 2u);
	EXPECT_EQ(V(os.positions[1]), "(-100, -1)");

	// Nothing moves in full screen.
	os.fullscreen = true;
	os.center_window();
	EXPECT_EQ(os.positions.size(), 2u);
}

// Frame pacing keeps its target time class-wide, so every case starts from
// a known target and leaves it where a real clock will not trip over it.
class FramePacingTest : public ::testing::Test {
protected:
	BaseOS os;
	static constexpr uint64_t START = 1000000000000ull;

	void SetUp() override {
		// From any earlier target below START, one frame at 60 fps brings the
		// target to START - 16666 without a sleep.
		os.clock = START;
		os.add_frame_delay(true, fps(60));
		ASSERT_TRUE(os.delays.empty());
		os.delays.clear();
	}

	void TearDown() override {
		// A frozen clock at 0 pulls the target back to one delay.
		os.clock = 0;
		os.advance_on_delay = false;
		os.set_low_processor_usage_mode(false);
		os.add_frame_delay(true, fps(60));
	}

	static OS::FramePacing fps(int p_fps, bool p_editor = false, uint32_t p_frame_delay = 0) {
		OS::FramePacing p;
		p.target_fps = p_fps;
		p.editor_hint = p_editor;
		p.frame_delay_msec = p_frame_delay;
		return p;
	}

	// Runs frames of the given lengths and returns the sleep of each (0 when
	// it did not sleep).
	std::vector<uint32_t> frames(const std::vector<uint64_t> &p_work, bool p_can_draw, const OS::FramePacing &p_pacing) {
		std::vector<uint32_t> sleeps;
		for (uint64_t work : p_work) {
			os.clock += work;
			os.delays.clear();
			os.add_frame_delay(p_can_draw, p_pacing);
			EXPECT_LE(os.delays.size(), 1u);
			sleeps.push_back(os.delays.empty() ? 0 : os.delays[0]);
		}
		return sleeps;
	}
};

TEST_F(FramePacingTest, NoDelayWithoutALimit) {
	EXPECT_EQ(frames({ 5000, 100, 40000 }, true, fps(0)), (std::vector<uint32_t>{ 0, 0, 0 }));
}

TEST_F(FramePacingTest, TargetFrameRatePacesFrames) {
	// After the first frame the target is START; each 5000-microsecond frame
	// then sleeps until the next 16666-microsecond mark.
	EXPECT_EQ(frames({ 5000, 5000, 5000, 5000 }, true, fps(60)), (std::vector<uint32_t>{ 0, 6666, 11666, 11666 }));
	EXPECT_EQ(os.clock, START + 3 * 16666);

	// A slow frame is not made up by a run of short ones: one frame goes
	// without sleep, then the pace resumes.
	EXPECT_EQ(frames({ 50000, 5000, 5000, 5000 }, true, fps(60)), (std::vector<uint32_t>{ 0, 0, 6666, 11666 }));
}

TEST_F(FramePacingTest, EditorIgnoresTheTargetFrameRate) {
	EXPECT_EQ(frames({ 5000, 5000 }, true, fps(60, true)), (std::vector<uint32_t>{ 0, 0 }));
}

TEST_F(FramePacingTest, LowProcessorModeAndUndrawableFramesSleep) {
	// 60 fps first, so the target sits at START + 16666 when the 10000-microsecond
	// low-processor pace takes over.
	frames({ 5000, 5000 }, true, fps(60));
	EXPECT_EQ(frames({ 0, 0 }, false, fps(0)), (std::vector<uint32_t>{ 10000, 10000 }));
	os.set_low_processor_usage_mode(true);
	EXPECT_EQ(frames({ 4000, 4000 }, true, fps(0)), (std::vector<uint32_t>{ 6000, 6000 }));
	// The longer of the two delays wins.
	EXPECT_EQ(frames({ 4000, 4000 }, true, fps(60)), (std::vector<uint32_t>{ 12666, 12666 }));
	os.set_low_processor_usage_mode_sleep_usec(20000);
	EXPECT_EQ(frames({ 4000, 4000 }, true, fps(60)), (std::vector<uint32_t>{ 16000, 16000 }));
}

TEST_F(FramePacingTest, FixedFrameDelayComesFirst) {
	// Alone it is the only sleep.
	os.clock += 1000;
	os.add_frame_delay(true, fps(0, false, 5));
	EXPECT_EQ(os.delays, std::vector<uint32_t>{ 5000 });
	os.clock = START;

	// With a target frame rate it counts into the frame: 1000 of work and
	// 5000 of fixed delay leave 10666 to sleep once the pace is set.
	std::vector<std::vector<uint32_t>> sleeps;
	for (int i = 0; i < 4; i++) {
		os.clock += 1000;
		os.delays.clear();
		os.add_frame_delay(true, fps(60, false, 5));
		sleeps.push_back(os.delays);
	}
	EXPECT_EQ(sleeps, (std::vector<std::vector<uint32_t>>{ { 5000 }, { 5000, 4666 }, { 5000, 10666 }, { 5000, 10666 } }));
	EXPECT_EQ(os.clock, START + 3 * 16666);
}

TEST(OS, LoggerChain) {
	BaseOS os;
	CaptureLogger *second = memnew(CaptureLogger);
	os.add_logger(second);

	os.print("n=%d %s\n", 5, "x");
	os.printerr("bad %s\n", "thing");
	os.print_error("fn", "core/a.cpp", 12, "cond", "", Logger::ERR_WARNING);

	for (CaptureLogger *l : { os.logger, second }) {
		EXPECT_EQ(l->out, "n=5 x\n");
		EXPECT_EQ(l->err, "bad thing\nWARNING: cond\n   at: fn (core/a.cpp:12) - cond\n");
	}
}

TEST(OS, ConsoleChoiceDialogAsksUntilAButtonIsChosen) {
	BaseOS os;
	Vector<String> buttons;
	buttons.push_back("Yes");
	buttons.push_back("No");

	os.stdin_lines = { "abc\n", "2\n", "-1\n", "\n", " 1 \n", "0\n" };
	EXPECT_EQ(os._dialog_show_console("Save?", U("Unsaved ch\xc3\xa4nges."), buttons), 1);

	std::string prompt = "Save?\n--------\nUnsaved ch\xc3\xa4nges.\n0=Yes, 1=No\n";
	EXPECT_EQ(os.logger->out, prompt + prompt + prompt + prompt + prompt);
	// The line after the answer is left for whoever reads next.
	EXPECT_EQ(os.stdin_lines.size(), 1u);
}

TEST(OS, ConsoleChoiceDialogStopsAtTheEndOfInput) {
	BaseOS os;
	ErrorCapture errors;
	Vector<String> buttons;
	buttons.push_back("OK");

	os.stdin_lines = { "x\n" };
	EXPECT_EQ(os._dialog_show_console("T", "D", buttons), -1);
	EXPECT_EQ(os.logger->out, "T\n--------\nD\n0=OK\nT\n--------\nD\n0=OK\n");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: -1");
}

TEST(OS, ConsoleTextDialog) {
	BaseOS os;
	struct Case {
		std::vector<std::string> input;
		const char *result;
	};
	const Case cases[] = {
		{ { "  hello there \n" }, "hello there" },
		{ { "\n" }, "part" }, // an empty reply takes the partial text
		{ {}, "part" },       // so does the end of input
		{ { "na\xc3\xafve\n" }, "na\xc3\xafve" },
	};
	for (const Case &c : cases) {
		os.logger->out.clear();
		os.stdin_lines = std::deque<std::string>(c.input.begin(), c.input.end());
		EXPECT_EQ(u8(os._dialog_input_text_console("Name", "Your name", "part")), c.result);
		EXPECT_EQ(os.logger->out, "Name\n---------\nYour name\n[part]:\n");
	}
}

class EnsureUserDataDirTest : public ::testing::Test {
protected:
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_os");
		ASSERT_FALSE(dir.empty());
	}

	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	static bool is_dir(const std::string &p_path) {
		struct stat st;
		return stat(p_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
	}
};

TEST_F(EnsureUserDataDirTest, CreatesTheFolderWithItsParents) {
	TestOS os;
	ErrorCapture errors;
	os.user_data_dir = U(dir + "/d\xc3\xa4ta/app_userdata/Game");
	os.ensure_user_data_dir();
	EXPECT_TRUE(is_dir(dir + "/d\xc3\xa4ta/app_userdata/Game"));

	// Already there: nothing to do, nothing to say.
	os.ensure_user_data_dir();
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(EnsureUserDataDirTest, ReportsAFolderThatCannotBeMade) {
	TestOS os;
	FILE *f = fopen((dir + "/file").c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fclose(f);

	ErrorCapture errors;
	os.user_data_dir = U(dir + "/file/sub");
	os.ensure_user_data_dir();
	EXPECT_FALSE(is_dir(dir + "/file/sub"));
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true.");
	EXPECT_EQ(errors.last().message, "Error attempting to create data dir: " + dir + "/file/sub.");
}

} // namespace
