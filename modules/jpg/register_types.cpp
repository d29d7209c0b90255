#include "modules/jpg/register_types.h"

#include "modules/jpg/image_loader_jpegd.h"

static ImageLoaderJPG *image_loader_jpg = nullptr;

void register_jpg_types() {
	image_loader_jpg = memnew(ImageLoaderJPG);
	ImageLoader::add_image_format_loader(image_loader_jpg);
}

void unregister_jpg_types() {
	// Shut-down has emptied the image loader list before this runs.
	memdelete(image_loader_jpg);
	image_loader_jpg = nullptr;
}
