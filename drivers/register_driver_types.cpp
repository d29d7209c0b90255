#include "drivers/register_driver_types.h"

#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"

static ImageLoaderPNG *image_loader_png = nullptr;
static Ref<ResourceSaverPNG> resource_saver_png;

void register_core_driver_types() {
	image_loader_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(image_loader_png);

	resource_saver_png.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_png);
}

void unregister_core_driver_types() {
	if (image_loader_png) {
		// Shut-down has emptied the image loader list already.
		memdelete(image_loader_png);
		image_loader_png = nullptr;
	}

	if (resource_saver_png.is_valid()) {
		ResourceSaver::remove_resource_format_saver(resource_saver_png);
		resource_saver_png.unref();
	}
}

void register_driver_types() {
}

void unregister_driver_types() {
}
