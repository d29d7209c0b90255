#include "tests/scene/gui/control_fixture.h"

#include <cmath>

// --- anchors, margins and the rectangle ---

TEST_F(ControlTest, AnchorsAndMarginsFollowTheParentAtOnce) {
	TestControl *parent = sized_parent(Size2(200, 100));
	TestControl *child = make("Child", parent);
	child->listen();
	child->set_anchor(MARGIN_RIGHT, 1, true);
	child->set_anchor(MARGIN_BOTTOM, 1, true);
	child->set_begin(Point2(10, 10));
	child->set_end(Point2(-10, -10));
	EXPECT_EQ(text(child->get_rect()), "10, 10, 180, 80");

	take_log();
	parent->set_size(Size2(300, 100));
	EXPECT_EQ(text(child->get_rect()), "10, 10, 280, 80");
	// The child hears of its new size once, inside the parent's change.
	const Log log = take_log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "Child sig:resized"), 1);
	EXPECT_EQ(std::count(log.begin(), log.end(), "Child resized"), 1);
}

TEST_F(ControlTest, RootControlFollowsTheViewportSize) {
	TestControl *c = make("Root", root());
	c->set_anchors_and_margins_preset(Control::PRESET_WIDE);
	EXPECT_EQ(text(c->get_rect()), "0, 0, 800, 600");
	EXPECT_EQ(c->get_parent_control(), nullptr);
	root()->set_size(Size2(320, 200));
	EXPECT_EQ(text(c->get_rect()), "0, 0, 320, 200");
}

TEST_F(ControlTest, SizeChangedSendsResizedThenRectSignalThenTransform) {
	TestControl *c = make("C", root());
	c->listen();
	c->set_notify_local_transform(true);
	take_log();
	c->set_margin(MARGIN_RIGHT, 50);
	// Control emits the signal before a subclass hears the notification.
	EXPECT_EQ(take_log(), (Log{ "C sig:resized", "C resized", "C sig:item_rect_changed", "C local_xform" }));

	// A move alone hands the transform to the server at once, without a
	// redraw.
	const int calls = vs->transform_calls[c->get_canvas_item().get_id()];
	c->set_position(Point2(5, 7));
	EXPECT_EQ(take_log(), (Log{ "C sig:item_rect_changed", "C local_xform" }));
	EXPECT_EQ(vs->transform_calls[c->get_canvas_item().get_id()], calls + 1);
	EXPECT_EQ(text(vs->transforms[c->get_canvas_item().get_id()].get_origin()), "5, 7");

	// Nothing changed: nothing is sent.
	c->set_position(Point2(5, 7));
	EXPECT_TRUE(take_log().empty());
}

TEST_F(ControlTest, GrowDirectionsPlaceTheMinimumSize) {
	struct Case {
		Control::GrowDirection dir;
		const char *rect;
	} cases[] = {
		{ Control::GROW_DIRECTION_END, "50, 0, 40, 30" },
		{ Control::GROW_DIRECTION_BEGIN, "20, 0, 40, 30" },
		{ Control::GROW_DIRECTION_BOTH, "35, 0, 40, 30" },
	};
	for (const Case &k : cases) {
		TestControl *c = make("C", root());
		c->set_own_minimum(Size2(40, 30));
		c->set_begin(Point2(50, 0));
		c->set_end(Point2(60, 10));
		c->set_h_grow_direction(k.dir);
		EXPECT_EQ(text(c->get_rect()), k.rect) << k.dir;
		memdelete(c);
	}

	// Both ways on both axes keeps the centre of the anchored rectangle.
	TestControl *c = make("Centred", root());
	c->set_own_minimum(Size2(40, 30));
	c->set_begin(Point2(100, 100));
	c->set_end(Point2(110, 110));
	c->set_h_grow_direction(Control::GROW_DIRECTION_BOTH);
	c->set_v_grow_direction(Control::GROW_DIRECTION_BOTH);
	EXPECT_EQ(text(c->get_rect()), "85, 90, 40, 30");

	ErrorCapture errors;
	c->set_h_grow_direction(Control::GrowDirection(3));
	EXPECT_EQ(errors.last().error, "Index (int)p_direction = 3 is out of bounds (3 = 3).");
	EXPECT_EQ(c->get_h_grow_direction(), Control::GROW_DIRECTION_BOTH);
	EXPECT_EQ(text(c->get_rect()), "85, 90, 40, 30");
}

TEST_F(ControlTest, SetAnchorKeepsEdgesOrPushesTheOpposite) {
	TestControl *parent = sized_parent(Size2(100, 100));
	TestControl *c = make("C", parent);
	c->set_anchor(MARGIN_RIGHT, 0.5);
	c->set_margin(MARGIN_LEFT, 10);
	const Rect2 before = c->get_rect();

	c->set_anchor(MARGIN_LEFT, 0.8);
	EXPECT_FLOAT_EQ(c->get_anchor(MARGIN_LEFT), 0.8f);
	EXPECT_FLOAT_EQ(c->get_anchor(MARGIN_RIGHT), 0.8f);
	EXPECT_FLOAT_EQ(c->get_margin(MARGIN_LEFT), -70);
	EXPECT_FLOAT_EQ(c->get_margin(MARGIN_RIGHT), -80);
	EXPECT_EQ(text(c->get_rect()), text(before));

	TestControl *d = make("D", parent);
	d->set_anchor(MARGIN_RIGHT, 0.5);
	d->set_anchor(MARGIN_LEFT, 0.8, false, false);
	EXPECT_FLOAT_EQ(d->get_anchor(MARGIN_LEFT), 0.5f);
	EXPECT_FLOAT_EQ(d->get_anchor(MARGIN_RIGHT), 0.5f);

	// The property setter keeps the margins: the edge moves with the anchor.
	TestControl *e = make("E", parent);
	e->set("anchor_right", 1.0);
	EXPECT_FLOAT_EQ(e->get_margin(MARGIN_RIGHT), 0);
	EXPECT_EQ(text(e->get_rect()), "0, 0, 100, 0");

	// set_anchor_and_margin does not push the opposite anchor.
	TestControl *f = make("F", parent);
	f->set_anchor_and_margin(MARGIN_LEFT, 0.5, 10);
	EXPECT_FLOAT_EQ(f->get_anchor(MARGIN_LEFT), 0.0f);
	EXPECT_FLOAT_EQ(f->get_margin(MARGIN_LEFT), 10);
}

TEST_F(ControlTest, SideIndexErrorsChangeNothing) {
	TestControl *c = make("C", root());
	ErrorCapture errors;
	c->set_anchor(Margin(4), 1);
	c->set_margin(Margin(-1), 1);
	EXPECT_EQ(c->get_anchor(Margin(4)), 0);
	EXPECT_EQ(c->get_margin(Margin(4)), 0);
	c->set_anchor_and_margin(Margin(4), 1, 2);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Index (int)p_margin = 4 is out of bounds (4 = 4).", "" },
	                             { "Index (int)p_margin = -1 is out of bounds (4 = 4).", "" },
	                             { "Index int(p_margin) = 4 is out of bounds (4 = 4).", "" },
	                             { "Index (int)p_margin = 4 is out of bounds (4 = 4).", "" },
	                             { "Index (int)p_margin = 4 is out of bounds (4 = 4).", "" },
	                             { "Index (int)p_margin = 4 is out of bounds (4 = 4).", "" },
	                         }));
	EXPECT_EQ(text(c->get_rect()), "0, 0, 0, 0");
}

TEST_F(ControlTest, OutsideTheTreeMarginsAreTheEdgesUntilEntering) {
	TestControl *parent = sized_parent(Size2(200, 100));
	take_log();
	TestControl *c = make("C");
	c->listen();
	c->set_anchor(MARGIN_RIGHT, 1, true);
	c->set_margin(MARGIN_LEFT, 10);
	c->set_margin(MARGIN_RIGHT, 50);
	EXPECT_EQ(text(c->get_rect()), "10, 0, 40, 0");
	EXPECT_TRUE(take_log().empty());
	parent->add_child(c);
	EXPECT_EQ(text(c->get_rect()), "10, 0, 240, 0");
}

TEST_F(ControlTest, ZeroSizedParentHasNoAnchorsForARectangle) {
	ErrorCapture errors;
	TestControl *c = make("C");
	c->set_position(Point2(5, 5), true);
	EXPECT_EQ(errors.last().error, "Condition \"parent_rect_size.x == 0.0\" is true.");
	EXPECT_EQ(text(c->get_rect()), "0, 0, 0, 0");
	memdelete(c);

	TestControl *parent = sized_parent(Size2(100, 0));
	TestControl *d = make("D", parent);
	errors.clear();
	d->set_size(Size2(30, 30), true);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"parent_rect_size.y == 0.0\" is true.", "" } }));
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(std::isfinite(d->get_anchor(Margin(i))));
		EXPECT_EQ(d->get_anchor(Margin(i)), 0);
	}
	EXPECT_EQ(text(d->get_rect()), "0, 0, 0, 0");

	// With an extent, keep_margins moves the anchors instead.
	parent->set_size(Size2(100, 50));
	d->set_position(Point2(50, 25), true);
	EXPECT_FLOAT_EQ(d->get_anchor(MARGIN_LEFT), 0.5f);
	EXPECT_FLOAT_EQ(d->get_anchor(MARGIN_TOP), 0.5f);
	EXPECT_EQ(text(d->get_rect()), "50, 25, 0, 0");
}

TEST_F(ControlTest, SetSizeRaisesToTheMinimumBeforePlacing) {
	TestControl *c = make("C", root());
	c->set_own_minimum(Size2(20, 8));
	c->set_h_grow_direction(Control::GROW_DIRECTION_BEGIN);
	c->set_position(Point2(30, 30));
	c->set_size(Size2(5, 5));
	EXPECT_FLOAT_EQ(c->get_margin(MARGIN_RIGHT), 50);
	EXPECT_FLOAT_EQ(c->get_margin(MARGIN_BOTTOM), 38);
	EXPECT_EQ(text(c->get_rect()), "30, 30, 20, 8");
}

TEST_F(ControlTest, GlobalPositionUnderATransformedItem) {
	PlainItem *item = make<PlainItem>("Item", root());
	item->set_xform(Transform2D(2, 0, 0, 2, 100, 50));
	TestControl *c = make("C", item);
	c->set_global_position(Point2(120, 70));
	EXPECT_EQ(text(c->get_position()), "10, 10");

	// A flattened parent has no inverse: refused, nothing moves.
	item->set_xform(Transform2D(Vector2(1, 0), Vector2(0, 0), Vector2()));
	ErrorCapture errors;
	c->set_global_position(Point2(1, 1));
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"parent_xform.basis_determinant() == 0\" is true.", "" } }));
	EXPECT_EQ(text(c->get_position()), "10, 10");
}

TEST_F(ControlTest, ControlUnderAPlainItemListensToItsRectSignal) {
	TestControl *outer = sized_parent(Size2(300, 300));
	PlainItem *item = make<PlainItem>("Item", outer);
	TestControl *c = make("C", item);
	c->listen();
	// The plain item's anchorable rectangle is empty: margins alone place.
	c->set_anchors_and_margins_preset(Control::PRESET_WIDE, Control::PRESET_MODE_MINSIZE, 0);
	EXPECT_EQ(c->get_parent_control(), nullptr);
	EXPECT_EQ(text(c->get_rect()), "0, 0, 0, 0");
	EXPECT_TRUE(item->is_connected("item_rect_changed", c, "_size_changed"));
	EXPECT_FALSE(root()->is_connected("size_changed", c, "_size_changed"));

	item->remove_child(c);
	EXPECT_FALSE(item->is_connected("item_rect_changed", c, "_size_changed"));
	memdelete(c);
}

TEST_F(ControlTest, RotationScaleAndPivot) {
	TestControl *c = make("C", root());
	c->set_rotation_degrees(90);
	EXPECT_EQ(c->get_rotation(), 90 * 0.017453292f);
	c->set_rotation(0.5);
	EXPECT_EQ(c->get_rotation_degrees(), 0.5f * 57.29578f);

	c->set_scale(Vector2(0, 2));
	EXPECT_EQ(text(c->get_scale()), "0.00001, 2");

	// The pivot is the fixed point of rotation and scale.
	c->set_position(Point2(10, 20));
	c->set_rotation_degrees(90);
	c->set_scale(Vector2(2, 2));
	c->set_pivot_offset(Vector2(5, 5));
	const Transform2D xf = c->get_transform();
	const Vector2 fixed = xf.xform(Vector2(5, 5));
	EXPECT_NEAR(fixed.x, 15, 1e-4);
	EXPECT_NEAR(fixed.y, 25, 1e-4);
	const Vector2 right = xf.xform(Vector2(6, 5));
	EXPECT_NEAR(right.x, 15, 1e-4);
	EXPECT_NEAR(right.y, 27, 1e-4);
}

TEST_F(ControlTest, PixelSnappingRoundsTheOriginOnlyAtMultiplesOf45Degrees) {
	struct Case {
		float degrees;
		bool snap;
		Vector2 expected;
	} cases[] = {
		{ 45, true, Vector2(11, -3) },
		{ 30, true, Vector2(10.5, -2.5) },
		{ 45, false, Vector2(10.5, -2.5) },
	};
	for (const Case &k : cases) {
		root()->set_snap_controls_to_pixels(k.snap);
		TestControl *c = make("C", root());
		c->set_rotation_degrees(k.degrees);
		c->set_position(Point2(10.5, -2.5));
		frame();
		const Vector2 origin = vs->transforms[c->get_canvas_item().get_id()].get_origin();
		EXPECT_FLOAT_EQ(origin.x, k.expected.x) << k.degrees << " " << k.snap;
		EXPECT_FLOAT_EQ(origin.y, k.expected.y) << k.degrees << " " << k.snap;
		memdelete(c);
	}
}

TEST_F(ControlTest, DrawHandsTheCustomRectAndClipToTheServer) {
	TestControl *c = make("C", root());
	c->set_size(Size2(30, 40));
	c->set_clip_contents(true);
	frame();
	const uint32_t id = c->get_canvas_item().get_id();
	EXPECT_TRUE(vs->clips[id]);
	EXPECT_TRUE(vs->custom_rects[id].first);
	EXPECT_EQ(text(vs->custom_rects[id].second), "0, 0, 30, 40");

	c->set_disable_visibility_clip(true);
	c->set_clip_contents(false);
	frame();
	EXPECT_FALSE(vs->clips[id]);
	EXPECT_FALSE(vs->custom_rects[id].first);
}

// --- minimum size ---

TEST_F(ControlTest, CombinedMinimumSizeIsThePerAxisMaximum) {
	TestControl *c = make("C", root());
	c->own_minimum = Size2(20, 30);
	c->set_custom_minimum_size(Size2(50, 0));
	EXPECT_EQ(text(c->get_combined_minimum_size()), "50, 30");
	frame();
	EXPECT_EQ(text(c->get_size()), "50, 30");
}

TEST_F(ControlTest, CustomMinimumSizeIgnoresNaNAndTheSameValue) {
	TestControl *c = make("C", root());
	c->listen();
	c->set_custom_minimum_size(Size2(10, 10));
	frame();
	take_log();
	ErrorCapture errors;
	c->set_custom_minimum_size(Size2(NAN, 10));
	c->set_custom_minimum_size(Size2(10, NAN));
	c->set_custom_minimum_size(Size2(10, 10));
	frame();
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(text(c->get_custom_minimum_size()), "10, 10");
	EXPECT_TRUE(take_log().empty());
}

TEST_F(ControlTest, MinimumSizeChangesCoalesceIntoOneEvaluation) {
	TestControl *parent = sized_parent(Size2(100, 100));
	TestControl *c = make("C", parent);
	c->listen();
	frame();
	take_log();

	c->set_own_minimum(Size2(30, 10));
	c->set_own_minimum(Size2(40, 10));
	frame();
	const Log log = take_log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "C sig:minimum_size_changed"), 1);
	EXPECT_EQ(std::count(log.begin(), log.end(), "C resized"), 1);
	EXPECT_EQ(text(c->get_size()), "40, 10");

	// Back where it was announced last: nothing is emitted or placed.
	c->set_own_minimum(Size2(50, 10));
	c->set_own_minimum(Size2(40, 10));
	frame();
	EXPECT_TRUE(take_log().empty());
}

TEST_F(ControlTest, MinimumSizeStaleMarksClimbTheParents) {
	TestControl *a = make("A", root());
	TestControl *b = make("B", a);
	TestControl *c = make("C", b);
	frame();
	a->get_combined_minimum_size();
	b->get_combined_minimum_size();
	const int a_queries = a->minimum_queries;
	const int b_queries = b->minimum_queries;
	c->set_own_minimum(Size2(5, 5));
	// Each level asks its own minimum size again on the next read.
	a->get_combined_minimum_size();
	b->get_combined_minimum_size();
	EXPECT_EQ(a->minimum_queries, a_queries + 1);
	EXPECT_EQ(b->minimum_queries, b_queries + 1);
}

TEST_F(ControlTest, MinimumSizeOutsideTheTreeWaitsForEntering) {
	TestControl *c = make("C");
	EXPECT_EQ(text(c->get_combined_minimum_size()), "0, 0");
	c->set_custom_minimum_size(Size2(100, 0));
	EXPECT_EQ(text(c->get_combined_minimum_size()), "0, 0");
	root()->add_child(c);
	EXPECT_EQ(text(c->get_combined_minimum_size()), "100, 0");
	EXPECT_EQ(text(c->get_size()), "100, 0");
}

TEST_F(ControlTest, BlockedMinimumSizeAdjustKeepsTheCache) {
	TestControl *c = make("C", root());
	c->set_own_minimum(Size2(10, 10));
	frame();
	c->set_block_minimum_size_adjust(true);
	c->set_own_minimum(Size2(30, 30));
	EXPECT_EQ(text(c->get_combined_minimum_size()), "10, 10");
	c->set_block_minimum_size_adjust(false);
	c->minimum_size_changed();
	EXPECT_EQ(text(c->get_combined_minimum_size()), "30, 30");
}

TEST_F(ControlTest, HiddenControlEvaluatesWhenShown) {
	TestControl *c = make("C", root());
	c->listen();
	c->hide();
	frame();
	take_log();
	c->set_own_minimum(Size2(25, 5));
	frame();
	EXPECT_TRUE(take_log().empty());
	c->show();
	// Evaluated at once by the visibility change, not deferred.
	const Log log = take_log();
	EXPECT_EQ(std::count(log.begin(), log.end(), "C sig:minimum_size_changed"), 1);
	EXPECT_EQ(text(c->get_size()), "25, 5");
}

TEST_F(ControlTest, SizeFlagsAndStretchRatioSignalOnChangeOnly) {
	TestControl *c = make("C", root());
	c->listen();
	c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	c->set_v_size_flags(Control::SIZE_SHRINK_END);
	c->set_stretch_ratio(2);
	c->set_stretch_ratio(2);
	EXPECT_EQ(take_log(), (Log{ "C sig:size_flags_changed", "C sig:size_flags_changed", "C sig:size_flags_changed" }));
}

TEST_F(ControlTest, ScriptAnswersTheOwnMinimumSize) {
	Ref<SceneTestScript> script;
	script.instance();
	script->methods["_get_minimum_size"] = [](const Variant **, int, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		return Variant(Vector2(12, 34));
	};
	Control *c = memnew(Control);
	root()->add_child(c);
	EXPECT_EQ(text(c->get_minimum_size()), "0, 0");
	c->set_script(RefPtr(script));
	EXPECT_EQ(text(c->get_minimum_size()), "12, 34");
	// Called by name from a script, the override of a subclass answers.
	TestControl *t = make("T", root());
	t->own_minimum = Size2(7, 8);
	EXPECT_EQ(text(Vector2(t->call("get_minimum_size"))), "7, 8");
}

// --- notifications and the tree ---

TEST_F(ControlTest, NotificationsEmitTheirSignals) {
	TestControl *c = make("C", root());
	c->listen();
	frame();
	take_log();
	c->notification(Control::NOTIFICATION_FOCUS_ENTER);
	c->notification(Control::NOTIFICATION_MOUSE_ENTER);
	c->notification(Control::NOTIFICATION_MOUSE_EXIT);
	c->notification(Control::NOTIFICATION_MODAL_CLOSE);
	c->notification(Control::NOTIFICATION_FOCUS_EXIT);
	c->notification(Control::NOTIFICATION_SCROLL_BEGIN);
	c->notification(Control::NOTIFICATION_SCROLL_END);
	frame();
	EXPECT_EQ(take_log(), (Log{ "C sig:focus_entered", "C sig:mouse_entered", "C sig:mouse_exited", "C sig:modal_closed", "C sig:focus_exited", "C draw" }));
}

TEST_F(ControlTest, ParentControlIsSetInTheCanvasOnly) {
	TestControl *a = make("A", root());
	TestControl *b = make("B", a);
	EXPECT_EQ(b->get_parent_control(), a);
	EXPECT_EQ(b->get_root_parent_control(), a);
	a->remove_child(b);
	EXPECT_EQ(b->get_parent_control(), nullptr);
	memdelete(b);

	TestControl *top = make("Top", a);
	top->set_as_toplevel(true);
	EXPECT_TRUE(top->is_toplevel_control());
	EXPECT_FALSE(root()->is_connected("size_changed", top, "_size_changed"));
	EXPECT_FALSE(a->is_connected("item_rect_changed", top, "_size_changed"));
	TestControl *inner = make("Inner", top);
	EXPECT_EQ(inner->get_root_parent_control(), top);
}

TEST_F(ControlTest, ModalNeedsASubwindowAndExclusiveNeedsAModal) {
	TestControl *c = make("C", root());
	ErrorCapture errors;
	c->show_modal();
	c->set_modal_exclusive(true);
	TestControl *outside = make("Outside");
	outside->show_modal();
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!data.SI\" is true.", "" },
	                             { "Parameter \"data.MI\" is null.", "Modal exclusive can be set only if the Control is already shown as modal." },
	                             { "Condition \"!is_inside_tree()\" is true.", "" },
	                         }));
	EXPECT_FALSE(c->is_window_modal_on_top());
	EXPECT_FALSE(outside->is_window_modal_on_top());
	memdelete(outside);
}

TEST_F(ControlTest, ConfigurationWarningOnIgnoredTooltip) {
	TestControl *c = make("C", root());
	c->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
	EXPECT_EQ(u8(c->get_configuration_warning()), "");
	c->set_tooltip("tip");
	EXPECT_EQ(u8(c->get_configuration_warning()), "The Hint Tooltip won't be displayed as the control's Mouse Filter is set to \"Ignore\". To solve this, set the Mouse Filter to \"Stop\" or \"Pass\".");

	Ref<SceneTestScript> script;
	script.instance();
	script->tool = true;
	script->methods["_get_configuration_warning"] = [](const Variant **, int, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		return Variant("base");
	};
	c->set_script(RefPtr(script));
	EXPECT_EQ(u8(c->get_configuration_warning()), "base\n\nThe Hint Tooltip won't be displayed as the control's Mouse Filter is set to \"Ignore\". To solve this, set the Mouse Filter to \"Stop\" or \"Pass\".");
}

TEST_F(ControlTest, FocusAndPointerSettersCheckTheirRange) {
	TestControl *c = make("C", root());
	ErrorCapture errors;
	c->set_focus_mode(Control::FocusMode(3));
	c->set_mouse_filter(Control::MouseFilter(3));
	c->set_default_cursor_shape(Control::CursorShape(17));
	c->set_focus_neighbour(Margin(4), NodePath("x"));
	EXPECT_EQ(text(c->get_focus_neighbour(Margin(4))), "");
	c->set_focus_mode(Control::FOCUS_NONE);
	c->grab_focus();
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Index (int)p_focus_mode = 3 is out of bounds (3 = 3).", "" },
	                             { "Index p_filter = 3 is out of bounds (3 = 3).", "" },
	                             { "Index int(p_shape) = 17 is out of bounds (CURSOR_MAX = 17).", "" },
	                             { "Index (int)p_margin = 4 is out of bounds (4 = 4).", "" },
	                             { "Index (int)p_margin = 4 is out of bounds (4 = 4).", "" },
	                             { "This control can't grab focus. Use set_focus_mode() to allow a control to get focus.", "" },
	                         }));
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);

	TestControl *outside = make("Outside");
	errors.clear();
	outside->grab_focus();
	outside->release_focus();
	EXPECT_EQ(outside->get_focus_owner(), nullptr);
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!is_inside_tree()\" is true.", "" },
	                             { "Condition \"!is_inside_tree()\" is true.", "" },
	                             { "Condition \"!is_inside_tree()\" is true. Returned: nullptr", "" },
	                         }));
	memdelete(outside);
}

// --- script interface ---

TEST_F(ControlTest, NewControlPropertyDefaults) {
	TestControl *c = make("C");
	struct Case {
		const char *property;
		const char *value;
	} cases[] = {
		{ "focus_mode", "0" },
		{ "mouse_filter", "0" },
		{ "mouse_default_cursor_shape", "0" },
		{ "size_flags_horizontal", "1" },
		{ "size_flags_vertical", "1" },
		{ "size_flags_stretch_ratio", "1" },
		{ "grow_horizontal", "1" },
		{ "grow_vertical", "1" },
		{ "rect_scale", "(1, 1)" },
		{ "rect_min_size", "(0, 0)" },
		{ "rect_rotation", "0" },
		{ "input_pass_on_modal_close_click", "True" },
		{ "rect_clip_content", "False" },
		{ "anchor_left", "0" },
		{ "margin_bottom", "0" },
		{ "hint_tooltip", "" },
		{ "focus_next", "" },
		{ "focus_neighbour_top", "" },
	};
	for (const Case &k : cases) {
		bool valid = false;
		const Variant v = c->get(k.property, &valid);
		EXPECT_TRUE(valid) << k.property;
		EXPECT_EQ(text(v), k.value) << k.property;
	}
	// Margins read by name give the getter's float though stored as INT.
	c->set("margin_left", 2.5);
	EXPECT_EQ(c->get("margin_left").get_type(), Variant::REAL);
	EXPECT_EQ(text(c->get("margin_left")), "2.5");
	memdelete(c);
}

TEST_F(ControlTest, ConstantsAreFiledUnderTheirEnumerations) {
	struct Case {
		const char *constant;
		const char *enumeration;
		int value;
	} cases[] = {
		{ "FOCUS_ALL", "FocusMode", 2 },
		{ "NOTIFICATION_RESIZED", "", 40 },
		{ "NOTIFICATION_SCROLL_END", "", 48 },
		{ "CURSOR_HELP", "CursorShape", 16 },
		{ "PRESET_WIDE", "LayoutPreset", 15 },
		{ "PRESET_MODE_KEEP_SIZE", "LayoutPresetMode", 3 },
		{ "SIZE_SHRINK_END", "SizeFlags", 8 },
		{ "MOUSE_FILTER_IGNORE", "MouseFilter", 2 },
		{ "GROW_DIRECTION_BOTH", "GrowDirection", 2 },
		{ "ANCHOR_END", "Anchor", 1 },
	};
	for (const Case &k : cases) {
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Control", k.constant, &found), k.value) << k.constant;
		EXPECT_TRUE(found) << k.constant;
		EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("Control", k.constant)), k.enumeration) << k.constant;
	}
	for (const char *signal : { "resized", "gui_input", "mouse_entered", "mouse_exited", "focus_entered", "focus_exited", "size_flags_changed", "minimum_size_changed", "modal_closed" }) {
		EXPECT_TRUE(ClassDB::has_signal("Control", signal)) << signal;
	}
	EXPECT_EQ(u8(ClassDB::get_parent_class("Control")), "CanvasItem");
	EXPECT_EQ(u8(ClassDB::get_parent_class("Container")), "Control");
}

TEST_F(ControlTest, ScriptCallsUseTheBoundDefaults) {
	TestControl *parent = sized_parent(Size2(100, 100));
	TestControl *c = make("C", parent);
	// set_anchor from a script moves the margins with the anchor (keep_margin
	// false), unlike the property.
	c->call("set_anchor", MARGIN_RIGHT, 1.0);
	EXPECT_FLOAT_EQ(c->get_margin(MARGIN_RIGHT), -100);
	EXPECT_EQ(text(c->get_rect()), "0, 0, 0, 0");

	Variant::CallError ce;
	Variant a = 1, b = 1.0, d = false, e = true, f = 0;
	const Variant *five[] = { &a, &b, &d, &e, &f };
	c->call("set_anchor", five, 5, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	c->call("set_anchor", five, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);

	EXPECT_EQ(Color(c->call("get_color", "font_color")), Color(0, 0, 0, 1));
	EXPECT_EQ(text(c->call("get_tooltip")), "");
}

TEST_F(ControlTest, VariantGivesTheControlOfALiveObject) {
	TestControl *c = make("C");
	Variant v = c;
	EXPECT_EQ(v.operator Control *(), c);
	Node *n = named("Plain");
	Variant w = n;
	EXPECT_EQ(w.operator Control *(), nullptr);
	EXPECT_EQ(Variant(5).operator Control *(), nullptr);
	memdelete(c);
	EXPECT_EQ(v.operator Control *(), nullptr);
	memdelete(n);
}
