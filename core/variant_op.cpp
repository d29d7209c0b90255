#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/variant_internal.h"

// The operator entry point. The rule is chosen by (operator, left type);
// each rule then accepts a few right types. Comparison, logic, concatenation
// and membership live here; arithmetic and bit operators in
// variant_op_arith.cpp.

static const char *const _op_names[Variant::OP_MAX] = {
	"==",
	"!=",
	"<",
	"<=",
	">",
	">=",
	"+",
	"-",
	"*",
	"/",
	"- (negation)",
	"+ (positive)",
	"%",
	"+ (concatenation)",
	"<<",
	">>",
	"&",
	"|",
	"^",
	"~",
	"and",
	"or",
	"xor",
	"not",
	"in",
};

String Variant::get_operator_name(Operator p_op) {
	ERR_FAIL_UNSIGNED_INDEX_V((uint32_t)p_op, (uint32_t)OP_MAX, "");
	return _op_names[p_op];
}

// Equality under OP_EQUAL; false in r_valid when no rule accepts the pair.
static _FORCE_INLINE_ bool _equal(const Variant &p_a, const Variant &p_b, bool &r_valid) {
	const Variant::Type ta = p_a.get_type();
	const Variant::Type tb = p_b.get_type();
	if (ta == tb) {
		return VariantInternal::equal(p_a, p_b);
	}
	if (ta == Variant::NIL) {
		return tb == Variant::OBJECT && VariantInternal::get_obj_identity(p_b) == nullptr;
	}
	if (tb == Variant::NIL) {
		return ta == Variant::OBJECT && VariantInternal::get_obj_identity(p_a) == nullptr;
	}
	switch (ta) {
		case Variant::INT:
			if (tb == Variant::REAL) {
				return double(*VariantInternal::get<int64_t>(p_a)) == *VariantInternal::get<double>(p_b);
			}
			break;
		case Variant::REAL:
			if (tb == Variant::INT) {
				return *VariantInternal::get<double>(p_a) == double(*VariantInternal::get<int64_t>(p_b));
			}
			break;
		case Variant::STRING:
			if (tb == Variant::NODE_PATH) {
				return *VariantInternal::get<String>(p_a) == VariantInternal::get<NodePath>(p_b)->operator String();
			}
			break;
		case Variant::NODE_PATH:
			if (tb == Variant::STRING) {
				return *VariantInternal::get<NodePath>(p_a) == NodePath(*VariantInternal::get<String>(p_b));
			}
			break;
		default:
			break;
	}
	r_valid = false;
	return false;
}

enum _OrderOp {
	_LT,
	_LE,
	_GT,
	_GE,
};

template <class T>
static _FORCE_INLINE_ bool _order(_OrderOp p_op, const T &p_a, const T &p_b) {
	switch (p_op) {
		case _LT:
			return p_a < p_b;
		case _LE:
			return p_a <= p_b;
		case _GT:
			return p_b < p_a;
		default:
			return p_b <= p_a;
	}
}

// Lexicographic order on components: every component before the last is
// compared strictly, the last by the operator itself.
static bool _order_components(_OrderOp p_op, const real_t *p_a, const real_t *p_b, int p_count) {
	for (int i = 0; i < p_count - 1; i++) {
		if (p_a[i] != p_b[i]) {
			return (p_op == _LT || p_op == _LE) ? p_a[i] < p_b[i] : p_a[i] > p_b[i];
		}
	}
	const real_t a = p_a[p_count - 1], b = p_b[p_count - 1];
	switch (p_op) {
		case _LT:
			return a < b;
		case _LE:
			return a <= b;
		case _GT:
			return a > b;
		default:
			return a >= b;
	}
}

template <class T>
static bool _pool_greater(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	// A longer left operand is not greater; then the first differing element.
	int len = p_a.size();
	if (len > p_b.size()) {
		return false;
	}
	if (len < p_b.size()) {
		return false;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	for (int i = 0; i < len; i++) {
		if (!(ra[i] == rb[i])) {
			return rb[i] < ra[i];
		}
	}
	return false;
}

static bool _array_greater(const Array &p_a, const Array &p_b) {
	// A shorter left operand is not greater; then the first pair that differs.
	int len = p_a.size();
	if (len < p_b.size()) {
		return false;
	}
	for (int i = 0; i < p_b.size(); i++) {
		if (p_b[i] < p_a[i]) {
			return true;
		}
		if (p_a[i] < p_b[i]) {
			return false;
		}
	}
	return len > p_b.size();
}

// The four ordering operators; r_valid false when the pair has no order.
static bool _compare(_OrderOp p_op, const Variant &p_a, const Variant &p_b, bool &r_valid) {
	const Variant::Type ta = p_a.get_type();
	const Variant::Type tb = p_b.get_type();
	switch (ta) {
		case Variant::BOOL:
			if (tb == Variant::BOOL && (p_op == _LT || p_op == _GT)) {
				return _order(p_op, int(*VariantInternal::get<bool>(p_a)), int(*VariantInternal::get<bool>(p_b)));
			}
			break;
		case Variant::INT:
			if (tb == Variant::INT) {
				return _order(p_op, *VariantInternal::get<int64_t>(p_a), *VariantInternal::get<int64_t>(p_b));
			}
			if (tb == Variant::REAL) {
				return _order(p_op, double(*VariantInternal::get<int64_t>(p_a)), *VariantInternal::get<double>(p_b));
			}
			break;
		case Variant::REAL:
			if (tb == Variant::REAL) {
				return _order(p_op, *VariantInternal::get<double>(p_a), *VariantInternal::get<double>(p_b));
			}
			if (tb == Variant::INT) {
				return _order(p_op, *VariantInternal::get<double>(p_a), double(*VariantInternal::get<int64_t>(p_b)));
			}
			break;
		case Variant::STRING:
			if (tb == Variant::STRING) {
				return _order(p_op, *VariantInternal::get<String>(p_a), *VariantInternal::get<String>(p_b));
			}
			if (tb == Variant::NODE_PATH) {
				return _order(p_op, *VariantInternal::get<String>(p_a), VariantInternal::get<NodePath>(p_b)->operator String());
			}
			break;
		case Variant::VECTOR2:
			if (tb == Variant::VECTOR2) {
				return _order_components(p_op, &VariantInternal::get<Vector2>(p_a)->x, &VariantInternal::get<Vector2>(p_b)->x, 2);
			}
			break;
		case Variant::VECTOR3:
			if (tb == Variant::VECTOR3) {
				return _order_components(p_op, &VariantInternal::get<Vector3>(p_a)->x, &VariantInternal::get<Vector3>(p_b)->x, 3);
			}
			break;
		case Variant::_RID:
			if (tb == Variant::_RID) {
				return _order(p_op, uintptr_t(VariantInternal::get<RID>(p_a)->get_data()), uintptr_t(VariantInternal::get<RID>(p_b)->get_data()));
			}
			break;
		case Variant::OBJECT:
			if (tb == Variant::OBJECT) {
				return _order(p_op, uintptr_t(VariantInternal::get_obj_identity(p_a)), uintptr_t(VariantInternal::get_obj_identity(p_b)));
			}
			break;
		case Variant::ARRAY:
			if (tb == Variant::ARRAY && (p_op == _LT || p_op == _GT)) {
				if (p_op == _LT) {
					return VariantInternal::less(p_a, p_b);
				}
				return _array_greater(*VariantInternal::get<Array>(p_a), *VariantInternal::get<Array>(p_b));
			}
			break;
		case Variant::POOL_BYTE_ARRAY:
		case Variant::POOL_INT_ARRAY:
		case Variant::POOL_REAL_ARRAY:
		case Variant::POOL_STRING_ARRAY:
		case Variant::POOL_VECTOR2_ARRAY:
		case Variant::POOL_VECTOR3_ARRAY:
		case Variant::POOL_COLOR_ARRAY:
			if (tb == ta && (p_op == _LT || p_op == _GT)) {
				if (p_op == _LT) {
					return VariantInternal::less(p_a, p_b);
				}
				switch (ta) {
					case Variant::POOL_BYTE_ARRAY:
						return _pool_greater(*VariantInternal::get<PoolVector<uint8_t>>(p_a), *VariantInternal::get<PoolVector<uint8_t>>(p_b));
					case Variant::POOL_INT_ARRAY:
						return _pool_greater(*VariantInternal::get<PoolVector<int>>(p_a), *VariantInternal::get<PoolVector<int>>(p_b));
					case Variant::POOL_REAL_ARRAY:
						return _pool_greater(*VariantInternal::get<PoolVector<real_t>>(p_a), *VariantInternal::get<PoolVector<real_t>>(p_b));
					case Variant::POOL_STRING_ARRAY:
						return _pool_greater(*VariantInternal::get<PoolVector<String>>(p_a), *VariantInternal::get<PoolVector<String>>(p_b));
					case Variant::POOL_VECTOR2_ARRAY:
						return _pool_greater(*VariantInternal::get<PoolVector<Vector2>>(p_a), *VariantInternal::get<PoolVector<Vector2>>(p_b));
					case Variant::POOL_VECTOR3_ARRAY:
						return _pool_greater(*VariantInternal::get<PoolVector<Vector3>>(p_a), *VariantInternal::get<PoolVector<Vector3>>(p_b));
					default:
						return _pool_greater(*VariantInternal::get<PoolVector<Color>>(p_a), *VariantInternal::get<PoolVector<Color>>(p_b));
				}
			}
			break;
		default:
			break;
	}
	r_valid = false;
	return false;
}

void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_valid = true;
	switch (p_op) {
		case OP_EQUAL: {
			bool valid = true;
			bool res = _equal(p_a, p_b, valid);
			if (!valid) {
				r_valid = false;
				return;
			}
			r_ret = res;
		} break;
		case OP_NOT_EQUAL: {
			bool valid = true;
			bool res = _equal(p_a, p_b, valid);
			if (!valid) {
				r_valid = false;
				return;
			}
			r_ret = !res;
		} break;
		case OP_LESS:
		case OP_LESS_EQUAL:
		case OP_GREATER:
		case OP_GREATER_EQUAL: {
			static const _OrderOp order_ops[4] = { _LT, _LE, _GT, _GE };
			bool valid = true;
			bool res = _compare(order_ops[p_op - OP_LESS], p_a, p_b, valid);
			if (!valid) {
				r_valid = false;
				return;
			}
			r_ret = res;
		} break;
		case OP_AND:
			r_ret = p_a.booleanize() && p_b.booleanize();
			break;
		case OP_OR:
			r_ret = p_a.booleanize() || p_b.booleanize();
			break;
		case OP_XOR:
			r_ret = p_a.booleanize() != p_b.booleanize();
			break;
		case OP_NOT:
			r_ret = !p_a.booleanize();
			break;
		case OP_STRING_CONCAT:
			r_ret = p_a.operator String() + p_b.operator String();
			break;
		case OP_IN: {
			bool valid = true;
			bool res = p_b.in(p_a, &valid);
			r_valid = valid;
			r_ret = res;
		} break;
		default:
			VariantInternal::evaluate_arith(p_op, p_a, p_b, r_ret, r_valid);
			break;
	}
}

template <class T, class V>
static bool _pool_has(const PoolVector<T> &p_pool, const V &p_value) {
	int len = p_pool.size();
	if (len == 0) {
		return false;
	}
	typename PoolVector<T>::Read r = p_pool.read();
	for (int i = 0; i < len; i++) {
		if (r[i] == p_value) {
			return true;
		}
	}
	return false;
}

bool Variant::in(const Variant &p_value, bool *r_valid) const {
	if (r_valid) {
		*r_valid = true;
	}
	const Type vt = p_value.type;
	switch (type) {
		case STRING:
			if (vt == STRING) {
				return VariantInternal::get<String>(*this)->find(*VariantInternal::get<String>(p_value)) != -1;
			}
			break;
		case OBJECT: {
			if (is_invalid_object()) {
				ERR_PRINT("Attempted 'in' on a deleted object.");
				break;
			}
			Object *obj = _get_obj_ptr();
			if (!obj) {
				break;
			}
			// Membership in an object asks for a property of that name (or
			// a key), which needs the object's property access.
			return VariantInternal::object_has(obj, p_value, r_valid);
		}
		case DICTIONARY:
			return VariantInternal::get<Dictionary>(*this)->has(p_value);
		case ARRAY: {
			const Array &arr = *VariantInternal::get<Array>(*this);
			int len = arr.size();
			for (int i = 0; i < len; i++) {
				bool valid = true;
				bool res = _equal(arr[i], p_value, valid);
				if (valid && res) {
					return true;
				}
			}
			return false;
		}
		case POOL_BYTE_ARRAY:
			if (vt == INT || vt == REAL) {
				return _pool_has(*VariantInternal::get<PoolVector<uint8_t>>(*this), int(p_value));
			}
			break;
		case POOL_INT_ARRAY:
			if (vt == INT || vt == REAL) {
				return _pool_has(*VariantInternal::get<PoolVector<int>>(*this), int(p_value));
			}
			break;
		case POOL_REAL_ARRAY:
			if (vt == INT || vt == REAL) {
				return _pool_has(*VariantInternal::get<PoolVector<real_t>>(*this), real_t(p_value));
			}
			break;
		case POOL_STRING_ARRAY:
			if (vt == STRING) {
				return _pool_has(*VariantInternal::get<PoolVector<String>>(*this), *VariantInternal::get<String>(p_value));
			}
			break;
		case POOL_VECTOR2_ARRAY:
			if (vt == VECTOR2) {
				return _pool_has(*VariantInternal::get<PoolVector<Vector2>>(*this), *VariantInternal::get<Vector2>(p_value));
			}
			break;
		case POOL_VECTOR3_ARRAY:
			if (vt == VECTOR3) {
				return _pool_has(*VariantInternal::get<PoolVector<Vector3>>(*this), *VariantInternal::get<Vector3>(p_value));
			}
			break;
		case POOL_COLOR_ARRAY:
			if (vt == COLOR) {
				return _pool_has(*VariantInternal::get<PoolVector<Color>>(*this), *VariantInternal::get<Color>(p_value));
			}
			break;
		default:
			break;
	}
	if (r_valid) {
		*r_valid = false;
	}
	return false;
}

bool VariantInternal::object_has(Object *p_object, const Variant &p_value, bool *r_valid) {
	// Objects answer through their property and key access, which comes
	// with the object model's property layer; until then no object has
	// properties a value can name.
	if (r_valid) {
		*r_valid = false;
	}
	return false;
}
