#include "core/variant.h"
#include "core/variant_internal.h"

#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/pool_element.h"
#include "core/print_string.h"
#include "core/recursion_guard.h"
#include "core/reference.h"
#include "scene/gui/control.h"
#include "scene/main/node.h"

#include <math.h>
#include <string.h>

#include <new>

// --- value model ---

String Variant::get_type_name(Variant::Type p_type) {
	switch (p_type) {
		case NIL:
			return "Nil";
		case BOOL:
			return "bool";
		case INT:
			return "int";
		case REAL:
			return "float";
		case STRING:
			return "String";
		case VECTOR2:
			return "Vector2";
		case RECT2:
			return "Rect2";
		case VECTOR3:
			return "Vector3";
		case TRANSFORM2D:
			return "Transform2D";
		case PLANE:
			return "Plane";
		case QUAT:
			return "Quat";
		case AABB:
			return "AABB";
		case BASIS:
			return "Basis";
		case TRANSFORM:
			return "Transform";
		case COLOR:
			return "Color";
		case NODE_PATH:
			return "NodePath";
		case _RID:
			return "RID";
		case OBJECT:
			return "Object";
		case DICTIONARY:
			return "Dictionary";
		case ARRAY:
			return "Array";
		case POOL_BYTE_ARRAY:
			return "PoolByteArray";
		case POOL_INT_ARRAY:
			return "PoolIntArray";
		case POOL_REAL_ARRAY:
			return "PoolRealArray";
		case POOL_STRING_ARRAY:
			return "PoolStringArray";
		case POOL_VECTOR2_ARRAY:
			return "PoolVector2Array";
		case POOL_VECTOR3_ARRAY:
			return "PoolVector3Array";
		case POOL_COLOR_ARRAY:
			return "PoolColorArray";
		default:
			return String();
	}
}

// Payload access by type; the payload holds the handle object itself for
// the shared types.
#define _VP(m_type) (reinterpret_cast<m_type *>(&_data._mem[0]))
#define _VCP(m_type) (reinterpret_cast<const m_type *>(&_data._mem[0]))
#define _OP(m_var, m_type) (reinterpret_cast<const m_type *>(&(m_var)._data._mem[0]))

Object *Variant::_get_obj_ptr() const {
	const ObjData &od = _get_obj();
	if (od.rc) {
		return od.rc->object.load(std::memory_order_acquire);
	}
	return od.ref.ptr();
}

const void *Variant::_get_obj_identity() const {
	const ObjData &od = _get_obj();
	if (od.rc) {
		return od.rc;
	}
	return od.ref.ptr();
}

void Variant::reference(const Variant &p_variant) {
	switch (type) {
		case NIL:
		case BOOL:
		case INT:
		case REAL:
			break;
		default:
			clear();
	}

	type = p_variant.type;

	switch (p_variant.type) {
		case NIL:
			break;
		case BOOL:
			_data._bool = p_variant._data._bool;
			break;
		case INT:
			_data._int = p_variant._data._int;
			break;
		case REAL:
			_data._real = p_variant._data._real;
			break;
		case STRING:
			memnew_placement(_data._mem, String(*_OP(p_variant, String)));
			break;
		case VECTOR2:
			memnew_placement(_data._mem, Vector2(*_OP(p_variant, Vector2)));
			break;
		case RECT2:
			memnew_placement(_data._mem, Rect2(*_OP(p_variant, Rect2)));
			break;
		case VECTOR3:
			memnew_placement(_data._mem, Vector3(*_OP(p_variant, Vector3)));
			break;
		case TRANSFORM2D:
			_data._transform2d = memnew(Transform2D(*p_variant._data._transform2d));
			break;
		case PLANE:
			memnew_placement(_data._mem, Plane(*_OP(p_variant, Plane)));
			break;
		case QUAT:
			memnew_placement(_data._mem, Quat(*_OP(p_variant, Quat)));
			break;
		case AABB:
			_data._aabb = memnew(::AABB(*p_variant._data._aabb));
			break;
		case BASIS:
			_data._basis = memnew(Basis(*p_variant._data._basis));
			break;
		case TRANSFORM:
			_data._transform = memnew(Transform(*p_variant._data._transform));
			break;
		case COLOR:
			memnew_placement(_data._mem, Color(*_OP(p_variant, Color)));
			break;
		case NODE_PATH:
			memnew_placement(_data._mem, NodePath(*_OP(p_variant, NodePath)));
			break;
		case _RID:
			memnew_placement(_data._mem, RID(*_OP(p_variant, RID)));
			break;
		case OBJECT: {
			const ObjData &src = p_variant._get_obj();
			memnew_placement(_data._mem, ObjData({ src.rc, src.ref }));
			if (src.rc) {
				src.rc->users.increment();
			}
		} break;
		case DICTIONARY:
			memnew_placement(_data._mem, Dictionary(*_OP(p_variant, Dictionary)));
			break;
		case ARRAY:
			memnew_placement(_data._mem, Array(*_OP(p_variant, Array)));
			break;
		case POOL_BYTE_ARRAY:
			memnew_placement(_data._mem, PoolVector<uint8_t>(*_OP(p_variant, PoolVector<uint8_t>)));
			break;
		case POOL_INT_ARRAY:
			memnew_placement(_data._mem, PoolVector<int>(*_OP(p_variant, PoolVector<int>)));
			break;
		case POOL_REAL_ARRAY:
			memnew_placement(_data._mem, PoolVector<real_t>(*_OP(p_variant, PoolVector<real_t>)));
			break;
		case POOL_STRING_ARRAY:
			memnew_placement(_data._mem, PoolVector<String>(*_OP(p_variant, PoolVector<String>)));
			break;
		case POOL_VECTOR2_ARRAY:
			memnew_placement(_data._mem, PoolVector<Vector2>(*_OP(p_variant, PoolVector<Vector2>)));
			break;
		case POOL_VECTOR3_ARRAY:
			memnew_placement(_data._mem, PoolVector<Vector3>(*_OP(p_variant, PoolVector<Vector3>)));
			break;
		case POOL_COLOR_ARRAY:
			memnew_placement(_data._mem, PoolVector<Color>(*_OP(p_variant, PoolVector<Color>)));
			break;
		default:
			type = NIL;
	}
}

void Variant::clear() {
	switch (type) {
		case STRING:
			_VP(String)->~String();
			break;
		case TRANSFORM2D:
			memdelete(_data._transform2d);
			break;
		case AABB:
			memdelete(_data._aabb);
			break;
		case BASIS:
			memdelete(_data._basis);
			break;
		case TRANSFORM:
			memdelete(_data._transform);
			break;
		case NODE_PATH:
			_VP(NodePath)->~NodePath();
			break;
		case OBJECT: {
			ObjData &od = _get_obj();
			if (od.rc) {
				LivenessRecord::release(od.rc);
				od.rc = nullptr;
			}
			// Releasing the reference may delete the object.
			od.~ObjData();
		} break;
		case _RID:
			_VP(RID)->~RID();
			break;
		case DICTIONARY:
			_VP(Dictionary)->~Dictionary();
			break;
		case ARRAY:
			_VP(Array)->~Array();
			break;
		case POOL_BYTE_ARRAY:
			_VP(PoolVector<uint8_t>)->~PoolVector<uint8_t>();
			break;
		case POOL_INT_ARRAY:
			_VP(PoolVector<int>)->~PoolVector<int>();
			break;
		case POOL_REAL_ARRAY:
			_VP(PoolVector<real_t>)->~PoolVector<real_t>();
			break;
		case POOL_STRING_ARRAY:
			_VP(PoolVector<String>)->~PoolVector<String>();
			break;
		case POOL_VECTOR2_ARRAY:
			_VP(PoolVector<Vector2>)->~PoolVector<Vector2>();
			break;
		case POOL_VECTOR3_ARRAY:
			_VP(PoolVector<Vector3>)->~PoolVector<Vector3>();
			break;
		case POOL_COLOR_ARRAY:
			_VP(PoolVector<Color>)->~PoolVector<Color>();
			break;
		default: {
		}
	}
	type = NIL;
}

void Variant::operator=(const Variant &p_variant) {
	if (this == &p_variant) {
		return;
	}
	if (type != p_variant.type) {
		reference(p_variant);
		return;
	}

	switch (p_variant.type) {
		case NIL:
			break;
		case BOOL:
			_data._bool = p_variant._data._bool;
			break;
		case INT:
			_data._int = p_variant._data._int;
			break;
		case REAL:
			_data._real = p_variant._data._real;
			break;
		case STRING:
			*_VP(String) = *_OP(p_variant, String);
			break;
		case VECTOR2:
			*_VP(Vector2) = *_OP(p_variant, Vector2);
			break;
		case RECT2:
			*_VP(Rect2) = *_OP(p_variant, Rect2);
			break;
		case VECTOR3:
			*_VP(Vector3) = *_OP(p_variant, Vector3);
			break;
		case TRANSFORM2D:
			*_data._transform2d = *p_variant._data._transform2d;
			break;
		case PLANE:
			*_VP(Plane) = *_OP(p_variant, Plane);
			break;
		case QUAT:
			*_VP(Quat) = *_OP(p_variant, Quat);
			break;
		case AABB:
			*_data._aabb = *p_variant._data._aabb;
			break;
		case BASIS:
			*_data._basis = *p_variant._data._basis;
			break;
		case TRANSFORM:
			*_data._transform = *p_variant._data._transform;
			break;
		case COLOR:
			*_VP(Color) = *_OP(p_variant, Color);
			break;
		case NODE_PATH:
			*_VP(NodePath) = *_OP(p_variant, NodePath);
			break;
		case _RID:
			*_VP(RID) = *_OP(p_variant, RID);
			break;
		case OBJECT: {
			ObjData &od = _get_obj();
			const ObjData &src = p_variant._get_obj();
			// Take the new record before dropping the old one: the source may
			// live inside something the old reference keeps alive.
			LivenessRecord *old_rc = od.rc;
			if (src.rc) {
				src.rc->users.increment();
			}
			od.rc = src.rc;
			od.ref = src.ref;
			if (old_rc) {
				LivenessRecord::release(old_rc);
			}
		} break;
		case DICTIONARY:
			*_VP(Dictionary) = *_OP(p_variant, Dictionary);
			break;
		case ARRAY:
			*_VP(Array) = *_OP(p_variant, Array);
			break;
		case POOL_BYTE_ARRAY:
			*_VP(PoolVector<uint8_t>) = *_OP(p_variant, PoolVector<uint8_t>);
			break;
		case POOL_INT_ARRAY:
			*_VP(PoolVector<int>) = *_OP(p_variant, PoolVector<int>);
			break;
		case POOL_REAL_ARRAY:
			*_VP(PoolVector<real_t>) = *_OP(p_variant, PoolVector<real_t>);
			break;
		case POOL_STRING_ARRAY:
			*_VP(PoolVector<String>) = *_OP(p_variant, PoolVector<String>);
			break;
		case POOL_VECTOR2_ARRAY:
			*_VP(PoolVector<Vector2>) = *_OP(p_variant, PoolVector<Vector2>);
			break;
		case POOL_VECTOR3_ARRAY:
			*_VP(PoolVector<Vector3>) = *_OP(p_variant, PoolVector<Vector3>);
			break;
		case POOL_COLOR_ARRAY:
			*_VP(PoolVector<Color>) = *_OP(p_variant, PoolVector<Color>);
			break;
		default: {
		}
	}
}

Variant::Variant(const Variant &p_variant) {
	type = NIL;
	reference(p_variant);
}

void Variant::static_assign(const Variant &p_variant) {
}

void Variant::zero() {
	switch (type) {
		case NIL:
			break;
		case BOOL:
			_data._bool = false;
			break;
		case INT:
			_data._int = 0;
			break;
		case REAL:
			_data._real = 0;
			break;
		case VECTOR2:
			*_VP(Vector2) = Vector2();
			break;
		case RECT2:
			*_VP(Rect2) = Rect2();
			break;
		case VECTOR3:
			*_VP(Vector3) = Vector3();
			break;
		case PLANE:
			*_VP(Plane) = Plane();
			break;
		case QUAT:
			*_VP(Quat) = Quat();
			break;
		case COLOR:
			*_VP(Color) = Color();
			break;
		default:
			clear();
			break;
	}
}

bool Variant::is_ref() const {
	return type == OBJECT && !_get_obj().ref.is_null();
}

bool Variant::is_shared() const {
	switch (type) {
		case OBJECT:
		case DICTIONARY:
		case ARRAY:
			return true;
		default: {
		}
	}
	return false;
}

ObjectID Variant::get_object_instance_id() const {
	if (type != OBJECT) {
		return 0;
	}
	const ObjData &od = _get_obj();
	if (od.rc) {
		return od.rc->instance_id;
	}
	if (!od.ref.is_null()) {
		return od.ref.ptr()->get_instance_id();
	}
	return 0;
}

bool Variant::is_invalid_object() const {
	if (type != OBJECT) {
		return false;
	}
	const ObjData &od = _get_obj();
	return od.rc && od.rc->object.load(std::memory_order_acquire) == nullptr;
}

// --- construction ---

Variant::Variant(bool p_bool) {
	type = BOOL;
	_data._bool = p_bool;
}
Variant::Variant(signed int p_int) {
	type = INT;
	_data._int = p_int;
}
Variant::Variant(unsigned int p_int) {
	type = INT;
	_data._int = p_int;
}
Variant::Variant(signed long p_long) {
	type = INT;
	_data._int = p_long;
}
Variant::Variant(unsigned long p_long) {
	type = INT;
	_data._int = int64_t(p_long);
}
Variant::Variant(long long p_int) {
	type = INT;
	_data._int = p_int;
}
Variant::Variant(unsigned long long p_int) {
	type = INT;
	_data._int = int64_t(p_int);
}
Variant::Variant(signed short p_short) {
	type = INT;
	_data._int = p_short;
}
Variant::Variant(unsigned short p_short) {
	type = INT;
	_data._int = p_short;
}
Variant::Variant(signed char p_char) {
	type = INT;
	_data._int = p_char;
}
Variant::Variant(unsigned char p_char) {
	type = INT;
	_data._int = p_char;
}
Variant::Variant(float p_float) {
	type = REAL;
	_data._real = p_float;
}
Variant::Variant(double p_double) {
	type = REAL;
	_data._real = p_double;
}
Variant::Variant(const String &p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(p_string));
}
Variant::Variant(const StringName &p_string) {
	type = STRING;
	memnew_placement(_data._mem, String(p_string.operator String()));
}
Variant::Variant(const char *const p_cstring) {
	type = STRING;
	memnew_placement(_data._mem, String((const char *)p_cstring));
}
Variant::Variant(const wchar_t *p_wstring) {
	type = STRING;
	memnew_placement(_data._mem, String(p_wstring));
}
Variant::Variant(const Vector2 &p_vector2) {
	type = VECTOR2;
	memnew_placement(_data._mem, Vector2(p_vector2));
}
Variant::Variant(const Rect2 &p_rect2) {
	type = RECT2;
	memnew_placement(_data._mem, Rect2(p_rect2));
}
Variant::Variant(const Vector3 &p_vector3) {
	type = VECTOR3;
	memnew_placement(_data._mem, Vector3(p_vector3));
}
Variant::Variant(const Plane &p_plane) {
	type = PLANE;
	memnew_placement(_data._mem, Plane(p_plane));
}
Variant::Variant(const ::AABB &p_aabb) {
	type = AABB;
	_data._aabb = memnew(::AABB(p_aabb));
}
Variant::Variant(const Quat &p_quat) {
	type = QUAT;
	memnew_placement(_data._mem, Quat(p_quat));
}
Variant::Variant(const Basis &p_matrix) {
	type = BASIS;
	_data._basis = memnew(Basis(p_matrix));
}
Variant::Variant(const Transform2D &p_transform) {
	type = TRANSFORM2D;
	_data._transform2d = memnew(Transform2D(p_transform));
}
Variant::Variant(const Transform &p_transform) {
	type = TRANSFORM;
	_data._transform = memnew(Transform(p_transform));
}
Variant::Variant(const Color &p_color) {
	type = COLOR;
	memnew_placement(_data._mem, Color(p_color));
}
Variant::Variant(const NodePath &p_node_path) {
	type = NODE_PATH;
	memnew_placement(_data._mem, NodePath(p_node_path));
}
Variant::Variant(const RefPtr &p_resource) {
	type = OBJECT;
	memnew_placement(_data._mem, ObjData({ nullptr, p_resource }));
}
Variant::Variant(const RID &p_rid) {
	type = _RID;
	memnew_placement(_data._mem, RID(p_rid));
}
Variant::Variant(const Object *p_object) {
	type = OBJECT;
	ObjData *od = memnew_placement(_data._mem, ObjData({ nullptr, RefPtr() }));
	if (!p_object) {
		return;
	}
	Object *obj = const_cast<Object *>(p_object);
	Reference *ref = Object::cast_to<Reference>(obj);
	if (ref) {
		// Takes the birth count of a new Reference, so the value becomes its
		// only holder; a dying one leaves a null object value.
		od->ref = Ref<Reference>(ref);
	} else {
		od->rc = obj->_use_rc();
	}
}
Variant::Variant(const Dictionary &p_dictionary) {
	type = DICTIONARY;
	memnew_placement(_data._mem, Dictionary(p_dictionary));
}
Variant::Variant(const Array &p_array) {
	type = ARRAY;
	memnew_placement(_data._mem, Array(p_array));
}

template <class T>
static void _array_from(Array &r_array, const T *p_elements, int p_count) {
	r_array.resize(p_count);
	for (int i = 0; i < p_count; i++) {
		r_array[i] = Variant(p_elements[i]);
	}
}

Variant::Variant(const PoolVector<Plane> &p_array) {
	type = ARRAY;
	Array *plane_array = memnew_placement(_data._mem, Array);
	typename PoolVector<Plane>::Read r = p_array.read();
	_array_from(*plane_array, r.ptr(), p_array.size());
}
Variant::Variant(const Vector<Plane> &p_array) {
	type = ARRAY;
	Array *plane_array = memnew_placement(_data._mem, Array);
	_array_from(*plane_array, p_array.ptr(), p_array.size());
}
Variant::Variant(const Vector<RID> &p_array) {
	type = ARRAY;
	Array *rid_array = memnew_placement(_data._mem, Array);
	_array_from(*rid_array, p_array.ptr(), p_array.size());
}
Variant::Variant(const Vector<Variant> &p_array) {
	type = ARRAY;
	Array *v = memnew_placement(_data._mem, Array);
	_array_from(*v, p_array.ptr(), p_array.size());
}

Variant::Variant(const PoolVector<uint8_t> &p_raw_array) {
	type = POOL_BYTE_ARRAY;
	memnew_placement(_data._mem, PoolVector<uint8_t>(p_raw_array));
}
Variant::Variant(const PoolVector<int> &p_int_array) {
	type = POOL_INT_ARRAY;
	memnew_placement(_data._mem, PoolVector<int>(p_int_array));
}
Variant::Variant(const PoolVector<real_t> &p_real_array) {
	type = POOL_REAL_ARRAY;
	memnew_placement(_data._mem, PoolVector<real_t>(p_real_array));
}
Variant::Variant(const PoolVector<String> &p_string_array) {
	type = POOL_STRING_ARRAY;
	memnew_placement(_data._mem, PoolVector<String>(p_string_array));
}
Variant::Variant(const PoolVector<Vector3> &p_vector3_array) {
	type = POOL_VECTOR3_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector3>(p_vector3_array));
}
Variant::Variant(const PoolVector<Vector2> &p_vector2_array) {
	type = POOL_VECTOR2_ARRAY;
	memnew_placement(_data._mem, PoolVector<Vector2>(p_vector2_array));
}
Variant::Variant(const PoolVector<Color> &p_color_array) {
	type = POOL_COLOR_ARRAY;
	memnew_placement(_data._mem, PoolVector<Color>(p_color_array));
}

Variant::Variant(const PoolVector<Face3> &p_face_array) {
	type = POOL_VECTOR3_ARRAY;
	PoolVector<Vector3> *vertices = memnew_placement(_data._mem, PoolVector<Vector3>);
	int face_count = p_face_array.size();
	if (face_count == 0) {
		return;
	}
	ERR_FAIL_COND_MSG(face_count > 0x7FFFFFFF / 3, "Too many faces for one vertex array.");
	if (vertices->resize(face_count * 3) != OK) {
		return;
	}
	typename PoolVector<Face3>::Read r = p_face_array.read();
	typename PoolVector<Vector3>::Write w = vertices->write();
	for (int i = 0; i < face_count; i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = r[i].vertex[j];
		}
	}
}

// A Vector copied (and converted, names to strings) into a new pool
// allocation; an empty one allocates nothing.
template <class T, class S>
static void _pool_from_vector(PoolVector<T> *r_pool, const Vector<S> &p_vector) {
	int len = p_vector.size();
	if (len == 0) {
		return;
	}
	if (r_pool->resize(len) != OK) {
		return;
	}
	typename PoolVector<T>::Write w = r_pool->write();
	const S *r = p_vector.ptr();
	for (int i = 0; i < len; i++) {
		w[i] = r[i];
	}
}

Variant::Variant(const Vector<uint8_t> &p_array) {
	type = POOL_BYTE_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<uint8_t>), p_array);
}
Variant::Variant(const Vector<int> &p_array) {
	type = POOL_INT_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<int>), p_array);
}
Variant::Variant(const Vector<real_t> &p_array) {
	type = POOL_REAL_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<real_t>), p_array);
}
Variant::Variant(const Vector<String> &p_array) {
	type = POOL_STRING_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<String>), p_array);
}
Variant::Variant(const Vector<StringName> &p_array) {
	type = POOL_STRING_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<String>), p_array);
}
Variant::Variant(const Vector<Vector3> &p_array) {
	type = POOL_VECTOR3_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<Vector3>), p_array);
}
Variant::Variant(const Vector<Vector2> &p_array) {
	type = POOL_VECTOR2_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<Vector2>), p_array);
}
Variant::Variant(const Vector<Color> &p_array) {
	type = POOL_COLOR_ARRAY;
	_pool_from_vector(memnew_placement(_data._mem, PoolVector<Color>), p_array);
}

Variant::Variant(const IP_Address &p_address) {
	type = STRING;
	memnew_placement(_data._mem, String(p_address));
}

// --- conversions ---

bool Variant::can_convert(Variant::Type p_type_from, Variant::Type p_type_to) {
	if (p_type_from == p_type_to) {
		return true;
	}
	if (p_type_to == NIL) {
		return true;
	}
	if (p_type_from == NIL) {
		return (p_type_to == OBJECT);
	}
	if (p_type_from < 0 || p_type_from >= VARIANT_MAX) {
		return false;
	}

	const Type *valid_types = nullptr;

	switch (p_type_to) {
		case BOOL: {
			static const Type valid[] = { INT, REAL, STRING, NIL };
			valid_types = valid;
		} break;
		case INT: {
			static const Type valid[] = { BOOL, REAL, STRING, NIL };
			valid_types = valid;
		} break;
		case REAL: {
			static const Type valid[] = { BOOL, INT, STRING, NIL };
			valid_types = valid;
		} break;
		case STRING:
			return p_type_from != OBJECT;
		case TRANSFORM2D: {
			static const Type valid[] = { TRANSFORM, NIL };
			valid_types = valid;
		} break;
		case QUAT: {
			static const Type valid[] = { BASIS, NIL };
			valid_types = valid;
		} break;
		case BASIS: {
			static const Type valid[] = { QUAT, VECTOR3, NIL };
			valid_types = valid;
		} break;
		case TRANSFORM: {
			static const Type valid[] = { TRANSFORM2D, QUAT, BASIS, NIL };
			valid_types = valid;
		} break;
		case COLOR: {
			static const Type valid[] = { STRING, INT, NIL };
			valid_types = valid;
		} break;
		case NODE_PATH: {
			static const Type valid[] = { STRING, NIL };
			valid_types = valid;
		} break;
		case _RID: {
			static const Type valid[] = { OBJECT, NIL };
			valid_types = valid;
		} break;
		case ARRAY: {
			static const Type valid[] = { POOL_BYTE_ARRAY, POOL_INT_ARRAY, POOL_STRING_ARRAY, POOL_REAL_ARRAY, POOL_COLOR_ARRAY, POOL_VECTOR2_ARRAY, POOL_VECTOR3_ARRAY, NIL };
			valid_types = valid;
		} break;
		case POOL_BYTE_ARRAY:
		case POOL_INT_ARRAY:
		case POOL_REAL_ARRAY:
		case POOL_STRING_ARRAY:
		case POOL_VECTOR2_ARRAY:
		case POOL_VECTOR3_ARRAY:
		case POOL_COLOR_ARRAY: {
			static const Type valid[] = { ARRAY, NIL };
			valid_types = valid;
		} break;
		default: {
		}
	}

	if (valid_types) {
		for (int i = 0; valid_types[i] != NIL; i++) {
			if (p_type_from == valid_types[i]) {
				return true;
			}
		}
	}
	return false;
}

bool Variant::can_convert_strict(Variant::Type p_type_from, Variant::Type p_type_to) {
	if (p_type_from == p_type_to) {
		return true;
	}
	if (p_type_to == NIL) {
		return true;
	}
	if (p_type_from == NIL) {
		return (p_type_to == OBJECT);
	}
	if (p_type_from < 0 || p_type_from >= VARIANT_MAX) {
		return false;
	}
	switch (p_type_to) {
		case BOOL:
			return p_type_from == INT || p_type_from == REAL;
		case INT:
			return p_type_from == BOOL || p_type_from == REAL;
		case REAL:
			return p_type_from == BOOL || p_type_from == INT;
		case STRING:
			return p_type_from == NODE_PATH;
		default:
			break;
	}
	// Every other row is the same in both tables.
	return can_convert(p_type_from, p_type_to);
}

static _FORCE_INLINE_ uint64_t _double_to_uint64(double p_value) {
	if (p_value < 0) {
		return uint64_t(_double_to_int64(p_value));
	}
	if (!(p_value == p_value)) {
		return 0;
	}
	if (p_value >= 18446744073709551615.0) {
		return UINT64_MAX;
	}
	return uint64_t(p_value);
}

// The value as a 64-bit integer by the rules of the int, short and char
// conversions (the caller keeps the low bits): strings parse as 32-bit.
static _FORCE_INLINE_ int64_t _to_int_bits(const Variant &p_v) {
	switch (p_v.get_type()) {
		case Variant::BOOL:
			return *VariantInternal::get<bool>(p_v) ? 1 : 0;
		case Variant::INT:
			return *VariantInternal::get<int64_t>(p_v);
		case Variant::REAL:
			return _double_to_int64(*VariantInternal::get<double>(p_v));
		case Variant::STRING:
			return VariantInternal::get<String>(p_v)->to_int();
		default:
			return 0;
	}
}

#define _INT_BITS() _to_int_bits(*this)

Variant::operator signed int() const {
	return int(uint32_t(uint64_t(_INT_BITS())));
}
Variant::operator unsigned int() const {
	return uint32_t(uint64_t(_INT_BITS()));
}
Variant::operator wchar_t() const {
	return wchar_t(uint32_t(uint64_t(_INT_BITS())));
}
Variant::operator Margin() const {
	return Margin(operator int());
}
Variant::operator Orientation() const {
	return Orientation(operator int());
}
Variant::operator signed short() const {
	return int16_t(uint16_t(uint64_t(_INT_BITS())));
}
Variant::operator unsigned short() const {
	return uint16_t(uint64_t(_INT_BITS()));
}
Variant::operator signed char() const {
	return int8_t(uint8_t(uint64_t(_INT_BITS())));
}
Variant::operator unsigned char() const {
	return uint8_t(uint64_t(_INT_BITS()));
}

Variant::operator long long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return _data._int;
		case REAL:
			return _double_to_int64(_data._real);
		case STRING:
			return _VCP(String)->to_int64();
		default:
			return 0;
	}
}

Variant::operator unsigned long long() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return uint64_t(_data._int);
		case REAL:
			return _double_to_uint64(_data._real);
		case STRING:
			// The 32-bit parser, sign-extended.
			return uint64_t(int64_t(_VCP(String)->to_int()));
		default:
			return 0;
	}
}

Variant::operator long() const {
	return long(operator long long());
}

Variant::operator unsigned long() const {
	return (unsigned long)(operator unsigned long long());
}

Variant::operator double() const {
	switch (type) {
		case BOOL:
			return _data._bool ? 1.0 : 0.0;
		case INT:
			return double(_data._int);
		case REAL:
			return _data._real;
		case STRING:
			return _VCP(String)->to_double();
		default:
			return 0;
	}
}

Variant::operator float() const {
	return float(operator double());
}

Variant::operator StringName() const {
	if (type == NODE_PATH) {
		const NodePath *np = _VCP(NodePath);
		if (np->get_name_count() == 1 && np->get_subname_count() == 0) {
			return np->get_name(0);
		}
		return StringName(np->operator String());
	}
	return StringName(operator String());
}

Variant::operator String() const {
	List<const void *> stack;
	return stringify(stack);
}

static _FORCE_INLINE_ String _num_text(double p_value) {
	return String::num(p_value, -1);
}

static String _vec2_text(const Vector2 &p_v) {
	return "(" + _num_text(p_v.x) + ", " + _num_text(p_v.y) + ")";
}

template <class T>
static String _pool_text(const Variant &p_variant, const PoolVector<T> &p_pool, List<const void *> &r_stack) {
	String str("[");
	typename PoolVector<T>::Read r = p_pool.read();
	int len = p_pool.size();
	for (int i = 0; i < len; i++) {
		if (i > 0) {
			str += ", ";
		}
		str += Variant(r[i]).stringify(r_stack);
	}
	str += "]";
	return str;
}

static bool _guard_has(const List<const void *> &p_stack, const void *p_id) {
	for (const List<const void *>::Element *E = p_stack.front(); E; E = E->next()) {
		if (E->get() == p_id) {
			return true;
		}
	}
	return false;
}

String Variant::stringify(List<const void *> &r_stack) const {
	switch (type) {
		case NIL:
			return "Null";
		case BOOL:
			return _data._bool ? "True" : "False";
		case INT:
			return itos(_data._int);
		case REAL:
			return _num_text(_data._real);
		case STRING:
			return *_VCP(String);
		case VECTOR2:
			return _vec2_text(*_VCP(Vector2));
		case RECT2: {
			const Rect2 &r = *_VCP(Rect2);
			return "(" + _num_text(r.position.x) + ", " + _num_text(r.position.y) + ", " + _num_text(r.size.x) + ", " + _num_text(r.size.y) + ")";
		}
		case VECTOR3: {
			const Vector3 &v = *_VCP(Vector3);
			return "(" + _num_text(v.x) + ", " + _num_text(v.y) + ", " + _num_text(v.z) + ")";
		}
		case TRANSFORM2D: {
			const Transform2D &t = *_data._transform2d;
			return "(" + _vec2_text(t.elements[0]) + ", " + _vec2_text(t.elements[1]) + ", " + _vec2_text(t.elements[2]) + ")";
		}
		case PLANE: {
			const Plane &p = *_VCP(Plane);
			return _num_text(p.normal.x) + ", " + _num_text(p.normal.y) + ", " + _num_text(p.normal.z) + ", " + _num_text(p.d);
		}
		case QUAT: {
			const Quat &q = *_VCP(Quat);
			return "(" + _num_text(q.x) + ", " + _num_text(q.y) + ", " + _num_text(q.z) + ", " + _num_text(q.w) + ")";
		}
		case AABB: {
			const ::AABB &a = *_data._aabb;
			return _num_text(a.position.x) + ", " + _num_text(a.position.y) + ", " + _num_text(a.position.z) + " - " + _num_text(a.size.x) + ", " + _num_text(a.size.y) + ", " + _num_text(a.size.z);
		}
		case BASIS: {
			const Basis &b = *_data._basis;
			String s("(");
			for (int i = 0; i < 3; i++) {
				if (i > 0) {
					s += ", ";
				}
				s += "(" + _num_text(b.elements[i][0]) + ", " + _num_text(b.elements[i][1]) + ", " + _num_text(b.elements[i][2]) + ")";
			}
			return s + ")";
		}
		case TRANSFORM: {
			const Transform &t = *_data._transform;
			String s;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					if (i != 0 || j != 0) {
						s += ", ";
					}
					s += _num_text(t.basis.elements[i][j]);
				}
			}
			return s + " - " + _num_text(t.origin.x) + ", " + _num_text(t.origin.y) + ", " + _num_text(t.origin.z);
		}
		case COLOR: {
			const Color &c = *_VCP(Color);
			return _num_text(c.r) + "," + _num_text(c.g) + "," + _num_text(c.b) + "," + _num_text(c.a);
		}
		case NODE_PATH:
			return _VCP(NodePath)->operator String();
		case _RID:
			return "[RID]";
		case OBJECT: {
			const ObjData &od = _get_obj();
			Object *obj = _get_obj_ptr();
			if (obj) {
				return obj->to_string();
			}
			return od.rc ? "[Deleted Object]" : "[Object:null]";
		}
		case DICTIONARY: {
			const Dictionary &d = *_VCP(Dictionary);
			const void *id = d.id();
			if (_guard_has(r_stack, id)) {
				return "{...}";
			}
			r_stack.push_back(id);

			struct Pair {
				String key;
				String value;
				bool operator<(const Pair &p_other) const { return key < p_other.key; }
			};
			Vector<Pair> pairs;
			List<Variant> keys;
			d.get_key_list(&keys);
			for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				Pair p;
				p.key = E->get().stringify(r_stack);
				p.value = d[E->get()].stringify(r_stack);
				pairs.push_back(p);
			}
			pairs.sort();

			String str("{");
			for (int i = 0; i < pairs.size(); i++) {
				if (i > 0) {
					str += ", ";
				}
				str += pairs[i].key + ":" + pairs[i].value;
			}
			str += "}";
			r_stack.pop_back();
			return str;
		}
		case ARRAY: {
			const Array &a = *_VCP(Array);
			const void *id = a.id();
			if (_guard_has(r_stack, id)) {
				return "[...]";
			}
			r_stack.push_back(id);
			String str("[");
			int len = a.size();
			for (int i = 0; i < len; i++) {
				if (i > 0) {
					str += ", ";
				}
				str += a[i].stringify(r_stack);
			}
			str += "]";
			r_stack.pop_back();
			return str;
		}
		case POOL_BYTE_ARRAY:
			return _pool_text(*this, *_VCP(PoolVector<uint8_t>), r_stack);
		case POOL_INT_ARRAY:
			return _pool_text(*this, *_VCP(PoolVector<int>), r_stack);
		case POOL_REAL_ARRAY:
			return _pool_text(*this, *_VCP(PoolVector<real_t>), r_stack);
		case POOL_STRING_ARRAY:
			return _pool_text(*this, *_VCP(PoolVector<String>), r_stack);
		case POOL_VECTOR2_ARRAY:
			return _pool_text(*this, *_VCP(PoolVector<Vector2>), r_stack);
		case POOL_VECTOR3_ARRAY:
			return _pool_text(*this, *_VCP(PoolVector<Vector3>), r_stack);
		case POOL_COLOR_ARRAY:
			return _pool_text(*this, *_VCP(PoolVector<Color>), r_stack);
		default:
			return "[" + get_type_name(type) + "]";
	}
}

Variant::operator Vector2() const {
	if (type == VECTOR2) {
		return *_VCP(Vector2);
	} else if (type == VECTOR3) {
		return Vector2(_VCP(Vector3)->x, _VCP(Vector3)->y);
	}
	return Vector2();
}

Variant::operator Rect2() const {
	return type == RECT2 ? *_VCP(Rect2) : Rect2();
}

Variant::operator Vector3() const {
	if (type == VECTOR3) {
		return *_VCP(Vector3);
	} else if (type == VECTOR2) {
		return Vector3(_VCP(Vector2)->x, _VCP(Vector2)->y, 0.0);
	}
	return Vector3();
}

Variant::operator Plane() const {
	return type == PLANE ? *_VCP(Plane) : Plane();
}

Variant::operator ::AABB() const {
	return type == AABB ? *_data._aabb : ::AABB();
}

Variant::operator Basis() const {
	if (type == BASIS) {
		return *_data._basis;
	} else if (type == QUAT) {
		return Basis(*_VCP(Quat));
	} else if (type == VECTOR3) {
		Basis b;
		b.set_euler_yxz(*_VCP(Vector3));
		return b;
	} else if (type == TRANSFORM) {
		return _data._transform->basis;
	}
	return Basis();
}

Variant::operator Quat() const {
	if (type == QUAT) {
		return *_VCP(Quat);
	} else if (type == BASIS) {
		return _data._basis->get_quat();
	} else if (type == TRANSFORM) {
		return _data._transform->basis.get_quat();
	}
	return Quat();
}

Variant::operator Transform() const {
	if (type == TRANSFORM) {
		return *_data._transform;
	} else if (type == BASIS) {
		return Transform(*_data._basis, Vector3());
	} else if (type == QUAT) {
		return Transform(Basis(*_VCP(Quat)), Vector3());
	} else if (type == TRANSFORM2D) {
		const Transform2D &t = *_data._transform2d;
		Transform m;
		m.basis.elements[0][0] = t.elements[0].x;
		m.basis.elements[1][0] = t.elements[0].y;
		m.basis.elements[0][1] = t.elements[1].x;
		m.basis.elements[1][1] = t.elements[1].y;
		m.origin[0] = t.elements[2].x;
		m.origin[1] = t.elements[2].y;
		return m;
	}
	return Transform();
}

Variant::operator Transform2D() const {
	if (type == TRANSFORM2D) {
		return *_data._transform2d;
	} else if (type == TRANSFORM) {
		const Transform &t = *_data._transform;
		Transform2D m;
		m.elements[0][0] = t.basis.elements[0][0];
		m.elements[0][1] = t.basis.elements[1][0];
		m.elements[1][0] = t.basis.elements[0][1];
		m.elements[1][1] = t.basis.elements[1][1];
		m.elements[2][0] = t.origin[0];
		m.elements[2][1] = t.origin[1];
		return m;
	}
	return Transform2D();
}

Variant::operator Color() const {
	if (type == COLOR) {
		return *_VCP(Color);
	} else if (type == STRING) {
		return Color::html(*_VCP(String));
	} else if (type == INT) {
		return Color::hex(uint32_t(uint64_t(_data._int)));
	}
	return Color();
}

Variant::operator NodePath() const {
	if (type == NODE_PATH) {
		return *_VCP(NodePath);
	} else if (type == STRING) {
		return NodePath(operator String());
	}
	return NodePath();
}

Variant::operator RefPtr() const {
	if (type == OBJECT) {
		return _get_obj().ref;
	}
	return RefPtr();
}

Variant::operator RID() const {
	if (type == _RID) {
		return *_VCP(RID);
	}
	if (type != OBJECT) {
		return RID();
	}
	const ObjData &od = _get_obj();
	if (!od.ref.is_null()) {
		return od.ref.get_rid();
	}
	if (!od.rc) {
		return RID();
	}
	Object *obj = od.rc->object.load(std::memory_order_acquire);
	if (unlikely(!obj)) {
		ERR_PRINT("Attempted get RID on a deleted object.");
		return RID();
	}
	Variant::CallError ce;
	const Variant ret = obj->call(CoreStringNames::get_singleton() ? CoreStringNames::get_singleton()->get_rid : StringName("get_rid"), nullptr, 0, ce);
	if (ce.error == Variant::CallError::CALL_OK && ret.get_type() == _RID) {
		return *VariantInternal::get<RID>(ret);
	}
	return RID();
}

Variant::operator Object *() const {
	if (type == OBJECT) {
		return _get_obj_ptr();
	}
	return nullptr;
}

Variant::operator Node *() const {
	if (type == OBJECT) {
		return Object::cast_to<Node>(_get_obj_ptr());
	}
	return nullptr;
}

Variant::operator Control *() const {
	if (type == OBJECT) {
		return Object::cast_to<Control>(_get_obj_ptr());
	}
	return nullptr;
}

Variant::operator Dictionary() const {
	if (type == DICTIONARY) {
		return *_VCP(Dictionary);
	}
	return Dictionary();
}

template <class T>
static Array _pool_to_array(const PoolVector<T> &p_pool) {
	Array a;
	int len = p_pool.size();
	a.resize(len);
	typename PoolVector<T>::Read r = p_pool.read();
	for (int i = 0; i < len; i++) {
		a[i] = Variant(r[i]);
	}
	return a;
}

Variant::operator Array() const {
	switch (type) {
		case ARRAY:
			return *_VCP(Array);
		case POOL_BYTE_ARRAY:
			return _pool_to_array(*_VCP(PoolVector<uint8_t>));
		case POOL_INT_ARRAY:
			return _pool_to_array(*_VCP(PoolVector<int>));
		case POOL_REAL_ARRAY:
			return _pool_to_array(*_VCP(PoolVector<real_t>));
		case POOL_STRING_ARRAY:
			return _pool_to_array(*_VCP(PoolVector<String>));
		case POOL_VECTOR2_ARRAY:
			return _pool_to_array(*_VCP(PoolVector<Vector2>));
		case POOL_VECTOR3_ARRAY:
			return _pool_to_array(*_VCP(PoolVector<Vector3>));
		case POOL_COLOR_ARRAY:
			return _pool_to_array(*_VCP(PoolVector<Color>));
		default:
			return Array();
	}
}

// A pool array of another element type: each element goes through a Variant
// and the target element's conversion.
template <class T>
static PoolVector<T> _convert_to_pool(const Variant &p_variant) {
	Array a = p_variant.operator Array();
	PoolVector<T> pool;
	int len = a.size();
	if (len == 0 || pool.resize(len) != OK) {
		return pool;
	}
	typename PoolVector<T>::Write w = pool.write();
	for (int i = 0; i < len; i++) {
		w[i] = a[i];
	}
	return pool;
}

#define _POOL_CONVERSION(m_type, m_tag)                         \
	Variant::operator PoolVector<m_type>() const {              \
		if (type == m_tag) {                                    \
			return *_VCP(PoolVector<m_type>);                   \
		} else if (type >= ARRAY && type <= POOL_COLOR_ARRAY) { \
			return _convert_to_pool<m_type>(*this);             \
		}                                                       \
		return PoolVector<m_type>();                            \
	}

_POOL_CONVERSION(uint8_t, POOL_BYTE_ARRAY)
_POOL_CONVERSION(int, POOL_INT_ARRAY)
_POOL_CONVERSION(real_t, POOL_REAL_ARRAY)
_POOL_CONVERSION(String, POOL_STRING_ARRAY)
_POOL_CONVERSION(Vector2, POOL_VECTOR2_ARRAY)
_POOL_CONVERSION(Vector3, POOL_VECTOR3_ARRAY)
_POOL_CONVERSION(Color, POOL_COLOR_ARRAY)

Variant::operator PoolVector<Plane>() const {
	Array va = operator Array();
	PoolVector<Plane> planes;
	int va_size = va.size();
	if (va_size == 0 || planes.resize(va_size) != OK) {
		return planes;
	}
	typename PoolVector<Plane>::Write w = planes.write();
	for (int i = 0; i < va_size; i++) {
		w[i] = va[i];
	}
	return planes;
}

Variant::operator PoolVector<Face3>() const {
	PoolVector<Vector3> va = operator PoolVector<Vector3>();
	PoolVector<Face3> faces;
	int va_size = va.size();
	if (va_size < 3) {
		return faces;
	}
	if (faces.resize(va_size / 3) != OK) {
		return faces;
	}
	typename PoolVector<Face3>::Write w = faces.write();
	typename PoolVector<Vector3>::Read r = va.read();
	for (int i = 0; i < va_size / 3; i++) {
		w[i].vertex[0] = r[i * 3 + 0];
		w[i].vertex[1] = r[i * 3 + 1];
		w[i].vertex[2] = r[i * 3 + 2];
	}
	return faces;
}

Variant::operator Vector<Plane>() const {
	Array va = operator Array();
	Vector<Plane> planes;
	int va_size = va.size();
	if (va_size == 0 || planes.resize(va_size) != OK) {
		return planes;
	}
	for (int i = 0; i < va_size; i++) {
		planes.write[i] = va[i];
	}
	return planes;
}

Variant::operator Vector<Variant>() const {
	Array from = operator Array();
	Vector<Variant> to;
	int len = from.size();
	if (len == 0 || to.resize(len) != OK) {
		return to;
	}
	for (int i = 0; i < len; i++) {
		to.write[i] = from[i];
	}
	return to;
}

template <class T>
static Vector<T> _pool_to_vector(const PoolVector<T> &p_from) {
	Vector<T> to;
	int len = p_from.size();
	if (len == 0 || to.resize(len) != OK) {
		return to;
	}
	typename PoolVector<T>::Read r = p_from.read();
	T *w = to.ptrw();
	for (int i = 0; i < len; i++) {
		w[i] = r[i];
	}
	return to;
}

Variant::operator Vector<uint8_t>() const {
	return _pool_to_vector(operator PoolVector<uint8_t>());
}
Variant::operator Vector<int>() const {
	return _pool_to_vector(operator PoolVector<int>());
}
Variant::operator Vector<real_t>() const {
	return _pool_to_vector(operator PoolVector<real_t>());
}
Variant::operator Vector<String>() const {
	return _pool_to_vector(operator PoolVector<String>());
}
Variant::operator Vector<Vector3>() const {
	return _pool_to_vector(operator PoolVector<Vector3>());
}
Variant::operator Vector<Vector2>() const {
	return _pool_to_vector(operator PoolVector<Vector2>());
}
Variant::operator Vector<Color>() const {
	return _pool_to_vector(operator PoolVector<Color>());
}

Variant::operator Vector<StringName>() const {
	PoolVector<String> from = operator PoolVector<String>();
	Vector<StringName> to;
	int len = from.size();
	if (len == 0 || to.resize(len) != OK) {
		return to;
	}
	typename PoolVector<String>::Read r = from.read();
	for (int i = 0; i < len; i++) {
		to.write[i] = StringName(r[i]);
	}
	return to;
}

Variant::operator Vector<RID>() const {
	Array va = operator Array();
	Vector<RID> rids;
	int len = va.size();
	if (len == 0 || rids.resize(len) != OK) {
		return rids;
	}
	for (int i = 0; i < len; i++) {
		rids.write[i] = va[i];
	}
	return rids;
}

Variant::operator IP_Address() const {
	if (type == POOL_REAL_ARRAY || type == POOL_INT_ARRAY || type == POOL_BYTE_ARRAY) {
		PoolVector<int> addr = operator PoolVector<int>();
		if (addr.size() == 4) {
			typename PoolVector<int>::Read r = addr.read();
			return IP_Address(uint32_t(r[0]) & 0xFF, uint32_t(r[1]) & 0xFF, uint32_t(r[2]) & 0xFF, uint32_t(r[3]) & 0xFF);
		}
	}
	return IP_Address(operator String());
}

// --- equality, ordering and hashing ---


template <class T>
static bool _pool_equal(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int len = p_a.size();
	if (len != p_b.size()) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	for (int i = 0; i < len; i++) {
		if (!(ra[i] == rb[i])) {
			return false;
		}
	}
	return true;
}

// Pool arrays: a shorter one is less, a longer one is not; equal lengths
// are ordered by their first differing element.
template <class T>
static bool _pool_less(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int len = p_a.size();
	if (len != p_b.size()) {
		return len < p_b.size();
	}
	if (len == 0) {
		return false;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	for (int i = 0; i < len; i++) {
		if (!(ra[i] == rb[i])) {
			return ra[i] < rb[i];
		}
	}
	return false;
}

// Arrays compared element by element can hold themselves. The pairs of
// arrays being compared on this thread are remembered: meeting a pair again
// means the walk went round a cycle, and that pair counts as equal (nothing
// found so far tells them apart). The bound keeps the native stack safe.
static thread_local RecursionGuard::Stack _compared_arrays;
static constexpr int _MAX_ARRAY_COMPARE_DEPTH = 1024;

// Element-wise comparison of two arrays under p_equal, guarded against
// cycles and unbounded nesting.
template <class F>
static bool _arrays_equal(const Array &p_a, const Array &p_b, F p_equal) {
	int len = p_a.size();
	if (len != p_b.size()) {
		return false;
	}
	if (RecursionGuard::find(_compared_arrays, p_a.id(), p_b.id())) {
		return true;
	}
	ERR_FAIL_COND_V_MSG(_compared_arrays.depth >= _MAX_ARRAY_COMPARE_DEPTH, false, "Max recursion reached");
	RecursionGuard guard(_compared_arrays, p_a.id(), p_b.id());
	bool equal = true;
	for (int i = 0; i < len && equal; i++) {
		equal = p_equal(p_a[i], p_b[i]);
	}
	return equal;
}

bool VariantInternal::equal(const Variant &p_a, const Variant &p_b) {
	switch (p_a.type) {
		case Variant::NIL:
			return true;
		case Variant::BOOL:
			return p_a._data._bool == p_b._data._bool;
		case Variant::INT:
			return p_a._data._int == p_b._data._int;
		case Variant::REAL:
			return p_a._data._real == p_b._data._real;
		case Variant::STRING:
			return *_OP(p_a, String) == *_OP(p_b, String);
		case Variant::VECTOR2: {
			const Vector2 &a = *_OP(p_a, Vector2), &b = *_OP(p_b, Vector2);
			return a.x == b.x && a.y == b.y;
		}
		case Variant::RECT2: {
			const Rect2 &a = *_OP(p_a, Rect2), &b = *_OP(p_b, Rect2);
			return a.position.x == b.position.x && a.position.y == b.position.y && a.size.x == b.size.x && a.size.y == b.size.y;
		}
		case Variant::VECTOR3: {
			const Vector3 &a = *_OP(p_a, Vector3), &b = *_OP(p_b, Vector3);
			return a.x == b.x && a.y == b.y && a.z == b.z;
		}
		case Variant::PLANE: {
			const Plane &a = *_OP(p_a, Plane), &b = *_OP(p_b, Plane);
			return a.normal.x == b.normal.x && a.normal.y == b.normal.y && a.normal.z == b.normal.z && a.d == b.d;
		}
		case Variant::QUAT: {
			const Quat &a = *_OP(p_a, Quat), &b = *_OP(p_b, Quat);
			return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
		}
		case Variant::COLOR: {
			const Color &a = *_OP(p_a, Color), &b = *_OP(p_b, Color);
			return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
		}
		case Variant::TRANSFORM2D:
			return *p_a._data._transform2d == *p_b._data._transform2d;
		case Variant::AABB:
			return *p_a._data._aabb == *p_b._data._aabb;
		case Variant::BASIS:
			return *p_a._data._basis == *p_b._data._basis;
		case Variant::TRANSFORM:
			return *p_a._data._transform == *p_b._data._transform;
		case Variant::NODE_PATH:
			return *_OP(p_a, NodePath) == *_OP(p_b, NodePath);
		case Variant::_RID:
			return _OP(p_a, RID)->get_data() == _OP(p_b, RID)->get_data() && *_OP(p_a, RID) == *_OP(p_b, RID);
		case Variant::OBJECT:
			return p_a._get_obj_identity() == p_b._get_obj_identity();
		case Variant::DICTIONARY:
			return *_OP(p_a, Dictionary) == *_OP(p_b, Dictionary);
		case Variant::ARRAY:
			return _arrays_equal(*_OP(p_a, Array), *_OP(p_b, Array), [](const Variant &p_l, const Variant &p_r) { return p_l == p_r; });
		case Variant::POOL_BYTE_ARRAY:
			return _pool_equal(*_OP(p_a, PoolVector<uint8_t>), *_OP(p_b, PoolVector<uint8_t>));
		case Variant::POOL_INT_ARRAY:
			return _pool_equal(*_OP(p_a, PoolVector<int>), *_OP(p_b, PoolVector<int>));
		case Variant::POOL_REAL_ARRAY:
			return _pool_equal(*_OP(p_a, PoolVector<real_t>), *_OP(p_b, PoolVector<real_t>));
		case Variant::POOL_STRING_ARRAY:
			return _pool_equal(*_OP(p_a, PoolVector<String>), *_OP(p_b, PoolVector<String>));
		case Variant::POOL_VECTOR2_ARRAY: {
			return _pool_equal(*_OP(p_a, PoolVector<Vector2>), *_OP(p_b, PoolVector<Vector2>));
		}
		case Variant::POOL_VECTOR3_ARRAY:
			return _pool_equal(*_OP(p_a, PoolVector<Vector3>), *_OP(p_b, PoolVector<Vector3>));
		case Variant::POOL_COLOR_ARRAY:
			return _pool_equal(*_OP(p_a, PoolVector<Color>), *_OP(p_b, PoolVector<Color>));
		default:
			return false;
	}
}

bool VariantInternal::less(const Variant &p_a, const Variant &p_b) {
	switch (p_a.type) {
		case Variant::BOOL:
			return !p_a._data._bool && p_b._data._bool;
		case Variant::INT:
			return p_a._data._int < p_b._data._int;
		case Variant::REAL:
			return p_a._data._real < p_b._data._real;
		case Variant::STRING:
			return *_OP(p_a, String) < *_OP(p_b, String);
		case Variant::VECTOR2:
			return *_OP(p_a, Vector2) < *_OP(p_b, Vector2);
		case Variant::VECTOR3:
			return *_OP(p_a, Vector3) < *_OP(p_b, Vector3);
		case Variant::_RID:
			return uintptr_t(_OP(p_a, RID)->get_data()) < uintptr_t(_OP(p_b, RID)->get_data());
		case Variant::OBJECT:
			return uintptr_t(p_a._get_obj_identity()) < uintptr_t(p_b._get_obj_identity());
		case Variant::ARRAY: {
			// Length first (a longer left operand is never less), then the
			// first pair of elements that differ under the value order.
			const Array &a = *_OP(p_a, Array), &b = *_OP(p_b, Array);
			int len = a.size();
			if (len > b.size()) {
				return false;
			}
			// A pair met again inside itself is not less (a cycle).
			if (RecursionGuard::find(_compared_arrays, a.id(), b.id())) {
				return false;
			}
			ERR_FAIL_COND_V_MSG(_compared_arrays.depth >= _MAX_ARRAY_COMPARE_DEPTH, false, "Max recursion reached");
			RecursionGuard guard(_compared_arrays, a.id(), b.id());
			int result = 0;
			for (int i = 0; i < len && result == 0; i++) {
				if (a[i] < b[i]) {
					result = 1;
				} else if (b[i] < a[i]) {
					result = -1;
				}
			}
			return result == 0 ? len < b.size() : result > 0;
		}
		case Variant::POOL_BYTE_ARRAY:
			return _pool_less(*_OP(p_a, PoolVector<uint8_t>), *_OP(p_b, PoolVector<uint8_t>));
		case Variant::POOL_INT_ARRAY:
			return _pool_less(*_OP(p_a, PoolVector<int>), *_OP(p_b, PoolVector<int>));
		case Variant::POOL_REAL_ARRAY:
			return _pool_less(*_OP(p_a, PoolVector<real_t>), *_OP(p_b, PoolVector<real_t>));
		case Variant::POOL_STRING_ARRAY:
			return _pool_less(*_OP(p_a, PoolVector<String>), *_OP(p_b, PoolVector<String>));
		case Variant::POOL_VECTOR2_ARRAY:
			return _pool_less(*_OP(p_a, PoolVector<Vector2>), *_OP(p_b, PoolVector<Vector2>));
		case Variant::POOL_VECTOR3_ARRAY:
			return _pool_less(*_OP(p_a, PoolVector<Vector3>), *_OP(p_b, PoolVector<Vector3>));
		case Variant::POOL_COLOR_ARRAY:
			return _pool_less(*_OP(p_a, PoolVector<Color>), *_OP(p_b, PoolVector<Color>));
		default:
			// Rect2, the transforms, Plane, Quat, AABB, Color, NodePath and
			// Dictionary have no order.
			return false;
	}
}


bool Variant::operator==(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}
	return VariantInternal::equal(*this, p_variant);
}

bool Variant::operator!=(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return true;
	}
	return !VariantInternal::equal(*this, p_variant);
}

bool Variant::operator<(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return type < p_variant.type;
	}
	return VariantInternal::less(*this, p_variant);
}

bool Variant::deep_equal(const Variant &p_variant, int p_recursion_count) const {
	ERR_FAIL_COND_V_MSG(p_recursion_count > 100, true, "Max recursion reached");
	if (type == ARRAY) {
		if (p_variant.type != ARRAY) {
			return false;
		}
		return _VCP(Array)->deep_equal(*_OP(p_variant, Array), p_recursion_count + 1);
	}
	if (type == DICTIONARY) {
		if (p_variant.type != DICTIONARY) {
			return false;
		}
		return _VCP(Dictionary)->deep_equal(*_OP(p_variant, Dictionary), p_recursion_count + 1);
	}
	return *this == p_variant;
}

bool Variant::is_zero() const {
	switch (type) {
		case NIL:
			return true;
		case BOOL:
			return !_data._bool;
		case INT:
			return _data._int == 0;
		case REAL:
			return _data._real == 0;
		case STRING:
			return _VCP(String)->empty();
		case VECTOR2:
			return *_VCP(Vector2) == Vector2();
		case RECT2:
			return *_VCP(Rect2) == Rect2();
		case TRANSFORM2D:
			return *_data._transform2d == Transform2D();
		case VECTOR3:
			return *_VCP(Vector3) == Vector3();
		case PLANE:
			return *_VCP(Plane) == Plane();
		case AABB:
			return *_data._aabb == ::AABB();
		case QUAT:
			return *_VCP(Quat) == Quat();
		case BASIS:
			return *_data._basis == Basis();
		case TRANSFORM:
			return *_data._transform == Transform();
		case COLOR:
			return *_VCP(Color) == Color();
		case _RID:
			return *_VCP(RID) == RID();
		case OBJECT:
			return _get_obj_identity() == nullptr;
		case NODE_PATH:
			return _VCP(NodePath)->is_empty();
		case DICTIONARY:
			return _VCP(Dictionary)->empty();
		case ARRAY:
			return _VCP(Array)->empty();
		case POOL_BYTE_ARRAY:
			return _VCP(PoolVector<uint8_t>)->size() == 0;
		case POOL_INT_ARRAY:
			return _VCP(PoolVector<int>)->size() == 0;
		case POOL_REAL_ARRAY:
			return _VCP(PoolVector<real_t>)->size() == 0;
		case POOL_STRING_ARRAY:
			return _VCP(PoolVector<String>)->size() == 0;
		case POOL_VECTOR2_ARRAY:
			return _VCP(PoolVector<Vector2>)->size() == 0;
		case POOL_VECTOR3_ARRAY:
			return _VCP(PoolVector<Vector3>)->size() == 0;
		case POOL_COLOR_ARRAY:
			return _VCP(PoolVector<Color>)->size() == 0;
		default: {
		}
	}
	return false;
}

bool Variant::is_one() const {
	switch (type) {
		case NIL:
			return true;
		case BOOL:
			return _data._bool;
		case INT:
			return _data._int == 1;
		case REAL:
			return _data._real == 1;
		case VECTOR2:
			return *_VCP(Vector2) == Vector2(1, 1);
		case RECT2:
			return *_VCP(Rect2) == Rect2(1, 1, 1, 1);
		case VECTOR3:
			return *_VCP(Vector3) == Vector3(1, 1, 1);
		case PLANE:
			return *_VCP(Plane) == Plane(1, 1, 1, 1);
		case COLOR:
			return *_VCP(Color) == Color(1, 1, 1, 1);
		default:
			return !is_zero();
	}
}

static _FORCE_INLINE_ uint32_t _mix64(uint64_t p_v) {
	uint64_t v = p_v;
	v = (~v) + (v << 18);
	v = v ^ (v >> 31);
	v = v * 21;
	v = v ^ (v >> 11);
	v = v + (v << 6);
	v = v ^ (v >> 22);
	return uint32_t(v);
}

static _FORCE_INLINE_ uint32_t _hash_step(uint32_t p_h, double p_value) {
	uint64_t bits;
	if (p_value == 0.0) {
		bits = 0;
	} else if (p_value != p_value) {
		bits = 0x7FF8000000000000ULL;
	} else {
		memcpy(&bits, &p_value, sizeof(bits));
	}
	return p_h * 33 + _mix64(bits);
}

static _FORCE_INLINE_ uint32_t _hash_step(uint32_t p_h, const String &p_value) {
	return p_h * 33 + p_value.hash();
}

static _FORCE_INLINE_ uint32_t _hash_bytes(uint32_t p_h, const uint8_t *p_bytes, size_t p_len) {
	for (size_t i = 0; i < p_len; i++) {
		p_h = p_h * 33 + p_bytes[i];
	}
	return p_h;
}

// The pool arrays of numbers hash their bytes; p_empty is the hash of an
// empty one.
template <class T>
static uint32_t _hash_pool_bytes(const PoolVector<T> &p_array, uint32_t p_empty) {
	const int len = p_array.size();
	if (len == 0) {
		return p_empty;
	}
	typename PoolVector<T>::Read r = p_array.read();
	return _hash_bytes(5381, reinterpret_cast<const uint8_t *>(r.ptr()), size_t(len) * sizeof(T));
}

// The other pool arrays hash field by field.
template <class T>
static uint32_t _hash_pool_fields(const PoolVector<T> &p_array) {
	uint32_t h = 5831;
	const int len = p_array.size();
	if (len == 0) {
		return h;
	}
	typename PoolVector<T>::Read r = p_array.read();
	for (int i = 0; i < len; i++) {
		for (int k = 0; k < PoolElement<T>::FIELDS; k++) {
			h = _hash_step(h, PoolElement<T>::get(r[i], k));
		}
	}
	return h;
}

uint32_t Variant::hash() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return uint32_t(uint64_t(_data._int));
		case REAL:
			return _hash_step(5381, _data._real);
		case STRING:
			return _VCP(String)->hash();
		case VECTOR2: {
			const Vector2 &v = *_VCP(Vector2);
			return _hash_step(_hash_step(5381, v.x), v.y);
		}
		case RECT2: {
			const Rect2 &r = *_VCP(Rect2);
			uint32_t h = _hash_step(5381, r.position.x);
			h = _hash_step(h, r.position.y);
			h = _hash_step(h, r.size.x);
			return _hash_step(h, r.size.y);
		}
		case TRANSFORM2D: {
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 2; j++) {
					h = _hash_step(h, _data._transform2d->elements[i][j]);
				}
			}
			return h;
		}
		case VECTOR3: {
			const Vector3 &v = *_VCP(Vector3);
			uint32_t h = _hash_step(5381, v.x);
			h = _hash_step(h, v.y);
			return _hash_step(h, v.z);
		}
		case PLANE: {
			const Plane &p = *_VCP(Plane);
			uint32_t h = _hash_step(5381, p.normal.x);
			h = _hash_step(h, p.normal.y);
			h = _hash_step(h, p.normal.z);
			return _hash_step(h, p.d);
		}
		case AABB: {
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				h = _hash_step(h, _data._aabb->position[i]);
				h = _hash_step(h, _data._aabb->size[i]);
			}
			return h;
		}
		case QUAT: {
			const Quat &q = *_VCP(Quat);
			uint32_t h = _hash_step(5381, q.x);
			h = _hash_step(h, q.y);
			h = _hash_step(h, q.z);
			return _hash_step(h, q.w);
		}
		case BASIS: {
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					h = _hash_step(h, _data._basis->elements[i][j]);
				}
			}
			return h;
		}
		case TRANSFORM: {
			uint32_t h = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					h = _hash_step(h, _data._transform->basis.elements[i][j]);
				}
				h = _hash_step(h, _data._transform->origin[i]);
			}
			return h;
		}
		case COLOR: {
			const Color &c = *_VCP(Color);
			uint32_t h = _hash_step(5381, c.r);
			h = _hash_step(h, c.g);
			h = _hash_step(h, c.b);
			return _hash_step(h, c.a);
		}
		case NODE_PATH:
			return _VCP(NodePath)->hash();
		case _RID:
			return 5381u * 33u + _VCP(RID)->get_id();
		case OBJECT:
			return 5381u * 33u + uint32_t(uintptr_t(_get_obj_identity()));
		case DICTIONARY:
			return _VCP(Dictionary)->hash();
		case ARRAY:
			return _VCP(Array)->hash();
		case POOL_BYTE_ARRAY:
			return _hash_pool_bytes(*_VCP(PoolVector<uint8_t>), 5381u * 33u);
		case POOL_INT_ARRAY:
			return _hash_pool_bytes(*_VCP(PoolVector<int>), 5381u * 33u);
		case POOL_REAL_ARRAY:
			return _hash_pool_bytes(*_VCP(PoolVector<real_t>), _hash_step(5381, 0.0));
		case POOL_STRING_ARRAY:
			return _hash_pool_fields(*_VCP(PoolVector<String>));
		case POOL_VECTOR2_ARRAY:
			return _hash_pool_fields(*_VCP(PoolVector<Vector2>));
		case POOL_VECTOR3_ARRAY:
			return _hash_pool_fields(*_VCP(PoolVector<Vector3>));
		case POOL_COLOR_ARRAY:
			return _hash_pool_fields(*_VCP(PoolVector<Color>));
		default: {
		}
	}
	return 0;
}

// Equal as doubles, or both NaN.
static _FORCE_INLINE_ bool _scalar_same(double p_a, double p_b) {
	return p_a == p_b || (p_a != p_a && p_b != p_b);
}

static _FORCE_INLINE_ bool _floats_same(const real_t *p_a, const real_t *p_b, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (!_scalar_same(p_a[i], p_b[i])) {
			return false;
		}
	}
	return true;
}

template <class T>
static bool _pool_floats_same(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int len = p_a.size();
	if (len != p_b.size()) {
		return false;
	}
	if (len == 0) {
		return true;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	const int per = int(sizeof(T) / sizeof(real_t));
	return _floats_same(reinterpret_cast<const real_t *>(ra.ptr()), reinterpret_cast<const real_t *>(rb.ptr()), len * per);
}

bool Variant::hash_compare(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}

	switch (type) {
		case INT:
			return _data._int == p_variant._data._int;
		case REAL:
			return _scalar_same(_data._real, p_variant._data._real);
		case STRING:
			return *_VCP(String) == *_OP(p_variant, String);
		case VECTOR2:
			return _floats_same(&_VCP(Vector2)->x, &_OP(p_variant, Vector2)->x, 2);
		case RECT2:
			return _floats_same(&_VCP(Rect2)->position.x, &_OP(p_variant, Rect2)->position.x, 4);
		case VECTOR3:
			return _floats_same(&_VCP(Vector3)->x, &_OP(p_variant, Vector3)->x, 3);
		case PLANE:
			return _floats_same(&_VCP(Plane)->normal.x, &_OP(p_variant, Plane)->normal.x, 4);
		case QUAT:
			return _floats_same(&_VCP(Quat)->x, &_OP(p_variant, Quat)->x, 4);
		case COLOR:
			return _floats_same(&_VCP(Color)->r, &_OP(p_variant, Color)->r, 4);
		case TRANSFORM2D:
			return _floats_same(&_data._transform2d->elements[0].x, &p_variant._data._transform2d->elements[0].x, 6);
		case AABB:
			return _floats_same(&_data._aabb->position.x, &p_variant._data._aabb->position.x, 6);
		case BASIS:
			return _floats_same(&_data._basis->elements[0].x, &p_variant._data._basis->elements[0].x, 9);
		case TRANSFORM:
			return _floats_same(&_data._transform->basis.elements[0].x, &p_variant._data._transform->basis.elements[0].x, 12);
		case ARRAY:
			return _arrays_equal(*_VCP(Array), *_OP(p_variant, Array), [](const Variant &p_l, const Variant &p_r) { return p_l.hash_compare(p_r); });
		case POOL_REAL_ARRAY:
			return _pool_floats_same(*_VCP(PoolVector<real_t>), *_OP(p_variant, PoolVector<real_t>));
		case POOL_VECTOR2_ARRAY:
			return _pool_floats_same(*_VCP(PoolVector<Vector2>), *_OP(p_variant, PoolVector<Vector2>));
		case POOL_VECTOR3_ARRAY:
			return _pool_floats_same(*_VCP(PoolVector<Vector3>), *_OP(p_variant, PoolVector<Vector3>));
		case POOL_COLOR_ARRAY:
			return _pool_floats_same(*_VCP(PoolVector<Color>), *_OP(p_variant, PoolVector<Color>));
		default:
			return VariantInternal::equal(*this, p_variant);
	}
}

// The truth value: every condition on values uses it.
bool Variant::booleanize() const {
	return !is_zero();
}

Variant::operator bool() const {
	return booleanize();
}

Variant Variant::duplicate(bool p_deep) const {
	switch (type) {
		case DICTIONARY:
			return _VCP(Dictionary)->duplicate(p_deep);
		case ARRAY:
			return _VCP(Array)->duplicate(p_deep);
		default:
			return *this;
	}
}

Vector<Variant> varray() {
	return Vector<Variant>();
}

Vector<Variant> varray(const Variant &p_arg1) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	v.push_back(p_arg5);
	return v;
}
