#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/object.h"
#include "core/script_language.h"
#include "core/variant.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

namespace {

class VariantIterTest : public ::testing::Test {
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
bool VariantIterTest::created_names = false;

struct Loop {
	bool valid = true;
	std::vector<Variant> items;

	// "type:text" of every loop variable, for compact comparisons.
	std::string str() const {
		std::string out;
		for (const Variant &v : items) {
			out += std::string(Variant::get_type_name(v.get_type()).utf8().get_data()) + ":" + text(v) + " ";
		}
		return out;
	}
};

// The loop a script runs, with a guard against runaway iteration.
Loop run(const Variant &p_value, int p_limit = 100) {
	Loop loop;
	Variant iter;
	bool more = p_value.iter_init(iter, loop.valid);
	while (more && loop.valid && int(loop.items.size()) < p_limit) {
		Variant item = p_value.iter_get(iter, loop.valid);
		if (!loop.valid) {
			break;
		}
		loop.items.push_back(item);
		more = p_value.iter_next(iter, loop.valid);
	}
	return loop;
}

TEST_F(VariantIterTest, Ranges) {
	struct Case {
		Variant value;
		const char *expected;
	};
	const Case cases[] = {
		{ 3, "int:0 int:1 int:2 " },
		{ 0, "" },
		{ -2, "" },
		{ 2.5, "int:0 int:1 int:2 " },
		{ 3.0, "int:0 int:1 int:2 " },
		{ 0.5, "int:0 " },
		{ 0.0, "" },
		{ Vector2(2, 5), "int:2 int:3 int:4 " },
		{ Vector2(5, 2), "" },
		{ Vector2(1.9, 4.9), "int:1 int:2 int:3 " },
		{ Vector2(-2.5, 0), "int:-2 int:-1 " },
		{ Vector3(0, 10, 3), "int:0 int:3 int:6 int:9 " },
		{ Vector3(10, 0, -3), "int:10 int:7 int:4 int:1 " },
		{ Vector3(0, 10, -1), "" },
		{ Vector3(0, 10, 0), "" },
		{ Vector3(5, 5, 1), "" },
		{ Vector3(0, 1, 0.5), "" },
		{ Vector3(NAN, 2, 1), "int:0 int:1 " },
	};
	for (const Case &c : cases) {
		Loop loop = run(c.value);
		EXPECT_TRUE(loop.valid) << text(c.value);
		EXPECT_EQ(loop.str(), c.expected) << text(c.value);
	}
}

TEST_F(VariantIterTest, StartValueIsSetEvenWithoutAPass) {
	for (const Variant &v : { Variant(-2), Variant(0.0), Variant(Vector2(5, 2)), Variant(Vector3(7, 7, 1)) }) {
		Variant iter = "untouched";
		bool valid = false;
		EXPECT_FALSE(v.iter_init(iter, valid));
		EXPECT_TRUE(valid);
		EXPECT_EQ(iter.get_type(), Variant::INT) << text(v);
	}
	Variant iter = "untouched";
	bool valid = false;
	EXPECT_FALSE(Variant("").iter_init(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(text(iter), "untouched");
}

// Counters and ranges at the ends of the 64-bit range stop instead of
// overflowing.
TEST_F(VariantIterTest, RangesAtTheIntegerLimits) {
	Loop wide = run(Vector3(-1e30f, 1e30f, 1e29f));
	EXPECT_TRUE(wide.valid);
	ASSERT_EQ(wide.items.size(), 3u);
	EXPECT_EQ(int64_t(wide.items[0]), INT64_MIN);
	EXPECT_EQ(int64_t(wide.items[1]), -1);
	EXPECT_EQ(int64_t(wide.items[2]), INT64_MAX - 1);

	bool valid = false;
	Variant iter = INT64_MAX;
	EXPECT_FALSE(Variant(INT64_MAX).iter_next(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(int64_t(iter), INT64_MAX);
	EXPECT_FALSE(Variant(1e300).iter_next(iter, valid));
	EXPECT_FALSE(Variant(Vector2(0, 1e30f)).iter_next(iter, valid));
	Variant index = INT32_MAX;
	EXPECT_FALSE(Variant(varray(1)).iter_next(index, valid));
	EXPECT_FALSE(Variant("abc").iter_next(index, valid));
}

TEST_F(VariantIterTest, StringsContainersAndPools) {
	struct Case {
		Variant value;
		const char *expected;
	};
	Dictionary d;
	d["z"] = 1;
	d[2] = 2;
	d[Vector2(1, 1)] = 3;
	const Case cases[] = {
		{ "abc", "String:a String:b String:c " },
		{ "", "" },
		{ d, "String:z int:2 Vector2:(1, 1) " },
		{ Dictionary(), "" },
		{ varray(1, "two", Vector2()), "int:1 String:two Vector2:(0, 0) " },
		{ Array(), "" },
		{ pool<uint8_t>({ 1, 255 }), "int:1 int:255 " },
		{ pool<int>({ -1 }), "int:-1 " },
		{ pool<real_t>({ 0.5f }), "float:0.5 " },
		{ pool<String>({ "s" }), "String:s " },
		{ pool<Vector2>({ Vector2(1, 2) }), "Vector2:(1, 2) " },
		{ pool<Vector3>({ Vector3(1, 2, 3) }), "Vector3:(1, 2, 3) " },
		{ pool<Color>({ Color(1, 0, 0, 1) }), "Color:1,0,0,1 " },
		{ PoolVector<Color>(), "" },
	};
	for (const Case &c : cases) {
		Loop loop = run(c.value);
		EXPECT_TRUE(loop.valid) << text(c.value);
		EXPECT_EQ(loop.str(), c.expected) << text(c.value);
	}
}

TEST_F(VariantIterTest, TypesThatCannotBeIterated) {
	for (const Variant &v : { Variant(), Variant(true), Variant(Color()), Variant(Transform()), Variant(Rect2()), Variant(Quat()),
	         Variant(Plane()), Variant(::AABB()), Variant(Basis()), Variant(Transform2D()), Variant(NodePath("a")), Variant(RID()) }) {
		Variant iter;
		bool valid = true;
		EXPECT_FALSE(v.iter_init(iter, valid)) << Variant::get_type_name(v.get_type()).utf8().get_data();
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_FALSE(v.iter_next(iter, valid));
		EXPECT_FALSE(valid);
		valid = true;
		EXPECT_EQ(v.iter_get(iter, valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
	}
}

TEST_F(VariantIterTest, ContainersAreReadAfreshOnEveryStep) {
	// A shared array that loses elements during the loop ends it early.
	Array arr = Variant(varray(1, 2, 3, 4));
	Variant value = arr;
	Variant iter;
	bool valid = false;
	ASSERT_TRUE(value.iter_init(iter, valid));
	ASSERT_TRUE(value.iter_next(iter, valid));
	arr.resize(2);
	EXPECT_FALSE(value.iter_next(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(iter), 1);

	// An index outside the array is reported as invalid.
	Variant stale = 5;
	EXPECT_EQ(value.iter_get(stale, valid).get_type(), Variant::NIL);
	EXPECT_FALSE(valid);
	Variant negative = -1;
	value.iter_get(negative, valid);
	EXPECT_FALSE(valid);
	Variant pool_value = pool<int>({ 1 });
	pool_value.iter_get(stale, valid);
	EXPECT_FALSE(valid);

	// A string index outside the string gives the empty string.
	EXPECT_EQ(text(Variant("ab").iter_get(stale, valid)), "");
	EXPECT_TRUE(valid);

	// A dictionary iterator that is no longer a key ends the loop.
	Dictionary d;
	d["a"] = 1;
	d["b"] = 2;
	Variant dv = d;
	ASSERT_TRUE(dv.iter_init(iter, valid));
	d.erase("a");
	EXPECT_FALSE(dv.iter_next(iter, valid));
	EXPECT_TRUE(valid);
}

class IterPlainObject : public Object {
	QNCLASS(IterPlainObject, Object);
};

TEST_F(VariantIterTest, DeletedNullAndMethodlessObjects) {
	Object *obj = memnew(IterPlainObject);
	Variant live = obj;
	{
		// Without "_iter_init" the call fails: no pass, no message.
		ErrorCapture errors;
		Variant iter = 7;
		bool valid = true;
		EXPECT_FALSE(live.iter_init(iter, valid));
		EXPECT_FALSE(valid);
		EXPECT_EQ(int(iter), 7);
		valid = true;
		EXPECT_EQ(live.iter_get(iter, valid).get_type(), Variant::NIL);
		EXPECT_FALSE(valid);
		EXPECT_EQ(errors.count(), 0u);
	}
	memdelete(obj);

	Variant null_object = (Object *)nullptr;
	struct Op {
		const char *function;
		const char *message;
	};
	const Op ops[] = {
		{ "iter_init", "Attempted iteration start on a deleted object." },
		{ "iter_next", "Attempted iteration check next on a deleted object." },
		{ "iter_get", "Attempted iteration get next on a deleted object." },
	};
	for (int i = 0; i < 3; i++) {
		for (const Variant *v : { &live, &null_object }) {
			ErrorCapture errors;
			Variant iter = 0;
			bool valid = true;
			bool more = true;
			if (i == 0) {
				more = v->iter_init(iter, valid);
			} else if (i == 1) {
				more = v->iter_next(iter, valid);
			} else {
				EXPECT_EQ(v->iter_get(iter, valid).get_type(), Variant::NIL);
				more = false;
			}
			EXPECT_FALSE(more);
			EXPECT_FALSE(valid);
			if (v == &null_object) {
				EXPECT_EQ(errors.count(), 0u) << ops[i].function;
				continue;
			}
			ASSERT_EQ(errors.count(), 1u) << ops[i].function;
			EXPECT_EQ(errors.last().error, ops[i].message);
			EXPECT_EQ(errors.last().function, ops[i].function);
			EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);
		}
	}
}

// A script that makes its object iterable: a range 0 .. limit - 1 whose
// loop variable is the counter times ten. The modes break the protocol.
class RangeScript : public ScriptInstance {
public:
	enum Mode {
		NORMAL,
		EMPTIES_STATE,   // "_iter_init" clears its argument array.
		RETURNS_NOTHING, // "_iter_init" returns NIL.
		GROWS_STATE,     // "_iter_next" appends to its argument array.
	};
	int limit = 3;
	Mode mode = NORMAL;
	std::vector<std::string> calls;

	virtual bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	virtual bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	virtual void get_property_list(List<PropertyInfo> *p_properties) const override {}
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override { return Variant::NIL; }
	virtual void get_method_list(List<MethodInfo> *p_list) const override {}
	virtual bool has_method(const StringName &p_method) const override { return false; }
	virtual void notification(int p_notification) override {}
	virtual RefPtr get_script() const override { return RefPtr(); }
	virtual ScriptLanguage *get_language() override { return nullptr; }

	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		const String name = p_method;
		calls.push_back(std::string(name.utf8().get_data()) + "(" + text(*p_args[0]) + ")");
		r_error.error = Variant::CallError::CALL_OK;
		if (name == "_iter_get") {
			return int(*p_args[0]) * 10;
		}
		if (name != "_iter_init" && name != "_iter_next") {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		Array state = *p_args[0];
		if (name == "_iter_init") {
			if (mode == EMPTIES_STATE) {
				state.clear();
				return true;
			}
			state[0] = 0;
			return mode == RETURNS_NOTHING ? Variant() : Variant(limit > 0);
		}
		if (mode == GROWS_STATE) {
			state.push_back(1);
		}
		state[0] = int(state[0]) + 1;
		return int(state[0]) < limit;
	}
};

TEST_F(VariantIterTest, ScriptsIterateThroughTheirThreeMethods) {
	Object *obj = memnew(IterPlainObject);
	RangeScript *script = memnew(RangeScript);
	obj->set_script_instance(script);
	Variant v = obj;

	Loop loop = run(v);
	EXPECT_TRUE(loop.valid);
	EXPECT_EQ(loop.str(), "int:0 int:10 int:20 ");
	// The state travels wrapped in a one-element array; "_iter_get" gets the
	// iterator itself.
	ASSERT_GE(script->calls.size(), 3u);
	EXPECT_EQ(script->calls[0], "_iter_init([Null])");
	EXPECT_EQ(script->calls[1], "_iter_get(0)");
	EXPECT_EQ(script->calls[2], "_iter_next([0])");

	script->limit = 0;
	loop = run(v);
	EXPECT_TRUE(loop.valid);
	EXPECT_EQ(loop.str(), "");

	// A method that returns nothing ends the loop, but the iterator is taken.
	script->limit = 3;
	script->mode = RangeScript::RETURNS_NOTHING;
	Variant iter = 5;
	bool valid = false;
	EXPECT_FALSE(v.iter_init(iter, valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(int(iter), 0);

	// A script that changes the shape of its state fails the protocol and
	// leaves the iterator alone.
	script->mode = RangeScript::EMPTIES_STATE;
	iter = 5;
	EXPECT_FALSE(v.iter_init(iter, valid));
	EXPECT_FALSE(valid);
	EXPECT_EQ(int(iter), 5);
	script->mode = RangeScript::GROWS_STATE;
	iter = 1;
	EXPECT_FALSE(v.iter_next(iter, valid));
	EXPECT_FALSE(valid);
	EXPECT_EQ(int(iter), 1);

	memdelete(obj);
}

} // namespace
