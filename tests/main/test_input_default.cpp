#include "main/input_default.h"

#include "tests/main/input_default_fixture.h"

// The default input state: held keys, buttons and actions across frames,
// the touch and mouse emulations, buffering and merging, and the hand-off
// of every event to the main loop.

namespace {

// Records where the pointer is warped to and the custom cursors set.
class PointerOS : public TestOS {
public:
	std::vector<Vector2> warps;
	std::vector<int> cursor_shapes;
	virtual void warp_mouse_position(const Point2 &p_to) override { warps.push_back(p_to); }
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {
		cursor_shapes.push_back(p_shape);
	}
};

Ref<InputEventMouseMotion> make_motion(const Vector2 &p_global, const Vector2 &p_relative, int p_mask = 0) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(p_global);
	mm->set_global_position(p_global);
	mm->set_relative(p_relative);
	mm->set_button_mask(p_mask);
	return mm;
}

Ref<InputEventScreenTouch> make_touch(int p_index, bool p_pressed, const Vector2 &p_pos) {
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_index(p_index);
	st->set_pressed(p_pressed);
	st->set_position(p_pos);
	return st;
}

Ref<InputEventScreenDrag> make_drag(int p_index, const Vector2 &p_pos, const Vector2 &p_relative) {
	Ref<InputEventScreenDrag> sd;
	sd.instance();
	sd->set_index(p_index);
	sd->set_position(p_pos);
	sd->set_relative(p_relative);
	return sd;
}

} // namespace

TEST_F(InputDefaultTest, ActionFramesDecideJustPressedAndReleased) {
	unbuffered();
	map->add_action("jump");
	map->action_add_event("jump", make_key(KEY_SPACE));

	EXPECT_FALSE(input->is_action_just_pressed("jump"));

	frames(3, 5);
	input->parse_input_event(make_key(KEY_SPACE, true));
	EXPECT_TRUE(input->is_action_pressed("jump"));
	EXPECT_TRUE(input->is_action_pressed("jump", true));
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	EXPECT_FLOAT_EQ(input->get_action_strength("jump"), 1.0f);
	EXPECT_TRUE(input->is_key_pressed(KEY_SPACE));

	// Inside a physics step the physics counter decides.
	frames(3, 6, true);
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	frames(4, 6, true);
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	frames(4, 6);
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	EXPECT_TRUE(input->is_action_pressed("jump"));

	// Auto-repeat refreshes nothing but the strength: the frames stay.
	Ref<InputEventKey> echo = make_key(KEY_SPACE, true);
	echo->set_echo(true);
	input->parse_input_event(echo);
	EXPECT_FALSE(input->is_action_just_pressed("jump"));

	frames(4, 7);
	input->parse_input_event(make_key(KEY_SPACE, false));
	EXPECT_FALSE(input->is_action_pressed("jump"));
	EXPECT_TRUE(input->is_action_just_released("jump"));
	EXPECT_FALSE(input->is_action_just_pressed("jump"));
	EXPECT_FLOAT_EQ(input->get_action_strength("jump"), 0.0f);
	EXPECT_FALSE(input->is_key_pressed(KEY_SPACE));
	frames(4, 8);
	EXPECT_FALSE(input->is_action_just_released("jump"));

	// A press with an extra modifier matches, but not exactly.
	input->parse_input_event(make_key(KEY_SPACE, true, KEY_MASK_SHIFT));
	EXPECT_TRUE(input->is_action_pressed("jump"));
	EXPECT_TRUE(input->is_action_just_pressed("jump"));
	EXPECT_FALSE(input->is_action_pressed("jump", true));
	EXPECT_FALSE(input->is_action_just_pressed("jump", true));
	EXPECT_FLOAT_EQ(input->get_action_strength("jump", true), 0.0f);
	EXPECT_FLOAT_EQ(input->get_action_raw_strength("jump"), 1.0f);
}

TEST_F(InputDefaultTest, ActionsPressedByCodeAreExactAndUnknownActionsReported) {
	map->add_action("fire");
	frames(1, 2);
	input->action_press("fire", 0.25f);
	EXPECT_TRUE(input->is_action_pressed("fire", true));
	EXPECT_TRUE(input->is_action_just_pressed("fire", true));
	EXPECT_FLOAT_EQ(input->get_action_strength("fire", true), 0.25f);
	EXPECT_FLOAT_EQ(input->get_action_raw_strength("fire"), 0.25f);
	input->action_release("fire");
	EXPECT_TRUE(input->is_action_just_released("fire", true));
	EXPECT_FLOAT_EQ(input->get_action_strength("fire"), 0.0f);

	ErrorCapture errors;
	EXPECT_FALSE(input->is_action_pressed("fires"));
	EXPECT_FALSE(input->is_action_just_pressed("nothing_like_it"));
	EXPECT_EQ(input->get_action_strength("fires"), 0.0f);
	ASSERT_EQ(errors.count(), 3u);
	EXPECT_EQ(errors.records[0].message, "The InputMap action \"fires\" doesn't exist. Did you mean \"fire\"?");
	EXPECT_EQ(errors.records[1].message, "The InputMap action \"nothing_like_it\" doesn't exist.");
	EXPECT_EQ(errors.records[0].error, "Condition \"!_has_action(p_action)\" is true. Returned: false");
}

TEST_F(InputDefaultTest, VectorFromRawStrengthsPastTheDeadZone) {
	for (const char *name : { "left", "right", "up", "down" }) {
		map->add_action(name, 0.5f);
	}
	struct Case {
		float right, up, deadzone;
		Vector2 expected;
	};
	const Case cases[] = {
		{ 0.0f, 0.0f, 0.0f, Vector2() },
		{ 0.0f, 0.0f, 0.5f, Vector2() },
		{ 1.0f, 0.0f, 0.5f, Vector2(1, 0) },
		{ 0.75f, 0.0f, 0.5f, Vector2(0.5f, 0) },
		{ 0.4f, 0.0f, 0.5f, Vector2() },
		{ 1.0f, 1.0f, 0.0f, Vector2(Math_SQRT12, -Math_SQRT12) },
		// The mean of the four dead zones (0.5) when none is given.
		{ 0.75f, 0.0f, -1.0f, Vector2(0.5f, 0) },
	};
	for (const Case &c : cases) {
		input->action_press("right", c.right);
		input->action_press("up", c.up);
		const Vector2 v = input->get_vector("left", "right", "up", "down", c.deadzone);
		EXPECT_NEAR(v.x, c.expected.x, 1e-5) << c.right << " " << c.deadzone;
		EXPECT_NEAR(v.y, c.expected.y, 1e-5) << c.right << " " << c.deadzone;
	}
}

TEST_F(InputDefaultTest, KeysWithoutACodeLeaveThatSetAlone) {
	unbuffered();
	Ref<InputEventKey> physical_only = make_key(0, true);
	physical_only->set_physical_scancode(KEY_A);
	input->parse_input_event(physical_only);
	EXPECT_TRUE(input->is_physical_key_pressed(KEY_A));
	EXPECT_FALSE(input->is_key_pressed(0));

	Ref<InputEventKey> logical_only = make_key(KEY_B, true);
	input->parse_input_event(logical_only);
	EXPECT_TRUE(input->is_key_pressed(KEY_B));
	EXPECT_FALSE(input->is_physical_key_pressed(0));

	// An echo release changes nothing held.
	Ref<InputEventKey> echo_release = make_key(KEY_B, false);
	echo_release->set_echo(true);
	input->parse_input_event(echo_release);
	EXPECT_TRUE(input->is_key_pressed(KEY_B));
	EXPECT_EQ(loop->events.size(), 3u);
}

TEST_F(InputDefaultTest, MouseButtonsSetTheMaskAndPosition) {
	unbuffered();
	Ref<InputEventMouseButton> right = make_mouse_button(BUTTON_RIGHT, true);
	right->set_global_position(Vector2(10, 20));
	input->parse_input_event(right);
	EXPECT_EQ(input->get_mouse_position(), Vector2(10, 20));
	input->parse_input_event(make_mouse_button(BUTTON_XBUTTON2, true));
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_RIGHT | BUTTON_MASK_XBUTTON2);
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_RIGHT));
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));
	input->parse_input_event(make_mouse_button(BUTTON_RIGHT, false));
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_XBUTTON2);

	// Indices without a bit are never held and leave the mask alone.
	for (int index : { 0, -3, 33, 1000 }) {
		input->parse_input_event(make_mouse_button(index, true));
		EXPECT_FALSE(input->is_mouse_button_pressed(index)) << index;
	}
	EXPECT_EQ(input->get_mouse_button_mask(), BUTTON_MASK_XBUTTON2);
}

TEST_F(InputDefaultTest, NullEventsAreReported) {
	ErrorCapture errors;
	input->parse_input_event(Ref<InputEvent>());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_event.is_null()\" is true.");
	input->flush_buffered_events();
	EXPECT_TRUE(loop->events.empty());
}

TEST_F(InputDefaultTest, BufferingAndMerging) {
	// The defaults: no buffering, but merging, so everything waits.
	EXPECT_FALSE(input->is_using_input_buffering());
	EXPECT_TRUE(input->is_using_accumulated_input());

	input->parse_input_event(make_motion(Vector2(1, 1), Vector2(1, 1)));
	input->parse_input_event(make_motion(Vector2(3, 4), Vector2(2, 3)));
	input->parse_input_event(make_key(KEY_A, true));
	input->parse_input_event(make_motion(Vector2(5, 5), Vector2(2, 1)));
	EXPECT_TRUE(loop->events.empty());
	EXPECT_FALSE(input->is_key_pressed(KEY_A));

	input->flush_buffered_events();
	ASSERT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventMouseMotion", "InputEventKey", "InputEventMouseMotion" }));
	const Ref<InputEventMouseMotion> merged = loop->events[0];
	EXPECT_EQ(merged->get_relative(), Vector2(3, 4));
	EXPECT_EQ(merged->get_global_position(), Vector2(3, 4));
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	EXPECT_EQ(input->get_mouse_position(), Vector2(5, 5));

	// Buffering without merging keeps each event.
	loop->events.clear();
	input->set_use_accumulated_input(false);
	input->set_use_input_buffering(true);
	input->parse_input_event(make_motion(Vector2(), Vector2(1, 0)));
	input->parse_input_event(make_motion(Vector2(), Vector2(1, 0)));
	EXPECT_TRUE(loop->events.empty());
	input->flush_buffered_events();
	EXPECT_EQ(loop->events.size(), 2u);

	// Neither: handled during the call.
	loop->events.clear();
	unbuffered();
	input->parse_input_event(make_key(KEY_B, true));
	EXPECT_EQ(loop->events.size(), 1u);
	EXPECT_TRUE(input->is_key_pressed(KEY_B));
}

TEST_F(InputDefaultTest, EventsFedDuringAFlushComeInTheSameFlushUnmerged) {
	int fed = 0;
	loop->on_event = [&](const Ref<InputEvent> &p_event) {
		if (fed++ == 0) {
			// A motion behind the motion being handled.
			input->parse_input_event(make_motion(Vector2(9, 9), Vector2(7, 7)));
		}
	};
	input->parse_input_event(make_motion(Vector2(1, 1), Vector2(1, 1)));
	input->flush_buffered_events();
	ASSERT_EQ(loop->events.size(), 2u);
	EXPECT_EQ(Ref<InputEventMouseMotion>(loop->events[0])->get_relative(), Vector2(1, 1));
	EXPECT_EQ(Ref<InputEventMouseMotion>(loop->events[1])->get_relative(), Vector2(7, 7));
}

TEST_F(InputDefaultTest, TouchFromMouse) {
	unbuffered();
	input->set_emulate_touch_from_mouse(true);
	EXPECT_TRUE(input->is_emulating_touch_from_mouse());

	Ref<InputEventMouseButton> left = make_mouse_button(BUTTON_LEFT, true);
	left->set_position(Vector2(4, 5));
	left->set_global_position(Vector2(40, 50));
	input->parse_input_event(left);
	input->parse_input_event(make_mouse_button(BUTTON_RIGHT, true));
	input->parse_input_event(make_motion(Vector2(6, 7), Vector2(2, 2), BUTTON_MASK_LEFT));
	input->parse_input_event(make_motion(Vector2(8, 9), Vector2(2, 2), BUTTON_MASK_RIGHT));

	ASSERT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventScreenTouch", "InputEventMouseButton", "InputEventMouseButton",
	                               "InputEventScreenDrag", "InputEventMouseMotion", "InputEventMouseMotion" }));
	const Ref<InputEventScreenTouch> touch = loop->events[0];
	EXPECT_TRUE(touch->is_pressed());
	EXPECT_EQ(touch->get_index(), 0);
	EXPECT_EQ(touch->get_position(), Vector2(4, 5));
	const Ref<InputEventScreenDrag> drag = loop->events[3];
	EXPECT_EQ(drag->get_position(), Vector2(6, 7));
	EXPECT_EQ(drag->get_relative(), Vector2(2, 2));

	// Without a main loop nothing is made up.
	input->set_main_loop(nullptr);
	input->parse_input_event(make_mouse_button(BUTTON_LEFT, false));
	EXPECT_EQ(loop->events.size(), 6u);
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));
}

TEST_F(InputDefaultTest, MouseFromTheFirstFingerOnly) {
	unbuffered();
	input->set_emulate_mouse_from_touch(true);
	// Both emulations on: the made-up mouse events make no touches back.
	input->set_emulate_touch_from_mouse(true);

	input->parse_input_event(make_touch(0, true, Vector2(10, 10)));
	input->parse_input_event(make_touch(1, true, Vector2(20, 20)));
	input->parse_input_event(make_drag(1, Vector2(21, 21), Vector2(1, 1)));
	input->parse_input_event(make_drag(0, Vector2(12, 13), Vector2(2, 3)));
	input->parse_input_event(make_touch(1, false, Vector2(20, 20)));
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_LEFT));
	input->parse_input_event(make_touch(0, false, Vector2(12, 13)));

	ASSERT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventMouseButton", "InputEventScreenTouch", "InputEventScreenTouch",
	                               "InputEventScreenDrag", "InputEventMouseMotion", "InputEventScreenDrag",
	                               "InputEventScreenTouch", "InputEventMouseButton", "InputEventScreenTouch" }));
	const Ref<InputEventMouseButton> down = loop->events[0];
	EXPECT_EQ(down->get_device(), int(InputEvent::DEVICE_ID_TOUCH_MOUSE));
	EXPECT_TRUE(down->is_pressed());
	EXPECT_EQ(down->get_button_index(), BUTTON_LEFT);
	EXPECT_EQ(down->get_button_mask(), BUTTON_MASK_LEFT);
	EXPECT_EQ(down->get_global_position(), Vector2(10, 10));
	const Ref<InputEventMouseMotion> motion = loop->events[4];
	EXPECT_EQ(motion->get_relative(), Vector2(2, 3));
	EXPECT_EQ(motion->get_global_position(), Vector2(12, 13));
	EXPECT_EQ(motion->get_button_mask(), BUTTON_MASK_LEFT);
	EXPECT_FLOAT_EQ(motion->get_pressure(), 1.0f);
	const Ref<InputEventMouseButton> up = loop->events[7];
	EXPECT_FALSE(up->is_pressed());
	EXPECT_EQ(up->get_button_mask(), 0);
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));

	// The slot is free again: the next finger drives the mouse.
	loop->events.clear();
	input->parse_input_event(make_touch(3, true, Vector2()));
	EXPECT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventMouseButton", "InputEventScreenTouch" }));
}

TEST_F(InputDefaultTest, EnsureTouchMouseRaised) {
	unbuffered();
	input->ensure_touch_mouse_raised();
	EXPECT_TRUE(loop->events.empty());

	input->set_emulate_mouse_from_touch(true);
	input->parse_input_event(make_touch(0, true, Vector2(3, 3)));
	loop->events.clear();
	input->ensure_touch_mouse_raised();
	ASSERT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventMouseButton" }));
	EXPECT_FALSE(loop->events[0]->is_pressed());
	EXPECT_EQ(loop->events[0]->get_device(), int(InputEvent::DEVICE_ID_TOUCH_MOUSE));
	EXPECT_FALSE(input->is_mouse_button_pressed(BUTTON_LEFT));
	// Lifting that finger afterwards makes no second release.
	loop->events.clear();
	input->parse_input_event(make_touch(0, false, Vector2(3, 3)));
	EXPECT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventScreenTouch" }));
}

TEST_F(InputDefaultTest, GesturesAndMidiReachTheLoopOnce) {
	input->parse_input_event(Ref<InputEventMagnifyGesture>(memnew(InputEventMagnifyGesture)));
	input->parse_input_event(Ref<InputEventMIDI>(memnew(InputEventMIDI)));
	input->flush_buffered_events();
	input->flush_buffered_events();
	EXPECT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventMagnifyGesture", "InputEventMIDI" }));
}

TEST_F(InputDefaultTest, ReleasePressedEvents) {
	map->add_action("go");
	map->action_add_event("go", make_key(KEY_G));
	input->parse_input_event(make_key(KEY_G, true));
	Ref<InputEventJoypadButton> jb = make_joy_button(3, true);
	jb->set_device(1);
	input->parse_input_event(jb);
	input->parse_input_event(make_joy_motion(2, 0.5f));
	// Still buffered: the release flushes first.
	EXPECT_FALSE(input->is_key_pressed(KEY_G));

	frames(0, 9);
	input->release_pressed_events();
	EXPECT_EQ(loop->events.size(), 3u);
	EXPECT_FALSE(input->is_key_pressed(KEY_G));
	EXPECT_FALSE(input->is_joy_button_pressed(1, 3));
	EXPECT_EQ(input->get_joy_axis(0, 2), 0.0f);
	EXPECT_FALSE(input->is_action_pressed("go"));
	EXPECT_TRUE(input->is_action_just_released("go", true));
}

TEST_F(InputDefaultTest, JoypadEventsKeepButtonsAndAxesPerDevice) {
	unbuffered();
	Ref<InputEventJoypadButton> jb = make_joy_button(5, true);
	jb->set_device(2);
	input->parse_input_event(jb);
	Ref<InputEventJoypadMotion> jm = make_joy_motion(1, -0.75f);
	jm->set_device(2);
	input->parse_input_event(jm);
	EXPECT_TRUE(input->is_joy_button_pressed(2, 5));
	EXPECT_FALSE(input->is_joy_button_pressed(0, 5));
	EXPECT_FALSE(input->is_joy_button_pressed(1, 5));
	EXPECT_FLOAT_EQ(input->get_joy_axis(2, 1), -0.75f);
	EXPECT_EQ(input->get_joy_axis(2, 0), 0.0f);
}

TEST(InputDefaultPointer, WarpsAndCursors) {
	register_input_default_classes();
	PointerOS os;
	Engine engine;
	InputMap map;
	InputDefault input;

	// The pointer left the area one pixel to the left: it wraps to the right
	// edge, and the jump is folded out of the reported motion.
	struct Case {
		Vector2 global, relative;
		Rect2 rect;
		std::vector<Vector2> warps;
		Vector2i result;
	};
	const Case cases[] = {
		{ Vector2(9, 50), Vector2(-3, 0), Rect2(10, 20, 100, 80), { Vector2(109, 50) }, Vector2i(-3, 0) },
		{ Vector2(50, 50), Vector2(4, -2), Rect2(10, 20, 100, 80), {}, Vector2i(4, -2) },
		{ Vector2(50, 50), Vector2(95, 0), Rect2(10, 20, 100, 80), {}, Vector2i(-5, 0) },
		// An empty area neither warps nor changes the motion.
		{ Vector2(500, -7), Vector2(3, 4), Rect2(0, 0, 0, 0), {}, Vector2i(3, 4) },
	};
	for (const Case &c : cases) {
		os.warps.clear();
		Ref<InputEventMouseMotion> mm = make_motion(c.global, c.relative);
		EXPECT_EQ(input.warp_mouse_motion(mm, c.rect), c.result);
		EXPECT_EQ(os.warps, c.warps);
	}

	ErrorCapture errors;
	input.set_custom_mouse_cursor(Ref<Resource>(), Input::CURSOR_MAX);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].error, "Index p_shape = 17 is out of bounds (Input::CURSOR_MAX = 17).");
	input.set_custom_mouse_cursor(Ref<Resource>(), Input::CURSOR_HELP);
	engine.set_editor_hint(true);
	input.set_custom_mouse_cursor(Ref<Resource>(), Input::CURSOR_IBEAM);
	EXPECT_EQ(os.cursor_shapes, (std::vector<int>{ OS::CURSOR_HELP }));
}

TEST_F(InputDefaultTest, DefaultCursorShapeChangeSendsAMotion) {
	unbuffered();
	input->set_mouse_position(Vector2(7, 8));
	input->set_default_cursor_shape(Input::CURSOR_ARROW);
	EXPECT_TRUE(loop->events.empty());
	input->set_default_cursor_shape(Input::CURSOR_CROSS);
	EXPECT_EQ(input->get_default_cursor_shape(), Input::CURSOR_CROSS);
	ASSERT_EQ(loop->classes(), (std::vector<std::string>{ "InputEventMouseMotion" }));
	EXPECT_EQ(Ref<InputEventMouseMotion>(loop->events[0])->get_position(), Vector2(7, 8));
}

TEST_F(InputDefaultTest, SensorsAreStoredOnly) {
	input->set_gravity(Vector3(0, -9.8f, 0));
	input->set_accelerometer(Vector3(1, 2, 3));
	input->set_magnetometer(Vector3(4, 5, 6));
	input->set_gyroscope(Vector3(7, 8, 9));
	EXPECT_EQ(input->get_gravity(), Vector3(0, -9.8f, 0));
	EXPECT_EQ(input->get_accelerometer(), Vector3(1, 2, 3));
	EXPECT_EQ(input->get_magnetometer(), Vector3(4, 5, 6));
	EXPECT_EQ(input->get_gyroscope(), Vector3(7, 8, 9));
	EXPECT_TRUE(loop->events.empty());
}
