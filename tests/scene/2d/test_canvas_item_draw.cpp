#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "tests/scene/2d/canvas_item_fixture.h"

namespace {

const char *const NOT_DRAWING = "Drawing is only allowed inside NOTIFICATION_DRAW, _draw() function or 'draw' signal.";

// A resource standing for a mesh: only its server handle matters here.
class HandleResource : public Resource {
	QNCLASS(HandleResource, Resource);

public:
	RID rid;
	RID get_rid() const override { return rid; }
};

class CanvasItemDrawTest : public CanvasItemTest {
protected:
	TestItem *a = nullptr;

	void SetUp() override {
		CanvasItemTest::SetUp();
		if (!ClassDB::class_exists("HandleResource")) {
			ClassDB::register_class<HandleResource>();
		}
		a = item("A");
		root()->add_child(a);
		frame();
		take_vs();
		take_log();
	}
	// The server lines that p_draw adds during one redraw of A.
	std::vector<std::string> drawn(std::function<void(TestItem *)> p_draw) {
		a->on_draw = p_draw;
		a->update();
		frame();
		a->on_draw = nullptr;
		std::vector<std::string> out = take_vs();
		EXPECT_FALSE(out.empty());
		if (!out.empty()) {
			EXPECT_EQ(out.front(), "clear A");
			out.erase(out.begin());
		}
		return out;
	}
	Ref<HandleResource> handle(const char *p_name) {
		Ref<HandleResource> r;
		r.instance();
		r->rid = vs->canvas_create();
		vs->names[r->rid.get_id()] = p_name;
		return r;
	}
};

TEST_F(CanvasItemDrawTest, CommandsOutsideTheRedrawReportAndAddNothing) {
	Vector<Point2> pts;
	pts.push_back(Point2(0, 0));
	pts.push_back(Point2(1, 1));
	Vector<Color> cols;
	cols.push_back(Color(1, 0, 0));
	Ref<ImageTexture> tex;
	tex.instance();
	std::vector<std::pair<std::string, std::function<void()>>> calls = {
		{ "draw_line", [&] { a->draw_line(Point2(), Point2(1, 1), Color()); } },
		{ "draw_polyline", [&] { a->draw_polyline(pts, Color()); } },
		{ "draw_polyline_colors", [&] { a->draw_polyline_colors(pts, cols); } },
		{ "draw_polyline", [&] { a->draw_arc(Point2(), 1, 0, 1, 4, Color()); } },
		{ "draw_multiline", [&] { a->draw_multiline(pts, Color()); } },
		{ "draw_multiline_colors", [&] { a->draw_multiline_colors(pts, cols); } },
		{ "draw_rect", [&] { a->draw_rect(Rect2(0, 0, 1, 1), Color()); } },
		{ "draw_circle", [&] { a->draw_circle(Point2(), 1, Color()); } },
		{ "draw_texture", [&] { a->draw_texture(tex, Point2()); } },
		{ "draw_texture_rect", [&] { a->draw_texture_rect(tex, Rect2(), false); } },
		{ "draw_texture_rect_region", [&] { a->draw_texture_rect_region(tex, Rect2(), Rect2()); } },
		{ "draw_style_box", [&] { a->draw_style_box(Ref<StyleBox>(), Rect2()); } },
		{ "draw_primitive", [&] { a->draw_primitive(pts, cols, Vector<Point2>()); } },
		{ "draw_polygon", [&] { a->draw_polygon(pts, cols); } },
		{ "draw_colored_polygon", [&] { a->draw_colored_polygon(pts, Color()); } },
		{ "draw_string", [&] { a->draw_string(Ref<Font>(), Point2(), "x"); } },
		{ "draw_set_transform", [&] { a->draw_set_transform(Point2(), 0, Size2(1, 1)); } },
		{ "draw_set_transform_matrix", [&] { a->draw_set_transform_matrix(Transform2D()); } },
	};
	for (auto &c : calls) {
		ErrorCapture errors;
		c.second();
		ASSERT_EQ(errors.count(), 1u) << c.first;
		EXPECT_EQ(errors.last().error, "Condition \"!drawing\" is true.") << c.first;
		EXPECT_EQ(errors.last().message, NOT_DRAWING) << c.first;
		EXPECT_NE(errors.last().function.find(c.first), std::string::npos) << c.first << " reported by " << errors.last().function;
		EXPECT_EQ(errors.last().file, "scene/2d/canvas_item_draw.cpp");
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(a->draw_char(Ref<Font>(), Point2(), "ab", ""), 0);
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!drawing\" is true. Returned: 0", NOT_DRAWING } }));
	}
	EXPECT_TRUE(take_vs().empty());

	// The mesh commands have no guard: their commands stay until the next
	// redraw clears them.
	Ref<HandleResource> mesh = handle("M");
	a->draw_mesh(mesh, Ref<Texture>());
	a->draw_multimesh(mesh, Ref<Texture>());
	EXPECT_EQ(take_vs(), (Log{ "mesh A M (1,0)(0,1)(0,0) [1,1,1,1] - -", "multimesh A M - -" }));
	vs->free(mesh->rid);
}

TEST_F(CanvasItemDrawTest, CommandsPassTheirArgumentsOn) {
	Vector<Point2> pts;
	pts.push_back(Point2(0, 0));
	pts.push_back(Point2(2, 0));
	pts.push_back(Point2(2, 2));
	Vector<Color> cols;
	cols.push_back(Color(1, 0, 0));
	cols.push_back(Color(0, 1, 0));
	cols.push_back(Color(0, 0, 1));
	Vector<Point2> uvs;
	uvs.push_back(Point2(0, 0));
	uvs.push_back(Point2(1, 0));
	uvs.push_back(Point2(1, 1));
	const Color red(1, 0, 0, 1);
	Ref<HandleResource> mesh = handle("M");
	EXPECT_EQ(drawn([&](TestItem *p) {
		p->draw_line(Point2(1, 2), Point2(3, 4), red, 2.5, true);
		p->draw_line(Point2(1, 2), Point2(3, 4), red);
		p->draw_polyline(pts, red);
		p->draw_polyline_colors(pts, cols, 3, true);
		p->draw_multiline(pts, red, 2);
		p->draw_multiline_colors(pts, cols);
		p->draw_circle(Point2(5, 6), 7, red);
		p->draw_primitive(pts, cols, uvs);
		p->draw_polygon(pts, cols);
		p->draw_colored_polygon(pts, red, uvs, Ref<Texture>(), Ref<Texture>(), true);
		p->draw_mesh(mesh, Ref<Texture>(), Ref<Texture>(), Transform2D(1, 0, 0, 1, 1, 2), red);
	}),
	    (Log{
	        "line A (1,2)(3,4) [1,0,0,1] 2.5 1",
	        "line A (1,2)(3,4) [1,0,0,1] 1 0",
	        "polyline A (0,0)(2,0)(2,2) [1,0,0,1] 1 0",
	        "polyline A (0,0)(2,0)(2,2) [1,0,0,1][0,1,0,1][0,0,1,1] 3 1",
	        "multiline A (0,0)(2,0)(2,2) [1,0,0,1] 2 0",
	        "multiline A (0,0)(2,0)(2,2) [1,0,0,1][0,1,0,1][0,0,1,1] 1 0",
	        "circle A (5,6) 7 [1,0,0,1]",
	        "primitive A (0,0)(2,0)(2,2) [1,0,0,1][0,1,0,1][0,0,1,1] (0,0)(1,0)(1,1) - 1 -",
	        "polygon A (0,0)(2,0)(2,2) [1,0,0,1][0,1,0,1][0,0,1,1]  - - 0",
	        "polygon A (0,0)(2,0)(2,2) [1,0,0,1] (0,0)(1,0)(1,1) - - 1",
	        "mesh A M (1,0)(0,1)(1,2) [1,0,0,1] - -",
	    }));
	vs->free(mesh->rid);
}

TEST_F(CanvasItemDrawTest, TexturesDrawThroughTheTexture) {
	Ref<Image> img;
	img.instance();
	img->create(4, 2, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img);
	vs->names[tex->get_rid().get_id()] = "T";
	EXPECT_EQ(drawn([&](TestItem *p) {
		p->draw_texture(tex, Point2(1, 2));
		p->draw_texture_rect(tex, Rect2(0, 0, 8, 8), true, Color(0, 1, 0), true);
	}),
	    (Log{
	        "texture_rect A (1,2)(4,2) T 0 [1,1,1,1] 0 -",
	        "texture_rect A (0,0)(8,8) T 1 [0,1,0,1] 1 -",
	    }));

	// Null resources report inside the redraw too, and draw nothing.
	ErrorCapture errors;
	EXPECT_TRUE(drawn([&](TestItem *p) {
		p->draw_texture(Ref<Texture>(), Point2());
		p->draw_texture_rect(Ref<Texture>(), Rect2(), false);
		p->draw_texture_rect_region(Ref<Texture>(), Rect2(), Rect2());
		p->draw_style_box(Ref<StyleBox>(), Rect2());
		p->draw_string(Ref<Font>(), Point2(), "x");
		p->draw_mesh(Ref<Resource>(), Ref<Texture>());
		p->draw_multimesh(Ref<Resource>(), Ref<Texture>());
		EXPECT_EQ(p->draw_char(Ref<Font>(), Point2(), "ab", ""), 0);
		EXPECT_EQ(p->draw_char(Ref<Font>(), Point2(), "a", ""), 0);
	}).empty());
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"p_texture.is_null()\" is true.",
	                               "Condition \"p_texture.is_null()\" is true.",
	                               "Condition \"p_texture.is_null()\" is true.",
	                               "Condition \"p_style_box.is_null()\" is true.",
	                               "Condition \"p_font.is_null()\" is true.",
	                               "Condition \"p_mesh.is_null()\" is true.",
	                               "Condition \"p_multimesh.is_null()\" is true.",
	                               "Condition \"p_char.length() != 1\" is true. Returned: 0",
	                               "Condition \"p_font.is_null()\" is true. Returned: 0",
	                           }));
}

TEST_F(CanvasItemDrawTest, RectanglesFilledAndOutlined) {
	const Color c(0, 0, 1, 1);
	{
		ErrorCapture errors;
		EXPECT_EQ(drawn([&](TestItem *p) { p->draw_rect(Rect2(1, 2, 3, 4), c); }), (Log{ "rect A (1,2)(3,4) [0,0,1,1]" }));
		EXPECT_EQ(errors.count(), 0u);
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(drawn([&](TestItem *p) { p->draw_rect(Rect2(1, 2, 3, 4), c, true, 3.0, true); }), (Log{ "rect A (1,2)(3,4) [0,0,1,1]" }));
		ASSERT_EQ(errors.count(), 2u);
		EXPECT_EQ(errors.records[0].error, "The draw_rect() \"width\" argument has no effect when \"filled\" is \"true\".");
		EXPECT_EQ(errors.records[1].error, "The draw_rect() \"antialiased\" argument has no effect when \"filled\" is \"true\".");
		EXPECT_EQ(errors.records[0].type, ERR_HANDLER_WARNING);
		EXPECT_EQ(errors.records[1].type, ERR_HANDLER_WARNING);
	}
	EXPECT_EQ(drawn([&](TestItem *p) { p->draw_rect(Rect2(0, 0, 10, 10), c, false, 4); }),
	    (Log{
	        "line A (-2,0)(12,0) [0,0,1,1] 4 0",
	        "line A (10,2)(10,8) [0,0,1,1] 4 0",
	        "line A (12,10)(-2,10) [0,0,1,1] 4 0",
	        "line A (0,8)(0,2) [0,0,1,1] 4 0",
	    }));
	EXPECT_EQ(drawn([&](TestItem *p) { p->draw_rect(Rect2(0, 0, 10, 10), c, false, 1.5, true); }),
	    (Log{
	        "line A (0,0)(10,0) [0,0,1,1] 1.5 1",
	        "line A (10,0)(10,10) [0,0,1,1] 1.5 1",
	        "line A (10,10)(0,10) [0,0,1,1] 1.5 1",
	        "line A (0,10)(0,0) [0,0,1,1] 1.5 1",
	    }));
}

TEST_F(CanvasItemDrawTest, ArcsBuildPolylinesWithBothEnds) {
	const Color w(1, 1, 1, 1);
	EXPECT_EQ(drawn([&](TestItem *p) {
		p->draw_arc(Point2(), 1, 0, Math_PI / 2, 3, w);
		p->draw_arc(Point2(1, 1), 2, 0, Math_PI, 2, w, 2, true);
	}),
	    (Log{
	        "polyline A (1,0)(0.707107,0.707107)(-4.37114e-08,1) [1,1,1,1] 1 0",
	        "polyline A (3,1)(-1,1) [1,1,1,1] 2 1",
	    }));

	// A negative count is reported by the array and reaches the server empty.
	ErrorCapture errors;
	EXPECT_EQ(drawn([&](TestItem *p) { p->draw_arc(Point2(), 1, 0, 1, -1, w); }), (Log{ "polyline A  [1,1,1,1] 1 0" }));
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
}

TEST_F(CanvasItemDrawTest, DrawTransformsRotateThenStretch) {
	drawn([&](TestItem *p) {
		p->draw_set_transform(Point2(), Math_PI / 2, Size2(2, 1));
		p->draw_set_transform(Point2(3, 4), 0, Size2(1, 1));
		p->draw_set_transform_matrix(Transform2D(1, 2, 3, 4, 5, 6));
	});
	ASSERT_EQ(vs->set_transforms.size(), 3u);
	const Transform2D &t = vs->set_transforms[0];
	EXPECT_NEAR(t.elements[0].x, 0, 1e-6);
	EXPECT_NEAR(t.elements[0].y, 1, 1e-6);
	EXPECT_NEAR(t.elements[1].x, -2, 1e-6);
	EXPECT_NEAR(t.elements[1].y, 0, 1e-6);
	EXPECT_EQ(t.elements[2], Vector2());
	EXPECT_EQ(vs->set_transforms[1], Transform2D(0, Vector2(3, 4)));
	EXPECT_EQ(vs->set_transforms[2], Transform2D(1, 2, 3, 4, 5, 6));
}

TEST_F(CanvasItemDrawTest, ScriptsReachTheCommandsByName) {
	// Defaults of the bound methods fill the width and the flags.
	EXPECT_EQ(drawn([&](TestItem *p) {
		p->call("draw_line", Vector2(0, 0), Vector2(1, 0), Color(1, 1, 1, 1));
		p->call("draw_rect", Rect2(0, 0, 1, 1), Color(1, 1, 1, 1));
	}),
	    (Log{ "line A (0,0)(1,0) [1,1,1,1] 1 0", "rect A (0,0)(1,1) [1,1,1,1]" }));
}

} // namespace
