#include "modules/regex/regex.h"

#include "core/class_db.h"
#include "core/os/memory.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

static_assert(sizeof(CharType) == sizeof(PCRE2_UCHAR32), "String's characters are handed to the library as its 32-bit code units");

// Every allocation the library makes for a RegEx goes through the engine
// allocator.
static void *_regex_alloc(PCRE2_SIZE p_size, void *p_user) {
	return memalloc(p_size);
}

static void _regex_free(void *p_ptr, void *p_user) {
	if (p_ptr) {
		memfree(p_ptr);
	}
}

static _FORCE_INLINE_ PCRE2_SPTR32 _code_units(const String &p_string) {
	// ptr() is never null, even for the empty String.
	return reinterpret_cast<PCRE2_SPTR32>(p_string.ptr());
}

// The subject length handed to the library: `end` when it lies inside the
// subject, else the whole subject.
static _FORCE_INLINE_ int _clipped_length(const String &p_subject, int p_end) {
	const int length = p_subject.length();
	return (p_end >= 0 && p_end < length) ? p_end : length;
}

static String _error_text(int p_error) {
	PCRE2_UCHAR32 buffer[256];
	const int len = pcre2_get_error_message_32(p_error, buffer, 256);
	if (len < 0) {
		return "PCRE2 error " + itos(p_error);
	}
	return String(reinterpret_cast<const CharType *>(buffer), len);
}

// --- RegExMatch ---

int RegExMatch::_find(const Variant &p_name) const {
	if (p_name.is_num()) {
		// Wide on purpose: a huge number must not wrap onto a real group.
		const int64_t id = p_name;
		return (id >= 0 && id < data.size()) ? int(id) : -1;
	} else if (p_name.get_type() == Variant::STRING) {
		const Map<String, int>::Element *E = names.find(p_name);
		return E ? E->value() : -1;
	}
	return -1;
}

String RegExMatch::get_subject() const {
	return subject;
}

int RegExMatch::get_group_count() const {
	return data.size() ? data.size() - 1 : 0;
}

Dictionary RegExMatch::get_names() const {
	Dictionary result;
	for (const Map<String, int>::Element *E = names.front(); E; E = E->next()) {
		result[E->key()] = E->value();
	}
	return result;
}

Array RegExMatch::get_strings() const {
	Array result;
	for (int i = 0; i < data.size(); i++) {
		const Range &range = data[i];
		if (range.start == -1) {
			result.push_back(String());
		} else {
			result.push_back(subject.substr(range.start, range.end - range.start));
		}
	}
	return result;
}

String RegExMatch::get_string(const Variant &p_name) const {
	const int id = _find(p_name);
	if (id < 0) {
		return String();
	}
	const Range &range = data[id];
	if (range.start == -1) {
		return String();
	}
	return subject.substr(range.start, range.end - range.start);
}

int RegExMatch::get_start(const Variant &p_name) const {
	const int id = _find(p_name);
	return id < 0 ? -1 : data[id].start;
}

int RegExMatch::get_end(const Variant &p_name) const {
	const int id = _find(p_name);
	return id < 0 ? -1 : data[id].end;
}

void RegExMatch::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_subject"), &RegExMatch::get_subject);
	ClassDB::bind_method(D_METHOD("get_group_count"), &RegExMatch::get_group_count);
	ClassDB::bind_method(D_METHOD("get_names"), &RegExMatch::get_names);
	ClassDB::bind_method(D_METHOD("get_strings"), &RegExMatch::get_strings);
	ClassDB::bind_method(D_METHOD("get_string", "name"), &RegExMatch::get_string, DEFVAL(0));
	ClassDB::bind_method(D_METHOD("get_start", "name"), &RegExMatch::get_start, DEFVAL(0));
	ClassDB::bind_method(D_METHOD("get_end", "name"), &RegExMatch::get_end, DEFVAL(0));

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "subject"), "", "get_subject");
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "names"), "", "get_names");
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "strings"), "", "get_strings");
}

// --- RegEx ---

void RegEx::clear() {
	if (code) {
		pcre2_code_free_32(code);
		code = nullptr;
	}
}

Error RegEx::compile(const String &p_pattern) {
	// The text is kept even when it does not compile.
	pattern = p_pattern;
	clear();

	int error = 0;
	PCRE2_SIZE offset = 0;
	pcre2_compile_context_32 *cctx = pcre2_compile_context_create_32(general_ctx);
	code = pcre2_compile_32(_code_units(pattern), PCRE2_SIZE(pattern.length()), PCRE2_DUPNAMES, &error, &offset, cctx);
	pcre2_compile_context_free_32(cctx);

	if (!code) {
		ERR_PRINT(String::num_uint64(uint64_t(offset)) + ": " + _error_text(error));
		return FAILED;
	}
	return OK;
}

Ref<RegExMatch> RegEx::_search(const String &p_subject, int p_offset, int p_end, uint32_t p_options, int *r_status) const {
	Ref<RegExMatch> result = memnew(RegExMatch);

	pcre2_match_context_32 *mctx = pcre2_match_context_create_32(general_ctx);
	pcre2_match_data_32 *match = pcre2_match_data_create_from_pattern_32(code, general_ctx);
	if (!match) {
		pcre2_match_context_free_32(mctx);
		*r_status = PCRE2_ERROR_NOMEMORY;
		return Ref<RegExMatch>();
	}

	// A negative offset becomes a huge one, which the library refuses.
	const int res = pcre2_match_32(code, _code_units(p_subject), PCRE2_SIZE(_clipped_length(p_subject, p_end)), PCRE2_SIZE(p_offset), p_options, match, mctx);
	*r_status = res;

	if (res < 0) {
		pcre2_match_data_free_32(match);
		pcre2_match_context_free_32(mctx);
		return Ref<RegExMatch>();
	}

	const uint32_t size = pcre2_get_ovector_count_32(match);
	const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer_32(match);

	result->data.resize(int(size));
	RegExMatch::Range *ranges = result->data.ptrw();
	for (uint32_t i = 0; i < size; i++) {
		// Unset groups hold PCRE2_UNSET in both slots.
		ranges[i].start = ovector[i * 2] == PCRE2_UNSET ? -1 : int(ovector[i * 2]);
		ranges[i].end = ovector[i * 2 + 1] == PCRE2_UNSET ? -1 : int(ovector[i * 2 + 1]);
	}

	pcre2_match_data_free_32(match);
	pcre2_match_context_free_32(mctx);

	result->subject = p_subject;

	uint32_t count = 0;
	PCRE2_SPTR32 table = nullptr;
	uint32_t entry_size = 0;
	pcre2_pattern_info_32(code, PCRE2_INFO_NAMECOUNT, &count);
	pcre2_pattern_info_32(code, PCRE2_INFO_NAMETABLE, &table);
	pcre2_pattern_info_32(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);

	// With duplicate names the first group of that name that took part wins.
	for (uint32_t i = 0; i < count; i++) {
		PCRE2_SPTR32 entry = &table[i * entry_size];
		const int id = int(entry[0]);
		if (id >= result->data.size() || ranges[id].start == -1) {
			continue;
		}
		const String name(reinterpret_cast<const CharType *>(&entry[1]));
		if (result->names.has(name)) {
			continue;
		}
		result->names.insert(name, id);
	}

	return result;
}

Ref<RegExMatch> RegEx::search(const String &p_subject, int p_offset, int p_end) const {
	ERR_FAIL_COND_V(!is_valid(), nullptr);

	int status = 0;
	Ref<RegExMatch> result = _search(p_subject, p_offset, p_end, 0, &status);
	// "No match" and a bad offset quietly find nothing; anything else (a
	// match or depth limit, an invalid UTF subject under (*UTF)) is a
	// failure the caller could not tell from "no match" without a word.
	if (status < 0 && status != PCRE2_ERROR_NOMATCH && status != PCRE2_ERROR_BADOFFSET) {
		ERR_PRINT(_error_text(status));
	}
	return result;
}

Array RegEx::search_all(const String &p_subject, int p_offset, int p_end) const {
	Array result;
	// The first search reports invalid use and failures itself.
	Ref<RegExMatch> match = search(p_subject, p_offset, p_end);
	if (match.is_null()) {
		return result;
	}

	const int length = _clipped_length(p_subject, p_end);

	// How far one step past an empty match goes: a whole CRLF pair when the
	// pattern's newline convention counts it as one line break.
	uint32_t newline = 0;
	pcre2_pattern_info_32(code, PCRE2_INFO_NEWLINE, &newline);
	const bool crlf_is_newline = newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANYCRLF;

	int offset = p_offset;
	uint32_t options = 0;
	while (true) {
		if (match.is_valid()) {
			result.push_back(Variant(RefPtr(match)));
			const RegExMatch::Range &whole = match->data[0];
			if (whole.start < 0 || whole.end < offset) {
				break; // Cannot happen with what compiles; never loop on it.
			}
			offset = whole.end;
			// After an empty match, look for a non-empty one at the same
			// place before stepping on: an empty match neither ends the list
			// nor repeats forever.
			options = whole.start == whole.end ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0;
		} else {
			// No non-empty match where the last empty one was: go on one
			// character later, skipping nothing that could match.
			const CharType *s = p_subject.ptr();
			const bool crlf = crlf_is_newline && offset + 1 < length && s[offset] == '\r' && s[offset + 1] == '\n';
			offset += crlf ? 2 : 1;
			options = 0;
			if (offset > length) {
				break;
			}
		}

		int status = 0;
		match = _search(p_subject, offset, p_end, options, &status);
		if (match.is_null()) {
			if (status != PCRE2_ERROR_NOMATCH && status != PCRE2_ERROR_BADOFFSET) {
				ERR_PRINT(_error_text(status));
				break;
			}
			if (options == 0) {
				break; // No further match.
			}
		}
	}
	return result;
}

String RegEx::sub(const String &p_subject, const String &p_replacement, bool p_all, int p_offset, int p_end) const {
	ERR_FAIL_COND_V(!is_valid(), String());

	// Guess a result as long as the subject; the library says how much it
	// needs when that is too short.
	const int length = _clipped_length(p_subject, p_end);
	PCRE2_SIZE olength = PCRE2_SIZE(p_subject.length()) + 1;
	Vector<CharType> output;
	output.resize(int(olength) + 1);

	uint32_t flags = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
	if (p_all) {
		flags |= PCRE2_SUBSTITUTE_GLOBAL;
	}

	pcre2_match_context_32 *mctx = pcre2_match_context_create_32(general_ctx);
	pcre2_match_data_32 *match = pcre2_match_data_create_from_pattern_32(code, general_ctx);

	int res = pcre2_substitute_32(code, _code_units(p_subject), PCRE2_SIZE(length), PCRE2_SIZE(p_offset), flags, match, mctx, _code_units(p_replacement), PCRE2_SIZE(p_replacement.length()), reinterpret_cast<PCRE2_UCHAR32 *>(output.ptrw()), &olength);

	if (res == PCRE2_ERROR_NOMEMORY && olength < PCRE2_SIZE(String::MAX_LENGTH)) {
		output.resize(int(olength) + 1);
		res = pcre2_substitute_32(code, _code_units(p_subject), PCRE2_SIZE(length), PCRE2_SIZE(p_offset), flags, match, mctx, _code_units(p_replacement), PCRE2_SIZE(p_replacement.length()), reinterpret_cast<PCRE2_UCHAR32 *>(output.ptrw()), &olength);
	}

	pcre2_match_data_free_32(match);
	pcre2_match_context_free_32(mctx);

	// A failed substitution (bad offset, unknown or unset group in the
	// replacement, a match limit) is not an empty result: say why.
	ERR_FAIL_COND_V_MSG(res < 0, String(), _error_text(res));

	String result(output.ptr(), int(olength));
	// The library copies the subject only up to the clipped length: the rest
	// of the subject is kept, as the part before the offset is.
	if (length < p_subject.length()) {
		result += p_subject.substr(length);
	}
	return result;
}

bool RegEx::is_valid() const {
	return code != nullptr;
}

String RegEx::get_pattern() const {
	return pattern;
}

int RegEx::get_group_count() const {
	ERR_FAIL_COND_V(!is_valid(), 0);

	uint32_t count = 0;
	pcre2_pattern_info_32(code, PCRE2_INFO_CAPTURECOUNT, &count);
	return int(count);
}

Array RegEx::get_names() const {
	Array result;
	ERR_FAIL_COND_V(!is_valid(), result);

	uint32_t count = 0;
	PCRE2_SPTR32 table = nullptr;
	uint32_t entry_size = 0;
	pcre2_pattern_info_32(code, PCRE2_INFO_NAMECOUNT, &count);
	pcre2_pattern_info_32(code, PCRE2_INFO_NAMETABLE, &table);
	pcre2_pattern_info_32(code, PCRE2_INFO_NAMEENTRYSIZE, &entry_size);

	for (uint32_t i = 0; i < count; i++) {
		const String name(reinterpret_cast<const CharType *>(&table[i * entry_size + 1]));
		if (!result.has(name)) {
			result.push_back(name);
		}
	}
	return result;
}

RegEx::RegEx() {
	general_ctx = pcre2_general_context_create_32(&_regex_alloc, &_regex_free, nullptr);
}

RegEx::RegEx(const String &p_pattern) {
	general_ctx = pcre2_general_context_create_32(&_regex_alloc, &_regex_free, nullptr);
	compile(p_pattern);
}

RegEx::~RegEx() {
	if (code) {
		pcre2_code_free_32(code);
	}
	pcre2_general_context_free_32(general_ctx);
}

void RegEx::_bind_methods() {
	ClassDB::bind_method(D_METHOD("clear"), &RegEx::clear);
	ClassDB::bind_method(D_METHOD("compile", "pattern"), &RegEx::compile);
	ClassDB::bind_method(D_METHOD("search", "subject", "offset", "end"), &RegEx::search, DEFVAL(0), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("search_all", "subject", "offset", "end"), &RegEx::search_all, DEFVAL(0), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("sub", "subject", "replacement", "all", "offset", "end"), &RegEx::sub, DEFVAL(false), DEFVAL(0), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("is_valid"), &RegEx::is_valid);
	ClassDB::bind_method(D_METHOD("get_pattern"), &RegEx::get_pattern);
	ClassDB::bind_method(D_METHOD("get_group_count"), &RegEx::get_group_count);
	ClassDB::bind_method(D_METHOD("get_names"), &RegEx::get_names);
}
