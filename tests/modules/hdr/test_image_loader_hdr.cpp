// The Radiance HDR loader: the header and resolution lines with their
// texts, flat and run-length scanlines, the shared-exponent packing, the
// sRGB-to-linear option, and refusals of short or overrunning data.
// Fixtures are built here.

#include "modules/hdr/image_loader_hdr.h"

#include "tests/modules/image_file_test.h"

#include <cmath>

namespace {

Bytes hdr(const char *p_head, int p_width, int p_height, const Bytes &p_pixels) {
	Bytes b;
	append(b, p_head);
	append(b, ("-Y " + std::to_string(p_height) + " +X " + std::to_string(p_width) + "\n").c_str());
	append(b, p_pixels);
	return b;
}

const char *const plain_head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

uint32_t word_at(const Bytes &p_data, int p_pixel) {
	return uint32_t(p_data[p_pixel * 4]) | uint32_t(p_data[p_pixel * 4 + 1]) << 8 | uint32_t(p_data[p_pixel * 4 + 2]) << 16 | uint32_t(p_data[p_pixel * 4 + 3]) << 24;
}

Color pixel(const Ref<Image> &p_image, int p_x, int p_y) {
	p_image->lock();
	const Color c = p_image->get_pixel(p_x, p_y);
	p_image->unlock();
	return c;
}

uint32_t rgbe9995(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_e) {
	return p_r | p_g << 9 | p_b << 18 | p_e << 27;
}

class ImageLoaderHDRTest : public ImageFileTest {
protected:
	ImageLoaderHDR loader;

	Error load(const Bytes &p_file, Ref<Image> &r_image, bool p_force_linear = false) {
		write("a.hdr", p_file);
		return load_with(loader, "a.hdr", r_image, p_force_linear);
	}
};

TEST_F(ImageLoaderHDRTest, FlatPixelsAndPacking) {
	// 4 x 2 is read flat: 32 bytes, no scanline headers.
	Bytes px = {
		255, 255, 255, 128, // 1.0 each: mantissas 256, exponent 16.
		0, 0, 0, 0,         // Black packs to 0.
		128, 0, 0, 136,     // 128 * 256 / 255 red.
		0, 255, 0, 129,     // 2.0 green.
	};
	append(px, Bytes(16, 0));
	Ref<Image> img;
	ASSERT_EQ(load(hdr(plain_head, 4, 2, px), img), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBE9995);
	EXPECT_EQ(img->get_width(), 4);
	EXPECT_EQ(img->get_height(), 2);
	EXPECT_FALSE(img->has_mipmaps());
	const Bytes data = bytes_of(img);
	ASSERT_EQ(data.size(), 32u);
	EXPECT_EQ(word_at(data, 0), rgbe9995(256, 256, 256, 16));
	EXPECT_EQ(word_at(data, 1), 0u);
	// 128.50196 has exponent 7 + 16 = 23 and mantissa 257 at a step of 0.5.
	EXPECT_EQ(word_at(data, 2), rgbe9995(257, 0, 0, 23));
	EXPECT_EQ(word_at(data, 3), rgbe9995(0, 256, 0, 17));

	// "#?RGBE" is the other magic; comment and exposure lines are allowed,
	// the exposure line warns once and changes nothing.
	ErrorCapture errors;
	ASSERT_EQ(load(hdr("#?RGBE\n# made by a test\nEXPOSURE=1.0\nFORMAT=32-bit_rle_rgbe\n\n", 4, 2, px), img), OK);
	EXPECT_EQ(bytes_of(img), data);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().error, "Ignoring unsupported header information in HDR: EXPOSURE=1.0.");
	EXPECT_EQ(errors.last().file, "modules/hdr/image_loader_hdr.cpp");
}

TEST_F(ImageLoaderHDRTest, ForceLinear) {
	Bytes px = {
		255, 128, 10, 128, // 1.0, 128 / 255, 10 / 255
	};
	append(px, Bytes(4 * 3, 0));
	Ref<Image> img;
	ASSERT_EQ(load(hdr(plain_head, 4, 1, px), img, true), OK);
	const Color c = pixel(img, 0, 0);
	EXPECT_FLOAT_EQ(c.r, 1.0f);
	// Shared-exponent steps here are 1/256: the linear values land within
	// half a step.
	EXPECT_NEAR(c.g, std::pow((128.0 / 255 + 0.055) / 1.055, 2.4), 1.0 / 512);
	EXPECT_NEAR(c.b, 10.0 / 255 / 12.92, 1.0 / 512);
	ASSERT_EQ(load(hdr(plain_head, 4, 1, px), img, false), OK);
	EXPECT_NEAR(pixel(img, 0, 0).g, 128.0 / 255, 1.0 / 512);
}

TEST_F(ImageLoaderHDRTest, RunLengthScanlines) {
	// 16 pixels: red a run of 16 x 200, green 16 literals, blue a run of
	// 10 then 6 literals, exponent a run of 16 x 128.
	Bytes row = { 2, 2, 0, 16, 0x80 + 16, 200, 16 };
	for (int i = 0; i < 16; i++) {
		row.push_back(uint8_t(i * 10));
	}
	append(row, Bytes({ 0x80 + 10, 5, 6, 1, 2, 3, 4, 5, 6, 0x80 + 16, 128 }));
	// The second row starts 2, 2, 0x80: not a run-length header, so it is
	// read flat with those bytes as the first pixel's colour.
	Bytes flat = { 2, 2, 0x80, 128 };
	append(flat, Bytes(15 * 4, 0));
	Bytes px = row;
	append(px, flat);
	Ref<Image> img;
	ASSERT_EQ(load(hdr(plain_head, 16, 2, px), img), OK);
	for (int x = 0; x < 16; x++) {
		SCOPED_TRACE(x);
		const Color c = pixel(img, x, 0);
		EXPECT_NEAR(c.r, 200.0 / 255, 1.0 / 512);
		EXPECT_NEAR(c.g, x * 10 / 255.0, 1.0 / 512);
		EXPECT_NEAR(c.b, (x < 10 ? 5 : x - 9) / 255.0, 1.0 / 512);
	}
	const Color c = pixel(img, 0, 1);
	EXPECT_NEAR(c.r, 2.0 / 255, 1.0 / 1024);
	EXPECT_NEAR(c.b, 128.0 / 255, 1.0 / 512);
	EXPECT_EQ(pixel(img, 1, 1), Color(0, 0, 0, 1));
}

TEST_F(ImageLoaderHDRTest, RefusalsAndTheirTexts) {
	const std::string file = "modules/hdr/image_loader_hdr.cpp";
	Bytes rle16 = { 2, 2, 0, 16 };
	for (int k = 0; k < 4; k++) {
		append(rle16, Bytes({ 0x80 + 16, 7 }));
	}
	Bytes long_run = { 2, 2, 0, 16, 200, 1 };
	long_run.resize(64, 0);
	Bytes cut = { 2, 2, 0, 16, 16 };
	cut.resize(64, 0);
	cut[5] = 0x80 + 16;
	cut[6] = 1;
	cut[7] = 16; // Green announces 16 literals; the file ends after 4.
	cut.resize(12);
	Bytes narrow = { 2, 2, 0, 15 };
	narrow.resize(64, 0);

	struct Case {
		const char *name;
		Bytes file;
		Error error;
		std::string condition;
		std::string message;
	} cases[] = {
		{ "magic with a tail", hdr("#?RADIANCE2\n\n", 4, 1, Bytes(16, 0)), ERR_FILE_UNRECOGNIZED, "Condition \"header != \"#?RADIANCE\" && header != \"#?RGBE\"\" is true. Returned: ERR_FILE_UNRECOGNIZED", "Unsupported header information in HDR: #?RADIANCE2." },
		{ "xyze", hdr("#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n", 4, 1, Bytes(16, 0)), ERR_FILE_UNRECOGNIZED, "Condition \"line != \"FORMAT=32-bit_rle_rgbe\"\" is true. Returned: ERR_FILE_UNRECOGNIZED", "Only 32-bit_rle_rgbe is supported for HDR files." },
		{ "header never ends", Bytes({ '#', '?', 'R', 'G', 'B', 'E', '\n', '#', 'x' }), ERR_FILE_UNRECOGNIZED, "Condition \"f->eof_reached()\" is true. Returned: ERR_FILE_UNRECOGNIZED", "" },
		// The carriage return ends the magic token; the line feed then
		// reads as the empty line that ends the header.
		{ "CRLF", hdr("#?RADIANCE\r\nFORMAT=32-bit_rle_rgbe\r\n\r\n", 4, 1, Bytes(16, 0)), ERR_FILE_CORRUPT, "Condition \"token != \"-Y\"\" is true. Returned: ERR_FILE_CORRUPT", "" },
		{ "+Y", [] { Bytes b; append(b, plain_head); append(b, "+Y 1 +X 4\n"); append(b, Bytes(16, 0)); return b; }(), ERR_FILE_CORRUPT, "Condition \"token != \"-Y\"\" is true. Returned: ERR_FILE_CORRUPT", "" },
		{ "-X", [] { Bytes b; append(b, plain_head); append(b, "-Y 1 -X 4\n"); append(b, Bytes(16, 0)); return b; }(), ERR_FILE_CORRUPT, "Condition \"token != \"+X\"\" is true. Returned: ERR_FILE_CORRUPT", "" },
		{ "scanline says 15", hdr(plain_head, 16, 1, narrow), ERR_FILE_CORRUPT, "Condition \"len != width\" is true. Returned: ERR_FILE_CORRUPT", "Invalid decoded scanline length, corrupt HDR." },
		{ "run of 72 past the row", hdr(plain_head, 16, 1, long_run), ERR_FILE_CORRUPT, "Condition \"i + count > width\" is true. Returned: ERR_FILE_CORRUPT", "HDR run-length packet runs past the end of its scanline." },
		{ "cut inside run-length data", hdr(plain_head, 16, 1, cut), ERR_FILE_CORRUPT, "Condition \"pos + size_t(count) > p_size\" is true. Returned: ERR_FILE_CORRUPT", "Unexpected end of file in HDR pixel data." },
		// A few bytes asking for 20000 x 20000 pixels: refused before the
		// buffer is sized.
		{ "huge from a tiny file", hdr(plain_head, 20000, 20000, rle16), ERR_FILE_CORRUPT, "Condition \"present < least\" is true. Returned: ERR_FILE_CORRUPT", "Unexpected end of file in HDR pixel data." },
		{ "flat cut short", hdr(plain_head, 4, 2, Bytes(31, 0)), ERR_FILE_CORRUPT, "Condition \"present < least\" is true. Returned: ERR_FILE_CORRUPT", "Unexpected end of file in HDR pixel data." },
		{ "negative", hdr(plain_head, 4, -2, Bytes(32, 0)), ERR_OUT_OF_MEMORY, "Condition \"width < 0 || height < 0 || byte_count > int64_t(ImageLoaderUtils::MAX_BUFFER)\" is true. Returned: ERR_OUT_OF_MEMORY", "HDR image size out of range." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		Ref<Image> img;
		EXPECT_EQ(load(c.file, img), c.error);
		EXPECT_TRUE(img->empty());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.condition);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().file, file);
	}

	// The run-length form with one channel each: a whole 16-pixel row.
	Ref<Image> img;
	ASSERT_EQ(load(hdr(plain_head, 16, 1, rle16), img), OK);
	EXPECT_EQ(img->get_width(), 16);

	// A width of 0 reads nothing; Image refuses the size and the load
	// still succeeds with an empty image.
	ErrorCapture errors;
	EXPECT_EQ(load(hdr(plain_head, 0, 1, {}), img), OK);
	EXPECT_TRUE(img->empty());
	EXPECT_GE(errors.count(), 1u);
}

TEST_F(ImageLoaderHDRTest, Extensions) {
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(u8(extensions.front()->get()), "hdr");
}

} // namespace
