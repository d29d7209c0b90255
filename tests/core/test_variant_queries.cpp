#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/property_info.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class VariantQueryTarget : public Object {
	QNCLASS(VariantQueryTarget, Object);
};

std::map<std::string, MethodInfo> methods_of(const Variant &p_value) {
	List<MethodInfo> list;
	p_value.get_method_list(&list);
	std::map<std::string, MethodInfo> out;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		EXPECT_EQ(out.count(u8(E->get().name)), 0u) << "listed twice: " << u8(E->get().name);
		out[u8(E->get().name)] = E->get();
	}
	return out;
}

std::vector<std::string> names(const List<StringName> &p_list) {
	std::vector<std::string> out;
	for (const List<StringName>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(u8(E->get()));
	}
	return out;
}

class VariantQueryTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_variant_methods();
	}
};

// Cases that add records of their own rebuild the tables afterwards.
class VariantQueryRegistryTest : public VariantQueryTest {
protected:
	void TearDown() override {
		unregister_variant_methods();
		register_variant_methods();
	}
};

// --- method lists ---

TEST_F(VariantQueryTest, ContainerMethodListsAreComplete) {
	const std::set<std::string> dictionary_methods = { "size", "empty", "clear", "merge", "has", "has_all", "erase", "hash", "keys", "values", "duplicate", "get" };
	const std::set<std::string> array_methods = { "size", "empty", "clear", "hash", "push_back", "push_front", "fill", "append", "append_array", "resize", "insert", "remove", "erase", "front", "back", "find", "rfind", "find_last", "count", "has", "pop_back", "pop_front", "pop_at", "sort", "sort_custom", "shuffle", "bsearch", "bsearch_custom", "invert", "duplicate", "slice", "max", "min" };
	const std::set<std::string> array_non_const = { "clear", "push_back", "push_front", "fill", "append", "append_array", "resize", "insert", "remove", "erase", "pop_back", "pop_front", "pop_at", "sort", "sort_custom", "shuffle", "invert" };
	const std::set<std::string> dictionary_non_const = { "clear", "merge", "erase" };

	const struct {
		Variant value;
		const std::set<std::string> *expected;
		const std::set<std::string> *non_const;
	} groups[] = {
		{ Dictionary(), &dictionary_methods, &dictionary_non_const },
		{ Array(), &array_methods, &array_non_const },
	};
	for (const auto &g : groups) {
		std::map<std::string, MethodInfo> listed = methods_of(g.value);
		std::set<std::string> listed_names;
		for (const auto &kv : listed) {
			listed_names.insert(kv.first);
			const bool is_const = g.non_const->count(kv.first) == 0;
			EXPECT_EQ(kv.second.flags, is_const ? 9u : 1u) << kv.first;
			EXPECT_EQ(Variant::is_method_const(g.value.get_type(), StringName(kv.first.c_str())), is_const) << kv.first;
			EXPECT_EQ(kv.second.id, 0);
			EXPECT_TRUE(g.value.has_method(StringName(kv.first.c_str()))) << kv.first;
		}
		EXPECT_EQ(listed_names, *g.expected);
	}
}

TEST_F(VariantQueryTest, MethodInfoOfAMethod) {
	std::map<std::string, MethodInfo> listed = methods_of(Array());

	const MethodInfo &slice = listed["slice"];
	EXPECT_EQ(slice.flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_CONST));
	const struct {
		const char *name;
		Variant::Type type;
	} args[] = { { "begin", Variant::INT }, { "end", Variant::INT }, { "step", Variant::INT }, { "deep", Variant::BOOL } };
	ASSERT_EQ(slice.arguments.size(), 4);
	int i = 0;
	for (const List<PropertyInfo>::Element *E = slice.arguments.front(); E; E = E->next(), i++) {
		EXPECT_EQ(u8(E->get().name), args[i].name);
		EXPECT_EQ(E->get().type, args[i].type);
		EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		EXPECT_EQ(E->get().hint, PROPERTY_HINT_NONE);
		EXPECT_TRUE(E->get().hint_string.empty());
		EXPECT_EQ(String(E->get().class_name), String());
	}
	ASSERT_EQ(slice.default_arguments.size(), 2);
	EXPECT_TRUE(slice.default_arguments[0] == Variant(1));
	EXPECT_TRUE(slice.default_arguments[1] == Variant(false));
	EXPECT_EQ(slice.return_info.type, Variant::ARRAY);
	EXPECT_EQ(u8(slice.return_info.name), "ret");
	EXPECT_EQ(slice.return_info.usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	// An argument of any type lists as NIL, with the plain usage.
	const MethodInfo &push_back = listed["push_back"];
	EXPECT_EQ(push_back.flags, uint32_t(METHOD_FLAG_NORMAL));
	ASSERT_EQ(push_back.arguments.size(), 1);
	EXPECT_EQ(push_back.arguments.front()->get().type, Variant::NIL);
	EXPECT_EQ(push_back.arguments.front()->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
	// No result: an empty name.
	EXPECT_EQ(push_back.return_info.type, Variant::NIL);
	EXPECT_EQ(u8(push_back.return_info.name), "");

	// A result of any type: NIL named "ret", with no extra usage flag.
	const MethodInfo &front = listed["front"];
	EXPECT_EQ(front.return_info.type, Variant::NIL);
	EXPECT_EQ(u8(front.return_info.name), "ret");
	EXPECT_EQ(front.return_info.usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	// Dictionary's get: default NIL for "default".
	std::map<std::string, MethodInfo> dict = methods_of(Dictionary());
	ASSERT_EQ(dict["get"].default_arguments.size(), 1);
	EXPECT_EQ(dict["get"].default_arguments[0].get_type(), Variant::NIL);
}

TEST_F(VariantQueryTest, TypesWithoutMethodsListNothingAndKeepTheList) {
	VariantQueryTarget *obj = memnew(VariantQueryTarget);
	const Variant values[] = { Variant(), Variant(1), Variant(2.5), Variant(true), Variant(obj), Variant((Object *)nullptr) };
	for (const Variant &v : values) {
		List<MethodInfo> list;
		list.push_back(MethodInfo("already_there"));
		v.get_method_list(&list);
		ASSERT_EQ(list.size(), 1);
		EXPECT_EQ(u8(list.front()->get().name), "already_there");
		if (v.get_type() != Variant::OBJECT) {
			EXPECT_FALSE(v.has_method("size"));
		}
	}
	memdelete(obj);

	// The list is appended to, not replaced.
	List<MethodInfo> list;
	list.push_back(MethodInfo("already_there"));
	Variant(Dictionary()).get_method_list(&list);
	EXPECT_EQ(list.size(), 13);
	EXPECT_EQ(u8(list.front()->get().name), "already_there");
}

TEST_F(VariantQueryTest, HasMethodOnObjectValuesWithoutAnObject) {
	ErrorCapture errors;
	EXPECT_FALSE(Variant((Object *)nullptr).has_method("free"));
	EXPECT_EQ(errors.count(), 0u);

	VariantQueryTarget *obj = memnew(VariantQueryTarget);
	Variant freed(obj);
	memdelete(obj);
	EXPECT_FALSE(freed.has_method("free"));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Attempted method check on a deleted object.");
	EXPECT_EQ(errors.last().function, "has_method");
}

// --- per-method queries ---

TEST_F(VariantQueryTest, PerMethodQueries) {
	Vector<Variant::Type> types = Variant::get_method_argument_types(Variant::ARRAY, "bsearch_custom");
	ASSERT_EQ(types.size(), 4);
	EXPECT_EQ(types[0], Variant::NIL);
	EXPECT_EQ(types[1], Variant::OBJECT);
	EXPECT_EQ(types[2], Variant::STRING);
	EXPECT_EQ(types[3], Variant::BOOL);

	Vector<StringName> arg_names = Variant::get_method_argument_names(Variant::DICTIONARY, "merge");
	ASSERT_EQ(arg_names.size(), 2);
	EXPECT_EQ(arg_names[0], "dictionary");
	EXPECT_EQ(arg_names[1], "overwrite");

	Vector<Variant> defaults = Variant::get_method_default_arguments(Variant::ARRAY, "rfind");
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_TRUE(defaults[0] == Variant(-1));
	// A changed copy leaves the table's vector alone.
	defaults.write[0] = 7;
	EXPECT_TRUE(Variant::get_method_default_arguments(Variant::ARRAY, "rfind")[0] == Variant(-1));

	bool has_return = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::ARRAY, "push_back", &has_return), Variant::NIL);
	EXPECT_FALSE(has_return);
	EXPECT_EQ(Variant::get_method_return_type(Variant::ARRAY, "pop_back", &has_return), Variant::NIL);
	EXPECT_TRUE(has_return);
	EXPECT_EQ(Variant::get_method_return_type(Variant::DICTIONARY, "keys", &has_return), Variant::ARRAY);
	EXPECT_EQ(Variant::get_method_return_type(Variant::DICTIONARY, "keys"), Variant::ARRAY);
	EXPECT_TRUE(Variant::is_method_const(Variant::ARRAY, "find"));
	EXPECT_FALSE(Variant::is_method_const(Variant::ARRAY, "sort"));
}

TEST_F(VariantQueryTest, QueriesOnMissingNamesAndBadTypes) {
	ErrorCapture errors;

	// A missing name: silent empty answers, the flag left untouched...
	bool flag = true;
	EXPECT_EQ(Variant::get_method_return_type(Variant::ARRAY, "nope", &flag), Variant::NIL);
	EXPECT_TRUE(flag);
	EXPECT_EQ(Variant::get_method_argument_types(Variant::ARRAY, "nope").size(), 0);
	EXPECT_EQ(Variant::get_method_argument_names(Variant::INT, "size").size(), 0);
	EXPECT_FALSE(Variant::is_method_const(Variant::NIL, "size"));
	EXPECT_EQ(errors.count(), 0u);

	// ...except for the default arguments.
	EXPECT_EQ(Variant::get_method_default_arguments(Variant::ARRAY, "nope").size(), 0);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!E\" is true. Returned: Vector<Variant>()");
	EXPECT_EQ(errors.last().function, "get_method_default_arguments");
	EXPECT_EQ(errors.last().file, "core/variant_call.cpp");

	// A type number of 27 or more.
	const std::string against_scoped = "Index p_type = 27 is out of bounds (Variant::VARIANT_MAX = 27).";
	const Variant::Type bad = Variant::Type(27);
	const struct {
		std::function<void()> query;
		const char *function;
		std::string error;
	} cases[] = {
		{ [&] { EXPECT_EQ(Variant::get_method_argument_types(bad, "size").size(), 0); }, "get_method_argument_types", against_scoped },
		{ [&] { EXPECT_EQ(Variant::get_method_argument_names(bad, "size").size(), 0); }, "get_method_argument_names", against_scoped },
		{ [&] { EXPECT_EQ(Variant::get_method_default_arguments(bad, "size").size(), 0); }, "get_method_default_arguments", against_scoped },
		{ [&] {
			 bool f = true;
			 EXPECT_EQ(Variant::get_method_return_type(bad, "size", &f), Variant::NIL);
			 EXPECT_TRUE(f);
		 },
				"get_method_return_type", against_scoped },
		{ [&] { EXPECT_FALSE(Variant::is_method_const(bad, "size")); }, "is_method_const", against_scoped },
		{ [&] {
			 List<MethodInfo> l;
			 Variant::get_constructor_list(bad, &l);
			 EXPECT_EQ(l.size(), 0);
		 },
				"get_constructor_list", "Index p_type = 27 is out of bounds (VARIANT_MAX = 27)." },
		{ [&] {
			 bool valid = true;
			 Variant v = Variant::get_constant_value(bad, "ZERO", &valid);
			 EXPECT_FALSE(valid);
			 EXPECT_TRUE(v == Variant(0));
		 },
				"get_constant_value", against_scoped },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.function);
		errors.clear();
		c.query();
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, c.error);
		EXPECT_EQ(errors.last().function, c.function);
		EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);
	}
}

// --- constructor lists ---

TEST_F(VariantQueryTest, ConstructorListEndsWithTheConversions) {
	List<MethodInfo> list;
	Variant::get_constructor_list(Variant::INT, &list);
	// INT has no records: one "from" entry per type that converts to it.
	std::vector<Variant::Type> from;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		EXPECT_EQ(u8(mi.name), "int");
		EXPECT_EQ(mi.return_info.type, Variant::INT);
		EXPECT_EQ(mi.flags, uint32_t(METHOD_FLAG_NORMAL));
		ASSERT_EQ(mi.arguments.size(), 1);
		EXPECT_EQ(u8(mi.arguments.front()->get().name), "from");
		from.push_back(mi.arguments.front()->get().type);
	}
	EXPECT_EQ(from, (std::vector<Variant::Type>{ Variant::BOOL, Variant::REAL, Variant::STRING }));

	// QUAT converts only from BASIS: its conversion entry comes last.
	list.clear();
	Variant::get_constructor_list(Variant::QUAT, &list);
	ASSERT_GE(list.size(), 1);
	const MethodInfo &last = list.back()->get();
	EXPECT_EQ(u8(last.name), "Quat");
	ASSERT_EQ(last.arguments.size(), 1);
	EXPECT_EQ(last.arguments.front()->get().type, Variant::BASIS);
	int from_entries = 0;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().arguments.size() == 1 && u8(E->get().arguments.front()->get().name) == "from") {
			from_entries++;
		}
	}
	EXPECT_EQ(from_entries, 1);
}

TEST_F(VariantQueryRegistryTest, ConstructorListStartsWithTheRecords) {
	auto thunk = [](Variant &r_ret, const Variant **p_args) {};
	_VariantCall::add_constructor_record(thunk, Variant::STRING, "text", Variant::STRING, "count", Variant::INT);
	_VariantCall::add_constructor_record(thunk, Variant::STRING, "a", Variant::REAL, "b", Variant::REAL, "c", Variant::REAL);

	List<MethodInfo> list;
	list.push_back(MethodInfo("kept"));
	Variant::get_constructor_list(Variant::STRING, &list);
	ASSERT_GE(list.size(), 3);
	const List<MethodInfo>::Element *E = list.front();
	EXPECT_EQ(u8(E->get().name), "kept");
	E = E->next();
	EXPECT_EQ(u8(E->get().name), "String");
	EXPECT_EQ(E->get().return_info.type, Variant::STRING);
	ASSERT_EQ(E->get().arguments.size(), 2);
	EXPECT_EQ(u8(E->get().arguments.front()->get().name), "text");
	EXPECT_EQ(E->get().arguments.back()->get().type, Variant::INT);
	E = E->next();
	EXPECT_EQ(E->get().arguments.size(), 3);
	// Then every type but NIL, OBJECT and STRING itself as "from".
	int from_entries = 0;
	for (E = E->next(); E; E = E->next()) {
		EXPECT_EQ(u8(E->get().arguments.front()->get().name), "from");
		EXPECT_NE(E->get().arguments.front()->get().type, Variant::OBJECT);
		from_entries++;
	}
	EXPECT_EQ(from_entries, Variant::VARIANT_MAX - 3);
}

// --- constants ---

TEST_F(VariantQueryRegistryTest, Constants) {
	// Containers have no constants of their own, so the test's are alone.
	_VariantCall::add_int_constant(Variant::ARRAY, "TEST_B", 2);
	_VariantCall::add_variant_constant(Variant::ARRAY, "TEST_ZERO", Vector2());
	_VariantCall::add_int_constant(Variant::ARRAY, "TEST_A", 1);
	_VariantCall::add_variant_constant(Variant::ARRAY, "TEST_ONE", Vector2(1, 1));
	// A repeated name keeps the last value and is listed again.
	_VariantCall::add_int_constant(Variant::ARRAY, "TEST_B", 3);
	// The same name in both maps: the integer wins.
	_VariantCall::add_variant_constant(Variant::ARRAY, "TEST_A", "text");

	List<StringName> list;
	list.push_back("kept");
	Variant::get_constants_for_type(Variant::ARRAY, &list);
	EXPECT_EQ(names(list), (std::vector<std::string>{ "kept", "TEST_B", "TEST_A", "TEST_B", "TEST_ZERO", "TEST_ONE", "TEST_A" }));

	bool valid = false;
	EXPECT_TRUE(Variant::get_constant_value(Variant::ARRAY, "TEST_B", &valid) == Variant(3));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(Variant::get_constant_value(Variant::ARRAY, "TEST_ONE", &valid) == Variant(Vector2(1, 1)));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(Variant::get_constant_value(Variant::ARRAY, "TEST_A", &valid) == Variant(1));
	EXPECT_TRUE(Variant::get_constant_value(Variant::ARRAY, "TEST_MISSING", &valid) == Variant(-1));
	EXPECT_FALSE(valid);
	EXPECT_TRUE(Variant::get_constant_value(Variant::DICTIONARY, "TEST_B") == Variant(-1));

	EXPECT_TRUE(Variant::has_constant(Variant::ARRAY, "TEST_B"));
	EXPECT_TRUE(Variant::has_constant(Variant::ARRAY, "TEST_ZERO"));
	EXPECT_FALSE(Variant::has_constant(Variant::ARRAY, "TEST_MISSING"));
	EXPECT_FALSE(Variant::has_constant(Variant::DICTIONARY, "TEST_B"));
}

} // namespace
