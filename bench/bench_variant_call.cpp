// Calling a cheap built-in method by name on a value (Array.size through the
// method table: name lookup, argument checks, result in a Variant) beside a
// direct C++ call and beside the usual hand-made dispatch, a
// std::unordered_map from method name to std::function, on the same array.
// A second pair calls find with its default argument filled in.

#include "core/array.h"
#include "core/variant.h"
#include "core/variant_call.h"
#include "core/variant_internal.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <unordered_map>

namespace {

typedef std::function<Variant(Variant &, const Variant **, int)> Dispatched;

struct Fixture {
	Array array;
	StringName size_name;
	StringName find_name;
	std::unordered_map<std::string, Dispatched> table;

	Fixture() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		register_variant_methods();
		for (int i = 0; i < 8; i++) {
			array.push_back(i);
		}
		size_name = StringName("size");
		find_name = StringName("find");
		// The peer reads the payload in place, as the table's thunks do.
		// As many entries as Array has methods, so the peer's table is as
		// full as ours.
		const char *others[] = { "empty", "clear", "hash", "push_back", "push_front", "fill", "append", "append_array", "resize", "insert", "remove", "erase", "front", "back", "rfind", "find_last", "count", "has", "pop_back", "pop_front", "pop_at", "sort", "sort_custom", "shuffle", "bsearch", "bsearch_custom", "invert", "duplicate", "slice", "max", "min" };
		for (const char *name : others) {
			table[name] = [](Variant &, const Variant **, int) { return Variant(); };
		}
		table["size"] = [](Variant &p_self, const Variant **, int) { return Variant(VariantInternal::get<Array>(p_self)->size()); };
		table["find"] = [](Variant &p_self, const Variant **p_args, int p_argc) {
			return Variant(VariantInternal::get<Array>(p_self)->find(*p_args[0], p_argc > 1 ? int(*p_args[1]) : 0));
		};
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

void BM_VariantCallSize_Quarn(benchmark::State &state) {
	Fixture &f = fixture();
	Variant v = f.array;
	Variant::CallError err;
	int64_t sum = 0;
	for (auto _ : state) {
		Variant r = v.call(f.size_name, nullptr, 0, err);
		sum += int64_t(r);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_VariantCallSize_Quarn);

void BM_VariantCallSize_Direct(benchmark::State &state) {
	Fixture &f = fixture();
	Array *a = &f.array;
	int64_t sum = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(a);
		sum += a->size();
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_VariantCallSize_Direct);

void BM_VariantCallSize_StdFunctionMap(benchmark::State &state) {
	Fixture &f = fixture();
	Variant v = f.array;
	const std::string name = "size";
	int64_t sum = 0;
	for (auto _ : state) {
		auto it = f.table.find(name);
		Variant r = it->second(v, nullptr, 0);
		sum += int64_t(r);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_VariantCallSize_StdFunctionMap);

void BM_VariantCallFindDefault_Quarn(benchmark::State &state) {
	Fixture &f = fixture();
	Variant v = f.array;
	Variant what = 5;
	const Variant *args[] = { &what };
	Variant::CallError err;
	int64_t sum = 0;
	for (auto _ : state) {
		Variant r = v.call(f.find_name, args, 1, err);
		sum += int64_t(r);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_VariantCallFindDefault_Quarn);

void BM_VariantCallFindDefault_StdFunctionMap(benchmark::State &state) {
	Fixture &f = fixture();
	Variant v = f.array;
	Variant what = 5;
	const Variant *args[] = { &what };
	const std::string name = "find";
	int64_t sum = 0;
	for (auto _ : state) {
		auto it = f.table.find(name);
		Variant r = it->second(v, args, 1);
		sum += int64_t(r);
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_VariantCallFindDefault_StdFunctionMap);

} // namespace
