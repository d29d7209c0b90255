#ifndef QUICK_HULL_H
#define QUICK_HULL_H

#include "core/error_list.h"
#include "core/math/geometry.h"
#include "core/math/vector3.h"
#include "core/vector.h"

// Convex hull of a point set in floats: a starting tetrahedron, then the
// farthest outside point of a face is added again and again, and finally
// neighbouring coplanar triangles are merged into polygons. Output vertices
// are input points; nothing is snapped except for the duplicate test.
class QuickHull {
	QuickHull() = delete;

public:
	// Number of growing steps to run; a negative value means no limit.
	static int32_t debug_stop_after;
	// Whether build() prints anything about its input: the error lines for
	// input it refuses and the warnings about faces it cannot merge.
	static bool _flag_warnings;

	// OK; ERR_CANT_CREATE for input without volume (no points, copies of one
	// point, or all points on one line or plane within the tolerance);
	// ERR_INVALID_PARAMETER for non-finite coordinates or ones so far apart
	// (or so close) that the face planes overflow (or underflow); ERR_BUG
	// when growing finds no farthest point (only with a negative tolerance).
	// Error lines for refused input are printed only while _flag_warnings is
	// set. r_mesh is only written on OK. The tolerance is p_over_tolerance
	// times the sum of the sides of the points' box.
	static Error build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh, real_t p_over_tolerance);
};

#endif // QUICK_HULL_H
