#include "modules/hdr/register_types.h"

#include "modules/hdr/image_loader_hdr.h"

static ImageLoaderHDR *image_loader_hdr = nullptr;

void register_hdr_types() {
	image_loader_hdr = memnew(ImageLoaderHDR);
	ImageLoader::add_image_format_loader(image_loader_hdr);
}

void unregister_hdr_types() {
	// Shut-down has emptied the image loader list before this runs.
	memdelete(image_loader_hdr);
	image_loader_hdr = nullptr;
}
