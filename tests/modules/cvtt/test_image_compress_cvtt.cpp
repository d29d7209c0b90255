// BPTC through Image's slots: which formats are taken and what they become,
// the flag bands, edge replication, threads, levels, round trips within an
// error bound, and BC7/BC6H block layouts decoded from hand-built blocks.

#include "modules/cvtt/bptc_block_codec.h"
#include "modules/cvtt/image_compress_cvtt.h"
#include "modules/cvtt/register_types.h"

#include "core/image_internal.h"
#include "tests/core/test_utils.h"
#include "tests/modules/image_codec_test_utils.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace image_codec_test;

namespace {

class CvttTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		setup_classes();
		register_cvtt_types();
	}
	void TearDown() override {
		image_compress_cvtt_set_worker_override(-1);
	}
};

// Fields packed from the lowest bit of byte 0 upward, as BPTC blocks are.
struct BlockWriter {
	uint8_t block[16] = {};
	int pos = 0;
	BlockWriter &put(uint32_t p_value, int p_bits) {
		for (int i = 0; i < p_bits; i++, pos++) {
			block[pos >> 3] |= uint8_t(((p_value >> i) & 1) << (pos & 7));
		}
		return *this;
	}
};

Ref<Image> half_image(int p_w, int p_h, const std::vector<float> &p_values, bool p_mipmaps = false) {
	std::vector<uint8_t> out;
	for (float v : p_values) {
		const uint16_t h = ImageInternal::make_half(v);
		out.push_back(uint8_t(h & 0xFF));
		out.push_back(uint8_t(h >> 8));
	}
	out.resize(Image::get_image_data_size(p_w, p_h, Image::FORMAT_RGBH, p_mipmaps));
	return make(p_w, p_h, Image::FORMAT_RGBH, out, p_mipmaps);
}

std::vector<float> halves_of(const Ref<Image> &p_img) {
	const std::vector<uint8_t> b = bytes(p_img);
	std::vector<float> out;
	for (size_t i = 0; i + 1 < b.size(); i += 2) {
		out.push_back(ImageInternal::half_to_float(uint16_t(b[i] | (b[i + 1] << 8))));
	}
	return out;
}

TEST_F(CvttTest, OtherFormatsComeBackUnchanged) {
	for (Image::Format f : { Image::FORMAT_RGBAF, Image::FORMAT_DXT5, Image::FORMAT_RGBA4444 }) {
		SCOPED_TRACE(Image::get_format_name(f).utf8().get_data());
		std::vector<uint8_t> data(Image::get_image_data_size(8, 8, f, false), 7);
		Ref<Image> img = make(8, 8, f, data);
		image_compress_cvtt(img.ptr(), 0.7f, Image::COMPRESS_SOURCE_GENERIC);
		EXPECT_EQ(img->get_format(), f);
		EXPECT_EQ(bytes(img), data);
	}
}

TEST_F(CvttTest, TargetFormats) {
	for (Image::Format f : { Image::FORMAT_L8, Image::FORMAT_LA8, Image::FORMAT_R8, Image::FORMAT_RG8, Image::FORMAT_RGB8, Image::FORMAT_RGBA8 }) {
		SCOPED_TRACE(Image::get_format_name(f).utf8().get_data());
		Ref<Image> img = pattern(8, 8, smooth_channel);
		img->convert(f);
		EXPECT_EQ(img->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 0.5f), OK);
		EXPECT_EQ(img->get_format(), Image::FORMAT_BPTC_RGBA);
		EXPECT_EQ(img->get_data().size(), 64);
	}

	std::vector<float> positive(4 * 4 * 3, 1.5f);
	Ref<Image> rgbe = half_image(4, 4, positive);
	rgbe->convert(Image::FORMAT_RGBE9995);
	ASSERT_EQ(rgbe->get_format(), Image::FORMAT_RGBE9995);
	image_compress_cvtt(rgbe.ptr(), 0.5f, Image::COMPRESS_SOURCE_GENERIC);
	EXPECT_EQ(rgbe->get_format(), Image::FORMAT_BPTC_RGBFU);

	// Negative zeros are not negative; a negative value in the first level
	// makes the data signed, one only in a smaller level does not.
	std::vector<float> zeros(4 * 4 * 3, 0.5f);
	zeros[5] = -0.0f;
	Ref<Image> neg_zero = half_image(4, 4, zeros);
	image_compress_cvtt(neg_zero.ptr(), 0.5f, Image::COMPRESS_SOURCE_GENERIC);
	EXPECT_EQ(neg_zero->get_format(), Image::FORMAT_BPTC_RGBFU);

	std::vector<float> one_negative = zeros;
	one_negative[47] = -0.25f;
	Ref<Image> signed_img = half_image(4, 4, one_negative);
	image_compress_cvtt(signed_img.ptr(), 0.5f, Image::COMPRESS_SOURCE_GENERIC);
	EXPECT_EQ(signed_img->get_format(), Image::FORMAT_BPTC_RGBF);

	std::vector<float> levels(size_t(Image::get_image_data_size(4, 4, Image::FORMAT_RGBH, true)) / 2, 0.5f);
	levels.back() = -2.0f; // The 1x1 level's blue.
	Ref<Image> mip_negative = half_image(4, 4, levels, true);
	image_compress_cvtt(mip_negative.ptr(), 0.5f, Image::COMPRESS_SOURCE_GENERIC);
	EXPECT_EQ(mip_negative->get_format(), Image::FORMAT_BPTC_RGBFU);
}

TEST_F(CvttTest, FlagBands) {
	const struct {
		float quality;
		Image::CompressSource source;
		int flags;
	} cases[] = {
		{ 1.0f, Image::COMPRESS_SOURCE_GENERIC, 439 },
		{ 0.85f, Image::COMPRESS_SOURCE_GENERIC, 439 }, // 0.85f lies above the double 0.85.
		{ 0.8f, Image::COMPRESS_SOURCE_GENERIC, 423 },
		{ 0.75f, Image::COMPRESS_SOURCE_GENERIC, 303 }, // Compared in single precision.
		{ 0.4f, Image::COMPRESS_SOURCE_SRGB, 301 },
		{ 0.2f, Image::COMPRESS_SOURCE_LAYERED, 356 },
		{ 0.1f, Image::COMPRESS_SOURCE_GENERIC, 352 },
		{ 0.0f, Image::COMPRESS_SOURCE_NORMAL, 864 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(image_compress_cvtt_flags(c.quality, c.source), c.flags) << c.quality;
	}
}

TEST_F(CvttTest, EdgePixelsRepeatLastRowAndColumn) {
	// Column 4 is the only one in the second block; rows 0-2 differ, so the
	// block is rows 0, 1, 2, 2 of that column repeated across.
	Ref<Image> img = pattern(5, 3, [](int x, int y, int c) -> uint8_t {
		if (c == 3) {
			return 255;
		}
		return x == 4 ? uint8_t(40 + y * 80 + c * 10) : uint8_t(x * 50);
	});
	ASSERT_EQ(img->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 1.0f), OK);
	EXPECT_EQ(img->get_format(), Image::FORMAT_BPTC_RGBA);
	const std::vector<uint8_t> blocks = bytes(img);
	ASSERT_EQ(blocks.size(), 32u);
	uint8_t px[64];
	bptc_codec::decode_bc7_block(&blocks[16], px);
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			for (int c = 0; c < 3; c++) {
				EXPECT_NEAR(px[(y * 4 + x) * 4 + c], 40 + MIN(y, 2) * 80 + c * 10, 3) << x << "," << y;
			}
		}
	}
}

TEST_F(CvttTest, SameResultWithAndWithoutThreads) {
	Ref<Image> a = pattern(64, 40, smooth_channel);
	a->generate_mipmaps();
	Ref<Image> b = a->duplicate();
	image_compress_cvtt_set_worker_override(0);
	a->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 0.7f);
	image_compress_cvtt_set_worker_override(3);
	b->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 0.7f);
	EXPECT_EQ(a->get_format(), Image::FORMAT_BPTC_RGBA);
	EXPECT_EQ(bytes(a), bytes(b));
}

TEST_F(CvttTest, Bc7RoundTripPerBand) {
	Ref<Image> src = pattern(64, 64, smooth_channel);
	for (float q : { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f }) {
		SCOPED_TRACE(q);
		Ref<Image> img = src->duplicate();
		ASSERT_EQ(img->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, q), OK);
		ASSERT_EQ(img->decompress(), OK);
		ASSERT_EQ(img->get_format(), Image::FORMAT_RGBA8);
		EXPECT_GT(psnr(bytes(src), bytes(img), 4, 4), 40.0);
	}
	// Sharp edges and uneven alpha need the partitioned and separate-alpha
	// modes of the thorough bands.
	Ref<Image> hard = pattern(32, 32, [](int x, int y, int c) -> uint8_t {
		const bool in = (x * 7 + y * 3) % 11 < 5;
		return c == 3 ? uint8_t(x * 8) : uint8_t(in ? 230 - c * 70 : 20 + c * 60);
	});
	// Red rising where green falls: a line no fixed starting axis finds.
	Ref<Image> opposed = pattern(32, 32, [](int x, int y, int c) -> uint8_t {
		const int t = (x * 4 + y) % 128;
		return uint8_t(c == 0 ? 60 + t : (c == 1 ? 200 - t : (c == 2 ? 90 : 255)));
	});
	for (const Ref<Image> &src_img : { hard, opposed }) {
		Ref<Image> img = src_img->duplicate();
		img->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 1.0f);
		img->decompress();
		EXPECT_GT(psnr(bytes(src_img), bytes(img), 4, 4), 32.0);
	}
}

TEST_F(CvttTest, Bc6hRoundTrip) {
	for (bool negative : { false, true }) {
		SCOPED_TRACE(negative);
		std::vector<float> values;
		for (int y = 0; y < 16; y++) {
			for (int x = 0; x < 16; x++) {
				// Colours along a line per block (the encoder's one region),
				// each block within about one binary order of magnitude (the
				// blocks interpolate in the halves' nearly logarithmic bits).
				const float t = 2.0f + x * 0.25f + y * 0.0625f;
				values.push_back(t);
				values.push_back(negative ? -t : t * 0.5f + 0.1f);
				values.push_back(8.0f);
			}
		}
		Ref<Image> img = half_image(16, 16, values);
		ASSERT_EQ(img->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
		EXPECT_EQ(img->get_format(), negative ? Image::FORMAT_BPTC_RGBF : Image::FORMAT_BPTC_RGBFU);
		ASSERT_EQ(img->decompress(), OK);
		ASSERT_EQ(img->get_format(), Image::FORMAT_RGBH);
		const std::vector<float> back = halves_of(img);
		ASSERT_EQ(back.size(), values.size());
		for (size_t i = 0; i < values.size(); i++) {
			EXPECT_NEAR(back[i], values[i], std::fabs(values[i]) * 0.03f) << i;
		}
	}
}

TEST_F(CvttTest, DecompressKeepsLastColumnAndEveryLevel) {
	Ref<Image> wide = pattern(16, 4, [](int x, int, int c) -> uint8_t { return x == 15 ? uint8_t(200 - c * 40) : 10; });
	wide->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 1.0f);
	ASSERT_EQ(wide->decompress(), OK);
	const std::vector<uint8_t> px = bytes(wide);
	for (int y = 0; y < 4; y++) {
		for (int c = 0; c < 4; c++) {
			EXPECT_NEAR(px[(y * 16 + 15) * 4 + c], 200 - c * 40, 4);
		}
	}

	Ref<Image> mips = pattern(8, 2, [](int, int, int c) -> uint8_t { return uint8_t(60 + c * 50); });
	mips->generate_mipmaps();
	ASSERT_EQ(mips->get_mipmap_count(), 3);
	mips->compress(Image::COMPRESS_BPTC, Image::COMPRESS_SOURCE_GENERIC, 0.7f);
	ASSERT_EQ(mips->get_format(), Image::FORMAT_BPTC_RGBA);
	ASSERT_EQ(mips->decompress(), OK);
	const std::vector<uint8_t> all = bytes(mips);
	ASSERT_EQ(all.size(), size_t((16 + 4 + 2 + 1) * 4));
	for (size_t i = 0; i < all.size(); i++) {
		EXPECT_NEAR(all[i], 60 + (i % 4) * 50, 2) << i;
	}
}

TEST_F(CvttTest, Bc7HandBuiltBlocks) {
	// Mode 6: 7-bit RGBA endpoints with a p-bit each, 4-bit indices; pixel i
	// takes index i.
	BlockWriter b;
	b.put(1 << 6, 7);
	b.put(0, 7).put(127, 7);   // Red.
	b.put(64, 7).put(64, 7);   // Green.
	b.put(127, 7).put(0, 7);   // Blue.
	b.put(127, 7).put(127, 7); // Alpha.
	b.put(0, 1).put(1, 1);     // P-bits.
	for (int i = 0; i < 16; i++) {
		b.put(uint32_t(i), i == 0 ? 3 : 4);
	}
	uint8_t px[64];
	bptc_codec::decode_bc7_block(b.block, px);
	const uint8_t expect_first[4] = { 0, 128, 254, 254 };
	const uint8_t expect_mid[4] = { 135, 129, 120, 255 }; // Index 8, weight 34.
	const uint8_t expect_last[4] = { 255, 129, 1, 255 };
	EXPECT_EQ(0, memcmp(px, expect_first, 4));
	EXPECT_EQ(0, memcmp(px + 8 * 4, expect_mid, 4));
	EXPECT_EQ(0, memcmp(px + 15 * 4, expect_last, 4));

	// Mode 5 with rotation 1 (red and alpha exchanged): 7-bit colour, 8-bit
	// alpha, 2-bit colour and alpha indices.
	BlockWriter r;
	r.put(1 << 5, 6).put(1, 2);
	r.put(127, 7).put(127, 7).put(0, 7).put(127, 7).put(0, 7).put(0, 7);
	r.put(10, 8).put(250, 8);
	for (int i = 0; i < 16; i++) {
		r.put(0, i == 0 ? 1 : 2); // Colour index 0.
	}
	for (int i = 0; i < 16; i++) {
		r.put(i == 0 ? 0 : 3, i == 0 ? 1 : 2); // Alpha index 3 except pixel 0.
	}
	bptc_codec::decode_bc7_block(r.block, px);
	const uint8_t rot_first[4] = { 10, 0, 0, 255 };
	const uint8_t rot_last[4] = { 250, 0, 0, 255 };
	EXPECT_EQ(0, memcmp(px, rot_first, 4));
	EXPECT_EQ(0, memcmp(px + 15 * 4, rot_last, 4));

	// No mode bit: a reserved block decodes to zero.
	uint8_t reserved[16] = {};
	memset(px, 9, sizeof(px));
	bptc_codec::decode_bc7_block(reserved, px);
	for (uint8_t v : px) {
		EXPECT_EQ(v, 0);
	}
}

TEST_F(CvttTest, Bc6hHandBuiltBlocks) {
	uint16_t rgb[48];

	// Mode 00011: direct 10-bit endpoints, one region; pixel i takes index i.
	BlockWriter direct;
	direct.put(0x03, 5);
	direct.put(0, 10).put(512, 10).put(1023, 10);
	direct.put(1023, 10).put(512, 10).put(0, 10);
	for (int i = 0; i < 16; i++) {
		direct.put(uint32_t(i), i == 0 ? 3 : 4);
	}
	bptc_codec::decode_bc6h_block(direct.block, rgb, false);
	EXPECT_EQ(rgb[0], 0);
	EXPECT_EQ(rgb[1], 0x3E0F);
	EXPECT_EQ(rgb[2], 0x7BFF);
	EXPECT_EQ(rgb[45], 0x7BFF);
	EXPECT_EQ(rgb[46], 0x3E0F);
	EXPECT_EQ(rgb[47], 0);

	// Signed: 0x200 is -512 after sign extension, the most negative value.
	BlockWriter neg;
	neg.put(0x03, 5);
	neg.put(0x200, 10).put(0, 10).put(0, 10);
	neg.put(0x200, 10).put(0, 10).put(0, 10);
	bptc_codec::decode_bc6h_block(neg.block, rgb, true);
	EXPECT_EQ(rgb[0], 0x8000 | ((0x7FFF * 31) >> 5));

	// Mode 00: two regions (partition 0 puts columns 2 and 3 in region 1),
	// 10-bit base red 100 with 5-bit deltas +5, -1 and +3.
	BlockWriter two;
	two.put(0, 2).put(0, 3);
	two.put(100, 10).put(0, 10).put(0, 10);
	two.put(5, 5).put(0, 1).put(0, 4).put(0, 5).put(0, 1).put(0, 4).put(0, 5).put(0, 1).put(0, 4);
	two.put(0x1F, 5).put(0, 1).put(3, 5).put(0, 1).put(0, 5);
	for (int i = 0; i < 16; i++) {
		const int index = i == 1 ? 7 : (i == 15 ? 3 : 0);
		two.put(uint32_t(index), (i == 0 || i == 15) ? 2 : 3);
	}
	bptc_codec::decode_bc6h_block(two.block, rgb, false);
	EXPECT_EQ(rgb[0 * 3], 3115);  // Region 0, base 100.
	EXPECT_EQ(rgb[1 * 3], 3270);  // Region 0, second endpoint 105.
	EXPECT_EQ(rgb[2 * 3], 3084);  // Region 1, 99.
	EXPECT_EQ(rgb[15 * 3], 3136); // Region 1, weight 27 toward 103.
	EXPECT_EQ(rgb[1], 0);

	// Mode 01111: 16-bit base, its bits 10 to 15 stored highest first.
	BlockWriter wide;
	wide.put(0x0F, 5);
	wide.put(0x155, 10).put(0, 10).put(0, 10);
	wide.put(0, 4).put(0x30, 6); // Bits 11 and 10 set: base 0xD55.
	wide.put(0, 4).put(0, 6).put(0, 4).put(0, 6);
	bptc_codec::decode_bc6h_block(wide.block, rgb, false);
	EXPECT_EQ(rgb[0], (0xD55 * 31) >> 6);

	// A reserved mode decodes to zero.
	BlockWriter reserved;
	reserved.put(0x13, 5).put(0xFFFFFFFF, 32);
	memset(rgb, 0xFF, sizeof(rgb));
	bptc_codec::decode_bc6h_block(reserved.block, rgb, false);
	for (uint16_t v : rgb) {
		EXPECT_EQ(v, 0);
	}
}

} // namespace
