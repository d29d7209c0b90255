#ifndef STYLE_BOX_H
#define STYLE_BOX_H

#include "core/color.h"
#include "core/math/math_defs.h"
#include "core/math/rect2.h"
#include "core/resource.h"
#include "core/rid.h"

class CanvasItem;

// Draws a control's background into a rectangle of a canvas item and tells
// layout how much room the content leaves on each side. A side's content
// margin is the box's own setting when it is zero or more, else what the
// kind needs for its own drawing (the style margin).
class StyleBox : public Resource {
	QNCLASS(StyleBox, Resource);

	float default_margin[4];

protected:
	static void _bind_methods();

public:
	static void on_class_registered();
	virtual String get_base_extension() const override { return "stylebox"; }

	virtual float get_style_margin(Margin p_margin) const = 0;
	virtual bool test_mask(const Point2 &p_point, const Rect2 &p_rect) const;
	virtual Size2 get_center_size() const;
	virtual Rect2 get_draw_rect(const Rect2 &p_rect) const;
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const = 0;

	void set_default_margin(Margin p_margin, float p_value);
	float get_default_margin(Margin p_margin) const;
	float get_margin(Margin p_margin) const;
	Size2 get_minimum_size() const;
	Point2 get_offset() const;

	CanvasItem *get_current_item_drawn() const;

	StyleBox();
};

// No background: takes no room of its own and draws nothing.
class StyleBoxEmpty : public StyleBox {
	QNCLASS(StyleBoxEmpty, StyleBox);

public:
	virtual float get_style_margin(Margin p_margin) const override { return 0; }
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}

	StyleBoxEmpty() {}
};

// One straight line of whole pixels along the top edge (or the left edge,
// when vertical) of the rectangle, reaching past its start and end by the
// grow amounts.
class StyleBoxLine : public StyleBox {
	QNCLASS(StyleBoxLine, StyleBox);

	Color color = Color(0, 0, 0);
	int thickness = 1;
	bool vertical = false;
	float grow_begin = 1.0;
	float grow_end = 1.0;

protected:
	static void _bind_methods();

public:
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_thickness(int p_thickness);
	int get_thickness() const { return thickness; }
	void set_vertical(bool p_vertical);
	bool is_vertical() const { return vertical; }
	void set_grow_begin(float p_grow);
	float get_grow_begin() const { return grow_begin; }
	void set_grow_end(float p_grow);
	float get_grow_end() const { return grow_end; }

	virtual float get_style_margin(Margin p_margin) const override;
	virtual Size2 get_center_size() const override { return Size2(); }
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	StyleBoxLine() {}
};

#endif // STYLE_BOX_H
