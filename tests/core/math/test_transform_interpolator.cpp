#include "core/math/transform_interpolator.h"

#include "core/math/basis.h"
#include "core/math/quat.h"
#include "core/math/transform.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace math_test;

typedef TransformInterpolator TI;

TEST(TransformInterpolator, MethodChoice) {
	const Basis id;
	const Basis r0;
	const Basis r90(Vector3(0, 1, 0), PI / 2);
	const Vector3 two(2, 2, 2);

	struct Case {
		const char *name;
		Basis a, b;
		TI::Method method;
	};
	const Case cases[] = {
		{ "same rotation", id, id, TI::METHOD_LERP },
		{ "rotations", r0, r90, TI::METHOD_SLERP },
		{ "scaled rotations", r0.scaled(two), r90.scaled(two), TI::METHOD_SCALED_SLERP },
		{ "only the first scaled", r0.scaled(two), r90, TI::METHOD_SLERP },
		{ "only the second scaled", r0, r90.scaled(two), TI::METHOD_SCALED_SLERP },
		{ "zero column", Basis(1, 0, 0, 0, 1, 0, 0, 0, 0.001f), r90, TI::METHOD_LERP },
		{ "mirrored", Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1), r90, TI::METHOD_LERP },
		{ "mirrored second", r90, Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1), TI::METHOD_LERP },
		{ "skewed", Basis(Vector3(1, 0, 0), Vector3(0.5f, 1, 0).normalized(), Vector3(0, 0, 1)), r90, TI::METHOD_LERP },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		EXPECT_EQ(TI::find_method(c.a, c.b), c.method) << c.name;
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST(TransformInterpolator, Blends) {
	const Basis r0;
	const Basis r90(Vector3(0, 1, 0), PI / 2);
	Basis r;

	// Two identities blend to the identity.
	TI::interpolate_basis(r0, r0, r, 0.5f);
	EXPECT_EQ(r, Basis());

	// A slerp keeps unit columns, where a plain blend would shorten them.
	TI::interpolate_basis(r0, r90, r, 0.5f);
	expect_basis(r, Basis(Vector3(0, 1, 0), PI / 4), 1e-6f);
	TI::interpolate_basis_via_method(r0, r90, r, 0.5f, TI::METHOD_LERP);
	EXPECT_NEAR(r.get_axis(0).length(), std::sqrt(0.5f), 1e-6f);

	// Scaled: the rotations slerp, the column lengths blend.
	TI::interpolate_basis(r0.scaled(Vector3(2, 2, 2)), r90.scaled(Vector3(2, 2, 2)), r, 0.5f);
	expect_basis(r, Basis(Vector3(0, 1, 0), PI / 4).scaled(Vector3(2, 2, 2)), 1e-5f);
	TI::interpolate_basis_scaled_slerp(r0.scaled_local(Vector3(1, 2, 3)), r90.scaled_local(Vector3(3, 2, 1)), r, 0.5f);
	expect_basis(r, Basis(Vector3(0, 1, 0), PI / 4).scaled_local(Vector3(2, 2, 2)), 1e-5f);

	// A collapsed row keeps a tiny diagonal entry.
	TI::interpolate_basis_linear(Basis(), Basis(-1, 0, 0, 0, -1, 0, 0, 0, -1), r, 0.5f);
	EXPECT_EQ(r, Basis(0.0001f, 0, 0, 0, 0.0001f, 0, 0, 0, 0.0001f));
	TI::interpolate_basis_linear(Basis(), Basis(3, 0, 0, 0, -1, 0, 0, 0, 5), r, 0.5f);
	EXPECT_EQ(r, Basis(2, 0, 0, 0, 0.0001f, 0, 0, 0, 3));

	// Transforms: the origin blends linearly.
	const Transform a(r0, Vector3(0, 0, 0));
	const Transform b(r90, Vector3(2, 4, 6));
	Transform t;
	TI::interpolate_transform(a, b, t, 0.25f);
	expect_transform(t, Transform(Basis(Vector3(0, 1, 0), PI / 8), Vector3(0.5f, 1, 1.5f)), 1e-6f);
	TI::interpolate_transform_via_method(a, b, t, 1, TI::METHOD_SLERP);
	expect_transform(t, b, 1e-6f);
}

TEST(TransformInterpolator, Checksum) {
	EXPECT_EQ(TI::checksum_transform(Transform()), -1);
	EXPECT_EQ(TI::checksum_transform(Transform(Basis(), Vector3(1, 0, 0))), 0);
	// Rows alternate in sign.
	EXPECT_EQ(TI::checksum_transform(Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, 1, 1))), 3 - 6 + 15 - 24);
}

TEST(TransformInterpolator, BuildingBlocks) {
	Vector3 v(3, 0, 4);
	EXPECT_EQ(TI::_vec3_normalize(v), 5);
	EXPECT_EQ(v, Vector3(0.6f, 0, 0.8f));
	Vector3 zero;
	EXPECT_EQ(TI::_vec3_normalize(zero), 0);
	EXPECT_EQ(zero, Vector3());

	Basis m(Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(1, 1, 5));
	EXPECT_EQ(TI::_basis_orthonormalize(m), Vector3(2, 3, 5));
	EXPECT_EQ(m, Basis());

	// The unchecked conversion has no rotation test.
	expect_quat(TI::_basis_to_quat_unchecked(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2)), Quat(0, 0, 0, std::sqrt(7.0f) / 2));
	expect_quat(TI::_basis_to_quat_unchecked(Basis(1, 0, 0, 0, -1, 0, 0, 0, -1)), Quat(1, 0, 0, 0));
	const Quat q0;
	const Quat q1(Vector3(0, 1, 0), 3 * PI / 2);
	expect_quat(TI::_quat_slerp_unchecked(q0, q1, 0.5f), q0.slerp(q1, 0.5f), 1e-7f);

	EXPECT_TRUE(TI::_basis_is_orthogonal(Basis(Vector3(1, 2, 3).normalized(), 1)));
	EXPECT_TRUE(TI::_basis_is_orthogonal(Basis(1.004f, 0, 0, 0, 1, 0.004f, 0, 0, 1)));
	EXPECT_FALSE(TI::_basis_is_orthogonal(Basis(1.1f, 0, 0, 0, 1, 0, 0, 0, 1)));
	EXPECT_FALSE(TI::_basis_is_orthogonal(Basis(1, 0.02f, 0, 0, 1, 0, 0, 0, 1)));

	EXPECT_TRUE(TI::_basis_is_orthogonal_any_scale(Basis(Vector3(1, 2, 3).normalized(), 1).scaled_local(Vector3(2, 5, 1.5f))));
	// The third and first columns enter the dot products unnormalized, so a
	// column shorter than 0.9995 fails.
	EXPECT_FALSE(TI::_basis_is_orthogonal_any_scale(Basis().scaled_local(Vector3(1, 1, 0.5f))));
	EXPECT_FALSE(TI::_basis_is_orthogonal_any_scale(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1)));
	EXPECT_FALSE(TI::_basis_is_orthogonal_any_scale(Basis(Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 0, 1))));
	EXPECT_FALSE(TI::_basis_is_orthogonal_any_scale(Basis(Vector3(0.0001f, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1))));

	Quat q;
	EXPECT_EQ(TI::_test_basis(Basis(), true, q), TI::METHOD_SCALED_SLERP);
	EXPECT_EQ(TI::_test_basis(Basis(), false, q), TI::METHOD_SLERP);
	EXPECT_EQ(q, Quat());
}
