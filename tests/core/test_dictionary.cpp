#include "core/dictionary.h"

#include "core/array.h"
#include "core/math/math_funcs.h"
#include "core/os/memory.h"
#include "core/variant.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

typedef std::pair<Variant, Variant> Entry;

Dictionary make(std::initializer_list<Entry> p_entries) {
	Dictionary d;
	for (const Entry &e : p_entries) {
		d[e.first] = e.second;
	}
	return d;
}

Array make_array(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

std::string typed_text(const Variant &p_value) {
	return std::string(Variant::get_type_name(p_value.get_type()).utf8().get_data()) + ":" + String(p_value).utf8().get_data();
}

// The entries in order, each key and value with the same type and value.
::testing::AssertionResult same_entries(const Dictionary &p_dict, const std::vector<Entry> &p_expected) {
	bool ok = p_dict.size() == int(p_expected.size());
	int i = 0;
	for (const Entry &e : p_expected) {
		if (!ok) {
			break;
		}
		const Variant k = p_dict.get_key_at_index(i);
		const Variant v = p_dict.get_value_at_index(i);
		ok = k.get_type() == e.first.get_type() && k == e.first && v.get_type() == e.second.get_type() && v == e.second;
		i++;
	}
	if (ok) {
		return ::testing::AssertionSuccess();
	}
	std::string got;
	for (int j = 0; j < p_dict.size(); j++) {
		got += "(" + typed_text(p_dict.get_key_at_index(j)) + " " + typed_text(p_dict.get_value_at_index(j)) + ")";
	}
	return ::testing::AssertionFailure() << "got " << got;
}

} // namespace

TEST(Dictionary, HandlesShareOneRecord) {
	Dictionary a = make({ { "k", 1 } });
	Dictionary b = a;
	Dictionary c;
	c = b;
	const Dictionary &alias = c;
	c = alias;

	b["n"] = 2;
	EXPECT_TRUE(same_entries(a, { { "k", 1 }, { "n", 2 } }));
	EXPECT_TRUE(a == c);
	EXPECT_FALSE(a != c);
	EXPECT_EQ(a.id(), c.id());

	Variant v = a;
	Dictionary through_variant = v;
	through_variant.erase("k");
	EXPECT_TRUE(same_entries(c, { { "n", 2 } }));

	c.clear();
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(b.size(), 0);

	Dictionary other;
	b = other;
	b[1] = 1;
	EXPECT_EQ(other.size(), 1);
	EXPECT_TRUE(a.empty());
	EXPECT_TRUE(a != b);
}

TEST(Dictionary, InsertionOrder) {
	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	d.erase("a");
	d["a"] = 3;
	EXPECT_TRUE(same_entries(d, { { "b", 2 }, { "a", 3 } }));

	d["b"] = 4; // Overwriting keeps the position.
	EXPECT_TRUE(same_entries(d, { { "b", 4 }, { "a", 3 } }));
	EXPECT_TRUE(make_array({ "b", "a" }).deep_equal(d.keys()));
	EXPECT_TRUE(make_array({ 4, 3 }).deep_equal(d.values()));

	// Many keys, erasing every third: the order survives the index growing
	// and shrinking.
	Dictionary big;
	for (int i = 0; i < 300; i++) {
		big[i] = i * 2;
	}
	for (int i = 0; i < 300; i += 3) {
		EXPECT_TRUE(big.erase(i));
	}
	for (int i = 0; i < 300; i += 3) {
		big[i] = -i;
	}
	ASSERT_EQ(big.size(), 300);
	int pos = 0;
	for (int i = 0; i < 300; i++) {
		if (i % 3) {
			ASSERT_EQ(int(big.get_key_at_index(pos)), i);
			ASSERT_EQ(int(big.get_value_at_index(pos)), i * 2);
			pos++;
		}
	}
	for (int i = 0; i < 300; i += 3) {
		ASSERT_EQ(int(big.get_key_at_index(pos)), i);
		ASSERT_EQ(int(big.get_value_at_index(pos)), -i);
		pos++;
	}

	d.clear();
	d["z"] = 1;
	EXPECT_TRUE(same_entries(d, { { "z", 1 } }));
}

TEST(Dictionary, OnlyTheSubscriptInserts) {
	Dictionary d = make({ { "a", 1 } });
	const Dictionary &cd = d;

	EXPECT_EQ(d.getptr("x"), nullptr);
	EXPECT_EQ(cd.getptr("x"), nullptr);
	EXPECT_EQ(d.get_valid("x").get_type(), Variant::NIL);
	EXPECT_EQ(int(d.get("x", 7)), 7);
	EXPECT_EQ(int(d.get("a", 7)), 1);
	EXPECT_FALSE(d.has("x"));
	EXPECT_FALSE(d.has_all(make_array({ "x" })));
	EXPECT_EQ(d.size(), 1);

	EXPECT_EQ(cd["x"].get_type(), Variant::NIL); // The read-only form inserts too.
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(d["y"].get_type(), Variant::NIL);
	EXPECT_TRUE(same_entries(d, { { "a", 1 }, { "x", Variant() }, { "y", Variant() } }));

	// A pointer to a stored value stays valid while other keys come and go.
	Variant *a = d.getptr("a");
	ASSERT_NE(a, nullptr);
	for (int i = 0; i < 500; i++) {
		d[i] = i;
	}
	for (int i = 0; i < 500; i++) {
		d.erase(i);
	}
	EXPECT_EQ(a, d.getptr("a"));
	*a = "changed";
	EXPECT_EQ(String(d["a"]), "changed");
}

TEST(Dictionary, KeysAreTypeStrict) {
	Dictionary d;
	d[1] = "int";
	d[1.0] = "real";
	d["1"] = "string";
	EXPECT_EQ(d.size(), 3);
	EXPECT_EQ(String(d[1]), "int");
	EXPECT_EQ(String(d[1.0]), "real");

	// A NaN key can be found again; 0.0 and -0.0 are one key.
	d[NAN] = "nan";
	EXPECT_TRUE(d.has(NAN));
	EXPECT_EQ(String(d.get(NAN, "none")), "nan");
	d[0.0] = "zero";
	d[-0.0] = "negative zero";
	EXPECT_EQ(d.size(), 5);
	EXPECT_EQ(String(d[0.0]), "negative zero");

	// Arrays as keys match by content, dictionaries by record.
	d[make_array({ 1, 2 })] = "array";
	EXPECT_TRUE(d.has(make_array({ 1, 2 })));
	Dictionary key = make({ { 1, 2 } });
	d[key] = "dict";
	EXPECT_TRUE(d.has(key));
	EXPECT_FALSE(d.has(make({ { 1, 2 } })));
}

TEST(Dictionary, PositionalAccess) {
	Dictionary d = make({ { "a", 10 }, { "b", 20 } });
	struct Case {
		int index;
		Variant key, value;
	} cases[] = {
		{ 0, "a", 10 },
		{ 1, "b", 20 },
		{ 2, Variant(), Variant() },
		{ -1, Variant(), Variant() },
		{ INT32_MIN, Variant(), Variant() },
	};
	ErrorCapture cap;
	for (const Case &c : cases) {
		const Variant k = d.get_key_at_index(c.index);
		const Variant v = d.get_value_at_index(c.index);
		EXPECT_EQ(k.get_type(), c.key.get_type()) << c.index;
		EXPECT_TRUE(k == c.key) << c.index;
		EXPECT_EQ(v.get_type(), c.value.get_type()) << c.index;
		EXPECT_TRUE(v == c.value) << c.index;
	}
	EXPECT_EQ(Dictionary().get_key_at_index(0).get_type(), Variant::NIL);
	EXPECT_EQ(cap.count(), 0u);

	EXPECT_TRUE(Dictionary().keys().empty());
	EXPECT_TRUE(Dictionary().values().empty());

	// get_key_list appends behind what the list already holds.
	List<Variant> list;
	list.push_back("before");
	d.get_key_list(&list);
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(String(list.front()->get()), "before");
	EXPECT_EQ(String(list.front()->next()->get()), "a");
	EXPECT_EQ(String(list.back()->get()), "b");
}

TEST(Dictionary, HasAll) {
	Dictionary d = make({ { "a", 1 }, { 2, 2 } });
	struct Case {
		Dictionary dict;
		Array keys;
		bool expected;
	} cases[] = {
		{ d, Array(), true },
		{ Dictionary(), Array(), true },
		{ Dictionary(), make_array({ "a" }), false },
		{ d, make_array({ "a", 2 }), true },
		{ d, make_array({ 2, "a", 2 }), true },
		{ d, make_array({ "a", 2.0 }), false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.dict.has_all(c.keys), c.expected);
	}
}

TEST(Dictionary, Erase) {
	Dictionary d = make({ { "a", 1 }, { "b", "a" } });
	EXPECT_TRUE(d.erase("a"));
	EXPECT_FALSE(d.erase("a"));
	EXPECT_FALSE(d.erase(Variant()));

	// The key may be the very value that the erase destroys.
	d["a"] = "a";
	EXPECT_TRUE(d.erase(d["a"]));
	EXPECT_TRUE(same_entries(d, { { "b", "a" } }));
	d["a"] = 2;
	EXPECT_TRUE(d.erase(d["b"]));
	EXPECT_TRUE(same_entries(d, { { "b", "a" } }));
	// Or its own stored key.
	EXPECT_TRUE(d.erase(*d.next()));
	EXPECT_TRUE(d.empty());
}

TEST(Dictionary, Next) {
	EXPECT_EQ(Dictionary().next(nullptr), nullptr);

	Dictionary d = make({ { "a", 1 }, { "b", 2 }, { "c", 3 } });
	std::vector<std::string> walked;
	for (const Variant *k = d.next(); k; k = d.next(k)) {
		walked.push_back(String(*k).utf8().get_data());
	}
	EXPECT_EQ(walked, (std::vector<std::string>{ "a", "b", "c" }));

	const Variant last = "c";
	const Variant absent = "zz";
	EXPECT_EQ(d.next(&last), nullptr);
	EXPECT_EQ(d.next(&absent), nullptr);
	// The result points at the stored key.
	const Variant a = "a";
	EXPECT_EQ(d.next(&a), d.next(d.next()));
}

TEST(Dictionary, Merge) {
	struct Case {
		bool overwrite;
		std::vector<Entry> expected;
	};
	const Case cases[] = {
		{ false, { { "a", 1 }, { "c", 3 } } },
		{ true, { { "a", 9 }, { "c", 3 } } },
	};
	for (const Case &c : cases) {
		Dictionary d = make({ { "a", 1 } });
		Dictionary other = make({ { "a", 9 }, { "c", 3 } });
		d.merge(other, c.overwrite);
		EXPECT_TRUE(same_entries(d, c.expected)) << c.overwrite;
		EXPECT_TRUE(same_entries(other, { { "a", 9 }, { "c", 3 } }));
	}

	for (bool overwrite : { false, true }) {
		Dictionary self = make({ { "x", 1 }, { "y", make_array({ 2 }) } });
		self.merge(self, overwrite);
		EXPECT_TRUE(same_entries(self, { { "x", 1 }, { "y", self["y"] } }));
		EXPECT_EQ(self.size(), 2);
	}
}

TEST(Dictionary, IdentityAndDeepEquality) {
	Dictionary ab = make({ { "a", 1 }, { "b", 2 } });
	Dictionary ab2 = make({ { "a", 1 }, { "b", 2 } });
	Dictionary ba = make({ { "b", 2 }, { "a", 1 } });
	EXPECT_TRUE(ab.deep_equal(ab2));
	EXPECT_FALSE(ab == ab2);
	EXPECT_TRUE(ab != ab2);
	EXPECT_FALSE(ab.deep_equal(ba)); // The order counts.
	EXPECT_TRUE(ab.deep_equal(ab));

	struct Case {
		Dictionary other;
		bool equal;
	} cases[] = {
		{ make({ { "a", 1 } }), false },
		{ make({ { "a", 1 }, { "b", 2.0 } }), false },
		{ make({ { "a", 1 }, { "c", 2 } }), false },
		{ make({ { "a", 1 }, { "b", 2 } }), true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(ab.deep_equal(c.other), c.equal);
	}

	// Nested containers compare by content.
	Dictionary n1 = make({ { "l", make_array({ 1, make({ { "x", 1 } }) }) } });
	Dictionary n2 = make({ { "l", make_array({ 1, make({ { "x", 1 } }) }) } });
	EXPECT_TRUE(n1.deep_equal(n2));
	EXPECT_TRUE(Variant(n1).deep_equal(Variant(n2)));
	Dictionary(Array(n2["l"])[1])["x"] = 2;
	EXPECT_FALSE(n1.deep_equal(n2));
}

TEST(Dictionary, DeepEqualRecursionLimit) {
	ErrorCapture cap;
	Dictionary a = make({ { 1, 1 } });
	Dictionary b = make({ { 1, 2 } });
	EXPECT_FALSE(a.deep_equal(b, 101)); // Where Array gives true.
	ASSERT_EQ(cap.count(), 1u);
	EXPECT_EQ(cap.last().function, "deep_equal");
	EXPECT_EQ(cap.last().file, "core/dictionary.cpp");
	EXPECT_EQ(cap.last().error, "Condition \"p_recursion_count > 100\" is true. Returned: 0");
	EXPECT_EQ(cap.last().message, "Max recursion reached");

	cap.clear();
	EXPECT_FALSE(a.deep_equal(b, 99));
	EXPECT_TRUE(a.deep_equal(a.duplicate(), 99));
	EXPECT_EQ(cap.count(), 0u);
}

TEST(Dictionary, Hash) {
	EXPECT_EQ(Dictionary().hash(), 177591u);

	const Variant k = "key";
	const Variant v = 2.5;
	EXPECT_EQ(make({ { k, v } }).hash(), uint32_t((177591u * 33u + k.hash()) * 33u + v.hash()));
	EXPECT_EQ(make({ { 1, 2 } }).hash(), uint32_t((177591u * 33u + 1u) * 33u + 2u));

	// Content, not record; and the order counts.
	EXPECT_EQ(make({ { "a", 1 }, { "b", 2 } }).hash(), make({ { "a", 1 }, { "b", 2 } }).hash());
	EXPECT_NE(make({ { "a", 1 }, { "b", 2 } }).hash(), make({ { "b", 2 }, { "a", 1 } }).hash());
	EXPECT_EQ(Variant(make({ { 1, 2 } })).hash(), make({ { 1, 2 } }).hash());
}

TEST(Dictionary, Duplicate) {
	Array value = make_array({ 1 });
	Array key = make_array({ "k" });
	Dictionary d;
	d[key] = value;
	d["plain"] = "s";

	Dictionary shallow = d.duplicate();
	EXPECT_FALSE(shallow == d);
	EXPECT_TRUE(shallow.deep_equal(d));
	EXPECT_TRUE(Array(shallow[key]) == value);
	shallow["new"] = 1;
	EXPECT_EQ(d.size(), 2);

	Dictionary deep = d.duplicate(true);
	EXPECT_TRUE(deep.deep_equal(d));
	Array deep_value = deep[key];
	EXPECT_FALSE(deep_value == value);                   // The value is copied...
	EXPECT_TRUE(Array(deep.get_key_at_index(0)) == key); // ...the key is not.
	deep_value.push_back(2);
	EXPECT_EQ(value.size(), 1);

	EXPECT_TRUE(Dictionary().duplicate(true).empty());
}

TEST(Dictionary, CyclesEndHashCompareAndCopy) {
	ErrorCapture cap;
	Dictionary a;
	a["self"] = a;
	a["again"] = a;
	Dictionary b;
	b["self"] = b;
	b["again"] = b;

	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_TRUE(a.deep_equal(b));

	Dictionary copy = a.duplicate(true);
	EXPECT_FALSE(copy == a);
	EXPECT_TRUE(Dictionary(copy["self"]) == copy);
	EXPECT_TRUE(Dictionary(copy["again"]) == copy);
	EXPECT_EQ(cap.count(), 0u);

	a.clear();
	b.clear();
	copy.clear();
}

TEST(Dictionary, StoredValuesNeverMove) {
	Dictionary d;
	d["first"] = 1;
	Variant *first = d.getptr("first");
	const Variant *first_key = d.next();
	for (int i = 0; i < 5000; i++) {
		d[i] = i;
	}
	for (int i = 0; i < 5000; i += 2) {
		d.erase(i);
	}
	for (int i = 10000; i < 13000; i++) {
		d[i] = i; // takes the freed entries and grows the index again
	}
	ASSERT_EQ(d.getptr("first"), first);
	EXPECT_EQ(int(*first), 1);
	EXPECT_EQ(d.next(), first_key);

	// A value read from the dictionary and stored under a new key in one
	// statement: the read reference stays valid while the key is inserted.
	Dictionary e;
	e["src"] = "text";
	for (int i = 0; i < 200; i++) {
		e[i] = e["src"];
	}
	for (int i = 0; i < 200; i++) {
		ASSERT_EQ(String(e[i]), "text");
	}
}

TEST(Dictionary, EraseWhileWalking) {
	Dictionary d;
	for (int i = 0; i < 400; i++) {
		d[i] = i;
	}
	// Take the next key first, then erase the current one: the walk visits
	// every key once while the index shrinks under it.
	int visited = 0;
	const Variant *k = d.next();
	while (k) {
		const Variant *following = d.next(k);
		if (int(*k) % 4 != 3) {
			ASSERT_TRUE(d.erase(*k));
		}
		visited++;
		k = following;
	}
	EXPECT_EQ(visited, 400);
	ASSERT_EQ(d.size(), 100);
	for (int i = 0; i < 100; i++) {
		ASSERT_EQ(int(d.get_key_at_index(i)), i * 4 + 3);
	}
}

TEST(Dictionary, ReinsertedKeysGoLastAtScale) {
	Dictionary d;
	for (int i = 0; i < 1000; i++) {
		d[String::num_int64(i)] = i;
	}
	for (int i = 0; i < 1000; i += 2) {
		ASSERT_TRUE(d.erase(String::num_int64(i)));
	}
	for (int i = 0; i < 1000; i += 2) {
		d[String::num_int64(i)] = i;
	}
	// The same entries built directly in the resulting order.
	Dictionary expected;
	for (int i = 1; i < 1000; i += 2) {
		expected[String::num_int64(i)] = i;
	}
	for (int i = 0; i < 1000; i += 2) {
		expected[String::num_int64(i)] = i;
	}
	EXPECT_TRUE(d.keys().deep_equal(expected.keys()));
	EXPECT_TRUE(d.values().deep_equal(expected.values()));
	EXPECT_EQ(d.hash(), expected.hash());
	EXPECT_TRUE(d.deep_equal(expected));
}

TEST(Dictionary, DuplicateOfADictionaryWithHoles) {
	Dictionary d;
	for (int i = 0; i < 300; i++) {
		d[i] = make_array({ i });
	}
	for (int i = 0; i < 300; i += 3) {
		d.erase(i);
	}
	for (bool deep : { false, true }) {
		Dictionary copy = d.duplicate(deep);
		EXPECT_TRUE(copy.keys().deep_equal(d.keys()));
		EXPECT_EQ(copy.hash(), d.hash());
		EXPECT_EQ(Array(copy[1]) == Array(d[1]), !deep);

		// Changes through either side stay on that side; the copy fills its
		// own holes.
		for (int i = 0; i < 300; i += 3) {
			copy[i] = -i;
		}
		copy.erase(1);
		d.erase(2);
		EXPECT_EQ(copy.size(), 299);
		EXPECT_EQ(int(copy.get_key_at_index(298)), 297);
		EXPECT_TRUE(copy.has(2));
		EXPECT_FALSE(d.has(2));
		EXPECT_TRUE(d.has(1));
		EXPECT_EQ(d.size(), 199);
		d[2] = make_array({ 2 });
		d.erase(2);
		d[2] = make_array({ 2 }); // back in, last
	}
}

TEST(Dictionary, RefcountAcrossThreads) {
	const uint64_t usage0 = Memory::get_mem_usage();
	{
		Dictionary shared = make({ { "a", 1 }, { 2, make_array({ 3 }) } });
		std::vector<std::thread> threads;
		for (int t = 0; t < 4; t++) {
			threads.emplace_back([shared]() {
				for (int i = 0; i < 20000; i++) {
					Dictionary copy = shared;
					Dictionary other;
					other = copy;
					Variant v = other;
					if (Dictionary(v).size() != 2) {
						ADD_FAILURE() << "record changed under a copy";
						return;
					}
				}
			});
		}
		for (std::thread &th : threads) {
			th.join();
		}
		EXPECT_EQ(shared.size(), 2);
	}
	EXPECT_EQ(Memory::get_mem_usage(), usage0);
}
