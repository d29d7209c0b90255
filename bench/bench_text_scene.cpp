// Loading a text scene (".tscn") of 10^3 and 10^4 nodes, against the same
// scene stored in the binary format and against inih reading the same text
// into a map of its own (a plain line parser that builds no values). Each
// node has a type, a parent, a group, a vector and a string property; the
// tree is a root with rows of 10 children. Growth should stay linear: the
// 10^4 runs take about 10 times the 10^3 runs.

#include "core/class_db.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"

#include <benchmark/benchmark.h>
#include <ini.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct TextSceneBench {
	std::string dir;
	ProjectSettings *settings = nullptr;
	Ref<ResourceFormatLoaderText> text_loader;
	Ref<ResourceFormatLoaderBinary> binary_loader;

	TextSceneBench() {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
		}
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		FileAccessUnix::make_default_unix();
		DirAccessUnix::make_default_unix();
		ClassDB::register_class<Resource>();
		ClassDB::register_virtual_class<SceneState>();
		ClassDB::register_class<PackedScene>();
		char tmpl[] = "/tmp/quarn_bench_scene_XXXXXX";
		if (!mkdtemp(tmpl)) {
			abort();
		}
		dir = tmpl;
		if (!ProjectSettings::get_singleton()) {
			settings = memnew(ProjectSettings);
		}
		ProjectSettings::get_singleton()->set_resource_path(String::utf8(dir.c_str()));
		text_loader.instance();
		binary_loader.instance();
	}

	// Writes the scene of p_nodes nodes in both formats once; returns the
	// text path.
	String make(int p_nodes) {
		const String text_path = "res://scene_" + itos(p_nodes) + ".tscn";
		if (FileAccess::exists(text_path)) {
			return text_path;
		}
		Ref<PackedScene> scene(memnew(PackedScene));
		Ref<SceneState> s = scene->get_state();
		const int type = s->add_name("Node");
		s->add_node(-1, -1, type, s->add_name("Root"), -1, -1);
		for (int i = 1; i < p_nodes; i++) {
			// Rows of ten: every tenth node hangs from the root, the others
			// from the row's first node.
			const int parent = (i % 10 == 1) ? 0 : i - ((i - 1) % 10);
			const int node = s->add_node(parent, 0, type, s->add_name("Node" + itos(i)), -1, -1);
			s->add_node_group(node, s->add_name("group" + itos(i % 5)));
			s->add_node_property(node, s->add_name("position"), s->add_value(Vector2(i, i * 0.5f)));
			s->add_node_property(node, s->add_name("text"), s->add_value("node number " + itos(i)));
		}
		ResourceFormatSaverTextInstance text_saver;
		text_saver.save(text_path, scene);
		ResourceFormatSaverBinaryInstance binary_saver;
		binary_saver.save("res://scene_" + itos(p_nodes) + ".scn", scene, 0);
		return text_path;
	}
};

TextSceneBench &bench_data() {
	static TextSceneBench data;
	return data;
}

void BM_TextSceneLoad(benchmark::State &state) {
	TextSceneBench &b = bench_data();
	const String path = b.make(int(state.range(0)));
	for (auto _ : state) {
		Ref<Resource> scene = b.text_loader->load(path);
		benchmark::DoNotOptimize(scene.ptr());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextSceneLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BinarySceneLoad(benchmark::State &state) {
	TextSceneBench &b = bench_data();
	b.make(int(state.range(0)));
	const String path = "res://scene_" + itos(int(state.range(0))) + ".scn";
	for (auto _ : state) {
		Ref<Resource> scene = b.binary_loader->load(path);
		benchmark::DoNotOptimize(scene.ptr());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BinarySceneLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int ini_store(void *p_user, const char *p_section, const char *p_name, const char *p_value) {
	auto *m = static_cast<std::map<std::string, std::string> *>(p_user);
	(*m)[std::string(p_section) + "/" + p_name] = p_value;
	return 1;
}

// inih on the same file: reads it and keeps every key and raw value text.
void BM_TextSceneInih(benchmark::State &state) {
	TextSceneBench &b = bench_data();
	b.make(int(state.range(0)));
	const std::string path = b.dir + "/scene_" + std::to_string(state.range(0)) + ".tscn";
	for (auto _ : state) {
		std::ifstream in(path, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		std::map<std::string, std::string> m;
		ini_parse_string(text.str().c_str(), ini_store, &m);
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextSceneInih)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
