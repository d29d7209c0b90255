#ifndef MATH_FUNCS_H
#define MATH_FUNCS_H

// Scalar helpers shared by every math type, the script built-ins and
// gameplay code, and the process-wide random number generator.
// Most helpers come in a float and a double form with the same formula.

#include "core/error_macros.h"
#include "core/math/math_defs.h"
#include "core/math/random_pcg.h"

#include <cfloat>
#include <climits>
#include <cstring>

class Math {
public:
	// The one process-wide generator; not locked.
	static RandomPCG default_rand;

	// The C library's functions through the compiler's built-ins, which
	// <cmath> uses as well: this header reaches nearly every file, and
	// <cmath> would add some 12,000 lines to each.
	static _ALWAYS_INLINE_ double sin(double p_x) { return __builtin_sin(p_x); }
	static _ALWAYS_INLINE_ float sin(float p_x) { return __builtin_sinf(p_x); }
	static _ALWAYS_INLINE_ double cos(double p_x) { return __builtin_cos(p_x); }
	static _ALWAYS_INLINE_ float cos(float p_x) { return __builtin_cosf(p_x); }
	static _ALWAYS_INLINE_ double tan(double p_x) { return __builtin_tan(p_x); }
	static _ALWAYS_INLINE_ float tan(float p_x) { return __builtin_tanf(p_x); }
	static _ALWAYS_INLINE_ double sinh(double p_x) { return __builtin_sinh(p_x); }
	static _ALWAYS_INLINE_ float sinh(float p_x) { return __builtin_sinhf(p_x); }
	static _ALWAYS_INLINE_ double cosh(double p_x) { return __builtin_cosh(p_x); }
	static _ALWAYS_INLINE_ float cosh(float p_x) { return __builtin_coshf(p_x); }
	static _ALWAYS_INLINE_ double tanh(double p_x) { return __builtin_tanh(p_x); }
	static _ALWAYS_INLINE_ float tanh(float p_x) { return __builtin_tanhf(p_x); }
	static _ALWAYS_INLINE_ double asin(double p_x) { return __builtin_asin(p_x); }
	static _ALWAYS_INLINE_ float asin(float p_x) { return __builtin_asinf(p_x); }
	static _ALWAYS_INLINE_ double acos(double p_x) { return __builtin_acos(p_x); }
	static _ALWAYS_INLINE_ float acos(float p_x) { return __builtin_acosf(p_x); }
	static _ALWAYS_INLINE_ double atan(double p_x) { return __builtin_atan(p_x); }
	static _ALWAYS_INLINE_ float atan(float p_x) { return __builtin_atanf(p_x); }
	static _ALWAYS_INLINE_ double atan2(double p_y, double p_x) { return __builtin_atan2(p_y, p_x); }
	static _ALWAYS_INLINE_ float atan2(float p_y, float p_x) { return __builtin_atan2f(p_y, p_x); }
	static _ALWAYS_INLINE_ double sqrt(double p_x) { return __builtin_sqrt(p_x); }
	static _ALWAYS_INLINE_ float sqrt(float p_x) { return __builtin_sqrtf(p_x); }
	static _ALWAYS_INLINE_ double fmod(double p_x, double p_y) { return __builtin_fmod(p_x, p_y); }
	static _ALWAYS_INLINE_ float fmod(float p_x, float p_y) { return __builtin_fmodf(p_x, p_y); }
	static _ALWAYS_INLINE_ double floor(double p_x) { return __builtin_floor(p_x); }
	static _ALWAYS_INLINE_ float floor(float p_x) { return __builtin_floorf(p_x); }
	static _ALWAYS_INLINE_ double ceil(double p_x) { return __builtin_ceil(p_x); }
	static _ALWAYS_INLINE_ float ceil(float p_x) { return __builtin_ceilf(p_x); }
	// Halves go away from zero.
	static _ALWAYS_INLINE_ double round(double p_x) { return __builtin_round(p_x); }
	static _ALWAYS_INLINE_ float round(float p_x) { return __builtin_roundf(p_x); }
	static _ALWAYS_INLINE_ double trunc(double p_x) { return __builtin_trunc(p_x); }
	static _ALWAYS_INLINE_ float trunc(float p_x) { return __builtin_truncf(p_x); }
	static _ALWAYS_INLINE_ double pow(double p_x, double p_y) { return __builtin_pow(p_x, p_y); }
	static _ALWAYS_INLINE_ float pow(float p_x, float p_y) { return __builtin_powf(p_x, p_y); }
	static _ALWAYS_INLINE_ double log(double p_x) { return __builtin_log(p_x); }
	static _ALWAYS_INLINE_ float log(float p_x) { return __builtin_logf(p_x); }
	static _ALWAYS_INLINE_ double exp(double p_x) { return __builtin_exp(p_x); }
	static _ALWAYS_INLINE_ float exp(float p_x) { return __builtin_expf(p_x); }

	// IEEE tests on the bits, so they hold whatever the compiler assumes
	// about NaN: exponent all ones with a non-zero (NaN) or zero (infinity)
	// mantissa, either sign.
	static _ALWAYS_INLINE_ bool is_nan(double p_val) {
		uint64_t bits;
		memcpy(&bits, &p_val, sizeof(bits));
		return ((bits >> 52) & 0x7ff) == 0x7ff && (bits & 0xfffffffffffffULL) != 0;
	}
	static _ALWAYS_INLINE_ bool is_nan(float p_val) {
		uint32_t bits;
		memcpy(&bits, &p_val, sizeof(bits));
		return ((bits >> 23) & 0xff) == 0xff && (bits & 0x7fffff) != 0;
	}
	static _ALWAYS_INLINE_ bool is_inf(double p_val) {
		uint64_t bits;
		memcpy(&bits, &p_val, sizeof(bits));
		return ((bits >> 52) & 0x7ff) == 0x7ff && (bits & 0xfffffffffffffULL) == 0;
	}
	static _ALWAYS_INLINE_ bool is_inf(float p_val) {
		uint32_t bits;
		memcpy(&bits, &p_val, sizeof(bits));
		return ((bits >> 23) & 0xff) == 0xff && (bits & 0x7fffff) == 0;
	}

	static _ALWAYS_INLINE_ double abs(double p_value) { return __builtin_fabs(p_value); }
	static _ALWAYS_INLINE_ float abs(float p_value) { return __builtin_fabsf(p_value); }
	// The smallest integer has no positive counterpart: it saturates to the
	// largest one instead of overflowing.
	static _ALWAYS_INLINE_ int abs(int p_value) {
		return p_value >= 0 ? p_value : (p_value == INT_MIN ? INT_MAX : -p_value);
	}
	static _ALWAYS_INLINE_ int64_t abs(int64_t p_value) {
		return p_value >= 0 ? p_value : (p_value == INT64_MIN ? INT64_MAX : -p_value);
	}

	// Remainder with the sign of the divisor; a negative zero comes out as +0.
	static _ALWAYS_INLINE_ double fposmod(double p_x, double p_y) {
		double value = Math::fmod(p_x, p_y);
		if (((value < 0) && (p_y > 0)) || ((value > 0) && (p_y < 0))) {
			value += p_y;
		}
		value += 0.0;
		return value;
	}
	static _ALWAYS_INLINE_ float fposmod(float p_x, float p_y) {
		float value = Math::fmod(p_x, p_y);
		if (((value < 0) && (p_y > 0)) || ((value > 0) && (p_y < 0))) {
			value += p_y;
		}
		value += 0.0f;
		return value;
	}

	static _ALWAYS_INLINE_ int64_t posmod(int64_t p_x, int64_t p_y) {
		ERR_FAIL_COND_V_MSG(p_y == 0, 0, "Division by zero in posmod is undefined. Returning 0 as fallback.");
		// Every number is a multiple of -1, and the smallest value % -1
		// would overflow.
		if (p_y == -1) {
			return 0;
		}
		int64_t value = p_x % p_y;
		if (((value < 0) && (p_y > 0)) || ((value > 0) && (p_y < 0))) {
			value += p_y;
		}
		return value;
	}

	// Wraps value into [min, max) (into (max, min] when max < min). Computed
	// in 128 bits so that every 64-bit input is defined: the result always
	// lies between min and max and fits again.
	static _ALWAYS_INLINE_ int64_t wrapi(int64_t p_value, int64_t p_min, int64_t p_max) {
		const __int128 range = (__int128)p_max - p_min;
		if (range == 0) {
			return p_min;
		}
		const __int128 offset = ((((__int128)p_value - p_min) % range) + range) % range;
		return (int64_t)(p_min + offset);
	}

	static _ALWAYS_INLINE_ double wrapf(double p_value, double p_min, double p_max) {
		const double range = p_max - p_min;
		const double result = is_zero_approx(range) ? p_min : p_value - (range * Math::floor((p_value - p_min) / range));
		if (is_equal_approx(result, p_max)) {
			return p_min;
		}
		return result;
	}
	static _ALWAYS_INLINE_ float wrapf(float p_value, float p_min, float p_max) {
		const float range = p_max - p_min;
		const float result = is_zero_approx(range) ? p_min : p_value - (range * Math::floor((p_value - p_min) / range));
		if (is_equal_approx(result, p_max)) {
			return p_min;
		}
		return result;
	}

	static _ALWAYS_INLINE_ double deg2rad(double p_y) { return p_y * Math_PI / 180.0; }
	static _ALWAYS_INLINE_ float deg2rad(float p_y) { return p_y * (float)Math_PI / 180.0f; }
	static _ALWAYS_INLINE_ double rad2deg(double p_y) { return p_y * 180.0 / Math_PI; }
	static _ALWAYS_INLINE_ float rad2deg(float p_y) { return p_y * 180.0f / (float)Math_PI; }

	static _ALWAYS_INLINE_ double lerp(double p_from, double p_to, double p_weight) { return p_from + (p_to - p_from) * p_weight; }
	static _ALWAYS_INLINE_ float lerp(float p_from, float p_to, float p_weight) { return p_from + (p_to - p_from) * p_weight; }

	// Turns the short way round.
	static _ALWAYS_INLINE_ double lerp_angle(double p_from, double p_to, double p_weight) {
		const double difference = Math::fmod(p_to - p_from, Math_TAU);
		const double distance = Math::fmod(2.0 * difference, Math_TAU) - difference;
		return p_from + distance * p_weight;
	}
	static _ALWAYS_INLINE_ float lerp_angle(float p_from, float p_to, float p_weight) {
		const float difference = Math::fmod(p_to - p_from, (float)Math_TAU);
		const float distance = Math::fmod(2.0f * difference, (float)Math_TAU) - difference;
		return p_from + distance * p_weight;
	}

	static _ALWAYS_INLINE_ double inverse_lerp(double p_from, double p_to, double p_value) { return (p_value - p_from) / (p_to - p_from); }
	static _ALWAYS_INLINE_ float inverse_lerp(float p_from, float p_to, float p_value) { return (p_value - p_from) / (p_to - p_from); }

	static _ALWAYS_INLINE_ double range_lerp(double p_value, double p_istart, double p_istop, double p_ostart, double p_ostop) {
		return Math::lerp(p_ostart, p_ostop, Math::inverse_lerp(p_istart, p_istop, p_value));
	}
	static _ALWAYS_INLINE_ float range_lerp(float p_value, float p_istart, float p_istop, float p_ostart, float p_ostop) {
		return Math::lerp(p_ostart, p_ostop, Math::inverse_lerp(p_istart, p_istop, p_value));
	}

	static _ALWAYS_INLINE_ double smoothstep(double p_from, double p_to, double p_s) {
		if (is_equal_approx(p_from, p_to)) {
			return p_from;
		}
		const double s = CLAMP((p_s - p_from) / (p_to - p_from), 0.0, 1.0);
		return s * s * (3.0 - 2.0 * s);
	}
	static _ALWAYS_INLINE_ float smoothstep(float p_from, float p_to, float p_s) {
		if (is_equal_approx(p_from, p_to)) {
			return p_from;
		}
		const float s = CLAMP((p_s - p_from) / (p_to - p_from), 0.0f, 1.0f);
		return s * s * (3.0f - 2.0f * s);
	}

	// A negative delta moves away from the target.
	static _ALWAYS_INLINE_ double move_toward(double p_from, double p_to, double p_delta) {
		return abs(p_to - p_from) <= p_delta ? p_to : p_from + SGN(p_to - p_from) * p_delta;
	}
	static _ALWAYS_INLINE_ float move_toward(float p_from, float p_to, float p_delta) {
		return abs(p_to - p_from) <= p_delta ? p_to : p_from + SGN(p_to - p_from) * p_delta;
	}

	static _ALWAYS_INLINE_ double linear2db(double p_linear) { return Math::log(p_linear) * Math_LINEAR2DB; }
	static _ALWAYS_INLINE_ float linear2db(float p_linear) { return Math::log(p_linear) * (float)Math_LINEAR2DB; }
	static _ALWAYS_INLINE_ double db2linear(double p_db) { return Math::exp(p_db * Math_DB2LINEAR); }
	static _ALWAYS_INLINE_ float db2linear(float p_db) { return Math::exp(p_db * (float)Math_DB2LINEAR); }

	// The tolerance scales with the first operand only.
	static _ALWAYS_INLINE_ bool is_equal_approx(float p_a, float p_b) {
		if (p_a == p_b) {
			return true;
		}
		float tolerance = (float)CMP_TOLERANCE * abs(p_a);
		if (tolerance < (float)CMP_TOLERANCE) {
			tolerance = (float)CMP_TOLERANCE;
		}
		return abs(p_a - p_b) < tolerance;
	}
	static _ALWAYS_INLINE_ bool is_equal_approx(double p_a, double p_b) {
		if (p_a == p_b) {
			return true;
		}
		double tolerance = CMP_TOLERANCE * abs(p_a);
		if (tolerance < CMP_TOLERANCE) {
			tolerance = CMP_TOLERANCE;
		}
		return abs(p_a - p_b) < tolerance;
	}
	static _ALWAYS_INLINE_ bool is_equal_approx(float p_a, float p_b, float p_tolerance) {
		if (p_a == p_b) {
			return true;
		}
		return abs(p_a - p_b) < p_tolerance;
	}
	static _ALWAYS_INLINE_ bool is_equal_approx(double p_a, double p_b, double p_tolerance) {
		if (p_a == p_b) {
			return true;
		}
		return abs(p_a - p_b) < p_tolerance;
	}

	static _ALWAYS_INLINE_ bool is_equal_approx_ratio(float p_a, float p_b, float p_epsilon = CMP_TOLERANCE, float p_min_epsilon = CMP_TOLERANCE) {
		float diff = abs(p_a - p_b);
		if (diff == 0 || diff < p_min_epsilon) {
			return true;
		}
		const float avg_size = (abs(p_a) + abs(p_b)) * 0.5f;
		diff /= avg_size;
		return diff < p_epsilon;
	}

	static _ALWAYS_INLINE_ bool is_equal_approx_ratio(double p_a, double p_b, double p_epsilon = CMP_TOLERANCE, double p_min_epsilon = CMP_TOLERANCE) {
		double diff = abs(p_a - p_b);
		if (diff == 0 || diff < p_min_epsilon) {
			return true;
		}
		const double avg_size = (abs(p_a) + abs(p_b)) * 0.5;
		diff /= avg_size;
		return diff < p_epsilon;
	}

	static _ALWAYS_INLINE_ bool is_zero_approx(float p_value) { return abs(p_value) < (float)CMP_TOLERANCE; }
	static _ALWAYS_INLINE_ bool is_zero_approx(double p_value) { return abs(p_value) < CMP_TOLERANCE; }

	// Number of decimals a step needs (0 to 9).
	static int step_decimals(double p_step);
	// The same, but 16 for steps below 1e-13 (every negative step too).
	static int range_step_decimals(double p_step);
	// Deprecated: use move_toward.
	static double dectime(double p_value, double p_amount, double p_step);
	static double ease(double p_x, double p_c);
	// Rounds to the nearest multiple of step, halves up; a zero step keeps
	// the value.
	static double stepify(double p_value, double p_step);
	// The smallest prime of the hash-table size table greater than the value.
	static uint32_t larger_prime(uint32_t p_val);

	static void seed(uint64_t p_x);
	static void randomize();
	// One draw of a throw-away generator seeded with *p_seed; the seed is
	// replaced by a follow-up seed, so repeated calls form a chain.
	static uint32_t rand_from_seed(uint64_t *p_seed);
	static uint32_t rand();
	// In [0, 1]; rounding can give exactly 1.0.
	static _ALWAYS_INLINE_ float randf() { return (float)rand() * (1.0f / 4294967296.0f); }

	static double random(double p_from, double p_to);
	static float random(float p_from, float p_to);
};

#endif // MATH_FUNCS_H
