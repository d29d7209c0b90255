#include "modules/hdr/image_loader_hdr.h"

#include "core/image_internal.h"
#include "core/io/image_loader_utils.h"

#include <cmath>

// The scanlines after the header, decoded from memory into RGBE quads.
// Every read is bounded by the data present: nothing is written outside the
// row being decoded and a file that ends early is refused.
static Error _decode_hdr_pixels(const uint8_t *p_src, size_t p_size, int width, int height, uint8_t *p_dst) {
	const size_t row_bytes = size_t(width) * 4;
	if (width < 8 || width >= 32768) {
		// Always flat; the caller checked that every byte is there.
		memcpy(p_dst, p_src, row_bytes * size_t(height));
		return OK;
	}

	size_t pos = 0;
	for (int j = 0; j < height; ++j) {
		uint8_t *row = p_dst + row_bytes * size_t(j);
		ERR_FAIL_COND_V_MSG(pos + 3 > p_size, ERR_FILE_CORRUPT, "Unexpected end of file in HDR pixel data.");
		const uint8_t b0 = p_src[pos];
		const uint8_t b1 = p_src[pos + 1];
		const uint8_t b2 = p_src[pos + 2];
		pos += 3;

		if (b0 != 2 || b1 != 2 || (b2 & 0x80)) {
			// A flat scanline: the bytes read are the first pixel's colour.
			row[0] = b0;
			row[1] = b1;
			row[2] = b2;
			const size_t rest = row_bytes - 3;
			ERR_FAIL_COND_V_MSG(pos + rest > p_size, ERR_FILE_CORRUPT, "Unexpected end of file in HDR pixel data.");
			memcpy(row + 3, p_src + pos, rest);
			pos += rest;
			continue;
		}

		ERR_FAIL_COND_V_MSG(pos >= p_size, ERR_FILE_CORRUPT, "Unexpected end of file in HDR pixel data.");
		const int len = (int(b2) << 8) | p_src[pos++];
		ERR_FAIL_COND_V_MSG(len != width, ERR_FILE_CORRUPT, "Invalid decoded scanline length, corrupt HDR.");

		for (int k = 0; k < 4; ++k) {
			int i = 0;
			while (i < width) {
				ERR_FAIL_COND_V_MSG(pos >= p_size, ERR_FILE_CORRUPT, "Unexpected end of file in HDR pixel data.");
				int count = p_src[pos++];
				if (count > 128) {
					count -= 128;
					ERR_FAIL_COND_V_MSG(i + count > width, ERR_FILE_CORRUPT, "HDR run-length packet runs past the end of its scanline.");
					ERR_FAIL_COND_V_MSG(pos >= p_size, ERR_FILE_CORRUPT, "Unexpected end of file in HDR pixel data.");
					const uint8_t value = p_src[pos++];
					for (int z = 0; z < count; ++z) {
						row[(i + z) * 4 + k] = value;
					}
				} else {
					ERR_FAIL_COND_V_MSG(i + count > width, ERR_FILE_CORRUPT, "HDR run-length packet runs past the end of its scanline.");
					ERR_FAIL_COND_V_MSG(pos + size_t(count) > p_size, ERR_FILE_CORRUPT, "Unexpected end of file in HDR pixel data.");
					for (int z = 0; z < count; ++z) {
						row[(i + z) * 4 + k] = p_src[pos + z];
					}
					pos += count;
				}
				i += count;
			}
		}
	}
	return OK;
}

Error ImageLoaderHDR::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	String header = f->get_token();

	ERR_FAIL_COND_V_MSG(header != "#?RADIANCE" && header != "#?RGBE", ERR_FILE_UNRECOGNIZED, "Unsupported header information in HDR: " + header + ".");

	while (true) {
		String line = f->get_line();
		ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_UNRECOGNIZED);
		if (line == "") { // Empty line indicates end of header.
			break;
		}
		if (line.begins_with("FORMAT=")) { // Leave option to implement other commands.
			ERR_FAIL_COND_V_MSG(line != "FORMAT=32-bit_rle_rgbe", ERR_FILE_UNRECOGNIZED, "Only 32-bit_rle_rgbe is supported for HDR files.");
		} else if (!line.begins_with("#")) { // Not comment.
			WARN_PRINT("Ignoring unsupported header information in HDR: " + line + ".");
		}
	}

	String token = f->get_token();

	ERR_FAIL_COND_V(token != "-Y", ERR_FILE_CORRUPT);

	const int height = f->get_token().to_int();

	token = f->get_token();

	ERR_FAIL_COND_V(token != "+X", ERR_FILE_CORRUPT);

	const int width = f->get_line().to_int();

	if (width == 0 || height == 0) {
		// Nothing to read; Image refuses the size with its own error line.
		p_image->create(width, height, false, Image::FORMAT_RGBE9995, PoolVector<uint8_t>());
		return OK;
	}
	const int64_t byte_count = int64_t(width) * height * 4;
	ERR_FAIL_COND_V_MSG(width < 0 || height < 0 || byte_count > int64_t(ImageLoaderUtils::MAX_BUFFER), ERR_OUT_OF_MEMORY, "HDR image size out of range.");

	// The least the pixels can take: every byte when flat, else per
	// scanline its 4-byte header and, per channel, 2-byte runs of at most
	// 127 values. A file holding less cannot describe its pixels and is
	// refused before the buffer is allocated.
	const uint64_t present = ImageLoaderUtils::remaining(f);
	const bool flat = width < 8 || width >= 32768;
	const uint64_t least = flat ? uint64_t(byte_count) : uint64_t(height) * (4 + 8 * ((uint64_t(width) + 126) / 127));
	ERR_FAIL_COND_V_MSG(present < least, ERR_FILE_CORRUPT, "Unexpected end of file in HDR pixel data.");

	PoolVector<uint8_t> src;
	Error err = ImageLoaderUtils::read_buffer(f, present, src);
	if (err != OK) {
		return err;
	}

	PoolVector<uint8_t> imgdata;
	err = imgdata.resize(int(byte_count));
	if (err != OK) {
		return err;
	}

	{
		PoolVector<uint8_t>::Write w = imgdata.write();
		uint8_t *ptr = w.ptr();
		PoolVector<uint8_t>::Read r = src.read();
		err = _decode_hdr_pixels(r.ptr(), size_t(present), width, height, ptr);
		if (err != OK) {
			return err;
		}

		const int64_t pixel_count = int64_t(width) * height;
		for (int64_t i = 0; i < pixel_count; i++) {
			uint8_t *px = ptr + i * 4;
			const float exp = std::pow(2.0f, float(int(px[3]) - 128));
			float c[3] = { exp * px[0] / 255.0f, exp * px[1] / 255.0f, exp * px[2] / 255.0f };
			if (p_force_linear) {
				for (int k = 0; k < 3; k++) {
					const double v = c[k];
					c[k] = float(v < 0.04045 ? v * (1.0 / 12.92) : std::pow((v + 0.055) * (1.0 / 1.055), 2.4));
				}
			}
			const uint32_t word = ImageInternal::make_rgbe9995(c[0], c[1], c[2]);
			px[0] = uint8_t(word);
			px[1] = uint8_t(word >> 8);
			px[2] = uint8_t(word >> 16);
			px[3] = uint8_t(word >> 24);
		}
	}

	p_image->create(width, height, false, Image::FORMAT_RGBE9995, imgdata);

	return OK;
}

void ImageLoaderHDR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("hdr");
}

ImageLoaderHDR::ImageLoaderHDR() {
}
