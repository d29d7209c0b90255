// Reads arbitrary bytes as a binary resource file, through every entry that
// reads one: the staged load, the type query, the dependency listing and the
// in-place dependency rewrite. The core's own classes are registered, so a
// file can hold catalogues, compressed catalogues and packed data, which are
// then used as a project would. A file that loads is saved again, and what
// was saved must load.

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/os/memory.h"
#include "core/packed_data_container.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "core/translation.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "fuzz/fuzz_common.h"
#include "platform/linux/os_linux.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// A resource class the files can name: a number, a free value and a
// sub-resource, so that records nest.
class FuzzBinaryItem : public Resource {
	QNCLASS(FuzzBinaryItem, Resource);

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
		ClassDB::bind_method(D_METHOD("set_n", "n"), &FuzzBinaryItem::set_n);
		ClassDB::bind_method(D_METHOD("get_n"), &FuzzBinaryItem::get_n);
		ClassDB::bind_method(D_METHOD("set_v", "v"), &FuzzBinaryItem::set_v);
		ClassDB::bind_method(D_METHOD("get_v"), &FuzzBinaryItem::get_v);
		ClassDB::bind_method(D_METHOD("set_sub", "sub"), &FuzzBinaryItem::set_sub);
		ClassDB::bind_method(D_METHOD("get_sub"), &FuzzBinaryItem::get_sub);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "n"), "set_n", "get_n");
		ADD_PROPERTY(PropertyInfo(Variant::NIL, "v", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY), "set_v", "get_v");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
	}
};

static String work_dir;

// Through the load entry, as the engine loads: its loading map refuses a
// file that names itself.
static Error _load(const String &p_path, Ref<Resource> &r_res) {
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive(p_path);
	if (ril.is_null()) {
		return ERR_CANT_OPEN;
	}
	Error err = OK;
	int polls = 0;
	do {
		err = ril->poll();
		polls++;
		FUZZ_CHECK(polls <= ril->get_stage_count() + 2);
	} while (err == OK);
	r_res = ril->get_resource();
	FUZZ_CHECK(err != ERR_FILE_EOF || r_res.is_valid());
	return err;
}

// What a project then asks of the engine's own classes that a file can
// hold: a catalogue's messages (a compressed one looks them up in its
// tables) and the values of packed data.
static void _use(const Ref<Resource> &p_res) {
	Translation *translation = Object::cast_to<Translation>(p_res.ptr());
	if (translation) {
		List<StringName> messages;
		translation->get_message_list(&messages);
		for (const List<StringName>::Element *E = messages.front(); E; E = E->next()) {
			translation->get_message(E->get());
		}
		const PoolVector<String> sources = translation->get("sources");
		for (int i = 0; i < sources.size() && i < 256; i++) {
			translation->get_message(sources[i]);
		}
		translation->get_message("Open");
	}
	PackedDataContainer *packed = Object::cast_to<PackedDataContainer>(p_res.ptr());
	if (packed) {
		const int size = packed->size();
		bool valid = false;
		for (int i = 0; i < size && i < 256; i++) {
			packed->getvar(i, &valid);
		}
		packed->getvar("a", &valid);
	}
}

static void _write(const String &p_path, const uint8_t *p_data, size_t p_size) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
	FUZZ_CHECK(f != nullptr);
	f->store_buffer(p_data, int64_t(p_size));
	memdelete(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialized = false;
	static Ref<ResourceFormatLoaderBinary> loader;
	if (!initialized) {
		fuzz_silence_engine();
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		// The engine's own classes (catalogues, compressed catalogues,
		// packed data) with the loaders and savers of the core, so that a
		// file reaches their property setters as a loaded project would.
		register_core_types();
		ClassDB::register_class<FuzzBinaryItem>();
		ClassDB::add_resource_base_extension("res", "Resource");
		std::string tmpl = fuzz_temp_path("fuzz_resource_binary_XXXXXX");
		FUZZ_CHECK(mkdtemp(&tmpl[0]) != nullptr);
		work_dir = String::utf8(tmpl.c_str());
		memnew(ProjectSettings);
		ProjectSettings::get_singleton()->set_resource_path(work_dir);
		// Not on the loader list (the core's binary loader is): only for
		// the queries below.
		loader.instance();
		// Missing dependencies load as nulls, so that a resaved file loads.
		ResourceLoader::set_abort_on_missing_resources(false);
		initialized = true;
	}

	if (p_size > 262144) {
		return 0;
	}

	_write("res://input.res", p_data, p_size);
	{
		Ref<Resource> res;
		if (_load("res://input.res", res) == ERR_FILE_EOF) {
			_use(res);
			// What loaded saves, and the saved file loads.
			ResourceFormatSaverBinaryInstance saver;
			FUZZ_CHECK(saver.save("res://resaved.res", res, 0) == OK);
			Ref<Resource> again;
			FUZZ_CHECK(_load("res://resaved.res", again) == ERR_FILE_EOF);
			FUZZ_CHECK(again->get_class() == res->get_class());
		}
	}

	loader->get_resource_type("res://input.res");
	List<String> deps;
	loader->get_dependencies("res://input.res", &deps, true);

	Map<String, String> map;
	map["res://a.res"] = "res://b/c.res";
	for (const List<String>::Element *E = deps.front(); E; E = E->next()) {
		map[E->get().get_slice("::", 0)] = "res://moved/" + E->get().get_file();
	}
	if (loader->rename_dependencies("res://input.res", map) == OK) {
		// A rewritten file still reads as far as its tables.
		List<String> after;
		loader->get_dependencies("res://input.res", &after, false);
	}
	return 0;
}
