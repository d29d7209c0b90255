#include "core/math/quat.h"

#include "core/math/basis.h"
#include "core/ustring.h"

Quat::Quat(const Basis &p_basis) {
	*this = p_basis.get_quat();
}

real_t Quat::length() const {
	return Math::sqrt(length_squared());
}

void Quat::normalize() {
	*this *= 1 / length();
}

Quat Quat::normalized() const {
	Quat q = *this;
	q.normalize();
	return q;
}

bool Quat::is_normalized() const {
	return Math::is_equal_approx(length_squared(), (real_t)1, (real_t)UNIT_TOLERANCE);
}

bool Quat::is_equal_approx(const Quat &p_quat) const {
	return Math::is_equal_approx(x, p_quat.x) && Math::is_equal_approx(y, p_quat.y) && Math::is_equal_approx(z, p_quat.z) && Math::is_equal_approx(w, p_quat.w);
}

Quat Quat::inverse() const {
	ERR_FAIL_COND_V_MSG(!is_normalized(), Quat(), "The quaternion must be normalized.");
	return Quat(-x, -y, -z, w);
}

real_t Quat::angle_to(const Quat &p_to) const {
	const real_t d = dot(p_to);
	return Math::acos(CLAMP(d * d * 2 - 1, (real_t)-1, (real_t)1));
}

void Quat::set_euler_xyz(const Vector3 &p_euler) {
	const real_t half_x = p_euler.x * (real_t)0.5;
	const real_t half_y = p_euler.y * (real_t)0.5;
	const real_t half_z = p_euler.z * (real_t)0.5;
	const real_t sx = Math::sin(half_x);
	const real_t cx = Math::cos(half_x);
	const real_t sy = Math::sin(half_y);
	const real_t cy = Math::cos(half_y);
	const real_t sz = Math::sin(half_z);
	const real_t cz = Math::cos(half_z);

	set(sx * cy * cz + cx * sy * sz,
	    cx * sy * cz - sx * cy * sz,
	    sx * sy * cz + cx * cy * sz,
	    cx * cy * cz - sx * sy * sz);
}

Vector3 Quat::get_euler_xyz() const {
	Basis m(*this);
	return m.get_euler_xyz();
}

void Quat::set_euler_yxz(const Vector3 &p_euler) {
	const real_t half_x = p_euler.x * (real_t)0.5;
	const real_t half_y = p_euler.y * (real_t)0.5;
	const real_t half_z = p_euler.z * (real_t)0.5;
	const real_t sx = Math::sin(half_x);
	const real_t cx = Math::cos(half_x);
	const real_t sy = Math::sin(half_y);
	const real_t cy = Math::cos(half_y);
	const real_t sz = Math::sin(half_z);
	const real_t cz = Math::cos(half_z);

	set(sy * cx * sz + cy * sx * cz,
	    sy * cx * cz - cy * sx * sz,
	    cy * cx * sz - sy * sx * cz,
	    sy * sx * sz + cy * cx * cz);
}

Vector3 Quat::get_euler_yxz() const {
	ERR_FAIL_COND_V_MSG(!is_normalized(), Vector3(0, 0, 0), "The quaternion must be normalized.");
	Basis m(*this);
	return m.get_euler_yxz();
}

void Quat::operator*=(const Quat &p_q) {
	const real_t xx = w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y;
	const real_t yy = w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z;
	const real_t zz = w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x;
	w = w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z;
	x = xx;
	y = yy;
	z = zz;
}

Quat Quat::operator*(const Quat &p_q) const {
	Quat r = *this;
	r *= p_q;
	return r;
}

Quat Quat::slerp(const Quat &p_to, real_t p_weight) const {
	ERR_FAIL_COND_V_MSG(!is_normalized(), Quat(), "The start quaternion must be normalized.");
	ERR_FAIL_COND_V_MSG(!p_to.is_normalized(), Quat(), "The end quaternion must be normalized.");

	Quat to1;
	real_t cosom = dot(p_to);
	if (cosom < 0) {
		cosom = -cosom;
		to1 = -p_to;
	} else {
		to1 = p_to;
	}

	real_t scale0, scale1;
	if ((1 - cosom) > (real_t)CMP_TOLERANCE) {
		const real_t omega = Math::acos(cosom);
		const real_t sinom = Math::sin(omega);
		scale0 = Math::sin((1 - p_weight) * omega) / sinom;
		scale1 = Math::sin(p_weight * omega) / sinom;
	} else {
		// Nearly the same rotation: a linear blend avoids dividing by ~0.
		scale0 = 1 - p_weight;
		scale1 = p_weight;
	}

	return Quat(scale0 * x + scale1 * to1.x,
	    scale0 * y + scale1 * to1.y,
	    scale0 * z + scale1 * to1.z,
	    scale0 * w + scale1 * to1.w);
}

Quat Quat::slerpni(const Quat &p_to, real_t p_weight) const {
	ERR_FAIL_COND_V_MSG(!is_normalized(), Quat(), "The start quaternion must be normalized.");
	ERR_FAIL_COND_V_MSG(!p_to.is_normalized(), Quat(), "The end quaternion must be normalized.");

	const Quat &from = *this;
	const real_t d = from.dot(p_to);

	if (Math::abs(d) > (real_t)0.9999) {
		return from;
	}

	const real_t theta = Math::acos(d);
	const real_t sin_t = 1 / Math::sin(theta);
	const real_t new_factor = Math::sin(p_weight * theta) * sin_t;
	const real_t inv_factor = Math::sin((1 - p_weight) * theta) * sin_t;

	return Quat(inv_factor * from.x + new_factor * p_to.x,
	    inv_factor * from.y + new_factor * p_to.y,
	    inv_factor * from.z + new_factor * p_to.z,
	    inv_factor * from.w + new_factor * p_to.w);
}

Quat Quat::cubic_slerp(const Quat &p_b, const Quat &p_pre_a, const Quat &p_post_b, real_t p_weight) const {
	ERR_FAIL_COND_V_MSG(!is_normalized(), Quat(), "The start quaternion must be normalized.");
	ERR_FAIL_COND_V_MSG(!p_b.is_normalized(), Quat(), "The end quaternion must be normalized.");

	const real_t t2 = (1 - p_weight) * p_weight * 2;
	const Quat sp = slerp(p_b, p_weight);
	const Quat sq = p_pre_a.slerpni(p_post_b, p_weight);
	return sp.slerpni(sq, t2);
}

void Quat::set_axis_angle(const Vector3 &axis, real_t p_angle) {
	ERR_FAIL_COND_MSG(!axis.is_normalized(), "The axis Vector3 must be normalized.");
	const real_t d = axis.length();
	if (d == 0) {
		set(0, 0, 0, 0);
	} else {
		const real_t sin_angle = Math::sin(p_angle * (real_t)0.5);
		const real_t cos_angle = Math::cos(p_angle * (real_t)0.5);
		const real_t s = sin_angle / d;
		set(axis.x * s, axis.y * s, axis.z * s, cos_angle);
	}
}

Quat::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z) + ", " + String::num(w);
}
