#include "core/math/rect2.h"

#include "core/ustring.h"

bool Rect2::is_equal_approx(const Rect2 &p_rect) const {
	return position.is_equal_approx(p_rect.position) && size.is_equal_approx(p_rect.size);
}

// The two-axis form of the box segment test.
bool Rect2::intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos, Point2 *r_normal) const {
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < 2; i++) {
		const real_t seg_from = p_from[i];
		const real_t seg_to = p_to[i];
		const real_t box_begin = position[i];
		const real_t box_end = box_begin + size[i];
		real_t cmin, cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			const real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;

		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			const real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	const Vector2 rel = p_to - p_from;

	if (r_normal) {
		Vector2 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}

	if (r_pos) {
		*r_pos = p_from + rel * min;
	}

	return true;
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
