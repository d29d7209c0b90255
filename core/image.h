#ifndef IMAGE_H
#define IMAGE_H

#include "core/color.h"
#include "core/dictionary.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/pool_vector.h"
#include "core/resource.h"
#include "core/type_info.h"

// The engine's in-memory picture: width, height, one of 37 pixel formats, an
// optional chain of mipmap levels and one byte buffer holding every level.
// Codecs are not linked here: they plug into the static slots below.

class Image;

typedef Error (*SavePNGFunc)(const String &p_path, const Ref<Image> &p_img);
typedef PoolVector<uint8_t> (*SavePNGBufferFunc)(const Ref<Image> &p_img);
typedef Ref<Image> (*ImageMemLoadFunc)(const uint8_t *p_png, int p_size);
typedef Error (*SaveEXRFunc)(const String &p_path, const Ref<Image> &p_img, bool p_grayscale);

class Image : public Resource {
	QNCLASS(Image, Resource);

public:
	static SavePNGFunc save_png_func;
	static SavePNGBufferFunc save_png_buffer_func;
	static SaveEXRFunc save_exr_func;

	enum {
		MAX_WIDTH = 16384,
		MAX_HEIGHT = 16384
	};

	enum Format : int {
		FORMAT_L8,  // Luminance.
		FORMAT_LA8, // Luminance and alpha.
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_RGBA4444,
		FORMAT_RGBA5551,
		FORMAT_RF, // Float.
		FORMAT_RGF,
		FORMAT_RGBF,
		FORMAT_RGBAF,
		FORMAT_RH, // Half float.
		FORMAT_RGH,
		FORMAT_RGBH,
		FORMAT_RGBAH,
		FORMAT_RGBE9995,
		FORMAT_DXT1,       // BC1.
		FORMAT_DXT3,       // BC2.
		FORMAT_DXT5,       // BC3.
		FORMAT_RGTC_R,     // BC4.
		FORMAT_RGTC_RG,    // BC5.
		FORMAT_BPTC_RGBA,  // BC7.
		FORMAT_BPTC_RGBF,  // BC6H signed.
		FORMAT_BPTC_RGBFU, // BC6H unsigned.
		FORMAT_PVRTC2,
		FORMAT_PVRTC2A,
		FORMAT_PVRTC4,
		FORMAT_PVRTC4A,
		FORMAT_ETC,
		FORMAT_ETC2_R11,
		FORMAT_ETC2_R11S,
		FORMAT_ETC2_RG11,
		FORMAT_ETC2_RG11S,
		FORMAT_ETC2_RGB8,
		FORMAT_ETC2_RGBA8,
		FORMAT_ETC2_RGB8A1,
		FORMAT_MAX
	};

	static const char *format_names[FORMAT_MAX];

	enum Interpolation : int {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR,
		INTERPOLATE_CUBIC,
		INTERPOLATE_TRILINEAR,
		INTERPOLATE_LANCZOS,
		// Not bound: the number of kernels.
		INTERPOLATE_MAX
	};

	enum CompressMode : int {
		COMPRESS_S3TC,
		COMPRESS_PVRTC2,
		COMPRESS_PVRTC4,
		COMPRESS_ETC,
		COMPRESS_ETC2,
		COMPRESS_BPTC,
		COMPRESS_MAX
	};

	enum CompressSource : int {
		COMPRESS_SOURCE_GENERIC,
		COMPRESS_SOURCE_SRGB,
		COMPRESS_SOURCE_NORMAL,
		COMPRESS_SOURCE_LAYERED,
		COMPRESS_SOURCE_MAX
	};

	enum AlphaMode : int {
		ALPHA_NONE,
		ALPHA_BIT,
		ALPHA_BLEND
	};

	enum DetectedChannels : int {
		DETECTED_L,
		DETECTED_LA,
		DETECTED_R,
		DETECTED_RG,
		DETECTED_RGB,
		DETECTED_RGBA,
	};

	// Codec slots, written once while drivers and modules register and only
	// read afterwards. An empty slot makes its operation fail softly.
	static ImageMemLoadFunc _png_mem_loader_func;
	static ImageMemLoadFunc _jpg_mem_loader_func;
	static ImageMemLoadFunc _webp_mem_loader_func;
	static ImageMemLoadFunc _tga_mem_loader_func;
	static ImageMemLoadFunc _bmp_mem_loader_func;

	static void (*_image_compress_bc_func)(Image *, float, CompressSource p_source);
	static void (*_image_compress_bptc_func)(Image *, float p_lossy_quality, CompressSource p_source);
	static void (*_image_compress_pvrtc2_func)(Image *);
	static void (*_image_compress_pvrtc4_func)(Image *);
	static void (*_image_compress_etc1_func)(Image *, float);
	static void (*_image_compress_etc2_func)(Image *, float, CompressSource p_source);

	static void (*_image_decompress_pvrtc)(Image *);
	static void (*_image_decompress_bc)(Image *);
	static void (*_image_decompress_bptc)(Image *);
	static void (*_image_decompress_etc1)(Image *);
	static void (*_image_decompress_etc2)(Image *);

	static PoolVector<uint8_t> (*webp_lossy_packer)(const Ref<Image> &p_image, float p_quality);
	static PoolVector<uint8_t> (*webp_lossless_packer)(const Ref<Image> &p_image);
	static Ref<Image> (*webp_unpacker)(const PoolVector<uint8_t> &p_buffer);
	static PoolVector<uint8_t> (*png_packer)(const Ref<Image> &p_image);
	static Ref<Image> (*png_unpacker)(const PoolVector<uint8_t> &p_buffer);

	PoolVector<uint8_t>::Write write_lock;

protected:
	static void _bind_methods();

private:
	// The half-float, shared-exponent and unpacked-8-bit helpers that the
	// kernels of several files share live in image_internal.h.
	friend struct ImageInternal;

	void _create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
		create(p_width, p_height, p_use_mipmaps, p_format);
	}

	void _create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
		create(p_width, p_height, p_use_mipmaps, p_format, p_data);
	}

	Format format = FORMAT_L8;
	PoolVector<uint8_t> data;
	int width = 0;
	int height = 0;
	bool mipmaps = false;

	// The level's place in the buffer; offsets and sizes always follow the
	// size rule, so they never point past data.
	void _get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const;

	// The size rule in 64-bit arithmetic: the largest images of the wide
	// formats need more bytes than a 32-bit count holds.
	static int64_t _get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);

	bool _can_modify(Format p_format) const;

	// Swaps in a new buffer and shape. A held write lock pins the buffer
	// being replaced and would outlive it, so it is released first.
	void _replace(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);

	// Write access for operations that rewrite pixels in place: while the
	// image is locked, the locked buffer itself (a copy-on-write here would
	// leave the lock on a buffer that only others hold).
	PoolVector<uint8_t>::Write _write_data();

	Error _load_from_buffer(const PoolVector<uint8_t> &p_array, ImageMemLoadFunc p_loader);

	// Resampling and halving of the packed formats, through unpacked
	// 8-bit or float pixels.
	void _resize_packed(int p_width, int p_height, Interpolation p_interpolation);

	void _set_color_at_ofs(uint8_t *p_ptr, uint32_t p_ofs, const Color &p_color);
	Color _get_color_at_ofs(const uint8_t *p_ptr, uint32_t p_ofs) const;

public:
	// The stored form: the setter and getter of the property "data".
	Dictionary _get_data() const;
	void _set_data(const Dictionary &p_data);

	int get_width() const;
	int get_height() const;
	Vector2 get_size() const;
	bool has_mipmaps() const;
	int get_mipmap_count() const;

	// Convert the image to another format, conversion only to raw byte format.
	void convert(Format p_new_format);

	Format get_format() const;

	int get_mipmap_offset(int p_mipmap) const;
	void get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const;
	void get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const;

	void resize_to_po2(bool p_square = false, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	void shrink_x2();
	void expand_x2_hq2x();
	bool is_size_po2() const;

	void crop_from_point(int p_x, int p_y, int p_width, int p_height);
	void crop(int p_width, int p_height);

	void flip_x();
	void flip_y();

	Error generate_mipmaps(bool p_renormalize = false);
	void clear_mipmaps();
	void normalize();

	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// The XPM subset of pictures built into the program.
	void create(const char **p_xpm);

	bool empty() const;

	PoolVector<uint8_t> get_data() const;

	Error load(const String &p_path);
	Error save_png(const String &p_path) const;
	PoolVector<uint8_t> save_png_to_buffer() const;
	Error save_exr(const String &p_path, bool p_grayscale) const;

	Image();
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	Image(const char **p_xpm);
	// From encoded PNG or JPEG bytes.
	Image(const uint8_t *p_mem_png_jpg, int p_len);

	AlphaMode detect_alpha() const;
	bool is_invisible() const;

	static int get_format_pixel_size(Format p_format);
	static int get_format_pixel_rshift(Format p_format);
	static int get_format_block_size(Format p_format);
	static void get_format_min_pixel_size(Format p_format, int &r_w, int &r_h);

	// Byte counts of level 0 alone or of the whole chain; 64-bit, see the
	// size rule.
	static int64_t get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps = false);
	static int get_image_required_mipmaps(int p_width, int p_height, Format p_format);
	static int64_t get_image_mipmap_offset(int p_width, int p_height, Format p_format, int p_mipmap);

	Error compress(CompressMode p_mode = COMPRESS_S3TC, CompressSource p_source = COMPRESS_SOURCE_GENERIC, float p_lossy_quality = 0.7);
	Error decompress();
	bool is_compressed() const;

	void fix_alpha_edges();
	void premultiply_alpha();
	void srgb_to_linear();
	void normalmap_to_xy();
	Ref<Image> rgbe_to_srgb();
	void bumpmap_to_normalmap(float bump_scale = 1.0);

	void blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	void fill(const Color &p_color);
	void fill_rect(const Rect2 &p_rect, const Color &p_color);

	Rect2 get_used_rect() const;
	Ref<Image> get_rect(const Rect2 &p_area) const;

	static void set_compress_bc_func(void (*p_compress_func)(Image *, float, CompressSource));
	static void set_compress_bptc_func(void (*p_compress_func)(Image *, float, CompressSource));
	static String get_format_name(Format p_format);

	Error load_png_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_jpg_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_webp_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_tga_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_bmp_from_buffer(const PoolVector<uint8_t> &p_array);

	void copy_internals_from(const Ref<Image> &p_image);

	DetectedChannels get_detected_channels();
	void optimize_channels();

	Color get_pixelv(const Point2 &p_src) const;
	Color get_pixel(int p_x, int p_y) const;
	void set_pixelv(const Point2 &p_dst, const Color &p_color);
	void set_pixel(int p_x, int p_y, const Color &p_color);

	void lock();
	void unlock();

	// The per-component building blocks of mipmap generation.
	static void average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d);
	static void average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d);
	static void average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d);
	static void average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d);
	static void renormalize_uint8(uint8_t *p_rgb);
	static void renormalize_float(float *p_rgb);
	static void renormalize_half(uint16_t *p_rgb);
	static void renormalize_rgbe9995(uint32_t *p_rgb);

	virtual Ref<Resource> duplicate(bool p_subresources = false) const override;

	~Image() override;
};

VARIANT_ENUM_CAST(Image::Format)
VARIANT_ENUM_CAST(Image::Interpolation)
VARIANT_ENUM_CAST(Image::CompressMode)
VARIANT_ENUM_CAST(Image::CompressSource)
VARIANT_ENUM_CAST(Image::AlphaMode)
VARIANT_ENUM_CAST(Image::DetectedChannels)

#endif // IMAGE_H
