#include "core/string_builder.h"

#include <string.h>

// The longest text a String can hold.
static const uint32_t MAX_LENGTH = INT32_MAX - 1;

StringBuilder &StringBuilder::append(const String &p_string) {
	if (p_string.empty()) {
		return *this;
	}
	const uint32_t len = uint32_t(p_string.length());
	ERR_FAIL_COND_V_MSG(len > MAX_LENGTH - string_length, *this, "The joined text would be too long.");

	strings.push_back(p_string);
	appended_strings.push_back(-1);
	string_length += len;
	return *this;
}

StringBuilder &StringBuilder::append(const char *p_cstring) {
	ERR_FAIL_NULL_V(p_cstring, *this);
	const size_t len = strlen(p_cstring);
	ERR_FAIL_COND_V_MSG(len > size_t(MAX_LENGTH - string_length), *this, "The joined text would be too long.");

	c_strings.push_back(p_cstring);
	appended_strings.push_back(int32_t(len));
	string_length += uint32_t(len);
	return *this;
}

String StringBuilder::as_string() const {
	if (string_length == 0) {
		return String();
	}

	// The characters go straight into the result's own buffer.
	String result;
	if (result.resize(int(string_length) + 1) != OK) {
		return String();
	}
	CharType *dst = result.ptrw();

	int string_elem = 0;
	int c_string_elem = 0;
	for (int i = 0; i < appended_strings.size(); i++) {
		const int32_t piece = appended_strings[i];
		if (piece == -1) {
			const String &s = strings[string_elem++];
			const int len = s.length();
			memcpy(dst, s.ptr(), size_t(len) * sizeof(CharType));
			dst += len;
		} else {
			// Latin-1: each byte, read as unsigned, is one character.
			const uint8_t *src = (const uint8_t *)c_strings[c_string_elem++];
			for (int32_t j = 0; j < piece; j++) {
				dst[j] = src[j];
			}
			dst += piece;
		}
	}
	*dst = 0;

	return result;
}
