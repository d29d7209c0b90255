#include "core/math/transform_2d.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace math_test;

namespace {

float deg(float p_degrees) {
	return p_degrees * PI / 180;
}

} // namespace

TEST(Transform2D, StorageAndPoints) {
	const Transform2D t(1, 2, 3, 4, 5, 6);
	EXPECT_EQ(t[0], Vector2(1, 2)); // The x axis.
	EXPECT_EQ(t[1], Vector2(3, 4));
	EXPECT_EQ(t.get_origin(), Vector2(5, 6));
	EXPECT_EQ(Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6)), t);
	EXPECT_EQ(Transform2D(), Transform2D(1, 0, 0, 1, 0, 0));

	EXPECT_EQ(t.basis_xform(Vector2(1, 1)), Vector2(4, 6));
	EXPECT_EQ(t.xform(Vector2(1, 1)), Vector2(9, 12));
	EXPECT_EQ(t.basis_xform_inv(Vector2(1, 1)), Vector2(3, 7));
	EXPECT_EQ(t.xform_inv(Vector2(6, 7)), Vector2(3, 7));
	EXPECT_EQ(t.basis_determinant(), -2);

	const Transform2D r(PI / 2, Vector2());
	expect_v2(r.xform(Vector2(1, 0)), Vector2(0, 1));
	expect_v2(r.xform_inv(r.xform(Vector2(1, 0))), Vector2(1, 0));
	EXPECT_NEAR(r.get_rotation(), PI / 2, 1e-6f);

	Transform2D axes;
	axes.set_axis(1, Vector2(7, 8));
	EXPECT_EQ(axes.get_axis(1), Vector2(7, 8));
	ErrorCapture errors;
	EXPECT_EQ(axes.get_axis(3), Vector2());
	EXPECT_EQ(errors.count(), 1u);
}

TEST(Transform2D, ScaleAndRotationKeepEachOther) {
	Transform2D t(Vector2(2, 0), Vector2(0, -3), Vector2(5, 5));
	EXPECT_EQ(t.get_scale(), Vector2(2, -3));
	EXPECT_EQ(t.basis_determinant(), -6);
	t.set_rotation(0);
	EXPECT_EQ(t, Transform2D(Vector2(2, 0), Vector2(0, -3), Vector2(5, 5)));
	t.set_rotation(PI / 2);
	EXPECT_NEAR(t.get_rotation(), PI / 2, 1e-6f);
	expect_v2(t.get_scale(), Vector2(2, -3), 1e-6f);

	Transform2D s(deg(30), Vector2(1, 2));
	s.set_scale(Vector2(4, 5));
	expect_v2(s.get_scale(), Vector2(4, 5), 1e-6f);
	EXPECT_NEAR(s.get_rotation(), deg(30), 1e-6f);
	EXPECT_EQ(s.get_origin(), Vector2(1, 2));
}

TEST(Transform2D, GlobalAndLocalOperations) {
	const Transform2D t(Vector2(1, 0), Vector2(0, 1), Vector2(1, 0));
	// Global rotation turns the origin too.
	const Transform2D r = t.rotated(PI / 2);
	expect_v2(r.get_origin(), Vector2(0, 1));
	expect_v2(r[0], Vector2(0, 1));

	// Global scale: axes and origin; scale_basis only the axes.
	const Transform2D base(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6));
	EXPECT_EQ(base.scaled(Vector2(2, 3)), Transform2D(Vector2(2, 6), Vector2(6, 12), Vector2(10, 18)));
	EXPECT_EQ(base.basis_scaled(Vector2(2, 3)), Transform2D(Vector2(2, 6), Vector2(6, 12), Vector2(5, 6)));

	// Local translation: along the axes.
	EXPECT_EQ(base.translated(Vector2(1, 1)).get_origin(), Vector2(9, 12));
	Transform2D m = base;
	m.translate(1, 0);
	EXPECT_EQ(m.get_origin(), Vector2(6, 8));
	EXPECT_EQ(base.untranslated(), Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2()));

	// Composition: the right operand applies first.
	const Transform2D a(deg(40), Vector2(3, -1));
	const Transform2D p = a * base;
	expect_v2(p.xform(Vector2(2, 7)), a.xform(base.xform(Vector2(2, 7))), 1e-5f);
	Transform2D q = a;
	q *= base;
	EXPECT_EQ(q, p);

	const Transform2D skew(Vector2(2, 0), Vector2(1, 3), Vector2(4, 4));
	EXPECT_EQ(skew.orthonormalized(), Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(4, 4)));
}

TEST(Transform2D, Inverses) {
	const Transform2D r(deg(30), Vector2(3, 4));
	expect_t2d(r * r.inverse(), Transform2D(), 1e-6f);

	const Transform2D g(Vector2(2, 1), Vector2(-1, 3), Vector2(5, -2));
	expect_t2d(g * g.affine_inverse(), Transform2D(), 1e-6f);
	expect_t2d(g.affine_inverse() * g, Transform2D(), 1e-6f);

	ErrorCapture errors;
	const Transform2D flat(Vector2(0, 0), Vector2(0, 1), Vector2(1, 2));
	EXPECT_EQ(flat.affine_inverse(), flat);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "affine_invert");
	EXPECT_EQ(errors.last().file, "core/math/transform_2d.cpp");
	EXPECT_EQ(errors.last().error, "Condition \"det == 0\" is true.");
}

TEST(Transform2D, Rectangles) {
	const Transform2D r(PI / 2, Vector2());
	const Rect2 rect(1, 2, 3, 4);
	const Rect2 out = r.xform(rect);
	expect_v2(out.position, Vector2(-6, 1), 1e-5f);
	expect_v2(out.size, Vector2(4, 3), 1e-5f);
	const Rect2 back = r.xform_inv(out);
	expect_v2(back.position, rect.position, 1e-5f);
	expect_v2(back.size, rect.size, 1e-5f);

	// A translation only moves it.
	const Transform2D moved(0, Vector2(10, 20));
	EXPECT_EQ(moved.xform(rect), Rect2(11, 22, 3, 4));
	EXPECT_EQ(moved.xform_inv(Rect2(11, 22, 3, 4)), rect);
}

TEST(Transform2D, InterpolateWith) {
	const Transform2D a(0, Vector2(0, 0));
	Transform2D b(deg(90), Vector2(4, 8));
	b.scale_basis(Vector2(3, 3));

	expect_t2d(a.interpolate_with(b, 0), a, 1e-6f);
	expect_t2d(a.interpolate_with(b, 1), b, 1e-5f);

	const Transform2D mid = a.interpolate_with(b, 0.5f);
	EXPECT_NEAR(mid.get_rotation(), deg(45), 1e-6f);
	expect_v2(mid.get_scale(), Vector2(2, 2), 1e-6f);
	expect_v2(mid.get_origin(), Vector2(2, 4));

	// Nearly opposite: the shorter arc, through the acos branch (whose
	// cosine rounds to -1 here, so half way is a quarter turn).
	for (float sign : { 1.0f, -1.0f }) {
		const Transform2D far(sign * deg(179.99f), Vector2());
		EXPECT_NEAR(a.interpolate_with(far, 0.5f).get_rotation(), sign * deg(89.995f), 2e-4f);
		EXPECT_NEAR(a.interpolate_with(far, 0.25f).get_rotation(), sign * deg(45), 2e-4f);
	}
	// Close rotations take the linear branch.
	const Transform2D close(deg(1), Vector2());
	EXPECT_NEAR(a.interpolate_with(close, 0.5f).get_rotation(), deg(0.5f), 1e-6f);
}

TEST(Transform2D, EqualityAndTextForm) {
	const Transform2D t(1, 2, 3, 4, 5, 6);
	EXPECT_TRUE(t.is_equal_approx(Transform2D(1, 2, 3, 4, 5, 6.00001f)));
	EXPECT_FALSE(t.is_equal_approx(Transform2D(1, 2, 3, 4.001f, 5, 6)));
	EXPECT_NE(t, Transform2D(1, 2, 3, 4, 5, 6.00001f));

	EXPECT_EQ(text(Transform2D()), "1, 0, 0, 1, 0, 0");
	EXPECT_EQ(text(Transform2D(1.5f, -2, 0, 0.25f, 7, 8)), "1.5, -2, 0, 0.25, 7, 8");
}
