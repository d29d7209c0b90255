#include "scene/main/node.h"

#include "core/io/resource_loader.h"
#include "core/local_vector.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "scene/main/instance_placeholder.h"
#include "scene/resources/packed_scene.h"

// Copying one branch node by node. The walk over the source is an explicit
// stack rather than a call per level, so a deep branch cannot exhaust the
// stack; it keeps the recursive order: a node is made and filled before its
// children, and each child's copy joins its parent once its own branch is
// complete.

// Copies the stored properties but the script, resources marked to be
// duplicated as copies of their own.
static void _copy_stored_properties(const Node *p_source, Node *node) {
	List<PropertyInfo> plist;
	p_source->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		const String name = E->get().name;
		if (name == "script") {
			continue;
		}
		Variant value = p_source->get(name).duplicate(true);
		if (E->get().usage & PROPERTY_USAGE_ALWAYS_DUPLICATE) {
			Resource *res = Object::cast_to<Resource>(value);
			if (res) { // Duplicate only if it's a resource.
				node->set(name, RefPtr(res->duplicate()));
			}
		} else {
			node->set(name, value);
		}
	}
}

// Makes the copy of one source node: class, stored properties, name, groups.
// Null, with an error line, when no node of that class can be made.
static Node *_duplicate_one(const Node *p_source, int p_flags, Map<const Node *, Node *> *r_duplimap) {
	Node *node = nullptr;

	const InstancePlaceholder *source_placeholder = Object::cast_to<InstancePlaceholder>(p_source);
	const bool instanced = !source_placeholder && (p_flags & Node::DUPLICATE_USE_INSTANCING) && p_source->get_filename() != "";
	if (source_placeholder) {
		// A placeholder stays unloaded: the copy is a new placeholder of the
		// same scene, still marked so that packing stores it as one.
		InstancePlaceholder *ip = memnew(InstancePlaceholder);
		ip->set_instance_path(source_placeholder->get_instance_path());
		ip->set_scene_instance_load_placeholder(p_source->get_scene_instance_load_placeholder());
		node = ip;
	} else if (instanced) {
		// The copy of an instanced scene is a new instance of its file; the
		// inner nodes come with it.
		Ref<PackedScene> res = ResourceLoader::load(p_source->get_filename());
		ERR_FAIL_COND_V(res.is_null(), nullptr);
		node = res->instance((p_flags & Node::DUPLICATE_FROM_EDITOR) ? PackedScene::GEN_EDIT_STATE_INSTANCE : PackedScene::GEN_EDIT_STATE_DISABLED);
		ERR_FAIL_COND_V(!node, nullptr);
	} else {
		Object *obj = ClassDB::instance(p_source->get_class());
		ERR_FAIL_COND_V(!obj, nullptr);
		node = Object::cast_to<Node>(obj);
		if (!node) {
			memdelete(obj);
		}
		ERR_FAIL_COND_V(!node, nullptr);
	}

	if (p_source->get_filename() != "") {
		node->set_filename(p_source->get_filename()); // The caller copies the editable flag.
	}

	if (p_flags & Node::DUPLICATE_SCRIPTS) {
		bool is_valid = false;
		Variant script = p_source->get("script", &is_valid);
		if (is_valid) {
			node->set("script", script);
		}
	}

	_copy_stored_properties(p_source, node);

	if (instanced) {
		// The inner nodes of the instance take the source's values; nodes
		// added below them (not owned by the source) are copied in.
		List<const Node *> inner;
		inner.push_back(p_source);
		while (!inner.empty()) {
			const Node *n = inner.front()->get();
			inner.pop_front();
			for (int i = 0; i < n->get_child_count(); i++) {
				const Node *child = n->get_child(i);
				if (child->get_owner() == p_source) {
					Node *match = node->get_node_or_null(p_source->get_path_to(child));
					if (match) {
						_copy_stored_properties(child, match);
					}
					inner.push_back(child);
				} else if (n != p_source) {
					Node *parent = node->get_node_or_null(p_source->get_path_to(n));
					Node *dup = child->duplicate(p_flags);
					if (parent && dup) {
						parent->add_child(dup);
					} else if (dup) {
						memdelete(dup);
					}
				}
			}
		}
	}

	if (p_source->get_name() != StringName()) {
		node->set_name(p_source->get_name());
	}

	if ((p_flags & Node::DUPLICATE_FROM_EDITOR) && r_duplimap) {
		r_duplimap->insert(p_source, node);
	}

	if (p_flags & Node::DUPLICATE_GROUPS) {
		List<Node::GroupInfo> gi;
		p_source->get_groups(&gi);
		for (List<Node::GroupInfo>::Element *E = gi.front(); E; E = E->next()) {
			if ((p_flags & Node::DUPLICATE_FROM_EDITOR) && !E->get().persistent) {
				continue;
			}
			node->add_to_group(E->get().name, E->get().persistent);
		}
	}
	return node;
}

Node *Node::_duplicate(int p_flags, Map<const Node *, Node *> *r_duplimap) const {
	struct Frame {
		const Node *source;
		Node *copy;
		int next_child;
	};
	LocalVector<Frame> stack;

	Node *root = _duplicate_one(this, p_flags, r_duplimap);
	if (!root) {
		return nullptr;
	}
	if (!get_filename().empty()) {
		// The editable-children flag travels with the scene file.
		root->data.editable_instance = data.editable_instance;
	}
	stack.push_back({ this, root, 0 });

	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		const Node *source = f.source;
		if (f.next_child < source->get_child_count()) {
			const Node *child = source->get_child(f.next_child);
			f.next_child++;
			if (child->data.owned_by_parent) {
				continue; // The parent's constructor makes it.
			}
			if ((p_flags & DUPLICATE_USE_INSTANCING) && !source->get_filename().empty() && child->get_owner() == source) {
				continue; // The new instance already has it.
			}
			Node *copy = _duplicate_one(child, p_flags, r_duplimap);
			if (!copy) {
				// Everything made so far: the unattached branches on the
				// stack and the root, which holds the attached ones.
				for (int i = int(stack.size()) - 1; i >= 1; i--) {
					memdelete(stack[i].copy);
				}
				memdelete(root);
				return nullptr;
			}
			if (!child->get_filename().empty()) {
				copy->data.editable_instance = child->data.editable_instance;
			}
			stack.push_back({ child, copy, 0 });
			continue;
		}

		// This branch is complete: it joins its parent's copy.
		if (stack.size() > 1) {
			Node *copy = f.copy;
			const int source_index = source->get_index();
			Node *parent_copy = stack[stack.size() - 2].copy;
			stack.resize(stack.size() - 1);
			parent_copy->add_child(copy);
			if (source_index < parent_copy->get_child_count() - 1) {
				parent_copy->move_child(copy, source_index);
			}
		} else {
			stack.resize(0);
		}
	}
	return root;
}

void Node::_duplicate_signals(const Node *p_original, Node *p_copy) const {
	if ((this != p_original) && !(p_original->is_a_parent_of(this))) {
		return;
	}

	// Breadth first over this node's branch.
	List<const Node *> process_list;
	process_list.push_back(this);
	while (!process_list.empty()) {
		const Node *n = process_list.front()->get();
		process_list.pop_front();

		List<Connection> conns;
		n->get_all_signal_connections(&conns);
		for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
			if (!(E->get().flags & CONNECT_PERSIST)) {
				continue;
			}
			// Source is this node or a descendant; find the same place in
			// the copy.
			const NodePath p = p_original->get_path_to(n);
			Node *copy = p_copy->get_node(p);

			Node *target = Object::cast_to<Node>(E->get().target);
			if (!target) {
				continue;
			}
			// A target inside the copied branch has its own copy; an outside
			// one stays the same node.
			const NodePath ptarget = p_original->get_path_to(target);
			Node *copytarget = target;
			if (!ptarget.is_empty()) {
				Node *inside = p_copy->get_node_or_null(ptarget);
				if (inside) {
					copytarget = inside;
				}
			}

			if (copy && copytarget && !copy->is_connected(E->get().signal, copytarget, E->get().method)) {
				copy->connect(E->get().signal, copytarget, E->get().method, E->get().binds, E->get().flags);
			}
		}

		for (int i = 0; i < n->get_child_count(); i++) {
			process_list.push_back(n->get_child(i));
		}
	}
}

Node *Node::duplicate(int p_flags) const {
	Node *dupe = _duplicate(p_flags);
	if (dupe && (p_flags & DUPLICATE_SIGNALS)) {
		_duplicate_signals(this, dupe);
	}
	return dupe;
}

Node *Node::duplicate_from_editor(Map<const Node *, Node *> &r_duplimap) const {
	Node *dupe = _duplicate(DUPLICATE_SIGNALS | DUPLICATE_GROUPS | DUPLICATE_SCRIPTS | DUPLICATE_USE_INSTANCING | DUPLICATE_FROM_EDITOR, &r_duplimap);
	if (dupe) {
		// Connections are always copied by the editor.
		_duplicate_signals(this, dupe);
	}
	return dupe;
}
