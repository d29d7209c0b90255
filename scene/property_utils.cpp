#include "scene/property_utils.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/object.h"
#include "core/script_language.h"
#include "scene/main/node.h"

#include <cmath>

static bool _float_equal_approx(float p_a, float p_b) {
	if (p_a == p_b) {
		return true; // Infinities.
	}
	const float cmp_epsilon = 0.00001f;
	float tolerance = cmp_epsilon * std::fabs(p_a);
	if (tolerance < cmp_epsilon) {
		tolerance = cmp_epsilon;
	}
	return std::fabs(p_a - p_b) < tolerance;
}

bool PropertyUtils::is_property_value_different(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() == Variant::REAL && p_b.get_type() == Variant::REAL) {
		// Single precision is what is stored.
		return !_float_equal_approx(float(p_a), float(p_b));
	}
	// A freed or empty object reference is the same as nil.
	const Variant a = (p_a.get_type() == Variant::OBJECT && p_a.operator Object *() == nullptr) ? Variant() : p_a;
	const Variant b = (p_b.get_type() == Variant::OBJECT && p_b.operator Object *() == nullptr) ? Variant() : p_b;
	return !a.deep_equal(b);
}

Variant PropertyUtils::get_property_default_value(const Object *p_object, const StringName &p_property, bool *r_is_valid, const Vector<SceneState::PackState> *p_states_stack_cache, bool p_update_exports, const Node *p_owner, bool *r_is_class_default) {
	if (r_is_class_default) {
		*r_is_class_default = false;
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}

	Ref<Script> topmost_script;

	if (const Node *node = Object::cast_to<Node>(p_object)) {
		// Check inheritance/instancing first.
		const Vector<SceneState::PackState> &states_stack = p_states_stack_cache ? *p_states_stack_cache : PropertyUtils::get_node_states_stack(node, p_owner);
		for (int i = 0; i < states_stack.size(); i++) {
			const SceneState::PackState &ia = states_stack[i];
			bool found = false;
			Variant value_in_ancestor = ia.state->get_property_value(ia.node, p_property, found);
			if (found) {
				if (r_is_valid) {
					*r_is_valid = true;
				}
				return value_in_ancestor;
			}
			// Save script for later.
			bool has_script = false;
			Variant script = ia.state->get_property_value(ia.node, "script", has_script);
			if (has_script) {
				Ref<Script> scr = script.operator RefPtr();
				if (scr.is_valid()) {
					topmost_script = scr;
				}
			}
		}
	}

	if (topmost_script.is_null()) {
		topmost_script = p_object->get_script();
	}
	if (topmost_script.is_valid()) {
		// Should be called in the editor only and not at runtime,
		// otherwise it can cause problems because of missing instance state support.
		if (p_update_exports && Engine::get_singleton() && Engine::get_singleton()->is_editor_hint()) {
			topmost_script->update_exports();
		}
		Variant default_value;
		if (topmost_script->get_property_default_value(p_property, default_value)) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return default_value;
		}
	}

	// Fall back to the default from the native class.
	{
		if (r_is_class_default) {
			*r_is_class_default = true;
		}
		bool valid = false;
		Variant value = ClassDB::class_get_default_property_value(p_object->get_class_name(), p_property, &valid);
		if (valid) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return value;
		}
		// Indexed properties ("items/3") default to nil; that is a valid
		// default as long as the index is all digits.
		const String prop = p_property;
		const int slash = prop.rfind("/");
		if (slash >= 0 && slash < prop.length() - 1) {
			bool all_digits = true;
			for (int i = slash + 1; i < prop.length(); i++) {
				if (prop[i] < '0' || prop[i] > '9') {
					all_digits = false;
					break;
				}
			}
			if (r_is_valid) {
				*r_is_valid = all_digits;
			}
		}
		return Variant();
	}
}

// Appends the entries of one inheritance chain for p_path, base first;
// reports whether any state knows the path.
static bool _collect_inheritance_chain(const Ref<SceneState> &p_state, const NodePath &p_path, Vector<SceneState::PackState> &r_states_stack) {
	bool found = false;
	Vector<SceneState::PackState> chain;
	for (Ref<SceneState> state = p_state; state.is_valid(); state = state->get_base_scene_state()) {
		const int node = state->find_node_by_path(p_path);
		if (node >= 0) {
			SceneState::PackState ps;
			ps.state = state;
			ps.node = node;
			chain.push_back(ps);
			found = true;
		}
	}
	for (int i = chain.size() - 1; i >= 0; i--) {
		r_states_stack.push_back(chain[i]);
	}
	return found;
}

Vector<SceneState::PackState> PropertyUtils::get_node_states_stack(const Node *p_node, const Node *p_owner, bool *r_instanced_by_owner) {
	if (r_instanced_by_owner) {
		*r_instanced_by_owner = true;
	}
	// Stand-in until editor layer: without a given owner, the editor's edited
	// scene root is the owner; in games there is none.

	Vector<SceneState::PackState> states_stack;
	for (const Node *n = p_node; n; n = n->get_owner()) {
		if (n == p_owner) {
			const bool found = _collect_inheritance_chain(n->get_scene_inherited_state(), n->get_path_to(p_node), states_stack);
			if (r_instanced_by_owner && found) {
				*r_instanced_by_owner = false;
			}
			break;
		} else if (n->get_filename() != String()) {
			_collect_inheritance_chain(n->get_scene_instance_state(), n->get_path_to(p_node), states_stack);
		}
	}

	// Built from the node's own scene outward; the winner goes first.
	states_stack.invert();
	return states_stack;
}
