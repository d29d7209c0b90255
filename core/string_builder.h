#ifndef STRING_BUILDER_H
#define STRING_BUILDER_H

#include "core/ustring.h"
#include "core/vector.h"

// Collects pieces of text and joins them into one String with a single
// allocation. Appending copies no text: a String piece is one shared
// reference, an 8-bit piece one pointer, which the caller keeps alive and
// unchanged until as_string() has run.
class StringBuilder {
	uint32_t string_length = 0;

	Vector<String> strings;
	Vector<const char *> c_strings;

	// One entry per piece, in order: -1 for a String piece, else the byte
	// length of an 8-bit piece.
	Vector<int32_t> appended_strings;

public:
	StringBuilder &append(const String &p_string);
	StringBuilder &append(const char *p_cstring);

	_FORCE_INLINE_ int num_strings_appended() const { return appended_strings.size(); }
	_FORCE_INLINE_ uint32_t get_string_length() const { return string_length; }

	// The joined text; the builder is left as it is.
	String as_string() const;

	StringBuilder() {}
};

#endif // STRING_BUILDER_H
