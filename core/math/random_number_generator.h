#ifndef RANDOM_NUMBER_GENERATOR_H
#define RANDOM_NUMBER_GENERATOR_H

#include "core/math/random_pcg.h"
#include "core/reference.h"

// A script-facing random number generator with its own PCG32 stream. A new
// object is not randomized: every new one repeats the same sequence (that of
// Math::default_rand before reseeding) until seeded or randomized.
class RandomNumberGenerator : public Reference {
	QNCLASS(RandomNumberGenerator, Reference);

protected:
	RandomPCG generator;

	static void _bind_methods();

public:
	_FORCE_INLINE_ void set_seed(uint64_t p_seed) { generator.seed(p_seed); }
	// The last seed set, or after any draw the state just before it.
	_FORCE_INLINE_ uint64_t get_seed() { return generator.get_seed(); }

	// A saved state replays the same draws: the stream never changes after
	// construction or seeding.
	_FORCE_INLINE_ void set_state(uint64_t p_state) { generator.set_state(p_state); }
	_FORCE_INLINE_ uint64_t get_state() const { return generator.get_state(); }

	_FORCE_INLINE_ void randomize() { generator.randomize(); }

	_FORCE_INLINE_ uint32_t randi() { return generator.randi(); }
	_FORCE_INLINE_ float randf() { return generator.randf(); }
	_FORCE_INLINE_ float randf_range(float p_from, float p_to) { return generator.random(p_from, p_to); }
	// Normally distributed (Box-Muller); two uniform draws a call.
	_FORCE_INLINE_ float randfn(float p_mean = 0.0f, float p_deviation = 1.0f) { return generator.randfn(p_mean, p_deviation); }
	// Uniform between the two bounds, both included, in either order.
	int randi_range(int p_from, int p_to);

	RandomNumberGenerator() {}
};

#endif // RANDOM_NUMBER_GENERATOR_H
