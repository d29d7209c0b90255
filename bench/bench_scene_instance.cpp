// Instancing a packed scene of 10^3 and 10^4 nodes (a root with rows of 10
// children, each with a stored property and a group) against a hand loop
// that makes the same tree with ClassDB::instance and add_child and sets the
// same values. Growth should stay linear: the 10^4 runs take about 10 times
// the 10^3 runs.

#include "core/class_db.h"
#include "core/string_name.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"
#include "scene/resources/packed_scene.h"

#include <benchmark/benchmark.h>

namespace {

void _setup() {
	static bool done = false;
	if (done) {
		return;
	}
	if (!MemoryPool::allocs) {
		MemoryPool::setup();
	}
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	register_scene_types();
	done = true;
}

// Node i > 0 sits under node (i - 1) / 10.
Ref<SceneState> _make_state(int p_count) {
	Ref<SceneState> s;
	s.instance();
	const int type = s->add_name("Node");
	const int prop = s->add_name("process_priority");
	const int group = s->add_name("g");
	const int value = s->add_value(3);
	s->add_node(-1, -1, type, s->add_name("Root"), -1, -1);
	for (int i = 1; i < p_count; i++) {
		const int n = s->add_node((i - 1) / 10, 0, type, s->add_name("N" + itos(i)), -1, -1);
		s->add_node_property(n, prop, value);
		s->add_node_group(n, group);
	}
	return s;
}

void BM_SceneStateInstance(benchmark::State &state) {
	_setup();
	Ref<SceneState> s = _make_state(int(state.range(0)));
	for (auto _ : state) {
		Node *root = s->instance(SceneState::GEN_EDIT_STATE_DISABLED);
		benchmark::DoNotOptimize(root);
		memdelete(root);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HandLoopInstance(benchmark::State &state) {
	_setup();
	const int count = int(state.range(0));
	Vector<StringName> names;
	for (int i = 0; i < count; i++) {
		names.push_back(i ? StringName("N" + itos(i)) : StringName("Root"));
	}
	const StringName type = "Node";
	const StringName prop = "process_priority";
	const StringName group = "g";
	Vector<Node *> made;
	made.resize(count);
	for (auto _ : state) {
		Node *root = Object::cast_to<Node>(ClassDB::instance(type));
		root->_set_name_nocheck(names[0]);
		made.write[0] = root;
		for (int i = 1; i < count; i++) {
			Node *n = Object::cast_to<Node>(ClassDB::instance(type));
			n->set(prop, 3);
			n->add_to_group(group, true);
			made[(i - 1) / 10]->_add_child_nocheck(n, names[i]);
			n->_set_owner_nocheck(root);
			made.write[i] = n;
		}
		benchmark::DoNotOptimize(root);
		memdelete(root);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_SceneStateInstance)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandLoopInstance)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
