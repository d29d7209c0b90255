#include "main/main_timer_sync.h"

#include "core/engine.h"
#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"

void MainFrameTime::clamp_idle(float p_min, float p_max) {
	if (idle_step < p_min) {
		idle_step = p_min;
	} else if (idle_step > p_max) {
		idle_step = p_max;
	}
}

// --- Delta smoother ---

void MainTimerSync::DeltaSmoother::_reset_votes() {
	votes_exact = 0;
	votes_higher = 0;
	votes_lower = 0;
	votes_one_higher = 0;
	votes_one_lower = 0;
	refresh_estimate_ready = false;
}

void MainTimerSync::DeltaSmoother::update_refresh_rate_estimator(int64_t p_delta_usec) {
	if (refresh_estimate_locked) {
		return;
	}

	// Readings are averaged over batches of 60 frames.
	sample_sum_usec += p_delta_usec;
	if (sample_count++ < 59) {
		return;
	}
	int64_t average = sample_sum_usec / 60;
	sample_sum_usec = 0;
	sample_count = 0;
	if (average <= 0) {
		return;
	}
	int reading = int(Math::round(1000000.0 / double(average)));

	if (refresh_estimate_fps == 0) {
		// Below 50 the display is unlikely to be what limits the frame rate.
		if (reading < 50) {
			return;
		}
		refresh_estimate_fps = reading;
	}

	if (reading == refresh_estimate_fps) {
		votes_exact++;
		if (refresh_estimate_ready) {
			if (votes_exact == 20) {
				refresh_estimate_locked = true;
			}
			return;
		}
		if (votes_exact < 3) {
			return;
		}
		refresh_estimate_ready = true;
		refresh_period_usec = 1000000 / reading;
		return;
	}

	bool changed = false;
	if (reading == refresh_estimate_fps + 1) {
		int before = votes_one_higher++;
		if (before >= 1 && before >= votes_exact) {
			refresh_estimate_fps = reading;
			changed = true;
		}
	} else if (reading > refresh_estimate_fps + 1) {
		int before = votes_higher++;
		if (before >= 1 && before >= votes_exact) {
			refresh_estimate_fps += MAX((reading - refresh_estimate_fps) / 2, 1);
			changed = true;
		}
	} else if (reading == refresh_estimate_fps - 1) {
		int before = votes_one_lower++;
		if (before >= 2 && before >= votes_exact) {
			refresh_estimate_fps = reading;
			changed = true;
		}
	} else {
		int before = votes_lower++;
		if (refresh_estimate_ready && votes_exact > 10) {
			return;
		}
		if (before >= 2 && (votes_lower / 8) > votes_exact) {
			refresh_estimate_fps -= 1;
			changed = true;
		}
	}

	if (changed) {
		_reset_votes();
	}
}

bool MainTimerSync::DeltaSmoother::fps_allows_smoothing(int64_t p_delta_usec) {
	check_sum_usec += p_delta_usec;
	check_frame_count++;

	if (check_frame_count == check_end_frame) {
		if (refresh_estimate_ready) {
			int64_t average = (check_sum_usec - check_start_usec) / 64;
			if (average != 0) {
				double measured = 1000000.0 / double(average);
				double ratio = measured / double(refresh_estimate_fps);
				// Frames that miss the refresh rate by more than 5 % are not
				// paced by the display, so rounding them would only add lag.
				smoothing_allowed = ratio > 0.95 && ratio < 1.05;
			}
		}
		check_end_frame = check_frame_count + 64;
		check_start_usec = check_sum_usec;
	}

	return smoothing_allowed;
}

int64_t MainTimerSync::DeltaSmoother::smooth_delta(int64_t p_delta_usec) {
	const OS *os = OS::get_singleton();
	const Engine *engine = Engine::get_singleton();
	if (!os || !os->is_delta_smoothing_enabled() || !os->is_vsync_enabled() || (engine && engine->is_editor_hint())) {
		return p_delta_usec;
	}
	// A stall is not rounded.
	if (p_delta_usec > 1000000) {
		return p_delta_usec;
	}

	if (!fps_allows_smoothing(p_delta_usec) || p_delta_usec < 1000) {
		return p_delta_usec;
	}

	update_refresh_rate_estimator(p_delta_usec);
	if (!refresh_estimate_ready) {
		return p_delta_usec;
	}

	int64_t total = carry_usec + p_delta_usec;
	int64_t periods = MAX(total / refresh_period_usec, int64_t(1));
	int64_t result = periods * refresh_period_usec;
	carry_usec = total - result;
	return result;
}

// --- Frame timer ---

float MainTimerSync::get_physics_jitter_fix() {
	const Engine *engine = Engine::get_singleton();
	return engine ? engine->get_physics_jitter_fix() : 0.5f;
}

int MainTimerSync::get_average_physics_steps(float &r_min, float &r_max) {
	r_min = typical_step_sums[0];
	r_max = r_min + 1;

	for (int i = 0; i < CONTROL_STEPS - 1; ++i) {
		const float typical_lower = typical_step_sums[i + 1];
		const float current_min = typical_lower / (i + 2);
		if (current_min > r_max) {
			return i + 1;
		} else if (current_min > r_min) {
			r_min = current_min;
		}
		const float current_max = (typical_lower + 1) / (i + 2);
		if (current_max < r_min) {
			return i + 1;
		} else if (current_max < r_max) {
			r_max = current_max;
		}
	}

	return CONTROL_STEPS;
}

MainFrameTime MainTimerSync::advance_core(float p_frame_slice, int p_iterations_per_second, float p_idle_step) {
	MainFrameTime ret;
	ret.idle_step = p_idle_step;

	time_accum += ret.idle_step;
	ret.physics_steps = int(Math::floor(time_accum * p_iterations_per_second));

	int min_typical_steps = typical_step_sums[0];
	int max_typical_steps = min_typical_steps + 1;

	// The steps this frame may take for each run of recent frames to stay
	// typical.
	bool update_typical = false;
	for (int i = 0; i < CONTROL_STEPS - 1; ++i) {
		int steps_left_to_match_typical = typical_step_sums[i + 1] - recent_step_sums[i];
		if (steps_left_to_match_typical > max_typical_steps ||
		    steps_left_to_match_typical + 1 < min_typical_steps) {
			update_typical = true;
			break;
		}
		if (steps_left_to_match_typical > min_typical_steps) {
			min_typical_steps = steps_left_to_match_typical;
		}
		if (steps_left_to_match_typical + 1 < max_typical_steps) {
			max_typical_steps = steps_left_to_match_typical + 1;
		}
	}

	static bool warned_max_negative = false;
	if (max_typical_steps < 0 && !warned_max_negative) {
		warned_max_negative = true;
		WARN_PRINT("`max_typical_steps` is negative. This could hint at an engine bug or system timer misconfiguration.");
	}

	// Near a typical count, snap to it; far from it, move only as far as the
	// jitter allowance lets the accumulated time go.
	if (ret.physics_steps < min_typical_steps) {
		const int max_possible_steps = int(Math::floor(time_accum * p_iterations_per_second + get_physics_jitter_fix()));
		if (max_possible_steps < min_typical_steps) {
			ret.physics_steps = max_possible_steps;
			update_typical = true;
		} else {
			ret.physics_steps = min_typical_steps;
		}
	} else if (ret.physics_steps > max_typical_steps) {
		const int min_possible_steps = int(Math::floor(time_accum * p_iterations_per_second - get_physics_jitter_fix()));
		if (min_possible_steps > max_typical_steps) {
			ret.physics_steps = min_possible_steps;
			update_typical = true;
		} else {
			ret.physics_steps = max_typical_steps;
		}
	}

	if (ret.physics_steps < 0) {
		ret.physics_steps = 0;
	}

	time_accum -= ret.physics_steps * p_frame_slice;

	for (int i = CONTROL_STEPS - 1; i > 0; --i) {
		recent_step_sums[i] = recent_step_sums[i - 1] + ret.physics_steps;
	}
	recent_step_sums[0] = ret.physics_steps;

	if (update_typical) {
		for (int i = CONTROL_STEPS - 1; i >= 0; --i) {
			if (typical_step_sums[i] > recent_step_sums[i]) {
				typical_step_sums[i] = recent_step_sums[i];
			} else if (typical_step_sums[i] < recent_step_sums[i] - 1) {
				typical_step_sums[i] = recent_step_sums[i] - 1;
			}
		}
	}

	return ret;
}

MainFrameTime MainTimerSync::advance_checked(float p_frame_slice, int p_iterations_per_second, float p_idle_step) {
	// Any rate below 1 counts as real time: 1 / 0 would poison every later
	// frame.
	if (fixed_fps > 0) {
		p_idle_step = 1.0f / fixed_fps;
	}

	float min_output_step = p_idle_step / 8;
	min_output_step = MAX(min_output_step, 1e-6f);

	p_idle_step += idle_deficit;

	MainFrameTime ret = advance_core(p_frame_slice, p_iterations_per_second, p_idle_step);

	// The idle step may move only so far that the physics time still
	// accounted for stays within one step.
	const float idle_minimum = ret.idle_step - time_accum;

	float min_average_physics_steps, max_average_physics_steps;
	int consistent_steps = get_average_physics_steps(min_average_physics_steps, max_average_physics_steps);
	if (consistent_steps >= 3 + 1) {
		ret.clamp_idle(min_average_physics_steps * p_frame_slice, max_average_physics_steps * p_frame_slice);
	}

	const float max_clock_deviation = get_physics_jitter_fix() * p_frame_slice;
	ret.clamp_idle(p_idle_step - max_clock_deviation, p_idle_step + max_clock_deviation);

	ret.clamp_idle(idle_minimum, idle_minimum + p_frame_slice);

	if (ret.idle_step < min_output_step) {
		ret.idle_step = min_output_step;
	}

	time_accum = ret.idle_step - idle_minimum;

	static bool warned_intermediate = false;
	if (time_accum < -1e-7f && !warned_intermediate) {
		warned_intermediate = true;
		WARN_PRINT("Intermediate value of `time_accum` is negative. This could hint at an engine bug or system timer misconfiguration.");
	}

	if (time_accum > p_frame_slice) {
		const int extra_physics_steps = int(Math::floor(time_accum * p_iterations_per_second));
		time_accum -= extra_physics_steps * p_frame_slice;
		ret.physics_steps += extra_physics_steps;
	}

	static bool warned_final_negative = false;
	if (time_accum < -1e-7f && !warned_final_negative) {
		warned_final_negative = true;
		WARN_PRINT("Final value of `time_accum` is negative. It should always be between 0 and `p_physics_step`. This hints at an engine bug.");
	}
	static bool warned_final_large = false;
	if (time_accum > p_frame_slice + 1e-7f && !warned_final_large) {
		warned_final_large = true;
		WARN_PRINT("Final value of `time_accum` is larger than `p_frame_slice`. It should always be between 0 and `p_frame_slice`. This hints at an engine bug.");
	}

	idle_deficit = p_idle_step - ret.idle_step;

	ret.interpolation_fraction = time_accum / p_frame_slice;

	return ret;
}

float MainTimerSync::get_cpu_idle_step() {
	uint64_t cpu_ticks_elapsed = current_cpu_ticks_usec - last_cpu_ticks_usec;
	last_cpu_ticks_usec = current_cpu_ticks_usec;

	cpu_ticks_elapsed = uint64_t(delta_smoother.smooth_delta(int64_t(cpu_ticks_elapsed)));

	return cpu_ticks_elapsed / 1000000.0;
}

void MainTimerSync::init(uint64_t p_cpu_ticks_usec) {
	current_cpu_ticks_usec = last_cpu_ticks_usec = p_cpu_ticks_usec;
}

void MainTimerSync::set_cpu_ticks_usec(uint64_t p_cpu_ticks_usec) {
	current_cpu_ticks_usec = p_cpu_ticks_usec;
}

void MainTimerSync::set_fixed_fps(int p_fixed_fps) {
	fixed_fps = p_fixed_fps;
}

MainFrameTime MainTimerSync::advance(float p_frame_slice, int p_iterations_per_second) {
	float cpu_idle_step = get_cpu_idle_step();

	return advance_checked(p_frame_slice, p_iterations_per_second, cpu_idle_step);
}

MainTimerSync::MainTimerSync() {
	for (int i = CONTROL_STEPS - 1; i >= 0; --i) {
		recent_step_sums[i] = i;
		typical_step_sums[i] = i;
	}
}
