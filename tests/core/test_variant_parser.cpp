#include "core/variant_parser.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/variant_writer.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

String S(const char *p_utf8) {
	return String::utf8(p_utf8);
}

// --- classes for the Object( ... ) form and the writer ---

class VpWidget : public Object {
	QNCLASS(VpWidget, Object);

public:
	int size = 0;
	String label;
	int hidden = 7;

	void set_size(int p_size) { size = p_size; }
	int get_size() const { return size; }
	void set_label(const String &p_label) { label = p_label; }
	String get_label() const { return label; }
	void set_hidden(int p_hidden) { hidden = p_hidden; }
	int get_hidden() const { return hidden; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_size", "size"), &VpWidget::set_size);
		ClassDB::bind_method(D_METHOD("get_size"), &VpWidget::get_size);
		ClassDB::bind_method(D_METHOD("set_label", "label"), &VpWidget::set_label);
		ClassDB::bind_method(D_METHOD("get_label"), &VpWidget::get_label);
		ClassDB::bind_method(D_METHOD("set_hidden", "hidden"), &VpWidget::set_hidden);
		ClassDB::bind_method(D_METHOD("get_hidden"), &VpWidget::get_hidden);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "size"), "set_size", "get_size");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "label"), "set_label", "get_label");
		// Shown in the editor but not stored: the writer leaves it out.
		ADD_PROPERTY(PropertyInfo(Variant::INT, "hidden", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_hidden", "get_hidden");
	}
};

class VpGadget : public VpWidget {
	QNCLASS(VpGadget, VpWidget);

public:
	Variant payload;

	void set_payload(const Variant &p_payload) { payload = p_payload; }
	Variant get_payload() const { return payload; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_payload", "payload"), &VpGadget::set_payload);
		ClassDB::bind_method(D_METHOD("get_payload"), &VpGadget::get_payload);
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "payload", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_SCRIPT_VARIABLE), "set_payload", "get_payload");
	}
};

class VpShared : public Reference {
	QNCLASS(VpShared, Reference);

public:
	int value = 0;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &VpShared::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &VpShared::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

void ensure_registered() {
	static bool done = false;
	if (!done) {
		done = true;
		ClassDB::register_class<VpWidget>();
		ClassDB::register_class<VpGadget>();
		ClassDB::register_class<VpShared>();
	}
}

// --- helpers ---

struct Parsed {
	Error err = OK;
	Variant value;
	std::string msg;
	int line = 1;
};

Parsed parse_text(const String &p_text, VariantParser::ResourceParser *p_res = nullptr) {
	VariantParser::StreamString ss(p_text);
	Parsed p;
	String err;
	p.err = VariantParser::parse(&ss, p.value, err, p.line, p_res);
	p.msg = u8(err);
	return p;
}

Parsed parse_text(const char *p_text, VariantParser::ResourceParser *p_res = nullptr) {
	return parse_text(S(p_text), p_res);
}

std::string written(const Variant &p_value) {
	String s;
	EXPECT_EQ(VariantWriter::write_to_string(p_value, s), OK);
	return u8(s);
}

std::vector<VariantParser::TokenKind> token_kinds(const String &p_text, std::vector<Variant> *r_values = nullptr) {
	VariantParser::StreamString ss(p_text);
	std::vector<VariantParser::TokenKind> kinds;
	int line = 1;
	String err;
	for (int guard = 0; guard < 64; guard++) {
		VariantParser::Token t;
		VariantParser::get_token(&ss, t, line, err);
		kinds.push_back(t.kind);
		if (r_values) {
			r_values->push_back(t.value);
		}
		if (t.kind == VariantParser::TT_EOF || t.kind == VariantParser::TT_ERROR) {
			break;
		}
	}
	return kinds;
}

class TempDir {
public:
	std::string path;
	TempDir() {
		path = make_temp_dir("quarn_variant_parser");
	}
	~TempDir() {
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}
	String file(const char *p_name, const std::string &p_bytes) const {
		const std::string full = path + "/" + p_name;
		FILE *f = fopen(full.c_str(), "wb");
		if (f) {
			fwrite(p_bytes.data(), 1, p_bytes.size(), f);
			fclose(f);
		}
		return String::utf8(full.c_str());
	}
};

using VP = VariantParser;

// Class and property names are interned names: the name table must be up.
class VpTest : public ::testing::Test {};

using VariantParserStream = VpTest;
using VariantParserTokens = VpTest;
using VariantParserValues = VpTest;
using VariantParserForms = VpTest;
using VariantParserTags = VpTest;
using VariantParserLines = VpTest;
using VariantWriterTest = VpTest;
using VariantTextRoundTrip = VpTest;

} // namespace

// --- streams ---

TEST_F(VariantParserStream, StringStreamReportsTheEndAfterTheTerminatingZero) {
	VP::StreamString ss(S("ab"));
	EXPECT_EQ(ss.get_char(), 'a');
	EXPECT_EQ(ss.get_char(), 'b');
	EXPECT_FALSE(ss.is_eof());
	EXPECT_EQ(ss.get_char(), 0);
	EXPECT_TRUE(ss.is_eof());
	EXPECT_EQ(ss.get_char(), 0);
	EXPECT_TRUE(ss.is_eof());
	EXPECT_EQ(ss.position, 3); // Does not advance past the terminator.
	EXPECT_FALSE(ss.is_utf8());
	EXPECT_EQ(ss.pushed_back, 0);
}

TEST_F(VariantParserStream, FileStreamGivesBytesAndTheFileEnd) {
	TestOS os;
	FileAccessUnix::make_default_unix();
	TempDir dir;
	const String path = dir.file("bytes.txt", "a\xc3\xa9");
	Error err = OK;
	FileAccess *f = FileAccess::open(path, FileAccess::READ, &err);
	ASSERT_EQ(err, OK);
	VP::StreamFile sf(f);
	EXPECT_TRUE(sf.is_utf8());
	EXPECT_EQ(sf.get_char(), 'a');
	EXPECT_EQ(sf.get_char(), 0xC3);
	EXPECT_EQ(sf.get_char(), 0xA9);
	EXPECT_FALSE(sf.is_eof());
	EXPECT_EQ(sf.get_char(), 0);
	EXPECT_TRUE(sf.is_eof());
	memdelete(f);
}

// --- tokenizer ---

TEST_F(VariantParserTokens, KindsOfEachToken) {
	const std::vector<VP::TokenKind> expected = {
		VP::TT_CURLY_OPEN, VP::TT_CURLY_CLOSE, VP::TT_SQUARE_OPEN, VP::TT_SQUARE_CLOSE,
		VP::TT_PAREN_OPEN, VP::TT_PAREN_CLOSE, VP::TT_IDENTIFIER, VP::TT_STRING, VP::TT_NUMBER,
		VP::TT_COLOR, VP::TT_COLON, VP::TT_COMMA, VP::TT_PERIOD, VP::TT_EQUAL, VP::TT_EOF
	};
	EXPECT_EQ(token_kinds(S("{}[]() _a1 \"s\" 12 #fff : , . =")), expected);
	EXPECT_STREQ(VP::tk_name[VP::TT_SQUARE_CLOSE], "']'");
	EXPECT_STREQ(VP::tk_name[VP::TT_ERROR], "ERROR");
	EXPECT_STREQ(VP::tk_name[VP::TT_EOF], "EOF");
}

TEST_F(VariantParserTokens, Numbers) {
	struct Case {
		const char *text;
		std::vector<VP::TokenKind> kinds;
		Variant first;
	};
	const Case cases[] = {
		{ "1", { VP::TT_NUMBER, VP::TT_EOF }, Variant(int64_t(1)) },
		{ "1.0", { VP::TT_NUMBER, VP::TT_EOF }, Variant(1.0) },
		{ "5.", { VP::TT_NUMBER, VP::TT_EOF }, Variant(5.0) },
		{ "1e3", { VP::TT_NUMBER, VP::TT_EOF }, Variant(1000.0) },
		{ "1e+3", { VP::TT_NUMBER, VP::TT_EOF }, Variant(1000.0) },
		{ "-2.5e-3", { VP::TT_NUMBER, VP::TT_EOF }, Variant(-2.5e-3) },
		{ "-", { VP::TT_NUMBER, VP::TT_EOF }, Variant(int64_t(0)) },
		{ "-17", { VP::TT_NUMBER, VP::TT_EOF }, Variant(int64_t(-17)) },
		{ "9007199254740993", { VP::TT_NUMBER, VP::TT_EOF }, Variant(int64_t(9007199254740993LL)) },
		// Only a lower-case e marks an exponent.
		{ "1E3", { VP::TT_NUMBER, VP::TT_IDENTIFIER, VP::TT_EOF }, Variant(int64_t(1)) },
		{ ".5", { VP::TT_PERIOD, VP::TT_NUMBER, VP::TT_EOF }, Variant() },
		{ "-inf", { VP::TT_NUMBER, VP::TT_IDENTIFIER, VP::TT_EOF }, Variant(int64_t(0)) },
		{ "1e+-2", { VP::TT_NUMBER, VP::TT_NUMBER, VP::TT_EOF }, Variant(1.0) },
		{ "3,4", { VP::TT_NUMBER, VP::TT_COMMA, VP::TT_NUMBER, VP::TT_EOF }, Variant(int64_t(3)) },
	};
	for (const Case &c : cases) {
		std::vector<Variant> values;
		EXPECT_EQ(token_kinds(S(c.text), &values), c.kinds) << c.text;
		if (c.first.get_type() != Variant::NIL) {
			EXPECT_TRUE(values[0] == c.first) << c.text << " gave " << u8(values[0]);
		}
	}
}

TEST_F(VariantParserTokens, StringLiteralsAndTheirEscapes) {
	struct Case {
		const char *text;
		String expected;
	};
	const Case cases[] = {
		{ "\"a\\qb\"", S("aqb") },
		{ "\"\\u0041\"", S("A") },
		{ "\"\\u00e9\\u20AC\"", S("\xc3\xa9\xe2\x82\xac") },
		{ "\"\\b\\t\\n\\f\\r\"", S("\b\t\n\f\r") },
		{ "\"\\\"\\\\\\'\\a\\v\\0\"", S("\"\\'av0") },
		{ "\"\"", String() },
	};
	for (const Case &c : cases) {
		std::vector<Variant> values;
		EXPECT_EQ(token_kinds(S(c.text), &values), (std::vector<VP::TokenKind>{ VP::TT_STRING, VP::TT_EOF })) << c.text;
		EXPECT_EQ(u8(values[0]), u8(c.expected)) << c.text;
	}
}

TEST_F(VariantParserTokens, LexicalErrors) {
	struct Case {
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{ "\"abc", "Unterminated String" },
		{ "\"abc\\", "Unterminated String" },
		{ "\"\\u00", "Unterminated String" },
		{ "\"\\u41\"", "Malformed hex constant in string" },
		{ "\"\\u00g0\"", "Malformed hex constant in string" },
		{ "~", "Unexpected character." },
		{ "@", "Unexpected character." },
		{ "\xc3\xa9", "Unexpected character." },
	};
	for (const Case &c : cases) {
		VP::StreamString ss(S(c.text));
		VP::Token t;
		int line = 1;
		String err;
		EXPECT_EQ(VP::get_token(&ss, t, line, err), ERR_PARSE_ERROR) << c.text;
		EXPECT_EQ(t.kind, VP::TT_ERROR) << c.text;
		EXPECT_EQ(u8(err), c.message) << c.text;
	}
}

TEST_F(VariantParserTokens, LineFeedsAreCountedWhereverTheyAreConsumed) {
	// White space, a comment, a string holding a line feed and an escaped
	// line feed: four line feeds before the final number.
	VP::StreamString ss(S("\r\n; comment\n\"a\nb\\\n\" 7"));
	int line = 10;
	String err;
	VP::Token t;
	EXPECT_EQ(VP::get_token(&ss, t, line, err), OK);
	EXPECT_EQ(t.kind, VP::TT_STRING);
	EXPECT_EQ(u8(t.value), "a\nb\n");
	EXPECT_EQ(VP::get_token(&ss, t, line, err), OK);
	EXPECT_EQ(t.kind, VP::TT_NUMBER);
	EXPECT_EQ(line, 14);
}

TEST_F(VariantParserTokens, NulCharacterAndCommentsEndTheInput) {
	String with_nul;
	with_nul.resize(6); // "1 ", a NUL, " 2" and the terminator.
	const CharType chars[] = { '1', ' ', 0, ' ', '2', 0 };
	for (int i = 0; i < 6; i++) {
		with_nul.set(i, chars[i]);
	}
	ASSERT_EQ(with_nul.length(), 5);
	EXPECT_EQ(token_kinds(with_nul), (std::vector<VP::TokenKind>{ VP::TT_NUMBER, VP::TT_EOF }));
	EXPECT_EQ(token_kinds(S("1 ; rest of the line")), (std::vector<VP::TokenKind>{ VP::TT_NUMBER, VP::TT_EOF }));
}

TEST_F(VariantParserTokens, Colours) {
	struct Case {
		const char *text;
		Color expected;
	};
	const Case cases[] = {
		{ "#ff0000 ", Color(1, 0, 0, 1) },
		{ "#f00 ", Color(1, 0, 0, 1) },
		{ "#80ff0000 ", Color(1, 0, 0, 128 / 255.0f) },
		// At the very end of the input the colour is still read.
		{ "#00ff00", Color(0, 1, 0, 1) },
	};
	for (const Case &c : cases) {
		const Parsed p = parse_text(c.text);
		EXPECT_EQ(p.err, OK) << c.text;
		EXPECT_TRUE(p.value == Variant(c.expected)) << c.text << " gave " << u8(p.value);
	}

	// A malformed code is reported by the colour parser and does not fail.
	ErrorCapture errors;
	const Parsed p = parse_text("#12");
	EXPECT_EQ(p.err, OK);
	EXPECT_TRUE(p.value == Variant(Color()));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Invalid color code: #12.");
}

// --- values ---

TEST_F(VariantParserValues, KeywordsAndScalars) {
	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "true", Variant(true) },
		{ "false", Variant(false) },
		{ "null", Variant() },
		{ "nil", Variant() },
		{ "inf", Variant(INFINITY) },
		{ "inf_neg", Variant(-INFINITY) },
		{ "42", Variant(int64_t(42)) },
		{ "\"text\"", Variant("text") },
		{ "  \n 3.5 rest", Variant(3.5) },
	};
	for (const Case &c : cases) {
		const Parsed p = parse_text(c.text);
		EXPECT_EQ(p.err, OK) << c.text;
		EXPECT_EQ(p.value.get_type(), c.expected.get_type()) << c.text;
		EXPECT_TRUE(p.value == c.expected) << c.text;
	}
	const Parsed n = parse_text("nan");
	EXPECT_EQ(n.value.get_type(), Variant::REAL);
	EXPECT_TRUE(isnan(double(n.value)));
}

TEST_F(VariantParserValues, EmptyInputIsTheEndOfFile) {
	for (const char *text : { "", "   \n\t ", "; only a comment" }) {
		const Parsed p = parse_text(text);
		EXPECT_EQ(p.err, ERR_FILE_EOF) << text;
		EXPECT_EQ(p.msg, "") << text;
	}
}

TEST_F(VariantParserValues, ArraysAndDictionaries) {
	Parsed p = parse_text("[ 1, \"two\", [ ], { }, ]");
	ASSERT_EQ(p.err, OK);
	Array a = p.value;
	ASSERT_EQ(a.size(), 4);
	EXPECT_TRUE(a[0] == Variant(int64_t(1)));
	EXPECT_TRUE(a[1] == Variant("two"));
	EXPECT_EQ(Array(a[2]).size(), 0);
	EXPECT_EQ(Dictionary(a[3]).size(), 0);

	// Any value may be a key; a repeated key overwrites; the text's order is
	// kept.
	p = parse_text("{ \"b\": 1, [ 1 ]: Vector2( 1, 2 ), 5: null, \"b\": 3, }");
	ASSERT_EQ(p.err, OK);
	Dictionary d = p.value;
	ASSERT_EQ(d.size(), 3);
	EXPECT_TRUE(d.get_key_at_index(0) == Variant("b"));
	EXPECT_TRUE(d[Variant("b")] == Variant(int64_t(3)));
	EXPECT_EQ(d.get_key_at_index(1).get_type(), Variant::ARRAY);
	EXPECT_TRUE(d.get_value_at_index(1) == Variant(Vector2(1, 2)));
	EXPECT_EQ(d[Variant(int64_t(5))].get_type(), Variant::NIL);
}

TEST_F(VariantParserValues, ErrorsWithTheirTextsCodesAndLines) {
	struct Case {
		const char *text;
		Error err;
		const char *message;
		int line;
	};
	const Case cases[] = {
		{ ".5", ERR_PARSE_ERROR, "Expected value, got '.'.", 1 },
		{ "]", ERR_PARSE_ERROR, "Expected value, got ']'.", 1 },
		{ "True", ERR_PARSE_ERROR, "Unexpected identifier: 'True'.", 1 },
		{ "[ , ]", ERR_PARSE_ERROR, "Expected value, got ','.", 1 },
		{ "[\n1,\n2\n3]", ERR_PARSE_ERROR, "Expected ','", 4 },
		{ "[ 1", ERR_FILE_CORRUPT, "Unexpected End of File while parsing array", 1 },
		{ "[", ERR_PARSE_ERROR, "Expected value, got EOF.", 1 },
		{ "{ \"a\" 1 }", ERR_PARSE_ERROR, "Expected ':'", 1 },
		{ "{ \"a\": 1 \"b\": 2 }", ERR_PARSE_ERROR, "Expected '}' or ','", 1 },
		{ "{ , }", ERR_PARSE_ERROR, "Expected value, got ','.", 1 },
		{ "{ \"a\":\n\n 1", ERR_FILE_CORRUPT, "Unexpected End of File while parsing dictionary", 3 },
		// A lexical error inside a container is returned as the tokenizer
		// gave it.
		{ "[ 1, ~ ]", ERR_PARSE_ERROR, "Unexpected character.", 1 },
		{ "{ \"a\": \"b", ERR_PARSE_ERROR, "Unterminated String", 1 },
		{ "~", ERR_PARSE_ERROR, "Unexpected character.", 1 },
	};
	for (const Case &c : cases) {
		const Parsed p = parse_text(c.text);
		EXPECT_EQ(p.err, c.err) << c.text;
		EXPECT_EQ(p.msg, c.message) << c.text;
		EXPECT_EQ(p.line, c.line) << c.text;
		EXPECT_EQ(p.value.get_type(), Variant::NIL) << c.text; // Not set on failure.
	}
}

TEST_F(VariantParserValues, ParseValueWithAnErrorTokenNamesTheKind) {
	VP::StreamString ss(S("rest"));
	VP::Token t;
	t.kind = VP::TT_ERROR;
	Variant v;
	int line = 1;
	String err = "Unexpected character.";
	EXPECT_EQ(VP::parse_value(t, v, &ss, line, err), ERR_PARSE_ERROR);
	EXPECT_EQ(u8(err), "Expected value, got ERROR.");
}

TEST_F(VariantParserValues, SuccessiveCallsContinueWhereThePreviousStopped) {
	VP::StreamString ss(S("1 2.5\n[3]\"x\"true"));
	int line = 1;
	String err;
	std::vector<Variant> got;
	Variant v;
	while (VP::parse(&ss, v, err, line) == OK) {
		got.push_back(v);
	}
	ASSERT_EQ(got.size(), 5u);
	EXPECT_TRUE(got[0] == Variant(int64_t(1)));
	EXPECT_TRUE(got[1] == Variant(2.5));
	EXPECT_EQ(got[2].get_type(), Variant::ARRAY);
	EXPECT_TRUE(got[3] == Variant("x"));
	EXPECT_TRUE(got[4] == Variant(true));
	EXPECT_EQ(line, 2);
}

TEST_F(VariantParserValues, DeepNestingIsRefusedWithoutExhaustingTheStack) {
	const int limit = VP::MAX_NESTING_DEPTH;
	String ok_text;
	for (int i = 0; i < limit; i++) {
		ok_text += "[";
	}
	for (int i = 0; i < limit; i++) {
		ok_text += "]";
	}
	const Parsed ok = parse_text(ok_text);
	EXPECT_EQ(ok.err, OK);

	for (const char *open : { "[", "{\"k\":", "[{1:" }) {
		String deep;
		for (int i = 0; i < 100000; i++) {
			deep += open;
		}
		const Parsed p = parse_text(deep);
		EXPECT_EQ(p.err, ERR_PARSE_ERROR) << open;
		EXPECT_EQ(p.msg, "Values nested more than 512 levels deep.") << open;
	}

	// Once refused, the depth count is back at zero for the next parse.
	EXPECT_EQ(parse_text(ok_text).err, OK);

	// Objects nest through their property values; the ones made on the way
	// are all freed.
	ensure_registered();
	const int objects_before = ObjectDB::get_object_count();
	String objects;
	for (int i = 0; i < 1000; i++) {
		objects += "Object(VpGadget,\"payload\":";
	}
	const Parsed p = parse_text(objects);
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.msg, "Values nested more than 512 levels deep.");
	EXPECT_EQ(ObjectDB::get_object_count(), objects_before);
}

// --- constructor forms ---

TEST_F(VariantParserForms, MathConstructors) {
	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "Vector2( 1, 2 )", Variant(Vector2(1, 2)) },
		{ "Rect2( 1, 2, 3, 4 )", Variant(Rect2(1, 2, 3, 4)) },
		{ "Vector3( 1, 2, -3.5 )", Variant(Vector3(1, 2, -3.5)) },
		{ "Transform2D( 1, 2, 3, 4, 5, 6 )", Variant(Transform2D(1, 2, 3, 4, 5, 6)) },
		{ "Matrix32( 1, 2, 3, 4, 5, 6 )", Variant(Transform2D(1, 2, 3, 4, 5, 6)) },
		{ "Plane( 0, 1, 0, 2 )", Variant(Plane(0, 1, 0, 2)) },
		{ "Quat( 0, 0, 0, 1 )", Variant(Quat(0, 0, 0, 1)) },
		{ "AABB( 1, 2, 3, 4, 5, 6 )", Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))) },
		{ "Rect3( 1, 2, 3, 4, 5, 6 )", Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))) },
		{ "Basis( 1, 2, 3, 4, 5, 6, 7, 8, 9 )", Variant(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9)) },
		{ "Matrix3( 1, 2, 3, 4, 5, 6, 7, 8, 9 )", Variant(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9)) },
		{ "Transform( 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 )", Variant(Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12))) },
		{ "Color( 1, 0.5, 0, 1 )", Variant(Color(1, 0.5, 0, 1)) },
		{ "Vector2( inf, inf_neg )", Variant(Vector2(INFINITY, -INFINITY)) },
	};
	for (const Case &c : cases) {
		const Parsed p = parse_text(c.text);
		EXPECT_EQ(p.err, OK) << c.text << ": " << p.msg;
		EXPECT_TRUE(p.value == c.expected) << c.text << " gave " << u8(p.value);
	}
	const Parsed n = parse_text("Vector2( inf, nan )");
	ASSERT_EQ(n.err, OK);
	EXPECT_TRUE(isnan(Vector2(n.value).y));
}

TEST_F(VariantParserForms, PoolArrays) {
	Parsed p = parse_text("PoolVector2Array( 1, 2, 3 )");
	ASSERT_EQ(p.err, OK);
	ASSERT_EQ(p.value.get_type(), Variant::POOL_VECTOR2_ARRAY);
	PoolVector<Vector2> v2 = p.value;
	ASSERT_EQ(v2.size(), 1);
	EXPECT_EQ(v2[0], Vector2(1, 2));

	p = parse_text("PackedFloat64Array( 0.5, 2 )");
	ASSERT_EQ(p.value.get_type(), Variant::POOL_REAL_ARRAY);
	PoolVector<real_t> reals = p.value;
	ASSERT_EQ(reals.size(), 2);
	EXPECT_EQ(reals[0], 0.5f);
	EXPECT_EQ(reals[1], 2.0f);

	p = parse_text("PackedInt64Array( 1, -2, 3000000000 )");
	ASSERT_EQ(p.value.get_type(), Variant::POOL_INT_ARRAY);
	PoolVector<int> ints = p.value;
	ASSERT_EQ(ints.size(), 3);
	EXPECT_EQ(ints[1], -2);
	EXPECT_EQ(ints[2], int(uint32_t(3000000000u))); // Converted as a value to int.

	p = parse_text("ByteArray( 1, 255, 256 )");
	ASSERT_EQ(p.value.get_type(), Variant::POOL_BYTE_ARRAY);
	PoolVector<uint8_t> bytes = p.value;
	ASSERT_EQ(bytes.size(), 3);
	EXPECT_EQ(bytes[1], 255);
	EXPECT_EQ(bytes[2], 0);

	p = parse_text("PoolVector3Array( 1, 2, 3, 4, 5, 6, 7 )");
	PoolVector<Vector3> v3 = p.value;
	ASSERT_EQ(v3.size(), 2);
	EXPECT_EQ(v3[1], Vector3(4, 5, 6));

	p = parse_text("ColorArray( 1, 0, 0, 1, 0, 0, 1, 0.5 )");
	PoolVector<Color> colors = p.value;
	ASSERT_EQ(colors.size(), 2);
	EXPECT_EQ(colors[1], Color(0, 0, 1, 0.5));

	p = parse_text("PoolStringArray( \"a\", \"b\\nc\", )");
	ASSERT_EQ(p.err, OK);
	PoolVector<String> strings = p.value;
	ASSERT_EQ(strings.size(), 2);
	EXPECT_EQ(u8(strings[1]), "b\nc");

	for (const char *empty : { "PoolIntArray(  )", "PoolStringArray(  )", "PoolColorArray()" }) {
		p = parse_text(empty);
		EXPECT_EQ(p.err, OK) << empty;
		EXPECT_TRUE(p.value.is_array()) << empty;
		EXPECT_TRUE(p.value.is_zero()) << empty;
	}
}

TEST_F(VariantParserForms, NamedForms) {
	Parsed p = parse_text("NodePath( \"a/b:c\" )");
	ASSERT_EQ(p.err, OK);
	ASSERT_EQ(p.value.get_type(), Variant::NODE_PATH);
	EXPECT_EQ(u8(String(NodePath(p.value))), "a/b:c");

	p = parse_text("RID( 5 )");
	ASSERT_EQ(p.err, OK);
	EXPECT_TRUE(p.value == Variant(int64_t(5))); // The number itself.

	// NodePath and RID store their value before checking the closing
	// parenthesis.
	p = parse_text("RID( 5 ]");
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.msg, "Expected ')'");
	EXPECT_TRUE(p.value == Variant(int64_t(5)));
	p = parse_text("NodePath( \"x\" 1");
	EXPECT_EQ(p.msg, "Expected ')'");
	EXPECT_EQ(p.value.get_type(), Variant::NODE_PATH);
}

TEST_F(VariantParserForms, FormErrors) {
	struct Case {
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{ "Vector2()", "Expected 2 arguments for constructor" },
		{ "Vector2( 1, 2, 3 )", "Expected 2 arguments for constructor" },
		{ "Vector2( 1, )", "Expected float in constructor" },
		{ "Vector2 1, 2", "Expected '(' in constructor" },
		{ "Vector2( 1 2 )", "Expected ',' or ')' in constructor" },
		{ "Vector2( 1, \"2\" )", "Expected float in constructor" },
		{ "Vector2( 1, ~ )", "Expected float in constructor" },
		{ "Rect2( 1 )", "Expected 4 arguments for constructor" },
		{ "Vector3( 1 )", "Expected 3 arguments for constructor" },
		{ "Transform2D( 1 )", "Expected 6 arguments for constructor" },
		{ "Plane( 1 )", "Expected 4 arguments for constructor" },
		{ "Quat( 1 )", "Expected 4 arguments for constructor" },
		{ "AABB( 1 )", "Expected 6 arguments for constructor" },
		{ "Basis( 1 )", "Expected 9 arguments for constructor" },
		{ "Transform( 1 )", "Expected 12 arguments for constructor" },
		{ "Color( 1, 0, 0 )", "Expected 4 arguments for constructor" },
		{ "PoolIntArray( 1, )", "Expected float in constructor" },
		{ "PoolStringArray \"a\"", "Expected '('" },
		{ "PoolStringArray( 1 )", "Expected string" },
		{ "PoolStringArray( \"a\" \"b\" )", "Expected ',' or ')'" },
		{ "PoolStringArray( \"a\", , )", "Expected string" },
		{ "NodePath \"a\"", "Expected '('" },
		{ "NodePath( 1 )", "Expected string as argument for NodePath()" },
		{ "RID( \"a\" )", "Expected number as argument" },
		{ "RID 1", "Expected '('" },
		{ "Object VpWidget", "Expected '('" },
		{ "Object( \"VpWidget\" )", "Expected identifier with type of object" },
		{ "ExtResource( 1 )", "Expected string as argument for Resource()." },
		{ "SubResource 1", "Expected '('" },
		{ "vector2( 1, 2 )", "Unexpected identifier: 'vector2'." },
	};
	for (const Case &c : cases) {
		const Parsed p = parse_text(c.text);
		EXPECT_EQ(p.err, ERR_PARSE_ERROR) << c.text;
		EXPECT_EQ(p.msg, c.message) << c.text;
		EXPECT_EQ(p.value.get_type(), Variant::NIL) << c.text;
	}
}

TEST_F(VariantParserForms, ObjectFormMakesTheClassAndSetsItsProperties) {
	ensure_registered();
	const int objects_before = ObjectDB::get_object_count();

	Parsed p = parse_text("Object(VpWidget,\"size\":3,\"label\":\"hi\",\"nope\":1)");
	ASSERT_EQ(p.err, OK) << p.msg;
	VpWidget *w = Object::cast_to<VpWidget>((Object *)p.value);
	ASSERT_NE(w, nullptr);
	EXPECT_EQ(w->size, 3);
	EXPECT_EQ(u8(w->label), "hi");
	EXPECT_FALSE(p.value.is_ref());
	p.value = Variant();
	memdelete(w); // A plain object belongs to the caller.

	p = parse_text("Object(VpShared,)");
	ASSERT_EQ(p.err, OK);
	EXPECT_TRUE(p.value.is_ref());
	VpShared *s = Object::cast_to<VpShared>((Object *)p.value);
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->reference_get_count(), 1u);
	p.value = Variant();

	// Property values are full values, containers and nested objects too.
	p = parse_text("Object(VpGadget,\"payload\":[ Object(VpShared,\"value\":9), { 1: 2 } ],\"size\":4)");
	ASSERT_EQ(p.err, OK) << p.msg;
	VpGadget *g = Object::cast_to<VpGadget>((Object *)p.value);
	ASSERT_NE(g, nullptr);
	EXPECT_EQ(g->size, 4);
	{
		const Array payload = g->payload;
		ASSERT_EQ(payload.size(), 2);
		VpShared *inner = Object::cast_to<VpShared>((Object *)payload[0]);
		ASSERT_NE(inner, nullptr);
		EXPECT_EQ(inner->value, 9);
	}
	p.value = Variant();
	memdelete(g);

	EXPECT_EQ(ObjectDB::get_object_count(), objects_before);
}

TEST_F(VariantParserForms, FailedObjectFormsLeaveNoObjectBehind) {
	ensure_registered();
	const int objects_before = ObjectDB::get_object_count();
	struct Case {
		const char *text;
		Error err;
		const char *message;
	};
	const Case cases[] = {
		{ "Object(VpWidget)", ERR_PARSE_ERROR, "Expected ',' after object type" },
		{ "Object(VpShared)", ERR_PARSE_ERROR, "Expected ',' after object type" },
		{ "Object(VpWidget,\"size\":1 \"label\":2)", ERR_PARSE_ERROR, "Expected '}' or ','" },
		{ "Object(VpWidget,size:1)", ERR_PARSE_ERROR, "Expected property name as string" },
		{ "Object(VpWidget,\"size\" 1)", ERR_PARSE_ERROR, "Expected ':'" },
		{ "Object(VpWidget,\"size\":])", ERR_PARSE_ERROR, "Expected value, got ']'." },
		{ "Object(VpShared,\"value\":~)", ERR_PARSE_ERROR, "Unexpected character." },
		{ "Object(VpWidget,\"size\":1", ERR_FILE_CORRUPT, "Unexpected End of File while parsing Object()" },
		{ "Object(VpGadget,\"payload\":Object(VpShared,\"value\":2),\"size\":x)", ERR_PARSE_ERROR, "Unexpected identifier: 'x'." },
	};
	for (const Case &c : cases) {
		const Parsed p = parse_text(c.text);
		EXPECT_EQ(p.err, c.err) << c.text;
		EXPECT_EQ(p.msg, c.message) << c.text;
		EXPECT_EQ(p.value.get_type(), Variant::NIL) << c.text;
		EXPECT_EQ(ObjectDB::get_object_count(), objects_before) << c.text;
	}
}

TEST_F(VariantParserForms, ObjectFormOfAnUnknownClass) {
	ErrorCapture errors;
	const Parsed p = parse_text("Object(VpNoSuchClass,)");
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.msg, "Can't instance Object() of type: VpNoSuchClass");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cannot get class 'VpNoSuchClass'.");
}

namespace {

// A resource parser as a text resource loader would give: the argument is
// an id number that names a prepared object; the handler reads up to and
// including the closing parenthesis.
struct FakeResources {
	std::vector<std::string> calls;
	std::vector<Ref<VpShared>> made;

	static Error read_id(void *p_self, VP::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err, const char *p_kind) {
		FakeResources *self = static_cast<FakeResources *>(p_self);
		VP::Token token;
		VP::get_token(p_stream, token, r_line, r_err);
		if (token.kind != VP::TT_NUMBER) {
			r_err = "Expected number (id)";
			return ERR_INVALID_DATA;
		}
		const int id = token.value;
		VP::get_token(p_stream, token, r_line, r_err);
		if (token.kind != VP::TT_PAREN_CLOSE) {
			r_err = "Expected ')'";
			return ERR_PARSE_ERROR;
		}
		self->calls.push_back(std::string(p_kind) + " " + std::to_string(id));
		if (id == 0) {
			return OK; // Holds nothing.
		}
		Ref<VpShared> res = memnew(VpShared);
		res->value = id;
		self->made.push_back(res);
		r_res = res;
		return OK;
	}
	static Error on_ext(void *p_self, VP::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err) {
		return read_id(p_self, p_stream, r_res, r_line, r_err, "ext");
	}
	static Error on_sub(void *p_self, VP::Stream *p_stream, RefPtr &r_res, int &r_line, String &r_err) {
		return read_id(p_self, p_stream, r_res, r_line, r_err, "sub");
	}
};

} // namespace

TEST_F(VariantParserForms, ResourceFormsGoThroughTheOwnersCallbacks) {
	ensure_registered();
	FakeResources fake;
	VP::ResourceParser rp;
	rp.user_data = &fake;
	rp.on_ext_resource = FakeResources::on_ext;
	rp.on_sub_resource = FakeResources::on_sub;

	Parsed p = parse_text("[ ExtResource( 3 ), SubResource( 4 ), SubResource( 0 ) ]", &rp);
	ASSERT_EQ(p.err, OK) << p.msg;
	EXPECT_EQ(fake.calls, (std::vector<std::string>{ "ext 3", "sub 4", "sub 0" }));
	const Array a = p.value;
	ASSERT_EQ(a.size(), 3);
	EXPECT_EQ((Object *)a[0], fake.made[0].ptr());
	EXPECT_EQ((Object *)a[1], fake.made[1].ptr());
	EXPECT_EQ(a[2].get_type(), Variant::OBJECT); // A resource value holding nothing.
	EXPECT_EQ((Object *)a[2], nullptr);
	EXPECT_EQ(fake.made[0]->reference_get_count(), 2u); // The vector and the array.

	// The callback's failure comes back with its own code and text.
	p = parse_text("{ 1: ExtResource( \"x\" ) }", &rp);
	EXPECT_EQ(p.err, ERR_INVALID_DATA);
	EXPECT_EQ(p.msg, "Expected number (id)");

	// A form without a callback of its own reads a path and loads it.
	p = parse_text("Resource( 7 )", &rp);
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.msg, "Expected string as argument for Resource().");
	TestOS os;
	FileAccessUnix::make_default_unix();
	ErrorCapture errors;
	p = parse_text("Resource( \"res://missing.tres\" )", &rp);
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.msg, "Can't load resource at path: 'res://missing.tres'.");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Resource file not found: res://missing.tres.");
}

// Without a callback the path is loaded through the resource loader, which
// reads the file with the format that recognises it and keeps it cached.
TEST_F(VariantParserForms, ResourceFormLoadsAFileThroughTheResourceLoader) {
	TestOS os;
	FileAccessUnix::make_default_unix();
	DirAccessUnix::make_default_unix();
	TempDir dir;
	ProjectSettings settings;
	settings.set_resource_path(String::utf8(dir.path.c_str()));
	if (!CoreStringNames::get_singleton()) {
		CoreStringNames::create();
	}
	ClassDB::register_class<Resource>();
	ClassDB::add_resource_base_extension("res", "Resource");
	Ref<ResourceFormatLoaderBinary> loader;
	loader.instance();
	Ref<ResourceFormatSaverBinary> saver;
	saver.instance();

	Ref<Resource> stone;
	stone.instance();
	stone->set_name("stone");
	ASSERT_EQ(saver->save("res://stone.res", stone), OK);

	ResourceLoader::add_resource_format_loader(loader);
	const Parsed p = parse_text("[ Resource( \"res://stone.res\" ), Resource( \"stone.res\" ) ]");
	ResourceLoader::remove_resource_format_loader(loader);
	ASSERT_EQ(p.err, OK) << p.msg;
	const Array a = p.value;
	ASSERT_EQ(a.size(), 2);
	const Ref<Resource> loaded = RefPtr(a[0]);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_NE(loaded, stone); // Read from the file, not the object saved.
	EXPECT_EQ(u8(loaded->get_name()), "stone");
	EXPECT_EQ(u8(loaded->get_path()), "res://stone.res");
	EXPECT_EQ((Object *)a[1], loaded.ptr()); // The cached one.
}

TEST_F(VariantParserForms, OldInputEventForm) {
	Parsed p = parse_text("InputEvent( NONE )");
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(p.value.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)p.value, nullptr);

	struct Case {
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{ "InputEvent NONE", "Expected '('" },
		{ "InputEvent( 5 )", "Expected identifier" },
		{ "InputEvent( NONE, )", "Expected ')'" },
		{ "InputEvent( FOO )", "Invalid input event type." },
		{ "InputEvent( KEY 65 )", "Expected ','" },
		{ "InputEvent( KEY, \"a\" )", "Expected string or integer for keycode" },
		{ "InputEvent( KEY, 65 ]", "Expected ')' or modifier flags." },
		{ "InputEvent( KEY, 65, 5 )", "Expected identifier with modifier flas" },
		{ "InputEvent( KEY, 65, CS, )", "Expected ')'" },
		{ "InputEvent( MBUTTON, x )", "Expected button index" },
		{ "InputEvent( JBUTTON, 1, )", "Expected ')'" },
		{ "InputEvent( JAXIS, x )", "Expected axis index" },
		{ "InputEvent( JAXIS, 1 2 )", "Expected ',' after axis index" },
		{ "InputEvent( JAXIS, 1, x )", "Expected axis sign" },
		{ "InputEvent( JAXIS, 1, 0.5, )", "Expected ')' for jaxis" },
	};
	for (const Case &c : cases) {
		p = parse_text(c.text);
		EXPECT_EQ(p.err, ERR_PARSE_ERROR) << c.text;
		EXPECT_EQ(p.msg, c.message) << c.text;
	}
}

TEST_F(VariantParserForms, InputEventWithoutItsEventClasses) {
	if (ClassDB::class_exists("InputEventKey")) {
		GTEST_SKIP() << "the input event classes are registered";
	}
	ErrorCapture errors;
	const Parsed p = parse_text("InputEvent( KEY, 65, CS )");
	EXPECT_EQ(p.err, ERR_PARSE_ERROR);
	EXPECT_EQ(p.msg, "Can't instance Object() of type: InputEventKey");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cannot get class 'InputEventKey'.");
}

// --- tags ---

namespace {

struct TagResult {
	Error err = OK;
	VP::Tag tag;
	std::string msg;
	int line = 1;
};

TagResult read_tag(const char *p_text, bool p_simple = false) {
	VP::StreamString ss(S(p_text));
	TagResult r;
	String err = "(untouched)";
	r.err = VP::parse_tag(&ss, r.line, err, r.tag, nullptr, p_simple);
	r.msg = u8(err);
	return r;
}

} // namespace

TEST_F(VariantParserTags, FullTagsWithDottedNamesAndFields) {
	TagResult r = read_tag("[a.b:c y=\"z\" x=1\n w=[ 1, 2 ] x=2]");
	ASSERT_EQ(r.err, OK) << r.msg;
	EXPECT_EQ(u8(r.tag.name), "a.b:c");
	ASSERT_EQ(r.tag.fields.size(), 3);
	// Fields are ordered by name; a repeated field overwrites.
	EXPECT_EQ(u8(r.tag.fields.front()->key()), "w");
	EXPECT_TRUE(r.tag.fields["x"] == Variant(int64_t(2)));
	EXPECT_EQ(r.tag.fields["y"].get_type(), Variant::STRING);
	EXPECT_EQ(u8(r.tag.fields["y"]), "z");
	EXPECT_EQ(r.line, 2);

	r = read_tag("[ext_resource path=\"res://a.png\" type=\"Texture\" id=1]");
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(u8(r.tag.name), "ext_resource");
	EXPECT_EQ(u8(r.tag.fields["path"]), "res://a.png");

	r = read_tag("[node]");
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(r.tag.fields.size(), 0);
}

TEST_F(VariantParserTags, TagErrors) {
	struct Case {
		const char *text;
		Error err;
		const char *message;
	};
	const Case cases[] = {
		{ "", ERR_FILE_EOF, "(untouched)" },
		{ "x", ERR_PARSE_ERROR, "Expected '['" },
		{ "[5]", ERR_PARSE_ERROR, "Expected identifier (tag name)" },
		{ "[a 5=1]", ERR_PARSE_ERROR, "Expected Identifier" },
		{ "[a.5]", ERR_PARSE_ERROR, "Expected Identifier" },
		// A field without "=" fails without a message of its own.
		{ "[a b]", ERR_PARSE_ERROR, "(untouched)" },
		{ "[a b=1", ERR_FILE_CORRUPT, "Unexpected End of File while parsing tag: a" },
		{ "[a b=]", ERR_PARSE_ERROR, "Expected value, got ']'." },
		// The tokenizer's code is not looked at before a field value.
		{ "[a b=~]", ERR_PARSE_ERROR, "Expected value, got ERROR." },
		{ "[a", ERR_FILE_CORRUPT, "Unexpected End of File while parsing tag: a" },
		{ "[a ", ERR_PARSE_ERROR, "Expected Identifier" },
	};
	for (const Case &c : cases) {
		const TagResult r = read_tag(c.text);
		EXPECT_EQ(r.err, c.err) << c.text;
		EXPECT_EQ(r.msg, c.message) << c.text;
	}

	// A failed tag keeps the fields read before the failure.
	const TagResult r = read_tag("[a b=1 c=]");
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.tag.fields.size(), 1);
}

TEST_F(VariantParserTags, SimpleTagsAreReadRaw) {
	TagResult r = read_tag("[ my section/x ]", true);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(u8(r.tag.name), "my section/x");

	r = read_tag("[a \"b\" = ; \n c]", true);
	ASSERT_EQ(r.err, OK);
	EXPECT_EQ(u8(r.tag.name), "a \"b\" = ; \n c");
	EXPECT_EQ(r.line, 1); // No lines are counted inside.

	r = read_tag("[abc", true);
	EXPECT_EQ(r.err, ERR_PARSE_ERROR);
	EXPECT_EQ(r.msg, "Unexpected EOF while parsing simple tag");
}

// --- the line reader ---

namespace {

struct Item {
	Error err;
	std::string tag; // Set for a tag.
	std::string key; // Set for an assignment.
	Variant value;
	int line;
	std::string msg;
};

std::vector<Item> read_lines(VP::Stream *p_stream, bool p_simple = true, int p_max = 32) {
	std::vector<Item> items;
	int line = 1;
	for (int i = 0; i < p_max; i++) {
		VP::Tag tag;
		String assign = "(stale)";
		Variant value;
		String err;
		const Error e = VP::parse_tag_assign_eof(p_stream, line, err, tag, assign, value, nullptr, p_simple);
		Item it{ e, u8(tag.name), u8(assign), value, line, u8(err) };
		items.push_back(it);
		if (e != OK) {
			break;
		}
	}
	return items;
}

std::vector<Item> read_lines(const char *p_text, bool p_simple = true) {
	VP::StreamString ss(S(p_text));
	return read_lines(&ss, p_simple);
}

} // namespace

TEST_F(VariantParserLines, KeysTagsCommentsAndTheEnd) {
	const std::vector<Item> items = read_lines("; heading\n\n[sec]\na b = 1\n\"a b\" = 2\nx[0] = 3\n= 5\nlast = \"v\"");
	ASSERT_EQ(items.size(), 7u);
	EXPECT_EQ(items[0].tag, "sec");
	EXPECT_EQ(items[0].line, 3);
	EXPECT_EQ(items[1].key, "ab");
	EXPECT_TRUE(items[1].value == Variant(int64_t(1)));
	EXPECT_EQ(items[2].key, "a b");
	EXPECT_EQ(items[3].key, "x[0]");
	EXPECT_EQ(items[4].err, OK);
	EXPECT_EQ(items[4].key, "");
	EXPECT_TRUE(items[4].value == Variant(int64_t(5)));
	EXPECT_EQ(items[5].key, "last");
	EXPECT_EQ(items[5].line, 8);
	EXPECT_EQ(items[6].err, ERR_FILE_EOF);
}

TEST_F(VariantParserLines, AValueAtTheVeryEndIsReturnedBeforeTheEnd) {
	for (const char *text : { "k = 1", "k = [ 1 ]", "k = true", "k = #ff0000", "k = Vector2( 1, 2 )" }) {
		const std::vector<Item> items = read_lines(text);
		ASSERT_EQ(items.size(), 2u) << text;
		EXPECT_EQ(items[0].err, OK) << text << ": " << items[0].msg;
		EXPECT_EQ(items[0].key, "k") << text;
		EXPECT_EQ(items[1].err, ERR_FILE_EOF) << text;
	}
	for (const char *text : { "", " \n ", "; nothing\n", "key_without_value" }) {
		const std::vector<Item> items = read_lines(text);
		ASSERT_EQ(items.size(), 1u) << text;
		EXPECT_EQ(items[0].err, ERR_FILE_EOF) << text;
	}
}

TEST_F(VariantParserLines, Failures) {
	std::vector<Item> items = read_lines("a = 1\nb = ~\n");
	ASSERT_EQ(items.size(), 2u);
	EXPECT_EQ(items[1].err, ERR_PARSE_ERROR);
	EXPECT_EQ(items[1].key, "b"); // Already set when the value fails.
	EXPECT_EQ(items[1].msg, "Expected value, got ERROR.");
	EXPECT_EQ(items[1].line, 2);

	items = read_lines("\n\nc = [ 1\n 2 ]");
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].err, ERR_PARSE_ERROR);
	EXPECT_EQ(items[0].msg, "Expected ','");
	EXPECT_EQ(items[0].line, 4);

	items = read_lines("\"open = 1");
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].err, ERR_PARSE_ERROR);
	EXPECT_EQ(items[0].msg, "Unterminated String");

	items = read_lines("[tag x=1]", true);
	EXPECT_EQ(items[0].tag, "tag x=1");
	items = read_lines("[tag x=1]\n[other]", false);
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(items[0].tag, "tag");
	EXPECT_EQ(items[1].tag, "other");
}

TEST_F(VariantParserLines, FileInATemporaryFolder) {
	TestOS os;
	FileAccessUnix::make_default_unix();
	TempDir dir;
	const std::string text =
	    "; settings\r\n"
	    "[my section]\r\n"
	    "\r\n"
	    "count = 12\r\n"
	    "\"sch\xc3\xb6n key\" = \"h\xc3\xa9llo \\u20ac\"\r\n"
	    "size = Vector2( 1, 2.5 )\r\n"
	    "text = \"a\nb\"\r\n"
	    "list = [ \"x\", { \"k\": null } ]\n"
	    "[next]\n"
	    "colour = #ff0000";
	const String path = dir.file("settings.cfg", text);
	Error err = OK;
	FileAccess *f = FileAccess::open(path, FileAccess::READ, &err);
	ASSERT_EQ(err, OK);
	VP::StreamFile sf(f);
	const std::vector<Item> items = read_lines(&sf);
	memdelete(f);

	ASSERT_EQ(items.size(), 9u);
	EXPECT_EQ(items[0].tag, "my section");
	EXPECT_EQ(items[1].key, "count");
	EXPECT_TRUE(items[1].value == Variant(int64_t(12)));
	EXPECT_EQ(items[2].key, "sch\xc3\xb6n key");
	EXPECT_EQ(u8(items[2].value), "h\xc3\xa9llo \xe2\x82\xac");
	EXPECT_TRUE(items[3].value == Variant(Vector2(1, 2.5)));
	EXPECT_EQ(u8(items[4].value), "a\nb");
	EXPECT_EQ(items[4].line, 8);
	EXPECT_EQ(items[5].key, "list");
	EXPECT_EQ(Array(items[5].value).size(), 2);
	EXPECT_EQ(items[6].tag, "next");
	EXPECT_TRUE(items[7].value == Variant(Color(1, 0, 0, 1)));
	EXPECT_EQ(items[7].line, 11);
	EXPECT_EQ(items[8].err, ERR_FILE_EOF);
}

TEST_F(VariantParserLines, BytesThatAreNotUtf8AreReportedAndKept) {
	TestOS os;
	FileAccessUnix::make_default_unix();
	TempDir dir;
	const String path = dir.file("latin1.cfg", "k = \"caf\xe9\"\n");
	FileAccess *f = FileAccess::open(path, FileAccess::READ);
	ASSERT_NE(f, nullptr);
	VP::StreamFile sf(f);
	PrintCapture prints;
	const std::vector<Item> items = read_lines(&sf);
	memdelete(f);
	ASSERT_EQ(items.size(), 2u);
	EXPECT_EQ(items[0].err, OK);
	EXPECT_EQ(u8(items[0].value), "caf\xc3\xa9"); // U+00E9, from the byte E9.
	ASSERT_EQ(prints.lines.size(), 1u);
	EXPECT_EQ(prints.lines[0].rfind("Unicode error: ", 0), 0u);
}

// --- writer ---

TEST_F(VariantWriterTest, ScalarsAndReals) {
	struct Case {
		Variant value;
		const char *text;
	};
	const Case cases[] = {
		{ Variant(), "null" },
		{ Variant(true), "true" },
		{ Variant(false), "false" },
		{ Variant(1), "1" },
		{ Variant(int64_t(-9223372036854775807LL - 1)), "-9223372036854775808" },
		{ Variant(1.0), "1.0" },
		{ Variant(0.0), "0.0" },
		{ Variant(-0.0), "0.0" },
		{ Variant(0.5), "0.5" },
		{ Variant(-2.25), "-2.25" },
		{ Variant(1e-05), "1e-05" },
		{ Variant(123456789.0), "1.23457e+08" },
		{ Variant(0.1), "0.1" },
		{ Variant(1e20), "1e+20" },
		{ Variant(INFINITY), "inf" },
		{ Variant(-INFINITY), "inf_neg" },
		{ Variant(NAN), "nan" },
		// Narrowed to single precision first.
		{ Variant(1e300), "inf" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(written(c.value), c.text) << c.text;
	}
}

TEST_F(VariantWriterTest, StringsAndPaths) {
	EXPECT_EQ(written(S("a\"b\\c\n")), "\"a\\\"b\\\\c\n\"");
	EXPECT_EQ(written(S("\xc3\xa9\t")), "\"\xc3\xa9\t\"");
	EXPECT_EQ(written(NodePath("a/b")), "NodePath(\"a/b\")");
	EXPECT_EQ(written(NodePath(S("a\"b\\c"))), "NodePath(\"a\\\"b\\\\c\")");
}

TEST_F(VariantWriterTest, MathTypes) {
	struct Case {
		Variant value;
		const char *text;
	};
	const Case cases[] = {
		{ Vector2(1, 2), "Vector2( 1, 2 )" },
		{ Vector2(0.5, INFINITY), "Vector2( 0.5, inf )" },
		{ Rect2(1, 2, 3, 4), "Rect2( 1, 2, 3, 4 )" },
		{ Vector3(1, -2, 0.25), "Vector3( 1, -2, 0.25 )" },
		{ Transform2D(1, 2, 3, 4, 5, 6), "Transform2D( 1, 2, 3, 4, 5, 6 )" },
		{ Plane(0, 1, 0, -0.0), "Plane( 0, 1, 0, 0 )" },
		{ Quat(1, 2, 3, 4), "Quat( 1, 2, 3, 4 )" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "AABB( 1, 2, 3, 4, 5, 6 )" },
		{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "Basis( 1, 2, 3, 4, 5, 6, 7, 8, 9 )" },
		{ Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 1e-7)), "Transform( 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1e-07 )" },
		{ Color(1, 0, 0, 1), "Color( 1, 0, 0, 1 )" },
		{ RID(), "" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(written(c.value), c.text) << c.text;
	}
}

TEST_F(VariantWriterTest, Containers) {
	EXPECT_EQ(written(Array()), "[  ]");
	EXPECT_EQ(written(Dictionary()), "{\n}");

	Array a;
	a.push_back(1);
	a.push_back("x");
	Array inner;
	inner.push_back(2.0);
	a.push_back(inner);
	EXPECT_EQ(written(a), "[ 1, \"x\", [ 2.0 ] ]");

	// Keys sorted by the value ordering; entries are not indented.
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	Dictionary nested;
	nested[3] = Vector2(1, 2);
	d[1] = nested;
	EXPECT_EQ(written(d), "{\n1: {\n3: Vector2( 1, 2 )\n},\n\"a\": 2,\n\"b\": 1\n}");
}

TEST_F(VariantWriterTest, PoolArrays) {
	PoolVector<uint8_t> bytes;
	bytes.push_back(0);
	bytes.push_back(255);
	PoolVector<int> ints;
	ints.push_back(-5);
	ints.push_back(7);
	PoolVector<real_t> reals;
	reals.push_back(0.5);
	reals.push_back(2);
	PoolVector<String> strings;
	strings.push_back(S("a\"b"));
	strings.push_back(S("c\nd'?"));
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	v2.push_back(Vector2(3, 4));
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(1, 2, 3));
	PoolVector<Color> colors;
	colors.push_back(Color(1, 0, 0, 0.5));

	EXPECT_EQ(written(bytes), "PoolByteArray( 0, 255 )");
	EXPECT_EQ(written(ints), "PoolIntArray( -5, 7 )");
	EXPECT_EQ(written(reals), "PoolRealArray( 0.5, 2 )");
	EXPECT_EQ(written(strings), "PoolStringArray( \"a\\\"b\", \"c\\nd\\'\\?\" )");
	EXPECT_EQ(written(v2), "PoolVector2Array( 1, 2, 3, 4 )");
	EXPECT_EQ(written(v3), "PoolVector3Array( 1, 2, 3 )");
	EXPECT_EQ(written(colors), "PoolColorArray( 1, 0, 0, 0.5 )");
	EXPECT_EQ(written(PoolVector<int>()), "PoolIntArray(  )");
	EXPECT_EQ(written(PoolVector<String>()), "PoolStringArray(  )");
}

TEST_F(VariantWriterTest, Objects) {
	ensure_registered();
	EXPECT_EQ(written(Variant((const Object *)nullptr)), "null");

	VpWidget *w = memnew(VpWidget);
	w->size = 3;
	w->label = "x";
	EXPECT_EQ(written(Variant(w)), "Object(VpWidget,\"size\":3,\"label\":\"x\")\n");
	memdelete(w);

	// The parent's properties first; script variables are stored too.
	VpGadget *g = memnew(VpGadget);
	g->payload = Vector2(1, 2);
	EXPECT_EQ(written(Variant(g)), "Object(VpGadget,\"size\":0,\"label\":\"\",\"payload\":Vector2( 1, 2 ))\n");

	// A deleted object writes null.
	Variant dangling(g);
	memdelete(g);
	EXPECT_EQ(written(dangling), "null");

	Ref<VpShared> s = memnew(VpShared);
	s->value = 4;
	EXPECT_EQ(written(Variant(RefPtr(s))), "Object(VpShared,\"value\":4)\n");
}

TEST_F(VariantWriterTest, LargeValuesAreStreamedInBoundedPieces) {
	PoolVector<int> pool;
	Array array;
	for (int i = 0; i < 20000; i++) {
		pool.push_back(i * 7);
		array.push_back(S("item"));
	}
	for (const Variant &v : { Variant(pool), Variant(array) }) {
		std::vector<std::string> pieces;
		auto store = [](void *p_ud, const String &p_text) -> Error {
			static_cast<std::vector<std::string> *>(p_ud)->push_back(u8(p_text));
			return ERR_CANT_CREATE; // Not looked at.
		};
		EXPECT_EQ(VariantWriter::write(v, store, &pieces, nullptr, nullptr), OK);
		std::string joined;
		size_t longest = 0;
		for (const std::string &p : pieces) {
			joined += p;
			longest = std::max(longest, p.size());
		}
		const std::string whole = written(v);
		EXPECT_EQ(joined, whole);
		EXPECT_GT(whole.size(), 100000u);
		EXPECT_LT(longest, whole.size() / 10);
	}

	String target = "old text";
	EXPECT_EQ(VariantWriter::write_to_string(Variant(7), target), OK);
	EXPECT_EQ(u8(target), "7");
}

TEST_F(VariantWriterTest, ValuesThatHoldThemselvesAreCutWithAnError) {
	ErrorCapture errors;
	Array a;
	a.push_back(1);
	a.push_back(a);
	EXPECT_EQ(written(a), "[ 1, null ]");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Value contains itself; the inner reference is written as null.");

	// The same container twice side by side is not a cycle.
	errors.clear();
	Array twice;
	Array leaf;
	leaf.push_back(2);
	twice.push_back(leaf);
	twice.push_back(leaf);
	EXPECT_EQ(written(twice), "[ [ 2 ], [ 2 ] ]");
	EXPECT_EQ(errors.count(), 0u);

	Dictionary d;
	d["self"] = d;
	EXPECT_EQ(written(d), "{\n\"self\": null\n}");
	EXPECT_EQ(errors.count(), 1u);
	a.clear(); // Break the cycles so the containers are freed.
	d.clear();

	// Nesting beyond what the parser reads back.
	errors.clear();
	Array deep;
	Array cur = deep;
	for (int i = 0; i < 600; i++) {
		Array next;
		cur.push_back(next);
		cur = next;
	}
	const std::string text = written(deep);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Value nested more than 512 levels deep; written as null.");
	EXPECT_EQ(parse_text(text.c_str()).err, OK);
}

// --- round trips ---

TEST_F(VariantTextRoundTrip, EveryTypeComesBack) {
	ensure_registered();
	PoolVector<uint8_t> bytes;
	bytes.push_back(9);
	PoolVector<int> ints;
	ints.push_back(-2147483647 - 1);
	PoolVector<real_t> reals;
	reals.push_back(-1.5);
	PoolVector<String> strings;
	strings.push_back(S("tab\there \"q\" back\\slash \xc3\xa9 bell\x07 vt\x0b"));
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(0.25, -8));
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(1, 2, 3));
	PoolVector<Color> colors;
	colors.push_back(Color(0.5, 0.25, 1, 0));
	Array arr;
	arr.push_back(1);
	arr.push_back(Array());
	Dictionary dict;
	// In the writer's key order, since the order is part of equality.
	dict["k"] = arr;
	dict[Vector2(1, 2)] = "v";

	const Variant values[] = {
		Variant(),
		Variant(true),
		Variant(int64_t(9223372036854775807LL)),
		Variant(-3.0),
		Variant(0.375),
		Variant(INFINITY),
		Variant(S("multi\nline \"quoted\" \\ \xe2\x82\xac")),
		Variant(Vector2(1.5, -2)),
		Variant(Rect2(1, 2, 3, 4)),
		Variant(Vector3(0.5, 0, -7)),
		Variant(Transform2D(1, 2, 3, 4, 5, 6)),
		Variant(Plane(0, 0, 1, 5)),
		Variant(Quat(0, 0, 0, 1)),
		Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))),
		Variant(Basis(1, 0, 0, 0, 1, 0, 0, 0, 1)),
		Variant(Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(1, 2, 3))),
		Variant(Color(0.5, 0.25, 0.125, 1)),
		Variant(NodePath(S("/root/a:prop\x07"))),
		Variant(dict),
		Variant(arr),
		Variant(bytes),
		Variant(ints),
		Variant(reals),
		Variant(strings),
		Variant(v2),
		Variant(v3),
		Variant(colors),
	};
	for (const Variant &v : values) {
		const std::string text = written(v);
		const Parsed p = parse_text(S(text.c_str()));
		ASSERT_EQ(p.err, OK) << text << ": " << p.msg;
		EXPECT_EQ(p.value.get_type(), v.get_type()) << text;
		EXPECT_TRUE(p.value.deep_equal(v)) << text << " came back as " << written(p.value);
	}

	// Objects come back as new instances with their stored properties.
	VpWidget *w = memnew(VpWidget);
	w->size = 5;
	w->label = "lbl";
	w->hidden = 1;
	const Parsed p = parse_text(S(written(Variant(w)).c_str()));
	memdelete(w);
	ASSERT_EQ(p.err, OK);
	VpWidget *back = Object::cast_to<VpWidget>((Object *)p.value);
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->size, 5);
	EXPECT_EQ(u8(back->label), "lbl");
	EXPECT_EQ(back->hidden, 7); // Not stored.
	memdelete(back);
}

TEST_F(VariantTextRoundTrip, DocumentedLosses) {
	// A resource identifier writes nothing: inside an array it leaves a slot
	// that reads as a trailing comma.
	Array a;
	a.push_back(1);
	a.push_back(RID());
	const Parsed p = parse_text(S(written(a).c_str()));
	ASSERT_EQ(p.err, OK);
	EXPECT_EQ(Array(p.value).size(), 1);

	// Reals come back from their single-precision text.
	const Parsed r = parse_text(S(written(Variant(0.1)).c_str()));
	EXPECT_EQ(double(r.value), 0.1);
	const Parsed third = parse_text(S(written(Variant(1.0 / 3.0)).c_str()));
	EXPECT_EQ(double(third.value), 0.333333);
}
