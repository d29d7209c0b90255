#include "core/dictionary.h"
#include "core/io/compression.h"
#include "core/list.h"
#include "core/os/mutex.h"
#include "core/pool_vector.h"
#include "core/property_info.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

Variant pcall(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
	std::vector<const Variant *> p;
	for (const Variant &v : p_args) {
		p.push_back(&v);
	}
	return p_self.call(p_method, p.data(), int(p.size()), r_error);
}

// Calls on p_self itself and expects the call to go through.
Variant pcall_ok(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args = {}) {
	Variant::CallError err;
	Variant r = pcall(p_self, p_method, p_args, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

// The items of a vector as a pool array value.
template <class T>
Variant as_pool(const std::vector<T> &p_items) {
	PoolVector<T> out;
	EXPECT_EQ(out.resize(int(p_items.size())), OK);
	typename PoolVector<T>::Write w = out.write();
	for (size_t i = 0; i < p_items.size(); i++) {
		w[int(i)] = p_items[i];
	}
	w.release();
	return Variant(out);
}

template <class T>
std::vector<T> elems(const Variant &p_value) {
	const PoolVector<T> pv = p_value.operator PoolVector<T>();
	std::vector<T> out;
	typename PoolVector<T>::Read r = pv.read();
	for (int i = 0; i < pv.size(); i++) {
		out.push_back(r[i]);
	}
	return out;
}

Variant byte_pool(const std::vector<uint8_t> &p_items) {
	return as_pool<uint8_t>(p_items);
}

std::vector<uint8_t> byte_elems(const Variant &p_value) {
	EXPECT_EQ(p_value.get_type(), Variant::POOL_BYTE_ARRAY);
	return elems<uint8_t>(p_value);
}

std::string err_text(const ErrorCapture &p_errs) {
	std::string out;
	for (const ErrorRecord &r : p_errs.records) {
		out += r.error + " | " + r.message + "\n";
	}
	return out;
}

class VariantCallPoolTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_variant_methods();
	}
};

// --- the table ---

struct PoolTypeRow {
	Variant::Type type;
	const char *element; // name of the element argument
	Variant::Type element_type;
	std::vector<const char *> extra; // the type's own methods
};

const std::vector<PoolTypeRow> &pool_type_rows() {
	static const std::vector<PoolTypeRow> rows = {
		{ Variant::POOL_BYTE_ARRAY, "byte", Variant::INT, { "subarray", "get_string_from_ascii", "get_string_from_utf8", "hex_encode", "compress", "decompress", "decompress_dynamic" } },
		{ Variant::POOL_INT_ARRAY, "integer", Variant::INT, {} },
		{ Variant::POOL_REAL_ARRAY, "value", Variant::REAL, {} },
		{ Variant::POOL_STRING_ARRAY, "string", Variant::STRING, { "join" } },
		{ Variant::POOL_VECTOR2_ARRAY, "vector2", Variant::VECTOR2, {} },
		{ Variant::POOL_VECTOR3_ARRAY, "vector3", Variant::VECTOR3, {} },
		{ Variant::POOL_COLOR_ARRAY, "color", Variant::COLOR, {} },
	};
	return rows;
}

std::vector<std::string> names_of(const Vector<StringName> &p_names) {
	std::vector<std::string> out;
	for (int i = 0; i < p_names.size(); i++) {
		out.push_back(String(p_names[i]).utf8().get_data());
	}
	return out;
}

std::vector<Variant::Type> types_of(const Vector<Variant::Type> &p_types) {
	return std::vector<Variant::Type>(p_types.ptr(), p_types.ptr() + p_types.size());
}

TEST_F(VariantCallPoolTest, EverySharedMethodIsRegisteredWithItsShapeOnEveryType) {
	struct Shape {
		const char *name;
		std::vector<const char *> args; // "@" stands for the element argument
		Variant::Type ret; // NIL: nothing
		bool has_ret;
		std::vector<Variant> defaults;
	};
	const Variant::Type I = Variant::INT, B = Variant::BOOL, N = Variant::NIL;
	const std::vector<Shape> shapes = {
		{ "size", {}, I, true, {} },
		{ "empty", {}, B, true, {} },
		{ "set", { "idx", "@" }, N, false, {} },
		{ "push_back", { "@" }, N, false, {} },
		{ "fill", { "@" }, N, false, {} },
		{ "append", { "@" }, N, false, {} },
		{ "append_array", { "array" }, N, false, {} },
		{ "remove", { "idx" }, N, false, {} },
		{ "insert", { "idx", "@" }, I, true, {} },
		{ "resize", { "idx" }, N, false, {} },
		{ "invert", {}, N, false, {} },
		{ "find", { "value", "from" }, I, true, { 0 } },
		{ "rfind", { "value", "from" }, I, true, { -1 } },
		{ "count", { "value" }, I, true, {} },
		{ "has", { "value" }, B, true, {} },
		{ "sort", {}, N, false, {} },
	};
	int total = 0;
	for (const PoolTypeRow &row : pool_type_rows()) {
		SCOPED_TRACE(Variant::get_type_name(row.type).utf8().get_data());
		for (const Shape &s : shapes) {
			SCOPED_TRACE(s.name);
			const StringName name(s.name);
			std::vector<std::string> want_names;
			std::vector<Variant::Type> want_types;
			for (const char *a : s.args) {
				const std::string an = a;
				if (an == "@") {
					want_names.push_back(row.element);
					want_types.push_back(row.element_type);
				} else {
					want_names.push_back(an);
					want_types.push_back(an == "array" ? row.type : (an == "value" ? row.element_type : I));
				}
			}
			EXPECT_EQ(names_of(Variant::get_method_argument_names(row.type, name)), want_names);
			EXPECT_EQ(types_of(Variant::get_method_argument_types(row.type, name)), want_types);
			bool has_ret = !s.has_ret;
			EXPECT_EQ(Variant::get_method_return_type(row.type, name, &has_ret), s.ret);
			EXPECT_EQ(has_ret, s.has_ret);
			const Vector<Variant> defaults = Variant::get_method_default_arguments(row.type, name);
			ASSERT_EQ(defaults.size(), int(s.defaults.size()));
			for (int i = 0; i < defaults.size(); i++) {
				EXPECT_TRUE(defaults[i] == s.defaults[i]);
			}
			// Const although most of them change the receiver.
			EXPECT_TRUE(Variant::is_method_const(row.type, name));
		}

		// Nothing else than the shared family and the type's own methods.
		Variant::CallError ce;
		Variant sample = Variant::construct(row.type, nullptr, 0, ce);
		ASSERT_EQ(sample.get_type(), row.type);
		List<MethodInfo> list;
		sample.get_method_list(&list);
		std::set<std::string> listed;
		for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
			listed.insert(String(E->get().name).utf8().get_data());
			EXPECT_TRUE(E->get().flags & METHOD_FLAG_CONST);
		}
		std::set<std::string> want;
		for (const Shape &s : shapes) {
			want.insert(s.name);
		}
		for (const char *e : row.extra) {
			want.insert(e);
		}
		EXPECT_EQ(listed, want);
		total += int(list.size());
	}
	EXPECT_EQ(total, 120);
}

TEST_F(VariantCallPoolTest, OwnMethodsOfByteAndStringArrays) {
	struct Own {
		Variant::Type type;
		const char *name;
		std::vector<std::string> args;
		std::vector<Variant::Type> arg_types;
		Variant::Type ret;
		std::vector<Variant> defaults;
	};
	const Variant::Type I = Variant::INT, S = Variant::STRING, PBA = Variant::POOL_BYTE_ARRAY, PSA = Variant::POOL_STRING_ARRAY;
	const std::vector<Own> rows = {
		{ PBA, "subarray", { "from", "to" }, { I, I }, PBA, {} },
		{ PBA, "get_string_from_ascii", {}, {}, S, {} },
		{ PBA, "get_string_from_utf8", {}, {}, S, {} },
		{ PBA, "hex_encode", {}, {}, S, {} },
		{ PBA, "compress", { "compression_mode" }, { I }, PBA, { 0 } },
		{ PBA, "decompress", { "buffer_size", "compression_mode" }, { I, I }, PBA, { 0 } },
		{ PBA, "decompress_dynamic", { "max_output_size", "compression_mode" }, { I, I }, PBA, { 0 } },
		{ PSA, "join", { "delimiter" }, { S }, S, {} },
	};
	for (const Own &o : rows) {
		SCOPED_TRACE(o.name);
		const StringName name(o.name);
		EXPECT_EQ(names_of(Variant::get_method_argument_names(o.type, name)), o.args);
		EXPECT_EQ(types_of(Variant::get_method_argument_types(o.type, name)), o.arg_types);
		bool has_ret = false;
		EXPECT_EQ(Variant::get_method_return_type(o.type, name, &has_ret), o.ret);
		EXPECT_TRUE(has_ret);
		EXPECT_TRUE(Variant::is_method_const(o.type, name));
		const Vector<Variant> defaults = Variant::get_method_default_arguments(o.type, name);
		ASSERT_EQ(defaults.size(), int(o.defaults.size()));
		for (int i = 0; i < defaults.size(); i++) {
			EXPECT_TRUE(defaults[i] == o.defaults[i]);
		}
	}

	// A method of another pool type is refused before anything runs.
	struct Refused {
		Variant self;
		const char *method;
		std::vector<Variant> args;
	};
	const std::vector<Refused> refused = {
		{ pool<int>({ 1, 2 }), "subarray", { 0, 1 } },
		{ byte_pool({ 65 }), "join", { "," } },
		{ pool<String>({ "a" }), "hex_encode", {} },
		{ pool<real_t>({ 1 }), "compress", {} },
	};
	for (const Refused &r : refused) {
		SCOPED_TRACE(r.method);
		Variant self = r.self;
		Variant::CallError ce;
		pcall(self, r.method, r.args, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	}
}

// --- the shared family, on every element type ---

template <class T>
struct Samples;

// a < b < c in the type's sort order; d is never stored.
template <>
struct Samples<uint8_t> {
	static uint8_t a() { return 1; }
	static uint8_t b() { return 7; }
	static uint8_t c() { return 200; }
	static uint8_t d() { return 99; }
};
template <>
struct Samples<int> {
	static int a() { return -70000; }
	static int b() { return 3; }
	static int c() { return 1000; }
	static int d() { return 4; }
};
template <>
struct Samples<real_t> {
	static real_t a() { return -1.5f; }
	static real_t b() { return 0.25f; }
	static real_t c() { return 8.0f; }
	static real_t d() { return 0.5f; }
};
template <>
struct Samples<String> {
	static String a() { return "Zebra"; } // upper case sorts before lower case
	static String b() { return "apple"; }
	static String c() { return "apples"; }
	static String d() { return "Apple"; }
};
template <>
struct Samples<Vector2> {
	static Vector2 a() { return Vector2(0, 5); }
	static Vector2 b() { return Vector2(1, -1); }
	static Vector2 c() { return Vector2(1, 2); }
	static Vector2 d() { return Vector2(5, 0); }
};
template <>
struct Samples<Vector3> {
	static Vector3 a() { return Vector3(0, 9, 9); }
	static Vector3 b() { return Vector3(1, 0, 5); }
	static Vector3 c() { return Vector3(1, 0, 6); }
	static Vector3 d() { return Vector3(0, 9, 8); }
};
template <>
struct Samples<Color> {
	static Color a() { return Color(0, 1, 1, 1); }
	static Color b() { return Color(0.5, 0, 0, 0); }
	static Color c() { return Color(0.5, 0, 0, 1); }
	static Color d() { return Color(0.5, 0, 0.1f, 0); }
};

template <class T>
class VariantCallPoolSharedTest : public VariantCallPoolTest {};

typedef ::testing::Types<uint8_t, int, real_t, String, Vector2, Vector3, Color> PoolElementTypes;
TYPED_TEST_SUITE(VariantCallPoolSharedTest, PoolElementTypes);

TYPED_TEST(VariantCallPoolSharedTest, ChangingMethodsChangeOnlyTheReceiver) {
	typedef TypeParam T;
	typedef Samples<T> S;
	const T a = S::a(), b = S::b(), c = S::c();
	const std::vector<T> start = { b, c, a };
	struct Case {
		const char *method;
		std::vector<Variant> args;
		std::vector<T> expected;
		Variant result; // NIL for the methods without a result
		std::string error; // the one error line expected, or none
	};
	const std::string none;
	const std::vector<Case> cases = {
		{ "set", { 1, a }, { b, a, a }, Variant(), none },
		{ "push_back", { c }, { b, c, a, c }, Variant(), none },
		{ "append", { b }, { b, c, a, b }, Variant(), none },
		{ "fill", { c }, { c, c, c }, Variant(), none },
		{ "append_array", { pool<T>({ a, b }) }, { b, c, a, a, b }, Variant(), none },
		{ "append_array", { pool<T>({}) }, start, Variant(), none },
		{ "remove", { 0 }, { c, a }, Variant(), none },
		{ "remove", { 2 }, { b, c }, Variant(), none },
		{ "insert", { 0, c }, { c, b, c, a }, 0, none },
		{ "insert", { 3, b }, { b, c, a, b }, 0, none },
		{ "resize", { 1 }, { b }, Variant(), none },
		{ "resize", { 5 }, { b, c, a, T(), T() }, Variant(), none },
		{ "resize", { 0 }, {}, Variant(), none },
		{ "invert", {}, { a, c, b }, Variant(), none },
		{ "sort", {}, { a, b, c }, Variant(), none },
		// Bad positions change nothing; negative ones do not count from the end.
		{ "set", { -1, a }, start, Variant(), "Index p_index = -1 is out of bounds (size() = 3)." },
		{ "set", { 3, a }, start, Variant(), "Index p_index = 3 is out of bounds (size() = 3)." },
		{ "remove", { -1 }, start, Variant(), "Index p_index = -1 is out of bounds (s = 3)." },
		{ "remove", { 3 }, start, Variant(), "Index p_index = 3 is out of bounds (s = 3)." },
		{ "insert", { 4, a }, start, 31, "Index p_pos = 4 is out of bounds (s + 1 = 4)." },
		{ "insert", { -1, a }, start, 31, "Index p_pos = -1 is out of bounds (s + 1 = 4)." },
		{ "resize", { -1 }, start, Variant(), "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(std::string(cs.method) + " #" + std::to_string(&cs - cases.data()));
		Variant self = as_pool<T>(start);
		const Variant other = self; // shares the buffer
		ErrorCapture errs;
		Variant::CallError ce;
		Variant r = pcall(self, cs.method, cs.args, ce);
		ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(r.get_type(), cs.result.get_type());
		EXPECT_TRUE(r == cs.result);
		EXPECT_EQ(self.get_type(), other.get_type());
		EXPECT_TRUE(elems<T>(self) == cs.expected);
		EXPECT_TRUE(elems<T>(other) == start);
		if (cs.error.empty()) {
			EXPECT_EQ(errs.count(), 0u) << err_text(errs);
		} else {
			ASSERT_EQ(errs.count(), 1u) << err_text(errs);
			EXPECT_EQ(errs.last().error, cs.error);
			EXPECT_EQ(errs.last().function, std::string(cs.method));
		}
	}
}

TYPED_TEST(VariantCallPoolSharedTest, SearchesAndQueries) {
	typedef TypeParam T;
	typedef Samples<T> S;
	const T a = S::a(), b = S::b(), c = S::c(), d = S::d();
	struct Case {
		const char *method;
		std::vector<Variant> args;
		Variant expected;
	};
	// [b, c, a, b]
	const std::vector<Case> cases = {
		{ "size", {}, 4 },
		{ "empty", {}, false },
		{ "find", { b }, 0 },
		{ "find", { b, 1 }, 3 },
		{ "find", { a }, 2 },
		{ "find", { d }, -1 },
		{ "find", { b, 3 }, 3 },
		// A start outside the array gives -1 at once, even when the last
		// element matches.
		{ "find", { b, -1 }, -1 },
		{ "find", { b, 4 }, -1 },
		{ "rfind", { b }, 3 },
		{ "rfind", { b, 2 }, 0 },
		{ "rfind", { b, -2 }, 0 },
		{ "rfind", { c, -3 }, 1 },
		{ "rfind", { b, 100 }, 3 },
		{ "rfind", { b, -100 }, 3 },
		{ "rfind", { d }, -1 },
		{ "count", { b }, 2 },
		{ "count", { c }, 1 },
		{ "count", { d }, 0 },
		{ "has", { a }, true },
		{ "has", { d }, false },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(std::string(cs.method) + " #" + std::to_string(&cs - cases.data()));
		Variant self = pool<T>({ b, c, a, b });
		ErrorCapture errs;
		Variant r = pcall_ok(self, cs.method, cs.args);
		EXPECT_EQ(r.get_type(), cs.expected.get_type());
		EXPECT_TRUE(r == cs.expected) << String(r).utf8().get_data();
		EXPECT_EQ(errs.count(), 0u) << err_text(errs);
	}

	const std::vector<Case> on_empty = {
		{ "size", {}, 0 },
		{ "empty", {}, true },
		{ "find", { a }, -1 },
		{ "rfind", { a }, -1 },
		{ "count", { a }, 0 },
		{ "has", { a }, false },
	};
	for (const Case &cs : on_empty) {
		SCOPED_TRACE(cs.method);
		Variant self = pool<T>({});
		Variant r = pcall_ok(self, cs.method, cs.args);
		EXPECT_TRUE(r == cs.expected);
	}
	// The changing methods leave an empty array empty and print nothing.
	ErrorCapture errs;
	for (const char *m : { "invert", "sort" }) {
		Variant self = pool<T>({});
		pcall_ok(self, m, {});
		EXPECT_TRUE(elems<T>(self).empty());
	}
	Variant self = pool<T>({});
	pcall_ok(self, "fill", { a });
	EXPECT_TRUE(elems<T>(self).empty());
	EXPECT_EQ(errs.count(), 0u) << err_text(errs);
}

TYPED_TEST(VariantCallPoolSharedTest, SortOrdersManyElements) {
	typedef TypeParam T;
	typedef Samples<T> S;
	// Beyond 16 elements the introsort partitions before the final
	// insertion sort.
	const T pattern[4] = { S::c(), S::a(), S::d(), S::b() };
	std::vector<T> items;
	for (int i = 0; i < 41; i++) {
		items.push_back(pattern[(i * 7) % 4]);
	}
	Variant self = as_pool<T>(items);
	pcall_ok(self, "sort");
	const std::vector<T> sorted = elems<T>(self);
	ASSERT_EQ(sorted.size(), items.size());
	for (size_t i = 1; i < sorted.size(); i++) {
		EXPECT_FALSE(sorted[i] < sorted[i - 1]) << i;
	}
	for (const T &v : pattern) {
		Variant s = self;
		Variant it = as_pool<T>(items);
		EXPECT_TRUE(pcall_ok(s, "count", { Variant(v) }) == pcall_ok(it, "count", { Variant(v) }));
	}
}

// --- conversions and exact equality per element type ---

TEST_F(VariantCallPoolTest, ElementArgumentsAreConvertedToTheElementType) {
	struct Case {
		Variant self;
		const char *method;
		std::vector<Variant> args;
		Variant expected_result;
		Variant expected_self;
	};
	const double nan = std::nan("");
	const std::vector<Case> cases = {
		// Bytes keep the low 8 bits; searches compare against them too.
		{ byte_pool({}), "push_back", { 300 }, Variant(), byte_pool({ 44 }) },
		{ byte_pool({}), "push_back", { -1 }, Variant(), byte_pool({ 255 }) },
		{ byte_pool({}), "push_back", { 2.9 }, Variant(), byte_pool({ 2 }) },
		{ byte_pool({}), "push_back", { "258" }, Variant(), byte_pool({ 2 }) },
		{ byte_pool({}), "push_back", { true }, Variant(), byte_pool({ 1 }) },
		{ byte_pool({ 0 }), "has", { 256 }, true, byte_pool({ 0 }) },
		{ byte_pool({ 1, 44, 44 }), "find", { 300 }, 1, byte_pool({ 1, 44, 44 }) },
		{ byte_pool({ 1, 44, 44 }), "count", { -212 }, 2, byte_pool({ 1, 44, 44 }) },
		{ byte_pool({ 255, 1 }), "sort", {}, Variant(), byte_pool({ 1, 255 }) },
		// 32-bit integers: truncated floats, the low 32 bits of larger ones.
		{ pool<int>({}), "push_back", { 2.9 }, Variant(), pool<int>({ 2 }) },
		{ pool<int>({}), "push_back", { int64_t(4294967297LL) }, Variant(), pool<int>({ 1 }) },
		{ pool<int>({ 5, -3, 0 }), "sort", {}, Variant(), pool<int>({ -3, 0, 5 }) },
		// Floats compare exactly: NaN equals nothing, 0 equals -0.
		{ pool<real_t>({ NAN, 1 }), "find", { nan }, -1, pool<real_t>({ NAN, 1 }) },
		{ pool<real_t>({ NAN, 1 }), "count", { nan }, 0, pool<real_t>({ NAN, 1 }) },
		{ pool<real_t>({ NAN, 1 }), "has", { nan }, false, pool<real_t>({ NAN, 1 }) },
		{ pool<real_t>({ -0.0f }), "has", { 0 }, true, pool<real_t>({ -0.0f }) },
		{ pool<real_t>({ 0.1f }), "has", { 0.1 }, true, pool<real_t>({ 0.1f }) },
		{ pool<real_t>({ 1.0f }), "has", { 1.00000001 }, true, pool<real_t>({ 1.0f }) },
		{ pool<real_t>({ 1.0f }), "has", { 1.00001 }, false, pool<real_t>({ 1.0f }) },
		// Strings are exact and case-sensitive; numbers turn into text.
		{ pool<String>({ "a", "A" }), "find", { "A" }, 1, pool<String>({ "a", "A" }) },
		{ pool<String>({}), "push_back", { 12 }, Variant(), pool<String>({ "12" }) },
		// Vectors and colours component by component, no tolerance.
		{ pool<Vector2>({ Vector2(1, 2) }), "has", { Vector2(1, 2.000001f) }, false, pool<Vector2>({ Vector2(1, 2) }) },
		{ pool<Vector2>({ Vector2(1, 2), Vector2(0, 5), Vector2(1, -1) }), "sort", {}, Variant(), pool<Vector2>({ Vector2(0, 5), Vector2(1, -1), Vector2(1, 2) }) },
		{ pool<Vector3>({ Vector3(1, 2, 3) }), "find", { Vector3(1, 2, 3) }, 0, pool<Vector3>({ Vector3(1, 2, 3) }) },
		{ pool<Color>({ Color(0.5, 0, 0, 0), Color(0, 1, 1, 1) }), "sort", {}, Variant(), pool<Color>({ Color(0, 1, 1, 1), Color(0.5, 0, 0, 0) }) },
		{ pool<Color>({ Color(1, 1, 1, 1) }), "has", { Color(1, 1, 1, 0.999f) }, false, pool<Color>({ Color(1, 1, 1, 1) }) },
		// Added elements: zero vectors, opaque black colours, empty texts.
		{ pool<Color>({}), "resize", { 1 }, Variant(), pool<Color>({ Color(0, 0, 0, 1) }) },
		{ pool<Vector3>({}), "resize", { 1 }, Variant(), pool<Vector3>({ Vector3() }) },
		{ pool<String>({}), "resize", { 1 }, Variant(), pool<String>({ "" }) },
		{ pool<real_t>({}), "resize", { 2 }, Variant(), pool<real_t>({ 0, 0 }) },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(std::string(Variant::get_type_name(cs.self.get_type()).utf8().get_data()) + "." + cs.method + " #" + std::to_string(&cs - cases.data()));
		Variant self = cs.self;
		Variant r = pcall_ok(self, cs.method, cs.args);
		EXPECT_EQ(r.get_type(), cs.expected_result.get_type());
		EXPECT_TRUE(r == cs.expected_result) << String(r).utf8().get_data();
		// The stored elements, compared by their text form (NaN included).
		EXPECT_EQ(String(self).utf8().get_data(), std::string(String(cs.expected_self).utf8().get_data()));
		EXPECT_EQ(self.get_type(), cs.expected_self.get_type());
	}
}

TEST_F(VariantCallPoolTest, ArgumentsThatCannotBeConvertedAreRefused) {
	struct Case {
		Variant self;
		const char *method;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	const std::vector<Case> cases = {
		{ pool<Vector2>({}), "push_back", { Vector3(1, 2, 3) }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::VECTOR2 },
		{ pool<int>({ 1 }), "set", { Vector2(), 1 }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT },
		{ pool<int>({ 1 }), "append_array", { Dictionary() }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::POOL_INT_ARRAY },
		{ byte_pool({ 1 }), "find", {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ byte_pool({ 1 }), "size", { 1 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 0, Variant::NIL },
		{ byte_pool({ 1 }), "decompress", {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ pool<String>({ "a" }), "join", {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(cs.method);
		Variant self = cs.self;
		const String before = self;
		Variant::CallError ce;
		pcall(self, cs.method, cs.args, ce);
		EXPECT_EQ(ce.error, cs.error);
		if (cs.error != Variant::CallError::CALL_ERROR_INVALID_METHOD) {
			EXPECT_EQ(ce.argument, cs.argument);
		}
		if (cs.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(ce.expected, cs.expected);
		}
		EXPECT_TRUE(String(self) == before);
	}
}

// An array appended to itself reads the old elements, not the growing ones.
TEST_F(VariantCallPoolTest, AppendArrayOfItself) {
	Variant self = pool<String>({ "x", "y" });
	pcall_ok(self, "append_array", { self });
	EXPECT_TRUE(elems<String>(self) == std::vector<String>({ "x", "y", "x", "y" }));
	Variant bytes = byte_pool({ 1, 2, 3 });
	pcall_ok(bytes, "append_array", { bytes });
	EXPECT_EQ(byte_elems(bytes), std::vector<uint8_t>({ 1, 2, 3, 1, 2, 3 }));
}

// --- join ---

TEST_F(VariantCallPoolTest, JoinPutsTheDelimiterBetweenElements) {
	struct Case {
		std::vector<String> items;
		String delimiter;
		String expected;
	};
	const std::vector<Case> cases = {
		{ { "a", "b", "c" }, ", ", "a, b, c" },
		{ { "a", "b" }, ", ", "a, b" },
		{ { "only" }, ", ", "only" },
		{ {}, ", ", "" },
		{ { "a", "b" }, "", "ab" },
		{ { "", "" }, "-", "-" },
		{ { "x", "", "y" }, "::", "x::::y" },
		{ { String::utf8("é"), String::utf8("ü") }, String::utf8("→"), String::utf8("é→ü") },
	};
	for (const Case &cs : cases) {
		Variant self = as_pool<String>(cs.items);
		Variant r = pcall_ok(self, "join", { cs.delimiter });
		ASSERT_EQ(r.get_type(), Variant::STRING);
		EXPECT_TRUE(String(r) == cs.expected) << String(r).utf8().get_data();
	}
}

// --- byte arrays: sub-ranges and text ---

TEST_F(VariantCallPoolTest, SubarrayCopiesAnInclusiveRange) {
	const std::vector<uint8_t> ten = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	struct Case {
		int from;
		int to;
		std::vector<uint8_t> expected;
		std::string error;
	};
	const std::vector<Case> cases = {
		{ 0, 9, ten, "" },
		{ 0, -1, ten, "" },
		{ -3, -1, { 7, 8, 9 }, "" },
		{ 2, 4, { 2, 3, 4 }, "" },
		{ 5, 5, { 5 }, "" },
		{ 1, 0, {}, "" },
		{ 0, 10, {}, "Index p_to = 10 is out of bounds (size() = 10)." },
		{ 10, 10, {}, "Index p_from = 10 is out of bounds (size() = 10)." },
		{ -11, 3, {}, "Index p_from = -1 is out of bounds (size() = 10)." },
		{ 5, 2, {}, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER" },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(std::to_string(cs.from) + ".." + std::to_string(cs.to));
		Variant self = byte_pool(ten);
		ErrorCapture errs;
		Variant r = pcall_ok(self, "subarray", { cs.from, cs.to });
		EXPECT_EQ(byte_elems(r), cs.expected);
		EXPECT_EQ(byte_elems(self), ten);
		if (cs.error.empty()) {
			EXPECT_EQ(errs.count(), 0u) << err_text(errs);
		} else {
			ASSERT_EQ(errs.count(), 1u) << err_text(errs);
			EXPECT_EQ(errs.last().error, cs.error);
		}
	}
	// A change to the copy does not reach the source.
	Variant self = byte_pool(ten);
	Variant part = pcall_ok(self, "subarray", { 0, 1 });
	pcall_ok(part, "set", { 0, 77 });
	EXPECT_EQ(byte_elems(self), ten);
}

TEST_F(VariantCallPoolTest, TextFromBytes) {
	struct Case {
		const char *method;
		std::vector<uint8_t> bytes;
		std::vector<int> expected; // character codes
		std::vector<std::string> printed;
	};
	const std::vector<Case> cases = {
		{ "get_string_from_ascii", { 72, 105, 0, 33 }, { 'H', 'i' }, {} },
		{ "get_string_from_ascii", { 0x41, 0x00, 0x42 }, { 'A' }, {} },
		{ "get_string_from_ascii", { 0, 65 }, {}, {} },
		{ "get_string_from_ascii", { 'a', 'b', 'c' }, { 'a', 'b', 'c' }, {} },
		{ "get_string_from_ascii", {}, {}, {} },
		// Bytes above 0x7F read as Latin-1 characters, never as negative codes.
		{ "get_string_from_ascii", { 0xE9 }, { 0xE9 }, {} },
		{ "get_string_from_utf8", { 0xEF, 0xBB, 0xBF, 0x41 }, { 'A' }, {} },
		{ "get_string_from_utf8", { 0xC3, 0xA9 }, { 0xE9 }, {} },
		{ "get_string_from_utf8", { 0xE2, 0x82, 0xAC, 'x' }, { 0x20AC, 'x' }, {} },
		{ "get_string_from_utf8", { 'a', 0, 'b' }, { 'a' }, {} },
		{ "get_string_from_utf8", { '\r', '\n' }, { '\r', '\n' }, {} },
		{ "get_string_from_utf8", {}, {}, {} },
		{ "get_string_from_utf8", { 0xC3 }, {}, { "Unicode error: no space left" } },
		{ "get_string_from_utf8", { 0xC0, 0x80 }, {}, { "Unicode error: overlong rejected" } },
		{ "get_string_from_utf8", { 0x80 }, {}, { "Unicode error: invalid skip" } },
		{ "hex_encode", { 0, 255, 16 }, { '0', '0', 'f', 'f', '1', '0' }, {} },
		{ "hex_encode", { 0x00, 0xAB, 0xFF }, { '0', '0', 'a', 'b', 'f', 'f' }, {} },
		{ "hex_encode", { 0x5A }, { '5', 'a' }, {} },
		{ "hex_encode", {}, {}, {} },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(std::string(cs.method) + " #" + std::to_string(&cs - cases.data()));
		Variant self = byte_pool(cs.bytes);
		PrintCapture prints;
		Variant r = pcall_ok(self, cs.method, {});
		ASSERT_EQ(r.get_type(), Variant::STRING);
		const String s = r;
		if (cs.printed.empty()) {
			std::vector<int> codes;
			for (int i = 0; i < s.length(); i++) {
				codes.push_back(int(s[i]));
			}
			EXPECT_EQ(codes, cs.expected);
		}
		// Malformed text is returned as the decoder leaves it; only its
		// line is fixed.
		EXPECT_EQ(prints.lines, cs.printed);
	}
}

// --- byte arrays: compression ---

std::vector<uint8_t> sample_data(int p_size) {
	std::vector<uint8_t> out;
	const char *words = "the quick brown fox jumps over the lazy dog; ";
	uint32_t x = 12345;
	for (int i = 0; i < p_size; i++) {
		x = x * 1103515245u + 12345u;
		// Mostly text, with some noise so that no mode finds it trivial.
		out.push_back((x >> 28) == 0 ? uint8_t(x >> 16) : uint8_t(words[i % 45]));
	}
	return out;
}

TEST_F(VariantCallPoolTest, CompressAndDecompressRoundTripInEveryMode) {
	for (int size : { 1, 15, 16, 17, 300, 70000 }) {
		const std::vector<uint8_t> data = sample_data(size);
		for (int mode = 0; mode <= 3; mode++) {
			SCOPED_TRACE("size " + std::to_string(size) + " mode " + std::to_string(mode));
			ErrorCapture errs;
			Variant self = byte_pool(data);
			Variant packed = pcall_ok(self, "compress", { mode });
			ASSERT_EQ(packed.get_type(), Variant::POOL_BYTE_ARRAY);
			const std::vector<uint8_t> packed_bytes = byte_elems(packed);
			ASSERT_FALSE(packed_bytes.empty());
			if (size == 70000) {
				EXPECT_LT(packed_bytes.size(), data.size());
			}
			EXPECT_EQ(byte_elems(self), data);

			Variant back = pcall_ok(packed, "decompress", { size, mode });
			EXPECT_EQ(byte_elems(back), data);
			// A larger buffer is cut to the decoded length (a FastLZ block
			// holds at least 16 bytes, so shorter data comes back padded).
			Variant roomy = pcall_ok(packed, "decompress", { size + 100, mode });
			std::vector<uint8_t> padded = data;
			if (mode == Compression::MODE_FASTLZ && size < 16) {
				padded.resize(16, 0);
			}
			EXPECT_EQ(byte_elems(roomy), padded);
			if (mode == Compression::MODE_DEFLATE || mode == Compression::MODE_GZIP) {
				Variant dyn = pcall_ok(packed, "decompress_dynamic", { -1, mode });
				EXPECT_EQ(byte_elems(dyn), data);
				Variant exact = pcall_ok(packed, "decompress_dynamic", { size, mode });
				EXPECT_EQ(byte_elems(exact), data);
			}
			EXPECT_EQ(errs.count(), 0u) << err_text(errs);
		}
	}
}

TEST_F(VariantCallPoolTest, DefaultModeIsFastLZ) {
	const std::vector<uint8_t> data = sample_data(500);
	Variant self = byte_pool(data);
	Variant packed_default = pcall_ok(self, "compress");
	Variant packed_fastlz = pcall_ok(self, "compress", { 0 });
	EXPECT_EQ(byte_elems(packed_default), byte_elems(packed_fastlz));
	EXPECT_NE(byte_elems(packed_default), byte_elems(pcall_ok(self, "compress", { 1 })));
	Variant back = pcall_ok(packed_default, "decompress", { 500 });
	EXPECT_EQ(byte_elems(back), data);
}

TEST_F(VariantCallPoolTest, CompressionFailuresGiveAnEmptyArray) {
	const std::vector<uint8_t> data = sample_data(2000);
	Variant source = byte_pool(data);
	const std::vector<uint8_t> deflated = byte_elems(pcall_ok(source, "compress", { 1 }));
	const std::vector<uint8_t> gzipped = byte_elems(pcall_ok(source, "compress", { 3 }));
	const std::vector<uint8_t> zstd = byte_elems(pcall_ok(source, "compress", { 2 }));
	const int n = int(data.size());

	struct Line {
		std::string function;
		std::string error;
		std::string message;
	};
	struct Case {
		const char *name;
		std::vector<uint8_t> self;
		const char *method;
		std::vector<Variant> args;
		std::vector<Line> lines; // checked in order; an empty function is not checked
	};
	const std::string cant_resize = "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER";
	const std::vector<Case> cases = {
		{ "compress empty", {}, "compress", { 1 }, {} },
		{ "compress empty, unknown mode", {}, "compress", { 9 }, {} },
		{ "compress unknown mode", data, "compress", { 9 },
				{ { "get_max_compressed_buffer_size", "Method failed. Returning: -1", "" },
						{ "resize", cant_resize, "Size of PoolVector cannot be negative." },
						{ "compress", "Method failed. Returning: -1", "" } } },
		{ "decompress size 0", deflated, "decompress", { 0, 1 },
				{ { "_call_PoolByteArray_decompress", "Method failed.", "Decompression buffer size must be greater than zero." } } },
		{ "decompress size 0 of nothing", {}, "decompress", { 0 },
				{ { "_call_PoolByteArray_decompress", "Method failed.", "Decompression buffer size must be greater than zero." } } },
		{ "decompress negative size", deflated, "decompress", { -5, 1 },
				{ { "_call_PoolByteArray_decompress", "Method failed.", "Decompression buffer size must be greater than zero." } } },
		{ "decompress empty", {}, "decompress", { 100 },
				{ { "_call_PoolByteArray_decompress", "Method failed.", "Compressed buffer size must be greater than zero." } } },
		{ "decompress unknown mode", deflated, "decompress", { n, 7 },
				{ { "decompress", "Method failed. Returning: -1", "" } } },
		{ "deflate into a short buffer", deflated, "decompress", { n - 1, 1 },
				{ { "decompress", "Condition \"err != 1\" is true. Returned: -1", "" } } },
		{ "gzip into a short buffer", gzipped, "decompress", { n / 2, 3 },
				{ { "decompress", "Condition \"err != 1\" is true. Returned: -1", "" } } },
		{ "zstd into a short buffer", zstd, "decompress", { n - 1, 2 }, {} },
		{ "deflate data read as gzip", deflated, "decompress", { n, 3 },
				{ { "decompress", "Condition \"err != 1\" is true. Returned: -1", "" } } },
		{ "dynamic in the default mode", deflated, "decompress_dynamic", { -1 },
				{ { "decompress_dynamic", "Condition \"p_mode != MODE_DEFLATE && p_mode != MODE_GZIP\" is true. Returned: (-1)", "" },
						{ "_call_PoolByteArray_decompress_dynamic", "Method failed.", "Decompression failed." } } },
		{ "dynamic zstd", zstd, "decompress_dynamic", { -1, 2 },
				{ { "decompress_dynamic", "Condition \"p_mode != MODE_DEFLATE && p_mode != MODE_GZIP\" is true. Returned: (-1)", "" },
						{ "_call_PoolByteArray_decompress_dynamic", "Method failed.", "Decompression failed." } } },
		{ "dynamic of nothing", {}, "decompress_dynamic", { -1, 1 },
				{ { "decompress_dynamic", "Condition \"p_src_size <= 0\" is true. Returned: (-3)", "" },
						{ "_call_PoolByteArray_decompress_dynamic", "Method failed.", "Decompression failed." } } },
		{ "dynamic one byte below the limit", gzipped, "decompress_dynamic", { n - 1, 3 },
				{ { "_call_PoolByteArray_decompress_dynamic", "Method failed.", "Decompression failed." } } },
		{ "dynamic limit 0", deflated, "decompress_dynamic", { 0, 1 },
				{ { "_call_PoolByteArray_decompress_dynamic", "Method failed.", "Decompression failed." } } },
		{ "dynamic of a cut stream", std::vector<uint8_t>(deflated.begin(), deflated.begin() + deflated.size() / 2), "decompress_dynamic", { -1, 1 },
				{ { "", "", "" }, { "_call_PoolByteArray_decompress_dynamic", "Method failed.", "Decompression failed." } } },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(cs.name);
		Variant self = byte_pool(cs.self);
		ErrorCapture errs;
		Variant::CallError ce;
		Variant r = pcall(self, cs.method, cs.args, ce);
		ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(r.get_type(), Variant::POOL_BYTE_ARRAY);
		EXPECT_TRUE(byte_elems(r).empty());
		EXPECT_EQ(byte_elems(self), cs.self);
		// Only the error-type lines: warnings of the stream decoder may come
		// before them.
		std::vector<ErrorRecord> got;
		for (const ErrorRecord &rec : errs.records) {
			if (rec.type == ERR_HANDLER_ERROR) {
				got.push_back(rec);
			}
		}
		if (cs.lines.size() == 2 && cs.lines[0].function.empty()) {
			// The decoder's own report is not fixed; the method's line is last.
			ASSERT_FALSE(got.empty()) << err_text(errs);
			EXPECT_EQ(got.back().function, cs.lines[1].function);
			EXPECT_EQ(got.back().message, cs.lines[1].message);
			continue;
		}
		ASSERT_EQ(got.size(), cs.lines.size()) << err_text(errs);
		for (size_t i = 0; i < got.size(); i++) {
			EXPECT_EQ(got[i].function, cs.lines[i].function);
			EXPECT_EQ(got[i].error, cs.lines[i].error);
			EXPECT_EQ(got[i].message, cs.lines[i].message);
		}
	}
}

// A size given by the caller is only a limit: a few hostile bytes with a huge
// buffer size must not make the call allocate what those bytes could never
// decode to.
TEST_F(VariantCallPoolTest, DecompressDoesNotAllocateTheCallersSizeForShortInput) {
	struct Case {
		std::vector<uint8_t> bytes;
		int mode;
	};
	const std::vector<Case> cases = {
		{ { 0x78, 0x9C, 0x01, 0x02 }, 1 }, // a cut deflate stream
		{ { 0x1F, 0x8B, 0x08, 0x00 }, 3 }, // a cut gzip header
		{ { 0x28, 0xB5, 0x2F, 0xFD, 0x00 }, 2 }, // a cut zstd frame
		{ { 0x1F, 0x41, 0x42 }, 0 }, // a FastLZ literal run cut short
		{ { 0xFF, 0xFF, 0xFF, 0xFF }, 0 },
	};
	for (const Case &cs : cases) {
		SCOPED_TRACE(cs.mode);
		Variant self = byte_pool(cs.bytes);
		ErrorCapture errs;
		const uint64_t before = MemoryPool::total_memory;
		{
			MutexLock lock(MemoryPool::alloc_mutex);
			MemoryPool::max_memory = MemoryPool::total_memory;
		}
		Variant r = pcall_ok(self, "decompress", { INT32_MAX, cs.mode });
		EXPECT_TRUE(byte_elems(r).empty());
		const int64_t bound = Compression::get_max_decompressed_size(int64_t(cs.bytes.size()), Compression::Mode(cs.mode));
		ASSERT_GT(bound, 0);
		EXPECT_LE(MemoryPool::max_memory - before, uint64_t(bound));
	}
	// A correct stream is still decoded whole with a huge buffer size.
	const std::vector<uint8_t> data(100000, 'a');
	Variant source = byte_pool(data);
	for (int mode = 0; mode <= 3; mode++) {
		SCOPED_TRACE(mode);
		Variant packed = pcall_ok(source, "compress", { mode });
		Variant back = pcall_ok(packed, "decompress", { INT32_MAX, mode });
		EXPECT_EQ(byte_elems(back), data);
	}
}

} // namespace
