#include "tests/servers/raster_fixture.h"

// --- Canvas lights and occluders ---

TEST_F(RasterTest, ShadowBufferSizeRoundsAndRecreatesTheBuffer) {
	const RID l = vs->canvas_light_create();
	EXPECT_EQ(light(l)->shadow_buffer_size, 2048);
	ErrorCapture errors;
	vs->canvas_light_set_shadow_buffer_size(l, 31);
	EXPECT_EQ(errors.last().error, "Condition \"p_size < 32 || p_size > 16384\" is true.");
	vs->canvas_light_set_shadow_gradient_length(l, -0.5);
	EXPECT_EQ(errors.last().error, "Condition \"p_length < 0\" is true.");

	vs->canvas_light_set_shadow_buffer_size(l, 33);
	EXPECT_EQ(light(l)->shadow_buffer_size, 64);
	log->clear();
	vs->canvas_light_set_shadow_enabled(l, true);
	vs->canvas_light_set_shadow_enabled(l, true);
	vs->canvas_light_set_shadow_buffer_size(l, 50);
	vs->canvas_light_set_shadow_buffer_size(l, 1000);
	const RID first = log->owner.owns(light(l)->shadow_buffer) ? light(l)->shadow_buffer : RID();
	EXPECT_TRUE(first.is_valid());
	EXPECT_EQ(log->texts({ "canvas_light_shadow_buffer_create", "storage.free" }).size(), 3u);
	EXPECT_EQ(log->calls[0].text(), "canvas_light_shadow_buffer_create(64)");
	EXPECT_EQ(log->calls.back().text(), "canvas_light_shadow_buffer_create(1024)");

	const std::string internal = _arg(light(l)->light_internal);
	log->clear();
	vs->free(l);
	EXPECT_EQ(log->texts({ "storage.free", "light_internal_free" }), (std::vector<std::string>{ "storage.free(" + _arg(l) + ")", "storage.free(" + _arg(first) + ")", "light_internal_free(" + internal + ")" }));
	EXPECT_EQ(log->count("light_internal_free"), 1);
	errors.clear();
	vs->free(l);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(RasterTest, OccluderPolygonsTurnChainsIntoSegmentsAndFeedTheirUsers) {
	const RID poly = vs->canvas_occluder_polygon_create();
	const RID a = vs->canvas_light_occluder_create();
	const RID b = vs->canvas_light_occluder_create();
	vs->canvas_light_occluder_set_polygon(a, poly);
	vs->canvas_light_occluder_set_polygon(b, poly);

	PoolVector<Vector2> chain;
	chain.push_back(Vector2(1, 2));
	chain.push_back(Vector2(3, -1));
	chain.push_back(Vector2(0, 0));
	log->clear();
	vs->canvas_occluder_polygon_set_shape(poly, chain, true);
	vs->canvas_occluder_polygon_set_shape(poly, chain, false);
	ASSERT_EQ(log->count("canvas_light_occluder_set_polylines"), 2);
	EXPECT_EQ(polygon(poly)->bounds, Rect2(0, -1, 3, 3));
	EXPECT_EQ(occluder(a)->polygon_bounds, Rect2(0, -1, 3, 3));

	ErrorCapture errors;
	chain.resize(1);
	vs->canvas_occluder_polygon_set_shape(poly, chain, true);
	EXPECT_EQ(errors.last().error, "Condition \"p_shape.size() & 1\" is true.");
	EXPECT_EQ(errors.last().function, "canvas_occluder_polygon_set_shape_as_lines");
	EXPECT_EQ(polygon(poly)->bounds, Rect2(0, -1, 3, 3));

	vs->canvas_occluder_polygon_set_cull_mode(poly, VS::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	EXPECT_EQ(occluder(b)->polygon_cull_mode, VS::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);

	const RID storage_occluder = polygon(poly)->storage_occluder;
	log->clear();
	vs->free(poly);
	EXPECT_EQ(log->count("storage.free"), 2);
	EXPECT_FALSE(log->owner.owns(storage_occluder));
	EXPECT_FALSE(occluder(a)->polygon.is_valid());
	EXPECT_FALSE(occluder(b)->storage_occluder.is_valid());

	errors.clear();
	vs->canvas_light_occluder_set_polygon(a, vs->canvas_create());
	EXPECT_EQ(errors.last().error, "Condition \"!occluder_poly\" is true.");
	EXPECT_FALSE(occluder(a)->polygon.is_valid());
}

TEST_F(RasterTest, FreeingACanvasDetachesEverythingAttached) {
	const RID canvas = vs->canvas_create();
	const RID vp = make_viewport(canvas);
	const RID l = vs->canvas_light_create();
	const RID occ = vs->canvas_light_occluder_create();
	const RID parent = rect_item(canvas);
	const RID child = rect_item(parent);
	vs->canvas_light_attach_to_canvas(l, canvas);
	vs->canvas_light_occluder_attach_to_canvas(occ, canvas);

	vs->free(parent);
	EXPECT_FALSE(item(child)->parent.is_valid());
	EXPECT_EQ(VSG::canvas->canvas_owner.getornull(canvas)->child_items.size(), 0);

	vs->free(canvas);
	EXPECT_FALSE(viewport(vp)->canvas_map.has(canvas));
	EXPECT_FALSE(light(l)->canvas.is_valid());
	EXPECT_FALSE(occluder(occ)->canvas.is_valid());

	// Attaching to an unregistered canvas detaches without a report.
	ErrorCapture errors;
	vs->canvas_light_attach_to_canvas(l, canvas);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_FALSE(light(l)->canvas.is_valid());
}

// --- Viewports ---

TEST_F(RasterTest, ViewportDrawLoopDrivesTheRenderTarget) {
	const RID canvas = vs->canvas_create();
	rect_item(canvas);
	const RID vp = make_viewport(canvas);
	log->captured_info[VS::INFO_SURFACE_CHANGES_IN_FRAME] = 7;
	log->clear();
	vs->draw(false, 0);
	const std::string rt = _arg(viewport(vp)->render_target);
	const std::vector<std::string> expected = {
		"begin_frame(0)",
		"render_target_clear_used(" + rt + ")",
		"render_target_set_external_texture(" + rt + ", 0, 0)",
		"set_current_render_target(" + rt + ")",
		"set_debug_draw_mode(0)",
		"render_info_begin_capture()",
		"clear_render_target((0, 0, 0, 1))",
		"restore_render_target(false)",
		"canvas_begin()",
		"canvas_render_items_begin((1, 1, 1, 1), [(1, 0), (0, 1), (0, 0)])",
		"canvas_render_items(0, (1, 1, 1, 1))",
		"canvas_render_items_end()",
		"canvas_end()",
		"render_info_end_capture()",
		"set_current_render_target(null)",
		"blit_render_target_to_screen(" + rt + ", [(0, 0), (100, 100)], 0)",
		"set_debug_draw_mode(0)",
		"draw_window_margins(0, 0, 0, 0)",
		"end_frame(false)",
	};
	std::vector<std::string> got;
	for (const RasterLog::Call &c : log->calls) {
		if (c.name != "get_captured_render_info") {
			got.push_back(c.text());
		}
	}
	EXPECT_EQ(got, expected);
	EXPECT_EQ(log->count("get_captured_render_info"), 8);
	EXPECT_EQ(vs->viewport_get_render_info(vp, VS::VIEWPORT_RENDER_INFO_SURFACE_CHANGES_IN_FRAME), 7);
}

TEST_F(RasterTest, ViewportsDrawChildrenFirstAndSkipWhatCannotShow) {
	const RID parent = vs->viewport_create();
	const RID child = vs->viewport_create();
	const RID tiny = vs->viewport_create();
	const RID disabled = vs->viewport_create();
	for (RID v : { parent, child }) {
		vs->viewport_set_size(v, 10, 10);
		vs->viewport_set_update_mode(v, VS::VIEWPORT_UPDATE_ALWAYS);
	}
	vs->viewport_set_size(tiny, 1, 100);
	vs->viewport_set_update_mode(tiny, VS::VIEWPORT_UPDATE_ONCE);
	vs->viewport_set_size(disabled, 10, 10);
	vs->viewport_set_update_mode(disabled, VS::VIEWPORT_UPDATE_DISABLED);
	vs->viewport_set_parent_viewport(child, parent);
	for (RID v : { parent, tiny, disabled, child }) {
		vs->viewport_set_active(v, true);
	}
	ErrorCapture errors;
	vs->viewport_set_active(child, true);
	EXPECT_EQ(errors.last().message, "Can't make active a Viewport that is already active.");

	log->clear();
	vs->draw(false, 0);
	std::vector<std::string> targets = log->texts({ "set_current_render_target" });
	EXPECT_EQ(targets, (std::vector<std::string>{ "set_current_render_target(" + _arg(viewport(child)->render_target) + ")", "set_current_render_target(" + _arg(viewport(parent)->render_target) + ")" }));
	EXPECT_EQ(viewport(tiny)->update_mode, VS::VIEWPORT_UPDATE_ONCE);
}

TEST_F(RasterTest, ViewportSettersValidateAndSetRenderTargetFlags) {
	const RID vp = vs->viewport_create();
	ErrorCapture errors;
	vs->viewport_set_size(vp, -1, -1);
	EXPECT_EQ(errors.last().error, "Condition \"p_width < 0 && p_height < 0\" is true.");
	EXPECT_EQ(vs->viewport_get_render_info(RID(), VS::VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME), 0);
	EXPECT_EQ(vs->viewport_get_render_info(vp, VS::ViewportRenderInfo(8)), -1);

	log->clear();
	vs->viewport_set_usage(vp, VS::VIEWPORT_USAGE_2D_NO_SAMPLING);
	vs->viewport_set_usage(vp, VS::ViewportUsage(7));
	const std::string rt = _arg(viewport(vp)->render_target);
	EXPECT_EQ(log->texts(), (std::vector<std::string>{ "render_target_set_flag(" + rt + ", 3, true)", "render_target_set_flag(" + rt + ", 2, true)", "render_target_set_flag(" + rt + ", 4, true)" }));
	EXPECT_TRUE(viewport(vp)->disable_3d_by_usage);

	const RID canvas = vs->canvas_create();
	vs->viewport_attach_canvas(vp, canvas);
	errors.clear();
	vs->viewport_attach_canvas(vp, canvas);
	EXPECT_EQ(errors.last().error, "Condition \"viewport->canvas_map.has(p_canvas)\" is true.");

	log->clear();
	vs->free(vp);
	EXPECT_EQ(log->texts({ "storage.free", "scene_render.free" }).size(), 3u);
	EXPECT_TRUE(VSG::canvas->canvas_owner.getornull(canvas)->viewports.empty());
}

TEST_F(RasterTest, LightsAreListedPerCanvasLayerAndCastShadowsOnOccluders) {
	const RID canvas = vs->canvas_create();
	const RID vp = make_viewport(canvas);
	vs->viewport_set_canvas_stacking(vp, canvas, 2, 0);
	const RID ci = rect_item(canvas);
	vs->canvas_item_set_light_mask(ci, 2);

	const RID tex = log->mint();
	log->texture_sizes[tex] = Size2(20, 20);
	const RID in_layer = vs->canvas_light_create();
	const RID mask = vs->canvas_light_create();
	const RID no_texture = vs->canvas_light_create();
	for (RID l : { in_layer, mask, no_texture }) {
		vs->canvas_light_attach_to_canvas(l, canvas);
	}
	vs->canvas_light_set_texture(in_layer, tex);
	vs->canvas_light_set_layer_range(in_layer, 0, 5);
	vs->canvas_light_set_shadow_enabled(in_layer, true);
	vs->canvas_light_set_texture(mask, tex);
	vs->canvas_light_set_mode(mask, VS::CANVAS_LIGHT_MODE_MASK);
	vs->canvas_light_set_item_cull_mask(mask, 2);
	vs->canvas_light_set_layer_range(mask, 2, 2);

	const RID poly = vs->canvas_occluder_polygon_create();
	PoolVector<Vector2> seg;
	seg.push_back(Vector2(0, 0));
	seg.push_back(Vector2(1, 1));
	vs->canvas_occluder_polygon_set_shape_as_lines(poly, seg);
	const RID occ = vs->canvas_light_occluder_create();
	vs->canvas_light_occluder_set_polygon(occ, poly);
	vs->canvas_light_occluder_attach_to_canvas(occ, canvas);

	log->clear();
	vs->draw(false, 0);

	EXPECT_EQ(log->light_updates.size(), 2u);
	EXPECT_EQ(light(in_layer)->light_rect, Rect2(-10, -10, 20, 20));
	ASSERT_EQ(log->shadow_updates.size(), 1u);
	const RasterLog::ShadowUpdate &u = log->shadow_updates[0];
	EXPECT_EQ(u.buffer, light(in_layer)->shadow_buffer);
	EXPECT_FLOAT_EQ(u.near, Vector2(20, 20).length() / 1000.0f);
	EXPECT_FLOAT_EQ(u.far, Vector2(20, 20).length() * 1.1f);
	EXPECT_EQ(u.occluders, (std::vector<RasterizerCanvas::LightOccluderInstance *>{ occluder(occ) }));

	ASSERT_EQ(log->batches.size(), 1u);
	int lit = 0;
	for (RasterizerCanvas::Light *l = log->batches[0].lights; l; l = l->next_in_layer) {
		lit++;
	}
	EXPECT_EQ(lit, 2);
	EXPECT_TRUE(item(ci)->light_masked);
}
