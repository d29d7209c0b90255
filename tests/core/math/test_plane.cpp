#include "core/math/plane.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const Plane PLANE_YZ(1, 0, 0, 0);
const Plane PLANE_XZ(0, 1, 0, 0);
const Plane PLANE_XY(0, 0, 1, 0);

} // namespace

TEST(Plane, ConstructionAndNormalization) {
	EXPECT_EQ(Plane(Vector3(0, 0, 1), 2), Plane(0, 0, 1, 2));
	// Through three points: normal = cross(p1 - p3, p1 - p2).
	const Plane p(Vector3(0, 0, 3), Vector3(1, 0, 3), Vector3(0, 1, 3));
	EXPECT_EQ(p, Plane(0, 0, -1, -3));
	EXPECT_EQ(Plane(Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3)), Plane(0, 0, 0, 0));

	EXPECT_EQ(Plane(0, 0, 2, 4).normalized(), Plane(0, 0, 1, 2));
	EXPECT_EQ(Plane(0, 0, 0, 5).normalized(), Plane(0, 0, 0, 0));

	EXPECT_EQ(Plane(0, 2, 0, 3).center(), Vector3(0, 6, 0));
	EXPECT_EQ(Plane(0, 2, 0, 3).get_any_point(), Vector3(0, 6, 0));
	EXPECT_EQ(-Plane(0, 1, 0, 3), Plane(0, -1, 0, -3));
}

TEST(Plane, PointQueries) {
	const Plane p(0, 1, 0, 2);
	EXPECT_EQ(p.distance_to(Vector3(5, 5, 5)), 3.0f);
	EXPECT_EQ(p.distance_to(Vector3(0, 0, 0)), -2.0f);
	EXPECT_TRUE(p.is_point_over(Vector3(0, 2.5f, 0)));
	EXPECT_FALSE(p.is_point_over(Vector3(0, 2, 0)));
	EXPECT_TRUE(p.has_point(Vector3(9, 2.000009f, 1)));
	EXPECT_FALSE(p.has_point(Vector3(9, 2.0001f, 1)));
	EXPECT_TRUE(p.has_point(Vector3(9, 2.5f, 1), 0.5f));
	EXPECT_EQ(p.project(Vector3(4, 7, -1)), Vector3(4, 2, -1));
}

TEST(Plane, AnyPerpendicularNormal) {
	EXPECT_EQ(PLANE_XY.get_any_perpendicular_normal(), Vector3(1, 0, 0));
	EXPECT_EQ(PLANE_YZ.get_any_perpendicular_normal(), Vector3(0, 1, 0));
	const Plane tilted(Vector3(1, 1, 0).normalized(), 0);
	const Vector3 n = tilted.get_any_perpendicular_normal();
	EXPECT_NEAR(n.dot(tilted.normal), 0, 1e-6f);
	EXPECT_TRUE(n.is_normalized());
}

TEST(Plane, IntersectThreePlanes) {
	Vector3 r(9, 9, 9);
	EXPECT_TRUE(PLANE_YZ.intersect_3(PLANE_XZ, PLANE_XY, &r));
	EXPECT_EQ(r, Vector3(0, 0, 0));
	EXPECT_TRUE(Plane(1, 0, 0, 1).intersect_3(Plane(0, 1, 0, 2), Plane(0, 0, 1, 3), &r));
	EXPECT_EQ(r, Vector3(1, 2, 3));
	EXPECT_TRUE(PLANE_YZ.intersect_3(PLANE_XZ, PLANE_XY)); // No result asked for.

	r = Vector3(9, 9, 9);
	EXPECT_FALSE(PLANE_YZ.intersect_3(Plane(1, 0, 0, 5), PLANE_XY, &r));
	EXPECT_EQ(r, Vector3(9, 9, 9));
}

TEST(Plane, RayAndSegment) {
	Vector3 r(9, 9, 9);
	EXPECT_TRUE(PLANE_XZ.intersects_ray(Vector3(0, 1, 0), Vector3(0, -1, 0), &r));
	EXPECT_EQ(r, Vector3(0, 0, 0));
	r = Vector3(9, 9, 9);
	EXPECT_FALSE(PLANE_XZ.intersects_ray(Vector3(0, -1, 0), Vector3(0, -1, 0), &r)); // Behind.
	EXPECT_FALSE(PLANE_XZ.intersects_ray(Vector3(0, 1, 0), Vector3(1, 0, 0), &r));   // Parallel.
	EXPECT_EQ(r, Vector3(9, 9, 9));
	EXPECT_TRUE(PLANE_XZ.intersects_ray(Vector3(3, 2, 1), Vector3(1, -1, 0), &r));
	EXPECT_EQ(r, Vector3(5, 0, 1));

	// A segment ending exactly on the plane hits it (dist 1 <= 1.00001).
	EXPECT_TRUE(PLANE_XZ.intersects_segment(Vector3(0, 2, 0), Vector3(1, 0, 0), &r));
	EXPECT_EQ(r, Vector3(1, 0, 0));
	EXPECT_TRUE(PLANE_XZ.intersects_segment(Vector3(0, 2, 0), Vector3(0, -2, 0), &r));
	EXPECT_EQ(r, Vector3(0, 0, 0));
	r = Vector3(9, 9, 9);
	EXPECT_FALSE(PLANE_XZ.intersects_segment(Vector3(0, 2, 0), Vector3(0, 1, 0), &r));
	EXPECT_FALSE(PLANE_XZ.intersects_segment(Vector3(0, 1, 0), Vector3(5, 1, 0), &r));
	EXPECT_EQ(r, Vector3(9, 9, 9));
}

TEST(Plane, EqualityAndText) {
	EXPECT_TRUE(Plane(0, 1, 0, 100000).is_equal_approx(Plane(0, 1, 0, 100000.5f)));
	EXPECT_FALSE(Plane(0, 1, 0, 0).is_equal_approx(Plane(0, 1, 0.00002f, 0)));
	EXPECT_NE(Plane(0, 1, 0, 0), Plane(0, 1, 0, 0.00001f));
	EXPECT_EQ(text(Plane(0, 1, 0, -2.5f)), "0, 1, 0, -2.5");
}
