#ifndef METHOD_BIND_GEN_H
#define METHOD_BIND_GEN_H

// The typed bind family: one class per native signature, for 0 to 13
// arguments, named "MethodBind" + the argument count + "R" when the method
// returns a value + "C" when it is const (MethodBind1RC<bool, const String &>,
// MethodBind2<int, bool>, MethodBind0). A class is shared by every method of
// that signature, whatever class declares it; each bind object carries the
// declaring class's name and the member-function pointer.
//
// Included by core/method_bind.h; include that instead.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/method_bind.h"
#include "core/method_bind_ext.gen.h"
#include "core/method_ptrcall.h"
#include "core/reference.h"

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

// --- Variant to native and back, for checked calls ---

// Converts an argument Variant to the parameter's native type by Variant's
// own conversions.
template <class T, class = void>
struct VariantCaster {
	_FORCE_INLINE_ static T cast(const Variant &p_variant) { return p_variant; }
};

template <>
struct VariantCaster<Variant> {
	_FORCE_INLINE_ static const Variant &cast(const Variant &p_variant) { return p_variant; }
};

template <class E>
struct VariantCaster<E, std::enable_if_t<std::is_enum<E>::value>> {
	static_assert(EnumHasFixedType<E>::value, "a bound enumeration needs a fixed underlying type (enum E : int)");
	_FORCE_INLINE_ static E cast(const Variant &p_variant) { return E(int64_t(p_variant)); }
};

template <class T>
struct VariantCaster<T *, std::enable_if_t<std::is_base_of<Object, std::remove_cv_t<T>>::value>> {
	_FORCE_INLINE_ static T *cast(const Variant &p_variant) {
		return Object::cast_to<std::remove_cv_t<T>>(p_variant.operator Object *());
	}
};

template <>
struct VariantCaster<Object *> {
	_FORCE_INLINE_ static Object *cast(const Variant &p_variant) { return p_variant.operator Object *(); }
};

template <>
struct VariantCaster<const Object *> {
	_FORCE_INLINE_ static const Object *cast(const Variant &p_variant) { return p_variant.operator Object *(); }
};

template <class T>
struct VariantCaster<Ref<T>> {
	_FORCE_INLINE_ static Ref<T> cast(const Variant &p_variant) { return Ref<T>(p_variant.operator RefPtr()); }
};

template <class T>
using VariantCasterOf = VariantCaster<std::remove_cv_t<std::remove_reference_t<T>>>;

// Wraps a native result as a Variant.
template <class T, class = void>
struct VariantReturn {
	_FORCE_INLINE_ static Variant make(const T &p_value) { return Variant(p_value); }
};

template <class E>
struct VariantReturn<E, std::enable_if_t<std::is_enum<E>::value>> {
	_FORCE_INLINE_ static Variant make(E p_value) { return Variant(int64_t(p_value)); }
};

template <class T>
struct VariantReturn<T *, std::enable_if_t<std::is_base_of<Object, std::remove_cv_t<T>>::value>> {
	_FORCE_INLINE_ static Variant make(T *p_value) { return Variant(static_cast<const Object *>(p_value)); }
};

template <class T>
struct VariantReturn<Ref<T>> {
	_FORCE_INLINE_ static Variant make(const Ref<T> &p_value) { return Variant(RefPtr(p_value)); }
};

template <class T>
using VariantReturnOf = VariantReturn<std::remove_cv_t<std::remove_reference_t<T>>>;

// --- the member-function pointer, class erased ---

// Room for a pointer to a member function of any class (two words in the
// ABIs we build for); the bind keeps it as bytes beside a thunk that knows
// the class.
struct MethodPointer {
	alignas(void *) unsigned char bytes[2 * sizeof(void *)] = {};
};

template <class M>
_FORCE_INLINE_ void _method_pointer_store(MethodPointer &r_to, M p_method) {
	static_assert(sizeof(M) <= sizeof(MethodPointer::bytes), "member-function pointer too large");
	memcpy(r_to.bytes, &p_method, sizeof(M));
}

template <class M>
_FORCE_INLINE_ M _method_pointer_load(const MethodPointer &p_from) {
	M m;
	memcpy(&m, p_from.bytes, sizeof(M));
	return m;
}

// Reports a call on no object for binds of up to five arguments (the larger
// ones report from core/method_bind_ext.gen.h).
struct MethodBindGen {
	static Variant call(Object *instance) {
		ERR_FAIL_COND_V(!instance, Variant());
		return Variant();
	}
};

// --- the one pattern behind the family ---

template <bool C, class R, class... P>
class MethodBindTyped : public MethodBind {
public:
	static constexpr int ARGUMENT_COUNT = int(sizeof...(P));
	static constexpr bool RETURNS = !std::is_void<R>::value;

	// Calls the stored member pointer on the object, cast to the class that
	// declares the method.
	typedef R (*Invoker)(Object *, const MethodPointer &, P...);

protected:
	StringName instance_class;
	MethodPointer method;
	Invoker invoker = nullptr;

private:
	template <size_t... I>
	_FORCE_INLINE_ Variant _call(Object *p_object, const Variant **p_args, int p_arg_count, std::index_sequence<I...>) {
		// Supplied arguments first, then the defaults of the missing ones.
		if constexpr (RETURNS) {
			return VariantReturnOf<R>::make(invoker(p_object, method, VariantCasterOf<P>::cast(int(I) < p_arg_count ? *p_args[I] : _get_default_or_nil(int(I)))...));
		} else {
			invoker(p_object, method, VariantCasterOf<P>::cast(int(I) < p_arg_count ? *p_args[I] : _get_default_or_nil(int(I)))...);
			return Variant();
		}
	}

	template <size_t... I>
	_FORCE_INLINE_ void _ptrcall(Object *p_object, const void **p_args, void *r_ret, std::index_sequence<I...>) {
		if constexpr (RETURNS) {
			PtrToArgOf<R>::encode(invoker(p_object, method, PtrToArgOf<P>::convert(p_args[I])...), r_ret);
		} else {
			invoker(p_object, method, PtrToArgOf<P>::convert(p_args[I])...);
		}
	}

public:
	virtual Variant::Type argument_type_at(int p_arg) const override {
		if (p_arg == -1) {
			if constexpr (RETURNS) {
				return GetTypeInfoOf<R>::VARIANT_TYPE;
			} else {
				return Variant::NIL;
			}
		}
		if constexpr (ARGUMENT_COUNT > 0) {
			static constexpr Variant::Type types[] = { GetTypeInfoOf<P>::VARIANT_TYPE... };
			if (p_arg >= 0 && p_arg < ARGUMENT_COUNT) {
				return types[p_arg];
			}
		}
		return Variant::NIL;
	}

	virtual PropertyInfo argument_info_at(int p_arg) const override {
		if (p_arg == -1) {
			if constexpr (RETURNS) {
				return GetTypeInfoOf<R>::get_class_info();
			} else {
				return PropertyInfo();
			}
		}
		if constexpr (ARGUMENT_COUNT > 0) {
			static PropertyInfo (*const infos[])() = { &GetTypeInfoOf<P>::get_class_info... };
			if (p_arg >= 0 && p_arg < ARGUMENT_COUNT) {
				return infos[p_arg]();
			}
		}
		return PropertyInfo();
	}

	virtual ArgumentMetadata argument_metadata_at(int p_arg) const override {
		if (p_arg == -1) {
			if constexpr (RETURNS) {
				return GetTypeInfoOf<R>::METADATA;
			} else {
				return META_NONE;
			}
		}
		if constexpr (ARGUMENT_COUNT > 0) {
			static constexpr ArgumentMetadata metas[] = { GetTypeInfoOf<P>::METADATA... };
			if (p_arg >= 0 && p_arg < ARGUMENT_COUNT) {
				return metas[p_arg];
			}
		}
		return META_NONE;
	}

	virtual String instance_class_name() const override {
		return instance_class;
	}

	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		if (unlikely(!p_object)) {
			// Reported as a failure, so that no caller takes the NIL for a
			// result. The line names the header of the family member's size.
			r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
			if constexpr (ARGUMENT_COUNT <= 5) {
				return MethodBindGen::call(p_object);
			} else {
				return MethodBindExtGen::call(p_object);
			}
		}

		if (unlikely(p_arg_count > get_argument_count())) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			r_error.argument = get_argument_count();
			return Variant();
		}
		if (unlikely(p_arg_count < get_argument_count() - get_default_argument_count())) {
			r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
			r_error.argument = get_argument_count() - get_default_argument_count();
			return Variant();
		}
		// Only supplied arguments are checked; the first failure is reported.
		// Equal types and Variant parameters always pass, without the call.
		for (int i = 0; i < p_arg_count; i++) {
			Variant::Type expected = get_argument_type(i);
			Variant::Type given = p_args[i]->get_type();
			if (given != expected && expected != Variant::NIL && !Variant::can_convert_strict(given, expected)) {
				r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = i;
				r_error.expected = expected;
				return Variant();
			}
		}

		return _call(p_object, p_args, p_arg_count, std::index_sequence_for<P...>{});
	}

	virtual void ptrcall(Object *p_object, const void **p_args, void *r_ret) override {
		_ptrcall(p_object, p_args, r_ret, std::index_sequence_for<P...>{});
	}

	// Set once by make_method_bind.
	void _set_method(const StringName &p_instance_class, const MethodPointer &p_method, Invoker p_invoker) {
		instance_class = p_instance_class;
		method = p_method;
		invoker = p_invoker;
	}

	MethodBindTyped() {
		_set_const(C);
		_generate_argument_types(ARGUMENT_COUNT);
		if constexpr (RETURNS) {
			_set_returns(true);
		}
	}
};

// --- the named members of the family ---

// MethodBind0 and MethodBind0C take nothing and return nothing.
class MethodBind0 : public MethodBindTyped<false, void> {};
class MethodBind0C : public MethodBindTyped<true, void> {};
template <class R>
class MethodBind0R : public MethodBindTyped<false, R> {};
template <class R>
class MethodBind0RC : public MethodBindTyped<true, R> {};

template <size_t N, bool C, bool R>
struct MethodBindClass;

template <>
struct MethodBindClass<0, false, false> {
	template <class R>
	using type = MethodBind0;
};
template <>
struct MethodBindClass<0, true, false> {
	template <class R>
	using type = MethodBind0C;
};
template <>
struct MethodBindClass<0, false, true> {
	template <class R>
	using type = MethodBind0R<R>;
};
template <>
struct MethodBindClass<0, true, true> {
	template <class R>
	using type = MethodBind0RC<R>;
};

#define QN_METHOD_BIND_FAMILY(m_n)                                        \
	template <class... P>                                                 \
	class MethodBind##m_n : public MethodBindTyped<false, void, P...> {   \
		static_assert(sizeof...(P) == m_n, "argument count");             \
	};                                                                    \
	template <class... P>                                                 \
	class MethodBind##m_n##C : public MethodBindTyped<true, void, P...> { \
		static_assert(sizeof...(P) == m_n, "argument count");             \
	};                                                                    \
	template <class R, class... P>                                        \
	class MethodBind##m_n##R : public MethodBindTyped<false, R, P...> {   \
		static_assert(sizeof...(P) == m_n, "argument count");             \
	};                                                                    \
	template <class R, class... P>                                        \
	class MethodBind##m_n##RC : public MethodBindTyped<true, R, P...> {   \
		static_assert(sizeof...(P) == m_n, "argument count");             \
	};                                                                    \
	template <>                                                           \
	struct MethodBindClass<m_n, false, false> {                           \
		template <class R, class... P>                                    \
		using type = MethodBind##m_n<P...>;                               \
	};                                                                    \
	template <>                                                           \
	struct MethodBindClass<m_n, true, false> {                            \
		template <class R, class... P>                                    \
		using type = MethodBind##m_n##C<P...>;                            \
	};                                                                    \
	template <>                                                           \
	struct MethodBindClass<m_n, false, true> {                            \
		template <class R, class... P>                                    \
		using type = MethodBind##m_n##R<R, P...>;                         \
	};                                                                    \
	template <>                                                           \
	struct MethodBindClass<m_n, true, true> {                             \
		template <class R, class... P>                                    \
		using type = MethodBind##m_n##RC<R, P...>;                        \
	};

QN_METHOD_BIND_FAMILY(1)
QN_METHOD_BIND_FAMILY(2)
QN_METHOD_BIND_FAMILY(3)
QN_METHOD_BIND_FAMILY(4)
QN_METHOD_BIND_FAMILY(5)
QN_METHOD_BIND_FAMILY(6)
QN_METHOD_BIND_FAMILY(7)
QN_METHOD_BIND_FAMILY(8)
QN_METHOD_BIND_FAMILY(9)
QN_METHOD_BIND_FAMILY(10)
QN_METHOD_BIND_FAMILY(11)
QN_METHOD_BIND_FAMILY(12)
QN_METHOD_BIND_FAMILY(13)

#undef QN_METHOD_BIND_FAMILY

// --- creation ---

template <class T, class M, bool C, class R, class... P>
struct _MethodBindInvoke {
	static R invoke(Object *p_object, const MethodPointer &p_method, P... p_args) {
		M m = _method_pointer_load<M>(p_method);
		if constexpr (C) {
			return (static_cast<const T *>(p_object)->*m)(std::forward<P>(p_args)...);
		} else {
			return (static_cast<T *>(p_object)->*m)(std::forward<P>(p_args)...);
		}
	}
};

template <class T, bool C, class M, class R, class... P>
MethodBind *_make_method_bind(M p_method) {
	static_assert(std::is_base_of<Object, T>::value, "methods of classes derived from Object only");
	static_assert(sizeof...(P) <= 13, "at most 13 arguments");
	typedef typename MethodBindClass<sizeof...(P), C, !std::is_void<R>::value>::template type<R, P...> Bind;
	Bind *bind = memnew(Bind);
	if (!bind) {
		return nullptr; // The allocator reported it.
	}
	MethodPointer mp;
	_method_pointer_store(mp, p_method);
	bind->_set_method(StringName(T::get_class_static()), mp, &_MethodBindInvoke<T, M, C, R, P...>::invoke);
	return bind;
}

// A new bind for a member function of T (T is the class that declares it).
// Ownership passes to the caller, normally the class registry.
template <class T, class R, class... P>
MethodBind *make_method_bind(R (T::*p_method)(P...)) {
	return _make_method_bind<T, false, decltype(p_method), R, P...>(p_method);
}

template <class T, class R, class... P>
MethodBind *make_method_bind(R (T::*p_method)(P...) const) {
	return _make_method_bind<T, true, decltype(p_method), R, P...>(p_method);
}

template <class T, class R, class... P>
MethodBind *make_method_bind(R (T::*p_method)(P...) noexcept) {
	return _make_method_bind<T, false, decltype(p_method), R, P...>(p_method);
}

template <class T, class R, class... P>
MethodBind *make_method_bind(R (T::*p_method)(P...) const noexcept) {
	return _make_method_bind<T, true, decltype(p_method), R, P...>(p_method);
}

#endif // METHOD_BIND_GEN_H
