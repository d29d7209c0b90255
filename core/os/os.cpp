#include "core/os/os.h"

#include "core/error_macros.h"
#include "core/os/dir_access.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"

OS *OS::singleton = nullptr;
uint64_t OS::target_ticks = 0;

OS *OS::get_singleton() {
	return singleton;
}

uint32_t OS::get_ticks_msec() const {
	// Kept to 32 bits on purpose: it wraps to 0 after 2^32 milliseconds.
	return uint32_t(get_ticks_usec() / 1000);
}

uint64_t OS::get_splash_tick_msec() const {
	return splash_tick_msec;
}

// --- Logger chain ---

void OS::_set_logger(CompositeLogger *p_logger) {
	if (_logger) {
		memdelete(_logger);
	}
	_logger = p_logger;
}

void OS::add_logger(Logger *p_logger) {
	if (!_logger) {
		Vector<Logger *> loggers;
		loggers.push_back(p_logger);
		_logger = memnew(CompositeLogger(loggers));
	} else {
		_logger->add_logger(p_logger);
	}
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type) {
	if (_logger) {
		_logger->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}
}

void OS::print(const char *p_format, ...) {
	if (!_logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	_logger->logv(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	if (!_logger) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	_logger->logv(p_format, argp, true);
	va_end(argp);
}

// --- Flags ---

bool OS::is_stdout_verbose() const {
	return verbose_stdout;
}

void OS::set_stdout_verbose(bool p_enabled) {
	verbose_stdout = p_enabled;
}

bool OS::is_stdout_debug_enabled() const {
	return debug_stdout;
}

void OS::set_stdout_debug_enabled(bool p_enabled) {
	debug_stdout = p_enabled;
}

void OS::set_use_vsync(bool p_enable) {
	use_vsync = p_enable;
	_set_use_vsync(p_enable);
}

bool OS::is_vsync_enabled() const {
	return use_vsync;
}

void OS::set_vsync_via_compositor(bool p_enable) {
	vsync_via_compositor = p_enable;
}

bool OS::is_vsync_via_compositor_enabled() const {
	return vsync_via_compositor;
}

void OS::set_delta_smoothing(bool p_enabled) {
	delta_smoothing = p_enabled;
}

bool OS::is_delta_smoothing_enabled() const {
	return delta_smoothing;
}

// --- Feature tags and names ---

void OS::set_has_server_feature_callback(HasServerFeatureCallback p_callback) {
	has_server_feature_callback = p_callback;
}

bool OS::has_feature(const String &p_feature) {
	if (p_feature == get_name()) {
		return true;
	}

	// This is the editor build with its debugging aids.
	if (p_feature == "debug" || p_feature == "editor") {
		return true;
	}

	// The machine the engine was built for.
#if defined(__LP64__)
	if (p_feature == "64") {
		return true;
	}
#else
	if (p_feature == "32") {
		return true;
	}
#endif
#if defined(__x86_64__)
	if (p_feature == "x86_64") {
		return true;
	}
#elif defined(__i386__)
	if (p_feature == "x86") {
		return true;
	}
#elif defined(__aarch64__)
	if (p_feature == "arm64") {
		return true;
	}
#elif defined(__arm__)
	if (p_feature == "arm") {
		return true;
	}
#endif

	if (_check_internal_feature_support(p_feature)) {
		return true;
	}

	if (has_server_feature_callback && has_server_feature_callback(p_feature)) {
		return true;
	}

	// The project's own feature tags are asked last.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	return ps && ps->has_custom_feature(p_feature);
}

String OS::get_locale_language() const {
	return get_locale().left(3).replace("_", "");
}

String OS::get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator) const {
	static const char *invalid_chars[] = { ":", "*", "?", "\"", "<", ">", "|" };

	String safe = p_dir_name.replace("\\", "/").strip_edges();
	for (const char *c : invalid_chars) {
		safe = safe.replace(c, "-");
	}
	if (p_allow_dir_separator) {
		// A name that may hold sub-folders must not climb out of its parent.
		safe = safe.replace("..", "-");
	} else {
		safe = safe.replace("/", "-");
	}
	return safe;
}

OS::ScreenOrientation OS::get_screen_orientation_from_string(const String &p_orientation) {
	if (p_orientation == "portrait") {
		return SCREEN_PORTRAIT;
	} else if (p_orientation == "reverse_landscape") {
		return SCREEN_REVERSE_LANDSCAPE;
	} else if (p_orientation == "reverse_portrait") {
		return SCREEN_REVERSE_PORTRAIT;
	} else if (p_orientation == "sensor_landscape") {
		return SCREEN_SENSOR_LANDSCAPE;
	} else if (p_orientation == "sensor_portrait") {
		return SCREEN_SENSOR_PORTRAIT;
	} else if (p_orientation == "sensor") {
		return SCREEN_SENSOR;
	}
	return SCREEN_LANDSCAPE;
}

// --- User data folder and restart ---

void OS::ensure_user_data_dir() {
	String dd = get_user_data_dir();
	DirAccess *existing = DirAccess::open(dd);
	if (existing) {
		memdelete(existing);
		return;
	}

	DirAccessRef da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ERR_FAIL_COND_MSG(!da, "No directory class is registered for host paths.");
	Error err = da->make_dir_recursive(dd);
	ERR_FAIL_COND_MSG(err != OK, "Error attempting to create data dir: " + dd + ".");
}

void OS::set_restart_on_exit(bool p_restart, const List<String> &p_restart_arguments) {
	restart_on_exit = p_restart;
	restart_on_exit_arguments = p_restart_arguments;
}

bool OS::is_restart_on_exit_set() const {
	return restart_on_exit;
}

List<String> OS::get_restart_on_exit_arguments() const {
	return restart_on_exit_arguments;
}

// --- Virtual operations with a base behaviour ---

void OS::set_cmdline(const char *p_execpath, const List<String> &p_args) {
	execpath = String::utf8(p_execpath ? p_execpath : "");
	cmdline = p_args;
}

void OS::set_clipboard(const String &p_text) {
	local_clipboard = p_text;
}

String OS::get_clipboard() const {
	return local_clipboard;
}

bool OS::has_clipboard() const {
	return !get_clipboard().empty();
}

void OS::set_clipboard_primary(const String &p_text) {
	primary_clipboard = p_text;
}

String OS::get_clipboard_primary() const {
	return primary_clipboard;
}

int OS::get_video_driver_count() const {
	return 2;
}

const char *OS::get_video_driver_name(int p_driver) const {
	switch (p_driver) {
		case VIDEO_DRIVER_GLES2:
			return "GLES2";
		case VIDEO_DRIVER_GLES3:
		default:
			return "GLES3";
	}
}

void OS::center_window() {
	if (is_window_fullscreen()) {
		return;
	}

	Point2 sp = get_screen_position(get_current_screen());
	Size2 scr = get_screen_size(get_current_screen());
	Size2 wnd = get_real_window_size();

	// Truncated toward zero to whole pixels.
	int x = int(sp.x + (scr.x - wnd.x) * 0.5f);
	int y = int(sp.y + (scr.y - wnd.y) * 0.5f);

	set_window_position(Vector2(x, y));
}

Rect2 OS::get_window_safe_area() const {
	return Rect2(Point2(), get_window_size());
}

void OS::set_keep_screen_on(bool p_enabled) {
	keep_screen_on = p_enabled;
}

bool OS::is_keep_screen_on() const {
	return keep_screen_on;
}

void OS::set_low_processor_usage_mode(bool p_enabled) {
	low_processor_usage_mode = p_enabled;
}

bool OS::is_in_low_processor_usage_mode() const {
	return low_processor_usage_mode;
}

void OS::set_low_processor_usage_mode_sleep_usec(int p_usec) {
	low_processor_usage_mode_sleep_usec = p_usec;
}

int OS::get_low_processor_usage_mode_sleep_usec() const {
	return low_processor_usage_mode_sleep_usec;
}

void OS::set_update_vital_only(bool p_enabled) {
	update_vital_only = p_enabled;
}

void OS::set_redraw_pending(bool p_pending) {
	redraw_pending = p_pending;
}

bool OS::is_update_due(bool p_include_redraws) const {
	if (!update_vital_only) {
		return true;
	}
	return p_include_redraws && redraw_pending;
}

String OS::get_executable_path() const {
	return execpath;
}

int OS::get_process_id() const {
	return -1;
}

void OS::vibrate_handheld(int p_duration_ms) {
	WARN_PRINT("vibrate_handheld() only works with Android, iOS and HTML5");
}

Error OS::shell_open(String p_uri) {
	return ERR_UNAVAILABLE;
}

Error OS::set_cwd(const String &p_cwd) {
	return ERR_CANT_OPEN;
}

List<String> OS::get_cmdline_args() const {
	return cmdline;
}

String OS::get_model_name() const {
	return "GenericDevice";
}

String OS::get_iso_date_time(bool p_utc) const {
	OS::Date date = get_date(p_utc);
	OS::Time time = get_time(p_utc);

	String timezone;
	if (!p_utc) {
		int bias = get_time_zone_info().bias;
		int offset = ABS(bias);
		timezone = String(bias >= 0 ? "+" : "-") + itos(offset / 60).pad_zeros(2) + itos(offset % 60).pad_zeros(2);
	} else {
		timezone = "Z";
	}

	return itos(date.year).pad_zeros(2) +
	       "-" +
	       itos(date.month).pad_zeros(2) +
	       "-" +
	       itos(date.day).pad_zeros(2) +
	       "T" +
	       itos(time.hour).pad_zeros(2) +
	       ":" +
	       itos(time.min).pad_zeros(2) +
	       ":" +
	       itos(time.sec).pad_zeros(2) +
	       timezone;
}

void OS::add_frame_delay(bool p_can_draw, const FramePacing &p_pacing) {
	if (p_pacing.frame_delay_msec > 0) {
		delay_usec(p_pacing.frame_delay_msec * 1000);
	}

	uint64_t dynamic_delay = 0;
	if (is_in_low_processor_usage_mode() || !p_can_draw) {
		dynamic_delay = get_low_processor_usage_mode_sleep_usec();
	}
	if (p_pacing.target_fps > 0 && !p_pacing.editor_hint) {
		dynamic_delay = MAX(dynamic_delay, (uint64_t)(1000000 / p_pacing.target_fps));
	}

	if (dynamic_delay > 0) {
		target_ticks += dynamic_delay;
		uint64_t current_ticks = get_ticks_usec();

		if (current_ticks < target_ticks) {
			delay_usec(target_ticks - current_ticks);
		}

		// The target follows the clock: never more than one delay behind it
		// (a slow frame is not made up by several short ones) nor ahead.
		// The lower bound saturates at 0 so that it cannot wrap round during
		// the first frame's worth of ticks.
		current_ticks = get_ticks_usec();
		uint64_t lowest = current_ticks > dynamic_delay ? current_ticks - dynamic_delay : 0;
		target_ticks = MIN(MAX(target_ticks, lowest), current_ticks + dynamic_delay);
	}
}

uint64_t OS::get_static_memory_usage() const {
	return Memory::get_mem_usage();
}

uint64_t OS::get_static_memory_peak_usage() const {
	return Memory::get_mem_max_usage();
}

uint64_t OS::get_dynamic_memory_usage() const {
	return MemoryPool::total_memory;
}

uint64_t OS::get_free_static_memory() const {
	return Memory::get_mem_available();
}

String OS::get_locale() const {
	return "en";
}

String OS::get_quarn_dir_name() const {
	return String("quarn").to_lower();
}

String OS::get_user_data_dir() const {
	return ".";
}

String OS::get_resource_dir() const {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	return ps ? ps->get_resource_path() : String();
}

void OS::set_no_window_mode(bool p_enable) {
	no_window = p_enable;
}

bool OS::is_no_window_mode_enabled() const {
	return no_window;
}

void OS::set_screen_orientation(ScreenOrientation p_orientation) {
	screen_orientation = p_orientation;
}

OS::ScreenOrientation OS::get_screen_orientation() const {
	return ScreenOrientation(screen_orientation);
}

int OS::get_exit_code() const {
	return exit_code;
}

void OS::set_exit_code(int p_code) {
	exit_code = p_code;
	custom_exit_code = true;
}

bool OS::is_custom_exit_code() {
	return custom_exit_code;
}

String OS::get_unique_id() const {
	ERR_FAIL_V("");
}

// --- Console dialogs ---

int OS::_dialog_show_console(const String &p_title, const String &p_description, const Vector<String> &p_buttons) {
	while (true) {
		print("%s\n--------\n%s\n", p_title.utf8().get_data(), p_description.utf8().get_data());
		for (int i = 0; i < p_buttons.size(); i++) {
			if (i > 0) {
				print(", ");
			}
			print("%i=%s", i, p_buttons[i].utf8().get_data());
		}
		print("\n");

		String raw = get_stdin_string(true);
		if (raw.empty()) {
			// End of input: nobody is left to answer, so asking again would
			// never end.
			ERR_FAIL_V_MSG(-1, "Standard input ended before a button was chosen.");
		}
		String res = raw.strip_edges();
		if (!res.is_valid_integer()) {
			continue;
		}
		int64_t n = res.to_int64();
		if (n < 0 || n >= p_buttons.size()) {
			continue;
		}
		return int(n);
	}
}

String OS::_dialog_input_text_console(const String &p_title, const String &p_description, const String &p_partial) {
	print("%s\n---------\n%s\n[%s]:\n", p_title.utf8().get_data(), p_description.utf8().get_data(), p_partial.utf8().get_data());

	String res = get_stdin_string(true).strip_edges();
	if (res.empty()) {
		res = p_partial;
	}
	return res;
}

// --- Life cycle ---

OS::OS() {
	singleton = this;

	Vector<Logger *> loggers;
	loggers.push_back(memnew(StdLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}

OS::~OS() {
	if (_logger) {
		memdelete(_logger);
		_logger = nullptr;
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}
