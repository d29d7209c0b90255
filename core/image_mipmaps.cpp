#include "core/image.h"

#include "core/image_internal.h"

#include <climits>

void Image::average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d) {
	p_out = uint8_t((p_a + p_b + p_c + p_d + 2) >> 2);
}

void Image::average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d) {
	p_out = (p_a + p_b + p_c + p_d) * 0.25f;
}

void Image::average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d) {
	float out;
	average_4_float(out, ImageInternal::half_to_float(p_a), ImageInternal::half_to_float(p_b), ImageInternal::half_to_float(p_c), ImageInternal::half_to_float(p_d));
	p_out = ImageInternal::make_half(out);
}

void Image::average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d) {
	const Color sum = Color::from_rgbe9995(p_a) + Color::from_rgbe9995(p_b) + Color::from_rgbe9995(p_c) + Color::from_rgbe9995(p_d);
	p_out = ImageInternal::make_rgbe9995(sum.r * 0.25f, sum.g * 0.25f, sum.b * 0.25f);
}

void Image::renormalize_uint8(uint8_t *p_rgb) {
	float n[3];
	for (int i = 0; i < 3; i++) {
		n[i] = float(p_rgb[i] / 255.0) * 2.0f - 1.0f;
	}
	const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
	if (len2 == 0) {
		p_rgb[0] = p_rgb[1] = p_rgb[2] = 127;
		return;
	}
	const float len = sqrtf(len2);
	for (int i = 0; i < 3; i++) {
		const int v = int((n[i] / len + 1.0f) * 0.5f * 255.0f);
		p_rgb[i] = uint8_t(CLAMP(v, 0, 255));
	}
}

void Image::renormalize_float(float *p_rgb) {
	const float len2 = p_rgb[0] * p_rgb[0] + p_rgb[1] * p_rgb[1] + p_rgb[2] * p_rgb[2];
	if (len2 == 0) {
		p_rgb[0] = p_rgb[1] = p_rgb[2] = 0;
		return;
	}
	const float len = sqrtf(len2);
	for (int i = 0; i < 3; i++) {
		p_rgb[i] /= len;
	}
}

void Image::renormalize_half(uint16_t *p_rgb) {
	float n[3];
	for (int i = 0; i < 3; i++) {
		n[i] = ImageInternal::half_to_float(p_rgb[i]);
	}
	renormalize_float(n);
	for (int i = 0; i < 3; i++) {
		p_rgb[i] = ImageInternal::make_half(n[i]);
	}
}

void Image::renormalize_rgbe9995(uint32_t *p_rgb) {
	// The shared exponent does not hold a signed vector.
}

// Halves one level of w x h pixels with CC components each. An odd side
// drops its last column or row; a side of 1 repeats its one pixel.
template <class Component, int CC, bool renormalize,
    void (*average_func)(Component &, const Component &, const Component &, const Component &, const Component &),
    void (*renormalize_func)(Component *)>
static void _generate_half_level(const Component *p_src, Component *p_dst, uint32_t p_width, uint32_t p_height) {
	const uint32_t dst_w = MAX(p_width >> 1, 1u);
	const uint32_t dst_h = MAX(p_height >> 1, 1u);

	const size_t right_step = (p_width == 1) ? 0 : CC;
	const size_t down_step = (p_height == 1) ? 0 : size_t(p_width) * CC;

	for (uint32_t i = 0; i < dst_h; i++) {
		const Component *rup_ptr = p_src + size_t(i) * 2 * down_step;
		const Component *rdown_ptr = rup_ptr + down_step;
		Component *dst_ptr = p_dst + size_t(i) * dst_w * CC;

		for (uint32_t count = dst_w; count; count--) {
			for (int j = 0; j < CC; j++) {
				average_func(dst_ptr[j], rup_ptr[j], rup_ptr[j + right_step], rdown_ptr[j], rdown_ptr[j + right_step]);
			}
			if (renormalize) {
				renormalize_func(dst_ptr);
			}
			dst_ptr += CC;
			rup_ptr += right_step * 2;
			rdown_ptr += right_step * 2;
		}
	}
}

template <class Component, int CC,
    void (*average_func)(Component &, const Component &, const Component &, const Component &, const Component &),
    void (*renormalize_func)(Component *)>
static void _half_level(const uint8_t *p_src, uint8_t *p_dst, int p_width, int p_height, bool p_renormalize) {
	const Component *src = reinterpret_cast<const Component *>(p_src);
	Component *dst = reinterpret_cast<Component *>(p_dst);
	// Only vectors of three or four components are rescaled.
	if (CC >= 3 && p_renormalize) {
		_generate_half_level<Component, CC, true, average_func, renormalize_func>(src, dst, p_width, p_height);
	} else {
		_generate_half_level<Component, CC, false, average_func, renormalize_func>(src, dst, p_width, p_height);
	}
}

bool ImageInternal::generate_half_level(Image::Format p_format, const uint8_t *p_src, uint8_t *p_dst, int p_width, int p_height, bool p_renormalize) {
	switch (p_format) {
		case Image::FORMAT_L8:
		case Image::FORMAT_R8:
			_half_level<uint8_t, 1, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height, false);
			break;
		case Image::FORMAT_LA8:
		case Image::FORMAT_RG8:
			_half_level<uint8_t, 2, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height, false);
			break;
		case Image::FORMAT_RGB8:
			_half_level<uint8_t, 3, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height, p_renormalize);
			break;
		case Image::FORMAT_RGBA8:
			_half_level<uint8_t, 4, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height, p_renormalize);
			break;
		case Image::FORMAT_RF:
			_half_level<float, 1, Image::average_4_float, Image::renormalize_float>(p_src, p_dst, p_width, p_height, false);
			break;
		case Image::FORMAT_RGF:
			_half_level<float, 2, Image::average_4_float, Image::renormalize_float>(p_src, p_dst, p_width, p_height, false);
			break;
		case Image::FORMAT_RGBF:
			_half_level<float, 3, Image::average_4_float, Image::renormalize_float>(p_src, p_dst, p_width, p_height, p_renormalize);
			break;
		case Image::FORMAT_RGBAF:
			_half_level<float, 4, Image::average_4_float, Image::renormalize_float>(p_src, p_dst, p_width, p_height, p_renormalize);
			break;
		case Image::FORMAT_RH:
			_half_level<uint16_t, 1, Image::average_4_half, Image::renormalize_half>(p_src, p_dst, p_width, p_height, false);
			break;
		case Image::FORMAT_RGH:
			_half_level<uint16_t, 2, Image::average_4_half, Image::renormalize_half>(p_src, p_dst, p_width, p_height, false);
			break;
		case Image::FORMAT_RGBH:
			_half_level<uint16_t, 3, Image::average_4_half, Image::renormalize_half>(p_src, p_dst, p_width, p_height, p_renormalize);
			break;
		case Image::FORMAT_RGBAH:
			_half_level<uint16_t, 4, Image::average_4_half, Image::renormalize_half>(p_src, p_dst, p_width, p_height, p_renormalize);
			break;
		case Image::FORMAT_RGBE9995:
			_half_level<uint32_t, 1, Image::average_4_rgbe9995, Image::renormalize_rgbe9995>(p_src, p_dst, p_width, p_height, false);
			break;
		default:
			return false;
	}
	return true;
}

Error Image::generate_mipmaps(bool p_renormalize) {
	ERR_FAIL_COND_V_MSG(!_can_modify(format), ERR_UNAVAILABLE, "Cannot generate mipmaps in compressed or custom image formats.");
	ERR_FAIL_COND_V_MSG(write_lock.ptr(), ERR_UNAVAILABLE, "Cannot modify image when it is locked.");
	ERR_FAIL_COND_V_MSG(format == FORMAT_RGBA4444 || format == FORMAT_RGBA5551, ERR_UNAVAILABLE, "Cannot generate mipmaps in custom image formats.");
	ERR_FAIL_COND_V_MSG(width == 0 || height == 0, ERR_UNCONFIGURED, "Cannot generate mipmaps with width or height equal to 0.");

	int mmcount;
	const int64_t size = _get_dst_image_size(width, height, format, mmcount);
	ERR_FAIL_COND_V_MSG(size > INT_MAX, ERR_OUT_OF_MEMORY, "The mipmap chain of this image needs more bytes than one image can hold.");

	if (data.resize(int(size)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}

	{
		PoolVector<uint8_t>::Write wp = data.write();
		int prev_ofs = 0;
		int prev_w = width;
		int prev_h = height;
		for (int i = 1; i <= mmcount; i++) {
			int ofs, w, h;
			_get_mipmap_offset_and_size(i, ofs, w, h);
			ImageInternal::generate_half_level(format, wp.ptr() + prev_ofs, wp.ptr() + ofs, prev_w, prev_h, p_renormalize);
			prev_ofs = ofs;
			prev_w = w;
			prev_h = h;
		}
	}

	mipmaps = true;
	return OK;
}

void Image::clear_mipmaps() {
	if (!mipmaps) {
		return;
	}
	if (empty()) {
		return;
	}
	int mm;
	const int64_t size = _get_dst_image_size(width, height, format, mm, 0);
	// A locked buffer refuses the resize (and says so): the levels stay.
	if (data.resize(int(size)) != OK) {
		return;
	}
	mipmaps = false;
}

void Image::shrink_x2() {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot modify image when it is locked.");
	ERR_FAIL_COND(data.size() == 0);

	if (mipmaps) {
		// Levels 1 to n become the image.
		const int ofs = get_mipmap_offset(1);
		if (ofs < 0) {
			return;
		}
		const int new_size = data.size() - ofs;
		PoolVector<uint8_t> new_img;
		if (new_img.resize(new_size) != OK) {
			return;
		}
		{
			PoolVector<uint8_t>::Write w = new_img.write();
			PoolVector<uint8_t>::Read r = data.read();
			memcpy(w.ptr(), r.ptr() + ofs, new_size);
		}
		_replace(MAX(width / 2, 1), MAX(height / 2, 1), true, format, new_img);
		return;
	}

	PoolVector<uint8_t> new_img;
	new_img.resize((width / 2) * (height / 2) * get_format_pixel_size(format));
	ERR_FAIL_COND(new_img.size() == 0);

	{
		PoolVector<uint8_t>::Write w = new_img.write();
		PoolVector<uint8_t>::Read r = data.read();
		if (ImageInternal::is_packed_16(format)) {
			// No kernel of their own: halved as unpacked 8-bit channels, so
			// that every byte of the result is written.
			const size_t src_count = size_t(width) * height;
			const size_t dst_count = size_t(width / 2) * (height / 2);
			uint8_t *unpacked = static_cast<uint8_t *>(memalloc((src_count + dst_count) * 4));
			ERR_FAIL_NULL(unpacked);
			ImageInternal::unpack_pixels(format, r.ptr(), unpacked, src_count);
			ImageInternal::generate_half_level(FORMAT_RGBA8, unpacked, unpacked + src_count * 4, width, height, false);
			ImageInternal::pack_pixels(format, unpacked + src_count * 4, w.ptr(), dst_count);
			memfree(unpacked);
		} else {
			ImageInternal::generate_half_level(format, r.ptr(), w.ptr(), width, height, false);
		}
	}

	_replace(width / 2, height / 2, false, format, new_img);
}

void Image::normalize() {
	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}

	lock();

	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			Color c = get_pixel(x, y);
			float v[3] = { float(c.r * 2.0 - 1.0), float(c.g * 2.0 - 1.0), float(c.b * 2.0 - 1.0) };
			renormalize_float(v);
			c.r = float(v[0] * 0.5 + 0.5);
			c.g = float(v[1] * 0.5 + 0.5);
			c.b = float(v[2] * 0.5 + 0.5);
			set_pixel(x, y, c);
		}
	}

	unlock();

	if (used_mipmaps) {
		generate_mipmaps(true);
	}
}
