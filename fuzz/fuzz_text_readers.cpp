// Small readers of outside text that have no fuzz target of their own: URLs
// and HTML colour codes. Whatever the text, they must answer without
// crashing, and what they accept must be consistent.

#include "core/color.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define _check(m_cond)                                                                         \
	if (!(m_cond)) {                                                                           \
		fprintf(stderr, "fuzz_text_readers: check failed: %s (line %d)\n", #m_cond, __LINE__); \
		abort();                                                                               \
	} else                                                                                     \
		((void)0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		_print_line_enabled = false;
		_print_error_enabled = false;
		static OS_Linux os; // Errors go to its logger, silenced above.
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
		_check(port >= 0 && port <= 65535);
	}

	if (Color::html_is_valid(text)) {
		// A code the validator accepts reads without error and prints back
		// as a valid code.
		Color c = Color::html(text);
		_check(Color::html_is_valid(c.to_html(true)));
	}
	return 0;
}
