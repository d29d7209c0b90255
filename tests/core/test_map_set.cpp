#include "core/global_nil.h"
#include "core/map.h"
#include "core/os/memory.h"
#include "core/set.h"
#include "core/ustring.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counts live keys and values to catch leaks and double destruction.
struct Live {
	static int alive;
	int v = 0;
	Live(int p_v = 0)
	    : v(p_v) { alive++; }
	Live(const Live &o)
	    : v(o.v) { alive++; }
	Live &operator=(const Live &o) {
		v = o.v;
		return *this;
	}
	~Live() { alive--; }
	bool operator<(const Live &o) const { return v < o.v; }
};
int Live::alive = 0;

const int RED = 0;
const int BLACK = 1;

bool nil_is_pristine() {
	const _GlobalNil &nil = _GlobalNilClass::_nil;
	return nil.color == BLACK && nil.left == &nil && nil.right == &nil && nil.parent == &nil;
}

// The key of a Map element (key()) or a Set element (get()).
template <class E>
auto key_of_impl(const E *p_e, int) -> decltype(p_e->key()) {
	return p_e->key();
}
template <class E>
auto key_of_impl(const E *p_e, long) -> decltype(p_e->get()) {
	return p_e->get();
}
template <class E>
int key_of(const E *p_e) {
	return key_of_impl(p_e, 0);
}

// Walks the tree through its inspection view and returns the black height
// of p_node, appending every broken rule to r_problems.
template <class E>
int black_height(const E *p_node, std::vector<const E *> &r_inorder, std::ostringstream &r_problems) {
	if (!p_node) {
		return 1; // Nil counts as black.
	}
	const E *l = p_node->_get_left();
	const E *r = p_node->_get_right();
	if (l && l->_get_parent() != p_node) {
		r_problems << "bad parent link below " << key_of(p_node) << "; ";
	}
	if (r && r->_get_parent() != p_node) {
		r_problems << "bad parent link below " << key_of(p_node) << "; ";
	}
	if (p_node->_get_color() != RED && p_node->_get_color() != BLACK) {
		r_problems << "bad colour at " << key_of(p_node) << "; ";
	}
	if (p_node->_get_color() == RED && ((l && l->_get_color() == RED) || (r && r->_get_color() == RED))) {
		r_problems << "red " << key_of(p_node) << " has a red child; ";
	}
	int lh = black_height(l, r_inorder, r_problems);
	r_inorder.push_back(p_node);
	int rh = black_height(r, r_inorder, r_problems);
	if (lh != rh) {
		r_problems << "black heights differ at " << key_of(p_node) << "; ";
	}
	return lh + (p_node->_get_color() == BLACK ? 1 : 0);
}

// Checks every red-black and threading invariant of a Map or Set and that
// its keys are exactly p_expected, ascending. Returns "" when all hold.
template <class M>
std::string check_tree(const M &p_map, const std::vector<int> &p_expected) {
	typedef typename std::remove_const<typename std::remove_pointer<decltype(p_map.front())>::type>::type E;
	std::ostringstream problems;

	const E *root = p_map._get_tree_root();
	std::vector<const E *> inorder;
	if (root) {
		if (root->_get_color() != BLACK) {
			problems << "red root; ";
		}
		const E *sentinel = root->_get_parent();
		if (!sentinel || sentinel->_get_left() != root || sentinel->_get_right() || sentinel->_get_color() != BLACK) {
			problems << "root not hanging from the left of a black sentinel; ";
		}
		black_height(root, inorder, problems);
	}

	// The order thread must list the same elements as the in-order walk.
	std::vector<const E *> threaded;
	for (const E *e = p_map.front(); e; e = e->next()) {
		if (e->next() && e->next()->prev() != e) {
			problems << "prev link broken after " << key_of(e) << "; ";
		}
		threaded.push_back(e);
		if (threaded.size() > p_expected.size() + 1) {
			problems << "order thread too long; ";
			break;
		}
	}
	if (threaded != inorder) {
		problems << "order thread differs from the tree; ";
	}
	if (!threaded.empty() && (threaded.front()->prev() || threaded.back() != p_map.back())) {
		problems << "bad ends; ";
	}

	std::vector<int> keys;
	for (const E *e : threaded) {
		keys.push_back(key_of(e));
	}
	if (keys != p_expected) {
		problems << "keys differ from the reference; ";
	}
	if (p_map.size() != (int)p_expected.size()) {
		problems << "size " << p_map.size() << " expected " << p_expected.size() << "; ";
	}
	if (p_map.empty() != p_expected.empty()) {
		problems << "empty() wrong; ";
	}
	if (!nil_is_pristine()) {
		problems << "nil node changed; ";
	}
	return problems.str();
}

std::vector<int> std_keys(const std::map<int, int> &p_map) {
	std::vector<int> out;
	for (const auto &kv : p_map) {
		out.push_back(kv.first);
	}
	return out;
}

std::vector<int> std_keys(const std::set<int> &p_set) {
	return std::vector<int>(p_set.begin(), p_set.end());
}

typedef std::vector<int> Ints;

} // namespace

TEST(Map, NilNodeIsConstantInitialised) {
	// Valid before any code runs: black, every link to itself.
	EXPECT_TRUE(nil_is_pristine());
}

TEST(Map, NewMapIsRootless) {
	const uint64_t start = Memory::get_mem_usage();
	Map<int, int> m;
	EXPECT_EQ(m.size(), 0);
	EXPECT_TRUE(m.empty());
	EXPECT_EQ(m.front(), nullptr);
	EXPECT_EQ(m.back(), nullptr);
	EXPECT_EQ(m.find(3), nullptr);
	EXPECT_EQ(m.find_closest(3), nullptr);
	EXPECT_EQ(m.getptr(3), nullptr);
	EXPECT_FALSE(m.has(3));
	EXPECT_FALSE(m.erase(3));
	EXPECT_EQ(m._get_tree_root(), nullptr);
	m.clear();
	EXPECT_EQ(Memory::get_mem_usage(), start); // Looking up created nothing.
}

TEST(Map, IteratesInKeyOrderBothWays) {
	Map<int, char> m;
	m.insert(5, 'e');
	m.insert(1, 'a');
	m.insert(3, 'c');

	std::string fwd, bwd;
	for (Map<int, char>::Element *e = m.front(); e; e = e->next()) {
		fwd += std::to_string(e->key()) + e->value();
	}
	for (Map<int, char>::Element *e = m.back(); e; e = e->prev()) {
		bwd += std::to_string(e->key()) + e->get();
	}
	EXPECT_EQ(fwd, "1a3c5e");
	EXPECT_EQ(bwd, "5e3c1a");
	EXPECT_EQ(check_tree(m, { 1, 3, 5 }), "");
}

TEST(Map, InsertingAnExistingKeyKeepsTheElement) {
	Map<int, int> m;
	Map<int, int>::Element *e = m.insert(4, 40);
	m.insert(2, 20);
	Map<int, int>::Element *again = m.insert(4, 41);
	EXPECT_EQ(again, e);
	EXPECT_EQ(e->value(), 41);
	EXPECT_EQ(m.size(), 2);

	Set<int> s;
	Set<int>::Element *se = s.insert(4);
	s.insert(2);
	EXPECT_EQ(s.insert(4), se);
	EXPECT_EQ(s.size(), 2);
	EXPECT_EQ(check_tree(s, { 2, 4 }), "");
}

TEST(Map, IndexOperators) {
	Map<int, int> m;
	m[7] = 3; // Writable form inserts a default value, then assigns.
	EXPECT_EQ(m.size(), 1);
	EXPECT_EQ(m[7], 3);
	int &v = m[9];
	EXPECT_EQ(v, 0);
	EXPECT_EQ(m.size(), 2);

	const Map<int, int> &cm = m;
	EXPECT_EQ(cm[7], 3);
	ASSERT_NE(cm.getptr(9), nullptr);
	EXPECT_EQ(*cm.getptr(9), 0);
	EXPECT_DEATH((void)cm[8], "FATAL: Condition \"!e\" is true\\.\n   at: operator\\[\\] \\(\\./core/map\\.h:");

	// Erasing the last element frees the sentinel: the read-only form then
	// fails on the missing root, and the writable form makes a new one.
	Map<int, int> one;
	one.insert(1, 1);
	EXPECT_TRUE(one.erase(1));
	EXPECT_EQ(one._get_tree_root(), nullptr);
	const Map<int, int> &cone = one;
	EXPECT_DEATH((void)cone[1], "FATAL: Condition \"!_data._root\" is true\\.\n   at: operator\\[\\] \\(\\./core/map\\.h:");
	one[2] = 5;
	EXPECT_EQ(cone[2], 5);
	EXPECT_EQ(check_tree(one, { 2 }), "");
}

TEST(Map, ErasingAnElementWithTwoChildrenMovesItsSuccessor) {
	Map<int, int> m;
	for (int i = 0; i < 31; i++) {
		m.insert(i, i * 10);
	}
	// Every element with two children, erased in turn while it has them.
	for (int round = 0; round < 10; round++) {
		const Map<int, int>::Element *target = nullptr;
		for (const Map<int, int>::Element *e = m.front(); e; e = e->next()) {
			if (e->_get_left() && e->_get_right()) {
				target = e;
				break;
			}
		}
		ASSERT_NE(target, nullptr);
		const Map<int, int>::Element *succ = target->next();
		const int succ_key = succ->key();
		const int key = target->key();

		Ints expected;
		for (const Map<int, int>::Element *e = m.front(); e; e = e->next()) {
			if (e->key() != key) {
				expected.push_back(e->key());
			}
		}
		EXPECT_TRUE(m.erase(key));
		EXPECT_EQ(m.find(succ_key), succ); // Same address, now in the erased one's place.
		EXPECT_EQ(succ->value(), succ_key * 10);
		EXPECT_EQ(check_tree(m, expected), "");
	}
}

TEST(Map, EraseWhileIterating) {
	Map<int, int> m;
	for (int i = 0; i < 20; i++) {
		m.insert(i, i);
	}
	// Take next() first; erasing by the element's key is then safe.
	for (Map<int, int>::Element *e = m.front(); e;) {
		Map<int, int>::Element *n = e->next();
		if (e->key() % 3 != 0) {
			m.erase(e->key());
		}
		e = n;
	}
	EXPECT_EQ(check_tree(m, { 0, 3, 6, 9, 12, 15, 18 }), "");
}

TEST(Map, FindClosestAndLowerBound) {
	Map<int, int> m;
	Set<int> s;
	for (int k : { 10, 20, 30 }) {
		m.insert(k, k);
		s.insert(k);
	}
	struct Case {
		int key;
		int closest; // -1: none.
		int lower;   // -1: none.
	} cases[] = {
		{ 5, -1, 10 },
		{ 10, 10, 10 },
		{ 15, 10, 20 },
		{ 30, 30, 30 },
		{ 35, 30, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		const Map<int, int>::Element *mc = m.find_closest(c.key);
		EXPECT_EQ(mc ? mc->key() : -1, c.closest);
		const Set<int>::Element *sc = s.find_closest(c.key);
		EXPECT_EQ(sc ? sc->get() : -1, c.closest);
		const Set<int>::Element *lb = s.lower_bound(c.key);
		EXPECT_EQ(lb ? lb->get() : -1, c.lower);
	}
	Set<int> empty;
	EXPECT_EQ(empty.lower_bound(1), nullptr);
}

TEST(Map, StringKeysOrderByTextAndCustomComparators) {
	Map<String, int> m;
	m["pear"] = 1;
	m["apple"] = 2;
	m["fig"] = 3;
	m["Zebra"] = 4; // Upper case sorts first.
	std::string order;
	for (Map<String, int>::Element *e = m.front(); e; e = e->next()) {
		order += e->key().utf8().get_data();
		order += ",";
	}
	EXPECT_EQ(order, "Zebra,apple,fig,pear,");

	struct Greater {
		bool operator()(int a, int b) const { return a > b; }
	};
	Set<int, Greater> desc;
	for (int k : { 2, 9, 4 }) {
		desc.insert(k);
	}
	Ints got;
	for (Set<int, Greater>::Element *e = desc.front(); e; e = e->next()) {
		got.push_back(e->get());
	}
	EXPECT_EQ(got, (Ints{ 9, 4, 2 }));
}

TEST(Map, CopyAssignClearAndRelease) {
	const uint64_t start = Memory::get_mem_usage();
	const int alive = Live::alive;
	{
		Map<Live, Live> a;
		for (int i = 0; i < 50; i++) {
			a.insert(Live((i * 37) % 50), Live(i));
		}
		Map<Live, Live> b(a);
		EXPECT_EQ(b.size(), 50);
		b[Live(3)].v = -1; // Copies own their elements.
		EXPECT_NE(a[Live(3)].v, -1);

		Map<Live, Live> c;
		c.insert(Live(100), Live(100));
		c = a;
		EXPECT_EQ(c.size(), 50);
		EXPECT_FALSE(c.has(Live(100)));
		Map<Live, Live> &same = c;
		c = same; // Self-assignment keeps the elements.
		EXPECT_EQ(c.size(), 50);
		EXPECT_EQ(c.front()->key().v, 0);
		EXPECT_EQ(c.back()->key().v, 49);

		Set<Live> s;
		for (int i = 0; i < 50; i++) {
			s.insert(Live(i));
		}
		Set<Live> t;
		t = s;
		Set<Live> &same_set = t;
		t = same_set;
		Set<Live> u(t);
		EXPECT_EQ(u.size(), 50);

		a.clear();
		EXPECT_EQ(a.size(), 0);
		EXPECT_EQ(a.front(), nullptr);
		EXPECT_EQ(a._get_tree_root(), nullptr);
		a.insert(Live(1), Live(1)); // Usable again after clear.
		EXPECT_EQ(a.size(), 1);
	}
	EXPECT_EQ(Live::alive, alive);
	EXPECT_EQ(Memory::get_mem_usage(), start);
	EXPECT_TRUE(nil_is_pristine());
}

TEST(Map, RandomOperationsMatchStdMap) {
	const uint64_t start = Memory::get_mem_usage();
	std::mt19937 rng(20240607);
	Map<int, int> m;
	std::map<int, int> ref;
	const int KEYS = 700;

	for (int op = 0; op < 10000; op++) {
		const int k = int(rng() % KEYS);
		const int v = int(rng());
		const int kind = int(rng() % 100);
		if (kind < 40) {
			Map<int, int>::Element *e = m.insert(k, v);
			ref[k] = v;
			ASSERT_EQ(e->key(), k);
			ASSERT_EQ(e->value(), v);
		} else if (kind < 75) {
			ASSERT_EQ(m.erase(k), ref.erase(k) == 1) << "op " << op;
		} else if (kind < 85) {
			m[k] += 1;
			ref[k] += 1;
		} else {
			auto it = ref.find(k);
			const Map<int, int>::Element *e = m.find(k);
			ASSERT_EQ(e != nullptr, it != ref.end());
			if (e) {
				ASSERT_EQ(e->value(), it->second);
			}
			ASSERT_EQ(m.has(k), it != ref.end());
			auto up = ref.upper_bound(k);
			const Map<int, int>::Element *c = m.find_closest(k);
			if (up == ref.begin()) {
				ASSERT_EQ(c, nullptr);
			} else {
				ASSERT_NE(c, nullptr);
				ASSERT_EQ(c->key(), std::prev(up)->first);
			}
		}
		ASSERT_EQ(m.size(), (int)ref.size());
		if (op % 50 == 0 || op == 9999) {
			ASSERT_EQ(check_tree(m, std_keys(ref)), "") << "op " << op;
		}
	}
	for (const Map<int, int>::Element *e = m.front(); e; e = e->next()) {
		ASSERT_EQ(e->value(), ref[e->key()]);
	}

	// Drain in random order with a check after every erase.
	std::vector<int> keys = std_keys(ref);
	std::shuffle(keys.begin(), keys.end(), rng);
	for (size_t i = 0; i < keys.size(); i++) {
		ASSERT_TRUE(m.erase(keys[i]));
		ref.erase(keys[i]);
		if (i % 7 == 0) {
			ASSERT_EQ(check_tree(m, std_keys(ref)), "");
		}
	}
	EXPECT_EQ(m._get_tree_root(), nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), start);
}

TEST(Set, RandomOperationsMatchStdSet) {
	const uint64_t start = Memory::get_mem_usage();
	std::mt19937 rng(77);
	{
		Set<int> s;
		std::set<int> ref;
		for (int op = 0; op < 10000; op++) {
			const int k = int(rng() % 1000);
			const int kind = int(rng() % 100);
			if (kind < 45) {
				Set<int>::Element *e = s.insert(k);
				ref.insert(k);
				ASSERT_EQ(e->get(), k);
			} else if (kind < 80) {
				ASSERT_EQ(s.erase(k), ref.erase(k) == 1);
			} else {
				ASSERT_EQ(s.has(k), ref.count(k) == 1);
				auto lb = ref.lower_bound(k);
				const Set<int>::Element *e = s.lower_bound(k);
				ASSERT_EQ(e ? e->get() : -1, lb == ref.end() ? -1 : *lb);
			}
			ASSERT_EQ(s.size(), (int)ref.size());
			if (op % 50 == 0 || op == 9999) {
				ASSERT_EQ(check_tree(s, std_keys(ref)), "") << "op " << op;
			}
		}
		// Ascending inserts and descending erases stress the rotations.
		s.clear();
		ref.clear();
		for (int i = 0; i < 300; i++) {
			s.insert(i);
			ref.insert(i);
		}
		ASSERT_EQ(check_tree(s, std_keys(ref)), "");
		for (int i = 299; i >= 0; i -= 2) {
			s.erase(i);
			ref.erase(i);
		}
		ASSERT_EQ(check_tree(s, std_keys(ref)), "");
	}
	EXPECT_EQ(Memory::get_mem_usage(), start);
}
