#include "modules/pvr/texture_loader_pvr.h"

#include "core/io/image_loader_utils.h"
#include "core/os/file_access.h"
#include "scene/resources/texture.h"

#include <cstring>

// Texture flags: mipmaps, repeat, filter.
static const uint32_t PVR_TEXTURE_FLAGS_DEFAULT = 7;
static const uint32_t PVR_TEXTURE_FLAG_MIPMAPS = 1;
// In the flags word: the PVRTC data has alpha.
static const uint32_t PVR_HAS_ALPHA_FLAG = 0x8000;

RES ResourceFormatPVR::load_image(const String &p_path, Error *r_error, uint32_t *r_flags) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}

	Error err;
	FileAccessRef f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return RES();
	}

	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}

	uint32_t hsize = f->get_32();

	ERR_FAIL_COND_V(hsize != 52, RES());
	uint32_t height = f->get_32();
	uint32_t width = f->get_32();
	uint32_t mipmaps = f->get_32();
	uint32_t flags = f->get_32();
	uint32_t surfsize = f->get_32();
	f->seek(f->get_position() + 20); // Bits per pixel and the four masks.
	uint8_t pvrid[5] = { 0, 0, 0, 0, 0 };
	f->get_buffer(pvrid, 4);
	ERR_FAIL_COND_V(String((char *)pvrid) != "PVR!", RES());
	f->get_32(); // Surface count.

	PoolVector<uint8_t> data;
	if (surfsize > ImageLoaderUtils::remaining(f)) {
		// A file shorter than its data size fails as reading it would,
		// before the buffer is allocated.
		err = ERR_FILE_EOF;
		ERR_FAIL_COND_V(err != OK, RES());
	}
	err = ImageLoaderUtils::read_buffer(f, surfsize, data);
	ERR_FAIL_COND_V(data.size() == 0, RES());
	if (err == OK) {
		err = f->get_error();
	}
	ERR_FAIL_COND_V(err != OK, RES());

	Image::Format tformat = Image::FORMAT_MAX;

	switch (flags & 0xFF) {
		case 0x18:
		case 0xC:
			tformat = (flags & PVR_HAS_ALPHA_FLAG) ? Image::FORMAT_PVRTC2A : Image::FORMAT_PVRTC2;
			break;
		case 0x19:
		case 0xD:
			tformat = (flags & PVR_HAS_ALPHA_FLAG) ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4;
			break;
		case 0x16:
			tformat = Image::FORMAT_L8;
			break;
		case 0x17:
			tformat = Image::FORMAT_LA8;
			break;
		case 0x20:
		case 0x80:
		case 0x81:
			tformat = Image::FORMAT_DXT1;
			break;
		case 0x21:
		case 0x22:
		case 0x82:
		case 0x83:
			tformat = Image::FORMAT_DXT3;
			break;
		case 0x23:
		case 0x24:
		case 0x84:
		case 0x85:
			tformat = Image::FORMAT_DXT5;
			break;
		case 0x4:
		case 0x15:
			tformat = Image::FORMAT_RGB8;
			break;
		case 0x5:
		case 0x12:
			tformat = Image::FORMAT_RGBA8;
			break;
		case 0x36:
			tformat = Image::FORMAT_ETC;
			break;
		default:
			ERR_FAIL_V_MSG(RES(), "Unsupported format in PVR texture: " + itos(flags & 0xFF) + ".");
	}

	// Sizes past Image's limits (or past int) are refused by Image.
	const int w = width > uint32_t(INT_MAX) ? -1 : int(width);
	const int h = height > uint32_t(INT_MAX) ? -1 : int(height);
	Ref<Image> image = memnew(Image(w, h, mipmaps != 0, tformat, data));
	ERR_FAIL_COND_V(image->empty(), RES());

	if (r_flags) {
		*r_flags = mipmaps != 0 ? PVR_TEXTURE_FLAGS_DEFAULT : PVR_TEXTURE_FLAGS_DEFAULT & ~PVR_TEXTURE_FLAG_MIPMAPS;
	}
	if (r_error) {
		*r_error = OK;
	}
	return image;
}

Ref<Resource> ResourceFormatPVR::load(const String &p_path, const String &p_original_path, Error *r_error) {
	uint32_t tex_flags = 0;
	RES image = load_image(p_path, r_error, &tex_flags);
	if (image.is_null()) {
		return RES();
	}
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(image, tex_flags);
	return texture;
}

void ResourceFormatPVR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("pvr");
}

bool ResourceFormatPVR::handles_type(const String &p_type) const {
	return ImageLoaderUtils::handles_texture_type(p_type);
}

String ResourceFormatPVR::get_resource_type(const String &p_path) const {
	return ImageLoaderUtils::texture_type_for(p_path, "pvr", "Texture");
}

ResourceFormatPVR::ResourceFormatPVR() {
	Image::_image_decompress_pvrtc = _pvrtc_decompress;
}

// --- The PVRTC decoder ------------------------------------------------------

namespace {

// Colours with 5-bit red, green and blue and 4-bit alpha.
struct PVRTCColor {
	int r, g, b, a;
};

struct PVRTCBlock {
	uint32_t modulation;
	uint32_t color;
};

bool is_po2(uint32_t p_value) {
	return p_value && !(p_value & (p_value - 1));
}

const int PVRTC_WEIGHTS[4] = { 0, 3, 5, 8 };
const int PVRTC_PUNCH_THROUGH_WEIGHTS[4] = { 0, 4, 4, 8 };

PVRTCColor _unpack_color_a(uint32_t p_word) {
	PVRTCColor c;
	if (p_word & 0x8000) {
		c.r = (p_word >> 10) & 0x1f;
		c.g = (p_word >> 5) & 0x1f;
		const int b = (p_word >> 1) & 0xf;
		c.b = (b << 1) | (b >> 3);
		c.a = 0xf;
	} else {
		c.a = int((p_word >> 12) & 0x7) << 1;
		const int r = (p_word >> 8) & 0xf;
		const int g = (p_word >> 4) & 0xf;
		const int b = (p_word >> 1) & 0x7;
		c.r = (r << 1) | (r >> 3);
		c.g = (g << 1) | (g >> 3);
		c.b = (b << 2) | (b >> 1);
	}
	return c;
}

PVRTCColor _unpack_color_b(uint32_t p_word) {
	PVRTCColor c;
	if (p_word & 0x80000000) {
		c.r = (p_word >> 26) & 0x1f;
		c.g = (p_word >> 21) & 0x1f;
		c.b = (p_word >> 16) & 0x1f;
		c.a = 0xf;
	} else {
		c.a = int((p_word >> 28) & 0x7) << 1;
		const int r = (p_word >> 24) & 0xf;
		const int g = (p_word >> 20) & 0xf;
		const int b = (p_word >> 16) & 0xf;
		c.r = (r << 1) | (r >> 3);
		c.g = (g << 1) | (g >> 3);
		c.b = (b << 1) | (b >> 3);
	}
	return c;
}

// Grid position of a pixel among the four blocks around it.
int _grid_x(int p_x, bool p_2bit) {
	return p_2bit ? ((p_x & 7) | ((~p_x & 4) << 1)) : ((p_x & 3) | ((~p_x & 2) << 1));
}

int _grid_y(int p_y) {
	return (p_y & 3) | ((~p_y & 2) << 1);
}

// The colour at a pixel from one colour (A or B) of the four blocks
// around it, bilinearly, widened to 8 bits.
void interpolate_colors(const PVRTCColor &p_p, const PVRTCColor &p_q, const PVRTCColor &p_r, const PVRTCColor &p_s, bool p_2bit, int p_x, int p_y, int r_result[4]) {
	const int u = _grid_x(p_x, p_2bit) - (p_2bit ? 4 : 2);
	const int v = _grid_y(p_y) - 2;
	const int scale = p_2bit ? 8 : 4;
	const int pc[4] = { p_p.r, p_p.g, p_p.b, p_p.a };
	const int qc[4] = { p_q.r, p_q.g, p_q.b, p_q.a };
	const int rc[4] = { p_r.r, p_r.g, p_r.b, p_r.a };
	const int sc[4] = { p_s.r, p_s.g, p_s.b, p_s.a };

	for (int k = 0; k < 4; k++) {
		const int top = pc[k] * scale + u * (qc[k] - pc[k]);
		const int bottom = rc[k] * scale + u * (sc[k] - rc[k]);
		r_result[k] = top * 4 + v * (bottom - top);
	}

	if (p_2bit) {
		r_result[0] >>= 2;
		r_result[1] >>= 2;
		r_result[2] >>= 2;
		r_result[3] >>= 1;
	} else {
		r_result[0] >>= 1;
		r_result[1] >>= 1;
		r_result[2] >>= 1;
	}

	for (int k = 0; k < 4; k++) {
		ERR_FAIL_COND(r_result[k] >= 256);
	}

	for (int k = 0; k < 3; k++) {
		r_result[k] += r_result[k] >> 5;
	}
	r_result[3] += r_result[3] >> 4;

	for (int k = 0; k < 4; k++) {
		ERR_FAIL_COND(r_result[k] >= 256);
	}
}

// Modulation values and modes of one block into its place in the grid.
void _unpack_modulations(const PVRTCBlock &p_block, bool p_2bit, int p_row, int p_col, int p_values[8][16], int p_modes[8][16]) {
	uint32_t word = p_block.modulation;
	const int mode = int(p_block.color & 1);

	if (p_2bit) {
		if (mode) {
			// Only the pixels with an even coordinate sum are stored, two
			// bits each; the others are filled in when they are used.
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 8; x++) {
					p_modes[y + p_row][x + p_col] = mode;
					if (((x ^ y) & 1) == 0) {
						p_values[y + p_row][x + p_col] = word & 3;
						word >>= 2;
					}
				}
			}
		} else {
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 8; x++) {
					p_modes[y + p_row][x + p_col] = mode;
					p_values[y + p_row][x + p_col] = (word & 1) ? 3 : 0;
					word >>= 1;
				}
			}
		}
	} else {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				p_modes[y + p_row][x + p_col] = mode;
				p_values[y + p_row][x + p_col] = word & 3;
				word >>= 2;
			}
		}
	}
}

int _weight_at(const int p_values[8][16], int p_y, int p_x) {
	return PVRTC_WEIGHTS[p_values[p_y][p_x]];
}

uint32_t _read_32(const uint8_t *p_ptr) {
	return uint32_t(p_ptr[0]) | (uint32_t(p_ptr[1]) << 8) | (uint32_t(p_ptr[2]) << 16) | (uint32_t(p_ptr[3]) << 24);
}

void _decompress_pvrtc(const uint8_t *p_data, bool p_2bit, int p_width, int p_height, uint8_t *p_dst) {
	const int xb = p_2bit ? 8 : 4;
	const int yb = 4;
	const int blocks_across = MAX(2, p_width / xb);
	const int blocks_down = MAX(2, p_height / yb);

	int mod_values[8][16];
	int mod_modes[8][16];
	memset(mod_values, 0, sizeof(mod_values));
	memset(mod_modes, 0, sizeof(mod_modes));

	PVRTCColor colors_a[4] = {};
	PVRTCColor colors_b[4] = {};
	uint32_t previous[4] = { UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX };

	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			const int bx = CLAMP(x - xb / 2, 0, p_width - 1) / xb;
			const int bx1 = MIN(bx + 1, blocks_across - 1);
			const int by = CLAMP(y - yb / 2, 0, p_height - 1) / yb;
			const int by1 = MIN(by + 1, blocks_down - 1);

			const uint32_t addresses[4] = {
				twiddle_uv(blocks_down, blocks_across, by, bx),
				twiddle_uv(blocks_down, blocks_across, by, bx1),
				twiddle_uv(blocks_down, blocks_across, by1, bx),
				twiddle_uv(blocks_down, blocks_across, by1, bx1),
			};

			if (memcmp(addresses, previous, sizeof(addresses)) != 0) {
				static const int rows[4] = { 0, 0, 4, 4 };
				for (int k = 0; k < 4; k++) {
					const uint8_t *block_ptr = p_data + uint64_t(addresses[k]) * 8;
					PVRTCBlock block;
					block.modulation = _read_32(block_ptr);
					block.color = _read_32(block_ptr + 4);
					colors_a[k] = _unpack_color_a(block.color & 0xffff);
					colors_b[k] = _unpack_color_b(block.color);
					_unpack_modulations(block, p_2bit, rows[k], (k & 1) ? xb : 0, mod_values, mod_modes);
				}
				memcpy(previous, addresses, sizeof(addresses));
			}

			int a[4] = { 0, 0, 0, 0 };
			int b[4] = { 0, 0, 0, 0 };
			interpolate_colors(colors_a[0], colors_a[1], colors_a[2], colors_a[3], p_2bit, x, y, a);
			interpolate_colors(colors_b[0], colors_b[1], colors_b[2], colors_b[3], p_2bit, x, y, b);

			const int gy = _grid_y(y);
			const int gx = _grid_x(x, p_2bit);
			const int mode = mod_modes[gy][gx];
			const int value = mod_values[gy][gx];
			bool punch_through = false;
			int weight;
			if (mode == 0) {
				weight = PVRTC_WEIGHTS[value];
			} else if (p_2bit) {
				if (((x ^ y) & 1) == 0) {
					weight = PVRTC_WEIGHTS[value];
				} else {
					weight = (_weight_at(mod_values, gy - 1, gx) + _weight_at(mod_values, gy + 1, gx) + _weight_at(mod_values, gy, gx - 1) + _weight_at(mod_values, gy, gx + 1) + 2) / 4;
				}
			} else {
				weight = PVRTC_PUNCH_THROUGH_WEIGHTS[value];
				punch_through = value == 2;
			}

			uint8_t *out = p_dst + (uint64_t(y) * p_width + x) * 4;
			for (int k = 0; k < 3; k++) {
				out[k] = uint8_t(((b[k] - a[k]) * weight + a[k] * 8) >> 3);
			}
			out[3] = punch_through ? 0 : uint8_t(((b[3] - a[3]) * weight + a[3] * 8) >> 3);
		}
	}
}

} // namespace

uint32_t twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x) {
	uint32_t twiddled = 0;
	uint32_t min_dimension = p_width;
	uint32_t max_value = p_y;
	uint32_t shift_count = 0;

	ERR_FAIL_COND_V(p_y >= p_height, 0);
	ERR_FAIL_COND_V(p_x >= p_width, 0);

	ERR_FAIL_COND_V(!is_po2(p_height), 0);
	ERR_FAIL_COND_V(!is_po2(p_width), 0);

	if (p_height < p_width) {
		min_dimension = p_height;
		max_value = p_x;
	}

	for (uint32_t bit = 1; bit < min_dimension; bit <<= 1) {
		if (p_y & bit) {
			twiddled |= 1u << (2 * shift_count);
		}
		if (p_x & bit) {
			twiddled |= 2u << (2 * shift_count);
		}
		shift_count++;
	}

	twiddled |= (max_value >> shift_count) << (2 * shift_count);
	return twiddled;
}

void _pvrtc_decompress(Image *p_img) {
	ERR_FAIL_COND(p_img->get_format() != Image::FORMAT_PVRTC2 && p_img->get_format() != Image::FORMAT_PVRTC2A && p_img->get_format() != Image::FORMAT_PVRTC4 && p_img->get_format() != Image::FORMAT_PVRTC4A);

	const bool _2bit = (p_img->get_format() == Image::FORMAT_PVRTC2 || p_img->get_format() == Image::FORMAT_PVRTC2A);
	const int width = p_img->get_width();
	const int height = p_img->get_height();

	// The decoder reads a grid of at least 2 x 2 blocks, which a small
	// image's level 0 does not hold (a 4 x 4 PVRTC4 level is one block).
	// Blocks past the level read from a zeroed copy, never past the buffer.
	const int xb = _2bit ? 8 : 4;
	const uint64_t grid_bytes = uint64_t(MAX(2, width / xb)) * uint64_t(MAX(2, height / 4)) * 8;
	const PoolVector<uint8_t> data = p_img->get_data();
	const uint64_t level_bytes = MIN(uint64_t(Image::get_image_data_size(width, height, p_img->get_format(), false)), uint64_t(data.size()));
	PoolVector<uint8_t>::Read r = data.read();
	PoolVector<uint8_t> padded;
	const uint8_t *blocks = r.ptr();
	if (grid_bytes > level_bytes) {
		ERR_FAIL_COND(padded.resize(int(grid_bytes)) != OK);
		PoolVector<uint8_t>::Write pw = padded.write();
		memcpy(pw.ptr(), r.ptr(), size_t(level_bytes));
		memset(pw.ptr() + level_bytes, 0, size_t(grid_bytes - level_bytes));
		blocks = nullptr;
	}
	PoolVector<uint8_t>::Read pr = padded.read();
	if (!blocks) {
		blocks = pr.ptr();
	}

	PoolVector<uint8_t> newdata;
	ERR_FAIL_COND(newdata.resize(width * height * 4) != OK);
	{
		PoolVector<uint8_t>::Write w = newdata.write();
		_decompress_pvrtc(blocks, _2bit, width, height, w.ptr());
	}

	const bool make_mipmaps = p_img->has_mipmaps();
	r.release();
	pr.release();
	p_img->create(width, height, false, Image::FORMAT_RGBA8, newdata);
	if (make_mipmaps) {
		p_img->generate_mipmaps(false);
	}
}
