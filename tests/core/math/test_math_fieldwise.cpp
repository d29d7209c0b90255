#include "core/math/math_fieldwise.h"

#include "core/ustring.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

TEST(MathFieldwise, VectorsAndRectangles) {
	EXPECT_EQ(fieldwise_assign(Vector3(1, 2, 3), Vector3(7, 8, 9), "y"), Vector3(1, 8, 3));
	EXPECT_EQ(fieldwise_assign(Vector3(1, 2, 3), Vector3(7, 8, 9), "z"), Vector3(1, 2, 9));
	EXPECT_EQ(fieldwise_assign(Vector2(1, 2), Vector2(7, 8), "x"), Vector2(7, 2));
	EXPECT_EQ(fieldwise_assign(Rect2(0, 0, 10, 10), Rect2(5, 5, 20, 20), "w"), Rect2(0, 0, 20, 10));
	EXPECT_EQ(fieldwise_assign(Rect2(0, 0, 10, 10), Rect2(5, 6, 20, 30), "y"), Rect2(0, 6, 10, 10));
	EXPECT_EQ(fieldwise_assign(Plane(1, 2, 3, 4), Plane(5, 6, 7, 8), "d"), Plane(1, 2, 3, 8));
	EXPECT_EQ(fieldwise_assign(Plane(1, 2, 3, 4), Plane(5, 6, 7, 8), "x"), Plane(5, 2, 3, 4));
	EXPECT_EQ(fieldwise_assign(Quat(1, 2, 3, 4), Quat(5, 6, 7, 8), "w"), Quat(1, 2, 3, 8));
	EXPECT_EQ(fieldwise_assign(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), AABB(Vector3(7, 8, 9), Vector3(10, 11, 12)), "pz"), AABB(Vector3(1, 2, 9), Vector3(4, 5, 6)));
	EXPECT_EQ(fieldwise_assign(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), AABB(Vector3(7, 8, 9), Vector3(10, 11, 12)), "sx"), AABB(Vector3(1, 2, 3), Vector3(10, 5, 6)));
}

TEST(MathFieldwise, MatricesNameRowsOrAxes) {
	const Basis fives(5, 5, 5, 5, 5, 5, 5, 5, 5);
	// Basis: row, then column.
	EXPECT_EQ(fieldwise_assign(Basis(), fives, "xy"), Basis(1, 5, 0, 0, 1, 0, 0, 0, 1));
	EXPECT_EQ(fieldwise_assign(Basis(), fives, "zx"), Basis(1, 0, 0, 0, 1, 0, 5, 0, 1));

	const Transform source(fives, Vector3(7, 8, 9));
	EXPECT_EQ(fieldwise_assign(Transform(), source, "yz"), Transform(Basis(1, 0, 0, 0, 1, 5, 0, 0, 1), Vector3()));
	EXPECT_EQ(fieldwise_assign(Transform(), source, "yo"), Transform(Basis(), Vector3(0, 8, 0)));

	// Transform2D: the axis, then its component.
	const Transform2D t2(Vector2(2, 3), Vector2(4, 5), Vector2(3, 4));
	EXPECT_EQ(fieldwise_assign(Transform2D(), t2, "oy"), Transform2D(Vector2(1, 0), Vector2(0, 1), Vector2(0, 4)));
	EXPECT_EQ(fieldwise_assign(Transform2D(), t2, "xy"), Transform2D(Vector2(1, 3), Vector2(0, 1), Vector2(0, 0)));
	EXPECT_EQ(fieldwise_assign(Transform2D(), t2, "yx"), Transform2D(Vector2(1, 0), Vector2(4, 1), Vector2(0, 0)));
}

TEST(MathFieldwise, UnknownNamesLeaveTheTargetWithoutError) {
	ErrorCapture errors;
	EXPECT_EQ(fieldwise_assign(Vector3(1, 2, 3), Vector3(7, 8, 9), "X"), Vector3(1, 2, 3));
	EXPECT_EQ(fieldwise_assign(Vector3(1, 2, 3), Vector3(7, 8, 9), "q"), Vector3(1, 2, 3));
	EXPECT_EQ(fieldwise_assign(Basis(), Basis(5, 5, 5, 5, 5, 5, 5, 5, 5), "xo"), Basis());
	EXPECT_EQ(fieldwise_assign(Rect2(1, 2, 3, 4), Rect2(5, 6, 7, 8), ""), Rect2(1, 2, 3, 4));
	EXPECT_EQ(errors.count(), 0u);
}
