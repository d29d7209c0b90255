#ifndef IMAGE_INTERNAL_H
#define IMAGE_INTERNAL_H

// Pixel codings shared by the image operations of several files: half
// floats, the shared-exponent word, the clamped channel encoders, and the
// unpacking of the two 16-bit packed formats into 8-bit channels.

#include "core/image.h"

#include <climits>
#include <cmath>
#include <cstring>

struct ImageInternal {
	// A coordinate truncated toward zero; NaN and values beyond the int range
	// are pinned, so that a script's coordinates keep the arithmetic defined.
	static _FORCE_INLINE_ int64_t to_int(float p_v) {
		if (!(p_v == p_v)) {
			return 0;
		}
		if (p_v >= 2147483647.0f) {
			return INT_MAX;
		}
		if (p_v <= -2147483648.0f) {
			return INT_MIN;
		}
		return int64_t(p_v);
	}

	// IEEE 754 binary16 from a float, without rounding: the low mantissa
	// bits are dropped, magnitudes below the smallest normal half become a
	// positive zero, from 65536 up infinity; NaN stays NaN.
	static _FORCE_INLINE_ uint16_t make_half(float p_value) {
		uint32_t x;
		memcpy(&x, &p_value, 4);
		const uint32_t sign = (x >> 16) & 0x8000;
		const uint32_t e = (x >> 23) & 0xff;
		const uint32_t m = x & 0x7fffff;
		if (e >= 143) {
			return uint16_t(sign | 0x7c00 | ((e == 255 && m) ? 0x3ff : 0));
		}
		if (e <= 112) {
			return 0;
		}
		return uint16_t(sign | ((e - 112) << 10) | (m >> 13));
	}

	// Exact binary16 to binary32.
	static _FORCE_INLINE_ float half_to_float(uint16_t p_half) {
		uint32_t sign = uint32_t(p_half & 0x8000) << 16;
		uint32_t e = (p_half >> 10) & 0x1f;
		uint32_t m = p_half & 0x3ff;
		uint32_t bits;
		if (e == 0) {
			if (m == 0) {
				bits = sign;
			} else {
				// Subnormal: normalise into the float exponent.
				int shift = 0;
				while (!(m & 0x400)) {
					m <<= 1;
					shift++;
				}
				m &= 0x3ff;
				bits = sign | (uint32_t(127 - 15 + 1 - shift) << 23) | (m << 13);
			}
		} else if (e == 31) {
			bits = sign | 0x7f800000 | (m << 13);
		} else {
			bits = sign | ((e + 127 - 15) << 23) | (m << 13);
		}
		float f;
		memcpy(&f, &bits, 4);
		return f;
	}

	// The shared-exponent word: 9-bit mantissas, exponent in bits 27-31.
	static uint32_t make_rgbe9995(float p_r, float p_g, float p_b) {
		const float max_value = 65408.0f;
		float c[3] = { p_r, p_g, p_b };
		for (int i = 0; i < 3; i++) {
			// NaN fails both tests and takes 0 with the negatives.
			c[i] = c[i] > 0 ? (c[i] > max_value ? max_value : c[i]) : 0.0f;
		}
		float m = c[0] > c[1] ? c[0] : c[1];
		m = m > c[2] ? m : c[2];
		const double k = std::floor(double(logf(m)) / 0.6931471805599453);
		int e = k < -16 ? 0 : int(k) + 16;
		const float t = floorf(m / powf(2.0f, float(e - 24)) + 0.5f);
		if (!(t >= 0 && t < 512)) {
			e++;
		}
		const float scale = powf(2.0f, float(e - 24));
		uint32_t word = 0;
		for (int i = 0; i < 3; i++) {
			uint32_t mant = uint32_t(floorf(c[i] / scale + 0.5f)) & 0x1ff;
			word |= mant << (9 * i);
		}
		return word | (uint32_t(e & 0x1f) << 27);
	}

	// A channel into 0..p_max: scaled in double, clamped, truncated.
	static _FORCE_INLINE_ uint32_t encode_channel(float p_value, double p_max) {
		const double v = double(p_value) * p_max;
		if (!(v > 0)) {
			return 0;
		}
		if (v > p_max) {
			return uint32_t(p_max);
		}
		return uint32_t(v);
	}

	static _FORCE_INLINE_ uint8_t encode_8(float p_value) {
		return uint8_t(encode_channel(p_value, 255.0));
	}

	// RGBA4444 and RGBA5551 unpacked into 8-bit RGBA with rounding, and
	// packed back with rounding, so that an unchanged value comes back
	// exactly. The filtering kernels work on the unpacked form.
	static _FORCE_INLINE_ void unpack_16(Image::Format p_format, uint16_t p_word, uint8_t *r_rgba) {
		if (p_format == Image::FORMAT_RGBA4444) {
			r_rgba[0] = uint8_t(((p_word >> 12) & 0xf) * 17);
			r_rgba[1] = uint8_t(((p_word >> 8) & 0xf) * 17);
			r_rgba[2] = uint8_t(((p_word >> 4) & 0xf) * 17);
			r_rgba[3] = uint8_t((p_word & 0xf) * 17);
		} else {
			r_rgba[0] = uint8_t((((p_word >> 11) & 0x1f) * 255 + 15) / 31);
			r_rgba[1] = uint8_t((((p_word >> 6) & 0x1f) * 255 + 15) / 31);
			r_rgba[2] = uint8_t((((p_word >> 1) & 0x1f) * 255 + 15) / 31);
			r_rgba[3] = (p_word & 1) ? 255 : 0;
		}
	}

	static _FORCE_INLINE_ uint16_t pack_16(Image::Format p_format, const uint8_t *p_rgba) {
		if (p_format == Image::FORMAT_RGBA4444) {
			uint16_t w = 0;
			for (int i = 0; i < 4; i++) {
				w = uint16_t((w << 4) | ((p_rgba[i] * 15 + 127) / 255));
			}
			return w;
		}
		uint16_t w = 0;
		for (int i = 0; i < 3; i++) {
			w = uint16_t((w << 5) | ((p_rgba[i] * 31 + 127) / 255));
		}
		return uint16_t((w << 1) | (p_rgba[3] > 127 ? 1 : 0));
	}

	static _FORCE_INLINE_ bool is_packed_16(Image::Format p_format) {
		return p_format == Image::FORMAT_RGBA4444 || p_format == Image::FORMAT_RGBA5551;
	}

	static _FORCE_INLINE_ uint32_t read_32(const uint8_t *p_ptr) {
		return uint32_t(p_ptr[0]) | (uint32_t(p_ptr[1]) << 8) | (uint32_t(p_ptr[2]) << 16) | (uint32_t(p_ptr[3]) << 24);
	}

	// The packed formats have no filtering kernels of their own: their
	// pixels are unpacked into the format a kernel handles (RGBA8 for the
	// 16-bit words, RGBF for the shared exponent), worked on there and
	// packed back. The level layout is the same pixel for pixel.
	static Image::Format unpacked_format(Image::Format p_format) {
		return p_format == Image::FORMAT_RGBE9995 ? Image::FORMAT_RGBF : Image::FORMAT_RGBA8;
	}

	static void unpack_pixels(Image::Format p_format, const uint8_t *p_src, uint8_t *p_dst, size_t p_count) {
		if (p_format == Image::FORMAT_RGBE9995) {
			float *dst = reinterpret_cast<float *>(p_dst);
			for (size_t i = 0; i < p_count; i++) {
				const Color c = Color::from_rgbe9995(read_32(p_src + i * 4));
				dst[i * 3 + 0] = c.r;
				dst[i * 3 + 1] = c.g;
				dst[i * 3 + 2] = c.b;
			}
			return;
		}
		for (size_t i = 0; i < p_count; i++) {
			unpack_16(p_format, uint16_t(p_src[i * 2] | (p_src[i * 2 + 1] << 8)), p_dst + i * 4);
		}
	}

	static void pack_pixels(Image::Format p_format, const uint8_t *p_src, uint8_t *p_dst, size_t p_count) {
		if (p_format == Image::FORMAT_RGBE9995) {
			const float *src = reinterpret_cast<const float *>(p_src);
			for (size_t i = 0; i < p_count; i++) {
				const uint32_t w = make_rgbe9995(src[i * 3 + 0], src[i * 3 + 1], src[i * 3 + 2]);
				memcpy(p_dst + i * 4, &w, 4);
			}
			return;
		}
		for (size_t i = 0; i < p_count; i++) {
			const uint16_t w = pack_16(p_format, p_src + i * 4);
			p_dst[i * 2] = uint8_t(w);
			p_dst[i * 2 + 1] = uint8_t(w >> 8);
		}
	}

	// Halves one level (Image::generate_mipmaps' kernels); false for a
	// format without a kernel.
	static bool generate_half_level(Image::Format p_format, const uint8_t *p_src, uint8_t *p_dst, int p_width, int p_height, bool p_renormalize);
};

#endif // IMAGE_INTERNAL_H
