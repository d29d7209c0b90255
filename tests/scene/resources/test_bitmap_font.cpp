#include "scene/resources/bitmap_font.h"
#include "tests/core/test_utils.h"
#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/resources/style_box_fixture.h"

namespace {

Ref<ImageTexture> glyph_texture(int p_w, int p_h) {
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, false, Image::FORMAT_L8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img, 0);
	return tex;
}

std::vector<int> ints(const PoolVector<int> &p_array) {
	std::vector<int> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

} // namespace

class BitmapFontTest : public StyleBoxServerTest {
protected:
	Ref<BitmapFont> font;
	Ref<ImageTexture> tex;

	void SetUp() override {
		StyleBoxServerTest::SetUp();
		ClassDB::register_virtual_class<Font>();
		ClassDB::register_class<BitmapFont>();
		font.instance();
		tex = glyph_texture(64, 32);
		font->add_texture(tex);
		font->set_height(12);
		font->set_ascent(9);
	}
};

TEST_F(BitmapFontTest, MetricsKerningAndRecords) {
	EXPECT_EQ(font->get_descent(), 3);
	EXPECT_EQ(font->get_base_extension(), "font");
	font->add_char('A', 0, Rect2(0, 0, 12, 10), Size2(1, 2));
	font->add_char('V', 0, Rect2(12, 0, 8, 10), Size2(), 9);
	EXPECT_EQ(font->get_char_size('A'), Size2(12, 10));
	font->add_kerning_pair('A', 'V', 3);
	EXPECT_EQ(font->get_char_size('A', 'V'), Size2(9, 10));
	EXPECT_EQ(font->get_char_size('A', 'W'), Size2(12, 10));
	EXPECT_EQ(font->get_char_size('A', 0), Size2(12, 10));
	EXPECT_EQ(font->get_kerning_pair('A', 'V'), 3);
	font->add_kerning_pair('A', 'V', 0);
	EXPECT_EQ(font->get_kerning_pair_keys().size(), 0);
	font->add_kerning_pair('B', 'C', 0); // absent: kept, with 0
	font->add_kerning_pair(2, 1, 5);
	font->add_kerning_pair(1, 2, -4);
	EXPECT_EQ(ints(font->get("kernings")), (std::vector<int>{ 2, 1, 5, 1, 2, -4, 'B', 'C', 0 }));

	// Replacing a record; the all-zero answer for an absent one.
	font->add_char('A', -1, Rect2(0, 0, 5, 6), Size2(), 7);
	EXPECT_EQ(font->get_character('A').advance, 7);
	EXPECT_EQ(font->get_character_count(), 2);
	ErrorCapture capture;
	EXPECT_EQ(font->get_character('Z').rect, Rect2());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.records[0].error, "Method failed. Returning: Character()");

	// A record without a glyph measures and advances but draws nothing.
	RID item = vs->canvas_item_create();
	EXPECT_EQ(vs->during([&] { EXPECT_EQ(font->draw_char(item, Point2(), 'A'), 7); }), std::vector<std::string>{});
	EXPECT_EQ(font->get_char_texture('A', 0, false), RID());
	EXPECT_EQ(font->get_char_tx_size('A', 0, false), Size2());
}

TEST_F(BitmapFontTest, DrawsGlyphsOnTheBaseline) {
	RID item = vs->canvas_item_create();
	font->add_char('A', 0, Rect2(4, 6, 12, 10), Size2(1, 2), 14);
	font->add_kerning_pair('A', 'B', 2);
	const std::string t = vs->name(tex->get_rid());
	float advance = 0;
	EXPECT_EQ(vs->during([&] { advance = font->draw_char(item, Point2(100, 50), 'A', 'B', Color(1, 0, 0)); }), (std::vector<std::string>{ "canvas_item_add_texture_rect_region 101, 43, 12, 10 " + t + " 4, 6, 12, 10 1, 0, 0, 1 - - -" }));
	EXPECT_EQ(advance, 12);
	// The outline layer: no quad, same advance.
	EXPECT_TRUE(vs->during([&] { EXPECT_EQ(font->draw_char(item, Point2(), 'A', 0, Color(), true), 14); }).empty());

	EXPECT_EQ(font->get_char_texture('A', 0, false), tex->get_rid());
	EXPECT_EQ(font->get_char_texture('A', 0, true), RID());
	EXPECT_EQ(font->get_char_texture_size('A', 0, false), Size2(64, 32));
	EXPECT_EQ(font->get_char_tx_offset('A', 0, false), Vector2(1, -7));
	EXPECT_EQ(font->get_char_tx_size('A', 0, false), Size2(12, 10));
	EXPECT_EQ(font->get_char_tx_uv_rect('A', 0, false), Rect2(4, 6, 12, 10));

	// A record naming a texture that does not exist: an error at use only.
	font->add_char('X', 3, Rect2(0, 0, 1, 1), Size2());
	ErrorCapture capture;
	EXPECT_EQ(font->draw_char(item, Point2(), 'X'), 0);
	EXPECT_EQ(font->get_char_texture('X', 0, false), RID());
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.records[0].error, "Condition \"c->texture_idx < -1 || c->texture_idx >= textures.size()\" is true. Returned: 0");
}

TEST_F(BitmapFontTest, SurrogatesAndFallback) {
	font->add_char(0x10000, 0, Rect2(0, 0, 7, 7), Size2());
	font->add_char(0xDC00, 0, Rect2(0, 0, 9, 9), Size2());
	font->add_char(0xD800, 0, Rect2(0, 0, 5, 5), Size2());
	EXPECT_EQ(font->get_char_size(0xD800, 0xDC00), Size2(7, 7));
	EXPECT_EQ(font->get_char_size(0xDC00, 0), Size2());
	EXPECT_EQ(font->get_char_size(0xD800, 'a'), Size2(5, 5));

	Ref<BitmapFont> back;
	back.instance();
	back->add_texture(glyph_texture(8, 8));
	back->set_ascent(4);
	back->add_char('q', 0, Rect2(0, 0, 6, 8), Size2());
	back->add_char('r', 0, Rect2(0, 0, 6, 8), Size2());
	back->add_kerning_pair('q', 'r', 1);
	font->set_fallback(back);
	EXPECT_EQ(font->get_char_size('q', 'r'), Size2(5, 8));
	EXPECT_EQ(font->get_char_size('z'), Size2());
	EXPECT_EQ(font->get_char_tx_offset('q', 0, false), Vector2(0, -4));
	RID item = vs->canvas_item_create();
	EXPECT_EQ(vs->during([&] { font->draw_char(item, Point2(0, 10), 'q'); }).size(), 1u);

	// No cycles: B's fallback stays.
	ErrorCapture capture;
	back->set_fallback(font);
	font->set_fallback(font);
	EXPECT_TRUE(back->get_fallback().is_null());
	EXPECT_EQ(font->get_fallback(), back);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.records[0].error, "Condition \"fallback_child == this\" is true.");
	EXPECT_EQ(capture.records[0].message, "Can't set as fallback one of its parents to prevent crashes due "
	                                      "to recursive loop.");

	font->clear();
	EXPECT_EQ(font->get_fallback(), back);
	EXPECT_EQ(font->get_height(), 1);
	EXPECT_EQ(font->get_texture_count(), 0);
}

TEST_F(BitmapFontTest, PropertyList) {
	List<PropertyInfo> plist;
	font->get_property_list(&plist);
	std::string got;
	bool on = false;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.name == "script") {
			break;
		}
		on = on || pi.name == "BitmapFont";
		if (on) {
			got += u8(pi.name) + " " + std::to_string(pi.type) + " " + std::to_string(pi.hint) + " " + u8(pi.hint_string) + " " + std::to_string(pi.usage) + "\n";
		}
	}
	EXPECT_EQ(got, "BitmapFont 0 0  256\n"
	               "textures 19 0  1048581\n"
	               "chars 21 0  1048581\n"
	               "kernings 21 0  1048581\n"
	               "height 3 1 1,1024,1 7\n"
	               "ascent 3 1 0,1024,1 7\n"
	               "distance_field 1 0  7\n"
	               "fallback 17 19 BitmapFont 7\n");
	EXPECT_TRUE(ClassDB::can_instance("BitmapFont"));
	EXPECT_EQ(u8(ClassDB::get_parent_class("BitmapFont")), "Font");
}

TEST_F(BitmapFontTest, StoredArraysAndBadInput) {
	font->add_char('a', 0, Rect2(1.9, 2, 3, 4), Size2(-1.5, 6.7), 8.9);
	EXPECT_EQ(ints(font->get("chars")), (std::vector<int>{ 'a', 0, 1, 2, 3, 4, -1, 6, 8 }));

	ErrorCapture capture;
	font->set("chars", pool<int>({ 1, 2, 3 }));
	font->set("kernings", pool<int>({ 1, 2 }));
	font->add_texture(Ref<Texture>());
	EXPECT_TRUE(font->get_texture(5).is_null());
	Array textures;
	textures.push_back(Variant());
	textures.push_back(RefPtr(tex));
	font->set("textures", textures);
	ASSERT_EQ(capture.count(), 5u);
	EXPECT_EQ(capture.records[0].error, "Condition \"len % 9\" is true.");
	EXPECT_EQ(capture.records[1].error, "Condition \"len % 3\" is true.");
	EXPECT_EQ(capture.records[2].message, "It's not a reference to a valid Texture object.");
	EXPECT_EQ(capture.records[3].error, "Index p_idx = 5 is out of bounds (textures.size() = 1).");
	EXPECT_EQ(capture.records[4].error, "Condition \"!tex.is_valid()\" is true. Continuing.");
	EXPECT_EQ(font->get_texture_count(), 1);
	EXPECT_EQ(font->get_character_count(), 1);

	font->set("chars", pool<int>({ 'b', -1, 0, 0, 2, 2, 0, 0, -1 }));
	EXPECT_EQ(font->get_char_size('b'), Size2(2, 2));
	EXPECT_EQ(font->get_character_count(), 2);
}

class BitmapFontTextTest : public SceneTextTest {
protected:
	Engine *engine = nullptr;
	BoxVisualServer *vs = nullptr;

	void SetUp() override {
		SceneTextTest::SetUp();
		ClassDB::register_class<Image>();
		ClassDB::register_virtual_class<Texture>();
		ClassDB::register_class<ImageTexture>();
		ClassDB::register_virtual_class<Font>();
		ClassDB::register_class<BitmapFont>();
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(BoxVisualServer);
	}
	void TearDown() override {
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
		SceneTextTest::TearDown();
	}
};

TEST_F(BitmapFontTextTest, RoundTripKeepsWholePixelRecords) {
	Ref<BitmapFont> font;
	font.instance();
	font->add_texture(glyph_texture(2, 2));
	font->set_height(11);
	font->set_ascent(8);
	font->add_char('a', 0, Rect2(0, 0, 2, 2), Size2(0.5, 1.5), 3.75);
	font->add_kerning_pair('a', 'a', -1);
	ASSERT_EQ(ResourceSaver::save("res://font.tres", font), OK);
	const std::string saved = read_file("font.tres");
	EXPECT_EQ(saved, "[qn_resource type=\"BitmapFont\" load_steps=3 format=2]\n"
	                 "\n"
	                 "[sub_resource type=\"Image\" id=1]\n"
	                 "data = {\n"
	                 "\"data\": PoolByteArray( 0, 0, 0, 0 ),\n"
	                 "\"format\": \"Lum8\",\n"
	                 "\"height\": 2,\n"
	                 "\"mipmaps\": false,\n"
	                 "\"width\": 2\n"
	                 "}\n"
	                 "\n"
	                 "[sub_resource type=\"ImageTexture\" id=2]\n"
	                 "flags = 0\n"
	                 "flags = 0\n"
	                 "image = SubResource( 1 )\n"
	                 "size = Vector2( 2, 2 )\n"
	                 "\n"
	                 "[resource]\n"
	                 "textures = [ SubResource( 2 ) ]\n"
	                 "chars = PoolIntArray( 97, 0, 0, 0, 2, 2, 0, 1, 3 )\n"
	                 "kernings = PoolIntArray( 97, 97, -1 )\n"
	                 "height = 11.0\n"
	                 "ascent = 8.0\n");
	Error err = OK;
	Ref<BitmapFont> back = ResourceLoader::load("res://font.tres", "", true, &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_char_size('a'), Size2(3, 2));
	EXPECT_EQ(back->get_char_tx_offset('a', 0, false), Vector2(0, -7));
	EXPECT_EQ(back->get_kerning_pair('a', 'a'), -1);
	EXPECT_EQ(back->get_height(), 11);
	EXPECT_EQ(back->get_texture_count(), 1);
	// The texture hands its image back as a new one, which takes a new
	// sub-resource id when saved again; from then on the file is stable.
	ASSERT_EQ(ResourceSaver::save("res://again.tres", back), OK);
	Ref<BitmapFont> second = ResourceLoader::load("res://again.tres", "", true, &err);
	ASSERT_TRUE(second.is_valid());
	ASSERT_EQ(ResourceSaver::save("res://third.tres", second), OK);
	EXPECT_EQ(read_file("third.tres"), read_file("again.tres"));
}
