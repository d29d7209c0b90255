#ifndef PROJECT_SETTINGS_H
#define PROJECT_SETTINGS_H

#include "core/list.h"
#include "core/map.h"
#include "core/object.h"
#include "core/os/mutex.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"

class FileAccess;

// The project's configuration: an ordered store of named settings with the
// defaults that built-in code registers, editor hints and overrides per
// feature tag, filled at start-up from the project folder or a resource pack
// and saved as the text project file or its binary form.
class ProjectSettings : public Object {
	QNCLASS(ProjectSettings, Object);

public:
	typedef Map<String, Variant> CustomMap;

	// The project data folder's name; it gets a leading "." when the project
	// hides it.
	static const String PROJECT_DATA_DIR_NAME_SUFFIX;

	enum {
		// Orders below this belong to settings that built-in code registered.
		NON_BUILTIN_ORDER_BASE = 1 << 16,
		// The order of custom settings the store does not hold, in saved files.
		CUSTOM_SETTING_ORDER = (1 << 28) - 1,
		// The highest config version this build reads and the one it writes.
		CONFIG_VERSION = 4,
	};

protected:
	// A name in the store's order: by order, then by name; the sorted lists
	// keep one of entries equal in both.
	struct OrderedName {
		String name;
		int order = 0;

		bool operator<(const OrderedName &p_other) const {
			return order == p_other.order ? name < p_other.name : order < p_other.order;
		}
		bool operator==(const OrderedName &p_other) const {
			return order == p_other.order && name == p_other.name;
		}
	};

	struct SettingRecord {
		int order = 0;
		Variant value;
		Variant initial;
		bool hide_from_editor = false;
		bool restart_if_changed = false;
		bool ignore_value_in_docs = false;
	};

	// Guards every read and write of the records, the overrides, the custom
	// features and the change countdown.
	Mutex mutex;
	int changed_countdown = 2;
	int next_order = NON_BUILTIN_ORDER_BASE;
	int next_builtin_order = 0;
	uint64_t last_save_time = 0;
	Map<StringName, SettingRecord> props;
	String resource_path;
	Map<StringName, PropertyInfo> custom_property_info;
	bool disable_feature_overrides = false;
	bool using_datapack = false;
	Set<String> custom_features;
	Map<StringName, StringName> feature_overrides;
	String project_data_dir_name;
	List<String> input_presets;

	static ProjectSettings *singleton;

	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	// A feature tag counts when the OS accepts it or the project defines it.
	bool _is_feature_active(const String &p_tag) const;
	// After the setting p_removed is gone: the plain name it overrode falls
	// back to another active tagged form, or to itself.
	void _drop_override_to(const StringName &p_removed);

	bool _load_resource_pack(const String &p_pack, bool p_replace_files = true, int p_offset = 0);

	Error _setup(const String &p_path, const String &p_main_pack, bool p_upwards, bool p_ignore_override);
	Error _load_settings_text_or_binary(const String &p_text_path, const String &p_binary_path);
	Error _load_settings_text(const String &p_path);
	Error _load_settings_binary(const String &p_path);
	Error _read_binary_entries(FileAccess *p_file, const String &p_path);
	void _convert_to_last_version(int p_from_version);
	// The modification time of the project's text file, 0 without one.
	uint64_t _project_file_time() const;

	Error _save_settings_text(const String &p_path, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features);
	Error _save_settings_binary(const String &p_path, const Map<String, List<String>> &p_props, const CustomMap &p_custom, const String &p_custom_features);
	Error _save_custom_bnd(const String &p_file);
	// The value a saved file holds for a setting: the custom one when given.
	Variant _value_to_save(const String &p_name, const CustomMap &p_custom) const;

	void _add_property_info_bind(const Dictionary &p_info);

	static void _bind_methods();

public:
	static ProjectSettings *get_singleton();

	bool has_setting(String p_var) const;
	void set_setting(const String &p_setting, const Variant &p_value);
	Variant get_setting(const String &p_setting) const;

	void clear(const String &p_name);
	void set_initial_value(const String &p_name, const Variant &p_value);
	void set_restart_if_changed(const String &p_name, bool p_restart);
	void set_hide_from_editor(const String &p_name, bool p_hide);
	void set_ignore_value_in_docs(const String &p_name, bool p_ignore);
	bool get_ignore_value_in_docs(const String &p_name) const;
	int get_order(const String &p_name) const;
	void set_order(const String &p_name, int p_order);
	void set_builtin_order(const String &p_name);

	void set_custom_property_info(const String &p_prop, const PropertyInfo &p_info);
	const Map<StringName, PropertyInfo> &get_custom_property_info() const;

	bool property_can_revert(const String &p_name);
	Variant property_get_revert(const String &p_name);

	Vector<String> get_optimizer_presets() const;
	const List<String> &get_input_presets() const { return input_presets; }

	bool has_custom_feature(const String &p_feature) const;
	void set_disable_feature_overrides(bool p_disable);

	// Emits "project_settings_changed" once after writes; the scene tree
	// calls it every idle frame.
	void update();

	// --- paths ---
	String get_resource_path() const;
	// For tools and tests that serve "res://" from a folder without loading a
	// project there.
	void set_resource_path(const String &p_path);
	String get_project_data_dir_name() const;
	String get_project_data_path() const;
	String localize_path(const String &p_path) const;
	String globalize_path(const String &p_path) const;
	// localize_path of the store, for code that may run before start-up made
	// it (tools, tests): without a store the path is only simplified.
	static String localize_path_of(const String &p_path);
	// True for a "res://" or "user://" path that does not climb above its
	// root with "..": the only paths a file read from outside (remaps, import
	// descriptions, external references) may make the engine open.
	static bool is_path_inside_roots(const String &p_path);

	// --- loading ---
	Error setup(const String &p_path, const String &p_main_pack, bool p_upwards = false, bool p_ignore_override = false);
	bool is_using_datapack() const;
	uint64_t get_last_saved_time() const { return last_save_time; }

	// --- saving ---
	Error save();
	Error save_custom(const String &p_path = "", const CustomMap &p_custom = CustomMap(), const Vector<String> &p_custom_features = Vector<String>(), bool p_merge_with_current = true);

	ProjectSettings();
	~ProjectSettings() override;
};

// Registers a built-in setting where built-in code first reads it: creates it
// with the default unless the project set it, records the default and the
// flags, and returns the current value (following feature overrides). Without
// a store (tools, tests) the default is returned.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default, bool p_restart_if_changed = false, bool p_ignore_value_in_docs = false);
// The same for a setting that replaced an older name: a value stored under
// the old name carries over.
Variant _GLOBAL_DEF_ALIAS(const String &p_var, const String &p_old_name, const Variant &p_default, bool p_restart_if_changed = false);

#define GLOBAL_DEF(m_var, m_value) _GLOBAL_DEF(m_var, m_value)
#define GLOBAL_DEF_RST(m_var, m_value) _GLOBAL_DEF(m_var, m_value, true)
#define GLOBAL_GET(m_var) ProjectSettings::get_singleton()->get_setting(m_var)

#endif // PROJECT_SETTINGS_H
