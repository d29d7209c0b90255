#include "modules/qnscript/qnscript_tokenizer.h"

#include "core/error_macros.h"
#include "core/math/vector2.h"
#include "core/node_path.h"

#include <string.h>

const char *QNScriptTokenizer::token_names[TK_MAX] = {
	"Empty",
	"Identifier",
	"Constant",
	"Self",
	"Built-In Type",
	"Built-In Func",
	"In",
	"'=='",
	"'!='",
	"'<'",
	"'<='",
	"'>'",
	"'>='",
	"'and'",
	"'or'",
	"'not'",
	"'+'",
	"'-'",
	"'*'",
	"'/'",
	"'%'",
	"'<<'",
	"'>>'",
	"'='",
	"'+='",
	"'-='",
	"'*='",
	"'/='",
	"'%='",
	"'<<='",
	"'>>='",
	"'&='",
	"'|='",
	"'^='",
	"'&'",
	"'|'",
	"'^'",
	"'~'",
	"if",
	"elif",
	"else",
	"for",
	"while",
	"break",
	"continue",
	"pass",
	"return",
	"match",
	"func",
	"class",
	"class_name",
	"extends",
	"is",
	"onready",
	"tool",
	"static",
	"export",
	"setget",
	"const",
	"var",
	"as",
	"void",
	"enum",
	"preload",
	"assert",
	"yield",
	"signal",
	"breakpoint",
	"rpc",
	"sync",
	"master",
	"slave",
	"puppet",
	"remotesync",
	"mastersync",
	"puppetsync",
	"'['",
	"']'",
	"'{'",
	"'}'",
	"'('",
	"')'",
	"','",
	"';'",
	"'.'",
	"'?'",
	"':'",
	"'$'",
	"'->'",
	"'\\n'",
	"PI",
	"TAU",
	"_",
	"INF",
	"NAN",
	"Error",
	"EOF",
	"Cursor",
};

struct _QNKeyword {
	const char *text;
	QNScriptTokenizer::Token token;
};

static const _QNKeyword keyword_list[] = {
	{ "in", QNScriptTokenizer::TK_OP_IN },
	{ "not", QNScriptTokenizer::TK_OP_NOT },
	{ "or", QNScriptTokenizer::TK_OP_OR },
	{ "and", QNScriptTokenizer::TK_OP_AND },
	{ "func", QNScriptTokenizer::TK_FUNC },
	{ "class", QNScriptTokenizer::TK_CLASS },
	{ "class_name", QNScriptTokenizer::TK_CLASS_NAME },
	{ "extends", QNScriptTokenizer::TK_EXTENDS },
	{ "is", QNScriptTokenizer::TK_IS },
	{ "onready", QNScriptTokenizer::TK_ONREADY },
	{ "tool", QNScriptTokenizer::TK_TOOL },
	{ "static", QNScriptTokenizer::TK_STATIC },
	{ "export", QNScriptTokenizer::TK_EXPORT },
	{ "setget", QNScriptTokenizer::TK_SETGET },
	{ "var", QNScriptTokenizer::TK_VAR },
	{ "as", QNScriptTokenizer::TK_AS },
	{ "void", QNScriptTokenizer::TK_VOID },
	{ "preload", QNScriptTokenizer::TK_PRELOAD },
	{ "assert", QNScriptTokenizer::TK_ASSERT },
	{ "yield", QNScriptTokenizer::TK_YIELD },
	{ "signal", QNScriptTokenizer::TK_SIGNAL },
	{ "breakpoint", QNScriptTokenizer::TK_BREAKPOINT },
	{ "remote", QNScriptTokenizer::TK_REMOTE },
	{ "master", QNScriptTokenizer::TK_MASTER },
	{ "slave", QNScriptTokenizer::TK_SLAVE },
	{ "puppet", QNScriptTokenizer::TK_PUPPET },
	{ "sync", QNScriptTokenizer::TK_SYNC },
	{ "remotesync", QNScriptTokenizer::TK_REMOTESYNC },
	{ "mastersync", QNScriptTokenizer::TK_MASTERSYNC },
	{ "puppetsync", QNScriptTokenizer::TK_PUPPETSYNC },
	{ "const", QNScriptTokenizer::TK_CONST },
	{ "enum", QNScriptTokenizer::TK_ENUM },
	{ "if", QNScriptTokenizer::TK_IF },
	{ "elif", QNScriptTokenizer::TK_ELIF },
	{ "else", QNScriptTokenizer::TK_ELSE },
	{ "for", QNScriptTokenizer::TK_FOR },
	{ "while", QNScriptTokenizer::TK_WHILE },
	{ "break", QNScriptTokenizer::TK_BREAK },
	{ "continue", QNScriptTokenizer::TK_CONTINUE },
	{ "return", QNScriptTokenizer::TK_RETURN },
	{ "match", QNScriptTokenizer::TK_MATCH },
	{ "pass", QNScriptTokenizer::TK_PASS },
	{ "self", QNScriptTokenizer::TK_SELF },
	{ "PI", QNScriptTokenizer::TK_PI },
	{ "TAU", QNScriptTokenizer::TK_TAU },
	{ "_", QNScriptTokenizer::TK_WILDCARD },
	{ "INF", QNScriptTokenizer::TK_INF },
	{ "NAN", QNScriptTokenizer::TK_NAN },
};
static const int keyword_count = sizeof(keyword_list) / sizeof(keyword_list[0]);

struct _QNBuiltinType {
	const char *text;
	Variant::Type type;
};

static const _QNBuiltinType builtin_type_list[] = {
	{ "bool", Variant::BOOL },
	{ "int", Variant::INT },
	{ "float", Variant::REAL },
	{ "String", Variant::STRING },
	{ "Vector2", Variant::VECTOR2 },
	{ "Rect2", Variant::RECT2 },
	{ "Vector3", Variant::VECTOR3 },
	{ "Transform2D", Variant::TRANSFORM2D },
	{ "Plane", Variant::PLANE },
	{ "Quat", Variant::QUAT },
	{ "AABB", Variant::AABB },
	{ "Basis", Variant::BASIS },
	{ "Transform", Variant::TRANSFORM },
	{ "Color", Variant::COLOR },
	{ "NodePath", Variant::NODE_PATH },
	{ "RID", Variant::_RID },
	{ "Object", Variant::OBJECT },
	{ "Dictionary", Variant::DICTIONARY },
	{ "Array", Variant::ARRAY },
	{ "PoolByteArray", Variant::POOL_BYTE_ARRAY },
	{ "PoolIntArray", Variant::POOL_INT_ARRAY },
	{ "PoolRealArray", Variant::POOL_REAL_ARRAY },
	{ "PoolStringArray", Variant::POOL_STRING_ARRAY },
	{ "PoolVector2Array", Variant::POOL_VECTOR2_ARRAY },
	{ "PoolVector3Array", Variant::POOL_VECTOR3_ARRAY },
	{ "PoolColorArray", Variant::POOL_COLOR_ARRAY },
};
static const int builtin_type_count = sizeof(builtin_type_list) / sizeof(builtin_type_list[0]);

// Every reserved word (literal words, type names, built-in function names,
// keywords) in one small open-addressed table, so that classifying a word is
// one probe instead of scans of four lists. The sets are disjoint, so the
// order in which they would have been searched does not matter.
namespace {

enum QNWordClass : uint8_t {
	WORD_NULL,
	WORD_TRUE,
	WORD_FALSE,
	WORD_TYPE,
	WORD_FUNC,
	WORD_KEYWORD,
};

struct QNWordEntry {
	const char *text = nullptr;
	uint8_t len = 0;
	QNWordClass cls = WORD_NULL;
	int value = 0;
};

class QNReservedWords {
	enum {
		SIZE = 512 // a power of two, about three times the word count
	};
	QNWordEntry table[SIZE];

	static uint32_t _hash(const CharType *p_str, int p_len) {
		uint32_t h = 2166136261u;
		for (int i = 0; i < p_len; i++) {
			h = (h ^ uint32_t(p_str[i])) * 16777619u;
		}
		return h;
	}
	static uint32_t _hash(const char *p_str) {
		uint32_t h = 2166136261u;
		for (int i = 0; p_str[i]; i++) {
			h = (h ^ uint32_t((unsigned char)p_str[i])) * 16777619u;
		}
		return h;
	}
	void _add(const char *p_text, QNWordClass p_class, int p_value) {
		uint32_t i = _hash(p_text) & (SIZE - 1);
		while (table[i].text) {
			i = (i + 1) & (SIZE - 1);
		}
		table[i].text = p_text;
		table[i].len = uint8_t(strlen(p_text));
		table[i].cls = p_class;
		table[i].value = p_value;
	}

public:
	QNReservedWords() {
		_add("null", WORD_NULL, 0);
		_add("true", WORD_TRUE, 0);
		_add("false", WORD_FALSE, 0);
		for (int i = 0; i < builtin_type_count; i++) {
			_add(builtin_type_list[i].text, WORD_TYPE, builtin_type_list[i].type);
		}
		for (int i = 0; i < QNScriptFunctions::FUNC_MAX; i++) {
			_add(QNScriptFunctions::get_func_name(QNScriptFunctions::Function(i)), WORD_FUNC, i);
		}
		for (int i = 0; i < keyword_count; i++) {
			_add(keyword_list[i].text, WORD_KEYWORD, keyword_list[i].token);
		}
	}

	const QNWordEntry *find(const CharType *p_str, int p_len) const {
		uint32_t i = _hash(p_str, p_len) & (SIZE - 1);
		while (table[i].text) {
			const QNWordEntry &e = table[i];
			if (e.len == p_len) {
				int j = 0;
				while (j < p_len && CharType((unsigned char)e.text[j]) == p_str[j]) {
					j++;
				}
				if (j == p_len) {
					return &e;
				}
			}
			i = (i + 1) & (SIZE - 1);
		}
		return nullptr;
	}
};

const QNReservedWords &qn_reserved_words() {
	static const QNReservedWords words;
	return words;
}

inline bool qn_is_digit(CharType c) {
	return c >= '0' && c <= '9';
}
inline bool qn_is_hex_digit(CharType c) {
	return qn_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool qn_is_word_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
inline bool qn_is_word_char(CharType c) {
	return qn_is_word_start(c) || qn_is_digit(c);
}

} // namespace

const char *QNScriptTokenizer::get_token_name(Token p_token) {
	ERR_FAIL_INDEX_V(p_token, TK_MAX, "<error>");
	return token_names[p_token];
}

bool QNScriptTokenizer::is_token_literal(int p_offset, bool p_variable_safe) const {
	switch (get_token(p_offset)) {
		// Can always be a name.
		case TK_IDENTIFIER:
		case TK_ONREADY:
		case TK_TOOL:
		case TK_STATIC:
		case TK_EXPORT:
		case TK_SETGET:
		case TK_SIGNAL:
		case TK_REMOTE:
		case TK_SYNC:
		case TK_MASTER:
		case TK_PUPPET:
		case TK_REMOTESYNC:
		case TK_MASTERSYNC:
		case TK_PUPPETSYNC:
			return true;

		// The words "null", "true" and "false".
		case TK_CONSTANT: {
			const Variant::Type t = get_token_constant(p_offset).get_type();
			return t == Variant::NIL || t == Variant::BOOL;
		}

		// Names only where no variable could be meant.
		case TK_SELF:
		case TK_BUILT_IN_TYPE:
		case TK_BUILT_IN_FUNC:
		case TK_OP_IN:
		case TK_IF:
		case TK_ELIF:
		case TK_ELSE:
		case TK_FOR:
		case TK_WHILE:
		case TK_BREAK:
		case TK_CONTINUE:
		case TK_PASS:
		case TK_RETURN:
		case TK_MATCH:
		case TK_FUNC:
		case TK_CLASS:
		case TK_EXTENDS:
		case TK_CONST:
		case TK_VAR:
		case TK_ENUM:
		case TK_PRELOAD:
		case TK_ASSERT:
		case TK_YIELD:
		case TK_PI:
		case TK_TAU:
		case TK_WILDCARD:
		case TK_INF:
		case TK_NAN:
		case TK_ERROR:
			return !p_variable_safe;

		default:
			return false;
	}
}

StringName QNScriptTokenizer::get_token_literal(int p_offset) const {
	const Token token = get_token(p_offset);
	switch (token) {
		case TK_IDENTIFIER:
			return get_token_identifier(p_offset);
		case TK_BUILT_IN_TYPE: {
			const Variant::Type type = get_token_type(p_offset);
			for (int i = 0; i < builtin_type_count; i++) {
				if (builtin_type_list[i].type == type) {
					return builtin_type_list[i].text;
				}
			}
		} break;
		case TK_BUILT_IN_FUNC: {
			const QNScriptFunctions::Function func = get_token_built_in_func(p_offset);
			if (func >= 0 && func < QNScriptFunctions::FUNC_MAX) {
				return QNScriptFunctions::get_func_name(func);
			}
		} break;
		case TK_CONSTANT: {
			const Variant &value = get_token_constant(p_offset);
			if (value.get_type() == Variant::NIL) {
				return "null";
			}
			if (value.get_type() == Variant::BOOL) {
				return bool(value) ? "true" : "false";
			}
		} break;
		case TK_OP_AND:
		case TK_OP_OR:
			// Two spellings each: the source one is not known.
			break;
		default:
			for (int i = 0; i < keyword_count; i++) {
				if (keyword_list[i].token == token) {
					return keyword_list[i].text;
				}
			}
			break;
	}
	ERR_FAIL_V_MSG("", "Failed to get token literal.");
}

QNScriptTokenizerText::TokenData &QNScriptTokenizerText::_write_slot(int p_line, int p_col) {
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.line = p_line;
	tk.col = p_col;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
	return tk;
}

void QNScriptTokenizerText::_make_token(Token p_type) {
	_write_slot(line, column).type = p_type;
}

void QNScriptTokenizerText::_make_newline(int p_indentation, int p_tabs) {
	TokenData &tk = _write_slot(line, column);
	tk.type = TK_NEWLINE;
	tk.constant = Vector2(p_indentation, p_tabs);
}

void QNScriptTokenizerText::_make_identifier(const StringName &p_identifier) {
	TokenData &tk = _write_slot(line, column);
	tk.type = TK_IDENTIFIER;
	tk.identifier = p_identifier;
}

void QNScriptTokenizerText::_make_built_in_func(QNScriptFunctions::Function p_func) {
	TokenData &tk = _write_slot(line, column);
	tk.type = TK_BUILT_IN_FUNC;
	tk.vtype_or_func = p_func;
}

void QNScriptTokenizerText::_make_constant(const Variant &p_constant) {
	TokenData &tk = _write_slot(line, column);
	tk.type = TK_CONSTANT;
	tk.constant = p_constant;
}

void QNScriptTokenizerText::_make_type(const Variant::Type &p_type) {
	TokenData &tk = _write_slot(line, column);
	tk.type = TK_BUILT_IN_TYPE;
	tk.vtype_or_func = p_type;
}

void QNScriptTokenizerText::_make_error(const String &p_error) {
	error_flag = true;
	last_error = p_error;
	TokenData &tk = _write_slot(line, column);
	tk.type = TK_ERROR;
	tk.constant = p_error;
}

void QNScriptTokenizerText::set_code(const String &p_code) {
	code = p_code;
	len = p_code.length();
	_code = len ? code.ptr() : nullptr;
	code_pos = 0;
	line = 1;
	column = 1;
	tk_rb_pos = 0;
	error_flag = false;
	ignore_warnings = false;
	last_error = "";
	for (int i = 0; i < MAX_LOOKAHEAD + 1; i++) {
		_advance();
	}
}

#define GETCHAR(m_ofs) ((code_pos + (m_ofs)) >= len ? CharType(0) : _code[code_pos + (m_ofs)])
#define INCPOS(m_amount)        \
	{                           \
		code_pos += (m_amount); \
		column += (m_amount);   \
	}

void QNScriptTokenizerText::_advance() {
	if (error_flag) {
		// After the first error every further token repeats it.
		_make_error(last_error);
		return;
	}
	if (code_pos >= len) {
		_make_token(TK_EOF);
		return;
	}

	while (true) {
		if (code_pos >= len) {
			_make_token(TK_EOF);
			return;
		}
		const CharType c = _code[code_pos];
		switch (c) {
			case 0:
				_make_token(TK_EOF);
				return;
			case '\t':
			case '\r':
			case ' ':
				INCPOS(1);
				continue;
			case '\n': {
				code_pos++;
				line++;
				column = 1;
				int i = 0;
				int tabs = 0;
				bool space_seen = false;
				while (true) {
					const CharType w = GETCHAR(i);
					if (w == ' ') {
						space_seen = true;
					} else if (w == '\t') {
						if (space_seen) {
							_make_error("Spaces used before tabs on a line");
							return;
						}
						tabs++;
					} else {
						break;
					}
					i++;
				}
				_make_newline(i, tabs);
				return;
			}
			case '#':
				_scan_comment();
				return;
			case '\\': {
				INCPOS(1);
				if (GETCHAR(0) == '\r') {
					INCPOS(1);
				}
				if (GETCHAR(0) != '\n') {
					_make_error("Expected newline after '\\'.");
					return;
				}
				code_pos++;
				line++;
				column = 1;
				while (GETCHAR(0) == ' ' || GETCHAR(0) == '\t') {
					INCPOS(1);
				}
				// The next physical line continues this logical one: no
				// newline token, and its indentation is not measured.
				continue;
			}
			case '"':
			case '\'':
				_scan_string(false);
				return;
			case '@':
				if (GETCHAR(1) != '"' && GETCHAR(1) != '\'') {
					_make_error("Unexpected '@'");
					return;
				}
				INCPOS(1);
				_scan_string(true);
				return;
			case 0xFFFF:
				_make_token(TK_CURSOR);
				INCPOS(1);
				return;
			default:
				break;
		}

		if (qn_is_digit(c) || (c == '.' && qn_is_digit(GETCHAR(1)))) {
			_scan_number();
			return;
		}
		if (qn_is_word_start(c)) {
			_scan_word();
			return;
		}

		// Operators and punctuation: the longest spelling that starts here.
		const CharType n = GETCHAR(1);
		Token tk = TK_ERROR;
		int size = 1;
		switch (c) {
			case '<':
				if (n == '<' && GETCHAR(2) == '=') {
					tk = TK_OP_ASSIGN_SHIFT_LEFT, size = 3;
				} else if (n == '<') {
					tk = TK_OP_SHIFT_LEFT, size = 2;
				} else if (n == '=') {
					tk = TK_OP_LESS_EQUAL, size = 2;
				} else {
					tk = TK_OP_LESS;
				}
				break;
			case '>':
				if (n == '>' && GETCHAR(2) == '=') {
					tk = TK_OP_ASSIGN_SHIFT_RIGHT, size = 3;
				} else if (n == '>') {
					tk = TK_OP_SHIFT_RIGHT, size = 2;
				} else if (n == '=') {
					tk = TK_OP_GREATER_EQUAL, size = 2;
				} else {
					tk = TK_OP_GREATER;
				}
				break;
			case '!':
				if (n == '=') {
					tk = TK_OP_NOT_EQUAL, size = 2;
				} else {
					tk = TK_OP_NOT;
				}
				break;
			case '=':
				if (n == '=') {
					tk = TK_OP_EQUAL, size = 2;
				} else {
					tk = TK_OP_ASSIGN;
				}
				break;
			case '%':
				tk = n == '=' ? (size = 2, TK_OP_ASSIGN_MOD) : TK_OP_MOD;
				break;
			case '*':
				tk = n == '=' ? (size = 2, TK_OP_ASSIGN_MUL) : TK_OP_MUL;
				break;
			case '/':
				tk = n == '=' ? (size = 2, TK_OP_ASSIGN_DIV) : TK_OP_DIV;
				break;
			case '+':
				tk = n == '=' ? (size = 2, TK_OP_ASSIGN_ADD) : TK_OP_ADD;
				break;
			case '^':
				tk = n == '=' ? (size = 2, TK_OP_ASSIGN_BIT_XOR) : TK_OP_BIT_XOR;
				break;
			case '-':
				if (n == '=') {
					tk = TK_OP_ASSIGN_SUB, size = 2;
				} else if (n == '>') {
					tk = TK_FORWARD_ARROW, size = 2;
				} else {
					tk = TK_OP_SUB;
				}
				break;
			case '&':
				if (n == '=') {
					tk = TK_OP_ASSIGN_BIT_AND, size = 2;
				} else if (n == '&') {
					tk = TK_OP_AND, size = 2;
				} else {
					tk = TK_OP_BIT_AND;
				}
				break;
			case '|':
				if (n == '=') {
					tk = TK_OP_ASSIGN_BIT_OR, size = 2;
				} else if (n == '|') {
					tk = TK_OP_OR, size = 2;
				} else {
					tk = TK_OP_BIT_OR;
				}
				break;
			case '$':
				tk = TK_DOLLAR;
				break;
			case '(':
				tk = TK_PARENTHESIS_OPEN;
				break;
			case ')':
				tk = TK_PARENTHESIS_CLOSE;
				break;
			case ',':
				tk = TK_COMMA;
				break;
			case ':':
				tk = TK_COLON;
				break;
			case ';':
				tk = TK_SEMICOLON;
				break;
			case '?':
				tk = TK_QUESTION_MARK;
				break;
			case '[':
				tk = TK_BRACKET_OPEN;
				break;
			case ']':
				tk = TK_BRACKET_CLOSE;
				break;
			case '{':
				tk = TK_CURLY_BRACKET_OPEN;
				break;
			case '}':
				tk = TK_CURLY_BRACKET_CLOSE;
				break;
			case '~':
				tk = TK_OP_BIT_INVERT;
				break;
			case '.':
				tk = TK_PERIOD;
				break;
			default:
				_make_error("Unknown character");
				return;
		}
		_make_token(tk);
		INCPOS(size);
		return;
	}
}

void QNScriptTokenizerText::_scan_comment() {
	int i = 0;
	while (true) {
		const CharType c = GETCHAR(i);
		if (c == 0) {
			// The text (or a NUL) ends the comment before a line feed.
			INCPOS(i);
			_make_token(TK_EOF);
			return;
		}
		if (c == '\n') {
			break;
		}
		i++;
	}

	// The directives: the comment without one "#" and one space after it.
	int start = code_pos + 1;
	const int end = code_pos + i;
	if (start < end && _code[start] == ' ') {
		start++;
	}
	const String t(_code + start, end - start);
	if (t.begins_with("warning-ignore:") || t.begins_with("warning-ignore-all:")) {
		const bool all = t.begins_with("warning-ignore-all:");
		const String name = t.get_slicec(':', 1).strip_edges().to_lower();
		if (all) {
			warning_global_skips.insert(name);
		} else {
			WarningSkip skip;
			skip.line = line;
			skip.name = name;
			warning_skips.push_back(skip);
		}
	} else if (t.strip_edges() == "warnings-disable") {
		ignore_warnings = true;
	}

	// The line feed that ends the comment is an ordinary newline.
	INCPOS(i);
	_advance();
}

void QNScriptTokenizerText::_scan_number() {
	bool period_found = false;
	bool exponent_found = false;
	bool sign_found = false;
	bool hexa_found = false;
	bool bin_found = false;
	const int start_line = line;
	const int start_col = column;
	String str;
	int i = 0;

	// Errors point at where the number starts.
	auto fail = [&](const String &p_error) {
		line = start_line;
		column = start_col;
		_make_error(p_error);
	};

	while (true) {
		const CharType c = GETCHAR(i);
		if (c == 'x') {
			if (i == 1 && str == "0" && !hexa_found && !bin_found) {
				hexa_found = true;
			} else {
				fail("Invalid numeric constant at 'x'");
				return;
			}
		} else if (c == '.') {
			if (period_found || exponent_found) {
				fail("Invalid numeric constant at '.'");
				return;
			} else if (bin_found) {
				fail("Invalid binary constant at '.'");
				return;
			} else if (hexa_found) {
				fail("Invalid hexadecimal constant at '.'");
				return;
			}
			period_found = true;
		} else if (hexa_found && qn_is_hex_digit(c)) {
			// Hexadecimal digit, "e" and "b" among them.
		} else if (!hexa_found && c == 'e') {
			if (bin_found || exponent_found) {
				fail("Invalid numeric constant at 'e'");
				return;
			}
			exponent_found = true;
		} else if (!hexa_found && c == 'b' && !bin_found) {
			if (i == 1 && str == "0") {
				bin_found = true;
			} else {
				fail("Invalid numeric constant at 'b'");
				return;
			}
		} else if (!hexa_found && c == 'b') {
			fail("Invalid numeric constant at 'b'");
			return;
		} else if (qn_is_digit(c)) {
			// Binary numbers take every digit; the conversion reports 2 to 9.
		} else if (c == '_') {
			// A digit separator, never collected.
			if (i > 0) {
				i++;
				continue;
			}
			break;
		} else if ((c == '-' || c == '+') && exponent_found) {
			// A sign belongs to the exponent only right after its "e"; a
			// sign after the exponent's digits is an operator, so that
			// "1e5-3" reads as a subtraction.
			const CharType prev = str.length() ? str[str.length() - 1] : CharType(0);
			if (sign_found && (prev == '-' || prev == '+')) {
				fail("Invalid numeric constant at '-'");
				return;
			}
			if (prev != 'e') {
				break;
			}
			sign_found = true;
		} else {
			break;
		}
		str += c;
		i++;
	}

	const CharType last = str[str.length() - 1];
	if (!(qn_is_digit(last) || (hexa_found && qn_is_hex_digit(last)))) {
		fail("Invalid numeric constant: " + str);
		return;
	}

	INCPOS(i);
	if (hexa_found) {
		_make_constant(str.hex_to_int64(true));
	} else if (bin_found) {
		_make_constant(str.bin_to_int64(true));
	} else if (period_found || exponent_found) {
		_make_constant(str.to_double());
	} else {
		_make_constant(str.to_int64());
	}
}

void QNScriptTokenizerText::_scan_string(bool p_node_path) {
	const CharType quote = GETCHAR(0);
	const bool triple = quote == '"' && GETCHAR(1) == '"' && GETCHAR(2) == '"';
	const int open_len = triple ? 3 : 1;
	// Columns of the closing quote are counted from the last line start.
	int line_start = -1;
	String str;
	int i = open_len;

	while (true) {
		const CharType c = GETCHAR(i);
		if (c == 0) {
			_make_error("Unterminated String");
			return;
		}
		if (c == quote && (!triple || (GETCHAR(i + 1) == '"' && GETCHAR(i + 2) == '"'))) {
			break;
		}
		if (c == 0xFFFF) {
			// The completion caret ends the string; the next token is the caret.
			break;
		}
		if (c == '\\') {
			i++;
			const CharType e = GETCHAR(i);
			CharType res = 0;
			switch (e) {
				case 0:
					_make_error("Unterminated String");
					return;
				case 'a':
					res = 7;
					break;
				case 'b':
					res = 8;
					break;
				case 'f':
					res = 12;
					break;
				case 'n':
					res = 10;
					break;
				case 'r':
					res = 13;
					break;
				case 't':
					res = 9;
					break;
				case 'v':
					res = 11;
					break;
				case '\'':
				case '"':
				case '\\':
				case '/':
					res = e;
					break;
				case 'u': {
					res = 0;
					for (int j = 1; j <= 4; j++) {
						const CharType h = GETCHAR(i + j);
						if (h == 0) {
							_make_error("Unterminated String");
							return;
						}
						if (!qn_is_hex_digit(h)) {
							_make_error("Malformed hex constant in string");
							return;
						}
						int v;
						if (qn_is_digit(h)) {
							v = h - '0';
						} else if (h >= 'a' && h <= 'f') {
							v = h - 'a' + 10;
						} else {
							v = h - 'A' + 10;
						}
						res = (res << 4) | v;
					}
					i += 4;
				} break;
				default:
					_make_error("Invalid escape sequence");
					return;
			}
			str += res;
		} else if (c == '\n') {
			if (!triple) {
				_make_error("Unexpected EOL at String.");
				return;
			}
			line++;
			column = 1;
			line_start = i + 1;
			str += c;
		} else {
			str += c;
		}
		i++;
	}

	// The token stands at its closing quote (or at the caret).
	if (line_start >= 0) {
		column = 1 + (i - line_start);
	} else {
		column += i;
	}
	code_pos += i;
	if (p_node_path) {
		_make_constant(NodePath(str));
	} else {
		_make_constant(str);
	}
	if (GETCHAR(0) != 0xFFFF) {
		INCPOS(triple ? 3 : 1);
	}
}

void QNScriptTokenizerText::_scan_word() {
	int i = 1;
	while (qn_is_word_char(GETCHAR(i))) {
		i++;
	}
	const CharType *word = _code + code_pos;
	const QNWordEntry *e = qn_reserved_words().find(word, i);
	if (!e) {
		String name;
		name.copy_from_unchecked(word, i);
		_make_identifier(name);
	} else {
		switch (e->cls) {
			case WORD_NULL:
				_make_constant(Variant());
				break;
			case WORD_TRUE:
				_make_constant(true);
				break;
			case WORD_FALSE:
				_make_constant(false);
				break;
			case WORD_TYPE:
				_make_type(Variant::Type(e->value));
				break;
			case WORD_FUNC:
				_make_built_in_func(QNScriptFunctions::Function(e->value));
				break;
			case WORD_KEYWORD:
				_make_token(Token(e->value));
				break;
		}
	}
	INCPOS(i);
}

#undef GETCHAR
#undef INCPOS

// Offset checks shared by the queries: the ring keeps three tokens behind and
// three ahead of the current one readable.
#define RING_OFFSET_CHECK(m_retval)                        \
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, m_retval); \
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, m_retval);  \
	const int ofs = (TK_RB_SIZE + tk_rb_pos + p_offset + MAX_LOOKAHEAD) % TK_RB_SIZE

QNScriptTokenizer::Token QNScriptTokenizerText::get_token(int p_offset) const {
	RING_OFFSET_CHECK(TK_ERROR);
	return tk_rb[ofs].type;
}

int QNScriptTokenizerText::get_token_line(int p_offset) const {
	RING_OFFSET_CHECK(-1);
	return tk_rb[ofs].line;
}

int QNScriptTokenizerText::get_token_column(int p_offset) const {
	RING_OFFSET_CHECK(-1);
	return tk_rb[ofs].col;
}

const Variant &QNScriptTokenizerText::get_token_constant(int p_offset) const {
	RING_OFFSET_CHECK(tk_rb[0].constant);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_CONSTANT, tk_rb[0].constant);
	return tk_rb[ofs].constant;
}

StringName QNScriptTokenizerText::get_token_identifier(int p_offset) const {
	RING_OFFSET_CHECK(StringName());
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_IDENTIFIER, StringName());
	return tk_rb[ofs].identifier;
}

QNScriptFunctions::Function QNScriptTokenizerText::get_token_built_in_func(int p_offset) const {
	RING_OFFSET_CHECK(QNScriptFunctions::FUNC_MAX);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_BUILT_IN_FUNC, QNScriptFunctions::FUNC_MAX);
	return QNScriptFunctions::Function(tk_rb[ofs].vtype_or_func);
}

Variant::Type QNScriptTokenizerText::get_token_type(int p_offset) const {
	RING_OFFSET_CHECK(Variant::NIL);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_BUILT_IN_TYPE, Variant::NIL);
	return Variant::Type(tk_rb[ofs].vtype_or_func);
}

int QNScriptTokenizerText::get_token_line_indent(int p_offset) const {
	RING_OFFSET_CHECK(0);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_NEWLINE, 0);
	return int(tk_rb[ofs].constant.operator Vector2().x);
}

int QNScriptTokenizerText::get_token_line_tab_indent(int p_offset) const {
	RING_OFFSET_CHECK(0);
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_NEWLINE, 0);
	return int(tk_rb[ofs].constant.operator Vector2().y);
}

String QNScriptTokenizerText::get_token_error(int p_offset) const {
	RING_OFFSET_CHECK(String());
	ERR_FAIL_COND_V(tk_rb[ofs].type != TK_ERROR, String());
	return tk_rb[ofs].constant;
}

#undef RING_OFFSET_CHECK

void QNScriptTokenizerText::advance(int p_amount) {
	ERR_FAIL_COND(p_amount <= 0);
	for (int i = 0; i < p_amount; i++) {
		_advance();
	}
}
