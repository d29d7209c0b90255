#include "scene/resources/packed_scene.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/pool_vector.h"
#include "scene/main/node.h"

bool SceneState::disable_placeholders = false;

void SceneState::set_disable_placeholders(bool p_disable) {
	disable_placeholders = p_disable;
}

void SceneState::clear() {
	names.clear();
	variants.clear();
	nodes.clear();
	connections.clear();
	node_path_cache.clear();
	node_paths.clear();
	editable_instances.clear();
	base_scene_idx = -1;
}

// --- the scene dictionary ---

Dictionary SceneState::get_bundled_scene() const {
	// The name word carries the name index in 18 bits only: a larger index
	// would spill into the position bits and read back as another node.
	for (int i = 0; i < nodes.size(); i++) {
		ERR_FAIL_COND_V_MSG(nodes[i].name > NAME_MASK, Dictionary(), "Node name index " + itos(nodes[i].name) + " does not fit the scene dictionary (at most " + itos(NAME_MASK) + ").");
	}

	PoolVector<String> rnames;
	rnames.resize(names.size());
	if (names.size()) {
		PoolVector<String>::Write r = rnames.write();
		for (int i = 0; i < names.size(); i++) {
			r[i] = names[i];
		}
	}

	Dictionary d;
	d["names"] = rnames;
	Array rvariants;
	rvariants.resize(variants.size());
	for (int i = 0; i < variants.size(); i++) {
		rvariants[i] = variants[i];
	}
	d["variants"] = rvariants;

	Vector<int> rnodes;
	d["node_count"] = nodes.size();
	for (int i = 0; i < nodes.size(); i++) {
		const NodeRecord &nd = nodes[i];
		rnodes.push_back(nd.parent);
		rnodes.push_back(nd.owner);
		rnodes.push_back(nd.type);
		uint32_t name_word = uint32_t(nd.name);
		if (nd.index < MAX_STORED_POSITION) {
			name_word |= uint32_t(nd.index + 1) << NAME_INDEX_BITS;
		} else {
			// Dropping the position changes the child order on load: say so.
			ERR_PRINT("Node position " + itos(nd.index) + " is too large for the scene dictionary and is not stored.");
		}
		rnodes.push_back(int(name_word));
		rnodes.push_back(nd.instance);
		rnodes.push_back(nd.properties.size());
		for (int j = 0; j < nd.properties.size(); j++) {
			rnodes.push_back(nd.properties[j].name);
			rnodes.push_back(nd.properties[j].value);
		}
		rnodes.push_back(nd.groups.size());
		for (int j = 0; j < nd.groups.size(); j++) {
			rnodes.push_back(nd.groups[j]);
		}
	}
	PoolVector<int> pnodes;
	pnodes.resize(rnodes.size());
	if (rnodes.size()) {
		PoolVector<int>::Write w = pnodes.write();
		for (int i = 0; i < rnodes.size(); i++) {
			w[i] = rnodes[i];
		}
	}
	d["nodes"] = pnodes;

	Vector<int> rconns;
	d["conn_count"] = connections.size();
	for (int i = 0; i < connections.size(); i++) {
		const ConnectionRecord &cr = connections[i];
		rconns.push_back(cr.from);
		rconns.push_back(cr.to);
		rconns.push_back(cr.signal);
		rconns.push_back(cr.method);
		rconns.push_back(cr.flags);
		rconns.push_back(cr.binds.size());
		for (int j = 0; j < cr.binds.size(); j++) {
			rconns.push_back(cr.binds[j]);
		}
	}
	PoolVector<int> pconns;
	pconns.resize(rconns.size());
	if (rconns.size()) {
		PoolVector<int>::Write w = pconns.write();
		for (int i = 0; i < rconns.size(); i++) {
			w[i] = rconns[i];
		}
	}
	d["conns"] = pconns;

	Array rnode_paths;
	rnode_paths.resize(node_paths.size());
	for (int i = 0; i < node_paths.size(); i++) {
		rnode_paths[i] = node_paths[i];
	}
	d["node_paths"] = rnode_paths;

	Array reditable;
	reditable.resize(editable_instances.size());
	for (int i = 0; i < editable_instances.size(); i++) {
		reditable[i] = editable_instances[i];
	}
	d["editable_instances"] = reditable;

	if (base_scene_idx >= 0) {
		d["base_scene"] = base_scene_idx;
	}
	d["version"] = int(BUNDLE_VERSION);
	return d;
}

bool SceneState::_is_valid_node_id(const SceneState &p_state, int p_id, int p_before) {
	if (p_id & FLAG_NODE_PATH) {
		return p_id >= 0 && (p_id & ~(FLAG_NODE_PATH | FLAG_MASK)) == 0 && (p_id & FLAG_MASK) < p_state.node_paths.size();
	}
	return p_id >= 0 && p_id < p_before;
}

namespace {

// Reads the next integer of a flattened record array; false past its end.
struct IntReader {
	const int *data;
	int size;
	int pos = 0;

	bool next(int &r_value) {
		if (pos >= size) {
			return false;
		}
		r_value = data[pos++];
		return true;
	}
};

} // namespace

void SceneState::set_bundled_scene(const Dictionary &p_dictionary) {
	ERR_FAIL_COND(!p_dictionary.has("names"));
	ERR_FAIL_COND(!p_dictionary.has("variants"));
	ERR_FAIL_COND(!p_dictionary.has("node_count"));
	ERR_FAIL_COND(!p_dictionary.has("nodes"));
	ERR_FAIL_COND(!p_dictionary.has("conn_count"));
	ERR_FAIL_COND(!p_dictionary.has("conns"));

	int version = 1;
	if (p_dictionary.has("version")) {
		version = p_dictionary["version"];
	}
	ERR_FAIL_COND_MSG(version > 2, "Save format version too new.");

	const int node_count = p_dictionary["node_count"];
	const PoolVector<int> snodes = p_dictionary["nodes"];
	ERR_FAIL_COND(snodes.size() < node_count);
	const int conn_count = p_dictionary["conn_count"];
	const PoolVector<int> sconns = p_dictionary["conns"];
	ERR_FAIL_COND(sconns.size() < conn_count);
	ERR_FAIL_COND_MSG(node_count < 0 || conn_count < 0, "Negative record count in the scene dictionary.");

	// Everything is decoded and checked into a new state first, so that a
	// bad dictionary leaves this one as it was and nothing reads past an
	// array or a table.
	Ref<SceneState> fresh;
	fresh.instance();
	SceneState &s = *fresh.ptr();

	const PoolVector<String> snames = p_dictionary["names"];
	if (snames.size()) {
		PoolVector<String>::Read r = snames.read();
		s.names.resize(snames.size());
		for (int i = 0; i < snames.size(); i++) {
			s.names.write[i] = r[i];
		}
	} else {
		s.names = names;
	}

	const Array svariants = p_dictionary["variants"];
	s.variants.resize(svariants.size());
	for (int i = 0; i < svariants.size(); i++) {
		s.variants.write[i] = svariants[i];
	}

	if (p_dictionary.has("node_paths")) {
		const Array np = p_dictionary["node_paths"];
		s.node_paths.resize(np.size());
		for (int i = 0; i < np.size(); i++) {
			s.node_paths.write[i] = np[i];
		}
	}
	if (p_dictionary.has("editable_instances")) {
		const Array ei = p_dictionary["editable_instances"];
		s.editable_instances.resize(ei.size());
		for (int i = 0; i < ei.size(); i++) {
			s.editable_instances.write[i] = ei[i];
		}
	}
	s.base_scene_idx = p_dictionary.has("base_scene") ? int(p_dictionary["base_scene"]) : base_scene_idx;
	ERR_FAIL_COND_MSG(s.base_scene_idx < -1 || s.base_scene_idx >= s.variants.size(), "Base scene index " + itos(s.base_scene_idx) + " lies outside the value table.");

	const int name_count = s.names.size();
	const int value_count = s.variants.size();
	const String corrupt = "Corrupt scene dictionary: ";

	{
		PoolVector<int>::Read r = snodes.read();
		IntReader in{ snodes.size() ? r.ptr() : nullptr, snodes.size() };
		s.nodes.resize(node_count);
		for (int i = 0; i < node_count; i++) {
			NodeRecord &nd = s.nodes.write[i];
			int name_word = 0, count = 0;
			ERR_FAIL_COND_MSG(!in.next(nd.parent) || !in.next(nd.owner) || !in.next(nd.type) || !in.next(name_word) || !in.next(nd.instance) || !in.next(count), corrupt + "node record " + itos(i) + " runs past the end of \"nodes\".");
			nd.name = name_word & NAME_MASK;
			nd.index = int(uint32_t(name_word) >> NAME_INDEX_BITS) - 1;
			// The root has no parent; others name an earlier record or a
			// stored path (a node without a parent in the file keeps -1).
			ERR_FAIL_COND_MSG(!(nd.parent == -1 || nd.parent == PARENT_NOT_SAVED || _is_valid_node_id(s, nd.parent, i)), corrupt + "node " + itos(i) + " has a bad parent id " + itos(nd.parent) + ".");
			ERR_FAIL_COND_MSG(!(nd.owner < 0 || nd.owner == PARENT_NOT_SAVED || _is_valid_node_id(s, nd.owner, i)), corrupt + "node " + itos(i) + " has a bad owner id " + itos(nd.owner) + ".");
			ERR_FAIL_COND_MSG(nd.type != TYPE_INSTANCED && (nd.type < 0 || nd.type >= name_count), corrupt + "node " + itos(i) + " has a bad type index.");
			ERR_FAIL_COND_MSG(nd.name >= name_count, corrupt + "node " + itos(i) + " has a bad name index.");
			ERR_FAIL_COND_MSG(nd.instance >= 0 && ((nd.instance & ~(FLAG_PLACEHOLDER | FLAG_MASK)) != 0 || (nd.instance & FLAG_MASK) >= value_count), corrupt + "node " + itos(i) + " has a bad instance index.");
			ERR_FAIL_COND_MSG(count < 0 || count > (in.size - in.pos) / 2, corrupt + "node " + itos(i) + " has a bad property count.");
			nd.properties.resize(count);
			for (int j = 0; j < count; j++) {
				PropertyRecord &pr = nd.properties.write[j];
				in.next(pr.name);
				in.next(pr.value);
				ERR_FAIL_COND_MSG(pr.name < 0 || pr.name >= name_count || pr.value < 0 || pr.value >= value_count, corrupt + "node " + itos(i) + " has a bad property record.");
			}
			ERR_FAIL_COND_MSG(!in.next(count) || count < 0 || count > in.size - in.pos, corrupt + "node " + itos(i) + " has a bad group count.");
			nd.groups.resize(count);
			for (int j = 0; j < count; j++) {
				int g = 0;
				in.next(g);
				ERR_FAIL_COND_MSG(g < 0 || g >= name_count, corrupt + "node " + itos(i) + " has a bad group index.");
				nd.groups.write[j] = g;
			}
		}
	}

	{
		PoolVector<int>::Read r = sconns.read();
		IntReader in{ sconns.size() ? r.ptr() : nullptr, sconns.size() };
		s.connections.resize(conn_count);
		for (int i = 0; i < conn_count; i++) {
			ConnectionRecord &cr = s.connections.write[i];
			int count = 0;
			ERR_FAIL_COND_MSG(!in.next(cr.from) || !in.next(cr.to) || !in.next(cr.signal) || !in.next(cr.method) || !in.next(cr.flags) || !in.next(count), corrupt + "connection record " + itos(i) + " runs past the end of \"conns\".");
			ERR_FAIL_COND_MSG(!_is_valid_node_id(s, cr.from, node_count) || !_is_valid_node_id(s, cr.to, node_count), corrupt + "connection " + itos(i) + " names a node that does not exist.");
			ERR_FAIL_COND_MSG(cr.signal < 0 || cr.signal >= name_count || cr.method < 0 || cr.method >= name_count, corrupt + "connection " + itos(i) + " has a bad name index.");
			ERR_FAIL_COND_MSG(count < 0 || count > in.size - in.pos, corrupt + "connection " + itos(i) + " has a bad bind count.");
			cr.binds.resize(count);
			for (int j = 0; j < count; j++) {
				int b = 0;
				in.next(b);
				ERR_FAIL_COND_MSG(b < 0 || b >= value_count, corrupt + "connection " + itos(i) + " has a bad bind index.");
				cr.binds.write[j] = b;
			}
		}
	}

	names = s.names;
	variants = s.variants;
	nodes = s.nodes;
	connections = s.connections;
	node_paths = s.node_paths;
	editable_instances = s.editable_instances;
	base_scene_idx = s.base_scene_idx;
}

// --- paths and the base scene ---

int SceneState::find_node_by_path(const NodePath &p_node) const {
	ERR_FAIL_COND_V_MSG(node_path_cache.size() == 0, -1, "This operation requires the node cache to have been built.");

	const int *cached = node_path_cache.getptr(p_node);
	if (!cached) {
		Ref<SceneState> base = get_base_scene_state();
		if (base.is_null()) {
			return -1;
		}
		const int base_idx = base->find_node_by_path(p_node);
		if (base_idx == -1) {
			return -1;
		}
		int key = _find_base_scene_node_remap_key(base_idx);
		if (key == -1) {
			key = nodes.size() + base_scene_node_remap.size();
			base_scene_node_remap[key] = base_idx;
		}
		return key;
	}

	const int idx = *cached;
	if (!base_scene_node_remap.has(idx)) {
		Ref<SceneState> base = get_base_scene_state();
		if (base.is_valid()) {
			const int base_idx = base->find_node_by_path(p_node);
			if (base_idx != -1) {
				base_scene_node_remap[idx] = base_idx;
			}
		}
	}
	return idx;
}

int SceneState::_find_base_scene_node_remap_key(int p_idx) const {
	for (const Map<int, int>::Element *E = base_scene_node_remap.front(); E; E = E->next()) {
		if (E->value() == p_idx) {
			return E->key();
		}
	}
	return -1;
}

Variant SceneState::get_property_value(int p_node, const StringName &p_property, bool &r_found) const {
	r_found = false;
	ERR_FAIL_COND_V(p_node < 0, Variant());

	if (p_node < nodes.size()) {
		const NodeRecord &nd = nodes[p_node];
		for (int i = 0; i < nd.properties.size(); i++) {
			if (names[nd.properties[i].name] == p_property) {
				r_found = true;
				return variants[nd.properties[i].value];
			}
		}
	}

	const Map<int, int>::Element *E = base_scene_node_remap.find(p_node);
	if (E) {
		Ref<SceneState> base = get_base_scene_state();
		if (base.is_valid()) {
			return base->get_property_value(E->value(), p_property, r_found);
		}
	}
	return Variant();
}

Ref<SceneState> SceneState::get_base_scene_state() const {
	if (base_scene_idx >= 0 && base_scene_idx < variants.size()) {
		Ref<PackedScene> ps = RefPtr(variants[base_scene_idx]);
		if (ps.is_valid()) {
			return ps->get_state();
		}
	}
	return Ref<SceneState>();
}

// --- node queries ---

StringName SceneState::get_node_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	// A node changed inside an instance has no type of its own (-1), and a
	// text file can leave a node's type or name out: both read as empty.
	const int type = nodes[p_idx].type;
	if (type == TYPE_INSTANCED || type < 0 || type >= names.size()) {
		return StringName();
	}
	return names[type];
}

StringName SceneState::get_node_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	const int name = nodes[p_idx].name;
	if (name < 0 || name >= names.size()) {
		return StringName();
	}
	return names[name];
}

int SceneState::get_node_index(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].index;
}

bool SceneState::is_node_instance_placeholder(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), false);
	return nodes[p_idx].instance >= 0 && (nodes[p_idx].instance & FLAG_PLACEHOLDER);
}

Ref<PackedScene> SceneState::get_node_instance(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Ref<PackedScene>());
	const NodeRecord &nd = nodes[p_idx];
	if (nd.instance >= 0) {
		if (nd.instance & FLAG_PLACEHOLDER) {
			return Ref<PackedScene>();
		}
		return Ref<PackedScene>(RefPtr(variants[nd.instance & FLAG_MASK]));
	}
	if (nd.parent < 0 || nd.parent == PARENT_NOT_SAVED) {
		if (base_scene_idx >= 0) {
			return Ref<PackedScene>(RefPtr(variants[base_scene_idx]));
		}
	}
	return Ref<PackedScene>();
}

String SceneState::get_node_instance_placeholder(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), String());
	const NodeRecord &nd = nodes[p_idx];
	if (nd.instance >= 0 && (nd.instance & FLAG_PLACEHOLDER)) {
		return variants[nd.instance & FLAG_MASK];
	}
	return String();
}

Vector<StringName> SceneState::get_node_groups(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Vector<StringName>());
	Vector<StringName> groups;
	for (int i = 0; i < nodes[p_idx].groups.size(); i++) {
		groups.push_back(names[nodes[p_idx].groups[i]]);
	}
	return groups;
}

PoolVector<String> SceneState::_get_node_groups(int p_idx) const {
	const Vector<StringName> groups = get_node_groups(p_idx);
	PoolVector<String> ret;
	for (int i = 0; i < groups.size(); i++) {
		ret.push_back(groups[i]);
	}
	return ret;
}

NodePath SceneState::get_node_path(int p_idx, bool p_for_parent) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), NodePath());

	if (nodes[p_idx].parent < 0 || nodes[p_idx].parent == PARENT_NOT_SAVED) {
		return p_for_parent ? NodePath() : NodePath(".");
	}

	Vector<StringName> sub_path;
	int nidx = p_idx;
	// Well-formed records point only backwards; the step bound ends a loop
	// in states built by hand.
	for (int steps = 0; steps <= nodes.size(); steps++) {
		const NodeRecord &nd = nodes[nidx];
		if (nd.parent == PARENT_NOT_SAVED || nd.parent < 0) {
			sub_path.insert(0, ".");
			break;
		}
		if (!p_for_parent || nidx != p_idx) {
			sub_path.insert(0, names[nd.name]);
		}
		if (nd.parent & FLAG_NODE_PATH) {
			const int pidx = nd.parent & FLAG_MASK;
			ERR_FAIL_INDEX_V(pidx, node_paths.size(), NodePath());
			const NodePath &base = node_paths[pidx];
			for (int i = base.get_name_count() - 1; i >= 0; i--) {
				sub_path.insert(0, base.get_name(i));
			}
			break;
		}
		nidx = nd.parent & FLAG_MASK;
		ERR_FAIL_INDEX_V(nidx, nodes.size(), NodePath());
	}

	if (sub_path.empty()) {
		return NodePath(".");
	}
	return NodePath(sub_path, false);
}

NodePath SceneState::get_node_owner_path(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), NodePath());
	const int owner = nodes[p_idx].owner;
	if (owner < 0 || owner == PARENT_NOT_SAVED) {
		return NodePath();
	}
	if (owner & FLAG_NODE_PATH) {
		ERR_FAIL_INDEX_V(owner & FLAG_MASK, node_paths.size(), NodePath());
		return node_paths[owner & FLAG_MASK];
	}
	return get_node_path(owner & FLAG_MASK);
}

int SceneState::get_node_property_count(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].properties.size();
}

StringName SceneState::get_node_property_name(int p_idx, int p_prop) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	ERR_FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), StringName());
	return names[nodes[p_idx].properties[p_prop].name];
}

Variant SceneState::get_node_property_value(int p_idx, int p_prop) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Variant());
	ERR_FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), Variant());
	return variants[nodes[p_idx].properties[p_prop].value];
}

// --- connection queries ---

NodePath SceneState::get_connection_source(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	const int from = connections[p_idx].from;
	if (from & FLAG_NODE_PATH) {
		ERR_FAIL_INDEX_V(from & FLAG_MASK, node_paths.size(), NodePath());
		return node_paths[from & FLAG_MASK];
	}
	return get_node_path(from & FLAG_MASK);
}

StringName SceneState::get_connection_signal(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), StringName());
	return names[connections[p_idx].signal];
}

NodePath SceneState::get_connection_target(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	const int to = connections[p_idx].to;
	if (to & FLAG_NODE_PATH) {
		ERR_FAIL_INDEX_V(to & FLAG_MASK, node_paths.size(), NodePath());
		return node_paths[to & FLAG_MASK];
	}
	return get_node_path(to & FLAG_MASK);
}

StringName SceneState::get_connection_method(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), StringName());
	return names[connections[p_idx].method];
}

int SceneState::get_connection_flags(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), -1);
	return connections[p_idx].flags;
}

Array SceneState::get_connection_binds(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), Array());
	Array binds;
	for (int i = 0; i < connections[p_idx].binds.size(); i++) {
		binds.push_back(variants[connections[p_idx].binds[i]]);
	}
	return binds;
}

// --- builders ---

int SceneState::add_name(const StringName &p_name) {
	names.push_back(p_name);
	return names.size() - 1;
}

int SceneState::find_name(const StringName &p_name) const {
	for (int i = 0; i < names.size(); i++) {
		if (names[i] == p_name) {
			return i;
		}
	}
	return -1;
}

int SceneState::add_value(const Variant &p_value) {
	variants.push_back(p_value);
	return variants.size() - 1;
}

int SceneState::add_node_path(const NodePath &p_path) {
	node_paths.push_back(p_path);
	return (node_paths.size() - 1) | FLAG_NODE_PATH;
}

int SceneState::add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index) {
	NodeRecord nd;
	nd.parent = p_parent;
	nd.owner = p_owner;
	nd.type = p_type;
	nd.name = p_name;
	nd.instance = p_instance;
	nd.index = p_index;
	nodes.push_back(nd);
	return nodes.size() - 1;
}

void SceneState::add_node_property(int p_node, int p_name, int p_value) {
	ERR_FAIL_INDEX(p_node, nodes.size());
	ERR_FAIL_INDEX(p_name, names.size());
	ERR_FAIL_INDEX(p_value, variants.size());
	PropertyRecord prop;
	prop.name = p_name;
	prop.value = p_value;
	nodes.write[p_node].properties.push_back(prop);
}

void SceneState::add_node_group(int p_node, int p_group) {
	ERR_FAIL_INDEX(p_node, nodes.size());
	ERR_FAIL_INDEX(p_group, names.size());
	nodes.write[p_node].groups.push_back(p_group);
}

void SceneState::set_base_scene(int p_idx) {
	ERR_FAIL_INDEX(p_idx, variants.size());
	base_scene_idx = p_idx;
}

void SceneState::add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds) {
	ERR_FAIL_INDEX(p_signal, names.size());
	ERR_FAIL_INDEX(p_method, names.size());
	for (int i = 0; i < p_binds.size(); i++) {
		ERR_FAIL_INDEX(p_binds[i], variants.size());
	}
	ConnectionRecord c;
	c.from = p_from;
	c.to = p_to;
	c.signal = p_signal;
	c.method = p_method;
	c.flags = p_flags;
	c.binds = p_binds;
	connections.push_back(c);
}

void SceneState::add_editable_instance(const NodePath &p_path) {
	editable_instances.push_back(p_path);
}

void SceneState::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_node_count"), &SceneState::get_node_count);
	ClassDB::bind_method(D_METHOD("get_node_type", "idx"), &SceneState::get_node_type);
	ClassDB::bind_method(D_METHOD("get_node_name", "idx"), &SceneState::get_node_name);
	ClassDB::bind_method(D_METHOD("get_node_path", "idx", "for_parent"), &SceneState::get_node_path, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_node_owner_path", "idx"), &SceneState::get_node_owner_path);
	ClassDB::bind_method(D_METHOD("is_node_instance_placeholder", "idx"), &SceneState::is_node_instance_placeholder);
	ClassDB::bind_method(D_METHOD("get_node_instance_placeholder", "idx"), &SceneState::get_node_instance_placeholder);
	ClassDB::bind_method(D_METHOD("get_node_instance", "idx"), &SceneState::get_node_instance);
	ClassDB::bind_method(D_METHOD("get_node_groups", "idx"), &SceneState::_get_node_groups);
	ClassDB::bind_method(D_METHOD("get_node_index", "idx"), &SceneState::get_node_index);
	ClassDB::bind_method(D_METHOD("get_node_property_count", "idx"), &SceneState::get_node_property_count);
	ClassDB::bind_method(D_METHOD("get_node_property_name", "idx", "prop_idx"), &SceneState::get_node_property_name);
	ClassDB::bind_method(D_METHOD("get_node_property_value", "idx", "prop_idx"), &SceneState::get_node_property_value);
	ClassDB::bind_method(D_METHOD("get_connection_count"), &SceneState::get_connection_count);
	ClassDB::bind_method(D_METHOD("get_connection_source", "idx"), &SceneState::get_connection_source);
	ClassDB::bind_method(D_METHOD("get_connection_signal", "idx"), &SceneState::get_connection_signal);
	ClassDB::bind_method(D_METHOD("get_connection_target", "idx"), &SceneState::get_connection_target);
	ClassDB::bind_method(D_METHOD("get_connection_method", "idx"), &SceneState::get_connection_method);
	ClassDB::bind_method(D_METHOD("get_connection_flags", "idx"), &SceneState::get_connection_flags);
	ClassDB::bind_method(D_METHOD("get_connection_binds", "idx"), &SceneState::get_connection_binds);

	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_MAIN);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_MAIN_INHERITED);
}

// --- PackedScene ---

PackedScene::PackedScene() {
	state.instance();
}

void PackedScene::_set_bundled_scene(const Dictionary &p_dictionary) {
	state->set_bundled_scene(p_dictionary);
}

Dictionary PackedScene::_get_bundled_scene() const {
	return state->get_bundled_scene();
}

void PackedScene::set_path(const String &p_path, bool p_take_over) {
	state->set_path(p_path);
	Resource::set_path(p_path, p_take_over);
}

void PackedScene::replace_state(Ref<SceneState> p_by) {
	ERR_FAIL_COND(p_by.is_null());
	state = p_by;
	state->set_path(get_path());
	state->set_modified_time(get_modified_time());
}

void PackedScene::recreate_state() {
	state = Ref<SceneState>(memnew(SceneState));
	state->set_path(get_path());
	state->set_modified_time(get_modified_time());
}

void PackedScene::on_class_registered() {
	ClassDB::add_resource_base_extension("scn", "PackedScene");
}

void PackedScene::_bind_methods() {
	ClassDB::bind_method(D_METHOD("pack", "path"), &PackedScene::pack);
	ClassDB::bind_method(D_METHOD("instance", "edit_state"), &PackedScene::instance, DEFVAL(GEN_EDIT_STATE_DISABLED));
	ClassDB::bind_method(D_METHOD("can_instance"), &PackedScene::can_instance);
	ClassDB::bind_method(D_METHOD("_set_bundled_scene"), &PackedScene::_set_bundled_scene);
	ClassDB::bind_method(D_METHOD("_get_bundled_scene"), &PackedScene::_get_bundled_scene);
	ClassDB::bind_method(D_METHOD("get_state"), &PackedScene::get_state);

	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "_bundled"), "_set_bundled_scene", "_get_bundled_scene");

	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_MAIN);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_MAIN_INHERITED);
}
