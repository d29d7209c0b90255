#ifndef CANVAS_ITEM_H
#define CANVAS_ITEM_H

#include "core/list.h"
#include "core/math/rect2.h"
#include "core/math/transform_2d.h"
#include "core/resource.h"
#include "core/self_list.h"
#include "scene/main/node.h"
#include "scene/resources/texture.h"

class CanvasLayer;
class Font;
class InputEvent;
class StyleBox;
class World2D;

// The base of every node drawn in 2D. It owns one canvas item in the visual
// server and keeps that object's parent, draw order, visibility, modulation,
// light mask and material in step with the scene tree; its drawing code
// records the object's commands during a redraw (`update`, then the deferred
// `_update_callback`).
class CanvasItem : public Node {
	QNCLASS(CanvasItem, Node);

public:
	enum BlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		BLEND_MODE_DISABLED,
	};

	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 2000,
		NOTIFICATION_DRAW = 30,
		NOTIFICATION_VISIBILITY_CHANGED = 31,
		NOTIFICATION_ENTER_CANVAS = 32,
		NOTIFICATION_EXIT_CANVAS = 33,
		NOTIFICATION_LOCAL_TRANSFORM_CHANGED = 35,
	};

private:
	mutable SelfList<Node> transform_change_entry;

	RID canvas_item;
	String canvas_group;

	CanvasLayer *canvas_layer = nullptr;

	Color modulate = Color(1, 1, 1, 1);
	Color self_modulate = Color(1, 1, 1, 1);

	// Exists only while at least one CanvasItem child is inside the tree.
	List<CanvasItem *> *child_items = nullptr;
	List<CanvasItem *>::Element *parent_list_entry = nullptr;
	// The parent when it is a CanvasItem, kept from entering the tree to
	// leaving it: visibility and transform walks go up without a cast per
	// level.
	CanvasItem *parent_item_in_tree = nullptr;

	int light_mask = 1;

	bool first_draw_pending = false;
	bool visible = true;
	bool redraw_queued = false;
	bool toplevel = false;
	bool drawing = false;
	bool block_transform_notify = false;
	bool draw_behind_parent = false;
	bool use_parent_material = false;
	bool notify_local_transform = false;
	bool notify_transform = false;

	// Stand-in until material layer: hold a Ref<Material>; any resource is
	// taken for now and its get_rid() pushed to the server.
	Ref<Resource> material;

	mutable Transform2D global_transform;
	mutable bool global_transform_dirty = true;

	static CanvasItem *current_item_drawn;

	void _toplevel_raise_self();
	void _toplevel_visibility_changed(bool p_visible);
	void _update_callback();
	void _queue_raise();
	RID _find_canvas(CanvasLayer **r_layer) const;

	void _set_on_top(bool p_on_top) { set_draw_behind_parent(!p_on_top); }
	bool _is_on_top() const { return !draw_behind_parent; }

protected:
	void _enter_canvas();
	void _exit_canvas();
	void _propagate_visibility_changed(bool p_visible);

	// For subclasses whose local transform changed.
	void _notify_transform() {
		if (!is_inside_tree()) {
			return;
		}
		_notify_transform(this);
		if (!block_transform_notify && notify_local_transform) {
			notification(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
		}
	}
	void _notify_transform(CanvasItem *p_node);

	void item_rect_changed(bool p_size_changed = true);

	void _notification(int p_what);
	static void _bind_methods();
	// The drawing commands' share of the registration.
	static void _bind_draw_methods();

public:
	// --- editor operations ---
	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const;
	virtual void _edit_set_state(const Dictionary &p_state) {}
	virtual Dictionary _edit_get_state() const { return Dictionary(); }
	virtual void _edit_set_position(const Point2 &p_position) = 0;
	virtual Point2 _edit_get_position() const = 0;
	virtual void _edit_set_scale(const Size2 &p_scale) = 0;
	virtual Size2 _edit_get_scale() const = 0;
	virtual bool _edit_use_rotation() const { return false; }
	virtual void _edit_set_rotation(float p_rotation) {}
	virtual float _edit_get_rotation() const { return 0.0; }
	virtual bool _edit_use_rect() const { return false; }
	virtual void _edit_set_rect(const Rect2 &p_rect) {}
	virtual Rect2 _edit_get_rect() const { return Rect2(0, 0, 0, 0); }
	virtual Size2 _edit_get_minimum_size() const { return Size2(-1, -1); }
	virtual bool _edit_use_pivot() const { return false; }
	virtual void _edit_set_pivot(const Point2 &p_pivot) {}
	virtual Point2 _edit_get_pivot() const { return Point2(); }
	virtual Transform2D _edit_get_transform() const;

	// --- visibility and drawing ---
	RID get_canvas_item() const { return canvas_item; }

	void set_visible(bool p_visible);
	bool is_visible() const { return visible; }
	bool is_visible_in_tree() const;
	void show();
	void hide();

	void update();
	bool is_drawing() const { return drawing; }

	virtual void set_light_mask(int p_light_mask);
	int get_light_mask() const { return light_mask; }

	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }
	void set_self_modulate(const Color &p_self_modulate);
	Color get_self_modulate() const { return self_modulate; }

	void set_as_toplevel(bool p_toplevel);
	bool is_set_as_toplevel() const { return toplevel; }

	void set_draw_behind_parent(bool p_enable);
	bool is_draw_behind_parent_enabled() const { return draw_behind_parent; }

	// --- drawing commands: only inside the redraw ---
	void draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline(const Vector<Point2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_arc(const Vector2 &p_center, float p_radius, float p_start_angle, float p_end_angle, int p_point_count, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline(const Vector<Point2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_rect(const Rect2 &p_rect, const Color &p_color, bool p_filled = true, float p_width = 1.0, bool p_antialiased = false);
	void draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color);
	void draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true);
	void draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect);
	void draw_primitive(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, Ref<Texture> p_texture = Ref<Texture>(), float p_width = 1, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_polygon(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), Ref<Texture> p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	void draw_colored_polygon(const Vector<Point2> &p_points, const Color &p_color, const Vector<Point2> &p_uvs = Vector<Point2>(), Ref<Texture> p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	// Stand-in until mesh layer: the mesh and multimesh are any resource
	// whose get_rid() names the server object.
	void draw_mesh(const Ref<Resource> &p_mesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map = Ref<Texture>(), const Transform2D &p_transform = Transform2D(), const Color &p_modulate = Color(1, 1, 1));
	void draw_multimesh(const Ref<Resource> &p_multimesh, const Ref<Texture> &p_texture, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1);
	float draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next = "", const Color &p_modulate = Color(1, 1, 1));
	void draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale);
	void draw_set_transform_matrix(const Transform2D &p_matrix);

	// --- transforms ---
	virtual Transform2D get_transform() const = 0;
	virtual Transform2D get_global_transform() const;
	virtual Transform2D get_global_transform_with_canvas() const;
	Transform2D get_canvas_transform() const;
	Transform2D get_viewport_transform() const;
	Rect2 get_viewport_rect() const;
	RID get_viewport_rid() const;
	RID get_canvas() const;
	ObjectID get_canvas_layer_instance_id() const;
	int get_canvas_layer() const;
	Ref<World2D> get_world_2d() const;

	CanvasItem *get_parent_item() const;
	CanvasItem *get_toplevel() const;

	virtual void set_material(const Ref<Resource> &p_material);
	Ref<Resource> get_material() const { return material; }
	virtual void set_use_parent_material(bool p_use_parent_material);
	bool get_use_parent_material() const { return use_parent_material; }

	Ref<InputEvent> make_input_local(const Ref<InputEvent> &p_event) const;
	Vector2 make_canvas_position_local(const Vector2 &screen_point) const;
	Vector2 get_global_mouse_position() const;
	Vector2 get_local_mouse_position() const;

	void set_notify_local_transform(bool p_enable) { notify_local_transform = p_enable; }
	bool is_local_transform_notification_enabled() const { return notify_local_transform; }
	void set_notify_transform(bool p_enable);
	bool is_transform_notification_enabled() const { return notify_transform; }
	void force_update_transform();

	void set_block_transform_notify(bool p_enable) { block_transform_notify = p_enable; }
	bool is_block_transform_notify_enabled() const { return block_transform_notify; }

	virtual Rect2 get_anchorable_rect() const { return Rect2(0, 0, 0, 0); }

	static CanvasItem *get_current_item_drawn() { return current_item_drawn; }

	CanvasItem();
	~CanvasItem();
};

VARIANT_ENUM_CAST(CanvasItem::BlendMode);

#endif // CANVAS_ITEM_H
