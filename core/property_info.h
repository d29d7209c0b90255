#ifndef PROPERTY_INFO_H
#define PROPERTY_INFO_H

#include "core/list.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

// How an editor should present a value. The numbers are registered among the
// global constants and stored in saved property lists: never renumber (6 has
// no hint).
enum PropertyHint : int32_t {
	PROPERTY_HINT_NONE = 0,
	PROPERTY_HINT_RANGE = 1, // "min,max,step" with optional ",or_greater", ",or_lesser"
	PROPERTY_HINT_EXP_RANGE = 2,
	PROPERTY_HINT_ENUM = 3,
	PROPERTY_HINT_EXP_EASING = 4,
	PROPERTY_HINT_LENGTH = 5,
	PROPERTY_HINT_KEY_ACCEL = 7,
	PROPERTY_HINT_FLAGS = 8,
	PROPERTY_HINT_LAYERS_2D_RENDER = 9,
	PROPERTY_HINT_LAYERS_2D_PHYSICS = 10,
	PROPERTY_HINT_LAYERS_2D_NAVIGATION = 11,
	PROPERTY_HINT_LAYERS_3D_RENDER = 12,
	PROPERTY_HINT_LAYERS_3D_PHYSICS = 13,
	PROPERTY_HINT_LAYERS_3D_NAVIGATION = 14,
	PROPERTY_HINT_FILE = 15,
	PROPERTY_HINT_DIR = 16,
	PROPERTY_HINT_GLOBAL_FILE = 17,
	PROPERTY_HINT_GLOBAL_DIR = 18,
	PROPERTY_HINT_RESOURCE_TYPE = 19, // hint_string is the resource class name
	PROPERTY_HINT_MULTILINE_TEXT = 20,
	PROPERTY_HINT_PLACEHOLDER_TEXT = 21,
	PROPERTY_HINT_COLOR_NO_ALPHA = 22,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSY = 23,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS = 24,
	PROPERTY_HINT_OBJECT_ID = 25,
	PROPERTY_HINT_TYPE_STRING = 26,
	PROPERTY_HINT_NODE_PATH_TO_EDITED_NODE = 27,
	PROPERTY_HINT_METHOD_OF_VARIANT_TYPE = 28,
	PROPERTY_HINT_METHOD_OF_BASE_TYPE = 29,
	PROPERTY_HINT_METHOD_OF_INSTANCE = 30,
	PROPERTY_HINT_METHOD_OF_SCRIPT = 31,
	PROPERTY_HINT_PROPERTY_OF_VARIANT_TYPE = 32,
	PROPERTY_HINT_PROPERTY_OF_BASE_TYPE = 33,
	PROPERTY_HINT_PROPERTY_OF_INSTANCE = 34,
	PROPERTY_HINT_PROPERTY_OF_SCRIPT = 35,
	PROPERTY_HINT_OBJECT_TOO_BIG = 36,
	PROPERTY_HINT_NODE_PATH_VALID_TYPES = 37,
	PROPERTY_HINT_SAVE_FILE = 38,
	PROPERTY_HINT_ENUM_SUGGESTION = 39,
	PROPERTY_HINT_MAX = 40,
};

// Where and how a property is used (bits). Stored with property lists.
enum PropertyUsageFlags : uint32_t {
	PROPERTY_USAGE_STORAGE = 1,
	PROPERTY_USAGE_EDITOR = 2,
	PROPERTY_USAGE_NETWORK = 4,
	PROPERTY_USAGE_EDITOR_HELPER = 8,
	PROPERTY_USAGE_CHECKABLE = 16,
	PROPERTY_USAGE_CHECKED = 32,
	PROPERTY_USAGE_INTERNATIONALIZED = 64,
	PROPERTY_USAGE_GROUP = 128,
	PROPERTY_USAGE_CATEGORY = 256,
	PROPERTY_USAGE_NO_INSTANCE_STATE = 2048,
	PROPERTY_USAGE_RESTART_IF_CHANGED = 4096,
	PROPERTY_USAGE_SCRIPT_VARIABLE = 8192,
	// class_name names an enumeration (type INT), not a class.
	PROPERTY_USAGE_ENUM_TYPE = 1 << 18,
	PROPERTY_USAGE_CLASS_NAMES_ENUM = PROPERTY_USAGE_ENUM_TYPE, // Same bit, other name.
	// Type NIL stands for any value rather than for no value.
	PROPERTY_USAGE_NIL_MEANS_ANY = 1 << 19,
	// An entry the object keeps for itself (its "__meta__" dictionary).
	PROPERTY_USAGE_INTERNAL_USE = 1 << 20,
	// A resource held here is copied by duplicate even without sub-resources.
	PROPERTY_USAGE_ALWAYS_DUPLICATE = 1 << 21,

	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_NETWORK,
	PROPERTY_USAGE_DEFAULT_INTL = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNATIONALIZED,
	PROPERTY_USAGE_NOEDITOR = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK,
};

enum MethodFlags : uint32_t {
	METHOD_FLAG_NORMAL = 1,
	METHOD_FLAG_EDITOR = 2,
	METHOD_FLAG_NOSCRIPT = 4,
	METHOD_FLAG_CONST = 8,
	METHOD_FLAG_REVERSE = 16, // Multilevel calls run most derived class first.
	METHOD_FLAG_VIRTUAL = 32,
	METHOD_FLAG_FROM_SCRIPT = 64,
	METHOD_FLAG_VARARG = 128,
	METHOD_FLAGS_DEFAULT = METHOD_FLAG_NORMAL,
};

// Describes one property, one method argument or one return value.
struct PropertyInfo {
	Variant::Type type = Variant::NIL;
	String name;
	// The required class of an OBJECT value, or the name of the enumeration
	// of an INT value with PROPERTY_USAGE_ENUM_TYPE.
	StringName class_name;
	PropertyHint hint = PROPERTY_HINT_NONE;
	String hint_string;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	// Keys, in order: "name", "class_name", "type", "hint", "hint_string",
	// "usage".
	operator Dictionary() const;
	// Absent keys keep the defaults; the resource-type rule of the full
	// constructor is not applied.
	static PropertyInfo from_dict(const Dictionary &p_dict);

	PropertyInfo() {}
	// With PROPERTY_HINT_RESOURCE_TYPE the class name is taken from the hint
	// text and p_class_name is ignored.
	PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String(), uint32_t p_usage = PROPERTY_USAGE_DEFAULT, const StringName &p_class_name = StringName());
	// An OBJECT of the given class.
	explicit PropertyInfo(const StringName &p_class_name);
};

// Orders property descriptions by name (lists written sorted).
struct PropertyInfoNameLess {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};

// One Dictionary per element, in list order.
Array convert_property_list(const List<PropertyInfo> *p_list);

// Describes a method or a signal.
struct MethodInfo {
	String name;
	PropertyInfo return_info; // NIL with usage 7: returns nothing.
	uint32_t flags = METHOD_FLAGS_DEFAULT;
	int id = 0;
	List<PropertyInfo> arguments;
	Vector<Variant> default_arguments;

	// Keys, in order: "name", "args", "default_args", "flags", "id",
	// "return".
	operator Dictionary() const;
	// "id" is not read: the result's id is 0.
	static MethodInfo from_dict(const Dictionary &p_dict);

	MethodInfo() {}
	MethodInfo(const String &p_name);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
	MethodInfo(Variant::Type p_ret);
	MethodInfo(Variant::Type p_ret, const String &p_name);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
};

#endif // PROPERTY_INFO_H
