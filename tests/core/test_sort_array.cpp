#include "core/sort_array.h"
#include "core/vector.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

template <class T>
static std::vector<T> items(const Vector<T> &p_v) {
	return std::vector<T>(p_v.ptr(), p_v.ptr() + p_v.size());
}

TEST(SortArray, SortsEverySizeAroundTheThreshold) {
	std::mt19937 rng(1234);
	// Sizes on both sides of the 16-element insertion threshold, and inputs
	// that defeat naive pivots (sorted, reversed, all equal, organ pipe).
	for (int n : { 0, 1, 2, 15, 16, 17, 33, 100, 1000, 5000 }) {
		for (int pattern = 0; pattern < 5; pattern++) {
			Vector<int> v;
			for (int i = 0; i < n; i++) {
				int x;
				switch (pattern) {
					case 0:
						x = int(rng() % 1000);
						break;
					case 1:
						x = i;
						break;
					case 2:
						x = n - i;
						break;
					case 3:
						x = 7;
						break;
					default:
						x = i < n / 2 ? i : n - i;
						break;
				}
				v.push_back(x);
			}
			std::vector<int> expected = items(v);
			std::sort(expected.begin(), expected.end());
			v.sort();
			ASSERT_EQ(items(v), expected) << "n=" << n << " pattern=" << pattern;
		}
	}
}

struct Desc {
	bool operator()(int a, int b) const { return a > b; }
};

TEST(SortArray, CustomComparator) {
	Vector<int> v;
	for (int i = 0; i < 40; i++) {
		v.push_back((i * 17) % 40);
	}
	v.sort_custom<Desc>();
	for (int i = 0; i < 40; i++) {
		ASSERT_EQ(v[i], 39 - i);
	}
}

struct AlwaysTrue {
	bool operator()(int, int) const { return true; }
};

TEST(SortArray, BadComparatorIsReportedAndLosesNothing) {
	for (int n : { 10, 40, 300 }) {
		ErrorCapture cap;
		Vector<int> v;
		for (int i = 0; i < n; i++) {
			v.push_back(i);
		}
		v.sort_custom<AlwaysTrue>();
		std::vector<int> got = items(v);
		std::sort(got.begin(), got.end());
		std::vector<int> expected(n);
		for (int i = 0; i < n; i++) {
			expected[i] = i;
		}
		EXPECT_EQ(got, expected) << "n=" << n;
		// Small ranges only see the guarded insertion sort, which a bad
		// comparator cannot push out of range; larger ones are caught.
		if (n <= 16) {
			EXPECT_EQ(cap.count(), 0u);
		} else {
			ASSERT_GT(cap.count(), 0u);
		}
		bool saw_partitioner = false;
		for (const ErrorRecord &r : cap.records) {
			EXPECT_EQ(r.message, "bad comparison function; sorting will be broken");
			EXPECT_EQ(r.file, "./core/sort_array.h");
			EXPECT_TRUE(r.function == "partitioner" || r.function == "unguarded_linear_insert") << r.function;
			saw_partitioner |= r.function == "partitioner";
		}
		// Only more than 16 elements take the partition path.
		EXPECT_EQ(saw_partitioner, n > 16);
	}
}
