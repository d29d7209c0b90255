// Arbitrary locales and translation remaps, as the project settings would
// hold them. The input is lines: the first is a locale, each further one a
// path followed by its remaps ("target:locale"), separated by "|". The
// locale helpers must answer for any text, and a remapped path must be the
// path itself or one of its targets inside the project and user folders.

#include "fuzz/fuzz_common.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/file_access_memory.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "core/translation.h"

#include <stdint.h>

static void _check_locale_helpers(const String &p_locale) {
	const String standard = TranslationServer::standardize_locale(p_locale);
	FUZZ_CHECK(standard.find_char('-') == -1);
	FUZZ_CHECK(TranslationServer::standardize_locale(standard) == standard);
	const String language = TranslationServer::get_language_code(p_locale);
	FUZZ_CHECK(p_locale.begins_with(language));
}

// The targets a remap list names for p_path (each entry's text before its
// last ":").
static bool _is_target(const Array &p_remaps, const String &p_result) {
	for (int i = 0; i < p_remaps.size(); i++) {
		const String entry = p_remaps[i];
		const int split = entry.rfind(":");
		if (split != -1 && entry.substr(0, split) == p_result) {
			return true;
		}
	}
	return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static TranslationServer *server = nullptr;
	if (!server) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		// No file of any kind exists: a ".remap" file is looked for and
		// never found, without touching the disk.
		FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_RESOURCES);
		FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_USERDATA);
		FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_FILESYSTEM);
		memnew(ProjectSettings);
		server = memnew(TranslationServer);
	}
	if (p_size > 4096) {
		return 0;
	}

	const Vector<String> lines = String::utf8((const char *)p_data, int(p_size)).split("\n");
	const String locale = lines[0];
	_check_locale_helpers(locale);

	server->set_locale(locale);
	// Whatever was asked for, the server ends on a locale it knows.
	FUZZ_CHECK(TranslationServer::is_locale_valid(server->get_locale()));

	Dictionary remaps;
	for (int i = 1; i < lines.size(); i++) {
		const Vector<String> parts = lines[i].split("|");
		Array list;
		for (int j = 1; j < parts.size(); j++) {
			list.push_back(parts[j]);
			_check_locale_helpers(parts[j].get_slice(":", 1));
		}
		remaps[parts[0]] = list;
	}
	ResourceLoader::set_translation_remaps(remaps);

	const Array keys = remaps.keys();
	for (int i = 0; i < keys.size(); i++) {
		const String path = keys[i];
		const String result = ResourceLoader::path_remap(path);
		if (result != path) {
			FUZZ_CHECK(_is_target(remaps[path], result));
			FUZZ_CHECK(ProjectSettings::is_path_inside_roots(result));
		}
	}
	ResourceLoader::clear_translation_remaps();
	return 0;
}
