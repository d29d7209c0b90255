#include "platform/linux/uri_list.h"

#include <string.h>

#include <string>

static int _hex_value(uint8_t p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

// The path of one "file:" URI, or empty when the line is none.
static String _file_path(const uint8_t *p_line, int p_length) {
	static const char scheme[] = "file:";
	const int scheme_length = int(sizeof(scheme)) - 1;
	if (p_length < scheme_length || strncasecmp((const char *)p_line, scheme, scheme_length) != 0) {
		return String();
	}
	int pos = scheme_length;
	if (pos + 1 < p_length && p_line[pos] == '/' && p_line[pos + 1] == '/') {
		// An authority: only this machine's files can be opened.
		pos += 2;
		int host_end = pos;
		while (host_end < p_length && p_line[host_end] != '/') {
			host_end++;
		}
		const int host_length = host_end - pos;
		if (host_length != 0 && !(host_length == 9 && strncasecmp((const char *)p_line + pos, "localhost", 9) == 0)) {
			return String();
		}
		pos = host_end;
	}
	if (pos >= p_length || p_line[pos] != '/') {
		return String();
	}
	std::string bytes;
	for (int i = pos; i < p_length; i++) {
		uint8_t c = p_line[i];
		if (c == '%' && i + 2 < p_length && _hex_value(p_line[i + 1]) >= 0 && _hex_value(p_line[i + 2]) >= 0) {
			c = uint8_t(_hex_value(p_line[i + 1]) * 16 + _hex_value(p_line[i + 2]));
			i += 2;
		}
		if (c == 0) {
			// A NUL cannot be part of a path.
			return String();
		}
		bytes += char(c);
	}
	String path;
	if (path.parse_utf8(bytes.data(), int(bytes.size()))) {
		return String();
	}
	return path;
}

Vector<String> UriList::parse_file_paths(const uint8_t *p_data, int p_size) {
	Vector<String> paths;
	if (!p_data || p_size <= 0) {
		return paths;
	}
	int start = 0;
	while (start < p_size) {
		int end = start;
		while (end < p_size && p_data[end] != '\n') {
			end++;
		}
		int length = end - start;
		// CRLF ends a line; trailing blanks are not part of the URI.
		while (length > 0 && (p_data[start + length - 1] == '\r' || p_data[start + length - 1] == ' ' || p_data[start + length - 1] == '\t')) {
			length--;
		}
		if (length > 0 && p_data[start] != '#') {
			const String path = _file_path(p_data + start, length);
			if (!path.empty()) {
				paths.push_back(path);
			}
		}
		start = end + 1;
	}
	return paths;
}
