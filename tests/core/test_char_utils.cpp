#include "core/char_utils.h"

#include <gtest/gtest.h>

// The ASCII classes shared by the text readers: digits and hex digits of
// either case count, nothing else does (other scripts' digits included).

TEST(CharUtils, DigitsAndHexDigits) {
	struct Case {
		CharType c;
		bool digit;
		int hex; // -1: not a hex digit.
	};
	const Case cases[] = {
		{ '0', true, 0 },
		{ '9', true, 9 },
		{ 'a', false, 10 },
		{ 'f', false, 15 },
		{ 'A', false, 10 },
		{ 'F', false, 15 },
		{ 'g', false, -1 },
		{ 'G', false, -1 },
		{ '/', false, -1 }, // Just below '0'.
		{ ':', false, -1 }, // Just above '9'.
		{ '@', false, -1 }, // Just below 'A'.
		{ '`', false, -1 }, // Just below 'a'.
		{ 'x', false, -1 },
		{ 0, false, -1 },
		{ 0x0663, false, -1 }, // ARABIC-INDIC DIGIT THREE.
		{ 0xFF21, false, -1 }, // FULLWIDTH LATIN CAPITAL LETTER A.
		{ -1, false, -1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(_is_digit(c.c), c.digit) << int(c.c);
		EXPECT_EQ(_is_hex_digit(c.c), c.hex >= 0) << int(c.c);
		EXPECT_EQ(_hex_value(c.c), c.hex) << int(c.c);
	}
}
