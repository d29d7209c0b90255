#include "core/property_info.h"

#include "core/array.h"
#include "core/dictionary.h"

PropertyInfo::PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint, const String &p_hint_string, uint32_t p_usage, const StringName &p_class_name)
    : type(p_type),
      name(p_name),
      hint(p_hint),
      hint_string(p_hint_string),
      usage(p_usage) {
	if (hint == PROPERTY_HINT_RESOURCE_TYPE) {
		class_name = hint_string;
	} else {
		class_name = p_class_name;
	}
}

PropertyInfo::PropertyInfo(const StringName &p_class_name)
    : type(Variant::OBJECT),
      class_name(p_class_name) {
}

PropertyInfo::operator Dictionary() const {
	Dictionary d;
	d["name"] = name;
	d["class_name"] = class_name;
	d["type"] = (int)type;
	d["hint"] = (int)hint;
	d["hint_string"] = hint_string;
	d["usage"] = usage; // Zero-extended: scripts see non-negative bits.
	return d;
}

PropertyInfo PropertyInfo::from_dict(const Dictionary &p_dict) {
	PropertyInfo pi;

	if (p_dict.has("type")) {
		pi.type = Variant::Type(int(p_dict["type"]));
	}
	if (p_dict.has("name")) {
		pi.name = p_dict["name"];
	}
	if (p_dict.has("class_name")) {
		pi.class_name = p_dict["class_name"];
	}
	if (p_dict.has("hint")) {
		pi.hint = PropertyHint(int(p_dict["hint"]));
	}
	if (p_dict.has("hint_string")) {
		pi.hint_string = p_dict["hint_string"];
	}
	if (p_dict.has("usage")) {
		pi.usage = p_dict["usage"];
	}

	return pi;
}

Array convert_property_list(const List<PropertyInfo> *p_list) {
	Array va;
	for (const List<PropertyInfo>::Element *E = p_list->front(); E; E = E->next()) {
		va.push_back(Dictionary(E->get()));
	}
	return va;
}

MethodInfo::operator Dictionary() const {
	Dictionary d;
	d["name"] = name;
	d["args"] = convert_property_list(&arguments);
	Array da;
	for (int i = 0; i < default_arguments.size(); i++) {
		da.push_back(default_arguments[i]);
	}
	d["default_args"] = da;
	d["flags"] = flags;
	d["id"] = id;
	Dictionary r = return_info;
	d["return"] = r;
	return d;
}

MethodInfo MethodInfo::from_dict(const Dictionary &p_dict) {
	MethodInfo mi;

	if (p_dict.has("name")) {
		mi.name = p_dict["name"];
	}
	if (p_dict.has("args")) {
		Array args = p_dict["args"];
		for (int i = 0; i < args.size(); i++) {
			Dictionary d = args[i];
			mi.arguments.push_back(PropertyInfo::from_dict(d));
		}
	}
	if (p_dict.has("default_args")) {
		Array defargs = p_dict["default_args"];
		for (int i = 0; i < defargs.size(); i++) {
			mi.default_arguments.push_back(defargs[i]);
		}
	}
	if (p_dict.has("return")) {
		mi.return_info = PropertyInfo::from_dict(p_dict["return"]);
	}
	if (p_dict.has("flags")) {
		mi.flags = p_dict["flags"];
	}

	return mi;
}

// The constructor family: every member appends the given argument
// descriptions in order and leaves flags, id and the defaults alone.

MethodInfo::MethodInfo(const String &p_name)
    : name(p_name) {
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1)
    : name(p_name) {
	arguments.push_back(p_param1);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2)
    : name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3)
    : name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4)
    : name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
	arguments.push_back(p_param4);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5)
    : name(p_name) {
	arguments.push_back(p_param1);
	arguments.push_back(p_param2);
	arguments.push_back(p_param3);
	arguments.push_back(p_param4);
	arguments.push_back(p_param5);
}

MethodInfo::MethodInfo(Variant::Type p_ret) {
	return_info.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name)
    : MethodInfo(p_name) {
	return_info.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1)
    : MethodInfo(p_name, p_param1) {
	return_info.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2)
    : MethodInfo(p_name, p_param1, p_param2) {
	return_info.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3)
    : MethodInfo(p_name, p_param1, p_param2, p_param3) {
	return_info.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4)
    : MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4) {
	return_info.type = p_ret;
}

MethodInfo::MethodInfo(Variant::Type p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5)
    : MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4, p_param5) {
	return_info.type = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name)
    : MethodInfo(p_name) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1)
    : MethodInfo(p_name, p_param1) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2)
    : MethodInfo(p_name, p_param1, p_param2) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3)
    : MethodInfo(p_name, p_param1, p_param2, p_param3) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4)
    : MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5)
    : MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4, p_param5) {
	return_info = p_ret;
}
