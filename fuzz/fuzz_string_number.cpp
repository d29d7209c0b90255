// Feeds arbitrary text to every number parser of String (the String forms
// and the raw-pointer forms), then prints what they read with every number
// printer. Nothing may crash, overflow or read past the text, and the
// printers' texts must read back as the values they print.

#include "core/os/os.h"
#include "core/print_string.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

static void _require(bool p_ok) {
	if (!p_ok) {
		abort();
	}
}

// Every character of p_str is a digit, or one of p_extra.
static bool _only(const String &p_str, const char *p_extra) {
	const CharType *s = p_str.ptr();
	for (int i = 0; i < p_str.length(); i++) {
		if (!(s[i] >= '0' && s[i] <= '9') && !(s[i] > 0 && s[i] < 128 && strchr(p_extra, int(s[i])))) {
			return false;
		}
	}
	return true;
}

static void _check_printers(double p_value, int p_decimals) {
	const String fixed = String::num(p_value, p_decimals);
	const String real = String::num_real(p_value);
	(void)String::num_scientific(p_value);
	(void)rtos(p_value);
	(void)rtoss(p_value);
	if (!isfinite(p_value)) {
		return;
	}

	// Plain decimal texts, which read back as the value printed: at most
	// half a unit of the last decimal off, plus the reader's rounding.
	_require(_only(fixed, "-."));
	_require(_only(real, "-."));
	_require(real.find_char('.') > 0);
	const double tolerance = 1e-13 * fabs(p_value) + 1e-300;
	_require(fabs(String::to_double(real.ptr()) - p_value) <= 1e-6 + tolerance);
	if (p_decimals < 0) {
		_require(fabs(fixed.to_double() - p_value) <= 0.5000001e-6 + tolerance);
	}
}

static void _check_integer_printers(int64_t p_value, int p_base) {
	const String dec = itos(p_value);
	_require(dec.to_int64() == p_value);
	_require(dec.is_valid_integer());
	_require(String::num_int64(p_value, 16, p_base & 1).hex_to_int64(false) == p_value);
	_require(String::num_int64(p_value, 2).bin_to_int64(false) == p_value);
	(void)String::num_int64(p_value, p_base);
	(void)String::num_uint64(uint64_t(p_value), p_base);
	(void)uitos(uint64_t(p_value));
	(void)String::humanize_size(uint64_t(p_value));
}

static void _check_text(const String &p_str, const std::vector<char> &p_bytes, int p_selector) {
	const int len = p_str.length();

	const int i32 = p_str.to_int();
	const int64_t i64 = p_str.to_int64();
	const double d = p_str.to_double();
	(void)p_str.to_float();
	const int hex = p_str.hex_to_int(true);
	(void)p_str.hex_to_int(false);
	(void)p_str.hex_to_int64(true);
	const int64_t hex64 = p_str.hex_to_int64(false);
	(void)p_str.bin_to_int64(true);
	const int64_t bin64 = p_str.bin_to_int64(false);

	const bool numeric = p_str.is_numeric();
	const bool integer = p_str.is_valid_integer();
	const bool floating = p_str.is_valid_float();
	(void)p_str.is_valid_hex_number(true);
	(void)p_str.is_valid_hex_number(false);
	if (integer) {
		_require(floating);
	}
	if (integer && len <= 18) {
		// Short enough for 64 bits: the C library agrees, and so does the
		// 32-bit reader where the value fits.
		_require(i64 == strtoll(p_str.utf8().get_data(), nullptr, 10));
		if (i64 >= INT32_MIN && i64 <= INT32_MAX) {
			_require(int64_t(i32) == i64);
		}
	}
	if (numeric && len < 300) {
		// A plain decimal reads like the C library's strtod, up to the
		// rounding of the last digits.
		const double c = strtod(p_str.utf8().get_data(), nullptr);
		_require(fabs(d - c) <= 1e-12 * fabs(c));
	}

	// The raw-pointer forms, over the characters and over the bytes.
	const CharType *end = nullptr;
	const double d_wide = String::to_double(p_str.ptr(), &end);
	_require(end >= p_str.ptr() && end <= p_str.ptr() + len);
	_require(d_wide == d || (isnan(d_wide) && isnan(d)));
	(void)String::to_int(p_str.ptr(), -1);
	(void)String::to_int(p_str.ptr(), len);
	(void)String::to_int(p_str.ptr(), p_selector % (len + 1));
	(void)String::to_int(p_bytes.data(), -1);
	(void)String::to_int(p_bytes.data(), int(p_bytes.size()) - 1);
	(void)String::to_double(p_bytes.data());

	Vector<String> splitters;
	splitters.push_back(",");
	splitters.push_back(";");
	splitters.push_back("");
	(void)p_str.split_ints(",", p_selector & 1);
	(void)p_str.split_floats(" ", p_selector & 2);
	(void)p_str.split_ints_mk(splitters, p_selector & 4);
	(void)p_str.split_floats_mk(splitters, p_selector & 8);

	const int digits = (p_selector % 40) - 8;
	(void)p_str.pad_decimals(digits);
	_require(p_str.pad_zeros(digits).length() >= len);

	// Print what was read.
	_check_printers(d, digits);
	_check_printers(double(i64) / 1000.0, digits);
	_check_integer_printers(i64, 2 + p_selector % 35);
	_check_integer_printers(hex64, 16);
	_check_integer_printers(bin64 ^ int64_t(hex), 10);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		// Overflow and malformed-notation reports are expected.
		fuzz_silence_engine();
		ready = true;
	}

	if (p_size < 1 || p_size > 4096) {
		return 0;
	}
	// The first byte chooses the lengths, bases and flags.
	const int selector = p_data[0];
	const char *text = (const char *)p_data + 1;
	const int text_len = int(p_size) - 1;

	String s;
	s.parse_utf8(text, text_len);
	std::vector<char> bytes(text, text + text_len);
	bytes.push_back(0);
	_check_text(s, bytes, selector);

	// The bytes widened one by one, so that 0 characters inside the text and
	// codes that are not valid UTF-8 reach the String forms too.
	String raw;
	if (text_len > 0 && raw.resize(text_len + 1) == OK) {
		CharType *w = raw.ptrw();
		for (int i = 0; i < text_len; i++) {
			w[i] = (uint8_t)text[i];
		}
		w[text_len] = 0;
	}
	_check_text(raw, bytes, selector);

	// Values taken from the bytes themselves reach the printers' corners.
	if (text_len >= 8) {
		double v;
		int64_t n;
		memcpy(&v, text, 8);
		memcpy(&n, text, 8);
		_check_printers(v, (selector % 40) - 8);
		_check_integer_printers(n, 2 + selector % 35);
	}
	return 0;
}
