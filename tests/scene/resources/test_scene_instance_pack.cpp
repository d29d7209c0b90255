#include "scene/resources/packed_scene.h"

#include "scene/property_utils.h"
#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/scene_test_utils.h"

#include <functional>
#include <string>
#include <vector>

// Instancing packed scenes into live trees and packing live trees back:
// every edit state, the failures (with the nodes made so far freed), what
// packing leaves out for instanced and inherited scenes, and the full round
// trip through the text format.

namespace {

// A node with a few stored properties of different kinds and a signal.
class PackNode : public Node {
	QNCLASS(PackNode, Node);

public:
	int value = 0;
	float ratio = 1.0;
	Array items;
	Ref<Resource> res;
	std::vector<std::string> calls;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_ratio(float p_ratio) { ratio = p_ratio; }
	float get_ratio() const { return ratio; }
	void set_items(const Array &p_items) { items = p_items; }
	Array get_items() const { return items; }
	void set_res(const Ref<Resource> &p_res) { res = p_res; }
	Ref<Resource> get_res() const { return res; }
	void on_poke(const Variant &p_bind) { calls.push_back(u8(String(p_bind))); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &PackNode::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &PackNode::get_value);
		ClassDB::bind_method(D_METHOD("set_ratio", "ratio"), &PackNode::set_ratio);
		ClassDB::bind_method(D_METHOD("get_ratio"), &PackNode::get_ratio);
		ClassDB::bind_method(D_METHOD("set_items", "items"), &PackNode::set_items);
		ClassDB::bind_method(D_METHOD("get_items"), &PackNode::get_items);
		ClassDB::bind_method(D_METHOD("set_res", "res"), &PackNode::set_res);
		ClassDB::bind_method(D_METHOD("get_res"), &PackNode::get_res);
		ClassDB::bind_method(D_METHOD("on_poke", "bind"), &PackNode::on_poke);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "ratio"), "set_ratio", "get_ratio");
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "items"), "set_items", "get_items");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "res", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_res", "get_res");
		ADD_SIGNAL(MethodInfo("poked"));
	}
};

// Describes a tree in one text, so two trees compare in one assertion:
// per node its path, class, stored property values, persistent groups,
// owner, scene file, placeholder and editable marks, then every persistent
// connection.
void describe(const Node *p_root, const Node *p_node, std::string &r_out) {
	r_out += u8(String(p_root->get_path_to(p_node))) + " " + u8(p_node->get_class());
	List<PropertyInfo> plist;
	p_node->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			r_out += " " + u8(E->get().name) + "=" + text(p_node->get(E->get().name));
		}
	}
	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		r_out += " group:" + u8(E->get().name) + (E->get().persistent ? "" : "(transient)");
	}
	r_out += " owner:" + (p_node->get_owner() ? u8(String(p_root->get_path_to(p_node->get_owner()))) : std::string("-"));
	r_out += " file:" + u8(p_node->get_filename());
	r_out += p_node->get_scene_instance_load_placeholder() ? " placeholder" : "";
	r_out += p_root->is_editable_instance(p_node) ? " editable" : "";
	List<MethodInfo> signals;
	p_node->get_signal_list(&signals);
	for (List<MethodInfo>::Element *S = signals.front(); S; S = S->next()) {
		List<Object::Connection> conns;
		p_node->get_signal_connection_list(S->get().name, &conns);
		for (List<Object::Connection>::Element *C = conns.front(); C; C = C->next()) {
			const Node *to = Object::cast_to<Node>(C->get().target);
			r_out += " conn:" + u8(C->get().signal) + "->" + (to ? u8(String(p_root->get_path_to(to))) : std::string("?")) + "." + u8(C->get().method) + " flags=" + std::to_string(C->get().flags) + " binds=" + std::to_string(C->get().binds.size());
			for (int i = 0; i < C->get().binds.size(); i++) {
				r_out += "," + text(C->get().binds[i]);
			}
		}
	}
	r_out += "\n";
	for (int i = 0; i < p_node->get_child_count(); i++) {
		describe(p_root, p_node->get_child(i), r_out);
	}
}

std::string describe(const Node *p_root) {
	std::string out;
	describe(p_root, p_root, out);
	return out;
}

struct SceneInstanceTest : public SceneTextTest {
	SettingsScope settings;

	static void SetUpTestSuite() {
		SceneTextTest::SetUpTestSuite();
		ClassDB::register_class<PackNode>();
	}

	void TearDown() override {
		SceneState::set_disable_placeholders(false);
		SceneTextTest::TearDown();
	}

	// Saves a packed copy of p_root at p_path and returns it loaded back.
	Ref<PackedScene> save_scene(Node *p_root, const String &p_path) {
		Ref<PackedScene> ps;
		ps.instance();
		EXPECT_EQ(ps->pack(p_root), OK);
		EXPECT_EQ(ResourceSaver::save(p_path, ps), OK);
		return ResourceLoader::load(p_path, "", true);
	}
};

// Root "R" (PackNode) with "A" and "B" below it, "C" below "A".
Ref<SceneState> tree_state() {
	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("PackNode");
	const int value = s->add_name("value");
	const int root = s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	const int a = s->add_node(root, root, type, s->add_name("A"), -1, -1);
	s->add_node_property(a, value, s->add_value(7));
	s->add_node_group(a, s->add_name("g"));
	s->add_node(root, root, type, s->add_name("B"), -1, -1);
	s->add_node(a, root, type, s->add_name("C"), -1, -1);
	return s;
}

} // namespace

TEST_F(SceneInstanceTest, InstanceBuildsTheRecordedTree) {
	Ref<SceneState> s = tree_state();
	Vector<int> binds;
	binds.push_back(s->add_value("hi"));
	s->add_connection(1, 2, s->add_name("poked"), s->add_name("on_poke"), Object::CONNECT_DEFERRED, binds);
	s->add_editable_instance(NodePath("A/C"));

	Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(root, nullptr);
	const std::string props = " _import_path= pause_mode=0 physics_interpolation_mode=0 unique_name_in_owner=False process_priority=0";
	EXPECT_EQ(describe(root),
	    ". PackNode" + props + " value=0 ratio=1 items=[] res=[Object:null] script=[Object:null] owner:- file:\n" +
	        "A PackNode" + props + " value=7 ratio=1 items=[] res=[Object:null] script=[Object:null] group:g owner:. file: conn:poked->B.on_poke flags=3 binds=1,hi\n" +
	        "A/C PackNode" + props + " value=0 ratio=1 items=[] res=[Object:null] script=[Object:null] owner:. file: editable\n" +
	        "B PackNode" + props + " value=0 ratio=1 items=[] res=[Object:null] script=[Object:null] owner:. file:\n");
	memdelete(root);
}

TEST_F(SceneInstanceTest, ChildPositionsAndSubstitutes) {
	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("Node");
	const int root = s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	s->add_node(root, root, type, s->add_name("A"), -1, -1);
	s->add_node(root, root, type, s->add_name("B"), -1, -1);
	// Third child asking for position 1; a fourth asking past the end.
	s->add_node(root, root, type, s->add_name("C"), -1, 1);
	s->add_node(root, root, s->add_name("GoneClass"), s->add_name("D"), -1, 9);

	ErrorCapture capture;
	Node *r = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(child_names(r), (std::vector<std::string>{ "A", "C", "B", "D" }));
	EXPECT_EQ(u8(r->get_child(3)->get_class()), "Node");
	// The class registry reports the class, then the instancer the stand-in.
	ASSERT_EQ(capture.records.size(), 2u);
	EXPECT_EQ(capture.records[0].message, "Cannot get class 'GoneClass'.");
	EXPECT_EQ(capture.records[1].error, "Node D of type GoneClass cannot be created. A placeholder will be created instead.");
	EXPECT_EQ(capture.records[1].type, ERR_HANDLER_WARNING);
	memdelete(r);
}

TEST_F(SceneInstanceTest, BadRecordsGiveNullAndFreeWhatWasMade) {
	struct Case {
		const char *what;
		std::function<void(SceneState &)> build;
		std::string error;
		std::string message;
		size_t made; // Nodes made before the failing record.
	};
	const int orphans_before = Node::orphan_node_count.get();
	const std::vector<Case> cases = {
		{ "empty", [](SceneState &) {}, "Condition \"nc == 0\" is true. Returned: nullptr", "", 0 },
		{ "root with parent", [](SceneState &s) { s.add_node(0, -1, s.add_name("RecordingNode"), s.add_name("R"), -1, -1); },
		    "Condition \"n.parent != -1\" is true. Returned: nullptr", "Invalid scene: root node R cannot specify a parent node.", 0 },
		{ "instanced root without base", [](SceneState &s) { s.add_node(-1, -1, SceneState::TYPE_INSTANCED, s.add_name("R"), -1, -1); },
		    "Condition \"n.type == TYPE_INSTANCED && base_scene_idx < 0\" is true. Returned: nullptr", "Invalid scene: root node R in an instance, but there's no base scene.", 0 },
		{ "second root", [](SceneState &s) {
			 const int t = s.add_name("RecordingNode");
			 s.add_node(-1, -1, t, s.add_name("R"), -1, -1);
			 s.add_node(0, 0, t, s.add_name("A"), -1, -1);
			 s.add_node(-1, 0, t, s.add_name("X"), -1, -1); },
		    "Condition \"n.parent == -1\" is true. Returned: nullptr", "Invalid scene: node X does not specify its parent node.", 2 },
		{ "owner past the records", [](SceneState &s) {
			 const int t = s.add_name("RecordingNode");
			 s.add_node(-1, -1, t, s.add_name("R"), -1, -1);
			 s.add_node(0, 0, t, s.add_name("A"), -1, -1);
			 s.add_node(1, 99, t, s.add_name("X"), -1, -1); },
		    "Index n.owner & FLAG_MASK = 99 is out of bounds (nc = 3).", "", 3 },
		{ "sub-scene that is not a scene", [](SceneState &s) {
			 const int t = s.add_name("RecordingNode");
			 s.add_node(-1, -1, t, s.add_name("R"), -1, -1);
			 s.add_node(0, 0, t, s.add_name("A"), -1, -1);
			 s.add_node(0, 0, SceneState::TYPE_INSTANCED, s.add_name("S"), s.add_value(5), -1); },
		    "Condition \"!sdata.is_valid()\" is true. Returned: nullptr", "", 2 },
		{ "bind past the values", [](SceneState &s) {
			 const int t = s.add_name("RecordingNode");
			 s.add_node(-1, -1, t, s.add_name("R"), -1, -1);
			 s.add_node(5, 0, t, s.add_name("Stray"), -1, -1);
			 Vector<int> binds;
			 binds.push_back(s.add_value(1));
			 s.add_connection(0, 1, s.add_name("renamed"), s.add_name("m"), 0, binds);
			 s.clear();
			 s.add_node(-1, -1, s.add_name("RecordingNode"), s.add_name("R"), -1, -1); },
		    "", "", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<SceneState> s;
		s.instance();
		c.build(*s.ptr());
		if (c.error.empty()) {
			Node *n = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
			EXPECT_NE(n, nullptr);
			memdelete(n);
			continue;
		}
		scene_log().clear();
		ErrorCapture capture;
		EXPECT_EQ(s->instance(SceneState::GEN_EDIT_STATE_DISABLED), nullptr);
		ASSERT_EQ(capture.records.size(), 1u);
		EXPECT_EQ(capture.records[0].error, c.error);
		EXPECT_EQ(capture.records[0].message, c.message);
		// Every node made before the failure was freed.
		EXPECT_EQ(Node::orphan_node_count.get(), orphans_before);
		size_t destroyed = 0;
		for (const std::string &line : scene_log()) {
			destroyed += line.find(" destroyed") != std::string::npos;
		}
		EXPECT_EQ(destroyed, c.made);
	}
}

TEST_F(SceneInstanceTest, MissingNodesOfInstancesAndVanishedParents) {
	// A sub-scene with one inner child "In".
	Node *sub = memnew(PackNode);
	sub->set_name("Sub");
	Node *in = named("In");
	sub->add_child(in);
	in->set_owner(sub);
	Ref<PackedScene> sub_scene = save_scene(sub, "res://sub.tscn");
	memdelete(sub);
	ASSERT_TRUE(sub_scene.is_valid());

	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("Node");
	const int root = s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	const int si = s->add_node(root, root, SceneState::TYPE_INSTANCED, s->add_name("S"), s->add_value(var(sub_scene)), -1);
	// An inner node that the sub-scene no longer has, with a child by class.
	const int gone = s->add_node(si, -1, SceneState::TYPE_INSTANCED, s->add_name("Gone"), -1, 0);
	s->add_node(gone, root, type, s->add_name("Orphan"), -1, -1);
	// A node under a parent named by a path that does not resolve.
	s->add_node(s->add_node_path(NodePath("S/Lost/Deep")), root, type, s->add_name("K"), -1, -1);
	s->set_path("res://main.tscn");

	ErrorCapture capture;
	const int orphans_before = Node::orphan_node_count.get();
	Node *r = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(Node::orphan_node_count.get(), orphans_before + 4); // R, S, In, K: the stray is gone.
	ASSERT_EQ(capture.records.size(), 2u);
	EXPECT_EQ(capture.records[0].error, "Node 'S/Gone' was modified from inside an instance, but it has vanished.");
	EXPECT_EQ(capture.records[1].error, "Parent path 'S/Lost/Deep' for node 'K' has vanished when instancing: 'res://main.tscn'.");
	EXPECT_EQ(child_names(r), (std::vector<std::string>{ "S", "S@Lost@Deep@K" }));
	EXPECT_EQ(u8(r->get_child(0)->get_filename()), "res://sub.tscn");
	EXPECT_EQ(child_names(r->get_child(0)), (std::vector<std::string>{ "In" }));
	memdelete(r);
}

TEST_F(SceneInstanceTest, EditStatesCopyValuesAndLocalResources) {
	Ref<Resource> local;
	local.instance();
	local->set_local_to_scene(true);
	Array shared_items;
	shared_items.push_back(1);

	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("PackNode");
	const int res = s->add_name("res");
	const int items = s->add_name("items");
	const int root = s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	s->add_node_property(root, items, s->add_value(shared_items));
	s->add_node_property(root, res, s->add_value(var(local)));
	const int a = s->add_node(root, root, type, s->add_name("A"), -1, -1);
	s->add_node_property(a, res, s->add_value(var(local)));

	Ref<PackedScene> ps;
	ps.instance();
	ps->replace_state(s);
	ps->set_path("res://edit.tscn");

	struct Case {
		PackedScene::GenEditState state;
		bool arrays_shared;
		bool resource_copied;
		bool state_recorded;
	};
	const Case cases[] = {
		{ PackedScene::GEN_EDIT_STATE_DISABLED, true, true, false },
		{ PackedScene::GEN_EDIT_STATE_INSTANCE, false, true, true },
		{ PackedScene::GEN_EDIT_STATE_MAIN, true, false, true },
		{ PackedScene::GEN_EDIT_STATE_MAIN_INHERITED, true, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.state));
		PackNode *one = Object::cast_to<PackNode>(ps->instance(c.state));
		PackNode *two = Object::cast_to<PackNode>(ps->instance(c.state));
		ASSERT_TRUE(one && two);
		PackNode *one_a = Object::cast_to<PackNode>(one->get_child(0));
		EXPECT_EQ(u8(one->get_filename()), "res://edit.tscn");
		EXPECT_EQ(one->get_scene_instance_state().is_valid(), c.state_recorded);
		// Arrays: shared with the packed value unless copied for the editor.
		one->items.push_back(2);
		EXPECT_EQ(two->items.size(), c.arrays_shared ? 2 : 1);
		one->items.resize(1);
		// One copy per instance, used by every node of that instance.
		EXPECT_EQ(one->res == one_a->res, true);
		EXPECT_EQ(one->res != local, c.resource_copied);
		EXPECT_EQ(one->res != two->res, c.resource_copied);
		if (c.resource_copied) {
			EXPECT_EQ(one->res->get_local_scene(), one);
		}
		memdelete(one);
		memdelete(two);
	}
	ps->set_path("res://edit.tscn::1");
	Node *n = ps->instance();
	EXPECT_EQ(u8(n->get_filename()), "");
	memdelete(n);
}

TEST_F(SceneInstanceTest, PlaceholdersKeepTheirPathOrLoadTheScene) {
	Node *sub = named("Sub");
	sub->add_child(named("In"));
	sub->get_child(0)->set_owner(sub);
	ASSERT_TRUE(save_scene(sub, "res://sub.tscn").is_valid());
	memdelete(sub);

	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("Node");
	const int root = s->add_node(-1, -1, type, s->add_name("R"), -1, -1);
	s->add_node(root, root, SceneState::TYPE_INSTANCED, s->add_name("P"), s->add_value("res://sub.tscn") | SceneState::FLAG_PLACEHOLDER, -1);

	Node *r = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(r, nullptr);
	Node *p = r->get_child(0);
	EXPECT_TRUE(p->get_scene_instance_load_placeholder());
	ASSERT_TRUE(p->is_class("InstancePlaceholder"));
	EXPECT_EQ(text(p->call("get_instance_path")), "res://sub.tscn");
	EXPECT_EQ(u8(p->get_filename()), "res://sub.tscn");
	EXPECT_EQ(p->get_child_count(), 0);
	memdelete(r);

	SceneState::set_disable_placeholders(true);
	r = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	ASSERT_NE(r, nullptr);
	p = r->get_child(0);
	EXPECT_TRUE(p->get_scene_instance_load_placeholder());
	EXPECT_EQ(child_names(p), (std::vector<std::string>{ "In" }));
	// Packing stores it as a placeholder again.
	Ref<SceneState> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(r), OK);
	EXPECT_TRUE(packed->is_node_instance_placeholder(1));
	EXPECT_EQ(u8(packed->get_node_instance_placeholder(1)), "res://sub.tscn");
	EXPECT_EQ(packed->get_node_count(), 2);
	memdelete(r);
}

TEST_F(SceneInstanceTest, PackStoresOnlyWhatDiffersFromDefaults) {
	PackNode *root = memnew(PackNode);
	root->set_name("Root");
	root->ratio = 1.000001; // Within the float tolerance.
	root->value = 3;
	root->add_to_group("kept", true);
	root->add_to_group("transient", false);
	PackNode *a = memnew(PackNode);
	a->set_name("A");
	root->add_child(a);
	a->set_owner(root);
	Array pins;
	pins.push_back("value");
	a->set_meta("_edit_pinned_properties_", pins);
	root->connect("poked", a, "on_poke", varray(4), Object::CONNECT_PERSIST);
	root->connect("renamed", a, "on_poke"); // Not persistent: not stored.
	Node *not_owned = named("Loose");
	root->add_child(not_owned);

	Ref<SceneState> s;
	s.instance();
	ASSERT_EQ(s->pack(root), OK);
	Dictionary d = s->get_bundled_scene();
	// Names and values in the order of first use; a method before its signal.
	EXPECT_EQ(text(d["names"]), "[Root, value, kept, PackNode, A, __meta__, on_poke, poked]");
	EXPECT_EQ(text(d["variants"]), "[3, 0, {_edit_pinned_properties_:[value]}, 4]");
	// Root: no parent, owner or position; A: value 0 kept by the pin.
	EXPECT_EQ(elements(PoolVector<int>(d["nodes"])), (std::vector<int>{ -1, -1, 3, 0, -1, 1, 1, 0, 1, 2, //
	                                                     0, 0, 3, 4, -1, 2, 1, 1, 5, 2, 0 }));
	EXPECT_EQ(elements(PoolVector<int>(d["conns"])), (std::vector<int>{ 0, 1, 7, 6, Object::CONNECT_PERSIST, 1, 3 }));
	EXPECT_EQ(u8(String(s->get_node_path(1))), "./A");
	EXPECT_TRUE(s->is_connection(0, "poked", 1, "on_poke"));
	EXPECT_FALSE(s->is_connection(0, "renamed", 1, "on_poke"));
	EXPECT_TRUE(s->has_connection(NodePath("."), "poked", NodePath("./A"), "on_poke"));
	EXPECT_TRUE(s->is_node_in_group(0, "kept"));
	EXPECT_FALSE(s->is_node_in_group(0, "transient"));

	// The dictionary reads back into the same state.
	Ref<SceneState> back;
	back.instance();
	back->set_bundled_scene(d);
	EXPECT_EQ(text(back->get_bundled_scene()), text(d));

	ErrorCapture capture;
	EXPECT_EQ(s->pack(nullptr), ERR_INVALID_PARAMETER);
	ASSERT_EQ(capture.records.size(), 1u);
	EXPECT_EQ(capture.records[0].error, "Parameter \"p_scene\" is null.");
	memdelete(root);
}

TEST_F(SceneInstanceTest, PackingAnInstancedSceneStoresOnlyDifferences) {
	// sub.tscn: "Sub" with inner "In" in group "inner", In.poked -> Sub.on_poke.
	PackNode *sub = memnew(PackNode);
	sub->set_name("Sub");
	PackNode *in = memnew(PackNode);
	in->set_name("In");
	sub->add_child(in);
	in->set_owner(sub);
	in->add_to_group("inner", true);
	in->value = 5;
	in->connect("poked", sub, "on_poke", Vector<Variant>(), Object::CONNECT_PERSIST);
	Ref<PackedScene> sub_scene = save_scene(sub, "res://sub.tscn");
	memdelete(sub);
	ASSERT_TRUE(sub_scene.is_valid());

	// main.tscn: "Main" with the sub-scene as "S".
	Node *main = named("Main");
	Node *s_node = sub_scene->instance(PackedScene::GEN_EDIT_STATE_INSTANCE);
	s_node->set_name("S");
	main->add_child(s_node);
	s_node->set_owner(main);
	Ref<PackedScene> main_scene = save_scene(main, "res://main.tscn");
	memdelete(main);
	ASSERT_TRUE(main_scene.is_valid());
	Ref<SceneState> ms = main_scene->get_state();
	ASSERT_EQ(ms->get_node_count(), 2);
	EXPECT_EQ(ms->get_node_type(1), StringName());
	EXPECT_EQ(ms->get_node_instance(1), sub_scene);
	EXPECT_EQ(ms->get_node_property_count(1), 0);
	EXPECT_EQ(ms->get_connection_count(), 0);

	// Instanced for the editor, with the sub-scene made editable and its
	// inner node changed once, given nothing the sub-scene already has.
	Node *edited = main_scene->instance(PackedScene::GEN_EDIT_STATE_MAIN);
	ASSERT_NE(edited, nullptr);
	Node *s_in = edited->get_node(NodePath("S/In"));
	Node *s_root = edited->get_node(NodePath("S"));
	edited->set_editable_instance(s_root, true);
	Object::cast_to<PackNode>(s_in)->value = 9;
	s_in->add_to_group("inner", true);
	Node *added = named("Added");
	s_in->add_child(added);
	added->set_owner(edited);

	// The states stack of the inner node names the sub-scene's record.
	bool instanced_by_owner = false;
	Vector<SceneState::PackState> stack = PropertyUtils::get_node_states_stack(s_in, edited, &instanced_by_owner);
	ASSERT_EQ(stack.size(), 1);
	EXPECT_EQ(stack[0].state, sub_scene->get_state());
	EXPECT_EQ(stack[0].node, 1);
	EXPECT_TRUE(instanced_by_owner);
	bool valid = false;
	EXPECT_EQ(int(PropertyUtils::get_property_default_value(s_in, "value", &valid, nullptr, false, edited)), 5);
	EXPECT_TRUE(valid);

	Ref<SceneState> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(edited), OK);
	ASSERT_EQ(packed->get_node_count(), 4);
	EXPECT_EQ(u8(String(packed->get_node_path(2))), "./S/In");
	EXPECT_EQ(packed->get_node_type(2), StringName());
	EXPECT_EQ(packed->get_node_index(2), 0);
	ASSERT_EQ(packed->get_node_property_count(2), 1);
	EXPECT_EQ(packed->get_node_property_name(2, 0), StringName("value"));
	EXPECT_EQ(int(packed->get_node_property_value(2, 0)), 9);
	EXPECT_EQ(packed->get_node_groups(2).size(), 0);
	EXPECT_EQ(u8(String(packed->get_node_path(3))), "./S/In/Added");
	EXPECT_EQ(packed->get_connection_count(), 0);
	EXPECT_EQ(text(Variant(packed->get_editable_instances().size())), "1");
	EXPECT_EQ(packed->get_editable_instances()[0], NodePath("S"));
	memdelete(edited);

	// A sub-scene file that is gone makes packing fail and empties the state.
	Node *again = main_scene->instance(PackedScene::GEN_EDIT_STATE_DISABLED);
	again->get_child(0)->set_filename("res://deleted.tscn");
	ErrorCapture capture;
	ResourceLoader::set_abort_on_missing_resources(false);
	EXPECT_EQ(packed->pack(again), ERR_CANT_OPEN);
	EXPECT_EQ(packed->get_node_count(), 0);
	ASSERT_FALSE(capture.records.empty());
	EXPECT_EQ(capture.records.back().error, "Method failed. Returning: err");
	memdelete(again);
}

TEST_F(SceneInstanceTest, PackingAnInheritedSceneStoresOnlyDifferences) {
	PackNode *base = memnew(PackNode);
	base->set_name("Base");
	base->value = 2;
	PackNode *child = memnew(PackNode);
	child->set_name("Child");
	base->add_child(child);
	child->set_owner(base);
	child->add_to_group("g", true);
	Ref<PackedScene> base_scene = save_scene(base, "res://base.tscn");
	memdelete(base);
	ASSERT_TRUE(base_scene.is_valid());

	// The inherited scene: a root of type instanced over the base scene.
	Ref<SceneState> inh;
	inh.instance();
	inh->set_base_scene(inh->add_value(var(base_scene)));
	inh->add_node(-1, -1, SceneState::TYPE_INSTANCED, inh->add_name("Derived"), -1, -1);
	Ref<PackedScene> derived;
	derived.instance();
	derived->replace_state(inh);

	Node *edited = derived->instance(PackedScene::GEN_EDIT_STATE_MAIN_INHERITED);
	ASSERT_NE(edited, nullptr);
	EXPECT_EQ(u8(edited->get_name()), "Derived");
	EXPECT_EQ(edited->get_scene_inherited_state(), base_scene->get_state());
	Node *extra = named("Extra");
	edited->add_child(extra);
	extra->set_owner(edited);

	Ref<SceneState> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(edited), OK);
	Dictionary d = packed->get_bundled_scene();
	EXPECT_EQ(int(d["base_scene"]), 0);
	EXPECT_EQ(Ref<PackedScene>(RefPtr(Array(d["variants"])[0])), base_scene);
	// The root (no changes but its own record), Child is left out, Extra
	// is new at position 1.
	ASSERT_EQ(packed->get_node_count(), 2);
	EXPECT_EQ(packed->get_node_type(0), StringName());
	EXPECT_EQ(packed->get_node_property_count(0), 0);
	EXPECT_EQ(u8(String(packed->get_node_path(1))), "./Extra");
	EXPECT_EQ(packed->get_node_index(1), 1);
	memdelete(edited);
}

TEST_F(SceneInstanceTest, InstancePackSaveLoadInstanceGivesTheSameTree) {
	Node *sub = memnew(PackNode);
	sub->set_name("Sub");
	sub->add_child(named("In"));
	sub->get_child(0)->set_owner(sub);
	ASSERT_TRUE(save_scene(sub, "res://sub.tscn").is_valid());
	memdelete(sub);

	const std::string text_scene =
	    "[qn_scene load_steps=2 format=2]\n"
	    "\n"
	    "[ext_resource path=\"res://sub.tscn\" type=\"PackedScene\" id=1]\n"
	    "\n"
	    "[node name=\"Root\" type=\"PackNode\" groups=[\"g\"]]\n"
	    "value = 4\n"
	    "items = [ 1, \"two\", {\n\"k\": 3\n} ]\n"
	    "\n"
	    "[node name=\"A \\\"q\\\"\" type=\"PackNode\" parent=\".\"]\n"
	    "ratio = 2.5\n"
	    "\n"
	    "[node name=\"Inst\" parent=\".\" instance=ExtResource( 1 )]\n"
	    "\n"
	    "[node name=\"Deep\" type=\"Node\" parent=\"Inst/In\" index=\"0\"]\n"
	    "\n"
	    "[node name=\"Place\" parent=\".\" instance_placeholder=\"res://sub.tscn\"]\n"
	    "\n"
	    "[connection signal=\"poked\" from=\".\" to=\"A \\\"q\\\"\" method=\"on_poke\" flags=3 binds= [ \"x\", 2 ]]\n"
	    "\n"
	    "[editable path=\"Inst\"]\n";
	write_file("first.tscn", text_scene);
	// As in the editor, which loads placeholder sub-scenes in full.
	SceneState::set_disable_placeholders(true);
	Ref<PackedScene> first = ResourceLoader::load("res://first.tscn");
	ASSERT_TRUE(first.is_valid());
	Node *one = first->instance(PackedScene::GEN_EDIT_STATE_MAIN);
	ASSERT_NE(one, nullptr);
	Ref<PackedScene> second = save_scene(one, "res://second.tscn");
	ASSERT_TRUE(second.is_valid());
	Node *two = second->instance(PackedScene::GEN_EDIT_STATE_MAIN);
	ASSERT_NE(two, nullptr);
	// The file path differs by design; everything else matches.
	one->set_filename("");
	two->set_filename("");
	const std::string d1 = describe(one);
	EXPECT_EQ(d1, describe(two));
	EXPECT_NE(d1.find("conn:poked->A \"q\".on_poke flags=3 binds=2,x,2"), std::string::npos) << d1;
	EXPECT_NE(d1.find("Place PackNode"), std::string::npos) << d1;
	EXPECT_NE(d1.find("Inst/In/Deep Node"), std::string::npos) << d1;
	EXPECT_NE(d1.find(" editable"), std::string::npos) << d1;
	// Saving the packed copy gives the text it came from.
	EXPECT_EQ(read_file("second.tscn"), text_scene);
	memdelete(one);
	memdelete(two);
}

TEST_F(SceneInstanceTest, DuplicateWithInstancingMakesANewInstance) {
	PackNode *sub = memnew(PackNode);
	sub->set_name("Sub");
	PackNode *in = memnew(PackNode);
	in->set_name("In");
	sub->add_child(in);
	in->set_owner(sub);
	in->value = 5;
	ASSERT_TRUE(save_scene(sub, "res://sub.tscn").is_valid());
	memdelete(sub);

	Ref<PackedScene> sub_scene = ResourceLoader::load("res://sub.tscn");
	Node *main = named("Main");
	Node *inst = sub_scene->instance();
	main->add_child(inst);
	inst->set_owner(main);
	PackNode *inner = Object::cast_to<PackNode>(inst->get_node(NodePath("In")));
	inner->value = 8; // Changed on the instance: the copy keeps it.
	Node *hidden = named("Hidden");
	inner->add_child(hidden);
	hidden->set_owner(main);

	Node *copy = inst->duplicate();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(u8(copy->get_filename()), "res://sub.tscn");
	EXPECT_EQ(child_names(copy), (std::vector<std::string>{ "In" }));
	PackNode *copy_in = Object::cast_to<PackNode>(copy->get_child(0));
	ASSERT_NE(copy_in, nullptr);
	EXPECT_EQ(copy_in->value, 8);
	EXPECT_EQ(copy_in->get_owner(), copy); // Owned as in a fresh instance.
	EXPECT_EQ(child_names(copy_in), (std::vector<std::string>{ "Hidden" }));

	// Without instancing the inner node is copied like any other.
	Node *plain = inst->duplicate(Node::DUPLICATE_GROUPS);
	EXPECT_EQ(child_names(plain), (std::vector<std::string>{ "In" }));
	memdelete(plain);
	memdelete(copy);
	memdelete(main);
}
