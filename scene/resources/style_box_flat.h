#ifndef STYLE_BOX_FLAT_H
#define STYLE_BOX_FLAT_H

#include "scene/resources/style_box.h"
#include "scene/resources/style_box_expand_margin.h"

// A background from flat colours alone: a fill with a border per side, a
// radius per corner, an optional drop shadow and skew, and feathered edges.
// Everything is drawn as one indexed triangle list with a colour per vertex.
class StyleBoxFlat : public StyleBox {
	QNCLASS(StyleBoxFlat, StyleBox);

	Color bg_color = Color(0.6, 0.6, 0.6, 1.0);
	Color shadow_color = Color(0, 0, 0, 0.6);
	Color border_color = Color(0.8, 0.8, 0.8, 1.0);

	// Set and read as ints, held as floats.
	float border_width[4];
	StyleBoxExpandMargin expand_margin;
	float corner_radius[4];

	bool draw_center = true;
	bool blend_border = false;
	Vector2 skew;
	bool anti_aliased = true;

	int corner_detail = 8;
	int shadow_size = 0;
	Point2 shadow_offset;
	float aa_size = 0.625;

protected:
	static void _bind_methods();

public:
	void set_bg_color(const Color &p_color);
	Color get_bg_color() const { return bg_color; }
	void set_border_color(const Color &p_color);
	Color get_border_color() const { return border_color; }

	void set_border_width_all(int p_size);
	int get_border_width_min() const;
	void set_border_width(Margin p_margin, int p_width);
	int get_border_width(Margin p_margin) const;
	void set_border_blend(bool p_blend);
	bool get_border_blend() const { return blend_border; }

	void set_corner_radius_individual(int p_top_left, int p_top_right, int p_bottom_right, int p_bottom_left);
	void set_corner_radius_all(int p_radius);
	void set_corner_radius(Corner p_corner, int p_radius);
	int get_corner_radius(Corner p_corner) const;
	int get_corner_radius_min() const;

	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	void set_expand_margin_size_all(float p_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_expand_margin) const;

	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_skew(const Vector2 &p_skew);
	Vector2 get_skew() const { return skew; }

	void set_shadow_color(const Color &p_color);
	Color get_shadow_color() const { return shadow_color; }
	void set_shadow_size(int p_size);
	int get_shadow_size() const { return shadow_size; }
	void set_shadow_offset(const Point2 &p_offset);
	Point2 get_shadow_offset() const { return shadow_offset; }

	void set_anti_aliased(bool p_anti_aliased);
	bool is_anti_aliased() const { return anti_aliased; }
	void set_aa_size(float p_aa_size);
	float get_aa_size() const { return aa_size; }
	void set_corner_detail(int p_corner_detail);
	int get_corner_detail() const { return corner_detail; }

	virtual float get_style_margin(Margin p_margin) const override;
	virtual Size2 get_center_size() const override { return Size2(); }
	virtual Rect2 get_draw_rect(const Rect2 &p_rect) const override;
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	StyleBoxFlat();
};

#endif // STYLE_BOX_FLAT_H
