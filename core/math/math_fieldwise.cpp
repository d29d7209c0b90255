#include "core/math/math_fieldwise.h"

#include "core/ustring.h"

// Each accessor gives the address of the named float in a value, or null for
// a name the type does not know; the same accessor reads the source and
// writes the target.

static real_t *_field(Vector2 &r_value, const String &p_name) {
	if (p_name == "x") {
		return &r_value.x;
	}
	if (p_name == "y") {
		return &r_value.y;
	}
	return nullptr;
}

static real_t *_field(Rect2 &r_value, const String &p_name) {
	if (p_name == "x") {
		return &r_value.position.x;
	}
	if (p_name == "y") {
		return &r_value.position.y;
	}
	if (p_name == "w") {
		return &r_value.size.x;
	}
	if (p_name == "h") {
		return &r_value.size.y;
	}
	return nullptr;
}

static real_t *_field(Vector3 &r_value, const String &p_name) {
	static const char *names[3] = { "x", "y", "z" };
	for (int i = 0; i < 3; i++) {
		if (p_name == names[i]) {
			return &r_value[i];
		}
	}
	return nullptr;
}

static real_t *_field(Transform2D &r_value, const String &p_name) {
	// Axis (x, y or origin), then component.
	static const char *names[6] = { "xx", "xy", "yx", "yy", "ox", "oy" };
	for (int i = 0; i < 6; i++) {
		if (p_name == names[i]) {
			return &r_value.elements[i / 2][i % 2];
		}
	}
	return nullptr;
}

static real_t *_field(Plane &r_value, const String &p_name) {
	if (p_name == "d") {
		return &r_value.d;
	}
	return _field(r_value.normal, p_name);
}

static real_t *_field(Quat &r_value, const String &p_name) {
	static const char *names[4] = { "x", "y", "z", "w" };
	for (int i = 0; i < 4; i++) {
		if (p_name == names[i]) {
			return &r_value[i];
		}
	}
	return nullptr;
}

static real_t *_field(AABB &r_value, const String &p_name) {
	static const char *names[6] = { "px", "py", "pz", "sx", "sy", "sz" };
	for (int i = 0; i < 6; i++) {
		if (p_name == names[i]) {
			return i < 3 ? &r_value.position[i] : &r_value.size[i - 3];
		}
	}
	return nullptr;
}

static real_t *_field(Basis &r_value, const String &p_name) {
	// Stored row, then column.
	static const char *names[9] = { "xx", "xy", "xz", "yx", "yy", "yz", "zx", "zy", "zz" };
	for (int i = 0; i < 9; i++) {
		if (p_name == names[i]) {
			return &r_value.elements[i / 3][i % 3];
		}
	}
	return nullptr;
}

static real_t *_field(Transform &r_value, const String &p_name) {
	static const char *names[3] = { "xo", "yo", "zo" };
	for (int i = 0; i < 3; i++) {
		if (p_name == names[i]) {
			return &r_value.origin[i];
		}
	}
	return _field(r_value.basis, p_name);
}

template <class T>
static T _assign(const T &p_target, const T &p_source, const String &p_field) {
	T target = p_target;
	T source = p_source;
	real_t *to = _field(target, p_field);
	if (to) {
		*to = *_field(source, p_field);
	}
	return target;
}

Vector2 fieldwise_assign(const Vector2 &p_target, const Vector2 &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

Rect2 fieldwise_assign(const Rect2 &p_target, const Rect2 &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

Vector3 fieldwise_assign(const Vector3 &p_target, const Vector3 &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

Transform2D fieldwise_assign(const Transform2D &p_target, const Transform2D &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

Plane fieldwise_assign(const Plane &p_target, const Plane &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

Quat fieldwise_assign(const Quat &p_target, const Quat &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

AABB fieldwise_assign(const AABB &p_target, const AABB &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

Basis fieldwise_assign(const Basis &p_target, const Basis &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}

Transform fieldwise_assign(const Transform &p_target, const Transform &p_source, const String &p_field) {
	return _assign(p_target, p_source, p_field);
}
