#include "core/math/face3.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace math_test;

namespace {

// Triangle in the plane z = 0: A at the origin, B along x, C along y.
const Face3 XY(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0));

void expect_face(const Face3 &p_actual, const Face3 &p_expected, float p_tol = 1e-6f) {
	for (int i = 0; i < 3; i++) {
		expect_v3(p_actual.vertex[i], p_expected.vertex[i], p_tol);
	}
}

struct Split {
	Face3 faces[3];
	bool over[3] = { false, false, false };
	int count = 0;
};

Split split(const Face3 &p_face, const Plane &p_plane) {
	Split s;
	s.count = p_face.split_by_plane(p_plane, s.faces, s.over);
	return s;
}

} // namespace

TEST(Face3, PlaneWindingAndMeasures) {
	// Clockwise normal (A - C) x (A - B).
	const Plane cw = XY.get_plane();
	EXPECT_EQ(cw.normal, Vector3(0, 0, -1));
	EXPECT_EQ(cw.d, 0);
	EXPECT_EQ(XY.get_plane(COUNTERCLOCKWISE).normal, Vector3(0, 0, 1));
	const Face3 lifted(Vector3(0, 0, 3), Vector3(2, 0, 3), Vector3(0, 2, 3));
	EXPECT_EQ(lifted.get_plane(COUNTERCLOCKWISE), Plane(Vector3(0, 0, 1), 3));
	EXPECT_EQ(lifted.get_plane(), Plane(Vector3(0, 0, -1), -3));

	// Winding as seen from the origin.
	EXPECT_EQ(lifted.get_clock_dir(), CLOCKWISE);
	EXPECT_EQ(Face3(Vector3(0, 0, 3), Vector3(0, 2, 3), Vector3(2, 0, 3)).get_clock_dir(), COUNTERCLOCKWISE);
	EXPECT_EQ(XY.get_clock_dir(), CLOCKWISE); // The plane passes through the origin.

	EXPECT_EQ(XY.get_area(), 2);
	expect_v3(XY.get_median_point(), Vector3(2.0f / 3, 2.0f / 3, 0));
	EXPECT_EQ(lifted.get_aabb(), AABB(Vector3(0, 0, 3), Vector3(2, 2, 0)));

	EXPECT_FALSE(XY.is_degenerate());
	const Face3 line(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(3, 3, 3));
	EXPECT_TRUE(line.is_degenerate());
	EXPECT_EQ(line.get_plane().normal, Vector3());
	// The squared length of the normal against 1e-10.
	EXPECT_TRUE(Face3(Vector3(), Vector3(0.001f, 0, 0), Vector3(0, 0.001f, 0)).is_degenerate());
	EXPECT_FALSE(Face3(Vector3(), Vector3(0.01f, 0, 0), Vector3(0, 0.01f, 0)).is_degenerate());

	EXPECT_EQ(text(Face3(Vector3(1, 2, 3), Vector3(4.5f, 5, 6), Vector3(-7, 8, 9))), "1, 2, 3, 4.5, 5, 6, -7, 8, 9");
}

TEST(Face3, SideOf) {
	const Face3 lifted_by(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1));
	// XY's clockwise plane faces -z.
	EXPECT_EQ(XY.get_side_of(lifted_by), Face3::SIDE_UNDER);
	EXPECT_EQ(XY.get_side_of(lifted_by, COUNTERCLOCKWISE), Face3::SIDE_OVER);
	EXPECT_EQ(XY.get_side_of(Face3(Vector3(5, 5, 0.000009f), Vector3(1, 0, 0), Vector3(0, 3, -0.000009f))), Face3::SIDE_COPLANAR);
	EXPECT_EQ(XY.get_side_of(Face3(Vector3(5, 5, 0), Vector3(1, 0, 0), Vector3(0, 3, 2)), COUNTERCLOCKWISE), Face3::SIDE_OVER);
	EXPECT_EQ(XY.get_side_of(Face3(Vector3(5, 5, -1), Vector3(1, 0, 0), Vector3(0, 3, 2))), Face3::SIDE_SPANNING);
}

TEST(Face3, SplitByPlane) {
	const Plane x1(Vector3(1, 0, 0), 1); // The plane x = 1.

	// Entirely on one side: the triangle itself.
	Split s = split(Face3(Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(2, 1, 0)), x1);
	ASSERT_EQ(s.count, 1);
	expect_face(s.faces[0], Face3(Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(2, 1, 0)));
	EXPECT_TRUE(s.over[0]);
	s = split(Face3(Vector3(-2, 0, 0), Vector3(0, 0, 0), Vector3(-2, 1, 0)), x1);
	ASSERT_EQ(s.count, 1);
	EXPECT_FALSE(s.over[0]);

	// Lying in the plane: a copy for each side.
	const Face3 flat(Vector3(1, 0, 0), Vector3(1, 2, 0), Vector3(1, 0, 2));
	s = split(flat, x1);
	ASSERT_EQ(s.count, 2);
	expect_face(s.faces[0], flat);
	expect_face(s.faces[1], flat);
	EXPECT_TRUE(s.over[0]);
	EXPECT_FALSE(s.over[1]);

	// A and B above, C below: a quad above (A, B, crossing on BC,
	// crossing on CA), split as (p0, p1, p2) and (p2, p3, p0).
	const Face3 t(Vector3(2, 0, 0), Vector3(2, 2, 0), Vector3(0, 0, 0));
	s = split(t, x1);
	ASSERT_EQ(s.count, 3);
	const Vector3 bc(1, 1, 0), ca(1, 0, 0);
	expect_face(s.faces[0], Face3(Vector3(2, 0, 0), Vector3(2, 2, 0), bc));
	expect_face(s.faces[1], Face3(bc, ca, Vector3(2, 0, 0)));
	expect_face(s.faces[2], Face3(bc, Vector3(0, 0, 0), ca));
	EXPECT_TRUE(s.over[0]);
	EXPECT_TRUE(s.over[1]);
	EXPECT_FALSE(s.over[2]);
}

TEST(Face3, SplitWithAVertexInThePlane) {
	const Plane x1(Vector3(1, 0, 0), 1);

	// One vertex in the plane, the other two on opposite sides: one
	// triangle on each side, sharing the in-plane vertex and the crossing.
	ErrorCapture errors;
	const Face3 t(Vector3(1, 0, 0), Vector3(3, 2, 0), Vector3(-1, 2, 0));
	Split s = split(t, x1);
	ASSERT_EQ(s.count, 2);
	const Vector3 crossing(1, 2, 0);
	expect_face(s.faces[0], Face3(Vector3(1, 0, 0), Vector3(3, 2, 0), crossing));
	expect_face(s.faces[1], Face3(Vector3(1, 0, 0), crossing, Vector3(-1, 2, 0)));
	EXPECT_TRUE(s.over[0]);
	EXPECT_FALSE(s.over[1]);
	EXPECT_NEAR(s.faces[0].get_area() + s.faces[1].get_area(), t.get_area(), 1e-5f);

	// The same with the in-plane vertex in each position.
	for (int rot = 1; rot < 3; rot++) {
		const Face3 r(t.vertex[rot], t.vertex[(rot + 1) % 3], t.vertex[(rot + 2) % 3]);
		s = split(r, x1);
		ASSERT_EQ(s.count, 2) << rot;
		EXPECT_NE(s.over[0], s.over[1]);
		EXPECT_NEAR(s.faces[0].get_area() + s.faces[1].get_area(), t.get_area(), 1e-5f);
	}

	// One vertex in the plane, the others above: the triangle itself,
	// without a degenerate extra.
	s = split(Face3(Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 1, 0)), x1);
	ASSERT_EQ(s.count, 1);
	expect_face(s.faces[0], Face3(Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(2, 1, 0)));
	EXPECT_TRUE(s.over[0]);

	// Two vertices in the plane: the triangle on its side, nothing on the
	// other.
	s = split(Face3(Vector3(1, 0, 0), Vector3(1, 2, 0), Vector3(0, 1, 0)), x1);
	ASSERT_EQ(s.count, 1);
	EXPECT_FALSE(s.over[0]);
	EXPECT_EQ(errors.count(), 0u);
}

TEST(Face3, SplitKeepsTheAreaOfRandomTriangles) {
	std::mt19937 rng(1234);
	std::uniform_real_distribution<float> coord(-4, 4);
	const Plane plane(Vector3(1, 2, -2).normalized(), 0.5f);
	int spanning = 0;
	for (int n = 0; n < 300; n++) {
		Face3 f(Vector3(coord(rng), coord(rng), coord(rng)), Vector3(coord(rng), coord(rng), coord(rng)), Vector3(coord(rng), coord(rng), coord(rng)));
		if (n % 3 == 0) {
			// Put one vertex into the plane, each position in turn.
			f.vertex[(n / 3) % 3] = plane.project(f.vertex[(n / 3) % 3]);
		}
		if (f.is_degenerate()) {
			continue;
		}
		const Split s = split(f, plane);
		ASSERT_GE(s.count, 1);
		float above = 0, below = 0;
		for (int i = 0; i < s.count; i++) {
			const Face3 &part = s.faces[i];
			for (int k = 0; k < 3; k++) {
				const float d = plane.distance_to(part.vertex[k]);
				if (s.over[i]) {
					EXPECT_GT(d, -1e-4f);
				} else {
					EXPECT_LT(d, 1e-4f);
				}
			}
			(s.over[i] ? above : below) += part.get_area();
		}
		if (above > 0 && below > 0) {
			spanning++;
		}
		EXPECT_NEAR(above + below, f.get_area(), 1e-3f * f.get_area()) << n;
	}
	EXPECT_GT(spanning, 50);
}

TEST(Face3, SplitOfADegenerateTriangle) {
	ErrorCapture errors;
	Split s = split(Face3(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(3, 3, 3)), Plane(Vector3(1, 0, 0), 1));
	EXPECT_EQ(s.count, 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "split_by_plane");
	EXPECT_EQ(errors.last().file, "core/math/face3.cpp");
	EXPECT_EQ(errors.last().error, "Condition \"is_degenerate()\" is true. Returned: 0");
}

TEST(Face3, RayAndSegment) {
	Vector3 hit;
	EXPECT_TRUE(XY.intersects_ray(Vector3(0.5f, 0.5f, 5), Vector3(0, 0, -1), &hit));
	expect_v3(hit, Vector3(0.5f, 0.5f, 0));
	// Either face; no hit behind, parallel, outside or at the start.
	EXPECT_TRUE(XY.intersects_ray(Vector3(0.5f, 0.5f, -5), Vector3(0, 0, 2)));
	EXPECT_FALSE(XY.intersects_ray(Vector3(0.5f, 0.5f, 5), Vector3(0, 0, 1), &hit));
	EXPECT_FALSE(XY.intersects_ray(Vector3(0.5f, 0.5f, 5), Vector3(1, 0, 0)));
	EXPECT_FALSE(XY.intersects_ray(Vector3(1.5f, 1.5f, 5), Vector3(0, 0, -1)));
	EXPECT_FALSE(XY.intersects_ray(Vector3(0.5f, 0.5f, 0), Vector3(0, 0, -1)));

	EXPECT_TRUE(XY.intersects_segment(Vector3(0.5f, 0.25f, 2), Vector3(0.5f, 0.25f, -2), &hit));
	expect_v3(hit, Vector3(0.5f, 0.25f, 0));
	EXPECT_TRUE(XY.intersects_segment(Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, 0))); // Ends on it.
	EXPECT_FALSE(XY.intersects_segment(Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, 0.5f)));
}

TEST(Face3, OverlapWithABox) {
	const AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
	// Through the box.
	EXPECT_TRUE(Face3(Vector3(-1, 0.5f, -1), Vector3(2, 0.5f, -1), Vector3(0.5f, 0.5f, 2)).intersects_aabb(box));
	// Lying on the top face, its clockwise normal facing into the box:
	// touching counts.
	EXPECT_TRUE(Face3(Vector3(0.2f, 1, 0.2f), Vector3(0.2f, 1, 0.8f), Vector3(0.8f, 1, 0.2f)).intersects_aabb(box));
	// Its plane crosses the box but the triangle lies beside it on x.
	EXPECT_FALSE(Face3(Vector3(2, -1, 0.5f), Vector3(3, -1, 0.5f), Vector3(2, 2, 0.5f)).intersects_aabb(box));
	// In the plane z = 0.5, its bounds overlapping the box's corner (1, 1),
	// but beyond the diagonal x + y = 2.9: only the axis from a vertical box
	// edge crossed with the triangle's long edge separates them.
	EXPECT_FALSE(Face3(Vector3(0.9f, 2, 0.5f), Vector3(2, 0.9f, 0.5f), Vector3(2, 2, 0.5f)).intersects_aabb(box));
	EXPECT_TRUE(Face3(Vector3(0.5f, 1.2f, 0.5f), Vector3(1.2f, 0.5f, 0.5f), Vector3(2, 2, 0.5f)).intersects_aabb(box));
	// The plane misses the box.
	EXPECT_FALSE(Face3(Vector3(0, 0, 5), Vector3(1, 0, 5), Vector3(0, 1, 5)).intersects_aabb(box));
}

TEST(Face3, ProjectRangeAndSupport) {
	const Transform moved(Basis(), Vector3(0, 0, 10));
	real_t lo, hi;
	XY.project_range(Vector3(1, 1, 1).normalized(), moved, lo, hi);
	EXPECT_NEAR(lo, 10 / std::sqrt(3.0f), 1e-5f);
	EXPECT_NEAR(hi, 12 / std::sqrt(3.0f), 1e-5f);

	Vector3 points[3];
	int count = -1;
	// Along the face normal (clockwise: -z): the whole face.
	XY.get_support(Vector3(0, 0.1f, -1).normalized(), moved, points, &count, 3);
	ASSERT_EQ(count, 3);
	EXPECT_EQ(points[2], Vector3(0, 2, 10));
	XY.get_support(Vector3(0, 0, -1), moved, points, &count, 2);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(points[0], Vector3(0, 0, 10));
	EXPECT_EQ(points[1], Vector3(2, 0, 10));

	// Along -y: the edge A-B is perpendicular.
	XY.get_support(Vector3(0, -1, 0), moved, points, &count, 3);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(points[0], Vector3(0, 0, 10));
	EXPECT_EQ(points[1], Vector3(2, 0, 10));
	// Room for one point only: no write past it.
	Vector3 one[1];
	XY.get_support(Vector3(0, -1, 0), moved, one, &count, 1);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(one[0], Vector3(0, 0, 10));

	// Along +x: vertex B alone.
	XY.get_support(Vector3(1, 0.3f, 0).normalized(), moved, points, &count, 3);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(points[0], Vector3(2, 0, 10));

	// Nothing is written for max <= 0.
	count = -7;
	XY.get_support(Vector3(1, 0, 0), moved, points, &count, 0);
	EXPECT_EQ(count, -7);
}

TEST(Face3, ClosestPoint) {
	// Above the interior: the orthogonal projection.
	expect_v3(XY.get_closest_point_to(Vector3(0.5f, 0.5f, 3)), Vector3(0.5f, 0.5f, 0));
	// Beyond vertex B along A->B.
	expect_v3(XY.get_closest_point_to(Vector3(5, 0, 1)), Vector3(2, 0, 0));
	expect_v3(XY.get_closest_point_to(Vector3(-1, -1, 0)), Vector3(0, 0, 0));
	expect_v3(XY.get_closest_point_to(Vector3(0, 7, 0)), Vector3(0, 2, 0));
	// Beyond the edges.
	expect_v3(XY.get_closest_point_to(Vector3(1, -3, 0)), Vector3(1, 0, 0));
	expect_v3(XY.get_closest_point_to(Vector3(-3, 1, 0)), Vector3(0, 1, 0));
	expect_v3(XY.get_closest_point_to(Vector3(2, 2, 0)), Vector3(1, 1, 0), 1e-6f);
}

TEST(Face3, RandomPointInside) {
	Math::seed(42);
	const Vector3 first = XY.get_random_point_inside();
	Math::seed(42);
	EXPECT_EQ(XY.get_random_point_inside(), first);
	for (int i = 0; i < 200; i++) {
		const Vector3 p = XY.get_random_point_inside();
		EXPECT_GE(p.x, 0);
		EXPECT_GE(p.y, 0);
		EXPECT_LE(p.x + p.y, 2.00001f);
		EXPECT_EQ(p.z, 0);
	}
	// Two draws, in the order a then b.
	Math::seed(7);
	const float a = Math::random(0.0f, 1.0f);
	const float b = Math::random(0.0f, 1.0f);
	const Face3 f(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
	Math::seed(7);
	expect_v3(f.get_random_point_inside(), Vector3(MIN(a, b), MAX(a, b) - MIN(a, b), 1 - MAX(a, b)));
}
