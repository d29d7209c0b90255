#ifndef VARIANT_INTERNAL_H
#define VARIANT_INTERNAL_H

#include "core/variant.h"

// Same-type comparisons shared by Variant's own operators (==, <, hashing
// keys) and the operator entry point, so both always agree.
class VariantInternal {
public:
	// Equality of two values of one type, as OP_EQUAL gives it.
	static bool equal(const Variant &p_a, const Variant &p_b);
	// OP_LESS of two values of one type; false for types without an order.
	// Arrays and pool arrays are ordered here too (length first, then the
	// first differing element), so the operator layer needs no rule of its own.
	static bool less(const Variant &p_a, const Variant &p_b);

	// The arithmetic and bit operators of evaluate (variant_op_arith.cpp):
	// every operator the comparison/logic dispatch does not handle itself.
	static void evaluate_arith(const Variant::Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);

	// Payload access for the value layer's own files.
	template <class T>
	static _FORCE_INLINE_ const T *get(const Variant &p_v) { return reinterpret_cast<const T *>(&p_v._data._mem[0]); }
	template <class T>
	static _FORCE_INLINE_ T *get(Variant &p_v) { return reinterpret_cast<T *>(&p_v._data._mem[0]); }
	static _FORCE_INLINE_ const void *get_obj_identity(const Variant &p_v) { return p_v._get_obj_identity(); }
	static _FORCE_INLINE_ Object *get_obj_ptr(const Variant &p_v) { return p_v._get_obj_ptr(); }
};

// Shorthands for the payload of a value whose type the caller has checked.
template <class T>
_FORCE_INLINE_ T &_val(Variant &p_v) {
	return *VariantInternal::get<T>(p_v);
}
template <class T>
_FORCE_INLINE_ const T &_val(const Variant &p_v) {
	return *VariantInternal::get<T>(p_v);
}
// The four large math types live in a block of their own.
template <class T>
_FORCE_INLINE_ T &_block(Variant &p_v) {
	return **VariantInternal::get<T *>(p_v);
}
template <class T>
_FORCE_INLINE_ const T &_block(const Variant &p_v) {
	return **VariantInternal::get<T *>(p_v);
}
_FORCE_INLINE_ int64_t _int(const Variant &p_v) {
	return *VariantInternal::get<int64_t>(p_v);
}
_FORCE_INLINE_ double _real(const Variant &p_v) {
	return *VariantInternal::get<double>(p_v);
}

_FORCE_INLINE_ bool _is_num(Variant::Type p_type) {
	return p_type == Variant::INT || p_type == Variant::REAL;
}

// A double truncated toward zero into 64 bits. In-range values truncate as
// a cast would; NaN gives 0 and out-of-range values saturate at the 64-bit
// ends, where a plain cast is undefined.
_FORCE_INLINE_ int64_t _double_to_int64(double p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	if (p_value >= 9223372036854775807.0) {
		return INT64_MAX;
	}
	if (p_value <= -9223372036854775808.0) {
		return INT64_MIN;
	}
	return int64_t(p_value);
}

#endif // VARIANT_INTERNAL_H
