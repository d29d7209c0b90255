#ifndef TEXTURE_LOADER_PKM_H
#define TEXTURE_LOADER_PKM_H

#include "core/image.h"
#include "core/io/resource_loader.h"

// PKM files ("pkm"), the container of one ETC1 image, as textures.
class ResourceFormatPKM : public ResourceFormatLoader {
	QNCLASS(ResourceFormatPKM, ResourceFormatLoader);

public:
	// The ETC1 image the file holds; null (r_error set) on failure.
	static RES load_image(const String &p_path, Error *r_error = nullptr);

	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // TEXTURE_LOADER_PKM_H
