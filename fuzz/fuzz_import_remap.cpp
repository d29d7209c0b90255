// Reads arbitrary bytes as an import description (".import") and as a remap
// file (".remap") in a temporary project folder. Whatever is read, every
// path handed back must be empty or a project or user path that stays
// inside its folder.

#include "core/class_db.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

static std::string project_dir;

// Every path the readers hand on must be empty or stay inside the project
// and user folders.
static bool _stays_inside(const String &p_path) {
	return p_path.empty() || ProjectSettings::is_path_inside_roots(p_path);
}

static void _write(const std::string &p_name, const uint8_t *p_data, size_t p_size) {
	FILE *f = fopen((project_dir + "/" + p_name).c_str(), "wb");
	FUZZ_CHECK(f != nullptr);
	if (p_size) {
		FUZZ_CHECK(fwrite(p_data, 1, p_size, f) == p_size);
	}
	fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static ResourceFormatImporter *importer = nullptr;
	if (!importer) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		FileAccessUnix::make_default_unix();
		ClassDB::register_class<ResourceFormatLoader>();
		ClassDB::register_class<ResourceFormatImporter>();
		project_dir = fuzz_temp_path("quarn_fuzz_import_remap_") + std::to_string(getpid());
		mkdir(project_dir.c_str(), 0700);
		ProjectSettings *ps = memnew(ProjectSettings);
		ps->set_resource_path(String::utf8(project_dir.c_str()));
		importer = memnew(ResourceFormatImporter);
		// Registered, so that a description naming its own source is met.
		ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>(importer));
	}

	if (p_size > 8192) {
		return 0;
	}

	_write("f.png.import", p_data, p_size);
	FUZZ_CHECK(_stays_inside(importer->get_internal_resource_path("res://f.png")));
	List<String> paths;
	importer->get_internal_resource_path_list("res://f.png", &paths);
	for (const List<String>::Element *E = paths.front(); E; E = E->next()) {
		FUZZ_CHECK(_stays_inside(E->get()));
	}
	importer->is_import_valid("res://f.png");
	importer->get_resource_type("res://f.png");
	importer->get_resource_metadata("res://f.png");
	importer->get_import_group_file("res://f.png");
	Error err = OK;
	FUZZ_CHECK(importer->load("res://f.png", "res://f.png", &err).is_null());

	_write("f.res.remap", p_data, p_size);
	const String remapped = ResourceLoader::path_remap("res://f.res");
	FUZZ_CHECK(remapped == "res://f.res" || _stays_inside(remapped));

	return 0;
}
