#include "tests/servers/raster_fixture.h"

#include "core/object.h"

TEST_F(RasterTest, ConstructionPublishesTheComponentsAndTheRasterizerParts) {
	EXPECT_EQ(VisualServer::get_singleton(), vs);
	ASSERT_NE(VSG::canvas, nullptr);
	ASSERT_NE(VSG::viewport, nullptr);
	EXPECT_EQ(VSG::storage, &rasterizer->storage);
	EXPECT_EQ(VSG::canvas_render, &rasterizer->canvas);
	EXPECT_EQ(VSG::scene_render, &rasterizer->scene);
	EXPECT_EQ(RasterizerStorage::base_singleton, &rasterizer->storage);

	vs->init();
	vs->finish();
	EXPECT_EQ(log->texts({ "initialize", "finalize" }), (std::vector<std::string>{ "initialize()", "finalize()" }));
}

TEST_F(RasterTest, ChangeCountersFollowSettersAndDrawing) {
	const RID canvas = vs->canvas_create();
	const RID ci = vs->canvas_item_create();
	vs->black_bars_set_margins(1, 2, 3, 4);
	vs->black_bars_set_images(RID(), RID(), RID(), RID());
	vs->set_default_clear_color(Color(1, 0, 0));
	EXPECT_FALSE(vs->has_changed(VS::CHANGED_PRIORITY_ANY));

	vs->canvas_item_set_parent(ci, canvas);
	EXPECT_TRUE(vs->has_changed(VS::CHANGED_PRIORITY_HIGH));
	EXPECT_FALSE(vs->has_changed(VS::CHANGED_PRIORITY_LOW));
	EXPECT_TRUE(vs->has_changed(VS::CHANGED_PRIORITY_ANY));

	vs->draw(false, 0.0);
	EXPECT_FALSE(vs->has_changed(VS::CHANGED_PRIORITY_ANY));

	// An item drawn while it wants updating whenever visible asks for a
	// low-priority frame from inside the draw.
	vs->canvas_item_add_rect(ci, Rect2(0, 0, 10, 10), Color(1, 1, 1));
	vs->canvas_item_set_update_when_visible(ci, true);
	make_viewport(canvas);
	vs->draw(false, 0.0);
	EXPECT_TRUE(vs->has_changed(VS::CHANGED_PRIORITY_LOW));
	EXPECT_FALSE(vs->has_changed(VS::CHANGED_PRIORITY_HIGH));
	EXPECT_TRUE(vs->has_changed(VS::CHANGED_PRIORITY_ANY));

	vs->free(ci);
	vs->free(canvas);
	EXPECT_FALSE(vs->has_changed(VS::CHANGED_PRIORITY_HIGH));
}

TEST_F(RasterTest, DrawRunsTheFrameStepsInOrder) {
	vs->black_bars_set_margins(1, 2, 3, 4);
	vs->draw(true, 0.5);
	EXPECT_EQ(log->texts({ "begin_frame", "draw_window_margins", "end_frame" }), (std::vector<std::string>{ "begin_frame(0.5)", "draw_window_margins(1, 2, 3, 4)", "end_frame(true)" }));
}

TEST_F(RasterTest, FrameDrawnCallbacksRunOnceAndReportFailedCalls) {
	Object *target = memnew(Object);
	Object *gone = memnew(Object);
	vs->request_frame_drawn_callback(target, "set_block_signals", true);
	vs->request_frame_drawn_callback(gone, "set_block_signals", true);
	vs->request_frame_drawn_callback(target, "no_such_method", 1);
	memdelete(gone);

	ErrorCapture errors;
	vs->draw(false, 0.0);
	EXPECT_TRUE(target->is_blocking_signals());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "draw");
	EXPECT_EQ(errors.last().error.rfind("Error calling frame drawn function: ", 0), 0u);

	// Run once: a second frame calls nothing.
	target->set_block_signals(false);
	vs->draw(false, 0.0);
	EXPECT_FALSE(target->is_blocking_signals());
	EXPECT_EQ(errors.count(), 1u);

	vs->request_frame_drawn_callback(nullptr, "x", Variant());
	EXPECT_EQ(errors.last().error, "Parameter \"p_where\" is null.");
	memdelete(target);
}

TEST_F(RasterTest, FreeTriesEachOwnerInTurn) {
	const RID texture = vs->texture_create();
	const RID canvas = vs->canvas_create();
	const RID unknown = log->mint();
	log->release(unknown);
	log->clear();

	vs->free(texture);
	EXPECT_EQ(log->texts({ "storage.free", "scene_render.free" }), (std::vector<std::string>{ "storage.free(" + _arg(texture) + ")" }));

	log->clear();
	vs->free(canvas);
	EXPECT_EQ(log->texts({ "storage.free", "scene_render.free" }), (std::vector<std::string>{ "storage.free(" + _arg(canvas) + ")" }));
	EXPECT_FALSE(VSG::canvas->canvas_owner.owns(canvas));

	log->clear();
	vs->free(unknown);
	EXPECT_EQ(log->texts({ "storage.free", "scene_render.free" }), (std::vector<std::string>{ "storage.free(" + _arg(unknown) + ")", "scene_render.free(" + _arg(unknown) + ")" }));
}

TEST_F(RasterTest, ForwardsReachTheirComponent) {
	vs->directional_light_create();
	vs->omni_light_create();
	vs->spot_light_create();
	EXPECT_EQ(log->texts({ "light_create" }), (std::vector<std::string>{ "light_create(0)", "light_create(1)", "light_create(2)" }));

	EXPECT_FALSE(vs->has_feature(VS::FEATURE_SHADERS));
	EXPECT_FALSE(vs->has_feature(VS::FEATURE_MULTITHREADED));

	const RID cube = vs->get_test_cube();
	EXPECT_EQ(vs->get_test_cube(), cube);
	log->clear();
	vs->finish();
	EXPECT_EQ(log->count("storage.free"), 1);
}
