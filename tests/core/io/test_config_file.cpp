#include "core/io/config_file.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/method_bind.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "core/rid.h"
#include "core/string_name.h"
#include "core/variant_writer.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

String s8(const char *p_utf8) {
	return String::utf8(p_utf8);
}

std::vector<std::string> names(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get()));
	}
	return out;
}

std::vector<std::string> sections_of(const Ref<ConfigFile> &p_cf) {
	List<String> l;
	p_cf->get_sections(&l);
	return names(l);
}

std::vector<std::string> keys_of(const Ref<ConfigFile> &p_cf, const String &p_section) {
	List<String> l;
	p_cf->get_section_keys(p_section, &l);
	return names(l);
}

// Every (section, key, text of the value) in order, for comparing whole files.
std::vector<std::string> dump(const Ref<ConfigFile> &p_cf) {
	std::vector<std::string> out;
	List<String> sections;
	p_cf->get_sections(&sections);
	for (const List<String>::Element *S = sections.front(); S; S = S->next()) {
		List<String> keys;
		p_cf->get_section_keys(S->get(), &keys);
		if (keys.empty()) {
			out.push_back("[" + u8(S->get()) + "]");
		}
		for (const List<String>::Element *K = keys.front(); K; K = K->next()) {
			String text;
			VariantWriter::write_to_string(p_cf->get_value(S->get(), K->get()), text);
			out.push_back("[" + u8(S->get()) + "] " + u8(K->get()) + " = " + u8(text));
		}
	}
	return out;
}

typedef std::vector<std::string> Lines;

Vector<uint8_t> make_key(int p_size, uint8_t p_first) {
	Vector<uint8_t> key;
	for (int i = 0; i < p_size; i++) {
		key.push_back(uint8_t(p_first + i * 7));
	}
	return key;
}

// A counted class with one stored property, for the Object( ... ) form.
class CfgTestKnob : public Reference {
	QNCLASS(CfgTestKnob, Reference);

public:
	int level = 0;
	void set_level(int p_level) { level = p_level; }
	int get_level() const { return level; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_level", "level"), &CfgTestKnob::set_level);
		ClassDB::bind_method(D_METHOD("get_level"), &CfgTestKnob::get_level);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
	}
};

class ConfigFileTest : public ::testing::Test {
protected:
	TestOS os;
	std::string dir;

	static void SetUpTestSuite() {
		ClassDB::register_class<ConfigFile>();
		ClassDB::register_class<CfgTestKnob>();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_config");
		ASSERT_FALSE(dir.empty());
	}
	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) const { return dir + "/" + p_name; }
	String path(const std::string &p_name) const { return String::utf8(host(p_name).c_str()); }

	void write_raw(const std::string &p_name, const std::string &p_bytes) {
		FILE *f = fopen(host(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		ASSERT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
		fclose(f);
	}
	std::string read_raw(const std::string &p_name) {
		FILE *f = fopen(host(p_name).c_str(), "rb");
		if (!f) {
			return "<missing>";
		}
		std::string out;
		char buf[4096];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
			out.append(buf, n);
		}
		fclose(f);
		return out;
	}

	static Ref<ConfigFile> make() {
		Ref<ConfigFile> cf;
		cf.instance();
		return cf;
	}
};

// --- the data model ---

TEST_F(ConfigFileTest, OrderReplaceEraseAndNullRules) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();

	cf->set_value("b", "x", 1);
	cf->set_value("a", "y", 2);
	cf->set_value("b", "z", 3);
	cf->set_value("b", "x", 10); // Replaced where it stands.
	EXPECT_EQ(sections_of(cf), (Lines{ "b", "a" }));
	EXPECT_EQ(keys_of(cf, "b"), (Lines{ "x", "z" }));
	EXPECT_EQ(int(cf->get_value("b", "x")), 10);

	// Erased and set again: appended at the end.
	cf->erase_section_key("b", "x");
	cf->set_value("b", "x", 11);
	EXPECT_EQ(keys_of(cf, "b"), (Lines{ "z", "x" }));

	// Null erases the key; the section goes with its last key.
	cf->set_value("b", "z", Variant());
	EXPECT_EQ(keys_of(cf, "b"), (Lines{ "x" }));
	cf->set_value("b", "x", Variant());
	EXPECT_FALSE(cf->has_section("b"));
	// Null on a missing section or key: nothing, silently.
	cf->set_value("nope", "k", Variant());
	cf->set_value("a", "nope", Variant());
	EXPECT_EQ(sections_of(cf), (Lines{ "a" }));

	// The lists are appended to, not replaced.
	List<String> list;
	list.push_back("kept");
	cf->get_sections(&list);
	EXPECT_EQ(names(list), (Lines{ "kept", "a" }));

	// A section emptied by erase_section_key stays, until set_value(null).
	cf->erase_section_key("a", "y");
	EXPECT_TRUE(cf->has_section("a"));
	EXPECT_FALSE(cf->has_section_key("a", "y"));
	EXPECT_EQ(keys_of(cf, "a"), Lines{});
	cf->set_value("a", "never", Variant());
	EXPECT_FALSE(cf->has_section("a"));

	// Names are exact and any text, the empty one included, is valid.
	cf->set_value("", "", "empty");
	cf->set_value("Case", "k", 1);
	EXPECT_EQ(u8(cf->get_value("", "")), "empty");
	EXPECT_FALSE(cf->has_section("case"));
	EXPECT_FALSE(cf->has_section_key("missing", "k"));

	// Containers come back shared, as Variant copies share them.
	Array arr;
	arr.push_back(1);
	cf->set_value("c", "arr", arr);
	Array back = cf->get_value("c", "arr");
	back.push_back(2);
	EXPECT_EQ(arr.size(), 2);

	cf->erase_section("Case");
	EXPECT_EQ(sections_of(cf), (Lines{ "", "c" }));
	cf->clear();
	EXPECT_EQ(sections_of(cf), Lines{});
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(ConfigFileTest, MissingNamesReportAndChangeNothing) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	cf->set_value("s", "k", 1);

	// A default is returned silently; get_value never creates anything.
	EXPECT_EQ(int(cf->get_value("s", "missing", 7)), 7);
	EXPECT_EQ(int(cf->get_value("missing", "k", 8)), 8);
	EXPECT_TRUE(errors.records.empty());
	EXPECT_EQ(cf->get_value("s", "missing").get_type(), Variant::NIL);

	List<String> keys;
	keys.push_back("kept");
	cf->get_section_keys("none", &keys);
	cf->erase_section("none");
	cf->erase_section_key("none", "k");
	cf->erase_section_key("s", "none");

	struct Expected {
		const char *function;
		const char *error;
		const char *message;
	};
	const Expected expected[] = {
		{ "get_value", "Condition \"p_default.get_type() == Variant::NIL\" is true. Returned: Variant()", "Couldn't find the given section \"s\" and key \"missing\", and no default was given." },
		{ "get_section_keys", "Condition \"!values.has(p_section)\" is true.", "Cannot get keys from nonexistent section \"none\"." },
		{ "erase_section", "Condition \"!values.has(p_section)\" is true.", "Cannot erase nonexistent section \"none\"." },
		{ "erase_section_key", "Condition \"!values.has(p_section)\" is true.", "Cannot erase key \"k\" from nonexistent section \"none\"." },
		{ "erase_section_key", "Condition \"!values[p_section].has(p_key)\" is true.", "Cannot erase nonexistent key \"none\" from section \"s\"." },
	};
	ASSERT_EQ(errors.count(), sizeof(expected) / sizeof(expected[0]));
	for (size_t i = 0; i < errors.count(); i++) {
		EXPECT_EQ(errors.records[i].function, expected[i].function);
		EXPECT_EQ(errors.records[i].error, expected[i].error);
		EXPECT_EQ(errors.records[i].message, expected[i].message);
		EXPECT_NE(errors.records[i].file.find("core/io/config_file.cpp"), std::string::npos);
	}
	EXPECT_EQ(names(keys), Lines{ "kept" });
	EXPECT_EQ(dump(cf), Lines{ "[s] k = 1" });
	EXPECT_EQ(sections_of(cf), Lines{ "s" });
}

// --- saving ---

TEST_F(ConfigFileTest, SavedTextIsExact) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	cf->set_value("first", "name", "Quarn");
	cf->set_value("first", "count", 3);
	cf->set_value("", "top", true);
	cf->set_value("odd]name", "k", 1.5);
	cf->set_value("keys", "with space", 1);
	cf->set_value("keys", "a=b", 2);
	cf->set_value("keys", "semi;colon", 3);
	cf->set_value("keys", "[br]", 4);
	cf->set_value("keys", "quo\"te", 5);
	cf->set_value("keys", "back\\slash", 6);
	cf->set_value("keys", "back\\sl ash", 7);
	cf->set_value("keys", s8("\xC3\xBCml"), 8);
	cf->set_value("keys", "tab\tnew\nline", 9);
	cf->set_value("keys", "~plain!#$%&'()*+,-./:<>?@^_`{|}", 10);
	cf->set_value("emptied", "gone", 1);
	cf->erase_section_key("emptied", "gone");

	ASSERT_EQ(cf->save(path("out.cfg")), OK);
	EXPECT_EQ(read_raw("out.cfg"),
	    "[first]\n"
	    "\n"
	    "name=\"Quarn\"\n"
	    "count=3\n"
	    "\n"
	    "[]\n"
	    "\n"
	    "top=true\n"
	    "\n"
	    "[odd]name]\n"
	    "\n"
	    "k=1.5\n"
	    "\n"
	    "[keys]\n"
	    "\n"
	    "\"with space\"=1\n"
	    "\"a=b\"=2\n"
	    "\"semi;colon\"=3\n"
	    "\"[br]\"=4\n"
	    "\"quo\\\"te\"=5\n"
	    "back\\slash=6\n"
	    "\"back\\\\sl ash\"=7\n"
	    "\"\xC3\xBCml\"=8\n"
	    "\"tab\tnew\nline\"=9\n"
	    "~plain!#$%&'()*+,-./:<>?@^_`{|}=10\n"
	    "\n"
	    "[emptied]\n"
	    "\n");
	EXPECT_TRUE(errors.records.empty());

	// The keys load back unchanged; "[]" keeps the section the text is in,
	// and the name with "]" ends at its first "]".
	Ref<ConfigFile> back = make();
	ASSERT_EQ(back->load(path("out.cfg")), OK);
	EXPECT_EQ(keys_of(back, "keys"), (Lines{ "with space", "a=b", "semi;colon", "[br]", "quo\"te", "back\\slash", "back\\sl ash", "\xC3\xBCml", "tab\tnew\nline", "~plain!#$%&'()*+,-./:<>?@^_`{|}" }));
	EXPECT_EQ(keys_of(back, "first"), (Lines{ "name", "count", "top" }));
	EXPECT_FALSE(back->has_section(""));
	EXPECT_TRUE(back->has_section("odd"));
	EXPECT_FALSE(back->has_section("odd]name"));
	EXPECT_FALSE(back->has_section("emptied"));
	EXPECT_TRUE(errors.records.empty());

	// Empty: a zero-byte file.
	ASSERT_EQ(make()->save(path("empty.cfg")), OK);
	EXPECT_EQ(read_raw("empty.cfg"), "");
}

TEST_F(ConfigFileTest, EveryValueTypeRoundTripsThroughAFile) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();

	// The writer sorts dictionary keys, and equality of dictionaries looks
	// at order: inserted here in that order.
	Dictionary dict;
	Array inner;
	inner.push_back(3);
	dict[2] = inner;
	dict["k"] = 1;
	Array arr;
	arr.push_back(1);
	arr.push_back("two");
	arr.push_back(3.0);
	PoolByteArray pbytes;
	pbytes.push_back(0);
	pbytes.push_back(255);
	PoolIntArray pints;
	pints.push_back(-1);
	pints.push_back(2);
	PoolRealArray preals;
	preals.push_back(0.5);
	preals.push_back(-1);
	PoolStringArray pstrings;
	pstrings.push_back("a");
	pstrings.push_back("b\"c");
	PoolVector2Array pv2;
	pv2.push_back(Vector2(1, 2));
	pv2.push_back(Vector2(3, 4));
	PoolVector3Array pv3;
	pv3.push_back(Vector3(1, 2, 3));
	PoolColorArray pcolors;
	pcolors.push_back(Color(0, 0, 0, 1));
	Ref<CfgTestKnob> knob;
	knob.instance();
	knob->level = 3;

	struct Value {
		const char *key;
		Variant value;
	};
	const Value values[] = {
		{ "bool", false },
		{ "int", int64_t(-42) },
		{ "int64", int64_t(9007199254740993LL) },
		{ "real", 2.5 },
		{ "big", 1e20 },
		{ "string", s8("say \"hi\"\\ and\nnew line \xC3\xA9") },
		{ "vector2", Vector2(1, 2.5) },
		{ "rect2", Rect2(1, 2, 3, 4) },
		{ "vector3", Vector3(1, 2, 3) },
		{ "transform2d", Transform2D(1, 0, 0, 1, 5, 6) },
		{ "plane", Plane(0, 1, 0, 2) },
		{ "quat", Quat(0, 0, 0, 1) },
		{ "aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
		{ "basis", Basis() },
		{ "transform", Transform(Basis(), Vector3(7, 8, 9)) },
		{ "color", Color(1, 0.5, 0.25, 1) },
		{ "node_path", NodePath("a/b:c") },
		{ "object", Variant(knob.ptr()) },
		{ "dictionary", dict },
		{ "array", arr },
		{ "empty_array", Array() },
		{ "pool_byte", pbytes },
		{ "pool_int", pints },
		{ "pool_real", preals },
		{ "pool_string", pstrings },
		{ "pool_vector2", pv2 },
		{ "pool_vector3", pv3 },
		{ "pool_color", pcolors },
		{ "empty_pool", PoolIntArray() },
	};
	for (const Value &v : values) {
		cf->set_value("types", v.key, v.value);
	}
	ASSERT_EQ(cf->save(path("types.cfg")), OK);
	EXPECT_EQ(read_raw("types.cfg"),
	    "[types]\n"
	    "\n"
	    "bool=false\n"
	    "int=-42\n"
	    "int64=9007199254740993\n"
	    "real=2.5\n"
	    "big=1e+20\n"
	    "string=\"say \\\"hi\\\"\\\\ and\nnew line \xC3\xA9\"\n"
	    "vector2=Vector2( 1, 2.5 )\n"
	    "rect2=Rect2( 1, 2, 3, 4 )\n"
	    "vector3=Vector3( 1, 2, 3 )\n"
	    "transform2d=Transform2D( 1, 0, 0, 1, 5, 6 )\n"
	    "plane=Plane( 0, 1, 0, 2 )\n"
	    "quat=Quat( 0, 0, 0, 1 )\n"
	    "aabb=AABB( 1, 2, 3, 4, 5, 6 )\n"
	    "basis=Basis( 1, 0, 0, 0, 1, 0, 0, 0, 1 )\n"
	    "transform=Transform( 1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9 )\n"
	    "color=Color( 1, 0.5, 0.25, 1 )\n"
	    "node_path=NodePath(\"a/b:c\")\n"
	    "object=Object(CfgTestKnob,\"level\":3)\n"
	    "\n"
	    "dictionary={\n"
	    "2: [ 3 ],\n"
	    "\"k\": 1\n"
	    "}\n"
	    "array=[ 1, \"two\", 3.0 ]\n"
	    "empty_array=[  ]\n"
	    "pool_byte=PoolByteArray( 0, 255 )\n"
	    "pool_int=PoolIntArray( -1, 2 )\n"
	    "pool_real=PoolRealArray( 0.5, -1 )\n"
	    "pool_string=PoolStringArray( \"a\", \"b\\\"c\" )\n"
	    "pool_vector2=PoolVector2Array( 1, 2, 3, 4 )\n"
	    "pool_vector3=PoolVector3Array( 1, 2, 3 )\n"
	    "pool_color=PoolColorArray( 0, 0, 0, 1 )\n"
	    "empty_pool=PoolIntArray(  )\n");

	Ref<ConfigFile> back = make();
	ASSERT_EQ(back->load(path("types.cfg")), OK);
	std::vector<std::string> loaded_keys = keys_of(back, "types");
	ASSERT_EQ(loaded_keys.size(), sizeof(values) / sizeof(values[0]));
	for (const Value &v : values) {
		const Variant got = back->get_value("types", v.key);
		EXPECT_EQ(got.get_type(), v.value.get_type()) << v.key;
		if (v.value.get_type() == Variant::OBJECT) {
			Object *obj = got;
			CfgTestKnob *loaded = Object::cast_to<CfgTestKnob>(obj);
			ASSERT_NE(loaded, nullptr);
			EXPECT_NE(loaded, knob.ptr());
			EXPECT_EQ(loaded->level, 3);
			continue;
		}
		EXPECT_TRUE(got.deep_equal(v.value)) << v.key << ": " << u8(String(got));
	}
	EXPECT_TRUE(errors.records.empty());
}

TEST_F(ConfigFileTest, ValuesWithoutTextFormDoNotBreakTheFile) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	cf->set_value("s", "before", 1);
	cf->set_value("s", "rid", RID());
	cf->set_value("s", "null_object", Variant((Object *)nullptr));
	cf->set_value("s", "after", 2);
	cf->set_value("t", "more", 3);
	ASSERT_EQ(cf->save(path("rid.cfg")), OK);
	// The identifier has no text: its line is left out. A null object writes
	// "null", which erases the key when loaded.
	EXPECT_EQ(read_raw("rid.cfg"), "[s]\n\nbefore=1\nnull_object=null\nafter=2\n\n[t]\n\nmore=3\n");

	Ref<ConfigFile> back = make();
	ASSERT_EQ(back->load(path("rid.cfg")), OK);
	EXPECT_EQ(dump(back), (Lines{ "[s] before = 1", "[s] after = 2", "[t] more = 3" }));
	EXPECT_TRUE(errors.records.empty());
}

// --- loading ---

TEST_F(ConfigFileTest, LoadingMergesIntoThePresentContent) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	cf->set_value("keep", "a", 1);
	cf->set_value("over", "b", 2);
	cf->set_value("over", "c", 3);

	ASSERT_EQ(cf->parse("; a comment\n"
	                    "loose = \"before any header\"\n"
	                    "[over]\n"
	                    "b = 20 ; trailing comment\n"
	                    "c = null\n"
	                    "[   spaced name   ]\n"
	                    "\"quoted key\"=[ 1, 2 ]\n"
	                    "[]\n"
	                    "still_spaced = true\n"
	                    "= 5\n"
	                    "[new]\n"
	                    "x = 1\n"
	                    "x = 2\n"),
	    OK);
	EXPECT_EQ(dump(cf), (Lines{
	                        "[keep] a = 1",
	                        "[over] b = 20",
	                        "[] loose = \"before any header\"",
	                        "[spaced name] quoted key = [ 1, 2 ]",
	                        "[spaced name] still_spaced = true",
	                        "[new] x = 2",
	                    }));

	// A header alone creates no section; empty and comment-only texts add
	// nothing.
	Ref<ConfigFile> headers = make();
	ASSERT_EQ(headers->parse("[a]\n[b]\n"), OK);
	EXPECT_EQ(sections_of(headers), Lines{});
	write_raw("empty.cfg", "");
	write_raw("comments.cfg", "; only\n;comments\n\n");
	ASSERT_EQ(headers->load(path("empty.cfg")), OK);
	ASSERT_EQ(headers->load(path("comments.cfg")), OK);
	EXPECT_EQ(sections_of(headers), Lines{});
	EXPECT_TRUE(errors.records.empty());

	// Files are read as UTF-8.
	write_raw("utf8.cfg", "[s\xC3\xA9]\nk=\"\xE2\x82\xAC\"\n");
	ASSERT_EQ(headers->load(path("utf8.cfg")), OK);
	EXPECT_EQ(dump(headers), Lines{ "[s\xC3\xA9] k = \"\xE2\x82\xAC\"" });
}

TEST_F(ConfigFileTest, ParseErrorsNameTheSourceAndTheLine) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	EXPECT_EQ(cf->parse("a=1\nb=2\n[unclosed"), ERR_PARSE_ERROR);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "ConfigFile parse error at <string>:2: Unexpected EOF while parsing simple tag.");
	EXPECT_EQ(errors.last().message, "");
	EXPECT_EQ(errors.last().function, "_parse");
	EXPECT_NE(errors.last().file.find("core/io/config_file.cpp"), std::string::npos);
	// What was read before the error stays.
	EXPECT_EQ(dump(cf), (Lines{ "[] a = 1", "[] b = 2" }));

	// From a file: the path names the source; the first line counts as 0.
	errors.clear();
	write_raw("bad.cfg", "[s]\nok=1\nbad=Vector2( 1, \n\n");
	cf->clear();
	EXPECT_EQ(cf->load(path("bad.cfg")), ERR_PARSE_ERROR);
	ASSERT_EQ(errors.count(), 1u);
	// The two line feeds after the broken value were read before the error.
	EXPECT_EQ(errors.last().error, "ConfigFile parse error at " + host("bad.cfg") + ":4: Expected float in constructor.");
	EXPECT_EQ(dump(cf), Lines{ "[s] ok = 1" });

	errors.clear();
	Ref<ConfigFile> first_line = make();
	EXPECT_EQ(first_line->parse("[never"), ERR_PARSE_ERROR);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "ConfigFile parse error at <string>:0: Unexpected EOF while parsing simple tag.");
}

TEST_F(ConfigFileTest, FileErrorsAreReturnedWithoutMessagesOfItsOwn) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	cf->set_value("s", "k", 1);
	EXPECT_EQ(cf->load(path("missing.cfg")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(cf->load_encrypted(path("missing.cfg"), make_key(32, 1)), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(cf->load_encrypted_pass(path("missing.cfg"), "pw"), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(cf->save(path("no/such/dir.cfg")), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(cf->save_encrypted(path("no/such/dir.cfg"), make_key(32, 1)), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(cf->save_encrypted_pass(path("no/such/dir.cfg"), "pw"), ERR_FILE_NOT_FOUND);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.file.find("config_file"), std::string::npos) << r.error;
	}
	EXPECT_EQ(dump(cf), Lines{ "[s] k = 1" });
}

// --- encrypted files ---

TEST_F(ConfigFileTest, EncryptedRoundTripAndWrongKeys) {
	ErrorCapture errors;
	const Vector<uint8_t> key = make_key(32, 3);
	Ref<ConfigFile> cf = make();
	cf->set_value("secret", "token", "hunter2");
	cf->set_value("secret", "n", 5);
	ASSERT_EQ(cf->save_encrypted(path("enc.cfg"), key), OK);

	const std::string stored = read_raw("enc.cfg");
	ASSERT_GE(stored.size(), 32u);
	EXPECT_EQ(stored.substr(0, 4), "QNEC");
	EXPECT_EQ(stored.find("hunter2"), std::string::npos);
	// The content is exactly the text that save writes.
	const std::string plain = "[secret]\n\ntoken=\"hunter2\"\nn=5\n";
	EXPECT_EQ(uint8_t(stored[24]), plain.size());
	EXPECT_EQ(stored.size(), 32 + ((plain.size() + 15) & ~size_t(15)));

	Ref<ConfigFile> back = make();
	ASSERT_EQ(back->load_encrypted(path("enc.cfg"), key), OK);
	EXPECT_EQ(dump(back), (Lines{ "[secret] token = \"hunter2\"", "[secret] n = 5" }));
	EXPECT_TRUE(errors.records.empty());

	// A wrong key fails cleanly: nothing is added, nothing is lost, the file
	// stays as it was.
	Ref<ConfigFile> other = make();
	other->set_value("mine", "k", 1);
	EXPECT_EQ(other->load_encrypted(path("enc.cfg"), make_key(32, 4)), ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"String::md5(hash) != String::md5(md5d)\" is true. Returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(dump(other), Lines{ "[mine] k = 1" });
	EXPECT_EQ(read_raw("enc.cfg"), stored);

	// A key of the wrong size: refused when loading...
	errors.clear();
	EXPECT_EQ(other->load_encrypted(path("enc.cfg"), make_key(16, 3)), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_key.size() != 32\" is true. Returned: ERR_INVALID_PARAMETER");
	// ...and when saving, before the existing file is touched.
	errors.clear();
	EXPECT_EQ(other->save_encrypted(path("enc.cfg"), make_key(16, 3)), ERR_INVALID_PARAMETER);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_key.size() != 32\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_NE(errors.last().file.find("core/io/config_file.cpp"), std::string::npos);
	EXPECT_EQ(read_raw("enc.cfg"), stored);
	EXPECT_EQ(other->save_encrypted(path("new.cfg"), Vector<uint8_t>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(read_raw("new.cfg"), "<missing>");

	// A plain file is not an encrypted one.
	errors.clear();
	ASSERT_EQ(cf->save(path("plain.cfg")), OK);
	EXPECT_EQ(other->load_encrypted(path("plain.cfg"), key), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(dump(other), Lines{ "[mine] k = 1" });
}

TEST_F(ConfigFileTest, EncryptedWithPassword) {
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	cf->set_value("a", "b", Vector2(1, 2));
	ASSERT_EQ(cf->save_encrypted_pass(path("pass.cfg"), s8("p\xC3\xA4ss")), OK);
	const std::string stored = read_raw("pass.cfg");
	EXPECT_EQ(stored.substr(0, 4), "QNEC");

	// The password key is the MD5 text of the password.
	const String md5 = s8("p\xC3\xA4ss").md5_text();
	Vector<uint8_t> key;
	for (int i = 0; i < md5.length(); i++) {
		key.push_back(uint8_t(md5[i]));
	}
	Ref<ConfigFile> by_key = make();
	ASSERT_EQ(by_key->load_encrypted(path("pass.cfg"), key), OK);
	EXPECT_EQ(dump(by_key), Lines{ "[a] b = Vector2( 1, 2 )" });

	Ref<ConfigFile> back = make();
	ASSERT_EQ(back->load_encrypted_pass(path("pass.cfg"), s8("p\xC3\xA4ss")), OK);
	EXPECT_EQ(dump(back), Lines{ "[a] b = Vector2( 1, 2 )" });
	EXPECT_TRUE(errors.records.empty());

	Ref<ConfigFile> wrong = make();
	EXPECT_EQ(wrong->load_encrypted_pass(path("pass.cfg"), "pass"), ERR_FILE_CORRUPT);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(sections_of(wrong), Lines{});
	EXPECT_EQ(read_raw("pass.cfg"), stored);
}

// --- script interface ---

TEST_F(ConfigFileTest, ScriptInterface) {
	const StringName cls = "ConfigFile";
	EXPECT_TRUE(ClassDB::can_instance(cls));
	EXPECT_EQ(u8(ClassDB::get_parent_class(cls)), "Reference");

	// Only the five queries are const.
	const BoundMethod::Constness c = BoundMethod::CONST;
	const BoundMethod::Constness nc = BoundMethod::NOT_CONST;
	expect_bound_methods("ConfigFile", {
	                                       { "set_value", { "section", "key", "value" }, {}, nc },
	                                       { "get_value", { "section", "key", "default" }, { Variant() }, c },
	                                       { "has_section", { "section" }, {}, c },
	                                       { "has_section_key", { "section", "key" }, {}, c },
	                                       { "get_sections", {}, {}, c },
	                                       { "get_section_keys", { "section" }, {}, c },
	                                       { "erase_section", { "section" }, {}, nc },
	                                       { "erase_section_key", { "section", "key" }, {}, nc },
	                                       { "load", { "path" }, {}, nc },
	                                       { "parse", { "data" }, {}, nc },
	                                       { "save", { "path" }, {}, nc },
	                                       { "load_encrypted", { "path", "key" }, {}, nc },
	                                       { "load_encrypted_pass", { "path", "password" }, {}, nc },
	                                       { "save_encrypted", { "path", "key" }, {}, nc },
	                                       { "save_encrypted_pass", { "path", "password" }, {}, nc },
	                                       { "clear", {}, {}, nc },
	                                   },
	    false);
	EXPECT_EQ(ClassDB::get_method(cls, "get_sections")->get_return_info().type, Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(ClassDB::get_method(cls, "save_encrypted")->get_argument_type(1), Variant::POOL_BYTE_ARRAY);
	MethodBind *get_value = ClassDB::get_method(cls, "get_value");

	// Driven through the binds.
	ErrorCapture errors;
	Ref<ConfigFile> cf = make();
	Variant::CallError ce;
	const Variant section = "s", key = "k", value = 42, file = path("bound.cfg");
	const Variant *set_args[] = { &section, &key, &value };
	ClassDB::get_method(cls, "set_value")->call(cf.ptr(), set_args, 3, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(get_value->call(cf.ptr(), set_args, 2, ce)), 42);

	const Variant *path_args[] = { &file };
	EXPECT_EQ(int(ClassDB::get_method(cls, "save")->call(cf.ptr(), path_args, 1, ce)), int(OK));
	Ref<ConfigFile> back = make();
	EXPECT_EQ(int(ClassDB::get_method(cls, "load")->call(back.ptr(), path_args, 1, ce)), int(OK));

	const Variant sections = ClassDB::get_method(cls, "get_sections")->call(back.ptr(), nullptr, 0, ce);
	ASSERT_EQ(sections.get_type(), Variant::POOL_STRING_ARRAY);
	PoolStringArray list = sections;
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(u8(list[0]), "s");
	const Variant *section_args[] = { &section };
	PoolStringArray keys = ClassDB::get_method(cls, "get_section_keys")->call(back.ptr(), section_args, 1, ce);
	ASSERT_EQ(keys.size(), 1);
	EXPECT_EQ(u8(keys[0]), "k");
	EXPECT_TRUE(errors.records.empty());

	// A missing section: an empty array and the error line.
	const Variant missing = "missing";
	const Variant *missing_args[] = { &missing };
	const Variant none = ClassDB::get_method(cls, "get_section_keys")->call(back.ptr(), missing_args, 1, ce);
	EXPECT_EQ(none.get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(PoolStringArray(none).size(), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Cannot get keys from nonexistent section \"missing\".");

	// Keys travel as byte arrays.
	PoolByteArray pkey;
	for (int i = 0; i < 32; i++) {
		pkey.push_back(uint8_t(i));
	}
	const Variant key_arg = pkey;
	const Variant *enc_args[] = { &file, &key_arg };
	EXPECT_EQ(int(ClassDB::get_method(cls, "save_encrypted")->call(cf.ptr(), enc_args, 2, ce)), int(OK));
	Ref<ConfigFile> enc_back = make();
	EXPECT_EQ(int(ClassDB::get_method(cls, "load_encrypted")->call(enc_back.ptr(), enc_args, 2, ce)), int(OK));
	EXPECT_EQ(dump(enc_back), Lines{ "[s] k = 42" });
}

} // namespace
