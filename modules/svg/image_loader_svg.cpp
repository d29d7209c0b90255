#include "modules/svg/image_loader_svg.h"

#include "modules/svg/svg_document.h"
#include "modules/svg/svg_rasterizer.h"

#include "core/variant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ImageLoaderSVG::ReplaceColors ImageLoaderSVG::replace_colors;

void ImageLoaderSVG::set_convert_colors(Dictionary *p_replace_color) {
	if (!p_replace_color) {
		replace_colors.old_colors.clear();
		replace_colors.new_colors.clear();
		return;
	}
	for (const Variant *key = p_replace_color->next(); key; key = p_replace_color->next(key)) {
		const Variant value = (*p_replace_color)[*key];
		if (key->get_type() == Variant::COLOR && value.get_type() == Variant::COLOR) {
			replace_colors.old_colors.push_back(Color(*key).to_abgr32());
			replace_colors.new_colors.push_back(Color(value).to_abgr32());
		}
	}
}

void ImageLoaderSVG::_convert_colors(svg::Document *p_document) {
	// Solid paints take the new red, green and blue and keep their alpha;
	// gradient stops take the new colour whole. Entries apply in order, so a
	// later entry may replace what an earlier one wrote.
	auto convert = [](svg::Paint &r_paint, uint32_t p_old, uint32_t p_new) {
		if (r_paint.type == svg::PAINT_COLOR) {
			if ((r_paint.color & 0xFFFFFF) == (p_old & 0xFFFFFF)) {
				r_paint.color = (r_paint.color & 0xFF000000) | (p_new & 0xFFFFFF);
			}
		} else if (r_paint.type == svg::PAINT_LINEAR_GRADIENT || r_paint.type == svg::PAINT_RADIAL_GRADIENT) {
			for (svg::GradientStop &stop : r_paint.stops) {
				if ((stop.color & 0xFFFFFF) == (p_old & 0xFFFFFF)) {
					stop.color = p_new;
				}
			}
		}
	};
	for (svg::Shape &shape : p_document->shapes) {
		for (size_t i = 0; i < replace_colors.old_colors.size(); i++) {
			convert(shape.stroke, replace_colors.old_colors[i], replace_colors.new_colors[i]);
			convert(shape.fill, replace_colors.old_colors[i], replace_colors.new_colors[i]);
		}
	}
}

Error ImageLoaderSVG::_create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale, bool p_upsample, bool p_convert_colors) {
	std::unique_ptr<svg::Document> document;
	{
		PoolVector<uint8_t>::Read r = p_data->read();
		document = svg::parse(reinterpret_cast<const char *>(r.ptr()));
	}
	if (!document) {
		ERR_PRINT("SVG Corrupted");
		return ERR_FILE_CORRUPT;
	}
	if (p_convert_colors) {
		_convert_colors(document.get());
	}
	const float upscale = p_upsample ? 2.0f : 1.0f;
	// Truncated toward zero; kept to a range an integer holds.
	auto truncate = [](float p_value) -> int64_t {
		return std::isfinite(p_value) ? int64_t(std::clamp(double(p_value), -1e15, 1e15)) : 0;
	};
	const int64_t w = truncate(document->width * p_scale * upscale);
	const int64_t h = truncate(document->height * p_scale * upscale);
	ERR_FAIL_COND_V_MSG(w > Image::MAX_WIDTH, ERR_PARAMETER_RANGE_ERROR, vformat("Can't create image from SVG with scale %s, the resulting image size exceeds max width.", rtos(p_scale)));
	ERR_FAIL_COND_V_MSG(h > Image::MAX_HEIGHT, ERR_PARAMETER_RANGE_ERROR, vformat("Can't create image from SVG with scale %s, the resulting image size exceeds max height.", rtos(p_scale)));
	// A document of no size (or a scale of 0 or less) has nothing to render.
	ERR_FAIL_COND_V(w < 1 || h < 1, ERR_INVALID_DATA);

	PoolVector<uint8_t> dst_image;
	ERR_FAIL_COND_V(dst_image.resize(int(w * h * 4)) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<uint8_t>::Write dw = dst_image.write();
		SVGRasterizer rasterizer;
		rasterizer.rasterize(document.get(), 0, 0, p_scale * upscale, dw.ptr(), int(w), int(h), int(w) * 4);
	}
	p_image->create(int(w), int(h), false, Image::FORMAT_RGBA8, dst_image);
	if (p_upsample) {
		p_image->shrink_x2();
	}
	return OK;
}

Error ImageLoaderSVG::create_image_from_string(Ref<Image> p_image, const char *p_svg_str, float p_scale, bool p_upsample, bool p_convert_colors) {
	ERR_FAIL_NULL_V(p_svg_str, ERR_INVALID_PARAMETER);
	const size_t len = strlen(p_svg_str);
	ERR_FAIL_COND_V(len >= size_t(INT_MAX), ERR_OUT_OF_MEMORY);
	PoolVector<uint8_t> src_data;
	src_data.resize(int(len + 1));
	{
		PoolVector<uint8_t>::Write w = src_data.write();
		memcpy(w.ptr(), p_svg_str, len + 1);
	}
	return _create_image(p_image, &src_data, p_scale, p_upsample, p_convert_colors);
}

Error ImageLoaderSVG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	// From the current position, as the other image loaders read.
	const uint64_t position = f->get_position();
	const uint64_t length = f->get_len();
	const uint64_t size = length > position ? length - position : 0;
	ERR_FAIL_COND_V(size >= uint64_t(INT_MAX), ERR_OUT_OF_MEMORY);
	PoolVector<uint8_t> src_image;
	src_image.resize(int(size + 1));
	{
		PoolVector<uint8_t>::Write w = src_image.write();
		const int64_t got = f->get_buffer(w.ptr(), int64_t(size));
		w[int(got > 0 ? got : 0)] = 0;
	}
	return _create_image(p_image, &src_image, p_scale, true, false);
}

void ImageLoaderSVG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("svg");
}
