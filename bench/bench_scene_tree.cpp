// The scene tree's passes at 10^4 and 10^5 nodes (a root with rows of 10
// children): a branch entering and leaving the tree, a realtime group call
// over every node, freeing a branch whose nodes all process (each leaves the
// process group), and the delete queue flushed by a physics step. The floor
// is a plain tree of structs with std::vector children doing the same walks
// and bookkeeping.

#include "core/engine.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "scene/animation/scene_tree_tween.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"
#include "tests/servers/recording_visual_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct World {
	Engine *engine = nullptr;
	ProjectSettings *settings = nullptr;
	RecordingVisualServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	SceneTree *tree = nullptr;
};

World &world() {
	static World w;
	static std::once_flag once;
	std::call_once(once, []() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		if (!Engine::get_singleton()) {
			w.engine = memnew(Engine);
		}
		if (!ProjectSettings::get_singleton()) {
			w.settings = memnew(ProjectSettings);
		}
		if (!SceneStringNames::singleton) {
			register_scene_types();
		}
		w.vs = memnew(RecordingVisualServer);
		if (!MessageQueue::get_singleton()) {
			w.mq = memnew(MessageQueue(1 << 20));
		}
		w.tree = memnew(SceneTree);
		w.tree->init();
	});
	return w;
}

// A branch of p_count nodes: each node gets up to 10 children, breadth first.
Node *make_branch(int p_count, std::vector<Node *> *r_nodes = nullptr) {
	std::vector<Node *> nodes;
	nodes.reserve(p_count);
	nodes.push_back(memnew(Node));
	for (int i = 1; i < p_count; i++) {
		Node *n = memnew(Node);
		nodes[(i - 1) / 10]->_add_child_nocheck(n, StringName());
		nodes.push_back(n);
	}
	Node *top = nodes[0];
	if (r_nodes) {
		r_nodes->swap(nodes);
	}
	return top;
}

// The floor.
struct PlainNode {
	PlainNode *parent = nullptr;
	int depth = -1;
	bool inside = false;
	bool processing = false;
	std::vector<PlainNode *> children;
	virtual void notify(int p_what) { benchmark::DoNotOptimize(p_what); }
	virtual ~PlainNode() {
		for (PlainNode *c : children) {
			delete c;
		}
	}
};

PlainNode *make_plain(int p_count, std::vector<PlainNode *> *r_nodes) {
	r_nodes->clear();
	r_nodes->reserve(p_count);
	r_nodes->push_back(new PlainNode);
	for (int i = 1; i < p_count; i++) {
		PlainNode *n = new PlainNode;
		PlainNode *p = (*r_nodes)[(i - 1) / 10];
		n->parent = p;
		p->children.push_back(n);
		r_nodes->push_back(n);
	}
	return (*r_nodes)[0];
}

void plain_walk(PlainNode *p_top, bool p_enter) {
	std::vector<PlainNode *> stack{ p_top };
	while (!stack.empty()) {
		PlainNode *n = stack.back();
		stack.pop_back();
		n->inside = p_enter;
		n->depth = p_enter ? (n->parent ? n->parent->depth + 1 : 1) : -1;
		n->notify(p_enter ? 10 : 11);
		for (PlainNode *c : n->children) {
			stack.push_back(c);
		}
	}
}

void BM_TreeEnterExit(benchmark::State &state) {
	World &w = world();
	Node *top = make_branch(int(state.range(0)));
	for (auto _ : state) {
		w.tree->get_root()->add_child(top);
		w.tree->get_root()->remove_child(top);
	}
	memdelete(top);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainEnterExit(benchmark::State &state) {
	std::vector<PlainNode *> nodes;
	PlainNode *top = make_plain(int(state.range(0)), &nodes);
	for (auto _ : state) {
		plain_walk(top, true);
		plain_walk(top, false);
	}
	delete top;
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TreeGroupCall(benchmark::State &state) {
	World &w = world();
	std::vector<Node *> nodes;
	Node *top = make_branch(int(state.range(0)), &nodes);
	for (Node *n : nodes) {
		n->add_to_group("bench");
	}
	w.tree->get_root()->add_child(top);
	for (auto _ : state) {
		w.tree->notify_group_flags(SceneTree::GROUP_CALL_REALTIME, "bench", 9999);
	}
	memdelete(top);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainGroupCall(benchmark::State &state) {
	std::vector<PlainNode *> nodes;
	PlainNode *top = make_plain(int(state.range(0)), &nodes);
	for (auto _ : state) {
		std::vector<PlainNode *> copy = nodes;
		for (PlainNode *n : copy) {
			n->notify(9999);
		}
	}
	delete top;
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every node processes: freeing the branch makes each leave "idle_process".
void BM_TreeFreeProcessingBranch(benchmark::State &state) {
	World &w = world();
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<Node *> nodes;
		Node *top = make_branch(int(state.range(0)), &nodes);
		for (Node *n : nodes) {
			n->set_process(true);
		}
		w.tree->get_root()->add_child(top);
		state.ResumeTiming();
		memdelete(top);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainFreeProcessingBranch(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<PlainNode *> nodes;
		PlainNode *top = make_plain(int(state.range(0)), &nodes);
		std::vector<PlainNode *> group = nodes;
		for (PlainNode *n : nodes) {
			n->processing = true;
		}
		state.ResumeTiming();
		// Leave the group keeping order (one compaction), then free.
		for (PlainNode *n : nodes) {
			n->processing = false;
		}
		group.erase(std::remove_if(group.begin(), group.end(), [](PlainNode *n) { return !n->processing; }), group.end());
		delete top;
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every node of a flat branch queued, then one physics step flushes them.
void BM_TreeDeleteQueue(benchmark::State &state) {
	World &w = world();
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<Node *> nodes;
		for (int i = 0; i < state.range(0); i++) {
			nodes.push_back(memnew(Node));
		}
		state.ResumeTiming();
		for (Node *n : nodes) {
			w.tree->queue_delete(n);
		}
		w.tree->iteration(0.016f);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainDeleteQueue(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<PlainNode *> nodes;
		for (int i = 0; i < state.range(0); i++) {
			nodes.push_back(new PlainNode);
		}
		state.ResumeTiming();
		std::mutex m;
		std::vector<PlainNode *> queue;
		for (PlainNode *n : nodes) {
			std::lock_guard<std::mutex> lock(m);
			queue.push_back(n);
		}
		for (PlainNode *n : queue) {
			delete n;
		}
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One frame step over 10^4 running tree timers (none fires), against a
// plain vector of countdowns. The tree's step includes its fixed work
// (signals, group walks, flushes) over an otherwise empty tree.
void BM_TreeTimersCountdown(benchmark::State &state) {
	World &w = world();
	std::vector<Ref<SceneTreeTimer>> timers;
	for (int i = 0; i < state.range(0); i++) {
		timers.push_back(w.tree->create_timer(1e9));
	}
	for (auto _ : state) {
		w.tree->idle(0.016f);
	}
	for (Ref<SceneTreeTimer> &t : timers) {
		t->set_time_left(0);
	}
	w.tree->idle(0.016f);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainTimersCountdown(benchmark::State &state) {
	std::vector<float> countdowns(state.range(0), 1e9f);
	for (auto _ : state) {
		for (float &c : countdowns) {
			c -= 0.016f;
		}
		countdowns.erase(std::remove_if(countdowns.begin(), countdowns.end(), [](float c) { return c < 0; }), countdowns.end());
		benchmark::DoNotOptimize(countdowns.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 10^4 timers made, then all fire and leave in one frame step.
void BM_TreeTimersFire(benchmark::State &state) {
	World &w = world();
	for (auto _ : state) {
		for (int i = 0; i < state.range(0); i++) {
			w.tree->create_timer(0);
		}
		w.tree->idle(0.016f);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainTimersFire(benchmark::State &state) {
	for (auto _ : state) {
		std::vector<float> countdowns;
		for (int i = 0; i < state.range(0); i++) {
			countdowns.push_back(0);
		}
		int fired = 0;
		for (float &c : countdowns) {
			c -= 0.016f;
			fired += c < 0;
		}
		countdowns.clear();
		benchmark::DoNotOptimize(fired);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

// An object with one float property for property tweens to move.
class BenchTweenTarget : public Object {
	QNCLASS(BenchTweenTarget, Object);

public:
	float value = 0;
	void set_value(float p_value) { value = p_value; }
	float get_value() const { return value; }

	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_value", "value"), &BenchTweenTarget::set_value);
		ClassDB::bind_method(D_METHOD("get_value"), &BenchTweenTarget::get_value);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
	}
};

// One idle tween pass over 10^4 tweens, each moving one object's property
// along a sine in-out curve that never ends within the run, against a plain
// loop evaluating the same curve over a struct array.
void BM_TreeTweensStep(benchmark::State &state) {
	World &w = world();
	if (!ClassDB::class_exists("BenchTweenTarget")) {
		ClassDB::register_class<BenchTweenTarget>();
	}
	std::vector<BenchTweenTarget *> targets;
	std::vector<Ref<SceneTreeTween>> tweens;
	for (int i = 0; i < state.range(0); i++) {
		BenchTweenTarget *t = memnew(BenchTweenTarget);
		targets.push_back(t);
		Ref<SceneTreeTween> tween = w.tree->create_tween();
		tween->tween_property(t, NodePath("value"), float(i), 1e9)->set_trans(Tween::TRANS_SINE)->set_ease(Tween::EASE_IN_OUT);
		tweens.push_back(tween);
	}
	for (auto _ : state) {
		w.tree->process_tweens(0.016f, false);
	}
	for (Ref<SceneTreeTween> &t : tweens) {
		t->kill();
	}
	w.tree->process_tweens(0.016f, false);
	for (BenchTweenTarget *t : targets) {
		memdelete(t);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainTweensStep(benchmark::State &state) {
	struct Plain {
		float initial = 0;
		float delta = 0;
		float duration = 1e9f;
		float elapsed = 0;
		float value = 0;
	};
	std::vector<Plain> items(state.range(0));
	for (int i = 0; i < state.range(0); i++) {
		items[i].delta = float(i);
	}
	for (auto _ : state) {
		for (Plain &p : items) {
			p.elapsed += 0.016f;
			p.value = Tween::run_equation(Tween::TRANS_SINE, Tween::EASE_IN_OUT, p.elapsed, p.initial, p.delta, p.duration);
		}
		benchmark::DoNotOptimize(items.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_TreeEnterExit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainEnterExit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeGroupCall)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGroupCall)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeFreeProcessingBranch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFreeProcessingBranch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeDeleteQueue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDeleteQueue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeTimersCountdown)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTimersCountdown)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeTimersFire)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTimersFire)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeTweensStep)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTweensStep)->Arg(10000)->Unit(benchmark::kMicrosecond);
