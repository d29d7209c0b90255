// ETC1/ETC2/EAC compression through Image's slots: target formats per
// channel set and source, the size rules, round trips within a PSNR bound,
// and the block layouts decoded from hand-built blocks.

#include "modules/etc/etc_block_codec.h"
#include "modules/etc/image_compress_etc.h"
#include "modules/etc/register_types.h"

#include "tests/core/test_utils.h"
#include "tests/modules/image_codec_test_utils.h"

#include <gtest/gtest.h>

using namespace image_codec_test;

namespace {

class EtcTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		setup_classes();
		register_etc_types();
	}
};

Ref<Image> flat(int p_w, int p_h, uint8_t p_r, uint8_t p_g, uint8_t p_b, uint8_t p_a, bool p_mipmaps = false) {
	Ref<Image> img = pattern(p_w, p_h, [&](int x, int y, int c) -> uint8_t {
		const uint8_t v[4] = { p_r, p_g, p_b, p_a };
		return c == 3 ? v[3] : uint8_t(v[c] ? v[c] - (x + y) % 3 : 0);
	});
	if (p_mipmaps) {
		img->generate_mipmaps();
	}
	return img;
}

// Decodes every level of an ETC image to RGBA8 at the levels' true sizes.
std::vector<uint8_t> decode(const Ref<Image> &p_img) {
	const std::vector<uint8_t> src = bytes(p_img);
	const Image::Format f = p_img->get_format();
	const int block_bytes = (f == Image::FORMAT_ETC2_RGBA8 || f == Image::FORMAT_ETC2_RG11) ? 16 : 8;
	std::vector<uint8_t> out;
	int w = p_img->get_width(), h = p_img->get_height();
	size_t ofs = 0;
	for (int level = 0; level <= p_img->get_mipmap_count(); level++) {
		std::vector<uint8_t> px(size_t(w) * h * 4);
		for (int by = 0; by < h; by += 4) {
			for (int bx = 0; bx < w; bx += 4) {
				uint8_t block[64];
				uint16_t v11[16];
				const uint8_t *b = &src[ofs];
				if (f == Image::FORMAT_ETC2_R11 || f == Image::FORMAT_ETC2_RG11) {
					for (int c = 0; c < (f == Image::FORMAT_ETC2_RG11 ? 2 : 1); c++) {
						etc_codec::decode_eac11_block(b + c * 8, v11, 1);
						for (int i = 0; i < 16; i++) {
							block[i * 4 + c] = uint8_t((v11[i] * 255 + 1023) / 2047);
						}
					}
					for (int i = 0; i < 16; i++) {
						if (f == Image::FORMAT_ETC2_R11) {
							block[i * 4 + 1] = 0;
						}
						block[i * 4 + 2] = 0;
						block[i * 4 + 3] = 255;
					}
				} else if (f == Image::FORMAT_ETC2_RGBA8) {
					etc_codec::decode_color_block(b + 8, block);
					etc_codec::decode_eac8_block(b, block + 3, 4);
				} else {
					etc_codec::decode_color_block(b, block);
				}
				ofs += block_bytes;
				for (int y = 0; y < 4 && by + y < h; y++) {
					for (int x = 0; x < 4 && bx + x < w; x++) {
						memcpy(&px[(size_t(by + y) * w + bx + x) * 4], block + (y * 4 + x) * 4, 4);
					}
				}
			}
		}
		out.insert(out.end(), px.begin(), px.end());
		w = MAX(1, w / 2);
		h = MAX(1, h / 2);
	}
	EXPECT_EQ(ofs, src.size());
	return out;
}

TEST_F(EtcTest, TargetFormatFollowsChannelsAndSource) {
	struct Case {
		const char *name;
		Image::CompressMode mode;
		Ref<Image> img;
		Image::CompressSource source;
		Image::Format expected;
	};
	Ref<Image> grey = pattern(8, 8, [](int x, int, int c) { return uint8_t(c == 3 ? 255 : x * 20); });
	const Case cases[] = {
		{ "etc1 rgb", Image::COMPRESS_ETC, flat(8, 8, 200, 100, 50, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_ETC },
		{ "etc1 red", Image::COMPRESS_ETC, flat(8, 8, 200, 0, 0, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_ETC },
		{ "etc2 grey", Image::COMPRESS_ETC2, grey, Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_ETC2_RGBA8 },
		{ "etc2 red", Image::COMPRESS_ETC2, flat(8, 8, 200, 0, 0, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_ETC2_R11 },
		{ "etc2 red srgb", Image::COMPRESS_ETC2, flat(8, 8, 200, 0, 0, 255), Image::COMPRESS_SOURCE_SRGB, Image::FORMAT_ETC2_RGB8 },
		{ "etc2 normal", Image::COMPRESS_ETC2, flat(8, 8, 200, 100, 50, 255), Image::COMPRESS_SOURCE_NORMAL, Image::FORMAT_ETC2_RG11 },
		{ "etc2 rg", Image::COMPRESS_ETC2, flat(8, 8, 200, 100, 0, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_ETC2_RG11 },
		{ "etc2 rgb", Image::COMPRESS_ETC2, flat(8, 8, 200, 100, 50, 255), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_ETC2_RGB8 },
		{ "etc2 rgba", Image::COMPRESS_ETC2, flat(8, 8, 200, 100, 50, 90), Image::COMPRESS_SOURCE_GENERIC, Image::FORMAT_ETC2_RGBA8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.img->compress(c.mode, c.source, 0.7f), OK);
		EXPECT_EQ(c.img->get_format(), c.expected);
	}
}

TEST_F(EtcTest, Etc1KeepsAlphaImagesUncompressed) {
	ErrorCapture errors;
	Ref<Image> rgba = flat(8, 8, 200, 100, 50, 90, true);
	EXPECT_EQ(rgba->compress(Image::COMPRESS_ETC, Image::COMPRESS_SOURCE_GENERIC, 0.7f), ERR_UNAVAILABLE);
	EXPECT_EQ(rgba->get_format(), Image::FORMAT_RGBA4444);
	EXPECT_FALSE(rgba->has_mipmaps());

	Ref<Image> grey_alpha = pattern(8, 8, [](int x, int, int c) { return uint8_t(c == 3 ? x * 30 : 90); });
	grey_alpha->generate_mipmaps();
	EXPECT_EQ(grey_alpha->compress(Image::COMPRESS_ETC, Image::COMPRESS_SOURCE_GENERIC, 0.7f), ERR_UNAVAILABLE);
	EXPECT_EQ(grey_alpha->get_format(), Image::FORMAT_LA8);
	EXPECT_TRUE(grey_alpha->has_mipmaps());

	Ref<Image> floats = flat(4, 4, 1, 2, 3, 255);
	floats->convert(Image::FORMAT_RGBAF);
	const std::vector<uint8_t> before = bytes(floats);
	EXPECT_EQ(floats->compress(Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_GENERIC, 0.7f), ERR_UNAVAILABLE);
	EXPECT_EQ(floats->get_format(), Image::FORMAT_RGBAF);
	EXPECT_EQ(bytes(floats), before);
	EXPECT_EQ(errors.last().message, "The compressor declined the image; it stays uncompressed.");

	// No decoder fills the ETC slots.
	Ref<Image> etc = flat(4, 4, 200, 100, 50, 255);
	ASSERT_EQ(etc->compress(Image::COMPRESS_ETC, Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
	const size_t reported = errors.count();
	EXPECT_EQ(etc->decompress(), ERR_UNAVAILABLE);
	EXPECT_EQ(etc->get_format(), Image::FORMAT_ETC);
	EXPECT_EQ(errors.count(), reported);
}

TEST_F(EtcTest, SizesAreRaisedToWhatBlocksNeed) {
	Ref<Image> small = flat(6, 6, 200, 100, 50, 255);
	ASSERT_EQ(small->compress(Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
	EXPECT_EQ(small->get_width(), 8);
	EXPECT_EQ(small->get_height(), 8);
	EXPECT_EQ(small->get_data().size(), 4 * 8);

	Ref<Image> mm = flat(100, 60, 200, 100, 50, 255, true);
	ASSERT_EQ(mm->compress(Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
	EXPECT_EQ(mm->get_width(), 128);
	EXPECT_EQ(mm->get_height(), 64);
	EXPECT_TRUE(mm->has_mipmaps());
	EXPECT_EQ(int64_t(mm->get_data().size()), Image::get_image_data_size(128, 64, Image::FORMAT_ETC2_RGB8, true));
}

TEST_F(EtcTest, RoundTripsWithinPsnrOnEveryLevel) {
	struct Case {
		Image::CompressMode mode;
		Image::CompressSource source;
		int alpha; // -1: the smooth alpha ramp.
		Image::Format format;
		int channels;
		double min_psnr;
	};
	const Case cases[] = {
		// Independent red and green ramps are hard on a format that modulates
		// luminance only: the bounds are what a sound encoder reaches there.
		{ Image::COMPRESS_ETC, Image::COMPRESS_SOURCE_GENERIC, 255, Image::FORMAT_ETC, 3, 27.5 },
		{ Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_GENERIC, 255, Image::FORMAT_ETC2_RGB8, 3, 27.5 },
		{ Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_GENERIC, -1, Image::FORMAT_ETC2_RGBA8, 4, 28.5 },
		{ Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_NORMAL, 255, Image::FORMAT_ETC2_RG11, 2, 38 },
	};
	const float qualities[] = { 0.5f, 0.96f };
	for (const Case &c : cases) {
		for (float q : qualities) {
			SCOPED_TRACE(std::string(Image::get_format_name(c.format).utf8().get_data()) + " q " + std::to_string(q));
			Ref<Image> img = pattern(32, 32, [&](int x, int y, int ch) { return ch == 3 && c.alpha >= 0 ? uint8_t(c.alpha) : smooth_channel(x, y, ch); });
			img->generate_mipmaps();
			const std::vector<uint8_t> original = bytes(img);
			ASSERT_EQ(img->compress(c.mode, c.source, q), OK);
			ASSERT_EQ(img->get_format(), c.format);
			EXPECT_GT(psnr(decode(img), original, 4, c.channels), c.min_psnr);
		}
	}

	Ref<Image> red = pattern(16, 16, [](int x, int y, int c) { return uint8_t(c == 0 ? 20 + x * 12 + y : c == 3 ? 255
		                                                                                                        : 0); });
	const std::vector<uint8_t> original = bytes(red);
	ASSERT_EQ(red->compress(Image::COMPRESS_ETC2, Image::COMPRESS_SOURCE_GENERIC, 0.9f), OK);
	ASSERT_EQ(red->get_format(), Image::FORMAT_ETC2_R11);
	EXPECT_GT(psnr(decode(red), original, 4, 1), 38);
}

TEST(EtcBlockCodec, ColourBlocksDecodeByTheirLayout) {
	// Individual mode, no flip: left half base 0x8 -> 136 grey with table 0,
	// right half red 0xF / green 0 / blue 0 with table 7. Pixel index bits:
	// column 0 all index 1 (+8), column 1 index 3 (-8), column 2 index 0
	// (+47), column 3 index 2 (-47).
	uint64_t bits = 0;
	bits |= uint64_t(0x8) << 60 | uint64_t(0xF) << 56; // red 1, red 2
	bits |= uint64_t(0x8) << 52 | uint64_t(0x0) << 48; // green
	bits |= uint64_t(0x8) << 44 | uint64_t(0x0) << 40; // blue
	bits |= uint64_t(0) << 37 | uint64_t(7) << 34;
	const int index_of_column[4] = { 1, 3, 0, 2 };
	for (int x = 0; x < 4; x++) {
		for (int y = 0; y < 4; y++) {
			const int v = index_of_column[x];
			bits |= uint64_t(v >> 1) << (16 + x * 4 + y);
			bits |= uint64_t(v & 1) << (x * 4 + y);
		}
	}
	uint8_t block[8];
	for (int i = 0; i < 8; i++) {
		block[i] = uint8_t(bits >> (56 - 8 * i));
	}
	uint8_t rgba[64];
	etc_codec::decode_color_block(block, rgba);
	const uint8_t expected[4][3] = { { 144, 144, 144 }, { 128, 128, 128 }, { 255, 47, 47 }, { 208, 0, 0 } };
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			SCOPED_TRACE(x);
			EXPECT_EQ(rgba[(y * 4 + x) * 4 + 0], expected[x][0]);
			EXPECT_EQ(rgba[(y * 4 + x) * 4 + 1], expected[x][1]);
			EXPECT_EQ(rgba[(y * 4 + x) * 4 + 2], expected[x][2]);
			EXPECT_EQ(rgba[(y * 4 + x) * 4 + 3], 255);
		}
	}

	// Differential mode with flip: top half base red 5-bit 16 (132), bottom
	// red 16 - 4 (99); green and blue 0; table 0, all indices 0 (+2).
	bits = uint64_t(16) << 59 | uint64_t(4) << 56 | uint64_t(3) << 32; // delta -4 is 100b; diff and flip bits
	for (int i = 0; i < 8; i++) {
		block[i] = uint8_t(bits >> (56 - 8 * i));
	}
	etc_codec::decode_color_block(block, rgba);
	EXPECT_EQ(rgba[0], 134);
	EXPECT_EQ(rgba[(1 * 4 + 3) * 4], 134);
	EXPECT_EQ(rgba[(2 * 4 + 0) * 4], 101);
	EXPECT_EQ(rgba[(3 * 4 + 3) * 4 + 1], 2);
}

TEST(EtcBlockCodec, EacBlocksDecodeByTheirLayout) {
	// Base 128, multiplier 3, table 13 (-1 -2 -3 -10 0 1 2 9); pixel i (in
	// column order) takes index i % 8.
	uint64_t bits = uint64_t(128) << 56 | uint64_t(3) << 52 | uint64_t(13) << 48;
	for (int i = 0; i < 16; i++) {
		bits |= uint64_t(i % 8) << (45 - 3 * i);
	}
	uint8_t block[8];
	for (int i = 0; i < 8; i++) {
		block[i] = uint8_t(bits >> (56 - 8 * i));
	}
	const int mods[8] = { -1, -2, -3, -10, 0, 1, 2, 9 };
	uint8_t alpha[16];
	uint16_t r11[16];
	etc_codec::decode_eac8_block(block, alpha, 1);
	etc_codec::decode_eac11_block(block, r11, 1);
	for (int x = 0; x < 4; x++) {
		for (int y = 0; y < 4; y++) {
			const int m = mods[(x * 4 + y) % 8];
			EXPECT_EQ(alpha[y * 4 + x], 128 + m * 3);
			EXPECT_EQ(r11[y * 4 + x], 128 * 8 + 4 + m * 3 * 8);
		}
	}
	// R11 with multiplier 0 steps by single units; values clamp at 0..2047.
	block[1] = uint8_t(13);
	block[0] = 255;
	etc_codec::decode_eac11_block(block, r11, 1);
	EXPECT_EQ(r11[0], 255 * 8 + 4 - 1);
	EXPECT_EQ(r11[4 * 3 + 1], 2047); // Pixel (1, 3): index 7, +9.
}

} // namespace
