#include "core/variant.h"

#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/object.h"
#include "core/property_info.h"
#include "core/variant_internal.h"

#include <math.h>

// Keyed and named access to values (members, indices, keys, object
// properties) and the iteration protocol of script loops.

namespace {

// The index rule: a negative index counts from the end, once.
_FORCE_INLINE_ bool _resolve_index(int p_index, int p_size, int &r_index) {
	int64_t i = p_index;
	if (i < 0) {
		i += p_size;
	}
	if (i < 0 || i >= p_size) {
		return false;
	}
	r_index = int(i);
	return true;
}

// --- members of the math types ---

enum Member {
	M_NONE = -1,
	M_X,
	M_Y,
	M_Z,
	M_W,
	M_R,
	M_G,
	M_B,
	M_A,
	M_POSITION,
	M_SIZE,
	M_END,
	M_BASIS,
	M_ORIGIN,
	M_NORMAL,
	M_D,
	M_H,
	M_S,
	M_V,
	M_R8,
	M_G8,
	M_B8,
	M_A8,
	M_MAX
};

const char *const member_text[M_MAX] = {
	"x", "y", "z", "w", "r", "g", "b", "a", "position", "size", "end", "basis",
	"origin", "normal", "d", "h", "s", "v", "r8", "g8", "b8", "a8"
};

StringName CoreStringNames::*const member_name[M_MAX] = {
	&CoreStringNames::x, &CoreStringNames::y, &CoreStringNames::z, &CoreStringNames::w,
	&CoreStringNames::r, &CoreStringNames::g, &CoreStringNames::b, &CoreStringNames::a,
	&CoreStringNames::position, &CoreStringNames::size, &CoreStringNames::end,
	&CoreStringNames::basis, &CoreStringNames::origin, &CoreStringNames::normal,
	&CoreStringNames::d, &CoreStringNames::h, &CoreStringNames::s, &CoreStringNames::v,
	&CoreStringNames::r8, &CoreStringNames::g8, &CoreStringNames::b8, &CoreStringNames::a8
};

struct MemberDecl {
	Member member;
	Variant::Type type; // What a read gives; writes accept it (numbers: INT or REAL).
};

// In the order the property list reports them.
const MemberDecl vector2_members[] = { { M_X, Variant::REAL }, { M_Y, Variant::REAL } };
const MemberDecl rect2_members[] = { { M_POSITION, Variant::VECTOR2 }, { M_SIZE, Variant::VECTOR2 }, { M_END, Variant::VECTOR2 } };
const MemberDecl vector3_members[] = { { M_X, Variant::REAL }, { M_Y, Variant::REAL }, { M_Z, Variant::REAL } };
const MemberDecl transform2d_members[] = { { M_X, Variant::VECTOR2 }, { M_Y, Variant::VECTOR2 }, { M_ORIGIN, Variant::VECTOR2 } };
const MemberDecl plane_members[] = { { M_NORMAL, Variant::VECTOR3 }, { M_X, Variant::REAL }, { M_Y, Variant::REAL }, { M_Z, Variant::REAL }, { M_D, Variant::REAL } };
const MemberDecl quat_members[] = { { M_X, Variant::REAL }, { M_Y, Variant::REAL }, { M_Z, Variant::REAL }, { M_W, Variant::REAL } };
const MemberDecl aabb_members[] = { { M_POSITION, Variant::VECTOR3 }, { M_SIZE, Variant::VECTOR3 }, { M_END, Variant::VECTOR3 } };
const MemberDecl basis_members[] = { { M_X, Variant::VECTOR3 }, { M_Y, Variant::VECTOR3 }, { M_Z, Variant::VECTOR3 } };
const MemberDecl transform_members[] = { { M_BASIS, Variant::BASIS }, { M_ORIGIN, Variant::VECTOR3 } };
const MemberDecl color_members[] = {
	{ M_R, Variant::REAL }, { M_G, Variant::REAL }, { M_B, Variant::REAL }, { M_A, Variant::REAL },
	{ M_H, Variant::REAL }, { M_S, Variant::REAL }, { M_V, Variant::REAL },
	{ M_R8, Variant::INT }, { M_G8, Variant::INT }, { M_B8, Variant::INT }, { M_A8, Variant::INT }
};

struct MemberList {
	const MemberDecl *decls = nullptr;
	int count = 0;
};

template <int N>
_FORCE_INLINE_ MemberList _list(const MemberDecl (&p_decls)[N]) {
	MemberList l;
	l.decls = p_decls;
	l.count = N;
	return l;
}

// Empty for the types without named members.
MemberList _members_of(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
			return _list(vector2_members);
		case Variant::RECT2:
			return _list(rect2_members);
		case Variant::VECTOR3:
			return _list(vector3_members);
		case Variant::TRANSFORM2D:
			return _list(transform2d_members);
		case Variant::PLANE:
			return _list(plane_members);
		case Variant::QUAT:
			return _list(quat_members);
		case Variant::AABB:
			return _list(aabb_members);
		case Variant::BASIS:
			return _list(basis_members);
		case Variant::TRANSFORM:
			return _list(transform_members);
		case Variant::COLOR:
			return _list(color_members);
		default:
			return MemberList();
	}
}

_FORCE_INLINE_ bool _has_members(Variant::Type p_type) {
	return p_type >= Variant::VECTOR2 && p_type <= Variant::COLOR;
}

const MemberDecl *_find_text(Variant::Type p_type, const String &p_key) {
	MemberList l = _members_of(p_type);
	for (int i = 0; i < l.count; i++) {
		if (p_key == member_text[l.decls[i].member]) {
			return &l.decls[i];
		}
	}
	return nullptr;
}

// Compares name identities only; without the pre-interned names (a process
// that never set them up) it falls back to the text.
const MemberDecl *_find_named(Variant::Type p_type, const StringName &p_name) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	if (unlikely(!names)) {
		return _find_text(p_type, String(p_name));
	}
	MemberList l = _members_of(p_type);
	for (int i = 0; i < l.count; i++) {
		if (p_name == names->*member_name[l.decls[i].member]) {
			return &l.decls[i];
		}
	}
	return nullptr;
}

_FORCE_INLINE_ int64_t _to_8bit(float p_channel) {
	return _double_to_int64(Math::round(double(p_channel) * 255.0));
}

Variant _read_member(const Variant &p_self, Member p_member) {
	switch (p_self.get_type()) {
		case Variant::VECTOR2:
			return _val<Vector2>(p_self)[p_member == M_X ? 0 : 1];
		case Variant::RECT2: {
			const Rect2 &r = _val<Rect2>(p_self);
			return p_member == M_POSITION ? r.position : (p_member == M_SIZE ? r.size : r.position + r.size);
		}
		case Variant::VECTOR3:
			return _val<Vector3>(p_self)[p_member - M_X];
		case Variant::TRANSFORM2D:
			return _block<Transform2D>(p_self).elements[p_member == M_ORIGIN ? 2 : p_member - M_X];
		case Variant::PLANE: {
			const Plane &p = _val<Plane>(p_self);
			switch (p_member) {
				case M_NORMAL:
					return p.normal;
				case M_D:
					return p.d;
				default:
					return p.normal[p_member - M_X];
			}
		}
		case Variant::QUAT:
			return _val<Quat>(p_self)[p_member - M_X];
		case Variant::AABB: {
			const ::AABB &b = _block<::AABB>(p_self);
			return p_member == M_POSITION ? b.position : (p_member == M_SIZE ? b.size : b.position + b.size);
		}
		case Variant::BASIS:
			return _block<Basis>(p_self).get_axis(p_member - M_X);
		case Variant::TRANSFORM: {
			const Transform &t = _block<Transform>(p_self);
			return p_member == M_BASIS ? Variant(t.basis) : Variant(t.origin);
		}
		case Variant::COLOR: {
			const Color &c = _val<Color>(p_self);
			switch (p_member) {
				case M_H:
					return c.get_h();
				case M_S:
					return c.get_s();
				case M_V:
					return c.get_v();
				case M_R8:
				case M_G8:
				case M_B8:
				case M_A8:
					return _to_8bit(c[p_member - M_R8]);
				default:
					return c[p_member - M_R];
			}
		}
		default:
			return Variant();
	}
}

// Writes a member found for this value's type. The text-key path differs in
// two places: a plane's "d" takes any value (converted to a number), and the
// 8-bit channels divide in float instead of double.
bool _write_member(Variant &p_self, const MemberDecl &p_decl, const Variant &p_value, bool p_text_key) {
	const Member m = p_decl.member;
	const Variant::Type vt = p_value.get_type();
	const bool any_value = p_text_key && p_self.get_type() == Variant::PLANE && m == M_D;
	if (!any_value) {
		const bool number = p_decl.type == Variant::REAL || p_decl.type == Variant::INT;
		if (number ? !_is_num(vt) : vt != p_decl.type) {
			return false;
		}
	}

	switch (p_self.get_type()) {
		case Variant::VECTOR2:
			_val<Vector2>(p_self)[m == M_X ? 0 : 1] = p_value;
			return true;
		case Variant::RECT2: {
			Rect2 &r = _val<Rect2>(p_self);
			if (m == M_POSITION) {
				r.position = p_value;
			} else if (m == M_SIZE) {
				r.size = p_value;
			} else {
				r.size = Vector2(p_value) - r.position;
			}
			return true;
		}
		case Variant::VECTOR3:
			_val<Vector3>(p_self)[m - M_X] = p_value;
			return true;
		case Variant::TRANSFORM2D:
			_block<Transform2D>(p_self).elements[m == M_ORIGIN ? 2 : m - M_X] = p_value;
			return true;
		case Variant::PLANE: {
			Plane &p = _val<Plane>(p_self);
			if (m == M_NORMAL) {
				p.normal = p_value;
			} else if (m == M_D) {
				p.d = p_value;
			} else {
				p.normal[m - M_X] = p_value;
			}
			return true;
		}
		case Variant::QUAT:
			_val<Quat>(p_self)[m - M_X] = p_value;
			return true;
		case Variant::AABB: {
			::AABB &b = _block<::AABB>(p_self);
			if (m == M_POSITION) {
				b.position = p_value;
			} else if (m == M_SIZE) {
				b.size = p_value;
			} else {
				b.size = Vector3(p_value) - b.position;
			}
			return true;
		}
		case Variant::BASIS:
			_block<Basis>(p_self).set_axis(m - M_X, p_value);
			return true;
		case Variant::TRANSFORM: {
			Transform &t = _block<Transform>(p_self);
			if (m == M_BASIS) {
				t.basis = p_value;
			} else {
				t.origin = p_value;
			}
			return true;
		}
		case Variant::COLOR: {
			Color &c = _val<Color>(p_self);
			switch (m) {
				case M_H:
					c.set_hsv(p_value, c.get_s(), c.get_v(), c.a);
					break;
				case M_S:
					c.set_hsv(c.get_h(), p_value, c.get_v(), c.a);
					break;
				case M_V:
					c.set_hsv(c.get_h(), c.get_s(), p_value, c.a);
					break;
				case M_R8:
				case M_G8:
				case M_B8:
				case M_A8:
					if (p_text_key) {
						c[m - M_R8] = float(p_value) / 255.0f;
					} else {
						c[m - M_R8] = float(double(p_value) / 255.0);
					}
					break;
				default:
					c[m - M_R] = p_value;
			}
			return true;
		}
		default:
			return false;
	}
}

// --- pool arrays ---

template <class T>
bool _pool_write(Variant &p_self, const Variant &p_key, const T &p_value) {
	PoolVector<T> &arr = _val<PoolVector<T>>(p_self);
	int idx;
	if (!_resolve_index(p_key, arr.size(), idx)) {
		return false;
	}
	typename PoolVector<T>::Write w = arr.write();
	if (!w.ptr()) {
		return false; // The shared storage could not be copied (reported).
	}
	w[idx] = p_value;
	return true;
}

template <class T>
bool _pool_read(const Variant &p_self, const Variant &p_key, Variant &r_ret) {
	const PoolVector<T> &arr = _val<PoolVector<T>>(p_self);
	int idx;
	if (!_resolve_index(p_key, arr.size(), idx)) {
		return false;
	}
	typename PoolVector<T>::Read r = arr.read();
	r_ret = r[idx];
	return true;
}

// --- objects ---

enum IterMethod {
	ITER_INIT,
	ITER_NEXT,
	ITER_GET,
};

StringName _iter_method_name(IterMethod p_method) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	switch (p_method) {
		case ITER_INIT:
			return names ? names->iter_init : StringName("_iter_init");
		case ITER_NEXT:
			return names ? names->iter_next : StringName("_iter_next");
		default:
			return names ? names->iter_get : StringName("_iter_get");
	}
}

// "_iter_init"/"_iter_next": the script carries its state in element 0 of
// a one-element array.
bool _object_iter_step(Object *p_object, IterMethod p_method, Variant &r_iter, bool &r_valid) {
	Array ref;
	ref.push_back(r_iter);
	Variant vref = ref;
	const Variant *args[1] = { &vref };
	Variant::CallError ce;
	ce.error = Variant::CallError::CALL_OK;
	Variant ret = p_object->call(_iter_method_name(p_method), args, 1, ce);
	if (ref.size() != 1 || ce.error != Variant::CallError::CALL_OK) {
		r_valid = false;
		return false;
	}
	r_iter = ref[0];
	return ret.booleanize();
}

// --- ranges and containers ---

// The current element count of an array or pool array.
int _container_size(const Variant &p_v) {
	switch (p_v.get_type()) {
		case Variant::ARRAY:
			return _val<Array>(p_v).size();
		case Variant::POOL_BYTE_ARRAY:
			return _val<PoolVector<uint8_t>>(p_v).size();
		case Variant::POOL_INT_ARRAY:
			return _val<PoolVector<int>>(p_v).size();
		case Variant::POOL_REAL_ARRAY:
			return _val<PoolVector<real_t>>(p_v).size();
		case Variant::POOL_STRING_ARRAY:
			return _val<PoolVector<String>>(p_v).size();
		case Variant::POOL_VECTOR2_ARRAY:
			return _val<PoolVector<Vector2>>(p_v).size();
		case Variant::POOL_VECTOR3_ARRAY:
			return _val<PoolVector<Vector3>>(p_v).size();
		case Variant::POOL_COLOR_ARRAY:
			return _val<PoolVector<Color>>(p_v).size();
		default:
			return 0;
	}
}

} // namespace

// --- named access ---

void Variant::set_named(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	if (_has_members(type)) {
		const MemberDecl *decl = _find_named(type, p_name);
		if (decl) {
			valid = _write_member(*this, *decl, p_value, false);
		}
	} else if (type == OBJECT) {
		Object *obj = VariantInternal::get_obj_ptr(*this);
		if (obj) {
			obj->set(p_name, p_value, &valid);
		} else if (is_invalid_object()) {
			ERR_PRINT("Attempted set on a deleted object.");
		}
	} else {
		set(Variant(String(p_name)), p_value, &valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Variant::get_named(const StringName &p_name, bool *r_valid) const {
	if (r_valid) {
		*r_valid = true;
	}
	if (_has_members(type)) {
		const MemberDecl *decl = _find_named(type, p_name);
		if (decl) {
			return _read_member(*this, decl->member);
		}
	} else if (type == OBJECT) {
		Object *obj = VariantInternal::get_obj_ptr(*this);
		if (obj) {
			return obj->get(p_name, r_valid);
		}
		if (is_invalid_object()) {
			ERR_PRINT("Attempted get on a deleted object.");
		}
	} else {
		return get(Variant(String(p_name)), r_valid);
	}
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

// --- keyed access ---

void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
	const Type kt = p_key.get_type();
	const Type vt = p_value.get_type();
	bool valid = false;

	switch (type) {
		case STRING: {
			if (!_is_num(kt)) {
				break;
			}
			String &str = _val<String>(*this);
			const int len = str.length();
			int idx;
			if (!_resolve_index(p_key, len, idx)) {
				break;
			}
			String chr;
			if (_is_num(vt)) {
				chr = String::chr(p_value);
			} else if (vt == STRING) {
				chr = _val<String>(p_value);
			} else {
				break;
			}
			// The replacement may be longer or empty: it inserts or deletes.
			str = str.substr(0, idx) + chr + str.substr(idx + 1, len);
			valid = true;
		} break;
		case VECTOR2:
		case VECTOR3: {
			if (!_is_num(vt)) {
				break;
			}
			if (_is_num(kt)) {
				const int n = type == VECTOR2 ? 2 : 3;
				int idx;
				if (!_resolve_index(p_key, n, idx)) {
					break;
				}
				if (type == VECTOR2) {
					_val<Vector2>(*this)[idx] = p_value;
				} else {
					_val<Vector3>(*this)[idx] = p_value;
				}
				valid = true;
			} else if (kt == STRING) {
				const MemberDecl *decl = _find_text(type, _val<String>(p_key));
				valid = decl && _write_member(*this, *decl, p_value, true);
			}
		} break;
		case TRANSFORM2D:
		case BASIS: {
			if (vt != (type == TRANSFORM2D ? VECTOR2 : VECTOR3)) {
				break;
			}
			if (_is_num(kt)) {
				int idx;
				if (!_resolve_index(p_key, 3, idx)) {
					break;
				}
				if (type == TRANSFORM2D) {
					_block<Transform2D>(*this).elements[idx] = p_value;
				} else {
					_block<Basis>(*this).set_axis(idx, p_value);
				}
				valid = true;
			} else if (kt == STRING) {
				const MemberDecl *decl = _find_text(type, _val<String>(p_key));
				valid = decl && _write_member(*this, *decl, p_value, true);
			}
		} break;
		case TRANSFORM: {
			if (_is_num(kt)) {
				int idx;
				if (vt != VECTOR3 || !_resolve_index(p_key, 4, idx)) {
					break;
				}
				Transform &t = _block<Transform>(*this);
				if (idx == 3) {
					t.origin = p_value;
				} else {
					t.basis.set_axis(idx, p_value);
				}
				valid = true;
			} else if (kt == STRING) {
				const MemberDecl *decl = _find_text(type, _val<String>(p_key));
				valid = decl && _write_member(*this, *decl, p_value, true);
			}
		} break;
		case COLOR: {
			if (!_is_num(vt)) {
				break;
			}
			if (kt == INT) {
				int idx;
				if (!_resolve_index(p_key, 4, idx)) {
					break;
				}
				_val<Color>(*this)[idx] = p_value;
				valid = true;
			} else if (kt == STRING) {
				const MemberDecl *decl = _find_text(type, _val<String>(p_key));
				valid = decl && _write_member(*this, *decl, p_value, true);
			}
		} break;
		case RECT2:
		case AABB:
		case QUAT:
		case PLANE: {
			if (kt == STRING) {
				const MemberDecl *decl = _find_text(type, _val<String>(p_key));
				valid = decl && _write_member(*this, *decl, p_value, true);
			}
		} break;
		case OBJECT: {
			Object *obj = VariantInternal::get_obj_ptr(*this);
			if (!obj) {
				if (is_invalid_object()) {
					ERR_PRINT("Attempted set on a deleted object.");
				}
				break;
			}
			if (kt == STRING) {
				obj->set(StringName(_val<String>(p_key)), p_value, r_valid);
			} else {
				obj->setvar(p_key, p_value, r_valid);
			}
			// The object's own report is what the caller sees.
			return;
		}
		case DICTIONARY: {
			_val<Dictionary>(*this)[p_key] = p_value;
			valid = true;
		} break;
		case ARRAY: {
			if (!_is_num(kt)) {
				break;
			}
			Array &arr = _val<Array>(*this);
			int idx;
			if (!_resolve_index(p_key, arr.size(), idx)) {
				break;
			}
			arr.set(idx, p_value);
			valid = true;
		} break;
		case POOL_BYTE_ARRAY:
			valid = _is_num(kt) && _is_num(vt) && _pool_write<uint8_t>(*this, p_key, p_value);
			break;
		case POOL_INT_ARRAY:
			valid = _is_num(kt) && _is_num(vt) && _pool_write<int>(*this, p_key, p_value);
			break;
		case POOL_REAL_ARRAY:
			valid = _is_num(kt) && _is_num(vt) && _pool_write<real_t>(*this, p_key, p_value);
			break;
		case POOL_STRING_ARRAY:
			valid = _is_num(kt) && vt == STRING && _pool_write<String>(*this, p_key, _val<String>(p_value));
			break;
		case POOL_VECTOR2_ARRAY:
			valid = _is_num(kt) && vt == VECTOR2 && _pool_write<Vector2>(*this, p_key, _val<Vector2>(p_value));
			break;
		case POOL_VECTOR3_ARRAY:
			valid = _is_num(kt) && vt == VECTOR3 && _pool_write<Vector3>(*this, p_key, _val<Vector3>(p_value));
			break;
		case POOL_COLOR_ARRAY:
			valid = _is_num(kt) && vt == COLOR && _pool_write<Color>(*this, p_key, _val<Color>(p_value));
			break;
		default:
			break;
	}

	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	const Type kt = p_key.get_type();
	Variant ret;
	bool valid = false;

	switch (type) {
		case STRING: {
			if (!_is_num(kt)) {
				break;
			}
			const String &str = _val<String>(*this);
			int idx;
			if (!_resolve_index(p_key, str.length(), idx)) {
				break;
			}
			ret = str.substr(idx, 1);
			valid = true;
		} break;
		case VECTOR2:
		case VECTOR3:
		case TRANSFORM2D:
		case BASIS:
		case TRANSFORM:
		case COLOR: {
			if (kt == STRING) {
				const MemberDecl *decl = _find_text(type, _val<String>(p_key));
				if (decl) {
					ret = _read_member(*this, decl->member);
					valid = true;
				}
				break;
			}
			// Colours take integer keys only.
			if (type == COLOR ? kt != INT : !_is_num(kt)) {
				break;
			}
			int n = 3;
			if (type == VECTOR2) {
				n = 2;
			} else if (type == TRANSFORM || type == COLOR) {
				n = 4;
			}
			int idx;
			if (!_resolve_index(p_key, n, idx)) {
				break;
			}
			switch (type) {
				case VECTOR2:
					ret = _val<Vector2>(*this)[idx];
					break;
				case VECTOR3:
					ret = _val<Vector3>(*this)[idx];
					break;
				case TRANSFORM2D:
					ret = _block<Transform2D>(*this).elements[idx];
					break;
				case BASIS:
					ret = _block<Basis>(*this).get_axis(idx);
					break;
				case TRANSFORM: {
					const Transform &t = _block<Transform>(*this);
					ret = idx == 3 ? t.origin : t.basis.get_axis(idx);
				} break;
				default:
					ret = _val<Color>(*this)[idx];
			}
			valid = true;
		} break;
		case RECT2:
		case AABB:
		case QUAT:
		case PLANE: {
			if (kt == STRING) {
				const MemberDecl *decl = _find_text(type, _val<String>(p_key));
				if (decl) {
					ret = _read_member(*this, decl->member);
					valid = true;
				}
			}
		} break;
		case OBJECT: {
			Object *obj = VariantInternal::get_obj_ptr(*this);
			if (!obj) {
				if (is_invalid_object()) {
					ERR_PRINT("Attempted get on a deleted object.");
				}
				break;
			}
			if (kt == STRING) {
				return obj->get(StringName(_val<String>(p_key)), r_valid);
			}
			return obj->getvar(p_key, r_valid);
		}
		case DICTIONARY: {
			const Variant *v = _val<Dictionary>(*this).getptr(p_key);
			if (v) {
				ret = *v;
				valid = true;
			}
		} break;
		case ARRAY: {
			if (!_is_num(kt)) {
				break;
			}
			const Array &arr = _val<Array>(*this);
			int idx;
			if (!_resolve_index(p_key, arr.size(), idx)) {
				break;
			}
			ret = arr.get(idx);
			valid = true;
		} break;
		case POOL_BYTE_ARRAY:
			valid = _is_num(kt) && _pool_read<uint8_t>(*this, p_key, ret);
			break;
		case POOL_INT_ARRAY:
			valid = _is_num(kt) && _pool_read<int>(*this, p_key, ret);
			break;
		case POOL_REAL_ARRAY:
			valid = _is_num(kt) && _pool_read<real_t>(*this, p_key, ret);
			break;
		case POOL_STRING_ARRAY:
			valid = _is_num(kt) && _pool_read<String>(*this, p_key, ret);
			break;
		case POOL_VECTOR2_ARRAY:
			valid = _is_num(kt) && _pool_read<Vector2>(*this, p_key, ret);
			break;
		case POOL_VECTOR3_ARRAY:
			valid = _is_num(kt) && _pool_read<Vector3>(*this, p_key, ret);
			break;
		case POOL_COLOR_ARRAY:
			valid = _is_num(kt) && _pool_read<Color>(*this, p_key, ret);
			break;
		default:
			break;
	}

	if (r_valid) {
		*r_valid = valid;
	}
	return valid ? ret : Variant();
}

void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	ERR_FAIL_NULL(p_list);
	if (_has_members(type)) {
		MemberList l = _members_of(type);
		for (int i = 0; i < l.count; i++) {
			p_list->push_back(PropertyInfo(l.decls[i].type, member_text[l.decls[i].member]));
		}
		return;
	}
	switch (type) {
		case DICTIONARY: {
			const Dictionary &dic = _val<Dictionary>(*this);
			for (const Variant *k = dic.next(); k; k = dic.next(k)) {
				if (k->get_type() == STRING) {
					p_list->push_back(PropertyInfo(STRING, _val<String>(*k)));
				}
			}
		} break;
		case OBJECT: {
			Object *obj = VariantInternal::get_obj_ptr(*this);
			if (obj) {
				obj->get_property_list(p_list, false);
			} else if (is_invalid_object()) {
				ERR_PRINT("Attempted get property list on a deleted object.");
			}
		} break;
		default:
			break;
	}
}

// --- iteration ---

bool Variant::iter_init(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
			r_iter = 0;
			return _data._int > 0;
		case REAL:
			r_iter = 0;
			return _data._real > 0.0;
		case VECTOR2: {
			const Vector2 &v = _val<Vector2>(*this);
			const int64_t from = _double_to_int64(v.x);
			const int64_t to = _double_to_int64(v.y);
			r_iter = from;
			return from < to;
		}
		case VECTOR3: {
			const Vector3 &v = _val<Vector3>(*this);
			const int64_t from = _double_to_int64(v.x);
			const int64_t to = _double_to_int64(v.y);
			const int64_t step = _double_to_int64(v.z);
			r_iter = from;
			if (from == to) {
				return false;
			}
			return from < to ? step > 0 : step < 0;
		}
		case STRING:
			if (_val<String>(*this).length() == 0) {
				return false;
			}
			r_iter = 0;
			return true;
		case DICTIONARY: {
			const Variant *first = _val<Dictionary>(*this).next();
			if (!first) {
				return false;
			}
			r_iter = *first;
			return true;
		}
		case ARRAY:
		case POOL_BYTE_ARRAY:
		case POOL_INT_ARRAY:
		case POOL_REAL_ARRAY:
		case POOL_STRING_ARRAY:
		case POOL_VECTOR2_ARRAY:
		case POOL_VECTOR3_ARRAY:
		case POOL_COLOR_ARRAY:
			if (_container_size(*this) == 0) {
				return false;
			}
			r_iter = 0;
			return true;
		case OBJECT: {
			Object *obj = VariantInternal::get_obj_ptr(*this);
			if (!obj) {
				r_valid = false;
				if (is_invalid_object()) {
					ERR_PRINT("Attempted iteration start on a deleted object.");
				}
				return false;
			}
			return _object_iter_step(obj, ITER_INIT, r_iter, r_valid);
		}
		default:
			r_valid = false;
			return false;
	}
}

bool Variant::iter_next(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT: {
			// Counters near the end of the 64-bit range end the loop instead
			// of overflowing.
			int64_t idx;
			if (__builtin_add_overflow(int64_t(r_iter), int64_t(1), &idx) || idx >= _data._int) {
				return false;
			}
			r_iter = idx;
			return true;
		}
		case REAL: {
			int64_t idx;
			if (__builtin_add_overflow(int64_t(r_iter), int64_t(1), &idx) || _data._real <= double(idx)) {
				return false;
			}
			r_iter = idx;
			return true;
		}
		case STRING: {
			const int64_t idx = int64_t(int(r_iter)) + 1;
			if (idx >= _val<String>(*this).length()) {
				return false;
			}
			r_iter = idx;
			return true;
		}
		case VECTOR2: {
			const int64_t to = _double_to_int64(_val<Vector2>(*this).y);
			int64_t idx;
			if (__builtin_add_overflow(int64_t(r_iter), int64_t(1), &idx) || idx >= to) {
				return false;
			}
			r_iter = idx;
			return true;
		}
		case VECTOR3: {
			const Vector3 &v = _val<Vector3>(*this);
			const int64_t to = _double_to_int64(v.y);
			const int64_t step = _double_to_int64(v.z);
			int64_t idx;
			if (__builtin_add_overflow(int64_t(r_iter), step, &idx)) {
				return false;
			}
			if ((step < 0 && idx <= to) || (step > 0 && idx >= to)) {
				return false;
			}
			r_iter = idx;
			return true;
		}
		case DICTIONARY: {
			const Variant *next = _val<Dictionary>(*this).next(&r_iter);
			if (!next) {
				return false;
			}
			r_iter = *next;
			return true;
		}
		case ARRAY:
		case POOL_BYTE_ARRAY:
		case POOL_INT_ARRAY:
		case POOL_REAL_ARRAY:
		case POOL_STRING_ARRAY:
		case POOL_VECTOR2_ARRAY:
		case POOL_VECTOR3_ARRAY:
		case POOL_COLOR_ARRAY: {
			// The size is read afresh: a shared array that shrinks during the
			// loop ends it early.
			const int64_t idx = int64_t(int(r_iter)) + 1;
			if (idx >= _container_size(*this)) {
				return false;
			}
			r_iter = idx;
			return true;
		}
		case OBJECT: {
			Object *obj = VariantInternal::get_obj_ptr(*this);
			if (!obj) {
				r_valid = false;
				if (is_invalid_object()) {
					ERR_PRINT("Attempted iteration check next on a deleted object.");
				}
				return false;
			}
			return _object_iter_step(obj, ITER_NEXT, r_iter, r_valid);
		}
		default:
			r_valid = false;
			return false;
	}
}

Variant Variant::iter_get(const Variant &p_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
		case REAL:
		case VECTOR2:
		case VECTOR3:
		case DICTIONARY:
			return p_iter;
		case STRING:
			return _val<String>(*this).substr(p_iter, 1);
		case ARRAY:
		case POOL_BYTE_ARRAY:
		case POOL_INT_ARRAY:
		case POOL_REAL_ARRAY:
		case POOL_STRING_ARRAY:
		case POOL_VECTOR2_ARRAY:
		case POOL_VECTOR3_ARRAY:
		case POOL_COLOR_ARRAY: {
			const int idx = p_iter;
			if (idx < 0 || idx >= _container_size(*this)) {
				r_valid = false;
				return Variant();
			}
			switch (type) {
				case ARRAY:
					return _val<Array>(*this).get(idx);
				case POOL_BYTE_ARRAY:
					return _val<PoolVector<uint8_t>>(*this).read()[idx];
				case POOL_INT_ARRAY:
					return _val<PoolVector<int>>(*this).read()[idx];
				case POOL_REAL_ARRAY:
					return _val<PoolVector<real_t>>(*this).read()[idx];
				case POOL_STRING_ARRAY:
					return _val<PoolVector<String>>(*this).read()[idx];
				case POOL_VECTOR2_ARRAY:
					return _val<PoolVector<Vector2>>(*this).read()[idx];
				case POOL_VECTOR3_ARRAY:
					return _val<PoolVector<Vector3>>(*this).read()[idx];
				default:
					return _val<PoolVector<Color>>(*this).read()[idx];
			}
		}
		case OBJECT: {
			Object *obj = VariantInternal::get_obj_ptr(*this);
			if (!obj) {
				r_valid = false;
				if (is_invalid_object()) {
					ERR_PRINT("Attempted iteration get next on a deleted object.");
				}
				return Variant();
			}
			// The iterator itself, not wrapped.
			const Variant *args[1] = { &p_iter };
			Variant::CallError ce;
			ce.error = Variant::CallError::CALL_OK;
			Variant ret = obj->call(_iter_method_name(ITER_GET), args, 1, ce);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_valid = false;
				return Variant();
			}
			return ret;
		}
		default:
			r_valid = false;
			return Variant();
	}
}
