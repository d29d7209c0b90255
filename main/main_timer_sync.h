#ifndef MAIN_TIMER_SYNC_H
#define MAIN_TIMER_SYNC_H

#include "core/typedefs.h"

#include <stdint.h>

// What one frame runs: the idle step, the number of fixed physics steps and
// the physics time left over as a fraction of one step.
struct MainFrameTime {
	float idle_step = 0; // Seconds.
	int physics_steps = 0;
	float interpolation_fraction = 0;

	void clamp_idle(float p_min, float p_max);
};

// The frame timer: turns the wall-clock time between frames into a steady
// number of physics steps (physics keeps its rate on average, and a frame
// that comes a little early or late runs as many steps as its neighbours)
// and a smooth idle step. Main thread only; constant work per frame.
class MainTimerSync {
public:
	// Estimates the display's refresh rate from the frame times and, while
	// vertical sync is on, rounds each frame time to whole refresh periods.
	class DeltaSmoother {
	public:
		int64_t refresh_period_usec = 16666;
		int64_t carry_usec = 0;

		int64_t check_sum_usec = 0;
		int64_t check_frame_count = 0;
		int64_t check_end_frame = 64;
		int64_t check_start_usec = 0;
		bool smoothing_allowed = true;

		int32_t refresh_estimate_fps = 0;
		int32_t votes_exact = 0;
		int32_t votes_higher = 0;
		int32_t votes_lower = 0;
		int32_t votes_one_higher = 0;
		int32_t votes_one_lower = 0;
		bool refresh_estimate_ready = false;
		bool refresh_estimate_locked = false;

		int64_t sample_sum_usec = 0;
		int32_t sample_count = 0;

		// The frame time to use, in microseconds.
		int64_t smooth_delta(int64_t p_delta_usec);
		bool fps_allows_smoothing(int64_t p_delta_usec);
		void update_refresh_rate_estimator(int64_t p_delta_usec);

	private:
		void _reset_votes();
	};

	static const int CONTROL_STEPS = 12;

	DeltaSmoother delta_smoother;

	uint64_t last_cpu_ticks_usec = 0;
	uint64_t current_cpu_ticks_usec = 0;
	float time_accum = 0;
	float idle_deficit = 0;
	// Entry i: physics steps run in the last i + 1 frames.
	int recent_step_sums[CONTROL_STEPS];
	// Entry i: typical number of physics steps in i + 1 frames.
	int typical_step_sums[CONTROL_STEPS];
	int fixed_fps = 0;

	float get_physics_jitter_fix();
	int get_average_physics_steps(float &r_min, float &r_max);
	MainFrameTime advance_core(float p_frame_slice, int p_iterations_per_second, float p_idle_step);
	MainFrameTime advance_checked(float p_frame_slice, int p_iterations_per_second, float p_idle_step);
	float get_cpu_idle_step();

	void init(uint64_t p_cpu_ticks_usec);
	void set_cpu_ticks_usec(uint64_t p_cpu_ticks_usec);
	// -1: real-time synchronisation.
	void set_fixed_fps(int p_fixed_fps);
	MainFrameTime advance(float p_frame_slice, int p_iterations_per_second);

	MainTimerSync();
};

#endif // MAIN_TIMER_SYNC_H
