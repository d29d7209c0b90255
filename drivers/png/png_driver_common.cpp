#include "drivers/png/png_driver_common.h"

#include "core/engine.h"
#include "core/os/os.h"

#include <png.h>

#include <climits>
#include <cstring>

namespace PNGDriverCommon {

// libpng's own report on the last call, printed as a warning; the outcome
// comes from the call's result.
static void check_error(const png_image &p_image) {
	if (p_image.warning_or_error & PNG_IMAGE_ERROR) {
		// The editor opens many files with this harmless profile.
		const bool known_profile = strcmp(p_image.message, "iCCP: known incorrect sRGB profile") == 0;
		if (known_profile && Engine::get_singleton() && Engine::get_singleton()->is_editor_hint()) {
			return;
		}
		WARN_PRINT(p_image.message);
	}
}

Error png_to_image(const uint8_t *p_source, size_t p_size, bool p_force_linear, Ref<Image> p_image) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);

	png_image png_img;
	memset(&png_img, 0, sizeof(png_img));
	png_img.version = PNG_IMAGE_VERSION;

	bool success = png_image_begin_read_from_memory(&png_img, p_source, p_size);
	check_error(png_img);
	if (!success) {
		png_image_free(&png_img);
	}
	ERR_FAIL_COND_V(!success, ERR_FILE_CORRUPT);

	// Palettes expand, components come in R, G, B, A order, 16 bits
	// reduce to 8.
	png_img.format &= ~(PNG_FORMAT_FLAG_LINEAR | PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_FLAG_BGR | PNG_FORMAT_FLAG_AFIRST);

	Image::Format dest_format;
	switch (png_img.format) {
		case PNG_FORMAT_GRAY:
			dest_format = Image::FORMAT_L8;
			break;
		case PNG_FORMAT_GA:
			dest_format = Image::FORMAT_LA8;
			break;
		case PNG_FORMAT_RGB:
			dest_format = Image::FORMAT_RGB8;
			break;
		case PNG_FORMAT_RGBA:
			dest_format = Image::FORMAT_RGBA8;
			break;
		default:
			png_image_free(&png_img);
			ERR_PRINT("Unsupported png format.");
			return ERR_UNAVAILABLE;
	}

	if (!p_force_linear) {
		// 16-bit images without gAMA or sRGB are taken as sRGB.
		png_img.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
	}

	// The header's sides are checked before they size anything: an image
	// cannot hold more, and deflate cannot expand the data present into
	// much more than a thousand times its size.
	const uint64_t channels = png_img.format + 1;
	const uint64_t stride = uint64_t(png_img.width) * channels;
	const uint64_t image_size = stride * png_img.height;
	if (png_img.width > Image::MAX_WIDTH || png_img.height > Image::MAX_HEIGHT || image_size > INT_MAX || image_size > uint64_t(p_size) * 1100 + 65536) {
		png_image_free(&png_img);
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "The PNG's size (" + itos(png_img.width) + "x" + itos(png_img.height) + ") is beyond what an image holds or what its data can fill.");
	}

	PoolVector<uint8_t> buffer;
	Error err = buffer.resize(int(image_size));
	if (err) {
		png_image_free(&png_img);
		return err;
	}
	PoolVector<uint8_t>::Write writer = buffer.write();

	// The entire image is read here.
	success = png_image_finish_read(&png_img, nullptr, writer.ptr(), png_int_32(stride), nullptr);
	check_error(png_img);
	if (!success) {
		png_image_free(&png_img);
	}
	ERR_FAIL_COND_V(!success, ERR_FILE_CORRUPT);

	writer.release();
	p_image->create(png_img.width, png_img.height, false, dest_format, buffer);

	return OK;
}

Error image_to_png(const Ref<Image> &p_image, PoolVector<uint8_t> &p_buffer) {
	ERR_FAIL_COND_V(p_image.is_null(), FAILED);

	Ref<Image> source_image = p_image->duplicate();

	if (source_image->is_compressed()) {
		source_image->decompress();
	}

	ERR_FAIL_COND_V(source_image->is_compressed(), FAILED);
	ERR_FAIL_COND_V(source_image->empty(), FAILED);

	png_image png_img;
	memset(&png_img, 0, sizeof(png_img));
	png_img.version = PNG_IMAGE_VERSION;
	png_img.width = source_image->get_width();
	png_img.height = source_image->get_height();

	switch (source_image->get_format()) {
		case Image::FORMAT_L8:
			png_img.format = PNG_FORMAT_GRAY;
			break;
		case Image::FORMAT_LA8:
			png_img.format = PNG_FORMAT_GA;
			break;
		case Image::FORMAT_RGB8:
			png_img.format = PNG_FORMAT_RGB;
			break;
		case Image::FORMAT_RGBA8:
			png_img.format = PNG_FORMAT_RGBA;
			break;
		default:
			if (source_image->detect_alpha()) {
				source_image->convert(Image::FORMAT_RGBA8);
				png_img.format = PNG_FORMAT_RGBA;
			} else {
				source_image->convert(Image::FORMAT_RGB8);
				png_img.format = PNG_FORMAT_RGB;
			}
	}

	const PoolVector<uint8_t> image_data = source_image->get_data();
	const PoolVector<uint8_t>::Read reader = image_data.read();

	// libpng's upper bound for the PNG of this record.
	const int buffer_offset = p_buffer.size();
	const uint64_t pixel_size = PNG_IMAGE_PIXEL_SIZE(png_img.format);
	const uint64_t raw = uint64_t(png_img.height) * (1 + uint64_t(png_img.width) * pixel_size);
	const uint64_t zlib = raw + ((raw + 7) >> 3) + ((raw + 63) >> 6) + 11;
	const uint64_t png_size_estimate = zlib + 12 * (zlib >> 13) + 117;
	ERR_FAIL_COND_V(png_size_estimate > uint64_t(INT_MAX - buffer_offset), ERR_OUT_OF_MEMORY);

	png_alloc_size_t compressed_size = png_size_estimate;
	{
		Error err = p_buffer.resize(buffer_offset + int(png_size_estimate));
		ERR_FAIL_COND_V(err, err);
		PoolVector<uint8_t>::Write writer = p_buffer.write();
		int success = png_image_write_to_memory(&png_img, writer.ptr() + buffer_offset, &compressed_size, 0, reader.ptr(), 0, nullptr);
		check_error(png_img);
		if (!success) {
			// libpng put the size it needs into compressed_size.
			ERR_FAIL_COND_V(compressed_size <= png_size_estimate, FAILED);
			writer.release();
			ERR_FAIL_COND_V(compressed_size > png_alloc_size_t(INT_MAX - buffer_offset), ERR_OUT_OF_MEMORY);
			err = p_buffer.resize(buffer_offset + int(compressed_size));
			ERR_FAIL_COND_V(err, err);
			writer = p_buffer.write();
			success = png_image_write_to_memory(&png_img, writer.ptr() + buffer_offset, &compressed_size, 0, reader.ptr(), 0, nullptr);
			check_error(png_img);
			ERR_FAIL_COND_V(!success, FAILED);
		}
	}

	// Trimmed to what was written.
	Error err = p_buffer.resize(buffer_offset + int(compressed_size));
	ERR_FAIL_COND_V(err, err);

	return OK;
}

} // namespace PNGDriverCommon
