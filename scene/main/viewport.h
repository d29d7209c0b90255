#ifndef VIEWPORT_H
#define VIEWPORT_H

#include "core/list.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/set.h"
#include "core/type_info.h"
#include "scene/main/node.h"

class CanvasItem;
class CanvasLayer;
class Control;
class InputEvent;
class Label;
class SceneTreeTimer;
class ViewportTexture;
class World2D;

// A node that owns one server viewport and shows a 2D world (and, through
// its parents, a 3D world) in it: size and stretch, canvas transforms,
// render settings, its place among the viewports of the tree, the input
// entering it, and its current camera and audio listeners.
class Viewport : public Node {
	QNCLASS(Viewport, Node);

public:
	enum UpdateMode : int {
		UPDATE_DISABLED,
		UPDATE_ONCE,
		UPDATE_WHEN_VISIBLE,
		UPDATE_ALWAYS
	};

	enum ShadowAtlasQuadrantSubdiv : int {
		SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1,
		SHADOW_ATLAS_QUADRANT_SUBDIV_4,
		SHADOW_ATLAS_QUADRANT_SUBDIV_16,
		SHADOW_ATLAS_QUADRANT_SUBDIV_64,
		SHADOW_ATLAS_QUADRANT_SUBDIV_256,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1024,
		SHADOW_ATLAS_QUADRANT_SUBDIV_MAX,
	};

	enum MSAA : int {
		MSAA_DISABLED,
		MSAA_2X,
		MSAA_4X,
		MSAA_8X,
		MSAA_16X,
		// Named only in the editor hint.
		MSAA_EXT_2X,
		MSAA_EXT_4X,
	};

	enum Usage : int {
		USAGE_2D,
		USAGE_2D_NO_SAMPLING,
		USAGE_3D,
		USAGE_3D_NO_EFFECTS,
	};

	enum RenderInfo : int {
		RENDER_INFO_OBJECTS_IN_FRAME,
		RENDER_INFO_VERTICES_IN_FRAME,
		RENDER_INFO_MATERIAL_CHANGES_IN_FRAME,
		RENDER_INFO_SHADER_CHANGES_IN_FRAME,
		RENDER_INFO_SURFACE_CHANGES_IN_FRAME,
		RENDER_INFO_DRAW_CALLS_IN_FRAME,
		RENDER_INFO_2D_ITEMS_IN_FRAME,
		RENDER_INFO_2D_DRAW_CALLS_IN_FRAME,
		RENDER_INFO_MAX
	};

	enum DebugDraw : int {
		DEBUG_DRAW_DISABLED,
		DEBUG_DRAW_UNSHADED,
		DEBUG_DRAW_OVERDRAW,
		DEBUG_DRAW_WIREFRAME,
	};

	enum ClearMode : int {
		CLEAR_MODE_ALWAYS,
		CLEAR_MODE_NEVER,
		CLEAR_MODE_ONLY_NEXT_FRAME
	};

	// The routing state of the controls drawn in this viewport. Control
	// pointers here are cleared by `_gui_remove_control` when the control
	// leaves the tree, so a member never outlives its control.
	struct GUI {
		bool event_accepted = false;
		Control *mouse_focus = nullptr;
		Control *last_pressed_control = nullptr;
		Control *click_focus_grabber = nullptr;
		int mouse_focus_buttons = 0;
		Control *focus_owner = nullptr;
		Control *hovered_control = nullptr;
		Control *tooltip_owner = nullptr;
		Control *tooltip_popup = nullptr;
		Label *tooltip_label = nullptr;
		Point2 tooltip_pos;
		Point2 last_mouse_pos;
		Point2 drag_distance;
		bool drag_attempted = false;
		Variant drag_data;
		ObjectID drag_preview_id = 0;
		Ref<SceneTreeTimer> tooltip_timer;
		float tooltip_delay = 0.5;
		List<Control *> modal_stack;
		Transform2D found_inv_xform;
		bool subwindow_order_dirty = false;
		bool subwindow_visibility_dirty = false;
		List<Control *> subwindows;
		List<Control *> known_subwindows;
		bool roots_order_dirty = false;
		List<Control *> roots;
		int canvas_sort_index = 0;
		bool dragging = false;
		bool drag_successful = false;

		GUI();
		~GUI();
	};

private:
	// Held by id as well: the parent may be freed after this viewport left
	// the tree, and the pointer is kept across that.
	Viewport *parent_viewport = nullptr;
	ObjectID parent_viewport_id = 0;

	// Cameras and listeners are held as nodes: the viewport needs of them
	// only their notifications, their tree order and their bound
	// "make_current", "clear_current" and "get_camera_rid". None is owned;
	// each unregisters itself when it leaves its world.
	Node *listener = nullptr;
	Set<Node *> listeners;

	bool arvr = false;

	// The debugger's server camera shown in place of the current camera
	// while `rid` is set.
	struct CameraOverride {
		Transform transform;
		enum Projection {
			PERSPECTIVE,
			ORTHOGONAL
		};
		Projection projection = PERSPECTIVE;
		float fov = 0;
		float size = 0;
		float z_near = 0;
		float z_far = 0;
		RID rid;
	} camera_override;

	Node *camera = nullptr;
	Set<Node *> cameras;
	Node *listener_2d = nullptr;

	Set<CanvasLayer *> canvas_layers;

	RID viewport_rid;
	RID current_canvas;

	bool audio_listener_enable_3d = false;
	bool audio_listener_enable_2d = false;

	bool canvas_transform_override_enabled = false;
	Transform2D canvas_transform_override;
	Transform2D canvas_transform;
	Transform2D global_canvas_transform;
	Transform2D stretch_transform;

	Size2 size;
	Rect2 attach_to_screen_rect;
	bool render_direct_to_screen = false;

	bool size_override_enabled = false;
	bool size_override_stretch = false;
	Size2 size_override_size = Size2(1, 1);
	Size2 size_override_margin;

	bool transparent_bg = false;
	bool render_target_v_flip = false;
	ClearMode render_target_clear_mode = CLEAR_MODE_ALWAYS;
	bool gui_snap_controls_to_pixels = true;

	bool handle_input_locally = true;
	// The event being delivered was marked handled while input is handled
	// locally.
	bool handled_locally = false;

	Ref<World2D> world_2d;
	// Stand-in until 3D world layer: `world` and `own_world` (properties
	// "world" and "own_world"), find_world, the enter and exit world walks,
	// the scenario sent on entering the tree and World::_update in
	// update_worlds.

	StringName input_group;
	StringName unhandled_input_group;
	StringName unhandled_key_input_group;

	bool disable_3d = false;
	bool keep_3d_linear = false;
	UpdateMode render_target_update_mode = UPDATE_WHEN_VISIBLE;
	RID texture_rid;

	DebugDraw debug_draw = DEBUG_DRAW_DISABLED;
	Usage usage = USAGE_3D;
	int shadow_atlas_size = 0;
	ShadowAtlasQuadrantSubdiv shadow_atlas_quadrant_subdiv[4];
	MSAA msaa = MSAA_DISABLED;
	bool fxaa = false;
	bool debanding = false;
	float sharpen_intensity = 0.0;
	bool hdr = true;
	bool use_32_bpc_depth = false;

	// The textures showing this viewport; the default one is bound at
	// construction, and all are unbound at destruction.
	friend class ViewportTexture;
	Set<ViewportTexture *> viewport_textures;
	Ref<ViewportTexture> default_texture;

	GUI gui;
	bool disable_input = false;

	void _update_stretch_transform();
	Viewport *_live_parent_viewport() const;

	Transform2D _get_input_pre_xform() const;
	Transform2D _get_input_local_xform() const;
	Ref<InputEvent> _make_input_local(const Ref<InputEvent> &p_event);
	bool _is_taking_window_input() const;
	void _vp_input(const Ref<InputEvent> &p_event);
	void _vp_input_text(const String &p_text);
	void _vp_unhandled_input(const Ref<InputEvent> &p_event);
	void _make_first_in_tree_order_current(const Set<Node *> &p_nodes);
	RID _get_server_camera(Node *p_camera) const;
	void _set_camera_override_projection(int p_projection, float p_value, float p_z_near, float p_z_far);

	// --- GUI routing ---
	void _gui_input_event(Ref<InputEvent> p_event);
	void _gui_cleanup_internal_state(const Ref<InputEvent> &p_event);
	void _gui_route_mouse_button(const Ref<InputEvent> &p_event);
	void _gui_route_mouse_motion(const Ref<InputEvent> &p_event);
	void _gui_route_touch_or_drag(const Ref<InputEvent> &p_event);
	void _gui_route_action(const Ref<InputEvent> &p_event);
	bool _gui_outside_modal(Control *p_over);
	Control *_gui_change_hover(Control *p_over);
	void _gui_end_drag(Control *p_drop_on, const Point2 &p_pos);
	void _gui_cancel_tooltip();
	void _gui_free_drag_preview();
	void _drop_mouse_focus();
	void _drop_mouse_over();

	// --- hit test and propagation ---
	Control *_gui_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Transform2D &p_xform, Transform2D &r_inv_xform);
	void _gui_call_input(Control *p_control, const Ref<InputEvent> &p_input);
	void _gui_call_notification(Control *p_control, int p_what);
	void _gui_sort_roots();
	void _gui_sort_subwindows();
	void _gui_sort_modal_stack();
	void _gui_prepare_subwindows();
	void _subwindow_visibility_changed();
	void _post_gui_grab_click_focus();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void set_use_arvr(bool p_use_arvr);
	bool use_arvr();

	void set_size(const Size2 &p_size);
	Size2 get_size() const;
	Rect2 get_visible_rect() const;
	Vector2 get_camera_rect_size() const { return size; }
	Vector2 get_camera_coords(const Vector2 &p_viewport_coords) const;
	RID get_viewport_rid() const;

	void set_world_2d(const Ref<World2D> &p_world_2d);
	Ref<World2D> get_world_2d() const;
	Ref<World2D> find_world_2d() const;

	void enable_canvas_transform_override(bool p_enable);
	bool is_canvas_transform_override_enbled() const;
	void set_canvas_transform_override(const Transform2D &p_transform);
	Transform2D get_canvas_transform_override() const;

	void set_canvas_transform(const Transform2D &p_transform);
	Transform2D get_canvas_transform() const;
	void set_global_canvas_transform(const Transform2D &p_transform);
	Transform2D get_global_canvas_transform() const;
	Transform2D get_final_transform() const;
	Transform2D get_stretch_transform() const { return stretch_transform; }

	void set_transparent_background(bool p_enable);
	bool has_transparent_background() const;

	void set_size_override(bool p_enable, const Size2 &p_size = Size2(-1, -1), const Vector2 &p_margin = Vector2());
	Size2 get_size_override() const;
	bool is_size_override_enabled() const;
	void set_size_override_stretch(bool p_enable);
	bool is_size_override_stretch_enabled() const;

	void set_vflip(bool p_enable);
	bool get_vflip() const;
	void set_clear_mode(ClearMode p_mode);
	ClearMode get_clear_mode() const;
	void set_update_mode(UpdateMode p_mode);
	UpdateMode get_update_mode() const;

	void set_shadow_atlas_size(int p_size);
	int get_shadow_atlas_size() const;
	void set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv);
	ShadowAtlasQuadrantSubdiv get_shadow_atlas_quadrant_subdiv(int p_quadrant) const;

	void set_msaa(MSAA p_msaa);
	MSAA get_msaa() const;
	void set_use_fxaa(bool p_fxaa);
	bool get_use_fxaa() const;
	void set_use_debanding(bool p_debanding);
	bool get_use_debanding() const;
	void set_sharpen_intensity(float p_intensity);
	float get_sharpen_intensity() const;
	void set_hdr(bool p_hdr);
	bool get_hdr() const;
	void set_use_32_bpc_depth(bool p_enable);
	bool is_using_32_bpc_depth() const;
	void set_usage(Usage p_usage);
	Usage get_usage() const;
	void set_debug_draw(DebugDraw p_debug_draw);
	DebugDraw get_debug_draw() const;
	int get_render_info(RenderInfo p_info);
	Ref<ViewportTexture> get_texture() const;

	void set_attach_to_screen_rect(const Rect2 &p_rect);
	Rect2 get_attach_to_screen_rect() const;
	void set_use_render_direct_to_screen(bool p_enable);
	bool is_using_render_direct_to_screen() const;

	void input(const Ref<InputEvent> &p_event);
	void unhandled_input(const Ref<InputEvent> &p_event);
	void set_input_as_handled();
	bool is_input_handled() const;
	Vector2 get_mouse_position() const;
	void warp_mouse(const Vector2 &p_pos);

	// Registry of the 3D cameras; the one passed to _camera_set is current.
	bool _camera_add(Node *p_camera);
	void _camera_remove(Node *p_camera);
	void _camera_set(Node *p_camera);
	void _camera_make_next_current(Node *p_exclude);
	void _camera_transform_changed_notify() {}
	Node *get_camera() const;

	bool _listener_add(Node *p_listener);
	void _listener_remove(Node *p_listener);
	void _listener_set(Node *p_listener);
	void _listener_make_next_current(Node *p_exclude);
	void _listener_transform_changed_notify() {}
	Node *get_listener() const;

	void _listener_2d_set(Node *p_listener);
	void _listener_2d_remove(Node *p_listener);
	Node *get_listener_2d() const;

	void enable_camera_override(bool p_enable);
	bool is_camera_override_enabled() const;
	void set_camera_override_transform(const Transform &p_transform);
	Transform get_camera_override_transform() const;
	void set_camera_override_perspective(float p_fovy_degrees, float p_z_near, float p_z_far);
	void set_camera_override_orthogonal(float p_size, float p_z_near, float p_z_far);

	void set_as_audio_listener(bool p_enable);
	bool is_audio_listener() const;
	void set_as_audio_listener_2d(bool p_enable);
	bool is_audio_listener_2d() const;

	void set_disable_input(bool p_disable);
	bool is_input_disabled() const;
	void set_disable_3d(bool p_disable);
	bool is_3d_disabled() const;
	void set_keep_3d_linear(bool p_keep_3d_linear);
	bool get_keep_3d_linear() const;
	void set_snap_controls_to_pixels(bool p_enable);
	bool is_snap_controls_to_pixels_enabled() const;

	void set_handle_input_locally(bool p_enable);
	bool is_handling_input_locally() const;

	void update_worlds();
	void update_canvas_items();
	void gui_reset_canvas_sort_index() { gui.canvas_sort_index = 0; }
	int gui_get_canvas_sort_index() { return gui.canvas_sort_index++; }

	// --- GUI lists, modal stack and focus, called by Control ---
	List<Control *>::Element *_gui_add_root_control(Control *p_control);
	void _gui_remove_root_control(List<Control *>::Element *p_element);
	void _gui_set_root_order_dirty() { gui.roots_order_dirty = true; }
	List<Control *>::Element *_gui_add_subwindow_control(Control *p_control);
	void _gui_remove_subwindow_control(List<Control *>::Element *p_element);
	void _gui_set_subwindow_order_dirty() { gui.subwindow_order_dirty = true; }
	List<Control *>::Element *_gui_show_modal(Control *p_control);
	void _gui_remove_modal_control(List<Control *>::Element *p_element);
	void _gui_remove_from_modal_stack(List<Control *>::Element *p_element, ObjectID p_prev_focus_owner);
	bool _gui_is_modal_on_top(const Control *p_control);
	bool gui_has_modal_stack() const { return !gui.modal_stack.empty(); }
	Control *get_modal_stack_top() const;
	void _gui_control_grab_focus(Control *p_control);
	void _gui_remove_focus();
	void _gui_unfocus_control(Control *p_control);
	bool _gui_control_has_focus(const Control *p_control) const { return gui.focus_owner && gui.focus_owner == p_control; }
	Control *_gui_get_focus_owner() const { return gui.focus_owner; }
	void _gui_hid_control(Control *p_control);
	void _gui_remove_control(Control *p_control);
	void _gui_grab_click_focus(Control *p_control);
	void _gui_accept_event();
	Variant gui_get_drag_data() const { return gui.drag_data; }
	bool gui_is_dragging() const { return gui.dragging; }
	bool gui_is_drag_successful() const { return gui.drag_successful; }
	void _gui_force_drag(Control *p_base, const Variant &p_data, Control *p_preview);
	// The control under a point of the viewport, topmost first.
	Control *_gui_find_control(const Point2 &p_global);
	// Read-only view of the routing state, for inspection and tests.
	const GUI &_gui_get_state() const { return gui; }
	Vector2 _get_window_offset() const;
	void _update_canvas_items(Node *p_node);

	void _canvas_layer_add(CanvasLayer *p_canvas_layer);
	void _canvas_layer_remove(CanvasLayer *p_canvas_layer);
	const Set<CanvasLayer *> &get_canvas_layers() const { return canvas_layers; }
	void _propagate_viewport_notification(Node *p_node, int p_what);

	Viewport *get_parent_viewport() const { return _live_parent_viewport(); }
	float get_tooltip_delay() const { return gui.tooltip_delay; }
	StringName get_input_group() const { return input_group; }
	StringName get_unhandled_input_group() const { return unhandled_input_group; }
	StringName get_unhandled_key_input_group() const { return unhandled_key_input_group; }

	String get_configuration_warning() const override;

	Viewport();
	~Viewport();
};

VARIANT_ENUM_CAST(Viewport::UpdateMode)
VARIANT_ENUM_CAST(Viewport::ShadowAtlasQuadrantSubdiv)
VARIANT_ENUM_CAST(Viewport::MSAA)
VARIANT_ENUM_CAST(Viewport::Usage)
VARIANT_ENUM_CAST(Viewport::DebugDraw)
VARIANT_ENUM_CAST(Viewport::ClearMode)
VARIANT_ENUM_CAST(Viewport::RenderInfo)

#endif // VIEWPORT_H
