// Dictionary against std::unordered_map and absl::flat_hash_map on the same
// keys: inserting into an empty map (growth and destruction included) and
// looking every key up in a filled map, for 100k random int keys and 100k
// text keys. The engine's keys and values are values (Variant), made before
// the timed loop; the typed peers map int64_t or std::string to int64_t. The
// fair peer is tsl::ordered_map from Variant to Variant with the engine's own
// hash and key comparison: the same values, the same hash, insertion order
// kept.

#include "core/dictionary.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <tsl/ordered_map.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int KEY_COUNT = 100000;

struct Keys {
	std::vector<int64_t> ints; // Distinct, random.
	std::vector<Variant> int_variants;
	std::vector<std::string> std_texts;
	std::vector<Variant> text_variants;
	std::vector<Variant> values;

	Keys() {
		std::mt19937_64 rng(12345);
		std::unordered_map<int64_t, bool> seen;
		while ((int)ints.size() < KEY_COUNT) {
			const int64_t k = int64_t(rng());
			if (!seen[k]) {
				seen[k] = true;
				ints.push_back(k);
				int_variants.push_back(Variant(k));
			}
		}
		// Names of mixed length, as property and resource keys are.
		static const char *const words[] = { "position", "visible", "x", "material_override", "res://textures/icon.png", "body_entered", "size" };
		for (int i = 0; i < KEY_COUNT; i++) {
			const std::string t = std::string(words[i % 7]) + "_" + std::to_string(i * 7919);
			std_texts.push_back(t);
			text_variants.push_back(Variant(String(t.c_str())));
			values.push_back(Variant(i));
		}
	}
};

const Keys &keys() {
	static Keys k;
	return k;
}

struct VariantStdHash {
	size_t operator()(const Variant &p_v) const { return p_v.hash(); }
};
struct VariantStdEqual {
	bool operator()(const Variant &p_a, const Variant &p_b) const { return p_a.hash_compare(p_b); }
};
typedef tsl::ordered_map<Variant, Variant, VariantStdHash, VariantStdEqual> TslVariantMap;

template <class M, class K>
__attribute__((noinline)) void insert_all(M &p_map, const std::vector<K> &p_keys) {
	for (int i = 0; i < KEY_COUNT; i++) {
		p_map[p_keys[i]] = i;
	}
}

// The fills and the lookup sums are functions of their own, so that an
// instruction count (callgrind --toggle-collect) sees exactly that work.
__attribute__((noinline)) void fill(Dictionary &p_dict, const std::vector<Variant> &p_keys) {
	const std::vector<Variant> &values = keys().values;
	for (int i = 0; i < KEY_COUNT; i++) {
		p_dict[p_keys[i]] = values[i];
	}
}

__attribute__((noinline)) void fill_tsl(TslVariantMap &p_map, const std::vector<Variant> &p_keys) {
	const std::vector<Variant> &values = keys().values;
	for (int i = 0; i < KEY_COUNT; i++) {
		p_map[p_keys[i]] = values[i];
	}
}

// --- insertion ---

void BM_DictInsertInt_Quarn(benchmark::State &state) {
	keys(); // Built outside the timed loop.
	for (auto _ : state) {
		Dictionary d;
		fill(d, keys().int_variants);
		benchmark::DoNotOptimize(d.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertInt_Quarn);

void BM_DictInsertInt_Std(benchmark::State &state) {
	keys();
	for (auto _ : state) {
		std::unordered_map<int64_t, int64_t> m;
		insert_all(m, keys().ints);
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertInt_Std);

void BM_DictInsertInt_Absl(benchmark::State &state) {
	keys();
	for (auto _ : state) {
		absl::flat_hash_map<int64_t, int64_t> m;
		insert_all(m, keys().ints);
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertInt_Absl);

void BM_DictInsertInt_TslOrderedMap(benchmark::State &state) {
	keys();
	for (auto _ : state) {
		TslVariantMap m;
		fill_tsl(m, keys().int_variants);
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertInt_TslOrderedMap);

void BM_DictInsertString_Quarn(benchmark::State &state) {
	keys(); // Built outside the timed loop.
	for (auto _ : state) {
		Dictionary d;
		fill(d, keys().text_variants);
		benchmark::DoNotOptimize(d.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertString_Quarn);

void BM_DictInsertString_Std(benchmark::State &state) {
	keys();
	for (auto _ : state) {
		std::unordered_map<std::string, int64_t> m;
		insert_all(m, keys().std_texts);
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertString_Std);

void BM_DictInsertString_Absl(benchmark::State &state) {
	keys();
	for (auto _ : state) {
		absl::flat_hash_map<std::string, int64_t> m;
		insert_all(m, keys().std_texts);
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertString_Absl);

void BM_DictInsertString_TslOrderedMap(benchmark::State &state) {
	keys();
	for (auto _ : state) {
		TslVariantMap m;
		fill_tsl(m, keys().text_variants);
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictInsertString_TslOrderedMap);

// --- lookup of every key in a filled map ---

int64_t value_of(const Dictionary &p_dict, const Variant &p_key) {
	return int64_t(*p_dict.getptr(p_key));
}

int64_t value_of(const TslVariantMap &p_map, const Variant &p_key) {
	return int64_t(p_map.find(p_key)->second);
}

template <class M, class K>
int64_t value_of(const M &p_map, const K &p_key) {
	return p_map.find(p_key)->second;
}

template <class M, class K>
__attribute__((noinline)) int64_t sum_values(const M &p_map, const std::vector<K> &p_keys) {
	int64_t sum = 0;
	for (int i = 0; i < KEY_COUNT; i++) {
		sum += value_of(p_map, p_keys[i]);
	}
	return sum;
}

template <class M, class K>
void lookup_all(benchmark::State &state, const M &p_map, const std::vector<K> &p_keys) {
	for (auto _ : state) {
		benchmark::DoNotOptimize(sum_values(p_map, p_keys));
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}

void BM_DictLookupInt_Quarn(benchmark::State &state) {
	Dictionary d;
	fill(d, keys().int_variants);
	lookup_all(state, d, keys().int_variants);
}
BENCHMARK(BM_DictLookupInt_Quarn);

void BM_DictLookupInt_Std(benchmark::State &state) {
	std::unordered_map<int64_t, int64_t> m;
	insert_all(m, keys().ints);
	lookup_all(state, m, keys().ints);
}
BENCHMARK(BM_DictLookupInt_Std);

void BM_DictLookupInt_Absl(benchmark::State &state) {
	absl::flat_hash_map<int64_t, int64_t> m;
	insert_all(m, keys().ints);
	lookup_all(state, m, keys().ints);
}
BENCHMARK(BM_DictLookupInt_Absl);

void BM_DictLookupInt_TslOrderedMap(benchmark::State &state) {
	TslVariantMap m;
	fill_tsl(m, keys().int_variants);
	lookup_all(state, m, keys().int_variants);
}
BENCHMARK(BM_DictLookupInt_TslOrderedMap);

void BM_DictLookupString_Quarn(benchmark::State &state) {
	Dictionary d;
	fill(d, keys().text_variants);
	lookup_all(state, d, keys().text_variants);
}
BENCHMARK(BM_DictLookupString_Quarn);

void BM_DictLookupString_Std(benchmark::State &state) {
	std::unordered_map<std::string, int64_t> m;
	insert_all(m, keys().std_texts);
	lookup_all(state, m, keys().std_texts);
}
BENCHMARK(BM_DictLookupString_Std);

void BM_DictLookupString_Absl(benchmark::State &state) {
	absl::flat_hash_map<std::string, int64_t> m;
	insert_all(m, keys().std_texts);
	lookup_all(state, m, keys().std_texts);
}
BENCHMARK(BM_DictLookupString_Absl);

void BM_DictLookupString_TslOrderedMap(benchmark::State &state) {
	TslVariantMap m;
	fill_tsl(m, keys().text_variants);
	lookup_all(state, m, keys().text_variants);
}
BENCHMARK(BM_DictLookupString_TslOrderedMap);

// --- copying a filled dictionary (a shallow duplicate) ---

void BM_DictDuplicate_Quarn(benchmark::State &state) {
	Dictionary d;
	fill(d, keys().text_variants);
	for (auto _ : state) {
		Dictionary copy = d.duplicate();
		benchmark::DoNotOptimize(copy.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictDuplicate_Quarn);

void BM_DictDuplicate_TslOrderedMap(benchmark::State &state) {
	TslVariantMap m;
	fill_tsl(m, keys().text_variants);
	for (auto _ : state) {
		TslVariantMap copy(m);
		benchmark::DoNotOptimize(copy.size());
	}
	state.SetItemsProcessed(state.iterations() * KEY_COUNT);
}
BENCHMARK(BM_DictDuplicate_TslOrderedMap);

} // namespace
