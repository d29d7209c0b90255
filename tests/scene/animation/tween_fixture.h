#ifndef TWEEN_FIXTURE_H
#define TWEEN_FIXTURE_H

// A running tree, a node with properties and methods for tweeners to drive,
// and a listener that logs the signals of tweens and tweeners to scene_log().

#include "scene/animation/scene_tree_tween.h"
#include "tests/scene/main/scene_tree_fixture.h"

#include <functional>

class TweenTarget : public Node {
	QNCLASS(TweenTarget, Node);

public:
	float value = 0;
	int64_t count = 0;
	Vector2 position;
	String label;

	void set_value(float p_value) { value = p_value; }
	float get_value() const { return value; }
	void set_count(int64_t p_count) { count = p_count; }
	int64_t get_count() const { return count; }
	void set_position(const Vector2 &p_position) { position = p_position; }
	Vector2 get_position() const { return position; }
	void set_label(const String &p_label) { label = p_label; }
	String get_label() const { return label; }

	// Method tweeners and callbacks log their calls.
	void take(const Variant &p_value) { scene_log().push_back("take " + text(p_value)); }
	void take3(const Variant &p_value, const Variant &p_a, const Variant &p_b) {
		scene_log().push_back("take3 " + text(p_value) + " " + text(p_a) + " " + text(p_b));
	}
	void ping() { scene_log().push_back("ping"); }
	void ping2(const Variant &p_a, const Variant &p_b) { scene_log().push_back("ping2 " + text(p_a) + " " + text(p_b)); }

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &TweenTarget::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &TweenTarget::get_value);
		ClassDB::bind_method(D_METHOD("set_count", "count"), &TweenTarget::set_count);
		ClassDB::bind_method(D_METHOD("get_count"), &TweenTarget::get_count);
		ClassDB::bind_method(D_METHOD("set_position", "position"), &TweenTarget::set_position);
		ClassDB::bind_method(D_METHOD("get_position"), &TweenTarget::get_position);
		ClassDB::bind_method(D_METHOD("set_label", "label"), &TweenTarget::set_label);
		ClassDB::bind_method(D_METHOD("get_label"), &TweenTarget::get_label);
		ClassDB::bind_method(D_METHOD("take", "value"), &TweenTarget::take);
		ClassDB::bind_method(D_METHOD("take3", "value", "a", "b"), &TweenTarget::take3);
		ClassDB::bind_method(D_METHOD("ping"), &TweenTarget::ping);
		ClassDB::bind_method(D_METHOD("ping2", "a", "b"), &TweenTarget::ping2);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "count"), "set_count", "get_count");
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
		ADD_PROPERTY(PropertyInfo(Variant::STRING, "label"), "set_label", "get_label");
	}
};

// Logs "step_finished <idx>", "loop_finished <n>", "finished" and, for a
// tweener, "<tag> finished"; `hook` runs inside each emission.
class TweenListener : public Object {
	QNCLASS(TweenListener, Object);

public:
	std::function<void(const std::string &)> hook;

	void _log(const std::string &p_line) {
		scene_log().push_back(p_line);
		if (hook) {
			hook(p_line);
		}
	}
	void on_step(int p_idx) { _log("step_finished " + std::to_string(p_idx)); }
	void on_loop(int p_count) { _log("loop_finished " + std::to_string(p_count)); }
	void on_finished() { _log("finished"); }
	void on_tweener(const String &p_tag) { _log(u8(p_tag) + " finished"); }

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_step", "idx"), &TweenListener::on_step);
		ClassDB::bind_method(D_METHOD("on_loop", "count"), &TweenListener::on_loop);
		ClassDB::bind_method(D_METHOD("on_finished"), &TweenListener::on_finished);
		ClassDB::bind_method(D_METHOD("on_tweener", "tag"), &TweenListener::on_tweener);
	}

	void listen(const Ref<SceneTreeTween> &p_tween) {
		p_tween->connect("step_finished", this, "on_step");
		p_tween->connect("loop_finished", this, "on_loop");
		p_tween->connect("finished", this, "on_finished");
	}
	void listen(const Ref<Tweener> &p_tweener, const char *p_tag) {
		Vector<Variant> binds;
		binds.push_back(String(p_tag));
		p_tweener->connect("finished", this, "on_tweener", binds);
	}
};

class TweenFixture : public TreeFixture {
	template <class T>
	static void _register() {
		const StringName name = T::get_class_static();
		if (!ClassDB::class_exists(name) || !ClassDB::is_class_exposed(name)) {
			ClassDB::register_class<T>();
		}
	}

protected:
	TweenListener listener;
	TweenTarget *target = nullptr;

	void SetUp() override {
		// Each on its own: a class is also entered when its first object is
		// made, which another test may have done.
		_register<TweenTarget>();
		_register<TweenListener>();
		_register<SceneTreeTween>();
		if (!ClassDB::class_exists("Tweener") || !ClassDB::is_class_exposed("Tweener")) {
			ClassDB::register_virtual_class<Tweener>();
		}
		_register<PropertyTweener>();
		_register<IntervalTweener>();
		_register<CallbackTweener>();
		_register<MethodTweener>();
		TreeFixture::SetUp();
		target = memnew(TweenTarget);
		target->set_name("Target");
		root()->add_child(target);
	}

	int tween_count() { return tree->get_processed_tweens().size(); }
};

#endif // TWEEN_FIXTURE_H
