#include "modules/etc/register_types.h"

#include "modules/etc/image_compress_etc.h"

void register_etc_types() {
	// Stand-in until the PKM texture loader: it is created and added to the resource loaders here.
	_register_etc_compress_func();
}

void unregister_etc_types() {
	// Stand-in until the PKM texture loader: it is removed from the resource loaders here.
}
