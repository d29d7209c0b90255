#include "core/array.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/pool_vector.h"
#include "core/property_info.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

Variant call_on(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
	std::vector<const Variant *> p;
	for (const Variant &v : p_args) {
		p.push_back(&v);
	}
	return p_self.call(p_method, p.data(), int(p.size()), r_error);
}

Variant call_ok(const Variant &p_self, const char *p_method, const std::vector<Variant> &p_args = {}) {
	Variant self = p_self;
	Variant::CallError err;
	Variant r = call_on(self, p_method, p_args, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

PoolVector<String> strings(std::initializer_list<const char *> p_items) {
	PoolVector<String> out;
	for (const char *s : p_items) {
		out.push_back(String(s));
	}
	return out;
}

PoolVector<uint8_t> bytes(std::initializer_list<uint8_t> p_items) {
	PoolVector<uint8_t> out;
	for (uint8_t b : p_items) {
		out.push_back(b);
	}
	return out;
}

PoolVector<real_t> reals(std::initializer_list<real_t> p_items) {
	PoolVector<real_t> out;
	for (real_t r : p_items) {
		out.push_back(r);
	}
	return out;
}

class VariantCallStringTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_variant_methods();
	}
};

// --- the table ---

TEST_F(VariantCallStringTest, EveryMethodIsRegisteredWithItsShape) {
	struct Row {
		const char *name;
		std::vector<std::pair<const char *, Variant::Type>> args;
		Variant::Type ret;
	};
	const Variant::Type S = Variant::STRING, I = Variant::INT, B = Variant::BOOL, N = Variant::NIL;
	const Variant::Type PBA = Variant::POOL_BYTE_ARRAY, PSA = Variant::POOL_STRING_ARRAY;
	const std::vector<Row> rows = {
		{ "casecmp_to", { { "to", S } }, I },
		{ "nocasecmp_to", { { "to", S } }, I },
		{ "naturalnocasecmp_to", { { "to", S } }, I },
		{ "length", {}, I },
		{ "substr", { { "from", I }, { "len", I } }, S },
		{ "get_slice", { { "delimiter", S }, { "slice", I } }, S },
		{ "find", { { "what", S }, { "from", I } }, I },
		{ "count", { { "what", S }, { "from", I }, { "to", I } }, I },
		{ "countn", { { "what", S }, { "from", I }, { "to", I } }, I },
		{ "find_last", { { "what", S } }, I },
		{ "findn", { { "what", S }, { "from", I } }, I },
		{ "rfind", { { "what", S }, { "from", I } }, I },
		{ "rfindn", { { "what", S }, { "from", I } }, I },
		{ "match", { { "expr", S } }, B },
		{ "matchn", { { "expr", S } }, B },
		{ "begins_with", { { "text", S } }, B },
		{ "ends_with", { { "text", S } }, B },
		{ "is_subsequence_of", { { "text", S } }, B },
		{ "is_subsequence_ofi", { { "text", S } }, B },
		{ "bigrams", {}, PSA },
		{ "similarity", { { "text", S } }, Variant::REAL },
		{ "format", { { "values", N }, { "placeholder", S } }, S },
		{ "replace", { { "what", S }, { "forwhat", S } }, S },
		{ "replacen", { { "what", S }, { "forwhat", S } }, S },
		{ "repeat", { { "count", I } }, S },
		{ "insert", { { "position", I }, { "what", S } }, S },
		{ "capitalize", {}, S },
		{ "split", { { "delimiter", S }, { "allow_empty", B }, { "maxsplit", I } }, PSA },
		{ "rsplit", { { "delimiter", S }, { "allow_empty", B }, { "maxsplit", I } }, PSA },
		{ "split_floats", { { "delimiter", S }, { "allow_empty", B } }, Variant::POOL_REAL_ARRAY },
		{ "join", { { "parts", PSA } }, S },
		{ "to_upper", {}, S },
		{ "to_lower", {}, S },
		{ "left", { { "position", I } }, S },
		{ "right", { { "position", I } }, S },
		{ "strip_edges", { { "left", B }, { "right", B } }, S },
		{ "strip_escapes", {}, S },
		{ "lstrip", { { "chars", S } }, S },
		{ "rstrip", { { "chars", S } }, S },
		{ "get_extension", {}, S },
		{ "get_basename", {}, S },
		{ "plus_file", { { "file", S } }, S },
		{ "ord_at", { { "at", I } }, I },
		{ "indent", { { "prefix", S } }, S },
		{ "dedent", {}, S },
		{ "erase", { { "position", I }, { "chars", I } }, N },
		{ "hash", {}, I },
		{ "md5_text", {}, S },
		{ "sha1_text", {}, S },
		{ "sha256_text", {}, S },
		{ "md5_buffer", {}, PBA },
		{ "sha1_buffer", {}, PBA },
		{ "sha256_buffer", {}, PBA },
		{ "empty", {}, B },
		{ "humanize_size", { { "size", I } }, S },
		{ "is_abs_path", {}, B },
		{ "simplify_path", {}, S },
		{ "is_rel_path", {}, B },
		{ "get_base_dir", {}, S },
		{ "get_file", {}, S },
		{ "xml_escape", {}, S },
		{ "xml_unescape", {}, S },
		{ "http_escape", {}, S },
		{ "http_unescape", {}, S },
		{ "c_escape", {}, S },
		{ "c_unescape", {}, S },
		{ "json_escape", {}, S },
		{ "percent_encode", {}, S },
		{ "percent_decode", {}, S },
		{ "validate_node_name", {}, S },
		{ "is_valid_identifier", {}, B },
		{ "is_valid_integer", {}, B },
		{ "is_valid_float", {}, B },
		{ "is_valid_hex_number", { { "with_prefix", B } }, B },
		{ "is_valid_html_color", {}, B },
		{ "is_valid_ip_address", {}, B },
		{ "is_valid_filename", {}, B },
		{ "to_int", {}, I },
		{ "to_float", {}, Variant::REAL },
		{ "hex_to_int", {}, I },
		{ "pad_decimals", { { "digits", I } }, S },
		{ "pad_zeros", { { "digits", I } }, S },
		{ "trim_prefix", { { "prefix", S } }, S },
		{ "trim_suffix", { { "suffix", S } }, S },
		{ "to_ascii", {}, PBA },
		{ "to_utf8", {}, PBA },
		{ "to_wchar", {}, PBA },
	};
	ASSERT_EQ(rows.size(), 87u);

	std::map<int, int> by_count;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		const StringName name(r.name);
		EXPECT_TRUE(Variant(String("x")).has_method(name));
		EXPECT_TRUE(Variant::is_method_const(Variant::STRING, name));
		bool has_return = false;
		EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, name, &has_return), r.ret);
		EXPECT_EQ(has_return, std::string(r.name) != "erase");
		Vector<StringName> names = Variant::get_method_argument_names(Variant::STRING, name);
		Vector<Variant::Type> types = Variant::get_method_argument_types(Variant::STRING, name);
		ASSERT_EQ(names.size(), int(r.args.size()));
		ASSERT_EQ(types.size(), int(r.args.size()));
		for (int i = 0; i < names.size(); i++) {
			EXPECT_EQ(String(names[i]), String(r.args[i].first));
			EXPECT_EQ(types[i], r.args[i].second);
		}
		by_count[names.size()]++;
	}
	EXPECT_EQ(by_count[0], 44);
	EXPECT_EQ(by_count[1], 26);
	EXPECT_EQ(by_count[2], 13);
	EXPECT_EQ(by_count[3], 4);

	// Nothing beyond the table.
	List<MethodInfo> listed;
	Variant(String()).get_method_list(&listed);
	EXPECT_EQ(listed.size(), 87);
}

TEST_F(VariantCallStringTest, DefaultArguments) {
	const std::vector<std::pair<const char *, Vector<Variant>>> cases = {
		{ "substr", varray(-1) },
		{ "find", varray(0) },
		{ "count", varray(0, 0) },
		{ "countn", varray(0, 0) },
		{ "findn", varray(0) },
		{ "rfind", varray(-1) },
		{ "rfindn", varray(-1) },
		{ "format", varray(String("{_}")) },
		{ "split", varray(true, 0) },
		{ "rsplit", varray(true, 0) },
		{ "split_floats", varray(true) },
		{ "strip_edges", varray(true, true) },
		{ "is_valid_hex_number", varray(false) },
	};
	int total = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		Vector<Variant> defaults = Variant::get_method_default_arguments(Variant::STRING, c.first);
		ASSERT_EQ(defaults.size(), c.second.size());
		for (int i = 0; i < defaults.size(); i++) {
			EXPECT_EQ(defaults[i], c.second[i]); // type-strict
		}
		total += defaults.size();
	}
	EXPECT_EQ(total, 18);
	EXPECT_TRUE(Variant::get_method_default_arguments(Variant::STRING, "length").empty());
	EXPECT_TRUE(Variant::get_method_default_arguments(Variant::STRING, "get_slice").empty());
}

// --- calls ---

TEST_F(VariantCallStringTest, CallsForwardToTheStringOperations) {
	struct Case {
		const char *self;
		const char *method;
		std::vector<Variant> args;
		Variant expected;
	};
	const std::vector<Case> cases = {
		{ "abc", "casecmp_to", { "abd" }, -1 },
		{ "abc", "casecmp_to", { "ABC" }, 1 },
		{ "abc", "nocasecmp_to", { "ABC" }, 0 },
		{ "file10", "naturalnocasecmp_to", { "File9" }, 1 },
		{ "hello", "length", {}, 5 },
		{ "", "length", {}, 0 },
		{ "hello", "substr", { 1 }, "ello" }, // len -1: to the end
		{ "hello", "substr", { 1, 2 }, "el" },
		{ "a,b,c", "get_slice", { ",", 1 }, "b" },
		{ "abcabc", "find", { "c" }, 2 },
		{ "abcabc", "find", { "c", 3 }, 5 },
		{ "aXaxa", "findn", { "x" }, 1 },
		{ "aXaxa", "findn", { "x", 2 }, 3 },
		{ "abab", "rfind", { "ab" }, 2 },
		{ "abab", "rfind", { "ab", 1 }, 0 },
		{ "aBab", "rfindn", { "AB" }, 2 },
		{ "abab", "find_last", { "ab" }, 2 },
		{ "ababab", "count", { "ab" }, 3 },
		{ "ababab", "count", { "ab", 1 }, 2 },
		{ "ababab", "count", { "ab", 0, 4 }, 2 },
		{ "ABab", "countn", { "ab" }, 2 },
		{ "ABab", "countn", { "ab", 1 }, 1 },
		{ "file.txt", "match", { "*.txt" }, true },
		{ "FILE.TXT", "match", { "*.txt" }, false },
		{ "FILE.TXT", "matchn", { "*.txt" }, true },
		{ "abc", "begins_with", { "ab" }, true },
		{ "abc", "ends_with", { "bc" }, true },
		{ "ace", "is_subsequence_of", { "abcde" }, true },
		{ "ACE", "is_subsequence_of", { "abcde" }, false },
		{ "ACE", "is_subsequence_ofi", { "abcde" }, true },
		{ "abc", "bigrams", {}, strings({ "ab", "bc" }) },
		{ "abc", "similarity", { "abc" }, 1.0 },
		{ "a-b", "replace", { "-", "+" }, "a+b" },
		{ "aAa", "replacen", { "a", "b" }, "bbb" },
		{ "ab", "repeat", { 3 }, "ababab" },
		{ "held", "insert", { 2, "LLO" }, "heLLOld" },
		{ "snake_case_word", "capitalize", {}, "Snake Case Word" },
		{ "a,,b", "split", { "," }, strings({ "a", "", "b" }) },
		{ "a,,b", "split", { ",", false }, strings({ "a", "b" }) },
		{ "a,b,c", "split", { ",", true, 1 }, strings({ "a", "b,c" }) },
		{ "a,b,c", "rsplit", { "," }, strings({ "a", "b", "c" }) },
		{ "a,b,c", "rsplit", { ",", true, 1 }, strings({ "a,b", "c" }) },
		{ "1,,2.5", "split_floats", { "," }, reals({ 1, 0, 2.5 }) },
		{ "1,,2.5", "split_floats", { ",", false }, reals({ 1, 2.5 }) },
		{ ", ", "join", { strings({ "a", "b", "c" }) }, "a, b, c" },
		{ "-", "join", { varray("x", "y") }, "x-y" }, // an Array converts too
		{ "MiXed", "to_upper", {}, "MIXED" },
		{ "MiXed", "to_lower", {}, "mixed" },
		{ "hello", "left", { 2 }, "he" },
		{ "hello", "right", { 2 }, "llo" },
		{ "  x  ", "strip_edges", {}, "x" },
		{ "  x  ", "strip_edges", { false }, "  x" },
		{ "  x  ", "strip_edges", { true, false }, "x  " },
		{ "a\tb\nc", "strip_escapes", {}, "abc" },
		{ "xxaxx", "lstrip", { "x" }, "axx" },
		{ "xxaxx", "rstrip", { "x" }, "xxa" },
		{ "dir/file.tar.gz", "get_extension", {}, "gz" },
		{ "dir/file.tar.gz", "get_basename", {}, "dir/file.tar" },
		{ "dir", "plus_file", { "f" }, "dir/f" },
		{ "AB", "ord_at", { 1 }, 66 },
		{ "a\nb", "indent", { "  " }, "  a\n  b" },
		{ "  a\n  b", "dedent", {}, "a\nb" },
		{ "abc", "md5_text", {}, "900150983cd24fb0d6963f7d28e17f72" },
		{ "abc", "sha1_text", {}, "a9993e364706816aba3e25717850c26c9cd0d89d" },
		{ "abc", "sha256_text", {}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
		{ "", "empty", {}, true },
		{ "a", "empty", {}, false },
		{ "/abs", "is_abs_path", {}, true },
		{ "rel/x", "is_rel_path", {}, true },
		{ "a/./b/../c", "simplify_path", {}, "a/c" },
		{ "a/b/c.txt", "get_base_dir", {}, "a/b" },
		{ "a/b/c.txt", "get_file", {}, "c.txt" },
		{ "<a href=\"x\" b='y'>&", "xml_escape", {}, "&lt;a href=\"x\" b='y'&gt;&amp;" },
		{ "&lt;&amp;&gt;", "xml_unescape", {}, "<&>" },
		{ "a b/", "http_escape", {}, "a%20b%2F" },
		{ "a%20b", "http_unescape", {}, "a b" },
		{ "a\"\n", "c_escape", {}, "a\\\"\\n" },
		{ "a\\n", "c_unescape", {}, "a\n" },
		{ "\"\n", "json_escape", {}, "\\\"\\n" },
		{ "a b", "percent_encode", {}, "a%20b" },
		{ "a%20b", "percent_decode", {}, "a b" },
		{ "a:b/c", "validate_node_name", {}, "abc" },
		{ "_id9", "is_valid_identifier", {}, true },
		{ "9id", "is_valid_identifier", {}, false },
		{ "-42", "is_valid_integer", {}, true },
		{ "4.2e1", "is_valid_float", {}, true },
		{ "ff", "is_valid_hex_number", {}, true },
		{ "0xff", "is_valid_hex_number", {}, false },
		{ "0xff", "is_valid_hex_number", { true }, true },
		{ "#ff8800", "is_valid_html_color", {}, true },
		{ "192.168.0.1", "is_valid_ip_address", {}, true },
		{ "300.1.1.1", "is_valid_ip_address", {}, false },
		{ "a:b", "is_valid_filename", {}, false },
		{ "ab.txt", "is_valid_filename", {}, true },
		{ "12345678901", "to_int", {}, int64_t(12345678901LL) },
		{ "-0x10", "hex_to_int", {}, -16 },
		{ "0XFF", "hex_to_int", {}, 255 },
		{ "0x7fffffffffffffff", "hex_to_int", {}, int64_t(INT64_MAX) },
		{ "1.5", "pad_decimals", { 3 }, "1.500" },
		{ "7", "pad_zeros", { 3 }, "007" },
		{ "prefix_x", "trim_prefix", { "prefix_" }, "x" },
		{ "x.suffix", "trim_suffix", { ".suffix" }, "x" },
		{ "ab", "to_ascii", {}, bytes({ 'a', 'b' }) },
		{ "ab", "to_wchar", {}, bytes({ 0x61, 0, 0, 0, 0x62, 0, 0, 0 }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " on \"" + c.self + "\"");
		Variant self = String::utf8(c.self);
		Variant r = call_ok(self, c.method, c.args);
		EXPECT_EQ(r.get_type(), c.expected.get_type());
		EXPECT_EQ(r, c.expected) << String(r).utf8().get_data();
		// The receiver is left as it was.
		EXPECT_EQ(self, Variant(String::utf8(c.self)));
	}
}

TEST_F(VariantCallStringTest, DigestBuffersAreRawBytes) {
	PoolVector<uint8_t> md5 = call_ok(String("abc"), "md5_buffer");
	PoolVector<uint8_t> sha1 = call_ok(String("abc"), "sha1_buffer");
	PoolVector<uint8_t> sha256 = call_ok(String("abc"), "sha256_buffer");
	ASSERT_EQ(md5.size(), 16);
	ASSERT_EQ(sha1.size(), 20);
	ASSERT_EQ(sha256.size(), 32);
	EXPECT_EQ(md5[0], 0x90);
	EXPECT_EQ(md5[15], 0x72);
	EXPECT_EQ(sha1[0], 0xa9);
	EXPECT_EQ(sha256[31], 0xad);
}

TEST_F(VariantCallStringTest, FormatTakesValuesOfAnyType) {
	Dictionary d;
	d["name"] = "Ann";
	EXPECT_EQ(call_ok(String("Hi {name}"), "format", { d }), Variant("Hi Ann"));
	EXPECT_EQ(call_ok(String("{0}+{1}"), "format", { varray(1, 2) }), Variant("1+2"));
	EXPECT_EQ(call_ok(String("<0>"), "format", { varray("z"), "<_>" }), Variant("z"));
	// A value that is neither Array nor Dictionary is no type error: the
	// operation itself reports it.
	ErrorCapture errors;
	Variant r = call_ok(String("{0}"), "format", { Vector2(1, 2) });
	EXPECT_EQ(r.get_type(), Variant::STRING);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Invalid type: use Array or Dictionary.");
}

TEST_F(VariantCallStringTest, SplitResultsJoinBack) {
	Variant parts = call_ok(String("a b c"), "split", { " " });
	ASSERT_EQ(parts.get_type(), Variant::POOL_STRING_ARRAY);
	PoolVector<String> p = parts;
	ASSERT_EQ(p.size(), 3);
	EXPECT_EQ(p[2], "c");
	EXPECT_EQ(call_ok(String("/"), "join", { parts }), Variant("a/b/c"));
}

TEST_F(VariantCallStringTest, FloatResultsAreSinglePrecision) {
	Variant r = call_ok(String("0.1"), "to_float");
	ASSERT_EQ(r.get_type(), Variant::REAL);
	EXPECT_EQ(double(r), double(0.1f));
	EXPECT_NE(double(r), 0.1);

	Variant sim = call_ok(String("abcd"), "similarity", { "abce" });
	ASSERT_EQ(sim.get_type(), Variant::REAL);
	EXPECT_EQ(double(sim), double(String("abcd").similarity("abce")));
}

TEST_F(VariantCallStringTest, EraseShortensTheReceiverAndReturnsNil) {
	Variant v = String("abcdef");
	Variant::CallError err;
	Variant r = call_on(v, "erase", { 1, 2 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(r.get_type(), Variant::NIL);
	EXPECT_EQ(v, Variant("adef"));

	// A copy made before the call keeps its text.
	Variant copy = v;
	call_on(v, "erase", { 0, 1 }, err);
	EXPECT_EQ(v, Variant("def"));
	EXPECT_EQ(copy, Variant("adef"));
}

TEST_F(VariantCallStringTest, HumanizeSizeIgnoresTheReceiver) {
	const Variant expected = String::humanize_size(1024);
	for (const char *self : { "", "anything", "1024" }) {
		SCOPED_TRACE(self);
		EXPECT_EQ(call_ok(String(self), "humanize_size", { 1024 }), expected);
	}
	// Read as an unsigned 64-bit count.
	EXPECT_EQ(call_ok(String(), "humanize_size", { int64_t(5) << 40 }), Variant(String::humanize_size(uint64_t(5) << 40)));
	EXPECT_EQ(call_ok(String(), "humanize_size", { -1 }), Variant(String::humanize_size(UINT64_MAX)));
}

TEST_F(VariantCallStringTest, HashIsNeverNegative) {
	// A text whose 32-bit hash has its top bit set.
	const String top = "top bit";
	ASSERT_TRUE(top.hash() & 0x80000000u);
	Variant r = call_ok(top, "hash");
	ASSERT_EQ(r.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(r), int64_t(top.hash()));
	EXPECT_GT(int64_t(r), int64_t(INT32_MAX));
	EXPECT_EQ(int64_t(call_ok(String("abc"), "hash")), int64_t(String("abc").hash()));
}

TEST_F(VariantCallStringTest, EightBitAndWideBytes) {
	const String e_acute = String::chr(0xE9);
	EXPECT_EQ(call_ok(e_acute, "to_ascii"), Variant(bytes({ 0xE9 })));
	EXPECT_EQ(call_ok(e_acute, "to_utf8"), Variant(bytes({ 0xC3, 0xA9 })));
	EXPECT_EQ(call_ok(e_acute, "to_wchar"), Variant(bytes({ 0xE9, 0, 0, 0 })));
	// A character outside the basic plane: four UTF-8 bytes, low 8 bits in ASCII.
	const String emoji = String::chr(0x1F600);
	EXPECT_EQ(call_ok(emoji, "to_utf8"), Variant(bytes({ 0xF0, 0x9F, 0x98, 0x80 })));
	EXPECT_EQ(call_ok(emoji, "to_ascii"), Variant(bytes({ 0x00 })));
	EXPECT_EQ(call_ok(emoji, "to_wchar"), Variant(bytes({ 0x00, 0xF6, 0x01, 0x00 })));

	for (const char *m : { "to_ascii", "to_utf8", "to_wchar" }) {
		SCOPED_TRACE(m);
		Variant r = call_ok(String(), m);
		ASSERT_EQ(r.get_type(), Variant::POOL_BYTE_ARRAY);
		EXPECT_EQ(PoolVector<uint8_t>(r).size(), 0);
	}
}

// --- errors ---

TEST_F(VariantCallStringTest, WrongArgumentsAreRefusedBeforeTheCall) {
	struct Case {
		const char *method;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	const std::vector<Case> cases = {
		{ "length", { 1 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 0, Variant::NIL },
		{ "substr", {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ "count", { "a", 0, 0, 0 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 3, Variant::NIL },
		{ "get_slice", { "," }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL },
		{ "erase", { 1 }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL },
		{ "repeat", { Vector2() }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT },
		{ "join", { Vector3() }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::POOL_STRING_ARRAY },
		{ "no_such_method", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		Variant self = String("abcdef");
		Variant::CallError err;
		Variant result = 7;
		std::vector<const Variant *> p;
		for (const Variant &v : c.args) {
			p.push_back(&v);
		}
		self.call_ptr(c.method, p.data(), int(p.size()), &result, err);
		EXPECT_EQ(err.error, c.error);
		if (c.error != Variant::CallError::CALL_ERROR_INVALID_METHOD) {
			EXPECT_EQ(err.argument, c.argument);
		}
		if (c.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(err.expected, c.expected);
		}
		EXPECT_EQ(result, Variant(7));
		EXPECT_EQ(self, Variant("abcdef"));
	}
}

TEST_F(VariantCallStringTest, OperationErrorsStillYieldTheFallback) {
	{
		ErrorCapture errors;
		EXPECT_EQ(call_ok(String("ff"), "hex_to_int"), Variant(0));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Invalid hexadecimal notation length in string with prefix \"ff\".");
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(call_ok(String("0yff"), "hex_to_int"), Variant(0));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "Invalid hexadecimal notation prefix in string \"0yff\".");
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(call_ok(String("abc"), "ord_at", { 3 }), Variant(0));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Index p_idx = 3 is out of bounds (length() = 3).");
		EXPECT_EQ(call_ok(String("abc"), "ord_at", { -1 }), Variant(0));
		EXPECT_EQ(errors.count(), 2u);
	}
	{
		// Beyond 64 bits: clamped, with the operation's error line.
		ErrorCapture errors;
		EXPECT_EQ(call_ok(String("99999999999999999999"), "to_int"), Variant(int64_t(INT64_MAX)));
		EXPECT_EQ(errors.count(), 1u);
	}
}

} // namespace
