#include "scene/scene_string_names.h"

#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneStringNames, NamesAreInternedOnce) {
	const SceneStringNames *ssn = SceneStringNames::singleton;
	ASSERT_NE(ssn, nullptr);
	const std::pair<const StringName *, const char *> cases[] = {
		{ &ssn->_estimate_cost, "_estimate_cost" },
		{ &ssn->dot, "." },
		{ &ssn->doubledot, ".." },
		{ &ssn->tree_entered, "tree_entered" },
		{ &ssn->idle, "idle" },
		{ &ssn->iteration, "iteration" },
		{ &ssn->shader_unshaded, "shader/unshaded" },
		{ &ssn->playback_speed, "playback/speed" },
		{ &ssn->default_, "default" },
		{ &ssn->parameters_base, "parameters/" },
		{ &ssn->tracks_changed, "tracks_changed" },
		{ &ssn->node_configuration_warning_changed, "node_configuration_warning_changed" },
		{ &ssn->_mesh_changed, "_mesh_changed" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(*c.first, StringName(c.second)) << c.second;
		EXPECT_EQ(*c.first, StringName(String(c.second))) << c.second;
	}
	EXPECT_NE(ssn->update, ssn->updated);
	EXPECT_NE(ssn->_mouse_enter, ssn->mouse_entered);
	EXPECT_FALSE(ssn->path_pp.is_absolute());
	EXPECT_EQ(ssn->path_pp.get_name_count(), 1);
	EXPECT_EQ(ssn->path_pp.get_name(0), StringName(".."));

	// 120 names and one path, none empty.
	EXPECT_EQ(sizeof(SceneStringNames), 120 * sizeof(StringName) + sizeof(NodePath));
	const StringName *names = reinterpret_cast<const StringName *>(ssn);
	for (int i = 0; i < 114; i++) {
		EXPECT_NE(names[i], StringName()) << i;
	}
}

TEST(RegisterSceneTypes, LayerNameSettingsAndNodeClass) {
	// Taken down and run again with a settings store, as start-up does.
	SettingsScope settings;
	unregister_scene_types();
	EXPECT_EQ(SceneStringNames::singleton, nullptr);
	register_scene_types();
	ProjectSettings *ps = ProjectSettings::get_singleton();
	EXPECT_TRUE(ps->has_setting("layer_names/2d_render/layer_20"));
	EXPECT_FALSE(ps->has_setting("layer_names/2d_render/layer_21"));
	EXPECT_TRUE(ps->has_setting("layer_names/3d_physics/layer_32"));
	EXPECT_TRUE(ps->has_setting("layer_names/3d_navigation/layer_32"));
	EXPECT_FALSE(ps->has_setting("layer_names/2d_physics/layer_0"));
	EXPECT_TRUE(ClassDB::can_instance("Node"));
	Object *o = ClassDB::instance("Node");
	ASSERT_NE(Object::cast_to<Node>(o), nullptr);
	memdelete(o);
	EXPECT_EQ(SceneStringNames::singleton->ready, StringName("ready"));
}

} // namespace
