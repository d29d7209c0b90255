// ImageTexture::create_from_image of a 1024 x 1024 RGBA image against a
// plain memcpy of the same 4 MB: the copy is the least any upload does. The
// server under the texture is the recording double, made to copy the pixels
// it is given as a real upload would; the ratio is the texture's and the
// server interface's overhead over that copy.

#include "core/engine.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "scene/resources/texture.h"
#include "tests/servers/recording_visual_server.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

class CopyingVisualServer : public RecordingVisualServer {
public:
	std::vector<uint8_t> pixels;

	void texture_allocate(RID, int p_width, int p_height, int, Image::Format p_format, TextureType, uint32_t) override {
		pixels.resize(size_t(Image::get_image_data_size(p_width, p_height, p_format)));
	}
	void texture_set_data(RID, const Ref<Image> &p_image, int) override {
		PoolVector<uint8_t> data = p_image->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		memcpy(pixels.data(), r.ptr(), MIN(pixels.size(), size_t(data.size())));
	}
};

struct TextureFixture {
	CopyingVisualServer *server = nullptr;
	Ref<Image> image;

	TextureFixture() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		if (!Engine::get_singleton()) {
			memnew(Engine);
		}
		if (!ProjectSettings::get_singleton()) {
			memnew(ProjectSettings);
		}
		server = memnew(CopyingVisualServer);
		image.instance();
		image->create(1024, 1024, false, Image::FORMAT_RGBA8);
		image->fill(Color(0.2, 0.4, 0.6, 0.8));
	}
};

TextureFixture &fixture() {
	static TextureFixture f;
	return f;
}

void BM_ImageTexture_CreateFromImage(benchmark::State &state) {
	TextureFixture &f = fixture();
	Ref<ImageTexture> tex;
	tex.instance();
	for (auto _ : state) {
		tex->create_from_image(f.image);
		benchmark::DoNotOptimize(f.server->pixels.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_ImageTexture_CreateFromImage);

void BM_Memcpy_ImageData(benchmark::State &state) {
	TextureFixture &f = fixture();
	PoolVector<uint8_t> data = f.image->get_data();
	std::vector<uint8_t> out(size_t(data.size()));
	for (auto _ : state) {
		PoolVector<uint8_t>::Read r = data.read();
		memcpy(out.data(), r.ptr(), out.size());
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_Memcpy_ImageData);

} // namespace
