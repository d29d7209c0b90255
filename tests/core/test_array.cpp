#include "core/array.h"

#include "core/dictionary.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/variant.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

Array make(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

std::string describe(const Array &p_array) {
	std::string out = "[";
	for (int i = 0; i < p_array.size(); i++) {
		if (i) {
			out += ", ";
		}
		const Variant &v = p_array[i];
		out += Variant::get_type_name(v.get_type()).utf8().get_data();
		out += ":";
		out += String(v).utf8().get_data();
	}
	return out + "]";
}

// Same size and, element by element, the same type and value.
::testing::AssertionResult same_items(const Array &p_array, std::initializer_list<Variant> p_expected) {
	const Array expected = make(p_expected);
	bool ok = p_array.size() == expected.size();
	for (int i = 0; ok && i < p_array.size(); i++) {
		ok = p_array[i].get_type() == expected[i].get_type() && p_array[i] == expected[i];
	}
	if (ok) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << describe(p_array) << ", expected " << describe(expected);
}

void expect_report(const ErrorRecord &p_record, const char *p_function, const char *p_file, const std::string &p_error, const std::string &p_message) {
	EXPECT_EQ(p_record.function, p_function);
	EXPECT_EQ(p_record.file, p_file);
	EXPECT_EQ(p_record.error, p_error);
	EXPECT_EQ(p_record.message, p_message);
}

} // namespace

TEST(Array, HandlesShareOneRecord) {
	Array a = make({ 1, 2 });
	Array b = a; // Copy construction.
	Array c;
	c = b; // Assignment.
	const Array &alias = c;
	c = alias; // Self-assignment changes nothing.

	b.push_back(3);
	EXPECT_TRUE(same_items(a, { 1, 2, 3 }));
	EXPECT_TRUE(same_items(c, { 1, 2, 3 }));
	EXPECT_TRUE(a == b);
	EXPECT_EQ(a.id(), c.id());

	c[0] = "x";
	EXPECT_TRUE(same_items(a, { "x", 2, 3 }));

	// A handle passed by value is still the same record.
	auto append_nil = [](Array p_copy) { p_copy.push_back(Variant()); };
	append_nil(a);
	EXPECT_EQ(b.size(), 4);

	a.clear();
	EXPECT_TRUE(b.empty());
	EXPECT_EQ(c.size(), 0);

	// Reassigning one handle leaves the others on the old record.
	Array d = make({ 9 });
	b = d;
	b.push_back(10);
	EXPECT_TRUE(same_items(d, { 9, 10 }));
	EXPECT_TRUE(a.empty());
	EXPECT_FALSE(a == b);

	// Through a Variant the array is shared too.
	Variant v = d;
	Array from_variant = v;
	from_variant.push_back(11);
	EXPECT_EQ(d.size(), 3);
}

TEST(Array, IdentityAndDeepEquality) {
	Array a = make({ 1, make({ 2 }), "s" });
	Array b = make({ 1, make({ 2 }), "s" });
	EXPECT_FALSE(a == b);
	EXPECT_TRUE(a.deep_equal(b));
	EXPECT_TRUE(a.deep_equal(a));

	struct Case {
		Array other;
		bool equal;
	} cases[] = {
		{ make({ 1, make({ 2 }) }), false },        // Shorter.
		{ make({ 1, make({ 3 }), "s" }), false },   // Nested difference.
		{ make({ 1.0, make({ 2 }), "s" }), false }, // INT against REAL.
		{ make({ 1, make({ 2 }), String("s") }), true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(a.deep_equal(c.other), c.equal) << describe(c.other);
	}
}

TEST(Array, DeepEqualRecursionLimit) {
	ErrorCapture cap;
	Array a = make({ 1 });
	Array b = make({ 2 });
	EXPECT_TRUE(a.deep_equal(b, 101)); // Gives up, and says so.
	ASSERT_EQ(cap.count(), 1u);
	expect_report(cap.last(), "deep_equal", "core/array.cpp", "Condition \"p_recursion_count > 100\" is true. Returned: true", "Max recursion reached");

	// Below the limit the elements are still compared.
	cap.clear();
	EXPECT_FALSE(a.deep_equal(b, 99));
	EXPECT_EQ(cap.count(), 0u);
}

TEST(Array, CyclicArraysCompareHashAndCopyWithoutEndlessRecursion) {
	ErrorCapture cap;

	// a = [1, a, a] and b = [1, b, b]: without a cycle check the comparison
	// would branch twice per level down to the recursion limit.
	Array a = make({ 1 });
	a.push_back(a);
	a.push_back(a);
	Array b = make({ 1 });
	b.push_back(b);
	b.push_back(b);
	EXPECT_TRUE(a.deep_equal(b));
	EXPECT_TRUE(Variant(a).deep_equal(Variant(b)));

	Array c = make({ 2 });
	c.push_back(c);
	c.push_back(c);
	EXPECT_FALSE(a.deep_equal(c));

	// The hash ends and is the same for the same shape.
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_NE(a.hash(), c.hash());

	// A deep copy keeps the cycle: the copy holds itself, not the original.
	Array copy = a.duplicate(true);
	EXPECT_FALSE(copy == a);
	ASSERT_EQ(copy.size(), 3);
	EXPECT_TRUE(Array(copy[1]) == copy);
	EXPECT_TRUE(Array(copy[2]) == copy);
	EXPECT_TRUE(copy.deep_equal(a));

	// Through a dictionary as well.
	Array outer = make({ "o" });
	Dictionary d;
	d["back"] = outer;
	outer.push_back(d);
	Array outer_copy = outer.duplicate(true);
	Dictionary d_copy = outer_copy[1];
	EXPECT_FALSE(d_copy == d);
	EXPECT_TRUE(Array(d_copy["back"]) == outer_copy);
	EXPECT_EQ(outer.hash(), outer.hash());

	EXPECT_EQ(cap.count(), 0u);

	// Break the cycles so that the records can be freed.
	for (Array *x : { &a, &b, &c, &copy, &outer, &outer_copy }) {
		x->clear();
	}
}

TEST(Array, DuplicateIsIndependent) {
	Array inner = make({ 1 });
	Array a = make({ inner, "t" });

	Array shallow = a.duplicate(false);
	EXPECT_FALSE(shallow == a);
	shallow.push_back(3);
	EXPECT_EQ(a.size(), 2);
	Array(shallow[0]).push_back(2); // The inner array is shared.
	EXPECT_TRUE(same_items(inner, { 1, 2 }));

	Array deep = a.duplicate(true);
	Array deep_inner = deep[0];
	EXPECT_FALSE(deep_inner == inner);
	deep_inner.push_back(99);
	EXPECT_TRUE(same_items(inner, { 1, 2 }));
	EXPECT_TRUE(same_items(deep_inner, { 1, 2, 99 }));

	EXPECT_TRUE(Array().duplicate(true).empty());
}

TEST(Array, SliceTable) {
	const Array src = make({ 0, 1, 2, 3, 4 });
	struct Case {
		int begin, end, step;
		std::vector<int> expected;
	} cases[] = {
		{ 1, 3, 1, { 1, 2, 3 } },
		{ -2, -1, 1, { 3, 4 } },
		{ 4, 0, -2, { 4, 2, 0 } },
		{ -1, 0, -1, { 4, 3, 2, 1, 0 } },
		{ 0, 10, 1, { 0, 1, 2, 3, 4 } },
		{ 5, 6, 1, {} },
		{ 0, -6, 1, {} },
		{ 0, -5, 1, { 0 } },
		{ 3, 1, 1, {} },
		{ -10, 2, 1, { 0, 1, 2 } }, // Begin pulled to the first element.
		{ 10, 2, -1, { 4, 3, 2 } }, // Going down, a begin past the end starts at the last element.
		{ -6, 0, -1, {} },
		{ 2, 10, -1, {} },
		{ 0, 4, 3, { 0, 3 } },
		{ 0, 4, 2147483647, { 0 } }, // A huge step must not overflow.
		{ 4, 0, -2147483647, { 4 } },
		{ 4, 0, INT32_MIN, { 4 } },
	};
	for (const Case &c : cases) {
		Array got = src.slice(c.begin, c.end, c.step);
		std::vector<int> items;
		for (int i = 0; i < got.size(); i++) {
			items.push_back(got[i]);
		}
		EXPECT_EQ(items, c.expected) << c.begin << ", " << c.end << ", " << c.step;
		EXPECT_FALSE(got == src);
	}

	ErrorCapture cap;
	Array zero_step = src.slice(0, 4, 0);
	EXPECT_TRUE(zero_step.empty());
	ASSERT_EQ(cap.count(), 1u);
	expect_report(cap.last(), "slice", "core/array.cpp", "Condition \"p_step == 0\" is true. Returned: new_arr", "Array slice step size cannot be zero.");

	EXPECT_TRUE(Array().slice(0, 1).empty());
}

TEST(Array, SliceCopiesShallowOrDeep) {
	Array inner = make({ 1 });
	Array src = make({ inner, 2 });
	Array shallow = src.slice(0, 0);
	EXPECT_TRUE(Array(shallow[0]) == inner);
	Array deep = src.slice(0, 1, 1, true);
	EXPECT_FALSE(Array(deep[0]) == inner);
	EXPECT_TRUE(Array(deep[0]).deep_equal(inner));
	deep.push_back(3);
	EXPECT_EQ(src.size(), 2);
}

TEST(Array, SearchingIsTypeStrict) {
	const Array a = make({ 1, "x", 1, 2.0, 1 });

	struct Case {
		Variant value;
		int from;
		int find, rfind;
	} cases[] = {
		{ 1, 0, 0, 4 }, // rfind from -1: the last element.
		{ 1, 1, 2, 4 },
		{ 1, 5, -1, 4 },  // find from >= size: -1.
		{ 1, -1, -1, 4 }, // A negative from is not counted from the end by find.
		{ 2.0, 0, 3, 3 },
		{ 2, 0, -1, -1 }, // The INT 2 is not the REAL 2.0.
		{ 1.0, 0, -1, -1 },
		{ "x", 0, 1, 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(a.find(c.value, c.from), c.find) << String(c.value).utf8().get_data() << " from " << c.from;
		EXPECT_EQ(a.rfind(c.value), c.rfind);
		EXPECT_EQ(a.find_last(c.value), c.rfind);
	}

	struct RCase {
		int from;
		int expected;
	} rcases[] = {
		{ 3, 2 }, // Last 1 at or before index 3.
		{ 1, 0 },
		{ 0, 0 },
		{ -2, 2 }, // -2 + 5 = 3.
		{ -5, 0 }, // 0.
		{ -6, 4 }, // Still negative: from the last element.
		{ 99, 4 }, // Past the end: from the last element.
	};
	for (const RCase &c : rcases) {
		EXPECT_EQ(a.rfind(1, c.from), c.expected) << c.from;
	}
	EXPECT_EQ(Array().rfind(1), -1);
	EXPECT_EQ(Array().find(1), -1);

	EXPECT_EQ(a.count(1), 3);
	EXPECT_EQ(a.count(1.0), 0);
	EXPECT_EQ(a.count("y"), 0);
	EXPECT_TRUE(a.has(2.0));
	EXPECT_FALSE(a.has(2));
	EXPECT_FALSE(make({ 1 }).has(1.0));
}

TEST(Array, FrontBackAndPops) {
	ErrorCapture cap;
	Array empty;
	EXPECT_EQ(empty.front().get_type(), Variant::NIL);
	EXPECT_EQ(empty.back().get_type(), Variant::NIL);
	ASSERT_EQ(cap.count(), 2u);
	expect_report(cap.records[0], "front", "core/array.cpp", "Condition \"_p->array.size() == 0\" is true. Returned: Variant()", "Can't take value from empty array.");
	expect_report(cap.records[1], "back", "core/array.cpp", "Condition \"_p->array.size() == 0\" is true. Returned: Variant()", "Can't take value from empty array.");

	cap.clear();
	EXPECT_EQ(empty.pop_back().get_type(), Variant::NIL);
	EXPECT_EQ(empty.pop_front().get_type(), Variant::NIL);
	EXPECT_EQ(empty.pop_at(0).get_type(), Variant::NIL);
	EXPECT_EQ(empty.pop_at(-3).get_type(), Variant::NIL);
	EXPECT_EQ(cap.count(), 0u);

	Array a = make({ 1, 2, 3, 4 });
	EXPECT_EQ(int(a.front()), 1);
	EXPECT_EQ(int(a.back()), 4);
	EXPECT_EQ(int(a.pop_front()), 1);
	EXPECT_EQ(int(a.pop_back()), 4);
	EXPECT_TRUE(same_items(a, { 2, 3 }));
	EXPECT_EQ(cap.count(), 0u);
}

TEST(Array, PopAt) {
	struct Case {
		int pos;
		Variant result;
		std::vector<int> left;
		const char *message; // Null when nothing is reported.
	} cases[] = {
		{ -1, 3, { 1, 2 }, nullptr },
		{ 0, 1, { 2, 3 }, nullptr },
		{ 1, 2, { 1, 3 }, nullptr },
		{ -3, 1, { 2, 3 }, nullptr },
		{ 3, Variant(), { 1, 2, 3 }, "The calculated index 3 is out of bounds (the array has 3 elements). Leaving the array untouched and returning `null`." },
		{ -5, Variant(), { 1, 2, 3 }, "The calculated index -2 is out of bounds (the array has 3 elements). Leaving the array untouched and returning `null`." },
	};
	for (const Case &c : cases) {
		ErrorCapture cap;
		Array a = make({ 1, 2, 3 });
		Variant got = a.pop_at(c.pos);
		EXPECT_EQ(got.get_type(), c.result.get_type()) << c.pos;
		EXPECT_TRUE(got == c.result) << c.pos;
		std::vector<int> left;
		for (int i = 0; i < a.size(); i++) {
			left.push_back(a[i]);
		}
		EXPECT_EQ(left, c.left) << c.pos;
		if (c.message) {
			ASSERT_EQ(cap.count(), 1u) << c.pos;
			const int calculated = c.pos < 0 ? c.pos + 3 : c.pos;
			expect_report(cap.last(), "pop_at", "core/array.cpp",
			    "Index p_pos = " + std::to_string(calculated) + " is out of bounds (_p->array.size() = 3).", c.message);
		} else {
			EXPECT_EQ(cap.count(), 0u) << c.pos;
		}
	}
}

TEST(Array, InsertRemoveAndResizeAtTheEdges) {
	ErrorCapture cap;
	Array a = make({ 1, 2 });
	a.insert(2, 3); // At size(): appends.
	a.insert(0, 0);
	a.insert(2, "m");
	EXPECT_TRUE(same_items(a, { 0, 1, "m", 2, 3 }));
	EXPECT_EQ(cap.count(), 0u);

	a.insert(-1, 9);
	a.insert(6, 9);
	EXPECT_TRUE(same_items(a, { 0, 1, "m", 2, 3 }));
	ASSERT_EQ(cap.count(), 2u);
	EXPECT_EQ(cap.records[0].error, "Index p_pos = -1 is out of bounds (size() + 1 = 6).");
	EXPECT_EQ(cap.records[1].error, "Index p_pos = 6 is out of bounds (size() + 1 = 6).");

	cap.clear();
	a.remove(2);
	EXPECT_TRUE(same_items(a, { 0, 1, 2, 3 }));
	a.remove(4);
	a.remove(-1);
	EXPECT_TRUE(same_items(a, { 0, 1, 2, 3 }));
	ASSERT_EQ(cap.count(), 2u);
	EXPECT_EQ(cap.records[0].error, "Index p_index = 4 is out of bounds (size() = 4).");
	EXPECT_EQ(cap.records[1].error, "Index p_index = -1 is out of bounds (size() = 4).");

	cap.clear();
	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(a.size(), 4);
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().error, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");

	EXPECT_EQ(a.resize(6), OK);
	EXPECT_TRUE(same_items(a, { 0, 1, 2, 3, Variant(), Variant() }));
	EXPECT_EQ(a.resize(1), OK);
	EXPECT_TRUE(same_items(a, { 0 }));
	EXPECT_EQ(a.resize(0), OK);
	EXPECT_TRUE(a.empty());

	a.push_front("f");
	a.push_front(1);
	EXPECT_TRUE(same_items(a, { 1, "f" }));
}

TEST(Array, BadIndexIsReportedNotFatal) {
	ErrorCapture cap;
	Array a = make({ 1 });
	const Array &ca = a;
	a[1] = "lost";
	EXPECT_EQ(ca[-1].get_type(), Variant::NIL); // The scratch was reset.
	EXPECT_EQ(a.get(5).get_type(), Variant::NIL);
	a.set(1, 2);
	a.set(-1, 2);
	EXPECT_TRUE(same_items(a, { 1 }));
	ASSERT_EQ(cap.count(), 5u);
	EXPECT_EQ(cap.records[0].error, "Index p_idx = 1 is out of bounds (_p->array.size() = 1).");
	EXPECT_EQ(cap.records[1].error, "Index p_idx = -1 is out of bounds (_p->array.size() = 1).");
	EXPECT_EQ(cap.records[3].function, "set");
}

TEST(Array, ArgumentsTakenFromTheSameArray) {
	// Each element is copied before the storage moves or changes.
	Array a = make({ "a", "b" });
	for (int i = 0; i < 40; i++) {
		a.push_back(a[0]); // Growth reallocates the storage.
	}
	EXPECT_EQ(a.count("a"), 41);

	Array b = make({ "a", "b" });
	b.push_front(b[1]);
	b.insert(1, b[0]);
	EXPECT_TRUE(same_items(b, { "b", "b", "a", "b" }));

	Array c = make({ 1, make({ 5 }), 3 });
	c.fill(c[1]);
	Array inner = c[0];
	EXPECT_TRUE(same_items(inner, { 5 }));
	EXPECT_TRUE(Array(c[2]) == inner);

	Array d = make({ 1, 2, 1 });
	d.erase(d[2]);
	EXPECT_TRUE(same_items(d, { 2, 1 }));
	d.erase(7); // Absent: silently nothing.
	d.erase(2.0);
	EXPECT_TRUE(same_items(d, { 2, 1 }));
}

TEST(Array, AppendArray) {
	Array a = make({ 1, 2 });
	a.append_array(a);
	EXPECT_TRUE(same_items(a, { 1, 2, 1, 2 }));

	Array b = make({ "x" });
	b.append_array(make({ 3, make({}) }));
	b.append_array(Array());
	EXPECT_EQ(b.size(), 3);
	EXPECT_EQ(Variant(b[2]).get_type(), Variant::ARRAY);

	Array shared = a;
	a.append_array(make({ 9 }));
	EXPECT_EQ(shared.size(), 5);
}

TEST(Array, Hash) {
	EXPECT_EQ(Array().hash(), 177573u);

	struct Case {
		Variant element;
	} cases[] = { { 1 }, { -1 }, { "abc" }, { 2.5 }, { Variant() } };
	for (const Case &c : cases) {
		EXPECT_EQ(make({ c.element }).hash(), uint32_t(177573u * 33u + c.element.hash()));
	}

	const uint32_t h12 = make({ 1, 2 }).hash();
	EXPECT_EQ(h12, uint32_t((177573u * 33u + 1u) * 33u + 2u));
	EXPECT_NE(h12, make({ 2, 1 }).hash());

	// Nested arrays hash by content; the record does not matter.
	EXPECT_EQ(make({ make({ 1 }) }).hash(), make({ make({ 1 }) }).hash());
	EXPECT_EQ(make({ make({ 1 }) }).hash(), uint32_t(177573u * 33u + make({ 1 }).hash()));
	EXPECT_EQ(Variant(make({ 7 })).hash(), make({ 7 }).hash());

	// Hashing and deep comparison allocate nothing, not even per-thread
	// bookkeeping that would outlive the call.
	Array nested = make({ make({ make({ 1 }) }), 2 });
	Array nested2 = nested.duplicate(true);
	const uint64_t usage0 = Memory::get_mem_usage();
	EXPECT_EQ(nested.hash(), nested2.hash());
	EXPECT_TRUE(nested.deep_equal(nested2));
	EXPECT_EQ(Memory::get_mem_usage(), usage0);
}

TEST(Array, MinMax) {
	struct Case {
		Array items;
		Variant min, max;
	} cases[] = {
		{ make({ 3, 1, 2 }), 1, 3 },
		{ make({ 1, 1.0 }), 1, 1 }, // Ties keep the earlier element: INT.
		{ make({ 1.0, 1 }), 1.0, 1.0 },
		{ make({ 2, 0.5, 7 }), 0.5, 7 }, // INT and REAL compare by value.
		{ make({ "b", "a", "c" }), "a", "c" },
		{ make({ 4 }), 4, 4 },
		{ Array(), Variant(), Variant() },
		{ make({ 1, "a" }), Variant(), Variant() }, // Cannot be compared.
		{ make({ 1, Variant() }), Variant(), Variant() },
	};
	ErrorCapture cap;
	for (const Case &c : cases) {
		Variant mn = c.items.min();
		Variant mx = c.items.max();
		EXPECT_EQ(mn.get_type(), c.min.get_type()) << describe(c.items);
		EXPECT_TRUE(mn == c.min) << describe(c.items);
		EXPECT_EQ(mx.get_type(), c.max.get_type()) << describe(c.items);
		EXPECT_TRUE(mx == c.max) << describe(c.items);
	}
	EXPECT_EQ(cap.count(), 0u);
}

TEST(Array, ShuffleAndInvert) {
	const uint64_t seed = 12345;
	Math::seed(seed);
	Array one = make({ 1 });
	one.shuffle();
	Array().shuffle();
	const uint32_t next = Math::rand();
	Math::seed(seed);
	EXPECT_EQ(Math::rand(), next); // No number was drawn for 0 or 1 element.
	EXPECT_TRUE(same_items(one, { 1 }));

	Array a;
	for (int i = 0; i < 50; i++) {
		a.push_back(i);
	}
	Array shared = a;
	Math::seed(seed);
	a.shuffle();
	// The same seed draws the same permutation, which the shared handle sees.
	Array again;
	for (int i = 0; i < 50; i++) {
		again.push_back(i);
	}
	Math::seed(seed);
	again.shuffle();
	EXPECT_TRUE(shared.deep_equal(again));
	std::vector<int> items;
	bool moved = false;
	for (int i = 0; i < a.size(); i++) {
		items.push_back(a[i]);
		moved |= int(a[i]) != i;
	}
	EXPECT_TRUE(moved);
	std::sort(items.begin(), items.end());
	for (int i = 0; i < 50; i++) {
		ASSERT_EQ(items[i], i);
	}

	Array odd = make({ 1, 2, 3 });
	EXPECT_TRUE(&odd.invert() == &odd);
	EXPECT_TRUE(same_items(odd, { 3, 2, 1 }));
	Array even = make({ 1, "2", 3.0, 4 });
	even.invert();
	EXPECT_TRUE(same_items(even, { 4, 3.0, "2", 1 }));
	Array().invert();
}

TEST(Array, Sort) {
	Array a = make({ 3, 1, 2 });
	Array shared = a;
	EXPECT_TRUE(&a.sort() == &a);
	EXPECT_TRUE(same_items(shared, { 1, 2, 3 }));

	Array e;
	e.sort();
	EXPECT_TRUE(e.empty());
	Array one = make({ "x" });
	one.sort();
	EXPECT_TRUE(same_items(one, { "x" }));

	// Up to 16 elements only the insertion pass runs, which keeps equal
	// elements in their order: 1.0 stays in front of 1.
	Array mixed = make({ 2, 1.0, 1 });
	mixed.sort();
	EXPECT_TRUE(same_items(mixed, { 1.0, 1, 2 }));

	Array strings = make({ "b", "", "ab", "a" });
	strings.sort();
	EXPECT_TRUE(same_items(strings, { "", "a", "ab", "b" }));
}

TEST(Array, SortLargeAgreesWithStdSort) {
	std::mt19937 rng(7);
	for (int n : { 17, 100, 1000 }) {
		Array a;
		std::vector<int> expected;
		for (int i = 0; i < n; i++) {
			const int x = int(rng() % 200) - 100;
			a.push_back(x);
			expected.push_back(x);
		}
		std::sort(expected.begin(), expected.end());
		a.sort();
		ASSERT_EQ(a.size(), n);
		for (int i = 0; i < n; i++) {
			ASSERT_EQ(int(a[i]), expected[i]) << "n=" << n << " i=" << i;
		}
	}
}

TEST(Array, SortOfUnorderableValuesKeepsEveryElement) {
	// Dictionaries have no order: every comparison is false. Nothing is lost
	// or duplicated, whatever the order that results.
	ErrorCapture cap;
	Array a;
	std::vector<const void *> ids;
	for (int i = 0; i < 40; i++) {
		Dictionary d;
		d[i] = i;
		ids.push_back(d.id());
		a.push_back(d);
	}
	a.sort();
	std::vector<const void *> got;
	for (int i = 0; i < a.size(); i++) {
		got.push_back(Dictionary(a[i]).id());
	}
	std::sort(ids.begin(), ids.end());
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, ids);
}

TEST(Array, Bsearch) {
	const Array a = make({ 1, 2, 2, 3 });
	struct Case {
		Variant value;
		bool before;
		int expected;
	} cases[] = {
		{ 2, true, 1 },
		{ 2, false, 3 },
		{ 0, true, 0 },
		{ 0, false, 0 },
		{ 9, true, 4 },
		{ 9, false, 4 },
		{ 1, true, 0 },
		{ 1, false, 1 },
		{ 3, false, 4 },
		{ 2.5, true, 3 }, // Compared by value.
	};
	for (const Case &c : cases) {
		Array copy = a;
		EXPECT_EQ(copy.bsearch(c.value, c.before), c.expected) << String(c.value).utf8().get_data() << " " << c.before;
	}
	EXPECT_EQ(Array().bsearch(5, true), 0);
	EXPECT_EQ(Array().bsearch(5, false), 0);

	// Larger: the first and the last insertion position of each value.
	Array big;
	for (int i = 0; i < 100; i++) {
		big.push_back(i / 4);
	}
	for (int v = 0; v < 25; v++) {
		EXPECT_EQ(big.bsearch(v, true), v * 4);
		EXPECT_EQ(big.bsearch(v, false), v * 4 + 4);
	}
}

TEST(Array, RefcountAcrossThreads) {
	const uint64_t usage0 = Memory::get_mem_usage();
	{
		Array shared = make({ 1, "two", make({ 3 }) });
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; t++) {
			threads.emplace_back([shared]() {
				for (int i = 0; i < 20000; i++) {
					Array copy = shared;
					Array other;
					other = copy;
					Variant v = other;
					if (Array(v).size() != 3) {
						ADD_FAILURE() << "record changed under a copy";
						return;
					}
				}
			});
		}
		for (std::thread &th : threads) {
			th.join();
		}
		EXPECT_TRUE(same_items(shared, { 1, "two", shared[2] }));
	}
	// Every raise was released: the record and its elements are gone.
	EXPECT_EQ(Memory::get_mem_usage(), usage0);
}
