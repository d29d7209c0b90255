#include "core/variant_op_table.h"

#include "core/array.h"
#include "core/variant_internal.h"

// The arithmetic and bit rules of the operator entry point. Each rule is
// chosen by (operator, left type) through the table in variant_op.cpp and
// tests the right operand's type itself. Integer arithmetic wraps modulo
// 2^64 and is done on unsigned values, so that no input can reach signed
// overflow; division, modulo and shifts test their right operand first.

namespace {

// A number operand as the 32-bit factor of a vector, quaternion or colour:
// an INT goes straight from 64-bit integer to float.
_FORCE_INLINE_ real_t _factor(const Variant &p_v) {
	return p_v.get_type() == Variant::INT ? real_t(_int(p_v)) : real_t(_real(p_v));
}

_FORCE_INLINE_ int64_t _wrap(uint64_t p_value) {
	return int64_t(p_value);
}

// Stores a result that the value keeps inline; a result of the type r_ret
// already holds is written in place.
template <class T, Variant::Type TYPE>
_FORCE_INLINE_ void _store(Variant &r_ret, const T &p_value) {
	if (r_ret.get_type() == TYPE) {
		*VariantInternal::get<T>(r_ret) = p_value;
	} else {
		r_ret = Variant(p_value);
	}
}

_FORCE_INLINE_ void _store_int(Variant &r_ret, int64_t p_value) {
	_store<int64_t, Variant::INT>(r_ret, p_value);
}

_FORCE_INLINE_ void _store_real(Variant &r_ret, double p_value) {
	_store<double, Variant::REAL>(r_ret, p_value);
}

_FORCE_INLINE_ void _store_vector2(Variant &r_ret, const Vector2 &p_value) {
	_store<Vector2, Variant::VECTOR2>(r_ret, p_value);
}

_FORCE_INLINE_ void _store_vector3(Variant &r_ret, const Vector3 &p_value) {
	_store<Vector3, Variant::VECTOR3>(r_ret, p_value);
}

_FORCE_INLINE_ void _store_quat(Variant &r_ret, const Quat &p_value) {
	_store<Quat, Variant::QUAT>(r_ret, p_value);
}

_FORCE_INLINE_ void _store_color(Variant &r_ret, const Color &p_value) {
	_store<Color, Variant::COLOR>(r_ret, p_value);
}

// The failure of integer and real division and modulo: invalid, with the
// text in the result for the caller's message.
void _division_by_zero(Variant &r_ret, bool &r_valid) {
	r_valid = false;
	r_ret = String("Division By Zero");
}

_FORCE_INLINE_ void _invalid(bool &r_valid) {
	r_valid = false;
}

// Component-wise arithmetic written out, so that every result is exactly the
// per-component IEEE operation.
_FORCE_INLINE_ Vector2 _v2(const Vector2 &p_a, const Vector2 &p_b, char p_op) {
	switch (p_op) {
		case '+':
			return Vector2(p_a.x + p_b.x, p_a.y + p_b.y);
		case '-':
			return Vector2(p_a.x - p_b.x, p_a.y - p_b.y);
		case '*':
			return Vector2(p_a.x * p_b.x, p_a.y * p_b.y);
		default:
			return Vector2(p_a.x / p_b.x, p_a.y / p_b.y);
	}
}

_FORCE_INLINE_ Vector3 _v3(const Vector3 &p_a, const Vector3 &p_b, char p_op) {
	switch (p_op) {
		case '+':
			return Vector3(p_a.x + p_b.x, p_a.y + p_b.y, p_a.z + p_b.z);
		case '-':
			return Vector3(p_a.x - p_b.x, p_a.y - p_b.y, p_a.z - p_b.z);
		case '*':
			return Vector3(p_a.x * p_b.x, p_a.y * p_b.y, p_a.z * p_b.z);
		default:
			return Vector3(p_a.x / p_b.x, p_a.y / p_b.y, p_a.z / p_b.z);
	}
}

_FORCE_INLINE_ Color _col(const Color &p_a, const Color &p_b, char p_op) {
	switch (p_op) {
		case '+':
			return Color(p_a.r + p_b.r, p_a.g + p_b.g, p_a.b + p_b.b, p_a.a + p_b.a);
		case '-':
			return Color(p_a.r - p_b.r, p_a.g - p_b.g, p_a.b - p_b.b, p_a.a - p_b.a);
		case '*':
			return Color(p_a.r * p_b.r, p_a.g * p_b.g, p_a.b * p_b.b, p_a.a * p_b.a);
		default:
			return Color(p_a.r / p_b.r, p_a.g / p_b.g, p_a.b / p_b.b, p_a.a / p_b.a);
	}
}

// A copy of the left pool array with the right one's elements appended; the
// copy gets storage of its own before it is written.
template <class T, Variant::Type TYPE>
void _add_pool(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != TYPE) {
		_invalid(r_valid);
		return;
	}
	PoolVector<T> sum = _val<PoolVector<T>>(p_a);
	sum.append_array(_val<PoolVector<T>>(p_b));
	r_ret = Variant(sum);
}

} // namespace

namespace VariantArithRules {

// --- addition and subtraction ---

void add_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::INT:
			_store_int(r_ret, _wrap(uint64_t(_int(p_a)) + uint64_t(_int(p_b))));
			return;
		case Variant::REAL:
			_store_real(r_ret, double(_int(p_a)) + _real(p_b));
			return;
		default:
			_invalid(r_valid);
	}
}

void add_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::INT:
			_store_real(r_ret, _real(p_a) + double(_int(p_b)));
			return;
		case Variant::REAL:
			_store_real(r_ret, _real(p_a) + _real(p_b));
			return;
		default:
			_invalid(r_valid);
	}
}

void add_string(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::STRING:
			r_ret = Variant(_val<String>(p_a) + _val<String>(p_b));
			return;
		case Variant::NODE_PATH:
			r_ret = Variant(_val<String>(p_a) + _val<NodePath>(p_b).operator String());
			return;
		default:
			_invalid(r_valid);
	}
}

void add_vector2(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::VECTOR2) {
		_invalid(r_valid);
		return;
	}
	_store_vector2(r_ret, _v2(_val<Vector2>(p_a), _val<Vector2>(p_b), '+'));
}

void add_vector3(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::VECTOR3) {
		_invalid(r_valid);
		return;
	}
	_store_vector3(r_ret, _v3(_val<Vector3>(p_a), _val<Vector3>(p_b), '+'));
}

void add_quat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::QUAT) {
		_invalid(r_valid);
		return;
	}
	const Quat &a = _val<Quat>(p_a), &b = _val<Quat>(p_b);
	_store_quat(r_ret, Quat(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w));
}

void add_color(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::COLOR) {
		_invalid(r_valid);
		return;
	}
	_store_color(r_ret, _col(_val<Color>(p_a), _val<Color>(p_b), '+'));
}

void add_array(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::ARRAY) {
		_invalid(r_valid);
		return;
	}
	// A new record; elements are copied as values, so nested containers
	// stay shared with the operands.
	const Array &a = _val<Array>(p_a);
	const Array &b = _val<Array>(p_b);
	const int na = a.size();
	const int nb = b.size();
	Array sum;
	if (sum.resize(na + nb) != OK) {
		_invalid(r_valid);
		return;
	}
	for (int i = 0; i < na; i++) {
		sum[i] = a[i];
	}
	for (int i = 0; i < nb; i++) {
		sum[na + i] = b[i];
	}
	r_ret = Variant(sum);
}

void add_pool_byte(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_add_pool<uint8_t, Variant::POOL_BYTE_ARRAY>(p_a, p_b, r_ret, r_valid);
}

void add_pool_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_add_pool<int, Variant::POOL_INT_ARRAY>(p_a, p_b, r_ret, r_valid);
}

void add_pool_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_add_pool<real_t, Variant::POOL_REAL_ARRAY>(p_a, p_b, r_ret, r_valid);
}

void add_pool_string(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_add_pool<String, Variant::POOL_STRING_ARRAY>(p_a, p_b, r_ret, r_valid);
}

void add_pool_vector2(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_add_pool<Vector2, Variant::POOL_VECTOR2_ARRAY>(p_a, p_b, r_ret, r_valid);
}

void add_pool_vector3(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_add_pool<Vector3, Variant::POOL_VECTOR3_ARRAY>(p_a, p_b, r_ret, r_valid);
}

void add_pool_color(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_add_pool<Color, Variant::POOL_COLOR_ARRAY>(p_a, p_b, r_ret, r_valid);
}

void sub_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::INT:
			_store_int(r_ret, _wrap(uint64_t(_int(p_a)) - uint64_t(_int(p_b))));
			return;
		case Variant::REAL:
			_store_real(r_ret, double(_int(p_a)) - _real(p_b));
			return;
		default:
			_invalid(r_valid);
	}
}

void sub_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::INT:
			_store_real(r_ret, _real(p_a) - double(_int(p_b)));
			return;
		case Variant::REAL:
			_store_real(r_ret, _real(p_a) - _real(p_b));
			return;
		default:
			_invalid(r_valid);
	}
}

void sub_vector2(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::VECTOR2) {
		_invalid(r_valid);
		return;
	}
	_store_vector2(r_ret, _v2(_val<Vector2>(p_a), _val<Vector2>(p_b), '-'));
}

void sub_vector3(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::VECTOR3) {
		_invalid(r_valid);
		return;
	}
	_store_vector3(r_ret, _v3(_val<Vector3>(p_a), _val<Vector3>(p_b), '-'));
}

void sub_quat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::QUAT) {
		_invalid(r_valid);
		return;
	}
	const Quat &a = _val<Quat>(p_a), &b = _val<Quat>(p_b);
	_store_quat(r_ret, Quat(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w));
}

void sub_color(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::COLOR) {
		_invalid(r_valid);
		return;
	}
	_store_color(r_ret, _col(_val<Color>(p_a), _val<Color>(p_b), '-'));
}

// --- multiplication ---

void mul_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::INT:
			_store_int(r_ret, _wrap(uint64_t(_int(p_a)) * uint64_t(_int(p_b))));
			return;
		case Variant::REAL:
			_store_real(r_ret, double(_int(p_a)) * _real(p_b));
			return;
		case Variant::VECTOR2: {
			const Vector2 &v = _val<Vector2>(p_b);
			const real_t f = real_t(_int(p_a));
			_store_vector2(r_ret, Vector2(v.x * f, v.y * f));
			return;
		}
		case Variant::VECTOR3: {
			const Vector3 &v = _val<Vector3>(p_b);
			const real_t f = real_t(_int(p_a));
			_store_vector3(r_ret, Vector3(v.x * f, v.y * f, v.z * f));
			return;
		}
		default:
			_invalid(r_valid);
	}
}

void mul_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	switch (p_b.get_type()) {
		case Variant::INT:
			_store_real(r_ret, _real(p_a) * double(_int(p_b)));
			return;
		case Variant::REAL:
			_store_real(r_ret, _real(p_a) * _real(p_b));
			return;
		case Variant::VECTOR2: {
			const Vector2 &v = _val<Vector2>(p_b);
			const real_t f = real_t(_real(p_a));
			_store_vector2(r_ret, Vector2(v.x * f, v.y * f));
			return;
		}
		case Variant::VECTOR3: {
			const Vector3 &v = _val<Vector3>(p_b);
			const real_t f = real_t(_real(p_a));
			_store_vector3(r_ret, Vector3(v.x * f, v.y * f, v.z * f));
			return;
		}
		default:
			_invalid(r_valid);
	}
}

void mul_vector2(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Vector2 &a = _val<Vector2>(p_a);
	const Variant::Type tb = p_b.get_type();
	if (_is_num(tb)) {
		const real_t f = _factor(p_b);
		_store_vector2(r_ret, Vector2(a.x * f, a.y * f));
	} else if (tb == Variant::VECTOR2) {
		_store_vector2(r_ret, _v2(a, _val<Vector2>(p_b), '*'));
	} else {
		_invalid(r_valid);
	}
}

void mul_vector3(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Vector3 &a = _val<Vector3>(p_a);
	const Variant::Type tb = p_b.get_type();
	if (_is_num(tb)) {
		const real_t f = _factor(p_b);
		_store_vector3(r_ret, Vector3(a.x * f, a.y * f, a.z * f));
	} else if (tb == Variant::VECTOR3) {
		_store_vector3(r_ret, _v3(a, _val<Vector3>(p_b), '*'));
	} else {
		_invalid(r_valid);
	}
}

void mul_transform2d(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Transform2D &a = _block<Transform2D>(p_a);
	switch (p_b.get_type()) {
		case Variant::VECTOR2:
			_store_vector2(r_ret, a.xform(_val<Vector2>(p_b)));
			return;
		case Variant::TRANSFORM2D:
			r_ret = Variant(a * _block<Transform2D>(p_b));
			return;
		default:
			_invalid(r_valid);
	}
}

void mul_quat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Quat &a = _val<Quat>(p_a);
	switch (p_b.get_type()) {
		case Variant::REAL: {
			const real_t f = real_t(_real(p_b));
			_store_quat(r_ret, Quat(a.x * f, a.y * f, a.z * f, a.w * f));
			return;
		}
		case Variant::QUAT:
			_store_quat(r_ret, a * _val<Quat>(p_b));
			return;
		case Variant::VECTOR3:
			// A quaternion that is not normalized reports it and gives the
			// vector back unchanged; the pair stays valid.
			_store_vector3(r_ret, a.xform(_val<Vector3>(p_b)));
			return;
		default:
			_invalid(r_valid);
	}
}

void mul_basis(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Basis &a = _block<Basis>(p_a);
	switch (p_b.get_type()) {
		case Variant::VECTOR3:
			_store_vector3(r_ret, a.xform(_val<Vector3>(p_b)));
			return;
		case Variant::BASIS:
			r_ret = Variant(a * _block<Basis>(p_b));
			return;
		default:
			_invalid(r_valid);
	}
}

void mul_transform(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Transform &a = _block<Transform>(p_a);
	switch (p_b.get_type()) {
		case Variant::VECTOR3:
			_store_vector3(r_ret, a.xform(_val<Vector3>(p_b)));
			return;
		case Variant::TRANSFORM:
			r_ret = Variant(a * _block<Transform>(p_b));
			return;
		default:
			_invalid(r_valid);
	}
}

void mul_color(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Color &a = _val<Color>(p_a);
	const Variant::Type tb = p_b.get_type();
	if (_is_num(tb)) {
		const real_t f = _factor(p_b);
		_store_color(r_ret, Color(a.r * f, a.g * f, a.b * f, a.a * f));
	} else if (tb == Variant::COLOR) {
		_store_color(r_ret, _col(a, _val<Color>(p_b), '*'));
	} else {
		_invalid(r_valid);
	}
}

// --- division and modulo ---

void div_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const int64_t a = _int(p_a);
	switch (p_b.get_type()) {
		case Variant::INT: {
			const int64_t b = _int(p_b);
			if (b == 0) {
				_division_by_zero(r_ret, r_valid);
				return;
			}
			// The one quotient that does not fit wraps to the dividend.
			_store_int(r_ret, b == -1 ? _wrap(0 - uint64_t(a)) : a / b);
			return;
		}
		case Variant::REAL: {
			const double b = _real(p_b);
			if (b == 0.0) {
				_division_by_zero(r_ret, r_valid);
				return;
			}
			_store_real(r_ret, double(a) / b);
			return;
		}
		default:
			_invalid(r_valid);
	}
}

void div_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const double a = _real(p_a);
	switch (p_b.get_type()) {
		case Variant::INT: {
			const int64_t b = _int(p_b);
			if (b == 0) {
				_division_by_zero(r_ret, r_valid);
				return;
			}
			_store_real(r_ret, a / double(b));
			return;
		}
		case Variant::REAL: {
			// -0.0 == 0.0, and a NaN divisor divides normally.
			const double b = _real(p_b);
			if (b == 0.0) {
				_division_by_zero(r_ret, r_valid);
				return;
			}
			_store_real(r_ret, a / b);
			return;
		}
		default:
			_invalid(r_valid);
	}
}

void div_vector2(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Vector2 &a = _val<Vector2>(p_a);
	const Variant::Type tb = p_b.get_type();
	if (_is_num(tb)) {
		const real_t f = _factor(p_b);
		_store_vector2(r_ret, Vector2(a.x / f, a.y / f));
	} else if (tb == Variant::VECTOR2) {
		_store_vector2(r_ret, _v2(a, _val<Vector2>(p_b), '/'));
	} else {
		_invalid(r_valid);
	}
}

void div_vector3(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Vector3 &a = _val<Vector3>(p_a);
	const Variant::Type tb = p_b.get_type();
	if (_is_num(tb)) {
		const real_t f = _factor(p_b);
		_store_vector3(r_ret, Vector3(a.x / f, a.y / f, a.z / f));
	} else if (tb == Variant::VECTOR3) {
		_store_vector3(r_ret, _v3(a, _val<Vector3>(p_b), '/'));
	} else {
		_invalid(r_valid);
	}
}

void div_quat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::REAL) {
		_invalid(r_valid);
		return;
	}
	const double b = _real(p_b);
	if (b == 0.0) {
		_division_by_zero(r_ret, r_valid);
		return;
	}
	const Quat &a = _val<Quat>(p_a);
	const real_t inv = real_t(1) / real_t(b);
	_store_quat(r_ret, Quat(a.x * inv, a.y * inv, a.z * inv, a.w * inv));
}

void div_color(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Color &a = _val<Color>(p_a);
	const Variant::Type tb = p_b.get_type();
	if (_is_num(tb)) {
		const real_t f = _factor(p_b);
		_store_color(r_ret, Color(a.r / f, a.g / f, a.b / f, a.a / f));
	} else if (tb == Variant::COLOR) {
		_store_color(r_ret, _col(a, _val<Color>(p_b), '/'));
	} else {
		_invalid(r_valid);
	}
}

void mod_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::INT) {
		_invalid(r_valid);
		return;
	}
	const int64_t a = _int(p_a);
	const int64_t b = _int(p_b);
	if (b == 0) {
		_division_by_zero(r_ret, r_valid);
		return;
	}
	// Every remainder of a division by -1 is 0 (the most negative integer
	// would overflow the machine's remainder).
	_store_int(r_ret, b == -1 ? 0 : a % b);
}

void mod_string(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	// Formatting: an ARRAY gives the values, anything else is one value.
	bool error = true;
	String text;
	if (p_b.get_type() == Variant::ARRAY) {
		text = _val<String>(p_a).sprintf(_val<Array>(p_b), &error);
	} else {
		Array values;
		values.push_back(p_b);
		text = _val<String>(p_a).sprintf(values, &error);
	}
	r_valid = !error;
	r_ret = Variant(text);
}

// --- sign operators ---

void neg_int(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_store_int(r_ret, _wrap(0 - uint64_t(_int(p_a))));
}

void neg_real(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_store_real(r_ret, -_real(p_a));
}

void neg_vector2(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Vector2 &a = _val<Vector2>(p_a);
	_store_vector2(r_ret, Vector2(-a.x, -a.y));
}

void neg_vector3(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Vector3 &a = _val<Vector3>(p_a);
	_store_vector3(r_ret, Vector3(-a.x, -a.y, -a.z));
}

void neg_plane(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Plane &a = _val<Plane>(p_a);
	_store<Plane, Variant::PLANE>(r_ret, Plane(-a.normal.x, -a.normal.y, -a.normal.z, -a.d));
}

void neg_quat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Quat &a = _val<Quat>(p_a);
	_store_quat(r_ret, Quat(-a.x, -a.y, -a.z, -a.w));
}

void neg_color(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const Color &a = _val<Color>(p_a);
	_store_color(r_ret, Color(1.0f - a.r, 1.0f - a.g, 1.0f - a.b, 1.0f - a.a));
}

void positive(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (&r_ret != &p_a) {
		r_ret = p_a;
	}
}

// --- bit operators ---

void shift_left(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::INT) {
		_invalid(r_valid);
		return;
	}
	const int64_t count = _int(p_b);
	if (count < 0 || count > 63) {
		_invalid(r_valid);
		return;
	}
	_store_int(r_ret, _wrap(uint64_t(_int(p_a)) << count));
}

void shift_right(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::INT) {
		_invalid(r_valid);
		return;
	}
	const int64_t count = _int(p_b);
	if (count < 0 || count > 63) {
		_invalid(r_valid);
		return;
	}
	// Arithmetic: the sign bit fills the vacated bits.
	const int64_t a = _int(p_a);
	_store_int(r_ret, a < 0 ? ~(~a >> count) : a >> count);
}

void bit_and(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::INT) {
		_invalid(r_valid);
		return;
	}
	_store_int(r_ret, _int(p_a) & _int(p_b));
}

void bit_or(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::INT) {
		_invalid(r_valid);
		return;
	}
	_store_int(r_ret, _int(p_a) | _int(p_b));
}

void bit_xor(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	if (p_b.get_type() != Variant::INT) {
		_invalid(r_valid);
		return;
	}
	_store_int(r_ret, _int(p_a) ^ _int(p_b));
}

void bit_negate(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	_store_int(r_ret, ~_int(p_a));
}

} // namespace VariantArithRules

// Kept for callers that reach the arithmetic rules directly: the same table
// lookup as the entry point.
void VariantInternal::evaluate_arith(const Variant::Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	Variant::evaluate(p_op, p_a, p_b, r_ret, r_valid);
}
