#ifndef IMAGE_LOADER_WEBP_H
#define IMAGE_LOADER_WEBP_H

#include "core/io/image_loader.h"

// Decodes one WebP file held in memory into p_image (replaced through
// Image::create): RGBA8 when the bitstream has alpha, else RGB8.
Error webp_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len);

// The image file loader for "webp". Constructing it fills Image's WebP
// decoder, packer and unpacker slots.
class ImageLoaderWEBP : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

	ImageLoaderWEBP();
};

#endif // IMAGE_LOADER_WEBP_H
