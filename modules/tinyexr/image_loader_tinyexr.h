#ifndef IMAGE_LOADER_TINYEXR_H
#define IMAGE_LOADER_TINYEXR_H

#include "core/io/image_loader.h"

// OpenEXR scanline and tiled files through TinyEXR: the R, G, B, A or Y
// channels become one of the float or half-float formats.
class ImageLoaderTinyEXR : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderTinyEXR();
};

#endif // IMAGE_LOADER_TINYEXR_H
