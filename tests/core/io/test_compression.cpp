#include "core/io/compression.h"

#include "core/io/fastlz.h"
#include "core/pool_vector.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <zlib.h>
#include <zstd.h>

#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// Puts the process-wide settings back after each test and gives the
// PoolVector tests a pool when nobody else has set one up.
class CompressionTest : public ::testing::Test {
protected:
	bool own_pool = false;

	void SetUp() override {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
			own_pool = true;
		}
	}

	void TearDown() override {
		Compression::zlib_level = -1;
		Compression::gzip_level = -1;
		Compression::zstd_level = 3;
		Compression::zstd_long_distance_matching = false;
		Compression::zstd_window_log_size = 27;
		Compression::gzip_chunk = 16384;
		if (own_pool) {
			MemoryPool::cleanup();
		}
	}
};

Bytes random_bytes(size_t p_size, uint32_t p_seed) {
	std::mt19937 rng(p_seed);
	Bytes out(p_size);
	for (uint8_t &b : out) {
		b = uint8_t(rng());
	}
	return out;
}

// Text-like data: words from a small vocabulary, so every mode finds
// matches at many distances.
Bytes texty_bytes(size_t p_size, uint32_t p_seed) {
	static const char *words[] = { "alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta, ", "eta ", "theta. " };
	std::mt19937 rng(p_seed);
	Bytes out;
	while (out.size() < p_size) {
		const char *w = words[rng() % 8];
		out.insert(out.end(), w, w + strlen(w));
	}
	out.resize(p_size);
	return out;
}

Bytes compress(const Bytes &p_src, Compression::Mode p_mode) {
	const int max = Compression::get_max_compressed_buffer_size(int(p_src.size()), p_mode);
	EXPECT_GT(max, 0);
	Bytes out(size_t(max) + 1, 0xAB);
	const int size = Compression::compress(out.data(), p_src.data(), int(p_src.size()), p_mode);
	EXPECT_GE(size, 0);
	EXPECT_LE(size, max);
	// Nothing past the announced bound is touched.
	EXPECT_EQ(out[max], 0xAB);
	out.resize(size < 0 ? 0 : size_t(size));
	return out;
}

Bytes deflate_with_zlib(const Bytes &p_src, int p_window_bits) {
	z_stream strm;
	memset(&strm, 0, sizeof(strm));
	EXPECT_EQ(deflateInit2(&strm, 6, Z_DEFLATED, p_window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
	Bytes out(deflateBound(&strm, p_src.size()));
	strm.next_in = const_cast<Bytef *>(p_src.data());
	strm.avail_in = uInt(p_src.size());
	strm.next_out = out.data();
	strm.avail_out = uInt(out.size());
	EXPECT_EQ(deflate(&strm, Z_FINISH), Z_STREAM_END);
	out.resize(strm.total_out);
	deflateEnd(&strm);
	return out;
}

Bytes pool_to_bytes(const PoolVector<uint8_t> &p_vec) {
	Bytes out(size_t(p_vec.size()));
	PoolVector<uint8_t>::Read r = p_vec.read();
	if (!out.empty()) {
		memcpy(out.data(), r.ptr(), out.size());
	}
	return out;
}

const Compression::Mode ALL_MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };

const char *mode_name(Compression::Mode p_mode) {
	switch (p_mode) {
		case Compression::MODE_FASTLZ:
			return "fastlz";
		case Compression::MODE_DEFLATE:
			return "deflate";
		case Compression::MODE_ZSTD:
			return "zstd";
		case Compression::MODE_GZIP:
			return "gzip";
	}
	return "?";
}

} // namespace

// Round trips

TEST_F(CompressionTest, EveryModeRoundTripsEveryKindOfBuffer) {
	struct Case {
		const char *name;
		Bytes data;
	};
	Bytes repetitive(100000);
	for (size_t i = 0; i < repetitive.size(); i++) {
		repetitive[i] = uint8_t("abcd"[i % 4]);
	}
	Bytes mixed = texty_bytes(1 << 20, 7);
	Bytes noise = random_bytes(1 << 16, 8);
	memcpy(mixed.data() + 300000, noise.data(), noise.size());
	const Case cases[] = {
		{ "empty", {} },
		{ "one byte", { 0x5A } },
		{ "fifteen bytes", Bytes(15, 0x33) },
		{ "sixteen bytes", texty_bytes(16, 1) },
		{ "random", random_bytes(5000, 2) },
		{ "repetitive", repetitive },
		{ "1 MB", mixed },
	};

	for (Compression::Mode mode : ALL_MODES) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(mode_name(mode)) + " / " + c.name);
			ErrorCapture errors;
			const Bytes packed = compress(c.data, mode);
			ASSERT_GT(packed.size(), 0u);

			Bytes out(c.data.size() + 1, 0xEE);
			const int size = Compression::decompress(out.data(), int(c.data.size()), packed.data(), int(packed.size()), mode);
			ASSERT_EQ(size, int(c.data.size()));
			out.resize(c.data.size() + 1);
			EXPECT_EQ(out[c.data.size()], 0xEE); // Not a byte past the capacity.
			out.resize(c.data.size());
			EXPECT_TRUE(out == c.data);

			if (c.name == std::string("repetitive")) {
				EXPECT_LT(packed.size(), c.data.size() / 20);
			}
			EXPECT_EQ(errors.count(), 0u);
		}
	}
}

TEST_F(CompressionTest, LevelsAndLongDistanceMatchingStillRoundTrip) {
	const Bytes data = texty_bytes(200000, 3);
	struct Setting {
		const char *name;
		Compression::Mode mode;
		int zlib_level, gzip_level, zstd_level;
		bool ldm;
		int window_log;
	};
	const Setting settings[] = {
		{ "zlib 9", Compression::MODE_DEFLATE, 9, -1, 3, false, 27 },
		{ "zlib 0", Compression::MODE_DEFLATE, 0, -1, 3, false, 27 },
		{ "gzip 1", Compression::MODE_GZIP, -1, 1, 3, false, 27 },
		{ "zstd 19", Compression::MODE_ZSTD, -1, -1, 19, false, 27 },
		{ "zstd ldm 30", Compression::MODE_ZSTD, -1, -1, 3, true, 30 },
	};
	for (const Setting &s : settings) {
		SCOPED_TRACE(s.name);
		Compression::zlib_level = s.zlib_level;
		Compression::gzip_level = s.gzip_level;
		Compression::zstd_level = s.zstd_level;
		Compression::zstd_long_distance_matching = s.ldm;
		Compression::zstd_window_log_size = s.window_log;
		const Bytes packed = compress(data, s.mode);
		ASSERT_GT(packed.size(), 0u);
		Bytes out(data.size());
		EXPECT_EQ(Compression::decompress(out.data(), int(out.size()), packed.data(), int(packed.size()), s.mode), int(data.size()));
		EXPECT_TRUE(out == data);
	}
}

TEST_F(CompressionTest, LevelsChangeTheStreams) {
	const Bytes data = texty_bytes(100000, 4);
	Compression::zlib_level = 1;
	const Bytes fast = compress(data, Compression::MODE_DEFLATE);
	Compression::zlib_level = 9;
	const Bytes best = compress(data, Compression::MODE_DEFLATE);
	EXPECT_LT(best.size(), fast.size());
	// The gzip mode has its own level.
	Compression::gzip_level = 0;
	const Bytes stored = compress(data, Compression::MODE_GZIP);
	EXPECT_GT(stored.size(), data.size());
}

TEST_F(CompressionTest, StreamFormsAreTheLibrariesOwn) {
	const Bytes data = texty_bytes(3000, 5);

	const Bytes deflate = compress(data, Compression::MODE_DEFLATE);
	ASSERT_GE(deflate.size(), 2u);
	EXPECT_EQ(deflate[0], 0x78); // zlib header, 32 KiB window.
	uLongf out_len = data.size();
	Bytes out(data.size());
	EXPECT_EQ(uncompress(out.data(), &out_len, deflate.data(), deflate.size()), Z_OK);
	EXPECT_TRUE(out == data);

	const Bytes gzip = compress(data, Compression::MODE_GZIP);
	ASSERT_GE(gzip.size(), 2u);
	EXPECT_EQ(gzip[0], 0x1F);
	EXPECT_EQ(gzip[1], 0x8B);

	const Bytes zstd = compress(data, Compression::MODE_ZSTD);
	ASSERT_GE(zstd.size(), 4u);
	EXPECT_EQ(hex(zstd.data(), 4), "28b52ffd");

	// Streams made by zlib itself decompress too.
	const Bytes foreign = deflate_with_zlib(data, 31);
	EXPECT_EQ(Compression::decompress(out.data(), int(out.size()), foreign.data(), int(foreign.size()), Compression::MODE_GZIP), int(data.size()));
	EXPECT_TRUE(out == data);
}

// Bounds

TEST_F(CompressionTest, FastlzBoundIsSixHundredthsMoreAndAtLeast66) {
	const int cases[][2] = { { 0, 66 }, { 1, 66 }, { 63, 66 }, { 64, 67 }, { 100, 106 }, { 1000, 1060 }, { 1 << 20, 1111490 } };
	for (const auto &c : cases) {
		EXPECT_EQ(Compression::get_max_compressed_buffer_size(c[0], Compression::MODE_FASTLZ), c[1]) << c[0];
	}
	// The codec never needs more than that.
	for (int size = 0; size < 300; size++) {
		Bytes data = random_bytes(size_t(size), uint32_t(size));
		compress(data, Compression::MODE_FASTLZ);
	}
}

TEST_F(CompressionTest, LargeBoundsAreComputedWithoutWrappingOrRefused) {
	ErrorCapture errors;
	// 2e9 * 6 overflows 32 bits; the bound is still exact.
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(2000000000, Compression::MODE_FASTLZ), 2120000000);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(Compression::get_max_compressed_buffer_size(INT32_MAX, Compression::MODE_FASTLZ), -1);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(INT32_MAX, Compression::MODE_DEFLATE), -1);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(INT32_MAX, Compression::MODE_GZIP), -1);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(INT32_MAX, Compression::MODE_ZSTD), -1);
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_EQ(errors.records[0].error, "Condition \"ss > MAX_BUFFER_SIZE\" is true. Returned: -1");
	EXPECT_EQ(errors.records[1].error, "Condition \"aout > uLong(MAX_BUFFER_SIZE)\" is true. Returned: -1");
	EXPECT_EQ(errors.records[3].error, "Condition \"bound > size_t(MAX_BUFFER_SIZE)\" is true. Returned: -1");
	EXPECT_EQ(errors.records[0].message, "The compressed size bound does not fit in 32 bits.");

	errors.clear();
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(-1, Compression::MODE_ZSTD), -1);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_src_size < 0\" is true. Returned: -1");

	EXPECT_EQ(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_ZSTD), int(ZSTD_COMPRESSBOUND(1000)));
}

// FastLZ's short inputs

TEST_F(CompressionTest, FastlzPadsShortInputsTo16Bytes) {
	const Bytes five = { 1, 2, 3, 4, 5 };
	const Bytes packed = compress(five, Compression::MODE_FASTLZ);
	ASSERT_GT(packed.size(), 0u);

	// The block holds the five bytes and eleven zeros.
	uint8_t full[32];
	ASSERT_EQ(fastlz_decompress(packed.data(), int(packed.size()), full, sizeof(full)), 16);
	EXPECT_EQ(hex(full, 16), "01020304050000000000000000000000");

	uint8_t out[5] = {};
	EXPECT_EQ(Compression::decompress(out, 5, packed.data(), int(packed.size()), Compression::MODE_FASTLZ), 5);
	EXPECT_EQ(hex(out, 5), "0102030405");

	uint8_t sixteen[16];
	EXPECT_EQ(Compression::decompress(sixteen, 16, packed.data(), int(packed.size()), Compression::MODE_FASTLZ), 16);
}

// Hand-made FastLZ blocks

TEST_F(CompressionTest, FastlzBlocksDecodeByTheFormatRules) {
	struct Case {
		const char *name;
		Bytes block;
		std::string expected;
	};
	const Case cases[] = {
		// Level 1: a literal run of 3, then a 6-byte match at distance 3.
		{ "level 1 short match", { 0x02, 'a', 'b', 'c', 0x80, 0x02 }, "abcabcabc" },
		// Level 1: one literal, then a long match of 9 + 5 bytes at distance 1.
		{ "level 1 long match", { 0x00, 'x', 0xE0, 0x05, 0x00 }, std::string(15, 'x') },
		// Level 1: a length byte of 255 is just 255 (264 bytes in all).
		{ "level 1 longest match", { 0x00, 'y', 0xE0, 0xFF, 0x00 }, std::string(265, 'y') },
		// Level 2: the level tag in the top bits of the first byte.
		{ "level 2 short match", { 0x22, 'a', 'b', 'c', 0x80, 0x02 }, "abcabcabc" },
		// Level 2: 255 bytes keep adding to the length: 9 + 255 + 10.
		{ "level 2 long match", { 0x20, 'x', 0xE0, 0xFF, 0x0A, 0x00 }, std::string(275, 'x') },
		// Two literal runs back to back, then a match reaching into both.
		{ "two runs", { 0x01, 'h', 'i', 0x00, '!', 0x60, 0x02 }, "hi!hi!hi" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string out(c.expected.size() + 16, '\0');
		const int size = fastlz_decompress(c.block.data(), int(c.block.size()), &out[0], int(out.size()));
		ASSERT_EQ(size, int(c.expected.size()));
		out.resize(size_t(size));
		EXPECT_EQ(out, c.expected);
	}
}

// A far match exists only at level 2; at level 1 the same bytes are a plain
// distance of 8192.
TEST_F(CompressionTest, FastlzFarDistancesOnlyAtLevel2) {
	Bytes prefix(8200);
	for (size_t i = 0; i < prefix.size(); i++) {
		prefix[i] = uint8_t(i * 7 % 251);
	}
	auto literal_block = [&](int p_level) {
		Bytes block;
		for (size_t i = 0; i < prefix.size(); i += 32) {
			const size_t n = std::min<size_t>(32, prefix.size() - i);
			block.push_back(uint8_t(n - 1));
			block.insert(block.end(), prefix.begin() + i, prefix.begin() + i + n);
		}
		block[0] |= uint8_t((p_level - 1) << 5);
		return block;
	};

	// Level 2: high part 31 and low byte 255 escape to a 16-bit distance,
	// counted from 8192: 8 means 8200, the very first byte.
	Bytes l2 = literal_block(2);
	l2.insert(l2.end(), { 0x7F, 0xFF, 0x00, 0x08 });
	Bytes out(9000);
	ASSERT_EQ(fastlz_decompress(l2.data(), int(l2.size()), out.data(), int(out.size())), 8205);
	EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), out.begin()));
	EXPECT_TRUE(std::equal(prefix.begin(), prefix.begin() + 5, out.begin() + 8200));

	// Level 1: the same high part and low byte are distance 8192 (from byte 8).
	Bytes l1 = literal_block(1);
	l1.insert(l1.end(), { 0x3F, 0xFF });
	ASSERT_EQ(fastlz_decompress(l1.data(), int(l1.size()), out.data(), int(out.size())), 8203);
	EXPECT_TRUE(std::equal(prefix.begin() + 8, prefix.begin() + 11, out.begin() + 8200));
}

TEST_F(CompressionTest, FastlzWritesTheFormat) {
	const std::string text = "abcabcabcabcabcabc";
	uint8_t out[64];
	// A literal run of abc, then a 15-byte match at distance 3.
	int size = fastlz_compress_level(1, text.data(), int(text.size()), out);
	EXPECT_EQ(hex(out, size), "02616263e00602");
	size = fastlz_compress_level(2, text.data(), int(text.size()), out);
	EXPECT_EQ(hex(out, size), "22616263e00602");

	// Level 2 is chosen from 65536 bytes on; its long lengths take bytes of
	// 255 (3 + 6 + 255 * 3 + 3 bytes at distance 1 here).
	Bytes big(65536, 'q');
	Bytes packed(size_t(fastlz_bound(int64_t(big.size()))));
	size = fastlz_compress(big.data(), int(big.size()), packed.data());
	ASSERT_GT(size, 0);
	EXPECT_EQ(packed[0] >> 5, 1);
	Bytes small(65535, 'q');
	size = fastlz_compress(small.data(), int(small.size()), packed.data());
	ASSERT_GT(size, 0);
	EXPECT_EQ(packed[0] >> 5, 0);

	// Both levels round-trip text, noise and long runs across every distance.
	for (int level = 1; level <= 2; level++) {
		for (const Bytes &data : { texty_bytes(200000, 9), random_bytes(70000, 10), Bytes(100000, 0) }) {
			Bytes c(size_t(fastlz_bound(int64_t(data.size()))));
			const int csize = fastlz_compress_level(level, data.data(), int(data.size()), c.data());
			ASSERT_GT(csize, 0);
			EXPECT_EQ(c[0] >> 5, level - 1);
			Bytes d(data.size());
			ASSERT_EQ(fastlz_decompress(c.data(), csize, d.data(), int(d.size())), int(data.size()));
			EXPECT_TRUE(d == data);
		}
	}
}

TEST_F(CompressionTest, MalformedFastlzBlocksAreFailures) {
	const Bytes cases[] = {
		{},                              // Nothing at all.
		{ 0x40, 'a' },                   // Level 3.
		{ 0x05, 'a', 'b' },              // A literal run past the end of the input.
		{ 0x00, 'a', 0x20, 0x05 },       // A match before the start of the output.
		{ 0x00, 'a', 0xE0 },             // A long match cut short.
		{ 0x20, 'a', 0xE0, 0xFF, 0xFF }, // Level 2 length bytes cut short.
		{ 0x20, 'a', 0x3F, 0xFF, 0x00 }, // A far distance cut short.
		{ 0x00, 'a', 0xE0, 0xFF, 0x00 }, // 265 bytes into a 64-byte output.
	};
	ErrorCapture errors;
	for (const Bytes &block : cases) {
		SCOPED_TRACE(hex(block.data(), int(block.size())));
		uint8_t out[64];
		EXPECT_EQ(fastlz_decompress(block.data(), int(block.size()), out, sizeof(out)), 0);
		// FastLZ's 0 is a failure, not an empty result.
		EXPECT_EQ(Compression::decompress(out, 64, block.data(), int(block.size()), Compression::MODE_FASTLZ), -1);
		EXPECT_EQ(Compression::decompress(out, 4, block.data(), int(block.size()), Compression::MODE_FASTLZ), -1);
	}
	EXPECT_EQ(errors.count(), 0u);
}

// Failures

TEST_F(CompressionTest, ZstdErrorsAreFailuresNotSizes) {
	const Bytes data = texty_bytes(10000, 11);
	const Bytes packed = compress(data, Compression::MODE_ZSTD);
	Bytes out(data.size());

	// Too little room, garbage and a cut frame.
	EXPECT_EQ(Compression::decompress(out.data(), int(data.size()) - 1, packed.data(), int(packed.size()), Compression::MODE_ZSTD), -1);
	const Bytes garbage = random_bytes(100, 12);
	EXPECT_EQ(Compression::decompress(out.data(), int(out.size()), garbage.data(), int(garbage.size()), Compression::MODE_ZSTD), -1);
	EXPECT_EQ(Compression::decompress(out.data(), int(out.size()), packed.data(), int(packed.size()) / 2, Compression::MODE_ZSTD), -1);

	// The window setting applies only with long-distance matching; a window
	// log that Zstandard refuses then fails the call.
	Bytes room(size_t(Compression::get_max_compressed_buffer_size(int(data.size()), Compression::MODE_ZSTD)));
	Compression::zstd_window_log_size = 99;
	EXPECT_GT(Compression::compress(room.data(), data.data(), int(data.size()), Compression::MODE_ZSTD), 0);
	Compression::zstd_long_distance_matching = true;
	EXPECT_EQ(Compression::compress(room.data(), data.data(), int(data.size()), Compression::MODE_ZSTD), -1);
}

TEST_F(CompressionTest, DeflateFailuresReportTheirLines) {
	const Bytes data = texty_bytes(5000, 13);
	const Bytes gzip = compress(data, Compression::MODE_GZIP);
	const Bytes deflate = compress(data, Compression::MODE_DEFLATE);
	Bytes out(data.size());

	struct Case {
		const char *name;
		const Bytes *src;
		int capacity;
		Compression::Mode mode;
	};
	const Case cases[] = {
		{ "gzip read as deflate", &gzip, int(data.size()), Compression::MODE_DEFLATE },
		{ "deflate read as gzip", &deflate, int(data.size()), Compression::MODE_GZIP },
		{ "one byte too small", &deflate, int(data.size()) - 1, Compression::MODE_DEFLATE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		EXPECT_EQ(Compression::decompress(out.data(), c.capacity, c.src->data(), int(c.src->size()), c.mode), -1);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"err != 1\" is true. Returned: -1");
		EXPECT_EQ(errors.last().function, "decompress");
		EXPECT_EQ(errors.last().file, "core/io/compression.cpp");
	}
}

TEST_F(CompressionTest, RefusedZlibSetupIsASilentFailure) {
	const Bytes data = texty_bytes(100, 14);
	Bytes out(1000);
	ErrorCapture errors;
	Compression::zlib_level = 42;
	EXPECT_EQ(Compression::compress(out.data(), data.data(), int(data.size()), Compression::MODE_DEFLATE), -1);
	Compression::gzip_level = -7;
	EXPECT_EQ(Compression::compress(out.data(), data.data(), int(data.size()), Compression::MODE_GZIP), -1);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(CompressionTest, UnknownModesAndNegativeSizesAreRefused) {
	const Compression::Mode bad = Compression::Mode(7);
	uint8_t buf[128] = {};
	ErrorCapture errors;
	EXPECT_EQ(Compression::compress(buf, buf, 10, bad), -1);
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(10, bad), -1);
	EXPECT_EQ(Compression::decompress(buf, 10, buf, 10, bad), -1);
	ASSERT_EQ(errors.count(), 3u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.error, "Method failed. Returning: -1");
	}

	errors.clear();
	EXPECT_EQ(Compression::compress(buf, buf, -1, Compression::MODE_ZSTD), -1);
	EXPECT_EQ(Compression::decompress(buf, -1, buf, 10, Compression::MODE_ZSTD), -1);
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Condition \"p_src_size < 0\" is true. Returned: -1", "Condition \"p_src_size < 0 || p_dst_max_size < 0\" is true. Returned: -1" }));
}

// decompress_dynamic

TEST_F(CompressionTest, DynamicGrowsInChunksAndShrinksToTheOutput) {
	const Bytes data = texty_bytes(40000, 15);
	for (Compression::Mode mode : { Compression::MODE_DEFLATE, Compression::MODE_GZIP }) {
		SCOPED_TRACE(mode_name(mode));
		const Bytes packed = compress(data, mode);
		PoolVector<uint8_t> out;
		out.resize(5); // Emptied first.
		const uint64_t peak_before = MemoryPool::max_memory;
		MemoryPool::max_memory = 0;
		EXPECT_EQ(Compression::decompress_dynamic(&out, -1, packed.data(), int(packed.size()), mode), 0);
		EXPECT_TRUE(pool_to_bytes(out) == data);
		// Grown through 16384, 32768 and 49152 bytes.
		EXPECT_GE(MemoryPool::max_memory, 49152u);
		MemoryPool::max_memory = MAX(MemoryPool::max_memory, peak_before);

		// The limit is on the output so far, checked after each chunk.
		EXPECT_EQ(Compression::decompress_dynamic(&out, 100, packed.data(), int(packed.size()), mode), -5);
		EXPECT_EQ(out.size(), 0);
		EXPECT_EQ(Compression::decompress_dynamic(&out, 40000, packed.data(), int(packed.size()), mode), 0);
		EXPECT_EQ(out.size(), 40000);
	}
}

TEST_F(CompressionTest, DynamicReadsOneStreamAndIgnoresWhatFollows) {
	const Bytes data = texty_bytes(1000, 16);
	Bytes packed = compress(data, Compression::MODE_GZIP);
	packed.insert(packed.end(), { 'j', 'u', 'n', 'k' });
	PoolVector<uint8_t> out;
	EXPECT_EQ(Compression::decompress_dynamic(&out, -1, packed.data(), int(packed.size()), Compression::MODE_GZIP), 0);
	EXPECT_TRUE(pool_to_bytes(out) == data);

	// A smaller step still gives the same result.
	Compression::gzip_chunk = 7;
	EXPECT_EQ(Compression::decompress_dynamic(&out, -1, packed.data(), int(packed.size()), Compression::MODE_GZIP), 0);
	EXPECT_TRUE(pool_to_bytes(out) == data);
}

TEST_F(CompressionTest, DynamicFailuresEmptyTheArray) {
	const Bytes data = texty_bytes(30000, 17);
	const Bytes gzip = compress(data, Compression::MODE_GZIP);
	PoolVector<uint8_t> out;

	{
		// Cut short: inflate can make no progress once the input is used up.
		ErrorCapture errors;
		out.resize(3);
		EXPECT_EQ(Compression::decompress_dynamic(&out, -1, gzip.data(), int(gzip.size()) / 2, Compression::MODE_GZIP), -5);
		EXPECT_EQ(out.size(), 0);
		EXPECT_EQ(errors.count(), 0u);
	}
	{
		// Corrupt data: zlib's message as a warning.
		Bytes bad = gzip;
		bad[0] = 0x00;
		ErrorCapture errors;
		EXPECT_EQ(Compression::decompress_dynamic(&out, -1, bad.data(), int(bad.size()), Compression::MODE_GZIP), -3);
		EXPECT_EQ(out.size(), 0);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "incorrect header check");
		EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	}
	{
		ErrorCapture errors;
		EXPECT_EQ(Compression::decompress_dynamic(&out, -1, gzip.data(), 0, Compression::MODE_GZIP), -3);
		EXPECT_EQ(Compression::decompress_dynamic(&out, -1, gzip.data(), int(gzip.size()), Compression::MODE_ZSTD), -1);
		EXPECT_EQ(Compression::decompress_dynamic(&out, -1, gzip.data(), int(gzip.size()), Compression::MODE_FASTLZ), -1);
		EXPECT_EQ(errors.errors(), (std::vector<std::string>{
		                               "Condition \"p_src_size <= 0\" is true. Returned: (-3)",
		                               "Condition \"p_mode != MODE_DEFLATE && p_mode != MODE_GZIP\" is true. Returned: (-1)",
		                               "Condition \"p_mode != MODE_DEFLATE && p_mode != MODE_GZIP\" is true. Returned: (-1)",
		                           }));
	}
}
