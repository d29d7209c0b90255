#include "core/math/delaunay_2d.h"

#include "core/local_vector.h"
#include "core/math/rect2.h"

#include <cmath>

namespace {

// A triangle being built, with its circumcircle worked out once when it is
// made: every later point is tested against it, and the same arithmetic gives
// the same answers as working it out at each test.
struct DelaunayWorkTriangle {
	DelaunayTriangle triangle;
	Vector2 center;
	real_t radius_squared = 0;
	// A triangle with no finite centre (its corners on one line) never
	// holds a point.
	bool has_circle = false;
};

DelaunayWorkTriangle delaunay_make_triangle(const Vector2 *p_points, int p_a, int p_b, int p_c) {
	DelaunayWorkTriangle t;
	t.triangle = DelaunayTriangle(p_a, p_b, p_c);
	const Vector2 &p1 = p_points[p_a];
	const Vector2 &p2 = p_points[p_b];
	const Vector2 &p3 = p_points[p_c];

	const real_t ab = p1.x * p1.x + p1.y * p1.y;
	const real_t cd = p2.x * p2.x + p2.y * p2.y;
	const real_t ef = p3.x * p3.x + p3.y * p3.y;

	const real_t den_x = p1.x * (p3.y - p2.y) + p2.x * (p1.y - p3.y) + p3.x * (p2.y - p1.y);
	const real_t den_y = p1.y * (p3.x - p2.x) + p2.y * (p1.x - p3.x) + p3.y * (p2.x - p1.x);
	if (den_x == 0 || den_y == 0) {
		return t;
	}
	const real_t circum_x = (ab * (p3.y - p2.y) + cd * (p1.y - p3.y) + ef * (p2.y - p1.y)) / den_x / 2;
	const real_t circum_y = (ab * (p3.x - p2.x) + cd * (p1.x - p3.x) + ef * (p2.x - p1.x)) / den_y / 2;
	if (!std::isfinite(circum_x) || !std::isfinite(circum_y)) {
		return t;
	}
	t.center = Vector2(circum_x, circum_y);
	t.radius_squared = p1.distance_squared_to(t.center);
	t.has_circle = true;
	return t;
}

// In or on the circle counts as inside.
inline bool delaunay_circle_contains(const DelaunayWorkTriangle &p_triangle, const Vector2 &p_point) {
	return p_triangle.has_circle && p_point.distance_squared_to(p_triangle.center) <= p_triangle.radius_squared;
}

inline bool delaunay_edge_compare(const Vector2 *p_points, const DelaunayEdge &p_a, const DelaunayEdge &p_b) {
	if (p_points[p_a.edge[0]].is_equal_approx(p_points[p_b.edge[0]]) && p_points[p_a.edge[1]].is_equal_approx(p_points[p_b.edge[1]])) {
		return true;
	}
	return p_points[p_a.edge[0]].is_equal_approx(p_points[p_b.edge[1]]) && p_points[p_a.edge[1]].is_equal_approx(p_points[p_b.edge[0]]);
}

} // namespace

Vector<DelaunayTriangle> delaunay_triangulate(const Vector<Vector2> &p_points) {
	const int point_count = p_points.size();
	LocalVector<Vector2> points;
	points.resize(point_count + 3);
	for (int i = 0; i < point_count; i++) {
		points[i] = p_points[i];
	}

	Rect2 rect;
	for (int i = 0; i < point_count; i++) {
		if (i == 0) {
			rect.position = points[i];
		} else {
			rect.expand_to(points[i]);
		}
	}

	const real_t delta_max = MAX(rect.size.width, rect.size.height);
	const Vector2 center = rect.position + rect.size * 0.5;

	// The enclosing super-triangle.
	points[point_count] = Vector2(center.x - 20 * delta_max, center.y - delta_max);
	points[point_count + 1] = Vector2(center.x, center.y + 20 * delta_max);
	points[point_count + 2] = Vector2(center.x + 20 * delta_max, center.y - delta_max);
	const Vector2 *pts = points.ptr();

	LocalVector<DelaunayWorkTriangle> triangles;
	triangles.push_back(delaunay_make_triangle(pts, point_count, point_count + 1, point_count + 2));

	LocalVector<DelaunayEdge> polygon;
	for (int i = 0; i < point_count; i++) {
		polygon.clear();

		// Cut out the triangles whose circle holds the point, keeping the
		// order of the rest, and collect their edges.
		uint32_t kept = 0;
		for (uint32_t j = 0; j < triangles.size(); j++) {
			const DelaunayWorkTriangle &t = triangles[j];
			if (delaunay_circle_contains(t, pts[i])) {
				polygon.push_back(DelaunayEdge(t.triangle.points[0], t.triangle.points[1]));
				polygon.push_back(DelaunayEdge(t.triangle.points[1], t.triangle.points[2]));
				polygon.push_back(DelaunayEdge(t.triangle.points[2], t.triangle.points[0]));
			} else {
				if (kept != j) {
					triangles[kept] = t;
				}
				kept++;
			}
		}
		triangles.resize(kept);

		// An edge shared by two cut triangles lies inside the hole.
		for (uint32_t j = 0; j < polygon.size(); j++) {
			for (uint32_t k = j + 1; k < polygon.size(); k++) {
				if (delaunay_edge_compare(pts, polygon[j], polygon[k])) {
					polygon[j].bad = true;
					polygon[k].bad = true;
				}
			}
		}

		for (uint32_t j = 0; j < polygon.size(); j++) {
			if (polygon[j].bad) {
				continue;
			}
			triangles.push_back(delaunay_make_triangle(pts, polygon[j].edge[0], polygon[j].edge[1], i));
		}
	}

	Vector<DelaunayTriangle> result;
	for (uint32_t i = 0; i < triangles.size(); i++) {
		const DelaunayTriangle &t = triangles[i].triangle;
		if (t.points[0] < point_count && t.points[1] < point_count && t.points[2] < point_count) {
			result.push_back(t);
		}
	}
	return result;
}
