#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/2d/canvas_item.h"
#include "scene/animation/scene_tree_tween.h"
#include "scene/gui/container.h"
#include "scene/gui/control.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/http_request.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/main/viewport_texture.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/bitmap_font.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/font.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/style_box.h"
#include "scene/resources/style_box_flat.h"
#include "scene/resources/style_box_texture.h"
#include "scene/resources/text_file.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"

// The scene layer's format plug-ins, each held here and by its loader or
// saver list from registration to unregistration.
static Ref<ResourceFormatSaverText> resource_saver_text;
static Ref<ResourceFormatLoaderText> resource_loader_text;

static Vector<SceneTypeRow> scene_type_rows;

const Vector<SceneTypeRow> &get_scene_type_rows() {
	return scene_type_rows;
}

// OS::yield lets a platform keep its window responsive during the long
// registration; the base class does nothing.
static void _yield() {
	if (OS::get_singleton()) {
		OS::get_singleton()->yield();
	}
}

// One class row. The order is the row's number in the full sequence, so
// rows keep their numbers while the classes between them are still missing.
template <class T>
static void _class(int p_order) {
	ClassDB::register_class<T>();
	scene_type_rows.push_back({ p_order, T::get_class_static(), true });
}

template <class T>
static void _virtual_class(int p_order) {
	ClassDB::register_virtual_class<T>();
	scene_type_rows.push_back({ p_order, T::get_class_static(), false });
}

template <class T>
static void _add_loader(Ref<T> &r_handle, bool p_at_front) {
	r_handle.instance();
	ResourceLoader::add_resource_format_loader(r_handle, p_at_front);
}

template <class T>
static void _add_saver(Ref<T> &r_handle, bool p_at_front) {
	r_handle.instance();
	ResourceSaver::add_resource_format_saver(r_handle, p_at_front);
}

// The list drops its reference, then the handle drops the last one.
template <class T>
static void _remove_loader(Ref<T> &r_handle) {
	ResourceLoader::remove_resource_format_loader(r_handle);
	r_handle.unref();
}

template <class T>
static void _remove_saver(Ref<T> &r_handle) {
	ResourceSaver::remove_resource_format_saver(r_handle);
	r_handle.unref();
}

// A flat sequence with no run-time condition: a refused step prints its
// error line and the rest goes on. Each class row stands at its number;
// the services a class needs before any instance exists come right after
// its row.
void register_scene_types() {
	scene_type_rows.clear();

	SceneStringNames::create();

	_yield();

	Node::init_node_hrcr();

	// Format plug-ins, in this order: the dynamic-font, stream-texture and
	// layered-texture loaders at the end of their list; then, each at the
	// front, the text saver and loader, the shader saver and loader and the
	// bitmap-font loader.
	_add_saver(resource_saver_text, true);
	_add_loader(resource_loader_text, true);

	// The class rows by batch: a yield, then the batch's rows by number.

	_yield(); // 1-12: scene tree, viewport, buttons.
	_class<Object>(1);
	_class<Node>(2);
	_virtual_class<InstancePlaceholder>(3);
	_class<Viewport>(4);
	_class<ViewportTexture>(5);
	_class<HTTPRequest>(6);
	_class<Timer>(7);
	_class<CanvasLayer>(8);
	_class<ResourcePreloader>(10);

	_yield(); // 13-32: controls, buttons, labels and ranges.
	_class<Control>(14);

	_yield(); // 33-54: rects, containers, separators, text input.
	_class<Container>(44);

	_yield(); // 55-81: lists, trees, text editing, dialogs, graphs.

	_yield(); // 82-114: 3D base and animation.
	_class<SceneTreeTween>(89);
	_virtual_class<Tweener>(90);
	_class<PropertyTweener>(91);
	_class<IntervalTweener>(92);
	_class<CallbackTweener>(93);
	_class<MethodTweener>(94);

	_yield(); // 115-152: 3D visual instances, lights, probes, rooms.
	// Then RootMotionView is disabled: only the editor enables it.

	_yield(); // 153-188: 3D physics, paths and navigation.

	_yield(); // 189: NavigationMesh a second time.
	// Then the OK/Cancel order of dialogs, "gui/common/swap_ok_cancel".

	// 190-255 (no yield): shaders, visual shader nodes, CanvasItemMaterial
	// (its idle flush and shader set-up right after its row).
	_virtual_class<CanvasItem>(254);

	// 256-285 (no yield): 2D nodes.

	_yield(); // 286-297: 2D cameras, paths, joints and remote transforms.

	_yield(); // 298-299: Shader again (abstract), ParticlesMaterial.
	// ParticlesMaterial's idle flush and shader set-up; then, with no yield,
	// 300-316 (meshes, SpatialMaterial), SpatialMaterial's idle flush and
	// shader set-up, and 317 (MeshLibrary).

	_yield(); // 318-330: 3D shapes.

	_yield(); // 331-362: worlds, environments, skies, textures, fonts.
	_class<World2D>(335);
	_virtual_class<Texture>(336);
	_class<ImageTexture>(341);
	_virtual_class<Font>(357);
	_class<BitmapFont>(358);
	_class<TextFile>(360);
	// After DynamicFont (362): the list of live dynamic fonts.

	// 363-371 (no yield): style boxes, themes, bitmaps, gradients.
	_virtual_class<StyleBox>(363);
	_class<StyleBoxEmpty>(364);
	_class<StyleBoxTexture>(365);
	_class<StyleBoxFlat>(366);
	_class<StyleBoxLine>(367);
	_class<Theme>(368);
	_class<BitMap>(370);

	_yield(); // 372-376: audio players and samples.

	_yield(); // 377-393: 2D shapes, curves and navigation.

	_yield(); // 394-397: packed scenes and the scene tree.
	_virtual_class<SceneState>(394);
	_class<PackedScene>(395);
	_class<SceneTree>(396);
	_virtual_class<SceneTreeTimer>(397);

	// Old class names, once the classes they stand for exist: "ImageSkyBox"
	// for PanoramaSky, "FixedSpatialMaterial" for SpatialMaterial, "Mesh" for
	// ArrayMesh.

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

void initialize_theme() {
	const bool use_hidpi = _GLOBAL_DEF("gui/theme/use_hidpi", false, false, false);
	ProjectSettings::get_singleton()->set_custom_property_info("gui/theme/use_hidpi", PropertyInfo(Variant::BOOL, "gui/theme/use_hidpi", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));
	const String theme_path = _GLOBAL_DEF("gui/theme/custom", "", true, false);
	ProjectSettings::get_singleton()->set_custom_property_info("gui/theme/custom", PropertyInfo(Variant::STRING, "gui/theme/custom", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));
	const String font_path = _GLOBAL_DEF("gui/theme/custom_font", "", true, false);
	ProjectSettings::get_singleton()->set_custom_property_info("gui/theme/custom_font", PropertyInfo(Variant::STRING, "gui/theme/custom_font", PROPERTY_HINT_FILE, "*.tres,*.res,*.font", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));

	Ref<Font> font;
	if (font_path != String()) {
		font = ResourceLoader::load(font_path);
		if (!font.is_valid()) {
			ERR_PRINT("Error loading custom font '" + font_path + "'");
		}
	}

	// Stand-in until default theme construction: make_default_theme(use_hidpi,
	// font) builds the default theme and installs it with its icon, style box
	// and font.
	(void)use_hidpi;

	if (theme_path != String()) {
		Ref<Theme> theme = ResourceLoader::load(theme_path);
		if (theme.is_valid()) {
			Theme::set_project_default(theme);
			if (font.is_valid()) {
				Theme::set_default_font(font);
			}
		} else {
			ERR_PRINT("Error loading custom theme '" + theme_path + "'");
		}
	}
}

// Takes down what must not outlive the scene layer, in an order of its own:
// first the default theme, then the dynamic-font loader and the font list,
// the layered-texture and stream-texture loaders, the remaining plug-ins in
// their creation order, the material change lists, and the names last. The
// classes stay registered until the core types go.
void unregister_scene_types() {
	clear_default_theme();

	_remove_saver(resource_saver_text);
	_remove_loader(resource_loader_text);

	SceneStringNames::free();
}
