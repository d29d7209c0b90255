// The root viewport's screen stretch: every mode and aspect policy against
// the mapping's formulas, and sizes that have no aspect ratio.

#include "core/engine.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "tests/core/test_os.h"
#include "tests/scene/scene_test_utils.h"
#include "tests/servers/recording_visual_server.h"

#include <cmath>
#include <limits>

namespace {

// The headless OS layer with a window size the test chooses.
class StretchOS : public TestOS {
public:
	Size2 window_size = Size2(1024, 600);
	Size2 get_window_size() const override { return window_size; }
};

// Keeps the last black bars set, in the order left, top, right, bottom.
class BarsVisualServer : public RecordingVisualServer {
public:
	int bars[4] = { -1, -1, -1, -1 };
	int bar_calls = 0;
	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override {
		bars[0] = p_left;
		bars[1] = p_top;
		bars[2] = p_right;
		bars[3] = p_bottom;
		bar_calls++;
	}
};

class StretchTest : public ::testing::Test {
protected:
	StretchOS os;
	Engine *engine = nullptr;
	SettingsScope settings;
	BarsVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(BarsVisualServer);
		if (!MessageQueue::get_singleton()) {
			mq = memnew(MessageQueue(64 * 1024));
		}
	}
	void TearDown() override {
		if (tree) {
			tree->finish();
			memdelete(tree);
		}
		if (mq) {
			memdelete(mq);
		}
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
	// The tree reads the window size once when it is built.
	void make_tree(const Size2 &p_window) {
		os.window_size = p_window;
		tree = memnew(SceneTree);
		tree->init();
	}
	Viewport *root() { return tree->get_root(); }
};

bool finite(const Vector2 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y);
}

// The defaults map the window one to one.
TEST_F(StretchTest, DisabledModeFollowsTheWindowAndTheShrink) {
	make_tree(Size2(1000, 601));
	EXPECT_EQ(root()->get_size(), Size2(1000, 601));
	EXPECT_EQ(root()->get_attach_to_screen_rect(), Rect2(0, 0, 1000, 601));
	EXPECT_TRUE(root()->is_size_override_enabled());
	EXPECT_TRUE(root()->is_size_override_stretch_enabled());
	EXPECT_EQ(root()->get_size_override(), Size2(1000, 601));

	tree->set_screen_stretch(SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), 2);
	EXPECT_EQ(root()->get_size(), Size2(1000, 601));
	EXPECT_EQ(root()->get_size_override(), Size2(500, 300));
	// This mode sets no bars.
	EXPECT_EQ(vs->bar_calls, 0);
}

// Base 1024 by 600 in a wider, a taller, an equally shaped and an odd
// window, for every aspect policy: the design size V, the covered part S
// and the bars; then each mode's outputs from them.
TEST_F(StretchTest, EveryModeAndAspect) {
	struct Case {
		Size2 window;
		SceneTree::StretchAspect aspect;
		Size2 design;
		Size2 screen;
		int bars[4];
	};
	const Size2 wide(1280, 600), tall(1024, 768), same(2048, 1200), odd(1027, 600);
	const Case cases[] = {
		{ wide, SceneTree::STRETCH_ASPECT_IGNORE, Size2(1024, 600), wide, { 0, 0, 0, 0 } },
		{ wide, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), Size2(1024, 600), { 128, 0, 128, 0 } },
		{ wide, SceneTree::STRETCH_ASPECT_KEEP_WIDTH, Size2(1024, 600), Size2(1024, 600), { 128, 0, 128, 0 } },
		{ wide, SceneTree::STRETCH_ASPECT_KEEP_HEIGHT, Size2(1280, 600), wide, { 0, 0, 0, 0 } },
		{ wide, SceneTree::STRETCH_ASPECT_EXPAND, Size2(1280, 600), wide, { 0, 0, 0, 0 } },
		{ tall, SceneTree::STRETCH_ASPECT_IGNORE, Size2(1024, 600), tall, { 0, 0, 0, 0 } },
		{ tall, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), Size2(1024, 600), { 0, 84, 0, 84 } },
		{ tall, SceneTree::STRETCH_ASPECT_KEEP_WIDTH, Size2(1024, 768), tall, { 0, 0, 0, 0 } },
		{ tall, SceneTree::STRETCH_ASPECT_KEEP_HEIGHT, Size2(1024, 600), Size2(1024, 600), { 0, 84, 0, 84 } },
		{ tall, SceneTree::STRETCH_ASPECT_EXPAND, Size2(1024, 768), tall, { 0, 0, 0, 0 } },
		{ same, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), same, { 0, 0, 0, 0 } },
		{ same, SceneTree::STRETCH_ASPECT_EXPAND, Size2(1024, 600), same, { 0, 0, 0, 0 } },
		// A leftover of 3 pixels: 1.5 on each side becomes 2.
		{ odd, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), Size2(1024, 600), { 2, 0, 2, 0 } },
	};
	make_tree(Size2(1024, 600));
	for (const Case &c : cases) {
		for (const float shrink : { 1.0f, 2.0f }) {
			const std::string what = u8(String(c.window)) + " aspect " + std::to_string(int(c.aspect)) + " shrink " + std::to_string(shrink);
			os.window_size = c.window;
			const Vector2 margin(c.bars[0], c.bars[1]);

			tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, c.aspect, Size2(1024, 600), shrink);
			EXPECT_EQ(vs->bars[0], c.bars[0]) << what;
			EXPECT_EQ(vs->bars[1], c.bars[1]) << what;
			EXPECT_EQ(vs->bars[2], c.bars[2]) << what;
			EXPECT_EQ(vs->bars[3], c.bars[3]) << what;
			EXPECT_EQ(root()->get_size(), c.screen) << what;
			EXPECT_EQ(root()->get_attach_to_screen_rect(), Rect2(margin, c.screen)) << what;
			EXPECT_TRUE(root()->is_size_override_enabled()) << what;
			EXPECT_TRUE(root()->is_size_override_stretch_enabled()) << what;
			EXPECT_EQ(root()->get_size_override(), (c.design / shrink).floor()) << what;

			vs->bar_calls = 0;
			tree->set_screen_stretch(SceneTree::STRETCH_MODE_VIEWPORT, c.aspect, Size2(1024, 600), shrink);
			EXPECT_EQ(vs->bar_calls, 1) << what;
			EXPECT_EQ(root()->get_size(), (c.design / shrink).floor()) << what;
			EXPECT_EQ(root()->get_attach_to_screen_rect(), Rect2(margin, c.screen)) << what;
			EXPECT_FALSE(root()->is_size_override_enabled()) << what;
			EXPECT_FALSE(root()->is_size_override_stretch_enabled()) << what;
			EXPECT_EQ(root()->get_size_override(), Size2()) << what;
		}
	}
}

TEST_F(StretchTest, BaseSizeIsTruncatedAndScriptsGetTheDefaultScale) {
	make_tree(Size2(1024, 600));
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_IGNORE, Size2(1023.9, 600.7));
	EXPECT_EQ(root()->get_size(), Size2(1023, 600));

	// Through the script interface, without the scale: 1.
	tree->call("set_screen_stretch", SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Vector2(512, 300));
	EXPECT_EQ(root()->get_size(), Size2(1024, 600));
	EXPECT_EQ(root()->get_size_override(), Size2(512, 300));
}

// A changed window reaches the root at the next frame step.
TEST_F(StretchTest, FrameStepFollowsAResizedWindow) {
	make_tree(Size2(1024, 600));
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), 1);
	os.window_size = Size2(1280, 600);
	tree->idle(0.016);
	EXPECT_EQ(root()->get_size(), Size2(1024, 600));
	EXPECT_EQ(root()->get_attach_to_screen_rect(), Rect2(128, 0, 1024, 600));
	EXPECT_EQ(vs->bars[0], 128);
}

// Zero, negative, NaN and huge base or window sizes, and zero or negative
// shrinks, have no aspect ratio or divide by zero: every output stays
// finite and nothing fails.
TEST_F(StretchTest, DegenerateSizesStayFinite) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const Size2 sizes[] = { Size2(0, 0), Size2(1024, 0), Size2(0, 600), Size2(-5, 600), Size2(nan, nan), Size2(inf, 600), Size2(1e30, 1), Size2(1, 1e30) };
	const float shrinks[] = { 1, 0, -1, nan };
	make_tree(Size2(0, 0));
	{
		ErrorCapture errors;
		for (const Size2 &window : sizes) {
			for (const Size2 &base : sizes) {
				for (const float shrink : shrinks) {
					for (int mode = 0; mode <= 2; mode++) {
						for (int aspect = 0; aspect <= 4; aspect++) {
							os.window_size = window;
							// The disabled mode reads the size the frame step saw.
							tree->idle(0);
							tree->set_screen_stretch(SceneTree::StretchMode(mode), SceneTree::StretchAspect(aspect), base, shrink);
							const std::string what = u8(String(window)) + " " + u8(String(base)) + " " + std::to_string(shrink) + " " + std::to_string(mode) + " " + std::to_string(aspect);
							ASSERT_TRUE(finite(root()->get_size())) << what;
							ASSERT_TRUE(finite(root()->get_size_override())) << what;
							ASSERT_TRUE(finite(root()->get_attach_to_screen_rect().position)) << what;
							ASSERT_TRUE(finite(root()->get_attach_to_screen_rect().size)) << what;
							const Transform2D xf = root()->get_final_transform();
							ASSERT_TRUE(finite(xf.elements[0]) && finite(xf.elements[1]) && finite(xf.elements[2])) << what;
							ASSERT_GE(root()->get_size().x, 0) << what;
							ASSERT_GE(root()->get_size().y, 0) << what;
						}
					}
				}
			}
		}
		EXPECT_EQ(errors.errors(), std::vector<std::string>());
	}
}

} // namespace
