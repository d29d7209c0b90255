#include "tests/modules/qnscript/qnscript_parser_test_utils.h"

#include <gtest/gtest.h>

namespace {

using namespace qnparser_test;

// The first match statement of a parsed block.
P::ControlFlowNode *first_match(const P::BlockNode *p_block) {
	for (int i = 0; i < p_block->statements.size(); i++) {
		P::Node *n = p_block->statements[i];
		if (n->type == P::Node::TYPE_CONTROL_FLOW && static_cast<P::ControlFlowNode *>(n)->cf_type == P::ControlFlowNode::CF_MATCH) {
			return static_cast<P::ControlFlowNode *>(n);
		}
	}
	return nullptr;
}

TEST(QNScriptParserMatch, Branches) {
	const struct {
		const char *code;
		const char *outcome;
		bool has_return;
	} cases[] = {
		{ "match arg:\n\t1, 2:\n\t\ta()\n\t[var a, ..]:\n\t\tb(a)\n\t{\"k\": var v, \"o\"}:\n\t\tpass\n\t_:\n\t\tpass\nc()",
		    "{match(arg)|2{CALL(self, a)}|1{CALL(self, b, a)}|1{}|1{}; CALL(self, c)}", false },
		{ "match arg:\n\t1: return 1\n\tvar y: return y", "{match(arg)|1{return(1)}|1{return(y)}}", true },
		{ "match arg:\n\t1: return 1\n\t_: pass", "{match(arg)|1{return(1)}|1{}}", false },
		{ "match arg:\n\t1: return 1\n\t2: return 2", "{match(arg)|1{return(1)}|1{return(2)}}", false },
		{ "match arg:\n\t1, _: return 1", "{match(arg)|2{return(1)}}", true },
		{ "match arg:\n\tA.B.C, [], {}:\n\t\tcontinue", "{match(arg)|3{continue}}", false },
	};
	for (const auto &c : cases) {
		Harness h(c.code);
		h.parse_block();
		EXPECT_EQ(h.outcome(), c.outcome) << c.code;
		EXPECT_EQ(h.block->has_return, c.has_return) << c.code;
	}

	Harness h("match arg:\n\t[var a, 2]:\n\t\tpass\n\t_:\n\t\tpass\n\t1:\n\t\tpass\n\t2:\n\t\tpass\nc()");
	h.parse_block();
	ASSERT_FALSE(h.parser.has_error()) << h.error();
	EXPECT_EQ(h.warnings(), std::vector<std::string>({ "UNREACHABLE_CODE@6 f" }));
	const P::ControlFlowNode *match = first_match(h.block);
	ASSERT_NE(match, nullptr);
	EXPECT_TRUE(match->body->can_continue);
	EXPECT_FALSE(match->body->can_break);
	EXPECT_EQ(match->body->parent_block, h.block);
	EXPECT_EQ(match->body->child_blocks.size(), 4);
	const P::PatternBranchNode *first = match->match->branches[0];
	EXPECT_EQ(first->line, 2);
	EXPECT_EQ(first->body->parent_block, match->body);
	// The binding is a local of its branch only.
	EXPECT_TRUE(first->body->variables.has("a"));
	EXPECT_FALSE(match->match->branches[1]->body->variables.has("a"));
	ASSERT_EQ(first->patterns[0]->pt_type, P::PatternNode::PT_ARRAY);
	EXPECT_EQ(first->patterns[0]->array[0]->pt_type, P::PatternNode::PT_BIND);
	EXPECT_EQ(first->patterns[0]->array[1]->pt_type, P::PatternNode::PT_CONSTANT);
}

TEST(QNScriptParserMatch, PatternErrors) {
	const struct {
		const char *code;
		const char *outcome;
	} cases[] = {
		{ "match arg:\n\t1, var a: pass", "2:10: Cannot use bindings with multipattern." },
		{ "match arg:\n\t[var a, var a]: pass", "2:14: Binding name of 'a' is already declared in this scope." },
		{ "var a\nmatch x:\n\tvar a: pass", "3:6: Binding name of 'a' is already declared in this scope." },
		{ "match arg:\n\tvar 1: pass", "2:7: Expected identifier for binding variable name." },
		{ "match arg:\n\ta + 1: pass", "2:7: Invalid operator in pattern. Only index (`A.B`) is allowed" },
		{ "match arg:\n\tf(): pass", "2:5: Invalid operator in pattern. Only index (`A.B`) is allowed" },
		{ "match arg:\n\t(self).a: pass", "2:10: Only constant expression or variables allowed in a pattern" },
		{ "match arg:\n\tself: pass", "2:6: Only constant expressions or variables allowed in a pattern" },
		{ "match arg:\n\t[.., 1]: pass", "2:8: '..' pattern only allowed at the end of an array pattern" },
		{ "match arg:\n\t{.., 1: 2}: pass", "2:8: '..' pattern only allowed at the end of a dictionary pattern" },
		{ "match arg:\n\t[1 2]: pass", "2:6: Not a valid pattern" },
		{ "match arg:\n\t{1 2}: pass", "2:6: Not a valid pattern" },
		{ "match arg:\n\t{a: 1}: pass", "2:4: Not a constant expression as key" },
		{ "match arg:\n\t{1:", "2:5: Expected pattern in dictionary value" },
		{ "match arg:\n\t{1: }: pass", "2:6: Error parsing expression, misplaced: '}'" },
		{ "match arg:\n\t1:", "2:4: Expected block in pattern branch" },
		{ "match arg:\n\t1 pass", "2:3: ':' expected at end of line." },
		{ "match arg:\n\t1:\n\tpass", "3:1: Expected block in pattern branch" },
	};
	for (const auto &c : cases) {
		Harness h(c.code);
		h.parse_block();
		EXPECT_EQ(h.outcome(), c.outcome) << c.code;
	}
}

struct TransformCase {
	const char *code;
	const char *outcome;
};

// Parses a block holding one match and rewrites it; the outcome is the
// compiled tests, one per branch, then each branch body.
std::string transform(Harness &h) {
	h.parse_block();
	if (h.parser.has_error()) {
		return h.outcome();
	}
	P::ControlFlowNode *match = first_match(h.block);
	if (!match) {
		return "<no match>";
	}
	h.parser._transform_match_statment(match->match);
	if (h.parser.has_error()) {
		return h.outcome();
	}
	std::string out;
	for (int i = 0; i < match->match->compiled_pattern_branches.size(); i++) {
		const P::MatchNode::CompiledPatternBranch &b = match->match->compiled_pattern_branches[i];
		out += (i ? " | " : "") + show(b.compiled_pattern) + " => " + show(b.body);
	}
	return out;
}

TEST(QNScriptParserMatch, Transform) {
	const TransformCase cases[] = {
		{ "match arg:\n\t1: pass", "AND(EQUAL(CALL(typeof, #match_value), CALL(typeof, 1)), EQUAL(1, #match_value)) => {}" },
		{ "match 5:\n\t1, 2: pass", "OR(EQUAL(1, #match_value), EQUAL(2, #match_value)) => {}" },
		{ "match arg:\n\targ.B: pass", "AND(EQUAL(CALL(typeof, #match_value), CALL(typeof, INDEX_NAMED(arg, B))), EQUAL(INDEX_NAMED(arg, B), #match_value)) => {}" },
		{ "match arg:\n\t_: pass", "true => {}" },
		{ "match arg:\n\tvar v: f(v)", "true => {var v; ASSIGN(v, #match_value); CALL(self, f, v)}" },
		{ "match [1]:\n\t[var a, ..]: pass", "AND(AND(GREATER_EQUAL(CALL(#match_value, size), 1), true), true) => {var a; ASSIGN(a, INDEX(#match_value, 0))}" },
		{ "match arg:\n\t[]: pass", "AND(EQUAL(CALL(typeof, #match_value), TYPE_ARRAY), EQUAL(CALL(#match_value, size), 0)) => {}" },
		{ "match {}:\n\t{\"k\", ..}: pass", "AND(GREATER_EQUAL(CALL(#match_value, size), 1), CALL(#match_value, has, \"k\")) => {}" },
		{ "match {}:\n\t{\"k\": _}: pass", "AND(EQUAL(CALL(#match_value, size), 1), AND(CALL(#match_value, has, \"k\"), true)) => {}" },
		{ "match arg:\n\t[var a], [1]: pass",
		    "OR(AND(AND(EQUAL(CALL(typeof, #match_value), TYPE_ARRAY), EQUAL(CALL(#match_value, size), 1)), true), "
		    "AND(AND(EQUAL(CALL(typeof, #match_value), TYPE_ARRAY), EQUAL(CALL(#match_value, size), 1)), AND(EQUAL(CALL(typeof, INDEX(#match_value, 0)), CALL(typeof, 1)), EQUAL(1, INDEX(#match_value, 0))))) "
		    "=> {var a; ASSIGN(a, INDEX(#match_value, 0))}" },
		{ "match arg:\n\t[var a], [var b]: pass", "2:24: Multipatterns can't contain bindings" },
		{ "match 5:\n\t1: pass\n\t\"s\": pass", "3:11: The pattern type (String) isn't compatible with the type of the value to match (int)." },
		{ "match {}:\n\t[1]: pass", "2:11: Cannot match an array pattern with a non-array expression." },
		{ "match [1]:\n\t{1: 2}: pass", "2:14: Cannot match an dictionary pattern with a non-dictionary expression." },
	};
	for (const TransformCase &c : cases) {
		Harness h(c.code);
		EXPECT_EQ(transform(h), c.outcome) << c.code;
	}

	// The matched value's line is safe when its type is known, and so is
	// each pattern's line.
	Set<int> safe;
	Harness typed("match 5:\n\t1: pass");
	typed.parser.set_safe_lines(&safe);
	transform(typed);
	EXPECT_TRUE(safe.has(1));
	EXPECT_TRUE(safe.has(2));

	Harness bound("match arg:\n\tvar v: pass");
	transform(bound);
	const P::PatternBranchNode *branch = first_match(bound.block)->match->branches[0];
	const P::LocalVarNode *v = branch->body->variables["v"];
	EXPECT_EQ(v->assignments, 1);
	ASSERT_NE(v->assign_op, nullptr);
	EXPECT_EQ(static_cast<const P::IdentifierNode *>(v->assign_op->arguments[0])->declared_block, branch->body);
}

} // namespace
