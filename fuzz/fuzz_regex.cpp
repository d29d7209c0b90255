// Compiles a pattern and runs it over a subject, both taken from the input,
// through every searching entry point: one search, search_all and sub
// (first and global). Checks what any run must keep: spans inside the
// searched range, each match's strings equal to its spans, search_all in
// order and finite, lookups that never read outside the match.
//
// Input: one flags byte (bit 0: substitute all; bits 1-3: offset; bits 4-7:
// end, 15 for the whole subject), then the pattern in UTF-8 up to the first
// NUL byte, then the subject in UTF-8 (its second half, after a second NUL,
// is the replacement when present).

#include "core/class_db.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "fuzz/fuzz_common.h"
#include "modules/regex/regex.h"
#include "modules/regex/register_types.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void _check_match(const Ref<RegExMatch> &p_match, const String &p_subject, int p_length) {
	FUZZ_CHECK(p_match.is_valid());
	FUZZ_CHECK(p_match->get_subject() == p_subject);
	const int groups = p_match->get_group_count();
	Array strings = p_match->get_strings();
	FUZZ_CHECK(strings.size() == groups + 1);
	for (int i = 0; i <= groups; i++) {
		const int start = p_match->get_start(i);
		const int end = p_match->get_end(i);
		if (start == -1) {
			FUZZ_CHECK(end == -1);
			FUZZ_CHECK(p_match->get_string(i).empty());
			continue;
		}
		FUZZ_CHECK(start >= 0 && start <= end && end <= p_length);
		const String text = p_match->get_string(i);
		FUZZ_CHECK(text == p_subject.substr(start, end - start));
		FUZZ_CHECK(String(strings[i]) == text);
	}
	// Lookups past the groups fail quietly.
	FUZZ_CHECK(p_match->get_start(groups + 1) == -1);
	FUZZ_CHECK(p_match->get_string(-1).empty());

	Dictionary names = p_match->get_names();
	Array keys = names.keys();
	for (int i = 0; i < keys.size(); i++) {
		const int id = names[keys[i]];
		FUZZ_CHECK(id >= 1 && id <= groups);
		FUZZ_CHECK(p_match->get_start(keys[i]) == p_match->get_start(id));
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		register_regex_types();
		initialised = true;
	}

	// Small inputs keep a backtracking pattern within the time limit.
	if (p_size < 1 || p_size > 512) {
		return 0;
	}
	const uint8_t flags = p_data[0];
	const char *rest = (const char *)p_data + 1;
	const size_t rest_size = p_size - 1;

	const char *split = (const char *)memchr(rest, 0, rest_size);
	const size_t pattern_size = split ? size_t(split - rest) : rest_size;
	const char *subject_bytes = split ? split + 1 : rest + rest_size;
	size_t subject_size = rest_size - pattern_size - (split ? 1 : 0);

	String replacement = "<$0>";
	const char *split2 = (const char *)memchr(subject_bytes, 0, subject_size);
	if (split2) {
		replacement = String::utf8(split2 + 1, int(subject_size - size_t(split2 + 1 - subject_bytes)));
		subject_size = size_t(split2 - subject_bytes);
	}

	String pattern = String::utf8(rest, int(pattern_size));
	// The pattern may only lower the library's limits, never raise them back.
	if (pattern.find("(*LIMIT") != -1) {
		return 0;
	}
	pattern = "(*LIMIT_MATCH=20000)(*LIMIT_DEPTH=2000)(*LIMIT_HEAP=2000)" + pattern;
	const String subject = String::utf8(subject_bytes, int(subject_size));

	const bool all = flags & 1;
	const int offset = (flags >> 1) & 7;
	const int end = (flags >> 4) == 15 ? -1 : (flags >> 4);
	const int length = (end >= 0 && end < subject.length()) ? end : subject.length();

	Ref<RegEx> re;
	re.instance();
	if (re->compile(pattern) != OK) {
		FUZZ_CHECK(!re->is_valid());
		FUZZ_CHECK(re->search(subject).is_null());
		return 0;
	}
	FUZZ_CHECK(re->get_group_count() >= 0);
	re->get_names();

	Ref<RegExMatch> first = re->search(subject, offset, end);
	if (first.is_valid()) {
		_check_match(first, subject, length);
		FUZZ_CHECK(first->get_start() >= offset);
	}

	Array matches = re->search_all(subject, offset, end);
	// At most one empty and one non-empty match per position.
	FUZZ_CHECK(matches.size() <= 2 * (length + 1));
	FUZZ_CHECK(matches.size() == 0 || first.is_valid());
	int previous_start = -1;
	for (int i = 0; i < matches.size(); i++) {
		Ref<RegExMatch> m = RefPtr(matches[i]);
		_check_match(m, subject, length);
		FUZZ_CHECK(m->get_start() >= previous_start);
		previous_start = m->get_start();
	}
	if (first.is_valid() && matches.size() > 0) {
		Ref<RegExMatch> m0 = RefPtr(matches[0]);
		FUZZ_CHECK(m0->get_start() == first->get_start() && m0->get_end() == first->get_end());
	}

	re->sub(subject, replacement, all, offset, end);

	re->clear();
	FUZZ_CHECK(re->get_pattern() == pattern);
	return 0;
}
