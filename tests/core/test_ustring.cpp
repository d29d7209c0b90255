#include "core/ucaps.h"
#include "core/ustring.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A String holding exactly these codes (0 characters included).
String codes(std::initializer_list<CharType> p_codes) {
	std::vector<CharType> v(p_codes);
	String s;
	if (!v.empty()) {
		s.copy_from_unchecked(v.data(), int(v.size()));
	}
	return s;
}

std::vector<CharType> codes_of(const String &p_str) {
	return std::vector<CharType>(p_str.ptr(), p_str.ptr() + p_str.length());
}

std::vector<uint8_t> bytes_of(const CharString &p_str) {
	const uint8_t *b = (const uint8_t *)p_str.get_data();
	return std::vector<uint8_t>(b, b + p_str.length());
}

// A String decoded from UTF-8 bytes, for non-ASCII literals in tests.
String U(const char *p_utf8) {
	String s;
	EXPECT_FALSE(s.parse_utf8(p_utf8));
	return s;
}

std::vector<std::string> strs(const Vector<String> &p_vec) {
	std::vector<std::string> out;
	for (int i = 0; i < p_vec.size(); i++) {
		out.push_back(u8(p_vec[i]));
	}
	return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, assignment, access

TEST(String, EmptyTextOwnsNoBufferAndReadsAsZero) {
	String s;
	EXPECT_EQ(s.length(), 0);
	EXPECT_EQ(s.size(), 0);
	EXPECT_TRUE(s.empty());
	ASSERT_NE(s.ptr(), nullptr);
	EXPECT_EQ(s.c_str()[0], 0);
	EXPECT_EQ(s[0], 0);

	// An empty text with a terminator-only buffer behaves the same.
	String t;
	ASSERT_EQ(t.resize(1), OK);
	t.set(0, 0);
	EXPECT_EQ(t.length(), 0);
	EXPECT_TRUE(t.empty());
	EXPECT_TRUE(t == s);
	EXPECT_EQ(t.hash(), s.hash());
	EXPECT_EQ(t.utf8().length(), 0);
	EXPECT_EQ(t.casecmp_to(s), 0);
	s += t;
	EXPECT_TRUE(s.empty());
}

TEST(String, ConstructionFromEightBitText) {
	String a("abc");
	EXPECT_EQ(a.length(), 3);
	EXPECT_EQ(a.size(), 4);
	EXPECT_EQ(a[3], 0);
	EXPECT_EQ(a[4], 0); // One past the terminator reads the static 0.
	EXPECT_EQ(u8(a), "abc");

	EXPECT_TRUE(String((const char *)nullptr).empty());
	EXPECT_TRUE(String("").empty());

	String b("xyz");
	b = (const char *)nullptr;
	EXPECT_TRUE(b.empty());
	EXPECT_EQ(b.size(), 0);
	b = "q";
	b.copy_from("");
	EXPECT_EQ(b.size(), 0);
	b.copy_from("hi");
	EXPECT_EQ(u8(b), "hi");
}

TEST(String, EightBitTextIsReadAsLatin1) {
	// The bytes of UTF-8 'é', read one by one, are U+00C3 U+00A9.
	const char *bytes = "\xC3\xA9";
	String s(bytes);
	EXPECT_EQ(codes_of(s), (std::vector<CharType>{ 0xC3, 0xA9 }));
	EXPECT_EQ(bytes_of(s.utf8()), (std::vector<uint8_t>{ 0xC3, 0x83, 0xC2, 0xA9 }));

	String e = codes({ 0xE9 });
	String assigned;
	assigned = "\xE9";
	EXPECT_TRUE(assigned == e);
	String copied;
	copied.copy_from("\xE9");
	EXPECT_TRUE(copied == e);
	String appended("caf");
	appended += "\xE9";
	EXPECT_TRUE(appended == codes({ 'c', 'a', 'f', 0xE9 }));

	EXPECT_TRUE(e == "\xE9");
	EXPECT_TRUE("\xE9" == e);
	EXPECT_FALSE(e != "\xE9");
	EXPECT_TRUE(String("a") < "\xE9"); // 0xE9 is above 'a', not negative.
	EXPECT_FALSE(e < "a");
	EXPECT_TRUE(appended.begins_with("caf\xE9"));
	EXPECT_EQ(appended.find("\xE9"), 3);
	EXPECT_EQ(String::hash("\xE9"), e.hash());
	EXPECT_EQ(String::hash("\xE9", 1), e.hash());
	EXPECT_EQ(e.hash(), 177806u);
	EXPECT_TRUE(("\xE9" + String("!")) == codes({ 0xE9, '!' }));
}

TEST(String, ConstructionFromWideText) {
	const CharType *p = L"abcdef";
	EXPECT_EQ(u8(String(p, 3)), "abc");
	EXPECT_TRUE(String(p, 0).empty());
	EXPECT_EQ(u8(String(p, -1)), "abcdef");
	EXPECT_EQ(u8(String(p, 100)), "abcdef"); // Stops at the 0.
	EXPECT_EQ(u8(String(p)), "abcdef");
	EXPECT_TRUE(String((const CharType *)nullptr).empty());
	EXPECT_TRUE(String(L"").empty());

	String s;
	s = L"xy";
	EXPECT_EQ(u8(s), "xy");
	s.copy_from(L"hello", 4);
	EXPECT_EQ(u8(s), "hell");

	// Assigning from inside its own buffer.
	s = s.c_str() + 1;
	EXPECT_EQ(u8(s), "ell");
	s.copy_from(s.c_str() + 1, 1);
	EXPECT_EQ(u8(s), "l");
}

TEST(String, ConstructionFromRange) {
	const CharType buf[] = { 'a', 'b', 'c', 'd', 'e', 'f', 0 };
	EXPECT_EQ(u8(String(StrRange(buf, 3))), "abc");
	EXPECT_EQ(u8(String(StrRange(buf, -1))), "abcdef");
	EXPECT_TRUE(String(StrRange(buf, 0)).empty());
	EXPECT_TRUE(String(StrRange(nullptr, 5)).empty());
}

TEST(String, SingleCharacters) {
	EXPECT_TRUE(String::chr(0).empty());
	EXPECT_EQ(u8(String::chr('x')), "x");

	String zero;
	zero.copy_from(CharType(0));
	EXPECT_EQ(zero.length(), 1);
	EXPECT_EQ(zero[0], 0);

	// copy_from_unchecked keeps 0 characters inside the text.
	String inner = codes({ 'a', 0, 'b' });
	EXPECT_EQ(inner.length(), 3);
	EXPECT_EQ(inner[1], 0);
	EXPECT_EQ(inner[2], 'b');
}

TEST(StringDeathTest, IndexBeyondBufferIsFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	String s("abc");
	EXPECT_DEATH((void)s[5], "FATAL: Index p_index = 5 is out of bounds \\(size\\(\\) = 4\\)\\.");
	EXPECT_DEATH((void)s[-1], "FATAL: Index p_index = -1 is out of bounds");
}

TEST(String, InvalidNodeNameCharacters) {
	EXPECT_TRUE(String::invalid_node_name_characters == ". : @ / \" %");
}

// ---------------------------------------------------------------------------
// Copy-on-write sharing

TEST(String, CopiesShareAndWritesDetach) {
	String a("shared text");
	String b = a;
	String c;
	c = b;
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(a.ptr(), c.ptr());

	b.set(0, 'S');
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(c.ptr(), a.ptr());
	EXPECT_EQ(u8(a), "shared text");
	EXPECT_EQ(u8(b), "Shared text");

	// Appending to a shared copy leaves the other holder alone.
	c += "!";
	EXPECT_EQ(u8(a), "shared text");
	EXPECT_EQ(u8(c), "shared text!");

	// Writing through ptrw() detaches too.
	String d = a;
	d.ptrw()[1] = 'H';
	EXPECT_EQ(u8(a), "shared text");
	EXPECT_EQ(u8(d), "sHared text");
}

TEST(String, OperationsThatChangeNothingShareTheBuffer) {
	String s("Hello world");
	const CharType *p = s.ptr();

	String empty;
	empty += s;
	EXPECT_EQ(empty.ptr(), p);
	EXPECT_EQ((String() + s).ptr(), p);
	EXPECT_EQ((s + String()).ptr(), p);
	String t = s;
	t += String();
	EXPECT_EQ(t.ptr(), p);
	t += "";
	t += (const char *)nullptr;
	EXPECT_EQ(t.ptr(), p);

	EXPECT_EQ(s.substr(0, -1).ptr(), p);
	EXPECT_EQ(s.substr(0, 100).ptr(), p);
	EXPECT_EQ(s.left(11).ptr(), p);
	EXPECT_EQ(s.right(0).ptr(), p);
	EXPECT_EQ(s.strip_edges().ptr(), p);
	EXPECT_EQ(s.replace("xyz", "abc").ptr(), p);
	EXPECT_EQ(s.replace(String(), String("abc")).ptr(), p);
	EXPECT_EQ(s.replace_first("xyz", "abc").ptr(), p);
	String upper("ABC 123");
	EXPECT_EQ(upper.to_upper().ptr(), upper.ptr());
	String lower("abc 123");
	EXPECT_EQ(lower.to_lower().ptr(), lower.ptr());
}

TEST(String, AppendingToItself) {
	String s("ab");
	s += s;
	EXPECT_EQ(u8(s), "abab");
	s += s.c_str() + 2;
	EXPECT_EQ(u8(s), "ababab");
	String t = s;
	t += t;
	EXPECT_EQ(u8(t), "abababababab");
	EXPECT_EQ(u8(s), "ababab");
}

// ---------------------------------------------------------------------------
// Comparison

TEST(String, Equality) {
	EXPECT_TRUE(String("abc") == String("abc"));
	EXPECT_FALSE(String("abc") == String("abd"));
	EXPECT_TRUE(String("abc") != String("ab"));
	EXPECT_TRUE(String() == String(""));

	// 0 characters inside the text compare like any other.
	EXPECT_FALSE(codes({ 'a', 0, 'b' }) == codes({ 'a', 0, 'c' }));
	EXPECT_TRUE(codes({ 'a', 0, 'b' }) == codes({ 'a', 0, 'b' }));
	EXPECT_FALSE(codes({ 'a', 0 }) == String("a"));

	EXPECT_TRUE(String("abc") == "abc");
	EXPECT_FALSE(String("abc") == "ab");
	EXPECT_FALSE(String("abc") == "abcd");
	EXPECT_TRUE(String() == "");
	EXPECT_FALSE(String() == "a");
	EXPECT_TRUE(String("abc") != "abd");
	EXPECT_FALSE(codes({ 'a', 0 }) == "a");
	EXPECT_TRUE("abc" == String("abc"));
	EXPECT_TRUE("abd" != String("abc"));

	EXPECT_TRUE(String("abc") == L"abc");
	EXPECT_FALSE(String("abc") == L"abcd");
	EXPECT_TRUE(String("abc") != L"ab");
	EXPECT_TRUE(String() == L"");

	// A range is compared over its length, not scanned for a 0.
	const CharType buf[] = { 'a', 0, 'b', 'x' };
	EXPECT_TRUE(codes({ 'a', 0, 'b' }) == StrRange(buf, 3));
	EXPECT_FALSE(String("a") == StrRange(buf, 3));
	EXPECT_TRUE(String() == StrRange(buf, 0));
	EXPECT_TRUE(String("a") == StrRange(buf, -1)); // Negative: up to the 0.
}

TEST(String, NullEightBitTextInComparisonIsReported) {
	ErrorCapture errors;
	EXPECT_FALSE(String("a") == (const char *)nullptr);
	EXPECT_FALSE(String("a") < (const char *)nullptr);
	EXPECT_EQ(String::hash((const char *)nullptr), 5381u);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Parameter \"p_str\" is null.");
	EXPECT_EQ(errors.records[2].error, "Parameter \"p_cstr\" is null.");
}

TEST(String, Ordering) {
	const CharType top_bit = CharType(0x80000000);
	struct Case {
		String a;
		String b;
		bool less;
	} cases[] = {
		{ "abc", "abd", true },
		{ "abd", "abc", false },
		{ "ab", "abc", true },
		{ "abc", "ab", false },
		{ "abc", "abc", false },
		{ "", "a", true },
		{ "a", "", false },
		{ "", "", false },
		{ codes({ top_bit }), "a", true },
		{ "a", codes({ top_bit }), false },
		{ codes({ -5 }), codes({ 5 }), true },
		// Both sides end at their first 0 character.
		{ codes({ 'a', 0, 'z' }), codes({ 'a', 0, 'b' }), false },
		{ codes({ 'a', 0, 'z' }), "ab", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(c.a) + " < " + u8(c.b));
		EXPECT_EQ(c.a < c.b, c.less);
		EXPECT_EQ(c.a < c.b.c_str(), c.less);
		EXPECT_EQ(c.a <= c.b, c.less || c.a == c.b);
	}
	EXPECT_TRUE(String("abc") < "abd");
	EXPECT_FALSE(String("abc") < "abc");
	EXPECT_TRUE(String("") < "a");
	EXPECT_TRUE(String("abc") <= String("abc"));
}

TEST(String, CaseSensitiveAndInsensitiveCompare) {
	struct Case {
		String a;
		String b;
		int casecmp;
		int nocasecmp;
	} cases[] = {
		{ "", "", 0, 0 },
		{ "", "a", -1, -1 },
		{ "a", "", 1, 1 },
		{ "abc", "abc", 0, 0 },
		{ "abc", "ABD", 1, -1 },
		{ "ABC", "abc", -1, 0 },
		{ "ab", "abc", -1, -1 },
		{ "abc", "ab", 1, 1 },
		{ U("ı"), "I", 1, 0 }, // U+0131 upper-cases to 'I'.
		{ U("é"), U("É"), 1, 0 },
		{ codes({ -1 }), "a", -1, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(c.a) + " vs " + u8(c.b));
		EXPECT_EQ(c.a.casecmp_to(c.b), c.casecmp);
		EXPECT_EQ(c.a.nocasecmp_to(c.b), c.nocasecmp);
	}
}

TEST(String, NaturalOrder) {
	struct Case {
		const char *a;
		const char *b;
		int result;
	} cases[] = {
		{ "file2", "file10", -1 },
		{ "file10", "file2", 1 },
		{ "file02", "file2", 0 },
		{ "file0", "file00", 0 },
		{ "file007b", "file7a", 1 },
		{ "file12", "file13", -1 },
		{ ".hidden", "a", -1 },
		{ "a", ".b", 1 },
		{ "..a", ".b", -1 },
		{ ".a", ".b", -1 },
		{ ".", "..", -1 },
		{ "a1", "a", 1 },
		{ "a", "a1", -1 },
		{ "1", "a", -1 },
		{ "a", "1", 1 },
		{ "A", "a", 0 },
		{ "abc", "ABD", -1 },
		{ "", "", 0 },
		{ "", "a", -1 },
		{ "a", "", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(String(c.a).naturalnocasecmp_to(String(c.b)), c.result);
	}
}

// ---------------------------------------------------------------------------
// Concatenation

TEST(String, Concatenation) {
	EXPECT_EQ(u8(String("ab") + String("cd")), "abcd");
	EXPECT_EQ(u8(String("ab") + "cd"), "abcd");
	EXPECT_EQ(u8("ab" + String("cd")), "abcd");
	EXPECT_EQ(u8((const char *)nullptr + String("cd")), "cd");
	EXPECT_EQ(u8(CharType('x') + String("yz")), "xyz");
	EXPECT_EQ(u8(CharType(0) + String("yz")), "yz");
	EXPECT_EQ(u8(CharType('x') + String()), "x");

	String s;
	s += CharType('a');
	s += L"bc";
	s += "de";
	s += String("f");
	EXPECT_EQ(u8(s), "abcdef");
	EXPECT_EQ(s.length(), 6);
	EXPECT_EQ(s[6], 0);

	// A 0 character is stored like any other.
	s += CharType(0);
	EXPECT_EQ(s.length(), 7);
	EXPECT_EQ(s[6], 0);
	s += CharType('g');
	EXPECT_EQ(s.length(), 8);
	EXPECT_EQ(s[7], 'g');

	String w("q");
	w += (const CharType *)nullptr;
	w += L"";
	EXPECT_EQ(u8(w), "q");

	// Many single appends keep the terminator in place.
	String many;
	for (int i = 0; i < 100; i++) {
		many += CharType('0' + i % 10);
	}
	EXPECT_EQ(many.length(), 100);
	EXPECT_EQ(many[99], '9');
	EXPECT_EQ(many[100], 0);
}

// ---------------------------------------------------------------------------
// Hashing

TEST(String, Hashing) {
	EXPECT_EQ(String().hash(), 5381u);
	EXPECT_EQ(String("a").hash(), 177670u);
	EXPECT_EQ(String("hello").hash(), 261238937u);
	EXPECT_EQ(String("The quick brown fox").hash(), 2546203896u);

	const char *texts[] = { "", "a", "hello", "The quick brown fox", "res://scene.tscn" };
	for (const char *t : texts) {
		SCOPED_TRACE(t);
		String s(t);
		EXPECT_EQ(String::hash(t), s.hash());
		EXPECT_EQ(String::hash(s.c_str()), s.hash());
		EXPECT_EQ(String::hash(t, int(strlen(t))), s.hash());
		EXPECT_EQ(String::hash(s.c_str(), s.length()), s.hash());
	}

	// Length forms read exactly len characters.
	EXPECT_EQ(String::hash("abc", 1), 177670u);
	EXPECT_EQ(String::hash(L"abc", 1), 177670u);
	EXPECT_EQ(String::hash("abc", 0), 5381u);
	EXPECT_EQ(String::hash("abc", -3), 5381u);
	EXPECT_EQ(String::hash(L"abc", 0), 5381u);
	const char with_zero[] = { 'a', 0, 'b' };
	EXPECT_NE(String::hash(with_zero, 3), String::hash("a"));

	// The member form stops at the first 0 character.
	EXPECT_EQ(codes({ 'a', 0, 'b' }).hash(), 177670u);

	// Negative codes: their 32-bit pattern, sign-extended in the 64-bit form.
	EXPECT_EQ(codes({ -1 }).hash(), 177572u);
	EXPECT_EQ(codes({ -1 }).hash64(), 177572ull);
	EXPECT_EQ(String().hash64(), 5381ull);
	EXPECT_EQ(String("a").hash64(), 177670ull);
	EXPECT_EQ(String("The quick brown fox").hash64(), 9925230662628146424ull);
}

// ---------------------------------------------------------------------------
// Case tables and single-character mapping

TEST(String, CaseTables) {
	ASSERT_EQ(int(sizeof(upper_case_table) / sizeof(upper_case_table[0])), 666);
	ASSERT_EQ(int(sizeof(lower_case_table) / sizeof(lower_case_table[0])), 665);
	for (int i = 1; i < UPPER_CASE_TABLE_SIZE; i++) {
		ASSERT_LT(upper_case_table[i - 1][0], upper_case_table[i][0]) << i;
	}
	for (int i = 1; i < LOWER_CASE_TABLE_SIZE; i++) {
		ASSERT_LT(lower_case_table[i - 1][0], lower_case_table[i][0]) << i;
	}

	// The lower-case table is the upper-case one reversed, without U+0131.
	for (int i = 0; i < UPPER_CASE_TABLE_SIZE; i++) {
		const CharType from = upper_case_table[i][0];
		const CharType to = upper_case_table[i][1];
		if (from == 0x0131) {
			EXPECT_EQ(String::char_lowercase(to), 'i');
			continue;
		}
		EXPECT_EQ(String::char_lowercase(to), from) << std::hex << from;
	}

	struct Pair {
		CharType from;
		CharType upper;
		CharType lower_of_upper;
	} pairs[] = {
		{ 'a', 'A', 'a' },
		{ 'z', 'Z', 'z' },
		{ 0x0131, 'I', 'i' }, // Dotless i: in the upper-case table only.
		{ 0x00FF, 0x0178, 0x00FF },
		{ 0x00E9, 0x00C9, 0x00E9 },
		{ 0x0258, 0x018E, 0x0258 },
		{ 0x01C6, 0x01C4, 0x01C6 },
		{ 0x10D0, 0x10A0, 0x10D0 },
		{ 0x10F5, 0x10C5, 0x10F5 },
		{ 0x1F80, 0x1F88, 0x1F80 },
		{ 0x1FA7, 0x1FAF, 0x1FA7 },
		{ 0x0430, 0x0410, 0x0430 },
		{ 0x24D0, 0x24B6, 0x24D0 },
		{ 0xFF41, 0xFF21, 0xFF41 },
	};
	for (const Pair &p : pairs) {
		SCOPED_TRACE(testing::Message() << std::hex << p.from);
		EXPECT_EQ(String::char_uppercase(p.from), p.upper);
		EXPECT_EQ(String::char_lowercase(p.upper), p.lower_of_upper);
	}
	EXPECT_EQ(String::char_lowercase(0x0131), 0x0131);
	EXPECT_EQ(String::char_lowercase(0x018E), 0x0258);

	// Codes without an entry map to themselves.
	const CharType unchanged[] = { 0, '1', '@', 'A', 0x00DF, 0x00D7, 0x00F7, 0x03C2, 0x1C90, 0x10FFFF, -1, CharType(0x80000000) };
	for (CharType c : unchanged) {
		EXPECT_EQ(String::char_uppercase(c), c) << std::hex << c;
	}
	EXPECT_EQ(String::char_lowercase('a'), 'a');
	EXPECT_EQ(String::char_lowercase(-1), -1);

	// The ASCII shortcut agrees with the tables.
	for (CharType c = 0; c < 0x200; c++) {
		EXPECT_EQ(String::char_uppercase(c), _find_upper(c)) << std::hex << c;
		EXPECT_EQ(String::char_lowercase(c), _find_lower(c)) << std::hex << c;
	}
}

// ---------------------------------------------------------------------------
// UTF-8 and ASCII

TEST(String, Utf8RoundTrip) {
	const char *text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀
	String s;
	ASSERT_FALSE(s.parse_utf8(text));
	EXPECT_EQ(codes_of(s), (std::vector<CharType>{ 'a', 0xE9, 0x20AC, 0x1F600 }));
	EXPECT_EQ(std::string(s.utf8().get_data()), text);
	EXPECT_EQ(s.utf8().length(), 10);

	EXPECT_TRUE(String::utf8(text) == s);
	EXPECT_TRUE(String::utf8(text, 3) == codes({ 'a', 0xE9 }));
	EXPECT_TRUE(String::utf8("\xC3", 1).empty()); // Failure flag dropped.
}

TEST(String, Utf8ParseFailures) {
	struct Case {
		std::vector<uint8_t> bytes;
		int len; // -2: the byte count of the case.
		bool skip_cr;
		const char *reason;
	} cases[] = {
		{ { 0xC0, 0x80 }, -2, false, "overlong rejected" },
		{ { 0xC1, 0xBF }, -1, false, "overlong rejected" },
		{ { 0xE0, 0x80, 0x80 }, -2, false, "invalid utf8 overlong" },
		{ { 0xE0, 0x9F, 0xBF }, -2, false, "invalid utf8 overlong" },
		{ { 0xF0, 0x8F, 0xBF, 0xBF }, -2, false, "invalid utf8 overlong" },
		{ { 0xF8, 0x87, 0xBF, 0xBF, 0xBF }, -2, false, "invalid utf8 overlong" },
		{ { 0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF }, -2, false, "invalid utf8 overlong" },
		{ { 0xC3 }, 1, false, "no space left" },
		{ { 0xC3, 0xA9 }, 1, false, "no space left" },
		{ { 0xE2, 0x82 }, -1, false, "no space left" },
		{ { 0xEF, 0xBB }, -1, false, "no space left" }, // Too short for a byte-order mark.
		{ { 0xEF, 0xBB, 0xBF, 0xC3 }, -2, false, "no space left" },
		{ { 'a', 0xC3, 0x00, 0xA9 }, 4, false, "no space left" }, // Ends at the 0.
		{ { 0x80 }, -2, false, "invalid skip" },
		{ { 'a', 0xBF }, -2, false, "invalid skip" },
		{ { 0xFE }, -2, false, "invalid skip" },
		{ { 0xFF }, -2, false, "invalid skip" },
		{ { 0xC3, 0x41 }, -2, false, "invalid utf8" },
		{ { 0xE2, 0x82, 0x41 }, -2, false, "invalid utf8" },
		{ { 0xC3, '\r' }, -2, true, "invalid utf8" },
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> buf = c.bytes;
		buf.push_back(0);
		const int len = c.len == -2 ? int(c.bytes.size()) : c.len;
		SCOPED_TRACE(c.reason);
		SCOPED_TRACE(testing::Message() << "first byte " << std::hex << int(c.bytes[0]) << ", len " << std::dec << len);

		String s("keep");
		PrintCapture printed;
		EXPECT_TRUE(s.parse_utf8((const char *)buf.data(), len, c.skip_cr));
		ASSERT_EQ(printed.lines.size(), 1u);
		EXPECT_EQ(printed.lines[0], std::string("Unicode error: ") + c.reason);
		EXPECT_FALSE(printed.is_error[0]);
		EXPECT_EQ(u8(s), "keep"); // A failure leaves the text as it was.
	}
}

TEST(String, Utf8ParseSuccesses) {
	struct Case {
		std::vector<uint8_t> bytes;
		int len; // -2: the byte count of the case.
		bool skip_cr;
		std::vector<CharType> expected;
	} cases[] = {
		{ { 0xEF, 0xBB, 0xBF, 0x41 }, -1, false, { 'A' } },
		{ { 0xEF, 0xBB, 0xBF, 0x41 }, -2, false, { 'A' } },
		{ { 0xEF, 0xBB, 0xBF }, -2, false, {} },
		{ { 0xEF, 0xBB, 0xBF }, -1, false, {} },
		{ {}, -1, false, {} },
		{ { 'a', 'b' }, 0, false, {} },
		{ { 'a', 'b', 'c' }, 2, false, { 'a', 'b' } },
		{ { 'a', 'b', 0, 'c' }, 4, false, { 'a', 'b' } },
		{ { 'a', '\r', '\n', 'b' }, -2, true, { 'a', '\n', 'b' } },
		{ { 'a', '\r', '\n', 'b' }, -2, false, { 'a', '\r', '\n', 'b' } },
		{ { '\r', '\r' }, -2, true, {} },
		{ { '\r', 0xC3, 0xA9, '\r' }, -1, true, { 0xE9 } },
		{ { 0xC2, 0x80 }, -2, false, { 0x80 } },
		{ { 0xDF, 0xBF }, -2, false, { 0x7FF } },
		{ { 0xE0, 0xA0, 0x80 }, -2, false, { 0x800 } },
		{ { 0xED, 0xA0, 0x80 }, -2, false, { 0xD800 } }, // Surrogates are stored as they are.
		{ { 0xF0, 0x90, 0x80, 0x80 }, -2, false, { 0x10000 } },
		{ { 0xF4, 0x90, 0x80, 0x80 }, -2, false, { 0x110000 } },
		{ { 0xF8, 0x88, 0x80, 0x80, 0x80 }, -2, false, { 0x200000 } },
		{ { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }, -2, false, { 0x4000000 } },
		{ { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF }, -2, false, { 0x7FFFFFFF } },
	};
	for (const Case &c : cases) {
		std::vector<uint8_t> buf = c.bytes;
		buf.push_back(0);
		const int len = c.len == -2 ? int(c.bytes.size()) : c.len;
		SCOPED_TRACE(testing::Message() << "case of " << c.bytes.size() << " bytes, len " << len);

		String s("previous");
		PrintCapture printed;
		EXPECT_FALSE(s.parse_utf8((const char *)buf.data(), len, c.skip_cr));
		EXPECT_EQ(codes_of(s), c.expected);
		EXPECT_TRUE(printed.lines.empty());
	}

	// The input ends at its first 0 byte even when len says more: nothing
	// past that byte is read (the sanitizer would see a read beyond this
	// 4-byte block).
	std::unique_ptr<char[]> block(new char[4]{ 'a', 'b', 'c', 0 });
	String s;
	EXPECT_FALSE(s.parse_utf8(block.get(), 100));
	EXPECT_EQ(u8(s), "abc");

	String untouched("x");
	EXPECT_TRUE(untouched.parse_utf8(nullptr));
	EXPECT_EQ(u8(untouched), "x");
}

TEST(String, Utf8LongRunsFollowTheSameRules) {
	// Runs of ASCII longer than a machine word, with the special bytes at
	// every offset of such a word.
	for (int at = 0; at < 17; at++) {
		SCOPED_TRACE(at);
		const std::string head(at, 'a');
		const std::string tail(11, 'z');

		std::string crlf = head + "\r\n" + tail;
		String s;
		ASSERT_FALSE(s.parse_utf8(crlf.c_str(), -1, true));
		EXPECT_EQ(u8(s), head + "\n" + tail);
		ASSERT_FALSE(s.parse_utf8(crlf.c_str(), int(crlf.size()), false));
		EXPECT_EQ(u8(s), crlf);

		std::string with_zero = head + std::string(1, '\0') + tail;
		ASSERT_FALSE(s.parse_utf8(with_zero.data(), int(with_zero.size())));
		EXPECT_EQ(u8(s), head);

		std::string multibyte = head + "\xC3\xA9" + tail;
		ASSERT_FALSE(s.parse_utf8(multibyte.c_str()));
		EXPECT_EQ(s.length(), at + 1 + 11);
		EXPECT_EQ(s[at], 0xE9);
		EXPECT_EQ(std::string(s.utf8().get_data()), multibyte);

		std::string cut = head + tail + "\xE2\x82";
		PrintCapture printed;
		EXPECT_TRUE(s.parse_utf8(cut.c_str()));
		ASSERT_EQ(printed.lines.size(), 1u);
		EXPECT_EQ(printed.lines[0], "Unicode error: no space left");

		String negative = String(head.c_str()) + codes({ -1 }) + String(tail.c_str());
		EXPECT_EQ(std::string(negative.utf8().get_data()), head + tail);
	}
}

TEST(String, Utf8Encoding) {
	struct Case {
		String text;
		std::vector<uint8_t> bytes;
	} cases[] = {
		{ codes({ 0xD83D, 0xDE00 }), { 0xF0, 0x9F, 0x98, 0x80 } },
		{ codes({ 0xDBFF, 0xDFFF }), { 0xF4, 0x8F, 0xBF, 0xBF } },
		{ codes({ 0xD83D }), { ' ' } },
		{ codes({ 0xDE00 }), { ' ' } },
		{ codes({ 0xD83D, 'a' }), { ' ', 'a' } },
		{ codes({ 'a', 0xDE00, 0xD83D }), { 'a', ' ', ' ' } },
		{ codes({ 0xD83D, 0xD83D, 0xDE00 }), { ' ', 0xF0, 0x9F, 0x98, 0x80 } },
		{ codes({ 0x7F }), { 0x7F } },
		{ codes({ 0x80 }), { 0xC2, 0x80 } },
		{ codes({ 0x7FF }), { 0xDF, 0xBF } },
		{ codes({ 0xFFFF }), { 0xEF, 0xBF, 0xBF } },
		{ codes({ 0x10FFFF }), { 0xF4, 0x8F, 0xBF, 0xBF } },
		{ codes({ 0x110000 }), { 0xF4, 0x90, 0x80, 0x80 } },
		{ codes({ 0x1FFFFF }), { 0xF7, 0xBF, 0xBF, 0xBF } },
		{ codes({ 0x200000 }), { 0xF8, 0x88, 0x80, 0x80, 0x80 } },
		{ codes({ 0x3FFFFFF }), { 0xFB, 0xBF, 0xBF, 0xBF, 0xBF } },
		{ codes({ 0x4000000 }), { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 } },
		{ codes({ 0x7FFFFFFF }), { 0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF } },
		{ codes({ 'a', -1, CharType(0x80000000), 'b' }), { 'a', 'b' } }, // Negative codes vanish.
		{ codes({ 'a', 0, 'b' }), { 'a', 0, 'b' } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "first code " << std::hex << c.text[0]);
		CharString cs = c.text.utf8();
		EXPECT_EQ(bytes_of(cs), c.bytes);
		EXPECT_EQ(cs.get_data()[cs.length()], 0);
	}

	EXPECT_EQ(String().utf8().length(), 0);
	CharString negatives = codes({ -1, -2 }).utf8();
	EXPECT_EQ(negatives.length(), 0);
	EXPECT_EQ(negatives.size(), 0);

	// Six-byte codes survive a round trip.
	String big = codes({ 0x7FFFFFFF, 0x4000000, 'x' });
	String back;
	ASSERT_FALSE(back.parse_utf8(big.utf8().get_data()));
	EXPECT_TRUE(back == big);
}

TEST(String, Ascii) {
	CharString a = U("Ā").ascii(true); // U+0100: its low byte is 0.
	EXPECT_EQ(a.length(), 1);
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(a[0], 0);

	EXPECT_STREQ(String("abc").ascii().get_data(), "abc");
	EXPECT_EQ(bytes_of(codes({ 0xE9, 0x141, -1 }).ascii(false)), (std::vector<uint8_t>{ 0xE9, 0x41, 0xFF }));
	EXPECT_EQ(String().ascii().size(), 0);
	EXPECT_STREQ(String().ascii().get_data(), "");
}

// ---------------------------------------------------------------------------
// CharString

TEST(CharString, StorageAndAssignment) {
	CharString empty;
	EXPECT_EQ(empty.length(), 0);
	EXPECT_EQ(empty.size(), 0);
	ASSERT_NE(empty.get_data(), nullptr);
	EXPECT_STREQ(empty.get_data(), "");
	ASSERT_NE(empty.ptr(), nullptr);
	EXPECT_EQ(empty[0], 0);

	CharString c("abc");
	EXPECT_EQ(c.length(), 3);
	EXPECT_EQ(c.size(), 4);
	EXPECT_STREQ(c.get_data(), "abc");

	CharString d = c;
	EXPECT_EQ(d.ptr(), c.ptr());
	d += '!';
	EXPECT_STREQ(d.get_data(), "abc!");
	EXPECT_STREQ(c.get_data(), "abc");

	c = (const char *)nullptr;
	EXPECT_EQ(c.size(), 0);
	c = "x";
	c = "";
	EXPECT_EQ(c.size(), 0);
	c.copy_from("yz");
	EXPECT_STREQ(c.get_data(), "yz");
	c = c.get_data() + 1;
	EXPECT_STREQ(c.get_data(), "z");

	CharString grown;
	grown += 'a';
	grown += 'b';
	EXPECT_EQ(grown.length(), 2);
	EXPECT_STREQ(grown.get_data(), "ab");
}

TEST(CharString, Ordering) {
	struct Case {
		const char *a;
		const char *b;
		bool less;
	} cases[] = {
		{ "", "a", true },
		{ "a", "", false },
		{ "", "", false },
		{ "a", "a", false },
		{ "ab", "abc", true },
		{ "abc", "abd", true },
		{ "b", "a", false },
		{ "\x80", "a", true }, // Signed bytes: 0x80 is -128.
		{ "a", "\xFF", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " < " + c.b);
		EXPECT_EQ(CharString(c.a) < CharString(c.b), c.less);
	}
}

// ---------------------------------------------------------------------------
// Searching, slicing, splitting and case

TEST(String, Find) {
	String hello("hello");
	EXPECT_EQ(hello.find(String("l"), 0), 2);
	EXPECT_EQ(hello.find(String("l"), 3), 3);
	EXPECT_EQ(hello.find(String("l"), 4), -1);
	EXPECT_EQ(hello.find(String("l"), -1), -1);
	EXPECT_EQ(hello.find(String(""), 0), -1);
	EXPECT_EQ(hello.find(String("lo")), 3);
	EXPECT_EQ(hello.find(String("hello")), 0);
	EXPECT_EQ(hello.find(String("hello!")), -1);
	EXPECT_EQ(hello.find(String("l"), 100), -1);
	EXPECT_EQ(String().find(String("a")), -1);

	EXPECT_EQ(hello.find("l"), 2);
	EXPECT_EQ(hello.find("l", 3), 3);
	EXPECT_EQ(hello.find("lo", 1), 3);
	EXPECT_EQ(hello.find("l", -1), -1);
	EXPECT_EQ(hello.find("hello!"), -1);
	EXPECT_EQ(hello.find("", 2), 2); // An empty 8-bit needle is found at from.
	EXPECT_EQ(hello.find("", 5), 5);
	EXPECT_EQ(hello.find("", 6), -1);
	EXPECT_EQ(String().find(""), -1);

	EXPECT_EQ(String("abc").find_char(0), 3);
	EXPECT_EQ(String("abc").find_char('b'), 1);
	EXPECT_EQ(String("abcb").find_char('b', 2), 3);
	EXPECT_EQ(String("abc").find_char('x'), -1);
	EXPECT_EQ(String("abc").find_char('a', -1), -1);
	EXPECT_EQ(String("abc").find_char(0, 3), 3);
	EXPECT_EQ(String("abc").find_char(0, 4), -1);
	EXPECT_EQ(String().find_char(0), -1);

	EXPECT_EQ(hello.rfind(String("l"), -1), 3);
	EXPECT_EQ(hello.rfind(String("l")), 3);
	EXPECT_EQ(hello.rfind(String("l"), 2), 2);
	EXPECT_EQ(hello.rfind(String("l"), 1), -1);
	EXPECT_EQ(hello.rfind(String("l"), 100), 3);
	EXPECT_EQ(hello.rfind(String("h"), 0), 0);
	EXPECT_EQ(hello.rfind(String("hello")), 0);
	EXPECT_EQ(hello.rfind(String("hello!")), -1);
	EXPECT_EQ(hello.rfind(String()), -1);
	EXPECT_EQ(String().rfind(String("a")), -1);
}

TEST(String, PrefixAndSuffix) {
	String abc("abc");
	EXPECT_TRUE(abc.begins_with(String()));
	EXPECT_TRUE(String().begins_with(String()));
	EXPECT_TRUE(abc.begins_with(String("ab")));
	EXPECT_TRUE(abc.begins_with(String("abc")));
	EXPECT_FALSE(abc.begins_with(String("abcd")));
	EXPECT_FALSE(abc.begins_with(String("b")));

	EXPECT_FALSE(String().begins_with(""));
	EXPECT_TRUE(abc.begins_with(""));
	EXPECT_TRUE(abc.begins_with("ab"));
	EXPECT_FALSE(abc.begins_with("abcd"));
	EXPECT_FALSE(abc.begins_with("x"));
	EXPECT_FALSE(abc.begins_with((const char *)nullptr));

	EXPECT_TRUE(abc.ends_with(String()));
	EXPECT_TRUE(String().ends_with(String()));
	EXPECT_TRUE(abc.ends_with(String("bc")));
	EXPECT_TRUE(abc.ends_with(String("abc")));
	EXPECT_FALSE(abc.ends_with(String("zabc")));
	EXPECT_FALSE(abc.ends_with(String("b")));
}

TEST(String, Slicing) {
	struct Case {
		const char *text;
		int from;
		int chars;
		const char *expected;
	} cases[] = {
		{ "abc", 1, -1, "bc" },
		{ "abc", 1, -2, "" },
		{ "abc", 1, 100, "bc" },
		{ "abc", 3, 1, "" },
		{ "abc", -1, 2, "" },
		{ "abc", 0, 2, "ab" },
		{ "abc", 1, 1, "b" },
		{ "abc", 0, 0, "" },
		{ "", 0, -1, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " " << c.from << " " << c.chars);
		EXPECT_EQ(u8(String(c.text).substr(c.from, c.chars)), c.expected);
	}
	// substr keeps 0 characters.
	EXPECT_TRUE(codes({ 'x', 'a', 0, 'b' }).substr(1, 3) == codes({ 'a', 0, 'b' }));

	String abcdef("abcdef");
	EXPECT_EQ(u8(abcdef.right(2)), "cdef");
	EXPECT_EQ(u8(abcdef.right(6)), "");
	EXPECT_EQ(u8(abcdef.right(-3)), "abcdef");
	EXPECT_EQ(u8(abcdef.left(-1)), "");
	EXPECT_EQ(u8(abcdef.left(0)), "");
	EXPECT_EQ(u8(abcdef.left(2)), "ab");
	EXPECT_EQ(u8(abcdef.left(100)), "abcdef");
}

TEST(String, Replace) {
	EXPECT_EQ(u8(String("aXbXc").replace(String("X"), String(""))), "abc");
	EXPECT_EQ(u8(String("aXbXc").replace("X", "--")), "a--b--c");
	EXPECT_EQ(u8(String("aaa").replace(String("aa"), String("b"))), "ba");
	EXPECT_EQ(u8(String("XX").replace(String("X"), String())), "");
	EXPECT_EQ(u8(String("ab").replace(String("ab"), String("xyz"))), "xyz");
	EXPECT_EQ(u8(String("abc").replace("", "x")), "abc");
	EXPECT_TRUE(String("caf\xE9").replace("\xE9", "e") == "cafe");

	EXPECT_EQ(u8(String("aXbXc").replace_first(String("X"), String("-"))), "a-bXc");
	EXPECT_EQ(u8(String("X").replace_first(String("X"), String())), "");
	EXPECT_EQ(u8(String("abc").replace_first(String("c"), String("CDE"))), "abCDE");
	EXPECT_EQ(u8(String("abc").replace_first(String(), String("x"))), "abc");
}

TEST(String, Split) {
	typedef std::vector<std::string> V;
	String s("a,b,,c");
	EXPECT_EQ(strs(s.split(",", true, 0)), (V{ "a", "b", "", "c" }));
	EXPECT_EQ(strs(s.split(",")), (V{ "a", "b", "", "c" }));
	EXPECT_EQ(strs(s.split(",", false, 0)), (V{ "a", "b", "c" }));
	EXPECT_EQ(strs(s.split(",", true, 1)), (V{ "a", "b,,c" }));
	EXPECT_EQ(strs(s.split(",", true, 2)), (V{ "a", "b", ",c" }));
	EXPECT_EQ(strs(s.split(",", false, 2)), (V{ "a", "b", "c" })); // The skipped empty piece does not count.
	EXPECT_EQ(strs(s.split(",", true, 10)), (V{ "a", "b", "", "c" }));
	EXPECT_EQ(strs(String().split(",", true)), (V{ "" }));
	EXPECT_EQ(strs(String().split(",", false)), V{});
	EXPECT_EQ(strs(s.split("")), (V{ "a,b,,c" }));
	EXPECT_EQ(strs(String(",a,").split(",")), (V{ "", "a", "" }));
	EXPECT_EQ(strs(String(",a,").split(",", false)), (V{ "a" }));
	EXPECT_EQ(strs(String("a,").split(",", true, 1)), (V{ "a", "" }));
	EXPECT_EQ(strs(String("a::b::c").split("::")), (V{ "a", "b", "c" }));
}

TEST(String, StripEdges) {
	String s(" \t a \n");
	EXPECT_EQ(u8(s.strip_edges()), "a");
	EXPECT_EQ(u8(s.strip_edges(true, false)), "a \n");
	EXPECT_EQ(u8(s.strip_edges(false, true)), " \t a");
	EXPECT_EQ(u8(s.strip_edges(false, false)), " \t a \n");
	EXPECT_EQ(u8(String("   ").strip_edges()), "");
	EXPECT_EQ(u8(String("   ").strip_edges(false, true)), "");
	EXPECT_EQ(u8(String("   ").strip_edges(true, false)), "");
	EXPECT_EQ(u8(String().strip_edges()), "");
	// Negative codes count as spaces.
	EXPECT_TRUE(codes({ -1, 'a', -7 }).strip_edges() == "a");
}

TEST(String, CaseConversion) {
	EXPECT_EQ(u8(String("Hello, World 1").to_upper()), "HELLO, WORLD 1");
	EXPECT_EQ(u8(String("Hello, World 1").to_lower()), "hello, world 1");
	EXPECT_TRUE(U("çé ıi").to_upper() == U("ÇÉ II"));
	EXPECT_TRUE(U("ÇÉ II").to_lower() == U("çé ii"));
	EXPECT_TRUE(U("ǆ").to_upper() == U("Ǆ"));
	EXPECT_EQ(u8(String().to_upper()), "");

	String s("abc");
	String u = s.to_upper();
	EXPECT_EQ(u8(s), "abc");
	EXPECT_EQ(u8(u), "ABC");
	EXPECT_NE(u.ptr(), s.ptr());
}

// ---------------------------------------------------------------------------
// Numbers and digests

TEST(String, IntegerPrinting) {
	EXPECT_EQ(u8(String::num_int64(255, 16, false)), "ff");
	EXPECT_EQ(u8(String::num_int64(255, 16, true)), "FF");
	EXPECT_EQ(u8(String::num_int64(-255, 16, false)), "-ff");
	EXPECT_EQ(u8(String::num_int64(0)), "0");
	EXPECT_EQ(u8(String::num_int64(-7)), "-7");
	EXPECT_EQ(u8(String::num_int64(5, 2)), "101");
	EXPECT_EQ(u8(String::num_int64(35, 36)), "z");
	EXPECT_EQ(u8(String::num_int64(INT64_MIN)), "-9223372036854775808");
	EXPECT_EQ(u8(String::num_int64(INT64_MAX)), "9223372036854775807");
	EXPECT_EQ(u8(String::num_int64(INT64_MIN, 2)), "-1" + std::string(63, '0'));
	EXPECT_EQ(u8(String::num_int64(INT64_MIN, 16, true)), "-8000000000000000");

	EXPECT_EQ(u8(String::num_uint64(UINT64_MAX, 16)), "ffffffffffffffff");
	EXPECT_EQ(u8(String::num_uint64(UINT64_MAX)), "18446744073709551615");
	EXPECT_EQ(u8(String::num_uint64(UINT64_MAX, 2)), std::string(64, '1'));
	EXPECT_EQ(u8(String::num_uint64(0)), "0");
	EXPECT_EQ(u8(String::num_uint64(171, 16, true)), "AB");

	EXPECT_EQ(u8(itos(-42)), "-42");
	EXPECT_EQ(u8(itos(INT64_MIN)), "-9223372036854775808");

	ErrorCapture errors;
	EXPECT_TRUE(String::num_int64(5, 1).empty());
	EXPECT_TRUE(String::num_uint64(5, 0).empty());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_base < 2\" is true. Returned: String()");
}

TEST(String, HexDigests) {
	const uint8_t bytes[] = { 0x00, 0xAB, 0xFF };
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, 3)), "00abff");
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, 0)), "");
	EXPECT_EQ(u8(String::hex_encode_buffer(bytes, -1)), "");

	// MD5 of zero bytes, as digest bytes.
	const uint8_t digest[16] = { 0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04, 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e };
	EXPECT_EQ(u8(String::md5(digest)), "d41d8cd98f00b204e9800998ecf8427e");
}
