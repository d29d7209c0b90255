#ifndef MATH_TEST_HELPERS_H
#define MATH_TEST_HELPERS_H

// Comparisons with a tolerance for the rotation and transform tests; each
// failure names the value in its text form.

#include "core/math/basis.h"
#include "core/math/quat.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/ustring.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace math_test {

const float PI = (float)Math_PI;

inline void expect_v2(const Vector2 &p_actual, const Vector2 &p_expected, float p_tol = 1e-6f) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tol) << text(p_actual);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tol) << text(p_actual);
}

inline void expect_v3(const Vector3 &p_actual, const Vector3 &p_expected, float p_tol = 1e-6f) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tol) << text(p_actual);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tol) << text(p_actual);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tol) << text(p_actual);
}

inline void expect_quat(const Quat &p_actual, const Quat &p_expected, float p_tol = 1e-6f) {
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(p_actual[i], p_expected[i], p_tol) << text(p_actual) << " component " << i;
	}
}

inline void expect_basis(const Basis &p_actual, const Basis &p_expected, float p_tol = 1e-6f) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_NEAR(p_actual[i][j], p_expected[i][j], p_tol) << text(p_actual) << " entry " << i << j;
		}
	}
}

inline void expect_transform(const Transform &p_actual, const Transform &p_expected, float p_tol = 1e-6f) {
	expect_basis(p_actual.basis, p_expected.basis, p_tol);
	expect_v3(p_actual.origin, p_expected.origin, p_tol);
}

inline void expect_t2d(const Transform2D &p_actual, const Transform2D &p_expected, float p_tol = 1e-6f) {
	for (int i = 0; i < 3; i++) {
		expect_v2(p_actual[i], p_expected[i], p_tol);
	}
}

} // namespace math_test

#endif // MATH_TEST_HELPERS_H
