#include "scene/resources/texture.h"

#include "core/class_db.h"
#include "core/io/image_loader.h"
#include "core/io/resource_loader.h"
#include "scene/resources/bit_map.h"
#include "servers/visual_server.h"

#include <climits>

// --- Texture ---

Size2 Texture::get_size() const {
	return Size2(get_width(), get_height());
}

bool Texture::is_pixel_opaque(int p_x, int p_y) const {
	return true;
}

void Texture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	// Headless runs start without a rendering server.
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	RID normal_rid = p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
	vs->canvas_item_add_texture_rect(p_canvas_item, Rect2(p_pos, get_size()), get_rid(), false, p_modulate, p_transpose, normal_rid);
}

void Texture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	RID normal_rid = p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
	vs->canvas_item_add_texture_rect(p_canvas_item, p_rect, get_rid(), p_tile, p_modulate, p_transpose, normal_rid);
}

void Texture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	RID normal_rid = p_normal_map.is_valid() ? p_normal_map->get_rid() : RID();
	vs->canvas_item_add_texture_rect_region(p_canvas_item, p_rect, get_rid(), p_src_rect, p_modulate, p_transpose, normal_rid, p_clip_uv);
}

bool Texture::get_rect_region(const Rect2 &p_rect, const Rect2 &p_src_rect, Rect2 &r_rect, Rect2 &r_src_rect) const {
	r_rect = p_rect;
	r_src_rect = p_src_rect;
	return true;
}

void Texture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_width"), &Texture::get_width);
	ClassDB::bind_method(D_METHOD("get_height"), &Texture::get_height);
	ClassDB::bind_method(D_METHOD("get_size"), &Texture::get_size);
	ClassDB::bind_method(D_METHOD("has_alpha"), &Texture::has_alpha);
	ClassDB::bind_method(D_METHOD("set_flags", "flags"), &Texture::set_flags);
	ClassDB::bind_method(D_METHOD("get_flags"), &Texture::get_flags);
	ClassDB::bind_method(D_METHOD("draw", "canvas_item", "position", "modulate", "transpose", "normal_map"), &Texture::draw, DEFVAL(Color(1, 1, 1)), DEFVAL(false), DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("draw_rect", "canvas_item", "rect", "tile", "modulate", "transpose", "normal_map"), &Texture::draw_rect, DEFVAL(Color(1, 1, 1)), DEFVAL(false), DEFVAL(Variant()));
	ClassDB::bind_method(D_METHOD("draw_rect_region", "canvas_item", "rect", "src_rect", "modulate", "transpose", "normal_map", "clip_uv"), &Texture::draw_rect_region, DEFVAL(Color(1, 1, 1)), DEFVAL(false), DEFVAL(Variant()), DEFVAL(true));
	ClassDB::bind_method(D_METHOD("get_data"), &Texture::get_data);

	ADD_GROUP("Flags", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic Filter,Convert to Linear,Mirrored Repeat,Video Surface"), "set_flags", "get_flags");
	ADD_GROUP("", "");

	BIND_ENUM_CONSTANT(FLAGS_DEFAULT);
	BIND_ENUM_CONSTANT(FLAG_MIPMAPS);
	BIND_ENUM_CONSTANT(FLAG_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_FILTER);
	BIND_ENUM_CONSTANT(FLAG_ANISOTROPIC_FILTER);
	BIND_ENUM_CONSTANT(FLAG_CONVERT_TO_LINEAR);
	BIND_ENUM_CONSTANT(FLAG_MIRRORED_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_VIDEO_SURFACE);
}

// --- ImageTexture ---

// The usage of "image": the default usage and the bit by which the savers
// take the value once, when they scan for sub-resources (each read of
// "image" makes a new Image).
static const uint32_t IMAGE_PROPERTY_USAGE = PROPERTY_USAGE_DEFAULT | (1u << 24);

// A size component as an int, truncated; values past the int range (and
// NaN) are pinned to it instead of overflowing the conversion. The server
// refuses such sizes anyway.
static int _size_to_int(real_t p_value) {
	if (!(p_value == p_value)) {
		return 0;
	}
	return int(CLAMP(double(p_value), double(INT_MIN), double(INT_MAX)));
}

void ImageTexture::on_class_registered() {
	ClassDB::add_resource_base_extension("tex", "ImageTexture");
}

void ImageTexture::create(int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	flags = p_flags;
	vs->texture_allocate(texture, p_width, p_height, 0, p_format, VisualServer::TEXTURE_TYPE_2D, p_flags);
	format = p_format;
	width = p_width;
	height = p_height;
	_change_notify();
	emit_changed();
}

void ImageTexture::create_from_image(const Ref<Image> &p_image, uint32_t p_flags) {
	ERR_FAIL_COND_MSG(p_image.is_null() || p_image->empty(), "Invalid image");
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	flags = p_flags;
	width = p_image->get_width();
	height = p_image->get_height();
	format = p_image->get_format();
	vs->texture_allocate(texture, width, height, 0, format, VisualServer::TEXTURE_TYPE_2D, p_flags);
	vs->texture_set_data(texture, p_image, 0);
	_change_notify();
	emit_changed();
	alpha_cache.unref();
	image_stored = true;
}

void ImageTexture::set_data(const Ref<Image> &p_image) {
	ERR_FAIL_COND_MSG(p_image.is_null(), "Invalid image");
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	vs->texture_set_data(texture, p_image, 0);
	_change_notify();
	emit_changed();
	alpha_cache.unref();
	image_stored = true;
}

Ref<Image> ImageTexture::get_data() const {
	VisualServer *vs = VisualServer::get_singleton();
	if (!image_stored || !vs) {
		return Ref<Image>();
	}
	return vs->texture_get_data(texture, 0);
}

Error ImageTexture::load(const String &p_path) {
	WARN_PRINT_ONCE("This method has been deprecated and will be removed in the future.");
	Ref<Image> img;
	img.instance();
	Error err = img->load(p_path);
	if (err == OK) {
		create_from_image(img, FLAGS_DEFAULT);
	}
	return err;
}

void ImageTexture::set_flags(uint32_t p_flags) {
	if (flags == p_flags) {
		return;
	}
	flags = p_flags;
	// A texture never given a size only records its flags.
	if (width == 0 || height == 0) {
		return;
	}
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	vs->texture_set_flags(texture, flags);
	_change_notify("flags");
	emit_changed();
}

void ImageTexture::set_size_override(const Size2 &p_size) {
	if (p_size.x != 0) {
		width = _size_to_int(p_size.x);
	}
	if (p_size.y != 0) {
		height = _size_to_int(p_size.y);
	}
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	vs->texture_set_size_override(texture, width, height, 0);
}

void ImageTexture::set_path(const String &p_path, bool p_take_over) {
	VisualServer *vs = VisualServer::get_singleton();
	if (texture.is_valid() && vs) {
		vs->texture_set_path(texture, p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

void ImageTexture::reload_from_file() {
	String path = ResourceLoader::path_remap(get_path());
	if (!path.is_resource_file()) {
		return;
	}
	uint32_t kept_flags = get_flags();
	Ref<Image> img;
	img.instance();
	if (ImageLoader::load_image(path, img) == OK) {
		create_from_image(img, kept_flags);
	} else {
		Resource::reload_from_file();
		_change_notify();
		emit_changed();
	}
}

void ImageTexture::_reload_hook(const RID &p_hook) {
	String path = get_path();
	if (!path.is_resource_file()) {
		return;
	}
	Ref<Image> img;
	img.instance();
	Error err = ImageLoader::load_image(path, img);
	ERR_FAIL_COND_MSG(err != OK, "Cannot load image from path '" + path + "'.");
	VisualServer *vs = VisualServer::get_singleton();
	ERR_FAIL_NULL(vs);
	vs->texture_set_data(texture, img, 0);
	alpha_cache.unref();
	_change_notify();
	emit_changed();
}

bool ImageTexture::has_alpha() const {
	return format == Image::FORMAT_LA8 || format == Image::FORMAT_RGBA8;
}

bool ImageTexture::is_pixel_opaque(int p_x, int p_y) const {
	if (alpha_cache.is_null()) {
		Ref<Image> img = get_data();
		if (img.is_valid()) {
			if (img->is_compressed()) {
				// The image handed out by get_data stays as it is.
				img = img->duplicate();
				img->decompress();
			}
			alpha_cache.instance();
			alpha_cache->create_from_image_alpha(img, 0.1);
		}
	}
	if (alpha_cache.is_null()) {
		return true;
	}
	const int aw = int(alpha_cache->get_size().width);
	const int ah = int(alpha_cache->get_size().height);
	if (aw == 0 || ah == 0) {
		return true;
	}
	// The mask has the stored image's size; width and height may be
	// overridden. 64-bit products: a far-off point must not overflow.
	int64_t x = width ? int64_t(p_x) * aw / width : 0;
	int64_t y = height ? int64_t(p_y) * ah / height : 0;
	x = CLAMP(x, int64_t(0), int64_t(aw - 1));
	y = CLAMP(y, int64_t(0), int64_t(ah - 1));
	return alpha_cache->get_bit(Point2(x, y));
}

// A texture without a size draws nothing; otherwise the base routines draw
// this texture's server object at its (possibly overridden) size.
void ImageTexture::draw(RID p_canvas_item, const Point2 &p_pos, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((width | height) == 0) {
		return;
	}
	Texture::draw(p_canvas_item, p_pos, p_modulate, p_transpose, p_normal_map);
}

void ImageTexture::draw_rect(RID p_canvas_item, const Rect2 &p_rect, bool p_tile, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map) const {
	if ((width | height) == 0) {
		return;
	}
	Texture::draw_rect(p_canvas_item, p_rect, p_tile, p_modulate, p_transpose, p_normal_map);
}

void ImageTexture::draw_rect_region(RID p_canvas_item, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, const Ref<Texture> &p_normal_map, bool p_clip_uv) const {
	if ((width | height) == 0) {
		return;
	}
	Texture::draw_rect_region(p_canvas_item, p_rect, p_src_rect, p_modulate, p_transpose, p_normal_map, p_clip_uv);
}

void ImageTexture::_set_data(const Dictionary &p_data) {
	// A missing key reads as zero.
	Ref<Image> img = Ref<Resource>(RefPtr(p_data.get("image", Variant())));
	if (img.is_null()) {
		return;
	}
	create_from_image(img, uint32_t(int64_t(p_data.get("flags", 0))));
	storage = Storage(int(p_data.get("storage", 0)));
	lossy_storage_quality = float(p_data.get("lossy_quality", 0.0));
	set_size_override(Size2(p_data.get("size", Size2())));
}

bool ImageTexture::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == "image") {
		create_from_image(Ref<Resource>(RefPtr(p_value)), flags);
	} else if (p_name == "flags") {
		if (width == 0 || height == 0) {
			flags = uint32_t(int64_t(p_value));
		} else {
			set_flags(uint32_t(int64_t(p_value)));
		}
	} else if (p_name == "size") {
		Size2 s = p_value;
		width = _size_to_int(s.x);
		height = _size_to_int(s.y);
		VisualServer *vs = VisualServer::get_singleton();
		ERR_FAIL_NULL_V(vs, true);
		vs->texture_set_size_override(texture, width, height, 0);
	} else if (p_name == "_data") {
		_set_data(p_value);
	} else {
		return false;
	}
	return true;
}

bool ImageTexture::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == "image_data") {
		// Answered so that old files naming it load; the value is left as is.
	} else if (p_name == "image") {
		r_ret = Variant(RefPtr(get_data()));
	} else if (p_name == "flags") {
		r_ret = int64_t(flags);
	} else if (p_name == "size") {
		r_ret = Size2(width, height);
	} else {
		return false;
	}
	return true;
}

void ImageTexture::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter,Anisotropic,sRGB,Mirrored Repeat"));
	p_list->push_back(PropertyInfo(Variant::OBJECT, "image", PROPERTY_HINT_RESOURCE_TYPE, "Image", IMAGE_PROPERTY_USAGE));
	p_list->push_back(PropertyInfo(Variant::VECTOR2, "size", PROPERTY_HINT_NONE, ""));
}

void ImageTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("create", "width", "height", "format", "flags"), &ImageTexture::create, DEFVAL(FLAGS_DEFAULT));
	ClassDB::bind_method(D_METHOD("create_from_image", "image", "flags"), &ImageTexture::create_from_image, DEFVAL(FLAGS_DEFAULT));
	ClassDB::bind_method(D_METHOD("get_format"), &ImageTexture::get_format);
	ClassDB::bind_method(D_METHOD("load", "path"), &ImageTexture::load);
	ClassDB::bind_method(D_METHOD("set_data", "image"), &ImageTexture::set_data);
	ClassDB::bind_method(D_METHOD("set_storage", "mode"), &ImageTexture::set_storage);
	ClassDB::bind_method(D_METHOD("get_storage"), &ImageTexture::get_storage);
	ClassDB::bind_method(D_METHOD("set_lossy_storage_quality", "quality"), &ImageTexture::set_lossy_storage_quality);
	ClassDB::bind_method(D_METHOD("get_lossy_storage_quality"), &ImageTexture::get_lossy_storage_quality);
	ClassDB::bind_method(D_METHOD("set_size_override", "size"), &ImageTexture::set_size_override);
	ClassDB::bind_method(D_METHOD("_reload_hook", "rid"), &ImageTexture::_reload_hook);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "storage", PROPERTY_HINT_ENUM, "Uncompressed,Compress Lossy,Compress Lossless"), "set_storage", "get_storage");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lossy_quality", PROPERTY_HINT_RANGE, "0.0,1.0,0.01"), "set_lossy_storage_quality", "get_lossy_storage_quality");

	BIND_ENUM_CONSTANT(STORAGE_RAW);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSY);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSLESS);
}

ImageTexture::ImageTexture() {
	// Without a rendering server (headless) the texture has no server
	// object; the operations that need one report it.
	VisualServer *vs = VisualServer::get_singleton();
	if (vs) {
		texture = vs->texture_create();
	}
}

ImageTexture::~ImageTexture() {
	VisualServer *vs = VisualServer::get_singleton();
	if (vs && texture.is_valid()) {
		vs->free(texture);
	}
	alpha_cache.unref();
}
