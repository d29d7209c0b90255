#include "scene/animation/tween.h"

#include "core/variant_internal.h"
#include "scene/animation/easing_equations.h"

using namespace easing;

#define QN_CURVES(m_family) \
	{ m_family::in, m_family::out, m_family::in_out, out_in<m_family::in, m_family::out> }

const Tween::interpolater Tween::interpolaters[Tween::TRANS_COUNT][Tween::EASE_COUNT] = {
	{ linear::in, linear::in, linear::in, linear::in },
	QN_CURVES(sine),
	QN_CURVES(quint),
	QN_CURVES(quart),
	QN_CURVES(quad),
	QN_CURVES(expo),
	QN_CURVES(elastic),
	QN_CURVES(cubic),
	QN_CURVES(circ),
	QN_CURVES(bounce),
	QN_CURVES(back),
};

#undef QN_CURVES

real_t Tween::run_equation(TransitionType p_trans_type, EaseType p_ease_type, real_t t, real_t b, real_t c, real_t d) {
	if (d == 0) {
		return b + c;
	}
	return interpolaters[p_trans_type][p_ease_type](t, b, c, d);
}

namespace {

// The most float components an interpolable value has (Transform).
constexpr int MAX_COMPONENTS = 12;

// p_value converted to p_type, split into its float components in the order
// they are interpolated; 0 for a type that is not interpolable.
int _split(const Variant &p_value, Variant::Type p_type, real_t *r) {
	switch (p_type) {
		case Variant::BOOL:
			r[0] = p_value.operator real_t();
			return 1;
		case Variant::INT:
			r[0] = real_t(p_value.operator int64_t());
			return 1;
		case Variant::REAL:
			r[0] = p_value.operator real_t();
			return 1;
		case Variant::VECTOR2: {
			const Vector2 v = p_value;
			r[0] = v.x;
			r[1] = v.y;
			return 2;
		}
		case Variant::RECT2: {
			const Rect2 v = p_value;
			r[0] = v.position.x;
			r[1] = v.position.y;
			r[2] = v.size.x;
			r[3] = v.size.y;
			return 4;
		}
		case Variant::VECTOR3: {
			const Vector3 v = p_value;
			r[0] = v.x;
			r[1] = v.y;
			r[2] = v.z;
			return 3;
		}
		case Variant::TRANSFORM2D: {
			const Transform2D v = p_value;
			for (int i = 0; i < 3; i++) {
				r[i * 2] = v.elements[i].x;
				r[i * 2 + 1] = v.elements[i].y;
			}
			return 6;
		}
		case Variant::QUAT: {
			const Quat v = p_value;
			r[0] = v.x;
			r[1] = v.y;
			r[2] = v.z;
			r[3] = v.w;
			return 4;
		}
		case Variant::AABB: {
			const AABB v = p_value;
			for (int i = 0; i < 3; i++) {
				r[i] = v.position[i];
				r[i + 3] = v.size[i];
			}
			return 6;
		}
		case Variant::BASIS: {
			const Basis v = p_value;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					r[i * 3 + j] = v.elements[i][j];
				}
			}
			return 9;
		}
		case Variant::TRANSFORM: {
			const Transform v = p_value;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					r[i * 3 + j] = v.basis.elements[i][j];
				}
			}
			r[9] = v.origin.x;
			r[10] = v.origin.y;
			r[11] = v.origin.z;
			return 12;
		}
		case Variant::COLOR: {
			const Color v = p_value;
			r[0] = v.r;
			r[1] = v.g;
			r[2] = v.b;
			r[3] = v.a;
			return 4;
		}
		default:
			return 0;
	}
}

// The value of p_type made of the components _split gives. Nothing is
// normalised, orthonormalised or clamped.
Variant _join(Variant::Type p_type, const real_t *p) {
	switch (p_type) {
		case Variant::BOOL:
			return p[0] >= 0.5f;
		case Variant::INT:
			return _double_to_int64(p[0]);
		case Variant::REAL:
			return p[0];
		case Variant::VECTOR2:
			return Vector2(p[0], p[1]);
		case Variant::RECT2:
			return Rect2(p[0], p[1], p[2], p[3]);
		case Variant::VECTOR3:
			return Vector3(p[0], p[1], p[2]);
		case Variant::TRANSFORM2D:
			return Transform2D(p[0], p[1], p[2], p[3], p[4], p[5]);
		case Variant::QUAT:
			return Quat(p[0], p[1], p[2], p[3]);
		case Variant::AABB:
			return AABB(Vector3(p[0], p[1], p[2]), Vector3(p[3], p[4], p[5]));
		case Variant::BASIS:
			return Basis(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
		case Variant::TRANSFORM:
			return Transform(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
		case Variant::COLOR:
			return Color(p[0], p[1], p[2], p[3]);
		default:
			return Variant();
	}
}

} // namespace

Variant Tween::interpolate_components(const Variant &p_initial, const Variant &p_delta, real_t p_time, real_t p_duration, TransitionType p_trans, EaseType p_ease) {
	const Variant::Type type = p_initial.get_type();
	real_t initial[MAX_COMPONENTS];
	const int count = _split(p_initial, type, initial);
	if (count == 0) {
		return p_initial;
	}
	real_t delta[MAX_COMPONENTS];
	_split(p_delta, type, delta);
	real_t result[MAX_COMPONENTS];
	for (int i = 0; i < count; i++) {
		result[i] = run_equation(p_trans, p_ease, p_time, initial[i], delta[i], p_duration);
	}
	return _join(type, result);
}

bool Tween::_calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &r_delta_val) {
	const Variant::Type type = p_initial_val.get_type();
	switch (type) {
		case Variant::BOOL:
		case Variant::INT:
			// 32-bit, as the entry stores it; wrapping, not overflowing.
			r_delta_val = int32_t(uint32_t(int32_t(p_final_val)) - uint32_t(int32_t(p_initial_val)));
			return true;
		case Variant::REAL:
			r_delta_val = real_t(p_final_val) - real_t(p_initial_val);
			return true;
		default:
			break;
	}
	real_t initial[MAX_COMPONENTS];
	const int count = _split(p_initial_val, type, initial);
	if (count == 0) {
		static const Variant::Type supported[] = { Variant::BOOL, Variant::INT, Variant::REAL, Variant::VECTOR2, Variant::RECT2, Variant::VECTOR3, Variant::TRANSFORM2D, Variant::QUAT, Variant::AABB, Variant::BASIS, Variant::TRANSFORM, Variant::COLOR };
		String names;
		for (const Variant::Type t : supported) {
			names += (names.empty() ? "" : ", ") + Variant::get_type_name(t);
		}
		ERR_FAIL_V_MSG(false, "Invalid parameter type. Supported types are: " + names + ".");
	}
	real_t fin[MAX_COMPONENTS];
	_split(p_final_val, type, fin);
	for (int i = 0; i < count; i++) {
		fin[i] -= initial[i];
	}
	r_delta_val = _join(type, fin);
	return true;
}

namespace {

// A target's live value: its property at p_key (r_valid), or what its
// method named by p_key[0] returns (r_error).
Variant _read_target(const Object *p_target, const Vector<StringName> &p_key, bool p_property, bool &r_valid, Variant::CallError &r_error) {
	r_valid = true;
	r_error.error = Variant::CallError::CALL_OK;
	if (p_property) {
		return p_target->get_indexed(p_key, &r_valid);
	}
	if (p_key.empty()) {
		// Builders never make one; treat it as a call that failed.
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	return const_cast<Object *>(p_target)->call(p_key[0], nullptr, 0, r_error);
}

} // namespace

Variant Tween::_get_initial_val(const InterpolateData &p_data) const {
	switch (p_data.type) {
		case TARGETING_PROPERTY:
		case TARGETING_METHOD: {
			Object *object = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(object == nullptr, p_data.initial_val);
			bool valid;
			Variant::CallError error;
			const Variant initial_val = _read_target(object, p_data.target_key, p_data.type == TARGETING_PROPERTY, valid, error);
			ERR_FAIL_COND_V(!valid, p_data.initial_val);
			ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			return initial_val;
		}
		default:
			return p_data.initial_val;
	}
}

Variant Tween::_get_final_val(const InterpolateData &p_data) const {
	switch (p_data.type) {
		case FOLLOW_PROPERTY:
		case FOLLOW_METHOD: {
			Object *target = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(target == nullptr, p_data.initial_val);
			bool valid;
			Variant::CallError error;
			Variant final_val = _read_target(target, p_data.target_key, p_data.type == FOLLOW_PROPERTY, valid, error);
			ERR_FAIL_COND_V(!valid, p_data.initial_val);
			ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			if (final_val.get_type() == Variant::INT) {
				final_val = final_val.operator real_t();
			}
			return final_val;
		}
		default:
			return p_data.final_val;
	}
}

Variant &Tween::_get_delta_val(InterpolateData &p_data) {
	switch (p_data.type) {
		case FOLLOW_PROPERTY:
		case FOLLOW_METHOD: {
			Object *target = ObjectDB::get_instance(p_data.target_id);
			ERR_FAIL_COND_V(target == nullptr, p_data.initial_val);
			bool valid;
			Variant::CallError error;
			Variant final_val = _read_target(target, p_data.target_key, p_data.type == FOLLOW_PROPERTY, valid, error);
			ERR_FAIL_COND_V(!valid, p_data.initial_val);
			ERR_FAIL_COND_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			if (final_val.get_type() == Variant::INT) {
				final_val = final_val.operator real_t();
			}
			// On failure the previous delta stays.
			_calc_delta_val(p_data.initial_val, final_val, p_data.delta_val);
			return p_data.delta_val;
		}
		case TARGETING_PROPERTY:
		case TARGETING_METHOD: {
			Variant initial_val = _get_initial_val(p_data);
			if (initial_val.get_type() == Variant::INT) {
				initial_val = initial_val.operator real_t();
			}
			_calc_delta_val(initial_val, _get_final_val(p_data), p_data.delta_val);
			return p_data.delta_val;
		}
		default:
			return p_data.delta_val;
	}
}

Variant Tween::_run_equation(InterpolateData &p_data) {
	const Variant initial_val = _get_initial_val(p_data);
	const Variant &delta_val = _get_delta_val(p_data);
	return interpolate_components(initial_val, delta_val, p_data.elapsed - p_data.delay, p_data.duration, p_data.trans_type, p_data.ease_type);
}

bool Tween::_apply_tween_value(InterpolateData &p_data, Variant &value) {
	Object *object = ObjectDB::get_instance(p_data.id);
	ERR_FAIL_COND_V(object == nullptr, false);

	switch (p_data.type) {
		case INTERPOLATE_PROPERTY:
		case FOLLOW_PROPERTY:
		case TARGETING_PROPERTY: {
			bool valid = false;
			object->set_indexed(p_data.key, value, &valid);
			return valid;
		}
		case INTERPOLATE_METHOD:
		case FOLLOW_METHOD:
		case TARGETING_METHOD: {
			if (p_data.key.empty()) {
				return false; // Builders never make one.
			}
			Variant::CallError error;
			if (value.get_type() != Variant::NIL) {
				const Variant *args[1] = { &value };
				object->call(p_data.key[0], args, 1, error);
			} else {
				object->call(p_data.key[0], nullptr, 0, error);
			}
			return error.error == Variant::CallError::CALL_OK;
		}
		default:
			return true;
	}
}
