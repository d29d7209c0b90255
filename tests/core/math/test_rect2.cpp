#include "core/math/rect2.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

const Rect2 unit(0, 0, 1, 1);

} // namespace

TEST(Rect2, FarBordersAreOutside) {
	EXPECT_TRUE(unit.has_point(Point2(0, 0)));
	EXPECT_FALSE(unit.has_point(Point2(1, 1)));
	EXPECT_FALSE(unit.has_point(Point2(0.5f, 1)));
	EXPECT_TRUE(unit.has_point(Point2(0.999f, 0.5f)));
	EXPECT_FALSE(unit.has_point(Point2(-0.001f, 0.5f)));
}

TEST(Rect2, IntersectsWithAndWithoutBorders) {
	const Rect2 touching(1, 0, 1, 1);
	EXPECT_FALSE(unit.intersects(touching));
	EXPECT_TRUE(unit.intersects(touching, true));
	EXPECT_TRUE(unit.intersects(Rect2(0.5f, 0.5f, 1, 1)));
	EXPECT_FALSE(unit.intersects(Rect2(1.5f, 0, 1, 1), true));
	EXPECT_FALSE(unit.intersects(Rect2(0, -2, 1, 1), true));

	EXPECT_TRUE(unit.encloses(unit));
	EXPECT_FALSE(unit.encloses(Rect2(0.5f, 0, 1, 1)));
}

TEST(Rect2, ClipMergeExpandGrow) {
	EXPECT_EQ(unit.clip(Rect2(0.5f, -1, 1, 1.5f)), Rect2(0.5f, 0, 0.5f, 0.5f));
	EXPECT_EQ(unit.clip(Rect2(1, 0, 1, 1)), Rect2());
	EXPECT_EQ(unit.merge(Rect2(2, -1, 1, 1)), Rect2(0, -1, 3, 2));
	EXPECT_EQ(unit.expand(Vector2(-1, 3)), Rect2(-1, 0, 2, 3));

	EXPECT_EQ(unit.grow(1), Rect2(-1, -1, 3, 3));
	EXPECT_EQ(unit.grow_margin(MARGIN_LEFT, 2), Rect2(-2, 0, 3, 1));
	EXPECT_EQ(unit.grow_margin(MARGIN_TOP, 2), Rect2(0, -2, 1, 3));
	EXPECT_EQ(unit.grow_margin(MARGIN_RIGHT, 2), Rect2(0, 0, 3, 1));
	EXPECT_EQ(unit.grow_margin(MARGIN_BOTTOM, 2), Rect2(0, 0, 1, 3));
	EXPECT_EQ(unit.grow_margin((Margin)7, 2), unit);
	EXPECT_EQ(unit.grow_individual(1, 2, 3, 4), Rect2(-1, -2, 5, 7));

	EXPECT_EQ(Rect2(1, 1, -2, 3).abs(), Rect2(-1, 1, 2, 3));
	EXPECT_EQ(Rect2(1, 2, 4, 6).get_area(), 24.0f);
	EXPECT_EQ(Rect2(1, 2, 4, 6).get_center(), Vector2(3, 5));
	EXPECT_TRUE(Rect2(0, 0, 0, 1).has_no_area());
	EXPECT_FALSE(unit.has_no_area());
}

TEST(Rect2, IntersectsSegment) {
	Point2 pos, normal;
	EXPECT_TRUE(unit.intersects_segment(Point2(-1, 0.5f), Point2(2, 0.5f), &pos, &normal));
	EXPECT_NEAR(pos.x, 0, 1e-6f);
	EXPECT_EQ(pos.y, 0.5f);
	EXPECT_EQ(normal, Vector2(-1, 0));
	EXPECT_TRUE(unit.intersects_segment(Point2(0.5f, 0.5f), Point2(2, 0.5f), &pos, &normal));
	EXPECT_EQ(pos, Point2(0.5f, 0.5f));
	EXPECT_EQ(normal, Vector2(0, 0));
	EXPECT_TRUE(unit.intersects_segment(Point2(0.5f, 3), Point2(0.5f, 0.5f), &pos, &normal));
	EXPECT_EQ(normal, Vector2(0, 1));
	EXPECT_FALSE(unit.intersects_segment(Point2(-1, 0), Point2(0, 2)));
	EXPECT_FALSE(unit.intersects_segment(Point2(2, 0), Point2(3, 1)));
}

TEST(Rect2, EqualityAndText) {
	EXPECT_TRUE(Rect2(100000, 0, 1, 1).is_equal_approx(Rect2(100000.5f, 0, 1, 1)));
	EXPECT_FALSE(unit.is_equal_approx(Rect2(0, 0, 1, 1.0001f)));
	EXPECT_NE(unit, Rect2(0, 0, 1, 2));
	EXPECT_EQ(text(Rect2(1, 2, 3, 4)), "1, 2, 3, 4");
	EXPECT_EQ(text(Rect2(0.5f, -2, 0.25f, 1e6f)), "0.5, -2, 0.25, 1000000");
}

TEST(Rect2i, FromRect2TruncatesTowardZero) {
	EXPECT_EQ(Rect2i(Rect2(1.9f, -1.9f, 3.5f, -0.5f)), Rect2i(1, -1, 3, 0));
	EXPECT_EQ(Rect2i(Rect2(1e20f, -1e20f, 0, 0)), Rect2i(INT32_MAX, INT32_MIN, 0, 0));
	EXPECT_EQ(Rect2(Rect2i(1, 2, 3, 4)), Rect2(1, 2, 3, 4));
}

TEST(Rect2i, ClipIncludesTouchingRectangles) {
	const Rect2i bitmap(0, 0, 10, 10);
	EXPECT_EQ(bitmap.clip(Rect2i(5, 5, 10, 10)), Rect2i(5, 5, 5, 5));
	EXPECT_EQ(bitmap.clip(Rect2i(-3, 2, 5, 4)), Rect2i(0, 2, 2, 4));
	// A start equal to the other's end still intersects, with size 0.
	EXPECT_TRUE(bitmap.intersects(Rect2i(10, 0, 5, 5)));
	EXPECT_EQ(bitmap.clip(Rect2i(10, 0, 5, 5)), Rect2i(10, 0, 0, 5));
	EXPECT_FALSE(bitmap.intersects(Rect2i(11, 0, 5, 5)));
	EXPECT_EQ(bitmap.clip(Rect2i(11, 0, 5, 5)), Rect2i());
	// Ends beyond the 32-bit range do not overflow.
	EXPECT_EQ(Rect2i(INT32_MAX - 5, 0, 100, 10).clip(Rect2i(INT32_MAX - 10, 0, 100, 10)), Rect2i(INT32_MAX - 5, 0, 95, 10));
	EXPECT_EQ(Rect2i(0, 0, 70000, 70000).get_area(), 4900000000LL);
}

TEST(Rect2i, TextForm) {
	EXPECT_EQ(text(Rect2i(1, -2, 30, 4)), "1, -2, 30, 4");
}
