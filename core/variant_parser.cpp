#include "core/variant_parser.h"

#include "core/array.h"
#include "core/char_utils.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/resource_loader.h"
#include "core/local_vector.h"
#include "core/os/file_access.h"
#include "core/os/keyboard.h"
#include "core/os/memory.h"
#include "core/pool_element.h"
#include "core/recursion_guard.h"
#include "core/reference.h"
#include "core/token_text.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

/*************************************************************************/
/*  Streams                                                              */
/*************************************************************************/

CharType VariantParser::StreamFile::get_char() {
	ERR_FAIL_NULL_V(file, 0);
	return file->get_8();
}

bool VariantParser::StreamFile::is_eof() const {
	ERR_FAIL_NULL_V(file, true);
	return file->eof_reached();
}

CharType VariantParser::StreamString::get_char() {
	const int len = text.length();
	if (position < len) {
		return text.ptr()[position++];
	}
	if (position == len) {
		position++;
	}
	return 0;
}

/*************************************************************************/
/*  Tokenizer                                                            */
/*************************************************************************/

const char *VariantParser::tk_name[TT_MAX] = {
	"'{'",
	"'}'",
	"'['",
	"']'",
	"'('",
	"')'",
	"identifier",
	"string",
	"number",
	"color",
	"':'",
	"','",
	"'.'",
	"'='",
	"EOF",
	"ERROR",
};

namespace {


_FORCE_INLINE_ bool _is_identifier_start(CharType c) {
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Appends the UTF-8 form of a 16-bit code, so that a \u escape read from a
// byte stream survives the decoding of the whole literal.
void _push_utf8(TokenText<char> &r_text, uint32_t p_code) {
	if (p_code < 0x80) {
		r_text.push(char(p_code));
	} else if (p_code < 0x800) {
		r_text.push(char(0xC0 | (p_code >> 6)));
		r_text.push(char(0x80 | (p_code & 0x3F)));
	} else {
		r_text.push(char(0xE0 | (p_code >> 12)));
		r_text.push(char(0x80 | ((p_code >> 6) & 0x3F)));
		r_text.push(char(0x80 | (p_code & 0x3F)));
	}
}

// Decodes the bytes of a literal or tag name read from a byte stream. Bytes
// that are not valid UTF-8 are reported by the decoder and kept, one
// character per byte, so nothing is lost. A leading byte-order mark is text
// here, not a marker to drop.
String _decode_utf8(const char *p_bytes, int p_len) {
	String s;
	if (p_len <= 0) {
		return s;
	}
	const uint8_t *b = (const uint8_t *)p_bytes;
	if (p_len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
		s = String::chr(0xFEFF);
		return s + _decode_utf8(p_bytes + 3, p_len - 3);
	}
	if (!s.parse_utf8(p_bytes, p_len)) {
		return s;
	}
	TokenText<CharType> latin1;
	for (int i = 0; i < p_len && b[i]; i++) {
		latin1.push(CharType(b[i]));
	}
	return String(latin1.data(), latin1.length());
}

// Case-sensitive comparison of an identifier with an ASCII name.
_FORCE_INLINE_ bool _id_is(const CharType *p_id, int p_len, const char *p_name) {
	int i = 0;
	for (; i < p_len; i++) {
		if (!p_name[i] || CharType(p_name[i]) != p_id[i]) {
			return false;
		}
	}
	return p_name[i] == 0;
}

bool _is_keyword(const Variant &p_value, const char *p_name) {
	const String s = p_value;
	return _id_is(s.ptr(), s.length(), p_name);
}

// The identifiers the syntax knows (keywords and constructor forms): their
// tokens share one String each instead of allocating a new one per token.
const char *const known_identifiers[] = {
	"true",
	"false",
	"null",
	"nil",
	"inf",
	"inf_neg",
	"nan",
	"Vector2",
	"Rect2",
	"Vector3",
	"Transform2D",
	"Matrix32",
	"Plane",
	"Quat",
	"AABB",
	"Rect3",
	"Basis",
	"Matrix3",
	"Transform",
	"Color",
	"NodePath",
	"RID",
	"Object",
	"Resource",
	"ExtResource",
	"SubResource",
	"InputEvent",
	"PoolByteArray",
	"PackedByteArray",
	"ByteArray",
	"PoolIntArray",
	"PackedInt32Array",
	"PackedInt64Array",
	"IntArray",
	"PoolRealArray",
	"PackedFloat32Array",
	"PackedFloat64Array",
	"FloatArray",
	"PoolStringArray",
	"PackedStringArray",
	"StringArray",
	"PoolVector2Array",
	"PackedVector2Array",
	"Vector2Array",
	"PoolVector3Array",
	"PackedVector3Array",
	"Vector3Array",
	"PoolColorArray",
	"PackedColorArray",
	"ColorArray",
};

const int KNOWN_IDENTIFIER_COUNT = int(sizeof(known_identifiers) / sizeof(known_identifiers[0]));

struct KnownIdentifiers {
	String names[KNOWN_IDENTIFIER_COUNT];
	KnownIdentifiers() {
		for (int i = 0; i < KNOWN_IDENTIFIER_COUNT; i++) {
			names[i] = String(known_identifiers[i]);
		}
	}
};

const String *_find_known_identifier(const CharType *p_id, int p_len) {
	static const KnownIdentifiers known;
	for (int i = 0; i < KNOWN_IDENTIFIER_COUNT; i++) {
		if (CharType(known_identifiers[i][0]) == p_id[0] && _id_is(p_id, p_len, known_identifiers[i])) {
			return &known.names[i];
		}
	}
	return nullptr;
}

_FORCE_INLINE_ CharType _next_char(VariantParser::Stream *p_stream) {
	if (p_stream->pushed_back) {
		const CharType c = p_stream->pushed_back;
		p_stream->pushed_back = 0;
		return c;
	}
	return p_stream->get_char();
}

} // namespace

static Error _token_error(VariantParser::Token &r_token, String &r_err_str, const char *p_message) {
	r_err_str = p_message;
	r_token.kind = VariantParser::TT_ERROR;
	return ERR_PARSE_ERROR;
}

Error VariantParser::get_token(Stream *p_stream, Token &r_token, int &r_line, String &r_err_str) {
	ERR_FAIL_NULL_V(p_stream, ERR_INVALID_PARAMETER);

	while (true) {
		CharType cchar;
		if (p_stream->pushed_back) {
			cchar = p_stream->pushed_back;
			p_stream->pushed_back = 0;
		} else {
			cchar = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_token.kind = TT_EOF;
				return OK;
			}
		}

		switch (cchar) {
			case '\n': {
				r_line++;
				continue;
			}
			case 0: {
				r_token.kind = TT_EOF;
				return OK;
			}
			case ';': {
				while (true) {
					const CharType ch = p_stream->get_char();
					if (p_stream->is_eof()) {
						r_token.kind = TT_EOF;
						return OK;
					}
					if (ch == '\n') {
						r_line++;
						break;
					}
				}
				continue;
			}
			case '{': {
				r_token.kind = TT_CURLY_OPEN;
				return OK;
			}
			case '}': {
				r_token.kind = TT_CURLY_CLOSE;
				return OK;
			}
			case '[': {
				r_token.kind = TT_SQUARE_OPEN;
				return OK;
			}
			case ']': {
				r_token.kind = TT_SQUARE_CLOSE;
				return OK;
			}
			case '(': {
				r_token.kind = TT_PAREN_OPEN;
				return OK;
			}
			case ')': {
				r_token.kind = TT_PAREN_CLOSE;
				return OK;
			}
			case ':': {
				r_token.kind = TT_COLON;
				return OK;
			}
			case ',': {
				r_token.kind = TT_COMMA;
				return OK;
			}
			case '.': {
				r_token.kind = TT_PERIOD;
				return OK;
			}
			case '=': {
				r_token.kind = TT_EQUAL;
				return OK;
			}
			case '#': {
				TokenText<CharType> color;
				color.push('#');
				while (true) {
					const CharType ch = p_stream->get_char();
					if (_hex_value(ch) < 0) {
						// The end of input ends the colour like any other
						// character; it is not pushed back (0 means empty).
						if (!p_stream->is_eof()) {
							p_stream->pushed_back = ch;
						}
						break;
					}
					color.push(ch);
				}
				r_token.value = Color::html(String(color.data(), color.length()));
				r_token.kind = TT_COLOR;
				return OK;
			}
			case '"': {
				// Bytes of UTF-8 from a byte stream, characters otherwise.
				const bool utf8 = p_stream->is_utf8();
				TokenText<char> bytes;
				TokenText<CharType> chars;
				while (true) {
					CharType ch = p_stream->get_char();
					if (ch == 0) {
						return _token_error(r_token, r_err_str, "Unterminated String");
					}
					if (ch == '"') {
						break;
					}
					if (ch == '\\') {
						const CharType next = p_stream->get_char();
						if (next == 0) {
							return _token_error(r_token, r_err_str, "Unterminated String");
						}
						switch (next) {
							case 'b':
								ch = 8;
								break;
							case 't':
								ch = 9;
								break;
							case 'n':
								ch = 10;
								break;
							case 'f':
								ch = 12;
								break;
							case 'r':
								ch = 13;
								break;
							case 'u': {
								uint32_t code = 0;
								for (int i = 0; i < 4; i++) {
									const CharType h = p_stream->get_char();
									if (h == 0) {
										return _token_error(r_token, r_err_str, "Unterminated String");
									}
									const int v = _hex_value(h);
									if (v < 0) {
										return _token_error(r_token, r_err_str, "Malformed hex constant in string");
									}
									code = (code << 4) | uint32_t(v);
								}
								if (utf8) {
									_push_utf8(bytes, code);
								} else {
									chars.push(CharType(code));
								}
								continue;
							}
							case '\n': {
								r_line++;
								ch = next;
							} break;
							default: {
								ch = next;
							} break;
						}
					} else if (ch == '\n') {
						r_line++;
					}
					if (utf8) {
						bytes.push(char(ch & 0xFF));
					} else {
						chars.push(ch);
					}
				}
				if (utf8) {
					r_token.value = _decode_utf8(bytes.data(), bytes.length());
				} else {
					r_token.value = String(chars.data(), chars.length());
				}
				r_token.kind = TT_STRING;
				return OK;
			}
			default: {
				if (uint32_t(cchar) < 33) {
					continue; // White space and control characters.
				}
				if (cchar == '-' || _is_digit(cchar)) {
					TokenText<CharType> num;
					enum {
						READING_INT,
						READING_DEC,
						READING_EXP,
						READING_DONE
					};
					int reading = READING_INT;
					bool is_float = false;
					bool exp_sign = false;
					bool exp_beg = false;

					CharType c = cchar;
					if (c == '-') {
						num.push('-');
						c = p_stream->get_char();
					}
					while (true) {
						switch (reading) {
							case READING_INT: {
								if (_is_digit(c)) {
									// Stays in the integer part.
								} else if (c == '.') {
									reading = READING_DEC;
									is_float = true;
								} else if (c == 'e') {
									reading = READING_EXP;
									is_float = true;
								} else {
									reading = READING_DONE;
								}
							} break;
							case READING_DEC: {
								if (_is_digit(c)) {
									// Stays in the fraction.
								} else if (c == 'e') {
									reading = READING_EXP;
								} else {
									reading = READING_DONE;
								}
							} break;
							case READING_EXP: {
								if (_is_digit(c)) {
									exp_beg = true;
								} else if ((c == '-' || c == '+') && !exp_sign && !exp_beg) {
									exp_sign = true;
								} else {
									reading = READING_DONE;
								}
							} break;
						}
						if (reading == READING_DONE) {
							break;
						}
						num.push(c);
						c = p_stream->get_char();
					}
					p_stream->pushed_back = c;

					if (is_float) {
						r_token.value = String::to_double(num.data());
					} else {
						r_token.value = String::to_int(num.data(), num.length());
					}
					r_token.kind = TT_NUMBER;
					return OK;
				}
				if (_is_identifier_start(cchar)) {
					TokenText<CharType> id;
					CharType c = cchar;
					while (_is_identifier_start(c) || _is_digit(c)) {
						id.push(c);
						c = p_stream->get_char();
					}
					p_stream->pushed_back = c;
					const String *known = _find_known_identifier(id.data(), id.length());
					if (known) {
						r_token.value = *known;
					} else {
						r_token.value = String(id.data(), id.length());
					}
					r_token.kind = TT_IDENTIFIER;
					return OK;
				}
				return _token_error(r_token, r_err_str, "Unexpected character.");
			}
		}
	}
}

/*************************************************************************/
/*  Values                                                               */
/*************************************************************************/

namespace {

// The nesting depth of the values being read on this thread. It lives here,
// not in the arguments, so that nesting through the resource callbacks
// (which may read values themselves) is counted too.
thread_local RecursionGuard::Stack _value_levels;

} // namespace

static Error _parse_error(String &r_err_str, const String &p_message, Error p_error = ERR_PARSE_ERROR) {
	r_err_str = p_message;
	return p_error;
}

static Error _nesting_error(String &r_err_str) {
	return _parse_error(r_err_str, "Values nested more than " + itos(VariantParser::MAX_NESTING_DEPTH) + " levels deep.");
}

Error VariantParser::parse_value(Token &r_token, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	ERR_FAIL_NULL_V(p_stream, ERR_INVALID_PARAMETER);

	switch (r_token.kind) {
		case TT_STRING:
		case TT_NUMBER:
		case TT_COLOR: {
			r_value = r_token.value;
			return OK;
		}
		case TT_CURLY_OPEN:
		case TT_SQUARE_OPEN:
		case TT_IDENTIFIER: {
			break;
		}
		default: {
			return _parse_error(r_err_str, String("Expected value, got ") + tk_name[r_token.kind] + ".");
		}
	}

	if (r_token.kind == TT_CURLY_OPEN) {
		if (_value_levels.depth >= MAX_NESTING_DEPTH) {
			return _nesting_error(r_err_str);
		}
		RecursionGuard level(_value_levels);
		Dictionary d;
		const Error err = _parse_dictionary(d, p_stream, r_line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}
		r_value = d;
		return OK;
	}
	if (r_token.kind == TT_SQUARE_OPEN) {
		if (_value_levels.depth >= MAX_NESTING_DEPTH) {
			return _nesting_error(r_err_str);
		}
		RecursionGuard level(_value_levels);
		Array a;
		const Error err = _parse_array(a, p_stream, r_line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}
		r_value = a;
		return OK;
	}

	const String id = r_token.value;
	if (id == "true") {
		r_value = true;
	} else if (id == "false") {
		r_value = false;
	} else if (id == "null" || id == "nil") {
		r_value = Variant();
	} else if (id == "inf") {
		r_value = INFINITY;
	} else if (id == "inf_neg") {
		r_value = -INFINITY;
	} else if (id == "nan") {
		r_value = NAN;
	} else {
		Error err = OK;
		if (_parse_construct_form(id, r_value, err, p_stream, r_line, r_err_str, p_res_parser)) {
			return err;
		}
		return _parse_error(r_err_str, "Unexpected identifier: '" + id + "'.");
	}
	return OK;
}

Error VariantParser::_parse_array(Array &r_array, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	Token token;
	bool need_comma = false;

	while (true) {
		if (p_stream->is_eof()) {
			return _parse_error(r_err_str, "Unexpected End of File while parsing array", ERR_FILE_CORRUPT);
		}

		Error err = get_token(p_stream, token, r_line, r_err_str);
		if (err != OK) {
			return err;
		}

		if (token.kind == TT_SQUARE_CLOSE) {
			return OK;
		}

		if (need_comma) {
			if (token.kind != TT_COMMA) {
				return _parse_error(r_err_str, "Expected ','");
			}
			need_comma = false;
			continue;
		}

		Variant v;
		err = parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}
		r_array.push_back(v);
		need_comma = true;
	}
}

Error VariantParser::_parse_dictionary(Dictionary &r_dict, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	bool at_key = true;
	Variant key;
	Token token;
	bool need_comma = false;

	while (true) {
		if (p_stream->is_eof()) {
			return _parse_error(r_err_str, "Unexpected End of File while parsing dictionary", ERR_FILE_CORRUPT);
		}

		if (at_key) {
			Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}

			if (token.kind == TT_CURLY_CLOSE) {
				return OK;
			}

			if (need_comma) {
				if (token.kind != TT_COMMA) {
					return _parse_error(r_err_str, "Expected '}' or ','");
				}
				need_comma = false;
				continue;
			}

			err = parse_value(token, key, p_stream, r_line, r_err_str, p_res_parser);
			if (err) {
				return err;
			}

			err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.kind != TT_COLON) {
				return _parse_error(r_err_str, "Expected ':'");
			}
			at_key = false;
		} else {
			Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}

			Variant v;
			err = parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser);
			if (err) {
				return err;
			}
			r_dict[key] = v;
			need_comma = true;
			at_key = true;
		}
	}
}

Error VariantParser::parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser) {
	ERR_FAIL_NULL_V(p_stream, ERR_INVALID_PARAMETER);

	Token token;
	const Error err = get_token(p_stream, token, r_err_line, r_err_str);
	if (err) {
		return err;
	}
	if (token.kind == TT_EOF) {
		return ERR_FILE_EOF;
	}
	return parse_value(token, r_ret, p_stream, r_err_line, r_err_str, p_res_parser);
}

/*************************************************************************/
/*  Tags and key = value lines                                           */
/*************************************************************************/

Error VariantParser::_parse_tag(Token &r_token, Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	r_tag.fields.clear();

	if (r_token.kind != TT_SQUARE_OPEN) {
		return _parse_error(r_err_str, "Expected '['");
	}

	if (p_simple_tag) {
		// Raw characters up to the first ']': no tokens, escapes or lines.
		const bool utf8 = p_stream->is_utf8();
		TokenText<char> bytes;
		TokenText<CharType> chars;
		while (true) {
			const CharType c = _next_char(p_stream);
			if (p_stream->is_eof()) {
				return _parse_error(r_err_str, "Unexpected EOF while parsing simple tag");
			}
			if (c == ']') {
				break;
			}
			if (utf8) {
				bytes.push(char(c & 0xFF));
			} else {
				chars.push(c);
			}
		}
		const String name = utf8 ? _decode_utf8(bytes.data(), bytes.length()) : String(chars.data(), chars.length());
		r_tag.name = name.strip_edges();
		return OK;
	}

	get_token(p_stream, r_token, r_line, r_err_str);
	if (r_token.kind != TT_IDENTIFIER) {
		return _parse_error(r_err_str, "Expected identifier (tag name)");
	}

	r_tag.name = r_token.value;
	bool parsing_tag = true;

	while (true) {
		if (p_stream->is_eof()) {
			return _parse_error(r_err_str, "Unexpected End of File while parsing tag: " + r_tag.name, ERR_FILE_CORRUPT);
		}

		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind == TT_SQUARE_CLOSE) {
			break;
		}

		if (parsing_tag && r_token.kind == TT_PERIOD) {
			r_tag.name += ".";
			get_token(p_stream, r_token, r_line, r_err_str);
		} else if (parsing_tag && r_token.kind == TT_COLON) {
			r_tag.name += ":";
			get_token(p_stream, r_token, r_line, r_err_str);
		} else {
			parsing_tag = false;
		}

		if (r_token.kind != TT_IDENTIFIER) {
			return _parse_error(r_err_str, "Expected Identifier");
		}

		const String id = r_token.value;

		if (parsing_tag) {
			r_tag.name += id;
			continue;
		}

		get_token(p_stream, r_token, r_line, r_err_str);
		if (r_token.kind != TT_EQUAL) {
			return ERR_PARSE_ERROR; // The error text is left as it was.
		}

		get_token(p_stream, r_token, r_line, r_err_str);
		Variant value;
		const Error err = parse_value(r_token, value, p_stream, r_line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}
		r_tag.fields[id] = value;
	}

	return OK;
}

Error VariantParser::parse_tag(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	ERR_FAIL_NULL_V(p_stream, ERR_INVALID_PARAMETER);

	Token token;
	get_token(p_stream, token, r_line, r_err_str);

	if (token.kind == TT_EOF) {
		return ERR_FILE_EOF;
	}
	if (token.kind != TT_SQUARE_OPEN) {
		return _parse_error(r_err_str, "Expected '['");
	}
	return _parse_tag(token, p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag);
}

Error VariantParser::parse_tag_assign_eof(Stream *p_stream, int &r_line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag, bool *r_quoted_key) {
	ERR_FAIL_NULL_V(p_stream, ERR_INVALID_PARAMETER);

	r_assign = "";
	if (r_quoted_key) {
		*r_quoted_key = false;
	}
	TokenText<CharType> what;

	while (true) {
		const CharType c = _next_char(p_stream);
		if (p_stream->is_eof()) {
			return ERR_FILE_EOF;
		}

		if (c == '[' && what.length() == 0) {
			p_stream->pushed_back = c;
			return parse_tag(p_stream, r_line, r_err_str, r_tag, p_res_parser, p_simple_tag);
		}

		if (c == ';') {
			while (true) {
				const CharType ch = p_stream->get_char();
				if (p_stream->is_eof()) {
					return ERR_FILE_EOF;
				}
				if (ch == '\n') {
					r_line++;
					break;
				}
			}
			continue;
		}

		if (uint32_t(c) < 33) {
			if (c == '\n') {
				r_line++;
			}
			continue;
		}

		if (c == '=') {
			r_assign = String(what.data(), what.length());
			Token token;
			get_token(p_stream, token, r_line, r_err_str);
			return parse_value(token, r_value, p_stream, r_line, r_err_str, p_res_parser);
		}

		if (c == '"') {
			p_stream->pushed_back = c;
			Token token;
			const Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err) {
				return err;
			}
			if (token.kind != TT_STRING) {
				return _parse_error(r_err_str, "Error reading quoted string", ERR_INVALID_DATA);
			}
			// The decoded string replaces the key text collected so far.
			if (r_quoted_key) {
				*r_quoted_key = true;
			}
			const String key = token.value;
			what.clear();
			for (int i = 0; i < key.length(); i++) {
				what.push(key[i]);
			}
			continue;
		}

		what.push(c);
	}
}

/*************************************************************************/
/*  Constructor forms                                                    */
/*************************************************************************/

namespace {

// The argument-list reader behind read_construct_args, collecting into a
// buffer that holds short lists without touching the heap.
template <class T>
Error _read_args(VariantParser::Stream *p_stream, TokenText<T> &r_args, int &r_line, String &r_err_str) {
	typedef VariantParser VP;
	VP::Token token;
	VP::get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != VP::TT_PAREN_OPEN) {
		return _parse_error(r_err_str, "Expected '(' in constructor");
	}

	bool first = true;
	while (true) {
		if (!first) {
			VP::get_token(p_stream, token, r_line, r_err_str);
			if (token.kind == VP::TT_COMMA) {
				// Another element follows.
			} else if (token.kind == VP::TT_PAREN_CLOSE) {
				break;
			} else {
				return _parse_error(r_err_str, "Expected ',' or ')' in constructor");
			}
		}

		VP::get_token(p_stream, token, r_line, r_err_str);
		if (first && token.kind == VP::TT_PAREN_CLOSE) {
			break;
		}

		if (token.kind == VP::TT_NUMBER) {
			r_args.push(T(token.value));
		} else if (token.kind == VP::TT_IDENTIFIER && _is_keyword(token.value, "inf")) {
			r_args.push(T(Variant(INFINITY)));
		} else if (token.kind == VP::TT_IDENTIFIER && _is_keyword(token.value, "inf_neg")) {
			r_args.push(T(Variant(-INFINITY)));
		} else if (token.kind == VP::TT_IDENTIFIER && _is_keyword(token.value, "nan")) {
			r_args.push(T(Variant(NAN)));
		} else {
			return _parse_error(r_err_str, "Expected float in constructor");
		}
		first = false;
	}
	return OK;
}

} // namespace

template <class T>
Error VariantParser::read_construct_args(Stream *p_stream, Vector<T> &r_construct, int &r_line, String &r_err_str) {
	ERR_FAIL_NULL_V(p_stream, ERR_INVALID_PARAMETER);
	TokenText<T> args;
	const Error err = _read_args(p_stream, args, r_line, r_err_str);
	if (err) {
		return err;
	}
	const int base = r_construct.size();
	r_construct.resize(base + args.length());
	T *w = r_construct.ptrw();
	for (int i = 0; i < args.length(); i++) {
		w[base + i] = args.data()[i];
	}
	return OK;
}

template Error VariantParser::read_construct_args<float>(Stream *p_stream, Vector<float> &r_construct, int &r_line, String &r_err_str);
template Error VariantParser::read_construct_args<uint8_t>(Stream *p_stream, Vector<uint8_t> &r_construct, int &r_line, String &r_err_str);
template Error VariantParser::read_construct_args<int32_t>(Stream *p_stream, Vector<int32_t> &r_construct, int &r_line, String &r_err_str);

namespace {

enum ConstructForm {
	FORM_VECTOR2,
	FORM_RECT2,
	FORM_VECTOR3,
	FORM_TRANSFORM2D,
	FORM_PLANE,
	FORM_QUAT,
	FORM_AABB,
	FORM_BASIS,
	FORM_TRANSFORM,
	FORM_COLOR,
	FORM_NODE_PATH,
	FORM_RID,
	FORM_OBJECT,
	FORM_RESOURCE,
	FORM_INPUT_EVENT,
	FORM_POOL_BYTE,
	FORM_POOL_INT,
	FORM_POOL_REAL,
	FORM_POOL_STRING,
	FORM_POOL_VECTOR2,
	FORM_POOL_VECTOR3,
	FORM_POOL_COLOR,
};

struct FormName {
	const char *name;
	ConstructForm form;
	int args; // The argument count of the math forms.
};

// Current names first; the older names are read only.
const FormName form_names[] = {
	{ "Vector2", FORM_VECTOR2, 2 },
	{ "Rect2", FORM_RECT2, 4 },
	{ "Vector3", FORM_VECTOR3, 3 },
	{ "Transform2D", FORM_TRANSFORM2D, 6 },
	{ "Matrix32", FORM_TRANSFORM2D, 6 },
	{ "Plane", FORM_PLANE, 4 },
	{ "Quat", FORM_QUAT, 4 },
	{ "AABB", FORM_AABB, 6 },
	{ "Rect3", FORM_AABB, 6 },
	{ "Basis", FORM_BASIS, 9 },
	{ "Matrix3", FORM_BASIS, 9 },
	{ "Transform", FORM_TRANSFORM, 12 },
	{ "Color", FORM_COLOR, 4 },
	{ "NodePath", FORM_NODE_PATH, 0 },
	{ "RID", FORM_RID, 0 },
	{ "Object", FORM_OBJECT, 0 },
	{ "Resource", FORM_RESOURCE, 0 },
	{ "ExtResource", FORM_RESOURCE, 0 },
	{ "SubResource", FORM_RESOURCE, 0 },
	{ "InputEvent", FORM_INPUT_EVENT, 0 },
	{ "PoolByteArray", FORM_POOL_BYTE, 0 },
	{ "PackedByteArray", FORM_POOL_BYTE, 0 },
	{ "ByteArray", FORM_POOL_BYTE, 0 },
	{ "PoolIntArray", FORM_POOL_INT, 0 },
	{ "PackedInt32Array", FORM_POOL_INT, 0 },
	{ "PackedInt64Array", FORM_POOL_INT, 0 },
	{ "IntArray", FORM_POOL_INT, 0 },
	{ "PoolRealArray", FORM_POOL_REAL, 0 },
	{ "PackedFloat32Array", FORM_POOL_REAL, 0 },
	{ "PackedFloat64Array", FORM_POOL_REAL, 0 },
	{ "FloatArray", FORM_POOL_REAL, 0 },
	{ "PoolStringArray", FORM_POOL_STRING, 0 },
	{ "PackedStringArray", FORM_POOL_STRING, 0 },
	{ "StringArray", FORM_POOL_STRING, 0 },
	{ "PoolVector2Array", FORM_POOL_VECTOR2, 0 },
	{ "PackedVector2Array", FORM_POOL_VECTOR2, 0 },
	{ "Vector2Array", FORM_POOL_VECTOR2, 0 },
	{ "PoolVector3Array", FORM_POOL_VECTOR3, 0 },
	{ "PackedVector3Array", FORM_POOL_VECTOR3, 0 },
	{ "Vector3Array", FORM_POOL_VECTOR3, 0 },
	{ "PoolColorArray", FORM_POOL_COLOR, 0 },
	{ "PackedColorArray", FORM_POOL_COLOR, 0 },
	{ "ColorArray", FORM_POOL_COLOR, 0 },
};

const FormName *_find_form(const String &p_id) {
	const CharType *id = p_id.ptr();
	const int len = p_id.length();
	if (!len) {
		return nullptr;
	}
	for (const FormName &f : form_names) {
		if (CharType(f.name[0]) == id[0] && _id_is(id, len, f.name)) {
			return &f;
		}
	}
	return nullptr;
}

template <class T>
PoolVector<T> _to_pool(const T *p_from, int p_count) {
	PoolVector<T> pool;
	// A pool that cannot be made (the allocator reports it) stays empty.
	if (p_count && pool.resize(p_count) == OK) {
		typename PoolVector<T>::Write w = pool.write();
		for (int i = 0; i < p_count; i++) {
			w[i] = p_from[i];
		}
	}
	return pool;
}

} // namespace

bool VariantParser::_parse_construct_form(const String &p_id, Variant &r_value, Error &r_error, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	const FormName *form = _find_form(p_id);
	if (!form) {
		return false;
	}

	switch (form->form) {
		case FORM_VECTOR2:
		case FORM_RECT2:
		case FORM_VECTOR3:
		case FORM_TRANSFORM2D:
		case FORM_PLANE:
		case FORM_QUAT:
		case FORM_AABB:
		case FORM_BASIS:
		case FORM_TRANSFORM:
		case FORM_COLOR: {
			TokenText<float> args;
			r_error = _read_args(p_stream, args, r_line, r_err_str);
			if (r_error) {
				return true;
			}
			if (args.length() != form->args) {
				r_error = _parse_error(r_err_str, "Expected " + itos(form->args) + " arguments for constructor");
				return true;
			}
			const float *a = args.data();
			switch (form->form) {
				case FORM_VECTOR2:
					r_value = Vector2(a[0], a[1]);
					break;
				case FORM_RECT2:
					r_value = Rect2(a[0], a[1], a[2], a[3]);
					break;
				case FORM_VECTOR3:
					r_value = Vector3(a[0], a[1], a[2]);
					break;
				case FORM_TRANSFORM2D:
					r_value = Transform2D(a[0], a[1], a[2], a[3], a[4], a[5]);
					break;
				case FORM_PLANE:
					r_value = Plane(a[0], a[1], a[2], a[3]);
					break;
				case FORM_QUAT:
					r_value = Quat(a[0], a[1], a[2], a[3]);
					break;
				case FORM_AABB:
					r_value = AABB(Vector3(a[0], a[1], a[2]), Vector3(a[3], a[4], a[5]));
					break;
				case FORM_BASIS:
					r_value = Basis(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
					break;
				case FORM_TRANSFORM:
					r_value = Transform(Basis(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]), Vector3(a[9], a[10], a[11]));
					break;
				default:
					r_value = Color(a[0], a[1], a[2], a[3]);
					break;
			}
			r_error = OK;
			return true;
		}
		case FORM_POOL_BYTE: {
			TokenText<uint8_t> args;
			r_error = _read_args(p_stream, args, r_line, r_err_str);
			if (!r_error) {
				r_value = _to_pool(args.data(), args.length());
			}
			return true;
		}
		case FORM_POOL_INT: {
			TokenText<int32_t> args;
			r_error = _read_args(p_stream, args, r_line, r_err_str);
			if (!r_error) {
				r_value = _to_pool(args.data(), args.length());
			}
			return true;
		}
		case FORM_POOL_REAL: {
			TokenText<float> args;
			r_error = _read_args(p_stream, args, r_line, r_err_str);
			if (!r_error) {
				r_value = _to_pool(args.data(), args.length());
			}
			return true;
		}
		case FORM_POOL_VECTOR2:
		case FORM_POOL_VECTOR3:
		case FORM_POOL_COLOR: {
			TokenText<float> args;
			r_error = _read_args(p_stream, args, r_line, r_err_str);
			if (r_error) {
				return true;
			}
			const float *a = args.data();
			if (form->form == FORM_POOL_VECTOR2) {
				// Numbers left over after the last whole element are ignored.
				PoolVector<Vector2> pool;
				const int n = args.length() / 2;
				if (n && pool.resize(n) == OK) {
					PoolVector<Vector2>::Write w = pool.write();
					for (int i = 0; i < n; i++) {
						w[i] = Vector2(a[i * 2 + 0], a[i * 2 + 1]);
					}
				}
				r_value = pool;
			} else if (form->form == FORM_POOL_VECTOR3) {
				PoolVector<Vector3> pool;
				const int n = args.length() / 3;
				if (n && pool.resize(n) == OK) {
					PoolVector<Vector3>::Write w = pool.write();
					for (int i = 0; i < n; i++) {
						w[i] = Vector3(a[i * 3 + 0], a[i * 3 + 1], a[i * 3 + 2]);
					}
				}
				r_value = pool;
			} else {
				PoolVector<Color> pool;
				const int n = args.length() / 4;
				if (n && pool.resize(n) == OK) {
					PoolVector<Color>::Write w = pool.write();
					for (int i = 0; i < n; i++) {
						w[i] = Color(a[i * 4 + 0], a[i * 4 + 1], a[i * 4 + 2], a[i * 4 + 3]);
					}
				}
				r_value = pool;
			}
			return true;
		}
		case FORM_POOL_STRING: {
			Token token;
			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TT_PAREN_OPEN) {
				r_error = _parse_error(r_err_str, "Expected '('");
				return true;
			}
			Vector<String> strings;
			while (true) {
				get_token(p_stream, token, r_line, r_err_str);
				if (token.kind == TT_PAREN_CLOSE) {
					break;
				}
				if (token.kind != TT_STRING) {
					r_error = _parse_error(r_err_str, "Expected string");
					return true;
				}
				strings.push_back(token.value);

				get_token(p_stream, token, r_line, r_err_str);
				if (token.kind == TT_PAREN_CLOSE) {
					break;
				}
				if (token.kind != TT_COMMA) {
					r_error = _parse_error(r_err_str, "Expected ',' or ')'");
					return true;
				}
			}
			r_value = _to_pool(strings.ptr(), strings.size());
			r_error = OK;
			return true;
		}
		case FORM_NODE_PATH:
		case FORM_RID: {
			Token token;
			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TT_PAREN_OPEN) {
				r_error = _parse_error(r_err_str, "Expected '('");
				return true;
			}
			get_token(p_stream, token, r_line, r_err_str);
			if (form->form == FORM_NODE_PATH) {
				if (token.kind != TT_STRING) {
					r_error = _parse_error(r_err_str, "Expected string as argument for NodePath()");
					return true;
				}
				r_value = NodePath(String(token.value));
			} else {
				if (token.kind != TT_NUMBER) {
					r_error = _parse_error(r_err_str, "Expected number as argument");
					return true;
				}
				// The number itself: no resource identifier is built.
				r_value = token.value;
			}
			// The value is already stored when the closing check fails.
			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TT_PAREN_CLOSE) {
				r_error = _parse_error(r_err_str, "Expected ')'");
				return true;
			}
			r_error = OK;
			return true;
		}
		case FORM_OBJECT:
		case FORM_RESOURCE: {
			// Both read further values (the resource forms through the
			// owner's callback), so both count as one nesting level.
			if (_value_levels.depth >= MAX_NESTING_DEPTH) {
				r_error = _nesting_error(r_err_str);
				return true;
			}
			RecursionGuard level(_value_levels);
			if (form->form == FORM_OBJECT) {
				r_error = _parse_object(r_value, p_stream, r_line, r_err_str, p_res_parser);
			} else {
				r_error = _parse_resource(p_id, r_value, p_stream, r_line, r_err_str, p_res_parser);
			}
			return true;
		}
		case FORM_INPUT_EVENT: {
			r_error = _parse_input_event(r_value, p_stream, r_line, r_err_str);
			return true;
		}
	}
	return false;
}

namespace {

// An object made by a form: a Reference is held by a counted handle, any
// other object is deleted unless it is handed over.
struct MadeObject {
	Object *obj = nullptr;
	Ref<Reference> ref;

	explicit MadeObject(Object *p_obj)
	    : obj(p_obj) {
		Reference *r = Object::cast_to<Reference>(p_obj);
		if (r) {
			ref = Ref<Reference>(r);
		}
	}

	Variant release() {
		Variant v;
		if (ref.is_valid()) {
			v = Variant(RefPtr(ref));
		} else {
			v = Variant(obj);
		}
		obj = nullptr;
		ref.unref();
		return v;
	}

	~MadeObject() {
		if (obj && ref.is_null()) {
			memdelete(obj);
		}
	}
};

} // namespace

Error VariantParser::_parse_object(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_PAREN_OPEN) {
		return _parse_error(r_err_str, "Expected '('");
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_IDENTIFIER) {
		return _parse_error(r_err_str, "Expected identifier with type of object");
	}

	const String type = token.value;
	Object *obj = ClassDB::instance(StringName(type));
	if (!obj) {
		return _parse_error(r_err_str, "Can't instance Object() of type: " + type);
	}
	MadeObject made(obj);

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_COMMA) {
		return _parse_error(r_err_str, "Expected ',' after object type");
	}

	bool at_key = true;
	String key;
	bool need_comma = false;

	while (true) {
		if (p_stream->is_eof()) {
			return _parse_error(r_err_str, "Unexpected End of File while parsing Object()", ERR_FILE_CORRUPT);
		}

		if (at_key) {
			Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}

			if (token.kind == TT_PAREN_CLOSE) {
				r_value = made.release();
				return OK;
			}

			if (need_comma) {
				if (token.kind != TT_COMMA) {
					return _parse_error(r_err_str, "Expected '}' or ','");
				}
				need_comma = false;
				continue;
			}

			if (token.kind != TT_STRING) {
				return _parse_error(r_err_str, "Expected property name as string");
			}
			key = token.value;

			err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}
			if (token.kind != TT_COLON) {
				return _parse_error(r_err_str, "Expected ':'");
			}
			at_key = false;
		} else {
			Error err = get_token(p_stream, token, r_line, r_err_str);
			if (err != OK) {
				return err;
			}

			Variant v;
			err = parse_value(token, v, p_stream, r_line, r_err_str, p_res_parser);
			if (err) {
				return err;
			}
			// A name the object does not have is ignored.
			ClassDB::set_property(obj, StringName(key), v);
			need_comma = true;
			at_key = true;
		}
	}
}

Error VariantParser::_parse_resource(const String &p_id, Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str, ResourceParser *p_res_parser) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_PAREN_OPEN) {
		return _parse_error(r_err_str, "Expected '('");
	}

	ResourceParseFunc func = nullptr;
	if (p_res_parser) {
		if (p_id == "Resource") {
			func = p_res_parser->on_resource;
		} else if (p_id == "ExtResource") {
			func = p_res_parser->on_ext_resource;
		} else {
			func = p_res_parser->on_sub_resource;
		}
	}

	if (func) {
		RefPtr res;
		const Error err = func(p_res_parser->user_data, p_stream, res, r_line, r_err_str);
		if (err) {
			return err;
		}
		r_value = Variant(res);
		return OK;
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_STRING) {
		return _parse_error(r_err_str, "Expected string as argument for Resource().");
	}
	const String path = token.value;
	// No type hint, and the cache allowed.
	const RefPtr res = ResourceLoader::load(path);
	if (res.is_null()) {
		return _parse_error(r_err_str, "Can't load resource at path: '" + path + "'.");
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_PAREN_CLOSE) {
		return _parse_error(r_err_str, "Expected ')'");
	}
	r_value = Variant(res);
	return OK;
}

namespace {

// Makes an input event of the named class and sets its properties; the
// event classes are reached through the class registry, by name.
Error _make_input_event(const char *p_class, const char *const *p_props, const Variant *p_values, int p_count, Variant &r_value, String &r_err_str) {
	Object *obj = ClassDB::instance(StringName(p_class));
	if (!obj) {
		return _parse_error(r_err_str, String("Can't instance Object() of type: ") + p_class);
	}
	MadeObject made(obj);
	for (int i = 0; i < p_count; i++) {
		ClassDB::set_property(obj, StringName(p_props[i]), p_values[i]);
	}
	r_value = made.release();
	return OK;
}

} // namespace

Error VariantParser::_parse_input_event(Variant &r_value, Stream *p_stream, int &r_line, String &r_err_str) {
	Token token;
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_PAREN_OPEN) {
		return _parse_error(r_err_str, "Expected '('");
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_IDENTIFIER) {
		return _parse_error(r_err_str, "Expected identifier");
	}

	const String id = token.value;

	if (id == "NONE") {
		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TT_PAREN_CLOSE) {
			return _parse_error(r_err_str, "Expected ')'");
		}
		r_value = Variant((const Object *)nullptr);
		return OK;
	}

	if (id != "KEY" && id != "MBUTTON" && id != "JBUTTON" && id != "JAXIS") {
		return _parse_error(r_err_str, "Invalid input event type.");
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_COMMA) {
		return _parse_error(r_err_str, "Expected ','");
	}

	if (id == "KEY") {
		get_token(p_stream, token, r_line, r_err_str);
		uint32_t scancode = 0;
		if (token.kind == TT_IDENTIFIER) {
			scancode = uint32_t(find_keycode(token.value));
		} else if (token.kind == TT_NUMBER) {
			scancode = token.value;
		} else {
			return _parse_error(r_err_str, "Expected string or integer for keycode");
		}

		bool control = false;
		bool alt = false;
		bool shift = false;
		bool meta = false;

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind == TT_COMMA) {
			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TT_IDENTIFIER) {
				return _parse_error(r_err_str, "Expected identifier with modifier flas");
			}
			const String mods = token.value;
			control = mods.findn("C") != -1;
			alt = mods.findn("A") != -1;
			shift = mods.findn("S") != -1;
			meta = mods.findn("M") != -1;

			get_token(p_stream, token, r_line, r_err_str);
			if (token.kind != TT_PAREN_CLOSE) {
				return _parse_error(r_err_str, "Expected ')'");
			}
		} else if (token.kind != TT_PAREN_CLOSE) {
			return _parse_error(r_err_str, "Expected ')' or modifier flags.");
		}

		const char *const props[] = { "scancode", "control", "alt", "shift", "meta" };
		const Variant values[] = { scancode, control, alt, shift, meta };
		return _make_input_event("InputEventKey", props, values, 5, r_value, r_err_str);
	}

	if (id == "MBUTTON" || id == "JBUTTON") {
		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TT_NUMBER) {
			return _parse_error(r_err_str, "Expected button index");
		}
		const Variant index = int(token.value);

		get_token(p_stream, token, r_line, r_err_str);
		if (token.kind != TT_PAREN_CLOSE) {
			return _parse_error(r_err_str, "Expected ')'");
		}

		const char *const props[] = { "button_index" };
		return _make_input_event(id == "MBUTTON" ? "InputEventMouseButton" : "InputEventJoypadButton", props, &index, 1, r_value, r_err_str);
	}

	// JAXIS
	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_NUMBER) {
		return _parse_error(r_err_str, "Expected axis index");
	}
	const int axis = token.value;

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_COMMA) {
		return _parse_error(r_err_str, "Expected ',' after axis index");
	}

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_NUMBER) {
		return _parse_error(r_err_str, "Expected axis sign");
	}
	const float axis_value = token.value;

	get_token(p_stream, token, r_line, r_err_str);
	if (token.kind != TT_PAREN_CLOSE) {
		return _parse_error(r_err_str, "Expected ')' for jaxis");
	}

	const char *const props[] = { "axis", "axis_value" };
	const Variant values[] = { axis, axis_value };
	return _make_input_event("InputEventJoypadMotion", props, values, 2, r_value, r_err_str);
}
