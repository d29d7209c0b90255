// Loads arbitrary bytes as a configuration file, from a byte stream (UTF-8,
// NULs included) and as text. Whatever loads is saved, loaded again and
// saved again: the second load must succeed, and from then on saving and
// loading must be stable (the first save may lose what the text form cannot
// carry, such as precision beyond single floats).

#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/io/file_access_memory.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/string_name.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

static String _temp_path(int p_which) {
	return String::utf8((fuzz_temp_path("quarn_fuzz_config_") + std::to_string(getpid()) + "_" + std::to_string(p_which) + ".cfg").c_str());
}

static std::string _file_bytes(const String &p_path) {
	const Vector<uint8_t> bytes = FileAccess::get_file_as_array(p_path);
	return std::string((const char *)bytes.ptr(), size_t(bytes.size()));
}

// Saves, reloads and saves again; the reloaded text must save the same.
static void _check_round_trip(const Ref<ConfigFile> &p_cf) {
	const String first = _temp_path(1);
	const String second = _temp_path(2);
	FUZZ_CHECK(p_cf->save(first) == OK);

	Ref<ConfigFile> again;
	again.instance();
	const Error e = again->load(first);
	if (e != OK) {
		fprintf(stderr, "saved text does not load:\n%s\n", _file_bytes(first).c_str());
	}
	FUZZ_CHECK(e == OK);
	FUZZ_CHECK(again->save(second) == OK);
	const std::string t2 = _file_bytes(second);

	Ref<ConfigFile> third;
	third.instance();
	FUZZ_CHECK(third->load(second) == OK);
	FUZZ_CHECK(third->save(second) == OK);
	const std::string t3 = _file_bytes(second);
	if (t2 != t3) {
		fprintf(stderr, "unstable:\n%s\n---\n%s\n", t2.c_str(), t3.c_str());
	}
	FUZZ_CHECK(t2 == t3);

	unlink(first.utf8().get_data());
	unlink(second.utf8().get_data());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		FileAccessUnix::make_default_unix();
		ClassDB::register_class<ConfigFile>();
		initialised = true;
	}

	if (p_size > 8192) {
		return 0;
	}

	// As the bytes of a file, NULs included.
	{
		Ref<ConfigFile> cf;
		cf.instance();
		FileAccessMemory *fa = memnew(FileAccessMemory);
		fa->open_custom(p_data, p_size);
		cf->_internal_load("<fuzz>", fa); // Closes and frees the file.

		// Everything stored must be listed, with a value that is not null.
		List<String> sections;
		cf->get_sections(&sections);
		for (const List<String>::Element *S = sections.front(); S; S = S->next()) {
			List<String> keys;
			cf->get_section_keys(S->get(), &keys);
			for (const List<String>::Element *K = keys.front(); K; K = K->next()) {
				FUZZ_CHECK(cf->has_section_key(S->get(), K->get()));
				FUZZ_CHECK(cf->get_value(S->get(), K->get()).get_type() != Variant::NIL);
			}
		}
		_check_round_trip(cf);
	}

	// As characters: each byte one character (NUL would end the String).
	{
		String text;
		if (text.resize(int(p_size) + 1) == OK) {
			CharType *w = text.ptrw();
			for (size_t i = 0; i < p_size; i++) {
				w[i] = p_data[i] ? CharType(p_data[i]) : CharType(1);
			}
			w[p_size] = 0;
		}
		Ref<ConfigFile> cf;
		cf.instance();
		cf->parse(text);
		_check_round_trip(cf);
	}

	return 0;
}
