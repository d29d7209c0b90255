#ifndef MATH_DEFS_H
#define MATH_DEFS_H

// Tolerances, constants and small enumerations shared by the math types.
// The tolerances are doubles; single-precision code casts them to real_t,
// which gives the nearest float.

#include "core/typedefs.h"

// Approximate equality, almost-zero tests and the floor of relative
// tolerances.
#define CMP_TOLERANCE 0.00001
// Unit-length tests of vectors and quaternions, unit determinant of a basis.
#define UNIT_TOLERANCE 0.001

// Older names of the same two tolerances, kept for code that uses them.
#define CMP_EPSILON CMP_TOLERANCE
#define CMP_EPSILON2 (CMP_EPSILON * CMP_EPSILON)
#define UNIT_EPSILON UNIT_TOLERANCE

#define CMP_NORMALIZE_TOLERANCE 0.000001
#define CMP_POINT_IN_PLANE_EPSILON 0.00001

#define Math_SQRT12 0.7071067811865475244008443621048490
#define Math_SQRT2 1.4142135623730950488016887242
#define Math_LN2 0.6931471805599453094172321215
#define Math_PI 3.1415926535897932384626433833
#define Math_TAU 6.2831853071795864769252867666
#define Math_E 2.7182818284590452353602874714
// The values of INFINITY and NAN, spelled as the compiler's built-ins so that
// this header, which nearly every file reaches, needs no <cmath>.
#define Math_INF (__builtin_inff())
#define Math_NAN (__builtin_nanf(""))

// Linear amplitude to decibels and back.
#define Math_LINEAR2DB 8.6858896380650365530225783783321
#define Math_DB2LINEAR 0.11512925464970228420089957273422

// The four sides of a rectangle, in the order the margin arguments use.
// A fixed underlying type: values converted from script integers may lie
// outside the named range until the callee checks them.
enum Margin : int {
	MARGIN_LEFT,
	MARGIN_TOP,
	MARGIN_RIGHT,
	MARGIN_BOTTOM
};

// The four corners of a rectangle, clockwise from the top left.
enum Corner : int {
	CORNER_TOP_LEFT,
	CORNER_TOP_RIGHT,
	CORNER_BOTTOM_RIGHT,
	CORNER_BOTTOM_LEFT
};

// Layout direction of containers, sliders and scroll bars.
enum Orientation : int {
	HORIZONTAL,
	VERTICAL
};

// Horizontal and vertical alignment of text and children.
enum HAlign : int {
	HALIGN_LEFT,
	HALIGN_CENTER,
	HALIGN_RIGHT
};

enum VAlign : int {
	VALIGN_TOP,
	VALIGN_CENTER,
	VALIGN_BOTTOM
};

#endif // MATH_DEFS_H
