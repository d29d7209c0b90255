#include "tests/modules/qnscript/qnscript_parser_test_utils.h"

#include <gtest/gtest.h>

namespace {

using namespace qnparser_test;

struct BlockCase {
	const char *code;
	const char *outcome;
};

void check_blocks(const BlockCase *p_cases, size_t p_count) {
	for (size_t i = 0; i < p_count; i++) {
		Harness h(p_cases[i].code);
		h.parse_block();
		EXPECT_EQ(h.outcome(), p_cases[i].outcome) << p_cases[i].code;
	}
}

TEST(QNScriptParserBlock, StatementForms) {
	const BlockCase cases[] = {
		{ "a()\nb = 1; c += 2", "{CALL(self, a); ASSIGN(b, 1); ASSIGN_ADD(c, 2)}" },
		{ "pass\npass;", "{}" },
		{ "var a\nvar b: int\nvar c := 2\nvar d = [1]", "{var a; ASSIGN(a, null); var b: int; ASSIGN(b, 0); var c :=; ASSIGN(c, 2); var d; ASSIGN(d, [1])}" },
		{ "var a: Foo.Bar = 1", "{var a: Foo.Bar; ASSIGN(a, 1)}" },
		{ "if a: pass", "{if(a){}}" },
		{ "if a: x(); y()", "{if(a){CALL(self, x)}; CALL(self, y)}" },
		{ "if a:\n\tx()\nelif b:\n\ty()\nelif c: z()\nelse:\n\tw()\nv()", "{if(a){CALL(self, x)}else{if(b){CALL(self, y)}else{if(c){CALL(self, z)}else{CALL(self, w)}}}; CALL(self, v)}" },
		{ "if a:\n\n\tx()\n\n\ty()\n\nz()", "{if(a){CALL(self, x); CALL(self, y)}; CALL(self, z)}" },
		{ "while a:\n\tbreak\n\tcontinue", "{while(a){break; continue}}" },
		{ "while a:\n\tif b:\n\t\tbreak", "{while(a){if(b){break}}}" },
		{ "for i in x:\n\tf(i)", "{for(i in x){CALL(self, f, i)}}" },
		{ "for i in range(3): pass", "{for(i in 3){}}" },
		{ "for i in range(2.5): pass", "{for(i in 2){}}" },
		{ "for i in range(-2.5): pass", "{for(i in -2){}}" },
		{ "for i in range(1, n): pass", "{for(i in CALL(Vector2, 1, n)){}}" },
		{ "for i in range(1, 2.5): pass", "{for(i in Vector2(1, 2.5)){}}" },
		{ "for i in range(1, 5, 2): pass", "{for(i in Vector3(1, 5, 2)){}}" },
		{ "for i in range(1, 2, 3, 4): pass", "{for(i in CALL(range, 1, 2, 3, 4)){}}" },
		{ "for arg in x: pass", "{for(arg in x){}}" },
		{ "return", "{return()}" },
		{ "return a + 1;", "{return(ADD(a, 1))}" },
		{ "assert(a)", "{assert(a, \"\")}" },
		{ "assert(a, \"m\")", "{assert(a, \"m\")}" },
		{ "breakpoint", "{breakpoint}" },
		{ "yield(a, \"s\")", "{YIELD(a, \"s\")}" },
		{ "var a = a", "{var a; ASSIGN(a, a)}" },
	};
	check_blocks(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(QNScriptParserBlock, Errors) {
	const BlockCase cases[] = {
		{ "if a\n\tpass", "1:4: ':' expected at end of line." },
		{ "if a:", "1:6: Expected an indented block after \"if\"." },
		{ "if a:\nb()", "2:1: Expected an indented block after \"if\"." },
		{ "if a:\n\tb()\nelif c:\nd()", "4:1: Expected an indented block after \"elif\"." },
		{ "if a:\n\tb()\nelse:\nd()", "4:1: Expected an indented block after \"else\"." },
		{ "while a:\nb()", "2:1: Expected an indented block after \"while\"." },
		{ "for i in x:", "1:12: Expected indented block after \"for\"." },
		{ "match x:\nb()", "2:1: Expected indented pattern matching block after \"match\"." },
		{ "for 1 in x: pass", "1:6: Identifier expected after \"for\"." },
		{ "for i x: pass", "1:7: \"in\" expected after identifier." },
		{ "a()\n  b()", "2:1: Unexpected indentation." },
		{ "if a:\n    b()\n  c()", "3:1: Unindent does not match any outer indentation level." },
		{ "if a:\n    b()\n\tc()", "3:1: Mixed tabs and spaces in indentation." },
		{ "var 1", "1:6: Expected an identifier for the local variable name." },
		{ "var a:", "1:7: Expected a type for the variable." },
		{ "var a = 1 2", "1:12: Expected end of statement (\"var\"), got Constant instead." },
		{ "var a\nvar a", "2:5: Variable \"a\" already defined in the scope (at line 1)." },
		{ "var a\nif x:\n\tvar a", "3:6: Variable \"a\" already defined in the scope (at line 1)." },
		{ "var arg", "1:5: Variable \"arg\" already defined in the scope (at line 7)." },
		{ "var i\nfor i in x: pass", "2:5: Variable \"i\" already defined in the scope (at line 1)." },
		{ "break", "1:6: Unexpected keyword \"break\" outside a loop." },
		{ "continue", "1:9: Unexpected keyword \"continue\" outside a loop." },
		{ "while a:\n\tbreak 1", "2:9: Expected end of statement (\"break\"), got Constant instead." },
		{ "return 1 2", "1:11: Expected end of statement (\"return\"), got Constant instead." },
		{ "assert a", "1:8: Expected '(' after assert" },
		{ "assert()", "1:9: Wrong number of arguments, expected 1 or 2" },
		{ "assert(a, b, c)", "1:16: Wrong number of arguments, expected 1 or 2" },
		{ "assert(a) b", "1:11: Expected end of statement (\"assert\"), got Identifier (\"b\") instead." },
		{ "breakpoint 1", "1:13: Expected end of statement (\"breakpoint\"), got Constant instead." },
		{ "pass a", "1:1: Expected \";\" or a line break." },
		{ "a := 1", "1:3: Unexpected ':=', use '=' instead. Expected end of statement after expression." },
		{ "a b", "1:3: Expected end of statement after expression, got Identifier instead." },
		{ "elif a: pass", "1:1: Error parsing expression, misplaced: elif" },
		{ "if a: pass\n\telse: pass", "2:1: Unexpected indentation." },
		{ "a = 1 if b", "1:11: Expected else after ternary if." },
		{ "a = `", "1:5: Error parsing expression, misplaced: Error" },
	};
	check_blocks(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(QNScriptParserBlock, ScopesAndLoopVariables) {
	Harness h("var a = 1\nif a:\n\tvar b = a\nfor i in range(n):\n\tb = i");
	h.parse_block();
	ASSERT_FALSE(h.parser.has_error()) << h.error();
	ASSERT_TRUE(h.block->variables.has("a"));
	EXPECT_FALSE(h.block->variables.has("b"));
	const P::LocalVarNode *a = h.block->variables["a"];
	EXPECT_EQ(a->line, 1);
	EXPECT_EQ(a->assignments, 1);
	EXPECT_EQ(a->usages, 2);
	ASSERT_EQ(h.block->child_blocks.size(), 2);
	const P::BlockNode *if_body = h.block->child_blocks.front()->get();
	EXPECT_EQ(if_body->parent_block, h.block);
	EXPECT_EQ(if_body->parent_class, h.cls);
	EXPECT_TRUE(if_body->variables.has("b"));
	ASSERT_NE(if_body->if_condition, nullptr);
	EXPECT_EQ(show(if_body->if_condition), "a");

	const P::BlockNode *for_body = h.block->child_blocks.back()->get();
	EXPECT_TRUE(for_body->can_break);
	EXPECT_TRUE(for_body->can_continue);
	ASSERT_TRUE(for_body->variables.has("i"));
	const P::LocalVarNode *i = for_body->variables["i"];
	EXPECT_EQ(i->assignments, 1);
	EXPECT_TRUE(i->datatype.has_type);
	EXPECT_EQ(i->datatype.builtin_type, Variant::INT);
	// "b" in the loop is no local there: the if body's ended.
	EXPECT_EQ(h.tree(), "{var a; ASSIGN(a, 1); if(a){var b; ASSIGN(b, a)}; for(i in CALL(int, n)){ASSIGN(b, i)}}");
	const P::ControlFlowNode *loop = static_cast<const P::ControlFlowNode *>(h.block->statements[h.block->statements.size() - 1]);
	ASSERT_EQ(loop->type, P::Node::TYPE_CONTROL_FLOW);
	const P::IdentifierNode *loop_var = static_cast<const P::IdentifierNode *>(loop->arguments[0]);
	EXPECT_EQ(loop_var->declared_block, for_body);
	EXPECT_EQ(loop_var->datatype.builtin_type, Variant::INT);

	// A loop over anything but range() leaves its variable untyped.
	Harness untyped("for i in x: pass");
	untyped.parse_block();
	const P::BlockNode *body = untyped.block->child_blocks.front()->get();
	EXPECT_FALSE(body->variables["i"]->datatype.has_type);
}

TEST(QNScriptParserBlock, ReturnsAndUnreachableCode) {
	const struct {
		const char *code;
		bool has_return;
		std::vector<std::string> warnings;
	} cases[] = {
		{ "return 1\na()\nb()", true, { "UNREACHABLE_CODE@2 f" } },
		{ "return\npass", true, {} },
		{ "if a:\n\treturn 1\nelse:\n\treturn 2", true, {} },
		{ "if a:\n\treturn 1\nelif b:\n\treturn 2\nelse:\n\tpass", false, {} },
		{ "if a:\n\treturn 1\nelif b:\n\treturn 2", false, {} },
		{ "if a:\n\treturn 1\nelse:\n\treturn 2\nx()\ny()", true, { "UNREACHABLE_CODE@5 f" } },
		{ "while a:\n\treturn\n\tb()\nc()", false, { "UNREACHABLE_CODE@3 f" } },
	};
	for (const auto &c : cases) {
		Harness h(c.code);
		h.parse_block();
		ASSERT_FALSE(h.parser.has_error()) << c.code << ": " << h.error();
		EXPECT_EQ(h.block->has_return, c.has_return) << c.code;
		EXPECT_EQ(h.warnings(), c.warnings) << c.code;
		EXPECT_EQ(h.fn->has_unreachable_code, !c.warnings.empty()) << c.code;
	}
}

TEST(QNScriptParserBlock, WarningsOnLocals) {
	Harness shadow("for m in x: pass");
	P::ClassNode::Member member;
	member.identifier = "m";
	member.line = 3;
	shadow.cls->variables.push_back(member);
	shadow.parse_block();
	EXPECT_EQ(shadow.outcome(), "{for(m in x){}}");
	EXPECT_EQ(shadow.warnings(), std::vector<std::string>({ "SHADOWED_VARIABLE@1 m 3" }));

	Harness untyped("var v\nv += 1");
	untyped.parse_block();
	EXPECT_EQ(untyped.outcome(), "2:3: Using assignment with operation on a variable that was never assigned.");

	Harness typed("var v: int\nv += 1");
	typed.parse_block();
	EXPECT_EQ(typed.outcome(), "{var v: int; ASSIGN(v, 0); ASSIGN_ADD(v, 1)}");
	EXPECT_EQ(typed.warnings(), std::vector<std::string>({ "UNASSIGNED_VARIABLE_OP_ASSIGN@2 v" }));
}

TEST(QNScriptParserBlock, LinesAndSafeLines) {
	Set<int> safe;
	Harness h("a()\n\nwhile b:\n\tbreak\n\tpass\nc()");
	h.parser.set_safe_lines(&safe);
	h.parse_block();
	ASSERT_FALSE(h.parser.has_error()) << h.error();
	std::vector<int> lines;
	for (Set<int>::Element *E = safe.front(); E; E = E->next()) {
		lines.push_back(E->get());
	}
	// The newlines after which a block goes on (a newline token carries the
	// line it starts), and pass, break, continue.
	EXPECT_EQ(lines, std::vector<int>({ 2, 3, 4, 5 }));

	// Line starts: one on entry, one per continuing newline, and the line
	// a dedent reached, recorded by the block that goes on.
	std::vector<int> starts;
	for (int i = 0; i < h.block->statements.size(); i++) {
		if (h.block->statements[i]->type == P::Node::TYPE_NEWLINE) {
			starts.push_back(h.block->statements[i]->line);
		}
	}
	EXPECT_EQ(starts, std::vector<int>({ 1, 2, 3, 6 }));
	const P::BlockNode *body = h.block->child_blocks.front()->get();
	EXPECT_EQ(body->end_line, 6);
	EXPECT_EQ(h.block->end_line, 6);
	const P::ControlFlowNode *brk = static_cast<const P::ControlFlowNode *>(body->statements[1]);
	EXPECT_EQ(brk->line, 4);
}

TEST(QNScriptParserBlock, IndentBlockEntry) {
	// An indented block opens at the line's indentation; blank lines before
	// it are line starts of the block; a one-line block keeps the level.
	Harness h(":\n\n\n    a()\n    b()\nc()");
	P::BlockNode *body = h.parser.alloc_node<P::BlockNode>();
	ASSERT_TRUE(h.parser._enter_indent_block(body));
	EXPECT_EQ(body->statements.size(), 2);
	h.parser._parse_block(body, false);
	EXPECT_EQ(show(body), "{CALL(self, a); CALL(self, b)}");
	EXPECT_EQ(body->end_line, 6);
	EXPECT_EQ(h.tk.get_token_line(), 6);
	EXPECT_FALSE(h.parser.has_error());

	Harness one_line(": a(); b()\nc()");
	P::BlockNode *line_body = one_line.parser.alloc_node<P::BlockNode>();
	ASSERT_TRUE(one_line.parser._enter_indent_block(line_body));
	one_line.parser._parse_block(line_body, false);
	EXPECT_EQ(show(line_body), "{CALL(self, a)}");
	EXPECT_EQ(QNScriptTokenizer::TK_IDENTIFIER, one_line.tk.get_token());

	Harness at_end(":\n\n");
	EXPECT_FALSE(at_end.parser._enter_indent_block(nullptr));
	EXPECT_FALSE(at_end.parser.has_error());
}

TEST(QNScriptParserBlock, CompletionRecovery) {
	// A completion point lets the parse skip the unfinished line and go on.
	Harness h("a.@@ +\nvar b = c.@@\nd()");
	h.parser.set_parse_mode(false, true, false);
	h.parse_block();
	EXPECT_FALSE(h.parser.has_error()) << h.error();
	EXPECT_EQ(h.parser.get_completion_type(), P::COMPLETION_INDEX);
	EXPECT_EQ(h.parser.get_completion_line(), 2);
	EXPECT_EQ(h.tree(), "{var b; ASSIGN(b, INDEX_NAMED(c, @temp)); CALL(self, d)}");

	// The tokenizer's error token ends every block without a parse error:
	// the parser entry reports the tokenizer's message.
	Harness bad_indent("if a:\n  \tb()");
	bad_indent.parse_block();
	EXPECT_FALSE(bad_indent.parser.has_error());
	EXPECT_EQ(bad_indent.tk.get_token(), QNScriptTokenizer::TK_ERROR);

	// Without a completion point, an error stops the block.
	Harness plain("a +\nd()");
	plain.parse_block();
	EXPECT_EQ(plain.outcome(), "2:1: Error parsing expression, misplaced: '\\n'");
}

} // namespace
