// Feeds arbitrary text to the JSON reader, as one character per byte (so
// that every code below 256 is reached) and as UTF-8. A failed parse must
// leave the target as it was and give a known message. Every value that
// parses is printed compact, indented and sorted; each printing must read
// back (unless the value holds a number that JSON cannot write: the printer
// writes "nan" and "inf" as they are) and, when its numbers are small enough
// for their six-decimal text to hold them, print the same again once they
// have gone through that text.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/io/json.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "platform/linux/os_linux.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define _check(m_cond)                                                                 \
	if (!(m_cond)) {                                                                   \
		fprintf(stderr, "fuzz_json: check failed: %s (line %d)\n", #m_cond, __LINE__); \
		abort();                                                                       \
	} else                                                                             \
		((void)0)

static bool _all_finite(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::REAL: {
			const double d = p_value;
			// Larger numbers print more digits than a double holds, and the
			// reader's rounding may move them by an ulp on every pass.
			return isfinite(d) && fabs(d) < 1e9;
		}
		case Variant::ARRAY: {
			const Array a = p_value;
			for (int i = 0; i < a.size(); i++) {
				if (!_all_finite(a[i])) {
					return false;
				}
			}
			return true;
		}
		case Variant::DICTIONARY: {
			const Dictionary d = p_value;
			for (int i = 0; i < d.size(); i++) {
				if (!_all_finite(d.get_value_at_index(i))) {
					return false;
				}
			}
			return true;
		}
		default:
			return true;
	}
}

static bool _known_message(const String &p_msg) {
	static const char *const known[] = {
		"Unterminated String",
		"Malformed hex constant in string",
		"Unexpected character.",
		"Expected ','",
		"Expected ']'",
		"Expected '}' or ','",
		"Expected key",
		"Expected ':'",
		"Expected '}'",
		"Expected 'EOF'",
		"Values nested more than 512 levels deep.",
	};
	for (const char *k : known) {
		if (p_msg == k) {
			return true;
		}
	}
	return p_msg.begins_with("Expected 'true','false' or 'null', got '") || p_msg.begins_with("Expected value, got ");
}

static void _run(const String &p_text) {
	Variant value = 99;
	String msg = "untouched";
	int line = -1;
	const Error e = JSON::parse(p_text, value, msg, line);
	_check(line >= 0);
	if (e != OK) {
		_check(e == ERR_PARSE_ERROR);
		if (p_text.empty()) {
			_check(msg == "untouched");
		} else {
			_check(_known_message(msg));
		}
		if (msg == "Expected 'EOF'") {
			_check(value.get_type() == Variant::NIL);
		} else {
			_check(value == Variant(99));
		}
		return;
	}

	const bool finite = _all_finite(value);
	static const char *const indents[] = { "", "\t" };
	for (const char *indent : indents) {
		for (bool sort : { false, true }) {
			const String t1 = JSON::print(value, indent, sort);
			Variant v2;
			String msg2;
			int line2 = 0;
			const Error e2 = JSON::parse(t1, v2, msg2, line2);
			if (!finite) {
				continue;
			}
			if (e2 != OK) {
				fprintf(stderr, "printed text does not parse: %s\n%s\n", msg2.utf8().get_data(), t1.utf8().get_data());
			}
			_check(e2 == OK);
			const String t2 = JSON::print(v2, indent, sort);
			Variant v3;
			const Error e3 = JSON::parse(t2, v3, msg2, line2);
			_check(e3 == OK);
			const String t3 = JSON::print(v3, indent, sort);
			if (t3 != t2) {
				fprintf(stderr, "unstable:\n%s\n---\n%s\n", t2.utf8().get_data(), t3.utf8().get_data());
			}
			_check(t3 == t2);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		_print_line_enabled = false;
		_print_error_enabled = false;
		memnew(OS_Linux);
		StringName::setup();
		MemoryPool::setup();
		initialised = true;
	}

	if (p_size > 65536) {
		return 0;
	}

	// One character per byte. A zero byte would end the String early, so it
	// stands for character 0x100 here (a non-ASCII character the reader
	// refuses outside strings).
	{
		CharType *buf = (CharType *)memalloc(sizeof(CharType) * (p_size + 1));
		for (size_t i = 0; i < p_size; i++) {
			buf[i] = p_data[i] ? CharType(p_data[i]) : CharType(0x100);
		}
		buf[p_size] = 0;
		String text;
		if (p_size) {
			text.copy_from_unchecked(buf, int(p_size));
		}
		memfree(buf);
		_run(text);
	}

	// As UTF-8, when it is.
	{
		String text;
		if (!text.parse_utf8((const char *)p_data, int(p_size))) {
			_run(text);
		}
	}

	return 0;
}
