#include "core/variant_writer.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/local_vector.h"
#include "core/pool_element.h"
#include "core/token_text.h"
#include "core/variant_parser.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

// What the writer nests, the parser must read back.
static_assert(int(VariantWriter::MAX_NESTING_DEPTH) == int(VariantParser::MAX_NESTING_DEPTH), "the writer and the parser nest equally deep");

namespace {

// Stable merge sort by the value ordering: a comparison that is not a strict
// weak ordering (NaN) can change the order but never lose a key.
void _sort_keys(Vector<Variant> &r_keys) {
	const int n = r_keys.size();
	if (n < 2) {
		return;
	}
	Vector<Variant> tmp;
	tmp.resize(n);
	Variant *a = r_keys.ptrw();
	Variant *b = tmp.ptrw();
	for (int width = 1; width < n; width *= 2) {
		for (int lo = 0; lo < n; lo += 2 * width) {
			const int mid = MIN(lo + width, n);
			const int hi = MIN(lo + 2 * width, n);
			int i = lo;
			int j = mid;
			int k = lo;
			while (i < mid && j < hi) {
				if (a[j] < a[i]) {
					b[k++] = a[j++];
				} else {
					b[k++] = a[i++];
				}
			}
			while (i < mid) {
				b[k++] = a[i++];
			}
			while (j < hi) {
				b[k++] = a[j++];
			}
		}
		SWAP(a, b);
	}
	if (a != r_keys.ptrw()) {
		Variant *dst = r_keys.ptrw();
		for (int i = 0; i < n; i++) {
			dst[i] = a[i];
		}
	}
}

// When p_object is a resource, its path; resources are recognised by class
// name and their path read through the registered "resource_path" property,
// so the writer needs nothing from the resource layer at build time.
bool _get_resource_path(Object *p_object, String &r_path) {
	if (!p_object->is_class("Resource")) {
		return false;
	}
	Variant path;
	if (ClassDB::get_property(p_object, StringName("resource_path"), path)) {
		r_path = path;
	}
	return true;
}

// The stored properties of an object, root class first, in registration
// order.
void _get_stored_properties(Object *p_object, List<PropertyInfo> *r_list) {
	Vector<StringName> chain;
	for (StringName c = p_object->get_class_name(); c != StringName(); c = ClassDB::get_parent_class_nocheck(c)) {
		chain.push_back(c);
		if (chain.size() > 4096) {
			break; // A broken ancestry never loops forever.
		}
	}
	for (int i = chain.size() - 1; i >= 0; i--) {
		List<PropertyInfo> level;
		ClassDB::get_property_list(chain[i], &level, true, p_object);
		for (const List<PropertyInfo>::Element *E = level.front(); E; E = E->next()) {
			if (E->get().usage & (PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_SCRIPT_VARIABLE)) {
				r_list->push_back(E->get());
			}
		}
	}
}

// The writer's form of a real (ASCII, 0-terminated, at most 63 characters):
// no negative zero, keywords for NaN and the infinities, and otherwise the
// text of String::num_scientific ("%lg").
int _format_real(double p_value, char *r_buf) {
	const char *word = nullptr;
	if (p_value == 0.0) {
		word = "0";
	} else if (isnan(p_value)) {
		word = "nan";
	} else if (isinf(p_value)) {
		word = p_value > 0 ? "inf" : "inf_neg";
	}
	if (word) {
		const int len = int(strlen(word));
		memcpy(r_buf, word, size_t(len) + 1);
		return len;
	}
	return snprintf(r_buf, 64, "%lg", p_value);
}

// Writes one value as text. The text is collected in a buffer that goes to
// the store callback whenever it passes FLUSH_SIZE characters and at the
// end, so a large container or pool is streamed in bounded pieces.
class TextWriter {
	enum {
		FLUSH_SIZE = 4096
	};

	VariantWriter::StoreTextFunc store;
	void *store_data;
	VariantWriter::ResourceTextFunc resource_func;
	void *resource_data;

	TokenText<CharType> buf;

	// The containers and objects being written, outermost first: one that
	// holds itself would otherwise be written forever.
	LocalVector<const void *> path;

	_FORCE_INLINE_ void _maybe_flush() {
		if (buf.length() >= FLUSH_SIZE) {
			flush();
		}
	}

	_FORCE_INLINE_ void _ascii(const char *p_text) {
		while (*p_text) {
			buf.push(CharType((uint8_t)*p_text++));
		}
	}

	void _text(const String &p_text) {
		const CharType *src = p_text.ptr();
		const int len = p_text.length();
		for (int i = 0; i < len; i++) {
			if (src[i]) {
				buf.push(src[i]);
			}
		}
	}

	void _real(float p_value) {
		char tmp[64];
		_format_real(double(p_value), tmp);
		_ascii(tmp);
	}

	void _int(int64_t p_value) {
		char tmp[32];
		snprintf(tmp, sizeof(tmp), "%lld", (long long)p_value);
		_ascii(tmp);
	}

	// A string literal: only the backslash and the double quote are escaped.
	// A 0 character, which no literal can hold, is left out.
	void _quoted(const String &p_text) {
		const CharType *src = p_text.ptr();
		const int len = p_text.length();
		buf.push('"');
		for (int i = 0; i < len; i++) {
			const CharType c = src[i];
			if (c == '\\' || c == '"') {
				buf.push('\\');
			} else if (c == 0) {
				continue;
			}
			buf.push(c);
		}
		buf.push('"');
	}

	// The escapes of String::c_escape between double quotes, except that the
	// characters 7 and 11 are written as they are: the reader knows no escape
	// for them and would read "\a" and "\v" as the letters a and v.
	void _c_escaped(const String &p_text) {
		const CharType *src = p_text.ptr();
		const int len = p_text.length();
		buf.push('"');
		for (int i = 0; i < len; i++) {
			const CharType c = src[i];
			CharType esc = 0;
			switch (c) {
				case 0:
					continue;
				case '\\':
					esc = '\\';
					break;
				case 8:
					esc = 'b';
					break;
				case 12:
					esc = 'f';
					break;
				case 10:
					esc = 'n';
					break;
				case 13:
					esc = 'r';
					break;
				case 9:
					esc = 't';
					break;
				case '\'':
					esc = '\'';
					break;
				case '?':
					esc = '?';
					break;
				case '"':
					esc = '"';
					break;
				default:
					break;
			}
			if (esc) {
				buf.push('\\');
				buf.push(esc);
			} else {
				buf.push(c);
			}
		}
		buf.push('"');
	}

	// "Name( " a, b, ... " )" with each component in the real form.
	void _form(const char *p_name, const float *p_values, int p_count) {
		_ascii(p_name);
		_ascii("( ");
		for (int i = 0; i < p_count; i++) {
			if (i > 0) {
				_ascii(", ");
			}
			_real(p_values[i]);
		}
		_ascii(" )");
	}

	// One field of a pool element.
	void _field(int p_value) { _int(p_value); }
	void _field(float p_value) { _real(p_value); }
	void _field(const String &p_value) { _c_escaped(p_value); }

	// p_open, then every field of every element, then " )".
	template <class T>
	void _pool(const Variant &p_variant, const char *p_open) {
		const PoolVector<T> data = p_variant;
		const int len = data.size();
		typename PoolVector<T>::Read r = data.read();
		_ascii(p_open);
		for (int i = 0; i < len; i++) {
			if (i > 0) {
				_ascii(", ");
			}
			for (int k = 0; k < PoolElement<T>::FIELDS; k++) {
				if (k > 0) {
					_ascii(", ");
				}
				_field(PoolElement<T>::get(r[i], k));
			}
			_maybe_flush();
		}
		_ascii(" )");
	}

	// False, with an error line and "null" written, when the value cannot be
	// entered.
	bool _enter(const void *p_id) {
		if (path.size() >= uint32_t(VariantWriter::MAX_NESTING_DEPTH)) {
			_ascii("null");
			ERR_FAIL_V_MSG(false, "Value nested more than " + itos(VariantWriter::MAX_NESTING_DEPTH) + " levels deep; written as null.");
		}
		for (uint32_t i = 0; i < path.size(); i++) {
			if (path[i] == p_id) {
				_ascii("null");
				ERR_FAIL_V_MSG(false, "Value contains itself; the inner reference is written as null.");
			}
		}
		path.push_back(p_id);
		return true;
	}
	void _leave() { path.remove(path.size() - 1); }

	void _write_object(const Variant &p_variant) {
		Object *obj = p_variant;
		if (!obj) {
			_ascii("null");
			return;
		}

		String res_path;
		if (_get_resource_path(obj, res_path)) {
			String res_text;
			if (resource_func) {
				res_text = resource_func(resource_data, p_variant);
			}
			if (res_text.empty() && res_path.begins_with("res://") && res_path.find("::") == -1) {
				res_text = "Resource( \"" + res_path + "\")";
			}
			if (!res_text.empty()) {
				_text(res_text);
				return;
			}
		}

		if (!_enter(obj)) {
			return;
		}
		_ascii("Object(");
		_text(obj->get_class());
		_ascii(",");

		List<PropertyInfo> props;
		_get_stored_properties(obj, &props);
		bool first = true;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (!first) {
				_ascii(",");
			}
			first = false;
			buf.push('"');
			_text(E->get().name);
			_ascii("\":");
			Variant value;
			ClassDB::get_property(obj, StringName(E->get().name), value);
			write(value);
		}
		_ascii(")\n");
		_leave();
	}

public:
	void flush() {
		if (buf.length()) {
			String piece;
			piece.copy_from_unchecked(buf.data(), buf.length());
			buf.clear();
			store(store_data, piece);
		}
	}

	void write(const Variant &p_variant) {
		switch (p_variant.get_type()) {
			case Variant::NIL: {
				_ascii("null");
			} break;
			case Variant::BOOL: {
				_ascii(bool(p_variant) ? "true" : "false");
			} break;
			case Variant::INT: {
				_int(p_variant.operator int64_t());
			} break;
			case Variant::REAL: {
				char tmp[64];
				const int len = _format_real(double(float(double(p_variant))), tmp);
				_ascii(tmp);
				// An integral real keeps its type when read back.
				if (strcmp(tmp, "inf") && strcmp(tmp, "inf_neg") && strcmp(tmp, "nan") && !memchr(tmp, '.', size_t(len)) && !memchr(tmp, 'e', size_t(len))) {
					_ascii(".0");
				}
			} break;
			case Variant::STRING: {
				_quoted(p_variant);
			} break;
			case Variant::VECTOR2: {
				const Vector2 v = p_variant;
				const float c[] = { v.x, v.y };
				_form("Vector2", c, 2);
			} break;
			case Variant::RECT2: {
				const Rect2 r = p_variant;
				const float c[] = { r.position.x, r.position.y, r.size.x, r.size.y };
				_form("Rect2", c, 4);
			} break;
			case Variant::VECTOR3: {
				const Vector3 v = p_variant;
				const float c[] = { v.x, v.y, v.z };
				_form("Vector3", c, 3);
			} break;
			case Variant::TRANSFORM2D: {
				const Transform2D t = p_variant;
				const float c[] = { t.elements[0].x, t.elements[0].y, t.elements[1].x, t.elements[1].y, t.elements[2].x, t.elements[2].y };
				_form("Transform2D", c, 6);
			} break;
			case Variant::PLANE: {
				const Plane p = p_variant;
				const float c[] = { p.normal.x, p.normal.y, p.normal.z, p.d };
				_form("Plane", c, 4);
			} break;
			case Variant::QUAT: {
				const Quat q = p_variant;
				const float c[] = { q.x, q.y, q.z, q.w };
				_form("Quat", c, 4);
			} break;
			case Variant::AABB: {
				const AABB a = p_variant;
				const float c[] = { a.position.x, a.position.y, a.position.z, a.size.x, a.size.y, a.size.z };
				_form("AABB", c, 6);
			} break;
			case Variant::BASIS: {
				const Basis b = p_variant;
				float c[9];
				for (int i = 0; i < 3; i++) {
					for (int j = 0; j < 3; j++) {
						c[i * 3 + j] = b.elements[i][j];
					}
				}
				_form("Basis", c, 9);
			} break;
			case Variant::TRANSFORM: {
				const Transform t = p_variant;
				float c[12];
				for (int i = 0; i < 3; i++) {
					for (int j = 0; j < 3; j++) {
						c[i * 3 + j] = t.basis.elements[i][j];
					}
				}
				c[9] = t.origin.x;
				c[10] = t.origin.y;
				c[11] = t.origin.z;
				_form("Transform", c, 12);
			} break;
			case Variant::COLOR: {
				const Color col = p_variant;
				const float c[] = { col.r, col.g, col.b, col.a };
				_form("Color", c, 4);
			} break;
			case Variant::NODE_PATH: {
				_ascii("NodePath(");
				_c_escaped(String(NodePath(p_variant)));
				_ascii(")");
			} break;
			case Variant::_RID: {
				// A resource identifier has no text form.
			} break;
			case Variant::OBJECT: {
				_write_object(p_variant);
			} break;
			case Variant::DICTIONARY: {
				const Dictionary dict = p_variant;
				if (!_enter(dict.id())) {
					return;
				}
				Vector<Variant> keys;
				keys.resize(dict.size());
				for (int i = 0; i < keys.size(); i++) {
					keys.write[i] = dict.get_key_at_index(i);
				}
				_sort_keys(keys);

				_ascii("{\n");
				for (int i = 0; i < keys.size(); i++) {
					write(keys[i]);
					_ascii(": ");
					write(dict[keys[i]]);
					_ascii(i + 1 < keys.size() ? ",\n" : "\n");
					_maybe_flush();
				}
				_ascii("}");
				_leave();
			} break;
			case Variant::ARRAY: {
				const Array array = p_variant;
				if (!_enter(array.id())) {
					return;
				}
				_ascii("[ ");
				const int len = array.size();
				for (int i = 0; i < len; i++) {
					if (i > 0) {
						_ascii(", ");
					}
					write(array[i]);
					_maybe_flush();
				}
				_ascii(" ]");
				_leave();
			} break;
			case Variant::POOL_BYTE_ARRAY: {
				_pool<uint8_t>(p_variant, "PoolByteArray( ");
			} break;
			case Variant::POOL_INT_ARRAY: {
				_pool<int>(p_variant, "PoolIntArray( ");
			} break;
			case Variant::POOL_REAL_ARRAY: {
				_pool<real_t>(p_variant, "PoolRealArray( ");
			} break;
			case Variant::POOL_STRING_ARRAY: {
				_pool<String>(p_variant, "PoolStringArray( ");
			} break;
			case Variant::POOL_VECTOR2_ARRAY: {
				_pool<Vector2>(p_variant, "PoolVector2Array( ");
			} break;
			case Variant::POOL_VECTOR3_ARRAY: {
				_pool<Vector3>(p_variant, "PoolVector3Array( ");
			} break;
			case Variant::POOL_COLOR_ARRAY: {
				_pool<Color>(p_variant, "PoolColorArray( ");
			} break;
			default: {
				// A type outside the table writes nothing.
			} break;
		}
	}

	TextWriter(VariantWriter::StoreTextFunc p_store, void *p_store_data, VariantWriter::ResourceTextFunc p_resource_func, void *p_resource_data)
	    : store(p_store),
	      store_data(p_store_data),
	      resource_func(p_resource_func),
	      resource_data(p_resource_data) {}
};

Error _append_to_string(void *p_user_data, const String &p_text) {
	*static_cast<String *>(p_user_data) += p_text;
	return OK;
}

} // namespace

Error VariantWriter::write(const Variant &p_variant, StoreTextFunc p_store, void *p_store_data, ResourceTextFunc p_resource_func, void *p_resource_data) {
	ERR_FAIL_NULL_V(p_store, ERR_INVALID_PARAMETER);
	TextWriter writer(p_store, p_store_data, p_resource_func, p_resource_data);
	writer.write(p_variant);
	writer.flush();
	return OK;
}

Error VariantWriter::write_to_string(const Variant &p_variant, String &r_string, ResourceTextFunc p_resource_func, void *p_resource_data) {
	r_string = String();
	return write(p_variant, _append_to_string, &r_string, p_resource_func, p_resource_data);
}
