#include "modules/etc/image_compress_etc.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "modules/etc/etc_block_codec.h"

#include <cstring>

namespace {

// The block format numbers of the ETC encoders (0 is none).
enum EtcFormat {
	ETC_FORMAT_UNKNOWN = 0,
	ETC_FORMAT_ETC1 = 1,
	ETC_FORMAT_RGB8 = 2,
	ETC_FORMAT_RGBA8 = 4,
	ETC_FORMAT_R11 = 6,
	ETC_FORMAT_SIGNED_R11 = 7,
	ETC_FORMAT_RG11 = 8,
	ETC_FORMAT_SIGNED_RG11 = 9,
};

EtcFormat _image_format_to_etc_format(Image::Format p_format) {
	switch (p_format) {
		case Image::FORMAT_ETC:
			return ETC_FORMAT_ETC1;
		case Image::FORMAT_ETC2_R11:
			return ETC_FORMAT_R11;
		case Image::FORMAT_ETC2_R11S:
			return ETC_FORMAT_SIGNED_R11;
		case Image::FORMAT_ETC2_RG11:
			return ETC_FORMAT_RG11;
		case Image::FORMAT_ETC2_RG11S:
			return ETC_FORMAT_SIGNED_RG11;
		case Image::FORMAT_ETC2_RGB8:
			return ETC_FORMAT_RGB8;
		case Image::FORMAT_ETC2_RGBA8:
			return ETC_FORMAT_RGBA8;
		default:
			ERR_FAIL_V(ETC_FORMAT_UNKNOWN);
	}
}

// Bytes of one 4x4 block: 16 for the formats that carry two 8-byte blocks.
int _etc_block_bytes(EtcFormat p_format) {
	return (p_format == ETC_FORMAT_RGBA8 || p_format == ETC_FORMAT_RG11 || p_format == ETC_FORMAT_SIGNED_RG11) ? 16 : 8;
}

// Encodes one RGBA8 level of p_width x p_height; blocks past the edge repeat
// the level's last row and column.
void _encode_level(const uint8_t *p_src, int p_width, int p_height, EtcFormat p_format, int p_effort, uint8_t *r_dst) {
	uint8_t block[64];
	for (int by = 0; by < p_height; by += 4) {
		for (int bx = 0; bx < p_width; bx += 4) {
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 4; x++) {
					const int sx = MIN(bx + x, p_width - 1);
					const int sy = MIN(by + y, p_height - 1);
					memcpy(block + (y * 4 + x) * 4, p_src + (size_t(sy) * p_width + sx) * 4, 4);
				}
			}
			switch (p_format) {
				case ETC_FORMAT_RGBA8:
					etc_codec::encode_eac_block(block + 3, 4, r_dst, false, p_effort);
					etc_codec::encode_color_block(block, r_dst + 8, p_effort);
					break;
				case ETC_FORMAT_R11:
					etc_codec::encode_eac_block(block, 4, r_dst, true, p_effort);
					break;
				case ETC_FORMAT_RG11:
					etc_codec::encode_eac_block(block, 4, r_dst, true, p_effort);
					etc_codec::encode_eac_block(block + 1, 4, r_dst + 8, true, p_effort);
					break;
				default:
					etc_codec::encode_color_block(block, r_dst, p_effort);
					break;
			}
			r_dst += _etc_block_bytes(p_format);
		}
	}
}

void _etc1_compress_hook(Image *p_img, float p_lossy_quality) {
	_compress_etc(p_img, p_lossy_quality, true, Image::COMPRESS_SOURCE_GENERIC);
}

void _etc2_compress_hook(Image *p_img, float p_lossy_quality, Image::CompressSource p_source) {
	_compress_etc(p_img, p_lossy_quality, false, p_source);
}

} // namespace

void _compress_etc(Image *p_img, float p_lossy_quality, bool p_force_etc1_format, Image::CompressSource p_source) {
	Image::Format img_format = p_img->get_format();
	Image::DetectedChannels detected_channels;
	if (p_source == Image::COMPRESS_SOURCE_LAYERED) {
		// The 8-bit formats are numbered like the channel sets they hold.
		detected_channels = img_format <= Image::FORMAT_RGBA8 ? Image::DetectedChannels(img_format) : Image::DETECTED_RGBA;
	} else {
		detected_channels = p_img->get_detected_channels();
	}

	if (img_format > Image::FORMAT_RGBA8) {
		return; // Float, half, packed and compressed formats are not taken.
	}

	if (p_source == Image::COMPRESS_SOURCE_NORMAL) {
		detected_channels = Image::DETECTED_RG;
	} else if (p_source == Image::COMPRESS_SOURCE_SRGB && (detected_channels == Image::DETECTED_R || detected_channels == Image::DETECTED_RG)) {
		detected_channels = Image::DETECTED_RGB;
	}

	Image::Format format = Image::FORMAT_ETC;
	if (p_force_etc1_format) {
		if (detected_channels == Image::DETECTED_LA) {
			p_img->convert(Image::FORMAT_LA8);
			return;
		}
		if (detected_channels == Image::DETECTED_RGBA) {
			if (p_img->has_mipmaps()) {
				p_img->clear_mipmaps();
			}
			p_img->convert(Image::FORMAT_RGBA4444);
			return;
		}
	} else {
		switch (detected_channels) {
			case Image::DETECTED_L:
			case Image::DETECTED_LA:
			case Image::DETECTED_RGBA:
				format = Image::FORMAT_ETC2_RGBA8;
				break;
			case Image::DETECTED_R:
				format = Image::FORMAT_ETC2_R11;
				break;
			case Image::DETECTED_RG:
				format = Image::FORMAT_ETC2_RG11;
				break;
			case Image::DETECTED_RGB:
				format = Image::FORMAT_ETC2_RGB8;
				break;
		}
	}

	Ref<Image> img = p_img->duplicate();
	if (img->get_format() != Image::FORMAT_RGBA8) {
		img->convert(Image::FORMAT_RGBA8);
	}
	if (img->has_mipmaps()) {
		if (next_power_of_2(img->get_width()) != uint32_t(img->get_width()) || next_power_of_2(img->get_height()) != uint32_t(img->get_height())) {
			img->resize_to_po2(false, Image::INTERPOLATE_BILINEAR);
		}
	} else if (img->get_width() % 4 != 0 || img->get_height() % 4 != 0) {
		img->resize((img->get_width() + 3) & ~3, (img->get_height() + 3) & ~3, Image::INTERPOLATE_BILINEAR);
	}

	const PoolVector<uint8_t> src = img->get_data();
	PoolVector<uint8_t>::Read r = src.read();
	ERR_FAIL_COND(!r.ptr());

	const int width = img->get_width();
	const int height = img->get_height();
	const int64_t target_size = Image::get_image_data_size(width, height, format, p_img->has_mipmaps());
	const int mmc = p_img->has_mipmaps() ? Image::get_image_required_mipmaps(width, height, format) : 0;
	PoolVector<uint8_t> dst_data;
	dst_data.resize(int(target_size));
	PoolVector<uint8_t>::Write w = dst_data.write();

	int effort = 0;
	if (double(p_lossy_quality) > 0.95) {
		effort = 80;
	} else if (double(p_lossy_quality) > 0.85) {
		effort = 60;
	} else if (p_lossy_quality > 0.75f) {
		effort = 40;
	}

	const EtcFormat etc_format = _image_format_to_etc_format(format);
	print_verbose("ETC: Begin encoding, format: " + Image::get_format_name(format));
	const uint64_t t = OS::get_singleton() ? OS::get_singleton()->get_ticks_msec() : 0;

	int64_t wofs = 0;
	for (int i = 0; i <= mmc; i++) {
		int ofs, size, bw, bh;
		img->get_mipmap_offset_size_and_dimensions(i, ofs, size, bw, bh);
		// The level's true size: the queries never report block formats
		// below 4x4, and this one is uncompressed.
		const int64_t encoded_len = int64_t((bw + 3) / 4) * ((bh + 3) / 4) * _etc_block_bytes(etc_format);
		// An inconsistent size is an error for this image, not for the
		// process: it stays as it was.
		ERR_FAIL_COND(wofs + encoded_len > target_size);
		_encode_level(&r[ofs], bw, bh, etc_format, effort, &w[int(wofs)]);
		wofs += encoded_len;
	}

	if (OS::get_singleton()) {
		print_verbose("ETC: Time encoding: " + rtos(double(OS::get_singleton()->get_ticks_msec() - t)));
	}

	w.release();
	p_img->create(width, height, p_img->has_mipmaps(), format, dst_data);
}

void _register_etc_compress_func() {
	Image::_image_compress_etc1_func = _etc1_compress_hook;
	Image::_image_compress_etc2_func = _etc2_compress_hook;
}
