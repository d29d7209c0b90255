// The multi-argument constructors of the math and colour value types and the
// named constants of the value types.

#include "core/color.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/ustring.h"
#include "core/variant_call.h"

#include <cmath>

typedef _VariantCall VC;

// --- constructors ---
// Each reads its arguments with the conversion of the registered type;
// construction has checked that every argument converts.

static void Vector2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector2(*p_args[0], *p_args[1]);
}

static void Rect2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(*p_args[0], *p_args[1]);
}

static void Rect2_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Transform2D_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform2D(p_args[0]->operator real_t(), p_args[1]->operator Vector2());
}

static void Transform2D_init3(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform2D(p_args[0]->operator Vector2(), p_args[1]->operator Vector2(), p_args[2]->operator Vector2());
}

static void Vector3_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector3(*p_args[0], *p_args[1], *p_args[2]);
}

static void Plane_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Plane_init2(Variant &r_ret, const Variant **p_args) {
	// Collinear or coincident points leave the zero normal, and so d = 0.
	r_ret = Plane(p_args[0]->operator Vector3(), p_args[1]->operator Vector3(), p_args[2]->operator Vector3());
}

static void Plane_init3(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(p_args[0]->operator Vector3(), p_args[1]->operator real_t());
}

static void Quat_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Quat_init2(Variant &r_ret, const Variant **p_args) {
	// A non-unit axis is refused with an error line and leaves the identity.
	Quat q;
	q.set_axis_angle(*p_args[0], *p_args[1]);
	r_ret = q;
}

static void Quat_init3(Variant &r_ret, const Variant **p_args) {
	Quat q;
	q.set_euler_yxz(*p_args[0]);
	r_ret = q;
}

static void Color_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

static void Color_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(*p_args[0], *p_args[1], *p_args[2]);
}

static void AABB_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = ::AABB(*p_args[0], *p_args[1]);
}

static void Basis_init1(Variant &r_ret, const Variant **p_args) {
	// The arguments are the columns.
	r_ret = Basis(p_args[0]->operator Vector3(), p_args[1]->operator Vector3(), p_args[2]->operator Vector3());
}

static void Basis_init2(Variant &r_ret, const Variant **p_args) {
	// A non-unit axis is refused with an error line and leaves the identity.
	Basis b;
	b.set_axis_angle(*p_args[0], *p_args[1]);
	r_ret = b;
}

static void Transform_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform(p_args[0]->operator Vector3(), p_args[1]->operator Vector3(), p_args[2]->operator Vector3(), p_args[3]->operator Vector3());
}

static void Transform_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform(p_args[0]->operator Basis(), p_args[1]->operator Vector3());
}

static void register_constructors() {
	VC::add_constructor_record(Vector2_init1, Variant::VECTOR2, "x", Variant::REAL, "y", Variant::REAL);

	VC::add_constructor_record(Rect2_init1, Variant::RECT2, "position", Variant::VECTOR2, "size", Variant::VECTOR2);
	VC::add_constructor_record(Rect2_init2, Variant::RECT2, "x", Variant::REAL, "y", Variant::REAL, "width", Variant::REAL, "height", Variant::REAL);

	VC::add_constructor_record(Transform2D_init2, Variant::TRANSFORM2D, "rotation", Variant::REAL, "position", Variant::VECTOR2);
	VC::add_constructor_record(Transform2D_init3, Variant::TRANSFORM2D, "x_axis", Variant::VECTOR2, "y_axis", Variant::VECTOR2, "origin", Variant::VECTOR2);

	VC::add_constructor_record(Vector3_init1, Variant::VECTOR3, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL);

	VC::add_constructor_record(Plane_init1, Variant::PLANE, "a", Variant::REAL, "b", Variant::REAL, "c", Variant::REAL, "d", Variant::REAL);
	VC::add_constructor_record(Plane_init2, Variant::PLANE, "v1", Variant::VECTOR3, "v2", Variant::VECTOR3, "v3", Variant::VECTOR3);
	VC::add_constructor_record(Plane_init3, Variant::PLANE, "normal", Variant::VECTOR3, "d", Variant::REAL);

	VC::add_constructor_record(Quat_init1, Variant::QUAT, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL, "w", Variant::REAL);
	VC::add_constructor_record(Quat_init2, Variant::QUAT, "axis", Variant::VECTOR3, "angle", Variant::REAL);
	VC::add_constructor_record(Quat_init3, Variant::QUAT, "euler", Variant::VECTOR3);

	VC::add_constructor_record(Color_init1, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL, "a", Variant::REAL);
	VC::add_constructor_record(Color_init2, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL);

	VC::add_constructor_record(AABB_init1, Variant::AABB, "position", Variant::VECTOR3, "size", Variant::VECTOR3);

	VC::add_constructor_record(Basis_init1, Variant::BASIS, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3);
	VC::add_constructor_record(Basis_init2, Variant::BASIS, "axis", Variant::VECTOR3, "angle", Variant::REAL);

	VC::add_constructor_record(Transform_init1, Variant::TRANSFORM, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3, "origin", Variant::VECTOR3);
	VC::add_constructor_record(Transform_init2, Variant::TRANSFORM, "basis", Variant::BASIS, "origin", Variant::VECTOR3);
}

// --- named colours ---

// Name to colour, ordered by name. Filled on first use and kept until the
// process ends: a later registration reuses it.
static Map<String, Color> &named_color_table() {
	static Map<String, Color> table;
	return table;
}

void fill_named_color_table() {
	Map<String, Color> &table = named_color_table();
	if (!table.empty()) {
		return;
	}
	// Color's own lookup table holds the same rows, already in name order.
	const int count = Color::get_named_color_count();
	for (int i = 0; i < count; i++) {
		table.insert(Color::get_named_color_name(i), Color::get_named_color(i));
	}
}

static void register_named_colors() {
	fill_named_color_table();
	for (const Map<String, Color>::Element *E = named_color_table().front(); E; E = E->next()) {
		VC::add_variant_constant(Variant::COLOR, StringName(E->key()), E->get());
	}
}

// --- constants of the vector and transform types ---

static void register_math_constants() {
	VC::add_int_constant(Variant::VECTOR3, "AXIS_X", Vector3::AXIS_X);
	VC::add_int_constant(Variant::VECTOR3, "AXIS_Y", Vector3::AXIS_Y);
	VC::add_int_constant(Variant::VECTOR3, "AXIS_Z", Vector3::AXIS_Z);

	VC::add_variant_constant(Variant::VECTOR3, "ZERO", Vector3(0, 0, 0));
	VC::add_variant_constant(Variant::VECTOR3, "ONE", Vector3(1, 1, 1));
	VC::add_variant_constant(Variant::VECTOR3, "INF", Vector3(INFINITY, INFINITY, INFINITY));
	VC::add_variant_constant(Variant::VECTOR3, "LEFT", Vector3(-1, 0, 0));
	VC::add_variant_constant(Variant::VECTOR3, "RIGHT", Vector3(1, 0, 0));
	VC::add_variant_constant(Variant::VECTOR3, "UP", Vector3(0, 1, 0));
	VC::add_variant_constant(Variant::VECTOR3, "DOWN", Vector3(0, -1, 0));
	VC::add_variant_constant(Variant::VECTOR3, "FORWARD", Vector3(0, 0, -1));
	VC::add_variant_constant(Variant::VECTOR3, "BACK", Vector3(0, 0, 1));

	VC::add_int_constant(Variant::VECTOR2, "AXIS_X", Vector2::AXIS_X);
	VC::add_int_constant(Variant::VECTOR2, "AXIS_Y", Vector2::AXIS_Y);

	// In 2D the y axis points down: UP is (0, -1).
	VC::add_variant_constant(Variant::VECTOR2, "ZERO", Vector2(0, 0));
	VC::add_variant_constant(Variant::VECTOR2, "ONE", Vector2(1, 1));
	VC::add_variant_constant(Variant::VECTOR2, "INF", Vector2(INFINITY, INFINITY));
	VC::add_variant_constant(Variant::VECTOR2, "LEFT", Vector2(-1, 0));
	VC::add_variant_constant(Variant::VECTOR2, "RIGHT", Vector2(1, 0));
	VC::add_variant_constant(Variant::VECTOR2, "UP", Vector2(0, -1));
	VC::add_variant_constant(Variant::VECTOR2, "DOWN", Vector2(0, 1));

	VC::add_variant_constant(Variant::TRANSFORM2D, "IDENTITY", Transform2D(1, 0, 0, 1, 0, 0));
	VC::add_variant_constant(Variant::TRANSFORM2D, "FLIP_X", Transform2D(-1, 0, 0, 1, 0, 0));
	VC::add_variant_constant(Variant::TRANSFORM2D, "FLIP_Y", Transform2D(1, 0, 0, -1, 0, 0));

	VC::add_variant_constant(Variant::TRANSFORM, "IDENTITY", Transform(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
	VC::add_variant_constant(Variant::TRANSFORM, "FLIP_X", Transform(-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
	VC::add_variant_constant(Variant::TRANSFORM, "FLIP_Y", Transform(1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0));
	VC::add_variant_constant(Variant::TRANSFORM, "FLIP_Z", Transform(1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0));

	VC::add_variant_constant(Variant::BASIS, "IDENTITY", Basis(1, 0, 0, 0, 1, 0, 0, 0, 1));
	VC::add_variant_constant(Variant::BASIS, "FLIP_X", Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1));
	VC::add_variant_constant(Variant::BASIS, "FLIP_Y", Basis(1, 0, 0, 0, -1, 0, 0, 0, 1));
	VC::add_variant_constant(Variant::BASIS, "FLIP_Z", Basis(1, 0, 0, 0, 1, 0, 0, 0, -1));

	VC::add_variant_constant(Variant::PLANE, "PLANE_YZ", Plane(Vector3(1, 0, 0), 0));
	VC::add_variant_constant(Variant::PLANE, "PLANE_XZ", Plane(Vector3(0, 1, 0), 0));
	VC::add_variant_constant(Variant::PLANE, "PLANE_XY", Plane(Vector3(0, 0, 1), 0));

	VC::add_variant_constant(Variant::QUAT, "IDENTITY", Quat(0, 0, 0, 1));
}

void register_variant_construct_methods() {
	register_constructors();
	register_named_colors();
	register_math_constants();
}
