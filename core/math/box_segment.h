#ifndef BOX_SEGMENT_H
#define BOX_SEGMENT_H

#include "core/math/math_defs.h"

// The segment p_from..p_to clipped against the box at p_position with
// p_size, one axis at a time, for AABB (three axes) and Rect2 (two). On a
// hit, r_clip gets the point where the segment enters the box and r_normal
// the outward normal of the face it crosses there (zero when p_from is
// inside).
template <class V, int AXES>
bool _box_intersects_segment(const V &p_position, const V &p_size, const V &p_from, const V &p_to, V *r_clip, V *r_normal) {
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < AXES; i++) {
		const real_t seg_from = p_from[i];
		const real_t seg_to = p_to[i];
		const real_t box_begin = p_position[i];
		const real_t box_end = box_begin + p_size[i];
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

	const V rel = p_to - p_from;

	if (r_normal) {
		V normal;
		normal[axis] = sign;
		*r_normal = normal;
	}

	if (r_clip) {
		*r_clip = p_from + rel * min;
	}

	return true;
}

#endif // BOX_SEGMENT_H
