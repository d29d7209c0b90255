#include "tests/core/test_utils.h"
#include "tests/scene/resources/style_box_fixture.h"

namespace {

// Counts "changed" and "texture_changed" and keeps the property names of
// change notifications.
class NinePatchWatcher : public Object {
	QNCLASS(NinePatchWatcher, Object);

public:
	int changed = 0;
	int texture_changed = 0;
	std::vector<std::string> notified;

	void on_changed() { changed++; }
	void on_texture_changed() { texture_changed++; }

protected:
	virtual void _changed_callback(Object *p_changed, const char *p_prop) override { notified.push_back(p_prop); }

public:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_changed"), &NinePatchWatcher::on_changed);
		ClassDB::bind_method(D_METHOD("on_texture_changed"), &NinePatchWatcher::on_texture_changed);
	}
};

Ref<ImageTexture> image_texture(int p_w, int p_h) {
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img);
	return tex;
}

} // namespace

class StyleBoxTextureTest : public StyleBoxServerTest {
protected:
	Ref<StyleBoxTexture> box;
	NinePatchWatcher *watcher = nullptr;

	void SetUp() override {
		StyleBoxServerTest::SetUp();
		ClassDB::register_class<NinePatchWatcher>();
		box.instance();
		watcher = memnew(NinePatchWatcher);
		box->connect("changed", watcher, "on_changed");
		box->connect("texture_changed", watcher, "on_texture_changed");
		box->add_change_receptor(watcher);
	}
	void TearDown() override {
		box->remove_change_receptor(watcher);
		box.unref();
		memdelete(watcher);
		StyleBoxServerTest::TearDown();
	}
};

TEST_F(StyleBoxTextureTest, TextureResetsTheRegion) {
	EXPECT_EQ(box->get_center_size(), Size2());
	EXPECT_TRUE(box->is_draw_center_enabled());
	EXPECT_EQ(box->get_modulate(), Color(1, 1, 1, 1));

	box->set_region_rect(Rect2(1, 2, 3, 4));
	Ref<ImageTexture> tex = image_texture(64, 32);
	box->set_texture(tex);
	EXPECT_EQ(box->get_region_rect(), Rect2(0, 0, 64, 32));
	EXPECT_EQ(watcher->texture_changed, 1);
	EXPECT_EQ(watcher->changed, 2);
	EXPECT_EQ(watcher->notified, (std::vector<std::string>{ "region", "texture" }));

	// The same texture, region or colour again: nothing at all.
	box->set_texture(tex);
	box->set_region_rect(Rect2(0, 0, 64, 32));
	box->set_modulate(Color(1, 1, 1, 1));
	box->set_normal_map(Ref<Texture>());
	EXPECT_EQ(watcher->changed, 2);
	EXPECT_EQ(watcher->texture_changed, 1);
	// draw_center always emits.
	box->set_draw_center(true);
	EXPECT_EQ(watcher->changed, 3);

	box->set_texture(Ref<Texture>());
	EXPECT_EQ(box->get_region_rect(), Rect2());
	EXPECT_EQ(watcher->texture_changed, 2);
	EXPECT_EQ(box->get_center_size(), Size2());
}

TEST_F(StyleBoxTextureTest, MarginsAndCentreSize) {
	box->set_texture(image_texture(64, 32));
	for (int side = 0; side < 4; side++) {
		box->set_margin_size(Margin(side), 8);
	}
	watcher->notified.clear();
	box->set_margin_size(MARGIN_TOP, 8);
	EXPECT_EQ(watcher->notified, (std::vector<std::string>{ "content_margin_top" }));
	for (int side = 0; side < 4; side++) {
		EXPECT_EQ(box->get_margin(Margin(side)), 8);
	}
	EXPECT_EQ(box->get_minimum_size(), Size2(16, 16));
	EXPECT_EQ(box->get_center_size(), Size2(48, 16));
	box->set_default_margin(MARGIN_LEFT, 2);
	EXPECT_EQ(box->get_margin(MARGIN_LEFT), 2);
	EXPECT_EQ(box->get_center_size(), Size2(54, 16));
	box->set_region_rect(Rect2(0, 0, 4, 4));
	EXPECT_EQ(box->get_center_size(), Size2(-6, -12));

	box->set_expand_margin_size_individual(4, 2, 4, 2);
	EXPECT_EQ(box->get_draw_rect(Rect2(10, 10, 100, 50)), Rect2(6, 8, 108, 54));
	box->set_expand_margin_size_all(1);
	EXPECT_EQ(box->get_expand_margin_size(MARGIN_BOTTOM), 1);
	box->set_expand_margin_size(MARGIN_LEFT, 3);
	EXPECT_EQ(float(box->get("expand_margin_left")), 3);
	EXPECT_EQ(float(box->get("margin_right")), 8);
}

TEST_F(StyleBoxTextureTest, DrawsOneNinePatch) {
	RID item = vs->canvas_item_create();
	// No texture: nothing.
	EXPECT_TRUE(vs->during([&] { box->draw(item, Rect2(0, 0, 10, 10)); }).empty());

	Ref<ImageTexture> tex = image_texture(64, 32);
	Ref<ImageTexture> normal = image_texture(64, 32);
	box->set_texture(tex);
	box->set_margin_size(MARGIN_LEFT, 8);
	box->set_margin_size(MARGIN_TOP, 7);
	box->set_margin_size(MARGIN_RIGHT, 6);
	box->set_margin_size(MARGIN_BOTTOM, 5);
	box->set_default_margin(MARGIN_LEFT, 2); // content only, not the patch
	box->set_expand_margin_size_individual(4, 2, 4, 2);
	const std::string t = vs->name(tex->get_rid());
	EXPECT_EQ(vs->during([&] { box->draw(item, Rect2(10, 10, 100, 50)); }),
	    (std::vector<std::string>{ "nine_patch 6, 8, 108, 54 | 0, 0, 64, 32 | " + t + " | 8, 7 | 6, 5 | 0 0 center | 1, 1, 1, 1 | -" }));

	box->set_h_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_TILE_FIT);
	box->set_v_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_TILE);
	box->set_draw_center(false);
	box->set_modulate(Color(1, 0, 0, 0.5));
	box->set_normal_map(normal);
	box->set_region_rect(Rect2());
	const std::string n = vs->name(normal->get_rid());
	EXPECT_EQ(vs->during([&] { box->draw(item, Rect2(0, 0, 10, 10)); }),
	    (std::vector<std::string>{ "nine_patch -4, -2, 18, 14 | 0, 0, 0, 0 | " + t + " | 8, 7 | 6, 5 | 2 1 - | 1, 0, 0, 0.5 | " + n }));
}

TEST_F(StyleBoxTextureTest, BadIndexesChangeNothing) {
	ErrorCapture capture;
	box->set_h_axis_stretch_mode(StyleBoxTexture::AxisStretchMode(3));
	box->set_v_axis_stretch_mode(StyleBoxTexture::AxisStretchMode(-1));
	box->set_margin_size(Margin(4), 1);
	box->set_expand_margin_size(Margin(9), 1);
	EXPECT_EQ(box->get_margin_size(Margin(4)), 0);
	EXPECT_EQ(box->get_expand_margin_size(Margin(-2)), 0);
	EXPECT_EQ(box->get_style_margin(Margin(4)), 0);
	EXPECT_EQ(watcher->changed, 0);
	EXPECT_TRUE(watcher->notified.empty());
	EXPECT_EQ(box->get_h_axis_stretch_mode(), StyleBoxTexture::AXIS_STRETCH_MODE_STRETCH);
	ASSERT_EQ(capture.count(), 7u);
	EXPECT_EQ(capture.records[0].error, "Index (int)p_mode = 3 is out of bounds (3 = 3).");
	EXPECT_EQ(capture.records[2].error, "Index (int)p_margin = 4 is out of bounds (4 = 4).");
	EXPECT_EQ(capture.records[3].error, "Index (int)p_expand_margin = 9 is out of bounds (4 = 4).");
}

TEST_F(StyleBoxTextureTest, ClassInterface) {
	List<PropertyInfo> plist;
	box->get_property_list(&plist);
	std::string got;
	bool on = false;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.name == "script") {
			break;
		}
		if (pi.name == "StyleBoxTexture") {
			on = true;
		}
		if (on) {
			got += u8(pi.name) + " " + std::to_string(pi.type) + " " + std::to_string(pi.hint) + " " + u8(pi.hint_string) + " " + std::to_string(pi.usage) + "\n";
		}
	}
	EXPECT_EQ(got, "StyleBoxTexture 0 0  256\n"
	               "texture 17 19 Texture 7\n"
	               "normal_map 17 19 Texture 7\n"
	               "region_rect 6 0  7\n"
	               "Margin 0 0 margin_ 128\n"
	               "margin_left 3 1 0,2048,1 7\n"
	               "margin_right 3 1 0,2048,1 7\n"
	               "margin_top 3 1 0,2048,1 7\n"
	               "margin_bottom 3 1 0,2048,1 7\n"
	               "Expand Margin 0 0 expand_margin_ 128\n"
	               "expand_margin_left 3 1 0,2048,1 7\n"
	               "expand_margin_right 3 1 0,2048,1 7\n"
	               "expand_margin_top 3 1 0,2048,1 7\n"
	               "expand_margin_bottom 3 1 0,2048,1 7\n"
	               "Axis Stretch 0 0 axis_stretch_ 128\n"
	               "axis_stretch_horizontal 2 3 Stretch,Tile,Tile Fit 7\n"
	               "axis_stretch_vertical 2 3 Stretch,Tile,Tile Fit 7\n"
	               "Modulate 0 0 modulate_ 128\n"
	               "modulate_color 14 0  7\n"
	               "draw_center 1 0  7\n");
	EXPECT_EQ(ClassDB::get_integer_constant("StyleBoxTexture", "AXIS_STRETCH_MODE_TILE_FIT"), 2);
	EXPECT_EQ(int(StyleBoxTexture::AXIS_STRETCH_MODE_TILE_FIT), int(VisualServer::NINE_PATCH_TILE_FIT));
	EXPECT_TRUE(ClassDB::has_signal("StyleBoxTexture", "texture_changed"));
	EXPECT_TRUE(ClassDB::has_method("StyleBoxTexture", "set_expand_margin_all"));
	EXPECT_EQ(box->get_base_extension(), "stylebox");
}
