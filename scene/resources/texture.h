#ifndef TEXTURE_H
#define TEXTURE_H

#include "core/color.h"
#include "core/image.h"
#include "core/math/rect2.h"
#include "core/resource.h"

class BitMap;

// A two-dimensional image held by the rendering server: its size, alpha and
// sampling flags, the server object (get_rid) and the routines that draw it
// on a canvas item. Every state lives in the subclasses.
class Texture : public Resource {
	QNCLASS(Texture, Resource);

protected:
	static void _bind_methods();

public:
	// The bits equal the rendering server's texture flags and are handed to
	// it unchanged.
	enum Flags : uint32_t {
		FLAG_MIPMAPS = 1,
		FLAG_REPEAT = 2,
		FLAG_FILTER = 4,
		FLAG_ANISOTROPIC_FILTER = 8,
		FLAG_CONVERT_TO_LINEAR = 16,
		FLAG_MIRRORED_REPEAT = 32,
		FLAG_VIDEO_SURFACE = 2048,
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER,
	};

	virtual RID get_rid() const override = 0;
	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	virtual Size2 get_size() const;
	virtual bool is_pixel_opaque(int p_x, int p_y) const;
	virtual bool has_alpha() const = 0;
	virtual void set_flags(uint32_t p_flags) = 0;
	virtual uint32_t get_flags() const = 0;
	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const;
	virtual bool get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const;
	virtual Ref<Image> get_data() const { return Ref<Image>(); }

	// Every texture class is saved as a "Texture".
	virtual String get_class_name_for_saving() const override { return "Texture"; }

	Texture() {}
};

VARIANT_ENUM_CAST(Texture::Flags)

// A texture made from an Image in memory: it uploads the image into a
// server texture it owns and answers from what it stored.
class ImageTexture : public Texture {
	QNCLASS(ImageTexture, Texture);

public:
	// Kept and saved only: nothing uploaded or drawn depends on them.
	enum Storage : int {
		STORAGE_RAW,
		STORAGE_COMPRESS_LOSSY,
		STORAGE_COMPRESS_LOSSLESS
	};

private:
	RID texture;
	Image::Format format = Image::FORMAT_L8;
	uint32_t flags = FLAGS_DEFAULT;
	int width = 0;
	int height = 0;
	Storage storage = STORAGE_RAW;
	float lossy_storage_quality = 0.7;
	// Built by the first opacity query after an upload.
	mutable Ref<BitMap> alpha_cache;
	bool image_stored = false;

	void _set_data(const Dictionary &p_data);

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

	void _reload_hook(const RID &p_hook);
	virtual void _resource_path_changed() override {}

public:
	static void on_class_registered();
	virtual String get_base_extension() const override { return "tex"; }

	void create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags = FLAGS_DEFAULT);
	void create_from_image(const Ref<Image> &p_image, uint32_t p_flags = FLAGS_DEFAULT);
	void set_data(const Ref<Image> &p_image);
	virtual Ref<Image> get_data() const override;
	Image::Format get_format() const { return format; }
	Error load(const String &p_path);

	virtual void set_flags(uint32_t p_flags) override;
	virtual uint32_t get_flags() const override { return flags; }
	void set_size_override(const Size2 &p_size);

	void set_storage(Storage p_storage) { storage = p_storage; }
	Storage get_storage() const { return storage; }
	void set_lossy_storage_quality(float p_quality) { lossy_storage_quality = p_quality; }
	float get_lossy_storage_quality() const { return lossy_storage_quality; }

	virtual void set_path(const String &p_path, bool p_take_over = false) override;
	virtual void reload_from_file() override;

	virtual RID get_rid() const override { return texture; }
	virtual int get_width() const override { return width; }
	virtual int get_height() const override { return height; }
	virtual bool has_alpha() const override;
	virtual bool is_pixel_opaque(int p_x, int p_y) const override;

	virtual void draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	virtual void draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile = false, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>()) const override;
	virtual void draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true) const override;

	ImageTexture();
	~ImageTexture();
};

VARIANT_ENUM_CAST(ImageTexture::Storage)

#endif // TEXTURE_H
