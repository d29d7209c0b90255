#include "scene/main/instance_placeholder.h"

#include "core/io/resource_loader.h"
#include "scene/resources/packed_scene.h"

// Object::set offers a name here only after the script and the registered
// properties of Node declined it, so whatever arrives is the sub-scene's.
bool InstancePlaceholder::_set(const StringName &p_name, const Variant &p_value) {
	PropSet sp;
	sp.name = p_name;
	sp.value = p_value;
	stored_values.push_back(sp);
	return true;
}

bool InstancePlaceholder::_get(const StringName &p_name, Variant &r_ret) const {
	for (const List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			r_ret = E->get().value;
			return true;
		}
	}
	return false;
}

void InstancePlaceholder::_get_property_list(List<PropertyInfo> *p_list) const {
	for (const List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		PropertyInfo pi;
		pi.name = E->get().name;
		pi.type = E->get().value.get_type();
		pi.usage = PROPERTY_USAGE_STORAGE;
		p_list->push_back(pi);
	}
}

Node *InstancePlaceholder::create_instance(bool p_replace, const Ref<PackedScene> &p_custom_scene) {
	ERR_FAIL_COND_V(!is_inside_tree(), nullptr);

	Node *base = get_parent();
	if (!base) {
		return nullptr;
	}

	Ref<PackedScene> ps;
	if (p_custom_scene.is_valid()) {
		ps = p_custom_scene;
	} else {
		ps = ResourceLoader::load(path, "PackedScene");
	}
	if (!ps.is_valid()) {
		return nullptr;
	}
	Node *scene = ps->instance();
	if (!scene) {
		return nullptr;
	}
	scene->set_name(get_name());
	const int pos = get_position_in_parent();

	// Set while the instance is outside the tree: a name held twice ends with
	// its last value.
	for (List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		scene->set(E->get().name, E->get().value);
	}

	if (p_replace) {
		// Freed at the end of the frame: the caller may still be running code
		// of this placeholder.
		queue_delete();
		base->remove_child(this);
	}

	base->add_child(scene);
	base->move_child(scene, pos);

	return scene;
}

Dictionary InstancePlaceholder::get_stored_values(bool p_with_order) {
	Dictionary ret;
	PoolStringArray order;

	for (List<PropSet>::Element *E = stored_values.front(); E; E = E->next()) {
		ret[String(E->get().name)] = E->get().value;
		if (p_with_order) {
			order.push_back(E->get().name);
		}
	}

	if (p_with_order) {
		ret[".order"] = order;
	}

	return ret;
}

void InstancePlaceholder::replace_by_instance(const Ref<PackedScene> &p_custom_scene) {
	create_instance(true, p_custom_scene);
}

void InstancePlaceholder::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_stored_values", "with_order"), &InstancePlaceholder::get_stored_values, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("create_instance", "replace", "custom_scene"), &InstancePlaceholder::create_instance, DEFVAL(false), DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("replace_by_instance", "custom_scene"), &InstancePlaceholder::replace_by_instance, DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("get_instance_path"), &InstancePlaceholder::get_instance_path);
}
