#ifndef IMAGE_LOADER_HDR_H
#define IMAGE_LOADER_HDR_H

#include "core/io/image_loader.h"

// Radiance RGBE pictures (flat or run-length scanlines), read into the
// engine's RGBE9995 shared-exponent format.
class ImageLoaderHDR : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderHDR();
};

#endif // IMAGE_LOADER_HDR_H
