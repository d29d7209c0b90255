#ifndef TEXTURE_LOADER_DDS_H
#define TEXTURE_LOADER_DDS_H

#include "core/image.h"
#include "core/io/resource_loader.h"

// DirectDraw Surface files ("dds") as textures: fifteen pixel layouts, the
// block-compressed ones kept compressed, the first surface only.
class ResourceFormatDDS : public ResourceFormatLoader {
	QNCLASS(ResourceFormatDDS, ResourceFormatLoader);

public:
	// The image the file holds, with its mip levels; null (r_error set) on
	// failure.
	static RES load_image(const String &p_path, Error *r_error = nullptr);

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // TEXTURE_LOADER_DDS_H
