#include "scene/main/node.h"

#include "core/engine.h"
#include "core/local_vector.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "scene/animation/scene_tree_tween.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"

SafeNumeric<int32_t> Node::orphan_node_count;
bool Node::human_readable_collision_renaming = false;
SafeRefCount Node::node_hrcr_count;

Node::Data::Data()
    : pause_mode(PAUSE_MODE_INHERIT),
      physics_interpolation_mode(PHYSICS_INTERPOLATION_MODE_INHERIT),
      physics_processing(false),
      processing(false),
      physics_processing_internal(false),
      processing_internal(false),
      processing_input(false),
      processing_unhandled_input(false),
      processing_unhandled_key_input(false),
      physics_interpolated(true),
      physics_interpolation_reset_requested(false),
      physics_interpolated_client_side(false),
      use_identity_transform(false),
      owned_by_parent(false),
      constructing(true),
      scene_instance_load_placeholder(false),
      display_folded(false),
      editable_instance(false),
      inside_tree(false),
      ready_propagated(false),
      ready_pending(true) {
}

Node::Node() {
	orphan_node_count.increment();
}

Node::~Node() {
	data.grouped.clear();
	data.owned_nodes.clear();
	data.children.clear();
	if (data.parent) {
		// The parent refused the removal (it was walking its children): the
		// node is unlinked here all the same, so that the parent never keeps a
		// freed child.
		Node *parent = data.parent;
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"data.parent\" is true.");
		parent->_detach_destroyed_child(this);
		if (data.owner) {
			_clear_owner_link();
		}
	}
	if (!data.inside_tree) {
		orphan_node_count.decrement();
	}
	if (data.cached_path) {
		memdelete(data.cached_path);
		data.cached_path = nullptr;
	}
}

// Freeing a branch deletes each child from its parent's pre-delete, so a
// plain loop recurses once per level. Below a bounded nesting a child that its
// parent deletes suspends its own deletion instead of freeing its children:
// it goes on a stack that the innermost running loop drains (children last
// first, each node destroyed once its children are gone), which is the order
// of the recursion, on a stack of bounded depth.
static constexpr int NODE_PREDELETE_MAX_NESTING = 128;
// How far remove_child looks up for owners before it walks the branch.
static constexpr int NODE_OWNER_SCAN_LIMIT = 32;
static thread_local int node_predelete_nesting = 0;
// The child a loop below is deleting: only that one may suspend, since only
// such a loop drains what is suspended.
static thread_local Node *node_predelete_next = nullptr;
static thread_local LocalVector<Node *> *node_predelete_suspended = nullptr;

void Node::_predelete_children() {
	const bool may_suspend = node_predelete_next == this;
	node_predelete_next = nullptr;
	// A script hears the pre-delete after this handler returns, so a node
	// with one keeps the plain order by recursing.
	if (may_suspend && node_predelete_nesting >= NODE_PREDELETE_MAX_NESTING && !get_script_instance()) {
		node_predelete_suspended->push_back(this);
		// memdelete leaves it allocated; the loop below destroys it.
		_refuse_deletion();
		return;
	}
	if (data.children.empty()) {
		return;
	}
	LocalVector<Node *> *outer = node_predelete_suspended;
	LocalVector<Node *> suspended;
	if (!outer) {
		node_predelete_suspended = &suspended;
	}
	node_predelete_nesting++;
	// Each child's own pre-delete unlinks it from here, so the list empties
	// from the back.
	while (data.children.size()) {
		Node *child = data.children[data.children.size() - 1];
		const uint32_t mark = node_predelete_suspended->size();
		node_predelete_next = child;
		memdelete(child);
		// What the child suspended (itself, then its descendants) finishes
		// before its next sibling goes.
		LocalVector<Node *> &stack = *node_predelete_suspended;
		while (stack.size() > mark) {
			Node *n = stack[stack.size() - 1];
			if (n->data.children.size()) {
				Node *c = n->data.children[n->data.children.size() - 1];
				node_predelete_next = c;
				memdelete(c);
				continue;
			}
			stack.resize(stack.size() - 1);
			// The rest of memdelete: the most derived destructor, the memory.
			n->~Node();
			Memory::free_static(n, false);
		}
	}
	node_predelete_nesting--;
	if (!outer) {
		node_predelete_suspended = nullptr;
	}
}

void Node::_detach_destroyed_child(Node *p_child) {
	int idx = p_child->data.position_in_parent;
	if (idx < 0 || idx >= data.children.size() || data.children[idx] != p_child) {
		idx = data.children.find(p_child);
	}
	if (idx >= 0) {
		data.children.remove(idx);
		for (int i = idx; i < data.children.size(); i++) {
			data.children[i]->data.position_in_parent = i;
		}
	}
	p_child->data.parent = nullptr;
	p_child->data.position_in_parent = -1;
}

// --- notifications ---

void Node::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_POSTINITIALIZE: {
			data.constructing = false;
		} break;
		case NOTIFICATION_PREDELETE: {
			if (data.parent) {
				data.parent->remove_child(this);
			}
			_predelete_children();
		} break;
		case NOTIFICATION_PATH_CHANGED: {
			if (data.cached_path) {
				memdelete(data.cached_path);
				data.cached_path = nullptr;
			}
		} break;
		case NOTIFICATION_READY: {
			if (get_script_instance()) {
				ScriptInstance *si = get_script_instance();
				const SceneStringNames *ssn = SceneStringNames::get_singleton();
				if (si->has_method(ssn->_input)) {
					set_process_input(true);
				}
				if (si->has_method(ssn->_unhandled_input)) {
					set_process_unhandled_input(true);
				}
				if (si->has_method(ssn->_unhandled_key_input)) {
					set_process_unhandled_key_input(true);
				}
				if (si->has_method(ssn->_process)) {
					set_process(true);
				}
				if (si->has_method(ssn->_physics_process)) {
					set_physics_process(true);
				}
				si->call_multilevel_reversed(ssn->_ready, nullptr, 0);
			}
		} break;
		case NOTIFICATION_PROCESS: {
			if (get_script_instance()) {
				Variant time = get_process_delta_time();
				const Variant *ptr[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_process, ptr, 1);
			}
		} break;
		case NOTIFICATION_PHYSICS_PROCESS: {
			if (get_script_instance()) {
				Variant time = get_physics_process_delta_time();
				const Variant *ptr[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_physics_process, ptr, 1);
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			ERR_FAIL_COND(!data.viewport);
			ERR_FAIL_COND(!data.tree);
			if (data.pause_mode == PAUSE_MODE_INHERIT) {
				data.pause_mode_source = data.parent ? data.parent->data.pause_mode_source : nullptr;
			} else {
				data.pause_mode_source = this;
			}
			if (data.physics_interpolation_mode == PHYSICS_INTERPOLATION_MODE_INHERIT) {
				_propagate_physics_interpolated(data.parent ? bool(data.parent->data.physics_interpolated) : true);
			}
			if (data.processing_input) {
				add_to_group(data.viewport->get_input_group());
			}
			if (data.processing_unhandled_input) {
				add_to_group(data.viewport->get_unhandled_input_group());
			}
			if (data.processing_unhandled_key_input) {
				add_to_group(data.viewport->get_unhandled_key_input_group());
			}
			data.tree->_node_count_add(1);
			orphan_node_count.decrement();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			ERR_FAIL_COND(!data.viewport);
			ERR_FAIL_COND(!data.tree);
			data.tree->_node_count_add(-1);
			orphan_node_count.increment();
			if (data.processing_input) {
				remove_from_group(data.viewport->get_input_group());
			}
			if (data.processing_unhandled_input) {
				remove_from_group(data.viewport->get_unhandled_input_group());
			}
			if (data.processing_unhandled_key_input) {
				remove_from_group(data.viewport->get_unhandled_key_input_group());
			}
			data.pause_mode_source = nullptr;
			if (data.cached_path) {
				memdelete(data.cached_path);
				data.cached_path = nullptr;
			}
		} break;
		default:
			break;
	}
}

void Node::propagate_notification(int p_notification) {
	_walk_branch<false>(
	    [p_notification](Node *n) {
		    n->data.blocked++;
		    n->notification(p_notification);
		    return true;
	    },
	    [](Node *n) { n->data.blocked--; });
}

void Node::_propagate_reverse_notification(int p_notification) {
	_walk_branch<true>(
	    [](Node *n) {
		    n->data.blocked++;
		    return true;
	    },
	    [p_notification](Node *n) {
		    n->notification(p_notification, true);
		    n->data.blocked--;
	    });
}

void Node::propagate_call(const StringName &p_method, const Array &p_args, bool p_parent_first) {
	_walk_branch<false>(
	    [&](Node *n) {
		    n->data.blocked++;
		    if (p_parent_first && n->has_method(p_method)) {
			    n->callv(p_method, p_args);
		    }
		    return true;
	    },
	    [&](Node *n) {
		    if (!p_parent_first && n->has_method(p_method)) {
			    n->callv(p_method, p_args);
		    }
		    n->data.blocked--;
	    });
}

// Drops owners that are no longer ancestors; iterative, so that a deep
// detached branch cannot overflow the stack. The order (a node before its
// children, "tree_exited" after them) is kept with an explicit stack.
void Node::_propagate_after_exit_branch(bool p_exiting_tree) {
	struct Frame {
		Node *node;
		int next_child;
	};
	LocalVector<Frame> stack;
	// The nodes of the walked path that own nodes: an owner is an ancestor
	// when it is among them (or above this node), which spares each owned
	// node a walk up a deep branch. Nearest first is the usual match.
	LocalVector<Node *> owners;
	stack.push_back({ this, 0 });
	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		Node *n = f.node;
		if (f.next_child == 0) {
			if (n->data.owner) {
				bool found = false;
				for (int i = int(owners.size()) - 1; i >= 0 && !found; i--) {
					found = owners[i] == n->data.owner && owners[i] != n;
				}
				for (Node *p = data.parent; p && !found; p = p->data.parent) {
					found = p == n->data.owner;
				}
				if (!found) {
					n->_clear_owner_link();
				}
			}
			if (!n->data.owned_nodes.empty()) {
				owners.push_back(n);
			}
			n->data.blocked++;
		}
		if (f.next_child < n->data.children.size()) {
			Node *child = n->data.children[f.next_child];
			f.next_child++;
			stack.push_back({ child, 0 });
			continue;
		}
		n->data.blocked--;
		if (owners.size() && owners[owners.size() - 1] == n) {
			owners.resize(owners.size() - 1);
		}
		stack.resize(stack.size() - 1);
		if (p_exiting_tree) {
			n->emit_signal(SceneStringNames::get_singleton()->tree_exited);
		}
	}
}

// --- children ---

void Node::add_child(Node *p_child, bool p_legible_unique_name) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_COND_MSG(p_child == this, vformat("Can't add child '%s' to itself.", p_child->get_name()));
	ERR_FAIL_COND_MSG(p_child->data.parent, vformat("Can't add child '%s' to '%s', already has a parent '%s'.", p_child->get_name(), get_name(), p_child->data.parent->get_name()));
	// Only a node with children can be an ancestor of this one: a new leaf
	// (how a branch is usually built) skips the walk up.
	for (const Node *p = p_child->data.children.empty() ? nullptr : data.parent; p; p = p->data.parent) {
		ERR_FAIL_COND_MSG(p == p_child, vformat("Can't add child '%s' to '%s' as it would result in a cyclic dependency since '%s' is already a parent of '%s'.", p_child->get_name(), get_name(), p_child->get_name(), get_name()));
	}
	ERR_FAIL_COND_MSG(data.blocked > 0, "Parent node is busy setting up children, add_node() failed. Consider using call_deferred(\"add_child\", child) instead.");

	_validate_child_name(p_child, p_legible_unique_name);
	_add_child_nocheck(p_child, p_child->data.name);
}

void Node::add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_NULL(p_child);
	add_child(p_child, p_legible_unique_name);
	if (p_child->data.parent != this) {
		return; // Refused above.
	}
	if (p_node->data.parent == this) {
		move_child(p_child, p_node->get_position_in_parent() + 1);
	} else {
		WARN_PRINT("Cannot move under node " + String(p_node->get_name()) + " as " + String(p_child->get_name()) + " does not share a parent.");
	}
}

void Node::_add_child_nocheck(Node *p_child, const StringName &p_name) {
	p_child->data.name = p_name;
	p_child->data.position_in_parent = data.children.size();
	data.children.push_back(p_child);
	p_child->data.parent = this;
	p_child->notification(NOTIFICATION_PARENTED);

	if (data.tree) {
		p_child->_set_tree(data.tree);
	}

	p_child->data.owned_by_parent = data.constructing;
	add_child_notify(p_child);

	// Added at run time: no interpolation from a stale previous transform.
	if (is_inside_tree() && data.tree->is_physics_interpolation_enabled()) {
		p_child->_propagate_physics_interpolation_reset_requested();
	}
}

void Node::remove_child(Node *p_child) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_COND_MSG(data.blocked > 0, "Parent node is busy setting up children, remove_node() failed. Consider using call_deferred(\"remove_child\", child) instead.");

	int idx = p_child->data.position_in_parent;
	if (idx < 0 || idx >= data.children.size() || data.children[idx] != p_child) {
		idx = data.children.find(p_child);
	}
	ERR_FAIL_COND_MSG(idx == -1, vformat("Cannot remove child node '%s' as it is not a child of this node.", p_child->get_name()));

	if (p_child->data.tree) {
		p_child->_set_tree(nullptr);
	}

	remove_child_notify(p_child);
	p_child->notification(NOTIFICATION_UNPARENTED);

	data.children.remove(idx);
	for (int i = idx; i < data.children.size(); i++) {
		data.children[i]->data.position_in_parent = i;
		data.children[i]->notification(NOTIFICATION_MOVED_IN_PARENT);
	}

	p_child->data.parent = nullptr;
	p_child->data.position_in_parent = -1;

	if (data.inside_tree || _owners_up_to(NODE_OWNER_SCAN_LIMIT)) {
		p_child->_propagate_after_exit_branch(data.inside_tree);
	}
	// Otherwise the pass would change nothing: outside a tree it only drops
	// owners above the cut, and none up there owns a node. Freeing a branch
	// from its top removes each level this way; walking the rest of the
	// branch each time would make that quadratic.
}

bool Node::_owners_up_to(int p_limit) const {
	int steps = 0;
	for (const Node *a = this; a; a = a->data.parent) {
		if (!a->data.owned_nodes.empty() || ++steps > p_limit) {
			return true; // Or too far up to tell cheaply.
		}
	}
	return false;
}

void Node::move_child(Node *p_child, int p_to_position) {
	ERR_FAIL_NULL(p_child);
	ERR_FAIL_INDEX_MSG(p_to_position, data.children.size() + 1, vformat("Invalid new child position: %d.", p_to_position));
	ERR_FAIL_COND_MSG(p_child->data.parent != this, "Child is not a child of this node.");
	ERR_FAIL_COND_MSG(data.blocked > 0, "Parent node is busy setting up children, move_child() failed. Consider using call_deferred(\"move_child\") instead (or \"popup\" if this is from a popup).");

	if (p_to_position == data.children.size()) {
		p_to_position--;
	}
	if (p_child->data.position_in_parent == p_to_position) {
		return;
	}

	const int from = MIN(p_child->data.position_in_parent, p_to_position);
	const int to = MAX(p_child->data.position_in_parent, p_to_position);

	data.children.remove(p_child->data.position_in_parent);
	data.children.insert(p_to_position, p_child);

	if (data.tree) {
		data.tree->tree_changed();
	}

	BlockGuard guard(this);
	for (int i = from; i <= to; i++) {
		data.children[i]->data.position_in_parent = i;
	}
	move_child_notify(p_child);
	for (int i = from; i <= to && i < data.children.size(); i++) {
		data.children[i]->notification(NOTIFICATION_MOVED_IN_PARENT);
	}
	// Tree order changed: the tree sorts the child's groups again.
	if (data.tree) {
		for (const Map<StringName, GroupEntry>::Element *E = p_child->data.grouped.front(); E; E = E->next()) {
			if (E->get().tree_position >= 0) {
				data.tree->make_group_changed(E->key());
			}
		}
	}
}

void Node::raise() {
	if (!data.parent) {
		return;
	}
	data.parent->move_child(this, data.parent->data.children.size() - 1);
}

void Node::remove_and_skip() {
	ERR_FAIL_COND(!data.parent);

	Node *new_owner = data.owner;
	List<Node *> moved;

	while (true) {
		bool clear = true;
		for (int i = 0; i < data.children.size(); i++) {
			Node *c = data.children[i];
			if (!c->data.owner) {
				continue;
			}
			remove_child(c);
			c->_propagate_replace_owner(this, nullptr);
			moved.push_back(c);
			clear = false;
			break;
		}
		if (clear) {
			break;
		}
	}

	for (List<Node *>::Element *E = moved.front(); E; E = E->next()) {
		Node *c = E->get();
		data.parent->add_child(c);
		c->_propagate_replace_owner(nullptr, new_owner);
	}

	data.parent->remove_child(this);
}

Node *Node::get_child(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, data.children.size(), nullptr);
	return data.children[p_index];
}

Node *Node::_get_child_by_name(const StringName &p_name) const {
	for (int i = 0; i < data.children.size(); i++) {
		if (data.children[i]->data.name == p_name) {
			return data.children[i];
		}
	}
	return nullptr;
}

bool Node::is_a_parent_of(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	for (const Node *p = p_node->data.parent; p; p = p->data.parent) {
		if (p == this) {
			return true;
		}
	}
	return false;
}

// --- names ---

static String _node_num_separator() {
	const ProjectSettings *ps = ProjectSettings::get_singleton();
	const int setting = ps ? int(ps->get_setting("node/name_num_separator")) : 0;
	switch (setting) {
		case 0:
			return String();
		case 1:
			return " ";
		case 2:
			return "_";
		case 3:
			return "-";
	}
	return " ";
}

// Adds one to a run of decimal digits, keeping its width ("009" -> "010").
static String _increase_numeric_string(const String &p_string) {
	String res = p_string;
	bool carry = res.length() > 0;
	for (int i = res.length() - 1; i >= 0; i--) {
		if (!carry) {
			break;
		}
		CharType n = res[i];
		if (n == '9') {
			res.set(i, '0');
		} else {
			res.set(i, n + 1);
			carry = false;
		}
	}
	if (carry) {
		res = "1" + res;
	}
	return res;
}

bool Node::_has_child_named(const StringName &p_name, const Node *p_except) const {
	for (int i = 0; i < data.children.size(); i++) {
		const Node *c = data.children[i];
		if (c != p_except && c->data.name == p_name) {
			return true;
		}
	}
	return false;
}

void Node::_generate_serial_child_name(const Node *p_child, StringName &r_name) const {
	if (r_name == StringName()) {
		r_name = p_child->get_class();
		const ProjectSettings *ps = ProjectSettings::get_singleton();
		const int casing = ps ? int(ps->get_setting("node/name_casing")) : 0;
		String name = r_name;
		switch (casing) {
			case 1:
				name.set(0, name.substr(0, 1).to_lower()[0]);
				r_name = name;
				break;
			case 2:
				r_name = name.camelcase_to_underscore(true);
				break;
			default:
				break;
		}
	}

	if (!_has_child_named(r_name, p_child)) {
		return;
	}

	String name_string = r_name;
	String nums;
	for (int i = name_string.length() - 1; i >= 0; i--) {
		CharType n = name_string[i];
		if (n >= '0' && n <= '9') {
			nums = String::chr(name_string[i]) + nums;
		} else {
			break;
		}
	}

	String nnsep = _node_num_separator();
	const int base_end = name_string.length() - nnsep.length() - nums.length();
	String name_base;
	if (nums.length() > 0 && base_end >= 0 && name_string.substr(base_end, nnsep.length()) == nnsep) {
		name_base = name_string.substr(0, base_end + nnsep.length());
	} else {
		name_base = name_string;
		nums = String();
	}

	for (;;) {
		StringName attempt = name_base + nums;
		if (!_has_child_named(attempt, p_child)) {
			r_name = attempt;
			return;
		}
		if (nums.length() == 0) {
			// An undecorated name continues at 2, never 1.
			nums = "2";
			name_base += nnsep;
		} else {
			nums = _increase_numeric_string(nums);
		}
	}
}

void Node::_validate_child_name(Node *p_child, bool p_force_human_readable) {
	if (human_readable_collision_renaming || p_force_human_readable) {
		StringName name = p_child->data.name;
		_generate_serial_child_name(p_child, name);
		p_child->data.name = name;
		return;
	}

	// The counter only grows and "@" cannot be set through set_name, so a
	// generated name needs no second look at the siblings.
	bool unique = true;
	if (p_child->data.name == StringName()) {
		unique = false;
	} else {
		unique = !_has_child_named(p_child->data.name, p_child);
	}
	if (!unique) {
		ERR_FAIL_COND(!node_hrcr_count.ref());
		String name = "@" + String(p_child->get_name()) + "@" + itos(node_hrcr_count.get());
		p_child->data.name = name;
	}
}

String Node::validate_child_name(Node *p_child) {
	StringName name = p_child->data.name;
	_generate_serial_child_name(p_child, name);
	return name;
}

void Node::set_name(const String &p_name) {
	String name = p_name.validate_node_name();
	ERR_FAIL_COND(name == "");

	if (data.unique_name_in_owner && data.owner) {
		_release_unique_name_in_owner();
	}
	data.name = name;
	if (data.parent) {
		data.parent->_validate_child_name(this);
	}
	if (data.unique_name_in_owner && data.owner) {
		_acquire_unique_name_in_owner();
	}

	propagate_notification(NOTIFICATION_PATH_CHANGED);

	if (is_inside_tree()) {
		emit_signal("renamed");
		data.tree->node_renamed(this);
		data.tree->tree_changed();
	}
}

void Node::set_human_readable_collision_renaming(bool p_enabled) {
	human_readable_collision_renaming = p_enabled;
}

void Node::init_node_hrcr() {
	node_hrcr_count.init(1);
}

// --- paths ---

// A path element naming a node by its unique name in the owner's scene.
static bool _is_unique_name(const StringName &p_name) {
	const String text = p_name;
	return text.length() > 0 && text[0] == '%';
}

Node *Node::get_node_or_null(const NodePath &p_path) const {
	if (p_path.is_empty()) {
		return nullptr;
	}
	ERR_FAIL_COND_V_MSG(!data.inside_tree && p_path.is_absolute(), nullptr, "Can't use get_node() with absolute paths from outside the active scene tree.");

	Node *current = nullptr;
	Node *root = nullptr;
	if (!p_path.is_absolute()) {
		current = const_cast<Node *>(this);
	} else {
		root = const_cast<Node *>(this);
		while (root->data.parent) {
			root = root->data.parent;
		}
	}

	const SceneStringNames *ssn = SceneStringNames::get_singleton();
	for (int i = 0; i < p_path.get_name_count(); i++) {
		StringName name = p_path.get_name(i);
		Node *next = nullptr;

		if (name == ssn->dot) {
			next = current;
		} else if (name == ssn->doubledot) {
			if (current == nullptr || !current->data.parent) {
				return nullptr;
			}
			next = current->data.parent;
		} else if (current == nullptr) {
			if (name == root->get_name()) {
				next = root;
			}
		} else if (_is_unique_name(name)) {
			if (current->data.unique_name_table.size()) {
				Node **unique = current->data.unique_name_table.getptr(name);
				if (!unique) {
					return nullptr;
				}
				next = *unique;
			} else if (current->data.owner) {
				Node **unique = current->data.owner->data.unique_name_table.getptr(name);
				if (!unique) {
					return nullptr;
				}
				next = *unique;
			} else {
				return nullptr;
			}
		} else {
			next = nullptr;
			for (int j = 0; j < current->data.children.size(); j++) {
				Node *child = current->data.children[j];
				if (child->data.name == name) {
					next = child;
					break;
				}
			}
			if (next == nullptr) {
				return nullptr;
			}
		}
		current = next;
	}
	return current;
}

Node *Node::get_node(const NodePath &p_path) const {
	Node *node = get_node_or_null(p_path);
	if (unlikely(!node)) {
		// Only the path's emptiness and absoluteness matter before the
		// description: an absolute path on a detached node already failed.
		const String desc = data.inside_tree ? String(get_path()) : (data.name != StringName() ? String(data.name) : get_class());
		if (p_path.is_absolute()) {
			ERR_FAIL_V_MSG(nullptr, vformat("(Node not found: \"%s\" (absolute path attempted from \"%s\").)", p_path, desc));
		} else {
			ERR_FAIL_V_MSG(nullptr, vformat("(Node not found: \"%s\" (relative to \"%s\").)", p_path, desc));
		}
	}
	return node;
}

bool Node::has_node(const NodePath &p_path) const {
	return get_node_or_null(p_path) != nullptr;
}

Node *Node::_get_node_bind(const NodePath &p_path) const {
	return get_node(p_path);
}

NodePath Node::get_path() const {
	ERR_FAIL_COND_V_MSG(!is_inside_tree(), NodePath(), "Cannot get path of node as it is not in a scene tree.");
	if (data.cached_path) {
		return *data.cached_path;
	}
	Vector<StringName> path;
	for (const Node *n = this; n; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	path.invert();
	const_cast<Node *>(this)->data.cached_path = memnew(NodePath(path, true));
	return *data.cached_path;
}

NodePath Node::get_path_to(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, NodePath());
	if (this == p_node) {
		return NodePath(".");
	}

	Set<const Node *> visited;
	for (const Node *n = this; n; n = n->data.parent) {
		visited.insert(n);
	}
	const Node *common_parent = p_node;
	while (common_parent) {
		if (visited.has(common_parent)) {
			break;
		}
		common_parent = common_parent->data.parent;
	}
	ERR_FAIL_COND_V(!common_parent, NodePath()); // Nodes not in the same tree.

	Vector<StringName> path;
	for (const Node *n = p_node; n != common_parent; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	const StringName up = SceneStringNames::get_singleton()->doubledot;
	for (const Node *n = this; n != common_parent; n = n->data.parent) {
		path.push_back(up);
	}
	path.invert();
	return NodePath(path, false);
}

Node *Node::find_common_parent_with(const Node *p_node) const {
	if (this == p_node) {
		return const_cast<Node *>(p_node);
	}
	Set<const Node *> visited;
	for (const Node *n = this; n; n = n->data.parent) {
		visited.insert(n);
	}
	const Node *common_parent = p_node;
	while (common_parent) {
		if (visited.has(common_parent)) {
			break;
		}
		common_parent = common_parent->data.parent;
	}
	return const_cast<Node *>(common_parent);
}

Node *Node::find_node(const String &p_mask, bool p_recursive, bool p_owned) const {
	for (int i = 0; i < data.children.size(); i++) {
		const Node *child = data.children[i];
		if (p_owned && !child->data.owner) {
			continue;
		}
		if (String(child->data.name).match(p_mask)) {
			return const_cast<Node *>(child);
		}
		if (!p_recursive) {
			continue;
		}
		Node *found = child->find_node(p_mask, true, p_owned);
		if (found) {
			return found;
		}
	}
	return nullptr;
}

Node *Node::find_parent(const String &p_mask) const {
	for (Node *p = data.parent; p; p = p->data.parent) {
		if (String(p->data.name).match(p_mask)) {
			return p;
		}
	}
	return nullptr;
}

bool Node::is_greater_than(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	ERR_FAIL_COND_V(!data.inside_tree, false);
	ERR_FAIL_COND_V(!p_node->data.inside_tree, false);
	ERR_FAIL_COND_V(data.depth < 0, false);
	ERR_FAIL_COND_V(p_node->data.depth < 0, false);

	// The index chains from the root down, built bottom-up in place.
	LocalVector<int> this_stack;
	LocalVector<int> that_stack;
	this_stack.resize(data.depth);
	that_stack.resize(p_node->data.depth);

	int idx = data.depth - 1;
	for (const Node *n = this; n; n = n->data.parent) {
		ERR_FAIL_INDEX_V(idx, data.depth, false);
		this_stack[idx--] = n->data.position_in_parent;
	}
	ERR_FAIL_COND_V(idx != -1, false);
	idx = p_node->data.depth - 1;
	for (const Node *n = p_node; n; n = n->data.parent) {
		ERR_FAIL_INDEX_V(idx, p_node->data.depth, false);
		that_stack[idx--] = n->data.position_in_parent;
	}
	ERR_FAIL_COND_V(idx != -1, false);

	idx = 0;
	bool res;
	while (true) {
		// A missing element counts as -2, below any index and the root's -1.
		const int this_idx = (idx >= data.depth) ? -2 : this_stack[idx];
		const int that_idx = (idx >= p_node->data.depth) ? -2 : that_stack[idx];
		if (this_idx > that_idx) {
			res = true;
			break;
		} else if (this_idx < that_idx) {
			res = false;
			break;
		} else if (this_idx == -2) {
			res = false; // Equal.
			break;
		}
		idx++;
	}
	return res;
}

SceneTree *Node::get_tree() const {
	ERR_FAIL_COND_V(!data.tree, nullptr);
	return data.tree;
}

Ref<SceneTreeTween> Node::create_tween() {
	ERR_FAIL_COND_V_MSG(!data.tree, nullptr, "Can't create SceneTreeTween when not inside scene tree.");
	Ref<SceneTreeTween> tween = data.tree->create_tween();
	tween->bind_node(this);
	return tween;
}

// --- printing ---

void Node::print_tree() {
	_print_tree(this);
}

void Node::_print_tree(const Node *p_node) {
	// Iterative depth-first walk: deep branches must not exhaust the stack.
	LocalVector<const Node *> stack;
	stack.push_back(p_node);
	while (stack.size()) {
		const Node *n = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		print_line(String(p_node->get_path_to(n)));
		for (int i = n->data.children.size() - 1; i >= 0; i--) {
			stack.push_back(n->data.children[i]);
		}
	}
}

void Node::print_tree_pretty() {
	_print_tree_pretty("", true);
}

void Node::_print_tree_pretty(const String &p_prefix, bool p_last) {
	struct Item {
		Node *node;
		String prefix;
		bool last;
	};
	LocalVector<Item> stack;
	stack.push_back({ this, p_prefix, p_last });
	while (stack.size()) {
		Item item = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		const String new_prefix = item.last ? String::utf8(" ┖╴") : String::utf8(" ┠╴");
		print_line(item.prefix + new_prefix + String(item.node->get_name()));
		const String child_prefix = item.prefix + (item.last ? String::utf8("   ") : String::utf8(" ┃ "));
		const int count = item.node->data.children.size();
		for (int i = count - 1; i >= 0; i--) {
			stack.push_back({ item.node->data.children[i], child_prefix, i == count - 1 });
		}
	}
}

String Node::to_string() {
	if (get_script_instance()) {
		bool valid;
		String ret = get_script_instance()->to_string(&valid);
		if (valid) {
			return ret;
		}
	}
	return (get_name() ? String(get_name()) + ":" : "") + Object::to_string();
}

String Node::get_configuration_warning() const {
	if (get_script_instance()) {
		Ref<Script> script = get_script_instance()->get_script();
		if (script.is_valid() && script->is_tool() && get_script_instance()->has_method("_get_configuration_warning")) {
			return get_script_instance()->call("_get_configuration_warning");
		}
	}
	return String();
}

void Node::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	const String pf = p_function;
	if ((pf == "has_node" || pf == "get_node") && p_idx == 0) {
		// Stand-in until editor layer: the quote character, "'" when the
		// editor setting "text_editor/completion/use_single_quotes" is on.
		const String quote = "\"";
		// This node, then every owned descendant in tree order; a node
		// without an owner is skipped with its branch.
		LocalVector<const Node *> stack;
		stack.push_back(this);
		while (stack.size()) {
			const Node *n = stack[stack.size() - 1];
			stack.resize(stack.size() - 1);
			r_options->push_back(quote + String(get_path_to(n)) + quote);
			for (int i = n->data.children.size() - 1; i >= 0; i--) {
				if (n->data.children[i]->data.owner) {
					stack.push_back(n->data.children[i]);
				}
			}
		}
	}
	Object::get_argument_options(p_function, p_idx, r_options);
}

// --- processing, pausing, interpolation ---

// Processing groups are joined outside a tree too: the enter pass registers
// them with the tree.
void Node::_update_process_group(bool p_enable, const char *p_group) {
	if (p_enable) {
		add_to_group(p_group, false);
	} else {
		remove_from_group(p_group);
	}
	_change_notify(p_group);
}

void Node::set_process(bool p_enable) {
	if (data.processing == p_enable) {
		return;
	}
	data.processing = p_enable;
	_update_process_group(p_enable, "idle_process");
}

void Node::set_physics_process(bool p_enable) {
	if (data.physics_processing == p_enable) {
		return;
	}
	data.physics_processing = p_enable;
	_update_process_group(p_enable, "physics_process");
}

void Node::set_process_internal(bool p_enable) {
	if (data.processing_internal == p_enable) {
		return;
	}
	data.processing_internal = p_enable;
	_update_process_group(p_enable, "idle_process_internal");
}

void Node::set_physics_process_internal(bool p_enable) {
	if (data.physics_processing_internal == p_enable) {
		return;
	}
	data.physics_processing_internal = p_enable;
	_update_process_group(p_enable, "physics_process_internal");
}

// The input groups are named after the node's viewport, which only exists
// inside a tree: outside one only the flag changes.
void Node::set_process_input(bool p_enable) {
	if (data.processing_input == p_enable) {
		return;
	}
	data.processing_input = p_enable;
	if (!is_inside_tree()) {
		return;
	}
	if (p_enable) {
		add_to_group(data.viewport->get_input_group());
	} else {
		remove_from_group(data.viewport->get_input_group());
	}
}

void Node::set_process_unhandled_input(bool p_enable) {
	if (data.processing_unhandled_input == p_enable) {
		return;
	}
	data.processing_unhandled_input = p_enable;
	if (!is_inside_tree()) {
		return;
	}
	if (p_enable) {
		add_to_group(data.viewport->get_unhandled_input_group());
	} else {
		remove_from_group(data.viewport->get_unhandled_input_group());
	}
}

void Node::set_process_unhandled_key_input(bool p_enable) {
	if (data.processing_unhandled_key_input == p_enable) {
		return;
	}
	data.processing_unhandled_key_input = p_enable;
	if (!is_inside_tree()) {
		return;
	}
	if (p_enable) {
		add_to_group(data.viewport->get_unhandled_key_input_group());
	} else {
		remove_from_group(data.viewport->get_unhandled_key_input_group());
	}
}

void Node::set_process_priority(int p_priority) {
	data.process_priority = p_priority;
	if (!data.tree) {
		return;
	}
	if (data.processing) {
		data.tree->make_group_changed("idle_process");
	}
	if (data.processing_internal) {
		data.tree->make_group_changed("idle_process_internal");
	}
	if (data.physics_processing) {
		data.tree->make_group_changed("physics_process");
	}
	if (data.physics_processing_internal) {
		data.tree->make_group_changed("physics_process_internal");
	}
}

float Node::get_process_delta_time() const {
	return data.tree ? data.tree->get_idle_process_time() : 0;
}

float Node::get_physics_process_delta_time() const {
	return data.tree ? data.tree->get_physics_process_time() : 0;
}

bool Node::can_process_notification(int p_what) const {
	switch (p_what) {
		case NOTIFICATION_PHYSICS_PROCESS:
			return data.physics_processing;
		case NOTIFICATION_PROCESS:
			return data.processing;
		case NOTIFICATION_INTERNAL_PROCESS:
			return data.processing_internal;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			return data.physics_processing_internal;
	}
	return true;
}

bool Node::can_process() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	if (!data.tree->is_paused()) {
		return true;
	}
	switch (data.pause_mode) {
		case PAUSE_MODE_STOP:
			return false;
		case PAUSE_MODE_PROCESS:
			return true;
		default:
			return data.pause_mode_source && data.pause_mode_source->data.pause_mode == PAUSE_MODE_PROCESS;
	}
}

void Node::set_pause_mode(PauseMode p_mode) {
	if (PauseMode(data.pause_mode) == p_mode) {
		return;
	}
	const bool prev_inherits = data.pause_mode == PAUSE_MODE_INHERIT;
	data.pause_mode = p_mode;
	if (!is_inside_tree()) {
		return; // The enter pass sets the source.
	}
	if ((data.pause_mode == PAUSE_MODE_INHERIT) == prev_inherits) {
		return; // Still its own source.
	}
	Node *owner = nullptr;
	if (data.pause_mode == PAUSE_MODE_INHERIT) {
		if (data.parent) {
			owner = data.parent->data.pause_mode_source;
		}
	} else {
		owner = this;
	}
	_propagate_pause_owner(owner);
}

void Node::_propagate_pause_owner(Node *p_owner) {
	_walk_branch<false>(
	    [p_owner](Node *n) {
		    if (n != p_owner && n->data.pause_mode != PAUSE_MODE_INHERIT) {
			    return false;
		    }
		    n->data.pause_mode_source = p_owner;
		    return true;
	    },
	    [](Node *) {});
}

void Node::set_physics_interpolation_mode(PhysicsInterpolationMode p_mode) {
	if (PhysicsInterpolationMode(data.physics_interpolation_mode) == p_mode) {
		return;
	}
	data.physics_interpolation_mode = p_mode;

	bool interpolate = true;
	switch (p_mode) {
		case PHYSICS_INTERPOLATION_MODE_INHERIT:
			if (is_inside_tree() && data.parent) {
				interpolate = data.parent->is_physics_interpolated();
			}
			break;
		case PHYSICS_INTERPOLATION_MODE_OFF:
			interpolate = false;
			break;
		case PHYSICS_INTERPOLATION_MODE_ON:
			interpolate = true;
			break;
	}

	if (is_inside_tree() && data.physics_interpolated && !interpolate) {
		reset_physics_interpolation();
	}
	_propagate_physics_interpolated(interpolate);
}

void Node::_propagate_physics_interpolated(bool p_interpolated) {
	// Each node below the first takes its parent's new state.
	_walk_branch<false>(
	    [this, p_interpolated](Node *n) {
		    bool interpolated = n == this ? p_interpolated : bool(n->data.parent->data.physics_interpolated);
		    switch (n->data.physics_interpolation_mode) {
			    case PHYSICS_INTERPOLATION_MODE_OFF:
				    interpolated = false;
				    break;
			    case PHYSICS_INTERPOLATION_MODE_ON:
				    interpolated = true;
				    break;
			    default:
				    break;
		    }
		    if (bool(n->data.physics_interpolated) == interpolated) {
			    return false; // Descendants already follow this state.
		    }
		    n->data.physics_interpolated = interpolated;
		    n->_physics_interpolated_changed();
		    n->data.blocked++;
		    return true;
	    },
	    [](Node *n) { n->data.blocked--; });
}

bool Node::is_physics_interpolated_and_enabled() const {
	return is_inside_tree() && data.tree->is_physics_interpolation_enabled() && is_physics_interpolated();
}

void Node::reset_physics_interpolation() {
	if (is_physics_interpolated_and_enabled()) {
		propagate_notification(NOTIFICATION_RESET_PHYSICS_INTERPOLATION);
	}
}

void Node::_propagate_physics_interpolation_reset_requested() {
	_walk_branch<false>(
	    [](Node *n) {
		    if (n->is_physics_interpolated()) {
			    n->data.physics_interpolation_reset_requested = true;
		    }
		    n->data.blocked++;
		    return true;
	    },
	    [](Node *n) { n->data.blocked--; });
}

// --- groups ---

void Node::add_to_group(const StringName &p_group, bool p_persistent) {
	ERR_FAIL_COND(!p_group.operator String().length());
	if (data.grouped.has(p_group)) {
		return;
	}
	GroupEntry &gd = data.grouped[p_group];
	gd.persistent = p_persistent;
	if (data.tree) {
		data.tree->add_to_group(p_group, this, &gd.tree_position);
	}
}

void Node::remove_from_group(const StringName &p_group) {
	ERR_FAIL_COND(!data.grouped.has(p_group));
	Map<StringName, GroupEntry>::Element *E = data.grouped.find(p_group);
	if (data.tree) {
		data.tree->remove_from_group(p_group, this, E->get().tree_position);
	}
	data.grouped.erase(p_group);
}

Array Node::_get_groups() const {
	Array groups;
	for (const Map<StringName, GroupEntry>::Element *E = data.grouped.front(); E; E = E->next()) {
		groups.push_back(E->key());
	}
	return groups;
}

void Node::get_groups(List<GroupInfo> *p_groups) const {
	for (const Map<StringName, GroupEntry>::Element *E = data.grouped.front(); E; E = E->next()) {
		GroupInfo gi;
		gi.name = E->key();
		gi.persistent = E->get().persistent;
		p_groups->push_back(gi);
	}
}

int Node::get_persistent_group_count() const {
	int count = 0;
	for (const Map<StringName, GroupEntry>::Element *E = data.grouped.front(); E; E = E->next()) {
		if (E->get().persistent) {
			count++;
		}
	}
	return count;
}

// --- ownership ---

// Drops the owner: the unique name, the owner's list entry, the pointer.
void Node::_clear_owner_link() {
	if (data.unique_name_in_owner) {
		_release_unique_name_in_owner();
	}
	data.owner->data.owned_nodes.erase(data.owner_list_entry);
	data.owner_list_entry = nullptr;
	data.owner = nullptr;
}

void Node::set_owner(Node *p_owner) {
	if (data.owner) {
		_clear_owner_link();
	}
	ERR_FAIL_COND(p_owner == this);
	if (!p_owner) {
		return;
	}

	bool owner_valid = false;
	for (Node *check = get_parent(); check; check = check->data.parent) {
		if (check == p_owner) {
			owner_valid = true;
			break;
		}
	}
	ERR_FAIL_COND(!owner_valid);

	_set_owner_nocheck(p_owner);
	if (data.unique_name_in_owner) {
		_acquire_unique_name_in_owner();
	}
}

void Node::_set_owner_nocheck(Node *p_owner) {
	if (data.owner == p_owner) {
		return;
	}
	ERR_FAIL_COND(data.owner);
	data.owner = p_owner;
	data.owner->data.owned_nodes.push_back(this);
	data.owner_list_entry = data.owner->data.owned_nodes.back();
	owner_changed_notify();
}

void Node::get_owned_by(Node *p_by, List<Node *> *p_owned) {
	_walk_branch<false>(
	    [p_by, p_owned](Node *n) {
		    if (n->data.owner == p_by) {
			    p_owned->push_back(n);
		    }
		    return true;
	    },
	    [](Node *) {});
}

void Node::_propagate_replace_owner(Node *p_owner, Node *p_by_owner) {
	_walk_branch<false>(
	    [p_owner, p_by_owner](Node *n) {
		    if (n->get_owner() == p_owner) {
			    n->set_owner(p_by_owner);
		    }
		    n->data.blocked++;
		    return true;
	    },
	    [](Node *n) { n->data.blocked--; });
}

// --- unique names ---

void Node::set_unique_name_in_owner(bool p_enabled) {
	if (bool(data.unique_name_in_owner) == p_enabled) {
		return;
	}
	if (data.unique_name_in_owner && data.owner) {
		_release_unique_name_in_owner();
	}
	data.unique_name_in_owner = p_enabled;
	if (data.unique_name_in_owner && data.owner) {
		_acquire_unique_name_in_owner();
	}
	update_configuration_warning();
}

void Node::_release_unique_name_in_owner() {
	ERR_FAIL_NULL(data.owner); // Sanity check.
	StringName key = StringName("%" + data.name.operator String());
	Node **which = data.owner->data.unique_name_table.getptr(key);
	if (which == nullptr || *which != this) {
		return; // Not ours.
	}
	data.owner->data.unique_name_table.erase(key);
}

void Node::_acquire_unique_name_in_owner() {
	ERR_FAIL_NULL(data.owner); // Sanity check.
	StringName key = StringName("%" + data.name.operator String());
	Node **which = data.owner->data.unique_name_table.getptr(key);
	if (which != nullptr && *which != this) {
		const String which_path = is_inside_tree() ? String((*which)->get_path()) : String(data.owner->get_path_to(*which));
		const String this_path = is_inside_tree() ? String(get_path()) : String(data.owner->get_path_to(this));
		WARN_PRINT(vformat(RTR("Setting node name '%s' to be unique within scene for '%s', but it's already claimed by '%s'. This node is no longer set unique."), get_name(), this_path, which_path));
		data.unique_name_in_owner = false;
		return;
	}
	data.owner->data.unique_name_table[key] = this;
}

void Node::update_configuration_warning() {
	if (!Engine::get_singleton() || !Engine::get_singleton()->is_editor_hint() || !is_inside_tree()) {
		return;
	}
	Node *edited = data.tree->get_edited_scene_root();
	if (edited && (edited == this || edited->is_a_parent_of(this))) {
		data.tree->emit_signal("node_configuration_warning_changed", this);
	}
}

// --- scene data ---

void Node::set_scene_instance_state(const Ref<SceneState> &p_state) {
	data.scene_instance_state = p_state;
}

Ref<SceneState> Node::get_scene_instance_state() const {
	return data.scene_instance_state;
}

void Node::set_scene_inherited_state(const Ref<SceneState> &p_state) {
	data.scene_inherited_state = p_state;
}

Ref<SceneState> Node::get_scene_inherited_state() const {
	return data.scene_inherited_state;
}

// --- editable instances and editor annotations ---

void Node::set_editable_instance(Node *p_node, bool p_editable) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND(!is_a_parent_of(p_node));
	if (!p_editable) {
		p_node->data.editable_instance = false;
		// Avoid this flag being needlessly saved;
		// also give more visual feedback if editable children is re-enabled.
		set_display_folded(false);
	} else {
		p_node->data.editable_instance = true;
	}
}

bool Node::is_editable_instance(const Node *p_node) const {
	if (!p_node) {
		return false; // Easier, null is never editable. :)
	}
	ERR_FAIL_COND_V(!is_a_parent_of(p_node), false);
	return p_node->data.editable_instance;
}

Node *Node::get_deepest_editable_node(Node *p_start_node) const {
	ERR_FAIL_NULL_V(p_start_node, nullptr);
	ERR_FAIL_COND_V(!is_a_parent_of(p_start_node), p_start_node);

	Node const *iterated_item = p_start_node;
	Node *node = p_start_node;
	while (iterated_item->get_owner() && iterated_item->get_owner() != this) {
		if (!is_editable_instance(iterated_item->get_owner())) {
			node = iterated_item->get_owner();
		}
		iterated_item = iterated_item->get_owner();
	}
	return node;
}

void Node::set_editor_description(const String &p_editor_description) {
	set_meta("_editor_description_", p_editor_description);
}

String Node::get_editor_description() const {
	if (has_meta("_editor_description_")) {
		return get_meta("_editor_description_");
	}
	return "";
}

void Node::set_property_pinned(const StringName &p_property, bool p_pinned) {
	const String key = get_property_store_alias(p_property);
	bool current_pinned = false;
	Array pinned;
	const bool has_pinned = has_meta("_edit_pinned_properties_");
	if (has_pinned) {
		pinned = get_meta("_edit_pinned_properties_");
		current_pinned = pinned.has(key);
	}
	if (current_pinned == p_pinned) {
		return;
	}
	if (p_pinned) {
		pinned.push_back(key);
		if (!has_pinned) {
			set_meta("_edit_pinned_properties_", pinned);
		}
	} else {
		pinned.erase(key);
		if (pinned.empty()) {
			remove_meta("_edit_pinned_properties_");
		}
	}
}

void Node::_set_property_pinned(const String &p_property, bool p_pinned) {
	set_property_pinned(p_property, p_pinned);
}

bool Node::is_property_pinned(const StringName &p_property) const {
	if (!has_meta("_edit_pinned_properties_")) {
		return false;
	}
	Array pinned = get_meta("_edit_pinned_properties_");
	return pinned.has(String(get_property_store_alias(p_property)));
}

void Node::get_storable_properties(Set<StringName> &r_storable_properties) const {
	List<PropertyInfo> pi;
	get_property_list(&pi);
	for (List<PropertyInfo>::Element *E = pi.front(); E; E = E->next()) {
		if ((E->get().usage & PROPERTY_USAGE_STORAGE)) {
			r_storable_properties.insert(E->get().name);
		}
	}
}

// --- script-facing helpers ---

Array Node::_get_children() const {
	Array arr;
	const int cc = get_child_count();
	arr.resize(cc);
	for (int i = 0; i < cc; i++) {
		arr[i] = get_child(i);
	}
	return arr;
}

static void _print_stray_node(Object *p_object) {
	Node *n = Object::cast_to<Node>(p_object);
	if (!n || n->is_inside_tree()) {
		return;
	}
	String path = n->get_name();
	if (n->get_parent()) {
		Node *top = n->get_parent();
		while (top->get_parent()) {
			top = top->get_parent();
		}
		path = String(top->get_name()) + "/" + String(top->get_path_to(n));
	}
	String line = itos(n->get_instance_id()) + " - Stray Node: " + path + " (Type: " + n->get_class();
	Ref<Script> script = n->get_script();
	if (script.is_valid()) {
		line += ", Script: " + script->get_path();
	}
	print_line(line + ")");
}

void Node::print_stray_nodes() {
	ObjectDB::debug_objects(_print_stray_node);
}

void Node::_print_stray_nodes() {
	print_stray_nodes();
}
