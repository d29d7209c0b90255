#include "core/math/random_number_generator.h"

#include "core/class_db.h"
#include "core/method_bind.h"

#include "tests/core/test_bindings.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The first draws of the default seed and stream, and of seed 12345 (the
// published PCG32 output for those parameters).
const std::vector<uint32_t> default_draws = { 0xbc69701d, 0x9f0892b6, 0xf672bf5b, 0xfa9e12cc, 0x4189e841, 0xbc0d47be };
const std::vector<uint32_t> seed_12345_draws = { 0x4ec4235c, 0x010ba2a3, 0xc79989b1 };

std::vector<uint32_t> draws(const Ref<RandomNumberGenerator> &p_rng, int p_count) {
	std::vector<uint32_t> out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(p_rng->randi());
	}
	return out;
}

Ref<RandomNumberGenerator> make() {
	Ref<RandomNumberGenerator> rng;
	rng.instance();
	return rng;
}

class RandomNumberGeneratorTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<RandomNumberGenerator>();
			registered = true;
		}
	}
};

TEST_F(RandomNumberGeneratorTest, NewObjectsShareTheDefaultSequenceUntilRandomized) {
	Ref<RandomNumberGenerator> a = make();
	Ref<RandomNumberGenerator> b = make();
	EXPECT_EQ(a->get_seed(), PCG_DEFAULT_SEED);
	EXPECT_EQ(draws(a, 6), default_draws);
	EXPECT_EQ(draws(b, 6), default_draws);

	b->randomize();
	EXPECT_NE(draws(a, 8), draws(b, 8));
}

TEST_F(RandomNumberGeneratorTest, SeedingRepeatsAndTheSeedTracksTheLastState) {
	Ref<RandomNumberGenerator> rng = make();
	rng->set_seed(12345);
	EXPECT_EQ(rng->get_seed(), 12345u);
	const uint64_t seeded_state = rng->get_state();
	EXPECT_EQ(draws(rng, 3), seed_12345_draws);
	EXPECT_NE(rng->get_seed(), 12345u);

	rng->set_seed(12345);
	rng->randi();
	EXPECT_EQ(rng->get_seed(), seeded_state); // The state before the draw.
	rng->set_seed(12345);
	EXPECT_EQ(draws(rng, 3), seed_12345_draws);

	// Reseeding with a seed read after draws does not replay.
	const uint64_t later_seed = rng->get_seed();
	const std::vector<uint32_t> next = draws(rng, 3);
	rng->set_seed(later_seed);
	EXPECT_NE(draws(rng, 3), next);
}

TEST_F(RandomNumberGeneratorTest, SavedStateReplaysEveryKindOfDraw) {
	Ref<RandomNumberGenerator> rng = make();
	rng->set_seed(99);
	rng->randi();
	const uint64_t state = rng->get_state();
	const uint64_t seed = rng->get_seed();

	auto run = [&]() {
		std::vector<double> out;
		for (int i = 0; i < 5; i++) {
			out.push_back(rng->randf());
			out.push_back(rng->randfn(2.0f, 3.0f));
			out.push_back(rng->randf_range(-4.0f, 4.0f));
			out.push_back(rng->randi_range(-100, 100));
		}
		return out;
	};
	const std::vector<double> first = run();
	rng->set_state(state);
	EXPECT_EQ(run(), first);

	// set_state touches nothing but the state.
	rng->set_state(state);
	EXPECT_NE(rng->get_seed(), seed);
}

TEST_F(RandomNumberGeneratorTest, IntegerRanges) {
	// With the default sequence the first draw is 0xbc69701d (3161026589).
	Ref<RandomNumberGenerator> rng = make();
	EXPECT_EQ(rng->randi_range(5, 10), 10); // 5 + 3161026589 % 6
	rng = make();
	EXPECT_EQ(rng->randi_range(10, 5), 10); // Either order.
	rng = make();
	EXPECT_EQ(rng->randi_range(INT32_MIN, INT32_MAX), 1013542941); // The span wraps to 0: the draw itself.
	rng = make();
	EXPECT_EQ(rng->randi_range(7, 7), 7);
	EXPECT_EQ(rng->randi(), default_draws[1]); // It still took one draw.

	rng->set_seed(3);
	for (int i = 0; i < 2000; i++) {
		const int v = rng->randi_range(10, 5);
		ASSERT_GE(v, 5);
		ASSERT_LE(v, 10);
		const int w = rng->randi_range(-3, -1);
		ASSERT_GE(w, -3);
		ASSERT_LE(w, -1);
	}
}

TEST_F(RandomNumberGeneratorTest, Distributions) {
	Ref<RandomNumberGenerator> rng = make();
	rng->set_seed(2024);
	const int n = 100000;

	double sum = 0;
	int buckets[10] = {};
	for (int i = 0; i < n; i++) {
		const float u = rng->randf();
		ASSERT_GE(u, 0.0f);
		ASSERT_LE(u, 1.0f);
		sum += u;
		buckets[rng->randi_range(0, 9)]++;
	}
	EXPECT_NEAR(sum / n, 0.5, 0.005);
	for (int b : buckets) {
		EXPECT_NEAR(b, n / 10, n / 100);
	}

	double nsum = 0, nsq = 0;
	for (int i = 0; i < n; i++) {
		const double v = rng->randfn();
		ASSERT_TRUE(std::isfinite(v));
		nsum += v;
		nsq += v * v;
	}
	const double mean = nsum / n;
	EXPECT_NEAR(mean, 0.0, 0.02);
	EXPECT_NEAR(std::sqrt(nsq / n - mean * mean), 1.0, 0.02);

	for (int i = 0; i < 100; i++) {
		EXPECT_EQ(rng->randfn(5.0f, 0.0f), 5.0f);
		const float r = rng->randf_range(1.0f, 0.0f); // Negative span.
		EXPECT_GE(r, 0.0f);
		EXPECT_LE(r, 1.0f);
	}
}

TEST_F(RandomNumberGeneratorTest, ScriptInterface) {
	// In registration order, with the argument names and defaults.
	expect_bound_methods("RandomNumberGenerator", {
	                                                  { "set_seed", { "seed" } },
	                                                  { "get_seed", {} },
	                                                  { "set_state", { "state" } },
	                                                  { "get_state", {} },
	                                                  { "randi", {} },
	                                                  { "randf", {} },
	                                                  { "randfn", { "mean", "deviation" }, { 0.0, 1.0 } },
	                                                  { "randf_range", { "from", "to" } },
	                                                  { "randi_range", { "from", "to" } },
	                                                  { "randomize", {} },
	                                              });

	// The properties report 0 as their default, though a new object's seed
	// and state are not 0.
	bool valid = false;
	EXPECT_EQ(ClassDB::class_get_default_property_value("RandomNumberGenerator", "seed", &valid), Variant(0));
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::class_get_default_property_value("RandomNumberGenerator", "state", &valid), Variant(0));
	EXPECT_TRUE(valid);

	// 64-bit values at or above 2^63 cross as negative INTs and come back
	// unchanged; randi's results are never negative.
	Ref<RandomNumberGenerator> rng = make();
	const uint64_t big = 0xF000000000000001ULL;
	EXPECT_TRUE(ClassDB::set_property(rng.ptr(), "state", Variant(int64_t(big))));
	EXPECT_EQ(rng->get_state(), big);
	Variant state;
	EXPECT_TRUE(ClassDB::get_property(rng.ptr(), "state", state));
	EXPECT_EQ(state, Variant(int64_t(big)));

	Ref<RandomNumberGenerator> fresh = make();
	Variant::CallError ce;
	Variant drawn = ClassDB::get_method("RandomNumberGenerator", "randi")->call(fresh.ptr(), nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(drawn, Variant(int64_t(default_draws[0])));

	// randfn through the bind with both arguments left out.
	Ref<RandomNumberGenerator> direct = make();
	Ref<RandomNumberGenerator> bound = make();
	Variant normal = ClassDB::get_method("RandomNumberGenerator", "randfn")->call(bound.ptr(), nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(double(normal), double(direct->randfn()));
}

} // namespace
