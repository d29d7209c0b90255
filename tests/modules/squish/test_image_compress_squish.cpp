// S3TC and RGTC through Image's slots: the target format per channel set and
// source, the fit per quality band, round trips within a PSNR bound, levels
// and edge blocks, and the BC4/BC5 block layout decoded from hand-built
// blocks.

#include "modules/squish/image_compress_squish.h"
#include "modules/squish/register_types.h"

#include "tests/core/test_utils.h"
#include "tests/modules/image_codec_test_utils.h"

#include <squish.h>

#include <gtest/gtest.h>

using namespace image_codec_test;

namespace {

class SquishTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		setup_classes();
		register_squish_types();
	}
};

Ref<Image> rgba(int p_w, int p_h, uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a) {
	return pattern(p_w, p_h, [&](int x, int y, int c) -> uint8_t {
		const uint8_t v[4] = { p_r, p_g, p_b, p_a };
		// A little variation keeps channels that are set "present".
		return c == 3 ? v[3] : uint8_t(v[c] ? v[c] - (x + y) % 4 : 0);
	});
}

TEST_F(SquishTest, TargetFormatFollowsChannelsAndSource) {
	struct Case {
		const char *name;
		Ref<Image> img;
		Image::CompressSource source;
		Image::Format expected;
	};
	Ref<Image> grey_alpha = pattern(8, 8, [](int x, int y, int c) { return uint8_t(c == 3 ? x * 30 : 90); });
	Ref<Image> rg8 = rgba(8, 8, 200, 200, 200, 255);
	rg8->convert(Image::FORMAT_RG8);
	const Case cases[] = {
		{ "grey", pattern(8, 8, [](int x, int, int c) { return uint8_t(c == 3 ? 255 : x * 20); }), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT1 },
		{ "grey alpha", grey_alpha, Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT5 },
		{ "red", rgba(8, 8, 200, 0, 0, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_RGTC_R },
		{ "red srgb", rgba(8, 8, 200, 0, 0, 255), Image::COMPRESS_SOURCE_SRGB, Image::FORMAT_DXT1 },
		{ "red green", rgba(8, 8, 200, 100, 0, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_RGTC_RG },
		{ "rgb", rgba(8, 8, 200, 100, 50, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT1 },
		{ "rgba", rgba(8, 8, 200, 100, 50, 100), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_DXT5 },
		{ "rgba normal", rgba(8, 8, 200, 100, 50, 100), Image::COMPRESS_SOURCE_NORMAL, Image::FORMAT_RGTC_RG },
		{ "opaque layered", rgba(8, 8, 200, 100, 50, 255), Image::COMPRESS_SOURCE_LAYERED, Image::FORMAT_DXT5 },
		{ "rg8 layered", rg8, Image::COMPRESS_SOURCE_LAYERED, Image::FORMAT_RGTC_RG },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.img->compress(Image::COMPRESS_S3TC, c.source, 0.7f), OK);
		EXPECT_EQ(c.img->get_format(), c.expected);
		EXPECT_EQ(c.img->get_width(), 8);
	}
}

TEST_F(SquishTest, FormatsNotTakenStayUnchanged) {
	ErrorCapture errors;
	const Image::Format formats[] = { Image::FORMAT_RGBA4444, Image::FORMAT_RGBF, Image::FORMAT_RGBE9995 };
	for (Image::Format f : formats) {
		Ref<Image> img = rgba(4, 4, 10, 20, 30, 255);
		img->convert(f);
		const std::vector<uint8_t> before = bytes(img);
		EXPECT_EQ(img->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.7f), ERR_UNAVAILABLE);
		EXPECT_EQ(img->get_format(), f);
		EXPECT_EQ(bytes(img), before);
	}
	EXPECT_EQ(errors.last().message, "The compressor declined the image; it stays uncompressed.");

	// An already compressed image is left as it is, which is still a
	// compressed result.
	Ref<Image> dxt5 = make(4, 4, Image::FORMAT_DXT5, std::vector<uint8_t>(16, 7));
	EXPECT_EQ(dxt5->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
	EXPECT_EQ(dxt5->get_format(), Image::FORMAT_DXT5);
	EXPECT_EQ(bytes(dxt5), std::vector<uint8_t>(16, 7));
}

TEST_F(SquishTest, QualityBandsPickTheFit) {
	Ref<Image> src = pattern(16, 16, smooth_channel);
	src->convert(Image::FORMAT_RGB8);
	Ref<Image> rgba8 = pattern(16, 16, smooth_channel);
	std::vector<uint8_t> px = bytes(rgba8);
	for (size_t i = 3; i < px.size(); i += 4) {
		px[i] = 255;
	}
	struct Band {
		float quality;
		int fit;
	};
	const Band bands[] = { { 0.85f, squish::kColourIterativeClusterFit }, { 0.8f, squish::kColourClusterFit }, { 0.75f, squish::kColourRangeFit }, { NAN, squish::kColourRangeFit } };
	for (const Band &b : bands) {
		SCOPED_TRACE(b.quality);
		std::vector<uint8_t> expected(size_t(squish::GetStorageRequirements(16, 16, squish::kDxt1)));
		squish::CompressImage(px.data(), 16, 16, expected.data(), squish::kDxt1 | b.fit);
		Ref<Image> img = src->duplicate();
		ASSERT_EQ(img->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, b.quality), OK);
		EXPECT_EQ(bytes(img), expected);
	}
}

TEST_F(SquishTest, RoundTripsWithinPsnrOnEveryLevel) {
	struct Case {
		Image::CompressSource source;
		bool opaque;
		Image::Format format;
		int channels;
		double min_psnr;
	};
	const Case cases[] = {
		{ Image::COMPRESS_SOURCE_GENERIC, true, Image::FORMAT_DXT1, 3, 30 },
		{ Image::COMPRESS_SOURCE_GENERIC, false, Image::FORMAT_DXT5, 4, 32 },
		{ Image::COMPRESS_SOURCE_NORMAL, false, Image::FORMAT_RGTC_RG, 2, 40 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Image::get_format_name(c.format).utf8().get_data());
		Ref<Image> img = pattern(64, 64, [&](int x, int y, int ch) { return ch == 3 && c.opaque ? uint8_t(255) : smooth_channel(x, y, ch); });
		img->generate_mipmaps();
		const std::vector<uint8_t> original = bytes(img);
		ASSERT_EQ(img->compress(Image::COMPRESS_S3TC, c.source, 0.9f), OK);
		ASSERT_EQ(img->get_format(), c.format);
		ASSERT_EQ(img->decompress(), OK);
		ASSERT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		EXPECT_TRUE(img->has_mipmaps());
		EXPECT_GT(psnr(bytes(img), original, 4, c.channels), c.min_psnr);
	}

	// One channel: red only, the rest decodes to 0, 0, 255.
	Ref<Image> red = pattern(32, 32, [](int x, int y, int c) { return uint8_t(c == 0 ? 20 + x * 6 + y : c == 3 ? 255
		                                                                                                       : 0); });
	const std::vector<uint8_t> original = bytes(red);
	ASSERT_EQ(red->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.5f), OK);
	ASSERT_EQ(red->get_format(), Image::FORMAT_RGTC_R);
	EXPECT_EQ(red->get_data().size(), 32 * 32 / 2);
	ASSERT_EQ(red->decompress(), OK);
	EXPECT_GT(psnr(bytes(red), original, 4, 4), 40);
}

TEST_F(SquishTest, SmallLevelsAndEdgeBlocks) {
	// 6x3 DXT5 takes two blocks; pixels outside the image are not written.
	Ref<Image> img = pattern(6, 3, [](int x, int y, int c) { return uint8_t(c == 3 ? 128 : x * 40 + y * 10 + c); });
	ASSERT_EQ(img->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.9f), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_DXT5);
	EXPECT_EQ(img->get_data().size(), 32);

	// 8x2 with mipmaps: four levels (8x2, 4x1, 2x1, 1x1), each decoded at
	// its own size: every level here is one flat colour per level.
	const uint8_t level_colour[4] = { 40, 80, 160, 240 };
	std::vector<uint8_t> px;
	const int dims[4][2] = { { 8, 2 }, { 4, 1 }, { 2, 1 }, { 1, 1 } };
	for (int l = 0; l < 4; l++) {
		for (int i = 0; i < dims[l][0] * dims[l][1]; i++) {
			px.insert(px.end(), { level_colour[l], level_colour[l], level_colour[l], 255 });
		}
	}
	Ref<Image> mm = make(8, 2, Image::FORMAT_RGBA8, px, true);
	ASSERT_EQ(mm->compress(Image::COMPRESS_S3TC, Image::COMPRESS_SOURCE_GENERIC, 0.9f), OK);
	EXPECT_EQ(mm->get_format(), Image::FORMAT_DXT1);
	EXPECT_EQ(mm->get_data().size(), 16 + 8 + 8 + 8); // Two blocks, then one per level.
	ASSERT_EQ(mm->decompress(), OK);
	const std::vector<uint8_t> out = bytes(mm);
	ASSERT_EQ(out.size(), px.size());
	for (size_t i = 0; i < out.size(); i++) {
		ASSERT_NEAR(out[i], px[i], 4) << "byte " << i;
	}
}

TEST_F(SquishTest, Bc4AndBc5BlocksDecodeByTheirLayout) {
	// a0 > a1: eight-entry palette with sixths of sevenths. Pixel i takes
	// index i % 8 from the 48-bit little-endian index field.
	uint64_t indices = 0;
	for (int i = 0; i < 16; i++) {
		indices |= uint64_t(i % 8) << (3 * i);
	}
	uint8_t block[16];
	block[0] = 210;
	block[1] = 20;
	for (int i = 0; i < 6; i++) {
		block[2 + i] = uint8_t(indices >> (8 * i));
	}
	// a0 <= a1: four interpolated entries, then 0 and 255.
	block[8] = 10;
	block[9] = 60;
	for (int i = 0; i < 6; i++) {
		block[10 + i] = uint8_t(indices >> (8 * i));
	}
	const uint8_t red[8] = { 210, 20, 182, 155, 128, 101, 74, 47 };
	const uint8_t green[8] = { 10, 60, 20, 30, 40, 50, 0, 255 };

	uint8_t rgba[64];
	decompress_bc5_block(rgba, block);
	for (int i = 0; i < 16; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(rgba[i * 4 + 0], red[i % 8]);
		EXPECT_EQ(rgba[i * 4 + 1], green[i % 8]);
		EXPECT_EQ(rgba[i * 4 + 2], 0);
		EXPECT_EQ(rgba[i * 4 + 3], 255);
	}

	// Through Image: a 4x4 BC5 image and a 4x4 BC4 image of the same halves.
	Ref<Image> bc5 = make(4, 4, Image::FORMAT_RGTC_RG, std::vector<uint8_t>(block, block + 16));
	ASSERT_EQ(bc5->decompress(), OK);
	EXPECT_EQ(bytes(bc5), std::vector<uint8_t>(rgba, rgba + 64));
	Ref<Image> bc4 = make(4, 4, Image::FORMAT_RGTC_R, std::vector<uint8_t>(block + 8, block + 16));
	ASSERT_EQ(bc4->decompress(), OK);
	const std::vector<uint8_t> out = bytes(bc4);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(out[i * 4 + 0], green[i % 8]);
		EXPECT_EQ(out[i * 4 + 1], 0);
		EXPECT_EQ(out[i * 4 + 2], 0);
		EXPECT_EQ(out[i * 4 + 3], 255);
	}
}

TEST_F(SquishTest, Dxt1BlockDecodesByItsLayout) {
	// Colour 0 pure red (0xF800), colour 1 pure blue (0x001F), indices
	// 0, 1, 2, 3 along each row: red, blue, and the two thirds between.
	const std::vector<uint8_t> block = { 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4 };
	Ref<Image> img = make(4, 4, Image::FORMAT_DXT1, block);
	ASSERT_EQ(img->decompress(), OK);
	const std::vector<uint8_t> out = bytes(img);
	const uint8_t expected[4][3] = { { 255, 0, 0 }, { 0, 0, 255 }, { 170, 0, 85 }, { 85, 0, 170 } };
	for (int x = 0; x < 4; x++) {
		SCOPED_TRACE(x);
		EXPECT_NEAR(out[x * 4 + 0], expected[x][0], 1);
		EXPECT_EQ(out[x * 4 + 1], 0);
		EXPECT_NEAR(out[x * 4 + 2], expected[x][2], 1);
		EXPECT_EQ(out[x * 4 + 3], 255);
	}
}

TEST_F(SquishTest, DecompressingAnotherFormatFails) {
	ErrorCapture errors;
	Ref<Image> img = rgba(4, 4, 1, 2, 3, 4);
	const std::vector<uint8_t> before = bytes(img);
	image_decompress_squish(img.ptr());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Method failed.");
	EXPECT_EQ(errors.last().message, "Squish: Can't decompress unknown format: 5.");
	EXPECT_EQ(bytes(img), before);
}

} // namespace
