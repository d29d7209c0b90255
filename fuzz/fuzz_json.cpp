// Feeds arbitrary text to the JSON reader, as one character per byte (so
// that every code below 256 is reached) and as UTF-8. A failed parse must
// leave the target as it was and give a known message. Every value that
// parses is printed compact, indented and sorted; each printing must read
// back (unless the value holds a number that JSON cannot write: the printer
// writes "nan" and "inf" as they are), and every number must print as a text
// that a correctly rounding reader takes back to the same double.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/io/json.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static bool _all_finite(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::REAL: {
			return isfinite(double(p_value));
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

static void _check_numbers_exact(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::REAL: {
			const double d = p_value;
			const CharString text = JSON::print(d).utf8();
			const double back = strtod(text.get_data(), nullptr);
			if (memcmp(&back, &d, sizeof(double)) != 0) {
				fprintf(stderr, "%s does not read back as %.17g\n", text.get_data(), d);
			}
			FUZZ_CHECK(memcmp(&back, &d, sizeof(double)) == 0);
		} break;
		case Variant::ARRAY: {
			const Array a = p_value;
			for (int i = 0; i < a.size(); i++) {
				_check_numbers_exact(a[i]);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_value;
			for (int i = 0; i < d.size(); i++) {
				_check_numbers_exact(d.get_value_at_index(i));
			}
		} break;
		default:
			break;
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
	FUZZ_CHECK(line >= 0);
	if (e != OK) {
		FUZZ_CHECK(e == ERR_PARSE_ERROR);
		if (p_text.empty()) {
			FUZZ_CHECK(msg == "untouched");
		} else {
			FUZZ_CHECK(_known_message(msg));
		}
		if (msg == "Expected 'EOF'") {
			FUZZ_CHECK(value.get_type() == Variant::NIL);
		} else {
			FUZZ_CHECK(value == Variant(99));
		}
		return;
	}

	const bool finite = _all_finite(value);
	if (finite) {
		_check_numbers_exact(value);
	}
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
			FUZZ_CHECK(e2 == OK);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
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
