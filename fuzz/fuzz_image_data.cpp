// Builds images from arbitrary input: the stored dictionary form (width,
// height, format name, mipmap flag and bytes taken from the input), then
// XPM text (the input split into lines). Whatever is accepted must be
// consistent, and the pixel operations must stay inside the buffer.

#include "fuzz/fuzz_common.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialised = false;
	if (!initialised) {
		fuzz_silence_engine();
		StringName::setup();
		MemoryPool::setup();
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
		initialised = true;
	}
	if (p_size < 6) {
		return 0;
	}

	// The dictionary form.
	{
		Dictionary d;
		d["width"] = int(p_data[0] % 70) - 2;
		d["height"] = int(p_data[1] % 70) - 2;
		d["format"] = p_data[2] < 250 ? Image::get_format_name(Image::Format(p_data[2] % Image::FORMAT_MAX)) : String("rgba8");
		d["mipmaps"] = bool(p_data[3] & 1);
		PoolVector<uint8_t> bytes;
		bytes.resize(int(p_size - 4));
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			for (size_t i = 4; i < p_size; i++) {
				w[int(i - 4)] = p_data[i];
			}
		}
		d["data"] = bytes;
		Ref<Image> img;
		img.instance();
		img->_set_data(d);
		if (!img->empty()) {
			FUZZ_CHECK(int64_t(img->get_data().size()) == Image::get_image_data_size(img->get_width(), img->get_height(), img->get_format(), img->has_mipmaps()));
			img->lock();
			img->set_pixel(0, 0, Color(2, -1, 0.5, 0.25));
			img->get_pixel(img->get_width() - 1, img->get_height() - 1);
			img->unlock();
			img->shrink_x2();
			img->fill_rect(Rect2(1, 1, 40, -3), Color(1, 1, 1));
			Ref<Image> other = img->get_rect(Rect2(-1, 0, 9, 9));
			img->blit_rect_mask(other, other, Rect2(0, 0, 5, 5), Vector2(1, 1));
			img->resize(5, 3, Image::Interpolation(p_data[3] >> 1));
			img->decompress();
		}
	}

	// XPM lines.
	{
		std::vector<std::string> lines;
		std::string cur;
		for (size_t i = 0; i < p_size && lines.size() < 64; i++) {
			if (p_data[i] == '\n') {
				lines.push_back(cur);
				cur.clear();
			} else if (p_data[i] != 0) {
				cur += char(p_data[i]);
			}
		}
		lines.push_back(cur);
		std::vector<const char *> ptrs;
		for (const std::string &l : lines) {
			ptrs.push_back(l.c_str());
		}
		ptrs.push_back(nullptr);
		Ref<Image> xpm = memnew(Image(ptrs.data()));
		if (!xpm->empty()) {
			FUZZ_CHECK(xpm->get_format() == Image::FORMAT_RGB8 || xpm->get_format() == Image::FORMAT_RGBA8);
		}
	}
	return 0;
}
