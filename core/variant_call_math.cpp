// The built-in methods of Vector2, Rect2, Vector3, Plane, Quat, Color, RID and
// NodePath values. Most are the value type's member of the same name; the
// static thunks below are the ones that do more than forward.

#include "core/color.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/rid.h"
#include "core/variant_call.h"

typedef _VariantCall VC;

// The margin is range-checked before it becomes the enumeration: a number
// outside it has no enumerator, and grows nothing.
static void _call_Rect2_grow_margin(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Rect2 &rect = VC::self<Rect2>(p_self);
	const int margin = p_args[0]->operator int();
	const real_t by = p_args[1]->operator real_t();
	if (margin < MARGIN_LEFT || margin > MARGIN_BOTTOM) {
		r_ret = rect;
		return;
	}
	r_ret = rect.grow_margin(Margin(margin), by);
}

// The three intersections yield the point, or Nil when there is none.
static void _call_Plane_intersect_3(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 point;
	if (VC::self<Plane>(p_self).intersect_3(p_args[0]->operator Plane(), p_args[1]->operator Plane(), &point)) {
		r_ret = point;
	} else {
		r_ret = Variant();
	}
}

static void _call_Plane_intersects_ray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 point;
	if (VC::self<Plane>(p_self).intersects_ray(p_args[0]->operator Vector3(), p_args[1]->operator Vector3(), &point)) {
		r_ret = point;
	} else {
		r_ret = Variant();
	}
}

static void _call_Plane_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 point;
	if (VC::self<Plane>(p_self).intersects_segment(p_args[0]->operator Vector3(), p_args[1]->operator Vector3(), &point)) {
		r_ret = point;
	} else {
		r_ret = Variant();
	}
}

void register_variant_math_methods() {
	const Variant::Type V2 = Variant::VECTOR2;
	const Variant::Type R2 = Variant::RECT2;
	const Variant::Type V3 = Variant::VECTOR3;
	const Variant::Type PL = Variant::PLANE;
	const Variant::Type Q = Variant::QUAT;
	const Variant::Type C = Variant::COLOR;
	const Variant::Type F = Variant::REAL;
	const Variant::Type I = Variant::INT;
	const Variant::Type B = Variant::BOOL;
	const Variant::Type S = Variant::STRING;
	const Variant::Type NIL = Variant::NIL;

	// Vector2
	VC::add_method_record(true, V2, F, true, "angle", VC::call_method<&Vector2::angle>, varray());
	VC::add_method_record(true, V2, F, true, "angle_to", VC::call_method<&Vector2::angle_to>, varray(), { "to", V2 });
	VC::add_method_record(true, V2, F, true, "angle_to_point", VC::call_method<&Vector2::angle_to_point>, varray(), { "to", V2 });
	VC::add_method_record(true, V2, V2, true, "direction_to", VC::call_method<&Vector2::direction_to>, varray(), { "b", V2 });
	VC::add_method_record(true, V2, F, true, "distance_to", VC::call_method<&Vector2::distance_to>, varray(), { "to", V2 });
	VC::add_method_record(true, V2, F, true, "distance_squared_to", VC::call_method<&Vector2::distance_squared_to>, varray(), { "to", V2 });
	VC::add_method_record(true, V2, F, true, "length", VC::call_method<&Vector2::length>, varray());
	VC::add_method_record(true, V2, F, true, "length_squared", VC::call_method<&Vector2::length_squared>, varray());
	VC::add_method_record(true, V2, V2, true, "normalized", VC::call_method<&Vector2::normalized>, varray());
	VC::add_method_record(true, V2, B, true, "is_normalized", VC::call_method<&Vector2::is_normalized>, varray());
	VC::add_method_record(true, V2, B, true, "is_equal_approx", VC::call_method<&Vector2::is_equal_approx>, varray(), { "v", V2 });
	VC::add_method_record(true, V2, V2, true, "posmod", VC::call_method<&Vector2::posmod>, varray(), { "mod", F });
	VC::add_method_record(true, V2, V2, true, "posmodv", VC::call_method<&Vector2::posmodv>, varray(), { "modv", V2 });
	VC::add_method_record(true, V2, V2, true, "project", VC::call_method<&Vector2::project>, varray(), { "b", V2 });
	VC::add_method_record(true, V2, V2, true, "linear_interpolate", VC::call_method<&Vector2::linear_interpolate>, varray(), { "to", V2 }, { "weight", F });
	VC::add_method_record(true, V2, V2, true, "slerp", VC::call_method<&Vector2::slerp>, varray(), { "to", V2 }, { "weight", F });
	VC::add_method_record(true, V2, V2, true, "cubic_interpolate", VC::call_method<&Vector2::cubic_interpolate>, varray(), { "b", V2 }, { "pre_a", V2 }, { "post_b", V2 }, { "weight", F });
	VC::add_method_record(true, V2, V2, true, "move_toward", VC::call_method<&Vector2::move_toward>, varray(), { "to", V2 }, { "delta", F });
	VC::add_method_record(true, V2, V2, true, "rotated", VC::call_method<&Vector2::rotated>, varray(), { "angle", F });
	VC::add_method_record(true, V2, V2, true, "tangent", VC::call_method<&Vector2::tangent>, varray());
	VC::add_method_record(true, V2, V2, true, "floor", VC::call_method<&Vector2::floor>, varray());
	VC::add_method_record(true, V2, V2, true, "ceil", VC::call_method<&Vector2::ceil>, varray());
	VC::add_method_record(true, V2, V2, true, "round", VC::call_method<&Vector2::round>, varray());
	VC::add_method_record(true, V2, V2, true, "snapped", VC::call_method<&Vector2::snapped>, varray(), { "by", V2 });
	VC::add_method_record(true, V2, F, true, "aspect", VC::call_method<&Vector2::aspect>, varray());
	VC::add_method_record(true, V2, F, true, "dot", VC::call_method<&Vector2::dot>, varray(), { "with", V2 });
	VC::add_method_record(true, V2, V2, true, "slide", VC::call_method<&Vector2::slide>, varray(), { "n", V2 });
	VC::add_method_record(true, V2, V2, true, "bounce", VC::call_method<&Vector2::bounce>, varray(), { "n", V2 });
	VC::add_method_record(true, V2, V2, true, "reflect", VC::call_method<&Vector2::reflect>, varray(), { "n", V2 });
	VC::add_method_record(true, V2, F, true, "cross", VC::call_method<&Vector2::cross>, varray(), { "with", V2 });
	VC::add_method_record(true, V2, V2, true, "abs", VC::call_method<&Vector2::abs>, varray());
	VC::add_method_record(true, V2, V2, true, "clamped", VC::call_method<&Vector2::clamped>, varray(), { "length", F });
	VC::add_method_record(true, V2, V2, true, "limit_length", VC::call_method<&Vector2::limit_length>, varray(1.0), { "length", F });
	VC::add_method_record(true, V2, V2, true, "sign", VC::call_method<&Vector2::sign>, varray());

	// Rect2
	VC::add_method_record(true, R2, F, true, "get_area", VC::call_method<&Rect2::get_area>, varray());
	VC::add_method_record(true, R2, V2, true, "get_center", VC::call_method<&Rect2::get_center>, varray());
	VC::add_method_record(true, R2, B, true, "has_no_area", VC::call_method<&Rect2::has_no_area>, varray());
	VC::add_method_record(true, R2, B, true, "has_point", VC::call_method<&Rect2::has_point>, varray(), { "point", V2 });
	VC::add_method_record(true, R2, B, true, "is_equal_approx", VC::call_method<&Rect2::is_equal_approx>, varray(), { "rect", R2 });
	VC::add_method_record(true, R2, B, true, "intersects", VC::call_method<&Rect2::intersects>, varray(false), { "b", R2 }, { "include_borders", B });
	VC::add_method_record(true, R2, B, true, "encloses", VC::call_method<&Rect2::encloses>, varray(), { "b", R2 });
	VC::add_method_record(true, R2, R2, true, "clip", VC::call_method<&Rect2::clip>, varray(), { "b", R2 });
	VC::add_method_record(true, R2, R2, true, "merge", VC::call_method<&Rect2::merge>, varray(), { "b", R2 });
	VC::add_method_record(true, R2, R2, true, "expand", VC::call_method<&Rect2::expand>, varray(), { "to", V2 });
	VC::add_method_record(true, R2, R2, true, "grow", VC::call_method<&Rect2::grow>, varray(), { "by", F });
	VC::add_method_record(true, R2, R2, true, "grow_margin", _call_Rect2_grow_margin, varray(), { "margin", I }, { "by", F });
	VC::add_method_record(true, R2, R2, true, "grow_individual", VC::call_method<&Rect2::grow_individual>, varray(), { "left", F }, { "top", F }, { "right", F }, { "bottom", F });
	VC::add_method_record(true, R2, R2, true, "abs", VC::call_method<&Rect2::abs>, varray());

	// Vector3
	VC::add_method_record(true, V3, I, true, "min_axis", VC::call_method<&Vector3::min_axis>, varray());
	VC::add_method_record(true, V3, I, true, "max_axis", VC::call_method<&Vector3::max_axis>, varray());
	VC::add_method_record(true, V3, F, true, "angle_to", VC::call_method<&Vector3::angle_to>, varray(), { "to", V3 });
	VC::add_method_record(true, V3, F, true, "signed_angle_to", VC::call_method<&Vector3::signed_angle_to>, varray(), { "to", V3 }, { "axis", V3 });
	VC::add_method_record(true, V3, V3, true, "direction_to", VC::call_method<&Vector3::direction_to>, varray(), { "b", V3 });
	VC::add_method_record(true, V3, F, true, "distance_to", VC::call_method<&Vector3::distance_to>, varray(), { "b", V3 });
	VC::add_method_record(true, V3, F, true, "distance_squared_to", VC::call_method<&Vector3::distance_squared_to>, varray(), { "b", V3 });
	VC::add_method_record(true, V3, F, true, "length", VC::call_method<&Vector3::length>, varray());
	VC::add_method_record(true, V3, F, true, "length_squared", VC::call_method<&Vector3::length_squared>, varray());
	VC::add_method_record(true, V3, V3, true, "normalized", VC::call_method<&Vector3::normalized>, varray());
	VC::add_method_record(true, V3, B, true, "is_normalized", VC::call_method<&Vector3::is_normalized>, varray());
	VC::add_method_record(true, V3, B, true, "is_equal_approx", VC::call_method<&Vector3::is_equal_approx>, varray(), { "v", V3 });
	VC::add_method_record(true, V3, V3, true, "inverse", VC::call_method<&Vector3::inverse>, varray());
	VC::add_method_record(true, V3, V3, true, "snapped", VC::call_method<&Vector3::snapped>, varray(), { "by", V3 });
	VC::add_method_record(true, V3, V3, true, "rotated", VC::call_method<&Vector3::rotated>, varray(), { "axis", V3 }, { "angle", F });
	VC::add_method_record(true, V3, V3, true, "linear_interpolate", VC::call_method<&Vector3::linear_interpolate>, varray(), { "to", V3 }, { "weight", F });
	VC::add_method_record(true, V3, V3, true, "slerp", VC::call_method<&Vector3::slerp>, varray(), { "to", V3 }, { "weight", F });
	VC::add_method_record(true, V3, V3, true, "cubic_interpolate", VC::call_method<&Vector3::cubic_interpolate>, varray(), { "b", V3 }, { "pre_a", V3 }, { "post_b", V3 }, { "weight", F });
	VC::add_method_record(true, V3, V3, true, "move_toward", VC::call_method<&Vector3::move_toward>, varray(), { "to", V3 }, { "delta", F });
	VC::add_method_record(true, V3, F, true, "dot", VC::call_method<&Vector3::dot>, varray(), { "b", V3 });
	VC::add_method_record(true, V3, V3, true, "cross", VC::call_method<&Vector3::cross>, varray(), { "b", V3 });
	VC::add_method_record(true, V3, Variant::BASIS, true, "outer", VC::call_method<&Vector3::outer>, varray(), { "b", V3 });
	VC::add_method_record(true, V3, Variant::BASIS, true, "to_diagonal_matrix", VC::call_method<&Vector3::to_diagonal_matrix>, varray());
	VC::add_method_record(true, V3, V3, true, "abs", VC::call_method<&Vector3::abs>, varray());
	VC::add_method_record(true, V3, V3, true, "floor", VC::call_method<&Vector3::floor>, varray());
	VC::add_method_record(true, V3, V3, true, "ceil", VC::call_method<&Vector3::ceil>, varray());
	VC::add_method_record(true, V3, V3, true, "round", VC::call_method<&Vector3::round>, varray());
	VC::add_method_record(true, V3, V3, true, "posmod", VC::call_method<&Vector3::posmod>, varray(), { "mod", F });
	VC::add_method_record(true, V3, V3, true, "posmodv", VC::call_method<&Vector3::posmodv>, varray(), { "modv", V3 });
	VC::add_method_record(true, V3, V3, true, "project", VC::call_method<&Vector3::project>, varray(), { "b", V3 });
	VC::add_method_record(true, V3, V3, true, "slide", VC::call_method<&Vector3::slide>, varray(), { "n", V3 });
	VC::add_method_record(true, V3, V3, true, "bounce", VC::call_method<&Vector3::bounce>, varray(), { "n", V3 });
	VC::add_method_record(true, V3, V3, true, "reflect", VC::call_method<&Vector3::reflect>, varray(), { "n", V3 });
	VC::add_method_record(true, V3, V3, true, "limit_length", VC::call_method<&Vector3::limit_length>, varray(1.0), { "length", F });
	VC::add_method_record(true, V3, V3, true, "sign", VC::call_method<&Vector3::sign>, varray());

	// Plane
	VC::add_method_record(true, PL, PL, true, "normalized", VC::call_method<&Plane::normalized>, varray());
	VC::add_method_record(true, PL, V3, true, "center", VC::call_method<&Plane::center>, varray());
	VC::add_method_record(true, PL, V3, true, "get_any_point", VC::call_method<&Plane::get_any_point>, varray());
	VC::add_method_record(true, PL, B, true, "is_equal_approx", VC::call_method<&Plane::is_equal_approx>, varray(), { "plane", PL });
	VC::add_method_record(true, PL, B, true, "is_point_over", VC::call_method<&Plane::is_point_over>, varray(), { "point", V3 });
	VC::add_method_record(true, PL, F, true, "distance_to", VC::call_method<&Plane::distance_to>, varray(), { "point", V3 });
	VC::add_method_record(true, PL, B, true, "has_point", VC::call_method<&Plane::has_point>, varray(CMP_TOLERANCE), { "point", V3 }, { "epsilon", F });
	VC::add_method_record(true, PL, V3, true, "project", VC::call_method<&Plane::project>, varray(), { "point", V3 });
	VC::add_method_record(true, PL, V3, true, "intersect_3", _call_Plane_intersect_3, varray(), { "b", PL }, { "c", PL });
	VC::add_method_record(true, PL, V3, true, "intersects_ray", _call_Plane_intersects_ray, varray(), { "from", V3 }, { "dir", V3 });
	VC::add_method_record(true, PL, V3, true, "intersects_segment", _call_Plane_intersects_segment, varray(), { "begin", V3 }, { "end", V3 });

	// Quat; the two setters change the value they are called on, in place,
	// and yield nothing, yet are registered const.
	VC::add_method_record(true, Q, F, true, "length", VC::call_method<&Quat::length>, varray());
	VC::add_method_record(true, Q, F, true, "length_squared", VC::call_method<&Quat::length_squared>, varray());
	VC::add_method_record(true, Q, Q, true, "normalized", VC::call_method<&Quat::normalized>, varray());
	VC::add_method_record(true, Q, B, true, "is_normalized", VC::call_method<&Quat::is_normalized>, varray());
	VC::add_method_record(true, Q, B, true, "is_equal_approx", VC::call_method<&Quat::is_equal_approx>, varray(), { "quat", Q });
	VC::add_method_record(true, Q, Q, true, "inverse", VC::call_method<&Quat::inverse>, varray());
	VC::add_method_record(true, Q, F, true, "angle_to", VC::call_method<&Quat::angle_to>, varray(), { "to", Q });
	VC::add_method_record(true, Q, F, true, "dot", VC::call_method<&Quat::dot>, varray(), { "b", Q });
	VC::add_method_record(true, Q, V3, true, "xform", VC::call_method<&Quat::xform>, varray(), { "v", V3 });
	VC::add_method_record(true, Q, Q, true, "slerp", VC::call_method<&Quat::slerp>, varray(), { "to", Q }, { "weight", F });
	VC::add_method_record(true, Q, Q, true, "slerpni", VC::call_method<&Quat::slerpni>, varray(), { "to", Q }, { "weight", F });
	VC::add_method_record(true, Q, Q, true, "cubic_slerp", VC::call_method<&Quat::cubic_slerp>, varray(), { "b", Q }, { "pre_a", Q }, { "post_b", Q }, { "weight", F });
	VC::add_method_record(true, Q, V3, true, "get_euler", VC::call_method<&Quat::get_euler_yxz>, varray());
	VC::add_method_record(true, Q, NIL, false, "set_euler", VC::call_method_void<&Quat::set_euler_yxz>, varray(), { "euler", V3 });
	VC::add_method_record(true, Q, NIL, false, "set_axis_angle", VC::call_method_void<&Quat::set_axis_angle>, varray(), { "axis", V3 }, { "angle", F });

	// Color; the 32-bit codes are widened without sign, the 64-bit ones keep
	// their bits (Variant's unsigned constructors do both).
	VC::add_method_record(true, C, I, true, "to_argb32", VC::call_method<&Color::to_argb32>, varray());
	VC::add_method_record(true, C, I, true, "to_abgr32", VC::call_method<&Color::to_abgr32>, varray());
	VC::add_method_record(true, C, I, true, "to_rgba32", VC::call_method<&Color::to_rgba32>, varray());
	VC::add_method_record(true, C, I, true, "to_argb64", VC::call_method<&Color::to_argb64>, varray());
	VC::add_method_record(true, C, I, true, "to_abgr64", VC::call_method<&Color::to_abgr64>, varray());
	VC::add_method_record(true, C, I, true, "to_rgba64", VC::call_method<&Color::to_rgba64>, varray());
	VC::add_method_record(true, C, F, true, "gray", VC::call_method<&Color::gray>, varray());
	VC::add_method_record(true, C, F, true, "get_luminance", VC::call_method<&Color::get_luminance>, varray());
	VC::add_method_record(true, C, C, true, "inverted", VC::call_method<&Color::inverted>, varray());
	VC::add_method_record(true, C, C, true, "contrasted", VC::call_method<&Color::contrasted>, varray());
	VC::add_method_record(true, C, C, true, "linear_interpolate", VC::call_method<&Color::linear_interpolate>, varray(), { "to", C }, { "weight", F });
	VC::add_method_record(true, C, C, true, "blend", VC::call_method<&Color::blend>, varray(), { "over", C });
	VC::add_method_record(true, C, C, true, "lightened", VC::call_method<&Color::lightened>, varray(), { "amount", F });
	VC::add_method_record(true, C, C, true, "darkened", VC::call_method<&Color::darkened>, varray(), { "amount", F });
	VC::add_method_record(true, C, S, true, "to_html", VC::call_method<&Color::to_html>, varray(true), { "with_alpha", B });
	VC::add_method_record(true, C, C, true, "from_hsv", VC::call_method<&Color::from_hsv>, varray(1.0), { "h", F }, { "s", F }, { "v", F }, { "a", F });
	VC::add_method_record(true, C, B, true, "is_equal_approx", VC::call_method<&Color::is_equal_approx>, varray(), { "color", C });

	// RID: the handle's own copy of the id, never read from a record that
	// may be gone.
	VC::add_method_record(true, Variant::_RID, I, true, "get_id", VC::call_method<&RID::get_id>, varray());

	// NodePath; the interned names come back as String values.
	const Variant::Type NP = Variant::NODE_PATH;
	VC::add_method_record(true, NP, B, true, "is_absolute", VC::call_method<&NodePath::is_absolute>, varray());
	VC::add_method_record(true, NP, I, true, "get_name_count", VC::call_method<&NodePath::get_name_count>, varray());
	VC::add_method_record(true, NP, S, true, "get_name", VC::call_method<&NodePath::get_name>, varray(), { "idx", I });
	VC::add_method_record(true, NP, I, true, "get_subname_count", VC::call_method<&NodePath::get_subname_count>, varray());
	VC::add_method_record(true, NP, S, true, "get_subname", VC::call_method<&NodePath::get_subname>, varray(), { "idx", I });
	VC::add_method_record(true, NP, S, true, "get_concatenated_subnames", VC::call_method<&NodePath::get_concatenated_subnames>, varray());
	VC::add_method_record(true, NP, NP, true, "get_as_property_path", VC::call_method<&NodePath::get_as_property_path>, varray());
	VC::add_method_record(true, NP, B, true, "is_empty", VC::call_method<&NodePath::is_empty>, varray());
}
