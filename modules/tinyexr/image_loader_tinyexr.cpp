#include "modules/tinyexr/image_loader_tinyexr.h"

#include "core/image_internal.h"
#include "core/io/image_loader_utils.h"

#include <tinyexr.h>

#include <cmath>
#include <cstring>

namespace {

// Releases TinyEXR's records on every return.
struct ExrRecords {
	EXRHeader header;
	EXRImage image;
	bool image_initialised = false;

	ExrRecords() { InitEXRHeader(&header); }
	~ExrRecords() {
		FreeEXRHeader(&header);
		if (image_initialised) {
			FreeEXRImage(&image);
		}
	}
};

// Compressed pixel data expands by at most about 1000 times (deflate) to
// 450 (PIZ's run codes); half channels are then widened to floats. TinyEXR
// allocates every channel of every tile before decoding, so a header that
// promises more than this of the bytes present is refused first.
const uint64_t EXR_MAX_EXPANSION = 4096;
const uint64_t EXR_EXPANSION_SLACK = 1 << 20;

int64_t _level_size(int64_t p_top, int p_level, int p_rounding) {
	const int64_t b = int64_t(1) << p_level;
	int64_t size = p_top / b;
	if (p_rounding == TINYEXR_TILE_ROUND_UP && size * b < p_top) {
		size++;
	}
	return size > 1 ? size : 1;
}

int _level_count(int64_t p_size, int p_rounding) {
	int floor_log = 0;
	while ((int64_t(1) << (floor_log + 1)) <= p_size) {
		floor_log++;
	}
	const bool exact = (int64_t(1) << floor_log) == p_size;
	return (p_rounding == TINYEXR_TILE_ROUND_DOWN || exact ? floor_log : floor_log + 1) + 1;
}

// The bytes TinyEXR allocates for the decoded samples (4 per sample, half
// ones being widened), or 0 for a header it cannot decode safely.
uint64_t _decoded_bytes(const EXRHeader &p_header) {
	const int64_t width = int64_t(p_header.data_window.max_x) - p_header.data_window.min_x + 1;
	const int64_t height = int64_t(p_header.data_window.max_y) - p_header.data_window.min_y + 1;
	if (width <= 0 || height <= 0 || p_header.num_channels <= 0) {
		return 0;
	}
	const uint64_t channels = uint64_t(p_header.num_channels);
	if (!p_header.tiled) {
		return uint64_t(width) * uint64_t(height) * channels * 4;
	}
	const int64_t tile_x = p_header.tile_size_x;
	const int64_t tile_y = p_header.tile_size_y;
	// TinyEXR stops the process on a level mode it does not know and on
	// tile sizes near the integer limit.
	if (tile_x <= 0 || tile_y <= 0 || tile_x > (1 << 16) || tile_y > (1 << 16) || p_header.tile_level_mode < TINYEXR_TILE_ONE_LEVEL || p_header.tile_level_mode > TINYEXR_TILE_RIPMAP_LEVELS) {
		return 0;
	}
	const int rounding = p_header.tile_rounding_mode;
	int levels_x = 1;
	int levels_y = 1;
	if (p_header.tile_level_mode == TINYEXR_TILE_MIPMAP_LEVELS) {
		levels_x = _level_count(MAX(width, height), rounding);
	} else if (p_header.tile_level_mode == TINYEXR_TILE_RIPMAP_LEVELS) {
		levels_x = _level_count(width, rounding);
		levels_y = _level_count(height, rounding);
	}
	uint64_t total = 0;
	for (int ly = 0; ly < levels_y; ly++) {
		for (int lx = 0; lx < levels_x; lx++) {
			const int level_y = p_header.tile_level_mode == TINYEXR_TILE_MIPMAP_LEVELS ? lx : ly;
			const uint64_t tiles_x = uint64_t((_level_size(width, lx, rounding) + tile_x - 1) / tile_x);
			const uint64_t tiles_y = uint64_t((_level_size(height, level_y, rounding) + tile_y - 1) / tile_y);
			total += tiles_x * tiles_y * uint64_t(tile_x) * uint64_t(tile_y) * channels * 4;
			if (total > ImageLoaderUtils::MAX_BUFFER * 64) {
				return total;
			}
		}
	}
	return total;
}

float _srgb_to_linear(float p_value) {
	const double v = p_value;
	return float(v < 0.04045 ? v * (1.0 / 12.92) : std::pow((v + 0.055) * (1.0 / 1.055), 2.4));
}

// One sample as a float. Unsigned-integer channels are converted by value,
// not reinterpreted.
float _sample(const EXRHeader &p_header, const unsigned char *const *p_images, int p_channel, int64_t p_index) {
	if (p_header.requested_pixel_types[p_channel] == TINYEXR_PIXELTYPE_UINT) {
		return float(reinterpret_cast<const uint32_t *>(p_images[p_channel])[p_index]);
	}
	return reinterpret_cast<const float *>(p_images[p_channel])[p_index];
}

} // namespace

Error ImageLoaderTinyEXR::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	// From the current position: inside a ".image" file the EXR starts
	// after the container's header.
	const uint64_t src_image_len = ImageLoaderUtils::remaining(f);
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);

	PoolVector<uint8_t> src_image;
	Error read_err = ImageLoaderUtils::read_buffer(f, src_image_len, src_image);
	f->close();
	if (read_err != OK) {
		return read_err;
	}
	PoolVector<uint8_t>::Read r = src_image.read();

	EXRVersion exr_version;
	ExrRecords records;
	EXRHeader &exr_header = records.header;
	EXRImage &exr_image = records.image;
	const char *err = nullptr;

	int ret = ParseEXRVersionFromMemory(&exr_version, r.ptr(), size_t(src_image_len));
	if (ret != TINYEXR_SUCCESS) {
		return ERR_FILE_CORRUPT;
	}

	ret = ParseEXRHeaderFromMemory(&exr_header, &exr_version, r.ptr(), size_t(src_image_len), &err);
	if (ret != TINYEXR_SUCCESS) {
		if (err) {
			ERR_PRINT(String(err));
			FreeEXRErrorMessage(err);
		}
		return ERR_FILE_CORRUPT;
	}

	// Half channels are widened to floats while decoding; the image stays
	// half when any channel was half.
	bool is_half = false;
	for (int i = 0; i < exr_header.num_channels; i++) {
		if (exr_header.pixel_types[i] == TINYEXR_PIXELTYPE_HALF) {
			exr_header.requested_pixel_types[i] = TINYEXR_PIXELTYPE_FLOAT;
			is_half = true;
		}
	}

	const uint64_t decoded = _decoded_bytes(exr_header);
	ERR_FAIL_COND_V_MSG(decoded == 0 || decoded > src_image_len * EXR_MAX_EXPANSION + EXR_EXPANSION_SLACK, ERR_FILE_CORRUPT, "The EXR header describes more pixel data than the file can hold.");

	InitEXRImage(&exr_image);
	records.image_initialised = true;
	// When scanline data fails to decode, TinyEXR releases the record itself
	// but only as many channel buffers as the record counts, which it sets
	// only on success: counting them up front lets it free them all.
	exr_image.num_channels = exr_header.num_channels;
	ret = LoadEXRImageFromMemory(&exr_image, &exr_header, r.ptr(), size_t(src_image_len), &err);
	if (ret != TINYEXR_SUCCESS) {
		// A failed decode has already released the image record (leaving its
		// pointers behind): releasing it again would free them twice.
		records.image_initialised = false;
		if (err) {
			ERR_PRINT(String(err));
			FreeEXRErrorMessage(err);
		}
		return ERR_FILE_CORRUPT;
	}

	// Channels are picked by exact name; later matches win, and Y stands
	// for all three colours.
	int idxR = -1;
	int idxG = -1;
	int idxB = -1;
	int idxA = -1;
	for (int c = 0; c < exr_header.num_channels; c++) {
		const char *name = exr_header.channels[c].name;
		if (strcmp(name, "R") == 0) {
			idxR = c;
		} else if (strcmp(name, "G") == 0) {
			idxG = c;
		} else if (strcmp(name, "B") == 0) {
			idxB = c;
		} else if (strcmp(name, "A") == 0) {
			idxA = c;
		} else if (strcmp(name, "Y") == 0) {
			idxR = c;
			idxG = c;
			idxB = c;
		}
	}

	int channel_count = 0;
	Image::Format format;
	if (idxA != -1) {
		ERR_FAIL_COND_V(idxR == -1, ERR_FILE_CORRUPT);
		channel_count = 4;
		format = is_half ? Image::FORMAT_RGBAH : Image::FORMAT_RGBAF;
	} else if (idxB != -1) {
		ERR_FAIL_COND_V(idxG == -1, ERR_FILE_CORRUPT);
		ERR_FAIL_COND_V(idxR == -1, ERR_FILE_CORRUPT);
		channel_count = 3;
		format = is_half ? Image::FORMAT_RGBH : Image::FORMAT_RGBF;
	} else if (idxG != -1) {
		ERR_FAIL_COND_V(idxR == -1, ERR_FILE_CORRUPT);
		channel_count = 2;
		format = is_half ? Image::FORMAT_RGH : Image::FORMAT_RGF;
	} else {
		ERR_FAIL_COND_V(idxR == -1, ERR_FILE_CORRUPT);
		channel_count = 1;
		format = is_half ? Image::FORMAT_RH : Image::FORMAT_RF;
	}

	const int width = exr_image.width;
	const int height = exr_image.height;
	const uint64_t element_size = is_half ? 2 : 4;
	const uint64_t output_size = uint64_t(width) * uint64_t(height) * uint64_t(channel_count) * element_size;
	ERR_FAIL_COND_V(width <= 0 || height <= 0 || output_size > ImageLoaderUtils::MAX_BUFFER, ERR_OUT_OF_MEMORY);

	PoolVector<uint8_t> imgdata;
	Error alloc_err = imgdata.resize(int(output_size));
	if (alloc_err != OK) {
		return alloc_err;
	}

	{
		PoolVector<uint8_t>::Write w = imgdata.write();
		// Pixels no tile covers stay zero.
		memset(w.ptr(), 0, size_t(output_size));
		float *iw = reinterpret_cast<float *>(w.ptr());
		uint16_t *hw = reinterpret_cast<uint16_t *>(w.ptr());

		// A scanline image is one tile covering the whole picture.
		EXRTile single_tile;
		memset(&single_tile, 0, sizeof(single_tile));
		const EXRTile *tiles = exr_image.tiles;
		int num_tiles = exr_image.num_tiles;
		int tile_width = exr_header.tile_size_x;
		int tile_height = exr_header.tile_size_y;
		if (!exr_header.tiled) {
			single_tile.width = width;
			single_tile.height = height;
			single_tile.images = exr_image.images;
			tiles = &single_tile;
			num_tiles = 1;
			tile_width = width;
			tile_height = height;
		}

		for (int tile_index = 0; tile_index < num_tiles; tile_index++) {
			const EXRTile &tile = tiles[tile_index];
			if (!tile.images) {
				continue;
			}
			const int64_t x0 = int64_t(tile.offset_x) * tile_width;
			const int64_t y0 = int64_t(tile.offset_y) * tile_height;
			// Tiles never write outside the picture.
			const int64_t rows = MIN(int64_t(tile.height), MIN(int64_t(tile_height), int64_t(height) - y0));
			const int64_t cols = MIN(int64_t(tile.width), MIN(int64_t(tile_width), int64_t(width) - x0));
			if (x0 < 0 || y0 < 0 || rows <= 0 || cols <= 0) {
				continue;
			}

			for (int64_t y = 0; y < rows; y++) {
				const int64_t row_start = ((y0 + y) * width + x0) * channel_count;
				for (int64_t x = 0; x < cols; x++) {
					const int64_t i = y * tile_width + x;
					float c[4];
					c[0] = _sample(exr_header, tile.images, idxR, i);
					c[1] = idxG != -1 ? _sample(exr_header, tile.images, idxG, i) : 0.0f;
					c[2] = idxB != -1 ? _sample(exr_header, tile.images, idxB, i) : 0.0f;
					c[3] = idxA != -1 ? _sample(exr_header, tile.images, idxA, i) : 1.0f;

					if (p_force_linear) {
						c[0] = _srgb_to_linear(c[0]);
						c[1] = _srgb_to_linear(c[1]);
						c[2] = _srgb_to_linear(c[2]);
					}

					// Red, green, blue and alpha as far as the format has
					// places; a missing green or blue (only possible beside
					// alpha) holds 0.
					const int64_t o = row_start + x * channel_count;
					if (is_half) {
						for (int k = 0; k < channel_count; k++) {
							hw[o + k] = ImageInternal::make_half(c[k]);
						}
					} else {
						for (int k = 0; k < channel_count; k++) {
							iw[o + k] = c[k];
						}
					}
				}
			}
		}
	}

	p_image->create(width, height, false, format, imgdata);
	return OK;
}

void ImageLoaderTinyEXR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("exr");
}

ImageLoaderTinyEXR::ImageLoaderTinyEXR() {
}
