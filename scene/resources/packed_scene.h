#ifndef PACKED_SCENE_H
#define PACKED_SCENE_H

#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "core/type_info.h"
#include "core/vector.h"

class Node;
class PackedScene;

// The packed description of a branch of nodes: tables of names and values,
// one record per stored node and per stored signal connection, the paths of
// nodes named by path, the editable sub-scene paths and an optional base
// scene. Its stored form is the scene dictionary (get_bundled_scene).
class SceneState : public Reference {
	QNCLASS(SceneState, Reference);

public:
	enum {
		FLAG_NODE_PATH = 1 << 30,
		FLAG_PLACEHOLDER = 1 << 30,
		FLAG_MASK = (1 << 24) - 1,
		TYPE_INSTANCED = 0x7FFFFFFF,
		PARENT_NOT_SAVED = 0x7FFFFFFF,
		// The name word of the scene dictionary: the name index in the low
		// bits, the position plus one above them.
		NAME_INDEX_BITS = 18,
		NAME_MASK = (1 << NAME_INDEX_BITS) - 1,
		MAX_STORED_POSITION = 16383,
		BUNDLE_VERSION = 2,
	};

	enum GenEditState : int {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
		GEN_EDIT_STATE_MAIN_INHERITED,
	};

	struct PackState {
		Ref<SceneState> state;
		int node = -1;
	};

private:
	struct PropertyRecord {
		int name = 0;
		int value = 0;
	};

	struct NodeRecord {
		int parent = -1;
		int owner = -1;
		int type = TYPE_INSTANCED;
		int name = 0;
		int instance = -1;
		int index = -1;
		Vector<PropertyRecord> properties;
		Vector<int> groups;
	};

	struct ConnectionRecord {
		int from = 0;
		int to = 0;
		int signal = 0;
		int method = 0;
		int flags = 0;
		Vector<int> binds;
	};

	struct NodePathHasher {
		static _FORCE_INLINE_ uint32_t hash(const NodePath &p_path) { return p_path.hash(); }
	};

	Vector<StringName> names;
	Vector<Variant> variants;
	Vector<NodePath> node_paths;
	Vector<NodePath> editable_instances;
	mutable HashMap<NodePath, int, NodePathHasher> node_path_cache;
	mutable Map<int, int> base_scene_node_remap;
	int base_scene_idx = -1;
	Vector<NodeRecord> nodes;
	Vector<ConnectionRecord> connections;
	String path;
	uint64_t last_modified_time = 0;

	static bool disable_placeholders;

	PoolVector<String> _get_node_groups(int p_idx) const;
	// Whether an id names a record before p_before or a stored path.
	static bool _is_valid_node_id(const SceneState &p_state, int p_id, int p_before);

	struct InstanceWork;
	struct PackWork;
	Error _parse_node(Node *p_owner, Node *p_node, int p_parent_idx, PackWork &w);
	void _parse_connections(Node *p_owner, Node *p_node, PackWork &w);
	NodePath _connection_end_path(int p_id) const;
	Node *_instance(GenEditState p_edit_state, InstanceWork &r_work) const;

protected:
	static void _bind_methods();

public:
	// Virtual operation added after the Object ones.
	virtual void set_modified_time(uint64_t p_time) { last_modified_time = p_time; }
	uint64_t get_last_modified_time() const { return last_modified_time; }

	static void set_disable_placeholders(bool p_disable);
	static bool is_placeholders_disabled() { return disable_placeholders; }

	bool can_instance() const { return nodes.size() > 0; }
	void clear();

	Dictionary get_bundled_scene() const;
	void set_bundled_scene(const Dictionary &p_dictionary);

	int find_node_by_path(const NodePath &p_node) const;
	int _find_base_scene_node_remap_key(int p_idx) const;
	Variant get_property_value(int p_node, const StringName &p_property, bool &r_found) const;
	Ref<SceneState> get_base_scene_state() const;

	void set_path(const String &p_path) { path = p_path; }
	String get_path() const { return path; }

	// Queries over the records.
	int get_node_count() const { return nodes.size(); }
	StringName get_node_type(int p_idx) const;
	StringName get_node_name(int p_idx) const;
	NodePath get_node_path(int p_idx, bool p_for_parent = false) const;
	NodePath get_node_owner_path(int p_idx) const;
	bool is_node_instance_placeholder(int p_idx) const;
	String get_node_instance_placeholder(int p_idx) const;
	Ref<PackedScene> get_node_instance(int p_idx) const;
	Vector<StringName> get_node_groups(int p_idx) const;
	int get_node_index(int p_idx) const;
	int get_node_property_count(int p_idx) const;
	StringName get_node_property_name(int p_idx, int p_prop) const;
	Variant get_node_property_value(int p_idx, int p_prop) const;

	int get_connection_count() const { return connections.size(); }
	NodePath get_connection_source(int p_idx) const;
	StringName get_connection_signal(int p_idx) const;
	NodePath get_connection_target(int p_idx) const;
	StringName get_connection_method(int p_idx) const;
	int get_connection_flags(int p_idx) const;
	Array get_connection_binds(int p_idx) const;

	Vector<NodePath> get_editable_instances() const { return editable_instances; }

	// Builders, each appending to its table.
	int add_name(const StringName &p_name);
	int find_name(const StringName &p_name) const;
	int add_value(const Variant &p_value);
	int add_node_path(const NodePath &p_path);
	int add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index);
	void add_node_property(int p_node, int p_name, int p_value);
	void add_node_group(int p_node, int p_group);
	void set_base_scene(int p_idx);
	void add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds);
	void add_editable_instance(const NodePath &p_path);

	// Builds a node tree from the records; null (with an error line) on a
	// bad record, with every node made so far freed.
	Node *instance(GenEditState p_edit_state) const;
	// Fills the records from a live branch, storing only what the scenes it
	// instances or inherits do not already give.
	Error pack(Node *p_scene);

	bool is_node_in_group(int p_node, const StringName &p_group) const;
	bool is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const;
	bool has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method) const;

	// Drops the pinned-property names that are no longer storable; the meta
	// goes when none is left.
	static Array sanitize_pinned_properties(Node *p_node);

	SceneState() {}
};

VARIANT_ENUM_CAST(SceneState::GenEditState)

// The scene resource: owns one SceneState at a time and stores it as the
// single property "_bundled".
class PackedScene : public Resource {
	QNCLASS(PackedScene, Resource);

	Ref<SceneState> state;

	void _set_bundled_scene(const Dictionary &p_dictionary);
	Dictionary _get_bundled_scene() const;

protected:
	static void _bind_methods();

public:
	enum GenEditState : int {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
		GEN_EDIT_STATE_MAIN_INHERITED,
	};

	static void on_class_registered();
	String get_base_extension() const override { return "scn"; }
	bool editor_can_reload_from_file() override { return false; }
	void set_path(const String &p_path, bool p_take_over = false) override;
	void set_modified_time(uint64_t p_time) override { state->set_modified_time(p_time); }

	Error pack(Node *p_scene);
	Node *instance(GenEditState p_edit_state = GEN_EDIT_STATE_DISABLED) const;
	bool can_instance() const { return state->can_instance(); }
	void clear() { state->clear(); }

	Ref<SceneState> get_state() const { return state; }
	void replace_state(Ref<SceneState> p_by);
	void recreate_state();

	PackedScene();
};

VARIANT_ENUM_CAST(PackedScene::GenEditState)

#endif // PACKED_SCENE_H
