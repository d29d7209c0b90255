#ifndef SCENE_STRING_NAMES_H
#define SCENE_STRING_NAMES_H

#include "core/node_path.h"
#include "core/string_name.h"

// Names the scene classes use again and again (signals, script callbacks,
// properties), interned once so that a use hands over the ready name. One
// instance, made by register_scene_types and freed by
// unregister_scene_types; `singleton` is null outside that window.
class SceneStringNames {
	struct _Empty {};
	explicit SceneStringNames(_Empty) {}
	static const SceneStringNames *_get_missing();

public:
	static SceneStringNames *singleton;

	// The table for readers. A read outside the window is refused with an
	// error line and answered with a table of empty names: an object that
	// outlives the scene layer (freed late at shut-down) reads no freed
	// memory.
	_FORCE_INLINE_ static const SceneStringNames *get_singleton() {
		if (likely(singleton)) {
			return singleton;
		}
		return _get_missing();
	}

	static void create();
	static void free();

	StringName _estimate_cost;
	StringName _compute_cost;
	StringName resized;
	StringName dot;       // "."
	StringName doubledot; // ".."
	StringName draw;
	StringName hide;
	StringName visibility_changed;
	StringName input_event;
	StringName _input_event;
	StringName gui_input;
	StringName _gui_input;
	StringName item_rect_changed;
	StringName shader;
	StringName shader_unshaded; // "shader/unshaded"
	StringName shading_mode;    // "shader/shading_mode"
	StringName tree_entered;
	StringName tree_exiting;
	StringName tree_exited;
	StringName ready;
	StringName child_entered_tree;
	StringName child_exiting_tree;
	StringName size_flags_changed;
	StringName minimum_size_changed;
	StringName sleeping_state_changed;
	StringName idle;
	StringName iteration;
	StringName update;
	StringName updated;
	StringName line_separation;
	StringName mouse_entered;
	StringName mouse_exited;
	StringName focus_entered;
	StringName focus_exited;
	StringName sort_children;
	StringName finished;
	StringName loop_finished;
	StringName step_finished;
	StringName emission_finished;
	StringName animation_finished;
	StringName animation_changed;
	StringName animation_started;
	StringName body_shape_entered;
	StringName body_entered;
	StringName body_shape_exited;
	StringName body_exited;
	StringName area_shape_entered;
	StringName area_shape_exited;
	StringName _body_inout;
	StringName _area_inout;
	StringName _physics_process;
	StringName _process;
	StringName _enter_world;
	StringName _exit_world;
	StringName _enter_tree;
	StringName _exit_tree;
	StringName _draw;
	StringName _input;
	StringName _ready;
	StringName _unhandled_input;
	StringName _unhandled_key_input;
	StringName _pressed;
	StringName _toggled;
	StringName _update_scroll;
	StringName _update_xform;
	StringName _clips_input;
	StringName _proxgroup_add;
	StringName _proxgroup_remove;
	StringName grouped;
	StringName ungrouped;
	StringName has_point;
	StringName get_drag_data;
	StringName can_drop_data;
	StringName drop_data;
	StringName screen_entered;
	StringName screen_exited;
	StringName viewport_entered;
	StringName viewport_exited;
	StringName camera_entered;
	StringName camera_exited;
	StringName _body_enter_tree;
	StringName _body_exit_tree;
	StringName _area_enter_tree;
	StringName _area_exit_tree;
	StringName changed;
	StringName _shader_changed;
	StringName _spatial_editor_group;
	StringName _request_gizmo;
	StringName offset;
	StringName unit_offset;
	StringName rotation_mode;
	StringName rotate;
	StringName v_offset;
	StringName h_offset;
	StringName position;
	StringName rotation_degrees;
	StringName scale;
	StringName _update_remote;
	StringName _update_pairs;
	StringName area_entered;
	StringName area_exited;
	StringName _get_minimum_size;
	StringName _im_update;
	StringName _queue_update;
	StringName baked_light_changed;
	StringName _baked_light_changed;
	StringName _mouse_enter;
	StringName _mouse_exit;
	StringName frame_changed;
	StringName playback_speed;  // "playback/speed"
	StringName playback_active; // "playback/active"
	StringName autoplay;
	StringName blend_times;
	StringName speed;
	NodePath path_pp;    // ".."
	StringName default_; // "default"
	StringName node_configuration_warning_changed;
	StringName output;
	StringName parameters_base; // "parameters/"
	StringName tracks_changed;
	StringName _mesh_changed;

	SceneStringNames();
};

#endif // SCENE_STRING_NAMES_H
