#ifndef EASING_EQUATIONS_H
#define EASING_EQUATIONS_H

#include "core/math/math_funcs.h"

// The classic easing equations. Every curve takes the time t since the start,
// the initial value b, the delta c and the duration d. Powers, sines,
// cosines and square roots are taken in double precision and the result
// is handed back in single precision. None guards against d = 0: callers do.

namespace easing {

typedef double dbl;

// Every family's out-in: the out curve at double speed over the first half
// of the delta, then the in curve from the midpoint.
template <real_t (*In)(real_t, real_t, real_t, real_t), real_t (*Out)(real_t, real_t, real_t, real_t)>
real_t out_in(real_t t, real_t b, real_t c, real_t d) {
	if (t < d / 2) {
		return Out(t * 2, b, c / 2, d);
	}
	return In(t * 2 - d, b + c / 2, c / 2, d);
}

namespace linear {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c * t / d + b;
}
} // namespace linear

namespace sine {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	return -c * Math::cos(dbl(t / d) * (Math_PI / 2)) + c + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	return c * Math::sin(dbl(t / d) * (Math_PI / 2)) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	return -c / 2 * (Math::cos(Math_PI * t / d) - 1) + b;
}
} // namespace sine

namespace quint {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c * Math::pow(dbl(t / d), 5.0) + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	return c * (Math::pow(dbl(t / d - 1), 5.0) + 1) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	const real_t u = t / d * 2;
	if (u < 1) {
		return c / 2 * Math::pow(dbl(u), 5.0) + b;
	}
	return c / 2 * (Math::pow(dbl(u - 2), 5.0) + 2) + b;
}
} // namespace quint

namespace quart {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c * Math::pow(dbl(t / d), 4.0) + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	return -c * (Math::pow(dbl(t / d - 1), 4.0) - 1) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	const real_t u = t / d * 2;
	if (u < 1) {
		return c / 2 * Math::pow(dbl(u), 4.0) + b;
	}
	return -c / 2 * (Math::pow(dbl(u - 2), 4.0) - 2) + b;
}
} // namespace quart

namespace quad {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c * Math::pow(dbl(t / d), 2.0) + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	const real_t v = t / d;
	return -c * v * (v - 2) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	const real_t u = t / d * 2;
	if (u < 1) {
		return c / 2 * Math::pow(dbl(u), 2.0) + b;
	}
	return -c / 2 * ((u - 1) * (u - 3) - 1) + b;
}
} // namespace quad

namespace expo {
// The in curve stops 0.001 c short of the end, and the out curve starts
// 0.001 c early, so that each meets its exact end point.
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	return c * Math::pow(2.0, 10.0 * dbl(t / d - 1)) + b - c * 0.001;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	if (t == d) {
		return b + c;
	}
	return c * 1.001 * (1 - Math::pow(2.0, -10.0 * dbl(t / d))) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	if (t == d) {
		return b + c;
	}
	const real_t u = t / d * 2;
	if (u < 1) {
		return c / 2 * Math::pow(2.0, 10.0 * dbl(u - 1)) + b - c * 0.0005;
	}
	return c / 2 * 1.0005 * (2 - Math::pow(2.0, -10.0 * dbl(u - 1))) + b;
}
} // namespace expo

namespace elastic {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	real_t v = t / d;
	if (v == 1) {
		return b + c;
	}
	v -= 1;
	const real_t p = d * 0.3f;
	const real_t s = p / 4;
	const dbl post_fix = c * Math::pow(2.0, 10.0 * v);
	return -(post_fix * Math::sin(dbl(v * d - s) * (2 * Math_PI) / p)) + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	const real_t v = t / d;
	if (v == 1) {
		return b + c;
	}
	const real_t p = d * 0.3f;
	const real_t s = p / 4;
	return c * Math::pow(2.0, -10.0 * v) * Math::sin(dbl(v * d - s) * (2 * Math_PI) / p) + c + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t == 0) {
		return b;
	}
	const real_t u = t / (d / 2);
	if (u == 2) {
		return b + c;
	}
	const real_t p = d * (0.3f * 1.5f);
	const real_t s = p / 4;
	const real_t q = u - 1;
	if (u < 1) {
		const dbl post_fix = c * Math::pow(2.0, 10.0 * q);
		return -0.5 * (post_fix * Math::sin(dbl(q * d - s) * (2 * Math_PI) / p)) + b;
	}
	const dbl post_fix = c * Math::pow(2.0, -10.0 * q);
	return post_fix * Math::sin(dbl(q * d - s) * (2 * Math_PI) / p) * 0.5 + c + b;
}
} // namespace elastic

namespace cubic {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c * Math::pow(dbl(t / d), 3.0) + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	return c * (Math::pow(dbl(t / d - 1), 3.0) + 1) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	const real_t u = t / d * 2;
	if (u < 1) {
		return c / 2 * Math::pow(dbl(u), 3.0) + b;
	}
	return c / 2 * (Math::pow(dbl(u - 2), 3.0) + 2) + b;
}
} // namespace cubic

namespace circ {
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	const real_t v = t / d;
	return -c * (Math::sqrt(dbl(1 - v * v)) - 1) + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	const real_t v = t / d - 1;
	return c * Math::sqrt(dbl(1 - v * v)) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	const real_t u = t / d * 2;
	if (u < 1) {
		return -c / 2 * (Math::sqrt(dbl(1 - u * u)) - 1) + b;
	}
	const real_t v = u - 2;
	return c / 2 * (Math::sqrt(dbl(1 - v * v)) + 1) + b;
}
} // namespace circ

namespace bounce {
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	real_t v = t / d;
	if (v < (1 / 2.75f)) {
		return c * (7.5625f * v * v) + b;
	}
	if (v < (2 / 2.75f)) {
		v -= 1.5f / 2.75f;
		return c * (7.5625f * v * v + 0.75f) + b;
	}
	if (v < (2.5f / 2.75f)) {
		v -= 2.25f / 2.75f;
		return c * (7.5625f * v * v + 0.9375f) + b;
	}
	v -= 2.625f / 2.75f;
	return c * (7.5625f * v * v + 0.984375f) + b;
}
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	return c - out(d - t, 0, c, d) + b;
}
// Built like out-in, in the other order.
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	if (t < d / 2) {
		return in(t * 2, b, c / 2, d);
	}
	return out(t * 2 - d, b + c / 2, c / 2, d);
}
} // namespace bounce

namespace back {
constexpr real_t s = 1.70158f;
inline real_t in(real_t t, real_t b, real_t c, real_t d) {
	const real_t v = t / d;
	return c * v * v * ((s + 1) * v - s) + b;
}
inline real_t out(real_t t, real_t b, real_t c, real_t d) {
	const real_t v = t / d - 1;
	return c * (v * v * ((s + 1) * v + s) + 1) + b;
}
inline real_t in_out(real_t t, real_t b, real_t c, real_t d) {
	const real_t s2 = s * 1.525f;
	const real_t u = t / d * 2;
	if (u < 1) {
		return c / 2 * (u * u * ((s2 + 1) * u - s2)) + b;
	}
	const real_t v = u - 2;
	return c / 2 * (v * v * ((s2 + 1) * v + s2) + 2) + b;
}
} // namespace back

} // namespace easing

#endif // EASING_EQUATIONS_H
