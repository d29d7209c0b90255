#include "core/math/expression.h"

#include "core/char_utils.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/local_vector.h"
#include "core/math/math_defs.h"
#include "core/object.h"
#include "core/sort_array.h"
#include "core/translation.h"

#include <math.h>

const char *Expression::token_name[TK_MAX] = {
	"CURLY BRACKET OPEN",
	"CURLY BRACKET CLOSE",
	"BRACKET OPEN",
	"BRACKET CLOSE",
	"PARENTHESIS OPEN",
	"PARENTHESIS CLOSE",
	"IDENTIFIER",
	"BUILTIN FUNC",
	"SELF",
	"CONSTANT",
	"BASIC TYPE",
	"COLON",
	"COMMA",
	"PERIOD",
	"OP IN",
	"OP EQUAL",
	"OP NOT EQUAL",
	"OP LESS",
	"OP LESS EQUAL",
	"OP GREATER",
	"OP GREATER EQUAL",
	"OP AND",
	"OP OR",
	"OP NOT",
	"OP ADD",
	"OP SUB",
	"OP MUL",
	"OP DIV",
	"OP MOD",
	"OP SHIFT LEFT",
	"OP SHIFT RIGHT",
	"OP BIT AND",
	"OP BIT OR",
	"OP BIT XOR",
	"OP BIT INVERT",
	"OP INPUT",
	"EOF",
	"ERROR"
};

// --- tokenizer ---

namespace {

// A word with a meaning of its own: keyword, constant, type name or
// built-in function name. The names do not overlap.
struct WordEntry {
	String name;
	Expression::TokenType type = Expression::TK_IDENTIFIER;
	Variant value;
};

struct WordEntryLess {
	_FORCE_INLINE_ bool operator()(const WordEntry &p_a, const WordEntry &p_b) const { return p_a.name < p_b.name; }
};

// Sorted by name once, for a binary search per word.
struct WordTable {
	static const int SIZE = 12 + Variant::VARIANT_MAX + Expression::FUNC_MAX;
	WordEntry entries[SIZE];
	int count = 0;

	void add(const String &p_name, Expression::TokenType p_type, const Variant &p_value = Variant()) {
		entries[count].name = p_name;
		entries[count].type = p_type;
		entries[count].value = p_value;
		count++;
	}

	WordTable() {
		add("in", Expression::TK_OP_IN);
		add("null", Expression::TK_CONSTANT);
		add("true", Expression::TK_CONSTANT, true);
		add("false", Expression::TK_CONSTANT, false);
		add("PI", Expression::TK_CONSTANT, Math_PI);
		add("TAU", Expression::TK_CONSTANT, Math_TAU);
		add("INF", Expression::TK_CONSTANT, Math_INF);
		add("NAN", Expression::TK_CONSTANT, Math_NAN);
		add("not", Expression::TK_OP_NOT);
		add("or", Expression::TK_OP_OR);
		add("and", Expression::TK_OP_AND);
		add("self", Expression::TK_SELF);
		for (int i = 0; i < Variant::VARIANT_MAX; i++) {
			add(Variant::get_type_name(Variant::Type(i)), Expression::TK_BASIC_TYPE, i);
		}
		for (int i = 0; i < Expression::FUNC_MAX; i++) {
			add(Expression::get_func_name(Expression::BuiltinFunc(i)), Expression::TK_BUILTIN_FUNC, i);
		}
		SortArray<WordEntry, WordEntryLess> sorter;
		sorter.sort(entries, count);
	}
};

const WordEntry *_find_word(const String &p_word) {
	static const WordTable table;
	int low = 0;
	int high = table.count - 1;
	while (low <= high) {
		const int mid = low + (high - low) / 2;
		const WordEntry &e = table.entries[mid];
		if (e.name < p_word) {
			low = mid + 1;
		} else if (p_word < e.name) {
			high = mid - 1;
		} else {
			return &e;
		}
	}
	return nullptr;
}

} // namespace

static _FORCE_INLINE_ bool _is_word_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

void Expression::_set_error(const String &p_err) {
	if (error_set) {
		return;
	}
	error_text = p_err;
	error_set = true;
}

// Reads a number whose first character (a digit, or '.' before a digit) was
// just consumed. Integer digit runs that do not fit in 64 bits are errors.
bool Expression::_read_number(CharType p_first, Token &r_token) {
	enum State {
		READING_INT,
		READING_HEX,
		READING_BIN,
		READING_FRACTION,
		READING_EXPONENT,
	};

	const CharType *text = expression.ptr();
	const int len = expression.length();
	const int start = read_position - 1;
	int pos = start;
	State state = READING_INT;
	bool is_real = false;
	bool exponent_sign = false;
	bool exponent_digits = false;
	// Digits of an integer, in the base of its state.
	uint64_t value = 0;
	int digits = 0;
	bool overflow = false;

	while (true) {
		const CharType c = pos < len ? text[pos] : 0;
		bool accept = false;
		switch (state) {
			case READING_INT: {
				if (_is_digit(c)) {
					accept = true;
					if (pos == start && c == '0') {
						const CharType next = pos + 1 < len ? text[pos + 1] : 0;
						if (next == 'x') {
							state = READING_HEX;
						} else if (next == 'b') {
							state = READING_BIN;
						}
					}
					const uint64_t digit = uint64_t(c - '0');
					if (value > (uint64_t(INT64_MAX) - digit) / 10) {
						overflow = true;
					} else {
						value = value * 10 + digit;
					}
				} else if (c == '.') {
					accept = true;
					is_real = true;
					state = READING_FRACTION;
				} else if (c == 'e') {
					accept = true;
					is_real = true;
					state = READING_EXPONENT;
				}
			} break;
			case READING_HEX: {
				if (pos == start + 1) {
					accept = true; // The 'x'.
				} else if (_is_hex_digit(c)) {
					accept = true;
					digits++;
					if (value > (uint64_t(INT64_MAX) >> 4)) {
						overflow = true;
					} else {
						value = (value << 4) | uint64_t(_hex_value(c));
					}
				}
			} break;
			case READING_BIN: {
				if (pos == start + 1) {
					accept = true; // The 'b'.
				} else if (c == '0' || c == '1') {
					accept = true;
					digits++;
					if (value > (uint64_t(INT64_MAX) >> 1)) {
						overflow = true;
					} else {
						value = (value << 1) | uint64_t(c - '0');
					}
				}
			} break;
			case READING_FRACTION: {
				if (_is_digit(c)) {
					accept = true;
				} else if (c == 'e') {
					accept = true;
					state = READING_EXPONENT;
				}
			} break;
			case READING_EXPONENT: {
				if (_is_digit(c)) {
					accept = true;
					exponent_digits = true;
				} else if ((c == '+' || c == '-') && !exponent_sign && !exponent_digits) {
					accept = true;
					exponent_sign = true;
				}
			} break;
		}
		if (!accept) {
			break;
		}
		pos++;
	}
	// The character that ended the number is read again as the next token.
	read_position = pos;

	r_token.type = TK_CONSTANT;
	if (is_real) {
		r_token.value = expression.substr(start, pos - start).to_double();
		return true;
	}
	if ((state == READING_HEX || state == READING_BIN) && digits == 0) {
		_set_error(state == READING_HEX ? "Expected hexadecimal digits after '0x'." : "Expected binary digits after '0b'.");
		r_token.type = TK_ERROR;
		return false;
	}
	if (overflow) {
		_set_error("Integer constant is too large.");
		r_token.type = TK_ERROR;
		return false;
	}
	r_token.value = int64_t(value);
	return true;
}

Error Expression::_get_token(Token &r_token) {
	const CharType *text = expression.ptr();
	const int len = expression.length();
#define GET_CHAR() (read_position < len ? text[read_position++] : (read_position++, CharType(0)))
#define PEEK_CHAR() (read_position < len ? text[read_position] : CharType(0))

	while (true) {
		CharType cchar = GET_CHAR();

		switch (cchar) {
			case 0: {
				r_token.type = TK_EOF;
				return OK;
			}
			case '{': {
				r_token.type = TK_CURLY_BRACKET_OPEN;
				return OK;
			}
			case '}': {
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				return OK;
			}
			case '[': {
				r_token.type = TK_BRACKET_OPEN;
				return OK;
			}
			case ']': {
				r_token.type = TK_BRACKET_CLOSE;
				return OK;
			}
			case '(': {
				r_token.type = TK_PARENTHESIS_OPEN;
				return OK;
			}
			case ')': {
				r_token.type = TK_PARENTHESIS_CLOSE;
				return OK;
			}
			case ',': {
				r_token.type = TK_COMMA;
				return OK;
			}
			case ':': {
				r_token.type = TK_COLON;
				return OK;
			}
			case '$': {
				r_token.type = TK_INPUT;
				if (!_is_digit(PEEK_CHAR())) {
					_set_error("Expected number after '$'");
					r_token.type = TK_ERROR;
					return ERR_PARSE_ERROR;
				}
				// An input number that does not fit in 32 bits is refused
				// rather than wrapped onto another input.
				int64_t index = 0;
				bool overflow = false;
				while (_is_digit(PEEK_CHAR())) {
					index = index * 10 + (GET_CHAR() - '0');
					if (index > INT32_MAX) {
						overflow = true;
						index = INT32_MAX;
					}
				}
				if (overflow) {
					_set_error("Input number after '$' is too large.");
					r_token.type = TK_ERROR;
					return ERR_PARSE_ERROR;
				}
				r_token.value = index;
				return OK;
			}
			case '=': {
				if (PEEK_CHAR() == '=') {
					read_position++;
					r_token.type = TK_OP_EQUAL;
					return OK;
				}
				_set_error("Expected '='");
				r_token.type = TK_ERROR;
				return ERR_PARSE_ERROR;
			}
			case '!': {
				if (PEEK_CHAR() == '=') {
					read_position++;
					r_token.type = TK_OP_NOT_EQUAL;
				} else {
					r_token.type = TK_OP_NOT;
				}
				return OK;
			}
			case '>': {
				if (PEEK_CHAR() == '=') {
					read_position++;
					r_token.type = TK_OP_GREATER_EQUAL;
				} else if (PEEK_CHAR() == '>') {
					read_position++;
					r_token.type = TK_OP_SHIFT_RIGHT;
				} else {
					r_token.type = TK_OP_GREATER;
				}
				return OK;
			}
			case '<': {
				if (PEEK_CHAR() == '=') {
					read_position++;
					r_token.type = TK_OP_LESS_EQUAL;
				} else if (PEEK_CHAR() == '<') {
					read_position++;
					r_token.type = TK_OP_SHIFT_LEFT;
				} else {
					r_token.type = TK_OP_LESS;
				}
				return OK;
			}
			case '+': {
				r_token.type = TK_OP_ADD;
				return OK;
			}
			case '-': {
				r_token.type = TK_OP_SUB;
				return OK;
			}
			case '/': {
				r_token.type = TK_OP_DIV;
				return OK;
			}
			case '*': {
				r_token.type = TK_OP_MUL;
				return OK;
			}
			case '%': {
				r_token.type = TK_OP_MOD;
				return OK;
			}
			case '&': {
				if (PEEK_CHAR() == '&') {
					read_position++;
					r_token.type = TK_OP_AND;
				} else {
					r_token.type = TK_OP_BIT_AND;
				}
				return OK;
			}
			case '|': {
				if (PEEK_CHAR() == '|') {
					read_position++;
					r_token.type = TK_OP_OR;
				} else {
					r_token.type = TK_OP_BIT_OR;
				}
				return OK;
			}
			case '^': {
				r_token.type = TK_OP_BIT_XOR;
				return OK;
			}
			case '~': {
				r_token.type = TK_OP_BIT_INVERT;
				return OK;
			}
			case '\'':
			case '"': {
				String str;
				while (true) {
					CharType ch = GET_CHAR();
					if (ch == 0) {
						_set_error("Unterminated String");
						r_token.type = TK_ERROR;
						return ERR_PARSE_ERROR;
					} else if (ch == cchar) {
						// The closing quote.
						break;
					} else if (ch == '\\') {
						CharType next = GET_CHAR();
						if (next == 0) {
							_set_error("Unterminated String");
							r_token.type = TK_ERROR;
							return ERR_PARSE_ERROR;
						}
						CharType res = 0;
						switch (next) {
							case 'b':
								res = 8;
								break;
							case 't':
								res = 9;
								break;
							case 'n':
								res = 10;
								break;
							case 'f':
								res = 12;
								break;
							case 'r':
								res = 13;
								break;
							case 'u': {
								// Exactly four hexadecimal digits.
								for (int j = 0; j < 4; j++) {
									CharType c = GET_CHAR();
									if (c == 0) {
										_set_error("Unterminated String");
										r_token.type = TK_ERROR;
										return ERR_PARSE_ERROR;
									}
									if (!_is_hex_digit(c)) {
										_set_error("Malformed hex constant in string");
										r_token.type = TK_ERROR;
										return ERR_PARSE_ERROR;
									}
									res = (res << 4) | _hex_value(c);
								}
							} break;
							default: {
								res = next;
							} break;
						}
						str += res;
					} else {
						str += ch;
					}
				}
				r_token.type = TK_CONSTANT;
				r_token.value = str;
				return OK;
			}
			default: {
				if (cchar <= 32) {
					break; // Space and control characters.
				}

				if (_is_digit(cchar) || (cchar == '.' && _is_digit(PEEK_CHAR()))) {
					return _read_number(cchar, r_token) ? OK : ERR_PARSE_ERROR;
				}
				if (cchar == '.') {
					r_token.type = TK_PERIOD;
					return OK;
				}

				if (_is_word_start(cchar)) {
					const int from = read_position - 1;
					while (true) {
						const CharType c = PEEK_CHAR();
						if (_is_word_start(c) || _is_digit(c)) {
							read_position++;
						} else {
							break;
						}
					}
					const String id = expression.substr(from, read_position - from);

					const WordEntry *word = _find_word(id);
					if (word) {
						r_token.type = word->type;
						r_token.value = word->value;
					} else {
						r_token.type = TK_IDENTIFIER;
						r_token.value = id;
					}
					return OK;
				}

				_set_error("Unexpected character.");
				r_token.type = TK_ERROR;
				return ERR_PARSE_ERROR;
			}
		}
	}
#undef GET_CHAR
#undef PEEK_CHAR
}

// --- parser ---

namespace {

// Priorities 0 to 13; a smaller number binds more tightly.
const int PRIORITY_COUNT = 14;

bool _operator_priority(Variant::Operator p_op, int &r_priority, bool &r_unary) {
	r_unary = false;
	switch (p_op) {
		case Variant::OP_BIT_NEGATE:
			r_priority = 0;
			r_unary = true;
			return true;
		case Variant::OP_NEGATE:
			r_priority = 1;
			r_unary = true;
			return true;
		case Variant::OP_MULTIPLY:
		case Variant::OP_DIVIDE:
		case Variant::OP_MODULE:
			r_priority = 2;
			return true;
		case Variant::OP_ADD:
		case Variant::OP_SUBTRACT:
			r_priority = 3;
			return true;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT:
			r_priority = 4;
			return true;
		case Variant::OP_BIT_AND:
			r_priority = 5;
			return true;
		case Variant::OP_BIT_XOR:
			r_priority = 6;
			return true;
		case Variant::OP_BIT_OR:
			r_priority = 7;
			return true;
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL:
			r_priority = 8;
			return true;
		case Variant::OP_IN:
			r_priority = 10;
			return true;
		case Variant::OP_NOT:
			r_priority = 11;
			r_unary = true;
			return true;
		case Variant::OP_AND:
			r_priority = 12;
			return true;
		case Variant::OP_OR:
			r_priority = 13;
			return true;
		default:
			return false;
	}
}

// The operator of a token that stands before an operand, or OP_MAX.
Variant::Operator _prefix_operator(Expression::TokenType p_type) {
	switch (p_type) {
		case Expression::TK_OP_SUB:
			return Variant::OP_NEGATE;
		case Expression::TK_OP_NOT:
			return Variant::OP_NOT;
		case Expression::TK_OP_BIT_INVERT:
			// Accepted as a prefix, like '-': the reduction already ranks it
			// as the most tightly binding prefix operator.
			return Variant::OP_BIT_NEGATE;
		default:
			return Variant::OP_MAX;
	}
}

// The operator of a token between two operands, or OP_MAX.
Variant::Operator _binary_operator(Expression::TokenType p_type) {
	// In token order, from TK_OP_IN to TK_OP_BIT_INVERT.
	static const Variant::Operator operators[] = {
		Variant::OP_IN,
		Variant::OP_EQUAL,
		Variant::OP_NOT_EQUAL,
		Variant::OP_LESS,
		Variant::OP_LESS_EQUAL,
		Variant::OP_GREATER,
		Variant::OP_GREATER_EQUAL,
		Variant::OP_AND,
		Variant::OP_OR,
		Variant::OP_NOT,
		Variant::OP_ADD,
		Variant::OP_SUBTRACT,
		Variant::OP_MULTIPLY,
		Variant::OP_DIVIDE,
		Variant::OP_MODULE,
		Variant::OP_SHIFT_LEFT,
		Variant::OP_SHIFT_RIGHT,
		Variant::OP_BIT_AND,
		Variant::OP_BIT_OR,
		Variant::OP_BIT_XOR,
		Variant::OP_BIT_NEGATE,
	};
	static_assert(sizeof(operators) / sizeof(operators[0]) == Expression::TK_OP_BIT_INVERT - Expression::TK_OP_IN + 1, "one operator per operator token");
	if (p_type < Expression::TK_OP_IN || p_type > Expression::TK_OP_BIT_INVERT) {
		return Variant::OP_MAX;
	}
	return operators[p_type - Expression::TK_OP_IN];
}

} // namespace

// Reads the next token into r_token; false, with p_error recorded, when it is
// not of p_type.
bool Expression::_expect_token(Token &r_token, TokenType p_type, const char *p_error) {
	_get_token(r_token);
	if (r_token.type != p_type) {
		_set_error(p_error);
		return false;
	}
	return true;
}

// Reads the items of a list after its opening token, up to and including
// p_close: nothing, or items each followed by ',' or p_close, so that a
// trailing comma is accepted. With p_pairs each item is a key, ':' and a
// value, both kept in r_items.
bool Expression::_parse_list(TokenType p_close, const char *p_expected, bool p_pairs, Vector<ENode *> &r_items) {
	Token tk;
	while (true) {
		int cofs = read_position;
		_get_token(tk);
		if (error_set) {
			return false;
		}
		if (tk.type == p_close) {
			return true;
		}
		read_position = cofs;

		ENode *item = _parse_expression();
		if (!item) {
			return false;
		}
		r_items.push_back(item);

		if (p_pairs) {
			if (!_expect_token(tk, TK_COLON, "Expected ':'")) {
				return false;
			}
			ENode *value = _parse_expression();
			if (!value) {
				return false;
			}
			r_items.push_back(value);
		}

		cofs = read_position;
		_get_token(tk);
		if (error_set) {
			return false;
		}
		if (tk.type == TK_COMMA) {
			// Another item, or the close after a trailing comma.
		} else if (tk.type == p_close) {
			read_position = cofs;
		} else {
			_set_error(p_expected);
			return false;
		}
	}
}

// Reads an argument list after its '(' up to and including the ')'.
bool Expression::_parse_arguments(Vector<ENode *> &r_arguments) {
	return _parse_list(TK_PARENTHESIS_CLOSE, "Expected ',' or ')'", false, r_arguments);
}

// A bare word: a method of the base object when '(' follows (input names
// never apply to calls), else an input, else a property of the base object.
Expression::ENode *Expression::_parse_identifier(const String &p_word) {
	const int cofs = read_position;
	Token tk;
	_get_token(tk);
	if (error_set) {
		return nullptr;
	}
	if (tk.type == TK_PARENTHESIS_OPEN) {
		CallNode *func_call = _alloc_node<CallNode>();
		func_call->method = p_word;
		func_call->base = _alloc_node<SelfNode>();
		if (!_parse_arguments(func_call->arguments)) {
			return nullptr;
		}
		return func_call;
	}
	read_position = cofs;

	const int input_index = input_names.find(p_word);
	if (input_index != -1) {
		InputNode *input = _alloc_node<InputNode>();
		input->index = input_index;
		return input;
	}
	NamedIndexNode *index = _alloc_node<NamedIndexNode>();
	index->base = _alloc_node<SelfNode>();
	index->name = p_word;
	return index;
}

Expression::ENode *Expression::_parse_builtin_call(BuiltinFunc p_func) {
	Token tk;
	if (!_expect_token(tk, TK_PARENTHESIS_OPEN, "Expected '('")) {
		return nullptr;
	}

	BuiltinFuncNode *bifunc = _alloc_node<BuiltinFuncNode>();
	bifunc->func = p_func;
	if (!_parse_arguments(bifunc->arguments)) {
		return nullptr;
	}

	const int expected_args = get_func_argument_count(p_func);
	if (bifunc->arguments.size() != expected_args) {
		_set_error("Builtin func '" + get_func_name(p_func) + "' expects " + itos(expected_args) + " arguments.");
		return nullptr;
	}
	return bifunc;
}

Expression::ENode *Expression::_parse_constructor(Variant::Type p_type) {
	Token tk;
	if (!_expect_token(tk, TK_PARENTHESIS_OPEN, "Expected '('")) {
		return nullptr;
	}

	ConstructorNode *constructor = _alloc_node<ConstructorNode>();
	constructor->data_type = p_type;
	if (!_parse_arguments(constructor->arguments)) {
		return nullptr;
	}
	return constructor;
}

// An operand that starts with p_token (already read), without its postfix
// forms.
Expression::ENode *Expression::_parse_operand(const Token &p_token) {
	switch (p_token.type) {
		case TK_CURLY_BRACKET_OPEN: {
			DictionaryNode *dn = _alloc_node<DictionaryNode>();
			return _parse_list(TK_CURLY_BRACKET_CLOSE, "Expected ',' or '}'", true, dn->entries) ? dn : nullptr;
		}
		case TK_BRACKET_OPEN: {
			ArrayNode *an = _alloc_node<ArrayNode>();
			return _parse_list(TK_BRACKET_CLOSE, "Expected ',' or ']'", false, an->elements) ? an : nullptr;
		}
		case TK_PARENTHESIS_OPEN: {
			// No node stands for the parentheses.
			ENode *inner = _parse_expression();
			if (!inner) {
				return nullptr;
			}
			Token tk;
			return _expect_token(tk, TK_PARENTHESIS_CLOSE, "Expected ')'") ? inner : nullptr;
		}
		case TK_IDENTIFIER:
			return _parse_identifier(p_token.value);
		case TK_BUILTIN_FUNC:
			return _parse_builtin_call(BuiltinFunc(int(p_token.value)));
		case TK_SELF:
			return _alloc_node<SelfNode>();
		case TK_CONSTANT: {
			ConstantNode *constant = _alloc_node<ConstantNode>();
			constant->value = p_token.value;
			return constant;
		}
		case TK_BASIC_TYPE:
			return _parse_constructor(Variant::Type(int(p_token.value)));
		case TK_INPUT: {
			InputNode *input = _alloc_node<InputNode>();
			input->index = int(p_token.value);
			return input;
		}
		default:
			_set_error("Expected expression.");
			return nullptr;
	}
}

// '[' index ']' after p_base, the '[' already read.
Expression::ENode *Expression::_parse_index(ENode *p_base) {
	IndexNode *index = _alloc_node<IndexNode>();
	ENode *what = _parse_expression();
	if (!what) {
		return nullptr;
	}
	index->base = p_base;
	index->index = what;

	Token tk;
	return _expect_token(tk, TK_BRACKET_CLOSE, "Expected ']' at end of index.") ? index : nullptr;
}

// '.' name, or '.' name '(' arguments ')', after p_base, the '.' already read.
Expression::ENode *Expression::_parse_member(ENode *p_base) {
	Token tk;
	if (!_expect_token(tk, TK_IDENTIFIER, "Expected identifier after '.'")) {
		return nullptr;
	}
	const StringName identifier = String(tk.value);

	const int cofs = read_position;
	_get_token(tk);
	if (error_set) {
		return nullptr;
	}
	if (tk.type == TK_PARENTHESIS_OPEN) {
		CallNode *func_call = _alloc_node<CallNode>();
		func_call->method = identifier;
		func_call->base = p_base;
		if (!_parse_arguments(func_call->arguments)) {
			return nullptr;
		}
		return func_call;
	}
	read_position = cofs;
	NamedIndexNode *index = _alloc_node<NamedIndexNode>();
	index->base = p_base;
	index->name = identifier;
	return index;
}

// The postfix forms that follow an operand, left to right: indexing, named
// access and method calls.
Expression::ENode *Expression::_parse_postfix(ENode *p_operand) {
	ENode *expr = p_operand;
	Token tk;
	while (expr) {
		const int cofs = read_position;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}
		if (tk.type == TK_BRACKET_OPEN) {
			expr = _parse_index(expr);
		} else if (tk.type == TK_PERIOD) {
			expr = _parse_member(expr);
		} else {
			read_position = cofs;
			break;
		}
	}
	return expr;
}

// One level's operands and binary operators, alternately, into its working
// list; prefix operators go in front of their operand.
bool Expression::_parse_operator_chain(LocalVector<ParseEntry> &r_entries) {
	Token tk;
	while (true) {
		_get_token(tk);
		if (error_set) {
			return false;
		}

		ParseEntry e;
		e.op = _prefix_operator(tk.type);
		if (e.op != Variant::OP_MAX) {
			e.is_op = true;
			r_entries.push_back(e);
			continue; // Its operand follows at once.
		}

		e.node = _parse_postfix(_parse_operand(tk));
		if (!e.node) {
			return false;
		}
		r_entries.push_back(e);

		// A binary operator continues the level; anything else ends it.
		const int cofs = read_position;
		_get_token(tk);
		if (error_set) {
			return false;
		}
		const Variant::Operator op = _binary_operator(tk.type);
		if (op == Variant::OP_MAX) {
			read_position = cofs;
			return true;
		}
		ParseEntry binary;
		binary.is_op = true;
		binary.op = op;
		r_entries.push_back(binary);
	}
}

void Expression::_unlink_entry(LocalVector<ParseEntry> &r_entries, int p_index) {
	ParseEntry &e = r_entries[p_index];
	if (e.prev != -1) {
		r_entries[e.prev].next = e.next;
	}
	if (e.next != -1) {
		r_entries[e.next].prev = e.prev;
	}
}

// Applies the prefix operator at p_op and those between it and its operand,
// from the innermost outward.
bool Expression::_reduce_prefix(LocalVector<ParseEntry> &r_entries, int p_op, int &r_remaining) {
	int expr_pos = p_op;
	while (r_entries[expr_pos].is_op) {
		expr_pos = r_entries[expr_pos].next;
		if (expr_pos == -1) {
			_set_error("Unexpected end of expression...");
			return false;
		}
	}

	int i = r_entries[expr_pos].prev;
	while (true) {
		const int operand = r_entries[i].next;
		OperatorNode *op = _alloc_node<OperatorNode>();
		op->op = r_entries[i].op;
		op->operands[0] = r_entries[operand].node;
		op->operands[1] = nullptr;
		r_entries[i].is_op = false;
		r_entries[i].node = op;
		_unlink_entry(r_entries, operand);
		r_remaining--;
		if (i == p_op) {
			return true;
		}
		i = r_entries[i].prev;
	}
}

// Reduces a level's working list by priority: the tightest-binding operator
// first, the leftmost among equals. The entries form a linked list and each
// priority keeps its operators in list order, so every step finds its
// operator and drops entries at once: a long chain such as 1+1+...+1 or
// - - ... - 1 costs linear time instead of a scan and a shift per step.
// The internal consistency failures are told apart for the caller, which
// reports them.
Expression::Reduction Expression::_reduce(LocalVector<ParseEntry> &r_entries) {
	const int count = int(r_entries.size());
	LocalVector<int> by_priority[PRIORITY_COUNT];
	int bucket_head[PRIORITY_COUNT] = {};
	for (int i = 0; i < count; i++) {
		ParseEntry &e = r_entries[i];
		e.prev = i - 1;
		e.next = i + 1 < count ? i + 1 : -1;
		if (!e.is_op) {
			continue;
		}
		if (!_operator_priority(e.op, e.priority, e.unary)) {
			_set_error("Parser bug, invalid operator in expression: " + itos(e.op));
			return REDUCTION_FAILED;
		}
		by_priority[e.priority].push_back(i);
	}

	// The first entry is never dropped: only entries with a predecessor are.
	int remaining = count;
	while (remaining > 1) {
		int next_op = -1;
		for (int p = 0; p < PRIORITY_COUNT && next_op == -1; p++) {
			LocalVector<int> &bucket = by_priority[p];
			while (bucket_head[p] < int(bucket.size()) && !r_entries[bucket[bucket_head[p]]].is_op) {
				bucket_head[p]++; // Already used as a prefix operator.
			}
			if (bucket_head[p] < int(bucket.size())) {
				next_op = bucket[bucket_head[p]++];
			}
		}

		if (next_op == -1) {
			_set_error("Yet another parser bug....");
			return REDUCTION_NO_OPERATOR;
		}

		if (r_entries[next_op].unary) {
			if (!_reduce_prefix(r_entries, next_op, remaining)) {
				return REDUCTION_FAILED;
			}
			continue;
		}

		const int left = r_entries[next_op].prev;
		const int right = r_entries[next_op].next;
		if (left == -1 || right == -1) {
			_set_error("Parser bug...");
			return REDUCTION_NO_NEIGHBOUR;
		}
		if (r_entries[left].is_op) {
			_set_error("Parser bug...");
			return REDUCTION_OPERATOR_ON_LEFT;
		}
		if (r_entries[right].is_op) {
			// The operator on the right is a prefix operator of a lower
			// priority (1 + not 2): it has not been reduced yet.
			_set_error("Unexpected two consecutive operators.");
			return REDUCTION_FAILED;
		}

		OperatorNode *op = _alloc_node<OperatorNode>();
		op->op = r_entries[next_op].op;
		op->operands[0] = r_entries[left].node;
		op->operands[1] = r_entries[right].node;

		r_entries[left].node = op;
		r_entries[next_op].is_op = false;
		_unlink_entry(r_entries, next_op);
		_unlink_entry(r_entries, right);
		remaining -= 2;
	}
	return REDUCTION_DONE;
}

// One level of the grammar: operands joined by binary operators, reduced by
// priority into one tree.
Expression::ENode *Expression::_parse_expression() {
	RecursionGuard guard(parse_levels);
	if (parse_levels.depth > MAX_DEPTH) {
		_set_error("Expression is nested too deeply.");
		return nullptr;
	}

	LocalVector<ParseEntry> expression;
	if (!_parse_operator_chain(expression)) {
		return nullptr;
	}

	// The parser's own consistency failures are reported from here, each
	// from its own line.
	switch (_reduce(expression)) {
		case REDUCTION_DONE:
			return expression[0].node;
		case REDUCTION_FAILED:
			return nullptr;
		case REDUCTION_NO_OPERATOR:
			ERR_FAIL_V(nullptr);
		case REDUCTION_NO_NEIGHBOUR:
			ERR_FAIL_V(nullptr);
		case REDUCTION_OPERATOR_ON_LEFT:
			ERR_FAIL_V(nullptr);
	}
	return nullptr;
}

// The depth of the tree, walked with an explicit stack so that a deep
// tree cannot exhaust the native one.
int Expression::_tree_depth(const ENode *p_root) const {
	struct Item {
		const ENode *node;
		int depth;
	};
	LocalVector<Item> stack;
	stack.push_back({ p_root, 1 });
	auto push_all = [&stack](const Vector<ENode *> &p_children, int p_depth) {
		for (int i = 0; i < p_children.size(); i++) {
			stack.push_back({ p_children[i], p_depth });
		}
	};
	int max_depth = 0;

	while (!stack.empty()) {
		const Item item = stack[stack.size() - 1];
		stack.remove(stack.size() - 1);
		if (!item.node) {
			continue;
		}
		if (item.depth > max_depth) {
			max_depth = item.depth;
		}
		const int d = item.depth + 1;
		switch (item.node->type) {
			case ENode::TYPE_INPUT:
			case ENode::TYPE_CONSTANT:
			case ENode::TYPE_SELF:
				break;
			case ENode::TYPE_OPERATOR: {
				const OperatorNode *n = static_cast<const OperatorNode *>(item.node);
				stack.push_back({ n->operands[0], d });
				stack.push_back({ n->operands[1], d });
			} break;
			case ENode::TYPE_INDEX: {
				const IndexNode *n = static_cast<const IndexNode *>(item.node);
				stack.push_back({ n->base, d });
				stack.push_back({ n->index, d });
			} break;
			case ENode::TYPE_NAMED_INDEX: {
				stack.push_back({ static_cast<const NamedIndexNode *>(item.node)->base, d });
			} break;
			case ENode::TYPE_ARRAY: {
				push_all(static_cast<const ArrayNode *>(item.node)->elements, d);
			} break;
			case ENode::TYPE_DICTIONARY: {
				push_all(static_cast<const DictionaryNode *>(item.node)->entries, d);
			} break;
			case ENode::TYPE_CONSTRUCTOR: {
				push_all(static_cast<const ConstructorNode *>(item.node)->arguments, d);
			} break;
			case ENode::TYPE_BUILTIN_FUNC: {
				push_all(static_cast<const BuiltinFuncNode *>(item.node)->arguments, d);
			} break;
			case ENode::TYPE_CALL: {
				const CallNode *n = static_cast<const CallNode *>(item.node);
				stack.push_back({ n->base, d });
				push_all(n->arguments, d);
			} break;
		}
	}
	return max_depth;
}

void Expression::_free_nodes() {
	while (nodes) {
		ENode *next = nodes->next;
		memdelete(nodes);
		nodes = next;
	}
	root = nullptr;
}

Error Expression::parse(const String &p_expression, const Vector<String> &p_input_names) {
	// A call made by the running tree (on a base object that is this
	// expression) would free the tree under it.
	ERR_FAIL_COND_V_MSG(executing > 0, ERR_BUSY, "Can't parse an expression while it is executing.");
	_free_nodes();

	error_text = "";
	error_set = false;
	read_position = 0;
	parse_levels = RecursionGuard::Stack();
	expression = p_expression;
	input_names = p_input_names;

	root = _parse_expression();
	if (!error_set && root && _tree_depth(root) > MAX_DEPTH) {
		_set_error("Expression is nested too deeply.");
	}
	if (error_set) {
		_free_nodes();
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

// --- evaluator ---

namespace {

// Argument values of one call: on the stack for the usual few, on the heap
// past that.
struct ArgumentBuffer {
	static const int FIXED = 8;
	Variant fixed_values[FIXED];
	const Variant *fixed_pointers[FIXED];
	LocalVector<Variant> heap_values;
	LocalVector<const Variant *> heap_pointers;
	Variant *values = fixed_values;
	const Variant **pointers = fixed_pointers;

	explicit ArgumentBuffer(int p_count) {
		if (p_count > FIXED) {
			heap_values.resize(p_count);
			heap_pointers.resize(p_count);
			values = heap_values.ptr();
			pointers = heap_pointers.ptr();
		}
	}
};

} // namespace

// The value of a constant node, read in place (the tree does not change
// while it runs); null for any other node.
static _FORCE_INLINE_ const Variant *_constant_value(const Expression::ENode *p_node) {
	return p_node->type == Expression::ENode::TYPE_CONSTANT ? &static_cast<const Expression::ConstantNode *>(p_node)->value : nullptr;
}

bool Expression::_execute_arguments(const Array &p_inputs, Object *p_instance, const Vector<ENode *> &p_nodes, Variant *r_values, const Variant **r_pointers, String &r_error_str) {
	const int count = p_nodes.size();
	for (int i = 0; i < count; i++) {
		const Variant *constant = _constant_value(p_nodes[i]);
		if (constant) {
			r_pointers[i] = constant;
			continue;
		}
		if (_execute(p_inputs, p_instance, p_nodes[i], r_values[i], r_error_str)) {
			return true;
		}
		r_pointers[i] = &r_values[i];
	}
	return false;
}

bool Expression::_execute_constructor(const Array &p_inputs, Object *p_instance, const ConstructorNode *p_node, Variant &r_ret, String &r_error_str) {
	const int count = p_node->arguments.size();
	ArgumentBuffer args(count);
	if (_execute_arguments(p_inputs, p_instance, p_node->arguments, args.values, args.pointers, r_error_str)) {
		return true;
	}

	Variant::CallError ce;
	r_ret = Variant::construct(p_node->data_type, args.pointers, count, ce, true);
	if (ce.error != Variant::CallError::CALL_OK) {
		r_error_str = vformat(RTR("Invalid arguments to construct '%s'"), Variant::get_type_name(p_node->data_type));
		return true;
	}
	return false;
}

bool Expression::_execute_builtin(const Array &p_inputs, Object *p_instance, const BuiltinFuncNode *p_node, Variant &r_ret, String &r_error_str) {
	ArgumentBuffer args(p_node->arguments.size());
	if (_execute_arguments(p_inputs, p_instance, p_node->arguments, args.values, args.pointers, r_error_str)) {
		return true;
	}

	Variant::CallError ce;
	exec_func(p_node->func, args.pointers, &r_ret, ce, r_error_str);
	if (ce.error != Variant::CallError::CALL_OK) {
		r_error_str = "Builtin Call Failed. " + r_error_str;
		return true;
	}
	return false;
}

bool Expression::_execute_call(const Array &p_inputs, Object *p_instance, const CallNode *p_node, Variant &r_ret, String &r_error_str) {
	const bool on_base = p_node->base->type == ENode::TYPE_SELF;
	Variant base;
	if (on_base) {
		if (!p_instance) {
			r_error_str = RTR("self can't be used because instance is null (not passed)");
			return true;
		}
	} else if (_execute(p_inputs, p_instance, p_node->base, base, r_error_str)) {
		return true;
	}

	const int count = p_node->arguments.size();
	ArgumentBuffer args(count);
	if (_execute_arguments(p_inputs, p_instance, p_node->arguments, args.values, args.pointers, r_error_str)) {
		return true;
	}

	Variant::CallError ce;
	if (on_base) {
		r_ret = p_instance->call(p_node->method, args.pointers, count, ce);
	} else {
		r_ret = base.call(p_node->method, args.pointers, count, ce);
	}
	if (ce.error != Variant::CallError::CALL_OK) {
		r_error_str = vformat(RTR("On call to '%s':"), String(p_node->method));
		return true;
	}
	return false;
}

bool Expression::_execute(const Array &p_inputs, Object *p_instance, const ENode *p_node, Variant &r_ret, String &r_error_str) {
	switch (p_node->type) {
		case ENode::TYPE_INPUT: {
			const InputNode *in = static_cast<const InputNode *>(p_node);
			if (in->index < 0 || in->index >= p_inputs.size()) {
				r_error_str = vformat(RTR("Invalid input %d (not passed) in expression"), in->index);
				return true;
			}
			r_ret = p_inputs[in->index];
		} break;
		case ENode::TYPE_CONSTANT: {
			r_ret = static_cast<const ConstantNode *>(p_node)->value;
		} break;
		case ENode::TYPE_SELF: {
			if (!p_instance) {
				r_error_str = RTR("self can't be used because instance is null (not passed)");
				return true;
			}
			r_ret = p_instance;
		} break;
		case ENode::TYPE_OPERATOR: {
			const OperatorNode *op = static_cast<const OperatorNode *>(p_node);

			// Constants are read in place; everything else is evaluated into
			// a temporary.
			Variant a;
			const Variant *pa = _constant_value(op->operands[0]);
			if (!pa) {
				if (_execute(p_inputs, p_instance, op->operands[0], a, r_error_str)) {
					return true;
				}
				pa = &a;
			}
			Variant b;
			const Variant *pb = &b;
			if (op->operands[1]) {
				pb = _constant_value(op->operands[1]);
				if (!pb) {
					if (_execute(p_inputs, p_instance, op->operands[1], b, r_error_str)) {
						return true;
					}
					pb = &b;
				}
			}

			bool valid = true;
			Variant::evaluate(op->op, *pa, *pb, r_ret, valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid operands to operator %s, %s and %s."), Variant::get_operator_name(op->op), Variant::get_type_name(pa->get_type()), Variant::get_type_name(pb->get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_INDEX: {
			const IndexNode *index = static_cast<const IndexNode *>(p_node);

			Variant base;
			if (_execute(p_inputs, p_instance, index->base, base, r_error_str)) {
				return true;
			}
			Variant idx;
			if (_execute(p_inputs, p_instance, index->index, idx, r_error_str)) {
				return true;
			}

			bool valid = false;
			r_ret = base.get(idx, &valid);
			if (!valid) {
				r_error_str = vformat(RTR("Invalid index of type %s for base type %s"), Variant::get_type_name(idx.get_type()), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_NAMED_INDEX: {
			const NamedIndexNode *index = static_cast<const NamedIndexNode *>(p_node);

			bool valid = false;
			Variant::Type base_type;
			if (index->base->type == ENode::TYPE_SELF) {
				// A property of the base object, asked of the object itself.
				if (!p_instance) {
					r_error_str = RTR("self can't be used because instance is null (not passed)");
					return true;
				}
				base_type = Variant::OBJECT;
				r_ret = p_instance->get(index->name, &valid);
			} else {
				Variant base;
				if (_execute(p_inputs, p_instance, index->base, base, r_error_str)) {
					return true;
				}
				base_type = base.get_type();
				r_ret = base.get_named(index->name, &valid);
			}
			if (!valid) {
				r_error_str = vformat(RTR("Invalid named index '%s' for base type %s"), String(index->name), Variant::get_type_name(base_type));
				return true;
			}
		} break;
		case ENode::TYPE_ARRAY: {
			const ArrayNode *array = static_cast<const ArrayNode *>(p_node);

			Array arr;
			arr.resize(array->elements.size());
			for (int i = 0; i < array->elements.size(); i++) {
				if (_execute(p_inputs, p_instance, array->elements[i], arr[i], r_error_str)) {
					return true;
				}
			}
			r_ret = arr;
		} break;
		case ENode::TYPE_DICTIONARY: {
			const DictionaryNode *dictionary = static_cast<const DictionaryNode *>(p_node);

			Dictionary d;
			for (int i = 0; i + 1 < dictionary->entries.size(); i += 2) {
				Variant key;
				if (_execute(p_inputs, p_instance, dictionary->entries[i + 0], key, r_error_str)) {
					return true;
				}
				Variant value;
				if (_execute(p_inputs, p_instance, dictionary->entries[i + 1], value, r_error_str)) {
					return true;
				}
				d[key] = value;
			}
			r_ret = d;
		} break;
		case ENode::TYPE_CONSTRUCTOR: {
			return _execute_constructor(p_inputs, p_instance, static_cast<const ConstructorNode *>(p_node), r_ret, r_error_str);
		}
		case ENode::TYPE_BUILTIN_FUNC: {
			return _execute_builtin(p_inputs, p_instance, static_cast<const BuiltinFuncNode *>(p_node), r_ret, r_error_str);
		}
		case ENode::TYPE_CALL: {
			return _execute_call(p_inputs, p_instance, static_cast<const CallNode *>(p_node), r_ret, r_error_str);
		}
	}
	return false;
}

Variant Expression::execute(const Array &p_inputs, Object *p_base, bool p_show_error) {
	ERR_FAIL_COND_V_MSG(error_set, Variant(), "There was previously a parse error: " + error_text + ".");

	execute_failed = false;
	Variant output;
	String error_txt;
	executing++;
	const bool err = _execute(p_inputs, p_base, root, output, error_txt);
	executing--;
	if (err) {
		execute_failed = true;
		error_text = error_txt;
		ERR_FAIL_COND_V_MSG(p_show_error, Variant(), error_text);
	}

	return output;
}

bool Expression::has_execute_failed() const {
	return execute_failed;
}

String Expression::get_error_text() const {
	return error_text;
}

Expression::~Expression() {
	_free_nodes();
}

void Expression::_bind_methods() {
	ClassDB::bind_method(D_METHOD("parse", "expression", "input_names"), &Expression::parse, DEFVAL(Vector<String>()));
	ClassDB::bind_method(D_METHOD("execute", "inputs", "base_instance", "show_error"), &Expression::execute, DEFVAL(Array()), DEFVAL(Variant()), DEFVAL(true));
	ClassDB::bind_method(D_METHOD("has_execute_failed"), &Expression::has_execute_failed);
	ClassDB::bind_method(D_METHOD("get_error_text"), &Expression::get_error_text);
}
