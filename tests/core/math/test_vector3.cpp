#include "core/math/vector3.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

void expect_vec(const Vector3 &p_actual, const Vector3 &p_expected, float p_tolerance = 1e-6f) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance) << text(p_actual);
}

const float PI = (float)Math_PI;

} // namespace

TEST(Vector3, LayoutAndAxisAccess) {
	static_assert(sizeof(Vector3) == 3 * sizeof(float), "three floats and nothing else");
	Vector3 v(1, 2, 3);
	EXPECT_EQ(v[0], 1);
	EXPECT_EQ(v[Vector3::AXIS_Z], 3);
	EXPECT_EQ(v.coord[1], 2);
	v.set_axis(1, 5);
	EXPECT_EQ(v.get_axis(1), 5);

	ErrorCapture errors;
	EXPECT_EQ(v.get_axis(3), 0);
	v.set_axis(-1, 9);
	EXPECT_EQ(v, Vector3(1, 5, 3));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].function, "get_axis");
	EXPECT_EQ(errors.records[0].file, "core/math/vector3.cpp");
	EXPECT_EQ(errors.records[0].error, "Index p_axis = 3 is out of bounds (3 = 3).");
	EXPECT_EQ(errors.records[1].function, "set_axis");
	EXPECT_EQ(errors.records[1].error, "Index p_axis = -1 is out of bounds (3 = 3).");
}

TEST(Vector3, MinAndMaxAxisTies) {
	EXPECT_EQ(Vector3(1, 1, 1).min_axis(), 2);
	EXPECT_EQ(Vector3(1, 1, 1).max_axis(), 0);
	EXPECT_EQ(Vector3(2, 2, 1).max_axis(), 0);
	EXPECT_EQ(Vector3(1, 1, 2).min_axis(), 1);
	EXPECT_EQ(Vector3(1, 2, 2).max_axis(), 1);
	EXPECT_EQ(Vector3(3, 1, 2).min_axis(), 1);
	EXPECT_EQ(Vector3(1, 2, 3).max_axis(), 2);
}

TEST(Vector3, NormalizationAndLength) {
	EXPECT_EQ(Vector3(2, 3, 6).length(), 7.0f);
	EXPECT_EQ(Vector3(0, 0, 0).normalized(), Vector3());
	EXPECT_EQ(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
	// A squared length that underflows to 0 leaves the vector as it is.
	EXPECT_EQ(Vector3(1e-30f, 0, 0).normalized(), Vector3(1e-30f, 0, 0));
	EXPECT_EQ(Vector3(1, 1, 1).direction_to(Vector3(1, 1, 1)), Vector3());
	EXPECT_EQ(Vector3(2, 4, -8).inverse(), Vector3(0.5f, 0.25f, -0.125f));
	EXPECT_EQ(Vector3(0, 3, 4).limit_length(2.5f), Vector3(0, 1.5f, 2));
	EXPECT_EQ(Vector3(0, 3, 4).limit_length(5), Vector3(0, 3, 4));
}

TEST(Vector3, AnglesAreUnsignedUnlessAnAxisIsGiven) {
	const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	EXPECT_FLOAT_EQ(x.angle_to(y), PI / 2);
	EXPECT_FLOAT_EQ(y.angle_to(x), PI / 2);
	EXPECT_FLOAT_EQ(x.signed_angle_to(y, z), PI / 2);
	EXPECT_FLOAT_EQ(y.signed_angle_to(x, z), -PI / 2);
	EXPECT_FLOAT_EQ(x.angle_to(-x), PI);
	EXPECT_EQ(x.cross(y), z);
	EXPECT_EQ(Vector3(1, 2, 3).dot(Vector3(4, -5, 6)), 12.0f);
}

TEST(Vector3, SlerpRotatesTowardTheTarget) {
	const Vector3 x(1, 0, 0), y(0, 1, 0);
	expect_vec(x.slerp(y, 0.5f), Vector3(std::sqrt(0.5f), std::sqrt(0.5f), 0));
	expect_vec(x.slerp(y, 1), y);
	expect_vec(x.slerp(y, 0), x);
	// The start's length is kept.
	expect_vec(Vector3(2, 0, 0).slerp(Vector3(0, 0, 5), 1), Vector3(0, 0, 2), 1e-6f);
}

// Opposite vectors used to give the start for every weight.
TEST(Vector3, SlerpOfOppositeVectorsTurnsAboutAPerpendicular) {
	ErrorCapture errors;
	const Vector3 cases[] = { Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, -1), Vector3(1, 2, 3) };
	for (const Vector3 &v : cases) {
		const Vector3 half = v.slerp(-v, 0.5f);
		EXPECT_NEAR(half.length(), v.length(), 1e-5f) << text(v);
		EXPECT_NEAR(half.dot(v), 0, 1e-5f) << text(v);
		expect_vec(v.slerp(-v, 1), -v, 1e-5f);
		expect_vec(v.slerp(-v, 0), v);
		const Vector3 quarter = v.slerp(-v, 0.25f);
		EXPECT_NEAR(quarter.angle_to(v), PI / 4, 1e-5f) << text(v);
	}
	EXPECT_EQ(errors.count(), 0u);
	expect_vec(Vector3(1, 0, 0).slerp(Vector3(-1, 0, 0), 0.5f), Vector3(0, 0, -1));
}

TEST(Vector3, SlerpOfEqualDirectionsKeepsTheStartWithTheAxisError) {
	ErrorCapture errors;
	EXPECT_EQ(Vector3(1, 2, 3).slerp(Vector3(2, 4, 6), 0.5f), Vector3(1, 2, 3));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "set_axis_angle");
	EXPECT_EQ(errors.last().error, "Condition \"!p_axis.is_normalized()\" is true.");
	EXPECT_EQ(errors.last().message, "The axis Vector3 must be normalized.");
}

TEST(Vector3, CubicInterpolation) {
	const Vector3 a(1, 2, 3), b(3, -1, 0), pre(-5, 7, 1), post(9, 9, -4);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 0), a);
	expect_vec(a.cubic_interpolate(b, pre, post, 1), b, 1e-5f);
	EXPECT_EQ(a.cubic_interpolaten(b, pre, post, 0), a);
	expect_vec(a.cubic_interpolaten(b, pre, post, 1), b, 1e-5f);

	// Uneven spacing: the rescaled form treats the outer points as if they
	// were as far away as the middle segment is long.
	const Vector3 p0(-10, 0, 0), p1(0, 0, 0), p2(1, 0, 0), p3(2, 0, 0);
	expect_vec(p1.cubic_interpolaten(p2, p0, p3, 0.5f), Vector3(0.5f, 0, 0));
	expect_vec(p1.cubic_interpolate(p2, p0, p3, 0.5f), Vector3(1.0625f, 0, 0));
	// Coincident outer points are left alone.
	expect_vec(p1.cubic_interpolaten(p2, p1, p2, 0.5f), p1.cubic_interpolate(p2, p1, p2, 0.5f));
}

TEST(Vector3, MoveTowardSnapAndModulo) {
	EXPECT_EQ(Vector3(0, 0, 0).move_toward(Vector3(0, 3, 4), 6), Vector3(0, 3, 4));
	expect_vec(Vector3(0, 0, 0).move_toward(Vector3(0, 3, 4), 2.5f), Vector3(0, 1.5f, 2));
	EXPECT_EQ(Vector3(1, 1, 1).move_toward(Vector3(1, 1, 1.000001f), 0), Vector3(1, 1, 1.000001f));

	Vector3 s(1.26f, -2.74f, 7);
	s.snap(Vector3(0.5f, 1, 0));
	EXPECT_EQ(s, Vector3(1.5f, -3, 7));
	EXPECT_EQ(Vector3(1.26f, 0, 0).snapped(Vector3(0.5f, 1, 1)), Vector3(1.5f, 0, 0));

	const Vector3 m = Vector3(-1, 1, -3).posmod(3);
	EXPECT_EQ(m, Vector3(2, 1, 0));
	EXPECT_FALSE(std::signbit(m.z));
	EXPECT_EQ(Vector3(1, -4, 4).posmodv(Vector3(-3, 3, 3)), Vector3(-2, 2, 1));
	EXPECT_EQ(Vector3(-1.5f, 2.5f, -0.2f).round(), Vector3(-2, 3, -0.0f));
	EXPECT_EQ(Vector3(-1, 0, 2).sign(), Vector3(-1, 1, 1));
	EXPECT_EQ(Vector3(2, 3, 4).project(Vector3(0, 0, 2)), Vector3(0, 0, 4));
}

TEST(Vector3, SlideBounceReflect) {
	const Vector3 n(0, 1, 0);
	EXPECT_EQ(Vector3(2, -3, 1).slide(n), Vector3(2, 0, 1));
	EXPECT_EQ(Vector3(2, -3, 1).reflect(n), Vector3(-2, -3, -1));
	EXPECT_EQ(Vector3(2, -3, 1).bounce(n), Vector3(2, 3, 1));

	ErrorCapture errors;
	EXPECT_EQ(Vector3(1, 1, 1).slide(Vector3(0, 2, 0)), Vector3());
	EXPECT_EQ(Vector3(1, 1, 1).reflect(Vector3(0, 2, 0)), Vector3());
	const Vector3 bounced = Vector3(1, 1, 1).bounce(Vector3(0, 2, 0));
	EXPECT_TRUE(std::signbit(bounced.x) && std::signbit(bounced.y) && std::signbit(bounced.z));
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].function, "slide");
	EXPECT_EQ(errors.records[1].function, "reflect");
	EXPECT_EQ(errors.records[2].function, "reflect");
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.file, "./core/math/vector3.h");
		EXPECT_EQ(r.error, "Condition \"!p_normal.is_normalized()\" is true. Returned: Vector3()");
		EXPECT_EQ(r.message, "The normal Vector3 must be normalized.");
	}
}

TEST(Vector3, ComparisonApproximateEqualityAndText) {
	EXPECT_TRUE(Vector3(1, 2, 3) <= Vector3(1, 2, 3));
	EXPECT_FALSE(Vector3(1, 2, 3) < Vector3(1, 2, 3));
	EXPECT_TRUE(Vector3(1, 2, 3) < Vector3(1, 2, 4));
	EXPECT_TRUE(Vector3(1, 2, 9) < Vector3(1, 3, 0));
	EXPECT_TRUE(Vector3(1, 3, 0) > Vector3(1, 2, 9));
	EXPECT_TRUE(Vector3(1, 2, 3) >= Vector3(1, 2, 3));

	EXPECT_TRUE(Vector3(100000, 0, 1).is_equal_approx(Vector3(100000.5f, 0, 1)));
	EXPECT_FALSE(Vector3(0, 0, 0).is_equal_approx(Vector3(0, 0, 0.00002f)));

	EXPECT_EQ(text(Vector3(0.1f, 0, 1e-7f)), "0.1, 0, 0");
	EXPECT_EQ(text(Vector3(1.5f, -2, 1000000)), "1.5, -2, 1000000");
}
