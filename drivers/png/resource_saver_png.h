#ifndef RESOURCE_SAVER_PNG_H
#define RESOURCE_SAVER_PNG_H

#include "core/image.h"
#include "core/io/resource_saver.h"

// Saves image textures as PNG files. Constructing it fills Image's
// save-to-file and save-to-buffer slots.
class ResourceSaverPNG : public ResourceFormatSaver {
	QNCLASS(ResourceSaverPNG, ResourceFormatSaver);

public:
	static Error save_image(const String &p_path, const Ref<Image> &p_img);
	static PoolVector<uint8_t> save_image_to_buffer(const Ref<Image> &p_img);

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceSaverPNG();
};

#endif // RESOURCE_SAVER_PNG_H
