// Polygon operations and atlas packing of Geometry.

#include "core/math/geometry.h"

#include "core/list.h"
#include "core/math/delaunay_2d.h"
#include "core/math/poly_partition.h"
#include "core/math/triangulate.h"
#include "core/sort_array.h"

#include <clipper.hpp>
#include <stb_rect_pack.h>

#include <cmath>
#include <cstring>

// --- polygons ---

namespace {

// Fixed-point scale of the exchange with the polygon library: a resolution
// of 0.00001.
const real_t CLIPPER_SCALE = 100000.0;

// The polygon library throws (and the engine, built without exceptions,
// would stop) for any coordinate beyond its range, so every value is checked
// before it is handed over. 2^62 is the first double above that range.
const double CLIPPER_LIMIT = 4611686018427387904.0;

// Scales one coordinate: the single-precision product, widened to double.
inline double clipper_scaled(real_t p_value) {
	real_t scaled = p_value * CLIPPER_SCALE;
	return (double)scaled;
}

// Converts a path, truncating toward zero. Returns false when a coordinate
// is not finite or outside the library's range; r_max_abs gets the largest
// magnitude of the scaled coordinates.
bool path_to_clipper(const Vector<Point2> &p_path, ClipperLib::Path &r_path, double &r_max_abs) {
	int count = p_path.size();
	const Point2 *points = p_path.ptr();
	r_path.resize(count);
	double max_abs = 0;
	for (int i = 0; i < count; i++) {
		double x = clipper_scaled(points[i].x);
		double y = clipper_scaled(points[i].y);
		// Written so that NaN fails too.
		if (!(std::fabs(x) < CLIPPER_LIMIT && std::fabs(y) < CLIPPER_LIMIT)) {
			return false;
		}
		r_path[i] = ClipperLib::IntPoint((ClipperLib::cInt)x, (ClipperLib::cInt)y);
		max_abs = MAX(max_abs, MAX(std::fabs(x), std::fabs(y)));
	}
	r_max_abs = max_abs;
	return true;
}

Vector<Vector<Point2>> paths_from_clipper(const ClipperLib::Paths &p_paths) {
	Vector<Vector<Point2>> polypaths;
	if (polypaths.resize((int)p_paths.size()) != OK) {
		return Vector<Vector<Point2>>();
	}
	Vector<Point2> *out = polypaths.ptrw();
	for (size_t i = 0; i < p_paths.size(); i++) {
		const ClipperLib::Path &path = p_paths[i];
		Vector<Point2> polypath;
		if (polypath.resize((int)path.size()) != OK) {
			return Vector<Vector<Point2>>();
		}
		Point2 *w = polypath.ptrw();
		for (size_t j = 0; j < path.size(); j++) {
			w[j] = Point2((real_t)path[j].X / CLIPPER_SCALE, (real_t)path[j].Y / CLIPPER_SCALE);
		}
		out[i] = polypath;
	}
	return polypaths;
}

// Winding sort order: the top of the vertical through the centre first,
// then clockwise in a y-up frame.
struct WindingCompare {
	Vector2 center;

	bool operator()(const Vector2 &p_a, const Vector2 &p_b) const {
		Vector2 a = p_a - center;
		Vector2 b = p_b - center;
		if (a.x >= 0 && b.x < 0) {
			return true;
		}
		if (a.x < 0 && b.x >= 0) {
			return false;
		}
		if (a.x == 0 && b.x == 0) {
			if (a.y >= 0 || b.y >= 0) {
				return p_a.y > p_b.y;
			}
			return p_a.y < p_b.y;
		}
		real_t det = a.x * b.y - b.x * a.y;
		if (det < 0) {
			return true;
		}
		if (det > 0) {
			return false;
		}
		// On one ray from the centre: the farther point first.
		return a.length_squared() > b.length_squared();
	}
};

} // namespace

real_t Geometry::segment_intersects_circle(const Vector2 &p_from, const Vector2 &p_to, const Vector2 &p_circle_pos, real_t p_circle_radius) {
	const Vector2 line_vec = p_to - p_from;
	const Vector2 vec_to_line = p_from - p_circle_pos;

	// Quadratic in the fraction along the segment.
	const real_t a = line_vec.dot(line_vec);
	const real_t b = 2 * vec_to_line.dot(line_vec);
	const real_t c = vec_to_line.dot(vec_to_line) - p_circle_radius * p_circle_radius;
	if (a == 0) {
		return -1; // No length: the roots are undefined.
	}

	real_t sqrtterm = b * b - 4 * a * c;
	if (sqrtterm < 0) {
		return -1;
	}
	sqrtterm = Math::sqrt(sqrtterm);
	const real_t res1 = (-b - sqrtterm) / (2 * a);
	const real_t res2 = (-b + sqrtterm) / (2 * a);

	// The entry, else the exit of a segment starting inside.
	if (res1 >= 0 && res1 <= 1) {
		return res1;
	}
	if (res2 >= 0 && res2 <= 1) {
		return res2;
	}
	return -1;
}

real_t Geometry::get_closest_points_between_segments_2d(const Vector2 &p_p1, const Vector2 &p_q1, const Vector2 &p_p2, const Vector2 &p_q2, Vector2 &r_c1, Vector2 &r_c2) {
	const Vector2 d1 = p_q1 - p_p1;
	const Vector2 d2 = p_q2 - p_p2;
	const Vector2 r = p_p1 - p_p2;
	const real_t a = d1.dot(d1);
	const real_t e = d2.dot(d2);
	const real_t f = d2.dot(r);
	real_t s, t;
	if (a <= (real_t)CMP_EPSILON && e <= (real_t)CMP_EPSILON) {
		// Both segments are points.
		r_c1 = p_p1;
		r_c2 = p_p2;
		return Math::sqrt((r_c1 - r_c2).dot(r_c1 - r_c2));
	}
	if (a <= (real_t)CMP_EPSILON) {
		// The first segment is a point.
		s = 0;
		t = CLAMP(f / e, (real_t)0, (real_t)1);
	} else {
		const real_t c = d1.dot(r);
		if (e <= (real_t)CMP_EPSILON) {
			// The second segment is a point.
			t = 0;
			s = CLAMP(-c / a, (real_t)0, (real_t)1);
		} else {
			const real_t b = d1.dot(d2);
			const real_t denom = a * e - b * b;
			// Parallel segments (denom 0) take any s; 0 will do.
			s = denom != 0 ? CLAMP((b * f - c * e) / denom, (real_t)0, (real_t)1) : 0;
			t = (b * s + f) / e;
			if (t < 0) {
				t = 0;
				s = CLAMP(-c / a, (real_t)0, (real_t)1);
			} else if (t > 1) {
				t = 1;
				s = CLAMP((b - c) / a, (real_t)0, (real_t)1);
			}
		}
	}
	r_c1 = p_p1 + d1 * s;
	r_c2 = p_p2 + d2 * t;
	return Math::sqrt((r_c1 - r_c2).dot(r_c1 - r_c2));
}

Vector<int> Geometry::triangulate_polygon(const Vector<Vector2> &p_polygon) {
	Vector<int> triangles;
	if (!Triangulate::triangulate(p_polygon, triangles)) {
		return Vector<int>(); // Fail.
	}
	return triangles;
}

Vector<int> Geometry::triangulate_delaunay_2d(const Vector<Vector2> &p_points) {
	Vector<DelaunayTriangle> tr = delaunay_triangulate(p_points);
	Vector<int> triangles;
	if (triangles.resize(3 * tr.size()) != OK) {
		return Vector<int>();
	}
	int *w = triangles.ptrw();
	for (int i = 0; i < tr.size(); i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = tr[i].points[j];
		}
	}
	return triangles;
}

Vector<Point2> Geometry::convex_hull_2d(const Vector<Point2> &p_points) {
	Vector<Point2> sorted = p_points;
	const int n = sorted.size();
	int k = 0;
	Vector<Point2> hull;
	if (hull.resize(2 * n) != OK) {
		return Vector<Point2>();
	}
	sorted.sort();
	const Point2 *P = sorted.ptr();
	Point2 *H = hull.ptrw();

	// Positive when o, a, b turn counter-clockwise (y up).
	auto cross = [](const Point2 &o, const Point2 &a, const Point2 &b) {
		return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
	};

	// Lower hull.
	for (int i = 0; i < n; ++i) {
		while (k >= 2 && cross(H[k - 2], H[k - 1], P[i]) <= 0) {
			k--;
		}
		H[k++] = P[i];
	}

	// Upper hull.
	for (int i = n - 2, t = k + 1; i >= 0; i--) {
		while (k >= t && cross(H[k - 2], H[k - 1], P[i]) <= 0) {
			k--;
		}
		H[k++] = P[i];
	}

	hull.resize(k);
	return hull;
}

Vector<Vector<Vector2>> Geometry::decompose_polygon_in_convex(Vector<Point2> polygon) {
	Vector<Vector<Vector2>> decomp;
	List<PartitionPolygon> in_poly, out_poly;

	PartitionPolygon inp;
	inp.init(polygon.size());
	for (int i = 0; i < polygon.size(); i++) {
		inp.set_point(i, polygon[i]);
	}
	inp.set_orientation(PartitionPolygon::ORIENTATION_CCW);
	in_poly.push_back(inp);

	if (!PolyPartition::convex_partition_hm(in_poly, out_poly)) {
		ERR_PRINT("Convex decomposing failed!");
		return decomp;
	}

	decomp.resize(out_poly.size());
	Vector<Vector2> *w = decomp.ptrw();
	int idx = 0;
	for (List<PartitionPolygon>::Element *I = out_poly.front(); I; I = I->next()) {
		w[idx++] = I->get().get_points();
	}
	return decomp;
}

Vector<Vector<Point2>> Geometry::_polypaths_do_operation(PolyBooleanOperation p_op, const Vector<Point2> &p_polypath_a, const Vector<Point2> &p_polypath_b, bool p_is_a_open) {
	using namespace ClipperLib;

	ClipType op = ctUnion;
	switch (p_op) {
		case OPERATION_UNION:
			op = ctUnion;
			break;
		case OPERATION_DIFFERENCE:
			op = ctDifference;
			break;
		case OPERATION_INTERSECTION:
			op = ctIntersection;
			break;
		case OPERATION_XOR:
			op = ctXor;
			break;
	}

	Path path_a, path_b;
	double max_a = 0, max_b = 0;
	bool in_range = path_to_clipper(p_polypath_a, path_a, max_a) && path_to_clipper(p_polypath_b, path_b, max_b);
	ERR_FAIL_COND_V_MSG(!in_range, Vector<Vector<Point2>>(), "Point coordinates must be finite and below 4.6e13 in magnitude.");

	Clipper clp;
	clp.AddPath(path_a, ptSubject, !p_is_a_open);
	clp.AddPath(path_b, ptClip, true);

	Paths paths;
	if (p_is_a_open) {
		PolyTree tree;
		clp.Execute(op, tree, pftEvenOdd, pftEvenOdd);
		OpenPathsFromPolyTree(tree, paths);
	} else {
		clp.Execute(op, paths, pftEvenOdd, pftEvenOdd);
	}
	return paths_from_clipper(paths);
}

Vector<Vector<Point2>> Geometry::_polypath_offset(const Vector<Point2> &p_polypath, real_t p_delta, PolyJoinType p_join_type, PolyEndType p_end_type) {
	using namespace ClipperLib;

	JoinType jt = jtSquare;
	switch (p_join_type) {
		case JOIN_SQUARE:
			jt = jtSquare;
			break;
		case JOIN_ROUND:
			jt = jtRound;
			break;
		case JOIN_MITER:
			jt = jtMiter;
			break;
	}

	EndType et = etClosedPolygon;
	switch (p_end_type) {
		case END_POLYGON:
			et = etClosedPolygon;
			break;
		case END_JOINED:
			et = etClosedLine;
			break;
		case END_BUTT:
			et = etOpenButt;
			break;
		case END_SQUARE:
			et = etOpenSquare;
			break;
		case END_ROUND:
			et = etOpenRound;
			break;
	}

	Path path;
	double max_abs = 0;
	bool in_range = path_to_clipper(p_polypath, path, max_abs);
	double delta = clipper_scaled(p_delta);
	// Offset points lie within twice the offset of the path (a miter limit of
	// 2), and the library adds a margin of 10 around them; the factor 4 and
	// the slack leave room to spare.
	in_range = in_range && (max_abs + 4.0 * std::fabs(delta) + 1024.0 < CLIPPER_LIMIT);
	ERR_FAIL_COND_V_MSG(!in_range, Vector<Vector<Point2>>(), "Point coordinates and the offset must be finite, and the offset outline below 4.6e13 in magnitude.");

	ClipperOffset co(2.0, 0.25 * CLIPPER_SCALE);
	co.AddPath(path, jt, et);

	Paths paths;
	co.Execute(paths, delta);
	return paths_from_clipper(paths);
}

real_t Geometry::find_polygon_area(const Vector3 *p_array, int p_num_points) {
	if (!p_array || p_num_points < 3) {
		return 0.0;
	}
	real_t area = 0.0;
	for (int i = 1; i < p_num_points - 1; i++) {
		Vector3 e1 = p_array[i] - p_array[0];
		Vector3 e2 = p_array[i + 1] - p_array[0];
		area += e1.cross(e2).length();
	}
	return area * 0.5;
}

void Geometry::sort_polygon_winding(Vector<Vector2> &r_verts, bool p_clockwise) {
	int count = r_verts.size();
	if (count == 0) {
		return;
	}
	Vector2 center;
	for (int i = 0; i < count; i++) {
		center += r_verts[i];
	}
	center /= count;

	SortArray<Vector2, WindingCompare> sorter;
	sorter.compare.center = center;
	sorter.sort(r_verts.ptrw(), count);

	if (!p_clockwise) {
		r_verts.invert();
	}
}

// --- atlas and rectangle packing ---

namespace {

struct AtlasWork {
	Size2i size;
	Point2i pos;
	int idx = 0;
};

// Widest first.
struct AtlasWorkCompare {
	bool operator()(const AtlasWork &p_a, const AtlasWork &p_b) const {
		return p_a.size.width > p_b.size.width;
	}
};

struct AtlasLayout {
	Vector<AtlasWork> work;
	int max_w = 0;
	int max_h = 0;
};

// Largest atlas width tried.
const int ATLAS_MAX_WIDTH = 4096;
// Every layout is at most as tall as all rectangles stacked; bounding that
// keeps the heights from overflowing.
const int64_t ATLAS_MAX_TOTAL_HEIGHT = 0x7FFFFFFF;

} // namespace

void Geometry::make_atlas(const Vector<Size2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size) {
	ERR_FAIL_COND(p_rects.size() == 0);
	int64_t total_height = 0;
	for (int i = 0; i < p_rects.size(); i++) {
		ERR_FAIL_COND(p_rects[i].width <= 0);
		ERR_FAIL_COND(p_rects[i].height <= 0);
		total_height += p_rects[i].height;
	}
	ERR_FAIL_COND_MSG(total_height > ATLAS_MAX_TOTAL_HEIGHT, "The rectangles are too tall to be placed in one atlas.");

	Vector<AtlasWork> wrects;
	wrects.resize(p_rects.size());
	AtlasWork *wr = wrects.ptrw();
	for (int i = 0; i < p_rects.size(); i++) {
		wr[i].size = p_rects[i];
		wr[i].idx = i;
	}
	SortArray<AtlasWork, AtlasWorkCompare> sorter;
	sorter.sort(wr, wrects.size());
	int widest = wrects[0].size.width;
	// No width tried would hold the widest rectangle.
	ERR_FAIL_COND_MSG(widest > ATLAS_MAX_WIDTH, "Rectangles wider than 4096 can't be placed in an atlas.");

	Vector<AtlasLayout> results;
	LocalVector<int> skyline;
	for (int k = 0; k <= 12; k++) {
		int w = 1 << k;
		if (w < widest) {
			continue;
		}
		skyline.resize(w);
		for (int j = 0; j < w; j++) {
			skyline[j] = 0;
		}

		AtlasLayout layout;
		layout.work = wrects;
		AtlasWork *lw = layout.work.ptrw();
		int ofs = 0;
		int limit_h = 0;
		for (int j = 0; j < layout.work.size(); j++) {
			const Size2i &size = lw[j].size;
			if (ofs + size.width > w) {
				ofs = 0;
			}
			int from_y = 0;
			for (int c = 0; c < size.width; c++) {
				from_y = MAX(from_y, skyline[ofs + c]);
			}
			lw[j].pos = Point2i(ofs, from_y);
			int end_h = from_y + size.height;
			int end_w = ofs + size.width;
			if (ofs == 0) {
				limit_h = end_h;
			}
			for (int c = 0; c < size.width; c++) {
				skyline[ofs + c] = end_h;
			}
			layout.max_h = MAX(layout.max_h, end_h);
			layout.max_w = MAX(layout.max_w, end_w);
			// Past the row's first height, start a new column; otherwise the
			// next rectangle stacks on this one.
			if (ofs == 0 || end_h > limit_h) {
				ofs += size.width;
			}
		}
		results.push_back(layout);
	}

	int best = -1;
	real_t best_aspect = 1e20;
	for (int i = 0; i < results.size(); i++) {
		real_t h = next_power_of_2((uint32_t)results[i].max_h);
		real_t w = next_power_of_2((uint32_t)results[i].max_w);
		real_t aspect = h > w ? h / w : w / h;
		if (aspect < best_aspect) {
			best = i;
			best_aspect = aspect;
		}
	}
	ERR_FAIL_COND(best < 0);

	const AtlasLayout &chosen = results[best];
	r_result.resize(p_rects.size());
	Point2i *out = r_result.ptrw();
	for (int i = 0; i < chosen.work.size(); i++) {
		out[chosen.work[i].idx] = chosen.work[i].pos;
	}
	r_size = Size2i(chosen.max_w, chosen.max_h);
}

namespace {

// Beyond this the packing library's sums of positions and sizes overflow.
const int PACK_MAX_SIZE = 1 << 30;

} // namespace

Vector<Geometry::PackRectsResult> Geometry::partial_pack_rects(const Vector<Vector2i> &p_sizes, const Size2i &p_atlas_size) {
	Vector<PackRectsResult> ret;
	int count = p_sizes.size();
	if (ret.resize(count) != OK) {
		return Vector<PackRectsResult>();
	}
	bool valid_atlas = p_atlas_size.x > 0 && p_atlas_size.y > 0 && p_atlas_size.x <= PACK_MAX_SIZE && p_atlas_size.y <= PACK_MAX_SIZE;
	ERR_FAIL_COND_V_MSG(!valid_atlas, ret, "The atlas size must be positive and at most 2^30 on each side; nothing was packed.");
	if (count == 0) {
		return ret;
	}

	// One node per atlas column is what the library asks for to pack without
	// merging columns; but each placed rectangle takes one node and none is
	// needed beyond that, so one per rectangle packs identically while the
	// memory no longer grows with the atlas width.
	int node_count = MIN(p_atlas_size.x, count);
	LocalVector<stbrp_node> nodes;
	nodes.resize(node_count);
	memset(nodes.ptr(), 0, sizeof(stbrp_node) * node_count);

	stbrp_context context;
	stbrp_init_target(&context, p_atlas_size.x, p_atlas_size.y, nodes.ptr(), node_count);
	stbrp_setup_allow_out_of_mem(&context, 1); // Alignment 1: exact column positions.

	LocalVector<stbrp_rect> rects;
	rects.reserve(count);
	for (int i = 0; i < count; i++) {
		const Vector2i &size = p_sizes[i];
		// The library mistakes negative sizes for placeable ones.
		ERR_CONTINUE_MSG(size.x < 0 || size.y < 0, "Rectangle sizes can't be negative; that rectangle was not packed.");
		stbrp_rect rect;
		rect.id = i;
		rect.w = size.x;
		rect.h = size.y;
		rect.x = 0;
		rect.y = 0;
		rect.was_packed = 0;
		rects.push_back(rect);
	}

	if (rects.size() > 0) {
		stbrp_pack_rects(&context, rects.ptr(), rects.size());
	}

	PackRectsResult *w = ret.ptrw();
	for (uint32_t i = 0; i < rects.size(); i++) {
		PackRectsResult &r = w[rects[i].id];
		r.x = rects[i].x;
		r.y = rects[i].y;
		r.packed = rects[i].was_packed != 0;
	}
	return ret;
}
