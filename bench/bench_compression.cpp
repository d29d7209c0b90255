// Compression's deflate and Zstandard modes beside the plain library calls
// (zlib's compress2 / uncompress, Zstandard's ZSTD_compress2 /
// ZSTD_decompress) on the same 1 MB buffer: what the wrapper costs. Both
// sides compress at the same level (zlib's default, Zstandard 3) and make a
// fresh stream or context per call, as the wrapper does; the wrapper also
// routes zlib's memory through the engine allocator, which zero-fills it.
// FastLZ has no packaged peer and is measured alone.

#include "core/io/compression.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <random>
#include <string.h>
#include <vector>

namespace {

constexpr size_t SIZE = 1 << 20;

// Text-like content with repeats at many distances: words from a small
// vocabulary, with a stretch of noise in the middle.
const std::vector<uint8_t> &input() {
	static std::vector<uint8_t> data = [] {
		static const char *words[] = { "alpha ", "beta ", "gamma ", "delta\n", "epsilon ", "zeta, ", "eta ", "theta. ", "iota ", "kappa " };
		std::mt19937 rng(1234);
		std::vector<uint8_t> out;
		while (out.size() < SIZE) {
			const char *w = words[rng() % 10];
			out.insert(out.end(), w, w + strlen(w));
		}
		out.resize(SIZE);
		for (size_t i = SIZE / 2; i < SIZE / 2 + 65536; i++) {
			out[i] = uint8_t(rng());
		}
		return out;
	}();
	return data;
}

std::vector<uint8_t> packed(Compression::Mode p_mode) {
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> out(size_t(Compression::get_max_compressed_buffer_size(int(src.size()), p_mode)));
	out.resize(size_t(Compression::compress(out.data(), src.data(), int(src.size()), p_mode)));
	return out;
}

void set_counters(benchmark::State &state, size_t p_packed) {
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SIZE));
	state.counters["ratio"] = double(p_packed) / double(SIZE);
}

// Deflate (zlib streams)

void BM_CompressDeflate_Quarn(benchmark::State &state) {
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> dst(size_t(Compression::get_max_compressed_buffer_size(int(src.size()), Compression::MODE_DEFLATE)));
	int size = 0;
	for (auto _ : state) {
		size = Compression::compress(dst.data(), src.data(), int(src.size()), Compression::MODE_DEFLATE);
		benchmark::DoNotOptimize(size);
	}
	set_counters(state, size_t(size));
}
BENCHMARK(BM_CompressDeflate_Quarn)->Unit(benchmark::kMillisecond);

void BM_CompressDeflate_Zlib(benchmark::State &state) {
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> dst(compressBound(uLong(src.size())));
	uLongf size = 0;
	for (auto _ : state) {
		size = uLongf(dst.size());
		benchmark::DoNotOptimize(compress2(dst.data(), &size, src.data(), uLong(src.size()), Z_DEFAULT_COMPRESSION));
	}
	set_counters(state, size_t(size));
}
BENCHMARK(BM_CompressDeflate_Zlib)->Unit(benchmark::kMillisecond);

void BM_DecompressDeflate_Quarn(benchmark::State &state) {
	const std::vector<uint8_t> src = packed(Compression::MODE_DEFLATE);
	std::vector<uint8_t> dst(SIZE);
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::decompress(dst.data(), int(dst.size()), src.data(), int(src.size()), Compression::MODE_DEFLATE));
	}
	set_counters(state, src.size());
}
BENCHMARK(BM_DecompressDeflate_Quarn)->Unit(benchmark::kMillisecond);

void BM_DecompressDeflate_Zlib(benchmark::State &state) {
	const std::vector<uint8_t> src = packed(Compression::MODE_DEFLATE);
	std::vector<uint8_t> dst(SIZE);
	for (auto _ : state) {
		uLongf size = uLongf(dst.size());
		benchmark::DoNotOptimize(uncompress(dst.data(), &size, src.data(), uLong(src.size())));
	}
	set_counters(state, src.size());
}
BENCHMARK(BM_DecompressDeflate_Zlib)->Unit(benchmark::kMillisecond);

// Zstandard

void BM_CompressZstd_Quarn(benchmark::State &state) {
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> dst(size_t(Compression::get_max_compressed_buffer_size(int(src.size()), Compression::MODE_ZSTD)));
	int size = 0;
	for (auto _ : state) {
		size = Compression::compress(dst.data(), src.data(), int(src.size()), Compression::MODE_ZSTD);
		benchmark::DoNotOptimize(size);
	}
	set_counters(state, size_t(size));
}
BENCHMARK(BM_CompressZstd_Quarn)->Unit(benchmark::kMillisecond);

void BM_CompressZstd_Zstd(benchmark::State &state) {
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> dst(ZSTD_compressBound(src.size()));
	size_t size = 0;
	for (auto _ : state) {
		ZSTD_CCtx *cctx = ZSTD_createCCtx();
		ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
		size = ZSTD_compress2(cctx, dst.data(), dst.size(), src.data(), src.size());
		ZSTD_freeCCtx(cctx);
		benchmark::DoNotOptimize(size);
	}
	set_counters(state, size);
}
BENCHMARK(BM_CompressZstd_Zstd)->Unit(benchmark::kMillisecond);

void BM_DecompressZstd_Quarn(benchmark::State &state) {
	const std::vector<uint8_t> src = packed(Compression::MODE_ZSTD);
	std::vector<uint8_t> dst(SIZE);
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::decompress(dst.data(), int(dst.size()), src.data(), int(src.size()), Compression::MODE_ZSTD));
	}
	set_counters(state, src.size());
}
BENCHMARK(BM_DecompressZstd_Quarn)->Unit(benchmark::kMillisecond);

void BM_DecompressZstd_Zstd(benchmark::State &state) {
	const std::vector<uint8_t> src = packed(Compression::MODE_ZSTD);
	std::vector<uint8_t> dst(SIZE);
	for (auto _ : state) {
		benchmark::DoNotOptimize(ZSTD_decompress(dst.data(), dst.size(), src.data(), src.size()));
	}
	set_counters(state, src.size());
}
BENCHMARK(BM_DecompressZstd_Zstd)->Unit(benchmark::kMillisecond);

// FastLZ, our own codec: no packaged peer.

void BM_CompressFastlz_Quarn(benchmark::State &state) {
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> dst(size_t(Compression::get_max_compressed_buffer_size(int(src.size()), Compression::MODE_FASTLZ)));
	int size = 0;
	for (auto _ : state) {
		size = Compression::compress(dst.data(), src.data(), int(src.size()), Compression::MODE_FASTLZ);
		benchmark::DoNotOptimize(size);
	}
	set_counters(state, size_t(size));
}
BENCHMARK(BM_CompressFastlz_Quarn)->Unit(benchmark::kMillisecond);

void BM_DecompressFastlz_Quarn(benchmark::State &state) {
	const std::vector<uint8_t> src = packed(Compression::MODE_FASTLZ);
	std::vector<uint8_t> dst(SIZE);
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::decompress(dst.data(), int(dst.size()), src.data(), int(src.size()), Compression::MODE_FASTLZ));
	}
	set_counters(state, src.size());
}
BENCHMARK(BM_DecompressFastlz_Quarn)->Unit(benchmark::kMillisecond);

} // namespace
