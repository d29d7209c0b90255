#ifndef INSTANCE_PLACEHOLDER_H
#define INSTANCE_PLACEHOLDER_H

#include "scene/main/node.h"

class PackedScene;

// Stands in the tree for a sub-scene that is loaded only when asked. It keeps
// every property a plain Node rejects (those meant for the sub-scene's root)
// and hands them to the instance it makes.
class InstancePlaceholder : public Node {
	QNCLASS(InstancePlaceholder, Node);

	struct PropSet {
		StringName name;
		Variant value;
	};

	String path;
	// Every assignment in the order made; a name set twice is held twice.
	List<PropSet> stored_values;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

	static void _bind_methods();

public:
	void set_instance_path(const String &p_path) { path = p_path; }
	String get_instance_path() const { return path; }

	Dictionary get_stored_values(bool p_with_order = false);
	Node *create_instance(bool p_replace = false, const Ref<PackedScene> &p_custom_scene = Ref<PackedScene>());
	void replace_by_instance(const Ref<PackedScene> &p_custom_scene = Ref<PackedScene>());
};

#endif // INSTANCE_PLACEHOLDER_H
