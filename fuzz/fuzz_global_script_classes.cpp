// Reads an arbitrary global script class table, as the project setting that
// lists the script-declared classes would hold it. The input is a text
// value (an array of dictionaries with "class", "base", "language" and
// "path"); input that does not read as one is taken as lines of
// "class|base|language|path". Loading must skip what is incomplete, refuse
// cycles, and leave a table whose every chain of bases ends; saving it and
// loading it again must give the same table.

#include "fuzz/fuzz_common.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/variant_parser.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include <stdint.h>
#include <stdlib.h>

#include <string>

static const char *SETTING = "_global_script_classes";

static Array _read_table(const String &p_text) {
	Variant value;
	String error;
	int line = 0;
	VariantParser::StreamString stream(p_text);
	if (VariantParser::parse(&stream, value, error, line) == OK && value.get_type() == Variant::ARRAY) {
		return value;
	}
	Array table;
	const Vector<String> lines = p_text.split("\n", false);
	for (int i = 0; i < lines.size(); i++) {
		const Vector<String> parts = lines[i].split("|");
		static const char *keys[] = { "class", "base", "language", "path" };
		Dictionary entry;
		for (int k = 0; k < 4 && k < parts.size(); k++) {
			entry[keys[k]] = parts[k];
		}
		table.push_back(entry);
	}
	return table;
}

// The table as text: one line per class with its base, language and path.
static String _snapshot() {
	List<StringName> classes;
	ScriptServer::get_global_class_list(&classes);
	String out;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		out += String(E->get()) + "|" + ScriptServer::get_global_class_base(E->get()) + "|" + String(ScriptServer::get_global_class_language(E->get())) + "|" + ScriptServer::get_global_class_path(E->get()) + "\n";
	}
	return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static ProjectSettings *settings = nullptr;
	if (!settings) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		settings = memnew(ProjectSettings);
		// Saving the table saves the project: into a folder of its own.
		const char *tmp = getenv("TMPDIR");
		std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quarn_fuzz_classes_XXXXXX";
		if (!mkdtemp(&folder[0])) {
			abort();
		}
		settings->set_resource_path(String::utf8(folder.c_str()));
	}
	if (p_size > 8192) {
		return 0;
	}

	settings->set_setting(SETTING, _read_table(String::utf8((const char *)p_data, int(p_size))));
	ScriptServer::init_languages();

	List<StringName> classes;
	ScriptServer::get_global_class_list(&classes);
	const StringName *previous = nullptr;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		FUZZ_CHECK(ScriptServer::is_global_class(E->get()));
		// Sorted by name, each name once.
		if (previous) {
			FUZZ_CHECK(*previous != E->get() && !StringName::compare_alphabetically(E->get(), *previous));
		}
		previous = &E->get();
		// No cycle got in: the walk up the bases leaves the table within
		// as many steps as it has classes.
		String base = E->get();
		int steps = 0;
		while (ScriptServer::is_global_class(base)) {
			base = ScriptServer::get_global_class_base(base);
			FUZZ_CHECK(++steps <= classes.size());
		}
		FUZZ_CHECK(ScriptServer::get_global_class_native_base(E->get()) == base);
	}

	// Saved and loaded again, the table is the same.
	const String before = _snapshot();
	ScriptServer::save_global_classes();
	ScriptServer::init_languages();
	FUZZ_CHECK(_snapshot() == before);

	ScriptServer::global_classes_clear();
	return 0;
}
