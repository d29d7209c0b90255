#ifndef PROPERTY_UTILS_H
#define PROPERTY_UTILS_H

#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"
#include "scene/resources/packed_scene.h"

class Object;
class Node;

// What a property would be if this object did not store it (its default),
// and whether a value differs from that default: the scene saver stores
// only differing values and the inspector offers to revert them.
class PropertyUtils {
public:
	// Floats (as single precision) differ beyond a relative 1e-5 with an
	// absolute floor of 1e-5; an empty object reference equals nil;
	// everything else is deep equality, so 1 and 1.0 differ.
	static bool is_property_value_different(const Variant &p_a, const Variant &p_b);
	// In the order instancing applies values: the scenes the node comes from,
	// the script, the class. A null p_object is not allowed.
	// A caller asking about many properties of one node passes the node's
	// states stack as p_states_stack_cache.
	static Variant get_property_default_value(const Object *p_object, const StringName &p_property, bool *r_is_valid = nullptr, const Vector<SceneState::PackState> *p_states_stack_cache = nullptr, bool p_update_exports = false, const Node *p_owner = nullptr, bool *r_is_class_default = nullptr);
	// The scene states that give p_node its values, the winning one first:
	// the edited scene's inheritance chain, then each instanced scene further
	// in, each from the most derived to the base.
	static Vector<SceneState::PackState> get_node_states_stack(const Node *p_node, const Node *p_owner = nullptr, bool *r_instanced_by_owner = nullptr);
};

#endif // PROPERTY_UTILS_H
