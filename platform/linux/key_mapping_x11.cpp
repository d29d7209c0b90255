#include "platform/linux/key_mapping_x11.h"

#include "core/os/keyboard.h"
#include "platform/linux/x11_headers.h"

namespace {

struct KeySymPair {
	unsigned long keysym;
	uint32_t keycode;
};

// Key symbols outside Latin-1.
const KeySymPair keysym_table[] = {
	{ XK_Escape, KEY_ESCAPE },
	{ XK_Tab, KEY_TAB },
	{ XK_ISO_Left_Tab, KEY_BACKTAB },
	{ XK_BackSpace, KEY_BACKSPACE },
	{ XK_Return, KEY_ENTER },
	{ XK_Insert, KEY_INSERT },
	{ XK_Delete, KEY_DELETE },
	{ XK_Clear, KEY_DELETE },
	{ XK_Pause, KEY_PAUSE },
	{ XK_Print, KEY_PRINT },
	{ XK_Sys_Req, KEY_SYSREQ },
	{ XK_Home, KEY_HOME },
	{ XK_End, KEY_END },
	{ XK_Left, KEY_LEFT },
	{ XK_Up, KEY_UP },
	{ XK_Right, KEY_RIGHT },
	{ XK_Down, KEY_DOWN },
	{ XK_Prior, KEY_PAGEUP },
	{ XK_Next, KEY_PAGEDOWN },
	{ XK_Shift_L, KEY_SHIFT },
	{ XK_Shift_R, KEY_SHIFT },
	{ XK_Control_L, KEY_CONTROL },
	{ XK_Control_R, KEY_CONTROL },
	// The Super (logo) keys are the command keys, which the engine calls Meta.
	{ XK_Meta_L, KEY_META },
	{ XK_Meta_R, KEY_META },
	{ XK_Super_L, KEY_META },
	{ XK_Super_R, KEY_META },
	{ XK_Alt_L, KEY_ALT },
	{ XK_Alt_R, KEY_ALT },
	{ XK_ISO_Level3_Shift, KEY_ALT },
	{ XK_Caps_Lock, KEY_CAPSLOCK },
	{ XK_Num_Lock, KEY_NUMLOCK },
	{ XK_Scroll_Lock, KEY_SCROLLLOCK },
	{ XK_Hyper_L, KEY_HYPER_L },
	{ XK_Hyper_R, KEY_HYPER_R },
	{ XK_Menu, KEY_MENU },
	{ XK_Help, KEY_HELP },
	{ XK_F1, KEY_F1 },
	{ XK_F2, KEY_F2 },
	{ XK_F3, KEY_F3 },
	{ XK_F4, KEY_F4 },
	{ XK_F5, KEY_F5 },
	{ XK_F6, KEY_F6 },
	{ XK_F7, KEY_F7 },
	{ XK_F8, KEY_F8 },
	{ XK_F9, KEY_F9 },
	{ XK_F10, KEY_F10 },
	{ XK_F11, KEY_F11 },
	{ XK_F12, KEY_F12 },
	{ XK_F13, KEY_F13 },
	{ XK_F14, KEY_F14 },
	{ XK_F15, KEY_F15 },
	{ XK_F16, KEY_F16 },
	{ XK_KP_Enter, KEY_KP_ENTER },
	{ XK_KP_Multiply, KEY_KP_MULTIPLY },
	{ XK_KP_Divide, KEY_KP_DIVIDE },
	{ XK_KP_Subtract, KEY_KP_SUBTRACT },
	{ XK_KP_Add, KEY_KP_ADD },
	{ XK_KP_Decimal, KEY_KP_PERIOD },
	{ XK_KP_Delete, KEY_KP_PERIOD },
	{ XK_KP_Separator, KEY_COMMA },
	{ XK_KP_Equal, KEY_EQUAL },
	{ XK_KP_0, KEY_KP_0 },
	{ XK_KP_1, KEY_KP_1 },
	{ XK_KP_2, KEY_KP_2 },
	{ XK_KP_3, KEY_KP_3 },
	{ XK_KP_4, KEY_KP_4 },
	{ XK_KP_5, KEY_KP_5 },
	{ XK_KP_6, KEY_KP_6 },
	{ XK_KP_7, KEY_KP_7 },
	{ XK_KP_8, KEY_KP_8 },
	{ XK_KP_9, KEY_KP_9 },
	{ XK_KP_Insert, KEY_KP_0 },
	{ XK_KP_End, KEY_KP_1 },
	{ XK_KP_Down, KEY_KP_2 },
	{ XK_KP_Page_Down, KEY_KP_3 },
	{ XK_KP_Left, KEY_KP_4 },
	{ XK_KP_Begin, KEY_KP_5 },
	{ XK_KP_Right, KEY_KP_6 },
	{ XK_KP_Home, KEY_KP_7 },
	{ XK_KP_Up, KEY_KP_8 },
	{ XK_KP_Page_Up, KEY_KP_9 },
	{ 0x1008FF11, KEY_VOLUMEDOWN },    // XF86AudioLowerVolume
	{ 0x1008FF12, KEY_VOLUMEMUTE },    // XF86AudioMute
	{ 0x1008FF13, KEY_VOLUMEUP },      // XF86AudioRaiseVolume
	{ 0x1008FF14, KEY_MEDIAPLAY },     // XF86AudioPlay
	{ 0x1008FF15, KEY_MEDIASTOP },     // XF86AudioStop
	{ 0x1008FF16, KEY_MEDIAPREVIOUS }, // XF86AudioPrev
	{ 0x1008FF17, KEY_MEDIANEXT },     // XF86AudioNext
	{ 0x1008FF1C, KEY_MEDIARECORD },   // XF86AudioRecord
	{ 0x1008FF18, KEY_HOMEPAGE },      // XF86HomePage
	{ 0x1008FF30, KEY_FAVORITES },     // XF86Favorites
	{ 0x1008FF1B, KEY_SEARCH },        // XF86Search
	{ 0x1008FF26, KEY_BACK },          // XF86Back
	{ 0x1008FF27, KEY_FORWARD },       // XF86Forward
	{ 0x1008FF28, KEY_STOP },          // XF86Stop
	{ 0x1008FF29, KEY_REFRESH },       // XF86Refresh
	{ 0x1008FF19, KEY_LAUNCHMAIL },    // XF86Mail
	{ 0x1008FF32, KEY_LAUNCHMEDIA },   // XF86AudioMedia
	{ 0x1008FF10, KEY_STANDBY },       // XF86Standby
};

// Engine keys by evdev scancode (X key code minus 8), 0 to 95; 0 marks a
// position without a key. The bracket keys report the brace codes, as on
// the engine's other platforms.
const uint32_t evdev_table[96] = {
	0, KEY_ESCAPE, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6,                                 // 0
	KEY_7, KEY_8, KEY_9, KEY_0, KEY_MINUS, KEY_EQUAL, KEY_BACKSPACE, KEY_TAB,                // 8
	KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I,                                  // 16
	KEY_O, KEY_P, KEY_BRACELEFT, KEY_BRACERIGHT, KEY_ENTER, KEY_CONTROL, KEY_A, KEY_S,       // 24
	KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_SEMICOLON,                          // 32
	KEY_APOSTROPHE, KEY_QUOTELEFT, KEY_SHIFT, KEY_BACKSLASH, KEY_Z, KEY_X, KEY_C, KEY_V,     // 40
	KEY_B, KEY_N, KEY_M, KEY_COMMA, KEY_PERIOD, KEY_SLASH, KEY_SHIFT, KEY_KP_MULTIPLY,       // 48
	KEY_ALT, KEY_SPACE, KEY_CAPSLOCK, KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5,                // 56
	KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_NUMLOCK, KEY_SCROLLLOCK, KEY_KP_7,          // 64
	KEY_KP_8, KEY_KP_9, KEY_KP_SUBTRACT, KEY_KP_4, KEY_KP_5, KEY_KP_6, KEY_KP_ADD, KEY_KP_1, // 72
	KEY_KP_2, KEY_KP_3, KEY_KP_0, KEY_KP_PERIOD, 0, 0, KEY_SECTION, KEY_F11,                 // 80 (86: the key left of Z on ISO boards)
	KEY_F12, 0, 0, 0, 0, 0, 0, 0,                                                            // 88
};

// The positions from 96 on that have a key.
const struct {
	unsigned int code;
	uint32_t keycode;
} evdev_sparse[] = {
	{ 96, KEY_KP_ENTER },
	{ 97, KEY_CONTROL },
	{ 98, KEY_KP_DIVIDE },
	{ 99, KEY_PRINT },
	{ 100, KEY_ALT },
	{ 102, KEY_HOME },
	{ 103, KEY_UP },
	{ 104, KEY_PAGEUP },
	{ 105, KEY_LEFT },
	{ 106, KEY_RIGHT },
	{ 107, KEY_END },
	{ 108, KEY_DOWN },
	{ 109, KEY_PAGEDOWN },
	{ 110, KEY_INSERT },
	{ 111, KEY_DELETE },
	{ 113, KEY_VOLUMEMUTE },
	{ 114, KEY_VOLUMEDOWN },
	{ 115, KEY_VOLUMEUP },
	{ 117, KEY_EQUAL },
	{ 119, KEY_PAUSE },
	{ 121, KEY_COMMA },
	{ 124, KEY_YEN },
	{ 125, KEY_META },
	{ 126, KEY_META },
	{ 127, KEY_MENU },
	{ 128, KEY_STOP },
	{ 138, KEY_HELP },
	{ 158, KEY_BACK },
	{ 159, KEY_FORWARD },
	{ 163, KEY_MEDIANEXT },
	{ 164, KEY_MEDIAPLAY },
	{ 165, KEY_MEDIAPREVIOUS },
	{ 166, KEY_MEDIASTOP },
	{ 173, KEY_REFRESH },
	{ 183, KEY_F13 },
	{ 184, KEY_F14 },
	{ 185, KEY_F15 },
	{ 186, KEY_F16 },
};

uint32_t evdev_key(unsigned int p_code) {
	if (p_code < 96) {
		return evdev_table[p_code];
	}
	for (const auto &entry : evdev_sparse) {
		if (entry.code == p_code) {
			return entry.keycode;
		}
	}
	return 0;
}

} // namespace

uint32_t KeyMappingX11::get_keycode(unsigned long p_keysym) {
	// Latin-1 key symbols are their characters.
	if (p_keysym >= 0x20 && p_keysym <= 0xFF) {
		if (p_keysym >= 'a' && p_keysym <= 'z') {
			return uint32_t(p_keysym - ('a' - 'A'));
		}
		// Accented lower-case letters (but not the division sign or ÿ,
		// whose upper case lies outside Latin-1).
		if (p_keysym >= 0xE0 && p_keysym <= 0xFE && p_keysym != 0xF7) {
			return uint32_t(p_keysym - 0x20);
		}
		return uint32_t(p_keysym);
	}
	for (const KeySymPair &pair : keysym_table) {
		if (pair.keysym == p_keysym) {
			return pair.keycode;
		}
	}
	return KEY_UNKNOWN;
}

uint32_t KeyMappingX11::get_physical_keycode(unsigned int p_x11_keycode) {
	if (p_x11_keycode < 8) {
		return KEY_UNKNOWN;
	}
	const uint32_t key = evdev_key(p_x11_keycode - 8);
	return key ? key : uint32_t(KEY_UNKNOWN);
}

unsigned int KeyMappingX11::get_x11_keycode(uint32_t p_physical_keycode) {
	for (unsigned int code = 8; code < 256; code++) {
		if (get_physical_keycode(code) == p_physical_keycode) {
			return code;
		}
	}
	return 0;
}

bool KeyMappingX11::is_keypad(uint32_t p_keycode) {
	return (p_keycode >= uint32_t(KEY_KP_MULTIPLY) && p_keycode <= uint32_t(KEY_KP_9)) || p_keycode == uint32_t(KEY_KP_ENTER);
}
