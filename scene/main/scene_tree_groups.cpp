#include "scene/main/scene_tree.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/script_debugger.h"
#include "core/sort_array.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"

// --- membership ---

SceneTree::Group *SceneTree::add_to_group(const StringName &p_group, Node *p_node, int32_t *p_slot) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (!E) {
		E = groups.insert(p_group, Group());
	}
	Group &g = E->get();
	// With a slot the member's own index answers at once; without one the
	// group is searched.
	bool present;
	if (p_slot) {
		present = *p_slot >= 0 && *p_slot < g.nodes.size() && g.nodes[*p_slot] == p_node;
	} else {
		present = g.nodes.find(p_node) != -1;
	}
	ERR_FAIL_COND_V_MSG(present, &g, "Already in group: " + p_group + ".");
	if (p_slot) {
		*p_slot = g.nodes.size();
	}
	g.nodes.push_back(p_node);
	g.slots.push_back(p_slot);
	g.changed = true;
	return &g;
}

// Leaving clears the member's place and sweeps the cleared places out once
// they are half of the group: order is kept, and a branch of n members
// leaving costs O(n) in all instead of a shift of the tail per member.
void SceneTree::remove_from_group(const StringName &p_group, Node *p_node, int32_t p_position) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	ERR_FAIL_COND(!E);
	Group &g = E->get();

	int pos = p_position;
	if (pos < 0 || pos >= g.nodes.size() || g.nodes[pos] != p_node) {
		pos = g.nodes.find(p_node);
		if (pos < 0) {
			return;
		}
	}
	g.nodes.write[pos] = nullptr;
	if (g.slots[pos]) {
		*g.slots[pos] = -1;
		g.slots[pos] = nullptr;
	}
	g.removed++;

	if (g.live_count() == 0) {
		groups.erase(p_group);
	} else if (g.removed * 2 > g.nodes.size()) {
		_sweep_group(g);
	}
}

void SceneTree::_sweep_group(Group &g) {
	if (g.removed == 0) {
		return;
	}
	Node **nodes = g.nodes.ptrw();
	int to = 0;
	for (int from = 0; from < g.nodes.size(); from++) {
		if (!nodes[from]) {
			continue;
		}
		nodes[to] = nodes[from];
		g.slots[to] = g.slots[from];
		if (g.slots[to]) {
			*g.slots[to] = to;
		}
		to++;
	}
	g.nodes.resize(to);
	g.slots.resize(to);
	g.removed = 0;
}

void SceneTree::make_group_changed(const StringName &p_group) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (E) {
		E->get().changed = true;
	}
}

// --- member order ---

namespace {

struct GroupMember {
	Node *node;
	int32_t *slot;
};

// Tree order: a parent before its children, earlier siblings (with their
// branches) before later ones.
struct TreeOrder {
	_FORCE_INLINE_ bool operator()(const GroupMember &p_a, const GroupMember &p_b) const {
		return p_b.node->is_greater_than(p_a.node);
	}
};

// Process order: priority ascending, tree order between equals.
struct ProcessOrder {
	_FORCE_INLINE_ bool operator()(const GroupMember &p_a, const GroupMember &p_b) const {
		const int pa = p_a.node->get_process_priority();
		const int pb = p_b.node->get_process_priority();
		if (pa != pb) {
			return pa < pb;
		}
		return p_b.node->is_greater_than(p_a.node);
	}
};

} // namespace

void SceneTree::_update_group_order(Group &g, bool p_use_priority) {
	_sweep_group(g);
	if (!g.changed) {
		return;
	}
	const int count = g.nodes.size();
	if (count > 1) {
		LocalVector<GroupMember> members;
		members.resize(count);
		const Node *const *nodes = g.nodes.ptr();
		for (int i = 0; i < count; i++) {
			members[i] = { const_cast<Node *>(nodes[i]), g.slots[i] };
		}
		if (p_use_priority) {
			SortArray<GroupMember, ProcessOrder> sorter;
			sorter.sort(members.ptr(), count);
		} else {
			SortArray<GroupMember, TreeOrder> sorter;
			sorter.sort(members.ptr(), count);
		}
		Node **out = g.nodes.ptrw();
		for (int i = 0; i < count; i++) {
			out[i] = members[i].node;
			g.slots[i] = members[i].slot;
			if (g.slots[i]) {
				*g.slots[i] = i;
			}
		}
	}
	g.changed = false;
}

void SceneTree::_walk_done() {
	group_call_depth--;
	if (group_call_depth == 0) {
		group_call_skip.clear();
	}
}

SceneTree::Group *SceneTree::_live_group(const StringName &p_group) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (!E || E->get().live_count() == 0) {
		return nullptr;
	}
	return &E->get();
}

template <class F>
void SceneTree::_walk_group(Group &g, bool p_reverse, F p_visit) {
	const Vector<Node *> nodes_copy = g.nodes;
	const int count = nodes_copy.size();
	Node *const *nodes = nodes_copy.ptr();

	group_call_depth++;
	for (int k = 0; k < count; k++) {
		Node *node = nodes[p_reverse ? count - 1 - k : k];
		if (!group_call_skip.empty() && group_call_skip.has(node)) {
			continue;
		}
		if (!p_visit(node)) {
			break;
		}
	}
	_walk_done();
}

// --- group calls ---

void SceneTree::call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	Group *group = _live_group(p_group);
	if (!group) {
		return;
	}
	Group &g = *group;

	const Variant *args[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	// The arguments end at the first NIL one.
	int argc = 0;
	while (argc < 8 && args[argc]->get_type() != Variant::NIL) {
		argc++;
	}

	if ((p_call_flags & GROUP_CALL_UNIQUE) && !(p_call_flags & GROUP_CALL_REALTIME)) {
		ERR_FAIL_COND(ugc_locked);
		UniqueGroupCallKey key;
		key.group = p_group;
		key.method = p_function;
		if (unique_group_calls.has(key)) {
			return; // The arguments queued first stay.
		}
		Vector<Variant> stored;
		for (int i = 0; i < argc; i++) {
			stored.push_back(*args[i]);
		}
		unique_group_calls[key] = stored;
		return;
	}

	_update_group_order(g);
	_walk_group(g, p_call_flags & GROUP_CALL_REVERSE, [&](Node *node) {
		if (p_call_flags & GROUP_CALL_REALTIME) {
			if (p_call_flags & GROUP_CALL_MULTILEVEL) {
				node->call_multilevel(p_function, args, argc);
			} else {
				Variant::CallError ce;
				node->call(p_function, args, argc, ce);
			}
		} else {
			MessageQueue::get_singleton()->push_call(node->get_instance_id(), p_function, args, argc);
		}
		return true;
	});
}

void SceneTree::notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification) {
	Group *group = _live_group(p_group);
	if (!group) {
		return;
	}
	Group &g = *group;
	_update_group_order(g);
	_walk_group(g, p_call_flags & GROUP_CALL_REVERSE, [&](Node *node) {
		if (p_call_flags & GROUP_CALL_REALTIME) {
			node->notification(p_notification);
		} else {
			MessageQueue::get_singleton()->push_notification(node->get_instance_id(), p_notification);
		}
		return true;
	});
}

void SceneTree::set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value) {
	Group *group = _live_group(p_group);
	if (!group) {
		return;
	}
	Group &g = *group;
	_update_group_order(g);
	const StringName name = p_name;
	_walk_group(g, p_call_flags & GROUP_CALL_REVERSE, [&](Node *node) {
		if (p_call_flags & GROUP_CALL_REALTIME) {
			node->set(name, p_value);
		} else {
			MessageQueue::get_singleton()->push_set(node->get_instance_id(), name, p_value);
		}
		return true;
	});
}

void SceneTree::call_group(const StringName &p_group, const StringName &p_function, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	call_group_flags(0, p_group, p_function, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5, p_arg6, p_arg7, p_arg8);
}

void SceneTree::notify_group(const StringName &p_group, int p_notification) {
	notify_group_flags(0, p_group, p_notification);
}

void SceneTree::set_group(const StringName &p_group, const String &p_name, const Variant &p_value) {
	set_group_flags(0, p_group, p_name, p_value);
}

void SceneTree::_flush_ugc() {
	ugc_locked = true;
	while (unique_group_calls.size()) {
		Map<UniqueGroupCallKey, Vector<Variant>>::Element *E = unique_group_calls.front();
		Variant v[8];
		for (int i = 0; i < E->get().size(); i++) {
			v[i] = E->get()[i];
		}
		const UniqueGroupCallKey key = E->key();
		call_group_flags(GROUP_CALL_REALTIME, key.group, key.method, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
		unique_group_calls.erase(key);
	}
	ugc_locked = false;
}

Variant SceneTree::_call_group_flags(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	ERR_FAIL_COND_V(p_argcount < 3, Variant());
	ERR_FAIL_COND_V(!p_args[0]->is_num(), Variant());
	ERR_FAIL_COND_V(p_args[1]->get_type() != Variant::STRING, Variant());
	ERR_FAIL_COND_V(p_args[2]->get_type() != Variant::STRING, Variant());

	const int flags = *p_args[0];
	const StringName group = *p_args[1];
	const StringName method = *p_args[2];
	Variant v[8];
	for (int i = 0; i < MIN(p_argcount - 3, 8); i++) {
		v[i] = *p_args[i + 3];
	}
	call_group_flags(flags, group, method, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
	return Variant();
}

// Passes at most 5 further arguments, not 8: scripts rely on a sixth and
// later argument being dropped here (call_group_flags passes all 8).
Variant SceneTree::_call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	ERR_FAIL_COND_V(p_argcount < 2, Variant());
	ERR_FAIL_COND_V(p_args[0]->get_type() != Variant::STRING, Variant());
	ERR_FAIL_COND_V(p_args[1]->get_type() != Variant::STRING, Variant());

	const StringName group = *p_args[0];
	const StringName method = *p_args[1];
	Variant v[8];
	for (int i = 0; i < MIN(p_argcount - 2, 5); i++) {
		v[i] = *p_args[i + 2];
	}
	call_group_flags(0, group, method, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
	return Variant();
}

// --- queries ---

Array SceneTree::_get_nodes_in_group(const StringName &p_group) {
	Array ret;
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (!E) {
		return ret;
	}
	_update_group_order(E->get());
	const int count = E->get().nodes.size();
	if (count == 0) {
		return ret;
	}
	ret.resize(count);
	Node *const *nodes = E->get().nodes.ptr();
	for (int i = 0; i < count; i++) {
		ret[i] = nodes[i];
	}
	return ret;
}

void SceneTree::get_nodes_in_group(const StringName &p_group, List<Node *> *p_list) {
	Map<StringName, Group>::Element *E = groups.find(p_group);
	if (!E) {
		return;
	}
	_update_group_order(E->get());
	const int count = E->get().nodes.size();
	Node *const *nodes = E->get().nodes.ptr();
	for (int i = 0; i < count; i++) {
		p_list->push_back(nodes[i]);
	}
}

// --- input and pause ---

void SceneTree::input_event(const Ref<InputEvent> &p_event) {
	if (Engine::get_singleton()->is_editor_hint() && (Object::cast_to<InputEventJoypadButton>(p_event.ptr()) || Object::cast_to<InputEventJoypadMotion>(p_event.ptr()))) {
		return; // The editor does not take joypad input.
	}
	current_event++;
	input_handled = false;

	// Kept alive for the whole dispatch, whatever the handlers drop.
	const Ref<InputEvent> ev = p_event;

	MainLoop::input_event(ev);
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_input", Variant(RefPtr(ev)));

	// Stand-in until remote debugger layer: a pressed, non-echo F8 key in a
	// game started from the editor asks the remote debugger to stop the game
	// (request_quit); the event is dispatched all the same.

	_flush_ugc();
	if (!input_handled) {
		call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_unhandled_input", Variant(RefPtr(ev)));
		_flush_ugc();
	}
	_call_idle_callbacks();
}

void SceneTree::input_text(const String &p_text) {
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_vp_input_text", p_text);
}

void SceneTree::_call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input) {
	Group *group = _live_group(p_group);
	if (!group) {
		return;
	}
	Group &g = *group;
	_update_group_order(g);
	const Variant arg = Variant(RefPtr(p_input));
	const Variant *v[1] = { &arg };
	// Last first: later siblings and children before their parents.
	_walk_group(g, true, [&](Node *n) {
		if (input_handled) {
			return false;
		}
		if (n->can_process()) {
			n->call_multilevel(p_method, v, 1);
		}
		return true;
	});
}

void SceneTree::_notify_group_pause(const StringName &p_group, int p_notification) {
	Group *group = _live_group(p_group);
	if (!group) {
		return;
	}
	Group &g = *group;
	const bool process_order = p_notification == Node::NOTIFICATION_PHYSICS_PROCESS || p_notification == Node::NOTIFICATION_PROCESS || p_notification == Node::NOTIFICATION_INTERNAL_PROCESS || p_notification == Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS;
	_update_group_order(g, process_order);
	_walk_group(g, false, [&](Node *n) {
		if (n->can_process() && n->can_process_notification(p_notification)) {
			n->notification(p_notification);
		}
		return true;
	});
}

void SceneTree::set_pause(bool p_enabled) {
	if (p_enabled == paused) {
		return;
	}
	paused = p_enabled;
	// Stand-in until navigation server layer: NavigationServer::set_active(!p_enabled).
	// Stand-in until physics server layer: PhysicsServer::set_active and the
	// 2D physics server's set_active, with !p_enabled.
	if (root) {
		root->propagate_notification(p_enabled ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
	}
}
