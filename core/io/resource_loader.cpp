#include "core/io/resource_loader.h"

#include "core/class_db.h"
#include "core/io/resource_importer.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "core/variant_parser.h"

// --- settings, locale and path safety ---

// A remap table of the project settings; absent without settings (tools,
// tests), which leaves the table empty.
static bool _get_project_setting(const String &p_name, Variant &r_value) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return false;
	}
	r_value = ps->get_setting(p_name);
	return true;
}

// The locale that translation remaps follow: the translation server's, or
// the OS locale before the server exists.
static String _current_locale() {
	if (TranslationServer::get_singleton()) {
		return TranslationServer::get_singleton()->get_locale();
	}
	OS *os = OS::get_singleton();
	return os ? os->get_locale() : String();
}

// The part of a locale before its first "_", else before its first "-".
// Computed here rather than by the server, which reports an error line for
// every malformed element locale.
static String _language_code(const String &p_locale) {
	int sep = p_locale.find("_");
	if (sep == -1) {
		sep = p_locale.find("-");
	}
	return sep == -1 ? p_locale : p_locale.left(sep);
}

// A relative path is a project path; a host path inside the project folder
// becomes its "res://" form; "res://" and "user://" paths are simplified.
// Empty (with an error line) for a path that climbs out of its root, checked
// before simplifying, which would silently drop the leading "..".
static String _localize_path(const String &p_path) {
	String path = p_path.replace("\\", "/");
	if (path.is_rel_path()) {
		path = "res://" + path;
	}
	if (path.begins_with("res://") || path.begins_with("user://")) {
		ERR_FAIL_COND_V_MSG(!ProjectSettings::is_path_inside_roots(path), String(), "Refusing path '" + p_path + "': it leads outside the project and user folders.");
	}
	return ProjectSettings::localize_path_of(path);
}

// --- ResourceInteractiveLoader ---

void ResourceInteractiveLoader::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_resource"), &ResourceInteractiveLoader::get_resource);
	ClassDB::bind_method(D_METHOD("poll"), &ResourceInteractiveLoader::poll);
	ClassDB::bind_method(D_METHOD("wait"), &ResourceInteractiveLoader::wait);
	ClassDB::bind_method(D_METHOD("get_stage"), &ResourceInteractiveLoader::get_stage);
	ClassDB::bind_method(D_METHOD("get_stage_count"), &ResourceInteractiveLoader::get_stage_count);
}

Error ResourceInteractiveLoader::wait() {
	Error err = poll();
	while (err == OK) {
		err = poll();
	}
	return err;
}

ResourceInteractiveLoader::~ResourceInteractiveLoader() {
	if (!held_path.empty()) {
		ResourceLoader::_remove_from_loading_map_and_thread(held_path, held_thread);
	}
}

void ResourceInteractiveLoaderDefault::set_translation_remapped(bool p_remapped) {
	if (resource.is_valid()) {
		resource->set_as_translation_remapped(p_remapped);
	}
}

// --- ResourceFormatLoader ---

// The script's answer to a method, when the object has a script instance
// that defines it; false otherwise (the native behaviour applies).
static bool _script_call(const Object *p_object, const StringName &p_method, const Variant **p_args, int p_argcount, Variant &r_ret) {
	ScriptInstance *si = p_object->get_script_instance();
	if (!si || !si->has_method(p_method)) {
		return false;
	}
	Variant::CallError ce;
	r_ret = si->call(p_method, p_args, p_argcount, ce);
	return true;
}

void ResourceFormatLoader::_bind_methods() {
	{
		MethodInfo info = MethodInfo(Variant::NIL, "load", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::STRING, "original_path"));
		info.return_info.usage |= PROPERTY_USAGE_NIL_MEANS_ANY;
		ClassDB::add_virtual_method(get_class_static(), info);
	}
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::POOL_STRING_ARRAY, "get_recognized_extensions"));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::BOOL, "handles_type", PropertyInfo(Variant::STRING, "typename")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::STRING, "get_resource_type", PropertyInfo(Variant::STRING, "path")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::POOL_STRING_ARRAY, "get_dependencies", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::BOOL, "add_types")));
	ClassDB::add_virtual_method(get_class_static(), MethodInfo(Variant::INT, "rename_dependencies", PropertyInfo(Variant::STRING, "path"), PropertyInfo(Variant::DICTIONARY, "renames")));
}

// The loader whose base load is driving its load_interactive on this
// thread: the base load_interactive reached from there means neither
// operation is overridden, and the two would call each other without end.
static thread_local const ResourceFormatLoader *_base_load_driver = nullptr;

Ref<ResourceInteractiveLoader> ResourceFormatLoader::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	ERR_FAIL_COND_V_MSG(_base_load_driver == this, Ref<ResourceInteractiveLoader>(), "Format loader '" + get_class() + "' overrides neither load nor load_interactive.");

	Ref<Resource> res = load(p_path, p_original_path, r_error);
	if (res.is_null()) {
		return Ref<ResourceInteractiveLoader>();
	}
	Ref<ResourceInteractiveLoaderDefault> ril = memnew(ResourceInteractiveLoaderDefault);
	ril->resource = res;
	return ril;
}

Ref<Resource> ResourceFormatLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	const Variant path = p_path;
	const Variant original = p_original_path;
	const Variant *args[2] = { &path, &original };
	Variant ret;
	if (_script_call(this, "load", args, 2, ret)) {
		if (ret.get_type() == Variant::INT) {
			if (r_error) {
				*r_error = (Error)(int)ret;
			}
			return Ref<Resource>();
		}
		if (r_error) {
			*r_error = OK;
		}
		return Ref<Resource>(RefPtr(ret));
	}

	const ResourceFormatLoader *outer_driver = _base_load_driver;
	_base_load_driver = this;
	Ref<ResourceInteractiveLoader> ril = load_interactive(p_path, p_original_path, r_error);
	_base_load_driver = outer_driver;
	if (ril.is_null()) {
		return Ref<Resource>();
	}
	ril->set_local_path(p_original_path);

	while (true) {
		Error err = ril->poll();
		if (err == ERR_FILE_EOF) {
			if (r_error) {
				*r_error = OK;
			}
			return ril->get_resource();
		}
		if (r_error) {
			*r_error = err;
		}
		ERR_FAIL_COND_V_MSG(err != OK, RES(), "Failed to load resource '" + p_path + "'.");
	}
}

bool ResourceFormatLoader::exists(const String &p_path) const {
	return FileAccess::exists(p_path);
}

void ResourceFormatLoader::get_recognized_extensions(List<String> *p_extensions) const {
	Variant ret;
	if (_script_call(this, "get_recognized_extensions", nullptr, 0, ret)) {
		const PoolStringArray exts = ret;
		PoolStringArray::Read r = exts.read();
		for (int i = 0; i < exts.size(); i++) {
			p_extensions->push_back(r[i]);
		}
	}
}

void ResourceFormatLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type.empty() || handles_type(p_type)) {
		get_recognized_extensions(p_extensions);
	}
}

bool ResourceFormatLoader::recognize_path(const String &p_path, const String &p_for_type) const {
	const String extension = p_path.get_extension();

	List<String> extensions;
	if (p_for_type.empty()) {
		get_recognized_extensions(&extensions);
	} else {
		get_recognized_extensions_for_type(p_for_type, &extensions);
	}

	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(extension) == 0) {
			return true;
		}
	}
	return false;
}

bool ResourceFormatLoader::handles_type(const String &p_type) const {
	const Variant type = p_type;
	const Variant *args[1] = { &type };
	Variant ret;
	if (_script_call(this, "handles_type", args, 1, ret)) {
		return ret;
	}
	return false;
}

String ResourceFormatLoader::get_resource_type(const String &p_path) const {
	const Variant path = p_path;
	const Variant *args[1] = { &path };
	Variant ret;
	if (_script_call(this, "get_resource_type", args, 1, ret)) {
		return ret;
	}
	return "";
}

void ResourceFormatLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	const Variant path = p_path;
	const Variant add_types = p_add_types;
	const Variant *args[2] = { &path, &add_types };
	Variant ret;
	if (_script_call(this, "get_dependencies", args, 2, ret)) {
		const PoolStringArray deps = ret;
		PoolStringArray::Read r = deps.read();
		for (int i = 0; i < deps.size(); i++) {
			p_dependencies->push_back(r[i]);
		}
	}
}

Error ResourceFormatLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	Dictionary renames;
	for (const Map<String, String>::Element *E = p_map.front(); E; E = E->next()) {
		renames[E->key()] = E->get();
	}
	const Variant path = p_path;
	const Variant dict = renames;
	const Variant *args[2] = { &path, &dict };
	Variant ret;
	if (_script_call(this, "rename_dependencies", args, 2, ret)) {
		return (Error)(int64_t)ret;
	}
	return OK;
}

// --- ResourceLoader: state ---

Ref<ResourceFormatLoader> ResourceLoader::loader[ResourceLoader::MAX_LOADERS];
int ResourceLoader::loader_count = 0;
bool ResourceLoader::timestamp_on_load = false;

void *ResourceLoader::err_notify_ud = nullptr;
ResourceLoadErrorNotify ResourceLoader::err_notify = nullptr;
void *ResourceLoader::dep_err_notify_ud = nullptr;
DependencyErrorNotify ResourceLoader::dep_err_notify = nullptr;
bool ResourceLoader::abort_on_missing_resource = true;
ResourceLoaderImport ResourceLoader::import = nullptr;
ResourceLoadedCallback ResourceLoader::_loaded_callback = nullptr;

HashMap<String, Vector<String>> ResourceLoader::translation_remaps;
HashMap<String, String> ResourceLoader::path_remaps;

HashMap<ResourceLoader::LoadingKey, int, ResourceLoader::LoadingKeyHasher> ResourceLoader::loading_map;
Mutex ResourceLoader::loading_map_mutex;

uint32_t ResourceLoader::LoadingKey::hash(const LoadingKey &p_key) {
	return p_key.path.hash() + HashMapHasherDefault::hash((uint64_t)p_key.thread);
}

// --- ResourceLoader: loading map ---

bool ResourceLoader::_add_to_loading_map(const String &p_path) {
	MutexLock<Mutex> lock(loading_map_mutex);
	LoadingKey key;
	key.path = p_path;
	key.thread = Thread::get_caller_id();
	if (loading_map.has(key)) {
		return false;
	}
	loading_map[key] = 1;
	return true;
}

void ResourceLoader::_remove_from_loading_map(const String &p_path) {
	_remove_from_loading_map_and_thread(p_path, Thread::get_caller_id());
}

void ResourceLoader::_remove_from_loading_map_and_thread(const String &p_path, Thread::ID p_thread) {
	MutexLock<Mutex> lock(loading_map_mutex);
	LoadingKey key;
	key.path = p_path;
	key.thread = p_thread;
	if (loading_map.has(key)) {
		loading_map.erase(key);
	}
}

// --- ResourceLoader: the load entry ---

Ref<Resource> ResourceLoader::_load(const String &p_path, const String &p_original_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	bool found = false;

	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(p_path, p_type_hint)) {
			continue;
		}
		found = true;
		Ref<Resource> res = loader[i]->load(p_path, !p_original_path.empty() ? p_original_path : p_path, r_error);
		if (res.is_null()) {
			continue;
		}
		return res;
	}

	ERR_FAIL_COND_V_MSG(found, RES(), vformat("Failed loading resource: %s. Make sure resources have been imported by opening the project in the editor at least once.", p_path));

	FileAccessRef file_check = FileAccess::create(FileAccess::ACCESS_RESOURCES);
	if (!file_check) {
		// No file access for resources is registered: no file can be found.
		ERR_FAIL_V_MSG(RES(), "Resource file not found: " + p_path + ".");
	}
	ERR_FAIL_COND_V_MSG(!file_check->file_exists(p_path), RES(), "Resource file not found: " + p_path + ".");
	ERR_FAIL_V_MSG(RES(), "No loader found for resource: " + p_path + ".");
}

Ref<Resource> ResourceLoader::load(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	const String local_path = _localize_path(p_path);
	if (local_path.empty()) {
		if (r_error) {
			*r_error = ERR_FILE_BAD_PATH;
		}
		return RES();
	}

	if (!p_no_cache) {
		{
			const bool success = _add_to_loading_map(local_path);
			ERR_FAIL_COND_V_MSG(!success, RES(), "Resource: '" + local_path + "' is already being loaded. Cyclic reference?");
		}

		// get_ref takes the read lock and skips a resource that is already
		// being destroyed on another thread.
		Ref<Resource> cached = ResourceCache::get_ref(local_path);
		if (cached.is_valid()) {
			if (r_error) {
				*r_error = OK;
			}
			_remove_from_loading_map(local_path);
			return cached;
		}
	}

	bool xl_remapped = false;
	const String path = _path_remap(local_path, &xl_remapped);

	if (path.empty()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		ERR_FAIL_V_MSG(RES(), "Remapping '" + local_path + "' failed.");
	}

	print_verbose("Loading resource: " + path);
	Ref<Resource> res = _load(path, local_path, p_type_hint, p_no_cache, r_error);

	if (res.is_null()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		return RES();
	}
	if (!p_no_cache) {
		res->set_path(local_path);
	}
	if (xl_remapped) {
		res->set_as_translation_remapped(true);
	}

	res->set_edited(false);
	if (timestamp_on_load) {
		// The time of the file actually read: for an imported source, the
		// imported file rather than the source asset.
		const String read_path = res->get_import_path().empty() ? path : res->get_import_path();
		res->set_modified_time(FileAccess::get_modified_time(read_path));
	}

	if (!p_no_cache) {
		_remove_from_loading_map(local_path);
	}

	if (_loaded_callback) {
		_loaded_callback(res, p_path);
	}

	return res;
}

Ref<ResourceInteractiveLoader> ResourceLoader::load_interactive(const String &p_path, const String &p_type_hint, bool p_no_cache, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	const String local_path = _localize_path(p_path);
	if (local_path.empty()) {
		if (r_error) {
			*r_error = ERR_FILE_BAD_PATH;
		}
		return Ref<ResourceInteractiveLoader>();
	}

	if (!p_no_cache) {
		{
			const bool success = _add_to_loading_map(local_path);
			ERR_FAIL_COND_V_MSG(!success, RES(), "Resource: '" + local_path + "' is already being loaded. Cyclic reference?");
		}

		if (ResourceCache::has(local_path)) {
			print_verbose("Loading resource: " + local_path + " (cached)");
			Ref<ResourceInteractiveLoaderDefault> ril = memnew(ResourceInteractiveLoaderDefault);
			ril->resource = ResourceCache::get_ref(local_path);
			ril->held_path = local_path;
			ril->held_thread = Thread::get_caller_id();
			return ril;
		}
	}

	bool xl_remapped = false;
	const String path = _path_remap(local_path, &xl_remapped);
	if (path.empty()) {
		if (!p_no_cache) {
			_remove_from_loading_map(local_path);
		}
		ERR_FAIL_V_MSG(RES(), "Remapping '" + local_path + "' failed.");
	}

	print_verbose("Loading resource: " + path);

	bool found = false;
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(path, p_type_hint)) {
			continue;
		}
		Ref<ResourceInteractiveLoader> ril = loader[i]->load_interactive(path, local_path, r_error);
		if (ril.is_null()) {
			found = true;
			continue;
		}
		if (!p_no_cache) {
			ril->set_local_path(local_path);
			ril->held_path = local_path;
			ril->held_thread = Thread::get_caller_id();
		}
		if (xl_remapped) {
			ril->set_translation_remapped(true);
		}
		return ril;
	}

	if (!p_no_cache) {
		_remove_from_loading_map(local_path);
	}

	ERR_FAIL_COND_V_MSG(found, Ref<ResourceInteractiveLoader>(), "Failed loading resource: " + path + ".");
	ERR_FAIL_V_MSG(Ref<ResourceInteractiveLoader>(), "No loader found for resource: " + path + ".");
}

bool ResourceLoader::exists(const String &p_path, const String &p_type_hint) {
	const String local_path = _localize_path(p_path);
	if (local_path.empty()) {
		return false;
	}
	if (ResourceCache::has(local_path)) {
		return true;
	}

	const String path = _path_remap(local_path);
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(path, p_type_hint)) {
			continue;
		}
		if (loader[i]->exists(path)) {
			return true;
		}
	}
	return false;
}

// --- ResourceLoader: registry ---

void ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader, bool p_at_front) {
	ERR_FAIL_COND(p_format_loader.is_null());
	ERR_FAIL_COND(loader_count >= MAX_LOADERS);

	if (p_at_front) {
		for (int i = loader_count; i > 0; i--) {
			loader[i] = loader[i - 1];
		}
		loader[0] = p_format_loader;
		loader_count++;
	} else {
		loader[loader_count++] = p_format_loader;
	}
}

void ResourceLoader::remove_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader) {
	ERR_FAIL_COND(p_format_loader.is_null());

	int i = 0;
	for (; i < loader_count; ++i) {
		if (loader[i] == p_format_loader) {
			break;
		}
	}
	ERR_FAIL_COND(i >= loader_count);

	for (int j = i; j < loader_count - 1; j++) {
		loader[j] = loader[j + 1];
	}
	loader[loader_count - 1].unref();
	--loader_count;
}

Ref<ResourceFormatLoader> ResourceLoader::get_loader(int p_index) {
	if (p_index < 0 || p_index >= loader_count) {
		return Ref<ResourceFormatLoader>();
	}
	return loader[p_index];
}

void ResourceLoader::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) {
	for (int i = 0; i < loader_count; i++) {
		loader[i]->get_recognized_extensions_for_type(p_type, p_extensions);
	}
}

// --- ResourceLoader: queries ---

String ResourceLoader::get_resource_type(const String &p_path) {
	const String local_path = _localize_path(p_path);
	if (local_path.empty()) {
		return "";
	}
	for (int i = 0; i < loader_count; i++) {
		const String result = loader[i]->get_resource_type(local_path);
		if (!result.empty()) {
			return result;
		}
	}
	return "";
}

// The first loader that recognizes the remapped, localised path; null
// when none does.
static Ref<ResourceFormatLoader> _first_recognizing(Ref<ResourceFormatLoader> *p_loaders, int p_count, const String &p_local_path) {
	for (int i = 0; i < p_count; i++) {
		if (p_loaders[i]->recognize_path(p_local_path)) {
			return p_loaders[i];
		}
	}
	return Ref<ResourceFormatLoader>();
}

void ResourceLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	const String local_path = _localize_path(_path_remap(p_path));
	if (local_path.empty()) {
		return;
	}
	for (int i = 0; i < loader_count; i++) {
		if (!loader[i]->recognize_path(local_path)) {
			continue;
		}
		loader[i]->get_dependencies(local_path, p_dependencies, p_add_types);
	}
}

Error ResourceLoader::rename_dependencies(const String &p_path, const Map<String, String> &p_map) {
	const String local_path = _localize_path(_path_remap(p_path));
	if (local_path.empty()) {
		return OK;
	}
	Ref<ResourceFormatLoader> l = _first_recognizing(loader, loader_count, local_path);
	return l.is_valid() ? l->rename_dependencies(local_path, p_map) : OK;
}

int ResourceLoader::get_import_order(const String &p_path) {
	const String local_path = _localize_path(_path_remap(p_path));
	if (local_path.empty()) {
		return 0;
	}
	Ref<ResourceFormatLoader> l = _first_recognizing(loader, loader_count, local_path);
	return l.is_valid() ? l->get_import_order(p_path) : 0;
}

String ResourceLoader::get_import_group_file(const String &p_path) {
	const String local_path = _localize_path(_path_remap(p_path));
	if (local_path.empty()) {
		return String();
	}
	Ref<ResourceFormatLoader> l = _first_recognizing(loader, loader_count, local_path);
	return l.is_valid() ? l->get_import_group_file(p_path) : String();
}

bool ResourceLoader::is_import_valid(const String &p_path) {
	const String local_path = _localize_path(_path_remap(p_path));
	if (local_path.empty()) {
		return false;
	}
	Ref<ResourceFormatLoader> l = _first_recognizing(loader, loader_count, local_path);
	return l.is_valid() ? l->is_import_valid(p_path) : false;
}

bool ResourceLoader::is_imported(const String &p_path) {
	const String local_path = _localize_path(_path_remap(p_path));
	if (local_path.empty()) {
		return false;
	}
	Ref<ResourceFormatLoader> l = _first_recognizing(loader, loader_count, local_path);
	return l.is_valid() ? l->is_imported(p_path) : false;
}

// --- ResourceLoader: remaps ---

String ResourceLoader::_path_remap(const String &p_path, bool *r_translation_remapped) {
	String new_path = p_path;

	const Vector<String> *xl = translation_remaps.getptr(p_path);
	if (xl) {
		const String locale = _current_locale();
		ERR_FAIL_COND_V_MSG(locale.length() < 2, p_path, "Could not remap path '" + p_path + "' for translation as configured locale '" + locale + "' is invalid.");
		const String lang = _language_code(locale);

		bool near_match = false;
		for (int i = 0; i < xl->size(); i++) {
			const String &element = (*xl)[i];
			const int split = element.rfind(":");
			if (split == -1) {
				continue;
			}
			const String l = element.substr(split + 1, element.length() - split - 1).strip_edges();
			const String target = element.substr(0, split);
			if (l == locale) {
				if (ProjectSettings::is_path_inside_roots(target)) {
					new_path = target;
				} else {
					ERR_PRINT("Refusing translation remap of '" + p_path + "' to '" + target + "': it leads outside the project and user folders.");
				}
				break;
			}
			if (!near_match && _language_code(l) == lang) {
				if (ProjectSettings::is_path_inside_roots(target)) {
					new_path = target;
					near_match = true;
				} else {
					ERR_PRINT("Refusing translation remap of '" + p_path + "' to '" + target + "': it leads outside the project and user folders.");
				}
			}
		}

		if (r_translation_remapped) {
			*r_translation_remapped = true;
		}
	}

	const String *remapped = path_remaps.getptr(new_path);
	if (remapped) {
		if (ProjectSettings::is_path_inside_roots(*remapped)) {
			return *remapped;
		}
		ERR_PRINT("Refusing path remap of '" + new_path + "' to '" + *remapped + "': it leads outside the project and user folders.");
		return new_path;
	}

	FileAccess *f = FileAccess::open(new_path + ".remap", FileAccess::READ);
	if (f) {
		VariantParser::StreamFile stream;
		stream.file = f;

		String assign;
		Variant value;
		VariantParser::Tag next_tag;

		int lines = 0;
		String error_text;
		while (true) {
			assign = String();
			next_tag.fields.clear();
			next_tag.name = String();

			const Error err = VariantParser::parse_tag_assign_eof(&stream, lines, error_text, next_tag, assign, value, nullptr, true);
			if (err == ERR_FILE_EOF) {
				break;
			} else if (err != OK) {
				ERR_PRINT("Parse error: " + p_path + ".remap:" + itos(lines) + " error: " + error_text + ".");
				break;
			}

			if (assign == "path") {
				const String target = value;
				if (ProjectSettings::is_path_inside_roots(target)) {
					new_path = target;
				} else {
					ERR_PRINT("Refusing remap file '" + p_path + ".remap': its path '" + target + "' leads outside the project and user folders.");
				}
				break;
			} else if (next_tag.name != "remap") {
				break;
			}
		}

		memdelete(f);
	}

	return new_path;
}

String ResourceLoader::path_remap(const String &p_path) {
	return _path_remap(p_path);
}

String ResourceLoader::import_remap(const String &p_path) {
	ResourceFormatImporter *importer = ResourceFormatImporter::get_singleton();
	if (importer && importer->recognize_path(p_path)) {
		return importer->get_internal_resource_path(p_path);
	}
	return p_path;
}

void ResourceLoader::load_translation_remaps() {
	Variant value;
	if (!_get_project_setting("locale/translation_remaps", value)) {
		return;
	}
	set_translation_remaps(value);
}

void ResourceLoader::set_translation_remaps(const Dictionary &p_remaps) {
	const Array keys = p_remaps.keys();
	for (int i = 0; i < keys.size(); i++) {
		const Array langs = p_remaps[keys[i]];
		Vector<String> lang_remaps;
		lang_remaps.resize(langs.size());
		for (int j = 0; j < langs.size(); j++) {
			lang_remaps.write[j] = langs[j];
		}
		translation_remaps[String(keys[i])] = lang_remaps;
	}
}

void ResourceLoader::clear_translation_remaps() {
	translation_remaps.clear();
	SelfList<Resource>::List &list = Resource::get_remapped_list();
	while (list.first()) {
		list.remove(list.first());
	}
}

void ResourceLoader::reload_translation_remaps() {
	// Counted references, so that a resource dropped by another thread
	// meanwhile is not used after it was freed.
	List<Ref<Resource>> to_reload;
	{
		RWLockRead r(ResourceCache::lock);
		SelfList<Resource> *E = Resource::get_remapped_list().first();
		while (E) {
			Ref<Resource> res(E->self());
			if (res.is_valid()) {
				to_reload.push_back(res);
			}
			E = E->next();
		}
	}

	for (List<Ref<Resource>>::Element *E = to_reload.front(); E; E = E->next()) {
		E->get()->reload_from_file();
	}
}

void ResourceLoader::load_path_remaps() {
	Variant value;
	if (!_get_project_setting("path_remap/remapped_paths", value)) {
		return;
	}
	set_path_remaps(value);
}

void ResourceLoader::set_path_remaps(const PoolStringArray &p_remaps) {
	const int rc = p_remaps.size();
	ERR_FAIL_COND(rc & 1);

	PoolStringArray::Read r = p_remaps.read();
	for (int i = 0; i < rc; i += 2) {
		path_remaps[r[i]] = r[i + 1];
	}
}

void ResourceLoader::clear_path_remaps() {
	path_remaps.clear();
}

// --- ResourceLoader: loaders supplied by scripts ---

// The path of the script attached to a loader; empty without a script
// instance.
static String _loader_script_path(const Ref<ResourceFormatLoader> &p_loader) {
	ScriptInstance *si = p_loader->get_script_instance();
	if (!si) {
		return String();
	}
	Ref<Resource> script = si->get_script();
	return script.is_valid() ? script->get_path() : String();
}

Ref<ResourceFormatLoader> ResourceLoader::_find_custom_resource_format_loader(const String &p_path) {
	for (int i = 0; i < loader_count; ++i) {
		if (loader[i]->get_script_instance() && _loader_script_path(loader[i]) == p_path) {
			return loader[i];
		}
	}
	return Ref<ResourceFormatLoader>();
}

bool ResourceLoader::add_custom_resource_format_loader(const String &p_script_path) {
	if (_find_custom_resource_format_loader(p_script_path).is_valid()) {
		return false;
	}

	Ref<Resource> res = ResourceLoader::load(p_script_path);
	ERR_FAIL_COND_V(res.is_null(), false);
	ERR_FAIL_COND_V(!res->is_class("Script"), false);

	Ref<Script> s = res;
	StringName ibt = s->get_instance_base_type();
	const bool valid_type = ClassDB::is_parent_class(ibt, "ResourceFormatLoader");
	ERR_FAIL_COND_V_MSG(!valid_type, false, "Script does not inherit a CustomResourceLoader: " + p_script_path + ".");

	Object *obj = ClassDB::instance(ibt);
	ERR_FAIL_COND_V_MSG(obj == nullptr, false, "Cannot instance script as custom resource loader, expected 'ResourceFormatLoader' inheritance, got: " + String(ibt) + ".");

	Ref<ResourceFormatLoader> crl = Object::cast_to<ResourceFormatLoader>(obj);
	crl->set_script(RefPtr(s));
	ResourceLoader::add_resource_format_loader(crl);

	return true;
}

void ResourceLoader::remove_custom_resource_format_loader(const String &p_script_path) {
	Ref<ResourceFormatLoader> custom = _find_custom_resource_format_loader(p_script_path);
	if (custom.is_valid()) {
		remove_resource_format_loader(custom);
	}
}

void ResourceLoader::add_custom_loaders() {
	// Results are ignored: one broken script does not stop the others.
	const String custom_loader_base_class = ResourceFormatLoader::get_class_static();

	List<StringName> global_classes;
	ScriptServer::get_global_class_list(&global_classes);

	for (const List<StringName>::Element *E = global_classes.front(); E; E = E->next()) {
		const StringName class_name = E->get();
		const String base_class = ScriptServer::get_global_class_native_base(class_name);

		if (base_class == custom_loader_base_class) {
			const String path = ScriptServer::get_global_class_path(class_name);
			add_custom_resource_format_loader(path);
		}
	}
}

void ResourceLoader::remove_custom_loaders() {
	Vector<Ref<ResourceFormatLoader>> custom_loaders;
	for (int i = 0; i < loader_count; ++i) {
		if (loader[i]->get_script_instance()) {
			custom_loaders.push_back(loader[i]);
		}
	}
	for (int i = 0; i < custom_loaders.size(); ++i) {
		remove_resource_format_loader(custom_loaders[i]);
	}
}

// --- ResourceLoader: start and end ---

void ResourceLoader::initialize() {}

void ResourceLoader::finalize() {
	const LoadingKey *K = nullptr;
	while ((K = loading_map.next(K))) {
		ERR_PRINT("Exited while resource is being loaded: " + K->path);
	}
	loading_map.clear();
}
