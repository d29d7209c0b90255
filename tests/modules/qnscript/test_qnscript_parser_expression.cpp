#include "drivers/unix/file_access_unix.h"
#include "tests/modules/qnscript/qnscript_parser_test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace qnparser_test;
typedef QNScriptTokenizer T;

struct ExprCase {
	const char *code;
	const char *outcome;
	bool allow_assign;
};

void check_cases(const ExprCase *p_cases, size_t p_count, bool p_static = false, bool p_constant = false) {
	for (size_t i = 0; i < p_count; i++) {
		Harness h(p_cases[i].code);
		h.expression(p_cases[i].allow_assign, p_static, p_constant);
		EXPECT_EQ(h.outcome(), p_cases[i].outcome) << p_cases[i].code;
	}
}

TEST(QNScriptParserExpression, OperandsAndOperators) {
	const ExprCase cases[] = {
		{ "a + b * c", "ADD(a, MUL(b, c))" },
		{ "(a + b) * c", "MUL(ADD(a, b), c)" },
		{ "-a * b", "MUL(NEG(a), b)" },
		{ "a - b - c", "SUB(SUB(a, b), c)" },
		{ "a or b and not c", "OR(a, AND(b, NOT(c)))" },
		{ "not -x", "NOT(NEG(x))" },
		{ "not not x", "NOT(NOT(x))" },
		{ "~a + +b", "ADD(BIT_INVERT(a), POS(b))" },
		{ "x in y and z", "AND(IN(x, y), z)" },
		{ "a if c else b if d else e", "TERNARY_IF(c, a, TERNARY_IF(d, b, e))" },
		{ "x is int", "IS_BUILTIN(x, int)" },
		{ "x is Node", "IS(x, Node)" },
		{ "a + b is int", "ADD(a, IS_BUILTIN(b, int))" },
		{ "a.b.c(1)[2]", "INDEX(CALL(INDEX_NAMED(a, b), c, 1), 2)" },
		{ "f()", "CALL(self, f)" },
		{ "f(a, g(b))[0].x", "INDEX_NAMED(INDEX(CALL(self, f, a, CALL(self, g, b)), 0), x)" },
		{ "int(3)", "CALL(int, 3)" },
		{ "len(a)", "CALL(len, a)" },
		{ "Array()", "[]" },
		{ "Dictionary()", "{}" },
		{ "Array(a)", "CALL(Array, a)" },
		{ "assert(x)", "CALL(self, assert, x)" },
		{ ".f(1)", "PARENT_CALL(f, 1)" },
		{ "self.x", "INDEX_NAMED(self, x)" },
		{ "x as int", "(x as int)" },
		{ "x as Foo.Bar", "(x as Foo.Bar)" },
		{ "x as int as float", "(x as int)" },
		{ "a not in b", "a" },
		// Inside brackets a line may break before or after an operator.
		{ "f(a +\n b\n, c)", "CALL(self, f, ADD(a, b), c)" },
		{ "(a\n + b)", "ADD(a, b)" },
		// An element that breaks a line outside counted brackets ends there.
		{ "[a +\n b]", "2:1: Error parsing expression, misplaced: '\\n'" },
		{ "[a,\n b]", "[a, b]" },
		{ "x = a if c else b", "ASSIGN(x, TERNARY_IF(c, a, b))", true },
		{ "a[0] = 1", "ASSIGN(INDEX(a, 0), 1)", true },
		{ "a[b = 1]", "INDEX(a, ASSIGN(b, 1))", true },
	};
	check_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(QNScriptParserExpression, Literals) {
	const ExprCase cases[] = {
		{ "12", "12" },
		{ "2.5", "f2.5" },
		{ "\"s\"", "\"s\"" },
		{ "true", "true" },
		{ "null", "null" },
		{ "PI", "f3.141593" },
		{ "[1, 2,]", "[1, 2]" },
		{ "[]", "[]" },
		{ "[\n1,\n[2]\n]", "[1, [2]]" },
		{ "{a = 1, \"b\": 2,}", "{\"a\": 1, \"b\": 2}" },
		{ "{x: 1, x: 2}", "{x: 1, x: 2}" },
		{ "{\n1: 2\n}", "{1: 2}" },
		{ "{if = 1}", "{\"if\": 1}" },
		{ "Vector2.ZERO", "Vector2(0, 0)" },
		{ "Vector2.AXIS_Y", "1" },
		{ "Vector2.rotated(1)", "CALL(CALL(Vector2), rotated, 1)" },
		{ "$a/b", "CALL(self, get_node, $\"a/b\")" },
		{ "$\"a/b c\"", "CALL(self, get_node, $\"a/b c\")" },
		{ "$a/\"b c\"/d", "CALL(self, get_node, $\"a/b c/d\")" },
		{ "$if/a/", "CALL(self, get_node, $\"if/a\")" },
		{ "yield()", "YIELD()" },
		{ "yield(\n)", "YIELD()" },
		{ "yield(a, \"s\")", "YIELD(a, \"s\")" },
	};
	check_cases(cases, sizeof(cases) / sizeof(cases[0]));

	Harness h("[INF, NAN, TAU]");
	const P::ArrayNode *arr = static_cast<const P::ArrayNode *>(h.expression());
	ASSERT_NE(arr, nullptr);
	ASSERT_EQ(arr->elements.size(), 3);
	const P::ConstantNode *tau = static_cast<const P::ConstantNode *>(arr->elements[2]);
	EXPECT_EQ(double(tau->value), 6.283185307179586);
	EXPECT_TRUE(std::isinf(double(static_cast<const P::ConstantNode *>(arr->elements[0])->value)));
	EXPECT_TRUE(std::isnan(double(static_cast<const P::ConstantNode *>(arr->elements[1])->value)));
	EXPECT_EQ(tau->datatype.builtin_type, Variant::REAL);
	EXPECT_TRUE(tau->datatype.has_type);
}

TEST(QNScriptParserExpression, Errors) {
	const ExprCase cases[] = {
		{ "int", "1:1: Error parsing expression, misplaced: Built-In Type" },
		{ ")", "1:1: Error parsing expression, misplaced: ')'" },
		{ "is int", "1:1: Expected identifier before 'is' operator" },
		{ "-not x", "1:2: Misplaced 'not'." },
		{ "a + not b", "1:10: Unexpected two consecutive operators." },
		{ "a if c", "1:7: Expected else after ternary if." },
		{ "(a", "1:3: Expected ')' in expression" },
		{ "a[1", "1:4: Expected ']'" },
		{ "a.(", "1:2: Expected identifier as member" },
		{ "f(a,)", "1:4: Expression expected" },
		{ "f(a b)", "1:5: Expected ',' or ')'" },
		{ ".f", "1:3: Expected '(' for parent function call." },
		{ "$", "1:2: Path expected after $." },
		{ "$a/5", "1:5: Expected string constant or identifier after '$' or '/'." },
		{ "[,1]", "1:2: expression or ']' expected" },
		{ "[1 2]", "1:5: ',' or ']' expected" },
		{ "[1,", "1:4: Unterminated array" },
		{ "{", "1:2: Unterminated dictionary" },
		{ "{:", "1:2: key or '}' expected" },
		{ "{,", "1:2: key or '}' expected" },
		{ "{1}", "1:3: ':' expected" },
		{ "{1,", "1:3: ':' expected" },
		{ "{1:}", "1:4: value expected" },
		{ "{1:,", "1:4: value expected" },
		{ "{1: 2 3", "1:8: ',' or '}' expected" },
		{ "{1: 2 :", "1:7: ',' or '}' expected" },
		{ "{\"a\": 1, \"a\": 2}", "1:16: Duplicate key found in Dictionary literal" },
		{ "{\"a\": 1, a = 2}", "1:15: Duplicate key found in Dictionary literal" },
		{ "Color.nope", "1:11: Static constant  'nope' not present in built-in type Color." },
		{ "Vector2.", "1:9: Built-in type constant or static function expected after \".\"." },
		{ "yield", "1:6: Expected \"(\" after \"yield\"." },
		{ "yield(a)", "1:8: Expected \",\" after the first argument of \"yield\"." },
		{ "yield(a, b, c)", "1:11: Expected \")\" after the second argument of \"yield\"." },
		{ "(x as int) as float", "1:12: Unexpected 'as'." },
		{ "x as 5", "1:7: Expected type after 'as'." },
		{ "x as Foo.", "1:10: Expected a subclass identifier." },
		{ "x as Foo Bar", "1:10: Unexpected identifier." },
		{ "x as Foo..Bar", "1:10: Unexpected \".\"." },
		{ "a = 1", "1:3: Unexpected assign." },
		{ "a = b = c", "1:7: Unexpected assign.", true },
		{ "x as T = 1", "1:8: Unexpected assign.", true },
		{ "(a = 1) = 2", "ASSIGN(ASSIGN(a, 1), 2)", true },
		{ "f(a = 1)", "1:5: Unexpected assign.", true },
		{ "a else b", "1:9: Unexpected operator" },
		{ "preload", "1:8: Expected '(' after 'preload'" },
		{ "preload(5)", "1:10: expected string constant as 'preload' argument." },
		{ "preload()", "1:9: Error parsing expression, misplaced: ')'" },
	};
	check_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(QNScriptParserExpression, SelfAndYieldNeedTheirPlace) {
	Harness stat("self.x");
	stat.expression(false, true);
	EXPECT_EQ(stat.outcome(), "1:1: \"self\" isn't allowed in a static function or constant expression.");

	Harness outside("yield()", false);
	outside.expression();
	EXPECT_EQ(outside.outcome(), "1:1: \"yield()\" can only be used inside function blocks.");

	// Every yield past that check marks its function, even when it fails.
	Harness marked("yield(a)");
	EXPECT_FALSE(marked.fn->has_yield);
	marked.expression();
	EXPECT_TRUE(marked.parser.has_error());
	EXPECT_TRUE(marked.fn->has_yield);
}

TEST(QNScriptParserExpression, ConstantsAndNodePositions) {
	// A constant's value keeps Array() and Dictionary() as calls.
	Harness constant("Array() + Dictionary()");
	constant.expression(false, true, true);
	EXPECT_EQ(constant.outcome(), "ADD(CALL(Array), CALL(Dictionary))");

	// Names of class constants resolve to the constant's own node there.
	Harness named("K + arg");
	P::ConstantNode *k = named.parser.alloc_node<P::ConstantNode>();
	k->value = 5;
	named.cls->constant_expressions["K"].expression = k;
	const P::OperatorNode *sum = static_cast<const P::OperatorNode *>(named.expression(false, true, true));
	ASSERT_NE(sum, nullptr);
	EXPECT_EQ(sum->arguments[0], k);
	EXPECT_EQ(named.fn->arguments_usage[0], 1);

	// Operator nodes carry the expression's first line; a node path's nodes
	// the line of the path.
	Harness lines("f(a +\n b) + $\"x\"");
	const P::OperatorNode *root = static_cast<const P::OperatorNode *>(lines.expression());
	ASSERT_NE(root, nullptr) << lines.error();
	EXPECT_EQ(root->line, 1);
	const P::OperatorNode *call = static_cast<const P::OperatorNode *>(root->arguments[0]);
	EXPECT_EQ(call->arguments[2]->line, 1);
	EXPECT_EQ(static_cast<const P::OperatorNode *>(call->arguments[2])->op, O::OP_ADD);
	EXPECT_EQ(lines.tree(), "ADD(CALL(self, f, ADD(a, b)), CALL(self, get_node, $\"x\"))");
}

TEST(QNScriptParserExpression, StopsBeforeTheEndingToken) {
	const struct {
		const char *code;
		T::Token left;
	} cases[] = {
		{ "a + b\nc", T::TK_NEWLINE },
		{ "f(x), y", T::TK_COMMA },
		{ "a not in b", T::TK_OP_NOT },
		{ "a:", T::TK_COLON },
		{ "a elif", T::TK_ELIF },
		{ "f()", T::TK_EOF },
	};
	for (const auto &c : cases) {
		Harness h(c.code);
		EXPECT_NE(h.expression(), nullptr) << c.code;
		EXPECT_EQ(h.tk.get_token(), c.left) << c.code;
	}
}

TEST(QNScriptParserExpression, LocalVariableCounters) {
	Harness h("v = v + w");
	P::LocalVarNode *v = h.parser.alloc_node<P::LocalVarNode>();
	v->name = "v";
	h.block->variables["v"] = v;
	P::BlockNode *inner = h.parser.alloc_node<P::BlockNode>();
	inner->parent_block = h.block;
	h.parser.set_scope(h.cls, h.fn, inner);
	h.result = h.parser._parse_expression(inner, false, true, false);
	ASSERT_NE(h.result, nullptr) << h.error();
	EXPECT_EQ(v->assignments, 1);
	EXPECT_EQ(v->usages, 0);
	const P::IdentifierNode *target = static_cast<const P::IdentifierNode *>(static_cast<const P::OperatorNode *>(h.result)->arguments[0]);
	EXPECT_EQ(target->declared_block, h.block);

	// A compound assignment before any assignment: an error when untyped, a
	// warning when typed.
	Harness untyped("v += 1");
	P::LocalVarNode *u = untyped.parser.alloc_node<P::LocalVarNode>();
	untyped.block->variables["v"] = u;
	untyped.expression(true);
	EXPECT_EQ(untyped.outcome(), "1:3: Using assignment with operation on a variable that was never assigned.");

	Harness typed("v += 1");
	P::LocalVarNode *t = typed.parser.alloc_node<P::LocalVarNode>();
	t->datatype.has_type = true;
	t->datatype.kind = P::DataType::BUILTIN;
	t->datatype.builtin_type = Variant::INT;
	typed.block->variables["v"] = t;
	typed.expression(true);
	EXPECT_EQ(typed.outcome(), "ASSIGN_ADD(v, 1)");
	EXPECT_EQ(typed.warnings(), std::vector<std::string>({ "UNASSIGNED_VARIABLE_OP_ASSIGN@1 v" }));
	EXPECT_EQ(t->assignments, 1);
}

TEST(QNScriptParserExpression, CompletionPoints) {
	struct Case {
		const char *code;
		P::CompletionType type;
		const char *cursor;
		int argument;
		bool parsed;
	};
	const Case cases[] = {
		{ "a.@@", P::COMPLETION_INDEX, "", 0, true },
		{ "a.fo@@o", P::COMPLETION_INDEX, "fo", 0, true },
		{ "a.m@@(1)", P::COMPLETION_INDEX, "m", 0, true },
		{ "a.@@(1)", P::COMPLETION_METHOD, "", 0, true },
		{ "fo@@o(1)", P::COMPLETION_FUNCTION, "fo", 0, true },
		{ "na@@me", P::COMPLETION_IDENTIFIER, "na", 0, true },
		{ "f(a, @@b)", P::COMPLETION_CALL_ARGUMENTS, "", 1, true },
		{ "f(\"ab@@", P::COMPLETION_CALL_ARGUMENTS, "ab", 0, false },
		{ "$a/@@", P::COMPLETION_GET_NODE, "a/", 0, true },
		{ "Vector2.@@", P::COMPLETION_BUILT_IN_TYPE_CONSTANT, "", 0, false },
		{ ".@@", P::COMPLETION_PARENT_FUNCTION, "", 0, false },
		{ "yield(a, @@\"s\")", P::COMPLETION_YIELD, "", 0, true },
		{ "preload(@@)", P::COMPLETION_RESOURCE_PATH, "", 0, false },
		{ "x = @@1", P::COMPLETION_ASSIGN, "", 0, true },
		{ "x as I@@", P::COMPLETION_TYPE_HINT, "I", 0, true },
		{ "@@a", P::COMPLETION_NONE, "", 0, true },
	};
	for (const Case &c : cases) {
		Harness h(c.code);
		h.expression(true);
		EXPECT_EQ(h.parser.get_completion_type(), c.type) << c.code;
		EXPECT_EQ(u8(h.parser.get_completion_cursor()), c.cursor) << c.code;
		EXPECT_EQ(h.parser.get_completion_argument_index(), c.argument) << c.code;
		EXPECT_EQ(h.result != nullptr, c.parsed) << c.code << " " << h.error();
	}

	Harness index("a.@@");
	const P::OperatorNode *named = static_cast<const P::OperatorNode *>(index.expression());
	ASSERT_NE(named, nullptr);
	EXPECT_EQ(index.tree(), "INDEX_NAMED(a, @temp)");
	EXPECT_EQ(index.parser.get_completion_node(), named);
	EXPECT_EQ(index.parser.get_completion_block(), index.block);
	EXPECT_EQ(index.parser.get_completion_function(), index.fn);

	Harness call("fo@@o(1)");
	call.expression();
	EXPECT_TRUE(call.parser.get_completion_identifier_is_function());
	EXPECT_EQ(call.tree(), "CALL(self, foo, 1)");

	// A String argument before the caret ends the list without an error.
	Harness string_arg("f(\"ab@@");
	EXPECT_EQ(string_arg.expression(), nullptr);
	EXPECT_FALSE(string_arg.parser.has_error());
	EXPECT_EQ(string_arg.parser.get_completion_type(), P::COMPLETION_CALL_ARGUMENTS);

	Harness type_constant("Vector2.@@");
	type_constant.expression();
	EXPECT_EQ(type_constant.parser.get_completion_built_in_constant(), Variant::VECTOR2);

	Harness assign("x = @@1");
	const P::OperatorNode *a = static_cast<const P::OperatorNode *>(assign.expression(true));
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(assign.parser.get_completion_node(), a->arguments[0]);
}

class QNScriptParserPreload : public ::testing::Test {
protected:
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		std::string tmpl = (std::filesystem::temp_directory_path() / "qnparser_preload_XXXXXX").string();
		ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
		dir = tmpl;
		std::ofstream(dir + "/x.png") << "x";
	}
	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}
};

TEST_F(QNScriptParserPreload, PathsAndModes) {
	struct Case {
		const char *code;
		const char *base;
		const char *outcome;
		const char *dependency;
	};
	const Case cases[] = {
		{ "preload(\"x.png\")", "res://dir", "<empty>", "res://dir/x.png" },
		{ "preload(\"res:///a/../b.png\")", "res://dir", "<empty>", "res://b.png" },
		{ "preload(\"x\" + \".png\")", "", "<empty>", "x.png" },
		{ "preload(\"self.qn\")", "res://dir", "1:18: Can't preload itself (use 'get_script()').", "" },
		{ "preload(\"x.png\"", "res://dir", "1:16: Expected ')' after 'preload' path", "res://dir/x.png" },
	};
	for (const Case &c : cases) {
		Harness h(c.code);
		h.parser.set_base_path(c.base);
		h.parser.set_self_path("res://dir/self.qn");
		h.parser.set_parse_mode(false, false, true);
		h.expression();
		EXPECT_EQ(h.outcome(), c.outcome) << c.code;
		const List<String> &deps = h.parser.get_dependencies();
		EXPECT_EQ(deps.empty() ? "" : u8(deps.front()->get()), c.dependency) << c.code;
	}

	// Validation wants the file; without the editor's cache nothing stands
	// for the resource.
	const String base = String::utf8(dir.c_str());
	Harness missing("preload(\"y.png\")");
	missing.parser.set_base_path(base);
	missing.parser.set_parse_mode(true, false, false);
	missing.expression();
	EXPECT_EQ(missing.outcome(), "1:16: Can't preload resource at path: " + dir + "/y.png");

	Harness uncached("preload(\"x.png\")");
	uncached.parser.set_base_path(base);
	uncached.parser.set_parse_mode(true, false, false);
	uncached.expression();
	EXPECT_EQ(uncached.outcome(), "1:16: Can't preload resource at path: " + dir + "/x.png");
}

} // namespace

namespace {

std::string repeat(const char *p_text, int p_count) {
	std::string out;
	for (int i = 0; i < p_count; i++) {
		out += p_text;
	}
	return out;
}

TEST(QNScriptParserExpression, NestingIsBounded) {
	// Deep but reasonable nesting parses; past the bound the parse ends in
	// an error instead of exhausting the stack here or in later passes.
	const std::string nested = repeat("(", 200) + "a" + repeat(")", 200);
	Harness ok(nested.c_str());
	EXPECT_NE(ok.expression(), nullptr) << ok.error();

	const std::string too_deep = repeat("[", 100000);
	Harness deep(too_deep.c_str());
	deep.expression();
	EXPECT_EQ(deep.error(), "Too deeply nested (more than 256 levels of expressions or blocks).");

	const std::string chain = "a" + repeat(" + a", 1000);
	Harness long_chain(chain.c_str());
	EXPECT_NE(long_chain.expression(), nullptr) << long_chain.error();

	const std::string too_long = "a" + repeat(" + a", 100000);
	Harness complex(too_long.c_str());
	complex.expression();
	EXPECT_EQ(complex.error(), "Expression too complex (more than 1024 levels of operations).");

	// The bound adds up across levels: a chain inside a deep call.
	const std::string mixed = repeat("f(", 100) + "a" + repeat(" + a", 950) + repeat(")", 100);
	Harness combined(mixed.c_str());
	combined.expression();
	EXPECT_EQ(combined.error(), "Expression too complex (more than 1024 levels of operations).");

	// Blocks count too: one-line blocks inside one another.
	const std::string blocks = repeat("if a: ", 5000) + "pass";
	Harness deep_blocks(blocks.c_str());
	deep_blocks.parse_block();
	EXPECT_EQ(deep_blocks.error(), "Too deeply nested (more than 256 levels of expressions or blocks).");
}

} // namespace
