#include "core/image.h"

#include "core/image_internal.h"

#include <cmath>

bool Image::is_invisible() const {
	if (format == FORMAT_L8 || format == FORMAT_RGB8 || format == FORMAT_RG8) {
		return false;
	}

	const int len = data.size();
	if (len == 0) {
		return true;
	}

	const int w = width;
	const int h = height;
	PoolVector<uint8_t>::Read r = data.read();
	const unsigned char *data_ptr = r.ptr();

	switch (format) {
		case FORMAT_LA8: {
			for (int i = 0; i < (len >> 1) && i < w * h; i++) {
				if (data_ptr[(i << 1) + 1] != 0) {
					return false;
				}
			}
			return true;
		}
		case FORMAT_RGBA8: {
			for (int i = 0; i < (len >> 2) && i < w * h; i++) {
				if (data_ptr[(i << 2) + 3] != 0) {
					return false;
				}
			}
			return true;
		}
		case FORMAT_PVRTC2A:
		case FORMAT_PVRTC4A:
		case FORMAT_DXT3:
		case FORMAT_DXT5:
			return false;
		default:
			return true;
	}
}

Image::AlphaMode Image::detect_alpha() const {
	const int len = data.size();
	if (len == 0) {
		return ALPHA_NONE;
	}

	const int w = width;
	const int h = height;
	PoolVector<uint8_t>::Read r = data.read();
	const unsigned char *data_ptr = r.ptr();

	bool bit = false;
	bool detected = false;

	switch (format) {
		case FORMAT_LA8: {
			for (int i = 0; i < (len >> 1) && i < w * h; i++) {
				const uint8_t a = data_ptr[(i << 1) + 1];
				if (a > 1 && a < 254) {
					detected = true;
					break;
				}
				if (a <= 1) {
					bit = true;
				}
			}
		} break;
		case FORMAT_RGBA8: {
			for (int i = 0; i < (len >> 2) && i < w * h; i++) {
				const uint8_t a = data_ptr[(i << 2) + 3];
				if (a > 1 && a < 254) {
					detected = true;
					break;
				}
				if (a <= 1) {
					bit = true;
				}
			}
		} break;
		case FORMAT_PVRTC2A:
		case FORMAT_PVRTC4A:
		case FORMAT_DXT3:
		case FORMAT_DXT5: {
			detected = true;
		} break;
		default: {
		}
	}

	if (detected) {
		return ALPHA_BLEND;
	} else if (bit) {
		return ALPHA_BIT;
	}
	return ALPHA_NONE;
}

Image::DetectedChannels Image::get_detected_channels() {
	ERR_FAIL_COND_V(data.size() == 0, DETECTED_RGBA);
	ERR_FAIL_COND_V(is_compressed(), DETECTED_RGBA);
	bool r = false, g = false, b = false, a = false, c = false;
	lock();
	for (int i = 0; i < width; i++) {
		for (int j = 0; j < height; j++) {
			const Color col = get_pixel(i, j);

			if (double(col.r) > 0.001) {
				r = true;
			}
			if (double(col.g) > 0.001) {
				g = true;
			}
			if (double(col.b) > 0.001) {
				b = true;
			}
			if (double(col.a) < 0.999) {
				a = true;
			}
			if (col.r != col.b || col.r != col.g || col.b != col.g) {
				c = true;
			}
		}
	}
	unlock();

	if (!c && !a) {
		return DETECTED_L;
	}
	if (!c && a) {
		return DETECTED_LA;
	}
	if (r && !g && !b && !a) {
		return DETECTED_R;
	}
	if (r && g && !b && !a) {
		return DETECTED_RG;
	}
	if (r && g && b && !a) {
		return DETECTED_RGB;
	}
	return DETECTED_RGBA;
}

void Image::optimize_channels() {
	convert(Format(get_detected_channels()));
}

void Image::fix_alpha_edges() {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot modify image when it is locked.");

	if (data.size() == 0) {
		return;
	}
	if (format != FORMAT_RGBA8) {
		return; // Not a format with alpha to fix edges for.
	}

	// Reads go to this snapshot, so fixed pixels never serve as sources.
	const PoolVector<uint8_t> dcopy = data;
	PoolVector<uint8_t>::Read rp = dcopy.read();
	const uint8_t *srcptr = rp.ptr();

	PoolVector<uint8_t>::Write wp = data.write();
	unsigned char *data_ptr = wp.ptr();
	if (!data_ptr) {
		return;
	}

	const int max_radius = 4;
	const int alpha_threshold = 20;
	const int max_dist = 0x7FFFFFFF;

	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			const uint8_t *rptr = &srcptr[(i * width + j) * 4];
			uint8_t *wptr = &data_ptr[(i * width + j) * 4];

			if (rptr[3] >= alpha_threshold) {
				continue;
			}

			int closest_dist = max_dist;
			uint8_t closest_color[3] = { 0, 0, 0 };

			const int from_x = MAX(0, j - max_radius);
			const int to_x = MIN(width - 1, j + max_radius);
			const int from_y = MAX(0, i - max_radius);
			const int to_y = MIN(height - 1, i + max_radius);

			for (int k = from_y; k <= to_y; k++) {
				for (int l = from_x; l <= to_x; l++) {
					const int dy = i - k;
					const int dx = j - l;
					const int dist = dy * dy + dx * dx;
					if (dist >= closest_dist) {
						continue;
					}

					const uint8_t *rp2 = &srcptr[(k * width + l) << 2];

					if (rp2[3] < alpha_threshold) {
						continue;
					}

					closest_dist = dist;
					closest_color[0] = rp2[0];
					closest_color[1] = rp2[1];
					closest_color[2] = rp2[2];
				}
			}

			if (closest_dist != max_dist) {
				wptr[0] = closest_color[0];
				wptr[1] = closest_color[1];
				wptr[2] = closest_color[2];
			}
		}
	}
}

void Image::premultiply_alpha() {
	if (data.size() == 0) {
		return;
	}
	if (format != FORMAT_RGBA8) {
		return; // Not needed.
	}

	PoolVector<uint8_t>::Write wp = _write_data();
	unsigned char *data_ptr = wp.ptr();
	if (!data_ptr) {
		return;
	}

	const size_t count = size_t(width) * height;
	for (size_t i = 0; i < count; i++) {
		uint8_t *ptr = &data_ptr[i * 4];
		ptr[0] = uint8_t((uint16_t(ptr[0]) * uint16_t(ptr[3])) >> 8);
		ptr[1] = uint8_t((uint16_t(ptr[1]) * uint16_t(ptr[3])) >> 8);
		ptr[2] = uint8_t((uint16_t(ptr[2]) * uint16_t(ptr[3])) >> 8);
	}
}

namespace {

struct SrgbTable {
	uint8_t entry[256];

	SrgbTable() {
		for (int i = 0; i < 256; i++) {
			const double c = i / 255.0;
			const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
			entry[i] = uint8_t(std::floor(255.0 * l));
		}
	}
};

} // namespace

void Image::srgb_to_linear() {
	if (data.size() == 0) {
		return;
	}

	ERR_FAIL_COND(format != FORMAT_RGB8 && format != FORMAT_RGBA8);

	// Built on first use; a function-local static is thread-safe.
	static const SrgbTable table;

	PoolVector<uint8_t>::Write wp = _write_data();
	unsigned char *data_ptr = wp.ptr();
	if (!data_ptr) {
		return;
	}

	// Every level: the table maps each colour byte on its own.
	const int stride = format == FORMAT_RGBA8 ? 4 : 3;
	const int total = data.size() / stride;
	for (int i = 0; i < total; i++) {
		data_ptr[(i * stride) + 0] = table.entry[data_ptr[(i * stride) + 0]];
		data_ptr[(i * stride) + 1] = table.entry[data_ptr[(i * stride) + 1]];
		data_ptr[(i * stride) + 2] = table.entry[data_ptr[(i * stride) + 2]];
	}
}

void Image::normalmap_to_xy() {
	convert(Image::FORMAT_RGBA8);

	{
		const int len = data.size() / 4;
		PoolVector<uint8_t>::Write wp = _write_data();
		unsigned char *data_ptr = wp.ptr();

		// Only when the conversion gave RGBA8 bytes to work on.
		for (int i = 0; data_ptr && format == FORMAT_RGBA8 && i < len; i++) {
			data_ptr[(i << 2) + 3] = data_ptr[(i << 2) + 0]; // x to w
			data_ptr[(i << 2) + 0] = data_ptr[(i << 2) + 1]; // y to xz
			data_ptr[(i << 2) + 2] = data_ptr[(i << 2) + 1];
		}
	}

	convert(Image::FORMAT_LA8);
}

Ref<Image> Image::rgbe_to_srgb() {
	if (data.size() == 0) {
		return Ref<Image>();
	}

	ERR_FAIL_COND_V(format != FORMAT_RGBE9995, Ref<Image>());

	Ref<Image> new_image;
	new_image.instance();
	new_image->create(width, height, false, Image::FORMAT_RGB8);

	lock();
	new_image->lock();

	for (int row = 0; row < height; row++) {
		for (int col = 0; col < width; col++) {
			Color c = get_pixel(col, row);
			for (int i = 0; i < 3; i++) {
				const double v = c.components[i];
				c.components[i] = float(v < 0.0031308 ? v * 12.92 : 1.055 * double(powf(float(v), 1.0f / 2.4f)) - 0.055);
			}
			new_image->set_pixel(col, row, c);
		}
	}

	unlock();
	new_image->unlock();

	if (has_mipmaps()) {
		new_image->generate_mipmaps();
	}

	return new_image;
}

void Image::bumpmap_to_normalmap(float bump_scale) {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot modify image when it is locked.");
	clear_mipmaps();
	convert(Image::FORMAT_RF);

	PoolVector<uint8_t> result_image; // Rgba output.
	result_image.resize(width * height * 4);

	{
		PoolVector<uint8_t>::Read rp = data.read();
		PoolVector<uint8_t>::Write wp = result_image.write();

		ERR_FAIL_COND(!rp.ptr());

		// Only when the conversion gave a float per pixel to read.
		if (format != FORMAT_RF) {
			return;
		}

		const float *read_ptr = reinterpret_cast<const float *>(rp.ptr());
		unsigned char *write_ptr = wp.ptr();

		for (int ty = 0; ty < height; ty++) {
			const int py = ty + 1 < height ? ty + 1 : 0;
			for (int tx = 0; tx < width; tx++) {
				const int px = tx + 1 < width ? tx + 1 : 0;
				const float here = read_ptr[ty * width + tx];
				const float to_right = read_ptr[ty * width + px];
				const float to_bottom = read_ptr[py * width + tx];
				uint8_t *out = &write_ptr[(ty * width + tx) * 4];
				const float dx = (to_right - here) * bump_scale;
				const float dy = (here - to_bottom) * bump_scale;
				// (1, 0, dx) x (0, 1, dy).
				float nx = 0 * dy - dx;
				float ny = 0 * dx - dy;
				float nz = 1;
				const float len = sqrtf((ny * ny + nx * nx) + 1);
				nx /= len;
				ny /= len;
				nz /= len;
				out[0] = uint8_t(nx * 127.5 + 127.5);
				out[1] = uint8_t(ny * 127.5 + 127.5);
				out[2] = uint8_t(nz * 127.5 + 127.5);
				out[3] = 255;
			}
		}
	}
	_replace(width, height, false, FORMAT_RGBA8, result_image);
}
