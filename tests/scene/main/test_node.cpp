#include "scene/main/node.h"

#include "tests/scene/scene_test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// --- the record, construction and destruction ---

TEST(NodeRecord, NewNodeHasTheInitialValues) {
	const int32_t orphans = Node::orphan_node_count.get();
	Node *n = memnew(Node);
	EXPECT_EQ(Node::orphan_node_count.get(), orphans + 1);
	EXPECT_EQ(n->get_index(), -1);
	EXPECT_EQ(n->get_position_in_parent(), -1);
	EXPECT_FALSE(n->is_inside_tree());
	EXPECT_EQ(n->get_network_master(), 1);
	EXPECT_EQ(n->get_process_priority(), 0);
	EXPECT_EQ(n->get_pause_mode(), Node::PAUSE_MODE_INHERIT);
	EXPECT_EQ(n->get_physics_interpolation_mode(), Node::PHYSICS_INTERPOLATION_MODE_INHERIT);
	EXPECT_TRUE(n->is_physics_interpolated());
	EXPECT_FALSE(n->is_processing());
	EXPECT_FALSE(n->is_physics_processing());
	EXPECT_FALSE(n->is_processing_internal());
	EXPECT_FALSE(n->is_physics_processing_internal());
	EXPECT_FALSE(n->is_processing_input());
	EXPECT_FALSE(n->is_processing_unhandled_input());
	EXPECT_FALSE(n->is_processing_unhandled_key_input());
	EXPECT_EQ(n->get_parent(), nullptr);
	EXPECT_EQ(n->get_owner(), nullptr);
	EXPECT_EQ(n->get_class(), "Node");
	EXPECT_TRUE(n->is_class("Object"));
	EXPECT_EQ(ClassDB::get_parent_class("Node"), StringName("Object"));
	memdelete(n);
	EXPECT_EQ(Node::orphan_node_count.get(), orphans);
}

TEST(NodeRecord, ChildAddedByTheConstructorIsOwnedByParent) {
	BuilderNode *b = memnew(BuilderNode);
	Node *later = memnew(Node);
	b->add_child(later);
	EXPECT_TRUE(b->inner->is_owned_by_parent());
	EXPECT_FALSE(later->is_owned_by_parent());
	memdelete(b);
}

TEST(NodeRecord, DeletingABranchDeletesChildrenLastFirst) {
	const int32_t orphans = Node::orphan_node_count.get();
	RecordingNode *a = recording("A");
	RecordingNode *b = recording("B");
	a->add_child(b);
	b->add_child(recording("D"));
	b->add_child(recording("E"));
	a->add_child(recording("C"));
	EXPECT_EQ(Node::orphan_node_count.get(), orphans + 5);
	scene_log().clear();
	memdelete(a);
	const std::vector<std::string> expected = {
		"A predelete",
		"C predelete", "C unparented", "C destroyed",
		"B predelete", "B unparented",
		"E predelete", "E unparented", "E destroyed",
		"D predelete", "D unparented", "D destroyed",
		"B destroyed",
		"A destroyed"
	};
	EXPECT_EQ(scene_log(), expected);
	EXPECT_EQ(Node::orphan_node_count.get(), orphans);
}

// A handler that deletes a child while its parent walks its children: the
// removal is refused, and the child must still leave the parent's list.
class ChildKiller : public Node {
	QNCLASS(ChildKiller, Node);

public:
	void _notification(int p_what) {
		if (p_what == 4242 && get_child_count()) {
			memdelete(get_child(0));
		}
	}
};

TEST(NodeRecord, NodeDestroyedWhileItsParentIsBusyLeavesTheParent) {
	const int32_t orphans = Node::orphan_node_count.get();
	Node *root = named("Root");
	ChildKiller *killer = memnew(ChildKiller);
	killer->set_name("Killer");
	root->add_child(killer);
	killer->add_child(named("Victim"));
	killer->add_child(named("Survivor"));

	ErrorCapture errors;
	root->propagate_notification(4242);
	const ErrorLines expected = {
		{ "Condition \"data.blocked > 0\" is true.", "Parent node is busy setting up children, remove_node() failed. Consider using call_deferred(\"remove_child\", child) instead." },
		{ "Condition \"data.parent\" is true.", "" },
	};
	EXPECT_EQ(lines(errors), expected);
	EXPECT_EQ(child_names(killer), std::vector<std::string>({ "Survivor" }));
	EXPECT_EQ(killer->get_child(0)->get_index(), 0);
	memdelete(root);
	EXPECT_EQ(Node::orphan_node_count.get(), orphans);
}

// --- adding, removing, moving ---

TEST(NodeChildren, AddChildRefusals) {
	Node *a = named("A");
	Node *b = named("B");
	Node *c = named("C");
	Node *other = named("Other");
	a->add_child(b);
	b->add_child(c);

	struct Case {
		Node *parent;
		Node *child;
		std::string condition;
		std::string message;
	};
	const Case cases[] = {
		{ a, nullptr, "Parameter \"p_child\" is null.", "" },
		{ a, a, "Condition \"p_child == this\" is true.", "Can't add child 'A' to itself." },
		{ other, c, "Condition \"p_child->data.parent\" is true.", "Can't add child 'C' to 'Other', already has a parent 'B'." },
		{ c, a, "Condition \"p_node == p_child\" is true.", "Can't add child 'A' to 'C' as it would result in a cyclic dependency since 'A' is already a parent of 'C'." },
	};
	for (const Case &k : cases) {
		ErrorCapture errors;
		k.parent->add_child(k.child);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, k.message);
	}
	EXPECT_EQ(child_names(a), std::vector<std::string>({ "B" }));
	EXPECT_EQ(child_names(b), std::vector<std::string>({ "C" }));
	EXPECT_EQ(other->get_child_count(), 0);
	memdelete(a);
	memdelete(other);
}

class BusyAdder : public Node {
	QNCLASS(BusyAdder, Node);

public:
	Node *stray = nullptr;
	void _notification(int p_what) {
		if (p_what == 4343) {
			stray = memnew(Node);
			add_child(stray);
			if (get_child_count()) {
				remove_child(get_child(0));
				move_child(get_child(0), 0);
			}
		}
	}
};

TEST(NodeChildren, BusyParentRefusesStructuralChanges) {
	BusyAdder *n = memnew(BusyAdder);
	Node *child = named("Child");
	n->add_child(child);
	ErrorCapture errors;
	n->propagate_notification(4343);
	std::vector<std::string> messages;
	for (const ErrorRecord &r : errors.records) {
		messages.push_back(r.message);
	}
	const std::vector<std::string> expected = {
		"Parent node is busy setting up children, add_node() failed. Consider using call_deferred(\"add_child\", child) instead.",
		"Parent node is busy setting up children, remove_node() failed. Consider using call_deferred(\"remove_child\", child) instead.",
		"Parent node is busy setting up children, move_child() failed. Consider using call_deferred(\"move_child\") instead (or \"popup\" if this is from a popup).",
	};
	EXPECT_EQ(messages, expected);
	EXPECT_EQ(child_names(n), std::vector<std::string>({ "Child" }));
	EXPECT_EQ(n->stray->get_parent(), nullptr);
	memdelete(n->stray);
	memdelete(n);
}

TEST(NodeChildren, RemoveChildRenumbersAndNotifiesLaterSiblings) {
	Node *p = named("P");
	RecordingNode *a = recording("A");
	RecordingNode *b = recording("B");
	RecordingNode *c = recording("C");
	p->add_child(a);
	p->add_child(b);
	p->add_child(c);
	scene_log().clear();
	p->remove_child(a);
	EXPECT_EQ(scene_log(), std::vector<std::string>({ "A unparented", "B moved", "C moved" }));
	EXPECT_EQ(b->get_index(), 0);
	EXPECT_EQ(c->get_index(), 1);
	EXPECT_EQ(a->get_parent(), nullptr);
	EXPECT_EQ(a->get_index(), -1);

	ErrorCapture errors;
	p->remove_child(a);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cannot remove child node 'A' as it is not a child of this node.");
	memdelete(a);
	memdelete(p);
}

TEST(NodeChildren, MoveChild) {
	Node *p = named("P");
	for (const char *name : { "A", "B", "C", "D" }) {
		p->add_child(recording(name));
	}
	Node *a = p->get_child(0);

	scene_log().clear();
	p->move_child(a, 2);
	EXPECT_EQ(child_names(p), std::vector<std::string>({ "B", "C", "A", "D" }));
	EXPECT_EQ(scene_log(), std::vector<std::string>({ "B moved", "C moved", "A moved" }));

	p->move_child(a, p->get_child_count()); // The count means the last place.
	EXPECT_EQ(child_names(p), std::vector<std::string>({ "B", "C", "D", "A" }));
	for (int i = 0; i < p->get_child_count(); i++) {
		EXPECT_EQ(p->get_child(i)->get_index(), i);
	}

	ErrorCapture errors;
	p->move_child(a, p->get_child_count() + 1);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Index p_to_position = 5 is out of bounds (data.children.size() + 1 = 5).");
	EXPECT_EQ(errors.last().message, "Invalid new child position: 5.");

	p->raise();               // No parent: nothing.
	p->get_child(0)->raise(); // B to the end.
	EXPECT_EQ(child_names(p), std::vector<std::string>({ "C", "D", "A", "B" }));
	memdelete(p);
}

TEST(NodeChildren, AddChildBelowNode) {
	Node *p = named("P");
	Node *a = named("A");
	p->add_child(a);
	p->add_child(named("B"));
	p->add_child_below_node(a, named("X"));
	EXPECT_EQ(child_names(p), std::vector<std::string>({ "A", "X", "B" }));

	Node *stranger = named("Stranger");
	ErrorCapture errors;
	p->add_child_below_node(stranger, named("Y"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().error, "Cannot move under node Stranger as Y does not share a parent.");
	EXPECT_EQ(child_names(p), std::vector<std::string>({ "A", "X", "B", "Y" }));
	memdelete(stranger);
	memdelete(p);
}

TEST(NodeChildren, GetChildOutOfRange) {
	Node *p = named("P");
	p->add_child(named("A"));
	ErrorCapture errors;
	EXPECT_EQ(p->get_child(-1), nullptr);
	EXPECT_EQ(p->get_child(1), nullptr);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Index p_index = -1 is out of bounds (data.children.size() = 1).");
	memdelete(p);
}

// Trees built and torn down in every order of their three links.
TEST(NodeChildren, BuiltAndTornDownInEveryOrder) {
	const int32_t orphans = Node::orphan_node_count.get();
	int order[3] = { 0, 1, 2 };
	do {
		Node *root = named("Root");
		Node *mid = named("Mid");
		Node *leaf = named("Leaf");
		Node *side = named("Side");
		for (int step : order) {
			switch (step) {
				case 0:
					root->add_child(mid);
					break;
				case 1:
					mid->add_child(leaf);
					break;
				case 2:
					root->add_child(side);
					break;
			}
		}
		EXPECT_EQ(root->get_node_or_null(NodePath("Mid/Leaf")), leaf);
		EXPECT_EQ(root->get_node_or_null(NodePath("Side")), side);
		EXPECT_EQ(Node::orphan_node_count.get(), orphans + 4);
		for (int step : order) {
			switch (step) {
				case 0:
					root->remove_child(mid);
					break;
				case 1:
					mid->remove_child(leaf);
					break;
				case 2:
					root->remove_child(side);
					break;
			}
		}
		EXPECT_EQ(root->get_child_count(), 0);
		EXPECT_EQ(mid->get_child_count(), 0);
		for (Node *n : { root, mid, leaf, side }) {
			EXPECT_EQ(n->get_parent(), nullptr);
			memdelete(n);
		}
		EXPECT_EQ(Node::orphan_node_count.get(), orphans);
	} while (std::next_permutation(order, order + 3));
}

// --- names ---

TEST(NodeNames, FastNamingUsesTheGlobalCounter) {
	Node *p = named("P");
	Node *a = memnew(Node);
	Node *b = memnew(Node);
	p->add_child(a);
	p->add_child(b);
	std::smatch ma;
	std::smatch mb;
	const std::string na = u8(a->get_name());
	const std::string nb = u8(b->get_name());
	ASSERT_TRUE(std::regex_match(na, ma, std::regex("@@([0-9]+)")));
	ASSERT_TRUE(std::regex_match(nb, mb, std::regex("@@([0-9]+)")));
	const long first = std::stol(ma[1]);
	EXPECT_EQ(std::stol(mb[1]), first + 1);

	p->add_child(named("Enemy"));
	p->add_child(named("Enemy"));
	EXPECT_EQ(u8(p->get_child(3)->get_name()), "@Enemy@" + std::to_string(first + 2));
	memdelete(p);
}

TEST(NodeNames, SerialNaming) {
	SettingsScope settings;
	struct Case {
		int separator;
		std::vector<const char *> existing;
		const char *added;
		const char *expected;
	};
	const Case cases[] = {
		{ 0, { "Enemy" }, "Enemy", "Enemy2" },
		{ 0, { "Enemy", "Enemy2" }, "Enemy", "Enemy3" },
		{ 1, { "Enemy", "Enemy 2" }, "Enemy", "Enemy 3" },
		{ 2, { "Enemy" }, "Enemy", "Enemy_2" },
		{ 3, { "Enemy" }, "Enemy", "Enemy-2" },
		{ 7, { "Enemy" }, "Enemy", "Enemy 2" },
		{ 0, { "Enemy9" }, "Enemy9", "Enemy10" },
		{ 0, { "Enemy09" }, "Enemy09", "Enemy10" },
		{ 0, { "Enemy009" }, "Enemy009", "Enemy010" },
		{ 1, { "Node2" }, "Node2", "Node2 2" },
		{ 0, { "Free" }, "Other", "Other" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.expected);
		ProjectSettings::get_singleton()->set_setting("node/name_num_separator", k.separator);
		Node *p = named("P");
		for (const char *name : k.existing) {
			p->add_child(named(name), true);
		}
		Node *added = named(k.added);
		p->add_child(added, true);
		EXPECT_EQ(u8(added->get_name()), k.expected);
		memdelete(p);
	}
}

TEST(NodeNames, HumanReadableSwitchAndClassNames) {
	SettingsScope settings;
	Node::set_human_readable_collision_renaming(true);
	Node *p = named("P");
	for (int i = 0; i < 3; i++) {
		p->add_child(named("Enemy"));
	}
	EXPECT_EQ(child_names(p), std::vector<std::string>({ "Enemy", "Enemy2", "Enemy3" }));
	Node::set_human_readable_collision_renaming(false);

	const std::pair<int, const char *> casings[] = {
		{ 0, "RecordingNode" },
		{ 1, "recordingNode" },
		{ 2, "recording_node" },
	};
	for (const auto &c : casings) {
		ProjectSettings::get_singleton()->set_setting("node/name_casing", c.first);
		RecordingNode *r = memnew(RecordingNode);
		EXPECT_EQ(u8(p->validate_child_name(r)), c.second);
		p->add_child(r, true);
		EXPECT_EQ(u8(r->get_name()), c.second);
	}
	memdelete(p);
}

TEST(NodeNames, SetName) {
	Node *p = named("P");
	RecordingNode *n = recording("Start");
	p->add_child(n);
	scene_log().clear();
	n->set_name("a/b.c");
	EXPECT_EQ(u8(n->get_name()), "abc");
	EXPECT_EQ(scene_log(), std::vector<std::string>({ "abc path_changed" }));

	ErrorCapture errors;
	n->set_name("@@");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"name == \"\"\" is true.");
	EXPECT_EQ(u8(n->get_name()), "abc");

	// A clash with a sibling gets an automatic name.
	p->add_child(named("Taken"));
	n->set_name("Taken");
	EXPECT_EQ(u8(n->get_name()).substr(0, 7), "@Taken@");
	memdelete(p);
}

// --- paths ---

class NodePaths : public ::testing::Test {
protected:
	// Root { A { A1, A2 { Deep } }, B { B1 } }
	Node *root = named("Root");
	Node *a = named("A");
	Node *a1 = named("A1");
	Node *a2 = named("A2");
	Node *deep = named("Deep");
	Node *b = named("B");
	Node *b1 = named("B1");

	void SetUp() override {
		root->add_child(a);
		a->add_child(a1);
		a->add_child(a2);
		a2->add_child(deep);
		root->add_child(b);
		b->add_child(b1);
	}
	void TearDown() override { memdelete(root); }
};

TEST_F(NodePaths, GetNodeRelative) {
	EXPECT_EQ(root->get_node(NodePath("A/A2/Deep")), deep);
	EXPECT_EQ(deep->get_node(NodePath("../../../B/B1")), b1);
	EXPECT_EQ(a->get_node(NodePath(".")), a);
	EXPECT_EQ(a->get_node(NodePath("./A1")), a1);
	EXPECT_EQ(root->get_node_or_null(NodePath("..")), nullptr);
	EXPECT_EQ(root->get_node_or_null(NodePath()), nullptr);
	EXPECT_TRUE(root->has_node(NodePath("B/B1")));
	EXPECT_FALSE(root->has_node(NodePath("B/B2")));
	EXPECT_EQ(root->get_node(NodePath("A:position")), a); // Subnames are ignored.
}

TEST_F(NodePaths, GetNodeFailures) {
	ErrorCapture errors;
	EXPECT_EQ(a->get_node(NodePath("Missing")), nullptr);
	EXPECT_EQ(a->get_node(NodePath("/root/A")), nullptr);
	Node *unnamed = memnew(Node);
	EXPECT_EQ(unnamed->get_node(NodePath("X")), nullptr);
	memdelete(unnamed);
	const ErrorLines expected = {
		{ "Method failed. Returning: nullptr", "(Node not found: \"Missing\" (relative to \"A\").)" },
		{ "Condition \"!data.inside_tree && p_path.is_absolute()\" is true. Returned: nullptr", "Can't use get_node() with absolute paths from outside the active scene tree." },
		{ "Method failed. Returning: nullptr", "(Node not found: \"/root/A\" (absolute path attempted from \"A\").)" },
		{ "Method failed. Returning: nullptr", "(Node not found: \"X\" (relative to \"Node\").)" },
	};
	EXPECT_EQ(lines(errors), expected);
}

TEST_F(NodePaths, PathsBetweenNodesBothWays) {
	struct Case {
		Node *from;
		Node *to;
		const char *path;
	};
	const Case cases[] = {
		{ deep, b1, "../../../B/B1" },
		{ b1, deep, "../../A/A2/Deep" },
		{ root, deep, "A/A2/Deep" },
		{ deep, root, "../../.." },
		{ a1, a1, "." },
		{ a1, a2, "../A2" },
	};
	for (const Case &k : cases) {
		const NodePath path = k.from->get_path_to(k.to);
		EXPECT_EQ(text(path), k.path);
		EXPECT_FALSE(path.is_absolute());
		EXPECT_EQ(k.from->get_node(path), k.to);
	}
	EXPECT_EQ(deep->find_common_parent_with(b1), root);
	EXPECT_EQ(deep->find_common_parent_with(a1), a);
	EXPECT_EQ(a->find_common_parent_with(a), a);

	Node *stranger = named("Stranger");
	EXPECT_EQ(deep->find_common_parent_with(stranger), nullptr);
	ErrorCapture errors;
	EXPECT_TRUE(deep->get_path_to(stranger).is_empty());
	EXPECT_EQ(errors.count(), 1u);
	memdelete(stranger);
}

TEST_F(NodePaths, AncestryAndSearch) {
	EXPECT_TRUE(root->is_a_parent_of(deep));
	EXPECT_TRUE(a->is_a_parent_of(deep));
	EXPECT_FALSE(b->is_a_parent_of(deep));
	EXPECT_FALSE(deep->is_a_parent_of(deep));

	// Without owners only the unowned search finds anything.
	EXPECT_EQ(root->find_node("D*"), nullptr);
	EXPECT_EQ(root->find_node("D*", true, false), deep);
	EXPECT_EQ(root->find_node("?1", true, false), a1);
	EXPECT_EQ(root->find_node("Deep", false, false), nullptr);
	deep->set_owner(root);
	a->set_owner(root);
	a2->set_owner(root);
	EXPECT_EQ(root->find_node("De?p"), deep);
	EXPECT_EQ(deep->find_parent("R*"), root);
	EXPECT_EQ(deep->find_parent("B"), nullptr);
}

TEST_F(NodePaths, PrintTree) {
	PrintCapture printed;
	root->print_tree();
	root->print_tree_pretty();
	const std::vector<std::string> expected = { ".", "A", "A/A1", "A/A2", "A/A2/Deep", "B", "B/B1" };
	ASSERT_GE(printed.lines.size(), 7u);
	std::vector<std::string> plain(printed.lines.begin(), printed.lines.begin() + 7);
	EXPECT_EQ(plain, expected);
	std::vector<std::string> pretty(printed.lines.begin() + 7, printed.lines.end());
	const std::vector<std::string> expected_pretty = {
		u8" ┖╴Root",
		u8"    ┠╴A",
		u8"    ┃  ┠╴A1",
		u8"    ┃  ┖╴A2",
		u8"    ┃     ┖╴Deep",
		u8"    ┖╴B",
		u8"       ┖╴B1",
	};
	EXPECT_EQ(pretty, expected_pretty);
}

TEST_F(NodePaths, RemoveAndSkipHandsOwnedChildrenUp) {
	a->set_owner(root);
	a1->set_owner(root);
	deep->set_owner(root);
	a->remove_and_skip();
	// A1 (owned) moved up; A2 (unowned) stayed below A, which left.
	EXPECT_EQ(child_names(root), std::vector<std::string>({ "B", "A1" }));
	EXPECT_EQ(a1->get_owner(), root);
	EXPECT_EQ(a->get_parent(), nullptr);
	EXPECT_EQ(child_names(a), std::vector<std::string>({ "A2" }));
	// Deep's owner is no longer above it.
	EXPECT_EQ(deep->get_owner(), nullptr);
	memdelete(a);
}

TEST(NodePathsOutside, GetPathOutsideATree) {
	Node *n = named("N");
	ErrorCapture errors;
	EXPECT_TRUE(n->get_path().is_empty());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cannot get path of node as it is not in a scene tree.");
	EXPECT_EQ(n->get_tree(), nullptr);
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_FALSE(n->is_greater_than(n));
	EXPECT_FALSE(n->can_process());
	memdelete(n);
}

TEST(NodeText, ToString) {
	Node *n = named("Player");
	const std::string s = u8(n->to_string());
	EXPECT_EQ(s, "Player:[Node:" + std::to_string(n->get_instance_id()) + "]");
	Node *unnamed = memnew(Node);
	EXPECT_EQ(u8(unnamed->to_string()), "[Node:" + std::to_string(unnamed->get_instance_id()) + "]");
	memdelete(n);
	memdelete(unnamed);
}

// A chain deeper than any call stack allows for a recursive walk.
TEST(NodeDeep, DetachingAVeryDeepBranchDropsOuterOwners) {
	Node *root = named("Root");
	Node *top = named("Top");
	root->add_child(top);
	Node *last = top;
	const int depth = 100000;
	std::vector<Node *> chain;
	for (int i = 0; i < depth; i++) {
		Node *n = memnew(Node);
		last->_add_child_nocheck(n, StringName("N"));
		// Owned by the parent (a cheap check), but the ends by the root.
		n->set_owner(i == 0 || i == depth - 1 ? root : last);
		chain.push_back(n);
		last = n;
	}
	root->remove_child(top);
	EXPECT_EQ(chain.back()->get_owner(), nullptr);
	EXPECT_EQ(chain.front()->get_owner(), nullptr);
	// Freed bottom-up, so that deletion itself stays shallow.
	for (int i = depth - 1; i >= 0; i--) {
		memdelete(chain[i]);
	}
	memdelete(top);
	memdelete(root);
}

class DeepCounter : public Node {
	QNCLASS(DeepCounter, Node);

public:
	static int seen;
	static int seen_reversed;
	void _notification(int p_what) {
		if (p_what == 4545) {
			seen++;
		}
		if (p_what == 4646 && get_child_count() == 0) {
			seen_reversed = seen; // The deepest node comes first.
		}
		if (p_what == 4646) {
			seen++;
		}
	}
};
int DeepCounter::seen = 0;
int DeepCounter::seen_reversed = -1;

// Built top-down with add_child (each new node a leaf, so no ancestor walk),
// then walked by every branch-wide operation: none may recurse per level.
TEST(NodeDeep, BranchWideWalksOfAVeryDeepChainDoNotRecurse) {
	const int depth = 100000;
	std::vector<Node *> chain;
	chain.reserve(depth);
	chain.push_back(memnew(DeepCounter));
	for (int i = 1; i < depth; i++) {
		chain.push_back(memnew(DeepCounter));
		chain[i - 1]->add_child(chain[i]);
		chain[i]->set_owner(chain[i - 1]); // A cheap check: the parent.
	}
	Node *top = chain[0];

	DeepCounter::seen = 0;
	top->propagate_notification(4545);
	EXPECT_EQ(DeepCounter::seen, depth);

	DeepCounter::seen = 0;
	top->_propagate_reverse_notification(4646);
	EXPECT_EQ(DeepCounter::seen, depth);
	EXPECT_EQ(DeepCounter::seen_reversed, 0);

	List<Node *> owned;
	top->get_owned_by(chain[depth - 2], &owned);
	ASSERT_EQ(owned.size(), 1);
	EXPECT_EQ(owned.front()->get(), chain.back());

	// Interpolation off at the top reaches the bottom; a node switched on
	// keeps its own branch on.
	chain[depth / 2]->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_ON);
	top->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_OFF);
	EXPECT_FALSE(chain[depth / 2 - 1]->is_physics_interpolated());
	EXPECT_TRUE(chain[depth / 2]->is_physics_interpolated());
	EXPECT_TRUE(chain.back()->is_physics_interpolated());
	// Back to inheriting, the whole chain follows the top.
	chain[depth / 2]->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_INHERIT);
	top->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_ON);
	EXPECT_TRUE(chain[depth / 2 - 1]->is_physics_interpolated());
	top->set_physics_interpolation_mode(Node::PHYSICS_INTERPOLATION_MODE_OFF);
	EXPECT_FALSE(chain.back()->is_physics_interpolated());

	// A cycle is still refused for a node with children.
	ErrorCapture errors;
	chain.back()->add_child(top);
	EXPECT_EQ(errors.count(), 1);
	EXPECT_EQ(top->get_parent(), nullptr);

	for (int i = depth - 1; i >= 0; i--) {
		memdelete(chain[i]);
	}
}

// Records what each node hears while a branch is freed.
class FreeRecorder : public Node {
	QNCLASS(FreeRecorder, Node);

public:
	static std::vector<std::string> *log;
	int tag = 0;
	void _notification(int p_what) {
		if (!log) {
			return;
		}
		if (p_what == NOTIFICATION_PREDELETE) {
			log->push_back("pre " + std::to_string(tag));
		} else if (p_what == NOTIFICATION_UNPARENTED) {
			log->push_back("unparented " + std::to_string(tag));
		}
	}
	~FreeRecorder() {
		if (log) {
			log->push_back("gone " + std::to_string(tag));
		}
	}
};
std::vector<std::string> *FreeRecorder::log = nullptr;

// Freeing a branch far deeper than the nesting after which deletion stops
// recursing keeps the order of a plain recursive free: a node's pre-delete,
// its removal from its parent, its children last first (each whole), then
// the node itself.
TEST(NodeDeep, FreeingADeepBranchKeepsTheRecursiveOrder) {
	struct Shape {
		std::vector<std::vector<int>> children;
	} shape;
	std::vector<FreeRecorder *> nodes;
	auto make = [&](int p_parent) {
		FreeRecorder *n = memnew(FreeRecorder);
		n->tag = int(nodes.size());
		nodes.push_back(n);
		shape.children.emplace_back();
		if (p_parent >= 0) {
			nodes[p_parent]->add_child(n);
			shape.children[p_parent].push_back(n->tag);
		}
		return n->tag;
	};
	// A 400-level spine with two leaves and a small fork at every level.
	int spine = make(-1);
	for (int level = 0; level < 400; level++) {
		make(spine);
		int fork = make(spine);
		make(fork);
		make(spine);
		// The spine continues through the middle child.
		int next = make(spine);
		nodes[spine]->move_child(nodes[next], 1);
		std::vector<int> &c = shape.children[spine];
		c.pop_back();
		c.insert(c.begin() + 1, next);
		spine = next;
	}
	std::vector<std::string> expected;
	std::function<void(int, bool)> free_rec = [&](int p_tag, bool p_has_parent) {
		expected.push_back("pre " + std::to_string(p_tag));
		if (p_has_parent) {
			expected.push_back("unparented " + std::to_string(p_tag));
		}
		const std::vector<int> &c = shape.children[p_tag];
		for (int i = int(c.size()) - 1; i >= 0; i--) {
			free_rec(c[i], true);
		}
		expected.push_back("gone " + std::to_string(p_tag));
	};
	free_rec(0, false);

	std::vector<std::string> got;
	const int32_t orphans = Node::orphan_node_count.get();
	FreeRecorder::log = &got;
	memdelete(nodes[0]);
	FreeRecorder::log = nullptr;
	EXPECT_EQ(Node::orphan_node_count.get(), orphans - int(nodes.size()));
	ASSERT_EQ(got.size(), expected.size());
	for (size_t i = 0; i < got.size(); i++) {
		ASSERT_EQ(got[i], expected[i]) << "event " << i;
	}
}

// A chain of 10^5 levels freed from its top: stack-safe, and linear (each
// level's removal from the one above does not walk the rest of the chain),
// also when the top owns the whole chain as a scene root does (the owner
// links go in one walk, when the top's child leaves it).
TEST(NodeDeep, FreeingAVeryDeepChainFromTheTopIsLinearAndStackSafe) {
	const int depth = 100000;
	for (bool owned : { false, true }) {
		SCOPED_TRACE(owned ? "owned by the top" : "no owners");
		Node *holder = memnew(Node);
		Node *top = memnew(DeepCounter);
		holder->add_child(top);
		Node *last = top;
		for (int i = 1; i < depth; i++) {
			Node *n = memnew(DeepCounter);
			last->add_child(n);
			if (owned) {
				n->_set_owner_nocheck(top); // set_owner's own check walks up.
			}
			last = n;
		}
		const int32_t orphans = Node::orphan_node_count.get();
		const auto start = std::chrono::steady_clock::now();
		memdelete(top);
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		EXPECT_EQ(Node::orphan_node_count.get(), orphans - depth);
		EXPECT_EQ(holder->get_child_count(), 0);
		// Quadratic work at this depth takes minutes under the sanitizers.
		EXPECT_LT(seconds, 20.0);
		memdelete(holder);
	}
}

} // namespace
