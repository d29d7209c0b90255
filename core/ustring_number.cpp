#include "core/ustring.h"

/*************************************************************************/
/*  String: numbers and digests                                          */
/*************************************************************************/

String String::num_int64(int64_t p_num, int p_base, bool p_capitalize_hex) {
	ERR_FAIL_COND_V(p_base < 2, String());

	// 64 binary digits and a sign at most.
	CharType buf[66];
	int pos = 66;
	const CharType a = p_capitalize_hex ? 'A' : 'a';
	int64_t n = p_num;
	do {
		// The remainder's magnitude: the smallest value has no positive form.
		const int mod = int(ABS(n % p_base));
		buf[--pos] = mod >= 10 ? CharType(a + (mod - 10)) : CharType('0' + mod);
		n /= p_base;
	} while (n);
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

String itos(int64_t p_val) {
	return String::num_int64(p_val);
}
