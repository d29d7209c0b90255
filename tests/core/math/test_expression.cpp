#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/func_ref.h"
#include "core/math/expression.h"
#include "core/reference.h"
#include "core/translation.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

namespace {

// A base object for bare names and calls.
class ExpressionTestBase : public Reference {
	QNCLASS(ExpressionTestBase, Reference);

public:
	int value = 3;
	int calls = 0;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	int twice(int p_n) {
		calls++;
		return p_n * 2;
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &ExpressionTestBase::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &ExpressionTestBase::get_value);
		ClassDB::bind_method(D_METHOD("twice", "n"), &ExpressionTestBase::twice);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

class ExpressionTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		// What start-up registers: the value types' methods and the class.
		register_variant_methods();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<Expression>();
			ClassDB::register_class<ExpressionTestBase>();
		}
	}

	Ref<Expression> expr;

	void SetUp() override { expr.instance(); }

	// The parse error of p_text, or "" when it parses.
	std::string parse_error(const String &p_text, const Vector<String> &p_names = Vector<String>()) {
		Error err = expr->parse(p_text, p_names);
		if (err == OK) {
			return "";
		}
		EXPECT_EQ(err, ERR_INVALID_PARAMETER);
		return text(expr->get_error_text());
	}

	// Parses and runs p_text without printing; a failure to parse fails
	// the test.
	Variant run(const String &p_text, const Array &p_inputs = Array(), const Vector<String> &p_names = Vector<String>(), Object *p_base = nullptr) {
		Error err = expr->parse(p_text, p_names);
		EXPECT_EQ(err, OK) << text(p_text) << ": " << text(expr->get_error_text());
		return expr->execute(p_inputs, p_base, false);
	}

	// The execution error of p_text (which must parse), "" when it ran.
	std::string run_error(const String &p_text, const Array &p_inputs = Array(), const Vector<String> &p_names = Vector<String>()) {
		run(p_text, p_inputs, p_names);
		return expr->has_execute_failed() ? text(expr->get_error_text()) : "";
	}
};

Array arr(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

Vector<String> names(std::initializer_list<const char *> p_items) {
	Vector<String> v;
	for (const char *s : p_items) {
		v.push_back(s);
	}
	return v;
}

// --- tokenizer ---

TEST_F(ExpressionTest, NumberAndWordConstants) {
	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "0x1F", int64_t(31) },
		{ "0xfF", int64_t(255) },
		{ "0b101", int64_t(5) },
		{ "0X1F", int64_t(0) }, // Upper-case X ends the number.
		{ "1e3", 1000.0 },
		{ "1E3", int64_t(1) },
		{ "1.5e-3", 0.0015 },
		{ "2.5e+2", 250.0 },
		{ ".5", 0.5 },
		{ "5.", 5.0 },
		{ "1e5-3", 99997.0 },
		{ "007", int64_t(7) },
		{ "9223372036854775807", int64_t(INT64_MAX) },
		{ "0x7fffffffffffffff", int64_t(INT64_MAX) },
		{ "123456789012345678901234.0", 123456789012345678901234.0 },
		{ "null", Variant() },
		{ "true", true },
		{ "false", false },
		{ "PI", 3.141592653589793 },
		{ "TAU", 6.283185307179586 },
		{ "INF", INFINITY },
	};
	for (const Case &c : cases) {
		Variant v = run(c.text);
		EXPECT_EQ(v.get_type(), c.expected.get_type()) << c.text;
		EXPECT_TRUE(v == c.expected) << c.text << " gave " << text(v);
	}
	Variant nan = run("NAN");
	EXPECT_EQ(nan.get_type(), Variant::REAL);
	EXPECT_TRUE(isnan(double(nan)));
}

TEST_F(ExpressionTest, StringConstants) {
	struct Case {
		const char *text;
		String expected;
	};
	const Case cases[] = {
		{ "'say \"hi\"'", "say \"hi\"" },
		{ "\"it's\"", "it's" },
		{ "'\\u0041\\u00e9'", String("A") + String::chr(0xE9) },
		{ "'\\q\\\\\\''", "q\\'" },
		{ "'a\\tb\\nc\\rd\\be\\ff'", String("a\tb\nc\rd") + String::chr(8) + "e" + String::chr(12) + "f" },
		{ "'line\nbreak'", "line\nbreak" },
	};
	for (const Case &c : cases) {
		Variant v = run(c.text);
		EXPECT_EQ(v.get_type(), Variant::STRING) << c.text;
		EXPECT_EQ(text(v), text(c.expected)) << c.text;
	}
	// A character 0 ends the text; anything after it is never read.
	String with_nul = "7";
	with_nul += CharType(0);
	with_nul += "#";
	EXPECT_TRUE(run(with_nul) == Variant(7));
}

TEST_F(ExpressionTest, ParseErrorsAreRecordedNotPrinted) {
	struct Case {
		const char *text;
		const char *error;
	};
	const Case cases[] = {
		{ "", "Expected expression." },
		{ "   \t\n", "Expected expression." },
		{ "+5", "Expected expression." },
		{ "-", "Expected expression." },
		{ "[,]", "Expected expression." },
		{ "'abc", "Unterminated String" },
		{ "'abc\\", "Unterminated String" },
		{ "'\\u00", "Unterminated String" },
		{ "'\\u00G0'", "Malformed hex constant in string" },
		{ "$", "Expected number after '$'" },
		{ "$x", "Expected number after '$'" },
		{ "a = 1", "Expected '='" },
		{ "1 # 2", "Unexpected character." },
		{ "?", "Unexpected character." },
		{ "1 + \xc3\xa9", "Unexpected character." },
		{ "{1 2}", "Expected ':'" },
		{ "{1: 2 3}", "Expected ',' or '}'" },
		{ "[1 2]", "Expected ',' or ']'" },
		{ "max(1 2)", "Expected ',' or ')'" },
		{ "(1", "Expected ')'" },
		{ "sin", "Expected '('" },
		{ "Vector2", "Expected '('" },
		{ "sin(1, 2)", "Builtin func 'sin' expects 1 arguments." },
		{ "randf(1)", "Builtin func 'randf' expects 0 arguments." },
		{ "Vector2(1, 2).abs()", "Expected identifier after '.'" },
		{ "[1].in", "Expected identifier after '.'" },
		{ "[1][0", "Expected ']' at end of index." },
		{ "1 + not 2", "Unexpected two consecutive operators." },
		{ "a == not b", "Unexpected two consecutive operators." },
		{ "str", "Expected '('" }, // Even when "str" is an input name (below).
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(parse_error(String::utf8(c.text), names({ "str" })), c.error) << c.text;
		EXPECT_EQ(errors.count(), 0u) << c.text;
		EXPECT_EQ(expr->get_root(), nullptr);
	}
}

TEST_F(ExpressionTest, ParserConsistencyFailuresAlsoPrint) {
	for (const char *t : { "a not b", "1 ~ 2", "1 ! 2" }) {
		ErrorCapture errors;
		EXPECT_EQ(parse_error(t), "Yet another parser bug....") << t;
		ASSERT_EQ(errors.count(), 1u) << t;
		EXPECT_EQ(errors.last().function, "_parse_expression");
		EXPECT_EQ(errors.last().file, "core/math/expression.cpp");
		EXPECT_EQ(errors.last().error, "Method failed. Returning: nullptr");
	}
}

// Digit runs that do not fit are refused instead of wrapping onto another
// number or input.
TEST_F(ExpressionTest, OverflowingDigitRunsAreErrors) {
	struct Case {
		const char *text;
		const char *error;
	};
	const Case cases[] = {
		{ "$2147483648", "Input number after '$' is too large." },
		{ "$99999999999999999999999", "Input number after '$' is too large." },
		{ "9223372036854775808", "Integer constant is too large." },
		{ "99999999999999999999", "Integer constant is too large." },
		{ "0x8000000000000000", "Integer constant is too large." },
		{ "0x1ffffffffffffffff", "Integer constant is too large." },
		{ "0b1000000000000000000000000000000000000000000000000000000000000000", "Integer constant is too large." },
		{ "0x", "Expected hexadecimal digits after '0x'." },
		{ "0bar", "Expected binary digits after '0b'." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		EXPECT_EQ(parse_error(c.text), c.error) << c.text;
		EXPECT_EQ(errors.count(), 0u) << c.text;
	}
	EXPECT_TRUE(run("$2147483647") == Variant()); // Parses; no such input.
	EXPECT_EQ(text(expr->get_error_text()), "Invalid input 2147483647 (not passed) in expression");
	EXPECT_TRUE(run("0b111111111111111111111111111111111111111111111111111111111111111") == Variant(int64_t(INT64_MAX)));
}

// Nesting from outside text is bounded, in the text and in the tree the
// operators build, so neither parsing nor execution can exhaust the stack.
TEST_F(ExpressionTest, DeepNestingIsRefused) {
	const int n = 20000;
	struct Case {
		String text;
		const char *what;
	};
	const Case cases[] = {
		{ String("(").repeat(n) + "1" + String(")").repeat(n), "parentheses" },
		{ String("[").repeat(n) + String("]").repeat(n), "arrays" },
		{ String("{1:").repeat(n) + "1" + String("}").repeat(n), "dictionaries" },
		{ String("abs(").repeat(n) + "1" + String(")").repeat(n), "calls" },
		{ String("-").repeat(n) + "1", "prefix operators" },
		{ "1" + String("+1").repeat(n), "operator chain" },
		{ "[1]" + String("[0]").repeat(n), "index chain" },
		{ "$0" + String(".x").repeat(n), "member chain" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(parse_error(c.text), "Expression is nested too deeply.") << c.what;
	}

	// Within the limit everything works.
	const int ok = Expression::MAX_DEPTH - 2;
	EXPECT_TRUE(run(String("(").repeat(ok) + "1" + String(")").repeat(ok)) == Variant(1));
	EXPECT_TRUE(run("0" + String("+1").repeat(ok)) == Variant(ok));
	EXPECT_TRUE(run(String("-").repeat(ok) + "1") == Variant(1));
	EXPECT_TRUE(run(String("abs(").repeat(ok) + "-1" + String(")").repeat(ok)) == Variant(1));
	EXPECT_EQ(run(String("[").repeat(ok) + String("]").repeat(ok)).get_type(), Variant::ARRAY);
}

// --- parser: tree shapes and precedence ---

TEST_F(ExpressionTest, TreeShape) {
	ASSERT_EQ(expr->parse("2 + 3 * 4"), OK);
	const Expression::ENode *root = expr->get_root();
	ASSERT_EQ(root->type, Expression::ENode::TYPE_OPERATOR);
	const Expression::OperatorNode *add = static_cast<const Expression::OperatorNode *>(root);
	EXPECT_EQ(add->op, Variant::OP_ADD);
	ASSERT_EQ(add->operands[0]->type, Expression::ENode::TYPE_CONSTANT);
	EXPECT_TRUE(static_cast<const Expression::ConstantNode *>(add->operands[0])->value == Variant(2));
	ASSERT_EQ(add->operands[1]->type, Expression::ENode::TYPE_OPERATOR);
	EXPECT_EQ(static_cast<const Expression::OperatorNode *>(add->operands[1])->op, Variant::OP_MULTIPLY);

	ASSERT_EQ(expr->parse("- - 2"), OK);
	root = expr->get_root();
	ASSERT_EQ(root->type, Expression::ENode::TYPE_OPERATOR);
	const Expression::OperatorNode *outer = static_cast<const Expression::OperatorNode *>(root);
	EXPECT_EQ(outer->op, Variant::OP_NEGATE);
	EXPECT_EQ(outer->operands[1], nullptr);
	ASSERT_EQ(outer->operands[0]->type, Expression::ENode::TYPE_OPERATOR);

	// A bare word: an input, else a property of the base object; a call
	// never looks at the input names.
	ASSERT_EQ(expr->parse("a.b[1].c(2)", names({ "a" })), OK);
	root = expr->get_root();
	ASSERT_EQ(root->type, Expression::ENode::TYPE_CALL);
	const Expression::CallNode *call = static_cast<const Expression::CallNode *>(root);
	EXPECT_EQ(String(call->method), "c");
	ASSERT_EQ(call->arguments.size(), 1);
	ASSERT_EQ(call->base->type, Expression::ENode::TYPE_INDEX);
	const Expression::IndexNode *index = static_cast<const Expression::IndexNode *>(call->base);
	ASSERT_EQ(index->base->type, Expression::ENode::TYPE_NAMED_INDEX);
	const Expression::NamedIndexNode *named = static_cast<const Expression::NamedIndexNode *>(index->base);
	EXPECT_EQ(String(named->name), "b");
	EXPECT_EQ(named->base->type, Expression::ENode::TYPE_INPUT);

	ASSERT_EQ(expr->parse("a(1)", names({ "a" })), OK);
	ASSERT_EQ(expr->get_root()->type, Expression::ENode::TYPE_CALL);
	EXPECT_EQ(static_cast<const Expression::CallNode *>(expr->get_root())->base->type, Expression::ENode::TYPE_SELF);

	ASSERT_EQ(expr->parse("b", names({ "a" })), OK);
	ASSERT_EQ(expr->get_root()->type, Expression::ENode::TYPE_NAMED_INDEX);
	EXPECT_EQ(static_cast<const Expression::NamedIndexNode *>(expr->get_root())->base->type, Expression::ENode::TYPE_SELF);

	// A later parse failure frees the old tree.
	ASSERT_NE(parse_error("("), "");
	EXPECT_EQ(expr->get_root(), nullptr);
}

TEST_F(ExpressionTest, PrecedenceAndAssociativity) {
	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "2 + 3 * 4", 14 },
		{ "10 - 4 - 3", 3 },
		{ "100 / 10 / 5", 2 },
		{ "-2 * 3", -6 },
		{ "2 * -3", -6 },
		{ "- - 2", 2 },
		{ "7 % 4 * 2", 6 },
		{ "1 + 2 << 1", 6 },
		{ "1 << 2 & 6", 4 },
		{ "6 & 3 ^ 1", 3 },
		{ "1 | 6 ^ 3", 5 },
		{ "4 | 1 == 5", true },
		{ "not 1 == 2", true },
		{ "! 1 == 2", true },
		{ "2 in [1, 2] and not false", true },
		{ "false and false or true", true },
		{ "true or false and false", true },
		{ "1 < 2 && 2 <= 2 && 3 > 2 && 3 >= 3 && 1 != 2", true },
		{ "~5", -6 },
		{ "-~-~1", 3 },
		{ "~1 + 1", -1 },
		{ "-2 * -3 - -4", 10 },
		{ "2 * - - 3", 6 },
		{ "not not true", true },
		{ "not - 1", false },
		{ "not 1 in [1]", false },
		{ "1 - 2 * 3 + 4 % 3 << 2 | 1 == 5", false },
		{ "-~5", 6 },
		{ "1 2", 1 },
		{ "3)", 3 },
		{ "(1 + 2) * 3", 9 },
		{ "'a' + 'b'", "ab" },
		{ "[1, 2,]", arr({ 1, 2 }) },
		{ "max(1, 2,)", 2 },
	};
	for (const Case &c : cases) {
		Variant v = run(c.text);
		EXPECT_FALSE(expr->has_execute_failed()) << c.text << ": " << text(expr->get_error_text());
		EXPECT_TRUE(v.deep_equal(c.expected)) << c.text << " gave " << text(v);
	}
	Dictionary d = run("{1: 2,}");
	EXPECT_EQ(d.size(), 1);
	EXPECT_TRUE(d[1] == Variant(2));
}

// --- evaluator ---

TEST_F(ExpressionTest, InputsByNameAndNumber) {
	EXPECT_TRUE(run("a + b", arr({ 1, 2 }), names({ "a", "b" })) == Variant(3));
	EXPECT_EQ(run_error("a + b", arr({ 1 }), names({ "a", "b" })), "Invalid input 1 (not passed) in expression");
	EXPECT_TRUE(run("$1", arr({ 5, 7 })) == Variant(7));
	EXPECT_TRUE(run("$0 * a", arr({ 5, 7 }), names({ "a" })) == Variant(25));
	EXPECT_TRUE(run("a", arr({ 5, 7 }), names({ "a", "a" })) == Variant(5)); // The first equal name.
	EXPECT_EQ(run_error("$12", arr({ 5 })), "Invalid input 12 (not passed) in expression");
}

TEST_F(ExpressionTest, SelfAndBareNamesNeedABase) {
	const char *message = "self can't be used because instance is null (not passed)";
	for (const char *t : { "self", "size", "size()", "self == null" }) {
		EXPECT_EQ(run_error(t), message) << t;
	}
	// With a base object, self is that object.
	Ref<Expression> base;
	base.instance();
	Variant v = run("self", Array(), Vector<String>(), base.ptr());
	EXPECT_FALSE(expr->has_execute_failed());
	EXPECT_EQ(v.operator Object *(), base.ptr());
}

TEST_F(ExpressionTest, OperatorFailures) {
	EXPECT_EQ(run_error("1 + [1]"), "Invalid operands to operator +, int and Array.");
	EXPECT_EQ(run_error("-'a'"), "Invalid operands to operator - (negation), String and Nil.");
	EXPECT_EQ(run_error("1 / 0"), "Invalid operands to operator /, int and int.");
}

TEST_F(ExpressionTest, ContainerLiterals) {
	Variant v = run("[1, 'a', [2.5], {}]");
	ASSERT_EQ(v.get_type(), Variant::ARRAY);
	EXPECT_TRUE(v.deep_equal(arr({ 1, "a", arr({ 2.5 }), Dictionary() })));

	Dictionary d = run("{1: 2, 1: 3, 'k': [1]}");
	EXPECT_EQ(d.size(), 2);
	EXPECT_TRUE(d[1] == Variant(3));
	EXPECT_TRUE(Variant(d["k"]).deep_equal(arr({ 1 })));

	// Every execution builds new containers.
	ASSERT_EQ(expr->parse("[]"), OK);
	Array a = expr->execute();
	a.push_back(1);
	EXPECT_EQ(Array(expr->execute()).size(), 0);
}

TEST_F(ExpressionTest, IndexAndNamedAccess) {
	EXPECT_TRUE(run("[1, 2][-1]") == Variant(2));
	EXPECT_TRUE(run("'abc'[1]") == Variant("b"));
	EXPECT_TRUE(run("{'a': [5, 6]}['a'][1]") == Variant(6));
	EXPECT_TRUE(run("{'a': 1}.a") == Variant(1));
	EXPECT_EQ(run_error("[1, 2][5]"), "Invalid index of type int for base type Array");
	EXPECT_EQ(run_error("1[0]"), "Invalid index of type int for base type int");

	Array inputs;
	inputs.push_back(Vector2(3, 4));
	EXPECT_TRUE(run("$0.x + $0.y", inputs) == Variant(7.0));
	EXPECT_EQ(run_error("$0.nope", inputs), "Invalid named index 'nope' for base type Vector2");
}

TEST_F(ExpressionTest, MethodCallsOnValues) {
	EXPECT_TRUE(run("[3, 1, 2].size()") == Variant(3));
	EXPECT_TRUE(run("{'a': 1}.has('a')") == Variant(true));
	EXPECT_EQ(run_error("[].nope()"), "On call to 'nope':");
	EXPECT_EQ(run_error("[].size(1)"), "On call to 'size':");
	EXPECT_EQ(run_error("null.size()"), "On call to 'size':");
}

TEST_F(ExpressionTest, BaseObjectNamesAndCalls) {
	Ref<ExpressionTestBase> base;
	base.instance();
	EXPECT_TRUE(run("twice(value) + self.value", Array(), Vector<String>(), base.ptr()) == Variant(9));
	EXPECT_EQ(base->calls, 1);
	EXPECT_TRUE(run("self.twice(1)", Array(), Vector<String>(), base.ptr()) == Variant(2));

	// A call never looks at the input names; a bare name does.
	EXPECT_TRUE(run("twice(twice)", arr({ 5 }), names({ "twice" }), base.ptr()) == Variant(10));

	run("missing", Array(), Vector<String>(), base.ptr());
	EXPECT_EQ(text(expr->get_error_text()), "Invalid named index 'missing' for base type Object");
	run("missing(1)", Array(), Vector<String>(), base.ptr());
	EXPECT_EQ(text(expr->get_error_text()), "On call to 'missing':");
	run("twice('x')", Array(), Vector<String>(), base.ptr());
	EXPECT_EQ(text(expr->get_error_text()), "On call to 'twice':");

	// funcref names a method of an object.
	Variant f = run("funcref(self, 'twice')", Array(), Vector<String>(), base.ptr());
	ASSERT_FALSE(expr->has_execute_failed()) << text(expr->get_error_text());
	FuncRef *fr = Object::cast_to<FuncRef>(f.operator Object *());
	ASSERT_NE(fr, nullptr);
	EXPECT_TRUE(fr->is_valid());
	EXPECT_EQ(String(fr->get_function()), "twice");

	// No short-circuit: the call on the right runs.
	const int before = base->calls;
	EXPECT_TRUE(run("false and twice(1)", Array(), Vector<String>(), base.ptr()) == Variant(false));
	EXPECT_EQ(base->calls, before + 1);
}

TEST_F(ExpressionTest, ConstructorsAndConvert) {
	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "Vector2()", Vector2() },
		{ "int('12')", int64_t(12) },
		{ "float(2)", 2.0 },
		{ "String(5)", "5" },
		{ "bool(1)", true },
		{ "Nil()", Variant() },
		{ "convert('12', 2)", int64_t(12) },
		{ "convert(1.9, 2)", int64_t(1) },
		{ "convert(1, 4)", "1" },
		{ "convert(1.5, 3.0)", 1.5 },
	};
	for (const Case &c : cases) {
		Variant v = run(c.text);
		EXPECT_FALSE(expr->has_execute_failed()) << c.text << ": " << text(expr->get_error_text());
		EXPECT_EQ(v.get_type(), c.expected.get_type()) << c.text;
		EXPECT_TRUE(v == c.expected) << c.text << " gave " << text(v);
	}
	EXPECT_EQ(run_error("Vector2([1])"), "Invalid arguments to construct 'Vector2'");
	EXPECT_EQ(run_error("int([1])"), "Invalid arguments to construct 'int'");
	EXPECT_EQ(run_error("convert([1], 2)"), "Builtin Call Failed. ");
}

TEST_F(ExpressionTest, BinaryEncodingFunctions) {
	Variant v = run("bytes2var(var2bytes([1, 'a', 2.5, {'k': Vector2()}], false), false)");
	EXPECT_FALSE(expr->has_execute_failed()) << text(expr->get_error_text());
	EXPECT_TRUE(v.deep_equal(run("[1, 'a', 2.5, {'k': Vector2()}]"))) << text(v);

	Variant bytes = run("var2bytes(7, false)");
	ASSERT_EQ(bytes.get_type(), Variant::POOL_BYTE_ARRAY);
	EXPECT_EQ(PoolByteArray(bytes).size(), 8);

	ErrorCapture errors;
	EXPECT_EQ(run_error("bytes2var(PoolByteArray(), false)"), "Builtin Call Failed. Not enough bytes for decoding bytes, or invalid format.");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA");
}

// There is no short-circuit: both sides run, so a failing right side fails
// the execution whatever the left side is.
TEST_F(ExpressionTest, AndOrEvaluateBothSides) {
	EXPECT_EQ(run_error("false and ord(65)"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("true or ord(65)"), "Builtin Call Failed. ");
}

TEST_F(ExpressionTest, ExecuteStateAndErrorLines) {
	// Nothing parsed yet.
	{
		Ref<Expression> fresh;
		fresh.instance();
		ErrorCapture errors;
		EXPECT_TRUE(fresh->execute(Array(), nullptr, false) == Variant());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "execute");
		EXPECT_EQ(errors.last().file, "core/math/expression.cpp");
		EXPECT_EQ(errors.last().error, "Condition \"error_set\" is true. Returned: Variant()");
		EXPECT_EQ(errors.last().message, "There was previously a parse error: .");
		EXPECT_FALSE(fresh->has_execute_failed());
	}

	// After a failed parse: the line whatever show_error says, state kept.
	EXPECT_EQ(parse_error("("), "Expected expression.");
	{
		ErrorCapture errors;
		EXPECT_TRUE(expr->execute(Array(), nullptr, false) == Variant());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "There was previously a parse error: Expected expression..");
		EXPECT_FALSE(expr->has_execute_failed());
		EXPECT_EQ(text(expr->get_error_text()), "Expected expression.");
	}

	// A failed execution: quiet without show_error, a line with it.
	ASSERT_EQ(expr->parse("[1, ord(65)]"), OK);
	{
		ErrorCapture errors;
		PrintCapture prints;
		EXPECT_TRUE(expr->execute(Array(), nullptr, false) == Variant()); // A sub-expression failed.
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_TRUE(prints.lines.empty());
		EXPECT_TRUE(expr->has_execute_failed());
		EXPECT_EQ(text(expr->get_error_text()), "Builtin Call Failed. ");
	}
	{
		ErrorCapture errors;
		EXPECT_TRUE(expr->execute() == Variant());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "execute");
		EXPECT_EQ(errors.last().error, "Condition \"p_show_error\" is true. Returned: Variant()");
		EXPECT_EQ(errors.last().message, "Builtin Call Failed. ");
	}

	// A success clears the flag but leaves the old message.
	ASSERT_EQ(expr->parse("1 + $0"), OK);
	EXPECT_TRUE(expr->execute(arr({ 1 })) == Variant(2));
	EXPECT_EQ(run_error("$0", Array()), "Invalid input 0 (not passed) in expression");
	EXPECT_TRUE(expr->execute(arr({ 2 }), nullptr, false) == Variant(2));
	EXPECT_FALSE(expr->has_execute_failed());
	EXPECT_EQ(text(expr->get_error_text()), "Invalid input 0 (not passed) in expression");

	// A failing operation's own result is handed back (str2var's message).
	ASSERT_EQ(expr->parse("str2var('[1,')"), OK);
	Variant r = expr->execute(Array(), nullptr, false);
	EXPECT_TRUE(expr->has_execute_failed());
	EXPECT_EQ(text(expr->get_error_text()), "Builtin Call Failed. ");
	ASSERT_EQ(r.get_type(), Variant::STRING);
	EXPECT_EQ(text(String(r)).rfind("Parse error at line 1: ", 0), 0u) << text(r);
	EXPECT_GT(String(r).length(), String("Parse error at line 1: ").length());
}

// A call made by the running tree cannot free the tree under it: parsing
// the expression that is executing is refused.
TEST_F(ExpressionTest, ParseWhileExecutingIsRefused) {
	ASSERT_EQ(expr->parse("[parse('1 + 1'), 7]"), OK);
	ErrorCapture errors;
	Variant v = expr->execute(Array(), expr.ptr(), false);
	EXPECT_FALSE(expr->has_execute_failed());
	EXPECT_TRUE(v.deep_equal(arr({ int64_t(ERR_BUSY), 7 }))) << text(v);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "parse");
	EXPECT_EQ(errors.last().message, "Can't parse an expression while it is executing.");
	// The tree is intact and runs again; a parse afterwards works.
	EXPECT_TRUE(expr->execute(Array(), expr.ptr(), false).deep_equal(arr({ int64_t(ERR_BUSY), 7 })));
	EXPECT_TRUE(run("1 + 1") == Variant(2));
}

// --- built-in functions ---

TEST_F(ExpressionTest, FunctionTable) {
	EXPECT_EQ(Expression::FUNC_MAX, 69);
	EXPECT_EQ(Expression::find_function("sin"), Expression::MATH_SIN);
	EXPECT_EQ(Expression::find_function("rand_range"), Expression::MATH_RANDOM);
	EXPECT_EQ(Expression::find_function("color_named"), Expression::COLORN);
	EXPECT_EQ(Expression::find_function("Sin"), Expression::FUNC_MAX);
	EXPECT_EQ(Expression::get_func_argument_count(Expression::MATH_RANGE_LERP), 5);
	EXPECT_EQ(Expression::get_func_argument_count(Expression::MATH_RANDOMIZE), 0);
	EXPECT_EQ(Expression::get_func_argument_count(Expression::BuiltinFunc(-1)), 0);
	EXPECT_EQ(Expression::get_func_argument_count(Expression::FUNC_MAX), 0);
	EXPECT_EQ(text(Expression::get_func_name(Expression::TEXT_ORD)), "ord");
	for (int i = 0; i < Expression::FUNC_MAX; i++) {
		EXPECT_EQ(Expression::find_function(Expression::get_func_name(Expression::BuiltinFunc(i))), i);
	}

	ErrorCapture errors;
	EXPECT_EQ(Expression::get_func_name(Expression::FUNC_MAX), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "get_func_name");
	EXPECT_EQ(errors.last().error, "Index p_func = 69 is out of bounds (FUNC_MAX = 69).");
}

// Every function that reads numbers refuses a non-number (bool and String
// included) at the first bad position, with the expected type REAL.
TEST_F(ExpressionTest, NumberArgumentsAreChecked) {
	const Expression::BuiltinFunc numeric[] = {
		Expression::MATH_SIN, Expression::MATH_COS, Expression::MATH_TAN, Expression::MATH_SINH, Expression::MATH_COSH,
		Expression::MATH_TANH, Expression::MATH_ASIN, Expression::MATH_ACOS, Expression::MATH_ATAN, Expression::MATH_ATAN2,
		Expression::MATH_SQRT, Expression::MATH_FMOD, Expression::MATH_FPOSMOD, Expression::MATH_POSMOD, Expression::MATH_FLOOR,
		Expression::MATH_CEIL, Expression::MATH_ROUND, Expression::MATH_ABS, Expression::MATH_SIGN, Expression::MATH_POW,
		Expression::MATH_LOG, Expression::MATH_EXP, Expression::MATH_ISNAN, Expression::MATH_ISINF, Expression::MATH_EASE,
		Expression::MATH_DECIMALS, Expression::MATH_STEP_DECIMALS, Expression::MATH_STEPIFY, Expression::MATH_LERP,
		Expression::MATH_LERP_ANGLE, Expression::MATH_INVERSE_LERP, Expression::MATH_RANGE_LERP, Expression::MATH_SMOOTHSTEP,
		Expression::MATH_MOVE_TOWARD, Expression::MATH_DECTIME, Expression::MATH_RANDOM, Expression::MATH_SEED,
		Expression::MATH_RANDSEED, Expression::MATH_DEG2RAD, Expression::MATH_RAD2DEG, Expression::MATH_LINEAR2DB,
		Expression::MATH_DB2LINEAR, Expression::MATH_POLAR2CARTESIAN, Expression::MATH_CARTESIAN2POLAR, Expression::MATH_WRAP,
		Expression::MATH_WRAPF, Expression::LOGIC_MAX, Expression::LOGIC_MIN, Expression::LOGIC_CLAMP, Expression::LOGIC_NEAREST_PO2
	};
	for (Expression::BuiltinFunc f : numeric) {
		const int count = Expression::get_func_argument_count(f);
		for (int bad = 0; bad < count; bad++) {
			for (const Variant &wrong : { Variant(true), Variant("1") }) {
				Variant args[5] = { 1, 1, 1, 1, 1 };
				const Variant *argp[5] = { &args[0], &args[1], &args[2], &args[3], &args[4] };
				args[bad] = wrong;
				Variant result = "untouched";
				Variant::CallError ce;
				String message;
				Expression::exec_func(f, argp, &result, ce, message);
				EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) << text(Expression::get_func_name(f)) << " arg " << bad;
				EXPECT_EQ(ce.argument, bad) << text(Expression::get_func_name(f));
				EXPECT_EQ(ce.expected, Variant::REAL);
				EXPECT_TRUE(result == Variant("untouched"));
				EXPECT_TRUE(message.empty());
			}
		}
	}
}

TEST_F(ExpressionTest, NumericFunctionResults) {
	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "min(1, 2)", int64_t(1) },
		{ "min(1, 2.5)", 1.0 },
		{ "min(0.1, 0.2)", double(0.1f) },
		{ "max(3, -4)", int64_t(3) },
		{ "max(3, 4.5)", 4.5 },
		{ "abs(-3)", int64_t(3) },
		{ "abs(-2.5)", 2.5 },
		{ "abs(-0x7fffffffffffffff - 1)", int64_t(INT64_MAX) }, // Saturates.
		{ "sign(0)", int64_t(0) },
		{ "sign(-7)", int64_t(-1) },
		{ "sign(-0.5)", -1.0 },
		{ "sign(NAN)", 0.0 },
		{ "posmod(-7, 3)", int64_t(2) },
		{ "posmod(7.9, 3)", int64_t(1) },
		{ "posmod(4294967298, 3)", int64_t(2) }, // Low 32 bits: 2.
		{ "nearest_po2(5)", int64_t(8) },
		{ "nearest_po2(8)", int64_t(8) },
		{ "nearest_po2(0)", int64_t(0) },
		{ "nearest_po2(-5)", int64_t(0) },
		{ "nearest_po2(4294967297)", int64_t(1) },
		{ "nearest_po2(2147483649)", int64_t(0) },
		{ "clamp(5, 10, 0)", int64_t(10) },
		{ "clamp(5.5, 0, 1)", 1.0 },
		{ "clamp(5, 0, 10)", int64_t(5) },
		{ "wrapi(-1, 0, 3)", int64_t(2) },
		{ "wrapi(5, 2, 2)", int64_t(2) },
		{ "wrapf(-1, 0, 3)", 2.0 },
		{ "floor(-1.5)", -2.0 },
		{ "ceil(1.2)", 2.0 },
		{ "round(2.5)", 3.0 },
		{ "round(-2.5)", -3.0 },
		{ "sqrt(16)", 4.0 },
		{ "pow(2, 10)", 1024.0 },
		{ "fmod(7, 3)", 1.0 },
		{ "fposmod(-1, 3)", 2.0 },
		{ "atan2(0, -1)", M_PI },
		{ "exp(0)", 1.0 },
		{ "log(1)", 0.0 },
		{ "is_nan(NAN)", true },
		{ "is_inf(-INF)", true },
		{ "is_inf(1)", false },
		{ "decimals(0.01)", int64_t(2) },
		{ "step_decimals(0.001)", int64_t(3) },
		{ "stepify(7.3, 2)", 8.0 },
		{ "lerp(0, 10, 0.25)", 2.5 },
		{ "inverse_lerp(0, 10, 2.5)", 0.25 },
		{ "range_lerp(5, 0, 10, 100, 200)", 150.0 },
		{ "smoothstep(0, 1, 0.5)", 0.5 },
		{ "move_toward(0, 10, 3)", 3.0 },
		{ "deg2rad(180)", M_PI },
		{ "rad2deg(PI)", 180.0 },
		{ "db2linear(0)", 1.0 },
		{ "linear2db(1)", 0.0 },
		{ "polar2cartesian(2, 0)", Vector2(2, 0) },
		{ "cartesian2polar(0, 3)", Vector2(3, float(M_PI / 2)) },
		{ "typeof(1)", int64_t(2) },
		{ "typeof(1.5)", int64_t(3) },
		{ "typeof('a')", int64_t(4) },
		{ "typeof([])", int64_t(19) },
	};
	for (const Case &c : cases) {
		Variant v = run(c.text);
		EXPECT_FALSE(expr->has_execute_failed()) << c.text << ": " << text(expr->get_error_text());
		EXPECT_EQ(v.get_type(), c.expected.get_type()) << c.text;
		EXPECT_TRUE(v == c.expected) << c.text << " gave " << text(v);
	}
	EXPECT_TRUE(isnan(double(run("sqrt(-1)"))));
	EXPECT_EQ(double(run("log(0)")), -INFINITY);

	ErrorCapture errors;
	EXPECT_TRUE(run("posmod(5, 0)") == Variant(0));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Division by zero in posmod is undefined. Returning 0 as fallback.");
}

TEST_F(ExpressionTest, NonNumericArgumentFailures) {
	EXPECT_EQ(run_error("max(true, 1)"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("abs('x')"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("ord(65)"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("ord('')"), "Builtin Call Failed. Expected a string of length 1 (a character).");
	EXPECT_EQ(run_error("ord('ab')"), "Builtin Call Failed. Expected a string of length 1 (a character).");
	EXPECT_EQ(run_error("convert(1, 27)"), "Builtin Call Failed. Invalid type argument to convert(), use TYPE_* constants.");
	EXPECT_EQ(run_error("convert(1, -1)"), "Builtin Call Failed. Invalid type argument to convert(), use TYPE_* constants.");
	EXPECT_EQ(run_error("convert(1, 'int')"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("weakref(null)"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("weakref(1)"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("str2var(1)"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("bytes2var([], false)"), "Builtin Call Failed. ");
	EXPECT_EQ(run_error("color_named('red', '1')"), "Builtin Call Failed. ");

	Variant::CallError ce;
	Variant result;
	String message;
	const Variant number = 65;
	const Variant *argp[1] = { &number };
	Expression::exec_func(Expression::TEXT_ORD, argp, &result, ce, message);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::STRING);

	const Variant value = 1;
	const Variant bad_type = 30;
	const Variant *convert_args[2] = { &value, &bad_type };
	Expression::exec_func(Expression::TYPE_CONVERT, convert_args, &result, ce, message);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.expected, Variant::INT);

	const Variant object_value = Variant((Object *)nullptr);
	const Variant name = 5;
	const Variant *funcref_args[2] = { &object_value, &name };
	Expression::exec_func(Expression::FUNC_FUNCREF, funcref_args, &result, ce, message);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 1);
	EXPECT_EQ(ce.expected, Variant::STRING);
}

TEST_F(ExpressionTest, TextAndTypeFunctions) {
	EXPECT_TRUE(run("ord('A')") == Variant(int64_t(65)));
	EXPECT_TRUE(run("char(65)") == Variant("A"));
	EXPECT_TRUE(run("char(0)") == Variant(""));
	EXPECT_TRUE(run("char(0xe9) == '\\u00e9'") == Variant(true));
	EXPECT_TRUE(run("str(1.5)") == Variant("1.5"));
	EXPECT_TRUE(run("str([1, 'a'])") == Variant("[1, a]"));
	EXPECT_TRUE(run("var2str('a\"b')") == Variant("\"a\\\"b\""));
	EXPECT_TRUE(run("str2var('[1, \"x\"]')").deep_equal(arr({ 1, "x" })));
	EXPECT_TRUE(run("type_exists('Expression')") == Variant(true));
	EXPECT_TRUE(run("type_exists('int')") == Variant(false));

	Variant c = run("color_named('red', 0.5)");
	ASSERT_EQ(c.get_type(), Variant::STRING);
	EXPECT_EQ(text(c), text(String(Color(1, 0, 0, 0.5))));
}

TEST_F(ExpressionTest, RandomFunctions) {
	Variant a = run("rand_seed(1234)");
	Variant b = run("rand_seed(1234)");
	ASSERT_EQ(a.get_type(), Variant::ARRAY);
	EXPECT_TRUE(a.deep_equal(b));
	EXPECT_EQ(Array(a).size(), 2);

	for (int i = 0; i < 64; i++) {
		Variant r = run("randi()");
		ASSERT_EQ(r.get_type(), Variant::INT);
		EXPECT_GE(int64_t(r), 0);
		EXPECT_LE(int64_t(r), int64_t(UINT32_MAX));
		double f = run("randf()");
		EXPECT_GE(f, 0.0);
		EXPECT_LE(f, 1.0);
		double in_range = run("rand_range(2, 3)");
		EXPECT_GE(in_range, 2.0);
		EXPECT_LE(in_range, 3.0);
	}

	// seed() repeats the process-wide sequence; it and randomize() give nil.
	EXPECT_TRUE(run("seed(77)") == Variant());
	Variant first = run("randi()");
	run("seed(77)");
	EXPECT_TRUE(run("randi()") == first);
	EXPECT_TRUE(run("randomize()") == Variant());
}

TEST_F(ExpressionTest, PrintFunctions) {
	{
		PrintCapture prints;
		EXPECT_TRUE(run("print(1)") == Variant());
		EXPECT_TRUE(run("printerr('oops')") == Variant());
		ASSERT_EQ(prints.lines.size(), 2u);
		EXPECT_EQ(prints.lines[0], "1");
		EXPECT_FALSE(prints.is_error[0]);
		EXPECT_EQ(prints.lines[1], "oops");
		EXPECT_TRUE(prints.is_error[1]);
	}
	TestOS os;
	EXPECT_TRUE(run("printraw(1)") == Variant());
	EXPECT_TRUE(run("printraw('%s')") == Variant());
	EXPECT_EQ(os.logger->out, "1%s");
}

TEST_F(ExpressionTest, WeakrefOfObjects) {
	Ref<Expression> target;
	target.instance();
	Array inputs;
	inputs.push_back(Variant(target.ptr()));
	Variant w = run("weakref($0)", inputs);
	ASSERT_FALSE(expr->has_execute_failed()) << text(expr->get_error_text());
	WeakRef *ref = Object::cast_to<WeakRef>(w.operator Object *());
	ASSERT_NE(ref, nullptr);
	EXPECT_EQ(ref->get_target(), target.ptr());

	// A null object value passes the type check and gives nothing.
	Array null_input;
	null_input.push_back(Variant((Object *)nullptr));
	EXPECT_TRUE(run("weakref($0)", null_input) == Variant());
	EXPECT_FALSE(expr->has_execute_failed());
}

// --- script interface ---

TEST_F(ExpressionTest, ScriptInterface) {
	expect_bound_methods("Expression", {
	                                       { "parse", { "expression", "input_names" }, { PoolStringArray() } },
	                                       { "execute", { "inputs", "base_instance", "show_error" }, { Array(), Variant(), true } },
	                                       { "has_execute_failed", {} },
	                                       { "get_error_text", {} },
	                                   },
	    false);
	EXPECT_EQ(ClassDB::get_method("Expression", "parse")->get_argument_type(1), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(ClassDB::get_method("Expression", "execute")->get_argument_type(0), Variant::ARRAY);
	EXPECT_TRUE(ClassDB::class_exists("Expression"));
	EXPECT_TRUE(ClassDB::is_parent_class("Expression", "Reference"));

	MethodBind *parse = ClassDB::get_method("Expression", "parse");
	MethodBind *execute = ClassDB::get_method("Expression", "execute");
	MethodBind *failed = ClassDB::get_method("Expression", "has_execute_failed");
	MethodBind *error_text = ClassDB::get_method("Expression", "get_error_text");
	ASSERT_TRUE(parse && execute && failed && error_text);

	Variant::CallError ce;
	PoolStringArray input_names;
	input_names.push_back("a");
	Variant source = "a * 2";
	Variant names_value = input_names;
	const Variant *parse_args[2] = { &source, &names_value };
	EXPECT_TRUE(parse->call(expr.ptr(), parse_args, 2, ce) == Variant(int64_t(OK)));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	Variant inputs = arr({ 21 });
	const Variant *execute_args[1] = { &inputs };
	EXPECT_TRUE(execute->call(expr.ptr(), execute_args, 1, ce) == Variant(42));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(failed->call(expr.ptr(), nullptr, 0, ce) == Variant(false));

	// Defaults: no inputs, no base, errors shown.
	{
		ErrorCapture errors;
		EXPECT_TRUE(execute->call(expr.ptr(), nullptr, 0, ce) == Variant());
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Invalid input 0 (not passed) in expression");
	}
	EXPECT_TRUE(failed->call(expr.ptr(), nullptr, 0, ce) == Variant(true));
	EXPECT_TRUE(error_text->call(expr.ptr(), nullptr, 0, ce) == Variant("Invalid input 0 (not passed) in expression"));

	// A parse failure through the binding, with the default input names.
	Variant bad = "1 +";
	const Variant *bad_args[1] = { &bad };
	EXPECT_TRUE(parse->call(expr.ptr(), bad_args, 1, ce) == Variant(int64_t(ERR_INVALID_PARAMETER)));
	EXPECT_TRUE(error_text->call(expr.ptr(), nullptr, 0, ce) == Variant("Expected expression."));
}

// The run-time messages marked for translation go through the translation
// server while one exists.
TEST_F(ExpressionTest, RuntimeMessagesAreTranslated) {
	TranslationServer *server = memnew(TranslationServer);
	Ref<Translation> t;
	t.instance();
	t->set_locale("en");
	t->add_message("On call to '%s':", "Calling '%s' failed:");
	t->add_message("Invalid arguments to construct '%s'", "Bad '%s' arguments");
	server->add_translation(t);
	EXPECT_EQ(run_error("[].nope()"), "Calling 'nope' failed:");
	EXPECT_EQ(run_error("Vector2([1])"), "Bad 'Vector2' arguments");
	memdelete(server);

	EXPECT_EQ(run_error("[].nope()"), "On call to 'nope':");
}

} // namespace
