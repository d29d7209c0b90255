// Arbitrary points into the 2D geometry operations: boolean operations and
// offsetting through the polygon library, convex decomposition, ear-clipping
// and Delaunay triangulation, the convex hull, the crossing, containment,
// circle and closest-point tests, winding sort and both rectangle packers.
// Besides not crashing, results are checked against what the operations
// promise: convex pieces made of input points, finite library output,
// rectangles placed without overlap inside the reported size.

#include "core/error_macros.h"
#include "core/math/geometry.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int error_count = 0;

static void _count_error(void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
	error_count++;
}

// More points make the quadratic parts of the operations slow without
// finding more.
static const int MAX_POINTS = 300;

struct Reader {
	const uint8_t *data;
	size_t size;
	size_t pos = 0;

	bool has(size_t p_bytes) const { return size - pos >= p_bytes; }
	uint8_t byte() { return has(1) ? data[pos++] : 0; }
	int16_t i16() {
		uint16_t v = 0;
		if (has(2)) {
			v = (uint16_t)(data[pos] | (data[pos + 1] << 8));
			pos += 2;
		}
		return (int16_t)v;
	}
	int32_t i32() {
		uint32_t v = 0;
		if (has(4)) {
			memcpy(&v, data + pos, 4);
			pos += 4;
		}
		return (int32_t)v;
	}
	float f32() {
		float v = 0;
		if (has(4)) {
			memcpy(&v, data + pos, 4);
			pos += 4;
		}
		return v;
	}
};

// Raw floats reach NaN, infinities and huge values; a coarse grid reaches
// duplicates, collinear runs and touching edges.
static Vector2 _point(Reader &r, bool p_raw) {
	if (p_raw) {
		float x = r.f32();
		return Vector2(x, r.f32());
	}
	float x = r.i16() / 64.0f;
	return Vector2(x, r.i16() / 64.0f);
}

static Vector<Vector2> _path(Reader &r, bool p_raw, int p_max) {
	Vector<Vector2> path;
	size_t point_size = p_raw ? 8 : 4;
	while (path.size() < p_max && r.has(point_size)) {
		path.push_back(_point(r, p_raw));
	}
	return path;
}

static double _turn(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	return ((double)p_b.x - p_a.x) * ((double)p_c.y - p_b.y) - ((double)p_b.y - p_a.y) * ((double)p_c.x - p_b.x);
}

static void _check_finite(const Vector<Vector<Point2>> &p_paths) {
	for (int i = 0; i < p_paths.size(); i++) {
		for (int j = 0; j < p_paths[i].size(); j++) {
			FUZZ_CHECK(isfinite(p_paths[i][j].x) && isfinite(p_paths[i][j].y));
		}
	}
}

static bool _overlap(const Point2i &p_pa, const Size2i &p_sa, const Point2i &p_pb, const Size2i &p_sb) {
	return (int64_t)p_pa.x < (int64_t)p_pb.x + p_sb.x && (int64_t)p_pb.x < (int64_t)p_pa.x + p_sa.x &&
	       (int64_t)p_pa.y < (int64_t)p_pb.y + p_sb.y && (int64_t)p_pb.y < (int64_t)p_pa.y + p_sa.y;
}

static void _fuzz_boolean(Reader &r, uint8_t p_flags, bool p_raw) {
	int split = r.byte();
	Vector<Vector2> a = _path(r, p_raw, MIN(split, MAX_POINTS));
	Vector<Vector2> b = _path(r, p_raw, MAX_POINTS);
	Geometry::PolyBooleanOperation op = (Geometry::PolyBooleanOperation)((p_flags >> 1) % 5);
	bool open = p_flags & 0x40;
	_check_finite(Geometry::_polypaths_do_operation(op, a, b, open));
}

static void _fuzz_offset(Reader &r, uint8_t p_flags, bool p_raw) {
	float delta = r.f32();
	Geometry::PolyJoinType join = (Geometry::PolyJoinType)((p_flags >> 1) % 4);
	Geometry::PolyEndType end = (Geometry::PolyEndType)((p_flags >> 3) % 6);
	// Round joins and ends take points in proportion to the square root of
	// the offset: keep it to sizes a caller would use.
	if ((join == Geometry::JOIN_ROUND || end == Geometry::END_ROUND) && isfinite(delta)) {
		delta = fmodf(delta, 1000.0f);
	}
	Vector<Vector2> path = _path(r, p_raw, MAX_POINTS);
	_check_finite(Geometry::_polypath_offset(path, delta, join, end));
	if (end != Geometry::END_POLYGON) {
		_check_finite(Geometry::offset_polyline_2d(path, delta, join, end));
	}
}

static void _fuzz_decompose(Reader &r, bool p_raw) {
	Vector<Vector2> polygon = _path(r, p_raw, MAX_POINTS);
	int errors_before = error_count;
	Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(polygon);
	if (pieces.size() == 0) {
		FUZZ_CHECK(error_count == errors_before + 1);
		return;
	}
	for (int k = 0; k < pieces.size(); k++) {
		const Vector<Vector2> &piece = pieces[k];
		int n = piece.size();
		FUZZ_CHECK(n >= 3);
		for (int i = 0; i < n; i++) {
			FUZZ_CHECK(polygon.find(piece[i]) >= 0 || isnan(piece[i].x) || isnan(piece[i].y));
			// A polygon kept whole need not be convex (it may cross itself);
			// pieces cut from it must be. Only grid points are checked: their
			// turns are exact in double, so no rounding can flip one.
			if (pieces.size() > 1 && !p_raw) {
				FUZZ_CHECK(_turn(piece[(i + n - 1) % n], piece[i], piece[(i + 1) % n]) > 0);
			}
		}
	}
}

static void _fuzz_tests(Reader &r, bool p_raw) {
	Vector2 point = _point(r, p_raw);
	Vector<Vector2> polygon = _path(r, p_raw, MAX_POINTS);
	Geometry::is_point_in_polygon(point, polygon);
	for (int i = 0; i + 3 < polygon.size(); i += 4) {
		Vector2 at;
		if (Geometry::segment_intersects_segment_2d(polygon[i], polygon[i + 1], polygon[i + 2], polygon[i + 3], &at)) {
			FUZZ_CHECK(!isnan(at.x) && !isnan(at.y));
		}
	}
	Geometry::sort_polygon_winding(polygon, p_raw);
	Vector<Vector3> points3;
	for (int i = 0; i + 1 < polygon.size(); i += 2) {
		points3.push_back(Vector3(polygon[i].x, polygon[i].y, polygon[i + 1].x));
	}
	Geometry::find_polygon_area(points3.ptr(), points3.size());
}

static void _fuzz_triangulate(Reader &r, bool p_raw) {
	const Vector<Vector2> polygon = _path(r, p_raw, MAX_POINTS);
	const Vector<int> ear = Geometry::triangulate_polygon(polygon);
	FUZZ_CHECK(ear.size() % 3 == 0);
	for (int i = 0; i < ear.size(); i++) {
		FUZZ_CHECK(ear[i] >= 0 && ear[i] < polygon.size());
	}
	if (polygon.size() >= 3 && !p_raw && ear.size() > 0) {
		// A full cut of n corners is n - 2 triangles.
		FUZZ_CHECK(ear.size() == 3 * (polygon.size() - 2));
	}

	const Vector<Vector2> before = polygon;
	const Vector<int> delaunay = Geometry::triangulate_delaunay_2d(polygon);
	FUZZ_CHECK(delaunay.size() % 3 == 0);
	for (int i = 0; i < delaunay.size(); i++) {
		FUZZ_CHECK(delaunay[i] >= 0 && delaunay[i] < polygon.size());
	}
	for (int i = 0; i < polygon.size(); i++) {
		FUZZ_CHECK(memcmp(&before[i], &polygon[i], sizeof(Vector2)) == 0);
	}
}

static void _fuzz_hull(Reader &r, bool p_raw) {
	const Vector<Vector2> points = _path(r, p_raw, MAX_POINTS);
	const Vector<Vector2> hull = Geometry::convex_hull_2d(points);
	FUZZ_CHECK((points.size() == 0) == (hull.size() == 0));
	FUZZ_CHECK(hull.size() <= 2 * points.size());
	bool finite = true;
	for (int i = 0; i < points.size(); i++) {
		finite = finite && isfinite(points[i].x) && isfinite(points[i].y);
	}
	if (!finite) {
		return;
	}
	if (!p_raw) {
		// Raw floats may overflow the turn test, which then keeps points.
		FUZZ_CHECK(hull.size() <= points.size() + 1);
	}
	for (int i = 0; i < hull.size(); i++) {
		FUZZ_CHECK(points.find(hull[i]) >= 0);
	}
	if (points.size() >= 2) {
		FUZZ_CHECK(hull[0] == hull[hull.size() - 1]);
	}
}

static void _fuzz_point_queries(Reader &r, bool p_raw) {
	const Vector<Vector2> p = _path(r, p_raw, 8);
	if (p.size() < 4) {
		return;
	}
	const float radius = p_raw ? r.f32() : r.i16() / 64.0f;
	const real_t fraction = Geometry::segment_intersects_circle(p[0], p[1], p[2], radius);
	FUZZ_CHECK(fraction == -1 || (fraction >= 0 && fraction <= 1));
	Geometry::is_point_in_circle(p[0], p[1], radius);
	Vector2 at;
	Geometry::line_intersects_line_2d(p[0], p[1], p[2], p[3], at);
	Vector2 c1, c2;
	Geometry::get_closest_points_between_segments_2d(p[0], p[1], p[2], p[3], c1, c2);
	Geometry::get_closest_point_to_segment_2d(p[0], p[1], p[2]);
	Geometry::get_closest_point_to_segment_uncapped_2d(p[0], p[1], p[2]);
	Geometry::is_point_in_triangle(p[0], p[1], p[2], p[3]);
	Geometry::is_polygon_clockwise(p);
}

static void _fuzz_atlas(Reader &r) {
	Vector<Size2i> rects;
	while (rects.size() < MAX_POINTS && r.has(4)) {
		// Mostly small sizes, sometimes anything.
		int w = r.i16();
		int h = r.i16();
		if ((w & 0x4000) && r.has(4)) {
			h = r.i32();
		}
		rects.push_back(Size2i(w % 5000, h));
	}
	Vector<Point2i> points;
	Size2i size(-1, -1);
	int errors_before = error_count;
	Geometry::make_atlas(rects, points, size);
	if (error_count != errors_before) {
		FUZZ_CHECK(points.size() == 0 && size == Size2i(-1, -1));
		return;
	}
	FUZZ_CHECK(points.size() == rects.size());
	int64_t max_x = 0, max_y = 0;
	for (int i = 0; i < rects.size(); i++) {
		FUZZ_CHECK(points[i].x >= 0 && points[i].y >= 0);
		max_x = MAX(max_x, (int64_t)points[i].x + rects[i].x);
		max_y = MAX(max_y, (int64_t)points[i].y + rects[i].y);
		for (int j = i + 1; j < rects.size(); j++) {
			FUZZ_CHECK(!_overlap(points[i], rects[i], points[j], rects[j]));
		}
	}
	FUZZ_CHECK(max_x == size.x && max_y == size.y);
}

static void _fuzz_pack(Reader &r) {
	Size2i atlas(r.i16(), r.i16());
	Vector<Vector2i> sizes;
	while (sizes.size() < MAX_POINTS && r.has(2)) {
		int8_t w = (int8_t)r.byte();
		sizes.push_back(Vector2i(w, (int8_t)r.byte()));
	}
	Vector<Geometry::PackRectsResult> result = Geometry::partial_pack_rects(sizes, atlas);
	FUZZ_CHECK(result.size() == sizes.size());
	for (int i = 0; i < result.size(); i++) {
		if (!result[i].packed) {
			continue;
		}
		const Vector2i &s = sizes[i];
		FUZZ_CHECK(s.x >= 0 && s.y >= 0);
		if (s.x == 0 || s.y == 0) {
			continue;
		}
		FUZZ_CHECK(result[i].x >= 0 && result[i].y >= 0 && result[i].x + s.x <= atlas.x && result[i].y + s.y <= atlas.y);
		for (int j = i + 1; j < result.size(); j++) {
			if (result[j].packed && sizes[j].x > 0 && sizes[j].y > 0) {
				FUZZ_CHECK(!_overlap(Point2i(result[i].x, result[i].y), s, Point2i(result[j].x, result[j].y), sizes[j]));
			}
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		static ErrorHandlerList counter;
		counter.errfunc = _count_error;
		add_error_handler(&counter);
		initialised = true;
	}
	if (p_size < 2 || p_size > 4096) {
		return 0;
	}

	Reader r = { p_data, p_size };
	uint8_t which = r.byte();
	uint8_t flags = r.byte();
	bool raw = flags & 1;
	switch (which % 9) {
		case 0:
			_fuzz_boolean(r, flags, raw);
			break;
		case 1:
			_fuzz_offset(r, flags, raw);
			break;
		case 2:
			_fuzz_decompose(r, raw);
			break;
		case 3:
			_fuzz_tests(r, raw);
			break;
		case 4:
			_fuzz_atlas(r);
			break;
		case 5:
			_fuzz_pack(r);
			break;
		case 6:
			_fuzz_triangulate(r, raw);
			break;
		case 7:
			_fuzz_hull(r, raw);
			break;
		case 8:
			_fuzz_point_queries(r, raw);
			break;
	}
	return 0;
}
