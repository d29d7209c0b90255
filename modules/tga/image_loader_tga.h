#ifndef IMAGE_LOADER_TGA_H
#define IMAGE_LOADER_TGA_H

#include "core/io/image_loader.h"

// Truevision TGA files, raw or run-length coded, colour-mapped, true-colour
// or grey, 8, 24 or 32 bits per pixel, read into RGBA8. Constructing one
// fills Image's TGA decoder slot.
class ImageLoaderTGA : public ImageFormatLoader {
	// A fixed underlying type: the field holds whatever byte the file has.
	enum tga_type_e : uint32_t {
		TGA_TYPE_NO_DATA = 0,
		TGA_TYPE_INDEXED = 1,
		TGA_TYPE_RGB = 2,
		TGA_TYPE_BW = 3,
		TGA_TYPE_RLE_INDEXED = 9,
		TGA_TYPE_RLE_RGB = 10,
		TGA_TYPE_RLE_BW = 11
	};

	enum tga_origin_e {
		TGA_ORIGIN_LEFT = 0x00,
		TGA_ORIGIN_RIGHT = 0x10,
		TGA_ORIGIN_BOTTOM = 0x00,
		TGA_ORIGIN_TOP = 0x20
	};

	// The 18 header bytes as read; the record itself takes 24 bytes,
	// which is also the shortest file accepted.
	struct tga_header_s {
		uint8_t id_length;
		uint8_t color_map_type;
		tga_type_e image_type;

		uint16_t first_color_entry;
		uint16_t color_map_length;
		uint8_t color_map_depth;

		uint16_t x_origin;
		uint16_t y_origin;
		uint16_t image_width;
		uint16_t image_height;
		uint8_t pixel_depth;
		uint8_t image_descriptor;
	};

	static_assert(sizeof(tga_header_s) == 24, "the shortest file accepted is the record's size");

	static Error decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size, size_t p_input_size);
	static Error convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, const tga_header_s &p_header, const uint8_t *p_palette, const bool p_is_monochrome, size_t p_input_size);

public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderTGA();
};

#endif // IMAGE_LOADER_TGA_H
