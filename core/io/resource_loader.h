#ifndef RESOURCE_LOADER_H
#define RESOURCE_LOADER_H

#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/thread.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/ustring.h"
#include "core/vector.h"

class Mutex;

// The step-wise form of one load: the caller polls until ERR_FILE_EOF, then
// takes the resource. While it holds a loading-map entry (held_path), a load
// of the same path on the same thread is refused as a cycle.
class ResourceInteractiveLoader : public Reference {
	QNCLASS(ResourceInteractiveLoader, Reference);
	friend class ResourceLoader;

	String held_path;
	Thread::ID held_thread = 0;

protected:
	static void _bind_methods();

public:
	// Virtual operations in their slot order.
	virtual void set_local_path(const String &p_local_path) = 0;
	virtual Ref<Resource> get_resource() = 0;
	// OK while stages remain, ERR_FILE_EOF once complete, else a failure.
	virtual Error poll() = 0;
	virtual int get_stage() const = 0;
	virtual int get_stage_count() const = 0;
	virtual void set_translation_remapped(bool p_remapped) = 0;
	virtual Error wait();

	ResourceInteractiveLoader() {}
	~ResourceInteractiveLoader() override;
};

// Wraps a resource loaded in one go, so every loader can be driven
// step-wise: complete from the start.
class ResourceInteractiveLoaderDefault : public ResourceInteractiveLoader {
	QNCLASS(ResourceInteractiveLoaderDefault, ResourceInteractiveLoader);

public:
	Ref<Resource> resource;

	void set_local_path(const String &p_local_path) override {}
	Ref<Resource> get_resource() override { return resource; }
	Error poll() override { return ERR_FILE_EOF; }
	int get_stage() const override { return 1; }
	int get_stage_count() const override { return 1; }
	void set_translation_remapped(bool p_remapped) override;

	ResourceInteractiveLoaderDefault() {}
};

// Base of every format plug-in. A script attached to the object may supply
// "load", "get_recognized_extensions", "handles_type", "get_resource_type",
// "get_dependencies" and "rename_dependencies"; each base operation asks
// the script first and falls back to the native behaviour.
class ResourceFormatLoader : public Reference {
	QNCLASS(ResourceFormatLoader, Reference);

protected:
	static void _bind_methods();

public:
	// Virtual operations in their slot order.
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr);
	virtual bool exists(const String &p_path) const;
	virtual void get_recognized_extensions(List<String> *p_extensions) const;
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const;
	virtual bool recognize_path(const String &p_path, const String &p_for_type = String()) const;
	virtual bool handles_type(const String &p_type) const;
	virtual String get_resource_type(const String &p_path) const;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	virtual Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	virtual bool is_import_valid(const String &p_path) const { return true; }
	virtual bool is_imported(const String &p_path) const { return false; }
	virtual int get_import_order(const String &p_path) const { return 0; }
	virtual String get_import_group_file(const String &p_path) const { return ""; }

	ResourceFormatLoader() {}
	~ResourceFormatLoader() override {}
};

typedef void (*ResourceLoadErrorNotify)(void *p_ud, const String &p_text);
typedef void (*DependencyErrorNotify)(void *p_ud, const String &p_loading, const String &p_which, const String &p_type);
typedef Error (*ResourceLoaderImport)(const String &p_path);
typedef void (*ResourceLoadedCallback)(Ref<Resource> p_resource, const String &p_path);

// The process-wide registry of format loaders and the load entry: path
// localisation, the cache, the same-thread cycle guard, the remaps, the
// loader loop and the stamping of the result. Never instantiated.
class ResourceLoader {
	enum {
		MAX_LOADERS = 64
	};

	struct LoadingKey {
		String path;
		Thread::ID thread = 0;

		bool operator==(const LoadingKey &p_key) const { return thread == p_key.thread && path == p_key.path; }
		static uint32_t hash(const LoadingKey &p_key);
	};
	struct LoadingKeyHasher {
		static _FORCE_INLINE_ uint32_t hash(const LoadingKey &p_key) { return LoadingKey::hash(p_key); }
	};

	static Ref<ResourceFormatLoader> loader[MAX_LOADERS];
	static int loader_count;
	static bool timestamp_on_load;

	static void *err_notify_ud;
	static ResourceLoadErrorNotify err_notify;
	static void *dep_err_notify_ud;
	static DependencyErrorNotify dep_err_notify;
	static bool abort_on_missing_resource;
	static ResourceLoaderImport import;
	static ResourceLoadedCallback _loaded_callback;

	static HashMap<String, Vector<String>> translation_remaps;
	static HashMap<String, String> path_remaps;

	static HashMap<LoadingKey, int, LoadingKeyHasher> loading_map;
	static Mutex loading_map_mutex;

	static String _path_remap(const String &p_path, bool *r_translation_remapped = nullptr);
	static Ref<ResourceFormatLoader> _find_custom_resource_format_loader(const String &p_path);

	friend class ResourceFormatImporter;
	friend class ResourceInteractiveLoader;
	// Loads without the cache, the loading map, the remaps or the stamping.
	static Ref<Resource> _load(const String &p_path, const String &p_original_path, const String &p_type_hint, bool p_no_cache, Error *r_error);

	static bool _add_to_loading_map(const String &p_path);
	static void _remove_from_loading_map(const String &p_path);
	static void _remove_from_loading_map_and_thread(const String &p_path, Thread::ID p_thread);

public:
	static Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);
	static Ref<Resource> load(const String &p_path, const String &p_type_hint = "", bool p_no_cache = false, Error *r_error = nullptr);
	static bool exists(const String &p_path, const String &p_type_hint = "");

	static void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions);
	static void add_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader, bool p_at_front = false);
	static void remove_resource_format_loader(Ref<ResourceFormatLoader> p_format_loader);
	static int get_loader_count() { return loader_count; }
	// Null outside 0 .. count - 1.
	static Ref<ResourceFormatLoader> get_loader(int p_index);

	static String get_resource_type(const String &p_path);
	static void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false);
	static Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	static bool is_import_valid(const String &p_path);
	static String get_import_group_file(const String &p_path);
	static bool is_imported(const String &p_path);
	static int get_import_order(const String &p_path);

	static void set_timestamp_on_load(bool p_timestamp) { timestamp_on_load = p_timestamp; }
	static bool get_timestamp_on_load() { return timestamp_on_load; }

	static void notify_load_error(const String &p_err) {
		if (err_notify) {
			err_notify(err_notify_ud, p_err);
		}
	}
	static void set_error_notify_func(void *p_ud, ResourceLoadErrorNotify p_err_notify) {
		err_notify = p_err_notify;
		err_notify_ud = p_ud;
	}

	static void notify_dependency_error(const String &p_path, const String &p_dependency, const String &p_type) {
		if (dep_err_notify) {
			dep_err_notify(dep_err_notify_ud, p_path, p_dependency, p_type);
		}
	}
	static void set_dependency_error_notify_func(void *p_ud, DependencyErrorNotify p_err_notify) {
		dep_err_notify = p_err_notify;
		dep_err_notify_ud = p_ud;
	}

	static void set_abort_on_missing_resources(bool p_abort) { abort_on_missing_resource = p_abort; }
	static bool get_abort_on_missing_resources() { return abort_on_missing_resource; }

	static void set_import_func(ResourceLoaderImport p_import) { import = p_import; }
	static ResourceLoaderImport get_import_func() { return import; }

	static void set_load_callback(ResourceLoadedCallback p_callback) { _loaded_callback = p_callback; }

	// Remaps.
	static String path_remap(const String &p_path);
	static String import_remap(const String &p_path);

	// The load_* forms read the project settings "path_remap/remapped_paths"
	// and "locale/translation_remaps"; the set_* forms take the same values
	// directly (pairs of paths; a map from path to "replacement:locale"
	// strings).
	static void load_path_remaps();
	static void set_path_remaps(const PoolStringArray &p_remaps);
	static void clear_path_remaps();

	static void reload_translation_remaps();
	static void load_translation_remaps();
	static void set_translation_remaps(const Dictionary &p_remaps);
	static void clear_translation_remaps();

	// Loaders supplied by global script classes.
	static bool add_custom_resource_format_loader(const String &p_script_path);
	static void remove_custom_resource_format_loader(const String &p_script_path);
	static void add_custom_loaders();
	static void remove_custom_loaders();

	static void initialize();
	static void finalize();
};

#endif // RESOURCE_LOADER_H
