#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/property_info.h"
#include "core/reference.h"
#include "core/variant.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <cmath>
#include <functional>

namespace {

// The named path compares against the pre-interned member names, which
// start-up creates after the name table.
class VariantSetGetTest : public ::testing::Test {
protected:
	static bool created_names;

	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
			created_names = true;
		}
	}
	static void TearDownTestSuite() {
		if (created_names) {
			CoreStringNames::destroy();
			created_names = false;
		}
	}
};
bool VariantSetGetTest::created_names = false;

struct ReadCase {
	const char *label;
	Variant target;
	Variant key;
	bool valid;
	Variant expected; // Compared type-strictly.
};

void check_reads(const std::vector<ReadCase> &p_cases) {
	for (const ReadCase &c : p_cases) {
		ErrorCapture errors;
		bool valid = !c.valid;
		Variant got = c.target.get(c.key, &valid);
		EXPECT_EQ(valid, c.valid) << c.label;
		EXPECT_EQ(got.get_type(), c.expected.get_type()) << c.label << ": " << text(got);
		EXPECT_TRUE(got == c.expected) << c.label << ": " << text(got);
		EXPECT_EQ(errors.count(), 0u) << c.label;
	}
}

// --- indices ---

TEST_F(VariantSetGetTest, IndexReadsFollowTheIndexRule) {
	const Transform2D t2(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6));
	Basis basis(1, 2, 3, 4, 5, 6, 7, 8, 9); // Rows; axis 0 is the column (1, 4, 7).
	const Transform tr(basis, Vector3(10, 11, 12));
	const Color col(0.25, 0.5, 0.75, 1);
	check_reads({
	    { "vec2 -1", Vector2(1, 2), -1, true, 2.0 },
	    { "vec2 real 1.9", Vector2(1, 2), 1.9, true, 2.0 },
	    { "vec2 2", Vector2(1, 2), 2, false, Variant() },
	    { "vec2 -3", Vector2(1, 2), -3, false, Variant() },
	    { "vec2 key keeps low 32 bits", Vector2(1, 2), (int64_t(1) << 32) + 1, true, 2.0 },
	    { "vec3 -3", Vector3(1, 2, 3), -3, true, 1.0 },
	    { "t2d 2 is origin", t2, 2, true, Vector2(5, 6) },
	    { "basis 0 is a column", basis, 0, true, Vector3(1, 4, 7) },
	    { "transform 3 is origin", tr, 3, true, Vector3(10, 11, 12) },
	    { "transform -4 is axis 0", tr, -4, true, Vector3(1, 4, 7) },
	    { "transform 4", tr, 4, false, Variant() },
	    { "color 1", col, 1, true, 0.5 },
	    { "color real key", col, 1.0, false, Variant() },
	    { "string -1", "abc", -1, true, "c" },
	    { "string 3", "abc", 3, false, Variant() },
	    { "string text key", "abc", "x", false, Variant() },
	    { "rect2 has no indices", Rect2(1, 2, 3, 4), 0, false, Variant() },
	    { "quat has no indices", Quat(), 0, false, Variant() },
	    { "plane has no indices", Plane(1, 0, 0, 2), 0, false, Variant() },
	    { "aabb has no indices", ::AABB(), 0, false, Variant() },
	    { "nil", Variant(), 0, false, Variant() },
	    { "int", 5, 0, false, Variant() },
	    { "bool", true, "x", false, Variant() },
	    { "node path", NodePath("a/b"), 0, false, Variant() },
	    { "array -1", varray(1, "two", 3.0), -1, true, 3.0 },
	    { "array real key", varray(1, "two"), 1.5, true, "two" },
	    { "array text key", varray(1, "two"), "0", false, Variant() },
	    { "array out of range", varray(1), 1, false, Variant() },
	    { "bytes", pool<uint8_t>({ 7, 200 }), 1, true, 200 },
	    { "ints", pool<int>({ -5 }), 0, true, -5 },
	    { "reals", pool<real_t>({ 0.5f }), -1, true, 0.5 },
	    { "strings", pool<String>({ "p", "q" }), 1, true, "q" },
	    { "vector2s", pool<Vector2>({ Vector2(1, 2) }), 0, true, Vector2(1, 2) },
	    { "vector3s", pool<Vector3>({ Vector3(1, 2, 3) }), 0, true, Vector3(1, 2, 3) },
	    { "colors", pool<Color>({ col }), 0, true, col },
	    { "empty pool", PoolVector<int>(), 0, false, Variant() },
	    { "pool -2 of 1", pool<int>({ 1 }), -2, false, Variant() },
	});
}

TEST_F(VariantSetGetTest, StringWritesReplaceInsertAndDelete) {
	struct Case {
		Variant key;
		Variant value;
		bool valid;
		const char *expected;
	};
	const Case cases[] = {
		{ 1, "XY", true, "aXYc" },
		{ 1, 65, true, "aAc" },
		{ 1, 66.9, true, "aBc" },
		{ 1, "", true, "ac" },
		{ -1, "z", true, "abz" },
		{ -3, "Z", true, "Zbc" },
		{ 3, "z", false, "abc" },
		{ -4, "z", false, "abc" },
		{ "1", "z", false, "abc" },
		{ 1, Vector2(), false, "abc" },
	};
	for (const Case &c : cases) {
		Variant s = "abc";
		Variant other = s; // Shares the text until the write.
		bool valid = !c.valid;
		s.set(c.key, c.value, &valid);
		EXPECT_EQ(valid, c.valid) << text(c.key) << " " << text(c.value);
		EXPECT_EQ(text(s), c.expected) << text(c.key) << " " << text(c.value);
		EXPECT_EQ(text(other), "abc");
	}
}

TEST_F(VariantSetGetTest, IndexWritesCheckTheValueType) {
	Variant v2 = Vector2(1, 2);
	bool valid = false;
	v2.set(-1, 7, &valid);
	EXPECT_TRUE(valid);
	v2.set(0, "9", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(Vector2(v2), Vector2(1, 7));

	Variant tr = Transform();
	tr.set(3, Vector3(4, 5, 6), &valid);
	EXPECT_TRUE(valid);
	tr.set(0, Vector3(1, 2, 3), &valid);
	EXPECT_TRUE(valid);
	tr.set(1, Vector2(), &valid);
	EXPECT_FALSE(valid);
	tr.set("x", Vector3(9, 9, 9), &valid);
	EXPECT_FALSE(valid);
	const Transform t = tr;
	EXPECT_EQ(t.origin, Vector3(4, 5, 6));
	EXPECT_EQ(t.basis.get_axis(0), Vector3(1, 2, 3));
	EXPECT_EQ(t.basis.get_axis(1), Vector3(0, 1, 0));

	Variant basis = Basis();
	basis.set(2, Vector3(7, 8, 9), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Basis(basis).get_axis(2), Vector3(7, 8, 9));
	EXPECT_EQ(Basis(basis).get_row(0), Vector3(1, 0, 7));

	Variant t2 = Transform2D();
	t2.set(-1, Vector2(3, 4), &valid);
	EXPECT_TRUE(valid);
	t2.set(0, Vector3(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(Transform2D(t2).elements[2], Vector2(3, 4));

	Variant col = Color(0, 0, 0, 0);
	col.set(3, 1, &valid);
	EXPECT_TRUE(valid);
	col.set(3.0, 0.5, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(Color(col), Color(0, 0, 0, 1));
}

TEST_F(VariantSetGetTest, ArrayWritesAreSharedPoolWritesAreNot) {
	Variant arr = varray(1, 2, 3);
	Variant same = arr;
	bool valid = false;
	arr.set(-3, "first", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(text(same), "[first, 2, 3]");
	for (int key : { -4, 3 }) {
		arr.set(key, 0, &valid);
		EXPECT_FALSE(valid) << key;
	}
	arr.set("0", 0, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(text(same), "[first, 2, 3]");

	Variant ints = pool<int>({ 1, 2 });
	Variant copy = ints;
	ints.set(0, 9.7, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(text(ints), "[9, 2]");
	EXPECT_EQ(text(copy), "[1, 2]");

	struct Case {
		const char *label;
		Variant target;
		Variant value;
		bool valid;
		const char *expected;
	};
	const Case cases[] = {
		{ "byte wraps", pool<uint8_t>({ 0 }), 300, true, "[44]" },
		{ "byte from real", pool<uint8_t>({ 0 }), 7.9, true, "[7]" },
		{ "byte from text", pool<uint8_t>({ 0 }), "7", false, "[0]" },
		{ "real", pool<real_t>({ 0 }), 2, true, "[2]" },
		{ "string", pool<String>({ "a" }), "b", true, "[b]" },
		{ "string from int", pool<String>({ "a" }), 1, false, "[a]" },
		{ "vector2", pool<Vector2>({ Vector2() }), Vector2(1, 2), true, "[(1, 2)]" },
		{ "vector2 from vector3", pool<Vector2>({ Vector2() }), Vector3(), false, "[(0, 0)]" },
		{ "vector3", pool<Vector3>({ Vector3() }), Vector3(1, 2, 3), true, "[(1, 2, 3)]" },
		{ "color", pool<Color>({ Color() }), Color(1, 0, 0, 1), true, "[1,0,0,1]" },
		{ "color from real", pool<Color>({ Color() }), 1.0, false, "[0,0,0,1]" },
	};
	for (const Case &c : cases) {
		Variant target = c.target;
		target.set(0, c.value, &valid);
		EXPECT_EQ(valid, c.valid) << c.label;
		EXPECT_EQ(text(target), c.expected) << c.label;
	}
}

TEST_F(VariantSetGetTest, DictionaryKeysAndNames) {
	Dictionary d;
	Variant v = d;
	bool valid = false;
	v.set(Vector2(1, 2), "vec", &valid);
	EXPECT_TRUE(valid);
	v.set_named("foo", 5, &valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(d.size(), 2);
	EXPECT_EQ(d.get_key_at_index(1).get_type(), Variant::STRING); // The text of the name.
	EXPECT_EQ(text(d.get_key_at_index(1)), "foo");
	EXPECT_EQ(int(d["foo"]), 5);
	EXPECT_EQ(int(v.get_named("foo", &valid)), 5);
	EXPECT_TRUE(valid);
	EXPECT_EQ(text(v.get(Vector2(1, 2), &valid)), "vec");
	EXPECT_TRUE(valid);

	ErrorCapture errors;
	Variant missing = v.get("absent", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(missing.get_type(), Variant::NIL);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_FALSE(d.has("absent")); // A read never inserts.
}

// --- members ---

TEST_F(VariantSetGetTest, MemberReadsByNameAndByText) {
	Basis basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
	const Transform tr(basis, Vector3(10, 11, 12));
	const Color col(0.5, 0.25, 1, 0.2);
	struct Case {
		Variant target;
		const char *member;
		Variant expected;
	};
	const Case cases[] = {
		{ Vector2(1, 2), "y", 2.0 },
		{ Rect2(1, 2, 3, 4), "position", Vector2(1, 2) },
		{ Rect2(1, 2, 3, 4), "size", Vector2(3, 4) },
		{ Rect2(1, 2, 3, 4), "end", Vector2(4, 6) },
		{ Vector3(1, 2, 3), "z", 3.0 },
		{ Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6)), "y", Vector2(3, 4) },
		{ Transform2D(Vector2(1, 2), Vector2(3, 4), Vector2(5, 6)), "origin", Vector2(5, 6) },
		{ Plane(1, 2, 3, 4), "normal", Vector3(1, 2, 3) },
		{ Plane(1, 2, 3, 4), "y", 2.0 },
		{ Plane(1, 2, 3, 4), "d", 4.0 },
		{ Quat(0.1f, 0.2f, 0.3f, 0.4f), "w", double(0.4f) },
		{ ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "end", Vector3(5, 7, 9) },
		{ basis, "y", Vector3(2, 5, 8) },
		{ tr, "basis", basis },
		{ tr, "origin", Vector3(10, 11, 12) },
		{ col, "b", 1.0 },
		{ col, "h", double(col.get_h()) },
		{ col, "s", double(col.get_s()) },
		{ col, "v", 1.0 },
		{ col, "r8", 128 }, // 127.5 rounds away from zero.
		{ col, "g8", 64 },  // 63.75
		{ col, "a8", 51 },
	};
	for (const Case &c : cases) {
		for (int path = 0; path < 2; path++) {
			bool valid = false;
			Variant got = path == 0 ? c.target.get_named(StringName(c.member), &valid) : c.target.get(c.member, &valid);
			EXPECT_TRUE(valid) << c.member << " path " << path;
			EXPECT_EQ(got.get_type(), c.expected.get_type()) << c.member << " path " << path;
			EXPECT_TRUE(got == c.expected) << c.member << " path " << path << ": " << text(got);
		}
	}
}

TEST_F(VariantSetGetTest, NamesThatAreNoMembers) {
	struct Case {
		Variant target;
		const char *name;
	};
	const Case cases[] = {
		{ Transform(), "x" },
		{ Vector2(), "z" },
		{ Quat(), "r" },
		{ Color(), "x" },
		{ Rect2(), "origin" },
		{ Variant(), "x" },
		{ 3, "x" },
		{ "abc", "length" },
		{ varray(1), "x" },
	};
	for (const Case &c : cases) {
		bool valid = true;
		Variant got = c.target.get_named(StringName(c.name), &valid);
		EXPECT_FALSE(valid) << text(c.target) << "." << c.name;
		EXPECT_EQ(got.get_type(), Variant::NIL);
		valid = true;
		Variant target = c.target;
		target.set_named(StringName(c.name), 1, &valid);
		EXPECT_FALSE(valid) << text(c.target) << "." << c.name;
		EXPECT_TRUE(target == c.target);
	}
}

TEST_F(VariantSetGetTest, MemberWrites) {
	bool valid = false;

	Variant rect = Rect2(1, 1, 1, 1);
	rect.set_named("end", Vector2(4, 5), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Rect2(rect), Rect2(1, 1, 3, 4));
	EXPECT_EQ(Vector2(rect.get_named("end")), Vector2(4, 5));

	Variant box = ::AABB(Vector3(1, 1, 1), Vector3(1, 1, 1));
	box.set("end", Vector3(2, 3, 4), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(::AABB(box).size, Vector3(1, 2, 3));
	EXPECT_EQ(::AABB(box).position, Vector3(1, 1, 1));

	Variant v2 = Vector2(1, 2);
	v2.set_named("x", "5", &valid);
	EXPECT_FALSE(valid);
	v2.set_named("x", 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Vector2(v2), Vector2(5, 2));

	// A plane's "d" takes any value through a text key, numbers only by name.
	Variant plane = Plane(0, 1, 0, 0);
	plane.set_named("d", "2.5", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(Plane(plane).d, 0);
	plane.set("d", "2.5", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Plane(plane).d, 2.5f);
	plane.set("x", "1", &valid);
	EXPECT_FALSE(valid);
	plane.set_named("normal", Vector3(1, 0, 0), &valid);
	EXPECT_TRUE(valid);
	plane.set("z", 3, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Plane(plane), Plane(1, 0, 3, 2.5));

	Variant basis = Basis();
	basis.set_named("x", Vector3(1, 2, 3), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Basis(basis).get_row(1), Vector3(2, 1, 0));
	basis.set_named("y", 1.0, &valid);
	EXPECT_FALSE(valid);

	Variant tr = Transform();
	tr.set_named("origin", Vector3(1, 2, 3), &valid);
	EXPECT_TRUE(valid);
	tr.set("basis", Basis(Vector3(0, 0, 1), 0.5f), &valid);
	EXPECT_TRUE(valid);
	tr.set("basis", Vector3(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(Transform(tr), Transform(Basis(Vector3(0, 0, 1), 0.5f), Vector3(1, 2, 3)));

	Variant t2 = Transform2D();
	t2.set("origin", Vector2(7, 8), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Transform2D(t2).elements[2], Vector2(7, 8));

	Variant q = Quat();
	q.set("w", 0.5, &valid);
	EXPECT_TRUE(valid);
	q.set_named("y", 2, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Quat(q), Quat(0, 2, 0, 0.5));
}

TEST_F(VariantSetGetTest, ColorChannelsHsvAndEightBit) {
	bool valid = false;
	Variant red = Color(1, 0, 0, 0.75);
	red.set_named("h", 0.5, &valid);
	EXPECT_TRUE(valid);
	const Color cyan = red;
	EXPECT_NEAR(cyan.r, 0, 1e-6);
	EXPECT_NEAR(cyan.g, 1, 1e-6);
	EXPECT_NEAR(cyan.b, 1, 1e-6);
	EXPECT_EQ(cyan.a, 0.75f);

	Variant c = Color(1, 0, 0, 1);
	c.set("s", 0.5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_NEAR(Color(c).g, 0.5, 1e-6);
	c.set("v", 0.5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_NEAR(Color(c).r, 0.5, 1e-6);
	EXPECT_NEAR(Color(c).g, 0.25, 1e-6);
	EXPECT_EQ(Color(c).a, 1.0f);

	Variant e = Color(0, 0, 0, 0);
	e.set_named("r8", 255, &valid);
	EXPECT_TRUE(valid);
	e.set("g8", 51, &valid);
	EXPECT_TRUE(valid);
	e.set("a8", 127.5, &valid);
	EXPECT_TRUE(valid);
	e.set_named("b8", "1", &valid);
	EXPECT_FALSE(valid);
	const Color ec = e;
	EXPECT_EQ(ec.r, 1.0f);
	EXPECT_EQ(ec.g, 0.2f);
	EXPECT_EQ(ec.a, 0.5f);
	EXPECT_EQ(ec.b, 0.0f);

	// Channels far outside 0..1 still read as integers, without overflow.
	Variant wild = Color(1e30f, -1e30f, NAN, -0.5f / 255);
	EXPECT_EQ(int64_t(wild.get_named("r8")), INT64_MAX);
	EXPECT_EQ(int64_t(wild.get_named("g8")), INT64_MIN);
	EXPECT_EQ(int64_t(wild.get_named("b8")), 0);
	EXPECT_EQ(int64_t(wild.get("a8")), -1); // -0.5 rounds away from zero.
}

// Without the pre-interned names the named path still works, by text.
TEST_F(VariantSetGetTest, NamedAccessWithoutPreInternedNames) {
	CoreStringNames::destroy();
	bool valid = false;
	Variant v = Vector3(1, 2, 3);
	EXPECT_EQ(double(v.get_named("z", &valid)), 3.0);
	EXPECT_TRUE(valid);
	v.set_named("x", 9, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Vector3(v), Vector3(9, 2, 3));
	CoreStringNames::create();
}

// --- property lists ---

TEST_F(VariantSetGetTest, PropertyListsAppendTheMembers) {
	auto names = [](const Variant &p_value) {
		List<PropertyInfo> list;
		list.push_back(PropertyInfo(Variant::NIL, "kept"));
		p_value.get_property_list(&list);
		std::string out;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			const PropertyInfo &pi = E->get();
			EXPECT_EQ(pi.hint, PROPERTY_HINT_NONE);
			EXPECT_EQ(pi.hint_string, "");
			EXPECT_EQ(pi.usage, 7u);
			EXPECT_EQ(String(pi.class_name), "");
			out += std::string(pi.name.utf8().get_data()) + ":" + Variant::get_type_name(pi.type).utf8().get_data() + " ";
		}
		return out;
	};
	EXPECT_EQ(names(Vector2()), "kept:Nil x:float y:float ");
	EXPECT_EQ(names(Rect2()), "kept:Nil position:Vector2 size:Vector2 end:Vector2 ");
	EXPECT_EQ(names(Plane()), "kept:Nil normal:Vector3 x:float y:float z:float d:float ");
	EXPECT_EQ(names(Basis()), "kept:Nil x:Vector3 y:Vector3 z:Vector3 ");
	EXPECT_EQ(names(Transform()), "kept:Nil basis:Basis origin:Vector3 ");
	EXPECT_EQ(names(Transform2D()), "kept:Nil x:Vector2 y:Vector2 origin:Vector2 ");
	EXPECT_EQ(names(Color()), "kept:Nil r:float g:float b:float a:float h:float s:float v:float r8:int g8:int b8:int a8:int ");
	EXPECT_EQ(names(::AABB()), "kept:Nil position:Vector3 size:Vector3 end:Vector3 ");
	EXPECT_EQ(names(Quat()), "kept:Nil x:float y:float z:float w:float ");
	EXPECT_EQ(names("text"), "kept:Nil ");
	EXPECT_EQ(names(varray(1)), "kept:Nil ");
	EXPECT_EQ(names(Variant()), "kept:Nil ");

	Dictionary d;
	d["a"] = Vector2();
	d[1] = 2;
	d["b"] = 3;
	d[NodePath("c")] = 4;
	EXPECT_EQ(names(d), "kept:Nil a:String b:String ");
}

// --- objects ---

class SetGetPlainObject : public Object {
	QNCLASS(SetGetPlainObject, Object);
};

TEST_F(VariantSetGetTest, DeletedObjectsReportEachOperationOnce) {
	Object *obj = memnew(SetGetPlainObject);
	Variant v = obj;
	memdelete(obj);

	struct Case {
		std::function<void(Variant &, bool &)> op;
		const char *function;
		const char *message;
	};
	const Case cases[] = {
		{ [](Variant &p_v, bool &r_valid) { p_v.set_named("x", 1, &r_valid); }, "set_named", "Attempted set on a deleted object." },
		{ [](Variant &p_v, bool &r_valid) { p_v.set("x", 1, &r_valid); }, "set", "Attempted set on a deleted object." },
		{ [](Variant &p_v, bool &r_valid) { p_v.set(0, 1, &r_valid); }, "set", "Attempted set on a deleted object." },
		{ [](Variant &p_v, bool &r_valid) { EXPECT_EQ(p_v.get_named("x", &r_valid).get_type(), Variant::NIL); }, "get_named", "Attempted get on a deleted object." },
		{ [](Variant &p_v, bool &r_valid) { EXPECT_EQ(p_v.get(0, &r_valid).get_type(), Variant::NIL); }, "get", "Attempted get on a deleted object." },
		{ [](Variant &p_v, bool &r_valid) {
		     List<PropertyInfo> list;
		     p_v.get_property_list(&list);
		     EXPECT_TRUE(list.empty());
		     r_valid = false;
		 },
		    "get_property_list", "Attempted get property list on a deleted object." },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		bool valid = true;
		c.op(v, valid);
		EXPECT_FALSE(valid) << c.function;
		ASSERT_EQ(errors.count(), 1u) << c.function;
		EXPECT_EQ(errors.last().error, c.message);
		EXPECT_EQ(errors.last().function, c.function);
		EXPECT_EQ(errors.last().file, "core/variant_setget.cpp");
		EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);
	}
}

TEST_F(VariantSetGetTest, NullAndLiveObjectsFailQuietlyOnUnknownNames) {
	Object *obj = memnew(SetGetPlainObject);
	Variant live = obj;
	Variant null_object = (Object *)nullptr;
	ASSERT_EQ(null_object.get_type(), Variant::OBJECT);
	for (Variant *v : { &live, &null_object }) {
		ErrorCapture errors;
		bool valid = true;
		v->set_named("no_such_property", 1, &valid);
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_EQ(v->get("no_such_property", &valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_EQ(v->get(Vector2(), &valid).get_type(), Variant::NIL); // The keyed hook takes nothing.
		EXPECT_FALSE(valid);
		EXPECT_EQ(errors.count(), 0u);
	}
	memdelete(obj);
}

// An object with one property through the class hooks.
class SetGetHookObject : public Object {
	QNCLASS(SetGetHookObject, Object);

public:
	Variant value = 1;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (String(p_name) == "value") {
			value = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (String(p_name) == "value") {
			r_ret = value;
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "value"));
	}
};

TEST_F(VariantSetGetTest, ObjectsAnswerThroughTheirProperties) {
	SetGetHookObject *obj = memnew(SetGetHookObject);
	Variant v = obj;
	bool valid = false;
	v.set_named("value", 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(obj->value), 5);
	v.set("value", "text", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(text(obj->value), "text");
	EXPECT_EQ(text(v.get_named("value", &valid)), "text");
	EXPECT_TRUE(valid);
	EXPECT_EQ(text(v.get("value", &valid)), "text");
	EXPECT_TRUE(valid);
	// A non-text key goes to the keyed hook, which takes nothing.
	v.set(0, 1, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(text(obj->value), "text");

	List<PropertyInfo> expected;
	obj->get_property_list(&expected, false);
	List<PropertyInfo> got;
	v.get_property_list(&got);
	ASSERT_EQ(got.size(), expected.size());
	bool has_value = false;
	for (const List<PropertyInfo>::Element *E = got.front(), *F = expected.front(); E; E = E->next(), F = F->next()) {
		EXPECT_EQ(E->get().name, F->get().name);
		EXPECT_EQ(E->get().type, F->get().type);
		has_value = has_value || E->get().name == "value";
	}
	EXPECT_TRUE(has_value);
	memdelete(obj);
}

} // namespace
