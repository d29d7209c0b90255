#ifndef IMAGE_LOADER_H
#define IMAGE_LOADER_H

#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/list.h"
#include "core/os/file_access.h"
#include "core/ustring.h"
#include "core/vector.h"

// One image file format. Each driver or module that reads a format makes one
// and adds it to ImageLoader; the list does not own it.
class ImageFormatLoader {
public:
	// Decodes the file from its current position into p_image (by create
	// or copy_internals_from). ERR_FILE_UNRECOGNIZED: not this format.
	virtual Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) = 0;
	// Lower case, without the dot.
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	bool recognize(const String &p_extension) const;

	virtual ~ImageFormatLoader() {}
};

// The registered image file loaders, tried by file extension in the order
// they were added. Written only while drivers and modules register and at
// shut-down; only read otherwise, from any thread.
class ImageLoader {
	static Vector<ImageFormatLoader *> loader;

public:
	static Error load_image(String p_file, Ref<Image> p_image, FileAccess *p_custom = nullptr, bool p_force_linear = false, float p_scale = 1.0);
	static void get_recognized_extensions(List<String> *p_extensions);
	static ImageFormatLoader *recognize(const String &p_extension);

	static void add_image_format_loader(ImageFormatLoader *p_loader);
	static void remove_image_format_loader(ImageFormatLoader *p_loader);

	static const Vector<ImageFormatLoader *> &get_image_format_loaders();

	static void cleanup();
};

// Reads the ".image" files that the editor writes for an imported image:
// "QNIM", the source file's extension as a counted string, then the source
// file's bytes.
class ResourceFormatLoaderImage : public ResourceFormatLoader {
public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

#endif // IMAGE_LOADER_H
