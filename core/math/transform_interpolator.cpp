#include "core/math/transform_interpolator.h"

#include "core/math/basis.h"
#include "core/math/quat.h"
#include "core/math/transform.h"

void TransformInterpolator::interpolate_transform(const Transform &p_prev, const Transform &p_curr, Transform &r_result, real_t p_fraction) {
	r_result.origin = p_prev.origin + ((p_curr.origin - p_prev.origin) * p_fraction);
	interpolate_basis(p_prev.basis, p_curr.basis, r_result.basis, p_fraction);
}

void TransformInterpolator::interpolate_transform_via_method(const Transform &p_prev, const Transform &p_curr, Transform &r_result, real_t p_fraction, Method p_method) {
	r_result.origin = p_prev.origin + ((p_curr.origin - p_prev.origin) * p_fraction);
	interpolate_basis_via_method(p_prev.basis, p_curr.basis, r_result.basis, p_fraction, p_method);
}

void TransformInterpolator::interpolate_basis(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction) {
	const Method method = find_method(p_prev, p_curr);
	interpolate_basis_via_method(p_prev, p_curr, r_result, p_fraction, method);
}

void TransformInterpolator::interpolate_basis_via_method(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction, Method p_method) {
	switch (p_method) {
		case METHOD_SLERP: {
			r_result = _basis_slerp_unchecked(p_prev, p_curr, p_fraction);
		} break;
		case METHOD_SCALED_SLERP: {
			interpolate_basis_scaled_slerp(p_prev, p_curr, r_result, p_fraction);
		} break;
		default: {
			interpolate_basis_linear(p_prev, p_curr, r_result, p_fraction);
		} break;
	}
}

real_t TransformInterpolator::checksum_transform(const Transform &p_transform) {
	// Alternating signs make a few simple changes (a row moved into another)
	// show in the sum.
	real_t sum = _vec3_sum(p_transform.origin);
	sum -= _vec3_sum(p_transform.basis.elements[0]);
	sum += _vec3_sum(p_transform.basis.elements[1]);
	sum -= _vec3_sum(p_transform.basis.elements[2]);
	return sum;
}

real_t TransformInterpolator::_vec3_normalize(Vector3 &p_vec) {
	const real_t lengthsq = p_vec.length_squared();
	if (lengthsq == 0) {
		p_vec.x = p_vec.y = p_vec.z = 0;
		return 0;
	}
	const real_t length = Math::sqrt(lengthsq);
	p_vec.x /= length;
	p_vec.y /= length;
	p_vec.z /= length;
	return length;
}

Vector3 TransformInterpolator::_basis_orthonormalize(Basis &r_basis) {
	// Gram-Schmidt on the columns; each length is measured before its column
	// is normalized.
	Vector3 x = r_basis.get_axis(0);
	Vector3 y = r_basis.get_axis(1);
	Vector3 z = r_basis.get_axis(2);

	Vector3 lengths;

	lengths.x = _vec3_normalize(x);
	y = (y - x * (x.dot(y)));
	lengths.y = _vec3_normalize(y);
	z = (z - x * (x.dot(z)) - y * (y.dot(z)));
	lengths.z = _vec3_normalize(z);

	r_basis.set_axis(0, x);
	r_basis.set_axis(1, y);
	r_basis.set_axis(2, z);

	return lengths;
}

TransformInterpolator::Method TransformInterpolator::_test_basis(Basis p_basis, bool p_force_normalize, Quat &r_quat) {
	// Squared lengths of the columns.
	Vector3 al = Vector3(p_basis.get_axis(0).length_squared(),
	    p_basis.get_axis(1).length_squared(),
	    p_basis.get_axis(2).length_squared());

	// Slerp alone is enough when every column is unit length.
	const bool unit = Math::is_equal_approx(al.x, (real_t)1, (real_t)UNIT_TOLERANCE) &&
	                  Math::is_equal_approx(al.y, (real_t)1, (real_t)UNIT_TOLERANCE) &&
	                  Math::is_equal_approx(al.z, (real_t)1, (real_t)UNIT_TOLERANCE);

	Method res = METHOD_SLERP;

	if (p_force_normalize || !unit) {
		// A (nearly) zero column cannot be normalized.
		if ((al.x < (real_t)CMP_TOLERANCE) || (al.y < (real_t)CMP_TOLERANCE) || (al.z < (real_t)CMP_TOLERANCE)) {
			return METHOD_LERP;
		}

		const Vector3 lengths = Vector3(Math::sqrt(al.x), Math::sqrt(al.y), Math::sqrt(al.z));

		p_basis.set_axis(0, p_basis.get_axis(0) / lengths.x);
		p_basis.set_axis(1, p_basis.get_axis(1) / lengths.y);
		p_basis.set_axis(2, p_basis.get_axis(2) / lengths.z);

		res = METHOD_SCALED_SLERP;
	}

	// Rejects reflections (a determinant near -1) and skewed bases.
	const real_t det = p_basis.determinant();
	if (!Math::is_equal_approx(det, (real_t)1, (real_t)0.01)) {
		return METHOD_LERP;
	}

	if (!_basis_is_orthogonal(p_basis)) {
		return METHOD_LERP;
	}

	r_quat = _basis_to_quat_unchecked(p_basis);
	if (!r_quat.is_normalized()) {
		return METHOD_LERP;
	}

	return res;
}

Basis TransformInterpolator::_basis_slerp_unchecked(Basis p_from, Basis p_to, real_t p_fraction) {
	const Quat from = _basis_to_quat_unchecked(p_from);
	const Quat to = _basis_to_quat_unchecked(p_to);

	Basis b;
	b.set_quat(_quat_slerp_unchecked(from, to, p_fraction));
	return b;
}

Quat TransformInterpolator::_quat_slerp_unchecked(const Quat &p_from, const Quat &p_to, real_t p_fraction) {
	Quat to1;
	real_t omega, cosom, sinom, scale0, scale1;

	cosom = p_from.dot(p_to);

	// Shortest path.
	if (cosom < 0) {
		cosom = -cosom;
		to1.x = -p_to.x;
		to1.y = -p_to.y;
		to1.z = -p_to.z;
		to1.w = -p_to.w;
	} else {
		to1.x = p_to.x;
		to1.y = p_to.y;
		to1.z = p_to.z;
		to1.w = p_to.w;
	}

	if ((1 - cosom) > (real_t)CMP_TOLERANCE) {
		omega = Math::acos(cosom);
		sinom = Math::sin(omega);
		scale0 = Math::sin((1 - p_fraction) * omega) / sinom;
		scale1 = Math::sin(p_fraction * omega) / sinom;
	} else {
		// Very close: a linear blend avoids dividing by ~0.
		scale0 = 1 - p_fraction;
		scale1 = p_fraction;
	}

	return Quat(
	    scale0 * p_from.x + scale1 * to1.x,
	    scale0 * p_from.y + scale1 * to1.y,
	    scale0 * p_from.z + scale1 * to1.z,
	    scale0 * p_from.w + scale1 * to1.w);
}

Quat TransformInterpolator::_basis_to_quat_unchecked(const Basis &p_basis) {
	return p_basis.get_quat_unchecked();
}

bool TransformInterpolator::_basis_is_orthogonal(const Basis &p_basis, real_t p_epsilon) {
	// Rows of unit length ...
	for (int i = 0; i < 3; i++) {
		const real_t l = p_basis.elements[i].length_squared();
		if (!Math::is_equal_approx(l, (real_t)1, p_epsilon)) {
			return false;
		}
	}

	// ... and at right angles.
	const real_t dots[3] = {
		p_basis.elements[0].dot(p_basis.elements[1]),
		p_basis.elements[0].dot(p_basis.elements[2]),
		p_basis.elements[1].dot(p_basis.elements[2])
	};
	for (int i = 0; i < 3; i++) {
		if (!Math::is_equal_approx(dots[i], (real_t)0, p_epsilon)) {
			return false;
		}
	}

	return true;
}

bool TransformInterpolator::_basis_is_orthogonal_any_scale(const Basis &p_basis) {
	const Vector3 col0 = p_basis.get_axis(0);
	const Vector3 col1 = p_basis.get_axis(1);
	const Vector3 col2 = p_basis.get_axis(2);

	Vector3 cross = col0.cross(col1);
	real_t l = cross.length();

	// Too small a cross product says nothing about the angle.
	if (l == 0 || l < (real_t)0.001) {
		return false;
	}

	const real_t dot_threshold = (real_t)0.9995;

	cross /= l;
	real_t dot = cross.dot(col2);
	if (dot < dot_threshold) {
		return false;
	}

	cross = col1.cross(col2);
	l = cross.length();

	if (l == 0 || l < (real_t)0.001) {
		return false;
	}

	cross /= l;
	dot = cross.dot(col0);

	return dot >= dot_threshold;
}

void TransformInterpolator::interpolate_basis_linear(const Basis &p_prev, const Basis &p_curr, Basis &r_result, real_t p_fraction) {
	// Element by element.
	for (int n = 0; n < 3; n++) {
		for (int m = 0; m < 3; m++) {
			r_result.elements[n][m] = p_prev.elements[n][m] + ((p_curr.elements[n][m] - p_prev.elements[n][m]) * p_fraction);
		}
	}

	// A collapsed row would make the result singular: keep a tiny diagonal
	// entry instead.
	for (int n = 0; n < 3; n++) {
		if (r_result.elements[n].length_squared() < (real_t)9.999999e-9) {
			r_result.elements[n][n] = (real_t)0.0001;
		}
	}
}

void TransformInterpolator::interpolate_basis_scaled_slerp(Basis p_prev, Basis p_curr, Basis &r_result, real_t p_fraction) {
	// Slerp the rotations, blend the column lengths.
	const Vector3 lengths_prev = _basis_orthonormalize(p_prev);
	const Vector3 lengths_curr = _basis_orthonormalize(p_curr);

	r_result = _basis_slerp_unchecked(p_prev, p_curr, p_fraction);

	const Vector3 lengths_lerped = lengths_prev + ((lengths_curr - lengths_prev) * p_fraction);

	for (int i = 0; i < 3; i++) {
		r_result.elements[i] *= lengths_lerped;
	}
}

TransformInterpolator::Method TransformInterpolator::find_method(const Basis &p_a, const Basis &p_b) {
	Quat q0;
	Quat q1;

	const Method method_a = _test_basis(p_a, false, q0);
	if (method_a == METHOD_LERP) {
		return method_a;
	}

	const Method method_b = _test_basis(p_b, false, q1);
	if (method_b == METHOD_LERP) {
		return method_b;
	}

	// The same rotation within the tolerance: slerp would blend linearly
	// anyway.
	const real_t dot = Math::abs(q0.dot(q1));
	if ((1 - dot) <= (real_t)CMP_TOLERANCE) {
		return METHOD_LERP;
	}

	// The second basis decides.
	return method_b;
}
