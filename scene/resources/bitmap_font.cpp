#include "scene/resources/bitmap_font.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

#include <climits>

BitmapFont::BitmapFont() {
	clear();
}

BitmapFont::~BitmapFont() {
	clear();
}

void BitmapFont::clear() {
	height = 1;
	ascent = 0;
	char_map.clear();
	textures.clear();
	kerning_map.clear();
	distance_field_hint = false;
}

void BitmapFont::set_height(float p_height) {
	height = p_height;
}

void BitmapFont::set_ascent(float p_ascent) {
	ascent = p_ascent;
}

void BitmapFont::set_distance_field_hint(bool p_distance_field) {
	distance_field_hint = p_distance_field;
	emit_changed();
}

void BitmapFont::add_texture(const Ref<Texture> &p_texture) {
	ERR_FAIL_COND_MSG(p_texture.is_null(), "It's not a reference to a valid Texture object.");
	textures.push_back(p_texture);
}

Ref<Texture> BitmapFont::get_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, textures.size(), Ref<Texture>());
	return textures[p_idx];
}

void BitmapFont::add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align, float p_advance) {
	if (p_advance < 0) {
		p_advance = p_rect.size.width;
	}
	Character c;
	c.rect = p_rect;
	c.texture_idx = p_texture_idx;
	c.align_x = p_align.x;
	c.align_y = p_align.y;
	c.advance = p_advance;
	char_map[p_char] = c;
}

Vector<CharType> BitmapFont::get_char_keys() const {
	Vector<CharType> keys;
	for (const CharType *ct = char_map.next(nullptr); ct; ct = char_map.next(ct)) {
		keys.push_back(*ct);
	}
	return keys;
}

BitmapFont::Character BitmapFont::get_character(CharType p_char) const {
	const Character *c = char_map.getptr(p_char);
	if (!c) {
		ERR_FAIL_V(Character());
	}
	return *c;
}

void BitmapFont::add_kerning_pair(CharType p_A, CharType p_B, int p_kerning) {
	KerningPairKey kpk;
	kpk.A = p_A;
	kpk.B = p_B;
	if (p_kerning == 0 && kerning_map.has(kpk)) {
		kerning_map.erase(kpk);
	} else {
		kerning_map[kpk] = p_kerning;
	}
}

int BitmapFont::get_kerning_pair(CharType p_A, CharType p_B) const {
	KerningPairKey kpk;
	kpk.A = p_A;
	kpk.B = p_B;
	const Map<KerningPairKey, int>::Element *E = kerning_map.find(kpk);
	return E ? E->get() : 0;
}

Vector<BitmapFont::KerningPairKey> BitmapFont::get_kerning_pair_keys() const {
	Vector<KerningPairKey> keys;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next()) {
		keys.push_back(E->key());
	}
	return keys;
}

void BitmapFont::set_fallback(const Ref<BitmapFont> &p_fallback) {
	// A font in its own fallback chain would send lookups round for ever.
	for (const BitmapFont *fallback_child = p_fallback.ptr(); fallback_child; fallback_child = fallback_child->fallback.ptr()) {
		ERR_FAIL_COND_MSG(fallback_child == this, "Can't set as fallback one of its parents to prevent "
		                                          "crashes due to recursive loop.");
	}
	fallback = p_fallback;
}

// --- Per-character answers ---

const BitmapFont::Character *BitmapFont::_find(CharType p_char, CharType p_next, bool &r_pair, bool &r_skip) const {
	const uint32_t ch = uint32_t(p_char);
	const uint32_t next = uint32_t(p_next);
	r_pair = false;
	r_skip = false;
	uint32_t code = ch;
	if ((ch & 0xfffffc00) == 0xd800 && (next & 0xfffffc00) == 0xdc00) {
		code = (ch << 10) + next - 0x35fdc00;
		r_pair = true;
	} else if ((ch & 0xfffffc00) == 0xdc00) {
		r_skip = true;
		return nullptr;
	}
	return char_map.getptr(CharType(code));
}

Size2 BitmapFont::get_char_size(CharType p_char, CharType p_next) const {
	bool pair;
	bool skip;
	const Character *c = _find(p_char, p_next, pair, skip);
	if (!c) {
		if (!skip && fallback.is_valid()) {
			return fallback->get_char_size(p_char, p_next);
		}
		return Size2();
	}
	Size2 ret(c->advance, c->rect.size.y);
	if (!pair && p_next) {
		KerningPairKey kpk;
		kpk.A = p_char;
		kpk.B = p_next;
		const Map<KerningPairKey, int>::Element *E = kerning_map.find(kpk);
		if (E) {
			ret.width -= E->get();
		}
	}
	return ret;
}

// Each texture answer: the fallback's for a missing character, nothing for
// the second half of a surrogate pair or a record outside the texture list,
// else p_answer of the record (unless it has no glyph or the outline is
// asked for).
#define BITMAP_FONT_TEXTURE_ANSWER(m_method, m_zero, m_answer)                         \
	bool pair;                                                                         \
	bool skip;                                                                         \
	const Character *c = _find(p_char, p_next, pair, skip);                            \
	if (!c) {                                                                          \
		if (!skip && fallback.is_valid()) {                                            \
			return fallback->m_method(p_char, p_next, p_outline);                      \
		}                                                                              \
		return m_zero;                                                                 \
	}                                                                                  \
	ERR_FAIL_COND_V(c->texture_idx < -1 || c->texture_idx >= textures.size(), m_zero); \
	if (p_outline || c->texture_idx == -1) {                                           \
		return m_zero;                                                                 \
	}                                                                                  \
	return m_answer;

RID BitmapFont::get_char_texture(CharType p_char, CharType p_next, bool p_outline) const {
	BITMAP_FONT_TEXTURE_ANSWER(get_char_texture, RID(), textures[c->texture_idx]->get_rid());
}

Size2 BitmapFont::get_char_texture_size(CharType p_char, CharType p_next, bool p_outline) const {
	BITMAP_FONT_TEXTURE_ANSWER(get_char_texture_size, Size2(), textures[c->texture_idx]->get_size());
}

Vector2 BitmapFont::get_char_tx_offset(CharType p_char, CharType p_next, bool p_outline) const {
	BITMAP_FONT_TEXTURE_ANSWER(get_char_tx_offset, Vector2(), Vector2(c->align_x, c->align_y - ascent));
}

Size2 BitmapFont::get_char_tx_size(CharType p_char, CharType p_next, bool p_outline) const {
	BITMAP_FONT_TEXTURE_ANSWER(get_char_tx_size, Size2(), c->rect.size);
}

Rect2 BitmapFont::get_char_tx_uv_rect(CharType p_char, CharType p_next, bool p_outline) const {
	BITMAP_FONT_TEXTURE_ANSWER(get_char_tx_uv_rect, Rect2(), c->rect);
}

#undef BITMAP_FONT_TEXTURE_ANSWER

float BitmapFont::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate, bool p_outline) const {
	bool pair;
	bool skip;
	const Character *c = _find(p_char, p_next, pair, skip);
	if (!c) {
		if (!skip && fallback.is_valid()) {
			return fallback->draw_char(p_canvas_item, p_pos, p_char, p_next, p_modulate, p_outline);
		}
		return 0;
	}
	ERR_FAIL_COND_V(c->texture_idx < -1 || c->texture_idx >= textures.size(), 0);
	if (!p_outline && c->texture_idx != -1) {
		const Point2 cpos(p_pos.x + c->align_x, p_pos.y - ascent + c->align_y);
		VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(cpos, c->rect.size), textures[c->texture_idx]->get_rid(), c->rect, p_modulate, false, RID(), false);
	}
	return get_char_size(p_char, p_next).width;
}

// --- Stored form ---

// Whole pixels, truncated toward zero; NaN and values past the int range
// are pinned rather than overflowing the conversion.
static int _pixels(float p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	return int(CLAMP(double(p_value), double(INT_MIN), double(INT_MAX)));
}

void BitmapFont::_set_chars(const PoolVector<int> &p_chars) {
	const int len = p_chars.size();
	ERR_FAIL_COND(len % 9);
	PoolVector<int>::Read r = p_chars.read();
	for (int i = 0; i < len; i += 9) {
		const int *d = &r[i];
		add_char(d[0], d[1], Rect2(d[2], d[3], d[4], d[5]), Size2(d[6], d[7]), d[8]);
	}
}

PoolVector<int> BitmapFont::_get_chars() const {
	PoolVector<int> chars;
	for (const CharType *key = char_map.next(nullptr); key; key = char_map.next(key)) {
		const Character &c = *char_map.getptr(*key);
		const int row[9] = { int(*key), c.texture_idx, _pixels(c.rect.position.x), _pixels(c.rect.position.y), _pixels(c.rect.size.x), _pixels(c.rect.size.y), _pixels(c.align_x), _pixels(c.align_y), _pixels(c.advance) };
		for (int i = 0; i < 9; i++) {
			chars.push_back(row[i]);
		}
	}
	return chars;
}

void BitmapFont::_set_kernings(const PoolVector<int> &p_kernings) {
	const int len = p_kernings.size();
	ERR_FAIL_COND(len % 3);
	PoolVector<int>::Read r = p_kernings.read();
	for (int i = 0; i < len; i += 3) {
		add_kerning_pair(r[i], r[i + 1], r[i + 2]);
	}
}

PoolVector<int> BitmapFont::_get_kernings() const {
	PoolVector<int> kernings;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next()) {
		kernings.push_back(int(E->key().A));
		kernings.push_back(int(E->key().B));
		kernings.push_back(E->get());
	}
	return kernings;
}

void BitmapFont::_set_textures(const Array &p_textures) {
	textures.clear();
	for (int i = 0; i < p_textures.size(); i++) {
		Ref<Texture> tex = RefPtr(p_textures[i]);
		ERR_CONTINUE(!tex.is_valid());
		add_texture(tex);
	}
}

Array BitmapFont::_get_textures() const {
	Array rtextures;
	for (int i = 0; i < textures.size(); i++) {
		rtextures.push_back(RefPtr(textures[i]));
	}
	return rtextures;
}

// Scripts pass characters as integers.
void BitmapFont::_add_char_bind(int p_char, int p_texture_idx, const Rect2 &p_rect, const Vector2 &p_align, float p_advance) {
	add_char(p_char, p_texture_idx, p_rect, p_align, p_advance);
}

void BitmapFont::_add_kerning_pair_bind(int p_A, int p_B, int p_kerning) {
	add_kerning_pair(p_A, p_B, p_kerning);
}

int BitmapFont::_get_kerning_pair_bind(int p_A, int p_B) const {
	return get_kerning_pair(p_A, p_B);
}

void BitmapFont::_bind_methods() {
	// Stand-in until BMFont loader: "create_from_fnt" (path), the first method
	// bound here.
	ClassDB::bind_method(D_METHOD("set_height", "px"), &BitmapFont::set_height);
	ClassDB::bind_method(D_METHOD("set_ascent", "px"), &BitmapFont::set_ascent);
	ClassDB::bind_method(D_METHOD("add_kerning_pair", "char_a", "char_b", "kerning"), &BitmapFont::_add_kerning_pair_bind);
	ClassDB::bind_method(D_METHOD("get_kerning_pair", "char_a", "char_b"), &BitmapFont::_get_kerning_pair_bind);
	ClassDB::bind_method(D_METHOD("add_texture", "texture"), &BitmapFont::add_texture);
	ClassDB::bind_method(D_METHOD("add_char", "character", "texture", "rect", "align", "advance"), &BitmapFont::_add_char_bind, DEFVAL(Point2()), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("get_texture_count"), &BitmapFont::get_texture_count);
	ClassDB::bind_method(D_METHOD("get_texture", "idx"), &BitmapFont::get_texture);
	ClassDB::bind_method(D_METHOD("set_distance_field_hint", "enable"), &BitmapFont::set_distance_field_hint);
	ClassDB::bind_method(D_METHOD("clear"), &BitmapFont::clear);
	ClassDB::bind_method(D_METHOD("_set_chars"), &BitmapFont::_set_chars);
	ClassDB::bind_method(D_METHOD("_get_chars"), &BitmapFont::_get_chars);
	ClassDB::bind_method(D_METHOD("_set_kernings"), &BitmapFont::_set_kernings);
	ClassDB::bind_method(D_METHOD("_get_kernings"), &BitmapFont::_get_kernings);
	ClassDB::bind_method(D_METHOD("_set_textures"), &BitmapFont::_set_textures);
	ClassDB::bind_method(D_METHOD("_get_textures"), &BitmapFont::_get_textures);
	ClassDB::bind_method(D_METHOD("set_fallback", "fallback"), &BitmapFont::set_fallback);
	ClassDB::bind_method(D_METHOD("get_fallback"), &BitmapFont::get_fallback);

	const int stored = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL_USE;
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "textures", PROPERTY_HINT_NONE, "", stored), "_set_textures", "_get_textures");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "chars", PROPERTY_HINT_NONE, "", stored), "_set_chars", "_get_chars");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "kernings", PROPERTY_HINT_NONE, "", stored), "_set_kernings", "_get_kernings");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "1,1024,1"), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "ascent", PROPERTY_HINT_RANGE, "0,1024,1"), "set_ascent", "get_ascent");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "distance_field"), "set_distance_field_hint", "is_distance_field_hint");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "fallback", PROPERTY_HINT_RESOURCE_TYPE, "BitmapFont"), "set_fallback", "get_fallback");
}
