#ifndef IMAGE_LOADER_BMP_H
#define IMAGE_LOADER_BMP_H

#include "core/io/image_loader.h"

// Uncompressed Windows bitmaps of 1, 4, 8, 24 and 32 bits per pixel, read
// into RGBA8. Constructing one fills Image's BMP decoder slot.
class ImageLoaderBMP : public ImageFormatLoader {
protected:
	static const unsigned BITMAP_SIGNATURE = 0x4d42;
	static const unsigned BITMAP_FILE_HEADER_SIZE = 14;
	// The smallest info header read; later versions are longer and their
	// extra fields are skipped.
	static const unsigned BITMAP_INFO_HEADER_MIN_SIZE = 40;

	enum bmp_compression_s {
		BI_RGB = 0x00,
		BI_RLE8 = 0x01, // Refused.
		BI_RLE4 = 0x02, // Refused.
		BI_BITFIELDS = 0x03,
		BI_JPEG = 0x04,
		BI_PNG = 0x05,
		BI_ALPHABITFIELDS = 0x06,
		BI_CMYK = 0x0b,
		BI_CMYKRLE8 = 0x0c, // Refused.
		BI_CMYKRLE4 = 0x0d  // Refused.
	};

	struct bmp_header_s {
		struct bmp_file_header_s {
			uint16_t bmp_signature = 0;
			uint32_t bmp_file_size = 0;
			uint32_t bmp_file_padding = 0;
			uint32_t bmp_file_offset = 0;
		} bmp_file_header;

		struct bmp_info_header_s {
			uint32_t bmp_header_size = 0;
			uint32_t bmp_width = 0;
			uint32_t bmp_height = 0;
			uint16_t bmp_planes = 0;
			uint16_t bmp_bit_count = 0;
			uint32_t bmp_compression = 0;
			uint32_t bmp_size_image = 0;
			uint32_t bmp_pixels_per_meter_x = 0;
			uint32_t bmp_pixels_per_meter_y = 0;
			uint32_t bmp_colors_used = 0;
			uint32_t bmp_important_colors = 0;
		} bmp_info_header;
	};

	// p_buffer holds p_buffer_size bytes read from the pixel-data offset on
	// (no more than the file had); p_color_buffer the colour table of
	// color_table_size 4-byte entries.
	static Error convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, uint64_t p_buffer_size, const uint8_t *p_color_buffer, const uint32_t color_table_size, const bmp_header_s &p_header);

public:
	Error load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	ImageLoaderBMP();
};

#endif // IMAGE_LOADER_BMP_H
