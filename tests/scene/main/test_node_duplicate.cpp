#include "scene/main/node.h"

#include "tests/core/test_script_instance.h"
#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

namespace {

// A receiver of signals: any node class will do, but a method must exist.
class PingListener : public Node {
	QNCLASS(PingListener, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_ping"), &PingListener::on_ping);
	}

public:
	int pings = 0;
	void on_ping() { pings++; }
};

// Stored properties of every kind that duplication treats differently.
class Holder : public Node {
	QNCLASS(Holder, Node);

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_list", "list"), &Holder::set_list);
		ClassDB::bind_method(D_METHOD("get_list"), &Holder::get_list);
		ClassDB::bind_method(D_METHOD("set_res", "res"), &Holder::set_res);
		ClassDB::bind_method(D_METHOD("get_res"), &Holder::get_res);
		ClassDB::bind_method(D_METHOD("set_own_res", "res"), &Holder::set_own_res);
		ClassDB::bind_method(D_METHOD("get_own_res"), &Holder::get_own_res);
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "list"), "set_list", "get_list");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "res", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_res", "get_res");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "own_res", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_ALWAYS_DUPLICATE), "set_own_res", "get_own_res");
	}

public:
	Array list;
	Ref<Resource> res;
	Ref<Resource> own_res;
	void set_list(const Array &p_list) { list = p_list; }
	Array get_list() const { return list; }
	void set_res(const Ref<Resource> &p_res) { res = p_res; }
	Ref<Resource> get_res() const { return res; }
	void set_own_res(const Ref<Resource> &p_res) { own_res = p_res; }
	Ref<Resource> get_own_res() const { return own_res; }
};

class NodeDuplicate : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<Resource>();
		ClassDB::register_class<PingListener>();
		ClassDB::register_class<Holder>();
	}
};

TEST_F(NodeDuplicate, CopiesClassesNamesOrderAndStoredProperties) {
	Node *root = named("Root");
	Holder *h = memnew(Holder);
	h->set_name("Holder");
	root->add_child(named("First"));
	root->add_child(h);
	root->add_child(named("Last"));
	root->set_process_priority(7);
	root->set_pause_mode(Node::PAUSE_MODE_PROCESS);

	Ref<Resource> shared;
	shared.instance();
	Ref<Resource> own;
	own.instance();
	Array list;
	list.push_back(RefPtr(shared));
	list.push_back(3);
	h->list = list;
	h->res = shared;
	h->own_res = own;

	Node *copy = root->duplicate(0);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(u8(copy->get_name()), "Root");
	EXPECT_EQ(copy->get_process_priority(), 7);
	EXPECT_EQ(copy->get_pause_mode(), Node::PAUSE_MODE_PROCESS);
	EXPECT_EQ(child_names(copy), std::vector<std::string>({ "First", "Holder", "Last" }));
	Holder *hc = Object::cast_to<Holder>(copy->get_child(1));
	ASSERT_NE(hc, nullptr);
	// The array is a copy, the resources inside it are shared.
	EXPECT_EQ(hc->list.size(), 2);
	hc->list.push_back(4);
	EXPECT_EQ(h->list.size(), 2);
	EXPECT_EQ(Object::cast_to<Resource>(hc->list[0]), shared.ptr());
	EXPECT_EQ(hc->res, shared);
	// The do-not-share property got its own copy.
	ASSERT_TRUE(hc->own_res.is_valid());
	EXPECT_NE(hc->own_res, own);
	EXPECT_EQ(copy->get_parent(), nullptr);
	EXPECT_FALSE(copy->is_inside_tree());
	memdelete(copy);
	memdelete(root);
}

TEST_F(NodeDuplicate, GroupsByFlag) {
	Node *n = named("N");
	n->add_to_group("saved", true);
	n->set_process(true); // "idle_process", not persistent.

	Node *plain = n->duplicate(0);
	EXPECT_FALSE(plain->is_in_group("saved"));

	Node *grouped = n->duplicate(Node::DUPLICATE_GROUPS);
	EXPECT_TRUE(grouped->is_in_group("saved"));
	EXPECT_TRUE(grouped->is_in_group("idle_process"));
	EXPECT_EQ(grouped->get_persistent_group_count(), 1);

	Map<const Node *, Node *> map;
	Node *editor = n->duplicate_from_editor(map);
	EXPECT_TRUE(editor->is_in_group("saved"));
	EXPECT_FALSE(editor->is_in_group("idle_process"));
	ASSERT_TRUE(map.has(n));
	EXPECT_EQ(map[n], editor);

	for (Node *c : { plain, grouped, editor, n }) {
		memdelete(c);
	}
}

TEST_F(NodeDuplicate, ScriptsOnlyWithTheirFlag) {
	Node *n = named("N");
	Ref<SceneTestScript> script;
	script.instance();
	n->set_script(RefPtr(script));
	ASSERT_NE(n->get_script_instance(), nullptr);

	Node *without = n->duplicate(0);
	EXPECT_TRUE(without->get_script().is_null());
	EXPECT_EQ(without->get_script_instance(), nullptr);
	Node *with = n->duplicate(Node::DUPLICATE_SCRIPTS);
	EXPECT_EQ(Ref<Script>(with->get_script()), script);
	EXPECT_NE(with->get_script_instance(), nullptr);
	memdelete(without);
	memdelete(with);
	memdelete(n);
}

TEST_F(NodeDuplicate, ChildrenMadeByTheConstructorAreNotCopiedTwice) {
	BuilderNode *b = memnew(BuilderNode);
	b->add_child(named("Extra"));
	Node *copy = b->duplicate();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(child_names(copy), std::vector<std::string>({ "Inner", "Extra" }));
	memdelete(copy);
	memdelete(b);
}

TEST_F(NodeDuplicate, PersistentConnectionsFollowTheCopy) {
	Node *outside = memnew(PingListener);
	Node *root = named("Root");
	Node *sender = named("Sender");
	PingListener *inside = memnew(PingListener);
	inside->set_name("Inside");
	root->add_child(sender);
	root->add_child(inside);
	sender->connect("renamed", inside, "on_ping", Vector<Variant>(), Object::CONNECT_PERSIST);
	sender->connect("renamed", outside, "on_ping", Vector<Variant>(), Object::CONNECT_PERSIST);

	Node *copy = root->duplicate();
	ASSERT_NE(copy, nullptr);
	Node *sender_copy = copy->get_node(NodePath("Sender"));
	PingListener *inside_copy = Object::cast_to<PingListener>(copy->get_node(NodePath("Inside")));
	ASSERT_NE(inside_copy, nullptr);
	EXPECT_TRUE(sender_copy->is_connected("renamed", inside_copy, "on_ping"));
	EXPECT_FALSE(sender_copy->is_connected("renamed", inside, "on_ping"));
	EXPECT_TRUE(sender_copy->is_connected("renamed", outside, "on_ping"));

	Node *no_signals = root->duplicate(Node::DUPLICATE_GROUPS);
	List<Object::Connection> conns;
	no_signals->get_node(NodePath("Sender"))->get_all_signal_connections(&conns);
	EXPECT_EQ(conns.size(), 0);

	// Connections made without the persistent flag are never copied.
	Node *plain_sender = named("Plain");
	plain_sender->connect("renamed", outside, "on_ping");
	Node *plain_copy = plain_sender->duplicate();
	List<Object::Connection> plain_conns;
	plain_copy->get_all_signal_connections(&plain_conns);
	EXPECT_EQ(plain_conns.size(), 0);

	for (Node *n : { copy, no_signals, root, plain_copy, plain_sender, outside }) {
		memdelete(n);
	}
}

// A node whose class cannot be made by name fails the whole copy.
class Unlisted : public Node {
	QNCLASS(Unlisted, Node);
};

TEST_F(NodeDuplicate, FailedChildDeletesThePartialCopy) {
	const int32_t orphans = Node::orphan_node_count.get();
	Node *root = named("Root");
	Node *mid = named("Mid");
	root->add_child(mid);
	mid->add_child(named("Done"));
	Unlisted *bad = memnew(Unlisted);
	bad->set_name("Bad");
	mid->add_child(bad);
	ErrorCapture errors;
	EXPECT_EQ(root->duplicate(), nullptr);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "Class 'Unlisted' or its base class cannot be instantiated.");
	EXPECT_EQ(Node::orphan_node_count.get(), orphans + 4);
	memdelete(root);
}

TEST_F(NodeDuplicate, DeepBranchIsCopiedWithoutRecursion) {
	Node *root = named("Root");
	Node *last = root;
	const int depth = 50000;
	for (int i = 0; i < depth; i++) {
		Node *n = memnew(Node);
		last->_add_child_nocheck(n, StringName("N"));
		last = n;
	}
	Node *copy = root->duplicate(0);
	ASSERT_NE(copy, nullptr);
	int copied = 0;
	for (Node *n = copy; n->get_child_count(); n = n->get_child(0)) {
		copied++;
	}
	EXPECT_EQ(copied, depth);
	// Freed from the bottom so that deletion itself stays shallow.
	for (Node *tree : { copy, root }) {
		std::vector<Node *> chain;
		for (Node *n = tree; n; n = n->get_child_count() ? n->get_child(0) : nullptr) {
			chain.push_back(n);
		}
		for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
			memdelete(*it);
		}
	}
}

} // namespace
