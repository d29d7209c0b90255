#ifndef MATH_FIELDWISE_H
#define MATH_FIELDWISE_H

// Copies one named float field of a math value into another value of the
// same type: when one component of a property is edited while several
// objects are selected, each object keeps its own value except for that
// component. Names are short lower-case codes compared exactly; a name the
// type does not know gives an unchanged copy of the target, without error.
//
// For Basis and Transform the first letter of a name picks the stored row
// ("xy" is row 0, column 1); for Transform2D it picks the stored axis
// ("xy" is the y component of the x axis).

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

class String;

// "x", "y".
Vector2 fieldwise_assign(const Vector2 &p_target, const Vector2 &p_source, const String &p_field);
// "x", "y" (position), "w", "h" (size).
Rect2 fieldwise_assign(const Rect2 &p_target, const Rect2 &p_source, const String &p_field);
// "x", "y", "z".
Vector3 fieldwise_assign(const Vector3 &p_target, const Vector3 &p_source, const String &p_field);
// "xx", "xy", "yx", "yy" (axes), "ox", "oy" (origin).
Transform2D fieldwise_assign(const Transform2D &p_target, const Transform2D &p_source, const String &p_field);
// "x", "y", "z" (normal), "d".
Plane fieldwise_assign(const Plane &p_target, const Plane &p_source, const String &p_field);
// "x", "y", "z", "w".
Quat fieldwise_assign(const Quat &p_target, const Quat &p_source, const String &p_field);
// "px", "py", "pz" (position), "sx", "sy", "sz" (size).
AABB fieldwise_assign(const AABB &p_target, const AABB &p_source, const String &p_field);
// "xx" ... "zz": row, then column.
Basis fieldwise_assign(const Basis &p_target, const Basis &p_source, const String &p_field);
// The nine Basis names, and "xo", "yo", "zo" for the origin.
Transform fieldwise_assign(const Transform &p_target, const Transform &p_source, const String &p_field);

#endif // MATH_FIELDWISE_H
