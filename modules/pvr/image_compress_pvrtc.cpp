#include "modules/pvr/image_compress_pvrtc.h"

#include "core/error_macros.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A block colour as the format widens it: red, green and blue of 5 bits,
// alpha of 4, plus the bits stored.
struct PvrColor {
	int c[4];
	uint32_t bits;
};

const int MODULATION_WEIGHTS[4] = { 0, 3, 5, 8 };

inline int quantize(int p_value, int p_bits) {
	const int max = (1 << p_bits) - 1;
	return (p_value * max + 127) / 255;
}

// Colour A (p_second false) or B of a block. Opaque colours keep 5 bits of
// red and green (and of blue for B); translucent ones trade a bit of each
// for 3 bits of alpha.
PvrColor pack_color(const uint8_t *p_rgba, bool p_translucent, bool p_second) {
	PvrColor out;
	if (!p_translucent) {
		const int r = quantize(p_rgba[0], 5);
		const int g = quantize(p_rgba[1], 5);
		const int b = quantize(p_rgba[2], p_second ? 5 : 4);
		out.c[0] = r;
		out.c[1] = g;
		out.c[2] = p_second ? b : ((b << 1) | (b >> 3));
		out.c[3] = 15;
		out.bits = p_second ? ((1u << 15) | (r << 10) | (g << 5) | b) : ((1u << 14) | (r << 9) | (g << 4) | b);
		return out;
	}
	const int a = quantize(p_rgba[3], 3);
	const int r = quantize(p_rgba[0], 4);
	const int g = quantize(p_rgba[1], 4);
	const int b = quantize(p_rgba[2], p_second ? 4 : 3);
	out.c[0] = (r << 1) | (r >> 3);
	out.c[1] = (g << 1) | (g >> 3);
	out.c[2] = p_second ? ((b << 1) | (b >> 3)) : ((b << 2) | (b >> 1));
	out.c[3] = a << 1;
	out.bits = p_second ? ((a << 12) | (r << 8) | (g << 4) | b) : ((a << 11) | (r << 7) | (g << 3) | b);
	return out;
}

// Block index in twiddled order: bit k of the row goes to bit 2k, bit k of
// the column to bit 2k+1 (the grid is square).
inline uint32_t twiddle(uint32_t p_y, uint32_t p_x) {
	uint32_t out = 0;
	for (int k = 0; k < 16; k++) {
		out |= ((p_y >> k) & 1) << (2 * k);
		out |= ((p_x >> k) & 1) << (2 * k + 1);
	}
	return out;
}

int distance2(const uint8_t *p_a, const uint8_t *p_b, bool p_alpha) {
	int d = 0;
	for (int c = 0; c < (p_alpha ? 4 : 3); c++) {
		d += (int(p_a[c]) - p_b[c]) * (int(p_a[c]) - p_b[c]);
	}
	return d;
}

} // namespace

void pvrtc4_encode_rgba(const uint8_t *p_rgba, int p_size, bool p_alpha, uint8_t *r_blocks) {
	const int blocks = MAX(1, p_size / 4);
	const int grid = blocks * 4;
	auto pixel = [&](int p_x, int p_y) {
		return p_rgba + (size_t(p_y % p_size) * p_size + p_x % p_size) * 4;
	};

	// The four blocks around a pixel and their bilinear shares (block
	// centres lie at 2 + 4k; the grid wraps at its edges).
	struct Neighbourhood {
		int block[4];
		float share[4];
	};
	auto neighbourhood = [&](int p_x, int p_y) {
		Neighbourhood n;
		const int bx0 = ((p_x - 2 + grid) % grid) / 4, by0 = ((p_y - 2 + grid) % grid) / 4;
		const int bx1 = (bx0 + 1) % blocks, by1 = (by0 + 1) % blocks;
		const float u = ((p_x + 2) & 3) / 4.0f, v = ((p_y + 2) & 3) / 4.0f;
		n.block[0] = by0 * blocks + bx0;
		n.block[1] = by0 * blocks + bx1;
		n.block[2] = by1 * blocks + bx0;
		n.block[3] = by1 * blocks + bx1;
		n.share[0] = (1 - u) * (1 - v);
		n.share[1] = u * (1 - v);
		n.share[2] = (1 - u) * v;
		n.share[3] = u * v;
		return n;
	};

	// Start: each block's two pixels farthest apart (the one farthest from
	// the block's mean, then the one farthest from it), the darker as A.
	const size_t block_count = size_t(blocks) * blocks;
	std::vector<float> ends(block_count * 8); // A's four channels, then B's.
	std::vector<bool> translucent(block_count);
	for (int by = 0; by < blocks; by++) {
		for (int bx = 0; bx < blocks; bx++) {
			int mean[4] = {};
			int min_alpha = 255;
			for (int i = 0; i < 16; i++) {
				const uint8_t *p = pixel(bx * 4 + (i & 3), by * 4 + (i >> 2));
				for (int c = 0; c < 4; c++) {
					mean[c] += p[c];
				}
				min_alpha = MIN(min_alpha, int(p[3]));
			}
			uint8_t centre[4];
			for (int c = 0; c < 4; c++) {
				centre[c] = uint8_t(mean[c] / 16);
			}
			const uint8_t *far1 = pixel(bx * 4, by * 4);
			for (int i = 1; i < 16; i++) {
				const uint8_t *p = pixel(bx * 4 + (i & 3), by * 4 + (i >> 2));
				if (distance2(p, centre, p_alpha) > distance2(far1, centre, p_alpha)) {
					far1 = p;
				}
			}
			const uint8_t *far2 = far1;
			for (int i = 0; i < 16; i++) {
				const uint8_t *p = pixel(bx * 4 + (i & 3), by * 4 + (i >> 2));
				if (distance2(p, far1, p_alpha) > distance2(far2, far1, p_alpha)) {
					far2 = p;
				}
			}
			if (far1[0] + far1[1] + far1[2] + far1[3] > far2[0] + far2[1] + far2[2] + far2[3]) {
				std::swap(far1, far2);
			}
			const size_t k = size_t(by) * blocks + bx;
			translucent[k] = p_alpha && min_alpha < 255;
			for (int c = 0; c < 4; c++) {
				ends[k * 8 + c] = far1[c];
				ends[k * 8 + 4 + c] = far2[c];
			}
		}
	}

	// Refine: pick each pixel's modulation, then move every block's A and
	// B toward what the pixels it reaches still miss (a damped
	// least-squares step, since four blocks share each pixel).
	const int channels = p_alpha ? 4 : 3;
	std::vector<float> sums(block_count * 16);
	for (int iteration = 0; iteration < 8; iteration++) {
		std::fill(sums.begin(), sums.end(), 0.0f);
		for (int y = 0; y < grid; y++) {
			for (int x = 0; x < grid; x++) {
				const Neighbourhood n = neighbourhood(x, y);
				float lo[4] = {}, hi[4] = {};
				for (int q = 0; q < 4; q++) {
					for (int c = 0; c < 4; c++) {
						lo[c] += n.share[q] * ends[n.block[q] * 8 + c];
						hi[c] += n.share[q] * ends[n.block[q] * 8 + 4 + c];
					}
				}
				const uint8_t *target = pixel(x, y);
				float best_error = -1, w = 0;
				for (int m = 0; m < 4; m++) {
					const float t = MODULATION_WEIGHTS[m] / 8.0f;
					float error = 0;
					for (int c = 0; c < channels; c++) {
						const float d = lo[c] + (hi[c] - lo[c]) * t - target[c];
						error += d * d;
					}
					if (best_error < 0 || error < best_error) {
						best_error = error;
						w = t;
					}
				}
				for (int q = 0; q < 4; q++) {
					float *sum = &sums[n.block[q] * 16];
					const float ga = n.share[q] * (1 - w), gb = n.share[q] * w;
					for (int c = 0; c < 4; c++) {
						const float residual = target[c] - (lo[c] + (hi[c] - lo[c]) * w);
						sum[c] += ga * residual;
						sum[4 + c] += gb * residual;
					}
					sum[8] += ga * ga;
					sum[9] += gb * gb;
				}
			}
		}
		for (size_t k = 0; k < block_count; k++) {
			const float *sum = &sums[k * 16];
			for (int c = 0; c < 4; c++) {
				if (sum[8] > 1e-4f) {
					ends[k * 8 + c] = CLAMP(ends[k * 8 + c] + 0.5f * sum[c] / sum[8], 0.0f, 255.0f);
				}
				if (sum[9] > 1e-4f) {
					ends[k * 8 + 4 + c] = CLAMP(ends[k * 8 + 4 + c] + 0.5f * sum[4 + c] / sum[9], 0.0f, 255.0f);
				}
			}
		}
	}

	std::vector<PvrColor> color_a(block_count), color_b(block_count);
	for (size_t k = 0; k < block_count; k++) {
		uint8_t lo[4], hi[4];
		for (int c = 0; c < 4; c++) {
			lo[c] = uint8_t(ends[k * 8 + c] + 0.5f);
			hi[c] = uint8_t(ends[k * 8 + 4 + c] + 0.5f);
		}
		color_a[k] = pack_color(lo, translucent[k], false);
		color_b[k] = pack_color(hi, translucent[k], true);
	}

	// The final modulation, from the stored colours as the decoder widens
	// and blends them.
	std::vector<uint32_t> modulation(size_t(blocks) * blocks, 0);
	for (int y = 0; y < grid; y++) {
		const int by0 = ((y - 2 + grid) % grid) / 4;
		const int by1 = (by0 + 1) % blocks;
		const int v = (y + 2) & 3;
		for (int x = 0; x < grid; x++) {
			const int bx0 = ((x - 2 + grid) % grid) / 4;
			const int bx1 = (bx0 + 1) % blocks;
			const int u = (x + 2) & 3;
			int ends[2][4];
			for (int e = 0; e < 2; e++) {
				const std::vector<PvrColor> &src = e ? color_b : color_a;
				const PvrColor &p = src[by0 * blocks + bx0];
				const PvrColor &q = src[by0 * blocks + bx1];
				const PvrColor &r = src[by1 * blocks + bx0];
				const PvrColor &s = src[by1 * blocks + bx1];
				for (int c = 0; c < 4; c++) {
					const int top = p.c[c] * 4 + u * (q.c[c] - p.c[c]);
					const int bottom = r.c[c] * 4 + u * (s.c[c] - r.c[c]);
					int value = top * 4 + v * (bottom - top);
					if (c < 3) {
						value >>= 1;
						value += value >> 5;
					} else {
						value += value >> 4;
					}
					ends[e][c] = value;
				}
			}
			const uint8_t *target = pixel(x, y);
			int best = 0;
			int best_error = -1;
			for (int m = 0; m < 4; m++) {
				int error = 0;
				for (int c = 0; c < (p_alpha ? 4 : 3); c++) {
					const int value = ((ends[1][c] - ends[0][c]) * MODULATION_WEIGHTS[m] + ends[0][c] * 8) >> 3;
					error += (value - target[c]) * (value - target[c]);
				}
				if (best_error < 0 || error < best_error) {
					best_error = error;
					best = m;
				}
			}
			modulation[(y / 4) * blocks + x / 4] |= uint32_t(best) << (2 * ((y & 3) * 4 + (x & 3)));
		}
	}

	for (int by = 0; by < blocks; by++) {
		for (int bx = 0; bx < blocks; bx++) {
			uint8_t *out = r_blocks + size_t(twiddle(uint32_t(by), uint32_t(bx))) * 8;
			const uint32_t mod = modulation[by * blocks + bx];
			// Mode bit 0 (no punch-through), A in bits 1-15, B in 16-31.
			const uint32_t colors = (color_a[by * blocks + bx].bits << 1) | (color_b[by * blocks + bx].bits << 16);
			for (int i = 0; i < 4; i++) {
				out[i] = uint8_t(mod >> (8 * i));
				out[4 + i] = uint8_t(colors >> (8 * i));
			}
		}
	}
}

void _compress_pvrtc4(Image *p_img) {
	Ref<Image> img = p_img->duplicate();
	bool make_mipmaps = false;
	if (!img->is_size_po2() || img->get_width() != img->get_height()) {
		make_mipmaps = img->has_mipmaps();
		img->resize_to_po2(true, Image::INTERPOLATE_BILINEAR);
		if (!img->is_size_po2() || img->get_width() != img->get_height()) {
			ERR_FAIL_MSG("Failed to resize the image for compression.");
		}
	}
	img->convert(Image::FORMAT_RGBA8);
	if (!img->has_mipmaps() && make_mipmaps) {
		img->generate_mipmaps();
	}
	const Image::AlphaMode alpha = img->detect_alpha();
	const bool has_alpha = alpha == Image::ALPHA_BIT || alpha == Image::ALPHA_BLEND;
	const Image::Format target = has_alpha ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4;

	Ref<Image> out;
	out.instance();
	out->create(img->get_width(), img->get_height(), img->has_mipmaps(), target);
	PoolVector<uint8_t> data = out->get_data();
	const PoolVector<uint8_t> src = img->get_data();
	{
		PoolVector<uint8_t>::Write w = data.write();
		PoolVector<uint8_t>::Read r = src.read();
		for (int i = 0; i <= out->get_mipmap_count(); i++) {
			int ofs, size, mw, mh;
			img->get_mipmap_offset_size_and_dimensions(i, ofs, size, mw, mh);
			int out_ofs, out_size, ow, oh;
			out->get_mipmap_offset_size_and_dimensions(i, out_ofs, out_size, ow, oh);
			const int blocks = MAX(1, mw / 4);
			ERR_FAIL_COND(mw != mh || int64_t(blocks) * blocks * 8 > out_size);
			pvrtc4_encode_rgba(&r[ofs], mw, has_alpha, &w[out_ofs]);
		}
	}
	p_img->create(out->get_width(), out->get_height(), out->has_mipmaps(), target, data);
}

void _register_pvrtc_compress_func() {
	// Both slots take the 4-bit encoder: 2-bit requests get 4-bit data.
	Image::_image_compress_pvrtc2_func = _compress_pvrtc4;
	Image::_image_compress_pvrtc4_func = _compress_pvrtc4;
}
