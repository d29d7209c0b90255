#ifndef IMAGE_FUZZ_COMMON_H
#define IMAGE_FUZZ_COMMON_H

// What the image fuzz targets share: engine set-up with files in memory,
// and the checks every decoded image must pass (its data exactly the size
// its format needs, and a round of the bulk operations staying inside the
// buffer).

#include "fuzz/fuzz_common.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/file_access_memory.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Once per process. Paths open files registered in memory.
inline void image_fuzz_setup() {
	fuzz_silence_engine();
	StringName::setup();
	MemoryPool::setup();
	ClassDB::register_class<Resource>();
	ClassDB::register_class<Image>();
	FileAccess::make_default<FileAccessMemory>(FileAccess::ACCESS_FILESYSTEM);
}

inline PoolVector<uint8_t> image_fuzz_pool(const uint8_t *p_data, size_t p_size) {
	PoolVector<uint8_t> out;
	out.resize(int(p_size));
	PoolVector<uint8_t>::Write w = out.write();
	if (p_size) {
		memcpy(w.ptr(), p_data, p_size);
	}
	return out;
}

// The bytes as a file at p_path, for loaders that open paths.
inline void image_fuzz_register_file(const char *p_path, const uint8_t *p_data, size_t p_size) {
	Vector<uint8_t> bytes;
	bytes.resize(int(p_size));
	if (p_size) {
		memcpy(bytes.ptrw(), p_data, p_size);
	}
	FileAccessMemory::register_file(p_path, bytes);
}

inline void image_fuzz_exercise(const Ref<Image> &p_img) {
	if (p_img.is_null() || p_img->empty()) {
		return;
	}
	FUZZ_CHECK(int64_t(p_img->get_data().size()) == Image::get_image_data_size(p_img->get_width(), p_img->get_height(), p_img->get_format(), p_img->has_mipmaps()));
	if (p_img->get_width() * p_img->get_height() > 4096) {
		return; // Keeps each run quick.
	}
	if (p_img->is_compressed()) {
		p_img->decompress();
		if (p_img->is_compressed()) {
			return; // No decoder for this format in this build.
		}
	}
	p_img->generate_mipmaps();
	p_img->resize(3, 2, Image::INTERPOLATE_LANCZOS);
	p_img->convert(Image::FORMAT_RGBAH);
	p_img->expand_x2_hq2x();
}

#endif // IMAGE_FUZZ_COMMON_H
