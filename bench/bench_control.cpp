// A chain of 10^3 nested controls, each anchored to its parent's four edges
// with a small inset, under a root control whose width alternates every
// iteration: one resize reaches every control through `_size_changed` and
// the "item_rect_changed" signal. The first benchmark leaves the redraws it
// queues pending (each control queues one, once), so it measures the
// rectangle work alone; the second flushes them as a frame would. The floor
// is a plain struct tree doing the same anchor and margin arithmetic
// recursively.

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "tests/servers/recording_visual_server.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

namespace {

const int DEPTH = 1000;

class QuietControlServer : public RecordingVisualServer {
public:
	void canvas_item_set_transform(RID, const Transform2D &) override {}
	void canvas_item_set_clip(RID, bool) override {}
	void canvas_item_set_custom_rect(RID, bool, const Rect2 &) override {}
	void canvas_item_clear(RID) override {}
};

struct ControlWorld {
	SceneTree *tree = nullptr;
	Control *top = nullptr;
	Control *deepest = nullptr;
};

ControlWorld &control_world() {
	static ControlWorld w;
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
		if (!VisualServer::get_singleton()) {
			// Kept for the process: other benchmarks' objects may hold its RIDs.
			memnew(QuietControlServer);
		}
		if (!MessageQueue::get_singleton()) {
			memnew(MessageQueue(1 << 20));
		}
		w.tree = memnew(SceneTree);
		w.tree->init();
		w.top = memnew(Control);
		w.tree->get_root()->add_child(w.top);
		w.top->set_size(Size2(2000, 2000));
		Control *parent = w.top;
		for (int i = 0; i < DEPTH; i++) {
			Control *c = memnew(Control);
			parent->add_child(c);
			c->set_anchors_and_margins_preset(Control::PRESET_WIDE);
			c->set_begin(Point2(0.5, 0.5));
			c->set_end(Point2(-0.5, -0.5));
			parent = c;
		}
		w.deepest = parent;
		MessageQueue::get_singleton()->flush();
	});
	return w;
}

void BM_Control_ResizeNestedChain(benchmark::State &state) {
	ControlWorld &w = control_world();
	bool wide = false;
	for (auto _ : state) {
		wide = !wide;
		w.top->set_size(Size2(wide ? 2001 : 2000, 2000));
		benchmark::DoNotOptimize(w.deepest->get_size());
	}
	MessageQueue::get_singleton()->flush();
	state.SetItemsProcessed(int64_t(state.iterations()) * DEPTH);
}
BENCHMARK(BM_Control_ResizeNestedChain)->Unit(benchmark::kMicrosecond);

void BM_Control_ResizeNestedChainAndRedraw(benchmark::State &state) {
	ControlWorld &w = control_world();
	bool wide = false;
	for (auto _ : state) {
		wide = !wide;
		w.top->set_size(Size2(wide ? 2001 : 2000, 2000));
		MessageQueue::get_singleton()->flush();
		benchmark::DoNotOptimize(w.deepest->get_size());
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * DEPTH);
}
BENCHMARK(BM_Control_ResizeNestedChainAndRedraw)->Unit(benchmark::kMicrosecond);

struct PlainBox {
	float anchor[4] = { 0, 0, 1, 1 };
	float margin[4] = { 0.5, 0.5, -0.5, -0.5 };
	Vector2 pos;
	Vector2 size;
	Vector2 minimum;
	std::vector<PlainBox *> children;

	void resize(const Vector2 &p_parent) {
		Vector2 p(margin[0] + anchor[0] * p_parent.x, margin[1] + anchor[1] * p_parent.y);
		Vector2 s(margin[2] + anchor[2] * p_parent.x - p.x, margin[3] + anchor[3] * p_parent.y - p.y);
		s.x = s.x < minimum.x ? minimum.x : s.x;
		s.y = s.y < minimum.y ? minimum.y : s.y;
		const bool changed = p != pos || s != size;
		pos = p;
		size = s;
		if (!changed) {
			return;
		}
		for (PlainBox *c : children) {
			c->resize(size);
		}
	}
};

void BM_Control_PlainStructChain(benchmark::State &state) {
	std::vector<PlainBox> boxes(DEPTH);
	for (int i = 0; i + 1 < DEPTH; i++) {
		boxes[i].children.push_back(&boxes[i + 1]);
	}
	bool wide = false;
	for (auto _ : state) {
		wide = !wide;
		boxes[0].resize(Vector2(wide ? 2001 : 2000, 2000));
		benchmark::DoNotOptimize(boxes[DEPTH - 1].size);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * DEPTH);
}
BENCHMARK(BM_Control_PlainStructChain)->Unit(benchmark::kMicrosecond);

} // namespace
