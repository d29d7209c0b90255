#include "core/ustring.h"

#include "core/char_utils.h"
#include "core/translation.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <charconv>

/*************************************************************************/
/*  Shared helpers                                                       */
/*************************************************************************/

// Folds A-Z only; the parsers' check texts quote this expansion.
#define _NUM_LOWERCASE(m_c) (((m_c) >= 'A' && (m_c) <= 'Z') ? ((m_c) + ('a' - 'A')) : (m_c))

// ERR_FAIL_COND_V_MSG and ERR_FAIL_V_MSG for the parsers that several public
// functions share: the report names the public function.
#define _NUM_FAIL_COND_V_MSG(m_function, m_cond, m_retval, m_msg)                                                                     \
	if (unlikely(m_cond)) {                                                                                                           \
		_err_print_error(m_function, __FILE__, __LINE__, "Condition \"" _STR(m_cond) "\" is true. Returned: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                                              \
	} else                                                                                                                            \
		((void)0)

#define _NUM_FAIL_V_MSG(m_function, m_retval, m_msg)                                                          \
	if (true) {                                                                                               \
		_err_print_error(m_function, __FILE__, __LINE__, "Method failed. Returning: " _STR(m_retval), m_msg); \
		return m_retval;                                                                                      \
	} else                                                                                                    \
		((void)0)

static const char *_too_large_or_small(int p_sign) {
	return p_sign == 1 ? "too large." : "too small.";
}

// A String of the bytes before p_len or the first 0 byte (each byte one
// character), for quoting input and for what snprintf wrote.
static String _bytes_to_string(const char *p_str, int p_len) {
	int len = 0;
	while (len < p_len && p_str[len]) {
		len++;
	}
	String s;
	if (len > 0 && s.resize(len + 1) == OK) {
		CharType *dst = s.ptrw();
		for (int i = 0; i < len; i++) {
			dst[i] = (uint8_t)p_str[i];
		}
		dst[len] = 0;
	}
	return s;
}

// A signed value from a magnitude of at most 2^63 (the smallest 64-bit
// value has no positive form).
static _FORCE_INLINE_ int64_t _apply_sign(uint64_t p_magnitude, int p_sign) {
	if (p_sign == 1) {
		return int64_t(p_magnitude);
	}
	return p_magnitude == (uint64_t(1) << 63) ? INT64_MIN : -int64_t(p_magnitude);
}

/*************************************************************************/
/*  Decimal integers                                                     */
/*************************************************************************/

// The forgiving reader of to_int and to_int64: up to the first '.', every
// character but digits and signs is skipped. A '-' met while the value is
// still 0 flips the sign ('--5' is 5, '0-5' is -5); a sign met once the value
// is not 0 ends the number, so '1-2' reads 1 and not 12. Stops with
// r_overflow set before a digit that would take the magnitude past p_max
// (p_max + 1 for a negative sign).
static _FORCE_INLINE_ uint64_t _read_decimal(const CharType *p_str, int p_len, uint64_t p_max, int &r_sign, bool &r_overflow) {
	// Below this, no digit can take the value past p_max.
	const uint64_t safe = p_max / 10;
	uint64_t integer = 0;
	int sign = 1;
	r_overflow = false;
	for (int i = 0; i < p_len; i++) {
		const CharType c = p_str[i];
		if (_is_digit(c)) {
			const uint64_t digit = uint64_t(c - '0');
			if (unlikely(integer >= safe)) {
				const uint64_t max = sign == 1 ? p_max : p_max + 1;
				if (integer > (max - digit) / 10) {
					r_overflow = true;
					break;
				}
			}
			integer = integer * 10 + digit;
		} else if (c == '.') {
			break;
		} else if (c == '-' || c == '+') {
			if (integer != 0) {
				break;
			}
			if (c == '-') {
				sign = -sign;
			}
		}
	}
	r_sign = sign;
	return integer;
}

int String::to_int() const {
	int sign;
	bool overflow;
	const uint64_t integer = _read_decimal(ptr(), length(), INT32_MAX, sign, overflow);
	// clang-format off
	ERR_FAIL_COND_V_MSG(overflow, sign == 1 ? 2147483647 : (-2147483647-1), "Cannot represent " + *this + " as a 32-bit signed integer, since the value is " + _too_large_or_small(sign));
	// clang-format on
	return int(_apply_sign(integer, sign));
}

int64_t String::to_int64() const {
	int sign;
	bool overflow;
	const uint64_t integer = _read_decimal(ptr(), length(), INT64_MAX, sign, overflow);
	// clang-format off
	ERR_FAIL_COND_V_MSG(overflow, sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1), "Cannot represent " + *this + " as a 64-bit signed integer, since the value is " + _too_large_or_small(sign));
	// clang-format on
	return _apply_sign(integer, sign);
}

int String::to_int(const char *p_str, int p_len) {
	ERR_FAIL_NULL_V(p_str, 0);
	if (p_len < 0) {
		p_len = 0;
		while (p_len < INT32_MAX && p_str[p_len] && p_str[p_len] != '.') {
			p_len++;
		}
	}

	uint64_t integer = 0;
	int sign = 1;
	for (int i = 0; i < p_len; i++) {
		const char c = p_str[i];
		if (c >= '0' && c <= '9') {
			const uint64_t digit = uint64_t(c - '0');
			const uint64_t max = sign == 1 ? uint64_t(INT32_MAX) : uint64_t(INT32_MAX) + 1;
			const bool overflow = integer > (max - digit) / 10;
			// clang-format off
			ERR_FAIL_COND_V_MSG(overflow, sign == 1 ? 2147483647 : (-2147483647-1), "Cannot represent " + _bytes_to_string(p_str, p_len) + " as a 32-bit signed integer, since the value is " + _too_large_or_small(sign));
			// clang-format on
			integer = integer * 10 + digit;
		} else if (c == '-' && integer == 0) {
			sign = -sign;
		} else if (c != ' ') {
			break;
		}
	}
	return int(_apply_sign(integer, sign));
}

int64_t String::to_int(const CharType *p_str, int p_len) {
	ERR_FAIL_NULL_V(p_str, 0);
	if (p_len == 0 || !p_str[0]) {
		return 0;
	}

	uint64_t integer = 0;
	int sign = 1;
	bool reading_sign = true;
	for (int i = 0; (p_len < 0 || i < p_len) && p_str[i]; i++) {
		const CharType c = p_str[i];
		if (reading_sign) {
			if (c == '-' || c == '+') {
				sign = c == '-' ? -1 : 1;
				reading_sign = false;
				continue;
			}
			if (!_is_digit(c)) {
				continue;
			}
			reading_sign = false;
		}
		if (!_is_digit(c)) {
			break;
		}
		const uint64_t digit = uint64_t(c - '0');
		const uint64_t max = sign == 1 ? uint64_t(INT64_MAX) : uint64_t(INT64_MAX) + 1;
		if (integer > (max - digit) / 10) {
			// clang-format off
			ERR_FAIL_V_MSG(sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1), "Cannot represent " + String(p_str, p_len) + " as a 64-bit signed integer, since the value is " + _too_large_or_small(sign));
			// clang-format on
		}
		integer = integer * 10 + digit;
	}
	return _apply_sign(integer, sign);
}

/*************************************************************************/
/*  Hexadecimal and base-2 integers                                      */
/*************************************************************************/

// The family hex_to_int, hex_to_int64 and bin_to_int64; T is the result
// width. The value stays below 2^63 (2^31 for 32 bits) in magnitude before
// each digit is added, so nothing can overflow.
template <class T>
static T _radix_to_int(const String &p_text, bool p_with_prefix, bool p_binary, const char *p_function) {
	const char *notation = p_binary ? "binary" : "hexadecimal";
	const int len = p_text.length();
	_NUM_FAIL_COND_V_MSG(p_function, p_with_prefix ? len < 3 : len == 0, 0, String("Invalid ") + notation + " notation length in string " + (p_with_prefix ? "with" : "without") + " prefix \"" + p_text + "\".");

	const CharType *s = p_text.ptr();
	const CharType *end = s + len;
	int sign = 1;
	if (s[0] == '-') {
		sign = -1;
		s++;
	}

	if (p_with_prefix) {
		// At least two characters remain: the length was checked above.
		if (p_binary) {
			_NUM_FAIL_COND_V_MSG(p_function, s[0] != '0' || _NUM_LOWERCASE(s[1]) != 'b', 0, "Invalid binary notation prefix in string \"" + p_text + "\".");
		} else {
			_NUM_FAIL_COND_V_MSG(p_function, s[0] != '0' || _NUM_LOWERCASE(s[1]) != 'x', 0, "Invalid hexadecimal notation prefix in string \"" + p_text + "\".");
		}
		s += 2;
	}

	const int shift = p_binary ? 1 : 4;
	const uint64_t limit = uint64_t(1) << ((sizeof(T) == 4 ? 31 : 63) - shift);
	uint64_t value = 0;
	for (; s < end; s++) {
		const CharType c = _NUM_LOWERCASE(*s);
		int digit = -1;
		if (c == '0' || c == '1' || (!p_binary && _is_digit(c))) {
			digit = c - '0';
		} else if (!p_binary && c >= 'a' && c <= 'f') {
			digit = c - 'a' + 10;
		}
		if (digit < 0) {
			_NUM_FAIL_V_MSG(p_function, 0, String("Invalid ") + notation + " notation character \"" + String::chr(*s) + "\" in string \"" + p_text + "\".");
		}

		const bool overflow = !(value < limit || (value == limit && sign == -1 && c == '0'));
		if constexpr (sizeof(T) == 4) {
			// clang-format off
			_NUM_FAIL_COND_V_MSG(p_function, overflow, sign == 1 ? 2147483647 : (-2147483647-1), "Cannot represent " + p_text + " as a 32-bit signed integer, since the value is " + _too_large_or_small(sign));
			// clang-format on
		} else {
			// clang-format off
			_NUM_FAIL_COND_V_MSG(p_function, overflow, sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1), "Cannot represent " + p_text + " as a 64-bit signed integer, since the value is " + _too_large_or_small(sign));
			// clang-format on
		}
		value = (value << shift) | uint64_t(digit);
	}
	return T(_apply_sign(value, sign));
}

int String::hex_to_int(bool p_with_prefix) const {
	return _radix_to_int<int32_t>(*this, p_with_prefix, false, "hex_to_int");
}

int64_t String::hex_to_int64(bool p_with_prefix) const {
	return _radix_to_int<int64_t>(*this, p_with_prefix, false, "hex_to_int64");
}

int64_t String::bin_to_int64(bool p_with_prefix) const {
	return _radix_to_int<int64_t>(*this, p_with_prefix, true, "bin_to_int64");
}

/*************************************************************************/
/*  Floating point                                                       */
/*************************************************************************/

static const double _powers_of_10[] = { 10., 100., 1.0e4, 1.0e8, 1.0e16, 1.0e32, 1.0e64, 1.0e128, 1.0e256 };
static const double _exact_powers_of_10[23] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// The engine's own decimal reader: '.' is the only decimal point, and no
// "inf", "nan" or hexadecimal forms are read. At most 18 significant digits
// make the value; zeros in front of the first non-zero digit are not
// counted, so '0.000…0001' with many zeros still reads its digit.
template <class C>
static double built_in_strtod(const C *p_string, const C **r_end) {
	const C *p = p_string;
	while (*p == ' ' || *p == '\t' || *p == '\n') {
		p++;
	}

	bool negative = false;
	if (*p == '-') {
		negative = true;
		p++;
	} else if (*p == '+') {
		p++;
	}

	// Mantissa: n digits, k of them leading zeros, point digits before the
	// '.'. Three phases keep the common loop short: the leading zeros, the
	// (at most 18) digits that make the value, and the digits read over.
	int64_t n = 0;
	int64_t k = 0;
	int64_t point = -1;
	uint64_t mantissa = 0;
	for (;; p++) {
		if (*p == '0') {
			k++;
		} else if (*p == '.' && point < 0) {
			point = k;
		} else {
			break;
		}
	}
	n = k;
	int counted = 0;
	for (;; p++) {
		const uint32_t d = uint32_t(*p) - uint32_t('0');
		if (d < 10) {
			if (counted == 18) {
				break;
			}
			mantissa = mantissa * 10 + d;
			counted++;
		} else if (*p == '.' && point < 0) {
			point = k + counted;
		} else {
			break;
		}
	}
	n += counted;
	for (;; p++) {
		if (*p >= '0' && *p <= '9') {
			n++;
		} else if (*p == '.' && point < 0) {
			point = n;
		} else {
			break;
		}
	}
	if (n == 0) {
		if (r_end) {
			*r_end = p_string;
		}
		return negative ? -0.0 : 0.0;
	}
	if (point < 0) {
		point = n;
	}
	const int64_t frac_exp = (point - k) - counted;

	// Exponent: the letter and its sign belong to the number only when a
	// digit follows. The value saturates: past 10^9 the result is 0 or
	// infinity anyway, and the sum below must not overflow.
	int64_t exp = 0;
	if (*p == 'e' || *p == 'E') {
		const C *q = p + 1;
		bool exp_negative = false;
		if (*q == '-') {
			exp_negative = true;
			q++;
		} else if (*q == '+') {
			q++;
		}
		if (*q >= '0' && *q <= '9') {
			while (*q >= '0' && *q <= '9') {
				if (exp < 1000000000) {
					exp = exp * 10 + (*q - '0');
				}
				q++;
			}
			if (exp_negative) {
				exp = -exp;
			}
			p = q;
		}
	}
	if (r_end) {
		*r_end = p;
	}

	const uint64_t frac1 = mantissa / 1000000000;
	const uint64_t frac2 = mantissa % 1000000000;
	double fraction = 1.0e9 * double(frac1) + double(frac2);

	int64_t total = frac_exp + exp;
	const bool total_negative = total < 0;
	if (total_negative) {
		total = -total;
	}
	if (total > 511) {
		WARN_PRINT("Exponent too high");
		total = 511;
	}
	// A zero stays zero: scaling it by an infinite factor would give NaN.
	if (fraction != 0.0) {
		double scale;
		if (total <= 22) {
			// Powers up to 10^22 are exact doubles, and so is every product
			// of the factors below that makes one: the table gives the same.
			scale = _exact_powers_of_10[total];
		} else {
			scale = 1.0;
			for (const double *d = _powers_of_10; total != 0; total >>= 1, d++) {
				if (total & 1) {
					scale *= *d;
				}
			}
		}
		fraction = total_negative ? fraction / scale : fraction * scale;
	}
	return negative ? -fraction : fraction;
}

double String::to_double() const {
	if (empty()) {
		return 0.0;
	}
	return built_in_strtod<CharType>(ptr(), nullptr);
}

float String::to_float() const {
	return float(to_double());
}

double String::to_double(const char *p_str) {
	ERR_FAIL_NULL_V(p_str, 0.0);
	return built_in_strtod<char>(p_str, nullptr);
}

double String::to_double(const CharType *p_str, const CharType **r_end) {
	ERR_FAIL_NULL_V(p_str, 0.0);
	return built_in_strtod<CharType>(p_str, r_end);
}

/*************************************************************************/
/*  Validity tests                                                       */
/*************************************************************************/

bool String::is_valid_integer() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = ptr();
	int from = 0;
	if (len != 1 && (s[0] == '+' || s[0] == '-')) {
		from++;
	}
	for (int i = from; i < len; i++) {
		if (!_is_digit(s[i])) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_hex_number(bool p_with_prefix) const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = ptr();
	int from = 0;
	if (len != 1 && (s[0] == '+' || s[0] == '-')) {
		from++;
	}
	if (p_with_prefix) {
		// With len >= 3, s[from + 1] is inside the text.
		if (len < 3 || s[from] != '0' || s[from + 1] != 'x') {
			return false;
		}
		from += 2;
	}
	for (int i = from; i < len; i++) {
		const CharType c = s[i];
		if (!_is_hex_digit(c)) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_float() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = ptr();
	int from = 0;
	if (s[0] == '+' || s[0] == '-') {
		from++;
	}

	bool exponent_found = false;
	bool period_found = false;
	bool sign_found = false;
	bool exponent_values_found = false;
	bool numbers_found = false;
	for (int i = from; i < len; i++) {
		const CharType c = s[i];
		if (_is_digit(c)) {
			if (exponent_found) {
				exponent_values_found = true;
			} else {
				numbers_found = true;
			}
		} else if (c == 'e' && numbers_found && !exponent_found) {
			exponent_found = true;
		} else if (c == '.' && !period_found && !exponent_found) {
			period_found = true;
		} else if ((c == '+' || c == '-') && exponent_found && !exponent_values_found && !sign_found) {
			sign_found = true;
		} else {
			return false;
		}
	}
	return numbers_found;
}

bool String::is_numeric() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = ptr();
	int from = s[0] == '-' ? 1 : 0;
	bool dot = false;
	for (int i = from; i < len; i++) {
		const CharType c = s[i];
		if (c == '.') {
			if (dot) {
				return false;
			}
			dot = true;
		} else if (!_is_digit(c)) {
			return false;
		}
	}
	return true;
}

/*************************************************************************/
/*  Printing                                                             */
/*************************************************************************/

String String::num(double p_num, int p_decimals) {
	if (isnan(p_num)) {
		return "nan";
	}

	// Large enough for every double: "%lf" of the largest one writes 309
	// integer digits, then at most 16 decimals, a point and a sign.
	char buf[384];
	// std::to_chars with a precision writes exactly what "%.*lf" writes in
	// the C locale (infinities as "inf" and "-inf" included), without the
	// format parsing.
	const int decimals = p_decimals < 0 ? 6 : MIN(p_decimals, 16);
	const std::to_chars_result written = std::to_chars(buf, buf + sizeof(buf), p_num, std::chars_format::fixed, decimals);
	int len = written.ec == std::errc() ? int(written.ptr - buf) : 0;
	if (memchr(buf, '.', size_t(len))) {
		while (len > 0 && buf[len - 1] == '0') {
			len--;
		}
		if (len > 0 && buf[len - 1] == '.') {
			len--;
		}
	}
	return _bytes_to_string(buf, len);
}

String String::num_scientific(double p_num) {
	if (isnan(p_num)) {
		return "nan";
	}
	char buf[256];
	const int len = snprintf(buf, sizeof(buf), "%lg", p_num);
	return _bytes_to_string(buf, len);
}

String String::num_real(double p_num) {
	if (isnan(p_num)) {
		return "nan";
	}
	if (isinf(p_num)) {
		return p_num < 0 ? "-inf" : "inf";
	}

	const bool negative = p_num < 0;
	const double m = fabs(p_num);
	if (m >= 9007199254740992.0) {
		// From 2^53 up every double is integral, and the largest ones do not
		// fit a 64-bit integer: let snprintf write all their digits.
		char buf[384];
		const int len = snprintf(buf, sizeof(buf), "%s%.0lf.0", negative ? "-" : "", m);
		return _bytes_to_string(buf, len);
	}

	int64_t ip = int64_t(m);
	int64_t digits = 0;
	int count = 0;
	if (double(ip) != m) {
		// ip is exact in a double here, so f lies in [0, 1).
		double f = m - double(ip);
		int64_t nines = 0;
		for (int i = 0; i < 6; i++) {
			f *= 10;
			const int64_t d = int64_t(f);
			digits = digits * 10 + d % 10;
			nines = nines * 10 + 9;
			count++;
			if (f - double(float(d)) < 0.000001) {
				break;
			}
		}
		// Round up only from a following digit of 6 or more.
		const int64_t r = int64_t(f * 10) % 10;
		if (r >= 6) {
			if (digits == nines) {
				ip++;
				digits = 0;
			} else {
				digits++;
			}
		}
	}

	// A sign, 16 integer digits (ip < 2^53), a point and 6 decimals.
	CharType buf[32];
	CharType *end = buf + 32;
	CharType *pos = end;
	if (count == 0) {
		*--pos = '0';
	} else {
		for (int i = 0; i < count; i++) {
			*--pos = CharType('0' + digits % 10);
			digits /= 10;
		}
	}
	*--pos = '.';
	do {
		*--pos = CharType('0' + ip % 10);
		ip /= 10;
	} while (ip);
	if (negative) {
		*--pos = '-';
	}

	String s;
	s.copy_from_unchecked(pos, int(end - pos));
	return s;
}

static const char _digit_pairs[201] =
    "00010203040506070809"
    "10111213141516171819"
    "20212223242526272829"
    "30313233343536373839"
    "40414243444546474849"
    "50515253545556575859"
    "60616263646566676869"
    "70717273747576777879"
    "80818283848586878889"
    "90919293949596979899";

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex) {
	ERR_FAIL_COND_V(p_base < 2, String());

	// 64 binary digits and a sign at most.
	CharType buf[66];
	int pos = 66;
	int64_t n = p_num;
	if (p_base == 10) {
		// The common case: two digits per step by a constant divisor, on the
		// magnitude (well defined for the smallest value too).
		uint64_t u = p_num < 0 ? 0 - uint64_t(p_num) : uint64_t(p_num);
		while (u >= 100) {
			const int pair = int(u % 100) * 2;
			u /= 100;
			buf[--pos] = CharType(_digit_pairs[pair + 1]);
			buf[--pos] = CharType(_digit_pairs[pair]);
		}
		if (u >= 10) {
			buf[--pos] = CharType(_digit_pairs[u * 2 + 1]);
			buf[--pos] = CharType(_digit_pairs[u * 2]);
		} else {
			buf[--pos] = CharType('0' + u);
		}
	} else {
		const CharType a = p_capitalize_hex ? 'A' : 'a';
		do {
			// The remainder's magnitude: the smallest value has no positive form.
			const int mod = int(ABS(n % p_base));
			buf[--pos] = mod >= 10 ? CharType(a + (mod - 10)) : CharType('0' + mod);
			n /= p_base;
		} while (n);
	}
	if (p_num < 0) {
		buf[--pos] = '-';
	}

	String s;
	s.copy_from_unchecked(buf + pos, 66 - pos);
	return s;
}

String String::num_uint64(uint64_t p_num, int p_base, bool p_capitalize_hex) {
	ERR_FAIL_COND_V(p_base < 2, String());

	CharType buf[64];
	int pos = 64;
	const CharType a = p_capitalize_hex ? 'A' : 'a';
	uint64_t n = p_num;
	do {
		const int mod = int(n % uint64_t(p_base));
		buf[--pos] = mod >= 10 ? CharType(a + (mod - 10)) : CharType('0' + mod);
		n /= uint64_t(p_base);
	} while (n);

	String s;
	s.copy_from_unchecked(buf + pos, 64 - pos);
	return s;
}

String String::pad_decimals(int p_digits) const {
	const int len = length();
	int c = find_char('.');
	if (c == -1) {
		if (p_digits <= 0) {
			return *this;
		}
		c = len;
	} else if (p_digits <= 0) {
		return substr(0, c);
	}

	const int have = c == len ? 0 : len - c - 1;
	if (have >= p_digits) {
		return substr(0, c + 1 + p_digits);
	}
	// The text up to and with the point, then the decimals filled with '0'.
	ERR_FAIL_COND_V(int64_t(c) + 1 + p_digits > String::MAX_LENGTH, *this);
	const int new_len = c + 1 + p_digits;
	String s;
	if (s.resize(new_len + 1) != OK) {
		return *this;
	}
	CharType *dst = s.ptrw();
	memcpy(dst, ptr(), size_t(len) * sizeof(CharType));
	dst[c] = '.';
	for (int i = c + 1 + have; i < new_len; i++) {
		dst[i] = '0';
	}
	dst[new_len] = 0;
	return s;
}

String String::pad_zeros(int p_digits) const {
	const int len = length();
	int end = find_char('.');
	if (end == -1) {
		end = len;
	}
	if (end == 0) {
		return *this;
	}

	const CharType *src = ptr();
	int begin = 0;
	while (begin < end && !_is_digit(src[begin])) {
		begin++;
	}
	if (begin >= end || end - begin >= p_digits) {
		return *this;
	}

	const int zeros = p_digits - (end - begin);
	ERR_FAIL_COND_V(zeros > String::MAX_LENGTH - len, *this);
	String s;
	if (s.resize(len + zeros + 1) != OK) {
		return *this;
	}
	CharType *dst = s.ptrw();
	memcpy(dst, src, size_t(begin) * sizeof(CharType));
	for (int i = 0; i < zeros; i++) {
		dst[begin + i] = '0';
	}
	memcpy(dst + begin + zeros, src + begin, size_t(len - begin) * sizeof(CharType));
	dst[len + zeros] = 0;
	return s;
}

String String::humanize_size(uint64_t p_size) {
	// Each unit is translated as a run-time control text.
	static const char *const units[7] = { "B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB" };

	uint64_t div = 1;
	int unit = 0;
	while (unit < 6 && div * 1024 < p_size) {
		div *= 1024;
		unit++;
	}

	int decimals = 0;
	if (unit > 0) {
		const uint64_t q = p_size / div;
		decimals = q < 100 ? 2 : (q < 1024 ? 1 : 0);
	}
	const double value = unit == 0 ? double(p_size) : double(p_size) / double(div);
	return num(value, -1).pad_decimals(decimals) + " " + RTR(units[unit]);
}

String itos(int64_t p_val) {
	return String::num_int64(p_val);
}

String uitos(uint64_t p_val) {
	return String::num_uint64(p_val);
}

String rtos(double p_val) {
	return String::num(p_val, -1);
}

String rtoss(double p_val) {
	return String::num_scientific(p_val);
}

/*************************************************************************/
/*  Splitting into numbers                                               */
/*************************************************************************/

// Reads a piece on its own, so that reading stops at the piece's end even
// when the splitter could continue a number (a splitter "0" or ".").
static double _piece_to_double(const CharType *p_from, int p_len) {
	CharType buf[64];
	if (p_len < 64) {
		memcpy(buf, p_from, size_t(p_len) * sizeof(CharType));
		buf[p_len] = 0;
		return String::to_double(buf);
	}
	return String(p_from, p_len).to_double();
}

// The first position at or after p_from where one of the splitters occurs
// (at one position the earlier splitter wins), or -1. Empty splitters never
// match: one would end an empty piece at the same place again and again.
static int _find_splitter(const String &p_text, const Vector<String> &p_splitters, int p_from, int &r_splitter_len) {
	const int len = p_text.length();
	const CharType *s = p_text.ptr();
	for (int i = p_from; i < len; i++) {
		for (int k = 0; k < p_splitters.size(); k++) {
			const String &key = p_splitters[k];
			const int key_len = key.length();
			if (key_len == 0 || key_len > len - i) {
				continue;
			}
			if (s[i] == key[0] && memcmp(s + i, key.ptr(), size_t(key_len) * sizeof(CharType)) == 0) {
				r_splitter_len = key_len;
				return i;
			}
		}
	}
	return -1;
}

// The pieces of p_text between the splitters that p_find finds, converted by
// p_convert. An empty piece counts only when p_allow_empty is set.
template <class T, class Convert, class Find>
static Vector<T> _split_numbers(const String &p_text, bool p_allow_empty, Convert p_convert, Find p_find) {
	Vector<T> ret;
	const int len = p_text.length();
	int from = 0;
	while (true) {
		int splitter_len = 0;
		int end = p_find(from, splitter_len);
		if (end < 0) {
			end = len;
		}
		if (p_allow_empty || end > from) {
			ret.push_back(p_convert(p_text.ptr() + from, end - from));
		}
		if (end == len) {
			return ret;
		}
		from = end + splitter_len;
	}
}

static float _piece_to_float(const CharType *p_from, int p_len) {
	return float(_piece_to_double(p_from, p_len));
}

// The low 32 bits of the 64-bit value.
static int _piece_to_int(const CharType *p_from, int p_len) {
	return int(uint32_t(uint64_t(String::to_int(p_from, p_len))));
}

Vector<float> String::split_floats(const String &p_splitter, bool p_allow_empty) const {
	return _split_numbers<float>(*this, p_allow_empty, _piece_to_float, [&](int p_from, int &r_splitter_len) {
		r_splitter_len = p_splitter.length();
		return find(p_splitter, p_from);
	});
}

Vector<float> String::split_floats_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	return _split_numbers<float>(*this, p_allow_empty, _piece_to_float, [&](int p_from, int &r_splitter_len) {
		return _find_splitter(*this, p_splitters, p_from, r_splitter_len);
	});
}

Vector<int> String::split_ints(const String &p_splitter, bool p_allow_empty) const {
	return _split_numbers<int>(*this, p_allow_empty, _piece_to_int, [&](int p_from, int &r_splitter_len) {
		r_splitter_len = p_splitter.length();
		return find(p_splitter, p_from);
	});
}

Vector<int> String::split_ints_mk(const Vector<String> &p_splitters, bool p_allow_empty) const {
	return _split_numbers<int>(*this, p_allow_empty, _piece_to_int, [&](int p_from, int &r_splitter_len) {
		return _find_splitter(*this, p_splitters, p_from, r_splitter_len);
	});
}
