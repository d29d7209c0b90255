#include "modules/etc/etc_block_codec.h"

#include <climits>

namespace etc_codec {

namespace {

// Colour modifier pairs per table codeword: index 0 adds the first, 1 the
// second, 2 subtracts the first, 3 the second.
const int COLOR_MODIFIERS[8][2] = { { 2, 8 }, { 5, 17 }, { 9, 29 }, { 13, 42 }, { 18, 60 }, { 24, 80 }, { 33, 106 }, { 47, 183 } };

const int EAC_MODIFIERS[16][8] = {
	{ -3, -6, -9, -15, 2, 5, 8, 14 },
	{ -3, -7, -10, -13, 2, 6, 9, 12 },
	{ -2, -5, -8, -13, 1, 4, 7, 12 },
	{ -2, -4, -6, -13, 1, 3, 5, 12 },
	{ -3, -6, -8, -12, 2, 5, 7, 11 },
	{ -3, -7, -9, -11, 2, 6, 8, 10 },
	{ -4, -7, -8, -11, 3, 6, 7, 10 },
	{ -3, -5, -8, -11, 2, 4, 7, 10 },
	{ -2, -6, -8, -10, 1, 5, 7, 9 },
	{ -2, -5, -8, -10, 1, 4, 7, 9 },
	{ -2, -4, -8, -10, 1, 3, 7, 9 },
	{ -2, -5, -7, -10, 1, 4, 6, 9 },
	{ -3, -4, -7, -10, 2, 3, 6, 9 },
	{ -1, -2, -3, -10, 0, 1, 2, 9 },
	{ -4, -6, -8, -9, 3, 5, 7, 8 },
	{ -3, -5, -7, -9, 2, 4, 6, 8 },
};

inline int clamp_int(int v, int lo, int hi) {
	return v < lo ? lo : (v > hi ? hi : v);
}

inline int modifier(int p_table, int p_index) {
	const int m = COLOR_MODIFIERS[p_table][p_index & 1];
	return (p_index & 2) ? -m : m;
}

inline uint64_t read_be64(const uint8_t *p) {
	uint64_t v = 0;
	for (int i = 0; i < 8; i++) {
		v = (v << 8) | p[i];
	}
	return v;
}

inline void write_be64(uint8_t *p, uint64_t v) {
	for (int i = 7; i >= 0; i--) {
		p[i] = uint8_t(v);
		v >>= 8;
	}
}

// The 8 pixels of sub-block p_sub (0 or 1) as block indices (x * 4 + y):
// without flip the left and right 2x4 halves, with flip the top and bottom
// 4x2 halves.
void sub_block_pixels(bool p_flip, int p_sub, int *r_pixels) {
	int n = 0;
	for (int x = 0; x < 4; x++) {
		for (int y = 0; y < 4; y++) {
			const int half = p_flip ? (y >> 1) : (x >> 1);
			if (half == p_sub) {
				r_pixels[n++] = x * 4 + y;
			}
		}
	}
}

struct SubFit {
	int error = INT_MAX;
	int table = 0;
	uint8_t indices[8] = {};
};

// Best table and indices for one expanded base colour over 8 pixels.
SubFit fit_sub_block(const uint8_t *p_rgba, const int *p_pixels, const int *p_base) {
	SubFit best;
	for (int t = 0; t < 8; t++) {
		SubFit fit;
		fit.table = t;
		fit.error = 0;
		for (int i = 0; i < 8; i++) {
			const int idx = p_pixels[i];
			const uint8_t *px = p_rgba + ((idx & 3) * 4 + (idx >> 2)) * 4;
			int best_e = INT_MAX;
			for (int m = 0; m < 4; m++) {
				const int mod = modifier(t, m);
				int e = 0;
				for (int c = 0; c < 3; c++) {
					const int d = clamp_int(p_base[c] + mod, 0, 255) - px[c];
					e += d * d;
				}
				if (e < best_e) {
					best_e = e;
					fit.indices[i] = uint8_t(m);
				}
			}
			fit.error += best_e;
			if (fit.error >= best.error) {
				break;
			}
		}
		if (fit.error < best.error) {
			best = fit;
		}
	}
	return best;
}

inline int expand(int p_value, int p_bits) {
	return p_bits == 4 ? p_value * 17 : (p_value << 3) | (p_value >> 2);
}

// Searches quantised base colours around the sub-block's mean; r_q holds
// the quantised channels of the best.
SubFit search_base(const uint8_t *p_rgba, const int *p_pixels, int p_bits, int p_radius, int *r_q) {
	const int max_q = (1 << p_bits) - 1;
	int centre[3];
	for (int c = 0; c < 3; c++) {
		int sum = 0;
		for (int i = 0; i < 8; i++) {
			const int idx = p_pixels[i];
			sum += p_rgba[((idx & 3) * 4 + (idx >> 2)) * 4 + c];
		}
		centre[c] = clamp_int((sum * max_q + 255 * 4) / (255 * 8), 0, max_q);
	}
	SubFit best;
	for (int dr = -p_radius; dr <= p_radius; dr++) {
		for (int dg = -p_radius; dg <= p_radius; dg++) {
			for (int db = -p_radius; db <= p_radius; db++) {
				const int q[3] = { centre[0] + dr, centre[1] + dg, centre[2] + db };
				if (q[0] < 0 || q[1] < 0 || q[2] < 0 || q[0] > max_q || q[1] > max_q || q[2] > max_q) {
					continue;
				}
				const int base[3] = { expand(q[0], p_bits), expand(q[1], p_bits), expand(q[2], p_bits) };
				const SubFit fit = fit_sub_block(p_rgba, p_pixels, base);
				if (fit.error < best.error) {
					best = fit;
					r_q[0] = q[0];
					r_q[1] = q[1];
					r_q[2] = q[2];
				}
			}
		}
	}
	return best;
}

void put_indices(uint64_t &r_bits, const int *p_pixels, const SubFit &p_fit) {
	for (int i = 0; i < 8; i++) {
		const int idx = p_pixels[i];
		const int v = p_fit.indices[i];
		r_bits |= uint64_t((v >> 1) & 1) << (16 + idx);
		r_bits |= uint64_t(v & 1) << idx;
	}
}

} // namespace

void encode_color_block(const uint8_t *p_rgba, uint8_t *r_block, int p_effort) {
	const int radius = p_effort >= 60 ? 2 : (p_effort >= 40 ? 1 : 0);
	uint64_t best_bits = 0;
	int best_error = INT_MAX;
	for (int flip = 0; flip < 2; flip++) {
		int pixels[2][8];
		sub_block_pixels(flip, 0, pixels[0]);
		sub_block_pixels(flip, 1, pixels[1]);

		// Individual mode: two independent 4-bit bases.
		{
			int q[2][3];
			const SubFit f0 = search_base(p_rgba, pixels[0], 4, radius, q[0]);
			const SubFit f1 = search_base(p_rgba, pixels[1], 4, radius, q[1]);
			if (f0.error + f1.error < best_error) {
				best_error = f0.error + f1.error;
				uint64_t bits = 0;
				for (int c = 0; c < 3; c++) {
					bits |= uint64_t(q[0][c]) << (60 - c * 8);
					bits |= uint64_t(q[1][c]) << (56 - c * 8);
				}
				bits |= uint64_t(f0.table) << 37;
				bits |= uint64_t(f1.table) << 34;
				bits |= uint64_t(flip) << 32;
				put_indices(bits, pixels[0], f0);
				put_indices(bits, pixels[1], f1);
				best_bits = bits;
			}
		}

		// Differential mode: a 5-bit base and a second one within -4..3.
		{
			int q[2][3];
			const SubFit f0 = search_base(p_rgba, pixels[0], 5, radius, q[0]);
			SubFit f1 = search_base(p_rgba, pixels[1], 5, radius, q[1]);
			bool clamped = false;
			for (int c = 0; c < 3; c++) {
				const int d = clamp_int(q[1][c] - q[0][c], -4, 3);
				clamped |= d != q[1][c] - q[0][c];
				q[1][c] = q[0][c] + d;
			}
			if (clamped) {
				const int base[3] = { expand(q[1][0], 5), expand(q[1][1], 5), expand(q[1][2], 5) };
				f1 = fit_sub_block(p_rgba, pixels[1], base);
			}
			if (f0.error + f1.error < best_error) {
				best_error = f0.error + f1.error;
				uint64_t bits = 0;
				for (int c = 0; c < 3; c++) {
					bits |= uint64_t(q[0][c]) << (59 - c * 8);
					bits |= uint64_t((q[1][c] - q[0][c]) & 7) << (56 - c * 8);
				}
				bits |= uint64_t(f0.table) << 37;
				bits |= uint64_t(f1.table) << 34;
				bits |= uint64_t(1) << 33;
				bits |= uint64_t(flip) << 32;
				put_indices(bits, pixels[0], f0);
				put_indices(bits, pixels[1], f1);
				best_bits = bits;
			}
		}
	}
	write_be64(r_block, best_bits);
}

void decode_color_block(const uint8_t *p_block, uint8_t *r_rgba) {
	const uint64_t bits = read_be64(p_block);
	const bool diff = (bits >> 33) & 1;
	const bool flip = (bits >> 32) & 1;
	int base[2][3];
	for (int c = 0; c < 3; c++) {
		if (diff) {
			const int b0 = int(bits >> (59 - c * 8)) & 31;
			int d = int(bits >> (56 - c * 8)) & 7;
			d = d >= 4 ? d - 8 : d;
			// A sum outside 0..31 belongs to the ETC2-only modes; its low five
			// bits keep the decoder inside the block.
			base[0][c] = expand(b0, 5);
			base[1][c] = expand((b0 + d) & 31, 5);
		} else {
			base[0][c] = expand(int(bits >> (60 - c * 8)) & 15, 4);
			base[1][c] = expand(int(bits >> (56 - c * 8)) & 15, 4);
		}
	}
	const int tables[2] = { int(bits >> 37) & 7, int(bits >> 34) & 7 };
	for (int x = 0; x < 4; x++) {
		for (int y = 0; y < 4; y++) {
			const int idx = x * 4 + y;
			const int sub = flip ? (y >> 1) : (x >> 1);
			const int v = int(((bits >> (16 + idx)) & 1) << 1 | ((bits >> idx) & 1));
			const int mod = modifier(tables[sub], v);
			uint8_t *px = r_rgba + (y * 4 + x) * 4;
			for (int c = 0; c < 3; c++) {
				px[c] = uint8_t(clamp_int(base[sub][c] + mod, 0, 255));
			}
			px[3] = 255;
		}
	}
}

namespace {

// Decoded value of an EAC index in the 8-bit or the 11-bit form.
inline int eac_value(int p_base, int p_mult, int p_table, int p_index, bool p_eleven_bit) {
	const int m = EAC_MODIFIERS[p_table][p_index];
	if (!p_eleven_bit) {
		return clamp_int(p_base + m * p_mult, 0, 255);
	}
	return clamp_int(p_base * 8 + 4 + (p_mult ? m * p_mult * 8 : m), 0, 2047);
}

} // namespace

void encode_eac_block(const uint8_t *p_values, int p_stride, uint8_t *r_block, bool p_eleven_bit, int p_effort) {
	// Targets in block order (x * 4 + y), in the decoded value's scale.
	int target[16];
	int lo = INT_MAX, hi = INT_MIN;
	for (int x = 0; x < 4; x++) {
		for (int y = 0; y < 4; y++) {
			const int v = p_values[(y * 4 + x) * p_stride];
			target[x * 4 + y] = p_eleven_bit ? (v * 2047 + 127) / 255 : v;
			lo = target[x * 4 + y] < lo ? target[x * 4 + y] : lo;
			hi = target[x * 4 + y] > hi ? target[x * 4 + y] : hi;
		}
	}
	const int scale = p_eleven_bit ? 8 : 1;
	const int centre = clamp_int(((lo + hi) / 2) / scale, 0, 255);
	const int base_radius = p_effort >= 60 ? 6 : (p_effort >= 40 ? 3 : 1);
	const int mult_radius = p_effort >= 40 ? 2 : 1;

	int best_error = INT_MAX;
	uint64_t best_bits = 0;
	for (int t = 0; t < 16 && best_error > 0; t++) {
		const int span = EAC_MODIFIERS[t][7] - EAC_MODIFIERS[t][3];
		const int ideal = (hi - lo + span * scale / 2) / (span * scale);
		for (int mult = ideal - mult_radius; mult <= ideal + mult_radius; mult++) {
			// Alpha blocks keep a multiplier of at least 1; R11 reads 0 as a
			// step of one eleventh-bit unit.
			if (mult < (p_eleven_bit ? 0 : 1) || mult > 15) {
				continue;
			}
			for (int base = centre - base_radius; base <= centre + base_radius; base++) {
				if (base < 0 || base > 255) {
					continue;
				}
				int error = 0;
				uint64_t idx_bits = 0;
				for (int i = 0; i < 16 && error < best_error; i++) {
					int be = INT_MAX, bi = 0;
					for (int k = 0; k < 8; k++) {
						const int d = eac_value(base, mult, t, k, p_eleven_bit) - target[i];
						if (d * d < be) {
							be = d * d;
							bi = k;
						}
					}
					error += be;
					idx_bits |= uint64_t(bi) << (45 - i * 3);
				}
				if (error < best_error) {
					best_error = error;
					best_bits = (uint64_t(base) << 56) | (uint64_t(mult) << 52) | (uint64_t(t) << 48) | idx_bits;
				}
			}
		}
	}
	write_be64(r_block, best_bits);
}

template <typename T>
static void _decode_eac(const uint8_t *p_block, T *r_values, int p_stride, bool p_eleven_bit) {
	const uint64_t bits = read_be64(p_block);
	const int base = int(bits >> 56) & 0xFF;
	const int mult = int(bits >> 52) & 0xF;
	const int table = int(bits >> 48) & 0xF;
	for (int x = 0; x < 4; x++) {
		for (int y = 0; y < 4; y++) {
			const int i = x * 4 + y;
			const int idx = int(bits >> (45 - i * 3)) & 7;
			r_values[(y * 4 + x) * p_stride] = T(eac_value(base, mult, table, idx, p_eleven_bit));
		}
	}
}

void decode_eac8_block(const uint8_t *p_block, uint8_t *r_values, int p_stride) {
	_decode_eac(p_block, r_values, p_stride, false);
}

void decode_eac11_block(const uint8_t *p_block, uint16_t *r_values, int p_stride) {
	_decode_eac(p_block, r_values, p_stride, true);
}

} // namespace etc_codec
