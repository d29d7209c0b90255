#include "core/method_bind.h"
#include "core/variant_call.h"
#include "modules/qnscript/qnscript_compiler.h"
#include "modules/qnscript/qnscript_parser.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// An engine class the checked scripts extend and call: a property read
// through a getter, a method, an integer constant and a signal.
class CheckHost : public Reference {
	QNCLASS(CheckHost, Reference);

public:
	enum {
		LIMIT = 3
	};
	int speed = 0;
	void set_speed(int p_speed) { speed = p_speed; }
	int get_speed() const { return speed; }
	int twice(int p_value) const { return p_value * 2; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_speed", "speed"), &CheckHost::set_speed);
		ClassDB::bind_method(D_METHOD("get_speed"), &CheckHost::get_speed);
		ClassDB::bind_method(D_METHOD("twice", "value"), &CheckHost::twice);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "speed"), "set_speed", "get_speed");
		BIND_CONSTANT(LIMIT);
		ADD_SIGNAL(MethodInfo("moved"));
	}
};

namespace {

using namespace qnscript_test;
typedef QNScriptParser P;
typedef QNScriptWarning W;

class QNScriptParserCheck : public QNScriptTest {
public:
	P parser;
	Set<int> safe;

	static void SetUpTestSuite() { register_variant_methods(); }
	void SetUp() override {
		QNScriptTest::SetUp();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<CheckHost>();
		for (const char *name : { "Reference", "CheckHost" }) {
			lang->add_global_constant(name, Variant(memnew(QNScriptNativeClass(name))));
		}
		// Every warning on, the unsafe ones too.
		for (int i = 0; i < W::WARNING_MAX; i++) {
			settings->set_setting("debug/qnscript/warnings/" + W::get_name_from_code(W::Code(i)).to_lower(), true);
		}
	}

	// "line: text" of the parse error, or "" when the parse succeeds.
	std::string error_of(const char *p_source, bool p_for_completion = false) {
		const Error err = parser.parse(String::utf8(p_source), "res://", false, "res://t.qn", p_for_completion, &safe);
		if (err == OK) {
			return "";
		}
		return std::to_string(parser.get_error_line()) + ": " + u8(parser.get_error());
	}

	// Each warning as "line NAME symbol,symbol".
	std::vector<std::string> warnings() const {
		std::vector<std::string> out;
		for (const List<W>::Element *E = parser.get_warnings().front(); E; E = E->next()) {
			std::string line = std::to_string(E->get().line) + " " + u8(E->get().get_name());
			for (int i = 0; i < E->get().symbols.size(); i++) {
				line += (i ? "," : " ") + u8(E->get().symbols[i]);
			}
			out.push_back(line);
		}
		return out;
	}
};

struct ErrorCase {
	const char *source;
	const char *error;
};

void expect_errors(QNScriptParserCheck *p_test, std::string (QNScriptParserCheck::*p_check)(const char *, bool), const ErrorCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		EXPECT_EQ((p_test->*p_check)(p_cases[i].source, false), p_cases[i].error) << p_cases[i].source;
	}
}

TEST_F(QNScriptParserCheck, ExpressionErrors) {
	const ErrorCase cases[] = {
		// A constant string index is the named access of that name.
		{ "func f():\n\tvar v := Vector2()\n\tvar w = v[\"w\"]", "3: Can't get index \"w\" on base \"Vector2\"." },
		{ "func f():\n\tvar i: int = 1\n\tvar j = i[0]", "3: Can't get index \"0\" on base \"int\"." },
		{ "func f():\n\tvar i: int = 1\n\tvar j = i[i]", "3: Can't index on a value of type \"int\"." },
		{ "func f():\n\tvar s := \"a\"\n\tvar j = s[s]", "3: Invalid index type (String) for base \"String\"." },
		{ "func f():\n\tvar n: Reference = null\n\tvar k = n[1]", "3: Only strings can be used as an index in the base type \"Reference\"." },
		{ "func f():\n\tyield(5, \"x\")", "2: The first argument of \"yield()\" must be an object." },
		{ "func f():\n\tyield(self, 5)", "2: The second argument of \"yield()\" must be a string." },
		{ "func f():\n\tvar s := \"a\"\n\tvar b = s is Reference", "3: A value of type \"String\" will never be an instance of \"Reference\"." },
		{ "func f():\n\tvar s := \"a\"\n\tvar b = s is s", "3: Invalid \"is\" test: the right operand isn't a type (neither a native type nor a script)." },
		{ "func f():\n\tvar s := \"a\"\n\tvar x = -s", "3: Invalid operand type (\"String\") to unary operator \"- (negation)\"." },
		{ "func f():\n\tvar s := \"a\"\n\tvar x = s - 1", "3: Invalid operand types (\"String\" and \"int\") to operator \"-\"." },
		{ "func f():\n\tvar s := \"a\"\n\tvar x = s as Reference", "3: Invalid cast. Cannot convert from \"String\" to \"Reference\"." },
		{ "func f():\n\tvar x = nope", "2: The identifier \"nope\" isn't declared in the current scope." },
		{ "extends CheckHost\nfunc f():\n\tvar x = twice", "3: The identifier \"twice\" isn't declared in the current scope." },
		{ "var m = 1\nstatic func f():\n\treturn m", "3: Can't access member variable (\"m\") from a static function." },
		// Integer constants of an engine base need an instance as well.
		{ "extends CheckHost\nstatic func f():\n\treturn LIMIT", "3: Can't access member variable (\"LIMIT\") from a static function." },
	};
	expect_errors(this, &QNScriptParserCheck::error_of, cases, sizeof(cases) / sizeof(cases[0]));
	// A constant of the script itself is static.
	EXPECT_EQ(error_of("const K = 1\nstatic func f():\n\treturn K"), "");
}

TEST_F(QNScriptParserCheck, ErrorColumns) {
	// Operand and constructor errors, and the return errors, give the
	// column of their node, which is made where the expression ends.
	struct Case {
		const char *source;
		int line;
		int column;
	};
	const Case cases[] = {
		{ "func f():\n\tvar s := \"a\"\n\tvar x = s  -  1", 3, 17 },
		{ "func f():\n\tvar s := \"a\"\n\tvar v = Vector2(s, s)", 3, 10 },
		{ "func f() -> void:\n\tif true:\n\t\treturn 1", 3, 11 },
	};
	for (const Case &c : cases) {
		EXPECT_NE(error_of(c.source), "") << c.source;
		EXPECT_EQ(parser.get_error_line(), c.line) << c.source;
		EXPECT_EQ(parser.get_error_column(), c.column) << c.source;
	}
}

TEST_F(QNScriptParserCheck, CallErrors) {
	const ErrorCase cases[] = {
		{ "func f():\n\tvar s := \"a\"\n\tvar v = Vector2(s, s)", "3: No constructor of 'Vector2' matches the signature 'Vector2(String, String)'." },
		{ "func f():\n\tvar i := 1\n\tvar r = clamp(i)", "3: Too few arguments for \"clamp()\" call. Expected at least 3." },
		{ "func f():\n\tvar v := Vector2()\n\tv.foo()", "3: The method \"foo\" isn't declared on base \"Vector2\"." },
		{ "func f():\n\tnope()", "2: The method \"nope\" isn't declared in the current class." },
		{ "func g():\n\tpass\nstatic func f():\n\tg()", "4: Can't call non-static function from a static function." },
		{ "func f():\n\tCheckHost.twice(1)", "2: Non-static function \"twice\" can only be called from an instance." },
		{ "func g(a: int):\n\tpass\nfunc f():\n\tg(\"x\")", "4: At \"g()\" call, argument 1. The passed argument's type (String) doesn't match the function's expected argument type (int)." },
		{ "func g(a: int):\n\tpass\nfunc f():\n\tg(1, 2)", "4: Too many arguments for \"g()\" call. Expected at most 1." },
		{ "func g(a, b = 1):\n\tpass\nfunc f():\n\tg()", "4: Too few arguments for \"g()\" call. Expected at least 1." },
		{ "func f():\n\tvar h := CheckHost.new()\n\th.twice(\"x\")", "3: At \"twice()\" call, argument 1. The passed argument's type (String) doesn't match the function's expected argument type (int)." },
		// new() checks against _init and names it.
		{ "class A:\n\tfunc _init(a: int):\n\t\tpass\nfunc f():\n\tvar a = A.new()", "5: Too few arguments for \"_init()\" call. Expected at least 1." },
		// An error inside an argument wins over the call's own.
		{ "func f():\n\tnope(undeclared)", "2: The identifier \"undeclared\" isn't declared in the current scope." },
	};
	expect_errors(this, &QNScriptParserCheck::error_of, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(QNScriptParserCheck, ClassLevelErrors) {
	const ErrorCase cases[] = {
		{ "var script = 1", "1: The member \"script\" already exists in a parent class." },
		{ "const script = 1", "1: The member \"script\" already exists in a parent class." },
		{ "extends CheckHost\nvar speed = 1", "2: The member \"speed\" already exists in a parent class." },
		{ "var x := null", "1: The variable type cannot be inferred because its value is \"null\"." },
		{ "var y\nvar x := y", "2: The assigned value doesn't have a set type; the variable type can't be inferred." },
		{ "var s := \"a\"\nvar x: int = s", "2: The assigned expression's type (String) doesn't match the variable's type (int)." },
		{ "export(String) var x: int", "1: The export hint's type (String) doesn't match the variable's type (int)." },
		{ "var x: int setget set_x\nfunc set_x(a, b):\n\tpass", "1: The setter function needs to receive exactly 1 argument. See \"set_x()\" definition at line 2." },
		{ "var x: int setget set_x\nfunc set_x(v: String):\n\tpass", "1: The setter argument's type (String) doesn't match the variable's type (int). See \"set_x()\" definition at line 2." },
		{ "var x setget , get_x\nfunc get_x(a):\n\treturn 1", "1: The getter function can't receive arguments. See \"get_x()\" definition at line 2." },
		{ "var x: int setget , get_x\nfunc get_x() -> String:\n\treturn \"\"", "1: The getter return type (String) doesn't match the variable's type (int). See \"get_x()\" definition at line 2." },
		{ "var x setget set_x\nstatic func set_x(v):\n\tpass", "1: The setter can't be a static function. See \"set_x()\" definition at line 2." },
		{ "var x setget , get_x\nstatic func get_x():\n\treturn 1", "1: The getter can't be a static function. See \"get_x()\" definition at line 2." },
		{ "var x setget set_x", "1: The setter function isn't defined." },
		// One function serves as the setter only.
		{ "var x setget f, f\nfunc f(v):\n\tpass", "1: The getter function isn't defined." },
		{ "class A:\n\tsignal s\nclass B extends A:\n\tsignal s", "4: The signal \"s\" already exists in a parent class." },
		{ "extends CheckHost\nsignal moved", "2: The signal \"moved\" already exists in a parent class." },
		{ "func f(a: int = \"x\"):\n\tpass", "1: Value type (String) doesn't match the type of argument 'a' (int)." },
		{ "func _init() -> int:\n\treturn 1", "1: The constructor can't return a value." },
		{ "func f() -> int:\n\tif true:\n\t\treturn 1", "1: A non-void function must return a value in all possible paths." },
		// Only the first defaulted argument of the parent is marked.
		{ "class A:\n\tfunc f(a: int, b = 1, c = 2) -> int:\n\t\treturn a\nclass B extends A:\n\tfunc f(a) -> int:\n\t\treturn 1", "5: The function signature doesn't match the parent. Parent signature is: \"int f(int, Variant=default, Variant)\"." },
		{ "class A:\n\tfunc f():\n\t\tpass\nclass B extends A:\n\tstatic func f():\n\t\tpass", "5: The function signature doesn't match the parent. Parent signature is: \"Variant f()\"." },
		// Class-level faults come before any statement's.
		{ "func f():\n\tvar c: int = \"a\"\nvar x setget set_x", "3: The setter function isn't defined." },
	};
	expect_errors(this, &QNScriptParserCheck::error_of, cases, sizeof(cases) / sizeof(cases[0]));

	const char *accepted[] = {
		"var x setget set_x\nfunc set_x(v = 1):\n\tpass",
		"var x setget set_x\nfunc set_x(v, w = 1):\n\tpass",
		"func _init() -> void:\n\tpass",
		"class A:\n\tfunc f(a, b = 1) -> int:\n\t\treturn a\nclass B extends A:\n\tfunc f(a, b = 2, c = 3) -> int:\n\t\treturn 1",
	};
	for (const char *source : accepted) {
		EXPECT_EQ(error_of(source), "") << source;
	}
}

TEST_F(QNScriptParserCheck, StatementErrors) {
	const ErrorCase cases[] = {
		{ "func f():\n\tvar c: int = \"a\"", "2: The assigned value type (String) doesn't match the variable's type (int)." },
		{ "func f():\n\tvar c := null", "2: The variable type cannot be inferred because its value is \"null\"." },
		{ "var m\nfunc f():\n\tvar c := m", "3: The assigned value doesn't have a set type; the variable type can't be inferred." },
		{ "func f():\n\tvar v := Vector2()\n\tv = 1", "3: The assigned value's type (int) doesn't match the variable's type (Vector2)." },
		{ "func f():\n\tvar s := \"a\"\n\ts -= 1", "3: Invalid operand types (\"String\" and \"int\") to assignment operator \"-\"." },
		{ "extends CheckHost\nfunc f():\n\tLIMIT = 1", "3: Can't assign a new value to a constant." },
		{ "func f() -> void:\n\treturn 1", "2: A void function cannot return a value." },
		{ "func f() -> int:\n\treturn", "2: A non-void function must return a value." },
		{ "func f() -> int:\n\treturn \"a\"", "2: The returned value type (String) doesn't match the function return type (int)." },
		// Statements of a block come before those of its nested blocks.
		{ "func f() -> int:\n\tif true:\n\t\tvar a: int = \"x\"\n\treturn \"b\"", "4: The returned value type (String) doesn't match the function return type (int)." },
	};
	expect_errors(this, &QNScriptParserCheck::error_of, cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(QNScriptParserCheck, CompletionParseSkipsTypeMismatches) {
	const char *accepted[] = {
		"func f():\n\tvar c: int = \"a\"",
		"var s := \"a\"\nvar x: int = s",
		"func f() -> int:\n\treturn \"a\"",
		"func f():\n\tvar s := \"a\"\n\ts -= 1",
	};
	for (const char *source : accepted) {
		EXPECT_EQ(error_of(source, true), "") << source;
	}
	EXPECT_EQ(error_of("func f():\n\tvar c := null", true), "2: The variable type cannot be inferred because its value is \"null\".");
	EXPECT_EQ(error_of("func f() -> void:\n\treturn 1", true), "2: A void function cannot return a value.");
}

TEST_F(QNScriptParserCheck, Warnings) {
	ASSERT_EQ(error_of("signal never\n"
	                   "signal sent\n"
	                   "var unused_member\n"
	                   "func g() -> int:\n"
	                   "\treturn 1\n"
	                   "func f(arg, _quiet):\n"
	                   "\tg()\n"
	                   "\t5\n"
	                   "\t\"a comment\"\n"
	                   "\tvar i := 7\n"
	                   "\tvar q = i / i\n"
	                   "\tvar t = 1 if q else \"x\"\n"
	                   "\tvar narrow: int = 2.5\n"
	                   "\tvar _skip\n"
	                   "\tvar read_only\n"
	                   "\tprint(read_only, t, narrow)\n"
	                   "\tvar lonely\n"
	                   "\temit_signal(\"sent\")\n"
	                   "\tvar x = 1.5 as int\n"
	                   "\tvar u = q as int\n"
	                   "\tvar h := CheckHost.new()\n"
	                   "\th.missing()\n"
	                   "\tprint(h.nothing, x, u)\n"),
	    "");
	const std::vector<std::string> expected = {
		"1 UNUSED_SIGNAL never",
		"3 UNUSED_CLASS_VARIABLE unused_member",
		"6 UNUSED_ARGUMENT f,arg",
		"7 RETURN_VALUE_DISCARDED g",
		"8 STANDALONE_EXPRESSION",
		"11 INTEGER_DIVISION",
		"12 INCOMPATIBLE_TERNARY",
		"13 NARROWING_CONVERSION",
		"15 UNASSIGNED_VARIABLE read_only",
		"17 UNUSED_VARIABLE lonely",
		"20 UNSAFE_CAST int",
		"22 UNSAFE_METHOD_ACCESS missing,CheckHost",
		"23 UNSAFE_PROPERTY_ACCESS nothing,CheckHost",
	};
	EXPECT_EQ(warnings(), expected);
	// Lines with an untyped step are not safe; fully typed ones are.
	EXPECT_TRUE(safe.has(10));
	EXPECT_TRUE(safe.has(11));
	EXPECT_FALSE(safe.has(20));
	EXPECT_FALSE(safe.has(22));
	EXPECT_FALSE(safe.has(23));
}

TEST_F(QNScriptParserCheck, MemberLookupThroughTypes) {
	ASSERT_EQ(error_of("extends CheckHost\n"
	                   "class Inner:\n"
	                   "\tconst C = 2\n"
	                   "func f():\n"
	                   "\tvar a = speed\n"
	                   "\tvar b = Inner.C\n"
	                   "\tvar c = self.speed\n"
	                   "\tvar d = self.twice\n"
	                   "\tprint(a, b, c, d)\n"),
	    "");
	const std::vector<std::string> expected = { "8 UNSAFE_PROPERTY_ACCESS twice,self" };
	EXPECT_EQ(warnings(), expected);

	// The types found are those of the declarations.
	const P::ClassNode *root = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	ASSERT_EQ(root->functions.size(), 1);
	const P::BlockNode *body = root->functions[0]->body;
	std::vector<std::string> types;
	for (const Map<StringName, P::LocalVarNode *>::Element *E = body->variables.front(); E; E = E->next()) {
		types.push_back(u8(E->key()) + " " + u8(E->get()->assign->get_datatype().to_string()));
	}
	std::sort(types.begin(), types.end());
	const std::vector<std::string> expected_types = { "a int", "b int", "c int", "d var" };
	EXPECT_EQ(types, expected_types);
}

// Typing changes what the compiler emits: conversions, typed stores, casts.
TEST_F(QNScriptParserCheck, TypedCodeRuns) {
	ASSERT_EQ(error_of("var m: int\n"
	                   "func narrow():\n"
	                   "\tvar i: int = 2.7\n"
	                   "\treturn i\n"
	                   "func store():\n"
	                   "\tm = 3.5\n"
	                   "\treturn m\n"
	                   "func cast():\n"
	                   "\tvar x = 4.9\n"
	                   "\treturn x as int\n"
	                   "func indexed():\n"
	                   "\tvar v := Vector2(1, 2)\n"
	                   "\treturn v[\"y\"]\n"),
	    "")
	    << u8(parser.get_error());
	Ref<QNScript> script;
	script.instance();
	QNScriptCompiler compiler;
	ASSERT_EQ(compiler.compile(&parser, script.ptr()), OK) << u8(compiler.get_error());

	// Held by a reference: the calls take self as a counted value.
	Ref<Reference> owner(memnew(Reference));
	TestInstance *si = attach(owner.ptr(), script, script->member_indices.size());
	si->member_values.write[0] = 0;
	struct Case {
		const char *function;
		Variant result;
	};
	const Case cases[] = {
		{ "narrow", 2 },
		{ "store", 3 },
		{ "cast", 4 },
		{ "indexed", 2.0 },
	};
	for (const Case &c : cases) {
		Map<StringName, QNScriptFunction *>::Element *E = script->member_functions.find(c.function);
		ASSERT_NE(E, nullptr) << c.function;
		const Variant result = run(E->get(), {}, nullptr, si);
		EXPECT_EQ(result.get_type(), c.result.get_type()) << c.function;
		EXPECT_EQ(result, c.result) << c.function;
	}
}

} // namespace
