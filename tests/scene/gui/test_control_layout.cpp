#include "tests/scene/gui/control_fixture.h"

#include "core/engine.h"

// --- layout presets ---

namespace {

// Where a preset puts one axis: the anchors at each end, and the begin
// coordinate and length that result in a parent of extent `p_parent` for a
// control of length `p_length`, `p_margin` in from the parent's edges.
struct Axis {
	float begin_anchor;
	float end_anchor;
};

void expected_axis(const Axis &p_axis, float p_parent, float p_length, int p_margin, float &r_begin, float &r_length) {
	if (p_axis.begin_anchor != p_axis.end_anchor) {
		r_begin = p_margin;
		r_length = p_parent - 2 * p_margin;
	} else if (p_axis.begin_anchor == 0) {
		r_begin = p_margin;
		r_length = p_length;
	} else if (p_axis.begin_anchor == 1) {
		r_begin = p_parent - p_length - p_margin;
		r_length = p_length;
	} else {
		r_begin = p_parent * 0.5f - p_length * 0.5f;
		r_length = p_length;
	}
}

// Left, top, right, bottom anchors of each preset.
const float preset_anchors[16][4] = {
	{ 0, 0, 0, 0 }, { 1, 0, 1, 0 }, { 0, 1, 0, 1 }, { 1, 1, 1, 1 },
	{ 0, 0.5, 0, 0.5 }, { 0.5, 0, 0.5, 0 }, { 1, 0.5, 1, 0.5 }, { 0.5, 1, 0.5, 1 },
	{ 0.5, 0.5, 0.5, 0.5 }, { 0, 0, 0, 1 }, { 0, 0, 1, 0 }, { 1, 0, 1, 1 },
	{ 0, 1, 1, 1 }, { 0.5, 0, 0.5, 1 }, { 0, 0.5, 1, 0.5 }, { 0, 0, 1, 1 }
};

} // namespace

TEST_F(ControlTest, EveryPresetModeAndMarginPlacesTheRectangle) {
	TestControl *parent = sized_parent(Size2(300, 200));
	const Size2 own_min(40, 20);
	const Size2 current(60, 30);
	for (int preset = 0; preset < 16; preset++) {
		for (int mode = 0; mode < 4; mode++) {
			for (int margin : { 0, 8 }) {
				TestControl *c = make("C", parent);
				c->own_minimum = own_min;
				c->set_size(current);
				c->set_anchors_and_margins_preset(Control::LayoutPreset(preset), Control::LayoutPresetMode(mode), margin);

				for (int side = 0; side < 4; side++) {
					EXPECT_EQ(c->get_anchor(Margin(side)), preset_anchors[preset][side]) << preset << " " << side;
				}
				const float w = (mode == Control::PRESET_MODE_KEEP_WIDTH || mode == Control::PRESET_MODE_KEEP_SIZE) ? current.x : own_min.x;
				const float h = (mode == Control::PRESET_MODE_KEEP_HEIGHT || mode == Control::PRESET_MODE_KEEP_SIZE) ? current.y : own_min.y;
				Rect2 expected;
				expected_axis({ preset_anchors[preset][0], preset_anchors[preset][2] }, 300, w, margin, expected.position.x, expected.size.x);
				expected_axis({ preset_anchors[preset][1], preset_anchors[preset][3] }, 200, h, margin, expected.position.y, expected.size.y);
				EXPECT_EQ(text(c->get_rect()), text(expected)) << "preset " << preset << " mode " << mode << " margin " << margin;

				// The rectangle keeps its place as the parent grows by the
				// preset's anchors: it stays margin pixels from the edges.
				parent->set_size(Size2(400, 300));
				Rect2 grown;
				expected_axis({ preset_anchors[preset][0], preset_anchors[preset][2] }, 400, w, margin, grown.position.x, grown.size.x);
				expected_axis({ preset_anchors[preset][1], preset_anchors[preset][3] }, 300, h, margin, grown.position.y, grown.size.y);
				EXPECT_EQ(text(c->get_rect()), text(grown)) << "grown: preset " << preset << " mode " << mode << " margin " << margin;
				parent->set_size(Size2(300, 200));
				memdelete(c);
			}
		}
	}
}

TEST_F(ControlTest, MarginsPresetUsesTheCurrentAnchors) {
	TestControl *parent = sized_parent(Size2(300, 200));
	TestControl *c = make("C", parent);
	c->set_anchors_preset(Control::PRESET_BOTTOM_RIGHT);
	c->set_size(Size2(30, 20));
	c->set_margins_preset(Control::PRESET_BOTTOM_RIGHT, Control::PRESET_MODE_KEEP_SIZE, 4);
	EXPECT_EQ(text(Rect2(c->get_begin(), c->get_end())), "-34, -24, -4, -4");

	// Anchors left at the top-left corner: other margins, the same place.
	TestControl *d = make("D", parent);
	d->set_size(Size2(30, 20));
	d->set_margins_preset(Control::PRESET_BOTTOM_RIGHT, Control::PRESET_MODE_KEEP_SIZE, 4);
	EXPECT_EQ(text(Rect2(d->get_begin(), d->get_end())), "266, 176, 296, 196");
	EXPECT_EQ(text(d->get_rect()), "266, 176, 30, 20");
}

TEST_F(ControlTest, PresetExamples) {
	TestControl *parent = sized_parent(Size2(300, 200));
	TestControl *wide = make("Wide", parent);
	wide->set_anchors_and_margins_preset(Control::PRESET_WIDE, Control::PRESET_MODE_MINSIZE, 8);
	EXPECT_EQ(text(Rect2(wide->get_begin(), wide->get_end())), "8, 8, -8, -8");
	EXPECT_EQ(text(wide->get_rect()), "8, 8, 284, 184");

	TestControl *centre = make("Centre", parent);
	centre->own_minimum = Size2(40, 20);
	centre->set_anchors_and_margins_preset(Control::PRESET_CENTER);
	EXPECT_EQ(text(Rect2(centre->get_begin(), centre->get_end())), "-20, -10, 20, 10");

	// Called by name, the defaults are the minimum-size mode and margin 0.
	TestControl *scripted = make("Scripted", parent);
	scripted->call("set_anchors_and_margins_preset", Control::PRESET_WIDE);
	EXPECT_EQ(text(scripted->get_rect()), "0, 0, 300, 200");
}

TEST_F(ControlTest, PresetIndexErrors) {
	TestControl *c = make("C", root());
	c->set_margin(MARGIN_LEFT, 3);
	ErrorCapture errors;
	c->set_anchors_preset(Control::LayoutPreset(16));
	c->set_margins_preset(Control::LayoutPreset(16));
	c->set_margins_preset(Control::PRESET_WIDE, Control::LayoutPresetMode(4));
	c->set_anchors_and_margins_preset(Control::LayoutPreset(-1));
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Index (int)p_preset = 16 is out of bounds (16 = 16).", "" },
	                             { "Index (int)p_preset = 16 is out of bounds (16 = 16).", "" },
	                             { "Index (int)p_resize_mode = 4 is out of bounds (4 = 4).", "" },
	                             { "Index (int)p_preset = -1 is out of bounds (16 = 16).", "" },
	                             { "Index (int)p_preset = -1 is out of bounds (16 = 16).", "" },
	                         }));
	EXPECT_EQ(c->get_margin(MARGIN_LEFT), 3);
	EXPECT_EQ(c->get_anchor(MARGIN_RIGHT), 0);
}

// --- editor operations ---

TEST_F(ControlTest, EditStateRoundTripsExactly) {
	TestControl *parent = sized_parent(Size2(300, 200));
	TestControl *c = make("C", parent);
	c->set_rotation(0.3);
	c->set_scale(Vector2(1.5, 0.25));
	c->set_pivot_offset(Vector2(3, 4));
	// Crossed anchors are stored as they are, without the crossing test.
	c->set_anchor(MARGIN_LEFT, 0.75, true, false);
	c->set_margin(MARGIN_TOP, 12.5);
	c->set_margin(MARGIN_BOTTOM, -7.25);
	Dictionary state = c->_edit_get_state();
	EXPECT_EQ(text(state.keys()), "[rotation, scale, pivot, anchors, margins]");

	Array crossed;
	crossed.push_back(0.9);
	crossed.push_back(0.1);
	crossed.push_back(0.2);
	crossed.push_back(0.0);
	state["anchors"] = crossed;
	TestControl *d = make("D", parent);
	d->_edit_set_state(state);
	EXPECT_EQ(d->get_rotation(), c->get_rotation());
	EXPECT_EQ(text(d->get_scale()), text(c->get_scale()));
	EXPECT_EQ(text(d->get_pivot_offset()), text(c->get_pivot_offset()));
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(d->get_margin(Margin(i)), c->get_margin(Margin(i)));
		EXPECT_EQ(d->get_anchor(Margin(i)), float(double(crossed[i])));
	}
	TestControl *e = make("E", parent);
	e->_edit_set_state(d->_edit_get_state());
	EXPECT_EQ(text(e->_edit_get_state()), text(d->_edit_get_state()));
}

TEST_F(ControlTest, EditSetStateRejectsIncompleteStates) {
	TestControl *c = make("C", root());
	c->set_margin(MARGIN_LEFT, 5);
	const Dictionary good = c->_edit_get_state();
	ErrorCapture errors;
	c->_edit_set_state(Dictionary());
	Dictionary missing = good.duplicate();
	missing.erase("pivot");
	c->_edit_set_state(missing);
	Dictionary short_anchors = good.duplicate();
	Array three;
	three.push_back(1);
	three.push_back(1);
	three.push_back(1);
	short_anchors["anchors"] = three;
	short_anchors["rotation"] = 1.0;
	c->_edit_set_state(short_anchors);
	Dictionary short_margins = good.duplicate();
	short_margins["margins"] = Array();
	c->_edit_set_state(short_margins);

	const std::string missing_key = "Condition \"(p_state.size() <= 0) || !p_state.has(\"rotation\") || !p_state.has(\"scale\") || !p_state.has(\"pivot\") || !p_state.has(\"anchors\") || !p_state.has(\"margins\")\" is true.";
	const std::string short_array = "Condition \"anchors.size() != 4 || margins.size() != 4\" is true.";
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ missing_key, missing_key, short_array, short_array }));
	EXPECT_EQ(c->get_rotation(), 0);
	EXPECT_EQ(c->get_margin(MARGIN_LEFT), 5);
	EXPECT_EQ(c->get_anchor(MARGIN_LEFT), 0);
}

TEST_F(ControlTest, EditMovesOnlyInTheEditor) {
	TestControl *c = make("C", root());
	ErrorCapture errors;
	c->_edit_set_position(Point2(10, 10));
	c->_edit_set_rect(Rect2(1, 1, 5, 5));
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!Engine::get_singleton()->is_editor_hint()\" is true.", "This function can only be used from editor plugins." },
	                             { "Condition \"!Engine::get_singleton()->is_editor_hint()\" is true.", "This function can only be used from editor plugins." },
	                         }));
	EXPECT_EQ(text(c->get_rect()), "0, 0, 0, 0");

	Engine::get_singleton()->set_editor_hint(true);
	c->_edit_set_position(Point2(10, 10));
	EXPECT_EQ(text(c->get_rect()), "10, 10, 0, 0");
	// Moved by the rectangle's position through the control's basis, then
	// snapped to whole pixels.
	c->set_scale(Vector2(2, 2));
	c->_edit_set_rect(Rect2(1.2, 2.6, 20.4, 9.5));
	EXPECT_EQ(text(c->get_rect()), "12, 15, 20, 10");
	Engine::get_singleton()->set_editor_hint(false);

	EXPECT_EQ(text(c->_edit_get_rect()), "0, 0, 20, 10");
	EXPECT_EQ(text(c->_edit_get_position()), "12, 15");
	EXPECT_TRUE(c->_edit_use_rect());
	EXPECT_TRUE(c->_edit_use_rotation());
	EXPECT_TRUE(c->_edit_use_pivot());
}

TEST_F(ControlTest, EditPivotKeepsTheRotatedControlInPlace) {
	TestControl *c = make("C", root());
	c->set_position(Point2(100, 100));
	c->set_size(Size2(20, 20));
	c->set_rotation_degrees(90);
	const Vector2 seen = c->get_transform().xform(Vector2(10, 0));
	c->_edit_set_pivot(Point2(10, 0));
	EXPECT_NEAR(c->get_position().x, 90, 1e-4);
	EXPECT_NEAR(c->get_position().y, 110, 1e-4);
	EXPECT_EQ(text(c->get_pivot_offset()), "10, 0");
	const Vector2 after = c->get_transform().xform(Vector2(10, 0));
	EXPECT_NEAR(after.x, seen.x, 1e-4);
	EXPECT_NEAR(after.y, seen.y, 1e-4);
}
