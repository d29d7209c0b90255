// Live editing: the editor's edits to the scene it has open, mirrored into
// every running instance of that scene. The arguments come from another
// process, so every lookup is checked and a failed one skips silently.

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/script_debugger.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"

void SceneTree::_live_edit_instance_entered(Node *p_node) {
	live_edit_scene_instances[p_node->get_filename()].insert(p_node);
}

void SceneTree::_live_edit_instance_exited(Node *p_node) {
	Map<String, Set<Node *>>::Element *E = live_edit_scene_instances.find(p_node->get_filename());
	if (E) {
		E->get().erase(p_node);
		if (E->get().empty()) {
			live_edit_scene_instances.erase(E->key());
		}
	}
	Map<Node *, Map<ObjectID, Node *>>::Element *H = live_edit_held_nodes.find(p_node);
	if (H) {
		// Taken out of the map first: deleting may run code that edits it.
		Map<ObjectID, Node *> held = H->get();
		live_edit_held_nodes.erase(p_node);
		for (Map<ObjectID, Node *>::Element *F = held.front(); F; F = F->next()) {
			memdelete(F->get());
		}
	}
}

void SceneTree::_live_edit_node_path_func(const NodePath &p_path, int p_id) {
	live_edit_node_paths[p_id] = p_path;
}

void SceneTree::_live_edit_res_path_func(const String &p_path, int p_id) {
	live_edit_resource_paths[p_id] = p_path;
}

void SceneTree::_live_edit_root_func(const NodePath &p_scene_path, const String &p_scene_from) {
	live_edit_root_path = p_scene_path;
	live_edit_scene_path = p_scene_from;
}

Vector<ObjectID> SceneTree::_live_edit_targets() {
	Vector<ObjectID> out;
	Map<String, Set<Node *>>::Element *E = live_edit_scene_instances.find(live_edit_scene_path);
	if (!E) {
		return out;
	}
	Node *base = root ? root->get_node_or_null(live_edit_root_path) : nullptr;
	for (Set<Node *>::Element *F = E->get().front(); F; F = F->next()) {
		Node *n = F->get();
		// The base must be a proper ancestor: an instance that is the base
		// itself is not edited.
		if (base && !base->is_a_parent_of(n)) {
			continue;
		}
		out.push_back(n->get_instance_id());
	}
	return out;
}

Node *SceneTree::_live_edit_node_in(Node *p_instance, const NodePath &p_path) {
	Node *n = p_instance->get_node_or_null(p_path);
	if (n && n != p_instance && !p_instance->is_a_parent_of(n)) {
		return nullptr;
	}
	return n;
}

// Visits each target instance still alive and still an instance of the
// edited scene: `p_op(Node *instance)`.
template <class F>
static void live_edit_visit(const Vector<ObjectID> &p_targets, const Map<String, Set<Node *>> &p_instances, const String &p_scene, F p_op) {
	for (int i = 0; i < p_targets.size(); i++) {
		Node *n = Object::cast_to<Node>(ObjectDB::get_instance(p_targets[i]));
		if (!n) {
			continue; // Freed by an earlier edit of this visit.
		}
		const Map<String, Set<Node *>>::Element *E = p_instances.find(p_scene);
		if (!E || !E->get().has(n)) {
			continue;
		}
		p_op(n);
	}
}

void SceneTree::_live_edit_node_set_func(int p_id, const StringName &p_prop, const Variant &p_value) {
	if (!live_edit_node_paths.has(p_id)) {
		return;
	}
	const NodePath np = live_edit_node_paths[p_id];
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, np);
		if (n) {
			n->set(p_prop, p_value);
		}
	});
}

void SceneTree::_live_edit_node_set_res_func(int p_id, const StringName &p_prop, const String &p_value) {
	RES r = ResourceLoader::load(p_value);
	if (!r.is_valid()) {
		return;
	}
	_live_edit_node_set_func(p_id, p_prop, RefPtr(r));
}

// The call arguments up to, not including, the first nil one.
static int live_edit_call_args(const Variant **r_ptrs, const Variant *p_args[8]) {
	int count = 0;
	while (count < 8 && p_args[count]->get_type() != Variant::NIL) {
		r_ptrs[count] = p_args[count];
		count++;
	}
	return count;
}

void SceneTree::_live_edit_node_call_func(int p_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	if (!live_edit_node_paths.has(p_id)) {
		return;
	}
	const NodePath np = live_edit_node_paths[p_id];
	const Variant *args[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *argptrs[8];
	const int argc = live_edit_call_args(argptrs, args);
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, np);
		if (n) {
			Variant::CallError ce;
			n->call(p_method, argptrs, argc, ce);
		}
	});
}

void SceneTree::_live_edit_res_set_func(int p_id, const StringName &p_prop, const Variant &p_value) {
	if (!live_edit_resource_paths.has(p_id)) {
		return;
	}
	const String path = live_edit_resource_paths[p_id];
	if (!ResourceCache::has(path)) {
		return;
	}
	RES r = RES(ResourceCache::get(path));
	if (r.is_valid()) {
		r->set(p_prop, p_value);
	}
}

void SceneTree::_live_edit_res_set_res_func(int p_id, const StringName &p_prop, const String &p_value) {
	RES r = ResourceLoader::load(p_value);
	if (!r.is_valid()) {
		return;
	}
	_live_edit_res_set_func(p_id, p_prop, RefPtr(r));
}

void SceneTree::_live_edit_res_call_func(int p_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	if (!live_edit_resource_paths.has(p_id)) {
		return;
	}
	const String path = live_edit_resource_paths[p_id];
	if (!ResourceCache::has(path)) {
		return;
	}
	RES r = RES(ResourceCache::get(path));
	if (!r.is_valid()) {
		return;
	}
	const Variant *args[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	const Variant *argptrs[8];
	const int argc = live_edit_call_args(argptrs, args);
	Variant::CallError ce;
	r->call(p_method, argptrs, argc, ce);
}

void SceneTree::_live_edit_create_node_func(const NodePath &p_parent, const String &p_type, const String &p_name) {
	// Only node classes are made: any other object would be made for nothing
	// (and some, such as a main loop, change global state on construction).
	if (!ClassDB::class_exists(p_type) || !ClassDB::is_parent_class(p_type, "Node")) {
		return;
	}
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, p_parent);
		if (!n) {
			return;
		}
		Object *o = ClassDB::instance(p_type);
		Node *nn = Object::cast_to<Node>(o);
		if (!nn) {
			if (o) {
				memdelete(o);
			}
			return;
		}
		nn->set_name(p_name);
		n->add_child(nn);
		if (nn->get_parent() != n) {
			memdelete(nn); // Refused by a busy parent.
		}
	});
}

void SceneTree::_live_edit_instance_node_func(const NodePath &p_parent, const String &p_path, const String &p_name) {
	Ref<PackedScene> ps = ResourceLoader::load(p_path);
	if (!ps.is_valid()) {
		return;
	}
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, p_parent);
		if (!n) {
			return;
		}
		Node *no = ps->instance(PackedScene::GEN_EDIT_STATE_DISABLED);
		if (!no) {
			return;
		}
		no->set_name(p_name);
		n->add_child(no);
		if (no->get_parent() != n) {
			memdelete(no);
		}
	});
}

void SceneTree::_live_edit_remove_node_func(const NodePath &p_at) {
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, p_at);
		if (n) {
			memdelete(n);
		}
	});
}

void SceneTree::_live_edit_remove_and_keep_node_func(const NodePath &p_at, ObjectID p_keep_id) {
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, p_at);
		// The instance root itself cannot be held for itself: out of the
		// tree it is no instance any more, and nothing could restore it.
		if (!n || n == p_instance) {
			return;
		}
		n->get_parent()->remove_child(n);
		if (n->get_parent()) {
			return; // Refused by a busy parent.
		}
		Map<ObjectID, Node *> &held = live_edit_held_nodes[p_instance];
		Map<ObjectID, Node *>::Element *E = held.find(p_keep_id);
		if (E && E->get() != n) {
			// The node held before under this id could never be restored.
			memdelete(E->get());
		}
		held[p_keep_id] = n;
	});
}

void SceneTree::_live_edit_restore_node_func(ObjectID p_id, const NodePath &p_at, int p_at_pos) {
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, p_at);
		if (!n) {
			return;
		}
		Map<Node *, Map<ObjectID, Node *>>::Element *EN = live_edit_held_nodes.find(p_instance);
		if (!EN) {
			return;
		}
		Map<ObjectID, Node *>::Element *FN = EN->get().find(p_id);
		if (!FN) {
			return;
		}
		Node *held = FN->get();
		n->add_child(held);
		if (held->get_parent() != n) {
			return; // Refused by a busy parent: it stays held.
		}
		if (p_at_pos >= 0) {
			n->move_child(held, p_at_pos);
		}
		// Looked up again: adding may have run code that changed the maps.
		EN = live_edit_held_nodes.find(p_instance);
		if (EN) {
			EN->get().erase(p_id);
			if (EN->get().empty()) {
				live_edit_held_nodes.erase(p_instance);
			}
		}
	});
}

void SceneTree::_live_edit_duplicate_node_func(const NodePath &p_at, const String &p_new_name) {
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *n = _live_edit_node_in(p_instance, p_at);
		if (!n || !n->get_parent()) {
			return;
		}
		Node *dup = n->duplicate(Node::DUPLICATE_SIGNALS | Node::DUPLICATE_GROUPS | Node::DUPLICATE_SCRIPTS);
		if (!dup) {
			return;
		}
		dup->set_name(p_new_name);
		Node *parent = n->get_parent();
		parent->add_child(dup);
		if (dup->get_parent() != parent) {
			memdelete(dup);
		}
	});
}

void SceneTree::_live_edit_reparent_node_func(const NodePath &p_at, const NodePath &p_new_place, const String &p_new_name, int p_at_pos) {
	live_edit_visit(_live_edit_targets(), live_edit_scene_instances, live_edit_scene_path, [&](Node *p_instance) {
		Node *nfrom = _live_edit_node_in(p_instance, p_at);
		Node *nto = _live_edit_node_in(p_instance, p_new_place);
		// A new parent inside the moved branch would make a cycle.
		if (!nfrom || !nto || !nfrom->get_parent() || nto == nfrom || nfrom->is_a_parent_of(nto)) {
			return;
		}
		nfrom->get_parent()->remove_child(nfrom);
		if (nfrom->get_parent()) {
			return; // Refused by a busy parent.
		}
		nfrom->set_name(p_new_name);
		nto->add_child(nfrom);
		if (nfrom->get_parent() != nto) {
			// Refused by a busy new parent: the node goes back to the
			// instance rather than being lost.
			p_instance->add_child(nfrom);
			if (nfrom->get_parent() != p_instance) {
				memdelete(nfrom);
			}
			return;
		}
		if (p_at_pos >= 0) {
			nto->move_child(nfrom, p_at_pos);
		}
	});
}

void SceneTree::_debugger_request_tree() {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || !root) {
		return;
	}
	// Pre-order with an explicit stack: scenes may be deep.
	Array arr;
	LocalVector<Node *> stack;
	stack.push_back(root);
	while (stack.size()) {
		Node *n = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		arr.push_back(n->get_child_count());
		arr.push_back(n->get_name());
		arr.push_back(n->get_class());
		arr.push_back(n->get_instance_id());
		for (int i = n->get_child_count() - 1; i >= 0; i--) {
			stack.push_back(n->get_child(i));
		}
	}
	debugger->send_message("scene_tree", arr);
}
