// The built-in methods of AABB, Transform2D, Basis and Transform values.
// None changes the value it is called on. xform and xform_inv of the two
// transforms take any value and pick the mapping by its type.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/pool_vector.h"
#include "core/variant_call.h"

typedef _VariantCall VC;

// Maps every element of a pool array into a new array of the same length.
template <class T, class F>
static PoolVector<T> _map_pool(const PoolVector<T> &p_src, F p_map) {
	PoolVector<T> out;
	const int n = p_src.size();
	if (n == 0) {
		return out;
	}
	ERR_FAIL_COND_V(out.resize(n) != OK, PoolVector<T>());
	typename PoolVector<T>::Read r = p_src.read();
	typename PoolVector<T>::Write w = out.write();
	// A failed allocation leaves no buffer to go through.
	ERR_FAIL_COND_V(!r.ptr() || !w.ptr(), PoolVector<T>());
	for (int i = 0; i < n; i++) {
		w[i] = p_map(r[i]);
	}
	return out;
}

static void _call_AABB_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VC::self<AABB>(p_self).intersects_segment(p_args[0]->operator Vector3(), p_args[1]->operator Vector3());
}

static void _call_Transform2D_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform2D &t = VC::self<Transform2D>(p_self);
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::VECTOR2:
			r_ret = t.xform(v.operator Vector2());
			return;
		case Variant::RECT2:
			r_ret = t.xform(v.operator Rect2());
			return;
		case Variant::POOL_VECTOR2_ARRAY:
			r_ret = _map_pool(v.operator PoolVector<Vector2>(), [&t](const Vector2 &p) { return t.xform(p); });
			return;
		default:
			r_ret = Variant();
	}
}

static void _call_Transform2D_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform2D &t = VC::self<Transform2D>(p_self);
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::VECTOR2:
			r_ret = t.xform_inv(v.operator Vector2());
			return;
		case Variant::RECT2:
			r_ret = t.xform_inv(v.operator Rect2());
			return;
		case Variant::POOL_VECTOR2_ARRAY:
			r_ret = _map_pool(v.operator PoolVector<Vector2>(), [&t](const Vector2 &p) { return t.xform_inv(p); });
			return;
		default:
			r_ret = Variant();
	}
}

// The axes alone, without the origin; anything but a Vector2 yields Nil.
static void _call_Transform2D_basis_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	if (p_args[0]->get_type() != Variant::VECTOR2) {
		r_ret = Variant();
		return;
	}
	r_ret = VC::self<Transform2D>(p_self).basis_xform(p_args[0]->operator Vector2());
}

static void _call_Transform2D_basis_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	if (p_args[0]->get_type() != Variant::VECTOR2) {
		r_ret = Variant();
		return;
	}
	r_ret = VC::self<Transform2D>(p_self).basis_xform_inv(p_args[0]->operator Vector2());
}

// The epsilon is accepted and ignored: the comparison keeps its own
// tolerance.
static void _call_Basis_is_equal_approx(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Basis b = p_args[0]->operator Basis();
	(void)p_args[1]->operator real_t();
	r_ret = VC::self<Basis>(p_self).is_equal_approx(b);
}

static void _call_Transform_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &t = VC::self<Transform>(p_self);
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::VECTOR3:
			r_ret = t.xform(v.operator Vector3());
			return;
		case Variant::PLANE:
			r_ret = t.xform(v.operator Plane());
			return;
		case Variant::AABB:
			r_ret = t.xform(v.operator ::AABB());
			return;
		case Variant::POOL_VECTOR3_ARRAY:
			r_ret = _map_pool(v.operator PoolVector<Vector3>(), [&t](const Vector3 &p) { return t.xform(p); });
			return;
		default:
			r_ret = Variant();
	}
}

static void _call_Transform_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &t = VC::self<Transform>(p_self);
	const Variant &v = *p_args[0];
	switch (v.get_type()) {
		case Variant::VECTOR3:
			r_ret = t.xform_inv(v.operator Vector3());
			return;
		case Variant::PLANE:
			r_ret = t.xform_inv(v.operator Plane());
			return;
		case Variant::AABB:
			r_ret = t.xform_inv(v.operator ::AABB());
			return;
		case Variant::POOL_VECTOR3_ARRAY:
			r_ret = _map_pool(v.operator PoolVector<Vector3>(), [&t](const Vector3 &p) { return t.xform_inv(p); });
			return;
		default:
			r_ret = Variant();
	}
}

void register_variant_transform_methods() {
	const Variant::Type A = Variant::AABB;
	const Variant::Type T2 = Variant::TRANSFORM2D;
	const Variant::Type BS = Variant::BASIS;
	const Variant::Type T = Variant::TRANSFORM;
	const Variant::Type V2 = Variant::VECTOR2;
	const Variant::Type V3 = Variant::VECTOR3;
	const Variant::Type F = Variant::REAL;
	const Variant::Type I = Variant::INT;
	const Variant::Type B = Variant::BOOL;
	const Variant::Type ANY = Variant::NIL;

	// AABB
	VC::add_method_record(true, A, A, true, "abs", VC::call_method<&AABB::abs>, varray());
	VC::add_method_record(true, A, F, true, "get_area", VC::call_method<&AABB::get_area>, varray());
	VC::add_method_record(true, A, V3, true, "get_center", VC::call_method<&AABB::get_center>, varray());
	VC::add_method_record(true, A, B, true, "has_no_area", VC::call_method<&AABB::has_no_area>, varray());
	VC::add_method_record(true, A, B, true, "has_no_surface", VC::call_method<&AABB::has_no_surface>, varray());
	VC::add_method_record(true, A, B, true, "has_point", VC::call_method<&AABB::has_point>, varray(), { "point", V3 });
	VC::add_method_record(true, A, B, true, "is_equal_approx", VC::call_method<&AABB::is_equal_approx>, varray(), { "aabb", A });
	VC::add_method_record(true, A, B, true, "intersects", VC::call_method<&AABB::intersects>, varray(), { "with", A });
	VC::add_method_record(true, A, B, true, "encloses", VC::call_method<&AABB::encloses>, varray(), { "with", A });
	VC::add_method_record(true, A, B, true, "intersects_plane", VC::call_method<&AABB::intersects_plane>, varray(), { "plane", Variant::PLANE });
	VC::add_method_record(true, A, B, true, "intersects_segment", _call_AABB_intersects_segment, varray(), { "from", V3 }, { "to", V3 });
	VC::add_method_record(true, A, A, true, "intersection", VC::call_method<&AABB::intersection>, varray(), { "with", A });
	VC::add_method_record(true, A, A, true, "merge", VC::call_method<&AABB::merge>, varray(), { "with", A });
	VC::add_method_record(true, A, A, true, "expand", VC::call_method<&AABB::expand>, varray(), { "to_point", V3 });
	VC::add_method_record(true, A, A, true, "grow", VC::call_method<&AABB::grow>, varray(), { "by", F });
	VC::add_method_record(true, A, V3, true, "get_support", VC::call_method<&AABB::get_support>, varray(), { "dir", V3 });
	VC::add_method_record(true, A, V3, true, "get_longest_axis", VC::call_method<&AABB::get_longest_axis>, varray());
	VC::add_method_record(true, A, I, true, "get_longest_axis_index", VC::call_method<&AABB::get_longest_axis_index>, varray());
	VC::add_method_record(true, A, F, true, "get_longest_axis_size", VC::call_method<&AABB::get_longest_axis_size>, varray());
	VC::add_method_record(true, A, V3, true, "get_shortest_axis", VC::call_method<&AABB::get_shortest_axis>, varray());
	VC::add_method_record(true, A, I, true, "get_shortest_axis_index", VC::call_method<&AABB::get_shortest_axis_index>, varray());
	VC::add_method_record(true, A, F, true, "get_shortest_axis_size", VC::call_method<&AABB::get_shortest_axis_size>, varray());
	VC::add_method_record(true, A, V3, true, "get_endpoint", VC::call_method<&AABB::get_endpoint>, varray(), { "idx", I });

	// Transform2D
	VC::add_method_record(true, T2, T2, true, "inverse", VC::call_method<&Transform2D::inverse>, varray());
	VC::add_method_record(true, T2, T2, true, "affine_inverse", VC::call_method<&Transform2D::affine_inverse>, varray());
	VC::add_method_record(true, T2, F, true, "get_rotation", VC::call_method<&Transform2D::get_rotation>, varray());
	VC::add_method_record(true, T2, V2, true, "get_origin", VC::call_method<&Transform2D::get_origin>, varray());
	VC::add_method_record(true, T2, V2, true, "get_scale", VC::call_method<&Transform2D::get_scale>, varray());
	VC::add_method_record(true, T2, T2, true, "orthonormalized", VC::call_method<&Transform2D::orthonormalized>, varray());
	VC::add_method_record(true, T2, T2, true, "rotated", VC::call_method<&Transform2D::rotated>, varray(), { "angle", F });
	VC::add_method_record(true, T2, T2, true, "scaled", VC::call_method<&Transform2D::scaled>, varray(), { "scale", V2 });
	VC::add_method_record(true, T2, T2, true, "translated", VC::call_method<&Transform2D::translated>, varray(), { "offset", V2 });
	VC::add_method_record(true, T2, ANY, true, "xform", _call_Transform2D_xform, varray(), { "v", ANY });
	VC::add_method_record(true, T2, ANY, true, "xform_inv", _call_Transform2D_xform_inv, varray(), { "v", ANY });
	VC::add_method_record(true, T2, V2, true, "basis_xform", _call_Transform2D_basis_xform, varray(), { "v", V2 });
	VC::add_method_record(true, T2, V2, true, "basis_xform_inv", _call_Transform2D_basis_xform_inv, varray(), { "v", V2 });
	VC::add_method_record(true, T2, T2, true, "interpolate_with", VC::call_method<&Transform2D::interpolate_with>, varray(), { "transform", T2 }, { "weight", F });
	VC::add_method_record(true, T2, B, true, "is_equal_approx", VC::call_method<&Transform2D::is_equal_approx>, varray(), { "transform", T2 });

	// Basis
	VC::add_method_record(true, BS, BS, true, "inverse", VC::call_method<&Basis::inverse>, varray());
	VC::add_method_record(true, BS, BS, true, "transposed", VC::call_method<&Basis::transposed>, varray());
	VC::add_method_record(true, BS, BS, true, "orthonormalized", VC::call_method<&Basis::orthonormalized>, varray());
	VC::add_method_record(true, BS, F, true, "determinant", VC::call_method<&Basis::determinant>, varray());
	VC::add_method_record(true, BS, BS, true, "rotated", VC::call_method<static_cast<Basis (Basis::*)(const Vector3 &, real_t) const>(&Basis::rotated)>, varray(), { "axis", V3 }, { "angle", F });
	VC::add_method_record(true, BS, BS, true, "scaled", VC::call_method<&Basis::scaled>, varray(), { "scale", V3 });
	VC::add_method_record(true, BS, V3, true, "get_scale", VC::call_method<&Basis::get_scale>, varray());
	VC::add_method_record(true, BS, V3, true, "get_euler", VC::call_method<&Basis::get_euler_yxz>, varray());
	VC::add_method_record(true, BS, F, true, "tdotx", VC::call_method<&Basis::tdotx>, varray(), { "with", V3 });
	VC::add_method_record(true, BS, F, true, "tdoty", VC::call_method<&Basis::tdoty>, varray(), { "with", V3 });
	VC::add_method_record(true, BS, F, true, "tdotz", VC::call_method<&Basis::tdotz>, varray(), { "with", V3 });
	VC::add_method_record(true, BS, V3, true, "xform", VC::call_method<&Basis::xform>, varray(), { "v", V3 });
	VC::add_method_record(true, BS, V3, true, "xform_inv", VC::call_method<&Basis::xform_inv>, varray(), { "v", V3 });
	VC::add_method_record(true, BS, I, true, "get_orthogonal_index", VC::call_method<&Basis::get_orthogonal_index>, varray());
	VC::add_method_record(true, BS, BS, true, "slerp", VC::call_method<&Basis::slerp>, varray(), { "to", BS }, { "weight", F });
	VC::add_method_record(true, BS, B, true, "is_equal_approx", _call_Basis_is_equal_approx, varray(CMP_TOLERANCE), { "b", BS }, { "epsilon", F });
	VC::add_method_record(true, BS, Variant::QUAT, true, "get_rotation_quat", VC::call_method<&Basis::get_rotation_quat>, varray());

	// Transform
	VC::add_method_record(true, T, T, true, "inverse", VC::call_method<&Transform::inverse>, varray());
	VC::add_method_record(true, T, T, true, "affine_inverse", VC::call_method<&Transform::affine_inverse>, varray());
	VC::add_method_record(true, T, T, true, "orthonormalized", VC::call_method<&Transform::orthonormalized>, varray());
	VC::add_method_record(true, T, T, true, "rotated", VC::call_method<&Transform::rotated>, varray(), { "axis", V3 }, { "angle", F });
	VC::add_method_record(true, T, T, true, "scaled", VC::call_method<&Transform::scaled>, varray(), { "scale", V3 });
	VC::add_method_record(true, T, T, true, "translated", VC::call_method<&Transform::translated>, varray(), { "offset", V3 });
	VC::add_method_record(true, T, T, true, "looking_at", VC::call_method<&Transform::looking_at>, varray(), { "target", V3 }, { "up", V3 });
	VC::add_method_record(true, T, T, true, "interpolate_with", VC::call_method<&Transform::interpolate_with>, varray(), { "transform", T }, { "weight", F });
	VC::add_method_record(true, T, B, true, "is_equal_approx", VC::call_method<&Transform::is_equal_approx>, varray(), { "transform", T });
	VC::add_method_record(true, T, ANY, true, "xform", _call_Transform_xform, varray(), { "v", ANY });
	VC::add_method_record(true, T, ANY, true, "xform_inv", _call_Transform_xform_inv, varray(), { "v", ANY });
}
