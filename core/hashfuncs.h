#ifndef HASHFUNCS_H
#define HASHFUNCS_H

#include "core/string_name.h"
#include "core/typedefs.h"
#include "core/ustring.h"

#include <cstring>

// Hash helpers shared by the hash maps and by every value that hashes its
// components. All arithmetic is unsigned and wraps around.

// djb2 over a zero-terminated 8-bit text; bytes are read as unsigned so that
// the result matches String::hash of the same (Latin-1) text.
static _FORCE_INLINE_ uint32_t hash_djb2(const char *p_cstr) {
	const uint8_t *chr = (const uint8_t *)p_cstr;
	uint32_t hash = 5381;
	uint32_t c;
	while ((c = *chr++)) {
		hash = ((hash << 5) + hash) + c; // hash * 33 + c
	}
	return hash;
}

// djb2 over raw bytes, continuing from p_prev.
static _FORCE_INLINE_ uint32_t hash_djb2_buffer(const uint8_t *p_buff, int p_len, uint32_t p_prev = 5381) {
	uint32_t hash = p_prev;
	for (int i = 0; i < p_len; i++) {
		hash = ((hash << 5) + hash) + p_buff[i];
	}
	return hash;
}

// One djb2 step: p_prev * 33 + p_in.
static _FORCE_INLINE_ uint32_t hash_djb2_one_32(uint32_t p_in, uint32_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

// One djb2 step in 64-bit arithmetic.
static _FORCE_INLINE_ uint64_t hash_djb2_one_64(uint64_t p_in, uint64_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

// 64-bit to 32-bit integer mix (Thomas Wang): spreads ids and addresses,
// whose low bits are often alike, over all 32 bits.
static _FORCE_INLINE_ uint32_t hash_one_uint64(const uint64_t p_int) {
	uint64_t v = p_int;
	v = (~v) + (v << 18);
	v = v ^ (v >> 31);
	v = v * 21;
	v = v ^ (v >> 11);
	v = v + (v << 6);
	v = v ^ (v >> 22);
	return (uint32_t)v;
}

// One djb2 step over a real number, taken as a 64-bit double. Both zeros hash
// alike and every NaN hashes as the one quiet NaN, so that the comparator's
// rules (0.0 == -0.0, NaN equals NaN) and the hash agree.
static _FORCE_INLINE_ uint32_t hash_djb2_one_float(double p_in, uint32_t p_prev = 5381) {
	uint64_t bits;
	if (p_in == 0.0) {
		bits = 0;
	} else if (p_in != p_in) {
		bits = 0x7FF8000000000000ULL;
	} else {
		memcpy(&bits, &p_in, sizeof(bits));
	}
	return ((p_prev << 5) + p_prev) + hash_one_uint64(bits);
}

// The default key hasher of HashMap and OrderedHashMap. Integers of 32 bits
// and less hash to their own value taken as unsigned 32-bit (signed values
// sign-extended), 64-bit integers and pointers through hash_one_uint64, reals
// through hash_djb2_one_float, texts by djb2, names by the hash kept in their
// record (0 for the empty name).
struct HashMapHasherDefault {
	static _FORCE_INLINE_ uint32_t hash(const String &p_string) { return p_string.hash(); }
	static _FORCE_INLINE_ uint32_t hash(const StringName &p_string_name) { return p_string_name.hash(); }
	static _FORCE_INLINE_ uint32_t hash(const char *p_cstr) { return hash_djb2(p_cstr); }

	template <class T>
	static _FORCE_INLINE_ uint32_t hash(const T *p_pointer) { return hash_one_uint64((uint64_t)(uintptr_t)p_pointer); }

	static _FORCE_INLINE_ uint32_t hash(const unsigned long long p_int) { return hash_one_uint64((uint64_t)p_int); }
	static _FORCE_INLINE_ uint32_t hash(const long long p_int) { return hash_one_uint64((uint64_t)p_int); }
	static _FORCE_INLINE_ uint32_t hash(const unsigned long p_int) { return hash_one_uint64((uint64_t)p_int); }
	static _FORCE_INLINE_ uint32_t hash(const long p_int) { return hash_one_uint64((uint64_t)p_int); }

	static _FORCE_INLINE_ uint32_t hash(const float p_float) { return hash_djb2_one_float(p_float); }
	static _FORCE_INLINE_ uint32_t hash(const double p_double) { return hash_djb2_one_float(p_double); }

	static _FORCE_INLINE_ uint32_t hash(const unsigned int p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const int p_int) { return (uint32_t)p_int; }
	static _FORCE_INLINE_ uint32_t hash(const unsigned short p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const short p_int) { return (uint32_t)p_int; }
	static _FORCE_INLINE_ uint32_t hash(const unsigned char p_int) { return p_int; }
	static _FORCE_INLINE_ uint32_t hash(const signed char p_int) { return (uint32_t)p_int; }
	static _FORCE_INLINE_ uint32_t hash(const char p_int) { return (uint32_t)p_int; }
	static _FORCE_INLINE_ uint32_t hash(const wchar_t p_wchar) { return (uint32_t)p_wchar; }
	static _FORCE_INLINE_ uint32_t hash(const char16_t p_uchar) { return (uint32_t)p_uchar; }
	static _FORCE_INLINE_ uint32_t hash(const char32_t p_uchar) { return (uint32_t)p_uchar; }
};

// The default key equality, asked only after the hashes matched. Reals follow
// the hasher: equal when == says so (0.0 equals -0.0) or when both are NaN, so
// that a NaN key can be found again.
template <typename T>
struct HashMapComparatorDefault {
	static bool compare(const T &p_lhs, const T &p_rhs) {
		return p_lhs == p_rhs;
	}
};

// Texts given by pointer are keyed by their content, as the hasher hashes it.
template <>
struct HashMapComparatorDefault<const char *> {
	static bool compare(const char *const &p_lhs, const char *const &p_rhs) {
		return p_lhs == p_rhs || (p_lhs && p_rhs && strcmp(p_lhs, p_rhs) == 0);
	}
};

template <>
struct HashMapComparatorDefault<float> {
	static bool compare(const float &p_lhs, const float &p_rhs) {
		return (p_lhs == p_rhs) || (p_lhs != p_lhs && p_rhs != p_rhs);
	}
};

template <>
struct HashMapComparatorDefault<double> {
	static bool compare(const double &p_lhs, const double &p_rhs) {
		return (p_lhs == p_rhs) || (p_lhs != p_lhs && p_rhs != p_rhs);
	}
};

#endif // HASHFUNCS_H
