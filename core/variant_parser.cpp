#include "core/variant_parser.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/local_vector.h"
#include "core/os/file_access.h"
#include "core/os/keyboard.h"
#include "core/os/memory.h"
#include "core/reference.h"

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

// Collects the text of one token: short texts in place, longer ones on the
// heap with a capacity that doubles. The text is kept 0-terminated.
template <class C>
class TokenText {
	enum {
		INLINE_SIZE = 64
	};

	C inline_buf[INLINE_SIZE];
	C *heap = nullptr;
	int len = 0;
	int cap = INLINE_SIZE;

	void _grow() {
		const int new_cap = cap * 2;
		C *n = (C *)Memory::alloc_static(sizeof(C) * size_t(new_cap));
		memcpy(n, data(), sizeof(C) * size_t(len));
		if (heap) {
			Memory::free_static(heap);
		}
		heap = n;
		cap = new_cap;
	}

public:
	_FORCE_INLINE_ C *data() { return heap ? heap : inline_buf; }
	_FORCE_INLINE_ int length() const { return len; }
	_FORCE_INLINE_ void push(C p_char) {
		if (unlikely(len + 1 >= cap)) {
			_grow();
		}
		C *d = data();
		d[len++] = p_char;
		d[len] = 0;
	}

	void clear() {
		len = 0;
		data()[0] = 0;
	}

	TokenText() { inline_buf[0] = 0; }
	~TokenText() {
		if (heap) {
			Memory::free_static(heap);
		}
	}
	TokenText(const TokenText &) = delete;
	TokenText &operator=(const TokenText &) = delete;
};

_FORCE_INLINE_ bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

_FORCE_INLINE_ int _hex_value(CharType c) {
	if (c >= '0' && c <= '9') {
		return int(c - '0');
	}
	if (c >= 'a' && c <= 'f') {
		return int(c - 'a') + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return int(c - 'A') + 10;
	}
	return -1;
}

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
thread_local int parse_depth = 0;

struct DepthGuard {
	DepthGuard() { parse_depth++; }
	~DepthGuard() { parse_depth--; }
};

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
		if (parse_depth >= MAX_NESTING_DEPTH) {
			return _nesting_error(r_err_str);
		}
		DepthGuard depth;
		Dictionary d;
		const Error err = _parse_dictionary(d, p_stream, r_line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}
		r_value = d;
		return OK;
	}
	if (r_token.kind == TT_SQUARE_OPEN) {
		if (parse_depth >= MAX_NESTING_DEPTH) {
			return _nesting_error(r_err_str);
		}
		DepthGuard depth;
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
	if (p_count) {
		pool.resize(p_count);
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
				pool.resize(n);
				if (n) {
					PoolVector<Vector2>::Write w = pool.write();
					for (int i = 0; i < n; i++) {
						w[i] = Vector2(a[i * 2 + 0], a[i * 2 + 1]);
					}
				}
				r_value = pool;
			} else if (form->form == FORM_POOL_VECTOR3) {
				PoolVector<Vector3> pool;
				const int n = args.length() / 3;
				pool.resize(n);
				if (n) {
					PoolVector<Vector3>::Write w = pool.write();
					for (int i = 0; i < n; i++) {
						w[i] = Vector3(a[i * 3 + 0], a[i * 3 + 1], a[i * 3 + 2]);
					}
				}
				r_value = pool;
			} else {
				PoolVector<Color> pool;
				const int n = args.length() / 4;
				pool.resize(n);
				if (n) {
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
			if (parse_depth >= MAX_NESTING_DEPTH) {
				r_error = _nesting_error(r_err_str);
				return true;
			}
			DepthGuard depth;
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

namespace {

// Loads a resource by path through the resource loader, with no type hint
// and the cache allowed. The resource loader is not linked yet, so nothing
// loads until it is.
RefPtr _load_resource(const String &p_path) {
	(void)p_path;
	return RefPtr();
}

} // namespace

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
	const RefPtr res = _load_resource(path);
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

/*************************************************************************/
/*  Writer                                                               */
/*************************************************************************/

namespace {

// Stable merge sort by the value ordering: a comparison that is not a strict
// weak ordering (NaN) can change the order but never lose a key.
void _sort_keys(Vector<Variant> &r_keys) {
	const int n = r_keys.size();
	if (n < 2) {
		return;
	}
	Vector<Variant> tmp;
	tmp.resize(n);
	Variant *a = r_keys.ptrw();
	Variant *b = tmp.ptrw();
	for (int width = 1; width < n; width *= 2) {
		for (int lo = 0; lo < n; lo += 2 * width) {
			const int mid = MIN(lo + width, n);
			const int hi = MIN(lo + 2 * width, n);
			int i = lo;
			int j = mid;
			int k = lo;
			while (i < mid && j < hi) {
				if (a[j] < a[i]) {
					b[k++] = a[j++];
				} else {
					b[k++] = a[i++];
				}
			}
			while (i < mid) {
				b[k++] = a[i++];
			}
			while (j < hi) {
				b[k++] = a[j++];
			}
		}
		SWAP(a, b);
	}
	if (a != r_keys.ptrw()) {
		Variant *dst = r_keys.ptrw();
		for (int i = 0; i < n; i++) {
			dst[i] = a[i];
		}
	}
}

// When p_object is a resource, its path; resources are recognised by class
// name and their path read through the registered "resource_path" property,
// so the writer needs nothing from the resource layer at build time.
bool _get_resource_path(Object *p_object, String &r_path) {
	if (!p_object->is_class("Resource")) {
		return false;
	}
	Variant path;
	if (ClassDB::get_property(p_object, StringName("resource_path"), path)) {
		r_path = path;
	}
	return true;
}

// The stored properties of an object, root class first, in registration
// order.
void _get_stored_properties(Object *p_object, List<PropertyInfo> *r_list) {
	Vector<StringName> chain;
	for (StringName c = p_object->get_class_name(); c != StringName(); c = ClassDB::get_parent_class_nocheck(c)) {
		chain.push_back(c);
		if (chain.size() > 4096) {
			break; // A broken ancestry never loops forever.
		}
	}
	for (int i = chain.size() - 1; i >= 0; i--) {
		List<PropertyInfo> level;
		ClassDB::get_property_list(chain[i], &level, true, p_object);
		for (const List<PropertyInfo>::Element *E = level.front(); E; E = E->next()) {
			if (E->get().usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_SCRIPT_VARIABLE)) {
				r_list->push_back(E->get());
			}
		}
	}
}

// The writer's form of a real (ASCII, 0-terminated, at most 63 characters):
// no negative zero, keywords for NaN and the infinities, and otherwise the
// text of String::num_scientific ("%lg").
int _format_real(double p_value, char *r_buf) {
	const char *word = nullptr;
	if (p_value == 0.0) {
		word = "0";
	} else if (isnan(p_value)) {
		word = "nan";
	} else if (isinf(p_value)) {
		word = p_value > 0 ? "inf" : "inf_neg";
	}
	if (word) {
		const int len = int(strlen(word));
		memcpy(r_buf, word, size_t(len) + 1);
		return len;
	}
	return snprintf(r_buf, 64, "%lg", p_value);
}

// Writes one value as text. The text is collected in a buffer that goes to
// the store callback whenever it passes FLUSH_SIZE characters and at the
// end, so a large container or pool is streamed in bounded pieces.
class TextWriter {
	enum {
		FLUSH_SIZE = 4096
	};

	VariantWriter::StoreTextFunc store;
	void *store_data;
	VariantWriter::ResourceTextFunc resource_func;
	void *resource_data;

	TokenText<CharType> buf;

	// The containers and objects being written, outermost first: one that
	// holds itself would otherwise be written forever.
	LocalVector<const void *> path;

	_FORCE_INLINE_ void _maybe_flush() {
		if (buf.length() >= FLUSH_SIZE) {
			flush();
		}
	}

	_FORCE_INLINE_ void _ascii(const char *p_text) {
		while (*p_text) {
			buf.push(CharType((uint8_t)*p_text++));
		}
	}

	void _text(const String &p_text) {
		const CharType *src = p_text.ptr();
		const int len = p_text.length();
		for (int i = 0; i < len; i++) {
			if (src[i]) {
				buf.push(src[i]);
			}
		}
	}

	void _real(float p_value) {
		char tmp[64];
		_format_real(double(p_value), tmp);
		_ascii(tmp);
	}

	void _int(int64_t p_value) {
		char tmp[32];
		snprintf(tmp, sizeof(tmp), "%lld", (long long)p_value);
		_ascii(tmp);
	}

	// A string literal: only the backslash and the double quote are escaped.
	// A 0 character, which no literal can hold, is left out.
	void _quoted(const String &p_text) {
		const CharType *src = p_text.ptr();
		const int len = p_text.length();
		buf.push('"');
		for (int i = 0; i < len; i++) {
			const CharType c = src[i];
			if (c == '\\' || c == '"') {
				buf.push('\\');
			} else if (c == 0) {
				continue;
			}
			buf.push(c);
		}
		buf.push('"');
	}

	// The escapes of String::c_escape between double quotes, except that the
	// characters 7 and 11 are written as they are: the reader knows no escape
	// for them and would read "\a" and "\v" as the letters a and v.
	void _c_escaped(const String &p_text) {
		const CharType *src = p_text.ptr();
		const int len = p_text.length();
		buf.push('"');
		for (int i = 0; i < len; i++) {
			const CharType c = src[i];
			CharType esc = 0;
			switch (c) {
				case 0:
					continue;
				case '\\':
					esc = '\\';
					break;
				case 8:
					esc = 'b';
					break;
				case 12:
					esc = 'f';
					break;
				case 10:
					esc = 'n';
					break;
				case 13:
					esc = 'r';
					break;
				case 9:
					esc = 't';
					break;
				case '\'':
					esc = '\'';
					break;
				case '?':
					esc = '?';
					break;
				case '"':
					esc = '"';
					break;
				default:
					break;
			}
			if (esc) {
				buf.push('\\');
				buf.push(esc);
			} else {
				buf.push(c);
			}
		}
		buf.push('"');
	}

	// "Name( " a, b, ... " )" with each component in the real form.
	void _form(const char *p_name, const float *p_values, int p_count) {
		_ascii(p_name);
		_ascii("( ");
		for (int i = 0; i < p_count; i++) {
			if (i > 0) {
				_ascii(", ");
			}
			_real(p_values[i]);
		}
		_ascii(" )");
	}

	// False, with an error line and "null" written, when the value cannot be
	// entered.
	bool _enter(const void *p_id) {
		if (path.size() >= uint32_t(VariantWriter::MAX_NESTING_DEPTH)) {
			_ascii("null");
			ERR_FAIL_V_MSG(false, "Value nested more than " + itos(VariantWriter::MAX_NESTING_DEPTH) + " levels deep; written as null.");
		}
		for (uint32_t i = 0; i < path.size(); i++) {
			if (path[i] == p_id) {
				_ascii("null");
				ERR_FAIL_V_MSG(false, "Value contains itself; the inner reference is written as null.");
			}
		}
		path.push_back(p_id);
		return true;
	}
	void _leave() { path.remove(path.size() - 1); }

	void _write_object(const Variant &p_variant) {
		Object *obj = p_variant;
		if (!obj) {
			_ascii("null");
			return;
		}

		String res_path;
		if (_get_resource_path(obj, res_path)) {
			String res_text;
			if (resource_func) {
				res_text = resource_func(resource_data, p_variant);
			}
			if (res_text.empty() && res_path.begins_with("res://") && res_path.find("::") == -1) {
				res_text = "Resource( \"" + res_path + "\")";
			}
			if (!res_text.empty()) {
				_text(res_text);
				return;
			}
		}

		if (!_enter(obj)) {
			return;
		}
		_ascii("Object(");
		_text(obj->get_class());
		_ascii(",");

		List<PropertyInfo> props;
		_get_stored_properties(obj, &props);
		bool first = true;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (!first) {
				_ascii(",");
			}
			first = false;
			buf.push('"');
			_text(E->get().name);
			_ascii("\":");
			Variant value;
			ClassDB::get_property(obj, StringName(E->get().name), value);
			write(value);
		}
		_ascii(")\n");
		_leave();
	}

public:
	void flush() {
		if (buf.length()) {
			String piece;
			piece.copy_from_unchecked(buf.data(), buf.length());
			buf.clear();
			store(store_data, piece);
		}
	}

	void write(const Variant &p_variant) {
		switch (p_variant.get_type()) {
			case Variant::NIL: {
				_ascii("null");
			} break;
			case Variant::BOOL: {
				_ascii(bool(p_variant) ? "true" : "false");
			} break;
			case Variant::INT: {
				_int(p_variant.operator int64_t());
			} break;
			case Variant::REAL: {
				char tmp[64];
				const int len = _format_real(double(float(double(p_variant))), tmp);
				_ascii(tmp);
				// An integral real keeps its type when read back.
				if (strcmp(tmp, "inf") && strcmp(tmp, "inf_neg") && strcmp(tmp, "nan") && !memchr(tmp, '.', size_t(len)) && !memchr(tmp, 'e', size_t(len))) {
					_ascii(".0");
				}
			} break;
			case Variant::STRING: {
				_quoted(p_variant);
			} break;
			case Variant::VECTOR2: {
				const Vector2 v = p_variant;
				const float c[] = { v.x, v.y };
				_form("Vector2", c, 2);
			} break;
			case Variant::RECT2: {
				const Rect2 r = p_variant;
				const float c[] = { r.position.x, r.position.y, r.size.x, r.size.y };
				_form("Rect2", c, 4);
			} break;
			case Variant::VECTOR3: {
				const Vector3 v = p_variant;
				const float c[] = { v.x, v.y, v.z };
				_form("Vector3", c, 3);
			} break;
			case Variant::TRANSFORM2D: {
				const Transform2D t = p_variant;
				const float c[] = { t.elements[0].x, t.elements[0].y, t.elements[1].x, t.elements[1].y, t.elements[2].x, t.elements[2].y };
				_form("Transform2D", c, 6);
			} break;
			case Variant::PLANE: {
				const Plane p = p_variant;
				const float c[] = { p.normal.x, p.normal.y, p.normal.z, p.d };
				_form("Plane", c, 4);
			} break;
			case Variant::QUAT: {
				const Quat q = p_variant;
				const float c[] = { q.x, q.y, q.z, q.w };
				_form("Quat", c, 4);
			} break;
			case Variant::AABB: {
				const AABB a = p_variant;
				const float c[] = { a.position.x, a.position.y, a.position.z, a.size.x, a.size.y, a.size.z };
				_form("AABB", c, 6);
			} break;
			case Variant::BASIS: {
				const Basis b = p_variant;
				float c[9];
				for (int i = 0; i < 3; i++) {
					for (int j = 0; j < 3; j++) {
						c[i * 3 + j] = b.elements[i][j];
					}
				}
				_form("Basis", c, 9);
			} break;
			case Variant::TRANSFORM: {
				const Transform t = p_variant;
				float c[12];
				for (int i = 0; i < 3; i++) {
					for (int j = 0; j < 3; j++) {
						c[i * 3 + j] = t.basis.elements[i][j];
					}
				}
				c[9] = t.origin.x;
				c[10] = t.origin.y;
				c[11] = t.origin.z;
				_form("Transform", c, 12);
			} break;
			case Variant::COLOR: {
				const Color col = p_variant;
				const float c[] = { col.r, col.g, col.b, col.a };
				_form("Color", c, 4);
			} break;
			case Variant::NODE_PATH: {
				_ascii("NodePath(");
				_c_escaped(String(NodePath(p_variant)));
				_ascii(")");
			} break;
			case Variant::_RID: {
				// A resource identifier has no text form.
			} break;
			case Variant::OBJECT: {
				_write_object(p_variant);
			} break;
			case Variant::DICTIONARY: {
				const Dictionary dict = p_variant;
				if (!_enter(dict.id())) {
					return;
				}
				Vector<Variant> keys;
				keys.resize(dict.size());
				for (int i = 0; i < keys.size(); i++) {
					keys.write[i] = dict.get_key_at_index(i);
				}
				_sort_keys(keys);

				_ascii("{\n");
				for (int i = 0; i < keys.size(); i++) {
					write(keys[i]);
					_ascii(": ");
					write(dict[keys[i]]);
					_ascii(i + 1 < keys.size() ? ",\n" : "\n");
					_maybe_flush();
				}
				_ascii("}");
				_leave();
			} break;
			case Variant::ARRAY: {
				const Array array = p_variant;
				if (!_enter(array.id())) {
					return;
				}
				_ascii("[ ");
				const int len = array.size();
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					write(array[i]);
					_maybe_flush();
				}
				_ascii(" ]");
				_leave();
			} break;
			case Variant::POOL_BYTE_ARRAY: {
				const PoolVector<uint8_t> data = p_variant;
				const int len = data.size();
				PoolVector<uint8_t>::Read r = data.read();
				_ascii("PoolByteArray( ");
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					_int(r[i]);
					_maybe_flush();
				}
				_ascii(" )");
			} break;
			case Variant::POOL_INT_ARRAY: {
				const PoolVector<int> data = p_variant;
				const int len = data.size();
				PoolVector<int>::Read r = data.read();
				_ascii("PoolIntArray( ");
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					_int(r[i]);
					_maybe_flush();
				}
				_ascii(" )");
			} break;
			case Variant::POOL_REAL_ARRAY: {
				const PoolVector<real_t> data = p_variant;
				const int len = data.size();
				PoolVector<real_t>::Read r = data.read();
				_ascii("PoolRealArray( ");
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					_real(r[i]);
					_maybe_flush();
				}
				_ascii(" )");
			} break;
			case Variant::POOL_STRING_ARRAY: {
				const PoolVector<String> data = p_variant;
				const int len = data.size();
				PoolVector<String>::Read r = data.read();
				_ascii("PoolStringArray( ");
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					_c_escaped(r[i]);
					_maybe_flush();
				}
				_ascii(" )");
			} break;
			case Variant::POOL_VECTOR2_ARRAY: {
				const PoolVector<Vector2> data = p_variant;
				const int len = data.size();
				PoolVector<Vector2>::Read r = data.read();
				_ascii("PoolVector2Array( ");
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					_real(r[i].x);
					_ascii(", ");
					_real(r[i].y);
					_maybe_flush();
				}
				_ascii(" )");
			} break;
			case Variant::POOL_VECTOR3_ARRAY: {
				const PoolVector<Vector3> data = p_variant;
				const int len = data.size();
				PoolVector<Vector3>::Read r = data.read();
				_ascii("PoolVector3Array( ");
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					_real(r[i].x);
					_ascii(", ");
					_real(r[i].y);
					_ascii(", ");
					_real(r[i].z);
					_maybe_flush();
				}
				_ascii(" )");
			} break;
			case Variant::POOL_COLOR_ARRAY: {
				const PoolVector<Color> data = p_variant;
				const int len = data.size();
				PoolVector<Color>::Read r = data.read();
				_ascii("PoolColorArray( ");
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					const float c[] = { r[i].r, r[i].g, r[i].b, r[i].a };
					for (int k = 0; k < 4; k++) {
						if (k > 0) {
							_ascii(", ");
						}
						_real(c[k]);
					}
					_maybe_flush();
				}
				_ascii(" )");
			} break;
			default: {
				// A type outside the table writes nothing.
			} break;
		}
	}

	TextWriter(VariantWriter::StoreTextFunc p_store, void *p_store_data, VariantWriter::ResourceTextFunc p_resource_func, void *p_resource_data)
	    : store(p_store),
	      store_data(p_store_data),
	      resource_func(p_resource_func),
	      resource_data(p_resource_data) {}
};

Error _append_to_string(void *p_user_data, const String &p_text) {
	*static_cast<String *>(p_user_data) += p_text;
	return OK;
}

} // namespace

Error VariantWriter::write(const Variant &p_variant, StoreTextFunc p_store, void *p_store_data, ResourceTextFunc p_resource_func, void *p_resource_data) {
	ERR_FAIL_NULL_V(p_store, ERR_INVALID_PARAMETER);
	TextWriter writer(p_store, p_store_data, p_resource_func, p_resource_data);
	writer.write(p_variant);
	writer.flush();
	return OK;
}

Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, ResourceTextFunc p_resource_func, void *p_resource_data) {
	r_string = String();
	return write(p_variant, _append_to_string, &r_string, p_resource_func, p_resource_data);
}
