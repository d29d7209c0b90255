#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/variant.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

class VariantHeldPlain : public Object {
	QNCLASS(VariantHeldPlain, Object);
};

// Answers "get_rid" with the handle it holds.
class VariantRidHolder : public Object {
	QNCLASS(VariantRidHolder, Object);

public:
	RID rid;
	RID get_rid() const { return rid; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_rid"), &VariantRidHolder::get_rid);
	}
};

// Has a "get_rid" that answers something other than a RID.
class VariantIntRid : public Object {
	QNCLASS(VariantIntRid, Object);

public:
	int get_rid() const { return 5; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_rid"), &VariantIntRid::get_rid);
	}
};

class VariantHeldCounted : public Reference {
	QNCLASS(VariantHeldCounted, Reference);

public:
	static int alive;
	VariantHeldCounted() { alive++; }
	~VariantHeldCounted() override { alive--; }
};
int VariantHeldCounted::alive = 0;

// Names (and the node paths built on them) need the name table that
// start-up sets up.
class VariantTest : public ::testing::Test {};

// --- value model ---

TEST_F(VariantTest, TypeNames) {
	EXPECT_EQ(Variant::get_type_name(Variant::NIL), "Nil");
	EXPECT_EQ(Variant::get_type_name(Variant::REAL), "float");
	EXPECT_EQ(Variant::get_type_name(Variant::_RID), "RID");
	EXPECT_EQ(Variant::get_type_name(Variant::POOL_COLOR_ARRAY), "PoolColorArray");
	EXPECT_EQ(Variant::get_type_name(Variant::VARIANT_MAX), "");
	EXPECT_EQ(Variant::get_type_name(Variant::Type(100)), "");
	EXPECT_EQ(Variant::get_type_name(Variant::Type(-1)), "");
}

TEST_F(VariantTest, ConstructorsPickTheirType) {
	struct Case {
		Variant value;
		Variant::Type type;
	};
	const Case cases[] = {
		{ Variant(), Variant::NIL },
		{ Variant(true), Variant::BOOL },
		{ Variant((signed char)-3), Variant::INT },
		{ Variant((unsigned short)7), Variant::INT },
		{ Variant(5), Variant::INT },
		{ Variant(5u), Variant::INT },
		{ Variant(int64_t(1) << 40), Variant::INT },
		{ Variant(uint64_t(~0ULL)), Variant::INT },
		{ Variant(1.5f), Variant::REAL },
		{ Variant(2.5), Variant::REAL },
		{ Variant("abc"), Variant::STRING },
		{ Variant(L"abc"), Variant::STRING },
		{ Variant(StringName("name")), Variant::STRING },
		{ Variant(Vector2(1, 2)), Variant::VECTOR2 },
		{ Variant(Rect2(1, 2, 3, 4)), Variant::RECT2 },
		{ Variant(Vector3(1, 2, 3)), Variant::VECTOR3 },
		{ Variant(Transform2D()), Variant::TRANSFORM2D },
		{ Variant(Plane()), Variant::PLANE },
		{ Variant(Quat()), Variant::QUAT },
		{ Variant(AABB()), Variant::AABB },
		{ Variant(Basis()), Variant::BASIS },
		{ Variant(Transform()), Variant::TRANSFORM },
		{ Variant(Color()), Variant::COLOR },
		{ Variant(NodePath("a/b")), Variant::NODE_PATH },
		{ Variant(RID()), Variant::_RID },
		{ Variant((const Object *)nullptr), Variant::OBJECT },
		{ Variant(Dictionary()), Variant::DICTIONARY },
		{ Variant(Array()), Variant::ARRAY },
		{ Variant(PoolVector<uint8_t>()), Variant::POOL_BYTE_ARRAY },
		{ Variant(Vector<int>()), Variant::POOL_INT_ARRAY },
		{ Variant(Vector<real_t>()), Variant::POOL_REAL_ARRAY },
		{ Variant(Vector<StringName>()), Variant::POOL_STRING_ARRAY },
		{ Variant(Vector<Vector2>()), Variant::POOL_VECTOR2_ARRAY },
		{ Variant(PoolVector<Face3>()), Variant::POOL_VECTOR3_ARRAY },
		{ Variant(Vector<Color>()), Variant::POOL_COLOR_ARRAY },
		{ Variant(Vector<Plane>()), Variant::ARRAY },
		{ Variant(Vector<Variant>()), Variant::ARRAY },
		{ Variant(IP_Address("127.0.0.1")), Variant::STRING },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.value.get_type(), c.type) << Variant::get_type_name(c.type).utf8().get_data();
	}
	EXPECT_EQ(int64_t(Variant((signed char)-3)), -3);
	EXPECT_EQ(int64_t(Variant(uint32_t(0xFFFFFFFF))), 4294967295LL);
	EXPECT_EQ(int64_t(Variant(uint64_t(~0ULL))), -1);
	EXPECT_EQ(text(Variant(StringName())), "");
	EXPECT_EQ(text(Variant(IP_Address("127.0.0.1"))), "127.0.0.1");
}

TEST_F(VariantTest, ContainerConstructionsCopyElements) {
	PoolVector<Face3> faces;
	faces.push_back(Face3(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)));
	faces.push_back(Face3(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2)));
	Variant v(faces);
	PoolVector<Vector3> vertices = v;
	ASSERT_EQ(vertices.size(), 6);
	EXPECT_EQ(vertices[4], Vector3(0, 2, 0));

	Vector<Plane> planes;
	planes.push_back(Plane(0, 1, 0, 2));
	Array as_array = Variant(planes);
	ASSERT_EQ(as_array.size(), 1);
	EXPECT_EQ(as_array[0].get_type(), Variant::PLANE);

	Vector<StringName> names;
	names.push_back("x");
	names.push_back("y");
	PoolVector<String> texts = Variant(names);
	ASSERT_EQ(texts.size(), 2);
	EXPECT_EQ(texts[1], "y");

	// An empty vector gives a pool value with no allocation.
	Variant empty_ints = Vector<int>();
	EXPECT_EQ(empty_ints.get_type(), Variant::POOL_INT_ARRAY);
	EXPECT_EQ(PoolVector<int>(empty_ints).size(), 0);
}

TEST_F(VariantTest, OwnedBlocksAreReusedOnSameTypeAssignment) {
	Variant a = Transform(Basis(), Vector3(1, 2, 3));
	Variant b = Transform(Basis(), Vector3(4, 5, 6));
	const uint64_t allocs_before = Memory::get_alloc_count();
	a = b;
	EXPECT_EQ(Memory::get_alloc_count(), allocs_before);
	EXPECT_EQ(Transform(a).origin, Vector3(4, 5, 6));
	// A change of type goes through release and copy.
	Variant c = 7;
	c = b;
	EXPECT_EQ(c.get_type(), Variant::TRANSFORM);
	EXPECT_EQ(Transform(c).origin, Vector3(4, 5, 6));
	// Copies are independent blocks.
	b = Transform();
	EXPECT_EQ(Transform(c).origin, Vector3(4, 5, 6));
	// Self-assignment keeps the value.
	Variant &self = c;
	c = self;
	EXPECT_EQ(Transform(c).origin, Vector3(4, 5, 6));
}

// A move hands the payload over without copying or counting, leaves the
// source NIL, and may take a value out of the container it replaces.
TEST_F(VariantTest, MovesHandOverThePayload) {
	const Variant samples[] = {
		Variant(true),
		Variant(-7),
		Variant(2.5),
		Variant("text"),
		Variant(Vector3(1, 2, 3)),
		Variant(Transform(Basis(), Vector3(4, 5, 6))),
		Variant(NodePath("a/b")),
		Variant(Array()),
		Variant(Dictionary()),
		Variant(PoolVector<int>()),
		Variant(Color(1, 0, 0)),
	};
	for (const Variant &sample : samples) {
		Variant source = sample;
		const uint64_t allocs_before = Memory::get_alloc_count();
		Variant moved(std::move(source));
		EXPECT_EQ(Memory::get_alloc_count(), allocs_before) << text(sample);
		EXPECT_EQ(source.get_type(), Variant::NIL);
		EXPECT_EQ(moved.get_type(), sample.get_type());
		EXPECT_TRUE(moved.deep_equal(sample)) << text(sample);

		Variant target = "old";
		target = std::move(moved);
		EXPECT_EQ(moved.get_type(), Variant::NIL);
		EXPECT_TRUE(target.deep_equal(sample)) << text(sample);
		Variant &self = target;
		target = std::move(self);
		EXPECT_TRUE(target.deep_equal(sample)) << text(sample);
	}

	// A string moved keeps sharing its buffer: no copy, one owner fewer.
	String s = "shared";
	Variant a = s;
	Variant b = std::move(a);
	EXPECT_EQ(String(b).ptr(), s.ptr());

	// The value taken out of the array that the target holds: the array goes,
	// the element stays.
	Array inner;
	inner.push_back("kept");
	Array outer;
	outer.push_back(inner);
	Variant holder = outer;
	outer = Array();
	inner = Array();
	Array view = holder;
	Variant &element = view[0];
	view = Array();
	holder = std::move(element);
	ASSERT_EQ(holder.get_type(), Variant::ARRAY);
	EXPECT_EQ(u8(Array(holder)[0]), "kept");

	// Arrays take moved elements.
	Array list;
	Variant item = "moved in";
	list.push_back(std::move(item));
	EXPECT_EQ(item.get_type(), Variant::NIL);
	EXPECT_EQ(u8(list[0]), "moved in");
}

TEST_F(VariantTest, ZeroAndClear) {
	struct Case {
		Variant value;
		Variant::Type type_after;
		String text_after;
	};
	const Case cases[] = {
		{ Variant(true), Variant::BOOL, "False" },
		{ Variant(42), Variant::INT, "0" },
		{ Variant(2.5), Variant::REAL, "0" },
		{ Variant(Vector3(1, 2, 3)), Variant::VECTOR3, "(0, 0, 0)" },
		{ Variant(Quat(1, 2, 3, 4)), Variant::QUAT, "(0, 0, 0, 1)" },
		{ Variant(Color(1, 1, 1, 0.5)), Variant::COLOR, "0,0,0,1" },
		{ Variant("abc"), Variant::NIL, "Null" },
		{ Variant(Transform2D()), Variant::NIL, "Null" },
		{ Variant(Basis()), Variant::NIL, "Null" },
		{ Variant(RID()), Variant::NIL, "Null" },
		{ Variant(Array()), Variant::NIL, "Null" },
	};
	for (const Case &c : cases) {
		Variant v = c.value;
		v.zero();
		EXPECT_EQ(v.get_type(), c.type_after);
		EXPECT_EQ(String(v), c.text_after);
	}
	Variant s = "abc";
	s.clear();
	EXPECT_EQ(s.get_type(), Variant::NIL);
}

TEST_F(VariantTest, SharingRules) {
	EXPECT_FALSE(Variant("abc").is_shared());
	EXPECT_FALSE(Variant(PoolVector<int>()).is_shared());
	EXPECT_TRUE(Variant(Array()).is_shared());
	EXPECT_TRUE(Variant(Dictionary()).is_shared());
	EXPECT_TRUE(Variant((const Object *)nullptr).is_shared());

	// Arrays are shared by every copy of the value; pool arrays copy on write.
	Array a;
	Variant va = a;
	Variant vb = va;
	Array(vb).push_back(1);
	EXPECT_EQ(a.size(), 1);

	PoolVector<int> p = pool<int>({ 1, 2 });
	Variant vp = p;
	PoolVector<int> changed = vp;
	changed.set(0, 9);
	EXPECT_EQ(PoolVector<int>(vp)[0], 1);
}

TEST_F(VariantTest, NullObjectValueIsNotNil) {
	Variant v((const Object *)nullptr);
	EXPECT_EQ(v.get_type(), Variant::OBJECT);
	EXPECT_FALSE(v.is_ref());
	EXPECT_FALSE(v.is_invalid_object());
	EXPECT_EQ(v.get_object_instance_id(), 0u);
	EXPECT_EQ(text(v), "[Object:null]");
	EXPECT_TRUE(v.is_zero());
	EXPECT_EQ((Object *)v, nullptr);
	EXPECT_NE(v, Variant());
}

TEST_F(VariantTest, PlainObjectIsHeldByItsLivenessRecord) {
	VariantHeldPlain *obj = memnew(VariantHeldPlain);
	const ObjectID id = obj->get_instance_id();
	Variant a(obj);
	Variant b = a;
	EXPECT_EQ((Object *)a, obj);
	EXPECT_FALSE(a.is_ref());
	EXPECT_EQ(a.get_object_instance_id(), id);
	EXPECT_EQ(a, b);
	EXPECT_EQ(a.hash(), b.hash());
	const std::string live_text = text(a);
	EXPECT_EQ(live_text, "[VariantHeldPlain:" + std::to_string(id) + "]");

	memdelete(obj);

	// Both copies know the object is gone and still give the old id.
	EXPECT_TRUE(a.is_invalid_object());
	EXPECT_TRUE(b.is_invalid_object());
	EXPECT_EQ(a.get_object_instance_id(), id);
	EXPECT_EQ((Object *)b, nullptr);
	EXPECT_EQ(text(a), "[Deleted Object]");
	EXPECT_FALSE(a.is_zero());
	EXPECT_TRUE(a.booleanize());
	EXPECT_EQ(a, b); // identity is the record

	ErrorCapture errors;
	EXPECT_EQ(RID(a), RID());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Attempted get RID on a deleted object.");
	EXPECT_EQ(errors.last().function, "operator RID");
	EXPECT_EQ(errors.last().file, "core/variant.cpp");
	// Clearing both copies frees the record once (ASan checks the rest).
	a.clear();
	b.clear();
}

// A live plain object gives the RID its "get_rid" method answers, and the
// empty RID when it has no such method or it answers something else.
TEST_F(VariantTest, PlainObjectGivesTheRidItsMethodAnswers) {
	RID_Data record;
	RID_Owner<RID_Data> owner;
	VariantRidHolder *holder = memnew(VariantRidHolder);
	holder->rid = owner.make_rid(&record);
	VariantIntRid *int_rid = memnew(VariantIntRid);
	VariantHeldPlain *plain = memnew(VariantHeldPlain);

	ErrorCapture errors;
	EXPECT_EQ(RID(Variant(holder)), holder->rid);
	EXPECT_TRUE(RID(Variant(holder)).is_valid());
	EXPECT_EQ(RID(Variant(int_rid)), RID());
	EXPECT_EQ(RID(Variant(plain)), RID());
	EXPECT_EQ(errors.count(), 0u);

	owner.free(holder->rid);
	memdelete(holder);
	memdelete(int_rid);
	memdelete(plain);
}

TEST_F(VariantTest, ReferenceIsKeptAliveByTheValue) {
	VariantHeldCounted::alive = 0;
	VariantHeldCounted *fresh = memnew(VariantHeldCounted);
	{
		Variant v(fresh);
		EXPECT_TRUE(v.is_ref());
		EXPECT_EQ(fresh->reference_get_count(), 1u);
		EXPECT_EQ(v.get_object_instance_id(), fresh->get_instance_id());
		Variant copy = v;
		EXPECT_EQ(fresh->reference_get_count(), 2u);
		EXPECT_FALSE(copy.is_invalid_object());
		RefPtr held = copy;
		EXPECT_EQ(held.ptr(), fresh);
	}
	EXPECT_EQ(VariantHeldCounted::alive, 0);

	Ref<VariantHeldCounted> owner;
	owner.instance();
	Variant from_ref = RefPtr(owner);
	EXPECT_EQ(owner->reference_get_count(), 2u);
	from_ref = Variant();
	EXPECT_EQ(owner->reference_get_count(), 1u);
	owner.unref();
	EXPECT_EQ(VariantHeldCounted::alive, 0);
}

TEST_F(VariantTest, ObjectAssignmentMovesRecords) {
	VariantHeldPlain *one = memnew(VariantHeldPlain);
	VariantHeldPlain *two = memnew(VariantHeldPlain);
	Variant a(one);
	Variant b(two);
	a = b;
	EXPECT_EQ((Object *)a, two);
	memdelete(one);
	memdelete(two);
	EXPECT_TRUE(a.is_invalid_object());
}

// --- conversions ---

TEST_F(VariantTest, ConvertibilityQueries) {
	EXPECT_TRUE(Variant::can_convert(Variant::NIL, Variant::OBJECT));
	EXPECT_FALSE(Variant::can_convert(Variant::NIL, Variant::BOOL));
	EXPECT_TRUE(Variant::can_convert(Variant::OBJECT, Variant::NIL));
	EXPECT_FALSE(Variant::can_convert(Variant::OBJECT, Variant::STRING));
	EXPECT_TRUE(Variant::can_convert(Variant::NODE_PATH, Variant::STRING));
	EXPECT_TRUE(Variant::can_convert(Variant::ARRAY, Variant::STRING));
	EXPECT_TRUE(Variant::can_convert(Variant::INT, Variant::STRING));
	EXPECT_FALSE(Variant::can_convert_strict(Variant::INT, Variant::STRING));
	EXPECT_TRUE(Variant::can_convert_strict(Variant::NODE_PATH, Variant::STRING));
	EXPECT_FALSE(Variant::can_convert(Variant::TRANSFORM, Variant::QUAT));
	EXPECT_TRUE(Variant::can_convert(Variant::BASIS, Variant::QUAT));
	EXPECT_TRUE(Variant::can_convert(Variant::STRING, Variant::BOOL));
	EXPECT_FALSE(Variant::can_convert_strict(Variant::STRING, Variant::BOOL));
	EXPECT_TRUE(Variant::can_convert(Variant::POOL_INT_ARRAY, Variant::ARRAY));
	EXPECT_TRUE(Variant::can_convert(Variant::ARRAY, Variant::POOL_COLOR_ARRAY));
	EXPECT_FALSE(Variant::can_convert(Variant::POOL_INT_ARRAY, Variant::POOL_REAL_ARRAY));
	EXPECT_TRUE(Variant::can_convert(Variant::OBJECT, Variant::_RID));
	EXPECT_FALSE(Variant::can_convert(Variant::Type(40), Variant::STRING));
}

TEST_F(VariantTest, NumberConversions) {
	EXPECT_EQ(int(Variant("12.7")), 12);
	EXPECT_EQ(int(Variant("-3")), -3);
	EXPECT_EQ(int(Variant(-2.9)), -2);
	EXPECT_EQ(int(Variant(int64_t(4294967297LL))), 1);
	EXPECT_EQ((unsigned short)Variant(70000), 70000 & 0xFFFF);
	EXPECT_EQ((signed char)Variant(300), 44);
	EXPECT_EQ(float(Variant(true)), 1.0f);
	EXPECT_EQ(double(Variant(Vector2(1, 2))), 0.0);
	EXPECT_EQ(int64_t(Variant("9000000000")), 9000000000LL);
	EXPECT_EQ(bool(Variant(0.0)), false);
	// Out-of-range and NaN reals convert without undefined behaviour.
	EXPECT_EQ(int64_t(Variant(1e300)), INT64_MAX);
	EXPECT_EQ(int64_t(Variant(-1e300)), INT64_MIN);
	EXPECT_EQ(int64_t(Variant(NAN)), 0);
	EXPECT_EQ(int(Variant(NAN)), 0);

	// uint64 from text is the 32-bit parse, clamped and sign-extended.
	ErrorCapture errors;
	EXPECT_EQ((unsigned long long)Variant("5000000000"), uint64_t(int64_t(INT32_MAX)));
	EXPECT_GE(errors.count(), 1u);
}

TEST_F(VariantTest, MathConversions) {
	EXPECT_EQ(Vector3(Variant(Vector2(1, 2))), Vector3(1, 2, 0));
	EXPECT_EQ(Vector2(Variant(Vector3(1, 2, 3))), Vector2(1, 2));
	EXPECT_EQ(Rect2(Variant(5)), Rect2());

	Transform2D t2(0.5, Vector2(3, 4));
	Variant as3d = Transform(Variant(t2));
	EXPECT_EQ(as3d.get_type(), Variant::TRANSFORM);
	EXPECT_EQ(Transform2D(as3d), t2);

	Basis rot(Vector3(0, 1, 0), 0.5);
	Quat q = Variant(Transform(rot, Vector3(1, 1, 1)));
	EXPECT_TRUE(q.is_equal_approx(rot.get_quat()));
	EXPECT_EQ(Transform(Variant(rot)).origin, Vector3());
	EXPECT_EQ(Basis(Variant(7)), Basis());

	EXPECT_EQ(Color(Variant(int64_t(4278190335LL))), Color(1, 0, 0, 1));
	EXPECT_EQ(Color(Variant("#ff0000")), Color(1, 0, 0, 1));
	ErrorCapture errors;
	EXPECT_EQ(Color(Variant("not a colour")), Color(0, 0, 0, 1));
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(VariantTest, NameAndPathConversions) {
	EXPECT_EQ(StringName(Variant(NodePath("single"))), StringName("single"));
	EXPECT_EQ(StringName(Variant(NodePath("a/b:c"))), StringName("a/b:c"));
	EXPECT_EQ(StringName(Variant(12)), StringName("12"));
	EXPECT_EQ(NodePath(Variant("x/y")), NodePath("x/y"));
	EXPECT_TRUE(NodePath(Variant(3)).is_empty());
}

TEST_F(VariantTest, ContainerConversions) {
	Array from_bytes = Variant(pool<uint8_t>({ 1, 2 }));
	ASSERT_EQ(from_bytes.size(), 2);
	EXPECT_EQ(from_bytes[0].get_type(), Variant::INT);

	Array mixed;
	mixed.push_back(1);
	mixed.push_back(true);
	mixed.push_back(Variant());
	PoolVector<String> as_text = Variant(mixed);
	ASSERT_EQ(as_text.size(), 3);
	EXPECT_EQ(as_text[0], "1");
	EXPECT_EQ(as_text[1], "True");
	EXPECT_EQ(as_text[2], "Null");

	PoolVector<int> parsed = Variant(pool<String>({ "4", "x" }));
	ASSERT_EQ(parsed.size(), 2);
	EXPECT_EQ(parsed[0], 4);
	EXPECT_EQ(parsed[1], 0);

	PoolVector<Vector2> flat = Variant(pool<Vector3>({ Vector3(1, 2, 3) }));
	ASSERT_EQ(flat.size(), 1);
	EXPECT_EQ(flat[0], Vector2(1, 2));

	PoolVector<Vector3> seven;
	for (int i = 0; i < 7; i++) {
		seven.push_back(Vector3(i, 0, 0));
	}
	PoolVector<Face3> faces = Variant(seven);
	ASSERT_EQ(faces.size(), 2);
	EXPECT_EQ(faces[1].vertex[2], Vector3(5, 0, 0));

	Vector<Variant> copied = Variant(mixed);
	ASSERT_EQ(copied.size(), 3);
	EXPECT_EQ(copied[1], Variant(true));

	EXPECT_EQ(Dictionary(Variant(3)).size(), 0);
	EXPECT_EQ(Array(Variant("text")).size(), 0);
}

TEST_F(VariantTest, AddressConversion) {
	IP_Address loopback = Variant(pool<int>({ 127, 0, 0, 1 }));
	EXPECT_EQ(String(loopback), "127.0.0.1");
	IP_Address from_text = Variant("10.0.0.2");
	EXPECT_EQ(String(from_text), "10.0.0.2");
}

TEST_F(VariantTest, TextForms) {
	struct Case {
		Variant value;
		const char *expected;
	};
	const Case cases[] = {
		{ Variant(), "Null" },
		{ Variant(true), "True" },
		{ Variant(-42), "-42" },
		{ Variant(1.0), "1" },
		{ Variant(0.1), "0.1" },
		{ Variant(1.0 / 3.0), "0.333333" },
		{ Variant(Vector2(1, 2.5)), "(1, 2.5)" },
		{ Variant(Rect2(0, 0, 4, 3)), "(0, 0, 4, 3)" },
		{ Variant(Vector3(1, 2, 3)), "(1, 2, 3)" },
		{ Variant(Transform2D(1, 0, 0, 1, 5, 6)), "((1, 0), (0, 1), (5, 6))" },
		{ Variant(Plane(0, 1, 0, 2)), "0, 1, 0, 2" },
		{ Variant(Quat()), "(0, 0, 0, 1)" },
		{ Variant(AABB(Vector3(), Vector3(1, 1, 1))), "0, 0, 0 - 1, 1, 1" },
		{ Variant(Basis()), "((1, 0, 0), (0, 1, 0), (0, 0, 1))" },
		{ Variant(Transform()), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0" },
		{ Variant(Color(1, 0.5, 0, 1)), "1,0.5,0,1" },
		{ Variant(NodePath("a/b:c")), "a/b:c" },
		{ Variant(RID()), "[RID]" },
		{ Variant(pool<Vector2>({ Vector2(1, 2), Vector2(3, 4) })), "[(1, 2), (3, 4)]" },
		{ Variant(pool<uint8_t>({ 1, 255 })), "[1, 255]" },
		{ Variant(pool<real_t>({ 0.5f })), "[0.5]" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(text(c.value), c.expected);
	}
}

TEST_F(VariantTest, ContainerTextGuardsAgainstCycles) {
	Dictionary d;
	d["b"] = 1;
	Array inner;
	inner.push_back(2);
	d["a"] = inner;
	EXPECT_EQ(text(d), "{a:[2], b:1}");

	Array self;
	self.push_back(1);
	self.push_back(self);
	EXPECT_EQ(text(self), "[1, [...]]");
	self.clear(); // break the cycle so the record can be freed

	Array twice;
	twice.push_back(inner);
	twice.push_back(inner);
	EXPECT_EQ(text(twice), "[[2], [2]]");

	Dictionary loop;
	loop["me"] = loop;
	EXPECT_EQ(text(loop), "{me:{...}}");
	loop.clear();
}

// --- equality, ordering and hashing ---

TEST_F(VariantTest, EqualityIsTypeStrict) {
	EXPECT_FALSE(Variant(1) == Variant(1.0));
	EXPECT_TRUE(Variant(1) != Variant(1.0));
	EXPECT_TRUE(Variant(1) < Variant(0.5)); // INT sorts before REAL
	EXPECT_TRUE(Variant() == Variant());
	EXPECT_TRUE(Variant() < Variant(false));
	EXPECT_FALSE(Variant(NAN) == Variant(NAN));
	EXPECT_TRUE(Variant(NAN).hash_compare(Variant(NAN)));
	EXPECT_EQ(Variant(NAN).hash(), Variant(-NAN).hash());
	EXPECT_TRUE(Variant(0.0) == Variant(-0.0));
	EXPECT_FALSE(Variant(Rect2()) < Variant(Rect2(1, 1, 1, 1)));
	EXPECT_FALSE(Variant(Rect2(1, 1, 1, 1)) < Variant(Rect2()));
	EXPECT_TRUE(Variant(Vector2(1, 5)) < Variant(Vector2(2, 0)));
	EXPECT_TRUE(Variant("abc") < Variant("abd"));

	Array a;
	a.push_back(1);
	Array b;
	b.push_back(1);
	EXPECT_TRUE(Variant(a) == Variant(b)); // arrays compare by content
	Dictionary d1, d2;
	EXPECT_FALSE(Variant(d1) == Variant(d2)); // dictionaries by identity
	EXPECT_TRUE(Variant(d1) == Variant(Dictionary(d1)));
}

TEST_F(VariantTest, ArraysHoldingThemselvesCompareWithoutEndlessRecursion) {
	Array a;
	a.push_back(1);
	a.push_back(a);
	Array b;
	b.push_back(1);
	b.push_back(b);
	EXPECT_TRUE(Variant(a) == Variant(a));
	EXPECT_TRUE(Variant(a) == Variant(b)); // no element tells them apart
	EXPECT_TRUE(Variant(a).hash_compare(Variant(b)));
	EXPECT_FALSE(Variant(a) < Variant(b));
	Array c;
	c.push_back(2);
	c.push_back(c);
	EXPECT_FALSE(Variant(a) == Variant(c));
	EXPECT_TRUE(Variant(a) < Variant(c));

	// Deep nesting past the guard's bound is refused, not a stack overflow.
	Array deep_l, deep_r;
	Array cur_l = deep_l, cur_r = deep_r;
	for (int i = 0; i < 1100; i++) {
		Array next_l, next_r;
		cur_l.push_back(next_l);
		cur_r.push_back(next_r);
		cur_l = next_l;
		cur_r = next_r;
	}
	ErrorCapture errors;
	EXPECT_FALSE(Variant(deep_l) == Variant(deep_r));
	ASSERT_GE(errors.count(), 1u);
	EXPECT_EQ(errors.records[0].message, "Max recursion reached");
	a.clear();
	b.clear();
	c.clear();
}

TEST_F(VariantTest, DeepEqual) {
	Array a, a_inner, b, b_inner;
	a_inner.push_back(2);
	a.push_back(1);
	a.push_back(a_inner);
	b_inner.push_back(2);
	b.push_back(1);
	b.push_back(b_inner);
	EXPECT_TRUE(Variant(a).deep_equal(b));
	EXPECT_FALSE(Variant(a).deep_equal(Variant(pool<int>({ 1 }))));

	ErrorCapture errors;
	EXPECT_TRUE(Variant(1).deep_equal(Variant(2), 101));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"p_recursion_count > 100\" is true. Returned: true");
	EXPECT_EQ(errors.last().message, "Max recursion reached");
}

TEST_F(VariantTest, ZeroAndOneTests) {
	EXPECT_TRUE(Variant(Quat()).is_zero());
	EXPECT_FALSE(Variant(Quat()).is_one());
	EXPECT_TRUE(Variant(Transform()).is_zero());
	EXPECT_FALSE(Variant("").is_one());
	EXPECT_TRUE(Variant("a").is_one());
	EXPECT_TRUE(Variant(Color(1, 1, 1, 1)).is_one());
	EXPECT_TRUE(Variant(Color(0, 0, 0, 1)).is_zero());
	EXPECT_TRUE(Variant(NodePath()).is_zero());
	EXPECT_TRUE(Variant(Array()).is_zero());
}

TEST_F(VariantTest, FixedHashes) {
	struct Case {
		Variant value;
		uint32_t hash;
	};
	const Case cases[] = {
		{ Variant(), 0u },
		{ Variant(true), 1u },
		{ Variant(-1), 4294967295u },
		{ Variant(0.0), 720197712u },
		{ Variant(-0.0), 720197712u },
		{ Variant(1.0), 3895462170u },
		{ Variant(NAN), 891729828u },
		{ Variant(Vector2()), 3011708155u },
		{ Variant(PoolVector<int>()), 177573u },
		{ Variant(PoolVector<real_t>()), 720197712u },
		{ Variant(PoolVector<Vector2>()), 5831u },
		{ Variant(PoolVector<String>()), 5831u },
		{ Variant(pool<uint8_t>({ 1 })), 177574u },
		{ Variant(RID()), 177573u },
		{ Variant((const Object *)nullptr), 177573u },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.value.hash(), c.hash) << text(c.value);
	}
	// Strings hash as String does, whether made from a name or not.
	EXPECT_EQ(Variant(StringName("k")).hash(), String("k").hash());
}

TEST_F(VariantTest, HashCompareKeys) {
	Dictionary d1, d2;
	EXPECT_FALSE(Variant(d1).hash_compare(Variant(d2)));
	Array a1, a2;
	a1.push_back(NAN);
	a2.push_back(NAN);
	EXPECT_TRUE(Variant(a1).hash_compare(Variant(a2)));
	EXPECT_EQ(Variant(a1).hash(), Variant(a2).hash());
	EXPECT_TRUE(Variant(pool<real_t>({ NAN, -0.0f })).hash_compare(Variant(pool<real_t>({ NAN, 0.0f }))));
	EXPECT_FALSE(Variant(1).hash_compare(Variant(1.0)));
	EXPECT_TRUE(Variant(Basis()).hash_compare(Variant(Basis())));
}

} // namespace
