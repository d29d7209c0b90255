#include "core/math/rect2.h"

#include "core/math/box_segment.h"
#include "core/math/transform_2d.h"
#include "core/ustring.h"

bool Rect2::is_equal_approx(const Rect2 &p_rect) const {
	return position.is_equal_approx(p_rect.position) && size.is_equal_approx(p_rect.size);
}

// Projects both corner sets on an axis and reports whether they are apart.
static inline bool _separated_on(const Vector2 &p_axis, const Vector2 *p_a, const Vector2 *p_b) {
	real_t a_min = p_axis.dot(p_a[0]), a_max = a_min;
	real_t b_min = p_axis.dot(p_b[0]), b_max = b_min;
	for (int i = 1; i < 4; i++) {
		const real_t da = p_axis.dot(p_a[i]);
		const real_t db = p_axis.dot(p_b[i]);
		a_min = MIN(a_min, da);
		a_max = MAX(a_max, da);
		b_min = MIN(b_min, db);
		b_max = MAX(b_max, db);
	}
	return a_max < b_min || b_max < a_min;
}

bool Rect2::intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const {
	const Vector2 mine[4] = {
		position,
		position + Vector2(size.x, 0),
		position + size,
		position + Vector2(0, size.y),
	};
	const Vector2 theirs[4] = {
		p_xform.xform(p_rect.position),
		p_xform.xform(p_rect.position + Vector2(p_rect.size.x, 0)),
		p_xform.xform(p_rect.position + p_rect.size),
		p_xform.xform(p_rect.position + Vector2(0, p_rect.size.y)),
	};
	const Vector2 axes[4] = { Vector2(1, 0), Vector2(0, 1), p_xform.elements[0], p_xform.elements[1] };
	for (int i = 0; i < 4; i++) {
		if (_separated_on(axes[i], mine, theirs)) {
			return false;
		}
	}
	return true;
}

bool Rect2::intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos, Point2 *r_normal) const {
	return _box_intersects_segment<Vector2, 2>(position, size, p_from, p_to, r_pos, r_normal);
}

Rect2::operator String() const {
	return position.operator String() + ", " + size.operator String();
}

bool Rect2i::intersects(const Rect2i &p_rect) const {
	// Ends in 64 bits: position + size may leave the 32-bit range.
	if (position.x > (int64_t)p_rect.position.x + p_rect.size.width) {
		return false;
	}
	if ((int64_t)position.x + size.width < p_rect.position.x) {
		return false;
	}
	if (position.y > (int64_t)p_rect.position.y + p_rect.size.height) {
		return false;
	}
	if ((int64_t)position.y + size.height < p_rect.position.y) {
		return false;
	}
	return true;
}

static int32_t _clamp_to_int32(int64_t p_value) {
	return (int32_t)CLAMP(p_value, (int64_t)INT32_MIN, (int64_t)INT32_MAX);
}

Rect2i Rect2i::clip(const Rect2i &p_rect) const {
	if (!intersects(p_rect)) {
		return Rect2i();
	}

	Rect2i new_rect;
	new_rect.position.x = MAX(p_rect.position.x, position.x);
	new_rect.position.y = MAX(p_rect.position.y, position.y);

	const int64_t end_x = MIN((int64_t)p_rect.position.x + p_rect.size.x, (int64_t)position.x + size.x);
	const int64_t end_y = MIN((int64_t)p_rect.position.y + p_rect.size.y, (int64_t)position.y + size.y);
	new_rect.size.x = _clamp_to_int32(end_x - new_rect.position.x);
	new_rect.size.y = _clamp_to_int32(end_y - new_rect.position.y);

	return new_rect;
}

Rect2i::operator String() const {
	return position.operator String() + ", " + size.operator String();
}
