#ifndef METHOD_BIND_H
#define METHOD_BIND_H

#include "core/error_macros.h"
#include "core/object.h"
#include "core/os/memory.h"
#include "core/property_info.h"
#include "core/string_name.h"
#include "core/type_info.h"
#include "core/variant.h"
#include "core/vector.h"

#include <type_traits>

// A method's name and the names of its arguments, as a class's registration
// code writes them with D_METHOD.
struct MethodDefinition {
	StringName name;
	Vector<StringName> argument_names;

	MethodDefinition() {}
	MethodDefinition(const char *p_name)
	    : name(p_name) {}
	MethodDefinition(const StringName &p_name)
	    : name(p_name) {}
};

// The texts must have static storage: the names are interned without
// copying them. Up to 13 argument names.
template <class... A>
MethodDefinition D_METHOD(const char *p_name, A... p_argument_names) {
	static_assert(sizeof...(A) <= 13, "D_METHOD takes at most 13 argument names");
	static_assert((std::is_convertible<A, const char *>::value && ...), "D_METHOD takes argument names as 8-bit text");
	MethodDefinition md;
	md.name = StaticCString::create(p_name);
	(md.argument_names.push_back(StringName(StaticCString::create(p_argument_names))), ...);
	return md;
}

// One native method as the object model sees it: a type-erased record that
// knows the method's name, arguments, defaults and types, and calls it on an
// object with checked Variant arguments (call) or with raw typed values
// (ptrcall). Binds are built during class registration and only read
// afterwards; they take no lock.
class MethodBind {
	int method_id;
	uint32_t hint_flags = METHOD_FLAGS_DEFAULT;
	StringName name;
	// Last argument first: entry 0 is the default of the last argument.
	Vector<Variant> default_arguments;
	int default_argument_count = 0;
	int argument_count = 0;
	bool _const = false;
	bool _returns = false;

protected:
	// argument_count + 1 entries: the return type (NIL for none), then the
	// type of each argument.
	Variant::Type *argument_types = nullptr;
	Vector<StringName> argument_names;

	void _set_const(bool p_const) { _const = p_const; }
	void _set_returns(bool p_returns) { _returns = p_returns; }
	// Sets the argument count and fills the type table from argument_type_at.
	void _generate_argument_types(int p_count);

	// The value that stands for argument p_arg when the caller leaves it
	// out: its default, or NIL when it has none.
	_FORCE_INLINE_ const Variant &_get_default_or_nil(int p_arg) const {
		int idx = argument_count - 1 - p_arg;
		if (idx < 0 || idx >= default_argument_count) {
			return _nil;
		}
		return default_arguments[idx];
	}

	static const Variant _nil;

public:
	// The table answers; -1 is the return value. Out-of-range indexes
	// answer NIL, the default PropertyInfo and META_NONE.
	virtual Variant::Type argument_type_at(int p_arg) const = 0;
	virtual PropertyInfo argument_info_at(int p_arg) const = 0;
	virtual ArgumentMetadata argument_metadata_at(int p_arg) const = 0;
	// The name of the class that declares the method; empty when not set.
	virtual String instance_class_name() const = 0;
	// Checks the argument count and types, fills missing trailing arguments
	// from the defaults, converts and calls. Call errors are only reported
	// through r_error; printing them is the caller's business.
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) = 0;
	// No checks and no defaults: each argument pointer designates a value of
	// the parameter's raw form (core/method_ptrcall.h); the result is written
	// through r_ret.
	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) = 0;
	virtual bool takes_varargs() const { return false; }

	_FORCE_INLINE_ const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }

	_FORCE_INLINE_ int get_argument_count() const { return argument_count; }
	_FORCE_INLINE_ int get_default_argument_count() const { return default_argument_count; }
	_FORCE_INLINE_ uint32_t get_hint_flags() const { return hint_flags; }
	void set_hint_flags(uint32_t p_hint_flags) { hint_flags = p_hint_flags; }
	_FORCE_INLINE_ bool is_const() const { return _const; }
	_FORCE_INLINE_ bool has_return() const { return _returns; }
	_FORCE_INLINE_ int get_method_id() const { return method_id; }

	_FORCE_INLINE_ Variant::Type get_argument_type(int p_argument) const {
		ERR_FAIL_COND_V(p_argument < -1 || p_argument > argument_count, Variant::NIL);
		// The table has argument_count + 1 entries, so the last argument is
		// argument_count - 1; never read past it.
		ERR_FAIL_COND_V(p_argument == argument_count, Variant::NIL);
		if (unlikely(!argument_types)) {
			return Variant::NIL; // The table could not be allocated.
		}
		return argument_types[p_argument + 1];
	}

	// The description of argument p_argument, named after argument_names or
	// "arg" followed by the index.
	PropertyInfo get_argument_info(int p_argument) const;
	PropertyInfo get_return_info() const;

	void set_argument_names(const Vector<StringName> &p_names) { argument_names = p_names; }
	Vector<StringName> get_argument_names() const { return argument_names; }

	// Last argument first, as the class registry builds them.
	void set_default_arguments(const Vector<Variant> &p_defargs);
	_FORCE_INLINE_ const Vector<Variant> &get_default_arguments() const { return default_arguments; }
	// The default of argument p_arg; NIL when it has none.
	Variant get_default_argument(int p_arg) const { return _get_default_or_nil(p_arg); }
	_FORCE_INLINE_ bool has_default_argument(int p_arg) const {
		int idx = argument_count - 1 - p_arg;
		return idx >= 0 && idx < default_argument_count;
	}

	MethodBind();
	virtual ~MethodBind();

	MethodBind(const MethodBind &) = delete;
	MethodBind &operator=(const MethodBind &) = delete;
};

// Binds a method of T that takes the argument array whole: (argument
// pointers, count, error record) returning a Variant. It checks nothing: the
// target method reports its own call errors. Described by a MethodInfo.
template <class T>
class MethodBindVarArg : public MethodBind {
public:
	typedef Variant (T::*NativeCall)(const Variant **, int, Variant::CallError &);

protected:
	NativeCall native_call = nullptr;
	MethodInfo signature;

public:
	virtual PropertyInfo argument_info_at(int p_arg) const override {
		if (p_arg < 0) {
			return signature.return_info;
		} else if (p_arg < signature.arguments.size()) {
			return signature.arguments[p_arg];
		} else {
			return PropertyInfo(Variant::NIL, "arg_" + itos(p_arg), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY);
		}
	}

	virtual Variant::Type argument_type_at(int p_arg) const override {
		return argument_info_at(p_arg).type;
	}

	virtual ArgumentMetadata argument_metadata_at(int p_arg) const override {
		return META_NONE;
	}

	virtual String instance_class_name() const override {
		return T::get_class_static();
	}

	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		// A call on no object would crash in the member call: refuse it the
		// way the typed binds do.
		r_error.error = Variant::CallError::CALL_OK;
		Object *instance = p_object;
		if (unlikely(!instance)) {
			r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
		}
		ERR_FAIL_COND_V(!instance, Variant());
		return (static_cast<T *>(instance)->*native_call)(p_args, p_arg_count, r_error);
	}

	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) override {
		ERR_FAIL();
	}

	virtual bool takes_varargs() const override { return true; }

	void set_method(NativeCall p_method) { native_call = p_method; }

	// Takes the argument count, types and names from p_info; with
	// p_return_nil_is_variant a NIL return type means any value.
	void set_signature(const MethodInfo &p_info, bool p_return_nil_is_variant = true) {
		signature = p_info;
		if (p_return_nil_is_variant) {
			signature.return_info.usage |= PROPERTY_USAGE_NIL_MEANS_ANY;
		}
		_generate_argument_types(p_info.arguments.size());
		if (p_info.arguments.size()) {
			Vector<StringName> names;
			names.resize(p_info.arguments.size());
			int i = 0;
			for (const List<PropertyInfo>::Element *E = p_info.arguments.front(); E; E = E->next()) {
				names.write[i++] = E->get().name;
			}
			set_argument_names(names);
		}
	}

	MethodBindVarArg() {
		_set_returns(true);
	}
};

// Ownership of the new bind passes to the caller (normally the class
// registry).
template <class T>
MethodBind *make_vararg_method_bind(Variant (T::*p_method)(const Variant **, int, Variant::CallError &), const MethodInfo &p_info, bool p_return_nil_is_variant = true) {
	MethodBindVarArg<T> *bind = memnew(MethodBindVarArg<T>);
	if (!bind) {
		return nullptr; // The allocator reported it.
	}
	bind->set_method(p_method);
	bind->set_signature(p_info, p_return_nil_is_variant);
	return bind;
}

#include "core/method_bind.gen.h"

#endif // METHOD_BIND_H
