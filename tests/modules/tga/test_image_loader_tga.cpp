// The TGA loader: image types, row and column order, colour maps,
// run-length packets, the header checks and their texts, the memory loader.
// Fixtures are built here.

#include "modules/tga/image_loader_tga.h"

#include "tests/modules/image_file_test.h"

namespace {

struct TgaSpec {
	uint8_t type = 2;
	uint8_t map_type = 0;
	uint16_t first_entry = 0;
	uint16_t map_length = 0;
	uint8_t map_depth = 0;
	uint16_t width = 1;
	uint16_t height = 1;
	uint8_t depth = 24;
	uint8_t descriptor = 0;
	Bytes id;
	Bytes map;
	Bytes pixels;
};

Bytes tga(const TgaSpec &p_spec) {
	Bytes b;
	b.push_back(uint8_t(p_spec.id.size()));
	b.push_back(p_spec.map_type);
	b.push_back(p_spec.type);
	put16(b, p_spec.first_entry);
	put16(b, p_spec.map_length);
	b.push_back(p_spec.map_depth);
	put16(b, 0);
	put16(b, 0);
	put16(b, p_spec.width);
	put16(b, p_spec.height);
	b.push_back(p_spec.depth);
	b.push_back(p_spec.descriptor);
	append(b, p_spec.id);
	append(b, p_spec.map);
	append(b, p_spec.pixels);
	return b;
}

// 2 x 2, 24 bits, four distinct pixels in file order (blue, green, red).
TgaSpec rgb_2x2(uint8_t p_descriptor) {
	TgaSpec s;
	s.width = 2;
	s.height = 2;
	s.descriptor = p_descriptor;
	s.id = { 'i', 'd' };
	s.pixels = { 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10 };
	return s;
}

class ImageLoaderTGATest : public ImageFileTest {
protected:
	ImageLoaderTGA loader;

	// Small pictures are padded to the 24 bytes the loader asks for at
	// least; bytes after the pixels are never read.
	Error load(const TgaSpec &p_spec, Ref<Image> &r_image) {
		Bytes file = tga(p_spec);
		if (file.size() < 24) {
			file.resize(24, 0);
		}
		write("a.tga", file);
		return load_with(loader, "a.tga", r_image);
	}
};

TEST_F(ImageLoaderTGATest, RowAndColumnOrder) {
	const Bytes p1 = { 1, 2, 3, 255 }, p2 = { 4, 5, 6, 255 }, p3 = { 7, 8, 9, 255 }, p4 = { 10, 11, 12, 255 };
	auto join = [](std::initializer_list<Bytes> p_parts) {
		Bytes out;
		for (const Bytes &p : p_parts) {
			append(out, p);
		}
		return out;
	};
	struct Case {
		uint8_t descriptor;
		Bytes expected;
	} cases[] = {
		{ 0x00, join({ p3, p4, p1, p2 }) }, // Bottom row first.
		{ 0x20, join({ p1, p2, p3, p4 }) }, // Top-left first.
		{ 0x30, join({ p2, p1, p4, p3 }) }, // Top-right first.
		{ 0x10, join({ p4, p3, p2, p1 }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.descriptor));
		Ref<Image> img;
		ASSERT_EQ(load(rgb_2x2(c.descriptor), img), OK);
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(img->get_width(), 2);
		EXPECT_EQ(bytes_of(img), c.expected);
	}

	// 32 bits keep their fourth byte as alpha; grey is spread to RGB.
	TgaSpec s32;
	s32.depth = 32;
	s32.pixels = { 3, 2, 1, 0x7f };
	Ref<Image> img;
	ASSERT_EQ(load(s32, img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 1, 2, 3, 0x7f }));
	TgaSpec grey;
	grey.type = 3;
	grey.depth = 8;
	grey.width = 2;
	grey.pixels = { 9, 200 };
	ASSERT_EQ(load(grey, img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 9, 9, 9, 255, 200, 200, 200, 255 }));
}

TEST_F(ImageLoaderTGATest, ColourMapsAndRunLength) {
	TgaSpec s;
	s.type = 1;
	s.map_type = 1;
	s.map_depth = 24;
	s.map_length = 3;
	s.first_entry = 5; // Ignored: index 0 is the first stored entry.
	s.depth = 8;
	s.width = 2;
	s.map = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	s.pixels = { 2, 0 };
	Ref<Image> img;
	ASSERT_EQ(load(s, img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 9, 8, 7, 255, 3, 2, 1, 255 }));

	// An index past the map is refused, never read.
	s.pixels = { 2, 200 };
	ErrorCapture errors;
	EXPECT_EQ(load(s, img), ERR_FILE_CORRUPT);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "TGA colour-map index beyond the end of the colour map.");

	// A run of 4, then 3 literals, in a 7 x 1 true-colour picture.
	TgaSpec rle;
	rle.type = 10;
	rle.width = 7;
	rle.pixels = { 0x83, 30, 20, 10, 0x02, 3, 2, 1, 6, 5, 4, 9, 8, 7 };
	ASSERT_EQ(load(rle, img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255 }));

	// Colour-mapped run-length, grey run-length.
	TgaSpec rle_map = s;
	rle_map.type = 9;
	rle_map.pixels = { 0x81, 1 };
	ASSERT_EQ(load(rle_map, img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 6, 5, 4, 255, 6, 5, 4, 255 }));
	TgaSpec rle_grey;
	rle_grey.type = 11;
	rle_grey.depth = 8;
	rle_grey.width = 3;
	rle_grey.pixels = { 0x82, 77 };
	ASSERT_EQ(load(rle_grey, img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 77, 77, 77, 255, 77, 77, 77, 255, 77, 77, 77, 255 }));
}

TEST_F(ImageLoaderTGATest, RefusalsAndTheirTexts) {
	TgaSpec grey1;
	grey1.type = 3;
	grey1.depth = 8;
	grey1.pixels = { 5 };

	struct Case {
		const char *name;
		Bytes file;
		Error error;
		std::string condition;
	};
	auto with = [](TgaSpec p_spec, std::function<void(TgaSpec &)> p_change) {
		p_change(p_spec);
		return tga(p_spec);
	};
	TgaSpec map;
	map.type = 1;
	map.map_type = 1;
	map.map_depth = 24;
	map.map_length = 2;
	map.depth = 8;
	map.map = Bytes(6, 0);
	map.pixels = { 0 };

	const Case cases[] = {
		{ "empty", {}, ERR_FILE_CORRUPT, "Condition \"src_image_len == 0\" is true. Returned: ERR_FILE_CORRUPT" },
		// Header and one pixel: 19 bytes, under the 24 of the record.
		{ "19 bytes", tga(grey1), ERR_FILE_CORRUPT, "Condition \"src_image_len < (int64_t)sizeof(tga_header_s)\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "no data type", with(grey1, [](TgaSpec &s) { s.type = 0; s.pixels.resize(6); }), FAILED, "" },
		{ "true colour with a map", with(rgb_2x2(0), [](TgaSpec &s) { s.map_type = 1; }), FAILED, "" },
		{ "257 entries", with(map, [](TgaSpec &s) { s.map_length = 257; s.map.resize(257 * 3); }), FAILED, "" },
		{ "16-bit entries", with(map, [](TgaSpec &s) { s.map_depth = 16; s.map.resize(4); s.pixels.resize(6); }), FAILED, "" },
		{ "16-bit pixels", with(rgb_2x2(0), [](TgaSpec &s) { s.depth = 16; }), FAILED, "" },
		{ "15-bit pixels", with(rgb_2x2(0), [](TgaSpec &s) { s.depth = 15; }), FAILED, "" },
		{ "width 0", with(rgb_2x2(0), [](TgaSpec &s) { s.width = 0; }), FAILED, "" },
		{ "map past the end", with(map, [](TgaSpec &s) { s.map_length = 10; }), FAILED, "" },
		{ "raw pixel byte missing", with(rgb_2x2(0), [](TgaSpec &s) { s.pixels.pop_back(); }), ERR_PARSE_ERROR, "" },
		{ "8-bit true colour", with(grey1, [](TgaSpec &s) { s.type = 2; s.pixels.resize(6); }), ERR_INVALID_DATA, "" },
		{ "run past the picture", with(rgb_2x2(0), [](TgaSpec &s) { s.type = 10; s.pixels = { 0x84, 1, 2, 3, 0, 0 }; }), ERR_PARSE_ERROR, "" },
		{ "run pixel cut off", with(rgb_2x2(0), [](TgaSpec &s) { s.type = 10; s.pixels = { 0x81, 1, 2, 3, 0x81, 1, 2 }; }), ERR_PARSE_ERROR, "" },
		{ "literals cut off", with(rgb_2x2(0), [](TgaSpec &s) { s.type = 10; s.pixels = { 0x03, 1, 2, 3, 4, 5, 6 }; }), ERR_PARSE_ERROR, "" },
		// 65535 x 65535 from a few bytes: refused before allocating.
		{ "huge run-length header", with(rgb_2x2(0), [](TgaSpec &s) { s.type = 10; s.width = 65535; s.height = 65535; s.pixels = { 0xff, 1, 2, 3, 0xff, 1, 2, 3 }; }), ERR_PARSE_ERROR, "" },
		{ "huge raw header", with(rgb_2x2(0), [](TgaSpec &s) { s.width = 65535; s.height = 65535; }), ERR_PARSE_ERROR, "" },
	};

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		write("a.tga", c.file);
		ErrorCapture errors;
		Ref<Image> img;
		EXPECT_EQ(load_with(loader, "a.tga", img), c.error);
		EXPECT_TRUE(img->empty());
		if (c.condition.empty()) {
			EXPECT_EQ(errors.count(), 0u);
		} else {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, c.condition);
		}
	}

	// Padded to 24 bytes the one-pixel file loads; the padding is not
	// pixel data that matters.
	Bytes padded = tga(grey1);
	padded.resize(24, 0);
	write("b.tga", padded);
	Ref<Image> img;
	ASSERT_EQ(load_with(loader, "b.tga", img), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 5, 5, 5, 255 }));
}

TEST_F(ImageLoaderTGATest, MemoryLoaderAndContainer) {
	Ref<Image> img;
	img.instance();
	ASSERT_EQ(img->load_tga_from_buffer(pool(tga(rgb_2x2(0x20)))), OK);
	EXPECT_EQ(bytes_of(img), Bytes({ 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255 }));

	Error err;
	Ref<Image> contained = load_in_container(&loader, "tga", tga(rgb_2x2(0x20)), err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(contained.is_valid());
	EXPECT_EQ(bytes_of(contained), bytes_of(img));

	ErrorCapture errors;
	TgaSpec none = rgb_2x2(0);
	none.type = 0;
	const Bytes b = tga(none);
	EXPECT_TRUE(Image::_tga_mem_loader_func(b.data(), int(b.size())).is_null());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"load_error\" is true. Returned: Ref<Image>()");
	EXPECT_EQ(errors.last().message, "Failed to load TGA image.");
	EXPECT_EQ(errors.last().file, "modules/tga/image_loader_tga.cpp");
}

} // namespace
