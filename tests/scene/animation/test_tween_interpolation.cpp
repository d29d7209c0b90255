#include "tests/scene/animation/tween_fixture.h"

#include <cmath>

// The curves, the per-type interpolation and the deltas both tween systems
// share. Expected values come from the equations evaluated in double
// precision, independently of the engine.

namespace {

struct CurveCase {
	Tween::TransitionType trans;
	Tween::EaseType ease;
	float at[5]; // At t = 0, 0.3, 1, 1.7 and 2 of a duration of 2.
};

// From 2 by 3 over 2 seconds.
const CurveCase curve_cases[] = {
	{ Tween::TRANS_LINEAR, Tween::EASE_IN, { 2.0f, 2.45f, 3.5f, 4.55f, 5.0f } },
	{ Tween::TRANS_LINEAR, Tween::EASE_OUT, { 2.0f, 2.45f, 3.5f, 4.55f, 5.0f } },
	{ Tween::TRANS_LINEAR, Tween::EASE_IN_OUT, { 2.0f, 2.45f, 3.5f, 4.55f, 5.0f } },
	{ Tween::TRANS_LINEAR, Tween::EASE_OUT_IN, { 2.0f, 2.45f, 3.5f, 4.55f, 5.0f } },
	{ Tween::TRANS_SINE, Tween::EASE_IN, { 2.0f, 2.08289024f, 2.87867966f, 4.29966391f, 5.0f } },
	{ Tween::TRANS_SINE, Tween::EASE_OUT, { 2.0f, 2.70033609f, 4.12132034f, 4.91710976f, 5.0f } },
	{ Tween::TRANS_SINE, Tween::EASE_IN_OUT, { 2.0f, 2.16349021f, 3.5f, 4.83650979f, 5.0f } },
	{ Tween::TRANS_SINE, Tween::EASE_OUT_IN, { 2.0f, 2.68098575f, 3.5f, 4.31901425f, 5.0f } },
	{ Tween::TRANS_QUINT, Tween::EASE_IN, { 2.0f, 2.00022781f, 2.09375f, 3.33111594f, 5.0f } },
	{ Tween::TRANS_QUINT, Tween::EASE_OUT, { 2.0f, 3.66888406f, 4.90625f, 4.99977219f, 5.0f } },
	{ Tween::TRANS_QUINT, Tween::EASE_IN_OUT, { 2.0f, 2.003645f, 3.5f, 4.996355f, 5.0f } },
	{ Tween::TRANS_QUINT, Tween::EASE_OUT_IN, { 2.0f, 3.247895f, 3.5f, 3.752105f, 5.0f } },
	{ Tween::TRANS_QUART, Tween::EASE_IN, { 2.0f, 2.00151875f, 2.1875f, 3.56601875f, 5.0f } },
	{ Tween::TRANS_QUART, Tween::EASE_OUT, { 2.0f, 3.43398125f, 4.8125f, 4.99848125f, 5.0f } },
	{ Tween::TRANS_QUART, Tween::EASE_IN_OUT, { 2.0f, 2.01215f, 3.5f, 4.98785f, 5.0f } },
	{ Tween::TRANS_QUART, Tween::EASE_OUT_IN, { 2.0f, 3.13985f, 3.5f, 3.86015f, 5.0f } },
	{ Tween::TRANS_QUAD, Tween::EASE_IN, { 2.0f, 2.0675f, 2.75f, 4.1675f, 5.0f } },
	{ Tween::TRANS_QUAD, Tween::EASE_OUT, { 2.0f, 2.8325f, 4.25f, 4.9325f, 5.0f } },
	{ Tween::TRANS_QUAD, Tween::EASE_IN_OUT, { 2.0f, 2.135f, 3.5f, 4.865f, 5.0f } },
	{ Tween::TRANS_QUAD, Tween::EASE_OUT_IN, { 2.0f, 2.765f, 3.5f, 4.235f, 5.0f } },
	{ Tween::TRANS_EXPO, Tween::EASE_IN, { 2.0f, 2.00528641f, 2.09075f, 3.05766017f, 4.997f } },
	{ Tween::TRANS_EXPO, Tween::EASE_OUT, { 2.0f, 3.94127917f, 4.90915625f, 4.99470531f, 5.0f } },
	{ Tween::TRANS_EXPO, Tween::EASE_IN_OUT, { 2.0f, 2.01021875f, 3.50075f, 4.98977539f, 5.0f } },
	{ Tween::TRANS_EXPO, Tween::EASE_OUT_IN, { 2.0f, 3.3138125f, 3.5f, 3.686f, 4.9985f } },
	{ Tween::TRANS_ELASTIC, Tween::EASE_IN, { 2.0f, 2.0041432f, 1.953125f, 0.939339828f, 5.0f } },
	{ Tween::TRANS_ELASTIC, Tween::EASE_OUT, { 2.0f, 6.06066017f, 5.046875f, 4.9958568f, 5.0f } },
	{ Tween::TRANS_ELASTIC, Tween::EASE_IN_OUT, { 2.0f, 1.98898798f, 3.5f, 5.01101202f, 5.0f } },
	{ Tween::TRANS_ELASTIC, Tween::EASE_OUT_IN, { 2.0f, 3.3125f, 3.5f, 3.6875f, 5.0f } },
	{ Tween::TRANS_CUBIC, Tween::EASE_IN, { 2.0f, 2.010125f, 2.375f, 3.842375f, 5.0f } },
	{ Tween::TRANS_CUBIC, Tween::EASE_OUT, { 2.0f, 3.157625f, 4.625f, 4.989875f, 5.0f } },
	{ Tween::TRANS_CUBIC, Tween::EASE_IN_OUT, { 2.0f, 2.0405f, 3.5f, 4.9595f, 5.0f } },
	{ Tween::TRANS_CUBIC, Tween::EASE_OUT_IN, { 2.0f, 2.9855f, 3.5f, 4.0145f, 5.0f } },
	{ Tween::TRANS_CIRC, Tween::EASE_IN, { 2.0f, 2.03394201f, 2.40192379f, 3.41965194f, 5.0f } },
	{ Tween::TRANS_CIRC, Tween::EASE_OUT, { 2.0f, 3.58034806f, 4.59807621f, 4.96605799f, 5.0f } },
	{ Tween::TRANS_CIRC, Tween::EASE_IN_OUT, { 2.0f, 2.0690912f, 3.5f, 4.9309088f, 5.0f } },
	{ Tween::TRANS_CIRC, Tween::EASE_OUT_IN, { 2.0f, 3.07121426f, 3.5f, 3.92878574f, 5.0f } },
	{ Tween::TRANS_BOUNCE, Tween::EASE_IN, { 2.0f, 2.16453125f, 2.703125f, 4.48953125f, 5.0f } },
	{ Tween::TRANS_BOUNCE, Tween::EASE_OUT, { 2.0f, 2.51046875f, 4.296875f, 4.83546875f, 5.0f } },
	{ Tween::TRANS_BOUNCE, Tween::EASE_IN_OUT, { 2.0f, 2.1040625f, 3.5f, 4.8959375f, 5.0f } },
	{ Tween::TRANS_BOUNCE, Tween::EASE_OUT_IN, { 2.0f, 3.0209375f, 3.5f, 3.9790625f, 5.0f } },
	{ Tween::TRANS_BACK, Tween::EASE_IN, { 2.0f, 1.91249685f, 1.7369075f, 3.2891488f, 5.0f } },
	{ Tween::TRANS_BACK, Tween::EASE_OUT, { 2.0f, 3.7108512f, 5.2630925f, 5.08750315f, 5.0f } },
	{ Tween::TRANS_BACK, Tween::EASE_IN_OUT, { 2.0f, 1.79528105f, 3.5f, 5.20471895f, 5.0f } },
	{ Tween::TRANS_BACK, Tween::EASE_OUT_IN, { 2.0f, 3.36069839f, 3.5f, 3.63930161f, 5.0f } },
};

const float curve_times[5] = { 0, 0.3f, 1, 1.7f, 2 };

} // namespace

TEST(TweenCurves, EveryTransitionAndEaseFollowsItsEquation) {
	ASSERT_EQ(sizeof(curve_cases) / sizeof(curve_cases[0]), size_t(Tween::TRANS_COUNT * Tween::EASE_COUNT));
	for (const CurveCase &c : curve_cases) {
		for (int i = 0; i < 5; i++) {
			const float got = Tween::run_equation(c.trans, c.ease, curve_times[i], 2, 3, 2);
			EXPECT_NEAR(got, c.at[i], 2e-5f) << "transition " << c.trans << " ease " << c.ease << " t " << curve_times[i];
		}
	}
}

TEST(TweenCurves, ExactEndPointsAndOvershoots) {
	// Expo in stops 0.001 of the delta short; out and in-out meet their ends.
	EXPECT_EQ(Tween::run_equation(Tween::TRANS_EXPO, Tween::EASE_IN, 0, 1, 10, 1), 1.0f);
	EXPECT_NEAR(Tween::run_equation(Tween::TRANS_EXPO, Tween::EASE_IN, 1, 1, 10, 1), 10.99f, 1e-5);
	EXPECT_EQ(Tween::run_equation(Tween::TRANS_EXPO, Tween::EASE_OUT, 1, 1, 10, 1), 11.0f);
	EXPECT_EQ(Tween::run_equation(Tween::TRANS_EXPO, Tween::EASE_IN_OUT, 0, 1, 10, 1), 1.0f);
	EXPECT_EQ(Tween::run_equation(Tween::TRANS_EXPO, Tween::EASE_IN_OUT, 1, 1, 10, 1), 11.0f);
	// Back in dips below the start half way.
	EXPECT_NEAR(Tween::run_equation(Tween::TRANS_BACK, Tween::EASE_IN, 0.5f, 0, 1, 1), -0.0876975f, 1e-6);
	// Bounce out ends at b + c and never leaves [b, b + c].
	for (int i = 0; i <= 100; i++) {
		const float v = Tween::run_equation(Tween::TRANS_BOUNCE, Tween::EASE_OUT, i / 100.0f, 0, 1, 1);
		EXPECT_GE(v, 0.0f);
		EXPECT_LE(v, 1.0f + 1e-6f);
	}
	EXPECT_NEAR(Tween::run_equation(Tween::TRANS_BOUNCE, Tween::EASE_OUT, 1, 0, 1, 1), 1.0f, 1e-6);
	// Out-in at exactly half the duration takes the second half: b + c / 2.
	for (int t = 0; t < Tween::TRANS_COUNT; t++) {
		EXPECT_NEAR(Tween::run_equation(Tween::TransitionType(t), Tween::EASE_OUT_IN, 1, 4, 6, 2), 7.0f, 1e-6) << "transition " << t;
	}
	// A zero duration gives initial + delta with no curve at all.
	for (int t = 0; t < Tween::TRANS_COUNT; t++) {
		for (int e = 0; e < Tween::EASE_COUNT; e++) {
			EXPECT_EQ(Tween::run_equation(Tween::TransitionType(t), Tween::EaseType(e), 0, 1, 2, 0), 3.0f);
		}
	}
}

TEST(TweenInterpolation, EveryInterpolableTypeMovesComponentWise) {
	struct Case {
		Variant initial;
		Variant delta;
		float time;
		Variant expected;
	};
	const Case cases[] = {
		// bool: true from 0.5 on.
		{ false, 1, 0.49f, false },
		{ false, 1, 0.5f, true },
		// int: truncated toward zero, so -5 and not -6.
		{ 0, 10, 0.55f, 5 },
		{ 0, -10, 0.55f, -5 },
		// A float delta on an int is truncated first: 0 + 1 * 0.5.
		{ 0, 1.9, 0.5f, 0 },
		{ 1.0, 2.0, 0.25f, 1.5 },
		{ Vector2(1, 2), Vector2(4, 8), 0.5f, Vector2(3, 6) },
		{ Rect2(0, 0, 2, 2), Rect2(2, 4, 6, 8), 0.5f, Rect2(1, 2, 5, 6) },
		{ Vector3(1, 1, 1), Vector3(2, 4, 6), 0.5f, Vector3(2, 3, 4) },
		{ Transform2D(1, 0, 0, 1, 0, 0), Transform2D(2, 2, 2, 2, 4, 6), 0.5f, Transform2D(2, 1, 1, 2, 2, 3) },
		// Not normalised: length about 0.707.
		{ Quat(0, 0, 0, 1), Quat(0, 0, 1, -1), 0.5f, Quat(0, 0, 0.5, 0.5) },
		{ AABB(Vector3(), Vector3(2, 2, 2)), AABB(Vector3(2, 4, 6), Vector3(2, 2, 2)), 0.5f, AABB(Vector3(1, 2, 3), Vector3(3, 3, 3)) },
		{ Basis(), Basis(2, 2, 2, 2, 2, 2, 2, 2, 2), 0.5f, Basis(2, 1, 1, 1, 2, 1, 1, 1, 2) },
		{ Transform(), Transform(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(2, 4, 6)), 0.5f, Transform(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(1, 2, 3)) },
		{ Color(0, 0, 0, 1), Color(2, 1, 1, 0), 0.5f, Color(1, 0.5, 0.5, 1) },
		// Not interpolable: the initial value comes back.
		{ "text", "other", 0.5f, "text" },
		{ Plane(1, 0, 0, 2), Plane(0, 1, 0, 2), 0.5f, Plane(1, 0, 0, 2) },
	};
	for (const Case &c : cases) {
		const Variant got = SceneTreeTween::interpolate_variant(c.initial, c.delta, c.time, 1, Tween::TRANS_LINEAR, Tween::EASE_IN);
		EXPECT_EQ(got.get_type(), c.expected.get_type()) << text(c.initial);
		EXPECT_EQ(text(got), text(c.expected)) << text(c.initial);
	}
	// Duration 0 gives initial + delta for every type.
	EXPECT_EQ(SceneTreeTween::interpolate_variant(Vector2(1, 2), Vector2(3, 4), 0, 0, Tween::TRANS_ELASTIC, Tween::EASE_OUT), Variant(Vector2(4, 6)));
}

TEST(TweenInterpolation, OutOfRangeTransitionOrEaseGivesNil) {
	struct Case {
		int trans;
		int ease;
		const char *error;
	};
	const Case cases[] = {
		{ 11, 0, "Index p_trans = 11 is out of bounds (Tween::TRANS_COUNT = 11)." },
		{ -1, 0, "Index p_trans = -1 is out of bounds (Tween::TRANS_COUNT = 11)." },
		{ 0, 4, "Index p_ease = 4 is out of bounds (Tween::EASE_COUNT = 4)." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		const Variant got = SceneTreeTween::interpolate_variant(1.0, 1.0, 0.5f, 1, Tween::TransitionType(c.trans), Tween::EaseType(c.ease));
		EXPECT_EQ(got.get_type(), Variant::NIL);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.error);
	}
}

TEST(TweenInterpolation, DeltaValues) {
	ErrorCapture errors;
	// Bool gives an int; types without their own subtraction go by component.
	EXPECT_EQ(SceneTreeTween::calculate_delta_value(true, false), Variant(-1));
	EXPECT_EQ(SceneTreeTween::calculate_delta_value(true, false).get_type(), Variant::INT);
	EXPECT_EQ(SceneTreeTween::calculate_delta_value(Rect2(1, 1, 1, 1), Rect2(3, 4, 5, 6)), Variant(Rect2(2, 3, 4, 5)));
	EXPECT_EQ(SceneTreeTween::calculate_delta_value(Basis(), Basis(2, 0, 0, 0, 2, 0, 0, 0, 2)), Variant(Basis(1, 0, 0, 0, 1, 0, 0, 0, 1)));
	EXPECT_EQ(SceneTreeTween::calculate_delta_value(Vector2(1, 1), Vector2(4, 5)), Variant(Vector2(3, 4)));
	// Two strings have no subtraction: nil, and no message.
	EXPECT_EQ(SceneTreeTween::calculate_delta_value("a", "b").get_type(), Variant::NIL);
	EXPECT_EQ(errors.count(), 0u);

	// Different types: the initial value comes back, with the names of both.
	const Variant mismatch = SceneTreeTween::calculate_delta_value(1, 2.0);
	EXPECT_EQ(mismatch, Variant(1));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_intial_val.get_type() != p_final_val.get_type()\" is true. Returned: p_intial_val");
	EXPECT_EQ(errors.last().message, "Type mismatch between initial and final value: int and float");
}

TEST(TweenInterpolation, NodeDeltaConvertsTheFinalValueAndRefusesOtherTypes) {
	ErrorCapture errors;
	Variant delta = 7;
	EXPECT_TRUE(Tween::_calc_delta_val(true, false, delta));
	EXPECT_EQ(delta, Variant(-1));
	EXPECT_TRUE(Tween::_calc_delta_val(2, 5.9, delta)); // Final converted to int.
	EXPECT_EQ(delta, Variant(3));
	EXPECT_TRUE(Tween::_calc_delta_val(Color(0, 0, 0, 0), Color(1, 0.5, 0.25, 1), delta));
	EXPECT_EQ(delta, Variant(Color(1, 0.5, 0.25, 1)));
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_FALSE(Tween::_calc_delta_val("text", "more", delta));
	EXPECT_EQ(delta, Variant(Color(1, 0.5, 0.25, 1))); // Untouched.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Invalid parameter type. Supported types are: bool, int, float, Vector2, Rect2, Vector3, Transform2D, Quat, AABB, Basis, Transform, Color.");
}

// The entry operations of the interpolation node, on entries made by hand.
class TweenTestAccess {
public:
	typedef Tween::InterpolateData Data;

	static Data entry(int p_type, Object *p_object, const char *p_key, Object *p_target = nullptr, const char *p_target_key = "") {
		Data d;
		d.type = Tween::InterpolateType(p_type);
		d.id = p_object ? p_object->get_instance_id() : 0;
		d.key.push_back(p_key);
		if (p_target) {
			d.target_id = p_target->get_instance_id();
			d.target_key.push_back(p_target_key);
		}
		d.duration = 1;
		d.trans_type = Tween::TRANS_LINEAR;
		d.ease_type = Tween::EASE_IN;
		return d;
	}
	static Variant run(Tween *p_tween, Data &p_data) { return p_tween->_run_equation(p_data); }
	static Variant final_val(Tween *p_tween, const Data &p_data) { return p_tween->_get_final_val(p_data); }
	static bool apply(Tween *p_tween, Data &p_data, Variant p_value) { return p_tween->_apply_tween_value(p_data, p_value); }
	enum {
		INTERPOLATE_PROPERTY = Tween::INTERPOLATE_PROPERTY,
		INTERPOLATE_METHOD = Tween::INTERPOLATE_METHOD,
		FOLLOW_PROPERTY = Tween::FOLLOW_PROPERTY,
		TARGETING_PROPERTY = Tween::TARGETING_PROPERTY,
		INTERPOLATE_CALLBACK = Tween::INTERPOLATE_CALLBACK,
	};
};

typedef TweenTestAccess TA;

class TweenEntries : public ::testing::Test {
protected:
	Tween *tween = nullptr;
	TweenTarget *object = nullptr;
	TweenTarget *other = nullptr;

	void SetUp() override {
		tween = memnew(Tween);
		object = memnew(TweenTarget);
		other = memnew(TweenTarget);
		scene_log().clear();
	}
	void TearDown() override {
		memdelete(tween);
		memdelete(object);
		if (other) {
			memdelete(other);
		}
		scene_log().clear();
	}
};

TEST_F(TweenEntries, FollowAndTargetingReadTheirTargetLive) {
	// Follow: the end is the other's value now, an int taken as a float.
	other->count = 10;
	TA::Data follow = TA::entry(TA::FOLLOW_PROPERTY, object, "value", other, "count");
	follow.initial_val = 2.0;
	follow.elapsed = 0.5f;
	EXPECT_EQ(TA::final_val(tween, follow), Variant(10.0));
	EXPECT_EQ(TA::run(tween, follow), Variant(6.0));
	other->count = 4;
	EXPECT_EQ(TA::run(tween, follow), Variant(3.0));
	EXPECT_EQ(follow.delta_val, Variant(2.0)); // Holds the delta last used.

	// Targeting an int property: the int case, the float delta truncated.
	other->count = 1;
	TA::Data targeting = TA::entry(TA::TARGETING_PROPERTY, object, "count", other, "count");
	targeting.initial_val = 0;
	targeting.final_val = 10;
	targeting.elapsed = 0.5f;
	EXPECT_EQ(TA::run(tween, targeting), Variant(5)); // 1 + int(9.0) * 0.5, truncated.

	// The followed object freed: reported, and the entry moves with its own
	// initial value as the delta.
	memdelete(other);
	other = nullptr;
	ErrorCapture errors;
	EXPECT_EQ(TA::run(tween, follow), Variant(3.0)); // 2 + 2 * 0.5.
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"target == nullptr\" is true. Returned: p_data.initial_val");
}

TEST_F(TweenEntries, ApplyWritesPropertiesAndCallsMethods) {
	TA::Data property = TA::entry(TA::INTERPOLATE_PROPERTY, object, "value");
	EXPECT_TRUE(TA::apply(tween, property, 4.5));
	EXPECT_EQ(object->value, 4.5f);

	TA::Data method = TA::entry(TA::INTERPOLATE_METHOD, object, "take");
	EXPECT_TRUE(TA::apply(tween, method, 7));
	// Nil calls the method with no argument: "take" needs one.
	EXPECT_FALSE(TA::apply(tween, method, Variant()));
	TA::Data ping = TA::entry(TA::INTERPOLATE_METHOD, object, "ping");
	EXPECT_TRUE(TA::apply(tween, ping, Variant()));
	EXPECT_EQ(scene_log(), (std::vector<std::string>{ "take 7", "ping" }));

	TA::Data callback = TA::entry(TA::INTERPOLATE_CALLBACK, object, "ping");
	EXPECT_TRUE(TA::apply(tween, callback, 1));
	EXPECT_EQ(scene_log().size(), 2u);

	ErrorCapture errors;
	TA::Data gone = TA::entry(TA::INTERPOLATE_PROPERTY, nullptr, "value");
	EXPECT_FALSE(TA::apply(tween, gone, 1.0));
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"object == nullptr\" is true. Returned: false", "" } }));
}
