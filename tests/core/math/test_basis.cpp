#include "core/math/basis.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace math_test;

namespace {

const char *ROTATION_MSG = "Basis must be normalized in order to be casted to a Quaternion. Use get_rotation_quat() or call orthonormalized() if the Basis contains linearly independent vectors.";

void expect_error(const ErrorCapture &p_errors, size_t p_index, const char *p_function, const char *p_error, const char *p_message = "") {
	ASSERT_GT(p_errors.count(), p_index);
	const ErrorRecord &r = p_errors.records[p_index];
	EXPECT_EQ(r.function, p_function);
	EXPECT_EQ(r.file, "core/math/basis.cpp");
	EXPECT_EQ(r.error, p_error);
	EXPECT_EQ(r.message, p_message);
}

} // namespace

TEST(Basis, AxesAreColumnsAndVectorsAreColumnVectors) {
	const Basis b(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 10));
	EXPECT_EQ(b[0], Vector3(1, 4, 7));
	EXPECT_EQ(b[2], Vector3(3, 6, 10));
	EXPECT_EQ(b.get_axis(1), Vector3(4, 5, 6));
	EXPECT_EQ(b.xform(Vector3(1, 0, 0)), Vector3(1, 2, 3));
	EXPECT_EQ(b.xform(Vector3(1, 1, 1)), Vector3(12, 15, 19));
	// The transpose: column i dotted with the vector.
	EXPECT_EQ(b.xform_inv(Vector3(1, 1, 1)), Vector3(6, 15, 25));
	EXPECT_EQ(b.tdotx(Vector3(1, 0, 1)), 4);
	EXPECT_EQ(b.tdotz(Vector3(0, 1, 0)), 8);
	EXPECT_EQ(b.determinant(), -3);
	EXPECT_EQ(b.transposed(), Basis(1, 2, 3, 4, 5, 6, 7, 8, 10));

	// The nine-float form is row order; the default is the identity.
	const Basis rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
	EXPECT_EQ(rows[1], Vector3(4, 5, 6));
	EXPECT_EQ(Basis(), Basis(1, 0, 0, 0, 1, 0, 0, 0, 1));
}

TEST(Basis, ProductAndGlobalVersusLocalOperations) {
	const Basis a(1, 2, 0, 0, 1, 0, 0, 0, 3);
	const Basis b(0, 1, 0, 1, 0, 0, 0, 0, 2);
	EXPECT_EQ(a * b, Basis(2, 1, 0, 1, 0, 0, 0, 0, 6));
	Basis c = a;
	c *= b;
	EXPECT_EQ(c, a * b);

	// Global operations multiply on the left, local ones on the right.
	const Basis rot(Vector3(0, 0, 1), PI / 2);
	const Basis m(1, 2, 3, 4, 5, 6, 7, 8, 10);
	expect_basis(m.rotated(Vector3(0, 0, 1), PI / 2), rot * m, 1e-6f);
	expect_basis(m.rotated_local(Vector3(0, 0, 1), PI / 2), m * rot, 1e-6f);
	EXPECT_EQ(m.scaled(Vector3(2, 3, 4)), Basis(2, 4, 6, 12, 15, 18, 28, 32, 40));
	EXPECT_EQ(m.scaled_local(Vector3(2, 3, 4)), Basis(2, 6, 12, 8, 15, 24, 14, 24, 40));

	Basis q = m;
	q.rotate(Quat(Vector3(0, 0, 1), PI / 2));
	expect_basis(q, rot * m, 1e-5f);
	Basis e = m;
	e.rotate(Vector3(0, 0, PI / 2)); // Euler angles.
	expect_basis(e, rot * m, 1e-5f);
}

TEST(Basis, InverseAndSingularBasis) {
	const Basis shear(1, 2, 0, 0, 1, 0, 0, 0, 1);
	EXPECT_EQ(shear.inverse(), Basis(1, -2, 0, 0, 1, 0, 0, 0, 1));

	const Basis m(2, 1, 0, -1, 3, 2, 0.5f, 0, 1);
	expect_basis(m * m.inverse(), Basis(), 1e-6f);
	expect_basis(m.inverse() * m, Basis(), 1e-6f);
	EXPECT_TRUE(m.is_invertible());

	ErrorCapture errors;
	Basis singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
	EXPECT_FALSE(singular.is_invertible());
	singular.invert();
	EXPECT_EQ(singular, Basis(1, 2, 3, 2, 4, 6, 0, 0, 1));
	EXPECT_EQ(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0).inverse(), Basis(0, 0, 0, 0, 0, 0, 0, 0, 0));
	ASSERT_EQ(errors.count(), 2u);
	expect_error(errors, 0, "invert", "Condition \"det == 0\" is true.");
	expect_error(errors, 1, "invert", "Condition \"det == 0\" is true.");
}

TEST(Basis, EulerAnglesRoundTripInAllSixOrders) {
	typedef void (Basis::*Setter)(const Vector3 &);
	typedef Vector3 (Basis::*Getter)() const;
	struct Order {
		const char *name;
		Setter set;
		Getter get;
		int axes[3]; // Composition R_a * R_b * R_c.
	};
	const Order orders[] = {
		{ "xyz", &Basis::set_euler_xyz, &Basis::get_euler_xyz, { 0, 1, 2 } },
		{ "xzy", &Basis::set_euler_xzy, &Basis::get_euler_xzy, { 0, 2, 1 } },
		{ "yzx", &Basis::set_euler_yzx, &Basis::get_euler_yzx, { 1, 2, 0 } },
		{ "yxz", &Basis::set_euler_yxz, &Basis::get_euler_yxz, { 1, 0, 2 } },
		{ "zxy", &Basis::set_euler_zxy, &Basis::get_euler_zxy, { 2, 0, 1 } },
		{ "zyx", &Basis::set_euler_zyx, &Basis::get_euler_zyx, { 2, 1, 0 } },
	};
	const Vector3 unit_axes[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	const Vector3 angles(0.3f, -0.4f, 0.5f);

	for (const Order &o : orders) {
		SCOPED_TRACE(o.name);
		Basis b;
		(b.*o.set)(angles);
		EXPECT_TRUE(b.is_rotation());

		// Each angle is taken from its own component, in the named order.
		const Basis expected = Basis(unit_axes[o.axes[0]], angles[o.axes[0]]) *
		                       Basis(unit_axes[o.axes[1]], angles[o.axes[1]]) *
		                       Basis(unit_axes[o.axes[2]], angles[o.axes[2]]);
		expect_basis(b, expected, 1e-6f);

		expect_v3((b.*o.get)(), angles, 1e-5f);

		// Gimbal lock at both ends of the middle rotation: the angles read
		// back rebuild the same basis.
		for (float middle : { PI / 2, -PI / 2 }) {
			Vector3 locked = angles;
			locked[o.axes[1]] = middle;
			Basis g;
			(g.*o.set)(locked);
			const Vector3 read = (g.*o.get)();
			EXPECT_NEAR(std::fabs(read[o.axes[1]]), PI / 2, 1e-6f) << text(read);
			Basis rebuilt;
			(rebuilt.*o.set)(read);
			expect_basis(rebuilt, g, 1e-5f);
		}
	}

	// The default order is YXZ.
	Basis d(angles);
	Basis yxz;
	yxz.set_euler_yxz(angles);
	EXPECT_EQ(d, yxz);
	EXPECT_EQ(d.get_euler(), d.get_euler_yxz());
}

TEST(Basis, EulerGimbalLockAndExactSpecialCases) {
	// x = pi/2 gives e12 = -1: y and z merge into y.
	Basis b;
	b.set_euler_yxz(Vector3(PI / 2, 0.2f, 0.3f));
	EXPECT_NEAR(b[1][2], -1, 1e-6f);
	const Vector3 e = b.get_euler_yxz();
	EXPECT_EQ(e.x, PI / 2);
	EXPECT_EQ(e.y, std::atan2(b[0][1], b[0][0]));
	EXPECT_EQ(e.z, 0);
	EXPECT_NEAR(e.y, -0.1f, 1e-5f);

	// A pure rotation about y (or x) reads back beyond +-pi/2, where asin
	// of the regular formulas could not.
	const Basis about_y(Vector3(0, 1, 0), 2.5f);
	expect_v3(about_y.get_euler_xyz(), Vector3(0, 2.5f, 0), 1e-6f);
	const Basis about_x(Vector3(1, 0, 0), 2.5f);
	expect_v3(about_x.get_euler_yxz(), Vector3(2.5f, 0, 0), 1e-6f);
}

TEST(Basis, QuaternionConversions) {
	// Half turns take the largest-diagonal branch.
	EXPECT_EQ(Basis(1, 0, 0, 0, -1, 0, 0, 0, -1).get_quat(), Quat(1, 0, 0, 0));
	EXPECT_EQ(Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1).get_quat(), Quat(0, 1, 0, 0));
	EXPECT_EQ(Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1).get_quat(), Quat(0, 0, 1, 0));

	const Vector3 axis = Vector3(1, 2, 3).normalized();
	for (float angle : { 0.4f, 2.0f, 3.0f }) {
		const Basis r(axis, angle);
		const Quat q = r.get_quat();
		expect_quat(q, Quat(axis, angle), 1e-6f);
		expect_basis(Basis(q), r, 1e-6f);
	}

	// set_quat does not need a unit quaternion: it divides by the squared
	// length.
	expect_basis(Basis(Quat(0, 0, 2, 2)), Basis(Vector3(0, 0, 1), PI / 2), 1e-6f);

	ErrorCapture errors;
	const Basis scaled = Basis(axis, 0.4f).scaled(Vector3(2, 2, 2));
	EXPECT_EQ(scaled.get_quat(), Quat());
	ASSERT_EQ(errors.count(), 1u);
	expect_error(errors, 0, "get_quat", "Condition \"!is_rotation()\" is true. Returned: Quat()", ROTATION_MSG);

	// The rotation part survives scale and reflection.
	expect_quat(scaled.get_rotation_quat(), Quat(axis, 0.4f), 1e-6f);
	const Basis mirrored = Basis(axis, 0.4f).scaled_local(Vector3(-2, -3, -4));
	expect_quat(mirrored.get_rotation_quat(), Quat(axis, 0.4f), 1e-5f);
	expect_v3(mirrored.get_rotation_euler(), Basis(axis, 0.4f).get_euler(), 1e-5f);
	EXPECT_EQ(errors.count(), 1u);

	// Without the check the same formulas apply to any basis, silently: a
	// uniform scale by 2 gives a trace of 6, so w = sqrt(7) / 2.
	ErrorCapture unchecked_errors;
	expect_quat(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2).get_quat_unchecked(), Quat(0, 0, 0, std::sqrt(7.0f) / 2), 1e-6f);
	expect_quat(Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1).get_quat_unchecked(), Quat(0, 0, 1, 0), 0);
	EXPECT_EQ(unchecked_errors.count(), 0u);
}

TEST(Basis, AxisAngle) {
	struct Case {
		Basis basis;
		Vector3 axis;
		float angle;
	};
	const Case cases[] = {
		{ Basis(), Vector3(0, 1, 0), 0 },
		{ Basis(1, 0, 0, 0, -1, 0, 0, 0, -1), Vector3(1, 0, 0), PI },
		{ Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1), Vector3(0, 1, 0), PI },
		{ Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1), Vector3(0, 0, 1), PI },
		{ Basis(Vector3(0.6f, 0, 0.8f), 0.7f), Vector3(0.6f, 0, 0.8f), 0.7f },
	};
	for (const Case &c : cases) {
		Vector3 axis;
		real_t angle;
		c.basis.get_axis_angle(axis, angle);
		expect_v3(axis, c.axis, 1e-6f);
		EXPECT_NEAR(angle, c.angle, 1e-6f);
	}

	// The local form reads the transpose and negates the angle: the pair
	// still describes the same rotation.
	const Basis r = Basis(Vector3(0.6f, 0, 0.8f), 0.7f).scaled(Vector3(2, 2, 2));
	Vector3 axis;
	real_t angle;
	r.get_rotation_axis_angle(axis, angle);
	expect_v3(axis, Vector3(0.6f, 0, 0.8f), 1e-5f);
	EXPECT_NEAR(angle, 0.7f, 1e-5f);
	r.get_rotation_axis_angle_local(axis, angle);
	EXPECT_NEAR(angle, -0.7f, 1e-5f);
	expect_basis(Basis(axis, angle), Basis(Vector3(0.6f, 0, 0.8f), 0.7f), 1e-5f);
}

TEST(Basis, AxisAngleNeedsAUnitAxis) {
	ErrorCapture errors;
	Basis b(1, 2, 3, 4, 5, 6, 7, 8, 9);
	b.set_axis_angle(Vector3(0, 0, 2), 1);
	EXPECT_EQ(b, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9));
	EXPECT_EQ(Basis(Vector3(1, 1, 0), 1), Basis());
	EXPECT_EQ(b.rotated(Vector3(), 1), b);
	ASSERT_EQ(errors.count(), 3u);
	for (size_t i = 0; i < 3; i++) {
		expect_error(errors, i, "set_axis_angle", "Condition \"!p_axis.is_normalized()\" is true.", "The axis Vector3 must be normalized.");
	}
}

TEST(Basis, Orthonormalization) {
	// Gram-Schmidt on the columns x, y, z in this order.
	Basis skew(Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(1, 1, 5));
	skew.orthonormalize();
	EXPECT_EQ(skew, Basis());

	const Basis m(Vector3(1, 1, 0), Vector3(0, 1, 1), Vector3(1, 0, 2));
	const Basis o = m.orthonormalized();
	EXPECT_TRUE(o.is_orthogonal());
	EXPECT_TRUE(o.is_rotation());
	expect_v3(o.get_axis(0), Vector3(1, 1, 0).normalized());

	// A zero first column stays zero; the others are still normalized
	// against it.
	const Basis zero_x = Basis(Vector3(), Vector3(1, 1, 0), Vector3(0, 0, 3)).orthonormalized();
	EXPECT_EQ(zero_x.get_axis(0), Vector3());
	expect_v3(zero_x.get_axis(1), Vector3(1, 1, 0).normalized());
	EXPECT_EQ(zero_x.get_axis(2), Vector3(0, 0, 1));
	EXPECT_FALSE(zero_x.is_orthogonal());
}

TEST(Basis, ShapePredicates) {
	EXPECT_TRUE(Basis().is_rotation());
	EXPECT_TRUE(Basis(Vector3(0, 1, 0), 1).is_rotation());
	EXPECT_FALSE(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).is_rotation()); // Orthogonal, but mirrored.
	EXPECT_TRUE(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).is_orthogonal());
	EXPECT_FALSE(Basis().scaled(Vector3(2, 1, 1)).is_orthogonal());

	EXPECT_TRUE(Basis(1, 0.000009f, 0, 0, 2, 0, 0, 0, 3).is_diagonal());
	EXPECT_FALSE(Basis(1, 0.00001f, 0, 0, 2, 0, 0, 0, 3).is_diagonal());

	// The ratio test with UNIT_TOLERANCE.
	EXPECT_TRUE(Basis(1, 100, 0, 100.05f, 1, 0, 0, 0, 1).is_symmetric());
	EXPECT_FALSE(Basis(1, 100, 0, 100.2f, 1, 0, 0, 0, 1).is_symmetric());
	const Basis a(1, 100, 0, 100.05f, 1, 0, 0, 0, 1);
	EXPECT_TRUE(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0).is_equal_approx_ratio(a, a.transposed(), 0.001f));
	EXPECT_FALSE(Basis().is_equal_approx_ratio(a, a.transposed(), 0.0001f));
}

TEST(Basis, IsEqualApproxUsesItsEpsilon) {
	const Basis a(1, 2, 3, 4, 5, 6, 7, 8, 9);
	Basis b = a;
	b[1][1] += 0.001f;
	EXPECT_FALSE(a.is_equal_approx(b));
	EXPECT_TRUE(a.is_equal_approx(b, 0.01f));

	Basis c = a;
	c[0][0] += 0.000005f;
	EXPECT_TRUE(a.is_equal_approx(c));
	EXPECT_FALSE(a.is_equal_approx(c, 1e-7f));

	// The default keeps the shared tolerance, scaled by the left operand.
	Basis big = a * 100000.0f;
	Basis near_big = big;
	near_big[2][2] += 5;
	EXPECT_TRUE(big.is_equal_approx(near_big));
	EXPECT_FALSE(big.is_equal_approx(near_big, 1e-6f));
}

TEST(Basis, Scale) {
	const Basis m = Basis(Vector3(0, 1, 0), 0.5f).scaled_local(Vector3(2, 3, 4));
	expect_v3(m.get_scale(), Vector3(2, 3, 4), 1e-6f);
	expect_v3(m.get_scale_abs(), Vector3(2, 3, 4), 1e-6f);

	// A reflection goes into the sign of all three.
	const Basis mirrored(2, 0, 0, 0, 3, 0, 0, 0, -4);
	EXPECT_EQ(mirrored.get_scale(), Vector3(-2, -3, -4));
	EXPECT_EQ(mirrored.get_scale_abs(), Vector3(2, 3, 4));

	// The local scale measures rows.
	const Basis rows(0, 3, 0, 2, 0, 0, 0, 0, 5);
	EXPECT_EQ(rows.get_scale_local(), Vector3(-3, -2, -5));

	Basis d(1, 2, 3, 4, 5, 6, 7, 8, 9);
	d.set_diagonal(Vector3(4, 5, 6));
	EXPECT_EQ(d, Basis(4, 0, 0, 0, 5, 0, 0, 0, 6));

	Basis s;
	s.set_axis_angle_scale(Vector3(0, 0, 1), PI / 2, Vector3(2, 3, 4));
	expect_basis(s, Basis(Vector3(0, 0, 1), PI / 2) * Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), 1e-6f);
	Basis q;
	q.set_quat_scale(Quat(Vector3(0, 0, 1), PI / 2), Vector3(2, 3, 4));
	expect_basis(q, s, 1e-6f);
	Basis e;
	e.set_euler_scale(Vector3(0, 0, PI / 2), Vector3(2, 3, 4));
	expect_basis(e, s, 1e-6f);
}

TEST(Basis, RotationReflectionAndPositiveScale) {
	const Basis r(Vector3(0.6f, 0, 0.8f), 0.7f);
	Basis rotref;
	expect_v3(r.scaled_local(Vector3(2, 3, 4)).rotref_posscale_decomposition(rotref), Vector3(2, 3, 4), 1e-5f);
	expect_basis(rotref, r, 1e-5f);

	// With a reflection the split uses the scale negated whole, so that
	// B = rotref * diag(-scale); the scale comes back positive.
	const Basis mirrored = r.scaled_local(Vector3(-2, 3, 4));
	expect_v3(mirrored.rotref_posscale_decomposition(rotref), Vector3(2, 3, 4), 1e-5f);
	expect_basis(rotref, r.scaled_local(Vector3(1, -1, -1)), 1e-5f);
	expect_basis(rotref.scaled_local(Vector3(-2, -3, -4)), mirrored, 1e-5f);

	ErrorCapture errors;
	EXPECT_EQ(Basis(1, 2, 3, 2, 4, 6, 0, 0, 1).rotref_posscale_decomposition(rotref), Vector3());
	EXPECT_EQ(Basis(1, 1, 0, 0, 1, 0, 0, 0, 1).rotref_posscale_decomposition(rotref), Vector3());
	ASSERT_EQ(errors.count(), 2u);
	expect_error(errors, 0, "rotref_posscale_decomposition", "Condition \"determinant() == 0\" is true. Returned: Vector3()");
	expect_error(errors, 1, "rotref_posscale_decomposition", "Condition \"!m.is_diagonal()\" is true. Returned: Vector3()");
}

TEST(Basis, Diagonalize) {
	Basis sym(2, 1, 0, 1, 2, 0, 0, 0, 3);
	const Basis original = sym;
	const Basis acc = sym.diagonalize();
	EXPECT_TRUE(sym.is_diagonal());
	EXPECT_TRUE(acc.is_rotation());
	// The eigenvalues 1, 3, 3 in some order, and acc^T * D * acc rebuilds
	// the input.
	const float diag_sum = sym[0][0] + sym[1][1] + sym[2][2];
	EXPECT_NEAR(diag_sum, 7, 1e-5f);
	EXPECT_NEAR(sym[0][0] * sym[1][1] * sym[2][2], 9, 1e-4f);
	expect_basis(acc.transposed() * sym * acc, original, 1e-5f);

	Basis diag(1, 0, 0, 0, 2, 0, 0, 0, 3);
	EXPECT_EQ(diag.diagonalize(), Basis());
	EXPECT_EQ(diag, Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));

	ErrorCapture errors;
	Basis skew(1, 2, 0, 0, 1, 0, 0, 0, 1);
	EXPECT_EQ(skew.diagonalize(), Basis());
	EXPECT_EQ(skew, Basis(1, 2, 0, 0, 1, 0, 0, 0, 1));
	ASSERT_EQ(errors.count(), 1u);
	expect_error(errors, 0, "diagonalize", "Condition \"!is_symmetric()\" is true. Returned: Basis()");
}

TEST(Basis, FromZ) {
	for (const Vector3 &z : { Vector3(0, 0, 1), Vector3(0, 0.6f, -0.8f), Vector3(0.6f, 0.8f, 0), Vector3(1, 2, 3).normalized() }) {
		Basis b;
		b.from_z(z);
		EXPECT_EQ(b[2], z);
		EXPECT_TRUE(b.is_orthogonal()) << text(b);
	}
	Basis b;
	b.from_z(Vector3(0, 0, 1));
	EXPECT_EQ(b, Basis(0, -1, 0, 1, 0, 0, 0, 0, 1));
}

TEST(Basis, OrthogonalIndexTable) {
	for (int i = 0; i < 24; i++) {
		Basis b;
		b.set_orthogonal_index(i);
		EXPECT_TRUE(b.is_rotation()) << i;
		EXPECT_EQ(b.get_orthogonal_index(), i);
		// Near enough rounds to the same entry.
		EXPECT_EQ(b.rotated(Vector3(1, 2, 3).normalized(), 0.2f).get_orthogonal_index(), i);
	}
	Basis seven;
	seven.set_orthogonal_index(7);
	EXPECT_EQ(seven, Basis(0, 0, -1, -1, 0, 0, 0, 1, 0));
	Basis twenty_three;
	twenty_three.set_orthogonal_index(23);
	EXPECT_EQ(twenty_three, Basis(0, -1, 0, 0, 0, -1, 1, 0, 0));

	// No match gives 0.
	EXPECT_EQ(Basis(0, 0, 0, 0, 0, 0, 0, 0, 0).get_orthogonal_index(), 0);
	EXPECT_EQ(Basis(Vector3(0, 0, 1), 10 * PI / 180).get_orthogonal_index(), 0);

	ErrorCapture errors;
	Basis b(Vector3(0, 1, 0), 1);
	const Basis before = b;
	b.set_orthogonal_index(24);
	b.set_orthogonal_index(-1);
	EXPECT_EQ(b, before);
	ASSERT_EQ(errors.count(), 2u);
	expect_error(errors, 0, "set_orthogonal_index", "Index p_index = 24 is out of bounds (24 = 24).");
	expect_error(errors, 1, "set_orthogonal_index", "Index p_index = -1 is out of bounds (24 = 24).");
}

TEST(Basis, Slerp) {
	const Basis from;
	const Basis to(Vector3(0, 1, 0), PI / 2);
	expect_basis(from.slerp(to, 0.5f), Basis(Vector3(0, 1, 0), PI / 4), 1e-6f);
	expect_basis(from.slerp(to, 1), to, 1e-6f);

	// Bases that are not rotations count as the identity, with one error
	// each; the row lengths are still blended.
	ErrorCapture errors;
	const Basis scaled = to.scaled(Vector3(2, 2, 2));
	expect_basis(from.slerp(scaled, 0.5f), Basis(1.5f, 0, 0, 0, 1.5f, 0, 0, 0, 1.5f), 1e-6f);
	ASSERT_EQ(errors.count(), 1u);
	expect_error(errors, 0, "get_quat", "Condition \"!is_rotation()\" is true. Returned: Quat()", ROTATION_MSG);
}

TEST(Basis, TextForm) {
	EXPECT_EQ(text(Basis()), "1, 0, 0, 0, 1, 0, 0, 0, 1");
	EXPECT_EQ(text(Basis(1.5f, -2, 0.25f, 0, 3, -0.5f, 7, 8, 9)), "1.5, -2, 0.25, 0, 3, -0.5, 7, 8, 9");
}

TEST(Basis, Vector3Operations) {
	EXPECT_EQ(Vector3(1, 2, 3).outer(Vector3(1, 0, 0)), Basis(1, 0, 0, 2, 0, 0, 3, 0, 0));
	EXPECT_EQ(Vector3(1, 2, 3).outer(Vector3(4, 5, 6)), Basis(4, 5, 6, 8, 10, 12, 12, 15, 18));
	EXPECT_EQ(Vector3(1, 2, 3).to_diagonal_matrix(), Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));

	expect_v3(Vector3(1, 0, 0).rotated(Vector3(0, 0, 1), PI / 2), Vector3(0, 1, 0));
	Vector3 v(1, 0, 0);
	v.rotate(Vector3(0, 1, 0), PI / 2);
	expect_v3(v, Vector3(0, 0, -1));

	ErrorCapture errors;
	EXPECT_EQ(Vector3(1, 2, 3).rotated(Vector3(0, 0, 2), 1), Vector3(1, 2, 3));
	ASSERT_EQ(errors.count(), 1u);
	expect_error(errors, 0, "set_axis_angle", "Condition \"!p_axis.is_normalized()\" is true.", "The axis Vector3 must be normalized.");
}
