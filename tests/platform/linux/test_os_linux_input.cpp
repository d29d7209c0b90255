#include "tests/platform/linux/x11_fixture.h"

#include "core/os/keyboard.h"
#include "scene/resources/texture.h"

// Key and pointer events of the Linux platform layer, typed into Xvfb
// through XTest.

namespace {

struct KeySeen {
	bool pressed;
	bool echo;
	uint32_t scancode;
	uint32_t physical;
	uint32_t unicode;
	bool shift;
	bool control;

	bool operator==(const KeySeen &p_other) const {
		return pressed == p_other.pressed && echo == p_other.echo && scancode == p_other.scancode && physical == p_other.physical && unicode == p_other.unicode && shift == p_other.shift && control == p_other.control;
	}
};

std::ostream &operator<<(std::ostream &p_out, const KeySeen &p_key) {
	return p_out << "{" << p_key.pressed << " echo " << p_key.echo << " " << std::hex << p_key.scancode << " " << p_key.physical << " " << p_key.unicode << std::dec << " shift " << p_key.shift << " ctrl " << p_key.control << "}";
}

} // namespace

class X11InputTest : public X11Test {
protected:
	std::vector<KeySeen> keys() const {
		std::vector<KeySeen> out;
		for (const Ref<InputEventKey> &k : loop->of_type<InputEventKey>()) {
			out.push_back({ k->is_pressed(), k->is_echo(), k->get_scancode(), k->get_physical_scancode(), k->get_unicode(), k->get_shift(), k->get_control() });
		}
		return out;
	}
	// Types a sequence of (key symbol, pressed) and waits for as many key
	// events as p_count.
	std::vector<KeySeen> type(std::initializer_list<std::pair<KeySym, bool>> p_keys, size_t p_count) {
		loop->events.clear();
		for (const auto &k : p_keys) {
			key(k.first, k.second);
		}
		EXPECT_TRUE(pump_until([&]() { return keys().size() >= p_count; }));
		pump();
		return keys();
	}
	void SetUp() override {
		X11Test::SetUp();
		if (!IsSkipped()) {
			open();
			move_to(100, 100);
			pump();
		}
	}
};

TEST_F(X11InputTest, KeysGiveEngineCodesAndText) {
	struct Case {
		const char *what;
		std::vector<std::pair<KeySym, bool>> typed;
		std::vector<KeySeen> expected;
	};
	const Case cases[] = {
		{ "letter", { { XK_a, true }, { XK_a, false } }, { { true, false, KEY_A, KEY_A, 'a', false, false }, { false, false, KEY_A, KEY_A, 'a', false, false } } },
		// A modifier's own press does not report it as held.
		{ "shifted", { { XK_Shift_L, true }, { XK_a, true }, { XK_a, false }, { XK_Shift_L, false } }, { { true, false, KEY_SHIFT, KEY_SHIFT, 0, false, false }, { true, false, KEY_A, KEY_A, 'A', true, false }, { false, false, KEY_A, KEY_A, 'A', true, false }, { false, false, KEY_SHIFT, KEY_SHIFT, 0, false, false } } },
		{ "arrow", { { XK_Left, true }, { XK_Left, false } }, { { true, false, KEY_LEFT, KEY_LEFT, 0, false, false }, { false, false, KEY_LEFT, KEY_LEFT, 0, false, false } } },
		// Control+letter types no control character.
		{ "control", { { XK_Control_L, true }, { XK_c, true }, { XK_c, false }, { XK_Control_L, false } }, { { true, false, KEY_CONTROL, KEY_CONTROL, 0, false, false }, { true, false, KEY_C, KEY_C, 0, false, true }, { false, false, KEY_C, KEY_C, 0, false, true }, { false, false, KEY_CONTROL, KEY_CONTROL, 0, false, false } } },
		{ "digit", { { XK_1, true }, { XK_1, false } }, { { true, false, KEY_1, KEY_1, '1', false, false }, { false, false, KEY_1, KEY_1, '1', false, false } } },
		// The bracket keys report the brace codes by position, the
		// bracket by layout.
		{ "bracket", { { XK_bracketleft, true }, { XK_bracketleft, false } }, { { true, false, KEY_BRACKETLEFT, KEY_BRACELEFT, '[', false, false }, { false, false, KEY_BRACKETLEFT, KEY_BRACELEFT, '[', false, false } } },
		{ "function", { { XK_F5, true }, { XK_F5, false } }, { { true, false, KEY_F5, KEY_F5, 0, false, false }, { false, false, KEY_F5, KEY_F5, 0, false, false } } },
		{ "enter", { { XK_Return, true }, { XK_Return, false } }, { { true, false, KEY_ENTER, KEY_ENTER, 0, false, false }, { false, false, KEY_ENTER, KEY_ENTER, 0, false, false } } },
	};
	for (const Case &c : cases) {
		loop->events.clear();
		for (const auto &k : c.typed) {
			key(k.first, k.second);
		}
		EXPECT_TRUE(pump_until([&]() { return keys().size() >= c.expected.size(); })) << c.what;
		EXPECT_EQ(keys(), c.expected) << c.what;
	}
}

TEST_F(X11InputTest, KeypadKeysKeepTheirCodes) {
	// Keypad 5 without Num Lock is "begin" to the layout, still KP_5 here.
	const unsigned int code = XKeysymToKeycode(x, XK_KP_5);
	loop->events.clear();
	key_code(code, true);
	key_code(code, false);
	ASSERT_TRUE(pump_until([&]() { return keys().size() >= 2; }));
	EXPECT_EQ(keys()[0].scancode, uint32_t(KEY_KP_5));
	EXPECT_EQ(keys()[0].physical, uint32_t(KEY_KP_5));
}

TEST_F(X11InputTest, RepeatsAreEchoes) {
	// The server's own auto-repeat, as the layer sees it: presses without
	// releases (detectable auto-repeat), or, where the server cannot do
	// that, a release and a press with one time stamp.
	const unsigned int code = XKeysymToKeycode(x, XK_b);
	auto send = [&](int p_type, Time p_time) {
		XEvent e = {};
		e.xkey.type = p_type;
		e.xkey.display = x;
		e.xkey.window = window();
		e.xkey.root = DefaultRootWindow(x);
		e.xkey.time = p_time;
		e.xkey.keycode = code;
		e.xkey.same_screen = True;
		XSendEvent(x, window(), False, p_type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
	};
	loop->events.clear();
	send(KeyPress, 10);
	send(KeyPress, 20);
	send(KeyRelease, 30);
	send(KeyPress, 30);
	send(KeyRelease, 40);
	ASSERT_TRUE(pump_until([&]() { return keys().size() >= 4; }));
	pump();
	const std::vector<KeySeen> seen = keys();
	ASSERT_EQ(seen.size(), 4u);
	EXPECT_EQ(seen[0], (KeySeen{ true, false, KEY_B, KEY_B, 'b', false, false }));
	EXPECT_EQ(seen[1], (KeySeen{ true, true, KEY_B, KEY_B, 'b', false, false }));
	EXPECT_EQ(seen[2], (KeySeen{ true, true, KEY_B, KEY_B, 'b', false, false }));
	EXPECT_EQ(seen[3], (KeySeen{ false, false, KEY_B, KEY_B, 'b', false, false }));
}

TEST_F(X11InputTest, LayoutCodeFollowsTheKeymap) {
	// The key at the Q position typing "a": named A by the layout, Q by
	// its position.
	const int q = XKeysymToKeycode(x, XK_q);
	KeySym syms[2] = { XK_a, XK_A };
	int min_code, max_code, per_code;
	XDisplayKeycodes(x, &min_code, &max_code);
	KeySym *old = XGetKeyboardMapping(x, KeyCode(q), 1, &per_code);
	XChangeKeyboardMapping(x, q, 2, syms, 1);
	XSync(x, False);
	pump();
	loop->events.clear();
	key_code(q, true);
	key_code(q, false);
	ASSERT_TRUE(pump_until([&]() { return keys().size() >= 2; }));
	EXPECT_EQ(keys()[0], (KeySeen{ true, false, KEY_A, KEY_Q, 'a', false, false }));
	XChangeKeyboardMapping(x, q, per_code, old, 1);
	XFree(old);
	XSync(x, False);
	pump();
}

TEST_F(X11InputTest, TextInputModeCarriesTheCharacterOnTheKey) {
	// With text input on, the key's record and its committed character
	// make one event.
	os.set_ime_active(true);
	const std::vector<KeySeen> seen = type({ { XK_d, true }, { XK_Right, true } }, 3);
	// The text record before the arrow's key record travels as an event of
	// its own, without its character (which the key before it took).
	ASSERT_EQ(seen.size(), 3u);
	EXPECT_EQ(seen[0], (KeySeen{ true, false, KEY_D, KEY_D, 'd', false, false }));
	EXPECT_EQ(seen[1], (KeySeen{ true, false, 0, 0, 0, false, false }));
	EXPECT_EQ(seen[2], (KeySeen{ true, false, KEY_RIGHT, KEY_RIGHT, 0, false, false }));
	os.set_ime_active(false);
	key(XK_d, false);
	key(XK_Right, false);
	pump();
}

// --- Pointer ---

TEST_F(X11InputTest, ButtonsAndWheel) {
	struct Case {
		unsigned int x_button;
		int button;
		int mask;
	};
	const Case cases[] = {
		{ 1, BUTTON_LEFT, BUTTON_MASK_LEFT },
		{ 2, BUTTON_MIDDLE, BUTTON_MASK_MIDDLE },
		{ 3, BUTTON_RIGHT, BUTTON_MASK_RIGHT },
		{ 8, BUTTON_XBUTTON1, BUTTON_MASK_XBUTTON1 },
		{ 9, BUTTON_XBUTTON2, BUTTON_MASK_XBUTTON2 },
	};
	for (const Case &c : cases) {
		loop->events.clear();
		button(c.x_button, true);
		ASSERT_TRUE(pump_until([&]() { return loop->of_type<InputEventMouseButton>().size() >= 1; })) << c.x_button;
		EXPECT_EQ(os.get_mouse_button_state(), c.mask) << c.x_button;
		button(c.x_button, false);
		ASSERT_TRUE(pump_until([&]() { return loop->of_type<InputEventMouseButton>().size() >= 2; })) << c.x_button;
		const std::vector<Ref<InputEventMouseButton>> b = loop->of_type<InputEventMouseButton>();
		ASSERT_EQ(b.size(), 2u) << c.x_button;
		EXPECT_EQ(b[0]->get_button_index(), c.button);
		EXPECT_TRUE(b[0]->is_pressed());
		EXPECT_EQ(b[0]->get_button_mask(), c.mask);
		EXPECT_EQ(b[0]->get_position(), Vector2(100, 100));
		EXPECT_EQ(b[1]->get_button_index(), c.button);
		EXPECT_FALSE(b[1]->is_pressed());
		EXPECT_EQ(b[1]->get_button_mask(), 0);
		EXPECT_EQ(os.get_mouse_button_state(), 0);
	}

	// Wheel steps: a press and a release each, factor 1.
	const int wheels[4][2] = { { BUTTON_WHEEL_UP, 8 }, { BUTTON_WHEEL_DOWN, 16 }, { BUTTON_WHEEL_LEFT, 32 }, { BUTTON_WHEEL_RIGHT, 64 } };
	for (int i = 0; i < 4; i++) {
		loop->events.clear();
		button(4 + i, true);
		button(4 + i, false);
		ASSERT_TRUE(pump_until([&]() { return loop->of_type<InputEventMouseButton>().size() >= 2; }));
		pump();
		const std::vector<Ref<InputEventMouseButton>> b = loop->of_type<InputEventMouseButton>();
		ASSERT_EQ(b.size(), 2u) << i;
		EXPECT_EQ(b[0]->get_button_index(), wheels[i][0]);
		EXPECT_TRUE(b[0]->is_pressed());
		EXPECT_EQ(b[0]->get_button_mask(), wheels[i][1]);
		EXPECT_EQ(b[0]->get_factor(), 1.0f);
		EXPECT_FALSE(b[1]->is_pressed());
		EXPECT_EQ(b[1]->get_button_mask(), 0);
	}
}

TEST_F(X11InputTest, DoubleClickIsTheSecondPressOnly) {
	loop->events.clear();
	for (int i = 0; i < 3; i++) {
		button(1, true);
		button(1, false);
	}
	ASSERT_TRUE(pump_until([&]() { return loop->of_type<InputEventMouseButton>().size() >= 6; }));
	const std::vector<Ref<InputEventMouseButton>> b = loop->of_type<InputEventMouseButton>();
	EXPECT_FALSE(b[0]->is_doubleclick());
	EXPECT_TRUE(b[2]->is_doubleclick());
	EXPECT_FALSE(b[4]->is_doubleclick());
}

TEST_F(X11InputTest, MotionReportsPositionAndDisplacement) {
	loop->events.clear();
	move_to(130, 125);
	ASSERT_TRUE(pump_until([&]() { return !loop->of_type<InputEventMouseMotion>().empty(); }));
	const Ref<InputEventMouseMotion> m = loop->of_type<InputEventMouseMotion>().back();
	EXPECT_EQ(m->get_position(), Vector2(130, 125));
	EXPECT_EQ(m->get_global_position(), Vector2(130, 125));
	EXPECT_EQ(m->get_relative(), Vector2(30, 25));
	EXPECT_EQ(os.get_mouse_position(), Point2(130, 125));
}

TEST_F(X11InputTest, MouseModes) {
	// Captured: held in the window at its centre, hidden.
	os.set_mouse_mode(OS::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(os.get_mouse_mode(), OS::MOUSE_MODE_CAPTURED);
	EXPECT_TRUE(os.is_mouse_grab_enabled());
	pump();
	Window root, child;
	int rx, ry, wx, wy;
	unsigned int mask;
	ASSERT_TRUE(XQueryPointer(x, window(), &root, &child, &rx, &ry, &wx, &wy, &mask));
	EXPECT_EQ(wx, 320);
	EXPECT_EQ(wy, 240);
	// Another client cannot take the pointer.
	EXPECT_EQ(XGrabPointer(x, DefaultRootWindow(x), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime), AlreadyGrabbed);

	// A motion is a displacement from the centre, and the pointer goes back.
	loop->events.clear();
	XWarpPointer(x, None, None, 0, 0, 0, 0, 7, -4);
	ASSERT_TRUE(pump_until([&]() { return !loop->of_type<InputEventMouseMotion>().empty(); }));
	EXPECT_EQ(loop->of_type<InputEventMouseMotion>()[0]->get_relative(), Vector2(7, -4));
	pump();
	ASSERT_TRUE(XQueryPointer(x, window(), &root, &child, &rx, &ry, &wx, &wy, &mask));
	EXPECT_EQ(wx, 320);
	EXPECT_EQ(wy, 240);

	// Warping while captured moves only the remembered position.
	os.warp_mouse_position(Point2(10, 20));
	EXPECT_EQ(os.get_mouse_position(), Point2(10, 20));
	pump();
	ASSERT_TRUE(XQueryPointer(x, window(), &root, &child, &rx, &ry, &wx, &wy, &mask));
	EXPECT_EQ(wx, 320);

	// Visible: the grab ends, warping moves the pointer and the position
	// follows with the next motion.
	os.set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
	EXPECT_FALSE(os.is_mouse_grab_enabled());
	os.warp_mouse_position(Point2(50, 60));
	pump();
	ASSERT_TRUE(XQueryPointer(x, window(), &root, &child, &rx, &ry, &wx, &wy, &mask));
	EXPECT_EQ(wx, 50);
	EXPECT_EQ(wy, 60);
	EXPECT_EQ(os.get_mouse_position(), Point2(50, 60));

	// Confined grabs without hiding; hidden neither grabs nor shows.
	os.set_mouse_mode(OS::MOUSE_MODE_CONFINED);
	EXPECT_TRUE(os.is_mouse_grab_enabled());
	os.set_mouse_mode(OS::MOUSE_MODE_HIDDEN);
	EXPECT_FALSE(os.is_mouse_grab_enabled());
	// A hidden cursor only records its shape.
	os.set_cursor_shape(OS::CURSOR_IBEAM);
	EXPECT_EQ(os.get_cursor_shape(), OS::CURSOR_IBEAM);
	os.set_mouse_mode(OS::MOUSE_MODE_VISIBLE);
	EXPECT_EQ(os.get_cursor_shape(), OS::CURSOR_IBEAM);
	{
		ErrorCapture errors;
		os.set_cursor_shape(OS::CURSOR_MAX);
		EXPECT_EQ(errors.count(), 1u);
		EXPECT_EQ(os.get_cursor_shape(), OS::CURSOR_IBEAM);
	}
}

// --- Keyboard layouts ---

TEST_F(X11InputTest, LayoutsAreTheXkbGroups) {
	// Xvfb's keymap: one group, the US layout.
	ASSERT_EQ(os.keyboard_get_layout_count(), 1);
	EXPECT_EQ(os.keyboard_get_current_layout(), 0);
	EXPECT_EQ(u8(os.keyboard_get_layout_language(0)), "us");
	EXPECT_FALSE(os.keyboard_get_layout_name(0).empty());
	EXPECT_EQ(os.get_latin_keyboard_variant(), OS::LATIN_KEYBOARD_QWERTY);
	EXPECT_EQ(os.keyboard_get_scancode_from_physical(KEY_Q | KEY_MASK_SHIFT), uint32_t(KEY_Q | KEY_MASK_SHIFT));
	EXPECT_EQ(os.keyboard_get_scancode_from_physical(KEY_PAUSE), uint32_t(KEY_PAUSE));

	const ErrorLines expected = {
		{ "Index p_index = -1 is out of bounds (kbd_layouts.size() = 1).", "" },
		{ "Index p_index = 1 is out of bounds (kbd_layouts.size() = 1).", "" },
		{ "Index p_index = 1 is out of bounds (kbd_layouts.size() = 1).", "" },
	};
	ErrorCapture errors;
	EXPECT_TRUE(os.keyboard_get_layout_name(-1).empty());
	EXPECT_TRUE(os.keyboard_get_layout_language(1).empty());
	os.keyboard_set_current_layout(1);
	EXPECT_EQ(lines(errors), expected);
	EXPECT_EQ(os.keyboard_get_current_layout(), 0);
}

TEST_F(X11InputTest, LatinVariantAndPhysicalKeysFollowTheKeymap) {
	// Put "azerty" on the Q to Y positions.
	const KeySym top[6] = { XK_q, XK_w, XK_e, XK_r, XK_t, XK_y };
	const KeySym azerty[6] = { XK_a, XK_z, XK_e, XK_r, XK_t, XK_y };
	std::vector<std::pair<int, std::vector<KeySym>>> saved;
	for (int i = 0; i < 6; i++) {
		const int code = XKeysymToKeycode(x, top[i]);
		int per_code = 0;
		KeySym *old = XGetKeyboardMapping(x, KeyCode(code), 1, &per_code);
		saved.push_back({ code, std::vector<KeySym>(old, old + per_code) });
		XFree(old);
	}
	for (int i = 0; i < 6; i++) {
		KeySym syms[1] = { azerty[i] };
		XChangeKeyboardMapping(x, saved[i].first, 1, syms, 1);
	}
	XSync(x, False);
	pump();
	EXPECT_EQ(os.get_latin_keyboard_variant(), OS::LATIN_KEYBOARD_AZERTY);
	// The key at the Q position types "a": the layout names it A, the
	// modifier bits stay.
	EXPECT_EQ(os.keyboard_get_scancode_from_physical(KEY_Q | KEY_MASK_SHIFT), uint32_t(KEY_A | KEY_MASK_SHIFT));
	for (auto &s : saved) {
		XChangeKeyboardMapping(x, s.first, int(s.second.size()), s.second.data(), 1);
	}
	XSync(x, False);
	pump();
	EXPECT_EQ(os.get_latin_keyboard_variant(), OS::LATIN_KEYBOARD_QWERTY);
}

// --- Custom cursors ---

namespace {

// A texture whose image the test sets, counting how often it is read.
class CursorTexture : public Texture {
	QNCLASS(CursorTexture, Texture);

public:
	Ref<Image> image;
	int width = 0, height = 0;
	mutable int reads = 0;

	virtual RID get_rid() const override { return RID(); }
	virtual int get_width() const override { return width; }
	virtual int get_height() const override { return height; }
	virtual bool has_alpha() const override { return true; }
	virtual void set_flags(uint32_t p_flags) override {}
	virtual uint32_t get_flags() const override { return 0; }
	virtual Ref<Image> get_data() const override {
		reads++;
		return image;
	}
};

Ref<CursorTexture> cursor_texture(int p_width, int p_height, bool p_with_image = true) {
	Ref<CursorTexture> t;
	t.instance();
	t->width = p_width;
	t->height = p_height;
	if (p_with_image) {
		t->image.instance();
		t->image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	}
	return t;
}

} // namespace

TEST_F(X11InputTest, CustomCursorChecks) {
	struct Case {
		Ref<Resource> cursor;
		Vector2 hotspot;
		const char *error; // Empty: accepted.
	};
	Ref<Image> not_a_texture;
	not_a_texture.instance();
	const Case cases[] = {
		{ cursor_texture(256, 256), Vector2(256, 256), "" },
		{ cursor_texture(16, 16), Vector2(0, 0), "" },
		{ cursor_texture(257, 1), Vector2(), "Condition \"texture_size.width > 256 || texture_size.height > 256\" is true." },
		{ cursor_texture(16, 16), Vector2(-1, 0), "Condition \"p_hotspot.x < 0 || p_hotspot.y < 0\" is true." },
		{ cursor_texture(16, 16), Vector2(17, 3), "Condition \"p_hotspot.x > texture_size.width || p_hotspot.y > texture_size.height\" is true." },
		{ cursor_texture(16, 16, false), Vector2(), "Condition \"!image.is_valid()\" is true." },
		{ not_a_texture, Vector2(), "Condition \"!texture.is_valid()\" is true." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		os.set_custom_mouse_cursor(c.cursor, OS::CURSOR_POINTING_HAND, c.hotspot);
		if (*c.error) {
			ASSERT_EQ(errors.count(), 1u) << c.error;
			EXPECT_EQ(errors.last().error, c.error);
		} else {
			EXPECT_EQ(errors.count(), 0u) << c.hotspot.x;
		}
	}
}

TEST_F(X11InputTest, CustomCursorIsMadeOnceAndReset) {
	Ref<CursorTexture> t = cursor_texture(8, 8);
	os.set_custom_mouse_cursor(t, OS::CURSOR_ARROW, Vector2(1, 1));
	EXPECT_EQ(t->reads, 1);
	// The same resource and hotspot: nothing is built again.
	os.set_custom_mouse_cursor(t, OS::CURSOR_ARROW, Vector2(1, 1));
	EXPECT_EQ(t->reads, 1);
	// Another hotspot builds it anew.
	os.set_custom_mouse_cursor(t, OS::CURSOR_ARROW, Vector2(2, 2));
	EXPECT_EQ(t->reads, 2);
	// Back to the system cursor; the next call builds again.
	os.set_custom_mouse_cursor(Ref<Resource>(), OS::CURSOR_ARROW, Vector2());
	os.set_custom_mouse_cursor(t, OS::CURSOR_ARROW, Vector2(2, 2));
	EXPECT_EQ(t->reads, 3);
	EXPECT_EQ(os.get_cursor_shape(), OS::CURSOR_ARROW);
	pump();
}
