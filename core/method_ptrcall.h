#ifndef METHOD_PTRCALL_H
#define METHOD_PTRCALL_H

#include "core/array.h"
#include "core/reference.h"
#include "core/variant.h"

#include <cstring>
#include <type_traits>

// The raw forms of arguments and results of pointer calls, for callers that
// already hold typed values. convert reads an argument from the pointer that
// the caller passes for it; encode writes a result through the result
// pointer. Nothing is checked: the caller guarantees the forms.
//
// Forms: bool is one byte; every integer type a 64-bit signed slot (results
// sign- or zero-extended); enumerations a 32-bit signed integer; float and
// double a 64-bit double; object pointers are passed as the argument pointer
// itself and stored as a pointer; counted handles likewise take the object
// pointer and are stored into a Ref<Reference>; Vector<Variant> travels as an
// Array; every other type as its own in-memory value.
template <class T, class = void>
struct PtrToArg {
	_FORCE_INLINE_ static const T &convert(const void *p_ptr) { return *reinterpret_cast<const T *>(p_ptr); }
	_FORCE_INLINE_ static void encode(const T &p_val, void *p_ptr) { *reinterpret_cast<T *>(p_ptr) = p_val; }
};

template <>
struct PtrToArg<bool> {
	// Any non-zero byte is true, so a stray bit pattern never makes an
	// invalid bool.
	_FORCE_INLINE_ static bool convert(const void *p_ptr) { return *reinterpret_cast<const uint8_t *>(p_ptr) != 0; }
	_FORCE_INLINE_ static void encode(bool p_val, void *p_ptr) { *reinterpret_cast<bool *>(p_ptr) = p_val; }
};

template <class T>
struct PtrToArg<T, std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value>> {
	_FORCE_INLINE_ static T convert(const void *p_ptr) { return T(*reinterpret_cast<const int64_t *>(p_ptr)); }
	_FORCE_INLINE_ static void encode(T p_val, void *p_ptr) { *reinterpret_cast<int64_t *>(p_ptr) = int64_t(p_val); }
};

template <class T>
struct PtrToArg<T, std::enable_if_t<std::is_floating_point<T>::value>> {
	_FORCE_INLINE_ static T convert(const void *p_ptr) { return T(*reinterpret_cast<const double *>(p_ptr)); }
	_FORCE_INLINE_ static void encode(T p_val, void *p_ptr) { *reinterpret_cast<double *>(p_ptr) = double(p_val); }
};

// Whether E has a fixed underlying type (only then does E{v} compile). A
// bound enumeration needs one: scripts pass any integer, and a value outside
// the named ones is undefined behaviour in an enumeration without it. With
// one, every integer is a valid value and the callee's range check decides.
template <class E, class = void>
struct EnumHasFixedType : std::false_type {};

template <class E>
struct EnumHasFixedType<E, std::void_t<decltype(E{ std::underlying_type_t<E>() })>> : std::true_type {};

template <class E>
struct PtrToArg<E, std::enable_if_t<std::is_enum<E>::value>> {
	static_assert(EnumHasFixedType<E>::value, "a bound enumeration needs a fixed underlying type (enum E : int)");
	_FORCE_INLINE_ static E convert(const void *p_ptr) { return E(*reinterpret_cast<const int32_t *>(p_ptr)); }
	_FORCE_INLINE_ static void encode(E p_val, void *p_ptr) { *reinterpret_cast<int32_t *>(p_ptr) = int32_t(p_val); }
};

template <class T>
struct PtrToArg<T *, std::enable_if_t<std::is_base_of<Object, std::remove_cv_t<T>>::value>> {
	_FORCE_INLINE_ static T *convert(const void *p_ptr) {
		return static_cast<T *>(static_cast<Object *>(const_cast<void *>(p_ptr)));
	}
	_FORCE_INLINE_ static void encode(T *p_val, void *p_ptr) {
		*reinterpret_cast<Object **>(p_ptr) = const_cast<std::remove_cv_t<T> *>(p_val);
	}
};

template <class T>
struct PtrToArg<Ref<T>> {
	// The handle takes a count for the duration of the call (the birth
	// count when nothing held the object yet).
	_FORCE_INLINE_ static Ref<T> convert(const void *p_ptr) {
		return Ref<T>(static_cast<T *>(static_cast<Object *>(const_cast<void *>(p_ptr))));
	}
	_FORCE_INLINE_ static void encode(const Ref<T> &p_val, void *p_ptr) {
		*reinterpret_cast<Ref<Reference> *>(p_ptr) = p_val;
	}
};

template <>
struct PtrToArg<RefPtr> {
	_FORCE_INLINE_ static RefPtr convert(const void *p_ptr) {
		Ref<Reference> ref(static_cast<Reference *>(static_cast<Object *>(const_cast<void *>(p_ptr))));
		return ref;
	}
	_FORCE_INLINE_ static void encode(const RefPtr &p_val, void *p_ptr) {
		*reinterpret_cast<Ref<Reference> *>(p_ptr) = p_val;
	}
};

template <>
struct PtrToArg<Vector<Variant>> {
	static Vector<Variant> convert(const void *p_ptr) {
		const Array &arr = *reinterpret_cast<const Array *>(p_ptr);
		Vector<Variant> ret;
		int len = arr.size();
		ret.resize(len);
		Variant *w = ret.ptrw();
		for (int i = 0; i < len; i++) {
			w[i] = arr[i];
		}
		return ret;
	}
	static void encode(const Vector<Variant> &p_vec, void *p_ptr) {
		Array arr;
		int len = p_vec.size();
		arr.resize(len);
		for (int i = 0; i < len; i++) {
			arr[i] = p_vec[i];
		}
		*reinterpret_cast<Array *>(p_ptr) = arr;
	}
};

// By-value and constant-reference forms of a type travel alike.
template <class T>
using PtrToArgOf = PtrToArg<std::remove_cv_t<std::remove_reference_t<T>>>;

#endif // METHOD_PTRCALL_H
