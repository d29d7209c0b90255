#include "scene/resources/world_2d.h"

#include "core/class_db.h"
#include "core/list.h"
#include "core/project_settings.h"
#include "servers/visual_server.h"

void World2D::_register_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	ERR_FAIL_COND(viewports.has(p_viewport));
	ViewportEntry entry;
	entry.rect = p_rect;
	viewports[p_viewport] = entry;
	dirty = true;
}

void World2D::_update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	Map<Viewport *, ViewportEntry>::Element *E = viewports.find(p_viewport);
	ERR_FAIL_COND(!E);
	const Rect2 &old = E->get().rect;
	if (old.position.x == p_rect.position.x && old.position.y == p_rect.position.y && old.size.x == p_rect.size.x && old.size.y == p_rect.size.y) {
		return;
	}
	E->get().rect = p_rect;
	dirty = true;
}

void World2D::_remove_viewport(Viewport *p_viewport) {
	ERR_FAIL_COND(!viewports.has(p_viewport));
	// Removing a viewport changes nothing another viewport sees: dirty stays.
	viewports.erase(p_viewport);
}

void World2D::_update() {
	if (!dirty) {
		return;
	}
	// One pass number per viewport, as the notifier pass will use them.
	pass_counter += viewports.size();
	dirty = false;
}

void World2D::get_viewport_list(List<Viewport *> *r_viewports) const {
	for (const Map<Viewport *, ViewportEntry>::Element *E = viewports.front(); E; E = E->next()) {
		r_viewports->push_back(E->key());
	}
}

Rect2 World2D::get_viewport_rect(Viewport *p_viewport) const {
	const Map<Viewport *, ViewportEntry>::Element *E = viewports.find(p_viewport);
	ERR_FAIL_COND_V(!E, Rect2());
	return E->get().rect;
}

void World2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_canvas"), &World2D::get_canvas);
	ClassDB::bind_method(D_METHOD("get_space"), &World2D::get_space);
	ClassDB::bind_method(D_METHOD("get_navigation_map"), &World2D::get_navigation_map);
	// Stand-in until 2D physics server layer: "get_direct_space_state" and
	// the read-only "direct_space_state" property.

	ADD_PROPERTY(PropertyInfo(Variant::_RID, "canvas", PROPERTY_HINT_NONE, "", 0), "", "get_canvas");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "navigation_map", PROPERTY_HINT_NONE, "", 0), "", "get_navigation_map");
}

World2D::World2D() {
	// Headless runs have no rendering server (and no canvas) yet.
	if (VisualServer::get_singleton()) {
		canvas = VisualServer::get_singleton()->canvas_create();
	}
	int size = _GLOBAL_DEF("world/2d/cell_size", 100);
	// A cell size below 1 has no meaning (the cell of a point would be a
	// division by zero); fall back to the default.
	cell_size = size >= 1 ? size : 100;
}

World2D::~World2D() {
	if (VisualServer::get_singleton()) {
		VisualServer::get_singleton()->free(canvas);
	}
	viewports.clear();
}
