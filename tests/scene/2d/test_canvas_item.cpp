#include "core/os/input_event.h"
#include "tests/scene/2d/canvas_item_fixture.h"

namespace {

const char *const OUTSIDE_TREE = "Condition \"!is_inside_tree()\" is true.";

// --- construction and registration ---

TEST_F(CanvasItemTest, NewItemDefaultsAndServerObject) {
	size_t before = vs->calls.size();
	TestItem *a = item("A");
	EXPECT_EQ(std::vector<std::string>(vs->calls.begin() + before, vs->calls.end()), std::vector<std::string>{ "canvas_item_create" });
	EXPECT_TRUE(a->get_canvas_item().is_valid());
	EXPECT_TRUE(a->is_visible());
	EXPECT_FALSE(a->is_visible_in_tree());
	EXPECT_EQ(a->get_modulate(), Color(1, 1, 1, 1));
	EXPECT_EQ(a->get_self_modulate(), Color(1, 1, 1, 1));
	EXPECT_EQ(a->get_light_mask(), 1);
	EXPECT_TRUE(a->get_material().is_null());
	EXPECT_FALSE(a->is_set_as_toplevel());
	EXPECT_FALSE(a->is_draw_behind_parent_enabled());
	EXPECT_TRUE(bool(a->get("show_on_top")));
	a->set("show_on_top", false);
	EXPECT_TRUE(a->is_draw_behind_parent_enabled());
	EXPECT_EQ(a->_edit_get_minimum_size(), Size2(-1, -1));
	memdelete(a);
	EXPECT_EQ(vs->calls.back(), "free");
}

TEST_F(CanvasItemTest, Registration) {
	EXPECT_TRUE(ClassDB::class_exists("CanvasItem"));
	EXPECT_FALSE(ClassDB::can_instance("CanvasItem"));
	EXPECT_EQ(String(ClassDB::get_parent_class("CanvasItem")), "Node");
	for (const char *m : { "_update_callback", "_toplevel_raise_self", "_toplevel_visibility_changed", "draw_line", "draw_set_transform_matrix", "make_input_local", "get_world_2d", "_edit_get_transform" }) {
		EXPECT_TRUE(ClassDB::has_method("CanvasItem", m)) << m;
	}
	for (const char *s : { "draw", "visibility_changed", "hide", "item_rect_changed" }) {
		EXPECT_TRUE(ClassDB::has_signal("CanvasItem", s)) << s;
	}
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("CanvasItem", "NOTIFICATION_TRANSFORM_CHANGED", &valid), 2000);
	EXPECT_EQ(ClassDB::get_integer_constant("CanvasItem", "NOTIFICATION_LOCAL_TRANSFORM_CHANGED", &valid), 35);
	EXPECT_EQ(ClassDB::get_integer_constant("CanvasItem", "NOTIFICATION_EXIT_CANVAS", &valid), 33);
	EXPECT_EQ(ClassDB::get_integer_constant("CanvasItem", "BLEND_MODE_DISABLED", &valid), 5);
	EXPECT_EQ(String(ClassDB::get_integer_constant_enum("CanvasItem", "BLEND_MODE_ADD")), "BlendMode");

	List<PropertyInfo> props;
	ClassDB::get_property_list("CanvasItem", &props, true);
	std::map<std::string, PropertyInfo> by_name;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		by_name[u8(E->get().name)] = E->get();
	}
	EXPECT_EQ(by_name["show_on_top"].usage, 0u);
	EXPECT_EQ(by_name["visible"].usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	EXPECT_EQ(by_name["light_mask"].hint, PROPERTY_HINT_LAYERS_2D_RENDER);
	EXPECT_EQ(by_name["material"].hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(u8(by_name["material"].hint_string), "ShaderMaterial,CanvasItemMaterial");
	EXPECT_EQ(by_name["Visibility"].usage, uint32_t(PROPERTY_USAGE_GROUP));
	EXPECT_EQ(by_name["Material"].usage, uint32_t(PROPERTY_USAGE_GROUP));
}

// --- entering a canvas ---

TEST_F(CanvasItemTest, CanvasMembershipThroughItemsLayersAndPlainNodes) {
	TestItem *a = item("A");
	TestItem *b = item("B");
	Node *plain = named("Plain");
	TestItem *c = item("C");
	a->add_child(b);
	b->add_child(plain);
	plain->add_child(c);
	root()->add_child(a);
	EXPECT_EQ(take_vs(), (Log{ "set_parent A world", "set_parent B A", "draw_index B 0", "set_parent C world" }));
	const std::string group = "root_canvas" + std::to_string(root()->find_world_2d()->get_canvas().get_id());
	EXPECT_TRUE(a->is_in_group(group.c_str()));
	EXPECT_FALSE(b->is_in_group(group.c_str()));
	EXPECT_TRUE(c->is_in_group(group.c_str()));
	EXPECT_EQ(c->get_canvas(), root()->find_world_2d()->get_canvas());

	// A hidden upper item does not hide an item below a plain node.
	a->hide();
	EXPECT_FALSE(b->is_visible_in_tree());
	EXPECT_TRUE(c->is_visible_in_tree());

	// The raise runs once per flush, in tree order.
	frame();
	Log raised;
	for (const std::string &l : take_vs()) {
		if (l.rfind("draw_index", 0) == 0) {
			raised.push_back(l);
		}
	}
	EXPECT_EQ(raised, (Log{ "draw_index A 0", "draw_index C 1" }));

	CanvasLayer *l = layer("L");
	TestItem *d = item("D");
	TestItem *e = item("E");
	l->add_child(d);
	d->add_child(e);
	root()->add_child(l);
	EXPECT_EQ(d->get_canvas_layer(), 1);
	EXPECT_EQ(e->get_canvas_layer_instance_id(), l->get_instance_id());
	EXPECT_EQ(d->get_canvas(), l->get_canvas());
	Log entered = take_vs();
	EXPECT_NE(std::find(entered.begin(), entered.end(), "set_parent D L"), entered.end());
	EXPECT_NE(std::find(entered.begin(), entered.end(), "set_parent E D"), entered.end());

	root()->remove_child(l);
	EXPECT_EQ(d->get_canvas_layer(), 0);
	entered = take_vs();
	EXPECT_NE(std::find(entered.begin(), entered.end(), "set_parent D -"), entered.end());
	EXPECT_FALSE(d->is_in_group(("root_canvas" + std::to_string(l->get_canvas().get_id())).c_str()));
	memdelete(l);
}

TEST_F(CanvasItemTest, MovingRootItemsKeepsTreeOrderWithGrowingIndices) {
	TestItem *a = item("A");
	TestItem *b = item("B");
	TestItem *c = item("C");
	root()->add_child(a);
	root()->add_child(b);
	root()->add_child(c);
	frame();
	take_vs();
	root()->move_child(c, 0);
	frame();
	Log raised;
	for (const std::string &l : take_vs()) {
		if (l.rfind("draw_index", 0) == 0) {
			raised.push_back(l);
		}
	}
	EXPECT_EQ(raised, (Log{ "draw_index C 3", "draw_index A 4", "draw_index B 5" }));

	// Child items take their index among their parent's children at once.
	TestItem *x = item("X");
	TestItem *y = item("Y");
	a->add_child(x);
	a->add_child(y);
	take_vs();
	a->move_child(y, 0);
	EXPECT_EQ(take_vs(), (Log{ "draw_index Y 0", "draw_index X 1" }));
}

// --- redraw ---

TEST_F(CanvasItemTest, RedrawsOncePerFlushWithFirstVisibilityNotification) {
	TestItem *a = item("A");
	a->listen();
	a->update();
	EXPECT_TRUE(take_log().empty());
	int draws = 0;
	a->on_draw = [&](TestItem *p_item) {
		draws++;
		EXPECT_TRUE(p_item->is_drawing());
		EXPECT_EQ(CanvasItem::get_current_item_drawn(), p_item);
		p_item->update(); // dropped: the redraw is still queued
	};
	root()->add_child(a);
	a->update();
	a->update();
	EXPECT_EQ(take_log(), (Log{ "A enter_canvas" }));
	take_vs();
	MessageQueue::get_singleton()->flush();
	// The signal goes out before the subclass sees the notification.
	EXPECT_EQ(take_log(), (Log{ "A sig:visibility_changed", "A visibility", "A draw", "A sig:draw" }));
	EXPECT_EQ(take_vs(), (Log{ "clear A" }));
	EXPECT_EQ(draws, 1);
	EXPECT_FALSE(a->is_drawing());
	EXPECT_EQ(CanvasItem::get_current_item_drawn(), nullptr);

	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(draws, 1);
	a->update();
	frame();
	EXPECT_EQ(draws, 2);
	EXPECT_EQ(take_log(), (Log{ "A draw", "A sig:draw", "A xform" }));

	// A size change redraws; a move only signals.
	a->rect_changed(false);
	frame();
	EXPECT_EQ(draws, 2);
	a->rect_changed(true);
	frame();
	EXPECT_EQ(draws, 3);
	EXPECT_EQ(take_log(), (Log{ "A sig:item_rect_changed", "A sig:item_rect_changed", "A draw", "A sig:draw" }));
}

TEST_F(CanvasItemTest, ScriptDrawRunsAfterTheSignal) {
	Ref<SceneTestScript> script;
	script.instance();
	script->methods["_draw"] = [](const Variant **, int, Variant::CallError &) {
		item_log().push_back("script _draw");
		return Variant();
	};
	TestItem *a = item("A");
	a->listen();
	a->set_script(RefPtr(script));
	root()->add_child(a);
	frame();
	Log log = take_log();
	log.erase(std::remove(log.begin(), log.end(), "A xform"), log.end());
	ASSERT_GE(log.size(), 3u);
	EXPECT_EQ(Log(log.end() - 3, log.end()), (Log{ "A draw", "A sig:draw", "script _draw" }));
}

TEST_F(CanvasItemTest, HiddenItemsAreClearedAndNotDrawn) {
	TestItem *a = item("A");
	TestItem *b = item("B");
	a->add_child(b);
	a->hide();
	root()->add_child(a);
	take_vs();
	take_log();
	frame();
	EXPECT_EQ(take_log(), (Log{ "B xform", "A xform" }));
	Log cleared;
	for (const std::string &l : take_vs()) {
		if (l.rfind("clear", 0) == 0) {
			cleared.push_back(l);
		}
	}
	EXPECT_EQ(cleared, (Log{ "clear A", "clear B" }));

	// Shown later: one visibility notification each, from the propagation.
	a->show();
	frame();
	EXPECT_EQ(take_log(), (Log{ "A visibility", "B visibility", "A draw", "B draw" }));
}

// --- visibility ---

TEST_F(CanvasItemTest, HidePropagatesDepthFirstSkippingHiddenAndTopLevel) {
	TestItem *a = item("A");
	TestItem *b = item("B");
	TestItem *b1 = item("B1");
	TestItem *c = item("C");
	TestItem *c1 = item("C1");
	TestItem *t = item("T");
	TestItem *d = item("D");
	a->add_child(b);
	b->add_child(b1);
	a->add_child(c);
	c->add_child(c1);
	a->add_child(t);
	a->add_child(d);
	c->hide();
	t->set_as_toplevel(true);
	root()->add_child(a);
	frame();
	take_log();
	for (TestItem *i : { a, b, b1, c, c1, t, d }) {
		i->listen();
	}
	take_vs();
	a->hide();
	EXPECT_EQ(take_log(), (Log{ "A sig:visibility_changed", "A visibility", "A sig:hide", "B sig:visibility_changed", "B visibility", "B sig:hide", "B1 sig:visibility_changed", "B1 visibility", "B1 sig:hide", "D sig:visibility_changed", "D visibility", "D sig:hide" }));
	EXPECT_EQ(take_vs(), (Log{ "set_visible A 0" }));
	EXPECT_TRUE(t->is_visible_in_tree());
	EXPECT_FALSE(c1->is_visible_in_tree());

	// The same value again: nothing.
	a->hide();
	EXPECT_TRUE(take_log().empty());
	EXPECT_TRUE(take_vs().empty());

	// Outside the tree only the flag and the server object change.
	TestItem *o = item("O");
	o->listen();
	o->hide();
	EXPECT_TRUE(take_log().empty());
	EXPECT_EQ(take_vs(), (Log{ "set_visible O 0" }));
	memdelete(o);
}

TEST_F(CanvasItemTest, CanvasLayerVisibilityReachesRootItems) {
	CanvasLayer *l = layer("L");
	TestItem *a = item("A");
	TestItem *b = item("B");
	TestItem *h = item("H");
	l->add_child(a);
	a->add_child(b);
	l->add_child(h);
	h->hide();
	root()->add_child(l);
	frame();
	take_log();
	take_vs();
	// The layer reaches its root items through a deferred group call.
	l->hide();
	EXPECT_FALSE(a->is_visible_in_tree());
	EXPECT_TRUE(take_log().empty());
	MessageQueue::get_singleton()->flush();
	EXPECT_FALSE(b->is_visible_in_tree());
	EXPECT_EQ(take_log(), (Log{ "A visibility", "B visibility", "H visibility" }));
	EXPECT_EQ(take_vs(), (Log{ "set_visible A 0", "set_visible H 0" }));
	// A queued redraw of an item in a hidden layer only clears.
	a->update();
	frame();
	EXPECT_TRUE(take_log().empty());
	EXPECT_EQ(take_vs(), (Log{ "clear A" }));
	l->show();
	EXPECT_TRUE(a->is_visible_in_tree());
	EXPECT_FALSE(h->is_visible_in_tree());
	frame();
	EXPECT_EQ(take_vs(), (Log{ "set_visible A 1", "set_visible H 0", "clear A", "clear B" }));
	EXPECT_EQ(take_log(), (Log{ "A visibility", "B visibility", "H visibility", "A draw", "B draw" }));
}

// --- transforms ---

TEST_F(CanvasItemTest, GlobalTransformsComposeAndTopLevelStandsAlone) {
	TestItem *a = item("A");
	TestItem *b = item("B");
	TestItem *t = item("T");
	a->add_child(b);
	b->add_child(t);
	a->set_xform(Transform2D(0, Vector2(10, 0)));
	b->set_xform(Transform2D(Math_PI / 2, Vector2(0, 5)));
	t->set_xform(Transform2D(0, Vector2(1, 1)));
	t->set_as_toplevel(true);
	{
		ErrorCapture errors;
		EXPECT_EQ(b->get_global_transform(), b->get_transform());
		EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"!is_inside_tree()\" is true. Returned: get_transform()" }));
		EXPECT_EQ(errors.last().file, "scene/2d/canvas_item.cpp");
	}
	root()->add_child(a);
	EXPECT_EQ(b->get_global_transform(), a->get_transform() * b->get_transform());
	EXPECT_TRUE(b->get_global_transform().elements[2].is_equal_approx(Vector2(10, 5)));
	EXPECT_EQ(t->get_global_transform(), t->get_transform());
	EXPECT_EQ(t->get_parent_item(), nullptr);
	EXPECT_EQ(b->get_parent_item(), a);
	EXPECT_EQ(t->get_toplevel(), t);
	EXPECT_EQ(b->get_toplevel(), a);

	a->set_xform(Transform2D(0, Vector2(20, 0)));
	EXPECT_TRUE(b->get_global_transform().elements[2].is_equal_approx(Vector2(20, 5)));

	// Canvas and viewport transforms.
	root()->set_canvas_transform(Transform2D(0, Vector2(3, 4)));
	EXPECT_EQ(b->get_canvas_transform(), Transform2D(0, Vector2(3, 4)));
	EXPECT_TRUE(b->get_global_transform_with_canvas().elements[2].is_equal_approx(Vector2(23, 9)));
	EXPECT_TRUE(b->make_canvas_position_local(Vector2(23, 9)).is_equal_approx(Vector2()));
	EXPECT_EQ(b->get_viewport_transform(), root()->get_final_transform() * Transform2D(0, Vector2(3, 4)));
}

TEST_F(CanvasItemTest, TransformNotificationsQueueOncePerFlush) {
	TestItem *a = item("A");
	TestItem *b = item("B");
	a->add_child(b);
	root()->add_child(a);
	// Everyone entering gets one at the next flush.
	tree->flush_transform_notifications();
	EXPECT_EQ(take_log(), (Log{ "A enter_canvas", "B enter_canvas", "B xform", "A xform" }));

	b->set_notify_transform(true);
	a->set_xform(Transform2D(0, Vector2(1, 0)));
	a->set_xform(Transform2D(0, Vector2(2, 0)));
	tree->flush_transform_notifications();
	EXPECT_EQ(take_log(), (Log{ "B xform" }));
	// Until the child reads its transform again, a move does not queue it.
	a->set_xform(Transform2D(0, Vector2(3, 0)));
	tree->flush_transform_notifications();
	EXPECT_TRUE(take_log().empty());
	b->get_global_transform();
	a->set_xform(Transform2D(0, Vector2(4, 0)));
	b->force_update_transform();
	EXPECT_EQ(take_log(), (Log{ "B xform" }));
	tree->flush_transform_notifications();
	EXPECT_TRUE(take_log().empty());
	b->force_update_transform();
	EXPECT_TRUE(take_log().empty());

	// Local notifications are sent at once; the block stops both kinds.
	a->set_notify_local_transform(true);
	a->set_xform(Transform2D());
	EXPECT_EQ(take_log(), (Log{ "A local_xform" }));
	a->set_block_transform_notify(true);
	a->set_xform(Transform2D(0, Vector2(5, 5)));
	EXPECT_TRUE(take_log().empty());

	TestItem *blocked = item("N");
	blocked->set_block_transform_notify(true);
	root()->add_child(blocked);
	tree->flush_transform_notifications();
	EXPECT_EQ(take_log(), (Log{ "N enter_canvas" }));
}

TEST_F(CanvasItemTest, SetAsTopLevelReentersTheCanvas) {
	TestItem *a = item("A");
	TestItem *b = item("B");
	a->add_child(b);
	root()->add_child(a);
	frame();
	take_log();
	take_vs();
	b->set_notify_local_transform(true);
	b->set_as_toplevel(true);
	EXPECT_EQ(take_log(), (Log{ "B exit_canvas", "B enter_canvas", "B local_xform" }));
	EXPECT_EQ(take_vs(), (Log{ "set_parent B -", "set_parent B world" }));
	EXPECT_TRUE(b->is_in_group(("root_canvas" + std::to_string(root()->find_world_2d()->get_canvas().get_id())).c_str()));
	frame();
	EXPECT_EQ(take_log(), (Log{ "B draw" }));

	// Outside the tree only the flag changes.
	TestItem *o = item("O");
	o->set_as_toplevel(true);
	EXPECT_TRUE(o->is_set_as_toplevel());
	EXPECT_TRUE(take_log().empty());
	memdelete(o);
}

// --- appearance ---

TEST_F(CanvasItemTest, AppearanceSettersPushChangesOnly) {
	TestItem *a = item("A");
	a->set_modulate(Color(1, 1, 1, 1));
	a->set_self_modulate(Color(1, 1, 1, 1));
	a->set_light_mask(1);
	a->set_draw_behind_parent(false);
	EXPECT_TRUE(take_vs().empty());
	a->set_modulate(Color(0.5, 1, 1, 1));
	a->set_self_modulate(Color(1, 0.5, 1, 1));
	a->set_light_mask(6);
	a->set_draw_behind_parent(true);
	EXPECT_EQ(take_vs(), (Log{ "modulate A [0.5,1,1,1]", "self_modulate A [1,0.5,1,1]", "light_mask A 6", "behind A 1" }));

	// The material and the parent-material flag are pushed every time.
	a->set_material(Ref<Resource>());
	a->set_material(Ref<Resource>());
	a->set_use_parent_material(false);
	a->set_use_parent_material(false);
	EXPECT_EQ(take_vs(), (Log{ "material A -", "material A -", "use_parent_material A 0", "use_parent_material A 0" }));
	memdelete(a);
}

// --- failures outside the tree ---

TEST_F(CanvasItemTest, QueriesOutsideTheTreeReportAndReturnNeutralValues) {
	TestItem *a = item("A");
	ErrorCapture errors;
	EXPECT_EQ(a->get_canvas_transform(), Transform2D());
	EXPECT_EQ(a->get_viewport_transform(), Transform2D());
	EXPECT_EQ(a->get_viewport_rect(), Rect2());
	EXPECT_EQ(a->get_canvas(), RID());
	EXPECT_EQ(a->get_viewport_rid(), RID());
	EXPECT_TRUE(a->get_world_2d().is_null());
	EXPECT_EQ(a->make_canvas_position_local(Vector2(3, 4)), Vector2(3, 4));
	EXPECT_TRUE(a->make_input_local(Ref<InputEvent>()).is_null());
	Ref<InputEventKey> key;
	key.instance();
	EXPECT_EQ(a->make_input_local(key), key);
	EXPECT_EQ(a->get_global_mouse_position(), Vector2());
	EXPECT_EQ(a->get_local_mouse_position(), Vector2());
	a->force_update_transform();
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"!is_inside_tree()\" is true. Returned: Transform2D()",
	                               "Condition \"!is_inside_tree()\" is true. Returned: Transform2D()",
	                               "Condition \"!is_inside_tree()\" is true. Returned: Rect2()",
	                               "Condition \"!is_inside_tree()\" is true. Returned: RID()",
	                               "Condition \"!is_inside_tree()\" is true. Returned: RID()",
	                               "Condition \"!is_inside_tree()\" is true. Returned: Ref<World2D>()",
	                               "Condition \"!is_inside_tree()\" is true. Returned: screen_point",
	                               "Condition \"p_event.is_null()\" is true. Returned: p_event",
	                               "Condition \"!is_inside_tree()\" is true. Returned: p_event",
	                               "Condition \"!get_viewport()\" is true. Returned: Vector2()",
	                               "Condition \"!get_viewport()\" is true. Returned: Vector2()",
	                               OUTSIDE_TREE,
	                           }));
	// update() outside the tree does nothing, yet the item draws on entering.
	a->update();
	root()->add_child(a);
	frame();
	Log log = take_log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "A draw"), 1);

	// Inside, a positioned event is mapped into the item's space.
	a->set_xform(Transform2D(0, Vector2(10, 10)));
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_position(Vector2(15, 12));
	Ref<InputEventMouseButton> local = a->make_input_local(mb);
	EXPECT_EQ(local->get_position(), Vector2(5, 2));
	EXPECT_EQ(a->make_input_local(key), key);
	EXPECT_EQ(a->get_world_2d(), root()->find_world_2d());
	EXPECT_EQ(a->get_viewport_rid(), root()->get_viewport_rid());
}

TEST_F(CanvasItemTest, EditorDefaults) {
	TestItem *a = item("A");
	a->set_xform(Transform2D(0, Vector2(4, 5)));
	EXPECT_TRUE(a->_edit_is_selected_on_click(Vector2(1, 1), 2.0));
	EXPECT_FALSE(a->_edit_is_selected_on_click(Vector2(2, 0), 2.0));
	EXPECT_EQ(a->_edit_get_transform(), Transform2D(0, Vector2(4, 5)));
	EXPECT_TRUE(a->_edit_get_state().empty());
	memdelete(a);
}

// --- the viewport's redraw request ---

TEST_F(CanvasItemTest, ViewportRedrawsItemsButNotThoseOfNestedViewports) {
	TestItem *a = item("A");
	Viewport *inner = memnew(Viewport);
	TestItem *b = item("B");
	inner->add_child(b);
	root()->add_child(a);
	root()->add_child(inner);
	frame();
	take_log();
	root()->update_canvas_items();
	frame();
	EXPECT_EQ(take_log(), (Log{ "A draw" }));
}

} // namespace
