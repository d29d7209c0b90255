// Small readers of outside text that have no fuzz target of their own: URLs,
// HTML colour codes and colour names. Whatever the text, they must answer
// without crashing, and what they accept must be consistent.

#include "core/color.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		ready = true;
	}
	if (p_size > 4096) {
		return 0;
	}

	String text;
	if (text.parse_utf8((const char *)p_data, int(p_size))) {
		return 0;
	}

	String scheme, host, path;
	int port = -12345;
	Error err = text.parse_url(scheme, host, port, path);
	if (err == OK) {
		// A parsed port is a real port number or the "none" marker.
		FUZZ_CHECK(port >= 0 && port <= 65535);
	}

	if (Color::html_is_valid(text)) {
		// A code the validator accepts reads without error and prints back
		// as a valid code.
		Color c = Color::html(text);
		FUZZ_CHECK(Color::html_is_valid(c.to_html(true)));
	}

	// A name is looked up after spaces, "-", "_", "'" and "." are dropped
	// and the rest is lowered; an unknown name gives the default colour.
	const Color named = Color::named(text);
	const String key = text.replace(" ", "").replace("-", "").replace("_", "").replace("'", "").replace(".", "").to_lower();
	bool known = false;
	for (int i = 0; i < Color::get_named_color_count(); i++) {
		if (Color::get_named_color_name(i).replace("_", "").to_lower() == key) {
			FUZZ_CHECK(named == Color::get_named_color(i));
			known = true;
			break;
		}
	}
	if (!known) {
		FUZZ_CHECK(named == Color());
	}
	return 0;
}
