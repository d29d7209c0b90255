#include "scene/resources/style_box_flat.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

#include <cmath>

StyleBoxFlat::StyleBoxFlat() {
	for (int i = 0; i < 4; i++) {
		border_width[i] = 0;
		corner_radius[i] = 0;
	}
}

void StyleBoxFlat::set_bg_color(const Color &p_color) {
	bg_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_border_color(const Color &p_color) {
	border_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_border_width_all(int p_size) {
	for (int i = 0; i < 4; i++) {
		border_width[i] = p_size;
	}
	emit_changed();
}

int StyleBoxFlat::get_border_width_min() const {
	return (int)MIN(MIN(border_width[0], border_width[1]), MIN(border_width[2], border_width[3]));
}

void StyleBoxFlat::set_border_width(Margin p_margin, int p_width) {
	ERR_FAIL_INDEX((int)p_margin, 4);
	border_width[p_margin] = p_width;
	emit_changed();
}

int StyleBoxFlat::get_border_width(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0);
	return border_width[p_margin];
}

void StyleBoxFlat::set_border_blend(bool p_blend) {
	blend_border = p_blend;
	emit_changed();
}

void StyleBoxFlat::set_corner_radius_individual(int p_top_left, int p_top_right, int p_bottom_right, int p_bottom_left) {
	corner_radius[CORNER_TOP_LEFT] = p_top_left;
	corner_radius[CORNER_TOP_RIGHT] = p_top_right;
	corner_radius[CORNER_BOTTOM_RIGHT] = p_bottom_right;
	corner_radius[CORNER_BOTTOM_LEFT] = p_bottom_left;
	emit_changed();
}

void StyleBoxFlat::set_corner_radius_all(int p_radius) {
	for (int i = 0; i < 4; i++) {
		corner_radius[i] = p_radius;
	}
	emit_changed();
}

void StyleBoxFlat::set_corner_radius(Corner p_corner, int p_radius) {
	ERR_FAIL_INDEX((int)p_corner, 4);
	corner_radius[p_corner] = p_radius;
	emit_changed();
}

int StyleBoxFlat::get_corner_radius(Corner p_corner) const {
	ERR_FAIL_INDEX_V((int)p_corner, 4, 0);
	return corner_radius[p_corner];
}

int StyleBoxFlat::get_corner_radius_min() const {
	return (int)MIN(MIN(corner_radius[0], corner_radius[1]), MIN(corner_radius[2], corner_radius[3]));
}

void StyleBoxFlat::set_expand_margin_size(Margin p_expand_margin, float p_size) {
	ERR_FAIL_INDEX((int)p_expand_margin, 4);
	expand_margin.size[p_expand_margin] = p_size;
	emit_changed();
}

void StyleBoxFlat::set_expand_margin_size_all(float p_size) {
	expand_margin.set_all(p_size);
	emit_changed();
}

void StyleBoxFlat::set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom) {
	expand_margin.set_individual(p_left, p_top, p_right, p_bottom);
	emit_changed();
}

float StyleBoxFlat::get_expand_margin_size(Margin p_expand_margin) const {
	ERR_FAIL_INDEX_V((int)p_expand_margin, 4, 0.0);
	return expand_margin.size[p_expand_margin];
}

void StyleBoxFlat::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	emit_changed();
}

void StyleBoxFlat::set_skew(const Vector2 &p_skew) {
	skew = p_skew;
	emit_changed();
}

void StyleBoxFlat::set_shadow_color(const Color &p_color) {
	shadow_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_shadow_size(int p_size) {
	shadow_size = p_size;
	emit_changed();
}

void StyleBoxFlat::set_shadow_offset(const Point2 &p_offset) {
	shadow_offset = p_offset;
	emit_changed();
}

void StyleBoxFlat::set_anti_aliased(bool p_anti_aliased) {
	anti_aliased = p_anti_aliased;
	emit_changed();
}

void StyleBoxFlat::set_aa_size(float p_aa_size) {
	float size = MIN(p_aa_size, 10.0f);
	if ((double)size < 0.01) {
		size = 0.01;
	}
	aa_size = size;
	emit_changed();
}

void StyleBoxFlat::set_corner_detail(int p_corner_detail) {
	corner_detail = CLAMP(p_corner_detail, 1, 20);
	emit_changed();
}

float StyleBoxFlat::get_style_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V((int)p_margin, 4, 0.0);
	return border_width[p_margin];
}

Rect2 StyleBoxFlat::get_draw_rect(const Rect2 &p_rect) const {
	Rect2 draw_rect = expand_margin.grow(p_rect);
	if (shadow_size > 0) {
		Rect2 shadow_rect = draw_rect.grow(shadow_size);
		shadow_rect.position += shadow_offset;
		const Point2 begin(MIN(draw_rect.position.x, shadow_rect.position.x), MIN(draw_rect.position.y, shadow_rect.position.y));
		const Point2 draw_end = draw_rect.position + draw_rect.size;
		const Point2 shadow_end = shadow_rect.position + shadow_rect.size;
		const Point2 end(MAX(draw_end.x, shadow_end.x), MAX(draw_end.y, shadow_end.y));
		draw_rect = Rect2(begin, end - begin);
	}
	return draw_rect;
}

// --- Drawing ---

namespace {

// One band between two rounded outlines, optionally with the inside of the
// inner outline filled. The rings of a draw are listed first so that the
// arrays are sized once.
struct FlatRing {
	Rect2 reference;
	Rect2 outer;
	Rect2 inner;
	Color inner_color;
	Color outer_color;
	bool fill_center;
};

// The radii of an outline, from the radii that hold on the reference
// rectangle: an outline inside it gets smaller ones, one outside larger.
void outline_radii(const Rect2 &p_reference, const Rect2 &p_rect, const float *p_radii, float *r_radii) {
	const float left = p_rect.position.x - p_reference.position.x;
	const float top = p_rect.position.y - p_reference.position.y;
	const float right = (p_reference.size.width - p_rect.size.width) - left;
	const float bottom = (p_reference.size.height - p_rect.size.height) - top;
	r_radii[CORNER_TOP_LEFT] = MAX(p_radii[CORNER_TOP_LEFT] - MIN(left, top), 0.0f);
	r_radii[CORNER_TOP_RIGHT] = MAX(p_radii[CORNER_TOP_RIGHT] - MIN(top, right), 0.0f);
	r_radii[CORNER_BOTTOM_RIGHT] = MAX(p_radii[CORNER_BOTTOM_RIGHT] - MIN(bottom, right), 0.0f);
	r_radii[CORNER_BOTTOM_LEFT] = MAX(p_radii[CORNER_BOTTOM_LEFT] - MIN(bottom, left), 0.0f);
}

void corner_centres(const Rect2 &p_rect, const float *p_radii, Vector2 *r_centres) {
	const float x = p_rect.position.x;
	const float y = p_rect.position.y;
	const float w = p_rect.size.width;
	const float h = p_rect.size.height;
	r_centres[CORNER_TOP_LEFT] = Vector2(x + p_radii[CORNER_TOP_LEFT], y + p_radii[CORNER_TOP_LEFT]);
	r_centres[CORNER_TOP_RIGHT] = Vector2(x + w - p_radii[CORNER_TOP_RIGHT], y + p_radii[CORNER_TOP_RIGHT]);
	r_centres[CORNER_BOTTOM_RIGHT] = Vector2(x + w - p_radii[CORNER_BOTTOM_RIGHT], y + h - p_radii[CORNER_BOTTOM_RIGHT]);
	r_centres[CORNER_BOTTOM_LEFT] = Vector2(x + p_radii[CORNER_BOTTOM_LEFT], y + h - p_radii[CORNER_BOTTOM_LEFT]);
}

inline Vector2 skewed(const Vector2 &p_point, const Vector2 &p_skew, const Vector2 &p_centre) {
	return Vector2(p_point.x - p_skew.x * (p_point.y - p_centre.y), p_point.y - p_skew.y * (p_point.x - p_centre.x));
}

// Writes a ring's 8 × (detail + 1) vertices (inner and outer point by turns,
// clockwise from the left end of the top-left arc) and its triangles at the
// given positions of the pre-sized arrays.
void append_ring(Vector2 *r_points, Color *r_colors, int *r_indices, int p_first, const FlatRing &p_ring, const float *p_radii, int p_detail, const Vector2 *p_directions, const Vector2 &p_skew) {
	float inner_radii[4];
	float outer_radii[4];
	Vector2 inner_centres[4];
	Vector2 outer_centres[4];
	outline_radii(p_ring.reference, p_ring.inner, p_radii, inner_radii);
	outline_radii(p_ring.reference, p_ring.outer, p_radii, outer_radii);
	corner_centres(p_ring.inner, inner_radii, inner_centres);
	corner_centres(p_ring.outer, outer_radii, outer_centres);
	const Vector2 skew_centre = p_ring.outer.position + p_ring.outer.size * 0.5;

	int v = 0;
	for (int c = 0; c < 4; c++) {
		for (int j = 0; j <= p_detail; j++) {
			const Vector2 &dir = p_directions[c * (p_detail + 1) + j];
			const Vector2 inner = inner_centres[c] + dir * inner_radii[c];
			const Vector2 outer = outer_centres[c] + dir * outer_radii[c];
			r_points[v] = skewed(inner, p_skew, skew_centre);
			r_colors[v] = p_ring.inner_color;
			r_points[v + 1] = skewed(outer, p_skew, skew_centre);
			r_colors[v + 1] = p_ring.outer_color;
			v += 2;
		}
	}

	const int n = v;
	const int o = p_first;
	int k = 0;
	for (int i = 0; i < n; i++) {
		r_indices[k++] = o + i % n;
		r_indices[k++] = o + (i + 2) % n;
		r_indices[k++] = o + (i + 1) % n;
	}
	if (p_ring.fill_center) {
		// A strip over the inner points, zig-zagging between the two halves
		// of the outline; its last pair is degenerate.
		for (int i = 0; i < n / 2; i += 2) {
			r_indices[k++] = o + i;
			r_indices[k++] = o + n - 4 - i;
			r_indices[k++] = o + i + 2;
			r_indices[k++] = o + i;
			r_indices[k++] = o + n - 2 - i;
			r_indices[k++] = o + n - 4 - i;
		}
	}
}

// Fits two adapted values into a length, each only ever lowered.
void fit_pair(float p_a, float p_b, float p_length, float &r_a, float &r_b, float p_max_a, float p_max_b) {
	if (p_a + p_b > p_length) {
		const float f = p_length / (p_a + p_b);
		if (p_a * f < r_a) {
			r_a = p_a * f;
		}
		if (p_b * f < r_b) {
			r_b = p_b * f;
		}
	} else {
		r_a = MIN(p_a, r_a);
		r_b = MIN(p_b, r_b);
	}
	r_a = MIN(p_max_a, r_a);
	r_b = MIN(p_max_b, r_b);
}

inline bool rect_is_finite(const Rect2 &p_rect) {
	return std::isfinite(p_rect.position.x) && std::isfinite(p_rect.position.y) && std::isfinite(p_rect.size.x) && std::isfinite(p_rect.size.y);
}

} // namespace

void StyleBoxFlat::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	const bool draw_border = border_width[0] > 0 || border_width[1] > 0 || border_width[2] > 0 || border_width[3] > 0;
	const bool draw_shadow = shadow_size > 0;
	if (!draw_border && !draw_center && !draw_shadow) {
		return;
	}

	const Rect2 style_rect = expand_margin.grow(p_rect);
	// A rectangle with a NaN or infinite part has no shape to draw; the
	// server would only get NaN vertices.
	if (!rect_is_finite(style_rect) || Math::abs(style_rect.size.width) < 0.00001 || Math::abs(style_rect.size.height) < 0.00001) {
		return;
	}

	const bool rounded = corner_radius[0] > 0 || corner_radius[1] > 0 || corner_radius[2] > 0 || corner_radius[3] > 0;
	const bool aa_on = anti_aliased && (rounded || !skew.is_equal_approx(Vector2()));

	const bool blend_on = draw_border && blend_border;
	const Color border_color_alpha = Color(border_color.r, border_color.g, border_color.b, 0);
	const Color blend_color = draw_center ? bg_color : border_color_alpha;
	const Color border_color_inner = blend_on ? blend_color : border_color;

	float adapted_border[4] = { 1000000, 1000000, 1000000, 1000000 };
	float adapted_corner[4] = { 1000000, 1000000, 1000000, 1000000 };
	const float width = MAX(style_rect.size.width, 0.0f);
	const float height = MAX(style_rect.size.height, 0.0f);
	fit_pair(border_width[MARGIN_TOP], border_width[MARGIN_BOTTOM], height, adapted_border[MARGIN_TOP], adapted_border[MARGIN_BOTTOM], height, height);
	fit_pair(border_width[MARGIN_LEFT], border_width[MARGIN_RIGHT], width, adapted_border[MARGIN_LEFT], adapted_border[MARGIN_RIGHT], width, width);
	const float a_top = adapted_border[MARGIN_TOP];
	const float a_bottom = adapted_border[MARGIN_BOTTOM];
	const float a_left = adapted_border[MARGIN_LEFT];
	const float a_right = adapted_border[MARGIN_RIGHT];
	fit_pair(corner_radius[CORNER_TOP_RIGHT], corner_radius[CORNER_BOTTOM_RIGHT], height, adapted_corner[CORNER_TOP_RIGHT], adapted_corner[CORNER_BOTTOM_RIGHT], height - a_bottom, height - a_top);
	fit_pair(corner_radius[CORNER_TOP_LEFT], corner_radius[CORNER_BOTTOM_LEFT], height, adapted_corner[CORNER_TOP_LEFT], adapted_corner[CORNER_BOTTOM_LEFT], height - a_bottom, height - a_top);
	fit_pair(corner_radius[CORNER_TOP_LEFT], corner_radius[CORNER_TOP_RIGHT], width, adapted_corner[CORNER_TOP_LEFT], adapted_corner[CORNER_TOP_RIGHT], width - a_right, width - a_left);
	fit_pair(corner_radius[CORNER_BOTTOM_LEFT], corner_radius[CORNER_BOTTOM_RIGHT], width, adapted_corner[CORNER_BOTTOM_LEFT], adapted_corner[CORNER_BOTTOM_RIGHT], width - a_right, width - a_left);

	const Rect2 infill_rect = style_rect.grow_individual(-a_left, -a_top, -a_right, -a_bottom);

	Rect2 border_rect = style_rect;
	if (aa_on) {
		if (border_width[MARGIN_LEFT] > 0) {
			border_rect.position.x += aa_size;
			border_rect.size.width -= aa_size;
		}
		if (border_width[MARGIN_TOP] > 0) {
			border_rect.position.y += aa_size;
			border_rect.size.height -= aa_size;
		}
		if (border_width[MARGIN_RIGHT] > 0) {
			border_rect.size.width -= aa_size;
		}
		if (border_width[MARGIN_BOTTOM] > 0) {
			border_rect.size.height -= aa_size;
		}
	}

	FlatRing rings[8];
	int ring_count = 0;
	auto add_ring = [&](const Rect2 &p_reference, const Rect2 &p_outer, const Rect2 &p_inner, const Color &p_inner_color, const Color &p_outer_color, bool p_fill) {
		rings[ring_count++] = FlatRing{ p_reference, p_outer, p_inner, p_inner_color, p_outer_color, p_fill };
	};

	if (draw_shadow) {
		Rect2 shadow_inner_rect = style_rect;
		shadow_inner_rect.position += shadow_offset;
		Rect2 shadow_rect = style_rect.grow(shadow_size);
		shadow_rect.position += shadow_offset;
		const Color shadow_color_transparent = Color(shadow_color.r, shadow_color.g, shadow_color.b, 0);
		add_ring(shadow_inner_rect, shadow_rect, shadow_inner_rect, shadow_color, shadow_color_transparent, false);
		if (draw_center) {
			add_ring(shadow_inner_rect, shadow_inner_rect, shadow_inner_rect, shadow_color, shadow_color, true);
		}
	}

	if (draw_border && !aa_on) {
		add_ring(border_rect, border_rect, infill_rect, border_color_inner, border_color, false);
	}

	if (draw_center && (!aa_on || blend_on || !draw_border)) {
		add_ring(border_rect, infill_rect, infill_rect, bg_color, bg_color, true);
	}

	if (aa_on) {
		float border_feather[4];
		float fill_feather[4];
		for (int i = 0; i < 4; i++) {
			border_feather[i] = (draw_border && border_width[i] > 0) ? aa_size : 0;
			fill_feather[i] = border_feather[i] == 0 ? aa_size : 0;
		}
		if (draw_center) {
			if (draw_border && !blend_border) {
				add_ring(border_rect, infill_rect, infill_rect, bg_color, bg_color, true);
			}
			if (!blend_on) {
				const Rect2 fill_feather_rect = infill_rect.grow_individual(fill_feather[MARGIN_LEFT], fill_feather[MARGIN_TOP], fill_feather[MARGIN_RIGHT], fill_feather[MARGIN_BOTTOM]);
				add_ring(style_rect, fill_feather_rect, infill_rect, bg_color, Color(bg_color.r, bg_color.g, bg_color.b, 0), false);
			}
		}
		if (draw_border) {
			const float l = border_feather[MARGIN_LEFT];
			const float t = border_feather[MARGIN_TOP];
			const float r = border_feather[MARGIN_RIGHT];
			const float b = border_feather[MARGIN_BOTTOM];
			const Rect2 infill_feather_rect = infill_rect.grow_individual(l, t, r, b);
			const Rect2 style_feather_rect = style_rect.grow_individual(l, t, r, b);
			const Rect2 border_feather_rect = border_rect.grow_individual(l, t, r, b);
			add_ring(border_rect, border_feather_rect, blend_on ? infill_rect : infill_feather_rect, border_color_inner, border_color, false);
			if (!blend_on) {
				add_ring(border_rect, infill_feather_rect, infill_rect, blend_color, border_color, false);
			}
			add_ring(border_rect, style_feather_rect, border_feather_rect, border_color, border_color_alpha, false);
		}
	}

	// One detail for every ring of the draw: square corners need no arc.
	const bool all_square = adapted_corner[0] == 0 && adapted_corner[1] == 0 && adapted_corner[2] == 0 && adapted_corner[3] == 0;
	const int detail = all_square ? 1 : corner_detail;
	const int ring_vertices = 8 * (detail + 1);

	// The arc directions are the same for every ring of the draw: the cosine
	// and sine of each corner step are computed once.
	Vector2 directions[4 * 21];
	const double pi = 3.141592653589793;
	for (int c = 0; c < 4; c++) {
		for (int j = 0; j <= detail; j++) {
			const double angle = c * pi / 2.0 + ((double)j / detail) * pi / 2.0 + pi;
			directions[c * (detail + 1) + j] = Vector2((float)std::cos(angle), (float)std::sin(angle));
		}
	}
	int index_count = 0;
	for (int i = 0; i < ring_count; i++) {
		index_count += 24 * (detail + 1) + (rings[i].fill_center ? 12 * (detail + 1) : 0);
	}

	Vector<Vector2> points;
	Vector<Color> colors;
	Vector<int> indices;
	Vector<Vector2> uvs;
	points.resize(ring_vertices * ring_count);
	colors.resize(ring_vertices * ring_count);
	uvs.resize(ring_vertices * ring_count);
	indices.resize(index_count);
	Vector2 *points_w = points.ptrw();
	Color *colors_w = colors.ptrw();
	int *indices_w = indices.ptrw();
	int index_at = 0;
	for (int i = 0; i < ring_count; i++) {
		const int first = i * ring_vertices;
		append_ring(points_w + first, colors_w + first, indices_w + index_at, first, rings[i], adapted_corner, detail, directions, skew);
		index_at += 24 * (detail + 1) + (rings[i].fill_center ? 12 * (detail + 1) : 0);
	}

	const Rect2 uv_rect = style_rect.grow(aa_on ? aa_size : 0);
	Vector2 *uvs_w = uvs.ptrw();
	for (int i = 0; i < points.size(); i++) {
		uvs_w[i] = Vector2((points_w[i].x - uv_rect.position.x) / uv_rect.size.width, (points_w[i].y - uv_rect.position.y) / uv_rect.size.height);
	}

	VisualServer::get_singleton()->canvas_item_add_triangle_array(p_canvas_item, indices, points, colors, uvs, Vector<int>(), Vector<float>(), RID(), -1, RID(), false, false);
}

void StyleBoxFlat::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_bg_color", "color"), &StyleBoxFlat::set_bg_color);
	ClassDB::bind_method(D_METHOD("get_bg_color"), &StyleBoxFlat::get_bg_color);
	ClassDB::bind_method(D_METHOD("set_border_color", "color"), &StyleBoxFlat::set_border_color);
	ClassDB::bind_method(D_METHOD("get_border_color"), &StyleBoxFlat::get_border_color);
	ClassDB::bind_method(D_METHOD("set_border_width_all", "width"), &StyleBoxFlat::set_border_width_all);
	ClassDB::bind_method(D_METHOD("get_border_width_min"), &StyleBoxFlat::get_border_width_min);
	ClassDB::bind_method(D_METHOD("set_border_width", "margin", "width"), &StyleBoxFlat::set_border_width);
	ClassDB::bind_method(D_METHOD("get_border_width", "margin"), &StyleBoxFlat::get_border_width);
	ClassDB::bind_method(D_METHOD("set_border_blend", "blend"), &StyleBoxFlat::set_border_blend);
	ClassDB::bind_method(D_METHOD("get_border_blend"), &StyleBoxFlat::get_border_blend);
	ClassDB::bind_method(D_METHOD("set_corner_radius_individual", "radius_top_left", "radius_top_right", "radius_bottom_right", "radius_bottom_left"), &StyleBoxFlat::set_corner_radius_individual);
	ClassDB::bind_method(D_METHOD("set_corner_radius_all", "radius"), &StyleBoxFlat::set_corner_radius_all);
	ClassDB::bind_method(D_METHOD("set_corner_radius", "corner", "radius"), &StyleBoxFlat::set_corner_radius);
	ClassDB::bind_method(D_METHOD("get_corner_radius", "corner"), &StyleBoxFlat::get_corner_radius);
	ClassDB::bind_method(D_METHOD("set_expand_margin", "margin", "size"), &StyleBoxFlat::set_expand_margin_size);
	ClassDB::bind_method(D_METHOD("set_expand_margin_all", "size"), &StyleBoxFlat::set_expand_margin_size_all);
	ClassDB::bind_method(D_METHOD("set_expand_margin_individual", "size_left", "size_top", "size_right", "size_bottom"), &StyleBoxFlat::set_expand_margin_size_individual);
	ClassDB::bind_method(D_METHOD("get_expand_margin", "margin"), &StyleBoxFlat::get_expand_margin_size);
	ClassDB::bind_method(D_METHOD("set_draw_center", "draw_center"), &StyleBoxFlat::set_draw_center);
	ClassDB::bind_method(D_METHOD("is_draw_center_enabled"), &StyleBoxFlat::is_draw_center_enabled);
	ClassDB::bind_method(D_METHOD("set_skew", "skew"), &StyleBoxFlat::set_skew);
	ClassDB::bind_method(D_METHOD("get_skew"), &StyleBoxFlat::get_skew);
	ClassDB::bind_method(D_METHOD("set_shadow_color", "color"), &StyleBoxFlat::set_shadow_color);
	ClassDB::bind_method(D_METHOD("get_shadow_color"), &StyleBoxFlat::get_shadow_color);
	ClassDB::bind_method(D_METHOD("set_shadow_size", "size"), &StyleBoxFlat::set_shadow_size);
	ClassDB::bind_method(D_METHOD("get_shadow_size"), &StyleBoxFlat::get_shadow_size);
	ClassDB::bind_method(D_METHOD("set_shadow_offset", "offset"), &StyleBoxFlat::set_shadow_offset);
	ClassDB::bind_method(D_METHOD("get_shadow_offset"), &StyleBoxFlat::get_shadow_offset);
	ClassDB::bind_method(D_METHOD("set_anti_aliased", "anti_aliased"), &StyleBoxFlat::set_anti_aliased);
	ClassDB::bind_method(D_METHOD("is_anti_aliased"), &StyleBoxFlat::is_anti_aliased);
	ClassDB::bind_method(D_METHOD("set_aa_size", "size"), &StyleBoxFlat::set_aa_size);
	ClassDB::bind_method(D_METHOD("get_aa_size"), &StyleBoxFlat::get_aa_size);
	ClassDB::bind_method(D_METHOD("set_corner_detail", "detail"), &StyleBoxFlat::set_corner_detail);
	ClassDB::bind_method(D_METHOD("get_corner_detail"), &StyleBoxFlat::get_corner_detail);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "bg_color"), "set_bg_color", "get_bg_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "skew"), "set_skew", "get_skew");

	ADD_GROUP("Border Width", "border_width_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_top", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_bottom", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_BOTTOM);

	ADD_GROUP("Border", "border_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "border_color"), "set_border_color", "get_border_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "border_blend"), "set_border_blend", "get_border_blend");

	ADD_GROUP("Corner Radius", "corner_radius_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_LEFT);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "corner_detail", PROPERTY_HINT_RANGE, "1,20,1"), "set_corner_detail", "get_corner_detail");

	ADD_GROUP("Expand Margin", "expand_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_BOTTOM);

	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color"), "set_shadow_color", "get_shadow_color");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_size", PROPERTY_HINT_RANGE, "0,100,1,or_greater"), "set_shadow_size", "get_shadow_size");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "shadow_offset"), "set_shadow_offset", "get_shadow_offset");

	ADD_GROUP("Anti Aliasing", "anti_aliasing_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "anti_aliasing"), "set_anti_aliased", "is_anti_aliased");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "anti_aliasing_size", PROPERTY_HINT_RANGE, "0.01,10,0.001"), "set_aa_size", "get_aa_size");
}
