#include "core/color.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "core/property_info.h"
#include "core/rid.h"
#include "core/variant.h"
#include "core/variant_call.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

const double HALF_PI = 1.5707963267948966;
const float S45 = 0.70710678f; // sin and cos of a quarter of a half turn

Variant call_with(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	return p_self.call(p_method, ptrs.data(), int(ptrs.size()), r_error);
}

// The floats a math value is made of, for a comparison with a tolerance.
bool floats_of(const Variant &p_v, std::vector<double> &r_out) {
	switch (p_v.get_type()) {
		case Variant::REAL:
			r_out = { double(p_v) };
			return true;
		case Variant::VECTOR2: {
			const Vector2 v = p_v;
			r_out = { v.x, v.y };
			return true;
		}
		case Variant::RECT2: {
			const Rect2 r = p_v;
			r_out = { r.position.x, r.position.y, r.size.x, r.size.y };
			return true;
		}
		case Variant::VECTOR3: {
			const Vector3 v = p_v;
			r_out = { v.x, v.y, v.z };
			return true;
		}
		case Variant::PLANE: {
			const Plane p = p_v;
			r_out = { p.normal.x, p.normal.y, p.normal.z, p.d };
			return true;
		}
		case Variant::QUAT: {
			const Quat q = p_v;
			r_out = { q.x, q.y, q.z, q.w };
			return true;
		}
		case Variant::COLOR: {
			const Color c = p_v;
			r_out = { c.r, c.g, c.b, c.a };
			return true;
		}
		case Variant::AABB: {
			const AABB a = p_v;
			r_out = { a.position.x, a.position.y, a.position.z, a.size.x, a.size.y, a.size.z };
			return true;
		}
		case Variant::BASIS: {
			const Basis b = p_v;
			r_out.clear();
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					r_out.push_back(b.elements[i][j]);
				}
			}
			return true;
		}
		case Variant::TRANSFORM2D: {
			const Transform2D t = p_v;
			r_out = { t.elements[0].x, t.elements[0].y, t.elements[1].x, t.elements[1].y, t.elements[2].x, t.elements[2].y };
			return true;
		}
		case Variant::TRANSFORM: {
			const Transform t = p_v;
			r_out.clear();
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					r_out.push_back(t.basis.elements[i][j]);
				}
			}
			r_out.insert(r_out.end(), { t.origin.x, t.origin.y, t.origin.z });
			return true;
		}
		case Variant::POOL_VECTOR2_ARRAY: {
			const PoolVector<Vector2> a = p_v;
			r_out.clear();
			for (int i = 0; i < a.size(); i++) {
				r_out.insert(r_out.end(), { a[i].x, a[i].y });
			}
			return true;
		}
		case Variant::POOL_VECTOR3_ARRAY: {
			const PoolVector<Vector3> a = p_v;
			r_out.clear();
			for (int i = 0; i < a.size(); i++) {
				r_out.insert(r_out.end(), { a[i].x, a[i].y, a[i].z });
			}
			return true;
		}
		default:
			return false;
	}
}

// Same type, and equal up to single-precision error for the math values.
::testing::AssertionResult near(const Variant &p_got, const Variant &p_want) {
	if (p_got.get_type() != p_want.get_type()) {
		return ::testing::AssertionFailure() << "type " << Variant::get_type_name(p_got.get_type()).utf8().get_data() << " (" << String(p_got).utf8().get_data() << "), want " << Variant::get_type_name(p_want.get_type()).utf8().get_data();
	}
	std::vector<double> g, w;
	if (!floats_of(p_got, g)) {
		if (p_got == p_want) {
			return ::testing::AssertionSuccess();
		}
		return ::testing::AssertionFailure() << String(p_got).utf8().get_data() << ", want " << String(p_want).utf8().get_data();
	}
	floats_of(p_want, w);
	bool ok = g.size() == w.size();
	for (size_t i = 0; ok && i < g.size(); i++) {
		if (std::isinf(w[i])) {
			ok = g[i] == w[i];
		} else {
			ok = std::fabs(g[i] - w[i]) <= 2e-6 * std::fmax(1.0, std::fabs(w[i]));
		}
	}
	if (ok) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << String(p_got).utf8().get_data() << ", want " << String(p_want).utf8().get_data();
}

struct Case {
	Variant self;
	const char *method;
	std::vector<Variant> args;
	Variant expected;
	const char *error = nullptr;   // the one error line the call prints
	const char *message = nullptr; // and its message, when it has one
};

// Runs each case through Variant::call: the call succeeds, gives the
// expected value, prints exactly the expected error line and leaves the
// value it was called on as it was.
void run_cases(const std::vector<Case> &p_cases) {
	for (const Case &c : p_cases) {
		SCOPED_TRACE(std::string(Variant::get_type_name(c.self.get_type()).utf8().get_data()) + "." + c.method + " on " + String(c.self).utf8().get_data());
		Variant self = c.self;
		ErrorCapture errors;
		Variant::CallError err;
		const Variant got = call_with(self, c.method, c.args, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(near(got, c.expected));
		EXPECT_TRUE(self == c.self) << "receiver changed to " << String(self).utf8().get_data();
		if (c.error) {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, c.error);
			EXPECT_EQ(errors.last().message, c.message ? c.message : "");
			EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);
		} else {
			EXPECT_EQ(errors.count(), 0u) << (errors.count() ? errors.last().error : "");
		}
	}
}

// One method as the method list shows it, e.g.
// "slerp(to: Vector2, weight: float) -> Vector2"; defaults after " = ", a
// method without a result without an arrow, one with a result of any type
// "-> Variant". A non-const method is prefixed with "mut ".
std::string signature(const MethodInfo &p_mi) {
	std::string s = (p_mi.flags & METHOD_FLAG_CONST) ? "" : "mut ";
	s += String(p_mi.name).utf8().get_data();
	s += "(";
	int i = 0;
	const int first_default = p_mi.arguments.size() - p_mi.default_arguments.size();
	for (const List<PropertyInfo>::Element *E = p_mi.arguments.front(); E; E = E->next(), i++) {
		if (i) {
			s += ", ";
		}
		s += E->get().name.utf8().get_data();
		s += ": ";
		s += E->get().type == Variant::NIL ? "Variant" : Variant::get_type_name(E->get().type).utf8().get_data();
		if (i >= first_default) {
			s += " = ";
			s += String(p_mi.default_arguments[i - first_default]).utf8().get_data();
		}
	}
	s += ")";
	if (p_mi.return_info.name == "ret") {
		s += " -> ";
		s += p_mi.return_info.type == Variant::NIL ? "Variant" : Variant::get_type_name(p_mi.return_info.type).utf8().get_data();
	} else if (p_mi.return_info.type != Variant::NIL || p_mi.return_info.name != "") {
		s += " -> ?";
	}
	return s;
}

class VariantCallMathTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		register_variant_methods();
	}

	// The type's methods as signatures, in the order the list gives them.
	static std::vector<std::string> listed(const Variant &p_value) {
		List<MethodInfo> list;
		p_value.get_method_list(&list);
		std::vector<std::string> out;
		for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
			out.push_back(signature(E->get()));
		}
		return out;
	}

	// The expected signatures, written in registration order, in the order
	// of the type's method map: ascending identity of the interned names.
	// Registration order itself does not show through the list.
	static std::vector<std::string> in_map_order(std::vector<std::string> p_lines) {
		auto key = [](const std::string &p_line) { return StringName(String::utf8(p_line.substr(0, p_line.find('(')).c_str())); };
		std::sort(p_lines.begin(), p_lines.end(), [&](const std::string &a, const std::string &b) { return key(a) < key(b); });
		return p_lines;
	}
};

PoolVector<Vector2> v2_array(std::initializer_list<Vector2> p_items) {
	PoolVector<Vector2> out;
	for (const Vector2 &v : p_items) {
		out.push_back(v);
	}
	return out;
}

PoolVector<Vector3> v3_array(std::initializer_list<Vector3> p_items) {
	PoolVector<Vector3> out;
	for (const Vector3 &v : p_items) {
		out.push_back(v);
	}
	return out;
}

// --- the tables ---

TEST_F(VariantCallMathTest, EveryMethodIsListedWithItsShape) {
	const std::map<Variant::Type, std::vector<std::string>> want = {
		{ Variant::VECTOR2, {
		                        "angle() -> float",
		                        "angle_to(to: Vector2) -> float",
		                        "angle_to_point(to: Vector2) -> float",
		                        "direction_to(b: Vector2) -> Vector2",
		                        "distance_to(to: Vector2) -> float",
		                        "distance_squared_to(to: Vector2) -> float",
		                        "length() -> float",
		                        "length_squared() -> float",
		                        "normalized() -> Vector2",
		                        "is_normalized() -> bool",
		                        "is_equal_approx(v: Vector2) -> bool",
		                        "posmod(mod: float) -> Vector2",
		                        "posmodv(modv: Vector2) -> Vector2",
		                        "project(b: Vector2) -> Vector2",
		                        "linear_interpolate(to: Vector2, weight: float) -> Vector2",
		                        "slerp(to: Vector2, weight: float) -> Vector2",
		                        "cubic_interpolate(b: Vector2, pre_a: Vector2, post_b: Vector2, weight: float) -> Vector2",
		                        "move_toward(to: Vector2, delta: float) -> Vector2",
		                        "rotated(angle: float) -> Vector2",
		                        "tangent() -> Vector2",
		                        "floor() -> Vector2",
		                        "ceil() -> Vector2",
		                        "round() -> Vector2",
		                        "snapped(by: Vector2) -> Vector2",
		                        "aspect() -> float",
		                        "dot(with: Vector2) -> float",
		                        "slide(n: Vector2) -> Vector2",
		                        "bounce(n: Vector2) -> Vector2",
		                        "reflect(n: Vector2) -> Vector2",
		                        "cross(with: Vector2) -> float",
		                        "abs() -> Vector2",
		                        "clamped(length: float) -> Vector2",
		                        "limit_length(length: float = 1) -> Vector2",
		                        "sign() -> Vector2",
		                    } },
		{ Variant::RECT2, {
		                      "get_area() -> float",
		                      "get_center() -> Vector2",
		                      "has_no_area() -> bool",
		                      "has_point(point: Vector2) -> bool",
		                      "is_equal_approx(rect: Rect2) -> bool",
		                      "intersects(b: Rect2, include_borders: bool = False) -> bool",
		                      "encloses(b: Rect2) -> bool",
		                      "clip(b: Rect2) -> Rect2",
		                      "merge(b: Rect2) -> Rect2",
		                      "expand(to: Vector2) -> Rect2",
		                      "grow(by: float) -> Rect2",
		                      "grow_margin(margin: int, by: float) -> Rect2",
		                      "grow_individual(left: float, top: float, right: float, bottom: float) -> Rect2",
		                      "abs() -> Rect2",
		                  } },
		{ Variant::VECTOR3, {
		                        "min_axis() -> int",
		                        "max_axis() -> int",
		                        "angle_to(to: Vector3) -> float",
		                        "signed_angle_to(to: Vector3, axis: Vector3) -> float",
		                        "direction_to(b: Vector3) -> Vector3",
		                        "distance_to(b: Vector3) -> float",
		                        "distance_squared_to(b: Vector3) -> float",
		                        "length() -> float",
		                        "length_squared() -> float",
		                        "normalized() -> Vector3",
		                        "is_normalized() -> bool",
		                        "is_equal_approx(v: Vector3) -> bool",
		                        "inverse() -> Vector3",
		                        "snapped(by: Vector3) -> Vector3",
		                        "rotated(axis: Vector3, angle: float) -> Vector3",
		                        "linear_interpolate(to: Vector3, weight: float) -> Vector3",
		                        "slerp(to: Vector3, weight: float) -> Vector3",
		                        "cubic_interpolate(b: Vector3, pre_a: Vector3, post_b: Vector3, weight: float) -> Vector3",
		                        "move_toward(to: Vector3, delta: float) -> Vector3",
		                        "dot(b: Vector3) -> float",
		                        "cross(b: Vector3) -> Vector3",
		                        "outer(b: Vector3) -> Basis",
		                        "to_diagonal_matrix() -> Basis",
		                        "abs() -> Vector3",
		                        "floor() -> Vector3",
		                        "ceil() -> Vector3",
		                        "round() -> Vector3",
		                        "posmod(mod: float) -> Vector3",
		                        "posmodv(modv: Vector3) -> Vector3",
		                        "project(b: Vector3) -> Vector3",
		                        "slide(n: Vector3) -> Vector3",
		                        "bounce(n: Vector3) -> Vector3",
		                        "reflect(n: Vector3) -> Vector3",
		                        "limit_length(length: float = 1) -> Vector3",
		                        "sign() -> Vector3",
		                    } },
		{ Variant::PLANE, {
		                      "normalized() -> Plane",
		                      "center() -> Vector3",
		                      "get_any_point() -> Vector3",
		                      "is_equal_approx(plane: Plane) -> bool",
		                      "is_point_over(point: Vector3) -> bool",
		                      "distance_to(point: Vector3) -> float",
		                      "has_point(point: Vector3, epsilon: float = 0.00001) -> bool",
		                      "project(point: Vector3) -> Vector3",
		                      "intersect_3(b: Plane, c: Plane) -> Vector3",
		                      "intersects_ray(from: Vector3, dir: Vector3) -> Vector3",
		                      "intersects_segment(begin: Vector3, end: Vector3) -> Vector3",
		                  } },
		{ Variant::QUAT, {
		                     "length() -> float",
		                     "length_squared() -> float",
		                     "normalized() -> Quat",
		                     "is_normalized() -> bool",
		                     "is_equal_approx(quat: Quat) -> bool",
		                     "inverse() -> Quat",
		                     "angle_to(to: Quat) -> float",
		                     "dot(b: Quat) -> float",
		                     "xform(v: Vector3) -> Vector3",
		                     "slerp(to: Quat, weight: float) -> Quat",
		                     "slerpni(to: Quat, weight: float) -> Quat",
		                     "cubic_slerp(b: Quat, pre_a: Quat, post_b: Quat, weight: float) -> Quat",
		                     "get_euler() -> Vector3",
		                     "set_euler(euler: Vector3)",
		                     "set_axis_angle(axis: Vector3, angle: float)",
		                 } },
		{ Variant::COLOR, {
		                      "to_argb32() -> int",
		                      "to_abgr32() -> int",
		                      "to_rgba32() -> int",
		                      "to_argb64() -> int",
		                      "to_abgr64() -> int",
		                      "to_rgba64() -> int",
		                      "gray() -> float",
		                      "get_luminance() -> float",
		                      "inverted() -> Color",
		                      "contrasted() -> Color",
		                      "linear_interpolate(to: Color, weight: float) -> Color",
		                      "blend(over: Color) -> Color",
		                      "lightened(amount: float) -> Color",
		                      "darkened(amount: float) -> Color",
		                      "to_html(with_alpha: bool = True) -> String",
		                      "from_hsv(h: float, s: float, v: float, a: float = 1) -> Color",
		                      "is_equal_approx(color: Color) -> bool",
		                  } },
		{ Variant::_RID, { "get_id() -> int" } },
		{ Variant::NODE_PATH, {
		                          "is_absolute() -> bool",
		                          "get_name_count() -> int",
		                          "get_name(idx: int) -> String",
		                          "get_subname_count() -> int",
		                          "get_subname(idx: int) -> String",
		                          "get_concatenated_subnames() -> String",
		                          "get_as_property_path() -> NodePath",
		                          "is_empty() -> bool",
		                      } },
		{ Variant::AABB, {
		                     "abs() -> AABB",
		                     "get_area() -> float",
		                     "get_center() -> Vector3",
		                     "has_no_area() -> bool",
		                     "has_no_surface() -> bool",
		                     "has_point(point: Vector3) -> bool",
		                     "is_equal_approx(aabb: AABB) -> bool",
		                     "intersects(with: AABB) -> bool",
		                     "encloses(with: AABB) -> bool",
		                     "intersects_plane(plane: Plane) -> bool",
		                     "intersects_segment(from: Vector3, to: Vector3) -> bool",
		                     "intersection(with: AABB) -> AABB",
		                     "merge(with: AABB) -> AABB",
		                     "expand(to_point: Vector3) -> AABB",
		                     "grow(by: float) -> AABB",
		                     "get_support(dir: Vector3) -> Vector3",
		                     "get_longest_axis() -> Vector3",
		                     "get_longest_axis_index() -> int",
		                     "get_longest_axis_size() -> float",
		                     "get_shortest_axis() -> Vector3",
		                     "get_shortest_axis_index() -> int",
		                     "get_shortest_axis_size() -> float",
		                     "get_endpoint(idx: int) -> Vector3",
		                 } },
		{ Variant::TRANSFORM2D, {
		                            "inverse() -> Transform2D",
		                            "affine_inverse() -> Transform2D",
		                            "get_rotation() -> float",
		                            "get_origin() -> Vector2",
		                            "get_scale() -> Vector2",
		                            "orthonormalized() -> Transform2D",
		                            "rotated(angle: float) -> Transform2D",
		                            "scaled(scale: Vector2) -> Transform2D",
		                            "translated(offset: Vector2) -> Transform2D",
		                            "xform(v: Variant) -> Variant",
		                            "xform_inv(v: Variant) -> Variant",
		                            "basis_xform(v: Vector2) -> Vector2",
		                            "basis_xform_inv(v: Vector2) -> Vector2",
		                            "interpolate_with(transform: Transform2D, weight: float) -> Transform2D",
		                            "is_equal_approx(transform: Transform2D) -> bool",
		                        } },
		{ Variant::BASIS, {
		                      "inverse() -> Basis",
		                      "transposed() -> Basis",
		                      "orthonormalized() -> Basis",
		                      "determinant() -> float",
		                      "rotated(axis: Vector3, angle: float) -> Basis",
		                      "scaled(scale: Vector3) -> Basis",
		                      "get_scale() -> Vector3",
		                      "get_euler() -> Vector3",
		                      "tdotx(with: Vector3) -> float",
		                      "tdoty(with: Vector3) -> float",
		                      "tdotz(with: Vector3) -> float",
		                      "xform(v: Vector3) -> Vector3",
		                      "xform_inv(v: Vector3) -> Vector3",
		                      "get_orthogonal_index() -> int",
		                      "slerp(to: Basis, weight: float) -> Basis",
		                      "is_equal_approx(b: Basis, epsilon: float = 0.00001) -> bool",
		                      "get_rotation_quat() -> Quat",
		                  } },
		{ Variant::TRANSFORM, {
		                          "inverse() -> Transform",
		                          "affine_inverse() -> Transform",
		                          "orthonormalized() -> Transform",
		                          "rotated(axis: Vector3, angle: float) -> Transform",
		                          "scaled(scale: Vector3) -> Transform",
		                          "translated(offset: Vector3) -> Transform",
		                          "looking_at(target: Vector3, up: Vector3) -> Transform",
		                          "interpolate_with(transform: Transform, weight: float) -> Transform",
		                          "is_equal_approx(transform: Transform) -> bool",
		                          "xform(v: Variant) -> Variant",
		                          "xform_inv(v: Variant) -> Variant",
		                      } },
	};
	const std::map<Variant::Type, int> counts = {
		{ Variant::VECTOR2, 34 }, { Variant::RECT2, 14 }, { Variant::VECTOR3, 35 }, { Variant::PLANE, 11 },
		{ Variant::QUAT, 15 }, { Variant::COLOR, 17 }, { Variant::_RID, 1 }, { Variant::NODE_PATH, 8 },
		{ Variant::AABB, 23 }, { Variant::TRANSFORM2D, 15 }, { Variant::BASIS, 17 }, { Variant::TRANSFORM, 11 }
	};
	for (const auto &kv : want) {
		SCOPED_TRACE(Variant::get_type_name(kv.first).utf8().get_data());
		ASSERT_EQ(int(kv.second.size()), counts.at(kv.first));
		Variant::CallError err;
		const Variant value = Variant::construct(kv.first, nullptr, 0, err);
		ASSERT_EQ(value.get_type(), kv.first);
		EXPECT_EQ(listed(value), in_map_order(kv.second));
	}
}

TEST_F(VariantCallMathTest, DefaultsAreStoredAsTheirOwnTypes) {
	// The float defaults are 64-bit values: exactly 1.0, or the double
	// nearest to 0.00001 (not the float nearest to it).
	struct Row {
		Variant::Type type;
		const char *method;
		Variant value;
	} rows[] = {
		{ Variant::VECTOR2, "limit_length", 1.0 },
		{ Variant::VECTOR3, "limit_length", 1.0 },
		{ Variant::RECT2, "intersects", false },
		{ Variant::PLANE, "has_point", 0.00001 },
		{ Variant::COLOR, "to_html", true },
		{ Variant::COLOR, "from_hsv", 1.0 },
		{ Variant::BASIS, "is_equal_approx", 0.00001 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		const Vector<Variant> defaults = Variant::get_method_default_arguments(r.type, r.method);
		ASSERT_EQ(defaults.size(), 1);
		EXPECT_EQ(defaults[0].get_type(), r.value.get_type());
		EXPECT_TRUE(defaults[0] == r.value);
	}
}

TEST_F(VariantCallMathTest, QuatSettersAreConstWithoutResult) {
	for (const char *name : { "set_euler", "set_axis_angle" }) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(Variant::is_method_const(Variant::QUAT, name));
		bool has_return = true;
		EXPECT_EQ(Variant::get_method_return_type(Variant::QUAT, name, &has_return), Variant::NIL);
		EXPECT_FALSE(has_return);
	}
	bool has_return = false;
	Variant::get_method_return_type(Variant::QUAT, "get_euler", &has_return);
	EXPECT_TRUE(has_return);
}

// --- calls ---

TEST_F(VariantCallMathTest, Vector2Methods) {
	const Vector2 v34(3, 4);
	const char *normal_error = "Condition \"!p_normal.is_normalized()\" is true. Returned: Vector2()";
	const char *normal_msg = "The normal Vector2 must be normalized.";
	run_cases({
	    { v34, "angle", {}, std::atan2(4.0, 3.0) },
	    { Vector2(1, 0), "angle_to", { Vector2(0, 1) }, HALF_PI },
	    { Vector2(1, 0), "angle_to_point", { Vector2(0, 1) }, -HALF_PI / 2 },
	    { Vector2(1, 1), "direction_to", { Vector2(4, 5) }, Vector2(0.6f, 0.8f) },
	    { Vector2(), "distance_to", { v34 }, 5.0 },
	    { Vector2(), "distance_squared_to", { v34 }, 25.0 },
	    { v34, "length", {}, 5.0 },
	    { v34, "length_squared", {}, 25.0 },
	    { v34, "normalized", {}, Vector2(0.6f, 0.8f) },
	    { Vector2(), "normalized", {}, Vector2() },
	    { Vector2(0.6f, 0.8f), "is_normalized", {}, true },
	    { v34, "is_normalized", {}, false },
	    { Vector2(1, 2), "is_equal_approx", { Vector2(1, 2.000001f) }, true },
	    { Vector2(1, 2), "is_equal_approx", { Vector2(1, 2.1f) }, false },
	    { Vector2(5, -3), "posmod", { 4 }, Vector2(1, 1) },
	    { Vector2(5, -3), "posmodv", { Vector2(3, 2) }, Vector2(2, 1) },
	    { Vector2(2, 2), "project", { Vector2(3, 0) }, Vector2(2, 0) },
	    { Vector2(), "linear_interpolate", { Vector2(4, 8), 0.25 }, Vector2(1, 2) },
	    { Vector2(1, 0), "slerp", { Vector2(0, 1), 0.5 }, Vector2(S45, S45) },
	    { Vector2(2, 0), "slerp", { Vector2(0, 1), 0.5 }, Vector2(), "Condition \"!is_normalized()\" is true. Returned: Vector2()", "The start Vector2 must be normalized." },
	    { Vector2(), "cubic_interpolate", { Vector2(1, 1), Vector2(), Vector2(1, 1), 0.5 }, Vector2(0.5f, 0.5f) },
	    { Vector2(), "move_toward", { Vector2(10, 0), 3 }, Vector2(3, 0) },
	    { Vector2(), "move_toward", { Vector2(1, 0), 3 }, Vector2(1, 0) },
	    { Vector2(1, 0), "rotated", { HALF_PI }, Vector2(0, 1) },
	    { Vector2(1, 2), "tangent", {}, Vector2(2, -1) },
	    { Vector2(1.5f, -1.5f), "floor", {}, Vector2(1, -2) },
	    { Vector2(1.5f, -1.5f), "ceil", {}, Vector2(2, -1) },
	    { Vector2(1.5f, -1.5f), "round", {}, Vector2(2, -2) },
	    { Vector2(7, 3), "snapped", { Vector2(5, 2) }, Vector2(5, 4) },
	    { Vector2(4, 2), "aspect", {}, 2.0 },
	    { Vector2(1, 0), "aspect", {}, double(INFINITY) },
	    { Vector2(1, 2), "dot", { v34 }, 11.0 },
	    { Vector2(1, -1), "slide", { Vector2(0, 1) }, Vector2(1, 0) },
	    { Vector2(1, -1), "bounce", { Vector2(0, 1) }, Vector2(1, 1) },
	    { Vector2(1, -1), "reflect", { Vector2(0, 1) }, Vector2(-1, -1) },
	    { Vector2(1, -1), "slide", { Vector2(0, 2) }, Vector2(), normal_error, normal_msg },
	    { Vector2(1, -1), "bounce", { Vector2(0, 2) }, Vector2(), normal_error, normal_msg },
	    { Vector2(1, -1), "reflect", { Vector2(0, 2) }, Vector2(), normal_error, normal_msg },
	    { Vector2(1, 2), "cross", { v34 }, -2.0 },
	    { Vector2(-1, 2), "abs", {}, Vector2(1, 2) },
	    { v34, "limit_length", {}, Vector2(0.6f, 0.8f) },
	    { v34, "limit_length", { 10 }, v34 },
	    { v34, "limit_length", { 2.5 }, Vector2(1.5f, 2) },
	    { Vector2(-2, 0), "sign", {}, Vector2(-1, 1) },
	});
}

TEST_F(VariantCallMathTest, ClampedWarnsOnceAndLimitsTheLength) {
	ErrorCapture errors;
	Variant v = Vector2(3, 4);
	Variant::CallError err;
	// Another test may have used the operation already: at most one warning
	// over two calls, and none on a third.
	EXPECT_TRUE(near(call_with(v, "clamped", { 2.5 }, err), Vector2(1.5f, 2)));
	EXPECT_TRUE(near(call_with(v, "clamped", { 10 }, err), Vector2(3, 4)));
	ASSERT_LE(errors.count(), 1u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.type, ERR_HANDLER_WARNING);
		EXPECT_EQ(r.error, "This method has been deprecated and will be removed in the future.");
		EXPECT_EQ(r.message, "'Vector2.clamped()' is deprecated because it has been renamed to 'limit_length'.");
	}
	errors.clear();
	call_with(v, "clamped", { 1 }, err);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
}

TEST_F(VariantCallMathTest, Rect2Methods) {
	const Rect2 r(1, 2, 3, 4);
	const Rect2 unit(0, 0, 1, 1);
	run_cases({
	    { r, "get_area", {}, 12.0 },
	    { r, "get_center", {}, Vector2(2.5f, 4) },
	    { Rect2(0, 0, 0, 5), "has_no_area", {}, true },
	    { r, "has_no_area", {}, false },
	    { Rect2(0, 0, 2, 2), "has_point", { Vector2(0, 0) }, true },
	    { Rect2(0, 0, 2, 2), "has_point", { Vector2(2, 1) }, false },
	    { r, "is_equal_approx", { Rect2(1, 2, 3, 4.000001f) }, true },
	    { r, "is_equal_approx", { Rect2(1, 2, 3, 5) }, false },
	    { Rect2(0, 0, 2, 2), "intersects", { Rect2(2, 0, 2, 2) }, false },
	    { Rect2(0, 0, 2, 2), "intersects", { Rect2(2, 0, 2, 2), true }, true },
	    { Rect2(0, 0, 2, 2), "intersects", { Rect2(1, 1, 2, 2), false }, true },
	    { Rect2(0, 0, 4, 4), "encloses", { Rect2(1, 1, 3, 3) }, true },
	    { Rect2(0, 0, 4, 4), "encloses", { Rect2(1, 1, 4, 3) }, false },
	    { Rect2(0, 0, 4, 4), "clip", { Rect2(2, 2, 4, 4) }, Rect2(2, 2, 2, 2) },
	    { Rect2(0, 0, 4, 4), "clip", { Rect2(5, 5, 1, 1) }, Rect2() },
	    { unit, "merge", { Rect2(2, 2, 1, 1) }, Rect2(0, 0, 3, 3) },
	    { unit, "expand", { Vector2(3, -1) }, Rect2(0, -1, 3, 2) },
	    { Rect2(1, 1, 2, 2), "grow", { 1 }, Rect2(0, 0, 4, 4) },
	    { unit, "grow_margin", { 0, 1 }, Rect2(-1, 0, 2, 1) },
	    { unit, "grow_margin", { 1, 1 }, Rect2(0, -1, 1, 2) },
	    { unit, "grow_margin", { 2, 1 }, Rect2(0, 0, 2, 1) },
	    { unit, "grow_margin", { 3, 1 }, Rect2(0, 0, 1, 2) },
	    { unit, "grow_margin", { 4, 1 }, unit },
	    { unit, "grow_margin", { -1, 1 }, unit },
	    { unit, "grow_individual", { 1, 2, 3, 4 }, Rect2(-1, -2, 5, 7) },
	    { Rect2(2, 2, -2, -3), "abs", {}, Rect2(0, -1, 2, 3) },
	});
	EXPECT_EQ(Variant::get_method_argument_names(Variant::RECT2, "grow_individual").size(), 4);
}

TEST_F(VariantCallMathTest, Vector3Methods) {
	const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	const char *normal_error = "Condition \"!p_normal.is_normalized()\" is true. Returned: Vector3()";
	const char *normal_msg = "The normal Vector3 must be normalized.";
	run_cases({
	    { Vector3(1, 1, 2), "min_axis", {}, 1 },
	    { Vector3(1, 1, 1), "min_axis", {}, 2 },
	    { Vector3(3, 1, 2), "min_axis", {}, 1 },
	    { Vector3(2, 2, 1), "max_axis", {}, 0 },
	    { Vector3(1, 1, 1), "max_axis", {}, 0 },
	    { Vector3(1, 1, 2), "max_axis", {}, 2 },
	    { x, "angle_to", { y }, HALF_PI },
	    { x, "signed_angle_to", { y, z }, HALF_PI },
	    { x, "signed_angle_to", { y, -z }, -HALF_PI },
	    { Vector3(), "direction_to", { Vector3(0, 3, 4) }, Vector3(0, 0.6f, 0.8f) },
	    { Vector3(), "distance_to", { Vector3(2, 3, 6) }, 7.0 },
	    { Vector3(), "distance_squared_to", { Vector3(2, 3, 6) }, 49.0 },
	    { Vector3(2, 3, 6), "length", {}, 7.0 },
	    { Vector3(2, 3, 6), "length_squared", {}, 49.0 },
	    { Vector3(0, 3, 4), "normalized", {}, Vector3(0, 0.6f, 0.8f) },
	    { Vector3(), "normalized", {}, Vector3() },
	    { Vector3(0, 0.6f, 0.8f), "is_normalized", {}, true },
	    { Vector3(0, 3, 4), "is_normalized", {}, false },
	    { x, "is_equal_approx", { Vector3(1.000001f, 0, 0) }, true },
	    { x, "is_equal_approx", { y }, false },
	    { Vector3(2, 4, -0.5f), "inverse", {}, Vector3(0.5f, 0.25f, -2) },
	    { Vector3(7, 3, 1), "snapped", { Vector3(5, 2, 1) }, Vector3(5, 4, 1) },
	    { x, "rotated", { z, HALF_PI }, y },
	    { Vector3(), "linear_interpolate", { Vector3(4, 8, 12), 0.25 }, Vector3(1, 2, 3) },
	    { x, "slerp", { y, 0.5 }, Vector3(S45, S45, 0) },
	    { Vector3(), "cubic_interpolate", { Vector3(1, 1, 1), Vector3(), Vector3(1, 1, 1), 0.5 }, Vector3(0.5f, 0.5f, 0.5f) },
	    { Vector3(), "move_toward", { Vector3(0, 10, 0), 3 }, Vector3(0, 3, 0) },
	    { Vector3(1, 2, 3), "dot", { Vector3(4, 5, 6) }, 32.0 },
	    { x, "cross", { y }, z },
	    { Vector3(1, 2, 3), "outer", { x }, Basis(1, 0, 0, 2, 0, 0, 3, 0, 0) },
	    { Vector3(1, 2, 3), "to_diagonal_matrix", {}, Basis(1, 0, 0, 0, 2, 0, 0, 0, 3) },
	    { Vector3(-1, 2, -3), "abs", {}, Vector3(1, 2, 3) },
	    { Vector3(1.5f, -1.5f, 2), "floor", {}, Vector3(1, -2, 2) },
	    { Vector3(1.5f, -1.5f, 2), "ceil", {}, Vector3(2, -1, 2) },
	    { Vector3(1.5f, -1.5f, 2.4f), "round", {}, Vector3(2, -2, 2) },
	    { Vector3(5, -3, 4), "posmod", { 4 }, Vector3(1, 1, 0) },
	    { Vector3(5, -3, 4), "posmodv", { Vector3(3, 2, 3) }, Vector3(2, 1, 1) },
	    { Vector3(2, 2, 2), "project", { Vector3(0, 3, 0) }, Vector3(0, 2, 0) },
	    { Vector3(1, -1, 0), "slide", { y }, x },
	    { Vector3(1, -1, 0), "bounce", { y }, Vector3(1, 1, 0) },
	    { Vector3(1, -1, 0), "reflect", { y }, Vector3(-1, -1, 0) },
	    { Vector3(1, -1, 0), "slide", { Vector3(0, 2, 0) }, Vector3(), normal_error, normal_msg },
	    { Vector3(1, -1, 0), "bounce", { Vector3(0, 2, 0) }, Vector3(), normal_error, normal_msg },
	    { Vector3(1, -1, 0), "reflect", { Vector3(0, 2, 0) }, Vector3(), normal_error, normal_msg },
	    { Vector3(0, 3, 4), "limit_length", {}, Vector3(0, 0.6f, 0.8f) },
	    { Vector3(0, 3, 4), "limit_length", { 10 }, Vector3(0, 3, 4) },
	    { Vector3(-2, 0, 3), "sign", {}, Vector3(-1, 1, 1) },
	});
}

TEST_F(VariantCallMathTest, Vector3AxisErrorsComeFromTheRotation) {
	// A non-unit axis, and slerp between parallel vectors (no axis at all),
	// print the rotation's axis error and give the vector back unrotated.
	Variant v = Vector3(1, 0, 0);
	ErrorCapture errors;
	Variant::CallError err;
	EXPECT_TRUE(near(call_with(v, "rotated", { Vector3(0, 0, 2), HALF_PI }, err), Vector3(1, 0, 0)));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().error.find("is_normalized()"), std::string::npos) << errors.last().error;
	errors.clear();
	EXPECT_TRUE(near(call_with(v, "slerp", { Vector3(2, 0, 0), 0.5 }, err), Vector3(1, 0, 0)));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_NE(errors.last().error.find("is_normalized()"), std::string::npos) << errors.last().error;
}

TEST_F(VariantCallMathTest, PlaneMethods) {
	const Plane p(0, 1, 0, 2); // y = 2
	const Vector3 o;
	run_cases({
	    { Plane(0, 2, 0, 4), "normalized", {}, p },
	    { p, "center", {}, Vector3(0, 2, 0) },
	    { p, "get_any_point", {}, Vector3(0, 2, 0) },
	    { p, "is_equal_approx", { Plane(0, 1, 0, 2.000001f) }, true },
	    { p, "is_equal_approx", { Plane(0, 1, 0, 3) }, false },
	    { p, "is_point_over", { Vector3(0, 3, 0) }, true },
	    { p, "is_point_over", { Vector3(0, 2, 0) }, false },
	    { p, "distance_to", { Vector3(0, 5, 0) }, 3.0 },
	    { p, "distance_to", { o }, -2.0 },
	    { p, "has_point", { Vector3(1, 2, 1) }, true },
	    { p, "has_point", { Vector3(0, 2.0001f, 0) }, false },
	    { p, "has_point", { Vector3(0, 2.0001f, 0), 0.001 }, true },
	    { p, "has_point", { Vector3(0, 2.0001f, 0), 0 }, false },
	    { p, "has_point", { Vector3(5, 2, 5), 0 }, true },
	    { p, "project", { Vector3(3, 7, 1) }, Vector3(3, 2, 1) },
	    { Plane(1, 0, 0, 1), "intersect_3", { p, Plane(0, 0, 1, 3) }, Vector3(1, 2, 3) },
	    { Plane(1, 0, 0, 1), "intersect_3", { Plane(1, 0, 0, 5), Plane(0, 0, 1, 3) }, Variant() },
	    { p, "intersects_ray", { o, Vector3(0, 1, 0) }, Vector3(0, 2, 0) },
	    { p, "intersects_ray", { o, Vector3(1, 0, 0) }, Variant() },
	    { p, "intersects_ray", { o, Vector3(0, -1, 0) }, Variant() },
	    { p, "intersects_segment", { o, Vector3(0, 4, 0) }, Vector3(0, 2, 0) },
	    { p, "intersects_segment", { o, Vector3(0, 1, 0) }, Variant() },
	    { p, "intersects_segment", { o, Vector3(3, 0, 0) }, Variant() },
	});
}

TEST_F(VariantCallMathTest, PlaneEpsilonArrivesAsAFloat) {
	// The default is the double nearest to 0.00001; the operation sees the
	// float nearest to it, and a point exactly that far away counts as on
	// the plane.
	const float eps = float(0.00001);
	Variant p = Plane(0, 1, 0, 0);
	Variant::CallError err;
	EXPECT_TRUE(bool(call_with(p, "has_point", { Vector3(0, eps, 0) }, err)));
	EXPECT_FALSE(bool(call_with(p, "has_point", { Vector3(0, std::nextafter(eps, 1.0f), 0) }, err)));
}

TEST_F(VariantCallMathTest, QuatMethods) {
	const Quat id;
	const Quat qz90(0, 0, S45, S45);
	const Quat qy90(0, S45, 0, S45);
	const Quat qz45(0, 0, 0.38268343f, 0.92387953f);
	const Quat big(0, 0, 0, 2);
	const char *receiver = "Condition \"!is_normalized()\" is true. Returned: Quat()";
	const char *end = "Condition \"!p_to.is_normalized()\" is true. Returned: Quat()";
	const char *unit_msg = "The quaternion must be normalized.";
	run_cases({
	    { big, "length", {}, 2.0 },
	    { big, "length_squared", {}, 4.0 },
	    { big, "normalized", {}, id },
	    { qz90, "is_normalized", {}, true },
	    { big, "is_normalized", {}, false },
	    { qz90, "is_equal_approx", { Quat(0, 0, S45, S45 + 1e-7f) }, true },
	    { qz90, "is_equal_approx", { id }, false },
	    { Quat(0, 0.6f, 0, 0.8f), "inverse", {}, Quat(0, -0.6f, 0, 0.8f) },
	    { big, "inverse", {}, id, receiver, unit_msg },
	    { id, "angle_to", { qy90 }, HALF_PI },
	    { Quat(1, 2, 3, 4), "dot", { Quat(5, 6, 7, 8) }, 70.0 },
	    { qz90, "xform", { Vector3(1, 0, 0) }, Vector3(0, 1, 0) },
	    { big, "xform", { Vector3(1, 2, 3) }, Vector3(1, 2, 3), "Condition \"!is_normalized()\" is true. Returned: v", unit_msg },
	    { id, "slerp", { qz90, 0.5 }, qz45 },
	    { id, "slerpni", { qz90, 0.5 }, qz45 },
	    { id, "cubic_slerp", { qz90, id, qz90, 1.0 }, qz90 },
	    { big, "slerp", { qz90, 0.5 }, id, receiver, "The start quaternion must be normalized." },
	    { id, "slerp", { big, 0.5 }, id, end, "The end quaternion must be normalized." },
	    { big, "slerpni", { qz90, 0.5 }, id, receiver, "The start quaternion must be normalized." },
	    { id, "slerpni", { big, 0.5 }, id, end, "The end quaternion must be normalized." },
	    { big, "cubic_slerp", { qz90, id, qz90, 0.5 }, id, receiver, "The start quaternion must be normalized." },
	    { id, "cubic_slerp", { big, id, qz90, 0.5 }, id, "Condition \"!p_b.is_normalized()\" is true. Returned: Quat()", "The end quaternion must be normalized." },
	    { qy90, "get_euler", {}, Vector3(0, HALF_PI, 0) },
	    { big, "get_euler", {}, Vector3(), "Condition \"!is_normalized()\" is true. Returned: Vector3(0, 0, 0)", unit_msg },
	});
}

TEST_F(VariantCallMathTest, QuatSettersChangeTheValueInPlace) {
	const Quat qy90(0, S45, 0, S45);
	struct Row {
		const char *method;
		std::vector<Variant> args;
	} rows[] = {
		{ "set_euler", { Vector3(0, HALF_PI, 0) } },
		{ "set_axis_angle", { Vector3(0, 1, 0), HALF_PI } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Variant q = Quat();
		Variant::CallError err;
		ErrorCapture errors;
		const Variant ret = call_with(q, r.method, r.args, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_TRUE(near(q, qy90));
		EXPECT_EQ(errors.count(), 0u);
	}

	// A non-unit axis prints the error and leaves the value as it was.
	Variant q = Quat(0, 0, S45, S45);
	ErrorCapture errors;
	Variant::CallError err;
	const Variant ret = call_with(q, "set_axis_angle", { Vector3(0, 2, 0), 1.0 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_TRUE(q == Variant(Quat(0, 0, S45, S45)));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"!axis.is_normalized()\" is true.");
	EXPECT_EQ(errors.last().message, "The axis Vector3 must be normalized.");
}

TEST_F(VariantCallMathTest, ColorMethods) {
	const Color c(0.2f, 0.4f, 0.6f, 0.8f); // bytes 33 66 99 cc, words 3333 6666 9999 cccc
	const Color white(1, 1, 1, 1);
	run_cases({
	    { c, "to_rgba32", {}, int64_t(0x336699CC) },
	    { c, "to_argb32", {}, int64_t(0xCC336699) },
	    { c, "to_abgr32", {}, int64_t(0xCC996633) },
	    { white, "to_rgba32", {}, int64_t(4294967295LL) },
	    { c, "to_rgba64", {}, int64_t(0x333366669999CCCCULL) },
	    { c, "to_argb64", {}, int64_t(0xCCCC333366669999ULL) },
	    { c, "to_abgr64", {}, int64_t(0xCCCC999966663333ULL) },
	    { white, "to_rgba64", {}, int64_t(-1) },
	    { Color(1, 0, 0), "get_luminance", {}, double(float(0.2126)) },
	    { Color(0.5f, 0.5f, 0.5f, 0), "get_luminance", {}, 0.5 },
	    { Color(0.25f, 0.5f, 1, 0.5f), "inverted", {}, Color(0.75f, 0.5f, 0, 0.5f) },
	    { Color(0.25f, 0.5f, 0.75f, 1), "contrasted", {}, Color(0.75f, 0, 0.25f, 1) },
	    { Color(0, 0, 0, 0), "linear_interpolate", { white, 0.25 }, Color(0.25f, 0.25f, 0.25f, 0.25f) },
	    { Color(0, 0, 1, 0.5f), "blend", { Color(1, 0, 0, 1) }, Color(1, 0, 0, 1) },
	    { Color(0, 0, 1, 1), "blend", { Color(1, 0, 0, 0.5f) }, Color(0.5f, 0, 0.5f, 1) },
	    { Color(0, 0, 0, 0), "blend", { Color(1, 1, 1, 0) }, Color(0, 0, 0, 0) },
	    { Color(0.5f, 0.5f, 0.5f, 0.3f), "lightened", { 0.5 }, Color(0.75f, 0.75f, 0.75f, 0.3f) },
	    { Color(0.5f, 0.5f, 0.5f, 0.3f), "darkened", { 0.5 }, Color(0.25f, 0.25f, 0.25f, 0.3f) },
	    { Color(1, 0, 0, 0.2f), "to_html", {}, "33ff0000" }, // alpha in front
	    { Color(1, 0, 0, 0.2f), "to_html", { false }, "ff0000" },
	    { c, "from_hsv", { 0, 1, 1 }, Color(1, 0, 0, 1) },
	    { Color(), "from_hsv", { 0, 1, 1 }, Color(1, 0, 0, 1) },
	    { white, "from_hsv", { 2.0 / 3.0, 1, 1, 0.5 }, Color(0, 0, 1, 0.5f) },
	    { c, "is_equal_approx", { Color(0.2f, 0.4f, 0.6f, 0.8000001f) }, true },
	    { c, "is_equal_approx", { white }, false },
	});
}

TEST_F(VariantCallMathTest, ColorGrayWarnsOnce) {
	ErrorCapture errors;
	Variant c = Color(0.1f, 0.2f, 0.6f);
	Variant::CallError err;
	EXPECT_TRUE(near(call_with(c, "gray", {}, err), 0.3));
	EXPECT_TRUE(near(call_with(c, "gray", {}, err), 0.3));
	ASSERT_LE(errors.count(), 1u);
	for (const ErrorRecord &r : errors.records) {
		EXPECT_EQ(r.type, ERR_HANDLER_WARNING);
		EXPECT_EQ(r.error, "This method has been deprecated and will be removed in the future.");
	}
	errors.clear();
	call_with(c, "gray", {}, err);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(VariantCallMathTest, ArgumentCountsAndTypesAreChecked) {
	struct Row {
		Variant self;
		const char *method;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	} rows[] = {
		{ Color(), "from_hsv", { 0, 1 }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 3, Variant::NIL },
		{ Color(), "from_hsv", { 0, 1, 1, 1, 1 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 4, Variant::NIL },
		{ Rect2(), "intersects", {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ Vector2(), "dot", { "text" }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::VECTOR2 },
		{ Transform2D(), "basis_xform", { Rect2() }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::VECTOR2 },
		{ Basis(), "xform", { Vector2() }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::VECTOR3 },
		{ Vector3(), "no_such_method", {}, Variant::CallError::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Variant self = r.self;
		Variant::CallError err;
		const Variant ret = call_with(self, r.method, r.args, err);
		EXPECT_EQ(err.error, r.error);
		if (r.error != Variant::CallError::CALL_ERROR_INVALID_METHOD) {
			EXPECT_EQ(err.argument, r.argument);
		}
		if (r.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(err.expected, r.expected);
		}
		EXPECT_EQ(ret.get_type(), Variant::NIL);
	}

	// An int where a float is declared is converted.
	Variant v = Vector2(3, 4);
	Variant::CallError err;
	EXPECT_TRUE(near(call_with(v, "limit_length", { 2 }, err), Vector2(1.2f, 1.6f)));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
}

TEST_F(VariantCallMathTest, RidAndNodePathMethods) {
	struct Rec : public RID_Data {};
	RID_OwnerBase::init_rid();
	RID_Owner<Rec> owner;
	Rec rec;
	const RID rid = owner.make_rid(&rec);
	ASSERT_GE(rid.get_id(), 2u);

	const NodePath path("/root/a:b:c");
	run_cases({
	    { RID(), "get_id", {}, int64_t(0) },
	    { rid, "get_id", {}, int64_t(rid.get_id()) },
	    { path, "is_absolute", {}, true },
	    { NodePath("a"), "is_absolute", {}, false },
	    { path, "get_name_count", {}, 2 },
	    { path, "get_name", { 1 }, "a" },
	    { path, "get_subname_count", {}, 2 },
	    { path, "get_subname", { 0 }, "b" },
	    { path, "get_concatenated_subnames", {}, "b:c" },
	    { path, "get_as_property_path", {}, NodePath(":root/a:b:c") },
	    { path, "is_empty", {}, false },
	    { NodePath(), "is_empty", {}, true },
	});
	owner.free(rid);

	// The names come back as String values; a bad index prints the path's
	// index error and gives the empty string.
	Variant p = path;
	Variant::CallError err;
	EXPECT_EQ(call_with(p, "get_name", { 0 }, err).get_type(), Variant::STRING);
	ErrorCapture errors;
	const Variant bad = call_with(p, "get_name", { 5 }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(bad == Variant(String()));
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error.rfind("Index p_idx = 5 is out of bounds", 0), 0u) << errors.last().error;
}

TEST_F(VariantCallMathTest, AABBMethods) {
	const AABB a(Vector3(1, 2, 3), Vector3(4, 5, 6));
	const AABB cube(Vector3(), Vector3(2, 2, 2));
	const AABB unit(Vector3(), Vector3(1, 1, 1));
	const char *endpoint_error = "Method failed. Returning: Vector3()";
	run_cases({
	    { AABB(Vector3(1, 1, 1), Vector3(-2, 3, -4)), "abs", {}, AABB(Vector3(-1, 1, -3), Vector3(2, 3, 4)) },
	    { a, "get_area", {}, 120.0 },
	    { a, "get_center", {}, Vector3(3, 4.5f, 6) },
	    { AABB(Vector3(), Vector3(1, 0, 1)), "has_no_area", {}, true },
	    { AABB(Vector3(), Vector3(1, 0, 1)), "has_no_surface", {}, false },
	    { AABB(), "has_no_surface", {}, true },
	    { a, "has_no_area", {}, false },
	    { a, "has_point", { Vector3(1, 2, 3) }, true },
	    { a, "has_point", { Vector3(5, 7, 9) }, true },
	    { a, "has_point", { Vector3(0, 2, 3) }, false },
	    { a, "is_equal_approx", { AABB(Vector3(1, 2, 3), Vector3(4, 5, 6.000001f)) }, true },
	    { a, "is_equal_approx", { cube }, false },
	    { cube, "intersects", { AABB(Vector3(2, 0, 0), Vector3(1, 1, 1)) }, false },
	    { cube, "intersects", { AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)) }, true },
	    { AABB(Vector3(), Vector3(10, 10, 10)), "encloses", { unit }, true },
	    { a, "encloses", { a }, false },
	    { a, "intersects_plane", { Plane(0, 1, 0, 4) }, true },
	    { a, "intersects_plane", { Plane(0, 1, 0, 100) }, false },
	    { a, "intersects_segment", { Vector3(0, 4, 5), Vector3(10, 4, 5) }, true },
	    { a, "intersects_segment", { Vector3(), Vector3(0, 1, 0) }, false },
	    { cube, "intersection", { AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)) }, AABB(Vector3(1, 1, 1), Vector3(1, 1, 1)) },
	    { cube, "merge", { AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)) }, AABB(Vector3(), Vector3(3, 3, 3)) },
	    { unit, "expand", { Vector3(-1, 0, 0) }, AABB(Vector3(-1, 0, 0), Vector3(2, 1, 1)) },
	    { unit, "grow", { 1 }, AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)) },
	    { a, "get_support", { Vector3(1, -1, 1) }, Vector3(1, 7, 3) },
	    { a, "get_longest_axis", {}, Vector3(0, 0, 1) },
	    { a, "get_longest_axis_index", {}, 2 },
	    { a, "get_longest_axis_size", {}, 6.0 },
	    { a, "get_shortest_axis", {}, Vector3(1, 0, 0) },
	    { a, "get_shortest_axis_index", {}, 0 },
	    { a, "get_shortest_axis_size", {}, 4.0 },
	    { a, "get_endpoint", { 0 }, Vector3(1, 2, 3) },
	    { a, "get_endpoint", { 1 }, Vector3(1, 2, 9) },
	    { a, "get_endpoint", { 2 }, Vector3(1, 7, 3) },
	    { a, "get_endpoint", { 4 }, Vector3(5, 2, 3) },
	    { a, "get_endpoint", { 7 }, Vector3(5, 7, 9) },
	    { a, "get_endpoint", { 8 }, Vector3(), endpoint_error },
	    { a, "get_endpoint", { -1 }, Vector3(), endpoint_error },
	});
}

TEST_F(VariantCallMathTest, Transform2DMethods) {
	// A quarter turn (x axis (0, 1), y axis (-1, 0)) with origin (10, 20).
	const Transform2D t(0, 1, -1, 0, 10, 20);
	const Transform2D s(2, 0, 0, 4, 2, 4);
	const Transform2D id;
	run_cases({
	    { t, "inverse", {}, Transform2D(0, -1, 1, 0, -20, 10) },
	    { s, "affine_inverse", {}, Transform2D(0.5f, 0, 0, 0.25f, -1, -1) },
	    { t, "get_rotation", {}, HALF_PI },
	    { t, "get_origin", {}, Vector2(10, 20) },
	    { s, "get_scale", {}, Vector2(2, 4) },
	    { s, "orthonormalized", {}, Transform2D(1, 0, 0, 1, 2, 4) },
	    { Transform2D(1, 0, 0, 1, 1, 0), "rotated", { HALF_PI }, Transform2D(0, 1, -1, 0, 0, 1) },
	    { Transform2D(1, 0, 0, 1, 1, 1), "scaled", { Vector2(2, 3) }, Transform2D(2, 0, 0, 3, 2, 3) },
	    { s, "translated", { Vector2(1, 1) }, Transform2D(2, 0, 0, 4, 4, 8) },
	    { t, "xform", { Vector2(1, 0) }, Vector2(10, 21) },
	    { t, "xform_inv", { Vector2(10, 21) }, Vector2(1, 0) },
	    { t, "xform", { Rect2(0, 0, 2, 1) }, Rect2(9, 20, 1, 2) },
	    { t, "xform_inv", { Rect2(9, 20, 1, 2) }, Rect2(0, 0, 2, 1) },
	    { t, "xform", { v2_array({ Vector2(1, 0), Vector2() }) }, v2_array({ Vector2(10, 21), Vector2(10, 20) }) },
	    { t, "xform_inv", { v2_array({ Vector2(10, 21), Vector2(10, 20) }) }, v2_array({ Vector2(1, 0), Vector2() }) },
	    { t, "xform", { PoolVector<Vector2>() }, PoolVector<Vector2>() },
	    { t, "xform_inv", { PoolVector<Vector2>() }, PoolVector<Vector2>() },
	    { t, "xform", { Vector3(1, 2, 3) }, Variant() },
	    { t, "xform", { 5 }, Variant() },
	    { t, "xform", { "text" }, Variant() },
	    { t, "xform", { Variant() }, Variant() },
	    { t, "xform_inv", { Vector3(1, 2, 3) }, Variant() },
	    { t, "basis_xform", { Vector2(1, 0) }, Vector2(0, 1) },
	    { t, "basis_xform_inv", { Vector2(0, 1) }, Vector2(1, 0) },
	    { id, "interpolate_with", { Transform2D(1, 0, 0, 1, 10, 0), 0.5 }, Transform2D(1, 0, 0, 1, 5, 0) },
	    { t, "is_equal_approx", { Transform2D(0, 1, -1, 0, 10, 20.00001f) }, true },
	    { t, "is_equal_approx", { id }, false },
	});
}

TEST_F(VariantCallMathTest, InverseMappingsUseTheTranspose) {
	// With a basis twice the identity the inverse mapping is not the inverse:
	// back and forth gives four times the point, whatever the origin.
	Variant t2 = Transform2D(2, 0, 0, 2, 5, -7);
	Variant t3 = Transform(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(5, -7, 1));
	Variant::CallError err;
	Variant there = call_with(t2, "xform", { Vector2(1, 3) }, err);
	EXPECT_TRUE(near(call_with(t2, "xform_inv", { there }, err), Vector2(4, 12)));
	there = call_with(t3, "xform", { Vector3(1, 3, -2) }, err);
	EXPECT_TRUE(near(call_with(t3, "xform_inv", { there }, err), Vector3(4, 12, -8)));
}

TEST_F(VariantCallMathTest, BasisMethods) {
	const Basis m(1, 2, 3, 4, 5, 6, 7, 8, 9);
	const Basis d(2, 0, 0, 0, 3, 0, 0, 0, 4);
	const Basis rz90(0, -1, 0, 1, 0, 0, 0, 0, 1);
	const Basis rz45(S45, -S45, 0, S45, S45, 0, 0, 0, 1);
	const Basis ry90(0, 0, 1, 0, 1, 0, -1, 0, 0);
	run_cases({
	    { Basis(2, 0, 0, 0, 4, 0, 0, 0, 8), "inverse", {}, Basis(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f) },
	    { m, "inverse", {}, m, "Condition \"det == 0\" is true." },
	    { m, "transposed", {}, Basis(1, 4, 7, 2, 5, 8, 3, 6, 9) },
	    { d, "orthonormalized", {}, Basis() },
	    { d, "determinant", {}, 24.0 },
	    { m, "determinant", {}, 0.0 },
	    { Basis(), "rotated", { Vector3(0, 0, 1), HALF_PI }, rz90 },
	    { Basis(), "scaled", { Vector3(2, 3, 4) }, d },
	    { d, "get_scale", {}, Vector3(2, 3, 4) },
	    { ry90, "get_euler", {}, Vector3(0, HALF_PI, 0) },
	    { m, "tdotx", { Vector3(1, 1, 1) }, 12.0 },
	    { m, "tdoty", { Vector3(1, 1, 1) }, 15.0 },
	    { m, "tdotz", { Vector3(1, 1, 1) }, 18.0 },
	    { m, "xform", { Vector3(1, 0, 0) }, Vector3(1, 4, 7) },
	    { m, "xform_inv", { Vector3(1, 0, 0) }, Vector3(1, 2, 3) },
	    { Basis(), "get_orthogonal_index", {}, 0 },
	    { rz90, "get_orthogonal_index", {}, 1 },
	    { Basis(), "slerp", { rz90, 0.5 }, rz45 },
	    { d, "is_equal_approx", { Basis(2, 0, 0, 0, 3, 0, 0, 0, 4.00001f) }, true },
	    { d, "is_equal_approx", { m }, false },
	    { ry90, "get_rotation_quat", {}, Quat(0, S45, 0, S45) },
	});
}

TEST_F(VariantCallMathTest, BasisEpsilonDoesNotChangeTheComparison) {
	Variant d = Basis(2, 0, 0, 0, 3, 0, 0, 0, 4);
	const Basis others[] = { Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Basis(2, 0, 0, 0, 3, 0, 0, 0, 4.3f), Basis(2.000001f, 0, 0, 0, 3, 0, 0, 0, 4) };
	for (const Basis &b : others) {
		Variant::CallError err;
		const bool plain = call_with(d, "is_equal_approx", { b }, err);
		EXPECT_EQ(bool(call_with(d, "is_equal_approx", { b, 0.5 }, err)), plain);
		EXPECT_EQ(bool(call_with(d, "is_equal_approx", { b, 0.0 }, err)), plain);
	}
	// 4.3 lies within the 0.5 that is ignored.
	Variant::CallError err;
	EXPECT_FALSE(bool(call_with(d, "is_equal_approx", { others[1], 0.5 }, err)));
}

TEST_F(VariantCallMathTest, TransformMethods) {
	// A quarter turn about z with origin (1, 2, 3).
	const Basis rz90(0, -1, 0, 1, 0, 0, 0, 0, 1);
	const Transform t(rz90, Vector3(1, 2, 3));
	const Transform id;
	const AABB box(Vector3(), Vector3(1, 2, 3));
	run_cases({
	    { t, "inverse", {}, Transform(Basis(0, 1, 0, -1, 0, 0, 0, 0, 1), Vector3(-2, 1, -3)) },
	    { Transform(Basis(2, 0, 0, 0, 2, 0, 0, 0, 2), Vector3(2, 2, 2)), "affine_inverse", {}, Transform(Basis(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f), Vector3(-1, -1, -1)) },
	    { Transform(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3(1, 1, 1)), "orthonormalized", {}, Transform(Basis(), Vector3(1, 1, 1)) },
	    { Transform(Basis(), Vector3(1, 0, 0)), "rotated", { Vector3(0, 0, 1), HALF_PI }, Transform(rz90, Vector3(0, 1, 0)) },
	    { Transform(Basis(), Vector3(1, 1, 1)), "scaled", { Vector3(2, 3, 4) }, Transform(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3(2, 3, 4)) },
	    { t, "translated", { Vector3(1, 0, 0) }, Transform(rz90, Vector3(1, 3, 3)) },
	    { id, "looking_at", { Vector3(0, 0, -1), Vector3(0, 1, 0) }, id },
	    { id, "looking_at", { Vector3(1, 0, 0), Vector3(0, 1, 0) }, Transform(Basis(0, 0, -1, 0, 1, 0, 1, 0, 0), Vector3()) },
	    { id, "interpolate_with", { Transform(Basis(), Vector3(10, 0, 0)), 0.5 }, Transform(Basis(), Vector3(5, 0, 0)) },
	    { t, "is_equal_approx", { Transform(rz90, Vector3(1, 2, 3.00001f)) }, true },
	    { t, "is_equal_approx", { id }, false },
	    { t, "xform", { Vector3(1, 0, 0) }, Vector3(1, 3, 3) },
	    { t, "xform_inv", { Vector3(1, 3, 3) }, Vector3(1, 0, 0) },
	    { t, "xform", { Plane(0, 1, 0, 0) }, Plane(-1, 0, 0, -1) },
	    { t, "xform_inv", { Plane(-1, 0, 0, -1) }, Plane(0, 1, 0, 0) },
	    { t, "xform", { Plane(0, 0, 0, 0) }, Plane(0, 0, 0, 0) },
	    { t, "xform", { box }, AABB(Vector3(-1, 2, 3), Vector3(2, 1, 3)) },
	    { t, "xform_inv", { AABB(Vector3(-1, 2, 3), Vector3(2, 1, 3)) }, box },
	    { t, "xform", { v3_array({ Vector3(1, 0, 0), Vector3() }) }, v3_array({ Vector3(1, 3, 3), Vector3(1, 2, 3) }) },
	    { t, "xform_inv", { v3_array({ Vector3(1, 3, 3) }) }, v3_array({ Vector3(1, 0, 0) }) },
	    { t, "xform", { PoolVector<Vector3>() }, PoolVector<Vector3>() },
	    { t, "xform", { Vector2(1, 0) }, Variant() },
	    { t, "xform_inv", { Vector2(1, 0) }, Variant() },
	    { t, "xform", { 7 }, Variant() },
	});
}

TEST_F(VariantCallMathTest, TransformPlaneUnderScaleAndSingularBasis) {
	// Under a non-uniform scale, points of the plane stay on the mapped plane.
	const Transform stretch(Basis(2, 0, 0, 0, 1, 0, 0, 0, 1), Vector3(0, 0, 1));
	const Plane p(0.6f, 0.8f, 0, 1);
	const Vector3 on1 = p.normal * p.d;
	const Vector3 on2 = on1 + Vector3(0.8f, -0.6f, 5);
	Variant t = stretch;
	Variant::CallError err;
	const Plane mapped = call_with(t, "xform", { p }, err);
	EXPECT_NEAR(mapped.distance_to(stretch.xform(on1)), 0, 1e-5);
	EXPECT_NEAR(mapped.distance_to(stretch.xform(on2)), 0, 1e-5);
	EXPECT_NEAR(mapped.normal.length(), 1, 1e-5);

	// A singular basis prints the inversion's error and still gives a plane.
	Variant flat = Transform(Basis(1, 0, 0, 0, 0, 0, 0, 0, 1), Vector3());
	ErrorCapture errors;
	const Variant r = call_with(flat, "xform", { Plane(0, 1, 0, 1) }, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(r.get_type(), Variant::PLANE);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"det == 0\" is true.");
}

} // namespace
