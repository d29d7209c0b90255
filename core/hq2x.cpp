#include "core/hq2x.h"

namespace {

struct Thresholds {
	int y, u, v, a;
};

// Y'UV of the word's three colour bytes (red the third byte from the
// bottom, blue the lowest), in integer arithmetic scaled by 1/256.
inline void yuv_of(uint32_t p_c, int &r_y, int &r_u, int &r_v) {
	const int r = int((p_c >> 16) & 0xff);
	const int g = int((p_c >> 8) & 0xff);
	const int b = int(p_c & 0xff);
	r_y = (77 * r + 150 * g + 29 * b) >> 8;
	r_u = ((-43 * r - 85 * g + 128 * b) >> 8) + 128;
	r_v = ((128 * r - 107 * g - 21 * b) >> 8) + 128;
}

inline int absdiff(int p_a, int p_b) {
	return p_a > p_b ? p_a - p_b : p_b - p_a;
}

inline bool differ(uint32_t p_a, uint32_t p_b, const Thresholds &p_t) {
	if (p_a == p_b) {
		return false;
	}
	int y1, u1, v1, y2, u2, v2;
	yuv_of(p_a, y1, u1, v1);
	yuv_of(p_b, y2, u2, v2);
	return absdiff(y1, y2) > p_t.y || absdiff(u1, u2) > p_t.u || absdiff(v1, v2) > p_t.v ||
	       absdiff(int(p_a >> 24), int(p_b >> 24)) > p_t.a;
}

// Weighted mean of up to three words, byte by byte; the weights sum to a
// power of two (p_shift).
inline uint32_t mix(uint32_t p_c1, int p_w1, uint32_t p_c2, int p_w2, uint32_t p_c3, int p_w3, int p_shift) {
	uint32_t out = 0;
	for (int s = 0; s < 32; s += 8) {
		const int v = (int((p_c1 >> s) & 0xff) * p_w1 + int((p_c2 >> s) & 0xff) * p_w2 + int((p_c3 >> s) & 0xff) * p_w3) >> p_shift;
		out |= uint32_t(v) << s;
	}
	return out;
}

// One output pixel: the corner of centre E between its two edge neighbours
// P and Q and its diagonal neighbour C. The choice follows hq2x's cases:
// an edge running across the corner (P and Q alike, both unlike E) blends
// toward them; a corner that only the diagonal leaves is softened a little;
// a pixel inside a uniform area stays itself.
inline uint32_t corner(uint32_t p_e, uint32_t p_p, uint32_t p_q, uint32_t p_c, bool p_dp, bool p_dq, bool p_dc, const Thresholds &p_t) {
	if (p_dp && p_dq) {
		if (!differ(p_p, p_q, p_t)) {
			// Edge across the corner: (2E + P + Q) / 4.
			return mix(p_e, 2, p_p, 1, p_q, 1, 2);
		}
		// Two unlike neighbours: keep the pixel, a touch of the diagonal.
		return p_dc ? mix(p_e, 7, p_c, 1, p_e, 0, 3) : p_e;
	}
	if (p_dp) {
		// Only P differs: lean toward the alike side, Q.
		return mix(p_e, 3, p_q, 1, p_e, 0, 2);
	}
	if (p_dq) {
		return mix(p_e, 3, p_p, 1, p_e, 0, 2);
	}
	if (p_dc) {
		// Only the diagonal differs: (6E + P + Q) / 8.
		return mix(p_e, 6, p_p, 1, p_q, 1, 3);
	}
	return p_e;
}

} // namespace

void hq2x_resize(const uint32_t *p_data, uint32_t p_width, uint32_t p_height, uint32_t *p_out,
    uint32_t p_tr_y, uint32_t p_tr_u, uint32_t p_tr_v, uint32_t p_tr_a, bool p_wrap_x, bool p_wrap_y) {
	const Thresholds t = { int(p_tr_y), int(p_tr_u), int(p_tr_v), int(p_tr_a) };
	const uint64_t out_w = uint64_t(p_width) * 2;

	for (uint32_t y = 0; y < p_height; y++) {
		uint32_t yu = y == 0 ? (p_wrap_y ? p_height - 1 : 0) : y - 1;
		uint32_t yd = y + 1 == p_height ? (p_wrap_y ? 0 : y) : y + 1;
		const uint32_t *row_u = p_data + uint64_t(yu) * p_width;
		const uint32_t *row = p_data + uint64_t(y) * p_width;
		const uint32_t *row_d = p_data + uint64_t(yd) * p_width;
		uint32_t *out0 = p_out + uint64_t(y) * 2 * out_w;
		uint32_t *out1 = out0 + out_w;

		for (uint32_t x = 0; x < p_width; x++) {
			const uint32_t xl = x == 0 ? (p_wrap_x ? p_width - 1 : 0) : x - 1;
			const uint32_t xr = x + 1 == p_width ? (p_wrap_x ? 0 : x) : x + 1;

			// w1 w2 w3 / w4 w5 w6 / w7 w8 w9.
			const uint32_t w[10] = { 0, row_u[xl], row_u[x], row_u[xr], row[xl], row[x], row[xr], row_d[xl], row_d[x], row_d[xr] };
			bool d[10] = {};
			for (int i = 1; i <= 9; i++) {
				d[i] = i != 5 && differ(w[5], w[i], t);
			}

			out0[x * 2] = corner(w[5], w[2], w[4], w[1], d[2], d[4], d[1], t);
			out0[x * 2 + 1] = corner(w[5], w[2], w[6], w[3], d[2], d[6], d[3], t);
			out1[x * 2] = corner(w[5], w[8], w[4], w[7], d[8], d[4], d[7], t);
			out1[x * 2 + 1] = corner(w[5], w[8], w[6], w[9], d[8], d[6], d[9], t);
		}
	}
}
