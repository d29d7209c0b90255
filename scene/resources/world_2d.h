#ifndef WORLD_2D_H
#define WORLD_2D_H

#include "core/map.h"
#include "core/math/rect2.h"
#include "core/resource.h"

class Viewport;

// The 2D world of one or more viewports: the canvas its items draw on, and
// the record of the viewports that show it with their visible rectangles.
class World2D : public Resource {
	QNCLASS(World2D, Resource);

	struct ViewportEntry {
		Rect2 rect;
	};

	RID canvas;
	// Stand-in until 2D physics server layer: `space`, created with
	// space_create, activated, and given the default gravity, gravity
	// vector and dampings of the "physics/2d/default_*" settings.
	RID space;
	// Stand-in until 2D navigation server layer: `navigation_map`, created
	// with map_create, activated, and given the "navigation/2d/default_*"
	// cell size, cell height and edge connection margin.
	RID navigation_map;

	// Stand-in until 2D visibility notifier layer: the notifier cells and
	// seen sets of the grid, with the pass that sends _enter_viewport and
	// _exit_viewport; viewports are kept here already.
	Map<Viewport *, ViewportEntry> viewports;
	bool dirty = false;
	uint64_t pass_counter = 0;
	int cell_size = 100;

protected:
	static void _bind_methods();

public:
	void _register_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _update_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _remove_viewport(Viewport *p_viewport);
	void _update();

	RID get_canvas() const { return canvas; }
	RID get_space() const { return space; }
	RID get_navigation_map() const { return navigation_map; }
	void get_viewport_list(List<Viewport *> *r_viewports) const;

	bool is_dirty() const { return dirty; }
	int get_cell_size() const { return cell_size; }
	// The visible rectangle last reported by a registered viewport.
	Rect2 get_viewport_rect(Viewport *p_viewport) const;

	World2D();
	~World2D();
};

#endif // WORLD_2D_H
