#include "scene/scene_string_names.h"

#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace {

// Every name of the table with its text, in declaration order; the path
// ".." stands between "speed" and "default".
const std::pair<StringName SceneStringNames::*, const char *> every_name[] = {
	{ &SceneStringNames::_estimate_cost, "_estimate_cost" },
	{ &SceneStringNames::_compute_cost, "_compute_cost" },
	{ &SceneStringNames::resized, "resized" },
	{ &SceneStringNames::dot, "." },
	{ &SceneStringNames::doubledot, ".." },
	{ &SceneStringNames::draw, "draw" },
	{ &SceneStringNames::hide, "hide" },
	{ &SceneStringNames::visibility_changed, "visibility_changed" },
	{ &SceneStringNames::input_event, "input_event" },
	{ &SceneStringNames::_input_event, "_input_event" },
	{ &SceneStringNames::gui_input, "gui_input" },
	{ &SceneStringNames::_gui_input, "_gui_input" },
	{ &SceneStringNames::item_rect_changed, "item_rect_changed" },
	{ &SceneStringNames::shader, "shader" },
	{ &SceneStringNames::shader_unshaded, "shader/unshaded" },
	{ &SceneStringNames::shading_mode, "shader/shading_mode" },
	{ &SceneStringNames::tree_entered, "tree_entered" },
	{ &SceneStringNames::tree_exiting, "tree_exiting" },
	{ &SceneStringNames::tree_exited, "tree_exited" },
	{ &SceneStringNames::ready, "ready" },
	{ &SceneStringNames::child_entered_tree, "child_entered_tree" },
	{ &SceneStringNames::child_exiting_tree, "child_exiting_tree" },
	{ &SceneStringNames::size_flags_changed, "size_flags_changed" },
	{ &SceneStringNames::minimum_size_changed, "minimum_size_changed" },
	{ &SceneStringNames::sleeping_state_changed, "sleeping_state_changed" },
	{ &SceneStringNames::idle, "idle" },
	{ &SceneStringNames::iteration, "iteration" },
	{ &SceneStringNames::update, "update" },
	{ &SceneStringNames::updated, "updated" },
	{ &SceneStringNames::line_separation, "line_separation" },
	{ &SceneStringNames::mouse_entered, "mouse_entered" },
	{ &SceneStringNames::mouse_exited, "mouse_exited" },
	{ &SceneStringNames::focus_entered, "focus_entered" },
	{ &SceneStringNames::focus_exited, "focus_exited" },
	{ &SceneStringNames::sort_children, "sort_children" },
	{ &SceneStringNames::finished, "finished" },
	{ &SceneStringNames::loop_finished, "loop_finished" },
	{ &SceneStringNames::step_finished, "step_finished" },
	{ &SceneStringNames::emission_finished, "emission_finished" },
	{ &SceneStringNames::animation_finished, "animation_finished" },
	{ &SceneStringNames::animation_changed, "animation_changed" },
	{ &SceneStringNames::animation_started, "animation_started" },
	{ &SceneStringNames::body_shape_entered, "body_shape_entered" },
	{ &SceneStringNames::body_entered, "body_entered" },
	{ &SceneStringNames::body_shape_exited, "body_shape_exited" },
	{ &SceneStringNames::body_exited, "body_exited" },
	{ &SceneStringNames::area_shape_entered, "area_shape_entered" },
	{ &SceneStringNames::area_shape_exited, "area_shape_exited" },
	{ &SceneStringNames::_body_inout, "_body_inout" },
	{ &SceneStringNames::_area_inout, "_area_inout" },
	{ &SceneStringNames::_physics_process, "_physics_process" },
	{ &SceneStringNames::_process, "_process" },
	{ &SceneStringNames::_enter_world, "_enter_world" },
	{ &SceneStringNames::_exit_world, "_exit_world" },
	{ &SceneStringNames::_enter_tree, "_enter_tree" },
	{ &SceneStringNames::_exit_tree, "_exit_tree" },
	{ &SceneStringNames::_draw, "_draw" },
	{ &SceneStringNames::_input, "_input" },
	{ &SceneStringNames::_ready, "_ready" },
	{ &SceneStringNames::_unhandled_input, "_unhandled_input" },
	{ &SceneStringNames::_unhandled_key_input, "_unhandled_key_input" },
	{ &SceneStringNames::_pressed, "_pressed" },
	{ &SceneStringNames::_toggled, "_toggled" },
	{ &SceneStringNames::_update_scroll, "_update_scroll" },
	{ &SceneStringNames::_update_xform, "_update_xform" },
	{ &SceneStringNames::_clips_input, "_clips_input" },
	{ &SceneStringNames::_proxgroup_add, "_proxgroup_add" },
	{ &SceneStringNames::_proxgroup_remove, "_proxgroup_remove" },
	{ &SceneStringNames::grouped, "grouped" },
	{ &SceneStringNames::ungrouped, "ungrouped" },
	{ &SceneStringNames::has_point, "has_point" },
	{ &SceneStringNames::get_drag_data, "get_drag_data" },
	{ &SceneStringNames::can_drop_data, "can_drop_data" },
	{ &SceneStringNames::drop_data, "drop_data" },
	{ &SceneStringNames::screen_entered, "screen_entered" },
	{ &SceneStringNames::screen_exited, "screen_exited" },
	{ &SceneStringNames::viewport_entered, "viewport_entered" },
	{ &SceneStringNames::viewport_exited, "viewport_exited" },
	{ &SceneStringNames::camera_entered, "camera_entered" },
	{ &SceneStringNames::camera_exited, "camera_exited" },
	{ &SceneStringNames::_body_enter_tree, "_body_enter_tree" },
	{ &SceneStringNames::_body_exit_tree, "_body_exit_tree" },
	{ &SceneStringNames::_area_enter_tree, "_area_enter_tree" },
	{ &SceneStringNames::_area_exit_tree, "_area_exit_tree" },
	{ &SceneStringNames::changed, "changed" },
	{ &SceneStringNames::_shader_changed, "_shader_changed" },
	{ &SceneStringNames::_spatial_editor_group, "_spatial_editor_group" },
	{ &SceneStringNames::_request_gizmo, "_request_gizmo" },
	{ &SceneStringNames::offset, "offset" },
	{ &SceneStringNames::unit_offset, "unit_offset" },
	{ &SceneStringNames::rotation_mode, "rotation_mode" },
	{ &SceneStringNames::rotate, "rotate" },
	{ &SceneStringNames::v_offset, "v_offset" },
	{ &SceneStringNames::h_offset, "h_offset" },
	{ &SceneStringNames::position, "position" },
	{ &SceneStringNames::rotation_degrees, "rotation_degrees" },
	{ &SceneStringNames::scale, "scale" },
	{ &SceneStringNames::_update_remote, "_update_remote" },
	{ &SceneStringNames::_update_pairs, "_update_pairs" },
	{ &SceneStringNames::area_entered, "area_entered" },
	{ &SceneStringNames::area_exited, "area_exited" },
	{ &SceneStringNames::_get_minimum_size, "_get_minimum_size" },
	{ &SceneStringNames::_im_update, "_im_update" },
	{ &SceneStringNames::_queue_update, "_queue_update" },
	{ &SceneStringNames::baked_light_changed, "baked_light_changed" },
	{ &SceneStringNames::_baked_light_changed, "_baked_light_changed" },
	{ &SceneStringNames::_mouse_enter, "_mouse_enter" },
	{ &SceneStringNames::_mouse_exit, "_mouse_exit" },
	{ &SceneStringNames::frame_changed, "frame_changed" },
	{ &SceneStringNames::playback_speed, "playback/speed" },
	{ &SceneStringNames::playback_active, "playback/active" },
	{ &SceneStringNames::autoplay, "autoplay" },
	{ &SceneStringNames::blend_times, "blend_times" },
	{ &SceneStringNames::speed, "speed" },
	{ &SceneStringNames::default_, "default" },
	{ &SceneStringNames::node_configuration_warning_changed, "node_configuration_warning_changed" },
	{ &SceneStringNames::output, "output" },
	{ &SceneStringNames::parameters_base, "parameters/" },
	{ &SceneStringNames::tracks_changed, "tracks_changed" },
	{ &SceneStringNames::_mesh_changed, "_mesh_changed" },
};

TEST(SceneStringNames, EveryNameIsInternedOnceInDeclarationOrder) {
	const SceneStringNames *ssn = SceneStringNames::singleton;
	ASSERT_NE(ssn, nullptr);
	ASSERT_EQ(std::size(every_name), 120u);
	const StringName *previous = nullptr;
	std::set<std::string> texts;
	for (const auto &c : every_name) {
		const StringName &name = ssn->*c.first;
		EXPECT_EQ(name, StringName(c.second)) << c.second;
		EXPECT_EQ(name, StringName(String(c.second))) << c.second;
		EXPECT_NE(name, StringName()) << c.second;
		EXPECT_LT(previous, &name) << c.second;
		previous = &name;
		texts.insert(c.second);
	}
	// Only ".." is held twice, the second time as the path below.
	EXPECT_EQ(texts.size(), 120u);
	EXPECT_NE(ssn->update, ssn->updated);
	EXPECT_NE(ssn->_mouse_enter, ssn->mouse_entered);
	EXPECT_NE(ssn->idle, ssn->iteration);

	const void *path = &ssn->path_pp;
	EXPECT_LT(static_cast<const void *>(&ssn->speed), path);
	EXPECT_LT(path, static_cast<const void *>(&ssn->default_));
	EXPECT_FALSE(ssn->path_pp.is_absolute());
	EXPECT_EQ(ssn->path_pp.get_name_count(), 1);
	EXPECT_EQ(ssn->path_pp.get_name(0), StringName(".."));
	EXPECT_EQ(sizeof(SceneStringNames), 120 * sizeof(StringName) + sizeof(NodePath));
}

TEST(SceneStringNames, ReadOutsideRegistrationIsRefused) {
	EXPECT_EQ(SceneStringNames::get_singleton(), SceneStringNames::singleton);

	SettingsScope settings;
	unregister_scene_types();
	EXPECT_EQ(SceneStringNames::singleton, nullptr);
	{
		ErrorCapture errors;
		const SceneStringNames *ssn = SceneStringNames::get_singleton();
		ASSERT_NE(ssn, nullptr);
		EXPECT_EQ(ssn->ready, StringName());
		EXPECT_TRUE(ssn->path_pp.is_empty());
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Scene string names read while the scene types are not registered.", "" } }));
		// A second unregistration finds nothing left to free.
		SceneStringNames::free();
		EXPECT_EQ(SceneStringNames::singleton, nullptr);
	}
	register_scene_types();
	ASSERT_NE(SceneStringNames::singleton, nullptr);
	EXPECT_EQ(SceneStringNames::get_singleton()->ready, StringName("ready"));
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
