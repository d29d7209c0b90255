#include "core/translation.h"
#include "scene/main/timer.h"
#include "tests/scene/engine_test_access.h"
#include "tests/scene/main/scene_tree_fixture.h"

#include <cmath>
#include <functional>

namespace {

// Receives "timeout" and runs `hook` from inside the emission.
class TimeoutSink : public Object {
	QNCLASS(TimeoutSink, Object);

public:
	int hits = 0;
	std::function<void()> hook;

	static void _bind_methods() { ClassDB::bind_method(D_METHOD("hit"), &TimeoutSink::hit); }
	void hit() {
		hits++;
		if (hook) {
			hook();
		}
	}
};

class TimersTest : public TreeFixture {
protected:
	TimeoutSink sink;

	void SetUp() override {
		if (!ClassDB::class_exists("TimeoutSink")) {
			ClassDB::register_class<TimeoutSink>();
		}
		TreeFixture::SetUp();
	}
	Ref<SceneTreeTimer> timer(float p_time, bool p_pause_process = true) {
		Ref<SceneTreeTimer> t = tree->create_timer(p_time, p_pause_process);
		t->connect("timeout", &sink, "hit");
		return t;
	}
	Timer *add_timer(float p_wait, Timer::TimerProcessMode p_mode = Timer::TIMER_PROCESS_IDLE) {
		Timer *t = memnew(Timer);
		t->set_wait_time(p_wait);
		t->set_timer_process_mode(p_mode);
		t->connect("timeout", &sink, "hit");
		root()->add_child(t);
		return t;
	}
};

// --- tree timers ---

TEST_F(TimersTest, TreeTimerCountsFrameStepsOnlyAndKeepsTheOvershoot) {
	Ref<SceneTreeTimer> t = timer(1.0);
	EXPECT_EQ(t->reference_get_count(), 2); // Ours and the tree's.
	tree->iteration(5.0);                   // Physics steps never count.
	EXPECT_FLOAT_EQ(t->get_time_left(), 1.0f);
	tree->idle(0.4);
	EXPECT_NEAR(t->get_time_left(), 0.6, 1e-6);
	tree->idle(0.4);
	EXPECT_EQ(sink.hits, 0);
	tree->idle(0.4);
	EXPECT_EQ(sink.hits, 1);
	EXPECT_NEAR(t->get_time_left(), -0.2, 1e-6);
	// Out of the tree's list for good: only our reference is left, and
	// setting the time again counts nothing.
	EXPECT_EQ(t->reference_get_count(), 1);
	t->set_time_left(0.1f);
	tree->idle(1);
	EXPECT_EQ(sink.hits, 1);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.1f);
}

TEST_F(TimersTest, ZeroTimerFiresAtTheNextPositiveStepOnly) {
	timer(0);
	tree->idle(0); // 0 - 0 is not below 0.
	EXPECT_EQ(sink.hits, 0);
	tree->idle(0.01f);
	EXPECT_EQ(sink.hits, 1);
}

TEST_F(TimersTest, PausedTreeStopsOnlyTimersThatDoNotProcessInPause) {
	Ref<SceneTreeTimer> stops = timer(1.0, false);
	Ref<SceneTreeTimer> runs = timer(1.0);
	tree->set_pause(true);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(stops->get_time_left(), 1.0f);
	EXPECT_FLOAT_EQ(runs->get_time_left(), 0.5f);
	tree->set_pause(false);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(stops->get_time_left(), 0.5f);
}

TEST_F(TimersTest, IgnoringTheTimeScaleCountsTheUnscaledFrameStep) {
	// Time scale 2: the tree is given 0.5 for a real step of 0.25.
	Ref<SceneTreeTimer> scaled = timer(1.0);
	Ref<SceneTreeTimer> real = timer(1.0);
	real->set_ignore_time_scale(true);
	EngineTestAccess::set_frame_step(Engine::get_singleton(), 0.25);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(scaled->get_time_left(), 0.5f);
	EXPECT_FLOAT_EQ(real->get_time_left(), 0.75f);
	EngineTestAccess::set_frame_step(Engine::get_singleton(), 0);
}

TEST_F(TimersTest, TimerMadeByATimeoutHandlerStartsAtTheNextStep) {
	Ref<SceneTreeTimer> made;
	timer(0);
	sink.hook = [&]() {
		if (made.is_null()) {
			made = tree->create_timer(0);
		}
	};
	tree->idle(0.1f);
	ASSERT_TRUE(made.is_valid());
	EXPECT_FLOAT_EQ(made->get_time_left(), 0);
	tree->idle(0.1f);
	EXPECT_FLOAT_EQ(made->get_time_left(), -0.1f);
}

TEST_F(TimersTest, FinishReleasesTheTimersConnections) {
	Ref<SceneTreeTimer> t = timer(1.0);
	tree->finish();
	EXPECT_EQ(t->reference_get_count(), 1);
	t->emit_signal("timeout");
	EXPECT_EQ(sink.hits, 0);
	memdelete(tree);
	tree = nullptr;
}

TEST_F(TimersTest, ScriptInterfaceOfTreeTimers) {
	Variant made = tree->call("create_timer", 2.0);
	Ref<SceneTreeTimer> t = Object::cast_to<SceneTreeTimer>(made.operator Object *());
	ASSERT_TRUE(t.is_valid());
	EXPECT_TRUE(t->is_pause_mode_process()); // The binding's default.
	EXPECT_FALSE(t->is_ignore_time_scale());
	t->set("time_left", 3.0);
	EXPECT_FLOAT_EQ(float(t->call("get_time_left")), 3.0f);
	EXPECT_TRUE(t->has_signal("timeout"));
	EXPECT_FALSE(ClassDB::has_method("SceneTreeTimer", "set_pause_mode_process"));
	EXPECT_FALSE(ClassDB::has_method("SceneTreeTimer", "set_ignore_time_scale"));
}

// --- the Timer node ---

TEST_F(TimersTest, FreshTimerState) {
	Timer t;
	EXPECT_TRUE(t.is_stopped());
	EXPECT_EQ(t.get_time_left(), 0);
	EXPECT_FLOAT_EQ(t.get_wait_time(), 1.0f);
	EXPECT_EQ(t.get_timer_process_mode(), Timer::TIMER_PROCESS_IDLE);
	EXPECT_FALSE(t.is_processing_internal());
}

TEST_F(TimersTest, OneShotStopsBeforeItsHandlerAndMayRestartThere) {
	Timer *t = add_timer(0.5);
	t->set_one_shot(true);
	bool stopped_in_handler = false;
	sink.hook = [&]() {
		stopped_in_handler = t->is_stopped() && t->get_time_left() == 0 && !t->is_processing_internal();
		if (sink.hits == 1) {
			t->start();
		}
	};
	t->start();
	tree->idle(0.25);
	tree->idle(0.25); // Exactly 0 is not a timeout.
	EXPECT_EQ(sink.hits, 0);
	tree->idle(0.25);
	EXPECT_EQ(sink.hits, 1);
	EXPECT_TRUE(stopped_in_handler);
	// Restarted from the handler with the full wait time.
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.5f);
	tree->idle(0.6);
	EXPECT_EQ(sink.hits, 2);
	EXPECT_TRUE(t->is_stopped());
	tree->idle(1);
	EXPECT_EQ(sink.hits, 2);
}

TEST_F(TimersTest, RepeatingTimerCarriesTheOvershootAndFallsBehindOncePerStep) {
	Timer *t = add_timer(1.0);
	t->start();
	tree->idle(1.25);
	EXPECT_EQ(sink.hits, 1);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.75f);

	// A period shorter than the step: one timeout per step, further behind
	// each time.
	const float step = 1.0f / 60;
	t->start(0.01f);
	sink.hits = 0;
	tree->idle(step);
	tree->idle(step);
	tree->idle(step);
	EXPECT_EQ(sink.hits, 3);
	EXPECT_TRUE(t->is_stopped()); // Remainder <= 0 while still running.
	EXPECT_TRUE(t->is_processing_internal());
}

TEST_F(TimersTest, PhysicsTimerCountsOnlyPhysicsStepsAndModeSwitchKeepsTimeLeft) {
	Timer *t = add_timer(1.0, Timer::TIMER_PROCESS_PHYSICS);
	t->start();
	EXPECT_TRUE(t->is_physics_processing_internal());
	EXPECT_FALSE(t->is_processing_internal());
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(t->get_time_left(), 1.0f);
	tree->iteration(0.25);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.75f);

	t->set_timer_process_mode(Timer::TIMER_PROCESS_IDLE);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.75f);
	EXPECT_FALSE(t->is_physics_processing_internal());
	tree->iteration(0.25);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.25f);

	// Switched while paused: only the mode is stored, unpausing counts in
	// the new kind of step.
	t->set_paused(true);
	t->set_timer_process_mode(Timer::TIMER_PROCESS_PHYSICS);
	EXPECT_FALSE(t->is_physics_processing_internal());
	EXPECT_FALSE(t->is_processing_internal());
	t->set_paused(false);
	EXPECT_TRUE(t->is_physics_processing_internal());
	tree->iteration(0.5);
	EXPECT_EQ(sink.hits, 1);
}

TEST_F(TimersTest, PausingFreezesTheCountdownBothWays) {
	Timer *t = add_timer(1.0);
	t->start();
	t->set_paused(true);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(t->get_time_left(), 1.0f);
	t->set_paused(false);

	// The tree's pause stops a timer that does not process in pause.
	tree->set_pause(true);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(t->get_time_left(), 1.0f);
	t->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->idle(0.5);
	EXPECT_FLOAT_EQ(t->get_time_left(), 0.5f);
	tree->set_pause(false);

	// Paused while stopped: start sets the time but leaves processing off.
	t->stop();
	t->set_paused(true);
	t->start();
	EXPECT_FALSE(t->is_processing_internal());
	EXPECT_FLOAT_EQ(t->get_time_left(), 1.0f);
	t->set_paused(false);
	EXPECT_TRUE(t->is_processing_internal());
}

TEST_F(TimersTest, StartArgumentsAndErrors) {
	ErrorCapture capture;
	Timer outside;
	outside.start(3);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().message, "Timer was not added to the SceneTree. Either add it or set autostart to true.");
	EXPECT_EQ(capture.last().error, "Condition \"!is_inside_tree()\" is true.");
	EXPECT_FLOAT_EQ(outside.get_wait_time(), 1.0f);
	EXPECT_TRUE(outside.is_stopped());

	Timer *t = add_timer(1.5);
	capture.clear();
	t->start(0);
	t->start(-5);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_FLOAT_EQ(t->get_wait_time(), 1.5f);
	t->start(2);
	EXPECT_FLOAT_EQ(t->get_wait_time(), 2.0f);
	EXPECT_FLOAT_EQ(t->get_time_left(), 2.0f);

	// A new wait time leaves the running period alone.
	t->set_wait_time(10);
	EXPECT_FLOAT_EQ(t->get_time_left(), 2.0f);
	t->set_wait_time(0);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().message, "Time should be greater than zero.");
	EXPECT_FLOAT_EQ(t->get_wait_time(), 10.0f);
}

TEST_F(TimersTest, AutostartRunsOnceAndStopClearsIt) {
	Timer *t = memnew(Timer);
	t->set_autostart(true);
	root()->add_child(t);
	EXPECT_FALSE(t->has_autostart());
	EXPECT_FALSE(t->is_stopped());
	EXPECT_TRUE(t->is_processing_internal());

	Timer *u = add_timer(1);
	u->set_autostart(true);
	u->stop();
	EXPECT_FALSE(u->has_autostart());
}

TEST_F(TimersTest, AutostartWaitsInsideTheEditedScene) {
	Engine::get_singleton()->set_editor_hint(true);
	Node *edited = memnew(Node);
	root()->add_child(edited);
	tree->set_edited_scene_root(edited);

	Timer *inside = memnew(Timer);
	inside->set_autostart(true);
	Timer *outside = memnew(Timer);
	outside->set_autostart(true);
	edited->add_child(inside);
	root()->add_child(outside);
	Engine::get_singleton()->set_editor_hint(false);

	EXPECT_TRUE(inside->has_autostart());
	EXPECT_TRUE(inside->is_stopped());
	EXPECT_FALSE(outside->has_autostart());
	EXPECT_FALSE(outside->is_stopped());
	EXPECT_FALSE(tree->is_node_being_edited(inside)); // Not the editor now.
	tree->set_edited_scene_root(nullptr);
}

TEST_F(TimersTest, ConfigurationWarningBelowTheThreshold) {
	const String text = TTR("Very low timer wait times (< 0.05 seconds) may behave in significantly different ways depending on the rendered or physics frame rate.\nConsider using a script's process loop instead of relying on a Timer for very low wait times.");
	Timer t;
	t.set_wait_time(0.0499f);
	EXPECT_EQ(t.get_configuration_warning(), text);
	t.set_wait_time(0.05f);
	EXPECT_EQ(t.get_configuration_warning(), String());
}

TEST_F(TimersTest, TimerScriptInterface) {
	List<PropertyInfo> props;
	ClassDB::get_property_list("Timer", &props, true);
	std::vector<std::string> got;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &p = E->get();
		got.push_back(u8(p.name) + " " + std::to_string(p.type) + " " + std::to_string(p.hint) + " " + u8(p.hint_string) + " " + std::to_string(p.usage));
	}
	const std::string def = std::to_string(PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(got, (std::vector<std::string>{
	                   "process_mode 2 " + std::to_string(PROPERTY_HINT_ENUM) + " Physics,Idle " + def,
	                   "wait_time 3 " + std::to_string(PROPERTY_HINT_EXP_RANGE) + " 0.001,4096,0.001,or_greater " + def,
	                   "one_shot 1 0  " + def,
	                   "autostart 1 0  " + def,
	                   "paused 1 0  0",
	                   "time_left 3 0  0",
	               }));
	EXPECT_EQ(ClassDB::get_integer_constant("Timer", "TIMER_PROCESS_PHYSICS"), 0);
	EXPECT_EQ(ClassDB::get_integer_constant("Timer", "TIMER_PROCESS_IDLE"), 1);
	EXPECT_TRUE(ClassDB::has_signal("Timer", "timeout"));
	MethodBind *start = ClassDB::get_method("Timer", "start");
	ASSERT_NE(start, nullptr);
	ASSERT_EQ(start->get_default_argument_count(), 1);
	EXPECT_EQ(float(start->get_default_arguments()[0]), -1.0f);
}

} // namespace
