#include "scene/gui/control.h"

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/script_language.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

#include <math.h>

// Reached through the message queue by name.
static const StringName &_update_minimum_size_name() {
	static const StringName name = StaticCString::create("_update_minimum_size");
	return name;
}

// --- anchors and margins ---

Rect2 Control::get_parent_anchorable_rect() const {
	if (!is_inside_tree()) {
		return Rect2();
	}
	if (data.parent_canvas_item) {
		return data.parent_canvas_item->get_anchorable_rect();
	}
	return get_viewport()->get_visible_rect();
}

void Control::_size_changed() {
	const Size2 parent_size = get_parent_anchorable_rect().size;

	float edge[4];
	for (int i = 0; i < 4; i++) {
		const float area = (i % 2 == 0) ? parent_size.x : parent_size.y;
		edge[i] = data.margin[i] + data.anchor[i] * area;
	}

	Point2 new_pos(edge[MARGIN_LEFT], edge[MARGIN_TOP]);
	Size2 new_size(edge[MARGIN_RIGHT] - edge[MARGIN_LEFT], edge[MARGIN_BOTTOM] - edge[MARGIN_TOP]);

	const Size2 minimum = get_combined_minimum_size();
	if (minimum.x > new_size.x) {
		if (data.h_grow == GROW_DIRECTION_BEGIN) {
			new_pos.x += new_size.x - minimum.x;
		} else if (data.h_grow == GROW_DIRECTION_BOTH) {
			new_pos.x = float(double(new_pos.x) + double(new_size.x - minimum.x) * 0.5);
		}
		new_size.x = minimum.x;
	}
	if (minimum.y > new_size.y) {
		if (data.v_grow == GROW_DIRECTION_BEGIN) {
			new_pos.y += new_size.y - minimum.y;
		} else if (data.v_grow == GROW_DIRECTION_BOTH) {
			new_pos.y = float(double(new_pos.y) + double(new_size.y - minimum.y) * 0.5);
		}
		new_size.y = minimum.y;
	}

	const bool pos_changed = new_pos.x != data.pos_cache.x || new_pos.y != data.pos_cache.y;
	const bool size_changed = new_size.x != data.size_cache.x || new_size.y != data.size_cache.y;

	data.pos_cache = new_pos;
	data.size_cache = new_size;

	if (!is_inside_tree()) {
		return;
	}
	if (size_changed) {
		notification(NOTIFICATION_RESIZED);
	} else if (!pos_changed) {
		return;
	}
	item_rect_changed(size_changed);
	_change_notify_margins();
	_notify_transform();
	if (pos_changed && !size_changed) {
		_update_canvas_item_transform();
	}
}

void Control::_change_notify_anchors() {
	_change_notify("anchor_left");
	_change_notify("anchor_right");
	_change_notify("anchor_top");
	_change_notify("anchor_bottom");
}

void Control::_change_notify_margins() {
	_change_notify("margin_left");
	_change_notify("margin_top");
	_change_notify("margin_right");
	_change_notify("margin_bottom");
	_change_notify("rect_position");
	_change_notify("rect_size");
}

void Control::set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin, bool p_push_opposite_anchor) {
	ERR_FAIL_INDEX((int)p_margin, 4);

	const Size2 parent_size = get_parent_area_size();
	const bool horizontal = p_margin == MARGIN_LEFT || p_margin == MARGIN_RIGHT;
	const float range = horizontal ? parent_size.x : parent_size.y;
	const int opposite = (p_margin + 2) % 4;

	const float previous_pos = data.margin[p_margin] + data.anchor[p_margin] * range;
	const float previous_opposite_pos = data.margin[opposite] + data.anchor[opposite] * range;

	data.anchor[p_margin] = p_anchor;

	const bool begin_side = p_margin == MARGIN_LEFT || p_margin == MARGIN_TOP;
	if ((begin_side && data.anchor[opposite] < p_anchor) || (!begin_side && data.anchor[opposite] > p_anchor)) {
		if (p_push_opposite_anchor) {
			data.anchor[opposite] = p_anchor;
		} else {
			data.anchor[p_margin] = data.anchor[opposite];
		}
	}

	if (!p_keep_margin) {
		data.margin[p_margin] = previous_pos - data.anchor[p_margin] * range;
		if (p_push_opposite_anchor) {
			data.margin[opposite] = previous_opposite_pos - data.anchor[opposite] * range;
		}
	}
	if (is_inside_tree()) {
		_size_changed();
	}

	update();
	_change_notify_anchors();
}

void Control::_set_anchor(Margin p_margin, float p_anchor) {
	set_anchor(p_margin, p_anchor, true, true);
}

float Control::get_anchor(Margin p_margin) const {
	ERR_FAIL_INDEX_V(int(p_margin), 4, 0.0);
	return data.anchor[p_margin];
}

void Control::set_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	data.margin[p_margin] = p_value;
	_size_changed();
}

float Control::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return data.margin[p_margin];
}

void Control::set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor) {
	set_anchor(p_margin, p_anchor, false, p_push_opposite_anchor);
	set_margin(p_margin, p_pos);
}

void Control::set_begin(const Point2 &p_point) {
	data.margin[MARGIN_LEFT] = p_point.x;
	data.margin[MARGIN_TOP] = p_point.y;
	_size_changed();
}

void Control::set_end(const Point2 &p_point) {
	data.margin[MARGIN_RIGHT] = p_point.x;
	data.margin[MARGIN_BOTTOM] = p_point.y;
	_size_changed();
}

void Control::_compute_anchors(const Rect2 &p_rect, const float p_margins[4], float (&r_anchors)[4]) {
	const Size2 parent_rect_size = get_parent_anchorable_rect().size;
	// A parent without extent has no fraction that places the rectangle.
	ERR_FAIL_COND(parent_rect_size.x == 0.0);
	ERR_FAIL_COND(parent_rect_size.y == 0.0);

	r_anchors[MARGIN_LEFT] = (p_rect.position.x - p_margins[MARGIN_LEFT]) / parent_rect_size.x;
	r_anchors[MARGIN_TOP] = (p_rect.position.y - p_margins[MARGIN_TOP]) / parent_rect_size.y;
	r_anchors[MARGIN_RIGHT] = (p_rect.position.x + p_rect.size.x - p_margins[MARGIN_RIGHT]) / parent_rect_size.x;
	r_anchors[MARGIN_BOTTOM] = (p_rect.position.y + p_rect.size.y - p_margins[MARGIN_BOTTOM]) / parent_rect_size.y;
}

void Control::_compute_margins(const Rect2 &p_rect, const float p_anchors[4], float (&r_margins)[4]) {
	const Size2 parent_rect_size = get_parent_anchorable_rect().size;
	r_margins[MARGIN_LEFT] = p_rect.position.x - p_anchors[MARGIN_LEFT] * parent_rect_size.x;
	r_margins[MARGIN_TOP] = p_rect.position.y - p_anchors[MARGIN_TOP] * parent_rect_size.y;
	r_margins[MARGIN_RIGHT] = p_rect.position.x + p_rect.size.x - p_anchors[MARGIN_RIGHT] * parent_rect_size.x;
	r_margins[MARGIN_BOTTOM] = p_rect.position.y + p_rect.size.y - p_anchors[MARGIN_BOTTOM] * parent_rect_size.y;
}

// --- placement ---

void Control::set_position(const Point2 &p_point, bool p_keep_margins) {
	const Rect2 target(p_point, data.size_cache);
	if (p_keep_margins) {
		_compute_anchors(target, data.margin, data.anchor);
		_change_notify_anchors();
	} else {
		_compute_margins(target, data.anchor, data.margin);
	}
	_size_changed();
}

void Control::set_size(const Size2 &p_size, bool p_keep_margins) {
	Size2 new_size = p_size;
	const Size2 minimum = get_combined_minimum_size();
	if (new_size.x < minimum.x) {
		new_size.x = minimum.x;
	}
	if (new_size.y < minimum.y) {
		new_size.y = minimum.y;
	}
	const Rect2 target(data.pos_cache, new_size);
	if (p_keep_margins) {
		_compute_anchors(target, data.margin, data.anchor);
		_change_notify_anchors();
	} else {
		_compute_margins(target, data.anchor, data.margin);
	}
	_size_changed();
}

void Control::set_global_position(const Point2 &p_point, bool p_keep_margins) {
	Point2 local = p_point;
	if (data.parent_canvas_item) {
		const Transform2D parent_xform = data.parent_canvas_item->get_global_transform();
		// A flattened parent maps every point onto a line: no position of
		// this control lands on the requested point.
		ERR_FAIL_COND(parent_xform.basis_determinant() == 0);
		local = parent_xform.affine_inverse().xform(p_point);
	}
	set_position(local, p_keep_margins);
}

Point2 Control::get_global_position() const {
	return get_global_transform().get_origin();
}

Rect2 Control::get_global_rect() const {
	return Rect2(get_global_position(), data.size_cache);
}

Rect2 Control::get_window_rect() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Rect2());
	Rect2 r = get_global_rect();
	r.position += get_viewport()->get_visible_rect().position;
	return r;
}

// --- rotation, scale, pivot, transform ---

void Control::set_rotation(float p_radians) {
	data.rotation = p_radians;
	update();
	_notify_transform();
	_change_notify("rect_rotation");
}

void Control::set_rotation_degrees(float p_degrees) {
	set_rotation(p_degrees * 0.017453292f);
}

float Control::get_rotation_degrees() const {
	return data.rotation * 57.29578f;
}

void Control::set_scale(const Vector2 &p_scale) {
	data.scale = p_scale;
	// A zero factor would make the transform impossible to invert.
	if (data.scale.x == 0) {
		data.scale.x = 0.00001f;
	}
	if (data.scale.y == 0) {
		data.scale.y = 0.00001f;
	}
	update();
	_notify_transform();
	_change_notify("rect_scale");
}

void Control::set_pivot_offset(const Vector2 &p_pivot) {
	data.pivot_offset = p_pivot;
	update();
	_notify_transform();
	_change_notify("rect_pivot_offset");
}

Transform2D Control::_get_internal_transform() const {
	Transform2D rot_scale;
	rot_scale.set_rotation_and_scale(data.rotation, data.scale);
	Transform2D offset;
	offset.set_origin(-data.pivot_offset);
	return offset.affine_inverse() * (rot_scale * offset);
}

Transform2D Control::get_transform() const {
	Transform2D xform = _get_internal_transform();
	xform[2] += data.pos_cache;
	return xform;
}

void Control::_update_canvas_item_transform() {
	Transform2D xform = get_transform();
	if (is_inside_tree() && Math::abs(Math::sin(data.rotation * 4.0f)) < 0.00001f && get_viewport()->is_snap_controls_to_pixels_enabled()) {
		xform[2] = xform[2].round();
	}
	VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), xform);
}

// --- minimum size ---

Size2 Control::get_minimum_size() const {
	ScriptInstance *si = const_cast<Control *>(this)->get_script_instance();
	if (si) {
		Variant::CallError ce;
		const Variant s = si->call(SceneStringNames::get_singleton()->_get_minimum_size, nullptr, 0, ce);
		if (ce.error == Variant::CallError::CALL_OK) {
			return s;
		}
	}
	return Size2();
}

Size2 Control::get_combined_minimum_size() const {
	if (!data.minimum_size_valid) {
		const_cast<Control *>(this)->_update_minimum_size_cache();
	}
	return data.minimum_size_cache;
}

void Control::_update_minimum_size_cache() {
	const Size2 own = get_minimum_size();
	Size2 combined;
	combined.x = own.x > data.custom_minimum_size.x ? own.x : data.custom_minimum_size.x;
	combined.y = own.y > data.custom_minimum_size.y ? own.y : data.custom_minimum_size.y;

	const bool changed = combined.x != data.minimum_size_cache.x || combined.y != data.minimum_size_cache.y;
	data.minimum_size_cache = combined;
	data.minimum_size_valid = true;
	if (changed) {
		minimum_size_changed();
	}
}

void Control::minimum_size_changed() {
	if (!is_inside_tree() || data.block_minimum_size_adjust) {
		return;
	}

	Control *invalidate = this;
	while (invalidate && invalidate->data.minimum_size_valid) {
		invalidate->data.minimum_size_valid = false;
		if (invalidate->is_set_as_toplevel()) {
			break;
		}
		invalidate = invalidate->data.parent;
	}

	if (!is_visible_in_tree() || data.updating_last_minimum_size) {
		return;
	}
	data.updating_last_minimum_size = true;
	MessageQueue::get_singleton()->push_call(this, _update_minimum_size_name());
}

void Control::_update_minimum_size() {
	if (!is_inside_tree()) {
		return;
	}
	const Size2 minsize = get_combined_minimum_size();
	data.updating_last_minimum_size = false;
	if (minsize.x == data.last_minimum_size.x && minsize.y == data.last_minimum_size.y) {
		return;
	}
	data.last_minimum_size = minsize;
	_size_changed();
	emit_signal(SceneStringNames::get_singleton()->minimum_size_changed);
}

void Control::set_custom_minimum_size(const Size2 &p_custom) {
	if (Math::is_nan(p_custom.x) || Math::is_nan(p_custom.y)) {
		return;
	}
	if (p_custom.x == data.custom_minimum_size.x && p_custom.y == data.custom_minimum_size.y) {
		return;
	}
	data.custom_minimum_size = p_custom;
	minimum_size_changed();
}

void Control::set_h_size_flags(int p_flags) {
	if (data.h_size_flags == p_flags) {
		return;
	}
	data.h_size_flags = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_v_size_flags(int p_flags) {
	if (data.v_size_flags == p_flags) {
		return;
	}
	data.v_size_flags = p_flags;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_stretch_ratio(float p_ratio) {
	if (data.stretch_ratio == p_ratio) {
		return;
	}
	data.stretch_ratio = p_ratio;
	emit_signal(SceneStringNames::get_singleton()->size_flags_changed);
}

void Control::set_h_grow_direction(GrowDirection p_direction) {
	ERR_FAIL_INDEX((int)p_direction, 3);
	data.h_grow = p_direction;
	_size_changed();
}

void Control::set_v_grow_direction(GrowDirection p_direction) {
	ERR_FAIL_INDEX((int)p_direction, 3);
	data.v_grow = p_direction;
	_size_changed();
}

// --- layout presets ---

// The anchors of each preset, in Margin order.
static const float _preset_anchors[16][4] = {
	{ 0, 0, 0, 0 },         // PRESET_TOP_LEFT
	{ 1, 0, 1, 0 },         // PRESET_TOP_RIGHT
	{ 0, 1, 0, 1 },         // PRESET_BOTTOM_LEFT
	{ 1, 1, 1, 1 },         // PRESET_BOTTOM_RIGHT
	{ 0, 0.5, 0, 0.5 },     // PRESET_CENTER_LEFT
	{ 0.5, 0, 0.5, 0 },     // PRESET_CENTER_TOP
	{ 1, 0.5, 1, 0.5 },     // PRESET_CENTER_RIGHT
	{ 0.5, 1, 0.5, 1 },     // PRESET_CENTER_BOTTOM
	{ 0.5, 0.5, 0.5, 0.5 }, // PRESET_CENTER
	{ 0, 0, 0, 1 },         // PRESET_LEFT_WIDE
	{ 0, 0, 1, 0 },         // PRESET_TOP_WIDE
	{ 1, 0, 1, 1 },         // PRESET_RIGHT_WIDE
	{ 0, 1, 1, 1 },         // PRESET_BOTTOM_WIDE
	{ 0.5, 0, 0.5, 1 },     // PRESET_VCENTER_WIDE
	{ 0, 0.5, 1, 0.5 },     // PRESET_HCENTER_WIDE
	{ 0, 0, 1, 1 },         // PRESET_WIDE
};

void Control::set_anchors_preset(LayoutPreset p_preset, bool p_keep_margins) {
	ERR_FAIL_INDEX((int)p_preset, 16);
	for (int side = 0; side < 4; side++) {
		set_anchor(Margin(side), _preset_anchors[p_preset][side], p_keep_margins, true);
	}
}

void Control::set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	ERR_FAIL_INDEX((int)p_preset, 16);
	ERR_FAIL_INDEX((int)p_resize_mode, 4);

	const Size2 min_size = get_minimum_size();
	const Size2 cur = data.size_cache;
	Size2 new_size;
	new_size.x = (p_resize_mode == PRESET_MODE_KEEP_WIDTH || p_resize_mode == PRESET_MODE_KEEP_SIZE) ? cur.x : min_size.x;
	new_size.y = (p_resize_mode == PRESET_MODE_KEEP_HEIGHT || p_resize_mode == PRESET_MODE_KEEP_SIZE) ? cur.y : min_size.y;

	const Rect2 parent_rect = get_parent_anchorable_rect();
	for (int side = 0; side < 4; side++) {
		const bool horizontal = side == MARGIN_LEFT || side == MARGIN_RIGHT;
		const double origin = horizontal ? parent_rect.position.x : parent_rect.position.y;
		const double extent = horizontal ? parent_rect.size.x : parent_rect.size.y;
		const double length = horizontal ? new_size.x : new_size.y;
		const bool begin_side = side == MARGIN_LEFT || side == MARGIN_TOP;
		const float preset = _preset_anchors[p_preset][side];
		const double base = origin + (double(preset) - double(data.anchor[side])) * extent;
		double value;
		if (preset == 0) {
			value = begin_side ? base + p_margin : base + length + p_margin;
		} else if (preset == 1) {
			value = begin_side ? base - length - p_margin : base - p_margin;
		} else {
			value = begin_side ? base - length * 0.5 : base + length * 0.5;
		}
		data.margin[side] = float(value);
	}
	_size_changed();
}

void Control::set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode, int p_margin) {
	set_anchors_preset(p_preset, true);
	set_margins_preset(p_preset, p_resize_mode, p_margin);
}

// --- editor operations ---

Dictionary Control::_edit_get_state() const {
	Dictionary s;
	s["rotation"] = data.rotation;
	s["scale"] = data.scale;
	s["pivot"] = data.pivot_offset;
	Array anchors;
	Array margins;
	for (int i = 0; i < 4; i++) {
		anchors.push_back(data.anchor[i]);
		margins.push_back(data.margin[i]);
	}
	s["anchors"] = anchors;
	s["margins"] = margins;
	return s;
}

void Control::_edit_set_state(const Dictionary &p_state) {
	ERR_FAIL_COND((p_state.size() <= 0) || !p_state.has("rotation") || !p_state.has("scale") || !p_state.has("pivot") || !p_state.has("anchors") || !p_state.has("margins"));
	const Array anchors = p_state["anchors"];
	const Array margins = p_state["margins"];
	// The four values of each side are read by index: a shorter array
	// would be read past its end.
	ERR_FAIL_COND(anchors.size() != 4 || margins.size() != 4);

	set_rotation(p_state["rotation"]);
	set_scale(p_state["scale"]);
	set_pivot_offset(p_state["pivot"]);
	for (int i = 0; i < 4; i++) {
		data.anchor[i] = anchors[i];
		data.margin[i] = margins[i];
	}
	_size_changed();
	_change_notify_anchors();
}

// Stand-in until canvas item editor: the 2D editor's anchor mode, read as
// off.
static bool _editor_anchor_mode() {
	return false;
}

void Control::_edit_set_position(const Point2 &p_position) {
	ERR_FAIL_COND_MSG(!Engine::get_singleton()->is_editor_hint(), "This function can only be used from editor plugins.");
	set_position(p_position, _editor_anchor_mode() && data.parent);
}

void Control::_edit_set_rect(const Rect2 &p_edit_rect) {
	ERR_FAIL_COND_MSG(!Engine::get_singleton()->is_editor_hint(), "This function can only be used from editor plugins.");
	const Point2 moved = data.pos_cache + get_transform().basis_xform(p_edit_rect.position);
	set_position(moved.snapped(Vector2(1, 1)), _editor_anchor_mode());
	set_size(p_edit_rect.size.snapped(Vector2(1, 1)), _editor_anchor_mode());
}

void Control::_edit_set_pivot(const Point2 &p_pivot) {
	const Vector2 delta = p_pivot - data.pivot_offset;
	const double c_minus_1 = double(Math::cos(data.rotation)) - 1.0;
	const double s = Math::sin(data.rotation);
	const Vector2 move(float(c_minus_1 * delta.x - s * delta.y), float(s * delta.x + c_minus_1 * delta.y));
	_compute_margins(Rect2(data.pos_cache + move, data.size_cache), data.anchor, data.margin);
	_size_changed();
	set_pivot_offset(p_pivot);
}

// --- pointer fields ---

void Control::set_mouse_filter(MouseFilter p_filter) {
	ERR_FAIL_INDEX(p_filter, 3);
	data.mouse_filter = p_filter;
	update_configuration_warning();
}

void Control::set_tooltip(const String &p_tooltip) {
	data.tooltip = p_tooltip;
	update_configuration_warning();
}

void Control::set_default_cursor_shape(CursorShape p_shape) {
	ERR_FAIL_INDEX(int(p_shape), CURSOR_MAX);
	data.default_cursor = p_shape;
}

Control::Control() {
}

Control::~Control() {
}
