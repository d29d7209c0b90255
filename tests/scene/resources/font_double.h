#ifndef FONT_DOUBLE_H
#define FONT_DOUBLE_H

// A font whose metrics the test sets and which logs every character it is
// asked to draw: "<char><next> @x,y outline|body r,g,b,a". Concrete fonts
// (bitmap, dynamic) are not part of the font interface under test.

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "tests/core/test_utils.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

class TestFont : public Font {
	QNCLASS(TestFont, Font);

public:
	float height = 10;
	float advance = 10;
	bool outline = false;
	// Per-character advances (else `advance`) and per-pair kerning added to
	// the advance of the first character.
	std::map<CharType, float> advances;
	std::map<std::pair<CharType, CharType>, float> kerning;
	mutable std::vector<std::string> drawn;
	mutable int size_queries = 0;

	float advance_of(CharType p_char, CharType p_next) const {
		auto it = advances.find(p_char);
		float a = it == advances.end() ? advance : it->second;
		auto k = kerning.find({ p_char, p_next });
		return k == kerning.end() ? a : a + k->second;
	}

	virtual float get_height() const override { return height; }
	virtual float get_ascent() const override { return height * 0.75f; }
	virtual float get_descent() const override { return height * 0.25f; }
	virtual Size2 get_char_size(CharType p_char, CharType p_next = 0) const override {
		size_queries++;
		return Size2(advance_of(p_char, p_next), height);
	}
	virtual bool is_distance_field_hint() const override { return false; }
	virtual bool has_outline() const override { return outline; }
	virtual float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const override {
		std::ostringstream s;
		s << char(p_char) << (p_next ? char(p_next) : '0') << " @" << p_pos.x << "," << p_pos.y << " " << (p_outline ? "outline" : "body") << " "
		  << p_modulate.r << "," << p_modulate.g << "," << p_modulate.b << "," << p_modulate.a;
		drawn.push_back(s.str());
		return advance_of(p_char, p_next);
	}
	virtual RID get_char_texture(CharType, CharType, bool) const override { return RID(); }
	virtual Size2 get_char_texture_size(CharType, CharType, bool) const override { return Size2(); }
	virtual Vector2 get_char_tx_offset(CharType, CharType, bool) const override { return Vector2(); }
	virtual Size2 get_char_tx_size(CharType, CharType, bool) const override { return Size2(); }
	virtual Rect2 get_char_tx_uv_rect(CharType, CharType, bool) const override { return Rect2(); }

	std::vector<std::string> take() const {
		std::vector<std::string> out = drawn;
		drawn.clear();
		return out;
	}
};

inline void register_test_font() {
	if (!ClassDB::class_exists("TestFont")) {
		ClassDB::register_class<TestFont>();
	}
}

#endif // FONT_DOUBLE_H
