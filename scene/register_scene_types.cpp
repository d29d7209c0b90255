#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/text_file.h"

static Ref<ResourceFormatSaverText> resource_saver_text;
static Ref<ResourceFormatLoaderText> resource_loader_text;

void register_scene_types() {
	// Format plug-ins: the text saver and loader go to the front of their
	// lists.
	resource_saver_text.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
	resource_loader_text.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);

	ClassDB::register_class<TextFile>();

	ClassDB::register_virtual_class<SceneState>();
	ClassDB::register_class<PackedScene>();
	ClassDB::add_resource_base_extension("scn", "PackedScene");
}

void unregister_scene_types() {
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	resource_saver_text.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_text);
	resource_loader_text.unref();
}
