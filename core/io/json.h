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

// --- script-facing side ---

// The whole outcome of one parse for scripts. Scripts may also make and fill
// one themselves; the setters store what they are given.
class JSONParseResult : public Reference {
	QNCLASS(JSONParseResult, Reference);

	friend class _JSON;

	Error error = OK;
	String error_string;
	int error_line = -1;
	Variant result;

protected:
	static void _bind_methods();

public:
	void set_error(Error p_error);
	Error get_error() const;
	void set_error_string(const String &p_error_string);
	String get_error_string() const;
	void set_error_line(int p_error_line);
	int get_error_line() const;
	void set_result(const Variant &p_result);
	Variant get_result() const;

	JSONParseResult() {}
};

// The script singleton "JSON": the engine's JSON writer and reader for
// scripts. Start-up makes the one instance and registers it.
class _JSON : public Object {
	QNCLASS(_JSON, Object);

protected:
	static void _bind_methods();
	static _JSON *singleton;

public:
	static _JSON *get_singleton() { return singleton; }

	String print(const Variant &p_value, const String &p_indent = "", bool p_sort_keys = false);
	// Never null: a failure is in the result's fields (and printed).
	Ref<JSONParseResult> parse(const String &p_json);

	_JSON();
	~_JSON() override;
};

#endif // JSON_H
