#ifndef DELAUNAY_2D_H
#define DELAUNAY_2D_H

#include "core/math/vector2.h"
#include "core/vector.h"

// A triangle of the incremental Delaunay triangulation: three indices into
// the point list, in the order it was made.
struct DelaunayTriangle {
	int points[3] = { 0, 0, 0 };
	bool bad = false;

	DelaunayTriangle() {}
	DelaunayTriangle(int p_a, int p_b, int p_c) {
		points[0] = p_a;
		points[1] = p_b;
		points[2] = p_c;
	}
};

// An edge of the hole that a new point leaves.
struct DelaunayEdge {
	int edge[2] = { 0, 0 };
	bool bad = false;

	DelaunayEdge() {}
	DelaunayEdge(int p_a, int p_b) {
		edge[0] = p_a;
		edge[1] = p_b;
	}
};

// Bowyer-Watson: every point in input order cuts the triangles whose
// circumcircle holds it out of the triangulation and fans the hole from it;
// triangles touching the enclosing super-triangle are dropped at the end.
// The order of the triangles and of their corners is fixed by these steps,
// and callers depend on it. Works on a private copy of the points.
Vector<DelaunayTriangle> delaunay_triangulate(const Vector<Vector2> &p_points);

#endif // DELAUNAY_2D_H
