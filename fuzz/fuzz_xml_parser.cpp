// Feeds arbitrary bytes to the XML pull parser: reads every node with all its
// queries, then seeks to offsets taken from the input and skips sections.
// Every read must consume input (so the node count is bounded by the size),
// and every node offset must lie inside the document.

#include "core/io/xml_parser.h"
#include "core/os/memory.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static void _query(XMLParser *p_parser) {
	switch (p_parser->get_node_type()) {
		case XMLParser::NODE_TEXT:
			p_parser->get_node_data();
			break;
		default:
			p_parser->get_node_name();
			break;
	}
	const int count = p_parser->get_attribute_count();
	for (int i = 0; i < count; i++) {
		const String name = p_parser->get_attribute_name(i);
		FUZZ_CHECK(p_parser->has_attribute(name));
		p_parser->get_attribute_value(i);
		p_parser->get_attribute_value(name);
		p_parser->get_attribute_value_safe(name);
	}
	p_parser->is_empty();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		initialised = true;
	}

	if (p_size == 0 || p_size > 65536) {
		return 0;
	}

	Vector<uint8_t> buffer;
	buffer.resize(int(p_size));
	for (size_t i = 0; i < p_size; i++) {
		buffer.write[int(i)] = p_data[i];
	}

	XMLParser *parser = memnew(XMLParser);
	FUZZ_CHECK(parser->open_buffer(buffer) == OK);

	size_t reads = 0;
	while (parser->read() == OK) {
		reads++;
		FUZZ_CHECK(reads <= p_size);
		FUZZ_CHECK(parser->get_node_offset() < p_size);
		_query(parser);
	}

	// Seek to offsets named by the input, then parse or skip from there.
	for (size_t i = 0; i + 1 < p_size && i < 64; i += 2) {
		const uint64_t pos = ((uint64_t(p_data[i]) << 8) | p_data[i + 1]) % (p_size + 2);
		if (parser->seek(pos) == OK) {
			FUZZ_CHECK(parser->get_node_offset() == pos);
			_query(parser);
			if (parser->get_node_type() == XMLParser::NODE_ELEMENT) {
				parser->skip_section();
				_query(parser);
			}
		}
	}

	parser->close();
	FUZZ_CHECK(parser->read() == ERR_FILE_EOF);
	memdelete(parser);
	return 0;
}
