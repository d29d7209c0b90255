#ifndef VARIANT_CALL_H
#define VARIANT_CALL_H

// The built-in method, constructor and constant tables of the value types,
// and the registration API that fills them.
//
// How a type group fills its part (core/variant_call_<group>.cpp):
// - Define one function `void register_variant_<group>_methods()`, declare it
//   in the "type groups" block at the end of this file and call it in the
//   "type groups" block of `register_variant_methods` (core/variant_call.cpp):
//   two one-line edits. core/variant_call_containers.cpp is the example.
// - Methods: `_VariantCall::add_method_record(is_const, Variant::ARRAY,
//   Variant::INT, true, "find", thunk, varray(0), { "what", Variant::NIL },
//   { "from", Variant::INT })` registers `find` on ARRAY as const, returning
//   an INT, with arguments what (any type) and from (int, default 0; defaults
//   belong to the last arguments). A method without a result passes
//   `Variant::NIL, false`; one returning any value `Variant::NIL, true`.
// - A thunk is a `BuiltinMethodFunc` (result, self, argument pointers). When
//   the method is the value type's member of the same shape, take
//   `_VariantCall::call_method<&Array::find>` (stores the result) or
//   `_VariantCall::call_method_void<&Array::sort>` (stores nothing); they
//   convert each argument with Variant's conversion to the parameter type.
//   Otherwise write a static function and read the payload of self with
//   `_VariantCall::self<T>(p_self)`.
// - Constructors: `_VariantCall::add_constructor_record(thunk, Variant::QUAT,
//   "axis", Variant::VECTOR3, "angle", Variant::REAL)`; the thunk is a
//   `BuiltinConstructorFunc` (result, argument pointers).
// - Constants: `_VariantCall::add_int_constant(Variant::VECTOR3, "AXIS_X", 0)`
//   and `_VariantCall::add_variant_constant(Variant::VECTOR3, "ZERO",
//   Vector3())`; both keep the registration order for listing.
// Names given as C strings are interned from static text.

#include "core/list.h"
#include "core/map.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

#include <type_traits>
#include <utility>

// Converts an argument to a thunk's parameter type with Variant's own
// conversion; a Variant parameter takes the argument as it is.
template <class P>
struct VariantCallArg {
	typedef std::remove_cv_t<std::remove_reference_t<P>> Decayed;
	static _FORCE_INLINE_ Decayed cast(const Variant &p_arg) { return p_arg.operator Decayed(); }
};

template <>
struct VariantCallArg<const Variant &> {
	static _FORCE_INLINE_ const Variant &cast(const Variant &p_arg) { return p_arg; }
};

template <>
struct VariantCallArg<Variant> {
	static _FORCE_INLINE_ const Variant &cast(const Variant &p_arg) { return p_arg; }
};

template <class M>
struct VariantCallMember;

struct _VariantCall {
	// The result to assign, the value the method is called on, and exactly
	// argument_count argument pointers (defaults already filled in).
	typedef void (*BuiltinMethodFunc)(Variant &r_ret, Variant &p_self, const Variant **p_args);
	typedef void (*BuiltinConstructorFunc)(Variant &r_ret, const Variant **p_args);

	// One method argument at registration; an empty name ends the list.
	struct ArgSpec {
		StringName name;
		Variant::Type type = Variant::NIL;

		ArgSpec() {}
		ArgSpec(const char *p_name, Variant::Type p_type);
		ArgSpec(const StringName &p_name, Variant::Type p_type) :
				name(p_name), type(p_type) {}
	};

	struct BuiltinMethodRecord {
		int32_t argument_count = 0;
		// The defaults of the last default_arguments.size() arguments.
		Vector<Variant> default_arguments;
		Vector<Variant::Type> argument_types; // NIL: any value.
		Vector<StringName> argument_names;
		Variant::Type result_type = Variant::NIL; // NIL with has_result: any value.
		bool is_const = false;
		bool has_result = false;
		BuiltinMethodFunc function = nullptr;
	};

	struct TypeMethods {
		// Keyed by interned-name identity: a lookup compares no text.
		Map<StringName, BuiltinMethodRecord> methods;
	};

	struct BuiltinConstructorRecord {
		int32_t argument_count = 0;
		Vector<Variant::Type> argument_types;
		Vector<String> argument_names;
		BuiltinConstructorFunc function = nullptr;
	};

	struct TypeConstants {
		Map<StringName, int32_t> int_values;
		List<StringName> int_names_in_order; // Registration order, repeats kept.
		Map<StringName, Variant> variant_values;
		List<StringName> variant_names_in_order;
	};

	// Each an array of Variant::VARIANT_MAX elements indexed by type, null
	// outside registration.
	static TypeMethods *type_funcs;
	static List<BuiltinConstructorRecord> *construct_funcs;
	static TypeConstants *constant_data;

	// A later registration of the same name on one type replaces the record.
	static void add_method_record(bool p_const, Variant::Type p_type, Variant::Type p_result_type, bool p_has_result, const StringName &p_name, BuiltinMethodFunc p_func, const Vector<Variant> &p_defaults,
			const ArgSpec &p_arg1 = ArgSpec(), const ArgSpec &p_arg2 = ArgSpec(), const ArgSpec &p_arg3 = ArgSpec(), const ArgSpec &p_arg4 = ArgSpec(), const ArgSpec &p_arg5 = ArgSpec());
	static void add_method_record(bool p_const, Variant::Type p_type, Variant::Type p_result_type, bool p_has_result, const char *p_name, BuiltinMethodFunc p_func, const Vector<Variant> &p_defaults,
			const ArgSpec &p_arg1 = ArgSpec(), const ArgSpec &p_arg2 = ArgSpec(), const ArgSpec &p_arg3 = ArgSpec(), const ArgSpec &p_arg4 = ArgSpec(), const ArgSpec &p_arg5 = ArgSpec());

	// Appended behind the type's earlier constructors: construction takes
	// the first record with the wanted argument count.
	static void add_constructor_record(BuiltinConstructorFunc p_func, Variant::Type p_type,
			const String &p_name1 = "", Variant::Type p_type1 = Variant::NIL,
			const String &p_name2 = "", Variant::Type p_type2 = Variant::NIL,
			const String &p_name3 = "", Variant::Type p_type3 = Variant::NIL,
			const String &p_name4 = "", Variant::Type p_type4 = Variant::NIL);

	// A repeated name keeps the last value and is listed again.
	static void add_int_constant(int p_type, const StringName &p_name, int32_t p_value);
	static void add_int_constant(int p_type, const char *p_name, int32_t p_value);
	static void add_variant_constant(int p_type, const StringName &p_name, const Variant &p_value);
	static void add_variant_constant(int p_type, const char *p_name, const Variant &p_value);

	// The payload of a value of type T, for reading and changing in place.
	// The caller knows the type: thunks run only on values of their table's
	// type.
	template <class T>
	static _FORCE_INLINE_ T &self(Variant &p_v) { return *reinterpret_cast<T *>(&p_v._data._mem[0]); }

	// Thunks made from a member function of the payload type.
	template <auto M>
	static void call_method(Variant &r_ret, Variant &p_self, const Variant **p_args) {
		VariantCallMember<decltype(M)>::template invoke<M, true>(r_ret, p_self, p_args);
	}
	template <auto M>
	static void call_method_void(Variant &r_ret, Variant &p_self, const Variant **p_args) {
		VariantCallMember<decltype(M)>::template invoke<M, false>(r_ret, p_self, p_args);
	}
};

// The four math types that a value keeps in a block of its own.
template <>
_FORCE_INLINE_ Transform2D &_VariantCall::self<Transform2D>(Variant &p_v) { return *p_v._data._transform2d; }
template <>
_FORCE_INLINE_ ::AABB &_VariantCall::self<::AABB>(Variant &p_v) { return *p_v._data._aabb; }
template <>
_FORCE_INLINE_ Basis &_VariantCall::self<Basis>(Variant &p_v) { return *p_v._data._basis; }
template <>
_FORCE_INLINE_ Transform &_VariantCall::self<Transform>(Variant &p_v) { return *p_v._data._transform; }

template <class T, class R, class... P>
struct VariantCallMemberBase {
	template <auto M, bool STORE, size_t... I>
	static _FORCE_INLINE_ void _invoke(Variant &r_ret, Variant &p_self, const Variant **p_args, std::index_sequence<I...>) {
		T &value = _VariantCall::self<T>(p_self);
		if constexpr (STORE) {
			static_assert(!std::is_void<R>::value, "call_method needs a result: use call_method_void");
			r_ret = Variant((value.*M)(VariantCallArg<P>::cast(*p_args[I])...));
		} else {
			(void)r_ret;
			(value.*M)(VariantCallArg<P>::cast(*p_args[I])...);
		}
	}
	template <auto M, bool STORE>
	static _FORCE_INLINE_ void invoke(Variant &r_ret, Variant &p_self, const Variant **p_args) {
		(void)p_args;
		_invoke<M, STORE>(r_ret, p_self, p_args, std::index_sequence_for<P...>());
	}
};

template <class T, class R, class... P>
struct VariantCallMember<R (T::*)(P...)> : VariantCallMemberBase<T, R, P...> {};
template <class T, class R, class... P>
struct VariantCallMember<R (T::*)(P...) const> : VariantCallMemberBase<T, R, P...> {};

// Creates and fills the three tables (once: a second call does nothing).
void register_variant_methods();
// Frees them; calls and queries afterwards find nothing.
void unregister_variant_methods();

// --- type groups ---
void register_variant_string_methods(); // core/variant_call_string.cpp: String
void register_variant_math_methods(); // core/variant_call_math.cpp: Vector2, Rect2, Vector3, Plane, Quat, Color, RID, NodePath
void register_variant_container_methods(); // core/variant_call_containers.cpp: Dictionary, Array
void register_variant_pool_methods(); // core/variant_call_pool.cpp: the seven pool arrays
void register_variant_transform_methods(); // core/variant_call_transforms.cpp: AABB, Transform2D, Basis, Transform
void register_variant_construct_methods(); // core/variant_call_construct.cpp: constructors, constants
// Fills the process-wide name-to-colour map once; later calls add nothing.
void fill_named_color_table();

#endif // VARIANT_CALL_H
