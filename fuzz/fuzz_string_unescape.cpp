// Feeds arbitrary bytes to every unescaper of String and to the base64
// decoder: none may crash or read past the text. Then checks that each
// escaper is undone by its unescaper on the decoded text.

#include "core/crypto/crypto_core.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

// A text that survives the UTF-8 form unchanged: no 0 characters (the
// decoders stop there), no negative codes, no surrogates, nothing above
// U+10FFFF, and no leading U+FEFF (read back as a byte-order mark).
static bool _survives_utf8(const String &p_str) {
	const CharType *s = p_str.ptr();
	for (int i = 0; i < p_str.length(); i++) {
		const CharType c = s[i];
		if (c <= 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
			return false;
		}
	}
	return p_str.empty() || s[0] != 0xFEFF;
}

static void _require(bool p_ok) {
	if (!p_ok) {
		abort();
	}
}

static void _check_text(const String &p_str) {
	// Every unescaper on arbitrary text.
	(void)p_str.c_unescape();
	(void)p_str.xml_unescape();
	(void)p_str.http_unescape();
	(void)p_str.percent_decode();
	(void)p_str.unquote();
	(void)p_str.strip_escapes();

	// The C escapes round-trip for every text, whatever its characters.
	_require(p_str.c_escape().c_unescape() == p_str);

	// XML: the escaper writes no numeric reference and no bare "&", so the
	// unescaper gives the text back (quotes escaped or not).
	_require(p_str.xml_escape(true).xml_unescape() == p_str);
	_require(p_str.xml_escape(false).xml_unescape() == p_str);

	// URL escapes go through UTF-8 and back.
	if (_survives_utf8(p_str)) {
		_require(p_str.percent_encode().percent_decode() == p_str);
		_require(p_str.http_escape().http_unescape() == p_str);
	}

	// Quotes.
	_require(p_str.quote().unquote() == p_str);
}

static void _check_base64(const uint8_t *p_data, int p_size) {
	// Decoding arbitrary text, into room that may be too small.
	std::vector<uint8_t> dst(p_size + 1);
	size_t len = 0;
	(void)CryptoCore::b64_decode(dst.data(), p_size / 2, &len, p_data, p_size);
	(void)CryptoCore::b64_decode(dst.data(), (int)dst.size(), &len, p_data, p_size);

	// Encoding and decoding again gives the bytes back.
	const String encoded = CryptoCore::b64_encode_str(p_data, p_size);
	_require(encoded.length() == (p_size + 2) / 3 * 4);
	const CharString text = encoded.utf8();
	len = 0;
	_require(CryptoCore::b64_decode(dst.data(), (int)dst.size(), &len, (const uint8_t *)text.get_data(), text.length()) == OK);
	_require(len == (size_t)p_size && (p_size == 0 || memcmp(dst.data(), p_data, p_size) == 0));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool silenced = false;
	if (!silenced) {
		fuzz_silence_engine();
		silenced = true;
	}
	if (p_size > (1 << 16)) {
		return 0;
	}

	// The bytes as UTF-8, and each byte as one character (reaching codes the
	// UTF-8 reader never makes, the 0 character included).
	String utf;
	utf.parse_utf8((const char *)p_data, (int)p_size);
	_check_text(utf);

	std::vector<CharType> wide(p_data, p_data + p_size);
	String raw;
	if (p_size > 0) {
		raw.copy_from_unchecked(wide.data(), (int)p_size);
	}
	_check_text(raw);

	// Groups of four bytes as whole 32-bit codes, negative ones included.
	const int n4 = (int)(p_size / 4);
	if (n4 > 0) {
		std::vector<CharType> codes(n4);
		memcpy(codes.data(), p_data, n4 * 4);
		String coded;
		coded.copy_from_unchecked(codes.data(), n4);
		_check_text(coded);
	}

	_check_base64(p_data, (int)p_size);
	return 0;
}
