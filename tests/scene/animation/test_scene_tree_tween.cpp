#include "tests/scene/animation/tween_fixture.h"

// Tweens run by a real SceneTree stepped in-process: steps, parallels,
// loops, time flow, signals, pause and process modes, and lifetime.

typedef std::vector<std::string> Log;

class SceneTreeTweenTest : public TweenFixture {
protected:
	Ref<SceneTreeTween> tween() {
		Ref<SceneTreeTween> t = tree->create_tween();
		listener.listen(t);
		return t;
	}
	Ref<IntervalTweener> interval(const Ref<SceneTreeTween> &p_tween, float p_time, const char *p_tag) {
		Ref<IntervalTweener> t = p_tween->tween_interval(p_time);
		listener.listen(t, p_tag);
		return t;
	}
};

TEST_F(SceneTreeTweenTest, StepsRunInSequenceAndSideBySide) {
	// set_parallel(true): one step of three.
	Ref<SceneTreeTween> t = tween()->set_parallel(true);
	interval(t, 1, "a");
	interval(t, 1, "b");
	interval(t, 1, "c");
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "a finished", "b finished", "c finished", "step_finished 0", "finished" }));

	// set_parallel(true), one, chain(), two: a step of one, then one of two.
	t = tween()->set_parallel(true);
	interval(t, 1, "a");
	t->chain();
	interval(t, 1, "b");
	interval(t, 1, "c");
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "a finished", "step_finished 0" }));
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "b finished", "c finished", "step_finished 1", "finished" }));

	// parallel() joins only the next tweener to the last step.
	t = tween();
	interval(t, 1, "a");
	t->parallel();
	interval(t, 1, "b");
	interval(t, 1, "c");
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "a finished", "b finished", "step_finished 0" }));
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "c finished", "step_finished 1", "finished" }));
}

TEST_F(SceneTreeTweenTest, LeftOverTimeFlowsIntoTheNextStep) {
	Ref<SceneTreeTween> t = tween()->set_parallel(true);
	interval(t, 1, "short");
	interval(t, 2, "long");
	t->chain();
	Ref<IntervalTweener> next = interval(t, 1, "next");

	EXPECT_TRUE(t->custom_step(1.5));
	EXPECT_EQ(take_log(), Log{ "short finished" });
	// The long one ends with 0.5 s left, which step 1 receives.
	EXPECT_TRUE(t->custom_step(1.0));
	EXPECT_EQ(take_log(), (Log{ "long finished", "step_finished 0" }));
	EXPECT_TRUE(t->custom_step(0.5));
	EXPECT_EQ(take_log(), (Log{ "next finished", "step_finished 1", "finished" }));
	EXPECT_FLOAT_EQ(t->get_total_time(), 3.0f);
}

TEST_F(SceneTreeTweenTest, TimelessStepsAllCompleteInOneFrame) {
	Ref<SceneTreeTween> t = tween();
	t->tween_callback(target, "ping");
	interval(t, 0, "zero");
	t->tween_callback(target, "ping");
	tree->idle(0.016);
	EXPECT_EQ(take_log(), (Log{ "ping", "step_finished 0", "zero finished", "step_finished 1", "ping", "step_finished 2", "finished" }));
	EXPECT_FALSE(t->is_running());
	// Dead: dropped at the next pass, and cleared.
	EXPECT_EQ(tween_count(), 1);
	tree->idle(0.016);
	EXPECT_EQ(tween_count(), 0);
	EXPECT_FALSE(t->is_valid());
}

TEST_F(SceneTreeTweenTest, LoopsSignalEachLoopButTheLast) {
	Ref<SceneTreeTween> t = tween()->set_loops(3);
	interval(t, 1, "i");
	tree->idle(2.5); // Two loops and half a third: the time flows on.
	EXPECT_EQ(take_log(), (Log{ "i finished", "step_finished 0", "loop_finished 1", "i finished", "step_finished 0", "loop_finished 2" }));
	tree->idle(0.5);
	EXPECT_EQ(take_log(), (Log{ "i finished", "step_finished 0", "finished" }));
}

TEST_F(SceneTreeTweenTest, EndlessLoopThatTakesNoTimeIsStopped) {
	Ref<SceneTreeTween> t = tween()->set_loops(0);
	t->tween_callback(target, "ping");
	ErrorCapture errors;
	tree->idle(0.016);
	EXPECT_EQ(take_log(), (Log{ "ping", "step_finished 0", "loop_finished 1", "ping", "step_finished 0", "loop_finished 2" }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: false");
	EXPECT_EQ(errors.last().message, "Infinite loop detected. Check set_loops() description for more info.");
	EXPECT_EQ(tween_count(), 0);
	EXPECT_FALSE(t->is_valid());
}

TEST_F(SceneTreeTweenTest, EndlessLoopsThatTakeTimeRunOn) {
	Ref<SceneTreeTween> t = tween()->set_loops(-1);
	t->tween_interval(0.001f);
	ErrorCapture errors;
	tree->idle(1.0);
	tree->idle(1.0);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(tween_count(), 1);
	EXPECT_TRUE(t->is_running());
}

TEST_F(SceneTreeTweenTest, NegativeTimesCannotRunWithoutEnd) {
	// A negative interval would hand back more time than it got: it counts
	// as none, so the endless tween ends by the loop guard.
	Ref<SceneTreeTween> t = tween()->set_loops(0);
	t->tween_interval(-1);
	ErrorCapture errors;
	tree->idle(0.5);
	EXPECT_EQ(take_log(), (Log{ "step_finished 0", "loop_finished 1", "step_finished 0", "loop_finished 2" }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Infinite loop detected. Check set_loops() description for more info.");
	EXPECT_EQ(tween_count(), 0);
}

TEST_F(SceneTreeTweenTest, SpeedScaleAndTotalTime) {
	Ref<SceneTreeTween> t = tween()->set_speed_scale(2);
	interval(t, 1, "i");
	tree->idle(0.5);
	EXPECT_EQ(take_log(), (Log{ "i finished", "step_finished 0", "finished" }));
	EXPECT_FLOAT_EQ(t->get_total_time(), 1.0f);

	// A zero scale stops all progress; the total still adds nothing.
	Ref<SceneTreeTween> frozen = tween()->set_speed_scale(0);
	interval(frozen, 0.1f, "f");
	tree->idle(1);
	EXPECT_TRUE(take_log().empty());
	EXPECT_TRUE(frozen->is_running());
}

TEST_F(SceneTreeTweenTest, PauseCustomStepAndPlay) {
	Ref<SceneTreeTween> t = tween();
	interval(t, 1, "i");
	t->pause();
	tree->idle(2);
	EXPECT_TRUE(take_log().empty());
	EXPECT_EQ(tween_count(), 1); // Paused tweens stay in the list.
	EXPECT_TRUE(t->custom_step(0.5));
	EXPECT_FALSE(t->is_running());
	EXPECT_FLOAT_EQ(t->get_total_time(), 0.5f);
	t->play();
	tree->idle(0.5);
	EXPECT_EQ(take_log(), (Log{ "i finished", "step_finished 0", "finished" }));
}

TEST_F(SceneTreeTweenTest, KillStopsEverythingAndTheTreeDropsIt) {
	Ref<SceneTreeTween> t = tween();
	interval(t, 1, "i");
	tree->idle(0.5);
	t->kill();
	tree->idle(1);
	EXPECT_TRUE(take_log().empty());
	EXPECT_EQ(tween_count(), 0);
	EXPECT_FALSE(t->is_valid());
	// Cleared: a step finds nothing to run, and nothing can be added.
	ErrorCapture errors;
	EXPECT_FALSE(t->custom_step(1));
	EXPECT_TRUE(t->tween_interval(1).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "SceneTreeTween invalid. Either finished or created outside scene tree.");
}

TEST_F(SceneTreeTweenTest, StopFromFinishedKeepsTheTweenForPlay) {
	Ref<SceneTreeTween> t = tween();
	interval(t, 1, "i");
	listener.hook = [&](const std::string &p_line) {
		if (p_line == "finished") {
			t->stop();
		}
	};
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "i finished", "step_finished 0", "finished" }));
	tree->idle(1);
	EXPECT_EQ(tween_count(), 1);
	EXPECT_FLOAT_EQ(t->get_total_time(), 0.0f);
	listener.hook = nullptr;
	t->play();
	tree->idle(0.25f);
	EXPECT_FLOAT_EQ(t->get_total_time(), 0.25f); // Restarted from step 0.
	tree->idle(0.75f);
	EXPECT_EQ(take_log(), (Log{ "i finished", "step_finished 0", "finished" }));
}

TEST_F(SceneTreeTweenTest, PlayIsRefusedOnFinishedAndInvalidTweens) {
	Ref<SceneTreeTween> t = tween();
	t->tween_interval(0);
	tree->idle(0.1);
	ErrorCapture errors;
	t->play();
	EXPECT_FALSE(t->is_running());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"dead\" is true.");
	EXPECT_EQ(errors.last().message, "Can't play finished SceneTreeTween, use stop() first to reset its state.");

	// Made by a script's constructor: not valid, in no tree's list.
	errors.clear();
	Ref<SceneTreeTween> loose = Object::cast_to<SceneTreeTween>(ClassDB::instance("SceneTreeTween"));
	ASSERT_TRUE(loose.is_valid());
	EXPECT_FALSE(loose->is_valid());
	loose->play();
	EXPECT_TRUE(loose->tween_callback(target, "ping").is_null());
	EXPECT_FALSE(loose->custom_step(1));
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Condition \"!valid\" is true.", "SceneTreeTween invalid. Either finished or created outside scene tree." },
	                             { "Condition \"!valid\" is true. Returned: nullptr", "SceneTreeTween invalid. Either finished or created outside scene tree." },
	                             { "Condition \"tweeners.empty()\" is true. Returned: false", "SceneTreeTween started, but has no Tweeners." },
	                         }));
}

TEST_F(SceneTreeTweenTest, FactoriesRefuseOnceStartedAndWithoutTarget) {
	Ref<SceneTreeTween> t = tween();
	ErrorCapture errors;
	EXPECT_TRUE(t->tween_callback(nullptr, "ping").is_null());
	EXPECT_TRUE(t->tween_property(nullptr, NodePath("value"), 1.0, 1).is_null());
	EXPECT_TRUE(t->tween_method(nullptr, "take", 0, 1, 1).is_null());
	EXPECT_EQ(lines(errors), ErrorLines(3, { "Parameter \"p_target\" is null.", "" }));

	// A zero step starts step 0 without advancing it.
	errors.clear();
	t->tween_callback(target, "ping")->set_delay(1);
	EXPECT_TRUE(t->custom_step(0));
	EXPECT_TRUE(take_log().empty());
	EXPECT_TRUE(t->tween_interval(1).is_null());
	EXPECT_TRUE(t->tween_property(target, NodePath("value"), 1.0, 1).is_null());
	EXPECT_TRUE(t->tween_callback(target, "ping").is_null());
	EXPECT_TRUE(t->tween_method(target, "take", 0, 1, 1).is_null());
	EXPECT_EQ(lines(errors), ErrorLines(4, { "Condition \"started\" is true. Returned: nullptr", "Can't append to a SceneTreeTween that has started. Use stop() first." }));
}

TEST_F(SceneTreeTweenTest, EmptyTweenIsDroppedAtItsFirstPass) {
	Ref<SceneTreeTween> t = tween();
	ErrorCapture errors;
	tree->idle(0.1);
	EXPECT_EQ(tween_count(), 0);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"tweeners.empty()\" is true. Returned: false", "SceneTreeTween started, but has no Tweeners." } }));
}

TEST_F(SceneTreeTweenTest, ProcessModesPickThePass) {
	Ref<SceneTreeTween> idle = tween();
	interval(idle, 1, "idle");
	Ref<SceneTreeTween> physics = tween()->set_process_mode(Tween::TWEEN_PROCESS_PHYSICS);
	interval(physics, 1, "physics");
	tree->iteration(0.5);
	tree->iteration(0.5);
	EXPECT_EQ(take_log(), (Log{ "physics finished", "step_finished 0", "finished" }));
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "idle finished", "step_finished 0", "finished" }));
	// Both listed until the pass that drops them.
	EXPECT_EQ(tween_count(), 2);
	tree->iteration(0.5);
	tree->idle(0.5);
	EXPECT_EQ(tween_count(), 0);
}

TEST_F(SceneTreeTweenTest, TreePauseAndTweenPauseModes) {
	Ref<SceneTreeTween> stop = tween()->set_pause_mode(SceneTreeTween::TWEEN_PAUSE_STOP);
	interval(stop, 1, "stop");
	Ref<SceneTreeTween> process = tween()->set_pause_mode(SceneTreeTween::TWEEN_PAUSE_PROCESS);
	interval(process, 1, "process");
	// Bound, and the node does not process in pause.
	Ref<SceneTreeTween> bound = target->create_tween();
	listener.listen(bound);
	interval(bound, 1, "bound");
	tree->set_pause(true);
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "process finished", "step_finished 0", "finished" }));
	EXPECT_EQ(tree->get_processed_tweens().size(), 3);
	// The node made to process in pause takes its tween along.
	target->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "bound finished", "step_finished 0", "finished" }));
	tree->set_pause(false);
	tree->idle(1);
	EXPECT_EQ(take_log(), (Log{ "stop finished", "step_finished 0", "finished" }));
}

TEST_F(SceneTreeTweenTest, BoundNodeOutsideTheTreeSuspendsAndFreedDrops) {
	Ref<SceneTreeTween> t = target->create_tween();
	listener.listen(t);
	interval(t, 1, "i");
	tree->idle(0.5);
	root()->remove_child(target);
	tree->idle(5);
	EXPECT_TRUE(take_log().empty());
	EXPECT_EQ(tween_count(), 1);
	EXPECT_TRUE(t->custom_step(5)); // Nor by hand.
	root()->add_child(target);
	tree->idle(0.5);
	EXPECT_EQ(take_log(), (Log{ "i finished", "step_finished 0", "finished" }));

	// Freed mid-tween: dropped at the next pass, no signal.
	Ref<SceneTreeTween> u = target->create_tween();
	listener.listen(u);
	u->tween_property(target, NodePath("value"), 10.0, 1);
	tree->idle(0.5);
	target->queue_delete(); // Freed by the flush that comes before the tweens.
	target = nullptr;
	tree->idle(0.5);
	EXPECT_TRUE(take_log().empty());
	EXPECT_EQ(tween_count(), 0);
	EXPECT_FALSE(u->is_valid());
}

TEST_F(SceneTreeTweenTest, NodeTweenNeedsATree) {
	Node *loose = memnew(Node);
	ErrorCapture errors;
	EXPECT_TRUE(loose->create_tween().is_null());
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!data.tree\" is true. Returned: nullptr", "Can't create SceneTreeTween when not inside scene tree." } }));
	memdelete(loose);

	errors.clear();
	Ref<SceneTreeTween> t = tween();
	EXPECT_EQ(t->bind_node(nullptr), t);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Parameter \"p_node\" is null.", "" } }));
}

TEST_F(SceneTreeTweenTest, TweensMadeDuringAPassWaitForTheNext) {
	Ref<SceneTreeTween> later;
	Ref<SceneTreeTween> t = tween();
	interval(t, 0, "first");
	listener.hook = [&](const std::string &p_line) {
		if (p_line == "first finished") {
			later = tree->create_tween();
			listener.listen(later);
			interval(later, 0, "second");
		}
	};
	tree->idle(0.1);
	EXPECT_EQ(take_log(), (Log{ "first finished", "step_finished 0", "finished" }));
	listener.hook = nullptr;
	tree->idle(0.1);
	EXPECT_EQ(take_log(), (Log{ "second finished", "step_finished 0", "finished" }));
}

TEST_F(SceneTreeTweenTest, KillFromAHandlerEndsTheCallAfterThePass) {
	Ref<SceneTreeTween> t = tween()->set_parallel(true);
	interval(t, 0, "a");
	interval(t, 0, "b");
	t->chain();
	interval(t, 0, "c");
	listener.hook = [&](const std::string &p_line) {
		if (p_line == "a finished") {
			t->kill();
		}
	};
	tree->idle(0.1);
	// The pass ends and its step's signal still comes; the next step does not run.
	EXPECT_EQ(take_log(), (Log{ "a finished", "b finished", "step_finished 0" }));
	tree->idle(0.1);
	EXPECT_EQ(tween_count(), 0);
}

TEST_F(SceneTreeTweenTest, StopAndAppendFromAHandlerIsSafe) {
	Ref<SceneTreeTween> t = tween();
	interval(t, 0, "a");
	listener.hook = [&](const std::string &p_line) {
		if (p_line == "a finished") {
			t->stop();
			for (int i = 0; i < 20; i++) {
				t->parallel();
				t->tween_interval(0);
			}
		}
	};
	tree->idle(0.1);
	listener.hook = nullptr;
	EXPECT_FALSE(t->is_running());
	EXPECT_EQ(tween_count(), 1);
}

TEST_F(SceneTreeTweenTest, FinishClearsEveryTween) {
	Ref<SceneTreeTween> t = tween();
	t->tween_interval(1);
	tree->finish();
	EXPECT_FALSE(t->is_valid());
	EXPECT_EQ(tween_count(), 0);
	// The fixture finishes the tree again; that must stay harmless.
}
