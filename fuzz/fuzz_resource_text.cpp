// Reads arbitrary bytes as a text scene and as a text resource file, through
// every entry that reads one: the staged load (polled), the type query, the
// dependency listing and the dependency rewrite. A file that loads is saved
// again, and what was saved must load. Each file is also converted into a
// binary file, which is then loaded.

#include "core/class_db.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

// A resource class the files can name, with a nesting sub-resource.
class FuzzTextItem : public Resource {
	QNCLASS(FuzzTextItem, Resource);

public:
	int n = 0;
	Variant v;
	Ref<Resource> sub;

	void set_n(int p_n) { n = p_n; }
	int get_n() const { return n; }
	void set_v(const Variant &p_v) { v = p_v; }
	Variant get_v() const { return v; }
	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_n", "n"), &FuzzTextItem::set_n);
		ClassDB::bind_method(D_METHOD("get_n"), &FuzzTextItem::get_n);
		ClassDB::bind_method(D_METHOD("set_v", "v"), &FuzzTextItem::set_v);
		ClassDB::bind_method(D_METHOD("get_v"), &FuzzTextItem::get_v);
		ClassDB::bind_method(D_METHOD("set_sub", "sub"), &FuzzTextItem::set_sub);
		ClassDB::bind_method(D_METHOD("get_sub"), &FuzzTextItem::get_sub);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "n"), "set_n", "get_n");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "v", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY), "set_v", "get_v");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
	}
};

static Error _load(const String &p_path, Ref<Resource> &r_res) {
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive(p_path, "", true);
	if (ril.is_null()) {
		return ERR_CANT_OPEN;
	}
	Error err = OK;
	int polls = 0;
	do {
		err = ril->poll();
		polls++;
		// Each poll handles one tag at least.
		FUZZ_CHECK(polls < 1000000);
	} while (err == OK);
	FUZZ_CHECK(ril->poll() == err); // Sticky.
	r_res = ril->get_resource();
	return err;
}

static void _write(const String &p_path, const uint8_t *p_data, size_t p_size) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
	FUZZ_CHECK(f != nullptr);
	f->store_buffer(p_data, int64_t(p_size));
	memdelete(f);
}

static void _queries(ResourceFormatLoaderText *p_loader, const String &p_path) {
	p_loader->get_resource_type(p_path);
	List<String> deps;
	p_loader->get_dependencies(p_path, &deps, true);
	Map<String, String> map;
	for (const List<String>::Element *E = deps.front(); E; E = E->next()) {
		map[E->get().get_slice("::", 0)] = "res://moved/" + E->get().get_file();
	}
	if (p_loader->rename_dependencies(p_path, map) == OK) {
		List<String> after;
		p_loader->get_dependencies(p_path, &after, false);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialized = false;
	static Ref<ResourceFormatLoaderText> loader;
	static Ref<ResourceFormatSaverText> saver;
	static Ref<ResourceFormatLoaderBinary> binary_loader;
	if (!initialized) {
		fuzz_silence_engine();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<FuzzTextItem>();
		ClassDB::register_virtual_class<SceneState>();
		ClassDB::register_class<PackedScene>();
		ClassDB::add_resource_base_extension("res", "Resource");
		ClassDB::add_resource_base_extension("scn", "PackedScene");
		std::string tmpl = fuzz_temp_path("fuzz_resource_text_XXXXXX");
		FUZZ_CHECK(mkdtemp(&tmpl[0]) != nullptr);
		memnew(ProjectSettings);
		ProjectSettings::get_singleton()->set_resource_path(String::utf8(tmpl.c_str()));
		loader.instance();
		saver.instance();
		ResourceLoader::add_resource_format_loader(loader, true);
		binary_loader.instance();
		ResourceLoader::add_resource_format_loader(binary_loader);
		ResourceSaver::add_resource_format_saver(saver, true);
		// Missing dependencies load as nulls, so that more files load.
		ResourceLoader::set_abort_on_missing_resources(false);
		initialized = true;
	}

	if (p_size > 65536) {
		return 0;
	}

	static const char *const paths[] = { "res://input.tscn", "res://input.tres" };
	for (const char *path : paths) {
		_write(path, p_data, p_size);
		Ref<Resource> res;
		if (_load(path, res) == ERR_FILE_EOF && res.is_valid()) {
			const String resaved = res->get_class() == "PackedScene" ? "res://resaved.tscn" : "res://resaved.tres";
			FUZZ_CHECK(ResourceSaver::save(resaved, res) == OK);
			Ref<Resource> again;
			FUZZ_CHECK(_load(resaved, again) == ERR_FILE_EOF);
			FUZZ_CHECK(again.is_valid() && again->get_class() == res->get_class());
		}
		_queries(loader.ptr(), path);
		// Converted to binary: whatever converts must load.
		const String binary = String(path).get_extension() == "tscn" ? "res://converted.scn" : "res://converted.res";
		if (ResourceFormatLoaderText::convert_file_to_binary(path, binary) == OK) {
			ResourceLoader::load(binary, "", true);
		}
	}
	return 0;
}
