#include "core/ustring.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A String holding exactly these codes (0 characters included).
String codes(const std::vector<CharType> &p_codes) {
	String s;
	if (!p_codes.empty()) {
		s.copy_from_unchecked(p_codes.data(), int(p_codes.size()));
	}
	return s;
}

std::vector<CharType> codes_of(const String &p_str) {
	return std::vector<CharType>(p_str.ptr(), p_str.ptr() + p_str.length());
}

// A String from UTF-8 source text, so that non-ASCII literals read naturally.
String U(const char *p_utf8) {
	String s;
	EXPECT_FALSE(s.parse_utf8(p_utf8));
	return s;
}

std::string hex_of(const Vector<uint8_t> &p_bytes) {
	return hex(p_bytes.ptr(), p_bytes.size());
}

struct Case {
	const char *in;
	const char *out;
};

} // namespace

// ---------------------------------------------------------------------------
// C-style escapes

TEST(StringEscape, CEscapeWritesEachEscape) {
	const Case cases[] = {
		{ "\\", "\\\\" },
		{ "\a\b\f\n\r\t\v", "\\a\\b\\f\\n\\r\\t\\v" },
		{ "'?\"", "\\'\\?\\\"" },
		// Backslash, tab, question mark.
		{ "\\\t?", "\\\\\\t\\?" },
		// No numeric escapes; other controls and plain text stay.
		{ "a\x01z\x7f", "a\x01z\x7f" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(u8(String(c.in).c_escape()), c.out);
	}
	// Characters outside ASCII and a 0 character pass unchanged.
	EXPECT_EQ(codes_of(codes({ 0xE9, 0, -5, '\n' }).c_escape()), (std::vector<CharType>{ 0xE9, 0, -5, '\\', 'n' }));
}

TEST(StringEscape, CUnescapeResolvesKnownEscapesOnly) {
	const Case cases[] = {
		{ "\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v" },
		{ "\\'\\\"\\?\\\\", "'\"?\\" },
		// Unknown escapes keep the backslash and the character.
		{ "\\x41", "\\x41" },
		{ "\\u0041", "\\u0041" },
		{ "\\q\\0\\ ", "\\q\\0\\ " },
		// A trailing backslash is kept, alone or after an escape.
		{ "\\", "\\" },
		{ "abc\\", "abc\\" },
		{ "\\n\\", "\n\\" },
		{ "\\\\\\", "\\\\" },
		// An escaped backslash never joins the letter after it.
		{ "\\\\n", "\\n" },
		{ "\\\\\\n", "\\\n" },
		{ "\\\\\\\\t", "\\\\t" },
		{ "", "" },
		{ "plain", "plain" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(u8(String(c.in).c_unescape()), c.out);
	}
}

// The characters that matter to the escapes: everything c_escape touches,
// the escape letters themselves, letters of unknown escapes, a 0 character
// and codes outside ASCII.
static const CharType round_trip_alphabet[] = { '\\', 'a', 'b', 'f', 'n', 'r', 't', 'v', '\'', '?', '"', 'x', 'u', '0', ' ',
	7, 8, 9, 10, 11, 12, 13, 0, 1, 0xE9, 0x1F600, -1 };

TEST(StringEscape, CUnescapeUndoesCEscapeForEveryText) {
	const int n = int(sizeof(round_trip_alphabet) / sizeof(round_trip_alphabet[0]));
	int checked = 0;
	// Every text of up to three characters over the alphabet.
	for (int len = 0; len <= 3; len++) {
		int total = 1;
		for (int i = 0; i < len; i++) {
			total *= n;
		}
		for (int k = 0; k < total; k++) {
			std::vector<CharType> v;
			for (int i = 0, rest = k; i < len; i++, rest /= n) {
				v.push_back(round_trip_alphabet[rest % n]);
			}
			const String s = codes(v);
			const String escaped = s.c_escape();
			ASSERT_EQ(codes_of(escaped.c_unescape()), v) << "escaped: " << u8(escaped);
			checked++;
		}
	}
	EXPECT_EQ(checked, 1 + n + n * n + n * n * n);

	// Longer random texts, biased towards backslashes.
	std::mt19937 rng(1234);
	for (int t = 0; t < 2000; t++) {
		std::vector<CharType> v(rng() % 40);
		for (CharType &c : v) {
			const unsigned r = rng() % 10;
			c = r < 3 ? '\\' : (r < 8 ? round_trip_alphabet[rng() % n] : CharType(rng() % 0x110000));
		}
		const String escaped = codes(v).c_escape();
		ASSERT_EQ(codes_of(escaped.c_unescape()), v) << "escaped: " << u8(escaped);
	}
}

TEST(StringEscape, MultilineAndJsonEscapes) {
	EXPECT_EQ(u8(String("a\\b\"c\nd\t'?").c_escape_multiline()), "a\\\\b\\\"c\nd\t'?");

	const Case json[] = {
		{ "\\\b\f\n\r\t\v\"", "\\\\\\b\\f\\n\\r\\t\\v\\\"" },
		// BEL, the character 1, the apostrophe, '?' and '/' are not escaped.
		{ "\a\x01'?/", "\a\x01'?/" },
	};
	for (const Case &c : json) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(u8(String(c.in).json_escape()), c.out);
	}
	EXPECT_EQ(U("é\"").json_escape(), U("é\\\""));
}

// ---------------------------------------------------------------------------
// XML

TEST(StringEscape, XmlEscape) {
	EXPECT_EQ(u8(String("a<b & \"c\"").xml_escape(false)), "a&lt;b &amp; \"c\"");
	EXPECT_EQ(u8(String("a<b & \"c\"").xml_escape(true)), "a&lt;b &amp; &quot;c&quot;");
	EXPECT_EQ(u8(String("'>'").xml_escape(true)), "&apos;&gt;&apos;");
	EXPECT_EQ(u8(String("'>'").xml_escape()), "'&gt;'");
	// An existing entity is escaped again, not kept.
	EXPECT_EQ(u8(String("&lt;").xml_escape()), "&amp;lt;");
}

TEST(StringEscape, XmlUnescapeEntitiesAndReferences) {
	const Case cases[] = {
		{ "&lt;&gt;&amp;&apos;&quot;", "<>&'\"" },
		{ "&#65;&#x42;", "AB" },
		{ "&#x0041;&#x6a;&#x6A;", "Ajj" },
		{ "&&lt;", "&<" },
		{ "x&amp;y", "x&y" },
		{ "", "" },
		{ "no entities", "no entities" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(u8(String(c.in).xml_unescape()), c.out);
	}
	EXPECT_EQ(codes_of(String("&#x7FFFFFFF;").xml_unescape()), (std::vector<CharType>{ 0x7FFFFFFF }));
	EXPECT_EQ(codes_of(String("&#2147483647;").xml_unescape()), (std::vector<CharType>{ 0x7FFFFFFF }));
	// Surrogates and values above U+10FFFF are stored as they are.
	EXPECT_EQ(codes_of(String("&#xD800;&#x110000;").xml_unescape()), (std::vector<CharType>{ 0xD800, 0x110000 }));
}

TEST(StringEscape, XmlUnescapeLeavesMalformedReferencesAlone) {
	TestOS os;
	ErrorCapture errors;
	const char *unchanged[] = {
		"&#x80000000;", "&#2147483648;", "&#9223372036854775807;", "&#0;", "&#x0;", "&#x;", "&#;",
		"&#X41;", "&#12a;", "&nbsp;", "&#65", "&#x41", "&amp", "&apos", "&quot", "&lt", "&", "&#", "&#x", "a&", "&&&",
		"&#x1234567890;", "&#-5;"
	};
	for (const char *s : unchanged) {
		SCOPED_TRACE(s);
		EXPECT_EQ(u8(String(s).xml_unescape()), s);
	}
	EXPECT_EQ(errors.count(), 0u);

	// A number past 64 bits is reported by the number parser, and the
	// reference is still refused.
	EXPECT_EQ(u8(String("&#99999999999999999999;").xml_unescape()), "&#99999999999999999999;");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: sign == 1 ? 9223372036854775807LL : (-9223372036854775807LL-1)");
	EXPECT_EQ(errors.last().message, "Cannot represent 99999999999999999999 as a 64-bit signed integer, since the value is too large.");
}

// ---------------------------------------------------------------------------
// URLs

TEST(StringEscape, HttpEscapeAndPercentEncode) {
	EXPECT_EQ(u8(U("a b/é").http_escape()), "a%20b%2F%C3%A9");
	EXPECT_EQ(u8(U("a b/é").percent_encode()), "a%20b%2f%c3%a9");
	const char *unreserved = "AZaz09-._~";
	EXPECT_EQ(u8(String(unreserved).http_escape()), unreserved);
	EXPECT_EQ(u8(String(unreserved).percent_encode()), unreserved);
	EXPECT_EQ(u8(String("%+&=?#").http_escape()), "%25%2B%26%3D%3F%23");
	EXPECT_TRUE(String().http_escape().empty());
}

TEST(StringEscape, HttpUnescape) {
	const Case cases[] = {
		{ "%41%42", "AB" },
		{ "%C3%A9", "é" },
		{ "a+b%20c", "a+b c" },
		// Not an escape: returned unchanged.
		{ "%zz", "%zz" },
		{ "%4g", "%4g" },
		{ "%4", "%4" },
		{ "%", "%" },
		{ "%2f", "%2f" },
		{ "x%", "x%" },
		{ "%%41", "%A" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(u8(String(c.in).http_unescape()), c.out);
	}
	// An unescaped character above 255 is cut to its low byte.
	EXPECT_EQ(u8(codes({ 0x141, 0x142 }).http_unescape()), "AB");
}

TEST(StringEscape, PercentDecode) {
	const Case cases[] = {
		{ "%2f", "/" },
		{ "%2F", "/" },
		{ "%C3%A9", "é" },
		{ "%c3%a9", "é" },
		// A "%" before non-digits is dropped.
		{ "a%zzb", "azzb" },
		{ "%%41", "A" },
		// Too short to be an escape: kept.
		{ "a%4", "a%4" },
		{ "%", "%" },
		// A decoded 0 byte ends the text.
		{ "a%00b", "a" },
		// Room for the digits is counted in bytes of the UTF-8 form.
		{ "é%41", "éA" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in);
		EXPECT_EQ(u8(U(c.in).percent_decode()), c.out);
	}
}

TEST(StringEscape, UrlEscapesRoundTrip) {
	std::mt19937 rng(99);
	for (int t = 0; t < 500; t++) {
		// Plain Unicode without 0 characters and without surrogates.
		std::vector<CharType> v(rng() % 20);
		for (CharType &c : v) {
			do {
				c = (rng() % 2) ? CharType(1 + rng() % 127) : CharType(1 + rng() % 0x10FFFF);
			} while (c >= 0xD800 && c <= 0xDFFF);
		}
		const String s = codes(v);
		// A leading U+FEFF would become a byte-order mark and be skipped.
		if (!v.empty() && v[0] == 0xFEFF) {
			continue;
		}
		ASSERT_EQ(codes_of(s.percent_encode().percent_decode()), v);
		ASSERT_EQ(codes_of(s.http_escape().http_unescape()), v);
		ASSERT_EQ(codes_of(s.http_escape().percent_decode()), v);
	}
}

// ---------------------------------------------------------------------------
// Quotes and control characters

TEST(StringEscape, StripEscapes) {
	EXPECT_EQ(u8(String("a\tb\nc").strip_escapes()), "abc");
	EXPECT_EQ(codes_of(codes({ 0, 31, 32, 0xE9, -1, 127 }).strip_escapes()), (std::vector<CharType>{ 32, 0xE9, 127 }));
	EXPECT_TRUE(String("\n\r").strip_escapes().empty());
}

TEST(StringEscape, QuoteUnquoteAndIsQuoted) {
	struct QuoteCase {
		const char *text;
		bool quoted;
		const char *unquoted;
	};
	const QuoteCase cases[] = {
		{ "\"a\"", true, "a" },
		{ "'a'", true, "a" },
		{ "\"a", false, "\"a" },
		{ "\"a'", false, "\"a'" },
		{ "\"", true, "" },
		{ "'", true, "" },
		{ "\"\"", true, "" },
		{ "a", false, "a" },
		{ "", false, "" },
	};
	for (const QuoteCase &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String(c.text).is_quoted(), c.quoted);
		EXPECT_EQ(u8(String(c.text).unquote()), c.unquoted);
	}
	EXPECT_EQ(u8(String("a b").quote()), "\"a b\"");
	EXPECT_EQ(u8(String("x").quote("'")), "'x'");
	EXPECT_EQ(u8(String("x").quote().unquote()), "x");
}

// ---------------------------------------------------------------------------
// Digests

TEST(StringEscape, DigestsOfTheUtf8Form) {
	struct DigestCase {
		String text;
		const char *md5;
		const char *sha1;
		const char *sha256;
	};
	const DigestCase cases[] = {
		{ String(), "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ String("abc"), "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
		// Two UTF-8 bytes, C3 A9.
		{ U("é"), "66ddcd97cfdeabb2f6fb8a999b4bc76f", "bf15be717ac1b080b4f1c456692825891ff5073d", "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c" },
		// A 0 character inside the text is hashed, not a stop.
		{ codes({ 'a', 0, 'b' }), "70350f6027bce3713f6b76473084309b", "4a3dec2d1f8245280855c42db0ee4239f917fdb8", "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138" },
	};
	for (const DigestCase &c : cases) {
		SCOPED_TRACE(u8(c.text));
		EXPECT_EQ(u8(c.text.md5_text()), c.md5);
		EXPECT_EQ(u8(c.text.sha1_text()), c.sha1);
		EXPECT_EQ(u8(c.text.sha256_text()), c.sha256);
		EXPECT_EQ(c.text.md5_buffer().size(), 16);
		EXPECT_EQ(c.text.sha1_buffer().size(), 20);
		EXPECT_EQ(c.text.sha256_buffer().size(), 32);
		EXPECT_EQ(hex_of(c.text.md5_buffer()), c.md5);
		EXPECT_EQ(hex_of(c.text.sha1_buffer()), c.sha1);
		EXPECT_EQ(hex_of(c.text.sha256_buffer()), c.sha256);
	}
}

TEST(StringEscape, HexEncodeBufferAndMd5) {
	const uint8_t bytes[16] = { 0x00, 0xAB, 0xFF, 0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x7F };
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, 3)), "00abff");
	EXPECT_TRUE(String::hex_encode_buffer(bytes, 0).empty());
	EXPECT_TRUE(String::hex_encode_buffer(bytes, -4).empty());
	EXPECT_EQ(u8(String::md5(bytes)), "00abff100102030405060708090a0b7f");
}
