#include "scene/resources/style_box.h"
#include "tests/scene/2d/canvas_item_fixture.h"

namespace {

// Counts "changed" signals.
class BoxWatcher : public Object {
	QNCLASS(BoxWatcher, Object);

public:
	int changed = 0;
	void on_changed() { changed++; }
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_changed"), &BoxWatcher::on_changed);
	}
};

// A kind with a style margin of 5 on every side.
class FiveBox : public StyleBox {
	QNCLASS(FiveBox, StyleBox);

public:
	virtual float get_style_margin(Margin p_margin) const override { return 5; }
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}
};

} // namespace

TEST(StyleBoxTest, EmptyBoxMarginsAndOffset) {
	Ref<StyleBoxEmpty> sb;
	sb.instance();
	for (int side = 0; side < 4; side++) {
		EXPECT_EQ(sb->get_margin(Margin(side)), 0);
		EXPECT_EQ(sb->get_default_margin(Margin(side)), -1);
	}
	EXPECT_EQ(sb->get_minimum_size(), Size2());
	EXPECT_EQ(sb->get_offset(), Point2());
	EXPECT_EQ(sb->get_center_size(), Size2());
	EXPECT_TRUE(sb->test_mask(Point2(-1000, 3), Rect2(0, 0, 1, 1)));
	EXPECT_EQ(sb->get_draw_rect(Rect2(1, 2, 3, 4)), Rect2(1, 2, 3, 4));

	sb->set_default_margin(MARGIN_LEFT, 4);
	sb->set_default_margin(MARGIN_TOP, 2);
	sb->set_default_margin(MARGIN_RIGHT, 6);
	sb->set_default_margin(MARGIN_BOTTOM, 0);
	EXPECT_EQ(sb->get_minimum_size(), Size2(10, 2));
	EXPECT_EQ(sb->get_offset(), Point2(4, 2));
	EXPECT_EQ(sb->get_base_extension(), "stylebox");
}

TEST(StyleBoxTest, ContentMarginHidesTheStyleMarginFromZeroUp) {
	if (!ClassDB::class_exists("FiveBox")) {
		ClassDB::register_class<FiveBox>();
	}
	Ref<FiveBox> sb;
	sb.instance();
	const std::pair<float, float> cases[] = { { -1, 5 }, { -0.5, 5 }, { -20, 5 }, { 0, 0 }, { 3, 3 }, { 5000, 5000 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		sb->set_default_margin(MARGIN_RIGHT, c.first);
		EXPECT_EQ(sb->get_default_margin(MARGIN_RIGHT), c.first);
		EXPECT_EQ(sb->get_margin(MARGIN_RIGHT), c.second);
		EXPECT_EQ(sb->get_minimum_size(), Size2(5 + c.second, 10));
	}
}

TEST(StyleBoxTest, SettersEmitChangedAndRefuseBadSides) {
	if (!ClassDB::class_exists("BoxWatcher")) {
		ClassDB::register_class<BoxWatcher>();
	}
	Ref<StyleBoxLine> sb;
	sb.instance();
	BoxWatcher *watcher = memnew(BoxWatcher);
	sb->connect("changed", watcher, "on_changed");

	sb->set_default_margin(MARGIN_TOP, -1);
	sb->set("content_margin_bottom", 7);
	sb->set_color(Color(1, 0, 0));
	sb->set_thickness(1);
	sb->set_vertical(false);
	sb->set_grow_begin(1);
	sb->set_grow_end(1);
	EXPECT_EQ(watcher->changed, 7);
	EXPECT_EQ(sb->get_default_margin(MARGIN_BOTTOM), 7);
	EXPECT_EQ(float(sb->get("content_margin_bottom")), 7);

	ErrorCapture capture;
	sb->set_default_margin(Margin(4), 3);
	EXPECT_EQ(sb->get_default_margin(Margin(4)), 0);
	EXPECT_EQ(sb->get_margin(Margin(-1)), 0);
	EXPECT_EQ(sb->get_style_margin(Margin(4)), 0);
	EXPECT_EQ(watcher->changed, 7);
	ASSERT_EQ(capture.count(), 4u);
	EXPECT_EQ(capture.records[0].error, "Index (int)p_margin = 4 is out of bounds (4 = 4).");
	EXPECT_EQ(capture.records[2].error, "Index (int)p_margin = -1 is out of bounds (4 = 4).");
	memdelete(watcher);
}

TEST(StyleBoxTest, LineMarginsFollowItsDirection) {
	Ref<StyleBoxLine> sb;
	sb.instance();
	EXPECT_EQ(sb->get_color(), Color(0, 0, 0, 1));
	EXPECT_EQ(sb->get_margin(MARGIN_LEFT), 0);
	EXPECT_EQ(sb->get_margin(MARGIN_TOP), 0.5);
	EXPECT_EQ(sb->get_margin(MARGIN_BOTTOM), 0.5);
	EXPECT_EQ(sb->get_minimum_size(), Size2(0, 1));
	sb->set_thickness(3);
	EXPECT_EQ(sb->get_style_margin(MARGIN_TOP), 1.5);
	sb->set_vertical(true);
	sb->set_thickness(2);
	EXPECT_EQ(sb->get_margin(MARGIN_LEFT), 1);
	EXPECT_EQ(sb->get_margin(MARGIN_RIGHT), 1);
	EXPECT_EQ(sb->get_margin(MARGIN_TOP), 0);
	EXPECT_EQ(sb->get_center_size(), Size2());
	EXPECT_EQ(sb->get_draw_rect(Rect2(0, 0, 10, 10)), Rect2(0, 0, 10, 10));
}

class StyleBoxDrawTest : public CanvasItemTest {};

TEST_F(StyleBoxDrawTest, BoxesDrawThroughTheCanvasItem) {
	struct Case {
		const char *name;
		bool vertical;
		int thickness;
		float grow_begin, grow_end;
		Rect2 rect;
		const char *command;
	};
	const Case cases[] = {
		{ "default", false, 1, 1, 1, Rect2(10.7, 20.2, 100.9, 5), "rect a (9,20)(102,1) [0,0,0,1]" },
		{ "uneven grow", false, 1, 1.5, 1, Rect2(10, 0, 100, 5), "rect a (8,0)(102,1) [0,0,0,1]" },
		{ "vertical", true, 2, 0, 0, Rect2(5, 5, 30, 40), "rect a (5,5)(2,40) [0,0,0,1]" },
		{ "truncates toward zero", false, 1, 0, 0, Rect2(-2.7, 0, 10, 1), "rect a (-2,0)(10,1) [0,0,0,1]" },
		{ "thickness 0", false, 0, 0, 0, Rect2(0, 0, 10, 1), "rect a (0,0)(10,0) [0,0,0,1]" },
		{ "shrinking", false, 1, -2, -3, Rect2(0, 0, 10, 1), "rect a (2,0)(5,1) [0,0,0,1]" },
		{ "huge", false, 1, 0, 0, Rect2(1e30, 0, 1e30, 1), "rect a (2.14748e+09,0)(2.14748e+09,1) [0,0,0,1]" },
	};
	TestItem *a = item("a");
	root()->add_child(a);
	frame();
	take_vs();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<StyleBoxLine> line;
		line.instance();
		line->set_vertical(c.vertical);
		line->set_thickness(c.thickness);
		line->set_grow_begin(c.grow_begin);
		line->set_grow_end(c.grow_end);
		Ref<StyleBoxEmpty> empty;
		empty.instance();
		a->on_draw = [&](TestItem *p_item) {
			p_item->draw_style_box(empty, c.rect);
			p_item->draw_style_box(line, c.rect);
		};
		a->update();
		frame();
		EXPECT_EQ(take_vs(), (Log{ "clear a", c.command }));
	}
	a->on_draw = nullptr;
}
