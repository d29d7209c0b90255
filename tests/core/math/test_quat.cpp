#include "core/math/basis.h"
#include "core/math/quat.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace math_test;

namespace {

const char *NOT_NORMALIZED = "Condition \"!is_normalized()\" is true. Returned: Quat()";

void expect_error(const ErrorCapture &p_errors, size_t p_index, const char *p_function, const char *p_error, const char *p_message) {
	ASSERT_GT(p_errors.count(), p_index);
	const ErrorRecord &r = p_errors.records[p_index];
	EXPECT_EQ(r.function, p_function);
	EXPECT_EQ(r.file, "core/math/quat.cpp");
	EXPECT_EQ(r.error, p_error);
	EXPECT_EQ(r.message, p_message);
}

} // namespace

TEST(Quat, LayoutDefaultAndArithmetic) {
	static_assert(sizeof(Quat) == 4 * sizeof(float), "four floats and nothing else");
	const Quat id;
	EXPECT_EQ(id, Quat(0, 0, 0, 1));
	EXPECT_EQ(id[3], 1);

	const Quat a(1, 2, 3, 4), b(0.5f, -1, 2, 0);
	EXPECT_EQ(a + b, Quat(1.5f, 1, 5, 4));
	EXPECT_EQ(a - b, Quat(0.5f, 3, 1, 4));
	EXPECT_EQ(-a, Quat(-1, -2, -3, -4));
	EXPECT_EQ(a * 2.0f, Quat(2, 4, 6, 8));
	EXPECT_EQ(2.0f * a, Quat(2, 4, 6, 8));
	EXPECT_EQ(a / 2.0f, Quat(0.5f, 1, 1.5f, 2));
	Quat c = a;
	c += b;
	c -= b;
	c *= 3.0f;
	c /= 3.0f;
	EXPECT_EQ(c, a);
	EXPECT_EQ(a.dot(b), 0.5f - 2 + 6);
	EXPECT_EQ(a.length_squared(), 30);
	EXPECT_FLOAT_EQ(a.length(), std::sqrt(30.0f));
	EXPECT_TRUE(a.normalized().is_normalized());
	EXPECT_FALSE(a.is_normalized());
	EXPECT_TRUE(Quat(0, 0, 0, 1.0004f).is_normalized());
	EXPECT_FALSE(Quat(0, 0, 0, 1.0006f).is_normalized());
	EXPECT_TRUE(a.is_equal_approx(Quat(1.000001f, 2, 3, 4)));
	EXPECT_FALSE(a.is_equal_approx(Quat(1, 2, 3, 4.001f)));
	EXPECT_NE(a, Quat(1, 2, 3, 5));
}

TEST(Quat, HamiltonProduct) {
	const Quat i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
	EXPECT_EQ(i * j, k);
	EXPECT_EQ(j * i, -k);
	EXPECT_EQ(j * k, i);
	EXPECT_EQ(k * i, j);
	EXPECT_EQ(i * i, Quat(0, 0, 0, -1));

	// The product composes rotations: q1 * q2 applies q2 first.
	const Quat q1(Vector3(0, 0, 1), PI / 2), q2(Vector3(1, 0, 0), PI / 2);
	Quat p = q1;
	p *= q2;
	expect_basis(Basis(p), Basis(q1) * Basis(q2), 1e-6f);
	expect_v3(p.xform(Vector3(0, 1, 0)), q1.xform(q2.xform(Vector3(0, 1, 0))), 1e-6f);
}

TEST(Quat, XformAndInverse) {
	const Quat q(Vector3(1, 2, 3).normalized(), 1.1f);
	const Vector3 v(0.5f, -2, 4);
	expect_v3(q.xform(v), Basis(q).xform(v), 1e-5f);
	expect_v3(q.inverse().xform(q.xform(v)), v, 1e-5f);
	EXPECT_EQ(q.inverse(), Quat(-q.x, -q.y, -q.z, q.w));

	ErrorCapture errors;
	EXPECT_EQ(Quat(1, 1, 0, 0).xform(v), v);
	EXPECT_EQ(Quat(1, 1, 0, 0).inverse(), Quat());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].function, "xform");
	EXPECT_EQ(errors.records[0].file, "./core/math/quat.h");
	EXPECT_EQ(errors.records[0].error, "Condition \"!is_normalized()\" is true. Returned: v");
	EXPECT_EQ(errors.records[0].message, "The quaternion must be normalized.");
	expect_error(errors, 1, "inverse", NOT_NORMALIZED, "The quaternion must be normalized.");
}

TEST(Quat, AxisAngle) {
	const Quat q(Vector3(0, 1, 0), PI / 2);
	expect_quat(q, Quat(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
	expect_v3(q.xform(Vector3(1, 0, 0)), Vector3(0, 0, -1));

	ErrorCapture errors;
	Quat kept(0.1f, 0.2f, 0.3f, 0.4f);
	kept.set_axis_angle(Vector3(0, 0, 2), 1);
	EXPECT_EQ(kept, Quat(0.1f, 0.2f, 0.3f, 0.4f));
	EXPECT_EQ(Quat(Vector3(1, 1, 1), 1), Quat());
	ASSERT_EQ(errors.count(), 2u);
	expect_error(errors, 0, "set_axis_angle", "Condition \"!axis.is_normalized()\" is true.", "The axis Vector3 must be normalized.");
}

TEST(Quat, EulerAngles) {
	const Vector3 e(0.3f, -0.4f, 0.5f);

	Quat yxz;
	yxz.set_euler_yxz(e);
	Basis b;
	b.set_euler_yxz(e);
	expect_quat(yxz, b.get_quat(), 1e-6f);
	expect_v3(yxz.get_euler_yxz(), e, 1e-5f);
	EXPECT_EQ(Quat(e), yxz); // The default order.
	EXPECT_EQ(yxz.get_euler(), yxz.get_euler_yxz());

	Quat xyz;
	xyz.set_euler_xyz(e);
	b.set_euler_xyz(e);
	expect_quat(xyz, b.get_quat(), 1e-6f);
	expect_v3(xyz.get_euler_xyz(), e, 1e-5f);

	// Only the YXZ reader checks the length.
	ErrorCapture errors;
	EXPECT_EQ(Quat(0, 0, 1, 1).get_euler_yxz(), Vector3());
	expect_v3(Quat(0, 0, 1, 1).get_euler_xyz(), Vector3(0, 0, PI / 2), 1e-6f);
	ASSERT_EQ(errors.count(), 1u);
	expect_error(errors, 0, "get_euler_yxz", "Condition \"!is_normalized()\" is true. Returned: Vector3(0, 0, 0)", "The quaternion must be normalized.");
}

TEST(Quat, AngleTo) {
	const Quat q(0.6f, 0, 0.8f, 0);
	EXPECT_EQ(q.angle_to(q), 0);
	EXPECT_EQ(q.angle_to(-q), 0);
	EXPECT_NEAR(Quat().angle_to(Quat(Vector3(1, 0, 0), PI / 2)), PI / 2, 1e-6f);
	// Rounding past 1 is clamped instead of giving NaN.
	const Quat big(0, 0, 0, 1.0001f);
	EXPECT_EQ(big.angle_to(big), 0);
}

TEST(Quat, Slerp) {
	const Quat a;
	const Quat b(Vector3(0, 1, 0), PI / 2);
	EXPECT_EQ(a.slerp(b, 0), a);
	expect_quat(a.slerp(b, 1), b);
	expect_quat(a.slerp(b, 0.5f), Quat(Vector3(0, 1, 0), PI / 4), 1e-6f);

	// Shortest path: the far end is negated when they are more than 90
	// degrees apart on the sphere.
	const Quat far(Vector3(0, 1, 0), 3 * PI / 2); // w < 0.
	expect_quat(a.slerp(far, 0.5f), Quat(Vector3(0, 1, 0), -PI / 4), 1e-6f);
	expect_quat(a.slerp(far, 1), -far, 1e-6f);

	// q and -q are the same rotation.
	const Quat q(Vector3(1, 2, 3).normalized(), 0.7f);
	expect_quat(q.slerp(-q, 0.3f), q, 1e-7f);

	// Nearly equal: the linear branch.
	const Quat close(Vector3(0, 1, 0), 0.001f);
	expect_quat(a.slerp(close, 0.5f), Quat(0, 0.5f * close.y, 0, 0.5f + 0.5f * close.w), 1e-7f);
}

TEST(Quat, SlerpniDoesNotFlip) {
	const Quat a;
	const Quat far(Vector3(0, 1, 0), 3 * PI / 2);
	// The long way round: half of 270 degrees.
	expect_quat(a.slerpni(far, 0.5f), Quat(Vector3(0, 1, 0), 3 * PI / 4), 1e-6f);

	const Quat q(Vector3(1, 2, 3).normalized(), 0.7f);
	EXPECT_EQ(q.slerpni(-q, 0.5f), q); // |dot| > 0.9999.
	EXPECT_EQ(q.slerpni(q, 0.5f), q);
}

TEST(Quat, CubicSlerp) {
	const Quat a;
	const Quat b(Vector3(0, 1, 0), PI / 2);
	const Quat pre(Vector3(0, 1, 0), -PI / 4);
	const Quat post(Vector3(0, 1, 0), 3 * PI / 4);
	expect_quat(a.cubic_slerp(b, pre, post, 0), a, 1e-6f);
	expect_quat(a.cubic_slerp(b, pre, post, 1), b, 1e-6f);
	// Evenly spaced keys about one axis stay on the great circle.
	expect_quat(a.cubic_slerp(b, pre, post, 0.5f), Quat(Vector3(0, 1, 0), PI / 4), 1e-5f);
}

TEST(Quat, InterpolationNeedsUnitQuaternions) {
	const Quat unit;
	const Quat bad(0, 0, 0, 2);
	ErrorCapture errors;
	EXPECT_EQ(bad.slerp(unit, 0.5f), Quat());
	EXPECT_EQ(unit.slerp(bad, 0.5f), Quat());
	EXPECT_EQ(bad.slerpni(unit, 0.5f), Quat());
	EXPECT_EQ(unit.slerpni(bad, 0.5f), Quat());
	EXPECT_EQ(bad.cubic_slerp(unit, unit, unit, 0.5f), Quat());
	EXPECT_EQ(unit.cubic_slerp(bad, unit, unit, 0.5f), Quat());
	ASSERT_EQ(errors.count(), 6u);
	const char *start = "The start quaternion must be normalized.";
	const char *end = "The end quaternion must be normalized.";
	expect_error(errors, 0, "slerp", NOT_NORMALIZED, start);
	expect_error(errors, 1, "slerp", "Condition \"!p_to.is_normalized()\" is true. Returned: Quat()", end);
	expect_error(errors, 2, "slerpni", NOT_NORMALIZED, start);
	expect_error(errors, 3, "slerpni", "Condition \"!p_to.is_normalized()\" is true. Returned: Quat()", end);
	expect_error(errors, 4, "cubic_slerp", NOT_NORMALIZED, start);
	expect_error(errors, 5, "cubic_slerp", "Condition \"!p_b.is_normalized()\" is true. Returned: Quat()", end);
}

TEST(Quat, FromBasis) {
	const Basis r(Vector3(0, 0, 1), PI / 2);
	expect_quat(Quat(r), Quat(Vector3(0, 0, 1), PI / 2), 1e-6f);
	ErrorCapture errors;
	EXPECT_EQ(Quat(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2)), Quat());
	EXPECT_EQ(errors.count(), 1u);
}

TEST(Quat, TextForm) {
	EXPECT_EQ(text(Quat()), "0, 0, 0, 1");
	EXPECT_EQ(text(Quat(0.5f, -0.5f, 0.25f, 1)), "0.5, -0.5, 0.25, 1");
}
