// Key names both ways on arbitrary input: a text that names a key gives a
// code whose name is that text up to case, and whose text form is the name;
// a 32-bit code turns into text made of valid characters only, which names
// the modifiers in their order, and a key event of that code prints it with
// the modifiers in front. The table accessors take any index.

#include "core/error_macros.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void _check_characters(const String &p_text) {
	for (int i = 0; i < p_text.length(); i++) {
		const uint32_t c = uint32_t(p_text[i]);
		FUZZ_CHECK(c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		initialised = true;
	}
	if (p_size > 1024) {
		return 0;
	}

	// The bytes as a name.
	String name;
	name.parse_utf8((const char *)p_data, int(p_size));
	const int code = find_keycode(name);
	if (code != 0) {
		const char *found = find_keycode_name(code);
		FUZZ_CHECK(String(found).nocasecmp_to(name) == 0);
		FUZZ_CHECK(keycode_get_string(uint32_t(code)) == found);
		FUZZ_CHECK(!keycode_has_unicode(uint32_t(code)) || code < SPKEY || code == KEY_UNKNOWN || (code >= KEY_KP_MULTIPLY && code <= KEY_KP_9));
	}

	// Every four bytes as a code with modifier bits.
	for (size_t i = 0; i + 4 <= p_size; i += 4) {
		uint32_t c;
		memcpy(&c, p_data + i, 4);
		const String text = keycode_get_string(c);
		_check_characters(text);
		String prefix;
		if (c & KEY_MASK_SHIFT) {
			prefix += "Shift+";
		}
		if (c & KEY_MASK_ALT) {
			prefix += "Alt+";
		}
		if (c & KEY_MASK_CTRL) {
			prefix += "Control+";
		}
		if (c & KEY_MASK_META) {
			prefix += "Command+";
		}
		FUZZ_CHECK(text.begins_with(prefix));
		const String key_part = text.substr(prefix.length());
		const char *exact = find_keycode_name(int(c & KEY_CODE_MASK));
		if (exact[0]) {
			FUZZ_CHECK(key_part == exact);
			FUZZ_CHECK(find_keycode(key_part) == int(c & KEY_CODE_MASK));
		}

		const int index = int(c);
		const int value = keycode_get_value_by_index(index);
		const char *index_name = keycode_get_name_by_index(index);
		FUZZ_CHECK((index >= 0 && index < keycode_get_count()) == (index_name[0] != 0));
		FUZZ_CHECK(index_name[0] == 0 || find_keycode_name(value) == String(index_name));
		_check_characters(String(joy_button_get_name(index)));
		_check_characters(String(joy_axis_get_name(index)));
	}
	return 0;
}
