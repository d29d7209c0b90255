#include "core/cowdata.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

// Counts constructions and destructions to catch leaks and double
// destruction of non-trivial elements.
struct Tracked {
	static int alive;
	int v = -1;
	Tracked() { alive++; }
	Tracked(int p_v) :
			v(p_v) { alive++; }
	Tracked(const Tracked &o) :
			v(o.v) { alive++; }
	Tracked &operator=(const Tracked &o) {
		v = o.v;
		return *this;
	}
	~Tracked() { alive--; }
	bool operator==(const Tracked &o) const { return v == o.v; }
	bool operator<(const Tracked &o) const { return v < o.v; }
};
int Tracked::alive = 0;

template <class T>
static Vector<T> make(std::initializer_list<T> p_items) {
	Vector<T> v;
	for (const T &t : p_items) {
		v.push_back(t);
	}
	return v;
}

template <class T>
static std::vector<T> items(const Vector<T> &p_v) {
	std::vector<T> out;
	for (int i = 0; i < p_v.size(); i++) {
		out.push_back(p_v[i]);
	}
	return out;
}

static uint32_t refcount_of(const void *p_elements) {
	return *reinterpret_cast<const uint32_t *>(static_cast<const uint8_t *>(p_elements) - 8);
}

static uint64_t area_of(const void *p_elements) {
	return *reinterpret_cast<const uint64_t *>(static_cast<const uint8_t *>(p_elements) - 16);
}

TEST(CowData, EmptyHoldsNoBlock) {
	Vector<int> v;
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_TRUE(v.empty());
	EXPECT_EQ(v.size(), 0);
	v.push_back(1);
	v.clear();
	EXPECT_EQ(v.ptr(), nullptr);
}

TEST(CowData, CopiesShareUntilWritten) {
	Vector<int> a = make({ 1, 2, 3 });
	Vector<int> b = a;
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(refcount_of(a.ptr()), 2u);

	b.write[1] = 20;
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(items(b), (std::vector<int>{ 1, 20, 3 }));
	EXPECT_EQ(refcount_of(a.ptr()), 1u);
	EXPECT_EQ(refcount_of(b.ptr()), 1u);

	// Every writing operation detaches first.
	Vector<int> c = a;
	c.set(0, 9);
	EXPECT_EQ(a[0], 1);
	Vector<int> d = a;
	d.remove(0);
	EXPECT_EQ(a.size(), 3);
	Vector<int> e = a;
	e.insert(0, 0);
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 }));
	Vector<int> f = a;
	f.invert();
	EXPECT_EQ(items(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(items(f), (std::vector<int>{ 3, 2, 1 }));
	Vector<int> g = make({ 3, 1, 2 });
	Vector<int> h = g;
	h.sort();
	EXPECT_EQ(items(g), (std::vector<int>{ 3, 1, 2 }));
	EXPECT_EQ(items(h), (std::vector<int>{ 1, 2, 3 }));
}

TEST(CowData, ResizeRules) {
	ErrorCapture cap;
	Vector<int> a = make({ 1, 2, 3 });
	Vector<int> b = a;

	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().error, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(cap.last().function, "resize");
	EXPECT_EQ(a.size(), 3);

	// Same size: the block stays shared.
	EXPECT_EQ(a.resize(3), OK);
	EXPECT_EQ(a.ptr(), b.ptr());

	// Resizing to 0 only drops this holder's share.
	EXPECT_EQ(a.resize(0), OK);
	EXPECT_EQ(a.ptr(), nullptr);
	EXPECT_EQ(items(b), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(refcount_of(b.ptr()), 1u);
}

TEST(CowData, AreaGrowsByPowersOfTwo) {
	Vector<int64_t> v;
	v.resize(5);
	EXPECT_EQ(area_of(v.ptr()), 64u);
	const int64_t *before = v.ptr();
	v.resize(6);
	EXPECT_EQ(v.ptr(), before); // Still fits 64 bytes: no reallocation.
	EXPECT_EQ(area_of(v.ptr()), 64u);
	v.resize(8);
	EXPECT_EQ(area_of(v.ptr()), 64u);
	v.resize(9);
	EXPECT_EQ(area_of(v.ptr()), 128u);
	v.resize(2);
	EXPECT_EQ(area_of(v.ptr()), 16u); // Shrinking gives memory back.

	struct Three {
		int64_t a, b, c;
	};
	Vector<Three> t;
	t.resize(3);
	EXPECT_EQ(area_of(t.ptr()), 128u);
	Vector<int32_t> one;
	one.resize(1);
	EXPECT_EQ(area_of(one.ptr()), 4u);
}

TEST(CowData, OversizedResizeFailsCleanly) {
	ErrorCapture cap;
	Vector<int64_t> v = make<int64_t>({ 1, 2 });
	// More than 2^31 bytes is past this storage's limit: refused, unchanged.
	EXPECT_EQ(v.resize(300000000), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(v.size(), 2);
	EXPECT_EQ(v[1], 2);
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().error, "Condition \"!_get_alloc_size_checked(p_size, &alloc_size)\" is true. Returned: ERR_OUT_OF_MEMORY");
	EXPECT_FALSE(v.push_back(3)); // Still usable afterwards.
	EXPECT_EQ(v.size(), 3);
}

TEST(CowData, IndexErrorsAndPositions) {
	ErrorCapture cap;
	Vector<int> v = make({ 1, 2, 3 });

	EXPECT_EQ(v.insert(4, 9), ERR_INVALID_PARAMETER);
	v.remove(3);
	ASSERT_EQ(cap.count(), 2u);
	EXPECT_EQ(cap.records[0].error, "Index p_pos = 4 is out of bounds (size() + 1 = 4).");
	EXPECT_EQ(cap.records[0].function, "insert");
	EXPECT_EQ(cap.records[1].error, "Index p_index = 3 is out of bounds (size() = 3).");
	EXPECT_EQ(cap.records[1].function, "remove");
	EXPECT_EQ(items(v), (std::vector<int>{ 1, 2, 3 }));

	EXPECT_EQ(v.insert(3, 4), OK); // At the end: appends.
	EXPECT_EQ(v.insert(0, 0), OK);
	EXPECT_EQ(v.insert(2, 15), OK);
	EXPECT_EQ(items(v), (std::vector<int>{ 0, 1, 15, 2, 3, 4 }));

	EXPECT_FALSE(v.push_back(5)); // false means success.
	EXPECT_EQ(v.find(15), 2);
	EXPECT_EQ(v.find(15, 3), -1);
	EXPECT_EQ(v.find(42), -1);
	v.erase(15);
	v.erase(42); // Not there: nothing happens.
	EXPECT_EQ(items(v), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
	EXPECT_EQ(cap.count(), 2u);
}

TEST(CowData, InvertOddEvenAndSingle) {
	Vector<int> odd = make({ 1, 2, 3, 4, 5 });
	odd.invert();
	EXPECT_EQ(items(odd), (std::vector<int>{ 5, 4, 3, 2, 1 }));
	Vector<int> even = make({ 1, 2 });
	even.invert();
	EXPECT_EQ(items(even), (std::vector<int>{ 2, 1 }));
	Vector<int> single = make({ 7 });
	single.invert();
	EXPECT_EQ(items(single), (std::vector<int>{ 7 }));
}

TEST(CowData, NonTrivialElementsAreConstructedAndDestroyedOnce) {
	ASSERT_EQ(Tracked::alive, 0);
	{
		Vector<Tracked> v;
		v.resize(4);
		EXPECT_EQ(Tracked::alive, 4);
		EXPECT_EQ(v[3].v, -1); // Default-constructed.
		for (int i = 0; i < 4; i++) {
			v.write[i] = Tracked(i);
		}
		Vector<Tracked> copy = v;
		EXPECT_EQ(Tracked::alive, 4); // Sharing copies nothing.
		copy.write[0] = Tracked(10);
		EXPECT_EQ(Tracked::alive, 8);
		copy.remove(1);
		v.insert(1, Tracked(100));
		v.resize(2);
		EXPECT_EQ(Tracked::alive, 2 + 3);
		EXPECT_EQ(v[1].v, 100);
		v.erase(Tracked(100));
		EXPECT_EQ(items(v), (std::vector<Tracked>{ Tracked(0) }));
	}
	EXPECT_EQ(Tracked::alive, 0);
}

TEST(CowData, StringElementsShareAcrossThreads) {
	// Blocks shared between threads: each thread copies, writes its own copy
	// and drops it; the source must come through intact.
	Vector<String> src;
	for (int i = 0; i < 64; i++) {
		src.push_back(String("item") + itos(i));
	}
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&src, t]() {
			for (int i = 0; i < 500; i++) {
				Vector<String> mine = src;
				mine.write[i % 64] = String("changed") + itos(t);
				Vector<String> again = mine;
				again.resize(10);
			}
		});
	}
	for (std::thread &th : threads) {
		th.join();
	}
	for (int i = 0; i < 64; i++) {
		ASSERT_TRUE(src[i] == String("item") + itos(i));
	}
	EXPECT_EQ(refcount_of(src.ptr()), 1u);
}

TEST(CowDataDeathTest, FatalIndexOnRead) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	Vector<int> v = make({ 1, 2, 3 });
	EXPECT_DEATH((void)v.get(5), "FATAL: Index p_index = 5 is out of bounds \\(size\\(\\) = 3\\)\\.");
	EXPECT_DEATH(v.write[3] = 1, "FATAL: Index p_index = 3 is out of bounds \\(\\(\\(Vector<T> \\*\\)\\(this\\)\\)->_cowdata.size\\(\\) = 3\\)\\.");
}
