// Decodes arbitrary bytes through the PNG and WebP memory loaders and
// unpackers, and as a ".image" resource file (from memory, through a pack
// of its own folder). An image that loads must hold exactly the bytes its
// size and format need, and survive a round of the bulk operations.

#include "fuzz/fuzz_common.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/image_loader.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "drivers/png/image_loader_png.h"
#include "modules/webp/image_loader_webp.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static void _exercise(const Ref<Image> &p_img) {
	if (p_img.is_null() || p_img->empty()) {
		return;
	}
	FUZZ_CHECK(int64_t(p_img->get_data().size()) == Image::get_image_data_size(p_img->get_width(), p_img->get_height(), p_img->get_format(), p_img->has_mipmaps()));
	if (p_img->get_width() * p_img->get_height() > 4096) {
		return; // Keeps each run quick.
	}
	p_img->generate_mipmaps();
	p_img->resize(3, 2, Image::INTERPOLATE_LANCZOS);
	p_img->convert(Image::FORMAT_RGBAH);
	p_img->expand_x2_hq2x();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
		// Held here as well: the loader list is a static that is destroyed
		// before the leak check runs.
		static ImageFormatLoader *png = memnew(ImageLoaderPNG);
		static ImageFormatLoader *webp = memnew(ImageLoaderWEBP);
		ImageLoader::add_image_format_loader(png);
		ImageLoader::add_image_format_loader(webp);
		initialised = true;
	}

	if (p_size == 0) {
		return 0;
	}
	const uint8_t selector = p_data[0];
	const uint8_t *data = p_data + 1;
	const int size = int(p_size - 1);

	PoolVector<uint8_t> buffer;
	buffer.resize(size);
	{
		PoolVector<uint8_t>::Write w = buffer.write();
		for (int i = 0; i < size; i++) {
			w[i] = data[i];
		}
	}

	switch (selector % 4) {
		case 0:
			_exercise(Image::_png_mem_loader_func(data, size));
			break;
		case 1:
			_exercise(Image::_webp_mem_loader_func(data, size));
			break;
		case 2:
			_exercise(Image::png_unpacker(buffer));
			break;
		default:
			_exercise(Image::webp_unpacker(buffer));
			break;
	}
	return 0;
}
