#include "drivers/png/image_loader_png.h"

#include "drivers/png/png_driver_common.h"

#include <climits>

Error ImageLoaderPNG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	// From the current position: inside a ".image" file the PNG starts
	// after the container's header.
	const uint64_t position = f->get_position();
	const uint64_t length = f->get_len();
	const uint64_t buffer_size = length > position ? length - position : 0;
	if (buffer_size > INT_MAX) {
		f->close();
		return ERR_OUT_OF_MEMORY;
	}
	PoolVector<uint8_t> file_buffer;
	Error err = file_buffer.resize(int(buffer_size));
	if (err) {
		f->close();
		return err;
	}
	{
		PoolVector<uint8_t>::Write writer = file_buffer.write();
		const int64_t read = f->get_buffer(writer.ptr(), int64_t(buffer_size));
		f->close();
		if (read < int64_t(buffer_size)) {
			return ERR_FILE_CORRUPT; // A short read leaves nothing to decode.
		}
	}
	PoolVector<uint8_t>::Read reader = file_buffer.read();
	return PNGDriverCommon::png_to_image(reader.ptr(), buffer_size, p_force_linear, p_image);
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}

Ref<Image> ImageLoaderPNG::load_mem_png(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();

	// force_linear does nothing to 8-bit PNGs, and this slot cannot pass it.
	Error err = PNGDriverCommon::png_to_image(p_png, p_size < 0 ? 0 : size_t(p_size), false, img);
	ERR_FAIL_COND_V(err, Ref<Image>());

	return img;
}

Ref<Image> ImageLoaderPNG::lossless_unpack_png(const PoolVector<uint8_t> &p_data) {
	const int len = p_data.size();
	ERR_FAIL_COND_V(len < 4, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_data.read();
	ERR_FAIL_COND_V(r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' ', Ref<Image>());
	return load_mem_png(&r[4], len - 4);
}

PoolVector<uint8_t> ImageLoaderPNG::lossless_pack_png(const Ref<Image> &p_image) {
	PoolVector<uint8_t> out_buffer;

	// The tag, then the PNG.
	if (out_buffer.resize(4) != OK) {
		ERR_FAIL_V(PoolVector<uint8_t>());
	}
	{
		PoolVector<uint8_t>::Write w = out_buffer.write();
		w[0] = 'P';
		w[1] = 'N';
		w[2] = 'G';
		w[3] = ' ';
	}

	Error err = PNGDriverCommon::image_to_png(p_image, out_buffer);
	if (err) {
		ERR_FAIL_V(PoolVector<uint8_t>());
	}

	return out_buffer;
}

ImageLoaderPNG::ImageLoaderPNG() {
	Image::_png_mem_loader_func = load_mem_png;
	Image::png_unpacker = lossless_unpack_png;
	Image::png_packer = lossless_pack_png;
}
