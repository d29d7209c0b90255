#include "core/class_db.h"

#include "core/engine.h"
#include "core/os/memory.h"

// --- tables ---

HashMap<StringName, ClassDB::ClassInfo> ClassDB::classes;
HashMap<StringName, StringName> ClassDB::compat_classes;
HashMap<StringName, StringName> ClassDB::resource_base_extensions;
ClassDB::APIType ClassDB::current_api = ClassDB::API_CORE;
RWLock ClassDB::lock;
SafeNumeric<uint32_t> ClassDB::method_table_version(1);
HashMap<StringName, HashMap<StringName, Variant>> ClassDB::default_values;
Set<StringName> ClassDB::default_values_cached;

namespace {

// Destroyed before the tables above (it is defined after them): a process
// that ends without the explicit shut-down clean-up still deletes the binds
// the tables own, instead of leaving them unreachable.
struct ClassDBExitCleanup {
	~ClassDBExitCleanup() {
		ClassDB::cleanup_defaults();
		ClassDB::cleanup();
	}
} class_db_exit_cleanup;

} // namespace

bool ClassDB::_is_editor_hint() {
	return Engine::get_singleton() && Engine::get_singleton()->is_editor_hint();
}

// --- what QNCLASS needs ---

void Object::_add_class_to_classdb(const StringName &p_class, const StringName &p_inherits) {
	ClassDB::_add_class2(p_class, p_inherits);
}

void Object::_add_class_property_list(const StringName &p_class, List<PropertyInfo> *p_list, const Object *p_validator) {
	p_list->push_back(PropertyInfo(Variant::NIL, p_class, PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
	ClassDB::get_property_list(p_class, p_list, true, p_validator);
}

// --- classes ---

void ClassDB::_add_class2(const StringName &p_class, const StringName &p_inherits) {
	RWLockWrite write_lock(lock);

	const StringName &name = p_class;
	ERR_FAIL_COND_MSG(classes.has(name), "Class '" + String(p_class) + "' already exists.");

	// The parent as registered before this class: a class that names itself
	// as its parent has none (linking it to itself would make every member
	// lookup loop). Records do not move when the table grows.
	ClassInfo *parent = p_inherits ? classes.getptr(p_inherits) : nullptr;

	classes[name] = ClassInfo();
	ClassInfo &ti = classes[name];
	ti.name = name;
	ti.inherits = p_inherits;
	ti.api = current_api;

	if (ti.inherits) {
		if (!parent) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!classes.has(ti.inherits)\" is true.");
			return;
		}
		ti.inherits_ptr = parent;
	} else {
		ti.inherits_ptr = nullptr;
	}
}

bool ClassDB::class_exists(const StringName &p_class) {
	RWLockRead read_lock(lock);
	return classes.has(p_class);
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	RWLockRead read_lock(lock);
	return _get_parent_class(p_class);
}

StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	RWLockRead read_lock(lock);
	const ClassInfo *ti = classes.getptr(p_class);
	if (!ti) {
		return StringName();
	}
	return ti->inherits;
}

StringName ClassDB::_get_parent_class(const StringName &p_class) {
	const ClassInfo *ti = classes.getptr(p_class);
	ERR_FAIL_COND_V_MSG(!ti, StringName(), "Cannot get class '" + String(p_class) + "'.");
	return ti->inherits;
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	RWLockRead read_lock(lock);
	return _is_parent_class(p_class, p_inherits);
}

bool ClassDB::_is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	// A sound ancestry names each registered class at most once and ends in
	// at most one unregistered name; a longer walk can only be a loop (a
	// class registered under a parent that was itself registered later as
	// its descendant), which would otherwise never end.
	int steps_left = classes.size() + 2;
	StringName inherits = p_class;
	while (inherits) {
		if (inherits == p_inherits) {
			return true;
		}
		if (--steps_left == 0) {
			ERR_FAIL_V_MSG(false, "The ancestry of class '" + String(p_class) + "' loops.");
		}
		inherits = _get_parent_class(inherits);
	}
	return false;
}

void ClassDB::get_class_list(List<StringName> *p_classes) {
	RWLockRead read_lock(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		p_classes->push_back(*k);
	}
	p_classes->sort();
}

void ClassDB::get_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes) {
	RWLockRead read_lock(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		if (*k != p_class && _is_parent_class(*k, p_class)) {
			p_classes->push_back(*k);
		}
	}
}

void ClassDB::get_direct_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes) {
	RWLockRead read_lock(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		if (*k != p_class && _get_parent_class(*k) == p_class) {
			p_classes->push_back(*k);
		}
	}
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	RWLockRead read_lock(lock);
	const ClassInfo *ti = classes.getptr(p_class);
	ERR_FAIL_COND_V_MSG(!ti, API_NONE, "Cannot get class '" + String(p_class) + "'.");
	return ti->api;
}

void ClassDB::set_current_api(APIType p_api) {
	current_api = p_api;
}

ClassDB::APIType ClassDB::get_current_api() {
	return current_api;
}

Object *ClassDB::instance(const StringName &p_class) {
	Object *(*creation_func)() = nullptr;
	APIType api = API_NONE;
	{
		RWLockRead read_lock(lock);
		const ClassInfo *ti = classes.getptr(p_class);
		if (!ti || ti->disabled || !ti->creation_func) {
			const StringName *fallback = compat_classes.getptr(p_class);
			if (fallback) {
				ti = classes.getptr(*fallback);
			}
		}
		ERR_FAIL_COND_V_MSG(!ti, nullptr, "Cannot get class '" + String(p_class) + "'.");
		ERR_FAIL_COND_V_MSG(ti->disabled, nullptr, "Class '" + String(p_class) + "' is disabled.");
		ERR_FAIL_COND_V_MSG(!ti->creation_func, nullptr, "Class '" + String(p_class) + "' or its base class cannot be instantiated.");
		creation_func = ti->creation_func;
		api = ti->api;
	}
	// The new object's set-up takes the lock itself: it is released first.
	if (api == API_EDITOR && !_is_editor_hint()) {
		ERR_PRINT("Class '" + String(p_class) + "' can only be instantiated by editor.");
		return nullptr;
	}
	return creation_func();
}

bool ClassDB::can_instance(const StringName &p_class) {
	RWLockRead read_lock(lock);
	const ClassInfo *ti = classes.getptr(p_class);
	ERR_FAIL_COND_V_MSG(!ti, false, "Cannot get class '" + String(p_class) + "'.");
	if (ti->api == API_EDITOR && !_is_editor_hint()) {
		return false;
	}
	return !ti->disabled && ti->creation_func != nullptr;
}

void ClassDB::add_compatibility_class(const StringName &p_class, const StringName &p_fallback) {
	RWLockWrite write_lock(lock);
	compat_classes[p_class] = p_fallback;
}

void ClassDB::set_class_enabled(const StringName &p_class, bool p_enable) {
	RWLockWrite write_lock(lock);
	ERR_FAIL_COND_MSG(!classes.has(p_class), "Request for nonexistent class '" + String(p_class) + "'.");
	classes[p_class].disabled = !p_enable;
}

bool ClassDB::is_class_enabled(const StringName &p_class) {
	RWLockRead read_lock(lock);
	const ClassInfo *ti = classes.getptr(p_class);
	if (!ti || !ti->creation_func) {
		const StringName *fallback = compat_classes.getptr(p_class);
		if (fallback) {
			ti = classes.getptr(*fallback);
		}
	}
	ERR_FAIL_COND_V_MSG(!ti, false, "Cannot get class '" + String(p_class) + "'.");
	return !ti->disabled;
}

bool ClassDB::is_class_exposed(const StringName &p_class) {
	RWLockRead read_lock(lock);
	const ClassInfo *ti = classes.getptr(p_class);
	ERR_FAIL_COND_V_MSG(!ti, false, "Cannot get class '" + String(p_class) + "'.");
	return ti->exposed;
}

StringName ClassDB::get_category(const StringName &p_node) {
	ERR_FAIL_COND_V(!classes.has(p_node), StringName());
	return classes[p_node].category;
}

void ClassDB::add_resource_base_extension(const StringName &p_extension, const StringName &p_class) {
	if (resource_base_extensions.has(p_extension)) {
		return;
	}
	resource_base_extensions[p_extension] = p_class;
}

void ClassDB::get_resource_base_extensions(List<String> *p_extensions) {
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k))) {
		p_extensions->push_back(*k);
	}
}

void ClassDB::get_extensions_for_type(const StringName &p_class, List<String> *p_extensions) {
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k))) {
		StringName cmp = resource_base_extensions[*k];
		if (is_parent_class(p_class, cmp) || is_parent_class(cmp, p_class)) {
			p_extensions->push_back(*k);
		}
	}
}

void ClassDB::cleanup_defaults() {
	default_values.clear();
	default_values_cached.clear();
}

void ClassDB::cleanup() {
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		ClassInfo &ti = classes[*k];
		const StringName *m = nullptr;
		while ((m = ti.method_map.next(m))) {
			memdelete(ti.method_map[*m]);
		}
	}
	classes.clear();
	resource_base_extensions.clear();
	compat_classes.clear();
	_method_table_changed();
}

void ClassDB::_method_table_changed() {
	// 0 means "never looked up" to the caches: skipped when wrapping.
	if (method_table_version.increment() == 0) {
		method_table_version.increment();
	}
}

// --- methods ---

namespace {

// Deletes a bind that registration refuses, on every early return.
struct RefusedBind {
	MethodBind *bind;
	~RefusedBind() {
		if (bind) {
			memdelete(bind);
		}
	}
};

} // namespace

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition, const Variant **p_defs, int p_defcount) {
	RWLockWrite write_lock(lock);

	ERR_FAIL_COND_V(!p_bind, nullptr);
	RefusedBind refused{ p_bind };

	StringName mdname = p_definition.name;
	p_bind->set_name(mdname);
	StringName instance_type = p_bind->instance_class_name();

	ERR_FAIL_COND_V_MSG(has_method(instance_type, mdname), nullptr, "Class " + String(instance_type) + " already has a method " + String(mdname) + ".");

	ClassInfo *type = classes.getptr(instance_type);
	if (!type) {
		ERR_FAIL_V_MSG(nullptr, "Couldn't bind method '" + String(mdname) + "' for instance '" + String(instance_type) + "'.");
	}
	if (p_definition.argument_names.size() > p_bind->get_argument_count()) {
		ERR_FAIL_V_MSG(nullptr, "Method definition provides more arguments than the method actually has '" + String(instance_type) + "::" + String(mdname) + "'.");
	}

	p_bind->set_argument_names(p_definition.argument_names);

	type->method_order.push_back(mdname);
	type->method_map[mdname] = p_bind;
	_method_table_changed();

	// Last argument first: the caller lists the trailing defaults in
	// declaration order.
	Vector<Variant> defvals;
	defvals.resize(MAX(p_defcount, 0));
	for (int i = 0; i < p_defcount; i++) {
		defvals.write[i] = *p_defs[p_defcount - i - 1];
	}
	p_bind->set_default_arguments(defvals);
	p_bind->set_hint_flags(p_flags);

	refused.bind = nullptr;
	return p_bind;
}

MethodBind *ClassDB::_find_method(const ClassInfo *p_type, const StringName &p_method) {
	for (const ClassInfo *check = p_type; check; check = check->inherits_ptr) {
		MethodBind *const *method = check->method_map.getptr(p_method);
		if (method && *method) {
			return *method;
		}
	}
	return nullptr;
}

MethodBind *ClassDB::get_method(const StringName &p_class, const StringName &p_name) {
	RWLockRead read_lock(lock);
	return _find_method(classes.getptr(p_class), p_name);
}

bool ClassDB::has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance) {
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		if (check->method_map.has(p_method)) {
			return true;
		}
		if (p_no_inheritance) {
			return false;
		}
	}
	return false;
}

void ClassDB::get_method_list(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance, bool p_exclude_from_properties) {
	RWLockRead read_lock(lock);

	for (const ClassInfo *type = classes.getptr(p_class); type; type = type->inherits_ptr) {
		if (!type->disabled) {
			for (const List<MethodInfo>::Element *E = type->virtual_methods.front(); E; E = E->next()) {
				p_methods->push_back(E->get());
			}

			for (const List<StringName>::Element *E = type->method_order.front(); E; E = E->next()) {
				if (p_exclude_from_properties && type->methods_in_properties.has(E->get())) {
					continue;
				}
				MethodBind *method = type->method_map.get(E->get());

				MethodInfo minfo;
				minfo.name = E->get();
				minfo.id = method->get_method_id();
				for (int i = 0; i < method->get_argument_count(); i++) {
					minfo.arguments.push_back(method->get_argument_info(i));
				}
				minfo.return_info = method->get_return_info();
				minfo.flags = method->get_hint_flags();
				if (method->is_const()) {
					minfo.flags |= METHOD_FLAG_CONST;
				}
				if (method->takes_varargs()) {
					minfo.flags |= METHOD_FLAG_VARARG;
				}
				for (int i = 0; i < method->get_argument_count(); i++) {
					if (method->has_default_argument(i)) {
						minfo.default_arguments.push_back(method->get_default_argument(i));
					}
				}
				p_methods->push_back(minfo);
			}
		}

		if (p_no_inheritance) {
			break;
		}
	}
}

void ClassDB::set_method_flags(const StringName &p_class, const StringName &p_method, int p_flags) {
	RWLockWrite write_lock(lock);
	ClassInfo *check = classes.getptr(p_class);
	ERR_FAIL_COND(!check);
	ERR_FAIL_COND(!check->method_map.has(p_method));
	check->method_map[p_method]->set_hint_flags(p_flags);
}

void ClassDB::add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual) {
	ERR_FAIL_COND_MSG(!classes.has(p_class), "Request for nonexistent class '" + String(p_class) + "'.");

	RWLockWrite write_lock(lock);
	MethodInfo mi = p_method;
	if (p_virtual) {
		mi.flags |= METHOD_FLAG_VIRTUAL;
	}
	classes[p_class].virtual_methods.push_back(mi);
}

void ClassDB::get_virtual_methods(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance) {
	ERR_FAIL_COND_MSG(!classes.has(p_class), "Request for nonexistent class '" + String(p_class) + "'.");

	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		for (const List<MethodInfo>::Element *E = check->virtual_methods.front(); E; E = E->next()) {
			p_methods->push_back(E->get());
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

// --- integer constants and enumerations ---

void ClassDB::bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant) {
	RWLockWrite write_lock(lock);

	ClassInfo *type = classes.getptr(p_class);
	ERR_FAIL_COND(!type);

	if (type->constant_map.has(p_name)) {
		ERR_FAIL();
	}

	type->constant_map[p_name] = p_constant;

	String enum_name = p_enum;
	if (!enum_name.empty()) {
		// An enumeration declared inside a class arrives as "Class.Enum" and
		// files under "Enum".
		if (enum_name.find(".") != -1) {
			enum_name = enum_name.get_slicec('.', 1);
		}
		StringName enum_key = enum_name;
		List<StringName> *constants_list = type->enum_map.getptr(enum_key);
		if (constants_list) {
			constants_list->push_back(p_name);
		} else {
			List<StringName> new_list;
			new_list.push_back(p_name);
			type->enum_map[enum_key] = new_list;
		}
	}

	type->constant_order.push_back(p_name);
}

void ClassDB::get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *type = classes.getptr(p_class); type; type = type->inherits_ptr) {
		for (const List<StringName>::Element *E = type->constant_order.front(); E; E = E->next()) {
			p_constants->push_back(E->get());
		}
		if (p_no_inheritance) {
			break;
		}
	}
}

int ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *type = classes.getptr(p_class); type; type = type->inherits_ptr) {
		const int *constant = type->constant_map.getptr(p_name);
		if (constant) {
			if (p_success) {
				*p_success = true;
			}
			return *constant;
		}
	}
	if (p_success) {
		*p_success = false;
	}
	return 0;
}

StringName ClassDB::get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *type = classes.getptr(p_class); type; type = type->inherits_ptr) {
		const StringName *k = nullptr;
		while ((k = type->enum_map.next(k))) {
			const List<StringName> &constants_list = type->enum_map.get(*k);
			if (constants_list.find(p_name)) {
				return *k;
			}
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return StringName();
}

void ClassDB::get_enum_list(const StringName &p_class, List<StringName> *p_enums, bool p_no_inheritance) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *type = classes.getptr(p_class); type; type = type->inherits_ptr) {
		const StringName *k = nullptr;
		while ((k = type->enum_map.next(k))) {
			p_enums->push_back(*k);
		}
		if (p_no_inheritance) {
			break;
		}
	}
}

void ClassDB::get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName> *p_constants, bool p_no_inheritance) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *type = classes.getptr(p_class); type; type = type->inherits_ptr) {
		const List<StringName> *constants = type->enum_map.getptr(p_enum);
		if (constants) {
			for (const List<StringName>::Element *E = constants->front(); E; E = E->next()) {
				p_constants->push_back(E->get());
			}
		}
		if (p_no_inheritance) {
			break;
		}
	}
}

bool ClassDB::has_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *type = classes.getptr(p_class); type; type = type->inherits_ptr) {
		if (type->enum_map.has(p_name)) {
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

// --- signals ---

void ClassDB::add_signal(const StringName &p_class, const MethodInfo &p_signal) {
	RWLockWrite write_lock(lock);

	ClassInfo *type = classes.getptr(p_class);
	ERR_FAIL_COND(!type);

	StringName sname = p_signal.name;
	for (ClassInfo *check = type; check; check = check->inherits_ptr) {
		ERR_FAIL_COND_MSG(check->signal_map.has(sname), "Class '" + String(p_class) + "' already has signal '" + String(sname) + "'.");
	}

	type->signal_map[sname] = p_signal;
}

void ClassDB::get_signal_list(const StringName &p_class, List<MethodInfo> *p_signals, bool p_no_inheritance) {
	RWLockRead read_lock(lock);

	ClassInfo *type = classes.getptr(p_class);
	ERR_FAIL_COND(!type);

	for (const ClassInfo *check = type; check; check = check->inherits_ptr) {
		const StringName *k = nullptr;
		while ((k = check->signal_map.next(k))) {
			p_signals->push_back(check->signal_map.get(*k));
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

bool ClassDB::has_signal(const StringName &p_class, const StringName &p_signal) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		if (check->signal_map.has(p_signal)) {
			return true;
		}
	}
	return false;
}

bool ClassDB::get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal) {
	RWLockRead read_lock(lock);
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		const MethodInfo *signal = check->signal_map.getptr(p_signal);
		if (signal) {
			if (r_signal) {
				*r_signal = *signal;
			}
			return true;
		}
	}
	return false;
}

// --- properties ---

void ClassDB::add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix) {
	RWLockWrite write_lock(lock);
	ClassInfo *type = classes.getptr(p_class);
	ERR_FAIL_COND(!type);

	type->property_list.push_back(PropertyInfo(Variant::NIL, p_name, PROPERTY_HINT_NONE, p_prefix, PROPERTY_USAGE_GROUP));
}

void ClassDB::add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	lock.read_lock();
	ClassInfo *type = classes.getptr(p_class);
	lock.read_unlock();

	ERR_FAIL_COND(!type);

	MethodBind *mb_set = nullptr;
	if (p_setter) {
		mb_set = get_method(p_class, p_setter);
		ERR_FAIL_COND_MSG(!mb_set, "Invalid setter '" + String(p_class) + "::" + String(p_setter) + "' for property '" + p_pinfo.name + "'.");

		int exp_args = 1 + (p_index >= 0 ? 1 : 0);
		ERR_FAIL_COND_MSG(mb_set->get_argument_count() != exp_args, "Invalid function for setter '" + String(p_class) + "::" + String(p_setter) + " for property '" + p_pinfo.name + "'.");
	}

	MethodBind *mb_get = nullptr;
	if (p_getter) {
		mb_get = get_method(p_class, p_getter);
		ERR_FAIL_COND_MSG(!mb_get, "Invalid getter '" + String(p_class) + "::" + String(p_getter) + "' for property '" + p_pinfo.name + "'.");

		int exp_args = 0 + (p_index >= 0 ? 1 : 0);
		ERR_FAIL_COND_MSG(mb_get->get_argument_count() != exp_args, "Invalid function for getter '" + String(p_class) + "::" + String(p_getter) + "' for property: '" + p_pinfo.name + "'.");
	}

	ERR_FAIL_COND_MSG(type->property_setget.has(p_pinfo.name), "Object '" + String(p_class) + "' already has property '" + p_pinfo.name + "'.");

	RWLockWrite write_lock(lock);
	type->property_list.push_back(p_pinfo);
	if (mb_get) {
		type->methods_in_properties.insert(p_getter);
	}
	if (mb_set) {
		type->methods_in_properties.insert(p_setter);
	}

	PropertySetGet psg;
	psg.setter = p_setter;
	psg.getter = p_getter;
	psg.setter_bind = mb_set;
	psg.getter_bind = mb_get;
	psg.index = p_index;
	psg.type = p_pinfo.type;
	type->property_setget[p_pinfo.name] = psg;
}

void ClassDB::get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	if (!p_validator) {
		RWLockRead read_lock(lock);
		for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
			for (const List<PropertyInfo>::Element *E = check->property_list.front(); E; E = E->next()) {
				p_list->push_back(E->get());
			}
			if (p_no_inheritance) {
				break;
			}
		}
		return;
	}

	// The validator is the object's own code: it runs after the lock is
	// released, so that it may query the registry itself.
	List<PropertyInfo> entries;
	{
		RWLockRead read_lock(lock);
		for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
			for (const List<PropertyInfo>::Element *E = check->property_list.front(); E; E = E->next()) {
				entries.push_back(E->get());
			}
			if (p_no_inheritance) {
				break;
			}
		}
	}
	for (List<PropertyInfo>::Element *E = entries.front(); E; E = E->next()) {
		p_validator->_validate_property(E->get());
		p_list->push_back(E->get());
	}
}

bool ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid) {
	ERR_FAIL_NULL_V(p_object, false);

	for (const ClassInfo *check = classes.getptr(p_object->get_class_name()); check; check = check->inherits_ptr) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (!psg) {
			continue;
		}

		if (!psg->setter) {
			if (r_valid) {
				*r_valid = false;
			}
			return true; // Read-only: known, but nothing to call.
		}

		Variant index = psg->index;
		const Variant *arg[2] = { &index, &p_value };
		Variant::CallError ce;
		const Variant **args = psg->index >= 0 ? arg : arg + 1;
		const int argc = psg->index >= 0 ? 2 : 1;
		if (psg->setter_bind) {
			psg->setter_bind->call(p_object, args, argc, ce);
		} else {
			// By name: a script's method of that name answers too.
			p_object->call(psg->setter, args, argc, ce);
		}

		if (r_valid) {
			*r_valid = ce.error == Variant::CallError::CALL_OK;
		}
		return true;
	}

	return false;
}

bool ClassDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	ERR_FAIL_NULL_V(p_object, false);

	for (const ClassInfo *check = classes.getptr(p_object->get_class_name()); check; check = check->inherits_ptr) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			if (!psg->getter) {
				return true; // Write-only: known, nothing to read.
			}

			Variant::CallError ce;
			if (psg->index >= 0) {
				// By name, not through the bind.
				Variant index = psg->index;
				const Variant *arg[1] = { &index };
				r_value = p_object->call(psg->getter, arg, 1, ce);
			} else if (psg->getter_bind) {
				r_value = psg->getter_bind->call(p_object, nullptr, 0, ce);
			} else {
				r_value = p_object->call(psg->getter, nullptr, 0, ce);
			}
			return true;
		}

		const int *c = check->constant_map.getptr(p_property);
		if (c) {
			r_value = *c;
			return true;
		}
	}

	return false;
}

int ClassDB::get_property_index(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return psg->index;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return -1;
}

Variant::Type ClassDB::get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return psg->type;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

StringName ClassDB::get_property_setter(const StringName &p_class, const StringName &p_property) {
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			return psg->setter;
		}
	}
	return StringName();
}

StringName ClassDB::get_property_getter(const StringName &p_class, const StringName &p_property) {
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		const PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			return psg->getter;
		}
	}
	return StringName();
}

bool ClassDB::has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance) {
	for (const ClassInfo *check = classes.getptr(p_class); check; check = check->inherits_ptr) {
		if (check->property_setget.has(p_property)) {
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

void ClassDB::set_property_default_value(const StringName &p_class, const StringName &p_name, const Variant &p_default) {
	default_values[p_class][p_name] = p_default;
}

Variant ClassDB::class_get_default_property_value(const StringName &p_class, const StringName &p_property, bool *r_valid) {
	if (!default_values_cached.has(p_class)) {
		if (!default_values.has(p_class)) {
			default_values[p_class] = HashMap<StringName, Variant>();
		}

		Object *c = nullptr;
		bool cleanup_c = false;

		Engine *engine = Engine::get_singleton();
		if (engine && engine->has_singleton(p_class)) {
			c = engine->get_singleton_object(p_class);
		} else if (can_instance(p_class)) {
			c = instance(p_class);
			cleanup_c = true;
		}

		if (c) {
			List<PropertyInfo> plist;
			c->get_property_list(&plist);
			HashMap<StringName, Variant> &class_defaults = default_values[p_class];
			for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
				const PropertyInfo &pi = E->get();
				if (!(pi.usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR))) {
					continue;
				}
				StringName pname = pi.name;
				if (class_defaults.has(pname)) {
					continue;
				}
				class_defaults[pname] = c->get(pname);
			}

			if (cleanup_c) {
				memdelete(c);
			}
		}

		default_values_cached.insert(p_class);
	}

	const HashMap<StringName, Variant> *class_defaults = default_values.getptr(p_class);
	const Variant *value = class_defaults ? class_defaults->getptr(p_property) : nullptr;
	if (!value) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
	if (r_valid) {
		*r_valid = true;
	}
	return *value;
}

// --- API hash ---

namespace {

// One djb2 step over 64 bits. Unsigned values are widened with zeros,
// signed ones by sign extension: callers pick the matching overload.
_FORCE_INLINE_ void _mix(uint64_t &r_hash, uint64_t p_value) {
	r_hash = r_hash * 33 + p_value;
}

_FORCE_INLINE_ void _mix_signed(uint64_t &r_hash, int32_t p_value) {
	_mix(r_hash, uint64_t(int64_t(p_value)));
}

template <class K, class V>
void _sorted_keys(const HashMap<K, V> &p_map, List<StringName> *r_keys) {
	const StringName *k = nullptr;
	while ((k = p_map.next(k))) {
		r_keys->push_back(*k);
	}
	r_keys->sort_custom<StringName::AlphCompare>();
}

} // namespace

uint64_t ClassDB::get_api_hash(APIType p_api) {
	RWLockRead read_lock(lock);

	uint64_t hash = 0xE2D3B989u;

	List<StringName> names;
	_sorted_keys(classes, &names);

	for (const List<StringName>::Element *N = names.front(); N; N = N->next()) {
		const ClassInfo *t = classes.getptr(N->get());
		ERR_FAIL_COND_V_MSG(!t, 0, "Cannot get class '" + String(N->get()) + "'.");
		if (t->api != p_api || !t->exposed) {
			continue;
		}

		_mix(hash, t->name.hash());
		_mix(hash, t->inherits.hash());

		{ // Methods.
			List<StringName> snames;
			const StringName *k = nullptr;
			while ((k = t->method_map.next(k))) {
				String name = k->operator String();
				ERR_CONTINUE(name.empty());
				if (name[0] == '_') {
					continue; // Virtual implementations, not API.
				}
				snames.push_back(*k);
			}
			snames.sort_custom<StringName::AlphCompare>();

			for (const List<StringName>::Element *F = snames.front(); F; F = F->next()) {
				const MethodBind *mb = t->method_map.get(F->get());
				_mix(hash, mb->get_name().hash());
				_mix_signed(hash, mb->get_argument_count());
				_mix(hash, uint32_t(mb->get_argument_type(-1)));

				for (int i = 0; i < mb->get_argument_count(); i++) {
					const PropertyInfo info = mb->get_argument_info(i);
					_mix(hash, uint32_t(info.type));
					_mix(hash, info.name.hash());
					_mix(hash, uint32_t(info.hint));
					_mix(hash, info.hint_string.hash());
				}

				_mix_signed(hash, mb->get_default_argument_count());
				for (int i = 0; i < mb->get_default_argument_count(); i++) {
					// The defaults of the first argument positions: NIL where
					// such an argument has none.
					_mix(hash, mb->get_default_argument(i).hash());
				}

				uint32_t flags = mb->get_hint_flags();
				if (mb->is_const()) {
					flags |= METHOD_FLAG_CONST;
				}
				if (mb->takes_varargs()) {
					flags |= METHOD_FLAG_VARARG;
				}
				_mix(hash, flags);
			}
		}

		{ // Constants.
			List<StringName> snames;
			_sorted_keys(t->constant_map, &snames);
			for (const List<StringName>::Element *F = snames.front(); F; F = F->next()) {
				_mix(hash, F->get().hash());
				_mix_signed(hash, t->constant_map.get(F->get()));
			}
		}

		{ // Signals.
			List<StringName> snames;
			_sorted_keys(t->signal_map, &snames);
			for (const List<StringName>::Element *F = snames.front(); F; F = F->next()) {
				const MethodInfo &mi = t->signal_map.get(F->get());
				_mix(hash, F->get().hash());
				for (int i = 0; i < mi.arguments.size(); i++) {
					_mix(hash, uint32_t(mi.arguments[i].type));
				}
			}
		}

		{ // Properties.
			List<StringName> snames;
			_sorted_keys(t->property_setget, &snames);
			for (const List<StringName>::Element *F = snames.front(); F; F = F->next()) {
				const PropertySetGet *psg = t->property_setget.getptr(F->get());
				ERR_FAIL_COND_V(!psg, 0);
				_mix(hash, F->get().hash());
				_mix(hash, psg->setter.hash());
				_mix(hash, psg->getter.hash());
			}
		}

		// The property list, in registration order.
		for (const List<PropertyInfo>::Element *F = t->property_list.front(); F; F = F->next()) {
			const PropertyInfo &pi = F->get();
			_mix(hash, pi.name.hash());
			_mix(hash, uint32_t(pi.type));
			_mix(hash, uint32_t(pi.hint));
			_mix(hash, pi.hint_string.hash());
			_mix(hash, pi.usage);
		}
	}

	return hash;
}
