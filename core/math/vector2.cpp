#include "core/math/vector2.h"

#include "core/ustring.h"

Vector2 Vector2::limit_length(real_t p_len) const {
	const real_t l = length();
	Vector2 v = *this;
	if (l > 0 && p_len < l) {
		v /= l;
		v *= p_len;
	}
	return v;
}

Vector2 Vector2::clamped(real_t p_len) const {
	WARN_DEPRECATED_MSG("'Vector2.clamped()' is deprecated because it has been renamed to 'limit_length'.");
	return limit_length(p_len);
}

Vector2 Vector2::rotated(real_t p_by) const {
	const real_t l = length();
	const real_t a = angle() + p_by;
	return Vector2(Math::cos(a) * l, Math::sin(a) * l);
}

Vector2 Vector2::snapped(const Vector2 &p_by) const {
	return Vector2(
	    (real_t)Math::stepify(x, p_by.x),
	    (real_t)Math::stepify(y, p_by.y));
}

// Catmull-Rom through pre_a, this, b and post_b.
Vector2 Vector2::cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_weight) const {
	const Vector2 p0 = p_pre_a;
	const Vector2 p1 = *this;
	const Vector2 p2 = p_b;
	const Vector2 p3 = p_post_b;

	const real_t t = p_weight;
	const real_t t2 = t * t;
	const real_t t3 = t2 * t;

	return 0.5f * ((p1 * 2.0f) +
	                  (p2 - p0) * t +
	                  (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
	                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

Vector2 Vector2::slide(const Vector2 &p_normal) const {
	ERR_FAIL_COND_V_MSG(!p_normal.is_normalized(), Vector2(), "The normal Vector2 must be normalized.");
	return *this - p_normal * this->dot(p_normal);
}

Vector2 Vector2::bounce(const Vector2 &p_normal) const {
	return -reflect(p_normal);
}

Vector2 Vector2::reflect(const Vector2 &p_normal) const {
	ERR_FAIL_COND_V_MSG(!p_normal.is_normalized(), Vector2(), "The normal Vector2 must be normalized.");
	return 2.0f * p_normal * this->dot(p_normal) - *this;
}

bool Vector2::is_equal_approx(const Vector2 &p_v) const {
	return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y);
}

Vector2::operator String() const {
	return String::num(x) + ", " + String::num(y);
}

// Truncation toward zero, saturating at the 32-bit limits; NaN gives 0.
static int32_t _float_to_int32(real_t p_value) {
	if (Math::is_nan(p_value)) {
		return 0;
	}
	if (p_value >= 2147483648.0f) {
		return INT32_MAX;
	}
	if (p_value <= -2147483648.0f) {
		return INT32_MIN;
	}
	return (int32_t)p_value;
}

Vector2i::Vector2i(const Vector2 &p_vec2) {
	x = _float_to_int32(p_vec2.x);
	y = _float_to_int32(p_vec2.y);
}

Vector2i::operator String() const {
	return itos(x) + ", " + itos(y);
}
