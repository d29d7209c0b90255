// A scene tree without a rendering server (a headless run before a
// rasterizer exists): the root viewport, canvas layers and canvas items keep
// their state, enter and leave the tree, and draw nothing.

#include "tests/scene/2d/canvas_item_fixture.h"

namespace {

TEST(HeadlessTree, RunsCanvasNodesWithoutARenderingServer) {
	ASSERT_EQ(VisualServer::get_singleton(), nullptr);
	if (!ClassDB::class_exists("TestItem")) {
		ClassDB::register_class<TestItem>();
	}
	TestOS os;
	SettingsScope settings;
	Engine *engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	MessageQueue *mq = MessageQueue::get_singleton() ? nullptr : memnew(MessageQueue(64 * 1024));
	item_log().clear();
	// Start-up defines it; the physics step reads it.
	GLOBAL_DEF("physics/common/enable_pause_aware_picking", false);
	{
		ErrorCapture errors;
		SceneTree *tree = memnew(SceneTree);
		ASSERT_NE(tree->get_root(), nullptr);
		tree->init();

		CanvasLayer *layer = memnew(CanvasLayer);
		TestItem *item = memnew(TestItem);
		item->set_name("A");
		layer->add_child(item);
		tree->get_root()->add_child(layer);
		EXPECT_TRUE(item->is_inside_tree());
		tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(512, 300));
		EXPECT_EQ(tree->get_root()->get_visible_rect().size, Size2(512, 300));

		item->set_modulate(Color(1, 0, 0));
		layer->set_layer(3);
		item->update();
		tree->iteration(0.016);
		tree->idle(0.016);
		// Nothing to draw into: no draw notification.
		for (const std::string &line : item_log()) {
			EXPECT_NE(line, "A draw");
		}

		item->queue_delete();
		tree->idle(0.016);
		tree->finish();
		memdelete(tree);
		EXPECT_EQ(errors.errors(), std::vector<std::string>());
	}
	item_log().clear();
	if (mq) {
		memdelete(mq);
	}
	if (engine) {
		memdelete(engine);
	}
}

} // namespace
