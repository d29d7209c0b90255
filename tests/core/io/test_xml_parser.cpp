#include "core/io/xml_parser.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/string_name.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/core/test_bindings.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

Vector<uint8_t> bytes_of(const std::string &p_text) {
	Vector<uint8_t> out;
	out.resize(int(p_text.size()));
	for (size_t i = 0; i < p_text.size(); i++) {
		out.write[int(i)] = uint8_t(p_text[i]);
	}
	return out;
}

// The current node in a compact form: "E[name]{a=1|b=2}/" for an element
// start ("/" when empty), "/[name]" for an end, "T[...]" text, "C[...]"
// comment, "D[...]" CDATA, "U[...]" definition.
std::string node_text(XMLParser &p_parser) {
	switch (p_parser.get_node_type()) {
		case XMLParser::NODE_ELEMENT: {
			std::string s = "E[" + u8(p_parser.get_node_name()) + "]";
			if (p_parser.get_attribute_count() > 0) {
				s += "{";
				for (int i = 0; i < p_parser.get_attribute_count(); i++) {
					if (i) {
						s += "|";
					}
					s += u8(p_parser.get_attribute_name(i)) + "=" + u8(p_parser.get_attribute_value(i));
				}
				s += "}";
			}
			if (p_parser.is_empty()) {
				s += "/";
			}
			return s;
		}
		case XMLParser::NODE_ELEMENT_END:
			return "/[" + u8(p_parser.get_node_name()) + "]";
		case XMLParser::NODE_TEXT:
			return "T[" + u8(p_parser.get_node_data()) + "]";
		case XMLParser::NODE_COMMENT:
			return "C[" + u8(p_parser.get_node_name()) + "]";
		case XMLParser::NODE_CDATA:
			return "D[" + u8(p_parser.get_node_name()) + "]";
		case XMLParser::NODE_UNKNOWN:
			return "U[" + u8(p_parser.get_node_name()) + "]";
		case XMLParser::NODE_NONE:
			return "NONE";
	}
	return "?";
}

// Every node of a document, then "EOF".
std::vector<std::string> nodes_of(const std::string &p_doc) {
	Ref<XMLParser> parser;
	parser.instance();
	std::vector<std::string> out;
	if (parser->open_buffer(bytes_of(p_doc)) != OK) {
		out.push_back("OPEN FAILED");
		return out;
	}
	for (int i = 0; i < 1000; i++) {
		if (parser->read() != OK) {
			out.push_back("EOF");
			return out;
		}
		out.push_back(node_text(*parser.ptr()));
	}
	out.push_back("NO END");
	return out;
}

typedef std::vector<std::string> Nodes;

class XMLParserTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_class<XMLParser>();
	}
};

TEST_F(XMLParserTest, NodeSequencesOfSmallDocuments) {
	struct Case {
		std::string doc;
		Nodes nodes;
	};
	const std::vector<Case> cases = {
		// Declaration, attribute, entities, leading white space kept.
		{ "<?xml version = \"1.0\" encoding=\"UTF-8\" ?><top attr=\"attr value\">  Text&lt;&#65;&#x42;&gt;</top>",
		    { "U[?xml version = \"1.0\" encoding=\"UTF-8\" ?]", "E[top]{attr=attr value}", "T[  Text<AB>]", "/[top]", "EOF" } },
		// Comments, closed, unclosed and cut short.
		{ "<first></first><!-- foo", { "E[first]", "/[first]", "C[ foo]", "EOF" } },
		{ "<first></first><!-", { "E[first]", "/[first]", "C[-]", "EOF" } },
		{ "<!-- example << --><next-tag></next-tag>", { "C[ example << ]", "E[next-tag]", "/[next-tag]", "EOF" } },
		{ "<!----><a/>", { "C[]", "E[a]/", "EOF" } },
		{ "<!DOCTYPE greeting [<!ELEMENT greeting (#PCDATA)>]>", { "C[DOCTYPE greeting [<!ELEMENT greeting (#PCDATA)>]]", "EOF" } },
		{ "<!DOCTYPE x [<!ELEMENT y>", { "C[DOCTYPE x [<!ELEMENT y>]", "EOF" } },
		// Truncated constructs at the end of input.
		{ "<first></first><?xml", { "E[first]", "/[first]", "U[?xml]", "EOF" } },
		{ "<first></first><![CD", { "E[first]", "/[first]", "D[]", "EOF" } },
		{ "<first></first><![CDATA[example", { "E[first]", "/[first]", "D[example]", "EOF" } },
		{ "<first></first><![CDATA[example]]", { "E[first]", "/[first]", "D[example]]]", "EOF" } },
		{ "<first></first><second", { "E[first]", "/[first]", "E[second]", "EOF" } },
		{ "<first></first><second attr1=\"foo\" attr2", { "E[first]", "/[first]", "E[second]{attr1=foo}", "EOF" } },
		{ "<first></first><second attr1=\"foo\" attr2=bar", { "E[first]", "/[first]", "E[second]{attr1=foo}", "EOF" } },
		{ "<first></first><second attr1=\"foo\" attr2=\"bar", { "E[first]", "/[first]", "E[second]{attr1=foo|attr2=bar}", "EOF" } },
		{ "<first></fir", { "E[first]", "/[fir]", "EOF" } },
		{ "<first></first>example", { "E[first]", "/[first]", "T[example]", "EOF" } },
		// CDATA is read with get_node_name and keeps entities.
		{ "<a><![CDATA[my cdata content goes here]]></a>", { "E[a]", "D[my cdata content goes here]", "/[a]", "EOF" } },
		{ "<a><![CDATA[x &lt; ]] > y]]></a>", { "E[a]", "D[x &lt; ]] > y]", "/[a]", "EOF" } },
		// An opening cut short ends before its text: no text.
		{ "<![CDATA]]>ab", { "D[]", "T[ab]", "EOF" } },
		// Empty elements, both quote kinds.
		{ "<a/>", { "E[a]/", "EOF" } },
		{ "<a />", { "E[a]/", "EOF" } },
		{ "<a b='1'/>", { "E[a]{b=1}/", "EOF" } },
		{ "<a x='say \"hi\"' y=\"it's\"></a>", { "E[a]{x=say \"hi\"|y=it's}", "/[a]", "EOF" } },
		{ "<a v='&lt;&amp;&gt;&apos;&quot;' w=\"&#x263A;\">", { "E[a]{v=<&>'\"|w=\u263A}", "EOF" } },
		// Repeated names are all kept; a name without "=" still takes the
		// next quoted value.
		{ "<a x='1' x='2' b \"c\">", { "E[a]{x=1|x=2|b=c}", "EOF" } },
		{ "<a></a >", { "E[a]", "/[a ]", "EOF" } },
		// Short white-space runs carry no node, longer ones do.
		{ "<a>\n\t<b/></a>", { "E[a]", "E[b]/", "/[a]", "EOF" } },
		{ "<a>\n    <b/></a>", { "E[a]", "T[\n    ]", "E[b]/", "/[a]", "EOF" } },
		// A byte-order mark decodes to an empty text node.
		{ "\xEF\xBB\xBF<a/>", { "T[]", "E[a]/", "EOF" } },
		// The final single byte is never parsed.
		{ "<a>b", { "E[a]", "EOF" } },
		// Two trailing white-space bytes end the document without repeating
		// the last node.
		{ "<a/>\r\n", { "E[a]/", "EOF" } },
		// Unknown and out-of-range entities stay as written.
		{ "<a>&unknown; &#0; &#; &amp;x</a>", { "E[a]", "T[&unknown; &#0; &#; &x]", "/[a]", "EOF" } },
		// UTF-8 names and text.
		{ "<r\xC3\xA9sum\xC3\xA9 k='\xE2\x82\xAC'>\xC3\xBC</r\xC3\xA9sum\xC3\xA9>", { "E[r\xC3\xA9sum\xC3\xA9]{k=\xE2\x82\xAC}", "T[\xC3\xBC]", "/[r\xC3\xA9sum\xC3\xA9]", "EOF" } },
		// A zero byte ends the readable document.
		{ std::string("<a>x\0<b/>", 9), { "E[a]", "T[x]", "EOF" } },
		// A processing instruction.
		{ "<?pi data?><a/>", { "U[?pi data?]", "E[a]/", "EOF" } },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(nodes_of(c.doc), c.nodes) << "document: " << c.doc;
	}
}

TEST_F(XMLParserTest, TextAndDefinitionNodesKeepTheLastElementsAttributes) {
	Ref<XMLParser> p;
	p.instance();
	ASSERT_EQ(p->open_buffer(bytes_of("<a x='1'/>some text<!--c--></a>")), OK);
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(node_text(*p.ptr()), "E[a]{x=1}/");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_TEXT);
	EXPECT_EQ(p->get_attribute_count(), 1);
	EXPECT_TRUE(p->is_empty());
	EXPECT_EQ(u8(p->get_attribute_value_safe("x")), "1");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_COMMENT);
	EXPECT_EQ(p->get_attribute_count(), 1);
	// An element end clears them.
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_ELEMENT_END);
	EXPECT_EQ(p->get_attribute_count(), 0);
	EXPECT_FALSE(p->is_empty());
}

TEST_F(XMLParserTest, AttributeLookups) {
	ErrorCapture errors;
	Ref<XMLParser> p;
	p.instance();
	ASSERT_EQ(p->open_buffer(bytes_of("<a x='1' y=\"two\" x='3'>")), OK);
	ASSERT_EQ(p->read(), OK);

	EXPECT_TRUE(p->has_attribute("y"));
	EXPECT_FALSE(p->has_attribute("Y"));
	EXPECT_EQ(u8(p->get_attribute_value(String("x"))), "1"); // The first of a repeated name.
	EXPECT_EQ(u8(p->get_attribute_value_safe("nope")), "");
	EXPECT_TRUE(errors.records.empty());

	EXPECT_EQ(u8(p->get_attribute_value(String("nope"))), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"idx < 0\" is true. Returned: \"\"");
	EXPECT_EQ(errors.last().message, "Attribute not found: nope.");
	EXPECT_EQ(errors.last().function, "get_attribute_value");
	EXPECT_NE(errors.last().file.find("core/io/xml_parser.cpp"), std::string::npos);

	errors.clear();
	EXPECT_EQ(u8(p->get_attribute_name(3)), "");
	EXPECT_EQ(u8(p->get_attribute_value(-1)), "");
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Index p_idx = 3 is out of bounds (attributes.size() = 3).",
	                               "Index p_idx = -1 is out of bounds (attributes.size() = 3).",
	                           }));
}

TEST_F(XMLParserTest, NameAndDataQueriesMatchTheNodeKind) {
	ErrorCapture errors;
	Ref<XMLParser> p;
	p.instance();
	ASSERT_EQ(p->open_buffer(bytes_of("<a>text</a>")), OK);
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(u8(p->get_node_data()), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"node_type != NODE_TEXT\" is true. Returned: \"\"");
	EXPECT_EQ(p->get_current_line(), 0);

	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(u8(p->get_node_name()), "");
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "Condition \"node_type == NODE_TEXT\" is true. Returned: \"\"");
	EXPECT_EQ(u8(p->get_node_data()), "text");
	EXPECT_EQ(p->get_current_line(), 0);
}

TEST_F(XMLParserTest, SeekReparsesTheNodeAtAnOffset) {
	ErrorCapture errors;
	Ref<XMLParser> p;
	p.instance();

	// Before any document.
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_NONE);
	EXPECT_EQ(p->seek(0), ERR_FILE_EOF);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!data\" is true. Returned: ERR_FILE_EOF");

	const std::string doc = "<root><item id='1'>one</item><item id='2'/></root>";
	ASSERT_EQ(p->open_buffer(bytes_of(doc)), OK);
	std::vector<uint64_t> offsets;
	Nodes seen;
	while (p->read() == OK) {
		offsets.push_back(p->get_node_offset());
		seen.push_back(node_text(*p.ptr()));
	}
	EXPECT_EQ(offsets, (std::vector<uint64_t>{ 0, 6, 19, 22, 29, 43 }));
	for (size_t i = offsets.size(); i-- > 0;) {
		ASSERT_EQ(p->seek(offsets[i]), OK);
		EXPECT_EQ(node_text(*p.ptr()), seen[i]);
		EXPECT_EQ(p->get_node_offset(), offsets[i]);
	}
	// Into the middle of a name: parsed from there.
	ASSERT_EQ(p->seek(2), OK);
	EXPECT_EQ(node_text(*p.ptr()), "T[oot>]");

	errors.clear();
	EXPECT_EQ(p->seek(doc.size()), ERR_FILE_EOF);
	EXPECT_EQ(p->seek(uint64_t(-1)), ERR_FILE_EOF);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{
	                               "Condition \"p_pos >= length\" is true. Returned: ERR_FILE_EOF",
	                               "Condition \"p_pos >= length\" is true. Returned: ERR_FILE_EOF",
	                           }));
	// The last byte: inside the document, but never parsed.
	EXPECT_EQ(p->seek(doc.size() - 1), ERR_FILE_EOF);
	EXPECT_EQ(errors.count(), 2u);
}

TEST_F(XMLParserTest, SkipSectionFindsTheMatchingEnd) {
	Ref<XMLParser> p;
	p.instance();
	ASSERT_EQ(p->open_buffer(bytes_of("<doc><skip a='1'><x><y/></x>text<x></x></skip><after/></doc>")), OK);
	ASSERT_EQ(p->read(), OK);
	ASSERT_EQ(p->read(), OK);
	ASSERT_EQ(node_text(*p.ptr()), "E[skip]{a=1}");
	p->skip_section();
	EXPECT_EQ(node_text(*p.ptr()), "/[skip]");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(node_text(*p.ptr()), "E[after]/");
	// On an empty element it does nothing.
	p->skip_section();
	EXPECT_EQ(node_text(*p.ptr()), "E[after]/");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(node_text(*p.ptr()), "/[doc]");

	// Unbalanced: stops at the end of input.
	ASSERT_EQ(p->open_buffer(bytes_of("<a><b><c></c>  ")), OK);
	ASSERT_EQ(p->read(), OK);
	p->skip_section();
	EXPECT_EQ(node_text(*p.ptr()), "/[c]");
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
}

class XMLParserFileTest : public XMLParserTest {
protected:
	TestOS os;
	std::string dir;

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_xml");
		ASSERT_FALSE(dir.empty());
	}
	void TearDown() override {
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}
	String path(const std::string &p_name) const { return String::utf8((dir + "/" + p_name).c_str()); }
	void write_raw(const std::string &p_name, const std::string &p_bytes) {
		FILE *f = fopen((dir + "/" + p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		ASSERT_EQ(fwrite(p_bytes.data(), 1, p_bytes.size(), f), p_bytes.size());
		fclose(f);
	}
};

TEST_F(XMLParserFileTest, OpenReadsAFileAndRefusesEmptyOnes) {
	ErrorCapture errors;
	write_raw("doc.xml", "<a k='v'>x</a>\n");
	write_raw("empty.xml", "");

	Ref<XMLParser> p;
	p.instance();
	ASSERT_EQ(p->open(path("doc.xml")), OK);
	Nodes seen;
	while (p->read() == OK) {
		seen.push_back(node_text(*p.ptr()));
	}
	EXPECT_EQ(seen, (Nodes{ "E[a]{k=v}", "T[x]", "/[a]" }));
	EXPECT_TRUE(errors.records.empty());

	// An empty file: refused, and the earlier document is gone too.
	ASSERT_EQ(p->open_buffer(bytes_of("<old/><older/>")), OK);
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(p->open(path("empty.xml")), ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"length < 1\" is true. Returned: ERR_FILE_CORRUPT");
	EXPECT_EQ(node_text(*p.ptr()), "E[old]/"); // The current node stays.
	EXPECT_EQ(p->read(), ERR_FILE_EOF);

	errors.clear();
	const String missing = path("missing.xml");
	EXPECT_EQ(p->open(missing), ERR_FILE_NOT_FOUND);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"err != OK\" is true. Returned: err");
	EXPECT_EQ(errors.last().message, "Cannot open file '" + u8(missing) + "'.");

	errors.clear();
	EXPECT_EQ(p->open_buffer(Vector<uint8_t>()), ERR_INVALID_DATA);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_buffer.size() == 0\" is true. Returned: ERR_INVALID_DATA");
}

TEST_F(XMLParserTest, OpenKeepsTheCurrentNodeAndCloseResetsIt) {
	Ref<XMLParser> p;
	p.instance();
	ASSERT_EQ(p->open_buffer(bytes_of("<a x='1'>t")), OK);
	ASSERT_EQ(p->read(), OK);
	ASSERT_EQ(p->open_buffer(bytes_of("<b/>..")), OK);
	EXPECT_EQ(node_text(*p.ptr()), "E[a]{x=1}");
	ASSERT_EQ(p->read(), OK);
	EXPECT_EQ(node_text(*p.ptr()), "E[b]/");
	EXPECT_EQ(p->get_node_offset(), 0u);

	ASSERT_EQ(p->open_buffer(bytes_of("<c y='2'/>..")), OK);
	ASSERT_EQ(p->read(), OK);
	p->close();
	EXPECT_EQ(p->get_node_type(), XMLParser::NODE_NONE);
	EXPECT_FALSE(p->is_empty());
	EXPECT_EQ(p->get_node_offset(), 0u);
	EXPECT_EQ(p->get_attribute_count(), 1); // Attributes stay.
	EXPECT_EQ(p->read(), ERR_FILE_EOF);
}

// Every prefix and every single-byte corruption of documents full of
// constructs: the parser must stop, and (under AddressSanitizer) never read
// outside its copy.
TEST_F(XMLParserTest, TruncatedAndCorruptedInputsStayInsideTheBuffer) {
	const std::vector<std::string> docs = {
		"<?xml version='1.0'?><!DOCTYPE d [<!ENTITY e 'x'>]><d a=\"1\" b='2'><!-- c --><![CDATA[z]]>&lt;&#x41;<e/></d>",
		"<a><![CDATA]]><!---><!--x--><b c=\"&#65;&#x;\" / ><?p?></a >",
	};
	const char specials[] = { '<', '>', '/', '!', '?', '[', ']', '-', '\'', '"', '=', ' ', '&', '\0' };
	int documents = 0;
	for (const std::string &doc : docs) {
		for (size_t len = 1; len <= doc.size(); len++) {
			const std::string prefix = doc.substr(0, len);
			std::vector<std::string> variants = { prefix };
			for (char s : specials) {
				std::string v = prefix;
				v[len - 1] = s;
				variants.push_back(v);
			}
			for (const std::string &v : variants) {
				// Exact-size heap copies make any overread visible.
				Ref<XMLParser> p;
				p.instance();
				ASSERT_EQ(p->open_buffer(bytes_of(v)), OK);
				int steps = 0;
				while (p->read() == OK) {
					ASSERT_LT(++steps, 200);
					node_text(*p.ptr());
					if (p->get_node_type() == XMLParser::NODE_ELEMENT && (steps & 1)) {
						const uint64_t offset = p->get_node_offset();
						EXPECT_LT(offset, v.size());
						p->seek(offset);
					}
				}
				p->seek(v.size() > 1 ? v.size() - 2 : 0);
				p->skip_section();
				documents++;
			}
		}
	}
	EXPECT_GT(documents, 1000);
}

TEST_F(XMLParserTest, ScriptInterface) {
	const StringName cls = "XMLParser";
	EXPECT_TRUE(ClassDB::can_instance(cls));
	EXPECT_EQ(u8(ClassDB::get_parent_class(cls)), "Reference");

	expect_bound_methods("XMLParser", {
	                                      { "read", {} },
	                                      { "get_node_type", {} },
	                                      { "get_node_name", {} },
	                                      { "get_node_data", {} },
	                                      { "get_node_offset", {} },
	                                      { "get_attribute_count", {} },
	                                      { "get_attribute_name", { "idx" } },
	                                      { "get_attribute_value", { "idx" } },
	                                      { "has_attribute", { "name" } },
	                                      { "get_named_attribute_value", { "name" } },
	                                      { "get_named_attribute_value_safe", { "name" } },
	                                      { "is_empty", {} },
	                                      { "get_current_line", {} },
	                                      { "skip_section", {} },
	                                      { "seek", { "position" } },
	                                      { "open", { "file" } },
	                                      { "open_buffer", { "buffer" } },
	                                  },
	    false);
	EXPECT_FALSE(ClassDB::has_method(cls, "close"));
	EXPECT_EQ(ClassDB::get_method(cls, "open_buffer")->get_argument_type(0), Variant::POOL_BYTE_ARRAY);
	EXPECT_EQ(ClassDB::get_method(cls, "get_attribute_value")->get_argument_type(0), Variant::INT);
	EXPECT_EQ(ClassDB::get_method(cls, "get_named_attribute_value")->get_argument_type(0), Variant::STRING);

	const char *constants[] = { "NODE_NONE", "NODE_ELEMENT", "NODE_ELEMENT_END", "NODE_TEXT", "NODE_COMMENT", "NODE_CDATA", "NODE_UNKNOWN" };
	for (int i = 0; i < 7; i++) {
		bool ok = false;
		EXPECT_EQ(ClassDB::get_integer_constant(cls, constants[i], &ok), i);
		EXPECT_TRUE(ok);
		EXPECT_EQ(u8(ClassDB::get_integer_constant_enum(cls, constants[i])), "NodeType");
	}

	// Driven through the binds.
	Ref<XMLParser> p;
	p.instance();
	Variant::CallError ce;
	PoolByteArray buffer;
	for (char c : std::string("<a k='v'/>\r\n")) {
		buffer.push_back(uint8_t(c));
	}
	const Variant buf_arg = buffer;
	const Variant *buf_args[] = { &buf_arg };
	EXPECT_EQ(int(ClassDB::get_method(cls, "open_buffer")->call(p.ptr(), buf_args, 1, ce)), int(OK));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(ClassDB::get_method(cls, "read")->call(p.ptr(), nullptr, 0, ce)), int(OK));
	EXPECT_EQ(int(ClassDB::get_method(cls, "get_node_type")->call(p.ptr(), nullptr, 0, ce)), int(XMLParser::NODE_ELEMENT));
	const Variant name = String("k");
	const Variant *name_args[] = { &name };
	EXPECT_EQ(u8(ClassDB::get_method(cls, "get_named_attribute_value")->call(p.ptr(), name_args, 1, ce)), "v");
	const Variant zero = 0;
	const Variant *idx_args[] = { &zero };
	EXPECT_EQ(u8(ClassDB::get_method(cls, "get_attribute_value")->call(p.ptr(), idx_args, 1, ce)), "v");
	EXPECT_EQ(u8(ClassDB::get_method(cls, "get_attribute_name")->call(p.ptr(), idx_args, 1, ce)), "k");
	EXPECT_EQ(int64_t(ClassDB::get_method(cls, "get_node_offset")->call(p.ptr(), nullptr, 0, ce)), 0);
	EXPECT_EQ(int(ClassDB::get_method(cls, "read")->call(p.ptr(), nullptr, 0, ce)), int(ERR_FILE_EOF));
}

} // namespace
