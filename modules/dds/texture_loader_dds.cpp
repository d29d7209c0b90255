#include "modules/dds/texture_loader_dds.h"

#include "core/io/image_loader_utils.h"
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "scene/resources/texture.h"

#include <cstdio>

#define PF_FOURCC(s) ((uint32_t)(((s)[3] << 24U) | ((s)[2] << 16U) | ((s)[1] << 8U) | ((s)[0])))

namespace {

enum {
	DDS_MAGIC = 0x20534444,
	DDSD_PITCH = 0x00000008,
	DDSD_LINEARSIZE = 0x00080000,
	DDSD_MIPMAPCOUNT = 0x00020000,
	DDPF_FOURCC = 0x00000004,
	DDPF_ALPHAPIXELS = 0x00000001,
	DDPF_INDEXED = 0x00000020,
	DDPF_RGB = 0x00000040,
};

enum DDSFormat {
	DDS_DXT1,
	DDS_DXT3,
	DDS_DXT5,
	DDS_ATI1,
	DDS_ATI2,
	DDS_A2XY,
	DDS_BGRA8,
	DDS_BGR8,
	DDS_RGBA8, // Not in the format, but reasonable to make.
	DDS_RGB8,
	DDS_BGR5A1,
	DDS_BGR565,
	DDS_BGR10A2,
	DDS_INDEXED,
	DDS_LUMINANCE,
	DDS_LUMINANCE_ALPHA,
	DDS_MAX
};

struct DDSFormatInfo {
	const char *name;
	bool compressed;
	bool palette;
	// Bytes per 4 x 4 block, or per pixel as stored.
	uint32_t block_size;
	Image::Format format;
};

const DDSFormatInfo dds_format_info[DDS_MAX] = {
	{ "DXT1/BC1", true, false, 8, Image::FORMAT_DXT1 },
	{ "DXT3/BC2", true, false, 16, Image::FORMAT_DXT3 },
	{ "DXT5/BC3", true, false, 16, Image::FORMAT_DXT5 },
	{ "ATI1/BC4", true, false, 8, Image::FORMAT_RGTC_R },
	{ "ATI2/3DC/BC5", true, false, 16, Image::FORMAT_RGTC_RG },
	{ "A2XY/DXN/BC5", true, false, 16, Image::FORMAT_RGTC_RG },
	{ "BGRA8", false, false, 4, Image::FORMAT_RGBA8 },
	{ "BGR8", false, false, 3, Image::FORMAT_RGB8 },
	{ "RGBA8", false, false, 4, Image::FORMAT_RGBA8 },
	{ "RGB8", false, false, 3, Image::FORMAT_RGB8 },
	{ "BGR5A1", false, false, 2, Image::FORMAT_RGBA8 },
	{ "BGR565", false, false, 2, Image::FORMAT_RGB8 },
	{ "BGR10A2", false, false, 4, Image::FORMAT_RGBA8 },
	{ "INDEXED", false, true, 1, Image::FORMAT_RGB8 },
	{ "GRAYSCALE", false, false, 1, Image::FORMAT_L8 },
	{ "GRAYSCALE_ALPHA", false, false, 2, Image::FORMAT_LA8 }
};

// Palette-indexed files hold 256 entries of red, green, blue and a flags
// byte between the header and the indices.
const uint32_t DDS_PALETTE_SIZE = 256 * 4;

} // namespace

RES ResourceFormatDDS::load_image(const String &p_path, Error *r_error) {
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

	uint32_t magic = f->get_32();
	uint32_t hsize = f->get_32();
	uint32_t flags = f->get_32();
	uint32_t height = f->get_32();
	uint32_t width = f->get_32();
	uint32_t pitch = f->get_32();
	/* uint32_t depth = */ f->get_32();
	uint32_t mipmaps = f->get_32();

	// Skip the reserved words.
	for (int i = 0; i < 11; i++) {
		f->get_32();
	}

	if (magic != DDS_MAGIC || hsize != 124) {
		ERR_FAIL_V_MSG(RES(), "Invalid or unsupported DDS texture file '" + p_path + "'.");
	}

	/* uint32_t format_size = */ f->get_32();
	uint32_t format_flags = f->get_32();
	uint32_t format_fourcc = f->get_32();
	uint32_t format_rgb_bits = f->get_32();
	uint32_t format_red_mask = f->get_32();
	uint32_t format_green_mask = f->get_32();
	uint32_t format_blue_mask = f->get_32();
	uint32_t format_alpha_mask = f->get_32();

	/* uint32_t caps_1 = */ f->get_32();
	/* uint32_t caps_2 = */ f->get_32();
	/* uint32_t caps_ddsx = */ f->get_32();

	// Reserved.
	f->get_32();
	f->get_32();

	// The end of a short file never reaches offset 128.
	while (f->get_position() < 128 && !f->eof_reached()) {
		f->get_8();
	}

	DDSFormat dds_format;

	if (format_flags & DDPF_FOURCC && format_fourcc == PF_FOURCC("DXT1")) {
		dds_format = DDS_DXT1;
	} else if (format_flags & DDPF_FOURCC && format_fourcc == PF_FOURCC("DXT3")) {
		dds_format = DDS_DXT3;
	} else if (format_flags & DDPF_FOURCC && format_fourcc == PF_FOURCC("DXT5")) {
		dds_format = DDS_DXT5;
	} else if (format_flags & DDPF_FOURCC && format_fourcc == PF_FOURCC("ATI1")) {
		dds_format = DDS_ATI1;
	} else if (format_flags & DDPF_FOURCC && format_fourcc == PF_FOURCC("ATI2")) {
		dds_format = DDS_ATI2;
	} else if (format_flags & DDPF_FOURCC && format_fourcc == PF_FOURCC("A2XY")) {
		dds_format = DDS_A2XY;
	} else if (format_flags & DDPF_RGB && format_flags & DDPF_ALPHAPIXELS && format_rgb_bits == 32 && format_red_mask == 0xff0000 && format_green_mask == 0xff00 && format_blue_mask == 0xff && format_alpha_mask == 0xff000000) {
		dds_format = DDS_BGRA8;
	} else if (format_flags & DDPF_RGB && !(format_flags & DDPF_ALPHAPIXELS) && format_rgb_bits == 24 && format_red_mask == 0xff0000 && format_green_mask == 0xff00 && format_blue_mask == 0xff) {
		dds_format = DDS_BGR8;
	} else if (format_flags & DDPF_RGB && format_flags & DDPF_ALPHAPIXELS && format_rgb_bits == 32 && format_red_mask == 0xff && format_green_mask == 0xff00 && format_blue_mask == 0xff0000 && format_alpha_mask == 0xff000000) {
		dds_format = DDS_RGBA8;
	} else if (format_flags & DDPF_RGB && !(format_flags & DDPF_ALPHAPIXELS) && format_rgb_bits == 24 && format_red_mask == 0xff && format_green_mask == 0xff00 && format_blue_mask == 0xff0000) {
		dds_format = DDS_RGB8;
	} else if (format_flags & DDPF_RGB && format_flags & DDPF_ALPHAPIXELS && format_rgb_bits == 16 && format_red_mask == 0x00007c00 && format_green_mask == 0x000003e0 && format_blue_mask == 0x0000001f && format_alpha_mask == 0x00008000) {
		dds_format = DDS_BGR5A1;
	} else if (format_flags & DDPF_RGB && format_flags & DDPF_ALPHAPIXELS && format_rgb_bits == 32 && format_red_mask == 0x3ff00000 && format_green_mask == 0xffc00 && format_blue_mask == 0x3ff && format_alpha_mask == 0xc0000000) {
		dds_format = DDS_BGR10A2;
	} else if (format_flags & DDPF_RGB && !(format_flags & DDPF_ALPHAPIXELS) && format_rgb_bits == 16 && format_red_mask == 0x0000f800 && format_green_mask == 0x000007e0 && format_blue_mask == 0x0000001f) {
		dds_format = DDS_BGR565;
	} else if (!(format_flags & DDPF_ALPHAPIXELS) && format_rgb_bits == 8 && format_red_mask == 0xff && format_green_mask == 0xff && format_blue_mask == 0xff) {
		dds_format = DDS_LUMINANCE;
	} else if ((format_flags & DDPF_ALPHAPIXELS) && format_rgb_bits == 16 && format_red_mask == 0xff && format_green_mask == 0xff && format_blue_mask == 0xff && format_alpha_mask == 0xff00) {
		dds_format = DDS_LUMINANCE_ALPHA;
	} else if (format_flags & DDPF_INDEXED && format_rgb_bits == 8) {
		dds_format = DDS_INDEXED;
	} else {
		char line[256];
		snprintf(line, sizeof(line), "unrecognized fourcc %x format_flags: %x - rgbbits %i - red_mask %x green mask %x blue mask %x alpha mask %x", format_fourcc, format_flags, int(format_rgb_bits), format_red_mask, format_green_mask, format_blue_mask, format_alpha_mask);
		print_line(String(line));
		ERR_FAIL_V_MSG(RES(), "Unrecognized or unsupported color layout in DDS '" + p_path + "'.");
	}

	if (!(flags & DDSD_MIPMAPCOUNT)) {
		mipmaps = 1;
	}

	const DDSFormatInfo &info = dds_format_info[dds_format];

	// The levels must make exactly the image Image holds: a whole chain
	// down to 1 x 1, or level 0 alone. Checking that first keeps the level
	// loops short and refuses a file that would make no image.
	const String mismatch = "DDS texture file '" + p_path + "' does not hold a complete image of its size, format and mipmaps.";
	ERR_FAIL_COND_V_MSG(width == 0 || height == 0 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT, RES(), mismatch);
	ERR_FAIL_COND_V_MSG(mipmaps != 1 && mipmaps != uint32_t(Image::get_image_required_mipmaps(int(width), int(height), info.format)) + 1, RES(), mismatch);

	PoolVector<uint8_t> src_data;
	PoolVector<uint8_t> palette;
	uint32_t w = width;
	uint32_t h = height;

	if (info.compressed) {
		// Block-compressed: partial blocks count whole.
		uint64_t size = uint64_t((w + 3) / 4) * ((h + 3) / 4) * info.block_size;
		ERR_FAIL_COND_V(size != pitch, RES());
		ERR_FAIL_COND_V(!(flags & DDSD_LINEARSIZE), RES());

		for (uint32_t i = 1; i < mipmaps; i++) {
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
			uint64_t bsize = uint64_t((w + 3) / 4) * ((h + 3) / 4) * info.block_size;
			size += bsize;
		}

		ERR_FAIL_COND_V_MSG(ImageLoaderUtils::remaining(f) < size, RES(), mismatch);
		ImageLoaderUtils::read_buffer(f, size, src_data);
	} else {
		if (info.palette) {
			ERR_FAIL_COND_V_MSG(ImageLoaderUtils::remaining(f) < DDS_PALETTE_SIZE, RES(), mismatch);
			ImageLoaderUtils::read_buffer(f, DDS_PALETTE_SIZE, palette);
		}

		uint64_t size = 0;
		for (uint32_t i = 0; i < mipmaps; i++) {
			size += uint64_t(w) * h * info.block_size;
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
		}

		// Stored bytes are read into the front of a buffer the widened
		// pixels fill.
		uint64_t buffer_size = size;
		if (dds_format == DDS_BGR565) {
			buffer_size = size * 3 / 2;
		} else if (dds_format == DDS_BGR5A1) {
			buffer_size = size * 2;
		} else if (dds_format == DDS_INDEXED) {
			buffer_size = size * 3;
		}

		ERR_FAIL_COND_V_MSG(ImageLoaderUtils::remaining(f) < size, RES(), mismatch);
		if (ImageLoaderUtils::read_buffer(f, size, src_data) != OK || src_data.resize(int(buffer_size)) != OK) {
			return RES();
		}
		PoolVector<uint8_t>::Write wb = src_data.write();
		uint8_t *data = wb.ptr();

		switch (dds_format) {
			case DDS_BGR5A1: {
				// To RGBA8, from the last pixel to the first.
				const uint64_t colcount = size / 2;
				for (uint64_t i = colcount; i-- > 0;) {
					const uint64_t src_ofs = i * 2;
					const uint64_t dst_ofs = i * 4;
					const uint16_t v = uint16_t(data[src_ofs] | (data[src_ofs + 1] << 8));
					data[dst_ofs] = uint8_t(((v >> 10) & 0x1F) << 3);
					data[dst_ofs + 1] = uint8_t(((v >> 5) & 0x1F) << 3);
					data[dst_ofs + 2] = uint8_t((v & 0x1F) << 3);
					data[dst_ofs + 3] = (v & 0x8000) ? 0xFF : 0;
				}
			} break;
			case DDS_BGR565: {
				const uint64_t colcount = size / 2;
				for (uint64_t i = colcount; i-- > 0;) {
					const uint64_t src_ofs = i * 2;
					const uint64_t dst_ofs = i * 3;
					const uint16_t v = uint16_t(data[src_ofs] | (data[src_ofs + 1] << 8));
					data[dst_ofs] = uint8_t(((v >> 11) & 0x1F) << 3);
					data[dst_ofs + 1] = uint8_t(((v >> 5) & 0x3F) << 2);
					data[dst_ofs + 2] = uint8_t((v & 0x1F) << 3);
				}
			} break;
			case DDS_BGR10A2: {
				// To RGBA8 in place: the upper 8 of each 10 bits.
				const uint64_t colcount = size / 4;
				for (uint64_t i = 0; i < colcount; i++) {
					const uint64_t ofs = i * 4;
					const uint32_t v = uint32_t(data[ofs]) | (uint32_t(data[ofs + 1]) << 8) | (uint32_t(data[ofs + 2]) << 16) | (uint32_t(data[ofs + 3]) << 24);
					const uint32_t a = v >> 30;
					data[ofs] = uint8_t((v >> 22) & 0xFF);
					data[ofs + 1] = uint8_t((v >> 12) & 0xFF);
					data[ofs + 2] = uint8_t((v >> 2) & 0xFF);
					data[ofs + 3] = a == 3 ? 0xFF : uint8_t(a * 64);
				}
			} break;
			case DDS_BGRA8: {
				const uint64_t colcount = size / 4;
				for (uint64_t i = 0; i < colcount; i++) {
					SWAP(data[i * 4 + 0], data[i * 4 + 2]);
				}
			} break;
			case DDS_BGR8: {
				const uint64_t colcount = size / 3;
				for (uint64_t i = 0; i < colcount; i++) {
					SWAP(data[i * 3 + 0], data[i * 3 + 2]);
				}
			} break;
			case DDS_INDEXED: {
				PoolVector<uint8_t>::Read pr = palette.read();
				const uint8_t *pal = pr.ptr();
				for (uint64_t i = size; i-- > 0;) {
					const uint8_t *entry = pal + data[i] * 4;
					data[i * 3 + 0] = entry[0];
					data[i * 3 + 1] = entry[1];
					data[i * 3 + 2] = entry[2];
				}
			} break;
			default: {
			}
		}
	}

	Ref<Image> img = memnew(Image(int(width), int(height), mipmaps != 1, info.format, src_data));
	ERR_FAIL_COND_V(img->empty(), RES());

	if (r_error) {
		*r_error = OK;
	}
	return img;
}

Ref<Resource> ResourceFormatDDS::load(const String &p_path, const String &p_original_path, Error *r_error) {
	RES img = load_image(p_path, r_error);
	if (img.is_null()) {
		return RES();
	}
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(img, Texture::FLAGS_DEFAULT);
	return texture;
}

void ResourceFormatDDS::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("dds");
}

bool ResourceFormatDDS::handles_type(const String &p_type) const {
	return ImageLoaderUtils::handles_texture_type(p_type);
}

String ResourceFormatDDS::get_resource_type(const String &p_path) const {
	return ImageLoaderUtils::texture_type_for(p_path, "dds", "ImageTexture");
}
