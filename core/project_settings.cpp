#include "core/project_settings.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/compression.h"
#include "core/io/file_access_pack.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/variant_parser.h"

#include <string.h>

const String ProjectSettings::PROJECT_DATA_DIR_NAME_SUFFIX = "import";

ProjectSettings *ProjectSettings::singleton = nullptr;

ProjectSettings *ProjectSettings::get_singleton() {
	return singleton;
}

// --- the store ---

bool ProjectSettings::_is_feature_active(const String &p_tag) const {
	// The OS asks the project's custom features last itself; they are asked
	// here again for the time before an OS exists (tools, tests).
	OS *os = OS::get_singleton();
	return (os && os->has_feature(p_tag)) || custom_features.has(p_tag);
}

void ProjectSettings::_drop_override_to(const StringName &p_removed) {
	const String removed = p_removed;
	const int dot = removed.find(".");
	if (dot <= 0) {
		return;
	}
	const StringName plain = removed.substr(0, dot);
	const Map<StringName, StringName>::Element *O = feature_overrides.find(plain);
	if (!O || O->get() != p_removed) {
		return;
	}
	// Another active tagged form takes over; among several, the one created
	// last, as the last write would have won.
	StringName best;
	int best_order = -1;
	const String prefix = String(plain) + ".";
	for (const Map<StringName, SettingRecord>::Element *E = props.front(); E; E = E->next()) {
		const String name = E->key();
		if (!name.begins_with(prefix) || E->get().order < best_order) {
			continue;
		}
		const Vector<String> parts = name.split(".");
		for (int i = 1; i < parts.size(); i++) {
			if (_is_feature_active(parts[i].strip_edges())) {
				best = E->key();
				best_order = E->get().order;
				break;
			}
		}
	}
	if (best == StringName()) {
		feature_overrides.erase(plain);
	} else {
		feature_overrides[plain] = best;
	}
}

bool ProjectSettings::_set(const StringName &p_name, const Variant &p_value) {
	MutexLock<Mutex> lock(mutex);

	changed_countdown = 2;

	if (p_value.get_type() == Variant::NIL) {
		if (props.has(p_name)) {
			props.erase(p_name);
			_drop_override_to(p_name);
		}
		return true;
	}

	if (p_name == "_custom_features") {
		const Vector<String> features = String(p_value).split(",");
		for (int i = 0; i < features.size(); i++) {
			custom_features.insert(features[i]);
		}
		return true;
	}

	if (!disable_feature_overrides) {
		const String name = p_name;
		if (name.find(".") != -1) {
			const Vector<String> parts = name.split(".");
			for (int i = 1; i < parts.size(); i++) {
				const String feature = parts[i].strip_edges();
				if (_is_feature_active(feature)) {
					feature_overrides[parts[0]] = p_name;
					break;
				}
			}
		}
	}

	Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	if (E) {
		E->get().value = p_value;
	} else {
		SettingRecord record;
		record.order = next_order++;
		record.value = p_value;
		props[p_name] = record;
	}
	return true;
}

bool ProjectSettings::_get(const StringName &p_name, Variant &r_ret) const {
	MutexLock<Mutex> lock(mutex);

	StringName name = p_name;
	if (!disable_feature_overrides) {
		const Map<StringName, StringName>::Element *O = feature_overrides.find(name);
		if (O) {
			name = O->get();
		}
	}

	const Map<StringName, SettingRecord>::Element *E = props.find(name);
	if (!E) {
		WARN_PRINT("Property not found: " + String(name));
		return false;
	}
	r_ret = E->get().value;
	return true;
}

void ProjectSettings::_get_property_list(List<PropertyInfo> *p_list) const {
	MutexLock<Mutex> lock(mutex);

	struct PropertySortEntry : OrderedName {
		Variant::Type type = Variant::NIL;
		int usage = 0;
	};
	Vector<PropertySortEntry> entries;
	for (const Map<StringName, SettingRecord>::Element *E = props.front(); E; E = E->next()) {
		const SettingRecord &record = E->get();
		if (record.hide_from_editor) {
			continue;
		}
		PropertySortEntry entry;
		entry.name = E->key();
		entry.type = record.value.get_type();
		entry.order = record.order;
		// Action maps, import and export data and the tables that have their
		// own editors are stored but not shown as plain settings.
		if (entry.name.begins_with("input/") || entry.name.begins_with("import/") || entry.name.begins_with("export/") || entry.name.begins_with("/remap") || entry.name.begins_with("/locale") || entry.name.begins_with("/autoload")) {
			entry.usage = PROPERTY_USAGE_STORAGE;
		} else {
			entry.usage = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORAGE;
		}
		if (record.restart_if_changed) {
			entry.usage |= PROPERTY_USAGE_RESTART_IF_CHANGED;
		}
		entries.push_back(entry);
	}
	entries.sort();

	for (int i = 0; i < entries.size(); i++) {
		const PropertySortEntry &entry = entries[i];
		if (i > 0 && entry == entries[i - 1]) {
			continue;
		}
		const int dot = entry.name.find(".");
		const String lookup = dot == -1 ? entry.name : entry.name.substr(0, dot);
		const Map<StringName, PropertyInfo>::Element *C = custom_property_info.find(lookup);
		if (C) {
			PropertyInfo info = C->get();
			info.name = entry.name;
			info.usage = entry.usage;
			p_list->push_back(info);
		} else {
			p_list->push_back(PropertyInfo(entry.type, entry.name, PROPERTY_HINT_NONE, "", entry.usage));
		}
	}
}

bool ProjectSettings::has_setting(String p_var) const {
	MutexLock<Mutex> lock(mutex);
	return props.has(p_var);
}

// The store's own write and read rules, not Object::set/get: a setting named
// "script" or "__meta__" is a setting like any other, never the store
// object's script or metadata.
void ProjectSettings::set_setting(const String &p_setting, const Variant &p_value) {
	_set(p_setting, p_value);
}

Variant ProjectSettings::get_setting(const String &p_setting) const {
	Variant ret;
	_get(p_setting, ret);
	return ret;
}

#define ERR_FAIL_NONEXISTENT() \
	ERR_FAIL_COND_MSG(!props.has(p_name), "Request for nonexistent project setting: " + p_name + ".")
#define ERR_FAIL_NONEXISTENT_V(m_ret) \
	ERR_FAIL_COND_V_MSG(!props.has(p_name), m_ret, "Request for nonexistent project setting: " + p_name + ".")

void ProjectSettings::clear(const String &p_name) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT();
	const StringName name = p_name;
	props.erase(name);
	_drop_override_to(name);
}

void ProjectSettings::set_initial_value(const String &p_name, const Variant &p_value) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT();
	props[p_name].initial = p_value;
}

void ProjectSettings::set_restart_if_changed(const String &p_name, bool p_restart) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT();
	props[p_name].restart_if_changed = p_restart;
}

void ProjectSettings::set_hide_from_editor(const String &p_name, bool p_hide) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT();
	props[p_name].hide_from_editor = p_hide;
}

void ProjectSettings::set_ignore_value_in_docs(const String &p_name, bool p_ignore) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT();
	props[p_name].ignore_value_in_docs = p_ignore;
}

bool ProjectSettings::get_ignore_value_in_docs(const String &p_name) const {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT_V(false);
	return props[p_name].ignore_value_in_docs;
}

int ProjectSettings::get_order(const String &p_name) const {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT_V(-1);
	return props[p_name].order;
}

void ProjectSettings::set_order(const String &p_name, int p_order) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT();
	props[p_name].order = p_order;
}

void ProjectSettings::set_builtin_order(const String &p_name) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_NONEXISTENT();
	SettingRecord &record = props[p_name];
	if (record.order >= NON_BUILTIN_ORDER_BASE) {
		record.order = next_builtin_order++;
	}
}

#undef ERR_FAIL_NONEXISTENT
#undef ERR_FAIL_NONEXISTENT_V

void ProjectSettings::set_custom_property_info(const String &p_prop, const PropertyInfo &p_info) {
	MutexLock<Mutex> lock(mutex);
	ERR_FAIL_COND(!props.has(p_prop));
	custom_property_info[p_prop] = p_info;
	custom_property_info[p_prop].name = p_prop;
}

const Map<StringName, PropertyInfo> &ProjectSettings::get_custom_property_info() const {
	return custom_property_info;
}

void ProjectSettings::_add_property_info_bind(const Dictionary &p_info) {
	ERR_FAIL_COND(!p_info.has("name"));
	ERR_FAIL_COND(!p_info.has("type"));

	PropertyInfo pinfo;
	pinfo.name = p_info["name"];
	{
		MutexLock<Mutex> lock(mutex);
		ERR_FAIL_COND(!props.has(pinfo.name));
	}
	pinfo.type = Variant::Type(int(p_info["type"]));
	ERR_FAIL_INDEX(pinfo.type, Variant::VARIANT_MAX);

	if (p_info.has("hint")) {
		pinfo.hint = PropertyHint(int(p_info["hint"]));
	}
	if (p_info.has("hint_string")) {
		pinfo.hint_string = p_info["hint_string"];
	}

	set_custom_property_info(pinfo.name, pinfo);
}

bool ProjectSettings::property_can_revert(const String &p_name) {
	MutexLock<Mutex> lock(mutex);
	const Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	return E ? E->get().initial != E->get().value : false;
}

Variant ProjectSettings::property_get_revert(const String &p_name) {
	MutexLock<Mutex> lock(mutex);
	const Map<StringName, SettingRecord>::Element *E = props.find(p_name);
	return E ? E->get().initial : Variant();
}

Vector<String> ProjectSettings::get_optimizer_presets() const {
	List<PropertyInfo> pi;
	get_property_list(&pi);
	Vector<String> names;
	for (const List<PropertyInfo>::Element *E = pi.front(); E; E = E->next()) {
		if (E->get().name.begins_with("optimizer_presets/")) {
			names.push_back(E->get().name.get_slicec('/', 1));
		}
	}
	names.sort();
	return names;
}

bool ProjectSettings::has_custom_feature(const String &p_feature) const {
	MutexLock<Mutex> lock(mutex);
	return custom_features.has(p_feature);
}

void ProjectSettings::set_disable_feature_overrides(bool p_disable) {
	MutexLock<Mutex> lock(mutex);
	disable_feature_overrides = p_disable;
}

void ProjectSettings::update() {
	bool emit = false;
	{
		MutexLock<Mutex> lock(mutex);
		if (changed_countdown <= 0) {
			return;
		}
		emit = changed_countdown == 2;
		changed_countdown--;
	}
	// Outside the lock: a handler may read settings from another thread's
	// point of view without waiting on this one.
	if (emit) {
		emit_signal("project_settings_changed");
	}
}

Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed, bool p_ignore_value_in_docs) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps) {
		return p_default;
	}
	if (!ps->has_setting(p_var)) {
		ps->set_setting(p_var, p_default);
	}
	const Variant ret = ps->get_setting(p_var);

	ps->set_initial_value(p_var, p_default);
	ps->set_builtin_order(p_var);
	ps->set_restart_if_changed(p_var, p_restart_if_changed);
	ps->set_ignore_value_in_docs(p_var, p_ignore_value_in_docs);
	return ret;
}

Variant _GLOBAL_DEF_ALIAS(const String &p_var, const String &p_old_name, const Variant &p_default, bool p_restart_if_changed) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (ps && !ps->has_setting(p_var) && ps->has_setting(p_old_name)) {
		ps->set_setting(p_var, ps->get_setting(p_old_name));
	}
	return _GLOBAL_DEF(p_var, p_default, p_restart_if_changed, false);
}

// --- paths ---

String ProjectSettings::get_resource_path() const {
	return resource_path;
}

void ProjectSettings::set_resource_path(const String &p_path) {
	resource_path = p_path;
}

String ProjectSettings::get_project_data_dir_name() const {
	return project_data_dir_name;
}

String ProjectSettings::get_project_data_path() const {
	return "res://" + project_data_dir_name;
}

String ProjectSettings::localize_path(const String &p_path) const {
	if (resource_path.empty() || p_path.begins_with("res://") || p_path.begins_with("user://") || (p_path.is_abs_path() && !p_path.begins_with(resource_path))) {
		return p_path.simplify_path();
	}

	const String path = p_path.replace("\\", "/").simplify_path();

	DirAccessRef dir = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (dir && dir->change_dir(path) == OK) {
		// A folder: compared as the host reports it after entering it.
		const String cwd = dir->get_current_dir().replace("\\", "/").plus_file("");
		const String res_path = resource_path.replace("\\", "/").plus_file("");
		if (!cwd.begins_with(res_path)) {
			return p_path;
		}
		return cwd.replace_first(res_path, "res://");
	}

	// A file, or a path that does not exist yet: its folder decides.
	const int sep = path.rfind("/");
	if (sep == -1) {
		return "res://" + path;
	}
	const String parent = path.substr(0, sep);
	const String plocal = localize_path(parent);
	if (plocal.empty()) {
		return String();
	}
	return plocal + (plocal.ends_with("/") ? "" : "/") + path.substr(sep + 1, path.length() - sep - 1);
}

String ProjectSettings::globalize_path(const String &p_path) const {
	// The shared mapping of the file layer, which keeps ".." from climbing
	// above the project or user folder.
	String mapped;
	if (p_path.begins_with("res://") && map_virtual_path(p_path, true, mapped)) {
		return mapped;
	}
	if (p_path.begins_with("user://") && map_virtual_path(p_path, false, mapped)) {
		return mapped;
	}
	return p_path;
}

String ProjectSettings::localize_path_of(const String &p_path) {
	return singleton ? singleton->localize_path(p_path) : p_path.simplify_path();
}

bool ProjectSettings::is_path_inside_roots(const String &p_path) {
	String rest;
	if (p_path.begins_with("res://")) {
		rest = p_path.substr(6, p_path.length() - 6);
	} else if (p_path.begins_with("user://")) {
		rest = p_path.substr(7, p_path.length() - 7);
	} else {
		return false;
	}
	const Vector<String> parts = rest.replace("\\", "/").split("/", false);
	int depth = 0;
	for (int i = 0; i < parts.size(); i++) {
		if (parts[i] == "..") {
			if (--depth < 0) {
				return false;
			}
		} else if (parts[i] != ".") {
			depth++;
		}
	}
	return true;
}

// --- script interface ---

Error ProjectSettings::_save_custom_bnd(const String &p_file) {
	return save_custom(p_file);
}

void ProjectSettings::_bind_methods() {
	ClassDB::bind_method(D_METHOD("has_setting", "name"), &ProjectSettings::has_setting);
	ClassDB::bind_method(D_METHOD("set_setting", "name", "value"), &ProjectSettings::set_setting);
	ClassDB::bind_method(D_METHOD("get_setting", "name"), &ProjectSettings::get_setting);
	ClassDB::bind_method(D_METHOD("set_order", "name", "position"), &ProjectSettings::set_order);
	ClassDB::bind_method(D_METHOD("get_order", "name"), &ProjectSettings::get_order);
	ClassDB::bind_method(D_METHOD("set_initial_value", "name", "value"), &ProjectSettings::set_initial_value);
	ClassDB::bind_method(D_METHOD("add_property_info", "hint"), &ProjectSettings::_add_property_info_bind);
	ClassDB::bind_method(D_METHOD("clear", "name"), &ProjectSettings::clear);
	ClassDB::bind_method(D_METHOD("localize_path", "path"), &ProjectSettings::localize_path);
	ClassDB::bind_method(D_METHOD("globalize_path", "path"), &ProjectSettings::globalize_path);
	ClassDB::bind_method(D_METHOD("save"), &ProjectSettings::save);
	ClassDB::bind_method(D_METHOD("load_resource_pack", "pack", "replace_files", "offset"), &ProjectSettings::_load_resource_pack, DEFVAL(true), DEFVAL(0));
	ClassDB::bind_method(D_METHOD("property_can_revert", "name"), &ProjectSettings::property_can_revert);
	ClassDB::bind_method(D_METHOD("property_get_revert", "name"), &ProjectSettings::property_get_revert);
	ClassDB::bind_method(D_METHOD("save_custom", "file"), &ProjectSettings::_save_custom_bnd);

	ADD_SIGNAL(MethodInfo("project_settings_changed"));
}

// --- the built-in defaults ---

ProjectSettings::ProjectSettings() {
	CRASH_COND_MSG(singleton != nullptr, "Instantiating a new ProjectSettings singleton is not supported.");
	singleton = this;

	// Registered through the same path as every built-in setting, in this
	// order: the order is the settings' place in the editor and in files.
	auto hint = [this](const String &p_name, Variant::Type p_type, PropertyHint p_hint, const String &p_hint_string) {
		custom_property_info[p_name] = PropertyInfo(p_type, p_name, p_hint, p_hint_string);
	};

	_GLOBAL_DEF("application/config/name", "");
	_GLOBAL_DEF("application/config/description", "");
	hint("application/config/description", Variant::STRING, PROPERTY_HINT_MULTILINE_TEXT, "");
	_GLOBAL_DEF("application/run/main_scene", "");
	hint("application/run/main_scene", Variant::STRING, PROPERTY_HINT_FILE, "*.tscn,*.scn,*.res");
	_GLOBAL_DEF("application/run/disable_stdout", false);
	_GLOBAL_DEF("application/run/disable_stderr", false);
	_GLOBAL_DEF("application/config/use_hidden_project_data_directory", true, true);
	_GLOBAL_DEF("application/config/use_custom_user_dir", false);
	_GLOBAL_DEF("application/config/custom_user_dir_name", "");
	_GLOBAL_DEF("application/config/project_settings_override", "");
	_GLOBAL_DEF("display/window/size/width", 1024);
	hint("display/window/size/width", Variant::INT, PROPERTY_HINT_RANGE, "0,7680,1,or_greater");
	_GLOBAL_DEF("display/window/size/height", 600);
	hint("display/window/size/height", Variant::INT, PROPERTY_HINT_RANGE, "0,4320,1,or_greater");
	_GLOBAL_DEF("display/window/size/resizable", true);
	_GLOBAL_DEF("display/window/size/borderless", false);
	_GLOBAL_DEF("display/window/size/fullscreen", false);
	_GLOBAL_DEF("display/window/size/always_on_top", false);
	_GLOBAL_DEF("display/window/size/test_width", 0);
	hint("display/window/size/test_width", Variant::INT, PROPERTY_HINT_RANGE, "0,7680,1,or_greater");
	_GLOBAL_DEF("display/window/size/test_height", 0);
	hint("display/window/size/test_height", Variant::INT, PROPERTY_HINT_RANGE, "0,4320,1,or_greater");
	_GLOBAL_DEF("audio/default_bus_layout", "res://default_bus_layout.tres");
	hint("audio/default_bus_layout", Variant::STRING, PROPERTY_HINT_FILE, "*.tres");
	_GLOBAL_DEF("editor/main_run_args", "");
	_GLOBAL_DEF("editor/scene_naming", 0);
	hint("editor/scene_naming", Variant::INT, PROPERTY_HINT_ENUM, "Auto,PascalCase,snake_case");

	PoolStringArray extensions;
	extensions.push_back("qn");
	if (Engine::get_singleton() && Engine::get_singleton()->has_singleton("QuarnSharp")) {
		extensions.push_back("cs");
	}
	extensions.push_back("qnshader");
	extensions.push_back("shader");
	_GLOBAL_DEF("editor/search_in_file_extensions", extensions);
	hint("editor/search_in_file_extensions", Variant::POOL_STRING_ARRAY, PROPERTY_HINT_NONE, "");
	_GLOBAL_DEF("editor/script_templates_search_path", "res://script_templates");
	hint("editor/script_templates_search_path", Variant::STRING, PROPERTY_HINT_DIR, "");
	_GLOBAL_DEF("editor/version_control_autoload_on_startup", false);
	_GLOBAL_DEF("editor/version_control_plugin_name", "");

	// The built-in user-interface actions, each with a dictionary and an
	// events array of its own: keys first, then joypad buttons (the editor's
	// own set binds keys only).
	struct DefaultEvent {
		const char *action;
		bool key;      // Else a joypad button.
		uint32_t code; // Scancode or button index.
		bool shift = false;
	};
	static const DefaultEvent events[] = {
		{ "ui_accept", true, KEY_ENTER },
		{ "ui_accept", true, KEY_KP_ENTER },
		{ "ui_accept", true, KEY_SPACE },
		{ "ui_accept", false, JOY_BUTTON_0 },
		{ "ui_select", true, KEY_SPACE },
		{ "ui_select", false, JOY_BUTTON_3 },
		{ "ui_cancel", true, KEY_ESCAPE },
		{ "ui_cancel", false, JOY_BUTTON_1 },
		{ "ui_focus_next", true, KEY_TAB },
		{ "ui_focus_prev", true, KEY_TAB, true },
		{ "ui_left", true, KEY_LEFT },
		{ "ui_left", false, JOY_DPAD_LEFT },
		{ "ui_right", true, KEY_RIGHT },
		{ "ui_right", false, JOY_DPAD_RIGHT },
		{ "ui_up", true, KEY_UP },
		{ "ui_up", false, JOY_DPAD_UP },
		{ "ui_down", true, KEY_DOWN },
		{ "ui_down", false, JOY_DPAD_DOWN },
		{ "ui_page_up", true, KEY_PAGEUP },
		{ "ui_page_down", true, KEY_PAGEDOWN },
		{ "ui_home", true, KEY_HOME },
		{ "ui_end", true, KEY_END },
	};
	const int event_count = sizeof(events) / sizeof(events[0]);
	for (int i = 0; i < event_count;) {
		const char *action = events[i].action;
		Array action_events;
		for (; i < event_count && strcmp(events[i].action, action) == 0; i++) {
			if (events[i].key) {
				Ref<InputEventKey> key;
				key.instance();
				key->set_scancode(events[i].code);
				if (events[i].shift) {
					key->set_shift(true);
				}
				action_events.push_back(RefPtr(key));
			} else {
				Ref<InputEventJoypadButton> button;
				button.instance();
				button->set_button_index(int(events[i].code));
				action_events.push_back(RefPtr(button));
			}
		}
		Dictionary entry;
		entry["deadzone"] = 0.5f;
		entry["events"] = action_events;
		const String key = String("input/") + action;
		_GLOBAL_DEF(key, entry);
		input_presets.push_back(key);
	}

	// Hints for settings that start-up and the servers register later.
	hint("display/window/handheld/orientation", Variant::STRING, PROPERTY_HINT_ENUM, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
	hint("rendering/threads/thread_model", Variant::INT, PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	hint("physics/2d/thread_model", Variant::INT, PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");
	hint("rendering/quality/intended_usage/framebuffer_allocation", Variant::INT, PROPERTY_HINT_ENUM, "2D,2D Without Sampling,3D,3D Without Effects");

	_GLOBAL_DEF("physics/3d/smooth_trimesh_collision", false);
	_GLOBAL_DEF("rendering/quality/filters/sharpen_intensity", 0.0);
	hint("rendering/quality/filters/sharpen_intensity", Variant::REAL, PROPERTY_HINT_RANGE, "0,1");
	_GLOBAL_DEF("debug/settings/profiler/max_functions", 16384);
	hint("debug/settings/profiler/max_functions", Variant::INT, PROPERTY_HINT_RANGE, "128,65535,1");

	_GLOBAL_DEF("compression/formats/zstd/long_distance_matching", Compression::zstd_long_distance_matching);
	hint("compression/formats/zstd/long_distance_matching", Variant::BOOL, PROPERTY_HINT_NONE, "");
	_GLOBAL_DEF("compression/formats/zstd/compression_level", Compression::zstd_level);
	hint("compression/formats/zstd/compression_level", Variant::INT, PROPERTY_HINT_RANGE, "1,22,1");
	_GLOBAL_DEF("compression/formats/zstd/window_log_size", Compression::zstd_window_log_size);
	hint("compression/formats/zstd/window_log_size", Variant::INT, PROPERTY_HINT_RANGE, "10,30,1");
	_GLOBAL_DEF("compression/formats/zlib/compression_level", Compression::zlib_level);
	hint("compression/formats/zlib/compression_level", Variant::INT, PROPERTY_HINT_RANGE, "-1,9,1");
	_GLOBAL_DEF("compression/formats/gzip/compression_level", Compression::gzip_level);
	hint("compression/formats/gzip/compression_level", Variant::INT, PROPERTY_HINT_RANGE, "-1,9,1");

	_GLOBAL_DEF("android/modules", "");

	using_datapack = false;
}

ProjectSettings::~ProjectSettings() {
	singleton = nullptr;
}
