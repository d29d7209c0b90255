#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/image.h"
#include "core/io/file_access_compressed.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "core/resource.h"

#include "drivers/png/image_loader_png.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Binary resource files: values, sub-resources and external references
// written and read back, the exact layout, compressed and big-endian files,
// bad files, and the in-place rewrite of dependency paths. The classes here
// are prefixed "Rfb".

namespace {

using Bytes = std::vector<uint8_t>;

const uint32_t NOT_PERSISTENT = 1u << 24;

String U(const std::string &p_str) {
	return String::utf8(p_str.c_str());
}

class RfbItem : public Resource {
	QNCLASS(RfbItem, Resource);

public:
	int value = 0;
	Variant data;
	Ref<Resource> sub;
	Ref<Resource> other;
	Ref<Resource> cache;
	String editor_note;
	int hidden = 0;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_data(const Variant &p_data) { data = p_data; }
	Variant get_data() const { return data; }
	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }
	void set_other(const Ref<Resource> &p_other) { other = p_other; }
	Ref<Resource> get_other() const { return other; }
	void set_cache(const Ref<Resource> &p_cache) { cache = p_cache; }
	Ref<Resource> get_cache() const { return cache; }
	void set_editor_note(const String &p_note) { editor_note = p_note; }
	String get_editor_note() const { return editor_note; }
	void set_hidden(int p_hidden) { hidden = p_hidden; }
	int get_hidden() const { return hidden; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &RfbItem::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &RfbItem::get_value);
		ClassDB::bind_method(D_METHOD("set_data", "data"), &RfbItem::set_data);
		ClassDB::bind_method(D_METHOD("get_data"), &RfbItem::get_data);
		ClassDB::bind_method(D_METHOD("set_sub", "sub"), &RfbItem::set_sub);
		ClassDB::bind_method(D_METHOD("get_sub"), &RfbItem::get_sub);
		ClassDB::bind_method(D_METHOD("set_other", "other"), &RfbItem::set_other);
		ClassDB::bind_method(D_METHOD("get_other"), &RfbItem::get_other);
		ClassDB::bind_method(D_METHOD("set_cache", "cache"), &RfbItem::set_cache);
		ClassDB::bind_method(D_METHOD("get_cache"), &RfbItem::get_cache);
		ClassDB::bind_method(D_METHOD("set_editor_note", "note"), &RfbItem::set_editor_note);
		ClassDB::bind_method(D_METHOD("get_editor_note"), &RfbItem::get_editor_note);
		ClassDB::bind_method(D_METHOD("set_hidden", "hidden"), &RfbItem::set_hidden);
		ClassDB::bind_method(D_METHOD("get_hidden"), &RfbItem::get_hidden);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY), "set_data", "get_data");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "other", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_other", "get_other");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "cache", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_STORAGE | NOT_PERSISTENT), "set_cache", "get_cache");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "__editor_note"), "set_editor_note", "get_editor_note");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "hidden", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_hidden", "get_hidden");
	}
};

// Just a number and any value: its files have a small, known layout.
class RfbMini : public Resource {
	QNCLASS(RfbMini, Resource);

public:
	int value = 0;
	Variant data;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	void set_data(const Variant &p_data) { data = p_data; }
	Variant get_data() const { return data; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &RfbMini::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &RfbMini::get_value);
		ClassDB::bind_method(D_METHOD("set_data", "data"), &RfbMini::set_data);
		ClassDB::bind_method(D_METHOD("get_data"), &RfbMini::get_data);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY), "set_data", "get_data");
	}
};

Ref<RfbMini> mini(int p_value = 0) {
	Ref<RfbMini> r(memnew(RfbMini));
	r->value = p_value;
	return r;
}

// Registered, creatable, and not a resource.
class RfbPlain : public Object {
	QNCLASS(RfbPlain, Object);
};

Ref<RfbItem> item(int p_value = 0) {
	Ref<RfbItem> r(memnew(RfbItem));
	r->value = p_value;
	return r;
}

Variant var(const Ref<Resource> &p_res) {
	return Variant(RefPtr(p_res));
}

RfbItem *as_item(const Ref<Resource> &p_res) {
	return Object::cast_to<RfbItem>(p_res.ptr());
}

// --- raw file building, little-endian ---

struct Raw {
	Bytes b;
	Raw &u8(uint8_t p_v) {
		b.push_back(p_v);
		return *this;
	}
	Raw &u16(uint16_t p_v) {
		b.push_back(uint8_t(p_v));
		b.push_back(uint8_t(p_v >> 8));
		return *this;
	}
	Raw &u32(uint32_t p_v) {
		for (int i = 0; i < 4; i++) {
			b.push_back(uint8_t(p_v >> (8 * i)));
		}
		return *this;
	}
	Raw &u64(uint64_t p_v) {
		for (int i = 0; i < 8; i++) {
			b.push_back(uint8_t(p_v >> (8 * i)));
		}
		return *this;
	}
	Raw &f32(float p_v) {
		uint32_t u;
		memcpy(&u, &p_v, 4);
		return u32(u);
	}
	Raw &str(const std::string &p_s) {
		u32(uint32_t(p_s.size() + 1));
		b.insert(b.end(), p_s.begin(), p_s.end());
		b.push_back(0);
		return *this;
	}
	Raw &raw(const Bytes &p_bytes) {
		b.insert(b.end(), p_bytes.begin(), p_bytes.end());
		return *this;
	}
};

uint32_t le32(const Bytes &p_b, size_t p_at) {
	return uint32_t(p_b[p_at]) | uint32_t(p_b[p_at + 1]) << 8 | uint32_t(p_b[p_at + 2]) << 16 | uint32_t(p_b[p_at + 3]) << 24;
}

// The string table of a plain little-endian file.
std::vector<std::string> string_table(const Bytes &p_b) {
	size_t pos = 24;
	pos += 4 + le32(p_b, pos) + 8 + 56;
	uint32_t count = le32(p_b, pos);
	pos += 4;
	std::vector<std::string> out;
	for (uint32_t i = 0; i < count; i++) {
		uint32_t n = le32(p_b, pos);
		out.push_back(std::string((const char *)&p_b[pos + 4], n ? n - 1 : 0));
		pos += 4 + n;
	}
	return out;
}

struct Header {
	std::string magic = "RSRC";
	uint32_t major = 3;
	uint32_t minor = 5;
	uint32_t format = 3;
};

// A whole plain file: the records' offsets are filled in.
Bytes build_file(const std::string &p_type, const std::vector<std::string> &p_strings, const std::vector<std::pair<std::string, std::string>> &p_exts, const std::vector<std::pair<std::string, Bytes>> &p_records, const Header &p_header = Header()) {
	Raw r;
	r.b.insert(r.b.end(), p_header.magic.begin(), p_header.magic.end());
	r.u32(0).u32(0).u32(p_header.major).u32(p_header.minor).u32(p_header.format);
	r.str(p_type).u64(0);
	for (int i = 0; i < 14; i++) {
		r.u32(0);
	}
	r.u32(uint32_t(p_strings.size()));
	for (const std::string &s : p_strings) {
		r.str(s);
	}
	r.u32(uint32_t(p_exts.size()));
	for (const auto &e : p_exts) {
		r.str(e.first).str(e.second);
	}
	r.u32(uint32_t(p_records.size()));
	std::vector<size_t> placeholders;
	for (const auto &rec : p_records) {
		r.str(rec.first);
		placeholders.push_back(r.b.size());
		r.u64(0);
	}
	for (size_t i = 0; i < p_records.size(); i++) {
		uint64_t ofs = r.b.size();
		for (int k = 0; k < 8; k++) {
			r.b[placeholders[i] + k] = uint8_t(ofs >> (8 * k));
		}
		r.raw(p_records[i].second);
	}
	r.b.insert(r.b.end(), { 'R', 'S', 'R', 'C' });
	return r.b;
}

// One record of class p_class with the properties (name index, value bytes).
Bytes record(const std::string &p_class, const std::vector<std::pair<uint32_t, Bytes>> &p_props) {
	Raw r;
	r.str(p_class).u32(uint32_t(p_props.size()));
	for (const auto &p : p_props) {
		r.u32(p.first).raw(p.second);
	}
	return r.b;
}

Bytes int_value(int32_t p_v) {
	return Raw().u32(3).u32(uint32_t(p_v)).b;
}

class ResourceFormatBinaryTest : public ::testing::Test {
protected:
	TestOS os;
	ProjectSettings ps;
	std::string dir;
	Ref<ResourceFormatLoaderBinary> loader;
	Ref<ResourceFormatSaverBinary> saver;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<RfbItem>();
		ClassDB::register_class<RfbPlain>();
		ClassDB::register_class<RfbMini>();
		ClassDB::add_resource_base_extension("res", "Resource");
		ResourceInteractiveLoaderBinary::initialize_class();
		ResourceFormatLoaderBinary::initialize_class();
		ResourceFormatSaverBinary::initialize_class();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_res_binary");
		ASSERT_FALSE(dir.empty());
		ps.set_resource_path(U(dir));
		std::filesystem::create_directories(dir + "/user");
		os.user_data_dir = U(dir + "/user");
		loader.instance();
		saver.instance();
		ResourceLoader::add_resource_format_loader(loader);
		ResourceLoader::set_abort_on_missing_resources(true);
		ResourceLoader::set_dependency_error_notify_func(nullptr, nullptr);
	}

	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(loader);
		ResourceLoader::set_abort_on_missing_resources(true);
		ResourceLoader::set_dependency_error_notify_func(nullptr, nullptr);
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	std::string host(const std::string &p_name) const { return dir + "/" + p_name; }

	void write_raw(const std::string &p_name, const Bytes &p_bytes) {
		std::filesystem::create_directories(std::filesystem::path(host(p_name)).parent_path());
		FILE *f = fopen(host(p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		if (!p_bytes.empty()) {
			ASSERT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
		}
		fclose(f);
	}

	Bytes read_raw(const std::string &p_name) {
		Bytes out;
		FILE *f = fopen(host(p_name).c_str(), "rb");
		if (!f) {
			return out;
		}
		int c;
		while ((c = fgetc(f)) != EOF) {
			out.push_back(uint8_t(c));
		}
		fclose(f);
		return out;
	}

	bool exists(const std::string &p_name) { return std::filesystem::exists(host(p_name)); }
	void mkdirs(const std::string &p_name) { std::filesystem::create_directories(host(p_name)); }

	// The decompressed content of an "RSCC" file.
	Bytes decompressed(const std::string &p_name) {
		Bytes out;
		FileAccess *base = FileAccess::open(U(host(p_name)), FileAccess::READ);
		if (!base) {
			return out;
		}
		uint8_t magic[4];
		base->get_buffer(magic, 4);
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		if (fac->open_after_magic(base) != OK) {
			memdelete(fac);
			memdelete(base);
			return out;
		}
		out.resize(fac->get_len());
		fac->get_buffer(out.data(), int64_t(out.size()));
		memdelete(fac);
		return out;
	}

	Error save(const Ref<Resource> &p_res, const std::string &p_path, uint32_t p_flags = 0) {
		return saver->save(U(p_path), p_res, p_flags);
	}

	// Drives a whole load through the interactive loader; the code of the
	// first poll that did not return OK.
	Error load_all(const std::string &p_path, Ref<Resource> &r_res) {
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(U(p_path));
		if (ril.is_null()) {
			return ERR_CANT_OPEN;
		}
		Error err;
		do {
			err = ril->poll();
		} while (err == OK);
		r_res = ril->get_resource();
		return err;
	}
};

// --- values ---

struct ValueCase {
	const char *name;
	Variant value;
	uint32_t tag; // The tag the writer uses for it.
};

std::vector<ValueCase> value_cases() {
	PoolVector<uint8_t> bytes5;
	for (int i = 0; i < 5; i++) {
		bytes5.push_back(uint8_t(0xA0 + i));
	}
	PoolVector<int> ints;
	ints.push_back(-1);
	ints.push_back(0x12345678);
	PoolVector<real_t> reals;
	reals.push_back(1.5f);
	reals.push_back(-0.25f);
	PoolVector<String> strs;
	strs.push_back("");
	strs.push_back(U("h\xC3\xA9llo"));
	PoolVector<Vector2> v2s;
	v2s.push_back(Vector2(1, 2));
	PoolVector<Vector3> v3s;
	v3s.push_back(Vector3(1, 2, 3));
	v3s.push_back(Vector3(-4, 5.5f, 6));
	PoolVector<Color> colors;
	colors.push_back(Color(0.25f, 0.5f, 0.75f, 1));

	Array nested;
	nested.push_back(1);
	nested.push_back("two");
	Array inner;
	inner.push_back(Vector2(3, 4));
	nested.push_back(inner);
	Dictionary dict;
	dict["b"] = 1;
	dict["a"] = nested;
	dict[7] = NodePath("x/y:z");

	return {
		{ "nil", Variant(), 1 },
		{ "bool", true, 2 },
		{ "int_max32", int64_t(2147483647), 3 },
		{ "int_min32", int64_t(-2147483647 - 1), 3 },
		{ "int_over32", int64_t(2147483648LL), 40 },
		{ "int_under32", int64_t(-2147483649LL), 40 },
		{ "real_exact", 0.5, 4 },
		{ "real_inexact", 0.1, 41 },
		{ "string", U("gr\xC3\xBC\xC3\x9F"), 5 },
		{ "empty_string", String(), 5 },
		{ "vector2", Vector2(1.5f, -2), 10 },
		{ "rect2", Rect2(1, 2, 3, 4), 11 },
		{ "vector3", Vector3(1, 2, 3), 12 },
		{ "plane", Plane(0, 1, 0, 2.5f), 13 },
		{ "quat", Quat(0.5f, 0.5f, 0.5f, 0.5f), 14 },
		{ "aabb", ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), 15 },
		{ "basis", Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), 16 },
		{ "transform", Transform(Basis(Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 3)), Vector3(7, 8, 9)), 17 },
		{ "transform2d", Transform2D(1, 2, 3, 4, 5, 6), 18 },
		{ "color", Color(0.1f, 0.2f, 0.3f, 0.4f), 20 },
		{ "node_path_rel", NodePath("a/b:c:d"), 22 },
		{ "node_path_abs", NodePath("/root/x:y"), 22 },
		{ "dictionary", dict, 26 },
		{ "array", nested, 30 },
		{ "bytes", bytes5, 31 },
		{ "bytes_empty", PoolVector<uint8_t>(), 31 },
		{ "ints", ints, 32 },
		{ "reals", reals, 33 },
		{ "strings", strs, 34 },
		{ "vector3s", v3s, 35 },
		{ "colors", colors, 36 },
		{ "vector2s", v2s, 37 },
	};
}

// Every value type survives a save and a load, in every combination of
// byte order and compression; the writer picks the tag the format fixes.
TEST_F(ResourceFormatBinaryTest, ValuesRoundTripInEveryByteOrderAndForm) {
	const uint32_t flag_sets[] = { 0, ResourceSaver::FLAG_SAVE_BIG_ENDIAN, ResourceSaver::FLAG_COMPRESS, ResourceSaver::FLAG_COMPRESS | ResourceSaver::FLAG_SAVE_BIG_ENDIAN };
	for (const ValueCase &c : value_cases()) {
		for (uint32_t flags : flag_sets) {
			SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(flags));
			Ref<RfbMini> r = mini(5);
			r->data = c.value;
			ASSERT_EQ(save(r, "res://v.res", flags), OK);

			Ref<Resource> loaded;
			ASSERT_EQ(load_all("res://v.res", loaded), ERR_FILE_EOF);
			RfbMini *lm = Object::cast_to<RfbMini>(loaded.ptr());
			ASSERT_NE(lm, nullptr);
			EXPECT_EQ(lm->value, 5);
			EXPECT_EQ(lm->data.get_type(), c.value.get_type());
			EXPECT_TRUE(lm->data.deep_equal(c.value)) << u8(lm->data.operator String());
		}

		// The tag: with "value" at its default, the record holds "data"
		// alone (name index 1), and it is the last record of the file.
		Ref<RfbMini> r = mini(0);
		r->data = c.value;
		ASSERT_EQ(save(r, "res://tag.res"), OK);
		Bytes b = read_raw("tag.res");
		const Bytes needle = Raw().str("RfbMini").b;
		size_t at = 0;
		for (size_t i = b.size() - needle.size(); i > 0; i--) {
			if (memcmp(&b[i], needle.data(), needle.size()) == 0) {
				at = i;
				break;
			}
		}
		ASSERT_GT(at, 36u) << c.name; // Not the header's type string.
		const size_t props = at + needle.size();
		const std::vector<std::string> table = string_table(b);
		const size_t data_index = std::find(table.begin(), table.end(), "data") - table.begin();
		ASSERT_LT(data_index, table.size());
		ASSERT_EQ(le32(b, props), 1u) << c.name;
		EXPECT_EQ(le32(b, props + 4), data_index) << c.name;
		EXPECT_EQ(le32(b, props + 8), c.tag) << c.name;
	}
}

// Texts read into a buffer shared by repeated short ones: every text comes
// back exact (repeats, texts sharing a slot, lengths around the shared
// limit, non-ASCII), and a dictionary of many entries keeps its order.
TEST_F(ResourceFormatBinaryTest, ManyTextsAndLargeDictionariesReadBackExactly) {
	Dictionary d;
	Array texts;
	for (int i = 0; i < 600; i++) {
		String text;
		for (int j = 0; j < i % 41; j++) {
			text += CharType('a' + (i + j) % 26);
		}
		if (i % 7 == 0) {
			text += String::utf8("\xc3\xa9");
		}
		texts.push_back(text);
		texts.push_back(text);               // Again, right after.
		texts.push_back("k" + itos(i % 50)); // Back and forth among a few.
		d["key" + itos(i)] = text;
		d[i * 3] = texts[texts.size() - 1];
	}
	texts.push_back(String::utf8("\xef\xbb\xbf") + "x"); // A leading byte-order mark, as it always read.
	Array data;
	data.push_back(d);
	data.push_back(texts);

	Ref<RfbMini> r = mini(1);
	r->data = data;
	ASSERT_EQ(save(r, "res://texts.res"), OK);
	Ref<Resource> loaded;
	ASSERT_EQ(load_all("res://texts.res", loaded), ERR_FILE_EOF);
	RfbMini *lm = Object::cast_to<RfbMini>(loaded.ptr());
	ASSERT_NE(lm, nullptr);
	const Array back = lm->data;
	ASSERT_EQ(back.size(), 2);
	ASSERT_TRUE(Variant(back[0]).deep_equal(d));
	const Array back_texts = back[1];
	ASSERT_EQ(back_texts.size(), texts.size());
	for (int i = 0; i < texts.size() - 1; i++) {
		ASSERT_EQ(String(back_texts[i]), String(texts[i])) << i;
	}
	EXPECT_EQ(String(back_texts[texts.size() - 1]), "x");
	const Dictionary back_d = back[0];
	EXPECT_TRUE(back_d.keys().deep_equal(d.keys()));
}

// Byte-level layout of the smallest file, and the same content big-endian
// and compressed.
TEST_F(ResourceFormatBinaryTest, HeaderAndTablesHaveTheFixedLayout) {
	Ref<RfbMini> r = mini(9);
	ASSERT_EQ(save(r, "res://plain.res"), OK);
	Bytes b = read_raw("plain.res");

	Raw expect;
	expect.b = { 'R', 'S', 'R', 'C' };
	expect.u32(0).u32(0).u32(3).u32(5).u32(3).str("RfbMini").u64(0);
	for (int i = 0; i < 14; i++) {
		expect.u32(0);
	}
	// String table: every stored property name in property-list order
	// (the base classes' too), whether or not its value is written.
	List<PropertyInfo> props;
	r->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			names.push_back(u8(E->get().name));
		}
	}
	const uint32_t value_idx = uint32_t(std::find(names.begin(), names.end(), "value") - names.begin());
	ASSERT_LT(value_idx + 1, names.size());
	ASSERT_EQ(names[value_idx + 1], "data");
	expect.u32(uint32_t(names.size()));
	for (const std::string &n : names) {
		expect.str(n);
	}
	expect.u32(0); // No external resources.
	expect.u32(1).str("local://1");
	size_t offset_at = expect.b.size();
	expect.u64(0);
	size_t record_at = expect.b.size();
	for (int k = 0; k < 8; k++) {
		expect.b[offset_at + k] = uint8_t(uint64_t(record_at) >> (8 * k));
	}
	// "data" has no class default (NIL) and is always written.
	expect.str("RfbMini").u32(2).u32(value_idx).u32(3).u32(9).u32(value_idx + 1).u32(1);
	expect.b.insert(expect.b.end(), { 'R', 'S', 'R', 'C' });
	EXPECT_EQ(string_table(b), names);
	EXPECT_EQ(b, expect.b);
	EXPECT_EQ(r->get_subindex(), 1);

	// Big-endian: the flag word is little-endian 1, everything after it
	// big-endian.
	ASSERT_EQ(save(r, "res://big.res", ResourceSaver::FLAG_SAVE_BIG_ENDIAN), OK);
	Bytes big = read_raw("big.res");
	ASSERT_EQ(big.size(), b.size());
	EXPECT_EQ(Bytes(big.begin() + 4, big.begin() + 8), Bytes({ 1, 0, 0, 0 }));
	EXPECT_EQ(Bytes(big.begin() + 12, big.begin() + 16), Bytes({ 0, 0, 0, 3 }));
	EXPECT_EQ(Bytes(big.begin() + 24, big.begin() + 28), Bytes({ 0, 0, 0, 8 }));

	// Compressed: "RSCC" then a block stream whose content is the plain
	// file without its magic; offsets count from the content's start.
	ASSERT_EQ(save(r, "res://packed.res", ResourceSaver::FLAG_COMPRESS), OK);
	Bytes packed = read_raw("packed.res");
	ASSERT_GE(packed.size(), 8u);
	EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "RSCC");
	Bytes content = decompressed("packed.res");
	Bytes shifted = expect.b;
	shifted.erase(shifted.begin(), shifted.begin() + 4);
	uint64_t shifted_offset = record_at - 4;
	for (int k = 0; k < 8; k++) {
		shifted[offset_at - 4 + k] = uint8_t(shifted_offset >> (8 * k));
	}
	EXPECT_EQ(content, shifted);
	EXPECT_EQ(u8(loader->get_resource_type("res://packed.res")), "RfbMini");
}

// Padding of byte arrays and the node-path words.
TEST_F(ResourceFormatBinaryTest, ValueEncodingDetails) {
	struct Case {
		Variant value;
		Bytes payload; // After the tag.
	};
	PoolVector<uint8_t> five, eight;
	for (int i = 0; i < 5; i++) {
		five.push_back(uint8_t(i + 1));
	}
	for (int i = 0; i < 8; i++) {
		eight.push_back(uint8_t(i + 1));
	}
	PoolVector<int> ints;
	ints.push_back(1);
	ints.push_back(-2);
	PoolVector<real_t> reals;
	reals.push_back(1.5);
	PoolVector<String> strs;
	strs.push_back("ab");
	strs.push_back(String());
	PoolVector<Vector2> v2s;
	v2s.push_back(Vector2(1, 2));
	v2s.push_back(Vector2(-3, 0.5));
	PoolVector<Vector3> v3s;
	v3s.push_back(Vector3(1, 2, 3));
	PoolVector<Color> colors;
	colors.push_back(Color(0.25, 0.5, 0.75, 1));
	Map<StringName, int> names;
	names[StringName("a")] = 0;
	names[StringName("b")] = 1;
	const Case cases[] = {
		{ five, Raw().u32(5).raw({ 1, 2, 3, 4, 5, 0, 0, 0 }).b },
		{ eight, Raw().u32(8).raw({ 1, 2, 3, 4, 5, 6, 7, 8 }).b },
		{ PoolVector<uint8_t>(), Raw().u32(0).b },
		// Pool arrays: the count, then each element's words in order.
		{ ints, Raw().u32(2).u32(1).u32(0xFFFFFFFE).b },
		{ reals, Raw().u32(1).f32(1.5f).b },
		{ strs, Raw().u32(2).str("ab").str("").b },
		{ v2s, Raw().u32(2).f32(1).f32(2).f32(-3).f32(0.5f).b },
		{ v3s, Raw().u32(1).f32(1).f32(2).f32(3).b },
		{ colors, Raw().u32(1).f32(0.25f).f32(0.5f).f32(0.75f).f32(1).b },
		{ PoolVector<Vector3>(), Raw().u32(0).b },
		{ NodePath("a/b:b:a"), Raw().u16(2).u16(2).u32(0).u32(1).u32(1).u32(0).b },
		{ NodePath("/a/b:b:a"), Raw().u16(2).u16(0x8002).u32(0).u32(1).u32(1).u32(0).b },
		// A name missing from the table is written inline with bit 31.
		{ NodePath("a/zz"), Raw().u16(2).u16(0).u32(0).u32(0x80000003).raw({ 'z', 'z', 0 }).b },
		{ String(), Raw().u32(1).u8(0).b },
	};
	for (const Case &c : cases) {
		FileAccess *f = FileAccess::open(U(host("enc.bin")), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		EXPECT_EQ(ResourceFormatSaverBinaryInstance::write_variant(f, c.value, Set<Ref<Resource>>(), Map<Ref<Resource>, int>(), names), OK);
		memdelete(f);
		Bytes b = read_raw("enc.bin");
		ASSERT_GE(b.size(), 4u);
		EXPECT_EQ(Bytes(b.begin() + 4, b.end()), c.payload) << u8(c.value.operator String());
	}
}

// --- sub-resources and external references ---

TEST_F(ResourceFormatBinaryTest, SubResourcesAndExternalsReadBack) {
	Ref<RfbItem> ext = item(100);
	mkdirs("lib");
	ASSERT_EQ(save(ext, "res://lib/ext.res"), OK);
	ext->set_path("res://lib/ext.res");

	Ref<RfbItem> main = item(1);
	Ref<RfbItem> sub = item(2);
	Ref<RfbItem> deeper = item(3);
	sub->sub = deeper;
	sub->other = ext;
	main->sub = sub;
	main->other = ext;
	Array refs;
	refs.push_back(var(ext));
	refs.push_back(var(deeper));
	main->data = refs;

	ASSERT_EQ(save(main, "res://main.res"), OK);
	// Stored resources got subindexes in walk order; the external one is
	// untouched.
	EXPECT_EQ(deeper->get_subindex(), 1);
	EXPECT_EQ(sub->get_subindex(), 2);
	EXPECT_EQ(main->get_subindex(), 3);
	EXPECT_EQ(u8(ext->get_path()), "res://lib/ext.res");

	List<String> deps;
	loader->get_dependencies("res://main.res", &deps, true);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(u8(deps.front()->get()), "res://lib/ext.res::RfbItem");
	deps.clear();
	loader->get_dependencies("res://main.res", &deps, false);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(u8(deps.front()->get()), "res://lib/ext.res");

	// One stage per external and per stored resource.
	Ref<ResourceInteractiveLoader> ril = loader->load_interactive("res://main.res");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->get_stage_count(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(ril->get_resource().is_null());
		ASSERT_EQ(ril->poll(), OK) << i;
		EXPECT_EQ(ril->get_stage(), i + 1);
	}
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);

	Ref<Resource> loaded = ril->get_resource();
	RfbItem *lm = as_item(loaded);
	ASSERT_NE(lm, nullptr);
	EXPECT_EQ(u8(lm->get_path()), "res://main.res");
	EXPECT_EQ(lm->value, 1);
	RfbItem *ls = as_item(lm->sub);
	ASSERT_NE(ls, nullptr);
	EXPECT_NE(ls, sub.ptr());
	EXPECT_EQ(ls->value, 2);
	EXPECT_EQ(u8(ls->get_path()), "res://main.res::2");
	EXPECT_EQ(ls->get_subindex(), 2);
	RfbItem *ld = as_item(ls->sub);
	ASSERT_NE(ld, nullptr);
	EXPECT_EQ(ld->value, 3);
	EXPECT_EQ(u8(ld->get_path()), "res://main.res::1");
	// The external is the live resource of that path.
	EXPECT_EQ(lm->other.ptr(), ext.ptr());
	EXPECT_EQ(ls->other.ptr(), ext.ptr());
	Array la = lm->data;
	ASSERT_EQ(la.size(), 2);
	EXPECT_EQ(Ref<Resource>(RefPtr(la[0])).ptr(), ext.ptr());
	EXPECT_EQ(Ref<Resource>(RefPtr(la[1])).ptr(), ld);
	EXPECT_FALSE(lm->is_edited());
}

// Subindexes: taken numbers are kept once, duplicates and zeros get the
// next free number above the largest in use.
TEST_F(ResourceFormatBinaryTest, SubindexesAreSettledUniquely) {
	struct Case {
		std::vector<int> before;
		std::vector<int> after;
	};
	const Case cases[] = {
		{ { 3, 3, 0 }, { 3, 4, 5 } },
		{ { 0, 7 }, { 8, 7 } },
	};
	for (const Case &c : cases) {
		Ref<RfbItem> main = item(1);
		main->set_subindex(0);
		Array subs;
		std::vector<Ref<RfbItem>> held;
		for (int s : c.before) {
			Ref<RfbItem> r = item(s);
			r->set_subindex(s);
			held.push_back(r);
			subs.push_back(var(r));
		}
		main->data = subs;
		ASSERT_EQ(save(main, "res://idx.res"), OK);
		std::vector<int> got;
		for (const Ref<RfbItem> &r : held) {
			got.push_back(r->get_subindex());
		}
		EXPECT_EQ(got, c.after);
		EXPECT_EQ(main->get_subindex(), *std::max_element(c.after.begin(), c.after.end()) + 1);

		// Entries "local://N" with those numbers, in list order.
		Bytes b = read_raw("idx.res");
		std::string text(b.begin(), b.end());
		size_t pos = 0;
		for (int n : c.after) {
			std::string entry = "local://" + std::to_string(n);
			size_t at = text.find(entry, pos);
			ASSERT_NE(at, std::string::npos) << entry;
			pos = at + entry.size();
		}
	}
}

TEST_F(ResourceFormatBinaryTest, ExternalsAreListedOnceAndCanBeRelative) {
	Ref<RfbItem> a = item(10);
	Ref<RfbItem> b = item(20);
	mkdirs("shared");
	mkdirs("scenes");
	ASSERT_EQ(save(a, "res://shared/a.res"), OK);
	ASSERT_EQ(save(b, "res://shared/b.res"), OK);
	a->set_path("res://shared/a.res");
	b->set_path("res://shared/b.res");

	Ref<RfbItem> main = item(1);
	Ref<RfbItem> sub = item(2);
	main->other = b;
	main->sub = sub;
	sub->other = b;
	sub->sub = a;
	Array arr;
	arr.push_back(var(b));
	main->data = arr;

	ASSERT_EQ(save(main, "res://scenes/m.res", ResourceSaver::FLAG_RELATIVE_PATHS), OK);
	List<String> deps;
	loader->get_dependencies("res://scenes/m.res", &deps, false);
	std::vector<std::string> got;
	for (const List<String>::Element *E = deps.front(); E; E = E->next()) {
		got.push_back(u8(E->get()));
	}
	// Walk order: "data" (holding b) comes before "sub" (reaching a).
	EXPECT_EQ(got, std::vector<std::string>({ "../shared/b.res", "../shared/a.res" }));

	// Relative entries load from the file's folder.
	Ref<Resource> loaded;
	ASSERT_EQ(load_all("res://scenes/m.res", loaded), ERR_FILE_EOF);
	RfbItem *lm = as_item(loaded);
	ASSERT_NE(lm, nullptr);
	EXPECT_EQ(lm->other.ptr(), b.ptr());
	EXPECT_EQ(as_item(lm->sub)->sub.ptr(), a.ptr());
}

// Flags that change what is stored: editor properties, defaults, the
// not-persistent values, and subresource paths.
TEST_F(ResourceFormatBinaryTest, SaveFlagsShapeWhatIsStored) {
	Ref<RfbItem> main = item(0);
	main->editor_note = "note";
	Ref<RfbItem> cached = item(44);
	main->cache = cached;

	ASSERT_EQ(save(main, "res://flags.res", ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), OK);
	Bytes b = read_raw("flags.res");
	std::string text(b.begin(), b.end());
	EXPECT_EQ(text.find("__editor"), std::string::npos);
	EXPECT_EQ(text.find("hidden"), std::string::npos);
	EXPECT_NE(text.find("value"), std::string::npos); // Named, not stored.

	Ref<Resource> loaded;
	ASSERT_EQ(load_all("res://flags.res", loaded), ERR_FILE_EOF);
	RfbItem *lm = as_item(loaded);
	ASSERT_NE(lm, nullptr);
	EXPECT_EQ(u8(lm->editor_note), "");
	ASSERT_NE(as_item(lm->cache), nullptr);
	EXPECT_EQ(as_item(lm->cache)->value, 44);
	loaded.unref();

	ASSERT_EQ(save(main, "res://flags2.res"), OK);
	ASSERT_EQ(load_all("res://flags2.res", loaded), ERR_FILE_EOF);
	EXPECT_EQ(u8(as_item(loaded)->editor_note), "note");
	loaded.unref();

	// Sub-resources take the file's path under "res://" only.
	Ref<RfbItem> sub = item(3);
	main->sub = sub;
	ASSERT_EQ(save(main, "res://rep.res", ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(u8(sub->get_path()), "res://rep.res::" + std::to_string(sub->get_subindex()));
	EXPECT_EQ(u8(main->get_path()), "res://rep.res::" + std::to_string(main->get_subindex()));
	main->set_path("");
	sub->set_path("");
	ASSERT_EQ(save(main, "user://rep.res", ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(u8(sub->get_path()), "");

	List<String> exts;
	saver->get_recognized_extensions(main, &exts);
	ASSERT_EQ(exts.size(), 1);
	EXPECT_EQ(u8(exts.front()->get()), "res");
}

// --- what the writer must not do ---

TEST_F(ResourceFormatBinaryTest, CyclesAmongStoredResourcesAreCut) {
	Ref<RfbItem> main = item(1);
	Ref<RfbItem> a = item(2);
	Ref<RfbItem> b = item(3);
	main->sub = a;
	a->sub = b;
	b->sub = a;      // a -> b -> a
	b->other = main; // and back to the main resource, which has no path

	ErrorCapture errors;
	ASSERT_EQ(save(main, "res://cycle.res"), OK);
	const std::pair<std::string, std::string> not_cached = { "Method failed.", "Resource was not pre cached for the resource section, most likely due to circular reference." };
	const std::vector<std::pair<std::string, std::string>> expected_lines = { not_cached, not_cached };
	EXPECT_EQ(lines(errors), expected_lines);

	Ref<Resource> loaded;
	{
		ErrorCapture load_errors;
		ASSERT_EQ(load_all("res://cycle.res", loaded), ERR_FILE_EOF);
		EXPECT_EQ(load_errors.count(), 0u);
	}
	RfbItem *la = as_item(as_item(loaded)->sub);
	ASSERT_NE(la, nullptr);
	EXPECT_EQ(la->value, 2);
	RfbItem *lb = as_item(la->sub);
	ASSERT_NE(lb, nullptr);
	EXPECT_EQ(lb->value, 3);
	EXPECT_TRUE(lb->sub.is_null());
	EXPECT_TRUE(lb->other.is_null());

	b->sub.unref(); // Break the reference cycle of the originals.
	b->other.unref();
}

TEST_F(ResourceFormatBinaryTest, ReferenceToTheResourceBeingSavedIsReported) {
	Ref<RfbItem> main = item(1);
	main->set_path("res://self.res");
	Ref<RfbItem> sub = item(2);
	sub->other = main;
	main->sub = sub;

	ErrorCapture errors;
	ASSERT_EQ(save(main, "res://self.res"), OK);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Circular reference to resource being saved found: 'res://self.res' will be null next time it's loaded.");

	// The main entry is its own path; the reference reads back as NIL.
	Bytes b = read_raw("self.res");
	std::string text(b.begin(), b.end());
	EXPECT_NE(text.find("res://self.res"), std::string::npos);
	sub->other.unref();
	main->set_path("");

	Ref<Resource> loaded;
	ASSERT_EQ(load_all("res://self.res", loaded), ERR_FILE_EOF);
	RfbItem *ls = as_item(as_item(loaded)->sub);
	ASSERT_NE(ls, nullptr);
	EXPECT_TRUE(ls->other.is_null());
}

TEST_F(ResourceFormatBinaryTest, OpenFailureAndNonResourceObjects) {
	ErrorCapture errors;
	Ref<RfbItem> r = item(1);
	EXPECT_EQ(save(r, "res://no/such/dir/x.res"), ERR_FILE_NOT_FOUND);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true. Returned: err");
	EXPECT_EQ(errors.last().message, "Cannot create file 'res://no/such/dir/x.res'.");

	// An object that is not a resource is an empty reference: NIL.
	RfbPlain *plain = memnew(RfbPlain);
	r->data = Variant(plain);
	errors.clear();
	ASSERT_EQ(save(r, "res://plain_obj.res"), OK);
	EXPECT_EQ(errors.count(), 0u);
	r->data = Variant();
	memdelete(plain);
	Ref<Resource> loaded;
	ASSERT_EQ(load_all("res://plain_obj.res", loaded), ERR_FILE_EOF);
	EXPECT_EQ(as_item(loaded)->data.get_type(), Variant::NIL);
}

// --- reading bad and unusual files ---

struct BadCase {
	const char *name;
	Bytes file;
	Error first_poll;
	std::pair<std::string, std::string> line; // The last error line.
};

TEST_F(ResourceFormatBinaryTest, BadFilesAreRefusedWithExactLines) {
	const std::string P = "res://bad.res";
	const std::string EOF_MSG = "Premature end of file (EOF): " + P + ".";
	const auto main_rec = [](const Bytes &p_props) { return std::vector<std::pair<std::string, Bytes>>({ { "res://bad.res", p_props } }); };
	const Bytes good_props = record("RfbItem", { { 0, int_value(4) } });

	Header wrong_magic;
	wrong_magic.magic = "RSRX";
	Header format4;
	format4.format = 4;
	Header engine4;
	engine4.major = 4;
	engine4.minor = 0;

	Bytes truncated = build_file("RfbItem", { "value" }, {}, main_rec(good_props));
	truncated.resize(110);

	Raw huge_strings;
	huge_strings.b = build_file("RfbItem", {}, {}, {});
	huge_strings.b.resize(100);
	huge_strings.u32(0x7FFFFFFF);

	Raw huge_string_len;
	huge_string_len.b = build_file("RfbItem", {}, {}, {});
	huge_string_len.b.resize(100);
	huge_string_len.u32(1).u32(0xFFFFFFF0).u32(0).u32(0);

	Bytes deep;
	{
		Raw v;
		for (int i = 0; i < 200; i++) {
			v.u32(30).u32(1);
		}
		v.u32(1);
		deep = v.b;
	}

	Bytes bad_offset = build_file("RfbItem", { "value" }, {}, main_rec(good_props));
	{
		// The offset field sits 8 bytes before the record.
		size_t rec_at = bad_offset.size() - 4 - good_props.size();
		for (int k = 0; k < 8; k++) {
			bad_offset[rec_at - 8 + k] = k == 0 ? 0x3F : (k == 1 ? 0x42 : 0x0F);
		}
	}

	const BadCase cases[] = {
		{ "magic", build_file("RfbItem", {}, {}, main_rec(good_props), wrong_magic), ERR_FILE_UNRECOGNIZED, { "Method failed.", "Unrecognized binary resource file: " + P + "." } },
		{ "format4", build_file("RfbItem", {}, {}, main_rec(good_props), format4), ERR_FILE_UNRECOGNIZED, { "Method failed.", "File '" + P + "' can't be loaded, as it uses a format version (4) or engine version (3.5) which are not supported by your engine version (3.5)." } },
		{ "engine4", build_file("RfbItem", {}, {}, main_rec(good_props), engine4), ERR_FILE_UNRECOGNIZED, { "Method failed.", "File '" + P + "' can't be loaded, as it uses a format version (3) or engine version (4.0) which are not supported by your engine version (3.5)." } },
		{ "truncated", truncated, ERR_FILE_CORRUPT, { "Method failed.", EOF_MSG } },
		{ "string_count", huge_strings.b, ERR_FILE_CORRUPT, { "Method failed.", EOF_MSG } },
		{ "string_length", huge_string_len.b, ERR_FILE_CORRUPT, { "Method failed.", EOF_MSG } },
		{ "no_internal", build_file("RfbItem", {}, {}, {}), ERR_BUG, { "Condition \"s >= internal_resources.size()\" is true. Returned: error", "" } },
		{ "unknown_class", build_file("Nope", {}, {}, main_rec(record("NoSuchClass", {}))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", P + ":Resource of unrecognized type in file: NoSuchClass." } },
		{ "not_resource", build_file("RfbPlain", {}, {}, main_rec(record("RfbPlain", {}))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", P + ":Resource type in resource field not a resource, type is: RfbPlain." } },
		{ "bad_offset", bad_offset, ERR_FILE_CORRUPT, { "Method failed. Returning: error", "Resource offset 1085102592571163199 is outside '" + P + "'." } },
		{ "name_index", build_file("RfbItem", { "value" }, {}, main_rec(record("RfbItem", { { 5, int_value(1) } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: StringName()", "Name index 5 is outside the string table of '" + P + "'." } },
		{ "empty_name", build_file("RfbItem", {}, {}, main_rec(record("RfbItem", { { 0x80000000, int_value(1) } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", "" } },
		{ "tag", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(6).b } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", "" } },
		{ "object_kind", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(24).u32(9).b } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", "" } },
		{ "array_count", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(30).u32(0x7FFFFFFF).b } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", EOF_MSG } },
		{ "dict_count", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(26).u32(0xFFFFFFFF).b } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", EOF_MSG } },
		{ "pool_count", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(35).u32(0x40000000).b } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", EOF_MSG } },
		{ "bytes_count", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(31).u32(0xFFFFFFFF).b } }))), ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", EOF_MSG } },
		{ "nested_bad", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(30).u32(1).u32(7).b } }))), ERR_FILE_CORRUPT, { "Condition \"err\" is true. Returned: ERR_FILE_CORRUPT", "Error when trying to parse Variant." } },
		{ "image_version", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, Raw().u32(21).u32(1).u32(1).u32(1).u32(0).u32(0x01000004).b } }))), ERR_PARSE_ERROR, { "Format version for encoded binary image is too new.", "" } },
	};

	for (const BadCase &c : cases) {
		SCOPED_TRACE(c.name);
		write_raw("bad.res", c.file);
		ErrorCapture errors;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(U(P));
		ASSERT_TRUE(ril.is_valid());
		Error first = ril->poll();
		EXPECT_EQ(first, c.first_poll);
		EXPECT_EQ(ril->poll(), c.first_poll); // Sticky.
		EXPECT_TRUE(ril->get_resource().is_null());
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.line.first);
		EXPECT_EQ(errors.last().message, c.line.second);
	}

	// Nesting deeper than the reader allows is refused before the stack
	// is at risk.
	write_raw("bad.res", build_file("RfbItem", { "data" }, {}, main_rec(record("RfbItem", { { 0, deep } }))));
	ErrorCapture errors;
	Ref<Resource> res;
	EXPECT_EQ(load_all(P, res), ERR_FILE_CORRUPT);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_depth >= MAX_NESTING\" is true. Returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(errors.last().error, "Condition \"err\" is true. Returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(u8(loader->get_resource_type(U(P))), "RfbItem");

	// An unreadable file names no type; a missing one cannot be opened.
	write_raw("bad.res", build_file("RfbItem", {}, {}, {}, format4));
	EXPECT_EQ(u8(loader->get_resource_type(U(P))), "");
	errors.clear();
	Error r_error = OK;
	EXPECT_TRUE(loader->load_interactive("res://missing.res", "", &r_error).is_null());
	EXPECT_EQ(r_error, ERR_FILE_CANT_OPEN);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true. Returned: Ref<ResourceInteractiveLoader>()");
	EXPECT_EQ(errors.last().message, "Cannot open file 'res://missing.res'.");
}

// Readable oddities: older node paths, inline names, references that miss,
// older images, bit 31 on container counts.
// A length or count that reaches exactly the end of the file is read; one
// byte more is refused. The files here lack the closing magic so that the
// last value ends the file.
TEST_F(ResourceFormatBinaryTest, LengthsReachingTheEndOfTheFileExactly) {
	const std::string P = "res://edge.res";
	const std::string EOF_MSG = "Premature end of file (EOF): " + P + ".";
	const std::string COUNT_LINE = "Method failed. Returning: ERR_FILE_CORRUPT";
	struct Case {
		const char *name;
		Bytes value;
		Variant expected;
		std::string line; // Of the refusal when one byte is missing.
	};
	PoolVector<uint8_t> bytes;
	for (int i = 0; i < 8; i++) {
		bytes.push_back(uint8_t(0xA0 + i));
	}
	PoolVector<int> ints;
	ints.push_back(7);
	ints.push_back(-9);
	PoolVector<Vector3> v3s;
	v3s.push_back(Vector3(1, 2, 3));
	PoolVector<String> strs;
	strs.push_back("xy");
	// Nulls are the smallest elements (4 bytes), so these counts
	// reach the end exactly.
	Array nulls;
	nulls.resize(2);
	const Case cases[] = {
		{ "string", Raw().u32(5).str("abc").b, Variant(String("abc")), "Condition \"p_length > _remaining()\" is true. Returned: false" },
		{ "bytes", Raw().u32(31).u32(8).raw({ 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7 }).b, Variant(bytes), COUNT_LINE },
		{ "ints", Raw().u32(32).u32(2).u32(7).u32(uint32_t(-9)).b, Variant(ints), COUNT_LINE },
		{ "vector3s", Raw().u32(35).u32(1).f32(1).f32(2).f32(3).b, Variant(v3s), COUNT_LINE },
		{ "strings", Raw().u32(34).u32(1).str("xy").b, Variant(strs), "Condition \"p_length > _remaining()\" is true. Returned: false" },
		{ "array", Raw().u32(30).u32(2).u32(1).u32(1).b, Variant(nulls), COUNT_LINE },
		{ "node_path", Raw().u32(22).u16(1).u16(0).u32(0).b, Variant(NodePath("data")), COUNT_LINE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes file = build_file("RfbItem", { "data" }, {}, { { P, record("RfbItem", { { 0, c.value } }) } });
		file.resize(file.size() - 4);

		write_raw("edge.res", file);
		{
			ErrorCapture errors;
			Ref<Resource> loaded;
			ASSERT_EQ(load_all(P, loaded), ERR_FILE_EOF);
			EXPECT_EQ(errors.count(), 0u);
			ASSERT_NE(as_item(loaded), nullptr);
			EXPECT_TRUE(as_item(loaded)->data == c.expected);
		}

		file.pop_back();
		write_raw("edge.res", file);
		{
			ErrorCapture errors;
			Ref<Resource> loaded;
			EXPECT_EQ(load_all(P, loaded), ERR_FILE_CORRUPT);
			EXPECT_TRUE(loaded.is_null());
			ASSERT_GE(errors.count(), 1u);
			EXPECT_EQ(errors.records[0].error, c.line);
			EXPECT_EQ(errors.records[0].message, EOF_MSG);
		}
	}
}

TEST_F(ResourceFormatBinaryTest, UnusualButValidValuesRead) {
	struct Case {
		const char *name;
		Bytes value;
		uint32_t format;
		Variant expected;
		std::vector<std::string> warnings;
	};
	Array one;
	one.push_back(int64_t(1));
	Vector<StringName> names;
	names.push_back("a");
	Vector<StringName> subnames;
	subnames.push_back("data");
	subnames.push_back("a");
	const Case cases[] = {
		// Format 2: one more subname than the count says.
		{ "old_node_path", Raw().u32(22).u16(1).u16(1).u32(1).u32(0).u32(1).b, 2, NodePath(names, subnames, false), {} },
		{ "inline_name", Raw().u32(22).u16(1).u16(0x8000).u32(0x80000002).raw({ 'q', 0 }).b, 3, NodePath("/q"), {} },
		{ "rid", Raw().u32(23).u32(77).b, 3, int64_t(77), {} },
		{ "count_bit31", Raw().u32(30).u32(0x80000001).u32(3).u32(1).b, 3, one, {} },
		{ "empty_ref", Raw().u32(24).u32(0).b, 3, Variant(), {} },
		{ "ext_index_out", Raw().u32(24).u32(3).u32(0).b, 3, Variant(), { "Broken external resource! (index out of size)" } },
		{ "internal_missing", Raw().u32(24).u32(2).u32(9).b, 3, Variant((Object *)nullptr), { "Couldn't load resource: res://odd.res::9" } },
		{ "image_empty", Raw().u32(21).u32(0).b, 3, Variant((Object *)nullptr), {} },
		{ "image_png_no_hook", Raw().u32(21).u32(2).u32(3).raw({ 1, 2, 3, 0 }).b, 3, Variant((Object *)nullptr), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Header h;
		h.format = c.format;
		write_raw("odd.res", build_file("RfbItem", { "data", "a" }, {}, { { "res://odd.res", record("RfbItem", { { 0, c.value }, { 0x80000006, Raw().raw({ 'v', 'a', 'l', 'u', 'e', 0 }).u32(3).u32(8).b } }) } }, h));
		ErrorCapture errors;
		Ref<Resource> res;
		ASSERT_EQ(load_all("res://odd.res", res), ERR_FILE_EOF);
		RfbItem *r = as_item(res);
		ASSERT_NE(r, nullptr);
		EXPECT_EQ(r->value, 8); // The property after the odd value.
		EXPECT_EQ(r->data.get_type(), c.expected.get_type());
		EXPECT_TRUE(r->data.deep_equal(c.expected)) << u8(r->data.operator String());
		std::vector<std::string> got;
		for (const ErrorRecord &e : errors.records) {
			if (e.type == ERR_HANDLER_WARNING) {
				got.push_back(e.error);
			}
		}
		EXPECT_EQ(got, c.warnings);
	}
}

// Images in the older encoding (tag 21) become Image values: raw pixels
// through Image::create, PNG data through the PNG codec's unpacker slot.
TEST_F(ResourceFormatBinaryTest, ImagesInTheOlderEncodingRead) {
	ClassDB::register_class<Image>();
	Ref<Image> (*saved_png)(const PoolVector<uint8_t> &) = Image::png_unpacker;
	Ref<Image> (*saved_webp)(const PoolVector<uint8_t> &) = Image::webp_unpacker;
	PoolVector<uint8_t> (*saved_packer)(const Ref<Image> &) = Image::png_packer;
	Image::png_unpacker = nullptr;
	Image::webp_unpacker = nullptr;
	ImageLoaderPNG *png = memnew(ImageLoaderPNG); // fills the PNG slots

	Ref<Image> source;
	source.instance();
	PoolVector<uint8_t> px;
	for (uint8_t v : { 10, 20, 30, 255, 40, 50, 60, 128 }) {
		px.push_back(v);
	}
	source->create(2, 1, false, Image::FORMAT_RGBA8, px);
	PoolVector<uint8_t> packed = Image::png_packer(source);
	Bytes png_bytes(packed.read().ptr(), packed.read().ptr() + packed.size());

	struct Case {
		const char *name;
		Bytes value;
		int width; // 0: no image; -1: an empty Image
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "raw", Raw().u32(21).u32(1).u32(2).u32(1).u32(0).u32(Image::FORMAT_RGBA8).u32(8).raw({ 10, 20, 30, 255, 40, 50, 60, 128 }).b, 2, {} },
		{ "png", Raw().u32(21).u32(2).u32(uint32_t(png_bytes.size())).raw(png_bytes).raw(Bytes((4 - png_bytes.size() % 4) % 4, 0)).b, 2, {} },
		{ "webp_no_hook", Raw().u32(21).u32(3).u32(4).raw({ 'W', 'E', 'B', 'P' }).b, 0, {} },
		{ "other_encoding", Raw().u32(21).u32(9).u32(1).raw({ 1, 0, 0, 0 }).b, 0, {} },
		{ "raw_bad_size", Raw().u32(21).u32(1).u32(2).u32(1).u32(0).u32(Image::FORMAT_RGBA8).u32(4).raw({ 1, 2, 3, 4 }).b, -1, { "Expected Image data size of 2x1x4 (without mipmaps) = 8 bytes, got 4 bytes instead." } },
		{ "raw_bad_format", Raw().u32(21).u32(1).u32(1).u32(1).u32(0).u32(0xFFFFFF).u32(4).raw({ 1, 2, 3, 4 }).b, -1, { "The Image format specified (16777215) is out of range. See Image's Format enum." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_raw("img.res", build_file("RfbItem", { "data", "a" }, {}, { { "res://img.res", record("RfbItem", { { 0, c.value }, { 0x80000006, Raw().raw({ 'v', 'a', 'l', 'u', 'e', 0 }).u32(3).u32(8).b } }) } }));
		ErrorCapture errors;
		Ref<Resource> res;
		ASSERT_EQ(load_all("res://img.res", res), ERR_FILE_EOF);
		RfbItem *r = as_item(res);
		ASSERT_NE(r, nullptr);
		EXPECT_EQ(r->value, 8); // The property after the image.
		std::vector<std::string> got;
		for (const ErrorRecord &e : errors.records) {
			got.push_back(e.message.empty() ? e.error : e.message);
		}
		EXPECT_EQ(got, c.errors);
		Ref<Image> img = RefPtr(r->data);
		if (c.width == 0) {
			EXPECT_TRUE(img.is_null());
			EXPECT_EQ(r->data.get_type(), Variant::OBJECT);
			continue;
		}
		ASSERT_TRUE(img.is_valid());
		if (c.width < 0) {
			EXPECT_TRUE(img->empty());
			continue;
		}
		EXPECT_EQ(img->get_width(), 2);
		EXPECT_EQ(img->get_height(), 1);
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		PoolVector<uint8_t> data = img->get_data();
		EXPECT_EQ(Bytes(data.read().ptr(), data.read().ptr() + data.size()), Bytes({ 10, 20, 30, 255, 40, 50, 60, 128 }));
	}

	memdelete(png);
	Image::png_unpacker = saved_png;
	Image::webp_unpacker = saved_webp;
	Image::png_packer = saved_packer;
}

// Missing and refused dependencies, with the abort flag set and clear.
std::vector<std::vector<std::string>> dep_calls;
void record_dep(void *p_ud, const String &p_loading, const String &p_which, const String &p_type) {
	dep_calls.push_back({ u8(p_loading), u8(p_which), u8(p_type) });
}

TEST_F(ResourceFormatBinaryTest, MissingAndForeignDependencies) {
	const Bytes props = record("RfbItem", { { 0, Raw().u32(24).u32(3).u32(0).b }, { 1, Raw().u32(24).u32(3).u32(1).b } });
	write_raw("deps.res", build_file("RfbItem", { "sub", "other" }, { { "RfbItem", "res://gone.res" }, { "RfbItem", "/etc/hostname" } }, { { "res://deps.res", props } }));

	{
		ErrorCapture errors;
		Ref<Resource> res;
		EXPECT_EQ(load_all("res://deps.res", res), ERR_FILE_MISSING_DEPENDENCIES);
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Method failed. Returning: error");
		EXPECT_EQ(errors.last().message, "Can't load dependency: res://gone.res.");
	}

	ResourceLoader::set_abort_on_missing_resources(false);
	ResourceLoader::set_dependency_error_notify_func(nullptr, record_dep);
	dep_calls.clear();
	ErrorCapture errors;
	Ref<Resource> res;
	ASSERT_EQ(load_all("res://deps.res", res), ERR_FILE_EOF);
	EXPECT_EQ(dep_calls, std::vector<std::vector<std::string>>({ { "res://deps.res", "res://gone.res", "RfbItem" }, { "res://deps.res", "/etc/hostname", "RfbItem" } }));
	RfbItem *r = as_item(res);
	ASSERT_NE(r, nullptr);
	EXPECT_TRUE(r->sub.is_null());
	EXPECT_TRUE(r->other.is_null());
	// A host path is never opened: it is refused before any load.
	std::vector<std::string> foreign;
	std::vector<std::string> warnings;
	for (const ErrorRecord &e : errors.records) {
		if (e.error.find("outside the project") != std::string::npos) {
			foreign.push_back(e.error);
		}
		if (e.type == ERR_HANDLER_WARNING) {
			warnings.push_back(e.error);
		}
	}
	EXPECT_EQ(foreign, std::vector<std::string>(2, "External resource path outside the project and user folders refused: '/etc/hostname' in 'res://deps.res'."));
	EXPECT_EQ(warnings, std::vector<std::string>({ "Couldn't load resource: res://gone.res", "Couldn't load resource: /etc/hostname" }));
}

TEST_F(ResourceFormatBinaryTest, CachedResourcesAreNotReadAgain) {
	Ref<RfbItem> main = item(1);
	Ref<RfbItem> sub = item(2);
	main->sub = sub;
	ASSERT_EQ(save(main, "res://cached.res"), OK);

	// A live sub-resource with the "::" path is reused; the main resource
	// of a cached path is built without a path.
	Ref<RfbItem> live_sub = item(99);
	live_sub->set_path("res://cached.res::" + itos(sub->get_subindex()));
	Ref<RfbItem> live_main = item(98);
	live_main->set_path("res://cached.res");

	Ref<Resource> loaded;
	ASSERT_EQ(load_all("res://cached.res", loaded), ERR_FILE_EOF);
	RfbItem *lm = as_item(loaded);
	ASSERT_NE(lm, nullptr);
	EXPECT_NE(lm, live_main.ptr());
	EXPECT_EQ(u8(lm->get_path()), "");
	EXPECT_EQ(lm->sub.ptr(), live_sub.ptr());
}

// A record that names itself would hold itself for ever: the reference is
// dropped; earlier records resolve.
TEST_F(ResourceFormatBinaryTest, ARecordCannotReferToItself) {
	const Bytes self_ref = Raw().u32(24).u32(2).u32(1).b;
	write_raw("selfref.res", build_file("RfbItem", { "sub" }, {}, { { "local://1", record("RfbItem", { { 0, self_ref } }) }, { "res://selfref.res", record("RfbItem", { { 0, self_ref } }) } }));
	ErrorCapture errors;
	Ref<Resource> loaded;
	ASSERT_EQ(load_all("res://selfref.res", loaded), ERR_FILE_EOF);
	RfbItem *first = as_item(as_item(loaded)->sub);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(u8(first->get_path()), "res://selfref.res::1");
	EXPECT_TRUE(first->sub.is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Couldn't load resource: res://selfref.res::1");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
}

TEST_F(ResourceFormatBinaryTest, RecognizedExtensions) {
	List<String> exts;
	loader->get_recognized_extensions(&exts);
	std::vector<std::string> got;
	for (const List<String>::Element *E = exts.front(); E; E = E->next()) {
		got.push_back(u8(E->get()));
	}
	EXPECT_NE(std::find(got.begin(), got.end(), "res"), got.end());
	EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
	EXPECT_TRUE(loader->handles_type("Anything"));
}

// --- dependency rewrite ---

TEST_F(ResourceFormatBinaryTest, RenameDependenciesRewritesPathsInPlace) {
	Ref<RfbItem> ext = item(5);
	mkdirs("old");
	mkdirs("new/place");
	ASSERT_EQ(save(ext, "res://old/ext.res"), OK);
	ASSERT_EQ(save(ext, "res://new/place/ext_moved.res"), OK);

	const uint32_t flag_sets[] = { 0, ResourceSaver::FLAG_COMPRESS, ResourceSaver::FLAG_SAVE_BIG_ENDIAN, ResourceSaver::FLAG_RELATIVE_PATHS };
	for (uint32_t flags : flag_sets) {
		SCOPED_TRACE(flags);
		Ref<RfbItem> e = item(5);
		ASSERT_EQ(save(e, "res://old/ext.res"), OK);
		Ref<Resource> ext_live = ResourceLoader::load("res://old/ext.res");
		ASSERT_TRUE(ext_live.is_valid());

		Ref<RfbItem> main = item(1);
		Ref<RfbItem> sub = item(2);
		sub->other = ext_live;
		main->sub = sub;
		main->other = ext_live;
		ASSERT_EQ(save(main, "res://m.res", flags), OK);
		Bytes before = read_raw("m.res");
		ext_live.unref();

		// A map that names nothing still rewrites: same bytes for plain files.
		Map<String, String> none;
		none["res://elsewhere.res"] = "res://x.res";
		ASSERT_EQ(loader->rename_dependencies("res://m.res", none), OK);
		if (!(flags & ResourceSaver::FLAG_COMPRESS)) {
			EXPECT_EQ(read_raw("m.res"), before);
		}

		Map<String, String> map;
		map["res://old/ext.res"] = "res://new/place/ext_moved.res";
		ASSERT_EQ(loader->rename_dependencies("res://m.res", map), OK);
		EXPECT_FALSE(exists("m.res.depren"));
		Bytes after = read_raw("m.res");
		ASSERT_GE(after.size(), 8u);
		EXPECT_EQ(std::string(after.begin(), after.begin() + 4), (flags & ResourceSaver::FLAG_COMPRESS) ? "RSCC" : "RSRC");
		if (!(flags & ResourceSaver::FLAG_COMPRESS)) {
			EXPECT_EQ(le32(after, 4), (flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN) ? 1u : 0u);
		}

		List<String> deps;
		loader->get_dependencies("res://m.res", &deps, false);
		ASSERT_EQ(deps.size(), 1);
		EXPECT_EQ(u8(deps.front()->get()), (flags & ResourceSaver::FLAG_RELATIVE_PATHS) ? "new/place/ext_moved.res" : "res://new/place/ext_moved.res");

		// Offsets moved with the table: the file loads to the same values.
		Ref<Resource> loaded;
		ASSERT_EQ(load_all("res://m.res", loaded), ERR_FILE_EOF);
		RfbItem *lm = as_item(loaded);
		ASSERT_NE(lm, nullptr);
		EXPECT_EQ(lm->value, 1);
		ASSERT_NE(as_item(lm->sub), nullptr);
		EXPECT_EQ(as_item(lm->sub)->value, 2);
		ASSERT_NE(as_item(lm->other), nullptr);
		EXPECT_EQ(u8(lm->other->get_path()), "res://new/place/ext_moved.res");
		EXPECT_EQ(as_item(lm->sub)->other.ptr(), lm->other.ptr());
	}
}

TEST_F(ResourceFormatBinaryTest, RenameDependenciesRefusesAndKeepsTheOriginal) {
	Map<String, String> map;
	map["res://a.res"] = "res://b.res";

	struct Case {
		const char *name;
		Bytes file;
		Error expected;
		std::pair<std::string, std::string> line;
	};
	Header format4;
	format4.format = 4;
	Header wrong;
	wrong.magic = "NOPE";
	// Cut inside the external table.
	Bytes cut = build_file("RfbItem", { "value" }, { { "RfbItem", "res://a.res" } }, { { "res://r.res", record("RfbItem", {}) } });
	cut.resize(125);
	Raw huge;
	huge.b = build_file("RfbItem", {}, {}, {});
	huge.b.resize(100);
	huge.u32(0).u32(0x40000000);

	const Case cases[] = {
		{ "format4", build_file("RfbItem", {}, {}, { { "res://r.res", record("RfbItem", {}) } }, format4), ERR_FILE_UNRECOGNIZED, { "Method failed. Returning: ERR_FILE_UNRECOGNIZED", "File 'res://r.res' can't be loaded, as it uses a format version (4) or engine version (3.5) which are not supported by your engine version (3.5)." } },
		{ "magic", build_file("RfbItem", {}, {}, {}, wrong), ERR_FILE_UNRECOGNIZED, { "Method failed. Returning: ERR_FILE_UNRECOGNIZED", "Unrecognized binary resource file 'res://r.res'." } },
		{ "cut", cut, ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", "Premature end of file (EOF): res://r.res." } },
		{ "huge_count", huge.b, ERR_FILE_CORRUPT, { "Method failed. Returning: ERR_FILE_CORRUPT", "Premature end of file (EOF): res://r.res." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write_raw("r.res", c.file);
		ErrorCapture errors;
		EXPECT_EQ(loader->rename_dependencies("res://r.res", map), c.expected);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.line.first);
		EXPECT_EQ(errors.last().message, c.line.second);
		EXPECT_EQ(read_raw("r.res"), c.file);
		EXPECT_FALSE(exists("r.res.depren"));
	}

	ErrorCapture errors;
	EXPECT_EQ(loader->rename_dependencies("res://absent.res", map), ERR_CANT_OPEN);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!f\" is true. Returned: ERR_CANT_OPEN");
	EXPECT_EQ(errors.last().message, "Cannot open file 'res://absent.res'.");
}

// A format-0 file is loaded with the map applied and saved anew.
TEST_F(ResourceFormatBinaryTest, RenameDependenciesResavesOldFiles) {
	Ref<RfbItem> moved = item(7);
	ASSERT_EQ(save(moved, "res://moved.res"), OK);

	Header old;
	old.format = 0;
	write_raw("old.res", build_file("RfbItem", { "other", "value" }, { { "RfbItem", "res://orig.res" } }, { { "res://old.res", record("RfbItem", { { 0, Raw().u32(24).u32(1).str("RfbItem").str("res://orig.res").b }, { 1, int_value(3) } }) } }, old));
	Map<String, String> map;
	map["res://orig.res"] = "res://moved.res";

	ErrorCapture errors;
	ASSERT_EQ(loader->rename_dependencies("res://old.res", map), OK);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "This file is old, so it can't refactor dependencies, opening and resaving 'res://old.res'.");
	EXPECT_FALSE(exists("old.res.depren"));

	Bytes b = read_raw("old.res");
	ASSERT_GE(b.size(), 24u);
	EXPECT_EQ(le32(b, 20), 3u); // Now format 3.
	List<String> deps;
	loader->get_dependencies("res://old.res", &deps, false);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(u8(deps.front()->get()), "res://moved.res");
}

} // namespace
