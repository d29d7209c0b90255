#include "core/ustring.h"

#include "core/char_utils.h"
#include "core/color.h"

/*************************************************************************/
/*  String: paths, URLs and identifiers                                  */
/*************************************************************************/

namespace {

_FORCE_INLINE_ bool _is_separator(CharType p_char) {
	return p_char == '/' || p_char == '\\';
}

// The larger of the last "/" and the last "\\", or -1.
int _last_separator(const String &p_str) {
	const CharType *s = p_str.ptr();
	for (int i = p_str.length() - 1; i >= 0; i--) {
		if (_is_separator(s[i])) {
			return i;
		}
	}
	return -1;
}

int _last_char(const String &p_str, CharType p_char) {
	const CharType *s = p_str.ptr();
	for (int i = p_str.length() - 1; i >= 0; i--) {
		if (s[i] == p_char) {
			return i;
		}
	}
	return -1;
}

_FORCE_INLINE_ bool _is_identifier_char(CharType p_char) {
	return (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z') || _is_digit(p_char) || p_char == '_';
}

// Characters left after the leading '0's of a text that is digits only.
int _significant_digits(const String &p_str) {
	const CharType *s = p_str.ptr();
	const int len = p_str.length();
	int i = 0;
	while (i < len && s[i] == '0') {
		i++;
	}
	return len - i;
}

_FORCE_INLINE_ bool _has_sign(const String &p_str) {
	return p_str.length() > 0 && (p_str[0] == '+' || p_str[0] == '-');
}

} // namespace

Error String::parse_url(String &r_scheme, String &r_host, int &r_port, String &r_path) const {
	// Copy first: the receiver may be one of the out-parameters.
	String base = *this;
	r_scheme = String();
	r_host = String();
	r_port = 0;
	r_path = String();

	int pos = base.find("://");
	if (pos != -1) {
		r_scheme = base.substr(0, pos + 3).to_lower();
		base = base.substr(pos + 3);
	}
	pos = base.find_char('/');
	if (pos != -1) {
		r_path = base.substr(pos);
		base = base.left(pos);
	}
	pos = base.find_char('@');
	if (pos != -1) {
		base = base.substr(pos + 1);
	}

	if (base.begins_with("[")) {
		// A bracketed IPv6 host: its colons do not separate the port.
		const int end = _last_char(base, ']');
		if (end == -1) {
			return ERR_INVALID_PARAMETER;
		}
		r_host = base.substr(1, end - 1);
		base = base.substr(end + 1);
	} else {
		if (!base.empty() && base.get_slice_count(":") > 2) {
			return ERR_INVALID_PARAMETER;
		}
		pos = _last_char(base, ':');
		if (pos == -1) {
			r_host = base;
			base = String();
		} else {
			r_host = base.left(pos);
			base = base.substr(pos);
		}
	}

	if (r_host.empty()) {
		return ERR_INVALID_PARAMETER;
	}
	r_host = r_host.to_lower();

	if (base.begins_with(":")) {
		base = base.substr(1);
		if (!base.is_valid_integer()) {
			return ERR_INVALID_PARAMETER;
		}
		r_port = base.to_int();
		if (r_port < 1 || r_port > 65535) {
			return ERR_INVALID_PARAMETER;
		}
	}
	return OK;
}

String String::get_base_dir() const {
	// The root part (scheme, drive, network share or leading "/") is kept
	// whole, so the directory of a file at the root is the root itself.
	int end = 0;
	int pos = find("://");
	if (pos != -1) {
		end = pos + 3;
	}
	if (end == 0) {
		pos = find(":/");
		if (pos == -1) {
			pos = find(":\\");
		}
		if (pos != -1) {
			end = pos + 2;
		}
	}
	if (end == 0 && is_network_share_path()) {
		int server_end = find("/", 2);
		if (server_end == -1) {
			server_end = find("\\", 2);
		}
		int share_end = find("/", server_end + 1);
		if (share_end == -1) {
			share_end = find("\\", server_end + 1);
		}
		if (share_end != -1) {
			end = share_end + 1;
		}
	}
	if (end == 0 && begins_with("/")) {
		end = 1;
	}

	const String base = left(end);
	const String rest = end > 0 ? substr(end) : *this;
	const int sep = _last_separator(rest);
	if (sep == -1) {
		return base;
	}
	return base + rest.left(sep);
}

String String::get_file() const {
	const int sep = _last_separator(*this);
	if (sep == -1) {
		return *this;
	}
	return substr(sep + 1);
}

String String::get_extension() const {
	const int dot = _last_char(*this, '.');
	if (dot == -1 || dot < _last_separator(*this)) {
		return String();
	}
	return substr(dot + 1);
}

String String::get_basename() const {
	const int dot = _last_char(*this, '.');
	if (dot == -1 || dot < _last_separator(*this)) {
		return *this;
	}
	return left(dot);
}

String String::plus_file(const String &p_file) const {
	if (empty()) {
		return p_file;
	}
	if (operator[](length() - 1) == '/' || (!p_file.empty() && p_file[0] == '/')) {
		return *this + p_file;
	}
	return *this + "/" + p_file;
}

String String::simplify_path() const {
	// The root part is kept as written; only the rest is normalised.
	String s = *this;
	String drive;
	if (s.begins_with("local://")) {
		drive = "local://";
		s = s.substr(8);
	} else if (s.begins_with("res://")) {
		drive = "res://";
		s = s.substr(6);
	} else if (s.begins_with("user://")) {
		drive = "user://";
		s = s.substr(7);
	} else if (is_network_share_path()) {
		drive = s.left(2);
		s = s.substr(2);
	} else if (s.begins_with("/") || s.begins_with("\\")) {
		drive = s.left(1);
		s = s.substr(1);
	} else {
		int p = s.find(":/");
		if (p == -1) {
			p = s.find(":\\");
		}
		// A drive must come before the first "/"; a path written with
		// backslashes only has no "/" at all and still has its drive, which
		// ".." must not climb over.
		const int first_slash = s.find_char('/');
		if (p != -1 && (first_slash == -1 || p < first_slash)) {
			drive = s.left(p + 2);
			s = s.substr(p + 2);
		}
	}

	// Splitting without empty elements also collapses repeated separators.
	s = s.replace("\\", "/");
	const Vector<String> dirs = s.split("/", false);

	// ".." drops the last kept element, or itself alone at the start.
	Vector<String> kept;
	for (int i = 0; i < dirs.size(); i++) {
		const String &d = dirs[i];
		if (d == ".") {
			continue;
		}
		if (d == "..") {
			if (kept.size() > 0) {
				kept.remove(kept.size() - 1);
			}
			continue;
		}
		kept.push_back(d);
	}

	String joined;
	for (int i = 0; i < kept.size(); i++) {
		if (i > 0) {
			joined += "/";
		}
		joined += kept[i];
	}
	return drive + joined;
}

String String::path_to(const String &p_path) const {
	String src = replace("\\", "/");
	String dst = p_path.replace("\\", "/");
	if (!src.ends_with("/")) {
		src += "/";
	}
	if (!dst.ends_with("/")) {
		dst += "/";
	}

	if (src.begins_with("res://") && dst.begins_with("res://")) {
		src = src.replace("res://", "/");
		dst = dst.replace("res://", "/");
	} else if (src.begins_with("user://") && dst.begins_with("user://")) {
		src = src.replace("user://", "/");
		dst = dst.replace("user://", "/");
	} else if (src.begins_with("/") && dst.begins_with("/")) {
		// Both absolute: nothing to cut.
	} else {
		// Both end in "/", so each has a first element.
		const String src_begin = src.left(src.find_char('/'));
		const String dst_begin = dst.left(dst.find_char('/'));
		if (src_begin != dst_begin) {
			return p_path; // No common root.
		}
		src = src.substr(src_begin.length());
		dst = dst.substr(dst_begin.length());
	}

	// Without the leading and trailing "/". The root itself has no
	// elements, so nothing climbs above it.
	src = src.substr(1, src.length() - 2);
	dst = dst.substr(1, dst.length() - 2);
	const Vector<String> src_dirs = src.empty() ? Vector<String>() : src.split("/");
	const Vector<String> dst_dirs = dst.empty() ? Vector<String>() : dst.split("/");

	int common = 0;
	while (common < src_dirs.size() && common < dst_dirs.size() && src_dirs[common] == dst_dirs[common]) {
		common++;
	}

	String dir;
	for (int i = common; i < src_dirs.size(); i++) {
		dir += "../";
	}
	for (int i = common; i < dst_dirs.size(); i++) {
		dir += dst_dirs[i] + "/";
	}
	if (dir.empty()) {
		dir = "./";
	}
	return dir;
}

String String::path_to_file(const String &p_path) const {
	const String src = replace("\\", "/");
	const String dst = p_path.replace("\\", "/").get_base_dir();
	const String rel = src.path_to(dst);
	if (rel == dst) {
		return p_path; // No common root.
	}
	return rel + p_path.get_file();
}

bool String::is_abs_path() const {
	if (length() > 1) {
		return _is_separator(operator[](0)) || find(":/") != -1 || find(":\\") != -1;
	}
	if (length() == 1) {
		return _is_separator(operator[](0));
	}
	return false;
}

bool String::is_rel_path() const {
	return !is_abs_path();
}

bool String::is_resource_file() const {
	return begins_with("res://") && find("::") == -1;
}

bool String::is_network_share_path() const {
	return begins_with("//") || begins_with("\\\\");
}

bool String::is_valid_filename() const {
	if (empty()) {
		return false;
	}
	// Blanks and control characters at either end are not allowed.
	if (strip_edges() != *this) {
		return false;
	}
	static const CharType invalid[] = { ':', '/', '\\', '?', '*', '|', '%', '<', '>', '"' };
	const CharType *s = ptr();
	const int len = length();
	for (int i = 0; i < len; i++) {
		for (CharType c : invalid) {
			if (s[i] == c) {
				return false;
			}
		}
	}
	return true;
}

bool String::is_valid_ip_address() const {
	// Signs are rejected before the number parsers see a part ("+1" would
	// read as 1), and over-long parts before they could overflow, so that
	// checking user input never prints an error line.
	if (find_char(':') != -1) {
		const Vector<String> groups = split(":");
		for (int i = 0; i < groups.size(); i++) {
			const String &g = groups[i];
			if (g.empty()) {
				continue; // "::" anywhere.
			}
			if (g.is_valid_hex_number(false)) {
				if (_has_sign(g) || _significant_digits(g) > 4) {
					return false;
				}
				const int value = g.hex_to_int(false);
				if (value < 0 || value > 0xFFFF) {
					return false;
				}
				continue;
			}
			// An embedded IPv4 address, as in "::ffff:1.2.3.4".
			if (!g.is_valid_ip_address()) {
				return false;
			}
		}
		return true;
	}

	const Vector<String> parts = split(".");
	if (parts.size() != 4) {
		return false;
	}
	for (int i = 0; i < parts.size(); i++) {
		const String &p = parts[i];
		if (!p.is_valid_integer() || _has_sign(p) || _significant_digits(p) > 3) {
			return false;
		}
		const int value = p.to_int();
		if (value < 0 || value > 255) {
			return false;
		}
	}
	return true;
}

bool String::is_valid_html_color() const {
	return Color::html_is_valid(*this);
}

bool String::is_valid_identifier() const {
	const int len = length();
	if (len == 0) {
		return false;
	}
	const CharType *s = ptr();
	if (_is_digit(s[0])) {
		return false;
	}
	for (int i = 0; i < len; i++) {
		if (!_is_identifier_char(s[i])) {
			return false;
		}
	}
	return true;
}

String String::validate_identifier() const {
	if (empty()) {
		return "_";
	}
	String result = *this;
	const int len = result.length();
	const CharType *s = ptr();
	CharType *w = nullptr; // Made unique only when something changes.
	for (int i = 0; i < len; i++) {
		if (!_is_identifier_char(s[i]) || (i == 0 && _is_digit(s[i]))) {
			if (!w) {
				w = result.ptrw();
			}
			w[i] = '_';
		}
	}
	return result;
}

String String::validate_node_name() const {
	const Vector<String> chars = String::invalid_node_name_characters.split(" ");
	String name = *this;
	for (int i = 0; i < chars.size(); i++) {
		name = name.replace(chars[i], "");
	}
	return name;
}

String String::property_name_encode() const {
	// Double quotes, the separators of the text formats and anything outside
	// printable ASCII force the quoted form.
	const CharType *s = ptr();
	const int len = length();
	for (int i = 0; i < len; i++) {
		const CharType c = s[i];
		if (c == '"' || c == ';' || c == '=' || c == '[' || c == ']' || c < 33 || c > 126) {
			return "\"" + c_escape_multiline() + "\"";
		}
	}
	return *this;
}
