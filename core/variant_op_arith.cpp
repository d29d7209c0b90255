#include "core/variant_internal.h"

// Arithmetic and bit operators: being written (replaced by the full rules).
void VariantInternal::evaluate_arith(const Variant::Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_valid = false;
}
