#include "core/image.h"

#include "core/image_internal.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "core/variant.h"

#include <climits>

const char *Image::format_names[Image::FORMAT_MAX] = {
	"Lum8",
	"LumAlpha8",
	"Red8",
	"RedGreen",
	"RGB8",
	"RGBA8",
	"RGBA4444",
	"RGBA5551",
	"RFloat",
	"RGFloat",
	"RGBFloat",
	"RGBAFloat",
	"RHalf",
	"RGHalf",
	"RGBHalf",
	"RGBAHalf",
	"RGBE9995",
	"DXT1 RGB8",
	"DXT3 RGBA8",
	"DXT5 RGBA8",
	"RGTC Red8",
	"RGTC RedGreen8",
	"BPTC_RGBA",
	"BPTC_RGBF",
	"BPTC_RGBFU",
	"PVRTC2",
	"PVRTC2A",
	"PVRTC4",
	"PVRTC4A",
	"ETC",
	"ETC2_R11",
	"ETC2_R11S",
	"ETC2_RG11",
	"ETC2_RG11S",
	"ETC2_RGB8",
	"ETC2_RGBA8",
	"ETC2_RGB8A1",
};

SavePNGFunc Image::save_png_func = nullptr;
SavePNGBufferFunc Image::save_png_buffer_func = nullptr;
SaveEXRFunc Image::save_exr_func = nullptr;

ImageMemLoadFunc Image::_png_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_jpg_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_webp_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_tga_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_bmp_mem_loader_func = nullptr;

void (*Image::_image_compress_bc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_bptc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_pvrtc2_func)(Image *) = nullptr;
void (*Image::_image_compress_pvrtc4_func)(Image *) = nullptr;
void (*Image::_image_compress_etc1_func)(Image *, float) = nullptr;
void (*Image::_image_compress_etc2_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_decompress_pvrtc)(Image *) = nullptr;
void (*Image::_image_decompress_bc)(Image *) = nullptr;
void (*Image::_image_decompress_bptc)(Image *) = nullptr;
void (*Image::_image_decompress_etc1)(Image *) = nullptr;
void (*Image::_image_decompress_etc2)(Image *) = nullptr;

PoolVector<uint8_t> (*Image::webp_lossy_packer)(const Ref<Image> &, float) = nullptr;
PoolVector<uint8_t> (*Image::webp_lossless_packer)(const Ref<Image> &) = nullptr;
Ref<Image> (*Image::webp_unpacker)(const PoolVector<uint8_t> &) = nullptr;
PoolVector<uint8_t> (*Image::png_packer)(const Ref<Image> &) = nullptr;
Ref<Image> (*Image::png_unpacker)(const PoolVector<uint8_t> &) = nullptr;

// --- Format table and the size rule ---

namespace {

struct FormatInfo {
	int pixel_size;
	int rshift;
	int block;
	int min_w;
	int min_h;
};

const FormatInfo format_info[Image::FORMAT_MAX] = {
	{ 1, 0, 1, 1, 1 },  // L8
	{ 2, 0, 1, 1, 1 },  // LA8
	{ 1, 0, 1, 1, 1 },  // R8
	{ 2, 0, 1, 1, 1 },  // RG8
	{ 3, 0, 1, 1, 1 },  // RGB8
	{ 4, 0, 1, 1, 1 },  // RGBA8
	{ 2, 0, 1, 1, 1 },  // RGBA4444
	{ 2, 0, 1, 1, 1 },  // RGBA5551
	{ 4, 0, 1, 1, 1 },  // RF
	{ 8, 0, 1, 1, 1 },  // RGF
	{ 12, 0, 1, 1, 1 }, // RGBF
	{ 16, 0, 1, 1, 1 }, // RGBAF
	{ 2, 0, 1, 1, 1 },  // RH
	{ 4, 0, 1, 1, 1 },  // RGH
	{ 6, 0, 1, 1, 1 },  // RGBH
	{ 8, 0, 1, 1, 1 },  // RGBAH
	{ 4, 0, 1, 1, 1 },  // RGBE9995
	{ 1, 1, 4, 4, 4 },  // DXT1
	{ 1, 0, 4, 4, 4 },  // DXT3
	{ 1, 0, 4, 4, 4 },  // DXT5
	{ 1, 1, 4, 4, 4 },  // RGTC_R
	{ 1, 0, 4, 4, 4 },  // RGTC_RG
	{ 1, 0, 4, 4, 4 },  // BPTC_RGBA
	{ 1, 0, 4, 4, 4 },  // BPTC_RGBF
	{ 1, 0, 4, 4, 4 },  // BPTC_RGBFU
	{ 1, 2, 4, 16, 8 }, // PVRTC2
	{ 1, 2, 4, 16, 8 }, // PVRTC2A
	{ 1, 1, 4, 8, 8 },  // PVRTC4
	{ 1, 1, 4, 8, 8 },  // PVRTC4A
	{ 1, 1, 4, 4, 4 },  // ETC
	{ 1, 1, 4, 4, 4 },  // ETC2_R11
	{ 1, 1, 4, 4, 4 },  // ETC2_R11S
	{ 1, 0, 4, 4, 4 },  // ETC2_RG11
	{ 1, 0, 4, 4, 4 },  // ETC2_RG11S
	{ 1, 1, 4, 4, 4 },  // ETC2_RGB8
	{ 1, 0, 4, 4, 4 },  // ETC2_RGBA8
	{ 1, 1, 4, 4, 4 },  // ETC2_RGB8A1
};

_FORCE_INLINE_ bool is_pvrtc(Image::Format p_format) {
	return p_format >= Image::FORMAT_PVRTC2 && p_format <= Image::FORMAT_PVRTC4A;
}

// Bytes of one level of w x h pixels, rounded to whole blocks.
_FORCE_INLINE_ int64_t level_size(const FormatInfo &p_info, int p_w, int p_h) {
	const int64_t bw = (int64_t(p_w) + p_info.block - 1) / p_info.block * p_info.block;
	const int64_t bh = (int64_t(p_h) + p_info.block - 1) / p_info.block * p_info.block;
	return (bw * bh * p_info.pixel_size) >> p_info.rshift;
}

} // namespace

int Image::get_format_pixel_size(Format p_format) {
	return (unsigned)p_format < FORMAT_MAX ? format_info[p_format].pixel_size : 0;
}

int Image::get_format_pixel_rshift(Format p_format) {
	return (unsigned)p_format < FORMAT_MAX ? format_info[p_format].rshift : 0;
}

int Image::get_format_block_size(Format p_format) {
	return (unsigned)p_format < FORMAT_MAX ? format_info[p_format].block : 1;
}

void Image::get_format_min_pixel_size(Format p_format, int &r_w, int &r_h) {
	if ((unsigned)p_format < FORMAT_MAX) {
		r_w = format_info[p_format].min_w;
		r_h = format_info[p_format].min_h;
	} else {
		r_w = 1;
		r_h = 1;
	}
}

String Image::get_format_name(Format p_format) {
	ERR_FAIL_INDEX_V(p_format, FORMAT_MAX, String());
	return format_names[p_format];
}

int64_t Image::_get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	FormatInfo info = { 0, 0, 1, 1, 1 };
	if ((unsigned)p_format < FORMAT_MAX) {
		info = format_info[p_format];
	}
	int w = p_width;
	int h = p_height;
	int64_t size = 0;
	int mm = 0;
	// A side below 1 makes a level of no bytes and would never reach 1 x 1.
	if (w < 1 || h < 1) {
		r_mipmaps = 0;
		return 0;
	}
	while (true) {
		size += level_size(info, w, h);
		if (p_mipmaps >= 0 && mm == p_mipmaps) {
			break;
		}
		if (p_mipmaps < 0 && w == 1 && h == 1) {
			break;
		}
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
		mm++;
	}
	r_mipmaps = mm;
	return size;
}

int64_t Image::get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps) {
	int mm;
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmaps ? -1 : 0);
}

int Image::get_image_required_mipmaps(int p_width, int p_height, Format p_format) {
	int mm;
	_get_dst_image_size(p_width, p_height, p_format, mm, -1);
	return mm;
}

int64_t Image::get_image_mipmap_offset(int p_width, int p_height, Format p_format, int p_mipmap) {
	if (p_mipmap <= 0) {
		return 0;
	}
	int mm;
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmap - 1);
}

// --- Accessors ---

int Image::get_width() const {
	return width;
}

int Image::get_height() const {
	return height;
}

Vector2 Image::get_size() const {
	return Vector2(width, height);
}

bool Image::has_mipmaps() const {
	return mipmaps;
}

int Image::get_mipmap_count() const {
	if (mipmaps) {
		return get_image_required_mipmaps(width, height, format);
	}
	return 0;
}

Image::Format Image::get_format() const {
	return format;
}

bool Image::empty() const {
	return data.size() == 0;
}

PoolVector<uint8_t> Image::get_data() const {
	return data;
}

bool Image::is_compressed() const {
	return format > FORMAT_RGBE9995;
}

bool Image::_can_modify(Format p_format) const {
	return p_format <= FORMAT_RGBE9995;
}

void Image::_get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const {
	FormatInfo info = { 0, 0, 1, 1, 1 };
	if ((unsigned)format < FORMAT_MAX) {
		info = format_info[format];
	}
	// Offsets follow the size rule, the one the buffer was sized by. The
	// reported sides stop at the format's minimum, except for PVRTC, whose
	// minimum is larger than a block: there the sides are the real ones, so
	// that a level's size and sides always agree.
	const bool clamp = !is_pvrtc(format);
	int w = width;
	int h = height;
	int rw = width;
	int rh = height;
	int64_t ofs = 0;
	for (int i = 0; i < p_mipmap; i++) {
		ofs += level_size(info, w, h);
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
		rw = clamp ? MAX(info.min_w, rw >> 1) : w;
		rh = clamp ? MAX(info.min_h, rh >> 1) : h;
	}
	r_offset = ofs > INT_MAX ? INT_MAX : int(ofs);
	r_width = rw;
	r_height = rh;
}

int Image::get_mipmap_offset(int p_mipmap) const {
	ERR_FAIL_INDEX_V(p_mipmap, get_mipmap_count() + 1, -1);
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	return ofs;
}

void Image::get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const {
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	int ofs2;
	_get_mipmap_offset_and_size(p_mipmap + 1, ofs2, w, h);
	r_ofs = ofs;
	r_size = ofs2 - ofs;
}

void Image::get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const {
	int ofs;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	int ofs2, w2, h2;
	_get_mipmap_offset_and_size(p_mipmap + 1, ofs2, w2, h2);
	r_ofs = ofs;
	r_size = ofs2 - ofs;
}

// --- Creation and copying ---

void Image::_replace(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	if (write_lock.ptr() && p_data.read().ptr() != write_lock.ptr()) {
		write_lock.release();
	}
	width = p_width;
	height = p_height;
	mipmaps = p_mipmaps;
	format = p_format;
	data = p_data;
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	ERR_FAIL_COND_MSG(p_width <= 0, "The Image width specified (" + itos(p_width) + " pixels) must be greater than 0 pixels.");
	ERR_FAIL_COND_MSG(p_height <= 0, "The Image height specified (" + itos(p_height) + " pixels) must be greater than 0 pixels.");
	ERR_FAIL_COND_MSG(p_width > MAX_WIDTH, "The Image width specified (" + itos(p_width) + " pixels) cannot be greater than " + itos(MAX_WIDTH) + "pixels.");
	ERR_FAIL_COND_MSG(p_height > MAX_HEIGHT, "The Image height specified (" + itos(p_height) + " pixels) cannot be greater than " + itos(MAX_HEIGHT) + "pixels.");
	ERR_FAIL_COND_MSG(write_lock.ptr(), "Cannot create image when it is locked.");
	ERR_FAIL_INDEX_MSG(p_format, FORMAT_MAX, "The Image format specified (" + itos(int(p_format)) + ") is out of range. See Image's Format enum.");

	int mm;
	const int64_t size = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	ERR_FAIL_COND_MSG(size > INT_MAX, "An image of " + itos(p_width) + "x" + itos(p_height) + " pixels in the format " + get_format_name(p_format) + " needs " + itos(size) + " bytes, more than one image can hold.");

	// A fresh buffer starts zero-filled; copies held elsewhere keep theirs.
	PoolVector<uint8_t> new_data;
	if (new_data.resize(int(size)) != OK) {
		return;
	}
	_replace(p_width, p_height, p_use_mipmaps, p_format, new_data);
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	ERR_FAIL_COND_MSG(p_width <= 0, "The Image width specified (" + itos(p_width) + " pixels) must be greater than 0 pixels.");
	ERR_FAIL_COND_MSG(p_height <= 0, "The Image height specified (" + itos(p_height) + " pixels) must be greater than 0 pixels.");
	ERR_FAIL_COND_MSG(p_width > MAX_WIDTH, "The Image width specified (" + itos(p_width) + " pixels) cannot be greater than " + itos(MAX_WIDTH) + " pixels.");
	ERR_FAIL_COND_MSG(p_height > MAX_HEIGHT, "The Image height specified (" + itos(p_height) + " pixels) cannot be greater than " + itos(MAX_HEIGHT) + " pixels.");
	ERR_FAIL_INDEX_MSG(p_format, FORMAT_MAX, "The Image format specified (" + itos(int(p_format)) + ") is out of range. See Image's Format enum.");

	int mm;
	const int64_t size = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);

	if (p_data.size() != size) {
		String mipmaps_string;
		if (!p_use_mipmaps) {
			mipmaps_string = "without mipmaps";
		} else if (mm == 1) {
			mipmaps_string = "with 1 mipmap";
		} else {
			mipmaps_string = vformat("with %d mipmaps", mm);
		}
		const String description = vformat("%dx%dx%d (%s)", p_width, p_height, get_format_pixel_size(p_format), mipmaps_string);
		ERR_FAIL_MSG(vformat("Expected Image data size of %s = %d bytes, got %d bytes instead.", description, size, p_data.size()));
	}

	_replace(p_width, p_height, p_use_mipmaps, p_format, p_data);
}

void Image::copy_internals_from(const Ref<Image> &p_image) {
	ERR_FAIL_COND_MSG(p_image.is_null(), "It's not a reference to a valid Image object.");
	_replace(p_image->width, p_image->height, p_image->mipmaps, p_image->format, p_image->data);
}

Ref<Resource> Image::duplicate(bool p_subresources) const {
	Ref<Image> copy;
	copy.instance();
	copy->_replace(width, height, mipmaps, format, data);
	return copy;
}

Image::Image() {
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	mipmaps = p_use_mipmaps;
	create(p_width, p_height, p_use_mipmaps, p_format);
}

Image::Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	mipmaps = p_mipmaps;
	create(p_width, p_height, p_mipmaps, p_format, p_data);
}

Image::Image(const char **p_xpm) {
	create(p_xpm);
}

Image::Image(const uint8_t *p_mem_png_jpg, int p_len) {
	if (_png_mem_loader_func) {
		copy_internals_from(_png_mem_loader_func(p_mem_png_jpg, p_len));
	}
	if (empty() && _jpg_mem_loader_func) {
		copy_internals_from(_jpg_mem_loader_func(p_mem_png_jpg, p_len));
	}
}

Image::~Image() {
	// The lock pins the buffer: it goes before the buffer's last reference.
	write_lock.release();
}

// --- Stored form ---

Dictionary Image::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	d["format"] = get_format_name(format);
	d["mipmaps"] = mipmaps;
	d["data"] = data;
	return d;
}

void Image::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("width"));
	ERR_FAIL_COND(!p_data.has("height"));
	ERR_FAIL_COND(!p_data.has("format"));
	ERR_FAIL_COND(!p_data.has("mipmaps"));
	ERR_FAIL_COND(!p_data.has("data"));

	int dwidth = p_data["width"];
	int dheight = p_data["height"];
	String dformat = p_data["format"];
	bool dmipmaps = p_data["mipmaps"];
	PoolVector<uint8_t> ddata = p_data["data"];
	Format ddformat = FORMAT_MAX;
	for (int i = 0; i < FORMAT_MAX; i++) {
		if (dformat == get_format_name(Format(i))) {
			ddformat = Format(i);
			break;
		}
	}

	ERR_FAIL_COND(ddformat == FORMAT_MAX);

	create(dwidth, dheight, dmipmaps, ddformat, ddata);
}

// --- Pixel access ---

void Image::lock() {
	ERR_FAIL_COND(data.size() == 0);
	write_lock = data.write();
}

void Image::unlock() {
	write_lock.release();
}

PoolVector<uint8_t>::Write Image::_write_data() {
	if (write_lock.ptr()) {
		return write_lock;
	}
	return data.write();
}

Color Image::_get_color_at_ofs(const uint8_t *p_ptr, uint32_t p_ofs) const {
	switch (format) {
		case FORMAT_L8: {
			float l = p_ptr[p_ofs] / 255.0;
			return Color(l, l, l, 1);
		}
		case FORMAT_LA8: {
			float l = p_ptr[p_ofs * 2 + 0] / 255.0;
			float a = p_ptr[p_ofs * 2 + 1] / 255.0;
			return Color(l, l, l, a);
		}
		case FORMAT_R8: {
			float r = p_ptr[p_ofs] / 255.0;
			return Color(r, 0, 0, 1);
		}
		case FORMAT_RG8: {
			float r = p_ptr[p_ofs * 2 + 0] / 255.0;
			float g = p_ptr[p_ofs * 2 + 1] / 255.0;
			return Color(r, g, 0, 1);
		}
		case FORMAT_RGB8: {
			float r = p_ptr[p_ofs * 3 + 0] / 255.0;
			float g = p_ptr[p_ofs * 3 + 1] / 255.0;
			float b = p_ptr[p_ofs * 3 + 2] / 255.0;
			return Color(r, g, b, 1);
		}
		case FORMAT_RGBA8: {
			float r = p_ptr[p_ofs * 4 + 0] / 255.0;
			float g = p_ptr[p_ofs * 4 + 1] / 255.0;
			float b = p_ptr[p_ofs * 4 + 2] / 255.0;
			float a = p_ptr[p_ofs * 4 + 3] / 255.0;
			return Color(r, g, b, a);
		}
		case FORMAT_RGBA4444: {
			uint16_t u = uint16_t(p_ptr[p_ofs * 2] | (p_ptr[p_ofs * 2 + 1] << 8));
			float r = ((u >> 12) & 0xF) / 15.0;
			float g = ((u >> 8) & 0xF) / 15.0;
			float b = ((u >> 4) & 0xF) / 15.0;
			float a = (u & 0xF) / 15.0;
			return Color(r, g, b, a);
		}
		case FORMAT_RGBA5551: {
			uint16_t u = uint16_t(p_ptr[p_ofs * 2] | (p_ptr[p_ofs * 2 + 1] << 8));
			float r = ((u >> 11) & 0x1F) / 31.0;
			float g = ((u >> 6) & 0x1F) / 31.0;
			float b = ((u >> 1) & 0x1F) / 31.0;
			float a = (u & 0x1) ? 1.0f : 0.0f;
			return Color(r, g, b, a);
		}
		case FORMAT_RF:
		case FORMAT_RGF:
		case FORMAT_RGBF:
		case FORMAT_RGBAF: {
			const int n = format - FORMAT_RF + 1;
			float c[4] = { 0, 0, 0, 1 };
			memcpy(c, p_ptr + size_t(p_ofs) * n * 4, size_t(n) * 4);
			return Color(c[0], c[1], c[2], c[3]);
		}
		case FORMAT_RH:
		case FORMAT_RGH:
		case FORMAT_RGBH:
		case FORMAT_RGBAH: {
			const int n = format - FORMAT_RH + 1;
			float c[4] = { 0, 0, 0, 1 };
			for (int i = 0; i < n; i++) {
				const uint8_t *p = p_ptr + (size_t(p_ofs) * n + i) * 2;
				c[i] = ImageInternal::half_to_float(uint16_t(p[0] | (p[1] << 8)));
			}
			return Color(c[0], c[1], c[2], c[3]);
		}
		case FORMAT_RGBE9995: {
			const uint8_t *p = p_ptr + size_t(p_ofs) * 4;
			return Color::from_rgbe9995(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
		}
		default: {
			ERR_FAIL_V_MSG(Color(), "Can't get_pixel() on compressed image, sorry.");
		}
	}
}

void Image::_set_color_at_ofs(uint8_t *p_ptr, uint32_t p_ofs, const Color &p_color) {
	switch (format) {
		case FORMAT_L8: {
			p_ptr[p_ofs] = ImageInternal::encode_8(p_color.get_v());
		} break;
		case FORMAT_LA8: {
			p_ptr[p_ofs * 2 + 0] = ImageInternal::encode_8(p_color.get_v());
			p_ptr[p_ofs * 2 + 1] = ImageInternal::encode_8(p_color.a);
		} break;
		case FORMAT_R8:
		case FORMAT_RG8:
		case FORMAT_RGB8:
		case FORMAT_RGBA8: {
			const int n = format - FORMAT_R8 + 1;
			for (int i = 0; i < n; i++) {
				p_ptr[size_t(p_ofs) * n + i] = ImageInternal::encode_8(p_color.components[i]);
			}
		} break;
		case FORMAT_RGBA4444: {
			uint16_t rgba = 0;
			for (int i = 0; i < 4; i++) {
				rgba = uint16_t((rgba << 4) | ImageInternal::encode_channel(p_color.components[i], 15.0));
			}
			p_ptr[p_ofs * 2] = uint8_t(rgba);
			p_ptr[p_ofs * 2 + 1] = uint8_t(rgba >> 8);
		} break;
		case FORMAT_RGBA5551: {
			uint16_t rgba = 0;
			for (int i = 0; i < 3; i++) {
				rgba = uint16_t((rgba << 5) | ImageInternal::encode_channel(p_color.components[i], 31.0));
			}
			rgba = uint16_t((rgba << 1) | (p_color.a > 0.5f ? 1 : 0));
			p_ptr[p_ofs * 2] = uint8_t(rgba);
			p_ptr[p_ofs * 2 + 1] = uint8_t(rgba >> 8);
		} break;
		case FORMAT_RF:
		case FORMAT_RGF:
		case FORMAT_RGBF:
		case FORMAT_RGBAF: {
			const int n = format - FORMAT_RF + 1;
			memcpy(p_ptr + size_t(p_ofs) * n * 4, p_color.components, size_t(n) * 4);
		} break;
		case FORMAT_RH:
		case FORMAT_RGH:
		case FORMAT_RGBH:
		case FORMAT_RGBAH: {
			const int n = format - FORMAT_RH + 1;
			for (int i = 0; i < n; i++) {
				const uint16_t h = ImageInternal::make_half(p_color.components[i]);
				uint8_t *p = p_ptr + (size_t(p_ofs) * n + i) * 2;
				p[0] = uint8_t(h);
				p[1] = uint8_t(h >> 8);
			}
		} break;
		case FORMAT_RGBE9995: {
			const uint32_t w = ImageInternal::make_rgbe9995(p_color.r, p_color.g, p_color.b);
			uint8_t *p = p_ptr + size_t(p_ofs) * 4;
			p[0] = uint8_t(w);
			p[1] = uint8_t(w >> 8);
			p[2] = uint8_t(w >> 16);
			p[3] = uint8_t(w >> 24);
		} break;
		default: {
			ERR_FAIL_MSG("Can't set_pixel() on compressed image, sorry.");
		}
	}
}

Color Image::get_pixelv(const Point2 &p_src) const {
	return get_pixel(int(ImageInternal::to_int(p_src.x)), int(ImageInternal::to_int(p_src.y)));
}

Color Image::get_pixel(int p_x, int p_y) const {
	uint8_t *ptr = write_lock.ptr();
	ERR_FAIL_COND_V_MSG(!ptr, Color(), "Image must be locked with 'lock()' before using get_pixel().");
	ERR_FAIL_INDEX_V(p_x, width, Color());
	ERR_FAIL_INDEX_V(p_y, height, Color());

	const uint32_t ofs = uint32_t(p_y) * uint32_t(width) + uint32_t(p_x);
	return _get_color_at_ofs(ptr, ofs);
}

void Image::set_pixelv(const Point2 &p_dst, const Color &p_color) {
	set_pixel(int(ImageInternal::to_int(p_dst.x)), int(ImageInternal::to_int(p_dst.y)), p_color);
}

void Image::set_pixel(int p_x, int p_y, const Color &p_color) {
	uint8_t *ptr = write_lock.ptr();
	ERR_FAIL_COND_MSG(!ptr, "Image must be locked with 'lock()' before using set_pixel().");
	ERR_FAIL_INDEX(p_x, width);
	ERR_FAIL_INDEX(p_y, height);

	const uint32_t ofs = uint32_t(p_y) * uint32_t(width) + uint32_t(p_x);
	_set_color_at_ofs(ptr, ofs, p_color);
}

// --- Load, save and packer hooks ---

Error Image::load(const String &p_path) {
	if (p_path.begins_with("res://") && ResourceLoader::exists(p_path)) {
		WARN_PRINT("Loaded resource as image file, this will not work on export: '" + p_path + "'. Instead, import the image file as an Image resource and load it normally as a resource.");
	}
	return ImageLoader::load_image(p_path, this);
}

Error Image::save_png(const String &p_path) const {
	if (save_png_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_png_func(p_path, Ref<Image>((Image *)this));
}

PoolVector<uint8_t> Image::save_png_to_buffer() const {
	if (save_png_buffer_func == nullptr) {
		return PoolVector<uint8_t>();
	}
	return save_png_buffer_func(Ref<Image>((Image *)this));
}

Error Image::save_exr(const String &p_path, bool p_grayscale) const {
	if (save_exr_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_exr_func(p_path, Ref<Image>((Image *)this), p_grayscale);
}

Error Image::_load_from_buffer(const PoolVector<uint8_t> &p_array, ImageMemLoadFunc p_loader) {
	const int buffer_size = p_array.size();

	ERR_FAIL_COND_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!p_loader, ERR_INVALID_PARAMETER);

	PoolVector<uint8_t>::Read r = p_array.read();
	Ref<Image> image = p_loader(r.ptr(), buffer_size);
	ERR_FAIL_COND_V(!image.is_valid(), ERR_PARSE_ERROR);

	copy_internals_from(image);
	return OK;
}

Error Image::load_png_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _png_mem_loader_func);
}

Error Image::load_jpg_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _jpg_mem_loader_func);
}

Error Image::load_webp_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _webp_mem_loader_func);
}

Error Image::load_tga_from_buffer(const PoolVector<uint8_t> &p_array) {
	ERR_FAIL_NULL_V_MSG(_tga_mem_loader_func, ERR_UNAVAILABLE, "TGA module was not installed.");
	return _load_from_buffer(p_array, _tga_mem_loader_func);
}

Error Image::load_bmp_from_buffer(const PoolVector<uint8_t> &p_array) {
	ERR_FAIL_NULL_V_MSG(_bmp_mem_loader_func, ERR_UNAVAILABLE, "The BMP module isn't enabled. Recompile the Quarn editor or export template binary with the BMP module switched on.");
	return _load_from_buffer(p_array, _bmp_mem_loader_func);
}

// --- Compression hooks ---

void Image::set_compress_bc_func(void (*p_compress_func)(Image *, float, CompressSource)) {
	_image_compress_bc_func = p_compress_func;
}

void Image::set_compress_bptc_func(void (*p_compress_func)(Image *, float, CompressSource)) {
	_image_compress_bptc_func = p_compress_func;
}

Error Image::compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality) {
	ERR_FAIL_INDEX_V_MSG(p_mode, COMPRESS_MAX, ERR_INVALID_PARAMETER, "Invalid compress mode.");
	ERR_FAIL_INDEX_V_MSG(p_source, COMPRESS_SOURCE_MAX, ERR_INVALID_PARAMETER, "Invalid compress source.");

	switch (p_mode) {
		case COMPRESS_S3TC: {
			ERR_FAIL_COND_V(!_image_compress_bc_func, ERR_UNAVAILABLE);
			_image_compress_bc_func(this, p_lossy_quality, p_source);
		} break;
		case COMPRESS_PVRTC2: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc2_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc2_func(this);
		} break;
		case COMPRESS_PVRTC4: {
			ERR_FAIL_COND_V(!_image_compress_pvrtc4_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc4_func(this);
		} break;
		case COMPRESS_ETC: {
			ERR_FAIL_COND_V(!_image_compress_etc1_func, ERR_UNAVAILABLE);
			_image_compress_etc1_func(this, p_lossy_quality);
		} break;
		case COMPRESS_ETC2: {
			ERR_FAIL_COND_V(!_image_compress_etc2_func, ERR_UNAVAILABLE);
			_image_compress_etc2_func(this, p_lossy_quality, p_source);
		} break;
		case COMPRESS_BPTC: {
			ERR_FAIL_COND_V(!_image_compress_bptc_func, ERR_UNAVAILABLE);
			_image_compress_bptc_func(this, p_lossy_quality, p_source);
		} break;
		case COMPRESS_MAX: {
		} break;
	}

	// A codec that declines the image (empty, a format it does not take)
	// returns nothing and leaves it as it was: that is no success.
	ERR_FAIL_COND_V_MSG(!is_compressed(), ERR_UNAVAILABLE, "The compressor declined the image; it stays uncompressed.");
	return OK;
}

Error Image::decompress() {
	void (*decompressor)(Image *) = nullptr;
	if (format >= FORMAT_DXT1 && format <= FORMAT_RGTC_RG) {
		decompressor = _image_decompress_bc;
	} else if (format >= FORMAT_BPTC_RGBA && format <= FORMAT_BPTC_RGBFU) {
		decompressor = _image_decompress_bptc;
	} else if (format >= FORMAT_PVRTC2 && format <= FORMAT_PVRTC4A) {
		decompressor = _image_decompress_pvrtc;
	} else if (format == FORMAT_ETC) {
		decompressor = _image_decompress_etc1;
	} else if (format >= FORMAT_ETC2_R11 && format <= FORMAT_ETC2_RGB8A1) {
		decompressor = _image_decompress_etc2;
	}
	if (!decompressor) {
		return ERR_UNAVAILABLE;
	}
	decompressor(this);
	// A decoder that refused the data leaves the image compressed.
	ERR_FAIL_COND_V_MSG(is_compressed(), ERR_UNAVAILABLE, "The decompressor left the image compressed.");
	return OK;
}
