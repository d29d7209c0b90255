// Building and tearing down a flat branch of 10^4 and 10^5 nodes: adding
// unnamed children (automatic names), adding named children (each name is
// checked against the siblings), removing them from the back, deleting the
// parent with its children; resolving a path through a deep branch. The floor
// is a plain tree of structs holding a std::vector of child pointers and a
// std::string name, doing the same bookkeeping (parent, index).

#include "core/class_db.h"
#include "scene/main/node.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

void setup_once() {
	static std::once_flag once;
	std::call_once(once, []() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		register_scene_types();
	});
}

// The floor: the same tree with standard containers.
struct PlainNode {
	PlainNode *parent = nullptr;
	int index = -1;
	std::string name;
	std::vector<PlainNode *> children;

	void add_child(PlainNode *p_child) {
		p_child->index = int(children.size());
		children.push_back(p_child);
		p_child->parent = this;
	}
	void remove_child(PlainNode *p_child) {
		children.erase(children.begin() + p_child->index);
		for (size_t i = size_t(p_child->index); i < children.size(); i++) {
			children[i]->index = int(i);
		}
		p_child->parent = nullptr;
		p_child->index = -1;
	}
	~PlainNode() {
		while (!children.empty()) {
			PlainNode *c = children.back();
			children.pop_back();
			delete c;
		}
	}
};

void BM_NodeAddRemoveUnnamed(benchmark::State &state) {
	setup_once();
	const int count = int(state.range(0));
	std::vector<Node *> nodes(count);
	for (auto _ : state) {
		Node *parent = memnew(Node);
		for (int i = 0; i < count; i++) {
			nodes[i] = memnew(Node);
			parent->add_child(nodes[i]);
		}
		for (int i = count - 1; i >= 0; i--) {
			parent->remove_child(nodes[i]);
			memdelete(nodes[i]);
		}
		memdelete(parent);
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NodeAddRemoveUnnamed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NodeAddNamedDeleteParent(benchmark::State &state) {
	setup_once();
	const int count = int(state.range(0));
	std::vector<StringName> names(count);
	for (int i = 0; i < count; i++) {
		names[i] = StringName(String("Child") + itos(i));
	}
	for (auto _ : state) {
		Node *parent = memnew(Node);
		for (int i = 0; i < count; i++) {
			Node *n = memnew(Node);
			n->_set_name_nocheck(names[i]);
			parent->add_child(n);
		}
		memdelete(parent);
	}
	state.SetItemsProcessed(state.iterations() * count);
}
// Each named add scans the siblings once: quadratic by design, so the large
// size is left out.
BENCHMARK(BM_NodeAddNamedDeleteParent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NodeAddNocheckDeleteParent(benchmark::State &state) {
	setup_once();
	const int count = int(state.range(0));
	std::vector<StringName> names(count);
	for (int i = 0; i < count; i++) {
		names[i] = StringName(String("Child") + itos(i));
	}
	for (auto _ : state) {
		Node *parent = memnew(Node);
		for (int i = 0; i < count; i++) {
			parent->_add_child_nocheck(memnew(Node), names[i]);
		}
		memdelete(parent);
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NodeAddNocheckDeleteParent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainAddRemove(benchmark::State &state) {
	const int count = int(state.range(0));
	std::vector<PlainNode *> nodes(count);
	for (auto _ : state) {
		PlainNode *parent = new PlainNode;
		for (int i = 0; i < count; i++) {
			nodes[i] = new PlainNode;
			parent->add_child(nodes[i]);
		}
		for (int i = count - 1; i >= 0; i--) {
			parent->remove_child(nodes[i]);
			delete nodes[i];
		}
		delete parent;
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainAddRemove)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainAddDeleteParent(benchmark::State &state) {
	const int count = int(state.range(0));
	std::vector<std::string> names(count);
	for (int i = 0; i < count; i++) {
		names[i] = "Child" + std::to_string(i);
	}
	for (auto _ : state) {
		PlainNode *parent = new PlainNode;
		for (int i = 0; i < count; i++) {
			PlainNode *n = new PlainNode;
			n->name = names[i];
			parent->add_child(n);
		}
		delete parent;
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainAddDeleteParent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A relative path of 64 names through a chain, each level with 16 siblings.
void BM_NodeGetNodeDeepPath(benchmark::State &state) {
	setup_once();
	Node *root = memnew(Node);
	Node *last = root;
	String path;
	for (int level = 0; level < 64; level++) {
		Node *next = nullptr;
		for (int i = 0; i < 16; i++) {
			Node *n = memnew(Node);
			last->_add_child_nocheck(n, StringName(String("N") + itos(i)));
			next = n;
		}
		path += (level ? "/N15" : "N15");
		last = next;
	}
	const NodePath np(path);
	for (auto _ : state) {
		benchmark::DoNotOptimize(root->get_node_or_null(np));
	}
	memdelete(root);
}
BENCHMARK(BM_NodeGetNodeDeepPath);

} // namespace
