#include "core/project_settings.h"
#include "modules/qnscript/qnscript_parser.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef QNScriptParser P;
typedef QNScriptTokenizer T;
typedef QNScriptWarning W;

TEST(QNScriptParserEntry, EmptyTextGivesRootClass) {
	P parser;
	Set<int> safe;
	EXPECT_EQ(parser.parse("", "res://", false, "res://a.qn", false, &safe), OK);
	ASSERT_NE(parser.get_parse_tree(), nullptr);
	EXPECT_EQ(parser.get_parse_tree()->type, P::Node::TYPE_CLASS);
	const P::ClassNode *root = static_cast<const P::ClassNode *>(parser.get_parse_tree());
	ASSERT_NE(root->initializer, nullptr);
	ASSERT_NE(root->ready, nullptr);
	EXPECT_EQ(root->initializer->parent_class, root);
	EXPECT_EQ(root->ready->parent_class, root);
	EXPECT_FALSE(parser.has_error());
	EXPECT_FALSE(parser.is_tool_script());
	EXPECT_TRUE(parser.get_warnings().empty());
	EXPECT_EQ(parser.get_completion_type(), P::COMPLETION_NONE);
}

TEST(QNScriptParserEntry, TokenizerErrorIsTheParseError) {
	P parser;
	// The tokenizer's message, at the error token's position.
	EXPECT_EQ(parser.parse("  `", ""), ERR_PARSE_ERROR);
	EXPECT_TRUE(parser.has_error());
	EXPECT_EQ(u8(parser.get_error()), "Parse error: Unknown character");
	EXPECT_EQ(parser.get_error_line(), 1);
	EXPECT_EQ(parser.get_error_column(), 3);

	// A completion parse reports the error too but keeps the tree.
	EXPECT_EQ(parser.parse("`", "", false, "", true), ERR_PARSE_ERROR);
	EXPECT_TRUE(parser.has_error());
	EXPECT_NE(parser.get_parse_tree(), nullptr);

	EXPECT_EQ(parser.parse("`", "", true, "", false, nullptr, true), ERR_PARSE_ERROR);
	EXPECT_EQ(parser.parse("pass", "", true, "", false, nullptr, true), OK);
	EXPECT_FALSE(parser.has_error());
}

TEST(QNScriptParserEntry, FirstErrorWins) {
	QNScriptTokenizerText tk;
	tk.set_code("a\n  b");
	P parser;
	parser.set_tokenizer(&tk);
	tk.advance(2);
	parser._set_error("first");
	tk.advance();
	parser._set_error("second", 7, 7);
	EXPECT_EQ(u8(parser.get_error()), "first");
	EXPECT_EQ(parser.get_error_line(), 2);
	EXPECT_EQ(parser.get_error_column(), 3);
	parser.set_tokenizer(nullptr);
}

TEST(QNScriptParserEntry, EndOfStatement) {
	struct Case {
		const char *code;
		int skip;
		bool ends;
		const char *message;
	};
	const Case cases[] = {
		{ "a;b", 1, true, "" },
		{ "a\nb", 1, true, "" },
		{ "a", 1, true, "" },
		{ "a 2", 1, false, "Expected end of statement (\"var\"), got Constant instead." },
		{ "a b", 1, false, "Expected end of statement (\"var\"), got Identifier (\"b\") instead." },
	};
	for (const Case &c : cases) {
		QNScriptTokenizerText tk;
		tk.set_code(c.code);
		P parser;
		parser.set_tokenizer(&tk);
		tk.advance(c.skip);
		EXPECT_EQ(parser._end_statement(), c.ends) << c.code;
		if (!c.ends) {
			parser._set_end_statement_error("var");
			EXPECT_EQ(u8(parser.get_error()), c.message) << c.code;
			EXPECT_EQ(parser.get_error_line(), 1);
			// A number's column is the one after its last character.
			EXPECT_EQ(parser.get_error_column(), c.code[2] == '2' ? 4 : 3) << c.code;
		} else if (c.code[1] == ';') {
			// The semicolon is consumed.
			EXPECT_EQ(tk.get_token(), T::TK_IDENTIFIER);
		}
		parser.set_tokenizer(nullptr);
	}
}

TEST(QNScriptParserEntry, CompletableIdentifier) {
	struct Case {
		std::wstring code;
		bool found;
		const char *identifier;
		const char *cursor;
		bool is_call;
	};
	const Case cases[] = {
		{ L"foo\uFFFFbar(", true, "foobar", "foo", true },
		{ L"\uFFFFbar", true, "bar", "", false },
		{ L"foo\uFFFF", true, "foo", "foo", false },
		{ L"foo bar", false, "foo", "", false },
	};
	for (const Case &c : cases) {
		QNScriptTokenizerText tk;
		tk.set_code(String(c.code.c_str()));
		P parser;
		parser.set_tokenizer(&tk);
		StringName id;
		EXPECT_EQ(parser._get_completable_identifier(P::COMPLETION_INDEX, id), c.found);
		EXPECT_EQ(u8(id), c.identifier);
		if (c.found) {
			EXPECT_EQ(parser.get_completion_type(), P::COMPLETION_INDEX);
			EXPECT_EQ(u8(parser.get_completion_cursor()), c.cursor);
			EXPECT_EQ(parser.get_completion_identifier_is_function(), c.is_call);
			EXPECT_EQ(parser.get_completion_line(), 1);
		} else {
			EXPECT_EQ(parser.get_completion_type(), P::COMPLETION_NONE);
		}
		parser.set_tokenizer(nullptr);
	}

	QNScriptTokenizerText tk;
	tk.set_code(String(L"\uFFFF)"));
	P parser;
	parser.set_tokenizer(&tk);
	parser._make_completable_call(2);
	EXPECT_EQ(parser.get_completion_type(), P::COMPLETION_CALL_ARGUMENTS);
	EXPECT_EQ(parser.get_completion_argument_index(), 2);
	EXPECT_EQ(tk.get_token(), T::TK_PARENTHESIS_CLOSE);
	parser.set_tokenizer(nullptr);
}

class QNScriptParserWarnings : public ::testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	QNScriptTokenizerText tk;
	P parser;

	void SetUp() override { settings = memnew(ProjectSettings); }
	void TearDown() override {
		parser.set_tokenizer(nullptr);
		memdelete(settings);
	}

	// Reads the whole text so that its comments are collected.
	void read(const String &p_code) {
		tk.set_code(p_code);
		while (tk.get_token() != T::TK_EOF && tk.get_token() != T::TK_ERROR) {
			tk.advance();
		}
		parser.set_tokenizer(&tk);
	}

	std::vector<std::pair<int, int>> listed() const {
		std::vector<std::pair<int, int>> out;
		for (const List<W>::Element *E = parser.get_warnings().front(); E; E = E->next()) {
			out.push_back({ E->get().code, E->get().line });
		}
		return out;
	}
};

TEST_F(QNScriptParserWarnings, OrderAndSymbols) {
	read("a\nb\nc\nd");
	parser._add_warning(W::UNUSED_VARIABLE, 3, "x");
	parser._add_warning(W::STANDALONE_EXPRESSION, 1);
	parser._add_warning(W::UNREACHABLE_CODE, 3, "f");
	parser._add_warning(W::UNUSED_ARGUMENT, 2, "", "", "f", "x");
	// -1 stands for the current token's line.
	parser._add_warning(W::INTEGER_DIVISION);
	const std::vector<std::pair<int, int>> expected = { { W::STANDALONE_EXPRESSION, 1 }, { W::UNUSED_ARGUMENT, 2 }, { W::UNUSED_VARIABLE, 3 }, { W::UNREACHABLE_CODE, 3 }, { W::INTEGER_DIVISION, 4 } };
	EXPECT_EQ(listed(), expected);
	// Empty symbols are left out, so later ones move up.
	const W &arg = parser.get_warnings().front()->next()->get();
	ASSERT_EQ(arg.symbols.size(), 2);
	EXPECT_EQ(u8(arg.get_message()), "The argument 'x' is never used in the function 'f'. If this is intended, prefix it with an underscore: '_x'");
}

TEST_F(QNScriptParserWarnings, SettingsAndDirectivesDrop) {
	read("a # warning-ignore-all:unused_signal\n");
	parser._add_warning(W::UNUSED_SIGNAL, 1, "s");
	// Off by default.
	parser._add_warning(W::UNSAFE_CAST, 1, "int");
	parser._add_warning(W::UNUSED_CLASS_VARIABLE, 1, "v");
	settings->set_setting("debug/qnscript/warnings/unsafe_cast", true);
	parser._add_warning(W::UNSAFE_CAST, 1, "int");
	settings->set_setting("debug/qnscript/warnings/integer_division", false);
	parser._add_warning(W::INTEGER_DIVISION, 1);
	const std::vector<std::pair<int, int>> expected = { { W::UNSAFE_CAST, 1 } };
	EXPECT_EQ(listed(), expected);

	settings->set_setting("debug/qnscript/warnings/enable", false);
	parser._add_warning(W::UNSAFE_CAST, 1, "int");
	EXPECT_EQ(listed(), expected);
}

TEST_F(QNScriptParserWarnings, AddonsAndDisabledScripts) {
	struct Case {
		const char *base;
		const char *code;
		bool recorded;
	};
	const Case cases[] = {
		{ "res://addons/tool", "a", false },
		{ "res://addons", "a", true },
		{ "res://", "# warnings-disable\na", false },
	};
	for (const Case &c : cases) {
		P p;
		QNScriptTokenizerText t;
		t.set_code(c.code);
		t.advance(3);
		p.set_tokenizer(&t);
		p.set_base_path(c.base);
		p._add_warning(W::STANDALONE_EXPRESSION, 1);
		EXPECT_EQ(p.get_warnings().size(), c.recorded ? 1 : 0) << c.base;
		p.set_tokenizer(nullptr);
	}
	settings->set_setting("debug/qnscript/warnings/exclude_addons", false);
	P p;
	p.set_base_path("res://addons/tool");
	p._add_warning(W::STANDALONE_EXPRESSION, 1);
	EXPECT_EQ(p.get_warnings().size(), 1);
}

TEST_F(QNScriptParserWarnings, IgnoreCommentsAreUsedUpInOrder) {
	read("# warning-ignore:unused_variable\n"
	     "a\n"
	     "b\n"
	     "# warning-ignore:standalone_expression\n"
	     "# warning-ignore:unused_argument\n"
	     "c\n"
	     "d\n");
	parser._add_warning(W::UNUSED_VARIABLE, 2, "x");
	parser._add_warning(W::UNUSED_VARIABLE, 3, "y");
	// Only the nearer of the two comments is compared with the warning.
	parser._add_warning(W::STANDALONE_EXPRESSION, 6);
	parser._add_warning(W::STANDALONE_EXPRESSION, 7);
	EXPECT_EQ(parser._resolve_warnings(), OK);
	const std::vector<std::pair<int, int>> expected = { { W::UNUSED_VARIABLE, 3 }, { W::STANDALONE_EXPRESSION, 6 } };
	EXPECT_EQ(listed(), expected);
	EXPECT_FALSE(parser.has_error());
}

TEST_F(QNScriptParserWarnings, TreatedAsErrors) {
	settings->set_setting("debug/qnscript/warnings/treat_warnings_as_errors", true);
	read("# warning-ignore:unused_variable\na\nb\nc");
	parser._add_warning(W::UNUSED_VARIABLE, 2, "x");
	parser._add_warning(W::UNREACHABLE_CODE, 3, "f");
	parser._add_warning(W::STANDALONE_EXPRESSION, 4);
	EXPECT_EQ(parser._resolve_warnings(), ERR_PARSE_ERROR);
	EXPECT_EQ(u8(parser.get_error()), "Unreachable code (statement after return) in function 'f()'. (warning treated as error)");
	EXPECT_EQ(parser.get_error_line(), 3);
	EXPECT_EQ(parser.get_warnings().size(), 2);
}

} // namespace
