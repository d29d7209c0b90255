#include "core/math/math_funcs.h"
#include "core/math/random_pcg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<uint32_t> draws(RandomPCG &p_rng, int p_count) {
	std::vector<uint32_t> out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(p_rng.randi());
	}
	return out;
}

// The state that one draw turns into p_state (the multiplier is odd, so the
// step is invertible modulo 2^64).
uint64_t state_before(uint64_t p_state, uint64_t p_inc) {
	uint64_t inverse = PCG_MULTIPLIER;
	for (int i = 0; i < 6; i++) {
		inverse *= 2 - PCG_MULTIPLIER * inverse;
	}
	return (p_state - p_inc) * inverse;
}

const uint64_t default_inc = (PCG_DEFAULT_STREAM << 1) | 1;

} // namespace

// The published PCG32 reference output for seed 42, stream 54.
TEST(RandomPCG, CoreMatchesThePublishedReferenceSequence) {
	pcg32_random_t rng;
	pcg32_srandom_r(&rng, 42u, 54u);
	const uint32_t expected[] = { 0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e };
	for (uint32_t e : expected) {
		EXPECT_EQ(pcg32_random_r(&rng), e);
	}
}

TEST(RandomPCG, DefaultSeedAndStream) {
	EXPECT_EQ(PCG_DEFAULT_SEED, 0xA7323897838D73DBULL);
	EXPECT_EQ(PCG_DEFAULT_STREAM, 0x14057B7EF767814FULL);

	RandomPCG a;
	EXPECT_EQ(a.get_seed(), PCG_DEFAULT_SEED);
	EXPECT_EQ(a.get_state(), 0xa81d966e14d85c11ULL);
	EXPECT_EQ(draws(a, 6), (std::vector<uint32_t>{ 0xbc69701d, 0x9f0892b6, 0xf672bf5b, 0xfa9e12cc, 0x4189e841, 0xbc0d47be }));

	// A copy continues the same sequence independently.
	RandomPCG b;
	b.randi();
	RandomPCG c = b;
	EXPECT_EQ(draws(b, 4), draws(c, 4));
}

TEST(RandomPCG, SeedBookkeeping) {
	RandomPCG rng;
	rng.set_seed(12345);
	EXPECT_EQ(rng.get_seed(), 12345u);
	const uint64_t state_after_seeding = rng.get_state();
	const std::vector<uint32_t> first = draws(rng, 3);
	EXPECT_EQ(first, (std::vector<uint32_t>{ 0x4ec4235c, 0x010ba2a3, 0xc79989b1 }));
	// After a draw the seed is the state just before it, not 12345.
	EXPECT_NE(rng.get_seed(), 12345u);
	const uint64_t before_last = rng.get_seed();

	rng.set_seed(12345);
	EXPECT_EQ(draws(rng, 3), first);
	EXPECT_EQ(rng.get_seed(), before_last);

	rng.set_seed(12345);
	rng.randi();
	EXPECT_EQ(rng.get_seed(), state_after_seeding);
}

TEST(RandomPCG, SetStateReplaysAndLeavesTheSeedAlone) {
	RandomPCG rng(777);
	rng.randi();
	const uint64_t seed = rng.get_seed();
	const uint64_t state = rng.get_state();
	std::vector<float> run1;
	for (int i = 0; i < 5; i++) {
		run1.push_back(rng.randf());
	}
	rng.set_state(state);
	EXPECT_NE(rng.get_seed(), seed); // Draws changed it; set_state does not restore it.
	const uint64_t seed_before = rng.get_seed();
	rng.set_state(state);
	EXPECT_EQ(rng.get_seed(), seed_before);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(rng.randf(), run1[i]);
	}
}

TEST(RandomPCG, UniformFloatAndDoubleDraws) {
	RandomPCG f;
	EXPECT_EQ(f.randf(), 0.621224582195282f);
	EXPECT_EQ(f.randf(), 0.9789745211601257f);
	EXPECT_EQ(f.randf(), 0.36728882789611816f);
	RandomPCG d;
	EXPECT_EQ(d.randd(), 0.6212245651899577);
	EXPECT_EQ(d.randd(), 0.7560105476841744);

	RandomPCG r;
	for (int i = 0; i < 1000; i++) {
		const float v = r.random(1.0f, 0.0f); // Negative span.
		EXPECT_GE(v, 0.0f);
		EXPECT_LE(v, 1.0f);
		const double w = r.random(-2.0, 2.0);
		EXPECT_GE(w, -2.0);
		EXPECT_LE(w, 2.0);
	}
}

TEST(RandomPCG, AFirstDrawOfZeroIsOneDrawOnly) {
	RandomPCG rng;
	rng.set_state(0); // The output of state 0 is 0.
	EXPECT_EQ(rng.randf(), 0.0f);
	EXPECT_EQ(rng.get_state(), default_inc); // Exactly one step from 0.
	rng.set_state(0);
	EXPECT_EQ(rng.randd(), 0.0);
	EXPECT_EQ(rng.get_state(), default_inc);
}

// The second uniform of the normal draw used to be 0 here, which made the
// result infinite.
TEST(RandomPCG, NormalDrawStaysFiniteWhenTheSecondUniformIsZero) {
	RandomPCG rng;
	// Two draws (the first uniform) end in state 0, whose output is 0.
	const uint64_t s0 = state_before(state_before(0, default_inc), default_inc);
	RandomPCG probe;
	probe.set_state(s0);
	ASSERT_NE(probe.randi(), 0u); // The first uniform takes two draws.
	ASSERT_EQ(probe.get_state(), state_before(0, default_inc));

	rng.set_state(s0);
	const float v = rng.randfn(0.0f, 1.0f);
	EXPECT_TRUE(std::isfinite(v)) << v;
	// It drew again past the zero.
	EXPECT_NE(rng.get_state(), default_inc);

	rng.set_state(s0);
	EXPECT_TRUE(std::isfinite(rng.randfn(3.0f, 0.0f)));
}

TEST(RandomPCG, NormalDrawDistribution) {
	RandomPCG rng;
	EXPECT_EQ(rng.randfn(5.0f, 0.0f), 5.0f);

	const int n = 20000;
	double sum = 0, sum_sq = 0;
	for (int i = 0; i < n; i++) {
		const double v = rng.randfn();
		sum += v;
		sum_sq += v * v;
	}
	const double mean = sum / n;
	const double deviation = std::sqrt(sum_sq / n - mean * mean);
	EXPECT_NEAR(mean, 0.0, 0.05);
	EXPECT_NEAR(deviation, 1.0, 0.05);
}

TEST(RandomPCG, RandomizeReseedsFromTheClockAndState) {
	RandomPCG a;
	RandomPCG b;
	b.randi(); // A different state, so the two diverge even within one tick.
	a.randomize();
	b.randomize();
	EXPECT_NE(a.get_seed(), PCG_DEFAULT_SEED);
	EXPECT_NE(draws(a, 4), draws(b, 4));
}

TEST(MathRandom, GlobalGeneratorFollowsItsSeed) {
	Math::seed(12345);
	RandomPCG reference(12345);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(Math::rand(), reference.randi());
	}
	Math::seed(99);
	RandomPCG f(99);
	EXPECT_EQ(Math::randf(), float(f.randi()) * (1.0f / 4294967296.0f));
	EXPECT_EQ(Math::random(2.0, 4.0), f.random(2.0, 4.0));
	EXPECT_EQ(Math::random(2.0f, 4.0f), f.random(2.0f, 4.0f));
	// Seeding with the default pair restores the start-up sequence.
	Math::seed(PCG_DEFAULT_SEED);
	EXPECT_EQ(Math::rand(), 0xbc69701du);
}

TEST(MathRandom, RandFromSeedFormsAReproducibleChain) {
	uint64_t seed = 12345;
	const uint32_t first = Math::rand_from_seed(&seed);
	EXPECT_EQ(first, 0x4ec4235cu);
	EXPECT_EQ(seed, 10694831691143060119ULL); // The state right after seeding.

	uint64_t again = 12345;
	EXPECT_EQ(Math::rand_from_seed(&again), first);
	EXPECT_EQ(again, seed);

	const uint32_t second = Math::rand_from_seed(&seed);
	RandomPCG chained(10694831691143060119ULL);
	EXPECT_EQ(second, chained.randi());
}
