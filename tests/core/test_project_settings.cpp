// The settings store, its built-in defaults, path conversion and the script
// interface. Loading and the settings files are in
// test_project_settings_io.cpp.

#include "tests/core/test_project_settings.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/method_bind.h"

#include <set>
#include <thread>
#include <unistd.h>

namespace project_settings_test {
namespace {

// Counts the emissions of the change signal.
class SettingsListener : public Object {
	QNCLASS(SettingsListener, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_changed"), &SettingsListener::on_changed);
	}

public:
	int calls = 0;
	void on_changed() { calls++; }
};

std::vector<std::string> property_names(ProjectSettings *p_ps) {
	List<PropertyInfo> list;
	p_ps->get_property_list(&list);
	std::vector<std::string> out;
	for (const PropertyInfo *info : setting_entries(list)) {
		out.push_back(S(info->name));
	}
	return out;
}

const PropertyInfo *find_property(const List<PropertyInfo> &p_list, const std::string &p_name) {
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		if (S(E->get().name) == p_name) {
			return &E->get();
		}
	}
	return nullptr;
}

// --- the built-in defaults ---

struct DefaultRow {
	const char *name;
	Variant value;
	int hint;                // -1: no property info
	const char *hint_string; // of the property info
};

TEST_F(ProjectSettingsTest, DefaultsInRegistrationOrder) {
	PoolStringArray extensions;
	extensions.push_back("qn");
	extensions.push_back("qnshader");
	extensions.push_back("shader");
	const DefaultRow rows[] = {
		{ "application/config/name", "", -1, "" },
		{ "application/config/description", "", PROPERTY_HINT_MULTILINE_TEXT, "" },
		{ "application/run/main_scene", "", PROPERTY_HINT_FILE, "*.tscn,*.scn,*.res" },
		{ "application/run/disable_stdout", false, -1, "" },
		{ "application/run/disable_stderr", false, -1, "" },
		{ "application/config/use_hidden_project_data_directory", true, -1, "" },
		{ "application/config/use_custom_user_dir", false, -1, "" },
		{ "application/config/custom_user_dir_name", "", -1, "" },
		{ "application/config/project_settings_override", "", -1, "" },
		{ "display/window/size/width", 1024, PROPERTY_HINT_RANGE, "0,7680,1,or_greater" },
		{ "display/window/size/height", 600, PROPERTY_HINT_RANGE, "0,4320,1,or_greater" },
		{ "display/window/size/resizable", true, -1, "" },
		{ "display/window/size/borderless", false, -1, "" },
		{ "display/window/size/fullscreen", false, -1, "" },
		{ "display/window/size/always_on_top", false, -1, "" },
		{ "display/window/size/test_width", 0, PROPERTY_HINT_RANGE, "0,7680,1,or_greater" },
		{ "display/window/size/test_height", 0, PROPERTY_HINT_RANGE, "0,4320,1,or_greater" },
		{ "audio/default_bus_layout", "res://default_bus_layout.tres", PROPERTY_HINT_FILE, "*.tres" },
		{ "editor/main_run_args", "", -1, "" },
		{ "editor/scene_naming", 0, PROPERTY_HINT_ENUM, "Auto,PascalCase,snake_case" },
		{ "editor/search_in_file_extensions", extensions, PROPERTY_HINT_NONE, "" },
		{ "editor/script_templates_search_path", "res://script_templates", PROPERTY_HINT_DIR, "" },
		{ "editor/version_control_autoload_on_startup", false, -1, "" },
		{ "editor/version_control_plugin_name", "", -1, "" },
		{ "input/ui_accept", Variant(), -1, "" },
		{ "input/ui_select", Variant(), -1, "" },
		{ "input/ui_cancel", Variant(), -1, "" },
		{ "input/ui_focus_next", Variant(), -1, "" },
		{ "input/ui_focus_prev", Variant(), -1, "" },
		{ "input/ui_left", Variant(), -1, "" },
		{ "input/ui_right", Variant(), -1, "" },
		{ "input/ui_up", Variant(), -1, "" },
		{ "input/ui_down", Variant(), -1, "" },
		{ "input/ui_page_up", Variant(), -1, "" },
		{ "input/ui_page_down", Variant(), -1, "" },
		{ "input/ui_home", Variant(), -1, "" },
		{ "input/ui_end", Variant(), -1, "" },
		{ "physics/3d/smooth_trimesh_collision", false, -1, "" },
		{ "rendering/quality/filters/sharpen_intensity", 0.0, PROPERTY_HINT_RANGE, "0,1" },
		{ "debug/settings/profiler/max_functions", 16384, PROPERTY_HINT_RANGE, "128,65535,1" },
		{ "compression/formats/zstd/long_distance_matching", false, PROPERTY_HINT_NONE, "" },
		{ "compression/formats/zstd/compression_level", 3, PROPERTY_HINT_RANGE, "1,22,1" },
		{ "compression/formats/zstd/window_log_size", 27, PROPERTY_HINT_RANGE, "10,30,1" },
		{ "compression/formats/zlib/compression_level", -1, PROPERTY_HINT_RANGE, "-1,9,1" },
		{ "compression/formats/gzip/compression_level", -1, PROPERTY_HINT_RANGE, "-1,9,1" },
		{ "android/modules", "", -1, "" },
	};
	ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 46u);

	std::vector<std::string> expected_names;
	List<PropertyInfo> list;
	ps->get_property_list(&list);
	for (int i = 0; i < 46; i++) {
		const DefaultRow &r = rows[i];
		SCOPED_TRACE(r.name);
		expected_names.push_back(r.name);
		EXPECT_EQ(ps->get_order(r.name), i);
		if (r.value.get_type() != Variant::NIL) {
			const Variant value = ps->get_setting(r.name);
			EXPECT_EQ(value.get_type(), r.value.get_type());
			EXPECT_TRUE(value == r.value);
			EXPECT_TRUE(ps->property_get_revert(r.name) == r.value);
		}
		EXPECT_FALSE(ps->property_can_revert(r.name));
		const Map<StringName, PropertyInfo>::Element *C = ps->get_custom_property_info().find(r.name);
		ASSERT_EQ(C != nullptr, r.hint != -1);
		const PropertyInfo *listed = find_property(list, r.name);
		ASSERT_NE(listed, nullptr);
		// Only the hidden data folder asks for a restart; the actions are
		// stored, not shown.
		const int usage = i == 5 ? 4099 : (i >= 24 && i <= 36 ? 1 : 3);
		EXPECT_EQ(int(listed->usage), usage);
		if (C) {
			EXPECT_EQ(C->get().type, r.value.get_type());
			EXPECT_EQ(int(C->get().hint), r.hint);
			EXPECT_EQ(S(C->get().hint_string), r.hint_string);
			EXPECT_EQ(int(C->get().usage), PROPERTY_USAGE_DEFAULT);
			EXPECT_EQ(int(listed->hint), r.hint);
			EXPECT_EQ(S(listed->hint_string), r.hint_string);
		}
	}
	EXPECT_EQ(property_names(ps), expected_names);

	// The four hints for settings that other code registers later.
	EXPECT_EQ(ps->get_custom_property_info().size(), 21);
	EXPECT_FALSE(ps->has_setting("display/window/handheld/orientation"));
	const char *const later[] = { "display/window/handheld/orientation", "rendering/threads/thread_model", "physics/2d/thread_model", "rendering/quality/intended_usage/framebuffer_allocation" };
	for (const char *name : later) {
		EXPECT_TRUE(ps->get_custom_property_info().has(name)) << name;
	}
	_GLOBAL_DEF("display/window/handheld/orientation", "landscape");
	list.clear();
	ps->get_property_list(&list);
	const PropertyInfo *orientation = find_property(list, "display/window/handheld/orientation");
	ASSERT_NE(orientation, nullptr);
	EXPECT_EQ(orientation->hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(S(orientation->hint_string), "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");

	// The next registration and the next plain write continue the ranges.
	EXPECT_EQ(ps->get_order("display/window/handheld/orientation"), 46);
	ps->set_setting("my/own", 1);
	EXPECT_EQ(ps->get_order("my/own"), 65583);
}

TEST_F(ProjectSettingsTest, FirstPlainWriteAfterTheDefaults) {
	ps->set_setting("game/speed", 2);
	EXPECT_EQ(ps->get_order("game/speed"), 65582);
}

TEST_F(ProjectSettingsTest, InputActionDefaults) {
	// "K" a key (scancode, "+S" with shift), "J" a joypad button.
	const std::pair<const char *, std::vector<std::string>> actions[] = {
		{ "input/ui_accept", { "K16777221", "K16777222", "K32", "J0" } },
		{ "input/ui_select", { "K32", "J3" } },
		{ "input/ui_cancel", { "K16777217", "J1" } },
		{ "input/ui_focus_next", { "K16777218" } },
		{ "input/ui_focus_prev", { "K16777218+S" } },
		{ "input/ui_left", { "K16777231", "J14" } },
		{ "input/ui_right", { "K16777233", "J15" } },
		{ "input/ui_up", { "K16777232", "J12" } },
		{ "input/ui_down", { "K16777234", "J13" } },
		{ "input/ui_page_up", { "K16777235" } },
		{ "input/ui_page_down", { "K16777236" } },
		{ "input/ui_home", { "K16777229" } },
		{ "input/ui_end", { "K16777230" } },
	};
	std::vector<std::string> presets;
	for (const List<String>::Element *E = ps->get_input_presets().front(); E; E = E->next()) {
		presets.push_back(S(E->get()));
	}
	std::vector<std::string> expected_presets;
	for (const auto &a : actions) {
		expected_presets.push_back(a.first);
	}
	EXPECT_EQ(presets, expected_presets);
	EXPECT_EQ(KEY_ENTER, 16777221);
	EXPECT_EQ(KEY_END, 16777230);

	for (const auto &a : actions) {
		SCOPED_TRACE(a.first);
		const Dictionary entry = ps->get_setting(a.first);
		const Array keys = entry.keys();
		ASSERT_EQ(keys.size(), 2);
		EXPECT_EQ(S(keys[0]), "deadzone");
		EXPECT_EQ(S(keys[1]), "events");
		EXPECT_EQ(entry["deadzone"].get_type(), Variant::REAL);
		EXPECT_EQ(double(entry["deadzone"]), 0.5);
		const Array events = entry["events"];
		std::vector<std::string> got;
		for (int i = 0; i < events.size(); i++) {
			const Ref<InputEvent> event = RefPtr(events[i]);
			ASSERT_TRUE(event.is_valid());
			// Every other property is that of a new event.
			EXPECT_EQ(event->get_device(), 0);
			EXPECT_FALSE(event->is_pressed());
			const Ref<InputEventKey> key = event;
			const Ref<InputEventJoypadButton> button = event;
			if (key.is_valid()) {
				EXPECT_FALSE(key->get_control() || key->get_alt() || key->get_metakey());
				got.push_back("K" + std::to_string(key->get_scancode()) + (key->get_shift() ? "+S" : ""));
			} else {
				ASSERT_TRUE(button.is_valid());
				EXPECT_EQ(button->get_pressure(), 0.0f);
				got.push_back("J" + std::to_string(button->get_button_index()));
			}
		}
		EXPECT_EQ(got, a.second);
	}

	// No two actions share a dictionary, an events array or an event.
	Dictionary accept = ps->get_setting("input/ui_accept");
	Array accept_events = accept["events"];
	const Dictionary select = ps->get_setting("input/ui_select");
	const Array select_events = select["events"];
	EXPECT_NE(Ref<InputEvent>(RefPtr(accept_events[2])).ptr(), Ref<InputEvent>(RefPtr(select_events[0])).ptr());
	accept_events.push_back(1);
	accept["deadzone"] = 0.9;
	EXPECT_EQ(double(select["deadzone"]), 0.5);
	EXPECT_EQ(select_events.size(), 2);
}

TEST_F(ProjectSettingsTest, SearchExtensionsFollowTheSharpSingleton) {
	memdelete(ps);
	ps = nullptr;
	Engine engine;
	Object sharp;
	engine.add_singleton(Engine::Singleton("QuarnSharp", &sharp));
	ps = memnew(ProjectSettings);
	const PoolStringArray extensions = ps->get_setting("editor/search_in_file_extensions");
	std::vector<std::string> got;
	for (int i = 0; i < extensions.size(); i++) {
		got.push_back(S(extensions[i]));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "qn", "cs", "qnshader", "shader" }));
	memdelete(ps);
	ps = nullptr;
}

TEST_F(ProjectSettingsTest, RevertFollowsTheRegisteredDefault) {
	EXPECT_FALSE(ps->property_can_revert("display/window/size/width"));
	ps->set_setting("display/window/size/width", 1280);
	EXPECT_TRUE(ps->property_can_revert("display/window/size/width"));
	EXPECT_EQ(int(ps->property_get_revert("display/window/size/width")), 1024);

	// A setting only the project defines has no default to equal.
	ps->set_setting("game/lives", 3);
	EXPECT_TRUE(ps->property_can_revert("game/lives"));
	EXPECT_EQ(ps->property_get_revert("game/lives").get_type(), Variant::NIL);

	ErrorCapture errors;
	EXPECT_FALSE(ps->property_can_revert("no/such"));
	EXPECT_EQ(ps->property_get_revert("no/such").get_type(), Variant::NIL);
	EXPECT_EQ(errors.count(), 0u);
}

void second_store() {
	// The message reaches the parent through standard error.
	ErrorHandlerList handler;
	handler.errfunc = [](void *, const char *, const char *, int, const char *p_error, const char *p_message, ErrorHandlerType) {
		fprintf(stderr, "%s %s\n", p_error, p_message);
	};
	add_error_handler(&handler);
	memnew(ProjectSettings);
}

TEST_F(ProjectSettingsTest, SecondStoreIsFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(second_store(), "FATAL: Condition \"singleton != nullptr\" is true. Instantiating a new ProjectSettings singleton is not supported.");
}

// --- the store ---

TEST_F(ProjectSettingsTest, WritingNilRemoves) {
	ps->set_setting("game/speed", 2);
	ps->set_setting("game/speed", Variant());
	EXPECT_FALSE(ps->has_setting("game/speed"));

	ErrorCapture errors;
	EXPECT_EQ(ps->get_order("game/speed"), -1);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!props.has(p_name)\" is true. Returned: -1");
	EXPECT_EQ(errors.last().message, "Request for nonexistent project setting: game/speed.");
	EXPECT_EQ(errors.last().function, "get_order");

	// Every accessor of a record reports the missing name and changes nothing.
	errors.clear();
	ps->set_initial_value("game/speed", 1);
	ps->set_restart_if_changed("game/speed", true);
	ps->set_hide_from_editor("game/speed", true);
	ps->set_ignore_value_in_docs("game/speed", true);
	ps->set_order("game/speed", 3);
	ps->set_builtin_order("game/speed");
	ps->clear("game/speed");
	EXPECT_FALSE(ps->get_ignore_value_in_docs("game/speed"));
	ASSERT_EQ(errors.count(), 8u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.message, "Request for nonexistent project setting: game/speed.");
	}
	EXPECT_EQ(errors.records[0].error, "Condition \"!props.has(p_name)\" is true.");
	EXPECT_EQ(errors.last().error, "Condition \"!props.has(p_name)\" is true. Returned: false");
	EXPECT_FALSE(ps->has_setting("game/speed"));
}

TEST_F(ProjectSettingsTest, CustomFeaturesAreSplitNotTrimmed) {
	ps->set_setting("_custom_features", "demo,,full, spaced");
	EXPECT_FALSE(ps->has_setting("_custom_features"));
	EXPECT_TRUE(ps->has_custom_feature("demo"));
	EXPECT_TRUE(ps->has_custom_feature(""));
	EXPECT_TRUE(ps->has_custom_feature("full"));
	EXPECT_TRUE(ps->has_custom_feature(" spaced"));
	EXPECT_FALSE(ps->has_custom_feature("spaced"));
	// The OS counts them as features of the project.
	EXPECT_TRUE(os.has_feature("demo"));
	EXPECT_FALSE(os.has_feature("spaced"));

	// A custom feature selects overrides; a tag is trimmed before the test,
	// so the untrimmed " spaced" never matches.
	ps->set_setting("game/mode", "base");
	ps->set_setting("game/mode.demo", "demo");
	ps->set_setting("game/level", 1);
	ps->set_setting("game/level. spaced", 2);
	EXPECT_EQ(S(ps->get_setting("game/mode")), "demo");
	EXPECT_EQ(int(ps->get_setting("game/level")), 1);
}

TEST_F(ProjectSettingsTest, ActiveTagsOverrideThePlainName) {
	// "Linux" is this platform's name; "mobile" is not active here.
	ps->set_setting("game/width", 1);
	ps->set_setting("game/width.Linux", 2);
	EXPECT_EQ(int(ps->get_setting("game/width")), 2);
	EXPECT_EQ(int(ps->get_setting("game/width.Linux")), 2);
	EXPECT_TRUE(ps->has_setting("game/width"));
	EXPECT_TRUE(ps->has_setting("game/width.Linux"));

	// A later write of the plain name changes its own record only.
	ps->set_setting("game/width", 3);
	EXPECT_EQ(int(ps->get_setting("game/width")), 2);
	ps->set_disable_feature_overrides(true);
	EXPECT_EQ(int(ps->get_setting("game/width")), 3);
	ps->set_disable_feature_overrides(false);

	// One active tag among several is enough; all inactive is no override.
	ps->set_setting("game/height", 10);
	ps->set_setting("game/height.mobile.Linux", 20);
	EXPECT_EQ(int(ps->get_setting("game/height")), 20);
	ps->set_setting("game/depth.mobile", 5);
	ErrorCapture errors;
	EXPECT_EQ(ps->get_setting("game/depth").get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Property not found: game/depth");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);

	// With overrides disabled writes record none.
	ps->set_disable_feature_overrides(true);
	ps->set_setting("game/speed", 1);
	ps->set_setting("game/speed.Linux", 9);
	ps->set_disable_feature_overrides(false);
	EXPECT_EQ(int(ps->get_setting("game/speed")), 1);
}

TEST_F(ProjectSettingsTest, RemovingAnOverrideFallsBack) {
	ps->set_setting("game/size", 1);
	ps->set_setting("game/size.Linux", 2);
	ps->set_setting("game/size.pc", 3); // Written last: it wins.
	EXPECT_EQ(int(ps->get_setting("game/size")), 3);

	ErrorCapture errors;
	ps->set_setting("game/size.pc", Variant());
	EXPECT_EQ(int(ps->get_setting("game/size")), 2);
	ps->clear("game/size.Linux");
	EXPECT_TRUE(ps->has_setting("game/size"));
	EXPECT_EQ(int(ps->get_setting("game/size")), 1);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ProjectSettingsTest, GlobalDefKeepsLoadedValuesAndRecordsDefaults) {
	// Only the tagged form was loaded: the plain name is created with the
	// default, and the tagged value is what built-in code reads.
	ps->set_setting("game/scale.Linux", 7);
	EXPECT_EQ(int(_GLOBAL_DEF("game/scale", 1)), 7);
	EXPECT_TRUE(ps->has_setting("game/scale"));
	ps->set_disable_feature_overrides(true);
	EXPECT_EQ(int(ps->get_setting("game/scale")), 1);
	ps->set_disable_feature_overrides(false);

	// A loaded value wins; the default is still recorded.
	ps->set_setting("game/lives", 5);
	EXPECT_EQ(ps->get_order("game/lives"), 65584);
	EXPECT_EQ(int(_GLOBAL_DEF("game/lives", 3, true)), 5);
	EXPECT_EQ(int(ps->property_get_revert("game/lives")), 3);
	EXPECT_EQ(ps->get_order("game/lives"), 47);
	List<PropertyInfo> list;
	ps->get_property_list(&list);
	EXPECT_EQ(int(find_property(list, "game/lives")->usage), 4099);
	// A second registration does not move it again; its flags replace the
	// first ones.
	_GLOBAL_DEF("game/other", 0);
	_GLOBAL_DEF("game/lives", 3);
	EXPECT_EQ(ps->get_order("game/lives"), 47);
	list.clear();
	ps->get_property_list(&list);
	EXPECT_EQ(int(find_property(list, "game/lives")->usage), 3);
	EXPECT_EQ(ps->get_order("game/other"), 48);

	// set_builtin_order moves only settings outside the built-in range.
	ps->set_order("game/other", 65535);
	ps->set_builtin_order("game/other");
	EXPECT_EQ(ps->get_order("game/other"), 65535);
	ps->set_order("game/other", 65536);
	ps->set_builtin_order("game/other");
	EXPECT_EQ(ps->get_order("game/other"), 49);

	ps->set_ignore_value_in_docs("game/lives", true);
	EXPECT_TRUE(ps->get_ignore_value_in_docs("game/lives"));
}

TEST_F(ProjectSettingsTest, GlobalDefOfNilCreatesNothing) {
	ErrorCapture errors;
	EXPECT_EQ(_GLOBAL_DEF("game/nothing", Variant()).get_type(), Variant::NIL);
	EXPECT_FALSE(ps->has_setting("game/nothing"));
	ASSERT_EQ(errors.count(), 5u);
	EXPECT_EQ(errors.records[0].error, "Property not found: game/nothing");
	EXPECT_EQ(errors.records[0].type, ERR_HANDLER_WARNING);
	for (size_t i = 1; i < 5; i++) {
		EXPECT_EQ(errors.records[i].message, "Request for nonexistent project setting: game/nothing.");
	}
}

TEST_F(ProjectSettingsTest, GlobalDefAliasCarriesTheOldValue) {
	ps->set_setting("game/old_name", 4);
	EXPECT_EQ(int(_GLOBAL_DEF_ALIAS("game/new_name", "game/old_name", 1)), 4);
	EXPECT_TRUE(ps->has_setting("game/old_name"));
	EXPECT_EQ(int(_GLOBAL_DEF_ALIAS("game/fresh", "game/never", 1)), 1);
}

TEST_F(ProjectSettingsTest, PropertyListOrderUsagesAndHints) {
	ps->set_setting("input/jump", Dictionary());
	ps->set_setting("import/x", 1);
	ps->set_setting("export/x", 1);
	ps->set_setting("locale/translations", PoolStringArray());
	ps->set_setting("autoload/Global", "*res://global.qn");
	ps->set_setting("zeta/a", 1);
	ps->set_setting("alpha/a", 1);
	ps->set_order("zeta/a", 70000);
	ps->set_order("alpha/a", 70000);
	ps->set_setting("game/hidden", 1);
	ps->set_hide_from_editor("game/hidden", true);
	ps->set_setting("game/tagged", 1);
	ps->set_setting("game/tagged.mobile", 2);
	ps->set_custom_property_info("game/tagged", PropertyInfo(Variant::INT, "ignored", PROPERTY_HINT_RANGE, "0,9"));

	List<PropertyInfo> list;
	ps->get_property_list(&list);
	const std::pair<const char *, int> usages[] = {
		{ "input/jump", 1 }, { "import/x", 1 }, { "export/x", 1 }, { "locale/translations", 3 }, { "autoload/Global", 3 }
	};
	for (const auto &u : usages) {
		ASSERT_NE(find_property(list, u.first), nullptr) << u.first;
		EXPECT_EQ(int(find_property(list, u.first)->usage), u.second) << u.first;
	}
	// Hidden settings stay readable but are not listed.
	EXPECT_EQ(find_property(list, "game/hidden"), nullptr);
	EXPECT_EQ(int(ps->get_setting("game/hidden")), 1);

	// A hint for the plain name applies to every tagged form.
	const PropertyInfo *tagged = find_property(list, "game/tagged.mobile");
	ASSERT_NE(tagged, nullptr);
	EXPECT_EQ(tagged->hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(S(tagged->hint_string), "0,9");
	EXPECT_EQ(int(tagged->usage), 3);

	// By order, then by name, after the class's category entry.
	const PropertyInfo *category = find_property(list, "ProjectSettings");
	ASSERT_NE(category, nullptr);
	EXPECT_EQ(int(category->usage), PROPERTY_USAGE_CATEGORY);
	EXPECT_EQ(category->type, Variant::NIL);
	const std::vector<std::string> names = property_names(ps);
	ASSERT_GE(names.size(), 2u);
	EXPECT_EQ(names[names.size() - 2], "alpha/a");
	EXPECT_EQ(names[names.size() - 1], "zeta/a");
}

TEST_F(ProjectSettingsTest, UpdateEmitsOncePerBurst) {
	SettingsListener *listener = memnew(SettingsListener);
	ASSERT_EQ(ps->connect("project_settings_changed", listener, "on_changed"), OK);

	// The constructor's writes count as one burst.
	ps->update();
	EXPECT_EQ(listener->calls, 1);
	ps->update();
	ps->update();
	EXPECT_EQ(listener->calls, 1);

	ps->set_setting("game/a", 1);
	ps->set_setting("game/b", 2);
	ps->set_setting("game/a", Variant());
	ps->update();
	ps->update();
	EXPECT_EQ(listener->calls, 2);

	// The script form of a write.
	ps->call("set_setting", "game/c", 3);
	ps->update();
	EXPECT_EQ(listener->calls, 3);
	memdelete(listener);
}

TEST_F(ProjectSettingsTest, AddPropertyInfoFromScripts) {
	ps->set_setting("game/level", 1);
	Dictionary info;
	info["name"] = "game/level";
	info["type"] = Variant::INT;
	info["hint"] = PROPERTY_HINT_RANGE;
	info["hint_string"] = "1,10";
	ps->call("add_property_info", info);
	const PropertyInfo &stored = ps->get_custom_property_info()["game/level"];
	EXPECT_EQ(stored.type, Variant::INT);
	EXPECT_EQ(stored.hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(S(stored.hint_string), "1,10");
	EXPECT_EQ(int(stored.usage), PROPERTY_USAGE_DEFAULT);

	struct Bad {
		Dictionary info;
		std::string error;
	};
	Dictionary no_name;
	no_name["type"] = 2;
	Dictionary no_type;
	no_type["name"] = "game/level";
	Dictionary missing;
	missing["name"] = "game/missing";
	missing["type"] = 2;
	Dictionary too_big;
	too_big["name"] = "game/level";
	too_big["type"] = 27;
	Dictionary negative;
	negative["name"] = "game/level";
	negative["type"] = -1;
	const Bad bad[] = {
		{ no_name, "Condition \"!p_info.has(\"name\")\" is true." },
		{ no_type, "Condition \"!p_info.has(\"type\")\" is true." },
		{ missing, "Condition \"!props.has(pinfo.name)\" is true." },
		{ too_big, "Index pinfo.type = 27 is out of bounds (Variant::VARIANT_MAX = 27)." },
		{ negative, "Index pinfo.type = -1 is out of bounds (Variant::VARIANT_MAX = 27)." },
	};
	const int before = ps->get_custom_property_info().size();
	for (const Bad &b : bad) {
		ErrorCapture errors;
		ps->call("add_property_info", b.info);
		ASSERT_EQ(errors.count(), 1u) << b.error;
		EXPECT_EQ(errors.last().error, b.error);
	}
	EXPECT_EQ(ps->get_custom_property_info().size(), before);
	EXPECT_EQ(ps->get_custom_property_info()["game/level"].hint_string, "1,10");

	ErrorCapture errors;
	ps->set_custom_property_info("game/none", PropertyInfo(Variant::INT, "game/none"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!props.has(p_prop)\" is true.");
}

TEST_F(ProjectSettingsTest, OptimizerPresetsAreSortedNames) {
	ps->set_setting("optimizer_presets/Zeta", Dictionary());
	ps->set_setting("optimizer_presets/Alpha", Dictionary());
	ps->set_setting("optimizer_presets/Mid", Dictionary());
	const Vector<String> presets = ps->get_optimizer_presets();
	ASSERT_EQ(presets.size(), 3);
	EXPECT_EQ(S(presets[0]), "Alpha");
	EXPECT_EQ(S(presets[1]), "Mid");
	EXPECT_EQ(S(presets[2]), "Zeta");
}

TEST_F(ProjectSettingsTest, HostileNamesAreSettingsNotObjectState) {
	// The store's own names, not the object's script or metadata.
	ps->set_setting("script", "not a script");
	ps->set_setting("__meta__", 5);
	EXPECT_EQ(S(ps->get_setting("script")), "not a script");
	EXPECT_EQ(int(ps->get_setting("__meta__")), 5);
	EXPECT_TRUE(ps->get_script().is_null());
}

TEST_F(ProjectSettingsTest, ConcurrentWritersAndReaders) {
	// Every operation takes the store's lock: writers, readers, the record
	// setters, the listing and removal run side by side (the sanitizers see
	// what a missing lock would break).
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([this, t]() {
			const String name = "thread/value" + itos(t);
			for (int i = 0; i < 300; i++) {
				ps->set_setting(name, i);
				ps->set_initial_value(name, 0);
				ps->get_setting(name);
				ps->set_order(name, 70000 + i);
				ps->has_setting("thread/value1");
				List<PropertyInfo> list;
				ps->get_property_list(&list);
				if (i % 50 == 0) {
					ps->clear(name);
				}
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	for (int t = 0; t < 4; t++) {
		const String name = "thread/value" + itos(t);
		EXPECT_EQ(int(ps->get_setting(name)), 299);
		EXPECT_EQ(ps->get_order(name), 70299);
		EXPECT_TRUE(ps->property_can_revert(name));
	}
}

// --- the script interface ---

TEST_F(ProjectSettingsTest, ScriptMethodsInRegistrationOrder) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("ProjectSettings", &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(S(E->get().name));
	}
	const std::vector<std::string> expected = { "has_setting", "set_setting", "get_setting", "set_order", "get_order", "set_initial_value", "add_property_info", "clear", "localize_path", "globalize_path", "save", "load_resource_pack", "property_can_revert", "property_get_revert", "save_custom" };
	EXPECT_EQ(names, expected);

	const std::set<std::string> constant = { "has_setting", "get_setting", "get_order", "localize_path", "globalize_path" };
	for (const std::string &name : expected) {
		MethodBind *mb = ClassDB::get_method("ProjectSettings", name.c_str());
		ASSERT_NE(mb, nullptr) << name;
		EXPECT_EQ(mb->is_const(), constant.count(name) == 1) << name;
	}
	MethodBind *pack = ClassDB::get_method("ProjectSettings", "load_resource_pack");
	EXPECT_EQ(pack->get_default_argument_count(), 2);
	EXPECT_TRUE(pack->get_default_argument(1) == Variant(true));
	EXPECT_TRUE(pack->get_default_argument(2) == Variant(0));
	EXPECT_TRUE(ClassDB::has_signal("ProjectSettings", "project_settings_changed"));

	// Called by name with Variants.
	ps->call("set_setting", "game/x", 4);
	EXPECT_TRUE(bool(ps->call("has_setting", "game/x")));
	EXPECT_EQ(int(ps->call("get_setting", "game/x")), 4);
	ps->call("set_order", "game/x", 70001);
	EXPECT_EQ(int(ps->call("get_order", "game/x")), 70001);
	ps->call("clear", "game/x");
	EXPECT_FALSE(ps->has_setting("game/x"));
	// No pack data: the pack is refused, with both defaults used.
	EXPECT_FALSE(bool(ps->call("load_resource_pack", "missing.pck")));
}

// --- paths ---

TEST_F(ProjectSettingsTest, GlobalizeMapsTheRootsAndNothingElse) {
	const std::string proj = dir + "/proj";
	ps->set_resource_path(U(proj));
	const std::pair<std::string, std::string> cases[] = {
		{ "res://icon.png", proj + "/icon.png" },
		{ "res://", proj + "/" },
		{ "res://a/b/c.txt", proj + "/a/b/c.txt" },
		// ".." stops at the project folder.
		{ "res://../../etc/passwd", proj + "/etc/passwd" },
		{ "res://a/../../b", proj + "/b" },
		{ "user://save/a.dat", dir + "/user/save/a.dat" },
		{ "user://../x", dir + "/user/x" },
		{ "/tmp/x", "/tmp/x" },
		{ "icon.png", "icon.png" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(S(ps->globalize_path(U(c.first))), c.second) << c.first;
	}
	EXPECT_EQ(S(ps->call("globalize_path", "res://x")), proj + "/x");

	ps->set_resource_path("");
	EXPECT_EQ(S(ps->globalize_path("res://icon.png")), "icon.png");
	EXPECT_EQ(S(ps->globalize_path("res://../x")), "x");
	os.user_data_dir = "";
	EXPECT_EQ(S(ps->globalize_path("user://x/y")), "x/y");
}

TEST_F(ProjectSettingsTest, LocalizeInsideAndOutsideTheProject) {
	const std::string proj = dir + "/proj";
	std::filesystem::create_directories(proj + "/art");
	std::filesystem::create_directories(dir + "/proj_data");
	std::filesystem::create_directories(dir + "/outside/art");
	std::filesystem::create_directories(dir + "/bare");
	write("proj/art/a.png", "png");
	ps->set_resource_path(U(proj));

	const std::pair<std::string, std::string> cases[] = {
		{ "res://a/../b.png", "res://b.png" },
		{ "user://x/./y", "user://x/y" },
		{ "/etc/hosts", "/etc/hosts" },
		{ proj + "/art/a.png", "res://art/a.png" },
		{ proj + "/art", "res://art/" },
		{ proj, "res://" },
		{ proj + "/new/deep/file.txt", "res://new/deep/file.txt" },
		{ proj + "/art/../art/a.png", "res://art/a.png" },
		{ dir + "/proj_data/x", dir + "/proj_data/x" },
		{ "b.png", "res://b.png" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(S(ps->localize_path(U(c.first))), c.second) << c.first;
	}

	// Relative paths go through the working folder.
	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	ASSERT_EQ(chdir(proj.c_str()), 0);
	EXPECT_EQ(S(ps->localize_path("art/a.png")), "res://art/a.png");
	ASSERT_EQ(chdir((dir + "/outside").c_str()), 0);
	EXPECT_EQ(S(ps->localize_path("art/a.png")), "art/a.png");
	ASSERT_EQ(chdir((dir + "/bare").c_str()), 0);
	EXPECT_EQ(S(ps->localize_path("art/a.png")), "res://art/a.png");
	ASSERT_EQ(chdir(cwd), 0);

	// Without a project folder paths are only simplified.
	ps->set_resource_path("");
	EXPECT_EQ(S(ps->localize_path(U(proj + "/art/../art/a.png"))), proj + "/art/a.png");
	EXPECT_EQ(S(ps->localize_path("a//b/./c")), "a/b/c");
	EXPECT_EQ(S(ProjectSettings::localize_path_of("res://a/../b")), "res://b");
}

TEST_F(ProjectSettingsTest, PathsInsideRoots) {
	const std::pair<const char *, bool> cases[] = {
		{ "res://a/b", true }, { "res://a/../b", true }, { "user://x", true }, { "res://", true },
		{ "res://../x", false }, { "res://a/../../x", false }, { "user://..", false }, { "/etc/passwd", false }, { "a/b", false }
	};
	for (const auto &c : cases) {
		EXPECT_EQ(ProjectSettings::is_path_inside_roots(c.first), c.second) << c.first;
	}
}

} // namespace
} // namespace project_settings_test
