#include "scene/main/canvas_layer.h"

#include "core/class_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world_2d.h"
#include "servers/visual_server.h"

void CanvasLayer::set_layer(int p_xform) {
	layer = p_xform;
	if (viewport.is_valid()) {
		if (VisualServer *vs = VisualServer::get_singleton()) {
			vs->viewport_set_canvas_stacking(viewport, canvas, layer, get_position_in_parent());
		}
	}
}

int CanvasLayer::get_layer() const {
	return layer;
}

void CanvasLayer::set_visible(bool p_visible) {
	if (p_visible == visible) {
		return;
	}
	visible = p_visible;
	emit_signal("visibility_changed");
	if (is_inside_tree()) {
		// The top-level canvas items of this canvas show or hide themselves.
		get_tree()->call_group("root_canvas" + itos(canvas.get_id()), "_toplevel_visibility_changed", p_visible);
	}
}

bool CanvasLayer::is_visible() const {
	return visible;
}

void CanvasLayer::show() {
	set_visible(true);
}

void CanvasLayer::hide() {
	set_visible(false);
}

void CanvasLayer::set_transform(const Transform2D &p_xform) {
	transform = p_xform;
	locrotscale_dirty = true;
	if (viewport.is_valid()) {
		if (VisualServer *vs = VisualServer::get_singleton()) {
			vs->viewport_set_canvas_transform(viewport, canvas, transform);
		}
	}
}

Transform2D CanvasLayer::get_transform() const {
	return transform;
}

void CanvasLayer::_update_xform() {
	transform.set_rotation_and_scale(rotation, scale);
	transform.set_origin(offset);
	if (viewport.is_valid()) {
		if (VisualServer *vs = VisualServer::get_singleton()) {
			vs->viewport_set_canvas_transform(viewport, canvas, transform);
		}
	}
}

void CanvasLayer::_update_locrotscale() {
	offset = transform.elements[2];
	rotation = transform.get_rotation();
	scale = transform.get_scale();
	locrotscale_dirty = false;
}

void CanvasLayer::set_offset(const Vector2 &p_offset) {
	if (locrotscale_dirty) {
		_update_locrotscale();
	}
	offset = p_offset;
	_update_xform();
}

Vector2 CanvasLayer::get_offset() const {
	if (locrotscale_dirty) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return offset;
}

void CanvasLayer::set_rotation(real_t p_radians) {
	if (locrotscale_dirty) {
		_update_locrotscale();
	}
	rotation = p_radians;
	_update_xform();
}

real_t CanvasLayer::get_rotation() const {
	if (locrotscale_dirty) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return rotation;
}

void CanvasLayer::set_rotation_degrees(real_t p_degrees) {
	set_rotation(p_degrees * 0.017453292f);
}

real_t CanvasLayer::get_rotation_degrees() const {
	return get_rotation() * 57.29578f;
}

void CanvasLayer::set_scale(const Vector2 &p_scale) {
	if (locrotscale_dirty) {
		_update_locrotscale();
	}
	scale = p_scale;
	_update_xform();
}

Vector2 CanvasLayer::get_scale() const {
	if (locrotscale_dirty) {
		const_cast<CanvasLayer *>(this)->_update_locrotscale();
	}
	return scale;
}

Viewport *CanvasLayer::_live_custom_viewport() const {
	if (!custom_viewport || !ObjectDB::get_instance(custom_viewport_id)) {
		return nullptr;
	}
	return custom_viewport;
}

Viewport *CanvasLayer::_live_vp() const {
	// vp is kept after leaving the tree; it may have been freed since.
	if (!vp || !ObjectDB::get_instance(vp_id)) {
		return nullptr;
	}
	return vp;
}

void CanvasLayer::_attach(Viewport *p_viewport) {
	vp = p_viewport;
	vp_id = vp->get_instance_id();
	vp->_canvas_layer_add(this);
	viewport = vp->get_viewport_rid();
	VisualServer *vs = VisualServer::get_singleton();
	if (vs) {
		vs->viewport_attach_canvas(viewport, canvas);
		vs->viewport_set_canvas_stacking(viewport, canvas, layer, get_position_in_parent());
		vs->viewport_set_canvas_transform(viewport, canvas, transform);
	}
}

void CanvasLayer::_detach() {
	Viewport *live = _live_vp();
	if (live) {
		live->_canvas_layer_remove(this);
		if (VisualServer *vs = VisualServer::get_singleton()) {
			vs->viewport_remove_canvas(viewport, canvas);
		}
	}
	viewport = RID();
}

Size2 CanvasLayer::get_viewport_size() const {
	if (!is_inside_tree()) {
		return Size2(1, 1);
	}
	ERR_FAIL_NULL_V_MSG(vp, Size2(1, 1), "Viewport is not initialized.");
	Viewport *live = _live_vp();
	return live ? live->get_visible_rect().size : Size2(1, 1);
}

RID CanvasLayer::get_viewport() const {
	return viewport;
}

void CanvasLayer::set_custom_viewport(Node *p_viewport) {
	ERR_FAIL_NULL_MSG(p_viewport, "Cannot set viewport to nullptr.");
	if (is_inside_tree()) {
		_detach();
	}
	custom_viewport = Object::cast_to<Viewport>(p_viewport);
	custom_viewport_id = custom_viewport ? custom_viewport->get_instance_id() : 0;
	if (is_inside_tree()) {
		Viewport *target = custom_viewport ? custom_viewport : Node::get_viewport();
		if (target) {
			_attach(target);
		} else {
			vp = nullptr;
			vp_id = 0;
		}
	}
}

Node *CanvasLayer::get_custom_viewport() const {
	return _live_custom_viewport();
}

void CanvasLayer::reset_sort_index() {
	sort_index = 0;
}

int CanvasLayer::get_sort_index() {
	return sort_index++;
}

void CanvasLayer::_update_follow_viewport() {
	if (!is_inside_tree()) {
		return;
	}
	VisualServer *vs = VisualServer::get_singleton();
	Viewport *live = _live_vp();
	if (follow_viewport && live) {
		if (vs) {
			vs->canvas_set_parent(canvas, live->find_world_2d()->get_canvas(), follow_viewport_scale);
		}
	} else {
		if (vs) {
			vs->canvas_set_parent(canvas, RID(), 1.0);
		}
	}
}

void CanvasLayer::set_follow_viewport(bool p_enable) {
	if (follow_viewport == p_enable) {
		return;
	}
	follow_viewport = p_enable;
	_update_follow_viewport();
}

bool CanvasLayer::is_following_viewport() const {
	return follow_viewport;
}

void CanvasLayer::set_follow_viewport_scale(float p_ratio) {
	follow_viewport_scale = p_ratio;
	_update_follow_viewport();
}

float CanvasLayer::get_follow_viewport_scale() const {
	return follow_viewport_scale;
}

RID CanvasLayer::get_canvas() const {
	return canvas;
}

StringName CanvasLayer::get_property_store_alias(const StringName &p_property) const {
	if (p_property == StringName("rotation_degrees")) {
		return "rotation";
	}
	return Node::get_property_store_alias(p_property);
}

void CanvasLayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			vp = _live_custom_viewport();
			if (!vp) {
				vp = Node::get_viewport();
			}
			vp_id = 0;
			ERR_FAIL_NULL_MSG(vp, "Viewport is not initialized.");
			_attach(vp);
			_update_follow_viewport();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			ERR_FAIL_NULL_MSG(vp, "Viewport is not initialized.");
			_detach();
			_update_follow_viewport();
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			if (is_inside_tree() && viewport.is_valid()) {
				if (VisualServer *vs = VisualServer::get_singleton()) {
					vs->viewport_set_canvas_stacking(viewport, canvas, layer, get_position_in_parent());
				}
			}
		} break;
	}
}

void CanvasLayer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_layer", "layer"), &CanvasLayer::set_layer);
	ClassDB::bind_method(D_METHOD("get_layer"), &CanvasLayer::get_layer);
	ClassDB::bind_method(D_METHOD("set_visible", "visible"), &CanvasLayer::set_visible);
	ClassDB::bind_method(D_METHOD("is_visible"), &CanvasLayer::is_visible);
	ClassDB::bind_method(D_METHOD("show"), &CanvasLayer::show);
	ClassDB::bind_method(D_METHOD("hide"), &CanvasLayer::hide);
	ClassDB::bind_method(D_METHOD("set_transform", "transform"), &CanvasLayer::set_transform);
	ClassDB::bind_method(D_METHOD("get_transform"), &CanvasLayer::get_transform);
	ClassDB::bind_method(D_METHOD("set_offset", "offset"), &CanvasLayer::set_offset);
	ClassDB::bind_method(D_METHOD("get_offset"), &CanvasLayer::get_offset);
	ClassDB::bind_method(D_METHOD("set_rotation", "radians"), &CanvasLayer::set_rotation);
	ClassDB::bind_method(D_METHOD("get_rotation"), &CanvasLayer::get_rotation);
	ClassDB::bind_method(D_METHOD("set_rotation_degrees", "degrees"), &CanvasLayer::set_rotation_degrees);
	ClassDB::bind_method(D_METHOD("get_rotation_degrees"), &CanvasLayer::get_rotation_degrees);
	ClassDB::bind_method(D_METHOD("set_scale", "scale"), &CanvasLayer::set_scale);
	ClassDB::bind_method(D_METHOD("get_scale"), &CanvasLayer::get_scale);
	ClassDB::bind_method(D_METHOD("set_follow_viewport", "enable"), &CanvasLayer::set_follow_viewport);
	ClassDB::bind_method(D_METHOD("is_following_viewport"), &CanvasLayer::is_following_viewport);
	ClassDB::bind_method(D_METHOD("set_follow_viewport_scale", "scale"), &CanvasLayer::set_follow_viewport_scale);
	ClassDB::bind_method(D_METHOD("get_follow_viewport_scale"), &CanvasLayer::get_follow_viewport_scale);
	ClassDB::bind_method(D_METHOD("set_custom_viewport", "viewport"), &CanvasLayer::set_custom_viewport);
	ClassDB::bind_method(D_METHOD("get_custom_viewport"), &CanvasLayer::get_custom_viewport);
	ClassDB::bind_method(D_METHOD("get_canvas"), &CanvasLayer::get_canvas);

	ADD_SIGNAL(MethodInfo("visibility_changed"));

	ADD_GROUP("Layer", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "layer", PROPERTY_HINT_RANGE, "-128,128,1"), "set_layer", "get_layer");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visible", "is_visible");
	ADD_GROUP("Transform", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation_degrees", PROPERTY_HINT_RANGE, "-1080,1080,0.1,or_lesser,or_greater", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scale"), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
	ADD_GROUP("", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0), "set_custom_viewport", "get_custom_viewport");
	ADD_GROUP("Follow Viewport", "follow_viewport");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "follow_viewport_enable"), "set_follow_viewport", "is_following_viewport");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "follow_viewport_scale", PROPERTY_HINT_RANGE, "0.001,1000,0.001,or_greater,or_lesser"), "set_follow_viewport_scale", "get_follow_viewport_scale");
}

CanvasLayer::CanvasLayer() {
	// Headless runs have no rendering server (and no canvas) yet.
	if (VisualServer::get_singleton()) {
		canvas = VisualServer::get_singleton()->canvas_create();
	}
}

CanvasLayer::~CanvasLayer() {
	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->free(canvas);
	}
}
