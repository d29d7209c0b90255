#include "core/ustring.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Strs;

// A String decoded from UTF-8, for non-ASCII literals.
String U(const char *p_utf8) {
	String s;
	EXPECT_FALSE(s.parse_utf8(p_utf8));
	return s;
}

// A String holding exactly these codes (0 characters included).
String codes(std::initializer_list<CharType> p_codes) {
	std::vector<CharType> v(p_codes);
	String s;
	if (!v.empty()) {
		s.copy_from_unchecked(v.data(), int(v.size()));
	}
	return s;
}

Strs strs(const Vector<String> &p_vec) {
	Strs out;
	for (int i = 0; i < p_vec.size(); i++) {
		out.push_back(u8(p_vec[i]));
	}
	return out;
}

Vector<String> vec(const Strs &p_strs) {
	Vector<String> v;
	for (const std::string &s : p_strs) {
		v.push_back(String::utf8(s.c_str()));
	}
	return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Searching

TEST(StringSearch, FindSkipsFalseStartsOfTheFirstCharacter) {
	struct Case {
		const char *text;
		const char *what;
		int from;
		int expected;
	} cases[] = {
		{ "aaab", "ab", 0, 2 },
		{ "abababc", "abc", 0, 4 },
		{ "abababc", "abc", 5, -1 },
		{ "xyzxyz", "z", 3, 5 }, // The last position of the text.
		{ "xyzxyz", "xyz", 3, 3 },
		{ "xyzxyz", "xyz", 4, -1 },
		{ "ab", "abc", 0, -1 },
		{ "abc", "c", 2147483647, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " / " << c.what << " from " << c.from);
		EXPECT_EQ(String(c.text).find(String(c.what), c.from), c.expected);
	}
	// Negative codes and 0 characters are ordinary characters of a needle.
	EXPECT_EQ(codes({ 'a', 0, -5, 'b', -5, 0 }).find(codes({ -5, 0 })), 4);
}

TEST(StringSearch, CaseFoldingSearches) {
	String hello("Hello");
	EXPECT_EQ(hello.findn(String("LL"), 0), 2);
	EXPECT_EQ(hello.findn(String("hELLO")), 0);
	EXPECT_EQ(hello.findn(String("L"), 3), 3);
	EXPECT_EQ(hello.findn(String("L"), 4), -1);
	EXPECT_EQ(hello.findn(String("l"), -1), -1);
	EXPECT_EQ(hello.findn(String()), -1);
	EXPECT_EQ(String().findn(String("a")), -1);
	EXPECT_EQ(hello.findn(String("hellos")), -1);
	// Folding goes through the lower-case table beyond ASCII.
	EXPECT_EQ(U("xÉtÉ").findn(U("été")), 1);
	EXPECT_EQ(U("ΣΟΦΙΑ").findn(U("οφ")), 1);
	EXPECT_EQ(U("Привет").findn(U("ПРИ")), 0);
	// Every character is found by its lower-case form, in all three search
	// directions (the forward search takes a shortcut for ASCII needles).
	for (CharType c = -2; c < 0x10000; c++) {
		const String text = codes({ -3, c });
		const String needle = String::chr(String::char_lowercase(c));
		if (c == 0) {
			continue;
		}
		ASSERT_EQ(text.findn(needle), 1) << c;
		ASSERT_EQ(text.rfindn(needle), 1) << c;
		ASSERT_EQ(text.countn(needle), 1) << c;
	}

	String s("aXbxcX");
	EXPECT_EQ(s.rfindn(String("x")), 5);
	EXPECT_EQ(s.rfindn(String("x"), -1), 5);
	EXPECT_EQ(s.rfindn(String("x"), 4), 3);
	EXPECT_EQ(s.rfindn(String("X"), 2), 1);
	EXPECT_EQ(s.rfindn(String("X"), 0), -1);
	EXPECT_EQ(s.rfindn(String("CX"), 100), 4);
	EXPECT_EQ(s.rfindn(String()), -1);
	EXPECT_EQ(String("a").rfindn(String("ab")), -1);
	EXPECT_EQ(U("ÉtÉ").rfindn(U("é")), 2);

	EXPECT_EQ(s.find_last(String("X")), 5);
	EXPECT_EQ(s.find_last(String("bx")), 2);
	EXPECT_EQ(s.find_last(String("q")), -1);
}

TEST(StringSearch, FindAnyOfSeveralKeys) {
	struct Case {
		const char *text;
		Strs keys;
		int from;
		int expected;
		int expected_key; // -2: r_key untouched.
	} cases[] = {
		{ "a=b;c", { ";", "=" }, 0, 1, 1 },
		{ "a=b;c", { ";", "=" }, 2, 3, 0 },
		{ "a=b;c", { ";", "=" }, 4, -1, 1 }, // Full failure: the last key's index.
		{ "abc", { "bc", "b" }, 0, 1, 0 },   // At one position the earlier key wins.
		{ "abc", { "b", "bc" }, 0, 1, 0 },
		{ "abc", { "cd", "c" }, 0, 2, 1 }, // A key running past the end does not match.
		{ "abc", { "x", "" }, 1, 1, 1 },   // An empty key matches at the first position tried.
		{ "abc", { "b" }, -1, -1, -2 },
		{ "abc", { "b" }, 3, -1, -2 },
		{ "abc", {}, 0, -1, -2 },
		{ "", { "" }, 0, -1, -2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " from " << c.from);
		int key = -2;
		EXPECT_EQ(String(c.text).findmk(vec(c.keys), c.from, &key), c.expected);
		EXPECT_EQ(key, c.expected_key);
		EXPECT_EQ(String(c.text).findmk(vec(c.keys), c.from), c.expected);
	}
}

TEST(StringSearch, EnclosedAndSubsequence) {
	EXPECT_TRUE(String("\"q\"").is_enclosed_in(String("\"")));
	EXPECT_TRUE(String("**b**").is_enclosed_in(String("**")));
	EXPECT_FALSE(String("\"q").is_enclosed_in(String("\"")));
	EXPECT_TRUE(String("\"").is_enclosed_in(String("\""))); // Overlapping ends.
	EXPECT_TRUE(String("abc").is_enclosed_in(String()));

	struct Case {
		const char *sub;
		const char *of;
		bool exact;
		bool folded;
	} cases[] = {
		{ "ab", "axxb", true, true },
		{ "ba", "axxb", false, false },
		{ "AB", "axxb", false, true },
		{ "", "", true, true },
		{ "", "abc", true, true },
		{ "abc", "ab", false, false },
		{ "aa", "a", false, false },
		{ "aa", "bab", false, false },
		{ "abc", "abc", true, true },
		{ "ÉT", "été", false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.sub << " in " << c.of);
		EXPECT_EQ(U(c.sub).is_subsequence_of(U(c.of)), c.exact);
		EXPECT_EQ(U(c.sub).is_subsequence_ofi(U(c.of)), c.folded);
	}
}

TEST(StringSearch, CountInsideAWindow) {
	struct Case {
		const char *text;
		const char *what;
		int from;
		int to;
		int exact;
		int folded;
	} cases[] = {
		{ "ababab", "ab", 0, 0, 3, 3 },
		{ "ababab", "aba", 0, 0, 1, 1 }, // No overlap.
		{ "ababab", "ab", 2, 4, 1, 1 },
		{ "ababab", "ab", 4, 2, 0, 0 },
		{ "ababab", "ab", 2, 2, 0, 0 },
		{ "ababab", "ab", 1, 0, 2, 2 },
		{ "ababab", "ab", 0, 5, 2, 2 }, // The window cuts the last occurrence.
		{ "ababab", "ab", 0, 100, 3, 3 },
		{ "ababab", "ab", 6, 0, 0, 0 },
		{ "ababab", "ab", 100, 0, 0, 0 },
		{ "ababab", "ab", -1, 0, 0, 0 },
		{ "ababab", "ab", 0, -1, 0, 0 },
		{ "ababab", "", 0, 0, 0, 0 },
		{ "a", "ab", 0, 0, 0, 0 },
		{ "AbaBAB", "ab", 0, 0, 0, 3 },
		{ "aaaa", "AA", 0, 0, 0, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " / " << c.what << " [" << c.from << ", " << c.to << ")");
		EXPECT_EQ(String(c.text).count(String(c.what), c.from, c.to), c.exact);
		EXPECT_EQ(String(c.text).countn(String(c.what), c.from, c.to), c.folded);
	}
}

TEST(StringSearch, WildcardMatching) {
	struct Case {
		const char *text;
		const char *pattern;
		bool exact;
		bool folded;
	} cases[] = {
		{ "file.txt", "*.txt", true, true },
		{ "file.txt", "file.???", true, true },
		{ "file.txt", "file?txt", false, false }, // '?' does not take a '.'.
		{ "file.txt", "*", true, true },
		{ "file.txt", "f*", true, true },
		{ "file.txt", "*t", true, true },
		{ "file.txt", "*x*", true, true },
		{ "file.txt", "**.*", true, true },
		{ "file.txt", "file", false, false },      // The whole text must match.
		{ "file.txt", "file.txt?", false, false }, // '?' never takes the end.
		{ "file.txt", "file.txt*", true, true },   // '*' takes the empty run.
		{ "a.b", "a*b", true, true },              // '*' takes dots.
		{ "File.TXT", "*.txt", false, true },
		{ "File.TXT", "f?LE.*", false, true },
		{ "abab", "*ab", true, true },
		{ "abcbc", "*b?", true, true },
		{ "abc", "*abcd", false, false },
		{ "mississippi", "m*iss*ppi", true, true },
		{ "mississippi", "m*iss*ppx", false, false },
		{ "file.txt", "", false, false },
		{ "", "*", false, false },
		{ "", "", false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " ~ " << c.pattern);
		EXPECT_EQ(String(c.text).match(String(c.pattern)), c.exact);
		EXPECT_EQ(String(c.text).matchn(String(c.pattern)), c.folded);
	}
	// matchn folds through the upper-case table: the dotless i meets 'I'.
	EXPECT_TRUE(U("ı").matchn(String("i")));
	EXPECT_FALSE(U("ı").match(String("i")));
}

TEST(StringSearch, WildcardMatchingStaysFastOnManyStars) {
	// A naive backtracking matcher takes exponential time here.
	String text = String("a").repeat(5000);
	String pattern = String("*a").repeat(40) + "*b";
	EXPECT_FALSE(text.match(pattern));
	EXPECT_FALSE(text.matchn(pattern));
	EXPECT_TRUE((text + "b").match(pattern));
}

TEST(StringSearch, SimilarityAndBigrams) {
	EXPECT_EQ(strs(String("Night").bigrams()), (Strs{ "Ni", "ig", "gh", "ht" }));
	EXPECT_EQ(strs(String("ab").bigrams()), (Strs{ "ab" }));
	EXPECT_EQ(strs(String("a").bigrams()), Strs{});
	EXPECT_EQ(strs(String().bigrams()), Strs{});

	struct Case {
		const char *a;
		const char *b;
		float expected;
	} cases[] = {
		{ "Night", "Nacht", 0.25f },
		{ "aaaa", "aa", 1.5f }, // A repeated bigram is counted each time.
		{ "abc", "abc", 1.0f },
		{ "", "", 1.0f },
		{ "a", "a", 1.0f },
		{ "a", "ab", 0.0f },
		{ "ab", "", 0.0f },
		{ "abcd", "xyzw", 0.0f },
		{ "abc", "abd", 0.5f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.a << " ~ " << c.b);
		EXPECT_FLOAT_EQ(String(c.a).similarity(String(c.b)), c.expected);
	}
}

TEST(StringSearch, OrdAt) {
	String s("ab");
	EXPECT_EQ(s.ord_at(0), 'a');
	EXPECT_EQ(s.ord_at(1), 'b');
	EXPECT_EQ(codes({ -7 }).ord_at(0), -7);

	ErrorCapture errors;
	EXPECT_EQ(s.ord_at(2), 0);
	EXPECT_EQ(s.ord_at(-1), 0);
	EXPECT_EQ(String().ord_at(0), 0);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].function, "ord_at");
	EXPECT_EQ(errors.records[0].error, "Index p_idx = 2 is out of bounds (length() = 2).");
	EXPECT_EQ(errors.records[1].error, "Index p_idx = -1 is out of bounds (length() = 2).");
	EXPECT_EQ(errors.records[2].error, "Index p_idx = 0 is out of bounds (length() = 0).");
	EXPECT_EQ(errors.records[0].type, ERR_HANDLER_ERROR);
}

// ---------------------------------------------------------------------------
// Slices

TEST(StringSearch, Slices) {
	struct Case {
		const char *text;
		const char *splitter;
		int slice;
		const char *expected;
	} cases[] = {
		{ "a/b/c", "/", 0, "a" },
		{ "a/b/c", "/", 1, "b" },
		{ "a/b/c", "/", 2, "c" },
		{ "a/b/c", "/", 3, "" },
		{ "a/b/c", "/", 5, "" },
		{ "a/b/c", "/", -1, "" },
		{ "abc", "/", 0, "abc" },
		{ "abc", "/", 5, "abc" }, // No splitter: the whole text for every slice.
		{ "a//b", "/", 1, "" },
		{ "a//b", "/", 2, "b" },
		{ "/a/", "/", 0, "" },
		{ "/a/", "/", 2, "" },
		{ "a::b::c", "::", 2, "c" },
		{ "abc", "", 0, "" },
		{ "", "/", 0, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " / " << c.splitter << " #" << c.slice);
		EXPECT_EQ(u8(String(c.text).get_slice(String(c.splitter), c.slice)), c.expected);
		if (strlen(c.splitter) == 1 && strcmp(c.text, "abc") != 0) {
			EXPECT_EQ(u8(String(c.text).get_slicec(c.splitter[0], c.slice)), c.expected);
		}
	}
	// The one-character form without a splitter: only slice 0 is the text.
	EXPECT_EQ(u8(String("abc").get_slicec('/', 0)), "abc");
	EXPECT_EQ(u8(String("abc").get_slicec('/', 1)), "");
	EXPECT_EQ(u8(String("abc").get_slicec('/', -1)), "");

	struct CountCase {
		const char *text;
		const char *splitter;
		int expected;
	} counts[] = {
		{ "a/b", "/", 2 },
		{ "a/b/", "/", 3 },
		{ "abc", "/", 1 },
		{ "aaa", "aa", 2 }, // Non-overlapping.
		{ "", "/", 0 },
		{ "abc", "", 0 },
	};
	for (const CountCase &c : counts) {
		SCOPED_TRACE(testing::Message() << c.text << " / " << c.splitter);
		EXPECT_EQ(String(c.text).get_slice_count(String(c.splitter)), c.expected);
	}
}

// ---------------------------------------------------------------------------
// Building new texts

TEST(StringSearch, InsertAndErase) {
	String abc("abc");
	EXPECT_EQ(u8(abc.insert(-1, String("X"))), "abc");
	EXPECT_EQ(u8(abc.insert(10, String("X"))), "abcX");
	EXPECT_EQ(u8(abc.insert(3, String("XY"))), "abcXY");
	EXPECT_EQ(u8(abc.insert(1, String("X"))), "aXbc");
	EXPECT_EQ(u8(abc.insert(0, String("XY"))), "XYabc");
	EXPECT_EQ(u8(String().insert(5, String("X"))), "X");
	EXPECT_EQ(u8(abc), "abc");

	struct Case {
		int pos;
		int chars;
		const char *expected;
	} cases[] = {
		{ 1, 2, "adef" },
		{ 0, 6, "" },
		{ 0, 100, "" },
		{ 4, 100, "abcd" },
		{ 6, 1, "abcdef" },
		{ 10, 1, "abcdef" },
		{ -1, 2, "bcdef" },  // Only what lies inside the text goes.
		{ -5, 2, "abcdef" }, // Wholly before the text: nothing goes.
		{ 2, 0, "abcdef" },
		{ 2, -1, "abcdef" }, // A negative count erases nothing.
		{ 2, 2147483647, "ab" },
		{ 2147483647, 2147483647, "abcdef" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.pos << " " << c.chars);
		String s("abcdef");
		String copy = s;
		s.erase(c.pos, c.chars);
		EXPECT_EQ(u8(s), c.expected);
		EXPECT_EQ(u8(copy), "abcdef"); // A shared copy is not touched.
	}
}

TEST(StringSearch, TrimRepeatPadJoin) {
	EXPECT_EQ(u8(String("res://a").trim_prefix(String("res://"))), "a");
	EXPECT_EQ(u8(String("res://a").trim_prefix(String("user://"))), "res://a");
	EXPECT_EQ(u8(String("a.qn").trim_suffix(String(".qn"))), "a");
	EXPECT_EQ(u8(String("a.qn").trim_suffix(String(".txt"))), "a.qn");
	EXPECT_EQ(u8(String("ab").trim_prefix(String("ab"))), "");
	EXPECT_EQ(u8(String("ab").trim_suffix(String("ab"))), "");

	EXPECT_EQ(u8(String("ab").repeat(3)), "ababab");
	EXPECT_EQ(u8(String("ab").repeat(1)), "ab");
	EXPECT_EQ(u8(String("ab").repeat(0)), "");
	EXPECT_EQ(u8(String("abc").repeat(7)), "abcabcabcabcabcabcabc");
	EXPECT_EQ(u8(String().repeat(5)), "");

	EXPECT_EQ(u8(String("x").lpad(3, String("-"))), "--x");
	EXPECT_EQ(u8(String("x").rpad(3, String("ab"))), "xabab");
	EXPECT_EQ(u8(String("x").lpad(3, String("ab"))), "ababx");
	EXPECT_EQ(u8(String("xyz").lpad(2, String("-"))), "xyz");
	EXPECT_EQ(u8(String("xyz").rpad(3, String("-"))), "xyz");
	EXPECT_EQ(u8(String("7").lpad(3)), "  7");
	EXPECT_EQ(u8(String().rpad(2, String("0"))), "00");
	EXPECT_EQ(u8(String("x").lpad(5, String())), "x");

	EXPECT_EQ(u8(String(", ").join(vec({ "a", "b", "c" }))), "a, b, c");
	EXPECT_EQ(u8(String(", ").join(vec({ "a" }))), "a");
	EXPECT_EQ(u8(String(", ").join(vec({}))), "");
	EXPECT_EQ(u8(String("-").join(vec({ "", "", "" }))), "--");
	EXPECT_EQ(u8(String().join(vec({ "a", "b" }))), "ab");
	EXPECT_EQ(u8(String().join(vec({ "", "" }))), "");
}

TEST(StringSearch, RepeatReportsBadCounts) {
	ErrorCapture errors;
	EXPECT_EQ(u8(String("ab").repeat(-1)), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "repeat");
	EXPECT_EQ(errors.last().error, "Condition \"p_count < 0\" is true. Returned: \"\"");
	EXPECT_EQ(errors.last().message, "Parameter count should be a positive number.");

	// A result too long for a String is refused, not wrapped around.
	errors.clear();
	EXPECT_EQ(u8(String("abc").repeat(1000000000)), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "repeat");

	errors.clear();
	EXPECT_EQ(u8(String("x").lpad(2000000000, String("ab"))), "x");
	EXPECT_EQ(errors.count(), 1u);
}

TEST(StringSearch, SplitFromTheRight) {
	struct Case {
		const char *text;
		const char *splitter;
		bool allow_empty;
		int maxsplit;
		Strs expected;
	} cases[] = {
		{ "a,b,,c", ",", true, 0, { "a", "b", "", "c" } },
		{ "a,b,,c", ",", false, 0, { "a", "b", "c" } },
		{ "a,b,,c", ",", true, 1, { "a,b,", "c" } },
		{ "a,b,,c", ",", true, 2, { "a,b", "", "c" } },
		{ "a,b,,c", ",", false, 2, { "a", "b", "c" } }, // The skipped empty piece does not count.
		{ "a,b,,c", ",", true, 10, { "a", "b", "", "c" } },
		{ ",a,", ",", true, 0, { "", "a", "" } },
		{ ",a,", ",", false, 0, { "a" } },
		{ ",a", ",", true, 1, { "", "a" } },
		{ "a::b::c", "::", true, 1, { "a::b", "c" } },
		{ "a:::b", "::", true, 0, { "a:", "b" } }, // Found from the right.
		{ "abc", ",", false, 0, { "abc" } },
		{ "abc", "", true, 0, { "abc" } },
		{ "", ",", true, 0, { "" } },
		{ "", ",", false, 0, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " / " << c.splitter << " " << c.allow_empty << " " << c.maxsplit);
		EXPECT_EQ(strs(String(c.text).rsplit(String(c.splitter), c.allow_empty, c.maxsplit)), c.expected);
	}
	EXPECT_EQ(strs(String("a,b").rsplit(",")), (Strs{ "a", "b" }));
}

TEST(StringSearch, SplitAtSpaces) {
	EXPECT_EQ(strs(String(" a  b ").split_spaces()), (Strs{ "a", "b" }));
	EXPECT_EQ(strs(String("a\tb\nc\rd").split_spaces()), (Strs{ "a", "b", "c", "d" }));
	EXPECT_EQ(strs(String("word").split_spaces()), (Strs{ "word" }));
	EXPECT_EQ(strs(String("   ").split_spaces()), Strs{});
	EXPECT_EQ(strs(String().split_spaces()), Strs{});
	// Negative codes and 0 characters separate words too.
	EXPECT_EQ(strs(codes({ 'a', -1, 'b', 0, 'c' }).split_spaces()), (Strs{ "a", "b", "c" }));
}

TEST(StringSearch, ReplaceIgnoringCase) {
	EXPECT_EQ(u8(String("AbAb").replacen(String("ab"), String("-"))), "--");
	EXPECT_EQ(u8(String("xAby aB").replacen(String("AB"), String("[]"))), "x[]y []");
	EXPECT_EQ(u8(String("aaa").replacen(String("AA"), String("b"))), "ba");
	EXPECT_EQ(u8(String("Keep").replacen(String("x"), String("y"))), "Keep");
	EXPECT_EQ(u8(String("Keep").replacen(String(), String("y"))), "Keep");
	EXPECT_EQ(u8(String("ABab").replacen(String("ab"), String())), "");
	EXPECT_TRUE(U("Été été").replacen(U("ÉTÉ"), String("x")) == "x x");
}

TEST(StringSearch, UnchangedResultsShareTheBuffer) {
	String s("Hello world");
	const CharType *p = s.ptr();
	EXPECT_EQ(s.lstrip(String("x")).ptr(), p);
	EXPECT_EQ(s.rstrip(String("x")).ptr(), p);
	EXPECT_EQ(s.trim_prefix(String("x")).ptr(), p);
	EXPECT_EQ(s.trim_suffix(String("x")).ptr(), p);
	EXPECT_EQ(s.replacen(String("x"), String("y")).ptr(), p);
	EXPECT_EQ(s.insert(-1, String("y")).ptr(), p);
	EXPECT_EQ(s.insert(2, String()).ptr(), p);
	EXPECT_EQ(s.lpad(3).ptr(), p);
	EXPECT_EQ(s.rpad(11).ptr(), p);
	EXPECT_EQ(s.repeat(1).ptr(), p);
	EXPECT_EQ(s.get_slice(String("/"), 0).ptr(), p);
	EXPECT_EQ(s.get_slicec('/', 0).ptr(), p);
}

// ---------------------------------------------------------------------------
// Case

TEST(StringSearch, CamelCaseToUnderscore) {
	struct Case {
		const char *text;
		const char *lower;
		const char *kept;
	} cases[] = {
		{ "Vector2D", "vector_2d", "Vector_2D" },
		{ "JSONData", "json_data", "JSON_Data" },
		{ "a_B", "a__b", "a__B" },
		{ "helloWorld", "hello_world", "hello_World" },
		{ "HelloWorld", "hello_world", "Hello_World" },
		{ "a1", "a_1", "a_1" },
		{ "1ab", "1_ab", "1_ab" },
		{ "1a2", "1_a_2", "1_a_2" },
		{ "a12b", "a_12b", "a_12b" }, // No cut before a last letter after digits.
		{ "x2y3", "x_2_y_3", "x_2_y_3" },
		{ "ABc", "abc", "ABc" }, // Two lower-case letters must follow.
		{ "ABcd", "a_bcd", "A_Bcd" },
		{ "AB", "ab", "AB" },
		{ " B", " _b", " _B" },
		{ "a", "a", "a" },
		{ "", "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).camelcase_to_underscore(true)), c.lower);
		EXPECT_EQ(u8(String(c.text).camelcase_to_underscore(false)), c.kept);
	}
	EXPECT_EQ(u8(String("SomeName").camelcase_to_underscore()), "some_name");
}

TEST(StringSearch, Capitalize) {
	struct Case {
		const char *text;
		const char *expected;
	} cases[] = {
		{ "snake_case_name", "Snake Case Name" },
		{ "kebab  text", "Kebab Text" },
		{ "helloWorld", "Hello World" },
		{ "hello_world", "Hello World" },
		{ "  _leading_and_trailing_ ", "Leading And Trailing" },
		{ "SHOUT", "Shout" },
		{ "Vector2D", "Vector 2d" },
		{ "a", "A" },
		{ "___", "" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).capitalize()), c.expected);
	}
	// Word starts go through the upper-case table.
	EXPECT_TRUE(U("élan_vital").capitalize() == U("Élan Vital"));
}

// ---------------------------------------------------------------------------
// Stripping and indentation

TEST(StringSearch, StripCharacters) {
	EXPECT_EQ(u8(String("xxhixx").lstrip(String("x"))), "hixx");
	EXPECT_EQ(u8(String("hixx").rstrip(String("xh"))), "hi");
	EXPECT_EQ(u8(String("xhix").lstrip(String("xh"))), "ix");
	EXPECT_EQ(u8(String("xxx").lstrip(String("x"))), "");
	EXPECT_EQ(u8(String("xxx").rstrip(String("x"))), "");
	EXPECT_EQ(u8(String("xxx").lstrip(String())), "xxx");
	EXPECT_EQ(u8(String().rstrip(String("x"))), "");
	// Only characters that occur in the set go: a 0 character inside the
	// text is not taken for the set's terminator.
	EXPECT_TRUE(codes({ 0, 'a' }).lstrip(String("x")) == codes({ 0, 'a' }));
	EXPECT_TRUE(codes({ 'a', 0 }).rstrip(String("x")) == codes({ 'a', 0 }));
	EXPECT_TRUE(codes({ 0, 'a', 0 }).rstrip(codes({ 0 })) == codes({ 0, 'a' }));
}

TEST(StringSearch, IndentAndDedent) {
	struct Case {
		const char *text;
		const char *expected;
	} indents[] = {
		{ "a\n\nb", "> a\n\n> b" },
		{ "\na\n", "\n> a\n" },
		{ "a\nb\n", "> a\n> b\n" },
		{ " \nb", ">  \n> b" }, // A line of spaces holds characters.
		{ "", "" },
	};
	for (const Case &c : indents) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).indent(String("> "))), c.expected);
	}

	Case dedents[] = {
		{ "    a\n      b\n    c", "a\n  b\nc" },
		{ "  a\n\tb", "a\n\tb" },
		{ "\n   \n  a\n  b\n", "\n\na\nb\n" }, // Blank lines before the first text do not set the indent.
		{ "  a  \n    \n  b", "a  \n\nb" },    // Trailing spaces stay; blank lines empty.
		{ "a\n  b", "a\n  b" },                // No indentation on the first line: nothing is cut.
		{ "    a\n  b", "a\nb" },              // A shallower line loses what it has.
		{ "  a\n   ", "a\n" },
		{ "", "" },
		{ "   ", "" },
	};
	for (const Case &c : dedents) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(u8(String(c.text).dedent()), c.expected);
	}
}

// ---------------------------------------------------------------------------
// Words

TEST(StringSearch, WordWrap) {
	struct Case {
		const char *text;
		int width;
		const char *expected;
	} cases[] = {
		{ "aaa bbb ccc", 5, "aaa\nbbb\nccc" },
		{ "abcdefg", 3, "abc\ndef\ng" },
		{ "aaa bbb ccc", 7, "aaa bbb\nccc" },
		{ "aaa bbb ccc", 100, "aaa bbb ccc" },
		{ "a bcdef", 3, "a\nbcd\nef" },
		{ "ab\ncd ef", 4, "ab\ncd\nef" },
		{ "aa bb cc", 5, "aa bb\ncc" }, // A line may hold exactly the width.
		{ "aa\tbb cc", 5, "aa\tbb\ncc" },
		{ "", 5, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " @" << c.width);
		EXPECT_EQ(u8(String(c.text).word_wrap(c.width)), c.expected);
	}
}

TEST(StringSearch, SelectWord) {
	struct Case {
		const char *text;
		int col;
		bool found;
		int beg;
		int end;
	} cases[] = {
		{ "foo.bar", 1, true, 0, 3 },
		{ "foo.bar", 3, true, 3, 4 }, // The '.' alone.
		{ "foo.bar", 7, true, 4, 7 }, // At the end: the word before.
		{ "foo.bar", 100, true, 4, 7 },
		{ "foo.bar", -3, true, 0, 3 },
		{ "a b", 1, false, -1, -1 },
		{ "a+=b", 1, true, 1, 3 },          // A run of symbols is one word.
		{ "snake_case x", 3, true, 0, 10 }, // '_' belongs to words.
		{ "x (y)", 2, true, 2, 3 },
		{ "ab ", 3, true, 3, 3 },
		{ "", 0, true, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " @" << c.col);
		int beg = -1;
		int end = -1;
		EXPECT_EQ(select_word(String(c.text), c.col, beg, end), c.found);
		EXPECT_EQ(beg, c.beg);
		EXPECT_EQ(end, c.end);
	}

	std::string symbols;
	for (CharType c = -200; c < 0x3000; c++) {
		if (is_symbol(c)) {
			symbols += char(c);
		}
	}
	EXPECT_EQ(symbols, "\t !\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~");
}
