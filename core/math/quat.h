#ifndef QUAT_H
#define QUAT_H

// Unit quaternion for rotations and their interpolation: vector part
// (x, y, z), scalar part w. Plain value; the default is the identity rotation.

#include "core/math/math_funcs.h"
#include "core/math/vector3.h"

class String;
class Basis;

class Quat {
public:
	union {
		struct {
			real_t x;
			real_t y;
			real_t z;
			real_t w;
		};
		real_t components[4] = { 0, 0, 0, 1.0 };
	};

	// Unchecked.
	_FORCE_INLINE_ real_t &operator[](int p_idx) { return components[p_idx]; }
	_FORCE_INLINE_ const real_t &operator[](int p_idx) const { return components[p_idx]; }

	_FORCE_INLINE_ real_t length_squared() const;
	real_t length() const;
	// No zero check: a zero quaternion gives NaN.
	void normalize();
	Quat normalized() const;
	bool is_normalized() const;
	bool is_equal_approx(const Quat &p_quat) const;
	// The conjugate; requires a unit quaternion.
	Quat inverse() const;
	_FORCE_INLINE_ real_t dot(const Quat &p_q) const;
	real_t angle_to(const Quat &p_to) const;

	// Euler angles; the plain forms use the default order YXZ.
	void set_euler_xyz(const Vector3 &p_euler);
	Vector3 get_euler_xyz() const;
	void set_euler_yxz(const Vector3 &p_euler);
	Vector3 get_euler_yxz() const;
	void set_euler(const Vector3 &p_euler) { set_euler_yxz(p_euler); }
	Vector3 get_euler() const { return get_euler_yxz(); }

	// Shortest path: one of the two ends is negated when they lie more
	// than 90 degrees apart.
	Quat slerp(const Quat &p_to, real_t p_weight) const;
	// No shortest-path flip.
	Quat slerpni(const Quat &p_to, real_t p_weight) const;
	Quat cubic_slerp(const Quat &p_b, const Quat &p_pre_a, const Quat &p_post_b, real_t p_weight) const;

	// The axis must be unit length, else the quaternion stays as it was.
	void set_axis_angle(const Vector3 &axis, real_t p_angle);
	// Hamilton product.
	void operator*=(const Quat &p_q);
	Quat operator*(const Quat &p_q) const;

	// Rotates v; requires a unit quaternion, else v comes back unchanged.
	_FORCE_INLINE_ Vector3 xform(const Vector3 &v) const {
		ERR_FAIL_COND_V_MSG(!is_normalized(), v, "The quaternion must be normalized.");
		const Vector3 u(x, y, z);
		const Vector3 uv = u.cross(v);
		return v + ((uv * w) + u.cross(uv)) * ((real_t)2);
	}

	_FORCE_INLINE_ void operator+=(const Quat &p_q);
	_FORCE_INLINE_ void operator-=(const Quat &p_q);
	_FORCE_INLINE_ void operator*=(const real_t &s);
	_FORCE_INLINE_ void operator/=(const real_t &s);
	_FORCE_INLINE_ Quat operator+(const Quat &q2) const;
	_FORCE_INLINE_ Quat operator-(const Quat &q2) const;
	_FORCE_INLINE_ Quat operator-() const;
	_FORCE_INLINE_ Quat operator*(const real_t &s) const;
	_FORCE_INLINE_ Quat operator/(const real_t &s) const;

	_FORCE_INLINE_ bool operator==(const Quat &p_quat) const;
	_FORCE_INLINE_ bool operator!=(const Quat &p_quat) const;

	operator String() const;

	inline void set(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}
	inline Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
		x = p_x;
		y = p_y;
		z = p_z;
		w = p_w;
	}
	// A failed axis check leaves the identity.
	Quat(const Vector3 &p_axis, real_t p_angle) { set_axis_angle(p_axis, p_angle); }
	// YXZ Euler angles.
	explicit Quat(const Vector3 &p_euler) { set_euler_yxz(p_euler); }
	// Basis::get_quat: a basis that is not a rotation gives the identity.
	Quat(const Basis &p_basis);
	Quat() {}
};

real_t Quat::dot(const Quat &p_q) const {
	return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w;
}

real_t Quat::length_squared() const {
	return dot(*this);
}

void Quat::operator+=(const Quat &p_q) {
	x += p_q.x;
	y += p_q.y;
	z += p_q.z;
	w += p_q.w;
}

void Quat::operator-=(const Quat &p_q) {
	x -= p_q.x;
	y -= p_q.y;
	z -= p_q.z;
	w -= p_q.w;
}

void Quat::operator*=(const real_t &s) {
	x *= s;
	y *= s;
	z *= s;
	w *= s;
}

void Quat::operator/=(const real_t &s) {
	x /= s;
	y /= s;
	z /= s;
	w /= s;
}

Quat Quat::operator+(const Quat &q2) const {
	const Quat &q1 = *this;
	return Quat(q1.x + q2.x, q1.y + q2.y, q1.z + q2.z, q1.w + q2.w);
}

Quat Quat::operator-(const Quat &q2) const {
	const Quat &q1 = *this;
	return Quat(q1.x - q2.x, q1.y - q2.y, q1.z - q2.z, q1.w - q2.w);
}

Quat Quat::operator-() const {
	const Quat &q2 = *this;
	return Quat(-q2.x, -q2.y, -q2.z, -q2.w);
}

Quat Quat::operator*(const real_t &s) const {
	return Quat(x * s, y * s, z * s, w * s);
}

Quat Quat::operator/(const real_t &s) const {
	return Quat(x / s, y / s, z / s, w / s);
}

bool Quat::operator==(const Quat &p_quat) const {
	return x == p_quat.x && y == p_quat.y && z == p_quat.z && w == p_quat.w;
}

bool Quat::operator!=(const Quat &p_quat) const {
	return x != p_quat.x || y != p_quat.y || z != p_quat.z || w != p_quat.w;
}

_FORCE_INLINE_ Quat operator*(const real_t &p_real, const Quat &p_quat) {
	return p_quat * p_real;
}

#endif // QUAT_H
