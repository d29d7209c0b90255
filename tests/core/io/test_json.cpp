#include "core/io/json.h"

#include "core/bind/core_bind.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/pool_vector.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

String S(const char *p_utf8) {
	return String::utf8(p_utf8);
}

class JsonTest : public ::testing::Test {};

using JsonPrint = JsonTest;
using JsonParse = JsonTest;

Dictionary dict_a12() {
	Array a;
	a.push_back(1);
	a.push_back(2);
	Dictionary d;
	d["a"] = a;
	return d;
}

// --- printing ---

TEST_F(JsonPrint, CompactAndIndentedLayout) {
	EXPECT_EQ(u8(JSON::print(dict_a12())), "{\"a\":[1,2]}");
	EXPECT_EQ(u8(JSON::print(dict_a12(), "\t")), "{\n\t\"a\": [\n\t\t1,\n\t\t2\n\t]\n}");
	EXPECT_EQ(u8(JSON::print(dict_a12(), "  ")), "{\n  \"a\": [\n    1,\n    2\n  ]\n}");

	// Empty containers: the line end twice and the indentation of their own
	// level.
	EXPECT_EQ(u8(JSON::print(Array())), "[]");
	EXPECT_EQ(u8(JSON::print(Dictionary())), "{}");
	EXPECT_EQ(u8(JSON::print(Array(), "\t")), "[\n\n]");
	EXPECT_EQ(u8(JSON::print(Dictionary(), "\t")), "{\n\n}");
	Dictionary holder;
	holder["x"] = Array();
	holder["y"] = Dictionary();
	EXPECT_EQ(u8(JSON::print(holder, "  ")), "{\n  \"x\": [\n\n  ],\n  \"y\": {\n\n  }\n}");
}

TEST_F(JsonPrint, Scalars) {
	struct Case {
		Variant value;
		const char *text;
	};
	const Case cases[] = {
		{ Variant(), "null" },
		{ true, "true" },
		{ false, "false" },
		{ 1, "1" },
		{ -42, "-42" },
		{ int64_t(INT64_MIN), "-9223372036854775808" },
		{ 1.0, "1" },
		{ 0.5, "0.5" },
		{ 0.1 + 0.2, "0.30000000000000004" },
		{ 123456789.123, "123456789.123" },
		{ 3.14159265, "3.14159265" },
		{ 1e20, "100000000000000000000" },
		{ 0.0000001, "1e-07" },
		{ -0.0000001, "-1e-07" },
		{ -0.0, "-0" },
		{ -1234.5, "-1234.5" },
		{ 0.0078125, "0.0078125" },
		{ 999999999999999.875, "9.9999999999999988e+14" }, // The shorter text reads back one unit off.
		{ 1e15, "1000000000000000" },
		{ NAN, "nan" },
		{ INFINITY, "inf" },
		{ -INFINITY, "-inf" },
		{ "text", "\"text\"" },
		// Everything else is its text form as a JSON string.
		{ Vector2(1, 2), "\"(1, 2)\"" },
		{ NodePath("a/b:c"), "\"a/b:c\"" },
		{ RID(), "\"[RID]\"" },
		{ Variant((Object *)nullptr), "\"[Object:null]\"" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(JSON::print(c.value)), c.text) << c.text;
	}
}

// Every finite number prints as a text that a correctly rounding reader
// takes back to the same double, and so does the engine's own reader for
// all of these (it rounds more than once; the printer picks among the exact
// texts one that it reads back).
TEST_F(JsonPrint, RealsReadBackUnchanged) {
	const double values[] = { 1e-7, 0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-5, 123456.789e3, 1e15 + 0.5, 4503599627370495.5,
		1e15, 9007199254740992.0, -0.0, 0.0078125, 1.2345678901234567e-5, 0.1 + 0.2, 6.02214076e23 / 7 };
	for (double d : values) {
		const String text = JSON::print(d);
		const std::string bytes = u8(text);
		const double exact = strtod(bytes.c_str(), nullptr);
		EXPECT_EQ(memcmp(&exact, &d, sizeof(double)), 0) << bytes;

		Variant back;
		String err;
		int line = 0;
		ASSERT_EQ(JSON::parse(text, back, err, line), OK) << bytes;
		ASSERT_EQ(back.get_type(), Variant::REAL) << bytes;
		const double r = back;
		EXPECT_EQ(memcmp(&r, &d, sizeof(double)), 0) << bytes;
	}
	// Beyond what the engine's reader takes back exactly (it reads the
	// smallest as 0): still exact for other readers.
	const std::pair<double, const char *> extremes[] = { { 5e-324, "5e-324" }, { -2.5e-300, "-2.5e-300" } };
	for (const std::pair<double, const char *> &e : extremes) {
		const std::string bytes = u8(JSON::print(e.first));
		EXPECT_EQ(bytes, e.second);
		EXPECT_EQ(strtod(bytes.c_str(), nullptr), e.first);
	}
}

TEST_F(JsonPrint, PoolArraysOfNumbersAndStringsAreArrays) {
	PoolVector<int> pi;
	pi.push_back(1);
	pi.push_back(-2);
	PoolVector<real_t> pr;
	pr.push_back(0.5);
	pr.push_back(0.1f);
	PoolVector<String> ps;
	ps.push_back("a");
	PoolVector<uint8_t> pb;
	pb.push_back(1);
	pb.push_back(2);
	PoolVector<Vector2> pv;
	pv.push_back(Vector2(1, 2));
	EXPECT_EQ(u8(JSON::print(pi)), "[1,-2]");
	EXPECT_EQ(u8(JSON::print(pr)), "[0.5,0.10000000149011612]"); // 0.1f as a double
	EXPECT_EQ(u8(JSON::print(ps)), "[\"a\"]");
	EXPECT_EQ(u8(JSON::print(pi, " ")), "[\n 1,\n -2\n]");
	// The other pool arrays print as their text form.
	EXPECT_EQ(u8(JSON::print(pb)), "\"[1, 2]\"");
	EXPECT_EQ(u8(JSON::print(pv)), "\"[(1, 2)]\"");
}

TEST_F(JsonPrint, KeysAreTextAndSortByValue) {
	Dictionary d;
	d[5] = "five";
	EXPECT_EQ(u8(JSON::print(d)), "{\"5\":\"five\"}");

	Dictionary ints;
	ints[10] = 1;
	ints[9] = 2;
	EXPECT_EQ(u8(JSON::print(ints)), "{\"10\":1,\"9\":2}");
	EXPECT_EQ(u8(JSON::print(ints, "", true)), "{\"9\":2,\"10\":1}");

	Dictionary strings;
	strings["9"] = 1;
	strings["10"] = 2;
	EXPECT_EQ(u8(JSON::print(strings, "", true)), "{\"10\":2,\"9\":1}");

	// Nested dictionaries sort too; values of different types order by type.
	Dictionary mixed;
	mixed["b"] = strings;
	mixed[1] = true;
	EXPECT_EQ(u8(JSON::print(mixed, "", true)), "{\"1\":true,\"b\":{\"10\":2,\"9\":1}}");
}

// The printer's rule for a real that is not integral: the shortest text
// (std::to_chars) when the engine's reader takes it back, else the first of
// the 17- and 18-digit forms that it takes back, else the shortest.
static std::string reference_real_text(double p_value) {
	char text[64];
	char *end = std::to_chars(text, text + 63, p_value).ptr;
	*end = 0;
	if (String::to_double(text) == p_value) {
		return std::string(text, end);
	}
	for (int precision = 16; precision <= 17; precision++) {
		char other[64];
		char *other_end = std::to_chars(other, other + 63, p_value, std::chars_format::scientific, precision).ptr;
		*other_end = 0;
		if (String::to_double(other) == p_value) {
			return std::string(other, other_end);
		}
	}
	return std::string(text, end);
}

// Reals of a few decimals take a quicker way to their text than the general
// one: the texts are the same, digit for digit, around every edge of it.
TEST_F(JsonPrint, RealTextsMatchTheShortestForm) {
	std::mt19937_64 rng(12345);
	std::vector<double> values = { 0.001, 0.0015, 0.00999, 0.01, 0.1, 0.5, 1.5, 999999999999999.9, 99999999999999.99,
		4503599627370495.5, 0.3, 0.7, 1.0 / 3.0, 2.0 / 3.0, 0.1 + 0.2, 1e-3 - 1e-19, 1234.5678, 9.95, 0.095, 0.0095 };
	for (int k = 1; k <= 16; k++) {
		const double scale = pow(10.0, k);
		for (int i = 0; i < 2000; i++) {
			const int64_t n = int64_t(rng() % 2000000001) - 1000000000;
			values.push_back(double(n) / scale);
			values.push_back(double(int64_t(rng() >> 11)) / scale); // Up to 2^53.
		}
	}
	for (int i = 0; i < 20000; i++) {
		const uint64_t bits = rng();
		double d;
		memcpy(&d, &bits, sizeof(d));
		values.push_back(d);
		values.push_back(double(rng() >> 11) / 9007199254740992.0); // [0, 1)
		values.push_back(float(double(rng() % 100000) / 1000.0));   // Through a float, as stored reals are.
	}
	int checked = 0;
	for (double d : values) {
		if (!isfinite(d) || d == floor(d)) {
			continue;
		}
		ASSERT_EQ(u8(JSON::print(d)), reference_real_text(d)) << checked;
		checked++;
	}
	EXPECT_GT(checked, 100000);
}

// Text beyond ASCII (the whole range a String holds, lone surrogates too) is
// printed as it is, in keys, values and indents alike.
TEST_F(JsonPrint, CharactersBeyondAsciiPassUnchanged) {
	const CharType chars[] = { 0x7F, 0x80, 0xE9, 0xFF, 0x100, 0x20AC, 0xD800, 0xDFFF, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000 };
	String text;
	for (CharType c : chars) {
		text += String::chr(c);
		text += "a";
	}
	const String quoted = "\"" + text + "\"";
	EXPECT_EQ(JSON::print(text), quoted);

	// Beside escapes, and leading.
	const String mixed = String::chr(0x20AC) + "\n" + String::chr(0x80) + "\"";
	EXPECT_EQ(JSON::print(mixed), "\"" + String::chr(0x20AC) + "\\n" + String::chr(0x80) + "\\\"\"");

	Dictionary d;
	d[text] = text;
	d["k"] = mixed;
	const String indent = String::chr(0xE9);
	const String expected = "{\n" + indent + quoted + ": " + quoted + ",\n" + indent + "\"k\": " + JSON::print(mixed) + "\n}";
	EXPECT_EQ(JSON::print(d, indent), expected);

	// Many of them, so that the text outgrows its first buffers.
	Array many;
	String all;
	for (int i = 0; i < 5000; i++) {
		const String s = String::chr(CharType(0x80 + i)) + itos(i);
		many.push_back(s);
		all += (i ? ",\"" : "[\"") + s + "\"";
	}
	all += "]";
	EXPECT_EQ(JSON::print(many), all);
}

TEST_F(JsonPrint, EscapesOnlyItsOwnSet) {
	const String s = S("q\"b\\t\tv\v") + String::chr(1) + S("\xc3\xa9/\b\f\n\r");
	EXPECT_EQ(u8(JSON::print(s)), "\"q\\\"b\\\\t\\tv\\v\x01\xc3\xa9/\\b\\f\\n\\r\"");
	Dictionary d;
	d[S("k\"")] = 1;
	EXPECT_EQ(u8(JSON::print(d)), "{\"k\\\"\":1}");

	// A zero character (which "\u0000" reads as) is escaped, so that the
	// text does not end there for the next reader.
	const CharType with_zero[] = { 'a', 0, 'b' };
	String z;
	z.copy_from_unchecked(with_zero, 3);
	const String printed = JSON::print(z);
	ASSERT_EQ(printed.length(), 10);
	EXPECT_EQ(u8(printed), "\"a\\u0000b\"");
	Variant back;
	String msg;
	int line = 0;
	ASSERT_EQ(JSON::parse(printed, back, msg, line), OK);
	const String back_text = back;
	ASSERT_EQ(back_text.length(), 3);
	EXPECT_EQ(back_text[1], CharType(0));
	EXPECT_EQ(back_text[2], CharType('b'));
}

TEST_F(JsonPrint, ContainersInsideThemselves) {
	Array a;
	a.push_back(a);
	{
		ErrorCapture errors;
		EXPECT_EQ(u8(JSON::print(a)), "[\"[...]\"]");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_markers.has(a.id())\" is true. Returned: \"\\\"[...]\\\"\"");
		EXPECT_EQ(errors.last().message, "Converting circular structure to JSON.");
		EXPECT_EQ(errors.last().function, "_print_var");
		EXPECT_EQ(errors.last().file, "core/io/json.cpp");
	}

	Dictionary d;
	Array inner;
	inner.push_back(d);
	d["self"] = inner;
	{
		ErrorCapture errors;
		EXPECT_EQ(u8(JSON::print(d, "\t")), "{\n\t\"self\": [\n\t\t\"{...}\"\n\t]\n}");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_markers.has(d.id())\" is true. Returned: \"\\\"{...}\\\"\"");
		EXPECT_EQ(errors.last().message, "Converting circular structure to JSON.");
	}

	// Twice side by side is not a cycle.
	Array b;
	b.push_back(1);
	Array twice;
	twice.push_back(b);
	twice.push_back(b);
	{
		ErrorCapture errors;
		EXPECT_EQ(u8(JSON::print(twice)), "[[1],[1]]");
		EXPECT_EQ(errors.count(), 0u);
	}

	a.clear();
	d.clear();
}

// An object whose text changes a dictionary, as a script's text function
// may while the dictionary prints.
class JsonMutatingText : public Object {
	QNCLASS(JsonMutatingText, Object);

public:
	Dictionary target;
	virtual String to_string() override {
		target.clear();
		target["late"] = 1;
		return "obj";
	}
};

// Every kind of value, nested, printed where no code can run (no objects in
// the tree) and where some may (an object beside it): the same bytes.
TEST_F(JsonPrint, TreesWithAndWithoutObjectsPrintAlike) {
	PoolIntArray pi;
	pi.push_back(7);
	PoolStringArray ps;
	ps.push_back(S("p\"s"));
	Dictionary inner;
	inner["x"] = 0.25;
	inner[3] = Variant();
	inner[Vector2(1, 2)] = S("v");
	Array list;
	list.push_back(true);
	list.push_back(int64_t(-5));
	list.push_back(S("caf\xc3\xa9\n"));
	list.push_back(inner);
	list.push_back(Array());
	list.push_back(pi);
	list.push_back(ps);
	Dictionary tree;
	tree["list"] = list;
	tree["empty"] = Dictionary();
	tree["real"] = 1e-7;
	tree["color"] = Color(1, 0, 0);
	tree[S("tab\tkey")] = false;

	const std::string compact = "{\"list\":[true,-5,\"caf\xc3\xa9\\n\",{\"x\":0.25,\"3\":null,\"(1, 2)\":\"v\"},[],[7],[\"p\\\"s\"]],"
	                            "\"empty\":{},\"real\":1e-07,\"color\":\"1,0,0,1\",\"tab\\tkey\":false}";
	EXPECT_EQ(u8(JSON::print(tree)), compact);

	Array with_object;
	with_object.push_back(tree);
	with_object.push_back(Variant((Object *)nullptr));
	EXPECT_EQ(u8(JSON::print(with_object)), "[" + compact + ",\"[Object:null]\"]");

	Array alone;
	alone.push_back(tree);
	const std::string pretty_with = u8(JSON::print(with_object, "  "));
	const std::string tail = ",\n  \"[Object:null]\"\n]";
	ASSERT_GT(pretty_with.size(), tail.size());
	EXPECT_EQ(pretty_with.substr(pretty_with.size() - tail.size()), tail);
	EXPECT_EQ(u8(JSON::print(alone, "  ")), pretty_with.substr(0, pretty_with.size() - tail.size()) + "\n]");
}

// The text of an object may change the dictionaries being printed: they
// print as they were when their printing began.
TEST_F(JsonPrint, DictionariesChangedByAnObjectsTextPrintAsTheyWere) {
	JsonMutatingText *object = memnew(JsonMutatingText);
	Dictionary outer;
	Dictionary inner;
	inner["o"] = object;
	inner["after"] = S("kept");
	outer["first"] = inner;
	outer["second"] = 2;
	object->target = outer;
	EXPECT_EQ(u8(JSON::print(outer)), "{\"first\":{\"o\":\"obj\",\"after\":\"kept\"},\"second\":2}");
	EXPECT_EQ(u8(JSON::print(outer)), "{\"late\":1}");

	// Its own dictionary too.
	object->target = inner;
	inner["o"] = object;
	inner["after"] = S("kept");
	EXPECT_EQ(u8(JSON::print(inner)), "{\"o\":\"obj\",\"after\":\"kept\"}");
	object->target = Dictionary();
	memdelete(object);
}

// --- parsing ---

struct Parsed {
	Error err = FAILED;
	Variant value;
	std::string msg;
	int line = -1;
};

Parsed parse(const String &p_text, const Variant &p_initial = Variant("before"), const String &p_initial_msg = "untouched") {
	Parsed p;
	p.value = p_initial;
	String msg = p_initial_msg;
	p.err = JSON::parse(p_text, p.value, msg, p.line);
	p.msg = u8(msg);
	return p;
}

TEST_F(JsonParse, ValuesAndTheirTypes) {
	Parsed p = parse("1");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(p.value.get_type(), Variant::REAL);
	EXPECT_EQ(double(p.value), 1.0);
	EXPECT_EQ(p.msg, "untouched");
	EXPECT_EQ(p.line, 0);

	struct Case {
		const char *text;
		double number;
	};
	const Case numbers[] = {
		{ "007", 7 },
		{ "1.", 1 },
		{ "-.5", -0.5 },
		{ "-12.25e2", -1225 },
		{ "1E-2", 0.01 },
		{ "  \t\r\x01 42 \x1f ", 42 },
	};
	for (const Case &c : numbers) {
		p = parse(c.text);
		ASSERT_EQ(p.err, OK) << c.text;
		EXPECT_EQ(p.value.get_type(), Variant::REAL);
		EXPECT_DOUBLE_EQ(double(p.value), c.number) << c.text;
	}

	EXPECT_EQ(parse("true").value, Variant(true));
	EXPECT_EQ(parse("false").value, Variant(false));
	p = parse("null");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(p.value.get_type(), Variant::NIL);

	p = parse(S("{\"a\": [1, \"x\", {}, [], null], \"b\": {\"c\": true}}"));
	ASSERT_EQ(p.err, OK);
	const Dictionary d = p.value;
	ASSERT_EQ(d.size(), 2);
	EXPECT_EQ(d.get_key_at_index(0), Variant("a"));
	const Array a = d["a"];
	ASSERT_EQ(a.size(), 5);
	EXPECT_EQ(a[0], Variant(1.0));
	EXPECT_EQ(a[1], Variant("x"));
	EXPECT_EQ(a[2].get_type(), Variant::DICTIONARY);
	EXPECT_EQ(a[3].get_type(), Variant::ARRAY);
	EXPECT_EQ(a[4].get_type(), Variant::NIL);
	EXPECT_EQ(Dictionary(d["b"])["c"], Variant(true));

	// Many short texts, repeated and not: each value keeps its own text.
	String many = "[";
	for (int i = 0; i < 2000; i++) {
		many += "\"s" + itos(i % 700) + "\",";
	}
	many += "\"\"]";
	p = parse(many);
	ASSERT_EQ(p.err, OK);
	const Array texts = p.value;
	ASSERT_EQ(texts.size(), 2001);
	for (int i = 0; i < 2000; i++) {
		ASSERT_EQ(u8(texts[i]), "s" + std::to_string(i % 700)) << i;
	}
	EXPECT_EQ(u8(texts[2000]), "");

	// Trailing commas are accepted; a repeated key keeps its place and takes
	// the later value.
	EXPECT_EQ(Array(parse("[1,]").value).size(), 1);
	EXPECT_EQ(Dictionary(parse("{\"a\":1,}").value).size(), 1);
	p = parse("{\"a\":1,\"b\":3,\"a\":2}");
	ASSERT_EQ(p.err, OK);
	const Dictionary twice = p.value;
	ASSERT_EQ(twice.size(), 2);
	EXPECT_EQ(twice.get_key_at_index(0), Variant("a"));
	EXPECT_EQ(twice["a"], Variant(2.0));
}

TEST_F(JsonParse, StringEscapes) {
	struct Case {
		const char *text;
		String expected;
	};
	const Case cases[] = {
		{ "\"\\u00e9\\v\\q\"", S("\xc3\xa9vq") },
		{ "\"\\b\\f\\n\\r\\t\\\"\\\\\\/\"", S("\b\f\n\r\t\"\\/") },
		{ "\"\\u00C9\\u0041\"", S("\xc3\x89"
		                          "A") },
		{ "\"\"", String() },
		{ "\"a\nb\tc\x01\"", S("a\nb\tc\x01") },
		{ "\"\xe2\x82\xac\"", S("\xe2\x82\xac") },
	};
	for (const Case &c : cases) {
		const Parsed p = parse(S(c.text));
		ASSERT_EQ(p.err, OK) << c.text;
		EXPECT_EQ(p.value.get_type(), Variant::STRING);
		EXPECT_EQ(u8(p.value), u8(c.expected)) << c.text;
	}

	// Surrogate escapes are kept as two characters, not combined.
	const Parsed pair = parse("\"\\ud83d\\ude00\"");
	ASSERT_EQ(pair.err, OK);
	const String s = pair.value;
	ASSERT_EQ(s.length(), 2);
	EXPECT_EQ(s[0], CharType(0xD83D));
	EXPECT_EQ(s[1], CharType(0xDE00));
}

TEST_F(JsonParse, ErrorsWithTheirTextsAndLines) {
	struct Case {
		const char *text;
		const char *msg;
		int line;
	};
	const Case cases[] = {
		{ "   ", "Expected value, got EOF.", 0 },
		{ "]", "Expected value, got ']'.", 0 },
		{ "}", "Expected value, got '}'.", 0 },
		{ ":", "Expected value, got ':'.", 0 },
		{ "[,1]", "Expected value, got ','.", 0 },
		{ "[1 2]", "Expected ','", 0 },
		{ "{\"a\" 1}", "Expected ':'", 0 },
		{ "{1:2}", "Expected key", 0 },
		{ "{\"a\":1 \"b\":2}", "Expected '}' or ','", 0 },
		{ "[1", "Expected ']'", 0 },
		{ "{\"a\":1", "Expected '}'", 0 },
		{ "{\"a\":", "Expected '}'", 0 },
		{ "[1, ", "Expected value, got EOF.", 0 },
		{ "+1", "Unexpected character.", 0 },
		{ ".5", "Unexpected character.", 0 },
		{ "'a'", "Unexpected character.", 0 },
		{ "tru", "Expected 'true','false' or 'null', got 'tru'.", 0 },
		{ "True", "Expected 'true','false' or 'null', got 'True'.", 0 },
		{ "[nul]", "Expected 'true','false' or 'null', got 'nul'.", 0 },
		{ "\"\\u12\"", "Malformed hex constant in string", 0 },
		{ "\"\\u12", "Unterminated String", 0 },
		{ "\"abc", "Unterminated String", 0 },
		{ "\"abc\\", "Unterminated String", 0 },
		{ "[\n1,\n!]", "Unexpected character.", 2 },
		{ "[\"a\nb\",\n!]", "Unexpected character.", 2 },
		{ "\n\n\n{\"k\" 1}", "Expected ':'", 3 },
		// Inside a container a lone minus sign is the number -0 that never
		// moves on.
		{ "[-]", "Expected ','", 0 },
		{ "[-a]", "Expected ','", 0 },
	};
	for (const Case &c : cases) {
		const Parsed p = parse(S(c.text));
		EXPECT_EQ(p.err, ERR_PARSE_ERROR) << c.text;
		EXPECT_EQ(p.msg, c.msg) << c.text;
		EXPECT_EQ(p.line, c.line) << c.text;
		// The target keeps what it held.
		EXPECT_EQ(p.value, Variant("before")) << c.text;
	}

	// The empty text fails without a message.
	const Parsed empty = parse(String());
	EXPECT_EQ(empty.err, ERR_PARSE_ERROR);
	EXPECT_EQ(empty.msg, "untouched");
	EXPECT_EQ(empty.line, 0);
	EXPECT_EQ(empty.value, Variant("before"));
}

TEST_F(JsonParse, TextAfterTheValueResetsTheTarget) {
	// Whatever follows a complete value, even a token that cannot be read,
	// is reported as "Expected 'EOF'".
	for (const char *text : { "1 2", "1e", "true1", "-", "-a", "[] x", "{}{}", "1.2.3", "null !" }) {
		const Parsed p = parse(S(text));
		EXPECT_EQ(p.err, ERR_PARSE_ERROR) << text;
		EXPECT_EQ(p.msg, "Expected 'EOF'") << text;
		EXPECT_EQ(p.value.get_type(), Variant::NIL) << text;
	}
	// Line breaks passed before the stray text count.
	const Parsed p = parse("1\n\n2");
	EXPECT_EQ(p.line, 2);

	// Only white space after the value is fine.
	const Parsed ws = parse("[1]\n\t ");
	EXPECT_EQ(ws.err, OK);
	EXPECT_EQ(ws.line, 1);
}

TEST_F(JsonParse, NestingIsBoundedWithoutExhaustingTheStack) {
	const int limit = JSON::MAX_NESTING_DEPTH;
	EXPECT_EQ(limit, 512);
	String ok;
	for (int i = 0; i < limit; i++) {
		ok += "[";
	}
	for (int i = 0; i < limit; i++) {
		ok += "]";
	}
	EXPECT_EQ(parse(ok).err, OK);

	for (const char *open : { "[", "{\"k\":", "[{\"a\":" }) {
		String deep;
		for (int i = 0; i < 100000; i++) {
			deep += open;
		}
		const Parsed p = parse(deep);
		EXPECT_EQ(p.err, ERR_PARSE_ERROR) << open;
		EXPECT_EQ(p.msg, "Values nested more than 512 levels deep.") << open;
		EXPECT_EQ(p.value, Variant("before"));
	}
	String one_more = "[" + ok + "]";
	EXPECT_EQ(parse(one_more).msg, "Values nested more than 512 levels deep.");
}

TEST_F(JsonParse, PrintedTextReadsBack) {
	Dictionary d;
	d["name"] = S("caf\xc3\xa9 \"quoted\"\n\\ \x01");
	d["list"] = dict_a12()["a"];
	d["nested"] = dict_a12();
	d["real"] = -2.5;
	d["flag"] = false;
	d["none"] = Variant();
	for (const char *indent : { "", "\t", "    " }) {
		const String text = JSON::print(d, indent);
		const Parsed p = parse(text);
		ASSERT_EQ(p.err, OK) << u8(text);
		// Numbers come back as reals.
		EXPECT_EQ(u8(JSON::print(p.value, indent)), u8(text));
		EXPECT_EQ(Dictionary(p.value)["name"], d["name"]);
	}
}

// --- script-facing side ---

class JsonScript : public JsonTest {
protected:
	static void SetUpTestSuite() {
		JsonTest::SetUpTestSuite();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<JSONParseResult>();
			ClassDB::register_class<_JSON>();
		}
	}
};

TEST_F(JsonScript, BindsOfTheSingleton) {
	MethodBind *print = ClassDB::get_method("_JSON", "print");
	MethodBind *parse_bind = ClassDB::get_method("_JSON", "parse");
	ASSERT_TRUE(print && parse_bind);
	ASSERT_EQ(print->get_argument_count(), 3);
	EXPECT_EQ(print->get_argument_info(0).name, "value");
	EXPECT_EQ(print->get_argument_info(1).name, "indent");
	EXPECT_EQ(print->get_argument_info(2).name, "sort_keys");
	EXPECT_EQ(print->get_default_argument(1), Variant(""));
	EXPECT_EQ(print->get_default_argument(2), Variant(false));
	EXPECT_EQ(print->get_return_info().type, Variant::STRING);
	ASSERT_EQ(parse_bind->get_argument_count(), 1);
	EXPECT_EQ(parse_bind->get_argument_info(0).name, "json");
	const PropertyInfo ret = parse_bind->get_return_info();
	EXPECT_EQ(ret.type, Variant::OBJECT);
	EXPECT_EQ(ret.hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(ret.hint_string, "JSONParseResult");

	_JSON *json = memnew(_JSON);
	EXPECT_EQ(_JSON::get_singleton(), json);
	// Called the way scripts call it: the defaults fill the missing
	// arguments.
	const Variant value = dict_a12();
	const Variant *args[] = { &value };
	Variant::CallError ce;
	const Variant text = print->call(json, args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(u8(text), "{\"a\":[1,2]}");
	memdelete(json);
	EXPECT_EQ(_JSON::get_singleton(), nullptr);
}

TEST_F(JsonScript, ParseResultFieldsAndProperties) {
	List<PropertyInfo> props;
	ClassDB::get_property_list("JSONParseResult", &props, true);
	struct Expected {
		const char *name;
		Variant::Type type;
		const char *hint_string;
		uint32_t usage;
	};
	const Expected expected[] = {
		// An int holding an "Error" code, never an object.
		{ "error", Variant::INT, "Error", 262144 },
		{ "error_string", Variant::STRING, "", 7 },
		{ "error_line", Variant::INT, "", 7 },
		{ "result", Variant::NIL, "", 524288 },
	};
	ASSERT_EQ(props.size(), 4);
	int i = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next(), i++) {
		EXPECT_EQ(E->get().name, expected[i].name);
		EXPECT_EQ(E->get().type, expected[i].type);
		EXPECT_EQ(E->get().hint, PROPERTY_HINT_NONE);
		EXPECT_EQ(E->get().hint_string, expected[i].hint_string);
		EXPECT_EQ(E->get().usage, expected[i].usage);
	}
	const char *const methods[] = { "get_error", "get_error_string", "get_error_line", "get_result", "set_error", "set_error_string", "set_error_line", "set_result" };
	for (const char *m : methods) {
		EXPECT_TRUE(ClassDB::has_method("JSONParseResult", m, true)) << m;
	}
	EXPECT_EQ(ClassDB::get_method("JSONParseResult", "set_error")->get_argument_info(0).name, "error");

	// A fresh record, filled by hand as a script may.
	Ref<JSONParseResult> r;
	r.instance();
	EXPECT_EQ(r->get_error_line(), -1);
	EXPECT_EQ(r->get_result().get_type(), Variant::NIL);
	EXPECT_TRUE(r->get_error_string().empty());
	EXPECT_TRUE(ClassDB::set_property(r.ptr(), "error", int(ERR_PARSE_ERROR)));
	Variant error;
	EXPECT_TRUE(ClassDB::get_property(r.ptr(), "error", error));
	EXPECT_EQ(error.get_type(), Variant::INT); // The integer code, despite the declared type.
	EXPECT_EQ(int(error), 43);
}

TEST_F(JsonScript, ParseReportsTheOutcomeTwice) {
	_JSON *json = memnew(_JSON);
	{
		ErrorCapture errors;
		const Ref<JSONParseResult> ok = json->parse("[1,\n2]\n");
		ASSERT_TRUE(ok.is_valid());
		EXPECT_EQ(ok->get_error(), OK);
		EXPECT_EQ(ok->get_error_line(), 2); // Every line break of the text.
		EXPECT_TRUE(ok->get_error_string().empty());
		EXPECT_EQ(u8(JSON::print(ok->get_result())), "[1,2]");
		EXPECT_EQ(errors.count(), 0u);
	}
	struct Case {
		const char *text;
		const char *message;
		const char *error_string;
		int line;
	};
	const Case cases[] = {
		{ "[1,\n\n!]", "Error parsing JSON at line 2: Unexpected character.", "Unexpected character.", 2 },
		{ "1 2", "Error parsing JSON at line 0: Expected 'EOF'", "Expected 'EOF'", 0 },
		{ "", "Error parsing JSON at line 0: ", "", 0 },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		const Ref<JSONParseResult> r = json->parse(c.text);
		ASSERT_TRUE(r.is_valid());
		EXPECT_EQ(r->get_error(), ERR_PARSE_ERROR);
		EXPECT_EQ(u8(r->get_error_string()), c.error_string);
		EXPECT_EQ(r->get_error_line(), c.line);
		EXPECT_EQ(r->get_result().get_type(), Variant::NIL);
		ASSERT_EQ(errors.count(), 1u) << c.text;
		EXPECT_EQ(errors.last().error, c.message);
		EXPECT_EQ(errors.last().function, "parse");
		EXPECT_EQ(errors.last().file, "core/bind/core_bind.cpp");
	}
	memdelete(json);
}

// Dictionaries inside dictionaries print their entries in order (or sorted)
// at every level, and a cycle is found however deep it closes.
TEST_F(JsonPrint, DeepNestingKeepsEntriesAndFindsCycles) {
	Dictionary root;
	Dictionary level = root;
	std::string plain;
	std::string sorted;
	const int depth = 40;
	for (int i = 0; i < depth; i++) {
		level["b"] = i;
		level["a"] = String("x") + itos(i);
		Dictionary child;
		if (i + 1 < depth) {
			level["child"] = child;
		}
		plain += "{\"b\":" + std::to_string(i) + ",\"a\":\"x" + std::to_string(i) + "\"" + (i + 1 < depth ? ",\"child\":" : "");
		sorted += "{\"a\":\"x" + std::to_string(i) + "\",\"b\":" + std::to_string(i) + (i + 1 < depth ? ",\"child\":" : "");
		level = child;
	}
	plain += std::string(depth, '}');
	sorted += std::string(depth, '}');
	EXPECT_EQ(u8(JSON::print(root)), plain);
	EXPECT_EQ(u8(JSON::print(root, "", true)), sorted);

	// A chain of 30 arrays whose innermost holds the outermost.
	Array outer;
	Array a = outer;
	for (int i = 0; i < 29; i++) {
		Array next;
		a.push_back(next);
		a = next;
	}
	a.push_back(outer);
	{
		ErrorCapture errors;
		EXPECT_EQ(u8(JSON::print(outer)), std::string(30, '[') + "\"[...]\"" + std::string(30, ']'));
		EXPECT_EQ(errors.count(), 1u);
	}
	a.clear();
}

// Short texts are shared through a cache during one parse: many distinct
// keys, texts that land on one cache slot, and longer texts must all come
// back as written.
TEST_F(JsonParse, ManyDistinctKeysAndTexts) {
	std::string text = "{";
	const int count = 3000;
	for (int i = 0; i < count; i++) {
		if (i) {
			text += ",";
		}
		// Keys of one length differing in one place, so that many share a
		// hash slot; values alternate between a repeated and a unique text.
		const std::string key = "key_" + std::to_string(100000 + i);
		const std::string value = (i % 2) ? "same" : std::string(i % 40, 'v') + std::to_string(i);
		text += "\"" + key + "\":[\"" + value + "\",\"\",true,null,false," + std::to_string(i) + "]";
	}
	text += "}";
	Parsed p = parse(S(text.c_str()));
	ASSERT_EQ(p.err, OK) << p.msg;
	const Dictionary d = p.value;
	ASSERT_EQ(d.size(), count);
	for (int i = 0; i < count; i++) {
		const std::string key = "key_" + std::to_string(100000 + i);
		ASSERT_EQ(u8(d.get_key_at_index(i)), key);
		const Variant *v = d.getptr(String(key.c_str()));
		ASSERT_NE(v, nullptr) << key;
		const Array a = *v;
		ASSERT_EQ(a.size(), 6);
		const std::string value = (i % 2) ? "same" : std::string(i % 40, 'v') + std::to_string(i);
		EXPECT_EQ(u8(a[0]), value);
		EXPECT_EQ(a[0].get_type(), Variant::STRING);
		EXPECT_EQ(u8(a[1]), "");
		EXPECT_EQ(a[2], Variant(true));
		EXPECT_EQ(a[3].get_type(), Variant::NIL);
		EXPECT_EQ(a[4], Variant(false));
		EXPECT_EQ(a[5].get_type(), Variant::REAL);
		EXPECT_EQ(double(a[5]), double(i));
	}
	// Words next to one another and the unknown ones.
	p = parse("[nul]");
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.msg, "Expected 'true','false' or 'null', got 'nul'.");
	p = parse("[falsey]");
	EXPECT_EQ(p.msg, "Expected 'true','false' or 'null', got 'falsey'.");
	EXPECT_EQ(p.value, Variant("before"));
}

} // namespace
