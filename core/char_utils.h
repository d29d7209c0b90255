#ifndef CHAR_UTILS_H
#define CHAR_UTILS_H

#include "core/typedefs.h"

// ASCII character classes shared by the text readers (numbers, the text
// value syntax, JSON, Expression, paths, addresses, colours). Only ASCII
// counts: digits and letters of other scripts are neither here.

_FORCE_INLINE_ bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

_FORCE_INLINE_ bool _is_hex_digit(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hexadecimal digit of either case, or -1 for any other
// character, so a reader can test and convert in one step.
_FORCE_INLINE_ int _hex_value(CharType c) {
	if (c >= '0' && c <= '9') {
		return int(c - '0');
	}
	if (c >= 'a' && c <= 'f') {
		return int(c - 'a') + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return int(c - 'A') + 10;
	}
	return -1;
}

#endif // CHAR_UTILS_H
