// Packing a mesh surface through the rendering server's base class (checks,
// bounding boxes, the interleaved vertex buffer and the index buffer) against
// a plain interleaving float copy of the same arrays into a std::vector, with
// the indices copied to 16 bits: the cost of the packing's checks and
// encodings over moving the bytes.

#include "core/engine.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "tests/servers/recording_visual_server.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const int VERTEX_COUNT = 10000;
const int INDEX_COUNT = 3 * VERTEX_COUNT;

struct MeshFixture {
	RecordingVisualServer *server = nullptr;
	Array arrays;
	PoolVector<Vector3> positions;
	PoolVector<Vector3> normals;
	PoolVector<Vector2> uvs;
	PoolVector<int> indices;

	MeshFixture() {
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
		server = memnew(RecordingVisualServer);

		for (int i = 0; i < VERTEX_COUNT; i++) {
			const float a = i * 0.001f;
			positions.push_back(Vector3(a, a * 2, -a));
			normals.push_back(Vector3(0, 1, 0));
			uvs.push_back(Vector2(a, 1 - a));
		}
		for (int i = 0; i < INDEX_COUNT; i++) {
			indices.push_back((i * 7) % VERTEX_COUNT);
		}
		arrays.resize(VisualServer::ARRAY_MAX);
		arrays[VisualServer::ARRAY_VERTEX] = positions;
		arrays[VisualServer::ARRAY_NORMAL] = normals;
		arrays[VisualServer::ARRAY_TEX_UV] = uvs;
		arrays[VisualServer::ARRAY_INDEX] = indices;
	}
};

MeshFixture &fixture() {
	static MeshFixture f;
	return f;
}

void pack(benchmark::State &p_state, uint32_t p_compress) {
	MeshFixture &f = fixture();
	const RID mesh = f.server->mesh_create();
	for (auto _ : p_state) {
		f.server->mesh_add_surface_from_arrays(mesh, VisualServer::PRIMITIVE_TRIANGLES, f.arrays, Array(), p_compress);
		f.server->meshes[mesh].clear();
		f.server->calls.clear();
	}
	p_state.SetItemsProcessed(p_state.iterations() * VERTEX_COUNT);
}

void BM_MeshPack_Float(benchmark::State &p_state) {
	pack(p_state, 0);
}
BENCHMARK(BM_MeshPack_Float);

void BM_MeshPack_CompressDefault(benchmark::State &p_state) {
	pack(p_state, VisualServer::ARRAY_COMPRESS_DEFAULT);
}
BENCHMARK(BM_MeshPack_CompressDefault);

void BM_MeshPack_PlainFloatCopy(benchmark::State &p_state) {
	MeshFixture &f = fixture();
	for (auto _ : p_state) {
		PoolVector<Vector3>::Read p = f.positions.read();
		PoolVector<Vector3>::Read n = f.normals.read();
		PoolVector<Vector2>::Read uv = f.uvs.read();
		PoolVector<int>::Read idx = f.indices.read();
		std::vector<float> vertex(size_t(VERTEX_COUNT) * 8);
		for (int i = 0; i < VERTEX_COUNT; i++) {
			float *to = &vertex[size_t(i) * 8];
			memcpy(to, &p[i], 12);
			memcpy(to + 3, &n[i], 12);
			memcpy(to + 6, &uv[i], 8);
		}
		std::vector<uint16_t> index(INDEX_COUNT);
		for (int i = 0; i < INDEX_COUNT; i++) {
			index[i] = uint16_t(idx[i]);
		}
		benchmark::DoNotOptimize(vertex.data());
		benchmark::DoNotOptimize(index.data());
	}
	p_state.SetItemsProcessed(p_state.iterations() * VERTEX_COUNT);
}
BENCHMARK(BM_MeshPack_PlainFloatCopy);

} // namespace
