// Texture compression: Image::compress with S3TC (DXT1 for an opaque image,
// DXT5 with alpha) beside stb_dxt encoding the same 4x4 blocks of the same
// 256x256 picture, and BPTC (BC7) with and without worker threads. Each
// engine iteration compresses a fresh copy of the RGBA8 image, as a caller
// would; the copy is timed too and is small beside the encoding.

#include "core/class_db.h"
#include "core/image.h"
#include "core/os/memory.h"
#include "core/string_name.h"
#include "modules/cvtt/image_compress_cvtt.h"
#include "modules/cvtt/register_types.h"
#include "modules/squish/register_types.h"

#include <benchmark/benchmark.h>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int SIZE = 256;

// Soft gradients with some detail: what texture codecs are made for.
std::vector<uint8_t> picture(bool p_alpha) {
	std::vector<uint8_t> px(size_t(SIZE) * SIZE * 4);
	for (int y = 0; y < SIZE; y++) {
		for (int x = 0; x < SIZE; x++) {
			uint8_t *p = &px[(size_t(y) * SIZE + x) * 4];
			p[0] = uint8_t(x);
			p[1] = uint8_t(128 + 120 * std::sin(y * 0.07));
			p[2] = uint8_t((x * y) >> 8);
			p[3] = p_alpha ? uint8_t(255 - ((x + y) >> 1)) : 255;
		}
	}
	return px;
}

struct CodecSetup {
	CodecSetup() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		ClassDB::register_class<Resource>();
		ClassDB::register_class<Image>();
		register_squish_types();
		register_cvtt_types();
	}
};

Ref<Image> source_image(bool p_alpha) {
	static CodecSetup setup;
	const std::vector<uint8_t> px = picture(p_alpha);
	PoolVector<uint8_t> data;
	data.resize(int(px.size()));
	memcpy(data.write().ptr(), px.data(), px.size());
	Ref<Image> img;
	img.instance();
	img->create(SIZE, SIZE, false, Image::FORMAT_RGBA8, data);
	return img;
}

void run_engine(benchmark::State &p_state, Image::CompressMode p_mode, bool p_alpha) {
	const Ref<Image> src = source_image(p_alpha);
	for (auto _ : p_state) {
		Ref<Image> img = src->duplicate();
		img->compress(p_mode, Image::COMPRESS_SOURCE_GENERIC, 0.7f);
		benchmark::DoNotOptimize(img->get_data().size());
	}
	p_state.SetItemsProcessed(p_state.iterations() * SIZE * SIZE);
}

void BM_S3tc_Engine_Opaque(benchmark::State &p_state) {
	run_engine(p_state, Image::COMPRESS_S3TC, false);
}
BENCHMARK(BM_S3tc_Engine_Opaque)->Unit(benchmark::kMillisecond);

void BM_S3tc_Engine_Alpha(benchmark::State &p_state) {
	run_engine(p_state, Image::COMPRESS_S3TC, true);
}
BENCHMARK(BM_S3tc_Engine_Alpha)->Unit(benchmark::kMillisecond);

void run_stb(benchmark::State &p_state, bool p_alpha) {
	const std::vector<uint8_t> px = picture(p_alpha);
	std::vector<uint8_t> out(size_t(SIZE / 4) * (SIZE / 4) * (p_alpha ? 16 : 8));
	for (auto _ : p_state) {
		uint8_t *dst = out.data();
		for (int by = 0; by < SIZE; by += 4) {
			for (int bx = 0; bx < SIZE; bx += 4) {
				uint8_t block[64];
				for (int y = 0; y < 4; y++) {
					memcpy(block + y * 16, &px[(size_t(by + y) * SIZE + bx) * 4], 16);
				}
				stb_compress_dxt_block(dst, block, p_alpha ? 1 : 0, STB_DXT_HIGHQUAL);
				dst += p_alpha ? 16 : 8;
			}
		}
		benchmark::DoNotOptimize(out.data());
	}
	p_state.SetItemsProcessed(p_state.iterations() * SIZE * SIZE);
}

void BM_S3tc_StbDxt_Opaque(benchmark::State &p_state) {
	run_stb(p_state, false);
}
BENCHMARK(BM_S3tc_StbDxt_Opaque)->Unit(benchmark::kMillisecond);

void BM_S3tc_StbDxt_Alpha(benchmark::State &p_state) {
	run_stb(p_state, true);
}
BENCHMARK(BM_S3tc_StbDxt_Alpha)->Unit(benchmark::kMillisecond);

void BM_Bptc_Engine_OneThread(benchmark::State &p_state) {
	image_compress_cvtt_set_worker_override(0);
	run_engine(p_state, Image::COMPRESS_BPTC, true);
	image_compress_cvtt_set_worker_override(-1);
}
BENCHMARK(BM_Bptc_Engine_OneThread)->Unit(benchmark::kMillisecond);

void BM_Bptc_Engine_Threads(benchmark::State &p_state) {
	image_compress_cvtt_set_worker_override(int(std::thread::hardware_concurrency()) - 1);
	run_engine(p_state, Image::COMPRESS_BPTC, true);
	image_compress_cvtt_set_worker_override(-1);
}
BENCHMARK(BM_Bptc_Engine_Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
