// Feeds arbitrary text to the text value reader: one value, one tag, and the
// line reader over a whole text, from a character stream and from a byte
// stream (UTF-8). Every value that parses is written back and read again:
// the second reading must succeed, and from then on writing and reading
// must be stable (the first writing may lose what the text form cannot
// carry: precision beyond single floats, keys that collapse once written).

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/file_access_memory.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant_parser.h"
#include "core/variant_writer.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// A class the Object( ... ) form can make, with a number and a free value.
class FuzzThing : public Reference {
	QNCLASS(FuzzThing, Reference);

public:
	int n = 0;
	Variant v;

	void set_n(int p_n) { n = p_n; }
	int get_n() const { return n; }
	void set_v(const Variant &p_v) { v = p_v; }
	Variant get_v() const { return v; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_n", "n"), &FuzzThing::set_n);
		ClassDB::bind_method(D_METHOD("get_n"), &FuzzThing::get_n);
		ClassDB::bind_method(D_METHOD("set_v", "v"), &FuzzThing::set_v);
		ClassDB::bind_method(D_METHOD("get_v"), &FuzzThing::get_v);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "n"), "set_n", "get_n");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "v", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_SCRIPT_VARIABLE), "set_v", "get_v");
	}
};

static String _write(const Variant &p_value) {
	String s;
	VariantWriter::write_to_string(p_value, s);
	return s;
}

static Error _parse_string(const String &p_text, Variant &r_value, String &r_err) {
	VariantParser::StreamString ss(p_text);
	int line = 1;
	return VariantParser::parse(&ss, r_value, r_err, line);
}

static void _check_round_trip(const Variant &p_value) {
	const String t1 = _write(p_value);
	Variant v2;
	String err;
	const Error e2 = _parse_string(t1, v2, err);
	if (e2 == ERR_FILE_EOF) {
		// Only a resource identifier writes nothing at all.
		FUZZ_CHECK(t1.strip_edges().empty());
		return;
	}
	if (e2 != OK) {
		fprintf(stderr, "written text does not parse: %s\n%s\n", err.utf8().get_data(), t1.utf8().get_data());
	}
	FUZZ_CHECK(e2 == OK);

	const String t2 = _write(v2);
	Variant v3;
	const Error e3 = _parse_string(t2, v3, err);
	FUZZ_CHECK(e3 == OK);
	const String t3 = _write(v3);
	if (t3 != t2) {
		fprintf(stderr, "unstable:\n%s\n---\n%s\n", t2.utf8().get_data(), t3.utf8().get_data());
	}
	FUZZ_CHECK(t3 == t2);
}

static void _run_stream(VariantParser::Stream *p_stream, bool p_simple) {
	int line = 1;
	for (int i = 0; i < 256; i++) {
		VariantParser::Tag tag;
		String assign;
		Variant value;
		String err;
		const int line_before = line;
		const Error e = VariantParser::parse_tag_assign_eof(p_stream, line, err, tag, assign, value, nullptr, p_simple);
		FUZZ_CHECK(line >= line_before);
		if (e != OK) {
			break;
		}
		if (!assign.empty() || value.get_type() != Variant::NIL) {
			_check_round_trip(value);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		ClassDB::register_class<FuzzThing>();
		initialised = true;
	}

	if (p_size > 8192) {
		return 0;
	}

	// As characters: each byte one character (so every code below 256 and
	// the NUL are reached).
	String text;
	{
		CharType *buf = (CharType *)memalloc(sizeof(CharType) * (p_size + 1));
		for (size_t i = 0; i < p_size; i++) {
			buf[i] = CharType(p_data[i]);
		}
		buf[p_size] = 0;
		for (size_t i = 0; i < p_size; i++) {
			// A NUL would cut the String short; a separate pass below keeps it.
			if (!buf[i]) {
				buf[i] = 1;
			}
		}
		text = String(buf, int(p_size));
		memfree(buf);
	}

	{
		Variant value;
		String err;
		const Error e = _parse_string(text, value, err);
		if (e == OK) {
			_check_round_trip(value);
		} else if (e != ERR_FILE_EOF) {
			FUZZ_CHECK(!err.empty() || e == ERR_PARSE_ERROR);
		}
	}

	{
		VariantParser::StreamString ss(text);
		int line = 1;
		VariantParser::Tag tag;
		String err;
		VariantParser::parse_tag(&ss, line, err, tag, nullptr, p_size & 1);
	}

	{
		VariantParser::StreamString ss(text);
		_run_stream(&ss, p_size & 1);
	}

	// As the bytes of a file, NULs included.
	{
		FileAccessMemory fa;
		if (fa.open_custom(p_data, p_size) == OK) {
			VariantParser::StreamFile sf(&fa);
			_run_stream(&sf, !(p_size & 1));
		}
	}

	return 0;
}
