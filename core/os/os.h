#ifndef OS_H
#define OS_H

#include "core/error_list.h"
#include "core/io/logger.h"
#include "core/list.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <stdarg.h>

class Image;
class Resource;
template <class T>
class Ref;

class Mutex;
template <class T>
class PoolVector;
class MainLoop;

// The operating-system layer. Exactly one instance exists, the platform's
// subclass, reached through get_singleton(). The platform implements what
// it can; the base answers neutrally for the rest and holds what every
// platform shares: the logger chain, feature tags, the ISO date text, safe
// directory names, the user data folder, frame pacing, window centring and
// console dialogs.
class OS {
public:
	typedef int64_t ProcessID;
	// An extra source of feature tags, asked by has_feature.
	typedef bool (*HasServerFeatureCallback)(const String &p_feature);

private:
	static OS *singleton;

	// Frame pacing target, microseconds of get_ticks_usec(); class-wide.
	static uint64_t target_ticks;

	CompositeLogger *_logger = nullptr;

protected:
	// Start-up sets the fields it owns (verbosity, render thread mode,
	// window flags, splash time) directly.
	friend class Main;

	String execpath;
	List<String> cmdline;
	bool keep_screen_on = true;
	bool low_processor_usage_mode = false;
	int low_processor_usage_mode_sleep_usec = 10000;
	bool update_vital_only = false;
	bool verbose_stdout = false;
	bool debug_stdout = false;
	String local_clipboard;
	String primary_clipboard;
	uint64_t splash_tick_msec = 0;
	bool no_window = false;
	int exit_code = 0;
	bool custom_exit_code = false;
	int screen_orientation = 0;
	bool allow_hidpi = false;
	bool allow_layered = false;
	bool use_vsync = true;
	bool vsync_via_compositor = false;
	bool delta_smoothing = false;
	bool restart_on_exit = false;
	List<String> restart_on_exit_arguments;
	bool redraw_pending = false;
	HasServerFeatureCallback has_server_feature_callback = nullptr;
	int render_thread_mode = 1;
	// Answer of the base get_screen_refresh_rate.
	float refresh_rate_fallback = -1.0f;

	// Replaces the composite logger, deleting the previous one with all its
	// loggers.
	void _set_logger(CompositeLogger *p_logger);

	// The console dialogs used where the platform offers none. The choice
	// dialog asks until a valid button number is typed and returns it, or -1
	// when standard input ends; the text dialog returns the typed line,
	// stripped, or p_partial when that is empty.
	int _dialog_show_console(const String &p_title, const String &p_description, const Vector<String> &p_buttons);
	String _dialog_input_text_console(const String &p_title, const String &p_description, const String &p_partial);

public:
	enum RenderThreadMode {
		RENDER_THREAD_UNSAFE,
		RENDER_THREAD_SAFE,
		RENDER_SEPARATE_THREAD
	};

	enum VideoDriver {
		VIDEO_DRIVER_GLES3,
		VIDEO_DRIVER_GLES2,
		VIDEO_DRIVER_MAX,
	};

	enum HandleType {
		APPLICATION_HANDLE, // Platform application object.
		DISPLAY_HANDLE,     // Display server connection.
		WINDOW_HANDLE,      // Native window.
		WINDOW_VIEW,        // Content view of the window.
		OPENGL_CONTEXT,     // GL context.
	};

	enum ScreenOrientation {
		SCREEN_LANDSCAPE,
		SCREEN_PORTRAIT,
		SCREEN_REVERSE_LANDSCAPE,
		SCREEN_REVERSE_PORTRAIT,
		SCREEN_SENSOR_LANDSCAPE,
		SCREEN_SENSOR_PORTRAIT,
		SCREEN_SENSOR,
	};

	enum MouseMode {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED,
		MOUSE_MODE_CONFINED
	};

	enum CursorShape {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX
	};

	enum PowerState {
		POWERSTATE_UNKNOWN,
		POWERSTATE_ON_BATTERY,
		POWERSTATE_NO_BATTERY,
		POWERSTATE_CHARGING,
		POWERSTATE_CHARGED
	};

	enum SystemDir {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES,
	};

	enum LatinKeyboardVariant {
		LATIN_KEYBOARD_QWERTY,
		LATIN_KEYBOARD_QWERTZ,
		LATIN_KEYBOARD_AZERTY,
		LATIN_KEYBOARD_QZERTY,
		LATIN_KEYBOARD_DVORAK,
		LATIN_KEYBOARD_NEO,
		LATIN_KEYBOARD_COLEMAK,
	};

	enum Weekday : int {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	enum Month : int {
		// Starts at 1, as people count months.
		MONTH_JANUARY = 1,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER
	};

	struct Date {
		int year = 1970;
		Month month = MONTH_JANUARY;
		int day = 1;
		Weekday weekday = DAY_THURSDAY;
		bool dst = false;
	};

	struct Time {
		int hour = 0;
		int min = 0;
		int sec = 0;
	};

	struct TimeZoneInfo {
		int bias = 0; // Minutes east of UTC.
		String name;
	};

	struct VideoMode {
		int width = 1024;
		int height = 600;
		bool fullscreen = false;
		bool resizable = true;
		bool borderless_window = false;
		bool maximized = false;
		bool always_on_top = false;
		bool use_vsync = false;
		bool vsync_via_compositor = false;
		bool layered = false;

		VideoMode(int p_width = 1024, int p_height = 600, bool p_fullscreen = false, bool p_resizable = true, bool p_borderless_window = false)
		    : width(p_width), height(p_height), fullscreen(p_fullscreen), resizable(p_resizable), borderless_window(p_borderless_window) {}
	};

	// What the engine asks of each frame's pacing (add_frame_delay): the
	// fixed delay in milliseconds, the target frame rate (0 for none) and
	// whether the editor runs (the editor ignores the target frame rate).
	struct FramePacing {
		uint32_t frame_delay_msec = 0;
		int target_fps = 0;
		bool editor_hint = false;
	};

	static OS *get_singleton();

	// --- Non-virtual operations ---

	// get_ticks_usec() in milliseconds, wrapping after 2^32 of them.
	uint32_t get_ticks_msec() const;
	uint64_t get_splash_tick_msec() const;

	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, Logger::ErrorType p_type = Logger::ERR_ERROR);
	void print(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void printerr(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;

	// The OS takes ownership of the logger.
	void add_logger(Logger *p_logger);

	bool is_stdout_verbose() const;
	void set_stdout_verbose(bool p_enabled);
	bool is_stdout_debug_enabled() const;
	void set_stdout_debug_enabled(bool p_enabled);

	void set_use_vsync(bool p_enable);
	bool is_vsync_enabled() const;
	void set_vsync_via_compositor(bool p_enable);
	bool is_vsync_via_compositor_enabled() const;
	void set_delta_smoothing(bool p_enabled);
	bool is_delta_smoothing_enabled() const;

	RenderThreadMode get_render_thread_mode() const { return RenderThreadMode(render_thread_mode); }
	bool is_hidpi_allowed() const { return allow_hidpi; }
	bool is_layered_allowed() const { return allow_layered; }

	void set_has_server_feature_callback(HasServerFeatureCallback p_callback);
	bool has_feature(const String &p_feature);

	String get_locale_language() const;
	String get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator = false) const;
	static ScreenOrientation get_screen_orientation_from_string(const String &p_orientation);

	// Creates the user data folder when it does not exist yet.
	void ensure_user_data_dir();

	void set_restart_on_exit(bool p_restart, const List<String> &p_restart_arguments);
	bool is_restart_on_exit_set() const;
	List<String> get_restart_on_exit_arguments() const;

	// --- Virtual operations, in slot order ---

	virtual void initialize_core() = 0;
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) = 0;
	// The main loop the OS runs, which the OS then owns.
	virtual void set_main_loop(MainLoop *p_main_loop) = 0;
	// Deletes the main loop (pre-delete notification, then delete), if any.
	virtual void delete_main_loop() = 0;
	virtual void finalize() = 0;
	virtual void finalize_core() = 0;

	virtual void set_cmdline(const char *p_execpath, const List<String> &p_args);

	virtual bool _check_internal_feature_support(const String &p_feature) = 0;

	virtual void global_menu_add_item(const String &p_menu, const String &p_label, const Variant &p_id, const Variant &p_meta) {}
	virtual void global_menu_add_separator(const String &p_menu) {}
	virtual void global_menu_remove_item(const String &p_menu, int p_idx) {}
	virtual void global_menu_clear(const String &p_menu) {}

	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") = 0;
	virtual String get_stdin_string(bool p_block = true) = 0;

	virtual void set_mouse_mode(MouseMode p_mode) {}
	virtual MouseMode get_mouse_mode() const { return MOUSE_MODE_VISIBLE; }
	virtual void warp_mouse_position(const Point2 &p_to) {}
	virtual Point2 get_mouse_position() const = 0;
	virtual int get_mouse_button_state() const = 0;
	virtual void set_window_title(const String &p_title) = 0;
	virtual void set_window_mouse_passthrough(const PoolVector<Vector2> &p_region) {}

	virtual void set_clipboard(const String &p_text);
	virtual String get_clipboard() const;
	virtual bool has_clipboard() const;
	virtual void set_clipboard_primary(const String &p_text);
	virtual String get_clipboard_primary() const;

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) = 0;
	virtual VideoMode get_video_mode(int p_screen = 0) const = 0;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const = 0;

	virtual int get_video_driver_count() const;
	virtual const char *get_video_driver_name(int p_driver) const;
	virtual int get_current_video_driver() const = 0;

	virtual bool is_offscreen_gl_available() const { return false; }
	virtual void set_offscreen_gl_current(bool p_current) {}

	virtual int get_tablet_driver_count() const { return 0; }
	virtual String get_tablet_driver_name(int p_driver) const { return ""; }
	virtual String get_current_tablet_driver() const { return ""; }
	virtual void set_current_tablet_driver(const String &p_driver) {}

	virtual int get_screen_count() const { return 1; }
	virtual int get_current_screen() const { return 0; }
	virtual void set_current_screen(int p_screen) {}
	virtual Point2 get_screen_position(int p_screen = -1) const { return Point2(); }
	virtual Size2 get_screen_size(int p_screen = -1) const { return get_window_size(); }
	virtual int get_screen_dpi(int p_screen = -1) const { return 72; }
	virtual float get_screen_scale(int p_screen = -1) const { return 1.0f; }
	virtual float get_screen_max_scale() const { return 1.0f; }
	virtual float get_screen_refresh_rate(int p_screen = -1) const { return refresh_rate_fallback; }
	virtual Point2 get_window_position() const { return Point2(); }
	virtual void set_window_position(const Point2 &p_position) {}
	virtual Size2 get_max_window_size() const { return Size2(); }
	virtual Size2 get_min_window_size() const { return Size2(); }
	virtual Size2 get_window_size() const = 0;
	virtual Size2 get_real_window_size() const { return get_window_size(); }
	virtual void set_min_window_size(const Size2 p_size) {}
	virtual void set_max_window_size(const Size2 p_size) {}
	virtual void set_window_size(const Size2 p_size) {}
	virtual void set_window_fullscreen(bool p_enabled) {}
	virtual bool is_window_fullscreen() const { return true; }
	virtual void set_window_resizable(bool p_enabled) {}
	virtual bool is_window_resizable() const { return false; }
	virtual void set_window_minimized(bool p_enabled) {}
	virtual bool is_window_minimized() const { return false; }
	virtual void set_window_maximized(bool p_enabled) {}
	virtual bool is_window_maximized() const { return true; }
	virtual void set_window_always_on_top(bool p_enabled) {}
	virtual bool is_window_always_on_top() const { return false; }
	virtual bool is_window_focused() const { return true; }
	virtual void request_attention() {}
	virtual void center_window();
	virtual void *get_native_handle(int p_handle_type) { return nullptr; }
	virtual Rect2 get_window_safe_area() const;

	virtual void set_borderless_window(bool p_borderless) {}
	virtual bool get_borderless_window() { return false; }
	virtual bool get_window_per_pixel_transparency_enabled() const { return false; }
	virtual void set_window_per_pixel_transparency_enabled(bool p_enabled) {}
	virtual void set_ime_active(const bool p_active) {}
	virtual void set_ime_position(const Point2 &p_pos) {}
	virtual Point2 get_ime_selection() const { return Point2(); }
	virtual String get_ime_text() const { return String(); }

	virtual Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) { return ERR_UNAVAILABLE; }
	virtual Error close_dynamic_library(void *p_library_handle) { return ERR_UNAVAILABLE; }
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) { return ERR_UNAVAILABLE; }

	virtual void set_keep_screen_on(bool p_enabled);
	virtual bool is_keep_screen_on() const;
	virtual void set_low_processor_usage_mode(bool p_enabled);
	virtual bool is_in_low_processor_usage_mode() const;
	virtual void set_low_processor_usage_mode_sleep_usec(int p_usec);
	virtual int get_low_processor_usage_mode_sleep_usec() const;
	virtual void set_update_vital_only(bool p_enabled);
	virtual void set_redraw_pending(bool p_pending);
	virtual bool is_update_due(bool p_include_redraws = false) const;

	virtual String get_executable_path() const;
	// Runs the program directly (never through a shell) with the arguments.
	// Blocking with r_pipe: waits, collecting its standard output (and with
	// read_stderr its standard error) into r_pipe; p_pipe_mutex, when given,
	// is held around each append.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking = true, ProcessID *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false, Mutex *p_pipe_mutex = nullptr, bool p_open_console = false) = 0;
	virtual Error kill(const ProcessID &p_pid) = 0;
	virtual int get_process_id() const;
	virtual bool is_process_running(const ProcessID &p_pid) const = 0;
	virtual void vibrate_handheld(int p_duration_ms = 500);

	virtual Error shell_open(String p_uri);
	virtual Error set_cwd(const String &p_cwd);

	virtual bool has_environment(const String &p_var) const = 0;
	virtual String get_environment(const String &p_var) const = 0;
	virtual bool set_environment(const String &p_var, const String &p_value) const = 0;

	virtual String get_name() const = 0;
	virtual List<String> get_cmdline_args() const;
	virtual String get_model_name() const;
	// Null before one is set.
	virtual MainLoop *get_main_loop() const = 0;

	virtual void yield() {}

	virtual Date get_date(bool p_utc = false) const = 0;
	virtual Time get_time(bool p_utc = false) const = 0;
	virtual TimeZoneInfo get_time_zone_info() const = 0;
	virtual String get_iso_date_time(bool p_utc = false) const;
	virtual uint64_t get_unix_time() const { return 0; }
	virtual uint64_t get_system_time_secs() const { return 0; }
	virtual uint64_t get_system_time_msecs() const { return 0; }
	virtual double get_subsecond_unix_time() const { return 0.0; }

	virtual void delay_usec(uint32_t p_usec) const = 0;
	// Called once per frame by the main loop: sleeps the engine's fixed frame
	// delay, then paces frames to the target frame rate (and to the
	// low-processor sleep when that mode is on or nothing can be drawn).
	virtual void add_frame_delay(bool p_can_draw, const FramePacing &p_pacing);
	virtual uint64_t get_ticks_usec() const = 0;

	virtual bool can_draw() const = 0;
	virtual bool is_userfs_persistent() const { return true; }

	virtual void disable_crash_handler() {}
	virtual bool is_disable_crash_handler() const { return false; }
	virtual void initialize_debugging() {}

	virtual bool has_virtual_keyboard() const { return false; }
	virtual void show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect = Rect2(), bool p_multiline = false, int p_max_input_length = -1, int p_cursor_start = -1, int p_cursor_end = -1) {}
	virtual void hide_virtual_keyboard() {}
	virtual int get_virtual_keyboard_height() const { return 0; }
	virtual uint32_t keyboard_get_scancode_from_physical(uint32_t p_scancode) const { return p_scancode; }

	virtual void set_cursor_shape(CursorShape p_shape) {}
	virtual CursorShape get_cursor_shape() const { return CURSOR_ARROW; }
	// An image (or texture) for one cursor shape, its hot spot in pixels; a
	// null image restores the system's cursor. Layers without a pointer do
	// nothing.
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {}
	// Whether the interface is meant for touch rather than a pointer.
	virtual bool has_touchscreen_ui_hint() const { return false; }

	virtual bool is_ok_left_and_cancel_right() const { return false; }

	virtual void dump_memory_to_file(const char *p_file) {}

	virtual uint64_t get_static_memory_usage() const;
	virtual uint64_t get_static_memory_peak_usage() const;
	virtual uint64_t get_dynamic_memory_usage() const;
	virtual uint64_t get_free_static_memory() const;

	virtual String get_locale() const;

	virtual uint64_t get_embedded_pck_offset() const { return 0; }

	virtual String get_quarn_dir_name() const;
	virtual String get_data_path() const { return "."; }
	virtual String get_config_path() const { return "."; }
	virtual String get_cache_path() const { return "."; }
	virtual String get_bundle_resource_dir() const { return "."; }
	virtual String get_bundle_icon_path() const { return String(); }

	virtual String get_user_data_dir() const;
	virtual String get_resource_dir() const;
	virtual String get_system_dir(SystemDir p_dir, bool p_shared_storage = true) const { return "."; }

	virtual Error move_to_trash(const String &p_path) { return FAILED; }

	virtual void set_no_window_mode(bool p_enable);
	virtual bool is_no_window_mode_enabled() const;

	virtual void set_screen_orientation(ScreenOrientation p_orientation);
	virtual ScreenOrientation get_screen_orientation() const;

	virtual void allow_focus_stealing(ProcessID p_pid) {}
	virtual void move_window_to_foreground() {}
	virtual void debug_break() {}
	virtual void release_rendering_thread() {}
	virtual void make_rendering_thread() {}
	virtual void swap_buffers() {}
	virtual void set_native_icon(const String &p_filename) {}
	virtual void set_icon(const Ref<Image> &p_icon) {}

	virtual int get_exit_code() const;
	virtual void set_exit_code(int p_code);
	virtual bool is_custom_exit_code();

	virtual int get_processor_count() const { return 1; }
	virtual String get_processor_name() const { return ""; }
	virtual int get_default_worker_count() const { return get_processor_count(); }

	virtual String get_unique_id() const;

	virtual Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track) { return FAILED; }
	virtual bool native_video_is_playing() const { return false; }
	virtual void native_video_pause() {}
	virtual void native_video_unpause() {}
	virtual void native_video_stop() {}

	virtual bool can_use_threads() const { return true; }

	virtual LatinKeyboardVariant get_latin_keyboard_variant() const { return LATIN_KEYBOARD_QWERTY; }
	virtual int keyboard_get_layout_count() const { return 0; }
	virtual int keyboard_get_current_layout() const { return -1; }
	virtual void keyboard_set_current_layout(int p_index) {}
	virtual String keyboard_get_layout_language(int p_index) const { return ""; }
	virtual String keyboard_get_layout_name(int p_index) const { return ""; }

	virtual bool is_joy_known(int p_device) { return true; }
	virtual String get_joy_guid(int p_device) const { return "Default Joypad"; }

	virtual void set_context(int p_context) {}

	virtual void _set_use_vsync(bool p_enable) {}

	virtual PowerState get_power_state() { return POWERSTATE_UNKNOWN; }
	virtual int get_power_seconds_left() { return -1; }
	virtual int get_power_percent_left() { return -1; }

	virtual void force_process_input() {}

	virtual bool request_permission(const String &p_name) { return true; }
	virtual bool request_permissions() { return true; }
	virtual Vector<String> get_granted_permissions() const { return Vector<String>(); }

	virtual void drop_pending_events() {}

	OS();
	virtual ~OS();
};

#endif // OS_H
