#include "modules/regex/regex.h"
#include "modules/regex/register_types.h"

#include "core/class_db.h"
#include "core/method_bind.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

String s8(const char *p_utf8) {
	return String::utf8(p_utf8);
}

typedef std::vector<std::pair<int, int>> Spans;
Spans spans_of(const Ref<RegExMatch> &p_match) {
	Spans out;
	for (int i = 0; i <= p_match->get_group_count(); i++) {
		out.push_back({ p_match->get_start(i), p_match->get_end(i) });
	}
	return out;
}

// Group 0 of each match in a search_all result.
Spans whole_spans(const Array &p_matches) {
	Spans out;
	for (int i = 0; i < p_matches.size(); i++) {
		Ref<RegExMatch> m = RefPtr(p_matches[i]);
		out.push_back({ m->get_start(), m->get_end() });
	}
	return out;
}

std::vector<std::string> strings_of(const Array &p_array) {
	std::vector<std::string> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(u8(p_array[i]));
	}
	return out;
}

Ref<RegEx> compiled(const String &p_pattern) {
	Ref<RegEx> re;
	re.instance();
	EXPECT_EQ(re->compile(p_pattern), OK) << u8(p_pattern);
	return re;
}

class RegExTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		static bool registered = false;
		if (!registered) {
			register_regex_types();
			registered = true;
		}
	}
};

// --- searching ---

struct SearchCase {
	const char *pattern;
	const char *subject; // UTF-8; offsets are in code points.
	int offset;
	int end;
	Spans spans; // Empty: no match.
	std::vector<std::pair<std::string, int>> names;
};

TEST_F(RegExTest, SearchTable) {
	const SearchCase cases[] = {
		{ "(?<year>\\d{4})-(?<month>\\d\\d)", "on 2023-07 ok", 0, -1, { { 3, 10 }, { 3, 7 }, { 8, 10 } }, { { "month", 2 }, { "year", 1 } } },
		{ "a(b)?c", "xac", 0, -1, { { 1, 3 }, { -1, -1 } }, {} },
		// The name goes to the group that took part.
		{ "(?<x>a)|(?<x>b)", "b", 0, -1, { { 0, 1 }, { -1, -1 }, { 0, 1 } }, { { "x", 2 } } },
		{ "(?<x>a)|(?<x>b)", "a", 0, -1, { { 0, 1 }, { 0, 1 }, { -1, -1 } }, { { "x", 1 } } },
		{ "o", "hello world", 5, -1, { { 7, 8 } }, {} },
		{ "l+", "hello", 0, 3, { { 2, 3 } }, {} }, // Only "hel" is searched.
		{ "l", "hello", 0, 2, {}, {} },
		{ "o", "hello", 0, 99, { { 4, 5 } }, {} }, // An end past the subject means all of it.
		{ "^\\w+$", "two words", 0, -1, {}, {} },
		{ "x", "abc", -1, -1, {}, {} }, // Bad offsets quietly find nothing.
		{ "x", "abc", 4, -1, {}, {} },
		// Code points, not UTF-8 bytes or UTF-16 units.
		{ "\\x{1F600}+", "a\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
		                 "b",
		    0, -1, { { 1, 3 } }, {} },
		{ "a(.)b", "a\xF0\x9F\x98\x80"
		           "b",
		    0, -1, { { 0, 3 }, { 1, 2 } }, {} },
		{ "x", "\xF0\x9F\x98\x80\xF0\x90\x80\x80x", 0, -1, { { 2, 3 } }, {} },
		{ "[\\x{10000}-\\x{10FFFF}]", "\xE2\x82\xAC\xF0\x9F\x8E\xB5", 0, -1, { { 1, 2 } }, {} },
	};
	for (const SearchCase &c : cases) {
		SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
		Ref<RegEx> re = compiled(s8(c.pattern));
		ErrorCapture errors;
		Ref<RegExMatch> m = re->search(s8(c.subject), c.offset, c.end);
		EXPECT_TRUE(errors.records.empty());
		if (c.spans.empty()) {
			EXPECT_TRUE(m.is_null());
			continue;
		}
		ASSERT_TRUE(m.is_valid());
		EXPECT_EQ(spans_of(m), c.spans);
		// The match keeps the whole subject, however much was searched.
		EXPECT_EQ(m->get_subject(), s8(c.subject));

		std::vector<std::pair<std::string, int>> names;
		Dictionary d = m->get_names();
		Array keys = d.keys();
		for (int i = 0; i < keys.size(); i++) {
			names.push_back({ u8(keys[i]), int(d[keys[i]]) });
		}
		EXPECT_EQ(names, c.names);
	}
}

TEST_F(RegExTest, MatchLookupsByNumberAndName) {
	Ref<RegEx> re = compiled("(?<key>\\w+)=(?<value>\\w*)(;)?");
	Ref<RegExMatch> m = re->search("  speed=12 rest");
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_group_count(), 3);
	EXPECT_EQ(strings_of(m->get_strings()), (std::vector<std::string>{ "speed=12", "speed", "12", "" }));

	EXPECT_EQ(u8(m->get_string()), "speed=12");
	EXPECT_EQ(u8(m->get_string("value")), "12");
	EXPECT_EQ(m->get_start("value"), 8);
	EXPECT_EQ(m->get_end("key"), 7);
	EXPECT_EQ(u8(m->get_string(2.9)), "12"); // A real is cut to a group number.

	// Failed lookups: no such group, a name that is absent, a group that
	// took no part, a type that names nothing.
	const Variant misses[] = { 4, -1, "nope", Variant(true), Variant(Vector2(1, 0)), Variant() };
	for (const Variant &miss : misses) {
		SCOPED_TRACE(u8(miss));
		EXPECT_EQ(u8(m->get_string(miss)), "");
		EXPECT_EQ(m->get_start(miss), -1);
		EXPECT_EQ(m->get_end(miss), -1);
	}
	EXPECT_EQ(u8(m->get_string(3)), "");
	EXPECT_EQ(m->get_start(3), -1);

	// A number past 32 bits must not wrap onto group 1.
	const Variant huge = int64_t(1) << 32 | 1;
	EXPECT_EQ(m->get_start(huge), -1);
	EXPECT_EQ(u8(m->get_string(huge)), "");
}

TEST_F(RegExTest, MatchMadeThroughTheRegistryIsEmpty) {
	Object *obj = ClassDB::instance("RegExMatch");
	ASSERT_NE(obj, nullptr);
	Ref<RegExMatch> m = Object::cast_to<RegExMatch>(obj);
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(m->get_group_count(), 0);
	EXPECT_EQ(m->get_strings().size(), 0);
	EXPECT_EQ(m->get_names().size(), 0);
	EXPECT_EQ(u8(m->get_subject()), "");
	EXPECT_EQ(u8(m->get_string()), "");
	EXPECT_EQ(m->get_start(), -1);
	EXPECT_EQ(m->get_end(), -1);
}

// --- search_all ---

struct SearchAllCase {
	const char *pattern;
	const char *subject;
	int offset;
	int end;
	Spans spans;
};

TEST_F(RegExTest, SearchAllFindsEveryMatchAndStepsPastEmptyOnes) {
	const SearchAllCase cases[] = {
		{ "\\d+", "a1b22c333", 0, -1, { { 1, 2 }, { 3, 5 }, { 6, 9 } } },
		{ "\\d", "12345", 1, 3, { { 1, 2 }, { 2, 3 } } },
		// An empty match neither ends the list nor repeats: the non-empty
		// match after it and the empty one at the end are found too.
		{ "a*", "baa", 0, -1, { { 0, 0 }, { 1, 3 }, { 3, 3 } } },
		{ "", "ab", 0, -1, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
		{ "", "", 0, -1, { { 0, 0 } } },
		// After an empty match, a non-empty one at the same place.
		{ "x*|b", "b", 0, -1, { { 0, 0 }, { 0, 1 }, { 1, 1 } } },
		{ "\\b", "hi yo", 0, -1, { { 0, 0 }, { 2, 2 }, { 3, 3 }, { 5, 5 } } },
		// A CRLF pair is one step when it is the pattern's line break.
		{ "x*", "\r\n", 0, -1, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
		{ "(*CRLF)x*", "\r\n", 0, -1, { { 0, 0 }, { 2, 2 } } },
		{ "\\x{1F600}?", "\xF0\x9F\x98\x80"
		                 "a",
		    0, -1, { { 0, 1 }, { 1, 1 }, { 2, 2 } } },
		{ "z", "abc", 0, -1, {} },
		{ "a", "aaa", -1, -1, {} },
	};
	for (const SearchAllCase &c : cases) {
		SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
		Ref<RegEx> re = compiled(s8(c.pattern));
		ErrorCapture errors;
		EXPECT_EQ(whole_spans(re->search_all(s8(c.subject), c.offset, c.end)), c.spans);
		EXPECT_TRUE(errors.records.empty());
	}
}

// --- substitution ---

struct SubCase {
	const char *pattern;
	const char *subject;
	const char *replacement;
	bool all;
	int offset;
	int end;
	const char *expected;
};

TEST_F(RegExTest, SubTable) {
	const SubCase cases[] = {
		{ "o", "hello world", "0", false, 0, -1, "hell0 world" },
		{ "o", "hello world", "0", true, 0, -1, "hell0 w0rld" },
		{ "z", "hello", "0", true, 0, -1, "hello" }, // No match: the subject.
		{ "(\\w+)@(\\w+)", "me@home", "$2 of $1", false, 0, -1, "home of me" },
		{ "(?<k>\\w)=", "a=1 b=2", "${k}:", true, 0, -1, "a:1 b:2" },
		// Longer than the subject: the library is asked a second time.
		{ "b", "abcb", "<<<<<<<<>>>>>>>>", true, 0, -1, "a<<<<<<<<>>>>>>>>c<<<<<<<<>>>>>>>>" },
		{ "a", "aaaa", "b", true, 2, -1, "aabb" },
		// Only the first two characters are searched; the rest is kept.
		{ "a", "aaaa", "b", true, 0, 2, "bbaa" },
		{ "\\x{1F600}", "x\xF0\x9F\x98\x80y", "\xF0\x9F\x99\x82\xF0\x9F\x99\x82", false, 0, -1, "x\xF0\x9F\x99\x82\xF0\x9F\x99\x82y" },
		{ "", "ab", "-", true, 0, -1, "-a-b-" },
	};
	for (const SubCase &c : cases) {
		SCOPED_TRACE(std::string(c.pattern) + " on " + c.subject);
		Ref<RegEx> re = compiled(s8(c.pattern));
		ErrorCapture errors;
		EXPECT_EQ(u8(re->sub(s8(c.subject), s8(c.replacement), c.all, c.offset, c.end)), c.expected);
		EXPECT_TRUE(errors.records.empty());
	}
}

TEST_F(RegExTest, FailedSubstitutionSaysWhy) {
	struct Case {
		const char *replacement;
		int offset;
		const char *message;
	};
	const Case cases[] = {
		{ "$3", 0, "unknown substring" },
		{ "$2", 0, "requested value is not set" }, // Group 2 took no part.
		{ "${", 0, "invalid replacement string" },
		{ "x", -1, "bad offset value" },
		{ "x", 5, "bad offset value" },
	};
	Ref<RegEx> re = compiled("(a)|(b)");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.replacement);
		ErrorCapture errors;
		EXPECT_EQ(u8(re->sub("xa", c.replacement, false, c.offset)), "");
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"res < 0\" is true. Returned: String()", c.message } }));
	}
}

// --- compiling and invalid use ---

TEST_F(RegExTest, CompileErrorKeepsThePatternAndInvalidates) {
	Ref<RegEx> re = compiled("a");
	ASSERT_TRUE(re->is_valid());

	ErrorCapture errors;
	EXPECT_EQ(re->compile("("), FAILED);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "1: missing closing parenthesis", "" } }));
	EXPECT_EQ(errors.records[0].function, "compile");
	EXPECT_EQ(errors.records[0].file, "modules/regex/regex.cpp");
	EXPECT_FALSE(re->is_valid());
	EXPECT_EQ(u8(re->get_pattern()), "(");

	errors.clear();
	EXPECT_EQ(re->compile("ab\\K(?=c\\K)"), FAILED);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "11: \\K is not allowed in lookarounds (but see PCRE2_EXTRA_ALLOW_LOOKAROUND_BSK)", "" } }));

	// A pattern given at construction is compiled at once.
	errors.clear();
	Ref<RegEx> direct = memnew(RegEx(s8("(?<w>\\w+)")));
	EXPECT_TRUE(direct->is_valid());
	EXPECT_EQ(u8(direct->search("  hi")->get_string("w")), "hi");
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(RegExTest, UseWithoutValidCode) {
	Ref<RegEx> re = compiled("(x)");
	re->clear();
	EXPECT_EQ(u8(re->get_pattern()), "(x)"); // clear keeps the text.
	EXPECT_FALSE(re->is_valid());

	ErrorCapture errors;
	EXPECT_TRUE(re->search("x").is_null());
	EXPECT_EQ(re->search_all("x").size(), 0);
	EXPECT_EQ(u8(re->sub("x", "y")), "");
	EXPECT_EQ(re->get_group_count(), 0);
	EXPECT_EQ(re->get_names().size(), 0);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!is_valid()\" is true. Returned: nullptr", "" },
	                             { "Condition \"!is_valid()\" is true. Returned: nullptr", "" },
	                             { "Condition \"!is_valid()\" is true. Returned: String()", "" },
	                             { "Condition \"!is_valid()\" is true. Returned: 0", "" },
	                             { "Condition \"!is_valid()\" is true. Returned: result", "" },
	                         }));
	EXPECT_EQ(errors.records[1].function, "search"); // search_all goes through search.

	// Recompiling makes it usable again.
	EXPECT_EQ(re->compile("y+"), OK);
	EXPECT_EQ(u8(re->search("xyy")->get_string()), "yy");
}

TEST_F(RegExTest, GroupCountAndNames) {
	Ref<RegEx> re = compiled("(?<x>a)|(?<x>b)|(?<first>c)(d)");
	EXPECT_EQ(re->get_group_count(), 4);
	// Table order (by name), each name once.
	EXPECT_EQ(strings_of(re->get_names()), (std::vector<std::string>{ "first", "x" }));
	EXPECT_EQ(compiled("plain")->get_names().size(), 0);
	EXPECT_EQ(compiled("plain")->get_group_count(), 0);
}

TEST_F(RegExTest, MatchErrorsOtherThanNoMatchAreReported) {
	// Under (*UTF) a lone surrogate in the subject is refused by the library:
	// that is a failure, not "no match".
	Ref<RegEx> re = compiled("(*UTF)a");
	String subject = "a";
	subject += CharType(0xD800);

	ErrorCapture errors;
	EXPECT_TRUE(re->search(subject).is_null());
	EXPECT_EQ(re->search_all(subject).size(), 0);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "UTF-32 error: code points 0xd800-0xdfff are not defined", "" },
	                             { "UTF-32 error: code points 0xd800-0xdfff are not defined", "" },
	                         }));
}

// --- script interface ---

TEST_F(RegExTest, ScriptInterface) {
	EXPECT_EQ(u8(ClassDB::get_parent_class("RegEx")), "Reference");
	EXPECT_EQ(u8(ClassDB::get_parent_class("RegExMatch")), "Reference");

	// All but clear and compile are const.
	const BoundMethod::Constness c = BoundMethod::CONST;
	expect_bound_methods("RegEx", {
	                                  { "clear", {}, {}, BoundMethod::NOT_CONST },
	                                  { "compile", { "pattern" }, {}, BoundMethod::NOT_CONST },
	                                  { "search", { "subject", "offset", "end" }, { 0, -1 }, c },
	                                  { "search_all", { "subject", "offset", "end" }, { 0, -1 }, c },
	                                  { "sub", { "subject", "replacement", "all", "offset", "end" }, { false, 0, -1 }, c },
	                                  { "is_valid", {}, {}, c },
	                                  { "get_pattern", {}, {}, c },
	                                  { "get_group_count", {}, {}, c },
	                                  { "get_names", {}, {}, c },
	                              },
	    false);
	expect_bound_methods("RegExMatch", {
	                                       { "get_subject", {}, {}, c },
	                                       { "get_group_count", {}, {}, c },
	                                       { "get_names", {}, {}, c },
	                                       { "get_strings", {}, {}, c },
	                                       { "get_string", { "name" }, { 0 }, c },
	                                       { "get_start", { "name" }, { 0 }, c },
	                                       { "get_end", { "name" }, { 0 }, c },
	                                   },
	    false);

	// Read-only properties of a match.
	List<PropertyInfo> props;
	ClassDB::get_property_list("RegExMatch", &props, true);
	std::vector<std::pair<std::string, Variant::Type>> found;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		found.push_back({ u8(E->get().name), E->get().type });
		EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		EXPECT_EQ(u8(ClassDB::get_property_setter("RegExMatch", E->get().name)), "");
	}
	EXPECT_EQ(found, (std::vector<std::pair<std::string, Variant::Type>>{
	                     { "subject", Variant::STRING }, { "names", Variant::DICTIONARY }, { "strings", Variant::ARRAY } }));

	// A call by name with the defaults filled in, as a script makes it.
	Object *obj = ClassDB::instance("RegEx");
	ASSERT_NE(obj, nullptr);
	Ref<RegEx> re = Object::cast_to<RegEx>(obj);
	Variant::CallError ce;
	const Variant pattern = "(?<n>\\d+)";
	const Variant *compile_args[] = { &pattern };
	EXPECT_EQ(int(ClassDB::get_method("RegEx", "compile")->call(obj, compile_args, 1, ce)), int(OK));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	const Variant subject = "ab 42";
	const Variant *search_args[] = { &subject };
	Variant result = ClassDB::get_method("RegEx", "search")->call(obj, search_args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	Ref<RegExMatch> m = RefPtr(result);
	ASSERT_TRUE(m.is_valid());
	Variant value;
	EXPECT_TRUE(ClassDB::get_property(m.ptr(), "strings", value));
	EXPECT_EQ(strings_of(value), (std::vector<std::string>{ "42", "42" }));
	EXPECT_TRUE(ClassDB::get_property(m.ptr(), "names", value));
	EXPECT_EQ(int(Dictionary(value)["n"]), 1);
}

} // namespace
