#include "scene/resources/packed_scene.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/resource_loader.h"
#include "core/script_language.h"
#include "core/set.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"

// Building a live tree from the records. The nodes made so far are tracked,
// so a record that turns out bad frees them all instead of leaking them.

struct SceneState::InstanceWork {
	Vector<Node *> made;     // One per record, in record order; null where none.
	List<Node *> stray;      // Made, but their parent was not.
	Node *pending = nullptr; // Made for the current record, not yet placed.
	Map<Ref<Resource>, Ref<Resource>> local_resources;

	void free_all() {
		if (pending) {
			memdelete(pending);
			pending = nullptr;
		}
		while (stray.size()) {
			memdelete(stray.front()->get());
			stray.pop_front();
		}
		if (made.size() && made[0]) {
			memdelete(made[0]);
		}
		made.clear();
	}
};

Array SceneState::sanitize_pinned_properties(Node *p_node) {
	if (!p_node->has_meta("_edit_pinned_properties_")) {
		return Array();
	}
	Array pinned = p_node->get_meta("_edit_pinned_properties_");
	if (pinned.empty()) {
		return Array();
	}
	Set<StringName> storable;
	p_node->get_storable_properties(storable);
	int i = 0;
	while (i < pinned.size()) {
		if (!storable.has(StringName(pinned[i]))) {
			pinned.remove(i);
		} else {
			i++;
		}
	}
	if (pinned.empty()) {
		p_node->remove_meta("_edit_pinned_properties_");
	}
	return pinned;
}

// Resolves a record id against the nodes made so far (p_made holds all
// records; entries not made yet are null).
static Node *_resolve_node_id(const Vector<Node *> &p_made, const Vector<NodePath> &p_node_paths, int p_id) {
	if (p_id & SceneState::FLAG_NODE_PATH) {
		const int pidx = p_id & SceneState::FLAG_MASK;
		if (pidx >= p_node_paths.size() || !p_made[0]) {
			return nullptr;
		}
		return p_made[0]->get_node_or_null(p_node_paths[pidx]);
	}
	return p_made[p_id & SceneState::FLAG_MASK];
}

Node *SceneState::instance(GenEditState p_edit_state) const {
	InstanceWork work;
	Node *root = _instance(p_edit_state, work);
	if (!root) {
		work.free_all();
	}
	return root;
}

Node *SceneState::_instance(GenEditState p_edit_state, InstanceWork &w) const {
	const int nc = nodes.size();
	ERR_FAIL_COND_V(nc == 0, nullptr);

	const int sname_count = names.size();
	const int prop_count = variants.size();
	const GenEditState nested = p_edit_state != GEN_EDIT_STATE_DISABLED ? GEN_EDIT_STATE_INSTANCE : GEN_EDIT_STATE_DISABLED;
	const bool gen_cache = p_edit_state != GEN_EDIT_STATE_DISABLED && node_path_cache.size() == 0;
	const bool editor_hint = Engine::get_singleton() && Engine::get_singleton()->is_editor_hint();

	w.made.resize(nc);
	for (int i = 0; i < nc; i++) {
		w.made.write[i] = nullptr;
	}

	for (int i = 0; i < nc; i++) {
		const NodeRecord &n = nodes[i];
		ERR_FAIL_INDEX_V(n.name, sname_count, nullptr);

		Node *parent = nullptr;
		String rename_prefix;
		if (i > 0) {
			ERR_FAIL_COND_V_MSG(n.parent == -1, nullptr, vformat("Invalid scene: node %s does not specify its parent node.", names[n.name]));
			ERR_FAIL_COND_V(n.parent < 0, nullptr);
			if (!(n.parent & FLAG_NODE_PATH)) {
				ERR_FAIL_INDEX_V(n.parent & FLAG_MASK, nc, nullptr);
			}
			parent = _resolve_node_id(w.made, node_paths, n.parent);
			if (!parent && (n.parent & FLAG_NODE_PATH)) {
				const NodePath &ppath = node_paths[n.parent & FLAG_MASK];
				WARN_PRINT(String("Parent path '") + String(ppath) + "' for node '" + String(names[n.name]) + "' has vanished when instancing: '" + get_path() + "'.");
				parent = w.made[0];
				rename_prefix = String(ppath).trim_prefix("./").replace("/", "@");
			}
		} else {
			ERR_FAIL_COND_V_MSG(n.parent != -1, nullptr, vformat("Invalid scene: root node %s cannot specify a parent node.", names[n.name]));
			ERR_FAIL_COND_V_MSG(n.type == TYPE_INSTANCED && base_scene_idx < 0, nullptr, vformat("Invalid scene: root node %s in an instance, but there's no base scene.", names[n.name]));
		}

		Node *node = nullptr;
		bool found_inside = false;
		if (i == 0 && base_scene_idx >= 0) {
			Ref<PackedScene> sdata = RefPtr(variants[base_scene_idx]);
			ERR_FAIL_COND_V(!sdata.is_valid(), nullptr);
			node = sdata->instance(PackedScene::GenEditState(nested));
			ERR_FAIL_COND_V(!node, nullptr);
			w.pending = node;
			if (p_edit_state != GEN_EDIT_STATE_DISABLED) {
				node->set_scene_inherited_state(sdata->get_state());
			}
		} else if (n.instance >= 0) {
			ERR_FAIL_INDEX_V(n.instance & FLAG_MASK, prop_count, nullptr);
			if (n.instance & FLAG_PLACEHOLDER) {
				const String ipath = variants[n.instance & FLAG_MASK];
				if (disable_placeholders) {
					Ref<PackedScene> sdata = ResourceLoader::load(ipath, "PackedScene");
					ERR_FAIL_COND_V(!sdata.is_valid(), nullptr);
					node = sdata->instance(PackedScene::GenEditState(nested));
					ERR_FAIL_COND_V(!node, nullptr);
				} else {
					InstancePlaceholder *ip = memnew(InstancePlaceholder);
					ip->set_instance_path(ipath);
					// The path as scene file too: packing a live tree stores
					// the placeholder again instead of losing its scene.
					ip->set_filename(ipath);
					node = ip;
				}
				node->set_scene_instance_load_placeholder(true);
			} else {
				Ref<PackedScene> sdata = RefPtr(variants[n.instance & FLAG_MASK]);
				ERR_FAIL_COND_V(!sdata.is_valid(), nullptr);
				node = sdata->instance(PackedScene::GenEditState(nested));
				ERR_FAIL_COND_V(!node, nullptr);
			}
			w.pending = node;
		} else if (n.type == TYPE_INSTANCED) {
			if (parent) {
				node = parent->_get_child_by_name(names[n.name]);
				if (!node) {
					WARN_PRINT(String("Node '") + String(w.made[0]->get_path_to(parent)) + "/" + String(names[n.name]) + "' was modified from inside an instance, but it has vanished.");
				}
			}
			found_inside = true;
		} else {
			ERR_FAIL_INDEX_V(n.type, sname_count, nullptr);
			Object *obj = ClassDB::instance(names[n.type]);
			node = Object::cast_to<Node>(obj);
			if (!node) {
				if (obj) {
					memdelete(obj);
				}
				WARN_PRINT(vformat("Node %s of type %s cannot be created. A placeholder will be created instead.", names[n.name], names[n.type]));
				// The nearest base that fits the parent keeps the node usable
				// where its parent expects one of these kinds.
				StringName substitute = "Node";
				const int pidx = n.parent & FLAG_MASK;
				if (n.parent >= 0 && !(n.parent & FLAG_NODE_PATH) && pidx < nc && w.made[pidx]) {
					const StringName pclass = w.made[pidx]->get_class_name();
					static const char *const bases[] = { "Spatial", "Control", "Node2D" };
					for (const char *base : bases) {
						if (ClassDB::class_exists(base) && ClassDB::is_parent_class(pclass, base)) {
							substitute = base;
							break;
						}
					}
				}
				node = Object::cast_to<Node>(ClassDB::instance(substitute));
				ERR_FAIL_COND_V(!node, nullptr);
			}
			w.pending = node;
		}

		if (node) {
			for (int j = 0; j < n.properties.size(); j++) {
				ERR_FAIL_INDEX_V(n.properties[j].name, sname_count, nullptr);
				ERR_FAIL_INDEX_V(n.properties[j].value, prop_count, nullptr);
				const StringName &pname = names[n.properties[j].name];
				if (pname == "script") {
					// A new script keeps the values the old instance held for
					// properties they share.
					List<std::pair<StringName, Variant>> old_state;
					if (node->get_script_instance()) {
						node->get_script_instance()->get_property_state(old_state);
					}
					node->set(pname, variants[n.properties[j].value]);
					for (List<std::pair<StringName, Variant>>::Element *E = old_state.front(); E; E = E->next()) {
						node->set(E->get().first, E->get().second);
					}
					continue;
				}
				Variant value = variants[n.properties[j].value];
				if (value.get_type() == Variant::OBJECT) {
					Ref<Resource> res = RefPtr(value);
					if (res.is_valid() && res->is_local_to_scene()) {
						Map<Ref<Resource>, Ref<Resource>>::Element *E = w.local_resources.find(res);
						Node *base = i == 0 ? node : w.made[0];
						if (E) {
							value = RefPtr(E->get());
						} else if (p_edit_state == GEN_EDIT_STATE_MAIN || p_edit_state == GEN_EDIT_STATE_MAIN_INHERITED) {
							res->configure_for_local_scene(base, w.local_resources);
							w.local_resources[res] = res;
						} else {
							Ref<Resource> local_dupe = res->duplicate_for_local_scene(base, w.local_resources);
							w.local_resources[res] = local_dupe;
							value = RefPtr(local_dupe);
						}
					}
				} else if (p_edit_state == GEN_EDIT_STATE_INSTANCE) {
					value = value.duplicate(true);
				}
				node->set(pname, value);
			}

			for (int j = 0; j < n.groups.size(); j++) {
				ERR_FAIL_INDEX_V(n.groups[j], sname_count, nullptr);
				node->add_to_group(names[n.groups[j]], true);
			}

			if (i > 0) {
				if (!(found_inside && n.instance < 0)) {
					if (parent) {
						parent->_add_child_nocheck(node, names[n.name]);
						w.pending = nullptr;
						if (n.index >= 0 && n.index < parent->get_child_count() - 1) {
							parent->move_child(node, n.index);
						}
					} else {
						w.stray.push_back(node);
						w.pending = nullptr;
					}
				}
			} else if (editor_hint) {
				node->set_name(names[n.name]);
			} else {
				node->_set_name_nocheck(names[n.name]);
			}

			if (rename_prefix != String()) {
				node->_set_name_nocheck(rename_prefix + "@" + String(node->get_name()));
			}

			if (n.owner >= 0) {
				if (!(n.owner & FLAG_NODE_PATH)) {
					ERR_FAIL_INDEX_V(n.owner & FLAG_MASK, nc, nullptr);
				}
				Node *owner = _resolve_node_id(w.made, node_paths, n.owner);
				if (owner && owner != node) {
					node->_set_owner_nocheck(owner);
					if (node->is_unique_name_in_owner()) {
						node->_acquire_unique_name_in_owner();
					}
				}
			}

			if (p_edit_state == GEN_EDIT_STATE_MAIN) {
				sanitize_pinned_properties(node);
			} else {
				node->remove_meta("_edit_pinned_properties_");
			}
		}

		w.made.write[i] = node;
		if (i == 0) {
			w.pending = nullptr;
		}
		if (gen_cache && node && w.made[0]) {
			node_path_cache[w.made[0]->get_path_to(node)] = i;
		}
	}

	for (Map<Ref<Resource>, Ref<Resource>>::Element *E = w.local_resources.front(); E; E = E->next()) {
		E->get()->setup_local_to_scene();
	}

	for (int i = 0; i < connections.size(); i++) {
		const ConnectionRecord &c = connections[i];
		ERR_FAIL_COND_V(c.from < 0 || c.to < 0, nullptr);
		if (!(c.from & FLAG_NODE_PATH)) {
			ERR_FAIL_INDEX_V(c.from & FLAG_MASK, nc, nullptr);
		}
		if (!(c.to & FLAG_NODE_PATH)) {
			ERR_FAIL_INDEX_V(c.to & FLAG_MASK, nc, nullptr);
		}
		ERR_FAIL_INDEX_V(c.signal, sname_count, nullptr);
		ERR_FAIL_INDEX_V(c.method, sname_count, nullptr);
		Node *cfrom = _resolve_node_id(w.made, node_paths, c.from);
		Node *cto = _resolve_node_id(w.made, node_paths, c.to);
		if (!cfrom || !cto) {
			continue;
		}
		Vector<Variant> binds;
		binds.resize(c.binds.size());
		for (int j = 0; j < c.binds.size(); j++) {
			ERR_FAIL_INDEX_V(c.binds[j], prop_count, nullptr);
			binds.write[j] = variants[c.binds[j]];
		}
		cfrom->connect(names[c.signal], cto, names[c.method], binds, CONNECT_PERSIST | c.flags);
	}

	while (w.stray.size()) {
		memdelete(w.stray.front()->get());
		w.stray.pop_front();
	}

	Node *root = w.made[0];
	for (int i = 0; i < editable_instances.size(); i++) {
		Node *ei = root->get_node_or_null(editable_instances[i]);
		if (ei) {
			root->set_editable_instance(ei, true);
		}
	}
	return root;
}

// --- PackedScene ---

Node *PackedScene::instance(GenEditState p_edit_state) const {
	Node *s = state->instance(SceneState::GenEditState(p_edit_state));
	if (!s) {
		return nullptr;
	}
	if (p_edit_state != GEN_EDIT_STATE_DISABLED) {
		s->set_scene_instance_state(state);
	}
	if (get_path() != "" && get_path().find("::") == -1) {
		s->set_filename(get_path());
	}
	s->notification(Node::NOTIFICATION_INSTANCED);
	return s;
}

Error PackedScene::pack(Node *p_scene) {
	return state->pack(p_scene);
}
