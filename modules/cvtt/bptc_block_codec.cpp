#include "modules/cvtt/bptc_block_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bptc_codec {

namespace {

// --- Tables of the BPTC format definition ---

// Two-subset partitions: bit i set when pixel i belongs to subset 1.
const uint16_t PARTITIONS_2[64] = {
	0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80,
	0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8, 0xFF00, 0xFFF0, 0xF000,
	0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE,
	0x088C, 0x3110, 0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C,
	0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696, 0xA55A,
	0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660,
	0x0272, 0x04E4, 0x4E40, 0x2720, 0xC936, 0x936C, 0x39C6, 0x639C,
	0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22
};

const uint8_t PARTITIONS_3[64][16] = {
	{ 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2 },
	{ 0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1 },
	{ 0, 0, 0, 0, 2, 0, 0, 1, 2, 2, 1, 1, 2, 2, 1, 1 },
	{ 0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1 },
	{ 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2 },
	{ 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2 },
	{ 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1 },
	{ 0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1 },
	{ 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2 },
	{ 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2 },
	{ 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2 },
	{ 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2 },
	{ 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2 },
	{ 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2 },
	{ 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2 },
	{ 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0, 2, 2, 2, 0 },
	{ 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2 },
	{ 0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0 },
	{ 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2 },
	{ 0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1 },
	{ 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2, 0, 2, 2, 2 },
	{ 0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 1, 2, 2, 2, 1 },
	{ 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2 },
	{ 0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 2, 1, 0 },
	{ 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0 },
	{ 0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2 },
	{ 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0 },
	{ 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1 },
	{ 0, 0, 2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 0, 0, 2, 2 },
	{ 0, 1, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 2, 2, 2, 2 },
	{ 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1 },
	{ 0, 0, 0, 0, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1 },
	{ 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 2, 2, 2 },
	{ 0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1 },
	{ 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 2, 2, 2 },
	{ 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0 },
	{ 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0 },
	{ 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0 },
	{ 0, 1, 2, 0, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2, 0 },
	{ 0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1 },
	{ 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1 },
	{ 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2 },
	{ 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1 },
	{ 0, 0, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2 },
	{ 0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 1, 1 },
	{ 0, 2, 2, 0, 1, 2, 2, 1, 0, 2, 2, 0, 1, 2, 2, 1 },
	{ 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1 },
	{ 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1 },
	{ 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2 },
	{ 0, 2, 2, 2, 0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1 },
	{ 0, 0, 0, 2, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 1, 2 },
	{ 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2 },
	{ 0, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2 },
	{ 0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1, 2, 0, 0, 0, 2 },
	{ 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2 },
	{ 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2 },
	{ 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2 },
	{ 0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2 },
	{ 0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2 },
	{ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2 },
	{ 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1 },
	{ 0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2 },
	{ 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2 },
	{ 0, 1, 1, 1, 2, 0, 1, 1, 2, 2, 0, 1, 2, 2, 2, 0 },
};

// The pixel whose index drops its top bit, for subset 1 of the two-subset
// partitions and subsets 1 and 2 of the three-subset ones (subset 0's is
// always pixel 0).
const uint8_t ANCHOR_2[64] = {
	15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
	15, 2, 8, 2, 2, 8, 8, 15, 2, 8, 2, 2, 8, 8, 2, 2,
	15, 15, 6, 8, 2, 8, 15, 15, 2, 8, 2, 2, 2, 15, 15, 6,
	6, 2, 6, 8, 15, 15, 2, 2, 15, 15, 15, 15, 15, 2, 2, 15
};

const uint8_t ANCHOR_3_SECOND[64] = {
	3, 3, 15, 15, 8, 3, 15, 15, 8, 8, 6, 6, 6, 5, 3, 3,
	3, 3, 8, 15, 3, 3, 6, 10, 5, 8, 8, 6, 8, 5, 15, 15,
	8, 15, 3, 5, 6, 10, 8, 15, 15, 3, 15, 5, 15, 15, 15, 15,
	3, 15, 5, 5, 5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3, 3
};

const uint8_t ANCHOR_3_THIRD[64] = {
	15, 8, 8, 3, 15, 15, 3, 8, 15, 15, 15, 15, 15, 15, 15, 8,
	15, 8, 15, 3, 15, 8, 15, 8, 3, 15, 6, 10, 15, 15, 10, 8,
	15, 3, 15, 10, 10, 8, 9, 10, 6, 15, 8, 15, 3, 6, 6, 8,
	15, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3, 15, 15, 8
};

const uint8_t WEIGHTS_2[4] = { 0, 21, 43, 64 };
const uint8_t WEIGHTS_3[8] = { 0, 9, 18, 27, 37, 46, 55, 64 };
const uint8_t WEIGHTS_4[16] = { 0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64 };

const uint8_t *weights(int p_bits) {
	return p_bits == 2 ? WEIGHTS_2 : (p_bits == 3 ? WEIGHTS_3 : WEIGHTS_4);
}

struct ModeInfo {
	int subsets;
	int partition_bits;
	int rotation_bits;
	int index_select_bits;
	int color_bits;
	int alpha_bits;
	int endpoint_pbits;
	int shared_pbits;
	int index_bits;
	int index_bits2;
};

const ModeInfo MODES[8] = {
	{ 3, 4, 0, 0, 4, 0, 1, 0, 3, 0 },
	{ 2, 6, 0, 0, 6, 0, 0, 1, 3, 0 },
	{ 3, 6, 0, 0, 5, 0, 0, 0, 2, 0 },
	{ 2, 6, 0, 0, 7, 0, 1, 0, 2, 0 },
	{ 1, 0, 2, 1, 5, 6, 0, 0, 2, 3 },
	{ 1, 0, 2, 0, 7, 8, 0, 0, 2, 2 },
	{ 1, 0, 0, 0, 7, 7, 1, 0, 4, 0 },
	{ 2, 6, 0, 0, 5, 5, 1, 0, 2, 0 },
};

int subset_of(int p_subsets, int p_partition, int p_pixel) {
	if (p_subsets == 2) {
		return (PARTITIONS_2[p_partition] >> p_pixel) & 1;
	}
	if (p_subsets == 3) {
		return PARTITIONS_3[p_partition][p_pixel];
	}
	return 0;
}

bool is_anchor(int p_subsets, int p_partition, int p_pixel) {
	if (p_pixel == 0) {
		return true;
	}
	if (p_subsets == 2) {
		return p_pixel == ANCHOR_2[p_partition];
	}
	if (p_subsets == 3) {
		return p_pixel == ANCHOR_3_SECOND[p_partition] || p_pixel == ANCHOR_3_THIRD[p_partition];
	}
	return false;
}

int anchor_of(int p_subsets, int p_partition, int p_subset) {
	if (p_subset == 0) {
		return 0;
	}
	if (p_subsets == 2) {
		return ANCHOR_2[p_partition];
	}
	return p_subset == 1 ? ANCHOR_3_SECOND[p_partition] : ANCHOR_3_THIRD[p_partition];
}

struct BitReader {
	const uint8_t *data;
	int pos = 0;
	explicit BitReader(const uint8_t *p_data)
	    : data(p_data) {}
	uint32_t read(int p_bits) {
		uint32_t v = 0;
		for (int i = 0; i < p_bits; i++, pos++) {
			v |= uint32_t((data[pos >> 3] >> (pos & 7)) & 1) << i;
		}
		return v;
	}
};

struct BitWriter {
	uint8_t *data;
	int pos = 0;
	explicit BitWriter(uint8_t *p_data)
	    : data(p_data) { memset(data, 0, 16); }
	void write(uint32_t p_value, int p_bits) {
		for (int i = 0; i < p_bits; i++, pos++) {
			data[pos >> 3] |= uint8_t(((p_value >> i) & 1) << (pos & 7));
		}
	}
};

inline int unquantize(int p_value, int p_bits) {
	const int v = p_value << (8 - p_bits);
	return v | (v >> p_bits);
}

inline int interpolate(int p_e0, int p_e1, int p_weight) {
	return ((64 - p_weight) * p_e0 + p_weight * p_e1 + 32) >> 6;
}

// The direction of greatest spread (power iteration on the covariance).
// It starts from the channel that varies most: a fixed start such as the
// diagonal can be orthogonal to the answer (one channel rising while
// another falls) and would collapse the endpoints onto the mean.
void principal_axis(const float p_cov[4][4], int p_count, float r_axis[4]) {
	int widest = 0;
	for (int c = 1; c < p_count; c++) {
		if (p_cov[c][c] > p_cov[widest][widest]) {
			widest = c;
		}
	}
	for (int c = 0; c < 4; c++) {
		r_axis[c] = c == widest ? 1.0f : 0.0f;
	}
	for (int it = 0; it < 8; it++) {
		float next[4] = {};
		float len = 0;
		for (int a = 0; a < p_count; a++) {
			for (int b = 0; b < p_count; b++) {
				next[a] += p_cov[a][b] * r_axis[b];
			}
			len += next[a] * next[a];
		}
		if (len < 1e-12f) {
			break;
		}
		len = 1.0f / std::sqrt(len);
		for (int a = 0; a < p_count; a++) {
			r_axis[a] = next[a] * len;
		}
	}
}

// --- BC7 encoding ---

// One subset's endpoints over a range of channels: quantised values, their
// p-bits and the chosen indices of its pixels.
struct SubsetFit {
	int q[2][4] = {};
	int p[2] = {};
	uint8_t idx[16] = {};
	int64_t error = 0;
};

struct Channels {
	int first;
	int count;
	int bits[4];
	int pbit_mode; // 0 none, 1 one per endpoint, 2 one per subset.
	int index_bits;
};

int endpoint_value(const Channels &p_ch, const SubsetFit &p_fit, int p_end, int p_c) {
	const int b = p_ch.bits[p_c];
	if (p_ch.pbit_mode) {
		return unquantize((p_fit.q[p_end][p_c] << 1) | p_fit.p[p_end], b + 1);
	}
	return unquantize(p_fit.q[p_end][p_c], b);
}

// Nearest representable value with the given p-bit (or none).
int quantize(float p_value, int p_bits, int p_pbit, bool p_has_pbit, int &r_error) {
	const int n = p_bits + (p_has_pbit ? 1 : 0);
	const int max = (1 << p_bits) - 1;
	int best = 0;
	int best_err = 1 << 30;
	const int centre = p_has_pbit ? int((p_value * ((1 << n) - 1) / 255.0f - p_pbit) * 0.5f + 0.5f) : int(p_value * max / 255.0f + 0.5f);
	for (int q = centre - 1; q <= centre + 1; q++) {
		if (q < 0 || q > max) {
			continue;
		}
		const int v = p_has_pbit ? unquantize((q << 1) | p_pbit, n) : unquantize(q, n);
		const int e = int(std::fabs(v - p_value) * 16);
		if (e < best_err) {
			best_err = e;
			best = q;
		}
	}
	r_error = best_err;
	return best;
}

void quantize_endpoints(const Channels &p_ch, const float p_ends[2][4], SubsetFit &r_fit) {
	if (p_ch.pbit_mode == 0) {
		for (int e = 0; e < 2; e++) {
			for (int c = 0; c < p_ch.count; c++) {
				int err;
				r_fit.q[e][c] = quantize(p_ends[e][c], p_ch.bits[c], 0, false, err);
			}
		}
		return;
	}
	int best_total = 1 << 30;
	for (int combo = 0; combo < 4; combo++) {
		const int p0 = combo & 1;
		const int p1 = p_ch.pbit_mode == 2 ? p0 : (combo >> 1);
		if (p_ch.pbit_mode == 2 && combo > 1) {
			break;
		}
		int total = 0;
		int q[2][4];
		for (int e = 0; e < 2; e++) {
			for (int c = 0; c < p_ch.count; c++) {
				int err;
				q[e][c] = quantize(p_ends[e][c], p_ch.bits[c], e ? p1 : p0, true, err);
				total += err;
			}
		}
		if (total < best_total) {
			best_total = total;
			memcpy(r_fit.q, q, sizeof(q));
			r_fit.p[0] = p0;
			r_fit.p[1] = p1;
		}
	}
}

int64_t assign_indices(const Channels &p_ch, const float (*p_px)[4], const int *p_members, int p_count, SubsetFit &r_fit) {
	const uint8_t *w = weights(p_ch.index_bits);
	const int levels = 1 << p_ch.index_bits;
	int e[2][4];
	for (int end = 0; end < 2; end++) {
		for (int c = 0; c < p_ch.count; c++) {
			e[end][c] = endpoint_value(p_ch, r_fit, end, c);
		}
	}
	int64_t total = 0;
	for (int i = 0; i < p_count; i++) {
		const float *px = p_px[p_members[i]];
		float best = 1e30f;
		int best_k = 0;
		for (int k = 0; k < levels; k++) {
			float err = 0;
			for (int c = 0; c < p_ch.count; c++) {
				const float d = float(interpolate(e[0][c], e[1][c], w[k])) - px[p_ch.first + c];
				err += d * d;
			}
			if (err < best) {
				best = err;
				best_k = k;
			}
		}
		r_fit.idx[i] = uint8_t(best_k);
		total += int64_t(best);
	}
	r_fit.error = total;
	return total;
}

// Principal-axis endpoints, then one least-squares refinement from the
// chosen indices when it lowers the error.
SubsetFit fit_subset(const Channels &p_ch, const float (*p_px)[4], const int *p_members, int p_count) {
	float mean[4] = {};
	for (int i = 0; i < p_count; i++) {
		for (int c = 0; c < p_ch.count; c++) {
			mean[c] += p_px[p_members[i]][p_ch.first + c];
		}
	}
	for (int c = 0; c < p_ch.count; c++) {
		mean[c] /= float(p_count);
	}
	float cov[4][4] = {};
	for (int i = 0; i < p_count; i++) {
		for (int a = 0; a < p_ch.count; a++) {
			for (int b = 0; b < p_ch.count; b++) {
				cov[a][b] += (p_px[p_members[i]][p_ch.first + a] - mean[a]) * (p_px[p_members[i]][p_ch.first + b] - mean[b]);
			}
		}
	}
	float axis[4];
	principal_axis(cov, p_ch.count, axis);
	float tmin = 0, tmax = 0;
	for (int i = 0; i < p_count; i++) {
		float t = 0;
		for (int c = 0; c < p_ch.count; c++) {
			t += (p_px[p_members[i]][p_ch.first + c] - mean[c]) * axis[c];
		}
		tmin = std::min(tmin, t);
		tmax = std::max(tmax, t);
	}
	float ends[2][4];
	for (int c = 0; c < p_ch.count; c++) {
		ends[0][c] = std::clamp(mean[c] + tmin * axis[c], 0.0f, 255.0f);
		ends[1][c] = std::clamp(mean[c] + tmax * axis[c], 0.0f, 255.0f);
	}
	SubsetFit fit;
	quantize_endpoints(p_ch, ends, fit);
	assign_indices(p_ch, p_px, p_members, p_count, fit);

	// Least squares for the endpoints given the weights.
	const uint8_t *w = weights(p_ch.index_bits);
	float aa = 0, ab = 0, bb = 0, ax[4] = {}, bx[4] = {};
	for (int i = 0; i < p_count; i++) {
		const float t = w[fit.idx[i]] / 64.0f;
		const float a = 1.0f - t;
		aa += a * a;
		ab += a * t;
		bb += t * t;
		for (int c = 0; c < p_ch.count; c++) {
			ax[c] += a * p_px[p_members[i]][p_ch.first + c];
			bx[c] += t * p_px[p_members[i]][p_ch.first + c];
		}
	}
	const float det = aa * bb - ab * ab;
	if (std::fabs(det) > 1e-6f) {
		float refined[2][4];
		for (int c = 0; c < p_ch.count; c++) {
			refined[0][c] = std::clamp((bb * ax[c] - ab * bx[c]) / det, 0.0f, 255.0f);
			refined[1][c] = std::clamp((aa * bx[c] - ab * ax[c]) / det, 0.0f, 255.0f);
		}
		SubsetFit second;
		quantize_endpoints(p_ch, refined, second);
		assign_indices(p_ch, p_px, p_members, p_count, second);
		if (second.error < fit.error) {
			fit = second;
		}
	}
	return fit;
}

// Swaps the endpoints (and the p-bits) when the anchor pixel's index has its
// top bit set, so that the anchor's stored index can drop that bit.
void fix_anchor(const Channels &p_ch, SubsetFit &r_fit, int p_anchor_member, int p_count) {
	const int levels = 1 << p_ch.index_bits;
	if (r_fit.idx[p_anchor_member] < levels / 2) {
		return;
	}
	for (int c = 0; c < 4; c++) {
		std::swap(r_fit.q[0][c], r_fit.q[1][c]);
	}
	std::swap(r_fit.p[0], r_fit.p[1]);
	for (int i = 0; i < p_count; i++) {
		r_fit.idx[i] = uint8_t(levels - 1 - r_fit.idx[i]);
	}
}

void encode_mode(int p_mode, int p_partition, int p_rotation, int p_index_select, const float (*p_source)[4], uint8_t *r_block) {
	const ModeInfo &m = MODES[p_mode];
	float px[16][4];
	for (int i = 0; i < 16; i++) {
		memcpy(px[i], p_source[i], sizeof(px[i]));
		if (p_rotation) {
			std::swap(px[i][3], px[i][p_rotation - 1]);
		}
	}
	const bool separate_alpha = m.index_bits2 > 0;
	const int color_index_bits = (separate_alpha && p_index_select) ? m.index_bits2 : m.index_bits;
	const int alpha_index_bits = p_index_select ? m.index_bits : m.index_bits2;
	Channels color = { 0, (m.alpha_bits && !separate_alpha) ? 4 : 3, { m.color_bits, m.color_bits, m.color_bits, m.alpha_bits }, m.endpoint_pbits ? 1 : (m.shared_pbits ? 2 : 0), color_index_bits };
	Channels alpha = { 3, 1, { m.alpha_bits, 0, 0, 0 }, 0, alpha_index_bits };

	int members[3][16];
	int counts[3] = {};
	int member_of_pixel[16];
	for (int i = 0; i < 16; i++) {
		const int s = subset_of(m.subsets, p_partition, i);
		member_of_pixel[i] = counts[s];
		members[s][counts[s]++] = i;
	}
	SubsetFit fits[3];
	SubsetFit alpha_fit;
	for (int s = 0; s < m.subsets; s++) {
		fits[s] = fit_subset(color, px, members[s], counts[s]);
		fix_anchor(color, fits[s], member_of_pixel[anchor_of(m.subsets, p_partition, s)], counts[s]);
	}
	if (separate_alpha) {
		alpha_fit = fit_subset(alpha, px, members[0], 16);
		fix_anchor(alpha, alpha_fit, 0, 16);
	}

	BitWriter out(r_block);
	out.write(1u << p_mode, p_mode + 1);
	out.write(uint32_t(p_partition), m.partition_bits);
	out.write(uint32_t(p_rotation), m.rotation_bits);
	out.write(uint32_t(p_index_select), m.index_select_bits);
	for (int c = 0; c < 3; c++) {
		for (int s = 0; s < m.subsets; s++) {
			out.write(uint32_t(fits[s].q[0][c]), m.color_bits);
			out.write(uint32_t(fits[s].q[1][c]), m.color_bits);
		}
	}
	if (m.alpha_bits) {
		for (int s = 0; s < m.subsets; s++) {
			const SubsetFit &f = separate_alpha ? alpha_fit : fits[s];
			const int c = separate_alpha ? 0 : 3;
			out.write(uint32_t(f.q[0][c]), m.alpha_bits);
			out.write(uint32_t(f.q[1][c]), m.alpha_bits);
		}
	}
	for (int s = 0; s < m.subsets; s++) {
		if (m.endpoint_pbits) {
			out.write(uint32_t(fits[s].p[0]), 1);
			out.write(uint32_t(fits[s].p[1]), 1);
		} else if (m.shared_pbits) {
			out.write(uint32_t(fits[s].p[0]), 1);
		}
	}
	// The index stream of the first width, then the second (modes 4 and 5).
	const bool color_first = !separate_alpha || !p_index_select;
	for (int pass = 0; pass < (separate_alpha ? 2 : 1); pass++) {
		const bool is_color = (pass == 0) == color_first;
		const int bits = is_color ? color_index_bits : alpha_index_bits;
		for (int i = 0; i < 16; i++) {
			const bool anchor = separate_alpha ? i == 0 : is_anchor(m.subsets, p_partition, i);
			const int s = subset_of(m.subsets, p_partition, i);
			const int v = is_color ? fits[s].idx[member_of_pixel[i]] : alpha_fit.idx[i];
			out.write(uint32_t(v), bits - (anchor ? 1 : 0));
		}
	}
}

int64_t block_error(const uint8_t *p_block, const uint8_t *p_rgba) {
	uint8_t decoded[64];
	decode_bc7_block(p_block, decoded);
	int64_t e = 0;
	for (int i = 0; i < 64; i++) {
		const int d = int(decoded[i]) - int(p_rgba[i]);
		e += d * d;
	}
	return e;
}

} // namespace

void decode_bc7_block(const uint8_t *p_block, uint8_t *r_rgba) {
	int mode = 0;
	while (mode < 8 && !((p_block[0] >> mode) & 1)) {
		mode++;
	}
	if (mode == 8) {
		memset(r_rgba, 0, 64); // No mode bit: a reserved block.
		return;
	}
	const ModeInfo &m = MODES[mode];
	BitReader in(p_block);
	in.read(mode + 1);
	const int partition = int(in.read(m.partition_bits));
	const int rotation = int(in.read(m.rotation_bits));
	const int index_select = int(in.read(m.index_select_bits));

	int ep[6][4];
	for (int c = 0; c < 3; c++) {
		for (int e = 0; e < m.subsets * 2; e++) {
			ep[e][c] = int(in.read(m.color_bits));
		}
	}
	for (int e = 0; e < m.subsets * 2; e++) {
		ep[e][3] = m.alpha_bits ? int(in.read(m.alpha_bits)) : 255;
	}
	int color_bits = m.color_bits;
	int alpha_bits = m.alpha_bits;
	if (m.endpoint_pbits || m.shared_pbits) {
		int pbits[6];
		for (int e = 0; e < m.subsets * 2; e++) {
			if (m.endpoint_pbits || !(e & 1)) {
				pbits[e] = int(in.read(1));
			} else {
				pbits[e] = pbits[e - 1];
			}
			for (int c = 0; c < (m.alpha_bits ? 4 : 3); c++) {
				ep[e][c] = (ep[e][c] << 1) | pbits[e];
			}
		}
		color_bits++;
		alpha_bits += m.alpha_bits ? 1 : 0;
	}
	for (int e = 0; e < m.subsets * 2; e++) {
		for (int c = 0; c < 3; c++) {
			ep[e][c] = unquantize(ep[e][c], color_bits);
		}
		if (m.alpha_bits) {
			ep[e][3] = unquantize(ep[e][3], alpha_bits);
		}
	}

	int idx[16], idx2[16];
	for (int i = 0; i < 16; i++) {
		idx[i] = int(in.read(m.index_bits - (is_anchor(m.subsets, partition, i) ? 1 : 0)));
	}
	if (m.index_bits2) {
		for (int i = 0; i < 16; i++) {
			idx2[i] = int(in.read(m.index_bits2 - (i == 0 ? 1 : 0)));
		}
	}
	for (int i = 0; i < 16; i++) {
		const int s = subset_of(m.subsets, partition, i);
		int ci = idx[i], ai = idx[i], cb = m.index_bits, ab = m.index_bits;
		if (m.index_bits2) {
			if (index_select) {
				ci = idx2[i];
				cb = m.index_bits2;
			} else {
				ai = idx2[i];
				ab = m.index_bits2;
			}
		}
		uint8_t *px = r_rgba + i * 4;
		for (int c = 0; c < 3; c++) {
			px[c] = uint8_t(interpolate(ep[s * 2][c], ep[s * 2 + 1][c], weights(cb)[ci]));
		}
		px[3] = uint8_t(interpolate(ep[s * 2][3], ep[s * 2 + 1][3], weights(ab)[ai]));
		if (rotation) {
			std::swap(px[3], px[rotation - 1]);
		}
	}
}

void encode_bc7_block(const uint8_t *p_rgba, uint8_t *r_block, int p_search_level) {
	float px[16][4];
	bool opaque = true;
	for (int i = 0; i < 16; i++) {
		for (int c = 0; c < 4; c++) {
			px[i][c] = p_rgba[i * 4 + c];
		}
		opaque &= p_rgba[i * 4 + 3] == 255;
	}

	uint8_t candidate[16];
	int64_t best_error = -1;
	auto consider = [&](int p_mode, int p_partition, int p_rotation, int p_select) {
		encode_mode(p_mode, p_partition, p_rotation, p_select, px, candidate);
		const int64_t e = block_error(candidate, p_rgba);
		if (best_error < 0 || e < best_error) {
			best_error = e;
			memcpy(r_block, candidate, 16);
		}
	};

	consider(6, 0, 0, 0);
	if (best_error == 0 || p_search_level < 1) {
		return;
	}
	const int rotations = p_search_level >= 4 ? 4 : 1;
	for (int r = 0; r < rotations; r++) {
		consider(5, 0, r, 0);
		if (p_search_level >= 3) {
			consider(4, 0, r, 0);
			consider(4, 0, r, 1);
		}
	}
	if (p_search_level < 2) {
		return;
	}

	// Partitioned modes: the partitions whose subsets spread least are
	// tried in full.
	static const int PARTITIONS_TRIED[6] = { 0, 0, 4, 8, 16, 64 };
	const int tried = PARTITIONS_TRIED[std::min(p_search_level, 5)];
	for (int subsets = 2; subsets <= 3; subsets++) {
		if (subsets == 3 && p_search_level < 4) {
			break;
		}
		std::pair<float, int> ranked[64];
		for (int p = 0; p < 64; p++) {
			float sum[3][4] = {}, sq = 0;
			int count[3] = {};
			for (int i = 0; i < 16; i++) {
				const int s = subset_of(subsets, p, i);
				count[s]++;
				for (int c = 0; c < 4; c++) {
					sum[s][c] += px[i][c];
					sq += px[i][c] * px[i][c];
				}
			}
			float spread = sq;
			for (int s = 0; s < subsets; s++) {
				for (int c = 0; c < 4; c++) {
					spread -= count[s] ? sum[s][c] * sum[s][c] / float(count[s]) : 0.0f;
				}
			}
			ranked[p] = { spread, p };
		}
		std::partial_sort(ranked, ranked + tried, ranked + 64);
		for (int k = 0; k < tried; k++) {
			const int p = ranked[k].second;
			if (subsets == 2) {
				consider(7, p, 0, 0);
				if (opaque) {
					consider(1, p, 0, 0);
					if (p_search_level >= 3) {
						consider(3, p, 0, 0);
					}
				}
			} else if (opaque) {
				if (p < 16) {
					consider(0, p, 0, 0);
				}
				consider(2, p, 0, 0);
			}
		}
	}
}

// --- BC6H ---

namespace {

// The one-region mode with direct 10-bit endpoints, the one the encoder
// writes.
const int BC6H_MODE_DIRECT_10 = 0x03;

// Finished value of an interpolated endpoint value as half bits.
uint16_t bc6h_finish(int p_value, bool p_signed) {
	if (!p_signed) {
		return uint16_t((p_value * 31) >> 6);
	}
	if (p_value < 0) {
		return uint16_t(0x8000 | (((-p_value) * 31) >> 5));
	}
	return uint16_t((p_value * 31) >> 5);
}

inline int sign_extend(int p_value, int p_bits) {
	const int shift = 32 - p_bits;
	return int(uint32_t(p_value) << shift) >> shift;
}

// An endpoint of p_bits widened to the 16-bit (unsigned) or 15-bit-and-sign
// scale the interpolation works in.
int bc6h_unquantize_bits(int p_value, int p_bits, bool p_signed) {
	if (!p_signed) {
		if (p_bits >= 15 || p_value == 0) {
			return p_value;
		}
		if (p_value == (1 << p_bits) - 1) {
			return 0xFFFF;
		}
		return ((p_value << 16) + 0x8000) >> p_bits;
	}
	if (p_bits >= 16) {
		return p_value;
	}
	const bool negative = p_value < 0;
	int v = negative ? -p_value : p_value;
	if (v >= (1 << (p_bits - 1)) - 1) {
		v = 0x7FFF;
	} else if (v != 0) {
		v = ((v << 15) + 0x4000) >> (p_bits - 1);
	}
	return negative ? -v : v;
}

// The unfinished value a half float wants (the inverse of bc6h_finish).
float bc6h_target(uint16_t p_half, bool p_signed) {
	int magnitude = p_half & 0x7FFF;
	magnitude = magnitude > 0x7BFF ? 0x7BFF : magnitude; // Infinity and NaN.
	if (!p_signed) {
		return (p_half & 0x8000) ? 0.0f : magnitude * 64.0f / 31.0f;
	}
	const float v = magnitude * 32.0f / 31.0f;
	return (p_half & 0x8000) ? -v : v;
}

int bc6h_quantize(float p_target, bool p_signed) {
	const int lo = p_signed ? -511 : 0;
	const int hi = p_signed ? 511 : 1023;
	const int centre = int(std::floor(p_target / 64.0f + 0.5f));
	int best = std::clamp(centre, lo, hi);
	float best_err = 1e30f;
	for (int q = centre - 1; q <= centre + 1; q++) {
		if (q < lo || q > hi) {
			continue;
		}
		const float e = std::fabs(float(bc6h_unquantize_bits(q, 10, p_signed)) - p_target);
		if (e < best_err) {
			best_err = e;
			best = q;
		}
	}
	return best;
}

} // namespace

void encode_bc6h_block(const uint16_t *p_rgb, uint8_t *r_block, bool p_signed) {
	float px[16][3];
	float mean[3] = {};
	for (int i = 0; i < 16; i++) {
		for (int c = 0; c < 3; c++) {
			px[i][c] = bc6h_target(p_rgb[i * 3 + c], p_signed);
			mean[c] += px[i][c] / 16.0f;
		}
	}
	float cov[4][4] = {};
	for (int i = 0; i < 16; i++) {
		for (int a = 0; a < 3; a++) {
			for (int b = 0; b < 3; b++) {
				cov[a][b] += (px[i][a] - mean[a]) * (px[i][b] - mean[b]);
			}
		}
	}
	float axis[4];
	principal_axis(cov, 3, axis);
	float tmin = 0, tmax = 0;
	for (int i = 0; i < 16; i++) {
		const float t = (px[i][0] - mean[0]) * axis[0] + (px[i][1] - mean[1]) * axis[1] + (px[i][2] - mean[2]) * axis[2];
		tmin = std::min(tmin, t);
		tmax = std::max(tmax, t);
	}
	int q[2][3], e[2][3];
	for (int c = 0; c < 3; c++) {
		q[0][c] = bc6h_quantize(mean[c] + tmin * axis[c], p_signed);
		q[1][c] = bc6h_quantize(mean[c] + tmax * axis[c], p_signed);
		e[0][c] = bc6h_unquantize_bits(q[0][c], 10, p_signed);
		e[1][c] = bc6h_unquantize_bits(q[1][c], 10, p_signed);
	}
	int idx[16];
	for (int i = 0; i < 16; i++) {
		float best = 1e30f;
		for (int k = 0; k < 16; k++) {
			float err = 0;
			for (int c = 0; c < 3; c++) {
				const float d = float(interpolate(e[0][c], e[1][c], WEIGHTS_4[k])) - px[i][c];
				err += d * d;
			}
			if (err < best) {
				best = err;
				idx[i] = k;
			}
		}
	}
	if (idx[0] >= 8) {
		for (int c = 0; c < 3; c++) {
			std::swap(q[0][c], q[1][c]);
		}
		for (int i = 0; i < 16; i++) {
			idx[i] = 15 - idx[i];
		}
	}
	BitWriter out(r_block);
	out.write(BC6H_MODE_DIRECT_10, 5);
	for (int end = 0; end < 2; end++) {
		for (int c = 0; c < 3; c++) {
			out.write(uint32_t(q[end][c]) & 0x3FF, 10);
		}
	}
	for (int i = 0; i < 16; i++) {
		out.write(uint32_t(idx[i]), i == 0 ? 3 : 4);
	}
}

namespace {

// The fields of a BC6H block's header, in the order the layouts name them:
// the endpoints w, x (region 0), y, z (region 1) of each channel, then the
// partition.
enum Bc6hField {
	END, // Closes a layout shorter than the table row.
	RW,
	GW,
	BW,
	RX,
	GX,
	BX,
	RY,
	GY,
	BY,
	RZ,
	GZ,
	BZ,
	PD,
	FIELD_COUNT
};

// A run of bits read in order into one field: the first bit read goes to
// bit `first`, the next ones toward bit `last` (a run stored reversed has
// first > last).
struct Bc6hRun {
	uint8_t field;
	uint8_t last;
	uint8_t first;
};

struct Bc6hMode {
	uint8_t mode_bits; // 2 or 5 bits of mode value.
	uint8_t value;
	bool two_regions;
	bool transformed;
	uint8_t precision;
	uint8_t delta[3];
	Bc6hRun runs[24];
};

#define R(f, hi, lo) \
	{ f, hi, lo }
const Bc6hMode BC6H_MODES[14] = {
	{ 2, 0x00, true, true, 10, { 5, 5, 5 }, { R(GY, 4, 4), R(BY, 4, 4), R(BZ, 4, 4), R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 4, 0), R(GZ, 4, 4), R(GY, 3, 0), R(GX, 4, 0), R(BZ, 0, 0), R(GZ, 3, 0), R(BX, 4, 0), R(BZ, 1, 1), R(BY, 3, 0), R(RY, 4, 0), R(BZ, 2, 2), R(RZ, 4, 0), R(BZ, 3, 3), R(PD, 4, 0) } },
	{ 2, 0x01, true, true, 7, { 6, 6, 6 }, { R(GY, 5, 5), R(GZ, 4, 4), R(GZ, 5, 5), R(RW, 6, 0), R(BZ, 0, 0), R(BZ, 1, 1), R(BY, 4, 4), R(GW, 6, 0), R(BY, 5, 5), R(BZ, 2, 2), R(GY, 4, 4), R(BW, 6, 0), R(BZ, 3, 3), R(BZ, 5, 5), R(BZ, 4, 4), R(RX, 5, 0), R(GY, 3, 0), R(GX, 5, 0), R(GZ, 3, 0), R(BX, 5, 0), R(BY, 3, 0), R(RY, 5, 0), R(RZ, 5, 0), R(PD, 4, 0) } },
	{ 5, 0x02, true, true, 11, { 5, 4, 4 }, { R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 4, 0), R(RW, 10, 10), R(GY, 3, 0), R(GX, 3, 0), R(GW, 10, 10), R(BZ, 0, 0), R(GZ, 3, 0), R(BX, 3, 0), R(BW, 10, 10), R(BZ, 1, 1), R(BY, 3, 0), R(RY, 4, 0), R(BZ, 2, 2), R(RZ, 4, 0), R(BZ, 3, 3), R(PD, 4, 0) } },
	{ 5, 0x06, true, true, 11, { 4, 5, 4 }, { R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 3, 0), R(RW, 10, 10), R(GZ, 4, 4), R(GY, 3, 0), R(GX, 4, 0), R(GW, 10, 10), R(GZ, 3, 0), R(BX, 3, 0), R(BW, 10, 10), R(BZ, 1, 1), R(BY, 3, 0), R(RY, 3, 0), R(BZ, 0, 0), R(BZ, 2, 2), R(RZ, 3, 0), R(GY, 4, 4), R(BZ, 3, 3), R(PD, 4, 0) } },
	{ 5, 0x0A, true, true, 11, { 4, 4, 5 }, { R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 3, 0), R(RW, 10, 10), R(BY, 4, 4), R(GY, 3, 0), R(GX, 3, 0), R(GW, 10, 10), R(BZ, 0, 0), R(GZ, 3, 0), R(BX, 4, 0), R(BW, 10, 10), R(BY, 3, 0), R(RY, 3, 0), R(BZ, 1, 1), R(BZ, 2, 2), R(RZ, 3, 0), R(BZ, 4, 4), R(BZ, 3, 3), R(PD, 4, 0) } },
	{ 5, 0x0E, true, true, 9, { 5, 5, 5 }, { R(RW, 8, 0), R(BY, 4, 4), R(GW, 8, 0), R(GY, 4, 4), R(BW, 8, 0), R(BZ, 4, 4), R(RX, 4, 0), R(GZ, 4, 4), R(GY, 3, 0), R(GX, 4, 0), R(BZ, 0, 0), R(GZ, 3, 0), R(BX, 4, 0), R(BZ, 1, 1), R(BY, 3, 0), R(RY, 4, 0), R(BZ, 2, 2), R(RZ, 4, 0), R(BZ, 3, 3), R(PD, 4, 0) } },
	{ 5, 0x12, true, true, 8, { 6, 5, 5 }, { R(RW, 7, 0), R(GZ, 4, 4), R(BY, 4, 4), R(GW, 7, 0), R(BZ, 2, 2), R(GY, 4, 4), R(BW, 7, 0), R(BZ, 3, 3), R(BZ, 4, 4), R(RX, 5, 0), R(GY, 3, 0), R(GX, 4, 0), R(BZ, 0, 0), R(GZ, 3, 0), R(BX, 4, 0), R(BZ, 1, 1), R(BY, 3, 0), R(RY, 5, 0), R(RZ, 5, 0), R(PD, 4, 0) } },
	{ 5, 0x16, true, true, 8, { 5, 6, 5 }, { R(RW, 7, 0), R(BZ, 0, 0), R(BY, 4, 4), R(GW, 7, 0), R(GY, 5, 5), R(GY, 4, 4), R(BW, 7, 0), R(GZ, 5, 5), R(BZ, 4, 4), R(RX, 4, 0), R(GZ, 4, 4), R(GY, 3, 0), R(GX, 5, 0), R(GZ, 3, 0), R(BX, 4, 0), R(BZ, 1, 1), R(BY, 3, 0), R(RY, 4, 0), R(BZ, 2, 2), R(RZ, 4, 0), R(BZ, 3, 3), R(PD, 4, 0) } },
	{ 5, 0x1A, true, true, 8, { 5, 5, 6 }, { R(RW, 7, 0), R(BZ, 1, 1), R(BY, 4, 4), R(GW, 7, 0), R(BY, 5, 5), R(GY, 4, 4), R(BW, 7, 0), R(BZ, 5, 5), R(BZ, 4, 4), R(RX, 4, 0), R(GZ, 4, 4), R(GY, 3, 0), R(GX, 4, 0), R(BZ, 0, 0), R(GZ, 3, 0), R(BX, 5, 0), R(BY, 3, 0), R(RY, 4, 0), R(BZ, 2, 2), R(RZ, 4, 0), R(BZ, 3, 3), R(PD, 4, 0) } },
	{ 5, 0x1E, true, false, 6, { 6, 6, 6 }, { R(RW, 5, 0), R(GZ, 4, 4), R(BZ, 0, 0), R(BZ, 1, 1), R(BY, 4, 4), R(GW, 5, 0), R(GY, 5, 5), R(BY, 5, 5), R(BZ, 2, 2), R(GY, 4, 4), R(BW, 5, 0), R(GZ, 5, 5), R(BZ, 3, 3), R(BZ, 5, 5), R(BZ, 4, 4), R(RX, 5, 0), R(GY, 3, 0), R(GX, 5, 0), R(GZ, 3, 0), R(BX, 5, 0), R(BY, 3, 0), R(RY, 5, 0), R(RZ, 5, 0), R(PD, 4, 0) } },
	{ 5, 0x03, false, false, 10, { 10, 10, 10 }, { R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 9, 0), R(GX, 9, 0), R(BX, 9, 0) } },
	{ 5, 0x07, false, true, 11, { 9, 9, 9 }, { R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 8, 0), R(RW, 10, 10), R(GX, 8, 0), R(GW, 10, 10), R(BX, 8, 0), R(BW, 10, 10) } },
	// The high bits of the base endpoint are stored reversed in the last two.
	{ 5, 0x0B, false, true, 12, { 8, 8, 8 }, { R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 7, 0), R(RW, 10, 11), R(GX, 7, 0), R(GW, 10, 11), R(BX, 7, 0), R(BW, 10, 11) } },
	{ 5, 0x0F, false, true, 16, { 4, 4, 4 }, { R(RW, 9, 0), R(GW, 9, 0), R(BW, 9, 0), R(RX, 3, 0), R(RW, 10, 15), R(GX, 3, 0), R(GW, 10, 15), R(BX, 3, 0), R(BW, 10, 15) } },
};
#undef R

} // namespace

void decode_bc6h_block(const uint8_t *p_block, uint16_t *r_rgb, bool p_signed) {
	BitReader in(p_block);
	int value = int(in.read(2));
	if (value >= 2) {
		value |= int(in.read(3)) << 2;
	}
	const Bc6hMode *mode = nullptr;
	for (const Bc6hMode &m : BC6H_MODES) {
		if (m.value == value) {
			mode = &m;
			break;
		}
	}
	if (!mode) {
		memset(r_rgb, 0, 16 * 3 * sizeof(uint16_t)); // A reserved mode.
		return;
	}

	int field[FIELD_COUNT] = {};
	for (const Bc6hRun &run : mode->runs) {
		if (run.field == END) {
			break;
		}
		const int step = run.last >= run.first ? 1 : -1;
		for (int bit = run.first;; bit += step) {
			field[run.field] |= int(in.read(1)) << bit;
			if (bit == run.last) {
				break;
			}
		}
	}

	const int regions = mode->two_regions ? 2 : 1;
	const int prec = mode->precision;
	// e[endpoint][channel]: region 0 is endpoints 0 and 1, region 1 is 2 and 3.
	int e[4][3];
	for (int c = 0; c < 3; c++) {
		e[0][c] = field[RW + c];
		e[1][c] = field[RX + c];
		e[2][c] = field[RY + c];
		e[3][c] = field[RZ + c];
		if (p_signed) {
			e[0][c] = sign_extend(e[0][c], prec);
		}
		for (int k = 1; k < regions * 2; k++) {
			if (mode->transformed) {
				// Deltas from the base endpoint, wrapped to the precision.
				const int delta = sign_extend(e[k][c], mode->delta[c]);
				e[k][c] = (e[0][c] + delta) & ((1 << prec) - 1);
				if (p_signed) {
					e[k][c] = sign_extend(e[k][c], prec);
				}
			} else if (p_signed) {
				e[k][c] = sign_extend(e[k][c], mode->delta[c]);
			}
		}
		for (int k = 0; k < regions * 2; k++) {
			e[k][c] = bc6h_unquantize_bits(e[k][c], prec, p_signed);
		}
	}

	const int partition = field[PD];
	const int index_bits = regions == 2 ? 3 : 4;
	const uint8_t *w = weights(index_bits);
	for (int i = 0; i < 16; i++) {
		const bool anchor = i == 0 || (regions == 2 && i == ANCHOR_2[partition]);
		const int k = int(in.read(index_bits - (anchor ? 1 : 0)));
		const int s = regions == 2 ? int((PARTITIONS_2[partition] >> i) & 1) : 0;
		for (int c = 0; c < 3; c++) {
			r_rgb[i * 3 + c] = bc6h_finish(interpolate(e[s * 2][c], e[s * 2 + 1][c], w[k]), p_signed);
		}
	}
}

} // namespace bptc_codec
