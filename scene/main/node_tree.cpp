// The passes that move a branch into and out of a scene tree. Each walks the
// branch with an explicit stack instead of recursing once per level, so a
// deep scene cannot exhaust the thread's stack; the visiting order is the
// recursive one.

#include "core/local_vector.h"
#include "core/script_debugger.h"
#include "core/script_language.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

void Node::_set_tree(SceneTree *p_tree) {
	if (data.tree) {
		// The tree that is left hears of it from each leaving node.
		_propagate_exit_tree();
	}
	data.tree = p_tree;
	if (data.tree) {
		_propagate_enter_tree();
		if (!data.parent || data.parent->data.ready_propagated) {
			_propagate_ready();
		}
		data.tree->tree_changed();
	}
}

// One node's part of the enter pass, before its children.
void Node::_enter_tree_step() {
	if (data.parent) {
		data.tree = data.parent->data.tree;
		data.depth = data.parent->data.depth + 1;
	} else {
		data.depth = 1;
	}
	Viewport *own = Object::cast_to<Viewport>(this);
	data.viewport = own ? own : (data.parent ? data.parent->data.viewport : nullptr);
	data.inside_tree = true;

	for (Map<StringName, GroupEntry>::Element *E = data.grouped.front(); E; E = E->next()) {
		data.tree->add_to_group(E->key(), this, &E->get().tree_position);
	}

	notification(NOTIFICATION_ENTER_TREE);

	const SceneStringNames *ssn = SceneStringNames::get_singleton();
	if (get_script_instance()) {
		get_script_instance()->call_multilevel_reversed(ssn->_enter_tree, nullptr, 0);
	}
	emit_signal(ssn->tree_entered);
	data.tree->node_added(this);
	if (data.parent) {
		Variant c = this;
		const Variant *cptr = &c;
		data.parent->emit_signal(ssn->child_entered_tree, &cptr, 1);
	}
}

void Node::_propagate_enter_tree() {
	struct Frame {
		Node *node;
		int next_child; // -1 before the node itself entered.
	};
	LocalVector<Frame> stack;
	stack.push_back({ this, -1 });
	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		Node *n = f.node;
		if (f.next_child < 0) {
			n->_enter_tree_step();
			n->data.blocked++;
			f.next_child = 0;
		}
		// A child that a callback above added has entered already.
		Node *child = nullptr;
		while (f.next_child < n->data.children.size()) {
			Node *c = n->data.children[f.next_child++];
			if (!c->data.inside_tree) {
				child = c;
				break;
			}
		}
		if (child) {
			stack.push_back({ child, -1 });
			continue;
		}
		n->data.blocked--;
		if (ScriptDebugger::get_singleton() && !n->data.filename.empty()) {
			// Live editing finds the running instances of a scene here.
			n->data.tree->_live_edit_instance_entered(n);
		}
		stack.resize(stack.size() - 1);
	}
}

void Node::_propagate_ready() {
	struct Frame {
		Node *node;
		int next_child;
	};
	const SceneStringNames *ssn = SceneStringNames::get_singleton();
	LocalVector<Frame> stack;
	stack.push_back({ this, -1 });
	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		Node *n = f.node;
		if (f.next_child < 0) {
			n->data.ready_propagated = true;
			n->data.blocked++;
			f.next_child = 0;
		}
		if (f.next_child < n->data.children.size()) {
			Node *c = n->data.children[f.next_child++];
			stack.push_back({ c, -1 });
			continue;
		}
		n->data.blocked--;
		stack.resize(stack.size() - 1);
		// Children are ready before their parent.
		n->notification(NOTIFICATION_POST_ENTER_TREE);
		if (n->data.ready_pending) {
			n->data.ready_pending = false;
			n->notification(NOTIFICATION_READY);
			n->emit_signal(ssn->ready);
		}
	}
}

// One node's part of the exit pass, after its children.
void Node::_exit_tree_step() {
	const SceneStringNames *ssn = SceneStringNames::get_singleton();
	if (get_script_instance()) {
		get_script_instance()->call_multilevel(ssn->_exit_tree, nullptr, 0);
	}
	emit_signal(ssn->tree_exiting);

	notification(NOTIFICATION_EXIT_TREE, true);

	if (data.tree) {
		data.tree->node_removed(this);
	}
	if (data.parent) {
		Variant c = this;
		const Variant *cptr = &c;
		data.parent->emit_signal(ssn->child_exiting_tree, &cptr, 1);
	}

	// The entries stay: the node rejoins its groups on entering again.
	if (data.tree) {
		for (Map<StringName, GroupEntry>::Element *E = data.grouped.front(); E; E = E->next()) {
			data.tree->remove_from_group(E->key(), this, E->get().tree_position);
			E->get().tree_position = -1;
		}
	}

	data.viewport = nullptr;
	if (data.tree) {
		data.tree->tree_changed();
	}
	data.inside_tree = false;
	data.ready_propagated = false;
	data.tree = nullptr;
	data.depth = -1;
}

void Node::_propagate_exit_tree() {
	struct Frame {
		Node *node;
		int next_child; // Counts down; the last child leaves first.
		bool started;
	};
	LocalVector<Frame> stack;
	stack.push_back({ this, 0, false });
	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		Node *n = f.node;
		if (!f.started) {
			if (ScriptDebugger::get_singleton() && !n->data.filename.empty()) {
				// Also deletes the nodes live editing held for it.
				n->data.tree->_live_edit_instance_exited(n);
			}
			f.started = true;
			n->data.blocked++;
			f.next_child = n->data.children.size() - 1;
		}
		if (f.next_child >= 0) {
			Node *c = n->data.children[f.next_child--];
			stack.push_back({ c, 0, false });
			continue;
		}
		n->data.blocked--;
		stack.resize(stack.size() - 1);
		n->_exit_tree_step();
	}
}

void Node::queue_delete() {
	if (is_inside_tree()) {
		data.tree->queue_delete(this);
		return;
	}
	SceneTree *tree = SceneTree::get_singleton();
	ERR_FAIL_NULL_MSG(tree, "Can't queue free a node when no SceneTree is available.");
	tree->queue_delete(this);
}
