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

#endif // VARIANT_INTERNAL_H
