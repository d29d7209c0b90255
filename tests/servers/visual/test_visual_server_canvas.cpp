#include "tests/servers/raster_fixture.h"

typedef RasterizerCanvas::Item CItem;

// --- Canvases and items ---

TEST_F(RasterTest, ItemSettersCheckTheirHandlesAndRanges) {
	const RID canvas = vs->canvas_create();
	const RID ci = vs->canvas_item_create();
	ErrorCapture errors;

	vs->canvas_item_set_z_index(ci, 4096);
	vs->canvas_item_set_z_index(ci, 4097);
	EXPECT_EQ(item(ci)->z_index, 4096);
	EXPECT_EQ(errors.last().error, "Condition \"p_z < VisualServer::CANVAS_ITEM_Z_MIN || p_z > VisualServer::CANVAS_ITEM_Z_MAX\" is true.");

	vs->canvas_item_set_parent(ci, canvas);
	errors.clear();
	vs->canvas_item_set_parent(ci, vs->texture_create());
	EXPECT_EQ(errors.last().message, "Invalid parent.");
	EXPECT_FALSE(item(ci)->parent.is_valid());
	EXPECT_EQ(VSG::canvas->canvas_owner.getornull(canvas)->child_items.size(), 0);

	errors.clear();
	vs->canvas_set_item_mirroring(canvas, ci, Vector2(1, 0));
	EXPECT_EQ(errors.last().error, "Condition \"idx == -1\" is true.");

	vs->canvas_item_set_copy_to_backbuffer(ci, true, Rect2());
	ASSERT_NE(item(ci)->copy_back_buffer, nullptr);
	EXPECT_TRUE(item(ci)->copy_back_buffer->full);
	vs->canvas_item_set_copy_to_backbuffer(ci, true, Rect2(1, 1, 2, 2));
	EXPECT_FALSE(item(ci)->copy_back_buffer->full);
	vs->canvas_item_set_copy_to_backbuffer(ci, false, Rect2());
	EXPECT_EQ(item(ci)->copy_back_buffer, nullptr);

	vs->canvas_item_set_clip(ci, true);
	vs->canvas_item_set_draw_behind_parent(ci, true);
	vs->canvas_item_add_rect(ci, Rect2(0, 0, 1, 1), Color());
	vs->canvas_item_clear(ci);
	EXPECT_TRUE(item(ci)->commands.empty());
	EXPECT_FALSE(item(ci)->clip);
	EXPECT_TRUE(item(ci)->draw_behind_parent);
}

TEST_F(RasterTest, HidingMarksYSortingAncestorsForRecount) {
	const RID a = vs->canvas_item_create();
	const RID b = vs->canvas_item_create();
	const RID c = vs->canvas_item_create();
	const RID d = vs->canvas_item_create();
	vs->canvas_item_set_parent(b, a);
	vs->canvas_item_set_parent(c, b);
	vs->canvas_item_set_parent(d, c);
	vs->canvas_item_set_sort_children_by_y(b, true);
	vs->canvas_item_set_sort_children_by_y(c, true);
	item(a)->ysort_children_count = 5;
	item(b)->ysort_children_count = 5;
	item(c)->ysort_children_count = 5;
	vs->canvas_item_set_visible(d, false);
	EXPECT_EQ(item(d)->ysort_children_count, -1);
	EXPECT_EQ(item(c)->ysort_children_count, -1);
	EXPECT_EQ(item(b)->ysort_children_count, -1);
	EXPECT_EQ(item(a)->ysort_children_count, 5);
}

// --- Draw commands ---

TEST_F(RasterTest, LinesBecomePolygonsWhenThickAndNotAntialiased) {
	const RID ci = vs->canvas_item_create();
	vs->canvas_item_add_line(ci, Vector2(0, 0), Vector2(10, 0), Color(1, 0, 0), 1.0, false);
	vs->canvas_item_add_line(ci, Vector2(0, 0), Vector2(10, 0), Color(1, 0, 0), 4.0, true);
	vs->canvas_item_add_line(ci, Vector2(0, 0), Vector2(10, 0), Color(1, 0, 0), 1.5, false);
	vs->canvas_item_add_line(ci, Vector2(5, 5), Vector2(5, 5), Color(1, 0, 0), 3.0, false);
	const Vector<CItem::Command *> &cmds = item(ci)->commands;
	ASSERT_EQ(cmds.size(), 3);
	EXPECT_EQ(cmds[0]->type, CItem::Command::TYPE_LINE);
	EXPECT_EQ(cmds[1]->type, CItem::Command::TYPE_LINE);
	ASSERT_EQ(cmds[2]->type, CItem::Command::TYPE_POLYGON);
	const CItem::CommandPolygon *poly = static_cast<CItem::CommandPolygon *>(cmds[2]);
	ASSERT_EQ(poly->points.size(), 4);
	EXPECT_EQ(poly->points[0], Vector2(0, 0.75));
	EXPECT_EQ(poly->points[2], Vector2(10, -0.75));
}

TEST_F(RasterTest, WidePolylinesBuildAStripAndAnOutline) {
	const RID ci = vs->canvas_item_create();
	Vector<Point2> pts;
	pts.push_back(Vector2(0, 0));
	pts.push_back(Vector2(10, 0));
	vs->canvas_item_add_polyline(ci, pts, Vector<Color>(), 4, true);
	const CItem::CommandPolyLine *pl = static_cast<CItem::CommandPolyLine *>(item(ci)->commands[0]);
	ASSERT_EQ(pl->triangles.size(), 4);
	EXPECT_EQ(pl->triangles[0], Vector2(0, -2));
	EXPECT_EQ(pl->triangles[1], Vector2(0, 2));
	EXPECT_EQ(pl->triangles[2], Vector2(10, -2));
	EXPECT_EQ(pl->triangles[3], Vector2(10, 2));
	ASSERT_EQ(pl->lines.size(), 4);
	EXPECT_EQ(pl->lines[0], Vector2(0, -2));
	EXPECT_EQ(pl->lines[1], Vector2(10, -2));
	EXPECT_EQ(pl->lines[2], Vector2(10, 2));
	EXPECT_EQ(pl->lines[3], Vector2(0, 2));
	EXPECT_EQ(pl->triangle_colors.size(), 1);

	Vector<Color> three;
	three.push_back(Color(1, 0, 0));
	three.push_back(Color(0, 1, 0));
	three.push_back(Color(0, 0, 1));
	Vector<Point2> five = pts;
	five.push_back(Vector2(1, 1));
	five.push_back(Vector2(2, 2));
	five.push_back(Vector2(3, 3));
	vs->canvas_item_add_polyline(ci, five, three, 1, false);
	const CItem::CommandPolyLine *thin = static_cast<CItem::CommandPolyLine *>(item(ci)->commands[1]);
	ASSERT_EQ(thin->line_colors.size(), 1);
	EXPECT_EQ(thin->line_colors[0], Color(1, 0, 0));

	ErrorCapture errors;
	vs->canvas_item_add_polyline(RID(), Vector<Point2>(), Vector<Color>());
	EXPECT_EQ(errors.last().error, "Condition \"p_points.size() < 2\" is true.");
}

TEST_F(RasterTest, TextureRectsMoveFlipsIntoFlags) {
	const RID ci = vs->canvas_item_create();
	vs->canvas_item_add_texture_rect(ci, Rect2(0, 0, -8, 4), RID(), true);
	vs->canvas_item_add_texture_rect_region(ci, Rect2(0, 0, -8, 4), RID(), Rect2(0, 0, -2, 2), Color(1, 1, 1), false, RID(), false);
	const CItem::CommandRect *a = static_cast<CItem::CommandRect *>(item(ci)->commands[0]);
	EXPECT_EQ(a->rect, Rect2(0, 0, 8, 4));
	EXPECT_EQ(a->source, Rect2(0, 0, 8, 4));
	EXPECT_EQ(a->flags, RasterizerCanvas::RECT_FLAG_REGION | RasterizerCanvas::RECT_FLAG_TILE | RasterizerCanvas::RECT_FLAG_FLIP_H);
	const CItem::CommandRect *b = static_cast<CItem::CommandRect *>(item(ci)->commands[1]);
	EXPECT_EQ(b->flags, RasterizerCanvas::RECT_FLAG_REGION);
	EXPECT_EQ(b->rect, Rect2(0, 0, 8, 4));
	EXPECT_EQ(b->source, Rect2(0, 0, 2, 2));
}

static Vector<Point2> _points(int p_count) {
	Vector<Point2> v;
	for (int i = 0; i < p_count; i++) {
		v.push_back(Vector2(i, i * i));
	}
	return v;
}

TEST_F(RasterTest, TriangleArraysAreCheckedAgainstTheirCounts) {
	const RID ci = vs->canvas_item_create();
	Vector<int> six;
	for (int i = 0; i < 6; i++) {
		six.push_back(i % 3);
	}
	vs->canvas_item_add_triangle_array(ci, six, _points(3), Vector<Color>());
	vs->canvas_item_add_triangle_array(ci, six, _points(3), Vector<Color>(), Vector<Point2>(), Vector<int>(), Vector<float>(), RID(), 1);
	ASSERT_EQ(item(ci)->commands.size(), 2);
	EXPECT_EQ(static_cast<CItem::CommandPolygon *>(item(ci)->commands[0])->count, 6);
	EXPECT_EQ(static_cast<CItem::CommandPolygon *>(item(ci)->commands[1])->count, 3);

	Vector<int> bad_index = six;
	bad_index.write[4] = 3;
	Vector<int> negative = six;
	negative.write[0] = -1;
	struct Case {
		Vector<int> indices;
		int points;
		int colors, uvs, bones, weights, count;
		std::string error;
	};
	const std::vector<Case> cases = {
		{ six, 0, 0, 0, 0, 0, -1, "Condition \"vertex_count == 0\" is true." },
		{ six, 3, 2, 0, 0, 0, -1, "Condition \"!p_colors.empty() && p_colors.size() != vertex_count && p_colors.size() != 1\" is true." },
		{ six, 3, 0, 2, 0, 0, -1, "Condition \"!p_uvs.empty() && p_uvs.size() != vertex_count\" is true." },
		{ six, 3, 0, 0, 11, 0, -1, "Condition \"!p_bones.empty() && p_bones.size() != vertex_count * 4\" is true." },
		{ six, 3, 0, 0, 12, 4, -1, "Condition \"!p_weights.empty() && p_weights.size() != vertex_count * 4\" is true." },
		{ Vector<int>(), 4, 0, 0, 0, 0, -1, "Condition \"vertex_count % 3 != 0\" is true." },
		{ bad_index, 3, 0, 0, 0, 0, -1, "Index ir[i] = 3 is out of bounds (vertex_count = 3)." },
		{ negative, 3, 0, 0, 0, 0, -1, "Index ir[i] = -1 is out of bounds (vertex_count = 3)." },
		{ six, 3, 0, 0, 0, 0, 3, "Condition \"count < 0 || count > available\" is true." },
	};
	for (const Case &c : cases) {
		Vector<Color> colors;
		colors.resize(c.colors);
		Vector<Point2> uvs;
		uvs.resize(c.uvs);
		Vector<int> bones;
		bones.resize(c.bones);
		Vector<float> weights;
		weights.resize(c.weights);
		ErrorCapture errors;
		vs->canvas_item_add_triangle_array(ci, c.indices, _points(c.points), colors, uvs, bones, weights, RID(), c.count);
		ASSERT_EQ(errors.count(), 1u) << c.error;
		EXPECT_EQ(errors.last().error, c.error);
	}
	EXPECT_EQ(item(ci)->commands.size(), 2);
}

TEST_F(RasterTest, PolygonsAreTriangulatedOrRefused) {
	const RID ci = vs->canvas_item_create();
	vs->canvas_item_add_polygon(ci, _points(3), Vector<Color>());
	ASSERT_EQ(item(ci)->commands.size(), 1);
	EXPECT_EQ(static_cast<CItem::CommandPolygon *>(item(ci)->commands[0])->count, 3);

	ErrorCapture errors;
	vs->canvas_item_add_polygon(ci, _points(2), Vector<Color>());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"pointcount < 3\" is true.");
	EXPECT_EQ(item(ci)->commands.size(), 1);
}

TEST_F(RasterTest, ItemRectFollowsTransformCommandsAndStaysCached) {
	const RID ci = vs->canvas_item_create();
	const RID mesh = log->mint();
	log->aabbs[mesh] = AABB(Vector3(1, 2, 3), Vector3(4, 5, 6));
	vs->canvas_item_add_set_transform(ci, Transform2D(0, Vector2(100, 0)));
	vs->canvas_item_add_mesh(ci, mesh, Transform2D(0, Vector2(1000, 1000)));
	EXPECT_EQ(item(ci)->get_rect(), Rect2(101, 2, 4, 5));
	vs->canvas_item_add_circle(ci, Vector2(0, 0), 1, Color());
	EXPECT_EQ(item(ci)->get_rect(), Rect2(99, -1, 6, 8));

	const RID only_xform = vs->canvas_item_create();
	vs->canvas_item_set_custom_rect(only_xform, false, Rect2(1, 2, 3, 4));
	item(only_xform)->rect_dirty = true;
	vs->canvas_item_add_set_transform(only_xform, Transform2D());
	EXPECT_EQ(item(only_xform)->get_rect(), Rect2(1, 2, 3, 4));
	vs->canvas_item_add_clip_ignore(only_xform, true);
	item(only_xform)->rect_dirty = true;
	EXPECT_EQ(item(only_xform)->get_rect(), Rect2());
}

TEST_F(RasterTest, SkinnedPolygonRectSkipsBonesOutsideTheSkeleton) {
	const RID ci = vs->canvas_item_create();
	const RID skeleton = log->mint();
	log->bone_counts[skeleton] = 1;
	vs->canvas_item_attach_skeleton(ci, skeleton);
	Vector<int> idx;
	idx.push_back(0);
	idx.push_back(1);
	idx.push_back(2);
	Vector<int> bones;
	Vector<float> weights;
	for (int i = 0; i < 3; i++) {
		bones.push_back(i == 2 ? 7 : 0);
		bones.push_back(-3);
		bones.push_back(0);
		bones.push_back(0);
		weights.push_back(1);
		weights.push_back(1);
		weights.push_back(0);
		weights.push_back(0);
	}
	vs->canvas_item_add_triangle_array(ci, idx, _points(3), Vector<Color>(), Vector<Point2>(), bones, weights);
	EXPECT_EQ(item(ci)->get_rect(), Rect2(0, 0, 2, 4));
	// Cached until the skeleton's revision moves.
	const int queries = log->skeleton_revision_queries;
	item(ci)->get_rect();
	EXPECT_EQ(log->skeleton_revision_queries, queries + 1);
}

// --- Canvas rendering ---

TEST_F(RasterTest, RenderOrdersItemsByZWithBehindChildrenFirst) {
	const RID canvas = vs->canvas_create();
	const RID parent = rect_item(canvas);
	const RID behind = rect_item(parent);
	const RID front = rect_item(parent);
	const RID high = rect_item(canvas);
	const RID clamped = rect_item(canvas);
	vs->canvas_item_set_draw_behind_parent(behind, true);
	vs->canvas_item_set_z_index(high, 10);
	vs->canvas_item_set_z_index(parent, 1000);
	vs->canvas_item_set_parent(clamped, parent);
	vs->canvas_item_set_z_index(clamped, 4000);
	make_viewport(canvas);
	log->clear();
	vs->draw(false, 0);

	const std::vector<std::pair<int, RasterizerCanvas::Item *>> expected = {
		{ 10, item(high) },
		{ 1000, item(behind) },
		{ 1000, item(parent) },
		{ 1000, item(front) },
		{ 4096, item(clamped) },
	};
	EXPECT_EQ(drawn(), expected);
	EXPECT_EQ(log->texts({ "canvas_begin", "canvas_render_items_begin", "canvas_render_items_end", "canvas_end" }).size(), 4u);
}

TEST_F(RasterTest, RenderCullsTransparentAndOutsideItemsButVisitsChildren) {
	const RID canvas = vs->canvas_create();
	const RID faint = rect_item(canvas);
	const RID faint_child = rect_item(faint);
	const RID visible_enough = rect_item(canvas);
	const RID outside = rect_item(canvas);
	vs->canvas_item_set_transform(outside, Transform2D(0, Vector2(500, 500)));
	const RID inside_child = rect_item(outside, Rect2(-500, -500, 10, 10));
	const RID touching = rect_item(canvas, Rect2(100, 0, 10, 10));
	vs->canvas_item_set_modulate(faint, Color(1, 1, 1, 0.006));
	vs->canvas_item_set_modulate(visible_enough, Color(1, 1, 1, 0.007));
	make_viewport(canvas);
	vs->draw(false, 0);

	std::vector<RasterizerCanvas::Item *> items;
	for (auto &d : drawn()) {
		items.push_back(d.second);
	}
	const std::vector<RasterizerCanvas::Item *> expected = { item(visible_enough), item(inside_child), item(touching) };
	EXPECT_EQ(items, expected);
	(void)faint_child;
}

TEST_F(RasterTest, ClipRectsComposeAndRound) {
	const RID canvas = vs->canvas_create();
	const RID outer = rect_item(canvas, Rect2(0.4, 0.4, 50, 50));
	const RID inner = rect_item(outer, Rect2(25, 25, 50, 50));
	const RID leaf = rect_item(inner);
	vs->canvas_item_set_clip(outer, true);
	vs->canvas_item_set_clip(inner, true);
	make_viewport(canvas);
	vs->draw(false, 0);
	EXPECT_EQ(item(outer)->final_clip_rect, Rect2(0, 0, 50, 50));
	EXPECT_EQ(item(inner)->final_clip_rect, Rect2(25, 25, 25, 25));
	EXPECT_EQ(item(leaf)->final_clip_owner, item(inner));
	EXPECT_EQ(item(outer)->final_clip_owner, item(outer));
}

TEST_F(RasterTest, YSortDrawsDescendantsByYThenCollectionOrder) {
	const RID canvas = vs->canvas_create();
	const RID sorter = vs->canvas_item_create();
	vs->canvas_item_set_parent(sorter, canvas);
	vs->canvas_item_set_sort_children_by_y(sorter, true);
	const RID low = rect_item(sorter);
	const RID high = rect_item(sorter);
	const RID same_a = rect_item(sorter);
	const RID nested = rect_item(sorter);
	const RID nested_child = rect_item(nested);
	vs->canvas_item_set_transform(low, Transform2D(0, Vector2(0, 50)));
	vs->canvas_item_set_transform(high, Transform2D(0, Vector2(0, 5)));
	vs->canvas_item_set_transform(same_a, Transform2D(0, Vector2(0, 20)));
	vs->canvas_item_set_transform(nested, Transform2D(0, Vector2(0, 20)));
	vs->canvas_item_set_transform(nested_child, Transform2D(0, Vector2(0, 10)));
	vs->canvas_item_set_sort_children_by_y(nested, true);
	// A smaller draw index does not beat y.
	vs->canvas_item_set_draw_index(low, -5);
	make_viewport(canvas);
	vs->draw(false, 0);

	std::vector<RasterizerCanvas::Item *> items;
	for (auto &d : drawn()) {
		items.push_back(d.second);
	}
	// The nested y-sorting item draws none of its own commands; its child
	// sits at y 30 in the outer item's space.
	const std::vector<RasterizerCanvas::Item *> expected = { item(high), item(same_a), item(nested_child), item(low) };
	EXPECT_EQ(items, expected);
	EXPECT_EQ(item(sorter)->ysort_children_count, 5);
	EXPECT_EQ(item(nested_child)->final_transform.get_origin(), Vector2(0, 30));
}

TEST_F(RasterTest, MirroredCanvasesDrawEachTopLevelTreeAsItsOwnBatch) {
	const RID canvas = vs->canvas_create();
	const RID first = rect_item(canvas);
	const RID first_high = rect_item(first);
	const RID second = rect_item(canvas);
	vs->canvas_item_set_z_index(first_high, 10);
	vs->canvas_set_item_mirroring(canvas, first, Vector2(40, 0));
	make_viewport(canvas);
	log->clear();
	vs->draw(false, 0);

	std::vector<int> zs;
	for (const RasterLog::Batch &b : log->batches) {
		zs.push_back(b.z);
	}
	// first tree, its mirror copy, then second: the z 10 item is drawn
	// under the later tree's z 0 item.
	EXPECT_EQ(zs, (std::vector<int>{ 0, 10, 0, 10, 0 }));
	EXPECT_EQ(log->count("canvas_render_items_begin"), 3);
	EXPECT_EQ(log->batches[1].transform.get_origin(), Vector2(0, 0));
	EXPECT_EQ(log->batches[3].transform.get_origin(), Vector2(40, 0));
	(void)second;
}
