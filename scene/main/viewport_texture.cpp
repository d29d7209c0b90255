#include "scene/main/viewport_texture.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

// The usage of "viewport_path": the default usage and bit 23, which lets
// the editor offer the viewports of the scene.
static const uint32_t VIEWPORT_PATH_USAGE = PROPERTY_USAGE_DEFAULT | (1u << 23);

void ViewportTexture::_unbind() {
	if (!bound_viewport) {
		return;
	}
	bound_viewport->viewport_textures.erase(this);
	bound_viewport = nullptr;
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && proxy.is_valid()) {
		vs->texture_set_proxy(proxy, RID());
	}
}

void ViewportTexture::setup_local_to_scene() {
	Node *scene = get_local_scene();
	if (!scene) {
		return;
	}
	_unbind();

	Node *node = scene->get_node_or_null(viewport_path);
	ERR_FAIL_COND_MSG(!node, "ViewportTexture: Path to node is invalid.");
	Viewport *viewport = Object::cast_to<Viewport>(node);
	ERR_FAIL_COND_MSG(!viewport, "ViewportTexture: Path to node does not point to a viewport.");

	bound_viewport = viewport;
	bound_viewport->viewport_textures.insert(this);
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	vs->texture_set_proxy(proxy, bound_viewport->texture_rid);
	vs->texture_set_flags(bound_viewport->texture_rid, flags);
}

void ViewportTexture::set_viewport_path_in_scene(const NodePath &p_path) {
	if (viewport_path == p_path) {
		return;
	}
	viewport_path = p_path;
	if (get_local_scene()) {
		setup_local_to_scene();
	}
}

int ViewportTexture::get_width() const {
	ERR_FAIL_COND_V_MSG(!bound_viewport, 0, "Viewport Texture must be set to use it.");
	return int(bound_viewport->get_size().width);
}

int ViewportTexture::get_height() const {
	ERR_FAIL_COND_V_MSG(!bound_viewport, 0, "Viewport Texture must be set to use it.");
	return int(bound_viewport->get_size().height);
}

Size2 ViewportTexture::get_size() const {
	ERR_FAIL_COND_V_MSG(!bound_viewport, Size2(), "Viewport Texture must be set to use it.");
	return bound_viewport->get_size();
}

void ViewportTexture::set_flags(uint32_t p_flags) {
	flags = p_flags;
	if (!bound_viewport) {
		return;
	}
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	// The flags belong to the render target: every texture bound to the
	// viewport shares them.
	vs->texture_set_flags(bound_viewport->texture_rid, flags);
}

Ref<Image> ViewportTexture::get_data() const {
	ERR_FAIL_COND_V_MSG(!bound_viewport, Ref<Image>(), "Viewport Texture must be set to use it.");
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL_V(vs, Ref<Image>());
	return vs->texture_get_data(bound_viewport->texture_rid, 0);
}

void ViewportTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_viewport_path_in_scene", "path"), &ViewportTexture::set_viewport_path_in_scene);
	ClassDB::bind_method(D_METHOD("get_viewport_path_in_scene"), &ViewportTexture::get_viewport_path_in_scene);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "viewport_path", PROPERTY_HINT_NODE_PATH_VALID_TYPES, "Viewport", VIEWPORT_PATH_USAGE), "set_viewport_path_in_scene", "get_viewport_path_in_scene");
}

ViewportTexture::ViewportTexture() {
	set_local_to_scene(true);
	// Headless runs have no rendering server and so no proxy.
	VisualServer *vs = VisualServer::get_singleton();
	if (vs) {
		proxy = vs->texture_create();
	}
}

ViewportTexture::~ViewportTexture() {
	if (bound_viewport) {
		bound_viewport->viewport_textures.erase(this);
	}
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && proxy.is_valid()) {
		vs->free(proxy);
	}
}
