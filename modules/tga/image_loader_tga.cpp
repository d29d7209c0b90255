#include "modules/tga/image_loader_tga.h"

#include "core/io/file_access_memory.h"
#include "core/io/image_loader_utils.h"

Error ImageLoaderTGA::decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size, size_t p_input_size) {
	uint8_t pixels[4];
	size_t compressed_pos = 0;
	size_t output_pos = 0;

	while (output_pos < p_output_size) {
		if (compressed_pos >= p_input_size) {
			return ERR_PARSE_ERROR;
		}
		const uint8_t c = p_compressed_buffer[compressed_pos++];
		const size_t count = (c & 0x7f) + 1;
		const size_t bytes = count * p_pixel_size;
		if (output_pos + bytes > p_output_size) {
			return ERR_PARSE_ERROR;
		}

		if (c & 0x80) {
			if (compressed_pos + p_pixel_size > p_input_size) {
				return ERR_PARSE_ERROR;
			}
			memcpy(pixels, p_compressed_buffer + compressed_pos, p_pixel_size);
			compressed_pos += p_pixel_size;
			uint8_t *out = p_uncompressed_buffer + output_pos;
			if (p_pixel_size == 1) {
				memset(out, pixels[0], count);
			} else {
				for (size_t i = 0; i < count; i++) {
					memcpy(out + i * p_pixel_size, pixels, p_pixel_size);
				}
			}
		} else {
			if (compressed_pos + bytes > p_input_size) {
				return ERR_PARSE_ERROR;
			}
			memcpy(p_uncompressed_buffer + output_pos, p_compressed_buffer + compressed_pos, bytes);
			compressed_pos += bytes;
		}
		output_pos += bytes;
	}

	return OK;
}

Error ImageLoaderTGA::convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, const tga_header_s &p_header, const uint8_t *p_palette, const bool p_is_monochrome, size_t p_input_size) {
	const uint32_t width = p_header.image_width;
	const uint32_t height = p_header.image_height;
	const uint32_t pixel_size = p_header.pixel_depth >> 3;
	const uint64_t pixel_count = uint64_t(width) * height;

	// 8-bit pixels that are not grey index a colour map; without a 24-bit
	// one the first pixel (once it is there) is refused.
	const bool indexed = pixel_size == 1 && !p_is_monochrome;
	if (indexed && (!p_palette || p_header.color_map_depth != 24)) {
		return p_input_size == 0 ? ERR_PARSE_ERROR : ERR_INVALID_DATA;
	}
	// Every stored pixel must be there: the walk below would stop at the
	// first missing one and write nothing.
	if (pixel_count * pixel_size > p_input_size) {
		return ERR_PARSE_ERROR;
	}
	if (pixel_count * 4 > ImageLoaderUtils::MAX_BUFFER) {
		return ERR_OUT_OF_MEMORY;
	}

	PoolVector<uint8_t> image_data;
	Error err = image_data.resize(int(pixel_count * 4));
	if (err != OK) {
		return err;
	}

	{
		PoolVector<uint8_t>::Write w = image_data.write();
		uint8_t *dst = w.ptr();

		// Stored pixels are consumed in file order and placed along the walk
		// that the descriptor's two direction bits give.
		const bool top_down = p_header.image_descriptor & TGA_ORIGIN_TOP;
		const bool right_left = p_header.image_descriptor & TGA_ORIGIN_RIGHT;
		const uint8_t *src = p_buffer;

		for (uint32_t row = 0; row < height; row++) {
			const uint32_t y = top_down ? row : height - 1 - row;
			uint8_t *line = dst + uint64_t(y) * width * 4;
			const int64_t step = right_left ? -4 : 4;
			uint8_t *out = right_left ? line + uint64_t(width - 1) * 4 : line;
			switch (pixel_size) {
				case 1:
					if (p_is_monochrome) {
						for (uint32_t x = 0; x < width; x++) {
							const uint8_t v = *src++;
							out[0] = v;
							out[1] = v;
							out[2] = v;
							out[3] = 255;
							out += step;
						}
					} else {
						for (uint32_t x = 0; x < width; x++) {
							const uint8_t index = *src++;
							// The map holds only its stored entries.
							ERR_FAIL_COND_V_MSG(index >= p_header.color_map_length, ERR_FILE_CORRUPT, "TGA colour-map index beyond the end of the colour map.");
							const uint8_t *entry = p_palette + index * 3;
							out[0] = entry[2];
							out[1] = entry[1];
							out[2] = entry[0];
							out[3] = 255;
							out += step;
						}
					}
					break;
				case 3:
					for (uint32_t x = 0; x < width; x++) {
						out[0] = src[2];
						out[1] = src[1];
						out[2] = src[0];
						out[3] = 255;
						src += 3;
						out += step;
					}
					break;
				case 4:
					for (uint32_t x = 0; x < width; x++) {
						out[0] = src[2];
						out[1] = src[1];
						out[2] = src[0];
						out[3] = src[3];
						src += 4;
						out += step;
					}
					break;
			}
		}
	}

	p_image->create(int(width), int(height), false, Image::FORMAT_RGBA8, image_data);
	return OK;
}

Error ImageLoaderTGA::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	// From the current position: inside a ".image" file the TGA starts after
	// the container's header.
	const int64_t src_image_len = int64_t(MIN(ImageLoaderUtils::remaining(f), uint64_t(INT64_MAX)));
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(src_image_len < (int64_t)sizeof(tga_header_s), ERR_FILE_CORRUPT);

	tga_header_s tga_header;
	tga_header.id_length = f->get_8();
	tga_header.color_map_type = f->get_8();
	tga_header.image_type = static_cast<tga_type_e>(f->get_8());

	tga_header.first_color_entry = f->get_16();
	tga_header.color_map_length = f->get_16();
	tga_header.color_map_depth = f->get_8();

	tga_header.x_origin = f->get_16();
	tga_header.y_origin = f->get_16();
	tga_header.image_width = f->get_16();
	tga_header.image_height = f->get_16();
	tga_header.pixel_depth = f->get_8();
	tga_header.image_descriptor = f->get_8();

	const bool is_encoded = (tga_header.image_type == TGA_TYPE_RLE_INDEXED || tga_header.image_type == TGA_TYPE_RLE_RGB || tga_header.image_type == TGA_TYPE_RLE_BW);
	const bool has_color_map = (tga_header.image_type == TGA_TYPE_RLE_INDEXED || tga_header.image_type == TGA_TYPE_INDEXED);
	const bool is_monochrome = (tga_header.image_type == TGA_TYPE_RLE_BW || tga_header.image_type == TGA_TYPE_BW);

	const uint64_t color_map_size = has_color_map ? uint64_t(tga_header.color_map_length) * (tga_header.color_map_depth >> 3) : 0;

	Error err = OK;
	if (tga_header.image_type == TGA_TYPE_NO_DATA) {
		err = FAILED;
	}
	if (has_color_map) {
		if (tga_header.color_map_length > 256 || tga_header.color_map_depth != 24 || tga_header.color_map_type != 1) {
			err = FAILED;
		}
	} else if (tga_header.color_map_type) {
		err = FAILED;
	}
	if (tga_header.image_width == 0 || tga_header.image_height == 0) {
		err = FAILED;
	}
	if (!(tga_header.pixel_depth == 8 || tga_header.pixel_depth == 24 || tga_header.pixel_depth == 32)) {
		err = FAILED;
	}
	if (ImageLoaderUtils::remaining(f) < tga_header.id_length + color_map_size) {
		err = FAILED;
	}
	if (err != OK) {
		f->close();
		return err;
	}

	f->seek(f->get_position() + tga_header.id_length);

	PoolVector<uint8_t> palette;
	if (has_color_map) {
		err = ImageLoaderUtils::read_buffer(f, color_map_size, palette);
	}

	PoolVector<uint8_t> src_image;
	size_t buffer_size = 0;
	if (err == OK) {
		buffer_size = size_t(ImageLoaderUtils::remaining(f));
		err = ImageLoaderUtils::read_buffer(f, buffer_size, src_image);
	}

	if (err == OK) {
		const size_t pixel_size = tga_header.pixel_depth >> 3;
		const size_t pixel_count = size_t(tga_header.image_width) * tga_header.image_height;
		PoolVector<uint8_t>::Read src_image_r = src_image.read();
		PoolVector<uint8_t>::Read palette_r = palette.read();
		// Header bytes never count as pixels: an empty rest is no pixels.
		static const uint8_t no_bytes = 0;
		const uint8_t *src = buffer_size ? src_image_r.ptr() : &no_bytes;

		if (is_encoded) {
			// A packet of at least 1 + pixel_size bytes gives at most 128
			// pixels; more pixels than the input can give would run it dry.
			if (pixel_count > buffer_size / (1 + pixel_size) * 128) {
				err = ERR_PARSE_ERROR;
			} else if (pixel_count * pixel_size > ImageLoaderUtils::MAX_BUFFER) {
				err = ERR_OUT_OF_MEMORY;
			} else {
				const size_t uncompressed_size = pixel_count * pixel_size;
				PoolVector<uint8_t> uncompressed_buffer;
				err = uncompressed_buffer.resize(int(uncompressed_size));
				if (err == OK) {
					PoolVector<uint8_t>::Write uncompressed_w = uncompressed_buffer.write();
					err = decode_tga_rle(src, pixel_size, uncompressed_w.ptr(), uncompressed_size, buffer_size);
					if (err == OK) {
						err = convert_to_image(p_image, uncompressed_w.ptr(), tga_header, palette_r.ptr(), is_monochrome, uncompressed_size);
					}
				}
			}
		} else {
			err = convert_to_image(p_image, src, tga_header, palette_r.ptr(), is_monochrome, buffer_size);
		}
	}

	f->close();
	return err;
}

void ImageLoaderTGA::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tga");
}

static Ref<Image> _tga_mem_loader_func(const uint8_t *p_tga, int p_size) {
	FileAccessMemory memfile;
	memfile.open_custom(p_tga, p_size > 0 ? uint64_t(p_size) : 0);
	Ref<Image> img;
	img.instance();
	ImageLoaderTGA tga_loader;
	Error load_error = tga_loader.load_image(img, &memfile, false, 1.0f);
	ERR_FAIL_COND_V_MSG(load_error, Ref<Image>(), "Failed to load TGA image.");
	return img;
}

ImageLoaderTGA::ImageLoaderTGA() {
	Image::_tga_mem_loader_func = _tga_mem_loader_func;
}
