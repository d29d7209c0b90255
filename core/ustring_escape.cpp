#include "core/ustring.h"

#include "core/char_utils.h"
#include "core/crypto/crypto_core.h"

#include <cstring>

// Every escaper below maps each character on its own, so one pass that
// counts the output and one that writes it give the same text as applying
// the replacements one after the other, without the intermediate copies.

namespace {

typedef const char *(*CharEscape)(CharType p_char, bool p_flag);

const char *_c_escape_char(CharType p_char, bool) {
	switch (p_char) {
		case '\\':
			return "\\\\";
		case 7:
			return "\\a";
		case 8:
			return "\\b";
		case 12:
			return "\\f";
		case 10:
			return "\\n";
		case 13:
			return "\\r";
		case 9:
			return "\\t";
		case 11:
			return "\\v";
		case '\'':
			return "\\'";
		case '?':
			return "\\?";
		case '"':
			return "\\\"";
		default:
			return nullptr;
	}
}

const char *_c_escape_multiline_char(CharType p_char, bool) {
	switch (p_char) {
		case '\\':
			return "\\\\";
		case '"':
			return "\\\"";
		default:
			return nullptr;
	}
}

const char *_json_escape_char(CharType p_char, bool) {
	switch (p_char) {
		case '\\':
			return "\\\\";
		case 8:
			return "\\b";
		case 12:
			return "\\f";
		case 10:
			return "\\n";
		case 13:
			return "\\r";
		case 9:
			return "\\t";
		case 11:
			return "\\v";
		case '"':
			return "\\\"";
		default:
			return nullptr;
	}
}

const char *_xml_escape_char(CharType p_char, bool p_escape_quotes) {
	switch (p_char) {
		case '&':
			return "&amp;";
		case '<':
			return "&lt;";
		case '>':
			return "&gt;";
		case '\'':
			return p_escape_quotes ? "&apos;" : nullptr;
		case '"':
			return p_escape_quotes ? "&quot;" : nullptr;
		default:
			return nullptr;
	}
}

String _escape_each(const String &p_str, CharEscape p_escape, bool p_flag) {
	const CharType *src = p_str.ptr();
	const int len = p_str.length();

	int64_t out_len = 0;
	bool changed = false;
	for (int i = 0; i < len; i++) {
		const char *rep = p_escape(src[i], p_flag);
		if (rep) {
			out_len += (int64_t)strlen(rep);
			changed = true;
		} else {
			out_len++;
		}
	}
	if (!changed) {
		return p_str; // Shares the buffer; nothing to copy.
	}
	ERR_FAIL_COND_V_MSG(out_len > String::MAX_LENGTH, String(), "The escaped text would be too long.");

	String ret;
	if (ret.resize(int(out_len) + 1) != OK) {
		return String();
	}
	CharType *dst = ret.ptrw();
	for (int i = 0; i < len; i++) {
		const char *rep = p_escape(src[i], p_flag);
		if (rep) {
			while (*rep) {
				*dst++ = (CharType)*rep++;
			}
		} else {
			*dst++ = src[i];
		}
	}
	*dst = 0;
	return ret;
}

// The character that the escape letter after a backslash stands for, or -1
// when the pair is not an escape.
CharType _c_unescape_char(CharType p_letter) {
	switch (p_letter) {
		case 'a':
			return 7;
		case 'b':
			return 8;
		case 'f':
			return 12;
		case 'n':
			return 10;
		case 'r':
			return 13;
		case 't':
			return 9;
		case 'v':
			return 11;
		case '\'':
		case '"':
		case '?':
		case '\\':
			return p_letter;
		default:
			return -1;
	}
}

// Holds the characters written so far, sized for the most the pass can
// produce; the result is cut to what was written.
String _shrunk(String &p_buffer, int p_used) {
	if (p_used == 0) {
		return String();
	}
	p_buffer.ptrw()[p_used] = 0;
	p_buffer.resize(p_used + 1);
	return p_buffer;
}

bool _is_unreserved(uint8_t p_byte) {
	return (p_byte >= 'a' && p_byte <= 'z') || (p_byte >= 'A' && p_byte <= 'Z') || (p_byte >= '0' && p_byte <= '9') ||
	       p_byte == '-' || p_byte == '.' || p_byte == '_' || p_byte == '~';
}

String _url_encode(const String &p_str, const char *p_digits) {
	const CharString utf = p_str.utf8();
	const uint8_t *src = (const uint8_t *)utf.get_data();
	const int len = utf.length();

	int64_t out_len = 0;
	for (int i = 0; i < len; i++) {
		out_len += _is_unreserved(src[i]) ? 1 : 3;
	}
	if (out_len == 0) {
		return String();
	}
	ERR_FAIL_COND_V_MSG(out_len > String::MAX_LENGTH, String(), "The encoded text would be too long.");

	String ret;
	if (ret.resize(int(out_len) + 1) != OK) {
		return String();
	}
	CharType *dst = ret.ptrw();
	for (int i = 0; i < len; i++) {
		const uint8_t b = src[i];
		if (_is_unreserved(b)) {
			*dst++ = b;
		} else {
			*dst++ = '%';
			*dst++ = p_digits[b >> 4];
			*dst++ = p_digits[b & 0xF];
		}
	}
	*dst = 0;
	return ret;
}

template <int N, Error (*DIGEST)(const uint8_t *, int, unsigned char *)>
void _digest_utf8(const String &p_str, unsigned char (&r_hash)[N]) {
	const CharString utf = p_str.utf8();
	// The status is not looked at; a zeroed output keeps a failure defined.
	memset(r_hash, 0, N);
	DIGEST((const uint8_t *)utf.get_data(), utf.length(), r_hash);
}

template <int N>
Vector<uint8_t> _to_vector(const unsigned char (&p_hash)[N]) {
	Vector<uint8_t> ret;
	if (ret.resize(N) != OK) {
		return ret;
	}
	memcpy(ret.ptrw(), p_hash, N);
	return ret;
}

} // namespace

String String::c_escape() const {
	return _escape_each(*this, _c_escape_char, false);
}

String String::c_escape_multiline() const {
	return _escape_each(*this, _c_escape_multiline_char, false);
}

String String::json_escape() const {
	return _escape_each(*this, _json_escape_char, false);
}

String String::xml_escape(bool p_escape_quotes) const {
	return _escape_each(*this, _xml_escape_char, p_escape_quotes);
}

// One pass from the left: an escaped backslash is consumed as a pair, so it
// can never join the letter after it, and c_unescape(c_escape(s)) == s for
// every s. A backslash that starts no known escape (a trailing one
// included) is kept, and so is the character after it.
String String::c_unescape() const {
	const CharType *src = ptr();
	const int len = length();
	if (find_char('\\') < 0) {
		return *this;
	}

	String ret;
	if (ret.resize(len + 1) != OK) {
		return String();
	}
	CharType *dst = ret.ptrw();
	int used = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] == '\\' && i + 1 < len) {
			const CharType c = _c_unescape_char(src[i + 1]);
			if (c != -1) {
				dst[used++] = c;
				i++;
				continue;
			}
		}
		dst[used++] = src[i];
	}
	return _shrunk(ret, used);
}

String String::xml_unescape() const {
	const CharType *src = ptr();
	const int len = length();
	if (len == 0 || find_char('&') < 0) {
		return *this;
	}

	String ret;
	if (ret.resize(len + 1) != OK) {
		return String();
	}
	CharType *dst = ret.ptrw();
	int used = 0;
	for (int i = 0; i < len; i++) {
		const CharType *p = src + i;
		const int n = len - i;
		if (*p != '&' || n < 4) {
			dst[used++] = *p;
			continue;
		}

		if (p[1] == 'l' && p[2] == 't' && p[3] == ';') {
			dst[used++] = '<';
			i += 3;
		} else if (p[1] == 'g' && p[2] == 't' && p[3] == ';') {
			dst[used++] = '>';
			i += 3;
		} else if (n >= 5 && p[1] == 'a' && p[2] == 'm' && p[3] == 'p' && p[4] == ';') {
			dst[used++] = '&';
			i += 4;
		} else if (n >= 6 && p[1] == 'a' && p[2] == 'p' && p[3] == 'o' && p[4] == 's' && p[5] == ';') {
			dst[used++] = '\'';
			i += 5;
		} else if (n >= 6 && p[1] == 'q' && p[2] == 'u' && p[3] == 'o' && p[4] == 't' && p[5] == ';') {
			dst[used++] = '"';
			i += 5;
		} else if (p[1] == '#' && p[2] == 'x') {
			// Hexadecimal reference. Every read stays below len: the text's
			// terminator stops the digit scan.
			int64_t value = 0;
			int end = 3;
			bool too_large = false;
			for (; end < n; end++) {
				const int d = _hex_value(p[end]);
				if (d < 0) {
					break;
				}
				if (value > 0x7FFFFFF) {
					too_large = true;
				}
				value = (value << 4) | d;
				if (too_large) {
					break;
				}
			}
			if (!too_large && value != 0 && end < n && p[end] == ';') {
				dst[used++] = (CharType)value;
				i += end;
			} else {
				dst[used++] = '&';
			}
		} else if (p[1] == '#') {
			// Decimal reference. The number parser reports a value past
			// 64 bits itself and clamps it, so it is refused below.
			int end = 2;
			while (end < n && p[end] >= '0' && p[end] <= '9') {
				end++;
			}
			const int64_t value = end > 2 ? String::to_int(p + 2, end - 2) : 0;
			if (value >= 1 && value <= 0x7FFFFFFF && end < n && p[end] == ';') {
				dst[used++] = (CharType)value;
				i += end;
			} else {
				dst[used++] = '&';
			}
		} else {
			dst[used++] = '&';
		}
	}
	return _shrunk(ret, used);
}

String String::http_escape() const {
	return _url_encode(*this, "0123456789ABCDEF");
}

String String::percent_encode() const {
	return _url_encode(*this, "0123456789abcdef");
}

String String::http_unescape() const {
	const CharType *src = ptr();
	const int len = length();
	if (len == 0) {
		return String();
	}

	// Cut to 8 bits, as the bytes are then read as UTF-8.
	CharString bytes;
	if (bytes.resize(len + 1) != OK) {
		return String();
	}
	char *dst = bytes.ptrw();
	int used = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] == '%' && i + 2 < len) {
			const CharType a = src[i + 1];
			const CharType b = src[i + 2];
			const bool a_ok = (a >= '0' && a <= '9') || (a >= 'A' && a <= 'F');
			const bool b_ok = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'F');
			if (a_ok && b_ok) {
				dst[used++] = (char)((_hex_value(a) << 4) | _hex_value(b));
				i += 2;
				continue;
			}
		}
		dst[used++] = (char)(src[i] & 0xFF);
	}
	dst[used] = 0;
	return String::utf8(dst, used);
}

String String::percent_decode() const {
	const CharString utf = utf8();
	const uint8_t *src = (const uint8_t *)utf.get_data();
	const int len = utf.length();
	if (len == 0) {
		return String();
	}

	CharString bytes;
	if (bytes.resize(len + 1) != OK) {
		return String();
	}
	char *dst = bytes.ptrw();
	int used = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] == '%' && i + 2 < len) {
			const int a = _hex_value(src[i + 1]);
			const int b = _hex_value(src[i + 2]);
			if (a < 0 || b < 0) {
				continue; // The '%' is dropped; the next byte is read normally.
			}
			dst[used++] = (char)((a << 4) | b);
			i += 2;
			continue;
		}
		dst[used++] = (char)src[i];
	}
	dst[used] = 0;
	return String::utf8(dst, used);
}

String String::strip_escapes() const {
	const CharType *src = ptr();
	const int len = length();
	int kept = 0;
	for (int i = 0; i < len; i++) {
		if (src[i] >= 32) {
			kept++;
		}
	}
	if (kept == len) {
		return *this;
	}

	String ret;
	if (kept == 0 || ret.resize(kept + 1) != OK) {
		return String();
	}
	CharType *dst = ret.ptrw();
	for (int i = 0; i < len; i++) {
		if (src[i] >= 32) {
			*dst++ = src[i];
		}
	}
	*dst = 0;
	return ret;
}

String String::quote(const String &p_quote) const {
	return p_quote + *this + p_quote;
}

bool String::is_quoted() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = ptr();
	const CharType first = s[0];
	return (first == '"' || first == '\'') && s[len - 1] == first;
}

String String::unquote() const {
	if (!is_quoted()) {
		return *this;
	}
	return length() <= 2 ? String() : substr(1, length() - 2);
}

String String::md5_text() const {
	unsigned char hash[16];
	_digest_utf8<16, CryptoCore::md5>(*this, hash);
	return hex_encode_buffer(hash, 16);
}

String String::sha1_text() const {
	unsigned char hash[20];
	_digest_utf8<20, CryptoCore::sha1>(*this, hash);
	return hex_encode_buffer(hash, 20);
}

String String::sha256_text() const {
	unsigned char hash[32];
	_digest_utf8<32, CryptoCore::sha256>(*this, hash);
	return hex_encode_buffer(hash, 32);
}

Vector<uint8_t> String::md5_buffer() const {
	unsigned char hash[16];
	_digest_utf8<16, CryptoCore::md5>(*this, hash);
	return _to_vector(hash);
}

Vector<uint8_t> String::sha1_buffer() const {
	unsigned char hash[20];
	_digest_utf8<20, CryptoCore::sha1>(*this, hash);
	return _to_vector(hash);
}

Vector<uint8_t> String::sha256_buffer() const {
	unsigned char hash[32];
	_digest_utf8<32, CryptoCore::sha256>(*this, hash);
	return _to_vector(hash);
}

String String::hex_encode_buffer(const uint8_t *p_buffer, int p_len) {
	if (p_len <= 0) {
		return String();
	}
	ERR_FAIL_NULL_V(p_buffer, String());
	ERR_FAIL_COND_V(p_len > MAX_LENGTH / 2, String());

	static const char hex[] = "0123456789abcdef";
	String ret;
	if (ret._cowdata.resize(p_len * 2 + 1) != OK) {
		return String();
	}
	CharType *dst = ret._cowdata._ptr;
	for (int i = 0; i < p_len; i++) {
		*dst++ = hex[p_buffer[i] >> 4];
		*dst++ = hex[p_buffer[i] & 0xF];
	}
	*dst = 0;
	return ret;
}

String String::md5(const uint8_t *p_md5) {
	return hex_encode_buffer(p_md5, 16);
}
