#include "modules/pvr/register_types.h"

#include "modules/pvr/image_compress_pvrtc.h"
#include "modules/pvr/texture_loader_pvr.h"

static Ref<ResourceFormatPVR> resource_loader_pvr;

void register_pvr_types() {
	// Its construction also fills the PVRTC decompressor slot.
	resource_loader_pvr.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_pvr);

	_register_pvrtc_compress_func();
}

void unregister_pvr_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_pvr);
	resource_loader_pvr.unref();
}
