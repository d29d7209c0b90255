#ifndef NODE_H
#define NODE_H

#include "core/class_db.h"
#include "core/io/multiplayer_api.h"
#include "core/list.h"
#include "core/local_vector.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/vector.h"

class Resource;
class SceneState;
class SceneTree;
class SceneTreeTween;
class Viewport;

// The element of the scene tree and the base of every scene class. A parent
// owns its children: deleting a node deletes its branch, last child first.
// Every operation runs on the main thread without locks.
class Node : public Object {
	QNCLASS(Node, Object);

	// Tests enter branches into a tree without a SceneTree.
	friend class NodeTestAccess;

public:
	enum PauseMode : int {
		PAUSE_MODE_INHERIT,
		PAUSE_MODE_STOP,
		PAUSE_MODE_PROCESS,
	};

	enum PhysicsInterpolationMode : int {
		PHYSICS_INTERPOLATION_MODE_INHERIT,
		PHYSICS_INTERPOLATION_MODE_OFF,
		PHYSICS_INTERPOLATION_MODE_ON,
	};

	enum DuplicateFlags : int {
		DUPLICATE_SIGNALS = 1,
		DUPLICATE_GROUPS = 2,
		DUPLICATE_SCRIPTS = 4,
		DUPLICATE_USE_INSTANCING = 8,
		// Editor duplication: only persistent groups, the source-to-copy map.
		DUPLICATE_FROM_EDITOR = 16,
	};

	enum {
		NOTIFICATION_ENTER_TREE = 10,
		NOTIFICATION_EXIT_TREE = 11,
		NOTIFICATION_MOVED_IN_PARENT = 12,
		NOTIFICATION_READY = 13,
		NOTIFICATION_PAUSED = 14,
		NOTIFICATION_UNPAUSED = 15,
		NOTIFICATION_PHYSICS_PROCESS = 16,
		NOTIFICATION_PROCESS = 17,
		NOTIFICATION_PARENTED = 18,
		NOTIFICATION_UNPARENTED = 19,
		NOTIFICATION_INSTANCED = 20,
		NOTIFICATION_DRAG_BEGIN = 21,
		NOTIFICATION_DRAG_END = 22,
		NOTIFICATION_PATH_CHANGED = 23,
		// No 24.
		NOTIFICATION_INTERNAL_PROCESS = 25,
		NOTIFICATION_INTERNAL_PHYSICS_PROCESS = 26,
		NOTIFICATION_POST_ENTER_TREE = 27,
		NOTIFICATION_RESET_PHYSICS_INTERPOLATION = 28,
	};

	// One group membership as the scene packer reads it.
	struct GroupInfo {
		StringName name;
		bool persistent = false;
	};

	// Nodes that exist and are not inside a tree.
	static SafeNumeric<int32_t> orphan_node_count;

private:
	struct GroupEntry {
		bool persistent = false;
		// The node's index in the tree's record of the group while inside a
		// tree (kept up to date by the tree), -1 outside: lets the node leave
		// the group without a search.
		int32_t tree_position = -1;
	};

	struct Data {
		String filename;
		Ref<SceneState> scene_instance_state;
		Ref<SceneState> scene_inherited_state;
		Node *parent = nullptr;
		Node *owner = nullptr;
		Vector<Node *> children;
		// On an owner: "%" + name to the owned node holding that unique name.
		HashMap<StringName, Node *> unique_name_table;
		bool unique_name_in_owner = false;
		int32_t position_in_parent = -1;
		int32_t depth = -1;
		// Walks over `children` in progress; the list must not change meanwhile.
		int32_t blocked = 0;
		StringName name;
		SceneTree *tree = nullptr;
		NodePath import_path;
		Viewport *viewport = nullptr;
		Map<StringName, GroupEntry> grouped;
		List<Node *>::Element *owner_list_entry = nullptr;
		List<Node *> owned_nodes;
		Node *pause_mode_source = nullptr;
		int32_t network_master = 1;
		// Remote-call modes by method and by property; a name absent is disabled.
		Map<StringName, MultiplayerAPI::RPCMode> rpc_method_modes;
		Map<StringName, MultiplayerAPI::RPCMode> rset_property_modes;
		int32_t process_priority = 0;

		// The two modes and the switches share one word.
		uint32_t pause_mode : 2;
		uint32_t physics_interpolation_mode : 2;
		uint32_t physics_processing : 1;
		uint32_t processing : 1;
		uint32_t physics_processing_internal : 1;
		uint32_t processing_internal : 1;
		uint32_t processing_input : 1;
		uint32_t processing_unhandled_input : 1;
		uint32_t processing_unhandled_key_input : 1;
		uint32_t physics_interpolated : 1;
		uint32_t physics_interpolation_reset_requested : 1;
		uint32_t physics_interpolated_client_side : 1;
		uint32_t use_identity_transform : 1;
		uint32_t owned_by_parent : 1;
		uint32_t constructing : 1;
		uint32_t scene_instance_load_placeholder : 1;
		uint32_t display_folded : 1;
		uint32_t editable_instance : 1;
		uint32_t inside_tree : 1;
		uint32_t ready_propagated : 1;
		uint32_t ready_pending : 1;

		NodePath *cached_path = nullptr; // Owned.

		Data();
	} data;
	// The node's own multiplayer API; null: the tree's.
	Ref<MultiplayerAPI> custom_multiplayer;

	static bool human_readable_collision_renaming;
	static SafeRefCount node_hrcr_count;

	void _validate_child_name(Node *p_child, bool p_force_human_readable = false);
	void _generate_serial_child_name(const Node *p_child, StringName &r_name) const;
	bool _has_child_named(const StringName &p_name, const Node *p_except) const;
	void _propagate_enter_tree();
	void _propagate_ready();
	void _propagate_exit_tree();
	void _enter_tree_step();
	void _exit_tree_step();
	void _propagate_pause_owner(Node *p_owner);
	void _update_process_group(bool p_enable, const char *p_group);
	void _propagate_physics_interpolated(bool p_interpolated);
	void _clear_owner_link();
	void _print_tree(const Node *p_node);
	void _print_tree_pretty(const String &p_prefix, bool p_last);
	void _duplicate_signals(const Node *p_original, Node *p_copy) const;
	Node *_duplicate(int p_flags, Map<const Node *, Node *> *r_duplimap = nullptr) const;
	// The forced unlink of a node destroyed while its parent still held it.
	void _detach_destroyed_child(Node *p_child);
	// Pre-delete's part: deletes the children, last first (see node.cpp).
	void _predelete_children();
	// Whether this node or one of its ancestors owns nodes (true as well when
	// the chain is longer than the limit).
	bool _owners_up_to(int p_limit) const;

	Array _get_children() const;
	Array _get_groups() const;
	void _print_stray_nodes();
	Array _get_node_and_resource(const NodePath &p_path);
	void _set_property_pinned(const String &p_property, bool p_pinned);
	Node *_get_node_bind(const NodePath &p_path) const;

	Variant _rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Walks this node's branch in tree order without recursion (a deep
	// branch would overflow the stack). `p_pre(Node *)` returns whether to
	// go into the node's children, read by index as they are at each step
	// (a handler may delete one); `p_post(Node *)` runs once the children of
	// a node gone into are done. REVERSE takes the children last first.
	template <bool REVERSE, class Pre, class Post>
	void _walk_branch(Pre p_pre, Post p_post);

protected:
	// Raises `blocked` for a walk over the children.
	struct BlockGuard {
		Node *node;
		explicit BlockGuard(Node *p_node)
		    : node(p_node) { node->data.blocked++; }
		~BlockGuard() { node->data.blocked--; }
	};

	void _notification(int p_notification);
	static void _bind_methods();

	// Hooks for subclasses, empty here.
	virtual void add_child_notify(Node *p_child) {}
	virtual void remove_child_notify(Node *p_child) {}
	virtual void move_child_notify(Node *p_child) {}
	virtual void owner_changed_notify() {}
	virtual void _physics_interpolated_changed() {}

public:
	// Moves the branch out of its tree and into p_tree (either may be null).
	void _set_tree(SceneTree *p_tree);
	void _propagate_after_exit_branch(bool p_exiting_tree);
	void queue_delete();

	virtual StringName get_property_store_alias(const StringName &p_property) const { return p_property; }
	virtual String get_configuration_warning() const;
	virtual String to_string() override;
	virtual void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	// --- children, names and paths ---

	void add_child(Node *p_child, bool p_legible_unique_name = false);
	void add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name = false);
	// No checks, no name validation: for the scene instancer, whose stored
	// names are trusted.
	void _add_child_nocheck(Node *p_child, const StringName &p_name);
	void remove_child(Node *p_child);
	void move_child(Node *p_child, int p_to_position);
	void raise();
	void remove_and_skip();

	void set_name(const String &p_name);
	void _set_name_nocheck(const StringName &p_name) { data.name = p_name; }
	StringName get_name() const { return data.name; }
	String validate_child_name(Node *p_child);
	static void set_human_readable_collision_renaming(bool p_enabled);
	static void init_node_hrcr();

	Node *get_parent() const { return data.parent; }
	int get_child_count() const { return data.children.size(); }
	Node *get_child(int p_index) const;
	int get_position_in_parent() const { return data.position_in_parent; }
	int get_index() const { return data.position_in_parent; }
	bool is_a_parent_of(const Node *p_node) const;
	Node *get_node_or_null(const NodePath &p_path) const;
	Node *get_node(const NodePath &p_path) const;
	bool has_node(const NodePath &p_path) const;
	NodePath get_path() const;
	NodePath get_path_to(const Node *p_node) const;
	Node *find_common_parent_with(const Node *p_node) const;
	Node *find_node(const String &p_mask, bool p_recursive = true, bool p_owned = true) const;
	Node *find_parent(const String &p_mask) const;
	bool is_greater_than(const Node *p_node) const;
	Node *_get_child_by_name(const StringName &p_name) const;

	SceneTree *get_tree() const;
	// A tween run by the tree and bound to this node.
	Ref<SceneTreeTween> create_tween();
	Viewport *get_viewport() const { return data.viewport; }
	bool is_inside_tree() const { return data.inside_tree; }

	void print_tree();
	void print_tree_pretty();

	// --- notifications through a branch ---

	void propagate_notification(int p_notification);
	void _propagate_reverse_notification(int p_notification);
	void propagate_call(const StringName &p_method, const Array &p_args = Array(), bool p_parent_first = false);
	void request_ready() { data.ready_pending = true; }

	// --- processing, pausing, interpolation ---

	void set_process(bool p_enable);
	bool is_processing() const { return data.processing; }
	void set_physics_process(bool p_enable);
	bool is_physics_processing() const { return data.physics_processing; }
	void set_process_internal(bool p_enable);
	bool is_processing_internal() const { return data.processing_internal; }
	void set_physics_process_internal(bool p_enable);
	bool is_physics_processing_internal() const { return data.physics_processing_internal; }
	void set_process_input(bool p_enable);
	bool is_processing_input() const { return data.processing_input; }
	void set_process_unhandled_input(bool p_enable);
	bool is_processing_unhandled_input() const { return data.processing_unhandled_input; }
	void set_process_unhandled_key_input(bool p_enable);
	bool is_processing_unhandled_key_input() const { return data.processing_unhandled_key_input; }
	void set_process_priority(int p_priority);
	int get_process_priority() const { return data.process_priority; }
	float get_process_delta_time() const;
	float get_physics_process_delta_time() const;
	bool can_process_notification(int p_what) const;
	bool can_process() const;
	void set_pause_mode(PauseMode p_mode);
	PauseMode get_pause_mode() const { return PauseMode(data.pause_mode); }
	void set_physics_interpolation_mode(PhysicsInterpolationMode p_mode);
	PhysicsInterpolationMode get_physics_interpolation_mode() const { return PhysicsInterpolationMode(data.physics_interpolation_mode); }
	bool is_physics_interpolated() const { return data.physics_interpolated; }
	bool is_physics_interpolated_and_enabled() const;
	void reset_physics_interpolation();
	void _propagate_physics_interpolation_reset_requested();
	void _set_physics_interpolated_client_side(bool p_enable) { data.physics_interpolated_client_side = p_enable; }
	bool is_physics_interpolated_client_side() const { return data.physics_interpolated_client_side; }
	void _set_physics_interpolation_reset_requested(bool p_enable) { data.physics_interpolation_reset_requested = p_enable; }
	bool is_physics_interpolation_reset_requested() const { return data.physics_interpolation_reset_requested; }
	void _set_use_identity_transform(bool p_enable) { data.use_identity_transform = p_enable; }
	bool is_using_identity_transform() const { return data.use_identity_transform; }

	// --- groups, ownership, unique names, scene data ---

	void add_to_group(const StringName &p_group, bool p_persistent = false);
	void remove_from_group(const StringName &p_group);
	bool is_in_group(const StringName &p_group) const { return data.grouped.has(p_group); }
	void get_groups(List<GroupInfo> *p_groups) const;
	int get_persistent_group_count() const;

	void set_owner(Node *p_owner);
	void _set_owner_nocheck(Node *p_owner);
	Node *get_owner() const { return data.owner; }
	void get_owned_by(Node *p_by, List<Node *> *p_owned);
	void _propagate_replace_owner(Node *p_owner, Node *p_by_owner);

	void set_unique_name_in_owner(bool p_enabled);
	bool is_unique_name_in_owner() const { return data.unique_name_in_owner; }
	void _acquire_unique_name_in_owner();
	void _release_unique_name_in_owner();
	void update_configuration_warning();

	void set_filename(const String &p_filename) { data.filename = p_filename; }
	String get_filename() const { return data.filename; }
	void set_scene_instance_state(const Ref<SceneState> &p_state);
	Ref<SceneState> get_scene_instance_state() const;
	void set_scene_inherited_state(const Ref<SceneState> &p_state);
	Ref<SceneState> get_scene_inherited_state() const;
	void set_scene_instance_load_placeholder(bool p_enable) { data.scene_instance_load_placeholder = p_enable; }
	bool get_scene_instance_load_placeholder() const { return data.scene_instance_load_placeholder; }
	void set_editable_instance(Node *p_node, bool p_editable);
	bool is_editable_instance(const Node *p_node) const;
	Node *get_deepest_editable_node(Node *p_start_node) const;
	void set_display_folded(bool p_folded) { data.display_folded = p_folded; }
	bool is_displayed_folded() const { return data.display_folded; }
	void set_editor_description(const String &p_editor_description);
	String get_editor_description() const;
	void set_property_pinned(const StringName &p_property, bool p_pinned);
	bool is_property_pinned(const StringName &p_property) const;
	void get_storable_properties(Set<StringName> &r_storable_properties) const;
	void set_import_path(const NodePath &p_import_path) { data.import_path = p_import_path; }
	NodePath get_import_path() const { return data.import_path; }

	bool is_owned_by_parent() const { return data.owned_by_parent; }

	// --- network master and remote calls ---

	void set_network_master(int p_peer_id, bool p_recursive = true);
	int get_network_master() const { return data.network_master; }
	bool is_network_master() const;

	Ref<MultiplayerAPI> get_multiplayer() const;
	Ref<MultiplayerAPI> get_custom_multiplayer() const { return custom_multiplayer; }
	void set_custom_multiplayer(Ref<MultiplayerAPI> p_multiplayer) { custom_multiplayer = p_multiplayer; }

	void rpc_config(const StringName &p_method, MultiplayerAPI::RPCMode p_mode);
	void rset_config(const StringName &p_property, MultiplayerAPI::RPCMode p_mode);
	// The node's own entry, or null.
	const MultiplayerAPI::RPCMode *get_node_rpc_mode(const StringName &p_method) const { return data.rpc_method_modes.getptr(p_method); }
	const MultiplayerAPI::RPCMode *get_node_rset_mode(const StringName &p_property) const { return data.rset_property_modes.getptr(p_property); }

	// The argument lists stop at the first nil.
	void rpc(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void rpc_unreliable(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void rpc_id(int p_peer_id, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void rpc_unreliable_id(int p_peer_id, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);

	void rset(const StringName &p_property, const Variant &p_value);
	void rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value);
	void rset_unreliable(const StringName &p_property, const Variant &p_value);
	void rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value);
	void rsetp(int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value);

	// --- duplication ---

	Node *duplicate(int p_flags = DUPLICATE_GROUPS | DUPLICATE_SIGNALS | DUPLICATE_SCRIPTS | DUPLICATE_USE_INSTANCING) const;
	Node *duplicate_from_editor(Map<const Node *, Node *> &r_duplimap) const;

	// --- replacement and resource lookup ---

	void replace_by(Node *p_node, bool p_keep_data = false);
	void _replace_connections_target(Node *p_new_target);
	// The leading arguments up to the first nil one.
	static Vector<Variant> make_binds(const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	// The node at p_path and the last resource its subnames reach; the
	// subnames past that (a property, not a resource) go to the leftover.
	Node *get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftover_subpath, bool p_last_is_property = true) const;
	bool has_node_and_resource(const NodePath &p_path) const;
	static void print_stray_nodes();
	void clear_internal_tree_resource_paths();

	Node();
	~Node();
};

template <bool REVERSE, class Pre, class Post>
void Node::_walk_branch(Pre p_pre, Post p_post) {
	struct Frame {
		Node *node;
		int next; // Forward: the next index; reversed: the next index down.
	};
	if (!p_pre(this)) {
		return;
	}
	LocalVector<Frame> stack;
	stack.push_back({ this, REVERSE ? data.children.size() - 1 : 0 });
	while (stack.size()) {
		Frame &f = stack[stack.size() - 1];
		const Vector<Node *> &children = f.node->data.children;
		Node *child = nullptr;
		if (REVERSE) {
			// Indexes past a shrunk list are passed over.
			while (!child && f.next >= 0) {
				const int i = f.next--;
				if (i < children.size()) {
					child = children[i];
				}
			}
		} else if (f.next < children.size()) {
			child = children[f.next++];
		}
		if (!child) {
			Node *done = f.node;
			stack.resize(stack.size() - 1);
			p_post(done);
			continue;
		}
		if (p_pre(child)) {
			stack.push_back({ child, REVERSE ? child->data.children.size() - 1 : 0 });
		}
	}
}

VARIANT_ENUM_CAST(Node::PauseMode)
VARIANT_ENUM_CAST(Node::PhysicsInterpolationMode)
VARIANT_ENUM_CAST(Node::DuplicateFlags)

#endif // NODE_H
