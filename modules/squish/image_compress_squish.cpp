#include "modules/squish/image_compress_squish.h"

#include "core/error_macros.h"

#include <squish.h>

#include <cstring>

void decompress_bc4_channel(uint8_t *r_values, int p_stride, const uint8_t *p_block) {
	const int a0 = p_block[0];
	const int a1 = p_block[1];
	uint8_t palette[8];
	palette[0] = uint8_t(a0);
	palette[1] = uint8_t(a1);
	if (a0 > a1) {
		for (int i = 1; i < 7; i++) {
			palette[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
		}
	} else {
		for (int i = 1; i < 5; i++) {
			palette[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
		}
		palette[6] = 0;
		palette[7] = 255;
	}
	uint64_t indices = 0;
	for (int i = 0; i < 6; i++) {
		indices |= uint64_t(p_block[2 + i]) << (8 * i);
	}
	for (int i = 0; i < 16; i++) {
		r_values[i * p_stride] = palette[(indices >> (3 * i)) & 7];
	}
}

void decompress_bc5_block(uint8_t *r_rgba, const uint8_t *p_block) {
	decompress_bc4_channel(r_rgba, 4, p_block);
	decompress_bc4_channel(r_rgba + 1, 4, p_block + 8);
	for (int i = 0; i < 16; i++) {
		r_rgba[i * 4 + 2] = 0;
		r_rgba[i * 4 + 3] = 255;
	}
}

// Decodes one BC4 or BC5 level block by block, writing only the pixels that
// lie inside it.
static void _decompress_rgtc_level(const uint8_t *p_blocks, uint8_t *r_rgba, int p_width, int p_height, bool p_two_channels) {
	const int block_bytes = p_two_channels ? 16 : 8;
	uint8_t pixels[64];
	for (int by = 0; by < p_height; by += 4) {
		for (int bx = 0; bx < p_width; bx += 4) {
			if (p_two_channels) {
				decompress_bc5_block(pixels, p_blocks);
			} else {
				decompress_bc4_channel(pixels, 4, p_blocks);
				for (int i = 0; i < 16; i++) {
					pixels[i * 4 + 1] = 0;
					pixels[i * 4 + 2] = 0;
					pixels[i * 4 + 3] = 255;
				}
			}
			p_blocks += block_bytes;
			for (int y = 0; y < 4 && by + y < p_height; y++) {
				const int count = MIN(4, p_width - bx);
				memcpy(r_rgba + (size_t(by + y) * p_width + bx) * 4, pixels + y * 16, size_t(count) * 4);
			}
		}
	}
}

void image_compress_squish(Image *p_image, float p_lossy_quality, Image::CompressSource p_source) {
	if (p_image->get_format() > Image::FORMAT_RGBA8 || p_image->empty()) {
		return; // Compressed, packed, float or half formats are not taken.
	}

	int squish_comp = squish::kColourRangeFit;
	if (double(p_lossy_quality) > 0.85) {
		squish_comp = squish::kColourIterativeClusterFit;
	} else if (p_lossy_quality > 0.75f) {
		squish_comp = squish::kColourClusterFit;
	}

	Image::DetectedChannels dc;
	if (p_source == Image::COMPRESS_SOURCE_LAYERED) {
		// The 8-bit formats are numbered like the channel sets they hold.
		dc = Image::DetectedChannels(p_image->get_format());
	} else {
		dc = p_image->get_detected_channels();
	}

	p_image->convert(Image::FORMAT_RGBA8);

	if (p_source == Image::COMPRESS_SOURCE_SRGB && (dc == Image::DETECTED_R || dc == Image::DETECTED_RG)) {
		dc = Image::DETECTED_RGB;
	} else if (p_source == Image::COMPRESS_SOURCE_NORMAL) {
		dc = Image::DETECTED_RG;
	}

	Image::Format target = Image::FORMAT_DXT5;
	switch (dc) {
		case Image::DETECTED_L:
		case Image::DETECTED_RGB:
			target = Image::FORMAT_DXT1;
			squish_comp |= squish::kDxt1;
			break;
		case Image::DETECTED_LA:
		case Image::DETECTED_RGBA:
			target = Image::FORMAT_DXT5;
			squish_comp |= squish::kDxt5;
			break;
		case Image::DETECTED_R:
			target = Image::FORMAT_RGTC_R;
			squish_comp |= squish::kBc4;
			break;
		case Image::DETECTED_RG:
			target = Image::FORMAT_RGTC_RG;
			squish_comp |= squish::kBc5;
			break;
	}

	const int width = p_image->get_width();
	const int height = p_image->get_height();
	const bool mipmaps = p_image->has_mipmaps();
	PoolVector<uint8_t> data;
	data.resize(int(Image::get_image_data_size(width, height, target, mipmaps)));
	const int mm_count = mipmaps ? Image::get_image_required_mipmaps(width, height, target) : 0;
	const int shift = Image::get_format_pixel_rshift(target);

	{
		PoolVector<uint8_t>::Write wr = data.write();
		const PoolVector<uint8_t> src_data = p_image->get_data();
		PoolVector<uint8_t>::Read rb = src_data.read();
		int w = width;
		int h = height;
		int64_t dst_ofs = 0;
		for (int i = 0; i <= mm_count; i++) {
			const int src_ofs = p_image->get_mipmap_offset(i);
			squish::CompressImage(&rb[src_ofs], w, h, &wr[int(dst_ofs)], squish_comp);
			dst_ofs += (int64_t(MAX(4, (w + 3) & ~3)) * MAX(4, (h + 3) & ~3)) >> shift;
			w = MAX(1, w >> 1);
			h = MAX(1, h >> 1);
		}
	}

	p_image->create(width, height, mipmaps, target, data);
}

void image_decompress_squish(Image *p_image) {
	const Image::Format format = p_image->get_format();
	int squish_flags;
	switch (format) {
		case Image::FORMAT_DXT1:
			squish_flags = squish::kDxt1;
			break;
		case Image::FORMAT_DXT3:
			squish_flags = squish::kDxt3;
			break;
		case Image::FORMAT_DXT5:
			squish_flags = squish::kDxt5;
			break;
		case Image::FORMAT_RGTC_R:
			squish_flags = squish::kBc4;
			break;
		case Image::FORMAT_RGTC_RG:
			squish_flags = squish::kBc5;
			break;
		default:
			ERR_FAIL_MSG("Squish: Can't decompress unknown format: " + itos(format) + ".");
	}

	const int width = p_image->get_width();
	const int height = p_image->get_height();
	const bool mipmaps = p_image->has_mipmaps();
	PoolVector<uint8_t> data;
	data.resize(int(Image::get_image_data_size(width, height, Image::FORMAT_RGBA8, mipmaps)));
	const int mm_count = p_image->get_mipmap_count();

	{
		PoolVector<uint8_t>::Write wr = data.write();
		const PoolVector<uint8_t> src_data = p_image->get_data();
		PoolVector<uint8_t>::Read rb = src_data.read();
		int w = width;
		int h = height;
		for (int i = 0; i <= mm_count; i++) {
			int src_ofs = 0, mipmap_size = 0, mipmap_w = 0, mipmap_h = 0;
			p_image->get_mipmap_offset_size_and_dimensions(i, src_ofs, mipmap_size, mipmap_w, mipmap_h);
			const int64_t dst_ofs = Image::get_image_mipmap_offset(width, height, Image::FORMAT_RGBA8, i);
			uint8_t *dst = &wr[int(dst_ofs)];
			if (format == Image::FORMAT_RGTC_R || format == Image::FORMAT_RGTC_RG) {
				_decompress_rgtc_level(&rb[src_ofs], dst, w, h, format == Image::FORMAT_RGTC_RG);
			} else {
				squish::DecompressImage(dst, w, h, &rb[src_ofs], squish_flags);
			}
			w = MAX(1, w >> 1);
			h = MAX(1, h >> 1);
		}
	}

	p_image->create(width, height, mipmaps, Image::FORMAT_RGBA8, data);
}
