// 10^4 canvas items (100 root items of 99 children each) moving every
// frame the way 2D nodes do: a new local transform, pushed to the server,
// the cached global transforms invalidated and read again, and the tree's
// transform notifications flushed. The floor is a plain loop building the
// same matrices into a vector.

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "scene/2d/canvas_item.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "tests/servers/recording_visual_server.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

namespace {

// Takes the per-frame transform calls without recording them.
class QuietVisualServer : public RecordingVisualServer {
public:
	void canvas_item_set_transform(RID, const Transform2D &) override {}
};

// The least a 2D node does when it moves.
class MovingItem : public CanvasItem {
	QNCLASS(MovingItem, CanvasItem);

public:
	Transform2D xform;
	void set_xform(const Transform2D &p_xform) {
		xform = p_xform;
		VisualServer::get_singleton()->canvas_item_set_transform(get_canvas_item(), xform);
		_notify_transform();
	}
	Transform2D get_transform() const override { return xform; }
	void _edit_set_position(const Point2 &) override {}
	Point2 _edit_get_position() const override { return xform.elements[2]; }
	void _edit_set_scale(const Size2 &) override {}
	Size2 _edit_get_scale() const override { return Size2(1, 1); }
};

const int ROOTS = 100;
const int CHILDREN = 99;

struct ItemWorld {
	SceneTree *tree = nullptr;
	std::vector<MovingItem *> items;
};

ItemWorld &item_world() {
	static ItemWorld w;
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
		if (!SceneStringNames::singleton) {
			register_scene_types();
		}
		ClassDB::register_class<MovingItem>();
		// Kept for the process: other benchmarks' objects may hold its RIDs.
		memnew(QuietVisualServer);
		if (!MessageQueue::get_singleton()) {
			memnew(MessageQueue(1 << 20));
		}
		w.tree = memnew(SceneTree);
		w.tree->init();
		for (int r = 0; r < ROOTS; r++) {
			MovingItem *root = memnew(MovingItem);
			w.items.push_back(root);
			for (int c = 0; c < CHILDREN; c++) {
				MovingItem *child = memnew(MovingItem);
				root->add_child(child);
				w.items.push_back(child);
			}
			w.tree->get_root()->add_child(root);
		}
		MessageQueue::get_singleton()->flush();
		w.tree->flush_transform_notifications();
	});
	return w;
}

void BM_CanvasItem_MoveAndReadGlobal(benchmark::State &state) {
	ItemWorld &w = item_world();
	real_t t = 0;
	for (auto _ : state) {
		t += 0.01;
		for (size_t i = 0; i < w.items.size(); i++) {
			w.items[i]->set_xform(Transform2D(t, Vector2(real_t(i), t)));
		}
		for (MovingItem *it : w.items) {
			benchmark::DoNotOptimize(it->get_global_transform());
		}
		w.tree->flush_transform_notifications();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * w.items.size());
}
BENCHMARK(BM_CanvasItem_MoveAndReadGlobal)->Unit(benchmark::kMicrosecond);

void BM_CanvasItem_PlainMatrices(benchmark::State &state) {
	std::vector<Transform2D> matrices(ROOTS * (CHILDREN + 1));
	real_t t = 0;
	for (auto _ : state) {
		t += 0.01;
		for (size_t i = 0; i < matrices.size(); i++) {
			matrices[i] = Transform2D(t, Vector2(real_t(i), t));
		}
		benchmark::DoNotOptimize(matrices.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * matrices.size());
}
BENCHMARK(BM_CanvasItem_PlainMatrices)->Unit(benchmark::kMicrosecond);

} // namespace
