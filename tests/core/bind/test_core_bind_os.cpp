// The script singleton "OS": every bound method with its argument names and
// types, defaults, result and const flag, each group of methods in its order
// of registration; the properties with their group and registered defaults;
// and virtual methods reaching a derived class's override.

#include "core/bind/core_bind.h"
#include "core/class_db.h"
#include "core/image.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class OSBindTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ensure_name_table();
		ClassDB::register_class<_OS>();
	}

	TestOS os;
};

// A type as scripts see it: the Variant type, then the class name an enum,
// Error or object carries, then the width of a number.
std::string type_text(const PropertyInfo &p_info, ArgumentMetadata p_meta) {
	if (p_info.type == Variant::NIL) {
		return "Variant";
	}
	std::string out = u8(Variant::get_type_name(p_info.type));
	if (p_info.class_name != StringName()) {
		out += "<" + u8(p_info.class_name) + ">";
	}
	static const char *const widths[] = { "", "i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64", "f32", "f64" };
	if (p_meta > META_NONE && p_meta <= META_DOUBLE) {
		out += std::string("(") + widths[p_meta] + ")";
	}
	return out;
}

std::string default_text(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::STRING:
			return "\"" + u8(String(p_value)) + "\"";
		case Variant::BOOL:
			return bool(p_value) ? "true" : "false";
		case Variant::ARRAY:
			return "Array(" + std::to_string(Array(p_value).size()) + ")";
		default:
			return u8(Variant::get_type_name(p_value.get_type())) + " " + text(p_value);
	}
}

// "result name(arg: type = default, ...) const", as the record tells it.
std::string signature(MethodBind *p_bind) {
	std::string out = p_bind->has_return() ? type_text(p_bind->get_return_info(), p_bind->argument_metadata_at(-1)) : "void";
	out += " " + u8(p_bind->get_name()) + "(";
	for (int i = 0; i < p_bind->get_argument_count(); i++) {
		if (i) {
			out += ", ";
		}
		out += u8(p_bind->get_argument_info(i).name) + ": " + type_text(p_bind->get_argument_info(i), p_bind->argument_metadata_at(i));
		if (p_bind->has_default_argument(i)) {
			out += " = " + default_text(p_bind->get_default_argument(i));
		}
	}
	out += ")";
	if (p_bind->is_const()) {
		out += " const";
	}
	return out;
}

std::string method_name(const std::string &p_signature) {
	// The result's text has no space; the name follows it.
	const size_t space = p_signature.find(' ');
	const size_t open = p_signature.find('(', space);
	return p_signature.substr(space + 1, open - space - 1);
}

// Windows, screens and display.
const std::vector<std::string> display_methods = {
	"void set_clipboard(clipboard: String)",
	"String get_clipboard() const",
	"bool has_clipboard() const",
	"void global_menu_add_item(menu: String, label: String, id: Variant, meta: Variant)",
	"void global_menu_add_separator(menu: String)",
	"void global_menu_remove_item(menu: String, idx: int(i32))",
	"void global_menu_clear(menu: String)",
	"int(i32) get_video_driver_count() const",
	"String get_video_driver_name(driver: int<_OS.VideoDriver>) const",
	"int<_OS.VideoDriver> get_current_video_driver() const",
	"int(i32) get_audio_driver_count() const",
	"String get_audio_driver_name(driver: int(i32)) const",
	"PoolStringArray get_connected_midi_inputs()",
	"void open_midi_inputs()",
	"void close_midi_inputs()",
	"int(i32) get_screen_count() const",
	"int(i32) get_current_screen() const",
	"void set_current_screen(screen: int(i32))",
	"Vector2 get_screen_position(screen: int(i32) = int -1) const",
	"Vector2 get_screen_size(screen: int(i32) = int -1) const",
	"int(i32) get_screen_dpi(screen: int(i32) = int -1) const",
	"float(f32) get_screen_scale(screen: int(i32) = int -1) const",
	"float(f32) get_screen_max_scale() const",
	"float(f32) get_screen_refresh_rate(screen: int(i32) = int -1) const",
	"Vector2 get_window_position() const",
	"void set_window_position(position: Vector2)",
	"Vector2 get_window_size() const",
	"Vector2 get_max_window_size() const",
	"Vector2 get_min_window_size() const",
	"void set_max_window_size(size: Vector2)",
	"void set_min_window_size(size: Vector2)",
	"void set_window_size(size: Vector2)",
	"Rect2 get_window_safe_area() const",
	"Array get_display_cutouts() const",
	"void set_window_fullscreen(enabled: bool)",
	"bool is_window_fullscreen() const",
	"void set_window_resizable(enabled: bool)",
	"bool is_window_resizable() const",
	"void set_window_minimized(enabled: bool)",
	"bool is_window_minimized() const",
	"void set_window_maximized(enabled: bool)",
	"bool is_window_maximized() const",
	"void set_window_always_on_top(enabled: bool)",
	"bool is_window_always_on_top() const",
	"bool is_window_focused() const",
	"void request_attention()",
	"Vector2 get_real_window_size() const",
	"void center_window()",
	"void move_window_to_foreground()",
	"int(i64) get_native_handle(handle_type: int<_OS.HandleType>)",
	"void set_borderless_window(borderless: bool)",
	"bool get_borderless_window() const",
	"bool get_window_per_pixel_transparency_enabled() const",
	"void set_window_per_pixel_transparency_enabled(enabled: bool)",
	"void set_ime_active(active: bool)",
	"void set_ime_position(position: Vector2)",
	"Vector2 get_ime_selection() const",
	"String get_ime_text() const",
	"void set_screen_orientation(orientation: int<_OS.ScreenOrientation>)",
	"int<_OS.ScreenOrientation> get_screen_orientation() const",
	"void set_keep_screen_on(enabled: bool)",
	"bool is_keep_screen_on() const",
	"bool has_touchscreen_ui_hint() const",
	"void set_window_title(title: String)",
	"void set_window_mouse_passthrough(region: PoolVector2Array)",
	"void set_low_processor_usage_mode(enable: bool)",
	"bool is_in_low_processor_usage_mode() const",
	"void set_low_processor_usage_mode_sleep_usec(usec: int(i32))",
	"int(i32) get_low_processor_usage_mode_sleep_usec() const",
	"void set_native_icon(filename: String)",
	"void set_icon(icon: Object<Image>)",
	"String get_latin_keyboard_variant() const",
	"int(i32) keyboard_get_layout_count() const",
	"int(i32) keyboard_get_current_layout() const",
	"void keyboard_set_current_layout(index: int(i32))",
	"String keyboard_get_layout_language(index: int(i32)) const",
	"String keyboard_get_layout_name(index: int(i32)) const",
	"int(u32) keyboard_get_scancode_from_physical(scancode: int(u32)) const",
	"bool has_virtual_keyboard() const",
	"void show_virtual_keyboard(existing_text: String = \"\", multiline: bool = false)",
	"void hide_virtual_keyboard()",
	"int(i32) get_virtual_keyboard_height()",
	"int<Error> native_video_play(path: String, volume: float(f32), audio_track: String, subtitle_track: String)",
	"bool native_video_is_playing()",
	"void native_video_stop()",
	"void native_video_pause()",
	"void native_video_unpause()",
	"void set_use_vsync(enable: bool)",
	"bool is_vsync_enabled() const",
	"void set_vsync_via_compositor(enable: bool)",
	"bool is_vsync_via_compositor_enabled() const",
	"void set_delta_smoothing(delta_smoothing_enabled: bool)",
	"bool is_delta_smoothing_enabled() const",
	"int(i32) get_tablet_driver_count() const",
	"String get_tablet_driver_name(idx: int(i32)) const",
	"String get_current_tablet_driver() const",
	"void set_current_tablet_driver(name: String)",
};

// Date and time.
const std::vector<std::string> time_methods = {
	"Dictionary get_datetime(utc: bool = false) const",
	"Dictionary get_date(utc: bool = false) const",
	"Dictionary get_time(utc: bool = false) const",
	"Dictionary get_time_zone_info() const",
	"int(u64) get_unix_time() const",
	"Dictionary get_datetime_from_unix_time(unix_time_val: int(i64)) const",
	"int(i64) get_unix_time_from_datetime(datetime: Dictionary) const",
	"int(u64) get_system_time_secs() const",
	"int(u64) get_system_time_msecs() const",
	"void delay_usec(usec: int(i32)) const",
	"void delay_msec(msec: int(i32)) const",
	"int(u64) get_ticks_msec() const",
	"int(u64) get_ticks_usec() const",
	"int(u32) get_splash_tick_msec() const",
};

// Processes, environment and system queries.
const std::vector<std::string> system_methods = {
	"int(i32) get_processor_count() const",
	"String get_processor_name() const",
	"String get_executable_path() const",
	"int(i32) execute(path: String, arguments: PoolStringArray, blocking: bool = true, output: Array = Array(0), read_stderr: bool = false, open_console: bool = false)",
	"int<Error> kill(pid: int(i32))",
	"int<Error> shell_open(uri: String)",
	"bool is_process_running(pid: int(i32)) const",
	"int(i32) get_process_id() const",
	"String get_environment(variable: String) const",
	"bool set_environment(variable: String, value: String) const",
	"bool has_environment(variable: String) const",
	"String get_name() const",
	"PoolStringArray get_cmdline_args()",
	"int(i32) get_exit_code() const",
	"void set_exit_code(code: int(i32))",
	"String get_locale() const",
	"String get_locale_language() const",
	"String get_model_name() const",
	"bool can_draw() const",
	"bool is_userfs_persistent() const",
	"bool is_stdout_verbose() const",
	"bool can_use_threads() const",
	"bool is_debug_build() const",
	"int<Error> move_to_trash(path: String) const",
	"String get_user_data_dir() const",
	"String get_system_dir(dir: int<_OS.SystemDir>, shared_storage: bool = true) const",
	"String get_config_dir() const",
	"String get_data_dir() const",
	"String get_cache_dir() const",
	"String get_unique_id() const",
	"bool is_ok_left_and_cancel_right() const",
	"String get_scancode_string(code: int(u32)) const",
	"bool is_scancode_unicode(code: int(u32)) const",
	"int(i32) find_scancode_from_string(string: String) const",
	"void set_use_file_access_save_and_swap(enabled: bool)",
	"void alert(text: String, title: String = \"Alert!\")",
	"void crash(message: String)",
	"int<Error> set_thread_name(name: String)",
	"int(u64) get_thread_caller_id() const",
	"int(u64) get_main_thread_id() const",
	"bool has_feature(tag_name: String) const",
	"int<_OS.PowerState> get_power_state()",
	"int(i32) get_power_seconds_left()",
	"int(i32) get_power_percent_left()",
	"bool request_permission(name: String)",
	"bool request_permissions()",
	"PoolStringArray get_granted_permissions() const",
};

// Memory and resource diagnostics.
const std::vector<std::string> diagnostic_methods = {
	"void dump_memory_to_file(file: String)",
	"void dump_resources_to_file(file: String)",
	"void print_resources_in_use(short: bool = false)",
	"void print_all_resources(tofile: String = \"\")",
	"int(u64) get_static_memory_usage() const",
	"int(u64) get_static_memory_peak_usage() const",
	"int(u64) get_dynamic_memory_usage() const",
	"void print_all_textures_by_size()",
	"void print_resources_by_type(types: PoolStringArray)",
};

TEST_F(OSBindTest, EveryBoundMethodInItsGroupsOrder) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("_OS", &methods, true);
	std::vector<std::string> bound; // Registration order.
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		MethodBind *bind = ClassDB::get_method("_OS", E->get().name);
		if (bind) {
			bound.push_back(signature(bind));
		}
	}

	std::set<std::string> expected_names;
	for (const std::vector<std::string> *group : { &display_methods, &time_methods, &system_methods, &diagnostic_methods }) {
		// The group's methods, in registration order, with the others of the
		// class filtered out: the groups interleave.
		std::set<std::string> names;
		for (const std::string &sig : *group) {
			names.insert(method_name(sig));
		}
		std::vector<std::string> in_registry;
		std::copy_if(bound.begin(), bound.end(), std::back_inserter(in_registry),
		    [&](const std::string &p_sig) { return names.count(method_name(p_sig)) > 0; });
		EXPECT_EQ(in_registry, *group);
		expected_names.insert(names.begin(), names.end());
	}
	EXPECT_EQ(bound.size(), expected_names.size()) << "methods bound beyond the four groups";
	EXPECT_EQ(expected_names.size(), display_methods.size() + time_methods.size() + system_methods.size() + diagnostic_methods.size());
}

TEST_F(OSBindTest, PropertiesGroupAndDefaults) {
	List<PropertyInfo> props;
	ClassDB::get_property_list("_OS", &props, true);
	std::vector<std::string> listed;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		std::string entry = u8(p.name) + ":" + u8(Variant::get_type_name(p.type)) + ":" + std::to_string(p.usage);
		if (p.hint != PROPERTY_HINT_NONE || !p.hint_string.empty()) {
			entry += ":" + std::to_string(int(p.hint)) + ":" + u8(p.hint_string);
		}
		listed.push_back(entry);
	}
	const std::vector<std::string> expected_list = {
		"tablet_driver:String:7",
		"clipboard:String:7",
		"current_screen:int:7",
		"exit_code:int:7",
		"vsync_enabled:bool:7",
		"vsync_via_compositor:bool:7",
		"delta_smoothing:bool:7",
		"low_processor_usage_mode:bool:7",
		"low_processor_usage_mode_sleep_usec:int:7",
		"keep_screen_on:bool:7",
		"min_window_size:Vector2:7",
		"max_window_size:Vector2:7",
		"screen_orientation:int:7:" + std::to_string(int(PROPERTY_HINT_ENUM)) + ":Landscape,Portrait,Reverse Landscape,Reverse Portrait,Sensor Landscape,Sensor Portrait,Sensor",
		"Window:Nil:" + std::to_string(int(PROPERTY_USAGE_GROUP)) + ":0:window_",
		"window_borderless:bool:7",
		"window_per_pixel_transparency_enabled:bool:7",
		"window_fullscreen:bool:7",
		"window_maximized:bool:7",
		"window_minimized:bool:7",
		"window_resizable:bool:7",
		"window_position:Vector2:7",
		"window_size:Vector2:7",
	};
	EXPECT_EQ(listed, expected_list);

	// The live values differ from the registered defaults, so a default
	// taken from a live instance shows.
	os.set_keep_screen_on(false);
	os.set_low_processor_usage_mode_sleep_usec(1234);
	os.set_low_processor_usage_mode(true);
	os.set_exit_code(9);
	const struct {
		const char *name;
		Variant value;
	} defaults[] = {
		{ "tablet_driver", "" },
		{ "clipboard", "" },
		{ "current_screen", 0 },
		{ "exit_code", 0 },
		{ "vsync_enabled", true },
		{ "vsync_via_compositor", false },
		{ "low_processor_usage_mode", false },
		{ "low_processor_usage_mode_sleep_usec", 6900 },
		{ "keep_screen_on", true },
		{ "min_window_size", Vector2() },
		{ "max_window_size", Vector2() },
		{ "screen_orientation", 0 },
		{ "window_borderless", false },
		{ "window_per_pixel_transparency_enabled", false },
		{ "window_fullscreen", false },
		{ "window_maximized", false },
		{ "window_minimized", false },
		{ "window_resizable", true },
		{ "window_position", Vector2() },
		{ "window_size", Vector2() },
	};
	for (const auto &d : defaults) {
		bool valid = false;
		Variant value = ClassDB::class_get_default_property_value("_OS", d.name, &valid);
		EXPECT_TRUE(valid) << d.name;
		EXPECT_EQ(default_text(value), default_text(d.value)) << d.name;
	}
	os.set_exit_code(0);
}

TEST_F(OSBindTest, PropertiesCallTheirMethods) {
	_OS *wrapper = memnew(_OS);
	bool valid = false;
	wrapper->set("low_processor_usage_mode_sleep_usec", 4321, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(os.get_low_processor_usage_mode_sleep_usec(), 4321);
	wrapper->set("delta_smoothing", true, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(wrapper->get("delta_smoothing"), Variant(true));
	wrapper->set("screen_orientation", 3, &valid);
	EXPECT_EQ(int(os.get_screen_orientation()), 3);
	wrapper->set("clipboard", "board", &valid);
	EXPECT_EQ(wrapper->get("clipboard"), Variant("board"));
	// Without a window the window queries give the core's headless answers.
	EXPECT_EQ(wrapper->get("window_size"), Variant(os.get_window_size()));
	memdelete(wrapper);
}

// A derived wrapper's overrides are what script calls reach for the
// virtual methods, and only for them.
class DerivedOS : public _OS {
public:
	virtual int get_screen_count() const override { return 7; }
	virtual String get_ime_text() const override { return "typed"; }
};

TEST_F(OSBindTest, VirtualMethodsReachOverrides) {
	DerivedOS *derived = memnew(DerivedOS);
	Variant::CallError ce;
	EXPECT_EQ(derived->call("get_screen_count", nullptr, 0, ce), Variant(7));
	EXPECT_EQ(derived->call("get_ime_text", nullptr, 0, ce), Variant("typed"));
	memdelete(derived);
}

} // namespace
