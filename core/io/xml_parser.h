#ifndef XML_PARSER_H
#define XML_PARSER_H

#include "core/error_list.h"
#include "core/reference.h"
#include "core/type_info.h"
#include "core/ustring.h"
#include "core/vector.h"

// Reads an XML document held in memory one node at a time: read() steps to
// the next node, the queries describe it. Nothing is validated: start and end
// tags are not matched, namespaces and document types are not processed, and
// malformed or truncated input still yields nodes built from the bytes that
// are there. No syntax error is ever reported.
//
// The document is one private byte copy followed by a zero byte. Every scan
// stops at the end of the document or at a zero byte (except the search for
// the end of a "<!--" comment, which is bounded by the document's length), so
// no input can make the parser read outside its copy.
class XMLParser : public Reference {
	QNCLASS(XMLParser, Reference);

public:
	enum NodeType : int {
		NODE_NONE,
		NODE_ELEMENT,
		NODE_ELEMENT_END,
		NODE_TEXT,
		NODE_COMMENT,
		NODE_CDATA,
		NODE_UNKNOWN
	};

	// Larger files are refused: node texts are decoded with 32-bit lengths.
	static const uint64_t MAX_DOCUMENT_LENGTH = INT32_MAX - 1;

private:
	struct Attribute {
		String name;
		String value;
	};

	char *data = nullptr;
	uint64_t length = 0; // Document bytes, the trailing zero not counted.
	char *P = nullptr;   // The cursor; null while no document is open.

	NodeType node_type = NODE_NONE;
	String node_name; // Element name, or the text of any other node.
	bool node_empty = false;
	uint64_t node_offset = 0;
	Vector<Attribute> attributes;

	_FORCE_INLINE_ bool _at_end(const char *p_pos) const { return p_pos >= data + length || *p_pos == 0; }
	bool _can_parse() const;
	void _free_document();

	// One parse step; false when it only skipped white space up to the end.
	bool _parse_current_node();
	bool _set_text(const char *p_start, const char *p_end);
	void _parse_opening_xml_element();
	void _parse_closing_xml_element();
	void _ignore_definition();
	void _parse_cdata();
	void _parse_comment();

	static String _decode(const char *p_start, const char *p_end);

protected:
	static void _bind_methods();

public:
	Error read();
	NodeType get_node_type() const;
	String get_node_name() const;
	String get_node_data() const;
	uint64_t get_node_offset() const;
	int get_attribute_count() const;
	String get_attribute_name(int p_idx) const;
	String get_attribute_value(int p_idx) const;
	bool has_attribute(const String &p_name) const;
	String get_attribute_value(const String &p_name) const;
	String get_attribute_value_safe(const String &p_name) const; // Empty when missing, silently.
	bool is_empty() const;
	int get_current_line() const;

	// From an element start to its matching end (or the end of input).
	void skip_section();
	Error seek(uint64_t p_pos);

	Error open(const String &p_path);
	Error open_buffer(const Vector<uint8_t> &p_buffer);

	void close();

	XMLParser() {}
	~XMLParser() override;
};

VARIANT_ENUM_CAST(XMLParser::NodeType)

#endif // XML_PARSER_H
