#include "core/math/convex_hull.h"

#include "core/math/random_pcg.h"

#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const char *NON_FINITE_MESSAGE = "Convex hull points must have finite coordinates within a finite extent.";

std::vector<Vector3> cube_corners(real_t p_half) {
	std::vector<Vector3> out;
	for (int i = 0; i < 8; i++) {
		out.push_back(Vector3((i & 1) ? p_half : -p_half, (i & 2) ? p_half : -p_half, (i & 4) ? p_half : -p_half));
	}
	return out;
}

// Walks the flat edge records and checks that they form a closed surface:
// edges in reverse pairs, each vertex ring made of edges leaving that
// vertex, and every edge on exactly one face loop. Returns the loop sizes.
std::vector<int> check_records(const ConvexHullComputer &p_ch) {
	const int edge_count = int(p_ch.edges.size());
	EXPECT_EQ(edge_count % 2, 0);
	for (int i = 0; i < edge_count; i++) {
		const ConvexHullComputer::Edge &e = p_ch.edges[i];
		EXPECT_EQ(e.reverse_offset, (i % 2 == 0) ? 1 : -1) << "edge " << i;
		EXPECT_EQ(e.get_reverse_edge()->get_reverse_edge(), &e);
		EXPECT_GE(e.get_target_vertex(), 0);
		EXPECT_LT(e.get_target_vertex(), p_ch.vertices.size());
		EXPECT_NE(e.get_source_vertex(), e.get_target_vertex()) << "edge " << i;
		// The ring around the source vertex stays at that vertex and
		// comes back.
		const ConvexHullComputer::Edge *r = &e;
		int steps = 0;
		do {
			EXPECT_EQ(r->get_source_vertex(), e.get_source_vertex());
			r = r->get_next_edge_of_vertex();
			steps++;
		} while (r != &e && steps <= edge_count);
		EXPECT_LE(steps, edge_count);
	}

	std::vector<int> owner(size_t(edge_count), -1);
	std::vector<int> sizes;
	for (uint32_t f = 0; f < p_ch.faces.size(); f++) {
		const ConvexHullComputer::Edge *start = &p_ch.edges[p_ch.faces[f]];
		const ConvexHullComputer::Edge *e = start;
		int n = 0;
		do {
			const int index = int(e - &p_ch.edges[0]);
			EXPECT_EQ(owner[index], -1) << "edge " << index << " on two faces";
			owner[index] = int(f);
			// Consecutive boundary edges meet at a vertex.
			EXPECT_EQ(e->get_next_edge_of_face()->get_source_vertex(), e->get_target_vertex());
			e = e->get_next_edge_of_face();
			n++;
		} while (e != start && n <= edge_count);
		sizes.push_back(n);
	}
	for (int i = 0; i < edge_count; i++) {
		EXPECT_NE(owner[i], -1) << "edge " << i << " on no face";
	}
	std::sort(sizes.begin(), sizes.end());
	return sizes;
}

// Checks the mesh form: every undirected edge once with a < b, each used
// by two faces (one in each direction), planes through their corners with
// every hull vertex on or under them, and Euler's formula for a closed
// solid. p_tolerance is in input units.
void check_solid_mesh(const Geometry::MeshData &p_mesh, real_t p_tolerance) {
	const int v = p_mesh.vertices.size();
	const int e = p_mesh.edges.size();
	const int f = p_mesh.faces.size();
	EXPECT_EQ(v - e + f, 2);

	std::set<std::pair<int, int>> edges;
	for (int i = 0; i < e; i++) {
		const Geometry::MeshData::Edge &edge = p_mesh.edges[i];
		EXPECT_LT(edge.a, edge.b);
		EXPECT_GE(edge.a, 0);
		EXPECT_LT(edge.b, v);
		EXPECT_TRUE(edges.insert(std::make_pair(edge.a, edge.b)).second) << "edge listed twice";
	}

	std::map<std::pair<int, int>, int> directed;
	for (int i = 0; i < f; i++) {
		const Geometry::MeshData::Face &face = p_mesh.faces[i];
		const int n = face.indices.size();
		ASSERT_GE(n, 3);
		EXPECT_NEAR(face.plane.normal.length(), 1.0f, 1e-5f);
		for (int k = 0; k < n; k++) {
			const int a = face.indices[k];
			const int b = face.indices[(k + 1) % n];
			directed[std::make_pair(a, b)]++;
			EXPECT_EQ(edges.count(std::make_pair(MIN(a, b), MAX(a, b))), 1u) << "face side is no mesh edge";
			EXPECT_NEAR(face.plane.distance_to(p_mesh.vertices[a]), 0.0f, p_tolerance);
		}
		for (int k = 0; k < v; k++) {
			EXPECT_LE(face.plane.distance_to(p_mesh.vertices[k]), p_tolerance) << "vertex " << k << " above face " << i;
		}
	}
	for (const std::pair<int, int> &edge : edges) {
		EXPECT_EQ(directed[edge], 1);
		EXPECT_EQ(directed[std::make_pair(edge.second, edge.first)], 1);
	}
}

Error hull_of(const std::vector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
	return ConvexHullComputer::convex_hull(p_points.data(), int32_t(p_points.size()), r_mesh);
}

// Index of the mesh vertex at p_point, or -1.
int find_vertex(const Geometry::MeshData &p_mesh, const Vector3 &p_point, real_t p_tolerance) {
	for (int i = 0; i < p_mesh.vertices.size(); i++) {
		if (p_mesh.vertices[i].distance_to(p_point) <= p_tolerance) {
			return i;
		}
	}
	return -1;
}

} // namespace

TEST(ConvexHull, Tetrahedron) {
	const std::vector<Vector3> points = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };

	ConvexHullComputer ch;
	EXPECT_EQ(ch.compute(points.data(), 4, -1, -1), 0.0f);
	EXPECT_EQ(ch.vertices.size(), 4);
	EXPECT_EQ(ch.edges.size(), 12u);
	EXPECT_EQ(check_records(ch), std::vector<int>({ 3, 3, 3, 3 }));

	Geometry::MeshData mesh;
	ErrorCapture errors;
	ASSERT_EQ(hull_of(points, mesh), OK);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(mesh.vertices.size(), 4);
	EXPECT_EQ(mesh.edges.size(), 6);
	ASSERT_EQ(mesh.faces.size(), 4);
	for (const Vector3 &p : points) {
		EXPECT_NE(find_vertex(mesh, p, 1e-5f), -1) << "corner missing";
	}
	for (int i = 0; i < 4; i++) {
		const Geometry::MeshData::Face &face = mesh.faces[i];
		ASSERT_EQ(face.indices.size(), 3);
		// The fourth vertex lies strictly under the face.
		int other = 0 + 1 + 2 + 3 - face.indices[0] - face.indices[1] - face.indices[2];
		EXPECT_LT(face.plane.distance_to(mesh.vertices[other]), -0.5f);
	}
	check_solid_mesh(mesh, 1e-5f);

	// The slanted face's plane, normal out of the hull.
	bool found = false;
	const real_t k = 1.0f / Math::sqrt(3.0f);
	for (int i = 0; i < 4; i++) {
		if (mesh.faces[i].plane.normal.is_equal_approx(Vector3(k, k, k))) {
			EXPECT_NEAR(mesh.faces[i].plane.d, k, 1e-5f);
			found = true;
		}
	}
	EXPECT_TRUE(found);
}

// Corners plus points inside, on faces, on edges and repeated corners:
// only the corners are vertices, and coplanar triangles merge into squares.
TEST(ConvexHull, CubeIgnoresInnerAndBoundaryPoints) {
	std::vector<Vector3> points = cube_corners(1);
	const std::vector<Vector3> corners = points;
	RandomPCG rng(7);
	for (int i = 0; i < 60; i++) {
		points.push_back(Vector3(rng.randf() * 1.8f - 0.9f, rng.randf() * 1.8f - 0.9f, rng.randf() * 1.8f - 0.9f));
	}
	for (int i = 0; i < 20; i++) {
		// On the faces x = +-1 and on the edges along z.
		points.push_back(Vector3((i & 1) ? 1 : -1, rng.randf() * 2 - 1, rng.randf() * 2 - 1));
		points.push_back(Vector3((i & 1) ? 1 : -1, (i & 2) ? 1 : -1, real_t(i) / 10 - 1));
	}
	points.push_back(Vector3(0, 0, 1));
	points.insert(points.end(), corners.begin(), corners.end());
	points.insert(points.begin() + 30, corners.begin(), corners.end());

	ConvexHullComputer ch;
	ch.compute(points.data(), int32_t(points.size()), 0, 0);
	EXPECT_EQ(ch.vertices.size(), 8);
	EXPECT_EQ(ch.edges.size(), 24u);
	EXPECT_EQ(check_records(ch), std::vector<int>({ 4, 4, 4, 4, 4, 4 }));

	Geometry::MeshData mesh;
	ASSERT_EQ(hull_of(points, mesh), OK);
	ASSERT_EQ(mesh.vertices.size(), 8);
	EXPECT_EQ(mesh.edges.size(), 12);
	ASSERT_EQ(mesh.faces.size(), 6);
	const real_t step = 2.0f / 10216;
	for (const Vector3 &c : corners) {
		EXPECT_NE(find_vertex(mesh, c, step), -1) << "corner missing";
	}
	std::set<int> axes;
	for (int i = 0; i < 6; i++) {
		const Plane &plane = mesh.faces[i].plane;
		EXPECT_EQ(mesh.faces[i].indices.size(), 4);
		EXPECT_NEAR(plane.d, 1.0f, step);
		const int axis = plane.normal.abs().max_axis();
		EXPECT_NEAR(Math::abs(plane.normal[axis]), 1.0f, 1e-6f);
		axes.insert(axis * 2 + (plane.normal[axis] > 0 ? 1 : 0));
	}
	EXPECT_EQ(axes.size(), 6u) << "each side once";
	check_solid_mesh(mesh, step);
}

// Lattices make many sub-hulls whose points stand exactly above one another
// or in one plane during the merge; the input order must not matter.
TEST(ConvexHull, LatticeInAnyOrder) {
	for (int n : { 2, 3, 5 }) {
		std::vector<Vector3> points;
		for (int x = 0; x < n; x++) {
			for (int y = 0; y < n; y++) {
				for (int z = 0; z < n; z++) {
					points.push_back(Vector3(x, y * 2, z * 0.5f));
				}
			}
		}
		RandomPCG rng(n);
		for (int shuffle = 0; shuffle < 3; shuffle++) {
			Geometry::MeshData mesh;
			ASSERT_EQ(hull_of(points, mesh), OK);
			EXPECT_EQ(mesh.vertices.size(), 8) << "lattice " << n;
			EXPECT_EQ(mesh.edges.size(), 12) << "lattice " << n;
			ASSERT_EQ(mesh.faces.size(), 6) << "lattice " << n;
			for (int i = 0; i < 6; i++) {
				EXPECT_EQ(mesh.faces[i].indices.size(), 4);
			}
			check_solid_mesh(mesh, 1e-3f);
			for (int i = int(points.size()) - 1; i > 0; i--) {
				std::swap(points[i], points[rng.randi() % uint32_t(i + 1)]);
			}
		}
	}
}

// Random clouds: the hull is a closed solid holding every input point, and
// each of its corners is (to the grid step) one of the input points.
TEST(ConvexHull, RandomCloudsAreEnclosed) {
	RandomPCG rng(12345);
	for (int round = 0; round < 6; round++) {
		const bool on_sphere = round % 2 == 1;
		const Vector3 scale(1 + round, 0.5f + round * 0.25f, 2);
		std::vector<Vector3> points;
		for (int i = 0; i < 300; i++) {
			Vector3 p(rng.randf() * 2 - 1, rng.randf() * 2 - 1, rng.randf() * 2 - 1);
			if (on_sphere && p.length() > 0.01f) {
				p.normalize();
			}
			points.push_back(p * scale + Vector3(10, -3, 0.5f));
		}
		Geometry::MeshData mesh;
		ASSERT_EQ(hull_of(points, mesh), OK);
		const real_t tolerance = 4 * (2 + round) / 10216.0f;
		check_solid_mesh(mesh, tolerance);
		for (const Vector3 &p : points) {
			for (int f = 0; f < mesh.faces.size(); f++) {
				ASSERT_LE(mesh.faces[f].plane.distance_to(p), tolerance) << "point outside the hull, round " << round;
			}
		}
		for (int i = 0; i < mesh.vertices.size(); i++) {
			real_t best = 1e30f;
			for (const Vector3 &p : points) {
				best = MIN(best, p.distance_to(mesh.vertices[i]));
			}
			EXPECT_LE(best, tolerance) << "vertex is no input point";
		}
		if (on_sphere) {
			EXPECT_GT(mesh.vertices.size(), 200) << "points on a sphere stick out";
		}
	}
}

TEST(ConvexHull, ThreePointsMakeTwoSidedTriangle) {
	const std::vector<Vector3> points = { Vector3(0, 0, 0), Vector3(4, 0, 1), Vector3(1, 3, 2) };
	ConvexHullComputer ch;
	ch.compute(points.data(), 3, -1, -1);
	EXPECT_EQ(ch.vertices.size(), 3);
	EXPECT_EQ(ch.edges.size(), 6u);
	EXPECT_EQ(check_records(ch), std::vector<int>({ 3, 3 }));

	Geometry::MeshData mesh;
	ASSERT_EQ(hull_of(points, mesh), OK);
	EXPECT_EQ(mesh.vertices.size(), 3);
	EXPECT_EQ(mesh.edges.size(), 3);
	ASSERT_EQ(mesh.faces.size(), 2);
	const Vector3 n = (points[1] - points[0]).cross(points[2] - points[0]).normalized();
	const Plane &p0 = mesh.faces[0].plane;
	const Plane &p1 = mesh.faces[1].plane;
	EXPECT_NEAR(Math::abs(p0.normal.dot(n)), 1.0f, 1e-3f);
	EXPECT_TRUE(p0.normal.is_equal_approx(-p1.normal));
	EXPECT_NEAR(p0.d, -p1.d, 1e-3f);
}

// Points in one plane parallel to two axes: two faces over the same
// corners, each one polygon rather than a fan of triangles.
TEST(ConvexHull, FlatInputMakesTwoOppositeFaces) {
	std::vector<Vector3> points;
	for (int x = 0; x <= 4; x++) {
		for (int z = 0; z <= 2; z++) {
			points.push_back(Vector3(x, 3, z));
		}
	}
	points.push_back(Vector3(-1, 3, 1)); // A sixth corner: a hexagon.
	points.push_back(Vector3(5, 3, 1));

	Geometry::MeshData mesh;
	ASSERT_EQ(hull_of(points, mesh), OK);
	EXPECT_EQ(mesh.vertices.size(), 6);
	EXPECT_EQ(mesh.edges.size(), 6);
	ASSERT_EQ(mesh.faces.size(), 2);
	ASSERT_EQ(mesh.faces[0].indices.size(), 6);
	ASSERT_EQ(mesh.faces[1].indices.size(), 6);
	std::vector<int> a(mesh.faces[0].indices.ptr(), mesh.faces[0].indices.ptr() + 6);
	std::vector<int> b(mesh.faces[1].indices.ptr(), mesh.faces[1].indices.ptr() + 6);
	std::sort(a.begin(), a.end());
	std::sort(b.begin(), b.end());
	EXPECT_EQ(a, b);
	const Plane up(0, 1, 0, 3);
	const Plane down(0, -1, 0, -3);
	const Plane &p0 = mesh.faces[0].plane;
	const Plane &p1 = mesh.faces[1].plane;
	EXPECT_TRUE((p0.is_equal_approx(up) && p1.is_equal_approx(down)) || (p0.is_equal_approx(down) && p1.is_equal_approx(up)));
	for (const Vector3 &c : { Vector3(0, 3, 0), Vector3(4, 3, 0), Vector3(0, 3, 2), Vector3(4, 3, 2), Vector3(-1, 3, 1), Vector3(5, 3, 1) }) {
		EXPECT_NE(find_vertex(mesh, c, 1e-3f), -1) << "corner missing";
	}
}

TEST(ConvexHull, CollinearInputMakesOneEdge) {
	const std::vector<Vector3> points = { Vector3(2, 1, 1), Vector3(-3, 1, 1), Vector3(0, 1, 1), Vector3(7, 1, 1), Vector3(2, 1, 1) };
	ConvexHullComputer ch;
	ch.compute(points.data(), int32_t(points.size()), -1, -1);
	EXPECT_EQ(ch.vertices.size(), 2);
	EXPECT_EQ(ch.edges.size(), 2u);
	EXPECT_EQ(check_records(ch), std::vector<int>({ 2 }));

	Geometry::MeshData mesh;
	ErrorCapture errors;
	ASSERT_EQ(hull_of(points, mesh), OK);
	ASSERT_EQ(mesh.vertices.size(), 2);
	EXPECT_NE(find_vertex(mesh, Vector3(-3, 1, 1), 1e-5f), -1);
	EXPECT_NE(find_vertex(mesh, Vector3(7, 1, 1), 1e-5f), -1);
	ASSERT_EQ(mesh.edges.size(), 1);
	EXPECT_EQ(mesh.edges[0].a, 0);
	EXPECT_EQ(mesh.edges[0].b, 1);
	ASSERT_EQ(mesh.faces.size(), 1);
	EXPECT_EQ(mesh.faces[0].indices.size(), 2);
	EXPECT_EQ(mesh.faces[0].plane, Plane());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.last().error, "Too few vertices per face.");
	EXPECT_EQ(errors.last().type, ERR_HANDLER_WARNING);
	EXPECT_EQ(errors.last().file, "core/math/convex_hull.cpp");
}

TEST(ConvexHull, DuplicatesAndSinglePoints) {
	struct Case {
		std::vector<Vector3> points;
		int vertices;
		int edges;
		int faces;
	};
	const Case cases[] = {
		{ { Vector3(1, 2, 3) }, 1, 0, 0 },
		{ { Vector3(1, 2, 3), Vector3(1, 2, 3) }, 1, 0, 0 },
		{ { Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3) }, 1, 0, 0 },
		{ { Vector3(0, 0, 0), Vector3(0, 0, 5) }, 2, 1, 1 },
		{ { Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, 0) }, 2, 1, 1 },
		{ { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0) }, 3, 3, 2 },
	};
	for (const Case &c : cases) {
		Geometry::MeshData mesh;
		ErrorCapture errors;
		ASSERT_EQ(hull_of(c.points, mesh), OK);
		EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.points.size() << " points";
		EXPECT_EQ(mesh.edges.size(), c.edges) << c.points.size() << " points";
		EXPECT_EQ(mesh.faces.size(), c.faces) << c.points.size() << " points";
		EXPECT_EQ(int(errors.count()), c.edges == 1 ? 1 : 0);
	}
	Geometry::MeshData mesh;
	ASSERT_EQ(hull_of({ Vector3(1, 2, 3) }, mesh), OK);
	EXPECT_EQ(mesh.vertices[0], Vector3(1, 2, 3));
}

TEST(ConvexHull, EmptyNegativeAndNonFiniteInput) {
	Geometry::MeshData filled;
	ASSERT_EQ(hull_of(cube_corners(1), filled), OK);

	const Vector3 one(1, 1, 1);
	{
		Geometry::MeshData mesh = filled;
		ErrorCapture errors;
		EXPECT_EQ(ConvexHullComputer::convex_hull(&one, 0, mesh), FAILED);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(mesh.vertices.size(), 0);
		EXPECT_EQ(mesh.edges.size(), 0);
		EXPECT_EQ(mesh.faces.size(), 0);
		EXPECT_EQ(ConvexHullComputer::convex_hull(Vector<Vector3>(), mesh), FAILED);
	}
	{
		Geometry::MeshData mesh = filled;
		ErrorCapture errors;
		EXPECT_EQ(ConvexHullComputer::convex_hull(&one, -2, mesh), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"p_point_count < 0\" is true. Returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(mesh.vertices.size(), 0);
		EXPECT_EQ(mesh.faces.size(), 0);

		errors.clear();
		EXPECT_EQ(ConvexHullComputer::convex_hull(nullptr, 3, mesh), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Parameter \"p_points\" is null.");
	}

	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const Vector3 bad_points[] = { Vector3(nan, 0, 0), Vector3(0, inf, 0), Vector3(0, 0, -inf) };
	for (const Vector3 &bad : bad_points) {
		std::vector<Vector3> points = cube_corners(1);
		points.insert(points.begin() + 3, bad);
		Geometry::MeshData mesh = filled;
		ErrorCapture errors;
		EXPECT_EQ(hull_of(points, mesh), ERR_INVALID_PARAMETER);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().error, "Condition \"!_is_valid_input(p_points, p_point_count)\" is true. Returned: ERR_INVALID_PARAMETER");
		EXPECT_EQ(errors.last().message, NON_FINITE_MESSAGE);
		EXPECT_EQ(mesh.vertices.size(), 0);
		EXPECT_EQ(mesh.faces.size(), 0);

		ConvexHullComputer ch;
		EXPECT_EQ(ch.compute(points.data(), int32_t(points.size()), 0.1f, 0), 0.0f);
		EXPECT_EQ(ch.vertices.size(), 0);
		EXPECT_EQ(ch.edges.size(), 0u);
		EXPECT_EQ(errors.count(), 2u);
	}

	// Each coordinate is finite but the extent is not.
	{
		const std::vector<Vector3> points = { Vector3(-3e38f, 0, 0), Vector3(3e38f, 1, 0), Vector3(0, 0, 1) };
		Geometry::MeshData mesh;
		ErrorCapture errors;
		EXPECT_EQ(hull_of(points, mesh), ERR_INVALID_PARAMETER);
		EXPECT_EQ(errors.count(), 1u);
	}
	// Huge and tiny extents that fit a float are placed on the grid.
	for (real_t half : { 1e37f, 1e-30f, 1e-38f }) {
		Geometry::MeshData mesh;
		ErrorCapture errors;
		ASSERT_EQ(hull_of(cube_corners(half), mesh), OK) << half;
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(mesh.vertices.size(), 8) << half;
		EXPECT_EQ(mesh.faces.size(), 6) << half;
		for (const Vector3 &c : cube_corners(half)) {
			EXPECT_NE(find_vertex(mesh, c, half * 1e-2f), -1) << half;
		}
	}
}

TEST(ConvexHull, ArrayOverloadsAgree) {
	if (!MemoryPool::allocs) {
		MemoryPool::setup();
	}
	std::vector<Vector3> points = cube_corners(2);
	points.push_back(Vector3(0, 3, 0));
	Vector<Vector3> vec;
	PoolVector<Vector3> pool;
	for (const Vector3 &p : points) {
		vec.push_back(p);
		pool.push_back(p);
	}
	Geometry::MeshData a, b, c;
	ASSERT_EQ(hull_of(points, a), OK);
	ASSERT_EQ(ConvexHullComputer::convex_hull(vec, b), OK);
	ASSERT_EQ(ConvexHullComputer::convex_hull(pool, c), OK);
	EXPECT_EQ(a.vertices.size(), 9);
	EXPECT_EQ(a.faces.size(), 9); // Four triangles on the roof, four sides and the floor.
	for (const Geometry::MeshData *m : { &b, &c }) {
		ASSERT_EQ(m->vertices.size(), a.vertices.size());
		ASSERT_EQ(m->faces.size(), a.faces.size());
		for (int i = 0; i < a.vertices.size(); i++) {
			EXPECT_EQ(m->vertices[i], a.vertices[i]);
		}
	}
}

TEST(ConvexHull, ShrinkMovesFacesInward) {
	const std::vector<Vector3> cube = cube_corners(1);
	const real_t step = 2.0f / 10216;
	struct Case {
		real_t amount;
		real_t clamp;
		real_t expected; // Distance moved.
	};
	// A clamp limits the move to that share of the centre-to-face distance (1).
	const Case cases[] = { { 0.1f, 0, 0.1f }, { 0.1f, 0.5f, 0.1f }, { 1, 0.5f, 0.5f }, { 0.9f, 0.25f, 0.25f } };
	for (const Case &c : cases) {
		ConvexHullComputer ch;
		ErrorCapture errors;
		EXPECT_FLOAT_EQ(ch.compute(cube.data(), 8, c.amount, c.clamp), c.expected);
		EXPECT_EQ(errors.count(), 0u);
		ASSERT_EQ(ch.vertices.size(), 8);
		EXPECT_EQ(check_records(ch), std::vector<int>({ 4, 4, 4, 4, 4, 4 }));
		const real_t half = 1 - c.expected;
		for (int i = 0; i < 8; i++) {
			for (int axis = 0; axis < 3; axis++) {
				EXPECT_NEAR(Math::abs(ch.vertices[i][axis]), half, 2 * step) << "amount " << c.amount << " clamp " << c.clamp;
			}
		}
	}

	// A tetrahedron keeps its shape: every face moves by the same distance.
	const std::vector<Vector3> tetra = { Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 3) };
	ConvexHullComputer ch;
	EXPECT_FLOAT_EQ(ch.compute(tetra.data(), 4, 0.2f, 0), 0.2f);
	ASSERT_EQ(ch.vertices.size(), 4);
	EXPECT_EQ(check_records(ch), std::vector<int>({ 3, 3, 3, 3 }));
	// The corner at the origin moves along the diagonal to (0.2, 0.2, 0.2).
	bool found = false;
	for (int i = 0; i < 4; i++) {
		found = found || ch.vertices[i].distance_to(Vector3(0.2f, 0.2f, 0.2f)) < 3 * 3.0f / 10216;
	}
	EXPECT_TRUE(found);
}

TEST(ConvexHull, ShrinkThatCannotHoldFailsAndFlatHullsStay) {
	const std::vector<Vector3> cube = cube_corners(1);
	for (real_t amount : { 1.5f, 1e6f, std::numeric_limits<float>::infinity() }) {
		ConvexHullComputer ch;
		ErrorCapture errors;
		EXPECT_EQ(ch.compute(cube.data(), 8, amount, 0), -amount);
		EXPECT_EQ(ch.vertices.size(), 0);
		EXPECT_EQ(ch.edges.size(), 0u);
		EXPECT_EQ(ch.faces.size(), 0u);
		EXPECT_EQ(errors.count(), 0u);
	}

	// A flat hull has no volume to shrink into.
	const std::vector<Vector3> square = { Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(2, 2, 0) };
	ConvexHullComputer ch;
	EXPECT_EQ(ch.compute(square.data(), 4, 0.5f, 0), 0.0f);
	ASSERT_EQ(ch.vertices.size(), 4);
	EXPECT_EQ(check_records(ch), std::vector<int>({ 4, 4 }));
	for (const Vector3 &p : square) {
		bool found = false;
		for (int i = 0; i < 4; i++) {
			found = found || ch.vertices[i].distance_to(p) < 1e-5f;
		}
		EXPECT_TRUE(found);
	}
}
