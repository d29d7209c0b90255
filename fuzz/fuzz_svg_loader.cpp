// Parses and renders arbitrary text as an SVG document from memory, with
// recolouring on. Documents whose size would make a large image are drawn
// into a small fixed buffer instead, at a scale that keeps them in view;
// the rasteriser must stay inside the buffer either way.

#include "fuzz/fuzz_common.h"

#include "core/class_db.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/string_name.h"
#include "modules/svg/image_loader_svg.h"
#include "modules/svg/svg_document.h"
#include "modules/svg/svg_rasterizer.h"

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
		Dictionary table;
		table[Color(0, 0, 0)] = Color(1, 0, 0, 0.5f);
		table[Color(1, 0, 0)] = Color(0, 1, 0);
		ImageLoaderSVG::set_convert_colors(&table);
		initialised = true;
	}
	if (p_size < 1) {
		return 0;
	}
	// The first byte picks the scale and supersampling; the rest is text.
	const float scale = 0.25f + (p_data[0] & 15) * 0.25f;
	const bool upsample = p_data[0] & 16;
	const std::string text(reinterpret_cast<const char *>(p_data + 1), p_size - 1);

	std::unique_ptr<svg::Document> document = svg::parse(text.c_str());
	const double pixels = document ? double(document->width) * document->height * scale * scale * (upsample ? 4 : 1) : 0;
	if (!document || pixels <= 256.0 * 256.0) {
		Ref<Image> img;
		img.instance();
		if (ImageLoaderSVG::create_image_from_string(img, text.c_str(), scale, upsample, true) == OK) {
			FUZZ_CHECK(img->get_format() == Image::FORMAT_RGBA8 && !img->empty());
		}
		return 0;
	}
	const int size = 64;
	std::vector<uint8_t> pixels_out(size * size * 4 + 16, 0xA5);
	SVGRasterizer rasterizer;
	const float fit = float(size) / std::max(document->width, document->height);
	rasterizer.rasterize(document.get(), 0, 0, fit, pixels_out.data(), size, size, size * 4);
	for (int i = 0; i < 16; i++) {
		FUZZ_CHECK(pixels_out[size * size * 4 + i] == 0xA5);
	}
	return 0;
}
