// A flat style box with rounded corners (radius 10, 8 steps per corner, no
// border, feathered) drawn into a 100 × 50 rectangle: its filled ring and
// feather ring, 144 vertices with colours and UVs and 648 indices, handed to
// the visual server in one call. The floor is a plain loop building the same
// vertex, colour, UV and index arrays in std::vector.

#include "core/engine.h"
#include "core/project_settings.h"
#include "scene/resources/style_box_flat.h"
#include "tests/servers/recording_visual_server.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>
#include <vector>

namespace {

RID box_item() {
	static RID item;
	static std::once_flag once;
	std::call_once(once, []() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		if (!Engine::get_singleton()) {
			memnew(Engine);
		}
		if (!ProjectSettings::get_singleton()) {
			memnew(ProjectSettings);
		}
		if (!VisualServer::get_singleton()) {
			// Kept for the process: other benchmarks' objects may hold its RIDs.
			memnew(RecordingVisualServer);
		}
		item = VisualServer::get_singleton()->canvas_item_create();
	});
	return item;
}

void BM_StyleBoxFlat_DrawRounded(benchmark::State &state) {
	RID item = box_item();
	Ref<StyleBoxFlat> box;
	box.instance();
	box->set_corner_radius_all(10);
	box->set_corner_detail(8);
	for (auto _ : state) {
		box->draw(item, Rect2(0, 0, 100, 50));
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StyleBoxFlat_DrawRounded);

struct Pt {
	float x, y;
};
struct Rgba {
	float r, g, b, a;
};

// One ring of the floor: the same outlines, steps and triangles as the box.
void floor_ring(std::vector<Pt> &points, std::vector<Rgba> &colors, std::vector<int> &indices, float ox, float oy, float ow, float oh, float outer_radius, const Rgba &inner_color, const Rgba &outer_color, bool fill) {
	const int detail = 8;
	const float ix = 0, iy = 0, iw = 100, ih = 50, inner_radius = 10;
	const int first = int(points.size());
	const float icx[4] = { ix + inner_radius, ix + iw - inner_radius, ix + iw - inner_radius, ix + inner_radius };
	const float icy[4] = { iy + inner_radius, iy + inner_radius, iy + ih - inner_radius, iy + ih - inner_radius };
	const float ocx[4] = { ox + outer_radius, ox + ow - outer_radius, ox + ow - outer_radius, ox + outer_radius };
	const float ocy[4] = { oy + outer_radius, oy + outer_radius, oy + oh - outer_radius, oy + oh - outer_radius };
	const double pi = 3.141592653589793;
	for (int c = 0; c < 4; c++) {
		for (int j = 0; j <= detail; j++) {
			const double angle = c * pi / 2.0 + ((double)j / detail) * pi / 2.0 + pi;
			const float cs = (float)std::cos(angle);
			const float sn = (float)std::sin(angle);
			points.push_back({ icx[c] + cs * inner_radius, icy[c] + sn * inner_radius });
			colors.push_back(inner_color);
			points.push_back({ ocx[c] + cs * outer_radius, ocy[c] + sn * outer_radius });
			colors.push_back(outer_color);
		}
	}
	const int n = int(points.size()) - first;
	for (int i = 0; i < n; i++) {
		indices.push_back(first + i % n);
		indices.push_back(first + (i + 2) % n);
		indices.push_back(first + (i + 1) % n);
	}
	if (fill) {
		for (int k = 0; k < n / 2; k += 2) {
			const int tri[6] = { first + k, first + n - 4 - k, first + k + 2, first + k, first + n - 2 - k, first + n - 4 - k };
			indices.insert(indices.end(), tri, tri + 6);
		}
	}
}

void BM_StyleBoxFlat_DrawRounded_FloorLoop(benchmark::State &state) {
	const Rgba bg = { 0.6f, 0.6f, 0.6f, 1 };
	const Rgba clear = { 0.6f, 0.6f, 0.6f, 0 };
	const float aa = 0.625f;
	for (auto _ : state) {
		std::vector<Pt> points;
		std::vector<Rgba> colors;
		std::vector<int> indices;
		std::vector<Pt> uvs;
		points.reserve(144);
		colors.reserve(144);
		indices.reserve(648);
		floor_ring(points, colors, indices, 0, 0, 100, 50, 10, bg, bg, true);
		floor_ring(points, colors, indices, -aa, -aa, 100 + 2 * aa, 50 + 2 * aa, 10 + aa, bg, clear, false);
		uvs.reserve(points.size());
		for (const Pt &p : points) {
			uvs.push_back({ (p.x + aa) / (100 + 2 * aa), (p.y + aa) / (50 + 2 * aa) });
		}
		benchmark::DoNotOptimize(uvs.data());
		benchmark::DoNotOptimize(indices.data());
		benchmark::DoNotOptimize(colors.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StyleBoxFlat_DrawRounded_FloorLoop);

} // namespace
