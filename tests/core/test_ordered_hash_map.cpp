#include "core/ordered_hash_map.h"
#include "core/os/memory.h"
#include "core/ustring.h"
#include "tests/core/test_os.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef OrderedHashMap<int, int> IntMap;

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

std::string echoed(const char *p_function, const char *p_error) {
	std::string text = std::string("<") + p_function + "|./core/ordered_hash_map.h|" + p_error + "|>";
	std::string out;
	for (char c : text) {
		if (strchr(".[]{}()\\*+?^$|", c)) {
			out += '\\';
		}
		out += c;
	}
	return out;
}

template <class K, class V>
std::vector<std::pair<K, V>> entries(const OrderedHashMap<K, V> &p_map) {
	std::vector<std::pair<K, V>> out;
	for (typename OrderedHashMap<K, V>::ConstElement e = p_map.front(); e; e = e.next()) {
		out.push_back({ e.key(), e.value() });
	}
	return out;
}

typedef std::vector<std::pair<int, int>> Pairs;

// Counts live copies, to catch leaks and double destruction.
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

// Hashes every key to 0: every probe runs through all the keys.
struct ZeroHasher {
	static uint32_t hash(int) { return 0; }
};

} // namespace

TEST(OrderedHashMap, InsertFindAndOverwrite) {
	IntMap m;
	EXPECT_TRUE(m.empty());
	EXPECT_FALSE(m.front());
	EXPECT_FALSE(m.find(42));

	IntMap::Element e = m.insert(42, 84);
	ASSERT_TRUE(e);
	EXPECT_EQ(e.key(), 42);
	EXPECT_EQ(e.value(), 84);
	EXPECT_EQ(m[42], 84);
	EXPECT_TRUE(m.has(42));
	EXPECT_TRUE(m.find(42) == e);

	// Overwriting keeps the entry, its place and the count.
	IntMap::Element again = m.insert(42, 1234);
	EXPECT_TRUE(again == e);
	EXPECT_EQ(m[42], 1234);
	EXPECT_EQ(m.size(), 1);

	e.value() = 7; // the cursor writes through
	EXPECT_EQ(m[42], 7);
	m[5] = 55; // a new key goes last, default value first
	EXPECT_EQ(m.back().key(), 5);
	EXPECT_EQ(m[6], 0);
	EXPECT_EQ(m.size(), 3);

	const IntMap &cm = m;
	EXPECT_EQ(cm[5], 55);
	EXPECT_TRUE(cm.find(6));
	EXPECT_FALSE(cm.find(8));
	EXPECT_EQ(cm.back().key(), 6);
	EXPECT_EQ(cm.back().prev().key(), 5);
}

TEST(OrderedHashMap, IterationFollowsFirstInsertion) {
	IntMap m;
	m.insert(42, 84);
	m.insert(123, 12385);
	m.insert(0, 84);
	m.insert(0, 12934); // key 0 is an ordinary key
	m.insert(123485, 1238888);
	m.insert(123, 111111);
	const Pairs expected = { { 42, 84 }, { 123, 111111 }, { 0, 12934 }, { 123485, 1238888 } };
	EXPECT_EQ(m.size(), 4);
	EXPECT_EQ(entries(m), expected);

	// Walking backwards from the back gives the reverse.
	Pairs backwards;
	for (IntMap::Element e = m.back(); e; e = e.prev()) {
		backwards.push_back({ e.key(), e.value() });
	}
	EXPECT_EQ(Pairs(expected.rbegin(), expected.rend()), backwards);

	// Order survives the index growing through many rehashes.
	IntMap big;
	for (int i = 0; i < 1000; i++) {
		big.insert((i * 7919) % 1000, i);
	}
	int n = 0;
	for (IntMap::Element e = big.front(); e; e = e.next(), n++) {
		ASSERT_EQ(e.key(), (n * 7919) % 1000);
		ASSERT_EQ(e.value(), n);
	}
	EXPECT_EQ(n, 1000);
}

TEST(OrderedHashMap, EraseAndReinsertGoesLast) {
	IntMap m;
	for (int k : { 1, 2, 3, 4 }) {
		m.insert(k, k * 10);
	}
	EXPECT_TRUE(m.erase(2));
	EXPECT_FALSE(m.erase(2));
	EXPECT_FALSE(m.has(2));
	EXPECT_FALSE(m.find(2));
	m.insert(2, 99);
	EXPECT_EQ(entries(m), Pairs({ { 1, 10 }, { 3, 30 }, { 4, 40 }, { 2, 99 } }));

	IntMap::Element e = m.find(1);
	m.erase(e);
	EXPECT_FALSE(e); // the cursor is cleared
	EXPECT_FALSE(m.has(1));
	EXPECT_FALSE(m.find(1));
	EXPECT_EQ(m.size(), 3);
	m[1] = 11;
	EXPECT_EQ(entries(m), Pairs({ { 3, 30 }, { 4, 40 }, { 2, 99 }, { 1, 11 } }));

	// Erasing by the map's own key.
	EXPECT_TRUE(m.erase(m.front().key()));
	EXPECT_EQ(entries(m), Pairs({ { 4, 40 }, { 2, 99 }, { 1, 11 } }));

	IntMap empty;
	EXPECT_FALSE(empty.erase(1)); // no bucket array at all
}

TEST(OrderedHashMap, EraseWhileWalking) {
	IntMap m;
	for (int i = 0; i < 100; i++) {
		m.insert(i, i);
	}
	// Step with the cursor's own neighbour after erasing under it.
	for (IntMap::Element e = m.front(); e;) {
		if (e.key() % 3 == 0) {
			m.erase(e);
		}
		e = e.next();
	}
	Pairs expected;
	for (int i = 0; i < 100; i++) {
		if (i % 3) {
			expected.push_back({ i, i });
		}
	}
	EXPECT_EQ(entries(m), expected);

	// Taking the next cursor first, then erasing by key.
	for (IntMap::Element e = m.front(); e;) {
		IntMap::Element n = e.next();
		m.erase(e.key());
		e = n;
	}
	EXPECT_TRUE(m.empty());
	EXPECT_FALSE(m.front());
}

TEST(OrderedHashMap, ForeignCursorIsRefused) {
	TestOS os;
	IntMap a, b;
	a.insert(1, 10);
	a.insert(2, 20);
	b.insert(1, 100);
	IntMap::Element foreign = b.find(1);

	ErrorCapture cap;
	a.erase(foreign);
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().function, "erase");
	EXPECT_EQ(cap.last().error, "Condition \"!own_element || *own_element != p_element.list_element\" is true.");
	EXPECT_EQ(cap.last().message, "The element does not belong to this map.");
	EXPECT_TRUE(foreign);
	EXPECT_EQ(entries(a), Pairs({ { 1, 10 }, { 2, 20 } }));
	EXPECT_EQ(entries(b), Pairs({ { 1, 100 } }));
}

TEST(OrderedHashMap, CopiesOwnTheirKeys) {
	OrderedHashMap<String, int> a;
	a.insert("x", 1);
	a.insert("y", 2);
	a.insert("z", 3);
	OrderedHashMap<String, int> b(a);
	a.erase("y");
	a.clear(); // b's pairs must not point into a
	EXPECT_EQ(b.size(), 3);
	std::vector<std::string> keys;
	for (OrderedHashMap<String, int>::Element e = b.front(); e; e = e.next()) {
		keys.push_back(e.key().utf8().get_data());
	}
	EXPECT_EQ(keys, std::vector<std::string>({ "x", "y", "z" }));

	OrderedHashMap<String, int> c;
	c.insert("old", 0);
	c = b;
	EXPECT_FALSE(c.has("old"));
	c = *&c;
	EXPECT_EQ(c.size(), 3);
	b.erase("x");
	EXPECT_EQ(c.front().key(), "x");
	EXPECT_EQ(c["z"], 3);
}

TEST(OrderedHashMap, ClearAndDestructionFreeEverything) {
	Counted::alive = 0;
	const uint64_t usage0 = Memory::get_mem_usage();
	{
		OrderedHashMap<int, Counted> m;
		for (int i = 0; i < 300; i++) {
			m.insert(i, Counted(i));
		}
		m.erase(5);
		m.clear();
		EXPECT_EQ(Counted::alive, 0);
		EXPECT_EQ(Memory::get_mem_usage(), usage0);
		EXPECT_TRUE(m.empty());
		for (int i = 0; i < 70; i++) {
			m[i].v = i;
		}
	}
	EXPECT_EQ(Counted::alive, 0);
	EXPECT_EQ(Memory::get_mem_usage(), usage0);
}

TEST(OrderedHashMap, RandomOpsKeepOrder) {
	std::mt19937 rng(7);
	IntMap m;
	Pairs ref; // insertion order with values

	auto find_ref = [&](int k) {
		return std::find_if(ref.begin(), ref.end(), [k](const std::pair<int, int> &p) { return p.first == k; });
	};
	for (int op = 0; op < 20000; op++) {
		const int key = int(rng() % 400);
		const int value = int(rng() % 1000);
		const uint32_t dice = rng() % 10;
		auto it = find_ref(key);
		if (dice < 4) {
			IntMap::Element e = m.insert(key, value);
			ASSERT_TRUE(e);
			ASSERT_EQ(e.key(), key);
			if (it == ref.end()) {
				ref.push_back({ key, value });
			} else {
				it->second = value;
			}
		} else if (dice < 5) {
			m[key] = value;
			if (it == ref.end()) {
				ref.push_back({ key, value });
			} else {
				it->second = value;
			}
		} else if (dice < 8) {
			ASSERT_EQ(m.erase(key), it != ref.end());
			if (it != ref.end()) {
				ref.erase(it);
			}
		} else if (dice < 9) {
			IntMap::Element e = m.find(key);
			ASSERT_EQ((bool)e, it != ref.end());
			if (e) {
				m.erase(e);
				ref.erase(it);
			}
		} else {
			ASSERT_EQ(m.has(key), it != ref.end());
		}
		if (op % 500 == 0) {
			ASSERT_EQ(entries(m), ref);
		}
	}
	ASSERT_EQ(m.size(), (int)ref.size());
	ASSERT_EQ(entries(m), ref);
}

TEST(OrderedHashMap, OrderAndLookupsThroughEveryResize) {
	// Up through every growth of the index and down through every shrink,
	// checking the order and every lookup at each step.
	IntMap m;
	Pairs ref;
	for (int i = 0; i < 700; i++) {
		const int key = (i * 7919) % 700;
		m.insert(key, i);
		ref.push_back({ key, i });
		ASSERT_EQ(m.size(), i + 1);
		if (i < 80 || i % 37 == 0) {
			ASSERT_EQ(entries(m), ref) << "after inserting " << i + 1;
			for (const std::pair<int, int> &p : ref) {
				ASSERT_EQ(m[p.first], p.second);
			}
		}
	}
	ASSERT_EQ(entries(m), ref);
	for (int step = 0; step < 700; step++) {
		const int key = (step * 263) % 700;
		ASSERT_TRUE(m.erase(key));
		ref.erase(std::find_if(ref.begin(), ref.end(), [key](const std::pair<int, int> &p) { return p.first == key; }));
		if (ref.size() < 80 || step % 37 == 0) {
			ASSERT_EQ(entries(m), ref) << "after erasing " << step + 1;
			for (const std::pair<int, int> &p : ref) {
				ASSERT_TRUE(m.has(p.first));
			}
			ASSERT_FALSE(m.has(key));
		}
	}
	EXPECT_TRUE(m.empty());
	EXPECT_FALSE(m.front());
	EXPECT_FALSE(m.back());
	m.insert(5, 5); // usable again after the last erase
	EXPECT_EQ(entries(m), Pairs({ { 5, 5 } }));
}

TEST(OrderedHashMap, CollidingHashes) {
	typedef OrderedHashMap<int, int, ZeroHasher> ZeroMap;
	ZeroMap m;
	for (int i = 0; i < 300; i++) {
		m.insert(i, -i);
	}
	for (int i = 0; i < 300; i += 3) {
		ASSERT_TRUE(m.erase(i));
	}
	for (int i = 0; i < 300; i++) {
		ASSERT_EQ(m.has(i), i % 3 != 0);
	}
	for (int i = 0; i < 300; i += 3) {
		m[i] = i; // back in, at the end
	}
	std::vector<int> order;
	for (ZeroMap::Element e = m.front(); e; e = e.next()) {
		order.push_back(e.key());
		ASSERT_EQ(e.value(), e.key() % 3 ? -e.key() : e.key());
	}
	std::vector<int> expected;
	for (int i = 0; i < 300; i++) {
		if (i % 3) {
			expected.push_back(i);
		}
	}
	for (int i = 0; i < 300; i += 3) {
		expected.push_back(i);
	}
	EXPECT_EQ(order, expected);
}

TEST(OrderedHashMap, EntriesNeverMove) {
	OrderedHashMap<int, Counted> m;
	std::vector<Counted *> values;
	for (int i = 0; i < 100; i++) {
		values.push_back(&m.insert(i, Counted(i)).value());
	}
	for (int i = 0; i < 100; i += 2) {
		m.erase(i);
	}
	for (int i = 100; i < 5000; i++) {
		m[i].v = i; // reuses the freed entries, grows the index many times
	}
	for (int i = 1; i < 100; i += 2) {
		ASSERT_EQ(&m.find(i).value(), values[i]);
		ASSERT_EQ(values[i]->v, i);
	}
}

TEST(OrderedHashMap, CopyWithHolesKeepsOrderAndIsIndependent) {
	Counted::alive = 0;
	{
		OrderedHashMap<int, Counted> a;
		for (int i = 0; i < 200; i++) {
			a.insert(i, Counted(i));
		}
		for (int i = 0; i < 200; i += 4) {
			a.erase(i);
		}
		OrderedHashMap<int, Counted> b(a);
		std::vector<int> ka, kb;
		for (OrderedHashMap<int, Counted>::Element e = a.front(); e; e = e.next()) {
			ka.push_back(e.key());
		}
		for (OrderedHashMap<int, Counted>::Element e = b.front(); e; e = e.next()) {
			kb.push_back(e.key());
			ASSERT_EQ(e.value().v, e.key());
		}
		EXPECT_EQ(ka, kb);
		// Each map fills its own holes.
		for (int i = 0; i < 200; i += 4) {
			b.insert(i, Counted(-i));
		}
		a.erase(1);
		EXPECT_EQ(a.size(), 149);
		EXPECT_EQ(b.size(), 200);
		EXPECT_EQ(b.back().key(), 196);
		EXPECT_EQ(b.back().value().v, -196);
		EXPECT_FALSE(a.has(0));
		EXPECT_TRUE(b.has(1));

		// A copy made by value transform.
		OrderedHashMap<int, Counted> c;
		c.copy_from(b, [](const Counted &p_v) { return Counted(p_v.v * 10); });
		EXPECT_EQ(c.size(), 200);
		EXPECT_EQ(c.front().key(), 1);
		EXPECT_EQ(c.front().value().v, 10);
		EXPECT_EQ(c.back().value().v, -1960);
	}
	EXPECT_EQ(Counted::alive, 0);
}

TEST(OrderedHashMapDeathTest, InvalidCursorAndAbsentKeyAreFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	IntMap m;
	m.insert(1, 1);
	const IntMap &cm = m;
	IntMap::Element none = m.find(2);
	IntMap::ConstElement const_none = cm.find(2);
	const std::string no_element = "FATAL: Condition \"!list_element\" is true.";

	EXPECT_DEATH(
	    {
		    FatalEcho echo;
		    none.key();
	    },
	    echoed("key", no_element.c_str()));
	EXPECT_DEATH(
	    {
		    FatalEcho echo;
		    none.value();
	    },
	    echoed("value", no_element.c_str()));
	EXPECT_DEATH(
	    {
		    FatalEcho echo;
		    const_none.value();
	    },
	    echoed("value", no_element.c_str()));
	// Erasing through an empty cursor fails in its key lookup.
	EXPECT_DEATH(
	    {
		    FatalEcho echo;
		    m.erase(none);
	    },
	    echoed("key", no_element.c_str()));
	// The read-only lookup of an absent key.
	EXPECT_DEATH(
	    {
		    FatalEcho echo;
		    cm[2];
	    },
	    echoed("operator[]", "FATAL: Condition \"!e\" is true."));
}
