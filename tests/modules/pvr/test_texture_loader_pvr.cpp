// The PVR texture loader and the PVRTC decoder: pixel types and flags, the
// header checks with their texts, block order, uniform and punch-through
// blocks, images smaller than the decoder's 2 x 2 block grid, and mipmaps
// rebuilt after decoding. Fixtures are built here.

#include "modules/pvr/texture_loader_pvr.h"

#include "scene/resources/texture.h"
#include "tests/modules/image_file_test.h"

namespace {

Bytes pvr(uint32_t p_header_size, uint32_t p_w, uint32_t p_h, uint32_t p_mipmaps, uint32_t p_flags, const Bytes &p_data, const char *p_tag = "PVR!", int64_t p_size_delta = 0) {
	Bytes b;
	put32(b, p_header_size);
	put32(b, p_h);
	put32(b, p_w);
	put32(b, p_mipmaps);
	put32(b, p_flags);
	put32(b, uint32_t(int64_t(p_data.size()) + p_size_delta));
	for (int i = 0; i < 5; i++) {
		put32(b, 0);
	}
	b.insert(b.end(), p_tag, p_tag + 4);
	put32(b, 1);
	append(b, p_data);
	return b;
}

Bytes counting(size_t p_size) {
	Bytes b(p_size);
	for (size_t i = 0; i < p_size; i++) {
		b[i] = uint8_t(i * 5 + 3);
	}
	return b;
}

size_t level_size(int p_w, int p_h, Image::Format p_format, bool p_mipmaps = false) {
	return size_t(Image::get_image_data_size(p_w, p_h, p_format, p_mipmaps));
}

// p_count blocks, each the given modulation and colour words.
Bytes blocks(size_t p_count, uint32_t p_modulation, uint32_t p_color) {
	Bytes b;
	for (size_t i = 0; i < p_count; i++) {
		put32(b, p_modulation);
		put32(b, p_color);
	}
	return b;
}

Ref<Image> make_image(int p_w, int p_h, Image::Format p_format, const Bytes &p_data, bool p_mipmaps = false) {
	Ref<Image> img;
	img.instance();
	img->create(p_w, p_h, p_mipmaps, p_format, pool(p_data));
	return img;
}

class TextureLoaderPVRTest : public ImageFileTest {
protected:
	Ref<Image> load(const Bytes &p_file, Error &r_error, uint32_t *r_flags = nullptr) {
		write("a.pvr", p_file);
		return ResourceFormatPVR::load_image(path("a.pvr"), &r_error, r_flags);
	}
};

TEST_F(TextureLoaderPVRTest, PixelTypes) {
	struct Case {
		uint32_t flags;
		Image::Format format;
	} cases[] = {
		{ 0x19, Image::FORMAT_PVRTC4 },
		{ 0x8019, Image::FORMAT_PVRTC4A },
		{ 0x0d, Image::FORMAT_PVRTC4 },
		{ 0x0c, Image::FORMAT_PVRTC2 },
		{ 0x8018, Image::FORMAT_PVRTC2A },
		{ 0x04, Image::FORMAT_RGB8 },
		{ 0x15, Image::FORMAT_RGB8 },
		{ 0x05, Image::FORMAT_RGBA8 },
		{ 0x12, Image::FORMAT_RGBA8 },
		{ 0x16, Image::FORMAT_L8 },
		{ 0x17, Image::FORMAT_LA8 },
		{ 0x81, Image::FORMAT_DXT1 },
		{ 0x22, Image::FORMAT_DXT3 },
		{ 0x85, Image::FORMAT_DXT5 },
		{ 0x36, Image::FORMAT_ETC },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		const Bytes data = counting(level_size(8, 8, c.format));
		Error err;
		uint32_t flags = 0;
		Ref<Image> img = load(pvr(52, 8, 8, 0, c.flags, data), err, &flags);
		ASSERT_EQ(err, OK);
		ASSERT_TRUE(img.is_valid());
		EXPECT_EQ(img->get_format(), c.format);
		EXPECT_EQ(bytes_of(img), data);
		EXPECT_FALSE(img->has_mipmaps());
		EXPECT_EQ(flags, 6u);
	}

	// With mipmaps the texture asks for the full default flags.
	const Bytes chain = counting(level_size(8, 8, Image::FORMAT_RGBA8, true));
	Error err;
	uint32_t flags = 0;
	Ref<Image> img = load(pvr(52, 8, 8, 3, 0x05, chain), err, &flags);
	ASSERT_EQ(err, OK);
	EXPECT_TRUE(img->has_mipmaps());
	EXPECT_EQ(flags, 7u);
}

TEST_F(TextureLoaderPVRTest, RefusalsAndResourceFace) {
	const Bytes rgba = counting(16);
	struct Case {
		const char *name;
		Bytes file;
		std::string condition;
		std::string message;
	} cases[] = {
		{ "header size 44", pvr(44, 2, 2, 0, 0x05, rgba), "Condition \"hsize != 52\" is true. Returned: RES()", "" },
		{ "tag", pvr(52, 2, 2, 0, 0x05, rgba, "PVR?"), "Condition \"String((char *)pvrid) != \"PVR!\"\" is true. Returned: RES()", "" },
		{ "no data", pvr(52, 2, 2, 0, 0x05, {}), "Condition \"data.size() == 0\" is true. Returned: RES()", "" },
		// A data size far beyond the file fails before any buffer is sized.
		{ "data size past the end", pvr(52, 2, 2, 0, 0x05, rgba, "PVR!", 0x7ff00000), "Condition \"err != OK\" is true. Returned: RES()", "" },
		{ "pixel type", pvr(52, 2, 2, 0, 0x99, rgba), "Method failed. Returning: RES()", "Unsupported format in PVR texture: 153." },
		{ "data not the image", pvr(52, 4, 4, 0, 0x05, rgba), "Condition \"image->empty()\" is true. Returned: RES()", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(load(c.file, err).is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_GE(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.condition);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().file, "modules/pvr/texture_loader_pvr.cpp");
	}

	Ref<ResourceFormatPVR> loader;
	loader.instance();
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(u8(extensions.front()->get()), "pvr");
	EXPECT_EQ(u8(loader->get_resource_type("a.PVR")), "Texture");
	EXPECT_EQ(u8(loader->get_resource_type("a.dds")), "");
	write("b.pvr", pvr(52, 2, 2, 0, 0x05, rgba));
	Error err;
	{
		// The image comes back uploaded into a texture, without mipmaps
		// when the file has none.
		TextureServerScope server;
		RecordingVisualServer &vs = *server.vs;
		Ref<ImageTexture> tex = loader->load(path("b.pvr"), "", &err);
		EXPECT_EQ(err, OK);
		ASSERT_TRUE(tex.is_valid());
		EXPECT_EQ(tex->get_size(), Size2(2, 2));
		EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAG_REPEAT | Texture::FLAG_FILTER));
		ASSERT_TRUE(vs.textures[tex->get_rid()].image.is_valid());
		EXPECT_EQ(vs.textures[tex->get_rid()].image->get_format(), Image::FORMAT_RGBA8);
	}
	EXPECT_TRUE(loader->load(path("missing.pvr"), "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
}

TEST_F(TextureLoaderPVRTest, TwiddleOrder) {
	EXPECT_EQ(twiddle_uv(4, 4, 1, 2), 9u);
	EXPECT_EQ(twiddle_uv(2, 8, 1, 5), 11u);
	EXPECT_EQ(twiddle_uv(8, 2, 5, 1), 11u);
	EXPECT_EQ(twiddle_uv(1, 1, 0, 0), 0u);

	const struct {
		uint32_t h, w, y, x;
		const char *condition;
	} cases[] = {
		{ 4, 4, 4, 0, "Condition \"p_y >= p_height\" is true. Returned: 0" },
		{ 4, 4, 0, 4, "Condition \"p_x >= p_width\" is true. Returned: 0" },
		{ 3, 4, 1, 1, "Condition \"!is_po2(p_height)\" is true. Returned: 0" },
		{ 4, 6, 1, 1, "Condition \"!is_po2(p_width)\" is true. Returned: 0" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.condition);
		ErrorCapture errors;
		EXPECT_EQ(twiddle_uv(c.h, c.w, c.y, c.x), 0u);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.condition);
	}
}

class PVRTCDecodeTest : public ImageFileTest {
protected:
	// Its construction fills Image's PVRTC decompressor slot.
	Ref<ResourceFormatPVR> loader;
	void SetUp() override {
		ImageFileTest::SetUp();
		loader.instance();
	}
};

TEST_F(PVRTCDecodeTest, UniformAndPunchThroughBlocks) {
	// Colour A (opaque, 5-5-4): red 10, green 20, blue 6 -> 12; colour B
	// (opaque, 5-5-5) the same. Equal colours decode to that colour
	// whatever the modulation: 5 bits widened to 8.
	const uint32_t same = (0x8000u | 10u << 10 | 20u << 5 | 6u << 1) | (0x80000000u | 10u << 26 | 20u << 21 | 12u << 16);
	for (uint32_t modulation : { 0u, 0xffffffffu, 0x12345678u }) {
		SCOPED_TRACE(modulation);
		Ref<Image> img = make_image(8, 8, Image::FORMAT_PVRTC4, blocks(4, modulation, same));
		img->decompress();
		ASSERT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		const Bytes px = bytes_of(img);
		ASSERT_EQ(px.size(), 8u * 8 * 4);
		for (size_t i = 0; i < px.size(); i += 4) {
			ASSERT_EQ(Bytes(px.begin() + i, px.begin() + i + 4), Bytes({ 82, 165, 99, 255 })) << i / 4;
		}
	}

	// Punch-through (mode bit 1), every value 2: alpha 0 and the average
	// of black A and white B.
	const uint32_t punch = 0x8001u | 0xffff0000u;
	Ref<Image> img = make_image(8, 8, Image::FORMAT_PVRTC4A, blocks(4, 0xaaaaaaaa, punch));
	img->decompress();
	const Bytes px = bytes_of(img);
	for (size_t i = 0; i < px.size(); i += 4) {
		ASSERT_EQ(Bytes(px.begin() + i, px.begin() + i + 4), Bytes({ 127, 127, 127, 0 })) << i / 4;
	}

	// Two bits per pixel, mode 0: a set bit is colour B, a clear one A.
	img = make_image(16, 8, Image::FORMAT_PVRTC2, blocks(4, 0xffffffff, 0x8000u | 0xffff0000u));
	img->decompress();
	const Bytes two = bytes_of(img);
	ASSERT_EQ(two.size(), 16u * 8 * 4);
	EXPECT_EQ(Bytes(two.begin(), two.begin() + 4), Bytes({ 255, 255, 255, 255 }));
}

TEST_F(PVRTCDecodeTest, SmallImagesMipmapsAndOtherFormats) {
	// 4 x 4 four-bit and 8 x 4 two-bit levels hold one block; the decoder
	// reads a 2 x 2 grid and must not read past the level.
	const uint32_t grey = (0x8000u | 16u << 10 | 16u << 5 | 8u << 1) | (0x80000000u | 16u << 26 | 16u << 21 | 16u << 16);
	struct Case {
		int w, h;
		Image::Format format;
	} cases[] = {
		{ 4, 4, Image::FORMAT_PVRTC4 },
		{ 8, 4, Image::FORMAT_PVRTC2A },
		{ 1, 1, Image::FORMAT_PVRTC4A },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.w);
		const size_t size = level_size(c.w, c.h, c.format);
		Ref<Image> img = make_image(c.w, c.h, c.format, blocks(size / 8, 0, grey));
		ASSERT_FALSE(img->empty());
		img->decompress();
		EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(img->get_width(), c.w);
		EXPECT_EQ(bytes_of(img).size(), size_t(c.w * c.h * 4));
	}

	// Mipmaps are rebuilt from the decoded top level.
	const size_t chain = level_size(16, 16, Image::FORMAT_PVRTC4, true);
	Ref<Image> img = make_image(16, 16, Image::FORMAT_PVRTC4, blocks(chain / 8, 0, grey), true);
	ASSERT_FALSE(img->empty());
	img->decompress();
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGBA8);
	EXPECT_TRUE(img->has_mipmaps());
	const Bytes px = bytes_of(img);
	ASSERT_EQ(px.size(), level_size(16, 16, Image::FORMAT_RGBA8, true));
	// Every level of a uniform picture is that colour.
	EXPECT_EQ(Bytes(px.end() - 4, px.end()), Bytes(px.begin(), px.begin() + 4));

	// Another format is left alone.
	ErrorCapture errors;
	Ref<Image> rgba = make_image(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 });
	_pvrtc_decompress(rgba.ptr());
	EXPECT_EQ(bytes_of(rgba), Bytes({ 1, 2, 3, 4 }));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_img->get_format() != Image::FORMAT_PVRTC2 && p_img->get_format() != Image::FORMAT_PVRTC2A && p_img->get_format() != Image::FORMAT_PVRTC4 && p_img->get_format() != Image::FORMAT_PVRTC4A\" is true.");
}

} // namespace
