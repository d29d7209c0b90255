#ifndef REGEX_H
#define REGEX_H

#include "core/array.h"
#include "core/dictionary.h"
#include "core/map.h"
#include "core/reference.h"
#include "core/ustring.h"
#include "core/vector.h"

// The regular-expression library's own types, kept out of this header so
// that its macros do not reach every includer.
struct pcre2_real_general_context_32;
struct pcre2_real_code_32;

class RegEx;

// The outcome of one successful search: the subject, the span of every
// capture group and the names of the groups that took part.
class RegExMatch : public Reference {
	QNCLASS(RegExMatch, Reference);

	struct Range {
		int start = -1; // Code point offsets into subject; -1 for a group
		int end = -1;   // that took no part in the match.
	};

	String subject;
	Vector<Range> data; // Entry 0 is the whole match.
	Map<String, int> names;

	friend class RegEx;

protected:
	static void _bind_methods();

	// The group number a name or number stands for, or -1.
	int _find(const Variant &p_name) const;

public:
	String get_subject() const;
	int get_group_count() const;
	Dictionary get_names() const;
	Array get_strings() const;
	String get_string(const Variant &p_name = 0) const;
	int get_start(const Variant &p_name = 0) const;
	int get_end(const Variant &p_name = 0) const;

	RegExMatch() {}
};

// One compiled Perl-compatible pattern over String's 32-bit code points;
// offsets are counted in code points. Searches only read the compiled code
// (each makes its own match data), so one RegEx may be searched from several
// threads, but compile, clear and destruction must not overlap any use.
class RegEx : public Reference {
	QNCLASS(RegEx, Reference);

	pcre2_real_general_context_32 *general_ctx = nullptr;
	pcre2_real_code_32 *code = nullptr;
	String pattern;

	// One search with match options; r_status gets the library's result
	// (negative when nothing was found).
	Ref<RegExMatch> _search(const String &p_subject, int p_offset, int p_end, uint32_t p_options, int *r_status) const;

protected:
	static void _bind_methods();

public:
	void clear();
	Error compile(const String &p_pattern);

	Ref<RegExMatch> search(const String &p_subject, int p_offset = 0, int p_end = -1) const;
	Array search_all(const String &p_subject, int p_offset = 0, int p_end = -1) const;
	String sub(const String &p_subject, const String &p_replacement, bool p_all = false, int p_offset = 0, int p_end = -1) const;

	bool is_valid() const;
	String get_pattern() const;
	int get_group_count() const;
	Array get_names() const;

	RegEx();
	RegEx(const String &p_pattern);
	~RegEx() override;
};

#endif // REGEX_H
