// The DDS texture loader: the fifteen layouts and their conversions, mip
// chains, the header checks with their texts, and files whose data does not
// make the image they describe. Fixtures are built here.

#include "modules/dds/texture_loader_dds.h"

#include "scene/resources/texture.h"
#include "tests/modules/image_file_test.h"

namespace {

const uint32_t LINEARSIZE = 0x80000;
const uint32_t MIPMAPCOUNT = 0x20000;
const uint32_t PF_ALPHA = 0x1;
const uint32_t PF_FOURCC = 0x4;
const uint32_t PF_INDEXED = 0x20;
const uint32_t PF_RGB = 0x40;

struct DdsSpec {
	uint32_t magic = 0x20534444;
	uint32_t header_size = 124;
	uint32_t flags = 0;
	uint32_t width = 1;
	uint32_t height = 1;
	uint32_t pitch = 0;
	uint32_t mipmaps = 0;
	uint32_t pf_flags = 0;
	const char *fourcc = "\0\0\0\0";
	uint32_t bits = 0;
	uint32_t masks[4] = { 0, 0, 0, 0 };
	Bytes data;
};

Bytes dds(const DdsSpec &p_spec) {
	Bytes b;
	put32(b, p_spec.magic);
	put32(b, p_spec.header_size);
	put32(b, p_spec.flags);
	put32(b, p_spec.height);
	put32(b, p_spec.width);
	put32(b, p_spec.pitch);
	put32(b, 0);
	put32(b, p_spec.mipmaps);
	for (int i = 0; i < 11; i++) {
		put32(b, 0);
	}
	put32(b, 32);
	put32(b, p_spec.pf_flags);
	b.insert(b.end(), p_spec.fourcc, p_spec.fourcc + 4);
	put32(b, p_spec.bits);
	for (uint32_t m : p_spec.masks) {
		put32(b, m);
	}
	while (b.size() < 128) {
		b.push_back(0);
	}
	append(b, p_spec.data);
	return b;
}

DdsSpec compressed(const char *p_fourcc, uint32_t p_w, uint32_t p_h, uint32_t p_pitch, Bytes p_data) {
	DdsSpec s;
	s.flags = LINEARSIZE;
	s.pf_flags = PF_FOURCC;
	s.fourcc = p_fourcc;
	s.width = p_w;
	s.height = p_h;
	s.pitch = p_pitch;
	s.data = std::move(p_data);
	return s;
}

DdsSpec uncompressed(uint32_t p_pf_flags, uint32_t p_bits, std::array<uint32_t, 4> p_masks, uint32_t p_w, uint32_t p_h, Bytes p_data) {
	DdsSpec s;
	s.pf_flags = p_pf_flags;
	s.bits = p_bits;
	for (int i = 0; i < 4; i++) {
		s.masks[i] = p_masks[i];
	}
	s.width = p_w;
	s.height = p_h;
	s.data = std::move(p_data);
	return s;
}

Bytes counting(size_t p_size) {
	Bytes b(p_size);
	for (size_t i = 0; i < p_size; i++) {
		b[i] = uint8_t(i * 7 + 1);
	}
	return b;
}

class TextureLoaderDDSTest : public ImageFileTest {
protected:
	Ref<Image> load(const DdsSpec &p_spec, Error &r_error) {
		write("a.dds", dds(p_spec));
		return ResourceFormatDDS::load_image(path("a.dds"), &r_error);
	}
};

TEST_F(TextureLoaderDDSTest, CompressedLayouts) {
	struct Case {
		const char *fourcc;
		uint32_t block;
		Image::Format format;
	} cases[] = {
		{ "DXT1", 8, Image::FORMAT_DXT1 },
		{ "DXT3", 16, Image::FORMAT_DXT3 },
		{ "DXT5", 16, Image::FORMAT_DXT5 },
		{ "ATI1", 8, Image::FORMAT_RGTC_R },
		{ "ATI2", 16, Image::FORMAT_RGTC_RG },
		{ "A2XY", 16, Image::FORMAT_RGTC_RG },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fourcc);
		// 6 x 6 is 2 x 2 blocks.
		const Bytes data = counting(4 * c.block);
		Error err;
		Ref<Image> img = load(compressed(c.fourcc, 6, 6, 4 * c.block, data), err);
		ASSERT_EQ(err, OK);
		ASSERT_TRUE(img.is_valid());
		EXPECT_EQ(img->get_format(), c.format);
		EXPECT_EQ(img->get_width(), 6);
		EXPECT_FALSE(img->has_mipmaps());
		EXPECT_EQ(bytes_of(img), data);
	}

	// 16 x 16 DXT5 with the whole chain: 256 + 64 + 16 + 16 + 16 bytes.
	DdsSpec mipped = compressed("DXT5", 16, 16, 256, counting(368));
	mipped.flags |= MIPMAPCOUNT;
	mipped.mipmaps = 5;
	Error err;
	Ref<Image> img = load(mipped, err);
	ASSERT_EQ(err, OK);
	EXPECT_TRUE(img->has_mipmaps());
	EXPECT_EQ(img->get_mipmap_count(), 4);
	EXPECT_EQ(bytes_of(img), counting(368));

	// Without the mipmap-count flag the count field means nothing.
	DdsSpec single = compressed("DXT5", 16, 16, 256, counting(368));
	single.mipmaps = 5;
	img = load(single, err);
	ASSERT_EQ(err, OK);
	EXPECT_FALSE(img->has_mipmaps());
	EXPECT_EQ(bytes_of(img), counting(256));
}

TEST_F(TextureLoaderDDSTest, UncompressedLayoutsAndConversions) {
	const std::array<uint32_t, 4> bgra = { 0xff0000, 0xff00, 0xff, 0xff000000 };
	const std::array<uint32_t, 4> rgba = { 0xff, 0xff00, 0xff0000, 0xff000000 };
	const std::array<uint32_t, 4> grey = { 0xff, 0xff, 0xff, 0 };
	const std::array<uint32_t, 4> grey_alpha = { 0xff, 0xff, 0xff, 0xff00 };
	struct Case {
		const char *name;
		DdsSpec spec;
		Image::Format format;
		Bytes expected;
	} cases[] = {
		{ "BGRA8", uncompressed(PF_RGB | PF_ALPHA, 32, bgra, 2, 1, { 1, 2, 3, 4, 5, 6, 7, 8 }), Image::FORMAT_RGBA8, { 3, 2, 1, 4, 7, 6, 5, 8 } },
		{ "BGR8", uncompressed(PF_RGB, 24, { 0xff0000, 0xff00, 0xff, 0 }, 2, 1, { 1, 2, 3, 4, 5, 6 }), Image::FORMAT_RGB8, { 3, 2, 1, 6, 5, 4 } },
		{ "RGBA8", uncompressed(PF_RGB | PF_ALPHA, 32, rgba, 1, 1, { 1, 2, 3, 4 }), Image::FORMAT_RGBA8, { 1, 2, 3, 4 } },
		{ "RGB8", uncompressed(PF_RGB, 24, { 0xff, 0xff00, 0xff0000, 0 }, 1, 1, { 1, 2, 3 }), Image::FORMAT_RGB8, { 1, 2, 3 } },
		{ "BGR5A1", uncompressed(PF_RGB | PF_ALPHA, 16, { 0x7c00, 0x3e0, 0x1f, 0x8000 }, 2, 1, { 0xff, 0xff, 0x00, 0x7c }), Image::FORMAT_RGBA8, { 248, 248, 248, 255, 248, 0, 0, 0 } },
		{ "BGR565", uncompressed(PF_RGB, 16, { 0xf800, 0x7e0, 0x1f, 0 }, 2, 1, { 0xff, 0xff, 0x1f, 0x00 }), Image::FORMAT_RGB8, { 248, 252, 248, 0, 0, 248 } },
		// Top bits 01 give alpha 64; red 0x3fc, green 0x200, blue 0x004.
		{ "BGR10A2", uncompressed(PF_RGB | PF_ALPHA, 32, { 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000 }, 1, 1, { 0x04, 0x00, 0xc8, 0x7f }), Image::FORMAT_RGBA8, { 0xff, 0x80, 0x01, 64 } },
		{ "GRAYSCALE with the RGB flag", uncompressed(PF_RGB, 8, grey, 2, 1, { 9, 10 }), Image::FORMAT_L8, { 9, 10 } },
		{ "GRAYSCALE_ALPHA", uncompressed(PF_ALPHA, 16, grey_alpha, 1, 1, { 9, 10 }), Image::FORMAT_LA8, { 9, 10 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Error err;
		Ref<Image> img = load(c.spec, err);
		ASSERT_EQ(err, OK);
		ASSERT_TRUE(img.is_valid());
		EXPECT_EQ(img->get_format(), c.format);
		EXPECT_EQ(bytes_of(img), c.expected);
	}

	// 5 x 5 with 3 levels: 25 + 4 + 1 pixels.
	DdsSpec chain = uncompressed(PF_RGB | PF_ALPHA, 32, rgba, 5, 5, counting(30 * 4));
	chain.flags = MIPMAPCOUNT;
	chain.mipmaps = 3;
	Error err;
	Ref<Image> img = load(chain, err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(img->get_mipmap_count(), 2);
	EXPECT_EQ(bytes_of(img), counting(30 * 4));

	// Palette-indexed: 256 entries of red, green, blue, flags, then the
	// indices, expanded to RGB8.
	Bytes indexed(256 * 4, 0);
	indexed[2 * 4 + 0] = 10;
	indexed[2 * 4 + 1] = 20;
	indexed[2 * 4 + 2] = 30;
	indexed[2 * 4 + 3] = 99;
	indexed[255 * 4 + 0] = 1;
	append(indexed, Bytes({ 2, 255 }));
	img = load(uncompressed(PF_INDEXED, 8, { 0, 0, 0, 0 }, 2, 1, indexed), err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(bytes_of(img), Bytes({ 10, 20, 30, 1, 0, 0 }));
}

TEST_F(TextureLoaderDDSTest, RefusalsAndTheirTexts) {
	const std::string p = u8(path("a.dds"));
	const std::string mismatch = "DDS texture file '" + p + "' does not hold a complete image of its size, format and mipmaps.";
	DdsSpec bad_magic = compressed("DXT1", 4, 4, 8, Bytes(8, 0));
	bad_magic.magic = 0x20534443;
	DdsSpec bad_size = compressed("DXT1", 4, 4, 8, Bytes(8, 0));
	bad_size.header_size = 100;
	DdsSpec no_linear = compressed("DXT1", 8, 8, 32, Bytes(32, 0));
	no_linear.flags = 0;
	DdsSpec short_chain = compressed("DXT5", 16, 16, 256, counting(256 + 64 + 16));
	short_chain.flags |= MIPMAPCOUNT;
	short_chain.mipmaps = 3;
	DdsSpec huge_count = compressed("DXT1", 4, 4, 8, Bytes(8, 0));
	huge_count.flags |= MIPMAPCOUNT;
	huge_count.mipmaps = 0xffffffff;
	DdsSpec huge_size = uncompressed(PF_RGB | PF_ALPHA, 32, { 0xff, 0xff00, 0xff0000, 0xff000000 }, 16384, 16384, Bytes(16, 0));

	struct Case {
		const char *name;
		DdsSpec spec;
		std::string condition;
		std::string message;
	} cases[] = {
		{ "magic", bad_magic, "Method failed. Returning: RES()", "Invalid or unsupported DDS texture file '" + p + "'." },
		{ "header size", bad_size, "Method failed. Returning: RES()", "Invalid or unsupported DDS texture file '" + p + "'." },
		{ "row pitch", compressed("DXT1", 8, 8, 16, Bytes(32, 0)), "Condition \"size != pitch\" is true. Returned: RES()", "" },
		{ "no linear size", no_linear, "Condition \"!(flags & DDSD_LINEARSIZE)\" is true. Returned: RES()", "" },
		{ "other FourCC", compressed("DXT2", 4, 4, 16, Bytes(16, 0)), "Method failed. Returning: RES()", "Unrecognized or unsupported color layout in DDS '" + p + "'." },
		{ "chain stops early", short_chain, "Condition \"mipmaps != 1 && mipmaps != uint32_t(Image::get_image_required_mipmaps(int(width), int(height), info.format)) + 1\" is true. Returned: RES()", mismatch },
		{ "mipmap count 2^32-1", huge_count, "Condition \"mipmaps != 1 && mipmaps != uint32_t(Image::get_image_required_mipmaps(int(width), int(height), info.format)) + 1\" is true. Returned: RES()", mismatch },
		{ "blocks cut short", compressed("DXT1", 8, 8, 32, Bytes(31, 0)), "Condition \"ImageLoaderUtils::remaining(f) < size\" is true. Returned: RES()", mismatch },
		{ "1 GiB of pixels in a small file", huge_size, "Condition \"ImageLoaderUtils::remaining(f) < size\" is true. Returned: RES()", mismatch },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		Error err = OK;
		EXPECT_TRUE(load(c.spec, err).is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.condition);
		EXPECT_EQ(errors.last().message, c.message);
		EXPECT_EQ(errors.last().file, "modules/dds/texture_loader_dds.cpp");
	}

	// An unknown layout first names what it saw on standard output.
	PrintCapture out;
	ErrorCapture errors;
	Error err;
	EXPECT_TRUE(load(compressed("DXT2", 4, 4, 16, Bytes(16, 0)), err).is_null());
	ASSERT_EQ(out.lines.size(), 1u);
	EXPECT_EQ(out.lines[0], "unrecognized fourcc 32545844 format_flags: 4 - rgbbits 0 - red_mask 0 green mask 0 blue mask 0 alpha mask 0");

	EXPECT_TRUE(ResourceFormatDDS::load_image(path("missing.dds"), &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
}

TEST_F(TextureLoaderDDSTest, ResourceLoaderFace) {
	Ref<ResourceFormatDDS> loader;
	loader.instance();
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(u8(extensions.front()->get()), "dds");
	EXPECT_EQ(u8(loader->get_resource_type("x/a.DDS")), "ImageTexture");
	EXPECT_EQ(u8(loader->get_resource_type("a.png")), "");

	write("a.dds", dds(compressed("DXT1", 4, 4, 8, counting(8))));
	Error err;
	TextureServerScope server;
	RecordingVisualServer &vs = *server.vs;
	Ref<ImageTexture> tex = loader->load(path("a.dds"), "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(tex->get_size(), Size2(4, 4));
	EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
	EXPECT_EQ(tex->get_format(), Image::FORMAT_DXT1);
	EXPECT_TRUE(vs.textures[tex->get_rid()].image.is_valid());
	tex.unref();
}

} // namespace
