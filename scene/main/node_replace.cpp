#include "scene/main/node.h"

#include "core/local_vector.h"
#include "core/resource.h"
#include "core/script_language.h"

// Putting one node in another's place, and resolving a path's subnames to
// the resources they name.

void Node::replace_by(Node *p_node, bool p_keep_data) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND(p_node->data.parent);
	// A node cannot take its own place, nor that of a node inside its branch
	// (it would have to become its own descendant).
	ERR_FAIL_COND(p_node == this);
	ERR_FAIL_COND(p_node->is_a_parent_of(this));
	// Half a replacement inside a walk would strand the branch.
	ERR_FAIL_COND(data.blocked > 0);
	ERR_FAIL_COND(data.parent && data.parent->data.blocked > 0);

	List<Node *> owned = data.owned_nodes;
	List<Node *> owned_by_owner;
	Node *owner = data.owner;

	if (p_keep_data) {
		// Groups only: a caller that wants the properties copies them first.
		List<GroupInfo> groups;
		get_groups(&groups);
		for (List<GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
			p_node->add_to_group(E->get().name, E->get().persistent);
		}
	}

	_replace_connections_target(p_node);

	if (data.owner) {
		Node *by = data.owner;
		for (int i = 0; i < get_child_count(); i++) {
			get_child(i)->_walk_branch<false>(
			    [by, &owned_by_owner](Node *p_n) {
				    if (p_n->get_owner() == by) {
					    owned_by_owner.push_back(p_n);
				    }
				    return true;
			    },
			    [](Node *) {});
		}
	}

	Node *parent = data.parent;
	const int pos_in_parent = data.position_in_parent;

	if (parent) {
		parent->remove_child(this);
		parent->add_child(p_node);
		parent->move_child(p_node, pos_in_parent);
	}

	// The children move over in order. Those this node made for itself stay
	// with it and are freed with it: they belong to this class, not to the
	// replacement, and would otherwise be left without any parent.
	int i = 0;
	while (i < get_child_count()) {
		Node *child = get_child(i);
		if (child->is_owned_by_parent()) {
			i++;
			continue;
		}
		remove_child(child);
		p_node->add_child(child);
	}

	p_node->set_owner(owner);
	for (List<Node *>::Element *E = owned.front(); E; E = E->next()) {
		E->get()->set_owner(p_node);
	}
	// Moving took their owner away (it was no longer above them).
	for (List<Node *>::Element *E = owned_by_owner.front(); E; E = E->next()) {
		E->get()->set_owner(owner);
	}

	p_node->set_filename(get_filename());
}

void Node::_replace_connections_target(Node *p_new_target) {
	List<Connection> cl;
	get_signals_connected_to_this(&cl);

	for (List<Connection>::Element *E = cl.front(); E; E = E->next()) {
		Connection &c = E->get();

		if (c.flags & CONNECT_PERSIST) {
			c.source->disconnect(c.signal, this, c.method);
			Ref<Script> script = p_new_target->get_script();
			bool valid = p_new_target->has_method(c.method) || script.is_null() || script->has_method(c.method);
			ERR_CONTINUE_MSG(!valid, "Attempt to connect signal '" + c.source->get_class() + "." + c.signal + "' to nonexistent method '" + get_class() + "." + c.method + "'.");
			c.source->connect(c.signal, p_new_target, c.method, c.binds, c.flags);
		}
	}
}

Vector<Variant> Node::make_binds(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8) {
	const Variant *args[8] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8 };
	Vector<Variant> ret;
	for (const Variant *arg : args) {
		if (arg->get_type() == Variant::NIL) {
			break;
		}
		ret.push_back(*arg);
	}
	return ret;
}

Node *Node::get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftover_subpath, bool p_last_is_property) const {
	Node *node = get_node(p_path);
	r_res = Ref<Resource>();
	r_leftover_subpath = Vector<StringName>();
	if (!node) {
		return nullptr;
	}

	const int subname_count = p_path.get_subname_count();
	if (subname_count) {
		int j = 0;
		// With the last subname a property, it is never read as a resource.
		for (; j < subname_count - int(p_last_is_property); j++) {
			Variant new_res_v = j == 0 ? node->get(p_path.get_subname(j)) : r_res->get(p_path.get_subname(j));
			// A resource property without a resource reads as a null object:
			// that names nothing either.
			if (new_res_v.get_type() == Variant::NIL || (new_res_v.get_type() == Variant::OBJECT && !new_res_v.operator Object *())) {
				return nullptr;
			}
			Ref<Resource> new_res = RefPtr(new_res_v);
			if (new_res.is_null()) {
				break; // Not a resource: a property from here on.
			}
			r_res = new_res;
		}
		for (; j < subname_count; j++) {
			r_leftover_subpath.push_back(p_path.get_subname(j));
		}
	}

	return node;
}

bool Node::has_node_and_resource(const NodePath &p_path) const {
	if (!has_node(p_path)) {
		return false;
	}
	Ref<Resource> res;
	Vector<StringName> leftover_path;
	return get_node_and_resource(p_path, res, leftover_path, false) != nullptr;
}

Array Node::_get_node_and_resource(const NodePath &p_path) {
	Ref<Resource> res;
	Vector<StringName> leftover_path;
	Node *node = get_node_and_resource(p_path, res, leftover_path, false);
	Array result;

	if (node) {
		result.push_back(node);
	} else {
		result.push_back(Variant());
	}

	if (res.is_valid()) {
		result.push_back(RefPtr(res));
	} else {
		result.push_back(Variant());
	}

	result.push_back(NodePath(Vector<StringName>(), leftover_path, false));

	return result;
}

void Node::clear_internal_tree_resource_paths() {
	_walk_branch<false>(
	    [](Node *p_n) {
		    p_n->clear_internal_resource_paths();
		    return true;
	    },
	    [](Node *) {});
}
