#include "core/os/keyboard.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Key codes and key names, both ways.

namespace {

TEST(Keyboard, CodeToTextWithModifiersInFixedOrder) {
	struct Case {
		uint32_t code;
		const char *text;
	};
	const Case cases[] = {
		{ KEY_MASK_CTRL | KEY_MASK_SHIFT | KEY_A, "Shift+Control+A" },
		{ KEY_MASK_META | KEY_S, "Command+S" },
		{ KEY_MASK_CMD | KEY_S, "Command+S" },
		{ KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_CTRL | KEY_MASK_META | KEY_F5, "Shift+Alt+Control+Command+F5" },
		{ KEY_MASK_KPAD | KEY_KP_ENTER, "Kp Enter" },
		{ KEY_MASK_GROUP_SWITCH | 0x80000000u | KEY_SPACE, "Space" },
		{ KEY_META, "Command" },
		{ KEY_UNKNOWN, "Unknown" },
		{ KEY_ESCAPE, "Escape" },
		{ KEY_ACIRCUMFLEX, "AcircumFlex" },
		{ KEY_UNDERSCORE, "UnderScore" },
		{ KEY_BACKSPACE, "BackSpace" },
		{ KEY_KP_0, "Kp 0" },
		{ KEY_LAUNCHF, "LaunchF" },
		{ KEY_YDIAERESIS, "Ydiaeresis" },
		{ 0, "" },
		{ KEY_MASK_SHIFT, "Shift+" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(u8(keycode_get_string(c.code)), c.text) << std::hex << c.code;
	}
}

TEST(Keyboard, CodeWithoutNameShowsItsCharacterOnlyWhenItIsOne) {
	// A lower-case letter has no entry: its character is the text.
	EXPECT_EQ(keycode_get_string(0x61), String::chr('a'));
	EXPECT_EQ(keycode_get_string(KEY_MASK_ALT | 0x3B1), "Alt+" + String::chr(0x3B1));
	// Named nowhere and no character: nothing is added, never a code point
	// outside Unicode or a surrogate.
	EXPECT_EQ(u8(keycode_get_string(KEY_OPENURL)), "");
	EXPECT_EQ(u8(keycode_get_string(KEY_MASK_CTRL | KEY_OPENURL)), "Control+");
	EXPECT_EQ(u8(keycode_get_string(SPKEY | 0x34)), "");
	EXPECT_EQ(u8(keycode_get_string(0xD800)), "");
	EXPECT_EQ(u8(keycode_get_string(0x110000)), "");
	EXPECT_EQ(keycode_get_string(0x10FFFF), String::chr(0x10FFFF));
}

TEST(Keyboard, NameToCodeIgnoresCase) {
	EXPECT_EQ(find_keycode("escape"), KEY_ESCAPE);
	EXPECT_EQ(find_keycode("KP ENTER"), KEY_KP_ENTER);
	EXPECT_EQ(find_keycode("command"), KEY_META);
	EXPECT_EQ(find_keycode("a"), KEY_A);
	EXPECT_EQ(find_keycode("ssharp"), KEY_SSHARP);
	EXPECT_EQ(find_keycode("Meta"), 0);
	EXPECT_EQ(find_keycode(""), 0);
	EXPECT_EQ(find_keycode("Shift+A"), 0);
	EXPECT_EQ(find_keycode("Escap"), 0);
	EXPECT_EQ(find_keycode("Escapes"), 0);
	EXPECT_EQ(find_keycode("Esc" + String::chr(0xC4) + "pe"), 0);
}

TEST(Keyboard, ExactNameOfCode) {
	EXPECT_STREQ(find_keycode_name(KEY_A), "A");
	EXPECT_STREQ(find_keycode_name(KEY_ESCAPE), "Escape");
	EXPECT_STREQ(find_keycode_name(KEY_MASK_SHIFT | KEY_A), "");
	EXPECT_STREQ(find_keycode_name(KEY_OPENURL), "");
	EXPECT_STREQ(find_keycode_name(0), "");
}

TEST(Keyboard, HasUnicode) {
	const uint32_t without[] = { KEY_F1, KEY_ESCAPE, KEY_DIRECTION_R, KEY_BACK, KEY_LAUNCHF, KEY_OPENURL };
	for (uint32_t c : without) {
		EXPECT_FALSE(keycode_has_unicode(c)) << std::hex << c;
	}
	const uint32_t with[] = { KEY_KP_5, KEY_A, KEY_UNKNOWN, SPKEY | 0x34, SPKEY | 0x68, KEY_MASK_SHIFT | KEY_F1, 0 };
	for (uint32_t c : with) {
		EXPECT_TRUE(keycode_has_unicode(c)) << std::hex << c;
	}
}

TEST(Keyboard, TableEnumerationRoundTripsAndIsUnique) {
	ASSERT_EQ(keycode_get_count(), 241);
	EXPECT_STREQ(keycode_get_name_by_index(0), "Escape");
	EXPECT_STREQ(keycode_get_name_by_index(22), "Command");
	EXPECT_EQ(keycode_get_value_by_index(105), 0x1FFFFFF);
	EXPECT_STREQ(keycode_get_name_by_index(240), "Ydiaeresis");

	std::set<int> codes;
	std::set<std::string> folded;
	for (int i = 0; i < keycode_get_count(); i++) {
		const int code = keycode_get_value_by_index(i);
		const char *name = keycode_get_name_by_index(i);
		EXPECT_TRUE(codes.insert(code).second) << name;
		EXPECT_TRUE(folded.insert(u8(String(name).to_lower())).second) << name;
		// Every name finds its code back, and the code its name.
		EXPECT_EQ(find_keycode(name), code) << name;
		EXPECT_STREQ(find_keycode_name(code), name);
		EXPECT_EQ(u8(keycode_get_string(uint32_t(code))), name);
	}
}

TEST(Keyboard, IndexOutsideTheTableIsReported) {
	ErrorCapture errors;
	EXPECT_EQ(keycode_get_value_by_index(241), 0);
	EXPECT_STREQ(keycode_get_name_by_index(-1), "");
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Index p_index = 241 is out of bounds (key_name_count = 241).");
	EXPECT_EQ(errors.records[1].error, "Index p_index = -1 is out of bounds (key_name_count = 241).");
}

} // namespace
