#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/2d/canvas_item.h"
#include "scene/gui/container.h"
#include "scene/gui/control.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/text_file.h"
#include "scene/resources/texture.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"

static Ref<ResourceFormatSaverText> resource_saver_text;
static Ref<ResourceFormatLoaderText> resource_loader_text;

// OS::yield lets a platform keep its window responsive during the long
// registration; the base class does nothing.
static void _yield() {
	if (OS::get_singleton()) {
		OS::get_singleton()->yield();
	}
}

void register_scene_types() {
	SceneStringNames::create();

	_yield();

	Node::init_node_hrcr();

	// Format plug-ins: the text saver and loader go to the front of their
	// lists.
	resource_saver_text.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
	resource_loader_text.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);

	_yield();

	ClassDB::register_class<Object>();
	ClassDB::register_class<Node>();
	ClassDB::register_virtual_class<InstancePlaceholder>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<ViewportTexture>();
	ClassDB::register_class<CanvasLayer>();
	ClassDB::register_class<ResourcePreloader>();
	ClassDB::register_class<Timer>();

	ClassDB::register_class<TextFile>();

	ClassDB::register_virtual_class<SceneState>();
	ClassDB::register_class<PackedScene>();
	ClassDB::add_resource_base_extension("scn", "PackedScene");
	ClassDB::register_class<SceneTree>();
	ClassDB::register_class<SceneTreeTimer>();

	ClassDB::register_class<World2D>();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();

	ClassDB::register_class<BitMap>();

	ClassDB::register_virtual_class<CanvasItem>();
	ClassDB::register_class<Control>();
	ClassDB::register_class<Container>();

	_yield();

	// Layer names: for each index the 2D key, then the 3D key.
	for (int i = 1; i <= 20; i++) {
		_GLOBAL_DEF(vformat("%s/layer_%d", "layer_names/2d_render", i), "");
		_GLOBAL_DEF(vformat("%s/layer_%d", "layer_names/3d_render", i), "");
	}
	for (int i = 1; i <= 32; i++) {
		_GLOBAL_DEF(vformat("%s/layer_%d", "layer_names/2d_physics", i), "");
		_GLOBAL_DEF(vformat("%s/layer_%d", "layer_names/3d_physics", i), "");
	}
	for (int i = 1; i <= 32; i++) {
		_GLOBAL_DEF(vformat("%s/layer_%d", "layer_names/2d_navigation", i), "");
		_GLOBAL_DEF(vformat("%s/layer_%d", "layer_names/3d_navigation", i), "");
	}
}

void unregister_scene_types() {
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	resource_saver_text.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_text);
	resource_loader_text.unref();

	SceneStringNames::free();
}
