#include "core/list.h"
#include "core/os/memory.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts live values to catch leaks and double destruction.
struct Counted {
	static int alive;
	int v = 0;
	Counted(int p_v = 0)
	    : v(p_v) { alive++; }
	Counted(const Counted &o)
	    : v(o.v) { alive++; }
	Counted &operator=(const Counted &o) {
		v = o.v;
		return *this;
	}
	~Counted() { alive--; }
	bool operator==(const Counted &o) const { return v == o.v; }
	bool operator<(const Counted &o) const { return v < o.v; }
};
int Counted::alive = 0;

template <class T>
List<T> make_list(std::initializer_list<T> p_items) {
	List<T> l;
	for (const T &t : p_items) {
		l.push_back(t);
	}
	return l;
}

// Values front to back, after checking every link: the walk forward and the
// walk backward agree, the ends have no outer links and the count matches.
template <class T>
std::vector<T> checked_items(const List<T> &p_list) {
	std::vector<T> fwd;
	const typename List<T>::Element *prev = nullptr;
	for (const typename List<T>::Element *E = p_list.front(); E; E = E->next()) {
		EXPECT_EQ(E->prev(), prev);
		fwd.push_back(E->get());
		prev = E;
	}
	EXPECT_EQ(p_list.back(), prev);
	EXPECT_EQ((int)fwd.size(), p_list.size());
	EXPECT_EQ(p_list.empty(), fwd.empty());

	std::vector<T> bwd;
	for (const typename List<T>::Element *E = p_list.back(); E; E = E->prev()) {
		bwd.push_back(E->get());
	}
	std::reverse(bwd.begin(), bwd.end());
	EXPECT_EQ(fwd, bwd);
	return fwd;
}

typedef std::vector<int> Ints;

} // namespace

TEST(List, EmptyAndEmptiedListsOwnNoMemory) {
	const uint64_t start = Memory::get_mem_usage();
	{
		List<int> l;
		EXPECT_EQ(l.size(), 0);
		EXPECT_TRUE(l.empty());
		EXPECT_EQ(l.front(), nullptr);
		EXPECT_EQ(l.back(), nullptr);
		EXPECT_EQ(l.find(1), nullptr);
		EXPECT_EQ(Memory::get_mem_usage(), start);

		List<int>::Element *e = l.push_back(1);
		EXPECT_GT(Memory::get_mem_usage(), start);
		EXPECT_TRUE(l.erase(e));
		EXPECT_EQ(l.size(), 0);
		EXPECT_EQ(l.front(), nullptr);
		EXPECT_EQ(Memory::get_mem_usage(), start); // Record freed with the last element.

		// A list without a record refuses silently.
		ErrorCapture cap;
		EXPECT_FALSE(l.erase(5));
		EXPECT_EQ(cap.count(), 0u);
	}
	EXPECT_EQ(Memory::get_mem_usage(), start);
}

TEST(List, PushInsertAndPop) {
	List<int> l;
	List<int>::Element *two = l.push_back(2);
	l.push_front(1);
	l.push_back(4);
	EXPECT_EQ(checked_items(l), (Ints{ 1, 2, 4 }));

	List<int>::Element *three = l.insert_after(two, 3);
	EXPECT_EQ(three->get(), 3);
	l.insert_after(l.back(), 5);   // After the last: becomes the last.
	l.insert_before(l.front(), 0); // Before the first: becomes the first.
	l.insert_before(two, 15);
	EXPECT_EQ(checked_items(l), (Ints{ 0, 1, 15, 2, 3, 4, 5 }));
	EXPECT_EQ(l.back()->get(), 5);
	EXPECT_EQ(l.front()->get(), 0);

	// A null neighbour appends, both ways.
	l.insert_after(nullptr, 6);
	l.insert_before(nullptr, 7);
	EXPECT_EQ(checked_items(l), (Ints{ 0, 1, 15, 2, 3, 4, 5, 6, 7 }));

	l.pop_front();
	l.pop_back();
	EXPECT_EQ(checked_items(l), (Ints{ 1, 15, 2, 3, 4, 5, 6 }));

	// Inserting next to null on an empty list creates it.
	List<int> e;
	e.insert_before(nullptr, 9);
	EXPECT_EQ(checked_items(e), (Ints{ 9 }));
	e.pop_back();
	e.pop_back(); // Harmless on an empty list.
	EXPECT_TRUE(e.empty());
}

TEST(List, InsertNextToForeignElementIsFatal) {
	List<int> a = make_list({ 1, 2 });
	List<int> b = make_list({ 3 });
	List<int> empty;
	List<int>::Element *foreign = b.front();

	EXPECT_DEATH(a.insert_after(foreign, 9), "FATAL: Condition \"p_element && \\(!_data \\|\\| p_element->data != _data\\)\" is true\\.\n   at: insert_after \\(\\./core/list\\.h:");
	EXPECT_DEATH(a.insert_before(foreign, 9), "FATAL: Condition \"p_element && \\(!_data \\|\\| p_element->data != _data\\)\" is true\\.\n   at: insert_before \\(\\./core/list\\.h:");
	EXPECT_DEATH(empty.insert_after(foreign, 9), "at: insert_after");
	EXPECT_DEATH(empty.insert_before(foreign, 9), "at: insert_before");
}

TEST(List, EraseRefusesBadElements) {
	List<int> a = make_list({ 1, 2, 3 });
	List<int> b = make_list({ 4, 5 });

	struct Case {
		const char *what;
		const List<int>::Element *element;
		std::string error;
	} cases[] = {
		{ "null", nullptr, "Condition \"!p_I\" is true. Returned: false" },
		{ "foreign", b.front(), "Condition \"p_I->data != this\" is true. Returned: false" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture cap;
		EXPECT_FALSE(a.erase(c.element));
		ASSERT_EQ(cap.count(), 1u);
		EXPECT_EQ(cap.last().error, c.error);
		EXPECT_EQ(cap.last().function, "erase");
		EXPECT_EQ(cap.last().file, "./core/list.h");
		EXPECT_EQ(checked_items(a), (Ints{ 1, 2, 3 }));
		EXPECT_EQ(checked_items(b), (Ints{ 4, 5 }));
	}

	// An absent value goes through erase(find(value)): the null-element line.
	ErrorCapture cap;
	EXPECT_FALSE(a.erase(7));
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition \"!p_I\" is true. Returned: false" }));
	EXPECT_EQ(checked_items(a), (Ints{ 1, 2, 3 }));
}

TEST(List, FindAndEraseByValueAndElement) {
	List<int> l = make_list({ 5, 7, 5, 9 });
	List<int>::Element *first5 = l.find(5);
	ASSERT_NE(first5, nullptr);
	EXPECT_EQ(first5, l.front()); // The first match from the front.
	EXPECT_EQ(l.find(8), nullptr);

	EXPECT_TRUE(l.erase(5));
	EXPECT_EQ(checked_items(l), (Ints{ 7, 5, 9 }));
	EXPECT_TRUE(l.erase(l.back())); // The last: `last` follows.
	EXPECT_EQ(checked_items(l), (Ints{ 7, 5 }));
	EXPECT_TRUE(l.erase(l.front())); // The first: `first` follows.
	EXPECT_EQ(checked_items(l), (Ints{ 5 }));

	const List<int> &cl = l;
	EXPECT_EQ(cl.find(5), l.front());
}

TEST(List, EraseWhileIterating) {
	// Taking next() before erasing the current element is the supported way.
	List<int> l;
	for (int i = 0; i < 10; i++) {
		l.push_back(i);
	}
	for (List<int>::Element *E = l.front(); E;) {
		List<int>::Element *N = E->next();
		if (E->get() % 2 == 0) {
			l.erase(E);
		}
		E = N;
	}
	EXPECT_EQ(checked_items(l), (Ints{ 1, 3, 5, 7, 9 }));
}

TEST(List, IndexAccess) {
	List<int> l = make_list({ 10, 20, 30 });
	const List<int> &cl = l;
	EXPECT_EQ(l[0], 10);
	EXPECT_EQ(cl[2], 30);
	l[1] = 21;
	EXPECT_EQ(cl[1], 21);

	EXPECT_DEATH((void)l[3], "FATAL: Index p_index = 3 is out of bounds \\(size\\(\\) = 3\\)\\.\n   at: operator\\[\\] \\(\\./core/list\\.h:");
	EXPECT_DEATH((void)cl[3], "FATAL: Index p_index = 3 is out of bounds \\(size\\(\\) = 3\\)\\.");
	EXPECT_DEATH((void)l[-1], "FATAL: Index p_index = -1 is out of bounds \\(size\\(\\) = 3\\)\\.");
	List<int> empty;
	EXPECT_DEATH((void)empty[0], "FATAL: Index p_index = 0 is out of bounds \\(size\\(\\) = 0\\)\\.");
}

TEST(List, MoveToBackFrontAndInvert) {
	List<int> l = make_list({ 1, 2, 3, 4 });
	List<int>::Element *two = l.find(2);
	l.move_to_back(two);
	EXPECT_EQ(checked_items(l), (Ints{ 1, 3, 4, 2 }));
	EXPECT_EQ(l.back(), two); // Same element, relinked.
	l.move_to_back(l.front());
	EXPECT_EQ(checked_items(l), (Ints{ 3, 4, 2, 1 }));
	l.move_to_back(l.back()); // The last stays.
	EXPECT_EQ(checked_items(l), (Ints{ 3, 4, 2, 1 }));

	l.move_to_front(l.back());
	EXPECT_EQ(checked_items(l), (Ints{ 1, 3, 4, 2 }));
	l.move_to_front(l.find(4));
	EXPECT_EQ(checked_items(l), (Ints{ 4, 1, 3, 2 }));
	l.move_to_front(l.front());
	EXPECT_EQ(checked_items(l), (Ints{ 4, 1, 3, 2 }));

	l.invert();
	EXPECT_EQ(checked_items(l), (Ints{ 2, 3, 1, 4 }));

	List<int> other = make_list({ 9 });
	ErrorCapture cap;
	l.move_to_back(other.front());
	l.move_to_front(other.front());
	l.move_to_back(nullptr);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
	                            "Condition \"p_I->data != _data\" is true.",
	                            "Condition \"p_I->data != _data\" is true.",
	                            "Condition \"!p_I\" is true.",
	                        }));
	EXPECT_EQ(cap.records[0].function, "move_to_back");
	EXPECT_EQ(cap.records[1].function, "move_to_front");
	EXPECT_EQ(checked_items(l), (Ints{ 2, 3, 1, 4 }));
	EXPECT_EQ(checked_items(other), (Ints{ 9 }));
}

namespace {
struct Greater {
	bool operator()(int a, int b) const { return a > b; }
};
} // namespace

TEST(List, SortRelinksElementsInPlace) {
	std::mt19937 rng(1234);
	// Around the insertion-sort threshold and well above it.
	for (int n : { 0, 1, 2, 3, 16, 17, 18, 100, 1000 }) {
		SCOPED_TRACE(n);
		List<int> l;
		std::vector<std::pair<List<int>::Element *, int>> held;
		for (int i = 0; i < n; i++) {
			int v = int(rng() % 50); // Plenty of duplicates.
			held.push_back({ l.push_back(v), v });
		}

		const uint64_t allocs = Memory::get_alloc_count();
		const uint64_t usage = Memory::get_mem_usage();
		l.sort();
		EXPECT_EQ(Memory::get_mem_usage(), usage); // The temporary array is gone.
		if (n < 2) {
			EXPECT_EQ(Memory::get_alloc_count(), allocs); // Nothing to sort: no array.
		}

		std::vector<int> expected;
		for (auto &h : held) {
			expected.push_back(h.second);
		}
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(checked_items(l), expected);

		// Every element pointer held before is still in the list, unchanged.
		for (auto &h : held) {
			EXPECT_EQ(h.first->get(), h.second);
		}
		std::vector<const List<int>::Element *> in_list;
		for (const List<int>::Element *E = l.front(); E; E = E->next()) {
			in_list.push_back(E);
		}
		std::vector<const List<int>::Element *> before;
		for (auto &h : held) {
			before.push_back(h.first);
		}
		std::sort(in_list.begin(), in_list.end());
		std::sort(before.begin(), before.end());
		EXPECT_EQ(in_list, before);
	}

	List<int> l = make_list({ 3, 9, 1, 7 });
	l.sort_custom<Greater>();
	EXPECT_EQ(checked_items(l), (Ints{ 9, 7, 3, 1 }));
}

TEST(List, SortNeverCopiesValues) {
	List<Counted> l;
	for (int v : { 5, 3, 8, 1, 9, 2, 7, 4, 6, 0, 15, 13, 18, 11, 19, 12, 17, 14, 16, 10 }) {
		l.push_back(Counted(v));
	}
	const int alive = Counted::alive;
	l.sort();
	EXPECT_EQ(Counted::alive, alive);
	int expect = 0;
	for (List<Counted>::Element *E = l.front(); E; E = E->next()) {
		EXPECT_EQ(E->get().v, expect++);
	}
}

TEST(List, CopyAssignAndRelease) {
	const uint64_t start = Memory::get_mem_usage();
	const int alive = Counted::alive;
	{
		List<Counted> a;
		for (int i = 0; i < 5; i++) {
			a.push_back(Counted(i));
		}
		List<Counted> b(a);
		b.front()->get().v = 100; // Copies own their elements.
		EXPECT_EQ(a.front()->get().v, 0);
		EXPECT_EQ(b.size(), 5);

		List<Counted> c;
		c.push_back(Counted(42));
		c = a;
		EXPECT_EQ(c.size(), 5);
		EXPECT_EQ(c.back()->get().v, 4);

		List<Counted> &same = c;
		c = same; // Self-assignment keeps the elements.
		EXPECT_EQ(c.size(), 5);
		EXPECT_EQ(c[3].v, 3);

		c = List<Counted>(); // Assigning an empty list frees the record.
		EXPECT_EQ(c.size(), 0);
		EXPECT_EQ(Counted::alive, alive + 10);

		a.clear();
		EXPECT_EQ(a.front(), nullptr);
		EXPECT_EQ(Counted::alive, alive + 5);
	}
	EXPECT_EQ(Counted::alive, alive);
	EXPECT_EQ(Memory::get_mem_usage(), start);
}
