#include "core/math/vector3.h"

#include "core/math/basis.h"
#include "core/ustring.h"

void Vector3::set_axis(int p_axis, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	coord[p_axis] = p_value;
}

real_t Vector3::get_axis(int p_axis) const {
	ERR_FAIL_INDEX_V(p_axis, 3, 0);
	return operator[](p_axis);
}

void Vector3::snap(const Vector3 &p_val) {
	x = (real_t)Math::stepify(x, p_val.x);
	y = (real_t)Math::stepify(y, p_val.y);
	z = (real_t)Math::stepify(z, p_val.z);
}

Vector3 Vector3::snapped(const Vector3 &p_val) const {
	Vector3 v = *this;
	v.snap(p_val);
	return v;
}

Vector3 Vector3::limit_length(real_t p_len) const {
	const real_t l = length();
	Vector3 v = *this;
	if (l > 0 && p_len < l) {
		v /= l;
		v *= p_len;
	}
	return v;
}

void Vector3::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = Basis(p_axis, p_phi).xform(*this);
}

Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_phi) const {
	Vector3 r = *this;
	r.rotate(p_axis, p_phi);
	return r;
}

Basis Vector3::outer(const Vector3 &p_b) const {
	const Vector3 row0(x * p_b.x, x * p_b.y, x * p_b.z);
	const Vector3 row1(y * p_b.x, y * p_b.y, y * p_b.z);
	const Vector3 row2(z * p_b.x, z * p_b.y, z * p_b.z);
	Basis b;
	b.elements[0] = row0;
	b.elements[1] = row1;
	b.elements[2] = row2;
	return b;
}

Basis Vector3::to_diagonal_matrix() const {
	return Basis(x, 0, 0,
	    0, y, 0,
	    0, 0, z);
}

Vector3 Vector3::slerp(const Vector3 &p_to, real_t p_weight) const {
	const real_t theta = angle_to(p_to);
	Vector3 axis = cross(p_to).normalized();
	if (!axis.is_normalized() && dot(p_to) < 0) {
		// Opposite vectors span no plane, and the zero axis would leave the
		// vector where it is for every weight. Any axis perpendicular to this
		// vector gives a shortest path; take a fixed one.
		const Vector3 n = normalized();
		axis = Math::abs(n.x) > 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
		axis = (axis - n * n.dot(axis)).normalized();
	}

	return rotated(axis, theta * p_weight);
}

// Catmull-Rom through pre_a, this, b and post_b.
Vector3 Vector3::cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_weight) const {
	const Vector3 p0 = p_pre_a;
	const Vector3 p1 = *this;
	const Vector3 p2 = p_b;
	const Vector3 p3 = p_post_b;

	const real_t t = p_weight;
	const real_t t2 = t * t;
	const real_t t3 = t2 * t;

	return 0.5f * ((p1 * 2.0f) +
	                  (p2 - p0) * t +
	                  (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
	                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

Vector3 Vector3::cubic_interpolaten(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_weight) const {
	Vector3 p0 = p_pre_a;
	const Vector3 p1 = *this;
	const Vector3 p2 = p_b;
	Vector3 p3 = p_post_b;

	{
		// Rescale the outer points to the length of the middle segment.
		const real_t ab = p0.distance_to(p1);
		const real_t bc = p1.distance_to(p2);
		const real_t cd = p2.distance_to(p3);

		if (ab > 0) {
			p0 = p1 + (p0 - p1) * (bc / ab);
		}
		if (cd > 0) {
			p3 = p2 + (p3 - p2) * (bc / cd);
		}
	}

	const real_t t = p_weight;
	const real_t t2 = t * t;
	const real_t t3 = t2 * t;

	return 0.5f * ((p1 * 2.0f) +
	                  (p2 - p0) * t +
	                  (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
	                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

Vector3 Vector3::move_toward(const Vector3 &p_to, real_t p_delta) const {
	const Vector3 vd = p_to - *this;
	const real_t len = vd.length();
	return len <= p_delta || len < (real_t)CMP_TOLERANCE ? p_to : *this + vd / len * p_delta;
}

bool Vector3::is_equal_approx(const Vector3 &p_v) const {
	return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y) && Math::is_equal_approx(z, p_v.z);
}

Vector3::operator String() const {
	return String::num(x) + ", " + String::num(y) + ", " + String::num(z);
}
