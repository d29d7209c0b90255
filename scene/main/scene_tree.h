#ifndef SCENE_TREE_H
#define SCENE_TREE_H

#include "core/io/multiplayer_api.h"
#include "core/list.h"
#include "core/local_vector.h"
#include "core/map.h"
#include "core/os/main_loop.h"
#include "core/os/mutex.h"
#include "core/reference.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/type_info.h"
#include "core/vector.h"

class Node;
class PackedScene;
class SceneTreeTween;
class Viewport;

// A one-shot countdown the tree steps in its frame steps and drops once it
// has emitted "timeout"; whoever still holds a reference keeps it alive.
class SceneTreeTimer : public Reference {
	QNCLASS(SceneTreeTimer, Reference);

	float time_left = 0;
	bool process_pause = true;
	bool ignore_time_scale = false;

protected:
	static void _bind_methods();

public:
	void set_time_left(float p_time) { time_left = p_time; }
	float get_time_left() const { return time_left; }

	void set_pause_mode_process(bool p_pause_mode_process) { process_pause = p_pause_mode_process; }
	bool is_pause_mode_process() const { return process_pause; }

	void set_ignore_time_scale(bool p_ignore) { ignore_time_scale = p_ignore; }
	bool is_ignore_time_scale() const { return ignore_time_scale; }

	void release_connections();
};

// The default main loop: owns the root viewport and, through it, every node;
// turns the driver's physics and frame steps into notifications, group
// calls, deferred calls and deletions. Everything runs on the main thread
// except queue_delete.
class SceneTree : public MainLoop {
	QNCLASS(SceneTree, MainLoop);

public:
	typedef void (*IdleCallback)();

	enum GroupCallFlags {
		GROUP_CALL_DEFAULT = 0,
		GROUP_CALL_REVERSE = 1,
		GROUP_CALL_REALTIME = 2,
		GROUP_CALL_UNIQUE = 4,
		// Not for scripts: realtime calls through call_multilevel.
		GROUP_CALL_MULTILEVEL = 8,
	};

	enum StretchMode : int {
		STRETCH_MODE_DISABLED,
		STRETCH_MODE_2D,
		STRETCH_MODE_VIEWPORT,
	};

	enum StretchAspect : int {
		STRETCH_ASPECT_IGNORE,
		STRETCH_ASPECT_KEEP,
		STRETCH_ASPECT_KEEP_WIDTH,
		STRETCH_ASPECT_KEEP_HEIGHT,
		STRETCH_ASPECT_EXPAND,
	};

	enum {
		MAX_IDLE_CALLBACKS = 256,
		// What a node on the transform-change list receives at the flush.
		NOTIFICATION_TRANSFORM_CHANGED = 2000,
	};

	// The tree's record of one group. Members that left are cleared to null
	// in place and swept out lazily (see remove_from_group), so freeing a
	// large branch stays linear while the members keep their order.
	struct Group {
		Vector<Node *> nodes;
		// Where each member keeps its index (in its own group entry), so a
		// member leaves without a search; null when the caller gave none.
		LocalVector<int32_t *> slots;
		int32_t removed = 0;
		bool changed = false;

		int live_count() const { return nodes.size() - removed; }
	};

private:
	struct UniqueGroupCallKey {
		StringName group;
		StringName method;
		bool operator<(const UniqueGroupCallKey &p_key) const {
			if (group == p_key.group) {
				return method < p_key.method;
			}
			return group < p_key.group;
		}
	};

	Mutex tree_mutex;
	Viewport *root = nullptr;

	float physics_process_time = 0;
	float idle_process_time = 0;
	bool accept_quit = true;
	bool quit_on_go_back = true;
	bool debug_collisions_hint = false;
	bool debug_navigation_hint = false;
	bool paused = false;
	bool quit_requested = false;
	bool input_handled = false;
	bool physics_interpolation_enabled = false;
	bool use_font_oversampling = false;

	Map<StringName, Group> groups;
	Size2 last_window_size;

	StretchMode stretch_mode = STRETCH_MODE_DISABLED;
	StretchAspect stretch_aspect = STRETCH_ASPECT_IGNORE;
	// The design's base size, in whole pixels.
	int32_t stretch_minsize_x = 0;
	int32_t stretch_minsize_y = 0;
	float stretch_shrink = 1.0;

	void _update_root_rect();
	void _update_font_oversampling(float p_ratio);
	StringName tree_changed_name = "tree_changed";
	StringName node_added_name = "node_added";
	StringName node_removed_name = "node_removed";
	StringName node_renamed_name = "node_renamed";

	uint64_t current_frame = 0;
	uint64_t current_event = 0;
	int node_count = 0;
	Node *edited_scene_root = nullptr;

	int group_call_depth = 0;
	Set<Node *> group_call_skip;

	List<ObjectID> delete_queue;
	Map<UniqueGroupCallKey, Vector<Variant>> unique_group_calls;
	bool ugc_locked = false;

	Node *current_scene = nullptr;
	// New scenes whose deferred switch has not run yet: the tree frees those
	// whose call never arrives instead of leaking them.
	List<ObjectID> pending_scenes;
	void _free_pending_scenes();

	Color debug_collisions_color;
	Color debug_collision_contact_color;
	Color debug_navigation_color;
	Color debug_navigation_disabled_color;
	int collision_debug_contacts = 0;

	Ref<MultiplayerAPI> multiplayer;
	bool multiplayer_poll = true;

	SelfList<Node>::List transform_change_list;

	// Live editing from the editor's debugger; the instance sets are kept by
	// Node while a script debugger exists.
	Map<int, NodePath> live_edit_node_paths;
	Map<int, String> live_edit_resource_paths;
	NodePath live_edit_root_path;
	String live_edit_scene_path;
	Map<String, Set<Node *>> live_edit_scene_instances;
	Map<Node *, Map<ObjectID, Node *>> live_edit_held_nodes;

	// The running instances of the edited scene below the live-edit root, as
	// ids: an edit may free any of them (or nodes holding several) mid-visit.
	Vector<ObjectID> _live_edit_targets();
	// The node at a path inside an instance, or null (also for a path that
	// leads out of the instance: edits stay inside the edited scene).
	static Node *_live_edit_node_in(Node *p_instance, const NodePath &p_path);

	List<Ref<SceneTreeTimer>> timers;
	List<Ref<SceneTreeTween>> tweens;

	void _process_timers(float p_time);
	void _clear_tweens();

	static SceneTree *singleton;
	static IdleCallback idle_callbacks[MAX_IDLE_CALLBACKS];
	static int idle_callback_count;

	void _flush_delete_queue();
	void _call_idle_callbacks();
	void _update_group_order(Group &g, bool p_use_priority = false);
	void _sweep_group(Group &g);
	void _walk_done();
	// The group named, or null when it is absent or has no live member.
	Group *_live_group(const StringName &p_group);
	// Visits a group's members in its present order (last first when
	// reversed) over a private copy, so members joining or leaving mid-walk
	// do not change which nodes are visited; members freed mid-walk are
	// skipped. `p_visit(Node *)` returns false to end the walk.
	template <class F>
	void _walk_group(Group &g, bool p_reverse, F p_visit);

	Variant _call_group_flags(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Array _get_nodes_in_group(const StringName &p_group);
	void _quit_bind(int p_exit_code) { quit(p_exit_code); }

	// Targets of the multiplayer API's signals, forwarded as the tree's own.
	void _network_peer_connected(int p_id);
	void _network_peer_disconnected(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

protected:
	void _notification(int p_notification);
	static void _bind_methods();

public:
	static SceneTree *get_singleton() { return singleton; }
	static void add_idle_callback(IdleCallback p_callback);

	// --- main loop ---

	void input_event(const Ref<InputEvent> &p_event) override;
	void input_text(const String &p_text) override;
	void init() override;
	bool iteration(float p_time) override;
	void iteration_end() override;
	bool idle(float p_time) override;
	void finish() override;

	void quit(int p_exit_code = -1);
	bool is_quit_requested() const { return quit_requested; }
	void set_auto_accept_quit(bool p_enable) { accept_quit = p_enable; }
	bool is_auto_accept_quit() const { return accept_quit; }
	void set_quit_on_go_back(bool p_enable) { quit_on_go_back = p_enable; }
	bool is_quit_on_go_back() const { return quit_on_go_back; }

	Viewport *get_root() const { return root; }
	uint64_t get_frame() const { return current_frame; }
	uint64_t get_event_count() const { return current_event; }
	int get_node_count() const { return node_count; }
	float get_physics_process_time() const { return physics_process_time; }
	float get_idle_process_time() const { return idle_process_time; }

	void queue_delete(Object *p_object);
	void flush_transform_notifications();
	void add_transform_change(SelfList<Node> *p_elem) { transform_change_list.add(p_elem); }

	// Called by Node as branches enter, leave and change.
	void tree_changed();
	void node_added(Node *p_node);
	void node_removed(Node *p_node);
	void node_renamed(Node *p_node);
	void _node_count_add(int p_delta) { node_count += p_delta; }

	void set_physics_interpolation_enabled(bool p_enabled);
	bool is_physics_interpolation_enabled() const { return physics_interpolation_enabled; }
	void set_use_font_oversampling(bool p_oversampling);
	bool is_using_font_oversampling() const { return use_font_oversampling; }

	void set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, real_t p_shrink = 1);

	void set_debug_collisions_hint(bool p_enabled) { debug_collisions_hint = p_enabled; }
	bool is_debugging_collisions_hint() const { return debug_collisions_hint; }
	void set_debug_navigation_hint(bool p_enabled) { debug_navigation_hint = p_enabled; }
	bool is_debugging_navigation_hint() const { return debug_navigation_hint; }
	Color get_debug_collisions_color() const { return debug_collisions_color; }
	Color get_debug_collision_contact_color() const { return debug_collision_contact_color; }
	Color get_debug_navigation_color() const { return debug_navigation_color; }
	Color get_debug_navigation_disabled_color() const { return debug_navigation_disabled_color; }
	int get_collision_debug_contacts() const { return collision_debug_contacts; }

	void set_edited_scene_root(Node *p_node) { edited_scene_root = p_node; }
	Node *get_edited_scene_root() const { return edited_scene_root; }
	bool is_node_being_edited(const Node *p_node) const;

	// --- current scene ---

	void set_current_scene(Node *p_scene);
	Node *get_current_scene() const { return current_scene; }
	Error change_scene(const String &p_path);
	Error change_scene_to(const Ref<PackedScene> &p_scene);
	Error reload_current_scene();
	void _change_scene(Node *p_to);
	void add_current_scene(Node *p_current);

	void drop_files(const Vector<String> &p_files, int p_from_screen = 0) override;
	void global_menu_action(const Variant &p_id, const Variant &p_meta) override;

	// --- groups ---

	Group *add_to_group(const StringName &p_group, Node *p_node, int32_t *p_slot = nullptr);
	void remove_from_group(const StringName &p_group, Node *p_node, int32_t p_position = -1);
	void make_group_changed(const StringName &p_group);

	void call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification);
	void set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value);
	void call_group(const StringName &p_group, const StringName &p_function, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant());
	void notify_group(const StringName &p_group, int p_notification);
	void set_group(const StringName &p_group, const String &p_name, const Variant &p_value);
	void _flush_ugc();

	void get_nodes_in_group(const StringName &p_group, List<Node *> *p_list);
	bool has_group(const StringName &p_identifier) const { return groups.has(p_identifier); }

	// --- input and pause ---

	void _call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input);
	void _notify_group_pause(const StringName &p_group, int p_notification);
	void set_input_as_handled() { input_handled = true; }
	bool is_input_handled() { return input_handled; }
	void set_pause(bool p_enabled);
	bool is_paused() const { return paused; }

	// --- multiplayer ---

	void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer);
	Ref<MultiplayerAPI> get_multiplayer() const { return multiplayer; }
	void set_multiplayer_poll_enabled(bool p_enabled) { multiplayer_poll = p_enabled; }
	bool is_multiplayer_poll_enabled() const { return multiplayer_poll; }
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const;
	bool is_network_server() const;
	bool has_network_peer() const;
	int get_network_unique_id() const;
	Vector<int> get_network_connected_peers() const;
	int get_rpc_sender_id() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;

	// --- live editing ---

	// Called by Node while a script debugger exists.
	void _live_edit_instance_entered(Node *p_node);
	void _live_edit_instance_exited(Node *p_node);

	void _live_edit_node_path_func(const NodePath &p_path, int p_id);
	void _live_edit_res_path_func(const String &p_path, int p_id);
	void _live_edit_root_func(const NodePath &p_scene_path, const String &p_scene_from);

	void _live_edit_node_set_func(int p_id, const StringName &p_prop, const Variant &p_value);
	void _live_edit_node_set_res_func(int p_id, const StringName &p_prop, const String &p_value);
	void _live_edit_node_call_func(int p_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8);
	void _live_edit_res_set_func(int p_id, const StringName &p_prop, const Variant &p_value);
	void _live_edit_res_set_res_func(int p_id, const StringName &p_prop, const String &p_value);
	void _live_edit_res_call_func(int p_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8);

	void _live_edit_create_node_func(const NodePath &p_parent, const String &p_type, const String &p_name);
	void _live_edit_instance_node_func(const NodePath &p_parent, const String &p_path, const String &p_name);
	void _live_edit_remove_node_func(const NodePath &p_at);
	void _live_edit_remove_and_keep_node_func(const NodePath &p_at, ObjectID p_keep_id);
	void _live_edit_restore_node_func(ObjectID p_id, const NodePath &p_at, int p_at_pos);
	void _live_edit_duplicate_node_func(const NodePath &p_at, const String &p_new_name);
	void _live_edit_reparent_node_func(const NodePath &p_at, const NodePath &p_new_place, const String &p_new_name, int p_at_pos);

	void _debugger_request_tree();

	// --- timers ---

	Ref<SceneTreeTimer> create_timer(float p_delay_sec, bool p_process_pause = true);

	// --- tweens ---

	Ref<SceneTreeTween> create_tween();
	Array get_processed_tweens();
	void process_tweens(float p_delta, bool p_physics);

	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	SceneTree();
	~SceneTree() override;
};

VARIANT_ENUM_CAST(SceneTree::GroupCallFlags);
VARIANT_ENUM_CAST(SceneTree::StretchMode);
VARIANT_ENUM_CAST(SceneTree::StretchAspect);

#endif // SCENE_TREE_H
