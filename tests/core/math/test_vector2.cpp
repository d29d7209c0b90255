#include "core/math/vector2.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

void expect_vec(const Vector2 &p_actual, const Vector2 &p_expected, float p_tolerance = 1e-6f) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance) << text(p_actual);
}

} // namespace

TEST(Vector2, NormalizationAndLength) {
	EXPECT_EQ(Vector2(3, 4).length(), 5.0f);
	EXPECT_EQ(Vector2(3, 4).length_squared(), 25.0f);
	EXPECT_EQ(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));

	ErrorCapture errors;
	EXPECT_EQ(Vector2(0, 0).normalized(), Vector2(0, 0));
	EXPECT_EQ(Vector2(2, 2).direction_to(Vector2(2, 2)), Vector2(0, 0));
	EXPECT_EQ(errors.count(), 0u);

	// Unit test on the squared length with tolerance 0.001.
	EXPECT_TRUE(Vector2(std::sqrt(1.0009f), 0).is_normalized());
	EXPECT_FALSE(Vector2(std::sqrt(1.0011f), 0).is_normalized());
}

TEST(Vector2, LimitLength) {
	EXPECT_EQ(Vector2(3, 4).limit_length(5), Vector2(3, 4));
	expect_vec(Vector2(3, 4).limit_length(2.5f), Vector2(1.5f, 2));
	EXPECT_EQ(Vector2().limit_length(1), Vector2());
}

TEST(Vector2, ClampedWarnsOnceThenLimits) {
	ErrorCapture errors;
	const Vector2 a = Vector2(3, 4).clamped(2.5f);
	const Vector2 b = Vector2(3, 4).clamped(10);
	expect_vec(a, Vector2(1.5f, 2));
	EXPECT_EQ(b, Vector2(3, 4));
	// Another test in this process may have made the first call.
	ASSERT_LE(errors.count(), 1u);
	if (errors.count() == 1) {
		EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
		EXPECT_EQ(errors.last().file, "core/math/vector2.cpp");
		EXPECT_EQ(errors.last().error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(errors.last().message, "'Vector2.clamped()' is deprecated because it has been renamed to 'limit_length'.");
	}
}

TEST(Vector2, MoveToward) {
	EXPECT_EQ(Vector2(0, 0).move_toward(Vector2(3, 4), 10), Vector2(3, 4));
	EXPECT_EQ(Vector2(0, 0).move_toward(Vector2(3, 4), 5), Vector2(3, 4));
	expect_vec(Vector2(0, 0).move_toward(Vector2(3, 4), 2.5f), Vector2(1.5f, 2));
	// Closer than the tolerance: the target even for delta 0.
	EXPECT_EQ(Vector2(1, 1).move_toward(Vector2(1.000001f, 1), 0), Vector2(1.000001f, 1));
	expect_vec(Vector2(0, 0).move_toward(Vector2(3, 4), -5), Vector2(-3, -4));
}

TEST(Vector2, SignRoundAbsAndModulo) {
	EXPECT_EQ(Vector2(-1, 0).sign(), Vector2(-1, 1));
	EXPECT_EQ(Vector2(0, -0.0f).sign(), Vector2(1, 1));
	EXPECT_EQ(Vector2(NAN, -2).sign(), Vector2(1, -1));
	EXPECT_EQ(Vector2(-1.5f, 2.5f).round(), Vector2(-2, 3));
	EXPECT_EQ(Vector2(-1.5f, 2.5f).floor(), Vector2(-2, 2));
	EXPECT_EQ(Vector2(-1.5f, 2.5f).ceil(), Vector2(-1, 3));
	const Vector2 a = Vector2(-0.0f, -3).abs();
	EXPECT_FALSE(std::signbit(a.x));
	EXPECT_EQ(a.y, 3);

	EXPECT_EQ(Vector2(-1, 1).posmod(3), Vector2(2, 1));
	EXPECT_EQ(Vector2(1, -1).posmod(-3), Vector2(-2, -1));
	const Vector2 z = Vector2(-3, 3).posmod(3);
	EXPECT_FALSE(std::signbit(z.x));
	EXPECT_EQ(Vector2(-1, 5).posmodv(Vector2(3, -3)), Vector2(2, -1));
}

TEST(Vector2, AnglesAndRotation) {
	EXPECT_FLOAT_EQ(Vector2(1, 0).angle_to(Vector2(0, 1)), (float)Math_PI / 2);
	EXPECT_FLOAT_EQ(Vector2(0, 1).angle_to(Vector2(1, 0)), -(float)Math_PI / 2);
	EXPECT_FLOAT_EQ(Vector2(1, 1).angle_to_point(Vector2(0, 1)), 0.0f);
	EXPECT_FLOAT_EQ(Vector2(0, -1).angle(), -(float)Math_PI / 2);
	EXPECT_EQ(Vector2(0, 0).rotated(1), Vector2(0, 0));
	expect_vec(Vector2(2, 0).rotated((float)Math_PI / 2), Vector2(0, 2));
	EXPECT_EQ(Vector2(1, 2).tangent(), Vector2(2, -1));
	EXPECT_EQ(Vector2(3, 2).cross(Vector2(1, 4)), 10.0f);
	EXPECT_EQ(Vector2(4, 2).aspect(), 2.0f);
}

TEST(Vector2, InterpolationAndProjection) {
	EXPECT_EQ(Vector2(0, 0).linear_interpolate(Vector2(4, 8), 0.25f), Vector2(1, 2));

	// The result keeps the start's length; the end's length plays no part.
	expect_vec(Vector2(1, 0).slerp(Vector2(0, 5), 0.5f), Vector2(std::sqrt(0.5f), std::sqrt(0.5f)));

	const Vector2 a(1, 2), b(3, -1), pre(-5, 7), post(9, 9);
	EXPECT_EQ(a.cubic_interpolate(b, pre, post, 0), a);
	expect_vec(a.cubic_interpolate(b, pre, post, 1), b, 1e-5f);
	expect_vec(Vector2(0, 0).cubic_interpolate(Vector2(1, 0), Vector2(-1, 0), Vector2(2, 0), 0.5f), Vector2(0.5f, 0));

	EXPECT_EQ(Vector2(2, 3).project(Vector2(0, 4)), Vector2(0, 3));
	EXPECT_EQ(Vector2(1.26f, -2.74f).snapped(Vector2(0.5f, 1)), Vector2(1.5f, -3));
}

TEST(Vector2, SlerpNeedsANormalizedStart) {
	ErrorCapture errors;
	EXPECT_EQ(Vector2(2, 0).slerp(Vector2(0, 1), 0.5f), Vector2(0, 0));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "slerp");
	EXPECT_EQ(errors.last().file, "./core/math/vector2.h");
	EXPECT_EQ(errors.last().error, "Condition \"!is_normalized()\" is true. Returned: Vector2()");
	EXPECT_EQ(errors.last().message, "The start Vector2 must be normalized.");
}

TEST(Vector2, SlideBounceReflect) {
	const Vector2 n(0, 1);
	EXPECT_EQ(Vector2(2, -3).slide(n), Vector2(2, 0));
	EXPECT_EQ(Vector2(2, -3).reflect(n), Vector2(-2, -3));
	EXPECT_EQ(Vector2(2, -3).bounce(n), Vector2(2, 3));

	ErrorCapture errors;
	EXPECT_EQ(Vector2(2, -3).slide(Vector2(0, 2)), Vector2());
	const Vector2 bounced = Vector2(2, -3).bounce(Vector2(0, 2));
	EXPECT_EQ(bounced, Vector2());
	EXPECT_TRUE(std::signbit(bounced.x) && std::signbit(bounced.y));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].function, "slide");
	EXPECT_EQ(errors.records[1].function, "reflect"); // bounce goes through reflect.
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.file, "core/math/vector2.cpp");
		EXPECT_EQ(r.error, "Condition \"!p_normal.is_normalized()\" is true. Returned: Vector2()");
		EXPECT_EQ(r.message, "The normal Vector2 must be normalized.");
	}
}

TEST(Vector2, ComparisonAndApproximateEquality) {
	EXPECT_TRUE(Vector2(1, 2) < Vector2(1, 3));
	EXPECT_FALSE(Vector2(2, 0) < Vector2(1, 9));
	EXPECT_TRUE(Vector2(1, 2) <= Vector2(1, 2));
	EXPECT_FALSE(Vector2(1, 2) < Vector2(1, 2));
	EXPECT_TRUE(Vector2(2, 0) > Vector2(1, 9));
	EXPECT_TRUE(Vector2(1, 3) >= Vector2(1, 3));

	EXPECT_TRUE(Vector2(100000, 0).is_equal_approx(Vector2(100000.5f, 0)));
	EXPECT_FALSE(Vector2(0, 0).is_equal_approx(Vector2(0.00002f, 0)));
	EXPECT_TRUE(Vector2(0, 0).is_equal_approx(Vector2(0, 0.000009f)));
}

TEST(Vector2, TextForm) {
	EXPECT_EQ(text(Vector2(1, 0.5f)), "1, 0.5");
	EXPECT_EQ(text(Vector2(1.25f, -3)), "1.25, -3");
	EXPECT_EQ(text(Vector2(INFINITY, NAN)), "inf, nan");
	EXPECT_EQ(text(Vector2i(-7, 2147483647)), "-7, 2147483647");
}

TEST(Vector2i, ArithmeticWrapsAndDivisionIsTotal) {
	EXPECT_EQ(Vector2i(7, -7) / 2, Vector2i(3, -3));
	EXPECT_EQ(Vector2i(5, 5) / Vector2i(0, 5), Vector2i(0, 1));
	EXPECT_EQ(Vector2i(5, 5) / 0, Vector2i(0, 0));
	EXPECT_EQ(Vector2i(INT32_MIN, 4) / -1, Vector2i(INT32_MIN, -4));
	EXPECT_EQ(Vector2i(INT32_MAX, 0) + Vector2i(1, 0), Vector2i(INT32_MIN, 0));
	EXPECT_EQ(Vector2i(INT32_MIN, 0) - Vector2i(1, 0), Vector2i(INT32_MAX, 0));
	EXPECT_EQ(-Vector2i(INT32_MIN, 3), Vector2i(INT32_MIN, -3));
	EXPECT_EQ(Vector2i(65536, 3) * 65536, Vector2i(0, 196608));
	EXPECT_EQ(Vector2i(2, 3) * Vector2i(4, -5), Vector2i(8, -15));

	Vector2i v(1, 2);
	v += Vector2i(1, 1);
	v -= Vector2i(0, 2);
	v *= 3;
	v /= 2;
	EXPECT_EQ(v, Vector2i(3, 1));
}

TEST(Vector2i, ConversionFromFloatsTruncatesAndSaturates) {
	EXPECT_EQ(Vector2i(Vector2(2.9f, -2.9f)), Vector2i(2, -2));
	EXPECT_EQ(Vector2i(Vector2(1e20f, -1e20f)), Vector2i(INT32_MAX, INT32_MIN));
	EXPECT_EQ(Vector2i(Vector2(NAN, INFINITY)), Vector2i(0, INT32_MAX));
	EXPECT_EQ(Vector2(Vector2i(3, -4)), Vector2(3, -4));
}
