#include "scene/main/node.h"

#include "tests/core/test_bindings.h"
#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

namespace {

using C = BoundMethod;

TEST(NodeBindings, MethodsInRegistrationOrder) {
	const C::Constness K = C::CONST;
	const C::Constness N = C::NOT_CONST;
	const std::vector<BoundMethod> expected = {
		{ "add_child_below_node", { "node", "child_node", "legible_unique_name" }, { false }, N },
		{ "set_name", { "name" }, {}, N },
		{ "get_name", {}, {}, K },
		{ "add_child", { "node", "legible_unique_name" }, { false }, N },
		{ "remove_child", { "node" }, {}, N },
		{ "get_child_count", {}, {}, K },
		{ "get_children", {}, {}, K },
		{ "get_child", { "idx" }, {}, K },
		{ "has_node", { "path" }, {}, K },
		{ "get_node", { "path" }, {}, K },
		{ "get_node_or_null", { "path" }, {}, K },
		{ "get_parent", {}, {}, K },
		{ "find_node", { "mask", "recursive", "owned" }, { true, true }, K },
		{ "find_parent", { "mask" }, {}, K },
		{ "has_node_and_resource", { "path" }, {}, K },
		{ "get_node_and_resource", { "path" }, {}, N },
		{ "is_inside_tree", {}, {}, K },
		{ "is_a_parent_of", { "node" }, {}, K },
		{ "is_greater_than", { "node" }, {}, K },
		{ "get_path", {}, {}, K },
		{ "get_path_to", { "node" }, {}, K },
		{ "add_to_group", { "group", "persistent" }, { false }, N },
		{ "remove_from_group", { "group" }, {}, N },
		{ "is_in_group", { "group" }, {}, K },
		{ "move_child", { "child_node", "to_position" }, {}, N },
		{ "get_groups", {}, {}, K },
		{ "raise", {}, {}, N },
		{ "set_owner", { "owner" }, {}, N },
		{ "get_owner", {}, {}, K },
		{ "remove_and_skip", {}, {}, N },
		{ "get_index", {}, {}, K },
		{ "print_tree", {}, {}, N },
		{ "print_tree_pretty", {}, {}, N },
		{ "set_filename", { "filename" }, {}, N },
		{ "get_filename", {}, {}, K },
		{ "propagate_notification", { "what" }, {}, N },
		{ "propagate_call", { "method", "args", "parent_first" }, { Array(), false }, N },
		{ "set_physics_process", { "enable" }, {}, N },
		{ "get_physics_process_delta_time", {}, {}, K },
		{ "is_physics_processing", {}, {}, K },
		{ "get_process_delta_time", {}, {}, K },
		{ "set_process", { "enable" }, {}, N },
		{ "set_process_priority", { "priority" }, {}, N },
		{ "get_process_priority", {}, {}, K },
		{ "is_processing", {}, {}, K },
		{ "set_process_input", { "enable" }, {}, N },
		{ "is_processing_input", {}, {}, K },
		{ "set_process_unhandled_input", { "enable" }, {}, N },
		{ "is_processing_unhandled_input", {}, {}, K },
		{ "set_process_unhandled_key_input", { "enable" }, {}, N },
		{ "is_processing_unhandled_key_input", {}, {}, K },
		{ "set_pause_mode", { "mode" }, {}, N },
		{ "get_pause_mode", {}, {}, K },
		{ "can_process", {}, {}, K },
		{ "print_stray_nodes", {}, {}, N },
		{ "get_position_in_parent", {}, {}, K },
		{ "set_display_folded", { "fold" }, {}, N },
		{ "is_displayed_folded", {}, {}, K },
		{ "set_process_internal", { "enable" }, {}, N },
		{ "is_processing_internal", {}, {}, K },
		{ "set_physics_process_internal", { "enable" }, {}, N },
		{ "is_physics_processing_internal", {}, {}, K },
		{ "set_physics_interpolation_mode", { "mode" }, {}, N },
		{ "get_physics_interpolation_mode", {}, {}, K },
		{ "is_physics_interpolated", {}, {}, K },
		{ "is_physics_interpolated_and_enabled", {}, {}, K },
		{ "reset_physics_interpolation", {}, {}, N },
		{ "get_tree", {}, {}, K },
		{ "create_tween", {}, {}, N },
		{ "duplicate", { "flags" }, { 15 }, K },
		{ "replace_by", { "node", "keep_data" }, { false }, N },
		{ "set_scene_instance_load_placeholder", { "load_placeholder" }, {}, N },
		{ "get_scene_instance_load_placeholder", {}, {}, K },
		{ "get_viewport", {}, {}, K },
		{ "queue_free", {}, {}, N },
		{ "request_ready", {}, {}, N },
		{ "set_network_master", { "id", "recursive" }, { true }, N },
		{ "get_network_master", {}, {}, K },
		{ "is_network_master", {}, {}, K },
		{ "get_multiplayer", {}, {}, K },
		{ "get_custom_multiplayer", {}, {}, K },
		{ "set_custom_multiplayer", { "api" }, {}, N },
		{ "rpc_config", { "method", "mode" }, {}, N },
		{ "rset_config", { "property", "mode" }, {}, N },
		{ "_set_editor_description", { "editor_description" }, {}, N },
		{ "_get_editor_description", {}, {}, K },
		{ "_set_import_path", { "import_path" }, {}, N },
		{ "_get_import_path", {}, {}, K },
		{ "_set_property_pinned", { "property", "pinned" }, {}, N },
		{ "set_unique_name_in_owner", { "enable" }, {}, N },
		{ "is_unique_name_in_owner", {}, {}, K },
		{ "rpc", { "method" }, {} },
		{ "rpc_unreliable", { "method" }, {} },
		{ "rpc_id", { "peer_id", "method" }, {} },
		{ "rpc_unreliable_id", { "peer_id", "method" }, {} },
		{ "rset", { "property", "value" }, {}, N },
		{ "rset_id", { "peer_id", "property", "value" }, {}, N },
		{ "rset_unreliable", { "property", "value" }, {}, N },
		{ "rset_unreliable_id", { "peer_id", "property", "value" }, {}, N },
		{ "update_configuration_warning", {}, {}, N },
	};
	expect_bound_methods("Node", expected);
}

TEST(NodeBindings, PropertiesSignalsAndConstants) {
	List<PropertyInfo> props;
	ClassDB::get_property_list("Node", &props, true);
	struct Prop {
		std::string name;
		Variant::Type type;
		PropertyHint hint;
		std::string hint_string;
		uint32_t usage;
	};
	std::vector<Prop> got;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		got.push_back({ u8(E->get().name), E->get().type, E->get().hint, u8(E->get().hint_string), E->get().usage });
	}
	const std::vector<Prop> expected = {
		{ "editor_description", Variant::STRING, PROPERTY_HINT_MULTILINE_TEXT, "", 0x100002 },
		{ "_import_path", Variant::NODE_PATH, PROPERTY_HINT_NONE, "", 0x100005 },
		{ "pause_mode", Variant::INT, PROPERTY_HINT_ENUM, "Inherit,Stop,Process", PROPERTY_USAGE_DEFAULT },
		{ "physics_interpolation_mode", Variant::INT, PROPERTY_HINT_ENUM, "Inherit,Off,On", PROPERTY_USAGE_DEFAULT },
		{ "name", Variant::STRING, PROPERTY_HINT_NONE, "", 0 },
		{ "unique_name_in_owner", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR },
		{ "filename", Variant::STRING, PROPERTY_HINT_NONE, "", 0 },
		{ "owner", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Node", 0 },
		{ "multiplayer", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0 },
		{ "custom_multiplayer", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "MultiplayerAPI", 0 },
		{ "process_priority", Variant::INT, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
	};
	ASSERT_EQ(got.size(), expected.size());
	for (size_t i = 0; i < got.size(); i++) {
		SCOPED_TRACE(expected[i].name);
		EXPECT_EQ(got[i].name, expected[i].name);
		EXPECT_EQ(got[i].type, expected[i].type);
		EXPECT_EQ(got[i].hint, expected[i].hint);
		EXPECT_EQ(got[i].hint_string, expected[i].hint_string);
		EXPECT_EQ(got[i].usage, expected[i].usage);
	}

	List<MethodInfo> signals;
	ClassDB::get_signal_list("Node", &signals, true);
	std::vector<std::string> signal_names;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		signal_names.push_back(u8(E->get().name));
	}
	std::sort(signal_names.begin(), signal_names.end());
	EXPECT_EQ(signal_names, std::vector<std::string>({ "child_entered_tree", "child_exiting_tree", "ready", "renamed", "tree_entered", "tree_exited", "tree_exiting" }));
	MethodInfo entered;
	ASSERT_TRUE(ClassDB::get_signal("Node", "child_entered_tree", &entered));
	ASSERT_EQ(entered.arguments.size(), 1);
	EXPECT_EQ(u8(entered.arguments[0].name), "node");
	EXPECT_EQ(u8(entered.arguments[0].class_name), "Node");

	List<String> constants;
	ClassDB::get_integer_constant_list("Node", &constants, true);
	std::vector<std::string> constant_names;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		constant_names.push_back(u8(E->get()));
	}
	ASSERT_EQ(constant_names.size(), 42u);
	EXPECT_EQ(constant_names.front(), "NOTIFICATION_ENTER_TREE");
	EXPECT_EQ(constant_names[17], "NOTIFICATION_RESET_PHYSICS_INTERPOLATION");
	EXPECT_EQ(constant_names[31], "NOTIFICATION_APP_PAUSED");
	EXPECT_EQ(constant_names.back(), "DUPLICATE_USE_INSTANCING");
	EXPECT_EQ(ClassDB::get_integer_constant("Node", "NOTIFICATION_WM_QUIT_REQUEST"), 1006);
	EXPECT_EQ(ClassDB::get_integer_constant("Node", "NOTIFICATION_PATH_CHANGED"), 23);
	EXPECT_EQ(ClassDB::get_integer_constant("Node", "DUPLICATE_USE_INSTANCING"), 8);
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("Node", "PAUSE_MODE_PROCESS")), "PauseMode");
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("Node", "DUPLICATE_SCRIPTS")), "DuplicateFlags");
	EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("Node", "NOTIFICATION_READY")), "");

	List<MethodInfo> virtuals;
	ClassDB::get_virtual_methods("Node", &virtuals, true);
	std::vector<std::string> virtual_names;
	for (const List<MethodInfo>::Element *E = virtuals.front(); E; E = E->next()) {
		virtual_names.push_back(u8(E->get().name));
	}
	EXPECT_EQ(virtual_names, std::vector<std::string>({ "_process", "_physics_process", "_enter_tree", "_exit_tree", "_ready", "_input", "_unhandled_input", "_unhandled_key_input", "_get_configuration_warning" }));
}

TEST(NodeBindings, CallsByName) {
	Node *p = named("P");
	Node *c = named("C");
	p->call("add_child", c);
	EXPECT_EQ(c->get_parent(), p);
	EXPECT_EQ(int(p->call("get_child_count")), 1);
	EXPECT_EQ(Object::cast_to<Node>(p->call("get_node", NodePath("C"))), c);
	Array children = p->call("get_children");
	ASSERT_EQ(children.size(), 1);
	EXPECT_EQ(Object::cast_to<Node>(children[0]), c);

	// "name", "filename" and "owner" are neither stored nor shown, yet
	// reachable by name.
	p->set("name", "Renamed");
	EXPECT_EQ(text(p->get("name")), "Renamed");
	c->set("owner", p);
	EXPECT_EQ(c->get_owner(), p);
	p->set("filename", "res://p.tscn");
	EXPECT_EQ(text(p->get("filename")), "res://p.tscn");
	p->set("process_priority", 3);
	EXPECT_EQ(p->get_process_priority(), 3);

	// duplicate() without arguments copies groups (flags 15). Those flags
	// instance a scene file, which this one is not.
	p->set("filename", "");
	p->add_to_group("g");
	Node *copy = Object::cast_to<Node>(p->call("duplicate"));
	ASSERT_NE(copy, nullptr);
	EXPECT_TRUE(copy->is_in_group("g"));
	memdelete(copy);

	// A Node converts from a value; other objects do not.
	Variant v = p;
	EXPECT_EQ(v.operator Node *(), p);
	Object *plain = memnew(Object);
	EXPECT_EQ(Variant(plain).operator Node *(), nullptr);
	memdelete(plain);
	memdelete(p);
}

TEST(NodeBindings, PropagateCallReachesDeepestFirst) {
	Node *root = named("Root");
	Node *child = named("Child");
	root->add_child(child);
	child->add_child(named("Leaf"));
	root->add_to_group("x");
	// "remove_from_group" exists on every node: called bottom-up the leaf
	// and the child fail (not in the group) before the root succeeds.
	ErrorCapture errors;
	Array args;
	args.push_back("x");
	root->propagate_call("remove_from_group", args);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_FALSE(root->is_in_group("x"));
	memdelete(root);
}

TEST(NodeBindings, StrayNodesAreListed) {
	Node *stray = named("Stray");
	Node *below = named("Below");
	stray->add_child(below);
	PrintCapture printed;
	stray->call("print_stray_nodes");
	const std::string mine = std::to_string(stray->get_instance_id()) + " - Stray Node: Stray (Type: Node)";
	const std::string child = std::to_string(below->get_instance_id()) + " - Stray Node: Stray/Below (Type: Node)";
	EXPECT_NE(std::find(printed.lines.begin(), printed.lines.end(), mine), printed.lines.end());
	EXPECT_NE(std::find(printed.lines.begin(), printed.lines.end(), child), printed.lines.end());
	memdelete(stray);
}

TEST(NodeBindings, ScriptTextAndReadyCallbacks) {
	Ref<SceneTestScript> script;
	script.instance();
	script->text = "scripted";
	int readies = 0;
	script->methods["_ready"] = [&readies](const Variant **, int, Variant::CallError &) {
		readies++;
		return Variant();
	};
	script->methods["_process"] = [](const Variant **, int, Variant::CallError &) { return Variant(); };
	Node *n = named("N");
	n->set_script(RefPtr(script));
	EXPECT_EQ(u8(n->to_string()), "scripted");
	n->notification(Node::NOTIFICATION_READY);
	EXPECT_EQ(readies, 1);
	EXPECT_TRUE(n->is_processing());
	EXPECT_FALSE(n->is_physics_processing());
	memdelete(n);
}

} // namespace
