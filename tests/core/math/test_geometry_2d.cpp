#include "core/math/geometry.h"
#include "core/math/poly_partition.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stb_rect_pack.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace math_test;

namespace {

typedef Vector<Vector<Point2>> Polygons;

Vector<Vector2> poly(std::initializer_list<Vector2> p_points) {
	Vector<Vector2> out;
	for (const Vector2 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

Vector<Vector2> rect_poly(real_t p_x0, real_t p_y0, real_t p_x1, real_t p_y1) {
	return poly({ Vector2(p_x0, p_y0), Vector2(p_x1, p_y0), Vector2(p_x1, p_y1), Vector2(p_x0, p_y1) });
}

// Comparable and printable forms for the assertions.
std::vector<Vector2> sv(const Vector<Vector2> &p_points) {
	return std::vector<Vector2>(p_points.ptr(), p_points.ptr() + p_points.size());
}

std::vector<int> sv(const Vector<int> &p_indices) {
	return std::vector<int>(p_indices.ptr(), p_indices.ptr() + p_indices.size());
}

std::vector<std::vector<Vector2>> sv(const Polygons &p_polygons) {
	std::vector<std::vector<Vector2>> out;
	for (int i = 0; i < p_polygons.size(); i++) {
		out.push_back(sv(p_polygons[i]));
	}
	return out;
}

std::string text_of(const Vector<Vector2> &p_poly) {
	std::string s;
	for (int i = 0; i < p_poly.size(); i++) {
		s += "(" + text(p_poly[i]) + ") ";
	}
	return s;
}

// Signed shoelace area: positive for counterclockwise in a y-up frame.
double signed_area(const Vector<Vector2> &p_poly) {
	double area = 0;
	for (int i = 0; i < p_poly.size(); i++) {
		const Vector2 &a = p_poly[i];
		const Vector2 &b = p_poly[(i + 1) % p_poly.size()];
		area += (double)a.x * b.y - (double)a.y * b.x;
	}
	return area / 2;
}

// The same ring of points in the same direction, from any starting point.
void expect_ring(const Vector<Vector2> &p_actual, const Vector<Vector2> &p_expected, float p_tol = 1e-6f) {
	ASSERT_EQ(p_actual.size(), p_expected.size()) << text_of(p_actual);
	int n = p_expected.size();
	for (int start = 0; start < n; start++) {
		bool match = true;
		for (int i = 0; i < n && match; i++) {
			match = (p_actual[(start + i) % n] - p_expected[i]).length() <= p_tol;
		}
		if (match) {
			return;
		}
	}
	ADD_FAILURE() << "got " << text_of(p_actual) << "expected the ring " << text_of(p_expected);
}

bool is_strictly_convex_ccw(const Vector<Vector2> &p_poly) {
	int n = p_poly.size();
	for (int i = 0; i < n; i++) {
		Vector2 a = p_poly[(i + n - 1) % n], b = p_poly[i], c = p_poly[(i + 1) % n];
		if ((b - a).cross(c - b) <= 0) {
			return false;
		}
	}
	return n >= 3;
}

int reflex_count_ccw(const Vector<Vector2> &p_poly) {
	int n = p_poly.size();
	int count = 0;
	for (int i = 0; i < n; i++) {
		Vector2 a = p_poly[(i + n - 1) % n], b = p_poly[i], c = p_poly[(i + 1) % n];
		count += (b - a).cross(c - b) < 0;
	}
	return count;
}

// Every point of a grid over the polygon's box (offset off the vertices'
// lines) lies in exactly one piece when it lies in the polygon, else in none.
void expect_exact_cover(const Vector<Vector2> &p_polygon, const Vector<Vector<Vector2>> &p_pieces, int p_steps = 97) {
	Rect2 box(p_polygon[0], Vector2());
	for (int i = 1; i < p_polygon.size(); i++) {
		box.expand_to(p_polygon[i]);
	}
	for (int i = 0; i < p_steps; i++) {
		for (int j = 0; j < p_steps; j++) {
			Vector2 p = box.position + box.size * Vector2((i + 0.37f) / p_steps, (j + 0.61f) / p_steps);
			int inside = 0;
			for (int k = 0; k < p_pieces.size(); k++) {
				inside += Geometry::is_point_in_polygon(p, p_pieces[k]);
			}
			ASSERT_EQ(inside, Geometry::is_point_in_polygon(p, p_polygon) ? 1 : 0) << "at " << text(p);
		}
	}
}

// Interiors overlap (touching edges do not count).
bool overlaps(const Rect2i &p_a, const Rect2i &p_b) {
	return p_a.position.x < p_b.position.x + p_b.size.x && p_b.position.x < p_a.position.x + p_a.size.x &&
	       p_a.position.y < p_b.position.y + p_b.size.y && p_b.position.y < p_a.position.y + p_a.size.y;
}

void expect_point_in(const Vector<Vector2> &p_points, const Vector2 &p_point) {
	for (int i = 0; i < p_points.size(); i++) {
		if (p_points[i] == p_point) {
			return;
		}
	}
	ADD_FAILURE() << text(p_point) << " is not one of " << text_of(p_points);
}

} // namespace

// Found by argument-dependent lookup; internal, so no other test's printer
// can clash with it.
static void PrintTo(const Vector2 &p_v, std::ostream *p_os) {
	*p_os << "(" << text(p_v) << ")";
}

// --- Crossing and containment ---

TEST(Geometry2D, SegmentIntersectsSegment) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	struct Case {
		Vector2 from_a, to_a, from_b, to_b;
		bool crosses;
		Vector2 at;
	} cases[] = {
		{ Vector2(0, 0), Vector2(2, 0), Vector2(1, -1), Vector2(1, 1), true, Vector2(1, 0) },
		// An end on segment a counts as the non-negative side.
		{ Vector2(0, 0), Vector2(2, 0), Vector2(1, 0), Vector2(1, -1), true, Vector2(1, 0) },
		{ Vector2(0, 0), Vector2(2, 0), Vector2(1, 0), Vector2(1, 1), false, Vector2() },
		// Oblique b: the crossing point is on both lines.
		{ Vector2(0, 0), Vector2(4, 4), Vector2(0, 4), Vector2(4, 0), true, Vector2(2, 2) },
		{ Vector2(0, 0), Vector2(2, 0), Vector2(0, 1), Vector2(2, 1), false, Vector2() },        // parallel
		{ Vector2(0, 0), Vector2(2, 0), Vector2(0, 0), Vector2(2, 0), false, Vector2() },        // collinear
		{ Vector2(1, 1), Vector2(1, 1), Vector2(0, 0), Vector2(2, 2), false, Vector2() },        // a has no length
		{ Vector2(0, 0), Vector2(2, 0), Vector2(3, -1), Vector2(3, 1), false, Vector2() },       // past a's end
		{ Vector2(0, 0), Vector2(2, 0), Vector2(-0.5, -1), Vector2(-0.5, 1), false, Vector2() }, // before a's start
		{ Vector2(0, 0), Vector2(2, 0), Vector2(2, -1), Vector2(2, 1), true, Vector2(2, 0) },    // at a's end
		{ Vector2(0, 0), Vector2(2, 0), Vector2(nan, -1), Vector2(1, 1), false, Vector2() },
		{ Vector2(0, 0), Vector2(nan, 0), Vector2(1, -1), Vector2(1, 1), false, Vector2() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(text(c.from_a) + " - " + text(c.to_a) + " / " + text(c.from_b) + " - " + text(c.to_b));
		Vector2 at(-7, -7);
		EXPECT_EQ(Geometry::segment_intersects_segment_2d(c.from_a, c.to_a, c.from_b, c.to_b, &at), c.crosses);
		if (c.crosses) {
			expect_v2(at, c.at, 1e-6f);
		} else {
			EXPECT_EQ(at, Vector2(-7, -7)); // Left alone.
		}
		EXPECT_EQ(Geometry::segment_intersects_segment_2d(c.from_a, c.to_a, c.from_b, c.to_b, nullptr), c.crosses);
	}
}

TEST(Geometry2D, PointInPolygon) {
	const Vector<Vector2> square = rect_poly(0, 0, 1, 1);
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(0.5, 0.5), square));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(1.5, 0.5), square));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0.5, -0.5), square));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0.5, 0.5), poly({ Vector2(0, 0), Vector2(1, 1) })));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0.5, 0.5), Vector<Vector2>()));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(std::nanf(""), 0.5), square));

	// Concave: the notch of an L is outside, both arms inside; the winding
	// does not matter.
	Vector<Vector2> l_shape = poly({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1), Vector2(1, 2), Vector2(0, 2) });
	for (int pass = 0; pass < 2; pass++) {
		EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(1.5, 0.5), l_shape));
		EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(0.5, 1.5), l_shape));
		EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(1.5, 1.5), l_shape));
		l_shape.invert();
	}

	// Even-odd: the overlap of a self-crossing outline is outside.
	Vector<Vector2> twice = poly({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 2), Vector2(0, 2), Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0.5, 0.5), twice));
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(1.5, 1.5), twice));
}

// --- Convex decomposition ---

TEST(Geometry2D, DecomposeConvexComesBackWholeCounterclockwise) {
	const Vector<Vector2> ccw = rect_poly(0, 0, 2, 1);
	Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(ccw);
	ASSERT_EQ(pieces.size(), 1);
	EXPECT_EQ(sv(pieces[0]), sv(ccw));

	Vector<Vector2> cw = ccw;
	cw.invert();
	pieces = Geometry::decompose_polygon_in_convex(cw);
	ASSERT_EQ(pieces.size(), 1);
	EXPECT_EQ(sv(pieces[0]), sv(ccw)); // Reversed into counterclockwise order.
}

TEST(Geometry2D, DecomposeConcaveIntoConvexPiecesThatCoverIt) {
	// An L, a comb and a star; each both ways round.
	std::vector<Vector<Vector2>> shapes;
	shapes.push_back(poly({ Vector2(0, 0), Vector2(2, 0), Vector2(2, 1), Vector2(1, 1), Vector2(1, 2), Vector2(0, 2) }));
	shapes.push_back(poly({ Vector2(0, 0), Vector2(7, 0), Vector2(7, 3), Vector2(6, 3), Vector2(6, 1), Vector2(5, 1), Vector2(5, 3), Vector2(4, 3),
	    Vector2(4, 1), Vector2(3, 1), Vector2(3, 3), Vector2(2, 3), Vector2(2, 1), Vector2(1, 1), Vector2(1, 3), Vector2(0, 3) }));
	Vector<Vector2> star;
	for (int i = 0; i < 14; i++) {
		real_t r = (i % 2) ? 0.35f : 1.0f;
		real_t a = i * (real_t)Math_PI / 7;
		star.push_back(Vector2(r * Math::cos(a), r * Math::sin(a)));
	}
	shapes.push_back(star);

	for (const Vector<Vector2> &shape : shapes) {
		for (int pass = 0; pass < 2; pass++) {
			Vector<Vector2> input = shape;
			if (pass) {
				input.invert();
			}
			SCOPED_TRACE(text_of(input));
			ErrorCapture errors;
			Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(input);
			EXPECT_EQ(errors.count(), 0u);
			ASSERT_GT(pieces.size(), 1);
			// Hertel-Mehlhorn keeps at most two diagonals per reflex corner.
			EXPECT_LE(pieces.size(), 2 * reflex_count_ccw(shape) + 1);
			double area = 0;
			for (int k = 0; k < pieces.size(); k++) {
				EXPECT_TRUE(is_strictly_convex_ccw(pieces[k])) << text_of(pieces[k]);
				for (int i = 0; i < pieces[k].size(); i++) {
					expect_point_in(shape, pieces[k][i]);
				}
				area += signed_area(pieces[k]);
			}
			EXPECT_NEAR(area, signed_area(shape), 1e-5);
			expect_exact_cover(shape, pieces);
		}
	}
}

TEST(Geometry2D, DecomposeTouchingOutline) {
	// Two squares joined at one corner, the outline passing through it twice.
	Vector<Vector2> bow = poly({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(2, 1), Vector2(2, 2), Vector2(1, 2), Vector2(1, 1), Vector2(0, 1) });
	ErrorCapture errors;
	Vector<Vector<Vector2>> pieces = Geometry::decompose_polygon_in_convex(bow);
	EXPECT_EQ(errors.count(), 0u);
	double area = 0;
	for (int k = 0; k < pieces.size(); k++) {
		EXPECT_TRUE(is_strictly_convex_ccw(pieces[k])) << text_of(pieces[k]);
		area += signed_area(pieces[k]);
	}
	EXPECT_NEAR(area, 2.0, 1e-6);
}

TEST(Geometry2D, DecomposeFailureReportsAndReturnsNothing) {
	const Vector<Vector2> failing[] = {
		// Crossing itself: clipping one ear leaves a clockwise triangle.
		poly({ Vector2(0, 0), Vector2(1, 1), Vector2(1, 0), Vector2(0, 1) }),
		// Too few points to be a polygon.
		Vector<Vector2>(),
		poly({ Vector2(0, 0), Vector2(1, 1) }),
	};
	for (const Vector<Vector2> &input : failing) {
		SCOPED_TRACE(text_of(input));
		ErrorCapture errors;
		EXPECT_EQ(Geometry::decompose_polygon_in_convex(input).size(), 0);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Convex decomposing failed!");
		EXPECT_EQ(errors.last().function, "decompose_polygon_in_convex");
	}
}

TEST(Geometry2D, PartitionPolygonOrientation) {
	PartitionPolygon p(rect_poly(0, 0, 1, 1));
	EXPECT_EQ(p.get_orientation(), PartitionPolygon::ORIENTATION_CCW);
	p.set_orientation(PartitionPolygon::ORIENTATION_CW);
	EXPECT_EQ(p.get_orientation(), PartitionPolygon::ORIENTATION_CW);
	EXPECT_EQ(p.get_point(0), Vector2(0, 1));

	// No area, no winding: left as it is.
	const Vector<Vector2> flat = poly({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) });
	PartitionPolygon f(flat);
	EXPECT_EQ(f.get_orientation(), PartitionPolygon::ORIENTATION_NONE);
	f.set_orientation(PartitionPolygon::ORIENTATION_CW);
	EXPECT_EQ(sv(f.get_points()), sv(flat));

	PartitionPolygon z;
	z.init(3);
	EXPECT_EQ(z.get_point_count(), 3);
	EXPECT_EQ(z.get_point(2), Vector2());
}

// --- Boolean operations ---

TEST(Geometry2D, ClipAndIntersectSquares) {
	const Vector<Vector2> square = rect_poly(0, 0, 10, 10);
	ErrorCapture errors;

	EXPECT_EQ(Geometry::clip_polygons_2d(square, rect_poly(-1, -1, 11, 11)).size(), 0);

	// A square inside: the outer polygon and its hole, wound oppositely.
	Polygons holed = Geometry::clip_polygons_2d(square, rect_poly(4, 4, 6, 6));
	ASSERT_EQ(holed.size(), 2);
	int outer = signed_area(holed[0]) > 0 ? 0 : 1;
	Vector<Vector2> expected_outer = square;
	Vector<Vector2> expected_hole = rect_poly(4, 4, 6, 6);
	expected_hole.invert();
	expect_ring(holed[outer], expected_outer);
	expect_ring(holed[1 - outer], expected_hole);

	Polygons both = Geometry::intersect_polygons_2d(rect_poly(0, 0, 2, 2), rect_poly(1, 1, 3, 3));
	ASSERT_EQ(both.size(), 1);
	expect_ring(both[0], rect_poly(1, 1, 2, 2));

	Polygons merged = Geometry::merge_polygons_2d(rect_poly(0, 0, 2, 2), rect_poly(1, 1, 3, 3));
	ASSERT_EQ(merged.size(), 1);
	EXPECT_EQ(merged[0].size(), 8);
	EXPECT_NEAR(signed_area(merged[0]), 7.0, 1e-6);

	// Two separate squares stay two polygons.
	EXPECT_EQ(Geometry::merge_polygons_2d(rect_poly(0, 0, 1, 1), rect_poly(5, 5, 6, 6)).size(), 2);

	Polygons excluded = Geometry::exclude_polygons_2d(rect_poly(0, 0, 2, 2), rect_poly(1, 1, 3, 3));
	double area = 0;
	for (int i = 0; i < excluded.size(); i++) {
		area += signed_area(excluded[i]);
	}
	EXPECT_NEAR(area, 6.0, 1e-6);

	// An unknown operation is a union.
	EXPECT_EQ(sv(Geometry::_polypaths_do_operation((Geometry::PolyBooleanOperation)7, rect_poly(0, 0, 2, 2), rect_poly(1, 1, 3, 3))), sv(merged));

	EXPECT_EQ(errors.count(), 0u);
}

TEST(Geometry2D, PolylineWithPolygon) {
	const Vector<Vector2> square = rect_poly(0, 0, 1, 1);
	const Vector<Vector2> line = poly({ Vector2(-1, 0.5), Vector2(2, 0.5) });

	Polygons inside = Geometry::intersect_polyline_with_polygon_2d(line, square);
	ASSERT_EQ(inside.size(), 1);
	ASSERT_EQ(inside[0].size(), 2);
	expect_point_in(inside[0], Vector2(0, 0.5));
	expect_point_in(inside[0], Vector2(1, 0.5));

	Polygons outside = Geometry::clip_polyline_with_polygon_2d(line, square);
	ASSERT_EQ(outside.size(), 2);
	std::vector<real_t> ends;
	for (int i = 0; i < outside.size(); i++) {
		ASSERT_EQ(outside[i].size(), 2);
		for (int j = 0; j < 2; j++) {
			EXPECT_EQ(outside[i][j].y, 0.5f);
			ends.push_back(outside[i][j].x);
		}
	}
	std::sort(ends.begin(), ends.end());
	EXPECT_EQ(ends, (std::vector<real_t>{ -1, 0, 1, 2 }));

	// A line missing the polygon is kept whole by the difference.
	Polygons missed = Geometry::clip_polyline_with_polygon_2d(poly({ Vector2(-1, 3), Vector2(2, 3) }), square);
	ASSERT_EQ(missed.size(), 1);
	EXPECT_EQ(missed[0].size(), 2);
}

TEST(Geometry2D, CoordinatesAreTruncatedTowardZero) {
	// 0.000019 becomes 1 unit of 0.00001 (not 2, as rounding would give),
	// and -0.000019 becomes -1.
	const Vector<Vector2> square = rect_poly(-0.000019f, -0.000019f, 0.000019f + 1, 1);
	Polygons same = Geometry::merge_polygons_2d(square, square);
	ASSERT_EQ(same.size(), 1);
	expect_ring(same[0], rect_poly(-0.00001f, -0.00001f, 1.00001f, 1), 0);
}

TEST(Geometry2D, BooleanRefusesCoordinatesOutOfRange) {
	const real_t inf = std::numeric_limits<real_t>::infinity();
	const Vector<Vector2> square = rect_poly(0, 0, 1, 1);
	const Vector2 bad_points[] = { Vector2(std::nanf(""), 0), Vector2(0, inf), Vector2(-inf, 0), Vector2(5e13, 0), Vector2(0, -1e30) };
	for (const Vector2 &bad : bad_points) {
		SCOPED_TRACE(text(bad));
		Vector<Vector2> broken = square;
		broken.set(2, bad);
		for (int side = 0; side < 2; side++) {
			ErrorCapture errors;
			Polygons result = side ? Geometry::intersect_polygons_2d(square, broken) : Geometry::intersect_polygons_2d(broken, square);
			EXPECT_EQ(result.size(), 0);
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().function, "_polypaths_do_operation");
			EXPECT_EQ(errors.last().error, "Condition \"!in_range\" is true. Returned: Vector<Vector<Point2>>()");
			EXPECT_EQ(errors.last().message, "Point coordinates must be finite and below 4.6e13 in magnitude.");
		}
	}

	// Just inside the range is handed over.
	ErrorCapture errors;
	Polygons far = Geometry::merge_polygons_2d(rect_poly(4e13f, 4e13f, 4.0001e13f, 4.0001e13f), square);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(far.size(), 2);
}

// --- Offsetting ---

TEST(Geometry2D, OffsetPolygon) {
	const Vector<Vector2> unit = rect_poly(0, 0, 1, 1);
	ErrorCapture errors;

	Polygons grown = Geometry::offset_polygon_2d(unit, 0.5, Geometry::JOIN_MITER);
	ASSERT_EQ(grown.size(), 1);
	expect_ring(grown[0], rect_poly(-0.5, -0.5, 1.5, 1.5));

	Polygons shrunk = Geometry::offset_polygon_2d(rect_poly(0, 0, 2, 2), -0.5, Geometry::JOIN_MITER);
	ASSERT_EQ(shrunk.size(), 1);
	expect_ring(shrunk[0], rect_poly(0.5, 0.5, 1.5, 1.5));

	// Shrunk away.
	EXPECT_EQ(Geometry::offset_polygon_2d(unit, -1, Geometry::JOIN_MITER).size(), 0);

	// Round corners: every point at the offset distance from the square,
	// more than the four corners.
	Polygons round = Geometry::offset_polygon_2d(unit, 10, Geometry::JOIN_ROUND);
	ASSERT_EQ(round.size(), 1);
	EXPECT_GT(round[0].size(), 8);
	for (int i = 0; i < round[0].size(); i++) {
		Vector2 p = round[0][i];
		Vector2 nearest(CLAMP(p.x, 0, 1), CLAMP(p.y, 0, 1));
		EXPECT_NEAR((p - nearest).length(), 10, 1e-4) << text(p);
	}

	// Square corners are cut off: neither the miter corner nor a round
	// point count.
	Polygons square = Geometry::offset_polygon_2d(unit, 0.5, Geometry::JOIN_SQUARE);
	ASSERT_EQ(square.size(), 1);
	EXPECT_EQ(square[0].size(), 8);

	// Unknown join and end types are square joins on a closed polygon.
	EXPECT_EQ(sv(Geometry::_polypath_offset(unit, 0.5, (Geometry::PolyJoinType)9, (Geometry::PolyEndType)9)), sv(square));
	EXPECT_EQ(errors.count(), 0u);
}

TEST(Geometry2D, OffsetPolyline) {
	const Vector<Vector2> line = poly({ Vector2(0, 0), Vector2(10, 0) });
	{
		ErrorCapture errors;
		EXPECT_EQ(Geometry::offset_polyline_2d(line, 1, Geometry::JOIN_SQUARE, Geometry::END_POLYGON).size(), 0);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "offset_polyline_2d");
		EXPECT_EQ(errors.last().file, "./core/math/geometry.h");
		EXPECT_EQ(errors.last().error, "Condition \"p_end_type == END_POLYGON\" is true. Returned: Vector<Vector<Point2>>()");
		EXPECT_EQ(errors.last().message, "Attempt to offset a polyline like a polygon (use offset_polygon_2d instead).");
	}

	ErrorCapture errors;
	Polygons butt = Geometry::offset_polyline_2d(line, 1, Geometry::JOIN_SQUARE, Geometry::END_BUTT);
	ASSERT_EQ(butt.size(), 1);
	expect_ring(butt[0], rect_poly(0, -1, 10, 1));

	Polygons square_end = Geometry::offset_polyline_2d(line, 1, Geometry::JOIN_SQUARE, Geometry::END_SQUARE);
	ASSERT_EQ(square_end.size(), 1);
	expect_ring(square_end[0], rect_poly(-1, -1, 11, 1));

	// A joined polyline is a closed ring of line: an open L joined becomes a
	// triangle outline with a hole.
	Polygons joined = Geometry::offset_polyline_2d(poly({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10) }), 1, Geometry::JOIN_MITER, Geometry::END_JOINED);
	EXPECT_EQ(joined.size(), 2);

	// A polyline can't be shrunk.
	EXPECT_EQ(Geometry::offset_polyline_2d(line, -1, Geometry::JOIN_SQUARE, Geometry::END_BUTT).size(), 0);
	EXPECT_EQ(errors.count(), 0u);
}

TEST(Geometry2D, OffsetRefusesOutOfRange) {
	const real_t inf = std::numeric_limits<real_t>::infinity();
	struct Case {
		Vector<Vector2> path;
		real_t delta;
	} cases[] = {
		{ rect_poly(0, 0, 1, 1), std::nanf("") },
		{ rect_poly(0, 0, 1, 1), inf },
		{ rect_poly(0, 0, 1, 1), -2e13f }, // The outline would leave the range.
		{ rect_poly(0, 0, 4.5e13f, 1), 1e12f },
		{ rect_poly(0, 0, inf, 1), 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(text_of(c.path) + " by " + std::to_string(c.delta));
		ErrorCapture errors;
		EXPECT_EQ(Geometry::offset_polygon_2d(c.path, c.delta, Geometry::JOIN_MITER).size(), 0);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "_polypath_offset");
		EXPECT_EQ(errors.last().error, "Condition \"!in_range\" is true. Returned: Vector<Vector<Point2>>()");
		EXPECT_EQ(errors.last().message, "Point coordinates and the offset must be finite, and the offset outline below 4.6e13 in magnitude.");
	}
}

// --- Area and winding ---

TEST(Geometry2D, FindPolygonArea) {
	const Vector3 square[] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) };
	EXPECT_EQ(Geometry::find_polygon_area(square, 4), 1);
	EXPECT_EQ(Geometry::find_polygon_area(square, 2), 0);
	EXPECT_EQ(Geometry::find_polygon_area(nullptr, 4), 0);
	// Either winding, any plane.
	const Vector3 tilted[] = { Vector3(0, 0, 0), Vector3(0, 3, 4), Vector3(2, 3, 4), Vector3(2, 0, 0) };
	EXPECT_NEAR(Geometry::find_polygon_area(tilted, 4), 10, 1e-5);
}

TEST(Geometry2D, SortPolygonWinding) {
	const Vector<Vector2> expected = poly({ Vector2(0, 1), Vector2(1, 0), Vector2(0, -1), Vector2(-1, 0) });
	Vector<Vector2> points = expected;
	Geometry::sort_polygon_winding(points, true);
	EXPECT_EQ(sv(points), sv(expected));

	Geometry::sort_polygon_winding(points, false);
	EXPECT_EQ(sv(points), sv(poly({ Vector2(-1, 0), Vector2(0, -1), Vector2(1, 0), Vector2(0, 1) })));

	// From any order, around the average (here (1, 1)); on one ray the
	// farther point comes first.
	points = poly({ Vector2(0, 0), Vector2(0.5, 0.5), Vector2(2, 2), Vector2(1, -0.5), Vector2(1.5, 1.5), Vector2(1, 2.5), Vector2(2, 0), Vector2(0, 2) });
	Geometry::sort_polygon_winding(points);
	EXPECT_EQ(sv(points), sv(poly({ Vector2(1, 2.5), Vector2(2, 2), Vector2(1.5, 1.5), Vector2(2, 0), Vector2(1, -0.5), Vector2(0, 0), Vector2(0.5, 0.5), Vector2(0, 2) })));

	Vector<Vector2> empty;
	Geometry::sort_polygon_winding(empty);
	EXPECT_EQ(empty.size(), 0);
}

// --- Atlas ---

TEST(Geometry2D, MakeAtlas) {
	Vector<Point2i> points;
	Size2i size;

	Vector<Size2i> one;
	one.push_back(Size2i(10, 10));
	Geometry::make_atlas(one, points, size);
	ASSERT_EQ(points.size(), 1);
	EXPECT_EQ(points[0], Point2i(0, 0));
	EXPECT_EQ(size, Size2i(10, 10));

	// Width 8 stacks the third square on the second and is the squarest.
	Vector<Size2i> three;
	for (int i = 0; i < 3; i++) {
		three.push_back(Size2i(4, 4));
	}
	Geometry::make_atlas(three, points, size);
	ASSERT_EQ(points.size(), 3);
	EXPECT_EQ(points[0], Point2i(0, 0));
	EXPECT_EQ(points[1], Point2i(4, 0));
	EXPECT_EQ(points[2], Point2i(4, 4));
	EXPECT_EQ(size, Size2i(8, 8));

	// Placed widest first, results in input order.
	Vector<Size2i> mixed;
	mixed.push_back(Size2i(2, 3));
	mixed.push_back(Size2i(8, 2));
	Geometry::make_atlas(mixed, points, size);
	ASSERT_EQ(points.size(), 2);
	EXPECT_EQ(points[1], Point2i(0, 0));
	EXPECT_EQ(points[0], Point2i(0, 2));
	EXPECT_EQ(size, Size2i(8, 5));
}

TEST(Geometry2D, MakeAtlasPlacesWithoutOverlap) {
	std::mt19937 rng(1234);
	for (int round = 0; round < 20; round++) {
		Vector<Size2i> rects;
		int n = 1 + rng() % 60;
		for (int i = 0; i < n; i++) {
			rects.push_back(Size2i(1 + rng() % 40, 1 + rng() % 40));
		}
		Vector<Point2i> points;
		Size2i size;
		Geometry::make_atlas(rects, points, size);
		ASSERT_EQ(points.size(), n);
		Size2i extent;
		for (int i = 0; i < n; i++) {
			Rect2i a(points[i], rects[i]);
			EXPECT_GE(a.position.x, 0);
			EXPECT_GE(a.position.y, 0);
			extent.x = MAX(extent.x, a.position.x + a.size.x);
			extent.y = MAX(extent.y, a.position.y + a.size.y);
			for (int j = i + 1; j < n; j++) {
				EXPECT_FALSE(overlaps(a, Rect2i(points[j], rects[j]))) << "rectangles " << i << " and " << j;
			}
		}
		EXPECT_EQ(size, extent);
	}
}

TEST(Geometry2D, MakeAtlasRefusesBadInput) {
	struct Case {
		std::vector<Size2i> rects;
		const char *error;
		const char *message;
	} cases[] = {
		{ {}, "Condition \"p_rects.size() == 0\" is true.", "" },
		{ { Size2i(4, 4), Size2i(0, 4) }, "Condition \"p_rects[i].width <= 0\" is true.", "" },
		{ { Size2i(4, -1) }, "Condition \"p_rects[i].height <= 0\" is true.", "" },
		// No width tried holds it.
		{ { Size2i(4097, 1) }, "Condition \"widest > ATLAS_MAX_WIDTH\" is true.", "Rectangles wider than 4096 can't be placed in an atlas." },
		// Stacked, the heights would overflow.
		{ { Size2i(4096, 0x40000000), Size2i(4096, 0x40000000) }, "Condition \"total_height > ATLAS_MAX_TOTAL_HEIGHT\" is true.", "The rectangles are too tall to be placed in one atlas." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.error);
		Vector<Size2i> rects;
		for (const Size2i &r : c.rects) {
			rects.push_back(r);
		}
		Vector<Point2i> points;
		points.push_back(Point2i(7, 7));
		Size2i size(3, 3);
		ErrorCapture errors;
		Geometry::make_atlas(rects, points, size);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "make_atlas");
		EXPECT_EQ(errors.last().error, c.error);
		EXPECT_EQ(errors.last().message, c.message);
		ASSERT_EQ(points.size(), 1);
		EXPECT_EQ(points[0], Point2i(7, 7));
		EXPECT_EQ(size, Size2i(3, 3));
	}

	// The widest and tallest accepted.
	Vector<Size2i> big;
	big.push_back(Size2i(4096, 0x7FFFFFFF));
	Vector<Point2i> points;
	Size2i size;
	ErrorCapture errors;
	Geometry::make_atlas(big, points, size);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(size, Size2i(4096, 0x7FFFFFFF));
}

// --- Partial packing ---

TEST(Geometry2D, PartialPackRects) {
	Vector<Vector2i> sizes;
	sizes.push_back(Vector2i(8, 8));
	sizes.push_back(Vector2i(8, 8)); // No room left.
	sizes.push_back(Vector2i(2, 2));
	sizes.push_back(Vector2i(11, 1)); // Wider than the atlas.
	ErrorCapture errors;
	Vector<Geometry::PackRectsResult> r = Geometry::partial_pack_rects(sizes, Vector2i(10, 10));
	EXPECT_EQ(errors.count(), 0u);
	ASSERT_EQ(r.size(), 4);
	EXPECT_TRUE(r[0].packed);
	EXPECT_FALSE(r[1].packed);
	EXPECT_TRUE(r[2].packed);
	EXPECT_FALSE(r[3].packed);
	EXPECT_EQ(Point2i(r[0].x, r[0].y), Point2i(0, 0));
	Rect2i a(r[0].x, r[0].y, 8, 8), b(r[2].x, r[2].y, 2, 2);
	EXPECT_FALSE(overlaps(a, b));
	EXPECT_TRUE(b.position.x >= 0 && b.position.y >= 0 && b.position.x + 2 <= 10 && b.position.y + 2 <= 10);

	// As large as the atlas fits an empty one.
	Vector<Vector2i> whole;
	whole.push_back(Vector2i(10, 10));
	r = Geometry::partial_pack_rects(whole, Vector2i(10, 10));
	ASSERT_EQ(r.size(), 1);
	EXPECT_TRUE(r[0].packed);

	EXPECT_EQ(Geometry::partial_pack_rects(Vector<Vector2i>(), Vector2i(10, 10)).size(), 0);

	// A very wide atlas costs no more memory than a narrow one.
	r = Geometry::partial_pack_rects(whole, Vector2i(1 << 30, 16));
	ASSERT_EQ(r.size(), 1);
	EXPECT_TRUE(r[0].packed);
	EXPECT_EQ(errors.count(), 0u);
}

TEST(Geometry2D, PartialPackMatchesOneNodePerColumn) {
	// The packer with one node per atlas column, as the library asks for,
	// places every rectangle where the engine does.
	std::mt19937 rng(99);
	for (int round = 0; round < 30; round++) {
		Vector2i atlas(16 + rng() % 100, 16 + rng() % 100);
		int n = 1 + rng() % 200;
		Vector<Vector2i> sizes;
		std::vector<stbrp_rect> rects(n);
		for (int i = 0; i < n; i++) {
			Vector2i s(rng() % 20, rng() % 20);
			sizes.push_back(s);
			rects[i] = stbrp_rect{ i, s.x, s.y, 0, 0, 0 };
		}
		std::vector<stbrp_node> nodes(atlas.x);
		stbrp_context context;
		stbrp_init_target(&context, atlas.x, atlas.y, nodes.data(), atlas.x);
		stbrp_pack_rects(&context, rects.data(), n);

		Vector<Geometry::PackRectsResult> r = Geometry::partial_pack_rects(sizes, atlas);
		ASSERT_EQ(r.size(), n);
		for (int i = 0; i < n; i++) {
			ASSERT_EQ(r[i].packed, rects[i].was_packed != 0) << "round " << round << " rect " << i;
			if (r[i].packed) {
				EXPECT_EQ(Point2i(r[i].x, r[i].y), Point2i(rects[i].x, rects[i].y)) << "round " << round << " rect " << i;
			}
		}
	}
}

TEST(Geometry2D, PartialPackRefusesBadSizes) {
	Vector<Vector2i> sizes;
	sizes.push_back(Vector2i(2, 2));
	const Vector2i bad_atlases[] = { Vector2i(0, 10), Vector2i(10, -1), Vector2i((1 << 30) + 1, 10) };
	for (const Vector2i &atlas : bad_atlases) {
		SCOPED_TRACE(text(atlas));
		ErrorCapture errors;
		Vector<Geometry::PackRectsResult> r = Geometry::partial_pack_rects(sizes, atlas);
		ASSERT_EQ(r.size(), 1);
		EXPECT_FALSE(r[0].packed);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "partial_pack_rects");
		EXPECT_EQ(errors.last().error, "Condition \"!valid_atlas\" is true. Returned: ret");
	}

	// A negative size is left out; the others are packed as usual.
	sizes.push_back(Vector2i(-3, 2));
	sizes.push_back(Vector2i(2, 2));
	ErrorCapture errors;
	Vector<Geometry::PackRectsResult> r = Geometry::partial_pack_rects(sizes, Vector2i(4, 4));
	ASSERT_EQ(r.size(), 3);
	EXPECT_TRUE(r[0].packed);
	EXPECT_FALSE(r[1].packed);
	EXPECT_TRUE(r[2].packed);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"size.x < 0 || size.y < 0\" is true. Continuing.");
	EXPECT_EQ(errors.last().message, "Rectangle sizes can't be negative; that rectangle was not packed.");
}

// --- circles, lines, closest points, winding, triangulation and hulls ---

TEST(Geometry2D, CircleTests) {
	EXPECT_TRUE(Geometry::is_point_in_circle(Vector2(1, 0), Vector2(0, 0), 1)); // On the circle.
	EXPECT_FALSE(Geometry::is_point_in_circle(Vector2(1.001f, 0), Vector2(0, 0), 1));

	const struct {
		const char *name;
		Vector2 from, to;
		real_t fraction;
	} cases[] = {
		{ "entry", Vector2(-2, 0), Vector2(2, 0), 0.25f },
		{ "exit when starting inside", Vector2(0, 0), Vector2(2, 0), 0.5f },
		{ "tangent", Vector2(-2, 1), Vector2(2, 1), 0.5f },
		{ "wholly inside", Vector2(-0.5f, 0), Vector2(0.5f, 0), -1 },
		{ "miss", Vector2(-2, 2), Vector2(2, 2), -1 },
		{ "stops short", Vector2(-4, 0), Vector2(-2, 0), -1 },
		{ "no length", Vector2(-2, 0), Vector2(-2, 0), -1 },
		{ "no length inside", Vector2(0, 0), Vector2(0, 0), -1 },
	};
	for (const auto &c : cases) {
		EXPECT_FLOAT_EQ(Geometry::segment_intersects_circle(c.from, c.to, Vector2(0, 0), 1), c.fraction) << c.name;
	}
}

TEST(Geometry2D, LineIntersectsLine) {
	Vector2 at;
	ASSERT_TRUE(Geometry::line_intersects_line_2d(Vector2(0, 0), Vector2(1, 1), Vector2(2, 0), Vector2(-1, 1), at));
	expect_v2(at, Vector2(1, 1));
	ASSERT_TRUE(Geometry::line_intersects_line_2d(Vector2(0, 5), Vector2(3, 0), Vector2(7, -1), Vector2(0, 0.5f), at));
	expect_v2(at, Vector2(7, 5));
	at = Vector2(-9, -9);
	EXPECT_FALSE(Geometry::line_intersects_line_2d(Vector2(0, 0), Vector2(1, 1), Vector2(0, 1), Vector2(2, 2), at));
	EXPECT_FALSE(Geometry::line_intersects_line_2d(Vector2(0, 0), Vector2(0, 0), Vector2(0, 1), Vector2(2, 2), at));
	EXPECT_FALSE(Geometry::line_intersects_line_2d(Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(1, 0.000009f), at));
	EXPECT_EQ(at, Vector2(-9, -9));
}

TEST(Geometry2D, ClosestPointsBetweenSegments) {
	const struct {
		const char *name;
		Vector2 p1, q1, p2, q2;
		Vector2 c1, c2;
		real_t distance;
	} cases[] = {
		{ "crossing", Vector2(0, 0), Vector2(2, 2), Vector2(0, 2), Vector2(2, 0), Vector2(1, 1), Vector2(1, 1), 0 },
		{ "parallel", Vector2(0, 0), Vector2(2, 0), Vector2(1, 1), Vector2(3, 1), Vector2(1, 0), Vector2(1, 1), 1 },
		{ "end to end", Vector2(0, 0), Vector2(1, 0), Vector2(2, 1), Vector2(2, 3), Vector2(1, 0), Vector2(2, 1), 1.4142135f },
		{ "both points", Vector2(1, 1), Vector2(1, 1), Vector2(4, 5), Vector2(4, 5), Vector2(1, 1), Vector2(4, 5), 5 },
		{ "first a point", Vector2(1, 3), Vector2(1, 3), Vector2(0, 0), Vector2(2, 0), Vector2(1, 3), Vector2(1, 0), 3 },
		{ "second a point", Vector2(0, 0), Vector2(2, 0), Vector2(5, 1), Vector2(5, 1), Vector2(2, 0), Vector2(5, 1), 3.1622777f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Vector2 c1, c2;
		EXPECT_FLOAT_EQ(Geometry::get_closest_points_between_segments_2d(c.p1, c.q1, c.p2, c.q2, c1, c2), c.distance);
		expect_v2(c1, c.c1);
		expect_v2(c2, c.c2);
	}
}

TEST(Geometry2D, PointInTriangleAndWinding) {
	const Vector2 a(0, 0), b(2, 0), c(0, 2);
	EXPECT_TRUE(Geometry::is_point_in_triangle(Vector2(0.5f, 0.5f), a, b, c));
	EXPECT_TRUE(Geometry::is_point_in_triangle(Vector2(0.5f, 0.5f), a, c, b));
	EXPECT_FALSE(Geometry::is_point_in_triangle(Vector2(3, 3), a, b, c));
	// On an edge: outside when the corners give positive products, inside
	// when they give negative ones.
	EXPECT_FALSE(Geometry::is_point_in_triangle(Vector2(1, 0), a, b, c));
	EXPECT_TRUE(Geometry::is_point_in_triangle(Vector2(1, 0), a, c, b));
	EXPECT_TRUE(Geometry::is_point_in_triangle(Vector2(7, -3), a, a, a));

	EXPECT_FALSE(Geometry::is_polygon_clockwise(rect_poly(0, 0, 1, 1)));
	EXPECT_TRUE(Geometry::is_polygon_clockwise(poly({ Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) })));
	EXPECT_FALSE(Geometry::is_polygon_clockwise(poly({ Vector2(0, 0), Vector2(0, 1) })));
	EXPECT_FALSE(Geometry::is_polygon_clockwise(poly({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) })));
}

TEST(Geometry2D, TriangulatePolygon) {
	EXPECT_EQ(sv(Geometry::triangulate_polygon(rect_poly(0, 0, 1, 1))), std::vector<int>({ 3, 0, 1, 1, 2, 3 }));
	EXPECT_EQ(sv(Geometry::triangulate_polygon(poly({ Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) }))), std::vector<int>({ 0, 3, 2, 2, 1, 0 }));
	// Self-crossing: the partial result is not handed on.
	EXPECT_EQ(Geometry::triangulate_polygon(poly({ Vector2(0, 0), Vector2(1, 1), Vector2(1, 0), Vector2(0, 1) })).size(), 0);
	EXPECT_EQ(Geometry::triangulate_polygon(poly({ Vector2(0, 0), Vector2(1, 1) })).size(), 0);
}

namespace {

// The incremental triangulation step by step as written, without the engine's
// circle caching, to compare orders with.
std::vector<int> reference_delaunay(const std::vector<Vector2> &p_points) {
	const int n = int(p_points.size());
	std::vector<Vector2> pts = p_points;
	Rect2 rect;
	for (int i = 0; i < n; i++) {
		if (i == 0) {
			rect.position = pts[i];
		} else {
			rect.expand_to(pts[i]);
		}
	}
	const real_t dm = MAX(rect.size.x, rect.size.y);
	const Vector2 mid = rect.position + rect.size * 0.5;
	pts.push_back(Vector2(mid.x - 20 * dm, mid.y - dm));
	pts.push_back(Vector2(mid.x, mid.y + 20 * dm));
	pts.push_back(Vector2(mid.x + 20 * dm, mid.y - dm));

	auto contains = [&](const std::array<int, 3> &t, const Vector2 &q) {
		const Vector2 p1 = pts[t[0]], p2 = pts[t[1]], p3 = pts[t[2]];
		const real_t ab = p1.x * p1.x + p1.y * p1.y, cd = p2.x * p2.x + p2.y * p2.y, ef = p3.x * p3.x + p3.y * p3.y;
		const real_t dx = p1.x * (p3.y - p2.y) + p2.x * (p1.y - p3.y) + p3.x * (p2.y - p1.y);
		const real_t dy = p1.y * (p3.x - p2.x) + p2.y * (p1.x - p3.x) + p3.y * (p2.x - p1.x);
		if (dx == 0 || dy == 0) {
			return false;
		}
		const Vector2 c((ab * (p3.y - p2.y) + cd * (p1.y - p3.y) + ef * (p2.y - p1.y)) / dx / 2, (ab * (p3.x - p2.x) + cd * (p1.x - p3.x) + ef * (p2.x - p1.x)) / dy / 2);
		return q.distance_squared_to(c) <= p1.distance_squared_to(c);
	};

	std::vector<std::array<int, 3>> tris = { { n, n + 1, n + 2 } };
	for (int j = 0; j < n; j++) {
		std::vector<std::array<int, 2>> edges;
		std::vector<std::array<int, 3>> kept;
		for (const auto &t : tris) {
			if (contains(t, pts[j])) {
				edges.push_back({ t[0], t[1] });
				edges.push_back({ t[1], t[2] });
				edges.push_back({ t[2], t[0] });
			} else {
				kept.push_back(t);
			}
		}
		tris = kept;
		std::vector<bool> bad(edges.size());
		for (size_t i = 0; i < edges.size(); i++) {
			for (size_t k = i + 1; k < edges.size(); k++) {
				const bool same = pts[edges[i][0]].is_equal_approx(pts[edges[k][0]]) && pts[edges[i][1]].is_equal_approx(pts[edges[k][1]]);
				const bool flipped = pts[edges[i][0]].is_equal_approx(pts[edges[k][1]]) && pts[edges[i][1]].is_equal_approx(pts[edges[k][0]]);
				if (same || flipped) {
					bad[i] = bad[k] = true;
				}
			}
		}
		for (size_t i = 0; i < edges.size(); i++) {
			if (!bad[i]) {
				tris.push_back({ edges[i][0], edges[i][1], j });
			}
		}
	}
	std::vector<int> out;
	for (const auto &t : tris) {
		if (t[0] < n && t[1] < n && t[2] < n) {
			out.insert(out.end(), t.begin(), t.end());
		}
	}
	return out;
}

} // namespace

TEST(Geometry2D, DelaunayDegenerateInputs) {
	EXPECT_EQ(Geometry::triangulate_delaunay_2d(Vector<Vector2>()).size(), 0);
	EXPECT_EQ(Geometry::triangulate_delaunay_2d(poly({ Vector2(1, 1) })).size(), 0);
	EXPECT_EQ(Geometry::triangulate_delaunay_2d(poly({ Vector2(1, 1), Vector2(2, 3) })).size(), 0);
	EXPECT_EQ(Geometry::triangulate_delaunay_2d(poly({ Vector2(0, 0), Vector2(1, 0), Vector2(2, 0) })).size(), 0);
	// Duplicates count as one position.
	Vector<int> dup = Geometry::triangulate_delaunay_2d(poly({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1), Vector2(0, 0) }));
	EXPECT_EQ(dup.size(), 3);
}

TEST(Geometry2D, DelaunayOrderAndEmptyCircles) {
	// One triangle: its corners as the fans leave them.
	std::vector<int> one = sv(Geometry::triangulate_delaunay_2d(poly({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) })));
	EXPECT_EQ(one, reference_delaunay({ Vector2(0, 0), Vector2(1, 0), Vector2(0, 1) }));
	ASSERT_EQ(one.size(), 3u);
	EXPECT_EQ(std::set<int>(one.begin(), one.end()), std::set<int>({ 0, 1, 2 }));

	std::mt19937 rng(77);
	for (int round = 0; round < 20; round++) {
		const int count = 3 + round * 7;
		std::vector<Vector2> points;
		Vector<Vector2> input;
		for (int i = 0; i < count; i++) {
			// A grid now and then: cocircular and collinear runs.
			Vector2 p = round % 3 == 0 ? Vector2(float(rng() % 6), float(rng() % 6)) : Vector2(float(rng() % 100000) / 997.0f, float(rng() % 100000) / 991.0f);
			points.push_back(p);
			input.push_back(p);
		}
		const Vector<Vector2> before = input;
		std::vector<int> got = sv(Geometry::triangulate_delaunay_2d(input));
		EXPECT_EQ(sv(input), sv(before));
		EXPECT_EQ(got, reference_delaunay(points)) << "round " << round;
		ASSERT_EQ(got.size() % 3, 0u);
		for (int idx : got) {
			EXPECT_GE(idx, 0);
			EXPECT_LT(idx, count);
		}
		if (round % 3 != 0) {
			// Random points: no point well inside any triangle's circle.
			for (size_t t = 0; t < got.size(); t += 3) {
				const Vector2 a = points[got[t]], b = points[got[t + 1]], c = points[got[t + 2]];
				const double d = 2 * (a.x * (double(b.y) - c.y) + b.x * (double(c.y) - a.y) + c.x * (double(a.y) - b.y));
				const double ux = ((a.x * double(a.x) + a.y * double(a.y)) * (b.y - c.y) + (b.x * double(b.x) + b.y * double(b.y)) * (c.y - a.y) + (c.x * double(c.x) + c.y * double(c.y)) * (a.y - b.y)) / d;
				const double uy = ((a.x * double(a.x) + a.y * double(a.y)) * (c.x - b.x) + (b.x * double(b.x) + b.y * double(b.y)) * (a.x - c.x) + (c.x * double(c.x) + c.y * double(c.y)) * (b.x - a.x)) / d;
				const double r2 = (a.x - ux) * (a.x - ux) + (a.y - uy) * (a.y - uy);
				for (const Vector2 &q : points) {
					EXPECT_GE((q.x - ux) * (q.x - ux) + (q.y - uy) * (q.y - uy), r2 * (1 - 1e-3)) << "round " << round;
				}
			}
		}
	}
}

TEST(Geometry2D, ConvexHull) {
	EXPECT_EQ(Geometry::convex_hull_2d(Vector<Vector2>()).size(), 0);
	EXPECT_EQ(sv(Geometry::convex_hull_2d(poly({ Vector2(3, 4) }))), std::vector<Vector2>({ Vector2(3, 4) }));
	EXPECT_EQ(sv(Geometry::convex_hull_2d(poly({ Vector2(2, 0), Vector2(0, 0), Vector2(1, 0) }))), std::vector<Vector2>({ Vector2(0, 0), Vector2(2, 0), Vector2(0, 0) }));
	const std::vector<Vector2> square = { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 0) };
	Vector<Vector2> shuffled = poly({ Vector2(1, 1), Vector2(0, 1), Vector2(0.5f, 0.5f), Vector2(1, 0), Vector2(0, 0), Vector2(1, 0), Vector2(0.5f, 0) });
	const Vector<Vector2> before = shuffled;
	EXPECT_EQ(sv(Geometry::convex_hull_2d(shuffled)), square);
	EXPECT_EQ(sv(shuffled), sv(before));
}
