#include "core/os/input_event.h"

#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

// The input event classes: text forms, matching, transforms and merging.

namespace {

class InputEventTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { setup_input_classes(); }
};

// The outputs of one action_match call, preset to values no rule writes.
struct Status {
	bool matched = false;
	bool pressed = true;
	float strength = -7.0f;
	float raw_strength = -7.0f;

	bool untouched() const { return pressed && strength == -7.0f && raw_strength == -7.0f; }
};

Status match(const Ref<InputEvent> &p_stored, const Ref<InputEvent> &p_incoming, bool p_exact = false, float p_deadzone = 0.5f) {
	Status s;
	s.matched = p_stored->action_match(p_incoming, p_exact, &s.pressed, &s.strength, &s.raw_strength, p_deadzone);
	return s;
}

TEST_F(InputEventTest, FreshEventsHaveTheirDefaults) {
	const char *classes[] = { "InputEventKey", "InputEventMouseButton", "InputEventMouseMotion", "InputEventJoypadButton", "InputEventJoypadMotion", "InputEventScreenDrag", "InputEventScreenTouch", "InputEventAction", "InputEventMagnifyGesture", "InputEventPanGesture", "InputEventMIDI" };
	for (const char *name : classes) {
		Object *obj = ClassDB::instance(name);
		ASSERT_NE(obj, nullptr) << name;
		Ref<InputEvent> ev(Object::cast_to<InputEvent>(obj));
		EXPECT_EQ(ev->get_device(), 0) << name;
		EXPECT_FALSE(ev->is_pressed()) << name;
		EXPECT_FALSE(ev->is_echo()) << name;
	}
	for (const char *name : { "InputEvent", "InputEventWithModifiers", "InputEventMouse", "InputEventGesture" }) {
		EXPECT_TRUE(ClassDB::class_exists(name)) << name;
		EXPECT_FALSE(ClassDB::can_instance(name)) << name;
	}

	Ref<InputEventMouseButton> mb;
	mb.instance();
	EXPECT_EQ(mb->get_factor(), 1.0f);
	EXPECT_EQ(mb->get_button_index(), 0);
	Ref<InputEventAction> action;
	action.instance();
	EXPECT_EQ(action->get_strength(), 1.0f);
	EXPECT_EQ(action->get_action(), StringName());
	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	EXPECT_EQ(magnify->get_factor(), 1.0f);
}

TEST_F(InputEventTest, TextForms) {
	Ref<InputEventMouseButton> mb = make_mouse_button(BUTTON_LEFT, true);
	mb->set_position(Vector2(10, 20));
	mb->set_button_mask(1);
	Ref<InputEventMouseButton> mb10 = make_mouse_button(10);
	Ref<InputEventMouseButton> mb_fresh;
	mb_fresh.instance();

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_button_mask(BUTTON_MASK_LEFT | BUTTON_MASK_RIGHT);
	mm->set_position(Vector2(1.5, -2));
	mm->set_relative(Vector2(0.25, 10));
	mm->set_speed(Vector2(1.0f / 3.0f, 0));
	mm->set_pressure(0.5);
	mm->set_tilt(Vector2(0, 1));
	mm->set_pen_inverted(true);
	Ref<InputEventMouseMotion> mm_right;
	mm_right.instance();
	mm_right->set_button_mask(BUTTON_MASK_RIGHT);

	Ref<InputEventScreenTouch> touch;
	touch.instance();
	Ref<InputEventScreenDrag> drag;
	drag.instance();
	drag->set_index(2);
	drag->set_position(Vector2(3, 4));
	drag->set_relative(Vector2(-1, 0));
	drag->set_speed(Vector2(5, 6));
	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	magnify->set_factor(1.5);
	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_delta(Vector2(7, 8));

	Ref<InputEventJoypadMotion> jm = make_joy_motion(0, 0);
	Ref<InputEventJoypadMotion> jm_neg = make_joy_motion(3, -0.75);
	Ref<InputEventJoypadButton> jb;
	jb.instance();
	Ref<InputEventJoypadButton> jb_pressed = make_joy_button(5, true);
	jb_pressed->set_pressure(0.125);

	Ref<InputEventMIDI> midi;
	midi.instance();
	Ref<InputEventAction> action = make_action("ui_accept", true);

	struct Case {
		Ref<InputEvent> event;
		const char *text;
	};
	const Case cases[] = {
		{ mb, "InputEventMouseButton : button_index=BUTTON_LEFT, pressed=true, position=(10, 20), button_mask=1, doubleclick=false" },
		{ mb10, "InputEventMouseButton : button_index=10, pressed=false, position=(0, 0), button_mask=0, doubleclick=false" },
		{ mb_fresh, "InputEventMouseButton : button_index=0, pressed=false, position=(0, 0), button_mask=0, doubleclick=false" },
		{ make_mouse_button(BUTTON_XBUTTON2), "InputEventMouseButton : button_index=BUTTON_XBUTTON2, pressed=false, position=(0, 0), button_mask=0, doubleclick=false" },
		{ make_mouse_button(BUTTON_WHEEL_UP), "InputEventMouseButton : button_index=BUTTON_WHEEL_UP, pressed=false, position=(0, 0), button_mask=0, doubleclick=false" },
		{ mm, "InputEventMouseMotion : button_mask=3, position=(1.5, -2), relative=(0.25, 10), speed=(0.333333, 0), pressure=(0.5), tilt=(0, 1), pen_inverted=(1)" },
		{ mm_right, "InputEventMouseMotion : button_mask=BUTTON_MASK_RIGHT, position=(0, 0), relative=(0, 0), speed=(0, 0), pressure=(0), tilt=(0, 0), pen_inverted=(0)" },
		{ touch, "InputEventScreenTouch : index=0, pressed=false, position=(0, 0)" },
		{ drag, "InputEventScreenDrag : index=2, position=(3, 4), relative=(-1, 0), speed=(5, 6)" },
		{ magnify, "InputEventMagnifyGesture : factor=1.5, position=(0, 0)" },
		{ pan, "InputEventPanGesture : delta=(7, 8), position=(0, 0)" },
		{ jm, "InputEventJoypadMotion : axis=0, axis_value=0" },
		{ jm_neg, "InputEventJoypadMotion : axis=3, axis_value=-0.75" },
		{ jb, "InputEventJoypadButton : button_index=0, pressed=false, pressure=0" },
		{ jb_pressed, "InputEventJoypadButton : button_index=5, pressed=true, pressure=0.125" },
		{ midi, "InputEventMIDI : channel=(0), message=(0)" },
		{ action, "InputEventAction : action=ui_accept, pressed=(true)" },
		{ make_action(StringName(), false), "InputEventAction : action=, pressed=(false)" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(c.event->as_text()), c.text);
	}
}

TEST_F(InputEventTest, KeyTextPutsModifiersInFront) {
	struct Case {
		uint32_t scancode;
		uint32_t physical;
		uint32_t modifiers;
		const char *text;
	};
	const Case cases[] = {
		{ KEY_A, 0, KEY_MASK_CTRL | KEY_MASK_SHIFT, "Control+Shift+A" },
		{ KEY_A, 0, KEY_MASK_CTRL | KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_META, "Control+Shift+Alt+Command+A" },
		{ 0, KEY_A, 0, "A (Physical)" },
		{ 0, KEY_W, KEY_MASK_ALT, "Alt+W (Physical)" },
		{ 0, 0, KEY_MASK_SHIFT, "Shift+ (Physical)" },
		{ KEY_OPENURL, 0, KEY_MASK_SHIFT, "" },
	};
	for (const Case &c : cases) {
		Ref<InputEventKey> k = make_key(c.scancode, false, c.modifiers);
		k->set_physical_scancode(c.physical);
		EXPECT_EQ(u8(k->as_text()), c.text);
	}
	// A class without a text form of its own answers the empty text.
	Ref<InputEventWithModifiers> gesture(memnew(InputEventGesture));
	EXPECT_EQ(u8(gesture->as_text()), "");
}

TEST_F(InputEventTest, ModifierFlagsAndMask) {
	Ref<InputEventKey> k;
	k.instance();
	EXPECT_EQ(k->get_modifiers_mask(), 0u);
	k->set_command(true);
	EXPECT_TRUE(k->get_metakey());
	EXPECT_EQ(k->get_modifiers_mask(), uint32_t(KEY_MASK_META));
	EXPECT_EQ(k->get_modifiers_mask(), uint32_t(KEY_MASK_CMD));
	k->set_metakey(false);
	EXPECT_FALSE(k->get_command());
	k->set_shift(true);
	k->set_alt(true);
	k->set_control(true);
	k->set_metakey(true);
	EXPECT_EQ(k->get_modifiers_mask(), 0x1E000000u);

	// "command" applied after "meta" decides.
	k->set("meta", true);
	k->set("command", false);
	EXPECT_FALSE(k->get_metakey());

	Ref<InputEventKey> a = make_key(KEY_A);
	a->set_alt(true);
	EXPECT_EQ(a->get_scancode_with_modifiers(), uint32_t(KEY_MASK_ALT | KEY_A));
	Ref<InputEventKey> none = make_key(0, false, KEY_MASK_SHIFT);
	none->set_physical_scancode(KEY_B);
	EXPECT_EQ(none->get_scancode_with_modifiers(), uint32_t(KEY_MASK_SHIFT));
	EXPECT_EQ(none->get_physical_scancode_with_modifiers(), uint32_t(KEY_MASK_SHIFT | KEY_B));
}

TEST_F(InputEventTest, KeyAndMouseButtonActionRules) {
	const uint32_t ctrl = KEY_MASK_CTRL;
	const uint32_t ctrl_shift = KEY_MASK_CTRL | KEY_MASK_SHIFT;
	struct Case {
		Ref<InputEvent> stored;
		Ref<InputEvent> incoming;
		bool exact;
		bool matched;
		bool pressed;
	};
	const Case cases[] = {
		// A pressed event may hold more modifiers than the stored one...
		{ make_key(KEY_S, false, ctrl), make_key(KEY_S, true, ctrl_shift), false, true, true },
		// ...but not fewer.
		{ make_key(KEY_S, false, ctrl), make_key(KEY_S, true), false, false, false },
		// Exact matching wants equal masks, pressed or released.
		{ make_key(KEY_S, false, ctrl), make_key(KEY_S, true, ctrl_shift), true, false, false },
		{ make_key(KEY_S, false, ctrl), make_key(KEY_S, false), true, false, false },
		// A release matches on the code alone.
		{ make_key(KEY_S, false, ctrl), make_key(KEY_S, false), false, true, false },
		{ make_key(KEY_S), make_key(KEY_D, true), false, false, false },
		{ make_mouse_button(BUTTON_RIGHT, false, ctrl), make_mouse_button(BUTTON_RIGHT, true, ctrl_shift), false, true, true },
		{ make_mouse_button(BUTTON_RIGHT, false, ctrl), make_mouse_button(BUTTON_RIGHT, true), false, false, false },
		{ make_mouse_button(BUTTON_RIGHT, false, ctrl), make_mouse_button(BUTTON_RIGHT, false), false, true, false },
		{ make_mouse_button(BUTTON_RIGHT, false, ctrl), make_mouse_button(BUTTON_RIGHT, true, ctrl_shift), true, false, false },
		{ make_mouse_button(BUTTON_LEFT), make_mouse_button(BUTTON_RIGHT, true), false, false, false },
		// Other classes never match.
		{ make_key(KEY_S), make_mouse_button(KEY_S, true), false, false, false },
		{ make_mouse_button(BUTTON_LEFT), make_joy_button(BUTTON_LEFT, true), false, false, false },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		const Status s = match(c.stored, c.incoming, c.exact);
		EXPECT_EQ(s.matched, c.matched) << "case " << i;
		if (c.matched) {
			EXPECT_EQ(s.pressed, c.pressed) << "case " << i;
			EXPECT_EQ(s.strength, c.pressed ? 1.0f : 0.0f) << "case " << i;
			EXPECT_EQ(s.raw_strength, s.strength) << "case " << i;
		} else {
			EXPECT_TRUE(s.untouched()) << "case " << i;
		}
	}

	// A double click is the same button; the positions take no part.
	Ref<InputEventMouseButton> stored_double = make_mouse_button(BUTTON_LEFT);
	stored_double->set_doubleclick(true);
	Ref<InputEventMouseButton> single = make_mouse_button(BUTTON_LEFT, true);
	single->set_position(Vector2(50, 50));
	EXPECT_TRUE(match(stored_double, single).matched);
	// Motion never triggers an action.
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	EXPECT_FALSE(match(make_mouse_button(BUTTON_LEFT), motion).matched);
	EXPECT_FALSE(motion->is_action_type());
}

TEST_F(InputEventTest, StoredKeyChoosesTheCodeToCompare) {
	Ref<InputEventKey> physical_w = make_key(0);
	physical_w->set_physical_scancode(KEY_W);
	Ref<InputEventKey> layout_z = make_key(KEY_Z, true);
	layout_z->set_physical_scancode(KEY_W);
	Ref<InputEventKey> layout_w = make_key(KEY_W, true);
	layout_w->set_physical_scancode(KEY_Z);

	EXPECT_TRUE(match(physical_w, layout_z).matched);
	EXPECT_FALSE(match(physical_w, layout_w).matched);
	EXPECT_TRUE(match(make_key(KEY_W), layout_w).matched);
	EXPECT_FALSE(match(make_key(KEY_W), layout_z).matched);
}

TEST_F(InputEventTest, ShortcutRules) {
	const uint32_t ctrl = KEY_MASK_CTRL;
	EXPECT_TRUE(make_key(KEY_S, false, ctrl)->shortcut_match(make_key(KEY_S), false));
	EXPECT_FALSE(make_key(KEY_S, false, ctrl)->shortcut_match(make_key(KEY_S), true));
	EXPECT_TRUE(make_key(KEY_S, false, ctrl)->shortcut_match(make_key(KEY_S, true, ctrl), true));
	EXPECT_FALSE(make_key(KEY_S)->shortcut_match(make_mouse_button(KEY_S), false));
	EXPECT_TRUE(make_mouse_button(BUTTON_LEFT, false, ctrl)->shortcut_match(make_mouse_button(BUTTON_LEFT), false));
	EXPECT_FALSE(make_mouse_button(BUTTON_LEFT, false, ctrl)->shortcut_match(make_mouse_button(BUTTON_LEFT), true));
	EXPECT_TRUE(make_joy_button(3)->shortcut_match(make_joy_button(3, true), true));
	EXPECT_FALSE(make_joy_button(3)->shortcut_match(make_joy_motion(3, 1), false));
	EXPECT_TRUE(make_joy_motion(1, -1)->shortcut_match(make_joy_motion(1, 0.5), false));
	EXPECT_FALSE(make_joy_motion(1, -1)->shortcut_match(make_joy_motion(1, 0.5), true));
	EXPECT_TRUE(make_joy_motion(1, -1)->shortcut_match(make_joy_motion(1, -0.1f), true));
	EXPECT_FALSE(make_action("a", true)->shortcut_match(Ref<InputEvent>(), true));

	// A script call without the second argument compares exactly.
	Ref<InputEventKey> stored = make_key(KEY_S, false, ctrl);
	EXPECT_EQ(stored->call("shortcut_match", var(make_key(KEY_S))), Variant(false));
	EXPECT_EQ(stored->call("shortcut_match", var(make_key(KEY_S)), false), Variant(true));
}

TEST_F(InputEventTest, JoypadMotionActionRuleWithDeadZones) {
	struct Case {
		float stored_value;
		float incoming_value;
		bool exact;
		float deadzone;
		bool matched;
		bool pressed;
		float strength;
		float raw_strength;
	};
	const Case cases[] = {
		// The other side, without exact matching: released, no strength.
		{ -1.0f, 0.7f, false, 0.5f, true, false, 0.0f, 0.0f },
		{ -1.0f, 0.7f, true, 0.5f, false, false, 0.0f, 0.0f },
		// A stored value of 0 points the positive way.
		{ 0.0f, 0.6f, false, 0.5f, true, true, 0.2f, 0.6f },
		{ 0.0f, -0.6f, false, 0.5f, true, false, 0.0f, 0.0f },
		// A resting axis is on every side.
		{ 1.0f, 0.0f, false, 0.5f, true, false, 0.0f, 0.0f },
		{ 1.0f, 0.0f, false, 0.0f, true, true, 0.0f, 0.0f },
		{ -1.0f, 0.0f, false, 0.0f, true, true, 0.0f, 0.0f },
		{ 1.0f, 0.75f, false, 0.5f, true, true, 0.5f, 0.75f },
		{ 1.0f, 0.5f, false, 0.5f, true, true, 0.0f, 0.5f },
		{ 1.0f, 0.25f, false, 0.5f, true, false, 0.0f, 0.25f },
		{ 1.0f, 1.0f, false, 1.0f, true, true, 1.0f, 1.0f },
		{ -1.0f, -0.9f, true, 0.2f, true, true, 0.875f, 0.9f },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		const Status s = match(make_joy_motion(0, c.stored_value), make_joy_motion(0, c.incoming_value), c.exact, c.deadzone);
		EXPECT_EQ(s.matched, c.matched) << "case " << i;
		if (!c.matched) {
			EXPECT_TRUE(s.untouched()) << "case " << i;
			continue;
		}
		EXPECT_EQ(s.pressed, c.pressed) << "case " << i;
		EXPECT_FLOAT_EQ(s.strength, c.strength) << "case " << i;
		EXPECT_FLOAT_EQ(s.raw_strength, c.raw_strength) << "case " << i;
	}
	EXPECT_FALSE(match(make_joy_motion(0, 1), make_joy_motion(1, 1)).matched);
	EXPECT_FALSE(match(make_joy_motion(0, 1), make_joy_button(0, true)).matched);

	EXPECT_TRUE(make_joy_motion(0, 0.5f)->is_pressed());
	EXPECT_TRUE(make_joy_motion(0, -0.5f)->is_pressed());
	EXPECT_FALSE(make_joy_motion(0, 0.49f)->is_pressed());
}

TEST_F(InputEventTest, JoypadButtonAndActionRules) {
	// The stored pressed state and pressure take no part.
	Ref<InputEventJoypadButton> stored = make_joy_button(2);
	stored->set_pressure(0.9f);
	Status s = match(stored, make_joy_button(2, true), true, 0.9f);
	EXPECT_TRUE(s.matched);
	EXPECT_TRUE(s.pressed);
	EXPECT_EQ(s.strength, 1.0f);
	EXPECT_FALSE(match(stored, make_joy_button(3, true)).matched);
	EXPECT_FALSE(match(stored, make_joy_motion(2, 1)).matched);

	// Action events report 1 or 0, never their own strength.
	for (bool exact : { false, true }) {
		s = match(make_action("ui_accept", false), make_action("ui_accept", true, 0.3f), exact, 0.9f);
		EXPECT_TRUE(s.matched);
		EXPECT_TRUE(s.pressed);
		EXPECT_EQ(s.strength, 1.0f);
		EXPECT_EQ(s.raw_strength, 1.0f);
		s = match(make_action("ui_accept", true), make_action("ui_accept", false, 0.3f), exact, 0.0f);
		EXPECT_TRUE(s.matched);
		EXPECT_FALSE(s.pressed);
		EXPECT_EQ(s.strength, 0.0f);
		EXPECT_EQ(s.raw_strength, 0.0f);
	}
	s = match(make_action("ui_accept", true), make_action("ui_cancel", true));
	EXPECT_FALSE(s.matched);
	EXPECT_TRUE(s.untouched());
	EXPECT_FALSE(match(make_action("ui_accept", true), make_key(KEY_ENTER, true)).matched);

	Ref<InputEventAction> named = make_action("ui_accept", true);
	EXPECT_TRUE(named->is_action(StringName("ui_accept")));
	EXPECT_FALSE(named->is_action(StringName("not_in_any_map")));
}

TEST_F(InputEventTest, ActionStrengthIsClamped) {
	Ref<InputEventAction> a;
	a.instance();
	a->set_strength(1.5f);
	EXPECT_EQ(a->get_strength(), 1.0f);
	a->set_strength(-0.25f);
	EXPECT_EQ(a->get_strength(), 0.0f);
	a->set_strength(0.3f);
	EXPECT_FLOAT_EQ(a->get_strength(), 0.3f);
}

TEST_F(InputEventTest, TouchDragAndGesturesNeverMatchActions) {
	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_pressed(true);
	Ref<InputEventScreenDrag> drag;
	drag.instance();
	Ref<InputEventPanGesture> pan;
	pan.instance();
	const Ref<InputEvent> events[] = { touch, drag, pan };
	for (const Ref<InputEvent> &e : events) {
		EXPECT_FALSE(e->is_action_type());
		EXPECT_FALSE(match(e, e).matched);
		EXPECT_FALSE(e->shortcut_match(e, false));
	}
	EXPECT_TRUE(touch->is_pressed());
	EXPECT_FALSE(drag->is_pressed());
}

TEST_F(InputEventTest, TransformsMakeNewEvents) {
	const Transform2D move(0, Vector2(100, 0));
	Transform2D scale;
	scale.scale(Vector2(2, 2));

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_device(4);
	mm->set_shift(true);
	mm->set_position(Vector2(1, 2));
	mm->set_global_position(Vector2(9, 9));
	mm->set_relative(Vector2(3, 4));
	mm->set_speed(Vector2(5, 6));
	mm->set_pressure(0.5);
	mm->set_tilt(Vector2(0.1f, 0.2f));
	mm->set_pen_inverted(true);
	mm->set_button_mask(3);

	Ref<InputEventMouseMotion> moved = mm->xformed_by(move, Vector2(5, 5));
	ASSERT_TRUE(moved.is_valid());
	EXPECT_NE(moved.ptr(), mm.ptr());
	EXPECT_EQ(moved->get_position(), Vector2(106, 7));
	EXPECT_EQ(moved->get_relative(), Vector2(3, 4));
	EXPECT_EQ(moved->get_speed(), Vector2(5, 6));
	EXPECT_EQ(moved->get_global_position(), Vector2(9, 9));
	EXPECT_EQ(moved->get_device(), 4);
	EXPECT_TRUE(moved->get_shift());
	EXPECT_EQ(moved->get_button_mask(), 3);
	EXPECT_EQ(moved->get_pressure(), 0.5f);
	EXPECT_TRUE(moved->get_pen_inverted());
	EXPECT_EQ(moved->get_tilt(), Vector2(0.1f, 0.2f));
	EXPECT_EQ(mm->get_position(), Vector2(1, 2));

	Ref<InputEventMouseMotion> scaled = mm->xformed_by(scale);
	EXPECT_EQ(scaled->get_position(), Vector2(2, 4));
	EXPECT_EQ(scaled->get_relative(), Vector2(6, 8));
	EXPECT_EQ(scaled->get_speed(), Vector2(10, 12));

	Ref<InputEventMouseButton> mb = make_mouse_button(BUTTON_MIDDLE, true, KEY_MASK_ALT);
	mb->set_doubleclick(true);
	mb->set_factor(2.5);
	mb->set_position(Vector2(1, 1));
	Ref<InputEventMouseButton> mb2 = mb->xformed_by(scale, Vector2(1, 0));
	EXPECT_EQ(mb2->get_position(), Vector2(4, 2));
	EXPECT_TRUE(mb2->is_pressed());
	EXPECT_TRUE(mb2->is_doubleclick());
	EXPECT_TRUE(mb2->get_alt());
	EXPECT_EQ(mb2->get_factor(), 2.5f);
	EXPECT_EQ(mb2->get_button_index(), int(BUTTON_MIDDLE));

	Ref<InputEventScreenDrag> drag;
	drag.instance();
	drag->set_index(1);
	drag->set_position(Vector2(5, 5));
	drag->set_relative(Vector2(3, 4));
	drag->set_speed(Vector2(6, 8));
	Ref<InputEventScreenDrag> drag2 = drag->xformed_by(Transform2D(0, Vector2(10, 20)), Vector2(1, 1));
	EXPECT_EQ(drag2->get_position(), Vector2(16, 26));
	EXPECT_EQ(drag2->get_relative(), Vector2(3, 4));
	EXPECT_EQ(drag2->get_speed(), Vector2(6, 8));
	EXPECT_EQ(drag2->get_index(), 1);
	EXPECT_EQ(drag->get_position(), Vector2(5, 5));
	Ref<InputEventScreenDrag> drag3 = drag->xformed_by(scale);
	EXPECT_EQ(drag3->get_relative(), Vector2(6, 8));
	EXPECT_EQ(drag3->get_speed(), Vector2(12, 16));

	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_device(2);
	touch->set_index(3);
	touch->set_pressed(true);
	touch->set_position(Vector2(1, 1));
	Ref<InputEventScreenTouch> touch2 = touch->xformed_by(scale);
	EXPECT_EQ(touch2->get_position(), Vector2(2, 2));
	EXPECT_EQ(touch2->get_index(), 3);
	EXPECT_EQ(touch2->get_device(), 2);
	EXPECT_TRUE(touch2->is_pressed());

	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_control(true);
	pan->set_position(Vector2(1, 2));
	pan->set_delta(Vector2(3, 3));
	Ref<InputEventPanGesture> pan2 = pan->xformed_by(scale);
	EXPECT_EQ(pan2->get_position(), Vector2(2, 4));
	EXPECT_EQ(pan2->get_delta(), Vector2(3, 3));
	EXPECT_TRUE(pan2->get_control());

	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	magnify->set_factor(1.25);
	magnify->set_metakey(true);
	Ref<InputEventMagnifyGesture> magnify2 = magnify->xformed_by(scale);
	EXPECT_EQ(magnify2->get_factor(), 1.25f);
	EXPECT_TRUE(magnify2->get_metakey());

	// The base answers the very same event.
	Ref<InputEventKey> key = make_key(KEY_A);
	Ref<InputEventKey> same = key->xformed_by(scale);
	EXPECT_EQ(same.ptr(), key.ptr());
}

TEST_F(InputEventTest, MotionAndDragMerge) {
	Ref<InputEventMouseMotion> first;
	first.instance();
	first->set_relative(Vector2(1, 0));
	first->set_device(1);
	first->set_pressure(0.25);
	Ref<InputEventMouseMotion> second;
	second.instance();
	second->set_relative(Vector2(2, 3));
	second->set_position(Vector2(7, 8));
	second->set_global_position(Vector2(70, 80));
	second->set_speed(Vector2(9, 9));
	second->set_device(2);
	second->set_pressure(1);
	EXPECT_TRUE(first->accumulate(second));
	EXPECT_EQ(first->get_relative(), Vector2(3, 3));
	EXPECT_EQ(first->get_position(), Vector2(7, 8));
	EXPECT_EQ(first->get_global_position(), Vector2(70, 80));
	EXPECT_EQ(first->get_speed(), Vector2(9, 9));
	EXPECT_EQ(first->get_device(), 1);
	EXPECT_EQ(first->get_pressure(), 0.25f);
	EXPECT_EQ(second->get_relative(), Vector2(2, 3));

	Ref<InputEventMouseMotion> other_mask;
	other_mask.instance();
	other_mask->set_button_mask(1);
	other_mask->set_relative(Vector2(5, 5));
	EXPECT_FALSE(first->accumulate(other_mask));
	Ref<InputEventMouseMotion> shifted;
	shifted.instance();
	shifted->set_shift(true);
	EXPECT_FALSE(first->accumulate(shifted));
	EXPECT_FALSE(first->accumulate(make_key(KEY_A)));
	EXPECT_EQ(first->get_relative(), Vector2(3, 3));

	Ref<InputEventScreenDrag> d1;
	d1.instance();
	d1->set_index(1);
	d1->set_relative(Vector2(1, 1));
	d1->set_speed(Vector2(2, 2));
	Ref<InputEventScreenDrag> d2;
	d2.instance();
	d2->set_index(1);
	d2->set_position(Vector2(5, 5));
	d2->set_relative(Vector2(2, 3));
	d2->set_speed(Vector2(4, 4));
	EXPECT_TRUE(d1->accumulate(d2));
	EXPECT_EQ(d1->get_position(), Vector2(5, 5));
	EXPECT_EQ(d1->get_relative(), Vector2(3, 4));
	EXPECT_EQ(d1->get_speed(), Vector2(4, 4));
	d2->set_index(2);
	EXPECT_FALSE(d1->accumulate(d2));
	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_index(1);
	EXPECT_FALSE(d1->accumulate(touch));
	EXPECT_EQ(d1->get_relative(), Vector2(3, 4));
	// The default is never to merge.
	EXPECT_FALSE(make_key(KEY_A)->accumulate(make_key(KEY_A)));
}

TEST_F(InputEventTest, JoypadDisplayNamesAreBounded) {
	EXPECT_STREQ(joy_button_get_name(0), "Face Button Bottom");
	EXPECT_STREQ(joy_button_get_name(22), "Touchpad");
	EXPECT_STREQ(joy_button_get_name(23), "");
	EXPECT_STREQ(joy_button_get_name(127), "");
	EXPECT_STREQ(joy_axis_get_name(1), "Left Stick Y");
	EXPECT_STREQ(joy_axis_get_name(4), "");
	EXPECT_STREQ(joy_axis_get_name(7), "R2");
	EXPECT_EQ(joy_button_find_by_name("DPAD Left"), 14);
	EXPECT_EQ(joy_button_find_by_name("L2"), 6);
	EXPECT_EQ(joy_axis_find_by_name("L2"), 6);
	EXPECT_EQ(joy_axis_find_by_name("Right Stick X"), 2);
	EXPECT_EQ(joy_button_find_by_name(""), -1);
	EXPECT_EQ(joy_axis_find_by_name(""), -1);
	EXPECT_EQ(joy_button_find_by_name("dpad left"), -1);

	ErrorCapture errors;
	EXPECT_STREQ(joy_button_get_name(128), "");
	EXPECT_STREQ(joy_button_get_name(-1), "");
	EXPECT_STREQ(joy_axis_get_name(10), "");
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].error, "Index p_button = 128 is out of bounds (JOY_BUTTON_MAX = 128).");
	EXPECT_EQ(errors.records[2].error, "Index p_axis = 10 is out of bounds (JOY_AXIS_MAX = 10).");
}

TEST_F(InputEventTest, ScriptInterface) {
	// Properties in registration order, from the base class down.
	Ref<InputEventKey> key;
	key.instance();
	List<PropertyInfo> props;
	key->get_property_list(&props);
	std::string names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE && E->get().name != "resource_local_to_scene" && E->get().name != "resource_path" && E->get().name != "resource_name" && E->get().name != "script") {
			names += u8(E->get().name) + " ";
		}
	}
	EXPECT_EQ(names, "device alt shift control meta command pressed scancode physical_scancode unicode echo ");

	// Each event class's setters reach its fields by property name.
	key->set("scancode", KEY_F2);
	key->set("pressed", true);
	EXPECT_EQ(key->get_scancode(), uint32_t(KEY_F2));
	EXPECT_EQ(key->call("is_pressed"), Variant(true));
	Ref<InputEventAction> action;
	action.instance();
	action->set("strength", 2.0);
	EXPECT_EQ(action->get_strength(), 1.0f);
	Ref<InputEventMIDI> midi;
	midi.instance();
	midi->set("controller_value", 99);
	EXPECT_EQ(midi->get_controller_value(), 99);

	const MethodBind *xformed = ClassDB::get_method("InputEvent", "xformed_by");
	ASSERT_NE(xformed, nullptr);
	EXPECT_EQ(xformed->get_default_argument(1), Variant(Vector2()));
	EXPECT_EQ(ClassDB::get_method("InputEvent", "get_action_raw_strength"), nullptr);
}

} // namespace
