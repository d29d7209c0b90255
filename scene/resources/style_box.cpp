#include "scene/resources/style_box.h"

#include "core/class_db.h"
#include "scene/2d/canvas_item.h"
#include "servers/visual_server.h"

#include <climits>

// --- StyleBox ---

StyleBox::StyleBox() {
	for (int i = 0; i < 4; i++) {
		default_margin[i] = -1;
	}
}

void StyleBox::on_class_registered() {
	// Every style box kind saves under the one extension of the base.
	ClassDB::add_resource_base_extension("stylebox", "StyleBox");
}

bool StyleBox::test_mask(const Point2 &p_point, const Rect2 &p_rect) const {
	return true;
}

Size2 StyleBox::get_center_size() const {
	return Size2();
}

Rect2 StyleBox::get_draw_rect(const Rect2 &p_rect) const {
	return p_rect;
}

void StyleBox::set_default_margin(Margin p_margin, float p_value) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	default_margin[p_margin] = p_value;
	emit_changed();
}

float StyleBox::get_default_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return default_margin[p_margin];
}

float StyleBox::get_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	if (default_margin[p_margin] < 0) {
		return get_style_margin(p_margin);
	}
	return default_margin[p_margin];
}

Size2 StyleBox::get_minimum_size() const {
	// The style margins are asked left, right, top, bottom.
	const float left = get_margin(MARGIN_LEFT);
	const float right = get_margin(MARGIN_RIGHT);
	const float top = get_margin(MARGIN_TOP);
	const float bottom = get_margin(MARGIN_BOTTOM);
	return Size2(left + right, top + bottom);
}

Point2 StyleBox::get_offset() const {
	return Point2(get_margin(MARGIN_LEFT), get_margin(MARGIN_TOP));
}

CanvasItem *StyleBox::get_current_item_drawn() const {
	return CanvasItem::get_current_item_drawn();
}

void StyleBox::_bind_methods() {
	ClassDB::bind_method(D_METHOD("test_mask", "point", "rect"), &StyleBox::test_mask);
	ClassDB::bind_method(D_METHOD("set_default_margin", "margin", "offset"), &StyleBox::set_default_margin);
	ClassDB::bind_method(D_METHOD("get_default_margin", "margin"), &StyleBox::get_default_margin);
	ClassDB::bind_method(D_METHOD("get_margin", "margin"), &StyleBox::get_margin);
	ClassDB::bind_method(D_METHOD("get_minimum_size"), &StyleBox::get_minimum_size);
	ClassDB::bind_method(D_METHOD("get_center_size"), &StyleBox::get_center_size);
	ClassDB::bind_method(D_METHOD("get_offset"), &StyleBox::get_offset);
	ClassDB::bind_method(D_METHOD("get_current_item_drawn"), &StyleBox::get_current_item_drawn);
	ClassDB::bind_method(D_METHOD("draw", "canvas_item", "rect"), &StyleBox::draw);

	ADD_GROUP("Content Margin", "content_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_left", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_right", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_top", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "content_margin_bottom", PROPERTY_HINT_RANGE, "-1,2048,1"), "set_default_margin", "get_default_margin", MARGIN_BOTTOM);
}

// --- StyleBoxLine ---

void StyleBoxLine::set_color(const Color &p_color) {
	color = p_color;
	emit_changed();
}

void StyleBoxLine::set_thickness(int p_thickness) {
	thickness = p_thickness;
	emit_changed();
}

void StyleBoxLine::set_vertical(bool p_vertical) {
	vertical = p_vertical;
	emit_changed();
}

void StyleBoxLine::set_grow_begin(float p_grow) {
	grow_begin = p_grow;
	emit_changed();
}

void StyleBoxLine::set_grow_end(float p_grow) {
	grow_end = p_grow;
	emit_changed();
}

float StyleBoxLine::get_style_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	// Half the thickness on the two sides across the line.
	const bool across = vertical ? (p_margin == MARGIN_LEFT || p_margin == MARGIN_RIGHT) : (p_margin == MARGIN_TOP || p_margin == MARGIN_BOTTOM);
	return across ? thickness / 2.0 : 0;
}

// Truncation toward zero; values past the int range (and NaN, as 0) are
// pinned to it rather than overflowing the conversion.
static int _trunc(double p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	return int(CLAMP(p_value, double(INT_MIN), double(INT_MAX)));
}

void StyleBoxLine::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	// Whole pixels; every conversion truncates toward zero.
	const int x0 = _trunc(p_rect.position.x);
	const int y0 = _trunc(p_rect.position.y);
	int x = x0;
	int y = y0;
	int width;
	int height;
	if (vertical) {
		y = _trunc(y0 - grow_begin);
		width = thickness;
		height = _trunc(_trunc(p_rect.size.y) + (grow_begin + grow_end));
	} else {
		x = _trunc(x0 - grow_begin);
		width = _trunc(_trunc(p_rect.size.x) + (grow_begin + grow_end));
		height = thickness;
	}
	VisualServer::get_singleton()->canvas_item_add_rect(p_canvas_item, Rect2(x, y, width, height), color);
}

void StyleBoxLine::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_color", "color"), &StyleBoxLine::set_color);
	ClassDB::bind_method(D_METHOD("get_color"), &StyleBoxLine::get_color);
	ClassDB::bind_method(D_METHOD("set_thickness", "thickness"), &StyleBoxLine::set_thickness);
	ClassDB::bind_method(D_METHOD("get_thickness"), &StyleBoxLine::get_thickness);
	ClassDB::bind_method(D_METHOD("set_grow_begin", "offset"), &StyleBoxLine::set_grow_begin);
	ClassDB::bind_method(D_METHOD("get_grow_begin"), &StyleBoxLine::get_grow_begin);
	ClassDB::bind_method(D_METHOD("set_grow_end", "offset"), &StyleBoxLine::set_grow_end);
	ClassDB::bind_method(D_METHOD("get_grow_end"), &StyleBoxLine::get_grow_end);
	ClassDB::bind_method(D_METHOD("set_vertical", "vertical"), &StyleBoxLine::set_vertical);
	ClassDB::bind_method(D_METHOD("is_vertical"), &StyleBoxLine::is_vertical);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "grow_begin", PROPERTY_HINT_RANGE, "-300,300,1"), "set_grow_begin", "get_grow_begin");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "grow_end", PROPERTY_HINT_RANGE, "-300,300,1"), "set_grow_end", "get_grow_end");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "thickness", PROPERTY_HINT_RANGE, "0,10"), "set_thickness", "get_thickness");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "vertical"), "set_vertical", "is_vertical");
}
