#include "scene/main/resource_preloader.h"

void ResourcePreloader::_set_resources(const Array &p_data) {
	// Emptied first: a rejected value leaves no entry behind.
	resources.clear();

	ERR_FAIL_COND(p_data.size() != 2);
	PoolStringArray names = p_data[0];
	Array resdata = p_data[1];

	ERR_FAIL_COND(names.size() != resdata.size());

	for (int i = 0; i < resdata.size(); i++) {
		String name = names[i];
		Ref<Resource> resource = RefPtr(resdata[i]);
		ERR_CONTINUE(!resource.is_valid());
		// Never renamed here: with a repeated name the later entry wins.
		resources[name] = resource;
	}
}

Array ResourcePreloader::_get_resources() const {
	PoolStringArray names;
	Array arr;
	arr.resize(resources.size());
	names.resize(resources.size());

	// Sorted by text, so the same contents save the same way every run.
	Set<String> sorted_names;
	for (const Map<StringName, Ref<Resource>>::Element *E = resources.front(); E; E = E->next()) {
		sorted_names.insert(E->key());
	}

	int i = 0;
	for (Set<String>::Element *E = sorted_names.front(); E; E = E->next()) {
		names.set(i, E->get());
		arr[i] = RefPtr(resources.find(E->get())->get());
		i++;
	}

	Array res;
	res.push_back(names);
	res.push_back(arr);
	return res;
}

void ResourcePreloader::add_resource(const StringName &p_name, const Ref<Resource> &p_resource) {
	ERR_FAIL_COND(p_resource.is_null());
	if (resources.has(p_name)) {
		// A taken name gets " 2", " 3", ...: the numbering restarts on every
		// call and a trailing number in the name is not parsed.
		StringName new_name;
		int idx = 2;

		while (true) {
			new_name = p_name.operator String() + " " + itos(idx);
			if (resources.has(new_name)) {
				idx++;
				continue;
			}

			break;
		}

		add_resource(new_name, p_resource);
	} else {
		resources[p_name] = p_resource;
	}
}

void ResourcePreloader::remove_resource(const StringName &p_name) {
	ERR_FAIL_COND(!resources.has(p_name));
	resources.erase(p_name);
}

void ResourcePreloader::rename_resource(const StringName &p_from_name, const StringName &p_to_name) {
	ERR_FAIL_COND(!resources.has(p_from_name));

	Ref<Resource> res = resources[p_from_name];

	resources.erase(p_from_name);
	add_resource(p_to_name, res);
}

bool ResourcePreloader::has_resource(const StringName &p_name) const {
	return resources.has(p_name);
}

Ref<Resource> ResourcePreloader::get_resource(const StringName &p_name) const {
	ERR_FAIL_COND_V(!resources.has(p_name), RES());
	return resources.find(p_name)->get();
}

PoolStringArray ResourcePreloader::_get_resource_list() const {
	PoolStringArray res;
	res.resize(resources.size());
	int i = 0;
	for (const Map<StringName, Ref<Resource>>::Element *E = resources.front(); E; E = E->next()) {
		res.set(i, E->key());
		i++;
	}

	return res;
}

void ResourcePreloader::get_resource_list(List<StringName> *p_list) {
	for (Map<StringName, Ref<Resource>>::Element *E = resources.front(); E; E = E->next()) {
		p_list->push_back(E->key());
	}
}

void ResourcePreloader::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_set_resources"), &ResourcePreloader::_set_resources);
	ClassDB::bind_method(D_METHOD("_get_resources"), &ResourcePreloader::_get_resources);

	ClassDB::bind_method(D_METHOD("add_resource", "name", "resource"), &ResourcePreloader::add_resource);
	ClassDB::bind_method(D_METHOD("remove_resource", "name"), &ResourcePreloader::remove_resource);
	ClassDB::bind_method(D_METHOD("rename_resource", "name", "newname"), &ResourcePreloader::rename_resource);
	ClassDB::bind_method(D_METHOD("has_resource", "name"), &ResourcePreloader::has_resource);
	ClassDB::bind_method(D_METHOD("get_resource", "name"), &ResourcePreloader::get_resource);
	ClassDB::bind_method(D_METHOD("get_resource_list"), &ResourcePreloader::_get_resource_list);

	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "resources", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL_USE), "_set_resources", "_get_resources");
}
