#include "tests/scene/2d/canvas_item_fixture.h"
#include "tests/scene/resources/font_double.h"

typedef std::vector<std::string> Lines;

class FontTest : public ::testing::Test {
protected:
	Ref<TestFont> font;
	void SetUp() override {
		register_test_font();
		font.instance();
	}
};

TEST_F(FontTest, DrawStopsBeforeTheCharacterPastTheClipWidth) {
	struct Case {
		int clip_w;
		Lines drawn;
	};
	const Case cases[] = {
		{ -1, { "ab @1,2 body 1,0,0,1", "bc @11,2 body 1,0,0,1", "c0 @21,2 body 1,0,0,1" } },
		{ 30, { "ab @1,2 body 1,0,0,1", "bc @11,2 body 1,0,0,1", "c0 @21,2 body 1,0,0,1" } },
		{ 25, { "ab @1,2 body 1,0,0,1", "bc @11,2 body 1,0,0,1" } },
		{ 0, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.clip_w);
		font->draw(RID(), Point2(1, 2), "abc", Color(1, 0, 0), c.clip_w);
		EXPECT_EQ(font->take(), c.drawn);
	}

	// The clip test truncates the width; the pen moves by the advances
	// with kerning.
	font->advances['a'] = 9.7;
	font->kerning[{ 'a', 'b' }] = -2;
	font->draw(RID(), Point2(), "ab", Color(1, 1, 1), 19);
	EXPECT_EQ(font->take(), (Lines{ "ab @0,0 body 1,1,1,1", "b0 @7.7,0 body 1,1,1,1" }));

	font->size_queries = 0;
	font->draw(RID(), Point2(), "", Color(1, 1, 1), 5);
	EXPECT_TRUE(font->take().empty());
	EXPECT_EQ(font->size_queries, 0);
}

TEST_F(FontTest, OutlinedFontDrawsOutlinesThenBodiesClippedAlike) {
	font->outline = true;
	font->draw(RID(), Point2(), "abc", Color(1, 0, 0), 25, Color(0, 0, 1));
	EXPECT_EQ(font->take(), (Lines{ "ab @0,0 outline 0,0,1,1", "bc @10,0 outline 0,0,1,1", "ab @0,0 body 1,0,0,1", "bc @10,0 body 1,0,0,1" }));
	font->draw(RID(), Point2(), "abc", Color(1, 0, 0), 5, Color(0, 0, 1));
	EXPECT_TRUE(font->take().empty());
}

TEST_F(FontTest, DrawHalignPlacesTextInsideTheWidth) {
	font->advance = 7;
	struct Case {
		HAlign align;
		float width;
		const char *first;
	};
	const Case cases[] = {
		{ HALIGN_LEFT, 10, "a0 @0,0 body 1,1,1,1" },
		{ HALIGN_CENTER, 10, "a0 @1,0 body 1,1,1,1" },
		{ HALIGN_RIGHT, 10, "a0 @3,0 body 1,1,1,1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.align));
		font->draw_halign(RID(), Point2(), c.align, c.width, "a");
		EXPECT_EQ(font->take(), Lines{ c.first });
	}

	// Wider than the width: drawn from the left and clipped.
	font->advance = 6;
	font->draw_halign(RID(), Point2(), HALIGN_RIGHT, 10, "ab");
	EXPECT_EQ(font->take(), Lines{ "ab @0,0 body 1,1,1,1" });

	ErrorCapture capture;
	font->draw_halign(RID(), Point2(), HAlign(7), 10, "a");
	EXPECT_EQ(font->take(), Lines{ "a0 @0,0 body 1,1,1,1" });
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Unknown halignment type");
}

TEST_F(FontTest, StringSizeSumsAdvancesWithKerning) {
	EXPECT_EQ(font->get_string_size(""), Size2(0, 10));
	font->kerning[{ 'A', 'V' }] = -3;
	EXPECT_EQ(font->get_string_size("AV"), Size2(17, 10));
	EXPECT_EQ(font->get_string_size("VA"), Size2(20, 10));
}

TEST_F(FontTest, WordwrapCountsLinesAtSpacesAndLineFeeds) {
	font->advance = 5;
	struct Case {
		const char *text;
		float width;
		Size2 size;
	};
	const Case cases[] = {
		{ "ab cd", 15, Size2(15, 20) },
		{ "ab cd", 25, Size2(25, 10) },
		{ "a\n", 30, Size2(30, 20) },
		{ "", 30, Size2(30, 10) },
		{ "abcdefgh", 20, Size2(20, 20) },
		{ "a  b", 20, Size2(20, 10) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(font->get_wordwrap_string_size(c.text, c.width), c.size);
	}

	ErrorCapture capture;
	EXPECT_EQ(font->get_wordwrap_string_size("ab cd", 0), Size2(0, 10));
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"p_width <= 0\" is true. Returned: Vector2(0, get_height())");
}

TEST_F(FontTest, ScriptInterface) {
	EXPECT_FALSE(ClassDB::can_instance("Font"));
	EXPECT_EQ(Size2(font->call("get_char_size", 'A')), Size2(10, 10));
	EXPECT_EQ(float(font->call("draw_char", RID(), Point2(3, 4), 'x')), 10);
	EXPECT_EQ(font->take(), Lines{ "x" + std::string(1, char(-1)) + " @3,4 body 1,1,1,1" });
	EXPECT_EQ(ClassDB::get_integer_constant("Font", "CONTOUR_CURVE_TAG_OFF_CUBIC"), 2);
	EXPECT_EQ(String(ClassDB::get_integer_constant_enum("Font", "CONTOUR_CURVE_TAG_ON")), "ContourPointTag");
}

class FontDrawTest : public CanvasItemTest {};

TEST_F(FontDrawTest, CanvasItemDrawsStringsAndCharacters) {
	register_test_font();
	Ref<TestFont> font;
	font.instance();
	TestItem *a = item("a");
	root()->add_child(a);
	float advance = 0;
	a->on_draw = [&](TestItem *p_item) {
		p_item->draw_string(font, Point2(1, 2), "ab", Color(0, 1, 0), 10);
		advance = p_item->draw_char(font, Point2(5, 6), "q", "", Color(0, 0, 1));
	};
	frame();
	EXPECT_EQ(font->take(), (Lines{ "ab @1,2 body 0,1,0,1", "q0 @5,6 body 0,0,1,1" }));
	EXPECT_EQ(advance, 10);

	// With an outline the character is drawn first as a white outline.
	font->outline = true;
	a->update();
	frame();
	EXPECT_EQ(font->take(), (Lines{ "ab @1,2 outline 1,1,1,1", "ab @1,2 body 0,1,0,1", "q0 @5,6 outline 1,1,1,1", "q0 @5,6 body 0,0,1,1" }));
	a->on_draw = nullptr;
}
