#include "core/image.h"

#include "core/image_internal.h"

#include <cmath>

// Channel types of the kernels: how a channel is read into the arithmetic
// type and written back.
struct ChannelU8 {
	typedef uint8_t T;
};
struct ChannelFloat {
	typedef float T;
	static _FORCE_INLINE_ float get(float p_v) { return p_v; }
	static _FORCE_INLINE_ float put(float p_v) { return p_v; }
};
struct ChannelHalf {
	typedef uint16_t T;
	static _FORCE_INLINE_ float get(uint16_t p_v) { return ImageInternal::half_to_float(p_v); }
	static _FORCE_INLINE_ uint16_t put(float p_v) { return ImageInternal::make_half(p_v); }
};

// Nearest: a bit-for-bit copy of the source pixel, anchored at the top-left.
static void _scale_nearest(int p_pixel_size, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	for (uint32_t i = 0; i < p_dst_height; i++) {
		const uint32_t src_yofs = i * p_src_height / p_dst_height;
		const uint8_t *src_row = p_src + size_t(src_yofs) * p_src_width * p_pixel_size;
		uint8_t *dst_row = p_dst + size_t(i) * p_dst_width * p_pixel_size;
		for (uint32_t j = 0; j < p_dst_width; j++) {
			const uint32_t src_xofs = j * p_src_width / p_dst_width;
			memcpy(dst_row + size_t(j) * p_pixel_size, src_row + size_t(src_xofs) * p_pixel_size, p_pixel_size);
		}
	}
}

// Bilinear tap positions along one axis: 8 fractional bits, pixel centres
// at 128 + 256k.
struct BilinearTap {
	uint32_t p0;
	uint32_t p1;
	uint32_t weight;
};

static _FORCE_INLINE_ BilinearTap _bilinear_tap(uint32_t p_i, uint32_t p_src_size, uint32_t p_dst_size) {
	const uint32_t f = uint32_t((p_i + 0.5) * p_src_size * 256 / p_dst_size);
	BilinearTap tap;
	tap.p0 = f >= 128 ? (f - 128) >> 8 : 0;
	tap.p1 = (f + 128) >> 8;
	if (tap.p1 >= p_src_size) {
		tap.p1 = p_src_size - 1;
	}
	tap.weight = (f + 128) % 256;
	return tap;
}

template <int CC>
static void _scale_bilinear_u8(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	for (uint32_t i = 0; i < p_dst_height; i++) {
		const BilinearTap ty = _bilinear_tap(i, p_src_height, p_dst_height);
		const uint8_t *row0 = p_src + size_t(ty.p0) * p_src_width * CC;
		const uint8_t *row1 = p_src + size_t(ty.p1) * p_src_width * CC;
		const int32_t wy = int32_t(ty.weight);
		uint8_t *dst = p_dst + size_t(i) * p_dst_width * CC;
		for (uint32_t j = 0; j < p_dst_width; j++) {
			const BilinearTap tx = _bilinear_tap(j, p_src_width, p_dst_width);
			const int32_t wx = int32_t(tx.weight);
			for (int l = 0; l < CC; l++) {
				const int32_t p00 = row0[tx.p0 * CC + l];
				const int32_t p10 = row0[tx.p1 * CC + l];
				const int32_t p01 = row1[tx.p0 * CC + l];
				const int32_t p11 = row1[tx.p1 * CC + l];
				const int32_t top = (p00 << 8) + wx * (p10 - p00);
				const int32_t bottom = (p01 << 8) + wx * (p11 - p01);
				// Arithmetic shifts: floor division by 256 of signed values.
				const int32_t v = top + (((bottom - top) * wy) >> 8);
				dst[j * CC + l] = uint8_t(v >> 8);
			}
		}
	}
}

template <int CC, class Channel>
static void _scale_bilinear_f(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	typedef typename Channel::T T;
	const T *src = reinterpret_cast<const T *>(p_src);
	T *dst = reinterpret_cast<T *>(p_dst);
	for (uint32_t i = 0; i < p_dst_height; i++) {
		const BilinearTap ty = _bilinear_tap(i, p_src_height, p_dst_height);
		const T *row0 = src + size_t(ty.p0) * p_src_width * CC;
		const T *row1 = src + size_t(ty.p1) * p_src_width * CC;
		const float fwy = ty.weight * 0.00390625f;
		for (uint32_t j = 0; j < p_dst_width; j++) {
			const BilinearTap tx = _bilinear_tap(j, p_src_width, p_dst_width);
			const float fwx = tx.weight * 0.00390625f;
			for (int l = 0; l < CC; l++) {
				const float p00 = Channel::get(row0[tx.p0 * CC + l]);
				const float p10 = Channel::get(row0[tx.p1 * CC + l]);
				const float p01 = Channel::get(row1[tx.p0 * CC + l]);
				const float p11 = Channel::get(row1[tx.p1 * CC + l]);
				const float top = p00 + (p10 - p00) * fwx;
				const float bottom = p01 + (p11 - p01) * fwx;
				dst[(size_t(i) * p_dst_width + j) * CC + l] = Channel::put(top + fwy * (bottom - top));
			}
		}
	}
}

// Cubic convolution with a = -0.5.
static _FORCE_INLINE_ double _cubic_kernel(double p_x) {
	const double t = p_x < 0 ? -p_x : p_x;
	if (t <= 1) {
		return t * (t * (t * 1.5 - 2.5)) + 1;
	}
	if (t < 2) {
		return t * (t * (t * -0.5 + 2.5) - 4) + 2;
	}
	return 0;
}

template <int CC, class Channel, bool is_u8>
static void _scale_cubic(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	typedef typename Channel::T T;
	const T *src = reinterpret_cast<const T *>(p_src);
	T *dst = reinterpret_cast<T *>(p_dst);
	const double xfac = double(p_src_width) / p_dst_width;
	const double yfac = double(p_src_height) / p_dst_height;
	const int maxx = int(p_src_width) - 1;
	const int maxy = int(p_src_height) - 1;

	for (uint32_t y = 0; y < p_dst_height; y++) {
		const double oy = y * yfac - 0.5;
		const int oy1 = int(oy);
		const double dy = oy - oy1;
		double wy[4];
		int rows[4];
		for (int n = -1; n <= 2; n++) {
			wy[n + 1] = _cubic_kernel(dy - n);
			rows[n + 1] = CLAMP(oy1 + n, 0, maxy);
		}
		for (uint32_t x = 0; x < p_dst_width; x++) {
			const double ox = x * xfac - 0.5;
			const int ox1 = int(ox);
			const double dx = ox - ox1;
			double wx[4];
			int cols[4];
			for (int m = -1; m <= 2; m++) {
				wx[m + 1] = _cubic_kernel(m - dx);
				cols[m + 1] = CLAMP(ox1 + m, 0, maxx);
			}
			double sum[CC] = {};
			for (int n = 0; n < 4; n++) {
				const T *row = src + size_t(rows[n]) * p_src_width * CC;
				for (int m = 0; m < 4; m++) {
					const double k = wy[n] * wx[m];
					for (int l = 0; l < CC; l++) {
						sum[l] += k * Channel::get(row[size_t(cols[m]) * CC + l]);
					}
				}
			}
			T *out = dst + (size_t(y) * p_dst_width + x) * CC;
			for (int l = 0; l < CC; l++) {
				out[l] = Channel::put(float(sum[l]));
			}
		}
	}
}

struct ChannelU8Cubic {
	typedef uint8_t T;
	static _FORCE_INLINE_ float get(uint8_t p_v) { return p_v; }
	// Rounded to nearest, ties to even, then clamped.
	static _FORCE_INLINE_ uint8_t put(float p_v) {
		const float r = nearbyintf(p_v);
		return uint8_t(r < 0 ? 0 : (r > 255 ? 255 : r));
	}
};

static _FORCE_INLINE_ float _lanczos(float p_x) {
	if (p_x >= 3 || p_x <= -3) {
		return 0;
	}
	const float a = p_x * 3.1415927f;
	const float b = (p_x / 3) * 3.1415927f;
	const float sa = a == 0 ? 1.0f : sinf(a) / a;
	const float sb = b == 0 ? 1.0f : sinf(b) / b;
	return sa * sb;
}

// One separable pass of Lanczos a = 3 along an axis of p_src_size taps to
// p_dst_size values. p_get(k, l) reads channel l of tap k; p_put(i, l, v)
// writes destination i. Weights are computed once per destination index.
template <class Get, class Put>
static bool _lanczos_pass(int p_cc, uint32_t p_src_size, uint32_t p_dst_size, uint32_t p_lines, Get p_get, Put p_put) {
	const float ratio = float(p_src_size) / p_dst_size;
	const float scale = MAX(ratio, 1.0f);
	const int radius = int(scale * 3);
	float *weights = static_cast<float *>(memalloc(sizeof(float) * 2 * radius));
	if (!weights) {
		return false;
	}
	for (uint32_t i = 0; i < p_dst_size; i++) {
		const float centre = ratio * (i + 0.5f);
		const int c0 = int(centre);
		const int start = MAX(c0 - radius + 1, 0);
		const int end = MIN(c0 + radius, int(p_src_size) - 1);
		float total = 0;
		for (int k = start; k <= end; k++) {
			const float w = _lanczos((k + 0.5f - centre) / scale);
			weights[k - start] = w;
			total += w;
		}
		for (uint32_t line = 0; line < p_lines; line++) {
			for (int l = 0; l < p_cc; l++) {
				float sum = 0;
				for (int k = start; k <= end; k++) {
					sum += weights[k - start] * p_get(line, k, l);
				}
				p_put(line, i, l, total != 0 ? sum / total : 0.0f);
			}
		}
	}
	memfree(weights);
	return true;
}

template <int CC, class Channel>
static bool _scale_lanczos(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	typedef typename Channel::T T;
	const T *src = reinterpret_cast<const T *>(p_src);
	T *dst = reinterpret_cast<T *>(p_dst);

	// Rows first, into dst_width x src_height values per channel.
	float *buffer = static_cast<float *>(memalloc(sizeof(float) * size_t(p_dst_width) * p_src_height * CC));
	if (!buffer) {
		return false;
	}
	bool ok = _lanczos_pass(
	    CC, p_src_width, p_dst_width, p_src_height,
	    [&](uint32_t p_row, int p_k, int p_l) { return Channel::get(src[(size_t(p_row) * p_src_width + p_k) * CC + p_l]); },
	    [&](uint32_t p_row, uint32_t p_i, int p_l, float p_v) { buffer[(size_t(p_row) * p_dst_width + p_i) * CC + p_l] = p_v; });
	if (ok) {
		ok = _lanczos_pass(
		    CC, p_src_height, p_dst_height, p_dst_width,
		    [&](uint32_t p_col, int p_k, int p_l) { return buffer[(size_t(p_k) * p_dst_width + p_col) * CC + p_l]; },
		    [&](uint32_t p_col, uint32_t p_i, int p_l, float p_v) { dst[(size_t(p_i) * p_dst_width + p_col) * CC + p_l] = Channel::put(p_v); });
	}
	memfree(buffer);
	return ok;
}

struct ChannelU8Lanczos {
	typedef uint8_t T;
	static _FORCE_INLINE_ float get(uint8_t p_v) { return p_v; }
	static _FORCE_INLINE_ uint8_t put(float p_v) {
		const float r = nearbyintf(p_v);
		return uint8_t(r >= 256 ? 255 : (r < 0 ? 0 : r));
	}
};

// The kernels of one channel count, by channel type.
template <int CC>
static bool _resample(int p_type, Image::Interpolation p_interpolation, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_sw, uint32_t p_sh, uint32_t p_dw, uint32_t p_dh) {
	switch (p_interpolation) {
		case Image::INTERPOLATE_BILINEAR:
		case Image::INTERPOLATE_TRILINEAR:
			if (p_type == 0) {
				_scale_bilinear_u8<CC>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			} else if (p_type == 1) {
				_scale_bilinear_f<CC, ChannelFloat>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			} else {
				_scale_bilinear_f<CC, ChannelHalf>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			}
			return true;
		case Image::INTERPOLATE_CUBIC:
			if (p_type == 0) {
				_scale_cubic<CC, ChannelU8Cubic, true>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			} else if (p_type == 1) {
				_scale_cubic<CC, ChannelFloat, false>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			} else {
				_scale_cubic<CC, ChannelHalf, false>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			}
			return true;
		case Image::INTERPOLATE_LANCZOS:
			if (p_type == 0) {
				return _scale_lanczos<CC, ChannelU8Lanczos>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			} else if (p_type == 1) {
				return _scale_lanczos<CC, ChannelFloat>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			}
			return _scale_lanczos<CC, ChannelHalf>(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
		default:
			return false;
	}
}

// Channel type (0 bytes, 1 floats, 2 halves) and count of a format with
// kernels; false for the packed formats.
static bool _kernel_layout(Image::Format p_format, int &r_type, int &r_channels) {
	switch (p_format) {
		case Image::FORMAT_L8:
		case Image::FORMAT_R8:
			r_type = 0;
			r_channels = 1;
			return true;
		case Image::FORMAT_LA8:
		case Image::FORMAT_RG8:
			r_type = 0;
			r_channels = 2;
			return true;
		case Image::FORMAT_RGB8:
			r_type = 0;
			r_channels = 3;
			return true;
		case Image::FORMAT_RGBA8:
			r_type = 0;
			r_channels = 4;
			return true;
		case Image::FORMAT_RF:
		case Image::FORMAT_RGF:
		case Image::FORMAT_RGBF:
		case Image::FORMAT_RGBAF:
			r_type = 1;
			r_channels = p_format - Image::FORMAT_RF + 1;
			return true;
		case Image::FORMAT_RH:
		case Image::FORMAT_RGH:
		case Image::FORMAT_RGBH:
		case Image::FORMAT_RGBAH:
			r_type = 2;
			r_channels = p_format - Image::FORMAT_RH + 1;
			return true;
		default:
			return false;
	}
}

static bool _resample_format(Image::Format p_format, Image::Interpolation p_interpolation, const uint8_t *p_src, uint8_t *p_dst, uint32_t p_sw, uint32_t p_sh, uint32_t p_dw, uint32_t p_dh) {
	if (p_interpolation == Image::INTERPOLATE_NEAREST) {
		_scale_nearest(Image::get_format_pixel_size(p_format), p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
		return true;
	}
	int type, channels;
	if (!_kernel_layout(p_format, type, channels)) {
		return false;
	}
	switch (channels) {
		case 1:
			return _resample<1>(type, p_interpolation, p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
		case 2:
			return _resample<2>(type, p_interpolation, p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
		case 3:
			return _resample<3>(type, p_interpolation, p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
		default:
			return _resample<4>(type, p_interpolation, p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
	}
}

// The trilinear blend of the second level's result into the first's.
static void _blend_levels(int p_type, size_t p_count, uint32_t p_t, uint8_t *p_a, const uint8_t *p_b) {
	if (p_type == 0) {
		for (size_t i = 0; i < p_count; i++) {
			p_a[i] = uint8_t((p_t * p_a[i] + (256 - p_t) * p_b[i]) >> 8);
		}
	} else if (p_type == 1) {
		float *a = reinterpret_cast<float *>(p_a);
		const float *b = reinterpret_cast<const float *>(p_b);
		for (size_t i = 0; i < p_count; i++) {
			a[i] = a[i] * p_t / 256.0f + b[i] * (256 - p_t) / 256.0f;
		}
	} else {
		uint16_t *a = reinterpret_cast<uint16_t *>(p_a);
		const uint16_t *b = reinterpret_cast<const uint16_t *>(p_b);
		for (size_t i = 0; i < p_count; i++) {
			const float fa = ImageInternal::half_to_float(a[i]);
			const float fb = ImageInternal::half_to_float(b[i]);
			a[i] = ImageInternal::make_half(fa * p_t / 256.0f + fb * (256 - p_t) / 256.0f);
		}
	}
}

void Image::resize_to_po2(bool p_square, Interpolation p_interpolation) {
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot resize in compressed or custom image formats.");

	int w = next_power_of_2(width);
	int h = next_power_of_2(height);
	if (p_square) {
		w = h = MAX(w, h);
	}

	if (w == width && h == height) {
		return;
	}

	resize(w, h, p_interpolation);
}

bool Image::is_size_po2() const {
	return uint32_t(width) == next_power_of_2(width) && uint32_t(height) == next_power_of_2(height);
}

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	ERR_FAIL_COND_MSG(data.size() == 0, "Cannot resize image before creating it, use create() or create_from_data() first.");
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot resize in compressed or custom image formats.");
	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot resize image when it is locked.");
	ERR_FAIL_COND_MSG(p_width <= 0, "Image width must be greater than 0.");
	ERR_FAIL_COND_MSG(p_height <= 0, "Image height must be greater than 0.");
	ERR_FAIL_COND_MSG(p_width > MAX_WIDTH, "Image width cannot be greater than " + itos(MAX_WIDTH) + ".");
	ERR_FAIL_COND_MSG(p_height > MAX_HEIGHT, "Image height cannot be greater than " + itos(MAX_HEIGHT) + ".");
	// No kernel takes another value: the result would be all zero.
	ERR_FAIL_INDEX_MSG(p_interpolation, INTERPOLATE_MAX, "Invalid interpolation.");

	if (p_width == width && p_height == height) {
		return;
	}

	if (p_interpolation != INTERPOLATE_NEAREST && (ImageInternal::is_packed_16(format) || format == FORMAT_RGBE9995)) {
		_resize_packed(p_width, p_height, p_interpolation);
		return;
	}

	Ref<Image> dst;
	dst.instance();
	dst->create(p_width, p_height, false, format);
	if (dst->empty()) {
		return;
	}

	const bool had_mipmaps = mipmaps;

	// The level (or two) read, with their sides; level 0 unless trilinear
	// reduces.
	int mip1 = 0;
	int mip2 = 0;
	float mip1_weight = 0;
	if (p_interpolation == INTERPOLATE_TRILINEAR) {
		const float avg_scale = (float(p_width) / float(width) + float(p_height) / float(height)) * 0.5f;
		if (avg_scale < 1.0f) {
			const float level = logf(1.0f / avg_scale) / 0.6931472f;
			const int max_mip = get_mipmap_count();
			mip1 = CLAMP(int(floorf(level)), 0, max_mip);
			mip2 = CLAMP(int(ceilf(level)), 0, max_mip);
			mip1_weight = (float(mip1) - level) + 1.0f;
		}
	}

	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();

		int ofs1, w1, h1;
		_get_mipmap_offset_and_size(mip1, ofs1, w1, h1);
		if (!_resample_format(format, p_interpolation, r.ptr() + ofs1, w.ptr(), w1, h1, p_width, p_height)) {
			// The Lanczos buffers could not be had; the allocator said so.
			return;
		}

		if (mip1 != mip2) {
			Ref<Image> second;
			second.instance();
			second->create(p_width, p_height, false, format);
			if (second->empty()) {
				return;
			}
			PoolVector<uint8_t>::Write w2 = second->data.write();
			int ofs2, sw2, sh2;
			_get_mipmap_offset_and_size(mip2, ofs2, sw2, sh2);
			_resample_format(format, p_interpolation, r.ptr() + ofs2, w2.ptr(), sw2, sh2, p_width, p_height);

			int type, channels;
			_kernel_layout(format, type, channels);
			uint32_t t = uint32_t(mip1_weight * 256);
			if (t >= 256) {
				t = 256;
			}
			_blend_levels(type, size_t(p_width) * p_height * channels, t, w.ptr(), w2.ptr());
		}
	}

	if (had_mipmaps) {
		dst->generate_mipmaps(false);
	}

	_replace(dst->width, dst->height, dst->mipmaps, dst->format, dst->data);
}

void Image::_resize_packed(int p_width, int p_height, Interpolation p_interpolation) {
	// The whole chain is unpacked, so trilinear can read its levels.
	const Format unpacked_format = ImageInternal::unpacked_format(format);
	const int64_t pixels = get_image_data_size(width, height, format, mipmaps) / get_format_pixel_size(format);
	Ref<Image> work;
	work.instance();
	work->create(width, height, mipmaps, unpacked_format);
	ERR_FAIL_COND(work->empty());
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = work->data.write();
		ImageInternal::unpack_pixels(format, r.ptr(), w.ptr(), size_t(pixels));
	}

	const bool rgbe = format == FORMAT_RGBE9995;
	if (rgbe && mipmaps) {
		// Its levels are rebuilt in its own format below.
		work->resize(p_width, p_height, p_interpolation);
		work->clear_mipmaps();
	} else {
		// The 16-bit formats have no mipmap kernel: their chain is built
		// unpacked and packed with the rest.
		work->resize(p_width, p_height, p_interpolation);
	}
	if (work->width != p_width || work->height != p_height) {
		return;
	}

	Ref<Image> dst;
	dst.instance();
	dst->create(p_width, p_height, work->mipmaps, format);
	ERR_FAIL_COND(dst->empty());
	{
		PoolVector<uint8_t>::Read r = work->data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		ImageInternal::pack_pixels(format, r.ptr(), w.ptr(), size_t(dst->data.size() / get_format_pixel_size(format)));
	}
	if (rgbe && mipmaps) {
		dst->generate_mipmaps(false);
	}
	_replace(dst->width, dst->height, dst->mipmaps, dst->format, dst->data);
}
