#include "modules/tinyexr/register_types.h"

#include "modules/tinyexr/image_loader_tinyexr.h"
#include "modules/tinyexr/image_saver_tinyexr.h"

static ImageLoaderTinyEXR *image_loader_tinyexr = nullptr;

void register_tinyexr_types() {
	image_loader_tinyexr = memnew(ImageLoaderTinyEXR);
	ImageLoader::add_image_format_loader(image_loader_tinyexr);

	Image::save_exr_func = save_exr;
}

void unregister_tinyexr_types() {
	// Shut-down has emptied the image loader list before this runs.
	memdelete(image_loader_tinyexr);
	image_loader_tinyexr = nullptr;

	Image::save_exr_func = nullptr;
}
