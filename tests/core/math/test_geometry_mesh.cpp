#include "core/math/geometry.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace math_test;

namespace {

// Triangle lists travel as PoolVectors, which need the pool's record table.
class GeometryMeshTest : public ::testing::Test {
protected:
	bool own_pool = false;

	void SetUp() override {
		if (!MemoryPool::allocs) {
			MemoryPool::setup();
			own_pool = true;
		}
	}
	void TearDown() override {
		if (own_pool) {
			MemoryPool::cleanup();
		}
	}
};

// The twelve triangles of the box from p_min to p_max, consistently wound
// (every edge is traversed once in each direction), each side split along
// its diagonal. p_skip_side (0 to 5) leaves that side out.
std::vector<Face3> box_faces(const Vector3 &p_min, const Vector3 &p_max, int p_skip_side = -1) {
	auto corner = [&](int c) {
		return Vector3(c & 4 ? p_max.x : p_min.x, c & 2 ? p_max.y : p_min.y, c & 1 ? p_max.z : p_min.z);
	};
	// Corners of each side in turn around it.
	static const int sides[6][4] = {
		{ 7, 6, 4, 5 }, { 7, 3, 2, 6 }, { 7, 5, 1, 3 }, { 0, 2, 3, 1 }, { 0, 1, 5, 4 }, { 0, 4, 6, 2 }
	};
	std::vector<Face3> out;
	for (int s = 0; s < 6; s++) {
		if (s == p_skip_side) {
			continue;
		}
		const int *q = sides[s];
		out.push_back(Face3(corner(q[0]), corner(q[1]), corner(q[2])));
		out.push_back(Face3(corner(q[2]), corner(q[3]), corner(q[0])));
	}
	return out;
}

PoolVector<Face3> to_pool(const std::vector<Face3> &p_faces) {
	PoolVector<Face3> out;
	for (const Face3 &f : p_faces) {
		out.push_back(f);
	}
	return out;
}

bool same_face(const Face3 &p_a, const Face3 &p_b) {
	return p_a.vertex[0] == p_b.vertex[0] && p_a.vertex[1] == p_b.vertex[1] && p_a.vertex[2] == p_b.vertex[2];
}

void expect_faces(const PoolVector<Face3> &p_actual, const std::vector<Face3> &p_expected) {
	ASSERT_EQ(p_actual.size(), int(p_expected.size()));
	for (int i = 0; i < p_actual.size(); i++) {
		EXPECT_TRUE(same_face(p_actual[i], p_expected[i])) << i << ": " << text(p_actual[i]);
	}
}

void expect_error(const ErrorCapture &p_errors, size_t p_index, const char *p_function, const char *p_error, const char *p_message = "") {
	ASSERT_GT(p_errors.count(), p_index);
	const ErrorRecord &r = p_errors.records[p_index];
	EXPECT_EQ(r.function, p_function);
	EXPECT_EQ(r.file, "core/math/geometry.cpp");
	EXPECT_EQ(r.error, p_error);
	EXPECT_EQ(r.message, p_message);
}

float total_area(const PoolVector<Face3> &p_faces) {
	float area = 0;
	for (int i = 0; i < p_faces.size(); i++) {
		area += p_faces[i].get_area();
	}
	return area;
}

} // namespace

/* Separation */

TEST_F(GeometryMeshTest, SeparateClosedPieces) {
	ErrorCapture errors;

	const std::vector<Face3> a = box_faces(Vector3(0, 0, 0), Vector3(1, 2, 3));
	PoolVector<PoolVector<Face3>> objects = Geometry::separate_objects(to_pool(a));
	ASSERT_EQ(objects.size(), 1);
	expect_faces(objects[0], a);

	// Two boxes, interleaved: the lists come in the order of each piece's
	// first triangle, each in input order.
	const std::vector<Face3> b = box_faces(Vector3(5, 5, 5), Vector3(6, 6, 6));
	std::vector<Face3> mixed;
	for (size_t i = 0; i < a.size(); i++) {
		mixed.push_back(b[i]);
		mixed.push_back(a[i]);
	}
	objects = Geometry::separate_objects(to_pool(mixed));
	ASSERT_EQ(objects.size(), 2);
	expect_faces(objects[0], b);
	expect_faces(objects[1], a);

	const std::vector<Face3> c = box_faces(Vector3(1, 0, 0), Vector3(2, 2, 3));
	std::vector<Face3> touching = a;
	touching.insert(touching.end(), c.begin(), c.end());
	// Boxes sharing a side: the edges of that side find two partners each.
	EXPECT_EQ(Geometry::separate_objects(to_pool(touching)).size(), 0);
	EXPECT_EQ(errors.count(), 2u);
	errors.clear();

	// An open triangle is never valid; two triangles sharing an edge that
	// both traverse the same way are not connected.
	const Vector3 p(0, 0, 0), q(1, 0, 0);
	EXPECT_EQ(Geometry::separate_objects(to_pool({ Face3(p, q, Vector3(0, 1, 0)) })).size(), 0);
	EXPECT_EQ(Geometry::separate_objects(to_pool({ Face3(p, q, Vector3(0, 1, 0)), Face3(p, q, Vector3(0, -1, 0)) })).size(), 0);
	EXPECT_EQ(Geometry::separate_objects(PoolVector<Face3>()).size(), 0);
	EXPECT_EQ(errors.count(), 0u);

	// A box without its top, an ordinary open mesh: the four triangles on
	// the rim have an open edge and are dropped, silently; the six others
	// stay.
	const std::vector<Face3> cup = box_faces(Vector3(), Vector3(1, 1, 1), 2);
	objects = Geometry::separate_objects(to_pool(cup));
	ASSERT_EQ(objects.size(), 1);
	EXPECT_EQ(objects[0].size(), 6);
	EXPECT_EQ(errors.count(), 0u);

	// The input is taken by value and left unchanged.
	PoolVector<Face3> input = to_pool(a);
	Geometry::separate_objects(input);
	expect_faces(input, a);
}

TEST_F(GeometryMeshTest, SeparateRefusesAnEdgeSharedByThree) {
	ErrorCapture errors;
	const Vector3 p(0, 0, 0), q(1, 0, 0);
	const PoolVector<Face3> fan = to_pool({ Face3(p, q, Vector3(0, 1, 0)), Face3(q, p, Vector3(0, -1, 0)), Face3(q, p, Vector3(0, 0, 1)) });
	EXPECT_EQ(Geometry::separate_objects(fan).size(), 0);
	ASSERT_EQ(errors.count(), 2u);
	expect_error(errors, 0, "_connect_faces", "already linked\n");
	expect_error(errors, 1, "separate_objects", "Condition \"error\" is true. Returned: PoolVector<PoolVector<Face3>>()", "Invalid geometry.");
}

TEST_F(GeometryMeshTest, SeparateWalksIntoTrianglesWithAnOpenEdge) {
	// One triangle of a closed box flipped: its own edges and one edge of
	// each of its three neighbours stay open. The other eight are valid;
	// grouping walks from them through the three open neighbours, passes
	// over their open edges without a report, and keeps only the valid ones.
	std::vector<Face3> faces = box_faces(Vector3(0, 0, 0), Vector3(1, 1, 1));
	const Face3 f = faces[4];
	faces[4] = Face3(f.vertex[0], f.vertex[2], f.vertex[1]);

	ErrorCapture errors;
	const PoolVector<PoolVector<Face3>> objects = Geometry::separate_objects(to_pool(faces));
	ASSERT_EQ(objects.size(), 1);
	EXPECT_EQ(objects[0].size(), 8);
	for (int i = 0; i < objects[0].size(); i++) {
		EXPECT_FALSE(same_face(objects[0][i], faces[4]));
		EXPECT_FALSE(same_face(objects[0][i], faces[5])); // A neighbour across the diagonal.
	}
	EXPECT_EQ(errors.count(), 0u);
}

/* Wrapping */

TEST_F(GeometryMeshTest, WrapNothing) {
	float error = 0;
	EXPECT_EQ(Geometry::wrap_geometry(PoolVector<Face3>(), &error).size(), 0);
	EXPECT_NEAR(error, 0.02f * std::sqrt(3.0f), 1e-6); // A single 0.02 cell.
	EXPECT_EQ(Geometry::wrap_geometry(PoolVector<Face3>()).size(), 0);
}

TEST_F(GeometryMeshTest, WrapClosedBox) {
	ErrorCapture errors;
	const PoolVector<Face3> input = to_pool(box_faces(Vector3(0, 0, 0), Vector3(3, 3, 3)));
	float error = 0;
	const PoolVector<Face3> wrapped = Geometry::wrap_geometry(input, &error);

	// Four cells of 3.02 / 4 per axis; the enclosed middle adds no sides, so
	// the result is the outside of the 4 x 4 x 4 block: 6 x 16 squares.
	const float cell = 3.02f / 4;
	ASSERT_EQ(wrapped.size(), 192);
	EXPECT_NEAR(error, cell * std::sqrt(3.0f), 1e-5);
	EXPECT_NEAR(total_area(wrapped), 6 * 3.02f * 3.02f, 1e-3);

	const Vector3 centre(1.5f, 1.5f, 1.5f);
	for (int i = 0; i < wrapped.size(); i++) {
		const Face3 f = wrapped[i];
		for (int j = 0; j < 3; j++) {
			const Vector3 cells = (f.vertex[j] + Vector3(0.01f, 0.01f, 0.01f)) / cell;
			for (int a = 0; a < 3; a++) {
				// On the grid's corners, and on its outer shell.
				EXPECT_NEAR(cells[a], std::round(cells[a]), 1e-4) << text(f);
			}
			EXPECT_TRUE(cells.x < 0.01f || cells.x > 3.99f || cells.y < 0.01f || cells.y > 3.99f || cells.z < 0.01f || cells.z > 3.99f) << text(f);
		}
		// Clockwise seen from outside: the clockwise normal points away.
		const Vector3 n = f.get_plane().normal;
		EXPECT_GT(n.dot(f.get_median_point() - centre), 0) << text(f);
		EXPECT_NEAR(f.get_area(), cell * cell / 2, 1e-5);
	}

	// A closed surface: it separates into one piece holding every triangle.
	const PoolVector<PoolVector<Face3>> pieces = Geometry::separate_objects(wrapped);
	ASSERT_EQ(pieces.size(), 1);
	EXPECT_EQ(pieces[0].size(), 192);
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(GeometryMeshTest, WrapReachesIntoAnOpenCup) {
	// A box of 7 without its top (+z): 8 cells per axis of 7.02 / 8. The
	// walls fill the outer layers except the top one; the flood reaches the
	// 6 x 6 x 7 hollow through the top, so its walls and floor are emitted.
	const PoolVector<Face3> wrapped = Geometry::wrap_geometry(to_pool(box_faces(Vector3(0, 0, 0), Vector3(7, 7, 7), 2)));
	// Outside: bottom 64 + four sides 4 x 64; top rim 64 - 36; inside: four
	// walls 4 x 6 x 7 and the floor 36.
	const int squares = 64 + 256 + 28 + 168 + 36;
	EXPECT_EQ(wrapped.size(), 2 * squares);

	ErrorCapture errors;
	const PoolVector<PoolVector<Face3>> pieces = Geometry::separate_objects(wrapped);
	ASSERT_EQ(pieces.size(), 1);
	EXPECT_EQ(pieces[0].size(), 2 * squares);
	EXPECT_EQ(errors.count(), 0u);

	// Closed, the same box keeps its hollow shut.
	EXPECT_EQ(Geometry::wrap_geometry(to_pool(box_faces(Vector3(0, 0, 0), Vector3(7, 7, 7)))).size(), 2 * 6 * 64);
}

TEST_F(GeometryMeshTest, WrapFlatTriangle) {
	// In the plane z = 1: one layer of cells, 6 x 4 of them (sizes 5.02 and
	// 3.02), of which the triangle touches those under its hypotenuse.
	const Face3 tri(Vector3(0, 0, 1), Vector3(5, 0, 1), Vector3(0, 3, 1));
	float error = 0;
	const PoolVector<Face3> wrapped = Geometry::wrap_geometry(to_pool({ tri }), &error);
	EXPECT_NEAR(error, Vector3(5.02f / 6, 3.02f / 4, 0.02f).length(), 1e-5);
	ASSERT_GT(wrapped.size(), 0);

	ErrorCapture errors;
	const PoolVector<PoolVector<Face3>> pieces = Geometry::separate_objects(wrapped);
	ASSERT_EQ(pieces.size(), 1);
	EXPECT_EQ(pieces[0].size(), wrapped.size()); // Closed: no triangle dropped.
	EXPECT_EQ(errors.count(), 0u);

	// Every cell is one layer thick: the top and the bottom each carry half of
	// the area outside the rims, and they cover the triangle.
	float top = 0;
	for (int i = 0; i < wrapped.size(); i++) {
		const Face3 f = wrapped[i];
		EXPECT_NEAR(std::fabs(f.vertex[0].z - 1), 0.01f, 1e-5) << text(f);
		if (f.get_plane().normal.z > 0.5f) {
			top += f.get_area();
		}
	}
	EXPECT_GE(top, tri.get_area());
	EXPECT_LE(top, 5.02f * 3.02f);
}

TEST_F(GeometryMeshTest, WrapLargeInputKeepsTwentyCells) {
	float error = 0;
	const PoolVector<Face3> wrapped = Geometry::wrap_geometry(to_pool(box_faces(Vector3(-50, 0, 0), Vector3(50, 100, 30))), &error);
	// 20 cells along x and y; 20 along z too (30.02 is not below 20).
	EXPECT_EQ(wrapped.size(), 2 * (2 * 400 + 4 * 400));
	EXPECT_NEAR(error, Vector3(100.02f / 20, 100.02f / 20, 30.02f / 20).length(), 1e-4);

	// Not finite: the largest grid, and no crash.
	const float inf = INFINITY;
	const float nan = std::nanf("");
	for (const Face3 &f : { Face3(Vector3(0, 0, 0), Vector3(inf, 0, 0), Vector3(0, 1, 0)), Face3(Vector3(nan, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)), Face3(Vector3(-1e30f, 0, 0), Vector3(1e30f, 0, 0), Vector3(0, 1e30f, 1e30f)) }) {
		const PoolVector<Face3> w = Geometry::wrap_geometry(to_pool({ f }), &error);
		EXPECT_LE(w.size(), 20 * 20 * 20 * 12) << text(f);
	}
}
