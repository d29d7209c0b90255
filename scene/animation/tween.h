#ifndef TWEEN_H
#define TWEEN_H

#include "core/vector.h"
#include "scene/main/node.h"

// The interpolation node's shared half: the transition, ease and process-mode
// enumerations, the record of one interpolation entry, the curve table and
// the per-type value arithmetic that SceneTreeTween uses as well. The node's
// own entry list, processing and script interface are not built yet, so the
// class is not registered.
class Tween : public Node {
	QNCLASS(Tween, Node);

public:
	enum TweenProcessMode : int {
		TWEEN_PROCESS_PHYSICS,
		TWEEN_PROCESS_IDLE,
	};

	enum TransitionType : int {
		TRANS_LINEAR,
		TRANS_SINE,
		TRANS_QUINT,
		TRANS_QUART,
		TRANS_QUAD,
		TRANS_EXPO,
		TRANS_ELASTIC,
		TRANS_CUBIC,
		TRANS_CIRC,
		TRANS_BOUNCE,
		TRANS_BACK,
		TRANS_COUNT,
	};

	enum EaseType : int {
		EASE_IN,
		EASE_OUT,
		EASE_IN_OUT,
		EASE_OUT_IN,
		EASE_COUNT,
	};

	// (time since start, initial value, delta, duration) -> value.
	typedef real_t (*interpolater)(real_t t, real_t b, real_t c, real_t d);
	// Indexed by transition * 4 + ease.
	static const interpolater interpolaters[TRANS_COUNT][EASE_COUNT];

private:
	enum InterpolateType : int {
		INTERPOLATE_PROPERTY,
		INTERPOLATE_METHOD,
		FOLLOW_PROPERTY,
		FOLLOW_METHOD,
		TARGETING_PROPERTY,
		TARGETING_METHOD,
		INTERPOLATE_CALLBACK,
	};

	struct InterpolateData {
		bool active = true;
		InterpolateType type = INTERPOLATE_PROPERTY;
		bool finish = false;
		bool call_deferred = false;
		real_t elapsed = 0;
		ObjectID id = 0;
		Vector<StringName> key;
		StringName concatenated_key;
		Variant initial_val;
		Variant delta_val;
		Variant final_val;
		ObjectID target_id = 0;
		Vector<StringName> target_key;
		real_t duration = 0;
		TransitionType trans_type = TRANS_LINEAR;
		EaseType ease_type = EASE_IN;
		real_t delay = 0;
		int args = 0;
		Variant arg[8];
		int uid = 0;
	};

	friend class TweenTestAccess;

	// An entry's start, end and delta now: follow and targeting entries
	// read their target live (and the delta rewrites `delta_val`). A read
	// that fails reports it and yields the entry's `initial_val`.
	Variant _get_initial_val(const InterpolateData &p_data) const;
	Variant _get_final_val(const InterpolateData &p_data) const;
	Variant &_get_delta_val(InterpolateData &p_data);
	// The entry's value at its current time.
	Variant _run_equation(InterpolateData &p_data);
	// Writes the value into the entry's object: a property, or a call with
	// the value as its one argument (none when nil). True when it arrived.
	bool _apply_tween_value(InterpolateData &p_data, Variant &value);

public:
	// The curve's value; a zero duration gives initial + delta at once. The
	// caller keeps transition and ease in range.
	static real_t run_equation(TransitionType p_trans_type, EaseType p_ease_type, real_t t, real_t b, real_t c, real_t d);

	// Moves p_initial by p_delta along one curve, one float component at a
	// time; the initial value's type chooses the case and p_delta is
	// converted to it. A type that cannot be interpolated comes back as it
	// was. Transition and ease must be in range.
	static Variant interpolate_components(const Variant &p_initial, const Variant &p_delta, real_t p_time, real_t p_duration, TransitionType p_trans, EaseType p_ease);

	// Final minus initial in the initial's type; false (with an error line)
	// for a type that cannot be interpolated, r_delta then untouched.
	static bool _calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &r_delta_val);
};

VARIANT_ENUM_CAST(Tween::TweenProcessMode);
VARIANT_ENUM_CAST(Tween::TransitionType);
VARIANT_ENUM_CAST(Tween::EaseType);

#endif // TWEEN_H
