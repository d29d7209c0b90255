// Decodes arbitrary bytes through the PNG and WebP memory loaders and
// unpackers. An image that loads must hold exactly the bytes its size and
// format need, and survive a round of the bulk operations. (".image" files
// have a target of their own.)

#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "fuzz/image_fuzz_common.h"
#include "modules/webp/image_loader_webp.h"

#include <webp/decode.h>

// A WebP header may ask for up to 16383 x 16383 pixels from a few bytes
// (legitimately: lossless pictures compress that well). Zeroing and
// decoding a gigabyte takes longer than the run's time limit under the
// sanitizers, so such inputs are skipped; the size checks themselves are
// covered by smaller pictures.
static bool _webp_too_large(const uint8_t *p_data, int p_size) {
	for (int offset = 0; offset <= 4 && offset <= p_size; offset += 4) {
		int w = 0;
		int h = 0;
		if (WebPGetInfo(p_data + offset, size_t(p_size - offset), &w, &h) && int64_t(w) * h > (1 << 22)) {
			return true;
		}
	}
	return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		image_fuzz_setup();
		// Held here as well: the registry's array is freed at exit, and the
		// leak check must still see the loaders.
		static ImageFormatLoader *const loaders[] = { memnew(ImageLoaderPNG), memnew(ImageLoaderWEBP) };
		for (ImageFormatLoader *l : loaders) {
			ImageLoader::add_image_format_loader(l);
		}
		initialised = true;
	}

	if (p_size == 0) {
		return 0;
	}
	const uint8_t selector = p_data[0];
	const uint8_t *data = p_data + 1;
	const int size = int(p_size - 1);

	if ((selector & 1) && _webp_too_large(data, size)) {
		return 0;
	}
	const PoolVector<uint8_t> buffer = image_fuzz_pool(data, size_t(size));

	switch (selector % 4) {
		case 0:
			image_fuzz_exercise(Image::_png_mem_loader_func(data, size));
			break;
		case 1:
			image_fuzz_exercise(Image::_webp_mem_loader_func(data, size));
			break;
		case 2:
			image_fuzz_exercise(Image::png_unpacker(buffer));
			break;
		default:
			image_fuzz_exercise(Image::webp_unpacker(buffer));
			break;
	}
	return 0;
}
