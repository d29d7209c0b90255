#include "modules/tga/register_types.h"

#include "modules/tga/image_loader_tga.h"

static ImageLoaderTGA *image_loader_tga = nullptr;

void register_tga_types() {
	image_loader_tga = memnew(ImageLoaderTGA);
	ImageLoader::add_image_format_loader(image_loader_tga);
}

void unregister_tga_types() {
	// Shut-down has emptied the image loader list before this runs.
	memdelete(image_loader_tga);
	image_loader_tga = nullptr;
}
