#include "scene/main/scene_tree.h"

#include "tests/core/test_bindings.h"
#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

namespace {

using C = BoundMethod;

TEST(SceneTreeBindings, MethodsInRegistrationOrder) {
	const C::Constness K = C::CONST;
	const C::Constness N = C::NOT_CONST;
	const std::vector<BoundMethod> expected = {
		{ "get_root", {}, {}, K },
		{ "has_group", { "name" }, {}, K },
		{ "set_auto_accept_quit", { "enabled" }, {}, N },
		{ "is_auto_accept_quit", {}, {}, K },
		{ "set_quit_on_go_back", { "enabled" }, {}, N },
		{ "is_quit_on_go_back", {}, {}, K },
		{ "set_debug_collisions_hint", { "enable" }, {}, N },
		{ "is_debugging_collisions_hint", {}, {}, K },
		{ "set_debug_navigation_hint", { "enable" }, {}, N },
		{ "is_debugging_navigation_hint", {}, {}, K },
		{ "set_edited_scene_root", { "scene" }, {}, N },
		{ "get_edited_scene_root", {}, {}, K },
		{ "set_pause", { "enable" }, {}, N },
		{ "is_paused", {}, {}, K },
		{ "set_input_as_handled", {}, {}, N },
		{ "is_input_handled", {}, {}, N },
		{ "create_timer", { "time_sec", "pause_mode_process" }, { true }, N },
		{ "create_tween", {}, {}, N },
		{ "get_processed_tweens", {}, {}, N },
		{ "get_node_count", {}, {}, K },
		{ "get_frame", {}, {}, K },
		{ "quit", { "exit_code" }, { -1 }, N },
		{ "set_screen_stretch", { "mode", "aspect", "minsize", "scale" }, { 1 }, N },
		{ "set_physics_interpolation_enabled", { "enabled" }, {}, N },
		{ "is_physics_interpolation_enabled", {}, {}, K },
		{ "queue_delete", { "obj" }, {}, N },
		{ "call_group_flags", { "flags", "group", "method" }, {}, N },
		{ "notify_group_flags", { "call_flags", "group", "notification" }, {}, N },
		{ "set_group_flags", { "call_flags", "group", "property", "value" }, {}, N },
		{ "call_group", { "group", "method" }, {}, N },
		{ "notify_group", { "group", "notification" }, {}, N },
		{ "set_group", { "group", "property", "value" }, {}, N },
		{ "get_nodes_in_group", { "group" }, {}, N },
		{ "set_current_scene", { "child_node" }, {}, N },
		{ "get_current_scene", {}, {}, K },
		{ "change_scene", { "path" }, {}, N },
		{ "change_scene_to", { "packed_scene" }, {}, N },
		{ "reload_current_scene", {}, {}, N },
		{ "_change_scene", { "arg0" }, {}, N },
		{ "set_multiplayer", { "multiplayer" }, {}, N },
		{ "get_multiplayer", {}, {}, K },
		{ "set_multiplayer_poll_enabled", { "enabled" }, {}, N },
		{ "is_multiplayer_poll_enabled", {}, {}, K },
		{ "set_network_peer", { "peer" }, {}, N },
		{ "get_network_peer", {}, {}, K },
		{ "is_network_server", {}, {}, K },
		{ "has_network_peer", {}, {}, K },
		{ "get_network_connected_peers", {}, {}, K },
		{ "get_network_unique_id", {}, {}, K },
		{ "get_rpc_sender_id", {}, {}, K },
		{ "set_refuse_new_network_connections", { "refuse" }, {}, N },
		{ "is_refusing_new_network_connections", {}, {}, K },
		{ "_network_peer_connected", { "arg0" }, {}, N },
		{ "_network_peer_disconnected", { "arg0" }, {}, N },
		{ "_connected_to_server", {}, {}, N },
		{ "_connection_failed", {}, {}, N },
		{ "_server_disconnected", {}, {}, N },
		{ "set_use_font_oversampling", { "enable" }, {}, N },
		{ "is_using_font_oversampling", {}, {}, K },
	};
	expect_bound_methods("SceneTree", expected);
}

TEST(SceneTreeBindings, PropertiesSignalsAndConstants) {
	// Reading the class defaults makes a tree, which reads the settings.
	SettingsScope settings;
	List<PropertyInfo> props;
	ClassDB::get_property_list("SceneTree", &props, true);
	std::vector<std::string> got;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		got.push_back(u8(p.name) + " " + u8(Variant::get_type_name(p.type)) + " " + std::to_string(p.hint) + " " + u8(p.hint_string) + " " + std::to_string(p.usage) + " " + u8(ClassDB::get_property_setter("SceneTree", p.name)) + " " + u8(ClassDB::get_property_getter("SceneTree", p.name)));
	}
	const std::string D = " 0  " + std::to_string(PROPERTY_USAGE_DEFAULT) + " ";
	const std::string R = " " + std::to_string(PROPERTY_HINT_RESOURCE_TYPE) + " ";
	EXPECT_EQ(got, (std::vector<std::string>{
	                   "auto_accept_quit bool" + D + "set_auto_accept_quit is_auto_accept_quit",
	                   "quit_on_go_back bool" + D + "set_quit_on_go_back is_quit_on_go_back",
	                   "debug_collisions_hint bool" + D + "set_debug_collisions_hint is_debugging_collisions_hint",
	                   "debug_navigation_hint bool" + D + "set_debug_navigation_hint is_debugging_navigation_hint",
	                   "paused bool" + D + "set_pause is_paused",
	                   "refuse_new_network_connections bool" + D + "set_refuse_new_network_connections is_refusing_new_network_connections",
	                   "use_font_oversampling bool" + D + "set_use_font_oversampling is_using_font_oversampling",
	                   "edited_scene_root Object" + R + "Node 0 set_edited_scene_root get_edited_scene_root",
	                   "current_scene Object" + R + "Node 0 set_current_scene get_current_scene",
	                   "network_peer Object" + R + "NetworkedMultiplayerPeer 0 set_network_peer get_network_peer",
	                   "root Object" + R + "Node 0  get_root",
	                   "multiplayer Object" + R + "MultiplayerAPI 0 set_multiplayer get_multiplayer",
	                   "multiplayer_poll bool" + D + "set_multiplayer_poll_enabled is_multiplayer_poll_enabled",
	                   "physics_interpolation bool" + D + "set_physics_interpolation_enabled is_physics_interpolation_enabled",
	               }));
	bool valid = false;
	const Variant refuse = ClassDB::class_get_default_property_value("SceneTree", "refuse_new_network_connections", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(refuse.get_type(), Variant::BOOL);
	EXPECT_FALSE(bool(refuse));

	List<MethodInfo> signals;
	ClassDB::get_signal_list("SceneTree", &signals, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		std::string line = u8(E->get().name);
		for (int i = 0; i < E->get().arguments.size(); i++) {
			line += " " + u8(E->get().arguments[i].name);
		}
		names.push_back(line);
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "connected_to_server", "connection_failed", "files_dropped files screen", "global_menu_action id meta", "idle_frame", "network_peer_connected id", "network_peer_disconnected id", "node_added node", "node_configuration_warning_changed node", "node_removed node", "node_renamed node", "physics_frame", "screen_resized", "server_disconnected", "tree_changed" }));
	MethodInfo menu;
	ASSERT_TRUE(ClassDB::get_signal("SceneTree", "global_menu_action", &menu));
	EXPECT_EQ(menu.arguments[0].type, Variant::NIL);
	EXPECT_EQ(menu.arguments[0].usage, uint32_t(PROPERTY_USAGE_NIL_MEANS_ANY));

	EXPECT_EQ(ClassDB::get_integer_constant("SceneTree", "GROUP_CALL_UNIQUE"), 4);
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("SceneTree", "GROUP_CALL_REALTIME")), "GroupCallFlags");
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("SceneTree", "STRETCH_MODE_2D")), "StretchMode");
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("SceneTree", "STRETCH_ASPECT_KEEP_HEIGHT")), "StretchAspect");
	EXPECT_EQ(ClassDB::get_integer_constant("SceneTree", "STRETCH_ASPECT_KEEP_HEIGHT"), 3);
	MethodBind *stretch = ClassDB::get_method("SceneTree", "set_screen_stretch");
	ASSERT_NE(stretch, nullptr);
	const PropertyInfo mode = stretch->get_argument_info(0);
	EXPECT_EQ(u8(mode.class_name), "SceneTree.StretchMode");
	EXPECT_EQ(mode.type, Variant::INT);
}

} // namespace
