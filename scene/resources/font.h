#ifndef FONT_H
#define FONT_H

#include "core/color.h"
#include "core/dictionary.h"
#include "core/math/math_defs.h"
#include "core/math/rect2.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/type_info.h"

// The interface through which text is measured and drawn. Concrete fonts
// answer per character; the string operations are built on those answers.
// The pen sits on the baseline: `draw` and `draw_char` take the left end of
// the baseline of the first character.
class Font : public Resource {
	QNCLASS(Font, Resource);

protected:
	static void _bind_methods();

	// Scripts pass characters as integers.
	Size2 _get_char_size(int p_char, int p_next) const { return get_char_size(p_char, p_next); }
	float _draw_char(RID p_canvas_item, const Point2 &p_pos, int p_char, int p_next, const Color &p_modulate, bool p_outline) const { return draw_char(p_canvas_item, p_pos, p_char, p_next, p_modulate, p_outline); }
	RID _get_char_texture(int p_char, int p_next, bool p_outline) const { return get_char_texture(p_char, p_next, p_outline); }
	Size2 _get_char_texture_size(int p_char, int p_next, bool p_outline) const { return get_char_texture_size(p_char, p_next, p_outline); }
	Vector2 _get_char_tx_offset(int p_char, int p_next, bool p_outline) const { return get_char_tx_offset(p_char, p_next, p_outline); }
	Size2 _get_char_tx_size(int p_char, int p_next, bool p_outline) const { return get_char_tx_size(p_char, p_next, p_outline); }
	Rect2 _get_char_tx_uv_rect(int p_char, int p_next, bool p_outline) const { return get_char_tx_uv_rect(p_char, p_next, p_outline); }
	Dictionary _get_char_contours(int p_char, int p_next) const { return get_char_contours(p_char, p_next); }

public:
	enum ContourPointTag : int {
		CONTOUR_CURVE_TAG_ON = 0x01,
		CONTOUR_CURVE_TAG_OFF_CONIC = 0x00,
		CONTOUR_CURVE_TAG_OFF_CUBIC = 0x02
	};

	virtual float get_height() const = 0;
	virtual float get_ascent() const = 0;
	virtual float get_descent() const = 0;
	// x: the advance, kerning with p_next included; y: the glyph's height.
	virtual Size2 get_char_size(CharType p_char, CharType p_next = 0) const = 0;
	virtual bool is_distance_field_hint() const = 0;
	virtual bool has_outline() const { return false; }
	// Draws the outline layer instead of the body when p_outline is true;
	// returns the advance whether or not anything was drawn.
	virtual float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const = 0;
	virtual RID get_char_texture(CharType p_char, CharType p_next, bool p_outline) const = 0;
	virtual Size2 get_char_texture_size(CharType p_char, CharType p_next, bool p_outline) const = 0;
	virtual Vector2 get_char_tx_offset(CharType p_char, CharType p_next, bool p_outline) const = 0;
	virtual Size2 get_char_tx_size(CharType p_char, CharType p_next, bool p_outline) const = 0;
	virtual Rect2 get_char_tx_uv_rect(CharType p_char, CharType p_next, bool p_outline) const = 0;
	virtual Dictionary get_char_contours(CharType p_char, CharType p_next = 0) const { return Dictionary(); }

	// A single line; a negative p_clip_w draws it whole.
	void draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1), int p_clip_w = -1, const Color &p_outline_modulate = Color(1, 1, 1)) const;
	void draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate = Color(1, 1, 1), const Color &p_outline_modulate = Color(1, 1, 1)) const;

	Size2 get_string_size(const String &p_string) const;
	// The requested width and the height of the text wrapped at spaces.
	Size2 get_wordwrap_string_size(const String &p_string, float p_width) const;

	void update_changes();

	Font() {}
};

VARIANT_ENUM_CAST(Font::ContourPointTag)

#endif // FONT_H
