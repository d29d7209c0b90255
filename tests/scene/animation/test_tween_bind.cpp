#include "tests/core/test_bindings.h"
#include "tests/scene/animation/tween_fixture.h"

// The script interface of the tree's tweens and their tweeners.

namespace {

using C = BoundMethod;

class TweenBindings : public TweenFixture {};

TEST_F(TweenBindings, MethodsInRegistrationOrder) {
	expect_bound_methods("SceneTreeTween", {
	                                           { "tween_property", { "object", "property", "final_val", "duration" }, {} },
	                                           { "tween_interval", { "time" }, {} },
	                                           { "tween_callback", { "object", "method", "binds" }, { Array() } },
	                                           { "tween_method", { "object", "method", "from", "to", "duration", "binds" }, { Array() } },
	                                           { "custom_step", { "delta" }, {} },
	                                           { "stop", {}, {} },
	                                           { "pause", {}, {} },
	                                           { "play", {}, {} },
	                                           { "kill", {}, {} },
	                                           { "get_total_elapsed_time", {}, {} },
	                                           { "is_running", {}, {} },
	                                           { "is_valid", {}, {} },
	                                           { "bind_node", { "node" }, {} },
	                                           { "set_process_mode", { "mode" }, {} },
	                                           { "set_pause_mode", { "mode" }, {} },
	                                           { "set_parallel", { "parallel" }, { true } },
	                                           { "set_loops", { "loops" }, { 0 } },
	                                           { "set_speed_scale", { "speed" }, {} },
	                                           { "set_trans", { "trans" }, {} },
	                                           { "set_ease", { "ease" }, {} },
	                                           { "parallel", {}, {} },
	                                           { "chain", {}, {} },
	                                           { "interpolate_value", { "initial_value", "delta_value", "elapsed_time", "duration", "trans_type", "ease_type" }, {} },
	                                       });
	expect_bound_methods("PropertyTweener", {
	                                            { "from", { "value" }, {} },
	                                            { "from_current", {}, {} },
	                                            { "as_relative", {}, {} },
	                                            { "set_trans", { "trans" }, {} },
	                                            { "set_ease", { "ease" }, {} },
	                                            { "set_delay", { "delay" }, {} },
	                                        });
	expect_bound_methods("IntervalTweener", {});
	expect_bound_methods("CallbackTweener", { { "set_delay", { "delay" }, {} } });
	expect_bound_methods("MethodTweener", {
	                                          { "set_delay", { "delay" }, {} },
	                                          { "set_trans", { "trans" }, {} },
	                                          { "set_ease", { "ease" }, {} },
	                                      });
}

TEST_F(TweenBindings, EnumerationsSignalsAndClasses) {
	struct Arg {
		const char *cls;
		const char *method;
		int index;
		const char *enum_name;
	};
	const Arg args[] = {
		{ "SceneTreeTween", "set_process_mode", 0, "Tween.TweenProcessMode" },
		{ "SceneTreeTween", "set_pause_mode", 0, "SceneTreeTween.TweenPauseMode" },
		{ "SceneTreeTween", "set_trans", 0, "Tween.TransitionType" },
		{ "SceneTreeTween", "interpolate_value", 5, "Tween.EaseType" },
		{ "PropertyTweener", "set_ease", 0, "Tween.EaseType" },
		{ "MethodTweener", "set_trans", 0, "Tween.TransitionType" },
	};
	for (const Arg &a : args) {
		MethodBind *bind = ClassDB::get_method(a.cls, a.method);
		ASSERT_NE(bind, nullptr) << a.method;
		const PropertyInfo info = bind->get_argument_info(a.index);
		EXPECT_EQ(info.type, Variant::INT) << a.method;
		EXPECT_EQ(u8(info.class_name), a.enum_name) << a.method;
	}
	// Setters hand the object itself back, typed as its class.
	EXPECT_EQ(u8(ClassDB::get_method("SceneTreeTween", "chain")->get_return_info().class_name), "SceneTreeTween");
	EXPECT_EQ(u8(ClassDB::get_method("SceneTreeTween", "tween_method")->get_return_info().class_name), "MethodTweener");
	EXPECT_EQ(u8(ClassDB::get_method("PropertyTweener", "from")->get_return_info().class_name), "PropertyTweener");

	const struct {
		const char *name;
		int value;
	} constants[] = { { "TWEEN_PAUSE_BOUND", 0 }, { "TWEEN_PAUSE_STOP", 1 }, { "TWEEN_PAUSE_PROCESS", 2 } };
	for (const auto &c : constants) {
		EXPECT_EQ(ClassDB::get_integer_constant("SceneTreeTween", c.name), c.value);
		EXPECT_EQ(u8(ClassDB::get_integer_constant_enum("SceneTreeTween", c.name)), "TweenPauseMode");
	}

	std::vector<std::string> signals;
	for (const char *cls : { "SceneTreeTween", "Tweener" }) {
		List<MethodInfo> list;
		ClassDB::get_signal_list(cls, &list, true);
		for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
			std::string line = std::string(cls) + " " + u8(E->get().name);
			for (int i = 0; i < E->get().arguments.size(); i++) {
				line += " " + u8(E->get().arguments[i].name);
			}
			signals.push_back(line);
		}
	}
	std::sort(signals.begin(), signals.end());
	EXPECT_EQ(signals, (std::vector<std::string>{ "SceneTreeTween finished", "SceneTreeTween loop_finished loop_count", "SceneTreeTween step_finished idx", "Tweener finished" }));

	EXPECT_TRUE(ClassDB::can_instance("SceneTreeTween"));
	EXPECT_FALSE(ClassDB::can_instance("Tweener"));
	EXPECT_EQ(u8(ClassDB::get_parent_class("MethodTweener")), "Tweener");
}

} // namespace
