// Parses arbitrary text as an address. Whatever the text, the value must come
// out in one of its three states; a valid address must print as a text that
// parses back, without an error, to the same address with the same text.

#include "core/error_macros.h"
#include "core/io/ip_address.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static int parse_errors = 0;

static void _count_error(void *, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
	parse_errors++;
}

// The first byte picks how the rest becomes text: UTF-8, one character per
// byte (0 characters included) or raw 32-bit codes (negative ones included).
static String _to_text(const uint8_t *p_data, size_t p_size) {
	if (p_size == 0) {
		return String();
	}
	const uint8_t mode = p_data[0] % 3;
	p_data++;
	p_size--;
	String s;
	if (mode == 0) {
		if (s.parse_utf8((const char *)p_data, int(p_size))) {
			return String();
		}
	} else if (mode == 1) {
		for (size_t i = 0; i < p_size; i++) {
			s += CharType(p_data[i]);
		}
	} else {
		for (size_t i = 0; i + 4 <= p_size; i += 4) {
			uint32_t c = uint32_t(p_data[i]) | (uint32_t(p_data[i + 1]) << 8) | (uint32_t(p_data[i + 2]) << 16) | (uint32_t(p_data[i + 3]) << 24);
			s += CharType(int32_t(c));
		}
	}
	return s;
}

static int _count_char(const String &p_text, CharType p_char) {
	int n = 0;
	for (int i = 0; i < p_text.length(); i++) {
		if (p_text[i] == p_char) {
			n++;
		}
	}
	return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		static ErrorHandlerList counter;
		counter.errfunc = _count_error;
		add_error_handler(&counter);
		initialised = true;
	}

	if (p_size > 4096) {
		return 0;
	}

	const String text = _to_text(p_data, p_size);
	parse_errors = 0;
	const IP_Address ip(text);
	const String printed = ip;
	const uint8_t *bytes = ip.get_ipv6();

	if (ip.is_wildcard()) {
		FUZZ_CHECK(text == "*");
		FUZZ_CHECK(!ip.is_valid());
		FUZZ_CHECK(printed == "*");
		FUZZ_CHECK(parse_errors == 0);
		return 0;
	}

	if (!ip.is_valid()) {
		// Only text without a colon is ever refused outright.
		FUZZ_CHECK(text.find(":") < 0);
		FUZZ_CHECK(parse_errors == 1);
		FUZZ_CHECK(printed.empty());
		for (int i = 0; i < 16; i++) {
			FUZZ_CHECK(bytes[i] == 0);
		}
		return 0;
	}

	FUZZ_CHECK(!printed.empty());
	if (ip.is_ipv4()) {
		FUZZ_CHECK(_count_char(printed, '.') == 3);
		FUZZ_CHECK(_count_char(printed, ':') == 0);
		const uint8_t *quad = ip.get_ipv4();
		FUZZ_CHECK(IP_Address(quad[0], quad[1], quad[2], quad[3]) == ip);
	} else {
		FUZZ_CHECK(_count_char(printed, ':') == 7);
		FUZZ_CHECK(_count_char(printed, '.') == 0);
	}

	parse_errors = 0;
	const IP_Address again = IP_Address(printed);
	FUZZ_CHECK(parse_errors == 0);
	FUZZ_CHECK(again.is_valid());
	FUZZ_CHECK(again == ip);
	FUZZ_CHECK(again.hash() == ip.hash());
	FUZZ_CHECK(again.is_ipv4() == ip.is_ipv4());
	FUZZ_CHECK(String(again) == printed);

	IP_Address copy;
	copy.set_ipv6(bytes);
	FUZZ_CHECK(copy == ip);

	return 0;
}
