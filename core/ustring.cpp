#include "core/ustring.h"

#include "core/char_utils.h"
#include "core/print_string.h"
#include "core/ucaps.h"

#include <string.h>
#include <wchar.h>

const char CharString::_null = 0;
const CharType String::_null = 0;

const String String::invalid_node_name_characters = ". : @ / \" %";

// True when p lies inside [p_begin, p_begin + p_count).
template <class T>
static _FORCE_INLINE_ bool _points_into(const T *p, const T *p_begin, int p_count) {
	uintptr_t a = (uintptr_t)p;
	uintptr_t b = (uintptr_t)p_begin;
	return p_begin && a >= b && a < b + uintptr_t(p_count) * sizeof(T);
}

/*************************************************************************/
/*  CharString                                                           */
/*************************************************************************/

bool CharString::operator<(const CharString &p_right) const {
	if (length() == 0) {
		return p_right.length() != 0;
	}

	const signed char *a = (const signed char *)get_data();
	const signed char *b = (const signed char *)p_right.get_data();
	while (true) {
		if (*a == 0) {
			return *b != 0;
		}
		if (*b == 0) {
			return false;
		}
		if (*a != *b) {
			return *a < *b;
		}
		a++;
		b++;
	}
}

CharString &CharString::operator+=(char p_char) {
	const int lhs_len = length();
	if (resize(lhs_len + 2) != OK) {
		return *this;
	}
	char *dst = ptrw();
	dst[lhs_len] = p_char;
	dst[lhs_len + 1] = 0;
	return *this;
}

CharString &CharString::operator=(const char *p_cstr) {
	copy_from(p_cstr);
	return *this;
}

void CharString::copy_from(const char *p_cstr) {
	if (!p_cstr) {
		resize(0);
		return;
	}

	size_t len = strlen(p_cstr);
	if (len == 0) {
		resize(0);
		return;
	}
	ERR_FAIL_COND_MSG(len > size_t(String::MAX_LENGTH), "Text too long for a CharString.");

	// A fresh block: no copy of a shared one, and p_cstr may point into ours.
	CowData<char> fresh;
	if (fresh.resize(int(len) + 1) != OK) {
		return;
	}
	memcpy(fresh._ptr, p_cstr, len + 1);
	SWAP(_cowdata._ptr, fresh._ptr);
}

/*************************************************************************/
/*  String: construction and assignment                                  */
/*************************************************************************/

String::String(const StrRange &p_range) {
	if (!p_range.c_str) {
		return;
	}
	copy_from(p_range.c_str, p_range.len);
}

String &String::operator=(const char *p_str) {
	copy_from(p_str);
	return *this;
}

String &String::operator=(const CharType *p_str) {
	copy_from(p_str);
	return *this;
}

void String::copy_from(const char *p_cstr) {
	if (!p_cstr) {
		clear();
		return;
	}

	const size_t len = strlen(p_cstr);
	if (len == 0) {
		clear();
		return;
	}
	ERR_FAIL_COND_MSG(len > size_t(String::MAX_LENGTH), "Text too long for a String.");

	CowData<CharType> fresh;
	if (fresh.resize(int(len) + 1) != OK) {
		return;
	}
	CharType *dst = fresh._ptr;
	const uint8_t *src = (const uint8_t *)p_cstr;
	for (size_t i = 0; i <= len; i++) {
		dst[i] = src[i]; // Latin-1: bytes are unsigned.
	}
	_take(fresh);
}

void String::copy_from(const CharType *p_cstr, int p_clip_to) {
	if (!p_cstr || p_clip_to == 0) {
		clear();
		return;
	}

	size_t len = p_clip_to < 0 ? wcslen(p_cstr) : wcsnlen(p_cstr, size_t(p_clip_to));
	if (len == 0) {
		clear();
		return;
	}
	ERR_FAIL_COND_MSG(len > size_t(String::MAX_LENGTH), "Text too long for a String.");

	copy_from_unchecked(p_cstr, int(len));
}

void String::copy_from_unchecked(const CharType *p_char, int p_len) {
	if (p_len <= 0) {
		clear();
		return;
	}
	ERR_FAIL_COND(p_len > String::MAX_LENGTH);

	// A fresh block, so that p_char may point into this String's own buffer.
	CowData<CharType> fresh;
	if (fresh.resize(p_len + 1) != OK) {
		return;
	}
	memcpy(fresh._ptr, p_char, size_t(p_len) * sizeof(CharType));
	fresh._ptr[p_len] = 0;
	_take(fresh);
}

void String::copy_from(const CharType &p_char) {
	CowData<CharType> fresh;
	if (fresh.resize(2) != OK) {
		return;
	}
	fresh._ptr[0] = p_char;
	fresh._ptr[1] = 0;
	_take(fresh);
}

String String::chr(CharType p_char) {
	String s;
	if (p_char != 0) {
		s.copy_from(p_char);
	}
	return s;
}

/*************************************************************************/
/*  String: comparison                                                   */
/*************************************************************************/

bool String::operator==(const String &p_str) const {
	const int len = length();
	if (len != p_str.length()) {
		return false;
	}
	if (len == 0 || _cowdata._ptr == p_str._cowdata._ptr) {
		return true;
	}
	return memcmp(_cowdata._ptr, p_str._cowdata._ptr, size_t(len) * sizeof(CharType)) == 0;
}

bool String::operator!=(const String &p_str) const {
	return !(*this == p_str);
}

bool String::operator==(const char *p_str) const {
	ERR_FAIL_NULL_V(p_str, false);

	// Walks both sides once: the 8-bit text must end exactly at length().
	const int len = length();
	const CharType *s = ptr();
	const uint8_t *b = (const uint8_t *)p_str;
	for (int i = 0; i < len; i++) {
		if (b[i] == 0 || CharType(b[i]) != s[i]) {
			return false;
		}
	}
	return b[len] == 0;
}

bool String::operator!=(const char *p_str) const {
	return !(*this == p_str);
}

bool String::operator==(const CharType *p_str) const {
	ERR_FAIL_NULL_V(p_str, false);

	const int len = length();
	const CharType *s = ptr();
	for (int i = 0; i < len; i++) {
		if (p_str[i] == 0 || p_str[i] != s[i]) {
			return false;
		}
	}
	return p_str[len] == 0;
}

bool String::operator!=(const CharType *p_str) const {
	return !(*this == p_str);
}

bool String::operator==(const StrRange &p_str_range) const {
	const CharType *c = p_str_range.c_str;
	int64_t len = p_str_range.len;
	if (!c) {
		len = 0;
	} else if (len < 0) {
		len = int64_t(wcslen(c));
	}

	if (length() != len) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	return memcmp(ptr(), c, size_t(len) * sizeof(CharType)) == 0;
}

// Lexicographic over signed characters, each side up to its first 0; a side
// that ends first is the smaller.
template <class B>
static _FORCE_INLINE_ bool _str_less(const CharType *a, const B *b) {
	while (true) {
		const CharType ca = *a;
		const CharType cb = CharType(*b);
		if (ca == 0) {
			return cb != 0;
		}
		if (cb == 0) {
			return false;
		}
		if (ca != cb) {
			return ca < cb;
		}
		a++;
		b++;
	}
}

bool String::operator<(const String &p_str) const {
	return _str_less(ptr(), p_str.ptr());
}

bool String::operator<(const CharType *p_str) const {
	ERR_FAIL_NULL_V(p_str, false);
	return _str_less(ptr(), p_str);
}

bool String::operator<(const char *p_str) const {
	ERR_FAIL_NULL_V(p_str, false);
	return _str_less(ptr(), (const uint8_t *)p_str);
}

bool String::operator<=(const String &p_str) const {
	return (*this < p_str) || (*this == p_str);
}

bool operator==(const char *p_chr, const String &p_str) {
	return p_str == p_chr;
}

bool operator!=(const char *p_chr, const String &p_str) {
	return !(p_str == p_chr);
}

template <bool FOLD>
static _FORCE_INLINE_ int _cmp(const String &p_a, const String &p_b) {
	if (p_a.empty()) {
		return p_b.empty() ? 0 : -1;
	}
	if (p_b.empty()) {
		return 1;
	}

	const CharType *a = p_a.ptr();
	const CharType *b = p_b.ptr();
	while (true) {
		if (*a == 0) {
			return *b == 0 ? 0 : -1;
		}
		if (*b == 0) {
			return 1;
		}
		const CharType ca = FOLD ? String::char_uppercase(*a) : *a;
		const CharType cb = FOLD ? String::char_uppercase(*b) : *b;
		if (ca < cb) {
			return -1;
		}
		if (ca > cb) {
			return 1;
		}
		a++;
		b++;
	}
}

int String::casecmp_to(const String &p_str) const {
	return _cmp<false>(*this, p_str);
}

int String::nocasecmp_to(const String &p_str) const {
	return _cmp<true>(*this, p_str);
}

int String::naturalnocasecmp_to(const String &p_str) const {
	const CharType *a = ptr();
	const CharType *b = p_str.ptr();

	// Leading dots: hidden names come first.
	while (*a == '.') {
		if (*b != '.') {
			return -1;
		}
		a++;
		b++;
		if (!*b) {
			return 1;
		}
		if (!*a) {
			return -1;
		}
	}
	if (*b == '.') {
		return 1;
	}

	while (*a) {
		if (!*b) {
			return 1;
		}

		if (!_is_digit(*a)) {
			if (_is_digit(*b)) {
				return 1;
			}
			const CharType ua = char_uppercase(*a);
			const CharType ub = char_uppercase(*b);
			if (ua < ub) {
				return -1;
			}
			if (ua > ub) {
				return 1;
			}
			a++;
			b++;
			continue;
		}

		if (!_is_digit(*b)) {
			return -1;
		}

		// Two runs of digits compare as numbers: leading zeros do not
		// count, a shorter run is a smaller number.
		const CharType *a_digits = a;
		const CharType *b_digits = b;
		while (_is_digit(*a)) {
			a++;
		}
		while (_is_digit(*b)) {
			b++;
		}
		while (a_digits < a && *a_digits == '0') {
			a_digits++;
		}
		while (b_digits < b && *b_digits == '0') {
			b_digits++;
		}
		const ptrdiff_t a_len = a - a_digits;
		const ptrdiff_t b_len = b - b_digits;
		if (a_len < b_len) {
			return -1;
		}
		if (a_len > b_len) {
			return 1;
		}
		for (; a_digits < a; a_digits++, b_digits++) {
			if (*a_digits < *b_digits) {
				return -1;
			}
			if (*a_digits > *b_digits) {
				return 1;
			}
		}
	}

	return *b ? -1 : 0;
}

/*************************************************************************/
/*  String: concatenation                                                */
/*************************************************************************/

// Resizes keeping the contents. A shared buffer is copied straight into a
// block of the new size (one allocation instead of copy, then grow).
bool String::_resize_keep(int p_size) {
	if (_cowdata._ptr && _cowdata._get_refcount()->get() > 1) {
		CowData<CharType> fresh;
		if (fresh.resize(p_size) != OK) {
			return false;
		}
		memcpy(fresh._ptr, _cowdata._ptr, size_t(MIN(size(), p_size)) * sizeof(CharType));
		_take(fresh);
		return true;
	}
	return _cowdata.resize(p_size) == OK;
}

String String::operator+(const String &p_str) const {
	const int lhs_len = length();
	if (lhs_len == 0) {
		return p_str;
	}
	const int rhs_len = p_str.length();
	if (rhs_len == 0) {
		return *this;
	}
	ERR_FAIL_COND_V(rhs_len > String::MAX_LENGTH - lhs_len, *this);

	String res;
	if (res._cowdata.resize(lhs_len + rhs_len + 1) != OK) {
		return *this;
	}
	CharType *dst = res._cowdata._ptr;
	memcpy(dst, ptr(), size_t(lhs_len) * sizeof(CharType));
	memcpy(dst + lhs_len, p_str.ptr(), size_t(rhs_len) * sizeof(CharType));
	dst[lhs_len + rhs_len] = 0;
	return res;
}

String &String::operator+=(const String &p_str) {
	const int lhs_len = length();
	if (lhs_len == 0) {
		*this = p_str; // Shares the other's buffer.
		return *this;
	}
	const int rhs_len = p_str.length();
	if (rhs_len == 0) {
		return *this;
	}
	ERR_FAIL_COND_V(rhs_len > String::MAX_LENGTH - lhs_len, *this);

	if (!_resize_keep(lhs_len + rhs_len + 1)) {
		return *this;
	}
	// Read the source only now: appending a String to itself reads the
	// resized buffer, whose first lhs_len characters are the original.
	const CharType *src = p_str.ptr();
	CharType *dst = _cowdata._ptr;
	memcpy(dst + lhs_len, src, size_t(rhs_len) * sizeof(CharType));
	dst[lhs_len + rhs_len] = 0;
	return *this;
}

String &String::operator+=(const CharType *p_str) {
	if (!p_str || !*p_str) {
		return *this;
	}
	if (_points_into(p_str, (const CharType *)_cowdata._ptr, size())) {
		// The text lives in our own buffer, which growing may move.
		return *this += String(p_str);
	}

	const size_t rhs_size = wcslen(p_str);
	const int lhs_len = length();
	ERR_FAIL_COND_V(rhs_size > size_t(String::MAX_LENGTH - lhs_len), *this);
	const int rhs_len = int(rhs_size);

	if (!_resize_keep(lhs_len + rhs_len + 1)) {
		return *this;
	}
	CharType *dst = _cowdata._ptr;
	memcpy(dst + lhs_len, p_str, size_t(rhs_len + 1) * sizeof(CharType));
	return *this;
}

String &String::operator+=(CharType p_char) {
	const int lhs_len = length();
	ERR_FAIL_COND_V(lhs_len >= String::MAX_LENGTH, *this);
	if (!_resize_keep(lhs_len + 2)) {
		return *this;
	}
	CharType *dst = _cowdata._ptr;
	dst[lhs_len] = p_char;
	dst[lhs_len + 1] = 0;
	return *this;
}

String &String::operator+=(const char *p_str) {
	if (!p_str || !*p_str) {
		return *this;
	}

	const size_t rhs_size = strlen(p_str);
	const int lhs_len = length();
	ERR_FAIL_COND_V(rhs_size > size_t(String::MAX_LENGTH - lhs_len), *this);
	const int rhs_len = int(rhs_size);

	if (!_resize_keep(lhs_len + rhs_len + 1)) {
		return *this;
	}
	CharType *dst = _cowdata._ptr + lhs_len;
	const uint8_t *src = (const uint8_t *)p_str;
	for (int i = 0; i <= rhs_len; i++) {
		dst[i] = src[i]; // Latin-1, terminator included.
	}
	return *this;
}

String operator+(const char *p_chr, const String &p_str) {
	const size_t lhs_size = p_chr ? strlen(p_chr) : 0;
	if (lhs_size == 0) {
		return p_str;
	}
	const int rhs_len = p_str.length();
	ERR_FAIL_COND_V(lhs_size > size_t(String::MAX_LENGTH - rhs_len), p_str);
	const int lhs_len = int(lhs_size);

	String res;
	if (res.resize(lhs_len + rhs_len + 1) != OK) {
		return p_str;
	}
	CharType *dst = res.ptrw();
	const uint8_t *src = (const uint8_t *)p_chr;
	for (int i = 0; i < lhs_len; i++) {
		dst[i] = src[i];
	}
	memcpy(dst + lhs_len, p_str.ptr(), size_t(rhs_len) * sizeof(CharType));
	dst[lhs_len + rhs_len] = 0;
	return res;
}

String operator+(CharType p_chr, const String &p_str) {
	if (p_chr == 0) {
		return p_str;
	}
	const int rhs_len = p_str.length();
	ERR_FAIL_COND_V(rhs_len >= String::MAX_LENGTH, p_str);

	String res;
	if (res.resize(rhs_len + 2) != OK) {
		return p_str;
	}
	CharType *dst = res.ptrw();
	dst[0] = p_chr;
	memcpy(dst + 1, p_str.ptr(), size_t(rhs_len) * sizeof(CharType));
	dst[rhs_len + 1] = 0;
	return res;
}

/*************************************************************************/
/*  String: hashing                                                      */
/*************************************************************************/

// djb2: h = h * 33 + c, starting at 5381.

uint32_t String::hash(const CharType *p_cstr) {
	ERR_FAIL_NULL_V(p_cstr, 5381);
	uint32_t hashv = 5381;
	uint32_t c;
	while ((c = uint32_t(*p_cstr++))) {
		hashv = ((hashv << 5) + hashv) + c;
	}
	return hashv;
}

uint32_t String::hash(const CharType *p_cstr, int p_len) {
	uint32_t hashv = 5381;
	if (p_len <= 0) {
		return hashv;
	}
	ERR_FAIL_NULL_V(p_cstr, hashv);
	for (int i = 0; i < p_len; i++) {
		hashv = ((hashv << 5) + hashv) + uint32_t(p_cstr[i]);
	}
	return hashv;
}

// The 8-bit forms read bytes as unsigned, the same value the byte has as a
// character of a String, so both forms of one text hash alike.
uint32_t String::hash(const char *p_cstr) {
	ERR_FAIL_NULL_V(p_cstr, 5381);
	uint32_t hashv = 5381;
	const uint8_t *s = (const uint8_t *)p_cstr;
	uint32_t c;
	while ((c = *s++)) {
		hashv = ((hashv << 5) + hashv) + c;
	}
	return hashv;
}

uint32_t String::hash(const char *p_cstr, int p_len) {
	uint32_t hashv = 5381;
	if (p_len <= 0) {
		return hashv;
	}
	ERR_FAIL_NULL_V(p_cstr, hashv);
	const uint8_t *s = (const uint8_t *)p_cstr;
	for (int i = 0; i < p_len; i++) {
		hashv = ((hashv << 5) + hashv) + s[i];
	}
	return hashv;
}

uint32_t String::hash() const {
	const CharType *s = ptr();
	uint32_t hashv = 5381;
	uint32_t c;
	while ((c = uint32_t(*s++))) {
		hashv = ((hashv << 5) + hashv) + c;
	}
	return hashv;
}

uint64_t String::hash64() const {
	const CharType *s = ptr();
	uint64_t hashv = 5381;
	CharType c;
	while ((c = *s++)) {
		hashv = ((hashv << 5) + hashv) + uint64_t(int64_t(c)); // Sign-extended.
	}
	return hashv;
}

/*************************************************************************/
/*  String: single characters                                            */
/*************************************************************************/

CharType String::char_uppercase(CharType p_char) {
	// Below U+00E0 only 'a'-'z' change; skip the search for them.
	if (uint32_t(p_char) < 0xE0) {
		return (p_char >= 'a' && p_char <= 'z') ? CharType(p_char - ('a' - 'A')) : p_char;
	}
	return _find_upper(p_char);
}

CharType String::char_lowercase(CharType p_char) {
	// Below U+00C0 only 'A'-'Z' change.
	if (uint32_t(p_char) < 0xC0) {
		return (p_char >= 'A' && p_char <= 'Z') ? CharType(p_char + ('a' - 'A')) : p_char;
	}
	return _find_lower(p_char);
}

/*************************************************************************/
/*  String: UTF-8 and ASCII                                              */
/*************************************************************************/

static _FORCE_INLINE_ bool _is_high_surrogate(CharType c) {
	return c >= 0xD800 && c <= 0xDBFF;
}

static _FORCE_INLINE_ bool _is_low_surrogate(CharType c) {
	return c >= 0xDC00 && c <= 0xDFFF;
}

CharString String::utf8() const {
	const int l = length();
	if (!l) {
		return CharString();
	}
	const CharType *d = ptr();

	// Counting pass.
	int64_t fl = 0;
	for (int i = 0; i < l; i++) {
		// Runs of ASCII, four characters at a time.
		while (l - i >= 4 && (uint32_t(d[i]) | uint32_t(d[i + 1]) | uint32_t(d[i + 2]) | uint32_t(d[i + 3])) < 0x80) {
			fl += 4;
			i += 4;
		}
		if (i == l) {
			break;
		}
		const CharType c = d[i];
		if (c < 0x80) {
			fl += (c >= 0) ? 1 : 0; // Negative codes give no bytes.
		} else if (c < 0x800) {
			fl += 2;
		} else if (c < 0x10000) {
			if (_is_high_surrogate(c) && i + 1 < l && _is_low_surrogate(d[i + 1])) {
				fl += 4;
				i++;
			} else if (_is_high_surrogate(c) || _is_low_surrogate(c)) {
				fl += 1; // Written as a space.
			} else {
				fl += 3;
			}
		} else if (c < 0x200000) {
			fl += 4;
		} else if (c < 0x4000000) {
			fl += 5;
		} else {
			fl += 6;
		}
	}

	if (fl == 0) {
		return CharString();
	}
	ERR_FAIL_COND_V(fl > String::MAX_LENGTH, CharString());

	CharString utf8s;
	if (utf8s._cowdata.resize(int(fl) + 1) != OK) {
		return CharString();
	}
	uint8_t *cdst = (uint8_t *)utf8s._cowdata._ptr;

	// Writing pass.
	for (int i = 0; i < l; i++) {
		while (l - i >= 4 && (uint32_t(d[i]) | uint32_t(d[i + 1]) | uint32_t(d[i + 2]) | uint32_t(d[i + 3])) < 0x80) {
			cdst[0] = uint8_t(d[i]);
			cdst[1] = uint8_t(d[i + 1]);
			cdst[2] = uint8_t(d[i + 2]);
			cdst[3] = uint8_t(d[i + 3]);
			cdst += 4;
			i += 4;
		}
		if (i == l) {
			break;
		}
		uint32_t c = uint32_t(d[i]);
		if (c < 0x80) {
			*cdst++ = uint8_t(c);
			continue;
		}
		if (c > 0x7FFFFFFF) {
			continue; // Negative.
		}
		if (c < 0x800) {
			*cdst++ = uint8_t(0xC0 | (c >> 6));
			*cdst++ = uint8_t(0x80 | (c & 0x3F));
			continue;
		}
		if (c < 0x10000) {
			if (_is_high_surrogate(CharType(c)) && i + 1 < l && _is_low_surrogate(d[i + 1])) {
				c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(d[i + 1]) - 0xDC00);
				i++;
				// Falls through to the four-byte form below.
			} else if (_is_high_surrogate(CharType(c)) || _is_low_surrogate(CharType(c))) {
				*cdst++ = ' ';
				continue;
			} else {
				*cdst++ = uint8_t(0xE0 | (c >> 12));
				*cdst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
				*cdst++ = uint8_t(0x80 | (c & 0x3F));
				continue;
			}
		}
		if (c < 0x200000) {
			*cdst++ = uint8_t(0xF0 | (c >> 18));
			*cdst++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
			*cdst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
			*cdst++ = uint8_t(0x80 | (c & 0x3F));
		} else if (c < 0x4000000) {
			*cdst++ = uint8_t(0xF8 | (c >> 24));
			*cdst++ = uint8_t(0x80 | ((c >> 18) & 0x3F));
			*cdst++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
			*cdst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
			*cdst++ = uint8_t(0x80 | (c & 0x3F));
		} else {
			*cdst++ = uint8_t(0xFC | (c >> 30));
			*cdst++ = uint8_t(0x80 | ((c >> 24) & 0x3F));
			*cdst++ = uint8_t(0x80 | ((c >> 18) & 0x3F));
			*cdst++ = uint8_t(0x80 | ((c >> 12) & 0x3F));
			*cdst++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
			*cdst++ = uint8_t(0x80 | (c & 0x3F));
		}
	}
	*cdst = 0;

	return utf8s;
}

// Word-at-a-time tests on 8 bytes, for the runs of plain ASCII that make up
// most text.
static const uint64_t BYTES_01 = 0x0101010101010101ULL;
static const uint64_t BYTES_80 = 0x8080808080808080ULL;

static _FORCE_INLINE_ bool _has_zero_byte(uint64_t v) {
	return ((v - BYTES_01) & ~v & BYTES_80) != 0;
}

// True when all 8 bytes are ASCII and none is a carriage return to drop.
// The caller has already cut the input at its first 0 byte.
static _FORCE_INLINE_ bool _is_plain_ascii8(const uint8_t *p, bool p_skip_cr) {
	uint64_t v;
	memcpy(&v, p, 8);
	if (v & BYTES_80) {
		return false;
	}
	return !p_skip_cr || !_has_zero_byte(v ^ (BYTES_01 * '\r'));
}

static _NO_INLINE_ void _unicode_error(const char *p_reason) {
	print_line(String("Unicode error: ") + p_reason);
}

// Bytes following a lead byte, or -1 for a byte that cannot start a
// character (a continuation byte, FE, FF).
static _FORCE_INLINE_ int _utf8_trail_count(uint8_t c) {
	if (c < 0x80) {
		return 0;
	} else if ((c & 0xE0) == 0xC0) {
		return 1;
	} else if ((c & 0xF0) == 0xE0) {
		return 2;
	} else if ((c & 0xF8) == 0xF0) {
		return 3;
	} else if ((c & 0xFC) == 0xF8) {
		return 4;
	} else if ((c & 0xFE) == 0xFC) {
		return 5;
	}
	return -1;
}

bool String::parse_utf8(const char *p_utf8, int p_len, bool p_skip_cr) {
	if (!p_utf8) {
		return true;
	}

	const uint8_t *src = (const uint8_t *)p_utf8;

	// Byte-order mark. With a negative length the bytes are read one by one,
	// so a shorter zero-terminated text stops the test at its 0.
	if ((p_len < 0 || p_len >= 3) && src[0] == 0xEF && src[1] == 0xBB && src[2] == 0xBF) {
		src += 3;
		if (p_len >= 0) {
			p_len -= 3;
		}
	}

	if (p_len == 0) {
		clear();
		return false;
	}

	// The input ends at the first 0 byte or after p_len bytes. Nothing past
	// that 0 may be read, so it is found first; the passes below then never
	// meet a 0 and may read whole words.
	const size_t len = p_len < 0 ? strlen((const char *)src) : strnlen((const char *)src, size_t(p_len));

	// Counting pass: validates the lead bytes and sizes the result exactly.
	size_t pos = 0;
	size_t chars = 0;
	int skip = 0;
	for (; pos < len; pos++) {
		if (!skip) {
			while (len - pos >= 8 && _is_plain_ascii8(src + pos, p_skip_cr)) {
				pos += 8;
				chars += 8;
			}
			if (pos == len) {
				break;
			}
		}
		const uint8_t c = src[pos];
		if (skip) {
			skip--;
			continue;
		}
		if (c < 0x80) {
			if (c != '\r' || !p_skip_cr) {
				chars++;
			}
			continue;
		}
		skip = _utf8_trail_count(c);
		if (skip == 1 && (c & 0x1E) == 0) {
			_unicode_error("overlong rejected");
			return true;
		}
		if (skip < 0) {
			_unicode_error("invalid skip");
			return true;
		}
		chars++;
	}
	if (skip) {
		_unicode_error("no space left");
		return true;
	}

	if (chars == 0) {
		clear();
		return false;
	}
	ERR_FAIL_COND_V(chars > size_t(String::MAX_LENGTH), true);

	// Decoding pass, into a fresh buffer: a failure leaves this String as it
	// was.
	const size_t end = pos;
	CowData<CharType> fresh;
	if (fresh.resize(int(chars) + 1) != OK) {
		return true;
	}
	CharType *dst = fresh._ptr;

	static const uint32_t min_value[7] = { 0, 0, 0, 0x800, 0x10000, 0x200000, 0x4000000 };

	for (size_t i = 0; i < end;) {
		while (end - i >= 8 && _is_plain_ascii8(src + i, p_skip_cr)) {
			// From a copy of the bytes: stores through dst could alias src
			// (bytes alias everything), which kept the compiler to one byte
			// at a time.
			uint8_t bytes[8];
			memcpy(bytes, src + i, 8);
			for (int k = 0; k < 8; k++) {
				dst[k] = bytes[k];
			}
			dst += 8;
			i += 8;
		}
		if (i == end) {
			break;
		}
		const uint8_t c = src[i];
		if (c < 0x80) {
			if (c == '\r' && p_skip_cr) {
				i++;
				continue;
			}
			*dst++ = c;
			i++;
			continue;
		}

		const int trail = _utf8_trail_count(c);
		if (trail <= 0) {
			// The counting pass already refused such a byte.
			_unicode_error("invalid skip");
			return true;
		}
		const int n = trail + 1;
		if (size_t(n) > end - i) {
			_unicode_error("no space left");
			return true;
		}

		uint32_t value = c & (0x7Fu >> n); // The lead byte's low 7 - n bits.
		for (int k = 1; k < n; k++) {
			const uint8_t cc = src[i + k];
			if ((cc & 0xC0) != 0x80) {
				_unicode_error("invalid utf8");
				return true;
			}
			value = (value << 6) | (cc & 0x3F);
		}
		if (n >= 3 && value < min_value[n]) {
			_unicode_error("invalid utf8 overlong");
			return true;
		}

		*dst++ = CharType(value); // Surrogates and codes above U+10FFFF stay.
		i += size_t(n);
	}
	*dst = 0;

	_take(fresh);
	return false;
}

String String::utf8(const char *p_utf8, int p_len) {
	String ret;
	ret.parse_utf8(p_utf8, p_len);
	return ret;
}

CharString String::ascii(bool p_allow_extended) const {
	const int len = length();
	if (!len) {
		return CharString();
	}

	CharString cs;
	if (cs._cowdata.resize(len + 1) != OK) {
		return CharString();
	}
	char *dst = cs._cowdata._ptr;
	const CharType *src = ptr();
	for (int i = 0; i <= len; i++) {
		dst[i] = char(uint8_t(src[i])); // The low 8 bits; terminator included.
	}
	return cs;
}
