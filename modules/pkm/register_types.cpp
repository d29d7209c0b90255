#include "modules/pkm/register_types.h"

#include "modules/pkm/texture_loader_pkm.h"

static Ref<ResourceFormatPKM> resource_loader_pkm;

void register_pkm_types() {
	resource_loader_pkm.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_pkm);
}

void unregister_pkm_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_pkm);
	resource_loader_pkm.unref();
}
