#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/script_debugger_local.h"
#include "main/performance.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/scene/main/scene_tree_fixture.h"
#include "tests/scene/scene_test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <functional>

namespace {

// Logs "<name> <what>" for the tree's notifications and for "ping" calls;
// `hook` runs on every notification, for tests that act from inside one.
class TreeNode : public Node {
	QNCLASS(TreeNode, Node);

public:
	std::function<void(TreeNode *, int)> hook;

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("_toplevel_visibility_changed", "visible"), &TreeNode::visibility);
		ClassDB::bind_method(D_METHOD("ping", "a", "b", "c", "d", "e", "f"), &TreeNode::ping, DEFVAL(Variant()), DEFVAL(Variant()), DEFVAL(Variant()), DEFVAL(Variant()), DEFVAL(Variant()), DEFVAL(Variant()));
	}
	void ping(const Variant &a, const Variant &b, const Variant &c, const Variant &d, const Variant &e, const Variant &f) {
		std::string line = u8(get_name()) + " ping";
		for (const Variant *v : { &a, &b, &c, &d, &e, &f }) {
			if (v->get_type() != Variant::NIL) {
				line += " " + u8(String(*v));
			}
		}
		scene_log().push_back(line);
	}

	void visibility(bool p_visible) { scene_log().push_back(u8(get_name()) + (p_visible ? " shown" : " hidden")); }

	void _notification(int p_what) {
		const char *what = nullptr;
		switch (p_what) {
			case NOTIFICATION_ENTER_TREE:
				what = "enter";
				break;
			case NOTIFICATION_EXIT_TREE:
				what = "exit";
				break;
			case NOTIFICATION_READY:
				what = "ready";
				break;
			case NOTIFICATION_POST_ENTER_TREE:
				what = "post";
				break;
			case NOTIFICATION_PAUSED:
				what = "paused";
				break;
			case NOTIFICATION_UNPAUSED:
				what = "unpaused";
				break;
			case NOTIFICATION_PROCESS:
				what = "process";
				break;
			case NOTIFICATION_PHYSICS_PROCESS:
				what = "physics";
				break;
			case MainLoop::NOTIFICATION_WM_QUIT_REQUEST:
				what = "quit_request";
				break;
			case NOTIFICATION_UNPARENTED:
				what = "unparented";
				break;
			case SceneTree::NOTIFICATION_TRANSFORM_CHANGED:
				what = "xform";
				break;
			default:
				break;
		}
		if (what) {
			scene_log().push_back(u8(get_name()) + " " + what);
		}
		if (hook) {
			hook(this, p_what);
		}
	}
};

TreeNode *tn(const char *p_name) {
	TreeNode *n = memnew(TreeNode);
	n->set_name(p_name);
	return n;
}

class SceneTreeTest : public TreeFixture {
protected:
	void SetUp() override {
		if (!ClassDB::class_exists("TreeNode")) {
			ClassDB::register_class<TreeNode>();
		}
		TreeFixture::SetUp();
	}
	std::vector<std::string> group_names(const char *p_group) {
		std::vector<std::string> out;
		List<Node *> nodes;
		tree->get_nodes_in_group(p_group, &nodes);
		for (List<Node *>::Element *E = nodes.front(); E; E = E->next()) {
			out.push_back(u8(E->get()->get_name()));
		}
		return out;
	}
	typedef std::vector<std::string> Log;
};

// --- construction, start and end ---

TEST_F(SceneTreeTest, ConstructionSettingsSingletonAndRoot) {
	EXPECT_EQ(SceneTree::get_singleton(), tree);
	ASSERT_NE(root(), nullptr);
	EXPECT_EQ(u8(root()->get_name()), "root");
	EXPECT_TRUE(root()->is_inside_tree());
	EXPECT_EQ(root()->get_tree(), tree);
	EXPECT_EQ(root()->get_viewport(), root());
	EXPECT_FALSE(tree->get_root()->is_handling_input_locally());
	EXPECT_TRUE(tree->has_group("_viewports"));
	EXPECT_EQ(tree->get_node_count(), 1);
	EXPECT_EQ(tree->get_debug_collisions_color(), Color(0, 0.6, 0.7, 0.42));
	EXPECT_EQ(tree->get_collision_debug_contacts(), 10000);
	EXPECT_EQ(int(GLOBAL_GET("rendering/quality/reflections/atlas_size")), 2048);
	EXPECT_TRUE(bool(GLOBAL_GET("physics/common/enable_object_picking")));

	// A second tree leaves the singleton with the first.
	SceneTree *second = memnew(SceneTree);
	EXPECT_EQ(SceneTree::get_singleton(), tree);
	memdelete(second);
	EXPECT_EQ(SceneTree::get_singleton(), tree);

	tree->finish();
	EXPECT_EQ(tree->get_root(), nullptr);
	memdelete(tree);
	tree = nullptr;
	EXPECT_EQ(SceneTree::get_singleton(), nullptr);
}

TEST_F(SceneTreeTest, DestroyingWithoutFinishTearsTheTreeDown) {
	TreeNode *a = tn("A");
	root()->add_child(a);
	int exited = 0;
	a->hook = [&](TreeNode *, int p_what) {
		if (p_what == Node::NOTIFICATION_EXIT_TREE) {
			exited++;
		}
	};
	const int orphans = Node::orphan_node_count.get();
	memdelete(tree);
	tree = nullptr;
	EXPECT_EQ(exited, 1);
	EXPECT_EQ(Node::orphan_node_count.get(), orphans);
}

// --- enter, ready and exit passes ---

TEST_F(SceneTreeTest, BranchAddedAndRemovedInTheDocumentedOrder) {
	TreeNode *p = tn("P");
	root()->add_child(p);
	TreeNode *a = tn("A");
	a->add_child(tn("B"));
	a->add_child(tn("C"));
	take_log();
	const int orphans = Node::orphan_node_count.get();

	p->add_child(a);
	EXPECT_EQ(take_log(), (Log{ "A enter", "B enter", "C enter", "B post", "B ready", "C post", "C ready", "A post", "A ready" }));
	EXPECT_EQ(tree->get_node_count(), 5);
	EXPECT_EQ(Node::orphan_node_count.get(), orphans - 3);
	EXPECT_EQ(a->get_child(1)->get_path(), NodePath("/root/P/A/C"));
	a->set_name("R");
	EXPECT_EQ(a->get_child(1)->get_path(), NodePath("/root/P/R/C"));
	a->set_name("A");

	p->remove_child(a);
	EXPECT_EQ(take_log(), (Log{ "C exit", "B exit", "A exit", "A unparented" }));
	EXPECT_EQ(tree->get_node_count(), 2);
	EXPECT_FALSE(a->get_child(0)->is_inside_tree());

	// Entering again: no second READY.
	root()->add_child(a);
	EXPECT_EQ(take_log(), (Log{ "A enter", "B enter", "C enter", "B post", "C post", "A post" }));
	a->get_child(0)->request_ready();
	root()->remove_child(a);
	take_log();
	root()->add_child(a);
	EXPECT_EQ(take_log(), (Log{ "A enter", "B enter", "C enter", "B post", "B ready", "C post", "A post" }));
}

TEST_F(SceneTreeTest, BuildOrdersGiveTheSameNotifications) {
	// Children added one by one below a node already inside, against the
	// branch built outside and added at once.
	TreeNode *a = tn("A");
	root()->add_child(a);
	a->add_child(tn("B"));
	a->get_child(0)->add_child(tn("D"));
	a->add_child(tn("C"));
	EXPECT_EQ(take_log(), (Log{ "A enter", "A post", "A ready", "B enter", "B post", "B ready", "D enter", "D post", "D ready", "C enter", "C post", "C ready" }));

	// Reparenting inside the tree: out and in again, without READY.
	Node *d = a->get_child(0)->get_child(0);
	a->get_child(0)->remove_child(d);
	memdelete(d);
	take_log();
	TreeNode *e = tn("E");
	e->add_child(tn("F"));
	root()->add_child(e);
	take_log();
	Node *c = a->get_child(1);
	a->remove_child(c);
	e->add_child(c);
	EXPECT_EQ(take_log(), (Log{ "C exit", "C unparented", "C enter", "C post" }));
	EXPECT_EQ(c->get_path(), NodePath("/root/E/C"));
	memdelete(e);
	// The branch leaves first, then its children are freed, last first.
	EXPECT_EQ(take_log(), (Log{ "C exit", "F exit", "E exit", "E unparented", "C unparented", "F unparented" }));
}

TEST_F(SceneTreeTest, ChildAddedFromEnterTreeEntersOnceAndReadiesWithItsParent) {
	TreeNode *a = tn("A");
	a->hook = [](TreeNode *p_self, int p_what) {
		if (p_what == Node::NOTIFICATION_ENTER_TREE && p_self->get_child_count() == 0) {
			p_self->add_child(tn("K"));
		}
	};
	root()->add_child(a);
	EXPECT_EQ(take_log(), (Log{ "A enter", "K enter", "K post", "K ready", "A post", "A ready" }));

	// A sibling added from a child's enter notification is refused: the
	// parent is walking its children.
	TreeNode *b = tn("B");
	TreeNode *d = tn("D");
	b->add_child(d);
	TreeNode *extra = tn("X");
	d->hook = [&](TreeNode *, int p_what) {
		if (p_what == Node::NOTIFICATION_ENTER_TREE) {
			ErrorCapture capture;
			b->add_child(extra);
			ASSERT_EQ(capture.count(), 1u);
			EXPECT_EQ(capture.last().message, "Parent node is busy setting up children, add_node() failed. Consider using call_deferred(\"add_child\", child) instead.");
		}
	};
	root()->add_child(b);
	EXPECT_EQ(extra->get_parent(), nullptr);
	memdelete(extra);
}

TEST_F(SceneTreeTest, DeepBranchEntersAndLeavesWithoutRecursion) {
	// Deep enough to exhaust the stack if each level recursed.
	const int depth = 100000;
	std::vector<Node *> chain;
	chain.reserve(depth);
	for (int i = 0; i < depth; i++) {
		chain.push_back(memnew(Node));
	}
	// Linked from the bottom up: add_child's cycle check walks the new
	// parent's ancestors, none yet.
	for (int i = depth - 1; i > 0; i--) {
		chain[i - 1]->add_child(chain[i]);
	}
	Node *top = chain[0];
	chain.back()->add_to_group("deep");
	root()->add_child(top);
	EXPECT_EQ(tree->get_node_count(), depth + 1);
	EXPECT_TRUE(chain.back()->is_inside_tree());
	EXPECT_TRUE(tree->has_group("deep"));
	root()->remove_child(top);
	EXPECT_EQ(tree->get_node_count(), 1);
	EXPECT_FALSE(tree->has_group("deep"));
	// Freed bottom-up, one node at a time.
	for (int i = depth - 1; i >= 0; i--) {
		memdelete(chain[i]);
	}
}

// --- processing and pause ---

TEST_F(SceneTreeTest, ProcessPrioritiesAndTreeOrder) {
	TreeNode *a = tn("A");
	TreeNode *b = tn("B");
	TreeNode *c = tn("C");
	root()->add_child(a);
	root()->add_child(b);
	root()->add_child(c);
	a->set_process_priority(5);
	b->set_process_priority(-1);
	c->set_process_priority(5);
	c->set_process(true);
	b->set_process(true);
	a->set_process(true);
	take_log();
	tree->idle(0.25);
	EXPECT_EQ(take_log(), (Log{ "B process", "A process", "C process" }));
	EXPECT_FLOAT_EQ(a->get_process_delta_time(), 0.25f);

	// A member switched off by an earlier member is skipped.
	b->hook = [&](TreeNode *, int p_what) {
		if (p_what == Node::NOTIFICATION_PROCESS) {
			a->set_process(false);
		}
	};
	tree->idle(0.25);
	EXPECT_EQ(take_log(), (Log{ "B process", "C process" }));

	c->set_process_priority(-10);
	tree->idle(0.25);
	EXPECT_EQ(take_log(), (Log{ "C process", "B process" }));

	a->set_physics_process(true);
	tree->iteration(0.5);
	EXPECT_EQ(take_log(), (Log{ "A physics" }));
	EXPECT_FLOAT_EQ(a->get_physics_process_delta_time(), 0.5f);
	EXPECT_EQ(tree->get_frame(), 1u);
}

TEST_F(SceneTreeTest, PauseModesAndOwners) {
	TreeNode *p = tn("P");
	TreeNode *x = tn("X");
	TreeNode *s = tn("S");
	TreeNode *y = tn("Y");
	TreeNode *z = tn("Z");
	p->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	s->set_pause_mode(Node::PAUSE_MODE_STOP);
	p->add_child(x);
	s->add_child(y);
	root()->add_child(p);
	root()->add_child(s);
	root()->add_child(z);
	for (Node *n : std::vector<Node *>{ p, x, s, y, z }) {
		n->set_process(true);
	}
	take_log();

	tree->set_pause(true);
	tree->set_pause(true);
	EXPECT_EQ(take_log(), (Log{ "P paused", "X paused", "S paused", "Y paused", "Z paused" }));
	EXPECT_TRUE(x->can_process());
	EXPECT_FALSE(y->can_process());
	EXPECT_FALSE(z->can_process());
	tree->idle(0.1);
	EXPECT_EQ(take_log(), (Log{ "P process", "X process" }));

	// STOP -> PROCESS keeps S as Y's owner; STOP -> INHERIT hands Y the
	// parent's owner (none here).
	s->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	EXPECT_TRUE(y->can_process());
	s->set_pause_mode(Node::PAUSE_MODE_INHERIT);
	EXPECT_FALSE(y->can_process());

	tree->set_pause(false);
	EXPECT_EQ(take_log(), (Log{ "P unpaused", "X unpaused", "S unpaused", "Y unpaused", "Z unpaused" }));
	tree->idle(0.1);
	EXPECT_EQ(take_log().size(), 5u);

	ErrorCapture capture;
	TreeNode *outside = tn("O");
	EXPECT_FALSE(outside->can_process());
	EXPECT_EQ(capture.count(), 1u);
	memdelete(outside);
}

TEST_F(SceneTreeTest, InputGroupsFollowTheViewport) {
	TreeNode *a = tn("A");
	a->set_process_input(true);
	EXPECT_FALSE(a->is_in_group(tree->get_root()->get_input_group()));
	root()->add_child(a);
	EXPECT_TRUE(a->is_in_group(tree->get_root()->get_input_group()));
	EXPECT_TRUE(tree->has_group(tree->get_root()->get_input_group()));
	root()->remove_child(a);
	EXPECT_FALSE(a->is_in_group(tree->get_root()->get_input_group()));
	EXPECT_TRUE(a->is_processing_input());
	EXPECT_FALSE(tree->has_group(tree->get_root()->get_input_group()));
	memdelete(a);
}

TEST_F(SceneTreeTest, InputWalkGoesLastFirstAndStopsWhenHandled) {
	TreeNode *a = tn("A");
	TreeNode *b = tn("B");
	root()->add_child(a);
	root()->add_child(b);
	a->add_to_group("in");
	b->add_to_group("in");
	take_log();
	Ref<InputEvent> ev;
	tree->_call_input_pause("in", "ping", ev);
	EXPECT_EQ(take_log(), (Log{ "B ping [Object:null]", "A ping [Object:null]" }));
	tree->set_input_as_handled();
	tree->_call_input_pause("in", "ping", ev);
	EXPECT_EQ(take_log(), Log{});
}

// --- groups ---

TEST_F(SceneTreeTest, GroupOrderAndCallFlags) {
	TreeNode *a = tn("A");
	TreeNode *b = tn("B");
	TreeNode *c = tn("C");
	root()->add_child(a);
	a->add_child(b);
	root()->add_child(c);
	c->add_to_group("g");
	b->add_to_group("g");
	a->add_to_group("g");
	EXPECT_EQ(group_names("g"), (Log{ "A", "B", "C" }));
	take_log();

	tree->call_group_flags(SceneTree::GROUP_CALL_REALTIME | SceneTree::GROUP_CALL_REVERSE, "g", "ping", 1);
	EXPECT_EQ(take_log(), (Log{ "C ping 1", "B ping 1", "A ping 1" }));

	// Deferred: nothing until the message queue flushes.
	tree->call_group("g", "ping", 2);
	EXPECT_EQ(take_log(), Log{});
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), (Log{ "A ping 2", "B ping 2", "C ping 2" }));

	// Unique deferred calls collapse per frame, the first arguments kept.
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "ping", 1);
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, "g", "ping", 2);
	EXPECT_EQ(take_log(), Log{});
	tree->iteration(0.1);
	EXPECT_EQ(take_log(), (Log{ "A ping 1", "B ping 1", "C ping 1" }));
	// With REALTIME, unique calls run at once, every time.
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE | SceneTree::GROUP_CALL_REALTIME, "g", "ping", 3);
	tree->call_group_flags(SceneTree::GROUP_CALL_UNIQUE | SceneTree::GROUP_CALL_REALTIME, "g", "ping", 3);
	EXPECT_EQ(take_log().size(), 6u);

	tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", Node::NOTIFICATION_PAUSED);
	EXPECT_EQ(take_log(), (Log{ "A paused", "B paused", "C paused" }));
	tree->set_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", "process_priority", 7);
	EXPECT_EQ(c->get_process_priority(), 7);

	// A deferred call to a member freed before the flush is dropped.
	tree->call_group("g", "ping", 4);
	memdelete(c);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), (Log{ "C exit", "C unparented", "A ping 4", "B ping 4" }));

	// move_child re-sorts the moved node's groups.
	TreeNode *d = tn("D");
	root()->add_child(d);
	d->add_to_group("g");
	root()->move_child(d, 0);
	EXPECT_EQ(group_names("g"), (Log{ "D", "A", "B" }));

	ErrorCapture capture;
	tree->add_to_group("g", d);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().message, "Already in group: g.");
	tree->remove_from_group("nope", d);
	EXPECT_EQ(capture.last().error, "Condition \"!E\" is true.");

	a->remove_from_group("g");
	b->remove_from_group("g");
	d->remove_from_group("g");
	EXPECT_FALSE(tree->has_group("g"));
}

TEST_F(SceneTreeTest, WalksSkipFreedMembersAndIgnoreNewOnes) {
	TreeNode *a = tn("A");
	TreeNode *b = tn("B");
	root()->add_child(a);
	root()->add_child(b);
	a->add_to_group("g");
	b->add_to_group("g");
	TreeNode *late = tn("L");
	root()->add_child(late);
	a->hook = [&](TreeNode *, int p_what) {
		if (p_what == Node::NOTIFICATION_PAUSED) {
			late->add_to_group("g");
			memdelete(b);
		}
	};
	take_log();
	tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", Node::NOTIFICATION_PAUSED);
	EXPECT_EQ(take_log(), (Log{ "A paused", "B exit", "B unparented" }));
	a->hook = nullptr;
	tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME, "g", Node::NOTIFICATION_PAUSED);
	EXPECT_EQ(take_log(), (Log{ "A paused", "L paused" }));
}

TEST_F(SceneTreeTest, ScriptFormsOfGroupCalls) {
	TreeNode *a = tn("A");
	root()->add_child(a);
	a->add_to_group("g");
	take_log();
	Variant args[9] = { "g", "ping", 1, 2, 3, 4, 5, 6 };
	const Variant *ptrs[9];
	for (int i = 0; i < 9; i++) {
		ptrs[i] = &args[i];
	}
	Variant::CallError ce;
	// call_group keeps only five further arguments.
	tree->call("call_group", ptrs, 8, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), (Log{ "A ping 1 2 3 4 5" }));

	Variant fargs[9] = { 0, "g", "ping", 1, 2, 3, 4, 5, 6 };
	for (int i = 0; i < 9; i++) {
		ptrs[i] = &fargs[i];
	}
	tree->call("call_group_flags", ptrs, 9, ce);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), (Log{ "A ping 1 2 3 4 5 6" }));

	ErrorCapture capture;
	fargs[0] = "2";
	Variant r = tree->call("call_group_flags", ptrs, 9, ce);
	EXPECT_EQ(r.get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"!p_args[0]->is_num()\" is true. Returned: Variant()");
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), Log{});
}

TEST_F(SceneTreeTest, LeavingALargeGroupKeepsOrder) {
	std::vector<Node *> nodes;
	for (int i = 0; i < 1000; i++) {
		Node *n = memnew(Node);
		n->set_name(itos(i));
		root()->add_child(n);
		n->set_process(true);
		nodes.push_back(n);
	}
	for (int i = 0; i < 1000; i += 2) {
		nodes[i]->set_process(false);
	}
	Log names = group_names("idle_process");
	ASSERT_EQ(names.size(), 500u);
	for (int i = 0; i < 500; i++) {
		EXPECT_EQ(names[i], std::to_string(i * 2 + 1));
	}
	// Rejoining after the sweep finds its slot fresh.
	nodes[0]->set_process(true);
	EXPECT_EQ(group_names("idle_process").size(), 501u);
}

// --- delete queue, quit, notifications ---

TEST_F(SceneTreeTest, DeleteQueue) {
	TreeNode *a = tn("A");
	root()->add_child(a);
	ObjectID id = a->get_instance_id();
	a->queue_delete();
	a->queue_delete();
	EXPECT_TRUE(a->is_queued_for_deletion());
	take_log();
	tree->iteration(0.1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(take_log(), (Log{ "A exit", "A unparented" }));

	// Queued from a physics callback: gone at the end of that same step.
	TreeNode *b = tn("B");
	root()->add_child(b);
	b->set_physics_process(true);
	b->hook = [](TreeNode *p_self, int p_what) {
		if (p_what == Node::NOTIFICATION_PHYSICS_PROCESS) {
			p_self->queue_delete();
		}
	};
	id = b->get_instance_id();
	tree->iteration(0.1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);

	ErrorCapture capture;
	tree->queue_delete(nullptr);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().message, "");
	EXPECT_EQ(capture.last().error, "Parameter \"p_object\" is null.");
}

TEST_F(SceneTreeTest, DestructorDeletesWhatIsStillQueued) {
	Object *o = memnew(Object);
	ObjectID id = o->get_instance_id();
	tree->queue_delete(o);
	memdelete(tree);
	tree = nullptr;
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(SceneTreeTest, QuitAndExitCodes) {
	EXPECT_FALSE(tree->iteration(0.1));
	tree->quit();
	EXPECT_EQ(os.get_exit_code(), 0);
	EXPECT_TRUE(tree->iteration(0.1));
	EXPECT_TRUE(tree->idle(0.1));
	tree->quit(3);
	EXPECT_EQ(os.get_exit_code(), 3);
	tree->quit();
	EXPECT_EQ(os.get_exit_code(), 3);
}

// The terminal debugger's "quit" reaches the running tree, and only while
// the tree lives.
TEST_F(SceneTreeTest, DebuggerQuitAsksTheTree) {
	ScriptDebuggerLocal::QuitRequestFunc quit = ScriptDebuggerLocal::get_quit_request_function();
	ASSERT_NE(quit, nullptr);
	quit(-1);
	EXPECT_TRUE(tree->is_quit_requested());
	EXPECT_EQ(os.get_exit_code(), 0);

	tree->finish();
	memdelete(tree);
	tree = nullptr;
	EXPECT_EQ(ScriptDebuggerLocal::get_quit_request_function(), nullptr);
}

TEST_F(SceneTreeTest, WindowQuitRequestReachesNodesFirst) {
	TreeNode *a = tn("A");
	root()->add_child(a);
	take_log();
	tree->set_auto_accept_quit(false);
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_EQ(take_log(), (Log{ "A quit_request" }));
	EXPECT_FALSE(tree->is_quit_requested());
	tree->set_auto_accept_quit(true);
	a->hook = [&](TreeNode *, int p_what) {
		if (p_what == MainLoop::NOTIFICATION_WM_QUIT_REQUEST) {
			EXPECT_FALSE(tree->is_quit_requested());
		}
	};
	tree->notification(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	EXPECT_TRUE(tree->is_quit_requested());
}

// A node that sits on the tree's transform-change list, as 2D and 3D nodes do.
TEST_F(SceneTreeTest, TransformNotificationsFlushInBatches) {
	TreeNode *a = tn("A");
	root()->add_child(a);
	SelfList<Node> elem(a);
	tree->add_transform_change(&elem);
	take_log();
	tree->flush_transform_notifications();
	EXPECT_EQ(take_log(), (Log{ "A xform" }));
	EXPECT_FALSE(elem.in_list());
	tree->add_transform_change(&elem);
	tree->idle(0.1);
	EXPECT_EQ(take_log(), (Log{ "A xform" }));
}

TEST_F(SceneTreeTest, IdleCallbacksAreCapped) {
	static int calls = 0;
	calls = 0;
	ErrorCapture capture;
	// The table is process-wide and never shrinks: fill what is left.
	int added = 0;
	while (capture.count() == 0) {
		SceneTree::add_idle_callback([] { calls++; });
		added++;
	}
	EXPECT_EQ(capture.last().error, "Condition \"idle_callback_count >= MAX_IDLE_CALLBACKS\" is true.");
	tree->idle(0.1);
	EXPECT_EQ(calls, added - 1);
}

TEST_F(SceneTreeTest, CanvasLayerVisibilityReachesItsTopLevelItems) {
	CanvasLayer *layer = memnew(CanvasLayer);
	root()->add_child(layer);
	TreeNode *item = tn("I");
	root()->add_child(item);
	item->add_to_group("root_canvas" + itos(layer->get_canvas().get_id()));
	take_log();
	layer->set_visible(false);
	EXPECT_EQ(take_log(), Log{});
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(take_log(), (Log{ "I hidden" }));
}

TEST_F(SceneTreeTest, PerformanceCountsTheMainLoopsNodes) {
	Performance perf;
	EXPECT_EQ(perf.get_monitor(Performance::OBJECT_NODE_COUNT), 0);
	os.set_main_loop(tree);
	root()->add_child(tn("A"));
	EXPECT_EQ(perf.get_monitor(Performance::OBJECT_NODE_COUNT), 2);
	os.set_main_loop(nullptr);
}

} // namespace
