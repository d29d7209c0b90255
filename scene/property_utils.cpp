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

Variant PropertyUtils::get_property_default_value(const Object *p_object, const StringName &p_property, bool *r_is_valid, bool p_update_exports, const Node *p_owner, bool *r_is_class_default) {
	if (r_is_class_default) {
		*r_is_class_default = false;
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}

	Ref<Script> topmost_script;
	// Stand-in until packed scene layer: for a node, the values stored in
	// its states stack win, in stack order; a stored "script" found there
	// becomes the script asked below.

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
