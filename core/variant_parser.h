#ifndef VARIANT_PARSER_H
#define VARIANT_PARSER_H

#include "core/error_list.h"
#include "core/map.h"
#include "core/ref_ptr.h"
#include "core/ustring.h"
#include "core/variant.h"

class FileAccess;

// Reader of the engine's text form of values and of the bracketed tags and
// key = value lines of its text files. Every operation is static and keeps
// its state in the caller's stream, line counter and error text, so a caller
// drives a whole file by calling it again on the same stream.
class VariantParser {
public:
	// A character source. `pushed_back` holds the one character a read took
	// too far (0 when empty); the tokenizer and the line reader empty it
	// before they call get_char(), which never looks at it.
	struct Stream {
		CharType pushed_back = 0;

		// The next character, 0 at the end of input.
		virtual CharType get_char() = 0;
		// True when the characters are the bytes of UTF-8 text.
		virtual bool is_utf8() const = 0;
		// True once a read has gone past the end.
		virtual bool is_eof() const = 0;

		virtual ~Stream() {}
	};

	// Bytes of an open file that the stream does not own.
	struct StreamFile : public Stream {
		FileAccess *file = nullptr;

		CharType get_char() override;
		bool is_utf8() const override { return true; }
		bool is_eof() const override;

		StreamFile(FileAccess *p_file = nullptr)
		    : file(p_file) {}
	};

	// The characters of a String. The end is reported only after one read
	// has returned the terminating 0, as a file does.
	struct StreamString : public Stream {
		String text;
		int32_t position = 0;

		CharType get_char() override;
		bool is_utf8() const override { return false; }
		bool is_eof() const override { return position > text.length(); }

		StreamString() {}
		StreamString(const String &p_text)
		    : text(p_text) {}
	};

	typedef Error (*ResourceParseFunc)(void *p_user_data, Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err_str);

	// The owner's handlers of the resource forms; any may be null. A handler
	// is called with the stream just after the form's "(" and must read the
	// arguments and the closing ")" itself.
	struct ResourceParser {
		void *user_data = nullptr;
		ResourceParseFunc on_resource = nullptr;     // Resource( ... )
		ResourceParseFunc on_ext_resource = nullptr; // ExtResource( ... )
		ResourceParseFunc on_sub_resource = nullptr; // SubResource( ... )
	};

	enum TokenKind {
		TT_CURLY_OPEN,
		TT_CURLY_CLOSE,
		TT_SQUARE_OPEN,
		TT_SQUARE_CLOSE,
		TT_PAREN_OPEN,
		TT_PAREN_CLOSE,
		TT_IDENTIFIER,
		TT_STRING,
		TT_NUMBER,
		TT_COLOR,
		TT_COLON,
		TT_COMMA,
		TT_PERIOD,
		TT_EQUAL,
		TT_EOF,
		TT_ERROR,
		TT_MAX
	};

	struct Token {
		TokenKind kind = TT_EOF;
		Variant value;
	};

	struct Tag {
		String name;
		Map<String, Variant> fields;
	};

	// Display names of the token kinds, used in messages.
	static const char *tk_name[TT_MAX];

	// Nested values ([, {, constructor forms) deeper than this are refused,
	// so that hostile text cannot exhaust the stack.
	enum {
		MAX_NESTING_DEPTH = 512
	};

	static Error get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str);
	// Reads one value whose first token is already in r_token.
	static Error parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser = nullptr);
	// Reads one token and then one value; ERR_FILE_EOF when the input holds
	// nothing. Text after the value is not read.
	static Error parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser = nullptr);
	static Error parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
	// The line reader: the next tag (r_assign left empty) or the next
	// key = value assignment; ERR_FILE_EOF at the end of input. When given,
	// r_quoted_key tells whether the key was written between double quotes,
	// for files whose bare keys carry a meaning of their own.
	static Error parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false, bool *r_quoted_key = nullptr);

	// The numeric argument list of a constructor form: "(" numbers ")".
	template <class T>
	static Error read_construct_args(Stream *p_stream, Vector<T> &r_construct, int &r_line, String &r_err_str);

private:
	static Error _parse_tag(Token &r_token, Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag);
	static Error _parse_dictionary(Dictionary &r_dict, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_array(Array &r_array, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);

	// The constructor forms (identifier already read); false when the
	// identifier names none of them.
	static bool _parse_construct_form(const String &p_id, Variant &r_value, Error &r_error, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_object(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_resource(const String &p_id, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser);
	static Error _parse_input_event(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str);
};

#endif // VARIANT_PARSER_H
