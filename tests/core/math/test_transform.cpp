#include "core/math/transform.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace math_test;

namespace {

void expect_error(const ErrorCapture &p_errors, size_t p_index, const char *p_function, const char *p_file, const char *p_error) {
	ASSERT_GT(p_errors.count(), p_index);
	const ErrorRecord &r = p_errors.records[p_index];
	EXPECT_EQ(r.function, p_function);
	EXPECT_EQ(r.file, p_file);
	EXPECT_EQ(r.error, p_error);
	EXPECT_EQ(r.message, "");
}

// A transform with rotation, non-uniform scale and shear.
Transform general_transform() {
	return Transform(Basis(2, 1, 0, -1, 3, 2, 0.5f, 0, 1), Vector3(1, -2, 3));
}

} // namespace

TEST(Transform, ConstructionAndPoints) {
	const Transform t(1, 2, 3, 4, 5, 6, 7, 8, 10, -1, -2, -3);
	EXPECT_EQ(t.basis, Basis(1, 2, 3, 4, 5, 6, 7, 8, 10));
	EXPECT_EQ(t.origin, Vector3(-1, -2, -3));
	EXPECT_EQ(Transform(Vector3(1, 4, 7), Vector3(2, 5, 8), Vector3(3, 6, 10), Vector3(-1, -2, -3)), t);
	EXPECT_EQ(Transform(), Transform(Basis(), Vector3()));

	EXPECT_EQ(t.xform(Vector3(1, 0, 0)), Vector3(0, 2, 4));
	EXPECT_EQ(t.xform(Vector3(1, 1, 1)), Vector3(5, 13, 22));

	// The inverse transform point for an orthonormal basis.
	const Transform r(Basis(Vector3(0, 1, 0), 0.6f), Vector3(4, 5, 6));
	const Vector3 p(1, -2, 0.5f);
	expect_v3(r.xform_inv(r.xform(p)), p, 1e-5f);
}

TEST(Transform, CompositionAppliesTheRightOperandFirst) {
	const Transform a(Basis(Vector3(0, 0, 1), PI / 2), Vector3(1, 0, 0));
	const Transform b(Basis().scaled(Vector3(2, 2, 2)), Vector3(0, 3, 0));
	const Vector3 p(1, 2, 3);
	expect_v3((a * b).xform(p), a.xform(b.xform(p)), 1e-5f);
	Transform c = a;
	c *= b;
	EXPECT_EQ(c, a * b);
	EXPECT_NE(a * b, b * a);
}

TEST(Transform, GlobalAndLocalOperations) {
	// translate is local: along the transform's own axes.
	EXPECT_EQ(Transform(Basis(), Vector3(1, 2, 3)).translated(Vector3(1, 0, 0)).origin, Vector3(2, 2, 3));
	const Transform turned(Basis(Vector3(0, 1, 0), PI / 2), Vector3(1, 2, 3));
	expect_v3(turned.translated(Vector3(1, 0, 0)).origin, Vector3(1, 2, 2), 1e-6f);
	Transform moved;
	moved.translate(1, 2, 3);
	EXPECT_EQ(moved.origin, Vector3(1, 2, 3));

	// rotate is global: the origin turns too; rotate_basis keeps it.
	const Transform t(Basis(), Vector3(1, 0, 0));
	expect_v3(t.rotated(Vector3(0, 0, 1), PI / 2).origin, Vector3(0, 1, 0), 1e-6f);
	Transform rb = t;
	rb.rotate_basis(Vector3(0, 0, 1), PI / 2);
	EXPECT_EQ(rb.origin, Vector3(1, 0, 0));
	expect_basis(rb.basis, Basis(Vector3(0, 0, 1), PI / 2));

	// scale is global: rows and origin; scale_basis leaves the origin.
	const Transform s = Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, 1, 1)).scaled(Vector3(2, 3, 4));
	EXPECT_EQ(s.basis, Basis(2, 4, 6, 12, 15, 18, 28, 32, 36));
	EXPECT_EQ(s.origin, Vector3(2, 3, 4));
	Transform sb(Basis(), Vector3(1, 1, 1));
	sb.scale_basis(Vector3(2, 3, 4));
	EXPECT_EQ(sb, Transform(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3(1, 1, 1)));

	const Transform skew(Basis(Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(1, 1, 5)), Vector3(7, 8, 9));
	EXPECT_EQ(skew.orthonormalized(), Transform(Basis(), Vector3(7, 8, 9)));

	// A bad axis leaves the transform unchanged (the rotation is the
	// identity), with the axis error.
	ErrorCapture errors;
	EXPECT_EQ(t.rotated(Vector3(0, 0, 2), 1), t);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "set_axis_angle");
	EXPECT_EQ(errors.last().message, "The axis Vector3 must be normalized.");
}

TEST(Transform, Inverses) {
	const Transform r(Basis(Vector3(1, 2, 3).normalized(), 0.9f), Vector3(4, -5, 6));
	expect_transform(r * r.inverse(), Transform(), 1e-5f);
	expect_transform(r.inverse() * r, Transform(), 1e-5f);

	const Transform g = general_transform();
	expect_transform(g * g.affine_inverse(), Transform(), 1e-5f);
	expect_transform(g.affine_inverse() * g, Transform(), 1e-5f);
	Transform h = g;
	h.affine_invert();
	EXPECT_EQ(h, g.affine_inverse());
}

TEST(Transform, AffineInverseOfASingularBasisLeavesTheTransformUnchanged) {
	ErrorCapture errors;
	const Transform singular(Basis(1, 2, 3, 2, 4, 6, 0, 0, 1), Vector3(1, 2, 3));
	Transform t = singular;
	t.affine_invert();
	EXPECT_EQ(t, singular);
	EXPECT_EQ(singular.affine_inverse(), singular);
	ASSERT_EQ(errors.count(), 2u);
	expect_error(errors, 0, "invert", "core/math/basis.cpp", "Condition \"det == 0\" is true.");
	expect_error(errors, 1, "invert", "core/math/basis.cpp", "Condition \"det == 0\" is true.");
}

TEST(Transform, Planes) {
	// Points of the plane stay on the transformed plane, also under a
	// non-uniform scale (the normal uses the inverse-transpose).
	const Transform g = general_transform();
	const Plane p(Vector3(1, 2, 2).normalized(), 1.5f);
	const Plane tp = g.xform(p);
	EXPECT_TRUE(tp.normal.is_normalized());
	const Vector3 in_plane[3] = { p.normal * p.d, p.normal * p.d + p.get_any_perpendicular_normal(), p.normal * p.d + p.normal.cross(p.get_any_perpendicular_normal()) * 3 };
	for (const Vector3 &v : in_plane) {
		ASSERT_NEAR(p.distance_to(v), 0, 1e-5f);
		EXPECT_NEAR(tp.distance_to(g.xform(v)), 0, 1e-4f);
	}
	// Points off the plane keep their side.
	EXPECT_GT(tp.distance_to(g.xform(p.normal * (p.d + 1))), 0);

	// xform_inv undoes xform.
	const Plane back = g.xform_inv(tp);
	expect_v3(back.normal, p.normal, 1e-5f);
	EXPECT_NEAR(back.d, p.d, 1e-5f);

	// A singular basis prints the inversion error and still gives a plane.
	ErrorCapture errors;
	const Transform flat(Basis(1, 0, 0, 0, 1, 0, 0, 0, 0), Vector3());
	const Plane fp = flat.xform(Plane(Vector3(0, 1, 0), 2));
	EXPECT_EQ(fp, Plane(Vector3(0, 1, 0), 2));
	ASSERT_EQ(errors.count(), 1u);
	expect_error(errors, 0, "invert", "core/math/basis.cpp", "Condition \"det == 0\" is true.");
}

TEST(Transform, Boxes) {
	const AABB box(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	const Transform r45(Basis(Vector3(0, 1, 0), PI / 4), Vector3(10, 0, 0));
	const AABB out = r45.xform(box);
	const float s2 = std::sqrt(2.0f);
	expect_v3(out.position, Vector3(10 - s2, -1, -s2), 1e-5f);
	expect_v3(out.size, Vector3(2 * s2, 2, 2 * s2), 1e-5f);

	// A mirrored scale: the result still has a positive size.
	const Transform m(Basis(-2, 0, 0, 0, 1, 0, 0, 0, 3), Vector3(1, 1, 1));
	const AABB mo = m.xform(AABB(Vector3(1, 2, 3), Vector3(1, 1, 1)));
	EXPECT_EQ(mo.position, Vector3(-3, 3, 10));
	EXPECT_EQ(mo.size, Vector3(2, 1, 3));

	// xform_inv maps back to a box that encloses the input.
	const AABB back = r45.xform_inv(out);
	EXPECT_TRUE(back.grow(1e-4f).encloses(box));
	expect_v3(r45.xform_inv(AABB(Vector3(10, 0, 0), Vector3())).position, Vector3(), 1e-6f);
}

TEST(Transform, LookAt) {
	const Transform at_origin;
	expect_basis(at_origin.looking_at(Vector3(0, 0, -5), Vector3(0, 1, 0)).basis, Basis());

	// The -z axis points from the eye toward the target.
	Transform t;
	t.set_look_at(Vector3(1, 2, 3), Vector3(6, 2, 3), Vector3(0, 1, 0));
	EXPECT_EQ(t.origin, Vector3(1, 2, 3));
	expect_v3(-t.basis.get_axis(2), Vector3(1, 0, 0));
	expect_v3(t.basis.get_axis(1), Vector3(0, 1, 0));
	EXPECT_TRUE(t.basis.is_rotation());

	ErrorCapture errors;
	const Transform before(Basis(Vector3(0, 1, 0), 0.3f), Vector3(1, 2, 3));
	Transform u = before;
	u.set_look_at(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 1, 0));
	u.set_look_at(Vector3(), Vector3(0, 0, -1), Vector3());
	EXPECT_EQ(before.looking_at(Vector3(1, 7, 3), Vector3(0, 1, 0)), before); // Straight up.
	EXPECT_EQ(u, before);
	ASSERT_EQ(errors.count(), 3u);
	expect_error(errors, 0, "set_look_at", "core/math/transform.cpp", "Condition \"p_eye == p_target\" is true.");
	expect_error(errors, 1, "set_look_at", "core/math/transform.cpp", "Condition \"p_up.length() == 0\" is true.");
	expect_error(errors, 2, "set_look_at", "core/math/transform.cpp", "Condition \"v_x.length() == 0\" is true.");
}

TEST(Transform, InterpolateWith) {
	const Transform a(Basis(), Vector3(0, 0, 0));
	const Transform b(Basis(Vector3(0, 1, 0), PI / 2).scaled(Vector3(3, 3, 3)), Vector3(2, 4, 6));

	expect_transform(a.interpolate_with(b, 0), a, 1e-6f);
	expect_transform(a.interpolate_with(b, 1), b, 1e-5f);

	const Transform mid = a.interpolate_with(b, 0.5f);
	expect_transform(mid, Transform(Basis(Vector3(0, 1, 0), PI / 4).scaled(Vector3(2, 2, 2)), Vector3(1, 2, 3)), 1e-5f);

	// A reflection travels in the sign of the scale and comes back.
	const Transform mirrored(Basis(-1, 0, 0, 0, 2, 0, 0, 0, 3), Vector3(1, 1, 1));
	expect_transform(mirrored.interpolate_with(mirrored, 0.5f), mirrored, 1e-6f);
}

TEST(Transform, EqualityAndTextForm) {
	const Transform t = general_transform();
	Transform u = t;
	EXPECT_TRUE(t == u);
	u.origin.x += 0.000001f;
	EXPECT_TRUE(t != u);
	EXPECT_TRUE(t.is_equal_approx(u));
	u.basis[0][0] += 0.001f;
	EXPECT_FALSE(t.is_equal_approx(u));

	EXPECT_EQ(text(Transform()), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0");
	EXPECT_EQ(text(Transform(1, 2, 3, 4, 5, 6, 7, 8, 9, 0.5f, -1.5f, 2)), "1, 2, 3, 4, 5, 6, 7, 8, 9 - 0.5, -1.5, 2");
}
