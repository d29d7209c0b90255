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
