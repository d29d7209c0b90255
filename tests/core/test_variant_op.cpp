#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "core/variant.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <initializer_list>
#include <string>

namespace {

typedef Variant V;

class Plain : public Object {
	QNCLASS(Plain, Object);
};

// Has the property "size" (through _get) and the integer keys below 10
// (through getvar).
class Keyed : public Object {
	QNCLASS(Keyed, Object);

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (String(p_name) != "size") {
			return false;
		}
		r_ret = 3;
		return true;
	}

public:
	Variant getvar(const Variant &p_key, bool *r_valid) const override {
		const bool hit = p_key.get_type() == Variant::INT && int64_t(p_key) < 10;
		if (r_valid) {
			*r_valid = hit;
		}
		return hit ? Variant(true) : Variant();
	}
};

Array arr(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

std::string describe(const Variant &p_v) {
	return std::string(Variant::get_type_name(p_v.get_type()).utf8().get_data()) + "(" + text(p_v) + ")";
}

// Type and value, with NaN equal to NaN component by component.
bool same(const Variant &p_a, const Variant &p_b) {
	return p_a.get_type() == p_b.get_type() && (p_a == p_b || p_a.hash_compare(p_b));
}

struct Outcome {
	Variant ret;
	bool valid = false;
};

// Evaluates into a value that holds a marker first, so that a rule that
// must not store can be caught storing.
Outcome eval(Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	Outcome o;
	o.ret = "untouched";
	o.valid = false;
	Variant::evaluate(p_op, p_a, p_b, o.ret, o.valid);
	return o;
}

const Variant UNTOUCHED = "untouched";

// Node paths intern their names.
class VariantOperator : public ::testing::Test {};

// --- names ---

TEST_F(VariantOperator, Names) {
	const char *names[Variant::OP_MAX] = { "==", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/", "- (negation)", "+ (positive)", "%", "+ (concatenation)", "<<", ">>", "&", "|", "^", "~", "and", "or", "xor", "not", "in" };
	for (int i = 0; i < Variant::OP_MAX; i++) {
		EXPECT_EQ(Variant::get_operator_name(Variant::Operator(i)), names[i]) << i;
	}

	ErrorCapture errors;
	EXPECT_EQ(Variant::get_operator_name(Variant::OP_MAX), "");
	EXPECT_EQ(Variant::get_operator_name(Variant::Operator(-1)), "");
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Index p_op = 25 is out of bounds (OP_MAX = 25).");
	EXPECT_EQ(errors.records[1].error, "Index p_op = -1 is out of bounds (OP_MAX = 25).");
	EXPECT_EQ(errors.last().function, "get_operator_name");
	EXPECT_EQ(errors.last().file, "core/variant_op.cpp");
}

// --- which pairs each operator accepts ---

bool is_pool(Variant::Type t) {
	return t >= Variant::POOL_BYTE_ARRAY && t <= Variant::POOL_COLOR_ARRAY;
}

bool is_num(Variant::Type t) {
	return t == Variant::INT || t == Variant::REAL;
}

bool one_of(Variant::Type t, std::initializer_list<Variant::Type> p_types) {
	for (Variant::Type x : p_types) {
		if (t == x) {
			return true;
		}
	}
	return false;
}

// The accepted (left, right) pairs of each operator, written out from the
// operator tables; the right operand of OP_IN is the container.
bool accepts(Variant::Operator op, Variant::Type a, Variant::Type b) {
	typedef Variant T;
	switch (op) {
		case T::OP_EQUAL:
		case T::OP_NOT_EQUAL:
			return a == T::NIL || b == T::NIL || a == b || (is_num(a) && is_num(b)) ||
			       (a == T::STRING && b == T::NODE_PATH) || (a == T::NODE_PATH && b == T::STRING);
		case T::OP_LESS:
		case T::OP_LESS_EQUAL:
		case T::OP_GREATER:
		case T::OP_GREATER_EQUAL: {
			const bool strict = op == T::OP_LESS || op == T::OP_GREATER;
			if (is_num(a) && is_num(b)) {
				return true;
			}
			if (a == T::STRING && (b == T::STRING || b == T::NODE_PATH)) {
				return true;
			}
			if (a == b && one_of(a, { T::VECTOR2, T::VECTOR3, T::_RID, T::OBJECT })) {
				return true;
			}
			return strict && a == b && (a == T::BOOL || a == T::ARRAY || is_pool(a));
		}
		case T::OP_ADD:
			return (is_num(a) && is_num(b)) || (a == T::STRING && (b == T::STRING || b == T::NODE_PATH)) ||
			       (a == b && (one_of(a, { T::VECTOR2, T::VECTOR3, T::QUAT, T::COLOR, T::ARRAY }) || is_pool(a)));
		case T::OP_SUBTRACT:
			return (is_num(a) && is_num(b)) || (a == b && one_of(a, { T::VECTOR2, T::VECTOR3, T::QUAT, T::COLOR }));
		case T::OP_MULTIPLY:
			switch (a) {
				case T::INT:
				case T::REAL:
					return one_of(b, { T::INT, T::REAL, T::VECTOR2, T::VECTOR3 });
				case T::VECTOR2:
					return one_of(b, { T::INT, T::REAL, T::VECTOR2 });
				case T::VECTOR3:
					return one_of(b, { T::INT, T::REAL, T::VECTOR3 });
				case T::TRANSFORM2D:
					return one_of(b, { T::VECTOR2, T::TRANSFORM2D });
				case T::QUAT:
					return one_of(b, { T::REAL, T::QUAT, T::VECTOR3 });
				case T::BASIS:
					return one_of(b, { T::VECTOR3, T::BASIS });
				case T::TRANSFORM:
					return one_of(b, { T::VECTOR3, T::TRANSFORM });
				case T::COLOR:
					return one_of(b, { T::INT, T::REAL, T::COLOR });
				default:
					return false;
			}
		case T::OP_DIVIDE:
			switch (a) {
				case T::INT:
				case T::REAL:
					return is_num(b);
				case T::VECTOR2:
				case T::VECTOR3:
				case T::COLOR:
					return is_num(b) || b == a;
				case T::QUAT:
					return b == T::REAL;
				default:
					return false;
			}
		case T::OP_MODULE:
			return (a == T::INT && b == T::INT) || a == T::STRING;
		case T::OP_NEGATE:
			return one_of(a, { T::INT, T::REAL, T::VECTOR2, T::VECTOR3, T::PLANE, T::QUAT, T::COLOR });
		case T::OP_POSITIVE:
			return one_of(a, { T::INT, T::REAL, T::VECTOR2, T::VECTOR3, T::PLANE, T::QUAT });
		case T::OP_SHIFT_LEFT:
		case T::OP_SHIFT_RIGHT:
		case T::OP_BIT_AND:
		case T::OP_BIT_OR:
		case T::OP_BIT_XOR:
			return a == T::INT && b == T::INT;
		case T::OP_BIT_NEGATE:
			return a == T::INT;
		case T::OP_STRING_CONCAT:
		case T::OP_AND:
		case T::OP_OR:
		case T::OP_XOR:
		case T::OP_NOT:
			return true;
		case T::OP_IN:
			switch (b) {
				case T::STRING:
					return a == T::STRING;
				case T::DICTIONARY:
				case T::ARRAY:
					return true;
				case T::POOL_BYTE_ARRAY:
				case T::POOL_INT_ARRAY:
				case T::POOL_REAL_ARRAY:
					return is_num(a);
				case T::POOL_STRING_ARRAY:
					return a == T::STRING;
				case T::POOL_VECTOR2_ARRAY:
					return a == T::VECTOR2;
				case T::POOL_VECTOR3_ARRAY:
					return a == T::VECTOR3;
				case T::POOL_COLOR_ARRAY:
					return a == T::COLOR;
				default:
					// The OBJECT sample is a null object value.
					return false;
			}
		default:
			return false;
	}
}

// One value of each type, chosen so that no pair fails by its value: no
// zero divisor, an in-range shift count, a normalized quaternion, and a
// format text that takes any one value (or the one-element array).
Variant sample(Variant::Type p_type) {
	switch (p_type) {
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return true;
		case Variant::INT:
			return 3;
		case Variant::REAL:
			return 2.5;
		case Variant::STRING:
			return "%s";
		case Variant::VECTOR2:
			return Vector2(1, 2);
		case Variant::RECT2:
			return Rect2(1, 2, 3, 4);
		case Variant::VECTOR3:
			return Vector3(1, 2, 3);
		case Variant::TRANSFORM2D:
			return Transform2D();
		case Variant::PLANE:
			return Plane(0, 1, 0, 2);
		case Variant::QUAT:
			return Quat();
		case Variant::AABB:
			return AABB(Vector3(1, 2, 3), Vector3(4, 5, 6));
		case Variant::BASIS:
			return Basis();
		case Variant::TRANSFORM:
			return Transform();
		case Variant::COLOR:
			return Color(0.5, 0.25, 1, 1);
		case Variant::NODE_PATH:
			return NodePath("a/b");
		case Variant::_RID:
			return RID();
		case Variant::OBJECT:
			return Variant((const Object *)nullptr);
		case Variant::DICTIONARY:
			return Dictionary();
		case Variant::ARRAY:
			return arr({ 1 });
		case Variant::POOL_BYTE_ARRAY:
			return pool<uint8_t>({ 1 });
		case Variant::POOL_INT_ARRAY:
			return pool<int>({ 1 });
		case Variant::POOL_REAL_ARRAY:
			return pool<real_t>({ 1 });
		case Variant::POOL_STRING_ARRAY:
			return pool<String>({ "x" });
		case Variant::POOL_VECTOR2_ARRAY:
			return pool<Vector2>({ Vector2(1, 2) });
		case Variant::POOL_VECTOR3_ARRAY:
			return pool<Vector3>({ Vector3(1, 2, 3) });
		case Variant::POOL_COLOR_ARRAY:
			return pool<Color>({ Color(1, 0, 0) });
		default:
			return Variant();
	}
}

TEST_F(VariantOperator, EveryOperatorAcceptsExactlyItsPairs) {
	ErrorCapture errors;
	int valid_count = 0;
	for (int op = 0; op < Variant::OP_MAX; op++) {
		for (int ta = 0; ta < Variant::VARIANT_MAX; ta++) {
			for (int tb = 0; tb < Variant::VARIANT_MAX; tb++) {
				const Variant::Operator o = Variant::Operator(op);
				const Variant a = sample(Variant::Type(ta));
				const Variant b = sample(Variant::Type(tb));
				const Outcome out = eval(o, a, b);
				const bool expected = accepts(o, Variant::Type(ta), Variant::Type(tb));
				ASSERT_EQ(out.valid, expected) << Variant::get_operator_name(o).utf8().get_data() << " " << describe(a) << " " << describe(b);
				if (expected) {
					valid_count++;
					EXPECT_NE(out.ret.get_type(), Variant::NIL);
					EXPECT_FALSE(same(out.ret, UNTOUCHED));
				} else if (o == Variant::OP_IN) {
					EXPECT_TRUE(same(out.ret, false));
				} else {
					EXPECT_TRUE(same(out.ret, UNTOUCHED)) << Variant::get_operator_name(o).utf8().get_data() << " " << describe(a) << " " << describe(b);
				}
			}
		}
	}
	// No rule prints for these samples.
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_GT(valid_count, 0);
}

// --- exact results ---

struct Case {
	Variant::Operator op;
	Variant a;
	Variant b;
	Variant expected;
};

void check_cases(const Case *p_cases, int p_count) {
	for (int i = 0; i < p_count; i++) {
		const Case &c = p_cases[i];
		const Outcome out = eval(c.op, c.a, c.b);
		const std::string what = std::string(Variant::get_operator_name(c.op).utf8().get_data()) + " " + describe(c.a) + " " + describe(c.b);
		EXPECT_TRUE(out.valid) << what;
		EXPECT_TRUE(same(out.ret, c.expected)) << what << " gave " << describe(out.ret) << ", expected " << describe(c.expected);
	}
}

#define CHECK_CASES(m_cases) check_cases(m_cases, int(sizeof(m_cases) / sizeof(m_cases[0])))

TEST_F(VariantOperator, Equality) {
	const Variant null_object((const Object *)nullptr);
	Dictionary d1;
	d1["k"] = 1;
	Dictionary d2;
	d2["k"] = 1;
	const Case cases[] = {
		{ V::OP_EQUAL, 1, 1.0, true },
		{ V::OP_EQUAL, 1.0, 1, true },
		{ V::OP_EQUAL, 1, 2, false },
		{ V::OP_EQUAL, int64_t(9007199254740993), 9007199254740992.0, true }, // the integer converted to double
		{ V::OP_EQUAL, Variant(), Variant(), true },
		{ V::OP_EQUAL, Variant(), 0, false },
		{ V::OP_EQUAL, 0, Variant(), false },
		{ V::OP_EQUAL, Variant(), null_object, true },
		{ V::OP_EQUAL, null_object, Variant(), true },
		{ V::OP_EQUAL, null_object, null_object, true },
		{ V::OP_EQUAL, Vector2(1, 2), Variant(), false },
		{ V::OP_EQUAL, false, false, true },
		{ V::OP_EQUAL, "a/b", NodePath("a/b"), true },
		{ V::OP_EQUAL, NodePath("a/b"), "a/b", true },
		{ V::OP_EQUAL, NodePath("a/b"), "a/c", false },
		{ V::OP_EQUAL, "abc", "abc", true },
		{ V::OP_EQUAL, NAN, NAN, false },
		{ V::OP_EQUAL, -0.0, 0.0, true },
		{ V::OP_EQUAL, Vector2(1, 2), Vector2(1, 2), true },
		{ V::OP_EQUAL, Vector3(1, 2, 3), Vector3(1, 2, 4), false },
		{ V::OP_EQUAL, Vector3(NAN, 2, 3), Vector3(NAN, 2, 3), false },
		{ V::OP_EQUAL, Color(1, 0, 0, 0.5), Color(1, 0, 0, 0.5), true },
		{ V::OP_EQUAL, Transform2D(), Transform2D(), true },
		{ V::OP_EQUAL, Basis(), Basis(2, 0, 0, 0, 1, 0, 0, 0, 1), false },
		{ V::OP_EQUAL, arr({ 1, "a" }), arr({ 1, "a" }), true },
		{ V::OP_EQUAL, arr({ 1 }), arr({ 1.0 }), false },
		{ V::OP_EQUAL, arr({ 1 }), arr({ 1, 2 }), false },
		{ V::OP_EQUAL, d1, d2, false },
		{ V::OP_EQUAL, d1, d1, true },
		{ V::OP_EQUAL, pool<int>({ 1, 2 }), pool<int>({ 1, 2 }), true },
		{ V::OP_EQUAL, pool<String>({ "a" }), pool<String>({ "b" }), false },
		{ V::OP_EQUAL, pool<Color>({}), pool<Color>({}), true },
		{ V::OP_NOT_EQUAL, Variant(), Variant(), false },
		{ V::OP_NOT_EQUAL, Variant(), null_object, false },
		{ V::OP_NOT_EQUAL, 1, 1.0, false },
		{ V::OP_NOT_EQUAL, "x", Variant(), true },
		{ V::OP_NOT_EQUAL, arr({ 1 }), arr({ 1.0 }), true },
		{ V::OP_NOT_EQUAL, NAN, NAN, true },
		{ V::OP_NOT_EQUAL, "a/b", NodePath("a/b"), false },
	};
	CHECK_CASES(cases);
}

TEST_F(VariantOperator, Ordering) {
	const Case cases[] = {
		{ V::OP_LESS, false, true, true },
		{ V::OP_GREATER, false, true, false },
		{ V::OP_GREATER, true, false, true },
		{ V::OP_LESS, int64_t(INT64_MIN), int64_t(INT64_MAX), true },
		{ V::OP_LESS_EQUAL, 2, 2, true },
		{ V::OP_GREATER_EQUAL, 1, 2, false },
		{ V::OP_LESS, 1, 1.5, true },
		{ V::OP_GREATER, 2.5, 2, true },
		{ V::OP_LESS_EQUAL, 2.0, 2, true },
		{ V::OP_LESS, NAN, 1.0, false },
		{ V::OP_GREATER, NAN, 1.0, false },
		{ V::OP_GREATER_EQUAL, 1, NAN, false },
		{ V::OP_LESS, "abc", "abd", true },
		{ V::OP_LESS, "ab", "abc", true },
		{ V::OP_LESS, "", "a", true },
		{ V::OP_LESS, "", "", false },
		{ V::OP_LESS_EQUAL, "", "", true },
		{ V::OP_GREATER, "b", "abc", true },
		{ V::OP_GREATER_EQUAL, "b", "b", true },
		{ V::OP_LESS, "a/a", NodePath("a/b"), true },
		{ V::OP_GREATER_EQUAL, "a/b", NodePath("a/b"), true },
		{ V::OP_GREATER, "a/b", NodePath("a/b"), false },
		{ V::OP_LESS, Vector2(1, 5), Vector2(2, 0), true },
		{ V::OP_LESS_EQUAL, Vector2(1, 5), Vector2(1, 5), true },
		{ V::OP_LESS_EQUAL, Vector2(1, 5), Vector2(1, 4), false },
		{ V::OP_GREATER, Vector2(1, 5), Vector2(1, 4), true },
		{ V::OP_GREATER_EQUAL, Vector2(0, 9), Vector2(1, 0), false },
		{ V::OP_LESS, Vector2(NAN, 0), Vector2(1, 5), false },
		{ V::OP_GREATER, Vector2(NAN, 0), Vector2(1, 5), false },
		{ V::OP_LESS, Vector3(1, 2, 3), Vector3(1, 2, 4), true },
		{ V::OP_GREATER_EQUAL, Vector3(1, 3, 0), Vector3(1, 2, 9), true },
		{ V::OP_LESS_EQUAL, Vector3(1, 2, 3), Vector3(1, 2, 3), true },
		{ V::OP_LESS, arr({ 1, 2 }), arr({ 1, 3 }), true },
		{ V::OP_LESS, arr({ 1, 2, 3 }), arr({ 1, 3 }), false },
		{ V::OP_LESS, arr({ 1 }), arr({ 1, 0 }), true },
		{ V::OP_LESS, arr({ 1, 2 }), arr({ 1, 2 }), false },
		{ V::OP_GREATER, arr({ 1, 3 }), arr({ 1, 2 }), true },
		{ V::OP_GREATER, arr({ 9 }), arr({ 1, 2 }), false },
		{ V::OP_GREATER, arr({ 1, 2 }), arr({ 1 }), true },
		{ V::OP_GREATER, arr({ 1, 2 }), arr({ 1, 2 }), false },
		{ V::OP_LESS, pool<int>({ 1, 2 }), pool<int>({ 1, 3 }), true },
		{ V::OP_LESS, pool<int>({ 9 }), pool<int>({ 0, 0 }), true },
		{ V::OP_LESS, pool<int>({ 0, 0 }), pool<int>({ 9 }), false },
		{ V::OP_GREATER, pool<int>({ 5, 5 }), pool<int>({ 1 }), false },
		{ V::OP_GREATER, pool<int>({ 1 }), pool<int>({ 5, 5 }), false },
		{ V::OP_GREATER, pool<int>({ 1, 3 }), pool<int>({ 1, 2 }), true },
		{ V::OP_GREATER, pool<String>({ "b" }), pool<String>({ "a" }), true },
		{ V::OP_LESS, pool<Vector2>({ Vector2(1, 2) }), pool<Vector2>({ Vector2(1, 3) }), true },
		{ V::OP_LESS, pool<uint8_t>({}), pool<uint8_t>({}), false },
		{ V::OP_GREATER, pool<Color>({}), pool<Color>({}), false },
	};
	CHECK_CASES(cases);
}

TEST_F(VariantOperator, OrderingOfObjectsAndRidsFollowsIdentity) {
	Plain *p1 = memnew(Plain);
	Plain *p2 = memnew(Plain);
	const Variant a(p1), b(p2);
	// The order of two objects is arbitrary, but consistent both ways.
	const bool lt = eval(V::OP_LESS, a, b).ret;
	EXPECT_EQ(bool(eval(V::OP_GREATER, b, a).ret), lt);
	EXPECT_NE(bool(eval(V::OP_LESS, b, a).ret), lt);
	EXPECT_TRUE(bool(eval(V::OP_LESS_EQUAL, a, a).ret));
	EXPECT_FALSE(bool(eval(V::OP_LESS, a, a).ret));
	EXPECT_TRUE(bool(eval(V::OP_EQUAL, a, Variant(p1)).ret));
	EXPECT_FALSE(bool(eval(V::OP_EQUAL, a, b).ret));
	memdelete(p1);
	memdelete(p2);

	EXPECT_TRUE(same(eval(V::OP_LESS_EQUAL, RID(), RID()).ret, true));
	EXPECT_TRUE(same(eval(V::OP_LESS, RID(), RID()).ret, false));
}

TEST_F(VariantOperator, ArraysThatHoldThemselves) {
	Array a;
	a.push_back(1);
	a.push_back(a);
	Array b = arr({ 1, 2 });
	// Comparisons end, whatever they find inside.
	EXPECT_TRUE(eval(V::OP_EQUAL, a, a).valid);
	EXPECT_TRUE(eval(V::OP_LESS, a, a).valid);
	EXPECT_TRUE(same(eval(V::OP_LESS, a, a).ret, false));
	EXPECT_TRUE(same(eval(V::OP_GREATER, a, a).ret, false));
	EXPECT_TRUE(eval(V::OP_GREATER, a, b).valid);
	EXPECT_TRUE(eval(V::OP_IN, 5, a).valid);
	EXPECT_TRUE(same(eval(V::OP_STRING_CONCAT, a, "").ret, "[1, [...]]"));
	a.clear();
}

// Pairs of one type: the operators and Variant's own ==, != and < (which the
// operators serve) against results worked out by hand from the rules.
TEST_F(VariantOperator, SameTypePairsFollowTheValueRules) {
	enum Order {
		NO,
		YES,
		NONE, // OP_LESS refuses the pair; Variant's < gives false.
	};
	struct Pair {
		Variant a, b;
		bool equal;
		Order less;
	};
	Dictionary d1, d2;
	d1["k"] = 1;
	d2["k"] = 1;
	const Array shared = arr({ 1 });
	const Pair pairs[] = {
		{ false, true, false, YES },
		{ true, false, false, NO },
		{ true, true, true, NO },
		{ -3, 7, false, YES },
		{ 7, 7, true, NO },
		{ int64_t(INT64_MIN), int64_t(INT64_MAX), false, YES },
		{ -0.5, 2.25, false, YES },
		{ -0.0, 0.0, true, NO },
		{ NAN, NAN, false, NO },
		{ NAN, 1.0, false, NO },
		{ "", "ab", false, YES },
		{ "ab", "abc", false, YES },
		{ "b", "abc", false, NO },
		{ "abc", "abc", true, NO },
		{ Vector2(1, 2), Vector2(1, 3), false, YES },
		{ Vector2(1, 3), Vector2(0, 9), false, NO },
		{ Vector2(1, 2), Vector2(1, 2), true, NO },
		{ Vector2(NAN, 0), Vector2(NAN, 1), false, NO },
		{ Vector3(1, 2, 2), Vector3(1, 2, 3), false, YES },
		{ Vector3(1, 2, 3), Vector3(1, 2, 3), true, NO },
		{ Color(1, 0, 0), Color(0, 1, 0), false, NONE },
		{ Color(1, 0, 0), Color(1, 0, 0), true, NONE },
		{ Rect2(0, 0, 1, 1), Rect2(0, 0, 1, 2), false, NONE },
		{ Quat(), Quat(), true, NONE },
		{ Plane(), Plane(0, 0, 1, 0), false, NONE },
		{ Transform(), Transform(), true, NONE },
		{ NodePath("a"), NodePath("a"), true, NONE },
		{ NodePath("a"), NodePath("b"), false, NONE },
		{ d1, d2, false, NONE }, // Records, not contents.
		{ d1, d1, true, NONE },
		{ shared, shared, true, NO },
		{ arr({ 1, 2 }), arr({ 1, 2 }), true, NO },
		{ arr({ 1, 2 }), arr({ 1, 3 }), false, YES },
		{ arr({ 1, 2 }), arr({ 1, 2.0 }), false, YES }, // Unequal types; INT orders before REAL.
		{ arr({ 1, 2 }), arr({ 1 }), false, NO },       // Longer is never less.
		{ pool<int>({ 1, 1 }), pool<int>({ 1, 1 }), true, NO },
		{ pool<int>({ 1 }), pool<int>({ 1, 1 }), false, YES }, // Shorter is less.
		{ pool<real_t>({ 0.5f }), pool<real_t>({ 0.25f }), false, NO },
		{ pool<String>({ "a", "b" }), pool<String>({ "a", "b" }), true, NO },
		{ pool<Vector3>({ Vector3(1, 1, 1) }), pool<Vector3>({ Vector3(1, 1, 0) }), false, NO },
		{ RID(), RID(), true, NO },
		{ Variant(), Variant(), true, NONE },
	};
	for (const Pair &p : pairs) {
		SCOPED_TRACE(describe(p.a) + " " + describe(p.b));
		const Outcome eq = eval(V::OP_EQUAL, p.a, p.b);
		ASSERT_TRUE(eq.valid);
		EXPECT_TRUE(same(eq.ret, p.equal));
		EXPECT_TRUE(same(eval(V::OP_NOT_EQUAL, p.a, p.b).ret, !p.equal));
		EXPECT_EQ(p.a == p.b, p.equal);
		EXPECT_EQ(p.a != p.b, !p.equal);

		const Outcome lt = eval(V::OP_LESS, p.a, p.b);
		EXPECT_EQ(lt.valid, p.less != NONE);
		if (p.less != NONE) {
			EXPECT_TRUE(same(lt.ret, p.less == YES));
		}
		EXPECT_EQ(p.a < p.b, p.less == YES);
	}
}

TEST_F(VariantOperator, LogicAndConcatenation) {
	const Case cases[] = {
		{ V::OP_AND, 1, "", false },
		{ V::OP_AND, 1, "x", true },
		{ V::OP_OR, Variant(), 0.0, false },
		{ V::OP_OR, Variant(), NAN, true },
		{ V::OP_XOR, true, Vector2(0, 1), false },
		{ V::OP_XOR, arr({}), Dictionary(), false },
		{ V::OP_XOR, arr({ 0 }), Dictionary(), true },
		{ V::OP_NOT, Color(0, 0, 0, 1), Variant(), true },
		{ V::OP_NOT, Color(0, 0, 0, 0), Variant(), false },
		{ V::OP_NOT, Transform2D(), 5, true },
		{ V::OP_NOT, -0.0, Variant(), true },
		{ V::OP_NOT, Quat(), Variant(), true },
		{ V::OP_STRING_CONCAT, "a", 5, "a5" },
		{ V::OP_STRING_CONCAT, Variant(), Vector2(1, 2), "Null(1, 2)" },
		{ V::OP_STRING_CONCAT, 1.5, arr({ 1, "x" }), "1.5[1, x]" },
	};
	CHECK_CASES(cases);
}

TEST_F(VariantOperator, Membership) {
	Dictionary d;
	d[3] = "three";
	d["k"] = Variant();
	const Case cases[] = {
		{ V::OP_IN, "b", "abc", true },
		{ V::OP_IN, "abcd", "abc", false },
		{ V::OP_IN, "", "abc", false },
		{ V::OP_IN, 3, d, true },
		{ V::OP_IN, "k", d, true },
		{ V::OP_IN, 3.0, d, false },
		{ V::OP_IN, 1, arr({ "1", 1.0 }), true },
		{ V::OP_IN, "1", arr({ 1, 2 }), false },
		{ V::OP_IN, Variant(), arr({ 0, Variant() }), true },
		{ V::OP_IN, 1, arr({}), false },
		{ V::OP_IN, 255, pool<uint8_t>({ 0, 255 }), true },
		{ V::OP_IN, -1, pool<uint8_t>({ 255 }), false },
		{ V::OP_IN, 2.9, pool<int>({ 2 }), true },
		{ V::OP_IN, 0.5, pool<real_t>({ 0.5f }), true },
		{ V::OP_IN, 0.1, pool<real_t>({ 0.1f }), true },
		{ V::OP_IN, "x", pool<String>({ "a", "x" }), true },
		{ V::OP_IN, Vector2(1, 2), pool<Vector2>({ Vector2(1, 2) }), true },
		{ V::OP_IN, Vector3(1, 2, 3), pool<Vector3>({ Vector3(1, 2, 4) }), false },
		{ V::OP_IN, Color(1, 0, 0), pool<Color>({ Color(1, 0, 0) }), true },
		{ V::OP_IN, 1, pool<int>({}), false },
	};
	CHECK_CASES(cases);

	bool valid = true;
	EXPECT_FALSE(Variant("abc").in(5, &valid));
	EXPECT_FALSE(valid);
	EXPECT_FALSE(Variant(5).in(5, nullptr));
	valid = false;
	EXPECT_TRUE(Variant(arr({ 5 })).in(5, &valid));
	EXPECT_TRUE(valid);
}

// A live object answers names through its property access and other values
// through its keyed access; the pair is valid either way.
TEST_F(VariantOperator, MembershipInALiveObject) {
	Keyed *keyed = memnew(Keyed);
	const Variant obj(keyed);
	Ref<Reference> ref;
	ref.instance();
	const struct {
		Variant value;
		Variant container;
		bool found;
	} cases[] = {
		{ "size", obj, true },
		{ "script", obj, true }, // Every object's own property.
		{ "nothing", obj, false },
		{ 7, obj, true },
		{ 12, obj, false },
		{ "7", obj, false },
		{ Vector2(1, 2), obj, false },
		{ "script", Variant(RefPtr(ref)), true },
		{ "size", Variant(RefPtr(ref)), false },
	};
	ErrorCapture errors;
	for (const auto &c : cases) {
		const Outcome out = eval(V::OP_IN, c.value, c.container);
		EXPECT_TRUE(out.valid) << describe(c.value);
		EXPECT_TRUE(same(out.ret, c.found)) << describe(c.value) << " in " << describe(c.container);
		bool valid = false;
		EXPECT_EQ(c.container.in(c.value, &valid), c.found);
		EXPECT_TRUE(valid);
	}
	EXPECT_EQ(errors.count(), 0u);
	memdelete(keyed);
}

TEST_F(VariantOperator, FreedObjects) {
	Plain *obj = memnew(Plain);
	const Variant held(obj);
	memdelete(obj);

	ErrorCapture errors;
	EXPECT_TRUE(same(eval(V::OP_EQUAL, held, Variant()).ret, false));
	EXPECT_TRUE(same(eval(V::OP_EQUAL, Variant(), held).ret, false));
	EXPECT_TRUE(same(eval(V::OP_NOT, held, Variant()).ret, false));
	EXPECT_EQ(errors.count(), 0u);

	const Outcome in = eval(V::OP_IN, "name", held);
	EXPECT_FALSE(in.valid);
	EXPECT_TRUE(same(in.ret, false));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Attempted 'in' on a deleted object.");
	EXPECT_EQ(errors.last().file, "core/variant_op.cpp");

	// A null object value fails the same way, without a report.
	errors.clear();
	EXPECT_FALSE(eval(V::OP_IN, "name", Variant((const Object *)nullptr)).valid);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantOperator, AdditionAndSubtraction) {
	const Case cases[] = {
		{ V::OP_ADD, 2, 3, 5 },
		{ V::OP_ADD, int64_t(INT64_MAX), 1, int64_t(INT64_MIN) },
		{ V::OP_ADD, 1, 0.5, 1.5 },
		{ V::OP_ADD, 0.5, 1, 1.5 },
		{ V::OP_ADD, 0.25, 0.5, 0.75 },
		{ V::OP_ADD, "ab", "cd", "abcd" },
		{ V::OP_ADD, "a", NodePath("b/c"), "ab/c" },
		{ V::OP_ADD, Vector2(1, 2), Vector2(3, 4), Vector2(4, 6) },
		{ V::OP_ADD, Vector3(1, 2, 3), Vector3(1, 1, 1), Vector3(2, 3, 4) },
		{ V::OP_ADD, Quat(1, 2, 3, 4), Quat(1, 1, 1, 1), Quat(2, 3, 4, 5) },
		{ V::OP_ADD, Color(0.25, 0.5, 0, 1), Color(0.25, 0, 1, 0.5), Color(0.5, 0.5, 1, 1.5) },
		{ V::OP_ADD, arr({ 1 }), arr({ "x", 2.5 }), arr({ 1, "x", 2.5 }) },
		{ V::OP_ADD, pool<int>({ 1, 2 }), pool<int>({ 3 }), pool<int>({ 1, 2, 3 }) },
		{ V::OP_ADD, pool<uint8_t>({}), pool<uint8_t>({ 9 }), pool<uint8_t>({ 9 }) },
		{ V::OP_ADD, pool<String>({ "a" }), pool<String>({}), pool<String>({ "a" }) },
		{ V::OP_ADD, pool<real_t>({ 0.5f }), pool<real_t>({ 1.5f }), pool<real_t>({ 0.5f, 1.5f }) },
		{ V::OP_ADD, pool<Vector2>({ Vector2(1, 2) }), pool<Vector2>({ Vector2(3, 4) }), pool<Vector2>({ Vector2(1, 2), Vector2(3, 4) }) },
		{ V::OP_ADD, pool<Vector3>({ Vector3(1, 2, 3) }), pool<Vector3>({ Vector3() }), pool<Vector3>({ Vector3(1, 2, 3), Vector3() }) },
		{ V::OP_ADD, pool<Color>({}), pool<Color>({}), pool<Color>({}) },
		{ V::OP_SUBTRACT, 2, 3, -1 },
		{ V::OP_SUBTRACT, int64_t(INT64_MIN), 1, int64_t(INT64_MAX) },
		{ V::OP_SUBTRACT, 1, 0.25, 0.75 },
		{ V::OP_SUBTRACT, 1.0, 3, -2.0 },
		{ V::OP_SUBTRACT, Vector2(1, 2), Vector2(3, 4), Vector2(-2, -2) },
		{ V::OP_SUBTRACT, Vector3(1, 2, 3), Vector3(3, 2, 1), Vector3(-2, 0, 2) },
		{ V::OP_SUBTRACT, Quat(1, 2, 3, 4), Quat(1, 1, 1, 1), Quat(0, 1, 2, 3) },
		{ V::OP_SUBTRACT, Color(1, 1, 1, 1), Color(0.25, 0.5, 0.75, 1), Color(0.75, 0.5, 0.25, 0) },
	};
	CHECK_CASES(cases);
}

TEST_F(VariantOperator, Multiplication) {
	Transform2D t2(0, 1, -1, 0, 10, 20); // x axis (0, 1), y axis (-1, 0), origin (10, 20)
	Transform2D shift(1, 0, 0, 1, 1, 2);
	Basis b(1, 2, 3, 4, 5, 6, 7, 8, 9);
	Basis b2(0, 1, 0, 1, 0, 0, 0, 0, 2);
	Transform tr(b, Vector3(1, 1, 1));
	Transform tr2(Basis(), Vector3(1, 0, 0));
	const Case cases[] = {
		{ V::OP_MULTIPLY, 6, 7, 42 },
		{ V::OP_MULTIPLY, int64_t(INT64_MAX), 2, -2 },
		{ V::OP_MULTIPLY, int64_t(INT64_MIN), -1, int64_t(INT64_MIN) },
		{ V::OP_MULTIPLY, 3, 0.5, 1.5 },
		{ V::OP_MULTIPLY, 0.5, 3, 1.5 },
		{ V::OP_MULTIPLY, 1.5, 1.5, 2.25 },
		{ V::OP_MULTIPLY, 2, Vector2(1, 2), Vector2(2, 4) },
		{ V::OP_MULTIPLY, 0.5, Vector3(2, 4, 6), Vector3(1, 2, 3) },
		{ V::OP_MULTIPLY, Vector2(1, 2), 3, Vector2(3, 6) },
		{ V::OP_MULTIPLY, Vector2(1, 2), 0.1, Vector2(0.1f, 0.2f) }, // the factor is a float first
		{ V::OP_MULTIPLY, Vector2(1, 2), Vector2(3, 4), Vector2(3, 8) },
		{ V::OP_MULTIPLY, Vector3(1, 2, 3), 2, Vector3(2, 4, 6) },
		{ V::OP_MULTIPLY, Vector3(1, 2, 3), Vector3(2, 2, 2), Vector3(2, 4, 6) },
		{ V::OP_MULTIPLY, t2, Vector2(1, 2), Vector2(8, 21) },
		{ V::OP_MULTIPLY, t2, shift, Transform2D(0, 1, -1, 0, 8, 21) },
		{ V::OP_MULTIPLY, Quat(1, 2, 3, 4), 2.0, Quat(2, 4, 6, 8) },
		{ V::OP_MULTIPLY, Quat(1, 2, 3, 4), Quat(5, 6, 7, 8), Quat(24, 48, 48, -6) },
		{ V::OP_MULTIPLY, Quat(0, 0, 1, 0), Vector3(1, 2, 3), Vector3(-1, -2, 3) },
		{ V::OP_MULTIPLY, b, Vector3(1, 0, -1), Vector3(-2, -2, -2) },
		{ V::OP_MULTIPLY, b, b2, Basis(2, 1, 6, 5, 4, 12, 8, 7, 18) },
		{ V::OP_MULTIPLY, tr, Vector3(1, 0, -1), Vector3(-1, -1, -1) },
		{ V::OP_MULTIPLY, tr, tr2, Transform(b, Vector3(2, 5, 8)) },
		{ V::OP_MULTIPLY, Color(0.5, 0.25, 1, 1), 2, Color(1, 0.5, 2, 2) },
		{ V::OP_MULTIPLY, Color(0.5, 0.25, 1, 1), 0.5, Color(0.25, 0.125, 0.5, 0.5) },
		{ V::OP_MULTIPLY, Color(0.5, 0.25, 1, 1), Color(2, 2, 0, 0.5), Color(1, 0.5, 0, 0.5) },
	};
	CHECK_CASES(cases);
}

TEST_F(VariantOperator, DivisionAndModulo) {
	const Case cases[] = {
		{ V::OP_DIVIDE, 7, 2, 3 },
		{ V::OP_DIVIDE, -7, 2, -3 },
		{ V::OP_DIVIDE, 7, -2, -3 },
		{ V::OP_DIVIDE, int64_t(INT64_MIN), -1, int64_t(INT64_MIN) },
		{ V::OP_DIVIDE, int64_t(INT64_MIN), 1, int64_t(INT64_MIN) },
		{ V::OP_DIVIDE, 5, -1, -5 },
		{ V::OP_DIVIDE, 7, 2.0, 3.5 },
		{ V::OP_DIVIDE, 7.0, 2, 3.5 },
		{ V::OP_DIVIDE, 1.0, 4.0, 0.25 },
		{ V::OP_DIVIDE, 1.0, NAN, NAN },
		{ V::OP_DIVIDE, Vector2(1, 1), 0, Vector2(INFINITY, INFINITY) },
		{ V::OP_DIVIDE, Vector2(1, 2), Vector2(2, 0), Vector2(0.5, INFINITY) },
		{ V::OP_DIVIDE, Vector2(-1, 0), 0.0, Vector2(-INFINITY, NAN) },
		{ V::OP_DIVIDE, Vector3(2, 4, 6), 2, Vector3(1, 2, 3) },
		{ V::OP_DIVIDE, Vector3(2, 4, 6), Vector3(2, 4, 6), Vector3(1, 1, 1) },
		{ V::OP_DIVIDE, Vector3(1, 1, 1), 3.0, Vector3(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f) },
		{ V::OP_DIVIDE, Quat(2, 4, 6, 8), 2.0, Quat(1, 2, 3, 4) },
		{ V::OP_DIVIDE, Color(1, 0.5, 0, 1), Color(2, 2, 2, 2), Color(0.5, 0.25, 0, 0.5) },
		{ V::OP_DIVIDE, Color(1, 0.5, 0, 1), 2, Color(0.5, 0.25, 0, 0.5) },
		{ V::OP_DIVIDE, Color(1, 0, 0, 1), 0.0, Color(INFINITY, NAN, NAN, INFINITY) },
		{ V::OP_MODULE, 7, 2, 1 },
		{ V::OP_MODULE, -7, 2, -1 },
		{ V::OP_MODULE, 7, -2, 1 },
		{ V::OP_MODULE, -7, -2, -1 },
		{ V::OP_MODULE, int64_t(INT64_MIN), -1, 0 },
		{ V::OP_MODULE, int64_t(INT64_MIN), int64_t(INT64_MAX), -1 },
	};
	CHECK_CASES(cases);
}

TEST_F(VariantOperator, DivisionByZero) {
	const Case cases[] = {
		{ V::OP_DIVIDE, 1, 0, Variant() },
		{ V::OP_DIVIDE, int64_t(INT64_MIN), 0, Variant() },
		{ V::OP_DIVIDE, 1, 0.0, Variant() },
		{ V::OP_DIVIDE, 1, -0.0, Variant() },
		{ V::OP_DIVIDE, 1.0, 0, Variant() },
		{ V::OP_DIVIDE, 1.0, -0.0, Variant() },
		{ V::OP_DIVIDE, 0.0, 0.0, Variant() },
		{ V::OP_DIVIDE, Quat(), 0.0, Variant() },
		{ V::OP_DIVIDE, Quat(), -0.0, Variant() },
		{ V::OP_MODULE, 1, 0, Variant() },
		{ V::OP_MODULE, int64_t(INT64_MIN), 0, Variant() },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		const Outcome out = eval(c.op, c.a, c.b);
		EXPECT_FALSE(out.valid) << describe(c.a) << " " << describe(c.b);
		EXPECT_TRUE(same(out.ret, "Division By Zero")) << describe(c.a) << " " << describe(c.b);
	}
	// Nothing is printed; the text in the result is the report.
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantOperator, SignOperators) {
	const Case cases[] = {
		{ V::OP_NEGATE, 5, Variant(), -5 },
		{ V::OP_NEGATE, int64_t(INT64_MIN), Variant(), int64_t(INT64_MIN) },
		{ V::OP_NEGATE, 0.0, Variant(), -0.0 },
		{ V::OP_NEGATE, 1.5, "ignored", -1.5 },
		{ V::OP_NEGATE, Vector2(1, -2), Variant(), Vector2(-1, 2) },
		{ V::OP_NEGATE, Vector3(1, -2, 0), Variant(), Vector3(-1, 2, 0) },
		{ V::OP_NEGATE, Plane(0, 1, 0, 2), Variant(), Plane(0, -1, 0, -2) },
		{ V::OP_NEGATE, Quat(1, 2, 3, 4), Variant(), Quat(-1, -2, -3, -4) },
		{ V::OP_NEGATE, Color(0.25, 0.5, 1, 1), Variant(), Color(0.75, 0.5, 0, 0) },
		{ V::OP_POSITIVE, -5, Variant(), -5 },
		{ V::OP_POSITIVE, -1.5, arr({}), -1.5 },
		{ V::OP_POSITIVE, Vector2(1, -2), Variant(), Vector2(1, -2) },
		{ V::OP_POSITIVE, Vector3(1, 2, 3), Variant(), Vector3(1, 2, 3) },
		{ V::OP_POSITIVE, Plane(0, 1, 0, 2), Variant(), Plane(0, 1, 0, 2) },
		{ V::OP_POSITIVE, Quat(1, 2, 3, 4), Variant(), Quat(1, 2, 3, 4) },
	};
	CHECK_CASES(cases);
	// -0.0 really has its sign bit.
	EXPECT_TRUE(signbit(double(eval(V::OP_NEGATE, 0.0, Variant()).ret)));
}

TEST_F(VariantOperator, BitOperators) {
	const Case cases[] = {
		{ V::OP_SHIFT_LEFT, 1, 63, int64_t(INT64_MIN) },
		{ V::OP_SHIFT_LEFT, 1, 0, 1 },
		{ V::OP_SHIFT_LEFT, -1, 1, -2 },
		{ V::OP_SHIFT_LEFT, 3, 62, int64_t(INT64_MIN) | (int64_t(1) << 62) },
		{ V::OP_SHIFT_RIGHT, -8, 1, -4 },
		{ V::OP_SHIFT_RIGHT, int64_t(INT64_MIN), 63, -1 },
		{ V::OP_SHIFT_RIGHT, -1, 63, -1 },
		{ V::OP_SHIFT_RIGHT, 8, 3, 1 },
		{ V::OP_SHIFT_RIGHT, int64_t(INT64_MAX), 63, 0 },
		{ V::OP_BIT_AND, 12, 10, 8 },
		{ V::OP_BIT_OR, 12, 10, 14 },
		{ V::OP_BIT_XOR, 12, 10, 6 },
		{ V::OP_BIT_XOR, -1, int64_t(INT64_MAX), int64_t(INT64_MIN) },
		{ V::OP_BIT_NEGATE, 0, Variant(), -1 },
		{ V::OP_BIT_NEGATE, int64_t(INT64_MAX), "ignored", int64_t(INT64_MIN) },
	};
	CHECK_CASES(cases);
}

// Pairs that fail by their value or by a type the tables leave out: the
// result keeps what it held.
TEST_F(VariantOperator, InvalidPairsLeaveTheResult) {
	const Case cases[] = {
		{ V::OP_SHIFT_LEFT, 1, 64, Variant() },
		{ V::OP_SHIFT_LEFT, 1, -1, Variant() },
		{ V::OP_SHIFT_RIGHT, 1, 64, Variant() },
		{ V::OP_SHIFT_RIGHT, -1, int64_t(INT64_MIN), Variant() },
		{ V::OP_SHIFT_LEFT, 1, 1.0, Variant() },
		{ V::OP_EQUAL, 1, "1", Variant() },
		{ V::OP_EQUAL, Vector2(), Vector3(), Variant() },
		{ V::OP_LESS, Variant(), 1, Variant() },
		{ V::OP_LESS, 1, Variant(), Variant() },
		{ V::OP_LESS, NodePath("a"), "a", Variant() },
		{ V::OP_LESS_EQUAL, arr({}), arr({}), Variant() },
		{ V::OP_ADD, "a", 1, Variant() },
		{ V::OP_ADD, NodePath("a"), "b", Variant() },
		{ V::OP_ADD, pool<int>({ 1 }), pool<real_t>({ 1 }), Variant() },
		{ V::OP_ADD, Variant(), Variant(), Variant() },
		{ V::OP_MULTIPLY, Quat(), 2, Variant() },
		{ V::OP_MULTIPLY, 2.0, Quat(), Variant() },
		{ V::OP_MULTIPLY, 2, Color(), Variant() },
		{ V::OP_MULTIPLY, Vector3(), Basis(), Variant() },
		{ V::OP_DIVIDE, Quat(), 2, Variant() },
		{ V::OP_MODULE, 7.5, 2, Variant() },
		{ V::OP_MODULE, 7, 2.0, Variant() },
		{ V::OP_POSITIVE, Color(), Variant(), Variant() },
		{ V::OP_NEGATE, "a", Variant(), Variant() },
	};
	for (const Case &c : cases) {
		const Outcome out = eval(c.op, c.a, c.b);
		EXPECT_FALSE(out.valid) << Variant::get_operator_name(c.op).utf8().get_data() << " " << describe(c.a) << " " << describe(c.b);
		EXPECT_TRUE(same(out.ret, UNTOUCHED));
	}

	ErrorCapture errors;
	Variant ret = 5;
	bool valid = true;
	Variant::evaluate(Variant::OP_MAX, 1, 2, ret, valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(same(ret, 5));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Index p_op = 25 is out of bounds (OP_MAX = 25).");
}

TEST_F(VariantOperator, StringFormatting) {
	const Case cases[] = {
		{ V::OP_MODULE, "n=%d", 5, "n=5" },
		{ V::OP_MODULE, "%s-%s", arr({ "a", 2 }), "a-2" },
		{ V::OP_MODULE, "%s", Variant(), "Null" },
		{ V::OP_MODULE, "%s", arr({ arr({ 1 }) }), "[1]" },
		{ V::OP_MODULE, "%s", Dictionary(), "{}" },
		{ V::OP_MODULE, "100%%", arr({}), "100%" },
	};
	CHECK_CASES(cases);

	struct Failure {
		Variant format;
		Variant values;
		const char *message;
	};
	const Failure failures[] = {
		{ "%d %d", arr({ 1 }), "not enough arguments for format string" },
		{ "no directive", arr({ 1 }), "not all arguments converted during string formatting" },
		{ "no directive", Variant(), "not all arguments converted during string formatting" },
		{ "%s", arr({}), "not enough arguments for format string" },
		{ "%d", "x", "a number is required" },
	};
	ErrorCapture errors;
	for (const Failure &f : failures) {
		const Outcome out = eval(V::OP_MODULE, f.format, f.values);
		EXPECT_FALSE(out.valid) << text(f.format);
		EXPECT_TRUE(same(out.ret, f.message)) << describe(out.ret);
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantOperator, QuaternionThatIsNotNormalizedLeavesTheVector) {
	ErrorCapture errors;
	const Outcome out = eval(V::OP_MULTIPLY, Quat(0, 0, 0, 2), Vector3(1, 2, 3));
	EXPECT_TRUE(out.valid);
	EXPECT_TRUE(same(out.ret, Vector3(1, 2, 3)));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!is_normalized()\" is true. Returned: v");
	EXPECT_EQ(errors.last().message, "The quaternion must be normalized.");
	EXPECT_EQ(errors.last().function, "xform");
}

TEST_F(VariantOperator, ResultMayBeAnOperand) {
	struct Alias {
		Variant::Operator op;
		Variant a;
		Variant b;
	};
	const Alias cases[] = {
		{ V::OP_ADD, 2, 3 },
		{ V::OP_ADD, 2, 0.5 },
		{ V::OP_MULTIPLY, 2, Vector2(1, 2) },
		{ V::OP_ADD, "ab", NodePath("c") },
		{ V::OP_ADD, arr({ 1 }), arr({ 2 }) },
		{ V::OP_ADD, pool<int>({ 1 }), pool<int>({ 2 }) },
		{ V::OP_MULTIPLY, Transform(), Transform(Basis(), Vector3(1, 2, 3)) },
		{ V::OP_MULTIPLY, Basis(), Vector3(1, 2, 3) },
		{ V::OP_MODULE, "%s+%s", arr({ 1, 2 }) },
		{ V::OP_STRING_CONCAT, 1, "x" },
		{ V::OP_POSITIVE, Vector3(1, 2, 3), Variant() },
		{ V::OP_LESS, 1, 2 },
		{ V::OP_IN, 1, arr({ 1 }) },
		{ V::OP_EQUAL, arr({ 1 }), arr({ 1 }) },
	};
	for (const Alias &c : cases) {
		const Outcome separate = eval(c.op, c.a, c.b);
		Variant left = c.a;
		bool valid = false;
		Variant::evaluate(c.op, left, c.b, left, valid);
		EXPECT_TRUE(valid);
		EXPECT_TRUE(same(left, separate.ret)) << describe(left) << " " << describe(separate.ret);
		Variant right = c.b;
		Variant::evaluate(c.op, c.a, right, right, valid);
		EXPECT_TRUE(valid);
		EXPECT_TRUE(same(right, separate.ret)) << describe(right) << " " << describe(separate.ret);
	}
	// An operand used on both sides.
	Variant self = arr({ 1, 2 });
	bool valid = false;
	Variant::evaluate(V::OP_ADD, self, self, self, valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(same(self, arr({ 1, 2, 1, 2 })));
}

TEST_F(VariantOperator, SumsOfContainersAreNewButShareTheirElements) {
	Dictionary inner;
	const Array left = arr({ 1, inner });
	const Array right = arr({ 2 });
	Array sum = eval(V::OP_ADD, left, right).ret;
	sum.push_back(3);
	sum[0] = 9;
	EXPECT_EQ(left.size(), 2);
	EXPECT_EQ(right.size(), 1);
	EXPECT_TRUE(same(left[0], 1));
	Dictionary shared = sum[1];
	shared["k"] = "v";
	EXPECT_TRUE(inner.has("k"));

	const PoolVector<int> a = pool<int>({ 1, 2 });
	const PoolVector<int> b = pool<int>({ 3 });
	PoolVector<int> joined = eval(V::OP_ADD, a, b).ret;
	joined.set(0, 7);
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(a[0], 1);
	EXPECT_EQ(b.size(), 1);
	EXPECT_EQ(joined.size(), 3);
	EXPECT_EQ(joined[2], 3);

	// A pool array added to itself.
	const Variant twice = eval(V::OP_ADD, Variant(a), Variant(a)).ret;
	EXPECT_TRUE(same(twice, pool<int>({ 1, 2, 1, 2 })));
}

TEST_F(VariantOperator, ConvenienceFormGivesTheResult) {
	EXPECT_TRUE(same(Variant::evaluate(V::OP_ADD, 1, 2), 3));
	EXPECT_TRUE(same(Variant::evaluate(V::OP_ADD, "a", 2), Variant()));
}

} // namespace
