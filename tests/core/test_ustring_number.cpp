#include "core/ustring.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

const char *const OVERFLOW_32 = "Condition \"overflow\" is true. Returned: sign == 1 ? 2147483647 : (-2147483647-1)";
const char *const OVERFLOW_64 = "Condition \"overflow\" is true. Returned: sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1)";
const char *const OVERFLOW_RANGE = "Method failed. Returning: sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1)";
const char *const HEX_LENGTH = "Condition \"p_with_prefix ? len < 3 : len == 0\" is true. Returned: 0";
const char *const HEX_PREFIX = "Condition \"s[0] != '0' || (((s[1]) >= 'A' && (s[1]) <= 'Z') ? ((s[1]) + ('a' - 'A')) : (s[1])) != 'x'\" is true. Returned: 0";
const char *const BIN_PREFIX = "Condition \"s[0] != '0' || (((s[1]) >= 'A' && (s[1]) <= 'Z') ? ((s[1]) + ('a' - 'A')) : (s[1])) != 'b'\" is true. Returned: 0";
const char *const BAD_CHARACTER = "Method failed. Returning: 0";

// One expected report: function, check text, message.
struct Report {
	const char *function;
	const char *error;
	std::string message;
};

void expect_reports(const ErrorCapture &p_cap, const std::vector<Report> &p_expected, const std::string &p_input) {
	ASSERT_EQ(p_cap.count(), p_expected.size()) << "input: " << p_input;
	for (size_t i = 0; i < p_expected.size(); i++) {
		EXPECT_EQ(p_cap.records[i].function, p_expected[i].function) << "input: " << p_input;
		EXPECT_EQ(p_cap.records[i].error, p_expected[i].error) << "input: " << p_input;
		EXPECT_EQ(p_cap.records[i].message, p_expected[i].message) << "input: " << p_input;
		EXPECT_EQ(p_cap.records[i].type, ERR_HANDLER_ERROR) << "input: " << p_input;
	}
}

std::string cannot_represent(const char *p_text, int p_bits, bool p_large) {
	return std::string("Cannot represent ") + p_text + " as a " + std::to_string(p_bits) + "-bit signed integer, since the value is " + (p_large ? "too large." : "too small.");
}

} // namespace

// ---------------------------------------------------------------------------
// Printing

TEST(StringNumber, NumPrintsFixedNotationWithoutTrailingZeros) {
	struct Case {
		double value;
		int decimals;
		const char *expected;
	};
	const Case cases[] = {
		{ 3.14159, 2, "3.14" },
		{ 1.0, -1, "1" },
		{ 2.5, -1, "2.5" },
		{ 0.1234567, -1, "0.123457" },
		{ -0.0, -1, "-0" },
		{ 100.0, -1, "100" }, // Zeros in front of the point stay.
		{ 123.456, 0, "123" },
		{ -1.5, 3, "-1.5" },
		{ 1e-7, -1, "0" },
		{ -1e-7, -1, "-0" },
		{ 1.0 / 3.0, 20, "0.3333333333333333" }, // Cut to 16 decimals.
		{ 1.0 / 3.0, 16, "0.3333333333333333" },
		{ 0.1, 20, "0.1" },
		{ NaN, -1, "nan" },
		{ NaN, 3, "nan" },
		{ INF, -1, "inf" },
		{ -INF, 2, "-inf" },
		{ 1e15, -1, "1000000000000000" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String::num(c.value, c.decimals)), c.expected) << c.value << " with " << c.decimals;
	}
	EXPECT_EQ(u8(rtos(2.5)), "2.5");
	EXPECT_EQ(u8(rtos(-0.125)), "-0.125");
}

TEST(StringNumber, NumPrintsEveryDigitOfHugeValues) {
	// A 256-byte buffer would cut these to 255 digits, a value many orders of
	// magnitude too small.
	char expected[400];
	snprintf(expected, sizeof(expected), "%.0f", 1e300);
	const String s = String::num(1e300);
	EXPECT_EQ(s.length(), 301);
	EXPECT_EQ(u8(s), expected);

	snprintf(expected, sizeof(expected), "-%.0f", std::numeric_limits<double>::max());
	EXPECT_EQ(u8(String::num(-std::numeric_limits<double>::max(), 16)), expected);
	EXPECT_EQ(String::num(-std::numeric_limits<double>::max(), 16).length(), 310);
}

namespace {

// num as it was written over snprintf, kept to compare the fast printer
// with: "%lf" or "%.*lf", then trailing zeros and a trailing point dropped.
std::string num_by_snprintf(double p_num, int p_decimals) {
	if (std::isnan(p_num)) {
		return "nan";
	}
	char buf[384];
	int len;
	if (p_decimals < 0) {
		len = snprintf(buf, sizeof(buf), "%lf", p_num);
	} else {
		len = snprintf(buf, sizeof(buf), "%.*lf", p_decimals < 16 ? p_decimals : 16, p_num);
	}
	std::string out(buf, size_t(len));
	if (out.find('.') != std::string::npos) {
		while (!out.empty() && out.back() == '0') {
			out.pop_back();
		}
		if (!out.empty() && out.back() == '.') {
			out.pop_back();
		}
	}
	return out;
}

} // namespace

// The printer gives the very text snprintf gave: edge values (halfway
// cases, the smallest and largest doubles, subnormals, powers of two and
// ten) at every precision, and random bit patterns and magnitudes.
TEST(StringNumber, NumPrintsWhatSnprintfPrinted) {
	const double edges[] = {
		0.0,
		-0.0,
		0.5,
		0.05,
		0.005,
		0.0000005,
		0.0000015,
		0.0000025,
		1.0000005,
		2.5e-7,
		1.25,
		0.125,
		0.375,
		0.1,
		0.2,
		0.3,
		1.0 / 3.0,
		2.0 / 3.0,
		123456789.123,
		9007199254740993.0,
		4503599627370495.5,
		1e15,
		1e16,
		1e17,
		1e22,
		1e23,
		1e300,
		std::numeric_limits<double>::max(),
		std::numeric_limits<double>::min(),
		std::numeric_limits<double>::denorm_min(),
		std::numeric_limits<double>::epsilon(),
		999999.9999995,
		0.9999995,
		0.99999949999,
		1.5,
		2.5,
		3.5,
		-2.5,
		INF,
		-INF,
		NaN,
		std::ldexp(1.0, 52),
		std::ldexp(1.0, -20),
		4294967295.0,
		18446744073709551615.0,
		-9223372036854775808.0,
	};
	for (double value : edges) {
		for (int decimals = -1; decimals <= 20; decimals++) {
			ASSERT_EQ(u8(String::num(value, decimals)), num_by_snprintf(value, decimals)) << value << " with " << decimals;
			ASSERT_EQ(u8(String::num(-value, decimals)), num_by_snprintf(-value, decimals)) << -value << " with " << decimals;
		}
		ASSERT_EQ(u8(rtos(value)), num_by_snprintf(value, -1)) << value;
	}

	uint64_t state = 0x9e3779b97f4a7c15ull;
	auto next = [&state]() {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return state;
	};
	for (int i = 0; i < 20000; i++) {
		double value;
		if (i % 2) {
			// Any bit pattern: every exponent, subnormals and non-finite values.
			const uint64_t bits = next();
			memcpy(&value, &bits, sizeof(value));
		} else {
			// Ordinary magnitudes, where rounding at the sixth decimal matters.
			value = double(int64_t(next() % 2000000001) - 1000000000) / double(uint64_t(1) << (next() % 40));
		}
		const int decimals = int(next() % 22) - 1;
		ASSERT_EQ(u8(String::num(value, decimals)), num_by_snprintf(value, decimals)) << value << " with " << decimals;
	}
}

TEST(StringNumber, NumRealPrintsShortDecimals) {
	struct Case {
		double value;
		const char *expected;
	};
	const Case cases[] = {
		{ 3.0, "3.0" },
		{ 0.1, "0.1" },
		{ 1.0 / 3.0, "0.333333" },
		{ 0.6666666, "0.666667" }, // A following 6 rounds up...
		{ 0.4444445, "0.444444" }, // ...a following 5 does not.
		{ 0.9999999, "1.000000" }, // All nines carry into the integer part.
		{ 9.9999999, "10.000000" },
		{ -1.25, "-1.25" },
		{ -0.0, "0.0" },
		{ 0.0, "0.0" },
		{ 123.5, "123.5" },
		{ 0.05, "0.05" },
		{ 2.675, "2.675000" }, // 2.67499999… rounds up from its seventh digit.
		{ 1e-7, "0.000000" },
		{ -1e-7, "-0.000000" },
		{ 2147483647.0, "2147483647.0" },
		// From 2^31 on, a 32-bit integer part would be undefined behaviour.
		{ 2147483648.0, "2147483648.0" },
		{ 3000000000.5, "3000000000.5" },
		{ -4294967296.25, "-4294967296.25" },
		// Above 2^24 a single-precision integer part would be off by one or
		// more and give negative "digits".
		{ 16777219.25, "16777219.25" },
		{ 1e20, "100000000000000000000.0" },
		{ -9007199254740993.0, "-9007199254740992.0" },
		{ NaN, "nan" },
		{ INF, "inf" },
		{ -INF, "-inf" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String::num_real(c.value)), c.expected) << c.value;
	}

	char expected[400];
	snprintf(expected, sizeof(expected), "%.0f.0", std::numeric_limits<double>::max());
	EXPECT_EQ(u8(String::num_real(std::numeric_limits<double>::max())), expected);
}

TEST(StringNumber, NumScientificUsesShortestGeneralNotation) {
	struct Case {
		double value;
		const char *expected;
	};
	const Case cases[] = {
		{ 1500.0, "1500" },
		{ 1e20, "1e+20" },
		{ 1.5e-7, "1.5e-07" },
		{ 0.0001, "0.0001" },
		{ 123456789.0, "1.23457e+08" },
		{ -0.0, "-0" },
		{ NaN, "nan" },
		{ -INF, "-inf" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String::num_scientific(c.value)), c.expected) << c.value;
	}
	EXPECT_EQ(u8(rtoss(1e20)), "1e+20");
}

TEST(StringNumber, IntegersPrintInAnyBase) {
	EXPECT_EQ(u8(String::num_int64(255, 16, false)), "ff");
	EXPECT_EQ(u8(String::num_int64(255, 16, true)), "FF");
	EXPECT_EQ(u8(String::num_int64(-255, 16, false)), "-ff");
	EXPECT_EQ(u8(String::num_int64(5, 2)), "101");
	EXPECT_EQ(u8(String::num_int64(-1, 2)), "-1");
	EXPECT_EQ(u8(String::num_int64(INT64_MIN, 10)), "-9223372036854775808");
	EXPECT_EQ(u8(String::num_int64(INT64_MIN, 16)), "-8000000000000000");
	EXPECT_EQ(u8(String::num_uint64(UINT64_MAX, 16)), "ffffffffffffffff");
	EXPECT_EQ(u8(String::num_uint64(UINT64_MAX, 10)), "18446744073709551615");

	const struct {
		int64_t value;
		const char *expected;
	} itos_cases[] = {
		{ 0, "0" },
		{ 7, "7" },
		{ -7, "-7" },
		{ 1000000, "1000000" },
		{ INT64_MAX, "9223372036854775807" },
		{ INT64_MIN, "-9223372036854775808" },
	};
	for (const auto &c : itos_cases) {
		EXPECT_EQ(u8(itos(c.value)), c.expected);
	}
	EXPECT_EQ(u8(uitos(UINT64_MAX)), "18446744073709551615");

	ErrorCapture cap;
	EXPECT_TRUE(String::num_int64(5, 1).empty());
	expect_reports(cap, { { "num_int64", "Condition \"p_base < 2\" is true. Returned: String()", "" } }, "base 1");
}

TEST(StringNumber, PadDecimalsAndZeros) {
	struct Case {
		const char *text;
		int digits;
		const char *decimals;
		const char *zeros;
	};
	const Case cases[] = {
		{ "1", 2, "1.00", "01" },
		{ "1.5", 2, "1.50", "01.5" },
		{ "1.2345", 2, "1.23", "01.2345" }, // Cut, not rounded.
		{ "1.9", 0, "1", "1.9" },
		{ "1.9", -1, "1", "1.9" },
		{ "12", 0, "12", "12" },
		{ "5", 3, "5.000", "005" },
		{ "-5.25", 3, "-5.250", "-005.25" },
		{ "1234", 3, "1234.000", "1234" },
		{ "abc", 3, "abc.000", "abc" },
		{ "", 2, ".00", "" },
		{ ".5", 3, ".500", ".5" },
		{ "x1y", 3, "x1y.000", "x01y" }, // The run goes from the first digit to the end.
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String(c.text).pad_decimals(c.digits)), c.decimals) << c.text << " " << c.digits;
		EXPECT_EQ(u8(String(c.text).pad_zeros(c.digits)), c.zeros) << c.text << " " << c.digits;
	}
}

TEST(StringNumber, HumanizeSize) {
	struct Case {
		uint64_t bytes;
		const char *expected;
	};
	const Case cases[] = {
		{ 0, "0 B" },
		{ 1023, "1023 B" },
		{ 1024, "1024 B" },
		{ 1025, "1.00 KiB" },
		{ 1536, "1.50 KiB" },
		{ 153600, "150.0 KiB" },
		{ 1048576, "1024 KiB" },
		{ 1048577, "1.00 MiB" },
		{ uint64_t(5) << 40, "5.00 TiB" },
		{ UINT64_MAX, "16.00 EiB" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(String::humanize_size(c.bytes)), c.expected) << c.bytes;
	}
}

// ---------------------------------------------------------------------------
// Decimal integers

TEST(StringNumber, ToIntSkipsStrayCharactersAndEndsAtALateSign) {
	struct Case {
		const char *text;
		int expected;
	};
	const Case cases[] = {
		{ "", 0 },
		{ "12.7", 12 },
		{ "abc-12", -12 },
		{ "--3", 3 },
		{ "0-5", -5 }, // The value is still 0: the sign flips.
		// A sign after the value has started ends the number instead of
		// being skipped (which read 12 here).
		{ "1-2", 1 },
		{ "1+2", 1 },
		{ "12-", 12 },
		{ "+5", 5 },
		{ " -7 ", -7 },
		{ "1 000", 1000 },
		{ "1e5", 15 },
		{ ".5", 0 },
		{ "2147483647", 2147483647 },
		{ "-2147483648", -2147483647 - 1 },
		{ "0002147483647", 2147483647 },
	};
	ErrorCapture cap;
	for (const Case &c : cases) {
		EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;
		EXPECT_EQ(String(c.text).to_int64(), c.expected) << c.text;
	}
	EXPECT_EQ(cap.count(), 0u);

	EXPECT_EQ(String("9223372036854775807").to_int64(), INT64_MAX);
	EXPECT_EQ(String("-9223372036854775808").to_int64(), INT64_MIN);
	EXPECT_EQ(String("x-9223372036854775808.9").to_int64(), INT64_MIN);
	EXPECT_EQ(cap.count(), 0u);
}

TEST(StringNumber, ToIntReportsOverflowAndClamps) {
	struct Case {
		const char *text;
		int64_t expected;
		bool large;
	};
	const Case cases32[] = {
		{ "2147483648", 2147483647, true },
		{ "-2147483649", -2147483647 - 1, false },
		{ "99999999999999999999999999", 2147483647, true },
		{ "-99999999999", -2147483647 - 1, false },
		{ "x--+-3000000000.5", -2147483647 - 1, false },
	};
	for (const Case &c : cases32) {
		ErrorCapture cap;
		EXPECT_EQ(String(c.text).to_int(), c.expected) << c.text;
		expect_reports(cap, { { "to_int", OVERFLOW_32, cannot_represent(c.text, 32, c.large) } }, c.text);
	}

	const Case cases64[] = {
		{ "9223372036854775808", INT64_MAX, true },
		{ "-9223372036854775809", INT64_MIN, false },
		{ "123456789012345678901234567890", INT64_MAX, true },
	};
	for (const Case &c : cases64) {
		ErrorCapture cap;
		EXPECT_EQ(String(c.text).to_int64(), c.expected) << c.text;
		expect_reports(cap, { { "to_int64", OVERFLOW_64, cannot_represent(c.text, 64, c.large) } }, c.text);
	}
}

TEST(StringNumber, ToIntOfBytes) {
	struct Case {
		const char *text;
		int len;
		int expected;
	};
	const Case cases[] = {
		{ "12 34", -1, 1234 },
		{ "12x34", -1, 12 },
		{ "1.5", -1, 1 },
		{ "-5", -1, -5 },
		{ "--5", -1, 5 },
		{ "1-2", -1, 1 },
		{ "+5", -1, 0 }, // '+' is not a blank: it ends the number.
		{ "12345", 3, 123 },
		{ "12345", 0, 0 },
		{ "1.5", 3, 1 },
		{ "-2147483648", -1, -2147483647 - 1 },
	};
	ErrorCapture cap;
	for (const Case &c : cases) {
		EXPECT_EQ(String::to_int(c.text, c.len), c.expected) << c.text << " " << c.len;
	}
	EXPECT_EQ(cap.count(), 0u);

	EXPECT_EQ(String::to_int("2147483648", -1), 2147483647);
	EXPECT_EQ(String::to_int("-21474836490", -1), -2147483647 - 1);
	// The message quotes the first len bytes only.
	EXPECT_EQ(String::to_int("9999999999 and more", 12), 2147483647);
	expect_reports(cap,
	    { { "to_int", OVERFLOW_32, cannot_represent("2147483648", 32, true) },
	        { "to_int", OVERFLOW_32, cannot_represent("-21474836490", 32, false) },
	        { "to_int", OVERFLOW_32, cannot_represent("9999999999 a", 32, true) } },
	    "bytes");
}

TEST(StringNumber, ToIntOfCharacterRange) {
	struct Case {
		const wchar_t *text;
		int len;
		int64_t expected;
	};
	const Case cases[] = {
		{ L"  -42abc", -1, -42 },
		{ L"x+7", -1, 7 },
		{ L"+-3", -1, 0 },
		{ L"12", 1, 1 },
		{ L"12", 0, 0 },
		{ L"", -1, 0 },
		{ L"abc", -1, 0 },
		{ L"7 8", -1, 7 },
		{ L"-9223372036854775808", -1, INT64_MIN },
		{ L"9223372036854775807", -1, INT64_MAX },
		{ L"99999999999999999999", 5, 99999 },
	};
	ErrorCapture cap;
	for (const Case &c : cases) {
		EXPECT_EQ(String::to_int(c.text, c.len), c.expected) << c.len;
	}
	EXPECT_EQ(cap.count(), 0u);

	EXPECT_EQ(String::to_int(L"9223372036854775808", -1), INT64_MAX);
	EXPECT_EQ(String::to_int(L"-9223372036854775809xyz", 20), INT64_MIN);
	expect_reports(cap,
	    { { "to_int", OVERFLOW_RANGE, cannot_represent("9223372036854775808", 64, true) },
	        { "to_int", OVERFLOW_RANGE, cannot_represent("-9223372036854775809", 64, false) } },
	    "range");
}

// ---------------------------------------------------------------------------
// Hexadecimal and base 2

TEST(StringNumber, HexAndBinaryParse) {
	struct Case {
		const char *text;
		bool prefix;
		int64_t expected;
	};
	const Case hex32[] = {
		{ "0xFF", true, 255 },
		{ "-0x10", true, -16 },
		{ "0XfF", true, 255 },
		{ "-0x", true, 0 },
		{ "0x0000000000000000001", true, 1 },
		{ "7fffffff", false, 2147483647 },
		{ "-80000000", false, -2147483647 - 1 },
		{ "abcdef", false, 0xabcdef },
		{ "-", false, 0 },
	};
	const Case hex64[] = {
		{ "0x7FFFFFFFFFFFFFFF", true, INT64_MAX },
		{ "-0x8000000000000000", true, INT64_MIN },
		{ "80000000", false, 2147483648LL },
	};
	const Case bin64[] = {
		{ "0b101", true, 5 },
		{ "-0B11", true, -3 },
		{ "-0b", true, 0 },
		{ "111", false, 7 },
	};
	ErrorCapture cap;
	for (const Case &c : hex32) {
		EXPECT_EQ(String(c.text).hex_to_int(c.prefix), c.expected) << c.text;
	}
	for (const Case &c : hex64) {
		EXPECT_EQ(String(c.text).hex_to_int64(c.prefix), c.expected) << c.text;
	}
	for (const Case &c : bin64) {
		EXPECT_EQ(String(c.text).bin_to_int64(c.prefix), c.expected) << c.text;
	}
	const std::string ones(63, '1');
	const std::string zeros(63, '0');
	EXPECT_EQ(String(("0b" + ones).c_str()).bin_to_int64(true), INT64_MAX);
	EXPECT_EQ(String(("-1" + zeros).c_str()).bin_to_int64(false), INT64_MIN);
	EXPECT_EQ(cap.count(), 0u);
}

TEST(StringNumber, HexAndBinaryReportMalformedTextAndOverflow) {
	enum Func {
		HEX,
		HEX64,
		BIN64
	};
	struct Case {
		Func func;
		const char *text;
		bool prefix;
		int64_t expected;
		const char *function;
		const char *error;
		std::string message;
	};
	const Case cases[] = {
		{ HEX, "FFF", true, 0, "hex_to_int", HEX_PREFIX, "Invalid hexadecimal notation prefix in string \"FFF\"." },
		{ HEX, "-1x5", true, 0, "hex_to_int", HEX_PREFIX, "Invalid hexadecimal notation prefix in string \"-1x5\"." },
		{ HEX, "0x", true, 0, "hex_to_int", HEX_LENGTH, "Invalid hexadecimal notation length in string with prefix \"0x\"." },
		{ HEX, "", false, 0, "hex_to_int", HEX_LENGTH, "Invalid hexadecimal notation length in string without prefix \"\"." },
		{ HEX, "1g", false, 0, "hex_to_int", BAD_CHARACTER, "Invalid hexadecimal notation character \"g\" in string \"1g\"." },
		{ HEX, "0x1G", true, 0, "hex_to_int", BAD_CHARACTER, "Invalid hexadecimal notation character \"G\" in string \"0x1G\"." },
		{ HEX, "+0x1", true, 0, "hex_to_int", HEX_PREFIX, "Invalid hexadecimal notation prefix in string \"+0x1\"." },
		{ HEX, "80000000", false, 2147483647, "hex_to_int", OVERFLOW_32, cannot_represent("80000000", 32, true) },
		{ HEX, "-80000001", false, -2147483647 - 1, "hex_to_int", OVERFLOW_32, cannot_represent("-80000001", 32, false) },
		{ HEX, "0x123456789abcdef0123", true, 2147483647, "hex_to_int", OVERFLOW_32, cannot_represent("0x123456789abcdef0123", 32, true) },
		{ HEX64, "0x8000000000000000", true, INT64_MAX, "hex_to_int64", OVERFLOW_64, cannot_represent("0x8000000000000000", 64, true) },
		{ HEX64, "-0x8000000000000001", true, INT64_MIN, "hex_to_int64", OVERFLOW_64, cannot_represent("-0x8000000000000001", 64, false) },
		{ HEX64, "0y1", true, 0, "hex_to_int64", HEX_PREFIX, "Invalid hexadecimal notation prefix in string \"0y1\"." },
		{ BIN64, "0b102", true, 0, "bin_to_int64", BAD_CHARACTER, "Invalid binary notation character \"2\" in string \"0b102\"." },
		{ BIN64, "0x1", true, 0, "bin_to_int64", BIN_PREFIX, "Invalid binary notation prefix in string \"0x1\"." },
		{ BIN64, "0b", true, 0, "bin_to_int64", HEX_LENGTH, "Invalid binary notation length in string with prefix \"0b\"." },
		{ BIN64, "0b1111111111111111111111111111111111111111111111111111111111111111", true, INT64_MAX, "bin_to_int64", OVERFLOW_64,
		    cannot_represent("0b1111111111111111111111111111111111111111111111111111111111111111", 64, true) },
	};
	for (const Case &c : cases) {
		ErrorCapture cap;
		const String text(c.text);
		const int64_t got = c.func == HEX ? text.hex_to_int(c.prefix) : (c.func == HEX64 ? text.hex_to_int64(c.prefix) : text.bin_to_int64(c.prefix));
		EXPECT_EQ(got, c.expected) << c.text;
		expect_reports(cap, { { c.function, c.error, c.message } }, c.text);
	}
}

// ---------------------------------------------------------------------------
// Floating point

TEST(StringNumber, ToDoubleReadsDecimalNotation) {
	struct Case {
		const wchar_t *text;
		double expected;
		int end; // Where reading stopped.
	};
	const Case cases[] = {
		{ L" 1.5e3", 1500.0, 6 },
		{ L".5", 0.5, 2 },
		{ L"1e", 1.0, 1 },
		{ L"1.5e", 1.5, 3 },
		{ L"1.5e+", 1.5, 3 },
		{ L"1E-2x", 0.01, 4 },
		{ L"abc", 0.0, 0 },
		{ L"  x", 0.0, 0 }, // No digits: the start, before the blanks.
		{ L"1,5", 1.0, 1 },
		{ L"0x10", 0.0, 1 },
		{ L"\t\n+2.25", 2.25, 7 },
		{ L"\r5", 0.0, 0 }, // Only blanks, tabs and line feeds are skipped.
		{ L"1.2.3", 1.2, 3 },
		{ L"e5", 0.0, 0 },
		{ L"inf", 0.0, 0 },
		{ L"0.1", 0.1, 3 },
		{ L"123456789", 123456789.0, 9 },
		// Only 18 digits count.
		{ L"123456789012345678901", 123456789012345678000.0, 21 },
		{ L"1e400", INF, 5 },
		{ L"1e-400", 0.0, 6 },
		{ L"-1e400", -INF, 6 },
		// Zero stays zero whatever its exponent (an infinite scale gave NaN).
		{ L"0e400", 0.0, 5 },
		// Leading zeros do not use up the 18 digits (this read 0).
		{ L"0.000000000000000000000000123", 1.23e-25, 29 },
		{ L"000000000000000000000000001", 1.0, 27 },
	};
	ErrorCapture cap;
	for (const Case &c : cases) {
		const CharType *end = nullptr;
		const double got = String::to_double(c.text, &end);
		EXPECT_DOUBLE_EQ(got, c.expected) << String(c.text).utf8().get_data();
		EXPECT_EQ(end - c.text, c.end) << String(c.text).utf8().get_data();
		EXPECT_DOUBLE_EQ(String(c.text).to_double(), c.expected);
	}
	EXPECT_EQ(cap.count(), 0u);

	const double neg_zero = String("-0").to_double();
	EXPECT_EQ(neg_zero, 0.0);
	EXPECT_TRUE(std::signbit(neg_zero));
	EXPECT_TRUE(std::signbit(String("-").to_double()));
	EXPECT_TRUE(std::signbit(String("-0e999999").to_double())); // Warns below.
	EXPECT_EQ(String().to_double(), 0.0);
	EXPECT_EQ(String("1e39").to_float(), std::numeric_limits<float>::infinity());
	EXPECT_EQ(String("0.1").to_float(), 0.1f);
	EXPECT_DOUBLE_EQ(String::to_double("  -2.5e-3z"), -0.0025);
	EXPECT_EQ(String::to_double(""), 0.0);
}

TEST(StringNumber, ToDoubleWarnsAboutHugeExponents) {
	const char *const inputs[] = { "1e600", "1e99999999999999999999999", "-1e-99999999999999999999999", "0e512" };
	const double expected[] = { INF, INF, -0.0, 0.0 };
	for (size_t i = 0; i < 4; i++) {
		ErrorCapture cap;
		EXPECT_EQ(String(inputs[i]).to_double(), expected[i]) << inputs[i];
		ASSERT_EQ(cap.count(), 1u) << inputs[i];
		EXPECT_EQ(cap.last().function, "built_in_strtod");
		EXPECT_EQ(cap.last().error, "Exponent too high");
		EXPECT_EQ(cap.last().type, ERR_HANDLER_WARNING);
	}
	ErrorCapture cap;
	EXPECT_EQ(String("1e511").to_double(), INF);
	EXPECT_EQ(cap.count(), 0u);
}

// ---------------------------------------------------------------------------
// Validity tests

TEST(StringNumber, ValidityTests) {
	struct Case {
		const char *text;
		bool integer;
		bool numeric;
		bool floating;
		bool hex_prefixed;
		bool hex_bare;
	};
	const Case cases[] = {
		{ "", false, false, false, false, false },
		{ "+", false, false, false, false, false },
		{ "-", false, true, false, false, false },
		{ "-5", true, true, true, false, true },
		{ "+1", true, false, true, false, true },
		{ " 5", false, false, false, false, false },
		{ "123", true, true, true, false, true },
		{ "1.5", false, true, true, false, false },
		{ "1.2.3", false, false, false, false, false },
		{ "1.", false, true, true, false, false },
		{ ".5", false, true, true, false, false },
		{ ".", false, true, false, false, false },
		{ "1e", false, false, true, false, true },
		{ "1e+", false, false, true, false, false },
		{ "1e5", false, false, true, false, true },
		{ "e5", false, false, false, false, true },
		{ "1e5e", false, false, false, false, true },
		{ "1E5", false, false, false, false, true },
		{ "1e5.0", false, false, false, false, false },
		{ "1e+-5", false, false, false, false, false },
		{ "0xff", false, false, false, true, false },
		{ "0Xff", false, false, false, false, false },
		{ "-0x1", false, false, false, true, false },
		{ "+0x", false, false, false, true, false },
		{ "0x", false, false, false, false, false },
		{ "0xfg", false, false, false, false, false },
		{ "DEADbeef", false, false, false, false, true },
	};
	for (const Case &c : cases) {
		const String s(c.text);
		EXPECT_EQ(s.is_valid_integer(), c.integer) << c.text;
		EXPECT_EQ(s.is_numeric(), c.numeric) << c.text;
		EXPECT_EQ(s.is_valid_float(), c.floating) << c.text;
		EXPECT_EQ(s.is_valid_hex_number(true), c.hex_prefixed) << c.text;
		EXPECT_EQ(s.is_valid_hex_number(false), c.hex_bare) << c.text;
	}
}

// ---------------------------------------------------------------------------
// Splitting into numbers

TEST(StringNumber, SplitIntoNumbers) {
	auto ints = [](const Vector<int> &p_v) {
		std::vector<int> out;
		for (int i = 0; i < p_v.size(); i++) {
			out.push_back(p_v[i]);
		}
		return out;
	};
	auto floats = [](const Vector<float> &p_v) {
		std::vector<float> out;
		for (int i = 0; i < p_v.size(); i++) {
			out.push_back(p_v[i]);
		}
		return out;
	};
	Vector<String> comma_semicolon;
	comma_semicolon.push_back(",");
	comma_semicolon.push_back(";");

	EXPECT_EQ(ints(String("1,2,,3").split_ints(",", false)), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(ints(String("1,2,,3").split_ints(",", true)), (std::vector<int>{ 1, 2, 0, 3 }));
	EXPECT_EQ(ints(String(" -4x, +5").split_ints(",", false)), (std::vector<int>{ -4, 5 }));
	EXPECT_EQ(ints(String("4294967297").split_ints(",", false)), (std::vector<int>{ 1 })); // Low 32 bits.
	EXPECT_EQ(ints(String("1;2,3").split_ints_mk(comma_semicolon, false)), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(ints(String("").split_ints(",", false)), (std::vector<int>{}));
	EXPECT_EQ(ints(String("").split_ints(",", true)), (std::vector<int>{ 0 }));

	EXPECT_EQ(floats(String("1.5,2").split_floats(",", false)), (std::vector<float>{ 1.5f, 2.0f }));
	EXPECT_EQ(floats(String("1;2,3").split_floats_mk(comma_semicolon, false)), (std::vector<float>{ 1, 2, 3 }));
	EXPECT_EQ(floats(String("1,,2").split_floats(",", true)), (std::vector<float>{ 1, 0, 2 }));
	// An empty piece reads as 0, not as the number after it.
	EXPECT_EQ(floats(String("1--2").split_floats("-", true)), (std::vector<float>{ 1, 0, 2 }));
	// A piece is read on its own: a splitter that could continue the number
	// does not join the pieces ("102" split at "0" read 102 and 2).
	EXPECT_EQ(floats(String("102").split_floats("0", false)), (std::vector<float>{ 1, 2 }));
	EXPECT_EQ(floats(String("1e2e3").split_floats("e", false)), (std::vector<float>{ 1, 2, 3 }));
	// A long piece is read in full.
	const String long_piece = String("0").pad_zeros(80) + "12.5";
	EXPECT_EQ(floats((long_piece + ",1").split_floats(",", false)), (std::vector<float>{ 12.5f, 1 }));

	// An empty splitter among several never matches (it used to end an empty
	// piece at the same place forever).
	Vector<String> with_empty;
	with_empty.push_back("");
	with_empty.push_back(",");
	EXPECT_EQ(ints(String("1,2").split_ints_mk(with_empty, true)), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(floats(String("1,2").split_floats_mk(with_empty, true)), (std::vector<float>{ 1, 2 }));
	EXPECT_EQ(floats(String("1,2").split_floats_mk(Vector<String>(), true)), (std::vector<float>{ 1 }));
}
