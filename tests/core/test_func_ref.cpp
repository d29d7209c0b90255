#include "core/func_ref.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Method references by object id and name. Classes here are prefixed "Fr".

namespace {

class FrTarget : public Object {
	QNCLASS(FrTarget, Object);

public:
	int calls = 0;
	int add(int p_a, int p_b) {
		calls++;
		return p_a + p_b;
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("add", "a", "b"), &FrTarget::add);
	}
};

class FuncRefTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		if (!CoreStringNames::get_singleton()) {
			CoreStringNames::create();
		}
		ClassDB::register_class<FuncRef>();
	}

	Ref<FuncRef> fr;
	FrTarget *target = nullptr;

	void SetUp() override {
		fr.instance();
		target = memnew(FrTarget);
	}
	void TearDown() override {
		if (target) {
			memdelete(target);
		}
	}

	Variant call_func(std::vector<Variant> p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return fr->call_func(ptrs.data(), int(ptrs.size()), r_error);
	}
};

Array args(int p_a, int p_b) {
	Array a;
	a.push_back(p_a);
	a.push_back(p_b);
	return a;
}

TEST_F(FuncRefTest, CallsTheMethodOfALiveTarget) {
	ErrorCapture errors;
	fr->set_instance(target);
	fr->set_function("add");
	EXPECT_TRUE(fr->is_valid());

	Variant::CallError ce;
	EXPECT_EQ(int(call_func({ 2, 3 }, ce)), 5);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(fr->call_funcv(args(4, 5))), 9);
	EXPECT_EQ(target->calls, 2);

	// The target's own checks fill the call error.
	call_func({ 2 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(FuncRefTest, NoTargetSet) {
	ErrorCapture errors;
	EXPECT_FALSE(fr->is_valid());
	Variant::CallError ce;
	EXPECT_EQ(call_func({ 1, 2 }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(fr->call_funcv(args(1, 2)).get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"id == 0\" is true. Returned: Variant()");
	EXPECT_EQ(errors.last().function, "call_funcv");
	EXPECT_EQ(errors.last().file, "core/func_ref.cpp");
}

TEST_F(FuncRefTest, FreedTargetMakesTheReferenceInvalid) {
	ErrorCapture errors;
	fr->set_instance(target);
	fr->set_function("add");
	memdelete(target);
	target = nullptr;

	EXPECT_FALSE(fr->is_valid());
	Variant::CallError ce;
	EXPECT_EQ(call_func({ 1, 2 }, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(errors.count(), 0u);

	EXPECT_EQ(fr->call_funcv(args(1, 2)).get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!obj\" is true. Returned: Variant()");
	EXPECT_EQ(errors.last().function, "call_funcv");
}

TEST_F(FuncRefTest, MissingMethod) {
	ErrorCapture errors;
	fr->set_instance(target);
	fr->set_function("subtract");
	EXPECT_FALSE(fr->is_valid());
	Variant::CallError ce;
	call_func({ 1, 2 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(errors.count(), 0u);

	// callv reports the failure itself.
	EXPECT_EQ(fr->call_funcv(args(1, 2)).get_type(), Variant::NIL);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().message.rfind("Error calling method from 'callv': 'FrTarget::subtract': Method not found.", 0), 0u) << errors.last().message;
}

TEST_F(FuncRefTest, NullInstanceKeepsThePreviousTarget) {
	ErrorCapture errors;
	fr->set_instance(target);
	fr->set_function("add");
	fr->set_instance(nullptr);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Parameter \"p_obj\" is null.");
	EXPECT_EQ(errors.last().function, "set_instance");
	EXPECT_TRUE(fr->is_valid());
	EXPECT_EQ(int(fr->call_funcv(args(1, 1))), 2);
}

TEST_F(FuncRefTest, ScriptFacingInterface) {
	ErrorCapture errors;
	EXPECT_EQ(String(ClassDB::get_parent_class("FuncRef")), String("Reference"));
	EXPECT_TRUE(ClassDB::can_instance("FuncRef"));

	// The property is the function name.
	fr->set("function", "add");
	EXPECT_EQ(String(fr->get_function()), String("add"));
	EXPECT_EQ(String(fr->get("function")), String("add"));

	fr->call("set_instance", Variant(target));
	EXPECT_TRUE(bool(fr->call("is_valid")));
	EXPECT_EQ(int(fr->call("call_func", 20, 22)), 42);
	EXPECT_EQ(int(fr->call("call_funcv", args(1, 2))), 3);

	// A category entry, then the registered property.
	List<PropertyInfo> props;
	fr->get_property_list(&props);
	const List<PropertyInfo>::Element *E = props.front();
	while (E && E->get().name != "FuncRef") {
		E = E->next();
	}
	ASSERT_TRUE(E);
	EXPECT_EQ(E->get().type, Variant::NIL);
	EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_CATEGORY));
	ASSERT_TRUE(E->next());
	EXPECT_EQ(E->next()->get().name, String("function"));
	EXPECT_EQ(E->next()->get().type, Variant::STRING);

	// "call_func" takes any arguments and returns any value.
	MethodBind *bind = ClassDB::get_method("FuncRef", "call_func");
	ASSERT_TRUE(bind);
	EXPECT_TRUE(bind->takes_varargs());
	EXPECT_TRUE(bind->get_return_info().usage & PROPERTY_USAGE_NIL_MEANS_ANY);
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace
