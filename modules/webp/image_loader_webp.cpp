#include "modules/webp/image_loader_webp.h"

#include "core/project_settings.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <climits>

// A copy of the image in RGBA8 when it shows any transparency, else RGB8;
// null (with an error line) for an image that cannot be converted.
static Ref<Image> _webp_source_copy(const Ref<Image> &p_image) {
	Ref<Image> img = p_image->duplicate();
	if (img->detect_alpha()) {
		img->convert(Image::FORMAT_RGBA8);
	} else {
		img->convert(Image::FORMAT_RGB8);
	}
	// A block-compressed image stays as it was: its bytes are not pixels.
	ERR_FAIL_COND_V_MSG(img->get_format() != Image::FORMAT_RGBA8 && img->get_format() != Image::FORMAT_RGB8, Ref<Image>(), "Cannot pack a compressed image as WebP.");
	return img;
}

static PoolVector<uint8_t> _webp_pack(const uint8_t *p_data, size_t p_size) {
	PoolVector<uint8_t> dst;
	ERR_FAIL_COND_V(p_size > size_t(INT_MAX - 4), dst);
	if (dst.resize(int(p_size) + 4) != OK) {
		return PoolVector<uint8_t>();
	}
	PoolVector<uint8_t>::Write w = dst.write();
	w[0] = 'W';
	w[1] = 'E';
	w[2] = 'B';
	w[3] = 'P';
	memcpy(&w[4], p_data, p_size);
	return dst;
}

static PoolVector<uint8_t> _webp_lossy_pack(const Ref<Image> &p_image, float p_quality) {
	ERR_FAIL_COND_V(p_image.is_null() || p_image->empty(), PoolVector<uint8_t>());

	Ref<Image> img = _webp_source_copy(p_image);
	if (img.is_null()) {
		return PoolVector<uint8_t>();
	}

	const int w = img->get_width();
	const int h = img->get_height();
	const PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint8_t *dst_buff = nullptr;
	size_t dst_size = 0;
	const float quality = float(CLAMP(double(p_quality) * 100.0, 0.0, 100.0));
	if (img->get_format() == Image::FORMAT_RGB8) {
		dst_size = WebPEncodeRGB(r.ptr(), w, h, 3 * w, quality, &dst_buff);
	} else {
		dst_size = WebPEncodeRGBA(r.ptr(), w, h, 4 * w, quality, &dst_buff);
	}

	ERR_FAIL_COND_V(dst_size == 0, PoolVector<uint8_t>());
	PoolVector<uint8_t> dst = _webp_pack(dst_buff, dst_size);
	WebPFree(dst_buff);
	return dst;
}

static PoolVector<uint8_t> _webp_lossless_pack(const Ref<Image> &p_image) {
	ERR_FAIL_COND_V(p_image.is_null() || p_image->empty(), PoolVector<uint8_t>());

	// The effort is a project setting; read as 64 bits so that a huge value
	// clamps instead of wrapping.
	int64_t level = 2;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("rendering/misc/lossless_compression/webp_compression_level")) {
		level = settings->get_setting("rendering/misc/lossless_compression/webp_compression_level");
	}
	// The rendering server's constructor registers the setting (default 2);
	// tools that run without a server pack at that default.
	const int compression_level = int(CLAMP(level, int64_t(0), int64_t(9)));

	Ref<Image> img = _webp_source_copy(p_image);
	if (img.is_null()) {
		return PoolVector<uint8_t>();
	}

	WebPConfig config;
	WebPPicture pic;
	if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, 75.0f) || !WebPConfigLosslessPreset(&config, compression_level) || !WebPPictureInit(&pic)) {
		ERR_FAIL_V(PoolVector<uint8_t>());
	}

	WebPMemoryWriter wrt;
	// Colours under fully transparent pixels are kept.
	config.exact = 1;
	pic.use_argb = 1;
	pic.width = img->get_width();
	pic.height = img->get_height();
	pic.writer = WebPMemoryWrite;
	pic.custom_ptr = &wrt;
	WebPMemoryWriterInit(&wrt);

	const PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	bool success_import = false;
	if (img->get_format() == Image::FORMAT_RGB8) {
		success_import = WebPPictureImportRGB(&pic, r.ptr(), 3 * img->get_width());
	} else {
		success_import = WebPPictureImportRGBA(&pic, r.ptr(), 4 * img->get_width());
	}
	bool success_encode = false;
	if (success_import) {
		success_encode = WebPEncode(&config, &pic);
	}
	WebPPictureFree(&pic);

	if (!success_import || !success_encode) {
		WebPMemoryWriterClear(&wrt);
		ERR_FAIL_V_MSG(PoolVector<uint8_t>(), "WebP packing failed.");
	}

	PoolVector<uint8_t> dst = _webp_pack(wrt.mem, wrt.size);
	WebPMemoryWriterClear(&wrt);
	return dst;
}

// Decodes p_size bytes of WebP into a fresh buffer; false when the decoder
// returns nothing.
static bool _webp_decode(const uint8_t *p_data, size_t p_size, const WebPBitstreamFeatures &p_features, PoolVector<uint8_t> &r_pixels) {
	const int pixel_size = p_features.has_alpha ? 4 : 3;
	// The format itself stops below 16384 pixels a side; the count still
	// has to fit one buffer.
	const int64_t size = int64_t(p_features.width) * p_features.height * pixel_size;
	if (p_features.width <= 0 || p_features.height <= 0 || size > INT_MAX) {
		return false;
	}
	if (r_pixels.resize(int(size)) != OK) {
		return false;
	}
	PoolVector<uint8_t>::Write w = r_pixels.write();
	if (p_features.has_alpha) {
		return WebPDecodeRGBAInto(p_data, p_size, w.ptr(), size_t(size), 4 * p_features.width) != nullptr;
	}
	return WebPDecodeRGBInto(p_data, p_size, w.ptr(), size_t(size), 3 * p_features.width) != nullptr;
}

static Ref<Image> _webp_lossy_unpack(const PoolVector<uint8_t> &p_buffer) {
	const int size = p_buffer.size() - 4;
	ERR_FAIL_COND_V(size <= 0, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_buffer.read();

	ERR_FAIL_COND_V(r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P', Ref<Image>());
	WebPBitstreamFeatures features;
	if (WebPGetFeatures(&r[4], size, &features) != VP8_STATUS_OK) {
		ERR_FAIL_V_MSG(Ref<Image>(), "Error unpacking WEBP image.");
	}

	PoolVector<uint8_t> dst_image;
	const bool errdec = !_webp_decode(&r[4], size, features, dst_image);

	ERR_FAIL_COND_V_MSG(errdec, Ref<Image>(), "Failed decoding WebP image.");

	Ref<Image> img = memnew(Image(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, dst_image));
	return img;
}

Error webp_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len) {
	ERR_FAIL_NULL_V(p_image, ERR_INVALID_PARAMETER);

	WebPBitstreamFeatures features;
	if (p_buffer_len <= 0 || WebPGetFeatures(p_buffer, p_buffer_len, &features) != VP8_STATUS_OK) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	PoolVector<uint8_t> dst_image;
	const bool errdec = !_webp_decode(p_buffer, p_buffer_len, features, dst_image);

	ERR_FAIL_COND_V_MSG(errdec, ERR_FILE_CORRUPT, "Failed decoding WebP image.");

	p_image->create(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, dst_image);

	return OK;
}

static Ref<Image> _webp_mem_loader_func(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();
	Error err = webp_load_image_from_buffer(img.ptr(), p_png, p_size);
	ERR_FAIL_COND_V(err, Ref<Image>());
	return img;
}

Error ImageLoaderWEBP::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	// From the current position: inside a ".image" file the WebP data
	// starts after the container's header.
	const uint64_t position = f->get_position();
	const uint64_t length = f->get_len();
	const uint64_t src_image_len = length > position ? length - position : 0;
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(src_image_len > INT_MAX, ERR_OUT_OF_MEMORY);

	PoolVector<uint8_t> src_image;
	Error err = src_image.resize(int(src_image_len));
	if (err) {
		f->close();
		return err;
	}

	PoolVector<uint8_t>::Write w = src_image.write();
	const int64_t read = f->get_buffer(&w[0], int64_t(src_image_len));
	f->close();
	if (read < int64_t(src_image_len)) {
		return ERR_FILE_CORRUPT; // A short read leaves nothing to decode.
	}

	return webp_load_image_from_buffer(p_image.ptr(), w.ptr(), int(src_image_len));
}

void ImageLoaderWEBP::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("webp");
}

ImageLoaderWEBP::ImageLoaderWEBP() {
	Image::_webp_mem_loader_func = _webp_mem_loader_func;
	Image::webp_lossy_packer = _webp_lossy_pack;
	Image::webp_lossless_packer = _webp_lossless_pack;
	Image::webp_unpacker = _webp_lossy_unpack;
}
