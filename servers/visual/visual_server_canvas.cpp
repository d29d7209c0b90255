#include "servers/visual/visual_server_canvas.h"

#include <alloca.h>

#include "core/local_vector.h"
#include "core/math/triangulate.h"
#include "core/sort_array.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"

// --- Canvases ---

RID VisualServerCanvas::canvas_create() {
	Canvas *canvas = memnew(Canvas);
	ERR_FAIL_COND_V(!canvas, RID());
	return canvas_owner.make_rid(canvas);
}

void VisualServerCanvas::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) {
	Canvas *canvas = canvas_owner.getornull(p_canvas);
	ERR_FAIL_COND(!canvas);
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);

	const int idx = canvas->find_item(canvas_item);
	ERR_FAIL_COND(idx == -1);
	canvas->child_items.write[idx].mirror = p_mirroring;
}

void VisualServerCanvas::canvas_set_modulate(RID p_canvas, const Color &p_color) {
	Canvas *canvas = canvas_owner.get(p_canvas);
	ERR_FAIL_COND(!canvas);
	canvas->modulate = p_color;
}

void VisualServerCanvas::canvas_set_disable_scale(bool p_disable) {
	scale_disabled = p_disable;
}

void VisualServerCanvas::canvas_set_parent(RID p_canvas, RID p_parent, float p_scale) {
	Canvas *canvas = canvas_owner.get(p_canvas);
	ERR_FAIL_COND(!canvas);
	canvas->parent = p_parent;
	canvas->parent_scale = p_scale;
}

// --- Canvas items ---

RID VisualServerCanvas::canvas_item_create() {
	Item *canvas_item = memnew(Item);
	ERR_FAIL_COND_V(!canvas_item, RID());
	return canvas_item_owner.make_rid(canvas_item);
}

void VisualServerCanvas::_mark_ysort_dirty(Item *p_item) {
	p_item->ysort_children_count = -1;
	while (p_item->parent.is_valid() && canvas_item_owner.owns(p_item->parent)) {
		Item *parent = canvas_item_owner.getornull(p_item->parent);
		if (!parent->sort_children_by_y) {
			break;
		}
		parent->ysort_children_count = -1;
		p_item = parent;
	}
}

void VisualServerCanvas::canvas_item_set_parent(RID p_item, RID p_parent) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);

	if (canvas_item->parent.is_valid()) {
		if (canvas_owner.owns(canvas_item->parent)) {
			Canvas *canvas = canvas_owner.getornull(canvas_item->parent);
			canvas->erase_item(canvas_item);
		} else if (canvas_item_owner.owns(canvas_item->parent)) {
			Item *item_owner = canvas_item_owner.getornull(canvas_item->parent);
			item_owner->child_items.erase(canvas_item);
			if (item_owner->sort_children_by_y) {
				_mark_ysort_dirty(item_owner);
			}
		}
		canvas_item->parent = RID();
	}

	if (p_parent.is_valid()) {
		if (canvas_owner.owns(p_parent)) {
			Canvas *canvas = canvas_owner.getornull(p_parent);
			Canvas::ChildItem ci;
			ci.item = canvas_item;
			canvas->child_items.push_back(ci);
			canvas->children_order_dirty = true;
		} else if (canvas_item_owner.owns(p_parent)) {
			Item *item_owner = canvas_item_owner.getornull(p_parent);
			item_owner->child_items.push_back(canvas_item);
			item_owner->children_order_dirty = true;
			if (item_owner->sort_children_by_y) {
				_mark_ysort_dirty(item_owner);
			}
		} else {
			ERR_FAIL_MSG("Invalid parent.");
		}
	}

	canvas_item->parent = p_parent;
}

void VisualServerCanvas::canvas_item_set_visible(RID p_item, bool p_visible) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->visible = p_visible;
	_mark_ysort_dirty(canvas_item);
}

void VisualServerCanvas::canvas_item_set_light_mask(RID p_item, int p_mask) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->light_mask = p_mask;
}

void VisualServerCanvas::canvas_item_set_transform(RID p_item, const Transform2D &p_transform) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->xform = p_transform;
}

void VisualServerCanvas::canvas_item_set_clip(RID p_item, bool p_clip) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->clip = p_clip;
}

void VisualServerCanvas::canvas_item_set_distance_field_mode(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->distance_field = p_enable;
}

void VisualServerCanvas::canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->custom_rect = p_custom_rect;
	canvas_item->rect = p_rect;
}

void VisualServerCanvas::canvas_item_set_modulate(RID p_item, const Color &p_color) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->modulate = p_color;
}

void VisualServerCanvas::canvas_item_set_self_modulate(RID p_item, const Color &p_color) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->self_modulate = p_color;
}

void VisualServerCanvas::canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->draw_behind_parent = p_enable;
}

void VisualServerCanvas::canvas_item_set_update_when_visible(RID p_item, bool p_update) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->update_when_visible = p_update;
}

void VisualServerCanvas::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->sort_children_by_y = p_enable;
	_mark_ysort_dirty(canvas_item);
}

void VisualServerCanvas::canvas_item_set_z_index(RID p_item, int p_z) {
	ERR_FAIL_COND(p_z < VisualServer::CANVAS_ITEM_Z_MIN || p_z > VisualServer::CANVAS_ITEM_Z_MAX);
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->z_index = p_z;
}

void VisualServerCanvas::canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->z_relative = p_enable;
}

void VisualServerCanvas::canvas_item_attach_skeleton(RID p_item, RID p_skeleton) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->skeleton = p_skeleton;
}

void VisualServerCanvas::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	if (p_enable && !canvas_item->copy_back_buffer) {
		canvas_item->copy_back_buffer = memnew(RasterizerCanvas::Item::CopyBackBuffer);
	}
	if (!p_enable) {
		if (canvas_item->copy_back_buffer) {
			memdelete(canvas_item->copy_back_buffer);
			canvas_item->copy_back_buffer = nullptr;
		}
		return;
	}
	canvas_item->copy_back_buffer->rect = p_rect;
	canvas_item->copy_back_buffer->full = p_rect == Rect2();
}

void VisualServerCanvas::canvas_item_clear(RID p_item) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->clear_commands();
	canvas_item->final_clip_owner = nullptr;
	canvas_item->material_owner = nullptr;
	canvas_item->clip = false;
	canvas_item->light_masked = false;
	canvas_item->rect_dirty = true;
}

void VisualServerCanvas::canvas_item_set_draw_index(RID p_item, int p_index) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->draw_index = p_index;

	if (canvas_item_owner.owns(canvas_item->parent)) {
		canvas_item_owner.getornull(canvas_item->parent)->children_order_dirty = true;
	} else if (canvas_owner.owns(canvas_item->parent)) {
		canvas_owner.getornull(canvas_item->parent)->children_order_dirty = true;
	}
}

void VisualServerCanvas::canvas_item_set_material(RID p_item, RID p_material) {
	Item *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->material = p_material;
}

void VisualServerCanvas::canvas_item_set_use_parent_material(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->use_parent_material = p_enable;
}

// --- Draw commands ---

void VisualServerCanvas::canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	// A NaN width fails the comparison and is drawn as a thin line.
	if (!p_antialiased && p_width > 1) {
		const Vector2 d = p_to - p_from;
		const real_t len = d.length();
		if (len == 0) {
			return;
		}
		// Kept for the life of the process; a recorded polygon shares them,
		// so the next thick line writes into a fresh copy.
		static Vector<Point2> points;
		static Vector<Color> colors;
		static Vector<Point2> uvs;
		if (points.size() != 4) {
			points.resize(4);
			colors.resize(4);
			uvs.resize(4);
		}
		const Vector2 side = Vector2(-d.y, d.x) / len * (p_width / 2);
		Point2 *pw = points.ptrw();
		pw[0] = p_from + side;
		pw[1] = p_from - side;
		pw[2] = p_to - side;
		pw[3] = p_to + side;
		Color *cw = colors.ptrw();
		Point2 *uw = uvs.ptrw();
		for (int i = 0; i < 4; i++) {
			cw[i] = p_color;
			uw[i] = Point2();
		}
		canvas_item_add_polygon(p_item, points, colors, uvs, RID(), RID(), false);
		return;
	}

	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandLine *line = memnew(Item::CommandLine);
	ERR_FAIL_COND(!line);
	line->color = p_color;
	line->from = p_from;
	line->to = p_to;
	line->width = p_width;
	line->antialiased = p_antialiased;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(line);
}

// Thin and multi lines: one colour for all, or one per point.
static void _fix_line_colors(Vector<Color> &r_colors, int p_point_count) {
	if (r_colors.empty()) {
		r_colors.push_back(Color(1, 1, 1, 1));
	} else if (r_colors.size() > 1 && r_colors.size() != p_point_count) {
		r_colors.resize(1);
	}
}

void VisualServerCanvas::canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(p_points.size() < 2);
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);

	Item::CommandPolyLine *pline = memnew(Item::CommandPolyLine);
	ERR_FAIL_COND(!pline);
	pline->antialiased = p_antialiased;
	pline->multiline = false;

	const int pc = p_points.size();
	if (p_width <= 1) {
		pline->lines = p_points;
		pline->line_colors = p_colors;
		_fix_line_colors(pline->line_colors, pc);
	} else {
		const int cc = p_colors.size();
		pline->triangles.resize(pc * 2);
		if (p_antialiased) {
			pline->lines.resize(pc * 2);
		}
		if (cc == 0) {
			pline->triangle_colors.push_back(Color(1, 1, 1, 1));
			if (p_antialiased) {
				pline->line_colors.push_back(Color(1, 1, 1, 1));
			}
		} else if (cc == 1) {
			pline->triangle_colors = p_colors;
			pline->line_colors = p_colors;
		} else if (cc != pc) {
			pline->triangle_colors.push_back(p_colors[0]);
			pline->line_colors.push_back(p_colors[0]);
		} else {
			pline->triangle_colors.resize(pline->triangles.size());
			pline->line_colors.resize(pline->lines.size());
		}

		const Point2 *points = p_points.ptr();
		const Color *colors = p_colors.ptr();
		Point2 *tw = pline->triangles.ptrw();
		Point2 *lw = p_antialiased ? pline->lines.ptrw() : nullptr;
		Color *tcw = pline->triangle_colors.size() > 1 ? pline->triangle_colors.ptrw() : nullptr;
		Color *lcw = pline->line_colors.size() > 1 ? pline->line_colors.ptrw() : nullptr;

		Vector2 prev_t;
		Vector2 t;
		for (int i = 0; i < pc; i++) {
			if (i != pc - 1) {
				const Vector2 u = (points[i + 1] - points[i]).normalized();
				t = Vector2(u.y, -u.x);
				if (i == 0) {
					prev_t = t;
				}
			}
			const Vector2 o = (t + prev_t).normalized() * (p_width / 2);
			tw[i * 2 + 0] = points[i] + o;
			tw[i * 2 + 1] = points[i] - o;
			if (tcw) {
				tcw[i * 2 + 0] = colors[i];
				tcw[i * 2 + 1] = colors[i];
			}
			if (lw) {
				lw[i] = points[i] + o;
				lw[pc * 2 - i - 1] = points[i] - o;
				if (lcw) {
					lcw[i] = colors[i];
					lcw[pc * 2 - i - 1] = colors[i];
				}
			}
			prev_t = t;
		}
	}
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(pline);
}

void VisualServerCanvas::canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(p_points.size() < 2);
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);

	Item::CommandPolyLine *pline = memnew(Item::CommandPolyLine);
	ERR_FAIL_COND(!pline);
	pline->antialiased = false;
	pline->multiline = true;
	pline->lines = p_points;
	pline->line_colors = p_colors;
	_fix_line_colors(pline->line_colors, p_points.size());
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(pline);
}

void VisualServerCanvas::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandRect *rect = memnew(Item::CommandRect);
	ERR_FAIL_COND(!rect);
	rect->modulate = p_color;
	rect->rect = p_rect;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(rect);
}

void VisualServerCanvas::canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandCircle *circle = memnew(Item::CommandCircle);
	ERR_FAIL_COND(!circle);
	circle->color = p_color;
	circle->pos = p_pos;
	circle->radius = p_radius;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(circle);
}

void VisualServerCanvas::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandRect *rect = memnew(Item::CommandRect);
	ERR_FAIL_COND(!rect);
	rect->modulate = p_modulate;
	rect->rect = p_rect;
	rect->flags = 0;
	if (p_tile) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_TILE | RasterizerCanvas::RECT_FLAG_REGION;
		rect->source = Rect2(0, 0, Math::abs(p_rect.size.width), Math::abs(p_rect.size.height));
	}
	if (p_rect.size.x < 0) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_FLIP_H;
		rect->rect.size.x = -rect->rect.size.x;
	}
	if (p_rect.size.y < 0) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_FLIP_V;
		rect->rect.size.y = -rect->rect.size.y;
	}
	if (p_transpose) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_TRANSPOSE;
		SWAP(rect->rect.size.x, rect->rect.size.y);
	}
	rect->texture = p_texture;
	rect->normal_map = p_normal_map;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(rect);
}

void VisualServerCanvas::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandRect *rect = memnew(Item::CommandRect);
	ERR_FAIL_COND(!rect);
	rect->modulate = p_modulate;
	rect->rect = p_rect;
	rect->texture = p_texture;
	rect->normal_map = p_normal_map;
	rect->source = p_src_rect;
	rect->flags = RasterizerCanvas::RECT_FLAG_REGION;

	if (p_rect.size.x < 0) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_FLIP_H;
		rect->rect.size.x = -rect->rect.size.x;
	}
	if (p_src_rect.size.x < 0) {
		rect->flags ^= RasterizerCanvas::RECT_FLAG_FLIP_H;
		rect->source.size.x = -rect->source.size.x;
	}
	if (p_rect.size.y < 0) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_FLIP_V;
		rect->rect.size.y = -rect->rect.size.y;
	}
	if (p_src_rect.size.y < 0) {
		rect->flags ^= RasterizerCanvas::RECT_FLAG_FLIP_V;
		rect->source.size.y = -rect->source.size.y;
	}
	if (p_transpose) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_TRANSPOSE;
		SWAP(rect->rect.size.x, rect->rect.size.y);
	}
	if (p_clip_uv) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_CLIP_UV;
	}
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(rect);
}

void VisualServerCanvas::canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, VS::NinePatchAxisMode p_x_axis_mode, VS::NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandNinePatch *style = memnew(Item::CommandNinePatch);
	ERR_FAIL_COND(!style);
	style->texture = p_texture;
	style->normal_map = p_normal_map;
	style->rect = p_rect;
	style->source = p_source;
	style->draw_center = p_draw_center;
	style->color = p_modulate;
	style->margin[MARGIN_LEFT] = p_topleft.x;
	style->margin[MARGIN_TOP] = p_topleft.y;
	style->margin[MARGIN_RIGHT] = p_bottomright.x;
	style->margin[MARGIN_BOTTOM] = p_bottomright.y;
	style->axis_x = p_x_axis_mode;
	style->axis_y = p_y_axis_mode;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(style);
}

void VisualServerCanvas::canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandPrimitive *prim = memnew(Item::CommandPrimitive);
	ERR_FAIL_COND(!prim);
	prim->texture = p_texture;
	prim->normal_map = p_normal_map;
	prim->points = p_points;
	prim->uvs = p_uvs;
	prim->colors = p_colors;
	prim->width = p_width;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(prim);
}

void VisualServerCanvas::canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);

	const int pointcount = p_points.size();
	ERR_FAIL_COND(pointcount < 3);
	const int color_size = p_colors.size();
	const int uv_size = p_uvs.size();
	ERR_FAIL_COND(color_size != 0 && color_size != 1 && color_size != pointcount);
	ERR_FAIL_COND(uv_size != 0 && (uv_size != pointcount));

	Vector<int> indices;
	if (!Triangulate::triangulate(p_points, indices)) {
		indices.clear();
	}
	ERR_FAIL_COND_MSG(indices.empty(), "Invalid polygon data, triangulation failed.");

	Item::CommandPolygon *polygon = memnew(Item::CommandPolygon);
	ERR_FAIL_COND(!polygon);
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->indices = indices;
	polygon->count = indices.size();
	polygon->antialiased = p_antialiased;
	polygon->antialiasing_use_indices = false;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(polygon);
}

void VisualServerCanvas::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map, bool p_antialiased, bool p_antialiasing_use_indices) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);

	const int vertex_count = p_points.size();
	ERR_FAIL_COND(vertex_count == 0);
	ERR_FAIL_COND(!p_colors.empty() && p_colors.size() != vertex_count && p_colors.size() != 1);
	ERR_FAIL_COND(!p_uvs.empty() && p_uvs.size() != vertex_count);
	ERR_FAIL_COND(!p_bones.empty() && p_bones.size() != vertex_count * 4);
	ERR_FAIL_COND(!p_weights.empty() && p_weights.size() != vertex_count * 4);

	const Vector<int> &indices = p_indices;
	if (indices.empty()) {
		ERR_FAIL_COND(vertex_count % 3 != 0);
	} else {
		ERR_FAIL_COND(indices.size() % 3 != 0);
	}

	// Scripts reach this command: every index must name a point, or the
	// renderer would read past the point array.
	const int *ir = indices.ptr();
	for (int i = 0; i < indices.size(); i++) {
		ERR_FAIL_INDEX_MSG(ir[i], vertex_count, "Triangle array index out of range.");
	}
	// The count drawn must stay within what the arrays hold.
	const int available = indices.empty() ? vertex_count : indices.size();
	int count = p_count == -1 ? available : p_count * 3;
	ERR_FAIL_COND_MSG(count < 0 || count > available, "Triangle array count out of range.");

	Item::CommandPolygon *polygon = memnew(Item::CommandPolygon);
	ERR_FAIL_COND(!polygon);
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->bones = p_bones;
	polygon->weights = p_weights;
	polygon->indices = indices;
	polygon->count = count;
	polygon->antialiased = p_antialiased;
	polygon->antialiasing_use_indices = p_antialiasing_use_indices;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(polygon);
}

void VisualServerCanvas::canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandTransform *tr = memnew(Item::CommandTransform);
	ERR_FAIL_COND(!tr);
	tr->xform = p_transform;
	canvas_item->commands.push_back(tr);
}

void VisualServerCanvas::canvas_item_add_mesh(RID p_item, const RID &p_mesh, const Transform2D &p_transform, const Color &p_modulate, RID p_texture, RID p_normal_map) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandMesh *m = memnew(Item::CommandMesh);
	ERR_FAIL_COND(!m);
	m->mesh = p_mesh;
	m->texture = p_texture;
	m->normal_map = p_normal_map;
	m->transform = p_transform;
	m->modulate = p_modulate;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(m);
}

void VisualServerCanvas::canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandParticles *part = memnew(Item::CommandParticles);
	ERR_FAIL_COND(!part);
	part->particles = p_particles;
	part->texture = p_texture;
	part->normal_map = p_normal_map;
	// The particles must have been processed before the item's rect asks for
	// their bounds.
	VSG::storage->particles_request_process(p_particles);
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(part);
}

void VisualServerCanvas::canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandMultiMesh *mm = memnew(Item::CommandMultiMesh);
	ERR_FAIL_COND(!mm);
	mm->multimesh = p_mesh;
	mm->texture = p_texture;
	mm->normal_map = p_normal_map;
	canvas_item->rect_dirty = true;
	canvas_item->commands.push_back(mm);
}

void VisualServerCanvas::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	Item::CommandClipIgnore *ci = memnew(Item::CommandClipIgnore);
	ERR_FAIL_COND(!ci);
	ci->ignore = p_ignore;
	canvas_item->commands.push_back(ci);
}

// --- Canvas rendering ---

static const int YSORT_STACK_LIMIT = 8192;

void VisualServerCanvas::_collect_ysort_children(Item *p_canvas_item, Transform2D p_transform, Item *p_material_owner, const Color p_modulate, Item **r_items, int &r_index) {
	const int child_item_count = p_canvas_item->child_items.size();
	Item **child_items = p_canvas_item->child_items.ptrw();
	for (int i = 0; i < child_item_count; i++) {
		Item *child = child_items[i];
		if (!child->visible) {
			continue;
		}
		if (r_items) {
			r_items[r_index] = child;
			child->ysort_modulate = p_modulate;
			child->ysort_xform = p_transform;
			child->ysort_position = p_transform.xform(child->xform.elements[2]);
			child->material_owner = child->use_parent_material ? p_material_owner : nullptr;
			child->ysort_index = r_index;
		}
		r_index++;
		if (child->sort_children_by_y) {
			_collect_ysort_children(child, p_transform * child->xform, child->use_parent_material ? p_material_owner : child, p_modulate * child->modulate, r_items, r_index);
		}
	}
}

static inline Rect2 _rounded(const Rect2 &p_rect) {
	return Rect2(p_rect.position.round(), p_rect.size.round());
}

void VisualServerCanvas::_render_canvas_item(Item *p_canvas_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, int p_z, RasterizerCanvas::Item **r_z_list, RasterizerCanvas::Item **r_z_last_list, Item *p_canvas_clip, Item *p_material_owner) {
	Item *ci = p_canvas_item;
	if (!ci->visible) {
		return;
	}

	if (ci->children_order_dirty) {
		ci->child_items.sort_custom<ItemIndexSort>();
		ci->children_order_dirty = false;
	}

	const Rect2 rect = ci->get_rect();
	const Transform2D xform = p_transform * ci->xform;
	Rect2 global_rect = xform.xform(rect);
	global_rect.position += p_clip_rect.position;

	if (ci->use_parent_material && p_material_owner) {
		ci->material_owner = p_material_owner;
	} else {
		p_material_owner = ci;
		ci->material_owner = nullptr;
	}

	const Color modulate(ci->modulate.r * p_modulate.r, ci->modulate.g * p_modulate.g, ci->modulate.b * p_modulate.b, ci->modulate.a * p_modulate.a);
	if ((double)modulate.a < 0.007) {
		return;
	}

	int child_item_count = ci->child_items.size();
	Item **child_items = ci->child_items.ptrw();

	if (ci->clip) {
		if (p_canvas_clip != nullptr) {
			ci->final_clip_rect = p_canvas_clip->final_clip_rect.clip(global_rect);
		} else {
			ci->final_clip_rect = global_rect;
		}
		ci->final_clip_rect = _rounded(ci->final_clip_rect);
		ci->final_clip_owner = ci;
	} else {
		ci->final_clip_owner = p_canvas_clip;
	}

	// Only the count survives between frames; the list is rebuilt on the
	// stack for this visit.
	Item **ysorted = nullptr;
	LocalVector<Item *> heap_list;
	if (ci->sort_children_by_y && child_item_count) {
		if (ci->ysort_children_count == -1) {
			ci->ysort_children_count = 0;
			_collect_ysort_children(ci, Transform2D(), p_material_owner, Color(1, 1, 1, 1), nullptr, ci->ysort_children_count);
		}
		child_item_count = ci->ysort_children_count;
		// Small lists live on the stack; a very large one goes to the heap
		// rather than risk the stack.
		if (child_item_count <= YSORT_STACK_LIMIT) {
			ysorted = (Item **)alloca(MAX(child_item_count, 1) * sizeof(Item *));
		} else {
			heap_list.resize(child_item_count);
			ysorted = heap_list.ptr();
		}
		int i = 0;
		_collect_ysort_children(ci, Transform2D(), p_material_owner, Color(1, 1, 1, 1), ysorted, i);
		SortArray<Item *, ItemPtrSort> sorter;
		sorter.sort(ysorted, child_item_count);
		child_items = ysorted;
	}

	if (ci->z_relative) {
		p_z = CLAMP(p_z + ci->z_index, VS::CANVAS_ITEM_Z_MIN, VS::CANVAS_ITEM_Z_MAX);
	} else {
		p_z = ci->z_index;
	}

	for (int i = 0; i < child_item_count; i++) {
		Item *child = child_items[i];
		if (!child->draw_behind_parent) {
			continue;
		}
		if (ci->sort_children_by_y && ysorted) {
			if (child->sort_children_by_y) {
				continue;
			}
			_render_canvas_item(child, xform * child->ysort_xform, p_clip_rect, modulate * child->ysort_modulate, p_z, r_z_list, r_z_last_list, (Item *)ci->final_clip_owner, (Item *)child->material_owner);
		} else {
			_render_canvas_item(child, xform, p_clip_rect, modulate, p_z, r_z_list, r_z_last_list, (Item *)ci->final_clip_owner, p_material_owner);
		}
	}

	if (ci->copy_back_buffer) {
		ci->copy_back_buffer->screen_rect = p_clip_rect.clip(xform.xform(ci->copy_back_buffer->rect));
	}

	if (ci->update_when_visible) {
		VisualServerRaster::redraw_request();
	}

	if ((!ci->commands.empty() && p_clip_rect.intersects(global_rect, true)) || ci->copy_back_buffer) {
		ci->final_transform = xform;
		ci->final_modulate = Color(modulate.r * ci->self_modulate.r, modulate.g * ci->self_modulate.g, modulate.b * ci->self_modulate.b, modulate.a * ci->self_modulate.a);
		ci->global_rect_cache = global_rect;
		ci->global_rect_cache.position -= p_clip_rect.position;
		ci->light_masked = false;

		const int zidx = p_z - VS::CANVAS_ITEM_Z_MIN;
		if (r_z_last_list[zidx]) {
			r_z_last_list[zidx]->next = ci;
			r_z_last_list[zidx] = ci;
		} else {
			r_z_list[zidx] = ci;
			r_z_last_list[zidx] = ci;
		}
		ci->next = nullptr;
	}

	for (int i = 0; i < child_item_count; i++) {
		Item *child = child_items[i];
		if (child->draw_behind_parent) {
			continue;
		}
		if (ci->sort_children_by_y && ysorted) {
			if (child->sort_children_by_y) {
				continue;
			}
			_render_canvas_item(child, xform * child->ysort_xform, p_clip_rect, modulate * child->ysort_modulate, p_z, r_z_list, r_z_last_list, (Item *)ci->final_clip_owner, (Item *)child->material_owner);
		} else {
			_render_canvas_item(child, xform, p_clip_rect, modulate, p_z, r_z_list, r_z_last_list, (Item *)ci->final_clip_owner, p_material_owner);
		}
	}
}

void VisualServerCanvas::_light_mask_canvas_items(int p_z, RasterizerCanvas::Item *p_canvas_item, RasterizerCanvas::Light *p_masked_lights, int p_canvas_layer_id) {
	for (RasterizerCanvas::Item *ci = p_canvas_item; ci; ci = ci->next) {
		for (RasterizerCanvas::Light *light = p_masked_lights; light; light = light->next_masking) {
			if (p_canvas_layer_id >= light->min_layer && p_canvas_layer_id <= light->max_layer && (ci->light_mask & light->item_cull_mask) && p_z >= light->min_z && p_z <= light->max_z && ci->global_rect_cache.intersects_transformed(light->final_transform, light->light_rect)) {
				ci->light_masked = true;
			}
		}
	}
}

void VisualServerCanvas::_render_canvas_item_tree(Item *p_canvas_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, RasterizerCanvas::Light *p_lights) {
	for (int i = 0; i < Z_RANGE; i++) {
		z_list[i] = nullptr;
		z_last_list[i] = nullptr;
	}
	_render_canvas_item(p_canvas_item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, z_list, z_last_list, nullptr, nullptr);

	VSG::canvas_render->canvas_render_items_begin(p_modulate, p_lights, p_transform);
	for (int i = 0; i < Z_RANGE; i++) {
		if (!z_list[i]) {
			continue;
		}
		VSG::canvas_render->canvas_render_items(z_list[i], VS::CANVAS_ITEM_Z_MIN + i, p_modulate, p_lights, p_transform);
	}
	VSG::canvas_render->canvas_render_items_end();
}

void VisualServerCanvas::render_canvas(Canvas *p_canvas, const Transform2D &p_transform, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights, const Rect2 &p_clip_rect, int p_canvas_layer_id) {
	VSG::canvas_render->canvas_begin();

	if (p_canvas->children_order_dirty) {
		p_canvas->child_items.sort();
		p_canvas->children_order_dirty = false;
	}

	const int l = p_canvas->child_items.size();
	const Canvas::ChildItem *ci = p_canvas->child_items.ptr();

	bool has_mirror = false;
	for (int i = 0; i < l; i++) {
		if (ci[i].mirror.x || ci[i].mirror.y) {
			has_mirror = true;
			break;
		}
	}

	if (!has_mirror) {
		// Local to the call: a canvas render must not clobber the server's
		// own lists, which the mirrored path uses.
		RasterizerCanvas::Item *list[Z_RANGE];
		RasterizerCanvas::Item *list_end[Z_RANGE];
		for (int i = 0; i < Z_RANGE; i++) {
			list[i] = nullptr;
			list_end[i] = nullptr;
		}
		for (int i = 0; i < l; i++) {
			_render_canvas_item(ci[i].item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, list, list_end, nullptr, nullptr);
		}

		VSG::canvas_render->canvas_render_items_begin(p_canvas->modulate, p_lights, p_transform);
		for (int i = 0; i < Z_RANGE; i++) {
			if (!list[i]) {
				continue;
			}
			if (p_masked_lights) {
				_light_mask_canvas_items(VS::CANVAS_ITEM_Z_MIN + i, list[i], p_masked_lights, p_canvas_layer_id);
			}
			VSG::canvas_render->canvas_render_items(list[i], VS::CANVAS_ITEM_Z_MIN + i, p_canvas->modulate, p_lights, p_transform);
		}
		VSG::canvas_render->canvas_render_items_end();
	} else {
		for (int i = 0; i < l; i++) {
			const Canvas::ChildItem &ci2 = p_canvas->child_items[i];
			_render_canvas_item_tree(ci2.item, p_transform, p_clip_rect, p_canvas->modulate, p_lights);

			if (ci2.mirror.x != 0) {
				Transform2D xform2 = p_transform * Transform2D(0, Vector2(ci2.mirror.x, 0));
				_render_canvas_item_tree(ci2.item, xform2, p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (ci2.mirror.y != 0) {
				Transform2D xform2 = p_transform * Transform2D(0, Vector2(0, ci2.mirror.y));
				_render_canvas_item_tree(ci2.item, xform2, p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (ci2.mirror.y != 0 && ci2.mirror.x != 0) {
				Transform2D xform2 = p_transform * Transform2D(0, ci2.mirror);
				_render_canvas_item_tree(ci2.item, xform2, p_clip_rect, p_canvas->modulate, p_lights);
			}
		}
	}

	VSG::canvas_render->canvas_end();
}

// --- Canvas lights ---

RID VisualServerCanvas::canvas_light_create() {
	RasterizerCanvas::Light *clight = memnew(RasterizerCanvas::Light);
	clight->light_internal = VSG::canvas_render->light_internal_create();
	return canvas_light_owner.make_rid(clight);
}

void VisualServerCanvas::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);

	if (clight->canvas.is_valid()) {
		Canvas *canvas = canvas_owner.getornull(clight->canvas);
		canvas->lights.erase(clight);
	}
	if (!canvas_owner.owns(p_canvas)) {
		p_canvas = RID();
	}
	clight->canvas = p_canvas;
	if (clight->canvas.is_valid()) {
		Canvas *canvas = canvas_owner.get(clight->canvas);
		canvas->lights.insert(clight);
	}
}

#define CANVAS_LIGHT_SETTER(m_name, m_type, m_field)                       \
	void VisualServerCanvas::m_name(RID p_light, m_type p_value) {         \
		RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light); \
		ERR_FAIL_COND(!clight);                                            \
		clight->m_field = p_value;                                         \
	}

CANVAS_LIGHT_SETTER(canvas_light_set_enabled, bool, enabled)
CANVAS_LIGHT_SETTER(canvas_light_set_scale, float, scale)
CANVAS_LIGHT_SETTER(canvas_light_set_transform, const Transform2D &, xform)
CANVAS_LIGHT_SETTER(canvas_light_set_texture, RID, texture)
CANVAS_LIGHT_SETTER(canvas_light_set_texture_offset, const Vector2 &, texture_offset)
CANVAS_LIGHT_SETTER(canvas_light_set_color, const Color &, color)
CANVAS_LIGHT_SETTER(canvas_light_set_height, float, height)
CANVAS_LIGHT_SETTER(canvas_light_set_energy, float, energy)
CANVAS_LIGHT_SETTER(canvas_light_set_item_cull_mask, int, item_cull_mask)
CANVAS_LIGHT_SETTER(canvas_light_set_item_shadow_cull_mask, int, item_shadow_cull_mask)
CANVAS_LIGHT_SETTER(canvas_light_set_mode, VS::CanvasLightMode, mode)
CANVAS_LIGHT_SETTER(canvas_light_set_shadow_filter, VS::CanvasLightShadowFilter, shadow_filter)
CANVAS_LIGHT_SETTER(canvas_light_set_shadow_color, const Color &, shadow_color)
CANVAS_LIGHT_SETTER(canvas_light_set_shadow_smooth, float, shadow_smoothing)

#undef CANVAS_LIGHT_SETTER

void VisualServerCanvas::canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->min_z = p_min_z;
	clight->max_z = p_max_z;
}

void VisualServerCanvas::canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->min_layer = p_min_layer;
	clight->max_layer = p_max_layer;
}

void VisualServerCanvas::canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);

	if (clight->shadow_buffer.is_valid() == p_enabled) {
		return;
	}
	if (p_enabled) {
		clight->shadow_buffer = VSG::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	} else {
		VSG::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = RID();
	}
}

void VisualServerCanvas::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
	ERR_FAIL_COND(p_size < 32 || p_size > 16384);
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);

	const int new_size = next_power_of_2(p_size);
	if (new_size == clight->shadow_buffer_size) {
		return;
	}
	clight->shadow_buffer_size = new_size;
	if (clight->shadow_buffer.is_valid()) {
		VSG::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = VSG::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	}
}

void VisualServerCanvas::canvas_light_set_shadow_gradient_length(RID p_light, float p_length) {
	ERR_FAIL_COND(p_length < 0);
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->shadow_gradient_length = p_length;
}

// --- Light occluders ---

RID VisualServerCanvas::canvas_light_occluder_create() {
	RasterizerCanvas::LightOccluderInstance *occluder = memnew(RasterizerCanvas::LightOccluderInstance);
	return canvas_light_occluder_owner.make_rid(occluder);
}

void VisualServerCanvas::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);

	if (occluder->canvas.is_valid()) {
		Canvas *canvas = canvas_owner.get(occluder->canvas);
		canvas->occluders.erase(occluder);
	}
	if (!canvas_owner.owns(p_canvas)) {
		p_canvas = RID();
	}
	occluder->canvas = p_canvas;
	if (occluder->canvas.is_valid()) {
		Canvas *canvas = canvas_owner.get(occluder->canvas);
		canvas->occluders.insert(occluder);
	}
}

void VisualServerCanvas::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->enabled = p_enabled;
}

void VisualServerCanvas::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);

	if (occluder->polygon.is_valid()) {
		LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(occluder->polygon);
		if (occluder_poly) {
			occluder_poly->users.erase(occluder);
		}
	}

	occluder->polygon = p_polygon;
	occluder->storage_occluder = RID();

	if (occluder->polygon.is_valid()) {
		LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_polygon);
		if (!occluder_poly) {
			occluder->polygon = RID();
			ERR_FAIL_COND(!occluder_poly);
		} else {
			occluder_poly->users.insert(occluder);
			occluder->storage_occluder = occluder_poly->storage_occluder;
			occluder->polygon_bounds = occluder_poly->bounds;
			occluder->polygon_cull_mode = occluder_poly->cull_mode;
		}
	}
}

void VisualServerCanvas::canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->xform = p_xform;
}

void VisualServerCanvas::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->light_mask = p_mask;
}

// --- Occluder polygons ---

RID VisualServerCanvas::canvas_occluder_polygon_create() {
	LightOccluderPolygon *occluder_poly = memnew(LightOccluderPolygon);
	occluder_poly->storage_occluder = VSG::storage->canvas_light_occluder_create();
	return canvas_light_occluder_polygon_owner.make_rid(occluder_poly);
}

void VisualServerCanvas::canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape, bool p_closed) {
	const int n = p_shape.size();
	if (n < 3) {
		canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, p_shape);
		return;
	}

	PoolVector<Vector2> lines;
	const int segments = p_closed ? n : n - 1;
	lines.resize(segments * 2);
	{
		PoolVector<Vector2>::Write w = lines.write();
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < segments; i++) {
			w[i * 2 + 0] = r[i];
			w[i * 2 + 1] = r[(i + 1) % n];
		}
	}
	canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, lines);
}

void VisualServerCanvas::canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape) {
	LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	ERR_FAIL_COND(p_shape.size() & 1);

	const int lc = p_shape.size();
	occluder_poly->bounds = Rect2();
	{
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < lc; i++) {
			if (i == 0) {
				occluder_poly->bounds.position = r[i];
			} else {
				occluder_poly->bounds.expand_to(r[i]);
			}
		}
	}

	VSG::storage->canvas_light_occluder_set_polylines(occluder_poly->storage_occluder, p_shape);
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->users.front(); E; E = E->next()) {
		E->get()->polygon_bounds = occluder_poly->bounds;
	}
}

void VisualServerCanvas::canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, VS::CanvasOccluderPolygonCullMode p_mode) {
	LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	occluder_poly->cull_mode = p_mode;
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->users.front(); E; E = E->next()) {
		E->get()->polygon_cull_mode = p_mode;
	}
}

// --- Freeing ---

bool VisualServerCanvas::free(RID p_rid) {
	if (canvas_owner.owns(p_rid)) {
		Canvas *canvas = canvas_owner.get(p_rid);
		ERR_FAIL_COND_V(!canvas, false);

		while (canvas->viewports.size()) {
			VisualServerViewport::Viewport *vp = VSG::viewport->viewport_owner.get(canvas->viewports.front()->get());
			ERR_FAIL_COND_V(!vp, true);

			Map<RID, VisualServerViewport::Viewport::CanvasData>::Element *E = vp->canvas_map.find(p_rid);
			ERR_FAIL_COND_V(!E, true);
			vp->canvas_map.erase(p_rid);

			canvas->viewports.erase(canvas->viewports.front()->get());
		}

		for (int i = 0; i < canvas->child_items.size(); i++) {
			canvas->child_items[i].item->parent = RID();
		}
		for (Set<RasterizerCanvas::Light *>::Element *E = canvas->lights.front(); E; E = E->next()) {
			E->get()->canvas = RID();
		}
		for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = canvas->occluders.front(); E; E = E->next()) {
			E->get()->canvas = RID();
		}

		canvas_owner.free(p_rid);
		memdelete(canvas);

	} else if (canvas_item_owner.owns(p_rid)) {
		Item *canvas_item = canvas_item_owner.get(p_rid);
		ERR_FAIL_COND_V(!canvas_item, true);

		if (canvas_item->parent.is_valid()) {
			if (canvas_owner.owns(canvas_item->parent)) {
				Canvas *canvas = canvas_owner.get(canvas_item->parent);
				canvas->erase_item(canvas_item);
			} else if (canvas_item_owner.owns(canvas_item->parent)) {
				Item *item_owner = canvas_item_owner.get(canvas_item->parent);
				item_owner->child_items.erase(canvas_item);
				if (item_owner->sort_children_by_y) {
					_mark_ysort_dirty(item_owner);
				}
			}
		}

		for (int i = 0; i < canvas_item->child_items.size(); i++) {
			canvas_item->child_items[i]->parent = RID();
		}

		canvas_item_owner.free(p_rid);
		memdelete(canvas_item);

	} else if (canvas_light_owner.owns(p_rid)) {
		RasterizerCanvas::Light *canvas_light = canvas_light_owner.get(p_rid);
		ERR_FAIL_COND_V(!canvas_light, true);

		if (canvas_light->canvas.is_valid()) {
			Canvas *canvas = canvas_owner.get(canvas_light->canvas);
			if (canvas) {
				canvas->lights.erase(canvas_light);
			}
		}
		if (canvas_light->shadow_buffer.is_valid()) {
			VSG::storage->free(canvas_light->shadow_buffer);
		}
		VSG::canvas_render->light_internal_free(canvas_light->light_internal);

		canvas_light_owner.free(p_rid);
		memdelete(canvas_light);

	} else if (canvas_light_occluder_owner.owns(p_rid)) {
		RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get(p_rid);
		ERR_FAIL_COND_V(!occluder, true);

		if (occluder->polygon.is_valid()) {
			LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(occluder->polygon);
			if (occluder_poly) {
				occluder_poly->users.erase(occluder);
			}
		}
		if (occluder->canvas.is_valid() && canvas_owner.owns(occluder->canvas)) {
			Canvas *canvas = canvas_owner.get(occluder->canvas);
			canvas->occluders.erase(occluder);
		}

		canvas_light_occluder_owner.free(p_rid);
		memdelete(occluder);

	} else if (canvas_light_occluder_polygon_owner.owns(p_rid)) {
		LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get(p_rid);
		ERR_FAIL_COND_V(!occluder_poly, true);
		VSG::storage->free(occluder_poly->storage_occluder);

		while (occluder_poly->users.size()) {
			RasterizerCanvas::LightOccluderInstance *occluder = occluder_poly->users.front()->get();
			occluder->polygon = RID();
			occluder->storage_occluder = RID();
			occluder_poly->users.erase(occluder);
		}

		canvas_light_occluder_polygon_owner.free(p_rid);
		memdelete(occluder_poly);
	} else {
		return false;
	}

	return true;
}

VisualServerCanvas::VisualServerCanvas() {
	z_list = (RasterizerCanvas::Item **)memalloc(Z_RANGE * sizeof(RasterizerCanvas::Item *));
	z_last_list = (RasterizerCanvas::Item **)memalloc(Z_RANGE * sizeof(RasterizerCanvas::Item *));
}

// Records still registered when the server goes are released with it; the
// renderer's side of them goes with the renderer.
template <class T>
static void _delete_owned(RID_Owner<T> &p_owner) {
	List<RID> owned;
	p_owner.get_owned_list(&owned);
	for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
		T *record = p_owner.getornull(E->get());
		p_owner.free(E->get());
		memdelete(record);
	}
}

VisualServerCanvas::~VisualServerCanvas() {
	memfree(z_list);
	memfree(z_last_list);
	_delete_owned(canvas_light_owner);
	_delete_owned(canvas_item_owner);
	_delete_owned(canvas_owner);
	_delete_owned(canvas_light_occluder_owner);
	_delete_owned(canvas_light_occluder_polygon_owner);
}
