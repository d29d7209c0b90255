#include "modules/squish/register_types.h"

#include "modules/squish/image_compress_squish.h"

void register_squish_types() {
	Image::set_compress_bc_func(image_compress_squish);
	Image::_image_decompress_bc = image_decompress_squish;
}

void unregister_squish_types() {
	// The slots keep their functions until the process ends.
}
