// Image::decompress over arbitrary PVRTC blocks: the first bytes pick one
// of the four PVRTC formats, a size and the mipmap flag; the rest (cut or
// zero-padded to what the format needs) are the blocks. Sizes below the
// decoder's 2 x 2 block grid are included.

#include "fuzz/image_fuzz_common.h"
#include "modules/pvr/texture_loader_pvr.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static Ref<ResourceFormatPVR> pvr;
	if (pvr.is_null()) {
		image_fuzz_setup();
		// Its construction fills the PVRTC decompressor slot.
		pvr.instance();
	}
	if (p_size < 4) {
		return 0;
	}
	static const Image::Format formats[] = { Image::FORMAT_PVRTC2, Image::FORMAT_PVRTC2A, Image::FORMAT_PVRTC4, Image::FORMAT_PVRTC4A };
	const Image::Format format = formats[p_data[0] % 4];
	const int width = 1 + p_data[1] % 64;
	const int height = 1 + p_data[2] % 64;
	const bool mipmaps = p_data[3] & 1;
	const int64_t size = Image::get_image_data_size(width, height, format, mipmaps);

	std::vector<uint8_t> blocks(p_data + 4, p_data + p_size);
	blocks.resize(size_t(size), 0);
	Ref<Image> img;
	img.instance();
	img->create(width, height, mipmaps, format, image_fuzz_pool(blocks.data(), blocks.size()));
	FUZZ_CHECK(!img->empty());
	img->decompress();
	FUZZ_CHECK(img->get_format() == Image::FORMAT_RGBA8);
	FUZZ_CHECK(img->get_width() == width && img->get_height() == height);
	FUZZ_CHECK(img->has_mipmaps() == mipmaps);
	image_fuzz_exercise(img);
	return 0;
}
