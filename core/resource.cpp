#include "core/resource.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/script_language.h"
#include "scene/main/node.h"

Resource::GetLocalSceneFunc Resource::_get_local_scene_func = nullptr;

void Resource::on_class_registered() {
	// The first class recorded for an extension stays, so subclasses that
	// reuse this hook change nothing.
	ClassDB::add_resource_base_extension("res", "Resource");
}

static Ref<Resource> _to_res(const Variant &p_value) {
	return Ref<Resource>(RefPtr(p_value));
}

static Variant _to_var(const Ref<Resource> &p_res) {
	return Variant(RefPtr(p_res));
}

// reload_from_file reads the file again, bypassing the cache, through the
// same remaps a normal load follows.
static Ref<Resource> _load_bypassing_cache(const String &p_path, const String &p_type_hint) {
	return ResourceLoader::load(ResourceLoader::path_remap(p_path), p_type_hint, true);
}

Object *Resource::_get_local_scene_bind() const {
	return get_local_scene();
}

// --- Resource ---

SelfList<Resource>::List &Resource::get_remapped_list() {
	static SelfList<Resource>::List remapped;
	return remapped;
}

void Resource::set_path(const String &p_path, bool p_take_over) {
	if (path_cache == p_path) {
		return;
	}

	if (!path_cache.empty()) {
		RWLockWrite w(ResourceCache::lock);
		// Only our own entry: after a take-over it belongs to the new holder.
		Resource **held = ResourceCache::resources.getptr(path_cache);
		if (held && *held == this) {
			ResourceCache::resources.erase(path_cache);
		}
	}

	path_cache = "";

	bool exists = false;
	{
		RWLockRead r(ResourceCache::lock);
		exists = ResourceCache::resources.has(p_path);
	}

	if (exists) {
		if (p_take_over) {
			// The other resource's name is cleared outside the lock: set_name
			// tells receptors, which may come back to the cache.
			Ref<Resource> other = ResourceCache::get_ref(p_path);
			if (other.is_valid()) {
				other->set_name("");
			}
		} else {
			{
				RWLockRead r(ResourceCache::lock);
				exists = ResourceCache::resources.has(p_path);
			}
			ERR_FAIL_COND_MSG(exists, "Another resource is loaded from path '" + p_path + "' (possible cyclic resource inclusion).");
		}
	}

	path_cache = p_path;

	if (!path_cache.empty()) {
		RWLockWrite w(ResourceCache::lock);
		cache_class_name = get_class_name();
		ResourceCache::resources.set(path_cache, this);
	}

	_change_notify("resource_path");
	_resource_path_changed();
}

void Resource::_set_path(const String &p_path) {
	set_path(p_path, false);
}

void Resource::_take_over_path(const String &p_path) {
	set_path(p_path, true);
}

void Resource::set_name(const String &p_name) {
	name = p_name;
	_change_notify("resource_name");
}

Node *Resource::get_local_scene() const {
	if (local_scene) {
		return local_scene;
	}
	if (_get_local_scene_func) {
		return _get_local_scene_func();
	}
	return nullptr;
}

void Resource::setup_local_to_scene() {
	if (get_script_instance()) {
		get_script_instance()->call("_setup_local_to_scene");
	}
}

// A new object of this resource's class, or an empty Ref with the error line.
static Ref<Resource> _instance_same_class(const Resource *p_source) {
	Object *obj = ClassDB::instance(p_source->get_class());
	Resource *res = Object::cast_to<Resource>(obj);
	if (obj && !res) {
		memdelete(obj);
	}
	Ref<Resource> r(res);
	ERR_FAIL_COND_V(r.is_null(), Ref<Resource>());
	return r;
}

Ref<Resource> Resource::duplicate(bool p_subresources) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	Ref<Resource> r = _instance_same_class(this);
	if (r.is_null()) {
		return r;
	}

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(pi.name);

		if (p.get_type() == Variant::DICTIONARY || p.get_type() == Variant::ARRAY) {
			r->set(pi.name, p.duplicate(p_subresources));
		} else if (p.get_type() == Variant::OBJECT && (p_subresources || (pi.usage & PROPERTY_USAGE_ALWAYS_DUPLICATE))) {
			Ref<Resource> sr = _to_res(p);
			if (sr.is_valid()) {
				r->set(pi.name, _to_var(sr->duplicate(p_subresources)));
			}
		} else {
			r->set(pi.name, p);
		}
	}

	return r;
}

Ref<Resource> Resource::duplicate_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache) {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	Ref<Resource> r = _instance_same_class(this);
	if (r.is_null()) {
		return r;
	}

	r->local_scene = p_for_scene;

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(pi.name);
		if (p.get_type() == Variant::OBJECT) {
			Ref<Resource> sr = _to_res(p);
			if (sr.is_valid() && sr->is_local_to_scene()) {
				Map<Ref<Resource>, Ref<Resource>>::Element *found = remap_cache.find(sr);
				if (found) {
					p = _to_var(found->get());
				} else {
					Ref<Resource> dupe = sr->duplicate_for_local_scene(p_for_scene, remap_cache);
					p = _to_var(dupe);
					remap_cache.insert(sr, dupe);
				}
			}
		}
		r->set(pi.name, p);
	}

	return r;
}

void Resource::configure_for_local_scene(Node *p_for_scene, Map<Ref<Resource>, Ref<Resource>> &remap_cache) {
	List<PropertyInfo> plist;
	get_property_list(&plist);

	local_scene = p_for_scene;

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant p = get(pi.name);
		if (p.get_type() != Variant::OBJECT) {
			continue;
		}
		Ref<Resource> sr = _to_res(p);
		if (sr.is_valid() && sr->is_local_to_scene() && !remap_cache.has(sr)) {
			// Recorded before descending, so a resource that leads back to
			// itself is configured once instead of without end.
			remap_cache.insert(sr, sr);
			sr->configure_for_local_scene(p_for_scene, remap_cache);
		}
	}
}

void Resource::register_owner(Object *p_owner) {
	ERR_FAIL_NULL(p_owner);
	owners.insert(p_owner->get_instance_id());
}

void Resource::unregister_owner(Object *p_owner) {
	ERR_FAIL_NULL(p_owner);
	owners.erase(p_owner->get_instance_id());
}

void Resource::notify_change_to_owners() {
	// A copy: an owner may unregister itself from its callback.
	Set<ObjectID> ids = owners;
	Variant self = _to_var(Ref<Resource>(this));
	for (const Set<ObjectID>::Element *E = ids.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->get());
		ERR_CONTINUE_MSG(!obj, "Object was deleted, while still owning a resource.");
		obj->call("resource_changed", self);
	}
}

void Resource::emit_changed() {
	emit_signal("changed");
}

uint32_t Resource::hash_edited_version() const {
	uint32_t hash = 5381u * 33u + get_edited_version();

	List<PropertyInfo> plist;
	get_property_list(&plist);

	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if ((pi.usage & PROPERTY_USAGE_STORAGE) && pi.type == Variant::OBJECT && pi.hint == PROPERTY_HINT_RESOURCE_TYPE) {
			Ref<Resource> res = _to_res(get(pi.name));
			if (res.is_valid()) {
				hash = hash * 33u + res->hash_edited_version();
			}
		}
	}

	return hash;
}

void Resource::reload_from_file() {
	String path = get_path();
	if (!path.is_resource_file()) {
		return;
	}

	Ref<Resource> s = _load_bypassing_cache(path, get_class());
	if (s.is_null()) {
		return;
	}

	List<PropertyInfo> pi;
	s->get_property_list(&pi);
	for (const List<PropertyInfo>::Element *E = pi.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		if (E->get().name == "resource_path") {
			continue; // Not the loaded copy's path.
		}
		set(E->get().name, s->get(E->get().name));
	}
}

void Resource::set_as_translation_remapped(bool p_remapped) {
	if (remapped_list.in_list() == p_remapped) {
		return;
	}

	RWLockWrite w(ResourceCache::lock);
	if (p_remapped) {
		get_remapped_list().add(&remapped_list);
	} else {
		get_remapped_list().remove(&remapped_list);
	}
}

bool Resource::is_translation_remapped() const {
	return remapped_list.in_list();
}

void Resource::set_id_for_path(const String &p_path, int p_id) {
	RWLockWrite w(ResourceCache::path_cache_lock);
	if (p_id == -1) {
		HashMap<String, int> *inner = ResourceCache::resource_path_cache.getptr(p_path);
		if (inner) {
			inner->erase(get_path());
		}
	} else {
		if (!ResourceCache::resource_path_cache.has(p_path)) {
			ResourceCache::resource_path_cache.set(p_path, HashMap<String, int>());
		}
		ResourceCache::resource_path_cache.getptr(p_path)->set(get_path(), p_id);
	}
}

int Resource::get_id_for_path(const String &p_path) const {
	RWLockRead r(ResourceCache::path_cache_lock);
	const HashMap<String, int> *inner = ResourceCache::resource_path_cache.getptr(p_path);
	if (!inner) {
		return -1;
	}
	const int *id = inner->getptr(get_path());
	return id ? *id : -1;
}

void Resource::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_path", "path"), &Resource::_set_path);
	ClassDB::bind_method(D_METHOD("take_over_path", "path"), &Resource::_take_over_path);
	ClassDB::bind_method(D_METHOD("get_path"), &Resource::get_path);
	ClassDB::bind_method(D_METHOD("set_name", "name"), &Resource::set_name);
	ClassDB::bind_method(D_METHOD("get_name"), &Resource::get_name);
	ClassDB::bind_method(D_METHOD("get_rid"), &Resource::get_rid);
	ClassDB::bind_method(D_METHOD("set_local_to_scene", "enable"), &Resource::set_local_to_scene);
	ClassDB::bind_method(D_METHOD("is_local_to_scene"), &Resource::is_local_to_scene);
	ClassDB::bind_method(D_METHOD("get_local_scene"), &Resource::_get_local_scene_bind);
	ClassDB::bind_method(D_METHOD("setup_local_to_scene"), &Resource::setup_local_to_scene);
	ClassDB::bind_method(D_METHOD("emit_changed"), &Resource::emit_changed);
	ClassDB::bind_method(D_METHOD("duplicate", "subresources"), &Resource::duplicate, DEFVAL(false));

	ADD_SIGNAL(MethodInfo("changed"));
	ADD_GROUP("Resource", "resource_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "resource_local_to_scene"), "set_local_to_scene", "is_local_to_scene");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_path", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_path", "get_path");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "resource_name"), "set_name", "get_name");

	ClassDB::add_virtual_method(get_class_static(), MethodInfo("_setup_local_to_scene"));
}

Resource::Resource()
    : remapped_list(this) {
}

Resource::~Resource() {
	if (!path_cache.empty()) {
		RWLockWrite w(ResourceCache::lock);
		// Only our own entry: after a take-over it belongs to the new holder.
		Resource **held = ResourceCache::resources.getptr(path_cache);
		if (held && *held == this) {
			ResourceCache::resources.erase(path_cache);
		}
	}
	if (!owners.empty()) {
		WARN_PRINT("Resource is still owned.");
	}
	if (remapped_list.in_list()) {
		RWLockWrite w(ResourceCache::lock);
		get_remapped_list().remove(&remapped_list);
	}
}

// --- ResourceCache ---

RWLock ResourceCache::lock;
HashMap<String, Resource *> ResourceCache::resources;
RWLock ResourceCache::path_cache_lock;
HashMap<String, HashMap<String, int>> ResourceCache::resource_path_cache;

bool ResourceCache::has(const String &p_path) {
	RWLockRead r(lock);
	return resources.has(p_path);
}

Resource *ResourceCache::get(const String &p_path) {
	RWLockRead r(lock);
	Resource **res = resources.getptr(p_path);
	return res ? *res : nullptr;
}

Ref<Resource> ResourceCache::get_ref(const String &p_path) {
	RWLockRead r(lock);
	Resource **res = resources.getptr(p_path);
	// Empty when the resource is already dying: its destructor waits for
	// the lock to take the entry out.
	return res ? Ref<Resource>(*res) : Ref<Resource>();
}

void ResourceCache::get_cached_resources(List<Ref<Resource>> *p_resources) {
	RWLockRead r(lock);
	for (const String *K = resources.next(nullptr); K; K = resources.next(K)) {
		Ref<Resource> ref(*resources.getptr(*K));
		if (ref.is_valid()) {
			p_resources->push_back(ref);
		}
	}
}

int ResourceCache::get_cached_resource_count() {
	RWLockRead r(lock);
	return resources.size();
}

void ResourceCache::dump(const char *p_file, bool p_short) {
	RWLockRead r(lock);

	FileAccess *f = nullptr;
	if (p_file) {
		String file = String::utf8(p_file);
		f = FileAccess::open(file, FileAccess::WRITE);
		ERR_FAIL_COND_MSG(!f, "Cannot create file at path '" + file + "'.");
	}

	Map<String, int> type_count;
	for (const String *K = resources.next(nullptr); K; K = resources.next(K)) {
		// Taken when the entry was made: the resource itself may be in its
		// destructor on another thread, waiting for this lock.
		const String cls = (*resources.getptr(*K))->cache_class_name;
		Map<String, int>::Element *E = type_count.find(cls);
		if (E) {
			E->get()++;
		} else {
			type_count.insert(cls, 1);
		}
		if (f && !p_short) {
			f->store_line(cls + ": " + *K);
		}
	}

	if (f) {
		for (const Map<String, int>::Element *E = type_count.front(); E; E = E->next()) {
			f->store_line(E->key() + " count: " + itos(E->get()));
		}
		f->close();
		memdelete(f);
	}
}

void ResourceCache::clear() {
	if (resources.size()) {
		ERR_PRINT("Resources still in use at exit (run with --verbose for details).");
		if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
			for (const String *K = resources.next(nullptr); K; K = resources.next(K)) {
				print_line(vformat("Resource still in use: %s (%s)", *K, (*resources.getptr(*K))->get_class()));
			}
		}
	}
	resources.clear();
}
