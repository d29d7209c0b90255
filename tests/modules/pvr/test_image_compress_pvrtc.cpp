// PVRTC compression through Image's slots: square power-of-two sizes, the
// target by alpha, both slots giving 4-bit data, levels, the failure for
// what cannot be resized, and round trips decoded by the block layout.

#include "modules/pvr/image_compress_pvrtc.h"
#include "modules/pvr/register_types.h"

#include "tests/core/test_utils.h"
#include "tests/modules/image_codec_test_utils.h"

#include <gtest/gtest.h>

using namespace image_codec_test;

namespace {

class PvrtcTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		setup_classes();
		register_pvr_types();
	}
};

// Block colour word half (15 or 16 bits) widened to 5-bit RGB, 4-bit alpha.
void unpack(uint32_t p_bits, bool p_second, int r_c[4]) {
	const bool opaque = p_bits & (p_second ? 0x8000 : 0x4000);
	if (!p_second) {
		p_bits <<= 1; // Colour A's lowest stored bit is bit 1 of the word.
	}
	if (opaque) {
		r_c[0] = (p_bits >> 10) & 31;
		r_c[1] = (p_bits >> 5) & 31;
		r_c[2] = p_second ? (p_bits & 31) : (((p_bits >> 1) & 15) << 1 | ((p_bits >> 1) & 15) >> 3);
		r_c[3] = 15;
	} else {
		const int r = (p_bits >> 8) & 15, g = (p_bits >> 4) & 15;
		r_c[0] = (r << 1) | (r >> 3);
		r_c[1] = (g << 1) | (g >> 3);
		if (p_second) {
			const int b = p_bits & 15;
			r_c[2] = (b << 1) | (b >> 3);
		} else {
			const int b = (p_bits >> 1) & 7;
			r_c[2] = (b << 2) | (b >> 1);
		}
		r_c[3] = ((p_bits >> 12) & 7) << 1;
	}
}

// The format's decoder for a square level of p_size pixels: colours blend
// bilinearly between block centres, wrapping at the edges.
std::vector<uint8_t> decode_level(const uint8_t *p_data, int p_size) {
	const int blocks = MAX(1, p_size / 4);
	auto block = [&](int bx, int by) {
		uint32_t index = 0;
		for (int k = 0; k < 16; k++) {
			index |= ((uint32_t(by) >> k) & 1) << (2 * k) | ((uint32_t(bx) >> k) & 1) << (2 * k + 1);
		}
		return p_data + index * 8;
	};
	auto word = [](const uint8_t *p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
	std::vector<uint8_t> out(size_t(p_size) * p_size * 4);
	const int grid = blocks * 4;
	for (int y = 0; y < p_size; y++) {
		for (int x = 0; x < p_size; x++) {
			const int bx = ((x - 2 + grid) % grid) / 4, by = ((y - 2 + grid) % grid) / 4;
			const int u = (x + 2) & 3, v = (y + 2) & 3;
			const uint8_t *quad[4] = { block(bx, by), block((bx + 1) % blocks, by), block(bx, (by + 1) % blocks), block((bx + 1) % blocks, (by + 1) % blocks) };
			int ends[2][4];
			for (int e = 0; e < 2; e++) {
				int c4[4][4];
				for (int q = 0; q < 4; q++) {
					const uint32_t colors = word(quad[q] + 4);
					unpack(e ? colors >> 16 : (colors >> 1) & 0x7FFF, e == 1, c4[q]);
				}
				for (int c = 0; c < 4; c++) {
					const int top = c4[0][c] * (4 - u) + c4[1][c] * u;
					const int bottom = c4[2][c] * (4 - u) + c4[3][c] * u;
					const int sum = top * (4 - v) + bottom * v; // 16 times the value.
					ends[e][c] = c < 3 ? (sum >> 1) + (sum >> 6) : sum + (sum >> 4);
				}
			}
			const uint32_t mod = word(block(x / 4 % blocks, y / 4 % blocks));
			const int weight = (const int[]){ 0, 3, 5, 8 }[(mod >> (2 * ((y & 3) * 4 + (x & 3)))) & 3];
			for (int c = 0; c < 4; c++) {
				out[(size_t(y) * p_size + x) * 4 + c] = uint8_t(((ends[1][c] - ends[0][c]) * weight + ends[0][c] * 8) >> 3);
			}
		}
	}
	return out;
}

TEST_F(PvrtcTest, SizesAndTargets) {
	Ref<Image> rgb = pattern(64, 64, smooth_channel);
	rgb->convert(Image::FORMAT_RGB8);
	ASSERT_EQ(rgb->compress(Image::COMPRESS_PVRTC4), OK);
	EXPECT_EQ(rgb->get_format(), Image::FORMAT_PVRTC4);
	EXPECT_EQ(rgb->get_width(), 64);
	EXPECT_EQ(rgb->get_height(), 64);

	Ref<Image> odd = pattern(100, 60, smooth_channel);
	odd->convert(Image::FORMAT_RGB8);
	ASSERT_EQ(odd->compress(Image::COMPRESS_PVRTC4), OK);
	EXPECT_EQ(odd->get_width(), 128);
	EXPECT_EQ(odd->get_height(), 128);

	// Alpha of 254 or 255 counts as none; anything lower needs translucent
	// blocks. The 2-bit slot also gives 4-bit data.
	for (int alpha : { 255, 254, 253, 0 }) {
		SCOPED_TRACE(alpha);
		Ref<Image> img = pattern(16, 16, [&](int x, int y, int c) { return uint8_t(c == 3 ? (x == 5 && y == 7 ? alpha : 255) : x * 16); });
		ASSERT_EQ(img->compress(Image::COMPRESS_PVRTC2), OK);
		EXPECT_EQ(img->get_format(), alpha >= 254 ? Image::FORMAT_PVRTC4 : Image::FORMAT_PVRTC4A);
	}

	Ref<Image> mips = pattern(40, 24, smooth_channel);
	mips->generate_mipmaps();
	ASSERT_EQ(mips->compress(Image::COMPRESS_PVRTC4), OK);
	EXPECT_EQ(mips->get_width(), 64);
	EXPECT_EQ(mips->get_height(), 64);
	EXPECT_TRUE(mips->has_mipmaps());
	EXPECT_EQ(mips->get_mipmap_count(), 6);
}

TEST_F(PvrtcTest, RoundTripThroughTheBlockLayout) {
	struct Case {
		const char *name;
		Ref<Image> img;
		double min_psnr;
		int channels;
	};
	Ref<Image> opaque = pattern(64, 64, [](int x, int y, int c) { return c == 3 ? uint8_t(255) : smooth_channel(x, y, c); });
	// Red falling where green rises, and a soft alpha ramp (translucent
	// blocks keep 4-bit colour and 3-bit alpha, hence the lower bound).
	Ref<Image> crossing = pattern(32, 32, [](int x, int y, int c) -> uint8_t {
		return uint8_t(c == 0 ? 250 - x * 7 : (c == 1 ? x * 7 + y : (c == 2 ? 120 : 255 - y * 6)));
	});
	const Case cases[] = { { "opaque", opaque, 30.0, 3 }, { "crossing alpha", crossing, 25.0, 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::vector<uint8_t> before = bytes(c.img);
		Ref<Image> img = c.img->duplicate();
		ASSERT_EQ(img->compress(Image::COMPRESS_PVRTC4), OK);
		const std::vector<uint8_t> blocks = bytes(img);
		const std::vector<uint8_t> after = decode_level(blocks.data(), img->get_width());
		EXPECT_GT(psnr(before, after, 4, c.channels), c.min_psnr);
	}

	// A flat colour comes back as its nearest 5-bit (4-bit for A's blue)
	// colour everywhere, every block opaque.
	Ref<Image> flat = pattern(8, 8, [](int, int, int c) { return uint8_t(c == 3 ? 255 : 40 + c * 80); });
	ASSERT_EQ(flat->compress(Image::COMPRESS_PVRTC4), OK);
	const std::vector<uint8_t> blocks = bytes(flat);
	ASSERT_EQ(blocks.size(), 32u);
	for (int b = 0; b < 4; b++) {
		EXPECT_EQ(blocks[b * 8 + 7] & 0x80, 0x80); // B opaque.
		EXPECT_EQ(blocks[b * 8 + 5] & 0x80, 0x80); // A opaque.
		EXPECT_EQ(blocks[b * 8 + 4] & 1, 0);       // No punch-through.
	}
	const std::vector<uint8_t> px = decode_level(blocks.data(), 8);
	for (size_t i = 0; i < px.size(); i++) {
		EXPECT_NEAR(px[i], i % 4 == 3 ? 255 : 40 + (i % 4) * 80, 5) << i;
	}
}

TEST_F(PvrtcTest, SmallLevelsFillTheWholeBlockGrid) {
	// A 2x2 level takes one block; the bitmap repeats across it.
	std::vector<uint8_t> rgba = { 100, 150, 200, 255, 110, 160, 210, 255, 100, 150, 200, 255, 110, 160, 210, 255 };
	std::vector<uint8_t> blocks(16, 0xEE);
	pvrtc4_encode_rgba(rgba.data(), 2, false, blocks.data());
	EXPECT_EQ(blocks[7] & 0x80, 0x80); // Opaque.
	EXPECT_EQ(blocks[8], 0xEE);        // Nothing past the block.
	const std::vector<uint8_t> px = decode_level(blocks.data(), 4);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			for (int c = 0; c < 3; c++) {
				EXPECT_NEAR(px[(y * 4 + x) * 4 + c], rgba[(x % 2) * 4 + c], 6) << x << "," << y;
			}
		}
	}
}

TEST_F(PvrtcTest, BlockCompressedInputThatCannotBeResizedFails) {
	std::vector<uint8_t> data(size_t(Image::get_image_data_size(8, 4, Image::FORMAT_DXT1, false)), 0x5A);
	Ref<Image> img = make(8, 4, Image::FORMAT_DXT1, data);
	ErrorCapture errors;
	img->compress(Image::COMPRESS_PVRTC4);
	EXPECT_EQ(img->get_format(), Image::FORMAT_DXT1);
	EXPECT_EQ(bytes(img), data);
	bool reported = false;
	for (const ErrorRecord &r : errors.records) {
		reported |= r.error == "Method failed." && r.message == "Failed to resize the image for compression.";
	}
	EXPECT_TRUE(reported);
}

} // namespace
