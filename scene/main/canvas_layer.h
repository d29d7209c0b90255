#ifndef CANVAS_LAYER_H
#define CANVAS_LAYER_H

#include "core/math/transform_2d.h"
#include "scene/main/node.h"

class Viewport;

// A canvas of its own for the 2D nodes below it, drawn in a viewport at a
// layer index with its own transform, independent of the viewport's 2D
// camera unless it follows the viewport.
class CanvasLayer : public Node {
	QNCLASS(CanvasLayer, Node);

	bool locrotscale_dirty = false;
	Vector2 offset;
	Size2 scale = Size2(1, 1);
	real_t rotation = 0;
	int layer = 1;
	Transform2D transform;
	RID canvas;

	ObjectID custom_viewport_id = 0;
	Viewport *custom_viewport = nullptr;

	RID viewport;
	Viewport *vp = nullptr;
	ObjectID vp_id = 0;

	int sort_index = 0;
	bool visible = true;

	bool follow_viewport = false;
	float follow_viewport_scale = 1.0;

	void _update_xform();
	void _update_locrotscale();
	void _update_follow_viewport();
	void _attach(Viewport *p_viewport);
	void _detach();
	// The custom viewport while it still exists.
	Viewport *_live_custom_viewport() const;
	Viewport *_live_vp() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_layer(int p_xform);
	int get_layer() const;

	void set_visible(bool p_visible);
	bool is_visible() const;
	void show();
	void hide();

	void set_transform(const Transform2D &p_xform);
	Transform2D get_transform() const;

	void set_offset(const Vector2 &p_offset);
	Vector2 get_offset() const;

	void set_rotation(real_t p_radians);
	real_t get_rotation() const;

	void set_rotation_degrees(real_t p_degrees);
	real_t get_rotation_degrees() const;

	void set_scale(const Size2 &p_scale);
	Size2 get_scale() const;

	Size2 get_viewport_size() const;

	RID get_viewport() const;

	void set_custom_viewport(Node *p_viewport);
	Node *get_custom_viewport() const;

	void reset_sort_index();
	int get_sort_index();

	void set_follow_viewport(bool p_enable);
	bool is_following_viewport() const;

	void set_follow_viewport_scale(float p_ratio);
	float get_follow_viewport_scale() const;

	RID get_canvas() const;

	StringName get_property_store_alias(const StringName &p_property) const override;

	CanvasLayer();
	~CanvasLayer();
};

#endif // CANVAS_LAYER_H
