#ifndef URI_LIST_H
#define URI_LIST_H

#include "core/ustring.h"
#include "core/vector.h"

#include <stdint.h>

// The "text/uri-list" data of a drag and drop (or a clipboard copy): one
// URI a line, lines ending in CRLF (a bare LF accepted), "#" starting a
// comment line. Only local files count: "file:" URIs with an empty host or
// "localhost" give their path, percent-decoded, read as UTF-8; other URIs
// are skipped.
class UriList {
public:
	static Vector<String> parse_file_paths(const uint8_t *p_data, int p_size);
};

#endif // URI_LIST_H
