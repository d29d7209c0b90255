#include "core/math/triangulate.h"

#include "core/math/math_defs.h"

real_t Triangulate::get_area(const Vector<Vector2> &p_contour) {
	const int n = p_contour.size();
	if (n == 0) {
		return 0;
	}
	const Vector2 *c = p_contour.ptr();

	real_t a = 0;
	for (int p = n - 1, q = 0; q < n; p = q++) {
		a += c[p].cross(c[q]);
	}
	return a * 0.5f;
}

bool Triangulate::is_inside_triangle(real_t p_ax, real_t p_ay,
    real_t p_bx, real_t p_by,
    real_t p_cx, real_t p_cy,
    real_t p_px, real_t p_py,
    bool p_lenient) {
	// Edge vectors C - B, A - C, B - A against the offsets of P from the
	// start of each edge.
	const real_t eax = p_cx - p_bx;
	const real_t eay = p_cy - p_by;
	const real_t ebx = p_ax - p_cx;
	const real_t eby = p_ay - p_cy;
	const real_t ecx = p_bx - p_ax;
	const real_t ecy = p_by - p_ay;

	const real_t apx = p_px - p_ax;
	const real_t apy = p_py - p_ay;
	const real_t bpx = p_px - p_bx;
	const real_t bpy = p_py - p_by;
	const real_t cpx = p_px - p_cx;
	const real_t cpy = p_py - p_cy;

	const real_t s1 = eax * bpy - eay * bpx;
	const real_t s2 = ecx * apy - ecy * apx;
	const real_t s3 = ebx * cpy - eby * cpx;

	if (p_lenient) {
		return ((s1 > 0) && (s2 > 0) && (s3 > 0));
	}
	return ((s1 >= 0) && (s2 >= 0) && (s3 >= 0));
}

bool Triangulate::snip(const Vector<Vector2> &p_contour, int p_u, int p_v, int p_w, int p_n, const Vector<int> &p_list, bool p_lenient) {
	const Vector2 *contour = p_contour.ptr();
	const int *list = p_list.ptr();

	const real_t ax = contour[list[p_u]].x;
	const real_t ay = contour[list[p_u]].y;
	const real_t bx = contour[list[p_v]].x;
	const real_t by = contour[list[p_v]].y;
	const real_t cx = contour[list[p_w]].x;
	const real_t cy = contour[list[p_w]].y;

	// A reflex corner (or, in the strict pass, a too flat one) is no ear.
	const real_t threshold = p_lenient ? -CMP_TOLERANCE : CMP_TOLERANCE;
	if (threshold > (((bx - ax) * (cy - ay)) - ((by - ay) * (cx - ax)))) {
		return false;
	}

	for (int p = 0; p < p_n; p++) {
		if ((p == p_u) || (p == p_v) || (p == p_w)) {
			continue;
		}
		const Vector2 &pt = contour[list[p]];
		if (is_inside_triangle(ax, ay, bx, by, cx, cy, pt.x, pt.y, p_lenient)) {
			return false;
		}
	}

	return true;
}

bool Triangulate::triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result) {
	const int n = p_contour.size();
	if (n < 3) {
		return false;
	}

	Vector<int> working;
	working.resize(n);
	int *list = working.ptrw();

	// Walk counter-clockwise whatever the outline's own direction.
	if (0 < get_area(p_contour)) {
		for (int v = 0; v < n; v++) {
			list[v] = v;
		}
	} else {
		for (int v = 0; v < n; v++) {
			list[v] = (n - 1) - v;
		}
	}

	bool lenient = false;
	int nv = n;

	// Without a cut for this many attempts no ear is left (a self-crossing
	// outline, say): the strict pass gives way to the lenient one, and after
	// that the clipping gives up.
	int budget = 2 * nv;

	for (int v = nv - 1; nv > 2;) {
		if (0 >= (budget--)) {
			if (lenient) {
				return false;
			}
			// Collinear corners can block every strict ear; carrying on
			// with flat ears beats giving up. The reset itself does not use
			// up an attempt: this one goes ahead.
			lenient = true;
			budget = 2 * nv;
		}

		int u = v;
		if (nv <= u) {
			u = 0;
		}
		v = u + 1;
		if (nv <= v) {
			v = 0;
		}
		int w = v + 1;
		if (nv <= w) {
			w = 0;
		}

		if (snip(p_contour, u, v, w, nv, working, lenient)) {
			r_result.push_back(list[u]);
			r_result.push_back(list[v]);
			r_result.push_back(list[w]);

			// Cut corner v away.
			for (int s = v, t = v + 1; t < nv; s++, t++) {
				list[s] = list[t];
			}
			nv--;
			budget = 2 * nv;
		}
	}

	return true;
}
