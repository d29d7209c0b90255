#include "modules/bmp/image_loader_bmp.h"

#include "core/io/file_access_memory.h"
#include "core/io/image_loader_utils.h"
#include "core/variant.h"

Error ImageLoaderBMP::convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, uint64_t p_buffer_size, const uint8_t *p_color_buffer, const uint32_t color_table_size, const bmp_header_s &p_header) {
	if (!p_buffer) {
		return FAILED;
	}

	const uint32_t width = p_header.bmp_info_header.bmp_width;
	const uint32_t height = p_header.bmp_info_header.bmp_height;
	const uint32_t bits_per_pixel = p_header.bmp_info_header.bmp_bit_count;

	if (bits_per_pixel == 1) {
		ERR_FAIL_COND_V_MSG(width % 8 != 0, ERR_UNAVAILABLE, vformat("1-bpp BMP images must have a width that is a multiple of 8, but the imported BMP is %d pixels wide.", int64_t(width)));
		ERR_FAIL_COND_V_MSG(height % 8 != 0, ERR_UNAVAILABLE, vformat("1-bpp BMP images must have a height that is a multiple of 8, but the imported BMP is %d pixels tall.", int64_t(height)));
	} else if (bits_per_pixel == 4) {
		ERR_FAIL_COND_V_MSG(width % 2 != 0, ERR_UNAVAILABLE, vformat("4-bpp BMP images must have a width that is a multiple of 2, but the imported BMP is %d pixels wide.", int64_t(width)));
		ERR_FAIL_COND_V_MSG(height % 2 != 0, ERR_UNAVAILABLE, vformat("4-bpp BMP images must have a height that is a multiple of 2, but the imported BMP is %d pixels tall.", int64_t(height)));
	} else if (bits_per_pixel == 16) {
		ERR_FAIL_V_MSG(ERR_UNAVAILABLE, "16-bpp BMP images are not supported.");
	} else if (bits_per_pixel != 8 && bits_per_pixel != 24 && bits_per_pixel != 32) {
		// No pixel of these depths would be decoded.
		ERR_FAIL_V_MSG(ERR_UNAVAILABLE, vformat("%d-bpp BMP images are not supported.", int64_t(bits_per_pixel)));
	}

	// Pixels, not bytes: the product of two 32-bit counts cannot wrap.
	const uint64_t data_len = uint64_t(width) * height;
	ERR_FAIL_COND_V_MSG(data_len == 0, ERR_BUG, "Couldn't parse the BMP image data.");

	// Rows are padded to 4 bytes and stored bottom-up, so the first row
	// decoded (the last one stored) holds the furthest byte read. Checking
	// that byte against the end of the input up front refuses exactly the
	// files whose decoding would run out, before anything is allocated.
	const uint64_t row_bytes = uint64_t(bits_per_pixel) * width / 8;
	const uint64_t line_width = (row_bytes + 3) & ~uint64_t(3);
	const uint64_t end_buffer = p_buffer_size;
	const uint64_t line_ptr = uint64_t(height - 1) > (UINT64_MAX - row_bytes) / line_width ? UINT64_MAX : line_width * (height - 1) + row_bytes - 1;
	ERR_FAIL_COND_V(line_ptr >= end_buffer, ERR_FILE_CORRUPT);

	if (bits_per_pixel <= 8) {
		// The table always has 2^bits entries when it comes from a file.
		ERR_FAIL_COND_V(!p_color_buffer || color_table_size < (1u << bits_per_pixel), ERR_FILE_CORRUPT);
	}

	if (width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT) {
		// Image refuses the size with its own error line; the pixels would
		// be thrown away.
		p_image->create(int(MIN(width, uint32_t(INT_MAX))), int(MIN(height, uint32_t(INT_MAX))), false, Image::FORMAT_RGBA8, PoolVector<uint8_t>());
		return OK;
	}

	PoolVector<uint8_t> data;
	Error err = data.resize(int(uint64_t(width) * height * 4));
	if (err != OK) {
		return err;
	}

	// Palette entries are blue, green, red, reserved; the reserved byte
	// never becomes alpha.
	uint8_t palette[256 * 4];
	if (bits_per_pixel <= 8) {
		const uint32_t entries = 1u << bits_per_pixel;
		for (uint32_t i = 0; i < entries; i++) {
			palette[i * 4 + 0] = p_color_buffer[i * 4 + 2];
			palette[i * 4 + 1] = p_color_buffer[i * 4 + 1];
			palette[i * 4 + 2] = p_color_buffer[i * 4 + 0];
			palette[i * 4 + 3] = 0xff;
		}
	}

	{
		PoolVector<uint8_t>::Write w = data.write();
		uint8_t *dst = w.ptr();
		for (uint32_t i = 0; i < height; i++) {
			const uint8_t *line = p_buffer + line_width * (height - 1 - i);
			uint8_t *out = dst + uint64_t(i) * width * 4;
			switch (bits_per_pixel) {
				case 1:
					for (uint64_t j = 0; j < row_bytes; j++) {
						const uint8_t c = line[j];
						for (int b = 7; b >= 0; b--) {
							memcpy(out, palette + ((c >> b) & 1) * 4, 4);
							out += 4;
						}
					}
					break;
				case 4:
					for (uint64_t j = 0; j < row_bytes; j++) {
						const uint8_t c = line[j];
						memcpy(out, palette + (c >> 4) * 4, 4);
						memcpy(out + 4, palette + (c & 0x0f) * 4, 4);
						out += 8;
					}
					break;
				case 8:
					for (uint64_t j = 0; j < row_bytes; j++) {
						memcpy(out, palette + line[j] * 4, 4);
						out += 4;
					}
					break;
				case 24:
					for (uint32_t j = 0; j < width; j++) {
						out[0] = line[2];
						out[1] = line[1];
						out[2] = line[0];
						out[3] = 0xff;
						line += 3;
						out += 4;
					}
					break;
				case 32:
					for (uint32_t j = 0; j < width; j++) {
						out[0] = line[2];
						out[1] = line[1];
						out[2] = line[0];
						out[3] = line[3];
						line += 4;
						out += 4;
					}
					break;
			}
		}
	}

	p_image->create(int(width), int(height), false, Image::FORMAT_RGBA8, data);
	return OK;
}

Error ImageLoaderBMP::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	// Offsets in the headers count from the start of the bitmap, which
	// inside a ".image" file is not the start of the file.
	const uint64_t start = f->get_position();
	if (ImageLoaderUtils::remaining(f) <= 54) {
		return ERR_INVALID_DATA;
	}

	bmp_header_s bmp_header;
	bmp_header.bmp_file_header.bmp_signature = f->get_16();
	if (bmp_header.bmp_file_header.bmp_signature != BITMAP_SIGNATURE) {
		return ERR_INVALID_DATA;
	}

	bmp_header.bmp_file_header.bmp_file_size = f->get_32();
	bmp_header.bmp_file_header.bmp_file_padding = f->get_32();
	bmp_header.bmp_file_header.bmp_file_offset = f->get_32();

	bmp_header.bmp_info_header.bmp_header_size = f->get_32();
	ERR_FAIL_COND_V_MSG(bmp_header.bmp_info_header.bmp_header_size < BITMAP_INFO_HEADER_MIN_SIZE, ERR_FILE_CORRUPT, vformat("Couldn't parse the BMP info header. The file is likely corrupt: %s", f->get_path()));

	bmp_header.bmp_info_header.bmp_width = f->get_32();
	bmp_header.bmp_info_header.bmp_height = f->get_32();
	bmp_header.bmp_info_header.bmp_planes = f->get_16();
	ERR_FAIL_COND_V_MSG(bmp_header.bmp_info_header.bmp_planes != 1, ERR_FILE_CORRUPT, vformat("Couldn't parse the BMP planes. The file is likely corrupt: %s", f->get_path()));

	bmp_header.bmp_info_header.bmp_bit_count = f->get_16();
	bmp_header.bmp_info_header.bmp_compression = f->get_32();
	bmp_header.bmp_info_header.bmp_size_image = f->get_32();
	bmp_header.bmp_info_header.bmp_pixels_per_meter_x = f->get_32();
	bmp_header.bmp_info_header.bmp_pixels_per_meter_y = f->get_32();
	bmp_header.bmp_info_header.bmp_colors_used = f->get_32();
	bmp_header.bmp_info_header.bmp_important_colors = f->get_32();

	switch (bmp_header.bmp_info_header.bmp_compression) {
		case BI_RLE8:
		case BI_RLE4:
		case BI_CMYKRLE8:
		case BI_CMYKRLE4: {
			const String path = f->get_path();
			f->close();
			ERR_FAIL_V_MSG(ERR_UNAVAILABLE, vformat("Compressed BMP files are not supported: %s", path));
		} break;
	}

	// The table always has 2^bits entries up to 8 bits, whatever the
	// colours-used field says; a table cut short by the end of the file
	// reads as black.
	f->seek(start + BITMAP_FILE_HEADER_SIZE + bmp_header.bmp_info_header.bmp_header_size);
	const uint32_t bit_count = bmp_header.bmp_info_header.bmp_bit_count;
	const uint32_t color_table_size = bit_count <= 8 ? (1u << bit_count) : 0;
	PoolVector<uint8_t> bmp_color_table;
	Error err = ImageLoaderUtils::read_buffer(f, uint64_t(color_table_size) * 4, bmp_color_table);

	if (err == OK) {
		f->seek(start + bmp_header.bmp_file_header.bmp_file_offset);
		// An unsigned difference: a file size below the offset is far
		// beyond what one array holds.
		const uint32_t bmp_buffer_size = bmp_header.bmp_file_header.bmp_file_size - bmp_header.bmp_file_header.bmp_file_offset;
		if (bmp_buffer_size > ImageLoaderUtils::MAX_BUFFER) {
			err = ERR_OUT_OF_MEMORY;
		} else {
			// Only what the file holds is read; rows past it are refused
			// by the conversion.
			const uint64_t present = MIN(uint64_t(bmp_buffer_size), ImageLoaderUtils::remaining(f));
			PoolVector<uint8_t> bmp_buffer;
			err = ImageLoaderUtils::read_buffer(f, present, bmp_buffer);
			if (err == OK) {
				PoolVector<uint8_t>::Read bmp_buffer_r = bmp_buffer.read();
				PoolVector<uint8_t>::Read bmp_color_table_r = bmp_color_table.read();
				// An empty pixel buffer is no buffer; one the file ends
				// before is an empty input.
				static const uint8_t no_bytes = 0;
				const uint8_t *pixels = bmp_buffer_size == 0 ? nullptr : (present ? bmp_buffer_r.ptr() : &no_bytes);
				err = convert_to_image(p_image, pixels, present, bmp_color_table_r.ptr(), color_table_size, bmp_header);
			}
		}
	}

	f->close();
	return err;
}

void ImageLoaderBMP::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("bmp");
}

static Ref<Image> _bmp_mem_loader_func(const uint8_t *p_bmp, int p_size) {
	FileAccessMemory memfile;
	memfile.open_custom(p_bmp, p_size > 0 ? uint64_t(p_size) : 0);
	Ref<Image> img;
	img.instance();
	ImageLoaderBMP bmp_loader;
	Error load_error = bmp_loader.load_image(img, &memfile, false, 1.0f);
	ERR_FAIL_COND_V_MSG(load_error, Ref<Image>(), "Failed to load BMP image.");
	return img;
}

ImageLoaderBMP::ImageLoaderBMP() {
	Image::_bmp_mem_loader_func = _bmp_mem_loader_func;
}
