#ifndef GEOMETRY_H
#define GEOMETRY_H

#include "core/local_vector.h"
#include "core/math/face3.h"
#include "core/math/plane.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/vector.h"

// The engine's general geometry algorithms: static functions only, no state.
// Each group of operations lives in its own source file (geometry.cpp for the
// 3D tests and convex meshes, geometry_mesh.cpp for mesh separation and
// wrapping, geometry_2d.cpp for polygons and atlas packing).
class Geometry {
	Geometry() = delete;

public:
	// --- 3D ray, segment and convex tests; convex meshes and plane sets ---

	struct MeshData {
		struct Face {
			Plane plane;
			Vector<int> indices;
		};
		struct Edge {
			int a = 0;
			int b = 0;
		};
		Vector<Face> faces;
		Vector<Edge> edges;
		Vector<Vector3> vertices;

		void clear();
		void optimize_vertices();
	};

	struct OccluderMeshData {
		struct Hole {
			LocalVector<uint32_t> indices;
		};
		struct Face {
			Plane plane;
			bool two_way = false;
			LocalVector<uint32_t> indices;
			LocalVector<Hole> holes;
		};
		LocalVector<Face> faces;
		LocalVector<Vector3> vertices;

		void clear();
	};

	// Hits from either face of the triangle; hits at or behind the start
	// (t <= 0.00001) are refused. The point is stored only on a hit.
	static bool ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);
	static bool segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res = nullptr);
	// Whether the segment, starting outside, enters the solid where
	// normal . p <= d for every plane; stores the entry point and the normal
	// of the plane it enters through. A plane parallel to the segment gives
	// no entry distance, but a segment wholly outside it never enters.
	static bool segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);

	// A solid cylinder centred on the origin along the coordinate axis
	// p_cylinder_axis, from -height/2 to +height/2: the first point where the
	// segment enters it and the surface normal there. A segment starting
	// inside hits at its start, with the normal along the axis.
	static bool segment_intersects_cylinder(const Vector3 &p_from, const Vector3 &p_to, real_t p_height, real_t p_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr, int p_cylinder_axis = 2) {
		const Vector3 rel = p_to - p_from;
		const real_t rel_l = rel.length();
		if (!(rel_l >= (real_t)CMP_EPSILON)) {
			return false;
		}
		ERR_FAIL_COND_V(p_cylinder_axis < 0, false);
		ERR_FAIL_COND_V(p_cylinder_axis > 2, false);

		Vector3 cylinder_axis;
		cylinder_axis[p_cylinder_axis] = 1;
		const Vector3 dir = rel / rel_l;
		Vector3 crs = dir.cross(cylinder_axis);
		const real_t crs_l = crs.length();
		if (crs_l < (real_t)CMP_EPSILON) {
			// Along the axis: any direction across it will do.
			crs = Vector3();
			crs[(p_cylinder_axis + 1) % 3] = 1;
		} else {
			crs /= crs_l;
		}

		// Signed distance of the segment's line from the axis.
		const real_t dist = crs.dot(p_from);
		if (!(dist < p_radius)) {
			return false;
		}
		const real_t w2 = p_radius * p_radius - dist * dist;
		if (!(w2 >= (real_t)CMP_EPSILON)) {
			return false; // Grazing or missing.
		}
		const real_t w = Math::sqrt(w2);

		// Range of the segment within the slab -w..w across the line.
		const Vector3 side = crs.cross(cylinder_axis).normalized();
		real_t smin, smax;
		if (!_clip_to_slab(side.dot(p_from), side.dot(p_to), w, smin, smax)) {
			return false;
		}
		const real_t smin_unclamped = smin;
		smin = MAX(smin, (real_t)0);
		smax = MIN(smax, (real_t)1);
		if (smax < smin) {
			return false;
		}

		// Range within the caps.
		real_t amin, amax;
		if (!_clip_to_slab(p_from[p_cylinder_axis], p_to[p_cylinder_axis], p_height * (real_t)0.5, amin, amax)) {
			return false;
		}

		const real_t tmin = amin > smin ? amin : smin;
		const real_t tmax = amax < smax ? amax : smax;
		if (tmax < tmin) {
			return false;
		}
		const Vector3 point = p_from + rel * tmin;

		Vector3 normal = point;
		if (amin > smin || smin_unclamped <= 0) {
			// Entered through a cap (or started inside): along the axis.
			normal = Vector3();
			normal[p_cylinder_axis] = point[p_cylinder_axis];
		} else {
			normal[p_cylinder_axis] = 0;
		}
		normal.normalize();

		if (r_res) {
			*r_res = point;
		}
		if (r_norm) {
			*r_norm = normal;
		}
		return true;
	}

	// Internal to segment_intersects_cylinder: the parameter range [r_min,
	// r_max] of a segment, going from p_from to p_to along one coordinate,
	// within -p_half..p_half, not yet limited to [0, 1]; false when the
	// segment misses the slab.
	static bool _clip_to_slab(real_t p_from, real_t p_to, real_t p_half, real_t &r_min, real_t &r_max) {
		if (p_from < p_to) {
			if (p_from > p_half || p_to < -p_half) {
				return false;
			}
			r_min = p_from < -p_half ? (-p_half - p_from) / (p_to - p_from) : 0;
			r_max = p_to > p_half ? (p_half - p_from) / (p_to - p_from) : 1;
		} else {
			if (p_to > p_half || p_from < -p_half) {
				return false;
			}
			r_min = p_from > p_half ? (p_half - p_from) / (p_to - p_from) : 0;
			r_max = p_to < -p_half ? (-p_half - p_from) / (p_to - p_from) : 1;
		}
		return true;
	}

	// The first crossing of the segment with the sphere's surface, on the
	// near side only: a segment starting inside has no hit. The normal points
	// out of the sphere.
	static bool segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res = nullptr, Vector3 *r_norm = nullptr);

	// The points of segments p1-p2 and q1-q2 nearest each other, taken from
	// the infinite lines and clamped to each segment separately: exact when
	// both lie inside the segments. Parallel lines and zero-length segments,
	// which have no single nearest pair of lines, give a nearest pair of the
	// segments instead of dividing by zero.
	static void get_closest_points_between_segments(const Vector3 &p_p1, const Vector3 &p_p2, const Vector3 &p_q1, const Vector3 &p_q2, Vector3 &r_ps, Vector3 &r_qt);

	// The point of segment s1-s2 (or of the line through it, uncapped)
	// nearest to p_point; s1 when the segment has no length.
	static Vector3 get_closest_point_to_segment(const Vector3 &p_point, const Vector3 &p_s1, const Vector3 &p_s2) {
		return _closest_point_to_segment(p_point, p_s1, p_s2, true);
	}
	static Vector3 get_closest_point_to_segment_uncapped(const Vector3 &p_point, const Vector3 &p_s1, const Vector3 &p_s2) {
		return _closest_point_to_segment(p_point, p_s1, p_s2, false);
	}

	// The direction sector of a unit normal: 24 and 25 for the caps around
	// +Y and -Y, 0 to 23 for three latitude rings of eight sectors.
	static int get_uv84_normal_bit(const Vector3 &p_vector);

	// The part of a polygon behind the plane (normal . p - d below 1e-5);
	// vertices within 1e-5 of the plane are kept as they are.
	static Vector<Vector3> clip_polygon(const Vector<Vector3> &p_polygon, const Plane &p_plane);

	// The polygons that the planes cut from each other (normals point out of
	// the solid). Open or degenerate sets simply give fewer faces.
	static MeshData build_convex_mesh(const PoolVector<Plane> &p_planes);

	static PoolVector<Plane> build_box_planes(const Vector3 &p_extents);
	static PoolVector<Plane> build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis = Vector3::AXIS_Z);
	static PoolVector<Plane> build_sphere_planes(real_t p_radius, int p_lats, int p_lons, Vector3::Axis p_axis = Vector3::AXIS_Z);
	static PoolVector<Plane> build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis = Vector3::AXIS_Z);

	static real_t calculate_convex_hull_volume(const MeshData &p_md);
	static bool convex_hull_intersects_convex_hull(const Plane *p_planes_a, int p_plane_count_a, const Plane *p_planes_b, int p_plane_count_b);
	// Every triple of planes meeting in a point that no other plane has more
	// than p_epsilon in front of it; a corner shared by several triples
	// appears once per triple.
	static Vector<Vector3> compute_convex_mesh_points(const Plane *p_planes, int p_plane_count, real_t p_epsilon = CMP_EPSILON);

	// --- mesh separation and wrapping ---

	// The closed, consistently wound pieces of a triangle soup, one list per
	// piece; triangles with an open edge are dropped.
	static PoolVector<PoolVector<Face3>> separate_objects(PoolVector<Face3> p_array);
	// A closed voxel hull (at most 20 cells per axis) around the triangles.
	// r_error receives the length of one cell's diagonal.
	static PoolVector<Face3> wrap_geometry(PoolVector<Face3> p_array, real_t *r_error = nullptr);

	// Internal to wrap_geometry: floods the outside of the cell grid from one
	// cell without a stack, the way back being kept in the cells themselves.
	static void _mark_outside(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z);

	// --- polygons ---

	// A fixed underlying type keeps any integer a caller passes a valid
	// value; unknown values fall back to a default in the operations.
	enum PolyBooleanOperation : int {
		OPERATION_UNION,
		OPERATION_DIFFERENCE,
		OPERATION_INTERSECTION,
		OPERATION_XOR
	};
	enum PolyJoinType : int {
		JOIN_SQUARE,
		JOIN_ROUND,
		JOIN_MITER
	};
	enum PolyEndType : int {
		END_POLYGON,
		END_JOINED,
		END_BUTT,
		END_SQUARE,
		END_ROUND
	};

	static bool is_point_in_circle(const Vector2 &p_point, const Vector2 &p_circle_pos, real_t p_circle_radius) {
		return p_point.distance_squared_to(p_circle_pos) <= p_circle_radius * p_circle_radius;
	}

	// The fraction along the segment of its first crossing of the circle's
	// boundary (the exit when it starts inside), or -1 when there is none.
	static real_t segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius);

	// Where two infinite lines, each a point and a direction, cross; false
	// when they are parallel (cross product of the directions below 1e-5).
	static bool line_intersects_line_2d(const Vector2 &p_from_a, const Vector2 &p_dir_a, const Vector2 &p_from_b, const Vector2 &p_dir_b, Vector2 &r_result) {
		const real_t denom = p_dir_a.cross(p_dir_b);
		if (!(Math::abs(denom) >= (real_t)CMP_EPSILON)) {
			return false;
		}
		const Vector2 v = p_from_a - p_from_b;
		const real_t t = (p_dir_b.x * v.y - p_dir_b.y * v.x) / denom;
		r_result = p_from_a + p_dir_a * t;
		return true;
	}

	// The nearest points of segments p1-q1 and p2-q2; returns their distance.
	static real_t get_closest_points_between_segments_2d(const Vector2 &p_p1, const Vector2 &p_q1, const Vector2 &p_p2, const Vector2 &p_q2, Vector2 &r_c1, Vector2 &r_c2);

	static Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 &p_s1, const Vector2 &p_s2) {
		return _closest_point_to_segment(p_point, p_s1, p_s2, true);
	}
	static Vector2 get_closest_point_to_segment_uncapped_2d(const Vector2 &p_point, const Vector2 &p_s1, const Vector2 &p_s2) {
		return _closest_point_to_segment(p_point, p_s1, p_s2, false);
	}

	// Sign test against the three edges: inside when all three cross products
	// are positive or none is, so a triangle whose corners coincide holds
	// every point.
	static bool is_point_in_triangle(const Vector2 &p_s, const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
		const Vector2 a = p_a - p_s;
		const Vector2 b = p_b - p_s;
		const Vector2 c = p_c - p_s;
		const bool c1 = a.cross(b) > 0;
		const bool c2 = b.cross(c) > 0;
		const bool c3 = c.cross(a) > 0;
		return c1 == c2 && c2 == c3;
	}

	// Clockwise in a y-up frame; false for fewer than 3 vertices or a zero
	// signed edge sum.
	static bool is_polygon_clockwise(const Vector<Vector2> &p_polygon) {
		const int count = p_polygon.size();
		if (count < 3) {
			return false;
		}
		const Vector2 *points = p_polygon.ptr();
		real_t sum = 0;
		for (int i = 0; i < count; i++) {
			const Vector2 &v1 = points[i];
			const Vector2 &v2 = points[(i + 1) % count];
			sum += (v2.x - v1.x) * (v2.y + v1.y);
		}
		return sum > (real_t)0.0;
	}

	// Three outline indices per triangle (ear clipping), or an empty list
	// when the polygon cannot be triangulated.
	static Vector<int> triangulate_polygon(const Vector<Vector2> &p_polygon);

	// Three point indices per triangle of the Delaunay triangulation, in the
	// order the incremental construction leaves them.
	static Vector<int> triangulate_delaunay_2d(const Vector<Vector2> &p_points);

	// Monotone chain: from the least point (by x, then y) with positive
	// orientation, the first point repeated at the end; collinear and
	// duplicate points dropped.
	static Vector<Point2> convex_hull_2d(const Vector<Point2> &p_points);

	// Segment b only has to cross the line through segment a; an end of b
	// exactly on that line counts as lying on its non-negative side.
	static bool segment_intersects_segment_2d(const Vector2 &p_from_a, const Vector2 &p_to_a, const Vector2 &p_from_b, const Vector2 &p_to_b, Vector2 *r_result) {
		Vector2 ab = p_to_a - p_from_a;
		real_t len_sq = ab.dot(ab);
		if (len_sq <= 0) {
			return false;
		}
		Vector2 u = ab / len_sq;
		Vector2 c = p_from_b - p_from_a;
		Vector2 d = p_to_b - p_from_a;
		// x: fraction along a; y: signed distance across a.
		c = Vector2(c.x * u.x + c.y * u.y, c.y * u.x - c.x * u.y);
		d = Vector2(d.x * u.x + d.y * u.y, d.y * u.x - d.x * u.y);

		if ((c.y < 0 && d.y < 0) || (c.y >= 0 && d.y >= 0)) {
			return false;
		}
		real_t pos = d.x + (c.x - d.x) * d.y / (d.y - c.y);
		// Written so that NaN (from NaN or overflowing input) is no crossing.
		if (!(pos >= 0 && pos <= 1)) {
			return false;
		}
		if (r_result) {
			*r_result = p_from_a + ab * pos;
		}
		return true;
	}

	// Even-odd rule: counts the edges crossed by a segment from the point to
	// a point beyond the polygon's bounding box.
	static bool is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon) {
		int count = p_polygon.size();
		if (count < 3) {
			return false;
		}
		const Vector2 *points = p_polygon.ptr();
		Vector2 max_corner(-1e20, -1e20);
		Vector2 min_corner(1e20, 1e20);
		for (int i = 0; i < count; i++) {
			max_corner.x = MAX(points[i].x, max_corner.x);
			max_corner.y = MAX(points[i].y, max_corner.y);
			min_corner.x = MIN(points[i].x, min_corner.x);
			min_corner.y = MIN(points[i].y, min_corner.y);
		}
		// Odd factors keep the ray off the polygon's vertices in common cases.
		Vector2 far_point = max_corner + (max_corner - min_corner) * Vector2(1.221313, 1.512312);

		int crossings = 0;
		for (int i = 0; i < count; i++) {
			const Vector2 &from = points[i];
			const Vector2 &to = points[(i + 1) % count];
			if (segment_intersects_segment_2d(from, to, p_point, far_point, nullptr)) {
				crossings++;
			}
		}
		return crossings & 1;
	}

	// Convex pieces covering the polygon (Hertel-Mehlhorn partition of its
	// counterclockwise form); empty, with an error line, when it fails.
	static Vector<Vector<Vector2>> decompose_polygon_in_convex(Vector<Point2> polygon);

	// Boolean operation of a (subject) with b (clip polygon), even-odd filled;
	// with p_is_a_open, a is a polyline and the result its pieces.
	static Vector<Vector<Point2>> _polypaths_do_operation(PolyBooleanOperation p_op, const Vector<Point2> &p_polypath_a, const Vector<Point2> &p_polypath_b, bool p_is_a_open = false);
	// The path grown (delta > 0) or shrunk (delta < 0).
	static Vector<Vector<Point2>> _polypath_offset(const Vector<Point2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type);

	static Vector<Vector<Point2>> merge_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_UNION, p_polygon_a, p_polygon_b);
	}
	// a minus b.
	static Vector<Vector<Point2>> clip_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_DIFFERENCE, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Point2>> intersect_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_INTERSECTION, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Point2>> exclude_polygons_2d(const Vector<Point2> &p_polygon_a, const Vector<Point2> &p_polygon_b) {
		return _polypaths_do_operation(OPERATION_XOR, p_polygon_a, p_polygon_b);
	}
	static Vector<Vector<Point2>> clip_polyline_with_polygon_2d(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon) {
		return _polypaths_do_operation(OPERATION_DIFFERENCE, p_polyline, p_polygon, true);
	}
	static Vector<Vector<Point2>> intersect_polyline_with_polygon_2d(const Vector<Vector2> &p_polyline, const Vector<Vector2> &p_polygon) {
		return _polypaths_do_operation(OPERATION_INTERSECTION, p_polyline, p_polygon, true);
	}
	static Vector<Vector<Point2>> offset_polygon_2d(const Vector<Vector2> &p_polygon, real_t p_delta, PolyJoinType p_join_type) {
		return _polypath_offset(p_polygon, p_delta, p_join_type, END_POLYGON);
	}
	static Vector<Vector<Point2>> offset_polyline_2d(const Vector<Vector2> &p_polygon, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
		ERR_FAIL_COND_V_MSG(p_end_type == END_POLYGON, Vector<Vector<Point2>>(), "Attempt to offset a polyline like a polygon (use offset_polygon_2d instead).");
		return _polypath_offset(p_polygon, p_delta, p_join_type, p_end_type);
	}

	// Area of a planar polygon as a fan from its first point: right for
	// convex polygons. Zero for a null array or fewer than three points.
	static real_t find_polygon_area(const Vector3 *p_array, int p_num_points);

	// Sorts the points into a winding around their average, starting at the
	// top of the vertical through it, clockwise in a y-up frame; reversed
	// when p_clockwise is false.
	static void sort_polygon_winding(Vector<Vector2> &r_verts, bool p_clockwise = true);

private:
	// Shared by the 2D and 3D closest-point queries.
	template <class V>
	static V _closest_point_to_segment(const V &p_point, const V &p_s1, const V &p_s2, bool p_capped) {
		const V n = p_s2 - p_s1;
		const real_t l2 = n.length_squared();
		if (l2 < (real_t)1e-20) {
			return p_s1; // Both ends of the segment are the same point.
		}
		const real_t d = n.dot(p_point - p_s1) / l2;
		if (p_capped) {
			if (d <= 0.0f) {
				return p_s1;
			} else if (d >= 1.0f) {
				return p_s2;
			}
		}
		return p_s1 + n * d;
	}

public:
	// --- atlas and rectangle packing ---

	struct PackRectsResult {
		int32_t x = 0;
		int32_t y = 0;
		bool packed = false;
	};

	// Places every rectangle, trying atlas widths that are powers of two up
	// to 4096 and keeping the layout closest to square once raised to powers
	// of two. r_result gets one position per rectangle, in input order.
	static void make_atlas(const Vector<Size2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size);

	// Packs as many rectangles as fit into an atlas of fixed size; one
	// result per rectangle, in input order.
	static Vector<PackRectsResult> partial_pack_rects(const Vector<Vector2i> &p_sizes, const Size2i &p_atlas_size);
};

#endif // GEOMETRY_H
