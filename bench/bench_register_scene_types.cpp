// The scene layer's start-up and shut-down: register_scene_types (names,
// plug-ins, the class rows present, the layer-name settings) followed by
// unregister_scene_types, with and without a live settings store. The classes were set up
// by the first registration of the process, so this is the cost of every
// later one: the registry lookups and stores, the base-extension hooks, the
// plug-ins and the 168 settings. No peer: the figure is absolute, also per
// class row.

#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "scene/register_scene_types.h"
#include "scene/scene_string_names.h"

#include <benchmark/benchmark.h>

namespace {

void BM_RegisterAndUnregisterSceneTypes(benchmark::State &state) {
	if (!StringName::is_configured()) {
		StringName::setup();
	}
	if (!MemoryPool::allocs) {
		MemoryPool::setup();
	}
	// Argument 1: with a live settings store (as at start-up), 0: without
	// one, where the layer names cost nothing.
	ProjectSettings *settings = (state.range(0) && !ProjectSettings::get_singleton()) ? memnew(ProjectSettings) : nullptr;
	// Leave the layer registered or not, as found.
	const bool was_registered = SceneStringNames::singleton != nullptr;
	if (!was_registered) {
		register_scene_types();
	}
	unregister_scene_types();

	for (auto _ : state) {
		register_scene_types();
		unregister_scene_types();
	}

	const int rows = get_scene_type_rows().size();
	state.counters["class_rows"] = rows;
	state.counters["per_class_row"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	if (was_registered) {
		register_scene_types();
	}
	if (settings) {
		memdelete(settings);
	}
}
BENCHMARK(BM_RegisterAndUnregisterSceneTypes)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
