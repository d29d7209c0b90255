#include "main/main_timer_sync.h"

#include "core/engine.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A frame timer driven by a synthetic clock.
struct TimerDriver {
	MainTimerSync timer;
	uint64_t now = 1000000;

	TimerDriver() { timer.init(now); }

	MainFrameTime frame(uint64_t p_elapsed_usec, int p_fixed_fps = -1, int p_ips = 60) {
		now += p_elapsed_usec;
		timer.set_cpu_ticks_usec(now);
		timer.set_fixed_fps(p_fixed_fps);
		return timer.advance(float(1.0 / p_ips), p_ips);
	}
};

// The smoother reads the OS's vsync and smoothing switches and the editor
// hint; each case sets them.
class DeltaSmootherTest : public ::testing::Test {
protected:
	TestOS os;
	Engine engine;
	MainTimerSync::DeltaSmoother smoother;

	void SetUp() override {
		os.set_use_vsync(true);
		os.set_delta_smoothing(true);
	}

	void feed(int p_count, int64_t p_delta) {
		for (int i = 0; i < p_count; i++) {
			smoother.smooth_delta(p_delta);
		}
	}
};

} // namespace

TEST(MainTimerSync, InitialHistoriesAreConsistent) {
	MainTimerSync timer;
	float min = -1, max = -1;
	EXPECT_EQ(timer.get_average_physics_steps(min, max), 12);
	// The last of eleven runs: 11 steps in 12 frames.
	EXPECT_FLOAT_EQ(min, 11.0f / 12.0f);
	EXPECT_FLOAT_EQ(max, 1.0f);
}

TEST(MainTimerSync, ClampIdle) {
	struct Case {
		float in, min, max, out;
	};
	const Case cases[] = {
		{ 0.5f, 1.0f, 2.0f, 1.0f },
		{ 3.0f, 1.0f, 2.0f, 2.0f },
		{ 1.5f, 1.0f, 2.0f, 1.5f },
		// The lower bound wins when the bounds cross.
		{ 0.5f, 2.0f, 1.0f, 2.0f },
	};
	for (const Case &c : cases) {
		MainFrameTime t;
		t.idle_step = c.in;
		t.clamp_idle(c.min, c.max);
		EXPECT_FLOAT_EQ(t.idle_step, c.out) << c.in;
	}
}

TEST(MainTimerSync, SteadyFramesRunOneStepEachDespiteJitter) {
	TimerDriver d;
	for (int i = 0; i < 30; i++) {
		d.frame(16667);
	}
	// Frames a few hundred microseconds early or late still run one step.
	const int64_t jitter[] = { 0, 300, -300, 450, -450, 200, -100, 0, 350, -350 };
	for (int round = 0; round < 10; round++) {
		for (int64_t j : jitter) {
			MainFrameTime t = d.frame(uint64_t(16667 + j));
			EXPECT_EQ(t.physics_steps, 1);
			EXPECT_GE(d.timer.time_accum, 0.0f);
			EXPECT_LE(d.timer.time_accum, 1.0f / 60 + 1e-7f);
			EXPECT_GE(t.interpolation_fraction, 0.0f);
			EXPECT_LE(t.interpolation_fraction, 1.0f + 1e-6f);
		}
	}
}

TEST(MainTimerSync, FixedFrameRateIgnoresTheClock) {
	TimerDriver d;
	MainFrameTime t;
	for (int i = 0; i < 40; i++) {
		// Wildly varying clock: the fixed rate decides alone.
		t = d.frame(i % 2 ? 1000 : 200000, 30);
	}
	for (int i = 0; i < 20; i++) {
		t = d.frame(i % 3 ? 5000 : 90000, 30);
		EXPECT_EQ(t.physics_steps, 2);
		EXPECT_FLOAT_EQ(t.idle_step, 1.0f / 30);
	}
}

TEST(MainTimerSync, FixedRateBelowOneCountsAsRealTime) {
	// 1 / 0 would make every later frame's values infinite.
	TimerDriver d;
	for (int i = 0; i < 20; i++) {
		MainFrameTime t = d.frame(16667, 0);
		EXPECT_TRUE(std::isfinite(t.idle_step));
		EXPECT_LE(t.physics_steps, 2);
	}
	EXPECT_TRUE(std::isfinite(d.timer.time_accum));
}

TEST(MainTimerSync, LongStallIsNotSmoothedAndRunsItsSteps) {
	TimerDriver d;
	for (int i = 0; i < 30; i++) {
		d.frame(16667);
	}
	// A quarter of a second: 15 steps owed; the frame loop caps them.
	MainFrameTime t = d.frame(250000);
	EXPECT_GE(t.physics_steps, 14);
	EXPECT_LE(t.physics_steps, 16);
}

TEST_F(DeltaSmootherTest, OffWithoutVsyncSmoothingOrInEditor) {
	struct Case {
		bool vsync, smoothing, editor;
	};
	const Case cases[] = { { false, true, false }, { true, false, false }, { true, true, true } };
	for (const Case &c : cases) {
		MainTimerSync::DeltaSmoother s;
		os.set_use_vsync(c.vsync);
		os.set_delta_smoothing(c.smoothing);
		engine.set_editor_hint(c.editor);
		for (int i = 0; i < 300; i++) {
			EXPECT_EQ(s.smooth_delta(16000 + i % 3), 16000 + i % 3);
		}
		// Untouched: the 64-frame check never ran.
		EXPECT_EQ(s.check_frame_count, 0);
		EXPECT_EQ(s.refresh_estimate_fps, 0);
	}
	engine.set_editor_hint(false);
}

TEST_F(DeltaSmootherTest, SixtyHertzEstimateRoundsToWholePeriods) {
	// The first batch of 60 readings gives the estimate.
	feed(60, 16667);
	EXPECT_EQ(smoother.refresh_estimate_fps, 60);
	EXPECT_EQ(smoother.votes_exact, 1);
	EXPECT_FALSE(smoother.refresh_estimate_ready);
	feed(60, 16667);
	EXPECT_FALSE(smoother.refresh_estimate_ready);
	// The third batch in a row makes it ready, and its last frame is the
	// first one rounded.
	feed(59, 16667);
	EXPECT_FALSE(smoother.refresh_estimate_ready);
	EXPECT_EQ(smoother.smooth_delta(16667), 16666);
	EXPECT_TRUE(smoother.refresh_estimate_ready);
	EXPECT_EQ(smoother.refresh_period_usec, 16666);
	EXPECT_EQ(smoother.carry_usec, 1);

	const int64_t carry = smoother.carry_usec;
	EXPECT_EQ(smoother.smooth_delta(16667), 16666);
	EXPECT_EQ(smoother.carry_usec, carry + 1);
	// A short frame still yields one full period and a negative carry.
	const int64_t before = smoother.carry_usec;
	EXPECT_EQ(smoother.smooth_delta(10000), 16666);
	EXPECT_EQ(smoother.carry_usec, before + 10000 - 16666);
	EXPECT_LT(smoother.carry_usec, 0);
	// Two periods' worth.
	const int64_t c2 = smoother.carry_usec;
	EXPECT_EQ(smoother.smooth_delta(33333 - c2), 33332);
}

TEST_F(DeltaSmootherTest, EstimateLocksAfterTwentyExactHits) {
	feed(60 * 19, 16667);
	EXPECT_TRUE(smoother.refresh_estimate_ready);
	EXPECT_FALSE(smoother.refresh_estimate_locked);
	feed(60, 16667);
	EXPECT_TRUE(smoother.refresh_estimate_locked);
	EXPECT_EQ(smoother.votes_exact, 20);
	// Later readings at another rate no longer change it.
	const int32_t samples = smoother.sample_count;
	feed(60 * 5, 13889); // 72 Hz
	EXPECT_EQ(smoother.refresh_estimate_fps, 60);
	EXPECT_EQ(smoother.sample_count, samples);
}

TEST_F(DeltaSmootherTest, ShortAndLongFramesPassUnchanged) {
	// Below a millisecond: counted by the 64-frame check only.
	EXPECT_EQ(smoother.smooth_delta(900), 900);
	EXPECT_EQ(smoother.check_frame_count, 1);
	EXPECT_EQ(smoother.sample_count, 0);
	// Above a second: counted nowhere.
	EXPECT_EQ(smoother.smooth_delta(1000001), 1000001);
	EXPECT_EQ(smoother.check_frame_count, 1);
	EXPECT_EQ(smoother.check_sum_usec, 900);
}

TEST_F(DeltaSmootherTest, ReadingsBelowFiftyGiveNoEstimate) {
	feed(60 * 3, 25000); // 40 Hz
	EXPECT_EQ(smoother.refresh_estimate_fps, 0);
	EXPECT_EQ(smoother.smooth_delta(25000), 25000);
}

TEST_F(DeltaSmootherTest, OneHigherReadingsMoveTheEstimate) {
	feed(60, 16667); // estimate 60, one exact vote
	feed(60, 16393); // 61 Hz: first one-higher vote, not yet enough
	EXPECT_EQ(smoother.refresh_estimate_fps, 60);
	feed(60, 16393); // second: at least votes_exact before it
	EXPECT_EQ(smoother.refresh_estimate_fps, 61);
	EXPECT_EQ(smoother.votes_exact, 0);
	EXPECT_EQ(smoother.votes_one_higher, 0);
	EXPECT_FALSE(smoother.refresh_estimate_ready);
}

TEST_F(DeltaSmootherTest, SlowFramesSwitchRoundingOff) {
	feed(60 * 3, 16667);
	ASSERT_TRUE(smoother.refresh_estimate_ready);
	// The 64-frame checks so far agreed with 60 Hz.
	EXPECT_TRUE(smoother.smoothing_allowed);
	// A whole check window at 40 Hz: rounding stops at its end.
	for (int i = 0; i < 64; i++) {
		smoother.smooth_delta(25000);
	}
	EXPECT_FALSE(smoother.smoothing_allowed);
	EXPECT_EQ(smoother.smooth_delta(25000), 25000);
}
