#include "core/array.h"
#include "core/dictionary.h"
#include "core/ustring.h"
#include "core/variant.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <initializer_list>
#include <random>
#include <string>

namespace {

Array arr(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

struct Formatted {
	std::string text;
	bool error = false;
};

Formatted run_sprintf(const char *p_format, const Array &p_values) {
	Formatted f;
	f.error = false;
	f.text = u8(String(p_format).sprintf(p_values, &f.error));
	return f;
}

// --- sprintf ---

TEST(StringSprintf, Conversions) {
	struct Case {
		const char *format;
		Array values;
		const char *expected;
	};
	const Case cases[] = {
		{ "", arr({}), "" },
		{ "plain text", arr({}), "plain text" },
		{ "100%%", arr({}), "100%" },
		{ "%5%", arr({}), "%" },
		// Integers.
		{ "%d", arr({ -42 }), "-42" },
		{ "%5d", arr({ -42 }), "  -42" },
		{ "%05d", arr({ -42 }), "-0042" },
		{ "%-5d|", arr({ -42 }), "-42  |" },
		{ "%+d", arr({ 0 }), "+0" },
		{ "%+5d", arr({ 42 }), "  +42" },
		{ "%+05d", arr({ 42 }), "+0042" },
		{ "%1d", arr({ -42 }), "-42" },
		{ "%x", arr({ 255 }), "ff" },
		{ "%X", arr({ 255 }), "FF" },
		{ "%o", arr({ 8 }), "10" },
		{ "%x", arr({ -255 }), "-ff" },
		{ "%d", arr({ 3.9 }), "3" },
		{ "%d", arr({ -3.9 }), "-3" },
		{ "%d", arr({ int64_t(INT64_MAX) }), "9223372036854775807" },
		{ "%d", arr({ int64_t(INT64_MIN) }), "-9223372036854775808" },
		{ "%X", arr({ int64_t(INT64_MIN) }), "-8000000000000000" },
		{ "%d", arr({ 1e300 }), "9223372036854775807" },
		// Reals.
		{ "%f", arr({ 1.5 }), "1.500000" },
		{ "%.2f", arr({ 3.14159 }), "3.14" },
		{ "%.f", arr({ 2.0 }), "2" },
		{ "%.0f", arr({ 2.0 }), "2" },
		{ "%08.3f", arr({ -3.14159 }), "-003.142" },
		{ "%5.1f", arr({ INFINITY }), "  inf" },
		{ "%5.1f", arr({ -INFINITY }), " -inf" },
		{ "%+05.1f", arr({ INFINITY }), "+ inf" },
		{ "%f", arr({ NAN }), "nan" },
		{ "%06f", arr({ NAN }), "   nan" },
		{ "%f", arr({ 7 }), "7.000000" },
		{ "%.3f", arr({ -0.0 }), "0.000" },
		{ "%.2f", arr({ -0.001 }), "-0.00" },
		{ "%.20f", arr({ 0.5 }), "0.50000000000000000000" },
		{ "%24.20f|", arr({ 0.5 }), "  0.50000000000000000000|" },
		{ "%-24.20f|", arr({ -0.5 }), "-0.50000000000000000000 |" },
		{ "%-8.2f|", arr({ 1.5 }), "1.50    |" },
		{ "%.1f", arr({ 1e20 }), "100000000000000000000.0" },
		// Values for "*".
		{ "%*d", arr({ 5, 42 }), "   42" },
		{ "%.*f", arr({ 1, 2.25 }), "2.2" },
		{ "%*.*f", arr({ 6, 1, 2.25 }), "   2.2" },
		{ "%*d", arr({ 2.9, 7 }), " 7" },
		{ "%*d", arr({ -5, 42 }), "42" },
		// Texts and characters.
		{ "%s|%-4s|%4s", arr({ "a", "b", "c" }), "a|b   |   c" },
		{ "%s", arr({ arr({ 1, 2 }) }), "[1, 2]" },
		{ "%s %s", arr({ Variant(), true }), "Null True" },
		{ "%05s", arr({ "ab" }), "   ab" },
		{ "%+.2s", arr({ "abc" }), "abc" },
		{ "%c", arr({ 65 }), "A" },
		{ "%c", arr({ "A" }), "A" },
		{ "%c", arr({ 66.7 }), "B" },
		{ "%3c|%-3c|", arr({ 65, "B" }), "  A|B  |" },
		{ "[%c]", arr({ 0 }), "[]" },
		{ "%c", arr({ 255 }), "\xc3\xbf" },
		// Mixed, in order.
		{ "%d %s %.3f", arr({ 12, "ab", 0.25 }), "12 ab 0.250" },
	};
	for (const Case &c : cases) {
		const Formatted f = run_sprintf(c.format, c.values);
		EXPECT_FALSE(f.error) << c.format << " -> " << f.text;
		EXPECT_EQ(f.text, c.expected) << c.format;
	}
}

TEST(StringSprintf, Failures) {
	struct Case {
		const char *format;
		Array values;
		const char *message;
	};
	const Case cases[] = {
		{ "%", arr({}), "incomplete format" },
		{ "abc %5", arr({ 1 }), "incomplete format" },
		{ "%d %d", arr({ 1 }), "not enough arguments for format string" },
		{ "%*d", arr({ 5 }), "not enough arguments for format string" },
		{ "%s", arr({}), "not enough arguments for format string" },
		{ "%d", arr({ 1, 2 }), "not all arguments converted during string formatting" },
		{ "text", arr({ Variant() }), "not all arguments converted during string formatting" },
		{ "%1.2.3f", arr({ 1.0 }), "too many decimal points in format" },
		{ "%v", arr({ 1 }), "unsupported format character" },
		{ "%i", arr({ 1 }), "unsupported format character" },
		{ "%e", arr({ 1.0 }), "unsupported format character" },
		{ "% d", arr({ 1 }), "unsupported format character" },
		{ "%d", arr({ true }), "a number is required" },
		{ "%f", arr({ "1.5" }), "a number is required" },
		{ "%x", arr({ Variant() }), "a number is required" },
		{ "%*d", arr({ "5", 1 }), "* wants number" },
		{ "%.*f", arr({ false, 1.0 }), "* wants number" },
		{ "%c", arr({ "AB" }), "%c requires number or single-character string" },
		{ "%c", arr({ "" }), "%c requires number or single-character string" },
		{ "%c", arr({ Variant() }), "%c requires number or single-character string" },
		{ "%c", arr({ 256 }), "unsigned byte integer is greater than maximum" },
		{ "%c", arr({ -1 }), "unsigned byte integer is lower than maximum" },
		// The first error stops the scan.
		{ "%d %v", arr({ "x" }), "a number is required" },
		// Widths and precisions that would ask for gigabytes.
		{ "%99999999999999999999d", arr({ 1 }), "width too big" },
		{ "%2000000s", arr({ "a" }), "width too big" },
		{ "%.99999999999999999999f", arr({ 1.0 }), "precision too big" },
		{ "%*d", arr({ 2000000000, 1 }), "width too big" },
		{ "%.*f", arr({ -2000000000, 1.0 }), "precision too big" },
		{ "%*9999999d", arr({ -5, 1 }), "width too big" },
	};
	for (const Case &c : cases) {
		const Formatted f = run_sprintf(c.format, c.values);
		EXPECT_TRUE(f.error) << c.format;
		EXPECT_EQ(f.text, c.message) << c.format;
	}
}

TEST(StringSprintf, ErrorFlagIsSetOnEntryAndClearedOnlyOnSuccess) {
	bool error = false;
	EXPECT_EQ(String("%d").sprintf(arr({}), &error), "not enough arguments for format string");
	EXPECT_TRUE(error);
	error = true;
	EXPECT_EQ(String("ok").sprintf(arr({}), &error), "ok");
	EXPECT_FALSE(error);
	// Without a flag the result is the same.
	EXPECT_EQ(String("%d|%s").sprintf(arr({ 4, "x" }), nullptr), "4|x");
	EXPECT_EQ(String("%").sprintf(arr({}), nullptr), "incomplete format");
}

TEST(StringSprintf, ZeroFlagAfterMinusWarnsOnceAndIsIgnored) {
	ErrorCapture errors;
	const Formatted f = run_sprintf("%-05d|", arr({ 7 }));
	EXPECT_FALSE(f.error);
	EXPECT_EQ(f.text, "7    |");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "'0' flag ignored with '-' flag in string format");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().function, "sprintf");
	EXPECT_EQ(errors.last().file, "core/ustring_format.cpp");
}

TEST(StringSprintf, MinusAfterZeroNeverPadsDigitsWithZeros) {
	// Zeros on the right would change the number: "-" wins whatever the
	// order of the flags, without a warning in this order.
	ErrorCapture errors;
	EXPECT_EQ(run_sprintf("%0-5d|", arr({ -42 })).text, "-42  |");
	EXPECT_EQ(run_sprintf("%0-5d|", arr({ 42 })).text, "42   |");
	EXPECT_EQ(run_sprintf("%0-6.0f|", arr({ 2.0 })).text, "2     |");
	EXPECT_EQ(errors.count(), 0u);
}

TEST(StringSprintf, RealsMatchFixedNotationPaddedToThePrecision) {
	// The text of "%.Nf" is the number printed with N decimals (at most 16
	// by the C library), trailing zeros dropped and then put back up to N.
	std::mt19937_64 rng(7);
	std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
	for (int i = 0; i < 400; i++) {
		double x = mantissa(rng) * pow(10.0, double(int(rng() % 30) - 10));
		const int precision = int(rng() % 22);
		String expected = String::num(fabs(x), precision).pad_decimals(precision);
		if (x < 0) {
			expected = "-" + expected;
		}
		String format = String("%.") + itos(precision) + "f";
		bool error = true;
		EXPECT_EQ(u8(format.sprintf(arr({ x }), &error)), u8(expected)) << x << " " << precision;
		EXPECT_FALSE(error);
	}
}

TEST(StringSprintf, LongOutputs) {
	// Wide fields and many conversions grow the output past any first guess.
	String format;
	Array values;
	for (int i = 0; i < 200; i++) {
		format += "%-30s|";
		values.push_back(itos(i));
	}
	bool error = true;
	const String out = format.sprintf(values, &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(out.length(), 200 * 31);
	EXPECT_EQ(u8(out.substr(31 * 199, 31)), "199                           |");

	const String wide = String("%1000000d").sprintf(arr({ 5 }), &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(wide.length(), 1000000);
	EXPECT_EQ(wide[999999], '5');
	EXPECT_EQ(wide[0], ' ');
}

TEST(StringSprintf, WideCharactersPassThrough) {
	String format = String::utf8("\xe2\x82\xac %s \xf0\x9f\x98\x80");
	bool error = true;
	const String out = format.sprintf(arr({ String::utf8("\xc3\xa9") }), &error);
	EXPECT_FALSE(error);
	EXPECT_EQ(u8(out), "\xe2\x82\xac \xc3\xa9 \xf0\x9f\x98\x80");
}

// --- format ---

TEST(StringFormat, Placeholders) {
	Dictionary named;
	named["name"] = "Ann";
	EXPECT_EQ(u8(String("Hi {name}, {name}!").format(named)), "Hi Ann, Ann!");

	EXPECT_EQ(u8(String("{0} {1} {0}").format(arr({ "a", "b" }))), "a b a");
	EXPECT_EQ(u8(String("{} and {}").format(arr({ "x", "y" }), "{}")), "x and y");
	EXPECT_EQ(u8(String("{} and {}").format(arr({ "x" }), "{}")), "x and {}");
	EXPECT_EQ(u8(String("{k}").format(arr({ arr({ "k", 5 }) }))), "5");
	EXPECT_EQ(u8(String("$a $b").format(arr({ arr({ "a", 1.5 }), arr({ "b", Vector2(1, 2) }) }), "$_")), "1.5 (1, 2)");
	// Values are written in their text form.
	EXPECT_EQ(u8(String("{0}|{1}").format(arr({ Dictionary(), Variant() }))), "{}|Null");
	// An inserted text is replaced again by later steps.
	EXPECT_EQ(u8(String("{0}").format(arr({ "{1}", "z" }))), "z");

	// A dictionary with a placeholder without "_": the first key's value
	// fills every occurrence.
	Dictionary two;
	two["a"] = "first";
	two["b"] = "second";
	EXPECT_EQ(u8(String("<> <>").format(two, "<>")), "first first");
	// Keys go in insertion order.
	Dictionary chain;
	chain["x"] = "{y}";
	chain["y"] = "done";
	EXPECT_EQ(u8(String("{x}").format(chain)), "done");
}

TEST(StringFormat, BadValuesReportAndLeaveTheText) {
	ErrorCapture errors;
	EXPECT_EQ(u8(String("{k}").format(arr({ arr({ "k", 5, 6 }) }))), "{k}");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "STRING.format Inner Array size != 2 ");
	EXPECT_EQ(errors.last().function, "format");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);

	// A bad pair is skipped; the rest still applies.
	errors.clear();
	EXPECT_EQ(u8(String("{0}{1}").format(arr({ arr({ 1 }), "b" }))), "{0}b");
	EXPECT_EQ(errors.count(), 1u);

	errors.clear();
	EXPECT_EQ(u8(String("{0}").format(5)), "{0}");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Invalid type: use Array or Dictionary.");
	EXPECT_EQ(errors.last().file, "core/ustring_format.cpp");

	// An empty placeholder matches nothing.
	errors.clear();
	EXPECT_EQ(u8(String("abc").format(arr({ "x" }), "")), "abc");
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace
