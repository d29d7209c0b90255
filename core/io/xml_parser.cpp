#include "core/io/xml_parser.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <string.h>

static _FORCE_INLINE_ bool _is_white_space(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

String XMLParser::_decode(const char *p_start, const char *p_end) {
	if (p_end <= p_start) {
		return String();
	}
	return String::utf8(p_start, int(p_end - p_start));
}

bool XMLParser::_can_parse() const {
	// A final single byte is never parsed.
	return data && P && length > 0 && uint64_t(P - data) < length - 1 && *P != 0;
}

void XMLParser::_free_document() {
	if (data) {
		memfree(data);
	}
	data = nullptr;
	P = nullptr;
	length = 0;
}

bool XMLParser::_set_text(const char *p_start, const char *p_end) {
	// One or two white-space bytes between markup carry nothing.
	const int64_t len = p_end - p_start;
	if (len <= 2) {
		bool all_space = true;
		for (const char *c = p_start; c < p_end; c++) {
			if (!_is_white_space(*c)) {
				all_space = false;
				break;
			}
		}
		if (all_space) {
			return false;
		}
	}
	node_type = NODE_TEXT;
	node_name = _decode(p_start, p_end).xml_unescape();
	return true;
}

void XMLParser::_parse_closing_xml_element() {
	node_type = NODE_ELEMENT_END;
	node_empty = false;
	attributes.clear();

	++P; // Over the "/".
	const char *start = P;
	while (!_at_end(P) && *P != '>') {
		++P;
	}
	node_name = _decode(start, P);
	if (!_at_end(P)) {
		++P;
	}
}

void XMLParser::_ignore_definition() {
	node_type = NODE_UNKNOWN;

	const char *start = P; // The "?" is kept.
	while (!_at_end(P) && *P != '>') {
		++P;
	}
	node_name = _decode(start, P);
	if (!_at_end(P)) {
		++P;
	}
}

void XMLParser::_parse_cdata() {
	node_type = NODE_CDATA;

	// Over "![CDATA[" without comparing it: any "<![" opens CDATA.
	for (int i = 0; i < 8 && !_at_end(P); i++) {
		++P;
	}
	if (_at_end(P)) {
		node_name = String();
		return;
	}

	const char *start = P;
	const char *end = nullptr;
	// The two bytes before a ">" may lie among the skipped opening bytes,
	// which are always inside the copy (at least "<!" precedes the text).
	while (!_at_end(P)) {
		if (*P == '>' && P[-1] == ']' && P[-2] == ']') {
			end = P - 2;
			break;
		}
		++P;
	}

	if (end) {
		// An opening cut short ("<![CDATA]]>") ends before the text starts:
		// such a node carries no text.
		node_name = end > start ? _decode(start, end) : String();
		++P; // Over the ">".
	} else {
		node_name = _decode(start, P);
	}
}

void XMLParser::_parse_comment() {
	node_type = NODE_COMMENT;
	++P; // Over the "!".

	const char *doc_end = data + length;
	// P[0] is readable (at worst the trailing zero); P[1] only once P[0] is
	// a document byte.
	if (P[0] == '-' && P[1] == '-') {
		const char *start = P + 2;
		// A match counts only with all three bytes inside the document; zero
		// bytes do not end this search.
		const char *q = start;
		while (doc_end - q >= 3) {
			if (q[0] == '-' && q[1] == '-' && q[2] == '>') {
				break;
			}
			++q;
		}
		if (doc_end - q >= 3) {
			node_name = _decode(start, q);
			P = const_cast<char *>(q) + 3;
		} else {
			node_name = _decode(start, doc_end);
			P = data + length;
		}
		return;
	}

	// Any other "<!" construct, such as a document type declaration: up to
	// the ">" that balances the opening "<".
	const char *start = P;
	int depth = 1;
	while (!_at_end(P)) {
		if (*P == '<') {
			++depth;
		} else if (*P == '>') {
			--depth;
			if (depth == 0) {
				break;
			}
		}
		++P;
	}
	node_name = _decode(start, P);
	if (!_at_end(P)) {
		++P;
	}
}

void XMLParser::_parse_opening_xml_element() {
	node_type = NODE_ELEMENT;
	node_empty = false;
	attributes.clear();

	const char *start_name = P;
	while (!_at_end(P) && !_is_white_space(*P) && *P != '>') {
		++P;
	}
	const char *end_name = P;

	while (true) {
		while (!_at_end(P) && _is_white_space(*P)) {
			++P;
		}
		if (_at_end(P) || *P == '>') {
			break;
		}
		if (*P == '/') {
			node_empty = true;
			++P;
			break;
		}

		const char *attr_name_begin = P;
		while (!_at_end(P) && !_is_white_space(*P) && *P != '=') {
			++P;
		}
		if (_at_end(P)) {
			break;
		}
		const char *attr_name_end = P;
		++P; // Over the byte that ended the name.

		while (!_at_end(P) && *P != '"' && *P != '\'') {
			++P;
		}
		if (_at_end(P)) {
			break;
		}

		const char quote = *P;
		++P;
		const char *attr_value_begin = P;
		while (!_at_end(P) && *P != quote) {
			++P;
		}
		const char *attr_value_end = P;
		if (!_at_end(P)) {
			++P;
		}

		Attribute attr;
		attr.name = _decode(attr_name_begin, attr_name_end);
		attr.value = _decode(attr_value_begin, attr_value_end).xml_unescape();
		attributes.push_back(attr);
	}

	// "<a/>": the slash right after the name.
	if (end_name > start_name && end_name[-1] == '/') {
		node_empty = true;
		--end_name;
	}
	node_name = _decode(start_name, end_name);

	if (!_at_end(P)) {
		++P;
	}
}

bool XMLParser::_parse_current_node() {
	node_offset = uint64_t(P - data);

	const char *start = P;
	while (!_at_end(P) && *P != '<') {
		++P;
	}
	if (P > start && _set_text(start, P)) {
		return true;
	}
	if (_at_end(P)) {
		return false;
	}

	++P; // Over the "<"; the trailing zero keeps *P readable.
	switch (*P) {
		case '/':
			_parse_closing_xml_element();
			break;
		case '?':
			_ignore_definition();
			break;
		case '!':
			if (P[1] == '[') {
				_parse_cdata();
			} else {
				_parse_comment();
			}
			break;
		default:
			_parse_opening_xml_element();
			break;
	}
	return true;
}

Error XMLParser::read() {
	if (!_can_parse()) {
		return ERR_FILE_EOF;
	}
	// White space that runs to the end produces no node: report the end
	// rather than the previous node a second time.
	return _parse_current_node() ? OK : ERR_FILE_EOF;
}

XMLParser::NodeType XMLParser::get_node_type() const {
	return node_type;
}

String XMLParser::get_node_name() const {
	ERR_FAIL_COND_V(node_type == NODE_TEXT, "");
	return node_name;
}

String XMLParser::get_node_data() const {
	ERR_FAIL_COND_V(node_type != NODE_TEXT, "");
	return node_name;
}

uint64_t XMLParser::get_node_offset() const {
	return node_offset;
}

int XMLParser::get_attribute_count() const {
	return attributes.size();
}

String XMLParser::get_attribute_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].name;
}

String XMLParser::get_attribute_value(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].value;
}

bool XMLParser::has_attribute(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return true;
		}
	}
	return false;
}

String XMLParser::get_attribute_value(const String &p_name) const {
	int idx = -1;
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			idx = i;
			break;
		}
	}
	ERR_FAIL_COND_V_MSG(idx < 0, "", "Attribute not found: " + p_name + ".");
	return attributes[idx].value;
}

String XMLParser::get_attribute_value_safe(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name) {
			return attributes[i].value;
		}
	}
	return "";
}

bool XMLParser::is_empty() const {
	return node_empty;
}

int XMLParser::get_current_line() const {
	return 0;
}

void XMLParser::skip_section() {
	if (node_empty) {
		return;
	}
	int tagcount = 1;
	while (tagcount && _can_parse()) {
		if (!_parse_current_node()) {
			break;
		}
		if (node_type == NODE_ELEMENT && !node_empty) {
			++tagcount;
		} else if (node_type == NODE_ELEMENT_END) {
			--tagcount;
		}
	}
}

Error XMLParser::seek(uint64_t p_pos) {
	ERR_FAIL_COND_V(!data, ERR_FILE_EOF);
	ERR_FAIL_COND_V(p_pos >= length, ERR_FILE_EOF);
	P = data + p_pos;
	return read();
}

Error XMLParser::open(const String &p_path) {
	Error err;
	FileAccessRef file = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V_MSG(err != OK, err, "Cannot open file '" + p_path + "'.");
	if (!file) {
		// A pack or custom file class that reported success but gave nothing.
		return ERR_FILE_CANT_OPEN;
	}

	const uint64_t file_length = file->get_len();
	if (file_length < 1) {
		// Nothing of an earlier document stays readable under a length of 0.
		_free_document();
		ERR_FAIL_COND_V(length < 1, ERR_FILE_CORRUPT);
	}
	ERR_FAIL_COND_V_MSG(file_length > MAX_DOCUMENT_LENGTH, ERR_OUT_OF_MEMORY, "XML documents of 2 GiB and more are not supported.");

	char *copy = (char *)memalloc(size_t(file_length) + 1);
	ERR_FAIL_NULL_V(copy, ERR_OUT_OF_MEMORY);
	int64_t got = file->get_buffer((uint8_t *)copy, int64_t(file_length));
	if (got < 0) {
		got = 0;
	}
	// A file that shrank while read keeps what was read.
	copy[got] = 0;

	_free_document();
	data = copy;
	length = uint64_t(got);
	P = data;
	file->close();
	return OK;
}

Error XMLParser::open_buffer(const Vector<uint8_t> &p_buffer) {
	ERR_FAIL_COND_V(p_buffer.size() == 0, ERR_INVALID_DATA);

	char *copy = (char *)memalloc(size_t(p_buffer.size()) + 1);
	ERR_FAIL_NULL_V(copy, ERR_OUT_OF_MEMORY);
	memcpy(copy, p_buffer.ptr(), size_t(p_buffer.size()));
	copy[p_buffer.size()] = 0;

	_free_document();
	data = copy;
	length = uint64_t(p_buffer.size());
	P = data;
	return OK;
}

void XMLParser::close() {
	_free_document();
	node_empty = false;
	node_type = NODE_NONE;
	node_offset = 0;
}

XMLParser::~XMLParser() {
	_free_document();
}

void XMLParser::_bind_methods() {
	ClassDB::bind_method(D_METHOD("read"), &XMLParser::read);
	ClassDB::bind_method(D_METHOD("get_node_type"), &XMLParser::get_node_type);
	ClassDB::bind_method(D_METHOD("get_node_name"), &XMLParser::get_node_name);
	ClassDB::bind_method(D_METHOD("get_node_data"), &XMLParser::get_node_data);
	ClassDB::bind_method(D_METHOD("get_node_offset"), &XMLParser::get_node_offset);
	ClassDB::bind_method(D_METHOD("get_attribute_count"), &XMLParser::get_attribute_count);
	ClassDB::bind_method(D_METHOD("get_attribute_name", "idx"), &XMLParser::get_attribute_name);
	ClassDB::bind_method(D_METHOD("get_attribute_value", "idx"), static_cast<String (XMLParser::*)(int) const>(&XMLParser::get_attribute_value));
	ClassDB::bind_method(D_METHOD("has_attribute", "name"), &XMLParser::has_attribute);
	ClassDB::bind_method(D_METHOD("get_named_attribute_value", "name"), static_cast<String (XMLParser::*)(const String &) const>(&XMLParser::get_attribute_value));
	ClassDB::bind_method(D_METHOD("get_named_attribute_value_safe", "name"), &XMLParser::get_attribute_value_safe);
	ClassDB::bind_method(D_METHOD("is_empty"), &XMLParser::is_empty);
	ClassDB::bind_method(D_METHOD("get_current_line"), &XMLParser::get_current_line);
	ClassDB::bind_method(D_METHOD("skip_section"), &XMLParser::skip_section);
	ClassDB::bind_method(D_METHOD("seek", "position"), &XMLParser::seek);
	ClassDB::bind_method(D_METHOD("open", "file"), &XMLParser::open);
	ClassDB::bind_method(D_METHOD("open_buffer", "buffer"), &XMLParser::open_buffer);

	BIND_ENUM_CONSTANT(NODE_NONE);
	BIND_ENUM_CONSTANT(NODE_ELEMENT);
	BIND_ENUM_CONSTANT(NODE_ELEMENT_END);
	BIND_ENUM_CONSTANT(NODE_TEXT);
	BIND_ENUM_CONSTANT(NODE_COMMENT);
	BIND_ENUM_CONSTANT(NODE_CDATA);
	BIND_ENUM_CONSTANT(NODE_UNKNOWN);
}
