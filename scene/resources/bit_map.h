#ifndef BIT_MAP_H
#define BIT_MAP_H

#include "core/image.h"
#include "core/math/rect2.h"
#include "core/resource.h"
#include "core/vector.h"

// A mask of one bit per pixel, packed row-major without row padding, the
// least significant bit of each byte first. Built from an image's alpha or
// bit by bit; the image textures keep one as their opacity cache.
class BitMap : public Resource {
	QNCLASS(BitMap, Resource);

	Vector<uint8_t> bits;
	int width = 0;
	int height = 0;

	// The bit of an in-range pixel.
	bool _bit(int p_x, int p_y) const {
		const int64_t i = int64_t(p_y) * width + p_x;
		return (bits[int(i >> 3)] >> (i & 7)) & 1;
	}
	void _put_bit(uint8_t *p_bits, int p_x, int p_y, bool p_bit) {
		const int64_t i = int64_t(p_y) * width + p_x;
		const uint8_t mask = uint8_t(1u << (i & 7));
		if (p_bit) {
			p_bits[i >> 3] |= mask;
		} else {
			p_bits[i >> 3] &= uint8_t(~mask);
		}
	}
	Rect2i _clip(const Rect2 &p_rect) const;

protected:
	static void _bind_methods();

public:
	void create(const Size2 &p_size);
	void create_from_image_alpha(const Ref<Image> &p_image, float p_threshold = 0.1);

	void set_bit(const Point2 &p_pos, bool p_value);
	bool get_bit(const Point2 &p_pos) const;
	void set_bit_rect(const Rect2 &p_rect, bool p_value);
	int get_true_bit_count() const;

	Size2 get_size() const;
	void resize(const Size2 &p_new_size);

	void _set_data(const Dictionary &p_d);
	Dictionary _get_data() const;

	void grow_mask(int p_pixels, const Rect2 &p_rect);
	void shrink_mask(int p_pixels, const Rect2 &p_rect);
	void blit(const Vector2 &p_pos, const Ref<BitMap> &p_bitmap);
	Ref<Image> convert_to_image() const;

	BitMap() {}
};

#endif // BIT_MAP_H
