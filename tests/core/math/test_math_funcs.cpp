#include "core/math/math_funcs.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

TEST(MathFuncs, IsEqualApproxScalesWithTheFirstOperand) {
	EXPECT_TRUE(Math::is_equal_approx(0.0, 0.000009));
	EXPECT_FALSE(Math::is_equal_approx(0.0, 0.00002));
	EXPECT_TRUE(Math::is_equal_approx(100000.0, 100000.5)); // Tolerance 1.0.
	// Not symmetric: the tolerance comes from the left operand.
	EXPECT_FALSE(Math::is_equal_approx(100000.0, 100001.000005));
	EXPECT_TRUE(Math::is_equal_approx(100001.000005, 100000.0));
	EXPECT_TRUE(Math::is_equal_approx(100000.0f, 100000.5f));
	EXPECT_FALSE(Math::is_equal_approx(0.0f, 0.00002f));
	EXPECT_FALSE(Math::is_equal_approx(NAN, NAN));

	EXPECT_TRUE(Math::is_equal_approx(1.0, 1.05, 0.1));
	EXPECT_FALSE(Math::is_equal_approx(1.0, 1.2, 0.1));

	EXPECT_TRUE(Math::is_zero_approx(0.000009));
	EXPECT_FALSE(Math::is_zero_approx(-0.00001));

	// Ratio test: the absolute floor first, then relative to the mean size.
	EXPECT_TRUE(Math::is_equal_approx_ratio(100.0, 100.05, 0.001));
	EXPECT_FALSE(Math::is_equal_approx_ratio(100.0, 101.0, 0.001));
	EXPECT_TRUE(Math::is_equal_approx_ratio(0.0, 0.000005, 0.001));
}

TEST(MathFuncs, IsNanAndIsInfReadTheBits) {
	EXPECT_TRUE(Math::is_nan(std::numeric_limits<double>::quiet_NaN()));
	EXPECT_TRUE(Math::is_nan(-std::numeric_limits<float>::quiet_NaN()));
	EXPECT_FALSE(Math::is_nan(std::numeric_limits<double>::infinity()));
	EXPECT_FALSE(Math::is_nan(0.0f));
	EXPECT_TRUE(Math::is_inf(-std::numeric_limits<double>::infinity()));
	EXPECT_TRUE(Math::is_inf(std::numeric_limits<float>::infinity()));
	EXPECT_FALSE(Math::is_inf(std::numeric_limits<float>::quiet_NaN()));
	EXPECT_FALSE(Math::is_inf(std::numeric_limits<double>::max()));
}

TEST(MathFuncs, FposmodTakesTheSignOfTheDivisorAndNeverGivesNegativeZero) {
	EXPECT_EQ(Math::fposmod(-1.0, 3.0), 2.0);
	EXPECT_EQ(Math::fposmod(1.0, -3.0), -2.0);
	const double z = Math::fposmod(-3.0, 3.0);
	EXPECT_EQ(z, 0.0);
	EXPECT_FALSE(std::signbit(z));
	const float zf = Math::fposmod(-3.0f, 3.0f);
	EXPECT_FALSE(std::signbit(zf));
	EXPECT_EQ(Math::fposmod(-1.0f, 3.0f), 2.0f);
}

TEST(MathFuncs, PosmodAndItsDivisionByZeroError) {
	EXPECT_EQ(Math::posmod(-7, 3), 2);
	EXPECT_EQ(Math::posmod(7, -3), -2);
	EXPECT_EQ(Math::posmod(6, 3), 0);

	ErrorCapture errors;
	EXPECT_EQ(Math::posmod(5, 0), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "posmod");
	EXPECT_EQ(errors.last().file, "./core/math/math_funcs.h");
	EXPECT_EQ(errors.last().error, "Condition \"p_y == 0\" is true. Returned: 0");
	EXPECT_EQ(errors.last().message, "Division by zero in posmod is undefined. Returning 0 as fallback.");
}

// These inputs overflow 64-bit arithmetic in the plain formulas; they must
// give the mathematical result (and UBSan must stay quiet).
TEST(MathFuncs, IntegerHelpersAreDefinedAtTheLimits) {
	EXPECT_EQ(Math::posmod(INT64_MIN, -1), 0);
	EXPECT_EQ(Math::posmod(INT64_MIN, INT64_MAX), INT64_MAX - 1);
	EXPECT_EQ(Math::posmod(INT64_MAX, INT64_MIN), -1);

	EXPECT_EQ(Math::abs(INT_MIN), INT_MAX);
	EXPECT_EQ(Math::abs(int64_t(INT64_MIN)), INT64_MAX);
	EXPECT_EQ(Math::abs(-5), 5);
	EXPECT_EQ(Math::abs(int64_t(-5)), 5);

	// A range wider than int64.
	EXPECT_EQ(Math::wrapi(-1, INT64_MIN, INT64_MAX), -1);
	EXPECT_EQ(Math::wrapi(INT64_MAX, INT64_MIN, INT64_MAX), INT64_MIN);
	EXPECT_EQ(Math::wrapi(INT64_MIN, 0, 10), 2);   // -2^63 = -922337203685477581 * 10 + 2
	EXPECT_EQ(Math::wrapi(INT64_MAX, -10, 0), -3); // 2^63 - 1 + 10 is 7 mod 10.
	// Reversed full range: (INT64_MIN, INT64_MAX], so the lower end maps up.
	EXPECT_EQ(Math::wrapi(INT64_MIN, INT64_MAX, INT64_MIN), INT64_MAX);
}

TEST(MathFuncs, Wrap) {
	EXPECT_EQ(Math::wrapi(-1, 0, 3), 2);
	EXPECT_EQ(Math::wrapi(5, 2, 2), 2);
	EXPECT_EQ(Math::wrapi(7, 0, 3), 1);
	EXPECT_EQ(Math::wrapi(3, 0, 3), 0);
	// A reversed range wraps into (max, min].
	EXPECT_EQ(Math::wrapi(5, 3, 0), 2);

	EXPECT_EQ(Math::wrapf(-0.0000001, 0.0, 3.0), 0.0); // 2.9999999 is "max".
	EXPECT_DOUBLE_EQ(Math::wrapf(4.0, 0.0, 3.0), 1.0);
	EXPECT_EQ(Math::wrapf(1.5, 2.0, 2.0), 2.0);
	EXPECT_FLOAT_EQ(Math::wrapf(-1.0f, 0.0f, 3.0f), 2.0f);
}

TEST(MathFuncs, StepDecimals) {
	const struct {
		double step;
		int decimals;
	} cases[] = {
		{ 1.0, 0 }, { 0.1, 1 }, { 0.01, 2 }, { 0.0001, 4 }, { 1e-11, 0 },
		{ -0.25, 1 }, { 0.5, 1 }, { 0.05, 2 }, { 0.001, 3 }, { 2.5, 1 },
		{ 1e30, 0 }, { NAN, 0 }, { INFINITY, 0 }
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Math::step_decimals(c.step), c.decimals) << c.step;
	}
	EXPECT_EQ(Math::range_step_decimals(1e-14), 16);
	EXPECT_EQ(Math::range_step_decimals(-0.5), 16);
	EXPECT_EQ(Math::range_step_decimals(0.5), 1);
}

TEST(MathFuncs, StepifyRoundsHalvesUp) {
	EXPECT_EQ(Math::stepify(7.5, 5.0), 10.0);
	EXPECT_EQ(Math::stepify(-7.5, 5.0), -5.0);
	EXPECT_EQ(Math::stepify(1.2345, 0.0), 1.2345);
	EXPECT_DOUBLE_EQ(Math::stepify(0.26, 0.1), 0.30000000000000004);
}

TEST(MathFuncs, Ease) {
	EXPECT_EQ(Math::ease(-1.0, 2.0), 0.0);
	EXPECT_EQ(Math::ease(0.0, 0.5), 0.0);
	for (double x : { 0.0, 0.25, 0.5, 1.0 }) {
		EXPECT_DOUBLE_EQ(Math::ease(x, 1.0), x);
		EXPECT_EQ(Math::ease(x, 0.0), 0.0);
	}
	EXPECT_EQ(Math::ease(2.0, 1.0), 1.0); // Clamped.
	EXPECT_DOUBLE_EQ(Math::ease(0.5, -2.0), 0.5);
	EXPECT_DOUBLE_EQ(Math::ease(0.25, -2.0), 0.125);
	EXPECT_DOUBLE_EQ(Math::ease(0.75, -2.0), 0.875);
	EXPECT_DOUBLE_EQ(Math::ease(0.5, 2.0), 0.25);
	EXPECT_DOUBLE_EQ(Math::ease(0.5, 0.5), 0.75);
	EXPECT_EQ(Math::ease(0.5, NAN), 0.0);
}

TEST(MathFuncs, LargerPrimeWalksTheTable) {
	const struct {
		uint32_t value;
		uint32_t prime;
	} cases[] = {
		{ 0, 5 }, { 4, 5 }, { 5, 13 }, { 12, 13 }, { 13, 23 }, { 1610612740, 1610612741 }
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Math::larger_prime(c.value), c.prime) << c.value;
	}
}

// Past the table the answer used to be 0, a size no hash table can use.
TEST(MathFuncs, LargerPrimePastTheTableComputesAPrime) {
	ErrorCapture errors;
	EXPECT_EQ(Math::larger_prime(1610612741), 1610612747u);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().function, "larger_prime");
	EXPECT_EQ(errors.last().error, "No prime in the table is greater than 1610612741; using 1610612747.");

	EXPECT_EQ(Math::larger_prime(4294967290u), 4294967291u);
	// Nothing larger fits in 32 bits: the largest 32-bit prime.
	EXPECT_EQ(Math::larger_prime(4294967295u), 4294967291u);
	EXPECT_EQ(errors.count(), 3u);
}

TEST(MathFuncs, InterpolationHelpers) {
	EXPECT_EQ(Math::lerp(2.0, 4.0, 0.25), 2.5);
	EXPECT_EQ(Math::inverse_lerp(2.0, 4.0, 2.5), 0.25);
	EXPECT_TRUE(std::isnan(Math::inverse_lerp(1.0, 1.0, 1.0)));
	EXPECT_EQ(Math::range_lerp(5.0, 0.0, 10.0, 100.0, 200.0), 150.0);

	// Short way round across the wrap.
	EXPECT_NEAR(Math::lerp_angle(0.1, Math_TAU - 0.1, 0.5), 0.0, 1e-12);
	EXPECT_NEAR(Math::lerp_angle(-0.1, 0.1 + Math_TAU, 1.0), 0.1, 1e-12);

	EXPECT_EQ(Math::smoothstep(1.0, 1.0, 5.0), 1.0);
	EXPECT_EQ(Math::smoothstep(0.0, 2.0, -1.0), 0.0);
	EXPECT_EQ(Math::smoothstep(0.0, 2.0, 3.0), 1.0);
	EXPECT_EQ(Math::smoothstep(0.0, 2.0, 1.0), 0.5);

	EXPECT_EQ(Math::move_toward(0.0, 10.0, 3.0), 3.0);
	EXPECT_EQ(Math::move_toward(0.0, 10.0, 20.0), 10.0);
	EXPECT_EQ(Math::move_toward(10.0, 0.0, 3.0), 7.0);
	EXPECT_EQ(Math::move_toward(0.0, 10.0, -3.0), -3.0);
	EXPECT_EQ(Math::move_toward(5.0f, 5.0f, -1.0f), 4.0f);
}

TEST(MathFuncs, ConversionsAndConstants) {
	EXPECT_EQ(CMP_TOLERANCE, 0.00001);
	EXPECT_EQ(UNIT_TOLERANCE, 0.001);
	EXPECT_DOUBLE_EQ(Math::deg2rad(180.0), Math_PI);
	EXPECT_DOUBLE_EQ(Math::rad2deg(Math_PI / 2), 90.0);
	EXPECT_FLOAT_EQ(Math::deg2rad(90.0f), 1.5707964f);
	EXPECT_DOUBLE_EQ(Math::linear2db(10.0), 20.0);
	EXPECT_DOUBLE_EQ(Math::db2linear(20.0), 10.0);
	EXPECT_EQ(Math::linear2db(0.0), -std::numeric_limits<double>::infinity());
	EXPECT_EQ(Math::round(-2.5), -3.0);
	EXPECT_EQ(Math::round(2.5f), 3.0f);
}

TEST(MathFuncs, DectimeWarnsOnceAndMovesTowardZero) {
	ErrorCapture errors;
	const double a = Math::dectime(-5.0, 1.0, 2.0);
	const double b = Math::dectime(1.0, 1.0, 2.0);
	const double c = Math::dectime(10.0, 0.5, 2.0);
	EXPECT_EQ(a, -3.0);
	EXPECT_EQ(b, 0.0);
	EXPECT_EQ(c, 9.0);
	// Other tests in this process may have made the first call already.
	ASSERT_LE(errors.count(), 1u);
	if (errors.count() == 1) {
		EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
		EXPECT_EQ(errors.last().function, "dectime");
		EXPECT_EQ(errors.last().file, "core/math/math_funcs.cpp");
		EXPECT_EQ(errors.last().error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(errors.last().message, "The `dectime()` function has been deprecated and will be removed in Quarn 4.0. Use `move_toward()` instead.");
	}
	errors.clear();
	Math::dectime(1.0, 1.0, 1.0);
	EXPECT_EQ(errors.count(), 0u);
}
