#include "core/array.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/variant.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

namespace {

class VariantInterpTest : public ::testing::Test {};

Variant interp(const Variant &p_a, const Variant &p_b, float p_c) {
	Variant dst = "stale";
	Variant::interpolate(p_a, p_b, p_c, dst);
	return dst;
}

Variant blend(const Variant &p_a, const Variant &p_b, float p_c) {
	Variant dst = "stale";
	Variant::blend(p_a, p_b, p_c, dst);
	return dst;
}

struct Case {
	const char *label;
	Variant a;
	Variant b;
	float c;
	Variant expected; // Compared type-strictly.
};

void check(Variant (*p_op)(const Variant &, const Variant &, float), const std::vector<Case> &p_cases) {
	for (const Case &c : p_cases) {
		Variant got = p_op(c.a, c.b, c.c);
		EXPECT_EQ(got.get_type(), c.expected.get_type()) << c.label << ": " << text(got);
		EXPECT_TRUE(got == c.expected) << c.label << ": " << text(got) << " expected " << text(c.expected);
	}
}

TEST_F(VariantInterpTest, Numbers) {
	check(interp, {
	                  { "int truncates", 0, 10, 0.55f, 5 },
	                  { "int extrapolates", 0, 10, 1.5f, 15 },
	                  { "int downwards", 10, 0, 0.55f, 4 },
	                  { "int negative result truncates toward zero", 0, -10, 0.55f, -5 },
	                  { "int beyond 32 bits keeps its value", 0, int64_t(10000000000), 0.5f, int64_t(5000000000) },
	                  { "int with real", 1, 2.0, 0.5f, 1.5 },
	                  { "real with int", 1.0, 3, 0.25f, 1.5 },
	                  { "int with string snaps to a", 1, "x", 0.9f, 1 },
	                  { "real has float precision", 0.1, 0.2, 0.5f, double(0.1f + (0.2f - 0.1f) * 0.5f) },
	                  { "nil", Variant(), Variant(), 0.5f, Variant() },
	              });
	// Opposite ends of the 64-bit range: the difference wraps instead of
	// overflowing.
	Variant wide = interp(INT64_MIN, INT64_MAX, 0.0f);
	EXPECT_EQ(wide.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(wide), INT64_MIN);

	check(blend, {
	                 { "int adds a half before truncating", 1, 2, 0.75f, 3 },
	                 { "int 1 + 1.4", 1, 2, 0.7f, 2 },
	                 { "int with real", 1, 2.0, 0.25f, 1.5 },
	                 { "real in double", 0.1, 0.2, 0.5f, 0.1 + 0.2 * double(0.5f) },
	                 { "string with int snaps to a", "a", 2, 0.9f, "a" },
	             });
}

TEST_F(VariantInterpTest, StringsMixCharacters) {
	check(interp, {
	                  { "half way", "abc", "WXYZ", 0.5f, "aXY" },
	                  { "from empty", "", "hello", 0.4f, "he" },
	                  { "beyond b pads with spaces", "ab", "abcd", 1.5f, "abcd " },
	                  { "second half prefers b", "abcd", "WXYZ", 0.0f, "abYZ" },
	                  { "first half prefers a", "abcd", "WXYZ", 1.0f, "abYZ" },
	                  { "to empty", "abc", "", 1.0f, "" },
	                  { "negative length is empty", "ab", "abcdef", -1.0f, "" },
	              });
	// The destination may be one of the inputs.
	Variant s = "abc";
	Variant::interpolate(s, Variant("WXYZ"), 0.5f, s);
	EXPECT_EQ(text(s), "aXY");
}

TEST_F(VariantInterpTest, MathTypesInterpolateLinearly) {
	check(interp, {
	                  { "vector2", Vector2(0, 10), Vector2(10, 20), 0.25f, Vector2(2.5, 12.5) },
	                  { "vector3", Vector3(0, 0, 0), Vector3(2, 4, 8), 1.5f, Vector3(3, 6, 12) },
	                  { "rect2", Rect2(0, 0, 2, 2), Rect2(2, 4, 4, 6), 0.5f, Rect2(1, 2, 3, 4) },
	                  { "aabb", ::AABB(Vector3(), Vector3(2, 2, 2)), ::AABB(Vector3(2, 2, 2), Vector3(4, 4, 4)), 0.5f, ::AABB(Vector3(1, 1, 1), Vector3(3, 3, 3)) },
	                  { "color unclamped", Color(0, 0, 0, 0), Color(1, 0.5, 1, 1), 2.0f, Color(2, 1, 2, 2) },
	              });

	const Quat qa(Vector3(0, 0, 1), 0.0f);
	const Quat qb(Vector3(0, 0, 1), 1.0f);
	Quat half = interp(qa, qb, 0.5f);
	EXPECT_TRUE(half.is_equal_approx(Quat(Vector3(0, 0, 1), 0.5f)));

	const Transform2D ta(0.0f, Vector2(0, 0));
	const Transform2D tb(1.0f, Vector2(4, 2));
	Transform2D t2 = interp(ta, tb, 0.5f);
	EXPECT_NEAR(t2.get_rotation(), 0.5f, 1e-5);
	EXPECT_TRUE(t2.elements[2].is_equal_approx(Vector2(2, 1)));

	const Basis ba(Vector3(0, 1, 0), 0.0f);
	const Basis bb(Vector3(0, 1, 0), 1.0f);
	const Transform tra(ba, Vector3(0, 0, 0));
	const Transform trb(bb, Vector3(2, 4, 6));
	Transform tr = interp(tra, trb, 0.5f);
	EXPECT_TRUE(tr.basis.is_equal_approx(Basis(Vector3(0, 1, 0), 0.5f)));
	EXPECT_TRUE(tr.origin.is_equal_approx(Vector3(1, 2, 3)));
	// A basis goes the transform's way, with zero origins.
	Variant basis = interp(ba, bb, 0.5f);
	ASSERT_EQ(basis.get_type(), Variant::BASIS);
	EXPECT_TRUE(Basis(basis).is_equal_approx(tr.basis));
}

TEST_F(VariantInterpTest, UnnormalizedQuaternionsGiveIdentity) {
	ErrorCapture errors;
	Variant q = interp(Quat(0, 0, 0, 2), Quat(), 0.5f);
	EXPECT_TRUE(q == Variant(Quat()));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message, "The start quaternion must be normalized.");
}

TEST_F(VariantInterpTest, TypesThatSnap) {
	Array arr_a = Variant(varray(1));
	Array arr_b = Variant(varray(2));
	Dictionary dict_a;
	dict_a["k"] = 1;
	check(interp, {
	                  { "bool", true, false, 1.0f, true },
	                  { "plane", Plane(1, 0, 0, 1), Plane(0, 1, 0, 2), 1.0f, Plane(1, 0, 0, 1) },
	                  { "array", arr_a, arr_b, 1.0f, arr_a },
	                  { "node path", NodePath("a"), NodePath("b"), 0.7f, NodePath("a") },
	                  { "pool strings", pool<String>({ "a" }), pool<String>({ "b" }), 1.0f, pool<String>({ "a" }) },
	                  { "pool bytes", pool<uint8_t>({ 0 }), pool<uint8_t>({ 10 }), 0.5f, pool<uint8_t>({ 0 }) },
	                  // A dictionary snaps like every other such type (no stale destination).
	                  { "dictionary", dict_a, Dictionary(), 0.5f, dict_a },
	              });
	check(blend, {
	                 { "bool below half", true, false, 0.49f, true },
	                 { "bool at half", true, false, 0.5f, false },
	                 { "transform at half", Transform(), Transform(Basis(), Vector3(1, 1, 1)), 0.5f, Transform(Basis(), Vector3(1, 1, 1)) },
	                 { "string below half", "a", "b", 0.2f, "a" },
	                 { "pool ints at one", pool<int>({ 1 }), pool<int>({ 2 }), 1.0f, pool<int>({ 2 }) },
	             });
	// The snapped container is the same one, not a copy.
	Array got = interp(arr_a, arr_b, 0.0f);
	got.push_back(5);
	EXPECT_EQ(arr_a.size(), 2);
}

TEST_F(VariantInterpTest, PoolArraysElementWise) {
	check(interp, {
	                  { "ints", pool<int>({ 0, 10 }), pool<int>({ 10, 20 }), 0.5f, pool<int>({ 5, 15 }) },
	                  { "ints truncate", pool<int>({ 0 }), pool<int>({ 10 }), 0.55f, pool<int>({ 5 }) },
	                  { "ints saturate", pool<int>({ 0 }), pool<int>({ INT32_MAX }), 4.0f, pool<int>({ INT32_MAX }) },
	                  { "reals", pool<real_t>({ 0, 1 }), pool<real_t>({ 1, 3 }), 0.5f, pool<real_t>({ 0.5f, 2 }) },
	                  { "vector2s", pool<Vector2>({ Vector2(0, 0) }), pool<Vector2>({ Vector2(2, 4) }), 0.5f, pool<Vector2>({ Vector2(1, 2) }) },
	                  { "vector3s", pool<Vector3>({ Vector3() }), pool<Vector3>({ Vector3(2, 4, 6) }), 0.5f, pool<Vector3>({ Vector3(1, 2, 3) }) },
	                  { "colors", pool<Color>({ Color(0, 0, 0, 0) }), pool<Color>({ Color(1, 1, 1, 1) }), 0.5f, pool<Color>({ Color(0.5, 0.5, 0.5, 0.5) }) },
	                  { "sizes differ", pool<int>({ 0, 10 }), pool<int>({ 1, 2, 3 }), 0.5f, pool<int>({ 0, 10 }) },
	                  { "a empty", PoolVector<int>(), pool<int>({ 1 }), 0.5f, PoolVector<int>() },
	              });
	// The inputs are left as they were.
	PoolVector<int> a = pool<int>({ 0 });
	Variant va = a;
	Variant out = interp(va, Variant(pool<int>({ 10 })), 0.5f);
	EXPECT_EQ(text(va), "[0]");
	EXPECT_EQ(text(out), "[5]");
}

TEST_F(VariantInterpTest, BlendAccumulates) {
	check(blend, {
	                 { "vector2", Vector2(1, 1), Vector2(2, 4), 0.5f, Vector2(2, 3) },
	                 { "vector3", Vector3(1, 1, 1), Vector3(2, 4, 6), 0.5f, Vector3(2, 3, 4) },
	                 { "rect2", Rect2(1, 1, 1, 1), Rect2(2, 2, 4, 4), 0.5f, Rect2(2, 2, 3, 3) },
	                 { "aabb at zero", ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), ::AABB(Vector3(9, 9, 9), Vector3(9, 9, 9)), 0.0f, ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)) },
	                 { "nil", Variant(), Variant(), 0.5f, Variant() },
	             });

	Color col = blend(Color(0.8, 0.8, 0.8, 1), Color(0.5, -2, 0.1, 0.5), 1.0f);
	EXPECT_FLOAT_EQ(col.r, 1.0f);
	EXPECT_FLOAT_EQ(col.g, -1.2f);
	EXPECT_FLOAT_EQ(col.b, 0.9f);
	EXPECT_FLOAT_EQ(col.a, 1.0f);

	// a times (identity slerped toward b): a quarter turn plus a quarter turn.
	const Quat quarter(Vector3(0, 0, 1), Math_PI / 2);
	Quat q = blend(quarter, quarter, 1.0f);
	EXPECT_TRUE(q.is_equal_approx(Quat(Vector3(0, 0, 1), Math_PI)));
	Quat none = blend(quarter, quarter, 0.0f);
	EXPECT_TRUE(none.is_equal_approx(quarter));
}

TEST_F(VariantInterpTest, Duplicate) {
	Array inner = Variant(varray(1));
	Array outer;
	outer.push_back(inner);
	Variant v = outer;

	Array shallow = v.duplicate(false);
	Array deep = v.duplicate(true);
	shallow.push_back(2);
	EXPECT_EQ(outer.size(), 1);
	Array(shallow[0]).push_back(2);
	EXPECT_EQ(inner.size(), 2); // The shallow copy shares its inner array.
	Array(deep[0]).push_back(3);
	EXPECT_EQ(inner.size(), 2); // The deep one does not.
	EXPECT_EQ(text(deep), "[[1, 3]]");

	Dictionary d;
	d["inner"] = inner;
	Dictionary dd = Variant(d).duplicate(true);
	Array(dd["inner"]).clear();
	EXPECT_EQ(inner.size(), 2);
	Dictionary ds = Variant(d).duplicate(false);
	ds["new"] = 1;
	EXPECT_FALSE(d.has("new"));

	Variant s = "text";
	EXPECT_TRUE(s.duplicate() == s);
	Object *obj = memnew(Object);
	Variant o = obj;
	Variant od = o.duplicate(true);
	EXPECT_EQ(od.operator Object *(), obj);
	memdelete(obj);
}

} // namespace
