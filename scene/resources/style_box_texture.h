#ifndef STYLE_BOX_TEXTURE_H
#define STYLE_BOX_TEXTURE_H

#include "scene/resources/style_box.h"
#include "scene/resources/style_box_expand_margin.h"
#include "scene/resources/texture.h"

// A nine patch: a region of a texture split by four margins (in source
// pixels) into corners, edge strips and a centre that the server places,
// stretches or tiles into the target rectangle.
class StyleBoxTexture : public StyleBox {
	QNCLASS(StyleBoxTexture, StyleBox);

public:
	// Same values as the server's nine-patch axis modes; passed unchanged.
	enum AxisStretchMode : int {
		AXIS_STRETCH_MODE_STRETCH,
		AXIS_STRETCH_MODE_TILE,
		AXIS_STRETCH_MODE_TILE_FIT,
	};

private:
	StyleBoxExpandMargin expand_margin;
	float margin[4];
	Rect2 region_rect;
	Ref<Texture> texture;
	Ref<Texture> normal_map;
	bool draw_center = true;
	Color modulate = Color(1, 1, 1, 1);
	AxisStretchMode axis_h = AXIS_STRETCH_MODE_STRETCH;
	AxisStretchMode axis_v = AXIS_STRETCH_MODE_STRETCH;

protected:
	static void _bind_methods();

public:
	void set_texture(Ref<Texture> p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(Ref<Texture> p_normal_map);
	Ref<Texture> get_normal_map() const { return normal_map; }

	void set_margin_size(Margin p_margin, float p_size);
	float get_margin_size(Margin p_margin) const;
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	void set_expand_margin_size_all(float p_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_expand_margin) const;

	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }
	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }
	void set_h_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_h_axis_stretch_mode() const { return axis_h; }
	void set_v_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_v_axis_stretch_mode() const { return axis_v; }

	virtual float get_style_margin(Margin p_margin) const override;
	virtual Size2 get_center_size() const override;
	virtual Rect2 get_draw_rect(const Rect2 &p_rect) const override;
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	StyleBoxTexture();
	~StyleBoxTexture();
};

VARIANT_ENUM_CAST(StyleBoxTexture::AxisStretchMode)

#endif // STYLE_BOX_TEXTURE_H
