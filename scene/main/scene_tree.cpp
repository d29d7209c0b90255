#include "scene/main/scene_tree.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/os/dir_access.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "core/script_debugger_local.h"
#include "core/sort_array.h"
#include "main/input_default.h"
#include "scene/animation/scene_tree_tween.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

SceneTree *SceneTree::singleton = nullptr;
SceneTree::IdleCallback SceneTree::idle_callbacks[SceneTree::MAX_IDLE_CALLBACKS];
int SceneTree::idle_callback_count = 0;

void SceneTree::add_idle_callback(IdleCallback p_callback) {
	ERR_FAIL_COND(idle_callback_count >= MAX_IDLE_CALLBACKS);
	idle_callbacks[idle_callback_count++] = p_callback;
}

void SceneTree::_call_idle_callbacks() {
	for (int i = 0; i < idle_callback_count; i++) {
		idle_callbacks[i]();
	}
}

// --- tree-change hooks ---

void SceneTree::tree_changed() {
	emit_signal(tree_changed_name);
}

void SceneTree::node_added(Node *p_node) {
	emit_signal(node_added_name, p_node);
}

void SceneTree::node_removed(Node *p_node) {
	if (current_scene == p_node) {
		current_scene = nullptr;
	}
	emit_signal(node_removed_name, p_node);
	if (group_call_depth > 0) {
		group_call_skip.insert(p_node);
	}
}

void SceneTree::node_renamed(Node *p_node) {
	emit_signal(node_renamed_name, p_node);
}

// --- main loop ---

void SceneTree::init() {
	ERR_FAIL_COND(!root);
	root->_set_tree(this);
	MainLoop::init();
}

bool SceneTree::iteration(float p_time) {
	current_frame++;

	VisualServer *vs = VisualServer::get_singleton();
	if (physics_interpolation_enabled && vs) {
		vs->tick();
	}
	// Stand-in until 3D node layer: the client-interpolated spatials
	// refresh their interpolation data here and leave the list when done.

	flush_transform_notifications();

	MainLoop::iteration(p_time);
	physics_process_time = p_time;

	emit_signal("physics_frame");

	_notify_group_pause("physics_process_internal", Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS);
	if (GLOBAL_GET("physics/common/enable_pause_aware_picking")) {
		call_group_flags(GROUP_CALL_REALTIME, "_viewports", "_process_picking", true);
	}
	_notify_group_pause("physics_process", Node::NOTIFICATION_PHYSICS_PROCESS);
	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	process_tweens(p_time, true);
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "update_worlds");
	_flush_delete_queue();
	_call_idle_callbacks();

	return quit_requested;
}

void SceneTree::iteration_end() {
	// Transforms changed by the physics servers reach the visual server before
	// the next step.
	if (physics_interpolation_enabled) {
		flush_transform_notifications();
	}
}

bool SceneTree::idle(float p_time) {
	MainLoop::idle(p_time);
	idle_process_time = p_time;

	if (multiplayer_poll) {
		multiplayer->poll();
	}

	emit_signal("idle_frame");
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();

	_notify_group_pause("idle_process_internal", Node::NOTIFICATION_INTERNAL_PROCESS);
	_notify_group_pause("idle_process", Node::NOTIFICATION_PROCESS);

	const Size2 win_size = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2();
	if (win_size != last_window_size) {
		last_window_size = win_size;
		_update_root_rect();
		emit_signal("screen_resized");
	}

	_flush_ugc();
	MessageQueue::get_singleton()->flush();
	flush_transform_notifications();
	call_group_flags(GROUP_CALL_REALTIME, "_viewports", "update_worlds");
	_flush_delete_queue();
	_process_timers(p_time);
	process_tweens(p_time, false);
	flush_transform_notifications();
	_call_idle_callbacks();

	ProjectSettings::get_singleton()->update();

	// Stand-in until 3D world layer: in the editor, keep the root world's
	// fallback environment in step with "rendering/environment/default_environment".

	VisualServer *vs = VisualServer::get_singleton();
	if (physics_interpolation_enabled && vs) {
		vs->pre_draw(true);
	}

	return quit_requested;
}

void SceneTree::finish() {
	_flush_delete_queue();
	_flush_ugc();

	MainLoop::finish();

	if (root) {
		root->_set_tree(nullptr);
		root->_propagate_after_exit_branch(true);
		memdelete(root);
		root = nullptr;
		// The API keeps the root as a plain pointer: it may outlive the tree.
		multiplayer->set_root_node(nullptr);
	}

	// Objects queued while the tree came apart.
	_flush_delete_queue();
	_free_pending_scenes();

	for (List<Ref<SceneTreeTimer>>::Element *E = timers.front(); E; E = E->next()) {
		E->get()->release_connections();
	}
	timers.clear();
	_clear_tweens();
}

void SceneTree::quit(int p_exit_code) {
	OS *os = OS::get_singleton();
	if (os) {
		if (p_exit_code >= 0) {
			os->set_exit_code(p_exit_code);
		} else if (!os->is_custom_exit_code()) {
			os->set_exit_code(0);
		}
	}
	quit_requested = true;
}

void SceneTree::_notification(int p_notification) {
	if (p_notification < NOTIFICATION_WM_MOUSE_ENTER || p_notification > NOTIFICATION_APP_PAUSED) {
		return;
	}
	if (!root) {
		return; // Nothing delivers these after finish.
	}
	switch (p_notification) {
		case NOTIFICATION_WM_FOCUS_IN: {
			InputDefault *id = Object::cast_to<InputDefault>(Input::get_singleton());
			if (id) {
				id->ensure_touch_mouse_raised();
			}
			root->propagate_notification(p_notification);
		} break;
		case NOTIFICATION_WM_QUIT_REQUEST: {
			root->propagate_notification(p_notification);
			if (accept_quit) {
				quit_requested = true;
			}
		} break;
		case NOTIFICATION_WM_GO_BACK_REQUEST: {
			root->propagate_notification(p_notification);
			if (quit_on_go_back) {
				quit_requested = true;
			}
		} break;
		case NOTIFICATION_WM_UNFOCUS_REQUEST: {
			notify_group_flags(GROUP_CALL_REALTIME, "input", NOTIFICATION_WM_UNFOCUS_REQUEST);
			root->propagate_notification(p_notification);
		} break;
		case NOTIFICATION_TRANSLATION_CHANGED: {
			if (!Engine::get_singleton()->is_editor_hint()) {
				root->propagate_notification(p_notification);
			}
		} break;
		default: {
			root->propagate_notification(p_notification);
		} break;
	}
}

// --- delete queue ---

void SceneTree::queue_delete(Object *p_object) {
	MutexLock<Mutex> lock(tree_mutex);
	ERR_FAIL_NULL(p_object);
	p_object->queued_for_deletion = true;
	delete_queue.push_back(p_object->get_instance_id());
}

// The lock covers only the queue itself: a destructor may take locks of its
// own or wait for a thread that is queueing right now, so objects are
// deleted with the lock released. Entries queued meanwhile are deleted by
// this same flush.
void SceneTree::_flush_delete_queue() {
	while (true) {
		ObjectID id;
		{
			MutexLock<Mutex> lock(tree_mutex);
			if (delete_queue.empty()) {
				return;
			}
			id = delete_queue.front()->get();
			delete_queue.pop_front();
		}
		Object *obj = ObjectDB::get_instance(id);
		if (obj) {
			memdelete(obj);
		}
	}
}

// --- transform notifications ---

void SceneTree::flush_transform_notifications() {
	SelfList<Node> *n = transform_change_list.first();
	while (n) {
		Node *node = n->self();
		SelfList<Node> *nx = n->next();
		transform_change_list.remove(n);
		n = nx;
		node->notification(NOTIFICATION_TRANSFORM_CHANGED);
	}
}

// --- edited scene ---

bool SceneTree::is_node_being_edited(const Node *p_node) const {
	if (!Engine::get_singleton()->is_editor_hint() || !edited_scene_root) {
		return false;
	}
	return edited_scene_root->is_a_parent_of(p_node) || edited_scene_root == p_node;
}

// --- settings ---

void SceneTree::set_physics_interpolation_enabled(bool p_enabled) {
	const bool enabled = p_enabled && !Engine::get_singleton()->is_editor_hint();
	if (enabled == physics_interpolation_enabled) {
		return;
	}
	physics_interpolation_enabled = enabled;
	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->set_physics_interpolation_enabled(enabled);
	}
}

void SceneTree::set_use_font_oversampling(bool p_oversampling) {
	if (use_font_oversampling == p_oversampling) {
		return;
	}
	use_font_oversampling = p_oversampling;
	_update_root_rect();
}

// Offers every scene file under the resource root, breadth-first, quoted.
void SceneTree::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	if (String(p_function) != "change_scene") {
		return;
	}
	DirAccess *dir_access = DirAccess::create(DirAccess::ACCESS_RESOURCES);
	List<String> directories;
	directories.push_back(dir_access->get_current_dir());
	while (!directories.empty()) {
		const Error err = dir_access->change_dir(directories.front()->get());
		directories.pop_front();
		if (err != OK) {
			continue;
		}
		dir_access->list_dir_begin();
		String filename = dir_access->get_next();
		while (filename != "") {
			if (filename == "." || filename == "..") {
				filename = dir_access->get_next();
				continue;
			}
			if (dir_access->dir_exists(filename)) {
				// A linked folder may lead back to one of its parents: the walk
				// follows real folders only, so it always ends.
				if (dir_access->is_link(filename)) {
					filename = dir_access->get_next();
					continue;
				}
				directories.push_back(dir_access->get_current_dir().plus_file(filename));
			} else if (filename.ends_with(".tscn") || filename.ends_with(".scn")) {
				r_options->push_back("\"" + dir_access->get_current_dir().plus_file(filename) + "\"");
			}
			filename = dir_access->get_next();
		}
	}
	memdelete(dir_access);
}

// --- construction ---

// The local debugger's "quit" command asks the running tree to quit.
static void _debugger_quit_request(int p_exit_code) {
	if (SceneTree::get_singleton()) {
		SceneTree::get_singleton()->quit(p_exit_code);
	}
}

SceneTree::SceneTree() {
	if (singleton == nullptr) {
		singleton = this;
		ScriptDebuggerLocal::set_quit_request_function(_debugger_quit_request);
	}

	debug_collisions_color = GLOBAL_DEF("debug/shapes/collision/shape_color", Color(0.0, 0.6, 0.7, 0.42));
	debug_collision_contact_color = GLOBAL_DEF("debug/shapes/collision/contact_color", Color(1.0, 0.2, 0.1, 0.8));
	debug_navigation_color = GLOBAL_DEF("debug/shapes/navigation/geometry_color", Color(0.1, 1.0, 0.7, 0.4));
	debug_navigation_disabled_color = GLOBAL_DEF("debug/shapes/navigation/disabled_geometry_color", Color(1.0, 0.7, 0.1, 0.4));
	collision_debug_contacts = GLOBAL_DEF("debug/shapes/collision/max_contacts_displayed", 10000);
	ProjectSettings *ps = ProjectSettings::get_singleton();
	ps->set_custom_property_info("debug/shapes/collision/max_contacts_displayed", PropertyInfo(Variant::INT, "debug/shapes/collision/max_contacts_displayed", PROPERTY_HINT_RANGE, "0,20000,1"));
	GLOBAL_DEF("debug/shapes/collision/draw_2d_outlines", true);

	live_edit_root_path = NodePath("/root");

	root = memnew(Viewport);
	root->set_name("root");
	root->set_handle_input_locally(false);
	// Stand-in until 3D world layer: a root without a 3D world gets a new,
	// empty World (set_world).

	set_physics_interpolation_enabled(GLOBAL_DEF("physics/common/physics_interpolation", false));
	if (physics_interpolation_enabled) {
		Engine::get_singleton()->set_physics_jitter_fix(0);
	}

	set_multiplayer(Ref<MultiplayerAPI>(memnew(MultiplayerAPI)));

	root->set_as_audio_listener(true);
	root->set_as_audio_listener_2d(true);

	const int ref_atlas_size = GLOBAL_DEF_RST("rendering/quality/reflections/atlas_size", 2048);
	ps->set_custom_property_info("rendering/quality/reflections/atlas_size", PropertyInfo(Variant::INT, "rendering/quality/reflections/atlas_size", PROPERTY_HINT_RANGE, "0,8192,1,or_greater"));
	const int ref_atlas_subdiv = GLOBAL_DEF_RST("rendering/quality/reflections/atlas_subdiv", 8);
	ps->set_custom_property_info("rendering/quality/reflections/atlas_subdiv", PropertyInfo(Variant::INT, "rendering/quality/reflections/atlas_subdiv", PROPERTY_HINT_RANGE, "0,32,1,or_greater"));
	const int msaa_mode = GLOBAL_DEF("rendering/quality/filters/msaa", 0);
	ps->set_custom_property_info("rendering/quality/filters/msaa", PropertyInfo(Variant::INT, "rendering/quality/filters/msaa", PROPERTY_HINT_ENUM, "Disabled,2x,4x,8x,16x,AndroidVR 2x,AndroidVR 4x"));
	const bool fxaa = GLOBAL_DEF("rendering/quality/filters/use_fxaa", false);
	const bool debanding = GLOBAL_DEF("rendering/quality/filters/use_debanding", false);
	GLOBAL_DEF("rendering/quality/depth/hdr", true);
	GLOBAL_DEF("rendering/quality/depth/hdr.mobile", false);
	GLOBAL_DEF("rendering/quality/depth/use_32_bpc_depth", false);
	root->set_msaa(Viewport::MSAA(msaa_mode));
	root->set_use_fxaa(fxaa);
	root->set_use_debanding(debanding);
	root->set_sharpen_intensity(GLOBAL_GET("rendering/quality/filters/sharpen_intensity"));
	root->set_hdr(GLOBAL_GET("rendering/quality/depth/hdr"));
	root->set_use_32_bpc_depth(GLOBAL_GET("rendering/quality/depth/use_32_bpc_depth"));
	// Stand-in until 3D world layer: scenario_set_reflection_atlas_size on
	// the root world's scenario with the two atlas settings.
	(void)ref_atlas_size;
	(void)ref_atlas_subdiv;

	// Stand-in until 3D world layer: the "Environment" extension filter as
	// the setting's file hint, and the default environment loaded as the
	// root world's fallback environment (with its error line).
	GLOBAL_DEF("rendering/environment/default_environment", "");
	ps->set_custom_property_info("rendering/environment/default_environment", PropertyInfo(Variant::STRING, "rendering/environment/default_environment", PROPERTY_HINT_FILE, ""));

	if (OS::get_singleton()) {
		last_window_size = OS::get_singleton()->get_window_size();
	}
	_update_root_rect();

	// Stand-in until remote debugger layer: a remote script debugger records
	// this tree; every debugger receives the multiplayer API.

	const bool picking = GLOBAL_DEF("physics/common/enable_object_picking", true);
	// Stand-in until physics picking layer: root->set_physics_object_picking.
	(void)picking;
}

SceneTree::~SceneTree() {
	if (root) {
		root->_set_tree(nullptr);
		root->_propagate_after_exit_branch(true);
		memdelete(root);
		root = nullptr;
		// The API keeps the root as a plain pointer: it may outlive the tree.
		multiplayer->set_root_node(nullptr);
	}
	if (singleton == this) {
		singleton = nullptr;
		ScriptDebuggerLocal::set_quit_request_function(nullptr);
	}
	// Nodes held by live editing for instances that never left the tree.
	for (Map<Node *, Map<ObjectID, Node *>>::Element *E = live_edit_held_nodes.front(); E; E = E->next()) {
		for (Map<ObjectID, Node *>::Element *F = E->get().front(); F; F = F->next()) {
			memdelete(F->get());
		}
	}
	live_edit_held_nodes.clear();
	// Objects queued and never flushed (finish did not run, or a destructor
	// queued more) are deleted, not leaked.
	_flush_delete_queue();
	_free_pending_scenes();
	// A tween and its tweeners hold each other: without finish they would
	// leak.
	_clear_tweens();
	// Nodes still on the list are its own to unlink: clear it quietly.
	while (transform_change_list.first()) {
		transform_change_list.remove(transform_change_list.first());
	}
}
