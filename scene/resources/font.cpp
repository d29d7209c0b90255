#include "scene/resources/font.h"

#include "core/class_db.h"

#include <cmath>

void Font::draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w, const Color &p_outline_modulate) const {
	const int length = p_text.length();
	const CharType *chars = p_text.c_str();

	// With an outline, the first pass draws the outline layer and a second
	// pass draws the bodies over it, clipped the same way.
	const bool with_outline = has_outline();
	float ofs = 0;
	int drawn = 0;
	for (int i = 0; i < length; i++) {
		if (p_clip_w >= 0) {
			// Measured without kerning; a character that exactly reaches
			// the clip width is still drawn.
			const int width = int(get_char_size(chars[i], 0).width);
			if (ofs + width > p_clip_w) {
				break;
			}
		}
		ofs += draw_char(p_canvas_item, p_pos + Point2(ofs, 0), chars[i], chars[i + 1], with_outline ? p_outline_modulate : p_modulate, with_outline);
		drawn++;
	}

	if (has_outline() && drawn > 0) {
		ofs = 0;
		for (int i = 0; i < drawn; i++) {
			ofs += draw_char(p_canvas_item, p_pos + Point2(ofs, 0), chars[i], chars[i + 1], p_modulate, false);
		}
	}
}

void Font::draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate, const Color &p_outline_modulate) const {
	const float length = get_string_size(p_text).width;
	if (length >= p_width) {
		draw(p_canvas_item, p_pos, p_text, p_modulate, int(p_width), p_outline_modulate);
		return;
	}

	float ofs = 0;
	switch (p_align) {
		case HALIGN_LEFT: {
			ofs = 0;
		} break;
		case HALIGN_CENTER: {
			ofs = std::floor((p_width - length) * 0.5);
		} break;
		case HALIGN_RIGHT: {
			ofs = p_width - length;
		} break;
		default: {
			ERR_PRINT("Unknown halignment type");
		} break;
	}
	draw(p_canvas_item, p_pos + Point2(ofs, 0), p_text, p_modulate, int(p_width), p_outline_modulate);
}

Size2 Font::get_string_size(const String &p_string) const {
	const int length = p_string.length();
	const CharType *chars = p_string.c_str();
	float width = 0;
	// The string's terminating zero is the character after the last.
	for (int i = 0; i < length; i++) {
		width += get_char_size(chars[i], chars[i + 1]).width;
	}
	return Size2(width, get_height());
}

Size2 Font::get_wordwrap_string_size(const String &p_string, float p_width) const {
	ERR_FAIL_COND_V(p_width <= 0, Vector2(0, get_height()));

	if (p_string.empty()) {
		return Size2(p_width, get_height());
	}

	const float space_width = get_char_size(' ', 0).width;
	const Vector<String> lines = p_string.split("\n");
	float height = 0;
	for (int i = 0; i < lines.size(); i++) {
		height += get_height();
		const Vector<String> words = lines[i].split(" ");
		float line_width = 0;
		for (int j = 0; j < words.size(); j++) {
			const float word_width = get_string_size(words[j]).width;
			line_width += word_width;
			if (line_width > p_width) {
				// The word starts the next line.
				height += get_height();
				line_width = word_width;
			} else {
				line_width += space_width;
			}
		}
	}
	return Size2(p_width, height);
}

void Font::update_changes() {
	emit_changed();
}

void Font::_bind_methods() {
	ClassDB::bind_method(D_METHOD("draw", "canvas_item", "position", "string", "modulate", "clip_w", "outline_modulate"), &Font::draw, DEFVAL(Color(1, 1, 1)), DEFVAL(-1), DEFVAL(Color(1, 1, 1)));
	ClassDB::bind_method(D_METHOD("get_ascent"), &Font::get_ascent);
	ClassDB::bind_method(D_METHOD("get_descent"), &Font::get_descent);
	ClassDB::bind_method(D_METHOD("get_height"), &Font::get_height);
	ClassDB::bind_method(D_METHOD("is_distance_field_hint"), &Font::is_distance_field_hint);
	ClassDB::bind_method(D_METHOD("get_char_size", "char", "next"), &Font::_get_char_size, DEFVAL(0));
	ClassDB::bind_method(D_METHOD("get_string_size", "string"), &Font::get_string_size);
	ClassDB::bind_method(D_METHOD("get_wordwrap_string_size", "string", "width"), &Font::get_wordwrap_string_size);
	ClassDB::bind_method(D_METHOD("has_outline"), &Font::has_outline);
	ClassDB::bind_method(D_METHOD("draw_char", "canvas_item", "position", "char", "next", "modulate", "outline"), &Font::_draw_char, DEFVAL(-1), DEFVAL(Color(1, 1, 1)), DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_char_texture", "char", "next", "outline"), &Font::_get_char_texture, DEFVAL(0), DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_char_texture_size", "char", "next", "outline"), &Font::_get_char_texture_size, DEFVAL(0), DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_char_tx_offset", "char", "next", "outline"), &Font::_get_char_tx_offset, DEFVAL(0), DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_char_tx_size", "char", "next", "outline"), &Font::_get_char_tx_size, DEFVAL(0), DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_char_tx_uv_rect", "char", "next", "outline"), &Font::_get_char_tx_uv_rect, DEFVAL(0), DEFVAL(false));
	ClassDB::bind_method(D_METHOD("update_changes"), &Font::update_changes);
	ClassDB::bind_method(D_METHOD("get_char_contours", "char", "next"), &Font::_get_char_contours, DEFVAL(0));

	BIND_ENUM_CONSTANT(CONTOUR_CURVE_TAG_ON);
	BIND_ENUM_CONSTANT(CONTOUR_CURVE_TAG_OFF_CONIC);
	BIND_ENUM_CONSTANT(CONTOUR_CURVE_TAG_OFF_CUBIC);
}
