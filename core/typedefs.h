#ifndef TYPEDEFS_H
#define TYPEDEFS_H

// Basic types and small helpers shared by the whole engine. Kept free of
// heavy includes: nearly every file includes this one.

#include <cstddef>
#include <cstdint>

#ifndef _ALWAYS_INLINE_
#define _ALWAYS_INLINE_ __attribute__((always_inline)) inline
#endif

#ifndef _FORCE_INLINE_
#ifdef DISABLE_FORCED_INLINE
#define _FORCE_INLINE_ inline
#else
#define _FORCE_INLINE_ _ALWAYS_INLINE_
#endif
#endif

#ifndef _NO_INLINE_
#define _NO_INLINE_ __attribute__((noinline))
#endif

#ifndef likely
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#endif

// Text characters are signed 32-bit codes; on every platform we build for,
// wchar_t is exactly that.
static_assert(sizeof(wchar_t) == 4, "wchar_t must be 32 bits wide");
typedef wchar_t CharType;

typedef float real_t;

#include "core/error_list.h"

#ifndef ABS
#define ABS(m_v) (((m_v) < 0) ? (-(m_v)) : (m_v))
#endif

#ifndef SGN
#define SGN(m_v) (((m_v) < 0) ? (-1.0f) : (+1.0f))
#endif

#ifndef MIN
#define MIN(m_a, m_b) (((m_a) < (m_b)) ? (m_a) : (m_b))
#endif

#ifndef MAX
#define MAX(m_a, m_b) (((m_a) > (m_b)) ? (m_a) : (m_b))
#endif

#ifndef CLAMP
#define CLAMP(m_a, m_min, m_max) (((m_a) < (m_min)) ? (m_min) : (((m_a) > (m_max)) ? m_max : m_a))
#endif

template <class T>
_FORCE_INLINE_ void SWAP(T &x, T &y) {
	T aux = x;
	x = y;
	y = aux;
}

// Rounds up to the next power of two in 32-bit arithmetic (0 stays 0, and a
// value above 2^31 wraps to 0: callers keep their sizes below that).
static _FORCE_INLINE_ uint32_t next_power_of_2(uint32_t x) {
	if (x == 0) {
		return 0;
	}
	--x;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return ++x;
}

static _FORCE_INLINE_ uint32_t previous_power_of_2(uint32_t x) {
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return x - (x >> 1);
}

static _FORCE_INLINE_ int get_shift_from_power_of_2(unsigned int p_pixel) {
	for (unsigned int i = 0; i < 32; i++) {
		if (p_pixel == (unsigned int)(1 << i)) {
			return i;
		}
	}
	return -1;
}

// Swap byte order.
static _FORCE_INLINE_ uint16_t BSWAP16(uint16_t x) {
	return __builtin_bswap16(x);
}
static _FORCE_INLINE_ uint32_t BSWAP32(uint32_t x) {
	return __builtin_bswap32(x);
}
static _FORCE_INLINE_ uint64_t BSWAP64(uint64_t x) {
	return __builtin_bswap64(x);
}

// The default ordering used by sorts and ordered containers.
template <class T>
struct Comparator {
	_ALWAYS_INLINE_ bool operator()(const T &p_a, const T &p_b) const { return (p_a < p_b); }
};

#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)

#endif // TYPEDEFS_H
