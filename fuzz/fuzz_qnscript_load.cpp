// Loads arbitrary bytes as a script file through the module's loader: as
// source text (".qn", parsed and compiled), as a token buffer (".qnc") and
// as an encrypted token buffer (".qne"); the first byte chooses the kind.
// Also lists the file's dependencies. A load either gives a script and OK
// or nothing and an error; a valid script has an initializer.

#include "core/class_db.h"
#include "core/project_settings.h"
#include "core/variant_call.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"
#include "modules/qnscript/qnscript.h"
#include "modules/qnscript/qnscript_resource_format.h"

#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static ResourceFormatLoaderQNScript *loader = nullptr;
	if (!loader) {
		fuzz_silence_engine();
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		register_variant_methods();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		ClassDB::register_class<Reference>();
		ClassDB::register_class<QNScript>();
		memnew(ProjectSettings);
		QNScriptLanguage *lang = memnew(QNScriptLanguage);
		lang->add_global_constant("Reference", Variant(memnew(QNScriptNativeClass("Reference"))));
		loader = memnew(ResourceFormatLoaderQNScript);
	}
	if (p_size < 1 || p_size > (1 << 14)) {
		return 0;
	}

	static const char *suffixes[3] = { ".qn", ".qnc", ".qne" };
	const char *suffix = suffixes[p_data[0] % 3];
	const std::string path = fuzz_temp_path("quarn_fuzz_qnload_") + std::to_string(getpid()) + suffix;
	FILE *f = fopen(path.c_str(), "wb");
	FUZZ_CHECK(f != nullptr);
	fwrite(p_data + 1, 1, p_size - 1, f);
	fclose(f);

	Error err = FAILED;
	Ref<QNScript> script = loader->load(String::utf8(path.c_str()), String("res://fuzz") + suffix, &err);
	FUZZ_CHECK(script.is_valid() == (err == OK));
	if (script.is_valid()) {
		// The resource keeps the path it was asked for; a token buffer's
		// script records the file it was read from.
		FUZZ_CHECK(script->get_path() == String("res://fuzz") + suffix);
		FUZZ_CHECK(script->path == (suffix[3] == 0 ? String("res://fuzz") + suffix : String::utf8(path.c_str())));
		if (script->is_valid()) {
			FUZZ_CHECK(script->initializer != nullptr);
		}
	}
	script = Ref<QNScript>();

	List<String> deps;
	loader->get_dependencies(String::utf8(path.c_str()), &deps);
	remove(path.c_str());
	return 0;
}
