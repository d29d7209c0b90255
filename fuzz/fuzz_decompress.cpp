// Runs every decompressor over arbitrary bytes into an output of a bounded,
// input-chosen size. Nothing may read or write outside its buffers (the
// output is a heap block of exactly that size, so the sanitizer sees any
// overrun), a result must never claim more bytes than the room given, and
// whatever the compressors make of the same bytes must decompress back to
// them.

#include "core/io/compression.h"
#include "core/io/fastlz.h"
#include "core/pool_vector.h"
#include "core/print_string.h"
#include "fuzz/fuzz_common.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

static const Compression::Mode MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };

static void _check_decompress(const uint8_t *p_src, int p_size, int p_capacity, Compression::Mode p_mode) {
	// Exactly the capacity, so that one byte too far is an overrun.
	uint8_t *dst = p_capacity > 0 ? (uint8_t *)malloc(size_t(p_capacity)) : nullptr;
	const int ret = Compression::decompress(dst, p_capacity, p_src, p_size, p_mode);
	if (ret < -1 || ret > p_capacity) {
		abort();
	}
	free(dst);
}

static void _check_round_trip(const uint8_t *p_src, int p_size, Compression::Mode p_mode) {
	const int max_size = Compression::get_max_compressed_buffer_size(p_size, p_mode);
	if (max_size < 0) {
		abort();
	}
	std::vector<uint8_t> packed(static_cast<size_t>(max_size));
	const int csize = Compression::compress(packed.data(), p_src, p_size, p_mode);
	if (csize < 0 || csize > max_size) {
		abort();
	}
	std::vector<uint8_t> out(size_t(p_size) + 1);
	const int dsize = Compression::decompress(out.data(), p_size, packed.data(), csize, p_mode);
	if (dsize != p_size || (p_size > 0 && memcmp(out.data(), p_src, size_t(p_size)) != 0)) {
		abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	static bool initialized = false;
	if (!initialized) {
		fuzz_silence_engine();
		MemoryPool::setup();
		initialized = true;
	}

	if (p_size < 2 || p_size > (1 << 20)) {
		return 0;
	}

	// The first two bytes choose the output room (small rooms included, for
	// FastLZ's padded short blocks); the rest is the compressed data.
	const int capacity = int(p_data[0]) | (int(p_data[1] & 0x3F) << 8);
	const uint8_t *src = p_data + 2;
	const int size = int(p_size - 2);
	// The data in a block of its own, so that reading past it is an overrun.
	std::vector<uint8_t> exact(src, src + size);
	const uint8_t *input = exact.empty() ? nullptr : exact.data();

	for (Compression::Mode mode : MODES) {
		_check_decompress(input, size, capacity, mode);
		_check_decompress(input, size, capacity & 15, mode);
	}

	{
		uint8_t *dst = capacity > 0 ? (uint8_t *)malloc(size_t(capacity)) : nullptr;
		const int ret = fastlz_decompress(input, size, dst, capacity);
		if (ret < 0 || ret > capacity) {
			abort();
		}
		free(dst);
	}

	for (Compression::Mode mode : { Compression::MODE_DEFLATE, Compression::MODE_GZIP }) {
		PoolVector<uint8_t> out;
		const int ret = Compression::decompress_dynamic(&out, 1 << 20, input, size, mode);
		if ((ret != 0 && out.size() != 0) || out.size() > (1 << 20)) {
			abort();
		}
	}

	// The compressors on the same bytes, both FastLZ levels among them.
	if (p_data[1] & 0x40) {
		for (Compression::Mode mode : MODES) {
			_check_round_trip(input, size, mode);
		}
		for (int level = 1; level <= 2; level++) {
			std::vector<uint8_t> packed(size_t(fastlz_bound(size)) + 1);
			const int csize = fastlz_compress_level(level, input, size, packed.data());
			if (size > 0 && (csize <= 0 || csize > fastlz_bound(size))) {
				abort();
			}
			std::vector<uint8_t> out(size_t(size) + 1);
			if (size > 0 && (fastlz_decompress(packed.data(), csize, out.data(), size) != size || memcmp(out.data(), input, size_t(size)) != 0)) {
				abort();
			}
		}
	}

	return 0;
}
