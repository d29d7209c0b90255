#ifndef VARIANT_OP_TABLE_H
#define VARIANT_OP_TABLE_H

#include "core/variant.h"

// The operator entry point finds its rule with one indexed load from a
// table of (operator, left type). A rule checks the right operand's type
// itself; r_valid arrives set to true and the rule clears it on an invalid
// pair, leaving r_ret as it was unless the rule says otherwise.
typedef void (*VariantOperatorRule)(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);

// The arithmetic and bit rules, defined in variant_op_arith.cpp, as
// (operator, left type, rule). variant_op.cpp builds the table from this list
// at compile time, so a rule cannot be defined and then left out.
#define VARIANT_ARITH_RULES(X)                      \
	X(OP_ADD, INT, add_int)                         \
	X(OP_ADD, REAL, add_real)                       \
	X(OP_ADD, STRING, add_string)                   \
	X(OP_ADD, VECTOR2, add_vector2)                 \
	X(OP_ADD, VECTOR3, add_vector3)                 \
	X(OP_ADD, QUAT, add_quat)                       \
	X(OP_ADD, COLOR, add_color)                     \
	X(OP_ADD, ARRAY, add_array)                     \
	X(OP_ADD, POOL_BYTE_ARRAY, add_pool_byte)       \
	X(OP_ADD, POOL_INT_ARRAY, add_pool_int)         \
	X(OP_ADD, POOL_REAL_ARRAY, add_pool_real)       \
	X(OP_ADD, POOL_STRING_ARRAY, add_pool_string)   \
	X(OP_ADD, POOL_VECTOR2_ARRAY, add_pool_vector2) \
	X(OP_ADD, POOL_VECTOR3_ARRAY, add_pool_vector3) \
	X(OP_ADD, POOL_COLOR_ARRAY, add_pool_color)     \
	X(OP_SUBTRACT, INT, sub_int)                    \
	X(OP_SUBTRACT, REAL, sub_real)                  \
	X(OP_SUBTRACT, VECTOR2, sub_vector2)            \
	X(OP_SUBTRACT, VECTOR3, sub_vector3)            \
	X(OP_SUBTRACT, QUAT, sub_quat)                  \
	X(OP_SUBTRACT, COLOR, sub_color)                \
	X(OP_MULTIPLY, INT, mul_int)                    \
	X(OP_MULTIPLY, REAL, mul_real)                  \
	X(OP_MULTIPLY, VECTOR2, mul_vector2)            \
	X(OP_MULTIPLY, VECTOR3, mul_vector3)            \
	X(OP_MULTIPLY, TRANSFORM2D, mul_transform2d)    \
	X(OP_MULTIPLY, QUAT, mul_quat)                  \
	X(OP_MULTIPLY, BASIS, mul_basis)                \
	X(OP_MULTIPLY, TRANSFORM, mul_transform)        \
	X(OP_MULTIPLY, COLOR, mul_color)                \
	X(OP_DIVIDE, INT, div_int)                      \
	X(OP_DIVIDE, REAL, div_real)                    \
	X(OP_DIVIDE, VECTOR2, div_vector2)              \
	X(OP_DIVIDE, VECTOR3, div_vector3)              \
	X(OP_DIVIDE, QUAT, div_quat)                    \
	X(OP_DIVIDE, COLOR, div_color)                  \
	X(OP_MODULE, INT, mod_int)                      \
	X(OP_MODULE, STRING, mod_string)                \
	X(OP_NEGATE, INT, neg_int)                      \
	X(OP_NEGATE, REAL, neg_real)                    \
	X(OP_NEGATE, VECTOR2, neg_vector2)              \
	X(OP_NEGATE, VECTOR3, neg_vector3)              \
	X(OP_NEGATE, PLANE, neg_plane)                  \
	X(OP_NEGATE, QUAT, neg_quat)                    \
	X(OP_NEGATE, COLOR, neg_color)                  \
	X(OP_POSITIVE, INT, positive)                   \
	X(OP_POSITIVE, REAL, positive)                  \
	X(OP_POSITIVE, VECTOR2, positive)               \
	X(OP_POSITIVE, VECTOR3, positive)               \
	X(OP_POSITIVE, PLANE, positive)                 \
	X(OP_POSITIVE, QUAT, positive)                  \
	X(OP_SHIFT_LEFT, INT, shift_left)               \
	X(OP_SHIFT_RIGHT, INT, shift_right)             \
	X(OP_BIT_AND, INT, bit_and)                     \
	X(OP_BIT_OR, INT, bit_or)                       \
	X(OP_BIT_XOR, INT, bit_xor)                     \
	X(OP_BIT_NEGATE, INT, bit_negate)

namespace VariantArithRules {
#define VARIANT_ARITH_DECLARE(m_op, m_type, m_rule) void m_rule(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);
VARIANT_ARITH_RULES(VARIANT_ARITH_DECLARE)
#undef VARIANT_ARITH_DECLARE
} // namespace VariantArithRules

#endif // VARIANT_OP_TABLE_H
