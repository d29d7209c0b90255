#include "core/variant_parser.h"
#include "core/variant_writer.h"

#include "tests/core/os/input_test_utils.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

// Input events in text values: the object form that project files write and
// the old InputEvent( ... ) form they are upgraded from.

namespace {

class VariantParserInputEvents : public ::testing::Test {
protected:
	static void SetUpTestSuite() { setup_input_classes(); }

	Ref<InputEvent> parse(const String &p_text) {
		VariantParser::StreamString ss(p_text);
		Variant value;
		String err;
		int line = 0;
		const Error e = VariantParser::parse(&ss, value, err, line);
		EXPECT_EQ(e, OK) << u8(p_text) << ": " << u8(err);
		return Ref<InputEvent>(value);
	}
};

TEST_F(VariantParserInputEvents, OldFormsBecomeEventObjects) {
	struct Case {
		const char *text;
		const char *event_class;
		const char *as_text;
	};
	const Case cases[] = {
		{ "InputEvent( KEY, 65 )", "InputEventKey", "A" },
		{ "InputEvent( KEY, 65, CS )", "InputEventKey", "Control+Shift+A" },
		{ "InputEvent( KEY, 65, mac )", "InputEventKey", "Control+Alt+Command+A" },
		// Key names are looked up without regard to case.
		{ "InputEvent( KEY, Escape )", "InputEventKey", "Escape" },
		{ "InputEvent( KEY, kp_enter )", "InputEventKey", " (Physical)" },
		{ "InputEvent( KEY, PageUp, S )", "InputEventKey", "Shift+PageUp" },
		{ "InputEvent( KEY, command )", "InputEventKey", "Command" },
		{ "InputEvent( MBUTTON, 2 )", "InputEventMouseButton", "InputEventMouseButton : button_index=BUTTON_RIGHT, pressed=false, position=(0, 0), button_mask=0, doubleclick=false" },
		{ "InputEvent( JBUTTON, 11 )", "InputEventJoypadButton", "InputEventJoypadButton : button_index=11, pressed=false, pressure=0" },
		{ "InputEvent( JAXIS, 1, -1 )", "InputEventJoypadMotion", "InputEventJoypadMotion : axis=1, axis_value=-1" },
	};
	for (const Case &c : cases) {
		Ref<InputEvent> ev = parse(c.text);
		ASSERT_TRUE(ev.is_valid()) << c.text;
		EXPECT_EQ(u8(ev->get_class()), c.event_class) << c.text;
		EXPECT_EQ(u8(ev->as_text()), c.as_text) << c.text;
	}

	// "Kp Enter" has a blank, so the identifier "kp_enter" names no key.
	Ref<InputEventKey> unnamed = parse("InputEvent( KEY, kp_enter )");
	EXPECT_EQ(unnamed->get_scancode(), 0u);
	Ref<InputEventKey> escape = parse("InputEvent( KEY, escape )");
	EXPECT_EQ(escape->get_scancode(), uint32_t(KEY_ESCAPE));
}

TEST_F(VariantParserInputEvents, OldFormsMatchTheirActions) {
	InputMap *map = memnew(InputMap);
	map->add_action("ui_save");
	map->action_add_event("ui_save", parse("InputEvent( KEY, S, C )"));
	map->add_action("ui_stick");
	map->action_add_event("ui_stick", parse("InputEvent( JAXIS, 0, 1 )"));

	EXPECT_TRUE(map->event_is_action(make_key(KEY_S, true, KEY_MASK_CTRL), "ui_save"));
	EXPECT_FALSE(map->event_is_action(make_key(KEY_S, true), "ui_save"));
	EXPECT_TRUE(make_joy_motion(0, 0.9f)->is_action_pressed("ui_stick"));
	EXPECT_FALSE(make_joy_motion(0, -0.9f)->is_action_pressed("ui_stick"));
	memdelete(map);
}

TEST_F(VariantParserInputEvents, ObjectFormRoundTrips) {
	Ref<InputEventKey> key = make_key(KEY_F5, true, KEY_MASK_ALT | KEY_MASK_META);
	key->set_device(-1);
	key->set_physical_scancode(KEY_F6);
	key->set_unicode(0x263A);
	Ref<InputEventJoypadMotion> axis = make_joy_motion(JOY_ANALOG_RY, -0.25f);
	Ref<InputEventAction> action = make_action("ui_cancel", true, 0.5f);
	Ref<InputEventMIDI> midi;
	midi.instance();
	midi->set_channel(9);
	midi->set_pitch(36);

	for (const Ref<InputEvent> &ev : { Ref<InputEvent>(key), Ref<InputEvent>(axis), Ref<InputEvent>(action), Ref<InputEvent>(midi) }) {
		String text;
		ASSERT_EQ(VariantWriter::write_to_string(var(ev), text), OK);
		EXPECT_TRUE(text.begins_with("Object(" + ev->get_class() + ",")) << u8(text);
		Ref<InputEvent> back = parse(text);
		ASSERT_TRUE(back.is_valid()) << u8(text);
		EXPECT_NE(back.ptr(), ev.ptr());
		EXPECT_EQ(back->get_class(), ev->get_class());
		EXPECT_EQ(u8(back->as_text()), u8(ev->as_text()));
		EXPECT_EQ(back->get_device(), ev->get_device());
		// Writing the copy gives the same text.
		String again;
		ASSERT_EQ(VariantWriter::write_to_string(var(back), again), OK);
		EXPECT_EQ(u8(again), u8(text));
	}

	Ref<InputEventKey> parsed = parse("Object(InputEventKey,\"resource_local_to_scene\":false,\"resource_name\":\"\",\"device\":0,\"alt\":false,\"shift\":false,\"control\":true,\"meta\":false,\"command\":false,\"pressed\":false,\"scancode\":83,\"physical_scancode\":0,\"unicode\":0,\"echo\":false,\"script\":null)");
	ASSERT_TRUE(parsed.is_valid());
	EXPECT_EQ(u8(parsed->as_text()), "Control+S");
}

TEST_F(VariantParserInputEvents, AbstractEventClassesAreNotMade) {
	VariantParser::StreamString ss("Object(InputEventWithModifiers,\"alt\":true)");
	Variant value;
	String err;
	int line = 0;
	ErrorCapture errors;
	EXPECT_EQ(VariantParser::parse(&ss, value, err, line), ERR_PARSE_ERROR);
	EXPECT_EQ(u8(err), "Can't instance Object() of type: InputEventWithModifiers");
}

} // namespace
