#include "core/image.h"

#include "core/hq2x.h"
#include "core/image_internal.h"

#include <climits>

// --- Crop, flip and pixel-art enlargement ---

void Image::crop_from_point(int p_x, int p_y, int p_width, int p_height) {
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot crop in compressed or custom image formats.");
	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot modify image when it is locked.");
	ERR_FAIL_COND_MSG(p_x < 0, "Start x position cannot be smaller than 0.");
	ERR_FAIL_COND_MSG(p_y < 0, "Start y position cannot be smaller than 0.");
	ERR_FAIL_COND_MSG(p_width <= 0, "Width of image must be greater than 0.");
	ERR_FAIL_COND_MSG(p_height <= 0, "Height of image must be greater than 0.");
	// In 64 bits: the sum of two large ints must not wrap past the check.
	ERR_FAIL_COND_MSG(int64_t(p_x) + p_width > MAX_WIDTH, "End x position cannot be greater than " + itos(MAX_WIDTH) + ".");
	ERR_FAIL_COND_MSG(int64_t(p_y) + p_height > MAX_HEIGHT, "End y position cannot be greater than " + itos(MAX_HEIGHT) + ".");

	if (p_x == 0 && p_y == 0 && p_width == width && p_height == height) {
		return;
	}

	const bool gen_mipmaps = mipmaps;

	Ref<Image> dst;
	dst.instance();
	dst->create(p_width, p_height, false, format);
	if (dst->empty()) {
		return;
	}

	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		const size_t pixel_size = get_format_pixel_size(format);
		// Rows and columns past the source stay zero.
		const int rows = MIN(p_height, height - p_y);
		const int cols = MIN(p_width, width - p_x);
		for (int y = 0; y < rows; y++) {
			if (cols <= 0) {
				break;
			}
			memcpy(w.ptr() + size_t(y) * p_width * pixel_size, r.ptr() + (size_t(p_y + y) * width + p_x) * pixel_size, size_t(cols) * pixel_size);
		}
	}

	if (gen_mipmaps) {
		dst->generate_mipmaps(false);
	}
	_replace(dst->width, dst->height, dst->mipmaps, dst->format, dst->data);
}

void Image::crop(int p_width, int p_height) {
	crop_from_point(0, 0, p_width, p_height);
}

void Image::flip_y() {
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot flip_y in compressed or custom image formats.");

	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}

	{
		PoolVector<uint8_t>::Write w = _write_data();
		uint8_t *ptr = w.ptr();
		if (ptr) {
			const size_t row_size = size_t(width) * get_format_pixel_size(format);
			for (int y = 0; y < height / 2; y++) {
				uint8_t *a = ptr + size_t(y) * row_size;
				uint8_t *b = ptr + size_t(height - 1 - y) * row_size;
				for (size_t i = 0; i < row_size; i++) {
					SWAP(a[i], b[i]);
				}
			}
		}
	}

	if (used_mipmaps) {
		generate_mipmaps();
	}
}

void Image::flip_x() {
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot flip_x in compressed or custom image formats.");

	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}

	{
		PoolVector<uint8_t>::Write w = _write_data();
		uint8_t *ptr = w.ptr();
		if (ptr) {
			const size_t pixel_size = get_format_pixel_size(format);
			for (int y = 0; y < height; y++) {
				uint8_t *row = ptr + size_t(y) * width * pixel_size;
				for (int x = 0; x < width / 2; x++) {
					uint8_t *a = row + size_t(x) * pixel_size;
					uint8_t *b = row + size_t(width - 1 - x) * pixel_size;
					for (size_t i = 0; i < pixel_size; i++) {
						SWAP(a[i], b[i]);
					}
				}
			}
		}
	}

	if (used_mipmaps) {
		generate_mipmaps();
	}
}

void Image::expand_x2_hq2x() {
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot modify image when it is locked.");
	// The output is four times the input: both sides must stay in range.
	ERR_FAIL_COND_MSG(width > MAX_WIDTH / 2 || height > MAX_HEIGHT / 2, "Image would be larger than " + itos(MAX_WIDTH) + " pixels on a side after expand_x2_hq2x.");

	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}

	const Format current = format;
	if (current != FORMAT_RGBA8) {
		convert(FORMAT_RGBA8);
		if (format != FORMAT_RGBA8 && !empty()) {
			return; // The conversion said why.
		}
	}

	PoolVector<uint8_t> dest;
	if (dest.resize(width * height * 16) != OK) {
		return;
	}

	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dest.write();

		ERR_FAIL_COND(!r.ptr());

		hq2x_resize(reinterpret_cast<const uint32_t *>(r.ptr()), width, height, reinterpret_cast<uint32_t *>(w.ptr()), 48, 7, 6, 80, false, false);
	}

	_replace(width * 2, height * 2, false, FORMAT_RGBA8, dest);

	if (current != FORMAT_RGBA8) {
		convert(current);
	}

	if (used_mipmaps) {
		generate_mipmaps();
	}
}

// --- Rectangle operations ---

namespace {

struct ClippedRect {
	int sx, sy, dx, dy, w, h;
};

// Clips a source rectangle and destination point against both images;
// false when nothing is left.
bool clip_rect(int p_src_w, int p_src_h, int p_dst_w, int p_dst_h, const Rect2 &p_src_rect, const Point2 &p_dest, ClippedRect &r_clip) {
	int64_t s[2] = { ImageInternal::to_int(p_src_rect.position.x), ImageInternal::to_int(p_src_rect.position.y) };
	int64_t size[2] = { ImageInternal::to_int(p_src_rect.size.x), ImageInternal::to_int(p_src_rect.size.y) };
	int64_t d[2] = { ImageInternal::to_int(p_dest.x), ImageInternal::to_int(p_dest.y) };
	const int64_t src_dim[2] = { p_src_w, p_src_h };
	const int64_t dst_dim[2] = { p_dst_w, p_dst_h };
	for (int axis = 0; axis < 2; axis++) {
		if (s[axis] < 0) {
			size[axis] += s[axis];
			d[axis] -= s[axis];
			s[axis] = 0;
		}
		if (d[axis] < 0) {
			size[axis] += d[axis];
			s[axis] -= d[axis];
			d[axis] = 0;
		}
		size[axis] = MIN(size[axis], MIN(src_dim[axis] - s[axis], dst_dim[axis] - d[axis]));
		if (size[axis] < 1) {
			return false;
		}
	}
	r_clip.sx = int(s[0]);
	r_clip.sy = int(s[1]);
	r_clip.dx = int(d[0]);
	r_clip.dy = int(d[1]);
	r_clip.w = int(size[0]);
	r_clip.h = int(size[1]);
	return true;
}

} // namespace

void Image::blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND_MSG(p_src.is_null(), "It's not a reference to a valid Image object.");
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot blit_rect in compressed or custom image formats.");

	ClippedRect c;
	if (!clip_rect(p_src->width, p_src->height, width, height, p_src_rect, p_dest, c)) {
		return;
	}

	PoolVector<uint8_t>::Write wp = _write_data();
	uint8_t *dst_data_ptr = wp.ptr();
	if (!dst_data_ptr) {
		return;
	}
	const size_t pixel_size = get_format_pixel_size(format);

	if (p_src.ptr() == this) {
		// Pixel by pixel in scan order: each read sees the earlier writes.
		for (int i = 0; i < c.h; i++) {
			for (int j = 0; j < c.w; j++) {
				const uint8_t *src = dst_data_ptr + (size_t(c.sy + i) * width + c.sx + j) * pixel_size;
				uint8_t *dst = dst_data_ptr + (size_t(c.dy + i) * width + c.dx + j) * pixel_size;
				memmove(dst, src, pixel_size);
			}
		}
		return;
	}

	PoolVector<uint8_t>::Read rp = p_src->data.read();
	const uint8_t *src_data_ptr = rp.ptr();
	for (int i = 0; i < c.h; i++) {
		const uint8_t *src = src_data_ptr + (size_t(c.sy + i) * p_src->width + c.sx) * pixel_size;
		uint8_t *dst = dst_data_ptr + (size_t(c.dy + i) * width + c.dx) * pixel_size;
		memcpy(dst, src, size_t(c.w) * pixel_size);
	}
}

void Image::blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND_MSG(p_src.is_null(), "It's not a reference to a valid Image object.");
	ERR_FAIL_COND_MSG(p_mask.is_null(), "It's not a reference to a valid Image object.");
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	const int maskdsize = p_mask->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(maskdsize == 0);
	ERR_FAIL_COND_MSG(p_src->width != p_mask->width, "Source image width is different from mask width.");
	ERR_FAIL_COND_MSG(p_src->height != p_mask->height, "Source image height is different from mask height.");
	ERR_FAIL_COND(format != p_src->format);
	// Pixels are copied by the uncompressed layout, which block formats do
	// not have: a 4-bit or 2-bit block format would run past the buffer.
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot blit_rect_mask in compressed or custom image formats.");

	ClippedRect c;
	if (!clip_rect(p_src->width, p_src->height, width, height, p_src_rect, p_dest, c)) {
		return;
	}

	p_mask->lock();
	{
		PoolVector<uint8_t>::Write wp = _write_data();
		uint8_t *dst_data_ptr = wp.ptr();
		PoolVector<uint8_t>::Read rp = p_src->data.read();
		const uint8_t *src_data_ptr = p_src.ptr() == this ? dst_data_ptr : rp.ptr();
		const size_t pixel_size = get_format_pixel_size(format);

		for (int i = 0; i < c.h && dst_data_ptr; i++) {
			for (int j = 0; j < c.w; j++) {
				const int src_x = c.sx + j;
				const int src_y = c.sy + i;
				if (p_mask->get_pixel(src_x, src_y).a == 0) {
					continue;
				}
				const uint8_t *src = src_data_ptr + (size_t(src_y) * p_src->width + src_x) * pixel_size;
				uint8_t *dst = dst_data_ptr + (size_t(c.dy + i) * width + c.dx + j) * pixel_size;
				memmove(dst, src, pixel_size);
			}
		}
	}
	p_mask->unlock();
}

// Straight alpha, source over destination, in single precision.
static _FORCE_INLINE_ Color _blend_over(const Color &p_src, const Color &p_dst) {
	const float sa = p_src.a;
	const float out_a = sa + (1.0f - sa) * p_dst.a;
	if (out_a == 0) {
		return Color(0, 0, 0, 0);
	}
	Color out;
	out.a = out_a;
	for (int i = 0; i < 3; i++) {
		out.components[i] = (p_src.components[i] * sa + (p_dst.components[i] * p_dst.a) * (1.0f - sa)) / out_a;
	}
	return out;
}

void Image::blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND_MSG(p_src.is_null(), "It's not a reference to a valid Image object.");
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(format != p_src->format);

	ClippedRect c;
	if (!clip_rect(p_src->width, p_src->height, width, height, p_src_rect, p_dest, c)) {
		return;
	}

	lock();
	p_src->lock();

	for (int i = 0; i < c.h; i++) {
		for (int j = 0; j < c.w; j++) {
			const Color sc = p_src->get_pixel(c.sx + j, c.sy + i);
			if (sc.a == 0) {
				continue;
			}
			const int dst_x = c.dx + j;
			const int dst_y = c.dy + i;
			set_pixel(dst_x, dst_y, _blend_over(sc, get_pixel(dst_x, dst_y)));
		}
	}

	p_src->unlock();
	unlock();
}

void Image::blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND_MSG(p_src.is_null(), "It's not a reference to a valid Image object.");
	ERR_FAIL_COND_MSG(p_mask.is_null(), "It's not a reference to a valid Image object.");
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	const int maskdsize = p_mask->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(maskdsize == 0);
	ERR_FAIL_COND_MSG(p_src->width != p_mask->width, "Source image width is different from mask width.");
	ERR_FAIL_COND_MSG(p_src->height != p_mask->height, "Source image height is different from mask height.");
	ERR_FAIL_COND(format != p_src->format);

	ClippedRect c;
	if (!clip_rect(p_src->width, p_src->height, width, height, p_src_rect, p_dest, c)) {
		return;
	}

	lock();
	p_src->lock();
	p_mask->lock();

	for (int i = 0; i < c.h; i++) {
		for (int j = 0; j < c.w; j++) {
			const int src_x = c.sx + j;
			const int src_y = c.sy + i;
			if (p_mask->get_pixel(src_x, src_y).a == 0) {
				continue;
			}
			const Color sc = p_src->get_pixel(src_x, src_y);
			if (sc.a == 0) {
				continue;
			}
			const int dst_x = c.dx + j;
			const int dst_y = c.dy + i;
			set_pixel(dst_x, dst_y, _blend_over(sc, get_pixel(dst_x, dst_y)));
		}
	}

	p_mask->unlock();
	p_src->unlock();
	unlock();
}

// Copies the first pixel over p_count pixels by doubling runs.
static void _repeat_pixel(uint8_t *p_dst, size_t p_pixel_size, size_t p_count) {
	size_t filled = 1;
	while (filled * 2 <= p_count) {
		memcpy(p_dst + filled * p_pixel_size, p_dst, filled * p_pixel_size);
		filled *= 2;
	}
	if (filled < p_count) {
		memcpy(p_dst + filled * p_pixel_size, p_dst, (p_count - filled) * p_pixel_size);
	}
}

void Image::fill(const Color &p_color) {
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot fill in compressed or custom image formats.");

	lock();

	set_pixel(0, 0, p_color);
	uint8_t *ptr = write_lock.ptr();
	if (ptr) {
		_repeat_pixel(ptr, get_format_pixel_size(format), size_t(width) * height);
	}

	unlock();
}

void Image::fill_rect(const Rect2 &p_rect, const Color &p_color) {
	ERR_FAIL_COND_MSG(!_can_modify(format), "Cannot fill rect in compressed or custom image formats.");

	int64_t x = ImageInternal::to_int(p_rect.position.x);
	int64_t y = ImageInternal::to_int(p_rect.position.y);
	int64_t w = ImageInternal::to_int(p_rect.size.x);
	int64_t h = ImageInternal::to_int(p_rect.size.y);
	if (p_rect.size.x < 0) {
		x = ImageInternal::to_int(p_rect.position.x + p_rect.size.x);
		w = ImageInternal::to_int(-p_rect.size.x);
	}
	if (p_rect.size.y < 0) {
		y = ImageInternal::to_int(p_rect.position.y + p_rect.size.y);
		h = ImageInternal::to_int(-p_rect.size.y);
	}

	const int64_t x0 = MAX(x, int64_t(0));
	const int64_t y0 = MAX(y, int64_t(0));
	const int64_t x1 = MIN(x + w, int64_t(width));
	const int64_t y1 = MIN(y + h, int64_t(height));
	if (x1 - x0 < 1 || y1 - y0 < 1) {
		return;
	}

	lock();
	set_pixel(int(x0), int(y0), p_color);
	uint8_t *ptr = write_lock.ptr();
	if (ptr) {
		const size_t pixel_size = get_format_pixel_size(format);
		uint8_t *start = ptr + (size_t(y0) * width + x0) * pixel_size;
		const size_t row_pixels = size_t(x1 - x0);
		if (row_pixels == size_t(width)) {
			// Whole rows are contiguous.
			_repeat_pixel(start, pixel_size, row_pixels * size_t(y1 - y0));
		} else {
			_repeat_pixel(start, pixel_size, row_pixels);
			for (int64_t row = 1; row < y1 - y0; row++) {
				memcpy(start + size_t(row) * width * pixel_size, start, row_pixels * pixel_size);
			}
		}
	}
	unlock();
}

Rect2 Image::get_used_rect() const {
	switch (format) {
		case FORMAT_LA8:
		case FORMAT_RGBA8:
		case FORMAT_RGBA4444:
		case FORMAT_RGBA5551:
		case FORMAT_RGBAF:
		case FORMAT_RGBAH:
			break;
		default:
			return Rect2(Point2(), Size2(width, height));
	}

	if (data.size() == 0) {
		return Rect2();
	}

	Image *self = const_cast<Image *>(this);
	self->lock();
	int minx = 0xFFFFFF, miny = 0xFFFFFFF;
	int maxx = -1, maxy = -1;
	for (int j = 0; j < height; j++) {
		for (int i = 0; i < width; i++) {
			if (!(get_pixel(i, j).a > 0)) {
				continue;
			}
			minx = MIN(i, minx);
			maxx = MAX(i, maxx);
			miny = MIN(j, miny);
			maxy = MAX(j, maxy);
		}
	}
	self->unlock();

	if (maxx == -1) {
		return Rect2();
	}
	return Rect2(minx, miny, maxx - minx + 1, maxy - miny + 1);
}

Ref<Image> Image::get_rect(const Rect2 &p_area) const {
	Ref<Image> img = memnew(Image(int(ImageInternal::to_int(p_area.size.x)), int(ImageInternal::to_int(p_area.size.y)), mipmaps, format));
	img->blit_rect(Ref<Image>((Image *)this), p_area, Point2(0, 0));
	// The copy's levels are built from what it holds, not left zero.
	if (img->mipmaps && !img->empty() && _can_modify(format)) {
		img->generate_mipmaps(false);
	}
	return img;
}
