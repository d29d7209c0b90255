#include "core/ustring.h"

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
