#include "core/oa_hash_map.h"

#include "core/ustring.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

template <class K, class V>
std::vector<std::pair<K, V>> entries(const OAHashMap<K, V> &p_map) {
	std::vector<std::pair<K, V>> out;
	for (typename OAHashMap<K, V>::Iterator it = p_map.iter(); it.valid; it = p_map.next_iter(it)) {
		out.emplace_back(*it.key, *it.value);
	}
	return out;
}

// Counts live copies, to see that every stored key and value is destroyed
// exactly once through growth, removal, clearing, copying and destruction.
struct Counted {
	static int alive;
	int v = 0;
	Counted() { alive++; }
	Counted(int p_v)
	    : v(p_v) { alive++; }
	Counted(const Counted &p_o)
	    : v(p_o.v) { alive++; }
	Counted &operator=(const Counted &p_o) {
		v = p_o.v;
		return *this;
	}
	~Counted() { alive--; }
};
int Counted::alive = 0;

TEST(OAHashMap, GrowsAtNinetyPercentAndKeepsSlotOrder) {
	OAHashMap<int, int> m(10);
	EXPECT_EQ(m.get_capacity(), 10u);
	for (int i = 0; i < 9; i++) {
		m.set(i * 10 + i % 3, i); // Homes 0, 1, 2, 0, 1, 2, ...
	}
	// The 9th insertion found 8 + 1 > 9.0 false, so no growth yet.
	EXPECT_EQ(m.get_capacity(), 10u);
	EXPECT_EQ(m.get_num_elements(), 9u);
	m.set(100, 9);
	EXPECT_EQ(m.get_capacity(), 20u);

	// Key 0 hashes to 1 (0 marks empty), so it shares key 1's home slot;
	// the one inserted first keeps it.
	OAHashMap<int, int> z(8);
	z.set(1, 10);
	z.set(0, 20);
	z.set(9, 30); // Home 1 too.
	z.set(2, 40); // Home 2, pushed on by the Robin Hood walk.
	using E = std::pair<int, int>;
	EXPECT_EQ(entries(z), (std::vector<E>{ { 1, 10 }, { 0, 20 }, { 9, 30 }, { 2, 40 } }));
	int out = -1;
	EXPECT_TRUE(z.lookup(0, out));
	EXPECT_EQ(out, 20);
	EXPECT_TRUE(z.lookup(2, out));
	EXPECT_EQ(out, 40);
	EXPECT_FALSE(z.lookup(17, out));
	EXPECT_EQ(out, 40); // Untouched when absent.

	// Removing the head of the run shifts the others back by one.
	z.remove(1);
	EXPECT_EQ(entries(z), (std::vector<E>{ { 0, 20 }, { 9, 30 }, { 2, 40 } }));
	z.remove(1); // Absent: nothing happens.
	EXPECT_EQ(z.get_num_elements(), 3u);

	// reserve rebuilds with exactly the given size; a smaller one is refused.
	z.reserve(13);
	EXPECT_EQ(z.get_capacity(), 13u);
	EXPECT_TRUE(z.has(9));
	ErrorCapture errors;
	z.reserve(12);
	EXPECT_EQ(z.get_capacity(), 13u);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_new_capacity < capacity\" is true.");
}

TEST(OAHashMap, MatchesAStdMapUnderRandomEdits) {
	OAHashMap<int, int> m(4);
	std::map<int, int> ref;
	std::mt19937 rng(7);
	for (int i = 0; i < 20000; i++) {
		int k = int(rng() % 300) - 10;
		switch (rng() % 3) {
			case 0:
			case 1:
				m.set(k, i);
				ref[k] = i;
				break;
			default:
				m.remove(k);
				ref.erase(k);
				break;
		}
		if (i % 97 == 0) {
			ASSERT_EQ(m.get_num_elements(), ref.size());
			for (int q = -10; q < 290; q++) {
				int v = 0;
				bool found = m.lookup(q, v);
				std::map<int, int>::iterator it = ref.find(q);
				ASSERT_EQ(found, it != ref.end()) << q;
				if (found) {
					ASSERT_EQ(v, it->second);
				}
			}
		}
	}
	EXPECT_LE((double)m.get_num_elements(), 0.9 * m.get_capacity());
}

TEST(OAHashMap, DestroysEveryCopyOnce) {
	Counted::alive = 0;
	{
		OAHashMap<String, Counted> m(2);
		for (int i = 0; i < 40; i++) {
			m.set(itos(i), Counted(i));
		}
		m.set(itos(3), Counted(333)); // Replace.
		Counted c;
		ASSERT_TRUE(m.lookup("3", c));
		EXPECT_EQ(c.v, 333);
		m.remove("5");
		OAHashMap<String, Counted> copy(m);
		EXPECT_EQ(copy.get_num_elements(), 39u);
		ASSERT_TRUE(copy.lookup("39", c));
		EXPECT_EQ(c.v, 39);
		m.clear();
		EXPECT_EQ(m.get_num_elements(), 0u);
		EXPECT_FALSE(m.has("3"));
		EXPECT_EQ(Counted::alive, 39 + 1); // The copy's values and c.
		copy = m;
		EXPECT_EQ(Counted::alive, 1);
	}
	EXPECT_EQ(Counted::alive, 0);
}

} // namespace
