// Feeds arbitrary texts to the path and pattern helpers of String:
// simplify_path, plus_file, path_to, path_to_file, match and matchn,
// similarity, split and rsplit. The input holds up to three texts separated
// by zero bytes; the first byte picks the split limit. Nothing may crash,
// hang or read outside a text, and the results must keep the properties
// callers rely on.

#include "fuzz/fuzz_common.h"

#include "core/ustring.h"

#include <stdint.h>

static String _next_text(const uint8_t *&r_data, const uint8_t *p_end) {
	const uint8_t *start = r_data;
	while (r_data < p_end && *r_data != 0) {
		r_data++;
	}
	String s = String::utf8((const char *)start, int(r_data - start));
	if (r_data < p_end) {
		r_data++; // The separator.
	}
	return s;
}

static String _join(const Vector<String> &p_parts, const String &p_delim) {
	String out;
	for (int i = 0; i < p_parts.size(); i++) {
		if (i > 0) {
			out += p_delim;
		}
		out += p_parts[i];
	}
	return out;
}

static void _check_split(const String &p_text, const String &p_delim, int p_maxsplit) {
	for (int reverse = 0; reverse < 2; reverse++) {
		const Vector<String> all = reverse ? p_text.rsplit(p_delim, true, p_maxsplit) : p_text.split(p_delim, true, p_maxsplit);
		if (p_maxsplit > 0) {
			FUZZ_CHECK(all.size() <= p_maxsplit + 1);
		}
		const Vector<String> some = reverse ? p_text.rsplit(p_delim, false, p_maxsplit) : p_text.split(p_delim, false, p_maxsplit);
		// An empty delimiter is never found: the text is the one piece.
		if (p_delim.empty()) {
			FUZZ_CHECK(all.size() == 1 && all[0] == p_text);
			continue;
		}
		// With empty parts kept, the parts and delimiters are the text;
		// without, no part is empty.
		FUZZ_CHECK(_join(all, p_delim) == p_text);
		for (int i = 0; i < some.size(); i++) {
			FUZZ_CHECK(!some[i].empty());
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool ready = false;
	if (!ready) {
		fuzz_silence_engine();
		ready = true;
	}
	if (p_size < 1 || p_size > 4096) {
		return 0;
	}
	const int maxsplit = int(p_data[0] % 8);
	const uint8_t *cursor = p_data + 1;
	const uint8_t *end = p_data + p_size;
	const String a = _next_text(cursor, end);
	const String b = _next_text(cursor, end);
	const String c = _next_text(cursor, end);

	a.simplify_path();
	b.simplify_path();
	a.path_to(b);
	b.path_to(a);
	a.path_to_file(b);
	b.path_to_file(a);

	const String joined = a.plus_file(b);
	FUZZ_CHECK(joined.begins_with(a) && joined.ends_with(b));

	a.match(b);
	a.matchn(b);
	// A text without wildcards matches itself (an empty one matches
	// nothing).
	if (!a.empty() && a.find_char('*') == -1 && a.find_char('?') == -1) {
		FUZZ_CHECK(a.match(a));
	}

	const float sim = a.similarity(b);
	FUZZ_CHECK(sim >= 0 && sim < 2);

	_check_split(a, b, maxsplit);
	_check_split(b, c, maxsplit);
	return 0;
}
