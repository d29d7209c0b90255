// Interned names against plain string-keyed hash maps on the same 10k names:
// interning an existing name (a table lookup) against looking the text up in
// std::unordered_map and absl::flat_hash_map, and hashing/comparing interned
// names against hashing/comparing the texts.

#include "core/string_name.h"
#include "core/ustring.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <benchmark/benchmark.h>

#include <absl/strings/string_view.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int NAME_COUNT = 10000;

// Identifier-like names of mixed length, as method and property names are.
struct Names {
	std::vector<std::string> std_texts;
	std::vector<String> texts;
	std::vector<StringName> interned; // Keeps every record alive.
	// Equal but separate keys, so that equal comparisons read both sides.
	std::vector<std::string> std_texts_copy;
	std::vector<StringName> interned_copy;
	std::unordered_map<std::string, int> std_map;
	absl::flat_hash_map<std::string, int> absl_map;
	absl::flat_hash_set<std::string> absl_set;

	Names() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		static const char *const stems[] = { "get_", "set_", "_on_", "is_", "", "property/", "_iter_" };
		static const char *const words[] = { "position", "visible", "transform", "size", "name", "material_override", "x", "body_entered" };
		for (int i = 0; i < NAME_COUNT; i++) {
			std::string t = std::string(stems[i % 7]) + words[(i / 7) % 8] + "_" + std::to_string(i);
			std_texts.push_back(t);
			texts.push_back(String(t.c_str()));
			interned.push_back(StringName(texts.back()));
			std_texts_copy.push_back(std::string(t.c_str()));
			interned_copy.push_back(StringName(t.c_str()));
			std_map[t] = i;
			absl_map[t] = i;
			absl_set.insert(t);
		}
	}
};

const Names &names() {
	static Names n;
	return n;
}

// Interning a name that exists: hash the text, walk the bucket, compare.

void BM_StringNameLookup_Quarn(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			StringName sn(n.texts[i]);
			benchmark::DoNotOptimize(sn.data_unique_pointer());
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameLookup_Quarn);

void BM_StringNameLookup_StdUnorderedMap(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			auto it = n.std_map.find(n.std_texts[i]);
			benchmark::DoNotOptimize(it);
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameLookup_StdUnorderedMap);

void BM_StringNameLookup_AbslFlatHashMap(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			auto it = n.absl_map.find(n.std_texts[i]);
			benchmark::DoNotOptimize(it);
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameLookup_AbslFlatHashMap);

// Interning into a set of texts: a find, and an insert when it is missing.
void BM_StringNameLookup_AbslFlatHashSet(benchmark::State &state) {
	Names &n = const_cast<Names &>(names());
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			auto it = n.absl_set.insert(n.std_texts[i]).first;
			benchmark::DoNotOptimize(&*it);
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameLookup_AbslFlatHashSet);

// The same from 8-bit C text (names in engine code are literals).

void BM_StringNameLookupCStr_Quarn(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			StringName sn(n.std_texts[i].c_str());
			benchmark::DoNotOptimize(sn.data_unique_pointer());
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameLookupCStr_Quarn);

void BM_StringNameLookupCStr_StdUnorderedMap(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			// The C++17 map needs a std::string key.
			auto it = n.std_map.find(std::string(n.std_texts[i].c_str()));
			benchmark::DoNotOptimize(it);
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameLookupCStr_StdUnorderedMap);

void BM_StringNameLookupCStr_AbslFlatHashMap(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			auto it = n.absl_map.find(absl::string_view(n.std_texts[i].c_str()));
			benchmark::DoNotOptimize(it);
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameLookupCStr_AbslFlatHashMap);

void BM_StringNameSearch_Quarn(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		for (int i = 0; i < NAME_COUNT; i++) {
			StringName sn = StringName::search(n.texts[i]);
			benchmark::DoNotOptimize(sn.data_unique_pointer());
		}
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameSearch_Quarn);

// Hashing a key and comparing it with another (what a hash table does per
// probe): a field read and a pointer comparison against hashing the text and
// comparing the characters.

void BM_StringNameHashCompare_Quarn(benchmark::State &state) {
	const Names &n = names();
	for (auto _ : state) {
		uint32_t acc = 0;
		for (int i = 0; i < NAME_COUNT; i++) {
			const StringName &a = n.interned[i];
			const StringName &b = n.interned[(i * 7919) % NAME_COUNT];
			acc += a.hash() + (a == b ? 1 : 0) + (a == n.interned_copy[i] ? 1 : 0);
		}
		benchmark::DoNotOptimize(acc);
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameHashCompare_Quarn);

void BM_StringNameHashCompare_StdString(benchmark::State &state) {
	const Names &n = names();
	const std::hash<std::string> hasher;
	for (auto _ : state) {
		size_t acc = 0;
		for (int i = 0; i < NAME_COUNT; i++) {
			const std::string &a = n.std_texts[i];
			const std::string &b = n.std_texts[(i * 7919) % NAME_COUNT];
			acc += hasher(a) + (a == b ? 1 : 0) + (a == n.std_texts_copy[i] ? 1 : 0);
		}
		benchmark::DoNotOptimize(acc);
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameHashCompare_StdString);

void BM_StringNameHashCompare_AbslHash(benchmark::State &state) {
	const Names &n = names();
	const absl::Hash<std::string> hasher;
	for (auto _ : state) {
		size_t acc = 0;
		for (int i = 0; i < NAME_COUNT; i++) {
			const std::string &a = n.std_texts[i];
			const std::string &b = n.std_texts[(i * 7919) % NAME_COUNT];
			acc += hasher(a) + (a == b ? 1 : 0) + (a == n.std_texts_copy[i] ? 1 : 0);
		}
		benchmark::DoNotOptimize(acc);
	}
	state.SetItemsProcessed(state.iterations() * NAME_COUNT);
}
BENCHMARK(BM_StringNameHashCompare_AbslHash);

} // namespace
