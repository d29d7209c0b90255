#ifndef TEXTURE_LOADER_PVR_H
#define TEXTURE_LOADER_PVR_H

#include "core/image.h"
#include "core/io/resource_loader.h"

// Files of the legacy PowerVR texture container ("pvr", 52-byte header
// tagged "PVR!") as textures; their data reaches Image as stored.
// Constructing one fills Image's PVRTC decompressor slot.
class ResourceFormatPVR : public ResourceFormatLoader {
	QNCLASS(ResourceFormatPVR, ResourceFormatLoader);

public:
	// The image the file holds; null (r_error set) on failure. r_flags
	// gets the texture flags the file asks for.
	static RES load_image(const String &p_path, Error *r_error = nullptr, uint32_t *r_flags = nullptr);

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;

	ResourceFormatPVR();
};

// The software PVRTC decoder (2 and 4 bits per pixel): replaces a PVRTC
// image by its RGBA8 decoding, mipmaps rebuilt from level 0.
void _pvrtc_decompress(Image *p_img);

// Block index of block (x, y) in a grid of p_width x p_height blocks, in
// the twiddled (Morton) order PVRTC stores them.
uint32_t twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x);

#endif // TEXTURE_LOADER_PVR_H
