#ifndef RESOURCE_PRELOADER_H
#define RESOURCE_PRELOADER_H

#include "core/resource.h"
#include "scene/main/node.h"

// Holds resources under names and is saved with its scene, so they load with
// the scene and stay loaded while the node lives. It does nothing in the
// tree.
class ResourcePreloader : public Node {
	QNCLASS(ResourcePreloader, Node);

	// Keyed by interned identity: stable while the program runs, not
	// alphabetical. The stored form sorts by text.
	Map<StringName, Ref<Resource>> resources;

	void _set_resources(const Array &p_data);
	Array _get_resources() const;
	PoolStringArray _get_resource_list() const;

protected:
	static void _bind_methods();

public:
	void add_resource(const StringName &p_name, const Ref<Resource> &p_resource);
	void remove_resource(const StringName &p_name);
	void rename_resource(const StringName &p_from_name, const StringName &p_to_name);
	bool has_resource(const StringName &p_name) const;
	Ref<Resource> get_resource(const StringName &p_name) const;

	void get_resource_list(List<StringName> *p_list);
};

#endif // RESOURCE_PRELOADER_H
