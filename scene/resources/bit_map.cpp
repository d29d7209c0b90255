#include "scene/resources/bit_map.h"

#include "core/class_db.h"

#include <climits>
#include <cmath>

// A coordinate as a pixel index. Values far outside any bitmap (and NaN)
// become -1 or a large index, so that the range checks refuse them instead
// of the conversion overflowing.
static int64_t _pixel_index(double p_value) {
	if (!(p_value > -1.0)) {
		return -1;
	}
	if (p_value > double(INT_MAX)) {
		return int64_t(INT_MAX) + 1;
	}
	return int64_t(p_value);
}

Rect2i BitMap::_clip(const Rect2 &p_rect) const {
	// Components beyond the int range cannot name a pixel; they are pinned
	// to it before the truncation.
	const double lo = -double(INT_MAX), hi = double(INT_MAX);
	Rect2i r(int(CLAMP(double(p_rect.position.x), lo, hi)), int(CLAMP(double(p_rect.position.y), lo, hi)), int(CLAMP(double(p_rect.size.x), lo, hi)), int(CLAMP(double(p_rect.size.y), lo, hi)));
	return r.clip(Rect2i(0, 0, width, height));
}

void BitMap::create(const Size2 &p_size) {
	ERR_FAIL_COND(p_size.width < 1);
	ERR_FAIL_COND(p_size.height < 1);
	// The byte count must fit the array's int size.
	ERR_FAIL_COND_MSG(double(p_size.width) * double(p_size.height) > double(INT_MAX) * 8.0, "Bitmap size too large.");
	width = int(p_size.width);
	height = int(p_size.height);
	bits.resize(int((int64_t(width) * height - 1) / 8 + 1));
	memset(bits.ptrw(), 0, bits.size());
}

void BitMap::create_from_image_alpha(const Ref<Image> &p_image, float p_threshold) {
	ERR_FAIL_COND(p_image.is_null() || p_image->empty());
	Ref<Image> img = p_image->duplicate();
	img->convert(Image::FORMAT_LA8);
	ERR_FAIL_COND(img->get_format() != Image::FORMAT_LA8);

	create(Size2(img->get_width(), img->get_height()));
	if (width == 0) {
		return;
	}

	PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint8_t *w = bits.ptrw();
	const double threshold = p_threshold;
	const int64_t count = int64_t(width) * height;
	for (int64_t i = 0; i < count; i++) {
		if (r[int(i * 2 + 1)] / 255.0 > threshold) {
			w[i >> 3] |= uint8_t(1u << (i & 7));
		}
	}
}

void BitMap::set_bit(const Point2 &p_pos, bool p_value) {
	const int64_t x = _pixel_index(std::trunc(double(p_pos.x)));
	const int64_t y = _pixel_index(std::trunc(double(p_pos.y)));
	ERR_FAIL_INDEX(x, width);
	ERR_FAIL_INDEX(y, height);
	_put_bit(bits.ptrw(), int(x), int(y), p_value);
}

bool BitMap::get_bit(const Point2 &p_pos) const {
	// Rounded to the nearest pixel, ties to even, where set_bit truncates.
	const int64_t x = _pixel_index(std::nearbyint(double(p_pos.x)));
	const int64_t y = _pixel_index(std::nearbyint(double(p_pos.y)));
	ERR_FAIL_INDEX_V(x, width, false);
	ERR_FAIL_INDEX_V(y, height, false);
	return _bit(int(x), int(y));
}

void BitMap::set_bit_rect(const Rect2 &p_rect, bool p_value) {
	const Rect2i r = _clip(p_rect);
	if (r.size.x < 1 || r.size.y < 1) {
		return;
	}
	uint8_t *w = bits.ptrw();
	for (int y = r.position.y; y < r.position.y + r.size.y; y++) {
		for (int x = r.position.x; x < r.position.x + r.size.x; x++) {
			_put_bit(w, x, y, p_value);
		}
	}
}

int BitMap::get_true_bit_count() const {
	int count = 0;
	const uint8_t *d = bits.ptr();
	for (int i = 0; i < bits.size(); i++) {
		const uint8_t b = d[i];
		count += (b & 1) + ((b >> 1) & 1) + ((b >> 2) & 1) + ((b >> 3) & 1) + ((b >> 4) & 1) + ((b >> 5) & 1) + ((b >> 6) & 1) + (b >> 7);
	}
	return count;
}

Size2 BitMap::get_size() const {
	return Size2(width, height);
}

void BitMap::resize(const Size2 &p_new_size) {
	Ref<BitMap> new_bitmap;
	new_bitmap.instance();
	new_bitmap->create(p_new_size);
	const int lw = MIN(width, new_bitmap->width);
	const int lh = MIN(height, new_bitmap->height);
	uint8_t *w = new_bitmap->bits.ptrw();
	for (int x = 0; x < lw; x++) {
		for (int y = 0; y < lh; y++) {
			new_bitmap->_put_bit(w, x, y, _bit(x, y));
		}
	}
	width = new_bitmap->width;
	height = new_bitmap->height;
	bits = new_bitmap->bits;
}

void BitMap::_set_data(const Dictionary &p_d) {
	ERR_FAIL_COND(!p_d.has("size"));
	ERR_FAIL_COND(!p_d.has("data"));
	const PoolVector<uint8_t> data = p_d["data"];
	const Size2 size = p_d["size"];
	if (size.width < 1 || size.height < 1 || double(size.width) * double(size.height) > double(INT_MAX) * 8.0) {
		create(size); // Refused, with its message; nothing changes.
		return;
	}
	// A record whose bytes do not match its size would let the bit
	// operations read and write past the array: it is refused whole.
	const int64_t expected = (int64_t(size.width) * int64_t(size.height) - 1) / 8 + 1;
	ERR_FAIL_COND_MSG(data.size() != expected, "Bitmap data size does not match its size.");
	create(size);
	PoolVector<uint8_t>::Read r = data.read();
	memcpy(bits.ptrw(), r.ptr(), data.size());
}

Dictionary BitMap::_get_data() const {
	Dictionary d;
	d["size"] = get_size();
	PoolVector<uint8_t> data;
	data.resize(bits.size());
	if (bits.size()) {
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), bits.ptr(), bits.size());
	}
	d["data"] = data;
	return d;
}

void BitMap::grow_mask(int p_pixels, const Rect2 &p_rect) {
	if (p_pixels == 0) {
		return;
	}
	const bool bit_value = p_pixels > 0;
	const int64_t r = bit_value ? int64_t(p_pixels) : -int64_t(p_pixels);

	const Rect2i clip = _clip(p_rect);

	// The mask as it was: every test below reads the snapshot, which shares
	// the bytes until the first write.
	Ref<BitMap> copy;
	copy.instance();
	copy->create(get_size());
	if (copy->width == 0) {
		return;
	}
	copy->bits = bits;

	for (int i = clip.position.y; i < clip.position.y + clip.size.y; i++) {
		for (int j = clip.position.x; j < clip.position.x + clip.size.x; j++) {
			if (_bit(j, i) == bit_value) {
				continue;
			}
			bool found = false;
			for (int64_t y = i - r; y <= i + r; y++) {
				for (int64_t x = j - r; x <= j + r; x++) {
					const bool outside = x < p_rect.position.x || x >= p_rect.position.x + p_rect.size.x || y < p_rect.position.y || y >= p_rect.position.y + p_rect.size.y;
					if (outside && bit_value) {
						continue;
					}
					const float d = float(double(Point2(j, i).distance_to(Point2(x, y))) - 0.00001);
					if (d > r) {
						continue;
					}
					if (outside || copy->get_bit(Point2(x, y)) == bit_value) {
						found = true;
						break;
					}
				}
				if (found) {
					break;
				}
			}
			if (found) {
				_put_bit(bits.ptrw(), j, i, bit_value);
			}
		}
	}
}

void BitMap::shrink_mask(int p_pixels, const Rect2 &p_rect) {
	grow_mask(-p_pixels, p_rect);
}

void BitMap::blit(const Vector2 &p_pos, const Ref<BitMap> &p_bitmap) {
	ERR_FAIL_COND(p_bitmap.is_null());
	const int64_t x = _pixel_index(std::trunc(double(p_pos.x)));
	const int64_t y = _pixel_index(std::trunc(double(p_pos.y)));
	const int w = p_bitmap->width;
	const int h = p_bitmap->height;
	for (int i = 0; i < w; i++) {
		for (int j = 0; j < h; j++) {
			const int64_t px = x + i;
			const int64_t py = y + j;
			if (px < 0 || px >= width || py < 0 || py >= height) {
				continue;
			}
			if (p_bitmap->_bit(i, j)) {
				_put_bit(bits.ptrw(), int(px), int(py), true);
			}
		}
	}
}

Ref<Image> BitMap::convert_to_image() const {
	Ref<Image> image;
	image.instance();
	image->create(width, height, false, Image::FORMAT_L8);
	image->lock();
	for (int i = 0; i < width; i++) {
		for (int j = 0; j < height; j++) {
			image->set_pixel(i, j, _bit(i, j) ? Color(1, 1, 1) : Color(0, 0, 0));
		}
	}
	image->unlock();
	return image;
}

void BitMap::_bind_methods() {
	ClassDB::bind_method(D_METHOD("create", "size"), &BitMap::create);
	ClassDB::bind_method(D_METHOD("create_from_image_alpha", "image", "threshold"), &BitMap::create_from_image_alpha, DEFVAL(0.1));
	ClassDB::bind_method(D_METHOD("set_bit", "position", "bit"), &BitMap::set_bit);
	ClassDB::bind_method(D_METHOD("get_bit", "position"), &BitMap::get_bit);
	ClassDB::bind_method(D_METHOD("set_bit_rect", "rect", "bit"), &BitMap::set_bit_rect);
	ClassDB::bind_method(D_METHOD("get_true_bit_count"), &BitMap::get_true_bit_count);
	ClassDB::bind_method(D_METHOD("get_size"), &BitMap::get_size);
	ClassDB::bind_method(D_METHOD("resize", "new_size"), &BitMap::resize);
	ClassDB::bind_method(D_METHOD("_set_data"), &BitMap::_set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &BitMap::_get_data);
	ClassDB::bind_method(D_METHOD("grow_mask", "pixels", "rect"), &BitMap::grow_mask);
	ClassDB::bind_method(D_METHOD("convert_to_image"), &BitMap::convert_to_image);
	// Stand-in until bitmap polygon extraction layer: "opaque_to_polygons"
	// ("rect", "epsilon" default 2.0), with clip_opaque_to_polygons and
	// _march_square.

	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL_USE), "_set_data", "_get_data");
}
