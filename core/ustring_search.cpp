#include "core/ustring.h"

#include "core/ucaps.h"

#include <string.h>
#include <wchar.h>

/*************************************************************************/
/*  String: searching, slicing, splitting and case                       */
/*************************************************************************/

bool String::begins_with(const String &p_string) const {
	const int l = p_string.length();
	if (l > length()) {
		return false;
	}
	if (l == 0) {
		return true;
	}
	return memcmp(ptr(), p_string.ptr(), size_t(l) * sizeof(CharType)) == 0;
}

bool String::begins_with(const char *p_string) const {
	if (empty() || !p_string) {
		return false;
	}
	// The receiver's terminator differs from any byte of a longer prefix,
	// so the walk never passes it.
	const CharType *str = ptr();
	const uint8_t *b = (const uint8_t *)p_string;
	for (int i = 0; b[i]; i++) {
		if (CharType(b[i]) != str[i]) {
			return false;
		}
	}
	return true;
}

bool String::ends_with(const String &p_string) const {
	const int l = p_string.length();
	const int len = length();
	if (l > len) {
		return false;
	}
	if (l == 0) {
		return true;
	}
	return memcmp(ptr() + (len - l), p_string.ptr(), size_t(l) * sizeof(CharType)) == 0;
}

int String::find(const String &p_str, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const int src_len = p_str.length();
	const int len = length();
	if (src_len == 0 || len == 0) {
		return -1;
	}

	const CharType *src = ptr();
	const CharType *str = p_str.ptr();
	const CharType first = str[0];
	const size_t tail_bytes = size_t(src_len - 1) * sizeof(CharType);
	for (int i = p_from; i <= len - src_len; i++) {
		if (src[i] == first && memcmp(src + i + 1, str + 1, tail_bytes) == 0) {
			return i;
		}
	}
	return -1;
}

int String::find(const char *p_str, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const int len = length();
	if (len == 0) {
		return -1;
	}
	ERR_FAIL_NULL_V(p_str, -1);

	const size_t src_size = strlen(p_str);
	if (src_size == 0) {
		return p_from <= len ? p_from : -1;
	}
	if (src_size > size_t(len)) {
		return -1;
	}
	const int src_len = int(src_size);

	const CharType *src = ptr();
	const uint8_t *str = (const uint8_t *)p_str;
	for (int i = p_from; i <= len - src_len; i++) {
		int j = 0;
		while (j < src_len && src[i + j] == CharType(str[j])) {
			j++;
		}
		if (j == src_len) {
			return i;
		}
	}
	return -1;
}

int String::find_char(const CharType &p_char, int p_from) const {
	const int len = length();
	if (p_from < 0 || len == 0 || p_from > len) {
		return -1;
	}
	// The scan includes the terminator, so the character 0 is found at len.
	const CharType *src = ptr();
	const CharType *found = wmemchr(src + p_from, p_char, size_t(len - p_from + 1));
	return found ? int(found - src) : -1;
}

int String::rfind(const String &p_str, int p_from) const {
	const int len = length();
	const int src_len = p_str.length();
	if (len == 0 || src_len == 0 || len - src_len < 0) {
		return -1;
	}
	const int limit = len - src_len;
	if (p_from < 0 || p_from > limit) {
		p_from = limit;
	}

	const CharType *src = ptr();
	const CharType *str = p_str.ptr();
	const size_t bytes = size_t(src_len) * sizeof(CharType);
	for (int i = p_from; i >= 0; i--) {
		if (src[i] == str[0] && memcmp(src + i, str, bytes) == 0) {
			return i;
		}
	}
	return -1;
}

String String::substr(int p_from, int p_chars) const {
	const int len = length();
	if (len == 0 || p_from < 0 || p_from >= len) {
		return String();
	}
	if (p_chars == -1) {
		p_chars = len - p_from;
	}
	if (p_chars <= 0) {
		return String();
	}
	if (p_chars > len - p_from) {
		p_chars = len - p_from;
	}
	if (p_from == 0 && p_chars >= len) {
		return *this;
	}

	String s;
	s.copy_from_unchecked(ptr() + p_from, p_chars);
	return s;
}

String String::left(int p_pos) const {
	if (p_pos <= 0) {
		return String();
	}
	if (p_pos >= length()) {
		return *this;
	}
	return substr(0, p_pos);
}

String String::right(int p_pos) const {
	const int len = length();
	if (p_pos >= len) {
		return String();
	}
	if (p_pos <= 0) {
		return *this;
	}
	return substr(p_pos, len - p_pos);
}

String String::replace(const String &p_key, const String &p_with) const {
	const int key_len = p_key.length();
	if (key_len == 0) {
		return *this;
	}
	const int first = find(p_key, 0);
	if (first < 0) {
		return *this;
	}

	// Count first, then fill one buffer of the exact size.
	int64_t count = 0;
	for (int p = first; p >= 0; p = find(p_key, p + key_len)) {
		count++;
	}
	const int len = length();
	const int with_len = p_with.length();
	const int64_t new_len = int64_t(len) + count * (int64_t(with_len) - key_len);
	ERR_FAIL_COND_V(new_len > MAX_LENGTH, *this);
	if (new_len == 0) {
		return String();
	}

	String res;
	if (res._cowdata.resize(int(new_len) + 1) != OK) {
		return *this;
	}
	CharType *dst = res._cowdata._ptr;
	const CharType *src = ptr();
	const CharType *with = p_with.ptr();
	int from = 0;
	for (int p = first; p >= 0; p = find(p_key, from)) {
		memcpy(dst, src + from, size_t(p - from) * sizeof(CharType));
		dst += p - from;
		memcpy(dst, with, size_t(with_len) * sizeof(CharType));
		dst += with_len;
		from = p + key_len;
	}
	memcpy(dst, src + from, size_t(len - from) * sizeof(CharType));
	dst += len - from;
	*dst = 0;
	return res;
}

String String::replace(const char *p_key, const char *p_with) const {
	if (!p_key || !*p_key) {
		return *this;
	}
	return replace(String(p_key), String(p_with));
}

String String::replace_first(const String &p_key, const String &p_with) const {
	const int pos = find(p_key, 0);
	if (pos < 0) {
		return *this;
	}

	const int len = length();
	const int key_len = p_key.length();
	const int with_len = p_with.length();
	const int64_t new_len = int64_t(len) - key_len + with_len;
	ERR_FAIL_COND_V(new_len > MAX_LENGTH, *this);
	if (new_len == 0) {
		return String();
	}

	String res;
	if (res._cowdata.resize(int(new_len) + 1) != OK) {
		return *this;
	}
	CharType *dst = res._cowdata._ptr;
	const CharType *src = ptr();
	memcpy(dst, src, size_t(pos) * sizeof(CharType));
	memcpy(dst + pos, p_with.ptr(), size_t(with_len) * sizeof(CharType));
	memcpy(dst + pos + with_len, src + pos + key_len, size_t(len - pos - key_len) * sizeof(CharType));
	dst[new_len] = 0;
	return res;
}

Vector<String> String::split(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	Vector<String> ret;
	const int len = length();
	const int splitter_len = p_splitter.length();
	int from = 0;

	while (true) {
		int end = find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			if (p_maxsplit > 0 && ret.size() >= p_maxsplit) {
				// The rest, unsplit, is the last piece.
				ret.push_back(substr(from, len - from));
				return ret;
			}
			ret.push_back(substr(from, end - from));
		}
		if (end == len) {
			return ret;
		}
		from = end + splitter_len;
	}
}

String String::strip_edges(bool p_left, bool p_right) const {
	// A space is any code that, read as signed, is at most 32.
	const int len = length();
	const CharType *s = ptr();
	int beg = 0;
	int end = len;
	if (p_left) {
		while (beg < len && s[beg] <= 32) {
			beg++;
		}
	}
	if (p_right) {
		while (end > beg && s[end - 1] <= 32) {
			end--;
		}
	}
	if (beg == 0 && end == len) {
		return *this;
	}
	if (end <= beg) {
		return String();
	}
	return substr(beg, end - beg);
}

template <CharType (*MAP)(CharType)>
static _FORCE_INLINE_ String _map_case(const String &p_str) {
	const int len = p_str.length();
	const CharType *src = p_str.ptr();
	int i = 0;
	while (i < len && MAP(src[i]) == src[i]) {
		i++;
	}
	if (i == len) {
		return p_str; // Nothing changes: share the buffer.
	}

	String res;
	if (res.resize(len + 1) != OK) {
		return p_str;
	}
	CharType *dst = res.ptrw();
	memcpy(dst, src, size_t(i) * sizeof(CharType));
	for (; i <= len; i++) {
		dst[i] = MAP(src[i]);
	}
	return res;
}

String String::to_upper() const {
	return _map_case<String::char_uppercase>(*this);
}

String String::to_lower() const {
	return _map_case<String::char_lowercase>(*this);
}
