#ifndef SCENE_TREE_TWEEN_H
#define SCENE_TREE_TWEEN_H

#include "core/local_vector.h"
#include "core/reference.h"
#include "scene/animation/tween.h"

class SceneTreeTween;

// One kind of step a SceneTreeTween runs. The tween and its tweeners hold
// counted references to each other until the tween is cleared.
class Tweener : public Reference {
	QNCLASS(Tweener, Reference);

protected:
	Ref<SceneTreeTween> tween;
	float elapsed_time = 0;
	bool finished = false;

	static void _bind_methods();
	// Easing left unset on the tweener (the COUNT values) comes from the
	// tween's defaults.
	void _take_tween_easing(Tween::TransitionType &r_trans, Tween::EaseType &r_ease) const;

public:
	virtual void set_tween(Ref<SceneTreeTween> p_tween);
	// Called whenever the tweener's step becomes current (every loop again).
	virtual void start() = 0;
	// r_delta: the time available in, the time not used out. True while the
	// tweener still runs (it then used all of r_delta).
	virtual bool step(float &r_delta) = 0;
	void clear_tween();

	~Tweener() override;
};

class PropertyTweener;
class IntervalTweener;
class CallbackTweener;
class MethodTweener;

// A sequence of steps, each a list of tweeners that run side by side, that
// the scene tree advances every idle frame or physics step until it is done.
class SceneTreeTween : public Reference {
	QNCLASS(SceneTreeTween, Reference);

public:
	enum TweenPauseMode : int {
		TWEEN_PAUSE_BOUND,
		TWEEN_PAUSE_STOP,
		TWEEN_PAUSE_PROCESS,
	};

private:
	Tween::TweenProcessMode process_mode = Tween::TWEEN_PROCESS_IDLE;
	TweenPauseMode pause_mode = TWEEN_PAUSE_BOUND;
	Tween::TransitionType default_transition = Tween::TRANS_LINEAR;
	Tween::EaseType default_ease = Tween::EASE_IN_OUT;
	ObjectID bound_node = 0;

	LocalVector<LocalVector<Ref<Tweener>>> tweeners;
	float total_time = 0;
	int current_step = -1;
	int loops = 1;
	int loops_done = 0;
	float speed_scale = 1;

	bool is_bound = false;
	bool started = false;
	bool running = true;
	bool dead = false;
	bool valid = false;
	bool default_parallel = false;
	bool parallel_enabled = false;

	Ref<CallbackTweener> _tween_callback_bind(Object *p_target, const StringName &p_method, const Array &p_binds);
	Ref<MethodTweener> _tween_method_bind(Object *p_target, const StringName &p_method, const Variant &p_from, const Variant &p_to, float p_duration, const Array &p_binds);
	// Steps every tweener of the current step once with p_time; r_left gets
	// the time left by the tweener that ended last. True while one runs.
	bool _step_tweeners(float p_time, float &r_left);
	Variant _interpolate_value_bind(Variant p_initial_val, Variant p_delta_val, float p_time, float p_duration, Tween::TransitionType p_trans, Tween::EaseType p_ease) const;

protected:
	static void _bind_methods();

public:
	Ref<PropertyTweener> tween_property(Object *p_target, const NodePath &p_property, Variant p_to, float p_duration);
	Ref<IntervalTweener> tween_interval(float p_time);
	Ref<CallbackTweener> tween_callback(Object *p_target, const StringName &p_method, const Vector<Variant> &p_binds = Vector<Variant>());
	Ref<MethodTweener> tween_method(Object *p_target, const StringName &p_method, const Variant &p_from, const Variant &p_to, float p_duration, const Vector<Variant> &p_binds = Vector<Variant>());
	void append(Ref<Tweener> p_tweener);

	bool custom_step(float p_delta);
	void stop();
	void pause();
	void play();
	void kill();

	bool is_running() const { return running; }
	bool is_valid() const { return valid; }
	void clear();

	Ref<SceneTreeTween> bind_node(Node *p_node);
	Ref<SceneTreeTween> set_process_mode(Tween::TweenProcessMode p_mode);
	Tween::TweenProcessMode get_process_mode() const { return process_mode; }
	Ref<SceneTreeTween> set_pause_mode(TweenPauseMode p_mode);
	TweenPauseMode get_pause_mode() const { return pause_mode; }

	Ref<SceneTreeTween> set_parallel(bool p_parallel);
	Ref<SceneTreeTween> set_loops(int p_loops);
	Ref<SceneTreeTween> set_speed_scale(float p_speed);
	Ref<SceneTreeTween> set_trans(Tween::TransitionType p_trans);
	Tween::TransitionType get_trans() const { return default_transition; }
	Ref<SceneTreeTween> set_ease(Tween::EaseType p_ease);
	Tween::EaseType get_ease() const { return default_ease; }

	Ref<SceneTreeTween> parallel();
	Ref<SceneTreeTween> chain();

	// Neither uses the tween's state: tweeners call them before they have one.
	static Variant interpolate_variant(Variant p_initial_val, Variant p_delta_val, float p_time, float p_duration, Tween::TransitionType p_trans, Tween::EaseType p_ease);
	static Variant calculate_delta_value(Variant p_intial_val, Variant p_final_val);

	bool step(float p_delta);
	bool can_process(bool p_tree_paused) const;
	Node *get_bound_node() const;
	float get_total_time() const { return total_time; }

	void start_tweeners();

	// Scripts get an invalid tween: only the scene tree makes valid ones.
	SceneTreeTween(bool p_valid = false);
	~SceneTreeTween() override;
};

class PropertyTweener : public Tweener {
	QNCLASS(PropertyTweener, Tweener);

	ObjectID target = 0;
	Vector<StringName> property;
	Variant initial_val;
	Variant given_final_val;
	Variant final_val;
	Variant delta_val;
	float duration = 0;
	Tween::TransitionType trans_type = Tween::TRANS_COUNT; // Not chosen yet.
	Tween::EaseType ease_type = Tween::EASE_COUNT;         // Not chosen yet.
	float delay = 0;
	bool capture_at_start = true;
	bool relative = false;

protected:
	static void _bind_methods();

public:
	Ref<PropertyTweener> from(Variant p_value);
	Ref<PropertyTweener> from_current();
	Ref<PropertyTweener> as_relative();
	Ref<PropertyTweener> set_trans(Tween::TransitionType p_trans);
	Ref<PropertyTweener> set_ease(Tween::EaseType p_ease);
	Ref<PropertyTweener> set_delay(float p_delay);

	void set_tween(Ref<SceneTreeTween> p_tween) override;
	void start() override;
	bool step(float &r_delta) override;

	PropertyTweener(Object *p_target, const NodePath &p_property, const Variant &p_to, float p_duration);
	PropertyTweener();
};

class IntervalTweener : public Tweener {
	QNCLASS(IntervalTweener, Tweener);

	float time = 0;

public:
	void start() override;
	bool step(float &r_delta) override;

	IntervalTweener(float p_time);
	IntervalTweener();
};

class CallbackTweener : public Tweener {
	QNCLASS(CallbackTweener, Tweener);

	ObjectID target = 0;
	StringName method;
	Vector<Variant> binds;
	float delay = 0;

protected:
	static void _bind_methods();

public:
	Ref<CallbackTweener> set_delay(float p_delay);

	void start() override;
	bool step(float &r_delta) override;

	CallbackTweener(Object *p_target, const StringName &p_method, const Vector<Variant> &p_binds);
	CallbackTweener();
};

class MethodTweener : public Tweener {
	QNCLASS(MethodTweener, Tweener);

	float duration = 0;
	float delay = 0;
	Tween::TransitionType trans_type = Tween::TRANS_COUNT;
	Tween::EaseType ease_type = Tween::EASE_COUNT;
	Variant initial_val;
	Variant delta_val;
	Variant final_val;
	ObjectID target = 0;
	StringName method;
	Vector<Variant> binds;

protected:
	static void _bind_methods();

public:
	Ref<MethodTweener> set_trans(Tween::TransitionType p_trans);
	Ref<MethodTweener> set_ease(Tween::EaseType p_ease);
	Ref<MethodTweener> set_delay(float p_delay);

	void set_tween(Ref<SceneTreeTween> p_tween) override;
	void start() override;
	bool step(float &r_delta) override;

	MethodTweener(Object *p_target, const StringName &p_method, const Variant &p_from, const Variant &p_to, float p_duration, const Vector<Variant> &p_binds);
	MethodTweener();
};

VARIANT_ENUM_CAST(SceneTreeTween::TweenPauseMode);

#endif // SCENE_TREE_TWEEN_H
