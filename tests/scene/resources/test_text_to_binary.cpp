#include "scene/resources/resource_format_text.h"

#include "core/io/resource_format_binary.h"
#include "tests/scene/resources/scene_test_fixture.h"

#include <csignal>
#include <string>
#include <sys/resource.h>

// Converting text scenes and resources into binary files: the layout, that a
// binary load equals the text load object by object, the failures (no
// ".temp" left, no truncated file reported as written) and placeholder
// paths that another resource already holds.

namespace {

// A resource in one text: its class and stored values, internal resources
// inline, external ones by path.
std::string describe(const Variant &p_value, int p_depth = 0);

std::string describe_resource(const Ref<Resource> &p_res, int p_depth) {
	if (p_res.is_null()) {
		return "null";
	}
	const String path = p_res->get_path();
	if (!path.empty() && path.find("::") == -1 && p_depth > 0) {
		return "ext(" + u8(path) + ")";
	}
	std::string out = u8(p_res->get_class()) + "{";
	List<PropertyInfo> plist;
	p_res->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if ((E->get().usage & PROPERTY_USAGE_STORAGE) && E->get().name != "resource_path") {
			out += " " + u8(E->get().name) + "=" + describe(p_res->get(E->get().name), p_depth + 1);
		}
	}
	return out + " }";
}

std::string describe(const Variant &p_value, int p_depth) {
	if (p_depth > 8) {
		return "...";
	}
	switch (p_value.get_type()) {
		case Variant::OBJECT:
			return describe_resource(Ref<Resource>(RefPtr(p_value)), p_depth);
		case Variant::ARRAY: {
			const Array a = p_value;
			std::string out = "[";
			for (int i = 0; i < a.size(); i++) {
				out += describe(a[i], p_depth + 1) + ",";
			}
			return out + "]";
		}
		case Variant::DICTIONARY: {
			const Dictionary d = p_value;
			std::string out = "{";
			const Array keys = d.keys();
			for (int i = 0; i < keys.size(); i++) {
				out += describe(keys[i], p_depth + 1) + ":" + describe(d[keys[i]], p_depth + 1) + ",";
			}
			return out + "}";
		}
		default:
			return text(p_value);
	}
}

uint32_t u32_at(const std::string &p_bytes, size_t p_pos) {
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = (v << 8) | uint8_t(p_bytes[p_pos + i]);
	}
	return v;
}

struct TextToBinaryTest : public SceneTextTest {
	Ref<ResourceFormatLoaderBinary> binary_loader;

	void SetUp() override {
		SceneTextTest::SetUp();
		binary_loader.instance();
		ResourceLoader::add_resource_format_loader(binary_loader);
		copy_fixtures();
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(binary_loader);
		SceneTextTest::TearDown();
	}

	Error convert(const std::string &p_from, const std::string &p_to) {
		return ResourceFormatLoaderText::convert_file_to_binary(U("res://" + p_from), U("res://" + p_to));
	}
};

} // namespace

TEST_F(TextToBinaryTest, BinaryLoadEqualsTextLoad) {
	const char *files[][2] = {
		{ "item_subs.tres", "item_subs.res" },
		{ "item.tres", "item.res" },
		{ "scene_full.tscn", "scene_full.scn" },
		{ "inherited.tscn", "inherited.scn" },
		{ "base.tscn", "base.scn" },
	};
	for (const auto &f : files) {
		SCOPED_TRACE(f[0]);
		ASSERT_EQ(convert(f[0], f[1]), OK);
		EXPECT_FALSE(exists(std::string(f[1]) + ".temp"));
		const std::string bytes = read_file(f[1]);
		ASSERT_GT(bytes.size(), 8u);
		EXPECT_EQ(bytes.substr(0, 4), "RSRC");
		EXPECT_EQ(bytes.substr(bytes.size() - 4), "RSRC");
		EXPECT_EQ(u32_at(bytes, 12), 3u);
		EXPECT_EQ(u32_at(bytes, 16), 5u);
		EXPECT_EQ(u32_at(bytes, 20), 3u);

		Ref<Resource> from_text = ResourceLoader::load(U(std::string("res://") + f[0]), "", true);
		Ref<Resource> from_binary = ResourceLoader::load(U(std::string("res://") + f[1]), "", true);
		ASSERT_TRUE(from_text.is_valid());
		ASSERT_TRUE(from_binary.is_valid());
		EXPECT_EQ(u8(from_binary->get_class()), u8(from_text->get_class()));
		EXPECT_EQ(describe_resource(from_binary, 0), describe_resource(from_text, 0));
	}
}

TEST_F(TextToBinaryTest, LayoutOfAResourceFile) {
	write_file("r.tres",
	    "[qn_resource type=\"TxtItem\" load_steps=3 format=2]\n\n"
	    "[ext_resource path=\"res://a.tres\" type=\"TxtItem\" id=5]\n"
	    "[ext_resource path=\"res://b.tres\" type=\"TxtItem\" id=2]\n\n"
	    "[sub_resource type=\"TxtItem\" id=3]\n"
	    "value = 0\n\n"
	    "[resource]\n"
	    "data = [ ExtResource( 2 ), SubResource( 3 ), SubResource( 7 ) ]\n"
	    "value = 4\n");
	ASSERT_EQ(convert("r.tres", "r.res"), OK);
	const std::string b = read_file("r.res");
	size_t pos = 24;
	auto str = [&](size_t &p) {
		const uint32_t len = u32_at(b, p) & 0x7fffffff;
		std::string s = b.substr(p + 4, len ? len - 1 : 0);
		p += 4 + len;
		return s;
	};
	EXPECT_EQ(str(pos), "TxtItem");
	pos += 8 + 14 * 4;
	EXPECT_EQ(u32_at(b, pos), 0u); // No string table.
	pos += 4;
	ASSERT_EQ(u32_at(b, pos), 2u);
	pos += 4;
	// External resources in tag order, as written.
	EXPECT_EQ(str(pos), "TxtItem");
	EXPECT_EQ(str(pos), "res://a.tres");
	EXPECT_EQ(str(pos), "TxtItem");
	EXPECT_EQ(str(pos), "res://b.tres");
	ASSERT_EQ(u32_at(b, pos), 2u);
	pos += 4;
	EXPECT_EQ(str(pos), "local://3");
	const uint32_t sub_ofs = u32_at(b, pos);
	pos += 8;
	EXPECT_EQ(str(pos), "local://0");
	size_t main_ofs = u32_at(b, pos);
	size_t p = sub_ofs;
	EXPECT_EQ(str(p), "TxtItem");
	EXPECT_EQ(u32_at(b, p), 1u); // The default value is still written.
	EXPECT_EQ(str(main_ofs), "TxtItem");
	EXPECT_EQ(u32_at(b, main_ofs), 2u);
	main_ofs += 4;
	EXPECT_EQ(u32_at(b, main_ofs) & 0x80000000u, 0x80000000u);
	EXPECT_EQ(str(main_ofs), "data");
}

TEST_F(TextToBinaryTest, PlaceholderPathsHeldElsewhereStillWork) {
	// Another live resource holds the first placeholder path.
	Ref<Resource> squatter;
	squatter.instance();
	squatter->set_path("res://dummy0");
	ASSERT_EQ(u8(squatter->get_path()), "res://dummy0");

	ErrorCapture capture;
	ASSERT_EQ(convert("item_subs.tres", "item_subs.res"), OK);
	EXPECT_TRUE(capture.records.empty());
	Ref<TxtItem> item = ResourceLoader::load("res://item_subs.res", "", true);
	ASSERT_TRUE(item.is_valid());
	const Array data = item->data;
	ASSERT_EQ(data.size(), 2);
	Ref<Resource> ext = RefPtr(data[0]);
	ASSERT_TRUE(ext.is_valid());
	EXPECT_EQ(u8(ext->get_path()), "res://ext/shared.tres");
	EXPECT_EQ(u8(squatter->get_path()), "res://dummy0");
}

TEST_F(TextToBinaryTest, FailuresReportAndLeaveNoFiles) {
	struct Case {
		const char *text;
		Error err;
		std::string message;
	};
	const Case cases[] = {
		{ "[qn_resource type=\"TxtItem\" format=2]\n[ext_resource type=\"TxtItem\" id=1]\n", ERR_FILE_CORRUPT, "res://bad.tres:2 - Parse Error: Missing 'path' in external resource tag" },
		{ "[qn_resource type=\"TxtItem\" format=2]\n[ext_resource path=\"res://x.tres\" id=1]\n", ERR_FILE_CORRUPT, "res://bad.tres:2 - Parse Error: Missing 'type' in external resource tag" },
		{ "[qn_resource type=\"TxtItem\" format=2]\n[sub_resource id=1]\n", ERR_FILE_CORRUPT, "res://bad.tres:2 - Parse Error: Missing 'type' in sub_resource tag" },
		{ "[qn_resource type=\"TxtItem\" format=2]\n[sub_resource type=\"TxtItem\" id=1]\nvalue = 1\n", ERR_FILE_EOF, "" },
		{ "[qn_resource type=\"TxtItem\" format=2]\n[resource]\ndata = ExtResource( 4 )\n", ERR_PARSE_ERROR, "res://bad.tres:3 - Parse Error: Can't load cached ext-resource #4" },
		{ "[qn_resource type=\"TxtItem\" format=2]\n[node name=\"N\" type=\"Node\"]\n", ERR_FILE_CORRUPT, "res://bad.tres:2 - Parse Error: found the 'node' tag on a resource file!" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		write_file("bad.tres", c.text);
		ErrorCapture capture;
		EXPECT_EQ(convert("bad.tres", "bad.res"), c.err);
		ASSERT_FALSE(capture.records.empty());
		if (!c.message.empty()) {
			EXPECT_EQ(capture.records.back().error, c.message);
		}
		EXPECT_FALSE(exists("bad.res"));
		EXPECT_FALSE(exists("bad.res.temp"));
	}

	ErrorCapture capture;
	EXPECT_EQ(convert("missing.tres", "missing.res"), ERR_CANT_OPEN);
	ASSERT_EQ(capture.records.size(), 1u);
	EXPECT_EQ(capture.records[0].message, "Cannot open file 'res://missing.tres'.");
}

TEST_F(TextToBinaryTest, AWriteFailureIsNotReportedAsSuccess) {
	// Files may grow to 200 bytes only: the converted scene is larger.
	struct rlimit old_limit;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	struct rlimit small = old_limit;
	small.rlim_cur = 200;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	const Error err = convert("scene_full.tscn", "scene_full.scn");
	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);

	EXPECT_NE(err, OK);
	EXPECT_FALSE(exists("scene_full.scn"));
	EXPECT_FALSE(exists("scene_full.scn.temp"));
}
