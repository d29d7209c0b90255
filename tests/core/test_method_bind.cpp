#include "core/method_bind.h"
#include "core/reference.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef Variant::CallError CE;

// The small classes whose real methods the tests bind.
class BindTarget : public Object {
	QNCLASS(BindTarget, Object);

public:
	enum Mode : int { // Bound: scripts pass any integer.
		MODE_A,
		MODE_B,
	};

	std::vector<std::string> log;
	int calls = 0;

	void touch() { calls++; }
	void touch_const() const { const_cast<BindTarget *>(this)->calls++; }
	int answer() { return 42; }
	String name_const() const { return "target"; }

	void set_pair(int p_a, const String &p_b) { log.push_back(std::to_string(p_a) + ":" + u8(p_b)); }
	void three(int p_a, int p_b, int p_c) { log.push_back(std::to_string(p_a) + "," + std::to_string(p_b) + "," + std::to_string(p_c)); }
	int add(int p_a, int p_b) const { return p_a + p_b; }
	double half(float p_value) { return p_value / 2.0; }
	bool negate(bool p_value) { return !p_value; }
	String describe(const Variant &p_any) { return Variant::get_type_name(p_any.get_type()); }
	String name_of(const StringName &p_name) { return p_name; }
	bool is_null_object(Object *p_object) { return p_object == nullptr; }
	Object *self() { return this; }
	int count_refs(const Ref<Reference> &p_ref) { return p_ref.is_valid() ? int(p_ref->reference_get_count()) : -1; }
	Ref<Reference> make_ref() {
		Ref<Reference> r;
		r.instance();
		return r;
	}
	int size_of(const Vector<Variant> &p_values) { return p_values.size(); }
	Error fail_with(Error p_error) { return p_error; }
	Mode flip(Mode p_mode) { return p_mode == MODE_A ? MODE_B : MODE_A; }
	int8_t minus_one_int8() { return -1; }
	uint32_t max_uint32() { return 0xFFFFFFFFu; }
	uint64_t big() { return 0x8000000000000001ull; }
	int64_t echo64(int64_t p_value) { return p_value; }

	int six(int p_1, int p_2, int p_3, int p_4, int p_5, int p_6) { return p_1 + p_2 + p_3 + p_4 + p_5 + p_6; }
	int thirteen(int p_1, int p_2, int p_3, int p_4, int p_5, int p_6, int p_7, int p_8, int p_9, int p_10, int p_11, int p_12, int p_13) {
		return p_1 + p_2 + p_3 + p_4 + p_5 + p_6 + p_7 + p_8 + p_9 + p_10 + p_11 + p_12 + p_13;
	}

	virtual String speak() const { return "base"; }

	// Takes the arguments whole; reports its own errors.
	Variant gather(const Variant **p_args, int p_arg_count, Variant::CallError &r_error) {
		if (p_arg_count < 1) {
			r_error.error = CE::CALL_ERROR_TOO_FEW_ARGUMENTS;
			r_error.argument = 1;
			return Variant();
		}
		String joined;
		for (int i = 0; i < p_arg_count; i++) {
			joined += String(*p_args[i]);
		}
		return joined;
	}
};

class BindTargetChild : public BindTarget {
	QNCLASS(BindTargetChild, BindTarget);

public:
	String speak() const override { return "child"; }
};

class Holder : public Reference {
	QNCLASS(Holder, Reference);
};

} // namespace

VARIANT_ENUM_CAST(BindTarget::Mode)

namespace {

class MethodBindTest : public ::testing::Test {
protected:
	std::vector<MethodBind *> binds;
	BindTarget *target = nullptr;

	void SetUp() override { target = memnew(BindTarget); }
	void TearDown() override {
		for (MethodBind *b : binds) {
			memdelete(b);
		}
		memdelete(target);
	}

	MethodBind *keep(MethodBind *p_bind) {
		binds.push_back(p_bind);
		return p_bind;
	}

	// Defaults as the class registry stores them: last argument first.
	static Vector<Variant> reversed(std::initializer_list<Variant> p_defaults) {
		Vector<Variant> v;
		for (const Variant &d : p_defaults) {
			v.insert(0, d);
		}
		return v;
	}

	static Variant call(MethodBind *p_bind, Object *p_object, std::initializer_list<Variant> p_args, CE &r_error) {
		std::vector<Variant> args(p_args);
		std::vector<const Variant *> ptrs;
		for (const Variant &a : args) {
			ptrs.push_back(&a);
		}
		return p_bind->call(p_object, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), r_error);
	}
};

TEST_F(MethodBindTest, ShapeOfEachFamilyMember) {
	struct Case {
		MethodBind *bind;
		int count;
		bool is_const;
		bool returns;
		std::vector<Variant::Type> types; // Return type first.
	};
	const Case cases[] = {
		{ keep(make_method_bind(&BindTarget::touch)), 0, false, false, { Variant::NIL } },
		{ keep(make_method_bind(&BindTarget::touch_const)), 0, true, false, { Variant::NIL } },
		{ keep(make_method_bind(&BindTarget::answer)), 0, false, true, { Variant::INT } },
		{ keep(make_method_bind(&BindTarget::name_const)), 0, true, true, { Variant::STRING } },
		{ keep(make_method_bind(&BindTarget::set_pair)), 2, false, false, { Variant::NIL, Variant::INT, Variant::STRING } },
		{ keep(make_method_bind(&BindTarget::add)), 2, true, true, { Variant::INT, Variant::INT, Variant::INT } },
		{ keep(make_method_bind(&BindTarget::describe)), 1, false, true, { Variant::STRING, Variant::NIL } },
		{ keep(make_method_bind(&BindTarget::is_null_object)), 1, false, true, { Variant::BOOL, Variant::OBJECT } },
		{ keep(make_method_bind(&BindTarget::count_refs)), 1, false, true, { Variant::INT, Variant::OBJECT } },
		{ keep(make_method_bind(&BindTarget::size_of)), 1, false, true, { Variant::INT, Variant::ARRAY } },
		{ keep(make_method_bind(&BindTarget::flip)), 1, false, true, { Variant::INT, Variant::INT } },
		{ keep(make_method_bind(&BindTarget::half)), 1, false, true, { Variant::REAL, Variant::REAL } },
		{ keep(make_method_bind(&BindTarget::thirteen)), 13, false, true, { Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT, Variant::INT } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(c.bind->instance_class_name()) + " bind with " + std::to_string(c.count) + " arguments");
		EXPECT_EQ(c.bind->get_argument_count(), c.count);
		EXPECT_EQ(c.bind->is_const(), c.is_const);
		EXPECT_EQ(c.bind->has_return(), c.returns);
		EXPECT_FALSE(c.bind->takes_varargs());
		EXPECT_EQ(c.bind->get_hint_flags(), uint32_t(METHOD_FLAGS_DEFAULT));
		EXPECT_EQ(c.bind->get_default_argument_count(), 0);
		EXPECT_EQ(u8(c.bind->instance_class_name()), "BindTarget");
		EXPECT_EQ(c.bind->get_argument_type(-1), c.types[0]);
		for (int i = 0; i < c.count; i++) {
			EXPECT_EQ(c.bind->get_argument_type(i), c.types[i + 1]) << "argument " << i;
			EXPECT_EQ(c.bind->argument_type_at(i), c.types[i + 1]);
		}
		// Outside the declared arguments the table answers are neutral.
		EXPECT_EQ(c.bind->argument_type_at(c.count), Variant::NIL);
		EXPECT_EQ(c.bind->argument_type_at(-2), Variant::NIL);
		EXPECT_EQ(c.bind->argument_info_at(c.count).usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		EXPECT_EQ(c.bind->argument_metadata_at(c.count), META_NONE);
	}

	// The family members carry the names of their shape.
	static_assert(std::is_same<MethodBindClass<2, true, true>::type<int, int, int>, MethodBind2RC<int, int, int>>::value, "");
	static_assert(std::is_same<MethodBindClass<0, false, false>::type<void>, MethodBind0>::value, "");
	typedef MethodBind2<int, const String &> SetPairBind;
	typedef MethodBind2RC<int, int, int> AddBind;
	typedef MethodBind13R<int, int, int, int, int, int, int, int, int, int, int, int, int, int> ThirteenBind;
	EXPECT_NE(dynamic_cast<SetPairBind *>(cases[4].bind), nullptr);
	EXPECT_NE(dynamic_cast<AddBind *>(cases[5].bind), nullptr);
	EXPECT_NE(dynamic_cast<MethodBind0RC<String> *>(cases[3].bind), nullptr);
	EXPECT_NE(dynamic_cast<MethodBind0 *>(cases[0].bind), nullptr);
	EXPECT_NE(dynamic_cast<ThirteenBind *>(cases[12].bind), nullptr);

	// Each bind takes the next id.
	MethodBind *a = keep(make_method_bind(&BindTarget::touch));
	MethodBind *b = keep(make_method_bind(&BindTarget::touch));
	EXPECT_EQ(b->get_method_id(), a->get_method_id() + 1);
}

TEST_F(MethodBindTest, CallsTheMethodWithConvertedArgumentsAndResult) {
	CE err;
	MethodBind *add = keep(make_method_bind(&BindTarget::add));
	Variant r = call(add, target, { 2, 40 }, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
	EXPECT_EQ(r.get_type(), Variant::INT);
	EXPECT_EQ(int(r), 42);

	// A REAL passes the strict check for INT and is cut toward zero; a BOOL
	// counts as 0 or 1.
	r = call(add, target, { 2.9, true }, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
	EXPECT_EQ(int(r), 3);

	MethodBind *touch = keep(make_method_bind(&BindTarget::touch));
	r = call(touch, target, {}, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
	EXPECT_EQ(r.get_type(), Variant::NIL);
	EXPECT_EQ(target->calls, 1);

	MethodBind *touch_const = keep(make_method_bind(&BindTarget::touch_const));
	call(touch_const, target, {}, err);
	EXPECT_EQ(target->calls, 2);

	MethodBind *half = keep(make_method_bind(&BindTarget::half));
	r = call(half, target, { 3 }, err);
	EXPECT_EQ(r.get_type(), Variant::REAL);
	EXPECT_DOUBLE_EQ(double(r), 1.5);

	MethodBind *negate = keep(make_method_bind(&BindTarget::negate));
	r = call(negate, target, { false }, err);
	EXPECT_EQ(r.get_type(), Variant::BOOL);
	EXPECT_TRUE(bool(r));

	MethodBind *name_of = keep(make_method_bind(&BindTarget::name_of));
	r = call(name_of, target, { "abc" }, err);
	EXPECT_EQ(u8(r), "abc");

	// Enumerations travel as integers both ways.
	MethodBind *flip = keep(make_method_bind(&BindTarget::flip));
	r = call(flip, target, { int(BindTarget::MODE_A) }, err);
	EXPECT_EQ(r.get_type(), Variant::INT);
	EXPECT_EQ(int(r), int(BindTarget::MODE_B));
	MethodBind *fail_with = keep(make_method_bind(&BindTarget::fail_with));
	r = call(fail_with, target, { 99 }, err); // No range test.
	EXPECT_EQ(int(r), 99);

	MethodBind *big = keep(make_method_bind(&BindTarget::big));
	r = call(big, target, {}, err);
	EXPECT_EQ(uint64_t(r), 0x8000000000000001ull);

	MethodBind *thirteen = keep(make_method_bind(&BindTarget::thirteen));
	r = call(thirteen, target, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
	EXPECT_EQ(int(r), 91);
}

TEST_F(MethodBindTest, VariantObjectAndContainerParameters) {
	CE err;
	// A Variant parameter accepts every type and sees it unchanged.
	MethodBind *describe = keep(make_method_bind(&BindTarget::describe));
	const std::vector<std::pair<Variant, std::string>> values = {
		{ Variant(), "Nil" }, { Variant(7), "int" }, { Variant("x"), "String" }, { Variant(Vector2(1, 2)), "Vector2" }
	};
	for (const auto &v : values) {
		Variant r = call(describe, target, { v.first }, err);
		EXPECT_EQ(err.error, CE::CALL_OK);
		EXPECT_EQ(u8(r), v.second);
	}

	// An OBJECT parameter takes NIL as a null object.
	MethodBind *is_null = keep(make_method_bind(&BindTarget::is_null_object));
	EXPECT_TRUE(bool(call(is_null, target, { Variant() }, err)));
	EXPECT_EQ(err.error, CE::CALL_OK);
	EXPECT_FALSE(bool(call(is_null, target, { Variant(target) }, err)));

	MethodBind *self = keep(make_method_bind(&BindTarget::self));
	Variant r = call(self, target, {}, err);
	EXPECT_EQ(r.get_type(), Variant::OBJECT);
	EXPECT_EQ(r.operator Object *(), target);

	// A counted handle is built from the value's reference and dropped after
	// the call.
	Ref<Holder> holder;
	holder.instance();
	MethodBind *count_refs = keep(make_method_bind(&BindTarget::count_refs));
	{
		Variant held = RefPtr(holder);
		const Variant *args[] = { &held };
		// holder, held, and the parameter's own count during the call
		EXPECT_EQ(int(count_refs->call(target, args, 1, err)), 3);
	}
	EXPECT_EQ(holder->reference_get_count(), 1u);

	MethodBind *make_ref = keep(make_method_bind(&BindTarget::make_ref));
	r = call(make_ref, target, {}, err);
	EXPECT_EQ(r.get_type(), Variant::OBJECT);
	RefPtr back = r;
	EXPECT_FALSE(back.is_null());
	EXPECT_EQ(back.ptr()->reference_get_count(), 2u); // r and back

	MethodBind *size_of = keep(make_method_bind(&BindTarget::size_of));
	Array arr;
	arr.push_back(1);
	arr.push_back("two");
	EXPECT_EQ(int(call(size_of, target, { arr }, err)), 2);
}

TEST_F(MethodBindTest, DefaultArgumentsFillMissingTrailingArguments) {
	CE err;
	MethodBind *set_pair = keep(make_method_bind(&BindTarget::set_pair));
	set_pair->set_default_arguments(reversed({ "x" }));
	EXPECT_EQ(set_pair->get_default_argument_count(), 1);

	call(set_pair, target, { 5 }, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
	call(set_pair, target, { 6, "given" }, err);
	EXPECT_EQ(target->log, (std::vector<std::string>{ "5:x", "6:given" }));

	struct Case {
		int arg_count;
		CE::Error error;
		int argument;
	};
	const Case failures[] = {
		{ 0, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1 },
		{ 3, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 2 },
	};
	for (const Case &c : failures) {
		std::vector<Variant> args(c.arg_count, Variant(1));
		std::vector<const Variant *> ptrs;
		for (const Variant &a : args) {
			ptrs.push_back(&a);
		}
		Variant r = set_pair->call(target, ptrs.data(), c.arg_count, err);
		EXPECT_EQ(err.error, c.error) << c.arg_count << " arguments";
		EXPECT_EQ(err.argument, c.argument);
		EXPECT_EQ(r.get_type(), Variant::NIL);
	}
	EXPECT_EQ(target->log.size(), 2u); // The method was not called again.

	// Defaults of the last two of three arguments, stored last first.
	MethodBind *three = keep(make_method_bind(&BindTarget::three));
	three->set_default_arguments(reversed({ 20, 30 }));
	EXPECT_EQ(int(three->get_default_arguments()[0]), 30);
	EXPECT_EQ(int(three->get_default_arguments()[1]), 20);
	EXPECT_EQ(int(three->get_default_argument(2)), 30);
	EXPECT_EQ(int(three->get_default_argument(1)), 20);
	EXPECT_EQ(three->get_default_argument(0).get_type(), Variant::NIL);
	EXPECT_FALSE(three->has_default_argument(0));
	EXPECT_TRUE(three->has_default_argument(1));

	target->log.clear();
	call(three, target, { 1 }, err);
	call(three, target, { 1, 2 }, err);
	call(three, target, { 1, 2, 3 }, err);
	EXPECT_EQ(target->log, (std::vector<std::string>{ "1,20,30", "1,2,30", "1,2,3" }));
	call(three, target, {}, err);
	EXPECT_EQ(err.error, CE::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);
}

TEST_F(MethodBindTest, WrongArgumentTypesReportTheFirstFailure) {
	CE err;
	MethodBind *three = keep(make_method_bind(&BindTarget::three));
	target->log.clear();

	// STRING is not strictly convertible to INT; only the first bad
	// argument is reported and nothing is called.
	Variant r = call(three, target, { 1, "two", Vector2() }, err);
	EXPECT_EQ(err.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(err.expected, Variant::INT);
	EXPECT_EQ(r.get_type(), Variant::NIL);
	EXPECT_TRUE(target->log.empty());

	MethodBind *set_pair = keep(make_method_bind(&BindTarget::set_pair));
	call(set_pair, target, { 1, 2 }, err); // INT for a String parameter
	EXPECT_EQ(err.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(err.expected, Variant::STRING);

	MethodBind *is_null = keep(make_method_bind(&BindTarget::is_null_object));
	call(is_null, target, { 5 }, err);
	EXPECT_EQ(err.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 0);
	EXPECT_EQ(err.expected, Variant::OBJECT);

	// A new call starts from CALL_OK.
	call(is_null, target, { Variant() }, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
}

TEST_F(MethodBindTest, NullObjectPrintsALineAndReportsIt) {
	struct Case {
		MethodBind *bind;
		const char *file;
	};
	const Case cases[] = {
		{ keep(make_method_bind(&BindTarget::add)), "./core/method_bind.gen.h" },
		{ keep(make_method_bind(&BindTarget::six)), "./core/method_bind_ext.gen.h" },
		{ keep(make_method_bind(&BindTarget::thirteen)), "./core/method_bind_ext.gen.h" },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		CE err;
		err.error = CE::CALL_ERROR_INVALID_METHOD;
		Variant r = call(c.bind, nullptr, { 1, 2 }, err);
		EXPECT_EQ(err.error, CE::CALL_ERROR_INSTANCE_IS_NULL);
		EXPECT_EQ(r.get_type(), Variant::NIL);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!instance\" is true. Returned: Variant()");
		EXPECT_EQ(errors.last().function, "call");
		EXPECT_EQ(errors.last().file, c.file);
	}
}

TEST_F(MethodBindTest, VirtualMethodsDispatchOnTheObject) {
	CE err;
	MethodBind *speak = keep(make_method_bind(&BindTarget::speak));
	BindTargetChild *child = memnew(BindTargetChild);
	EXPECT_EQ(u8(call(speak, target, {}, err)), "base");
	EXPECT_EQ(u8(call(speak, child, {}, err)), "child");
	String out;
	speak->ptrcall(child, nullptr, &out);
	EXPECT_EQ(u8(out), "child");
	memdelete(child);
}

TEST_F(MethodBindTest, ArgumentInfoNamesAndIndexErrors) {
	MethodBind *set_pair = keep(make_method_bind(&BindTarget::set_pair));

	PropertyInfo a0 = set_pair->get_argument_info(0);
	EXPECT_EQ(u8(a0.name), "arg0");
	EXPECT_EQ(a0.type, Variant::INT);
	EXPECT_EQ(u8(set_pair->get_argument_info(1).name), "arg1");

	// Names may cover fewer arguments than the method has.
	Vector<StringName> names;
	names.push_back("count");
	set_pair->set_argument_names(names);
	EXPECT_EQ(u8(set_pair->get_argument_info(0).name), "count");
	EXPECT_EQ(u8(set_pair->get_argument_info(1).name), "arg1");
	EXPECT_EQ(set_pair->get_argument_names().size(), 1);

	PropertyInfo ret = set_pair->get_return_info();
	EXPECT_EQ(ret.type, Variant::NIL);
	EXPECT_EQ(ret.usage, uint32_t(PROPERTY_USAGE_DEFAULT));

	{
		ErrorCapture errors;
		PropertyInfo bad = set_pair->get_argument_info(2);
		EXPECT_EQ(bad.type, Variant::NIL);
		EXPECT_EQ(u8(bad.name), "");
		EXPECT_EQ(bad.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Index p_argument = 2 is out of bounds (get_argument_count() = 2).");
		EXPECT_EQ(errors.last().function, "get_argument_info");
		EXPECT_EQ(errors.last().file, "core/method_bind.cpp");
	}
	{
		ErrorCapture errors;
		set_pair->get_argument_info(-1);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Index p_argument = -1 is out of bounds (get_argument_count() = 2).");
	}
	{
		// The type table has argument_count + 1 entries: neither an index
		// below -1 nor argument_count itself reads it.
		ErrorCapture errors;
		EXPECT_EQ(set_pair->get_argument_type(-2), Variant::NIL);
		EXPECT_EQ(set_pair->get_argument_type(3), Variant::NIL);
		EXPECT_EQ(set_pair->get_argument_type(2), Variant::NIL);
		ASSERT_EQ(errors.count(), 3u);
		EXPECT_EQ(errors.records[0].error, "Condition \"p_argument < -1 || p_argument > argument_count\" is true. Returned: Variant::NIL");
		EXPECT_EQ(errors.records[0].function, "get_argument_type");
		EXPECT_EQ(errors.records[0].file, "./core/method_bind.h");
		EXPECT_EQ(errors.records[1].error, errors.records[0].error);
		EXPECT_EQ(errors.records[2].error, "Condition \"p_argument == argument_count\" is true. Returned: Variant::NIL");
	}
}

TEST_F(MethodBindTest, ArgumentDescriptorsAndMetadata) {
	struct Case {
		const char *what;
		PropertyInfo info;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
		const char *class_name;
		uint32_t usage;
	};
	const Case cases[] = {
		{ "bool", property_info_of<bool>(), Variant::BOOL, PROPERTY_HINT_NONE, "", "", 7 },
		{ "int8", property_info_of<int8_t>(), Variant::INT, PROPERTY_HINT_NONE, "", "", 7 },
		{ "uint64", property_info_of<uint64_t>(), Variant::INT, PROPERTY_HINT_NONE, "", "", 7 },
		{ "float", property_info_of<float>(), Variant::REAL, PROPERTY_HINT_NONE, "", "", 7 },
		{ "const String &", property_info_of<const String &>(), Variant::STRING, PROPERTY_HINT_NONE, "", "", 7 },
		{ "StringName", property_info_of<StringName>(), Variant::STRING, PROPERTY_HINT_NONE, "", "", 7 },
		{ "NodePath", property_info_of<NodePath>(), Variant::NODE_PATH, PROPERTY_HINT_NONE, "", "", 7 },
		{ "Vector<Variant>", property_info_of<const Vector<Variant> &>(), Variant::ARRAY, PROPERTY_HINT_NONE, "", "", 7 },
		{ "Vector<uint8_t>", property_info_of<Vector<uint8_t>>(), Variant::POOL_BYTE_ARRAY, PROPERTY_HINT_NONE, "", "", 7 },
		{ "PoolVector<Color>", property_info_of<PoolColorArray>(), Variant::POOL_COLOR_ARRAY, PROPERTY_HINT_NONE, "", "", 7 },
		{ "PoolVector<String>", property_info_of<PoolVector<String>>(), Variant::POOL_STRING_ARRAY, PROPERTY_HINT_NONE, "", "", 7 },
		{ "Variant", property_info_of<const Variant &>(), Variant::NIL, PROPERTY_HINT_NONE, "", "", 0x80007 },
		{ "Object *", property_info_of<Object *>(), Variant::OBJECT, PROPERTY_HINT_NONE, "", "Object", 7 },
		{ "BindTargetChild *", property_info_of<BindTargetChild *>(), Variant::OBJECT, PROPERTY_HINT_NONE, "", "BindTargetChild", 7 },
		{ "Ref<Holder>", property_info_of<const Ref<Holder> &>(), Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Holder", "Holder", 7 },
		{ "RefPtr", property_info_of<RefPtr>(), Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Reference", "Reference", 7 },
		{ "Error", property_info_of<Error>(), Variant::INT, PROPERTY_HINT_NONE, "", "Error", 262151 },
		{ "BindTarget::Mode", property_info_of<BindTarget::Mode>(), Variant::INT, PROPERTY_HINT_NONE, "", "BindTarget.Mode", 262151 },
		{ "Variant::Type", property_info_of<Variant::Type>(), Variant::INT, PROPERTY_HINT_NONE, "", "Variant.Type", 262151 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.info.type, c.type);
		EXPECT_EQ(u8(c.info.name), "");
		EXPECT_EQ(c.info.hint, c.hint);
		EXPECT_EQ(u8(c.info.hint_string), c.hint_string);
		EXPECT_EQ(u8(c.info.class_name), c.class_name);
		EXPECT_EQ(c.info.usage, c.usage);
	}

	const std::pair<ArgumentMetadata, ArgumentMetadata> metas[] = {
		{ GetTypeInfoOf<int8_t>::METADATA, META_INT8 },
		{ GetTypeInfoOf<int16_t>::METADATA, META_INT16 },
		{ GetTypeInfoOf<const int &>::METADATA, META_INT32 },
		{ GetTypeInfoOf<int64_t>::METADATA, META_INT64 },
		{ GetTypeInfoOf<long long>::METADATA, META_INT64 },
		{ GetTypeInfoOf<uint8_t>::METADATA, META_UINT8 },
		{ GetTypeInfoOf<uint16_t>::METADATA, META_UINT16 },
		{ GetTypeInfoOf<unsigned int>::METADATA, META_UINT32 },
		{ GetTypeInfoOf<ObjectID>::METADATA, META_UINT64 },
		{ GetTypeInfoOf<unsigned long long>::METADATA, META_UINT64 },
		{ GetTypeInfoOf<const float &>::METADATA, META_FLOAT },
		{ GetTypeInfoOf<double>::METADATA, META_DOUBLE },
		{ GetTypeInfoOf<bool>::METADATA, META_NONE },
		{ GetTypeInfoOf<Error>::METADATA, META_NONE },
		{ GetTypeInfoOf<String>::METADATA, META_NONE },
	};
	for (size_t i = 0; i < sizeof(metas) / sizeof(metas[0]); i++) {
		EXPECT_EQ(metas[i].first, metas[i].second) << "row " << i;
	}

	// A bind answers from the same tables, result at -1.
	MethodBind *fail_with = keep(make_method_bind(&BindTarget::fail_with));
	PropertyInfo ret = fail_with->get_return_info();
	EXPECT_EQ(ret.type, Variant::INT);
	EXPECT_EQ(u8(ret.class_name), "Error");
	EXPECT_EQ(ret.usage, 262151u);
	EXPECT_EQ(fail_with->argument_metadata_at(-1), META_NONE);
	MethodBind *half = keep(make_method_bind(&BindTarget::half));
	EXPECT_EQ(half->argument_metadata_at(-1), META_DOUBLE);
	EXPECT_EQ(half->argument_metadata_at(0), META_FLOAT);
	MethodBind *touch = keep(make_method_bind(&BindTarget::touch));
	EXPECT_EQ(touch->argument_metadata_at(-1), META_NONE);
	EXPECT_EQ(touch->get_return_info().type, Variant::NIL);
}

TEST_F(MethodBindTest, PtrcallUsesTheRawForms) {
	// Integers: 64-bit slots, results sign- or zero-extended.
	{
		MethodBind *add = keep(make_method_bind(&BindTarget::add));
		int64_t a = -5, b = 2;
		const void *args[] = { &a, &b };
		int64_t out = 0;
		add->ptrcall(target, args, &out);
		EXPECT_EQ(out, -3);
		EXPECT_EQ(uint64_t(out), 0xFFFFFFFFFFFFFFFDull);

		MethodBind *m1 = keep(make_method_bind(&BindTarget::minus_one_int8));
		out = 0;
		m1->ptrcall(target, nullptr, &out);
		EXPECT_EQ(out, -1);

		MethodBind *mx = keep(make_method_bind(&BindTarget::max_uint32));
		out = -1;
		mx->ptrcall(target, nullptr, &out);
		EXPECT_EQ(out, int64_t(0xFFFFFFFF));

		MethodBind *echo = keep(make_method_bind(&BindTarget::echo64));
		int64_t v = INT64_MIN;
		const void *eargs[] = { &v };
		echo->ptrcall(target, eargs, &out);
		EXPECT_EQ(out, INT64_MIN);
	}
	// bool: exactly one byte.
	{
		MethodBind *negate = keep(make_method_bind(&BindTarget::negate));
		uint8_t in = 0;
		const void *args[] = { &in };
		uint8_t out[8];
		memset(out, 0xAB, sizeof(out));
		negate->ptrcall(target, args, out);
		EXPECT_EQ(out[0], 1);
		for (int i = 1; i < 8; i++) {
			EXPECT_EQ(out[i], 0xAB) << "byte " << i;
		}
	}
	// Reals: doubles, narrowed for float parameters.
	{
		MethodBind *half = keep(make_method_bind(&BindTarget::half));
		double in = 0.1;
		const void *args[] = { &in };
		double out = 0;
		half->ptrcall(target, args, &out);
		EXPECT_EQ(out, double(0.1f) / 2.0);
	}
	// Enumerations: 32-bit integers.
	{
		MethodBind *flip = keep(make_method_bind(&BindTarget::flip));
		int32_t in = BindTarget::MODE_B;
		const void *args[] = { &in };
		int32_t out[2] = { -1, 0x5A5A5A5A };
		flip->ptrcall(target, args, out);
		EXPECT_EQ(out[0], int32_t(BindTarget::MODE_A));
		EXPECT_EQ(out[1], 0x5A5A5A5A);
	}
	// Values by their own representation.
	{
		MethodBind *set_pair = keep(make_method_bind(&BindTarget::set_pair));
		int64_t a = 9;
		String b = "raw";
		const void *args[] = { &a, &b };
		set_pair->ptrcall(target, args, nullptr);
		ASSERT_EQ(target->log.size(), 1u);
		EXPECT_EQ(target->log[0], "9:raw");

		MethodBind *describe = keep(make_method_bind(&BindTarget::describe));
		Variant v = Vector3();
		const void *dargs[] = { &v };
		String out;
		describe->ptrcall(target, dargs, &out);
		EXPECT_EQ(u8(out), "Vector3");
	}
	// Objects: the argument pointer is the object itself.
	{
		MethodBind *is_null = keep(make_method_bind(&BindTarget::is_null_object));
		const void *args[] = { target };
		bool out = true;
		is_null->ptrcall(target, args, &out);
		EXPECT_FALSE(out);
		const void *nargs[] = { nullptr };
		is_null->ptrcall(target, nargs, &out);
		EXPECT_TRUE(out);

		MethodBind *self = keep(make_method_bind(&BindTarget::self));
		Object *obj = nullptr;
		self->ptrcall(target, nullptr, &obj);
		EXPECT_EQ(obj, target);
	}
	// Counted handles: the object pointer in, a Ref<Reference> out; the
	// temporary count is given back after the call.
	{
		Ref<Holder> holder;
		holder.instance();
		MethodBind *count_refs = keep(make_method_bind(&BindTarget::count_refs));
		const void *args[] = { holder.ptr() };
		int64_t out = 0;
		count_refs->ptrcall(target, args, &out);
		EXPECT_EQ(out, 2);
		EXPECT_EQ(holder->reference_get_count(), 1u);

		MethodBind *make_ref = keep(make_method_bind(&BindTarget::make_ref));
		Ref<Reference> made;
		make_ref->ptrcall(target, nullptr, &made);
		ASSERT_TRUE(made.is_valid());
		EXPECT_EQ(made->reference_get_count(), 1u);
	}
	// Vector<Variant> travels as an Array.
	{
		MethodBind *size_of = keep(make_method_bind(&BindTarget::size_of));
		Array arr;
		arr.push_back(1);
		arr.push_back(2);
		arr.push_back(3);
		const void *args[] = { &arr };
		int64_t out = 0;
		size_of->ptrcall(target, args, &out);
		EXPECT_EQ(out, 3);
	}
}

TEST_F(MethodBindTest, VarargBind) {
	MethodInfo info(Variant::STRING, "gather", PropertyInfo(Variant::STRING, "first"));
	MethodBind *bind = keep(make_vararg_method_bind(&BindTarget::gather, info, true));

	EXPECT_TRUE(bind->takes_varargs());
	EXPECT_TRUE(bind->has_return());
	EXPECT_FALSE(bind->is_const());
	EXPECT_EQ(u8(bind->instance_class_name()), "BindTarget");
	EXPECT_EQ(bind->get_argument_count(), 1);
	EXPECT_EQ(bind->get_argument_type(-1), Variant::STRING);
	EXPECT_EQ(bind->get_argument_type(0), Variant::STRING);
	ASSERT_EQ(bind->get_argument_names().size(), 1);
	EXPECT_EQ(u8(bind->get_argument_names()[0]), "first");
	EXPECT_EQ(bind->argument_metadata_at(0), META_NONE);

	// The return description gains NIL-means-any when asked for.
	EXPECT_EQ(bind->get_return_info().usage, 0x80007u);
	PropertyInfo first = bind->get_argument_info(0);
	EXPECT_EQ(u8(first.name), "first");
	EXPECT_EQ(first.usage, 7u);

	// Beyond the described arguments: NIL, "arg_" + index, usage 0x80007.
	PropertyInfo extra = bind->argument_info_at(5);
	EXPECT_EQ(extra.type, Variant::NIL);
	EXPECT_EQ(u8(extra.name), "arg_5");
	EXPECT_EQ(extra.usage, 0x80007u);
	EXPECT_EQ(bind->argument_type_at(5), Variant::NIL);

	// The call goes through untouched, with any number of arguments.
	CE err;
	Variant r = call(bind, target, { "a", 1, "b", 2.5 }, err);
	EXPECT_EQ(err.error, CE::CALL_OK);
	EXPECT_EQ(u8(r), "a1b2.5");
	r = call(bind, target, {}, err);
	EXPECT_EQ(err.error, CE::CALL_ERROR_TOO_FEW_ARGUMENTS); // the method's own report
	EXPECT_EQ(err.argument, 1);

	{
		ErrorCapture errors;
		String out = "untouched";
		bind->ptrcall(target, nullptr, &out);
		EXPECT_EQ(u8(out), "untouched");
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Method failed.");
		EXPECT_EQ(errors.last().function, "ptrcall");
		EXPECT_EQ(errors.last().file, "./core/method_bind.h");
	}
	{
		// A null object is refused instead of crashing in the member call.
		ErrorCapture errors;
		err.error = CE::CALL_ERROR_INVALID_METHOD;
		r = call(bind, nullptr, { "a" }, err);
		EXPECT_EQ(err.error, CE::CALL_ERROR_INSTANCE_IS_NULL);
		EXPECT_EQ(r.get_type(), Variant::NIL);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!instance\" is true. Returned: Variant()");
	}

	// Without the switch the return description keeps its usage; without
	// described arguments there are no argument names.
	MethodBind *plain = keep(make_vararg_method_bind(&BindTarget::gather, MethodInfo("gather"), false));
	EXPECT_EQ(plain->get_return_info().usage, 7u);
	EXPECT_EQ(plain->get_argument_count(), 0);
	EXPECT_EQ(plain->get_argument_names().size(), 0);
	EXPECT_EQ(u8(plain->argument_info_at(0).name), "arg_0");
}

TEST_F(MethodBindTest, MethodDefinitions) {
	MethodDefinition none = D_METHOD("is_valid");
	EXPECT_EQ(u8(none.name), "is_valid");
	EXPECT_EQ(none.argument_names.size(), 0);

	MethodDefinition one = D_METHOD("set_instance", "instance");
	EXPECT_EQ(u8(one.name), "set_instance");
	ASSERT_EQ(one.argument_names.size(), 1);
	EXPECT_EQ(u8(one.argument_names[0]), "instance");

	MethodDefinition many = D_METHOD("m", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m");
	ASSERT_EQ(many.argument_names.size(), 13);
	EXPECT_EQ(u8(many.argument_names[0]), "a");
	EXPECT_EQ(u8(many.argument_names[12]), "m");
	// Interned: the same record as any other name of that text.
	EXPECT_EQ(many.argument_names[1], StringName("b"));
}

} // namespace
