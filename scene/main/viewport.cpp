#include "scene/main/viewport.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/translation.h"
#include "scene/2d/canvas_item.h"
#include "scene/gui/control.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport_texture.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

#include <cmath>

// Window notifications of the main loop.
static const int VIEWPORT_WM_MOUSE_EXIT = 1003;
static const int VIEWPORT_WM_FOCUS_OUT = 1005;
// A camera's notifications for gaining and losing the current role.
static const int VIEWPORT_CAMERA_BECAME_CURRENT = 50;
static const int VIEWPORT_CAMERA_LOST_CURRENT = 51;

// A size component as the server takes it: truncated toward zero and kept
// inside the int range, so that huge values do not overflow the conversion.
static int _viewport_size_to_int(real_t p_value) {
	if (p_value >= 2147483647.0f) {
		return 2147483647;
	}
	if (p_value <= -2147483648.0f) {
		return -2147483647 - 1;
	}
	return (int)p_value;
}

// A headless run has no rendering server until a rasterizer exists: the
// viewport then keeps its state without a render target, so that the scene
// tree still has its root, and every server call is skipped.
static bool _is_low_end() {
	VisualServer *vs = VisualServer::get_singleton();
	return vs && vs->is_low_end();
}

Viewport *Viewport::_live_parent_viewport() const {
	if (!parent_viewport || !ObjectDB::get_instance(parent_viewport_id)) {
		return nullptr;
	}
	return parent_viewport;
}

// --- worlds -----------------------------------------------------------------

void Viewport::set_world_2d(const Ref<World2D> &p_world_2d) {
	if (world_2d == p_world_2d) {
		return;
	}
	Viewport *parent = _live_parent_viewport();
	if (parent && parent->find_world_2d() == p_world_2d) {
		WARN_PRINT("Unable to use parent world as world_2d");
		return;
	}
	VisualServer *vs = VisualServer::get_singleton();
	if (is_inside_tree()) {
		find_world_2d()->_remove_viewport(this);
		if (vs) {
			vs->viewport_remove_canvas(viewport_rid, current_canvas);
		}
	}
	if (p_world_2d.is_valid()) {
		world_2d = p_world_2d;
	} else {
		WARN_PRINT("Invalid world");
		world_2d = Ref<World2D>(memnew(World2D));
	}
	if (is_inside_tree()) {
		current_canvas = find_world_2d()->get_canvas();
		if (vs) {
			vs->viewport_attach_canvas(viewport_rid, current_canvas);
		}
		find_world_2d()->_register_viewport(this, Rect2());
	}
}

Ref<World2D> Viewport::get_world_2d() const {
	return world_2d;
}

Ref<World2D> Viewport::find_world_2d() const {
	if (world_2d.is_valid()) {
		return world_2d;
	}
	Viewport *parent = _live_parent_viewport();
	if (parent) {
		return parent->find_world_2d();
	}
	return Ref<World2D>();
}

// --- size -------------------------------------------------------------------

void Viewport::set_size(const Size2 &p_size) {
	// NaN and infinite sizes have no render target; refuse them rather than
	// let them reach the int conversion and the stretch.
	ERR_FAIL_COND(!std::isfinite(p_size.x) || !std::isfinite(p_size.y));
	Size2 s = p_size.floor();
	if (size.x == s.x && size.y == s.y) {
		return;
	}
	size = s;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_size(viewport_rid, _viewport_size_to_int(size.x), _viewport_size_to_int(size.y));
	}
	// Stand-in until GUI containers: a ViewportContainer parent gets
	// minimum_size_changed().
	_update_stretch_transform();
	update_configuration_warning();
	emit_signal("size_changed");
}

Size2 Viewport::get_size() const {
	return size;
}

void Viewport::set_size_override(bool p_enable, const Size2 &p_size, const Vector2 &p_margin) {
	if (size_override_enabled == p_enable && p_size.x == size_override_size.x && p_size.y == size_override_size.y) {
		return;
	}
	size_override_enabled = p_enable;
	if (p_size.x >= 0 || p_size.y >= 0) {
		size_override_size = p_size;
	}
	size_override_margin = p_margin;
	_update_stretch_transform();
	emit_signal("size_changed");
}

Size2 Viewport::get_size_override() const {
	return size_override_size;
}

bool Viewport::is_size_override_enabled() const {
	return size_override_enabled;
}

void Viewport::set_size_override_stretch(bool p_enable) {
	if (p_enable == size_override_stretch) {
		return;
	}
	size_override_stretch = p_enable;
	_update_stretch_transform();
}

bool Viewport::is_size_override_stretch_enabled() const {
	return size_override_stretch;
}

void Viewport::_update_stretch_transform() {
	stretch_transform = Transform2D();
	if (size_override_stretch && size_override_enabled) {
		Size2 d = size_override_size + size_override_margin * 2;
		Size2 k = size / d;
		Vector2 origin = size_override_margin * k;
		// A zero divisor (override size and margins cancelling out) or
		// non-finite values give no usable scale: keep the identity.
		if (std::isfinite(k.x) && std::isfinite(k.y) && std::isfinite(origin.x) && std::isfinite(origin.y)) {
			stretch_transform.scale(k);
			stretch_transform.elements[2] = origin;
		}
	}
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_global_canvas_transform(viewport_rid, stretch_transform * global_canvas_transform);
	}
}

Rect2 Viewport::get_visible_rect() const {
	Size2 base = size;
	if (size.x == 0 && size.y == 0) {
		base = OS::get_singleton() ? OS::get_singleton()->get_window_size() : Size2();
	}
	if (size_override_enabled) {
		return Rect2(Point2(), size_override_size);
	}
	return Rect2(Point2(), base);
}

Vector2 Viewport::get_camera_coords(const Vector2 &p_viewport_coords) const {
	return get_final_transform().xform(p_viewport_coords);
}

RID Viewport::get_viewport_rid() const {
	return viewport_rid;
}

// --- canvas transforms ------------------------------------------------------

void Viewport::set_canvas_transform(const Transform2D &p_transform) {
	canvas_transform = p_transform;
	if (!canvas_transform_override_enabled) {
		if (VisualServer *vs = VisualServer::get_singleton()) {
			vs->viewport_set_canvas_transform(viewport_rid, find_world_2d()->get_canvas(), canvas_transform);
		}
	}
}

Transform2D Viewport::get_canvas_transform() const {
	return canvas_transform;
}

void Viewport::enable_canvas_transform_override(bool p_enable) {
	if (canvas_transform_override_enabled == p_enable) {
		return;
	}
	canvas_transform_override_enabled = p_enable;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_canvas_transform(viewport_rid, find_world_2d()->get_canvas(), p_enable ? canvas_transform_override : canvas_transform);
	}
}

bool Viewport::is_canvas_transform_override_enbled() const {
	return canvas_transform_override_enabled;
}

void Viewport::set_canvas_transform_override(const Transform2D &p_transform) {
	if (canvas_transform_override == p_transform) {
		return;
	}
	canvas_transform_override = p_transform;
	if (canvas_transform_override_enabled) {
		if (VisualServer *vs = VisualServer::get_singleton()) {
			vs->viewport_set_canvas_transform(viewport_rid, find_world_2d()->get_canvas(), canvas_transform_override);
		}
	}
}

Transform2D Viewport::get_canvas_transform_override() const {
	return canvas_transform_override;
}

void Viewport::set_global_canvas_transform(const Transform2D &p_transform) {
	global_canvas_transform = p_transform;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_global_canvas_transform(viewport_rid, stretch_transform * global_canvas_transform);
	}
}

Transform2D Viewport::get_global_canvas_transform() const {
	return global_canvas_transform;
}

Transform2D Viewport::get_final_transform() const {
	return stretch_transform * global_canvas_transform;
}

// --- screen, worlds update, switches ---------------------------------------

void Viewport::set_attach_to_screen_rect(const Rect2 &p_rect) {
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_attach_to_screen(viewport_rid, p_rect, 0);
	}
	attach_to_screen_rect = p_rect;
}

Rect2 Viewport::get_attach_to_screen_rect() const {
	return attach_to_screen_rect;
}

void Viewport::set_use_render_direct_to_screen(bool p_enable) {
	if (p_enable == render_direct_to_screen) {
		return;
	}
	render_direct_to_screen = p_enable;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_render_direct_to_screen(viewport_rid, p_enable);
	}
}

bool Viewport::is_using_render_direct_to_screen() const {
	return render_direct_to_screen;
}

void Viewport::update_worlds() {
	if (!is_inside_tree()) {
		return;
	}
	Size2 s = get_visible_rect().size;
	Transform2D xf = (global_canvas_transform * canvas_transform).affine_inverse();
	Rect2 r(xf.xform(Vector2()), Size2());
	r.expand_to(xf.xform(Vector2(s.x, 0)));
	r.expand_to(xf.xform(Vector2(0, s.y)));
	r.expand_to(xf.xform(s));
	find_world_2d()->_update_viewport(this, r);
	find_world_2d()->_update();
	// Stand-in until 3D world layer: find_world()->_update(frame) with the
	// scene tree's frame number.
}

// Redraws every canvas item below p_node, stopping at nested viewports,
// which redraw their own.
void Viewport::_update_canvas_items(Node *p_node) {
	if (p_node != this) {
		if (Object::cast_to<Viewport>(p_node)) {
			return;
		}
		if (CanvasItem *ci = Object::cast_to<CanvasItem>(p_node)) {
			ci->update();
		}
	}
	const int count = p_node->get_child_count();
	for (int i = 0; i < count; i++) {
		_update_canvas_items(p_node->get_child(i));
	}
}

void Viewport::update_canvas_items() {
	if (!is_inside_tree()) {
		return;
	}
	_update_canvas_items(this);
}

Vector2 Viewport::_get_window_offset() const {
	Node *parent = get_parent();
	if (parent && parent->has_method("get_global_position")) {
		return parent->call("get_global_position");
	}
	return Vector2();
}

void Viewport::set_disable_input(bool p_disable) {
	if (p_disable == disable_input) {
		return;
	}
	if (p_disable && ProjectSettings::get_singleton()->has_setting("gui/common/drop_mouse_on_gui_input_disabled") && GLOBAL_GET("gui/common/drop_mouse_on_gui_input_disabled")) {
		_drop_mouse_focus();
		_drop_mouse_over();
		_gui_cancel_tooltip();
	}
	disable_input = p_disable;
}

bool Viewport::is_input_disabled() const {
	return disable_input;
}

void Viewport::set_disable_3d(bool p_disable) {
	disable_3d = p_disable;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_disable_3d(viewport_rid, p_disable);
	}
}

bool Viewport::is_3d_disabled() const {
	return disable_3d;
}

void Viewport::set_keep_3d_linear(bool p_keep_3d_linear) {
	keep_3d_linear = p_keep_3d_linear;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_keep_3d_linear(viewport_rid, p_keep_3d_linear);
	}
}

bool Viewport::get_keep_3d_linear() const {
	return keep_3d_linear;
}

void Viewport::set_snap_controls_to_pixels(bool p_enable) {
	gui_snap_controls_to_pixels = p_enable;
}

bool Viewport::is_snap_controls_to_pixels_enabled() const {
	return gui_snap_controls_to_pixels;
}

void Viewport::set_handle_input_locally(bool p_enable) {
	handle_input_locally = p_enable;
}

bool Viewport::is_handling_input_locally() const {
	return handle_input_locally;
}

void Viewport::set_as_audio_listener(bool p_enable) {
	if (p_enable == audio_listener_enable_3d) {
		return;
	}
	audio_listener_enable_3d = p_enable;
}

bool Viewport::is_audio_listener() const {
	return audio_listener_enable_3d;
}

void Viewport::set_as_audio_listener_2d(bool p_enable) {
	if (p_enable == audio_listener_enable_2d) {
		return;
	}
	audio_listener_enable_2d = p_enable;
}

bool Viewport::is_audio_listener_2d() const {
	return audio_listener_enable_2d;
}

// --- input entry ------------------------------------------------------------

// A scale factor of the pre-transform: a zero, NaN or overflowing ratio
// (a collapsed or broken screen rectangle) leaves that axis unscaled.
static real_t _viewport_input_axis_scale(real_t p_size, real_t p_rect_size) {
	if (p_rect_size == 0) {
		return 1;
	}
	const real_t k = p_size / p_rect_size;
	return std::isfinite(k) ? k : 1;
}

static bool _viewport_xform_finite(const Transform2D &p_xform) {
	for (int i = 0; i < 3; i++) {
		if (!std::isfinite(p_xform.elements[i].x) || !std::isfinite(p_xform.elements[i].y)) {
			return false;
		}
	}
	return true;
}

// The affine inverse, or the identity for a singular, non-finite or
// overflowing one: a zero-size stretched viewport (a minimised window) must
// not report an error for every pointer event.
static Transform2D _viewport_input_inverse(const Transform2D &p_xform) {
	const real_t det = p_xform.basis_determinant();
	if (det == 0 || !std::isfinite(det)) {
		return Transform2D();
	}
	const Transform2D inv = p_xform.affine_inverse();
	return _viewport_xform_finite(inv) ? inv : Transform2D();
}

Transform2D Viewport::_get_input_pre_xform() const {
	Transform2D pre;
	if (attach_to_screen_rect == Rect2()) {
		return pre;
	}
	const Vector2 k(_viewport_input_axis_scale(size.x, attach_to_screen_rect.size.x), _viewport_input_axis_scale(size.y, attach_to_screen_rect.size.y));
	pre.elements[2] = -attach_to_screen_rect.position;
	pre.scale(k);
	// A NaN or huge rectangle position gives no usable origin on that axis.
	for (int i = 0; i < 2; i++) {
		if (!std::isfinite(pre.elements[2][i])) {
			pre.elements[2][i] = 0;
		}
	}
	return pre;
}

Transform2D Viewport::_get_input_local_xform() const {
	const Transform2D pre = _get_input_pre_xform();
	const Transform2D local = _viewport_input_inverse(get_final_transform()) * pre;
	// Extreme sizes can overflow the product; the pre-transform alone is
	// finite.
	return _viewport_xform_finite(local) ? local : pre;
}

Ref<InputEvent> Viewport::_make_input_local(const Ref<InputEvent> &p_event) {
	if (p_event.is_null()) {
		return p_event;
	}
	return p_event->xformed_by(_get_input_local_xform(), -_get_window_offset());
}

// Whether window input reaches this viewport at all.
bool Viewport::_is_taking_window_input() const {
	if (disable_input) {
		return false;
	}
	// Viewports inside the scene being edited take no window input.
	SceneTree *tree = get_tree();
	if (Engine::get_singleton()->is_editor_hint() && tree && tree->get_edited_scene_root() && tree->get_edited_scene_root()->is_a_parent_of(this)) {
		return false;
	}
	// A viewport rendering into a texture gets its input from a container or
	// a script.
	return attach_to_screen_rect != Rect2();
}

void Viewport::_vp_input(const Ref<InputEvent> &p_event) {
	if (!_is_taking_window_input()) {
		return;
	}
	input(_make_input_local(p_event));
}

void Viewport::_vp_unhandled_input(const Ref<InputEvent> &p_event) {
	if (!_is_taking_window_input()) {
		return;
	}
	unhandled_input(_make_input_local(p_event));
}

void Viewport::_vp_input_text(const String &p_text) {
	if (gui.focus_owner) {
		gui.focus_owner->call("set_text", p_text);
	}
}

void Viewport::input(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	handled_locally = false;
	if (!is_input_handled()) {
		get_tree()->_call_input_pause(input_group, SceneStringNames::get_singleton()->_input, p_event);
	}
	if (is_input_handled()) {
		_gui_cleanup_internal_state(p_event);
	} else {
		_gui_input_event(p_event);
	}
}

void Viewport::unhandled_input(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(!is_inside_tree());
	SceneTree *tree = get_tree();
	tree->_call_input_pause(unhandled_input_group, SceneStringNames::get_singleton()->_unhandled_input, p_event);
	// The tree's flag, not the local one, decides the rest.
	if (!tree->is_input_handled() && Object::cast_to<InputEventKey>(p_event.ptr())) {
		tree->_call_input_pause(unhandled_key_input_group, SceneStringNames::get_singleton()->_unhandled_key_input, p_event);
	}
	// Stand-in until physics picking layer: with physics_object_picking on,
	// the tree's flag clear and the mouse not captured, append a mouse
	// button, mouse motion, screen drag, screen touch or key event (the
	// object itself) to picking_events.
}

void Viewport::set_input_as_handled() {
	// Stand-in until physics picking layer: _drop_physics_mouseover(false).
	if (handle_input_locally) {
		handled_locally = true;
		return;
	}
	ERR_FAIL_COND(!is_inside_tree());
	get_tree()->set_input_as_handled();
}

bool Viewport::is_input_handled() const {
	if (handle_input_locally) {
		return handled_locally;
	}
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	return get_tree()->is_input_handled();
}

Vector2 Viewport::get_mouse_position() const {
	const Input *in = Input::get_singleton();
	if (!in) {
		return Vector2();
	}
	return _get_input_local_xform().xform(in->get_mouse_position() - _get_window_offset());
}

void Viewport::warp_mouse(const Vector2 &p_pos) {
	Input *in = Input::get_singleton();
	if (!in) {
		return;
	}
	// The window offset is not added back: warping is in window coordinates
	// of the viewport's own screen rectangle.
	in->warp_mouse_position(_viewport_input_inverse(_get_input_local_xform()).xform(p_pos));
}

// --- cameras and listeners ---------------------------------------------------

RID Viewport::_get_server_camera(Node *p_camera) const {
	return p_camera ? RID(p_camera->call("get_camera_rid")) : RID();
}

bool Viewport::_camera_add(Node *p_camera) {
	cameras.insert(p_camera);
	return cameras.size() == 1;
}

void Viewport::_camera_remove(Node *p_camera) {
	cameras.erase(p_camera);
	if (camera == p_camera) {
		camera->notification(VIEWPORT_CAMERA_LOST_CURRENT);
		camera = nullptr;
	}
}

void Viewport::_camera_set(Node *p_camera) {
	if (camera == p_camera) {
		return;
	}
	if (camera) {
		camera->notification(VIEWPORT_CAMERA_LOST_CURRENT);
	}
	camera = p_camera;
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && !camera_override.rid.is_valid()) {
		vs->viewport_attach_camera(viewport_rid, _get_server_camera(camera));
	}
	if (camera) {
		camera->notification(VIEWPORT_CAMERA_BECAME_CURRENT);
	}
}

// Hands the current role to the first registered node (by address) that is
// in the tree, unless one became current meanwhile. Walks a copy: the calls
// may register or remove nodes.
static void _viewport_make_next_current(const Set<Node *> &p_nodes, Node *p_exclude, Node *const *p_current) {
	Vector<Node *> order;
	for (const Set<Node *>::Element *E = p_nodes.front(); E; E = E->next()) {
		order.push_back(E->get());
	}
	for (int i = 0; i < order.size(); i++) {
		Node *n = order[i];
		if (n == p_exclude || !p_nodes.has(n) || !n->is_inside_tree()) {
			continue;
		}
		if (*p_current) {
			return;
		}
		n->call("make_current");
	}
}

void Viewport::_camera_make_next_current(Node *p_exclude) {
	_viewport_make_next_current(cameras, p_exclude, &camera);
}

Node *Viewport::get_camera() const {
	return camera;
}

bool Viewport::_listener_add(Node *p_listener) {
	listeners.insert(p_listener);
	return listeners.size() == 1;
}

void Viewport::_listener_remove(Node *p_listener) {
	listeners.erase(p_listener);
	if (listener == p_listener) {
		listener = nullptr;
	}
}

void Viewport::_listener_set(Node *p_listener) {
	if (listener == p_listener) {
		return;
	}
	listener = p_listener;
}

void Viewport::_listener_make_next_current(Node *p_exclude) {
	if (listeners.empty()) {
		return;
	}
	_viewport_make_next_current(listeners, p_exclude, &listener);
}

Node *Viewport::get_listener() const {
	return listener;
}

void Viewport::_listener_2d_set(Node *p_listener) {
	if (listener_2d == p_listener) {
		return;
	}
	if (listener_2d) {
		// Clears its flag and removes it from here.
		listener_2d->call("clear_current");
	}
	listener_2d = p_listener;
}

void Viewport::_listener_2d_remove(Node *p_listener) {
	if (listener_2d == p_listener) {
		listener_2d = nullptr;
	}
}

Node *Viewport::get_listener_2d() const {
	return listener_2d;
}

// Makes the registered node that comes first in tree order current, when
// none of them is.
void Viewport::_make_first_in_tree_order_current(const Set<Node *> &p_nodes) {
	Node *first = nullptr;
	for (const Set<Node *>::Element *E = p_nodes.front(); E; E = E->next()) {
		if (!first || first->is_greater_than(E->get())) {
			first = E->get();
		}
	}
	if (first) {
		first->call("make_current");
	}
}

void Viewport::enable_camera_override(bool p_enable) {
	if (p_enable == camera_override.rid.is_valid()) {
		return;
	}
	VisualServer *vs = VisualServer::get_singleton();
	if (!vs) {
		return; // Headless: there is nothing to look through.
	}
	if (p_enable) {
		camera_override.rid = vs->camera_create();
		vs->viewport_attach_camera(viewport_rid, camera_override.rid);
	} else {
		vs->free(camera_override.rid);
		camera_override.rid = RID();
		vs->viewport_attach_camera(viewport_rid, _get_server_camera(camera));
	}
}

bool Viewport::is_camera_override_enabled() const {
	return camera_override.rid.is_valid();
}

void Viewport::set_camera_override_transform(const Transform &p_transform) {
	if (!camera_override.rid.is_valid()) {
		return;
	}
	camera_override.transform = p_transform;
	VisualServer::get_singleton()->camera_set_transform(camera_override.rid, p_transform);
}

Transform Viewport::get_camera_override_transform() const {
	return camera_override.rid.is_valid() ? camera_override.transform : Transform();
}

// Stores and sends a projection unless the override already has it.
void Viewport::_set_camera_override_projection(int p_projection, float p_value, float p_z_near, float p_z_far) {
	if (!camera_override.rid.is_valid()) {
		return;
	}
	const bool perspective = p_projection == CameraOverride::PERSPECTIVE;
	float &value = perspective ? camera_override.fov : camera_override.size;
	if (camera_override.projection == p_projection && value == p_value && camera_override.z_near == p_z_near && camera_override.z_far == p_z_far) {
		return;
	}
	value = p_value;
	camera_override.z_near = p_z_near;
	camera_override.z_far = p_z_far;
	camera_override.projection = CameraOverride::Projection(p_projection);
	VisualServer *vs = VisualServer::get_singleton();
	if (perspective) {
		vs->camera_set_perspective(camera_override.rid, p_value, p_z_near, p_z_far);
	} else {
		vs->camera_set_orthogonal(camera_override.rid, p_value, p_z_near, p_z_far);
	}
}

void Viewport::set_camera_override_perspective(float p_fovy_degrees, float p_z_near, float p_z_far) {
	_set_camera_override_projection(CameraOverride::PERSPECTIVE, p_fovy_degrees, p_z_near, p_z_far);
}

void Viewport::set_camera_override_orthogonal(float p_size, float p_z_near, float p_z_far) {
	_set_camera_override_projection(CameraOverride::ORTHOGONAL, p_size, p_z_near, p_z_far);
}

// --- render settings --------------------------------------------------------

void Viewport::set_use_arvr(bool p_use_arvr) {
	arvr = p_use_arvr;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_use_arvr(viewport_rid, arvr);
	}
}

bool Viewport::use_arvr() {
	return arvr;
}

void Viewport::set_transparent_background(bool p_enable) {
	transparent_bg = p_enable;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_transparent_background(viewport_rid, p_enable);
	}
}

bool Viewport::has_transparent_background() const {
	return transparent_bg;
}

void Viewport::set_vflip(bool p_enable) {
	render_target_v_flip = p_enable;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_vflip(viewport_rid, p_enable);
	}
}

bool Viewport::get_vflip() const {
	return render_target_v_flip;
}

void Viewport::set_clear_mode(ClearMode p_mode) {
	render_target_clear_mode = p_mode;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_clear_mode(viewport_rid, VisualServer::ViewportClearMode(p_mode));
	}
}

Viewport::ClearMode Viewport::get_clear_mode() const {
	return render_target_clear_mode;
}

void Viewport::set_update_mode(UpdateMode p_mode) {
	render_target_update_mode = p_mode;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_update_mode(viewport_rid, VisualServer::ViewportUpdateMode(p_mode));
	}
}

Viewport::UpdateMode Viewport::get_update_mode() const {
	return render_target_update_mode;
}

void Viewport::set_shadow_atlas_size(int p_size) {
	if (shadow_atlas_size == p_size) {
		return;
	}
	shadow_atlas_size = p_size;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_shadow_atlas_size(viewport_rid, p_size);
	}
}

int Viewport::get_shadow_atlas_size() const {
	return shadow_atlas_size;
}

void Viewport::set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv) {
	ERR_FAIL_INDEX(p_quadrant, 4);
	ERR_FAIL_INDEX(p_subdiv, SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);
	if (shadow_atlas_quadrant_subdiv[p_quadrant] == p_subdiv) {
		return;
	}
	shadow_atlas_quadrant_subdiv[p_quadrant] = p_subdiv;
	static const int subdiv[SHADOW_ATLAS_QUADRANT_SUBDIV_MAX] = { 0, 1, 4, 16, 64, 256, 1024 };
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_shadow_atlas_quadrant_subdivision(viewport_rid, p_quadrant, subdiv[p_subdiv]);
	}
}

Viewport::ShadowAtlasQuadrantSubdiv Viewport::get_shadow_atlas_quadrant_subdiv(int p_quadrant) const {
	ERR_FAIL_INDEX_V(p_quadrant, 4, SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	return shadow_atlas_quadrant_subdiv[p_quadrant];
}

void Viewport::set_msaa(MSAA p_msaa) {
	ERR_FAIL_INDEX(p_msaa, 7);
	if (msaa == p_msaa) {
		return;
	}
	msaa = p_msaa;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_msaa(viewport_rid, VisualServer::ViewportMSAA(p_msaa));
	}
}

Viewport::MSAA Viewport::get_msaa() const {
	return msaa;
}

void Viewport::set_use_fxaa(bool p_fxaa) {
	if (p_fxaa == fxaa) {
		return;
	}
	fxaa = p_fxaa;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_use_fxaa(viewport_rid, fxaa);
	}
}

bool Viewport::get_use_fxaa() const {
	return fxaa;
}

void Viewport::set_use_debanding(bool p_debanding) {
	if (p_debanding == debanding) {
		return;
	}
	debanding = p_debanding;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_use_debanding(viewport_rid, debanding);
	}
}

bool Viewport::get_use_debanding() const {
	return debanding;
}

void Viewport::set_sharpen_intensity(float p_intensity) {
	if (p_intensity == sharpen_intensity) {
		return;
	}
	sharpen_intensity = p_intensity;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_sharpen_intensity(viewport_rid, sharpen_intensity);
	}
}

float Viewport::get_sharpen_intensity() const {
	return sharpen_intensity;
}

void Viewport::set_hdr(bool p_hdr) {
	if (hdr == p_hdr) {
		return;
	}
	hdr = p_hdr;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_hdr(viewport_rid, p_hdr);
	}
	update_configuration_warning();
}

bool Viewport::get_hdr() const {
	return hdr;
}

void Viewport::set_use_32_bpc_depth(bool p_enable) {
	if (use_32_bpc_depth == p_enable) {
		return;
	}
	use_32_bpc_depth = p_enable;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_use_32_bpc_depth(viewport_rid, p_enable);
	}
}

bool Viewport::is_using_32_bpc_depth() const {
	return use_32_bpc_depth;
}

void Viewport::set_usage(Usage p_usage) {
	if (usage == p_usage) {
		return;
	}
	usage = p_usage;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_usage(viewport_rid, VisualServer::ViewportUsage(p_usage));
	}
	update_configuration_warning();
}

Viewport::Usage Viewport::get_usage() const {
	return usage;
}

void Viewport::set_debug_draw(DebugDraw p_debug_draw) {
	debug_draw = p_debug_draw;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->viewport_set_debug_draw(viewport_rid, VisualServer::ViewportDebugDraw(p_debug_draw));
	}
}

Viewport::DebugDraw Viewport::get_debug_draw() const {
	return debug_draw;
}

int Viewport::get_render_info(RenderInfo p_info) {
	VisualServer *vs = VisualServer::get_singleton();
	return vs ? vs->viewport_get_render_info(viewport_rid, VisualServer::ViewportRenderInfo(p_info)) : 0;
}

void Viewport::_validate_property(PropertyInfo &p_property) const {
	const String &name = p_property.name;
	if (_is_low_end()) {
		if (name == "hdr" || name == "use_32_bpc_depth" || name == "debanding" || name == "sharpen_intensity" || name == "debug_draw") {
			p_property.usage = PROPERTY_USAGE_NOEDITOR | 0x100000;
		}
	} else if (name == "render_direct_to_screen") {
		p_property.usage = PROPERTY_USAGE_NOEDITOR | 0x100000;
	}
}

String Viewport::get_configuration_warning() const {
	String warning = Node::get_configuration_warning();
	if (size.x <= 1 || size.y <= 1) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		warning += TTR("The Viewport size must be greater than or equal to 2 pixels on both dimensions to render anything.");
	}
	if (!_is_low_end() && hdr && usage < USAGE_3D) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		warning += TTR("This Viewport has HDR enabled, but its Usage is set to 2D or 2D No-Sampling.\nHDR is only supported in Viewports that have their Usage set to 3D or 3D No-Effects.\nHDR will be disabled for this Viewport.");
	}
	return warning;
}

// --- lifecycle --------------------------------------------------------------

void Viewport::_canvas_layer_add(CanvasLayer *p_canvas_layer) {
	canvas_layers.insert(p_canvas_layer);
}

void Viewport::_canvas_layer_remove(CanvasLayer *p_canvas_layer) {
	canvas_layers.erase(p_canvas_layer);
}

void Viewport::_propagate_viewport_notification(Node *p_node, int p_what) {
	// An explicit stack: deep scenes must not overflow the call stack. Children
	// are pushed in reverse so that they are visited in order.
	Vector<Node *> stack;
	stack.push_back(p_node);
	while (!stack.empty()) {
		Node *node = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		node->notification(p_what);
		for (int i = node->get_child_count() - 1; i >= 0; i--) {
			Node *child = node->get_child(i);
			if (Object::cast_to<Viewport>(child)) {
				continue;
			}
			stack.push_back(child);
		}
	}
}

void Viewport::_notification(int p_what) {
	VisualServer *vs = VisualServer::get_singleton();
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Node *parent = get_parent();
			if (parent) {
				parent_viewport = parent->get_viewport();
				parent_viewport_id = parent_viewport ? parent_viewport->get_instance_id() : 0;
				if (parent_viewport) {
					if (vs) {
						vs->viewport_set_parent_viewport(viewport_rid, parent_viewport->get_viewport_rid());
					}
				}
			} else {
				parent_viewport = nullptr;
				parent_viewport_id = 0;
			}
			current_canvas = find_world_2d()->get_canvas();
			// Stand-in until 3D world layer: viewport_set_scenario with
			// find_world()'s scenario.
			if (vs) {
				vs->viewport_attach_canvas(viewport_rid, current_canvas);
			}
			find_world_2d()->_register_viewport(this, Rect2());
			add_to_group("_viewports");
			// Stand-in until debug visuals layer: with collision debugging on,
			// the contact debug canvas item, multimesh and instance.
			if (vs) {
				vs->viewport_set_active(viewport_rid, true);
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			_gui_cancel_tooltip();
			if (world_2d.is_valid()) {
				world_2d->_remove_viewport(this);
			}
			if (vs) {
				vs->viewport_set_scenario(viewport_rid, RID());
			}
			if (vs) {
				vs->viewport_remove_canvas(viewport_rid, current_canvas);
			}
			remove_from_group("_viewports");
			if (vs) {
				vs->viewport_set_active(viewport_rid, false);
			}
		} break;
		case NOTIFICATION_READY: {
			if (!listeners.empty() && !listener) {
				_make_first_in_tree_order_current(listeners);
			}
			if (!cameras.empty() && !camera) {
				_make_first_in_tree_order_current(cameras);
			}
			set_physics_process_internal(true);
		} break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS: {
			// Stand-in until debug visuals layer: contact debug drawing.
			// Stand-in until physics picking layer: _process_picking(false)
			// when "physics/common/enable_pause_aware_picking" is off.
		} break;
		case VIEWPORT_WM_MOUSE_EXIT: {
			// Stand-in until physics picking layer: drop the physics
			// mouse-over.
		} break;
		case VIEWPORT_WM_FOCUS_OUT: {
			// Stand-in until physics picking layer: drop the physics
			// mouse-over.
			if (gui.mouse_focus) {
				_drop_mouse_focus();
			}
		} break;
	}
}

// --- script interface -------------------------------------------------------

void Viewport::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_use_arvr", "use"), &Viewport::set_use_arvr);
	ClassDB::bind_method(D_METHOD("use_arvr"), &Viewport::use_arvr);
	ClassDB::bind_method(D_METHOD("set_size", "size"), &Viewport::set_size);
	ClassDB::bind_method(D_METHOD("get_size"), &Viewport::get_size);
	ClassDB::bind_method(D_METHOD("set_world_2d", "world_2d"), &Viewport::set_world_2d);
	ClassDB::bind_method(D_METHOD("get_world_2d"), &Viewport::get_world_2d);
	ClassDB::bind_method(D_METHOD("find_world_2d"), &Viewport::find_world_2d);
	// Stand-in until 3D world layer: "set_world", "get_world", "find_world".
	ClassDB::bind_method(D_METHOD("set_canvas_transform", "xform"), &Viewport::set_canvas_transform);
	ClassDB::bind_method(D_METHOD("get_canvas_transform"), &Viewport::get_canvas_transform);
	ClassDB::bind_method(D_METHOD("set_global_canvas_transform", "xform"), &Viewport::set_global_canvas_transform);
	ClassDB::bind_method(D_METHOD("get_global_canvas_transform"), &Viewport::get_global_canvas_transform);
	ClassDB::bind_method(D_METHOD("get_final_transform"), &Viewport::get_final_transform);
	ClassDB::bind_method(D_METHOD("get_visible_rect"), &Viewport::get_visible_rect);
	ClassDB::bind_method(D_METHOD("set_transparent_background", "enable"), &Viewport::set_transparent_background);
	ClassDB::bind_method(D_METHOD("has_transparent_background"), &Viewport::has_transparent_background);
	ClassDB::bind_method(D_METHOD("_vp_input"), &Viewport::_vp_input);
	ClassDB::bind_method(D_METHOD("_vp_input_text", "text"), &Viewport::_vp_input_text);
	ClassDB::bind_method(D_METHOD("_vp_unhandled_input"), &Viewport::_vp_unhandled_input);
	ClassDB::bind_method(D_METHOD("set_size_override", "enable", "size", "margin"), &Viewport::set_size_override, DEFVAL(Size2(-1, -1)), DEFVAL(Size2(0, 0)));
	ClassDB::bind_method(D_METHOD("get_size_override"), &Viewport::get_size_override);
	ClassDB::bind_method(D_METHOD("is_size_override_enabled"), &Viewport::is_size_override_enabled);
	ClassDB::bind_method(D_METHOD("set_size_override_stretch", "enabled"), &Viewport::set_size_override_stretch);
	ClassDB::bind_method(D_METHOD("is_size_override_stretch_enabled"), &Viewport::is_size_override_stretch_enabled);
	ClassDB::bind_method(D_METHOD("set_vflip", "enable"), &Viewport::set_vflip);
	ClassDB::bind_method(D_METHOD("get_vflip"), &Viewport::get_vflip);
	ClassDB::bind_method(D_METHOD("set_clear_mode", "mode"), &Viewport::set_clear_mode);
	ClassDB::bind_method(D_METHOD("get_clear_mode"), &Viewport::get_clear_mode);
	ClassDB::bind_method(D_METHOD("set_update_mode", "mode"), &Viewport::set_update_mode);
	ClassDB::bind_method(D_METHOD("get_update_mode"), &Viewport::get_update_mode);
	ClassDB::bind_method(D_METHOD("set_msaa", "msaa"), &Viewport::set_msaa);
	ClassDB::bind_method(D_METHOD("get_msaa"), &Viewport::get_msaa);
	ClassDB::bind_method(D_METHOD("set_use_fxaa", "enable"), &Viewport::set_use_fxaa);
	ClassDB::bind_method(D_METHOD("get_use_fxaa"), &Viewport::get_use_fxaa);
	ClassDB::bind_method(D_METHOD("set_use_debanding", "enable"), &Viewport::set_use_debanding);
	ClassDB::bind_method(D_METHOD("get_use_debanding"), &Viewport::get_use_debanding);
	ClassDB::bind_method(D_METHOD("set_sharpen_intensity", "intensity"), &Viewport::set_sharpen_intensity);
	ClassDB::bind_method(D_METHOD("get_sharpen_intensity"), &Viewport::get_sharpen_intensity);
	ClassDB::bind_method(D_METHOD("set_hdr", "enable"), &Viewport::set_hdr);
	ClassDB::bind_method(D_METHOD("get_hdr"), &Viewport::get_hdr);
	ClassDB::bind_method(D_METHOD("set_use_32_bpc_depth", "enable"), &Viewport::set_use_32_bpc_depth);
	ClassDB::bind_method(D_METHOD("get_use_32_bpc_depth"), &Viewport::is_using_32_bpc_depth);
	ClassDB::bind_method(D_METHOD("set_usage", "usage"), &Viewport::set_usage);
	ClassDB::bind_method(D_METHOD("get_usage"), &Viewport::get_usage);
	ClassDB::bind_method(D_METHOD("set_debug_draw", "debug_draw"), &Viewport::set_debug_draw);
	ClassDB::bind_method(D_METHOD("get_debug_draw"), &Viewport::get_debug_draw);
	ClassDB::bind_method(D_METHOD("get_render_info", "info"), &Viewport::get_render_info);
	ClassDB::bind_method(D_METHOD("get_texture"), &Viewport::get_texture);
	// Stand-in until physics picking layer: "set_physics_object_picking",
	// "get_physics_object_picking" and, after "Audio Listener", the group
	// "Physics" with the property "physics_object_picking".
	ClassDB::bind_method(D_METHOD("get_viewport_rid"), &Viewport::get_viewport_rid);
	ClassDB::bind_method(D_METHOD("input", "local_event"), &Viewport::input);
	ClassDB::bind_method(D_METHOD("unhandled_input", "local_event"), &Viewport::unhandled_input);
	ClassDB::bind_method(D_METHOD("update_worlds"), &Viewport::update_worlds);
	// Stand-in until 3D world layer: "set_use_own_world",
	// "is_using_own_world".
	ClassDB::bind_method(D_METHOD("get_camera"), &Viewport::get_camera);
	ClassDB::bind_method(D_METHOD("set_as_audio_listener", "enable"), &Viewport::set_as_audio_listener);
	ClassDB::bind_method(D_METHOD("is_audio_listener"), &Viewport::is_audio_listener);
	ClassDB::bind_method(D_METHOD("set_as_audio_listener_2d", "enable"), &Viewport::set_as_audio_listener_2d);
	ClassDB::bind_method(D_METHOD("is_audio_listener_2d"), &Viewport::is_audio_listener_2d);
	ClassDB::bind_method(D_METHOD("set_attach_to_screen_rect", "rect"), &Viewport::set_attach_to_screen_rect);
	ClassDB::bind_method(D_METHOD("set_use_render_direct_to_screen", "enable"), &Viewport::set_use_render_direct_to_screen);
	ClassDB::bind_method(D_METHOD("is_using_render_direct_to_screen"), &Viewport::is_using_render_direct_to_screen);
	ClassDB::bind_method(D_METHOD("get_mouse_position"), &Viewport::get_mouse_position);
	ClassDB::bind_method(D_METHOD("warp_mouse", "to_position"), &Viewport::warp_mouse);
	ClassDB::bind_method(D_METHOD("gui_has_modal_stack"), &Viewport::gui_has_modal_stack);
	ClassDB::bind_method(D_METHOD("gui_get_drag_data"), &Viewport::gui_get_drag_data);
	ClassDB::bind_method(D_METHOD("gui_is_dragging"), &Viewport::gui_is_dragging);
	ClassDB::bind_method(D_METHOD("gui_is_drag_successful"), &Viewport::gui_is_drag_successful);
	ClassDB::bind_method(D_METHOD("get_modal_stack_top"), &Viewport::get_modal_stack_top);
	ClassDB::bind_method(D_METHOD("set_disable_input", "disable"), &Viewport::set_disable_input);
	ClassDB::bind_method(D_METHOD("is_input_disabled"), &Viewport::is_input_disabled);
	ClassDB::bind_method(D_METHOD("set_disable_3d", "disable"), &Viewport::set_disable_3d);
	ClassDB::bind_method(D_METHOD("is_3d_disabled"), &Viewport::is_3d_disabled);
	ClassDB::bind_method(D_METHOD("set_keep_3d_linear", "keep_3d_linear"), &Viewport::set_keep_3d_linear);
	ClassDB::bind_method(D_METHOD("get_keep_3d_linear"), &Viewport::get_keep_3d_linear);
	// Stand-in until tooltips and drag and drop: "_gui_show_tooltip".
	ClassDB::bind_method(D_METHOD("_gui_remove_focus"), &Viewport::_gui_remove_focus);
	ClassDB::bind_method(D_METHOD("_post_gui_grab_click_focus"), &Viewport::_post_gui_grab_click_focus);
	ClassDB::bind_method(D_METHOD("set_shadow_atlas_size", "size"), &Viewport::set_shadow_atlas_size);
	ClassDB::bind_method(D_METHOD("get_shadow_atlas_size"), &Viewport::get_shadow_atlas_size);
	ClassDB::bind_method(D_METHOD("set_snap_controls_to_pixels", "enabled"), &Viewport::set_snap_controls_to_pixels);
	ClassDB::bind_method(D_METHOD("is_snap_controls_to_pixels_enabled"), &Viewport::is_snap_controls_to_pixels_enabled);
	ClassDB::bind_method(D_METHOD("set_shadow_atlas_quadrant_subdiv", "quadrant", "subdiv"), &Viewport::set_shadow_atlas_quadrant_subdiv);
	ClassDB::bind_method(D_METHOD("get_shadow_atlas_quadrant_subdiv", "quadrant"), &Viewport::get_shadow_atlas_quadrant_subdiv);
	ClassDB::bind_method(D_METHOD("set_input_as_handled"), &Viewport::set_input_as_handled);
	ClassDB::bind_method(D_METHOD("is_input_handled"), &Viewport::is_input_handled);
	ClassDB::bind_method(D_METHOD("set_handle_input_locally", "enable"), &Viewport::set_handle_input_locally);
	ClassDB::bind_method(D_METHOD("is_handling_input_locally"), &Viewport::is_handling_input_locally);
	ClassDB::bind_method(D_METHOD("_subwindow_visibility_changed"), &Viewport::_subwindow_visibility_changed);
	// Stand-in until 3D world layer: "_own_world_changed".
	// Stand-in until physics picking layer: "_process_picking".

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "arvr"), "set_use_arvr", "use_arvr");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "size_override_stretch"), "set_size_override_stretch", "is_size_override_stretch_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "world_2d", PROPERTY_HINT_RESOURCE_TYPE, "World2D", 0), "set_world_2d", "get_world_2d");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "transparent_bg"), "set_transparent_background", "has_transparent_background");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "handle_input_locally"), "set_handle_input_locally", "is_handling_input_locally");
	ADD_GROUP("Rendering", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "msaa", PROPERTY_HINT_ENUM, "Disabled,2x,4x,8x,16x,AndroidVR 2x,AndroidVR 4x"), "set_msaa", "get_msaa");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fxaa"), "set_use_fxaa", "get_use_fxaa");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "debanding"), "set_use_debanding", "get_use_debanding");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "sharpen_intensity", PROPERTY_HINT_RANGE, "0,1"), "set_sharpen_intensity", "get_sharpen_intensity");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "hdr"), "set_hdr", "get_hdr");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_32_bpc_depth"), "set_use_32_bpc_depth", "get_use_32_bpc_depth");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disable_3d"), "set_disable_3d", "is_3d_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "keep_3d_linear"), "set_keep_3d_linear", "get_keep_3d_linear");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "usage", PROPERTY_HINT_ENUM, "2D,2D Without Sampling,3D,3D Without Effects"), "set_usage", "get_usage");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "render_direct_to_screen"), "set_use_render_direct_to_screen", "is_using_render_direct_to_screen");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "debug_draw", PROPERTY_HINT_ENUM, "Disabled,Unshaded,Overdraw,Wireframe"), "set_debug_draw", "get_debug_draw");
	ADD_GROUP("Render Target", "render_target_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "render_target_v_flip"), "set_vflip", "get_vflip");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_target_clear_mode", PROPERTY_HINT_ENUM, "Always,Never,Next Frame"), "set_clear_mode", "get_clear_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "render_target_update_mode", PROPERTY_HINT_ENUM, "Disabled,Once,When Visible,Always"), "set_update_mode", "get_update_mode");
	ADD_GROUP("Audio Listener", "audio_listener_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_listener_enable_2d"), "set_as_audio_listener_2d", "is_audio_listener_2d");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "audio_listener_enable_3d"), "set_as_audio_listener", "is_audio_listener");
	ADD_GROUP("GUI", "gui_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gui_disable_input"), "set_disable_input", "is_input_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "gui_snap_controls_to_pixels"), "set_snap_controls_to_pixels", "is_snap_controls_to_pixels_enabled");
	ADD_GROUP("Shadow Atlas", "shadow_atlas_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_atlas_size", PROPERTY_HINT_RANGE, "0,16384,256"), "set_shadow_atlas_size", "get_shadow_atlas_size");
	for (int i = 0; i < 4; i++) {
		ADD_PROPERTYI(PropertyInfo(Variant::INT, vformat("shadow_atlas_quad_%d", i), PROPERTY_HINT_ENUM, "Disabled,1 Shadow,4 Shadows,16 Shadows,64 Shadows,256 Shadows,1024 Shadows"), "set_shadow_atlas_quadrant_subdiv", "get_shadow_atlas_quadrant_subdiv", i);
	}
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "canvas_transform", PROPERTY_HINT_NONE, "", 0), "set_canvas_transform", "get_canvas_transform");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "global_canvas_transform", PROPERTY_HINT_NONE, "", 0), "set_global_canvas_transform", "get_global_canvas_transform");

	ADD_SIGNAL(MethodInfo("size_changed"));
	ADD_SIGNAL(MethodInfo("gui_focus_changed", PropertyInfo(Variant::OBJECT, "node", PROPERTY_HINT_RESOURCE_TYPE, "Control")));

	BIND_ENUM_CONSTANT(UPDATE_DISABLED);
	BIND_ENUM_CONSTANT(UPDATE_ONCE);
	BIND_ENUM_CONSTANT(UPDATE_WHEN_VISIBLE);
	BIND_ENUM_CONSTANT(UPDATE_ALWAYS);

	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED);
	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_1);
	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_16);
	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_64);
	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_256);
	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_1024);
	BIND_ENUM_CONSTANT(SHADOW_ATLAS_QUADRANT_SUBDIV_MAX);

	BIND_ENUM_CONSTANT(RENDER_INFO_OBJECTS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_VERTICES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_MATERIAL_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_SHADER_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_SURFACE_CHANGES_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_DRAW_CALLS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_2D_ITEMS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_2D_DRAW_CALLS_IN_FRAME);
	BIND_ENUM_CONSTANT(RENDER_INFO_MAX);

	BIND_ENUM_CONSTANT(DEBUG_DRAW_DISABLED);
	BIND_ENUM_CONSTANT(DEBUG_DRAW_UNSHADED);
	BIND_ENUM_CONSTANT(DEBUG_DRAW_OVERDRAW);
	BIND_ENUM_CONSTANT(DEBUG_DRAW_WIREFRAME);

	BIND_ENUM_CONSTANT(MSAA_DISABLED);
	BIND_ENUM_CONSTANT(MSAA_2X);
	BIND_ENUM_CONSTANT(MSAA_4X);
	BIND_ENUM_CONSTANT(MSAA_8X);
	BIND_ENUM_CONSTANT(MSAA_16X);

	BIND_ENUM_CONSTANT(USAGE_2D);
	BIND_ENUM_CONSTANT(USAGE_2D_NO_SAMPLING);
	BIND_ENUM_CONSTANT(USAGE_3D);
	BIND_ENUM_CONSTANT(USAGE_3D_NO_EFFECTS);

	BIND_ENUM_CONSTANT(CLEAR_MODE_ALWAYS);
	BIND_ENUM_CONSTANT(CLEAR_MODE_NEVER);
	BIND_ENUM_CONSTANT(CLEAR_MODE_ONLY_NEXT_FRAME);
}

Viewport::Viewport() {
	world_2d = Ref<World2D>(memnew(World2D));
	VisualServer *vs = VisualServer::get_singleton();
	if (vs) {
		viewport_rid = vs->viewport_create();
		texture_rid = vs->viewport_get_texture(viewport_rid);
	}
	default_texture.instance();
	default_texture->bound_viewport = this;
	viewport_textures.insert(default_texture.ptr());
	if (vs) {
		vs->texture_set_proxy(default_texture->proxy, texture_rid);
	}
	canvas_layers.insert(nullptr);

	for (int i = 0; i < 4; i++) {
		shadow_atlas_quadrant_subdiv[i] = SHADOW_ATLAS_QUADRANT_SUBDIV_MAX;
	}
	set_shadow_atlas_quadrant_subdiv(0, SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	set_shadow_atlas_quadrant_subdiv(1, SHADOW_ATLAS_QUADRANT_SUBDIV_4);
	set_shadow_atlas_quadrant_subdiv(2, SHADOW_ATLAS_QUADRANT_SUBDIV_16);
	set_shadow_atlas_quadrant_subdiv(3, SHADOW_ATLAS_QUADRANT_SUBDIV_64);

	String id = itos(get_instance_id());
	input_group = "_vp_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;

	gui.tooltip_delay = GLOBAL_DEF("gui/timers/tooltip_delay_sec", 0.5);
	ProjectSettings::get_singleton()->set_custom_property_info("gui/timers/tooltip_delay_sec", PropertyInfo(Variant::REAL, "gui/timers/tooltip_delay_sec", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
}

Ref<ViewportTexture> Viewport::get_texture() const {
	return default_texture;
}

Viewport::~Viewport() {
	VisualServer *vs = VisualServer::get_singleton();
	// Textures that outlive the viewport no longer refer to it, and their
	// proxies stop forwarding to the render target freed below.
	for (Set<ViewportTexture *>::Element *E = viewport_textures.front(); E; E = E->next()) {
		E->get()->bound_viewport = nullptr;
		if (vs && E->get()->proxy.is_valid()) {
			vs->texture_set_proxy(E->get()->proxy, RID());
		}
	}
	viewport_textures.clear();
	if (vs) {
		// The debugger's override camera belongs to the viewport.
		if (camera_override.rid.is_valid()) {
			vs->free(camera_override.rid);
		}
		vs->free(viewport_rid);
	}
}
