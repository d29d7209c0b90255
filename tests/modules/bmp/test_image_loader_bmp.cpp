// The BMP loader: bit depths, row order and padding, palettes, the header
// checks with their texts, bounds against the data present, the memory
// loader and bitmaps inside ".image" files. Fixtures are built here.

#include "modules/bmp/image_loader_bmp.h"

#include "tests/modules/image_file_test.h"

namespace {

struct BmpSpec {
	uint32_t bits = 24;
	uint32_t width = 1;
	uint32_t height = 1;
	Bytes table;
	Bytes pixels;
	uint32_t header_size = 40;
	uint32_t compression = 0;
	uint32_t colors_used = 0;
	uint16_t planes = 1;
	// Added to the file-size field (the file itself is not changed).
	int64_t file_size_delta = 0;
};

Bytes bmp(const BmpSpec &p_spec) {
	const uint32_t offset = 14 + p_spec.header_size + uint32_t(p_spec.table.size());
	const uint32_t file_size = uint32_t(int64_t(offset) + int64_t(p_spec.pixels.size()) + p_spec.file_size_delta);
	Bytes b = { 'B', 'M' };
	put32(b, file_size);
	put32(b, 0);
	put32(b, offset);
	put32(b, p_spec.header_size);
	put32(b, p_spec.width);
	put32(b, p_spec.height);
	put16(b, p_spec.planes);
	put16(b, p_spec.bits);
	put32(b, p_spec.compression);
	put32(b, 0);
	put32(b, 2835);
	put32(b, 2835);
	put32(b, p_spec.colors_used);
	put32(b, 0);
	// Later header versions: their extra fields are never read.
	while (b.size() < 14 + p_spec.header_size) {
		b.push_back(0xee);
	}
	append(b, p_spec.table);
	append(b, p_spec.pixels);
	return b;
}

// Table entries are blue, green, red, reserved; the reserved byte is set
// so that a leak into alpha would show.
Bytes table(const std::vector<std::array<uint8_t, 3>> &p_rgb, size_t p_entries) {
	Bytes t;
	for (size_t i = 0; i < p_entries; i++) {
		const std::array<uint8_t, 3> c = i < p_rgb.size() ? p_rgb[i] : std::array<uint8_t, 3>{ 0, 0, 0 };
		t.push_back(c[2]);
		t.push_back(c[1]);
		t.push_back(c[0]);
		t.push_back(0x11);
	}
	return t;
}

// 3 x 2, 24 bits: 9 row bytes padded to 12, bottom row stored first.
BmpSpec rgb_3x2() {
	BmpSpec s;
	s.width = 3;
	s.height = 2;
	s.pixels = { 12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, /* top: */ 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0 };
	return s;
}

const Bytes rgb_3x2_rgba = { 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255 };

class ImageLoaderBMPTest : public ImageFileTest {
protected:
	ImageLoaderBMP loader;
};

TEST_F(ImageLoaderBMPTest, TrueColourRowsPaddingAndAlpha) {
	write("a.bmp", bmp(rgb_3x2()));
	Ref<Image> img;
	ASSERT_EQ(load_with(loader, "a.bmp", img), OK);
	EXPECT_EQ(img->get_width(), 3);
	EXPECT_EQ(img->get_height(), 2);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
	EXPECT_FALSE(img->has_mipmaps());
	EXPECT_EQ(bytes_of(img), rgb_3x2_rgba);

	// 32 bits keep their fourth byte as alpha, also with bit-field
	// compression and a longer (version 4) info header.
	BmpSpec s;
	s.bits = 32;
	s.width = 2;
	s.height = 1;
	s.compression = 3;
	s.header_size = 108;
	s.pixels = { 3, 2, 1, 0x40, 6, 5, 4, 0x80 };
	write("b.bmp", bmp(s));
	ASSERT_EQ(load_with(loader, "b.bmp", img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 1, 2, 3, 0x40, 4, 5, 6, 0x80 }));
}

TEST_F(ImageLoaderBMPTest, PalettedDepths) {
	Ref<Image> img;

	// 8 bits: the table has 256 entries whatever the colours-used field
	// says; alpha is 255, never the reserved byte.
	BmpSpec s8;
	s8.bits = 8;
	s8.width = 2;
	s8.height = 1;
	s8.colors_used = 16;
	s8.table = table({ { 1, 2, 3 } }, 256);
	s8.table[200 * 4 + 0] = 30;
	s8.table[200 * 4 + 1] = 20;
	s8.table[200 * 4 + 2] = 10;
	s8.pixels = { 0, 200, 0, 0 };
	write("p8.bmp", bmp(s8));
	ASSERT_EQ(load_with(loader, "p8.bmp", img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 1, 2, 3, 255, 10, 20, 30, 255 }));

	// 4 bits: high nibble first; each 1-byte row padded to 4.
	BmpSpec s4;
	s4.bits = 4;
	s4.width = 2;
	s4.height = 2;
	s4.table = table({ { 0, 0, 0 }, { 9, 9, 9 }, { 50, 60, 70 } }, 16);
	s4.pixels = { 0x21, 0, 0, 0, /* top: */ 0x12, 0, 0, 0 };
	write("p4.bmp", bmp(s4));
	ASSERT_EQ(load_with(loader, "p4.bmp", img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 9, 9, 9, 255, 50, 60, 70, 255, 50, 60, 70, 255, 9, 9, 9, 255 }));

	// 1 bit: most significant bit first.
	BmpSpec s1;
	s1.bits = 1;
	s1.width = 8;
	s1.height = 8;
	s1.table = table({ { 0, 0, 0 }, { 255, 255, 255 } }, 2);
	for (int row = 0; row < 8; row++) {
		s1.pixels.push_back(row == 7 ? 0xA0 : 0x00); // Row 7 stored is the top row.
		s1.pixels.insert(s1.pixels.end(), 3, 0);
	}
	write("p1.bmp", bmp(s1));
	ASSERT_EQ(load_with(loader, "p1.bmp", img), OK);
	const Bytes px = bytes_of(img);
	ASSERT_EQ(px.size(), 8u * 8u * 4u);
	EXPECT_EQ(Bytes(px.begin(), px.begin() + 12), Bytes({ 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255 }));
	EXPECT_EQ(Bytes(px.begin() + 8 * 4, px.begin() + 8 * 4 + 4), Bytes({ 0, 0, 0, 255 }));
}

TEST_F(ImageLoaderBMPTest, RefusalsAndTheirTexts) {
	struct Case {
		const char *name;
		Bytes file;
		Error error;
		std::string condition; // Empty: nothing printed.
		std::string message;
	};

	BmpSpec core_header = rgb_3x2();
	core_header.header_size = 12;
	BmpSpec planes = rgb_3x2();
	planes.planes = 2;
	BmpSpec rle = rgb_3x2();
	rle.compression = 1;
	BmpSpec wide1;
	wide1.bits = 1;
	wide1.width = 12;
	wide1.height = 8;
	wide1.table = table({}, 2);
	wide1.pixels = Bytes(64, 0);
	BmpSpec tall1 = wide1;
	tall1.width = 16;
	tall1.height = 12;
	BmpSpec odd4;
	odd4.bits = 4;
	odd4.width = 3;
	odd4.height = 2;
	odd4.table = table({}, 16);
	odd4.pixels = Bytes(16, 0);
	BmpSpec odd4_tall = odd4;
	odd4_tall.width = 2;
	odd4_tall.height = 3;
	BmpSpec bits16 = rgb_3x2();
	bits16.bits = 16;
	BmpSpec bits2 = rgb_3x2();
	bits2.bits = 2;
	bits2.table = table({}, 4);
	BmpSpec empty = rgb_3x2();
	empty.width = 0;
	// The file and its size field end one byte before the last stored
	// row's last pixel, which is the first one read.
	BmpSpec cut = rgb_3x2();
	cut.pixels.resize(12 + 8);
	// A size field below the pixel offset: far more than an array holds.
	BmpSpec below = rgb_3x2();
	below.file_size_delta = -int64_t(below.pixels.size()) - 100;
	// A tiny file whose header asks for 16384 x 16384 pixels: refused
	// before anything that size is allocated.
	BmpSpec huge = rgb_3x2();
	huge.width = 16384;
	huge.height = 16384;
	huge.file_size_delta = 0x7fff0000;

	const std::string p_a = u8(path("a.bmp"));
	const Case cases[] = {
		{ "exactly 54 bytes", [] { Bytes b = bmp(rgb_3x2()); b.resize(54); return b; }(), ERR_INVALID_DATA, "", "" },
		{ "not BM", [] { Bytes b = bmp(rgb_3x2()); b[0] = 'X'; return b; }(), ERR_INVALID_DATA, "", "" },
		{ "core header", bmp(core_header), ERR_FILE_CORRUPT, "Condition \"bmp_header.bmp_info_header.bmp_header_size < BITMAP_INFO_HEADER_MIN_SIZE\" is true. Returned: ERR_FILE_CORRUPT", "Couldn't parse the BMP info header. The file is likely corrupt: " + p_a },
		{ "planes", bmp(planes), ERR_FILE_CORRUPT, "Condition \"bmp_header.bmp_info_header.bmp_planes != 1\" is true. Returned: ERR_FILE_CORRUPT", "Couldn't parse the BMP planes. The file is likely corrupt: " + p_a },
		{ "run-length", bmp(rle), ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE", "Compressed BMP files are not supported: " + p_a },
		{ "1 bit, width 12", bmp(wide1), ERR_UNAVAILABLE, "Condition \"width % 8 != 0\" is true. Returned: ERR_UNAVAILABLE", "1-bpp BMP images must have a width that is a multiple of 8, but the imported BMP is 12 pixels wide." },
		{ "1 bit, height 12", bmp(tall1), ERR_UNAVAILABLE, "Condition \"height % 8 != 0\" is true. Returned: ERR_UNAVAILABLE", "1-bpp BMP images must have a height that is a multiple of 8, but the imported BMP is 12 pixels tall." },
		{ "4 bits, width 3", bmp(odd4), ERR_UNAVAILABLE, "Condition \"width % 2 != 0\" is true. Returned: ERR_UNAVAILABLE", "4-bpp BMP images must have a width that is a multiple of 2, but the imported BMP is 3 pixels wide." },
		{ "4 bits, height 3", bmp(odd4_tall), ERR_UNAVAILABLE, "Condition \"height % 2 != 0\" is true. Returned: ERR_UNAVAILABLE", "4-bpp BMP images must have a height that is a multiple of 2, but the imported BMP is 3 pixels tall." },
		{ "16 bits", bmp(bits16), ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE", "16-bpp BMP images are not supported." },
		{ "2 bits", bmp(bits2), ERR_UNAVAILABLE, "Method failed. Returning: ERR_UNAVAILABLE", "2-bpp BMP images are not supported." },
		{ "width 0", bmp(empty), ERR_BUG, "Condition \"data_len == 0\" is true. Returned: ERR_BUG", "Couldn't parse the BMP image data." },
		{ "last pixel cut", bmp(cut), ERR_FILE_CORRUPT, "Condition \"line_ptr >= end_buffer\" is true. Returned: ERR_FILE_CORRUPT", "" },
		{ "size below offset", bmp(below), ERR_OUT_OF_MEMORY, "", "" },
		{ "header asks for 1 GiB", bmp(huge), ERR_FILE_CORRUPT, "Condition \"line_ptr >= end_buffer\" is true. Returned: ERR_FILE_CORRUPT", "" },
	};

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write("a.bmp", c.file);
		ErrorCapture errors;
		Ref<Image> img;
		EXPECT_EQ(load_with(loader, "a.bmp", img), c.error);
		EXPECT_TRUE(img->empty());
		if (c.condition.empty()) {
			EXPECT_EQ(errors.count(), 0u);
		} else {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, c.condition);
			EXPECT_EQ(errors.last().message, c.message);
			EXPECT_EQ(errors.last().file, "modules/bmp/image_loader_bmp.cpp");
		}
	}
}

TEST_F(ImageLoaderBMPTest, OversizedImageIsRefusedByImage) {
	// 1 bit, 16392 x 8: the data is all there, Image refuses the width.
	BmpSpec s;
	s.bits = 1;
	s.width = 16392;
	s.height = 8;
	s.table = table({}, 2);
	s.pixels = Bytes(2052 * 8, 0);
	write("wide.bmp", bmp(s));
	ErrorCapture errors;
	Ref<Image> img;
	EXPECT_EQ(load_with(loader, "wide.bmp", img), OK);
	EXPECT_TRUE(img->empty());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_width > MAX_WIDTH\" is true.");
}

TEST_F(ImageLoaderBMPTest, MemoryLoaderAndContainer) {
	Ref<Image> img;
	img.instance();
	ASSERT_EQ(img->load_bmp_from_buffer(pool(bmp(rgb_3x2()))), OK);
	EXPECT_EQ(bytes_of(img), rgb_3x2_rgba);

	// Offsets count from the start of the bitmap, not of the file.
	Error err;
	Ref<Image> contained = load_in_container(&loader, "bmp", bmp(rgb_3x2()), err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(contained.is_valid());
	EXPECT_EQ(bytes_of(contained), rgb_3x2_rgba);

	ErrorCapture errors;
	Bytes not_bmp = bmp(rgb_3x2());
	not_bmp[1] = 'X';
	EXPECT_TRUE(Image::_bmp_mem_loader_func(not_bmp.data(), int(not_bmp.size())).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"load_error\" is true. Returned: Ref<Image>()");
	EXPECT_EQ(errors.last().message, "Failed to load BMP image.");

	errors.clear();
	BmpSpec s16 = rgb_3x2();
	s16.bits = 16;
	const Bytes b16 = bmp(s16);
	EXPECT_TRUE(Image::_bmp_mem_loader_func(b16.data(), int(b16.size())).is_null());
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].message, "16-bpp BMP images are not supported.");
	EXPECT_EQ(errors.records[1].message, "Failed to load BMP image.");

	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(u8(extensions.front()->get()), "bmp");
}

} // namespace
