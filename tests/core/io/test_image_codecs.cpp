// The PNG and WebP codecs through Image's slots, the image loader registry
// and the ".image" resource loader. Fixtures are made here or by cwebp.

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/image_loader.h"
#include "core/project_settings.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/png_driver_common.h"
#include "drivers/png/resource_saver_png.h"
#include "drivers/unix/file_access_unix.h"
#include "modules/webp/image_loader_webp.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

Ref<Image> rgba_pattern(int p_w, int p_h) {
	std::vector<uint8_t> px;
	for (int y = 0; y < p_h; y++) {
		for (int x = 0; x < p_w; x++) {
			px.push_back(uint8_t(x * 40));
			px.push_back(uint8_t(y * 40));
			px.push_back(uint8_t((x + y) * 20));
			px.push_back(uint8_t(x == 0 ? 0 : 255));
		}
	}
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, false, Image::FORMAT_RGBA8, pool(px));
	return img;
}

class ImageCodecTest : public ::testing::Test {
protected:
	std::string dir;
	ImageLoaderPNG *png = nullptr;
	ImageLoaderWEBP *webp = nullptr;
	Ref<ResourceSaverPNG> saver;

	static void SetUpTestSuite() {
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
	}

	void SetUp() override {
		FileAccessUnix::make_default_unix();
		dir = make_temp_dir("quarn_image_codecs");
		ASSERT_FALSE(dir.empty());
		png = memnew(ImageLoaderPNG);
		webp = memnew(ImageLoaderWEBP);
		saver.instance();
		ImageLoader::add_image_format_loader(png);
		ImageLoader::add_image_format_loader(webp);
	}

	void TearDown() override {
		ImageLoader::cleanup();
		if (png) {
			memdelete(png);
		}
		if (webp) {
			memdelete(webp);
		}
		saver.unref();
		std::error_code ec;
		std::filesystem::remove_all(dir, ec);
	}

	String path(const char *p_name) const {
		return String::utf8((dir + "/" + p_name).c_str());
	}

	void write(const char *p_name, const std::vector<uint8_t> &p_bytes) const {
		std::ofstream(dir + "/" + p_name, std::ios::binary).write((const char *)p_bytes.data(), std::streamsize(p_bytes.size()));
	}
};

TEST_F(ImageCodecTest, PngRoundTripsEveryMappedFormat) {
	const Image::Format formats[] = { Image::FORMAT_L8, Image::FORMAT_LA8, Image::FORMAT_RGB8, Image::FORMAT_RGBA8 };
	for (Image::Format f : formats) {
		Ref<Image> img = rgba_pattern(5, 3);
		img->convert(f);
		PoolVector<uint8_t> packed = Image::png_packer(img);
		std::vector<uint8_t> pb = elements(packed);
		ASSERT_GT(pb.size(), 8u);
		EXPECT_EQ(std::string(pb.begin(), pb.begin() + 5), std::string("PNG \x89", 5));
		Ref<Image> back = Image::png_unpacker(packed);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_format(), f);
		EXPECT_EQ(elements(back->get_data()), elements(img->get_data()));
	}

	// Other formats are written as RGB or RGBA, the image untouched.
	Ref<Image> f = rgba_pattern(2, 2);
	f->convert(Image::FORMAT_RGBAF);
	const std::vector<uint8_t> before = elements(f->get_data());
	Ref<Image> back;
	back.instance();
	EXPECT_EQ(back->load_png_from_buffer(f->save_png_to_buffer()), OK);
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(elements(f->get_data()), before);

	ErrorCapture errors;
	EXPECT_TRUE(Image::png_unpacker(pool<uint8_t>({ 'P', 'N', 'G' })).is_null());
	EXPECT_EQ(errors.last().error, "Condition \"len < 4\" is true. Returned: Ref<Image>()");
	EXPECT_TRUE(Image::png_unpacker(pool<uint8_t>({ 'P', 'N', 'G', 'X', 1 })).is_null());
	EXPECT_EQ(errors.last().error, "Condition \"r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' '\" is true. Returned: Ref<Image>()");
	Ref<Image> unchanged = rgba_pattern(1, 1);
	EXPECT_EQ(unchanged->load_png_from_buffer(pool<uint8_t>({ 1, 2, 3, 4 })), ERR_PARSE_ERROR);
	EXPECT_EQ(unchanged->get_width(), 1);

	// A header that asks for far more than its data can hold is refused
	// before anything is allocated.
	std::vector<uint8_t> small = elements(rgba_pattern(1, 1)->save_png_to_buffer());
	// IHDR width and height, big-endian at offsets 16 and 20 (the CRC is
	// then wrong, which libpng reports as corrupt too).
	small[16] = 0;
	small[17] = 0;
	small[18] = 0x40;
	small[19] = 0;
	small[22] = 0x40;
	errors.clear();
	EXPECT_TRUE(Image::_png_mem_loader_func(small.data(), int(small.size())).is_null());
	EXPECT_GE(errors.count(), 1u);
}

TEST_F(ImageCodecTest, SavePngAndLoadThroughTheRegistry) {
	Ref<Image> img = rgba_pattern(4, 4);
	EXPECT_EQ(img->save_png(path("a.PNG")), OK);
	Ref<Image> back;
	back.instance();
	EXPECT_EQ(back->load(path("a.PNG")), OK);
	EXPECT_EQ(elements(back->get_data()), elements(img->get_data()));

	ErrorCapture errors;
	EXPECT_EQ(img->save_png(path("missing/a.png")), ERR_FILE_NOT_FOUND);
	EXPECT_NE(errors.records[0].message.find("Can't save PNG at path: '"), std::string::npos);

	// A ".jpg" with no loader: unrecognised, silently.
	write("b.jpg", { 1, 2, 3 });
	errors.clear();
	EXPECT_EQ(back->load(path("b.jpg")), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(errors.count(), 0u);

	// Not PNG bytes under ".png": the loader fails and says which file.
	write("c.png", { 1, 2, 3, 4, 5, 6, 7, 8, 9 });
	EXPECT_EQ(back->load(path("c.png")), ERR_FILE_CORRUPT);
	EXPECT_EQ(errors.last().error, u8("Error loading image: " + path("c.png")));
}

TEST_F(ImageCodecTest, ImageResourceFiles) {
	Ref<ResourceFormatLoaderImage> loader;
	loader.instance();
	std::vector<uint8_t> png_bytes = elements(rgba_pattern(3, 2)->save_png_to_buffer());
	std::vector<uint8_t> file = { 'Q', 'N', 'I', 'M', 3, 0, 0, 0, 'P', 'N', 'G' };
	file.insert(file.end(), png_bytes.begin(), png_bytes.end());
	write("a.image", file);
	Error err;
	Ref<Image> img = loader->load(path("a.image"), "", &err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(img.is_valid());
	EXPECT_EQ(img->get_width(), 3);

	ErrorCapture errors;
	write("b.image", { 'Q', 'N', 'I' });
	EXPECT_TRUE(loader->load(path("b.image"), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(errors.last().error, "Method failed. Returning: RES()");

	// A length beyond the file fails cleanly.
	write("c.image", { 'Q', 'N', 'I', 'M', 0xff, 0xff, 0xff, 0x7f, 'p' });
	EXPECT_TRUE(loader->load(path("c.image"), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);

	EXPECT_TRUE(loader->load(path("none.image"), "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	EXPECT_EQ(u8(loader->get_resource_type("x.IMAGE")), "Image");
	EXPECT_FALSE(loader->handles_type("image"));
}

TEST_F(ImageCodecTest, WebpPacksAndFiles) {
	Ref<Image> img = rgba_pattern(6, 4);
	PoolVector<uint8_t> lossless = Image::webp_lossless_packer(img);
	std::vector<uint8_t> lb = elements(lossless);
	ASSERT_GT(lb.size(), 8u);
	EXPECT_EQ(std::string(lb.begin(), lb.begin() + 8), "WEBPRIFF");
	Ref<Image> back = Image::webp_unpacker(lossless);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(elements(back->get_data()), elements(img->get_data()));

	// A smooth picture, which lossy coding keeps close.
	std::vector<uint8_t> smooth;
	for (int i = 0; i < 16 * 16; i++) {
		smooth.push_back(uint8_t((i % 16) * 8));
		smooth.push_back(uint8_t((i / 16) * 8));
		smooth.push_back(128);
	}
	Ref<Image> opaque;
	opaque.instance();
	opaque->create(16, 16, false, Image::FORMAT_RGB8, pool(smooth));
	Ref<Image> lossy = Image::webp_unpacker(Image::webp_lossy_packer(opaque, 0.9));
	ASSERT_TRUE(lossy.is_valid());
	EXPECT_EQ(lossy->get_format(), Image::FORMAT_RGB8);
	std::vector<uint8_t> a = elements(opaque->get_data());
	std::vector<uint8_t> b = elements(lossy->get_data());
	ASSERT_EQ(a.size(), b.size());
	double err = 0;
	for (size_t i = 0; i < a.size(); i++) {
		err += std::abs(int(a[i]) - int(b[i]));
	}
	EXPECT_LT(err / a.size(), 12.0);

	ErrorCapture errors;
	EXPECT_TRUE(Image::webp_unpacker(pool<uint8_t>({ 'W', 'E', 'B', 'P' })).is_null());
	EXPECT_EQ(errors.last().error, "Condition \"size <= 0\" is true. Returned: Ref<Image>()");
	EXPECT_TRUE(Image::webp_unpacker(pool<uint8_t>({ 'R', 'I', 'F', 'F', 0 })).is_null());
	EXPECT_EQ(errors.last().error, "Condition \"r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P'\" is true. Returned: Ref<Image>()");

	// A file written by cwebp, lossless: the pixels come back exactly.
	ASSERT_EQ(img->save_png(path("src.png")), OK);
	const std::string cmd = "cwebp -quiet -lossless -exact '" + dir + "/src.png' -o '" + dir + "/x.webp'";
	ASSERT_EQ(std::system(cmd.c_str()), 0);
	Ref<Image> loaded;
	loaded.instance();
	ASSERT_EQ(loaded->load(path("x.webp")), OK);
	EXPECT_EQ(elements(loaded->get_data()), elements(img->get_data()));

	write("empty.webp", {});
	errors.clear();
	EXPECT_EQ(loaded->load(path("empty.webp")), ERR_FILE_CORRUPT);
	EXPECT_EQ(errors.records[0].error, "Condition \"src_image_len == 0\" is true. Returned: ERR_FILE_CORRUPT");
}

TEST_F(ImageCodecTest, WebpLosslessEffortFollowsTheProjectSetting) {
	// Gradients with some noise: enough for the effort levels to differ.
	std::vector<uint8_t> px;
	uint32_t seed = 12345;
	for (int i = 0; i < 64 * 64; i++) {
		seed = seed * 1103515245u + 12345u;
		px.push_back(uint8_t((i % 64) * 4 + ((seed >> 16) & 7)));
		px.push_back(uint8_t((i / 64) * 4));
		px.push_back(uint8_t((seed >> 20) & 255));
	}
	Ref<Image> img;
	img.instance();
	img->create(64, 64, false, Image::FORMAT_RGB8, pool(px));
	const String setting = "rendering/misc/lossless_compression/webp_compression_level";

	// Without a store, and with a store that lacks the setting, the effort is 2.
	const std::vector<uint8_t> no_store = elements(Image::webp_lossless_packer(img));
	ProjectSettings *settings = memnew(ProjectSettings);
	EXPECT_EQ(elements(Image::webp_lossless_packer(img)), no_store);

	const auto packed_at = [&](const Variant &p_level) {
		settings->set_setting(setting, p_level);
		return elements(Image::webp_lossless_packer(img));
	};
	EXPECT_EQ(packed_at(2), no_store);
	const std::vector<uint8_t> fastest = packed_at(0);
	const std::vector<uint8_t> best = packed_at(9);
	EXPECT_NE(fastest, best);
	EXPECT_NE(fastest, no_store);
	// Out of range clamps, huge values included; text reads as a number.
	EXPECT_EQ(packed_at(-5), fastest);
	EXPECT_EQ(packed_at(int64_t(1) << 40), best);
	EXPECT_EQ(packed_at("9"), best);

	// Every effort keeps the pixels.
	Ref<Image> back = Image::webp_unpacker(Image::webp_lossless_packer(img));
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(elements(back->get_data()), px);
	memdelete(settings);
}

} // namespace
