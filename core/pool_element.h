#ifndef POOL_ELEMENT_H
#define POOL_ELEMENT_H

#include "core/color.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

// One element of a pool array as the value formats see it (hashing, the text
// and binary encodings, the binary resource format): FIELDS values of type
// Field, in the order every format writes them. Bytes, ints, reals and
// strings are one field each.
template <class T>
struct PoolElement {
	typedef T Field;
	static constexpr int FIELDS = 1;

	static _FORCE_INLINE_ const T &get(const T &p_element, int p_field) { return p_element; }
	static _FORCE_INLINE_ void set(T &r_element, int p_field, const T &p_value) { r_element = p_value; }
};

// The vectors and colours: their float components, in member order.
template <class T, int N>
struct PoolFloatsElement {
	typedef real_t Field;
	static constexpr int FIELDS = N;

	static _FORCE_INLINE_ real_t get(const T &p_element, int p_field) { return p_element[p_field]; }
	static _FORCE_INLINE_ void set(T &r_element, int p_field, real_t p_value) { r_element[p_field] = p_value; }
};

template <>
struct PoolElement<Vector2> : PoolFloatsElement<Vector2, 2> {};
template <>
struct PoolElement<Vector3> : PoolFloatsElement<Vector3, 3> {};
template <>
struct PoolElement<Color> : PoolFloatsElement<Color, 4> {};

#endif // POOL_ELEMENT_H
