#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/list.h"
#include "core/os/memory.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// --- Helpers ---------------------------------------------------------------

// A fatal check stops the process before a test can look at it, so the death
// test's child writes what the error handlers received to stderr.
struct FatalEcho {
	ErrorHandlerList handler;
	static void _echo(void *, const char *p_function, const char *p_file, int, const char *p_error, const char *p_message, ErrorHandlerType) {
		fprintf(stderr, "<%s|%s|%s|%s>\n", p_function, p_file, p_error, p_message);
	}
	FatalEcho() {
		handler.errfunc = _echo;
		add_error_handler(&handler);
	}
	~FatalEcho() { remove_error_handler(&handler); }
};

// Escapes a literal for the death-test regex.
std::string literal(const std::string &p_text) {
	std::string out;
	for (char c : p_text) {
		if (strchr(".[]{}()\\*+?^$|", c)) {
			out += '\\';
		}
		out += c;
	}
	return out;
}

std::string echoed(const char *p_function, const char *p_file, const char *p_error, const char *p_message) {
	return literal(std::string("<") + p_function + "|" + p_file + "|" + p_error + "|" + p_message + ">");
}

template <class K, class V, class H, class C>
std::vector<K> walk(const HashMap<K, V, H, C> &p_map) {
	std::vector<K> out;
	for (const K *k = p_map.next(nullptr); k; k = p_map.next(k)) {
		out.push_back(*k);
	}
	return out;
}

// The bucket count as seen from outside: with integer keys (hash = key) the
// walk is in bucket order, so the bucket index key & (B - 1) never falls
// along it. From the 8-bucket minimum up, the first such power of two is the
// table size when the keys are dense enough to fill its upper half.
int observed_buckets(const HashMap<int, int> &p_map) {
	std::vector<int> keys = walk(p_map);
	for (int b = 8; b <= (1 << 20); b <<= 1) {
		bool ordered = true;
		for (size_t i = 1; i < keys.size() && ordered; i++) {
			ordered = (uint32_t(keys[i - 1]) & (b - 1)) <= (uint32_t(keys[i]) & (b - 1));
		}
		if (ordered) {
			return b;
		}
	}
	return -1;
}

// An independent model of the chained table (newest first in each chain,
// grow above 8 per bucket, shrink below 4, rehash moving chain heads) that
// predicts the exact walk order of HashMap<int, int>.
struct BucketModel {
	std::vector<std::vector<uint32_t>> chains;
	uint64_t count = 0;
	int power = 0;

	void insert(uint32_t p_hash) {
		if (power == 0) {
			power = 3;
			chains.assign(8, {});
		}
		std::vector<uint32_t> &chain = chains[p_hash & ((1u << power) - 1)];
		chain.insert(chain.begin(), p_hash);
		count++;
		check();
	}

	void erase(uint32_t p_hash) {
		std::vector<uint32_t> &chain = chains[p_hash & ((1u << power) - 1)];
		for (size_t i = 0; i < chain.size(); i++) {
			if (chain[i] == p_hash) {
				chain.erase(chain.begin() + i);
				break;
			}
		}
		count--;
		if (count == 0) {
			power = 0;
			chains.clear();
		} else {
			check();
		}
	}

	void check() {
		int target = power;
		while (count > (uint64_t(8) << target)) {
			target++;
		}
		if (target == power) {
			while (target > 3 && count < (uint64_t(8) << (target - 1))) {
				target--;
			}
		}
		if (target == power) {
			return;
		}
		std::vector<std::vector<uint32_t>> moved(size_t(1) << target);
		for (std::vector<uint32_t> &chain : chains) {
			for (uint32_t h : chain) {
				std::vector<uint32_t> &dst = moved[h & ((1u << target) - 1)];
				dst.insert(dst.begin(), h);
			}
		}
		chains.swap(moved);
		power = target;
	}

	std::vector<int> order() const {
		std::vector<int> out;
		for (const std::vector<uint32_t> &chain : chains) {
			for (uint32_t h : chain) {
				out.push_back(int(h));
			}
		}
		return out;
	}
};

// Counts live copies, to catch leaks and double destruction.
struct Live {
	static int alive;
	int v = 0;
	Live() { alive++; }
	Live(int p_v)
	    : v(p_v) { alive++; }
	Live(const Live &p_o)
	    : v(p_o.v) { alive++; }
	Live &operator=(const Live &p_o) {
		v = p_o.v;
		return *this;
	}
	~Live() { alive--; }
	bool operator==(const Live &p_o) const { return v == p_o.v; }
};
int Live::alive = 0;

struct LiveHasher {
	static uint32_t hash(const Live &p_l) { return uint32_t(p_l.v); }
};

// Hashes every key to 0: all keys share one chain.
struct ZeroHasher {
	static uint32_t hash(int) { return 0; }
};

// Hashes every key to all ones: every key sits in the last bucket, whose run
// reaches past the end of the index's home area.
struct LastBucketHasher {
	static uint32_t hash(int) { return 0xFFFFFFFFu; }
};

// Counts how often keys are compared.
struct CountingComparator {
	static int calls;
	static bool compare(const int &p_a, const int &p_b) {
		calls++;
		return p_a == p_b;
	}
};
int CountingComparator::calls = 0;

} // namespace

// --- Hash helpers ------------------------------------------------------------

TEST(HashFuncs, Djb2Values) {
	EXPECT_EQ(hash_djb2(""), 5381u);
	EXPECT_EQ(hash_djb2("a"), 5381u * 33 + 97);
	EXPECT_EQ(hash_djb2("hello"), 261238937u); // 210714636441 modulo 2^32
	// Bytes are unsigned, as in String's hash of the same Latin-1 text.
	EXPECT_EQ(hash_djb2("caf\xE9"), String("caf\xE9").hash());
	EXPECT_EQ(hash_djb2("caf\xE9"), String::hash("caf\xE9"));
	EXPECT_EQ(hash_djb2("caf\xE9"), hash_djb2_buffer((const uint8_t *)"caf\xE9", 4));
	EXPECT_EQ(hash_djb2_buffer((const uint8_t *)"", 0, 77), 77u);

	EXPECT_EQ(hash_djb2_one_32(7), 177580u);
	EXPECT_EQ(hash_djb2_one_32(0, 0xFFFFFFFFu), 0xFFFFFFFFu * 33u);
	EXPECT_EQ(hash_djb2_one_64(0), 177573ull);
	EXPECT_EQ(hash_djb2_one_64(1, ~0ull), ~0ull - 31); // (2^64 - 1) * 33 + 1 wraps
	// 5381 * 33 + 1 + (-1 sign-extended) as the 64-bit API hash mixes it.
	EXPECT_EQ(hash_djb2_one_64((uint64_t)(int64_t)-1, hash_djb2_one_64(1)), (177574ull * 33) - 1);
}

TEST(HashFuncs, FloatStepZeroAndNaNRules) {
	// Fixed results of the float step over the 64-bit integer mix.
	EXPECT_EQ(hash_djb2_one_float(0.0), 720197712u);
	EXPECT_EQ(hash_djb2_one_float(-0.0), 720197712u);
	EXPECT_EQ(hash_djb2_one_float(1.0), 3895462170u);
	EXPECT_EQ(hash_djb2_one_float(1.0f), 3895462170u); // a float is widened first
	EXPECT_EQ(hash_djb2_one_float(0.0, hash_djb2_one_float(0.0)), 3011708155u);
	EXPECT_EQ(hash_one_uint64(0), 720197712u - 177573u);

	uint64_t payload_bits = 0x7FF0000000001234ULL;
	double payload_nan;
	memcpy(&payload_nan, &payload_bits, sizeof(payload_nan));
	for (double nan : { double(NAN), -double(NAN), payload_nan }) {
		EXPECT_EQ(hash_djb2_one_float(nan), 891729828u);
	}
	EXPECT_EQ(hash_djb2_one_float(std::nanf("7")), 891729828u);
}

TEST(HashFuncs, DefaultHasherByKeyType) {
	int probe = 0;
	const int *ptr = &probe;
	EXPECT_EQ(HashMapHasherDefault::hash(5), 5u);
	EXPECT_EQ(HashMapHasherDefault::hash(-1), 4294967295u);
	EXPECT_EQ(HashMapHasherDefault::hash(uint32_t(0xDEADBEEF)), 0xDEADBEEFu);
	EXPECT_EQ(HashMapHasherDefault::hash(int16_t(-2)), 0xFFFFFFFEu);
	EXPECT_EQ(HashMapHasherDefault::hash(uint8_t(200)), 200u);
	EXPECT_EQ(HashMapHasherDefault::hash(CharType(0x10FFFF)), 0x10FFFFu);
	EXPECT_EQ(HashMapHasherDefault::hash(uint64_t(0)), 720020139u);
	EXPECT_EQ(HashMapHasherDefault::hash(int64_t(1) << 40), hash_one_uint64(uint64_t(1) << 40));
	EXPECT_EQ(HashMapHasherDefault::hash((long long)-3), hash_one_uint64(uint64_t(-3)));
	EXPECT_EQ(HashMapHasherDefault::hash(ptr), hash_one_uint64((uint64_t)(uintptr_t)ptr));
	EXPECT_EQ(HashMapHasherDefault::hash(1.0), 3895462170u);
	EXPECT_EQ(HashMapHasherDefault::hash(-0.0f), 720197712u);
	EXPECT_EQ(HashMapHasherDefault::hash(String("hello")), 261238937u);
	EXPECT_EQ(HashMapHasherDefault::hash("hello"), 261238937u);
}

TEST(HashMap, StringNameKeysHashByRecord) {
	const StringName a("hash_map_name_a");
	EXPECT_EQ(HashMapHasherDefault::hash(a), a.hash());
	EXPECT_EQ(HashMapHasherDefault::hash(StringName()), 0u);
	HashMap<StringName, int> m;
	m.set(a, 1);
	m.set(StringName("hash_map_name_b"), 2);
	m.set(StringName(), 3);                             // the empty name is an ordinary key
	EXPECT_EQ(m.get(StringName("hash_map_name_a")), 1); // same record
	EXPECT_EQ(m.get(StringName("hash_map_name_b")), 2);
	EXPECT_EQ(m.get(StringName()), 3);
	EXPECT_EQ(m.size(), 3);
}

TEST(HashFuncs, DefaultComparatorRealsAndTexts) {
	EXPECT_TRUE(HashMapComparatorDefault<double>::compare(NAN, NAN));
	EXPECT_TRUE(HashMapComparatorDefault<double>::compare(0.0, -0.0));
	EXPECT_FALSE(HashMapComparatorDefault<double>::compare(NAN, 0.0));
	EXPECT_FALSE(HashMapComparatorDefault<double>::compare(1.0, 2.0));
	EXPECT_TRUE(HashMapComparatorDefault<float>::compare(NAN, -NAN));
	EXPECT_FALSE(HashMapComparatorDefault<float>::compare(1.0f, NAN));
	EXPECT_TRUE(HashMapComparatorDefault<int>::compare(3, 3));
	EXPECT_FALSE(HashMapComparatorDefault<String>::compare(String("a"), String("b")));

	char a[] = "key";
	char b[] = "key";
	EXPECT_TRUE(HashMapComparatorDefault<const char *>::compare(a, b));
	EXPECT_FALSE(HashMapComparatorDefault<const char *>::compare(a, "kex"));
}

// --- HashMap ------------------------------------------------------------------

TEST(HashMap, SetGetEraseAndOperatorIndex) {
	HashMap<String, int> m;
	EXPECT_TRUE(m.empty());
	EXPECT_EQ(m.getptr("a"), nullptr);
	EXPECT_FALSE(m.has("a"));
	EXPECT_FALSE(m.erase("a"));

	HashMap<String, int>::Element *e = m.set("a", 1);
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(e->key(), "a");
	EXPECT_EQ(e->value(), 1);
	EXPECT_EQ(m.set("a", 2), e); // overwrite keeps the element
	EXPECT_EQ(m.get("a"), 2);
	EXPECT_EQ(m.size(), 1);

	EXPECT_EQ(m["b"], 0); // new key, default data
	m["b"] += 5;
	EXPECT_EQ(*m.getptr("b"), 5);
	EXPECT_EQ(m.size(), 2);
	const HashMap<String, int> &cm = m;
	EXPECT_EQ(cm.get("b"), 5);
	ASSERT_NE(cm.find("b"), nullptr);
	EXPECT_EQ(cm.find("b")->key, "b");
	EXPECT_EQ(cm.find("b")->data, 5);
	EXPECT_EQ(cm.find("c"), nullptr);

	EXPECT_TRUE(m.erase("a"));
	EXPECT_FALSE(m.erase("a"));
	EXPECT_FALSE(m.has("a"));
	EXPECT_TRUE(m.has("b"));
	EXPECT_EQ(m.size(), 1);
	m.clear();
	EXPECT_TRUE(m.empty());
	EXPECT_EQ(m.next(nullptr), nullptr);
	EXPECT_EQ(m.set(HashMap<String, int>::Pair("p", 9))->value(), 9);
}

TEST(HashMap, TableLifecycleOwnsNoMemoryWhenEmpty) {
	const uint64_t count0 = Memory::get_alloc_count();
	const uint64_t usage0 = Memory::get_mem_usage();
	{
		HashMap<int, int> m;
		EXPECT_EQ(Memory::get_alloc_count(), count0); // no array yet
		m.set(1, 10);
		const uint64_t with_one = Memory::get_alloc_count();
		EXPECT_GT(with_one, count0); // the index and the first elements' chunk
		m.set(2, 20);
		EXPECT_EQ(Memory::get_alloc_count(), with_one); // no allocation per element
		EXPECT_TRUE(m.erase(1));
		EXPECT_TRUE(m.erase(2));
		// The last erase frees the array too.
		EXPECT_EQ(Memory::get_alloc_count(), count0);
		EXPECT_EQ(Memory::get_mem_usage(), usage0);
		EXPECT_EQ(m.next(nullptr), nullptr);

		for (int i = 0; i < 500; i++) {
			m[i] = i;
		}
		m.clear();
		EXPECT_EQ(Memory::get_mem_usage(), usage0);
		for (int i = 0; i < 500; i++) {
			m[i] = i;
		}
	}
	// Destruction clears.
	EXPECT_EQ(Memory::get_alloc_count(), count0);
	EXPECT_EQ(Memory::get_mem_usage(), usage0);
}

TEST(HashMap, IterationIsByBucketNewestFirst) {
	HashMap<int, int> m;
	// 8 buckets: 1, 9, 17 share bucket 1; 0 and 8 share bucket 0.
	for (int k : { 1, 9, 17, 0, 8 }) {
		m.set(k, k * 10);
	}
	const std::vector<int> expected = { 8, 0, 17, 9, 1 };
	EXPECT_EQ(walk(m), expected);
	for (int k : expected) {
		EXPECT_EQ(m.get(k), k * 10); // keys of one bucket are all found
	}

	List<int> keys;
	keys.push_back(-1);
	m.get_key_list(&keys);
	std::vector<int> listed;
	for (const List<int>::Element *e = keys.front(); e; e = e->next()) {
		listed.push_back(e->get());
	}
	EXPECT_EQ(listed, std::vector<int>({ -1, 8, 0, 17, 9, 1 })); // appended

	std::vector<const HashMap<int, int>::Pair *> pairs(m.size());
	ASSERT_EQ(m.get_key_value_ptr_array(pairs.data()), 5);
	for (size_t i = 0; i < expected.size(); i++) {
		EXPECT_EQ(pairs[i]->key, expected[i]);
		EXPECT_EQ(pairs[i]->data, expected[i] * 10);
	}
	HashMap<int, int> empty;
	EXPECT_EQ(empty.get_key_value_ptr_array(pairs.data()), 0);
}

TEST(HashMap, GrowthAndShrinkThresholds) {
	HashMap<int, int> m;
	BucketModel model;
	auto add = [&](int k) {
		m.set(k, k);
		model.insert(uint32_t(k));
	};
	auto remove = [&](int k) {
		ASSERT_TRUE(m.erase(k));
		model.erase(uint32_t(k));
	};

	add(0);
	EXPECT_EQ(observed_buckets(m), 8);
	for (int i = 1; i < 64; i++) {
		add(i);
	}
	EXPECT_EQ(observed_buckets(m), 8); // 64 elements keep 8 buckets
	EXPECT_EQ(walk(m), model.order());
	add(64);
	EXPECT_EQ(observed_buckets(m), 16); // the 65th rehashes
	EXPECT_EQ(walk(m), model.order());  // exact chain order after the move

	remove(64);
	EXPECT_EQ(observed_buckets(m), 16); // down to 64 keeps 16
	remove(63);
	EXPECT_EQ(observed_buckets(m), 8); // down to 63 goes back to 8
	EXPECT_EQ(walk(m), model.order());

	for (int i = 63; i < 300; i++) {
		add(i);
	}
	EXPECT_EQ(observed_buckets(m), 64); // 300 elements occupy 64 buckets
	EXPECT_EQ(walk(m), model.order());

	// Shrinking never goes below 8 buckets.
	for (int i = 299; i >= 1; i--) {
		remove(i);
	}
	EXPECT_EQ(walk(m), std::vector<int>({ 0 }));
	EXPECT_EQ(m.size(), 1);
}

TEST(HashMap, ElementsNeverMoveOnRehash) {
	HashMap<int, Live, HashMapHasherDefault, HashMapComparatorDefault<int>> m;
	Live *first = &m[7];
	first->v = 77;
	const int *first_key = m.next(nullptr);
	for (int i = 100; i < 2100; i++) {
		m[i] = Live(i);
	}
	EXPECT_EQ(m.getptr(7), first);
	EXPECT_EQ(first->v, 77);
	for (int i = 100; i < 2090; i++) {
		m.erase(i); // shrinks through every size back to 8 buckets
	}
	EXPECT_EQ(m.getptr(7), first);
	EXPECT_EQ(*first_key, 7);
}

TEST(HashMap, ComparesHashesBeforeKeys) {
	HashMap<int, int, HashMapHasherDefault, CountingComparator> m;
	m.set(1, 1);
	m.set(9, 9); // same bucket, other hash, ahead of 1 in the chain
	CountingComparator::calls = 0;
	EXPECT_EQ(m.get(1), 1);
	EXPECT_EQ(CountingComparator::calls, 1);
	EXPECT_FALSE(m.has(17)); // bucket 1 again, no hash matches
	EXPECT_EQ(CountingComparator::calls, 1);

	// With one shared hash the comparator tells the keys apart.
	HashMap<int, int, ZeroHasher> z;
	for (int i = 0; i < 100; i++) {
		z.set(i, -i);
	}
	for (int i = 0; i < 100; i++) {
		EXPECT_EQ(z.get(i), -i);
	}
	// One chain, newest first; the rehash at the 65th key moved the chain
	// head by head, which reversed the 65 keys it held.
	std::vector<int> expected;
	for (int i = 99; i >= 65; i--) {
		expected.push_back(i);
	}
	for (int i = 0; i <= 64; i++) {
		expected.push_back(i);
	}
	EXPECT_EQ(walk(z), expected);
}

TEST(HashMap, WalkMatchesChainedModelAtEveryCount) {
	// Dense keys, keys that pile into bucket 0 of the small tables, and keys
	// that pile into the last buckets (their runs reach the spare slots).
	std::vector<std::vector<int>> key_sets(3);
	for (int i = 0; i < 600; i++) {
		key_sets[0].push_back(i);
		key_sets[1].push_back(i * 8);
		key_sets[2].push_back(int(0x7FFFFFFF - i * 8));
	}
	for (const std::vector<int> &keys : key_sets) {
		HashMap<int, int> m;
		BucketModel model;
		for (size_t i = 0; i < keys.size(); i++) {
			ASSERT_NE(m.set(keys[i], int(i)), nullptr);
			model.insert(uint32_t(keys[i]));
			ASSERT_EQ(walk(m), model.order()) << "after inserting " << i + 1;
		}
		for (size_t i = 0; i < keys.size(); i++) {
			ASSERT_EQ(m.get(keys[i]), int(i));
		}
		// Erase in a scattered order, down through every shrink.
		for (size_t step = 0; step < keys.size(); step++) {
			const int k = keys[(step * 7) % keys.size()];
			ASSERT_TRUE(m.erase(k));
			ASSERT_FALSE(m.has(k));
			model.erase(uint32_t(k));
			ASSERT_EQ(walk(m), model.order()) << "after erasing " << step + 1;
		}
		EXPECT_TRUE(m.empty());
		EXPECT_EQ(m.next(nullptr), nullptr);
	}
}

TEST(HashMap, OneBucketForEveryKey) {
	// One chain of 600 keys, newest first, reversed by every rehash (at the
	// 65th, 129th, 257th and 513th key).
	HashMap<int, int, LastBucketHasher> m;
	std::vector<int> chain;
	for (int i = 0; i < 600; i++) {
		m.set(i, -i);
		chain.insert(chain.begin(), i);
		if (i + 1 == 65 || i + 1 == 129 || i + 1 == 257 || i + 1 == 513) {
			std::reverse(chain.begin(), chain.end());
		}
	}
	EXPECT_EQ(walk(m), chain);
	for (int i = 0; i < 600; i++) {
		ASSERT_EQ(m.get(i), -i);
	}
	EXPECT_FALSE(m.has(600));
	for (int i = 0; i < 600; i += 2) {
		ASSERT_TRUE(m.erase(i));
	}
	for (int i = 0; i < 600; i++) {
		ASSERT_EQ(m.has(i), i % 2 == 1);
	}
	EXPECT_EQ(m.size(), 300);
}

TEST(HashMap, PointersSurviveErasureAndReuse) {
	HashMap<int, Live, HashMapHasherDefault, HashMapComparatorDefault<int>> m;
	std::vector<Live *> data;
	std::vector<const int *> keys;
	for (int i = 0; i < 200; i++) {
		data.push_back(&m[i]);
		data.back()->v = i;
	}
	for (const int *k = m.next(nullptr); k; k = m.next(k)) {
		keys.push_back(k);
	}
	for (int i = 0; i < 200; i += 2) {
		m.erase(i);
	}
	// New keys take the freed places; the others stay where they were.
	for (int i = 1000; i < 1300; i++) {
		m[i] = Live(i);
	}
	for (int i = 1; i < 200; i += 2) {
		ASSERT_EQ(m.getptr(i), data[i]);
		ASSERT_EQ(data[i]->v, i);
	}
	for (const int *k : keys) {
		if (*k % 2 == 1 && *k < 200) {
			ASSERT_EQ(m.getptr(*k), data[*k]);
		}
	}
	for (int i = 1000; i < 1300; i++) {
		ASSERT_EQ(m.get(i).v, i);
	}
}

TEST(HashMap, CopyOfAMapWithHolesIsIndependent) {
	Live::alive = 0;
	{
		HashMap<int, Live, HashMapHasherDefault, HashMapComparatorDefault<int>> a;
		for (int i = 0; i < 300; i++) {
			a[i] = Live(i);
		}
		for (int i = 0; i < 300; i += 3) {
			a.erase(i);
		}
		HashMap<int, Live, HashMapHasherDefault, HashMapComparatorDefault<int>> b(a);
		EXPECT_EQ(walk(a), walk(b));
		// Each map reuses its own freed places.
		for (int i = 300; i < 400; i++) {
			b[i] = Live(-i);
		}
		for (int i = 1; i < 300; i += 3) {
			a.erase(i);
		}
		EXPECT_EQ(a.size(), 100);
		EXPECT_EQ(b.size(), 300);
		for (int i = 0; i < 300; i++) {
			ASSERT_EQ(a.has(i), i % 3 == 2);
			ASSERT_EQ(b.has(i), i % 3 != 0);
			if (b.has(i)) {
				ASSERT_EQ(b.get(i).v, i);
			}
		}
		for (int i = 300; i < 400; i++) {
			ASSERT_FALSE(a.has(i));
			ASSERT_EQ(b.get(i).v, -i);
		}
	}
	EXPECT_EQ(Live::alive, 0);
}

TEST(HashMap, KeyTypes) {
	HashMap<double, int> reals;
	reals.set(NAN, 1);
	EXPECT_TRUE(reals.has(NAN)); // a NaN key is found again
	EXPECT_TRUE(reals.has(-double(NAN)));
	reals.set(0.0, 2);
	reals.set(-0.0, 3); // the same key as 0.0
	EXPECT_EQ(reals.size(), 2);
	EXPECT_EQ(reals.get(0.0), 3);

	HashMap<const char *, int> texts;
	char a[] = "name";
	char b[] = "name";
	texts.set(a, 1);
	texts.set(b, 2);
	EXPECT_EQ(texts.size(), 1); // keyed by content
	EXPECT_EQ(texts.get("name"), 2);

	// 64-bit ids that differ only above bit 31 are distinct keys.
	HashMap<uint64_t, int> ids;
	ids.set(1, 1);
	ids.set((uint64_t(1) << 32) | 1, 2);
	EXPECT_EQ(ids.get(1), 1);
	EXPECT_EQ(ids.get((uint64_t(1) << 32) | 1), 2);

	int x = 0, y = 0;
	HashMap<int *, int> ptrs;
	ptrs[&x] = 1;
	ptrs[&y] = 2;
	EXPECT_EQ(ptrs.get(&x), 1);
	EXPECT_EQ(ptrs.get(&y), 2);
}

TEST(HashMap, CopiesAreDeepAndIterateAlike) {
	Live::alive = 0;
	{
		HashMap<Live, Live, LiveHasher> a;
		for (int i = 0; i < 100; i++) {
			a.set(Live(i * 3), Live(i));
		}
		HashMap<Live, Live, LiveHasher> b(a);
		EXPECT_EQ(walk(b).size(), 100u);
		std::vector<int> wa, wb;
		for (const Live &k : walk(a)) {
			wa.push_back(k.v);
		}
		for (const Live &k : walk(b)) {
			wb.push_back(k.v);
		}
		EXPECT_EQ(wa, wb);

		b.set(Live(3), Live(-1));
		b.erase(Live(6));
		EXPECT_EQ(a.get(Live(3)).v, 1);
		EXPECT_TRUE(a.has(Live(6)));

		HashMap<Live, Live, LiveHasher> c;
		c.set(Live(1000), Live(1));
		c = b; // replaces what c held
		EXPECT_FALSE(c.has(Live(1000)));
		EXPECT_EQ(c.size(), 99);
		c = *&c; // self-assignment keeps everything
		EXPECT_EQ(c.size(), 99);
		EXPECT_EQ(c.get(Live(3)).v, -1);
		c = HashMap<Live, Live, LiveHasher>();
		EXPECT_TRUE(c.empty());
	}
	EXPECT_EQ(Live::alive, 0); // every key and data destroyed exactly once
}

TEST(HashMap, NextWithUnknownKeyReportsAndEnds) {
	TestOS os;
	HashMap<int, int> m;
	ErrorCapture cap;
	int missing = 5;
	EXPECT_EQ(m.next(&missing), nullptr); // tableless map
	m.set(1, 1);
	m.set(2, 2);
	EXPECT_EQ(m.next(&missing), nullptr);
	ASSERT_EQ(cap.count(), 2u);
	for (const ErrorRecord &r : cap.records) {
		EXPECT_EQ(r.function, "next");
		EXPECT_EQ(r.file, "./core/hash_map.h");
		EXPECT_EQ(r.error, "Condition \"!e\" is true. Returned: nullptr");
		EXPECT_EQ(r.message, "Invalid key supplied.");
		EXPECT_EQ(r.type, ERR_HANDLER_ERROR);
	}
}

TEST(HashMap, EraseWhileWalking) {
	HashMap<int, int> m;
	for (int i = 0; i < 200; i++) {
		m.set(i, i);
	}

	// Collect the keys first, then erase: every odd key goes, through
	// several shrinks.
	List<int> keys;
	m.get_key_list(&keys);
	for (const List<int>::Element *e = keys.front(); e; e = e->next()) {
		if (e->get() % 2) {
			m.erase(e->get());
		}
	}
	EXPECT_EQ(m.size(), 100);
	for (const int &k : walk(m)) {
		EXPECT_EQ(k % 2, 0);
	}

	// Erasing the first key until none is left empties the map; the key
	// handed to erase is the map's own copy.
	int erased = 0;
	while (const int *k = m.next(nullptr)) {
		ASSERT_TRUE(m.erase(*k));
		erased++;
	}
	EXPECT_EQ(erased, 100);
	EXPECT_TRUE(m.empty());

	// Stepping from a key that was just erased is refused.
	m.set(1, 1);
	m.set(2, 2);
	int gone = 1;
	m.erase(gone);
	TestOS os;
	ErrorCapture cap;
	EXPECT_EQ(m.next(&gone), nullptr);
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().message, "Invalid key supplied.");
}

TEST(HashMap, RandomOpsMatchUnorderedMap) {
	std::mt19937 rng(20240611);
	HashMap<int, int> m;
	std::unordered_map<int, int> ref;
	BucketModel model;

	auto check_all = [&]() {
		ASSERT_EQ(m.size(), (int)ref.size());
		std::vector<int> order = walk(m);
		ASSERT_EQ(order, model.order());
		for (int k : order) {
			ASSERT_EQ(ref.count(k), 1u);
			ASSERT_EQ(m.get(k), ref[k]);
		}
	};

	for (int op = 0; op < 100000; op++) {
		// Phases with more inserts, then more erases, so that the table grows
		// and shrinks across many sizes; a few keys with high bits set.
		const bool filling = (op / 20000) % 2 == 0;
		int key = int(rng() % 3000);
		if (rng() % 16 == 0) {
			key = int(rng());
		}
		const int value = int(rng() % 1000);
		const uint32_t dice = rng() % 100;
		if (dice < (filling ? 45u : 20u)) {
			bool is_new = !ref.count(key);
			ASSERT_NE(m.set(key, value), nullptr);
			ref[key] = value;
			if (is_new) {
				model.insert(uint32_t(key));
			}
		} else if (dice < (filling ? 55u : 30u)) {
			bool is_new = !ref.count(key);
			m[key] += value;
			ref[key] += value;
			if (is_new) {
				model.insert(uint32_t(key));
			}
		} else if (dice < 80) {
			bool present = ref.erase(key) > 0;
			ASSERT_EQ(m.erase(key), present);
			if (present) {
				model.erase(uint32_t(key));
			}
		} else {
			auto it = ref.find(key);
			const int *p = m.getptr(key);
			ASSERT_EQ(p != nullptr, it != ref.end());
			ASSERT_EQ(m.has(key), it != ref.end());
			if (p) {
				ASSERT_EQ(*p, it->second);
			}
		}
		if (op % 2500 == 0) {
			check_all();
		}
	}
	check_all();
}

TEST(HashMapDeathTest, GetOfAbsentKeyIsFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	HashMap<int, int> m;
	m.set(1, 1);
	const HashMap<int, int> &cm = m;
	const std::string line = echoed("get", "./core/hash_map.h", "FATAL: Condition \"!res\" is true.", "Map key not found.");
	EXPECT_DEATH(
	    {
		    FatalEcho echo;
		    m.get(2);
	    },
	    line);
	EXPECT_DEATH(
	    {
		    FatalEcho echo;
		    cm.get(2);
	    },
	    line);
}
