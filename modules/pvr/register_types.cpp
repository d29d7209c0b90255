#include "modules/pvr/register_types.h"

#include "modules/pvr/image_compress_pvrtc.h"

void register_pvr_types() {
	// Stand-in until the PVR texture loader: it is created and added to the resource loaders here.
	_register_pvrtc_compress_func();
}

void unregister_pvr_types() {
	// Stand-in until the PVR texture loader: it is removed from the resource loaders here.
}
