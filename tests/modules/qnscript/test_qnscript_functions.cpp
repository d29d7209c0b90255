#include "core/color.h"
#include "core/func_ref.h"
#include "core/reference.h"
#include "modules/qnscript/qnscript_functions.h"
#include "tests/modules/qnscript/qnscript_test_utils.h"

#include <cmath>

using namespace qnscript_test;
typedef QNScriptFunctions QF;
typedef Variant::CallError CE;

namespace {

struct Outcome {
	Variant ret;
	CE err;
};

Outcome qcall(QF::Function p_func, std::initializer_list<Variant> p_args) {
	std::vector<Variant> args(p_args);
	std::vector<const Variant *> ptrs;
	for (const Variant &a : args) {
		ptrs.push_back(&a);
	}
	Outcome o;
	o.err.error = CE::CALL_ERROR_INSTANCE_IS_NULL; // Must be reset by the call.
	o.err.argument = -7;
	o.err.expected = Variant::NIL;
	o.ret = "untouched";
	QF::call(p_func, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), o.ret, o.err);
	return o;
}

const double NaN = std::nan("");

} // namespace

TEST(QNScriptFunctionTable, NamesInfoAndDeterminism) {
	EXPECT_STREQ(QF::get_func_name(QF::DEEP_EQUAL), "deep_equal");
	EXPECT_EQ(int(QF::FUNC_MAX), 91);
	{
		ErrorCapture cap;
		MethodInfo bad = QF::get_info(QF::FUNC_MAX);
		EXPECT_EQ(u8(bad.name), "");
		EXPECT_EQ(bad.return_info.usage, 524295u);
		EXPECT_EQ(bad.flags, uint32_t(METHOD_FLAG_NORMAL));
		ASSERT_EQ(cap.records.size(), 1u);
		EXPECT_EQ(cap.records[0].error, "Method failed. Returning: mi");
		EXPECT_EQ(cap.records[0].message, "Trying to get info of invalid builtin method.");
		QF::get_info(QF::Function(-1));
		EXPECT_EQ(cap.records.size(), 2u);
	}
	MethodInfo lerp = QF::get_info(QF::MATH_LERP);
	EXPECT_EQ(u8(lerp.name), "lerp");
	ASSERT_EQ(lerp.arguments.size(), 3);
	EXPECT_EQ(u8(lerp.arguments[0].name), "from");
	EXPECT_EQ(lerp.arguments[0].type, Variant::NIL);
	EXPECT_EQ(lerp.arguments[0].usage, 7u);
	EXPECT_EQ(u8(lerp.arguments[2].name), "weight");
	EXPECT_EQ(lerp.arguments[2].type, Variant::REAL);
	EXPECT_EQ(lerp.return_info.type, Variant::NIL);
	EXPECT_EQ(lerp.return_info.usage, 524295u);

	MethodInfo c8 = QF::get_info(QF::COLOR8);
	ASSERT_EQ(c8.arguments.size(), 4);
	EXPECT_EQ(u8(c8.arguments[3].name), "a8");
	EXPECT_EQ(c8.arguments[3].type, Variant::INT);
	ASSERT_EQ(c8.default_arguments.size(), 1);
	EXPECT_EQ(c8.default_arguments[0].get_type(), Variant::INT);
	EXPECT_EQ(int(c8.default_arguments[0]), 255);
	EXPECT_EQ(c8.return_info.type, Variant::COLOR);
	MethodInfo cn = QF::get_info(QF::COLORN);
	ASSERT_EQ(cn.default_arguments.size(), 1);
	EXPECT_EQ(cn.default_arguments[0].get_type(), Variant::REAL);
	for (QF::Function f : { QF::VAR_TO_BYTES, QF::BYTES_TO_VAR }) {
		MethodInfo mi = QF::get_info(f);
		ASSERT_EQ(mi.default_arguments.size(), 1);
		EXPECT_EQ(mi.default_arguments[0].get_type(), Variant::BOOL);
		EXPECT_EQ(mi.arguments[1].type, Variant::BOOL);
	}
	MethodInfo conv = QF::get_info(QF::TYPE_CONVERT);
	EXPECT_EQ(conv.arguments[0].usage, 524295u);
	EXPECT_EQ(conv.arguments[1].type, Variant::INT);

	int varargs = 0;
	for (int i = 0; i < QF::FUNC_MAX; i++) {
		MethodInfo mi = QF::get_info(QF::Function(i));
		EXPECT_EQ(u8(mi.name), QF::get_func_name(QF::Function(i)));
		if (mi.flags & METHOD_FLAG_VARARG) {
			varargs++;
			EXPECT_EQ(mi.arguments.size(), 0);
		}
	}
	EXPECT_EQ(varargs, 8);
	EXPECT_EQ(QF::get_info(QF::TEXT_PRINT).flags, uint32_t(METHOD_FLAG_NORMAL | METHOD_FLAG_VARARG));
	EXPECT_EQ(QF::get_info(QF::MATH_RANDOMIZE).flags, uint32_t(METHOD_FLAG_NORMAL));
	EXPECT_EQ(QF::get_info(QF::MATH_RANDOMIZE).arguments.size(), 0);

	const std::pair<QF::Function, const char *> classes[] = {
		{ QF::OBJ_WEAKREF, "WeakRef" }, { QF::FUNC_FUNCREF, "FuncRef" }, { QF::RESOURCE_LOAD, "Resource" }, { QF::DICT2INST, "" }, { QF::INSTANCE_FROM_ID, "" }
	};
	for (const auto &c : classes) {
		MethodInfo mi = QF::get_info(c.first);
		EXPECT_EQ(mi.return_info.type, Variant::OBJECT);
		EXPECT_EQ(u8(String(mi.return_info.class_name)), c.second);
	}
	EXPECT_EQ(QF::get_info(QF::MATH_POLAR2CARTESIAN).return_info.type, Variant::VECTOR2);
	EXPECT_EQ(QF::get_info(QF::VAR_TO_BYTES).return_info.type, Variant::POOL_BYTE_ARRAY);
	EXPECT_EQ(QF::get_info(QF::INST2DICT).return_info.type, Variant::DICTIONARY);
}

TEST(QNScriptFunctionCall, EntryAndCountChecks) {
	{
		ErrorCapture cap;
		Outcome o = qcall(QF::FUNC_MAX, {});
		EXPECT_EQ(o.err.error, CE::CALL_OK);
		EXPECT_EQ(text(o.ret), "untouched");
		ASSERT_EQ(cap.records.size(), 1u);
		EXPECT_EQ(cap.records[0].error, "Method failed.");
		o = qcall(QF::Function(200), {});
		o = qcall(QF::Function(-1), {});
		EXPECT_EQ(text(o.ret), "untouched");
		EXPECT_EQ(o.err.error, CE::CALL_OK);
		EXPECT_EQ(cap.records.size(), 1u);
	}
	struct Case {
		QF::Function f;
		std::vector<Variant> args;
		CE::Error kind;
		int argument;
		Variant::Type expected;
	};
	const Case cases[] = {
		{ QF::MATH_SIN, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ QF::MATH_SIN, { 1, 2 }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 1, Variant::NIL },
		{ QF::MATH_SIN, { "a" }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ QF::MATH_SIN, { true }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ QF::MATH_ATAN2, { 1, "x" }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::REAL },
		{ QF::MATH_RANGE_LERP, { 1, 2, 3, "s", 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 3, Variant::REAL },
		{ QF::MATH_ABS, { "x" }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ QF::MATH_LERP, { Vector2(), 3, 0.5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::REAL },
		{ QF::MATH_LERP, { "a", "b", "x" }, CE::CALL_ERROR_INVALID_ARGUMENT, 2, Variant::REAL },
		{ QF::MATH_RANDOMIZE, { 1 }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 0, Variant::NIL },
		{ QF::MATH_WRAP, { 1, 2 }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 3, Variant::NIL },
		{ QF::LOGIC_MAX, { 1, "b" }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::REAL },
		{ QF::OBJ_WEAKREF, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT },
		{ QF::TYPE_CONVERT, { 1, "x" }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::REAL },
		{ QF::TEXT_ORD, { 65 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ QF::TEXT_STR, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ QF::PUSH_ERROR, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ QF::GEN_RANGE, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ QF::GEN_RANGE, { 1, 2, 3, 4 }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 3, Variant::NIL },
		{ QF::GEN_RANGE, { 1, "x" }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::REAL },
		{ QF::COLOR8, { 1, 2 }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 3, Variant::NIL },
		{ QF::COLOR8, { 1, 2, 3, 4, 5 }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 4, Variant::NIL },
		{ QF::COLORN, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ QF::COLORN, {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ QF::INSTANCE_FROM_ID, { "1" }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT },
		{ QF::VAR_TO_BYTES, { 1, false, 3 }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 2, Variant::NIL },
		{ QF::VAR_TO_BYTES, { 1, 1 }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::BOOL },
		{ QF::BYTES_TO_VAR, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::POOL_BYTE_ARRAY },
		{ QF::STR_TO_VAR, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ QF::INST2DICT, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT },
		{ QF::DICT2INST, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::DICTIONARY },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(QF::get_func_name(c.f)) + " with " + std::to_string(c.args.size()) + " arguments");
		std::vector<const Variant *> ptrs;
		for (const Variant &a : c.args) {
			ptrs.push_back(&a);
		}
		ErrorCapture cap;
		Variant ret = "untouched";
		CE err;
		err.expected = Variant::NIL;
		QF::call(c.f, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), ret, err);
		EXPECT_EQ(err.error, c.kind);
		EXPECT_EQ(err.argument, c.argument);
		if (c.kind == CE::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(err.expected, c.expected);
		}
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_EQ(cap.records.size(), 0u);
	}
}

TEST(QNScriptFunctionCall, Mathematics) {
	struct Case {
		QF::Function f;
		std::vector<Variant> args;
		Variant expected;
	};
	const Case cases[] = {
		{ QF::MATH_SIN, { 0 }, 0.0 },
		{ QF::MATH_COS, { 0 }, 1.0 },
		{ QF::MATH_SQRT, { 9 }, 3.0 },
		{ QF::MATH_FLOOR, { 3 }, 3.0 },
		{ QF::MATH_ROUND, { -2.5 }, -3.0 },
		{ QF::MATH_ROUND, { 2.5 }, 3.0 },
		{ QF::MATH_ABS, { -5 }, 5 },
		{ QF::MATH_ABS, { -5.0 }, 5.0 },
		{ QF::MATH_ABS, { INT64_MIN }, INT64_MIN },
		{ QF::MATH_SIGN, { 0 }, 0 },
		{ QF::MATH_SIGN, { -7 }, -1 },
		{ QF::MATH_SIGN, { -0.0 }, 0.0 },
		{ QF::MATH_SIGN, { NaN }, 0.0 },
		{ QF::MATH_SIGN, { 2.5 }, 1.0 },
		{ QF::MATH_FPOSMOD, { -1.5, 1.0 }, 0.5 },
		{ QF::MATH_POSMOD, { -7, 3 }, 2 },
		{ QF::MATH_POSMOD, { 7, -3 }, -2 },
		{ QF::MATH_POSMOD, { 5.9, 2 }, 1 },
		{ QF::MATH_POW, { 2, 10 }, 1024.0 },
		{ QF::MATH_ISNAN, { NaN }, true },
		{ QF::MATH_ISINF, { 1 }, false },
		{ QF::MATH_ISEQUALAPPROX, { 100000, 100000.5 }, true },
		{ QF::MATH_ISEQUALAPPROX, { 0, 0.000009 }, true },
		{ QF::MATH_ISEQUALAPPROX, { 1, 1.1 }, false },
		{ QF::MATH_ISZEROAPPROX, { 0.00001 }, false },
		{ QF::MATH_STEP_DECIMALS, { 0.25 }, 1 },
		{ QF::MATH_STEP_DECIMALS, { 2.0 }, 0 },
		{ QF::MATH_STEPIFY, { 7.3, 2 }, 8.0 },
		{ QF::MATH_LERP, { 1, 3, 0.5 }, 2.0 },
		{ QF::MATH_LERP, { Vector2(0, 0), Vector2(2, 4), 0.5 }, Vector2(1, 2) },
		{ QF::MATH_LERP, { Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.5 }, Color(0.5, 0.5, 0.5, 0.5) },
		{ QF::MATH_INVERSE_LERP, { 0, 10, 5 }, 0.5 },
		{ QF::MATH_RANGE_LERP, { 5, 0, 10, 100, 200 }, 150.0 },
		{ QF::MATH_SMOOTHSTEP, { 1, 1, 5 }, 1.0 },
		{ QF::MATH_SMOOTHSTEP, { 0, 1, 2 }, 1.0 },
		{ QF::MATH_SMOOTHSTEP, { 0, 2, 1 }, 0.5 },
		{ QF::MATH_MOVE_TOWARD, { 0, 10, 3 }, 3.0 },
		{ QF::MATH_MOVE_TOWARD, { 0, 10, 30 }, 10.0 },
		{ QF::MATH_MOVE_TOWARD, { 10, 0, 3 }, 7.0 },
		{ QF::MATH_MOVE_TOWARD, { 0, 10, NaN }, 10.0 },
		{ QF::MATH_DEG2RAD, { 180 }, 3.141592653589793 },
		{ QF::MATH_RAD2DEG, { 3.141592653589793 }, 180.0 },
		{ QF::MATH_DB2LINEAR, { 0 }, 1.0 },
		{ QF::MATH_LINEAR2DB, { 1 }, 0.0 },
		{ QF::MATH_POLAR2CARTESIAN, { 2, 0 }, Vector2(2, 0) },
		{ QF::MATH_CARTESIAN2POLAR, { 0, 3 }, Vector2(3, float(3.141592653589793 / 2)) },
		{ QF::MATH_WRAP, { -1, 0, 3 }, 2 },
		{ QF::MATH_WRAP, { 5, 2, 2 }, 2 },
		{ QF::MATH_WRAP, { "7", 0, 5 }, 2 },
		{ QF::MATH_WRAPF, { 3.0, 0.0, 3.0 }, 0.0 },
		{ QF::MATH_WRAPF, { -0.5, 0.0, 2.0 }, 1.5 },
		{ QF::LOGIC_MAX, { 1, 2 }, 2 },
		{ QF::LOGIC_MAX, { 1, 2.5 }, 2.5 },
		{ QF::LOGIC_MAX, { NaN, 2.0 }, 2.0 },
		{ QF::LOGIC_MIN, { 1, 2 }, 1 },
		{ QF::LOGIC_MIN, { 3.5, 2 }, 2.0 },
		{ QF::LOGIC_CLAMP, { 5, 10, 0 }, 10 },
		{ QF::LOGIC_CLAMP, { 5.5, 0, 3 }, 3.0 },
		{ QF::LOGIC_NEAREST_PO2, { 0 }, 0 },
		{ QF::LOGIC_NEAREST_PO2, { 1 }, 1 },
		{ QF::LOGIC_NEAREST_PO2, { 5 }, 8 },
		{ QF::LOGIC_NEAREST_PO2, { int64_t(3000000000) }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(QF::get_func_name(c.f)) + " = " + text(c.expected));
		std::vector<const Variant *> ptrs;
		for (const Variant &a : c.args) {
			ptrs.push_back(&a);
		}
		Variant ret;
		CE err;
		QF::call(c.f, ptrs.data(), int(ptrs.size()), ret, err);
		EXPECT_EQ(err.error, CE::CALL_OK);
		EXPECT_EQ(ret.get_type(), c.expected.get_type());
		EXPECT_EQ(text(ret), text(c.expected));
	}
	// fposmod turns a negative zero into a positive one.
	Outcome z = qcall(QF::MATH_FPOSMOD, { -2.0, 1.0 });
	EXPECT_FALSE(std::signbit(double(z.ret)));
}

TEST(QNScriptFunctionCall, PrintedMathFailuresAndRandom) {
	ErrorCapture cap;
	Outcome o = qcall(QF::MATH_POSMOD, { 5, 0 });
	EXPECT_EQ(o.err.error, CE::CALL_OK);
	EXPECT_EQ(o.ret.get_type(), Variant::INT);
	EXPECT_EQ(int(o.ret), 0);
	ASSERT_EQ(cap.records.size(), 1u);
	EXPECT_EQ(cap.records[0].message, "Division by zero in posmod is undefined. Returning 0 as fallback.");
	cap.clear();

	// The deprecation warning comes at most once per process (tests may
	// run in any order, so only "at most one" is certain here).
	for (int i = 0; i < 2; i++) {
		o = qcall(QF::MATH_DECIMALS, { 0.01 });
		EXPECT_EQ(int(o.ret), 2);
	}
	ASSERT_LE(cap.records.size(), 1u);
	for (const ErrorRecord &r : cap.records) {
		EXPECT_EQ(r.type, ERR_HANDLER_WARNING);
		EXPECT_EQ(r.error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(r.message, "QNScript method 'decimals' is deprecated and has been renamed to 'step_decimals', please update your code accordingly.");
	}

	Outcome a = qcall(QF::MATH_RANDSEED, { 12345 });
	Outcome b = qcall(QF::MATH_RANDSEED, { 12345 });
	ASSERT_EQ(a.ret.get_type(), Variant::ARRAY);
	Array pa = a.ret;
	ASSERT_EQ(pa.size(), 2);
	EXPECT_EQ(pa[0].get_type(), Variant::INT);
	EXPECT_EQ(pa[1].get_type(), Variant::INT);
	EXPECT_EQ(text(a.ret), text(b.ret));
	for (int i = 0; i < 200; i++) {
		o = qcall(QF::MATH_RANDF, {});
		ASSERT_EQ(o.err.error, CE::CALL_OK);
		ASSERT_GE(double(o.ret), 0.0);
		ASSERT_LE(double(o.ret), 1.0);
		o = qcall(QF::MATH_RAND, {});
		ASSERT_GE(int64_t(o.ret), 0);
		ASSERT_LE(int64_t(o.ret), int64_t(4294967295LL));
	}
	qcall(QF::MATH_SEED, { 7 });
	Outcome r1 = qcall(QF::MATH_RAND, {});
	qcall(QF::MATH_SEED, { 7.9 });
	Outcome r2 = qcall(QF::MATH_RAND, {});
	EXPECT_EQ(int64_t(r1.ret), int64_t(r2.ret));
	EXPECT_EQ(cap.records.size() <= 1u, true);
}

class QNScriptFunctionValues : public QNScriptTest {};

TEST_F(QNScriptFunctionValues, ValuesTextAndContainers) {
	struct Case {
		QF::Function f;
		std::vector<Variant> args;
		Variant expected;
	};
	PoolIntArray ints;
	ints.push_back(1);
	ints.push_back(2);
	const Case cases[] = {
		{ QF::TYPE_OF, { Variant() }, 0 },
		{ QF::TYPE_OF, { Array() }, 19 },
		{ QF::TYPE_CONVERT, { "12", Variant::INT }, 12 },
		{ QF::TYPE_CONVERT, { 3, Variant::STRING }, "3" },
		{ QF::TYPE_EXISTS, { "Reference" }, true },
		{ QF::TYPE_EXISTS, { "NoSuchClass" }, false },
		{ QF::TEXT_CHAR, { 65 }, "A" },
		{ QF::TEXT_CHAR, { 0 }, "" },
		{ QF::TEXT_ORD, { "A" }, 65 },
		{ QF::TEXT_STR, { 1, "a", Variant() }, "1aNull" },
		{ QF::LEN, { "abc" }, 3 },
		{ QF::LEN, { PoolByteArray() }, 0 },
		{ QF::LEN, { ints }, 2 },
		{ QF::DEEP_EQUAL, { Array(), Array() }, true },
		{ QF::DEEP_EQUAL, { Array(), Dictionary() }, false },
		{ QF::IS_INSTANCE_VALID, { Variant() }, false },
		{ QF::IS_INSTANCE_VALID, { 5 }, false },
		{ QF::HASH, { "a" }, int64_t(String("a").hash()) },
		{ QF::COLOR8, { 255, 0, 0 }, Color(1, 0, 0, 1) },
		{ QF::COLOR8, { 510, 0, 0, 0 }, Color(2, 0, 0, 0) },
		{ QF::COLORN, { "red", 0.5 }, Color(1, 0, 0, 0.5) },
		{ QF::GET_STACK, {}, Array() },
		{ QF::TO_JSON, { 5 }, "5" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(QF::get_func_name(c.f)) + " = " + text(c.expected));
		std::vector<const Variant *> ptrs;
		for (const Variant &a : c.args) {
			ptrs.push_back(&a);
		}
		Variant ret;
		CE err;
		QF::call(c.f, ptrs.data(), int(ptrs.size()), ret, err);
		EXPECT_EQ(err.error, CE::CALL_OK);
		EXPECT_EQ(ret.get_type(), c.expected.get_type());
		EXPECT_EQ(text(ret), text(c.expected));
	}

	Array nested;
	nested.push_back(2);
	Array a1, a2;
	a1.push_back(1);
	a1.push_back(nested);
	a2.push_back(1);
	a2.push_back(nested.duplicate());
	EXPECT_TRUE(bool(qcall(QF::DEEP_EQUAL, { a1, a2 }).ret));

	struct Range {
		std::vector<Variant> args;
		const char *expected;
	};
	const Range ranges[] = {
		{ { 0 }, "[]" }, { { -3 }, "[]" }, { { 2, 5 }, "[2, 3, 4]" }, { { 5, 2 }, "[]" }, { { 0, 10, 3 }, "[0, 3, 6, 9]" }, { { 10, 0, -3 }, "[10, 7, 4, 1]" }, { { 0, 10, -1 }, "[]" }, { { 1.9 }, "[0]" }, { { 3 }, "[0, 1, 2]" }, { { INT32_MIN, INT32_MAX, INT32_MAX }, "[-2147483648, -1, 2147483646]" }
	};
	for (const Range &r : ranges) {
		std::vector<const Variant *> ptrs;
		for (const Variant &a : r.args) {
			ptrs.push_back(&a);
		}
		Variant ret;
		CE err;
		QF::call(QF::GEN_RANGE, ptrs.data(), int(ptrs.size()), ret, err);
		EXPECT_EQ(err.error, CE::CALL_OK);
		ASSERT_EQ(ret.get_type(), Variant::ARRAY);
		EXPECT_EQ(text(ret), r.expected);
		Array arr = ret;
		for (int i = 0; i < arr.size(); i++) {
			EXPECT_EQ(arr[i].get_type(), Variant::INT);
		}
	}

	// Failures explained by a text in the result.
	struct Texted {
		QF::Function f;
		std::vector<Variant> args;
		CE::Error kind;
		int argument;
		Variant::Type expected;
		const char *text;
	};
	const Texted texted[] = {
		{ QF::TYPE_CONVERT, { 1, 99 }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::INT, "Invalid type argument to convert(), use TYPE_* constants." },
		{ QF::TYPE_CONVERT, { 1, -1 }, CE::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::INT, "Invalid type argument to convert(), use TYPE_* constants." },
		{ QF::TEXT_ORD, { "" }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING, "Expected a string of length 1 (a character)." },
		{ QF::TEXT_ORD, { "ab" }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING, "Expected a string of length 1 (a character)." },
		{ QF::LEN, { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT, "Object can't provide a length." },
		{ QF::GEN_RANGE, { 0, 1, 0 }, CE::CALL_ERROR_INVALID_METHOD, -1, Variant::NIL, "Step argument is zero!" },
		{ QF::BYTES_TO_VAR, { PoolByteArray() }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::POOL_BYTE_ARRAY, "Not enough bytes for decoding bytes, or invalid format." },
		{ QF::DICT2INST, { Dictionary() }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT, "Invalid instance dictionary format (missing @path)" },
	};
	for (const Texted &t : texted) {
		SCOPED_TRACE(t.text);
		std::vector<const Variant *> ptrs;
		for (const Variant &a : t.args) {
			ptrs.push_back(&a);
		}
		Variant ret;
		CE err;
		err.argument = -1;
		err.expected = Variant::NIL;
		QF::call(t.f, ptrs.data(), int(ptrs.size()), ret, err);
		EXPECT_EQ(err.error, t.kind);
		EXPECT_EQ(err.argument, t.argument);
		EXPECT_EQ(err.expected, t.expected);
		EXPECT_EQ(ret.get_type(), Variant::STRING);
		EXPECT_EQ(text(ret), t.text);
	}
}

TEST_F(QNScriptFunctionValues, Printing) {
	PrintCapture pc;
	ErrorCapture cap;
	qcall(QF::TEXT_PRINT, {});
	qcall(QF::TEXT_PRINT_TABBED, { 1, 2 });
	qcall(QF::TEXT_PRINT_SPACED, { 1 });
	qcall(QF::TEXT_PRINT_SPACED, { 1, "a" });
	qcall(QF::TEXT_PRINT, { 1, "a" });
	qcall(QF::TEXT_PRINTERR, { "e", 2 });
	qcall(QF::TEXT_PRINT_DEBUG, { "x" });
	Outcome o = qcall(QF::PRINT_STACK, {});
	EXPECT_EQ(o.ret.get_type(), Variant::NIL);
	const std::vector<std::string> expected = { "", "1\t2", "1", "1 a", "1a", "e2", "x" };
	EXPECT_EQ(pc.lines, expected);
	EXPECT_TRUE(pc.is_error[5]);

	o = qcall(QF::PUSH_ERROR, { "boom" });
	EXPECT_EQ(o.err.error, CE::CALL_OK);
	o = qcall(QF::PUSH_WARNING, { "careful" });
	EXPECT_EQ(o.err.error, CE::CALL_OK);
	ASSERT_EQ(cap.records.size(), 2u);
	EXPECT_EQ(cap.records[0].error, "boom");
	EXPECT_EQ(cap.records[0].function, "call");
	EXPECT_EQ(cap.records[0].type, ERR_HANDLER_ERROR);
	EXPECT_EQ(cap.records[1].error, "careful");
	EXPECT_EQ(cap.records[1].type, ERR_HANDLER_WARNING);
}

TEST_F(QNScriptFunctionValues, ObjectsAndReferences) {
	Outcome o = qcall(QF::OBJ_WEAKREF, { Variant() });
	ASSERT_EQ(o.err.error, CE::CALL_OK);
	Ref<WeakRef> empty = RefPtr(o.ret);
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->get_ref().get_type(), Variant::NIL);

	Ref<Reference> target;
	target.instance();
	o = qcall(QF::OBJ_WEAKREF, { v(target) });
	Ref<WeakRef> wr = RefPtr(o.ret);
	ASSERT_TRUE(wr.is_valid());
	EXPECT_EQ((Object *)wr->get_ref(), target.ptr());

	Object *plain = memnew(Object);
	const ObjectID id = plain->get_instance_id();
	Variant held = plain;
	o = qcall(QF::OBJ_WEAKREF, { held });
	Ref<WeakRef> wp = RefPtr(o.ret);
	EXPECT_EQ((Object *)wp->get_ref(), plain);
	EXPECT_EQ((Object *)qcall(QF::INSTANCE_FROM_ID, { int64_t(id) }).ret, plain);
	EXPECT_TRUE(bool(qcall(QF::IS_INSTANCE_VALID, { held }).ret));

	o = qcall(QF::FUNC_FUNCREF, { held, NodePath("f") });
	EXPECT_EQ(o.err.error, CE::CALL_OK);
	Ref<FuncRef> fr = RefPtr(o.ret);
	ASSERT_TRUE(fr.is_valid());
	o = qcall(QF::FUNC_FUNCREF, { held, 5 });
	EXPECT_EQ(o.err.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(o.err.argument, 1);
	EXPECT_EQ(o.err.expected, Variant::STRING);

	memdelete(plain);
	EXPECT_FALSE(bool(qcall(QF::IS_INSTANCE_VALID, { held }).ret));
	o = qcall(QF::INSTANCE_FROM_ID, { int64_t(id) });
	EXPECT_EQ(o.err.error, CE::CALL_OK);
	EXPECT_EQ((Object *)o.ret, nullptr);
}

TEST_F(QNScriptFunctionValues, Serialisation) {
	// Text form round trips; unreadable text comes back unchanged.
	const Variant values[] = { 5, 2.5, "text", Vector2(1, 2), Vector3(1, 2, 3) };
	for (const Variant &value : values) {
		Outcome s = qcall(QF::VAR_TO_STR, { value });
		ASSERT_EQ(s.ret.get_type(), Variant::STRING);
		Outcome back = qcall(QF::STR_TO_VAR, { s.ret });
		EXPECT_EQ(back.err.error, CE::CALL_OK);
		EXPECT_EQ(back.ret.get_type(), value.get_type());
		EXPECT_EQ(text(back.ret), text(value));

		Outcome bytes = qcall(QF::VAR_TO_BYTES, { value });
		ASSERT_EQ(bytes.ret.get_type(), Variant::POOL_BYTE_ARRAY);
		Outcome decoded = qcall(QF::BYTES_TO_VAR, { bytes.ret, false });
		EXPECT_EQ(decoded.err.error, CE::CALL_OK);
		EXPECT_EQ(text(decoded.ret), text(value));
	}
	Outcome empty = qcall(QF::STR_TO_VAR, { "" });
	EXPECT_EQ(empty.ret.get_type(), Variant::STRING);
	EXPECT_EQ(text(empty.ret), "");

	EXPECT_EQ(text(qcall(QF::VALIDATE_JSON, { "{}" }).ret), "");
	const std::string bad = text(qcall(QF::VALIDATE_JSON, { "{" }).ret);
	// The reader counts line breaks from 0, so a fault on the first line is line 0.
	EXPECT_EQ(bad.substr(0, 2), "0:");
	Outcome arr = qcall(QF::PARSE_JSON, { "[1, 2]" });
	EXPECT_EQ(arr.ret.get_type(), Variant::ARRAY);
	{
		ErrorCapture cap;
		Outcome no = qcall(QF::PARSE_JSON, { "nope" });
		EXPECT_EQ(no.err.error, CE::CALL_OK);
		EXPECT_EQ(no.ret.get_type(), Variant::NIL);
		ASSERT_EQ(cap.records.size(), 1u);
		EXPECT_EQ(cap.records[0].function, "call");
		EXPECT_EQ(cap.records[0].error.substr(0, 25), "Error parsing JSON at lin");
	}
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	EXPECT_EQ(text(qcall(QF::TO_JSON, { d }).ret), "{\"a\":2,\"b\":1}");

	EXPECT_EQ(qcall(QF::INST2DICT, { Variant() }).ret.get_type(), Variant::NIL);
	Object *plain = memnew(Object);
	Outcome o = qcall(QF::INST2DICT, { Variant(plain) });
	EXPECT_EQ(o.err.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(o.err.expected, Variant::DICTIONARY);
	EXPECT_EQ(text(o.ret), "Not a script with an instance");
	memdelete(plain);
}

TEST_F(QNScriptFunctionValues, InstanceToDictionary) {
	Ref<QNScript> outer;
	outer.instance();
	outer->path = "res://outer.qn";
	Ref<QNScript> a;
	a.instance();
	a->name = "A";
	a->outer_script = outer.ptr();
	Ref<QNScript> b;
	b.instance();
	b->name = "B";
	b->outer_script = a.ptr();
	QNScript::MemberSlot s0, s1;
	s0.index = 0;
	s1.index = 1;
	b->member_indices["hp"] = s0;
	b->member_indices["speed"] = s1;

	Object *owner = memnew(Object);
	TestInstance *ins = attach(owner, b, 2);
	ins->member_values.write[0] = 10;
	ins->member_values.write[1] = 2.5;
	Outcome o = qcall(QF::INST2DICT, { Variant(owner) });
	ASSERT_EQ(o.err.error, CE::CALL_OK);
	ASSERT_EQ(o.ret.get_type(), Variant::DICTIONARY);
	Dictionary d = o.ret;
	EXPECT_EQ(text(d["@subpath"]), "A/B");
	EXPECT_EQ(text(d["@path"]), "res://outer.qn");
	EXPECT_EQ(int(d["hp"]), 10);
	EXPECT_EQ(double(d["speed"]), 2.5);
	// The two path keys come first; the members follow the member table,
	// whose order between names is not fixed.
	const std::string keys = text(d.keys());
	EXPECT_TRUE(keys == "[@subpath, @path, hp, speed]" || keys == "[@subpath, @path, speed, hp]") << keys;

	outer->path = "";
	o = qcall(QF::INST2DICT, { Variant(owner) });
	EXPECT_EQ(o.err.error, CE::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(text(o.ret), "Not based on a resource file");
	owner->set_script_instance(nullptr);
	memdelete(owner);
}

TEST_F(QNScriptFunctionValues, BuiltInOpcode) {
	// str(1, "a") into stack slot 0, then a failing sin("x").
	Asm ok;
	ok.line(3).w({ F::OPCODE_CALL_BUILT_IN, QF::TEXT_STR, 2, ok.k(1), ok.k("a"), stk(0) }).ret(stk(0)).end();
	EXPECT_EQ(text(run(keep(ok.done(1, 0, 2)))), "1a");

	struct Case {
		QF::Function f;
		std::vector<Variant> args;
		const char *text;
	};
	const Case cases[] = {
		{ QF::MATH_SIN, { "x" }, "Invalid type in built-in function 'sin'. Cannot convert argument 1 from String to float." },
		{ QF::MATH_SIN, {}, "Invalid call to built-in function 'sin'. Expected 1 arguments." },
		{ QF::LEN, { 5 }, "Error calling built-in function 'len': Object can't provide a length." },
	};
	for (const Case &c : cases) {
		Asm bad("g");
		bad.line(7).w({ F::OPCODE_CALL_BUILT_IN, c.f, int(c.args.size()) });
		for (const Variant &a : c.args) {
			bad.w({ bad.k(a) });
		}
		bad.w({ stk(0) }).ret(stk(0)).end();
		ErrorCapture cap;
		run(keep(bad.done(1, 0, 1)));
		std::vector<ScriptError> errs = script_errors(cap);
		ASSERT_EQ(errs.size(), 1u);
		EXPECT_EQ(errs[0].text, c.text);
		EXPECT_EQ(errs[0].line, 7);
	}
}
