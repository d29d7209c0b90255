#include "scene/2d/canvas_item.h"

#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/script_language.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/texture.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

CanvasItem *CanvasItem::current_item_drawn = nullptr;

// Names reached through the message queue and group calls; interned once.
static const StringName &_update_callback_name() {
	static const StringName name = StaticCString::create("_update_callback");
	return name;
}

static const StringName &_toplevel_raise_self_name() {
	static const StringName name = StaticCString::create("_toplevel_raise_self");
	return name;
}

// --- editor operations ---

bool CanvasItem::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	if (_edit_use_rect()) {
		const Rect2 r = _edit_get_rect();
		return p_point.x >= r.position.x && p_point.y >= r.position.y && p_point.x < r.position.x + r.size.x && p_point.y < r.position.y + r.size.y;
	}
	return p_point.length() < p_tolerance;
}

Transform2D CanvasItem::_edit_get_transform() const {
	return Transform2D(_edit_get_rotation(), _edit_get_position() + _edit_get_pivot());
}

// --- visibility ---

bool CanvasItem::is_visible_in_tree() const {
	if (!is_inside_tree()) {
		return false;
	}
	// Every ancestor of an item inside the tree is inside it too, so the
	// kept parent pointers hold all the way up.
	const CanvasItem *p = this;
	while (p) {
		if (!p->visible) {
			return false;
		}
		if (p->toplevel) {
			break;
		}
		p = p->parent_item_in_tree;
	}
	if (canvas_layer) {
		return canvas_layer->is_visible();
	}
	return true;
}

void CanvasItem::_propagate_visibility_changed(bool p_visible) {
	if (p_visible) {
		first_draw_pending = false;
		notification(NOTIFICATION_VISIBILITY_CHANGED);
		update();
	} else {
		notification(NOTIFICATION_VISIBILITY_CHANGED);
		emit_signal(SceneStringNames::get_singleton()->hide);
	}

	BlockGuard guard(this);
	// The count is read again each step: a handler may not add or remove
	// children meanwhile (the block refuses it), but stays honest if it did.
	for (int i = 0; i < get_child_count(); i++) {
		CanvasItem *c = Object::cast_to<CanvasItem>(get_child(i));
		if (c && c->visible && !c->toplevel) {
			c->_propagate_visibility_changed(p_visible);
		}
	}
}

void CanvasItem::show() {
	set_visible(true);
}

void CanvasItem::hide() {
	set_visible(false);
}

void CanvasItem::set_visible(bool p_visible) {
	if (visible == p_visible) {
		return;
	}
	visible = p_visible;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_visible(canvas_item, p_visible);
	}
	if (!is_inside_tree()) {
		return;
	}
	_propagate_visibility_changed(p_visible);
	_change_notify("visible");
}

void CanvasItem::_toplevel_visibility_changed(bool p_visible) {
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_visible(canvas_item, visible && p_visible);
	}
	if (visible) {
		_propagate_visibility_changed(p_visible);
	} else {
		notification(NOTIFICATION_VISIBILITY_CHANGED);
	}
}

// --- redraw ---

void CanvasItem::update() {
	if (!is_inside_tree() || redraw_queued) {
		return;
	}
	redraw_queued = true;
	MessageQueue::get_singleton()->push_call(this, _update_callback_name());
}

void CanvasItem::_update_callback() {
	// Without a rendering server (headless until a rasterizer exists) there
	// is nothing to draw into: the item keeps its state and draws nothing.
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && is_inside_tree()) {
		vs->canvas_item_clear(canvas_item);
		if (is_visible_in_tree()) {
			if (first_draw_pending) {
				notification(NOTIFICATION_VISIBILITY_CHANGED);
				first_draw_pending = false;
			}
			drawing = true;
			current_item_drawn = this;
			notification(NOTIFICATION_DRAW);
			emit_signal(SceneStringNames::get_singleton()->draw);
			if (get_script_instance()) {
				get_script_instance()->call_multilevel_reversed(SceneStringNames::get_singleton()->_draw, nullptr, 0);
			}
			current_item_drawn = nullptr;
			drawing = false;
		}
	}
	redraw_queued = false;
}

void CanvasItem::item_rect_changed(bool p_size_changed) {
	if (p_size_changed) {
		update();
	}
	emit_signal(SceneStringNames::get_singleton()->item_rect_changed);
}

// --- canvas membership ---

RID CanvasItem::_find_canvas(CanvasLayer **r_layer) const {
	CanvasLayer *layer = nullptr;
	for (Node *n = const_cast<CanvasItem *>(this); n; n = n->get_parent()) {
		if (CanvasLayer *cl = Object::cast_to<CanvasLayer>(n)) {
			layer = cl;
			break;
		}
		if (Object::cast_to<Viewport>(n)) {
			break;
		}
	}
	if (r_layer) {
		*r_layer = layer;
	}
	if (layer) {
		return layer->get_canvas();
	}
	Viewport *vp = get_viewport();
	if (!vp) {
		return RID();
	}
	Ref<World2D> world = vp->find_world_2d();
	return world.is_valid() ? world->get_canvas() : RID();
}

void CanvasItem::_queue_raise() {
	get_tree()->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, canvas_group, _toplevel_raise_self_name());
}

void CanvasItem::_enter_canvas() {
	VisualServer *vs = VisualServer::get_singleton();
	CanvasItem *parent_item = Object::cast_to<CanvasItem>(get_parent());
	if (parent_item && !toplevel) {
		canvas_layer = parent_item->canvas_layer;
		if (vs) {
			vs->canvas_item_set_parent(canvas_item, parent_item->canvas_item);
		}
		if (vs) {
			vs->canvas_item_set_draw_index(canvas_item, get_index());
		}
	} else {
		RID canvas = _find_canvas(&canvas_layer);
		if (vs) {
			vs->canvas_item_set_parent(canvas_item, canvas);
		}
		canvas_group = "root_canvas" + itos(canvas.get_id());
		add_to_group(canvas_group);
		if (canvas_layer) {
			canvas_layer->reset_sort_index();
		} else if (get_viewport()) {
			get_viewport()->gui_reset_canvas_sort_index();
		}
		_queue_raise();
	}

	redraw_queued = false;
	update();

	notification(NOTIFICATION_ENTER_CANVAS);
}

void CanvasItem::_exit_canvas() {
	notification(NOTIFICATION_EXIT_CANVAS, true);
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_parent(canvas_item, RID());
	}
	canvas_layer = nullptr;
	if (!canvas_group.empty()) {
		remove_from_group(canvas_group);
		canvas_group = String();
	}
}

void CanvasItem::_toplevel_raise_self() {
	if (!is_inside_tree()) {
		return;
	}
	int idx;
	if (canvas_layer) {
		idx = canvas_layer->get_sort_index();
	} else if (get_viewport()) {
		idx = get_viewport()->gui_get_canvas_sort_index();
	} else {
		return;
	}
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_draw_index(canvas_item, idx);
	}
}

void CanvasItem::set_as_toplevel(bool p_toplevel) {
	if (toplevel == p_toplevel) {
		return;
	}
	if (!is_inside_tree()) {
		toplevel = p_toplevel;
		return;
	}
	_exit_canvas();
	toplevel = p_toplevel;
	_enter_canvas();
	_notify_transform();
}

CanvasItem *CanvasItem::get_parent_item() const {
	if (toplevel) {
		return nullptr;
	}
	if (is_inside_tree()) {
		return parent_item_in_tree;
	}
	return Object::cast_to<CanvasItem>(get_parent());
}

CanvasItem *CanvasItem::get_toplevel() const {
	CanvasItem *ci = const_cast<CanvasItem *>(this);
	while (!ci->toplevel && Object::cast_to<CanvasItem>(ci->get_parent())) {
		ci = Object::cast_to<CanvasItem>(ci->get_parent());
	}
	return ci;
}

void CanvasItem::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			ERR_FAIL_COND(!is_inside_tree());
			first_draw_pending = true;
			CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
			parent_item_in_tree = parent;
			if (parent) {
				if (!parent->child_items) {
					parent->child_items = memnew(List<CanvasItem *>);
				}
				parent_list_entry = parent->child_items->push_back(this);
			}
			_enter_canvas();
			if (!block_transform_notify && !transform_change_entry.in_list()) {
				get_tree()->add_transform_change(&transform_change_entry);
			}
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			if (!is_inside_tree()) {
				break;
			}
			if (!canvas_group.empty()) {
				_queue_raise();
			} else {
				CanvasItem *p = get_parent_item();
				ERR_FAIL_COND(!p);
				if (VisualServer *vs = VisualServer::get_singleton()) {
					vs->canvas_item_set_draw_index(canvas_item, get_index());
				}
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (transform_change_entry.in_list()) {
				transform_change_entry.remove_from_list();
			}
			_exit_canvas();
			if (parent_list_entry) {
				CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
				// The entry lives in the list of the parent it entered under.
				if (parent && parent->child_items) {
					parent->child_items->erase(parent_list_entry);
					if (parent->child_items->empty()) {
						memdelete(parent->child_items);
						parent->child_items = nullptr;
					}
				}
				parent_list_entry = nullptr;
			}
			parent_item_in_tree = nullptr;
			global_transform_dirty = true;
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			emit_signal(SceneStringNames::get_singleton()->visibility_changed);
		} break;
	}
}

// --- appearance ---

void CanvasItem::set_modulate(const Color &p_modulate) {
	if (modulate == p_modulate) {
		return;
	}
	modulate = p_modulate;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_modulate(canvas_item, modulate);
	}
}

void CanvasItem::set_self_modulate(const Color &p_self_modulate) {
	if (self_modulate == p_self_modulate) {
		return;
	}
	self_modulate = p_self_modulate;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_self_modulate(canvas_item, self_modulate);
	}
}

void CanvasItem::set_light_mask(int p_light_mask) {
	if (light_mask == p_light_mask) {
		return;
	}
	light_mask = p_light_mask;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_light_mask(canvas_item, p_light_mask);
	}
}

void CanvasItem::set_draw_behind_parent(bool p_enable) {
	if (draw_behind_parent == p_enable) {
		return;
	}
	draw_behind_parent = p_enable;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_draw_behind_parent(canvas_item, draw_behind_parent);
	}
}

void CanvasItem::set_material(const Ref<Resource> &p_material) {
	if (material != p_material) {
		material = p_material;
	}
	RID rid = material.is_valid() ? material->get_rid() : RID();
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_material(canvas_item, rid);
	}
	_change_notify();
}

void CanvasItem::set_use_parent_material(bool p_use_parent_material) {
	use_parent_material = p_use_parent_material;
	if (VisualServer *vs = VisualServer::get_singleton()) {
		vs->canvas_item_set_use_parent_material(canvas_item, p_use_parent_material);
	}
}

// --- transforms ---

Transform2D CanvasItem::get_global_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), get_transform());
	if (global_transform_dirty) {
		const CanvasItem *p = get_parent_item();
		if (p) {
			global_transform = p->get_global_transform() * get_transform();
		} else {
			global_transform = get_transform();
		}
		global_transform_dirty = false;
	}
	return global_transform;
}

void CanvasItem::_notify_transform(CanvasItem *p_node) {
	// An item already stale has a stale subtree too: nobody has read a
	// global transform below it since.
	if (p_node->global_transform_dirty) {
		return;
	}
	p_node->global_transform_dirty = true;
	if (p_node->notify_transform && !p_node->transform_change_entry.in_list() && !p_node->block_transform_notify && p_node->is_inside_tree()) {
		get_tree()->add_transform_change(&p_node->transform_change_entry);
	}
	if (!p_node->child_items) {
		return;
	}
	for (List<CanvasItem *>::Element *E = p_node->child_items->front(); E; E = E->next()) {
		CanvasItem *ci = E->get();
		if (!ci->toplevel) {
			_notify_transform(ci);
		}
	}
}

void CanvasItem::set_notify_transform(bool p_enable) {
	if (notify_transform == p_enable) {
		return;
	}
	notify_transform = p_enable;
	if (notify_transform && is_inside_tree()) {
		// Refreshes the cache so that the next change reaches the queue.
		get_global_transform();
	}
}

void CanvasItem::force_update_transform() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!transform_change_entry.in_list()) {
		return;
	}
	transform_change_entry.remove_from_list();
	notification(NOTIFICATION_TRANSFORM_CHANGED);
}

Transform2D CanvasItem::get_canvas_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform2D());
	if (canvas_layer) {
		return canvas_layer->get_transform();
	}
	if (CanvasItem *p = Object::cast_to<CanvasItem>(get_parent())) {
		return p->get_canvas_transform();
	}
	return get_viewport()->get_canvas_transform();
}

Transform2D CanvasItem::get_viewport_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform2D());
	Viewport *vp = get_viewport();
	if (canvas_layer) {
		if (vp) {
			return vp->get_final_transform() * canvas_layer->get_transform();
		}
		return canvas_layer->get_transform();
	}
	return vp->get_final_transform() * vp->get_canvas_transform();
}

Transform2D CanvasItem::get_global_transform_with_canvas() const {
	if (canvas_layer) {
		return canvas_layer->get_transform() * get_global_transform();
	}
	if (is_inside_tree()) {
		return get_viewport()->get_canvas_transform() * get_global_transform();
	}
	return get_global_transform();
}

Vector2 CanvasItem::make_canvas_position_local(const Vector2 &screen_point) const {
	ERR_FAIL_COND_V(!is_inside_tree(), screen_point);
	Transform2D local_matrix = (get_canvas_transform() * get_global_transform()).affine_inverse();
	return local_matrix.xform(screen_point);
}

Ref<InputEvent> CanvasItem::make_input_local(const Ref<InputEvent> &p_event) const {
	ERR_FAIL_COND_V(p_event.is_null(), p_event);
	ERR_FAIL_COND_V(!is_inside_tree(), p_event);
	return p_event->xformed_by((get_canvas_transform() * get_global_transform()).affine_inverse());
}

Vector2 CanvasItem::get_global_mouse_position() const {
	ERR_FAIL_COND_V(!get_viewport(), Vector2());
	return get_canvas_transform().affine_inverse().xform(get_viewport()->get_mouse_position());
}

Vector2 CanvasItem::get_local_mouse_position() const {
	ERR_FAIL_COND_V(!get_viewport(), Vector2());
	return get_global_transform().affine_inverse().xform(get_global_mouse_position());
}

// --- canvas, world and viewport queries ---

Rect2 CanvasItem::get_viewport_rect() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Rect2());
	return get_viewport()->get_visible_rect();
}

RID CanvasItem::get_canvas() const {
	ERR_FAIL_COND_V(!is_inside_tree(), RID());
	if (canvas_layer) {
		return canvas_layer->get_canvas();
	}
	Ref<World2D> world = get_viewport()->find_world_2d();
	return world.is_valid() ? world->get_canvas() : RID();
}

ObjectID CanvasItem::get_canvas_layer_instance_id() const {
	return canvas_layer ? canvas_layer->get_instance_id() : 0;
}

int CanvasItem::get_canvas_layer() const {
	return canvas_layer ? canvas_layer->get_layer() : 0;
}

Ref<World2D> CanvasItem::get_world_2d() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Ref<World2D>());
	CanvasItem *tl = get_toplevel();
	if (tl->get_viewport()) {
		return tl->get_viewport()->find_world_2d();
	}
	return Ref<World2D>();
}

RID CanvasItem::get_viewport_rid() const {
	ERR_FAIL_COND_V(!is_inside_tree(), RID());
	return get_viewport()->get_viewport_rid();
}

// --- construction ---

CanvasItem::CanvasItem()
    : transform_change_entry(this) {
	if (VisualServer::get_singleton()) {
		canvas_item = VisualServer::get_singleton()->canvas_item_create();
	}
}

CanvasItem::~CanvasItem() {
	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->free(canvas_item);
	}
	if (child_items) {
		memdelete(child_items);
		child_items = nullptr;
	}
	transform_change_entry.remove_from_list();
}

// --- registration ---

void CanvasItem::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_toplevel_visibility_changed", "visible"), &CanvasItem::_toplevel_visibility_changed);
	ClassDB::bind_method(D_METHOD("_toplevel_raise_self"), &CanvasItem::_toplevel_raise_self);
	ClassDB::bind_method(D_METHOD("_update_callback"), &CanvasItem::_update_callback);

	ClassDB::bind_method(D_METHOD("_edit_set_state", "state"), &CanvasItem::_edit_set_state);
	ClassDB::bind_method(D_METHOD("_edit_get_state"), &CanvasItem::_edit_get_state);
	ClassDB::bind_method(D_METHOD("_edit_set_position", "position"), &CanvasItem::_edit_set_position);
	ClassDB::bind_method(D_METHOD("_edit_get_position"), &CanvasItem::_edit_get_position);
	ClassDB::bind_method(D_METHOD("_edit_set_scale", "scale"), &CanvasItem::_edit_set_scale);
	ClassDB::bind_method(D_METHOD("_edit_get_scale"), &CanvasItem::_edit_get_scale);
	ClassDB::bind_method(D_METHOD("_edit_set_rect", "rect"), &CanvasItem::_edit_set_rect);
	ClassDB::bind_method(D_METHOD("_edit_get_rect"), &CanvasItem::_edit_get_rect);
	ClassDB::bind_method(D_METHOD("_edit_use_rect"), &CanvasItem::_edit_use_rect);
	ClassDB::bind_method(D_METHOD("_edit_set_rotation", "degrees"), &CanvasItem::_edit_set_rotation);
	ClassDB::bind_method(D_METHOD("_edit_get_rotation"), &CanvasItem::_edit_get_rotation);
	ClassDB::bind_method(D_METHOD("_edit_use_rotation"), &CanvasItem::_edit_use_rotation);
	ClassDB::bind_method(D_METHOD("_edit_set_pivot", "pivot"), &CanvasItem::_edit_set_pivot);
	ClassDB::bind_method(D_METHOD("_edit_get_pivot"), &CanvasItem::_edit_get_pivot);
	ClassDB::bind_method(D_METHOD("_edit_use_pivot"), &CanvasItem::_edit_use_pivot);
	ClassDB::bind_method(D_METHOD("_edit_get_transform"), &CanvasItem::_edit_get_transform);

	ClassDB::bind_method(D_METHOD("get_canvas_item"), &CanvasItem::get_canvas_item);

	ClassDB::bind_method(D_METHOD("set_visible", "visible"), &CanvasItem::set_visible);
	ClassDB::bind_method(D_METHOD("is_visible"), &CanvasItem::is_visible);
	ClassDB::bind_method(D_METHOD("is_visible_in_tree"), &CanvasItem::is_visible_in_tree);
	ClassDB::bind_method(D_METHOD("show"), &CanvasItem::show);
	ClassDB::bind_method(D_METHOD("hide"), &CanvasItem::hide);

	ClassDB::bind_method(D_METHOD("update"), &CanvasItem::update);

	ClassDB::bind_method(D_METHOD("set_as_toplevel", "enable"), &CanvasItem::set_as_toplevel);
	ClassDB::bind_method(D_METHOD("is_set_as_toplevel"), &CanvasItem::is_set_as_toplevel);

	ClassDB::bind_method(D_METHOD("set_light_mask", "light_mask"), &CanvasItem::set_light_mask);
	ClassDB::bind_method(D_METHOD("get_light_mask"), &CanvasItem::get_light_mask);

	ClassDB::bind_method(D_METHOD("set_modulate", "modulate"), &CanvasItem::set_modulate);
	ClassDB::bind_method(D_METHOD("get_modulate"), &CanvasItem::get_modulate);
	ClassDB::bind_method(D_METHOD("set_self_modulate", "self_modulate"), &CanvasItem::set_self_modulate);
	ClassDB::bind_method(D_METHOD("get_self_modulate"), &CanvasItem::get_self_modulate);

	ClassDB::bind_method(D_METHOD("set_draw_behind_parent", "enable"), &CanvasItem::set_draw_behind_parent);
	ClassDB::bind_method(D_METHOD("is_draw_behind_parent_enabled"), &CanvasItem::is_draw_behind_parent_enabled);

	ClassDB::bind_method(D_METHOD("_set_on_top", "on_top"), &CanvasItem::_set_on_top);
	ClassDB::bind_method(D_METHOD("_is_on_top"), &CanvasItem::_is_on_top);

	_bind_draw_methods();

	ClassDB::bind_method(D_METHOD("get_transform"), &CanvasItem::get_transform);
	ClassDB::bind_method(D_METHOD("get_global_transform"), &CanvasItem::get_global_transform);
	ClassDB::bind_method(D_METHOD("get_global_transform_with_canvas"), &CanvasItem::get_global_transform_with_canvas);
	ClassDB::bind_method(D_METHOD("get_viewport_transform"), &CanvasItem::get_viewport_transform);
	ClassDB::bind_method(D_METHOD("get_viewport_rect"), &CanvasItem::get_viewport_rect);
	ClassDB::bind_method(D_METHOD("get_canvas_transform"), &CanvasItem::get_canvas_transform);
	ClassDB::bind_method(D_METHOD("get_local_mouse_position"), &CanvasItem::get_local_mouse_position);
	ClassDB::bind_method(D_METHOD("get_global_mouse_position"), &CanvasItem::get_global_mouse_position);
	ClassDB::bind_method(D_METHOD("get_canvas"), &CanvasItem::get_canvas);
	ClassDB::bind_method(D_METHOD("get_world_2d"), &CanvasItem::get_world_2d);

	ClassDB::bind_method(D_METHOD("set_material", "material"), &CanvasItem::set_material);
	ClassDB::bind_method(D_METHOD("get_material"), &CanvasItem::get_material);
	ClassDB::bind_method(D_METHOD("set_use_parent_material", "enable"), &CanvasItem::set_use_parent_material);
	ClassDB::bind_method(D_METHOD("get_use_parent_material"), &CanvasItem::get_use_parent_material);

	ClassDB::bind_method(D_METHOD("set_notify_local_transform", "enable"), &CanvasItem::set_notify_local_transform);
	ClassDB::bind_method(D_METHOD("is_local_transform_notification_enabled"), &CanvasItem::is_local_transform_notification_enabled);
	ClassDB::bind_method(D_METHOD("set_notify_transform", "enable"), &CanvasItem::set_notify_transform);
	ClassDB::bind_method(D_METHOD("is_transform_notification_enabled"), &CanvasItem::is_transform_notification_enabled);
	ClassDB::bind_method(D_METHOD("force_update_transform"), &CanvasItem::force_update_transform);

	ClassDB::bind_method(D_METHOD("make_canvas_position_local", "screen_point"), &CanvasItem::make_canvas_position_local);
	ClassDB::bind_method(D_METHOD("make_input_local", "event"), &CanvasItem::make_input_local);

	ClassDB::add_virtual_method(get_class_static(), MethodInfo("_draw"));

	ADD_GROUP("Visibility", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visible", "is_visible");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "self_modulate"), "set_self_modulate", "get_self_modulate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_behind_parent"), "set_draw_behind_parent", "is_draw_behind_parent_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "show_on_top", PROPERTY_HINT_NONE, "", 0), "_set_on_top", "_is_on_top");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "light_mask", PROPERTY_HINT_LAYERS_2D_RENDER), "set_light_mask", "get_light_mask");

	ADD_GROUP("Material", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,CanvasItemMaterial"), "set_material", "get_material");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_parent_material"), "set_use_parent_material", "get_use_parent_material");

	ADD_SIGNAL(MethodInfo("draw"));
	ADD_SIGNAL(MethodInfo("visibility_changed"));
	ADD_SIGNAL(MethodInfo("hide"));
	ADD_SIGNAL(MethodInfo("item_rect_changed"));

	BIND_ENUM_CONSTANT(BLEND_MODE_MIX);
	BIND_ENUM_CONSTANT(BLEND_MODE_ADD);
	BIND_ENUM_CONSTANT(BLEND_MODE_SUB);
	BIND_ENUM_CONSTANT(BLEND_MODE_MUL);
	BIND_ENUM_CONSTANT(BLEND_MODE_PREMULT_ALPHA);
	BIND_ENUM_CONSTANT(BLEND_MODE_DISABLED);

	BIND_CONSTANT(NOTIFICATION_TRANSFORM_CHANGED);
	BIND_CONSTANT(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
	BIND_CONSTANT(NOTIFICATION_DRAW);
	BIND_CONSTANT(NOTIFICATION_VISIBILITY_CHANGED);
	BIND_CONSTANT(NOTIFICATION_ENTER_CANVAS);
	BIND_CONSTANT(NOTIFICATION_EXIT_CANVAS);
}
