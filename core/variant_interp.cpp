#include "core/variant.h"

#include "core/variant_internal.h"

// Interpolation between two key values (animation tracks) and weighted
// accumulation onto a base value (animation blending). Both work in 32-bit
// floats; the types that cannot be mixed snap to one of their inputs.

namespace {

// Integer results are truncated toward zero (_double_to_int64). Results
// inside the signed 32-bit range are the 32-bit integers the rules ask for;
// results outside it keep their 64-bit value (saturated at the 64-bit ends)
// rather than wrapping, and NaN gives 0.

// A pool int element: saturated to the 32-bit range it is stored in.
_FORCE_INLINE_ int _trunc_i32(double p_value) {
	const int64_t v = _double_to_int64(p_value);
	if (v > INT32_MAX) {
		return INT32_MAX;
	}
	if (v < INT32_MIN) {
		return INT32_MIN;
	}
	return int(v);
}

_FORCE_INLINE_ float _lerp(float p_a, float p_b, float p_c) {
	return p_a + (p_b - p_a) * p_c;
}

_FORCE_INLINE_ Vector2 _lerp(const Vector2 &p_a, const Vector2 &p_b, float p_c) {
	return Vector2(_lerp(p_a.x, p_b.x, p_c), _lerp(p_a.y, p_b.y, p_c));
}

_FORCE_INLINE_ Vector3 _lerp(const Vector3 &p_a, const Vector3 &p_b, float p_c) {
	return Vector3(_lerp(p_a.x, p_b.x, p_c), _lerp(p_a.y, p_b.y, p_c), _lerp(p_a.z, p_b.z, p_c));
}

_FORCE_INLINE_ Color _lerp(const Color &p_a, const Color &p_b, float p_c) {
	return Color(_lerp(p_a.r, p_b.r, p_c), _lerp(p_a.g, p_b.g, p_c), _lerp(p_a.b, p_b.b, p_c), _lerp(p_a.a, p_b.a, p_c));
}

// The INT rule: the difference is taken in 64 bits (wrapping, so that no
// pair of inputs overflows), then the arithmetic is in float.
_FORCE_INLINE_ float _int_mix(int64_t p_a, int64_t p_b, float p_c) {
	const int64_t diff = int64_t(uint64_t(p_b) - uint64_t(p_a));
	return float(p_a) + float(diff) * p_c;
}

_FORCE_INLINE_ float _real_mix(double p_a, double p_b, float p_c) {
	return _lerp(float(p_a), float(p_b), p_c);
}

template <class T>
_FORCE_INLINE_ T _pool_lerp(const T &p_a, const T &p_b, float p_c) {
	return _lerp(p_a, p_b, p_c);
}

// Element-wise over two pool arrays of one size: one resize and one pass
// through one write and two read accesses.
template <class T, T (*MIX)(const T &, const T &, float)>
void _pool_interpolate(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst) {
	const PoolVector<T> &a = _val<PoolVector<T>>(p_a);
	const PoolVector<T> &b = _val<PoolVector<T>>(p_b);
	const int n = a.size();
	if (n == 0 || b.size() != n) {
		r_dst = p_a;
		return;
	}
	PoolVector<T> out;
	if (out.resize(n) != OK) {
		// The pool reported why; the destination snaps to a.
		r_dst = p_a;
		return;
	}
	{
		typename PoolVector<T>::Write w = out.write();
		typename PoolVector<T>::Read ra = a.read();
		typename PoolVector<T>::Read rb = b.read();
		for (int i = 0; i < n; i++) {
			w[i] = MIX(ra[i], rb[i], p_c);
		}
	}
	r_dst = out;
}

// Pool ints and reals go through the INT and REAL rules.
int _mix_int_elem(const int &p_a, const int &p_b, float p_c) {
	return _trunc_i32(_int_mix(p_a, p_b, p_c));
}
real_t _mix_real_elem(const real_t &p_a, const real_t &p_b, float p_c) {
	return _real_mix(p_a, p_b, p_c);
}

String _string_mix(const String &p_a, const String &p_b, float p_c) {
	const int la = p_a.length();
	const int lb = p_b.length();
	const int64_t n = _double_to_int64(_int_mix(la, lb, p_c));
	// A weight outside 0..1 can make the length negative: that is the empty
	// string too.
	if (n <= 0) {
		return String();
	}
	if (n > INT32_MAX - 1) {
		return String(); // Beyond what a string can hold.
	}
	String dst;
	if (dst.resize(int(n) + 1) != OK) {
		return String();
	}
	CharType *w = dst.ptrw();
	const CharType *ra = p_a.ptr();
	const CharType *rb = p_b.ptr();
	const int64_t split = n / 2;
	for (int64_t i = 0; i < n; i++) {
		CharType chr = ' ';
		if (i < split) {
			if (i < la) {
				chr = ra[i];
			} else if (i < lb) {
				chr = rb[i];
			}
		} else {
			if (i < lb) {
				chr = rb[i];
			} else if (i < la) {
				chr = ra[i];
			}
		}
		w[i] = chr;
	}
	w[n] = 0;
	return dst;
}

} // namespace

void Variant::interpolate(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst) {
	if (p_a.type != p_b.type) {
		if (_is_num(p_a.type) && _is_num(p_b.type)) {
			r_dst = _lerp(float(p_a), float(p_b), p_c);
		} else {
			r_dst = p_a;
		}
		return;
	}

	switch (p_a.type) {
		case NIL:
			r_dst = Variant();
			return;
		case INT:
			r_dst = _double_to_int64(_int_mix(p_a._data._int, p_b._data._int, p_c));
			return;
		case REAL:
			r_dst = _real_mix(p_a._data._real, p_b._data._real, p_c);
			return;
		case STRING:
			r_dst = _string_mix(_val<String>(p_a), _val<String>(p_b), p_c);
			return;
		case VECTOR2:
			r_dst = _lerp(_val<Vector2>(p_a), _val<Vector2>(p_b), p_c);
			return;
		case VECTOR3:
			r_dst = _lerp(_val<Vector3>(p_a), _val<Vector3>(p_b), p_c);
			return;
		case RECT2: {
			const Rect2 &ra = _val<Rect2>(p_a);
			const Rect2 &rb = _val<Rect2>(p_b);
			r_dst = Rect2(_lerp(ra.position, rb.position, p_c), _lerp(ra.size, rb.size, p_c));
			return;
		}
		case AABB: {
			const ::AABB &ba = _block<::AABB>(p_a);
			const ::AABB &bb = _block<::AABB>(p_b);
			r_dst = ::AABB(_lerp(ba.position, bb.position, p_c), _lerp(ba.size, bb.size, p_c));
			return;
		}
		case COLOR:
			r_dst = _lerp(_val<Color>(p_a), _val<Color>(p_b), p_c);
			return;
		case QUAT:
			r_dst = _val<Quat>(p_a).slerp(_val<Quat>(p_b), p_c);
			return;
		case TRANSFORM2D:
			r_dst = _block<Transform2D>(p_a).interpolate_with(_block<Transform2D>(p_b), p_c);
			return;
		case TRANSFORM:
			r_dst = _block<Transform>(p_a).interpolate_with(_block<Transform>(p_b), p_c);
			return;
		case BASIS:
			r_dst = Transform(_block<Basis>(p_a)).interpolate_with(Transform(_block<Basis>(p_b)), p_c).basis;
			return;
		case POOL_INT_ARRAY:
			_pool_interpolate<int, _mix_int_elem>(p_a, p_b, p_c, r_dst);
			return;
		case POOL_REAL_ARRAY:
			_pool_interpolate<real_t, _mix_real_elem>(p_a, p_b, p_c, r_dst);
			return;
		case POOL_VECTOR2_ARRAY:
			_pool_interpolate<Vector2, _pool_lerp<Vector2>>(p_a, p_b, p_c, r_dst);
			return;
		case POOL_VECTOR3_ARRAY:
			_pool_interpolate<Vector3, _pool_lerp<Vector3>>(p_a, p_b, p_c, r_dst);
			return;
		case POOL_COLOR_ARRAY:
			_pool_interpolate<Color, _pool_lerp<Color>>(p_a, p_b, p_c, r_dst);
			return;
		default:
			// BOOL, PLANE, NODE_PATH, _RID, OBJECT, ARRAY, POOL_BYTE_ARRAY,
			// POOL_STRING_ARRAY and DICTIONARY snap to p_a at every weight; p_a
			// dictionary is assigned too, so that p_a reused destination never
			// keeps p_a stale value.
			r_dst = p_a;
			return;
	}
}

void Variant::blend(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst) {
	if (p_a.type != p_b.type) {
		if (_is_num(p_a.type) && _is_num(p_b.type)) {
			r_dst = float(p_a) + float(p_b) * p_c;
		} else {
			r_dst = p_a;
		}
		return;
	}

	switch (p_a.type) {
		case NIL:
			r_dst = Variant();
			return;
		case INT: {
			const float x = float(p_a._data._int) + float(p_b._data._int) * p_c;
			r_dst = _double_to_int64(double(x) + 0.5);
			return;
		}
		case REAL:
			r_dst = p_a._data._real + p_b._data._real * p_c;
			return;
		case VECTOR2:
			r_dst = _val<Vector2>(p_a) + _val<Vector2>(p_b) * p_c;
			return;
		case VECTOR3:
			r_dst = _val<Vector3>(p_a) + _val<Vector3>(p_b) * p_c;
			return;
		case RECT2: {
			const Rect2 &ra = _val<Rect2>(p_a);
			const Rect2 &rb = _val<Rect2>(p_b);
			r_dst = Rect2(ra.position + rb.position * p_c, ra.size + rb.size * p_c);
			return;
		}
		case AABB: {
			const ::AABB &ba = _block<::AABB>(p_a);
			const ::AABB &bb = _block<::AABB>(p_b);
			r_dst = ::AABB(ba.position + bb.position * p_c, ba.size + bb.size * p_c);
			return;
		}
		case QUAT:
			r_dst = _val<Quat>(p_a) * Quat().slerp(_val<Quat>(p_b), p_c);
			return;
		case COLOR: {
			const Color &ca = _val<Color>(p_a);
			const Color &cb = _val<Color>(p_b);
			Color res;
			for (int i = 0; i < 4; i++) {
				res[i] = MIN(ca[i] + cb[i] * p_c, 1.0f);
			}
			r_dst = res;
			return;
		}
		default:
			r_dst = p_c < 0.5f ? p_a : p_b;
			return;
	}
}
