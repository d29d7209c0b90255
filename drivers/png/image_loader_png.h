#ifndef IMAGE_LOADER_PNG_H
#define IMAGE_LOADER_PNG_H

#include "core/io/image_loader.h"

// The image file loader for "png". Constructing it fills Image's PNG
// decoder, packer and unpacker slots.
class ImageLoaderPNG : public ImageFormatLoader {
	static PoolVector<uint8_t> lossless_pack_png(const Ref<Image> &p_image);
	static Ref<Image> lossless_unpack_png(const PoolVector<uint8_t> &p_data);
	static Ref<Image> load_mem_png(const uint8_t *p_png, int p_size);

public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;

	ImageLoaderPNG();
};

#endif // IMAGE_LOADER_PNG_H
