#include "core/io/marshalls.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/list.h"
#include "core/object.h"
#include "core/pool_element.h"
#include "core/pool_vector.h"
#include "core/property_info.h"
#include "core/reference.h"
#include "core/variant_internal.h"

#include <climits>

// --- EncodedObjectAsID ---

void EncodedObjectAsID::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_object_id", "id"), &EncodedObjectAsID::set_object_id);
	ClassDB::bind_method(D_METHOD("get_object_id"), &EncodedObjectAsID::get_object_id);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "object_id"), "set_object_id", "get_object_id");
}

void EncodedObjectAsID::set_object_id(ObjectID p_id) {
	id = p_id;
}

ObjectID EncodedObjectAsID::get_object_id() const {
	return id;
}

// --- format constants and overflow checks ---

namespace {

enum : uint32_t {
	HEADER_TYPE_MASK = 0xFF,
	// INT and REAL: the payload is 8 bytes wide.
	HEADER_FLAG_WIDE = 1 << 16,
	// OBJECT: the payload is the instance id.
	HEADER_FLAG_OBJECT_ID = 1 << 16,
};

} // namespace

// The checks are written out through these so that the reported condition
// names the counts involved.
#define ERR_FAIL_ADD_OF(m_a, m_b, m_err) \
	ERR_FAIL_COND_V(((int32_t)m_b) < 0 || ((int32_t)m_a) < 0 || ((int32_t)m_a) > 2147483647 - ((int32_t)m_b), m_err)
#define ERR_FAIL_MUL_OF(m_a, m_b, m_err) \
	ERR_FAIL_COND_V(((int32_t)m_a) < 0 || ((int32_t)m_b) <= 0 || ((int32_t)m_a) > 2147483647 / ((int32_t)m_b), m_err)

// --- whole objects ---
//
// What the whole-object form needs of the object model: the names of an
// object's stored properties in property-list order (script properties,
// "script" and "__meta__" included), reading one, and setting one by name.

namespace {

void _object_stored_property_names(Object *p_object, List<String> *r_names) {
	List<PropertyInfo> props;
	p_object->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			r_names->push_back(E->get().name);
		}
	}
}

Variant _object_get_property(Object *p_object, const String &p_name) {
	return p_object->get(StringName(p_name));
}

// A name the object does not know is ignored.
void _object_set_property(Object *p_object, const String &p_name, const Variant &p_value) {
	p_object->set(StringName(p_name), p_value);
}

// Owns an object being decoded until it is handed out, and frees it when
// decoding fails half-way.
class DecodedObject {
	Object *obj = nullptr;
	Ref<Reference> ref; // Holds a Reference from the start.

public:
	explicit DecodedObject(Object *p_obj)
	    : obj(p_obj) {
		Reference *r = Object::cast_to<Reference>(p_obj);
		if (r) {
			ref = Ref<Reference>(r);
		}
	}

	Object *get() const { return obj; }

	Variant release() {
		Variant v = ref.is_valid() ? Variant(RefPtr(ref)) : Variant(obj);
		obj = nullptr;
		ref.unref();
		return v;
	}

	~DecodedObject() {
		if (obj && ref.is_null()) {
			memdelete(obj);
		}
	}

	DecodedObject(const DecodedObject &) = delete;
	DecodedObject &operator=(const DecodedObject &) = delete;
};

} // namespace

// --- decoding ---

static Error _decode_string(const uint8_t *&buf, int &len, int *r_len, String &r_string) {
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);

	int32_t strlen = int32_t(decode_uint32(buf));
	int32_t pad = 0;
	if (strlen % 4) {
		pad = 4 - strlen % 4;
	}
	buf += 4;
	len -= 4;

	ERR_FAIL_ADD_OF(strlen, pad, ERR_FILE_EOF);
	ERR_FAIL_COND_V(strlen < 0 || strlen + pad > len, ERR_FILE_EOF);

	String str;
	ERR_FAIL_COND_V(str.parse_utf8((const char *)buf, strlen), ERR_INVALID_DATA);
	r_string = str;

	// Padding.
	strlen += pad;

	// Step over the string and its padding.
	buf += strlen;
	len -= strlen;

	if (r_len) {
		(*r_len) += 4 + strlen;
	}

	return OK;
}

// The reports of the helpers below name the entry point whose work they do,
// decode_variant (and further down encode_variant): the helpers exist only
// to keep the frames on the recursion path small.
#undef FUNCTION_STR
#define FUNCTION_STR "decode_variant"

namespace {

// The readers below take the bytes after the header: buf and len are the
// read position and the bytes left from it; r_used counts what they consume.
// Each type has its own function so that only the container readers sit on
// the recursion path, with small frames.

_NO_INLINE_ Error _decode_node_path(Variant &r_variant, const uint8_t *buf, int len, int &r_used) {
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	const uint32_t first = decode_uint32(buf);
	if (!(first & 0x80000000)) {
		// The older layout is not read.
		ERR_FAIL_V(ERR_INVALID_DATA);
	}
	ERR_FAIL_COND_V(len < 12, ERR_INVALID_DATA);

	const uint32_t namecount = first & 0x7FFFFFFF;
	const uint32_t subnamecount = decode_uint32(buf + 4);
	const uint32_t flags = decode_uint32(buf + 8) & 0xFF;
	buf += 12;
	len -= 12;
	r_used += 12;

	// Counted in 64 bits: hostile counts must not wrap around to a small
	// total. Every string takes at least 4 bytes, so the loop ends with the
	// data at the latest.
	uint64_t total = uint64_t(namecount) + subnamecount;
	if (flags & 2) {
		total++;
	}

	Vector<StringName> names;
	Vector<StringName> subnames;
	for (uint64_t i = 0; i < total; i++) {
		String str;
		const Error err = _decode_string(buf, len, &r_used, str);
		if (err) {
			return err;
		}
		if (i < namecount) {
			names.push_back(StringName(str));
		} else {
			subnames.push_back(StringName(str));
		}
	}

	r_variant = NodePath(names, subnames, flags & 1);
	return OK;
}

Error _decode_object(Variant &r_variant, uint32_t p_header, const uint8_t *buf, int len, int &r_used, bool p_allow_objects, int p_depth, DecodeObjectFilter p_filter) {
	if (p_header & HEADER_FLAG_OBJECT_ID) {
		ERR_FAIL_COND_V(len < 8, ERR_INVALID_DATA);
		const ObjectID val = decode_uint64(buf);
		r_used += 8;
		if (val == 0) {
			r_variant = (Object *)nullptr;
		} else {
			// The stand-in for the id is an object made by decoding too.
			ERR_FAIL_COND_V_MSG(p_filter && !p_filter(EncodedObjectAsID::get_class_static()), ERR_UNAUTHORIZED, "Objects of class 'EncodedObjectAsID' are not accepted here.");
			Ref<EncodedObjectAsID> obj_as_id;
			obj_as_id.instance();
			obj_as_id->set_object_id(val);
			r_variant = RefPtr(obj_as_id);
		}
		return OK;
	}

	ERR_FAIL_COND_V(!p_allow_objects, ERR_UNAUTHORIZED);

	String str;
	Error err = _decode_string(buf, len, &r_used, str);
	if (err) {
		return err;
	}
	if (str.empty()) {
		r_variant = (Object *)nullptr;
		return OK;
	}

	const StringName class_name = str;
	// Asked before anything is made: the filter keeps out classes whose
	// construction or properties the caller does not trust.
	ERR_FAIL_COND_V_MSG(p_filter && !p_filter(class_name), ERR_UNAUTHORIZED, "Objects of class '" + str + "' are not accepted here.");
	Object *obj = ClassDB::instance(class_name);
	ERR_FAIL_COND_V(!obj, ERR_UNAVAILABLE);
	DecodedObject made(obj);

	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	const int32_t count = int32_t(decode_uint32(buf));
	buf += 4;
	len -= 4;
	r_used += 4;

	for (int32_t i = 0; i < count; i++) {
		err = _decode_string(buf, len, &r_used, str);
		if (err) {
			return err;
		}

		Variant value;
		int used = 0;
		err = decode_variant(value, buf, len, &used, true, p_depth + 1, p_filter);
		if (err) {
			return err;
		}
		buf += used;
		len -= used;
		r_used += used;

		_object_set_property(made.get(), str, value);
	}

	r_variant = made.release();
	return OK;
}

Error _decode_dictionary(Variant &r_variant, const uint8_t *buf, int len, int &r_used, bool p_allow_objects, int p_depth, DecodeObjectFilter p_filter) {
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	const int count = int(decode_uint32(buf) & 0x7FFFFFFF);
	buf += 4;
	len -= 4;
	r_used += 4;

	Dictionary d;
	for (int i = 0; i < count; i++) {
		Variant key, value;
		int used = 0;
		Error err = decode_variant(key, buf, len, &used, p_allow_objects, p_depth + 1, p_filter);
		ERR_FAIL_COND_V_MSG(err != OK, err, "Error when trying to decode Variant.");
		buf += used;
		len -= used;
		r_used += used;

		err = decode_variant(value, buf, len, &used, p_allow_objects, p_depth + 1, p_filter);
		ERR_FAIL_COND_V_MSG(err != OK, err, "Error when trying to decode Variant.");
		buf += used;
		len -= used;
		r_used += used;

		d[key] = value;
	}

	r_variant = d;
	return OK;
}

Error _decode_array(Variant &r_variant, const uint8_t *buf, int len, int &r_used, bool p_allow_objects, int p_depth, DecodeObjectFilter p_filter) {
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	const int count = int(decode_uint32(buf) & 0x7FFFFFFF);
	buf += 4;
	len -= 4;
	r_used += 4;

	Array varr;
	// Every element takes at least 4 bytes: reserving more than the data
	// can hold would let a count word alone claim memory.
	if (count > 0 && varr.resize(MIN(count, len / 4)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	int filled = 0;
	for (int i = 0; i < count; i++) {
		Variant v;
		int used = 0;
		const Error err = decode_variant(v, buf, len, &used, p_allow_objects, p_depth + 1, p_filter);
		ERR_FAIL_COND_V_MSG(err != OK, err, "Error when trying to decode Variant.");
		buf += used;
		len -= used;
		r_used += used;
		if (filled < varr.size()) {
			varr[filled] = v;
		} else {
			varr.push_back(v);
		}
		filled++;
	}

	r_variant = varr;
	return OK;
}

_NO_INLINE_ Error _decode_pool_byte_array(Variant &r_variant, const uint8_t *buf, int len, int &r_used) {
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	const int32_t count = int32_t(decode_uint32(buf));
	buf += 4;
	len -= 4;
	ERR_FAIL_COND_V(count < 0 || count > len, ERR_INVALID_DATA);

	PoolVector<uint8_t> data;
	if (count) {
		if (data.resize(count) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), buf, size_t(count));
	}

	r_variant = data;

	// The padding counts even when it lies past the end of the buffer.
	r_used += 4 + count;
	while (r_used % 4) {
		r_used++;
	}
	return OK;
}

// Both checks against the bytes left, written out per element size so that
// the reported conditions name it.
#define ERR_FAIL_POOL_COUNT(m_size)                       \
	ERR_FAIL_MUL_OF(count, m_size, ERR_INVALID_DATA); \
	ERR_FAIL_COND_V(count < 0 || count * m_size > len, ERR_INVALID_DATA)

_FORCE_INLINE_ void _decode_field(const uint8_t *p_src, int &r_value) {
	r_value = int(decode_uint32(p_src));
}

_FORCE_INLINE_ void _decode_field(const uint8_t *p_src, real_t &r_value) {
	r_value = decode_float(p_src);
}

// The pool arrays of 32-bit fields: the count, then each element's fields,
// ints or floats, in member order.
template <class T>
_NO_INLINE_ Error _decode_pool_fields(Variant &r_variant, const uint8_t *buf, int len, int &r_used) {
	typedef PoolElement<T> E;
	constexpr int FIELDS = E::FIELDS;
	static_assert(FIELDS >= 1 && FIELDS <= 4, "no pool array has more than 4 fields");
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	const int32_t count = int32_t(decode_uint32(buf));
	buf += 4;
	len -= 4;
	if constexpr (FIELDS == 1) {
		ERR_FAIL_POOL_COUNT(4);
	} else if constexpr (FIELDS == 2) {
		ERR_FAIL_POOL_COUNT(4 * 2);
	} else if constexpr (FIELDS == 3) {
		ERR_FAIL_POOL_COUNT(4 * 3);
	} else {
		ERR_FAIL_POOL_COUNT(4 * 4);
	}

	PoolVector<T> data;
	if (count) {
		if (data.resize(count) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		typename PoolVector<T>::Write w = data.write();
		for (int32_t i = 0; i < count; i++) {
			for (int k = 0; k < FIELDS; k++) {
				typename E::Field field;
				_decode_field(buf + (i * FIELDS + k) * 4, field);
				E::set(w[i], k, field);
			}
		}
	}
	r_variant = data;
	r_used += 4 + count * 4 * FIELDS;
	return OK;
}

#undef ERR_FAIL_POOL_COUNT

_NO_INLINE_ Error _decode_pool_string_array(Variant &r_variant, const uint8_t *buf, int len, int &r_used) {
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	const int32_t count = int32_t(decode_uint32(buf));
	buf += 4;
	len -= 4;
	r_used += 4;

	PoolVector<String> strings;
	if (count > 0) {
		// Every string takes at least 4 bytes: the count alone cannot claim
		// more room than the data could fill.
		if (strings.resize(MIN(count, len / 4)) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
	}
	for (int32_t i = 0; i < count; i++) {
		String str;
		const Error err = _decode_string(buf, len, &r_used, str);
		if (err) {
			return err;
		}
		// Never past the reserve: each string consumed 4 bytes or more.
		strings.set(i, str);
	}
	r_variant = strings;
	return OK;
}

// The fixed-size payloads; `len` is what is left after the header.
_NO_INLINE_ Error _decode_fixed(Variant &r_variant, uint32_t p_header, const uint8_t *buf, int len, int &r_used) {
	switch (p_header & HEADER_TYPE_MASK) {
		case Variant::NIL: {
			r_variant = Variant();
		} break;
		case Variant::BOOL: {
			ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
			r_variant = decode_uint32(buf) != 0;
			r_used += 4;
		} break;
		case Variant::INT: {
			if (p_header & HEADER_FLAG_WIDE) {
				ERR_FAIL_COND_V(len < 8, ERR_INVALID_DATA);
				r_variant = int64_t(decode_uint64(buf));
				r_used += 8;
			} else {
				ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
				r_variant = int64_t(int32_t(decode_uint32(buf)));
				r_used += 4;
			}
		} break;
		case Variant::REAL: {
			if (p_header & HEADER_FLAG_WIDE) {
				ERR_FAIL_COND_V(len < 8, ERR_INVALID_DATA);
				r_variant = decode_double(buf);
				r_used += 8;
			} else {
				ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
				r_variant = double(decode_float(buf));
				r_used += 4;
			}
		} break;
		case Variant::VECTOR2: {
			ERR_FAIL_COND_V(len < 4 * 2, ERR_INVALID_DATA);
			r_variant = Vector2(decode_float(&buf[0]), decode_float(&buf[4]));
			r_used += 4 * 2;
		} break;
		case Variant::RECT2: {
			ERR_FAIL_COND_V(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Rect2(decode_float(&buf[0]), decode_float(&buf[4]), decode_float(&buf[8]), decode_float(&buf[12]));
			r_used += 4 * 4;
		} break;
		case Variant::VECTOR3: {
			ERR_FAIL_COND_V(len < 4 * 3, ERR_INVALID_DATA);
			r_variant = Vector3(decode_float(&buf[0]), decode_float(&buf[4]), decode_float(&buf[8]));
			r_used += 4 * 3;
		} break;
		case Variant::TRANSFORM2D: {
			ERR_FAIL_COND_V(len < 4 * 6, ERR_INVALID_DATA);
			Transform2D val;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 2; j++) {
					val.elements[i][j] = decode_float(&buf[(i * 2 + j) * 4]);
				}
			}
			r_variant = val;
			r_used += 4 * 6;
		} break;
		case Variant::PLANE: {
			ERR_FAIL_COND_V(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Plane(decode_float(&buf[0]), decode_float(&buf[4]), decode_float(&buf[8]), decode_float(&buf[12]));
			r_used += 4 * 4;
		} break;
		case Variant::QUAT: {
			ERR_FAIL_COND_V(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Quat(decode_float(&buf[0]), decode_float(&buf[4]), decode_float(&buf[8]), decode_float(&buf[12]));
			r_used += 4 * 4;
		} break;
		case Variant::AABB: {
			ERR_FAIL_COND_V(len < 4 * 6, ERR_INVALID_DATA);
			r_variant = AABB(Vector3(decode_float(&buf[0]), decode_float(&buf[4]), decode_float(&buf[8])), Vector3(decode_float(&buf[12]), decode_float(&buf[16]), decode_float(&buf[20])));
			r_used += 4 * 6;
		} break;
		case Variant::BASIS: {
			ERR_FAIL_COND_V(len < 4 * 9, ERR_INVALID_DATA);
			Basis val;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					val.elements[i][j] = decode_float(&buf[(i * 3 + j) * 4]);
				}
			}
			r_variant = val;
			r_used += 4 * 9;
		} break;
		case Variant::TRANSFORM: {
			ERR_FAIL_COND_V(len < 4 * 12, ERR_INVALID_DATA);
			Transform val;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					val.basis.elements[i][j] = decode_float(&buf[(i * 3 + j) * 4]);
				}
			}
			val.origin = Vector3(decode_float(&buf[36]), decode_float(&buf[40]), decode_float(&buf[44]));
			r_variant = val;
			r_used += 4 * 12;
		} break;
		case Variant::COLOR: {
			ERR_FAIL_COND_V(len < 4 * 4, ERR_INVALID_DATA);
			r_variant = Color(decode_float(&buf[0]), decode_float(&buf[4]), decode_float(&buf[8]), decode_float(&buf[12]));
			r_used += 4 * 4;
		} break;
		case Variant::_RID: {
			r_variant = RID();
		} break;
		default: {
			ERR_FAIL_V(ERR_BUG);
		}
	}
	return OK;
}

} // namespace

Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth, DecodeObjectFilter p_filter) {
	ERR_FAIL_COND_V_MSG(p_depth > Variant::MAX_RECURSION_DEPTH, ERR_OUT_OF_MEMORY, "Variant is too deep. Bailing.");

	const uint8_t *buf = p_buffer;
	int len = p_len;

	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);

	const uint32_t type = decode_uint32(buf);

	ERR_FAIL_COND_V((type & 0xFF) >= Variant::VARIANT_MAX, ERR_INVALID_DATA);

	buf += 4;
	len -= 4;

	// Built aside and assigned only on success, so that a failed read leaves
	// the caller's value as it was.
	Variant value;
	int used = 4;
	Error err;
	switch (type & HEADER_TYPE_MASK) {
		case Variant::STRING: {
			String str;
			err = _decode_string(buf, len, &used, str);
			if (err == OK) {
				value = str;
			}
		} break;
		case Variant::NODE_PATH: {
			err = _decode_node_path(value, buf, len, used);
		} break;
		case Variant::OBJECT: {
			err = _decode_object(value, type, buf, len, used, p_allow_objects, p_depth, p_filter);
		} break;
		case Variant::DICTIONARY: {
			err = _decode_dictionary(value, buf, len, used, p_allow_objects, p_depth, p_filter);
		} break;
		case Variant::ARRAY: {
			err = _decode_array(value, buf, len, used, p_allow_objects, p_depth, p_filter);
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			err = _decode_pool_byte_array(value, buf, len, used);
		} break;
		case Variant::POOL_INT_ARRAY: {
			err = _decode_pool_fields<int>(value, buf, len, used);
		} break;
		case Variant::POOL_REAL_ARRAY: {
			err = _decode_pool_fields<real_t>(value, buf, len, used);
		} break;
		case Variant::POOL_STRING_ARRAY: {
			err = _decode_pool_string_array(value, buf, len, used);
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			err = _decode_pool_fields<Vector2>(value, buf, len, used);
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			err = _decode_pool_fields<Vector3>(value, buf, len, used);
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			err = _decode_pool_fields<Color>(value, buf, len, used);
		} break;
		default: {
			err = _decode_fixed(value, type, buf, len, used);
		} break;
	}
	if (err != OK) {
		return err;
	}

	r_variant = value;
	if (r_len) {
		*r_len = used;
	}
	return OK;
}

// --- encoding ---

#undef FUNCTION_STR
#define FUNCTION_STR "encode_variant"

namespace {

// Writes a string field: the UTF-8 byte length, the bytes, then zero bytes
// up to the next multiple of 4 of the value's running length r_len.
void _encode_string(const String &p_string, uint8_t *&buf, int &r_len) {
	const CharString utf8 = p_string.utf8();
	const int n = utf8.length();

	if (buf) {
		encode_uint32(uint32_t(n), buf);
		buf += 4;
		memcpy(buf, utf8.get_data(), size_t(n));
		buf += n;
	}
	r_len += 4 + n;
	while (r_len % 4) {
		r_len++; // Pad.
		if (buf) {
			*(buf++) = 0;
		}
	}
}

} // namespace

// One nested value at the write position, with the checks every nested
// encoding gets.
#define ENCODE_NESTED(m_value, m_full_objects)                                      \
	{                                                                               \
		int len;                                                                    \
		Error err = encode_variant(m_value, buf, len, m_full_objects, p_depth + 1); \
		ERR_FAIL_COND_V(err, err);                                                  \
		ERR_FAIL_COND_V(len % 4, ERR_BUG);                                          \
		r_len += len;                                                               \
		if (buf) {                                                                  \
			buf += len;                                                             \
		}                                                                           \
	}

namespace {

Error _encode_object_whole(Object *p_object, uint8_t *&buf, int &r_len, int p_depth) {
	if (!p_object) {
		// Gone since the header was chosen: an empty class name.
		if (buf) {
			encode_uint32(0, buf);
			buf += 4;
		}
		r_len += 4;
		return OK;
	}

	_encode_string(p_object->get_class(), buf, r_len);

	List<String> names;
	_object_stored_property_names(p_object, &names);

	if (buf) {
		encode_uint32(uint32_t(names.size()), buf);
		buf += 4;
	}
	r_len += 4;

	for (const List<String>::Element *E = names.front(); E; E = E->next()) {
		_encode_string(E->get(), buf, r_len);
		const Variant value = _object_get_property(p_object, E->get());
		ENCODE_NESTED(value, true);
	}
	return OK;
}

Error _encode_dictionary(const Dictionary &d, uint8_t *&buf, int &r_len, bool p_full_objects, int p_depth) {
	if (buf) {
		encode_uint32(uint32_t(d.size()), buf);
		buf += 4;
	}
	r_len += 4;

	List<Variant> keys;
	d.get_key_list(&keys);

	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		const Variant *v = d.getptr(E->get());
		if (!v) {
			ENCODE_NESTED(Variant("[Deleted Object]"), p_full_objects);
			ENCODE_NESTED(Variant(), p_full_objects);
			continue;
		}
		ENCODE_NESTED(E->get(), p_full_objects);
		ENCODE_NESTED(*v, p_full_objects);
	}
	return OK;
}

Error _encode_array(const Array &v, uint8_t *&buf, int &r_len, bool p_full_objects, int p_depth) {
	if (buf) {
		encode_uint32(uint32_t(v.size()), buf);
		buf += 4;
	}
	r_len += 4;

	for (int i = 0; i < v.size(); i++) {
		ENCODE_NESTED(v.get(i), p_full_objects);
	}
	return OK;
}

_NO_INLINE_ void _encode_node_path(const NodePath &np, uint8_t *&buf, int &r_len) {
	if (buf) {
		encode_uint32(uint32_t(np.get_name_count()) | 0x80000000, buf);
		encode_uint32(uint32_t(np.get_subname_count()), buf + 4);
		encode_uint32(np.is_absolute() ? 1 : 0, buf + 8);
		buf += 12;
	}
	r_len += 12;

	const int total = np.get_name_count() + np.get_subname_count();
	for (int i = 0; i < total; i++) {
		const String str = i < np.get_name_count() ? String(np.get_name(i)) : String(np.get_subname(i - np.get_name_count()));
		const CharString utf8 = str.utf8();
		const int n = utf8.length();
		int pad = 0;
		if (n % 4) {
			pad = 4 - n % 4;
		}
		if (buf) {
			encode_uint32(uint32_t(n), buf);
			buf += 4;
			memcpy(buf, utf8.get_data(), size_t(n));
			buf += n;
			// Zeroed, so that no stale bytes of the caller's buffer go out
			// with the value.
			memset(buf, 0, size_t(pad));
			buf += pad;
		}
		r_len += 4 + n + pad;
	}
}

_NO_INLINE_ void _encode_pool_byte_array(const PoolVector<uint8_t> &data, uint8_t *&buf, int &r_len) {
	const int datalen = data.size();
	if (buf) {
		encode_uint32(uint32_t(datalen), buf);
		buf += 4;
		if (datalen) {
			PoolVector<uint8_t>::Read r = data.read();
			memcpy(buf, r.ptr(), size_t(datalen));
			buf += datalen;
		}
	}
	r_len += 4 + datalen;
	while (r_len % 4) {
		r_len++;
		if (buf) {
			*(buf++) = 0;
		}
	}
}

_NO_INLINE_ void _encode_pool_string_array(const PoolVector<String> &data, uint8_t *&buf, int &r_len) {
	if (buf) {
		encode_uint32(uint32_t(data.size()), buf);
		buf += 4;
	}
	r_len += 4;

	PoolVector<String>::Read r = data.read();
	for (int i = 0; i < data.size(); i++) {
		const CharString utf8 = r[i].utf8();
		const int n = utf8.length() + 1; // With its terminating zero.
		if (buf) {
			encode_uint32(uint32_t(n), buf);
			buf += 4;
			memcpy(buf, utf8.get_data(), size_t(n - 1));
			buf[n - 1] = 0;
			buf += n;
		}
		r_len += 4 + n;
		while (r_len % 4) {
			r_len++; // Pad.
			if (buf) {
				*(buf++) = 0;
			}
		}
	}
}

_FORCE_INLINE_ void _encode_field(int p_value, uint8_t *p_dst) {
	encode_uint32(uint32_t(p_value), p_dst);
}

_FORCE_INLINE_ void _encode_field(real_t p_value, uint8_t *p_dst) {
	encode_float(p_value, p_dst);
}

// The pool arrays of 32-bit fields: the count, then each element's fields,
// ints or floats, in member order.
template <class T>
void _encode_pool_fields(const PoolVector<T> &data, uint8_t *&buf, int &r_len) {
	typedef PoolElement<T> E;
	const int datalen = data.size();
	if (buf) {
		encode_uint32(uint32_t(datalen), buf);
		buf += 4;
		typename PoolVector<T>::Read r = data.read();
		for (int i = 0; i < datalen; i++) {
			for (int k = 0; k < E::FIELDS; k++) {
				_encode_field(E::get(r[i], k), buf);
				buf += 4;
			}
		}
	}
	r_len += 4 + 4 * E::FIELDS * datalen;
}

void _encode_floats(const float *p_values, int p_count, uint8_t *&buf) {
	if (buf) {
		for (int i = 0; i < p_count; i++) {
			encode_float(p_values[i], buf);
			buf += 4;
		}
	}
}

// The fixed-size payloads (and NIL and _RID, which have none).
_NO_INLINE_ Error _encode_fixed(const Variant &p_variant, uint32_t p_flags, uint8_t *&buf, int &r_len) {
	const uint32_t flags = p_flags;
	switch (p_variant.get_type()) {
		case Variant::NIL: {
			// Nothing to do.
		} break;
		case Variant::BOOL: {
			if (buf) {
				encode_uint32(p_variant.operator bool() ? 1 : 0, buf);
			}
			r_len += 4;
		} break;
		case Variant::INT: {
			const int64_t val = p_variant;
			if (flags & HEADER_FLAG_WIDE) {
				if (buf) {
					encode_uint64(uint64_t(val), buf);
				}
				r_len += 8;
			} else {
				if (buf) {
					encode_uint32(uint32_t(int32_t(val)), buf);
				}
				r_len += 4;
			}
		} break;
		case Variant::REAL: {
			const double d = p_variant;
			if (flags & HEADER_FLAG_WIDE) {
				if (buf) {
					encode_double(d, buf);
				}
				r_len += 8;
			} else {
				if (buf) {
					encode_float(float(d), buf);
				}
				r_len += 4;
			}
		} break;
		case Variant::VECTOR2: {
			const Vector2 v = p_variant;
			const float f[2] = { v.x, v.y };
			_encode_floats(f, 2, buf);
			r_len += 4 * 2;
		} break;
		case Variant::RECT2: {
			const Rect2 v = p_variant;
			const float f[4] = { v.position.x, v.position.y, v.size.x, v.size.y };
			_encode_floats(f, 4, buf);
			r_len += 4 * 4;
		} break;
		case Variant::VECTOR3: {
			const Vector3 v = p_variant;
			const float f[3] = { v.x, v.y, v.z };
			_encode_floats(f, 3, buf);
			r_len += 4 * 3;
		} break;
		case Variant::TRANSFORM2D: {
			const Transform2D v = p_variant;
			const float f[6] = { v.elements[0][0], v.elements[0][1], v.elements[1][0], v.elements[1][1], v.elements[2][0], v.elements[2][1] };
			_encode_floats(f, 6, buf);
			r_len += 4 * 6;
		} break;
		case Variant::PLANE: {
			const Plane v = p_variant;
			const float f[4] = { v.normal.x, v.normal.y, v.normal.z, v.d };
			_encode_floats(f, 4, buf);
			r_len += 4 * 4;
		} break;
		case Variant::QUAT: {
			const Quat v = p_variant;
			const float f[4] = { v.x, v.y, v.z, v.w };
			_encode_floats(f, 4, buf);
			r_len += 4 * 4;
		} break;
		case Variant::AABB: {
			const AABB v = p_variant;
			const float f[6] = { v.position.x, v.position.y, v.position.z, v.size.x, v.size.y, v.size.z };
			_encode_floats(f, 6, buf);
			r_len += 4 * 6;
		} break;
		case Variant::BASIS: {
			const Basis v = p_variant;
			float f[9];
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					f[i * 3 + j] = v.elements[i][j];
				}
			}
			_encode_floats(f, 9, buf);
			r_len += 4 * 9;
		} break;
		case Variant::TRANSFORM: {
			const Transform v = p_variant;
			float f[12];
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					f[i * 3 + j] = v.basis.elements[i][j];
				}
			}
			f[9] = v.origin.x;
			f[10] = v.origin.y;
			f[11] = v.origin.z;
			_encode_floats(f, 12, buf);
			r_len += 4 * 12;
		} break;
		case Variant::COLOR: {
			const Color v = p_variant;
			const float f[4] = { v.r, v.g, v.b, v.a };
			_encode_floats(f, 4, buf);
			r_len += 4 * 4;
		} break;
		case Variant::_RID: {
			// No payload: an RID means nothing outside this process.
		} break;
		default: {
			ERR_FAIL_V(ERR_BUG);
		}
	}
	return OK;
}

} // namespace

Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects, int p_depth) {
	ERR_FAIL_COND_V_MSG(p_depth > Variant::MAX_RECURSION_DEPTH, ERR_OUT_OF_MEMORY, "Potential infinite recursion detected. Bailing.");

	uint8_t *buf = r_buffer;
	r_len = 0;

	uint32_t flags = 0;
	Object *obj = nullptr;

	switch (p_variant.get_type()) {
		case Variant::INT: {
			const int64_t val = p_variant;
			if (val > int64_t(INT_MAX) || val < int64_t(INT_MIN)) {
				flags |= HEADER_FLAG_WIDE;
			}
		} break;
		case Variant::REAL: {
			const double d = p_variant;
			const float f = float(d);
			if (double(f) != d) {
				flags |= HEADER_FLAG_WIDE; // NaN and every value a float cannot hold exactly.
			}
		} break;
		case Variant::OBJECT: {
			obj = VariantInternal::get_obj_ptr(p_variant);
			if (!obj) {
				// No live object: written as NIL.
				if (buf) {
					encode_uint32(Variant::NIL, buf);
				}
				r_len += 4;
				return OK;
			}
			if (!p_full_objects) {
				flags |= HEADER_FLAG_OBJECT_ID;
			}
		} break;
		default: {
		}
	}

	if (buf) {
		encode_uint32(uint32_t(p_variant.get_type()) | flags, buf);
		buf += 4;
	}
	r_len += 4;

	switch (p_variant.get_type()) {
		case Variant::STRING: {
			_encode_string(*VariantInternal::get<String>(p_variant), buf, r_len);
		} break;
		case Variant::NODE_PATH: {
			_encode_node_path(*VariantInternal::get<NodePath>(p_variant), buf, r_len);
		} break;
		case Variant::OBJECT: {
			if (p_full_objects) {
				const Error err = _encode_object_whole(VariantInternal::get_obj_ptr(p_variant), buf, r_len, p_depth);
				if (err) {
					return err;
				}
			} else {
				Object *current = VariantInternal::get_obj_ptr(p_variant);
				if (buf) {
					encode_uint64(current ? current->get_instance_id() : 0, buf);
				}
				r_len += 8;
			}
		} break;
		case Variant::DICTIONARY: {
			const Error err = _encode_dictionary(*VariantInternal::get<Dictionary>(p_variant), buf, r_len, p_full_objects, p_depth);
			if (err) {
				return err;
			}
		} break;
		case Variant::ARRAY: {
			const Error err = _encode_array(*VariantInternal::get<Array>(p_variant), buf, r_len, p_full_objects, p_depth);
			if (err) {
				return err;
			}
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			_encode_pool_byte_array(*VariantInternal::get<PoolVector<uint8_t>>(p_variant), buf, r_len);
		} break;
		case Variant::POOL_INT_ARRAY: {
			_encode_pool_fields(*VariantInternal::get<PoolVector<int>>(p_variant), buf, r_len);
		} break;
		case Variant::POOL_REAL_ARRAY: {
			_encode_pool_fields(*VariantInternal::get<PoolVector<real_t>>(p_variant), buf, r_len);
		} break;
		case Variant::POOL_STRING_ARRAY: {
			_encode_pool_string_array(*VariantInternal::get<PoolVector<String>>(p_variant), buf, r_len);
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			_encode_pool_fields(*VariantInternal::get<PoolVector<Vector2>>(p_variant), buf, r_len);
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			_encode_pool_fields(*VariantInternal::get<PoolVector<Vector3>>(p_variant), buf, r_len);
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			_encode_pool_fields(*VariantInternal::get<PoolVector<Color>>(p_variant), buf, r_len);
		} break;
		default: {
			return _encode_fixed(p_variant, flags, buf, r_len);
		}
	}

	return OK;
}

#undef FUNCTION_STR
#define FUNCTION_STR __FUNCTION__
