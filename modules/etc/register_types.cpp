#include "modules/etc/register_types.h"

#include "modules/etc/image_compress_etc.h"

void register_etc_types() {
	// The PKM texture loader is registered by the pkm module.
	_register_etc_compress_func();
}

void unregister_etc_types() {
}
