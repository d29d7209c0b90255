#ifndef BITMAP_FONT_H
#define BITMAP_FONT_H

#include "core/hash_map.h"
#include "core/map.h"
#include "core/pool_vector.h"
#include "scene/resources/font.h"
#include "scene/resources/texture.h"

// A font whose glyphs are rectangles cut from a list of textures, with a
// kerning table and an optional fallback font for missing characters.
class BitmapFont : public Font {
	QNCLASS(BitmapFont, Font);

public:
	struct Character {
		int texture_idx = 0;
		Rect2 rect;
		float align_y = 0;
		float align_x = 0;
		float advance = 0;
	};

	// Ordered by the second character, then the first (one 64-bit value
	// with the first character in its low half).
	struct KerningPairKey {
		uint32_t A = 0;
		uint32_t B = 0;
		uint64_t pair() const { return (uint64_t(B) << 32) | A; }
		bool operator<(const KerningPairKey &p_r) const { return pair() < p_r.pair(); }
	};

private:
	Vector<Ref<Texture>> textures;
	HashMap<CharType, Character> char_map;
	Map<KerningPairKey, int> kerning_map;
	float height = 1;
	float ascent = 0;
	bool distance_field_hint = false;
	Ref<BitmapFont> fallback;

	// The record a character stands for, or null; r_skip is set for the
	// trailing half of a surrogate pair, consumed by the character before.
	const Character *_find(CharType p_char, CharType p_next, bool &r_pair, bool &r_skip) const;
	bool _has_texture(const Character *p_c) const;

	void _set_chars(const PoolVector<int> &p_chars);
	PoolVector<int> _get_chars() const;
	void _set_kernings(const PoolVector<int> &p_kernings);
	PoolVector<int> _get_kernings() const;
	void _set_textures(const Array &p_textures);
	Array _get_textures() const;

	void _add_char_bind(int p_char, int p_texture_idx, const Rect2 &p_rect, const Vector2 &p_align, float p_advance);
	void _add_kerning_pair_bind(int p_A, int p_B, int p_kerning);
	int _get_kerning_pair_bind(int p_A, int p_B) const;

protected:
	static void _bind_methods();

public:
	virtual String get_base_extension() const override { return "font"; }

	void set_height(float p_height);
	virtual float get_height() const override { return height; }
	void set_ascent(float p_ascent);
	virtual float get_ascent() const override { return ascent; }
	virtual float get_descent() const override { return height - ascent; }

	void add_texture(const Ref<Texture> &p_texture);
	void add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align, float p_advance = -1);
	int get_character_count() const { return char_map.size(); }
	Vector<CharType> get_char_keys() const;
	Character get_character(CharType p_char) const;
	int get_texture_count() const { return textures.size(); }
	Ref<Texture> get_texture(int p_idx) const;

	void add_kerning_pair(CharType p_A, CharType p_B, int p_kerning);
	int get_kerning_pair(CharType p_A, CharType p_B) const;
	Vector<KerningPairKey> get_kerning_pair_keys() const;

	virtual Size2 get_char_size(CharType p_char, CharType p_next = 0) const override;
	virtual float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1), bool p_outline = false) const override;
	virtual RID get_char_texture(CharType p_char, CharType p_next, bool p_outline) const override;
	virtual Size2 get_char_texture_size(CharType p_char, CharType p_next, bool p_outline) const override;
	virtual Vector2 get_char_tx_offset(CharType p_char, CharType p_next, bool p_outline) const override;
	virtual Size2 get_char_tx_size(CharType p_char, CharType p_next, bool p_outline) const override;
	virtual Rect2 get_char_tx_uv_rect(CharType p_char, CharType p_next, bool p_outline) const override;

	void set_distance_field_hint(bool p_distance_field);
	virtual bool is_distance_field_hint() const override { return distance_field_hint; }

	void set_fallback(const Ref<BitmapFont> &p_fallback);
	Ref<BitmapFont> get_fallback() const { return fallback; }

	void clear();

	BitmapFont();
	~BitmapFont();
};

#endif // BITMAP_FONT_H
