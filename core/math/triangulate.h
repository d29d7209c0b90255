#ifndef TRIANGULATE_H
#define TRIANGULATE_H

#include "core/math/vector2.h"
#include "core/vector.h"

// Ear clipping of a simple polygon into triangles given as index triples
// into its outline. Static functions only; no state is kept between calls.
class Triangulate {
	Triangulate() = delete;

public:
	// Signed area, positive for counter-clockwise corners in a y-up frame.
	// 0 for an empty outline.
	static real_t get_area(const Vector<Vector2> &p_contour);

	// Whether (p_px, p_py) lies in the triangle A, B, C (counter-clockwise).
	// A point on an edge is inside unless p_lenient is set.
	static bool is_inside_triangle(real_t p_ax, real_t p_ay,
	    real_t p_bx, real_t p_by,
	    real_t p_cx, real_t p_cy,
	    real_t p_px, real_t p_py,
	    bool p_lenient);

	// Whether the corners at working positions u, v, w of p_list form an
	// ear that may be cut; p_n is the number of working positions in use.
	static bool snip(const Vector<Vector2> &p_contour, int p_u, int p_v, int p_w, int p_n, const Vector<int> &p_list, bool p_lenient);

	// Appends three indices per triangle to r_result. True when the polygon
	// was cut up completely; false (with any triangles found so far kept)
	// for fewer than 3 corners or when no ear is left.
	static bool triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result);
};

#endif // TRIANGULATE_H
