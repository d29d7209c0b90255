#include "tests/core/test_utils.h"
#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/resources/style_box_fixture.h"

#include <cmath>

namespace {

class FlatWatcher : public Object {
	QNCLASS(FlatWatcher, Object);

public:
	int changed = 0;
	void on_changed() { changed++; }
	static void _bind_methods() { ClassDB::bind_method(D_METHOD("on_changed"), &FlatWatcher::on_changed); }
};

std::string storage_list(const Object *p_object, const char *p_after) {
	List<PropertyInfo> plist;
	p_object->get_property_list(&plist);
	std::string out;
	bool on = false;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.name == "script") {
			break;
		}
		if (on) {
			out += u8(pi.name) + " " + std::to_string(pi.type) + " " + std::to_string(pi.hint) + " " + u8(pi.hint_string) + " " + std::to_string(pi.usage) + "\n";
		}
		if (pi.name == p_after) {
			on = true;
		}
	}
	return out;
}

} // namespace

class StyleBoxFlatTest : public StyleBoxServerTest {
protected:
	Ref<StyleBoxFlat> box;
	RID item;

	void SetUp() override {
		StyleBoxServerTest::SetUp();
		box.instance();
		item = vs->canvas_item_create();
	}
	// Draws into p_rect; the one list submitted, or null when none was.
	const BoxVisualServer::Triangles *draw(const Rect2 &p_rect) {
		vs->triangles.clear();
		box->draw(item, p_rect);
		EXPECT_LE(vs->triangles.size(), 1u);
		return vs->triangles.empty() ? nullptr : &vs->triangles[0];
	}
};

TEST_F(StyleBoxFlatTest, DefaultsSettersAndClamps) {
	EXPECT_EQ(box->get_bg_color(), Color(0.6, 0.6, 0.6, 1));
	EXPECT_EQ(box->get_shadow_color(), Color(0, 0, 0, 0.6));
	EXPECT_EQ(box->get_border_color(), Color(0.8, 0.8, 0.8, 1));
	EXPECT_TRUE(box->is_draw_center_enabled());
	EXPECT_FALSE(box->get_border_blend());
	EXPECT_TRUE(box->is_anti_aliased());
	EXPECT_EQ(box->get_corner_detail(), 8);
	EXPECT_EQ(box->get_aa_size(), 0.625f);
	EXPECT_EQ(box->get_minimum_size(), Size2());
	EXPECT_EQ(box->get_center_size(), Size2());

	const std::pair<int, int> details[] = { { 0, 1 }, { -5, 1 }, { 1, 1 }, { 7, 7 }, { 20, 20 }, { 25, 20 } };
	for (const auto &d : details) {
		box->set_corner_detail(d.first);
		EXPECT_EQ(box->get_corner_detail(), d.second) << d.first;
	}
	const std::pair<float, float> aa[] = { { 0, 0.01f }, { -3, 0.01f }, { 100, 10 }, { 2.5, 2.5 }, { NAN, 10 } };
	for (const auto &a : aa) {
		box->set_aa_size(a.first);
		EXPECT_EQ(box->get_aa_size(), a.second) << a.first;
	}

	FlatWatcher *watcher = memnew(FlatWatcher);
	ClassDB::register_class<FlatWatcher>();
	box->connect("changed", watcher, "on_changed");
	box->set_corner_radius_individual(1, 2, 3, 4);
	EXPECT_EQ(watcher->changed, 1);
	EXPECT_EQ(box->get_corner_radius(CORNER_BOTTOM_LEFT), 4);
	EXPECT_EQ(box->get_corner_radius_min(), 1);
	box->set_border_width(MARGIN_TOP, 3);
	EXPECT_EQ(box->get_style_margin(MARGIN_TOP), 3.0f);
	EXPECT_EQ(box->get_border_width_min(), 0);
	box->set_border_width(MARGIN_LEFT, -4); // stored as given
	EXPECT_EQ(box->get_border_width(MARGIN_LEFT), -4);
	EXPECT_EQ(box->get_border_width_min(), -4);
	box->set_bg_color(box->get_bg_color()); // same value, still a change
	box->set_expand_margin_size_individual(1, 2, 3, 4);
	EXPECT_EQ(watcher->changed, 5);
	EXPECT_EQ(float(box->get("expand_margin_top")), 2);
	box->set("border_width_bottom", 6);
	EXPECT_EQ(box->get_minimum_size(), Size2(-4, 9));

	ErrorCapture capture;
	box->set_border_width(Margin(4), 9);
	EXPECT_EQ(box->get_expand_margin_size(Margin(7)), 0);
	box->set_corner_radius(Corner(-1), 9);
	EXPECT_EQ(box->get_style_margin(Margin(5)), 0);
	EXPECT_EQ(watcher->changed, 6);
	ASSERT_EQ(capture.count(), 4u);
	EXPECT_EQ(capture.records[0].error, "Index (int)p_margin = 4 is out of bounds (4 = 4).");
	EXPECT_EQ(capture.records[0].function, "set_border_width");
	EXPECT_NE(capture.records[0].file.find("scene/resources/style_box"), std::string::npos);
	EXPECT_EQ(capture.records[1].error, "Index (int)p_expand_margin = 7 is out of bounds (4 = 4).");
	EXPECT_EQ(capture.records[2].error, "Index (int)p_corner = -1 is out of bounds (4 = 4).");
	EXPECT_EQ(box->get_border_width(MARGIN_TOP), 3);
	memdelete(watcher);
}

TEST_F(StyleBoxFlatTest, DrawRectCoversExpandMarginsAndShadow) {
	struct Case {
		float expand[4];
		int shadow;
		Vector2 offset;
		Rect2 rect, expected;
	};
	const Case cases[] = {
		{ { 0, 0, 0, 0 }, 0, Vector2(), Rect2(1, 2, 3, 4), Rect2(1, 2, 3, 4) },
		{ { 2, 3, 4, 5 }, 0, Vector2(), Rect2(10, 10, 100, 50), Rect2(8, 7, 106, 58) },
		{ { 0, 0, 0, 0 }, 5, Vector2(10, 0), Rect2(0, 0, 100, 50), Rect2(0, -5, 115, 60) },
		{ { 0, 0, 0, 0 }, 0, Vector2(10, 0), Rect2(0, 0, 100, 50), Rect2(0, 0, 100, 50) },
		{ { 1, 1, 1, 1 }, 2, Vector2(-10, -10), Rect2(0, 0, 10, 10), Rect2(-13, -13, 24, 24) },
	};
	for (const Case &c : cases) {
		box->set_expand_margin_size_individual(c.expand[0], c.expand[1], c.expand[2], c.expand[3]);
		box->set_shadow_size(c.shadow);
		box->set_shadow_offset(c.offset);
		EXPECT_EQ(box->get_draw_rect(c.rect), c.expected) << text(c.expected);
	}
}

TEST_F(StyleBoxFlatTest, PropertyList) {
	EXPECT_EQ(storage_list(box.ptr(), "content_margin_bottom"),
	    "StyleBoxFlat 0 0  256\n"
	    "bg_color 14 0  7\n"
	    "draw_center 1 0  7\n"
	    "skew 5 0  7\n"
	    "Border Width 0 0 border_width_ 128\n"
	    "border_width_left 2 1 0,1024,1 7\n"
	    "border_width_top 2 1 0,1024,1 7\n"
	    "border_width_right 2 1 0,1024,1 7\n"
	    "border_width_bottom 2 1 0,1024,1 7\n"
	    "Border 0 0 border_ 128\n"
	    "border_color 14 0  7\n"
	    "border_blend 1 0  7\n"
	    "Corner Radius 0 0 corner_radius_ 128\n"
	    "corner_radius_top_left 2 1 0,1024,1 7\n"
	    "corner_radius_top_right 2 1 0,1024,1 7\n"
	    "corner_radius_bottom_right 2 1 0,1024,1 7\n"
	    "corner_radius_bottom_left 2 1 0,1024,1 7\n"
	    "corner_detail 2 1 1,20,1 7\n"
	    "Expand Margin 0 0 expand_margin_ 128\n"
	    "expand_margin_left 3 1 0,2048,1 7\n"
	    "expand_margin_right 3 1 0,2048,1 7\n"
	    "expand_margin_top 3 1 0,2048,1 7\n"
	    "expand_margin_bottom 3 1 0,2048,1 7\n"
	    "Shadow 0 0 shadow_ 128\n"
	    "shadow_color 14 0  7\n"
	    "shadow_size 2 1 0,100,1,or_greater 7\n"
	    "shadow_offset 5 0  7\n"
	    "Anti Aliasing 0 0 anti_aliasing_ 128\n"
	    "anti_aliasing 1 0  7\n"
	    "anti_aliasing_size 3 1 0.01,10,0.001 7\n");
	EXPECT_TRUE(ClassDB::can_instance("StyleBoxFlat"));
	EXPECT_FALSE(ClassDB::has_method("StyleBoxFlat", "get_corner_radius_min"));
	EXPECT_TRUE(ClassDB::has_method("StyleBoxFlat", "set_expand_margin_individual"));
}

TEST_F(StyleBoxFlatTest, NothingToDrawSubmitsNothing) {
	struct Case {
		const char *name;
		bool center;
		int border, shadow;
		Rect2 rect;
	};
	const Case cases[] = {
		{ "no centre, border or shadow", false, 0, 0, Rect2(0, 0, 10, 10) },
		{ "zero width", true, 1, 0, Rect2(0, 0, 0, 10) },
		{ "tiny height", true, 0, 3, Rect2(0, 0, 10, -0.000001) },
		{ "NaN width", true, 0, 0, Rect2(0, 0, NAN, 10) },
		{ "infinite height", true, 2, 0, Rect2(0, 0, 10, INFINITY) },
		{ "NaN position", true, 0, 0, Rect2(NAN, 0, 10, 10) },
	};
	for (const Case &c : cases) {
		box->set_draw_center(c.center);
		box->set_border_width_all(c.border);
		box->set_shadow_size(c.shadow);
		EXPECT_EQ(draw(c.rect), nullptr) << c.name;
	}
}

TEST_F(StyleBoxFlatTest, DefaultBoxIsOneFilledRing) {
	const BoxVisualServer::Triangles *t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->item, item);
	EXPECT_EQ(t->rest, "0 0 - -1 - 0 0");
	ASSERT_EQ(t->points.size(), 16);
	ASSERT_EQ(t->colors.size(), 16);
	ASSERT_EQ(t->uvs.size(), 16);
	ASSERT_EQ(t->indices.size(), 72);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(t->colors[i], Color(0.6, 0.6, 0.6, 1));
	}
	// Four vertices (two steps, inner and outer) per corner, clockwise from
	// the top left; the UVs map the box onto 0..1.
	const Vector2 corners[4] = { Vector2(0, 0), Vector2(100, 0), Vector2(100, 50), Vector2(0, 50) };
	const Vector2 uvs[4] = { Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) };
	for (int c = 0; c < 4; c++) {
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(t->points[c * 4 + k], corners[c]) << c << " " << k;
			EXPECT_EQ(t->uvs[c * 4 + k], uvs[c]) << c << " " << k;
		}
	}
	// The band: (i, i + 2, i + 1) around the ring; then the fill strip.
	const int band_head[] = { 0, 2, 1, 1, 3, 2 };
	const int band_tail[] = { 15, 1, 0 };
	const int fill[] = { 0, 12, 2, 0, 14, 12, 2, 10, 4, 2, 12, 10, 4, 8, 6, 4, 10, 8, 6, 6, 8, 6, 8, 6 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(t->indices[i], band_head[i]);
	}
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(t->indices[45 + i], band_tail[i]);
	}
	for (int i = 0; i < 24; i++) {
		EXPECT_EQ(t->indices[48 + i], fill[i]) << i;
	}
}

TEST_F(StyleBoxFlatTest, RoundedCornersFitAndFeather) {
	// Radii of 40 on a 50 high box shrink to 25; square corners elsewhere
	// keep their radius.
	box->set_corner_radius_all(40);
	box->set_corner_detail(4);
	const BoxVisualServer::Triangles *t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	// Centre ring plus the fill feather, both of 8 × 5 vertices.
	ASSERT_EQ(t->points.size(), 80);
	ASSERT_EQ(t->indices.size(), 2 * 24 * 5 + 12 * 5);
	// Top-left arc of the centre: from its leftmost point to its topmost.
	EXPECT_NEAR(t->points[0].x, 0, 1e-4);
	EXPECT_NEAR(t->points[0].y, 25, 1e-4);
	EXPECT_NEAR(t->points[8].x, 25, 1e-4);
	EXPECT_NEAR(t->points[8].y, 0, 1e-4);
	// Bottom-right arc ends at the bottom, 25 from the right edge.
	EXPECT_NEAR(t->points[2 * (2 * 5 + 4)].x, 75, 1e-4);
	EXPECT_NEAR(t->points[2 * (2 * 5 + 4)].y, 50, 1e-4);

	box->set_corner_radius_all(40);
	t = draw(Rect2(0, 0, 200, 200));
	ASSERT_NE(t, nullptr);
	EXPECT_NEAR(t->points[8].x, 40, 1e-4);

	// Radius 10, detail 8, no border: a filled ring of 72 vertices, then a
	// feather whose outer outline lies aa_size outside with radius 10.625.
	box->set_corner_radius_all(10);
	box->set_corner_detail(8);
	t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	ASSERT_EQ(t->points.size(), 144);
	ASSERT_EQ(t->indices.size(), 2 * 24 * 9 + 12 * 9);
	EXPECT_NEAR(t->points[72 + 1].x, -0.625, 1e-4);
	EXPECT_NEAR(t->points[72 + 1].y, 10, 1e-4);
	EXPECT_NEAR(t->points[72 + 17].x, 10, 1e-4);
	EXPECT_NEAR(t->points[72 + 17].y, -0.625, 1e-4);
	EXPECT_EQ(t->colors[72], Color(0.6, 0.6, 0.6, 1));
	EXPECT_EQ(t->colors[73], Color(0.6, 0.6, 0.6, 0));
	EXPECT_NEAR(t->points[72].x, 0, 1e-4); // inner outline: the box itself
	// UVs over the box grown by 0.625.
	EXPECT_NEAR(t->uvs[72 + 1].x, 0, 1e-6);
	EXPECT_NEAR(t->uvs[72 + 1].y, 10.625 / 51.25, 1e-6);
	EXPECT_NEAR(t->uvs[0].x, 0.625 / 101.25, 1e-6);
	// Anti-aliasing off: no feather.
	box->set_anti_aliased(false);
	t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->points.size(), 72);
	EXPECT_EQ(t->uvs[0], Vector2(0, 10.0f / 50));
}

TEST_F(StyleBoxFlatTest, SkewMovesCornersAroundTheCentre) {
	box->set_skew(Vector2(0.5, 0));
	const BoxVisualServer::Triangles *t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	// Square corners: detail 1 for both rings (centre and feather).
	ASSERT_EQ(t->points.size(), 32);
	EXPECT_NEAR(t->points[0].x, 12.5, 1e-4);
	EXPECT_NEAR(t->points[0].y, 0, 1e-4);
	EXPECT_NEAR(t->points[12].x, -12.5, 1e-4);
	EXPECT_NEAR(t->points[12].y, 50, 1e-4);
}

TEST_F(StyleBoxFlatTest, ShadowWithoutCentreIsAFadingBand) {
	box->set_draw_center(false);
	box->set_shadow_size(10);
	box->set_shadow_offset(Vector2(4, 4));
	box->set_shadow_color(Color(0.1, 0.2, 0.3, 0.5));
	const BoxVisualServer::Triangles *t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	ASSERT_EQ(t->points.size(), 16);
	ASSERT_EQ(t->indices.size(), 48);
	// Inner outline: the offset box; outer: radius 10 around its corners.
	EXPECT_NEAR(t->points[0].x, 4, 1e-4);
	EXPECT_NEAR(t->points[0].y, 4, 1e-4);
	EXPECT_NEAR(t->points[1].x, -6, 1e-4);
	EXPECT_NEAR(t->points[1].y, 4, 1e-4);
	EXPECT_NEAR(t->points[3].x, 4, 1e-4);
	EXPECT_NEAR(t->points[3].y, -6, 1e-4);
	EXPECT_NEAR(t->points[2 * 3 + 1].x, 114, 1e-4); // top-right arc, its end
	EXPECT_NEAR(t->points[2 * 3 + 1].y, 4, 1e-4);
	EXPECT_EQ(t->colors[0], Color(0.1, 0.2, 0.3, 0.5));
	EXPECT_EQ(t->colors[1], Color(0.1, 0.2, 0.3, 0));
	// UVs may leave 0..1 for the shadow.
	EXPECT_NEAR(t->uvs[1].x, -0.06, 1e-6);
}

TEST_F(StyleBoxFlatTest, BordersShrinkToFitAndBlend) {
	box->set_border_width(MARGIN_TOP, 30);
	box->set_border_width(MARGIN_BOTTOM, 30);
	box->set_border_color(Color(1, 0, 0));
	const BoxVisualServer::Triangles *t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	// Square corners, so no feather: the border ring, then the centre.
	ASSERT_EQ(t->points.size(), 32);
	ASSERT_EQ(t->indices.size(), 48 + 72);
	// The infill has height 0 at y = 25.
	for (int i = 0; i < 16; i += 2) {
		EXPECT_EQ(t->points[i].y, 25) << i;
		EXPECT_EQ(t->colors[i], Color(1, 0, 0));
		EXPECT_EQ(t->points[16 + i].y, 25) << i;
	}
	EXPECT_EQ(t->points[1], Vector2(0, 0));
	EXPECT_EQ(t->points[5], Vector2(100, 0));

	// Blended: the border runs from its colour outside to the fill inside,
	// or to the transparent border colour without a centre.
	box->set_border_width_all(5);
	box->set_border_blend(true);
	box->set_bg_color(Color(0, 0, 1));
	t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->colors[0], Color(0, 0, 1));
	EXPECT_EQ(t->colors[1], Color(1, 0, 0));
	EXPECT_EQ(t->points[0], Vector2(5, 5));
	box->set_draw_center(false);
	t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	ASSERT_EQ(t->points.size(), 16);
	EXPECT_EQ(t->colors[0], Color(1, 0, 0, 0));

	// Rounded and bordered, anti-aliased without blend: five rings.
	box->set_draw_center(true);
	box->set_border_blend(false);
	box->set_corner_radius_all(6);
	box->set_corner_detail(2);
	t = draw(Rect2(0, 0, 100, 50));
	ASSERT_NE(t, nullptr);
	ASSERT_EQ(t->points.size(), 5 * 24);
	// The solid border ring's outline is the box's (the border rectangle,
	// aa_size inside, grown back by the feather), its radius 6 + 0.625.
	EXPECT_NEAR(t->points[48 + 1].x, 0, 1e-4);
	EXPECT_NEAR(t->points[48 + 1].y, 6.625, 1e-4);
	// The outer feather lies aa_size outside the box and fades out.
	EXPECT_NEAR(t->points[96 + 1].x, -0.625, 1e-4);
	EXPECT_NEAR(t->points[96 + 1].y, 6.625, 1e-4);
	EXPECT_EQ(t->colors[96 + 1], Color(1, 0, 0, 0));
}

TEST_F(StyleBoxFlatTest, SkewedAndHugeValuesStayFinite) {
	box->set_corner_radius_all(INT_MAX);
	box->set_border_width_all(INT_MAX);
	box->set_shadow_size(INT_MAX);
	box->set_expand_margin_size_all(1e30);
	box->set_skew(Vector2(3, -2));
	const BoxVisualServer::Triangles *t = draw(Rect2(0, 0, 10, 10));
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->points.size(), t->colors.size());
	EXPECT_EQ(t->indices.size() % 3, 0);
	for (int i = 0; i < t->indices.size(); i++) {
		ASSERT_GE(t->indices[i], 0);
		ASSERT_LT(t->indices[i], t->points.size());
	}
}

// --- The saved form ---

class StyleBoxTextTest : public SceneTextTest {
protected:
	Engine *engine = nullptr;
	BoxVisualServer *vs = nullptr;

	void SetUp() override {
		SceneTextTest::SetUp();
		ClassDB::register_class<Image>();
		ClassDB::register_virtual_class<Texture>();
		ClassDB::register_class<ImageTexture>();
		ClassDB::register_virtual_class<StyleBox>();
		ClassDB::register_class<StyleBoxTexture>();
		ClassDB::register_class<StyleBoxFlat>();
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
	Ref<Resource> save_and_load(const Ref<Resource> &p_res, const char *p_path, std::string &r_saved) {
		EXPECT_EQ(ResourceSaver::save(p_path, p_res), OK);
		r_saved = read_file(std::string(p_path).substr(6));
		Error err = OK;
		Ref<Resource> back = ResourceLoader::load(p_path, "", true, &err);
		EXPECT_EQ(err, OK);
		return back;
	}
	// Saves, loads back and saves again; the two files must be equal.
	Ref<Resource> round_trip(const Ref<Resource> &p_res, std::string &r_saved) {
		Ref<Resource> back = save_and_load(p_res, "res://box.tres", r_saved);
		if (back.is_valid()) {
			std::string again;
			save_and_load(back, "res://again.tres", again);
			EXPECT_EQ(again, r_saved);
		}
		return back;
	}
};

TEST_F(StyleBoxTextTest, FlatBoxRoundTrip) {
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_bg_color(Color(0.25, 0.5, 1, 1));
	box->set_border_width(MARGIN_TOP, 3);
	box->set_corner_radius(CORNER_BOTTOM_LEFT, 7);
	box->set_expand_margin_size(MARGIN_RIGHT, 1.5);
	box->set_shadow_size(4);
	box->set_shadow_offset(Vector2(2, -1));
	box->set_anti_aliased(false);
	box->set_aa_size(2);
	box->set_default_margin(MARGIN_LEFT, 6);
	std::string saved;
	Ref<StyleBoxFlat> back = round_trip(box, saved);
	EXPECT_EQ(saved, "[qn_resource type=\"StyleBoxFlat\" format=2]\n"
	                 "\n"
	                 "[resource]\n"
	                 "content_margin_left = 6.0\n"
	                 "bg_color = Color( 0.25, 0.5, 1, 1 )\n"
	                 "border_width_top = 3\n"
	                 "corner_radius_bottom_left = 7\n"
	                 "expand_margin_right = 1.5\n"
	                 "shadow_size = 4\n"
	                 "shadow_offset = Vector2( 2, -1 )\n"
	                 "anti_aliasing = false\n"
	                 "anti_aliasing_size = 2.0\n");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_border_width(MARGIN_TOP), 3);
	EXPECT_EQ(back->get_corner_radius(CORNER_BOTTOM_LEFT), 7);
	EXPECT_EQ(back->get_expand_margin_size(MARGIN_RIGHT), 1.5);
	EXPECT_EQ(back->get_shadow_offset(), Vector2(2, -1));
	EXPECT_FALSE(back->is_anti_aliased());
	EXPECT_EQ(back->get_aa_size(), 2);
	EXPECT_EQ(back->get_default_margin(MARGIN_LEFT), 6);
	EXPECT_EQ(back->get_bg_color(), Color(0.25, 0.5, 1, 1));
}

TEST_F(StyleBoxTextTest, TextureBoxRoundTripKeepsItsRegion) {
	Ref<Image> img;
	img.instance();
	img->create(4, 2, false, Image::FORMAT_L8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img, 0);
	Ref<StyleBoxTexture> box;
	box.instance();
	box->set_texture(tex);
	box->set_region_rect(Rect2(1, 0, 2, 2));
	box->set_margin_size(MARGIN_BOTTOM, 1);
	box->set_h_axis_stretch_mode(StyleBoxTexture::AXIS_STRETCH_MODE_TILE);
	box->set_modulate(Color(1, 0.5, 0.25, 1));
	box->set_draw_center(false);
	std::string saved;
	Ref<StyleBoxTexture> back = save_and_load(box, "res://box.tres", saved);
	EXPECT_EQ(saved, "[qn_resource type=\"StyleBoxTexture\" load_steps=3 format=2]\n"
	                 "\n"
	                 "[sub_resource type=\"Image\" id=1]\n"
	                 "data = {\n"
	                 "\"data\": PoolByteArray( 0, 0, 0, 0, 0, 0, 0, 0 ),\n"
	                 "\"format\": \"Lum8\",\n"
	                 "\"height\": 2,\n"
	                 "\"mipmaps\": false,\n"
	                 "\"width\": 4\n"
	                 "}\n"
	                 "\n"
	                 "[sub_resource type=\"ImageTexture\" id=2]\n"
	                 "flags = 0\n"
	                 "flags = 0\n"
	                 "image = SubResource( 1 )\n"
	                 "size = Vector2( 4, 2 )\n"
	                 "\n"
	                 "[resource]\n"
	                 "texture = SubResource( 2 )\n"
	                 "region_rect = Rect2( 1, 0, 2, 2 )\n"
	                 "margin_bottom = 1.0\n"
	                 "axis_stretch_horizontal = 1\n"
	                 "modulate_color = Color( 1, 0.5, 0.25, 1 )\n"
	                 "draw_center = false\n");
	// The texture hands its image back as a new one, which takes a new
	// sub-resource id when saved again; from then on the file is stable.
	std::string again;
	std::string third;
	Ref<Resource> second = save_and_load(back, "res://again.tres", again);
	save_and_load(second, "res://third.tres", third);
	EXPECT_EQ(third, again);
	ASSERT_TRUE(back.is_valid());
	ASSERT_TRUE(back->get_texture().is_valid());
	// The texture is set before the region, so the region survives.
	EXPECT_EQ(back->get_region_rect(), Rect2(1, 0, 2, 2));
	EXPECT_EQ(back->get_margin_size(MARGIN_BOTTOM), 1);
	EXPECT_EQ(back->get_h_axis_stretch_mode(), StyleBoxTexture::AXIS_STRETCH_MODE_TILE);
	EXPECT_FALSE(back->is_draw_center_enabled());
}
