#include "core/ustring.h"

#include "core/char_utils.h"
#include "core/ucaps.h"

#include <string.h>
#include <wchar.h>

/*************************************************************************/
/*  String: searching, slicing, splitting and case                       */
/*************************************************************************/

// Case folding inlined for the hot loops. Below U+00C0 (lower) and U+00E0
// (upper) the tables only hold 'A'-'Z' and 'a'-'z', so the binary search is
// skipped there; the mapping is the one of char_lowercase/char_uppercase.
static _FORCE_INLINE_ CharType _fold_lower(CharType p_char) {
	if (uint32_t(p_char) < 0xC0) {
		return (p_char >= 'A' && p_char <= 'Z') ? CharType(p_char + ('a' - 'A')) : p_char;
	}
	return _find_lower(p_char);
}

static _FORCE_INLINE_ CharType _fold_upper(CharType p_char) {
	if (uint32_t(p_char) < 0xE0) {
		return (p_char >= 'a' && p_char <= 'z') ? CharType(p_char - ('a' - 'A')) : p_char;
	}
	return _find_upper(p_char);
}

static _FORCE_INLINE_ CharType _fold_none(CharType p_char) {
	return p_char;
}

// A space, for stripping, splitting at spaces and word selection, is any code
// that read as signed is at most 32 (negative codes included).
static _FORCE_INLINE_ bool _is_space(CharType p_char) {
	return p_char <= 32;
}

static _FORCE_INLINE_ bool _is_ascii_upper(CharType p_char) {
	return p_char >= 'A' && p_char <= 'Z';
}

static _FORCE_INLINE_ bool _is_ascii_lower(CharType p_char) {
	return p_char >= 'a' && p_char <= 'z';
}

// The first position p >= p_from with p + p_what_len <= p_end where p_what
// occurs, or -1. p_what_len >= 1.
template <bool FOLD>
static int _find_range(const CharType *p_src, int p_from, int p_end, const CharType *p_what, int p_what_len) {
	if (p_from > p_end - p_what_len) {
		return -1;
	}
	const int last = p_end - p_what_len;
	if constexpr (!FOLD) {
		// wmemchr jumps to each candidate for the first character.
		const CharType first = p_what[0];
		const size_t tail_bytes = size_t(p_what_len - 1) * sizeof(CharType);
		const CharType *p = p_src + p_from;
		const CharType *stop = p_src + last;
		while (p <= stop) {
			p = wmemchr(p, first, size_t(stop - p) + 1);
			if (!p) {
				return -1;
			}
			if (tail_bytes == 0 || memcmp(p + 1, p_what + 1, tail_bytes) == 0) {
				return int(p - p_src);
			}
			p++;
		}
		return -1;
	}

	const CharType first = _fold_lower(p_what[0]);
	// Only 'A'-'Z' fold onto ASCII, so for an ASCII first character the
	// candidates are its two cases, found without folding every character.
	const CharType first_alt = _is_ascii_lower(first) ? CharType(first - ('a' - 'A')) : first;
	const bool ascii_first = uint32_t(first) < 0x80;
	for (int i = p_from; i <= last; i++) {
		if (ascii_first) {
			while (i <= last && p_src[i] != first && p_src[i] != first_alt) {
				i++;
			}
			if (i > last) {
				return -1;
			}
		} else if (_fold_lower(p_src[i]) != first) {
			continue;
		}
		int j = 1;
		while (j < p_what_len && _fold_lower(p_src[i + j]) == _fold_lower(p_what[j])) {
			j++;
		}
		if (j == p_what_len) {
			return i;
		}
	}
	return -1;
}

// The last position p <= p_from (0 <= p_from) where p_what occurs, or -1.
// The caller keeps p_from + p_what_len within the text.
template <bool FOLD>
static int _rfind_from(const CharType *p_src, int p_from, const CharType *p_what, int p_what_len) {
	CharType (*const fold)(CharType) = FOLD ? _fold_lower : _fold_none;
	const CharType first = fold(p_what[0]);
	for (int i = p_from; i >= 0; i--) {
		if (fold(p_src[i]) != first) {
			continue;
		}
		int j = 1;
		while (j < p_what_len && fold(p_src[i + j]) == fold(p_what[j])) {
			j++;
		}
		if (j == p_what_len) {
			return i;
		}
	}
	return -1;
}

/* Searching */

int String::find(const String &p_str, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const int src_len = p_str.length();
	const int len = length();
	if (src_len == 0 || len == 0) {
		return -1;
	}
	return _find_range<false>(ptr(), p_from, len, p_str.ptr(), src_len);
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

int String::findn(const String &p_str, int p_from) const {
	if (p_from < 0) {
		return -1;
	}
	const int src_len = p_str.length();
	const int len = length();
	if (src_len == 0 || len == 0) {
		return -1;
	}
	return _find_range<true>(ptr(), p_from, len, p_str.ptr(), src_len);
}

template <bool FOLD>
static int _rfind(const String &p_src, const String &p_str, int p_from) {
	const int len = p_src.length();
	const int src_len = p_str.length();
	if (len == 0 || src_len == 0 || len - src_len < 0) {
		return -1;
	}
	const int limit = len - src_len;
	if (p_from < 0 || p_from > limit) {
		p_from = limit;
	}
	return _rfind_from<FOLD>(p_src.ptr(), p_from, p_str.ptr(), src_len);
}

int String::rfind(const String &p_str, int p_from) const {
	return _rfind<false>(*this, p_str, p_from);
}

int String::rfindn(const String &p_str, int p_from) const {
	return _rfind<true>(*this, p_str, p_from);
}

int String::find_last(const String &p_str) const {
	return rfind(p_str, -1);
}

int String::findmk(const Vector<String> &p_keys, int p_from, int *r_key) const {
	const int len = length();
	const int key_count = p_keys.size();
	if (p_from < 0 || key_count == 0 || len == 0 || p_from >= len) {
		return -1;
	}

	const CharType *src = ptr();
	const String *keys = p_keys.ptr();
	for (int i = p_from; i < len; i++) {
		for (int k = 0; k < key_count; k++) {
			const int key_len = keys[k].length();
			// A key running past the end does not match; an empty key
			// matches at once.
			if (key_len > len - i) {
				continue;
			}
			if (memcmp(src + i, keys[k].ptr(), size_t(key_len) * sizeof(CharType)) == 0) {
				if (r_key) {
					*r_key = k;
				}
				return i;
			}
		}
	}
	// Every key was tried, the last one last.
	if (r_key) {
		*r_key = key_count - 1;
	}
	return -1;
}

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

bool String::is_enclosed_in(const String &p_string) const {
	return begins_with(p_string) && ends_with(p_string);
}

template <bool FOLD>
static bool _is_subsequence(const String &p_sub, const String &p_of) {
	CharType (*const fold)(CharType) = FOLD ? _fold_lower : _fold_none;
	const int sub_len = p_sub.length();
	const int of_len = p_of.length();
	if (sub_len == 0) {
		return true;
	}
	if (sub_len > of_len) {
		return false;
	}
	const CharType *s = p_sub.ptr();
	const CharType *t = p_of.ptr();
	int j = 0;
	for (int i = 0; i < of_len; i++) {
		if (fold(s[j]) == fold(t[i])) {
			j++;
			if (j == sub_len) {
				return true;
			}
		}
	}
	return false;
}

bool String::is_subsequence_of(const String &p_string) const {
	return _is_subsequence<false>(*this, p_string);
}

bool String::is_subsequence_ofi(const String &p_string) const {
	return _is_subsequence<true>(*this, p_string);
}

template <bool FOLD>
static int _count(const String &p_src, const String &p_what, int p_from, int p_to) {
	const int len = p_src.length();
	const int what_len = p_what.length();
	if (what_len == 0 || len < what_len || p_from < 0 || p_to < 0) {
		return 0;
	}
	if (p_to == 0) {
		p_to = len;
	} else if (p_from >= p_to) {
		return 0;
	}
	if (p_to > len) {
		p_to = len;
	}

	const CharType *src = p_src.ptr();
	const CharType *what = p_what.ptr();
	int c = 0;
	int pos = _find_range<FOLD>(src, p_from, p_to, what, what_len);
	while (pos >= 0) {
		c++;
		pos = _find_range<FOLD>(src, pos + what_len, p_to, what, what_len);
	}
	return c;
}

int String::count(const String &p_string, int p_from, int p_to) const {
	return _count<false>(*this, p_string, p_from, p_to);
}

int String::countn(const String &p_string, int p_from, int p_to) const {
	return _count<true>(*this, p_string, p_from, p_to);
}

// Walks pattern and text together, remembering only the last '*': the
// pieces between stars match one character per pattern character, so the
// leftmost fit of each piece is the best one and no deeper backtracking (nor
// recursion, which long patterns of stars would make exponential) is needed.
template <CharType (*FOLD)(CharType)>
static bool _wildcard_match(const CharType *p_pattern, int p_pattern_len, const CharType *p_text, int p_text_len) {
	int p = 0;
	int t = 0;
	int star_p = -1;
	int star_t = 0;
	while (t < p_text_len) {
		if (p < p_pattern_len) {
			const CharType pc = p_pattern[p];
			if (pc == '*') {
				star_p = p++;
				star_t = t;
				continue;
			}
			// '?' takes one character, but never a '.'.
			if (pc == '?' ? p_text[t] != '.' : FOLD(pc) == FOLD(p_text[t])) {
				p++;
				t++;
				continue;
			}
		}
		if (star_p < 0) {
			return false;
		}
		// Let the last '*' take one more character.
		p = star_p + 1;
		t = ++star_t;
	}
	while (p < p_pattern_len && p_pattern[p] == '*') {
		p++;
	}
	return p == p_pattern_len;
}

bool String::match(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty()) {
		return false;
	}
	return _wildcard_match<_fold_none>(p_wildcard.ptr(), p_wildcard.length(), ptr(), length());
}

bool String::matchn(const String &p_wildcard) const {
	if (p_wildcard.empty() || empty()) {
		return false;
	}
	return _wildcard_match<_fold_upper>(p_wildcard.ptr(), p_wildcard.length(), ptr(), length());
}

float String::similarity(const String &p_string) const {
	if (operator==(p_string)) {
		return 1.0f;
	}
	const int len = length();
	const int other_len = p_string.length();
	if (len < 2 || other_len < 2) {
		return 0.0f;
	}

	// Bigrams compared in place: a is this text's, b the other's; one
	// bigram of b may be counted for several of a.
	const CharType *a = ptr();
	const CharType *b = p_string.ptr();
	const int a_count = len - 1;
	const int b_count = other_len - 1;
	int64_t inter = 0;
	for (int i = 0; i < a_count; i++) {
		const CharType a0 = a[i];
		const CharType a1 = a[i + 1];
		for (int j = 0; j < b_count; j++) {
			if (b[j] == a0 && b[j + 1] == a1) {
				inter++;
				break;
			}
		}
	}
	return (2.0f * float(inter)) / float(int64_t(a_count) + b_count);
}

Vector<String> String::bigrams() const {
	Vector<String> b;
	const int len = length();
	if (len < 2) {
		return b;
	}
	if (b.resize(len - 1) != OK) {
		return Vector<String>();
	}
	String *w = b.ptrw();
	const CharType *src = ptr();
	for (int i = 0; i < len - 1; i++) {
		w[i].copy_from_unchecked(src + i, 2);
	}
	return b;
}

CharType String::ord_at(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, length(), 0);
	return ptr()[p_idx];
}

/* Slicing */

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

int String::get_slice_count(const String &p_splitter) const {
	const int splitter_len = p_splitter.length();
	if (empty() || splitter_len == 0) {
		return 0;
	}
	int slices = 1;
	for (int pos = find(p_splitter, 0); pos >= 0; pos = find(p_splitter, pos + splitter_len)) {
		slices++;
	}
	return slices;
}

String String::get_slice(const String &p_splitter, int p_slice) const {
	const int splitter_len = p_splitter.length();
	if (empty() || splitter_len == 0 || p_slice < 0) {
		return String();
	}
	int pos = find(p_splitter, 0);
	if (pos < 0) {
		return *this;
	}

	const int len = length();
	int prev = 0;
	for (int i = 0;; i++) {
		if (pos < 0) {
			pos = len;
		}
		if (i == p_slice) {
			return substr(prev, pos - prev);
		}
		if (pos == len) {
			return String();
		}
		prev = pos + splitter_len;
		pos = find(p_splitter, prev);
	}
}

String String::get_slicec(CharType p_splitter, int p_slice) const {
	const int len = length();
	if (len == 0 || p_slice < 0) {
		return String();
	}
	const CharType *src = ptr();
	int prev = 0;
	int slice = 0;
	for (int i = 0;; i++) {
		if (i == len || src[i] == p_splitter) {
			if (slice == p_slice) {
				return substr(prev, i - prev);
			}
			if (i == len) {
				return String();
			}
			slice++;
			prev = i + 1;
		}
	}
}

/* Building new texts */

String String::insert(int p_at_pos, const String &p_string) const {
	const int len = length();
	const int what_len = p_string.length();
	if (p_at_pos < 0 || what_len == 0) {
		return *this;
	}
	if (p_at_pos > len) {
		p_at_pos = len;
	}
	if (len == 0) {
		return p_string;
	}
	ERR_FAIL_COND_V(what_len > MAX_LENGTH - len, *this);

	CowData<CharType> fresh;
	if (fresh.resize(len + what_len + 1) != OK) {
		return *this;
	}
	CharType *dst = fresh._ptr;
	const CharType *src = ptr();
	memcpy(dst, src, size_t(p_at_pos) * sizeof(CharType));
	memcpy(dst + p_at_pos, p_string.ptr(), size_t(what_len) * sizeof(CharType));
	// The tail brings the terminator along.
	memcpy(dst + p_at_pos + what_len, src + p_at_pos, size_t(len - p_at_pos + 1) * sizeof(CharType));
	String res;
	res._take(fresh);
	return res;
}

void String::erase(int p_pos, int p_chars) {
	// The characters of [p_pos, p_pos + p_chars) that lie inside the text
	// go. This is left(p_pos) + substr(p_pos + p_chars, ...) wherever that is
	// sound; a negative count or a range wholly before the text erases
	// nothing instead of repeating or dropping text. Computed wide so that
	// large counts cannot overflow.
	const int len = length();
	const int64_t beg = CLAMP(int64_t(p_pos), int64_t(0), int64_t(len));
	const int64_t end = CLAMP(int64_t(p_pos) + p_chars, int64_t(0), int64_t(len));
	if (end <= beg) {
		return;
	}
	*this = left(int(beg)) + substr(int(end), len - int(end));
}

String String::trim_prefix(const String &p_prefix) const {
	if (begins_with(p_prefix)) {
		return substr(p_prefix.length(), length() - p_prefix.length());
	}
	return *this;
}

String String::trim_suffix(const String &p_suffix) const {
	if (ends_with(p_suffix)) {
		return left(length() - p_suffix.length());
	}
	return *this;
}

// p_count copies of p_piece written at p_dst; the copies double each round.
static void _fill_repeated(CharType *p_dst, const CharType *p_piece, int p_piece_len, int64_t p_count) {
	const int64_t total = p_piece_len * p_count;
	if (total == 0) {
		return;
	}
	memcpy(p_dst, p_piece, size_t(p_piece_len) * sizeof(CharType));
	int64_t done = p_piece_len;
	while (done < total) {
		const int64_t n = MIN(done, total - done);
		memcpy(p_dst + done, p_dst, size_t(n) * sizeof(CharType));
		done += n;
	}
}

String String::repeat(int p_count) const {
	ERR_FAIL_COND_V_MSG(p_count < 0, "", "Parameter count should be a positive number.");
	const int len = length();
	if (p_count == 0 || len == 0) {
		return String();
	}
	if (p_count == 1) {
		return *this;
	}
	const int64_t new_len = int64_t(len) * p_count;
	ERR_FAIL_COND_V_MSG(new_len > MAX_LENGTH, "", "The repeated text would be too long.");

	CowData<CharType> fresh;
	if (fresh.resize(int(new_len) + 1) != OK) {
		return String();
	}
	_fill_repeated(fresh._ptr, ptr(), len, p_count);
	fresh._ptr[new_len] = 0;
	String res;
	res._take(fresh);
	return res;
}

// The receiver with p_pad put p_min_length - length() times in front or
// behind; the receiver itself when it is long enough already.
static String _pad(const String &p_src, int p_min_length, const String &p_pad, bool p_left) {
	const int len = p_src.length();
	const int pad_len = p_pad.length();
	if (len >= p_min_length || pad_len == 0) {
		return p_src;
	}
	const int64_t times = int64_t(p_min_length) - len;
	const int64_t new_len = len + times * pad_len;
	ERR_FAIL_COND_V_MSG(new_len > String::MAX_LENGTH, p_src, "The padded text would be too long.");

	String res;
	if (res.resize(int(new_len) + 1) != OK) {
		return p_src;
	}
	CharType *dst = res.ptrw();
	const int64_t pad_total = times * pad_len;
	if (p_left) {
		_fill_repeated(dst, p_pad.ptr(), pad_len, times);
		memcpy(dst + pad_total, p_src.ptr(), size_t(len) * sizeof(CharType));
	} else {
		memcpy(dst, p_src.ptr(), size_t(len) * sizeof(CharType));
		_fill_repeated(dst + len, p_pad.ptr(), pad_len, times);
	}
	dst[new_len] = 0;
	return res;
}

String String::lpad(int p_min_length, const String &p_character) const {
	return _pad(*this, p_min_length, p_character, true);
}

String String::rpad(int p_min_length, const String &p_character) const {
	return _pad(*this, p_min_length, p_character, false);
}

String String::join(const Vector<String> &p_parts) const {
	const int count = p_parts.size();
	if (count == 0) {
		return String();
	}
	if (count == 1) {
		return p_parts[0];
	}

	// Size the result once.
	const String *parts = p_parts.ptr();
	const int sep_len = length();
	int64_t total = int64_t(sep_len) * (count - 1);
	for (int i = 0; i < count; i++) {
		total += parts[i].length();
	}
	ERR_FAIL_COND_V_MSG(total > MAX_LENGTH, String(), "The joined text would be too long.");
	if (total == 0) {
		return String();
	}

	CowData<CharType> fresh;
	if (fresh.resize(int(total) + 1) != OK) {
		return String();
	}
	CharType *dst = fresh._ptr;
	const CharType *sep = ptr();
	for (int i = 0; i < count; i++) {
		if (i > 0) {
			memcpy(dst, sep, size_t(sep_len) * sizeof(CharType));
			dst += sep_len;
		}
		const int l = parts[i].length();
		memcpy(dst, parts[i].ptr(), size_t(l) * sizeof(CharType));
		dst += l;
	}
	*dst = 0;
	String res;
	res._take(fresh);
	return res;
}

// Calls p_emit(from, end) for each piece of split() in order.
template <class F>
static void _split_walk(const String &p_src, const String &p_splitter, bool p_allow_empty, int p_maxsplit, F p_emit) {
	const int len = p_src.length();
	const int splitter_len = p_splitter.length();
	int from = 0;
	int pieces = 0;
	while (true) {
		int end = p_src.find(p_splitter, from);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			if (p_maxsplit > 0 && pieces >= p_maxsplit) {
				// The rest, unsplit, is the last piece.
				p_emit(from, len);
				return;
			}
			p_emit(from, end);
			pieces++;
		}
		if (end == len) {
			return;
		}
		from = end + splitter_len;
	}
}

// A list of pieces [from, end) of p_src, sized once and filled in place
// (pushing one by one would grow the list and touch reference counts for
// every piece).
template <class W>
static Vector<String> _collect_pieces(const String &p_src, W p_walk, bool p_reverse = false) {
	int count = 0;
	p_walk([&](int, int) { count++; });
	Vector<String> ret;
	if (count == 0 || ret.resize(count) != OK) {
		return ret;
	}
	String *w = ret.ptrw();
	int i = 0;
	p_walk([&](int p_from, int p_end) {
		w[p_reverse ? count - 1 - i : i] = p_src.substr(p_from, p_end - p_from);
		i++;
	});
	return ret;
}

Vector<String> String::split(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	return _collect_pieces(*this, [&](auto p_emit) {
		_split_walk(*this, p_splitter, p_allow_empty, p_maxsplit, p_emit);
	});
}

Vector<String> String::rsplit(const String &p_splitter, bool p_allow_empty, int p_maxsplit) const {
	const int splitter_len = p_splitter.length();
	auto walk = [&](auto p_emit) {
		int rest = length();
		int pieces = 0;
		while (rest >= splitter_len) {
			if (p_maxsplit > 0 && pieces >= p_maxsplit) {
				break;
			}
			const int left_pos = rfind(p_splitter, rest - splitter_len);
			if (left_pos < 0) {
				// No more splitters: what is left is the first piece.
				p_emit(0, rest);
				return;
			}
			const int start = left_pos + splitter_len;
			if (p_allow_empty || start < rest) {
				p_emit(start, rest);
				pieces++;
			}
			rest = left_pos;
		}
		if (p_allow_empty || rest > 0) {
			p_emit(0, rest);
		}
	};
	// The pieces come from the right; the list holds them in text order.
	return _collect_pieces(*this, walk, true);
}

Vector<String> String::split_spaces() const {
	const int len = length();
	const CharType *src = ptr();
	return _collect_pieces(*this, [&](auto p_emit) {
		int from = -1;
		// The terminator counts as a space and closes the last word.
		for (int i = 0; i <= len; i++) {
			if (_is_space(src[i])) {
				if (from >= 0) {
					p_emit(from, i);
					from = -1;
				}
			} else if (from < 0) {
				from = i;
			}
		}
	});
}

// Every non-overlapping occurrence of p_key, left to right, replaced; one
// buffer of the exact size. The receiver (shared) when nothing matches.
template <bool FOLD>
static String _replace_all(const String &p_src, const String &p_key, const String &p_with) {
	const int key_len = p_key.length();
	const int len = p_src.length();
	if (key_len == 0 || len == 0) {
		return p_src;
	}
	const CharType *src = p_src.ptr();
	const CharType *key = p_key.ptr();
	const int first = _find_range<FOLD>(src, 0, len, key, key_len);
	if (first < 0) {
		return p_src;
	}

	int64_t count = 0;
	for (int p = first; p >= 0; p = _find_range<FOLD>(src, p + key_len, len, key, key_len)) {
		count++;
	}
	const int with_len = p_with.length();
	const int64_t new_len = int64_t(len) + count * (int64_t(with_len) - key_len);
	ERR_FAIL_COND_V_MSG(new_len > String::MAX_LENGTH, p_src, "The replaced text would be too long.");
	if (new_len == 0) {
		return String();
	}

	String res;
	if (res.resize(int(new_len) + 1) != OK) {
		return p_src;
	}
	CharType *dst = res.ptrw();
	const CharType *with = p_with.ptr();
	int from = 0;
	for (int p = first; p >= 0; p = _find_range<FOLD>(src, from, len, key, key_len)) {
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

String String::replace(const String &p_key, const String &p_with) const {
	return _replace_all<false>(*this, p_key, p_with);
}

String String::replace(const char *p_key, const char *p_with) const {
	if (!p_key || !*p_key || find(p_key, 0) < 0) {
		return *this;
	}
	return _replace_all<false>(*this, String(p_key), String(p_with));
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
	ERR_FAIL_COND_V_MSG(new_len > MAX_LENGTH, *this, "The replaced text would be too long.");
	if (new_len == 0) {
		return String();
	}

	CowData<CharType> fresh;
	if (fresh.resize(int(new_len) + 1) != OK) {
		return *this;
	}
	CharType *dst = fresh._ptr;
	const CharType *src = ptr();
	memcpy(dst, src, size_t(pos) * sizeof(CharType));
	memcpy(dst + pos, p_with.ptr(), size_t(with_len) * sizeof(CharType));
	memcpy(dst + pos + with_len, src + pos + key_len, size_t(len - pos - key_len) * sizeof(CharType));
	dst[new_len] = 0;
	String res;
	res._take(fresh);
	return res;
}

String String::replacen(const String &p_key, const String &p_with) const {
	return _replace_all<true>(*this, p_key, p_with);
}

/* Case */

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
	for (; i < len; i++) {
		dst[i] = MAP(src[i]);
	}
	dst[len] = 0;
	return res;
}

String String::to_upper() const {
	return _map_case<_fold_upper>(*this);
}

String String::to_lower() const {
	return _map_case<_fold_lower>(*this);
}

String String::camelcase_to_underscore(bool p_lowercase) const {
	const CharType *s = ptr();
	const int len = length();
	String res;
	int start = 0;

	// i runs up to the terminator, which is none of upper, lower or digit.
	for (int i = 1; i <= len; i++) {
		const CharType prev = s[i - 1];
		const CharType cur = s[i];
		const bool has_next = i + 1 <= len;
		const bool next_lower = has_next && _is_ascii_lower(s[i + 1]);
		const bool next_digit = has_next && _is_digit(s[i + 1]);
		const bool next2_lower = i + 2 <= len && _is_ascii_lower(s[i + 2]);

		const bool cur_upper = _is_ascii_upper(cur);
		const bool cur_digit = _is_digit(cur);
		const bool prev_upper = _is_ascii_upper(prev);
		const bool prev_digit = _is_digit(prev);

		const bool cut = (cur_upper && !prev_upper && !prev_digit) ||              // 'aB'
		                 (prev_upper && cur_upper && next_lower && next2_lower) || // 'JSONData' before 'Da'
		                 (cur_digit && !prev_digit) ||                             // 'a1'
		                 (!cur_digit && prev_digit && (next_lower || next_digit)); // '1ab', '1a2'
		if (cut) {
			res += substr(start, i - start);
			res += '_';
			start = i;
		}
	}
	res += substr(start, len - start);
	return p_lowercase ? res.to_lower() : res;
}

String String::capitalize() const {
	const String t = camelcase_to_underscore(true).replace("_", " ").strip_edges();
	const int len = t.length();
	const CharType *s = t.ptr();
	String res;
	int piece = 0;
	int from = 0;
	// Pieces lie between blanks; empty ones (from repeated blanks) vanish.
	for (int i = 0; i <= len; i++) {
		if (i < len && s[i] != ' ') {
			continue;
		}
		if (i > from) {
			if (piece > 0) {
				res += ' ';
			}
			res += _fold_upper(s[from]);
			res += t.substr(from + 1, i - from - 1);
		}
		piece++;
		from = i + 1;
	}
	return res;
}

/* Stripping and indentation */

String String::strip_edges(bool p_left, bool p_right) const {
	const int len = length();
	const CharType *s = ptr();
	int beg = 0;
	int end = len;
	if (p_left) {
		while (beg < len && _is_space(s[beg])) {
			beg++;
		}
	}
	if (p_right) {
		while (end > beg && _is_space(s[end - 1])) {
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

static _FORCE_INLINE_ bool _holds(const String &p_chars, CharType p_char) {
	const int n = p_chars.length();
	return n > 0 && wmemchr(p_chars.ptr(), p_char, size_t(n)) != nullptr;
}

String String::lstrip(const String &p_chars) const {
	const int len = length();
	const CharType *s = ptr();
	int beg = 0;
	while (beg < len && _holds(p_chars, s[beg])) {
		beg++;
	}
	if (beg == 0) {
		return *this;
	}
	return substr(beg, len - beg);
}

String String::rstrip(const String &p_chars) const {
	const int len = length();
	const CharType *s = ptr();
	int end = len;
	while (end > 0 && _holds(p_chars, s[end - 1])) {
		end--;
	}
	if (end == len) {
		return *this;
	}
	return left(end);
}

String String::indent(const String &p_prefix) const {
	const int len = length();
	const CharType *s = ptr();
	String res;
	int line_start = 0;
	for (int i = 0; i < len; i++) {
		if (s[i] != '\n') {
			continue;
		}
		if (i > line_start) {
			res += p_prefix;
			res += substr(line_start, i - line_start + 1);
		} else {
			res += '\n'; // Empty lines stay empty.
		}
		line_start = i + 1;
	}
	if (line_start < len) {
		res += p_prefix;
		res += substr(line_start, len - line_start);
	}
	return res;
}

String String::dedent() const {
	const int len = length();
	const CharType *s = ptr();
	String res;
	String indent_text;
	bool has_indent = false;
	bool has_text = false;
	int line_start = 0;
	int cut = -1;

	for (int i = 0; i < len; i++) {
		const CharType c = s[i];
		if (c == '\n') {
			if (has_text) {
				res += substr(cut, i - cut);
			}
			res += '\n';
			has_text = false;
			line_start = i + 1;
			cut = -1;
			continue;
		}
		if (has_text) {
			continue;
		}
		if (c > 32) {
			has_text = true;
			if (!has_indent) {
				// The first line with text sets the indentation.
				has_indent = true;
				indent_text = substr(line_start, i - line_start);
				cut = i;
			}
		}
		if (has_indent && cut < 0) {
			const int j = i - line_start;
			if (j >= indent_text.length() || c != indent_text[j]) {
				cut = i;
			}
		}
	}
	if (has_text) {
		res += substr(cut, len - cut);
	}
	return res;
}

/* Words */

String String::word_wrap(int p_chars_per_line) const {
	const int len = length();
	const CharType *s = ptr();
	String res;
	int from = 0;
	int last_space = 0;
	int word_from = 0;
	int word_length = 0;

	// Appends [p_beg, p_end) when it holds anything.
	auto append = [&](int p_beg, int p_end) {
		if (p_end > p_beg) {
			res += substr(p_beg, p_end - p_beg);
		}
	};

	for (int i = 0; i < len; i++) {
		const CharType c = s[i];
		if (c == ' ' || c == '\t') {
			if (word_length > 0) {
				last_space = i - 1;
				word_from = -1;
				word_length = 0;
			}
		} else if (c == '\n') {
			append(from, i + 1);
			from = word_from = last_space = i + 1;
			word_length = 0;
		} else if (word_length < p_chars_per_line) {
			word_length++;
			if (word_from == -1) {
				word_from = i;
			}
			if (i - from >= p_chars_per_line) {
				append(from, last_space + 1);
				res += '\n';
				from = last_space = word_from;
			}
		} else {
			// A word longer than a line is cut where the line is full.
			append(from, i);
			res += '\n';
			from = word_from = last_space = i;
			word_length = 1;
		}
	}
	append(from, len);
	return res;
}

bool is_symbol(CharType p_char) {
	return p_char == '\t' || (p_char >= 32 && p_char <= 47) || (p_char >= 58 && p_char <= 64) || (p_char >= 91 && p_char <= 94) || p_char == 96 || (p_char >= 123 && p_char <= 126);
}

bool select_word(const String &p_s, int p_col, int &r_beg, int &r_end) {
	const int len = p_s.length();
	const CharType *s = p_s.ptr();
	const int pos = CLAMP(p_col, 0, len);
	if (pos != len && _is_space(s[pos])) {
		return false;
	}
	const bool sym = pos < len && is_symbol(s[pos]);

	int beg = pos;
	while (beg > 0 && !_is_space(s[beg - 1]) && is_symbol(s[beg - 1]) == sym) {
		beg--;
	}
	int end = pos;
	while (end + 1 < len && !_is_space(s[end + 1]) && is_symbol(s[end + 1]) == sym) {
		end++;
	}
	r_beg = beg;
	r_end = pos == len ? len : end + 1;
	return true;
}
