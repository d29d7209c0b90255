#include "core/math/math_funcs.h"

#include "core/ustring.h"

RandomPCG Math::default_rand(PCG_DEFAULT_SEED, PCG_DEFAULT_STREAM);

uint32_t Math::rand_from_seed(uint64_t *p_seed) {
	RandomPCG rng = RandomPCG(*p_seed, PCG_DEFAULT_STREAM);
	const uint32_t r = rng.randi();
	*p_seed = rng.get_seed();
	return r;
}

void Math::seed(uint64_t p_x) {
	default_rand.seed(p_x);
}

void Math::randomize() {
	default_rand.randomize();
}

uint32_t Math::rand() {
	return default_rand.randi();
}

double Math::random(double p_from, double p_to) {
	return default_rand.random(p_from, p_to);
}

float Math::random(float p_from, float p_to) {
	return default_rand.random(p_from, p_to);
}

int Math::step_decimals(double p_step) {
	static const int maxn = 10;
	static const double sd[maxn] = {
		0.9999, // Just below each power of ten, to absorb rounding of the step.
		0.09999,
		0.009999,
		0.0009999,
		0.00009999,
		0.000009999,
		0.0000009999,
		0.00000009999,
		0.000000009999,
		0.0000000009999
	};

	const double abs = Math::abs(p_step);
	// The fraction; trunc() rather than an int cast keeps huge steps defined.
	const double decs = abs - Math::trunc(abs);
	for (int i = 0; i < maxn; i++) {
		if (decs >= sd[i]) {
			return i;
		}
	}
	return 0;
}

int Math::range_step_decimals(double p_step) {
	if (p_step < static_cast<double>(1e-13)) {
		return 16; // Tested before the absolute value: negative steps too.
	}
	return step_decimals(p_step);
}

double Math::dectime(double p_value, double p_amount, double p_step) {
	WARN_DEPRECATED_MSG("The `dectime()` function has been deprecated and will be removed in Quarn 4.0. Use `move_toward()` instead.");
	double val = Math::abs(p_value);
	val -= p_amount * p_step;
	if (val <= 0.0) {
		val = 0.0;
	}
	return p_value < 0 ? -val : val;
}

double Math::ease(double p_x, double p_c) {
	if (p_x < 0) {
		p_x = 0;
	} else if (p_x > 1.0) {
		p_x = 1.0;
	}
	if (p_c > 0) {
		if (p_c < 1.0) {
			return 1.0 - Math::pow(1.0 - p_x, 1.0 / p_c);
		} else {
			return Math::pow(p_x, p_c);
		}
	} else if (p_c < 0) {
		// In-out curve.
		if (p_x < 0.5) {
			return Math::pow(p_x * 2.0, -p_c) * 0.5;
		} else {
			return (1.0 - Math::pow(1.0 - (p_x - 0.5) * 2.0, -p_c)) * 0.5 + 0.5;
		}
	} else {
		return 0; // No ease (raw); also for a NaN curve.
	}
}

double Math::stepify(double p_value, double p_step) {
	if (p_step != 0) {
		p_value = Math::floor(p_value / p_step + 0.5) * p_step;
	}
	return p_value;
}

static bool _is_prime(uint32_t p_val) {
	if (p_val < 2) {
		return false;
	}
	if (p_val % 2 == 0) {
		return p_val == 2;
	}
	for (uint32_t d = 3; d <= p_val / d; d += 2) {
		if (p_val % d == 0) {
			return false;
		}
	}
	return true;
}

uint32_t Math::larger_prime(uint32_t p_val) {
	static const uint32_t primes[] = {
		5,
		13,
		23,
		47,
		97,
		193,
		389,
		769,
		1543,
		3079,
		6151,
		12289,
		24593,
		49157,
		98317,
		196613,
		393241,
		786433,
		1572869,
		3145739,
		6291469,
		12582917,
		25165843,
		50331653,
		100663319,
		201326611,
		402653189,
		805306457,
		1610612741,
		0,
	};

	int idx = 0;
	while (primes[idx] != 0) {
		if (primes[idx] > p_val) {
			return primes[idx];
		}
		idx++;
	}

	// Past the table a caller still needs a size that is prime and larger
	// than asked for: search upward. Above the largest 32-bit prime there is
	// none, so that prime is the answer.
	const uint32_t largest_32bit_prime = 4294967291u;
	uint32_t result = largest_32bit_prime;
	if (p_val < largest_32bit_prime) {
		result = p_val + 1;
		while (!_is_prime(result)) {
			result++;
		}
	}
	ERR_PRINT("No prime in the table is greater than " + itos(p_val) + "; using " + itos(result) + ".");
	return result;
}
