#ifndef RANDOM_PCG_H
#define RANDOM_PCG_H

// The engine's random number generator: a PCG32 stream (XSH-RR output, 64-bit
// state, 32-bit output) plus the seed bookkeeping that scripts see.

#include "core/math/math_defs.h"

#define PCG_DEFAULT_SEED 12047754176567800795ULL  // 0xA7323897838D73DB
#define PCG_DEFAULT_STREAM 1442695040888963407ULL // 0x14057B7EF767814F

#define PCG_MULTIPLIER 6364136223846793005ULL

struct pcg32_random_t {
	uint64_t state = 0;
	uint64_t inc = 0; // Always odd once seeded.
};

// One draw: advances the state and returns the output of the old state.
constexpr uint32_t pcg32_random_r(pcg32_random_t *p_rng) {
	const uint64_t old = p_rng->state;
	p_rng->state = old * PCG_MULTIPLIER + (p_rng->inc | 1);
	const uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
	const uint32_t rot = uint32_t(old >> 59u);
	return (xorshifted >> rot) | (xorshifted << ((0u - rot) & 31u));
}

// Seeding with a start state and a stream selector.
constexpr void pcg32_srandom_r(pcg32_random_t *p_rng, uint64_t p_initstate, uint64_t p_initseq) {
	p_rng->state = 0u;
	p_rng->inc = (p_initseq << 1u) | 1u;
	pcg32_random_r(p_rng);
	p_rng->state += p_initstate;
	pcg32_random_r(p_rng);
}

class RandomPCG {
	pcg32_random_t core;
	// The last seed given, or after any draw the state just before it.
	uint64_t seed_value = 0;
	// The stream selector used by every reseeding.
	uint64_t stream_selector = 0;

public:
	// constexpr so that process-wide generators are ready before any static
	// initialiser draws from them.
	constexpr RandomPCG(uint64_t p_seed = PCG_DEFAULT_SEED, uint64_t p_inc = PCG_DEFAULT_STREAM)
	    : core(), seed_value(p_seed), stream_selector(p_inc) {
		pcg32_srandom_r(&core, p_seed, p_inc);
	}

	_FORCE_INLINE_ void seed(uint64_t p_seed) {
		seed_value = p_seed;
		pcg32_srandom_r(&core, p_seed, stream_selector);
	}
	_FORCE_INLINE_ void set_seed(uint64_t p_seed) { seed(p_seed); }
	_FORCE_INLINE_ uint64_t get_seed() const { return seed_value; }

	_FORCE_INLINE_ void set_state(uint64_t p_state) { core.state = p_state; }
	_FORCE_INLINE_ uint64_t get_state() const { return core.state; }

	// Reseeds from the clock; the current state enters the seed, so two
	// generators reseeded in the same microsecond still diverge.
	void randomize();

	// Every draw goes through here and first records the state as the seed.
	_FORCE_INLINE_ uint32_t randi() {
		seed_value = core.state;
		return pcg32_random_r(&core);
	}

	// A uniform float in [0, 1]. The exponent is drawn geometrically from the
	// leading zeros of a first draw, so small values keep full precision;
	// rounding the mantissa to 24 bits can give exactly 1.0.
	_FORCE_INLINE_ float randf() {
		const uint32_t proto_exp_offset = randi();
		if (unlikely(proto_exp_offset == 0)) {
			return 0;
		}
		const uint32_t significand = randi() | 0x80000001u;
		return __builtin_ldexpf(float(significand), -32 - __builtin_clz(proto_exp_offset));
	}

	// The same in double precision, with a 64-bit mantissa from two draws.
	_FORCE_INLINE_ double randd() {
		const uint32_t proto_exp_offset = randi();
		if (unlikely(proto_exp_offset == 0)) {
			return 0;
		}
		const uint64_t hi = randi();
		const uint64_t lo = randi();
		const uint64_t significand = ((hi << 32) | lo) | 0x8000000000000001ULL;
		return __builtin_ldexp(double(significand), -64 - __builtin_clz(proto_exp_offset));
	}

	// A normally distributed value (Box-Muller, cosine form).
	float randfn(float p_mean = 0.0f, float p_deviation = 1.0f);

	_FORCE_INLINE_ double random(double p_from, double p_to) {
		return p_from + (p_to - p_from) * randd();
	}
	_FORCE_INLINE_ float random(float p_from, float p_to) {
		return p_from + (p_to - p_from) * randf();
	}
};

#endif // RANDOM_PCG_H
