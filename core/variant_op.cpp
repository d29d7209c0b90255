#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/variant_internal.h"
#include "core/variant_op_table.h"

// The operator entry point. The rule is chosen by (operator, left type) with
// one load from a table the compiler builds; each rule then accepts a few
// right types. Comparison, logic, concatenation and membership rules live
// here; arithmetic and bit rules in variant_op_arith.cpp.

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
	// Unsigned, so that a negative value is caught as well; the report names
	// the parameter and the bound as written here.
	if (unlikely(uint32_t(p_op) >= uint32_t(OP_MAX))) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(p_op), OP_MAX, "p_op", "OP_MAX");
		return String();
	}
	return _op_names[p_op];
}

// --- comparison, logic, concatenation and membership rules ---

static _FORCE_INLINE_ void _store_bool(Variant &r_ret, bool p_value) {
	if (r_ret.get_type() == Variant::BOOL) {
		*VariantInternal::get<bool>(r_ret) = p_value;
	} else {
		r_ret = Variant(p_value);
	}
}

// Equality rules, by left type; NEG gives OP_NOT_EQUAL. Every type except
// NIL and OBJECT is unequal to NIL; the only mixed pairs that compare by
// value are INT with REAL and STRING with NODE_PATH.

template <bool NEG>
static void _eq_nil(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Variant::Type tb = p_b.get_type();
	const bool res = tb == Variant::NIL || (tb == Variant::OBJECT && VariantInternal::get_obj_identity(p_b) == nullptr);
	_store_bool(r_ret, res != NEG);
}

template <bool NEG>
static void _eq_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool res;
	switch (p_b.get_type()) {
		case Variant::INT:
			res = _int(p_a) == _int(p_b);
			break;
		case Variant::REAL:
			res = double(_int(p_a)) == _real(p_b);
			break;
		case Variant::NIL:
			res = false;
			break;
		default:
			r_valid = false;
			return;
	}
	_store_bool(r_ret, res != NEG);
}

template <bool NEG>
static void _eq_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool res;
	switch (p_b.get_type()) {
		case Variant::REAL:
			res = _real(p_a) == _real(p_b);
			break;
		case Variant::INT:
			res = _real(p_a) == double(_int(p_b));
			break;
		case Variant::NIL:
			res = false;
			break;
		default:
			r_valid = false;
			return;
	}
	_store_bool(r_ret, res != NEG);
}

template <bool NEG>
static void _eq_string(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool res;
	switch (p_b.get_type()) {
		case Variant::STRING:
			res = VariantInternal::equal(p_a, p_b);
			break;
		case Variant::NODE_PATH:
			res = *VariantInternal::get<String>(p_a) == VariantInternal::get<NodePath>(p_b)->operator String();
			break;
		case Variant::NIL:
			res = false;
			break;
		default:
			r_valid = false;
			return;
	}
	_store_bool(r_ret, res != NEG);
}

template <bool NEG>
static void _eq_node_path(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool res;
	switch (p_b.get_type()) {
		case Variant::NODE_PATH:
			res = VariantInternal::equal(p_a, p_b);
			break;
		case Variant::STRING:
			res = *VariantInternal::get<NodePath>(p_a) == NodePath(*VariantInternal::get<String>(p_b));
			break;
		case Variant::NIL:
			res = false;
			break;
		default:
			r_valid = false;
			return;
	}
	_store_bool(r_ret, res != NEG);
}

template <bool NEG>
static void _eq_object(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool res;
	switch (p_b.get_type()) {
		case Variant::OBJECT:
			res = VariantInternal::equal(p_a, p_b);
			break;
		case Variant::NIL:
			res = VariantInternal::get_obj_identity(p_a) == nullptr;
			break;
		default:
			r_valid = false;
			return;
	}
	_store_bool(r_ret, res != NEG);
}

// Every other type equals only its own type.
template <bool NEG>
static void _eq_same(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool res;
	const Variant::Type tb = p_b.get_type();
	if (tb == p_a.get_type()) {
		res = VariantInternal::equal(p_a, p_b);
	} else if (tb == Variant::NIL) {
		res = false;
	} else {
		r_valid = false;
		return;
	}
	_store_bool(r_ret, res != NEG);
}

// Ordering rules, by left type, for the four ordering operators.

enum _OrderOp {
	_LT,
	_LE,
	_GT,
	_GE,
};

template <_OrderOp OP, class T>
static _FORCE_INLINE_ bool _order(const T &p_a, const T &p_b) {
	switch (OP) {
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

// BOOL takes only < and >.
template <_OrderOp OP>
static void _cmp_bool(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::BOOL) {
		r_valid = false;
		return;
	}
	_store_bool(r_ret, _order<OP>(int(*VariantInternal::get<bool>(p_a)), int(*VariantInternal::get<bool>(p_b))));
}

template <_OrderOp OP>
static void _cmp_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::INT:
			_store_bool(r_ret, _order<OP>(_int(p_a), _int(p_b)));
			return;
		case Variant::REAL:
			_store_bool(r_ret, _order<OP>(double(_int(p_a)), _real(p_b)));
			return;
		default:
			r_valid = false;
	}
}

template <_OrderOp OP>
static void _cmp_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::REAL:
			_store_bool(r_ret, _order<OP>(_real(p_a), _real(p_b)));
			return;
		case Variant::INT:
			_store_bool(r_ret, _order<OP>(_real(p_a), double(_int(p_b))));
			return;
		default:
			r_valid = false;
	}
}

template <_OrderOp OP>
static void _cmp_string(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::STRING:
			_store_bool(r_ret, OP == _LT ? VariantInternal::less(p_a, p_b) : _order<OP>(*VariantInternal::get<String>(p_a), *VariantInternal::get<String>(p_b)));
			return;
		case Variant::NODE_PATH:
			_store_bool(r_ret, _order<OP>(*VariantInternal::get<String>(p_a), VariantInternal::get<NodePath>(p_b)->operator String()));
			return;
		default:
			r_valid = false;
	}
}

template <_OrderOp OP>
static void _cmp_vector2(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::VECTOR2) {
		r_valid = false;
		return;
	}
	// The vector's own lexicographic order (what the value order uses too):
	// components before the last compared strictly.
	_store_bool(r_ret, _order<OP>(*VariantInternal::get<Vector2>(p_a), *VariantInternal::get<Vector2>(p_b)));
}

template <_OrderOp OP>
static void _cmp_vector3(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::VECTOR3) {
		r_valid = false;
		return;
	}
	_store_bool(r_ret, _order<OP>(*VariantInternal::get<Vector3>(p_a), *VariantInternal::get<Vector3>(p_b)));
}

template <_OrderOp OP>
static void _cmp_rid(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::_RID) {
		r_valid = false;
		return;
	}
	_store_bool(r_ret, _order<OP>(uintptr_t(VariantInternal::get<RID>(p_a)->get_data()), uintptr_t(VariantInternal::get<RID>(p_b)->get_data())));
}

template <_OrderOp OP>
static void _cmp_object(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::OBJECT) {
		r_valid = false;
		return;
	}
	_store_bool(r_ret, _order<OP>(uintptr_t(VariantInternal::get_obj_identity(p_a)), uintptr_t(VariantInternal::get_obj_identity(p_b))));
}

// ARRAY takes only < and >.
template <_OrderOp OP>
static void _cmp_array(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::ARRAY) {
		r_valid = false;
		return;
	}
	// Greater is the value order with the operands swapped: a shorter left
	// operand is not greater, then the first differing pair decides, then a
	// longer left operand is greater. The value order also guards against
	// arrays that hold themselves.
	_store_bool(r_ret, OP == _LT ? VariantInternal::less(p_a, p_b) : VariantInternal::less(p_b, p_a));
}

template <class T>
static bool _pool_greater(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	// A left operand of another length is not greater (a shorter one is
	// less); equal lengths are ordered by their first differing element.
	const int len = p_a.size();
	if (len != p_b.size() || len == 0) {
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

// Pool arrays take only < and >, against their own type.
template <_OrderOp OP, class T, Variant::Type TYPE>
static void _cmp_pool(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != TYPE) {
		r_valid = false;
		return;
	}
	_store_bool(r_ret, OP == _LT ? VariantInternal::less(p_a, p_b) : _pool_greater(*VariantInternal::get<PoolVector<T>>(p_a), *VariantInternal::get<PoolVector<T>>(p_b)));
}

// Logic: every pair, from the truth values of both operands.

static void _op_and(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const bool a = p_a.booleanize();
	const bool b = p_b.booleanize();
	_store_bool(r_ret, a && b);
}

static void _op_or(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const bool a = p_a.booleanize();
	const bool b = p_b.booleanize();
	_store_bool(r_ret, a || b);
}

static void _op_xor(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_store_bool(r_ret, p_a.booleanize() != p_b.booleanize());
}

static void _op_not(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_store_bool(r_ret, !p_a.booleanize());
}

static void _op_string_concat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_ret = Variant(p_a.operator String() + p_b.operator String());
}

// a in b: the container is the right operand; the BOOL is stored even when
// the pair is invalid.
static void _op_in(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	bool valid = true;
	const bool res = p_b.in(p_a, &valid);
	r_valid = valid;
	_store_bool(r_ret, res);
}

// --- the (operator, left type) table ---

struct _OperatorTable {
	VariantOperatorRule rules[Variant::OP_MAX][Variant::VARIANT_MAX];
};

template <bool NEG>
static constexpr void _fill_equality(_OperatorTable &t, Variant::Operator p_op) {
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		t.rules[p_op][i] = _eq_same<NEG>;
	}
	t.rules[p_op][Variant::NIL] = _eq_nil<NEG>;
	t.rules[p_op][Variant::INT] = _eq_int<NEG>;
	t.rules[p_op][Variant::REAL] = _eq_real<NEG>;
	t.rules[p_op][Variant::STRING] = _eq_string<NEG>;
	t.rules[p_op][Variant::NODE_PATH] = _eq_node_path<NEG>;
	t.rules[p_op][Variant::OBJECT] = _eq_object<NEG>;
}

template <_OrderOp OP>
static constexpr void _fill_order(_OperatorTable &t, Variant::Operator p_op) {
	t.rules[p_op][Variant::INT] = _cmp_int<OP>;
	t.rules[p_op][Variant::REAL] = _cmp_real<OP>;
	t.rules[p_op][Variant::STRING] = _cmp_string<OP>;
	t.rules[p_op][Variant::VECTOR2] = _cmp_vector2<OP>;
	t.rules[p_op][Variant::VECTOR3] = _cmp_vector3<OP>;
	t.rules[p_op][Variant::_RID] = _cmp_rid<OP>;
	t.rules[p_op][Variant::OBJECT] = _cmp_object<OP>;
	if (OP == _LT || OP == _GT) {
		t.rules[p_op][Variant::BOOL] = _cmp_bool<OP>;
		t.rules[p_op][Variant::ARRAY] = _cmp_array<OP>;
		t.rules[p_op][Variant::POOL_BYTE_ARRAY] = _cmp_pool<OP, uint8_t, Variant::POOL_BYTE_ARRAY>;
		t.rules[p_op][Variant::POOL_INT_ARRAY] = _cmp_pool<OP, int, Variant::POOL_INT_ARRAY>;
		t.rules[p_op][Variant::POOL_REAL_ARRAY] = _cmp_pool<OP, real_t, Variant::POOL_REAL_ARRAY>;
		t.rules[p_op][Variant::POOL_STRING_ARRAY] = _cmp_pool<OP, String, Variant::POOL_STRING_ARRAY>;
		t.rules[p_op][Variant::POOL_VECTOR2_ARRAY] = _cmp_pool<OP, Vector2, Variant::POOL_VECTOR2_ARRAY>;
		t.rules[p_op][Variant::POOL_VECTOR3_ARRAY] = _cmp_pool<OP, Vector3, Variant::POOL_VECTOR3_ARRAY>;
		t.rules[p_op][Variant::POOL_COLOR_ARRAY] = _cmp_pool<OP, Color, Variant::POOL_COLOR_ARRAY>;
	}
}

static constexpr _OperatorTable _build_operator_table() {
	_OperatorTable t = {};
	_fill_equality<false>(t, Variant::OP_EQUAL);
	_fill_equality<true>(t, Variant::OP_NOT_EQUAL);
	_fill_order<_LT>(t, Variant::OP_LESS);
	_fill_order<_LE>(t, Variant::OP_LESS_EQUAL);
	_fill_order<_GT>(t, Variant::OP_GREATER);
	_fill_order<_GE>(t, Variant::OP_GREATER_EQUAL);
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		t.rules[Variant::OP_AND][i] = _op_and;
		t.rules[Variant::OP_OR][i] = _op_or;
		t.rules[Variant::OP_XOR][i] = _op_xor;
		t.rules[Variant::OP_NOT][i] = _op_not;
		t.rules[Variant::OP_STRING_CONCAT][i] = _op_string_concat;
		t.rules[Variant::OP_IN][i] = _op_in;
	}
#define VARIANT_ARITH_ENTRY(m_op, m_type, m_rule) t.rules[Variant::m_op][Variant::m_type] = VariantArithRules::m_rule;
	VARIANT_ARITH_RULES(VARIANT_ARITH_ENTRY)
#undef VARIANT_ARITH_ENTRY
	return t;
}

// Built by the compiler: ready before any code runs, static initialisers
// included.
static constexpr _OperatorTable _operator_table = _build_operator_table();

void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_valid = true;
	if (unlikely(uint32_t(p_op) >= uint32_t(OP_MAX))) {
		// Outside the operator list: nothing to apply.
		r_valid = false;
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(p_op), OP_MAX, "p_op", "OP_MAX");
		return;
	}
	const VariantOperatorRule rule = _operator_table.rules[p_op][p_a.type];
	if (!rule) {
		r_valid = false;
		return;
	}
	rule(p_a, p_b, r_ret, r_valid);
}

// OP_EQUAL as membership tests use it: false also for a pair equality
// rejects.
static bool _equal(const Variant &p_a, const Variant &p_b) {
	bool valid = true;
	Variant res;
	_operator_table.rules[Variant::OP_EQUAL][p_a.get_type()](p_a, p_b, res, valid);
	return valid && res.get_type() == Variant::BOOL && *VariantInternal::get<bool>(res);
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
			// A text names a property (the script instance is asked first);
			// any other value is a key. The value read is dropped.
			bool found = false;
			if (vt == STRING) {
				obj->get(StringName(*VariantInternal::get<String>(p_value)), &found);
			} else {
				obj->getvar(p_value, &found);
			}
			return found;
		}
		case DICTIONARY:
			return VariantInternal::get<Dictionary>(*this)->has(p_value);
		case ARRAY: {
			const Array &arr = *VariantInternal::get<Array>(*this);
			int len = arr.size();
			for (int i = 0; i < len; i++) {
				if (_equal(arr[i], p_value)) {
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
