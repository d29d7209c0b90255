#ifndef VECTOR2_H
#define VECTOR2_H

// 2D vectors: Vector2 (single-precision floats) and Vector2i (32-bit
// integers). Plain values; in 2D the y axis points down.

#include "core/math/math_funcs.h"

class String;
struct Vector2i;

struct Vector2 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	union {
		real_t x = 0;
		real_t width;
	};
	union {
		real_t y = 0;
		real_t height;
	};

	_FORCE_INLINE_ real_t &operator[](int p_idx) {
		return p_idx ? y : x;
	}
	_FORCE_INLINE_ const real_t &operator[](int p_idx) const {
		return p_idx ? y : x;
	}

	_FORCE_INLINE_ void normalize();
	_FORCE_INLINE_ Vector2 normalized() const;
	_FORCE_INLINE_ bool is_normalized() const;

	_FORCE_INLINE_ real_t length() const { return Math::sqrt(x * x + y * y); }
	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y; }
	Vector2 limit_length(real_t p_len = 1.0) const;
	// Deprecated: the same as limit_length.
	Vector2 clamped(real_t p_len) const;

	_FORCE_INLINE_ real_t distance_to(const Vector2 &p_vector2) const;
	_FORCE_INLINE_ real_t distance_squared_to(const Vector2 &p_vector2) const;
	_FORCE_INLINE_ real_t angle_to(const Vector2 &p_vector2) const;
	_FORCE_INLINE_ real_t angle_to_point(const Vector2 &p_vector2) const;
	_FORCE_INLINE_ Vector2 direction_to(const Vector2 &p_to) const;

	_FORCE_INLINE_ real_t dot(const Vector2 &p_other) const { return x * p_other.x + y * p_other.y; }
	_FORCE_INLINE_ real_t cross(const Vector2 &p_other) const { return x * p_other.y - y * p_other.x; }

	_FORCE_INLINE_ Vector2 posmod(real_t p_mod) const;
	_FORCE_INLINE_ Vector2 posmodv(const Vector2 &p_modv) const;
	_FORCE_INLINE_ Vector2 project(const Vector2 &p_to) const;

	_FORCE_INLINE_ Vector2 linear_interpolate(const Vector2 &p_to, real_t p_weight) const;
	_FORCE_INLINE_ Vector2 slerp(const Vector2 &p_to, real_t p_weight) const;
	Vector2 cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_weight) const;
	_FORCE_INLINE_ Vector2 move_toward(const Vector2 &p_to, real_t p_delta) const;

	Vector2 slide(const Vector2 &p_normal) const;
	Vector2 bounce(const Vector2 &p_normal) const;
	Vector2 reflect(const Vector2 &p_normal) const;

	bool is_equal_approx(const Vector2 &p_v) const;

	_FORCE_INLINE_ Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	_FORCE_INLINE_ void operator+=(const Vector2 &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	_FORCE_INLINE_ Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	_FORCE_INLINE_ void operator-=(const Vector2 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	_FORCE_INLINE_ Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	_FORCE_INLINE_ Vector2 operator*(real_t p_rvalue) const { return Vector2(x * p_rvalue, y * p_rvalue); }
	_FORCE_INLINE_ void operator*=(const Vector2 &p_v) {
		x *= p_v.x;
		y *= p_v.y;
	}
	_FORCE_INLINE_ void operator*=(real_t p_rvalue) {
		x *= p_rvalue;
		y *= p_rvalue;
	}
	_FORCE_INLINE_ Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	_FORCE_INLINE_ Vector2 operator/(real_t p_rvalue) const { return Vector2(x / p_rvalue, y / p_rvalue); }
	_FORCE_INLINE_ void operator/=(const Vector2 &p_v) {
		x /= p_v.x;
		y /= p_v.y;
	}
	_FORCE_INLINE_ void operator/=(real_t p_rvalue) {
		x /= p_rvalue;
		y /= p_rvalue;
	}
	_FORCE_INLINE_ Vector2 operator-() const { return Vector2(-x, -y); }

	_FORCE_INLINE_ bool operator==(const Vector2 &p_vec2) const { return x == p_vec2.x && y == p_vec2.y; }
	_FORCE_INLINE_ bool operator!=(const Vector2 &p_vec2) const { return x != p_vec2.x || y != p_vec2.y; }
	// Lexicographic: x first, then y.
	_FORCE_INLINE_ bool operator<(const Vector2 &p_vec2) const { return x == p_vec2.x ? (y < p_vec2.y) : (x < p_vec2.x); }
	_FORCE_INLINE_ bool operator<=(const Vector2 &p_vec2) const { return x == p_vec2.x ? (y <= p_vec2.y) : (x < p_vec2.x); }
	_FORCE_INLINE_ bool operator>(const Vector2 &p_vec2) const { return p_vec2 < *this; }
	_FORCE_INLINE_ bool operator>=(const Vector2 &p_vec2) const { return p_vec2 <= *this; }

	real_t angle() const { return Math::atan2(y, x); }

	_FORCE_INLINE_ Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }
	// Zero and NaN count as positive.
	_FORCE_INLINE_ Vector2 sign() const { return Vector2(SGN(x), SGN(y)); }
	_FORCE_INLINE_ Vector2 floor() const { return Vector2(Math::floor(x), Math::floor(y)); }
	_FORCE_INLINE_ Vector2 ceil() const { return Vector2(Math::ceil(x), Math::ceil(y)); }
	_FORCE_INLINE_ Vector2 round() const { return Vector2(Math::round(x), Math::round(y)); }

	// Rotation by an angle, through the polar form (no matrix).
	Vector2 rotated(real_t p_by) const;
	Vector2 tangent() const { return Vector2(y, -x); }
	Vector2 snapped(const Vector2 &p_by) const;
	real_t aspect() const { return width / height; }

	operator String() const;

	_FORCE_INLINE_ Vector2(real_t p_x, real_t p_y) {
		x = p_x;
		y = p_y;
	}
	_FORCE_INLINE_ Vector2() {}
};

_FORCE_INLINE_ Vector2 operator*(real_t p_scalar, const Vector2 &p_vec) {
	return p_vec * p_scalar;
}

_FORCE_INLINE_ void Vector2::normalize() {
	real_t l = x * x + y * y;
	if (l != 0) {
		l = Math::sqrt(l);
		x /= l;
		y /= l;
	}
}

_FORCE_INLINE_ Vector2 Vector2::normalized() const {
	Vector2 v = *this;
	v.normalize();
	return v;
}

_FORCE_INLINE_ bool Vector2::is_normalized() const {
	return Math::is_equal_approx(length_squared(), 1.0f, (real_t)UNIT_TOLERANCE);
}

_FORCE_INLINE_ real_t Vector2::distance_to(const Vector2 &p_vector2) const {
	return Math::sqrt((x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y));
}

_FORCE_INLINE_ real_t Vector2::distance_squared_to(const Vector2 &p_vector2) const {
	return (x - p_vector2.x) * (x - p_vector2.x) + (y - p_vector2.y) * (y - p_vector2.y);
}

_FORCE_INLINE_ real_t Vector2::angle_to(const Vector2 &p_vector2) const {
	return Math::atan2(cross(p_vector2), dot(p_vector2));
}

_FORCE_INLINE_ real_t Vector2::angle_to_point(const Vector2 &p_vector2) const {
	return Math::atan2(y - p_vector2.y, x - p_vector2.x);
}

_FORCE_INLINE_ Vector2 Vector2::direction_to(const Vector2 &p_to) const {
	Vector2 ret(p_to.x - x, p_to.y - y);
	ret.normalize();
	return ret;
}

_FORCE_INLINE_ Vector2 Vector2::posmod(real_t p_mod) const {
	return Vector2(Math::fposmod(x, p_mod), Math::fposmod(y, p_mod));
}

_FORCE_INLINE_ Vector2 Vector2::posmodv(const Vector2 &p_modv) const {
	return Vector2(Math::fposmod(x, p_modv.x), Math::fposmod(y, p_modv.y));
}

_FORCE_INLINE_ Vector2 Vector2::project(const Vector2 &p_to) const {
	return p_to * (dot(p_to) / p_to.length_squared());
}

_FORCE_INLINE_ Vector2 Vector2::linear_interpolate(const Vector2 &p_to, real_t p_weight) const {
	return *this + (p_to - *this) * p_weight;
}

_FORCE_INLINE_ Vector2 Vector2::slerp(const Vector2 &p_to, real_t p_weight) const {
	ERR_FAIL_COND_V_MSG(!is_normalized(), Vector2(), "The start Vector2 must be normalized.");
	return rotated(angle_to(p_to) * p_weight);
}

_FORCE_INLINE_ Vector2 Vector2::move_toward(const Vector2 &p_to, real_t p_delta) const {
	const Vector2 vd = p_to - *this;
	const real_t len = vd.length();
	return len <= p_delta || len < (real_t)CMP_TOLERANCE ? p_to : *this + vd / len * p_delta;
}

typedef Vector2 Size2;
typedef Vector2 Point2;

// Integer 2D coordinates. Arithmetic wraps on overflow and division
// truncates toward zero; a zero divisor gives 0 in that component.
struct Vector2i {
	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	union {
		int32_t x = 0;
		int32_t width;
	};
	union {
		int32_t y = 0;
		int32_t height;
	};

private:
	// Two's-complement wrapping without signed overflow.
	static _FORCE_INLINE_ int32_t _wrap(uint32_t p_value) { return (int32_t)p_value; }
	static _FORCE_INLINE_ int32_t _add(int32_t p_a, int32_t p_b) { return _wrap((uint32_t)p_a + (uint32_t)p_b); }
	static _FORCE_INLINE_ int32_t _sub(int32_t p_a, int32_t p_b) { return _wrap((uint32_t)p_a - (uint32_t)p_b); }
	static _FORCE_INLINE_ int32_t _mul(int32_t p_a, int32_t p_b) { return _wrap((uint32_t)p_a * (uint32_t)p_b); }
	static _FORCE_INLINE_ int32_t _div(int32_t p_a, int32_t p_b) {
		if (p_b == 0) {
			return 0;
		}
		if (p_b == -1) {
			return _sub(0, p_a); // The smallest value divided by -1 wraps to itself.
		}
		return p_a / p_b;
	}

public:
	_FORCE_INLINE_ int32_t &operator[](int p_idx) {
		return p_idx ? y : x;
	}
	_FORCE_INLINE_ const int32_t &operator[](int p_idx) const {
		return p_idx ? y : x;
	}

	_FORCE_INLINE_ Vector2i operator+(const Vector2i &p_v) const { return Vector2i(_add(x, p_v.x), _add(y, p_v.y)); }
	_FORCE_INLINE_ void operator+=(const Vector2i &p_v) { *this = *this + p_v; }
	_FORCE_INLINE_ Vector2i operator-(const Vector2i &p_v) const { return Vector2i(_sub(x, p_v.x), _sub(y, p_v.y)); }
	_FORCE_INLINE_ void operator-=(const Vector2i &p_v) { *this = *this - p_v; }
	_FORCE_INLINE_ Vector2i operator*(const Vector2i &p_v) const { return Vector2i(_mul(x, p_v.x), _mul(y, p_v.y)); }
	_FORCE_INLINE_ Vector2i operator*(int p_rvalue) const { return Vector2i(_mul(x, p_rvalue), _mul(y, p_rvalue)); }
	_FORCE_INLINE_ void operator*=(int p_rvalue) { *this = *this * p_rvalue; }
	_FORCE_INLINE_ Vector2i operator/(const Vector2i &p_v) const { return Vector2i(_div(x, p_v.x), _div(y, p_v.y)); }
	_FORCE_INLINE_ Vector2i operator/(int p_rvalue) const { return Vector2i(_div(x, p_rvalue), _div(y, p_rvalue)); }
	_FORCE_INLINE_ void operator/=(int p_rvalue) { *this = *this / p_rvalue; }
	_FORCE_INLINE_ Vector2i operator-() const { return Vector2i(_sub(0, x), _sub(0, y)); }

	_FORCE_INLINE_ bool operator==(const Vector2i &p_vec2) const { return x == p_vec2.x && y == p_vec2.y; }
	_FORCE_INLINE_ bool operator!=(const Vector2i &p_vec2) const { return x != p_vec2.x || y != p_vec2.y; }

	operator Vector2() const { return Vector2((real_t)x, (real_t)y); }
	// Plain decimal numbers: "x, y".
	operator String() const;

	_FORCE_INLINE_ Vector2i(int32_t p_x, int32_t p_y) {
		x = p_x;
		y = p_y;
	}
	// Truncates toward zero; values beyond the 32-bit range saturate and NaN
	// gives 0, so every float converts without undefined behaviour.
	Vector2i(const Vector2 &p_vec2);
	_FORCE_INLINE_ Vector2i() {}
};

typedef Vector2i Size2i;
typedef Vector2i Point2i;

#endif // VECTOR2_H
