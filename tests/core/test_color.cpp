#include "core/color.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

void expect_color(const Color &p_actual, const Color &p_expected, float p_tolerance = 1e-6f) {
	EXPECT_NEAR(p_actual.r, p_expected.r, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.g, p_expected.g, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.b, p_expected.b, p_tolerance) << text(p_actual);
	EXPECT_NEAR(p_actual.a, p_expected.a, p_tolerance) << text(p_actual);
}

// The stored value of an 8-bit channel: the byte over 255 in double
// precision, narrowed.
float byte(int p_value) {
	return float(p_value / 255.0);
}

} // namespace

TEST(Color, DefaultsAndLayout) {
	static_assert(sizeof(Color) == 16, "four floats");
	EXPECT_EQ(Color(), Color(0, 0, 0, 1));
	EXPECT_EQ(Color(1, 0, 0).a, 1.0f);
	Color c(0.1f, 0.2f, 0.3f, 0.4f);
	EXPECT_EQ(c[2], 0.3f);
	EXPECT_EQ(c.components[3], 0.4f);
}

TEST(Color, PackingRoundsHalvesAwayFromZero) {
	const Color c(1, 0.5f, 0, 1);
	EXPECT_EQ(c.to_rgba32(), 0xff8000ffu);
	EXPECT_EQ(c.to_argb32(), 0xffff8000u);
	EXPECT_EQ(c.to_abgr32(), 0xff0080ffu);
	EXPECT_EQ(c.to_rgba64(), 0xffff8000'0000ffffULL);
	EXPECT_EQ(c.to_argb64(), 0xffffffff'80000000ULL);
	EXPECT_EQ(c.to_abgr64(), 0xffff0000'8000ffffULL);
	EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 0.5f).to_rgba64(), 0x80008000'80008000ULL);
	EXPECT_EQ(Color(1, 1, 1, 1).to_rgba32(), 0xffffffffu);
	EXPECT_EQ(Color(1, 1, 1, 1).to_rgba64(), 0xffffffff'ffffffffULL);
	// Out-of-range channels stay within their own field.
	EXPECT_EQ(Color(2, -1, 0.5f, NAN).to_rgba32(), 0xff008000u);
	EXPECT_EQ(Color(2, -1, 0.5f, 1).to_argb64(), 0xffffffff'00008000ULL);
}

TEST(Color, Unpacking) {
	expect_color(Color::hex(0xff8000ff), Color(1, 0.50196f, 0, 1), 1e-5f);
	EXPECT_EQ(Color::hex(0xff8000ff), Color(1, byte(128), 0, 1));
	EXPECT_EQ(Color::hex(0x00000000), Color(0, 0, 0, 0));
	EXPECT_EQ(Color::hex64(0xffff000000000000ULL), Color(1, 0, 0, 0));
	EXPECT_EQ(Color::hex64(0x0000800000000001ULL), Color(0, float(32768 / 65535.0), 0, float(1 / 65535.0)));

	const uint32_t word = 256u | (256u << 9) | (256u << 18) | (16u << 27);
	EXPECT_EQ(Color::from_rgbe9995(word), Color(1, 1, 1, 1));
	EXPECT_EQ(Color::from_rgbe9995(0), Color(0, 0, 0, 1));
	EXPECT_EQ(Color::from_rgbe9995(1u | (2u << 9) | (511u << 18) | (31u << 27)), Color(128, 256, 65408, 1));
}

TEST(Color, Hsv) {
	EXPECT_EQ(Color(0.5f, 0.5f, 0.5f).get_h(), 0.0f);
	EXPECT_EQ(Color(0, 0, 0).get_h(), 0.0f);
	EXPECT_EQ(Color(1, 1, 1).get_h(), 0.0f);
	EXPECT_NEAR(Color(1, 0, 1).get_h(), 5.0f / 6.0f, 1e-6f);
	EXPECT_NEAR(Color(0, 1, 0).get_h(), 1.0f / 3.0f, 1e-6f);
	EXPECT_NEAR(Color(0, 0, 1).get_h(), 2.0f / 3.0f, 1e-6f);
	EXPECT_EQ(Color(0, 0, 0).get_s(), 0.0f);
	EXPECT_EQ(Color(1, 0.5f, 0.25f).get_s(), 0.75f);
	EXPECT_EQ(Color(0.2f, 0.7f, 0.4f, 0.1f).get_v(), 0.7f);

	const struct {
		float h, s, v, a;
		Color expected;
	} cases[] = {
		{ 0.5f, 1, 1, 1, Color(0, 1, 1, 1) },
		{ 1.0f, 1, 1, 1, Color(1, 0, 0, 1) },
		{ 0.3f, 0, 0.4f, 0.2f, Color(0.4f, 0.4f, 0.4f, 0.2f) },
		{ -0.25f, 1, 1, 1, Color(1, 0, 0.5f, 1) },
		{ 0.75f, 1, 1, 1, Color(0.5f, 0, 1, 1) },
		{ -0.1f, 1, 1, 1, Color(1, 0, 0.6f, 1) },
		{ 1.0f / 3.0f, 0.5f, 0.8f, 1, Color(0.4f, 0.8f, 0.4f, 1) },
	};
	for (const auto &c : cases) {
		Color out(9, 9, 9, 9);
		out.set_hsv(c.h, c.s, c.v, c.a);
		expect_color(out, c.expected, 1e-5f);
		// from_hsv ignores the colour it is called on.
		expect_color(Color(0.3f, 0.1f, 0.9f, 0.5f).from_hsv(c.h, c.s, c.v, c.a), c.expected, 1e-5f);
	}

	Color nan_hue;
	nan_hue.set_hsv(NAN, 1, 1, 1);
	EXPECT_TRUE(std::isnan(nan_hue.g));
}

TEST(Color, ApproximateEquality) {
	EXPECT_TRUE(Color(1, 0, 0, 1).is_equal_approx(Color(1.000005f, 0, 0, 1)));
	EXPECT_FALSE(Color(0, 0, 0, 1).is_equal_approx(Color(0.00002f, 0, 0, 1)));
	EXPECT_TRUE(Color(1000, 0, 0, 1).is_equal_approx(Color(1000.009f, 0, 0, 1)));
	EXPECT_FALSE(Color(1, 1, 1, 1).is_equal_approx(Color(1, 1, 1, 0.9f)));
	EXPECT_FALSE(Color(NAN, 0, 0, 1).is_equal_approx(Color(NAN, 0, 0, 1)));
}

TEST(Color, InvertContrastAndArithmetic) {
	expect_color(Color(0.25f, 0.75f, 1, 0.3f).contrasted(), Color(0.75f, 0.25f, 0.5f, 0.3f));
	expect_color(Color(-0.75f, 0, 0, 1).contrasted(), Color(-0.25f, 0.5f, 0.5f, 1));
	expect_color(-Color(0.2f, 0.4f, 0.6f, 1), Color(0.8f, 0.6f, 0.4f, 0));
	expect_color(Color(0.2f, 0.4f, 0.6f, 1).inverted(), Color(0.8f, 0.6f, 0.4f, 1));
	Color c(0.2f, 0.4f, 0.6f, 1);
	c.invert();
	c.contrast();
	expect_color(c, Color(0.3f, 0.1f, 0.9f, 1));

	EXPECT_EQ(Color(1, 2, 3, 4) + Color(1, 1, 1, 1), Color(2, 3, 4, 5));
	EXPECT_EQ(Color(1, 2, 3, 4) - Color(1, 1, 1, 1), Color(0, 1, 2, 3));
	EXPECT_EQ(Color(1, 2, 3, 4) * Color(2, 2, 2, 0.5f), Color(2, 4, 6, 2));
	EXPECT_EQ(Color(1, 2, 3, 4) * 2.0f, Color(2, 4, 6, 8));
	EXPECT_EQ(Color(1, 2, 3, 4) / Color(2, 2, 2, 4), Color(0.5f, 1, 1.5f, 1));
	EXPECT_EQ(Color(1, 2, 3, 4) / 2.0f, Color(0.5f, 1, 1.5f, 2));

	Color d(1, 2, 3, 4);
	d += Color(1, 1, 1, 1);
	d -= Color(0, 1, 0, 1);
	d *= Color(1, 1, 2, 1);
	d *= 2.0f;
	d /= Color(2, 2, 2, 2);
	EXPECT_EQ(d, Color(2, 2, 8, 4));
	d /= 2.0f;
	EXPECT_EQ(d, Color(1, 1, 4, 2));

	// Dividing in place by zero gives opaque white; the plain division
	// follows IEEE rules.
	d /= 0.0f;
	EXPECT_EQ(d, Color(1, 1, 1, 1));
	const Color inf = Color(0.5f, 1, 2, 1) / 0.0f;
	EXPECT_TRUE(std::isinf(inf.r) && std::isinf(inf.g) && std::isinf(inf.b) && std::isinf(inf.a));
}

TEST(Color, BlendInterpolateAndShades) {
	EXPECT_EQ(Color(0, 0, 0, 0).blend(Color(1, 1, 1, 0)), Color(0, 0, 0, 0));
	EXPECT_EQ(Color(0, 0, 1, 1).blend(Color(1, 0, 0, 1)), Color(1, 0, 0, 1));
	expect_color(Color(0, 0, 1, 1).blend(Color(1, 0, 0, 0.5f)), Color(0.5f, 0, 0.5f, 1));
	EXPECT_EQ(Color(0, 0, 0, 0).linear_interpolate(Color(1, 2, 3, 4), 0.5f), Color(0.5f, 1, 1.5f, 2));
	EXPECT_EQ(Color(0.5f, 0, 1, 0.3f).lightened(0.5f), Color(0.75f, 0.5f, 1, 0.3f));
	EXPECT_EQ(Color(0.5f, 0, 1, 0.3f).darkened(0.5f), Color(0.25f, 0, 0.5f, 0.3f));
	EXPECT_FLOAT_EQ(Color(1, 1, 1, 0).get_luminance(), 1.0f);
	EXPECT_FLOAT_EQ(Color(0, 1, 0, 1).get_luminance(), 0.7152f);
}

TEST(Color, GrayWarnsOnce) {
	ErrorCapture errors;
	EXPECT_FLOAT_EQ(Color(0.1f, 0.2f, 0.6f).gray(), 0.3f);
	EXPECT_FLOAT_EQ(Color(1, 1, 1).gray(), 1.0f);
	ASSERT_LE(errors.count(), 1u); // Another test may have made the first call.
	if (errors.count() == 1) {
		EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
		EXPECT_EQ(errors.last().function, "gray");
		EXPECT_EQ(errors.last().file, "core/color.cpp");
		EXPECT_EQ(errors.last().error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(errors.last().message, "'Color.gray()' is deprecated and will be removed in a future version. Use 'Color.v' for a better grayscale approximation.");
	}
}

TEST(Color, TextForm) {
	EXPECT_EQ(text(Color()), "0, 0, 0, 1");
	EXPECT_EQ(text(Color(1, 0.5f, 0, 1)), "1, 0.5, 0, 1");
	EXPECT_EQ(text(Color(1.0f / 3.0f, -2, 1.25f, 0)), "0.333333, -2, 1.25, 0");
}

TEST(Color, HtmlParsing) {
	ErrorCapture errors;
	EXPECT_EQ(Color::html("#F0A"), Color(1, 0, byte(170), 1));
	EXPECT_EQ(Color::html("ff00aa"), Color(1, 0, byte(170), 1));
	expect_color(Color::html("ff00aa"), Color(1, 0, 0.6667f, 1), 1e-4f);
	EXPECT_EQ(Color::html("8F0A"), Color(1, 0, byte(170), byte(136)));
	EXPECT_EQ(Color::html("80ff0000"), Color(1, 0, 0, byte(128)));
	EXPECT_EQ(Color::html("#12AbcD"), Color(byte(0x12), byte(0xab), byte(0xcd), 1));
	EXPECT_EQ(Color::html(""), Color());
	EXPECT_EQ(errors.count(), 0u);

	const struct {
		const char *code;
		const char *condition;
	} failures[] = {
		{ "#", "Method failed. Returning: Color()" },
		{ "#12345", "Method failed. Returning: Color()" },
		{ "##ff0000", "Method failed. Returning: Color()" }, // Only one "#" is removed.
		{ "ff00zz", "Condition \"b < 0\" is true. Returned: Color()" },
		{ "ffzz00", "Condition \"g < 0\" is true. Returned: Color()" },
		{ "#zz0000", "Condition \"r < 0\" is true. Returned: Color()" },
		{ "g0ff0000", "Condition \"a < 0\" is true. Returned: Color()" },
		{ "ff 000", "Condition \"g < 0\" is true. Returned: Color()" },
	};
	for (const auto &f : failures) {
		errors.clear();
		EXPECT_EQ(Color::html(f.code), Color()) << f.code;
		ASSERT_EQ(errors.count(), 1u) << f.code;
		EXPECT_EQ(errors.last().function, "html");
		EXPECT_EQ(errors.last().file, "core/color.cpp");
		EXPECT_EQ(errors.last().error, f.condition) << f.code;
		EXPECT_EQ(errors.last().message, std::string("Invalid color code: ") + f.code + ".");
	}
}

TEST(Color, HtmlValidity) {
	ErrorCapture errors;
	const struct {
		const char *code;
		bool valid;
	} cases[] = {
		{ "#fff", false },
		{ "ffff", false },
		{ "#ABCDEF", true },
		{ "abcdef", true },
		{ "", false },
		{ "#", false },
		{ "80ff0000", true },
		{ "#80ff00zz", false },
		{ "zz112233", false },
		{ "##abcdef", false },
		{ "abcdeg", false },
		{ "12345", false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Color::html_is_valid(c.code), c.valid) << c.code;
	}
	EXPECT_EQ(Color::html("#fff"), Color(1, 1, 1, 1)); // Parses although it is not "valid".
	EXPECT_EQ(errors.count(), 0u);
}

TEST(Color, HtmlPrinting) {
	EXPECT_EQ(text(Color(1, 0.5f, 0, 1).to_html(false)), "ff8000");
	EXPECT_EQ(text(Color(1, 0.5f, 0, 1).to_html(true)), "ffff8000");
	EXPECT_EQ(text(Color(1, 0.5f, 0, 1).to_html()), "ffff8000");
	EXPECT_EQ(text(Color(2, -1, 0.5f, 1).to_html(false)), "ff0080");
	EXPECT_EQ(text(Color(NAN, 0.1f, 0.2f, 0).to_html(true)), "00001a33");
	EXPECT_EQ(text(Color::_to_hex(0.5f)), "80");
	EXPECT_EQ(Color::_parse_hex_pair("x9Fa", 1), 0x9f);
	EXPECT_EQ(Color::_parse_hex_pair("9g", 0), -1);

	// Every 8-bit code survives printing and parsing.
	for (int v = 0; v < 256; v += 5) {
		const Color c(byte(v), byte(255 - v), byte((v * 7) % 256), byte((v * 13) % 256));
		EXPECT_EQ(Color::html(c.to_html(true)), c) << v;
		EXPECT_EQ(Color::html("#" + c.to_html(false)), Color(c.r, c.g, c.b, 1)) << v;
		EXPECT_TRUE(Color::html_is_valid(c.to_html(true)));
	}
}

TEST(Color, NamedColours) {
	ErrorCapture errors;
	const Color alice(byte(240), byte(248), byte(255), 1);
	for (const char *name : { "aliceblue", "Alice Blue", "alice_blue", "ALICE-BLUE", "alice.blue", "Alice 'Blue'" }) {
		EXPECT_EQ(Color::named(name), alice) << name;
	}
	EXPECT_EQ(Color::named("gray"), Color(byte(190), byte(190), byte(190), 1));
	EXPECT_EQ(Color::named("web gray"), Color(byte(128), byte(128), byte(128), 1));
	EXPECT_EQ(Color::named("transparent"), Color(1, 1, 1, 0));
	EXPECT_EQ(Color::named("Green"), Color(0, 1, 0, 1));
	EXPECT_EQ(Color::named("webgreen"), Color(0, byte(128), 0, 1));
	EXPECT_EQ(Color::named("navyblue"), Color(0, 0, byte(128), 1));
	EXPECT_EQ(errors.count(), 0u);

	for (const char *name : { "grey", "navy", "", "a", "zzz", "aliceblue2" }) {
		errors.clear();
		EXPECT_EQ(Color::named(name), Color()) << name;
		ASSERT_EQ(errors.count(), 1u) << name;
		EXPECT_EQ(errors.last().function, "named");
		EXPECT_EQ(errors.last().file, "core/color.cpp");
		EXPECT_EQ(errors.last().error, "Parameter \"color\" is null.");
		EXPECT_EQ(errors.last().message, std::string("Invalid color name: ") + name + ".");
	}
	// Only ASCII names exist; a character whose low byte is a letter must not match.
	String tricky = "aliceblu";
	tricky += (CharType)(0x100 + 'e');
	errors.clear();
	EXPECT_EQ(Color::named(tricky), Color());
	EXPECT_EQ(errors.count(), 1u);
}

TEST(Color, NamedColourTable) {
	ASSERT_EQ(Color::get_named_color_count(), 146);
	EXPECT_EQ(text(Color::get_named_color_name(0)), "aliceblue");
	EXPECT_EQ(text(Color::get_named_color_name(145)), "yellowgreen");
	EXPECT_EQ(Color::get_named_color(0), Color::hex(0xf0f8ffff));
	for (int i = 1; i < Color::get_named_color_count(); i++) {
		EXPECT_TRUE(Color::get_named_color_name(i - 1) < Color::get_named_color_name(i)) << i;
		// Every entry is found by its own name.
		EXPECT_EQ(Color::named(Color::get_named_color_name(i)), Color::get_named_color(i)) << i;
	}
	// The X11 values win over the web ones.
	EXPECT_EQ(Color::named("maroon").to_rgba32(), 0xb03060ffu);
	EXPECT_EQ(Color::named("purple").to_rgba32(), 0xa020f0ffu);
	EXPECT_EQ(Color::named("webmaroon").to_rgba32(), 0x800000ffu);
	EXPECT_EQ(Color::named("rebeccapurple").to_rgba32(), 0x663399ffu);

	ErrorCapture errors;
	EXPECT_EQ(Color::get_named_color(146), Color());
	EXPECT_EQ(text(Color::get_named_color_name(-1)), "");
	EXPECT_EQ(errors.count(), 2u);
}
