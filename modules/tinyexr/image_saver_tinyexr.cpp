#include "modules/tinyexr/image_saver_tinyexr.h"

#include "core/array.h"
#include "core/image_internal.h"
#include "core/os/file_access.h"

#include <tinyexr.h>

#include <cstdlib>
#include <cstring>

namespace {

enum SrcPixelType {
	SRC_FLOAT,
	SRC_HALF,
	SRC_BYTE
};

bool _get_source_type(Image::Format p_format, SrcPixelType &r_type, int &r_channels) {
	switch (p_format) {
		case Image::FORMAT_RF:
		case Image::FORMAT_RGF:
		case Image::FORMAT_RGBF:
		case Image::FORMAT_RGBAF:
			r_type = SRC_FLOAT;
			r_channels = 1 + int(p_format - Image::FORMAT_RF);
			return true;
		case Image::FORMAT_RH:
		case Image::FORMAT_RGH:
		case Image::FORMAT_RGBH:
		case Image::FORMAT_RGBAH:
			r_type = SRC_HALF;
			r_channels = 1 + int(p_format - Image::FORMAT_RH);
			return true;
		case Image::FORMAT_R8:
			r_type = SRC_BYTE;
			r_channels = 1;
			return true;
		case Image::FORMAT_RG8:
			r_type = SRC_BYTE;
			r_channels = 2;
			return true;
		case Image::FORMAT_RGB8:
			r_type = SRC_BYTE;
			r_channels = 3;
			return true;
		case Image::FORMAT_RGBA8:
			r_type = SRC_BYTE;
			r_channels = 4;
			return true;
		default:
			return false;
	}
}

} // namespace

Error save_exr(const String &p_path, const Ref<Image> &p_img, bool p_grayscale) {
	ERR_FAIL_COND_V(p_img.is_null() || p_img->empty(), ERR_INVALID_PARAMETER);

	SrcPixelType src_pixel_type;
	int channel_count = 0;
	if (!_get_source_type(p_img->get_format(), src_pixel_type, channel_count)) {
		ERR_FAIL_V_MSG(ERR_UNAVAILABLE, "Image format not supported for saving as EXR. Consider saving as PNG.");
	}
	ERR_FAIL_COND_V(p_grayscale && channel_count != 1, ERR_INVALID_PARAMETER);

	// Floats stay floats; halves and bytes are written as halves.
	const int target_pixel_type = src_pixel_type == SRC_FLOAT ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
	const size_t target_size = target_pixel_type == TINYEXR_PIXELTYPE_FLOAT ? 4 : 2;
	const size_t source_size = src_pixel_type == SRC_FLOAT ? 4 : (src_pixel_type == SRC_HALF ? 2 : 1);

	const size_t pixel_count = size_t(p_img->get_width()) * size_t(p_img->get_height());
	const PoolVector<uint8_t> src_data = p_img->get_data();
	// Level 0 of the format always fits; anything less is a broken image.
	CRASH_COND(size_t(src_data.size()) < pixel_count * size_t(channel_count) * source_size);
	PoolVector<uint8_t>::Read src_r = src_data.read();
	const uint8_t *src = src_r.ptr();

	// Channels go into the file in reverse (alphabetical) order: A, B, G, R.
	PoolVector<uint8_t> channels[4];
	unsigned char *images[4] = {};
	EXRChannelInfo channel_infos[4];
	int pixel_types[4];
	int requested_pixel_types[4];
	static const char *names[4] = { "R", "G", "B", "A" };

	for (int c = 0; c < channel_count; c++) {
		ERR_FAIL_COND_V(pixel_count * target_size > size_t(INT_MAX), ERR_OUT_OF_MEMORY);
		Error err = channels[c].resize(int(pixel_count * target_size));
		if (err != OK) {
			return err;
		}
		PoolVector<uint8_t>::Write w = channels[c].write();
		uint8_t *dst = w.ptr();

		if (src_pixel_type == SRC_FLOAT) {
			for (size_t i = 0; i < pixel_count; i++) {
				memcpy(dst + i * 4, src + (i * channel_count + c) * 4, 4);
			}
		} else if (src_pixel_type == SRC_HALF) {
			for (size_t i = 0; i < pixel_count; i++) {
				memcpy(dst + i * 2, src + (i * channel_count + c) * 2, 2);
			}
		} else {
			for (size_t i = 0; i < pixel_count; i++) {
				const uint16_t h = ImageInternal::make_half(src[i * channel_count + c] / 255.0f);
				memcpy(dst + i * 2, &h, 2);
			}
		}

		const int slot = channel_count - 1 - c;
		images[slot] = dst;
		memset(&channel_infos[slot], 0, sizeof(EXRChannelInfo));
		strncpy(channel_infos[slot].name, p_grayscale ? "Y" : names[c], 255);
		pixel_types[slot] = target_pixel_type;
		requested_pixel_types[slot] = target_pixel_type;
	}

	EXRHeader header;
	InitEXRHeader(&header);
	EXRImage image;
	InitEXRImage(&image);

	image.images = images;
	image.num_channels = channel_count;
	image.width = p_img->get_width();
	image.height = p_img->get_height();

	header.num_channels = channel_count;
	header.channels = channel_infos;
	header.pixel_types = pixel_types;
	header.requested_pixel_types = requested_pixel_types;
	header.compression_type = TINYEXR_COMPRESSIONTYPE_PIZ;

	unsigned char *mem = nullptr;
	const char *err = nullptr;
	const size_t bytes = SaveEXRImageToMemory(&image, &header, &mem, &err);

	if (bytes == 0) {
		Array values;
		values.push_back(String(err ? err : ""));
		ERR_PRINT(String("Saving EXR failed. Error: {0}").format(values));
		if (err) {
			FreeEXRErrorMessage(err);
		}
		free(mem);
		return ERR_FILE_CANT_WRITE;
	}

	FileAccessRef ref = FileAccess::open(p_path, FileAccess::WRITE);
	if (!ref) {
		free(mem);
	}
	ERR_FAIL_COND_V(!ref, ERR_FILE_CANT_WRITE);
	ref->store_buffer(mem, int64_t(bytes));
	free(mem);

	return OK;
}
