#ifndef RESOURCE_H
#define RESOURCE_H

#include "core/hash_map.h"
#include "core/map.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/ustring.h"

class Node;
class RWLock;

// A piece of data that the engine loads, saves, shares and edits. On top of
// a counted object it carries a path (under which ResourceCache finds the
// live object), a name, owners, the local-to-scene state and a generic copy
// made through the class registry and the stored properties.
class Resource : public Reference {
	QNCLASS(Resource, Reference);
	friend class ResourceCache; // Reads cache_class_name under its lock.

	Set<ObjectID> owners;

	String name;
	String path_cache;
	// The class name as it was when the cache entry was made, written and
	// read under ResourceCache::lock: the cache listing must not ask an
	// object that another thread may be destroying.
	StringName cache_class_name;
	int subindex = 0;

	uint64_t modified_time = 0;
	uint64_t import_modified_time = 0;
	String import_path;

	bool local_to_scene = false;
	Node *local_scene = nullptr; // Not owned.

	SelfList<Resource> remapped_list;

	void _set_path(const String &p_path);
	void _take_over_path(const String &p_path);

	// The bound "get_local_scene".
	Object *_get_local_scene_bind() const;

protected:
	static void _bind_methods();

public:
	// Virtual operations in their slot order.
	virtual String get_base_extension() const { return "res"; }
	// Run by the class registration templates of this class and of every
	// subclass without a hook of its own.
	static void on_class_registered();

protected:
	// Runs at the end of every successful set_path.
	virtual void _resource_path_changed() {}

public:
	typedef Node *(*GetLocalSceneFunc)();
	// Set by the editor: the root of the scene being edited.
	static GetLocalSceneFunc _get_local_scene_func;

	// The list of resources loaded through a translation remap; guarded by
	// ResourceCache::lock. The resource loader walks it when the locale
	// changes.
	static SelfList<Resource>::List &get_remapped_list();

	virtual bool editor_can_reload_from_file() { return true; }
	virtual void reload_from_file();

	// Without take-over, a path held by another live resource is refused
	// and this resource is left with no path.
	virtual void set_path(const String &p_path, bool p_take_over = false);
	String get_path() const { return path_cache; }

	virtual Ref<Resource> duplicate(bool p_subresources = false) const;
	virtual void setup_local_to_scene();

	virtual void set_modified_time(uint64_t p_time) { modified_time = p_time; }
	uint64_t get_modified_time() const { return modified_time; }
	virtual void set_import_modified_time(uint64_t p_time) { import_modified_time = p_time; }
	uint64_t get_import_modified_time() const { return import_modified_time; }
	void set_import_path(const String &p_path) { import_path = p_path; }
	String get_import_path() const { return import_path; }

	virtual RID get_rid() const { return RID(); }

	void set_name(const String &p_name);
	String get_name() const { return name; }

	void set_subindex(int p_sub_index) { subindex = p_sub_index; }
	int get_subindex() const { return subindex; }

	void set_local_to_scene(bool p_enable) { local_to_scene = p_enable; }
	bool is_local_to_scene() const { return local_to_scene; }
	Node *get_local_scene() const;

	// The remap cache maps each local-to-scene resource met to its copy (or,
	// when configuring, to itself); the caller owns it.
	Ref<Resource> duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache);
	void configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache);

	void register_owner(Object *p_owner);
	void unregister_owner(Object *p_owner);
	void notify_change_to_owners();

	void emit_changed();

	uint32_t hash_edited_version() const;

	void set_as_translation_remapped(bool p_remapped);
	bool is_translation_remapped() const;

	void set_id_for_path(const String &p_path, int p_id);
	int get_id_for_path(const String &p_path) const;

	Resource();
	~Resource() override;
};

typedef Ref<Resource> RES;

// The process-wide table of live resources that have a path. It holds plain
// pointers and keeps nothing alive.
class ResourceCache {
	friend class Resource;
	friend class ResourceLoader; // Walks the remapped list under `lock`.

	static RWLock lock; // Guards `resources` and Resource's remapped list.
	static HashMap<String, Resource *> resources;
	static RWLock path_cache_lock;
	static HashMap<String, HashMap<String, int>> resource_path_cache;

public:
	static bool has(const String &p_path);
	// Takes no reference: a caller that wraps the pointer races with another
	// thread dropping the resource. get_ref takes it under the lock.
	static Resource *get(const String &p_path);
	// The live resource of the path with a reference taken, or empty.
	static Ref<Resource> get_ref(const String &p_path);
	static void get_cached_resources(List<Ref<Resource>> *p_resources);
	static int get_cached_resource_count();
	static void dump(const char *p_file = nullptr, bool p_short = false);
	// Shut-down: reports what is still in use and forgets every entry.
	static void clear();
	static void reload_externals() {}
};

#endif // RESOURCE_H
