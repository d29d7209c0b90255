// Decodes arbitrary bytes as UTF-8 into a String and encodes the result
// again. Decoding must never crash, and a text of plain Unicode scalar
// values must survive an encode/decode round trip unchanged.

#include "core/print_string.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// A text the encoder writes back faithfully: no negative codes, no
// surrogates (lone ones become spaces, pairs are joined) and nothing above
// U+10FFFF.
static bool _is_plain_unicode(const String &p_str) {
	const CharType *s = p_str.ptr();
	for (int i = 0; i < p_str.length(); i++) {
		const CharType c = s[i];
		if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
			return false;
		}
	}
	return true;
}

static void _check_round_trip(const String &p_str) {
	CharString encoded = p_str.utf8();
	String decoded;
	// A 0 character inside the text ends the encoded input early, so the
	// length is passed and the comparison only covers texts without one.
	if (p_str.find_char(0) != p_str.length()) {
		return;
	}
	// A leading U+FEFF encodes as a byte-order mark, which decoding skips.
	const String expected = p_str[0] == 0xFEFF ? p_str.substr(1) : p_str;
	if (decoded.parse_utf8(encoded.get_data(), encoded.length()) || !(decoded == expected)) {
		abort();
	}
	if (p_str.length() > 0 && encoded.length() == 0) {
		abort();
	}
}

static void _decode(const char *p_data, int p_len, bool p_skip_cr) {
	String s;
	const bool failed = s.parse_utf8(p_data, p_len, p_skip_cr);
	CharString encoded = s.utf8();
	(void)encoded;
	if (!failed && _is_plain_unicode(s)) {
		_check_round_trip(s);
	}
	// Exercise the other conversions on whatever was decoded.
	(void)s.ascii();
	(void)s.hash();
	(void)s.to_upper().to_lower();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool silenced = false;
	if (!silenced) {
		fuzz_silence_engine();
		silenced = true;
	}

	if (p_size > (1 << 20)) {
		return 0;
	}

	const char *data = (const char *)p_data;
	_decode(data, int(p_size), false);
	_decode(data, int(p_size), true);

	// The zero-terminated form, read with a negative length.
	std::vector<char> terminated(data, data + p_size);
	terminated.push_back(0);
	_decode(terminated.data(), -1, false);
	_decode(terminated.data(), -1, true);

	return 0;
}
