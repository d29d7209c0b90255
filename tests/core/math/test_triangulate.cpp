#include "core/math/triangulate.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

Vector<Vector2> outline(const std::vector<Vector2> &p_points) {
	Vector<Vector2> v;
	for (const Vector2 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

std::vector<int> to_std(const Vector<int> &p_v) {
	return std::vector<int>(p_v.ptr(), p_v.ptr() + p_v.size());
}

} // namespace

// Exact index lists: they pin the walking order (start at the last corner,
// counter-clockwise whatever the input direction) and the two passes.
TEST(Triangulate, ExactIndicesOfSmallOutlines) {
	struct Case {
		const char *name;
		std::vector<Vector2> points;
		bool ok;
		std::vector<int> indices;
	};
	const Case cases[] = {
		{ "ccw square", { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }, true, { 3, 0, 1, 1, 2, 3 } },
		{ "cw square", { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } }, true, { 0, 3, 2, 2, 1, 0 } },
		{ "ccw triangle", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, true, { 2, 0, 1 } },
		// Zero area reverses the walk; only the lenient pass lets the flat
		// ear through.
		{ "collinear", { { 0, 0 }, { 1, 0 }, { 2, 0 } }, true, { 0, 2, 1 } },
		// One ear is cut, then no ear is left even under the lenient test.
		{ "self-crossing", { { 0, 0 }, { 1, 1 }, { 1, 0 }, { 0, 1 } }, false, { 3, 2, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture errors;
		Vector<int> result;
		EXPECT_EQ(Triangulate::triangulate(outline(c.points), result), c.ok);
		EXPECT_EQ(to_std(result), c.indices);
		EXPECT_EQ(errors.count(), 0u);
	}
}

TEST(Triangulate, AppendsAndLeavesResultAloneBelowThreeCorners) {
	Vector<int> result;
	result.push_back(42);

	EXPECT_FALSE(Triangulate::triangulate(outline({}), result));
	EXPECT_FALSE(Triangulate::triangulate(outline({ { 0, 0 }, { 1, 0 } }), result));
	EXPECT_EQ(to_std(result), std::vector<int>({ 42 }));

	EXPECT_TRUE(Triangulate::triangulate(outline({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), result));
	EXPECT_EQ(to_std(result), std::vector<int>({ 42, 2, 0, 1 }));
}

// Concave outlines in both directions: a full cut gives n - 2 triangles that
// use every corner, run counter-clockwise and add up to the outline's area.
TEST(Triangulate, ConcaveOutlinesAreCutCompletely) {
	std::vector<std::pair<std::string, std::vector<Vector2>>> shapes;
	shapes.push_back({ "L", { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } } });
	shapes.push_back({ "comb", { { 0, 0 }, { 5, 0 }, { 5, 3 }, { 4, 3 }, { 4, 1 }, { 3, 1 }, { 3, 3 }, { 2, 3 }, { 2, 1 }, { 1, 1 }, { 1, 3 }, { 0, 3 } } });
	std::vector<Vector2> star;
	for (int i = 0; i < 14; i++) {
		const float r = (i % 2) ? 1.0f : 3.0f;
		const float a = float(i) * float(Math_TAU) / 14.0f;
		star.push_back(Vector2(r * std::cos(a), r * std::sin(a)));
	}
	shapes.push_back({ "star", star });
	// With collinear corners along the sides, which the strict pass rejects.
	shapes.push_back({ "square with side points", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 1, 2 }, { 0, 2 }, { 0, 1 } } });

	for (auto &shape : shapes) {
		for (int dir = 0; dir < 2; dir++) {
			std::vector<Vector2> pts = shape.second;
			if (dir == 1) {
				pts = std::vector<Vector2>(pts.rbegin(), pts.rend());
			}
			SCOPED_TRACE(shape.first + (dir ? " reversed" : ""));
			const Vector<Vector2> poly = outline(pts);
			Vector<int> result;
			ASSERT_TRUE(Triangulate::triangulate(poly, result));
			ASSERT_EQ(result.size(), 3 * (int(pts.size()) - 2));

			std::vector<int> uses(pts.size(), 0);
			double sum = 0;
			for (int t = 0; t < result.size(); t += 3) {
				for (int k = 0; k < 3; k++) {
					ASSERT_GE(result[t + k], 0);
					ASSERT_LT(result[t + k], int(pts.size()));
					uses[result[t + k]]++;
				}
				const Vector2 a = pts[result[t]];
				const Vector2 b = pts[result[t + 1]];
				const Vector2 c = pts[result[t + 2]];
				const double area2 = double((b - a).cross(c - a));
				EXPECT_GE(area2, -1e-6) << "triangle " << t / 3 << " runs clockwise";
				sum += area2 * 0.5;
			}
			for (size_t i = 0; i < uses.size(); i++) {
				EXPECT_GT(uses[i], 0) << "corner " << i << " unused";
			}
			EXPECT_NEAR(sum, std::fabs(Triangulate::get_area(poly)), 1e-4);
		}
	}
}

TEST(Triangulate, SignedArea) {
	EXPECT_FLOAT_EQ(Triangulate::get_area(outline({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } })), 1.0f);
	EXPECT_FLOAT_EQ(Triangulate::get_area(outline({ { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } })), -1.0f);
	EXPECT_FLOAT_EQ(Triangulate::get_area(outline({ { 1, 1 }, { 4, 1 }, { 1, 3 } })), 3.0f);
	EXPECT_FLOAT_EQ(Triangulate::get_area(outline({})), 0.0f);
}

TEST(Triangulate, InsideTriangleEdgesDependOnLenience) {
	// Counter-clockwise A (0, 0), B (4, 0), C (0, 4).
	struct Case {
		Vector2 p;
		bool strict;
		bool lenient;
	};
	const Case cases[] = {
		{ { 1, 1 }, true, true },
		{ { 2, 0 }, true, false }, // On edge AB.
		{ { 2, 2 }, true, false }, // On edge BC.
		{ { 0, 0 }, true, false }, // A corner.
		{ { 3, 3 }, false, false },
		{ { -1, 1 }, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.p.x) + ", " + std::to_string(c.p.y));
		EXPECT_EQ(Triangulate::is_inside_triangle(0, 0, 4, 0, 0, 4, c.p.x, c.p.y, false), c.strict);
		EXPECT_EQ(Triangulate::is_inside_triangle(0, 0, 4, 0, 0, 4, c.p.x, c.p.y, true), c.lenient);
	}
}

TEST(Triangulate, SnipRejectsReflexFlatAndOccupiedEars) {
	// L shape, counter-clockwise; corner 3 (1, 1) is reflex.
	const Vector<Vector2> poly = outline({ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } });
	Vector<int> list;
	for (int i = 0; i < 6; i++) {
		list.push_back(i);
	}
	EXPECT_TRUE(Triangulate::snip(poly, 0, 1, 2, 6, list, false));
	EXPECT_FALSE(Triangulate::snip(poly, 2, 3, 4, 6, list, false)); // Reflex.
	EXPECT_FALSE(Triangulate::snip(poly, 2, 3, 4, 6, list, true));  // Reflex, lenient too.
	// Another corner on the ear's edge blocks it only in the strict pass; one
	// strictly inside blocks it in both.
	Vector<int> list4;
	for (int i = 0; i < 4; i++) {
		list4.push_back(i);
	}
	const Vector<Vector2> on_edge = outline({ { 0, 0 }, { 2, 0 }, { 0, 2 }, { 1, 1 } });
	EXPECT_FALSE(Triangulate::snip(on_edge, 0, 1, 2, 4, list4, false));
	EXPECT_TRUE(Triangulate::snip(on_edge, 0, 1, 2, 4, list4, true));
	const Vector<Vector2> within = outline({ { 0, 0 }, { 2, 0 }, { 0, 2 }, { 0.5, 0.5 } });
	EXPECT_FALSE(Triangulate::snip(within, 0, 1, 2, 4, list4, false));
	EXPECT_FALSE(Triangulate::snip(within, 0, 1, 2, 4, list4, true));
	// Corners past n (no longer in the working list) are not looked at.
	EXPECT_TRUE(Triangulate::snip(within, 0, 1, 2, 3, list4, false));

	// A flat triple: twice its area is 0, below the strict threshold and
	// above the lenient one.
	const Vector<Vector2> flat = outline({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
	EXPECT_FALSE(Triangulate::snip(flat, 0, 1, 2, 3, list, false));
	EXPECT_TRUE(Triangulate::snip(flat, 0, 1, 2, 3, list, true));
}
