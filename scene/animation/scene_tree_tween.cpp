#include "scene/animation/scene_tree_tween.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

namespace {

// Equal when identical or within a relative 0.00001 (at least 0.00001).
bool _approx_equal(float p_a, float p_b) {
	if (p_a == p_b) {
		return true;
	}
	const float tolerance = MAX(Math::abs(p_a) * 0.00001f, 0.00001f);
	return Math::abs(p_a - p_b) < tolerance;
}

// Negative durations, delays and waits count as none: they would hand back
// more time than a step received, and an endless tween would never end.
float _not_negative(float p_time) {
	return p_time > 0 ? p_time : 0;
}

Vector<Variant> _array_to_vector(const Array &p_array) {
	Vector<Variant> out;
	out.resize(p_array.size());
	for (int i = 0; i < p_array.size(); i++) {
		out.write[i] = p_array[i];
	}
	return out;
}

// Calls p_method on p_target at once with p_first (when given) followed by
// p_binds; the call-error text when it fails, else empty. Most calls have
// few arguments: those stay on the stack.
String _call_with_binds(Object *p_target, const StringName &p_method, const Variant *p_first, const Vector<Variant> &p_binds) {
	const int count = p_binds.size() + (p_first ? 1 : 0);
	const Variant *stack_args[8];
	LocalVector<const Variant *> heap_args;
	const Variant **args = stack_args;
	if (count > 8) {
		heap_args.resize(count);
		args = heap_args.ptr();
	}
	int n = 0;
	if (p_first) {
		args[n++] = p_first;
	}
	for (int i = 0; i < p_binds.size(); i++) {
		args[n++] = &p_binds[i];
	}
	Variant::CallError ce;
	p_target->call(p_method, args, count, ce);
	if (ce.error == Variant::CallError::CALL_OK) {
		return String();
	}
	return Variant::get_call_error_text(p_target, p_method, args, count, ce);
}

} // namespace

// --- Tweener ---

void Tweener::_take_tween_easing(Tween::TransitionType &r_trans, Tween::EaseType &r_ease) const {
	if (r_trans == Tween::TRANS_COUNT) {
		r_trans = tween->get_trans();
	}
	if (r_ease == Tween::EASE_COUNT) {
		r_ease = tween->get_ease();
	}
}

void Tweener::set_tween(Ref<SceneTreeTween> p_tween) {
	if (tween != p_tween) {
		tween = p_tween;
	}
}

void Tweener::clear_tween() {
	tween.unref();
}

void Tweener::_bind_methods() {
	ADD_SIGNAL(MethodInfo("finished"));
}

Tweener::~Tweener() {}

// --- SceneTreeTween: filling ---

Ref<PropertyTweener> SceneTreeTween::tween_property(Object *p_target, const NodePath &p_property, Variant p_to, float p_duration) {
	ERR_FAIL_NULL_V(p_target, nullptr);
	ERR_FAIL_COND_V_MSG(!valid, nullptr, "SceneTreeTween invalid. Either finished or created outside scene tree.");
	ERR_FAIL_COND_V_MSG(started, nullptr, "Can't append to a SceneTreeTween that has started. Use stop() first.");

	const Variant::Type property_type = p_target->get_indexed(p_property.get_as_property_path().get_subnames()).get_type();
	const Variant::Type to_type = p_to.get_type();
	if (property_type != to_type) {
		if (property_type == Variant::INT && to_type == Variant::REAL) {
			p_to = p_to.operator int64_t();
		} else if (property_type == Variant::REAL && to_type == Variant::INT) {
			p_to = p_to.operator double();
		} else {
			ERR_FAIL_V_MSG(Ref<PropertyTweener>(), "Type mismatch between property and final value: " + Variant::get_type_name(property_type) + " and " + Variant::get_type_name(to_type));
		}
	}

	Ref<PropertyTweener> tweener = memnew(PropertyTweener(p_target, p_property, p_to, p_duration));
	append(tweener);
	return tweener;
}

Ref<IntervalTweener> SceneTreeTween::tween_interval(float p_time) {
	ERR_FAIL_COND_V_MSG(!valid, nullptr, "SceneTreeTween invalid. Either finished or created outside scene tree.");
	ERR_FAIL_COND_V_MSG(started, nullptr, "Can't append to a SceneTreeTween that has started. Use stop() first.");

	Ref<IntervalTweener> tweener = memnew(IntervalTweener(p_time));
	append(tweener);
	return tweener;
}

Ref<CallbackTweener> SceneTreeTween::tween_callback(Object *p_target, const StringName &p_method, const Vector<Variant> &p_binds) {
	ERR_FAIL_NULL_V(p_target, nullptr);
	ERR_FAIL_COND_V_MSG(!valid, nullptr, "SceneTreeTween invalid. Either finished or created outside scene tree.");
	ERR_FAIL_COND_V_MSG(started, nullptr, "Can't append to a SceneTreeTween that has started. Use stop() first.");

	Ref<CallbackTweener> tweener = memnew(CallbackTweener(p_target, p_method, p_binds));
	append(tweener);
	return tweener;
}

Ref<MethodTweener> SceneTreeTween::tween_method(Object *p_target, const StringName &p_method, const Variant &p_from, const Variant &p_to, float p_duration, const Vector<Variant> &p_binds) {
	ERR_FAIL_NULL_V(p_target, nullptr);
	ERR_FAIL_COND_V_MSG(!valid, nullptr, "SceneTreeTween invalid. Either finished or created outside scene tree.");
	ERR_FAIL_COND_V_MSG(started, nullptr, "Can't append to a SceneTreeTween that has started. Use stop() first.");

	Ref<MethodTweener> tweener = memnew(MethodTweener(p_target, p_method, p_from, p_to, p_duration, p_binds));
	append(tweener);
	return tweener;
}

Ref<CallbackTweener> SceneTreeTween::_tween_callback_bind(Object *p_target, const StringName &p_method, const Array &p_binds) {
	return tween_callback(p_target, p_method, _array_to_vector(p_binds));
}

Ref<MethodTweener> SceneTreeTween::_tween_method_bind(Object *p_target, const StringName &p_method, const Variant &p_from, const Variant &p_to, float p_duration, const Array &p_binds) {
	return tween_method(p_target, p_method, p_from, p_to, p_duration, _array_to_vector(p_binds));
}

void SceneTreeTween::append(Ref<Tweener> p_tweener) {
	p_tweener->set_tween(this);

	if (parallel_enabled) {
		current_step = MAX(current_step, 0);
	} else {
		current_step++;
	}
	parallel_enabled = default_parallel;

	tweeners.resize(current_step + 1);
	tweeners[current_step].push_back(p_tweener);
}

// --- SceneTreeTween: running ---

void SceneTreeTween::start_tweeners() {
	if (tweeners.empty()) {
		dead = true;
		ERR_FAIL_MSG("SceneTreeTween without commands, aborting");
	}
	// A start may run script code that changes the steps: re-check each time.
	const int step_index = current_step;
	for (uint32_t i = 0; step_index >= 0 && uint32_t(step_index) < tweeners.size() && i < tweeners[step_index].size(); i++) {
		Ref<Tweener> tweener = tweeners[step_index][i];
		tweener->start();
	}
}

bool SceneTreeTween::_step_tweeners(float p_time, float &r_left) {
	bool active = false;
	r_left = p_time;
	// Signal handlers run inside the tweeners' steps and may stop the tween
	// and append to it: the walk re-checks the step list and holds each
	// tweener while it runs.
	const int step_index = current_step;
	for (uint32_t i = 0; step_index >= 0 && uint32_t(step_index) < tweeners.size() && i < tweeners[step_index].size(); i++) {
		Ref<Tweener> tweener = tweeners[step_index][i];
		float time = p_time;
		active = tweener->step(time) || active;
		r_left = MIN(time, r_left);
	}
	return active;
}

bool SceneTreeTween::step(float p_delta) {
	if (dead) {
		return false;
	}
	if (!running) {
		return true;
	}
	if (is_bound) {
		Node *node = Object::cast_to<Node>(ObjectDB::get_instance(bound_node));
		if (!node) {
			return false;
		}
		if (!node->is_inside_tree()) {
			return true;
		}
	}

	if (!started) {
		ERR_FAIL_COND_V_MSG(tweeners.empty(), false, "SceneTreeTween started, but has no Tweeners.");
		loops_done = 0;
		total_time = 0;
		current_step = 0;
		start_tweeners();
		started = true;
	} else if (tweeners.empty()) {
		return false; // Cleared after it started: nothing left to run.
	}

	const float scaled = p_delta * speed_scale;
	total_time += scaled;
	if (!(scaled > 0) || !running) {
		return true;
	}

	float remaining = scaled;
	// The time the current loop began with. A loop of an endless tween that
	// leaves as much time as it was given has consumed nothing, and would
	// repeat for ever: the second such loop in one call ends the tween.
	float loop_start = scaled;
	bool repeat_guard = false;
	while (true) {
		float left;
		const bool active = _step_tweeners(remaining, left);
		if (!active) {
			emit_signal("step_finished", current_step);
			current_step++;
			if (current_step >= int(tweeners.size())) {
				loops_done++;
				if (loops_done == loops) {
					running = false;
					dead = true;
					emit_signal("finished");
					return true;
				}
				emit_signal("loop_finished", loops_done);
				current_step = 0;
				start_tweeners();
				if (loops <= 0) {
					if (!(left < loop_start) || _approx_equal(left, loop_start)) {
						if (repeat_guard) {
							ERR_FAIL_V_MSG(false, "Infinite loop detected. Check set_loops() description for more info.");
						}
						repeat_guard = true;
					}
					loop_start = left;
				}
			} else {
				start_tweeners();
			}
		}
		if (!(left > 0)) {
			return true;
		}
		remaining = left;
		if (!running) {
			return true;
		}
	}
}

bool SceneTreeTween::custom_step(float p_delta) {
	const bool was_running = running;
	running = true;
	const bool ret = step(p_delta);
	running = running && was_running;
	return ret;
}

bool SceneTreeTween::can_process(bool p_tree_paused) const {
	if (is_bound && pause_mode == TWEEN_PAUSE_BOUND) {
		Node *node = get_bound_node();
		if (node) {
			if (!node->is_inside_tree()) {
				return false;
			}
			return node->can_process();
		}
	}
	return !p_tree_paused || pause_mode == TWEEN_PAUSE_PROCESS;
}

Node *SceneTreeTween::get_bound_node() const {
	if (!is_bound) {
		return nullptr;
	}
	return Object::cast_to<Node>(ObjectDB::get_instance(bound_node));
}

// --- SceneTreeTween: state ---

void SceneTreeTween::stop() {
	started = false;
	running = false;
	dead = false;
	total_time = 0;
}

void SceneTreeTween::pause() {
	running = false;
}

void SceneTreeTween::play() {
	ERR_FAIL_COND_MSG(!valid, "SceneTreeTween invalid. Either finished or created outside scene tree.");
	ERR_FAIL_COND_MSG(dead, "Can't play finished SceneTreeTween, use stop() first to reset its state.");
	running = true;
}

void SceneTreeTween::kill() {
	running = false;
	dead = true;
}

// Breaks the tween's and its tweeners' references to each other.
void SceneTreeTween::clear() {
	valid = false;
	for (uint32_t i = 0; i < tweeners.size(); i++) {
		for (uint32_t j = 0; j < tweeners[i].size(); j++) {
			tweeners[i][j]->clear_tween();
		}
	}
	tweeners.clear();
}

Ref<SceneTreeTween> SceneTreeTween::bind_node(Node *p_node) {
	ERR_FAIL_NULL_V(p_node, this);
	bound_node = p_node->get_instance_id();
	is_bound = true;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::set_process_mode(Tween::TweenProcessMode p_mode) {
	process_mode = p_mode;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::set_pause_mode(TweenPauseMode p_mode) {
	pause_mode = p_mode;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::set_parallel(bool p_parallel) {
	default_parallel = p_parallel;
	parallel_enabled = p_parallel;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::set_loops(int p_loops) {
	loops = p_loops;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::set_speed_scale(float p_speed) {
	speed_scale = p_speed;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::set_trans(Tween::TransitionType p_trans) {
	default_transition = p_trans;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::set_ease(Tween::EaseType p_ease) {
	default_ease = p_ease;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::parallel() {
	parallel_enabled = true;
	return this;
}

Ref<SceneTreeTween> SceneTreeTween::chain() {
	parallel_enabled = false;
	return this;
}

// --- SceneTreeTween: values ---

Variant SceneTreeTween::interpolate_variant(Variant p_initial_val, Variant p_delta_val, float p_time, float p_duration, Tween::TransitionType p_trans, Tween::EaseType p_ease) {
	ERR_FAIL_INDEX_V(p_trans, Tween::TRANS_COUNT, Variant());
	ERR_FAIL_INDEX_V(p_ease, Tween::EASE_COUNT, Variant());
	return Tween::interpolate_components(p_initial_val, p_delta_val, p_time, p_duration, p_trans, p_ease);
}

Variant SceneTreeTween::_interpolate_value_bind(Variant p_initial_val, Variant p_delta_val, float p_time, float p_duration, Tween::TransitionType p_trans, Tween::EaseType p_ease) const {
	return interpolate_variant(p_initial_val, p_delta_val, p_time, p_duration, p_trans, p_ease);
}

Variant SceneTreeTween::calculate_delta_value(Variant p_intial_val, Variant p_final_val) {
	ERR_FAIL_COND_V_MSG(p_intial_val.get_type() != p_final_val.get_type(), p_intial_val, "Type mismatch between initial and final value: " + Variant::get_type_name(p_intial_val.get_type()) + " and " + Variant::get_type_name(p_final_val.get_type()));

	switch (p_intial_val.get_type()) {
		case Variant::BOOL:
			return int64_t(p_final_val) - int64_t(p_intial_val);
		case Variant::RECT2:
		case Variant::TRANSFORM2D:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM: {
			// These have no subtraction of their own.
			Variant delta;
			Tween::_calc_delta_val(p_intial_val, p_final_val, delta);
			return delta;
		}
		default:
			return Variant::evaluate(Variant::OP_SUBTRACT, p_final_val, p_intial_val);
	}
}

void SceneTreeTween::_bind_methods() {
	ClassDB::bind_method(D_METHOD("tween_property", "object", "property", "final_val", "duration"), &SceneTreeTween::tween_property);
	ClassDB::bind_method(D_METHOD("tween_interval", "time"), &SceneTreeTween::tween_interval);
	ClassDB::bind_method(D_METHOD("tween_callback", "object", "method", "binds"), &SceneTreeTween::_tween_callback_bind, DEFVAL(Array()));
	ClassDB::bind_method(D_METHOD("tween_method", "object", "method", "from", "to", "duration", "binds"), &SceneTreeTween::_tween_method_bind, DEFVAL(Array()));

	ClassDB::bind_method(D_METHOD("custom_step", "delta"), &SceneTreeTween::custom_step);
	ClassDB::bind_method(D_METHOD("stop"), &SceneTreeTween::stop);
	ClassDB::bind_method(D_METHOD("pause"), &SceneTreeTween::pause);
	ClassDB::bind_method(D_METHOD("play"), &SceneTreeTween::play);
	ClassDB::bind_method(D_METHOD("kill"), &SceneTreeTween::kill);
	ClassDB::bind_method(D_METHOD("get_total_elapsed_time"), &SceneTreeTween::get_total_time);

	ClassDB::bind_method(D_METHOD("is_running"), &SceneTreeTween::is_running);
	ClassDB::bind_method(D_METHOD("is_valid"), &SceneTreeTween::is_valid);
	ClassDB::bind_method(D_METHOD("bind_node", "node"), &SceneTreeTween::bind_node);
	ClassDB::bind_method(D_METHOD("set_process_mode", "mode"), &SceneTreeTween::set_process_mode);
	ClassDB::bind_method(D_METHOD("set_pause_mode", "mode"), &SceneTreeTween::set_pause_mode);
	ClassDB::bind_method(D_METHOD("set_parallel", "parallel"), &SceneTreeTween::set_parallel, DEFVAL(true));
	ClassDB::bind_method(D_METHOD("set_loops", "loops"), &SceneTreeTween::set_loops, DEFVAL(0));
	ClassDB::bind_method(D_METHOD("set_speed_scale", "speed"), &SceneTreeTween::set_speed_scale);
	ClassDB::bind_method(D_METHOD("set_trans", "trans"), &SceneTreeTween::set_trans);
	ClassDB::bind_method(D_METHOD("set_ease", "ease"), &SceneTreeTween::set_ease);
	ClassDB::bind_method(D_METHOD("parallel"), &SceneTreeTween::parallel);
	ClassDB::bind_method(D_METHOD("chain"), &SceneTreeTween::chain);

	ClassDB::bind_method(D_METHOD("interpolate_value", "initial_value", "delta_value", "elapsed_time", "duration", "trans_type", "ease_type"), &SceneTreeTween::_interpolate_value_bind);

	ADD_SIGNAL(MethodInfo("step_finished", PropertyInfo(Variant::INT, "idx")));
	ADD_SIGNAL(MethodInfo("loop_finished", PropertyInfo(Variant::INT, "loop_count")));
	ADD_SIGNAL(MethodInfo("finished"));

	BIND_ENUM_CONSTANT(TWEEN_PAUSE_BOUND);
	BIND_ENUM_CONSTANT(TWEEN_PAUSE_STOP);
	BIND_ENUM_CONSTANT(TWEEN_PAUSE_PROCESS);
}

SceneTreeTween::SceneTreeTween(bool p_valid)
    : valid(p_valid) {}

SceneTreeTween::~SceneTreeTween() {}

// --- PropertyTweener ---

Ref<PropertyTweener> PropertyTweener::from(Variant p_value) {
	initial_val = p_value;
	capture_at_start = false;
	return this;
}

Ref<PropertyTweener> PropertyTweener::from_current() {
	capture_at_start = false;
	return this;
}

Ref<PropertyTweener> PropertyTweener::as_relative() {
	relative = true;
	return this;
}

Ref<PropertyTweener> PropertyTweener::set_trans(Tween::TransitionType p_trans) {
	trans_type = p_trans;
	return this;
}

Ref<PropertyTweener> PropertyTweener::set_ease(Tween::EaseType p_ease) {
	ease_type = p_ease;
	return this;
}

Ref<PropertyTweener> PropertyTweener::set_delay(float p_delay) {
	delay = p_delay;
	return this;
}

void PropertyTweener::set_tween(Ref<SceneTreeTween> p_tween) {
	Tweener::set_tween(p_tween);
	_take_tween_easing(trans_type, ease_type);
}

void PropertyTweener::start() {
	elapsed_time = 0;
	finished = false;

	Object *target_instance = ObjectDB::get_instance(target);
	if (!target_instance) {
		WARN_PRINT("Target object freed before starting, aborting Tweener.");
		return;
	}
	if (capture_at_start) {
		initial_val = target_instance->get_indexed(property);
	}
	if (relative) {
		final_val = Variant::evaluate(Variant::OP_ADD, initial_val, given_final_val);
	}
	delta_val = SceneTreeTween::calculate_delta_value(initial_val, final_val);
}

bool PropertyTweener::step(float &r_delta) {
	if (finished) {
		return false;
	}
	Object *target_instance = ObjectDB::get_instance(target);
	if (!target_instance) {
		return false;
	}
	elapsed_time += r_delta;

	const float wait = _not_negative(delay);
	if (elapsed_time < wait) {
		r_delta = 0;
		return true;
	}
	const float length = _not_negative(duration);
	const float time = elapsed_time - wait;
	if (time < length) {
		target_instance->set_indexed(property, SceneTreeTween::interpolate_variant(initial_val, delta_val, time, length, trans_type, ease_type));
		r_delta = 0;
		return true;
	}
	target_instance->set_indexed(property, final_val);
	finished = true;
	r_delta = time - length;
	emit_signal("finished");
	return false;
}

void PropertyTweener::_bind_methods() {
	ClassDB::bind_method(D_METHOD("from", "value"), &PropertyTweener::from);
	ClassDB::bind_method(D_METHOD("from_current"), &PropertyTweener::from_current);
	ClassDB::bind_method(D_METHOD("as_relative"), &PropertyTweener::as_relative);
	ClassDB::bind_method(D_METHOD("set_trans", "trans"), &PropertyTweener::set_trans);
	ClassDB::bind_method(D_METHOD("set_ease", "ease"), &PropertyTweener::set_ease);
	ClassDB::bind_method(D_METHOD("set_delay", "delay"), &PropertyTweener::set_delay);
}

PropertyTweener::PropertyTweener(Object *p_target, const NodePath &p_property, const Variant &p_to, float p_duration)
    : target(p_target->get_instance_id()),
      property(p_property.get_as_property_path().get_subnames()),
      given_final_val(p_to),
      final_val(p_to),
      duration(p_duration) {
	initial_val = p_target->get_indexed(property);
}

PropertyTweener::PropertyTweener() {
	ERR_FAIL_MSG("Can't create empty PropertyTweener. Use get_tree().tween_property() or tween_property() instead.");
}

// --- IntervalTweener ---

void IntervalTweener::start() {
	elapsed_time = 0;
	finished = false;
}

bool IntervalTweener::step(float &r_delta) {
	if (finished) {
		return false;
	}
	elapsed_time += r_delta;
	const float wait = _not_negative(time);
	if (elapsed_time < wait) {
		r_delta = 0;
		return true;
	}
	finished = true;
	r_delta = elapsed_time - wait;
	emit_signal("finished");
	return false;
}

IntervalTweener::IntervalTweener(float p_time)
    : time(p_time) {}

IntervalTweener::IntervalTweener() {
	ERR_FAIL_MSG("Can't create empty IntervalTweener. Use get_tree().tween_interval() instead.");
}

// --- CallbackTweener ---

Ref<CallbackTweener> CallbackTweener::set_delay(float p_delay) {
	delay = p_delay;
	return this;
}

void CallbackTweener::start() {
	elapsed_time = 0;
	finished = false;
}

bool CallbackTweener::step(float &r_delta) {
	if (finished) {
		return false;
	}
	Object *target_instance = ObjectDB::get_instance(target);
	if (!target_instance) {
		return false;
	}
	elapsed_time += r_delta;
	const float wait = _not_negative(delay);
	if (!(elapsed_time >= wait)) {
		r_delta = 0;
		return true;
	}

	const String error = _call_with_binds(target_instance, method, nullptr, binds);
	if (!error.empty()) {
		ERR_FAIL_V_MSG(false, "Error calling method from CallbackTweener: " + error);
	}
	finished = true;
	r_delta = elapsed_time - wait;
	emit_signal("finished");
	return false;
}

void CallbackTweener::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_delay", "delay"), &CallbackTweener::set_delay);
}

CallbackTweener::CallbackTweener(Object *p_target, const StringName &p_method, const Vector<Variant> &p_binds)
    : target(p_target->get_instance_id()),
      method(p_method),
      binds(p_binds) {}

CallbackTweener::CallbackTweener() {
	ERR_FAIL_MSG("Can't create empty CallbackTweener. Use get_tree().tween_callback() instead.");
}

// --- MethodTweener ---

Ref<MethodTweener> MethodTweener::set_trans(Tween::TransitionType p_trans) {
	trans_type = p_trans;
	return this;
}

Ref<MethodTweener> MethodTweener::set_ease(Tween::EaseType p_ease) {
	ease_type = p_ease;
	return this;
}

Ref<MethodTweener> MethodTweener::set_delay(float p_delay) {
	delay = p_delay;
	return this;
}

void MethodTweener::set_tween(Ref<SceneTreeTween> p_tween) {
	Tweener::set_tween(p_tween);
	_take_tween_easing(trans_type, ease_type);
}

void MethodTweener::start() {
	elapsed_time = 0;
	finished = false;
}

bool MethodTweener::step(float &r_delta) {
	if (finished) {
		return false;
	}
	Object *target_instance = ObjectDB::get_instance(target);
	if (!target_instance) {
		return false;
	}
	elapsed_time += r_delta;
	const float wait = _not_negative(delay);
	if (elapsed_time < wait) {
		r_delta = 0;
		return true;
	}
	const float length = _not_negative(duration);
	const float time = elapsed_time - wait;
	const Variant current = time < length ? SceneTreeTween::interpolate_variant(initial_val, delta_val, time, length, trans_type, ease_type) : final_val;

	const String error = _call_with_binds(target_instance, method, &current, binds);
	if (!error.empty()) {
		ERR_FAIL_V_MSG(false, "Error calling method from MethodTweener: " + error);
	}
	if (time < length) {
		r_delta = 0;
		return true;
	}
	finished = true;
	r_delta = time - length;
	emit_signal("finished");
	return false;
}

void MethodTweener::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_delay", "delay"), &MethodTweener::set_delay);
	ClassDB::bind_method(D_METHOD("set_trans", "trans"), &MethodTweener::set_trans);
	ClassDB::bind_method(D_METHOD("set_ease", "ease"), &MethodTweener::set_ease);
}

MethodTweener::MethodTweener(Object *p_target, const StringName &p_method, const Variant &p_from, const Variant &p_to, float p_duration, const Vector<Variant> &p_binds)
    : duration(p_duration),
      initial_val(p_from),
      delta_val(SceneTreeTween::calculate_delta_value(p_from, p_to)),
      final_val(p_to),
      target(p_target->get_instance_id()),
      method(p_method),
      binds(p_binds) {}

MethodTweener::MethodTweener() {
	ERR_FAIL_MSG("Can't create empty MethodTweener. Use get_tree().tween_method() instead.");
}
