#include "modules/qnscript/qnscript_functions.h"
#include "modules/qnscript/qnscript_tokenizer.h"

#include "core/node_path.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

typedef QNScriptTokenizer QT;

// One scanned token, as a comparable record.
struct Tok {
	QT::Token type;
	int line;
	int col;
	std::string payload; // identifier, constant text, error message or "w,t" indentation

	bool operator==(const Tok &p_other) const {
		return type == p_other.type && line == p_other.line && col == p_other.col && payload == p_other.payload;
	}
};

std::ostream &operator<<(std::ostream &p_os, const Tok &p_tok) {
	return p_os << QT::get_token_name(p_tok.type) << "@" << p_tok.line << ":" << p_tok.col << "[" << p_tok.payload << "]";
}

Tok current(const QNScriptTokenizerText &p_tk) {
	Tok t{ p_tk.get_token(), p_tk.get_token_line(), p_tk.get_token_column(), "" };
	switch (t.type) {
		case QT::TK_IDENTIFIER:
			t.payload = u8(String(p_tk.get_token_identifier()));
			break;
		case QT::TK_CONSTANT: {
			const Variant &v = p_tk.get_token_constant();
			t.payload = std::string(Variant::get_type_name(v.get_type()).utf8().get_data()) + ":" + text(v);
		} break;
		case QT::TK_ERROR:
			t.payload = u8(p_tk.get_token_error());
			break;
		case QT::TK_NEWLINE:
			t.payload = std::to_string(p_tk.get_token_line_indent()) + "," + std::to_string(p_tk.get_token_line_tab_indent());
			break;
		case QT::TK_BUILT_IN_TYPE:
			t.payload = std::to_string(int(p_tk.get_token_type()));
			break;
		case QT::TK_BUILT_IN_FUNC:
			t.payload = QNScriptFunctions::get_func_name(p_tk.get_token_built_in_func());
			break;
		default:
			break;
	}
	return t;
}

// Every token of p_code up to and including the first EOF or error.
std::vector<Tok> scan(const String &p_code) {
	QNScriptTokenizerText tk;
	tk.set_code(p_code);
	std::vector<Tok> out;
	for (int i = 0; i < 10000; i++) {
		out.push_back(current(tk));
		if (out.back().type == QT::TK_EOF || out.back().type == QT::TK_ERROR) {
			break;
		}
		tk.advance();
	}
	return out;
}

std::vector<Tok> scan(const char *p_utf8) {
	return scan(String::utf8(p_utf8));
}

TEST(QNScriptTokenizer, TokenNamesAndTables) {
	EXPECT_EQ(int(QT::TK_MAX), 98);
	EXPECT_EQ(int(QT::TK_ERROR), 95);
	EXPECT_EQ(int(QT::TK_CURSOR), 97);
	EXPECT_STREQ(QT::get_token_name(QT::TK_REMOTE), "rpc");
	EXPECT_STREQ(QT::get_token_name(QT::TK_NEWLINE), "'\\n'");
	EXPECT_STREQ(QT::get_token_name(QT::TK_BUILT_IN_TYPE), "Built-In Type");
	EXPECT_STREQ(QT::get_token_name(QT::TK_FUNC), "func");
	EXPECT_STREQ(QT::get_token_name(QT::TK_PUPPETSYNC), "puppetsync");
	ErrorCapture errors;
	EXPECT_STREQ(QT::get_token_name(QT::TK_MAX), "<error>");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().error.find("p_token"), std::string::npos);
	EXPECT_NE(errors.last().error.find("TK_MAX"), std::string::npos);
}

TEST(QNScriptTokenizer, BuiltInFunctionTable) {
	EXPECT_STREQ(QNScriptFunctions::get_func_name(QNScriptFunctions::DEEP_EQUAL), "deep_equal");
	EXPECT_STREQ(QNScriptFunctions::get_func_name(QNScriptFunctions::Function(57)), "convert");
	EXPECT_STREQ(QNScriptFunctions::get_func_name(QNScriptFunctions::Function(83)), "Color8");
	{
		ErrorCapture errors;
		EXPECT_STREQ(QNScriptFunctions::get_func_name(QNScriptFunctions::FUNC_MAX), "");
		EXPECT_STREQ(QNScriptFunctions::get_func_name(QNScriptFunctions::Function(-1)), "");
		EXPECT_EQ(errors.count(), 2u);
	}
	int deterministic = 0;
	for (int i = 0; i <= QNScriptFunctions::FUNC_MAX; i++) {
		deterministic += QNScriptFunctions::is_deterministic(QNScriptFunctions::Function(i));
	}
	EXPECT_EQ(deterministic, 54);
	for (int id : { 24, 25, 31, 89, 90, 91, -1 }) {
		EXPECT_FALSE(QNScriptFunctions::is_deterministic(QNScriptFunctions::Function(id))) << id;
	}
	for (int id : { 0, 30, 54, 57, 62, 83, 88 }) {
		EXPECT_TRUE(QNScriptFunctions::is_deterministic(QNScriptFunctions::Function(id))) << id;
	}
}

TEST(QNScriptTokenizer, TokensWithPositions) {
	struct Case {
		const char *code;
		std::vector<Tok> tokens;
	};
	const std::vector<Case> cases = {
		{ "", { { QT::TK_EOF, 1, 1, "" } } },
		{ "a  =  1", { { QT::TK_IDENTIFIER, 1, 1, "a" }, { QT::TK_OP_ASSIGN, 1, 4, "" }, { QT::TK_CONSTANT, 1, 8, "int:1" }, { QT::TK_EOF, 1, 8, "" } } },
		{ "\n\tx", { { QT::TK_NEWLINE, 2, 1, "1,1" }, { QT::TK_IDENTIFIER, 2, 2, "x" }, { QT::TK_EOF, 2, 3, "" } } },
		{ "\n\t  x", { { QT::TK_NEWLINE, 2, 1, "3,1" }, { QT::TK_IDENTIFIER, 2, 4, "x" }, { QT::TK_EOF, 2, 5, "" } } },
		{ "\n \tx", { { QT::TK_ERROR, 2, 1, "Spaces used before tabs on a line" } } },
		{ "x-1", { { QT::TK_IDENTIFIER, 1, 1, "x" }, { QT::TK_OP_SUB, 1, 2, "" }, { QT::TK_CONSTANT, 1, 4, "int:1" }, { QT::TK_EOF, 1, 4, "" } } },
		// A sign belongs to the exponent only right after its "e".
		{ "1e5-3", { { QT::TK_CONSTANT, 1, 4, "float:100000" }, { QT::TK_OP_SUB, 1, 4, "" }, { QT::TK_CONSTANT, 1, 6, "int:3" }, { QT::TK_EOF, 1, 6, "" } } },
		{ "1e+5+3", { { QT::TK_CONSTANT, 1, 5, "float:100000" }, { QT::TK_OP_ADD, 1, 5, "" }, { QT::TK_CONSTANT, 1, 7, "int:3" }, { QT::TK_EOF, 1, 7, "" } } },
		{ "1E5", { { QT::TK_CONSTANT, 1, 2, "int:1" }, { QT::TK_IDENTIFIER, 1, 2, "E5" }, { QT::TK_EOF, 1, 4, "" } } },
		{ "a \\\n  b", { { QT::TK_IDENTIFIER, 1, 1, "a" }, { QT::TK_IDENTIFIER, 2, 3, "b" }, { QT::TK_EOF, 2, 4, "" } } },
		{ "a \\\r\nb", { { QT::TK_IDENTIFIER, 1, 1, "a" }, { QT::TK_IDENTIFIER, 2, 1, "b" }, { QT::TK_EOF, 2, 2, "" } } },
		{ "a \\ b", { { QT::TK_IDENTIFIER, 1, 1, "a" }, { QT::TK_ERROR, 1, 4, "Expected newline after '\\'." } } },
		{ "a\\\n", { { QT::TK_IDENTIFIER, 1, 1, "a" }, { QT::TK_EOF, 2, 1, "" } } },
		{ "'a\"b'", { { QT::TK_CONSTANT, 1, 5, "String:a\"b" }, { QT::TK_EOF, 1, 6, "" } } },
		{ "\"x\\u0041\\n\\t\\\\\\/\"", { { QT::TK_CONSTANT, 1, 17, "String:xA\n\t\\/" }, { QT::TK_EOF, 1, 18, "" } } },
		{ "\"\"\"a\nb\n\"\"\" x", { { QT::TK_CONSTANT, 3, 1, "String:a\nb\n" }, { QT::TK_IDENTIFIER, 3, 5, "x" }, { QT::TK_EOF, 3, 6, "" } } },
		{ "@\"A/B\"", { { QT::TK_CONSTANT, 1, 6, "NodePath:A/B" }, { QT::TK_EOF, 1, 7, "" } } },
		{ "@x", { { QT::TK_ERROR, 1, 1, "Unexpected '@'" } } },
		{ "a ` b", { { QT::TK_IDENTIFIER, 1, 1, "a" }, { QT::TK_ERROR, 1, 3, "Unknown character" } } },
		{ "# c\nx # d", { { QT::TK_NEWLINE, 2, 1, "0,0" }, { QT::TK_IDENTIFIER, 2, 1, "x" }, { QT::TK_EOF, 2, 6, "" } } },
		{ "nullx trueish selfie Null _ _x PI int print", { { QT::TK_IDENTIFIER, 1, 1, "nullx" }, { QT::TK_IDENTIFIER, 1, 7, "trueish" }, { QT::TK_IDENTIFIER, 1, 15, "selfie" }, { QT::TK_IDENTIFIER, 1, 22, "Null" }, { QT::TK_WILDCARD, 1, 27, "" }, { QT::TK_IDENTIFIER, 1, 29, "_x" }, { QT::TK_PI, 1, 32, "" }, { QT::TK_BUILT_IN_TYPE, 1, 35, "2" }, { QT::TK_BUILT_IN_FUNC, 1, 39, "print" }, { QT::TK_EOF, 1, 44, "" } } },
		{ "null true false", { { QT::TK_CONSTANT, 1, 1, "Nil:Null" }, { QT::TK_CONSTANT, 1, 6, "bool:True" }, { QT::TK_CONSTANT, 1, 11, "bool:False" }, { QT::TK_EOF, 1, 16, "" } } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(scan(c.code), c.tokens) << c.code;
	}
	// A NUL inside the text ends it.
	const CharType with_nul[] = { 'a', 0, 'b' };
	String nul_text;
	nul_text.resize(4);
	CharType *w = nul_text.ptrw();
	for (int i = 0; i < 3; i++) {
		w[i] = with_nul[i];
	}
	w[3] = 0;
	EXPECT_EQ(scan(nul_text), (std::vector<Tok>{ { QT::TK_IDENTIFIER, 1, 1, "a" }, { QT::TK_EOF, 1, 2, "" } }));
}

TEST(QNScriptTokenizer, OperatorsTakeTheLongestSpelling) {
	const char *code = "<<= >>= != %= &= && *= += -= -> /= << <= == >> >= ^= |= || $ ( ) , : ; ? [ ] { } ~ ! % & * + - / < = > ^ | . and or not in";
	const std::vector<QT::Token> expected = {
		QT::TK_OP_ASSIGN_SHIFT_LEFT, QT::TK_OP_ASSIGN_SHIFT_RIGHT, QT::TK_OP_NOT_EQUAL, QT::TK_OP_ASSIGN_MOD, QT::TK_OP_ASSIGN_BIT_AND, QT::TK_OP_AND,
		QT::TK_OP_ASSIGN_MUL, QT::TK_OP_ASSIGN_ADD, QT::TK_OP_ASSIGN_SUB, QT::TK_FORWARD_ARROW, QT::TK_OP_ASSIGN_DIV, QT::TK_OP_SHIFT_LEFT,
		QT::TK_OP_LESS_EQUAL, QT::TK_OP_EQUAL, QT::TK_OP_SHIFT_RIGHT, QT::TK_OP_GREATER_EQUAL, QT::TK_OP_ASSIGN_BIT_XOR, QT::TK_OP_ASSIGN_BIT_OR,
		QT::TK_OP_OR, QT::TK_DOLLAR, QT::TK_PARENTHESIS_OPEN, QT::TK_PARENTHESIS_CLOSE, QT::TK_COMMA, QT::TK_COLON, QT::TK_SEMICOLON,
		QT::TK_QUESTION_MARK, QT::TK_BRACKET_OPEN, QT::TK_BRACKET_CLOSE, QT::TK_CURLY_BRACKET_OPEN, QT::TK_CURLY_BRACKET_CLOSE,
		QT::TK_OP_BIT_INVERT, QT::TK_OP_NOT, QT::TK_OP_MOD, QT::TK_OP_BIT_AND, QT::TK_OP_MUL, QT::TK_OP_ADD, QT::TK_OP_SUB, QT::TK_OP_DIV,
		QT::TK_OP_LESS, QT::TK_OP_ASSIGN, QT::TK_OP_GREATER, QT::TK_OP_BIT_XOR, QT::TK_OP_BIT_OR, QT::TK_PERIOD, QT::TK_OP_AND, QT::TK_OP_OR,
		QT::TK_OP_NOT, QT::TK_OP_IN, QT::TK_EOF
	};
	std::vector<QT::Token> got;
	for (const Tok &t : scan(code)) {
		got.push_back(t.type);
	}
	EXPECT_EQ(got, expected);
}

TEST(QNScriptTokenizer, Numbers) {
	struct Case {
		const char *code;
		std::string result; // "type:value" of the constant, or the error text
	};
	const std::vector<Case> cases = {
		{ "0x1F", "int:31" },
		{ "0b101", "int:5" },
		{ "1_000_000", "int:1000000" },
		{ "1e3", "float:1000" },
		{ "1.5e-3", "float:0.0015" },
		{ ".5", "float:0.5" },
		{ "0x1e5", "int:485" },
		{ "1.", "Invalid numeric constant: 1." },
		{ "1e", "Invalid numeric constant: 1e" },
		{ "0x", "Invalid numeric constant: 0x" },
		{ "1e-", "Invalid numeric constant: 1e-" },
		{ "12x", "Invalid numeric constant at 'x'" },
		{ "0x1x", "Invalid numeric constant at 'x'" },
		{ "1.2.3", "Invalid numeric constant at '.'" },
		{ "0b1.1", "Invalid binary constant at '.'" },
		{ "0xA.1", "Invalid hexadecimal constant at '.'" },
		{ "1e5e", "Invalid numeric constant at 'e'" },
		{ "0b1e", "Invalid numeric constant at 'e'" },
		{ "1e--5", "Invalid numeric constant at '-'" },
		{ "1e+-5", "Invalid numeric constant at '-'" },
		{ "1b", "Invalid numeric constant at 'b'" },
		{ "0b1b", "Invalid numeric constant at 'b'" },
	};
	for (const Case &c : cases) {
		const std::vector<Tok> t = scan(c.code);
		ASSERT_FALSE(t.empty());
		EXPECT_EQ(t[0].payload, c.result) << c.code;
		if (t[0].type == QT::TK_ERROR) {
			// Errors stand where the number starts.
			EXPECT_EQ(t[0].col, 1) << c.code;
		} else {
			EXPECT_EQ(t[0].col, int(strlen(c.code)) + 1) << c.code;
		}
	}
	{
		// Out of range: the conversion reports it and gives the limit.
		ErrorCapture errors;
		const std::vector<Tok> t = scan("99999999999999999999");
		EXPECT_EQ(t[0].payload, "int:9223372036854775807");
		EXPECT_EQ(errors.count(), 1u);
	}
	{
		ErrorCapture errors;
		const std::vector<Tok> t = scan("0b12");
		EXPECT_EQ(t[0].payload, "int:0");
		EXPECT_EQ(errors.count(), 1u);
	}
}

TEST(QNScriptTokenizer, StringErrors) {
	struct Case {
		const char *code;
		std::string error;
		int line;
		int col;
	};
	const std::vector<Case> cases = {
		{ "x = \"\\u00G1\"", "Malformed hex constant in string", 1, 5 },
		{ "x = \"\\q\"", "Invalid escape sequence", 1, 5 },
		{ "x = \"abc", "Unterminated String", 1, 5 },
		{ "x = \"ab\\", "Unterminated String", 1, 5 },
		{ "x = \"\\u00", "Unterminated String", 1, 5 },
		{ "x = \"ab\ncd\"", "Unexpected EOL at String.", 1, 5 },
		{ "x = \"\"\"ab\ncd", "Unterminated String", 2, 1 },
	};
	for (const Case &c : cases) {
		const std::vector<Tok> t = scan(c.code);
		EXPECT_EQ(t.back(), (Tok{ QT::TK_ERROR, c.line, c.col, c.error })) << c.code;
	}
}

TEST(QNScriptTokenizer, ErrorRepeatsAndRingBounds) {
	QNScriptTokenizerText tk;
	tk.set_code("a ` b c d e");
	EXPECT_EQ(tk.get_token(), QT::TK_IDENTIFIER);
	EXPECT_EQ(tk.get_token(1), QT::TK_ERROR);
	EXPECT_EQ(tk.get_token(3), QT::TK_ERROR);
	tk.advance(3);
	EXPECT_EQ(tk.get_token_error(), String("Unknown character"));
	EXPECT_EQ(tk.get_token_error(3), String("Unknown character"));
	EXPECT_EQ(tk.get_token(-3), QT::TK_IDENTIFIER);

	ErrorCapture errors;
	EXPECT_EQ(tk.get_token(4), QT::TK_ERROR);
	EXPECT_EQ(tk.get_token(-4), QT::TK_ERROR);
	EXPECT_EQ(tk.get_token_line(4), -1);
	EXPECT_EQ(tk.get_token_identifier(0), StringName());
	EXPECT_EQ(tk.get_token_built_in_func(0), QNScriptFunctions::FUNC_MAX);
	EXPECT_EQ(tk.get_token_type(0), Variant::NIL);
	EXPECT_EQ(tk.get_token_line_indent(0), 0);
	tk.advance(0);
	const std::vector<std::string> expected = {
		"Condition \"p_offset >= MAX_LOOKAHEAD\" is true. Returned: TK_ERROR",
		"Condition \"p_offset <= -MAX_LOOKAHEAD\" is true. Returned: TK_ERROR",
		"Condition \"p_offset >= MAX_LOOKAHEAD\" is true. Returned: -1",
		"Condition \"tk_rb[ofs].type != TK_IDENTIFIER\" is true. Returned: StringName()",
		"Condition \"tk_rb[ofs].type != TK_BUILT_IN_FUNC\" is true. Returned: QNScriptFunctions::FUNC_MAX",
		"Condition \"tk_rb[ofs].type != TK_BUILT_IN_TYPE\" is true. Returned: Variant::NIL",
		"Condition \"tk_rb[ofs].type != TK_NEWLINE\" is true. Returned: 0",
		"Condition \"p_amount <= 0\" is true.",
	};
	EXPECT_EQ(errors.errors(), expected);
}

TEST(QNScriptTokenizer, LookBehindBeforeFirstAdvanceIsEmpty) {
	QNScriptTokenizerText tk;
	tk.set_code("a b c");
	EXPECT_EQ(tk.get_token(-1), QT::TK_EMPTY);
	EXPECT_EQ(tk.get_token_line(-3), 0);
	EXPECT_EQ(tk.get_token(2), QT::TK_IDENTIFIER);
	EXPECT_EQ(tk.get_token(3), QT::TK_EOF);
	tk.advance(2);
	EXPECT_EQ(tk.get_token_identifier(-2), StringName("a"));
	EXPECT_EQ(tk.get_token_identifier(), StringName("c"));
}

TEST(QNScriptTokenizer, WarningDirectives) {
	QNScriptTokenizerText tk;
	tk.set_code("a\nb\n# warning-ignore:Unused_Variable\n#warning-ignore:UNUSED_ARGUMENT:x\n## warning-ignore:shadowed_variable\n#  warning-ignore-all: Return_Value_Discarded \n");
	while (tk.get_token() != QT::TK_EOF) {
		tk.advance();
	}
	const Vector<QT::WarningSkip> &skips = tk.get_warning_skips();
	ASSERT_EQ(skips.size(), 2);
	EXPECT_EQ(skips[0].line, 3);
	EXPECT_EQ(u8(skips[0].name), "unused_variable");
	EXPECT_EQ(skips[1].line, 4);
	EXPECT_EQ(u8(skips[1].name), "unused_argument");
	EXPECT_FALSE(tk.is_ignoring_warnings());
	// One space after "#" is dropped, a second one is not: no directive.
	EXPECT_EQ(tk.get_warning_global_skips().size(), 0);

	QNScriptTokenizerText tk2;
	tk2.set_code("#warning-ignore-all: Return_Value_Discarded\n# warnings-disable \nx");
	tk2.advance(3);
	EXPECT_TRUE(tk2.is_ignoring_warnings());
	EXPECT_TRUE(tk2.get_warning_global_skips().has("return_value_discarded"));
}

TEST(QNScriptTokenizer, CursorAndLiterals) {
	String code = String::utf8("\"abc");
	code += CharType(0xFFFF);
	EXPECT_EQ(scan(code), (std::vector<Tok>{ { QT::TK_CONSTANT, 1, 5, "String:abc" }, { QT::TK_CURSOR, 1, 5, "" }, { QT::TK_EOF, 1, 6, "" } }));

	QNScriptTokenizerText tk;
	tk.set_code("&& and slave float print true x static if");
	ErrorCapture errors;
	EXPECT_EQ(tk.get_token_literal(0), StringName());
	EXPECT_EQ(tk.get_token_literal(1), StringName());
	EXPECT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().message, "Failed to get token literal.");
	errors.clear();
	EXPECT_EQ(tk.get_token_literal(2), StringName("slave"));
	EXPECT_EQ(tk.get_token_literal(3), StringName("float"));
	tk.advance(3);
	EXPECT_EQ(tk.get_token_literal(1), StringName("print"));
	EXPECT_EQ(tk.get_token_literal(2), StringName("true"));
	EXPECT_EQ(tk.get_token_literal(3), StringName("x"));
	EXPECT_EQ(errors.count(), 0u);

	// Which kinds read as names, with and without the variable-safe rule.
	EXPECT_FALSE(tk.is_token_literal(-1)); // slave
	EXPECT_TRUE(tk.is_token_literal(0));   // float: no variable name
	EXPECT_FALSE(tk.is_token_literal(0, true));
	tk.advance(3);
	EXPECT_TRUE(tk.is_token_literal(0, true));  // x
	EXPECT_TRUE(tk.is_token_literal(1, true));  // static
	EXPECT_TRUE(tk.is_token_literal(2, false)); // if
	EXPECT_FALSE(tk.is_token_literal(2, true));
	EXPECT_TRUE(tk.is_token_literal(-1, true)); // true
}

} // namespace
