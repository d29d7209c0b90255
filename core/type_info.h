#ifndef TYPE_INFO_H
#define TYPE_INFO_H

#include "core/property_info.h"

#include <type_traits>

class Object;
template <class T>
class Ref;

// The native width and signedness of an integer or real argument or result,
// as method binds report it. Every other type, bool and enumerations
// included, reports META_NONE.
enum ArgumentMetadata : int32_t {
	META_NONE = 0,
	META_INT8 = 1,
	META_INT16 = 2,
	META_INT32 = 3,
	META_INT64 = 4,
	META_UINT8 = 5,
	META_UINT16 = 6,
	META_UINT32 = 7,
	META_UINT64 = 8,
	META_FLOAT = 9,
	META_DOUBLE = 10,
};

// What a native type looks like to scripts. Each specialisation gives
// VARIANT_TYPE, METADATA and get_class_info(), the description of an argument
// or result of that type (with an empty name). A type without one cannot be
// bound: the bind templates fail to compile.
template <class T, class = void>
struct GetTypeInfo;

// The qualified source name of an enumeration ("Error",
// "Object::ConnectFlags"); declared for each bindable enumeration with
// VARIANT_ENUM_CAST, at global scope, after the enumeration.
template <class E>
struct EnumName;

#define VARIANT_ENUM_CAST(m_enum)                    \
	template <>                                      \
	struct EnumName<m_enum> {                        \
		static const char *get() { return #m_enum; } \
	};

// "Image::Format" is written "Image.Format"; "Error" stays as it is.
String enum_qualified_name(const char *p_source_name);

#define QN_SIMPLE_TYPE_INFO(m_type, m_var_type, m_metadata)                                   \
	template <>                                                                               \
	struct GetTypeInfo<m_type> {                                                              \
		static constexpr Variant::Type VARIANT_TYPE = m_var_type;                             \
		static constexpr ArgumentMetadata METADATA = m_metadata;                              \
		static PropertyInfo get_class_info() { return PropertyInfo(VARIANT_TYPE, String()); } \
	};

QN_SIMPLE_TYPE_INFO(bool, Variant::BOOL, META_NONE)
QN_SIMPLE_TYPE_INFO(signed char, Variant::INT, META_INT8)
QN_SIMPLE_TYPE_INFO(unsigned char, Variant::INT, META_UINT8)
QN_SIMPLE_TYPE_INFO(signed short, Variant::INT, META_INT16)
QN_SIMPLE_TYPE_INFO(unsigned short, Variant::INT, META_UINT16)
QN_SIMPLE_TYPE_INFO(signed int, Variant::INT, META_INT32)
QN_SIMPLE_TYPE_INFO(unsigned int, Variant::INT, META_UINT32)
// int64_t and uint64_t (ObjectID) are `long` here, types of their own.
QN_SIMPLE_TYPE_INFO(signed long, Variant::INT, sizeof(long) == 8 ? META_INT64 : META_INT32)
QN_SIMPLE_TYPE_INFO(unsigned long, Variant::INT, sizeof(long) == 8 ? META_UINT64 : META_UINT32)
QN_SIMPLE_TYPE_INFO(signed long long, Variant::INT, META_INT64)
QN_SIMPLE_TYPE_INFO(unsigned long long, Variant::INT, META_UINT64)
QN_SIMPLE_TYPE_INFO(float, Variant::REAL, META_FLOAT)
QN_SIMPLE_TYPE_INFO(double, Variant::REAL, META_DOUBLE)

QN_SIMPLE_TYPE_INFO(String, Variant::STRING, META_NONE)
QN_SIMPLE_TYPE_INFO(StringName, Variant::STRING, META_NONE)
QN_SIMPLE_TYPE_INFO(IP_Address, Variant::STRING, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector2, Variant::VECTOR2, META_NONE)
QN_SIMPLE_TYPE_INFO(Rect2, Variant::RECT2, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector3, Variant::VECTOR3, META_NONE)
QN_SIMPLE_TYPE_INFO(Transform2D, Variant::TRANSFORM2D, META_NONE)
QN_SIMPLE_TYPE_INFO(Plane, Variant::PLANE, META_NONE)
QN_SIMPLE_TYPE_INFO(Quat, Variant::QUAT, META_NONE)
QN_SIMPLE_TYPE_INFO(AABB, Variant::AABB, META_NONE)
QN_SIMPLE_TYPE_INFO(Basis, Variant::BASIS, META_NONE)
QN_SIMPLE_TYPE_INFO(Transform, Variant::TRANSFORM, META_NONE)
QN_SIMPLE_TYPE_INFO(Color, Variant::COLOR, META_NONE)
QN_SIMPLE_TYPE_INFO(NodePath, Variant::NODE_PATH, META_NONE)
QN_SIMPLE_TYPE_INFO(RID, Variant::_RID, META_NONE)
QN_SIMPLE_TYPE_INFO(Dictionary, Variant::DICTIONARY, META_NONE)
QN_SIMPLE_TYPE_INFO(Array, Variant::ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<Variant>, Variant::ARRAY, META_NONE)

QN_SIMPLE_TYPE_INFO(PoolByteArray, Variant::POOL_BYTE_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolIntArray, Variant::POOL_INT_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolRealArray, Variant::POOL_REAL_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolStringArray, Variant::POOL_STRING_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolVector2Array, Variant::POOL_VECTOR2_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolVector3Array, Variant::POOL_VECTOR3_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolColorArray, Variant::POOL_COLOR_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolVector<Face3>, Variant::POOL_VECTOR3_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(PoolVector<Plane>, Variant::ARRAY, META_NONE)

QN_SIMPLE_TYPE_INFO(Vector<uint8_t>, Variant::POOL_BYTE_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<int>, Variant::POOL_INT_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<real_t>, Variant::POOL_REAL_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<String>, Variant::POOL_STRING_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<StringName>, Variant::POOL_STRING_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<Vector2>, Variant::POOL_VECTOR2_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<Vector3>, Variant::POOL_VECTOR3_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<Color>, Variant::POOL_COLOR_ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<Plane>, Variant::ARRAY, META_NONE)
QN_SIMPLE_TYPE_INFO(Vector<RID>, Variant::ARRAY, META_NONE)

#undef QN_SIMPLE_TYPE_INFO

// A Variant argument takes any value.
template <>
struct GetTypeInfo<Variant> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::NIL;
	static constexpr ArgumentMetadata METADATA = META_NONE;
	static PropertyInfo get_class_info() {
		return PropertyInfo(Variant::NIL, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_MEANS_ANY);
	}
};

// The class-erased counted handle names the root of counted classes.
template <>
struct GetTypeInfo<RefPtr> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::OBJECT;
	static constexpr ArgumentMetadata METADATA = META_NONE;
	static PropertyInfo get_class_info() {
		return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_RESOURCE_TYPE, "Reference");
	}
};

// Pointers to engine classes: an OBJECT of that class.
template <class T>
struct GetTypeInfo<T *, std::enable_if_t<std::is_base_of<Object, std::remove_cv_t<T>>::value>> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::OBJECT;
	static constexpr ArgumentMetadata METADATA = META_NONE;
	static PropertyInfo get_class_info() {
		return PropertyInfo(StringName(std::remove_cv_t<T>::get_class_static()));
	}
};

// Counted handles: an OBJECT with the resource-type hint naming the class.
template <class T>
struct GetTypeInfo<Ref<T>> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::OBJECT;
	static constexpr ArgumentMetadata METADATA = META_NONE;
	static PropertyInfo get_class_info() {
		return PropertyInfo(Variant::OBJECT, String(), PROPERTY_HINT_RESOURCE_TYPE, T::get_class_static());
	}
};

// Enumerations travel as integers and carry their name.
template <class E>
struct GetTypeInfo<E, std::enable_if_t<std::is_enum<E>::value>> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::INT;
	static constexpr ArgumentMetadata METADATA = META_NONE;
	static PropertyInfo get_class_info() {
		return PropertyInfo(Variant::INT, String(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_ENUM_TYPE, enum_qualified_name(EnumName<E>::get()));
	}
};

// By-value and constant-reference forms of a type look the same.
template <class T>
using GetTypeInfoOf = GetTypeInfo<std::remove_cv_t<std::remove_reference_t<T>>>;

template <class T>
PropertyInfo property_info_of() {
	return GetTypeInfoOf<T>::get_class_info();
}

VARIANT_ENUM_CAST(Error)
VARIANT_ENUM_CAST(Variant::Type)
VARIANT_ENUM_CAST(Variant::Operator)
VARIANT_ENUM_CAST(PropertyHint)
VARIANT_ENUM_CAST(PropertyUsageFlags)
VARIANT_ENUM_CAST(MethodFlags)
VARIANT_ENUM_CAST(Margin)
VARIANT_ENUM_CAST(Corner)
VARIANT_ENUM_CAST(Orientation)
VARIANT_ENUM_CAST(HAlign)
VARIANT_ENUM_CAST(VAlign)

#endif // TYPE_INFO_H
