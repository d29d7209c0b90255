#include "core/script_debugger.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/packed_scene.h"
#include "tests/core/test_utils.h"
#include "tests/scene/main/scene_tree_fixture.h"

#include <string>
#include <vector>

// Live edits applied to the running instances of the edited scene: ids,
// the live-edit root, property sets and calls, created, instanced, removed,
// held and restored, duplicated and moved nodes, with arguments that name
// nothing, leave the instance or would make a cycle; the tree dump.

namespace {

// Records what the tree sends to the editor.
class RecordingDebugger : public ScriptDebugger {
public:
	std::vector<std::pair<std::string, Array>> messages;
	void debug(ScriptLanguage *, bool, bool) override {}
	void send_message(const String &p_message, const Array &p_args) override { messages.push_back({ p_message.utf8().get_data(), p_args }); }
	void send_error(const String &, const String &, int, const String &, const String &, ErrorHandlerType, const Vector<ScriptLanguage::StackInfo> &) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &, const Array &) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float, float, float, float) override {}
};

const char *SCENE = "res://edited.tscn";

class LiveEditTest : public TreeFixture {
protected:
	RecordingDebugger *debugger = nullptr;
	ScriptDebugger *old_debugger = nullptr;
	Node *holder = nullptr;
	Node *i1 = nullptr, *i2 = nullptr, *i3 = nullptr;

	static Node *named(const char *p_name, Node *p_parent = nullptr) {
		Node *n = memnew(Node);
		n->set_name(p_name);
		if (p_parent) {
			p_parent->add_child(n);
		}
		return n;
	}
	// An instance of the edited scene: I { A { B }, C }.
	static Node *instance(const char *p_name) {
		Node *i = named(p_name);
		i->set_filename(SCENE);
		Node *a = named("A", i);
		named("B", a);
		named("C", i);
		return i;
	}

	void SetUp() override {
		old_debugger = ScriptDebugger::get_singleton();
		debugger = new RecordingDebugger;
		TreeFixture::SetUp();
		i1 = instance("I1");
		i2 = instance("I2");
		i3 = instance("I3");
		holder = named("Holder");
		root()->add_child(i1);
		root()->add_child(i2);
		holder->add_child(i3);
		root()->add_child(holder);
		tree->_live_edit_root_func(NodePath("/root"), SCENE);
		tree->_live_edit_node_path_func(NodePath("A"), 1);
		tree->_live_edit_node_path_func(NodePath("A/B"), 2);
	}
	void TearDown() override {
		TreeFixture::TearDown();
		delete debugger;
		ScriptDebugger::singleton = old_debugger;
	}
	// The editor hint of the node at a path in each instance ("-" when absent).
	std::vector<std::string> metas(const char *p_path) {
		std::vector<std::string> out;
		for (Node *i : { i1, i2, i3 }) {
			Node *n = i->get_node_or_null(NodePath(p_path));
			out.push_back(n && n->has_meta("m") ? u8(String(n->get_meta("m"))) : "-");
		}
		return out;
	}
	static std::vector<std::string> children(Node *p_node) {
		std::vector<std::string> out;
		for (int i = 0; i < p_node->get_child_count(); i++) {
			out.push_back(u8(p_node->get_child(i)->get_name()));
		}
		return out;
	}
	typedef std::vector<std::string> Names;
	void set_meta_on(int p_id, const char *p_value) { tree->_live_edit_node_call_func(p_id, "set_meta", "m", p_value, Variant(), Variant(), Variant(), Variant(), Variant(), Variant()); }
};

TEST_F(LiveEditTest, EditsReachTheInstancesBelowTheRoot) {
	set_meta_on(1, "all");
	EXPECT_EQ(metas("A"), (Names{ "all", "all", "all" }));

	// Below Holder only I3; the instance named as the root itself is not
	// below it.
	tree->_live_edit_root_func(NodePath("/root/Holder"), SCENE);
	set_meta_on(1, "holder");
	EXPECT_EQ(metas("A"), (Names{ "all", "all", "holder" }));
	tree->_live_edit_root_func(NodePath("/root/Holder/I3"), SCENE);
	set_meta_on(1, "none");
	EXPECT_EQ(metas("A"), (Names{ "all", "all", "holder" }));

	// A root that names no node: every instance.
	tree->_live_edit_root_func(NodePath("/root/Nowhere"), SCENE);
	tree->_live_edit_node_set_func(2, "editor_description", "set");
	for (Node *i : { i1, i2, i3 }) {
		EXPECT_EQ(u8(String(i->get_node(NodePath("A/B"))->get("editor_description"))), "set");
	}

	// Another scene, an unknown id: nothing.
	tree->_live_edit_root_func(NodePath("/root"), "res://other.tscn");
	set_meta_on(1, "other");
	tree->_live_edit_root_func(NodePath("/root"), SCENE);
	set_meta_on(99, "unknown");
	EXPECT_EQ(metas("A"), (Names{ "all", "all", "holder" }));
}

TEST_F(LiveEditTest, APathMissingInSomeInstancesSkipsOnlyThose) {
	memdelete(i2->get_node(NodePath("A/B")));
	set_meta_on(2, "x");
	EXPECT_EQ(metas("A/B"), (Names{ "x", "-", "x" }));
	// Paths out of the instance are not followed: the tree's root stays.
	tree->_live_edit_node_path_func(NodePath(".."), 3);
	tree->_live_edit_node_call_func(3, "queue_free", Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant());
	tree->_live_edit_remove_node_func(NodePath("../Holder"));
	tree->idle(0.01);
	EXPECT_EQ(holder->get_parent(), root());
	EXPECT_EQ(root()->get_child_count(), 3);
}

TEST_F(LiveEditTest, CallsStopAtTheFirstNilArgument) {
	tree->_live_edit_node_call_func(1, "add_to_group", "g", true, Variant(), "ignored", Variant(), Variant(), Variant(), Variant());
	for (Node *i : { i1, i2, i3 }) {
		EXPECT_TRUE(i->get_node(NodePath("A"))->is_in_group("g"));
	}
}

TEST_F(LiveEditTest, CreatingMakesNodesOnlyAndInstancingLoadsFirst) {
	tree->_live_edit_create_node_func(NodePath("A"), "Node", "New");
	for (Node *i : { i1, i2, i3 }) {
		EXPECT_EQ(children(i->get_node(NodePath("A"))), (Names{ "B", "New" }));
	}
	// Not node classes, unknown classes: nothing is made (and nothing
	// leaks, nor does a second main loop replace this tree).
	for (const char *type : { "Object", "Reference", "SceneTree", "NoSuchClass", "" }) {
		tree->_live_edit_create_node_func(NodePath("A"), type, "Bad");
	}
	EXPECT_EQ(SceneTree::get_singleton(), tree);
	EXPECT_EQ(children(i1->get_node(NodePath("A"))), (Names{ "B", "New" }));

	// A packed scene already loaded is instanced into each instance.
	Node *src = named("Packed");
	named("Inner", src)->set_owner(src);
	Ref<PackedScene> ps;
	ps.instance();
	ASSERT_EQ(ps->pack(src), OK);
	memdelete(src);
	ps->set_path("res://live_edit_packed.tscn");
	tree->_live_edit_instance_node_func(NodePath("C"), "res://live_edit_packed.tscn", "Made");
	for (Node *i : { i1, i2, i3 }) {
		EXPECT_TRUE(i->has_node(NodePath("C/Made/Inner")));
	}
	ErrorCapture errors;
	tree->_live_edit_instance_node_func(NodePath("C"), "res://missing_scene.tscn", "None");
	EXPECT_FALSE(i1->has_node(NodePath("C/None")));
}

TEST_F(LiveEditTest, RemoveAndKeepThenRestore) {
	Node *held_b = i1->get_node(NodePath("A/B"));
	held_b->set_meta("m", "kept");
	tree->_live_edit_remove_and_keep_node_func(NodePath("A/B"), 500);
	EXPECT_FALSE(i1->has_node(NodePath("A/B")));
	EXPECT_FALSE(i3->has_node(NodePath("A/B")));
	EXPECT_EQ(held_b->get_parent(), nullptr);

	// Back under C at index 0; a restore with -1 appends.
	tree->_live_edit_restore_node_func(500, NodePath("C"), 0);
	EXPECT_EQ(held_b->get_parent(), i1->get_node(NodePath("C")));
	EXPECT_EQ(held_b->get_index(), 0);
	EXPECT_EQ(u8(String(held_b->get_meta("m"))), "kept");
	// Restored once: a second restore finds nothing.
	tree->_live_edit_restore_node_func(500, NodePath("A"), -1);
	EXPECT_EQ(held_b->get_parent(), i1->get_node(NodePath("C")));

	tree->_live_edit_remove_and_keep_node_func(NodePath("C"), 600);
	tree->_live_edit_restore_node_func(600, NodePath("A"), -1);
	// C comes back whole, with the B restored into it above.
	EXPECT_EQ(children(i2->get_node(NodePath("A"))), (Names{ "C" }));
	EXPECT_TRUE(i2->has_node(NodePath("A/C/B")));
}

TEST_F(LiveEditTest, HeldNodesAreFreedWithTheirInstanceOrWhenDisplaced) {
	const ObjectID b1 = i1->get_node(NodePath("A/B"))->get_instance_id();
	const ObjectID c1 = i1->get_node(NodePath("C"))->get_instance_id();
	const ObjectID b2 = i2->get_node(NodePath("A/B"))->get_instance_id();
	const ObjectID c2 = i2->get_node(NodePath("C"))->get_instance_id();
	tree->_live_edit_remove_and_keep_node_func(NodePath("A/B"), 7);
	// A second node held under the same id: the first could never come back.
	tree->_live_edit_remove_and_keep_node_func(NodePath("C"), 7);
	EXPECT_EQ(ObjectDB::get_instance(b1), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(b2), nullptr);
	ASSERT_NE(ObjectDB::get_instance(c1), nullptr);

	// I1 leaves the tree: what it held goes with it; I2's stays.
	root()->remove_child(i1);
	EXPECT_EQ(ObjectDB::get_instance(c1), nullptr);
	EXPECT_NE(ObjectDB::get_instance(c2), nullptr);
	root()->add_child(i1);
	tree->_live_edit_restore_node_func(7, NodePath("A"), -1);
	EXPECT_EQ(children(i1->get_node(NodePath("A"))), (Names{}));
	EXPECT_EQ(children(i2->get_node(NodePath("A"))), (Names{ "C" }));
	// The instance root cannot be held for itself.
	tree->_live_edit_remove_and_keep_node_func(NodePath("."), 8);
	EXPECT_EQ(i1->get_parent(), root());
}

TEST_F(LiveEditTest, RemovingAnInstanceRootMidVisitIsSafe) {
	tree->_live_edit_remove_node_func(NodePath("A"));
	EXPECT_EQ(children(i1), (Names{ "C" }));
	// The instances themselves, in one visit.
	tree->_live_edit_remove_node_func(NodePath("."));
	EXPECT_EQ(children(root()), (Names{ "Holder" }));
	EXPECT_EQ(holder->get_child_count(), 0);
	i1 = i2 = i3 = nullptr;
	set_meta_on(1, "after");
}

TEST_F(LiveEditTest, DuplicateAndReparent) {
	// A persistent connection to a sibling is copied with the node.
	Node *a = i1->get_node(NodePath("A"));
	Node *c = i1->get_node(NodePath("C"));
	a->connect("script_changed", c, "queue_free", varray(), Object::CONNECT_PERSIST);
	tree->_live_edit_duplicate_node_func(NodePath("A"), "A2");
	EXPECT_EQ(children(i1), (Names{ "A", "C", "A2" }));
	EXPECT_TRUE(i2->has_node(NodePath("A2/B")));
	EXPECT_TRUE(i1->get_node(NodePath("A2"))->is_connected("script_changed", c, "queue_free"));

	tree->_live_edit_reparent_node_func(NodePath("A/B"), NodePath("C"), "Moved", 0);
	EXPECT_TRUE(i3->has_node(NodePath("C/Moved")));
	EXPECT_FALSE(i3->has_node(NodePath("A/B")));
	// Into its own branch, onto itself: refused, nothing moves.
	tree->_live_edit_reparent_node_func(NodePath("C"), NodePath("C/Moved"), "X", -1);
	tree->_live_edit_reparent_node_func(NodePath("C"), NodePath("C"), "X", -1);
	EXPECT_EQ(children(i2), (Names{ "A", "C", "A2" }));
	EXPECT_TRUE(i2->has_node(NodePath("C/Moved")));
}

TEST_F(LiveEditTest, ResourceEditsNeedALoadedResource) {
	Ref<Resource> res;
	res.instance();
	res->set_path("res://live_edit_res.tres");
	tree->_live_edit_res_path_func("res://live_edit_res.tres", 1);
	tree->_live_edit_res_path_func("res://not_loaded.tres", 2);
	tree->_live_edit_res_set_func(1, "resource_name", "renamed");
	tree->_live_edit_res_set_func(2, "resource_name", "nothing");
	tree->_live_edit_res_set_func(3, "resource_name", "nothing");
	EXPECT_EQ(u8(res->get_name()), "renamed");
	tree->_live_edit_res_call_func(1, "set_name", "called", Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant());
	EXPECT_EQ(u8(res->get_name()), "called");
}

TEST_F(LiveEditTest, TheTreeDumpIsPreOrderWithFourValuesPerNode) {
	root()->remove_child(holder);
	root()->remove_child(i2);
	// root { I1 { A { B }, C } }
	tree->_debugger_request_tree();
	ASSERT_EQ(debugger->messages.size(), 1u);
	EXPECT_EQ(debugger->messages[0].first, "scene_tree");
	const Array &arr = debugger->messages[0].second;
	ASSERT_EQ(arr.size(), 4 * 5);
	const char *names[] = { "root", "I1", "A", "B", "C" };
	const int counts[] = { 1, 2, 1, 0, 0 };
	Node *nodes[] = { root(), i1, i1->get_node(NodePath("A")), i1->get_node(NodePath("A/B")), i1->get_node(NodePath("C")) };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(int(arr[i * 4]), counts[i]);
		EXPECT_EQ(u8(String(arr[i * 4 + 1])), names[i]);
		EXPECT_EQ(u8(String(arr[i * 4 + 2])), i == 0 ? "Viewport" : "Node");
		EXPECT_EQ(ObjectID(uint64_t(arr[i * 4 + 3])), nodes[i]->get_instance_id());
	}
	memdelete(holder);
	memdelete(i2);
	i2 = i3 = nullptr;
}

} // namespace
