#include "tests/scene/animation/tween_fixture.h"

// The four tweeners driven through tweens in a running tree.

typedef std::vector<std::string> Log;

class TweenersTest : public TweenFixture {
protected:
	Ref<SceneTreeTween> tween() { return tree->create_tween(); }
};

TEST_F(TweenersTest, PropertyMovesAlongItsCurveAndEndsExactly) {
	target->value = 2;
	Ref<SceneTreeTween> t = tween();
	Ref<PropertyTweener> p = t->tween_property(target, NodePath("value"), 5.0, 2);
	p->set_trans(Tween::TRANS_QUAD)->set_ease(Tween::EASE_IN);
	listener.listen(p, "p");
	const float expected[] = { 2.0675f, 2.75f, 4.1675f }; // t = 0.3, 1, 1.7.
	const float steps[] = { 0.3f, 0.7f, 0.7f };
	for (int i = 0; i < 3; i++) {
		tree->idle(steps[i]);
		EXPECT_NEAR(target->value, expected[i], 1e-5);
	}
	tree->idle(0.4f);
	EXPECT_EQ(target->value, 5.0f);
	EXPECT_EQ(take_log(), Log{ "p finished" });
}

TEST_F(TweenersTest, DefaultsComeFromTheTweenWhenAppended) {
	target->value = 0;
	Ref<SceneTreeTween> t = tween()->set_trans(Tween::TRANS_QUAD)->set_ease(Tween::EASE_IN);
	Ref<PropertyTweener> p = t->tween_property(target, NodePath("value"), 1.0, 1);
	t->set_trans(Tween::TRANS_LINEAR); // Too late for p.
	tree->idle(0.5);
	EXPECT_NEAR(target->value, 0.25f, 1e-6);

	// The tweener's own setting wins over the tween's default.
	target->value = 0;
	Ref<SceneTreeTween> u = tween()->set_trans(Tween::TRANS_QUAD)->set_ease(Tween::EASE_IN);
	u->tween_property(target, NodePath("count"), 100, 1)->set_trans(Tween::TRANS_LINEAR);
	tree->idle(0.5);
	EXPECT_EQ(target->count, 50);
}

TEST_F(TweenersTest, EndValueTypeFollowsTheProperty) {
	Ref<SceneTreeTween> t = tween();
	target->count = 0;
	// A real end on an int property is truncated; an int end on a real
	// property becomes a real.
	t->tween_property(target, NodePath("count"), 7.9, 0);
	t->tween_property(target, NodePath("value"), 3, 0);
	tree->idle(0.1);
	EXPECT_EQ(target->count, 7);
	EXPECT_EQ(target->value, 3.0f);

	ErrorCapture errors;
	Ref<SceneTreeTween> u = tween();
	EXPECT_TRUE(u->tween_property(target, NodePath("value"), "far", 1).is_null());
	EXPECT_TRUE(u->tween_property(target, NodePath("missing"), 1.0, 1).is_null());
	EXPECT_EQ(lines(errors), (ErrorLines{
	                             { "Method failed. Returning: Ref<PropertyTweener>()", "Type mismatch between property and final value: float and String" },
	                             { "Method failed. Returning: Ref<PropertyTweener>()", "Type mismatch between property and final value: Nil and float" },
	                         }));
	// Nothing was appended: the tween is dropped as empty.
	tree->idle(0.1);
	EXPECT_EQ(tween_count(), 0);
}

TEST_F(TweenersTest, StartValueIsCapturedAtStartUnlessGiven) {
	struct Case {
		const char *name;
		std::function<void(const Ref<PropertyTweener> &)> configure;
		float at_half;
	};
	const Case cases[] = {
		{ "captured", [](const Ref<PropertyTweener> &) {}, 7.5f },
		{ "from_current", [](const Ref<PropertyTweener> &p) { p->from_current(); }, 5.0f },
		{ "from", [](const Ref<PropertyTweener> &p) { p->from(2.0); }, 6.0f },
	};
	for (const Case &c : cases) {
		target->value = 0; // When the tweener is made ...
		Ref<SceneTreeTween> t = tween();
		c.configure(t->tween_property(target, NodePath("value"), 10.0, 1));
		target->value = 5; // ... and when it starts.
		tree->idle(0.5);
		EXPECT_NEAR(target->value, c.at_half, 1e-5) << c.name;
		t->kill();
	}
}

TEST_F(TweenersTest, RelativeAddsItsOffsetOnEveryLoop) {
	target->value = 5;
	Ref<SceneTreeTween> t = tween()->set_loops(2);
	t->tween_property(target, NodePath("value"), 10.0, 1)->as_relative();
	tree->idle(1);
	EXPECT_EQ(target->value, 15.0f);
	tree->idle(1);
	EXPECT_EQ(target->value, 25.0f);

	target->value = 5;
	Ref<SceneTreeTween> u = tween();
	u->tween_property(target, NodePath("value"), 10.0, 1)->as_relative()->from(2.0);
	tree->idle(1);
	EXPECT_EQ(target->value, 12.0f);
}

TEST_F(TweenersTest, SubPropertyMovesOneComponent) {
	target->position = Vector2(1, 7);
	Ref<SceneTreeTween> t = tween();
	t->tween_property(target, NodePath("position:x"), 11.0, 1);
	tree->idle(0.5);
	EXPECT_EQ(target->position, Vector2(6, 7));
	tree->idle(0.5);
	EXPECT_EQ(target->position, Vector2(11, 7));
}

TEST_F(TweenersTest, DelayThenInterpolationThenLeftOverTime) {
	target->value = 0;
	Ref<SceneTreeTween> t = tween();
	t->tween_property(target, NodePath("value"), 1.0, 1)->set_delay(0.5);
	Ref<IntervalTweener> after = t->tween_interval(10);
	listener.listen(after, "after");
	tree->idle(0.25);
	EXPECT_EQ(target->value, 0.0f); // Waiting.
	tree->idle(0.75);
	EXPECT_NEAR(target->value, 0.5f, 1e-6);
	tree->idle(1.0); // Ends with 0.5 s left, which the interval receives.
	EXPECT_EQ(target->value, 1.0f);
	tree->idle(9.25);
	EXPECT_TRUE(take_log().empty());
	tree->idle(0.25);
	EXPECT_EQ(take_log(), Log{ "after finished" });
}

TEST_F(TweenersTest, MethodTweenerCallsOnEveryStepAfterItsDelay) {
	Ref<SceneTreeTween> t = tween();
	t->tween_method(target, "take", 0, 10, 1)->set_delay(0.5);
	Vector<Variant> binds;
	binds.push_back("a");
	binds.push_back(2);
	t->tween_method(target, "take3", Vector2(), Vector2(4, 4), 1, binds);
	tree->idle(0.25);
	tree->idle(0.5);
	tree->idle(0.5);
	tree->idle(0.75);
	tree->idle(0.5);
	EXPECT_EQ(take_log(), (Log{ "take 2", "take 7", "take 10", "take3 (2, 2) a 2", "take3 (4, 4) a 2" }));
}

TEST_F(TweenersTest, CallbackRunsOncePerLoopWithItsBinds) {
	Ref<SceneTreeTween> t = tween()->set_loops(2);
	Vector<Variant> binds;
	binds.push_back(1);
	binds.push_back("b");
	t->tween_callback(target, "ping2", binds)->set_delay(0.5);
	tree->idle(0.25);
	EXPECT_TRUE(take_log().empty());
	tree->idle(0.25);
	EXPECT_EQ(take_log(), Log{ "ping2 1 b" });
	tree->idle(0.5);
	EXPECT_EQ(take_log(), Log{ "ping2 1 b" });
}

TEST_F(TweenersTest, FailingCallsAreReportedOnEveryStepAndNeverFinish) {
	Ref<SceneTreeTween> t = tween()->set_parallel(true);
	Ref<CallbackTweener> c = t->tween_callback(target, "no_such_method");
	listener.listen(c, "c");
	Ref<MethodTweener> m = t->tween_method(target, "take3", 0.0, 1.0, 1);
	listener.listen(m, "m");
	t->tween_interval(1); // Keeps the step current.
	ErrorCapture errors;
	tree->idle(0.5);
	tree->idle(0.25);
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.records[0].error, "Method failed. Returning: false");
	EXPECT_EQ(errors.records[0].message, "Error calling method from CallbackTweener: 'TweenTarget::no_such_method': Method not found.");
	EXPECT_EQ(errors.records[1].message, "Error calling method from MethodTweener: 'TweenTarget::take3': Method expected 3 arguments, but called with 1.");
	EXPECT_EQ(errors.records[2].message, errors.records[0].message);
	EXPECT_EQ(errors.records[3].message, errors.records[1].message);
	EXPECT_TRUE(take_log().empty());
}

TEST_F(TweenersTest, FreedTargetStopsTheTweenerSilentlyAndWarnsAtTheNextStart) {
	TweenTarget *other = memnew(TweenTarget);
	root()->add_child(other);
	Ref<SceneTreeTween> t = tween()->set_loops(2);
	t->set_parallel(true);
	Ref<PropertyTweener> p = t->tween_property(other, NodePath("value"), 1.0, 1);
	listener.listen(p, "p");
	t->tween_interval(1);
	tree->idle(0.5);
	other->queue_delete();
	ErrorCapture errors;
	tree->idle(0.5); // Loop 1 ends with the interval; p never finished.
	EXPECT_TRUE(take_log().empty());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().error, "Target object freed before starting, aborting Tweener.");
}

TEST_F(TweenersTest, EmptyConstructorsAreRefused) {
	struct Case {
		const char *cls;
		const char *message;
	};
	const Case cases[] = {
		{ "PropertyTweener", "Can't create empty PropertyTweener. Use get_tree().tween_property() or tween_property() instead." },
		{ "IntervalTweener", "Can't create empty IntervalTweener. Use get_tree().tween_interval() instead." },
		{ "CallbackTweener", "Can't create empty CallbackTweener. Use get_tree().tween_callback() instead." },
		{ "MethodTweener", "Can't create empty MethodTweener. Use get_tree().tween_method() instead." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		Ref<Reference> made = Object::cast_to<Reference>(ClassDB::instance(c.cls));
		EXPECT_TRUE(made.is_valid());
		EXPECT_EQ(lines(errors), (ErrorLines{ { "Method failed.", c.message } })) << c.cls;
	}
}
