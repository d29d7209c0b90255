#include "tests/modules/qnscript/qnscript_parser_test_utils.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include <gtest/gtest.h>

namespace {

using namespace qnparser_test;

class QNScriptParserFunction : public qnscript_test::QNScriptTest {
protected:
	void SetUp() override {
		ClassDB::register_class<Reference>();
		QNScriptTest::SetUp();
		lang->init();
	}
};

struct Case {
	const char *source;
	const char *expected;
};

TEST_F(QNScriptParserFunction, Declarations) {
	const Case cases[] = {
		{ "func f():\n\tpass", "{func f() {}}" },
		{ "func f(a, var b: int,\n\t\tc := 2, d = 1):\n\treturn a",
		    "{func f(a, b: int, c: int = 2, d = 1) {return(a)}}" },
		{ "static func g() -> int:\n\treturn 1", "{static func g() -> int {return(1)}}" },
		{ "func h() -> void:\n\tpass", "{func h() -> null {}}" },
		{ "func k(x: Reference) -> Reference: return x", "{func k(x: Reference) -> Reference {return(x)}}" },
		{ "extends Reference\nfunc _init().(1, 2 + 3):\n\tpass", "2:6: Too many arguments for \"_init()\" call. Expected at most 0." },
		{ "extends Reference\nfunc _init():\n\tpass", "extends Reference {func _init() {PARENT_CALL(_init)}}" },
		{ "extends Reference\nfunc _init().():\n\tpass", "extends Reference {func _init() {PARENT_CALL(_init)}}" },
		{ "func _init():\n\tpass", "{func _init() {}}" },
		{ "remote func r():\n\tpass\nfunc s():\n\tpass", "{func r() rpc1 {}; func s() {}}" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ScriptParse(c.source).outcome(), c.expected) << c.source;
	}
}

TEST_F(QNScriptParserFunction, Errors) {
	const Case cases[] = {
		{ "func (", "1:6: Expected an identifier after \"func\" (syntax: \"func <identifier>([arguments]):\")." },
		{ "func f:\n\tpass", "1:7: Expected \"(\" after the identifier (syntax: \"func <identifier>([arguments]):\" )." },
		{ "func f(a = 1, b):\n\tpass", "1:16: Default parameter expected." },
		{ "func f(a, a):\n\tpass", "1:11: The argument name \"a\" is defined multiple times." },
		{ "func f(a,):\n\tpass", "1:10: Expected an identifier for an argument." },
		{ "func f(a b):\n\tpass", "1:10: Expected \",\" or \")\"." },
		{ "func f(a: 5):\n\tpass", "1:12: Expected a type for an argument." },
		{ "func f(a: void):\n\tpass", "1:11: Expected a type for an argument." },
		{ "func f(a = ):\n\tpass", "1:12: Error parsing expression, misplaced: ')'" },
		{ "func f():\n\tpass\nstatic func f():\n\tpass", "3:14: The function \"f\" already exists in this class (at line 1)." },
		{ "static func f():\n\tpass\nfunc f():\n\tpass", "3:7: The function \"f\" already exists in this class (at line 1)." },
		{ "static func _init():\n\tpass", "1:20: The constructor cannot be static." },
		{ "func _init().():\n\tpass", "1:13: Parent constructor call found for a class without inheritance." },
		{ "extends Reference\nfunc _init().x:\n\tpass", "2:14: Expected \"(\" for parent constructor arguments." },
		{ "extends Reference\nfunc _init().(1 2):\n\tpass", "2:18: Expected \",\" or \")\"." },
		{ "func f() -> 5:\n\tpass", "1:14: Expected a return type for the function." },
		{ "func f()\n\tpass", "1:8: ':' expected at end of line." },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ScriptParse(c.source).outcome(), c.expected) << c.source;
	}
}

TEST_F(QNScriptParserFunction, BodyThatIsNotIndented) {
	ScriptParse p("func f():\npass");
	EXPECT_EQ(u8(p.parser.get_error()), "Indented block expected after declaration of \"f\" function.");
	EXPECT_EQ(p.parser.get_error_line(), 2);
	// A header that fails leaves no function behind.
	EXPECT_EQ(p.root()->functions.size(), 0);
}

TEST_F(QNScriptParserFunction, RecordFields) {
	ScriptParse p("func f(a, b = 1):\n\tpass\nfunc g():\n\tpass\n");
	ASSERT_EQ(p.outcome(), "{func f(a, b = 1) {}; func g() {}}");
	const P::FunctionNode *f = p.root()->functions[0];
	EXPECT_EQ(f->line, 1);
	EXPECT_EQ(f->arguments_usage.size(), 2);
	EXPECT_EQ(f->argument_types.size(), 2);
	ASSERT_EQ(f->default_values.size(), 1);
	const P::OperatorNode *d = static_cast<const P::OperatorNode *>(f->default_values[0]);
	EXPECT_EQ(d->op, P::OperatorNode::OP_ASSIGN);
	EXPECT_EQ(show(d), "ASSIGN(b, 1)");
	EXPECT_EQ(d->line, 1);
	EXPECT_EQ(d->arguments[0]->line, 1);
	EXPECT_EQ(f->body->parent_class, p.root());
	const P::FunctionNode *g = p.root()->functions[1];
	EXPECT_EQ(g->line, 3);
	EXPECT_TRUE(g->arguments.empty());
	EXPECT_TRUE(g->default_values.empty());
	EXPECT_TRUE(g->arguments_usage.empty());
}

TEST_F(QNScriptParserFunction, NamesSharedWithOtherDeclarationsWarn) {
	ScriptParse p("const f = 1\nvar g\nclass h:\n\tpass\nfunc f():\n\tpass\nfunc g():\n\tpass\nfunc h():\n\tpass\nsignal i\nfunc i():\n\tpass\n");
	ASSERT_FALSE(p.parser.has_error()) << u8(p.parser.get_error());
	EXPECT_EQ(p.warnings(), (std::vector<std::string>{ "FUNCTION_CONFLICTS_CONSTANT@5 f", "FUNCTION_CONFLICTS_VARIABLE@7 g", "FUNCTION_CONFLICTS_CONSTANT@9 h", "UNUSED_SIGNAL@11 i" }));
}

TEST_F(QNScriptParserFunction, VirtualFunctionCompletion) {
	ScriptParse p("func _re@@", "res://", "res://script.qn", true);
	EXPECT_EQ(p.parser.get_completion_type(), P::COMPLETION_VIRTUAL_FUNC);
	EXPECT_EQ(u8(p.parser.get_completion_cursor()), "_re");
}

} // namespace
