#include "core/math/aabb.h"

#include "core/vector.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void expect_vec(const Vector3 &p_actual, const Vector3 &p_expected, float p_tolerance = 1e-6f) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance) << text(p_actual);
}

const AABB unit(Vector3(0, 0, 0), Vector3(1, 1, 1));

} // namespace

TEST(AABB, BordersAreInsideButTouchingBoxesDoNotIntersect) {
	EXPECT_TRUE(unit.has_point(Vector3(1, 1, 1)));
	EXPECT_TRUE(unit.has_point(Vector3(0, 0, 0)));
	EXPECT_FALSE(unit.has_point(Vector3(0.5f, 1.01f, 0.5f)));

	const AABB right(Vector3(1, 0, 0), Vector3(1, 1, 1));
	EXPECT_FALSE(unit.intersects(right));
	EXPECT_EQ(unit.intersection(right), AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	EXPECT_TRUE(unit.intersects(AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 1))));
	EXPECT_EQ(unit.intersection(AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 1))), AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f)));
	EXPECT_EQ(unit.intersection(AABB(Vector3(3, 0, 0), Vector3(1, 1, 1))), AABB());

	EXPECT_FALSE(unit.encloses(unit));
	EXPECT_TRUE(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)).encloses(unit));
}

TEST(AABB, AreaFlagsAndCenter) {
	const AABB box(Vector3(1, 2, 3), Vector3(2, 3, 4));
	EXPECT_EQ(box.get_area(), 24.0f);
	EXPECT_EQ(box.get_center(), Vector3(2, 3.5f, 5));
	EXPECT_FALSE(box.has_no_area());
	EXPECT_TRUE(AABB(Vector3(), Vector3(1, 0, 1)).has_no_area());
	EXPECT_FALSE(AABB(Vector3(), Vector3(1, 0, 1)).has_no_surface());
	EXPECT_TRUE(AABB(Vector3(), Vector3(0, -1, 0)).has_no_surface());
}

TEST(AABB, MergeExpandGrowAbs) {
	EXPECT_EQ(unit.merge(AABB(Vector3(2, -1, 0), Vector3(1, 1, 1))), AABB(Vector3(0, -1, 0), Vector3(3, 2, 1)));
	AABB m = unit;
	m.merge_with(AABB(Vector3(-1, 0, 0), Vector3(1, 1, 3)));
	EXPECT_EQ(m, AABB(Vector3(-1, 0, 0), Vector3(2, 1, 3)));

	EXPECT_EQ(unit.expand(Vector3(2, -1, 0.5f)), AABB(Vector3(0, -1, 0), Vector3(2, 2, 1)));
	AABB e = unit;
	e.expand_to(Vector3(-1, 0.5f, 3));
	EXPECT_EQ(e, AABB(Vector3(-1, 0, 0), Vector3(2, 1, 3)));

	EXPECT_EQ(unit.grow(1), AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)));
	EXPECT_EQ(AABB(Vector3(1, 1, 1), Vector3(-2, 3, -1)).abs(), AABB(Vector3(-1, 1, 0), Vector3(2, 3, 1)));
}

TEST(AABB, LongestAndShortestAxis) {
	const struct {
		Vector3 size;
		int longest;
		int shortest;
	} cases[] = {
		{ Vector3(2, 2, 1), 0, 2 },
		{ Vector3(1, 2, 2), 1, 0 },
		{ Vector3(1, 1, 1), 0, 0 },
		{ Vector3(2, 1, 1), 0, 1 },
		{ Vector3(1, 2, 3), 2, 0 },
		{ Vector3(3, 2, 1), 0, 2 },
	};
	for (const auto &c : cases) {
		const AABB box(Vector3(), c.size);
		EXPECT_EQ(box.get_longest_axis_index(), c.longest) << text(c.size);
		EXPECT_EQ(box.get_shortest_axis_index(), c.shortest) << text(c.size);
		Vector3 axis;
		axis[c.longest] = 1;
		EXPECT_EQ(box.get_longest_axis(), axis);
		EXPECT_EQ(box.get_longest_axis_size(), c.size[c.size.max_axis()]);
		EXPECT_EQ(box.get_shortest_axis_size(), c.size[c.shortest]);
	}
}

TEST(AABB, SupportEndpointsAndEdges) {
	EXPECT_EQ(unit.get_support(Vector3(1, 1, 1)), Vector3(0, 0, 0));
	EXPECT_EQ(unit.get_support(Vector3(-1, -1, -1)), Vector3(1, 1, 1));
	EXPECT_EQ(unit.get_support(Vector3(0, 0, 0)), Vector3(1, 1, 1));
	EXPECT_EQ(unit.get_support(Vector3(1, -1, 0)), Vector3(0, 1, 1));

	const AABB box(Vector3(1, 2, 3), Vector3(10, 20, 30));
	EXPECT_EQ(box.get_endpoint(0), Vector3(1, 2, 3));
	EXPECT_EQ(box.get_endpoint(5), Vector3(11, 2, 33));
	EXPECT_EQ(box.get_endpoint(2), Vector3(1, 22, 3));
	EXPECT_EQ(box.get_endpoint(7), Vector3(11, 22, 33));

	Vector3 from, to;
	box.get_edge(0, from, to);
	EXPECT_EQ(from, Vector3(11, 2, 3));
	EXPECT_EQ(to, Vector3(1, 2, 3));
	box.get_edge(6, from, to);
	EXPECT_EQ(from, Vector3(11, 22, 33));
	EXPECT_EQ(to, Vector3(1, 22, 33));
	box.get_edge(11, from, to);
	EXPECT_EQ(from, Vector3(11, 2, 33));
	EXPECT_EQ(to, Vector3(11, 22, 33));
	// Each edge runs along exactly one axis and joins two corners.
	for (int i = 0; i < 12; i++) {
		box.get_edge(i, from, to);
		const Vector3 d = (to - from).abs();
		EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << i;
	}

	ErrorCapture errors;
	EXPECT_EQ(box.get_endpoint(8), Vector3());
	from = Vector3(7, 7, 7);
	box.get_edge(12, from, to);
	EXPECT_EQ(from, Vector3(7, 7, 7));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].function, "get_endpoint");
	EXPECT_EQ(errors.records[0].file, "./core/math/aabb.h");
	EXPECT_EQ(errors.records[0].error, "Method failed. Returning: Vector3()");
	EXPECT_EQ(errors.records[1].function, "get_edge");
	EXPECT_EQ(errors.records[1].file, "core/math/aabb.cpp");
	EXPECT_EQ(errors.records[1].error, "Index p_edge = 12 is out of bounds (12 = 12).");
}

TEST(AABB, RaySegmentAndPlane) {
	EXPECT_TRUE(unit.intersects_ray(Vector3(-1, 0.5f, 0.5f), Vector3(1, 0, 0)));
	EXPECT_FALSE(unit.intersects_ray(Vector3(-1, 0.5f, 0.5f), Vector3(-1, 0, 0))); // Pointing away.
	EXPECT_FALSE(unit.intersects_ray(Vector3(-1, 2, 0.5f), Vector3(1, 0, 0)));     // Parallel, outside.
	EXPECT_TRUE(unit.intersects_ray(Vector3(0.5f, 0.5f, 0.5f), Vector3(0, 0, 1))); // From inside.
	EXPECT_FALSE(unit.intersects_ray(Vector3(-1, -1, 0.5f), Vector3(1, 3, 0)));
	Vector3 clip, normal;
	EXPECT_TRUE(unit.intersects_ray(Vector3(0.5f, 5, 0.5f), Vector3(0, -2, 0), &clip, &normal));
	expect_vec(clip, Vector3(0.5f, 1, 0.5f));
	EXPECT_EQ(normal, Vector3(0, 1, 0));

	EXPECT_TRUE(unit.intersects_segment(Vector3(-1, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), &clip, &normal));
	expect_vec(clip, Vector3(0, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3(-1, 0, 0));
	EXPECT_TRUE(unit.intersects_segment(Vector3(0.5f, 0.5f, 0.5f), Vector3(2, 0.5f, 0.5f), &clip, &normal));
	EXPECT_EQ(clip, Vector3(0.5f, 0.5f, 0.5f));
	EXPECT_EQ(normal, Vector3());
	EXPECT_TRUE(unit.intersects_segment(Vector3(0.5f, 3, 0.5f), Vector3(0.5f, 0.5f, 0.5f), &clip, &normal));
	expect_vec(clip, Vector3(0.5f, 1, 0.5f));
	EXPECT_EQ(normal, Vector3(0, 1, 0));
	EXPECT_FALSE(unit.intersects_segment(Vector3(-1, 0.5f, 0.5f), Vector3(-0.5f, 0.5f, 0.5f)));
	EXPECT_FALSE(unit.intersects_segment(Vector3(-1, 0, 0.5f), Vector3(0, 2, 0.5f)));
	EXPECT_TRUE(unit.intersects_segment(Vector3(0.5f, 0.5f, 0.5f), Vector3(0.5f, 0.5f, 0.5f))); // A point inside.

	EXPECT_TRUE(unit.intersects_plane(Plane(0, 1, 0, 0.5f)));
	EXPECT_FALSE(unit.intersects_plane(Plane(0, 1, 0, 2)));
	EXPECT_FALSE(unit.intersects_plane(Plane(0, 1, 0, 1))); // Corners on the plane count as below.
	EXPECT_TRUE(unit.intersects_plane(Plane(0, 1, 0, 0)));  // Top corners above, bottom on it.
}

TEST(AABB, CreateFromPoints) {
	AABB box(Vector3(5, 5, 5), Vector3(1, 1, 1));
	Vector<Vector3> points;
	EXPECT_FALSE(box.create_from_points(points));
	EXPECT_EQ(box, AABB(Vector3(5, 5, 5), Vector3(1, 1, 1)));

	points.push_back(Vector3(1, -2, 3));
	EXPECT_TRUE(box.create_from_points(points));
	EXPECT_EQ(box, AABB(Vector3(1, -2, 3), Vector3()));
	points.push_back(Vector3(-1, 4, 3));
	points.push_back(Vector3(0, 0, 7));
	EXPECT_TRUE(box.create_from_points(points));
	EXPECT_EQ(box, AABB(Vector3(-1, -2, 3), Vector3(2, 6, 4)));
}

TEST(AABB, EqualityAndText) {
	EXPECT_TRUE(AABB(Vector3(100000, 0, 0), Vector3(1, 1, 1)).is_equal_approx(AABB(Vector3(100000.5f, 0, 0), Vector3(1, 1, 1))));
	EXPECT_FALSE(unit.is_equal_approx(AABB(Vector3(), Vector3(1, 1, 1.0001f))));
	EXPECT_NE(unit, AABB(Vector3(), Vector3(1, 1, 2)));
	EXPECT_EQ(text(unit), "0, 0, 0 - 1, 1, 1");
}
