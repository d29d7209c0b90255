// Reads arbitrary bytes as a file through the text readers of FileAccess:
// lines, tokens, CSV lines with several delimiters, length-prefixed strings
// and the whole file as UTF-8. Every read must move forward (or end the
// file), and a CSV line must read back the same after it is written again.

#include "fuzz/fuzz_common.h"

#include "core/io/file_access_memory.h"
#include "core/ustring.h"

#include <stdint.h>

#include <vector>

enum Reader {
	READ_LINE,
	READ_TOKEN,
	READ_CSV,
	READ_PASCAL,
	READER_MAX
};

// Whether a CSV field comes back unchanged through store_csv_line and
// get_csv_line: the line reader drops carriage returns and stops at a zero
// byte, and lone surrogates are written as something else.
static bool _survives_csv(const Vector<String> &p_fields) {
	for (int i = 0; i < p_fields.size(); i++) {
		const String &f = p_fields[i];
		for (int j = 0; j < f.length(); j++) {
			const CharType c = f[j];
			if (c == '\r' || c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || c < 0) {
				return false;
			}
		}
	}
	return true;
}

static void _check_csv_round_trip(const Vector<String> &p_fields, const String &p_delim) {
	if (!_survives_csv(p_fields)) {
		return;
	}
	// Quoting at most doubles a field, and a character takes at most four
	// bytes.
	int64_t room = 16;
	for (int i = 0; i < p_fields.size(); i++) {
		room += int64_t(p_fields[i].length()) * 8 + 4;
	}
	std::vector<uint8_t> buffer(size_t(room), 0);
	FileAccessMemory out;
	out.open_custom(buffer.data(), buffer.size());
	out.store_csv_line(p_fields, p_delim);
	const uint64_t written = out.get_position();
	FUZZ_CHECK(written <= buffer.size());

	FileAccessMemory in;
	in.open_custom(buffer.data(), written);
	const Vector<String> back = in.get_csv_line(p_delim);
	FUZZ_CHECK(back.size() == p_fields.size());
	for (int i = 0; i < back.size(); i++) {
		FUZZ_CHECK(back[i] == p_fields[i]);
	}
}

static void _walk(const uint8_t *p_data, size_t p_size, Reader p_reader, const String &p_delim) {
	FileAccessMemory f;
	f.open_custom(p_data, p_size);
	uint64_t last = 0;
	while (!f.eof_reached()) {
		switch (p_reader) {
			case READ_LINE:
				f.get_line();
				break;
			case READ_TOKEN:
				f.get_token();
				break;
			case READ_CSV:
				_check_csv_round_trip(f.get_csv_line(p_delim), p_delim);
				break;
			case READ_PASCAL:
				f.get_pascal_string();
				break;
			case READER_MAX:
				break;
		}
		const uint64_t pos = f.get_position();
		// Each read takes at least one byte until the end: a reader that
		// stands still would loop forever on this file.
		FUZZ_CHECK(pos > last || f.eof_reached());
		last = pos;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		ready = true;
	}
	if (p_size > 16384) {
		return 0;
	}

	for (int r = 0; r < READER_MAX; r++) {
		_walk(p_data, p_size, Reader(r), ",");
	}
	// The first byte picks another delimiter. The quote is refused (nothing
	// is read), and a line end or zero byte cannot separate fields of one
	// line.
	if (p_size > 0 && p_data[0] != '"' && p_data[0] != '\n' && p_data[0] != '\r' && p_data[0] != 0) {
		String delim;
		delim += CharType(p_data[0]);
		_walk(p_data + 1, p_size - 1, READ_CSV, delim);
	}

	FileAccessMemory whole;
	whole.open_custom(p_data, p_size);
	for (int skip_cr = 0; skip_cr < 2; skip_cr++) {
		whole.seek(0);
		const String text = whole.get_as_utf8_string(skip_cr);
		// The decoded text is never longer than the bytes it came from.
		FUZZ_CHECK(uint64_t(text.length()) <= p_size);
	}
	return 0;
}
