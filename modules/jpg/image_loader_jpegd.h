#ifndef IMAGE_LOADER_JPEGD_H
#define IMAGE_LOADER_JPEGD_H

#include "core/io/image_loader.h"

// Decodes one whole JPEG held in memory into p_image (replaced through
// Image::create): L8 for grey pictures, RGB8 for colour ones. Prints
// nothing. ERR_CANT_OPEN when the headers cannot be read, ERR_FILE_CORRUPT
// for other component counts and for failures while decoding.
Error jpeg_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len);

// The image file loader for "jpg" and "jpeg". Constructing it fills
// Image's JPEG decoder slot.
class ImageLoaderJPG : public ImageFormatLoader {
public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderJPG();
};

#endif // IMAGE_LOADER_JPEGD_H
