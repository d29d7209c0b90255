#include "core/packed_data_container.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/io/marshalls.h"
#include "core/math/vector2.h"
#include "core/rid.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Packing nested values into one buffer and reading them back in place:
// keyed access, sizes, iteration, the byte layout and hostile buffers. Test
// classes here are prefixed "Pdct".

namespace {

class PdctThing : public Reference {
	QNCLASS(PdctThing, Reference);
};

std::vector<uint8_t> encoded(const Variant &p_value) {
	int len = 0;
	EXPECT_EQ(encode_variant(p_value, nullptr, len), OK);
	std::vector<uint8_t> out(len);
	EXPECT_EQ(encode_variant(p_value, out.data(), len), OK);
	return out;
}

uint32_t u32_at(const std::vector<uint8_t> &p_bytes, size_t p_at) {
	return uint32_t(p_bytes[p_at]) | (uint32_t(p_bytes[p_at + 1]) << 8) | (uint32_t(p_bytes[p_at + 2]) << 16) | (uint32_t(p_bytes[p_at + 3]) << 24);
}

void put_u32(std::vector<uint8_t> &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes.push_back(uint8_t(p_value >> (8 * i)));
	}
}

std::vector<uint8_t> words(std::initializer_list<uint32_t> p_words) {
	std::vector<uint8_t> out;
	for (uint32_t w : p_words) {
		put_u32(out, w);
	}
	return out;
}

size_t count_occurrences(const std::vector<uint8_t> &p_hay, const std::vector<uint8_t> &p_needle) {
	size_t n = 0;
	for (size_t i = 0; i + p_needle.size() <= p_hay.size(); i++) {
		if (std::equal(p_needle.begin(), p_needle.end(), p_hay.begin() + i)) {
			n++;
		}
	}
	return n;
}

Ref<PackedDataContainer> packed(const Variant &p_value) {
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	EXPECT_EQ(pdc->pack(p_value), OK);
	return pdc;
}

Ref<PackedDataContainer> from_bytes(const std::vector<uint8_t> &p_bytes) {
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	pdc->_set_data(pool(p_bytes));
	return pdc;
}

Ref<PackedDataContainerRef> view(const Variant &p_value) {
	return Ref<PackedDataContainerRef>(RefPtr(p_value));
}

// Runs the script loop protocol over an object the way the language does.
std::vector<Variant> loop(Object *p_object) {
	std::vector<Variant> out;
	Variant self = Variant(RefPtr(Ref<Reference>(Object::cast_to<Reference>(p_object))));
	Variant iter;
	bool valid = true;
	if (!self.iter_init(iter, valid)) {
		EXPECT_TRUE(valid);
		return out;
	}
	do {
		out.push_back(self.iter_get(iter, valid));
		EXPECT_TRUE(valid);
		if (out.size() > 1000) {
			ADD_FAILURE() << "loop does not end";
			break;
		}
	} while (self.iter_next(iter, valid));
	return out;
}

const char *const TAG_ERROR_V = "Condition \"p_ofs + 4 > (uint32_t)data.size()\" is true. Returned: Variant()";
const char *const TAG_ERROR_0 = "Condition \"p_ofs + 4 > (uint32_t)data.size()\" is true. Returned: 0";

class PackedDataContainerTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<PackedDataContainer>();
		PackedDataContainerRef::initialize_class();
		PdctThing::initialize_class();
		EncodedObjectAsID::initialize_class();
	}
};

// --- packing and reading back ---

TEST_F(PackedDataContainerTest, NestedValuesReadBackThroughKeysAndViews) {
	Array inner;
	inner.push_back(1);
	inner.push_back(2.5);
	inner.push_back("x");
	Dictionary deepest;
	deepest["k"] = Vector2(1, 2);
	inner.push_back(deepest);

	Dictionary root;
	root["list"] = inner;
	root[7] = "seven";
	root["empty"] = Array();
	root[Vector2(3, 4)] = true;

	Ref<PackedDataContainer> pdc = packed(root);
	EXPECT_EQ(pdc->size(), 4);

	bool valid = false;
	EXPECT_EQ(pdc->getvar(7, &valid), Variant("seven"));
	EXPECT_TRUE(valid);
	EXPECT_EQ(pdc->getvar(Vector2(3, 4), &valid), Variant(true));
	EXPECT_TRUE(valid);

	pdc->getvar("missing", &valid);
	EXPECT_FALSE(valid);

	Ref<PackedDataContainerRef> list = view(pdc->getvar("list", &valid));
	ASSERT_TRUE(valid);
	ASSERT_TRUE(list.is_valid());
	EXPECT_FALSE(list->_is_dictionary());
	EXPECT_EQ(list->size(), 4);
	EXPECT_EQ(list->getvar(0), Variant(1));
	EXPECT_EQ(list->getvar(1), Variant(2.5));
	EXPECT_EQ(list->getvar(2), Variant("x"));

	Ref<PackedDataContainerRef> deep = view(list->getvar(3, &valid));
	ASSERT_TRUE(valid);
	ASSERT_TRUE(deep.is_valid());
	EXPECT_TRUE(deep->_is_dictionary());
	EXPECT_EQ(deep->size(), 1);
	EXPECT_EQ(deep->getvar("k", &valid), Variant(Vector2(1, 2)));
	EXPECT_TRUE(valid);

	Ref<PackedDataContainerRef> empty = view(pdc->getvar("empty"));
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->size(), 0);
	EXPECT_TRUE(loop(empty.ptr()).empty());

	// The view keeps the container's buffer alive.
	pdc.unref();
	EXPECT_EQ(deep->getvar("k"), Variant(Vector2(1, 2)));
}

TEST_F(PackedDataContainerTest, ArrayLayoutAndStringsStoredOnce) {
	Array a;
	a.push_back(1);
	a.push_back("a");
	a.push_back("a");
	Ref<PackedDataContainer> pdc = packed(a);
	const std::vector<uint8_t> buf = elements(pdc->_get_data());

	const std::vector<uint8_t> one = encoded(1);
	const std::vector<uint8_t> str = encoded("a");
	std::vector<uint8_t> expected = words({ 0xFFFFFFFEu, 3, 20, uint32_t(20 + one.size()), uint32_t(20 + one.size()) });
	expected.insert(expected.end(), one.begin(), one.end());
	expected.insert(expected.end(), str.begin(), str.end());
	EXPECT_EQ(buf, expected);
}

TEST_F(PackedDataContainerTest, DictionaryEntriesSortedByHashWithSharedValues) {
	Dictionary d;
	d["first"] = "a";
	d["second"] = "a";
	d["third"] = "a";
	Ref<PackedDataContainer> pdc = packed(d);
	const std::vector<uint8_t> buf = elements(pdc->_get_data());

	ASSERT_GE(buf.size(), 8u + 36u);
	EXPECT_EQ(u32_at(buf, 0), 0xFFFFFFFFu);
	EXPECT_EQ(u32_at(buf, 4), 3u);
	std::vector<uint32_t> hashes;
	for (int i = 0; i < 3; i++) {
		hashes.push_back(u32_at(buf, 8 + 12 * i));
	}
	EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
	std::vector<uint32_t> expected_hashes = { Variant("first").hash(), Variant("second").hash(), Variant("third").hash() };
	std::sort(expected_hashes.begin(), expected_hashes.end());
	EXPECT_EQ(hashes, expected_hashes);

	// One copy of "a"; all three entries point at it.
	EXPECT_EQ(u32_at(buf, 16), u32_at(buf, 28));
	EXPECT_EQ(u32_at(buf, 16), u32_at(buf, 40));
	EXPECT_EQ(count_occurrences(buf, encoded("a")), 1u);
	for (const char *key : { "first", "second", "third" }) {
		EXPECT_EQ(pdc->getvar(key), Variant("a")) << key;
	}
}

TEST_F(PackedDataContainerTest, KeysOfDifferentTypesStayApart) {
	Dictionary d;
	d[1] = "int";
	d["1"] = "string";
	d[1.5] = "real";
	Ref<PackedDataContainer> pdc = packed(d);
	bool valid = false;
	EXPECT_EQ(pdc->getvar(1, &valid), Variant("int"));
	EXPECT_TRUE(valid);
	EXPECT_EQ(pdc->getvar("1", &valid), Variant("string"));
	EXPECT_TRUE(valid);
	EXPECT_EQ(pdc->getvar(1.5, &valid), Variant("real"));
	EXPECT_TRUE(valid);
}

TEST_F(PackedDataContainerTest, ArrayIndexing) {
	Array a;
	a.push_back("zero");
	a.push_back("one");
	a.push_back("two");
	Ref<PackedDataContainer> pdc = packed(a);

	struct Case {
		Variant key;
		bool valid;
		Variant value;
	};
	const Case cases[] = {
		{ 0, true, "zero" },
		{ 2, true, "two" },
		{ 1.9, true, "one" },
		{ -1, false, Variant() },
		{ 3, false, Variant() },
		{ -0.5, true, "zero" }, // truncated toward zero
		{ "0", false, Variant() },
		{ Variant(), false, Variant() },
	};
	for (const Case &c : cases) {
		bool valid = !c.valid;
		const Variant got = pdc->getvar(c.key, &valid);
		EXPECT_EQ(valid, c.valid) << String(c.key).utf8().get_data();
		EXPECT_EQ(got, c.value) << String(c.key).utf8().get_data();
	}
}

TEST_F(PackedDataContainerTest, ObjectsAndRidsBecomeNil) {
	Array a;
	Ref<PdctThing> thing;
	thing.instance();
	a.push_back(Variant(RefPtr(thing)));
	a.push_back(RID());
	a.push_back(5);
	Ref<PackedDataContainer> pdc = packed(a);
	bool valid = false;
	EXPECT_EQ(pdc->getvar(0, &valid).get_type(), Variant::NIL);
	EXPECT_TRUE(valid);
	EXPECT_EQ(pdc->getvar(1, &valid).get_type(), Variant::NIL);
	EXPECT_TRUE(valid);
	EXPECT_EQ(pdc->getvar(2), Variant(5));
}

TEST_F(PackedDataContainerTest, PlainRootValue) {
	Ref<PackedDataContainer> pdc = packed("just text");
	EXPECT_EQ(pdc->size(), -1);
	EXPECT_EQ(elements(pdc->_get_data()), encoded("just text"));

	bool valid = true;
	pdc->getvar(0, &valid);
	EXPECT_FALSE(valid);

	// A loop over a plain value runs once, with Nil.
	const std::vector<Variant> items = loop(pdc.ptr());
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].get_type(), Variant::NIL);
}

// --- iteration ---

TEST_F(PackedDataContainerTest, IterationYieldsElementsOrKeysInHashOrder) {
	Array a;
	for (int i = 0; i < 5; i++) {
		a.push_back(i * 10);
	}
	const std::vector<Variant> elements = loop(packed(a).ptr());
	ASSERT_EQ(elements.size(), 5u);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(elements[i], Variant(i * 10));
	}

	Dictionary d;
	std::vector<std::pair<uint32_t, String>> by_hash;
	for (const char *k : { "delta", "alpha", "echo", "charlie", "bravo", "foxtrot" }) {
		d[k] = String(k).to_upper();
		by_hash.push_back({ Variant(k).hash(), String(k) });
	}
	std::sort(by_hash.begin(), by_hash.end());
	Ref<PackedDataContainer> pdc = packed(d);
	const std::vector<Variant> keys = loop(pdc.ptr());
	ASSERT_EQ(keys.size(), by_hash.size());
	for (size_t i = 0; i < keys.size(); i++) {
		EXPECT_EQ(keys[i], Variant(by_hash[i].second));
		EXPECT_EQ(pdc->getvar(keys[i]), Variant(by_hash[i].second.to_upper()));
	}

	EXPECT_TRUE(loop(packed(Array()).ptr()).empty());
	EXPECT_EQ(packed(Array())->size(), 0);
}

TEST_F(PackedDataContainerTest, IteratorProtocolEdges) {
	Array a;
	a.push_back("only");
	Ref<PackedDataContainer> pdc = packed(a);

	Array two;
	two.push_back(0);
	two.push_back(0);
	EXPECT_EQ(pdc->_iter_init(two), Variant(false));

	Array iter;
	iter.push_back(Variant());
	EXPECT_EQ(pdc->_iter_init(iter), Variant(true));
	EXPECT_EQ(iter[0], Variant(0));
	EXPECT_EQ(pdc->_iter_get(0), Variant("only"));
	EXPECT_EQ(pdc->_iter_next(iter), Variant(false)); // 1 == size
	EXPECT_EQ(iter[0], Variant(1));
	EXPECT_EQ(pdc->_iter_next(iter), Variant(false)); // past the end: left alone
	EXPECT_EQ(iter[0], Variant(1));
	EXPECT_EQ(pdc->_iter_get(1).get_type(), Variant::NIL);
	EXPECT_EQ(pdc->_iter_get(-1).get_type(), Variant::NIL);
}

// --- the saved state and the script interface ---

TEST_F(PackedDataContainerTest, DataPropertyCarriesTheWholeState) {
	Dictionary d;
	d["n"] = 42;
	Ref<PackedDataContainer> src = packed(d);

	bool valid = false;
	const Variant data = src->get("__data__", &valid);
	ASSERT_TRUE(valid);
	ASSERT_EQ(data.get_type(), Variant::POOL_BYTE_ARRAY);

	Ref<PackedDataContainer> dst;
	dst.instance();
	dst->set("__data__", data, &valid);
	ASSERT_TRUE(valid);
	EXPECT_EQ(dst->getvar("n"), Variant(42));
	EXPECT_EQ(elements(dst->_get_data()), elements(src->_get_data()));

	// Found by the class registry as saved state.
	List<PropertyInfo> props;
	dst->get_property_list(&props);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "__data__") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::POOL_BYTE_ARRAY);
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
	}
	EXPECT_TRUE(found);

	// Scripts pack, count and index through the bound interface.
	Ref<PackedDataContainer> scripted;
	scripted.instance();
	Array values;
	values.push_back(3);
	values.push_back(4);
	EXPECT_EQ(scripted->call("pack", values), Variant(int(OK)));
	EXPECT_EQ(scripted->call("size"), Variant(2));
	EXPECT_EQ(Variant(RefPtr(scripted)).get(1, &valid), Variant(4));
	EXPECT_TRUE(valid);
}

TEST_F(PackedDataContainerTest, RegisteredMethods) {
	struct Case {
		const char *cls;
		std::vector<const char *> methods;
	};
	const Case cases[] = {
		{ "PackedDataContainer", { "_set_data", "_get_data", "_iter_init", "_iter_get", "_iter_next", "pack", "size" } },
		{ "PackedDataContainerRef", { "size", "_iter_init", "_iter_get", "_iter_next", "_is_dictionary" } },
	};
	for (const Case &c : cases) {
		for (const char *m : c.methods) {
			EXPECT_TRUE(ClassDB::has_method(c.cls, m, true)) << c.cls << "." << m;
		}
	}
	EXPECT_TRUE(ClassDB::is_parent_class("PackedDataContainer", "Resource"));
	EXPECT_TRUE(ClassDB::is_parent_class("PackedDataContainerRef", "Reference"));
}

// --- bad input ---

TEST_F(PackedDataContainerTest, PackingRefusesValuesThatHoldThemselves) {
	Ref<PackedDataContainer> pdc = packed(7);
	const std::vector<uint8_t> before = elements(pdc->_get_data());

	Array loop_array;
	loop_array.push_back(1);
	loop_array.push_back(loop_array);
	{
		ErrorCapture errors;
		EXPECT_EQ(pdc->pack(loop_array), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!ok\" is true. Returned: ERR_INVALID_PARAMETER");
	}
	loop_array.clear(); // Breaks the cycle so that the array is freed.
	EXPECT_EQ(elements(pdc->_get_data()), before);
	EXPECT_EQ(pdc->getvar(0, nullptr).get_type(), Variant::NIL);
}

TEST_F(PackedDataContainerTest, NeverPackedContainerAnswersWithBoundsErrors) {
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	ErrorCapture errors;

	EXPECT_EQ(pdc->size(), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, TAG_ERROR_0);

	bool valid = true;
	EXPECT_EQ(pdc->getvar(0, &valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, TAG_ERROR_V);

	EXPECT_TRUE(loop(pdc.ptr()).empty());
}

TEST_F(PackedDataContainerTest, CraftedBuffersFailCleanly) {
	const std::string count_error = "Condition \"p_ofs + 8 > (uint64_t)data.size()\" is true. Returned: false";
	const std::string table_error = "Condition \"p_ofs + 8 + entry_size * r_count > (uint64_t)data.size()\" is true. Returned: false";
	const std::string decode_error = "Condition \"err != OK\" is true. Returned: Variant()";

	std::vector<uint8_t> bad_value = words({ 0xFFFFFFFEu, 1, 12 });
	put_u32(bad_value, 4);   // A string header ...
	put_u32(bad_value, 100); // ... claiming 100 bytes that are not there.

	struct Case {
		const char *name;
		std::vector<uint8_t> bytes;
		Variant key;
		int size;
		std::vector<std::string> size_errors; // Lines that size() reports.
		std::vector<std::string> get_errors;  // Lines that getvar(key) reports.
	};
	const Case cases[] = {
		{ "tag only", words({ 0xFFFFFFFEu }), 0, 0, { count_error }, { count_error } },
		{ "array table past the end", words({ 0xFFFFFFFEu, 1000, 8 }), 0, 0, { table_error }, { table_error } },
		{ "dictionary count that wraps 32 bits", words({ 0xFFFFFFFFu, 0x40000000u, 0, 0, 0 }), "k", 0, { table_error }, { table_error } },
		{ "element offset past the end", words({ 0xFFFFFFFEu, 1, 400 }), 0, 1, {}, { TAG_ERROR_V } },
		{ "element offset that wraps", words({ 0xFFFFFFFEu, 1, 0xFFFFFFFEu }), 0, 1, {}, { TAG_ERROR_V } },
		{ "dictionary key offset past the end", words({ 0xFFFFFFFFu, 1, Variant("k").hash(), 0xFFFFFFFDu, 8 }), "k", 1, {}, { TAG_ERROR_V } },
		{ "truncated plain value", bad_value, 0, 1, {}, { decode_error } },
		{ "plain value tag at the end", words({ 2 }), 0, -1, {}, {} },
	};

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<PackedDataContainer> pdc = from_bytes(c.bytes);
		ErrorCapture errors;
		EXPECT_EQ(pdc->size(), c.size);
		EXPECT_EQ(errors.errors(), c.size_errors);

		errors.clear();
		bool valid = true;
		EXPECT_EQ(pdc->getvar(c.key, &valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
		if (!c.get_errors.empty() && c.get_errors.back() == decode_error) {
			// The decoder reports its own line first.
			ASSERT_GE(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, decode_error);
			EXPECT_EQ(errors.last().message, "Error when trying to decode Variant.");
		} else {
			EXPECT_EQ(errors.errors(), c.get_errors);
		}

		errors.clear();
		for (const Variant &item : loop(pdc.ptr())) {
			EXPECT_EQ(item.get_type(), Variant::NIL);
		}
	}
}

TEST_F(PackedDataContainerTest, BlocksThatPointAtThemselvesDoNotRecurse) {
	// An array whose only element is itself, and a dictionary whose value
	// is the dictionary: each read makes one view and stops.
	Ref<PackedDataContainer> arr = from_bytes(words({ 0xFFFFFFFEu, 1, 0 }));
	Ref<PackedDataContainerRef> self = view(arr->getvar(0));
	ASSERT_TRUE(self.is_valid());
	EXPECT_EQ(view(self->getvar(0))->size(), 1);

	std::vector<uint8_t> dict = words({ 0xFFFFFFFFu, 1, Variant(5).hash(), 20, 0 });
	const std::vector<uint8_t> five = encoded(5);
	dict.insert(dict.end(), five.begin(), five.end());
	Ref<PackedDataContainer> d = from_bytes(dict);
	bool valid = false;
	Ref<PackedDataContainerRef> inner = view(d->getvar(5, &valid));
	EXPECT_TRUE(valid);
	ASSERT_TRUE(inner.is_valid());
	EXPECT_TRUE(inner->_is_dictionary());
	const std::vector<Variant> keys = loop(inner.ptr());
	ASSERT_EQ(keys.size(), 1u);
	EXPECT_EQ(keys[0], Variant(5));
}

} // namespace
