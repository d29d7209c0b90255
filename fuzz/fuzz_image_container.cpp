// Loads arbitrary bytes as a ".image" resource file (registered in memory)
// with every image file loader registered. A first byte of 128 or more
// wraps the rest in a well-formed container header naming one of the
// loaders' extensions, so the payload reaches that loader at an offset.

#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "fuzz/image_fuzz_common.h"
#include "modules/bmp/image_loader_bmp.h"
#include "modules/hdr/image_loader_hdr.h"
#include "modules/jpg/image_loader_jpegd.h"
#include "modules/tga/image_loader_tga.h"
#include "modules/tinyexr/image_loader_tinyexr.h"
#include "modules/webp/image_loader_webp.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static Ref<ResourceFormatLoaderImage> loader;
	if (loader.is_null()) {
		image_fuzz_setup();
		// Held here as well: the registry's array is freed at exit, and the
		// leak check must still see the loaders.
		static ImageFormatLoader *const loaders[] = { memnew(ImageLoaderPNG), memnew(ImageLoaderWEBP), memnew(ImageLoaderBMP), memnew(ImageLoaderTGA), memnew(ImageLoaderHDR), memnew(ImageLoaderJPG), memnew(ImageLoaderTinyEXR) };
		for (ImageFormatLoader *l : loaders) {
			ImageLoader::add_image_format_loader(l);
		}
		loader.instance();
	}
	if (p_size == 0 || p_size > (1 << 20)) {
		return 0;
	}

	std::vector<uint8_t> file;
	if (p_data[0] >= 128) {
		static const char *const extensions[] = { "png", "webp", "bmp", "tga", "hdr", "jpg", "exr" };
		const char *ext = extensions[p_data[0] % 7];
		const uint32_t len = uint32_t(strlen(ext));
		file = { 'Q', 'N', 'I', 'M', uint8_t(len), 0, 0, 0 };
		file.insert(file.end(), ext, ext + len);
		file.insert(file.end(), p_data + 1, p_data + p_size);
	} else {
		file.assign(p_data + 1, p_data + p_size);
	}
	image_fuzz_register_file("fuzz.image", file.data(), file.size());
	Error err = OK;
	Ref<Image> img = loader->load("fuzz.image", "", &err);
	image_fuzz_exercise(img);
	FileAccessMemory::cleanup();
	return 0;
}
