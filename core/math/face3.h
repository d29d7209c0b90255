#ifndef FACE3_H
#define FACE3_H

// A triangle of three points (vertex 0, 1, 2 = A, B, C). Plain value. The
// clockwise normal is (A - C) x (A - B), the counterclockwise one its
// negation.

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"

class String;

// The winding in which vertices are read when a plane or an orientation is
// derived from them.
enum ClockDirection {
	CLOCKWISE,
	COUNTERCLOCKWISE
};

class Face3 {
public:
	enum Side {
		SIDE_OVER,
		SIDE_UNDER,
		SIDE_SPANNING,
		SIDE_COPLANAR
	};

	Vector3 vertex[3];

	// Splits the triangle into the parts above and below the plane, each as
	// one or two triangles. p_res has room for three triangles and
	// p_is_point_over for three flags (true for the parts above). Returns
	// the number written; 0 with an error line for a degenerate triangle.
	int split_by_plane(const Plane &p_plane, Face3 *p_res, bool *p_is_point_over) const;

	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const;
	// Uses the engine's global random generator (two draws).
	Vector3 get_random_point_inside() const;

	Side get_side_of(const Face3 &p_face, ClockDirection p_clock_dir = CLOCKWISE) const;

	bool is_degenerate() const;
	real_t get_area() const;

	Vector3 get_median_point() const;
	Vector3 get_closest_point_to(const Vector3 &p_point) const;

	// Hits from either face; the point is stored only when asked for.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection = nullptr) const;
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *p_intersection = nullptr) const;

	// The winding as seen from the origin.
	ClockDirection get_clock_dir() const;

	// The part of the triangle furthest along p_normal (in world space, the
	// triangle placed by p_transform): the face, an edge or a vertex.
	// p_vertices has room for p_max points; nothing is written when
	// p_max <= 0.
	void get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *p_vertices, int *p_count, int p_max) const;
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const;

	AABB get_aabb() const {
		AABB aabb(vertex[0], Vector3());
		aabb.expand_to(vertex[1]);
		aabb.expand_to(vertex[2]);
		return aabb;
	}

	// Separating-axis test; touching counts as overlap.
	bool intersects_aabb(const AABB &p_aabb) const;
	operator String() const;

	inline Face3() {}
	inline Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) {
		vertex[0] = p_v1;
		vertex[1] = p_v2;
		vertex[2] = p_v3;
	}
};

#endif // FACE3_H
