// Rendering one canvas of 10^4 items through the canvas server (tree walk,
// transforms, culling, z buckets; or the y-sort collection and sort) into a
// renderer that only walks each bucket it is handed, against a
// std::stable_sort of the same items by z or by y: the front's overhead over
// ordering the items.

#include "core/engine.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/string_name.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/servers/recording_rasterizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

const int ITEM_COUNT = 10000;

// The canvas renderer of the measured runs: it walks each item list it is
// handed and logs nothing, so the test double's text log (a few formatted
// strings and a vector per bucket) stays out of the front's time.
class WalkingCanvas : public RecordingRasterizerCanvas {
public:
	int64_t walked = 0;

	explicit WalkingCanvas(RasterLog *p_log)
	    : RecordingRasterizerCanvas(p_log) {}

	void canvas_begin() override {}
	void canvas_end() override {}
	void canvas_render_items_begin(const Color &, Light *, const Transform2D &) override {}
	void canvas_render_items_end() override {}
	void canvas_render_items(Item *p_item_list, int, const Color &, Light *, const Transform2D &) override {
		for (Item *it = p_item_list; it; it = it->next) {
			walked++;
		}
	}
};

struct CanvasFixture {
	VisualServerRaster *server = nullptr;
	RecordingRasterizer *rasterizer = nullptr;
	WalkingCanvas *walker = nullptr;
	RID z_canvas;
	RID y_canvas;
	std::vector<int> zs;
	std::vector<float> ys;

	CanvasFixture() {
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
		Rasterizer::set_create_func(&RecordingRasterizer::_create);
		server = memnew(VisualServerRaster);
		rasterizer = static_cast<RecordingRasterizer *>(VSG::rasterizer);
		walker = new WalkingCanvas(&rasterizer->own_log);

		z_canvas = server->canvas_create();
		y_canvas = server->canvas_create();
		const RID sorter = server->canvas_item_create();
		server->canvas_item_set_parent(sorter, y_canvas);
		server->canvas_item_set_sort_children_by_y(sorter, true);
		uint32_t seed = 12345;
		for (int i = 0; i < ITEM_COUNT; i++) {
			seed = seed * 1664525u + 1013904223u;
			const int z = int(seed >> 16) % 201 - 100;
			const float y = float((seed >> 8) % 1000);
			zs.push_back(z);
			ys.push_back(y);

			const RID zi = server->canvas_item_create();
			server->canvas_item_set_parent(zi, z_canvas);
			server->canvas_item_set_z_index(zi, z);
			server->canvas_item_set_transform(zi, Transform2D(0, Vector2(float(i % 100), y)));
			server->canvas_item_add_rect(zi, Rect2(0, 0, 4, 4), Color(1, 1, 1));

			const RID yi = server->canvas_item_create();
			server->canvas_item_set_parent(yi, sorter);
			server->canvas_item_set_transform(yi, Transform2D(0, Vector2(float(i % 100), y)));
			server->canvas_item_add_rect(yi, Rect2(0, 0, 4, 4), Color(1, 1, 1));
		}
	}

	void render(RID p_canvas) {
		VisualServerCanvas::Canvas *canvas = VSG::canvas->canvas_owner.getornull(p_canvas);
		RasterizerCanvas *recording = VSG::canvas_render;
		VSG::canvas_render = walker;
		VSG::canvas->render_canvas(canvas, Transform2D(), nullptr, nullptr, Rect2(0, 0, 1000, 1000), 0);
		VSG::canvas_render = recording;
	}
};

CanvasFixture &fixture() {
	static CanvasFixture f;
	return f;
}

struct SortItem {
	int z;
	float y;
	Transform2D xform;
	void *record;
};

std::vector<SortItem> sort_items() {
	std::vector<SortItem> items;
	for (int i = 0; i < ITEM_COUNT; i++) {
		items.push_back({ fixture().zs[i], fixture().ys[i], Transform2D(), nullptr });
	}
	return items;
}

void BM_RenderCanvasZ(benchmark::State &state) {
	CanvasFixture &f = fixture();
	f.walker->walked = 0;
	for (auto _ : state) {
		f.render(f.z_canvas);
	}
	// Every item drawn: none culled, none lost.
	if (f.walker->walked != int64_t(state.iterations()) * ITEM_COUNT) {
		state.SkipWithError("not every item reached the renderer");
	}
	state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}
BENCHMARK(BM_RenderCanvasZ);

void BM_StableSortZ(benchmark::State &state) {
	const std::vector<SortItem> source = sort_items();
	for (auto _ : state) {
		std::vector<SortItem> items = source;
		std::stable_sort(items.begin(), items.end(), [](const SortItem &a, const SortItem &b) { return a.z < b.z; });
		benchmark::DoNotOptimize(items.data());
	}
	state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}
BENCHMARK(BM_StableSortZ);

void BM_RenderCanvasYSort(benchmark::State &state) {
	CanvasFixture &f = fixture();
	f.walker->walked = 0;
	for (auto _ : state) {
		f.render(f.y_canvas);
	}
	// The sorting parent draws nothing and is not handed over.
	if (f.walker->walked != int64_t(state.iterations()) * ITEM_COUNT) {
		state.SkipWithError("not every item reached the renderer");
	}
	state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}
BENCHMARK(BM_RenderCanvasYSort);

void BM_StableSortY(benchmark::State &state) {
	const std::vector<SortItem> source = sort_items();
	for (auto _ : state) {
		std::vector<SortItem> items = source;
		std::stable_sort(items.begin(), items.end(), [](const SortItem &a, const SortItem &b) { return a.y < b.y; });
		benchmark::DoNotOptimize(items.data());
	}
	state.SetItemsProcessed(state.iterations() * ITEM_COUNT);
}
BENCHMARK(BM_StableSortY);

} // namespace
