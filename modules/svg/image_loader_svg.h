#ifndef IMAGE_LOADER_SVG_H
#define IMAGE_LOADER_SVG_H

#include "core/dictionary.h"
#include "core/io/image_loader.h"

#include <vector>

namespace svg {
struct Document;
}

// SVG documents rendered into RGBA8 images. Files render at the asked
// scale with 2x supersampling; text in memory renders as the caller asks,
// optionally recoloured through a process-wide replacement table.
class ImageLoaderSVG : public ImageFormatLoader {
	struct ReplaceColors {
		std::vector<uint32_t> old_colors;
		std::vector<uint32_t> new_colors;
	};
	// Changed by one caller at a time, around its own renders.
	static ReplaceColors replace_colors;

	static void _convert_colors(svg::Document *p_document);
	static Error _create_image(Ref<Image> p_image, const PoolVector<uint8_t> *p_data, float p_scale, bool p_upsample, bool p_convert_colors);

public:
	// With a dictionary, appends its Color -> Color pairs; with null,
	// empties the table.
	static void set_convert_colors(Dictionary *p_replace_color = nullptr);
	static Error create_image_from_string(Ref<Image> p_image, const char *p_svg_str, float p_scale, bool p_upsample, bool p_convert_colors);

	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};

#endif // IMAGE_LOADER_SVG_H
