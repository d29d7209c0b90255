#ifndef JSON_H
#define JSON_H

#include "core/error_list.h"
#include "core/reference.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/variant.h"

class Array;
class Dictionary;

// JSON text to and from values. The dialect is lenient: trailing commas,
// unknown escapes (taken as the character itself) and leading zeros are
// accepted, and every number reads as a REAL. Stateless; any number of
// threads may print and parse at once.
class JSON {
	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_IDENTIFIER,
		TK_STRING,
		TK_NUMBER,
		TK_COLON,
		TK_COMMA,
		TK_EOF,
		TK_MAX
	};

	// The text (STRING) of string and identifier tokens, the number (REAL)
	// of number tokens, nothing for the others.
	struct Token {
		TokenType type = TK_EOF;
		Variant value;
	};

	// The names parse errors give the token kinds.
	static const char *tk_name[TK_MAX];

	// The text being built by one print call.
	struct PrintBuffer;
	// The containers whose printing is under way, innermost last.
	struct PrintMarkers;

	// Appends the text of one value at nesting level p_cur_indent. p_markers
	// holds the containers whose printing is under way. Returns the text to
	// put in place of a container met again inside itself (after reporting
	// it), otherwise an empty String.
	static String _print_var(const Variant &p_var, const String &p_indent, int p_cur_indent, bool p_sort_keys, PrintMarkers &p_markers, PrintBuffer &r_out);
	// The elements of an array that is not under way already.
	static void _print_array(const Array &p_array, const String &p_indent, int p_cur_indent, bool p_sort_keys, PrintMarkers &p_markers, PrintBuffer &r_out);

	static Error _get_token(const CharType *p_str, int &index, int p_len, Token &r_token, int &line, String &r_err_str);
	// p_depth: how many containers enclose the value.
	static Error _parse_value(Variant &value, Token &token, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str);
	static Error _parse_array(Array &array, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str);
	static Error _parse_object(Dictionary &object, const CharType *p_str, int &index, int p_len, int &line, int p_depth, String &r_err_str);

public:
	// How many arrays and objects may enclose one another in a parsed text;
	// deeper input fails with "Values nested more than 512 levels deep."
	// instead of exhausting the stack.
	enum {
		MAX_NESTING_DEPTH = 512
	};

	// The JSON text of a value; an empty indent gives compact text, any
	// other puts each element on its own line. With p_sort_keys, dictionary
	// keys are written in value order, else in the dictionary's own order.
	static String print(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = false);

	// OK, or ERR_PARSE_ERROR with the message in r_err_str (left untouched
	// for an empty text) and in r_err_line the number of line breaks read
	// before the failure. r_ret is assigned only on success (and reset to NIL
	// when text follows a complete value).
	static Error parse(const String &p_json, Variant &r_ret, String &r_err_str, int &r_err_line);
};

#endif // JSON_H
