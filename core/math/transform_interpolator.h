#ifndef TRANSFORM_INTERPOLATOR_H
#define TRANSFORM_INTERPOLATOR_H

// Blends two 3D transforms between physics ticks. Unlike
// Transform::interpolate_with it never prints errors: it classifies the pair
// of bases once (callers cache the method per object) and falls back to an
// element-wise blend whenever a basis is not a clean rotation.

#include "core/math/math_defs.h"
#include "core/math/vector3.h"

class Basis;
class Quat;
class Transform;

class TransformInterpolator {
public:
	enum Method {
		METHOD_LERP,
		METHOD_SLERP,
		METHOD_SCALED_SLERP,
	};

	// Building blocks, also used on their own.
	static real_t _vec3_sum(const Vector3 &p_pt) { return p_pt.x + p_pt.y + p_pt.z; }
	static real_t _vec3_normalize(Vector3 &p_vec);
	static Vector3 _basis_orthonormalize(Basis &r_basis);
	// Classifies one basis; r_quat receives its rotation unless the result
	// is METHOD_LERP.
	static Method _test_basis(Basis p_basis, bool p_force_normalize, Quat &r_quat);

	static Basis _basis_slerp_unchecked(Basis p_from, Basis p_to, real_t p_fraction);
	static Quat _quat_slerp_unchecked(const Quat &p_from, const Quat &p_to, real_t p_fraction);
	static Quat _basis_to_quat_unchecked(const Basis &p_basis);
	static bool _basis_is_orthogonal(const Basis &p_basis, real_t p_epsilon = (real_t)0.01);
	static bool _basis_is_orthogonal_any_scale(const Basis &p_basis);

	static void interpolate_basis_linear(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction);
	static void interpolate_basis_scaled_slerp(Basis p_prev, Basis p_curr, Basis &r_result, real_t p_fraction);

	static void interpolate_transform(const Transform &p_prev, const Transform &p_curr, Transform &r_result, real_t p_fraction);
	static void interpolate_transform_via_method(const Transform &p_prev, const Transform &p_curr, Transform &r_result, real_t p_fraction, Method p_method);
	static void interpolate_basis(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction);
	static void interpolate_basis_via_method(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction, Method p_method);

	// Equal transforms give equal checksums; callers compare it with the
	// last one to skip unchanged transforms.
	static real_t checksum_transform(const Transform &p_transform);
	static Method find_method(const Basis &p_a, const Basis &p_b);
};

#endif // TRANSFORM_INTERPOLATOR_H
