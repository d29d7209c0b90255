#include "core/math/random_pcg.h"

#include <cmath>
#include <ctime>

void RandomPCG::randomize() {
	// Seconds since the epoch first, then a microsecond clock; all in
	// wrapping unsigned 64-bit arithmetic.
	const uint64_t unix_time = uint64_t(time(nullptr));
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	const uint64_t ticks_usec = uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
	seed((unix_time + ticks_usec) * core.state + PCG_DEFAULT_STREAM);
}

float RandomPCG::randfn(float p_mean, float p_deviation) {
	const double angle = double(randf()) * Math_TAU;
	float u2 = randf();
	// ln(0) is infinite: a second uniform of exactly 0 is drawn again, so the
	// result stays finite. This keeps u2 in (0, 1], the range the transform
	// is defined on, and only costs extra draws in that rare case.
	while (unlikely(u2 == 0.0f)) {
		u2 = randf();
	}
	return float(std::cos(angle) * std::sqrt(-2.0 * double(std::log(u2))) * p_deviation + p_mean);
}
