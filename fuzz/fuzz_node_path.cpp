// Parses arbitrary text as a node path, turns it back into text and parses
// that again: a path that parsed without an error must come back equal, with
// the same hash and the same text. Pairs of paths also go through simplify
// and rel_path_to, whose results are checked against what they promise.

#include "core/error_macros.h"
#include "core/node_path.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/string_name.h"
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

// Names the failed check, so that a crash report says which promise broke.
// The first byte picks how the rest becomes text, so that UTF-8, plain bytes
// (0 characters included) and raw 32-bit codes (negative ones included) are
// all reached.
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

static bool _is_plain(const NodePath &p_path) {
	for (int i = 0; i < p_path.get_name_count(); i++) {
		const String n = p_path.get_name(i);
		if (n == "." || n == "..") {
			return false;
		}
	}
	return true;
}

// Parses, and when the text was accepted checks the text-form round trip.
static NodePath _parse_checked(const String &p_text, bool &r_ok) {
	parse_errors = 0;
	NodePath path(p_text);
	r_ok = parse_errors == 0;
	if (!r_ok) {
		FUZZ_CHECK(path.is_empty());
		return path;
	}

	const String text = path;
	parse_errors = 0;
	const NodePath again(text);
	FUZZ_CHECK(parse_errors == 0);
	FUZZ_CHECK(again == path);
	FUZZ_CHECK(again.hash() == path.hash());
	FUZZ_CHECK(String(again) == text);

	for (int i = 0; i < path.get_name_count(); i++) {
		FUZZ_CHECK(!String(path.get_name(i)).empty());
	}
	for (int i = 0; i < path.get_subname_count(); i++) {
		FUZZ_CHECK(!String(path.get_subname(i)).empty());
	}

	if (!path.is_empty()) {
		// A path without names comes back as it is, absolute flag included.
		const NodePath prop = path.get_as_property_path();
		FUZZ_CHECK(path.get_name_count() == 0 ? prop == path : !prop.is_absolute());
		FUZZ_CHECK(prop.get_name_count() == 0);
		const NodePath prop_again{ String(prop) };
		FUZZ_CHECK(prop_again == prop);
		(void)path.get_concatenated_subnames();
	}
	return path;
}

static void _check_simplify(const NodePath &p_path) {
	const String before = p_path;
	const uint32_t hash_before = p_path.hash();
	const NodePath simple = p_path.simplified();
	// The path it was taken from keeps its names.
	FUZZ_CHECK(String(p_path) == before);
	FUZZ_CHECK(p_path.hash() == hash_before);
	// Nothing left to simplify.
	FUZZ_CHECK(simple.simplified() == simple);
	FUZZ_CHECK(simple.get_subnames().size() == p_path.get_subnames().size());
	if (!p_path.is_empty()) {
		FUZZ_CHECK(simple.get_name_count() <= MAX(p_path.get_name_count(), 1));
	}
	const NodePath reparsed{ String(simple) };
	FUZZ_CHECK(reparsed.hash() == simple.hash());
}

static void _check_rel_path(const NodePath &p_from, const NodePath &p_to) {
	parse_errors = 0;
	const NodePath rel = p_from.rel_path_to(p_to);
	if (!p_from.is_absolute() || !p_to.is_absolute()) {
		FUZZ_CHECK(rel.is_empty());
		FUZZ_CHECK(parse_errors == 1);
		return;
	}
	FUZZ_CHECK(parse_errors == 0);
	FUZZ_CHECK(!rel.is_absolute());
	FUZZ_CHECK(rel.get_name_count() > 0);
	FUZZ_CHECK(rel.get_subnames().size() == p_to.get_subnames().size());

	if (_is_plain(p_from) && _is_plain(p_to)) {
		// Following the relative path from the source reaches the target.
		Vector<StringName> joined = p_from.get_names();
		joined.append_array(rel.get_names());
		const NodePath reached = NodePath(joined, true).simplified();
		Vector<StringName> expected = p_to.get_names();
		if (expected.size() == 0) {
			expected.push_back(StringName("."));
		}
		FUZZ_CHECK(reached.get_names().size() == expected.size());
		for (int i = 0; i < expected.size(); i++) {
			FUZZ_CHECK(reached.get_name(i) == expected[i]);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		static ErrorHandlerList counter;
		counter.errfunc = _count_error;
		add_error_handler(&counter);
		initialised = true;
	}

	if (p_size > 4096) {
		return 0;
	}

	const String text = _to_text(p_data, p_size);

	bool ok = false;
	const NodePath whole = _parse_checked(text, ok);
	if (ok) {
		_check_simplify(whole);
	}

	// Two paths from the halves of the text, made absolute too, so that
	// rel_path_to gets to work on them.
	const int half = text.length() / 2;
	const String first = text.substr(0, half);
	const String second = text.substr(half);
	bool ok_a = false;
	bool ok_b = false;
	const NodePath a = _parse_checked(first, ok_a);
	const NodePath b = _parse_checked(second, ok_b);
	_check_rel_path(a, b);
	if (ok_a && ok_b) {
		bool ok_abs_a = false;
		bool ok_abs_b = false;
		const NodePath abs_a = _parse_checked("/" + first, ok_abs_a);
		const NodePath abs_b = _parse_checked("/" + second, ok_abs_b);
		if (ok_abs_a && ok_abs_b) {
			_check_rel_path(abs_a, abs_b);
			_check_rel_path(abs_a, abs_a);
		}
	}

	return 0;
}
