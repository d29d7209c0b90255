#ifndef CORE_BIND_H
#define CORE_BIND_H

// The script-facing wrappers of the engine core: each forwards to the core
// class it is named after and adds the argument checks, conversions and
// messages that scripts rely on. The singletons are made and published by
// register_core_types and register_core_singletons.

#include "core/object.h"
#include "core/os/os.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/reference.h"
#include "core/safe_refcount.h"
#include "core/type_info.h"

#include <mutex>

class DirAccess;
class FileAccess;

// --- _OS ---

class _OS : public Object {
	QNCLASS(_OS, Object);

protected:
	static void _bind_methods();
	static _OS *singleton;

public:
	enum VideoDriver : int {
		VIDEO_DRIVER_GLES3,
		VIDEO_DRIVER_GLES2,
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

	enum HandleType : int {
		APPLICATION_HANDLE,
		DISPLAY_HANDLE,
		WINDOW_HANDLE,
		WINDOW_VIEW,
		OPENGL_CONTEXT,
	};

	enum ScreenOrientation : int {
		SCREEN_ORIENTATION_LANDSCAPE,
		SCREEN_ORIENTATION_PORTRAIT,
		SCREEN_ORIENTATION_REVERSE_LANDSCAPE,
		SCREEN_ORIENTATION_REVERSE_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR_LANDSCAPE,
		SCREEN_ORIENTATION_SENSOR_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR,
	};

	enum SystemDir : int {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES,
	};

	enum PowerState : int {
		POWERSTATE_UNKNOWN,
		POWERSTATE_ON_BATTERY,
		POWERSTATE_NO_BATTERY,
		POWERSTATE_CHARGING,
		POWERSTATE_CHARGED
	};

	static _OS *get_singleton() { return singleton; }

	// Clipboard, menus, drivers.
	void set_clipboard(const String &p_text);
	String get_clipboard() const;
	bool has_clipboard() const;
	void global_menu_add_item(const String &p_menu, const String &p_label, const Variant &p_signal, const Variant &p_meta);
	void global_menu_add_separator(const String &p_menu);
	void global_menu_remove_item(const String &p_menu, int p_idx);
	void global_menu_clear(const String &p_menu);

	virtual int get_video_driver_count() const;
	virtual String get_video_driver_name(VideoDriver p_driver) const;
	virtual VideoDriver get_current_video_driver() const;
	virtual int get_audio_driver_count() const;
	virtual String get_audio_driver_name(int p_driver) const;
	virtual PoolStringArray get_connected_midi_inputs();
	virtual void open_midi_inputs();
	virtual void close_midi_inputs();

	// Screens and the window.
	virtual int get_screen_count() const;
	virtual int get_current_screen() const;
	virtual void set_current_screen(int p_screen);
	virtual Point2 get_screen_position(int p_screen = -1) const;
	virtual Size2 get_screen_size(int p_screen = -1) const;
	virtual int get_screen_dpi(int p_screen = -1) const;
	virtual float get_screen_scale(int p_screen = -1) const;
	virtual float get_screen_max_scale() const;
	virtual float get_screen_refresh_rate(int p_screen = -1) const;
	virtual Point2 get_window_position() const;
	virtual void set_window_position(const Point2 &p_position);
	virtual Size2 get_max_window_size() const;
	virtual Size2 get_min_window_size() const;
	virtual Size2 get_window_size() const;
	virtual Size2 get_real_window_size() const;
	virtual Rect2 get_window_safe_area() const;
	virtual Array get_display_cutouts() const;
	virtual void set_max_window_size(const Size2 &p_size);
	virtual void set_min_window_size(const Size2 &p_size);
	virtual void set_window_size(const Size2 &p_size);
	virtual void set_window_fullscreen(bool p_enabled);
	virtual bool is_window_fullscreen() const;
	virtual void set_window_resizable(bool p_enabled);
	virtual bool is_window_resizable() const;
	virtual void set_window_minimized(bool p_enabled);
	virtual bool is_window_minimized() const;
	virtual void set_window_maximized(bool p_enabled);
	virtual bool is_window_maximized() const;
	virtual void set_window_always_on_top(bool p_enabled);
	virtual bool is_window_always_on_top() const;
	virtual bool is_window_focused() const;
	virtual void request_attention();
	virtual void center_window();
	virtual void move_window_to_foreground();
	virtual int64_t get_native_handle(HandleType p_handle_type);
	virtual void set_borderless_window(bool p_borderless);
	virtual bool get_borderless_window() const;
	virtual bool get_window_per_pixel_transparency_enabled() const;
	virtual void set_window_per_pixel_transparency_enabled(bool p_enabled);
	virtual void set_ime_active(const bool p_active);
	virtual void set_ime_position(const Point2 &p_pos);
	virtual Point2 get_ime_selection() const;
	virtual String get_ime_text() const;

	void set_screen_orientation(ScreenOrientation p_orientation);
	ScreenOrientation get_screen_orientation() const;
	void set_keep_screen_on(bool p_enabled);
	bool is_keep_screen_on() const;
	bool has_touchscreen_ui_hint() const;
	void set_window_title(const String &p_title);
	void set_window_mouse_passthrough(const PoolVector2Array &p_region);
	void set_low_processor_usage_mode(bool p_enabled);
	bool is_in_low_processor_usage_mode() const;
	void set_low_processor_usage_mode_sleep_usec(int p_usec);
	int get_low_processor_usage_mode_sleep_usec() const;
	void set_native_icon(const String &p_filename);
	void set_icon(const Ref<Image> &p_icon);
	String get_latin_keyboard_variant() const;
	int keyboard_get_layout_count() const;
	int keyboard_get_current_layout() const;
	void keyboard_set_current_layout(int p_index);
	String keyboard_get_layout_language(int p_index) const;
	String keyboard_get_layout_name(int p_index) const;
	uint32_t keyboard_get_scancode_from_physical(uint32_t p_scancode) const;
	bool has_virtual_keyboard() const;
	void show_virtual_keyboard(const String &p_existing_text = "", bool p_multiline = false);
	void hide_virtual_keyboard();
	int get_virtual_keyboard_height();
	Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track);
	bool native_video_is_playing();
	void native_video_stop();
	void native_video_pause();
	void native_video_unpause();
	void set_use_vsync(bool p_enable);
	bool is_vsync_enabled() const;
	void set_vsync_via_compositor(bool p_enable);
	bool is_vsync_via_compositor_enabled() const;
	void set_delta_smoothing(bool p_enabled);
	bool is_delta_smoothing_enabled() const;
	int get_tablet_driver_count() const;
	String get_tablet_driver_name(int p_driver) const;
	String get_current_tablet_driver() const;
	void set_current_tablet_driver(const String &p_driver);

	// Engine-side only: not bound for scripts.
	void set_video_mode(const Size2 &p_size, bool p_fullscreen, bool p_resizeable, int p_screen = 0);
	Size2 get_video_mode(int p_screen = 0) const;
	bool is_video_mode_fullscreen(int p_screen = 0) const;
	bool is_video_mode_resizable(int p_screen = 0) const;
	Array get_fullscreen_mode_list(int p_screen = 0) const;
	Point2 get_mouse_position() const;
	int get_mouse_button_state() const;

	// Memory and resource diagnostics.
	void dump_memory_to_file(const String &p_file);
	void dump_resources_to_file(const String &p_file);
	void print_resources_in_use(bool p_short = false);
	void print_all_resources(const String &p_to_file = "");
	uint64_t get_static_memory_usage() const;
	uint64_t get_static_memory_peak_usage() const;
	uint64_t get_dynamic_memory_usage() const;
	void print_all_textures_by_size();
	void print_resources_by_type(const Vector<String> &p_types);

	// Date and time.
	Dictionary get_datetime(bool p_utc = false) const;
	Dictionary get_date(bool p_utc = false) const;
	Dictionary get_time(bool p_utc = false) const;
	Dictionary get_time_zone_info() const;
	uint64_t get_unix_time() const;
	Dictionary get_datetime_from_unix_time(int64_t p_unix_time_val) const;
	int64_t get_unix_time_from_datetime(Dictionary p_datetime) const;
	uint64_t get_system_time_secs() const;
	uint64_t get_system_time_msecs() const;
	void delay_usec(int p_usec) const;
	void delay_msec(int p_msec) const;
	uint64_t get_ticks_msec() const;
	uint64_t get_ticks_usec() const;
	uint32_t get_splash_tick_msec() const;

	// Processes, environment, system queries.
	int get_processor_count() const;
	String get_processor_name() const;
	String get_executable_path() const;
	int execute(const String &p_path, const Vector<String> &p_arguments, bool p_blocking = true, Array p_output = Array(), bool p_read_stderr = false, bool p_open_console = false);
	Error kill(int p_pid);
	Error shell_open(String p_uri);
	bool is_process_running(int p_pid) const;
	int get_process_id() const;
	String get_environment(const String &p_var) const;
	bool set_environment(const String &p_var, const String &p_value) const;
	bool has_environment(const String &p_var) const;
	String get_name() const;
	Vector<String> get_cmdline_args();
	int get_exit_code() const;
	void set_exit_code(int p_code);
	String get_locale() const;
	String get_locale_language() const;
	String get_model_name() const;
	bool can_draw() const;
	bool is_userfs_persistent() const;
	bool is_stdout_verbose() const;
	bool can_use_threads() const;
	bool is_debug_build() const;
	Error move_to_trash(const String &p_path) const;
	String get_user_data_dir() const;
	String get_system_dir(SystemDir p_dir, bool p_shared_storage = true) const;
	String get_config_dir() const;
	String get_data_dir() const;
	String get_cache_dir() const;
	String get_unique_id() const;
	bool is_ok_left_and_cancel_right() const;
	String get_scancode_string(uint32_t p_code) const;
	bool is_scancode_unicode(uint32_t p_unicode) const;
	int find_scancode_from_string(const String &p_code) const;
	void set_use_file_access_save_and_swap(bool p_enable);
	void alert(const String &p_alert, const String &p_title = "ALERT!");
	void crash(const String &p_message);
	Error set_thread_name(const String &p_name);
	uint64_t get_thread_caller_id() const;
	uint64_t get_main_thread_id() const;
	bool has_feature(const String &p_feature) const;
	PowerState get_power_state();
	int get_power_seconds_left();
	int get_power_percent_left();
	bool request_permission(const String &p_name);
	bool request_permissions();
	Vector<String> get_granted_permissions() const;

	_OS();
	virtual ~_OS() override;
};

VARIANT_ENUM_CAST(_OS::VideoDriver);
VARIANT_ENUM_CAST(_OS::Weekday);
VARIANT_ENUM_CAST(_OS::Month);
VARIANT_ENUM_CAST(_OS::HandleType);
VARIANT_ENUM_CAST(_OS::ScreenOrientation);
VARIANT_ENUM_CAST(_OS::SystemDir);
VARIANT_ENUM_CAST(_OS::PowerState);

// The calendar arithmetic of _OS, in closed form (proleptic Gregorian, UTC).
namespace core_bind_calendar {
// Days from 1970-01-01 to the given date; month 1..12, day 1..31.
int64_t days_from_civil(int64_t p_year, unsigned p_month, unsigned p_day);
// The date of a day number counted from 1970-01-01.
void civil_from_days(int64_t p_days, int64_t &r_year, unsigned &r_month, unsigned &r_day);
bool is_leap_year(int64_t p_year);
unsigned days_in_month(int64_t p_year, unsigned p_month);
} // namespace core_bind_calendar

// --- _File ---

class _File : public Reference {
	QNCLASS(_File, Reference);

	FileAccess *f = nullptr;
	bool eswap = false;

protected:
	static void _bind_methods();

public:
	enum ModeFlags : int {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	enum CompressionMode : int {
		COMPRESSION_FASTLZ,
		COMPRESSION_DEFLATE,
		COMPRESSION_ZSTD,
		COMPRESSION_GZIP
	};

	Error open_encrypted(const String &p_path, ModeFlags p_mode_flags, const Vector<uint8_t> &p_key);
	Error open_encrypted_pass(const String &p_path, ModeFlags p_mode_flags, const String &p_pass);
	Error open_compressed(const String &p_path, ModeFlags p_mode_flags, CompressionMode p_compress_mode = COMPRESSION_FASTLZ);
	Error open(const String &p_path, ModeFlags p_mode_flags);
	void flush();
	void close();
	bool is_open() const;
	String get_path() const;
	String get_path_absolute() const;

	void seek(int64_t p_position);
	void seek_end(int64_t p_position = 0);
	uint64_t get_position() const;
	uint64_t get_len() const;
	bool eof_reached() const;

	uint8_t get_8() const;
	uint16_t get_16() const;
	uint32_t get_32() const;
	uint64_t get_64() const;
	float get_float() const;
	double get_double() const;
	real_t get_real() const;

	PoolVector<uint8_t> get_buffer(int64_t p_length) const;
	String get_line() const;
	Vector<String> get_csv_line(const String &p_delim = ",") const;
	String get_as_text(bool p_skip_cr = true) const;
	String get_md5(const String &p_path) const;
	String get_sha256(const String &p_path) const;

	bool get_endian_swap();
	void set_endian_swap(bool p_swap);
	Error get_error() const;
	Variant get_var(bool p_allow_objects = false) const;

	void store_8(uint8_t p_dest);
	void store_16(uint16_t p_dest);
	void store_32(uint32_t p_dest);
	void store_64(uint64_t p_dest);
	void store_float(float p_dest);
	void store_double(double p_dest);
	void store_real(real_t p_real);

	void store_buffer(const PoolVector<uint8_t> &p_buffer);
	void store_line(const String &p_string);
	void store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");
	void store_string(const String &p_string);
	void store_var(const Variant &p_var, bool p_full_objects = false);

	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();

	bool file_exists(const String &p_name) const;
	uint64_t get_modified_time(const String &p_file) const;

	_File() {}
	virtual ~_File() override;
};

VARIANT_ENUM_CAST(_File::ModeFlags);
VARIANT_ENUM_CAST(_File::CompressionMode);

// --- _Directory ---

class _Directory : public Reference {
	QNCLASS(_Directory, Reference);

	DirAccess *d = nullptr;
	bool skip_navigational = false;
	bool skip_hidden = false;

protected:
	static void _bind_methods();

public:
	Error open(const String &p_path);

	Error list_dir_begin(bool p_skip_navigational = false, bool p_skip_hidden = false);
	String get_next();
	bool current_is_dir() const;
	void list_dir_end();

	int get_drive_count();
	String get_drive(int p_drive);
	int get_current_drive();

	Error change_dir(String p_dir);
	String get_current_dir();
	Error make_dir(String p_dir);
	Error make_dir_recursive(String p_dir);

	bool file_exists(String p_file);
	bool dir_exists(String p_dir);

	uint64_t get_space_left();

	Error copy(String p_from, String p_to);
	Error rename(String p_from, String p_to);
	Error remove(String p_name);

	_Directory();
	virtual ~_Directory() override;
};

// --- _Mutex, _Semaphore, _Thread ---

class _Mutex : public Reference {
	QNCLASS(_Mutex, Reference);
	std::recursive_mutex mutex;

	static void _bind_methods();

public:
	void lock();
	Error try_lock();
	void unlock();
};

class _Semaphore : public Reference {
	QNCLASS(_Semaphore, Reference);
	Semaphore semaphore;

	static void _bind_methods();

public:
	Error wait();
	Error try_wait();
	Error post();
};

class _Thread : public Reference {
	QNCLASS(_Thread, Reference);

protected:
	Variant result;
	Variant userdata;
	SafeFlag alive;
	ObjectID target_id = 0;
	// Keeps a counted target alive until the body has called it, so that a
	// concurrent release cannot free it mid-call.
	Ref<Reference> target_ref;
	StringName target_method;
	Thread thread;
	static void _bind_methods();
	static void _start_func(void *ud);

public:
	enum Priority : int {
		PRIORITY_LOW,
		PRIORITY_NORMAL,
		PRIORITY_HIGH,
		PRIORITY_MAX
	};

	Error start(Object *p_instance, const StringName &p_method, const Variant &p_userdata = Variant(), Priority p_priority = PRIORITY_NORMAL);
	String get_id() const;
	bool is_active() const;
	bool is_alive() const;
	Variant wait_to_finish();

	_Thread() {}
	virtual ~_Thread() override;
};

VARIANT_ENUM_CAST(_Thread::Priority);

// --- _Geometry ---

// The script singleton "Geometry": intersection and distance queries,
// polygon predicates, triangulation, hulls, polygon boolean operations and
// offsets, and atlas packing, each a pure function of its arguments.
class _Geometry : public Object {
	QNCLASS(_Geometry, Object);

	static _Geometry *singleton;

protected:
	static void _bind_methods();

public:
	static _Geometry *get_singleton();

	PoolVector<Plane> build_box_planes(const Vector3 &p_extents);
	PoolVector<Plane> build_cylinder_planes(float p_radius, float p_height, int p_sides, Vector3::Axis p_axis = Vector3::AXIS_Z);
	PoolVector<Plane> build_capsule_planes(float p_radius, float p_height, int p_sides, int p_lats, Vector3::Axis p_axis = Vector3::AXIS_Z);
	bool is_point_in_circle(const Vector2 &p_point, const Vector2 &p_circle_pos, float p_circle_radius);
	float segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, float p_circle_radius);
	Variant segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b);
	Variant line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b);
	PoolVector<Vector2> get_closest_points_between_segments_2d(const Vector2 &p_p1, const Vector2 &p_q1, const Vector2 &p_p2, const Vector2 &p_q2);
	PoolVector<Vector3> get_closest_points_between_segments(const Vector3 &p_p1, const Vector3 &p_p2, const Vector3 &p_q1, const Vector3 &p_q2);
	Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 &p_s1, const Vector2 &p_s2);
	Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 &p_s1, const Vector3 &p_s2);
	Vector2 get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 &p_s1, const Vector2 &p_s2);
	Vector3 get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 &p_s1, const Vector3 &p_s2);
	int get_uv84_normal_bit(const Vector3 &p_vector);
	Variant ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2);
	Variant segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2);
	PoolVector<Vector3> segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, float p_sphere_radius);
	PoolVector<Vector3> segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, float p_height, float p_radius);
	PoolVector<Vector3> segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Vector<Plane> &p_planes);
	bool point_is_inside_triangle(const Vector2 &p_point, const Vector2 &p_v0, const Vector2 &p_v1, const Vector2 &p_v2) const;
	bool is_polygon_clockwise(const Vector<Vector2> &p_polygon);
	bool is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon);
	Vector<int> triangulate_polygon(const Vector<Vector2> &p_polygon);
	Vector<int> triangulate_delaunay_2d(const Vector<Vector2> &p_points);
	Vector<Vector2> convex_hull_2d(const Vector<Vector2> &p_points);
	Vector<Vector3> clip_polygon(const Vector<Vector3> &p_points, const Plane &p_plane);

	enum PolyBooleanOperation : int {
		OPERATION_UNION,
		OPERATION_DIFFERENCE,
		OPERATION_INTERSECTION,
		OPERATION_XOR
	};
	// The values are the core's, passed through unchanged.
	enum PolyJoinType : int {
		JOIN_SQUARE,
		JOIN_ROUND,
		JOIN_MITER
	};
	enum PolyEndType : int {
		END_POLYGON,
		END_JOINED,
		END_BUTT,
		END_SQUARE,
		END_ROUND
	};

	Array merge_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b);
	Array clip_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b);
	Array intersect_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b);
	Array exclude_polygons_2d(const Vector<Vector2> &p_polygon_a, const Vector<Vector2> &p_polygon_b);
	Array clip_polyline_with_polygon_2d(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon);
	Array intersect_polyline_with_polygon_2d(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon);
	Array offset_polygon_2d(const Vector<Vector2> &p_polygon, float p_delta, PolyJoinType p_join_type = JOIN_SQUARE);
	Array offset_polyline_2d(const Vector<Vector2> &p_polyline, float p_delta, PolyJoinType p_join_type = JOIN_SQUARE, PolyEndType p_end_type = END_SQUARE);

	Dictionary make_atlas(const Vector<Vector2> &p_rects);

	_Geometry();
	virtual ~_Geometry() override;
};

VARIANT_ENUM_CAST(Vector3::Axis);
VARIANT_ENUM_CAST(_Geometry::PolyBooleanOperation);
VARIANT_ENUM_CAST(_Geometry::PolyJoinType);
VARIANT_ENUM_CAST(_Geometry::PolyEndType);

// --- _Marshalls ---

class _Marshalls : public Object {
	QNCLASS(_Marshalls, Object);

	static _Marshalls *singleton;

protected:
	static void _bind_methods();

public:
	static _Marshalls *get_singleton();

	String variant_to_base64(const Variant &p_var, bool p_full_objects = false);
	Variant base64_to_variant(const String &p_str, bool p_allow_objects = false);

	String raw_to_base64(const PoolVector<uint8_t> &p_arr);
	PoolVector<uint8_t> base64_to_raw(const String &p_str);

	String utf8_to_base64(const String &p_str);
	String base64_to_utf8(const String &p_str);

	_Marshalls();
	virtual ~_Marshalls() override;
};

// --- _ClassDB ---

class _ClassDB : public Object {
	QNCLASS(_ClassDB, Object);

protected:
	static void _bind_methods();

public:
	PoolStringArray get_class_list() const;
	PoolStringArray get_inheriters_from_class(const StringName &p_class) const;
	StringName get_parent_class(const StringName &p_class) const;
	bool class_exists(const StringName &p_class) const;
	bool is_parent_class(const StringName &p_class, const StringName &p_inherits) const;
	bool can_instance(const StringName &p_class) const;
	Variant instance(const StringName &p_class) const;

	bool has_signal(StringName p_class, StringName p_signal) const;
	Dictionary get_signal(StringName p_class, StringName p_signal) const;
	Array get_signal_list(StringName p_class, bool p_no_inheritance = false) const;

	Array get_property_list(StringName p_class, bool p_no_inheritance = false) const;
	Variant get_property(Object *p_object, const StringName &p_property) const;
	Error set_property(Object *p_object, const StringName &p_property, const Variant &p_value) const;

	bool has_method(StringName p_class, StringName p_method, bool p_no_inheritance = false) const;

	Array get_method_list(StringName p_class, bool p_no_inheritance = false) const;

	PoolStringArray get_integer_constant_list(const StringName &p_class, bool p_no_inheritance = false) const;
	bool has_integer_constant(const StringName &p_class, const StringName &p_name) const;
	int get_integer_constant(const StringName &p_class, const StringName &p_name) const;

	bool has_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false) const;
	PoolStringArray get_enum_list(const StringName &p_class, bool p_no_inheritance = false) const;
	PoolStringArray get_enum_constants(const StringName &p_class, const StringName &p_enum, bool p_no_inheritance = false) const;
	StringName get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false) const;

	StringName get_category(const StringName &p_node) const;

	bool is_class_enabled(StringName p_class) const;

	_ClassDB() {}
};

// --- _Engine ---

class MainLoop;

class _Engine : public Object {
	QNCLASS(_Engine, Object);

protected:
	static void _bind_methods();
	static _Engine *singleton;

public:
	static _Engine *get_singleton() { return singleton; }

	void set_iterations_per_second(int p_ips);
	int get_iterations_per_second() const;

	void set_physics_jitter_fix(float p_threshold);
	float get_physics_jitter_fix() const;
	float get_physics_interpolation_fraction() const;

	void set_target_fps(int p_fps);
	int get_target_fps() const;

	float get_frames_per_second() const;
	uint64_t get_physics_frames() const;
	uint64_t get_idle_frames() const;

	int get_frames_drawn();

	void set_time_scale(float p_scale);
	float get_time_scale();

	MainLoop *get_main_loop() const;

	Dictionary get_version_info() const;
	Dictionary get_author_info() const;
	Array get_copyright_info() const;
	Dictionary get_donor_info() const;
	Dictionary get_license_info() const;
	String get_license_text() const;

	bool is_in_physics_frame() const;

	bool has_singleton(const String &p_name) const;
	Object *get_singleton_object(const String &p_name) const;

	void set_editor_hint(bool p_enabled);
	bool is_editor_hint() const;

	void set_print_error_messages(bool p_enabled);
	bool is_printing_error_messages() const;

	_Engine();
	virtual ~_Engine() override;
};

// --- _ResourceLoader, _ResourceSaver ---

class Resource;
class ResourceInteractiveLoader;

class _ResourceLoader : public Object {
	QNCLASS(_ResourceLoader, Object);

protected:
	static void _bind_methods();
	static _ResourceLoader *singleton;

public:
	static _ResourceLoader *get_singleton() { return singleton; }
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "");
	Ref<Resource> load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false);
	PoolVector<String> get_recognized_extensions_for_type(const String &p_type);
	void set_abort_on_missing_resources(bool p_abort);
	PoolStringArray get_dependencies(const String &p_path);
	bool has_cached(const String &p_path);
	bool exists(const String &p_path, const String &p_type_hint = "");

	bool has(const String &p_path);

	_ResourceLoader();
	virtual ~_ResourceLoader() override;
};

class _ResourceSaver : public Object {
	QNCLASS(_ResourceSaver, Object);

protected:
	static void _bind_methods();
	static _ResourceSaver *singleton;

public:
	enum SaverFlags : int {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	static _ResourceSaver *get_singleton() { return singleton; }

	Error save(const String &p_path, const Ref<Resource> &p_resource, SaverFlags p_flags);
	PoolVector<String> get_recognized_extensions(const Ref<Resource> &p_resource);

	_ResourceSaver();
	virtual ~_ResourceSaver() override;
};

VARIANT_ENUM_CAST(_ResourceSaver::SaverFlags);

// --- JSONParseResult, _JSON ---

// The whole outcome of one parse for scripts. Scripts may also make and fill
// one themselves; the setters store what they are given.
class JSONParseResult : public Reference {
	QNCLASS(JSONParseResult, Reference);

	friend class _JSON;

	Error error = OK;
	String error_string;
	int error_line = -1;
	Variant result;

protected:
	static void _bind_methods();

public:
	void set_error(Error p_error);
	Error get_error() const;
	void set_error_string(const String &p_error_string);
	String get_error_string() const;
	void set_error_line(int p_error_line);
	int get_error_line() const;
	void set_result(const Variant &p_result);
	Variant get_result() const;

	JSONParseResult() {}
};

// The script singleton "JSON": the engine's JSON writer and reader for
// scripts. Start-up makes the one instance and registers it.
class _JSON : public Object {
	QNCLASS(_JSON, Object);

protected:
	static void _bind_methods();
	static _JSON *singleton;

public:
	static _JSON *get_singleton() { return singleton; }

	String print(const Variant &p_value, const String &p_indent = "", bool p_sort_keys = false);
	// Never null: a failure is in the result's fields (and printed).
	Ref<JSONParseResult> parse(const String &p_json);

	_JSON();
	~_JSON() override;
};

#endif // CORE_BIND_H
