#include "core/math/camera_matrix.h"

#include "core/vector.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace math_test;

namespace {

bool same(const CameraMatrix &p_a, const CameraMatrix &p_b) {
	return memcmp(p_a.matrix, p_b.matrix, sizeof(p_a.matrix)) == 0;
}

void expect_cm(const CameraMatrix &p_actual, const CameraMatrix &p_expected, float p_tol) {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			EXPECT_NEAR(p_actual.matrix[i][j], p_expected.matrix[i][j], p_tol) << "entry " << i << j << text(p_actual);
		}
	}
}

CameraMatrix perspective_90() {
	CameraMatrix cm;
	cm.set_perspective(90, 1, 1, 101, false);
	return cm;
}

} // namespace

TEST(CameraMatrix, StorageIsColumnMajor) {
	const CameraMatrix id;
	EXPECT_EQ(text(id), "\n1, 0, 0, 0\n0, 1, 0, 0\n0, 0, 1, 0\n0, 0, 0, 1");

	// The translation lies in matrix[3][0..2]: one stored column per line.
	const CameraMatrix t(Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)));
	EXPECT_EQ(text(t), "\n1, 4, 7, 0\n2, 5, 8, 0\n3, 6, 9, 0\n10, 11, 12, 1");
	EXPECT_EQ(t.xform(Vector3(1, 0, 0)), Vector3(11, 15, 19));

	// A transform survives the round trip unchanged.
	const Transform tr(Basis(Vector3(1, 2, 3).normalized(), 0.7f).scaled(Vector3(1, 2, 3)), Vector3(-1, 5, 2));
	EXPECT_EQ((Transform)CameraMatrix(tr), tr);

	CameraMatrix z;
	z.set_zero();
	EXPECT_EQ(text(z), "\n0, 0, 0, 0\n0, 0, 0, 0\n0, 0, 0, 0\n0, 0, 0, 0");
	CameraMatrix s;
	s.make_scale(Vector3(2, 3, 4));
	EXPECT_EQ(s.xform(Vector3(1, 1, 1)), Vector3(2, 3, 4));
}

TEST(CameraMatrix, Perspective) {
	const CameraMatrix cm = perspective_90();
	EXPECT_NEAR(cm.matrix[0][0], 1, 1e-6f);
	EXPECT_NEAR(cm.matrix[1][1], 1, 1e-6f);
	EXPECT_NEAR(cm.matrix[2][2], -1.02f, 1e-6f);
	EXPECT_NEAR(cm.matrix[3][2], -2.02f, 1e-6f);
	EXPECT_EQ(cm.matrix[2][3], -1);
	EXPECT_EQ(cm.matrix[3][3], 0);
	EXPECT_EQ(cm.matrix[3][0], 0);
	EXPECT_EQ(cm.matrix[0][3], 0);

	EXPECT_NEAR(cm.get_z_near(), 1, 1e-5f);
	EXPECT_NEAR(cm.get_z_far(), 101, 1e-3f);
	EXPECT_NEAR(cm.get_fov(), 90, 1e-4f);
	EXPECT_NEAR(cm.get_aspect(), 1, 1e-6f);
	expect_v2(cm.get_viewport_half_extents(), Vector2(1, 1), 1e-5f);
	EXPECT_FALSE(cm.is_orthogonal());

	// The near plane maps to z = -1, the far plane to z = 1.
	expect_v3(cm.xform(Vector3(0, 0, -1)), Vector3(0, 0, -1), 1e-5f);
	expect_v3(cm.xform(Vector3(0, 0, -101)), Vector3(0, 0, 1), 1e-5f);
	expect_v3(cm.xform(Vector3(3, -3, -3)), Vector3(1, -1, cm.xform(Vector3(0, 0, -3)).z), 1e-5f);
}

TEST(CameraMatrix, PerspectiveWithHorizontalAngle) {
	CameraMatrix cm;
	cm.set_perspective(70, 2, 0.05f, 100, true);
	const double fovy = 2 * std::atan(std::tan(35 * Math_PI / 180) / 2);
	EXPECT_NEAR(fovy * 180 / Math_PI, 38.6, 0.05);
	EXPECT_NEAR(cm.matrix[1][1], 1 / std::tan(fovy / 2), 1e-5);
	EXPECT_NEAR(cm.matrix[0][0], 1 / std::tan(35 * Math_PI / 180), 1e-5);
	// get_fov measures the horizontal angle.
	EXPECT_NEAR(cm.get_fov(), 70, 1e-3f);
	EXPECT_NEAR(cm.get_aspect(), 2, 1e-5f);
	EXPECT_NEAR(CameraMatrix::get_fovy(70, 2), fovy * 180 / Math_PI, 1e-4);
}

TEST(CameraMatrix, DegeneratePerspectiveChangesNothing) {
	ErrorCapture errors;
	CameraMatrix cm = perspective_90();
	const CameraMatrix before = cm;
	cm.set_perspective(60, 1, 5, 5);
	cm.set_perspective(0, 1, 1, 10);
	cm.set_perspective(60, 0, 1, 10);
	EXPECT_TRUE(same(cm, before));
	EXPECT_EQ(errors.count(), 0u);
}

TEST(CameraMatrix, Frustum) {
	CameraMatrix cm;
	cm.set_frustum(-1, 3, -1, 1, 1, 10);
	EXPECT_EQ(cm.matrix[0][0], 0.5f);
	EXPECT_EQ(cm.matrix[1][1], 1);
	EXPECT_EQ(cm.matrix[2][0], 0.5f);
	EXPECT_EQ(cm.matrix[2][1], 0);
	EXPECT_EQ(cm.matrix[3][3], 0);
	// Off-centre: the left and right halves, 45 and atan(3) degrees.
	EXPECT_NEAR(cm.get_fov(), 45 + std::atan(3.0) * 180 / Math_PI, 1e-3);

	// The size form centres the frustum on the offset.
	CameraMatrix sized;
	sized.set_frustum(2, 1, Vector2(1, 0), 1, 10, true);
	CameraMatrix explicit_form;
	explicit_form.set_frustum(0, 2, -1, 1, 1, 10);
	EXPECT_TRUE(same(sized, explicit_form));

	ErrorCapture errors;
	const CameraMatrix before = cm;
	cm.set_frustum(1, -1, -1, 1, 1, 10);
	cm.set_frustum(-1, 1, 1, 1, 1, 10);
	cm.set_frustum(-1, 1, -1, 1, 10, 1);
	cm.set_frustum(1, 1, 1, 1, 1, 1); // The first failure stops.
	EXPECT_TRUE(same(cm, before));
	ASSERT_EQ(errors.count(), 4u);
	const char *expected[4] = {
		"Condition \"p_right <= p_left\" is true.",
		"Condition \"p_top <= p_bottom\" is true.",
		"Condition \"p_far <= p_near\" is true.",
		"Condition \"p_right <= p_left\" is true.",
	};
	for (size_t i = 0; i < 4; i++) {
		EXPECT_EQ(errors.records[i].function, "set_frustum");
		EXPECT_EQ(errors.records[i].file, "core/math/camera_matrix.cpp");
		EXPECT_EQ(errors.records[i].error, expected[i]);
	}
}

TEST(CameraMatrix, Orthogonal) {
	CameraMatrix cm;
	cm.set_orthogonal(-2, 2, -1, 1, 1, 11);
	EXPECT_TRUE(cm.is_orthogonal());
	expect_v3(cm.xform(Vector3(2, 1, -1)), Vector3(1, 1, -1), 1e-6f);
	expect_v3(cm.xform(Vector3(-2, -1, -11)), Vector3(-1, -1, 1), 1e-6f);
	EXPECT_NEAR(cm.get_z_near(), 1, 1e-6f);
	EXPECT_NEAR(cm.get_z_far(), 11, 1e-5f);
	EXPECT_NEAR(cm.get_aspect(), 2, 1e-6f);
	// (1, 0, -1) lands at x = 0.5: three quarters of the width.
	EXPECT_EQ(cm.get_pixels_per_meter(640), 480);

	// The size form: size is the height unless flip_fov.
	CameraMatrix sized;
	sized.set_orthogonal(2, 2, 1, 11, false);
	EXPECT_TRUE(same(sized, cm));
	sized.set_orthogonal(4, 2, 1, 11, true);
	EXPECT_TRUE(same(sized, cm));
}

TEST(CameraMatrix, ProjectionPlanes) {
	const Vector<Plane> planes = perspective_90().get_projection_planes(Transform());
	ASSERT_EQ(planes.size(), 6);
	expect_v3(planes[CameraMatrix::PLANE_NEAR].normal, Vector3(0, 0, 1));
	EXPECT_NEAR(planes[CameraMatrix::PLANE_NEAR].d, -1, 1e-5f);
	expect_v3(planes[CameraMatrix::PLANE_FAR].normal, Vector3(0, 0, -1));
	EXPECT_NEAR(planes[CameraMatrix::PLANE_FAR].d, 101, 1e-3f);
	const float h = std::sqrt(0.5f);
	expect_v3(planes[CameraMatrix::PLANE_LEFT].normal, Vector3(-h, 0, h), 1e-6f);
	expect_v3(planes[CameraMatrix::PLANE_TOP].normal, Vector3(0, h, h), 1e-6f);
	expect_v3(planes[CameraMatrix::PLANE_RIGHT].normal, Vector3(h, 0, h), 1e-6f);
	expect_v3(planes[CameraMatrix::PLANE_BOTTOM].normal, Vector3(0, -h, h), 1e-6f);

	// Moved into world space: a camera at (0, 0, 5) turned to look along +x.
	const Transform cam(Basis(Vector3(0, 1, 0), -PI / 2), Vector3(0, 0, 5));
	const Vector<Plane> world = perspective_90().get_projection_planes(cam);
	expect_v3(world[CameraMatrix::PLANE_NEAR].normal, Vector3(-1, 0, 0), 1e-6f);
	EXPECT_NEAR(world[CameraMatrix::PLANE_NEAR].d, -1, 1e-5f);
	EXPECT_NEAR(world[CameraMatrix::PLANE_FAR].distance_to(Vector3(101, 0, 5)), 0, 1e-3f);
}

TEST(CameraMatrix, Endpoints) {
	Vector3 points[8];
	ASSERT_TRUE(perspective_90().get_endpoints(Transform(), points));
	expect_v3(points[0], Vector3(-101, 101, -101), 1e-3f);
	expect_v3(points[3], Vector3(101, -101, -101), 1e-3f);
	expect_v3(points[4], Vector3(-1, 1, -1), 1e-5f);
	expect_v3(points[7], Vector3(1, -1, -1), 1e-5f);

	const Transform moved(Basis(), Vector3(10, 0, 0));
	ASSERT_TRUE(perspective_90().get_endpoints(moved, points));
	expect_v3(points[4], Vector3(9, 1, -1), 1e-5f);

	// A matrix whose planes do not meet.
	ErrorCapture errors;
	CameraMatrix flat;
	flat.set_zero();
	EXPECT_FALSE(flat.get_endpoints(Transform(), points));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "get_endpoints");
	EXPECT_EQ(errors.last().error, "Condition \"!res\" is true. Returned: false");
}

TEST(CameraMatrix, Inverse) {
	const CameraMatrix p = perspective_90();
	expect_cm(p.inverse() * p, CameraMatrix(), 1e-5f);
	expect_cm(p * p.inverse(), CameraMatrix(), 1e-5f);

	// Needs pivoting: a zero on the diagonal.
	CameraMatrix swap;
	swap.set_zero();
	swap.matrix[0][1] = 2;
	swap.matrix[1][0] = 3;
	swap.matrix[2][2] = 4;
	swap.matrix[3][3] = 1;
	swap.matrix[3][0] = 5;
	expect_cm(swap * swap.inverse(), CameraMatrix(), 1e-6f);

	const CameraMatrix general(Transform(Basis(2, 1, 0, -1, 3, 2, 0.5f, 0, 1), Vector3(1, -2, 3)));
	expect_cm(general.inverse() * general, CameraMatrix(), 1e-5f);
	expect_transform((Transform)general.inverse(), Transform(Basis(2, 1, 0, -1, 3, 2, 0.5f, 0, 1), Vector3(1, -2, 3)).affine_inverse(), 1e-5f);

	// A singular matrix is left as it was, silently.
	ErrorCapture errors;
	CameraMatrix zero;
	zero.set_zero();
	zero.invert();
	CameraMatrix expected_zero;
	expected_zero.set_zero();
	EXPECT_TRUE(same(zero, expected_zero));
	CameraMatrix singular = CameraMatrix(Transform(Basis(1, 2, 3, 2, 4, 6, 0, 0, 1), Vector3(1, 2, 3)));
	const CameraMatrix singular_before = singular;
	singular.invert();
	EXPECT_TRUE(same(singular, singular_before));
	EXPECT_EQ(errors.count(), 0u);
}

TEST(CameraMatrix, StereoAndHeadMountedProjections) {
	CameraMatrix mono, plain;
	mono.set_perspective(90, 1, 1, 101, false, 0, 0.1f, 10);
	plain.set_perspective(90, 1, 1, 101, false);
	expect_cm(mono, plain, 1e-5f);

	// The two eyes mirror each other.
	CameraMatrix left, right;
	left.set_perspective(90, 1, 1, 101, false, 1, 0.1f, 10);
	right.set_perspective(90, 1, 1, 101, false, 2, 0.1f, 10);
	EXPECT_GT(left.matrix[2][0], 0);
	EXPECT_NEAR(left.matrix[2][0], -right.matrix[2][0], 1e-6f);
	EXPECT_NEAR(left.matrix[3][0], -right.matrix[3][0], 1e-6f);
	EXPECT_NE(left.matrix[3][0], 0);

	CameraMatrix hmd_left, hmd_right;
	hmd_left.set_for_hmd(1, 1, 0.064f, 0.14f, 0.04f, 1.5f, 0.1f, 100);
	hmd_right.set_for_hmd(2, 1, 0.064f, 0.14f, 0.04f, 1.5f, 0.1f, 100);
	EXPECT_NEAR(hmd_left.matrix[2][0], -hmd_right.matrix[2][0], 1e-6f);
	EXPECT_NEAR(hmd_left.matrix[0][0], hmd_right.matrix[0][0], 1e-6f);
	EXPECT_NEAR(hmd_left.get_z_near(), 0.1f, 1e-5f);
	// Any other eye changes nothing.
	CameraMatrix other = plain;
	other.set_for_hmd(0, 1, 0.064f, 0.14f, 0.04f, 1.5f, 0.1f, 100);
	EXPECT_TRUE(same(other, plain));
}

TEST(CameraMatrix, LightMatricesAndFitting) {
	CameraMatrix bias;
	bias.set_light_bias();
	EXPECT_EQ(bias.xform(Vector3(-1, -1, -1)), Vector3(0, 0, 0));
	EXPECT_EQ(bias.xform(Vector3(1, 1, 1)), Vector3(1, 1, 1));

	CameraMatrix atlas;
	atlas.set_light_atlas_rect(Rect2(0.25f, 0.5f, 0.5f, 0.25f));
	EXPECT_EQ(atlas.xform(Vector3(0, 0, 3)), Vector3(0.25f, 0.5f, 3));
	EXPECT_EQ(atlas.xform(Vector3(1, 1, 0)), Vector3(0.75f, 0.75f, 0));

	CameraMatrix fit;
	fit.scale_translate_to_fit(AABB(Vector3(1, 2, 3), Vector3(2, 4, 8)));
	EXPECT_EQ(fit.xform(Vector3(1, 2, 3)), Vector3(-1, -1, -1));
	EXPECT_EQ(fit.xform(Vector3(3, 6, 11)), Vector3(1, 1, 1));

	// xform4 multiplies the 4-vector (normal, d).
	const CameraMatrix t(Transform(Basis(), Vector3(1, 2, 3)));
	const Plane p = t.xform4(Plane(1, 1, 1, 2));
	EXPECT_EQ(p.normal, Vector3(3, 5, 7));
	EXPECT_EQ(p.d, 2);
}
