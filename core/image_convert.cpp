#include "core/image.h"

#include "core/image_internal.h"

// One kernel per ordered pair of byte formats, fixed at compile time: the
// colour bytes and the alpha byte of each side, and whether a side is grey.
template <uint32_t read_bytes, bool read_alpha, uint32_t write_bytes, bool write_alpha, bool read_gray, bool write_gray>
static void _convert_byte_pixels(int p_width, int p_height, const uint8_t *p_src, uint8_t *p_dst) {
	constexpr uint32_t read_size = read_bytes + (read_alpha ? 1 : 0);
	constexpr uint32_t write_size = write_bytes + (write_alpha ? 1 : 0);
	const size_t count = size_t(p_width) * size_t(p_height);

	for (size_t i = 0; i < count; i++) {
		const uint8_t *rofs = p_src + i * read_size;
		uint8_t *wofs = p_dst + i * write_size;

		uint32_t rgba[4] = { 0, 0, 0, 255 };
		if (read_gray) {
			rgba[0] = rgba[1] = rgba[2] = rofs[0];
		} else {
			for (uint32_t j = 0; j < read_bytes; j++) {
				rgba[j] = rofs[j];
			}
		}
		if (read_alpha) {
			rgba[3] = rofs[read_bytes];
		}

		if (write_gray) {
			wofs[0] = uint8_t((rgba[0] + rgba[1] + rgba[2]) / 3);
		} else {
			for (uint32_t j = 0; j < write_bytes; j++) {
				wofs[j] = uint8_t(rgba[j]);
			}
		}
		if (write_alpha) {
			wofs[write_bytes] = uint8_t(rgba[3]);
		}
	}
}

typedef void (*ByteConvertFunc)(int, int, const uint8_t *, uint8_t *);

// Indexed [source][target] by format value; the diagonal is never used.
static const ByteConvertFunc byte_converters[6][6] = {
	{ nullptr, _convert_byte_pixels<1, false, 1, true, true, true>, _convert_byte_pixels<1, false, 1, false, true, false>, _convert_byte_pixels<1, false, 2, false, true, false>, _convert_byte_pixels<1, false, 3, false, true, false>, _convert_byte_pixels<1, false, 3, true, true, false> },
	{ _convert_byte_pixels<1, true, 1, false, true, true>, nullptr, _convert_byte_pixels<1, true, 1, false, true, false>, _convert_byte_pixels<1, true, 2, false, true, false>, _convert_byte_pixels<1, true, 3, false, true, false>, _convert_byte_pixels<1, true, 3, true, true, false> },
	{ _convert_byte_pixels<1, false, 1, false, false, true>, _convert_byte_pixels<1, false, 1, true, false, true>, nullptr, _convert_byte_pixels<1, false, 2, false, false, false>, _convert_byte_pixels<1, false, 3, false, false, false>, _convert_byte_pixels<1, false, 3, true, false, false> },
	{ _convert_byte_pixels<2, false, 1, false, false, true>, _convert_byte_pixels<2, false, 1, true, false, true>, _convert_byte_pixels<2, false, 1, false, false, false>, nullptr, _convert_byte_pixels<2, false, 3, false, false, false>, _convert_byte_pixels<2, false, 3, true, false, false> },
	{ _convert_byte_pixels<3, false, 1, false, false, true>, _convert_byte_pixels<3, false, 1, true, false, true>, _convert_byte_pixels<3, false, 1, false, false, false>, _convert_byte_pixels<3, false, 2, false, false, false>, nullptr, _convert_byte_pixels<3, false, 3, true, false, false> },
	{ _convert_byte_pixels<3, true, 1, false, false, true>, _convert_byte_pixels<3, true, 1, true, false, true>, _convert_byte_pixels<3, true, 1, false, false, false>, _convert_byte_pixels<3, true, 2, false, false, false>, _convert_byte_pixels<3, true, 3, false, false, false>, nullptr },
};

void Image::convert(Format p_new_format) {
	if (data.size() == 0) {
		return;
	}

	if (p_new_format == format) {
		return;
	}

	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot convert image when it is locked.");

	if (format > FORMAT_RGBE9995 || p_new_format > FORMAT_RGBE9995) {
		ERR_FAIL_MSG("Cannot convert to <-> from compressed formats. Use compress() and decompress() instead.");
	}

	const bool gen_mipmaps = mipmaps;

	Ref<Image> new_img;
	new_img.instance();
	new_img->create(width, height, false, p_new_format);
	if (new_img->empty()) {
		// create() said why (a format below 0, a buffer that could not be
		// had).
		return;
	}

	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = new_img->data.write();
		if (format <= FORMAT_RGBA8 && p_new_format <= FORMAT_RGBA8) {
			byte_converters[format][p_new_format](width, height, r.ptr(), w.ptr());
		} else {
			// Through a Color per pixel, with the codings of get_pixel and
			// set_pixel; the buffers are at hand, so no per-pixel locking.
			for (int x = 0; x < width; x++) {
				for (int y = 0; y < height; y++) {
					const uint32_t ofs = uint32_t(y) * uint32_t(width) + uint32_t(x);
					new_img->_set_color_at_ofs(w.ptr(), ofs, _get_color_at_ofs(r.ptr(), ofs));
				}
			}
		}
	}

	_replace(width, height, false, p_new_format, new_img->data);

	if (gen_mipmaps) {
		generate_mipmaps(false);
	}
}
