#ifndef SIMPLEX_LATTICE_NOISE_H
#define SIMPLEX_LATTICE_NOISE_H

#include <stdint.h>

// Gradient noise on the stretched simplex lattice in 2, 3 and 4 dimensions:
// every lattice point within distance sqrt(2) of the sample adds a gradient
// ramp under a (2 - d^2)^4 falloff, so the noise is smooth everywhere and
// zero on the lattice points. A context is the seeded state (a permutation
// and the 3D gradient choice per entry); reading it never changes it, so one
// context serves any number of threads.

struct osn_context {
	int16_t perm[256];
	int16_t perm_grad_index_3d[256];
};

// Fills the context from the seed; the same seed always gives the same
// tables. Returns 0.
int open_simplex_noise(int64_t p_seed, osn_context *r_context);

// Noise at a point, in about -1 to 1. A coordinate that is not finite, or
// beyond 2^50 in magnitude (where no fraction is left), gives 0.
double open_simplex_noise2(const osn_context *p_context, double p_x, double p_y);
double open_simplex_noise3(const osn_context *p_context, double p_x, double p_y, double p_z);
double open_simplex_noise4(const osn_context *p_context, double p_x, double p_y, double p_z, double p_w);

#endif // SIMPLEX_LATTICE_NOISE_H
