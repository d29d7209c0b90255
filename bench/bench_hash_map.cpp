// HashMap against std::unordered_map and absl::flat_hash_map on the same keys:
// inserting into an empty map (growth included, destruction included) and
// looking every key up in a filled map, for 100k random int keys and 10k
// text keys (String for the engine, std::string for the peers); 10k
// StringName keys (the peers key by the interned record's address, which is
// what a name compares by); erasing every key of a filled map; walking every
// entry.

#include "core/hash_map.h"
#include "core/string_name.h"
#include "core/ustring.h"

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int INT_KEY_COUNT = 100000;
const int STRING_KEY_COUNT = 10000;

struct Keys {
	std::vector<int> ints; // distinct, random
	std::vector<String> texts;
	std::vector<std::string> std_texts;
	std::vector<StringName> names;

	Keys() {
		if (!StringName::is_configured()) {
			StringName::setup();
		}
		std::mt19937 rng(12345);
		std::unordered_map<int, bool> seen;
		while ((int)ints.size() < INT_KEY_COUNT) {
			int k = int(rng());
			if (!seen[k]) {
				seen[k] = true;
				ints.push_back(k);
			}
		}
		// Names of mixed length, as property and resource keys are.
		static const char *const words[] = { "position", "visible", "x", "material_override", "res://textures/icon.png", "body_entered", "size" };
		for (int i = 0; i < STRING_KEY_COUNT; i++) {
			std::string t = std::string(words[i % 7]) + "_" + std::to_string(i * 7919);
			std_texts.push_back(t);
			texts.push_back(String(t.c_str()));
			names.push_back(StringName(texts.back()));
		}
	}
};

const Keys &keys() {
	static Keys k;
	return k;
}

// --- 100k int keys: insertion and lookup ---
// The measured work of one iteration is a function of its own, so that an
// instruction count (callgrind --toggle-collect=*insert_ints<...>*) sees
// exactly that work.

void put(HashMap<int, int> &p_map, int p_key, int p_value) {
	p_map.set(p_key, p_value);
}

template <class M>
void put(M &p_map, int p_key, int p_value) {
	p_map[p_key] = p_value;
}

int get(const HashMap<int, int> &p_map, int p_key) {
	return *p_map.getptr(p_key);
}

template <class M>
int get(const M &p_map, int p_key) {
	return p_map.find(p_key)->second;
}

// Fills a new map with every key and destroys it.
template <class M>
__attribute__((noinline)) int insert_ints(const std::vector<int> &p_keys) {
	M m;
	for (int i = 0; i < INT_KEY_COUNT; i++) {
		put(m, p_keys[i], i);
	}
	return int(m.size());
}

template <class M>
__attribute__((noinline)) int64_t lookup_ints(const M &p_map, const std::vector<int> &p_keys) {
	int64_t sum = 0;
	for (int k : p_keys) {
		sum += get(p_map, k);
	}
	return sum;
}

template <class M>
void insert_int_bench(benchmark::State &state) {
	const std::vector<int> &ints = keys().ints;
	for (auto _ : state) {
		benchmark::DoNotOptimize(insert_ints<M>(ints));
	}
	state.SetItemsProcessed(state.iterations() * INT_KEY_COUNT);
}

template <class M>
void lookup_int_bench(benchmark::State &state) {
	const std::vector<int> &ints = keys().ints;
	M m;
	for (int i = 0; i < INT_KEY_COUNT; i++) {
		put(m, ints[i], i);
	}
	for (auto _ : state) {
		benchmark::DoNotOptimize(lookup_ints(m, ints));
	}
	state.SetItemsProcessed(state.iterations() * INT_KEY_COUNT);
}

void BM_HashMapInsertInt_Quarn(benchmark::State &state) {
	insert_int_bench<HashMap<int, int>>(state);
}
BENCHMARK(BM_HashMapInsertInt_Quarn);

void BM_HashMapInsertInt_StdUnorderedMap(benchmark::State &state) {
	insert_int_bench<std::unordered_map<int, int>>(state);
}
BENCHMARK(BM_HashMapInsertInt_StdUnorderedMap);

void BM_HashMapInsertInt_AbslFlatHashMap(benchmark::State &state) {
	insert_int_bench<absl::flat_hash_map<int, int>>(state);
}
BENCHMARK(BM_HashMapInsertInt_AbslFlatHashMap);

void BM_HashMapLookupInt_Quarn(benchmark::State &state) {
	lookup_int_bench<HashMap<int, int>>(state);
}
BENCHMARK(BM_HashMapLookupInt_Quarn);

void BM_HashMapLookupInt_StdUnorderedMap(benchmark::State &state) {
	lookup_int_bench<std::unordered_map<int, int>>(state);
}
BENCHMARK(BM_HashMapLookupInt_StdUnorderedMap);

void BM_HashMapLookupInt_AbslFlatHashMap(benchmark::State &state) {
	lookup_int_bench<absl::flat_hash_map<int, int>>(state);
}
BENCHMARK(BM_HashMapLookupInt_AbslFlatHashMap);

// --- 10k text keys: insertion ---

void BM_HashMapInsertString_Quarn(benchmark::State &state) {
	const std::vector<String> &texts = keys().texts;
	for (auto _ : state) {
		HashMap<String, int> m;
		for (int i = 0; i < STRING_KEY_COUNT; i++) {
			m.set(texts[i], i);
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapInsertString_Quarn);

void BM_HashMapInsertString_StdUnorderedMap(benchmark::State &state) {
	const std::vector<std::string> &texts = keys().std_texts;
	for (auto _ : state) {
		std::unordered_map<std::string, int> m;
		for (int i = 0; i < STRING_KEY_COUNT; i++) {
			m[texts[i]] = i;
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapInsertString_StdUnorderedMap);

void BM_HashMapInsertString_AbslFlatHashMap(benchmark::State &state) {
	const std::vector<std::string> &texts = keys().std_texts;
	for (auto _ : state) {
		absl::flat_hash_map<std::string, int> m;
		for (int i = 0; i < STRING_KEY_COUNT; i++) {
			m[texts[i]] = i;
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapInsertString_AbslFlatHashMap);

// --- 10k text keys: lookup of every key ---

void BM_HashMapLookupString_Quarn(benchmark::State &state) {
	const std::vector<String> &texts = keys().texts;
	HashMap<String, int> m;
	for (int i = 0; i < STRING_KEY_COUNT; i++) {
		m.set(texts[i], i);
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const String &k : texts) {
			sum += *m.getptr(k);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapLookupString_Quarn);

void BM_HashMapLookupString_StdUnorderedMap(benchmark::State &state) {
	const std::vector<std::string> &texts = keys().std_texts;
	std::unordered_map<std::string, int> m;
	for (int i = 0; i < STRING_KEY_COUNT; i++) {
		m[texts[i]] = i;
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const std::string &k : texts) {
			sum += m.find(k)->second;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapLookupString_StdUnorderedMap);

void BM_HashMapLookupString_AbslFlatHashMap(benchmark::State &state) {
	const std::vector<std::string> &texts = keys().std_texts;
	absl::flat_hash_map<std::string, int> m;
	for (int i = 0; i < STRING_KEY_COUNT; i++) {
		m[texts[i]] = i;
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const std::string &k : texts) {
			sum += m.find(k)->second;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapLookupString_AbslFlatHashMap);

// --- 10k StringName keys: insertion and lookup ---

const void *name_id(const StringName &p_name) {
	return p_name.data_unique_pointer();
}

void BM_HashMapInsertStringName_Quarn(benchmark::State &state) {
	const std::vector<StringName> &names = keys().names;
	for (auto _ : state) {
		HashMap<StringName, int> m;
		for (int i = 0; i < STRING_KEY_COUNT; i++) {
			m.set(names[i], i);
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapInsertStringName_Quarn);

void BM_HashMapInsertStringName_AbslFlatHashMap(benchmark::State &state) {
	const std::vector<StringName> &names = keys().names;
	for (auto _ : state) {
		absl::flat_hash_map<const void *, int> m;
		for (int i = 0; i < STRING_KEY_COUNT; i++) {
			m[name_id(names[i])] = i;
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapInsertStringName_AbslFlatHashMap);

void BM_HashMapLookupStringName_Quarn(benchmark::State &state) {
	const std::vector<StringName> &names = keys().names;
	HashMap<StringName, int> m;
	for (int i = 0; i < STRING_KEY_COUNT; i++) {
		m.set(names[i], i);
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const StringName &k : names) {
			sum += *m.getptr(k);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapLookupStringName_Quarn);

void BM_HashMapLookupStringName_AbslFlatHashMap(benchmark::State &state) {
	const std::vector<StringName> &names = keys().names;
	absl::flat_hash_map<const void *, int> m;
	for (int i = 0; i < STRING_KEY_COUNT; i++) {
		m[name_id(names[i])] = i;
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const StringName &k : names) {
			sum += m.find(name_id(k))->second;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * STRING_KEY_COUNT);
}
BENCHMARK(BM_HashMapLookupStringName_AbslFlatHashMap);

// --- 100k int keys: fill, then erase every key (both timed) ---

void BM_HashMapFillEraseInt_Quarn(benchmark::State &state) {
	const std::vector<int> &ints = keys().ints;
	for (auto _ : state) {
		HashMap<int, int> m;
		for (int i = 0; i < INT_KEY_COUNT; i++) {
			m.set(ints[i], i);
		}
		for (int i = 0; i < INT_KEY_COUNT; i++) {
			m.erase(ints[i]);
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * INT_KEY_COUNT);
}
BENCHMARK(BM_HashMapFillEraseInt_Quarn);

// The peers' fill and erase: the same code for both.
template <class M>
void fill_erase_peer(benchmark::State &state) {
	const std::vector<int> &ints = keys().ints;
	for (auto _ : state) {
		M m;
		for (int i = 0; i < INT_KEY_COUNT; i++) {
			m[ints[i]] = i;
		}
		for (int i = 0; i < INT_KEY_COUNT; i++) {
			m.erase(ints[i]);
		}
		benchmark::DoNotOptimize(m.size());
	}
	state.SetItemsProcessed(state.iterations() * INT_KEY_COUNT);
}

void BM_HashMapFillEraseInt_StdUnorderedMap(benchmark::State &state) {
	fill_erase_peer<std::unordered_map<int, int>>(state);
}
BENCHMARK(BM_HashMapFillEraseInt_StdUnorderedMap);

void BM_HashMapFillEraseInt_AbslFlatHashMap(benchmark::State &state) {
	fill_erase_peer<absl::flat_hash_map<int, int>>(state);
}
BENCHMARK(BM_HashMapFillEraseInt_AbslFlatHashMap);

// --- 100k int keys: walking every entry ---

void BM_HashMapIterateInt_Quarn(benchmark::State &state) {
	const std::vector<int> &ints = keys().ints;
	HashMap<int, int> m;
	for (int i = 0; i < INT_KEY_COUNT; i++) {
		m.set(ints[i], i);
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const int *k = m.next(nullptr); k; k = m.next(k)) {
			sum += *k;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * INT_KEY_COUNT);
}
BENCHMARK(BM_HashMapIterateInt_Quarn);

template <class M>
void iterate_peer(benchmark::State &state) {
	const std::vector<int> &ints = keys().ints;
	M m;
	for (int i = 0; i < INT_KEY_COUNT; i++) {
		m[ints[i]] = i;
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const auto &e : m) {
			sum += e.first;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * INT_KEY_COUNT);
}

void BM_HashMapIterateInt_StdUnorderedMap(benchmark::State &state) {
	iterate_peer<std::unordered_map<int, int>>(state);
}
BENCHMARK(BM_HashMapIterateInt_StdUnorderedMap);

void BM_HashMapIterateInt_AbslFlatHashMap(benchmark::State &state) {
	iterate_peer<absl::flat_hash_map<int, int>>(state);
}
BENCHMARK(BM_HashMapIterateInt_AbslFlatHashMap);

} // namespace
