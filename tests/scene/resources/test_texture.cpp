#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"
#include "scene/resources/bit_map.h"
#include "scene/resources/texture.h"
#include "tests/scene/resources/scene_test_fixture.h"
#include "tests/scene/resources/texture_visual_server.h"
#include "tests/scene/scene_test_utils.h"

#include <climits>
#include <cmath>

namespace {

// Counts "changed" and keeps the property names of list notifications.
class TexReceiver : public Object {
	QNCLASS(TexReceiver, Object);

public:
	int changed_count = 0;
	std::vector<std::string> notified;

	void on_changed() { changed_count++; }

protected:
	virtual void _changed_callback(Object *p_changed, const char *p_prop) override { notified.push_back(p_prop); }
	static void _bind_methods() { ClassDB::bind_method(D_METHOD("on_changed"), &TexReceiver::on_changed); }
};

// A texture that keeps every default body of the base class.
class PlainTexture : public Texture {
	QNCLASS(PlainTexture, Texture);

public:
	RID rid;
	int w = 3;
	int h = 5;
	virtual RID get_rid() const override { return rid; }
	virtual int get_width() const override { return w; }
	virtual int get_height() const override { return h; }
	virtual bool has_alpha() const override { return false; }
	virtual void set_flags(uint32_t p_flags) override {}
	virtual uint32_t get_flags() const override { return 0; }
};

// An image of p_w x p_h in p_format whose alpha (RGBA8/LA8) is given per
// pixel by p_alpha(x, y).
template <class F>
Ref<Image> make_image(int p_w, int p_h, Image::Format p_format, F p_alpha) {
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, false, p_format);
	img->lock();
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			img->set_pixel(x, y, Color(0.25, 0.5, 0.75, p_alpha(x, y) / 255.0));
		}
	}
	img->unlock();
	return img;
}

Ref<Image> rgba(int p_w, int p_h) {
	return make_image(p_w, p_h, Image::FORMAT_RGBA8, [](int, int) { return 255; });
}

class TextureTest : public ::testing::Test {
protected:
	Engine *engine = nullptr;
	SettingsScope settings;
	TextureVisualServer *vs = nullptr;
	TexReceiver *receiver = nullptr;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(TextureVisualServer);
		receiver = memnew(TexReceiver);
		ClassDB::register_class<PlainTexture>();
	}
	void TearDown() override {
		memdelete(receiver);
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
	}
	void watch(const Ref<Resource> &p_res) {
		ASSERT_EQ(p_res->connect("changed", receiver, "on_changed"), OK);
		p_res->add_change_receptor(receiver);
	}
	size_t count(const char *p_call) const { return std::count(vs->calls.begin(), vs->calls.end(), std::string(p_call)); }
};

TEST_F(TextureTest, BaseDefaultsDrawThroughTheServer) {
	Ref<PlainTexture> tex;
	tex.instance();
	tex->rid = vs->texture_create();
	Ref<PlainTexture> normal;
	normal.instance();
	normal->rid = vs->texture_create();
	const std::string t = vs->name(tex->rid), n = vs->name(normal->rid);

	EXPECT_EQ(tex->get_size(), Size2(3, 5));
	tex->w = 0;
	tex->h = 0;
	EXPECT_EQ(tex->get_size(), Size2());
	tex->w = 3;
	tex->h = 5;
	EXPECT_TRUE(tex->is_pixel_opaque(-100, 1000000));
	EXPECT_TRUE(tex->get_data().is_null());
	Rect2 r, s;
	EXPECT_TRUE(tex->get_rect_region(Rect2(1, 2, -3, -4), Rect2(5, 6, -7, 8), r, s));
	EXPECT_EQ(r, Rect2(1, 2, -3, -4));
	EXPECT_EQ(s, Rect2(5, 6, -7, 8));
	EXPECT_EQ(tex->get_class_name_for_saving(), "Texture");

	RID item = vs->canvas_item_create();
	std::vector<std::string> drawn = vs->during([&] {
		tex->draw(item, Point2(1, 2));
		tex->draw(item, Point2(1, 2), Color(1, 0, 0), true, normal);
		tex->draw_rect(item, Rect2(0, 0, -8, 8), true);
		tex->draw_rect_region(item, Rect2(0, 0, 4, 4), Rect2(1, 1, 2, 2));
		Array args;
		for (const Variant &v : { Variant(item), Variant(Rect2(0, 0, 4, 4)), Variant(Rect2(1, 1, 2, 2)), Variant(Color(1, 1, 1)), Variant(false), Variant(), Variant(false) }) {
			args.push_back(v);
		}
		tex->callv("draw_rect_region", args);
	});
	const std::string white = text(Color(1, 1, 1));
	EXPECT_EQ(drawn, (std::vector<std::string>{
	                     "canvas_item_add_texture_rect " + text(Rect2(1, 2, 3, 5)) + " " + t + " - " + white + " - -",
	                     "canvas_item_add_texture_rect " + text(Rect2(1, 2, 3, 5)) + " " + t + " - " + text(Color(1, 0, 0)) + " transpose " + n,
	                     "canvas_item_add_texture_rect " + text(Rect2(0, 0, -8, 8)) + " " + t + " tile " + white + " - -",
	                     "canvas_item_add_texture_rect_region " + text(Rect2(0, 0, 4, 4)) + " " + t + " " + text(Rect2(1, 1, 2, 2)) + " " + white + " - - clip",
	                     "canvas_item_add_texture_rect_region " + text(Rect2(0, 0, 4, 4)) + " " + t + " " + text(Rect2(1, 1, 2, 2)) + " " + white + " - - -" }));
}

TEST_F(TextureTest, ClassInterfaceAndConstants) {
	EXPECT_FALSE(ClassDB::can_instance("Texture"));
	EXPECT_TRUE(ClassDB::can_instance("ImageTexture"));
	EXPECT_EQ(u8(ClassDB::get_parent_class("ImageTexture")), "Texture");
	EXPECT_EQ(u8(ClassDB::get_parent_class("Texture")), "Resource");

	List<String> constants;
	ClassDB::get_integer_constant_list("Texture", &constants, true);
	std::vector<std::string> names;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		names.push_back(u8(E->get()) + "=" + std::to_string(ClassDB::get_integer_constant("Texture", E->get())));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "FLAGS_DEFAULT=7", "FLAG_MIPMAPS=1", "FLAG_REPEAT=2", "FLAG_FILTER=4", "FLAG_ANISOTROPIC_FILTER=8", "FLAG_CONVERT_TO_LINEAR=16", "FLAG_MIRRORED_REPEAT=32", "FLAG_VIDEO_SURFACE=2048" }));
	EXPECT_EQ(int(Texture::FLAGS_DEFAULT), Texture::FLAG_MIPMAPS | Texture::FLAG_REPEAT | Texture::FLAG_FILTER);
	EXPECT_EQ(int(Texture::FLAG_VIDEO_SURFACE), int(VisualServer::TEXTURE_FLAG_USED_FOR_STREAMING));

	// The saved record of an ImageTexture: the stored entries in order.
	Ref<ImageTexture> tex;
	tex.instance();
	List<PropertyInfo> plist;
	tex->get_property_list(&plist);
	std::vector<std::string> stored;
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.usage & PROPERTY_USAGE_STORAGE) {
			stored.push_back(u8(pi.name) + " " + std::to_string(pi.hint) + " " + u8(pi.hint_string) + " " + std::to_string(pi.usage));
		}
	}
	EXPECT_EQ(stored, (std::vector<std::string>{
	                      "resource_local_to_scene 0  7",
	                      "resource_name 0  7",
	                      "flags 8 Mipmaps,Repeat,Filter,Anisotropic Filter,Convert to Linear,Mirrored Repeat,Video Surface 7",
	                      "storage 3 Uncompressed,Compress Lossy,Compress Lossless 7",
	                      "lossy_quality 1 0.0,1.0,0.01 7",
	                      "flags 8 Mipmaps,Repeat,Filter,Anisotropic,sRGB,Mirrored Repeat 7",
	                      "image 19 Image 16777223",
	                      "size 0  7",
	                      "script 19 Script 7" }));
	EXPECT_EQ(tex->get_base_extension(), "tex");
	EXPECT_EQ(tex->get_class_name_for_saving(), "Texture");
}

TEST_F(TextureTest, NewImageTextureIsEmptyAndDrawsNothing) {
	Ref<ImageTexture> tex;
	tex.instance();
	EXPECT_TRUE(tex->get_rid().is_valid());
	EXPECT_EQ(tex->get_width(), 0);
	EXPECT_EQ(tex->get_height(), 0);
	EXPECT_FALSE(tex->has_alpha());
	EXPECT_EQ(tex->get_flags(), 7u);
	EXPECT_EQ(tex->get_storage(), ImageTexture::STORAGE_RAW);
	EXPECT_FLOAT_EQ(tex->get_lossy_storage_quality(), 0.7f);
	EXPECT_TRUE(tex->get_data().is_null());
	EXPECT_TRUE(tex->is_pixel_opaque(0, 0));
	Ref<PlainTexture> normal;
	normal.instance();
	std::vector<std::string> drawn = vs->during([&] {
		tex->draw(RID(), Point2(), Color(1, 1, 1), false, normal);
		tex->draw_rect(RID(), Rect2(0, 0, 4, 4));
		tex->draw_rect_region(RID(), Rect2(0, 0, 4, 4), Rect2(0, 0, 1, 1));
	});
	EXPECT_TRUE(drawn.empty());
	EXPECT_EQ(count("texture_get_data"), 0u);

	RID rid = tex->get_rid();
	const std::string t = vs->name(rid);
	tex.unref();
	EXPECT_EQ(vs->log.back(), "free " + t);
}

TEST_F(TextureTest, CreateFromImageUploadsAndReadsBack) {
	Ref<ImageTexture> tex;
	tex.instance();
	watch(tex);
	const std::string t = vs->name(tex->get_rid());
	Ref<Image> img = make_image(3, 2, Image::FORMAT_RGBA8, [](int x, int y) { return x * 40 + y; });

	EXPECT_EQ(vs->during([&] { tex->create_from_image(img, 5); }), (std::vector<std::string>{ "texture_allocate " + t + " 3 2 0 5 0 5", "texture_set_data " + t + " 3x2 0" }));
	EXPECT_EQ(tex->get_width(), 3);
	EXPECT_EQ(tex->get_height(), 2);
	EXPECT_EQ(tex->get_flags(), 5u);
	EXPECT_EQ(tex->get_format(), Image::FORMAT_RGBA8);
	EXPECT_TRUE(tex->has_alpha());
	EXPECT_EQ(receiver->changed_count, 1);
	EXPECT_EQ(receiver->notified, (std::vector<std::string>{ "" }));

	Ref<Image> back = tex->get_data();
	ASSERT_TRUE(back.is_valid());
	EXPECT_NE(back.ptr(), img.ptr());
	EXPECT_EQ(elements(back->get_data()), elements(img->get_data()));
	EXPECT_NE(tex->get_data().ptr(), back.ptr()); // A new image on every call.

	// The script form, with the default flags.
	tex->call("create_from_image", Variant(RefPtr(make_image(2, 2, Image::FORMAT_RGB8, [](int, int) { return 255; }))));
	EXPECT_EQ(tex->get_flags(), 7u);
	EXPECT_FALSE(tex->has_alpha());

	// set_data keeps the allocation's size, format and flags.
	Ref<Image> other = make_image(2, 2, Image::FORMAT_RGB8, [](int, int) { return 255; });
	EXPECT_EQ(vs->during([&] { tex->set_data(other); }), (std::vector<std::string>{ "texture_set_data " + t + " 2x2 0" }));
	EXPECT_EQ(tex->get_width(), 2);
	EXPECT_EQ(tex->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(receiver->changed_count, 3);

	ErrorCapture errors;
	tex->create_from_image(Ref<Image>());
	tex->create_from_image(memnew(Image));
	tex->set_data(Ref<Image>());
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"p_image.is_null() || p_image->empty()\" is true.", "Invalid image" },
	                             { "Condition \"p_image.is_null() || p_image->empty()\" is true.", "Invalid image" },
	                             { "Condition \"p_image.is_null()\" is true.", "Invalid image" } }));
	EXPECT_EQ(tex->get_width(), 2);
	EXPECT_EQ(receiver->changed_count, 3);

	const std::vector<std::string> allocated = vs->during([&] { tex->create(8, 4, Image::FORMAT_RGBA8, 1); });
	EXPECT_EQ(allocated, (std::vector<std::string>{ "texture_allocate " + t + " 8 4 0 5 0 1" }));
	EXPECT_EQ(tex->get_size(), Size2(8, 4));
	EXPECT_EQ(receiver->changed_count, 4);
}

TEST_F(TextureTest, FlagsBeforeAnySizeAreOnlyRecorded) {
	Ref<ImageTexture> tex;
	tex.instance();
	watch(tex);
	const std::string t = vs->name(tex->get_rid());
	EXPECT_TRUE(vs->during([&] { tex->set_flags(1); }).empty());
	EXPECT_EQ(tex->get_flags(), 1u);
	EXPECT_EQ(receiver->changed_count, 0);

	// create_from_image takes its own argument; the "image" property keeps
	// the recorded flags.
	Ref<ImageTexture> by_property;
	by_property.instance();
	by_property->set_flags(1);
	by_property->set("image", Variant(RefPtr(rgba(2, 2))));
	EXPECT_EQ(by_property->get_flags(), 1u);
	tex->create_from_image(rgba(2, 2));
	EXPECT_EQ(tex->get_flags(), 7u);

	receiver->changed_count = 0;
	receiver->notified.clear();
	EXPECT_TRUE(vs->during([&] { tex->set_flags(7); }).empty());
	EXPECT_EQ(receiver->changed_count, 0);
	EXPECT_EQ(vs->during([&] { tex->set("flags", 4); }), (std::vector<std::string>{ "texture_set_flags " + t + " 4" }));
	EXPECT_EQ(receiver->changed_count, 1);
	EXPECT_EQ(receiver->notified, (std::vector<std::string>{ "flags" }));
	EXPECT_EQ(int(tex->get("flags")), 4);
}

TEST_F(TextureTest, SizeOverrideChangesTheReportedSizeOnly) {
	Ref<ImageTexture> tex;
	tex.instance();
	const std::string t = vs->name(tex->get_rid());
	tex->create_from_image(rgba(4, 3));
	EXPECT_EQ(vs->during([&] { tex->set_size_override(Size2(0, 5)); }), (std::vector<std::string>{ "texture_set_size_override " + t + " 4 5 0" }));
	EXPECT_EQ(tex->get_size(), Size2(4, 5));
	EXPECT_EQ(tex->get_data()->get_size(), Size2(4, 3));
	EXPECT_EQ(tex->get("size"), Variant(Size2(4, 5)));

	RID item = vs->canvas_item_create();
	EXPECT_EQ(vs->during([&] { tex->draw(item, Point2(2, 2)); }), (std::vector<std::string>{ "canvas_item_add_texture_rect " + text(Rect2(2, 2, 4, 5)) + " " + t + " - " + text(Color(1, 1, 1)) + " - -" }));

	// Setting "size" sets both, also to zero: the texture then draws nothing.
	EXPECT_EQ(vs->during([&] { tex->set("size", Size2(0, 0)); }), (std::vector<std::string>{ "texture_set_size_override " + t + " 0 0 0" }));
	EXPECT_EQ(tex->get_size(), Size2());
	EXPECT_TRUE(vs->during([&] { tex->draw(item, Point2()); }).empty());

	// Sizes past the int range are pinned to it (the server refuses them).
	tex->set("size", Size2(1e30, -1e30));
	EXPECT_EQ(tex->get_width(), INT_MAX);
	EXPECT_EQ(tex->get_height(), INT_MIN);
	tex->set("flags", 1);
	EXPECT_EQ(tex->get_flags(), 1u);
}

TEST_F(TextureTest, OpacityComesFromTheAlphaMask) {
	Ref<ImageTexture> tex;
	tex.instance();
	// Column 0 and column 63 opaque, everything else clear; row 10 of
	// column 32 opaque too.
	tex->create_from_image(make_image(64, 64, Image::FORMAT_RGBA8, [](int x, int y) { return (x == 0 || x == 63 || (x == 32 && y == 32)) ? 255 : (x == 1 ? 25 : 0); }));
	const struct {
		int x, y;
		bool opaque;
	} cases[] = { { -3, 10, true }, { 64, 10, true }, { 500, 10, true }, { 1, 10, false }, { 5, 5, false }, { 32, 32, true }, { INT_MIN, INT_MAX, true } };
	for (const auto &c : cases) {
		EXPECT_EQ(tex->is_pixel_opaque(c.x, c.y), c.opaque) << c.x << "," << c.y;
	}
	// The mask is built once per upload.
	EXPECT_EQ(count("texture_get_data"), 1u);

	// A 128 x 128 override over the 64 x 64 image scales the point.
	tex->set_size_override(Size2(128, 128));
	EXPECT_TRUE(tex->is_pixel_opaque(64, 64));
	EXPECT_FALSE(tex->is_pixel_opaque(66, 64));

	tex->set_data(make_image(64, 64, Image::FORMAT_RGBA8, [](int, int) { return 0; }));
	EXPECT_FALSE(tex->is_pixel_opaque(64, 64));
	EXPECT_EQ(count("texture_get_data"), 2u);

	// Only allocated: no pixels to test, no mask, every point opaque.
	Ref<ImageTexture> allocated;
	allocated.instance();
	allocated->create(16, 16, Image::FORMAT_RGBA8);
	EXPECT_TRUE(allocated->is_pixel_opaque(3, 3));
	EXPECT_EQ(count("texture_get_data"), 2u);
}

TEST_F(TextureTest, SetAndGetHooks) {
	Ref<ImageTexture> tex;
	tex.instance();
	bool valid = false;
	EXPECT_EQ(tex->get("image_data", &valid), Variant());
	EXPECT_TRUE(valid);
	tex->get("_data", &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(tex->get("image").is_zero());
	tex->get("nothing", &valid);
	EXPECT_FALSE(valid);

	// A "_data" record with only an image: the other keys read as zero.
	Dictionary d;
	d["image"] = Variant(RefPtr(rgba(2, 3)));
	tex->set("_data", d, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(tex->get_flags(), 0u);
	EXPECT_EQ(tex->get_storage(), ImageTexture::STORAGE_RAW);
	EXPECT_FLOAT_EQ(tex->get_lossy_storage_quality(), 0.0f);
	EXPECT_EQ(tex->get_size(), Size2(2, 3));

	// Without a valid image nothing is read.
	Dictionary bad;
	bad["image"] = 5;
	bad["flags"] = 1;
	bad["storage"] = 2;
	tex->set("_data", bad);
	EXPECT_EQ(tex->get_storage(), ImageTexture::STORAGE_RAW);
	EXPECT_EQ(tex->get_flags(), 0u);

	// An "image" value that is not an image ends in create_from_image's
	// failure.
	ErrorCapture errors;
	tex->set("image", 3);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Invalid image");
}

TEST_F(TextureTest, DeprecatedLoadWarnsOnce) {
	Ref<ImageTexture> tex;
	tex.instance();
	ErrorCapture errors;
	EXPECT_NE(tex->load("res://no_such_image.png"), OK);
	EXPECT_NE(tex->load("res://no_such_image.png"), OK);
	int warnings = 0;
	for (const ErrorRecord &r : errors.records) {
		if (r.error == "This method has been deprecated and will be removed in the future.") {
			warnings++;
			EXPECT_EQ(r.type, ERR_HANDLER_WARNING);
		}
	}
	EXPECT_LE(warnings, 1); // Once per process: an earlier run may have shown it.
	EXPECT_EQ(tex->get_width(), 0);
}

TEST_F(TextureTest, NoServerGivesErrorLinesAndNeutralResults) {
	memdelete(vs);
	vs = nullptr;
	{
		Ref<ImageTexture> tex;
		tex.instance();
		EXPECT_FALSE(tex->get_rid().is_valid());
		ErrorCapture errors;
		tex->create_from_image(rgba(2, 2));
		tex->create(4, 4, Image::FORMAT_RGBA8);
		EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Parameter \"vs\" is null.", "Parameter \"vs\" is null." }));
		EXPECT_EQ(tex->get_width(), 0);
		EXPECT_TRUE(tex->get_data().is_null());
		EXPECT_TRUE(tex->is_pixel_opaque(1, 1));
		tex->set_path("res://a.tex");
	}
	vs = memnew(TextureVisualServer);
}

// --- The saved form ---

class TextureTextTest : public SceneTextTest {
protected:
	Engine *engine = nullptr;
	TextureVisualServer *vs = nullptr;

	static void SetUpTestSuite() {
		SceneTextTest::SetUpTestSuite();
		ClassDB::register_class<Image>();
	}
	void SetUp() override {
		SceneTextTest::SetUp();
		if (!Engine::get_singleton()) {
			engine = memnew(Engine);
		}
		vs = memnew(TextureVisualServer);
	}
	void TearDown() override {
		memdelete(vs);
		if (engine) {
			memdelete(engine);
		}
		SceneTextTest::TearDown();
	}
};

TEST_F(TextureTextTest, TextResourceRoundTripKeepsFlagsImageAndSize) {
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(make_image(2, 1, Image::FORMAT_LA8, [](int x, int) { return x ? 255 : 0; }), 4);
	tex->set_size_override(Size2(6, 0));
	ASSERT_EQ(ResourceSaver::save("res://tex.tres", tex), OK);
	const std::string saved = read_file("tex.tres");
	EXPECT_EQ(saved, "[qn_resource type=\"ImageTexture\" load_steps=2 format=2]\n"
	                 "\n"
	                 "[sub_resource type=\"Image\" id=1]\n"
	                 "data = {\n"
	                 "\"data\": PoolByteArray( 191, 0, 191, 255 ),\n"
	                 "\"format\": \"LumAlpha8\",\n"
	                 "\"height\": 1,\n"
	                 "\"mipmaps\": false,\n"
	                 "\"width\": 2\n"
	                 "}\n"
	                 "\n"
	                 "[resource]\n"
	                 "flags = 4\n"
	                 "flags = 4\n"
	                 "image = SubResource( 1 )\n"
	                 "size = Vector2( 6, 1 )\n");

	std::vector<std::string> loading;
	Ref<ImageTexture> back;
	Error err = OK;
	RES loaded;
	loading = vs->during([&] { loaded = ResourceLoader::load("res://tex.tres", "", true, &err); });
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_EQ(loaded->get_class(), "ImageTexture");
	back = loaded;
	ASSERT_TRUE(back.is_valid());
	const std::string t = vs->name(back->get_rid());
	// Flags first (stored only), then the image with them, then the size.
	EXPECT_EQ(loading, (std::vector<std::string>{ "texture_allocate " + t + " 2 1 0 1 0 4", "texture_set_data " + t + " 2x1 0", "texture_set_size_override " + t + " 6 1 0", "texture_set_path " + t + " res://tex.tres" }));
	EXPECT_EQ(back->get_flags(), 4u);
	EXPECT_EQ(back->get_size(), Size2(6, 1));
	EXPECT_EQ(elements(back->get_data()->get_data()), elements(tex->get_data()->get_data()));

	ASSERT_EQ(ResourceSaver::save("res://again.tres", back), OK);
	EXPECT_EQ(read_file("again.tres"), saved);
}

TEST_F(TextureTextTest, PngSaverWritesTheTextureImage) {
	Ref<ResourceSaverPNG> png;
	png.instance();
	Ref<ImageTexture> tex;
	tex.instance();
	ErrorCapture errors;
	EXPECT_EQ(png->save(U(host("empty.png")), tex, 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(png->save(U(host("other.png")), Ref<Resource>(memnew(Resource)), 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(lines(errors), (ErrorLines{ { "Condition \"!texture->get_width()\" is true. Returned: ERR_INVALID_PARAMETER", "Can't save empty texture as PNG." },
	                             { "Condition \"!texture.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER", "Can't save invalid texture as PNG." } }));
	EXPECT_FALSE(exists("empty.png"));

	Ref<Image> img = make_image(3, 2, Image::FORMAT_RGBA8, [](int x, int y) { return 100 + x * 10 + y; });
	tex->create_from_image(img);
	ASSERT_EQ(png->save(U(host("tex.png")), tex, 0), OK);
	ImageLoaderPNG loader;
	ImageLoader::add_image_format_loader(&loader);
	Ref<Image> back;
	back.instance();
	const Error err = back->load(U(host("tex.png")));
	ImageLoader::remove_image_format_loader(&loader);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(elements(back->get_data()), elements(img->get_data()));
}

} // namespace
