#include "core/color.h"
#include "core/array.h"
#include "core/math/math_funcs.h"
#include "core/property_info.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

Variant construct(Variant::Type p_type, const std::vector<Variant> &p_args, Variant::CallError &r_error, bool p_strict = false) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	return Variant::construct(p_type, ptrs.data(), int(ptrs.size()), r_error, p_strict);
}

std::vector<std::string> constant_names(Variant::Type p_type) {
	List<StringName> list;
	Variant::get_constants_for_type(p_type, &list);
	std::vector<std::string> out;
	for (const List<StringName>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(u8(E->get()));
	}
	return out;
}

class VariantConstructTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Other suites rebuild the tables; this one only needs them filled.
		register_variant_methods();
	}
};

// --- constructors ---

TEST_F(VariantConstructTest, EveryConstructorBuildsFromItsArguments) {
	struct Case {
		Variant::Type type;
		std::vector<Variant> args;
		Variant expected;
	};
	const Basis columns(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
	const std::vector<Case> cases = {
		// Integer arguments where floats are registered are converted.
		{ Variant::VECTOR2, { 1, 2 }, Vector2(1.0, 2.0) },
		{ Variant::VECTOR2, { 1.5, "2.5" }, Vector2(1.5, 2.5) },
		{ Variant::RECT2, { Vector2(1, 2), Vector2(-3, 4) }, Rect2(1, 2, -3, 4) },
		{ Variant::RECT2, { 1, 2, -3, 4.5 }, Rect2(Vector2(1, 2), Vector2(-3, 4.5)) },
		{ Variant::TRANSFORM2D, { 0, Vector2(5, 6) }, Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(5, 6)) },
		// Axes stored as passed, not orthonormalised.
		{ Variant::TRANSFORM2D, { Vector2(2, 0), Vector2(1, 3), Vector2(5, 6) }, Transform2D(2, 0, 1, 3, 5, 6) },
		{ Variant::VECTOR3, { 1, 2.5, -3 }, Vector3(1, 2.5, -3) },
		// Not normalised.
		{ Variant::PLANE, { 0, 2, 0, 3 }, Plane(Vector3(0, 2, 0), 3) },
		{ Variant::PLANE, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) }, Plane(Vector3(0, 1, 0), 0) },
		{ Variant::PLANE, { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0) }, Plane(Vector3(0, -1, 0), 0) },
		{ Variant::PLANE, { Vector3(0, 2, 0), Vector3(1, 2, 0), Vector3(0, 2, 1) }, Plane(Vector3(0, 1, 0), 2) },
		// Coincident and collinear points: the zero plane.
		{ Variant::PLANE, { Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3) }, Plane(0, 0, 0, 0) },
		{ Variant::PLANE, { Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2) }, Plane(0, 0, 0, 0) },
		{ Variant::PLANE, { Vector3(0, 3, 0), 2 }, Plane(Vector3(0, 3, 0), 2) },
		{ Variant::QUAT, { 1, 2, 3, 4 }, Quat(1, 2, 3, 4) },
		{ Variant::COLOR, { 0.25, 0.5, 1 }, Color(0.25, 0.5, 1, 1) },
		{ Variant::COLOR, { 0.25, 0.5, 1, 0 }, Color(0.25, 0.5, 1, 0) },
		{ Variant::AABB, { Vector3(1, 2, 3), Vector3(-4, 5, 6) }, ::AABB(Vector3(1, 2, 3), Vector3(-4, 5, 6)) },
		// The arguments are the columns.
		{ Variant::BASIS, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) }, Basis(1, 4, 7, 2, 5, 8, 3, 6, 9) },
		{ Variant::TRANSFORM, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(10, 11, 12) }, Transform(1, 4, 7, 2, 5, 8, 3, 6, 9, 10, 11, 12) },
		{ Variant::TRANSFORM, { columns, Vector3(10, 11, 12) }, Transform(columns, Vector3(10, 11, 12)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(Variant::get_type_name(c.type)) + " with " + std::to_string(c.args.size()) + " arguments");
		ErrorCapture errors;
		Variant::CallError err;
		Variant v = construct(c.type, c.args, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(v.get_type(), c.type);
		EXPECT_TRUE(v == c.expected) << u8(v.operator String()) << " != " << u8(c.expected.operator String());
		EXPECT_EQ(errors.count(), 0u);
	}
}

TEST_F(VariantConstructTest, RotationConstructors) {
	ErrorCapture errors;
	Variant::CallError err;
	const float h = std::sqrt(0.5f);

	Transform2D t = construct(Variant::TRANSFORM2D, { Math_PI / 2, Vector2(5, 6) }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(t.is_equal_approx(Transform2D(Vector2(0, 1), Vector2(-1, 0), Vector2(5, 6))));

	Quat q = construct(Variant::QUAT, { Vector3(0, 1, 0), Math_PI / 2 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(q.is_equal_approx(Quat(0, h, 0, h)));

	Basis b = construct(Variant::BASIS, { Vector3(0, 0, 1), Math_PI / 2 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(b.is_equal_approx(Basis(0, -1, 0, 1, 0, 0, 0, 0, 1)));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantConstructTest, NonUnitAxisGivesTheIdentityWithAnErrorLine) {
	struct Case {
		Variant::Type type;
		Variant identity;
	};
	for (const Case &c : { Case{ Variant::QUAT, Quat(0, 0, 0, 1) }, Case{ Variant::BASIS, Basis(1, 0, 0, 0, 1, 0, 0, 0, 1) } }) {
		SCOPED_TRACE(u8(Variant::get_type_name(c.type)));
		ErrorCapture errors;
		Variant::CallError err;
		Variant v = construct(c.type, { Vector3(1, 1, 0), 0.5 }, err);
		// The construction itself succeeds.
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(v == c.identity) << u8(v.operator String());
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().message, "The axis Vector3 must be normalized.");
		EXPECT_NE(errors.last().error.find("is_normalized()"), std::string::npos);
	}
}

TEST_F(VariantConstructTest, OneArgumentFollowsTheConversionRules) {
	ErrorCapture errors;
	Variant::CallError err;
	const Vector3 euler(0, Math_PI / 2, 0);
	const float h = std::sqrt(0.5f);

	// Strict: a Vector3 does not convert to a Quat, so the euler record runs.
	Quat q = construct(Variant::QUAT, { euler }, err, true);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(q.is_equal_approx(Quat(0, h, 0, h)));

	// Not strict: the value conversion takes the call and gives the identity.
	Variant v = construct(Variant::QUAT, { euler }, err, false);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v == Variant(Quat(0, 0, 0, 1)));

	// Strict, with an argument the euler record does not take either.
	v = construct(Variant::QUAT, { Vector2(1, 2) }, err, true);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 0);
	EXPECT_EQ(err.expected, Variant::VECTOR3);
	EXPECT_EQ(v.get_type(), Variant::NIL);

	// A Vector3 converts to a Basis (Euler angles) even under strict, so no
	// record is needed; Basis has no one-argument record for anything else.
	Basis b = construct(Variant::BASIS, { euler }, err, true);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(b.is_equal_approx(Basis(0, 0, 1, 0, 1, 0, -1, 0, 0)));
	v = construct(Variant::BASIS, { Vector2(1, 2) }, err, true);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(v.get_type(), Variant::NIL);

	// Colours: text by the HTML notation, anything else as RRGGBBAA.
	// Eight HTML digits are alpha first; the same digits as an int are
	// RRGGBBAA.
	v = construct(Variant::COLOR, { "#80ff0000" }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v == Variant(Color::hex(0xff000080)));
	v = construct(Variant::COLOR, { int64_t(0x80ff0000) }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v == Variant(Color::hex(0x80ff0000)));
	v = construct(Variant::COLOR, { int64_t(0xFF0000FF) }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v == Variant(Color(1, 0, 0, 1)));

	// No argument: the default value, never a record.
	v = construct(Variant::VECTOR3, {}, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v == Variant(Vector3()));
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantConstructTest, FailuresByCountAndByArgumentType) {
	ErrorCapture errors;
	struct CountCase {
		Variant::Type type;
		int count;
	};
	// Counts that no record of the type has.
	const std::vector<CountCase> counts = {
		{ Variant::VECTOR2, 3 }, { Variant::RECT2, 3 }, { Variant::VECTOR3, 2 }, { Variant::VECTOR3, 4 },
		{ Variant::PLANE, 5 }, { Variant::QUAT, 3 }, { Variant::COLOR, 2 }, { Variant::AABB, 3 },
		{ Variant::BASIS, 4 }, { Variant::TRANSFORM, 3 }, { Variant::TRANSFORM2D, 4 }, { Variant::STRING, 2 },
	};
	for (const CountCase &c : counts) {
		SCOPED_TRACE(u8(Variant::get_type_name(c.type)) + " with " + std::to_string(c.count));
		Variant::CallError err;
		Variant v = construct(c.type, std::vector<Variant>(c.count, Variant(1)), err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
		EXPECT_EQ(v.get_type(), Variant::NIL);
	}

	struct ArgCase {
		Variant::Type type;
		std::vector<Variant> args;
		int index;
		Variant::Type expected;
	};
	// No constructor argument accepts any type.
	const std::vector<ArgCase> bad = {
		{ Variant::VECTOR3, { 1, 2, Array() }, 2, Variant::REAL },
		{ Variant::RECT2, { Vector2(), 5 }, 1, Variant::VECTOR2 },
		{ Variant::PLANE, { Vector2(), 1 }, 0, Variant::VECTOR3 },
		{ Variant::TRANSFORM, { Vector2(), Vector3() }, 0, Variant::BASIS },
		{ Variant::COLOR, { 1, Variant(), 1 }, 1, Variant::REAL },
	};
	for (const ArgCase &c : bad) {
		SCOPED_TRACE(u8(Variant::get_type_name(c.type)) + " argument " + std::to_string(c.index));
		Variant::CallError err;
		Variant v = construct(c.type, c.args, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
		EXPECT_EQ(err.argument, c.index);
		EXPECT_EQ(err.expected, c.expected);
		EXPECT_EQ(v.get_type(), Variant::NIL);
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantConstructTest, ConstructorLists) {
	struct Arg {
		std::string name;
		Variant::Type type;
	};
	auto entries = [](Variant::Type p_type) {
		List<MethodInfo> list;
		Variant::get_constructor_list(p_type, &list);
		std::vector<std::vector<Arg>> out;
		for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
			EXPECT_EQ(u8(E->get().name), u8(Variant::get_type_name(p_type)));
			EXPECT_EQ(E->get().return_info.type, p_type);
			std::vector<Arg> args;
			for (const List<PropertyInfo>::Element *A = E->get().arguments.front(); A; A = A->next()) {
				EXPECT_EQ(A->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
				args.push_back({ u8(A->get().name), A->get().type });
			}
			out.push_back(args);
		}
		return out;
	};
	auto same = [](const std::vector<std::vector<Arg>> &p_got, const std::vector<std::vector<Arg>> &p_want) {
		ASSERT_EQ(p_got.size(), p_want.size());
		for (size_t i = 0; i < p_got.size(); i++) {
			ASSERT_EQ(p_got[i].size(), p_want[i].size()) << "entry " << i;
			for (size_t j = 0; j < p_got[i].size(); j++) {
				EXPECT_EQ(p_got[i][j].name, p_want[i][j].name) << "entry " << i << " argument " << j;
				EXPECT_EQ(p_got[i][j].type, p_want[i][j].type) << "entry " << i << " argument " << j;
			}
		}
	};

	same(entries(Variant::TRANSFORM), {
			{ { "x_axis", Variant::VECTOR3 }, { "y_axis", Variant::VECTOR3 }, { "z_axis", Variant::VECTOR3 }, { "origin", Variant::VECTOR3 } },
			{ { "basis", Variant::BASIS }, { "origin", Variant::VECTOR3 } },
			{ { "from", Variant::TRANSFORM2D } },
			{ { "from", Variant::QUAT } },
			{ { "from", Variant::BASIS } },
	});
	same(entries(Variant::QUAT), {
			{ { "x", Variant::REAL }, { "y", Variant::REAL }, { "z", Variant::REAL }, { "w", Variant::REAL } },
			{ { "axis", Variant::VECTOR3 }, { "angle", Variant::REAL } },
			{ { "euler", Variant::VECTOR3 } },
			{ { "from", Variant::BASIS } },
	});
	same(entries(Variant::PLANE), {
			{ { "a", Variant::REAL }, { "b", Variant::REAL }, { "c", Variant::REAL }, { "d", Variant::REAL } },
			{ { "v1", Variant::VECTOR3 }, { "v2", Variant::VECTOR3 }, { "v3", Variant::VECTOR3 } },
			{ { "normal", Variant::VECTOR3 }, { "d", Variant::REAL } },
	});

	// The registered part of the others: names and counts in order.
	struct Names {
		Variant::Type type;
		std::vector<std::vector<std::string>> records;
	};
	const std::vector<Names> others = {
		{ Variant::VECTOR2, { { "x", "y" } } },
		{ Variant::RECT2, { { "position", "size" }, { "x", "y", "width", "height" } } },
		{ Variant::TRANSFORM2D, { { "rotation", "position" }, { "x_axis", "y_axis", "origin" } } },
		{ Variant::VECTOR3, { { "x", "y", "z" } } },
		{ Variant::COLOR, { { "r", "g", "b", "a" }, { "r", "g", "b" } } },
		{ Variant::AABB, { { "position", "size" } } },
		{ Variant::BASIS, { { "x_axis", "y_axis", "z_axis" }, { "axis", "angle" } } },
		{ Variant::STRING, {} },
	};
	for (const Names &n : others) {
		SCOPED_TRACE(u8(Variant::get_type_name(n.type)));
		std::vector<std::vector<Arg>> got = entries(n.type);
		ASSERT_GE(got.size(), n.records.size());
		for (size_t i = 0; i < n.records.size(); i++) {
			std::vector<std::string> names;
			for (const Arg &a : got[i]) {
				names.push_back(a.name);
			}
			EXPECT_EQ(names, n.records[i]);
		}
		// What follows is the conversions only.
		for (size_t i = n.records.size(); i < got.size(); i++) {
			ASSERT_EQ(got[i].size(), 1u);
			EXPECT_EQ(got[i][0].name, "from");
		}
	}
}

// --- constants ---

TEST_F(VariantConstructTest, ConstantNamesInRegistrationOrder) {
	EXPECT_EQ(constant_names(Variant::VECTOR3), (std::vector<std::string>{ "AXIS_X", "AXIS_Y", "AXIS_Z", "ZERO", "ONE", "INF", "LEFT", "RIGHT", "UP", "DOWN", "FORWARD", "BACK" }));
	EXPECT_EQ(constant_names(Variant::VECTOR2), (std::vector<std::string>{ "AXIS_X", "AXIS_Y", "ZERO", "ONE", "INF", "LEFT", "RIGHT", "UP", "DOWN" }));
	EXPECT_EQ(constant_names(Variant::TRANSFORM2D), (std::vector<std::string>{ "IDENTITY", "FLIP_X", "FLIP_Y" }));
	EXPECT_EQ(constant_names(Variant::TRANSFORM), (std::vector<std::string>{ "IDENTITY", "FLIP_X", "FLIP_Y", "FLIP_Z" }));
	EXPECT_EQ(constant_names(Variant::BASIS), (std::vector<std::string>{ "IDENTITY", "FLIP_X", "FLIP_Y", "FLIP_Z" }));
	EXPECT_EQ(constant_names(Variant::PLANE), (std::vector<std::string>{ "PLANE_YZ", "PLANE_XZ", "PLANE_XY" }));
	EXPECT_EQ(constant_names(Variant::QUAT), (std::vector<std::string>{ "IDENTITY" }));
	for (Variant::Type t : { Variant::NIL, Variant::INT, Variant::STRING, Variant::RECT2, Variant::AABB, Variant::ARRAY, Variant::POOL_COLOR_ARRAY }) {
		EXPECT_TRUE(constant_names(t).empty()) << u8(Variant::get_type_name(t));
	}

	std::vector<std::string> colors = constant_names(Variant::COLOR);
	ASSERT_EQ(colors.size(), 146u);
	EXPECT_EQ(colors.front(), "aliceblue");
	EXPECT_EQ(colors.back(), "yellowgreen");
	for (size_t i = 1; i < colors.size(); i++) {
		EXPECT_LT(colors[i - 1], colors[i]);
	}
}

TEST_F(VariantConstructTest, ConstantValues) {
	struct Case {
		Variant::Type type;
		const char *name;
		Variant value;
	};
	const std::vector<Case> cases = {
		{ Variant::VECTOR3, "AXIS_X", 0 },
		{ Variant::VECTOR3, "AXIS_Y", 1 },
		{ Variant::VECTOR3, "AXIS_Z", 2 },
		{ Variant::VECTOR2, "AXIS_X", 0 },
		{ Variant::VECTOR2, "AXIS_Y", 1 },
		{ Variant::VECTOR3, "ZERO", Vector3(0, 0, 0) },
		{ Variant::VECTOR3, "ONE", Vector3(1, 1, 1) },
		{ Variant::VECTOR3, "LEFT", Vector3(-1, 0, 0) },
		{ Variant::VECTOR3, "RIGHT", Vector3(1, 0, 0) },
		{ Variant::VECTOR3, "UP", Vector3(0, 1, 0) },
		{ Variant::VECTOR3, "DOWN", Vector3(0, -1, 0) },
		{ Variant::VECTOR3, "FORWARD", Vector3(0, 0, -1) },
		{ Variant::VECTOR3, "BACK", Vector3(0, 0, 1) },
		{ Variant::VECTOR2, "ZERO", Vector2(0, 0) },
		{ Variant::VECTOR2, "ONE", Vector2(1, 1) },
		{ Variant::VECTOR2, "LEFT", Vector2(-1, 0) },
		{ Variant::VECTOR2, "RIGHT", Vector2(1, 0) },
		{ Variant::VECTOR2, "UP", Vector2(0, -1) },
		{ Variant::VECTOR2, "DOWN", Vector2(0, 1) },
		{ Variant::TRANSFORM2D, "IDENTITY", Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2()) },
		{ Variant::TRANSFORM2D, "FLIP_X", Transform2D(Vector2(-1, 0), Vector2(0, 1), Vector2()) },
		{ Variant::TRANSFORM2D, "FLIP_Y", Transform2D(Vector2(1, 0), Vector2(0, -1), Vector2()) },
		{ Variant::TRANSFORM, "IDENTITY", Transform(Basis(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3()) },
		{ Variant::TRANSFORM, "FLIP_X", Transform(Basis(Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3()) },
		{ Variant::TRANSFORM, "FLIP_Y", Transform(Basis(Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1)), Vector3()) },
		{ Variant::TRANSFORM, "FLIP_Z", Transform(Basis(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1)), Vector3()) },
		{ Variant::BASIS, "IDENTITY", Basis(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)) },
		{ Variant::BASIS, "FLIP_X", Basis(Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)) },
		{ Variant::BASIS, "FLIP_Y", Basis(Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1)) },
		{ Variant::BASIS, "FLIP_Z", Basis(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1)) },
		{ Variant::PLANE, "PLANE_YZ", Plane(Vector3(1, 0, 0), 0) },
		{ Variant::PLANE, "PLANE_XZ", Plane(Vector3(0, 1, 0), 0) },
		{ Variant::PLANE, "PLANE_XY", Plane(Vector3(0, 0, 1), 0) },
		{ Variant::QUAT, "IDENTITY", Quat(0, 0, 0, 1) },
		// Colours: gray and the web names differ; transparent is white.
		{ Variant::COLOR, "aliceblue", Color::hex(0xf0f8ffff) },
		{ Variant::COLOR, "black", Color(0, 0, 0, 1) },
		{ Variant::COLOR, "transparent", Color(1, 1, 1, 0) },
		{ Variant::COLOR, "gray", Color(190 / 255.0, 190 / 255.0, 190 / 255.0, 1) },
		{ Variant::COLOR, "webgray", Color::hex(0x808080ff) },
		{ Variant::COLOR, "green", Color(0, 1, 0, 1) },
		{ Variant::COLOR, "webgreen", Color::hex(0x008000ff) },
		{ Variant::COLOR, "maroon", Color::hex(0xb03060ff) },
		{ Variant::COLOR, "webpurple", Color::hex(0x800080ff) },
		{ Variant::COLOR, "cornflower", Color::hex(0x6495edff) },
		{ Variant::COLOR, "rebeccapurple", Color::hex(0x663399ff) },
		{ Variant::COLOR, "yellowgreen", Color::hex(0x9acd32ff) },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(Variant::get_type_name(c.type)) + "." + c.name);
		bool valid = false;
		Variant v = Variant::get_constant_value(c.type, c.name, &valid);
		EXPECT_TRUE(valid);
		EXPECT_TRUE(Variant::has_constant(c.type, c.name));
		EXPECT_EQ(v.get_type(), c.value.get_type());
		EXPECT_TRUE(v == c.value) << u8(v.operator String());
	}

	for (Variant::Type t : { Variant::VECTOR2, Variant::VECTOR3 }) {
		bool valid = false;
		Variant inf = Variant::get_constant_value(t, "INF", &valid);
		EXPECT_TRUE(valid);
		const Vector3 v = t == Variant::VECTOR3 ? inf.operator Vector3() : Vector3(Vector2(inf).x, Vector2(inf).y, INFINITY);
		EXPECT_TRUE(std::isinf(v.x) && v.x > 0 && std::isinf(v.y) && v.y > 0 && std::isinf(v.z) && v.z > 0);
	}

	// Every colour constant agrees with the colour type's own table.
	List<StringName> colors;
	Variant::get_constants_for_type(Variant::COLOR, &colors);
	for (const List<StringName>::Element *E = colors.front(); E; E = E->next()) {
		EXPECT_TRUE(Variant::get_constant_value(Variant::COLOR, E->get()) == Variant(Color::named(E->get()))) << u8(E->get());
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantConstructTest, MissingConstants) {
	ErrorCapture errors;
	struct Case {
		Variant::Type type;
		const char *name;
	};
	const std::vector<Case> cases = {
		{ Variant::COLOR, "ALICEBLUE" }, { Variant::COLOR, "Aliceblue" }, { Variant::VECTOR2, "AXIS_Z" },
		{ Variant::VECTOR2, "FORWARD" }, { Variant::STRING, "ZERO" }, { Variant::QUAT, "ZERO" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(u8(Variant::get_type_name(c.type)) + "." + c.name);
		bool valid = true;
		Variant v = Variant::get_constant_value(c.type, c.name, &valid);
		EXPECT_FALSE(valid);
		EXPECT_TRUE(v == Variant(-1));
		EXPECT_FALSE(Variant::has_constant(c.type, c.name));
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantConstructTest, RegistrationAgainKeepsOneOfEach) {
	unregister_variant_methods();
	register_variant_methods();
	// The colour map is filled once per process and reused, not refilled.
	fill_named_color_table();
	EXPECT_EQ(constant_names(Variant::COLOR).size(), 146u);
	EXPECT_EQ(constant_names(Variant::VECTOR3).size(), 12u);

	List<MethodInfo> list;
	Variant::get_constructor_list(Variant::RECT2, &list);
	int records = 0;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		if (u8(E->get().arguments.front()->get().name) != "from") {
			records++;
		}
	}
	EXPECT_EQ(records, 2);

	Variant::CallError err;
	Variant v = construct(Variant::VECTOR3, { 1, 2, 3 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(v == Variant(Vector3(1, 2, 3)));
}

} // namespace
