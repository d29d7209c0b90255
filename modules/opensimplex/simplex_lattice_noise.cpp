#include "modules/opensimplex/simplex_lattice_noise.h"

#include <cmath>

namespace {

// Gradient sets: evenly spread directions in 2D, the cube's edge midpoints in
// 3D and the tesseract's cell-edge midpoints in 4D, each scaled so that a
// full sum lands in about -1 to 1 (the NORM scales below divide by the
// largest magnitude found over millions of random samples).
const double GRAD_2D[8][2] = {
	{ 1, 0 }, { 0.70710678118654752, 0.70710678118654752 }, { 0, 1 }, { -0.70710678118654752, 0.70710678118654752 },
	{ -1, 0 }, { -0.70710678118654752, -0.70710678118654752 }, { 0, -1 }, { 0.70710678118654752, -0.70710678118654752 }
};

const double GRAD_3D[12][3] = {
	{ 1, 1, 0 }, { -1, 1, 0 }, { 1, -1, 0 }, { -1, -1, 0 },
	{ 1, 0, 1 }, { -1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 },
	{ 0, 1, 1 }, { 0, -1, 1 }, { 0, 1, -1 }, { 0, -1, -1 }
};

struct Grad4Table {
	double g[32][4];
	Grad4Table() {
		int n = 0;
		for (int zero = 0; zero < 4; zero++) {
			for (int signs = 0; signs < 8; signs++) {
				int bit = 0;
				for (int c = 0; c < 4; c++) {
					g[n][c] = c == zero ? 0.0 : ((signs >> bit++) & 1) ? -1.0
					                                                   : 1.0;
				}
				n++;
			}
		}
	}
};
const Grad4Table GRAD_4D;

const double NORM_2D = 1.0 / 7.62;
const double NORM_3D = 1.0 / 10.57;
const double NORM_4D = 1.0 / 12.71;

// The lattice offsets from the stretched cell's base corner that can lie
// within reach of a sample in the cell. The squared distance from the sample
// to a point is |v|^2 + (sum of v)^2 for v = fraction - offset, so an offset
// with two components outside 0..1 is always at least 2 away.
template <int N>
struct Offsets {
	int count = 0;
	int8_t o[N * (1 << N) + (1 << N)][N];
	Offsets() {
		int total = 1;
		for (int i = 0; i < N; i++) {
			total *= 4;
		}
		for (int k = 0; k < total; k++) {
			int8_t v[N];
			int outside = 0;
			int code = k;
			for (int i = 0; i < N; i++) {
				v[i] = int8_t((code & 3) - 1);
				code >>= 2;
				outside += (v[i] < 0 || v[i] > 1) ? 1 : 0;
			}
			if (outside > 1) {
				continue;
			}
			for (int i = 0; i < N; i++) {
				o[count][i] = v[i];
			}
			count++;
		}
	}
};
const Offsets<2> OFFSETS_2D;
const Offsets<3> OFFSETS_3D;
const Offsets<4> OFFSETS_4D;

// Below 2^50 a double still holds fractions, and cell indices fit in int64.
const double LIMIT = 1125899906842624.0;

template <int N>
double _lattice_sum(const osn_context *p_ctx, const double *p_x, const Offsets<N> &p_offsets) {
	const double stretch = (1.0 / std::sqrt(double(N + 1)) - 1.0) / N;
	const double squish = (std::sqrt(double(N + 1)) - 1.0) / N;
	double sum_x = 0;
	for (int i = 0; i < N; i++) {
		if (!(std::fabs(p_x[i]) < LIMIT)) {
			return 0; // Not finite, or too large to have a fraction.
		}
		sum_x += p_x[i];
	}
	int64_t base[N];
	double frac[N];
	for (int i = 0; i < N; i++) {
		const double s = p_x[i] + stretch * sum_x;
		const double b = std::floor(s);
		base[i] = int64_t(b);
		frac[i] = s - b;
	}

	double value = 0;
	for (int k = 0; k < p_offsets.count; k++) {
		const int8_t *o = p_offsets.o[k];
		double v[N];
		double len2 = 0;
		double vsum = 0;
		for (int i = 0; i < N; i++) {
			v[i] = frac[i] - o[i];
			len2 += v[i] * v[i];
			vsum += v[i];
		}
		double attn = 2.0 - len2 - vsum * vsum;
		if (attn <= 0) {
			continue;
		}
		// The offset back in unstretched space.
		const double shift = squish * vsum;
		int h = 0;
		for (int i = 0; i < N; i++) {
			h = p_ctx->perm[(h + int((base[i] + o[i]) & 0xFF)) & 0xFF];
		}
		const double *g;
		if constexpr (N == 2) {
			g = GRAD_2D[h & 7];
		} else if constexpr (N == 3) {
			g = GRAD_3D[p_ctx->perm_grad_index_3d[h]];
		} else {
			g = GRAD_4D.g[h & 31];
		}
		double ramp = 0;
		for (int i = 0; i < N; i++) {
			ramp += g[i] * (v[i] + shift);
		}
		attn *= attn;
		value += attn * attn * ramp;
	}
	return value;
}

} // namespace

int open_simplex_noise(int64_t p_seed, osn_context *r_context) {
	int16_t source[256];
	for (int i = 0; i < 256; i++) {
		source[i] = int16_t(i);
	}
	// A 64-bit linear congruential stream drives a Fisher-Yates shuffle.
	uint64_t state = uint64_t(p_seed);
	for (int i = 255; i >= 0; i--) {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		const int r = int((state >> 33) % uint64_t(i + 1));
		r_context->perm[i] = source[r];
		r_context->perm_grad_index_3d[i] = int16_t(source[r] % 12);
		source[r] = source[i];
	}
	return 0;
}

double open_simplex_noise2(const osn_context *p_context, double p_x, double p_y) {
	const double x[2] = { p_x, p_y };
	return _lattice_sum<2>(p_context, x, OFFSETS_2D) * NORM_2D;
}

double open_simplex_noise3(const osn_context *p_context, double p_x, double p_y, double p_z) {
	const double x[3] = { p_x, p_y, p_z };
	return _lattice_sum<3>(p_context, x, OFFSETS_3D) * NORM_3D;
}

double open_simplex_noise4(const osn_context *p_context, double p_x, double p_y, double p_z, double p_w) {
	const double x[4] = { p_x, p_y, p_z, p_w };
	return _lattice_sum<4>(p_context, x, OFFSETS_4D) * NORM_4D;
}
