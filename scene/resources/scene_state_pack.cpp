#include "scene/resources/packed_scene.h"

#include "core/engine.h"
#include "core/io/resource_loader.h"
#include "scene/main/node.h"
#include "scene/property_utils.h"

// Turning a live branch into records. Nodes and values that the instanced
// or inherited scenes already give are left out, so a saved scene holds
// only its own changes.

struct SceneState::PackWork {
	HashMap<StringName, int> name_map;
	HashMap<Variant, int, VariantHasher, VariantComparator> variant_map;
	Map<Node *, int> node_map;
	Map<Node *, int> nodepath_map;

	int name_index(const StringName &p_name) {
		const int *idx = name_map.getptr(p_name);
		if (idx) {
			return *idx;
		}
		const int n = name_map.size();
		name_map[p_name] = n;
		return n;
	}

	int value_index(const Variant &p_value) {
		const int *idx = variant_map.getptr(p_value);
		if (idx) {
			return *idx;
		}
		const int n = variant_map.size();
		variant_map[p_value] = n;
		return n;
	}

	// A node named by path: its entry in node_paths, flagged.
	int path_id(Node *p_node) {
		const Map<Node *, int>::Element *E = nodepath_map.find(p_node);
		if (E) {
			return E->get() | FLAG_NODE_PATH;
		}
		const int n = nodepath_map.size();
		nodepath_map[p_node] = n;
		return n | FLAG_NODE_PATH;
	}

	int node_id(Node *p_node) {
		const Map<Node *, int>::Element *E = node_map.find(p_node);
		return E ? E->get() : path_id(p_node);
	}
};

Error SceneState::_parse_node(Node *p_owner, Node *p_node, int p_parent_idx, PackWork &w) {
	// Nodes of other scenes are left out unless the owner made them editable.
	if (p_node != p_owner && p_node->get_owner() != p_owner && !(p_node->get_owner() && p_owner->is_editable_instance(p_node->get_owner()))) {
		return OK;
	}

	bool is_editable_instance = false;
	if (p_node != p_owner && p_node->get_filename() != String() && p_owner->is_editable_instance(p_node)) {
		editable_instances.push_back(p_owner->get_path_to(p_node));
		is_editable_instance = true;
	} else if (p_node->get_owner() && p_owner->is_a_parent_of(p_node->get_owner()) && p_owner->is_editable_instance(p_node->get_owner())) {
		is_editable_instance = true;
	}

	NodeRecord nd;
	nd.name = w.name_index(p_node->get_name());
	nd.instance = -1;

	const bool inherited = p_owner->get_scene_inherited_state().is_valid();
	if (p_node == p_owner) {
		nd.index = -1;
	} else if (inherited) {
		nd.index = p_node->get_index();
	} else if (p_node->get_owner() != p_owner) {
		nd.index = p_node->get_index();
	} else if (p_node->get_parent() == p_owner || p_node->get_parent()->get_owner() == p_owner) {
		nd.index = -1;
	} else {
		nd.index = p_node->get_index();
	}

	bool instanced_by_owner = true;
	const Vector<PackState> states_stack = PropertyUtils::get_node_states_stack(p_node, p_owner, &instanced_by_owner);

	if (p_node->get_filename() != String() && p_node->get_owner() == p_owner && instanced_by_owner) {
		if (p_node->get_scene_instance_load_placeholder()) {
			nd.instance = w.value_index(p_node->get_filename()) | FLAG_PLACEHOLDER;
		} else {
			Ref<PackedScene> instance = ResourceLoader::load(p_node->get_filename());
			if (instance.is_null()) {
				return ERR_CANT_OPEN;
			}
			nd.instance = w.value_index(RefPtr(instance));
		}
	}

	List<PropertyInfo> plist;
	p_node->get_property_list(&plist);
	const Array pinned = sanitize_pinned_properties(p_node);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		const StringName name = pi.name;
		Variant forced;
		bool is_forced = false;
		if (states_stack.size()) {
			if (pi.usage & PROPERTY_USAGE_NO_INSTANCE_STATE) {
				continue;
			}
			if (name == "__meta__" && !pinned.empty()) {
				Dictionary meta_override;
				meta_override["_edit_pinned_properties_"] = pinned;
				forced = meta_override;
				is_forced = true;
			}
		}
		const Variant value = is_forced ? forced : p_node->get(name);

		if (!is_forced && !pinned.has(name)) {
			bool is_valid_default = false;
			const Variant default_value = PropertyUtils::get_property_default_value(p_node, name, &is_valid_default, &states_stack, true);
			if (is_valid_default && !PropertyUtils::is_property_value_different(value, default_value)) {
				continue;
			}
		}

		PropertyRecord prop;
		prop.name = w.name_index(name);
		prop.value = w.value_index(value);
		nd.properties.push_back(prop);
	}

	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		const Node::GroupInfo &gi = E->get();
		if (!gi.persistent) {
			continue;
		}
		bool skip = false;
		for (int i = 0; i < states_stack.size() && !skip; i++) {
			skip = states_stack[i].state->is_node_in_group(states_stack[i].node, gi.name);
		}
		if (!skip) {
			nd.groups.push_back(w.name_index(gi.name));
		}
	}

	nd.owner = (p_node != p_owner && p_node->get_owner() == p_owner) ? 0 : -1;
	nd.type = (states_stack.size() || is_editable_instance) ? int(TYPE_INSTANCED) : w.name_index(p_node->get_class());

	const bool save_node = nd.properties.size() || nd.groups.size() || p_node == p_owner || (p_node->get_owner() == p_owner && instanced_by_owner);

	int parent_for_children = PARENT_NOT_SAVED;
	if (save_node) {
		const int idx = nodes.size();
		w.node_map[p_node] = idx;
		nd.parent = p_parent_idx == PARENT_NOT_SAVED ? w.path_id(p_node->get_parent()) : p_parent_idx;
		nodes.push_back(nd);
		parent_for_children = idx;
	}

	for (int i = 0; i < p_node->get_child_count(); i++) {
		const Error err = _parse_node(p_owner, p_node->get_child(i), parent_for_children, w);
		if (err) {
			return err;
		}
	}
	return OK;
}

namespace {

struct SignalOrder {
	bool operator()(const MethodInfo &p_a, const MethodInfo &p_b) const {
		if (p_a.id != p_b.id) {
			return p_a.id < p_b.id;
		}
		return p_a.name < p_b.name;
	}
};

// Whether the connection is already given by a scene behind p_start: walks
// from p_start up through owners, asking each node's state by index.
bool _connection_given_by_index(Node *p_owner, Node *p_start, Node *p_from, Node *p_to, const StringName &p_signal, const StringName &p_method) {
	for (Node *n = p_start; n; n = n->get_owner()) {
		Ref<SceneState> state;
		if (n == p_owner) {
			state = n->get_scene_inherited_state();
		} else if (n->get_filename() != String()) {
			state = n->get_scene_instance_state();
		}
		if (state.is_valid()) {
			const int from_node = state->find_node_by_path(n->get_path_to(p_from));
			const int to_node = state->find_node_by_path(n->get_path_to(p_to));
			if (from_node >= 0 && to_node >= 0 && state->is_connection(from_node, p_signal, to_node, p_method)) {
				return true;
			}
		}
		if (n == p_owner) {
			break;
		}
	}
	return false;
}

} // namespace

void SceneState::_parse_connections(Node *p_owner, Node *p_node, PackWork &w) {
	if (p_node != p_owner && p_node->get_owner() && p_node->get_owner() != p_owner && !p_owner->is_editable_instance(p_node->get_owner())) {
		return;
	}

	List<MethodInfo> signals;
	p_node->get_signal_list(&signals);
	signals.sort_custom<SignalOrder>();

	for (List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		List<Object::Connection> conns;
		p_node->get_signal_connection_list(E->get().name, &conns);
		conns.sort();

		for (List<Object::Connection>::Element *F = conns.front(); F; F = F->next()) {
			const Object::Connection &c = F->get();
			if (!(c.flags & Object::CONNECT_PERSIST)) {
				continue;
			}
			Node *target = Object::cast_to<Node>(c.target);
			if (!target) {
				continue;
			}

			Node *common_parent = target->find_common_parent_with(p_node);
			ERR_CONTINUE(!common_parent);
			if (common_parent != p_owner && common_parent->get_filename() == String()) {
				common_parent = common_parent->get_owner();
			}

			bool exists = false;
			// By path, through the states of the scenes around both ends.
			for (Node *n = common_parent; n; n = n->get_owner()) {
				Ref<SceneState> ps = n == p_owner ? n->get_scene_inherited_state() : n->get_scene_instance_state();
				if (ps.is_valid() && ps->has_connection(n->get_path_to(p_node), c.signal, n->get_path_to(target), c.method)) {
					exists = true;
					break;
				}
				if (n == p_owner) {
					break;
				}
			}
			if (!exists) {
				exists = _connection_given_by_index(p_owner, p_node, p_node, target, c.signal, c.method);
			}
			if (exists) {
				continue;
			}

			ConnectionRecord cd;
			cd.from = w.node_id(p_node);
			cd.to = w.node_id(target);
			cd.method = w.name_index(c.method);
			cd.signal = w.name_index(c.signal);
			cd.flags = c.flags;
			for (int i = 0; i < c.binds.size(); i++) {
				cd.binds.push_back(w.value_index(c.binds[i]));
			}
			connections.push_back(cd);
		}
	}

	for (int i = 0; i < p_node->get_child_count(); i++) {
		_parse_connections(p_owner, p_node->get_child(i), w);
	}
}

Error SceneState::pack(Node *p_scene) {
	ERR_FAIL_NULL_V(p_scene, ERR_INVALID_PARAMETER);

	clear();
	PackWork w;

	if (p_scene->get_scene_inherited_state().is_valid()) {
		Ref<PackedScene> instance = ResourceLoader::load(p_scene->get_scene_inherited_state()->get_path());
		if (instance.is_valid()) {
			base_scene_idx = w.value_index(RefPtr(instance));
		}
	}

	const Error err = _parse_node(p_scene, p_scene, -1, w);
	if (err) {
		clear();
		ERR_FAIL_V(err);
	}
	_parse_connections(p_scene, p_scene, w);

	names.resize(w.name_map.size());
	const StringName *nk = nullptr;
	while ((nk = w.name_map.next(nk))) {
		names.write[w.name_map[*nk]] = *nk;
	}

	variants.resize(w.variant_map.size());
	const Variant *vk = nullptr;
	while ((vk = w.variant_map.next(vk))) {
		variants.write[w.variant_map[*vk]] = *vk;
	}

	node_paths.resize(w.nodepath_map.size());
	for (Map<Node *, int>::Element *E = w.nodepath_map.front(); E; E = E->next()) {
		node_paths.write[E->get()] = p_scene->get_path_to(E->key());
	}

	if (Engine::get_singleton() && Engine::get_singleton()->is_editor_hint()) {
		for (Map<Node *, int>::Element *E = w.node_map.front(); E; E = E->next()) {
			node_path_cache[p_scene->get_path_to(E->key())] = E->get();
		}
	}
	return OK;
}

// --- queries that packing asks of the scenes behind a node ---

bool SceneState::is_node_in_group(int p_node, const StringName &p_group) const {
	ERR_FAIL_COND_V(p_node < 0, false);

	if (p_node < nodes.size()) {
		const NodeRecord &nd = nodes[p_node];
		for (int i = 0; i < nd.groups.size(); i++) {
			if (nd.groups[i] >= 0 && nd.groups[i] < names.size() && names[nd.groups[i]] == p_group) {
				return true;
			}
		}
	}

	const Map<int, int>::Element *E = base_scene_node_remap.find(p_node);
	if (E) {
		Ref<SceneState> base = get_base_scene_state();
		if (base.is_valid()) {
			return base->is_node_in_group(E->get(), p_group);
		}
	}
	return false;
}

bool SceneState::is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const {
	ERR_FAIL_COND_V(p_node < 0, false);
	ERR_FAIL_COND_V(p_to_node < 0, false);

	if (p_node < nodes.size() && p_to_node < nodes.size()) {
		const int signal_idx = find_name(p_signal);
		const int method_idx = find_name(p_to_method);
		if (signal_idx >= 0 && method_idx >= 0) {
			for (int i = 0; i < connections.size(); i++) {
				const ConnectionRecord &c = connections[i];
				if (c.from == p_node && c.to == p_to_node && c.signal == signal_idx && c.method == method_idx) {
					return true;
				}
			}
		}
	}

	const Map<int, int>::Element *from = base_scene_node_remap.find(p_node);
	const Map<int, int>::Element *to = base_scene_node_remap.find(p_to_node);
	if (from && to) {
		Ref<SceneState> base = get_base_scene_state();
		if (base.is_valid()) {
			return base->is_connection(from->get(), p_signal, to->get(), p_to_method);
		}
	}
	return false;
}

// The path a connection end names; empty for an id outside the tables.
NodePath SceneState::_connection_end_path(int p_id) const {
	if (p_id & FLAG_NODE_PATH) {
		const int pidx = p_id & FLAG_MASK;
		return p_id >= 0 && pidx < node_paths.size() ? node_paths[pidx] : NodePath();
	}
	return p_id >= 0 && p_id < nodes.size() ? get_node_path(p_id) : NodePath();
}

bool SceneState::has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method) const {
	// The base chain of a loaded scene is finite, but a state built by hand
	// could name itself; the step bound ends such a loop.
	Ref<SceneState> hold;
	int steps = 0;
	for (const SceneState *ss = this; ss && steps < 1024; hold = ss->get_base_scene_state(), ss = hold.ptr(), steps++) {
		for (int i = 0; i < ss->connections.size(); i++) {
			const ConnectionRecord &c = ss->connections[i];
			if (c.signal < 0 || c.signal >= ss->names.size() || c.method < 0 || c.method >= ss->names.size()) {
				continue;
			}
			if (ss->_connection_end_path(c.from) == p_node_from && ss->_connection_end_path(c.to) == p_node_to && ss->names[c.signal] == p_signal && ss->names[c.method] == p_method) {
				return true;
			}
		}
	}
	return false;
}
