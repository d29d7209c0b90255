#ifndef CLASS_DB_H
#define CLASS_DB_H

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/property_info.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/type_info.h"
#include "core/ustring.h"
#include "core/variant.h"

// A default argument value, as registration code writes it after the method
// pointer: ClassDB::bind_method(D_METHOD("f", "a", "b"), &C::f, DEFVAL(1)).
#define DEFVAL(m_defval) (m_defval)

// The process-wide registry of engine classes: for every class its parent,
// API, creation function and the members that its _bind_methods registers
// (methods, integer constants and enumerations, signals, properties). Only
// static members; never instantiated.
//
// The tables are guarded by `lock` (shared for lookups, exclusive for
// registration). The operations that run on every property access
// (set_property, get_property and the per-property queries) and a few
// start-up-only ones take no lock. No operation calls another locking one
// while it holds the lock.
class ClassDB {
public:
	enum APIType : int32_t {
		API_CORE,
		API_EDITOR,
		API_NONE,
	};

	struct PropertySetGet {
		int index = -1;    // Passed first to the setter and getter; -1 for none.
		StringName setter; // Empty for a read-only property.
		StringName getter; // Empty for a write-only property.
		MethodBind *setter_bind = nullptr;
		MethodBind *getter_bind = nullptr;
		Variant::Type type = Variant::NIL;
	};

	struct ClassInfo {
		APIType api = API_NONE;
		// The parent's record. Records never move once made and none is
		// removed before cleanup, so the pointer stays valid.
		ClassInfo *inherits_ptr = nullptr;
		void *class_ptr = nullptr;                    // The class's identity token.
		HashMap<StringName, MethodBind *> method_map; // Owned binds.
		HashMap<StringName, int> constant_map;
		HashMap<StringName, List<StringName>> enum_map;
		HashMap<StringName, MethodInfo> signal_map;
		List<PropertyInfo> property_list; // Properties and groups, in order.
		List<StringName> constant_order;
		List<StringName> method_order;
		Set<StringName> methods_in_properties;
		List<MethodInfo> virtual_methods;
		StringName category;
		HashMap<StringName, PropertySetGet> property_setget;
		StringName inherits;
		StringName name;
		bool disabled = false;
		bool exposed = false;
		Object *(*creation_func)() = nullptr;
	};

	static HashMap<StringName, ClassInfo> classes;
	static HashMap<StringName, StringName> compat_classes;
	static HashMap<StringName, StringName> resource_base_extensions;
	static APIType current_api;
	static RWLock lock;
	// Changes whenever a method is bound or the registry is cleared, so that
	// lookups cached elsewhere can tell they are stale. Never 0.
	static SafeNumeric<uint32_t> method_table_version;
	static HashMap<StringName, HashMap<StringName, Variant>> default_values;
	static Set<StringName> default_values_cached;

private:
	// Engine's editor hint; "not the editor" while no Engine exists.
	static bool _is_editor_hint();
	static MethodBind *_find_method(const ClassInfo *p_type, const StringName &p_method);
	static void _method_table_changed();

public:
	// --- classes and instancing ---

	// The engine's placement of new yields null without constructing when
	// the allocation fails (the allocator has reported it): the caller gets
	// null, never an object built at address 0.
	template <class T>
	static Object *creator() {
		return memnew(T);
	}

	template <class T>
	static Object *_create_ptr_func() {
		return T::create();
	}

	template <class T>
	static void _add_class() {
		_add_class2(T::get_class_static(), T::get_parent_class_static());
	}

	// A class that can be instanced by name. May run before or after its
	// ancestors are registered.
	template <class T>
	static void register_class() {
		GLOBAL_LOCK_FUNCTION;
		T::initialize_class();
		{
			RWLockWrite write_lock(lock);
			ClassInfo *t = classes.getptr(StringName(T::get_class_static()));
			ERR_FAIL_COND(!t);
			t->creation_func = &creator<T>;
			t->exposed = true;
			t->class_ptr = T::get_class_ptr_static();
		}
		T::on_class_registered();
	}

	// A class known to scripts and the editor that cannot be instanced by
	// name (an interface or an abstract base).
	template <class T>
	static void register_virtual_class() {
		GLOBAL_LOCK_FUNCTION;
		T::initialize_class();
		RWLockWrite write_lock(lock);
		ClassInfo *t = classes.getptr(StringName(T::get_class_static()));
		ERR_FAIL_COND(!t);
		t->exposed = true;
		t->class_ptr = T::get_class_ptr_static();
	}

	// A class whose instances come from T::create, a factory that an
	// implementation installs at run time.
	template <class T>
	static void register_custom_instance_class() {
		GLOBAL_LOCK_FUNCTION;
		T::initialize_class();
		{
			RWLockWrite write_lock(lock);
			ClassInfo *t = classes.getptr(StringName(T::get_class_static()));
			ERR_FAIL_COND(!t);
			t->creation_func = &_create_ptr_func<T>;
			t->exposed = true;
			t->class_ptr = T::get_class_ptr_static();
		}
		T::on_class_registered();
	}

	static void _add_class2(const StringName &p_class, const StringName &p_inherits);

	static bool class_exists(const StringName &p_class);
	static StringName get_parent_class(const StringName &p_class);
	static StringName get_parent_class_nocheck(const StringName &p_class);
	static StringName _get_parent_class(const StringName &p_class);
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	static bool _is_parent_class(const StringName &p_class, const StringName &p_inherits);
	// In name-record order: stable within a run, not alphabetical.
	static void get_class_list(List<StringName> *p_classes);
	static void get_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes);
	static void get_direct_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes);
	static APIType get_api_type(const StringName &p_class);
	static void set_current_api(APIType p_api);
	static APIType get_current_api();

	// The caller owns the new object.
	static Object *instance(const StringName &p_class);
	static bool can_instance(const StringName &p_class);
	static void add_compatibility_class(const StringName &p_class, const StringName &p_fallback);
	static void set_class_enabled(const StringName &p_class, bool p_enable);
	static bool is_class_enabled(const StringName &p_class);
	static bool is_class_exposed(const StringName &p_class);
	static StringName get_category(const StringName &p_node);

	// The first class recorded for an extension stays.
	static void add_resource_base_extension(const StringName &p_extension, const StringName &p_class);
	static void get_resource_base_extensions(List<String> *p_extensions);
	static void get_extensions_for_type(const StringName &p_class, List<String> *p_extensions);

	static void cleanup_defaults();
	// Deletes every bind and forgets every class.
	static void cleanup();

	// --- methods ---

	// Takes ownership of p_bind: on a refusal the bind is deleted. The
	// defaults are those of the trailing arguments, in declaration order.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition, const Variant **p_defs, int p_defcount);

	template <class M, class... VarArgs>
	static MethodBind *bind_method(const MethodDefinition &p_definition, M p_method, VarArgs... p_args) {
		return _bind_method_flags(METHOD_FLAGS_DEFAULT, p_definition, p_method, p_args...);
	}

	template <class M, class... VarArgs>
	static MethodBind *bind_method_flags(uint32_t p_flags, const MethodDefinition &p_definition, M p_method, VarArgs... p_args) {
		return _bind_method_flags(p_flags, p_definition, p_method, p_args...);
	}

	// A method of T that takes its arguments whole (see MethodBindVarArg).
	template <class T>
	static MethodBind *bind_vararg_method(uint32_t p_flags, const StringName &p_name, Variant (T::*p_method)(const Variant **, int, Variant::CallError &), const MethodInfo &p_info = MethodInfo(), const Vector<Variant> &p_default_args = Vector<Variant>(), bool p_return_nil_is_variant = true) {
		GLOBAL_LOCK_FUNCTION;
		MethodBind *bind = make_vararg_method_bind(p_method, p_info, p_return_nil_is_variant);
		ERR_FAIL_COND_V(!bind, nullptr);
		bind->set_name(p_name);
		bind->set_default_arguments(p_default_args);
		bind->set_hint_flags(p_flags);

		StringName instance_type = bind->instance_class_name();
		RWLockWrite write_lock(lock);
		ClassInfo *type = classes.getptr(instance_type);
		if (!type) {
			memdelete(bind);
			ERR_FAIL_COND_V(!type, nullptr);
		}
		if (type->method_map.has(p_name)) {
			memdelete(bind);
			ERR_FAIL_V_MSG(nullptr, "Method already bound: " + instance_type + "::" + p_name + ".");
		}
		type->method_map[p_name] = bind;
		type->method_order.push_back(p_name);
		return bind;
	}

	static MethodBind *get_method(const StringName &p_class, const StringName &p_name);
	static uint32_t get_method_table_version() { return method_table_version.get(); }
	static bool has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance = false);
	// A class's virtual methods, then its bound methods, then its parent's.
	static void get_method_list(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance = false, bool p_exclude_from_properties = false);
	static void set_method_flags(const StringName &p_class, const StringName &p_method, int p_flags);
	static void add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual = true);
	static void get_virtual_methods(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance = false);

	// --- integer constants and enumerations ---

	static void bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant);
	static void get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance = false);
	static int get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success = nullptr);
	static StringName get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false);
	static void get_enum_list(const StringName &p_class, List<StringName> *p_enums, bool p_no_inheritance = false);
	static void get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName> *p_constants, bool p_no_inheritance = false);
	static bool has_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false);

	// --- signals ---

	static void add_signal(const StringName &p_class, const MethodInfo &p_signal);
	static bool has_signal(const StringName &p_class, const StringName &p_signal);
	static bool get_signal(const StringName &p_class, const StringName &p_signal, MethodInfo *r_signal = nullptr);
	static void get_signal_list(const StringName &p_class, List<MethodInfo> *p_signals, bool p_no_inheritance = false);

	// --- properties ---

	static void add_property_group(const StringName &p_class, const String &p_name, const String &p_prefix = "");
	static void add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	// The class's entries before its parent's; with a validator, adjusted
	// copies.
	static void get_property_list(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance = false, const Object *p_validator = nullptr);
	// True when the registry knows the property (r_valid then tells whether
	// the setter ran without a call error); false leaves r_valid untouched.
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid = nullptr);
	// True when the registry knows the property or a constant of that name.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);
	static int get_property_index(const StringName &p_class, const StringName &p_property, bool *r_is_valid = nullptr);
	static Variant::Type get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid = nullptr);
	static StringName get_property_setter(const StringName &p_class, const StringName &p_property);
	static StringName get_property_getter(const StringName &p_class, const StringName &p_property);
	static bool has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance = false);

	static void set_property_default_value(const StringName &p_class, const StringName &p_name, const Variant &p_default);
	// Computed once per class from a fresh instance (or the class's engine
	// singleton), then cached.
	static Variant class_get_default_property_value(const StringName &p_class, const StringName &p_property, bool *r_valid = nullptr);

	// --- API hash ---

	static uint64_t get_api_hash(APIType p_api);

private:
	template <class M, class... VarArgs>
	static MethodBind *_bind_method_flags(uint32_t p_flags, const MethodDefinition &p_definition, M p_method, VarArgs... p_args) {
		// One extra slot keeps the arrays non-empty when there are no
		// defaults.
		Variant args[sizeof...(p_args) + 1] = { Variant(p_args)..., Variant() };
		const Variant *argptrs[sizeof...(p_args) + 1];
		for (uint32_t i = 0; i < sizeof...(p_args) + 1; i++) {
			argptrs[i] = &args[i];
		}
		MethodBind *bind = make_method_bind(p_method);
		return bind_methodfi(p_flags, bind, p_definition, argptrs, int(sizeof...(p_args)));
	}
};

// The enumeration name an enumeration constant is filed under: the name
// that VARIANT_ENUM_CAST gave its type.
template <class E>
inline StringName _constant_enum_name(E) {
	static_assert(std::is_enum<E>::value, "an enumeration constant");
	return GetTypeInfo<E>::get_class_info().class_name;
}

// Registration shorthands for a class's _bind_methods.
#define BIND_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_static(), StringName(), #m_constant, m_constant);

#define BIND_ENUM_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_static(), _constant_enum_name(m_constant), #m_constant, m_constant);

#define ADD_SIGNAL(m_signal) ClassDB::add_signal(get_class_static(), m_signal)
#define ADD_PROPERTY(m_property, m_setter, m_getter) ClassDB::add_property(get_class_static(), m_property, StringName(m_setter), StringName(m_getter))
#define ADD_PROPERTYI(m_property, m_setter, m_getter, m_index) ClassDB::add_property(get_class_static(), m_property, StringName(m_setter), StringName(m_getter), m_index)
#define ADD_GROUP(m_name, m_prefix) ClassDB::add_property_group(get_class_static(), m_name, m_prefix)

#endif // CLASS_DB_H
