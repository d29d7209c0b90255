#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class VariantCallTarget : public Object {
	QNCLASS(VariantCallTarget, Object);

public:
	static Array shrink_target;
	int compared = 0;

	int twice(int p_value) { return 2 * p_value; }
	bool greater(const Variant &p_a, const Variant &p_b) {
		compared++;
		return int(p_a) > int(p_b);
	}
	// Empties the array being sorted from inside the sort.
	bool shrinking_less(const Variant &p_a, const Variant &p_b) {
		shrink_target.clear();
		return int(p_a) < int(p_b);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("twice", "value"), &VariantCallTarget::twice);
		ClassDB::bind_method(D_METHOD("greater", "a", "b"), &VariantCallTarget::greater);
		ClassDB::bind_method(D_METHOD("shrinking_less", "a", "b"), &VariantCallTarget::shrinking_less);
	}
};
Array VariantCallTarget::shrink_target;

Array arr(std::initializer_list<Variant> p_items) {
	Array a;
	for (const Variant &v : p_items) {
		a.push_back(v);
	}
	return a;
}

std::vector<const Variant *> ptrs(const std::vector<Variant> &p_args) {
	std::vector<const Variant *> out;
	for (const Variant &v : p_args) {
		out.push_back(&v);
	}
	return out;
}

// Calls through the argument-array form.
Variant call(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
	std::vector<const Variant *> p = ptrs(p_args);
	return p_self.call(p_method, p.data(), int(p.size()), r_error);
}

// The tables are filled once, as start-up does; suites that add records of
// their own rebuild them afterwards.
class VariantCallTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_variant_methods();
	}
};

class VariantCallRegistryTest : public VariantCallTest {
protected:
	void TearDown() override {
		unregister_variant_methods();
		register_variant_methods();
	}
};

// --- call errors ---

TEST_F(VariantCallTest, CallErrorKindsAndTheirFields) {
	struct Case {
		Variant self;
		const char *method;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument; // checked for kinds 2 to 4
		Variant::Type expected; // checked for kind 2
	};
	const Case cases[] = {
		{ arr({ 1 }), "no_such_method", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
		{ Variant(), "size", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
		{ Variant(true), "size", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
		{ Variant(3), "size", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
		{ Variant(1.5), "size", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
		// find(what, from = 0)
		{ arr({ 1 }), "find", { 1, 0, 5 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 2, Variant::NIL },
		{ arr({ 1 }), "find", {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		// slice(begin, end, step = 1, deep = false)
		{ arr({ 1 }), "slice", { 0 }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL },
		{ arr({ 1 }), "slice", { 0, 1, 1, false, 9 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 4, Variant::NIL },
		{ arr({ 1 }), "size", { 1 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 0, Variant::NIL },
		{ arr({ 1 }), "remove", { Vector2(1, 2) }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT },
		{ arr({ 1 }), "slice", { 0, 1, "2", Vector3() }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 3, Variant::BOOL },
		{ Dictionary(), "merge", { arr({}) }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::DICTIONARY },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		Variant self = c.self;
		Variant::CallError err;
		Variant result = String("untouched");
		std::vector<const Variant *> p = ptrs(c.args);
		self.call_ptr(c.method, p.data(), int(p.size()), &result, err);
		EXPECT_EQ(err.error, c.error);
		if (c.error != Variant::CallError::CALL_ERROR_INVALID_METHOD) {
			EXPECT_EQ(err.argument, c.argument);
		}
		if (c.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(err.expected, c.expected);
		}
		// A failed call leaves the caller's result as it was.
		EXPECT_EQ(result, Variant(String("untouched")));
	}
}

TEST_F(VariantCallTest, RefusedCallLeavesTheReceiverAlone) {
	Array a = arr({ 1, 2, 3 });
	Variant v = a;
	Variant::CallError err;
	call(v, "remove", { Vector2() }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	call(v, "insert", { 0 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(a.size(), 3);
}

TEST_F(VariantCallTest, ObjectValuesHandTheCallToTheirObject) {
	VariantCallTarget *obj = memnew(VariantCallTarget);
	Variant v(obj);
	Variant::CallError err;
	EXPECT_EQ(call(v, "twice", { 21 }, err), Variant(42));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v.has_method("twice"));
	EXPECT_FALSE(v.has_method("size"));

	// The object's own call decides the outcome.
	Variant result = 1;
	v.call_ptr("size", nullptr, 0, &result, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(result, Variant(1));
	call(v, "twice", {}, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);

	// "free" deletes it; the value then knows the object is gone.
	call(v, "free", {}, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	ErrorCapture errors;
	call(v, "twice", { 1 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(VariantCallTest, ObjectValuesWithoutAnObject) {
	ErrorCapture errors;
	Variant::CallError err;

	// A null object value fails silently.
	Variant null_object((Object *)nullptr);
	ASSERT_EQ(null_object.get_type(), Variant::OBJECT);
	Variant result = 7;
	null_object.call_ptr("anything", nullptr, 0, &result, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(result, Variant(7));
	EXPECT_EQ(errors.count(), 0u);

	// A freed object is reported on every call.
	VariantCallTarget *obj = memnew(VariantCallTarget);
	Variant freed(obj);
	memdelete(obj);
	for (int i = 0; i < 2; i++) {
		err = Variant::CallError();
		freed.call_ptr("anything", nullptr, 0, &result, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	}
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.last().error, "Attempted method call on a deleted object.");
	EXPECT_EQ(errors.last().function, "call_ptr");
	EXPECT_EQ(errors.last().file, "core/variant_call.cpp");
	EXPECT_EQ(result, Variant(7));
}

// --- argument rules ---

TEST_F(VariantCallTest, ArgumentsAreCheckedLenientlyAndConvertedByTheMethod) {
	Variant::CallError err;

	// REAL where INT is declared: accepted, truncated by the conversion.
	Array a = arr({ 1, 2, 3, 4 });
	Variant v = a;
	call(v, "resize", { 2.7 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(a.size(), 2);

	// STRING where INT is declared parses as a number.
	a = arr({ "a", "b", "c" });
	v = a;
	EXPECT_EQ(call(v, "pop_at", { "1" }, err), Variant("b"));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);

	// INT where BOOL is declared: duplicate(1) is deep.
	Array inner = arr({ 1 });
	v = arr({ inner });
	Array copy = call(v, "duplicate", { 1 }, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	inner.push_back(2);
	EXPECT_EQ(Array(copy[0]).size(), 1);

	// A pool array where an Array is declared.
	PoolIntArray pool;
	pool.push_back(1);
	pool.push_back(2);
	Dictionary d;
	d[1] = "x";
	d[2] = "y";
	Variant dv = d;
	EXPECT_EQ(call(dv, "has_all", { pool }, err), Variant(true));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);

	// An argument of any type takes NIL, which reaches the method as it is.
	a = arr({});
	v = a;
	call(v, "push_back", { Variant() }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(a.size(), 1);
	EXPECT_EQ(a[0].get_type(), Variant::NIL);
}

TEST_F(VariantCallTest, DefaultsFillTheMissingTrailingArguments) {
	Variant::CallError err;
	Variant v = arr({ 5, 6, 5, 6 });

	EXPECT_EQ(call(v, "find", { 6 }, err), Variant(1)); // from = 0
	EXPECT_EQ(call(v, "rfind", { 5 }, err), Variant(2)); // from = -1: the last element
	EXPECT_EQ(call(v, "find", { 5, -1 }, err), Variant(-1));
	EXPECT_EQ(call(v, "rfind", { 5, -1 }, err), Variant(2));
	EXPECT_EQ(call(v, "find_last", { 5 }, err), Variant(2));

	// slice(begin, end) is slice(begin, end, 1, false); end is inclusive.
	Array s = call(v, "slice", { 1, 2 }, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(s.deep_equal(arr({ 6, 5 })));
	s = call(v, "slice", { 0, 3, 2 }, err);
	EXPECT_TRUE(s.deep_equal(arr({ 5, 5 })));

	// bsearch(value) searches with before = true.
	Variant sorted = arr({ 1, 2, 2, 3 });
	EXPECT_EQ(call(sorted, "bsearch", { 2 }, err), Variant(1));
	EXPECT_EQ(call(sorted, "bsearch", { 2, false }, err), Variant(3));

	// get(key) defaults to NIL; get(key, default) gives the default.
	Dictionary d;
	d["k"] = 1;
	Variant dv = d;
	EXPECT_EQ(call(dv, "get", { "k" }, err), Variant(1));
	Variant missing = call(dv, "get", { "nope" }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(missing.get_type(), Variant::NIL);
	EXPECT_EQ(call(dv, "get", { "nope", "fallback" }, err), Variant("fallback"));

	// merge(dictionary) keeps the receiver's values (overwrite = false).
	Dictionary other;
	other["k"] = 2;
	other["j"] = 3;
	call(dv, "merge", { other }, err);
	EXPECT_EQ(d["k"], Variant(1));
	EXPECT_EQ(d["j"], Variant(3));
	call(dv, "merge", { other, true }, err);
	EXPECT_EQ(d["k"], Variant(2));
}

TEST_F(VariantCallRegistryTest, DefaultsAreTypeCheckedLikeGivenArguments) {
	static int runs;
	runs = 0;
	// A default that its declared type refuses, as a registration mistake
	// would leave it.
	_VariantCall::add_method_record(true, Variant::INT, Variant::INT, true, "test_bad_default",
			[](Variant &r_ret, Variant &p_self, const Variant **p_args) { runs++; }, varray(Vector2()),
			{ "a", Variant::INT }, { "b", Variant::INT });
	Variant v = 1;
	Variant::CallError err;
	call(v, "test_bad_default", { 1 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(err.expected, Variant::INT);
	call(v, "test_bad_default", { 1, 2 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(runs, 1);
}

// --- results and the shared receiver ---

TEST_F(VariantCallTest, ResultsAndChangesToTheReceiver) {
	Variant::CallError err;
	Array a = arr({});
	Variant v1 = a;
	Variant v2 = v1; // shares the array

	// No result pointer: the method still runs.
	Variant x = 1;
	const Variant *args[] = { &x };
	v1.call_ptr("push_back", args, 1, nullptr, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(Array(v2).size(), 1);

	// A method without a result yields NIL, also into a set result.
	Variant result = 5;
	v1.call_ptr("append", args, 1, &result, err);
	EXPECT_EQ(result.get_type(), Variant::NIL);
	EXPECT_TRUE(a.deep_equal(arr({ 1, 1 })));

	// Const methods leave the container alone; the duplicate is independent.
	Array dup = call(v2, "duplicate", {}, err);
	call(v1, "push_back", { 2 }, err);
	EXPECT_EQ(dup.size(), 2);
	EXPECT_EQ(a.size(), 3);

	// size and hash through the table.
	EXPECT_EQ(call(v2, "size", {}, err), Variant(3));
	Variant empty_array = Array();
	Variant empty_dict = Dictionary();
	EXPECT_EQ(call(empty_array, "hash", {}, err), Variant(177573));
	EXPECT_EQ(call(empty_dict, "hash", {}, err), Variant(177591));
	// A hash with its top bit set stays a non-negative int.
	// An int element adds its low 32 bits: this one sets the top bit.
	Variant top = arr({ int64_t(0x80000000u) });
	EXPECT_EQ(call(top, "hash", {}, err), Variant(int64_t(177573) * 33 + int64_t(0x80000000u)));
}

// Every container method once, with its result and the container after it.
TEST_F(VariantCallTest, ContainerMethods) {
	struct Case {
		const char *method;
		std::vector<Variant> args;
		Variant result;
		Array after;
	};
	const Array start = arr({ 3, 1, 2 });
	const Case array_cases[] = {
		{ "size", {}, 3, start },
		{ "empty", {}, false, start },
		{ "clear", {}, Variant(), arr({}) },
		{ "push_back", { 4 }, Variant(), arr({ 3, 1, 2, 4 }) },
		{ "push_front", { 4 }, Variant(), arr({ 4, 3, 1, 2 }) },
		{ "fill", { 0 }, Variant(), arr({ 0, 0, 0 }) },
		{ "append", { 4 }, Variant(), arr({ 3, 1, 2, 4 }) },
		{ "append_array", { arr({ 5, 6 }) }, Variant(), arr({ 3, 1, 2, 5, 6 }) },
		{ "resize", { 1 }, Variant(), arr({ 3 }) },
		{ "insert", { 1, 9 }, Variant(), arr({ 3, 9, 1, 2 }) },
		{ "remove", { 0 }, Variant(), arr({ 1, 2 }) },
		{ "erase", { 1 }, Variant(), arr({ 3, 2 }) },
		{ "front", {}, 3, start },
		{ "back", {}, 2, start },
		{ "find", { 2 }, 2, start },
		{ "rfind", { 3 }, 0, start },
		{ "find_last", { 1 }, 1, start },
		{ "count", { 1 }, 1, start },
		{ "has", { 2 }, true, start },
		{ "has", { 7 }, false, start },
		{ "pop_back", {}, 2, arr({ 3, 1 }) },
		{ "pop_front", {}, 3, arr({ 1, 2 }) },
		{ "pop_at", { 1 }, 1, arr({ 3, 2 }) },
		{ "sort", {}, Variant(), arr({ 1, 2, 3 }) },
		{ "bsearch", { 2 }, 2, start }, // the array is taken to be sorted
		{ "invert", {}, Variant(), arr({ 2, 1, 3 }) },
		{ "slice", { 0, 1 }, arr({ 3, 1 }), start },
		{ "max", {}, 3, start },
		{ "min", {}, 1, start },
	};
	for (const Case &c : array_cases) {
		SCOPED_TRACE(c.method);
		Array a = start.duplicate();
		Variant v = a;
		Variant::CallError err;
		Variant r = call(v, c.method, c.args, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(r.deep_equal(c.result)) << r.operator String().utf8().get_data();
		EXPECT_TRUE(a.deep_equal(c.after)) << Variant(a).operator String().utf8().get_data();
	}

	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	const struct {
		const char *method;
		std::vector<Variant> args;
		Variant result;
		int size_after;
	} dict_cases[] = {
		{ "size", {}, 2, 2 },
		{ "empty", {}, false, 2 },
		{ "clear", {}, Variant(), 0 },
		{ "has", { "a" }, true, 2 },
		{ "has_all", { arr({ "a", "c" }) }, false, 2 },
		{ "erase", { "a" }, true, 1 },
		{ "erase", { "c" }, false, 2 },
		{ "keys", {}, arr({ "a", "b" }), 2 },
		{ "values", {}, arr({ 1, 2 }), 2 },
	};
	for (const auto &c : dict_cases) {
		SCOPED_TRACE(c.method);
		Dictionary copy = d.duplicate();
		Variant v = copy;
		Variant::CallError err;
		Variant r = call(v, c.method, c.args, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(r.deep_equal(c.result)) << r.operator String().utf8().get_data();
		EXPECT_EQ(copy.size(), c.size_after);
	}
}

TEST_F(VariantCallTest, ContainerMethodsReportThroughTheirOperation) {
	ErrorCapture errors;
	Variant::CallError err;
	Array a = arr({ 1, 2 });
	Variant v = a;

	// Refused changes have no result to report them: only the line says it.
	call(v, "insert", { 3, 0 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(a.size(), 2);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Index p_pos = 3 is out of bounds (size() + 1 = 3).");

	errors.clear();
	Variant empty = Array();
	Variant r = call(empty, "pop_front", {}, err);
	EXPECT_EQ(r.get_type(), Variant::NIL);
	EXPECT_EQ(errors.count(), 0u);
	r = call(empty, "front", {}, err);
	EXPECT_EQ(r.get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "Can't take value from empty array.");

	// A NIL object for the custom orderings is refused and changes nothing.
	errors.clear();
	Variant unsorted = arr({ 2, 1 });
	call(unsorted, "sort_custom", { Variant(), "less" }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(Array(unsorted).deep_equal(arr({ 2, 1 })));
	EXPECT_EQ(call(unsorted, "bsearch_custom", { 1, Variant(), "less" }, err), Variant(0));
	EXPECT_EQ(errors.errors(), (std::vector<std::string>{ "Parameter \"p_obj\" is null.", "Parameter \"p_obj\" is null." }));
}

TEST_F(VariantCallTest, CustomOrderingsAskTheObject) {
	VariantCallTarget *obj = memnew(VariantCallTarget);
	Variant o(obj);
	Variant::CallError err;

	Array a = arr({ 3, 1, 2, 5, 4 });
	Variant v = a;
	call(v, "sort_custom", { o, "greater" }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(a.deep_equal(arr({ 5, 4, 3, 2, 1 })));
	EXPECT_GT(obj->compared, 0);

	// Every comparison of a missing method is false: a short array stays.
	Array b = arr({ 3, 1, 2 });
	Variant vb = b;
	call(vb, "sort_custom", { o, "missing" }, err);
	EXPECT_TRUE(b.deep_equal(arr({ 3, 1, 2 })));

	// Searching an array sorted by the same method.
	Variant desc = arr({ 3, 2, 2, 1 });
	EXPECT_EQ(call(desc, "bsearch_custom", { 2, o, "greater" }, err), Variant(1));
	EXPECT_EQ(call(desc, "bsearch_custom", { 2, o, "greater", false }, err), Variant(3));
	EXPECT_EQ(call(desc, "bsearch_custom", { 9, o, "greater" }, err), Variant(0));
	EXPECT_EQ(call(desc, "bsearch_custom", { 0, o, "greater" }, err), Variant(4));

	// A method that empties the array while it is sorted: reported, and
	// nothing is read or written outside the array.
	ErrorCapture errors;
	Array big;
	for (int i = 40; i > 0; i--) {
		big.push_back(i);
	}
	VariantCallTarget::shrink_target = big;
	Variant vbig = big;
	call(vbig, "sort_custom", { o, "shrinking_less" }, err);
	EXPECT_EQ(big.size(), 0);
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "The array changed size while it was being sorted.");
	VariantCallTarget::shrink_target = Array();

	memdelete(obj);
}

// --- the fixed-argument form ---

TEST_F(VariantCallTest, FixedArgumentCallStopsAtNilAndPrintsFailures) {
	Variant v = arr({ 1, 2, 3 });
	ErrorCapture errors;

	// (1, NIL, 3) passes one argument.
	EXPECT_EQ(v.call("find", 3, Variant(), 5), Variant(2));
	EXPECT_EQ(errors.count(), 0u);

	const struct {
		const char *method;
		Variant arg1;
		Variant arg2;
		const char *printed; // null: nothing printed
	} cases[] = {
		{ "remove", Vector2(), Variant(), "Invalid type for argument #0, expected 'int'." },
		{ "no_such", Variant(), Variant(), "Invalid method 'no_such' for type 'Array'." },
		{ "size", 1, Variant(), "Too many arguments for method 'size'" },
		{ "insert", 1, Variant(), nullptr }, // too few
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.method);
		errors.clear();
		Variant r = v.call(c.method, c.arg1, c.arg2);
		EXPECT_EQ(r.get_type(), Variant::NIL);
		if (c.printed) {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, c.printed);
			EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);
		} else {
			EXPECT_EQ(errors.count(), 0u);
		}
	}
	errors.clear();
	Variant i = 5;
	i.call("anything");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Invalid method 'anything' for type 'int'.");
}

// --- error texts ---

TEST_F(VariantCallTest, CallErrorText) {
	VariantCallTarget *obj = memnew(VariantCallTarget);
	Variant a1 = 1, a2 = Vector2();
	const Variant *args[] = { &a1, &a2 };
	auto text = [&](Variant::CallError::Error p_kind, int p_argument, Variant::Type p_expected, const Variant **p_args, int p_count) {
		Variant::CallError ce;
		ce.error = p_kind;
		ce.argument = p_argument;
		ce.expected = p_expected;
		return std::string(Variant::get_call_error_text(obj, "frob", p_args, p_count, ce).utf8().get_data());
	};
	typedef Variant::CallError CE;
	EXPECT_EQ(text(CE::CALL_OK, 0, Variant::NIL, args, 2), "Call OK");
	EXPECT_EQ(text(CE::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL, args, 2), "'VariantCallTarget::frob': Method not found.");
	EXPECT_EQ(text(CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::INT, args, 2), "'VariantCallTarget::frob': Cannot convert argument 2 from Vector2 to int.");
	EXPECT_EQ(text(CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING, nullptr, 2), "'VariantCallTarget::frob': Cannot convert argument 1 from [missing argptr, type unknown] to String.");
	EXPECT_EQ(text(CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 1, Variant::NIL, args, 2), "'VariantCallTarget::frob': Method expected 1 arguments, but called with 2.");
	EXPECT_EQ(text(CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL, args, 2), "'VariantCallTarget::frob': Method expected 1 arguments, but called with 2.");
	EXPECT_EQ(text(CE::CALL_ERROR_INSTANCE_IS_NULL, 0, Variant::NIL, args, 2), "'VariantCallTarget::frob': Instance is null");
	EXPECT_EQ(text(CE::Error(9), 0, Variant::NIL, args, 2), "'VariantCallTarget::frob': ");
	// An argument index outside the given arguments is not read.
	EXPECT_EQ(text(CE::CALL_ERROR_INVALID_ARGUMENT, 2, Variant::INT, args, 2), "'VariantCallTarget::frob': Cannot convert argument 3 from [missing argptr, type unknown] to int.");
	EXPECT_EQ(text(CE::CALL_ERROR_INVALID_ARGUMENT, -1, Variant::INT, args, 2), "'VariantCallTarget::frob': Cannot convert argument 0 from [missing argptr, type unknown] to int.");
	memdelete(obj);

	// Without an object the text has no class part, and the line says why.
	ErrorCapture errors;
	Variant::CallError ce;
	ce.error = CE::CALL_ERROR_INVALID_METHOD;
	EXPECT_EQ(Variant::get_call_error_text(nullptr, "frob", nullptr, 0, ce), "'frob': Method not found.");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Parameter \"p_base\" is null.");
}

// --- construction ---

TEST_F(VariantCallTest, ConstructWithoutArgumentsGivesTheDefault) {
	struct Case {
		Variant::Type type;
		Variant value;
	};
	const Case cases[] = {
		{ Variant::NIL, Variant() },
		{ Variant::BOOL, false },
		{ Variant::INT, 0 },
		{ Variant::REAL, 0.0 },
		{ Variant::STRING, String() },
		{ Variant::VECTOR2, Vector2() },
		{ Variant::RECT2, Rect2() },
		{ Variant::VECTOR3, Vector3() },
		{ Variant::TRANSFORM2D, Transform2D(1, 0, 0, 1, 0, 0) },
		{ Variant::PLANE, Plane(0, 0, 0, 0) },
		{ Variant::QUAT, Quat(0, 0, 0, 1) },
		{ Variant::AABB, AABB() },
		{ Variant::BASIS, Basis(1, 0, 0, 0, 1, 0, 0, 0, 1) },
		{ Variant::TRANSFORM, Transform(Basis(), Vector3()) },
		{ Variant::COLOR, Color(0, 0, 0, 1) },
		{ Variant::NODE_PATH, NodePath() },
		{ Variant::_RID, RID() },
		{ Variant::POOL_BYTE_ARRAY, PoolByteArray() },
		{ Variant::POOL_INT_ARRAY, PoolIntArray() },
		{ Variant::POOL_REAL_ARRAY, PoolRealArray() },
		{ Variant::POOL_STRING_ARRAY, PoolStringArray() },
		{ Variant::POOL_VECTOR2_ARRAY, PoolVector2Array() },
		{ Variant::POOL_VECTOR3_ARRAY, PoolVector3Array() },
		{ Variant::POOL_COLOR_ARRAY, PoolColorArray() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.type).utf8().get_data());
		Variant::CallError err;
		err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		Variant v = Variant::construct(c.type, nullptr, 0, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(v.get_type(), c.type);
		EXPECT_TRUE(v == c.value);
	}

	Variant::CallError err;
	Variant o = Variant::construct(Variant::OBJECT, nullptr, 0, err);
	EXPECT_EQ(o.get_type(), Variant::OBJECT);
	EXPECT_EQ(o.operator Object *(), nullptr);
	EXPECT_FALSE(o.is_invalid_object());

	// Containers are new each time, not shared.
	Variant a1 = Variant::construct(Variant::ARRAY, nullptr, 0, err);
	Variant a2 = Variant::construct(Variant::ARRAY, nullptr, 0, err);
	Array(a1).push_back(1);
	EXPECT_EQ(Array(a2).size(), 0);
	Variant d = Variant::construct(Variant::DICTIONARY, nullptr, 0, err);
	EXPECT_EQ(d.get_type(), Variant::DICTIONARY);
	EXPECT_TRUE(Dictionary(d).empty());
}

TEST_F(VariantCallTest, ConstructFromOneArgument) {
	struct Case {
		Variant::Type type;
		Variant arg;
		bool strict;
		Variant::CallError::Error error;
		Variant result;
	};
	typedef Variant::CallError CE;
	const Case cases[] = {
		// Same type: a copy, strict or not.
		{ Variant::VECTOR2, Vector2(1, 2), true, CE::CALL_OK, Vector2(1, 2) },
		// Conversions.
		{ Variant::INT, "42", true, CE::CALL_OK, 42 },
		{ Variant::INT, 2.9, true, CE::CALL_OK, 2 },
		{ Variant::INT, int64_t(1) << 40, true, CE::CALL_OK, int64_t(1) << 40 },
		{ Variant::REAL, 3, true, CE::CALL_OK, 3.0 },
		{ Variant::BOOL, "", true, CE::CALL_OK, false },
		{ Variant::BOOL, arr({ 1 }), false, CE::CALL_OK, true }, // the truth value
		{ Variant::STRING, Vector2(1, 2), true, CE::CALL_OK, "(1, 2)" },
		{ Variant::NODE_PATH, "a/b", true, CE::CALL_OK, NodePath("a/b") },
		{ Variant::COLOR, "#ff0000", true, CE::CALL_OK, Color(1, 0, 0, 1) },
		{ Variant::COLOR, int64_t(0x00ff00ff), true, CE::CALL_OK, Color(0, 1, 0, 1) },
		{ Variant::NIL, 5, false, CE::CALL_OK, Variant() },
		// Not strict: any argument goes through the conversion.
		{ Variant::VECTOR2, "text", false, CE::CALL_OK, Vector2() },
		// Strict and not convertible: only a one-argument record could serve.
		{ Variant::VECTOR2, 1.5, true, CE::CALL_ERROR_INVALID_METHOD, Variant() },
		{ Variant::DICTIONARY, arr({}), true, CE::CALL_ERROR_INVALID_METHOD, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.type).utf8().get_data());
		Variant::CallError err;
		const Variant *args[] = { &c.arg };
		Variant v = Variant::construct(c.type, args, 1, err, c.strict);
		EXPECT_EQ(err.error, c.error);
		EXPECT_TRUE(v == c.result) << v.operator String().utf8().get_data();
	}

	// A copied array is the same array.
	Array a = arr({ 1 });
	Variant va = a;
	const Variant *args[] = { &va };
	Variant::CallError err;
	Array copy = Variant::construct(Variant::ARRAY, args, 1, err);
	EXPECT_TRUE(copy == a);

	// OBJECT from NIL is a null object value.
	Variant nil;
	args[0] = &nil;
	Variant o = Variant::construct(Variant::OBJECT, args, 1, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
	EXPECT_EQ(o.get_type(), Variant::OBJECT);
}

TEST_F(VariantCallTest, ConstructRefusesBadTypesAndCounts) {
	ErrorCapture errors;
	Variant::CallError err;
	Variant v = Variant::construct(Variant::Type(27), nullptr, 0, err);
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Index p_type = 27 is out of bounds (VARIANT_MAX = 27).");
	EXPECT_EQ(errors.last().function, "construct");

	errors.clear();
	v = Variant::construct(Variant::INT, nullptr, -1, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(errors.count(), 0u);

	// No record with three arguments on a type without records.
	Variant x = 1;
	const Variant *args[] = { &x, &x, &x };
	v = Variant::construct(Variant::INT, args, 3, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

TEST_F(VariantCallRegistryTest, ConstructThroughRecords) {
	static int which;
	which = 0;
	// Two records with two arguments: only the first is ever chosen.
	_VariantCall::add_constructor_record([](Variant &r_ret, const Variant **p_args) {
		which = 1;
		r_ret = String(*p_args[0]) + "#" + itos(int(*p_args[1]));
	},
			Variant::STRING, "text", Variant::STRING, "number", Variant::INT);
	_VariantCall::add_constructor_record([](Variant &r_ret, const Variant **p_args) { which = 2; }, Variant::STRING, "a", Variant::REAL, "b", Variant::REAL);
	// A name list that ends early: the record takes one argument.
	_VariantCall::add_constructor_record([](Variant &r_ret, const Variant **p_args) {
		which = 3;
		r_ret = RID();
	},
			Variant::_RID, "id", Variant::INT, "", Variant::NIL, "ignored", Variant::INT);

	Variant::CallError err;
	Variant s = "x", n = 2.5, vec = Vector2();
	const Variant *args[] = { &s, &n };
	Variant v = Variant::construct(Variant::STRING, args, 2, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(v, Variant("x#2"));
	EXPECT_EQ(which, 1);

	// The first record refuses a Vector2 for its INT: the second is not tried.
	which = 0;
	const Variant *bad[] = { &s, &vec };
	v = Variant::construct(Variant::STRING, bad, 2, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(err.expected, Variant::INT);
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(which, 0);

	// One argument that strict mode will not convert reaches a record; not
	// strict, the conversion serves it.
	Variant id = 5;
	const Variant *one[] = { &id };
	v = Variant::construct(Variant::_RID, one, 1, err, true);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(which, 3);
	EXPECT_EQ(v.get_type(), Variant::_RID);
	which = 0;
	v = Variant::construct(Variant::_RID, one, 1, err, false);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(which, 0);
	EXPECT_EQ(v.get_type(), Variant::_RID);
}

// --- small helpers of the family ---

TEST_F(VariantCallTest, Vformat) {
	ErrorCapture errors;
	EXPECT_EQ(vformat("%s has %d items", "list", 3), "list has 3 items");
	EXPECT_EQ(vformat("no placeholders"), "no placeholders");
	// NIL ends the values: a third value would be one too many.
	EXPECT_EQ(vformat("%s", 1, Variant(), 3), "1");
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(vformat("%s and %s", "one"), "");
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"error\" is true. Returned: String()");
	EXPECT_EQ(errors.last().message, "not enough arguments for format string");
	EXPECT_EQ(errors.last().function, "vformat");
}

TEST_F(VariantCallTest, ConstructStringAndFromString) {
	EXPECT_EQ(Variant(Vector2(1, 2.5)).get_construct_string(), "Vector2( 1, 2.5 )");
	EXPECT_EQ(Variant("a\"b").get_construct_string(), "\"a\\\"b\"");
	EXPECT_EQ(Variant(arr({ 1, "x" })).get_construct_string(), "[ 1, \"x\" ]");

	Variant out = 5;
	Variant::construct_from_string("Vector2( 1, 2 )", out);
	EXPECT_EQ(out.get_type(), Variant::NIL);
	EXPECT_EQ(varray(Variant(), 1).size(), 2);
}

// --- the registry itself ---

TEST_F(VariantCallRegistryTest, RegistrationRules) {
	auto first = [](Variant &r_ret, Variant &p_self, const Variant **p_args) { r_ret = "first"; };
	auto second = [](Variant &r_ret, Variant &p_self, const Variant **p_args) { r_ret = "second"; };
	_VariantCall::add_method_record(true, Variant::BOOL, Variant::STRING, true, "test_twice", first, varray());
	// A second registration of the name replaces the record.
	_VariantCall::add_method_record(true, Variant::BOOL, Variant::STRING, true, "test_twice", second, varray(), { "a", Variant::INT }, {}, { "ignored", Variant::INT });

	Variant b = true;
	Variant::CallError err;
	EXPECT_EQ(call(b, "test_twice", { 1 }, err), Variant("second"));
	// (named, empty, named): one argument.
	EXPECT_EQ(Variant::get_method_argument_names(Variant::BOOL, "test_twice").size(), 1);
	call(b, "test_twice", { 1, 2 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);
}

TEST_F(VariantCallRegistryTest, UnregisterEmptiesAndRegisterRefills) {
	// Registering again while registered adds nothing.
	register_variant_methods();
	List<MethodInfo> methods;
	Variant(Array()).get_method_list(&methods);
	EXPECT_EQ(methods.size(), 33);

	unregister_variant_methods();
	EXPECT_EQ(_VariantCall::type_funcs, nullptr);
	Variant v = Array();
	Variant::CallError err;
	call(v, "size", {}, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_FALSE(v.has_method("size"));
	methods.clear();
	v.get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);
	EXPECT_FALSE(Variant::has_constant(Variant::VECTOR3, "ZERO"));

	register_variant_methods();
	EXPECT_EQ(call(v, "size", {}, err), Variant(0));
}

} // namespace
