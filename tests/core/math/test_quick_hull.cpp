#include "core/math/quick_hull.h"

#include "core/math/random_pcg.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

Vector<Vector3> points(const std::vector<Vector3> &p_points) {
	Vector<Vector3> v;
	for (const Vector3 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

std::vector<Vector3> cube_corners(real_t p_size = 1) {
	std::vector<Vector3> c;
	for (int i = 0; i < 8; i++) {
		c.push_back(Vector3((i & 1) ? p_size : 0, (i & 2) ? p_size : 0, (i & 4) ? p_size : 0));
	}
	return c;
}

// A mesh that build() must not touch: one marker vertex and nothing else.
Geometry::MeshData marked_mesh() {
	Geometry::MeshData m;
	m.vertices.push_back(Vector3(7, 7, 7));
	return m;
}

void expect_marked(const Geometry::MeshData &p_mesh) {
	ASSERT_EQ(p_mesh.vertices.size(), 1);
	EXPECT_EQ(p_mesh.vertices[0], Vector3(7, 7, 7));
	EXPECT_EQ(p_mesh.faces.size(), 0);
	EXPECT_EQ(p_mesh.edges.size(), 0);
}

// The checks every closed convex result must pass: planes point out and hold
// their face's corners, every vertex is used, no face repeats a corner, and
// every listed edge borders exactly two faces (each in opposite directions),
// while every face side is a listed edge.
void expect_closed_convex(const Geometry::MeshData &p_mesh, real_t p_tol = 1e-4) {
	const int vc = p_mesh.vertices.size();
	Vector3 centre;
	for (int i = 0; i < vc; i++) {
		centre += p_mesh.vertices[i];
	}
	centre /= real_t(vc);

	std::set<int> used;
	std::map<std::pair<int, int>, int> directed;
	for (int f = 0; f < p_mesh.faces.size(); f++) {
		const Geometry::MeshData::Face &face = p_mesh.faces[f];
		SCOPED_TRACE("face " + std::to_string(f));
		EXPECT_LT(face.plane.distance_to(centre), 0);
		std::set<int> corners;
		for (int i = 0; i < face.indices.size(); i++) {
			const int a = face.indices[i];
			const int b = face.indices[(i + 1) % face.indices.size()];
			ASSERT_GE(a, 0);
			ASSERT_LT(a, vc);
			EXPECT_TRUE(corners.insert(a).second) << "repeated corner " << a;
			used.insert(a);
			EXPECT_NEAR(face.plane.distance_to(p_mesh.vertices[a]), 0, p_tol);
			directed[{ a, b }]++;
		}
		for (int v = 0; v < vc; v++) {
			EXPECT_LE(face.plane.distance_to(p_mesh.vertices[v]), p_tol) << "vertex " << v << " is outside";
		}
	}
	EXPECT_EQ(int(used.size()), vc);

	std::set<std::pair<int, int>> listed;
	for (int e = 0; e < p_mesh.edges.size(); e++) {
		const int a = p_mesh.edges[e].a;
		const int b = p_mesh.edges[e].b;
		EXPECT_TRUE(listed.insert({ MIN(a, b), MAX(a, b) }).second) << "edge listed twice";
		EXPECT_EQ(directed[std::make_pair(a, b)], 1) << "edge " << a << "-" << b;
		EXPECT_EQ(directed[std::make_pair(b, a)], 1) << "edge " << b << "-" << a;
	}
	for (const auto &d : directed) {
		EXPECT_EQ(listed.count({ MIN(d.first.first, d.first.second), MAX(d.first.first, d.first.second) }), 1u)
		    << "side " << d.first.first << "-" << d.first.second << " is not an edge";
	}
	// Euler's formula for a convex polyhedron.
	EXPECT_EQ(vc - p_mesh.edges.size() + p_mesh.faces.size(), 2);
}

class QuickHullTest : public ::testing::Test {
protected:
	void TearDown() override {
		QuickHull::debug_stop_after = -1;
		QuickHull::_flag_warnings = true;
	}
};

} // namespace

TEST_F(QuickHullTest, NoVolumeIsRefusedAndLeavesTheMeshAlone) {
	struct Case {
		const char *name;
		std::vector<Vector3> pts;
		bool prints; // Only flat sets with a non-empty box say why.
	};
	const Case cases[] = {
		{ "no points", {}, false },
		{ "one point", { Vector3(1, 2, 3) }, false },
		{ "copies of one point", { Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3) }, false },
		{ "two points", { Vector3(0, 0, 0), Vector3(1, 2, 3) }, true },
		{ "collinear", { Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3) }, true },
		{ "square", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) }, true },
		{ "tilted plane", { Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 1, 1), Vector3(1, 1, 2), Vector3(0.5, 0.25, 0.75) }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (bool warnings : { true, false }) {
			QuickHull::_flag_warnings = warnings;
			ErrorCapture errors;
			Geometry::MeshData mesh = marked_mesh();
			EXPECT_EQ(QuickHull::build(points(c.pts), mesh, 0.0001), ERR_CANT_CREATE);
			expect_marked(mesh);
			if (c.prints && warnings) {
				ASSERT_EQ(errors.count(), 1u);
				EXPECT_EQ(errors.last().function, "build");
				EXPECT_EQ(errors.last().file, "core/math/quick_hull.cpp");
				EXPECT_EQ(errors.last().type, ERR_HANDLER_ERROR);
				EXPECT_EQ(errors.last().error, "QuickHull: the points lie on one plane or line (within the tolerance); no hull with volume can be built.");
			} else {
				EXPECT_EQ(errors.count(), 0u);
			}
		}
	}
}

TEST_F(QuickHullTest, ThicknessWithinTheToleranceCountsAsFlat) {
	// A slab 0.01 thick: flat for a tolerance of 0.01 x (1 + 1 + 0.01), a
	// solid for 0.0001 x that.
	std::vector<Vector3> slab = cube_corners();
	for (Vector3 &p : slab) {
		p.z *= 0.01f;
	}
	QuickHull::_flag_warnings = false;
	Geometry::MeshData mesh = marked_mesh();
	EXPECT_EQ(QuickHull::build(points(slab), mesh, 0.01), ERR_CANT_CREATE);
	expect_marked(mesh);
	ASSERT_EQ(QuickHull::build(points(slab), mesh, 0.0001), OK);
	EXPECT_EQ(mesh.vertices.size(), 8);
	EXPECT_EQ(mesh.faces.size(), 6);
}

TEST_F(QuickHullTest, CoordinatesBeyondFloatRangeAreRefused) {
	// Products of coordinates this large overflow.
	std::vector<Vector3> pts;
	for (const Vector3 &c : cube_corners()) {
		pts.push_back(c * 1e25f);
	}
	for (bool warnings : { true, false }) {
		QuickHull::_flag_warnings = warnings;
		ErrorCapture errors;
		Geometry::MeshData mesh = marked_mesh();
		EXPECT_EQ(QuickHull::build(points(pts), mesh, 0.0001), ERR_INVALID_PARAMETER);
		expect_marked(mesh);
		if (warnings) {
			ASSERT_EQ(errors.count(), 1u);
			EXPECT_EQ(errors.last().error, "QuickHull: the coordinates are out of the range in which the hull can be computed in single precision.");
		} else {
			EXPECT_EQ(errors.count(), 0u);
		}
	}
}

TEST_F(QuickHullTest, NonFiniteCoordinatesAreRefused) {
	const real_t bad[] = { NAN, INFINITY, -INFINITY };
	for (real_t b : bad) {
		std::vector<Vector3> pts = cube_corners();
		pts.push_back(Vector3(0.5, b, 0.5));
		ErrorCapture errors;
		Geometry::MeshData mesh = marked_mesh();
		EXPECT_EQ(QuickHull::build(points(pts), mesh, 0.0001), ERR_INVALID_PARAMETER);
		expect_marked(mesh);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "QuickHull: a point has a non-finite coordinate; no hull is built.");
	}
}

// A tetrahedron worked through by hand: fixes the choice of the starting
// points, the face order and orientation, the edge order and the dense
// renumbering (the inner point and the duplicate are left out).
TEST_F(QuickHullTest, TetrahedronExactOutput) {
	ErrorCapture errors;
	Geometry::MeshData mesh;
	const Vector<Vector3> pts = points({
	    Vector3(0.1, 0.1, 0.1), // Inside.
	    Vector3(0, 0, 0),
	    Vector3(1, 0, 0),
	    Vector3(0, 1, 0),
	    Vector3(0.00004, 0, 0), // Same as point 1 on the 0.0001 grid.
	    Vector3(0, 0, 1),
	});
	ASSERT_EQ(QuickHull::build(pts, mesh, 0.0001), OK);
	EXPECT_EQ(errors.count(), 0u);

	ASSERT_EQ(mesh.vertices.size(), 4);
	EXPECT_EQ(mesh.vertices[0], Vector3(0, 0, 0));
	EXPECT_EQ(mesh.vertices[1], Vector3(1, 0, 0));
	EXPECT_EQ(mesh.vertices[2], Vector3(0, 1, 0));
	EXPECT_EQ(mesh.vertices[3], Vector3(0, 0, 1));

	const float k = 1.0f / std::sqrt(3.0f);
	const struct {
		Vector3 normal;
		float d;
		std::vector<int> indices;
	} expected[] = {
		{ Vector3(0, 0, -1), 0, { 0, 1, 2 } },
		{ Vector3(0, -1, 0), 0, { 1, 0, 3 } },
		{ Vector3(-1, 0, 0), 0, { 0, 2, 3 } },
		{ Vector3(k, k, k), k, { 2, 1, 3 } },
	};
	ASSERT_EQ(mesh.faces.size(), 4);
	for (int f = 0; f < 4; f++) {
		SCOPED_TRACE("face " + std::to_string(f));
		EXPECT_NEAR(mesh.faces[f].plane.normal.x, expected[f].normal.x, 1e-6);
		EXPECT_NEAR(mesh.faces[f].plane.normal.y, expected[f].normal.y, 1e-6);
		EXPECT_NEAR(mesh.faces[f].plane.normal.z, expected[f].normal.z, 1e-6);
		EXPECT_NEAR(mesh.faces[f].plane.d, expected[f].d, 1e-6);
		const Vector<int> &idx = mesh.faces[f].indices;
		EXPECT_EQ(std::vector<int>(idx.ptr(), idx.ptr() + idx.size()), expected[f].indices);
	}

	// Ascending by high end, then low end.
	const int edges[6][2] = { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 }, { 2, 3 } };
	ASSERT_EQ(mesh.edges.size(), 6);
	for (int e = 0; e < 6; e++) {
		EXPECT_EQ(mesh.edges[e].a, edges[e][0]) << "edge " << e;
		EXPECT_EQ(mesh.edges[e].b, edges[e][1]) << "edge " << e;
	}
}

TEST_F(QuickHullTest, BoxMergesCoplanarTrianglesIntoSquares) {
	ErrorCapture errors;
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(points(cube_corners(2)), mesh, 0.0001), OK);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(mesh.vertices.size(), 8);
	ASSERT_EQ(mesh.faces.size(), 6);
	for (int f = 0; f < 6; f++) {
		EXPECT_EQ(mesh.faces[f].indices.size(), 4) << "face " << f;
		const Vector3 n = mesh.faces[f].plane.normal;
		EXPECT_NEAR(ABS(n.x) + ABS(n.y) + ABS(n.z), 1, 1e-5) << "not axis-aligned";
	}
	EXPECT_EQ(mesh.edges.size(), 12);
	expect_closed_convex(mesh);
}

TEST_F(QuickHullTest, InnerAndNearlyCoplanarPointsNeverBecomeVertices) {
	// A 2 x 1 x 1 box (longest along x, so that the near points are not
	// extremes of the starting search); tolerance 0.0001 x 4 = 0.0004.
	std::vector<Vector3> pts;
	for (const Vector3 &c : cube_corners()) {
		pts.push_back(Vector3(c.x * 2, c.y, c.z));
	}
	pts.push_back(Vector3(1, 0.5, 0.5));
	pts.push_back(Vector3(1, 0.5, 1.0003));   // Above the top, within tolerance.
	pts.push_back(Vector3(0.7, 1.0003, 0.6)); // Beside a side, within tolerance.
	pts.push_back(Vector3(0.2, 0.9, 0.1));

	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(points(pts), mesh, 0.0001), OK);
	ASSERT_EQ(mesh.vertices.size(), 8);
	for (int i = 0; i < 8; i++) {
		const Vector3 v = mesh.vertices[i];
		EXPECT_TRUE((v.x == 0 || v.x == 2) && (v.y == 0 || v.y == 1) && (v.z == 0 || v.z == 1)) << "vertex " << i;
	}
	EXPECT_EQ(mesh.faces.size(), 6);
	expect_closed_convex(mesh);

	// Above by more than the tolerance: a roof of four triangles. (The near
	// points stay out: an early face of the growing hull may see one of
	// them by more than the tolerance and take it in.)
	pts.resize(9);
	pts.push_back(Vector3(1, 0.5, 1.5));
	ASSERT_EQ(QuickHull::build(points(pts), mesh, 0.0001), OK);
	EXPECT_EQ(mesh.vertices.size(), 9);
	EXPECT_EQ(mesh.faces.size(), 9);
	expect_closed_convex(mesh);
}

TEST_F(QuickHullTest, FirstOfSnappedDuplicatesIsUsed) {
	std::vector<Vector3> pts = cube_corners();
	pts.insert(pts.begin(), Vector3(1.00002, 1, 1)); // Same grid point as (1, 1, 1), given first.
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(points(pts), mesh, 0.0001), OK);
	ASSERT_EQ(mesh.vertices.size(), 8);
	int first = 0;
	int later = 0;
	for (int i = 0; i < 8; i++) {
		first += mesh.vertices[i] == Vector3(1.00002, 1, 1);
		later += mesh.vertices[i] == Vector3(1, 1, 1);
	}
	EXPECT_EQ(first, 1);
	EXPECT_EQ(later, 0);
}

TEST_F(QuickHullTest, RandomCloudsGiveClosedConvexHulls) {
	RandomPCG rng(12345);
	for (int round = 0; round < 20; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		std::vector<Vector3> pts;
		const int n = 10 + round * 10;
		for (int i = 0; i < n; i++) {
			// On or inside a sphere: many points end up on the hull.
			Vector3 p(rng.randf() * 2 - 1, rng.randf() * 2 - 1, rng.randf() * 2 - 1);
			if (round % 2 == 0) {
				p = p.normalized() * 3;
			}
			pts.push_back(p);
		}
		ErrorCapture errors;
		Geometry::MeshData mesh;
		ASSERT_EQ(QuickHull::build(points(pts), mesh, 0.0001), OK);
		EXPECT_EQ(errors.count(), 0u);
		ASSERT_GE(mesh.vertices.size(), 4);
		expect_closed_convex(mesh, 1e-3);
		// Every input point is inside (or within tolerance of) the hull.
		for (const Vector3 &p : pts) {
			for (int f = 0; f < mesh.faces.size(); f++) {
				ASSERT_LE(mesh.faces[f].plane.distance_to(p), 2e-3);
			}
		}
	}
}

// Grids are full of coplanar and collinear points: rounding then puts points
// a hair above faces they lie in, and coplanar triangles meet along several
// edges at once. The hull must still be closed and convex, with simple
// polygons for faces.
TEST_F(QuickHullTest, CoplanarRichCloudsStayClosedAndConvex) {
	{
		std::vector<Vector3> grid;
		for (int i = 0; i < 27; i++) {
			grid.push_back(Vector3(i % 3, (i / 3) % 3, i / 9));
		}
		Geometry::MeshData mesh;
		ASSERT_EQ(QuickHull::build(points(grid), mesh, 0.0001), OK);
		EXPECT_EQ(mesh.vertices.size(), 8);
		EXPECT_EQ(mesh.faces.size(), 6);
		EXPECT_EQ(mesh.edges.size(), 12);
		expect_closed_convex(mesh);
	}

	RandomPCG rng(4242);
	int built = 0;
	for (int round = 0; round < 60; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		const int range = 1 + round % 4;
		const int n = 8 + (round * 7) % 90;
		// Every third round moves the points off the grid by a millionth.
		const real_t jitter = (round % 3 == 2) ? 1e-6 : 0;
		std::vector<Vector3> pts;
		for (int i = 0; i < n; i++) {
			const float r = float(range);
			Vector3 p(rng.random(-r, r), rng.random(-r, r), rng.random(-r, r));
			p = Vector3(Math::round(p.x), Math::round(p.y), Math::round(p.z));
			p += Vector3(rng.randf() - 0.5f, rng.randf() - 0.5f, rng.randf() - 0.5f) * jitter;
			pts.push_back(p);
		}
		ErrorCapture errors;
		QuickHull::_flag_warnings = true;
		Geometry::MeshData mesh;
		const Error err = QuickHull::build(points(pts), mesh, 0.0001);
		if (err == ERR_CANT_CREATE) {
			continue; // A flat draw.
		}
		ASSERT_EQ(err, OK);
		built++;
		EXPECT_EQ(errors.count(), 0u);
		expect_closed_convex(mesh, 1e-3);
		for (const Vector3 &p : pts) {
			for (int f = 0; f < mesh.faces.size(); f++) {
				ASSERT_LE(mesh.faces[f].plane.distance_to(p), 2e-3);
			}
		}
	}
	EXPECT_GT(built, 50);
}

TEST_F(QuickHullTest, DebugStopAfterLimitsGrowing) {
	// An octahedron: four points start the hull, each step adds one more.
	const std::vector<Vector3> octa = {
		Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1)
	};
	const int expected_vertices[] = { 4, 5, 6, 6 };
	for (int steps = 0; steps <= 3; steps++) {
		SCOPED_TRACE("steps " + std::to_string(steps));
		QuickHull::debug_stop_after = steps;
		Geometry::MeshData mesh;
		ASSERT_EQ(QuickHull::build(points(octa), mesh, 0.0001), OK);
		EXPECT_EQ(mesh.vertices.size(), expected_vertices[steps]);
		expect_closed_convex(mesh);
		EXPECT_EQ(QuickHull::debug_stop_after, steps); // Not changed by the build.
	}
	QuickHull::debug_stop_after = -1;
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(points(octa), mesh, 0.0001), OK);
	EXPECT_EQ(mesh.faces.size(), 8);
}

TEST_F(QuickHullTest, NoFarthestPointIsABug) {
	// A negative tolerance hands a point below a face to that face; growing
	// then finds no point above it.
	std::vector<Vector3> pts = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0.1, 0.1, 0.1) };
	ErrorCapture errors;
	Geometry::MeshData mesh = marked_mesh();
	EXPECT_EQ(QuickHull::build(points(pts), mesh, -1), ERR_BUG);
	expect_marked(mesh);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Condition \"next == -1\" is true. Returned: ERR_BUG");
	EXPECT_EQ(errors.last().file, "core/math/quick_hull.cpp");
}
