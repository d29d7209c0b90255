#include "core/math/geometry.h"

#include "core/math/math_defs.h"

#include "tests/core/math/math_test_helpers.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <tuple>

using namespace math_test;

namespace {

// Plane sets travel as PoolVectors, which need the pool's record table.
class GeometryTest : public ::testing::Test {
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

void expect_error(const ErrorCapture &p_errors, size_t p_index, const char *p_function, const char *p_error) {
	ASSERT_GT(p_errors.count(), p_index);
	const ErrorRecord &r = p_errors.records[p_index];
	EXPECT_EQ(r.function, p_function);
	EXPECT_EQ(r.file, "core/math/geometry.cpp");
	EXPECT_EQ(r.error, p_error);
	EXPECT_EQ(r.message, "");
}

void expect_plane(const Plane &p_actual, const Plane &p_expected, float p_tol = 1e-6f) {
	expect_v3(p_actual.normal, p_expected.normal, p_tol);
	EXPECT_NEAR(p_actual.d, p_expected.d, p_tol) << text(p_actual);
}

std::vector<Plane> to_std(const PoolVector<Plane> &p_planes) {
	std::vector<Plane> out;
	for (int i = 0; i < p_planes.size(); i++) {
		out.push_back(p_planes[i]);
	}
	return out;
}

PoolVector<Plane> to_pool(const std::vector<Plane> &p_planes) {
	PoolVector<Plane> out;
	for (const Plane &p : p_planes) {
		out.push_back(p);
	}
	return out;
}

// The same solid moved by p_offset.
std::vector<Plane> moved(const std::vector<Plane> &p_planes, const Vector3 &p_offset) {
	std::vector<Plane> out;
	for (const Plane &p : p_planes) {
		out.push_back(Plane(p.normal, p.d + p.normal.dot(p_offset)));
	}
	return out;
}

std::vector<Plane> box(const Vector3 &p_extents) {
	return to_std(Geometry::build_box_planes(p_extents));
}

const float NaN = std::nanf("");

// The triangle A (0, 0, 0), B (2, 0, 0), C (0, 2, 0) in the plane z = 0.
const Vector3 A(0, 0, 0), B(2, 0, 0), C(0, 2, 0);

} // namespace

/* Ray, segment and convex tests */

TEST(Geometry, RayAgainstTriangle) {
	struct Case {
		Vector3 from, dir;
		bool hit;
		Vector3 point;
	} cases[] = {
		{ Vector3(0.5f, 0.5f, 5), Vector3(0, 0, -1), true, Vector3(0.5f, 0.5f, 0) },
		{ Vector3(0.5f, 0.5f, -5), Vector3(0, 0, 2), true, Vector3(0.5f, 0.5f, 0) }, // Either face.
		{ Vector3(0, 0, 1), Vector3(0, 0, -1), true, Vector3(0, 0, 0) },             // On a corner: u = v = 0.
		{ Vector3(1, 1, 1), Vector3(0, 0, -1), true, Vector3(1, 1, 0) },             // On the long edge: u + v = 1.
		{ Vector3(1.01f, 1, 1), Vector3(0, 0, -1), false, Vector3() },               // Just beyond it.
		{ Vector3(-0.01f, 0.5f, 1), Vector3(0, 0, -1), false, Vector3() },           // u < 0.
		{ Vector3(0.5f, -0.01f, 1), Vector3(0, 0, -1), false, Vector3() },           // v < 0.
		{ Vector3(0.5f, 0.5f, 5), Vector3(0, 0, 1), false, Vector3() },              // Behind the start.
		{ Vector3(0.5f, 0.5f, 0), Vector3(0, 0, -1), false, Vector3() },             // Starting on it.
		{ Vector3(0.5f, 0.5f, 0.000005f), Vector3(0, 0, -1), false, Vector3() },     // t = 0.000005.
		{ Vector3(0.5f, 0.5f, 0.00002f), Vector3(0, 0, -1), true, Vector3(0.5f, 0.5f, 0) },
		{ Vector3(0.5f, 0.5f, 5), Vector3(1, 0, 0), false, Vector3() }, // Parallel.
		// The parallel test is on the raw determinant (here 4 x 0.000002), so
		// a short direction counts as parallel even though it points at the
		// triangle; a slightly longer one hits.
		{ Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -0.000002f), false, Vector3() },
		{ Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -0.000003f), true, Vector3(0.5f, 0.5f, 0) },
		{ Vector3(NaN, 0.5f, 1), Vector3(0, 0, -1), false, Vector3() },
		{ Vector3(0.5f, 0.5f, 1), Vector3(0, NaN, -1), false, Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(text(c.from) + " dir " + text(c.dir));
		const Vector3 untouched(7, 7, 7);
		Vector3 point = untouched;
		EXPECT_EQ(Geometry::ray_intersects_triangle(c.from, c.dir, A, B, C, &point), c.hit);
		expect_v3(point, c.hit ? c.point : untouched, 1e-5f);
		EXPECT_EQ(Geometry::ray_intersects_triangle(c.from, c.dir, A, B, C), c.hit);
	}
}

TEST(Geometry, SegmentAgainstTriangle) {
	struct Case {
		Vector3 from, to;
		bool hit;
		Vector3 point;
	} cases[] = {
		{ Vector3(0.5f, 0.25f, 2), Vector3(0.5f, 0.25f, -2), true, Vector3(0.5f, 0.25f, 0) },
		{ Vector3(0.5f, 0.25f, -2), Vector3(1, 0.25f, 2), true, Vector3(0.75f, 0.25f, 0) },
		{ Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, 0), true, Vector3(0.5f, 0.5f, 0) }, // Ends on it: t = 1.
		{ Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, 0.001f), false, Vector3() },        // Ends short.
		{ Vector3(0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, -2), false, Vector3() },            // Starts on it.
		{ Vector3(3, 3, 2), Vector3(3, 3, -2), false, Vector3() },
		{ Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, 2), false, Vector3() }, // Empty.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(text(c.from) + " to " + text(c.to));
		Vector3 point(7, 7, 7);
		EXPECT_EQ(Geometry::segment_intersects_triangle(c.from, c.to, A, B, C, &point), c.hit);
		expect_v3(point, c.hit ? c.point : Vector3(7, 7, 7), 1e-6f);
	}

	// Face3 answers through the same tests.
	const Face3 face(A, B, C);
	Vector3 point;
	EXPECT_TRUE(face.intersects_segment(Vector3(0.5f, 0.25f, 2), Vector3(0.5f, 0.25f, -2), &point));
	expect_v3(point, Vector3(0.5f, 0.25f, 0));
	EXPECT_FALSE(face.intersects_segment(Vector3(0.5f, 0.5f, 2), Vector3(0.5f, 0.5f, 0.001f)));
	EXPECT_TRUE(face.intersects_ray(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -0.000003f)));
	EXPECT_FALSE(face.intersects_ray(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -0.000002f)));
}

TEST_F(GeometryTest, SegmentAgainstConvex) {
	const std::vector<Plane> cube = box(Vector3(1, 1, 1));
	const int n = int(cube.size());

	struct Case {
		Vector3 from, to;
		bool hit;
		Vector3 point, normal;
	} cases[] = {
		{ Vector3(-3, 0, 0), Vector3(3, 0, 0), true, Vector3(-1, 0, 0), Vector3(-1, 0, 0) },
		{ Vector3(0.5f, 4, 0.5f), Vector3(0.5f, 0, 0.5f), true, Vector3(0.5f, 1, 0.5f), Vector3(0, 1, 0) },
		// Through an edge at an angle: the later entry wins.
		{ Vector3(-3, -2, 0), Vector3(3, 4, 0), true, Vector3(-1, 0, 0), Vector3(-1, 0, 0) },
		{ Vector3(-3, 0, 0), Vector3(-1, 0, 0), true, Vector3(-1, 0, 0), Vector3(-1, 0, 0) }, // Ends on it.
		{ Vector3(-3, 0, 0), Vector3(-1.5f, 0, 0), false, Vector3(), Vector3() },             // Ends short.
		{ Vector3(0, 0, 0), Vector3(3, 0, 0), false, Vector3(), Vector3() },                  // Starts inside.
		// Parallel to the faces it passes beside: those planes give no
		// distance, but lying outside them the segment cannot enter.
		{ Vector3(-3, 2, 0), Vector3(3, 2, 0), false, Vector3(), Vector3() },
		{ Vector3(-3, 0, 1.00002f), Vector3(3, 0, 1.00002f), false, Vector3(), Vector3() },
		// Within 0.00001 of a face counts as touching it.
		{ Vector3(-3, 0, 1.000005f), Vector3(3, 0, 1.000005f), true, Vector3(-1, 0, 1), Vector3(-1, 0, 0) },
		{ Vector3(-3, 1, 1), Vector3(3, 1, 1), true, Vector3(-1, 1, 1), Vector3(-1, 0, 0) }, // Along an edge.
		{ Vector3(-3, -3, 0), Vector3(3, 3.5f, 0), true, Vector3(-1, -0.8333333f, 0), Vector3(-1, 0, 0) },
		{ Vector3(-3, -3, 0), Vector3(3, 15, 0), false, Vector3(), Vector3() },        // Passes the corner.
		{ Vector3(-3, 0, 0), Vector3(-3.000001f, 0, 0), false, Vector3(), Vector3() }, // Too short.
		{ Vector3(NaN, 0, 0), Vector3(3, 0, 0), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(text(c.from) + " to " + text(c.to));
		Vector3 point(7, 7, 7), normal(7, 7, 7);
		EXPECT_EQ(Geometry::segment_intersects_convex(c.from, c.to, cube.data(), n, &point, &normal), c.hit);
		expect_v3(point, c.hit ? c.point : Vector3(7, 7, 7), 1e-5f);
		expect_v3(normal, c.hit ? c.normal : Vector3(7, 7, 7));
		EXPECT_EQ(Geometry::segment_intersects_convex(c.from, c.to, cube.data(), n), c.hit);
	}

	EXPECT_FALSE(Geometry::segment_intersects_convex(Vector3(-3, 0, 0), Vector3(3, 0, 0), cube.data(), 0));
	EXPECT_FALSE(Geometry::segment_intersects_convex(Vector3(-3, 0, 0), Vector3(3, 0, 0), nullptr, -1));

	// A single plane: only entering through it counts.
	const Plane half(Vector3(1, 0, 0), 1);
	Vector3 point;
	EXPECT_TRUE(Geometry::segment_intersects_convex(Vector3(5, 0, 0), Vector3(0, 0, 0), &half, 1, &point));
	expect_v3(point, Vector3(1, 0, 0));
	EXPECT_FALSE(Geometry::segment_intersects_convex(Vector3(5, 0, 0), Vector3(10, 0, 0), &half, 1));
	// A parallel plane alone never gives an entry, whichever side it is on.
	const Plane parallel(Vector3(0, 1, 0), 1);
	EXPECT_FALSE(Geometry::segment_intersects_convex(Vector3(5, 0, 0), Vector3(10, 0, 0), &parallel, 1));
}

/* Mesh data */

TEST(GeometryMeshData, OptimizeVerticesRenumbersByFirstUse) {
	Geometry::MeshData md;
	for (int i = 0; i < 7; i++) {
		md.vertices.push_back(Vector3(i, 0, 0));
	}
	Geometry::MeshData::Face face;
	face.indices.push_back(5);
	face.indices.push_back(2);
	face.indices.push_back(5);
	md.faces.push_back(face);
	Geometry::MeshData::Edge edge;
	edge.a = 2;
	edge.b = 6; // Referenced by an edge only: numbered after the faces' ones.
	md.edges.push_back(edge);
	edge.a = 6;
	edge.b = 5;
	md.edges.push_back(edge);

	md.optimize_vertices();

	ASSERT_EQ(md.vertices.size(), 3);
	EXPECT_EQ(md.vertices[0], Vector3(5, 0, 0));
	EXPECT_EQ(md.vertices[1], Vector3(2, 0, 0));
	EXPECT_EQ(md.vertices[2], Vector3(6, 0, 0));
	ASSERT_EQ(md.faces[0].indices.size(), 3);
	EXPECT_EQ(md.faces[0].indices[0], 0);
	EXPECT_EQ(md.faces[0].indices[1], 1);
	EXPECT_EQ(md.faces[0].indices[2], 0);
	EXPECT_EQ(md.edges[0].a, 1);
	EXPECT_EQ(md.edges[0].b, 2);
	EXPECT_EQ(md.edges[1].a, 2);
	EXPECT_EQ(md.edges[1].b, 0);

	md.clear();
	EXPECT_TRUE(md.faces.empty());
	EXPECT_TRUE(md.edges.empty());
	EXPECT_TRUE(md.vertices.empty());

	Geometry::OccluderMeshData occ;
	occ.vertices.push_back(Vector3(1, 2, 3));
	Geometry::OccluderMeshData::Face of;
	of.indices.push_back(0);
	of.holes.push_back(Geometry::OccluderMeshData::Hole());
	occ.faces.push_back(of);
	occ.clear();
	EXPECT_EQ(occ.faces.size(), 0u);
	EXPECT_EQ(occ.vertices.size(), 0u);
}

/* Convex meshes from planes */

TEST_F(GeometryTest, ConvexMeshOfABox) {
	ErrorCapture errors;
	const Geometry::MeshData md = Geometry::build_convex_mesh(Geometry::build_box_planes(Vector3(1, 2, 3)));

	ASSERT_EQ(md.faces.size(), 6);
	ASSERT_EQ(md.vertices.size(), 8);
	EXPECT_EQ(md.edges.size(), 12);

	std::set<std::tuple<bool, bool, bool>> corners;
	for (int i = 0; i < md.vertices.size(); i++) {
		const Vector3 v = md.vertices[i];
		EXPECT_NEAR(std::fabs(v.x), 1, 1e-5) << text(v);
		EXPECT_NEAR(std::fabs(v.y), 2, 1e-5) << text(v);
		EXPECT_NEAR(std::fabs(v.z), 3, 1e-5) << text(v);
		corners.insert({ v.x > 0, v.y > 0, v.z > 0 });
	}
	EXPECT_EQ(corners.size(), 8u);

	const PoolVector<Plane> planes = Geometry::build_box_planes(Vector3(1, 2, 3));
	for (int f = 0; f < 6; f++) {
		const Geometry::MeshData::Face &face = md.faces[f];
		EXPECT_EQ(face.plane, planes[f]);
		ASSERT_EQ(face.indices.size(), 4);
		for (int k = 0; k < 4; k++) {
			const Vector3 v = md.vertices[face.indices[k]];
			const Vector3 next = md.vertices[face.indices[(k + 1) % 4]];
			EXPECT_NEAR(face.plane.distance_to(v), 0, 1e-5) << "face " << f;
			// Around the face: neighbours differ along one axis only.
			const Vector3 d = (next - v).abs();
			EXPECT_EQ((d.x > 0.5f) + (d.y > 0.5f) + (d.z > 0.5f), 1) << "face " << f;
		}
	}
	for (int i = 0; i < md.edges.size(); i++) {
		const Vector3 d = (md.vertices[md.edges[i].a] - md.vertices[md.edges[i].b]).abs();
		EXPECT_EQ((d.x > 0.5f) + (d.y > 0.5f) + (d.z > 0.5f), 1) << "edge " << i;
	}
	EXPECT_EQ(errors.count(), 0u);
}

TEST_F(GeometryTest, ConvexMeshOfUnclosedAndDegenerateSets) {
	ErrorCapture errors;

	// One plane: the 2048-wide square around its point nearest the origin.
	Geometry::MeshData md = Geometry::build_convex_mesh(to_pool({ Plane(Vector3(0, 0, 1), 5) }));
	ASSERT_EQ(md.faces.size(), 1);
	ASSERT_EQ(md.vertices.size(), 4);
	EXPECT_EQ(md.edges.size(), 4);
	// Normal z: the reference axis is y, right = z x y = -x, up = z x right = -y.
	const Vector3 expected[4] = { Vector3(-1024, 1024, 5), Vector3(1024, 1024, 5), Vector3(1024, -1024, 5), Vector3(-1024, -1024, 5) };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(md.faces[0].indices[i], i);
		expect_v3(md.vertices[i], expected[i]);
	}

	// Two equal planes do not clip each other and give the same face twice.
	md = Geometry::build_convex_mesh(to_pool({ Plane(Vector3(0, 1, 0), 2), Plane(Vector3(0, 1, 0), 2) }));
	ASSERT_EQ(md.faces.size(), 2);
	EXPECT_EQ(md.vertices.size(), 4);
	EXPECT_EQ(md.edges.size(), 4);
	for (int k = 0; k < 4; k++) {
		EXPECT_EQ(md.faces[0].indices[k], md.faces[1].indices[k]);
	}

	// Two half-spaces with nothing in common clip each other away.
	md = Geometry::build_convex_mesh(to_pool({ Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), -3) }));
	EXPECT_EQ(md.faces.size(), 0);
	EXPECT_EQ(md.vertices.size(), 0);

	// A slab between x = -1 and x = 1 clipped by nothing else: two squares.
	md = Geometry::build_convex_mesh(to_pool({ Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1) }));
	EXPECT_EQ(md.faces.size(), 2);
	EXPECT_EQ(md.vertices.size(), 8);

	EXPECT_EQ(Geometry::build_convex_mesh(PoolVector<Plane>()).faces.size(), 0);

	// NaN and huge planes give no face or a meaningless one, never a crash.
	md = Geometry::build_convex_mesh(to_pool({ Plane(Vector3(NaN, 0, 1), 1), Plane(Vector3(1, 0, 0), 1e30f), Plane(Vector3(0, 1, 0), INFINITY) }));
	for (int f = 0; f < md.faces.size(); f++) {
		for (int k = 0; k < md.faces[f].indices.size(); k++) {
			EXPECT_GE(md.faces[f].indices[k], 0);
			EXPECT_LT(md.faces[f].indices[k], md.vertices.size());
		}
	}
	EXPECT_EQ(errors.count(), 0u);
}

/* Plane sets */

TEST_F(GeometryTest, BoxAndCylinderPlanes) {
	const std::vector<Plane> b = box(Vector3(1, 2, 3));
	const Plane expected_box[6] = {
		Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1),
		Plane(Vector3(0, 1, 0), 2), Plane(Vector3(0, -1, 0), 2),
		Plane(Vector3(0, 0, 1), 3), Plane(Vector3(0, 0, -1), 3)
	};
	ASSERT_EQ(b.size(), 6u);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(b[i], expected_box[i]) << i;
	}

	// Axis z: the sides turn from +x towards +y, then the two ends.
	std::vector<Plane> c = to_std(Geometry::build_cylinder_planes(2, 4, 4, Vector3::AXIS_Z));
	const Plane expected_cyl[6] = {
		Plane(Vector3(1, 0, 0), 2), Plane(Vector3(0, 1, 0), 2),
		Plane(Vector3(-1, 0, 0), 2), Plane(Vector3(0, -1, 0), 2),
		Plane(Vector3(0, 0, 1), 2), Plane(Vector3(0, 0, -1), 2)
	};
	ASSERT_EQ(c.size(), 6u);
	for (int i = 0; i < 6; i++) {
		expect_plane(c[i], expected_cyl[i], 1e-6f);
	}

	// Axis x: u is y and w is z.
	c = to_std(Geometry::build_cylinder_planes(1, 6, 8, Vector3::AXIS_X));
	ASSERT_EQ(c.size(), 10u);
	expect_plane(c[0], Plane(Vector3(0, 1, 0), 1));
	expect_plane(c[1], Plane(Vector3(0, Math_SQRT12, Math_SQRT12), 1));
	expect_plane(c[8], Plane(Vector3(1, 0, 0), 3));
	expect_plane(c[9], Plane(Vector3(-1, 0, 0), 3));

	// No sides: only the ends.
	c = to_std(Geometry::build_cylinder_planes(1, 6, 0, Vector3::AXIS_Y));
	ASSERT_EQ(c.size(), 2u);
	EXPECT_EQ(c[0], Plane(Vector3(0, 1, 0), 3));
	EXPECT_EQ(c[1], Plane(Vector3(0, -1, 0), 3));
}

TEST_F(GeometryTest, SphereAndCapsulePlanes) {
	// Axis y: u is z and w is x.
	std::vector<Plane> s = to_std(Geometry::build_sphere_planes(1, 2, 4, Vector3::AXIS_Y));
	ASSERT_EQ(s.size(), 20u);
	expect_plane(s[0], Plane(Vector3(0, 0, 1), 1));
	expect_plane(s[1], Plane(Vector3(0, Math_SQRT12, Math_SQRT12), 1));
	expect_plane(s[2], Plane(Vector3(0, -Math_SQRT12, Math_SQRT12), 1));
	expect_plane(s[3], Plane(Vector3(0, 1, 0), 1)); // The pole, once per side.
	expect_plane(s[4], Plane(Vector3(0, -1, 0), 1));
	expect_plane(s[5], Plane(Vector3(1, 0, 0), 1)); // Next side, a quarter turn on.
	expect_plane(s[8], Plane(Vector3(0, 1, 0), 1));

	s = to_std(Geometry::build_sphere_planes(2, 3, 5, Vector3::AXIS_Z));
	ASSERT_EQ(s.size(), 35u);
	for (const Plane &p : s) {
		EXPECT_NEAR(p.normal.length(), 1, 1e-6);
		EXPECT_NEAR(p.d, 2, 1e-6);
	}
	EXPECT_EQ(to_std(Geometry::build_sphere_planes(1, 0, 6, Vector3::AXIS_Z)).size(), 6u);
	EXPECT_EQ(Geometry::build_sphere_planes(1, 4, 0, Vector3::AXIS_Z).size(), 0);
	EXPECT_EQ(Geometry::build_sphere_planes(1, 4, -3, Vector3::AXIS_Z).size(), 0);

	// Capsule of radius 1, height 4 along z: latitude planes touch the caps.
	std::vector<Plane> c = to_std(Geometry::build_capsule_planes(1, 4, 4, 2, Vector3::AXIS_Z));
	ASSERT_EQ(c.size(), 20u);
	expect_plane(c[0], Plane(Vector3(1, 0, 0), 1));
	const float d45 = Math_SQRT12 * Math_SQRT12 + Math_SQRT12 * (2 + Math_SQRT12);
	expect_plane(c[1], Plane(Vector3(Math_SQRT12, 0, Math_SQRT12), d45), 1e-5f);
	expect_plane(c[2], Plane(Vector3(Math_SQRT12, 0, -Math_SQRT12), d45), 1e-5f);
	expect_plane(c[3], Plane(Vector3(0, 0, 1), 3));
	expect_plane(c[4], Plane(Vector3(0, 0, -1), 3));
	EXPECT_EQ(Geometry::build_capsule_planes(0.5f, 2, 8, 2, Vector3::AXIS_Y).size(), 40);
	EXPECT_EQ(Geometry::build_capsule_planes(0.5f, 2, 0, 2, Vector3::AXIS_Y).size(), 0);
	EXPECT_EQ(Geometry::build_capsule_planes(0.5f, 2, 3, 0, Vector3::AXIS_Y).size(), 3);
}

TEST_F(GeometryTest, PlaneBuildersRefuseABadAxisOrCount) {
	ErrorCapture errors;
	EXPECT_EQ(Geometry::build_cylinder_planes(1, 1, 8, Vector3::Axis(3)).size(), 0);
	EXPECT_EQ(Geometry::build_sphere_planes(1, 2, 8, Vector3::Axis(3)).size(), 0);
	EXPECT_EQ(Geometry::build_capsule_planes(1, 1, 8, 2, Vector3::Axis(3)).size(), 0);
	ASSERT_EQ(errors.count(), 3u);
	expect_error(errors, 0, "build_cylinder_planes", "Index p_axis = 3 is out of bounds (3 = 3).");
	expect_error(errors, 1, "build_sphere_planes", "Index p_axis = 3 is out of bounds (3 = 3).");
	expect_error(errors, 2, "build_capsule_planes", "Index p_axis = 3 is out of bounds (3 = 3).");

	// A plane count beyond the array's int size is refused, not wrapped.
	errors.clear();
	EXPECT_EQ(Geometry::build_capsule_planes(1, 1, INT_MAX, INT_MAX, Vector3::AXIS_Z).size(), 0);
	EXPECT_EQ(Geometry::build_sphere_planes(1, INT_MAX, 3, Vector3::AXIS_Z).size(), 0);
	ASSERT_EQ(errors.count(), 2u);
	expect_error(errors, 0, "_reserve_planes", "Condition \"p_count > MAX_PLANE_COUNT\" is true. Returned: false");
}

/* Queries */

TEST_F(GeometryTest, ConvexHullVolume) {
	ErrorCapture errors;
	EXPECT_NEAR(Geometry::calculate_convex_hull_volume(Geometry::build_convex_mesh(Geometry::build_box_planes(Vector3(1, 2, 3)))), 48, 1e-3);

	// A corner tetrahedron: triangular faces and an off-centre solid.
	const float s = 1 / std::sqrt(3.0f);
	const Geometry::MeshData tetra = Geometry::build_convex_mesh(to_pool({ Plane(Vector3(-1, 0, 0), 0), Plane(Vector3(0, -1, 0), 0), Plane(Vector3(0, 0, -1), 0), Plane(Vector3(s, s, s), s) }));
	ASSERT_EQ(tetra.vertices.size(), 4);
	EXPECT_NEAR(Geometry::calculate_convex_hull_volume(tetra), 1.0 / 6, 1e-4);

	// The stored planes are not used; faces under three corners add nothing.
	Geometry::MeshData md = Geometry::build_convex_mesh(Geometry::build_box_planes(Vector3(1, 1, 1)));
	md.faces.write[0].plane = Plane();
	Geometry::MeshData::Face line;
	line.indices.push_back(0);
	line.indices.push_back(1);
	md.faces.push_back(line);
	EXPECT_NEAR(Geometry::calculate_convex_hull_volume(md), 8, 1e-4);

	EXPECT_EQ(Geometry::calculate_convex_hull_volume(Geometry::MeshData()), 0);
	EXPECT_EQ(errors.count(), 0u);

	// A face index outside the vertex list gives 0 and an error line instead
	// of a read outside the array.
	md.faces.write[2].indices.write[1] = 8;
	EXPECT_EQ(Geometry::calculate_convex_hull_volume(md), 0);
	ASSERT_EQ(errors.count(), 1u);
	expect_error(errors, 0, "calculate_convex_hull_volume", "Index indices[j] = 8 is out of bounds (vertex_count = 8).");
}

TEST_F(GeometryTest, ConvexAgainstConvex) {
	const std::vector<Plane> cube = box(Vector3(1, 1, 1));
	const int n = int(cube.size());
	struct Case {
		std::vector<Plane> other;
		bool overlap;
	} cases[] = {
		{ moved(cube, Vector3(3, 0, 0)), false },
		{ moved(cube, Vector3(1.5f, 0, 0)), true }, // Corners inside.
		{ moved(cube, Vector3(0, 0, -1.9f)), true },
		{ moved(cube, Vector3(2.1f, 2.1f, 0)), false },
		{ box(Vector3(0.25f, 0.25f, 0.25f)), true }, // Wholly inside.
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Geometry::convex_hull_intersects_convex_hull(cube.data(), n, c.other.data(), int(c.other.size())), c.overlap);
		EXPECT_EQ(Geometry::convex_hull_intersects_convex_hull(c.other.data(), int(c.other.size()), cube.data(), n), c.overlap);
	}

	// Two crossing bars: no corner of either lies inside the other, only
	// their edges pass through each other.
	const std::vector<Plane> bar_a = box(Vector3(5, 0.5f, 0.5f));
	const std::vector<Plane> bar_b = box(Vector3(0.5f, 5, 1));
	EXPECT_TRUE(Geometry::convex_hull_intersects_convex_hull(bar_a.data(), 6, bar_b.data(), 6));
	EXPECT_FALSE(Geometry::convex_hull_intersects_convex_hull(bar_a.data(), 6, moved(bar_b, Vector3(0, 0, 1.6f)).data(), 6));

	EXPECT_FALSE(Geometry::convex_hull_intersects_convex_hull(cube.data(), 0, cube.data(), n));
	EXPECT_FALSE(Geometry::convex_hull_intersects_convex_hull(cube.data(), n, cube.data(), 0));
	EXPECT_FALSE(Geometry::convex_hull_intersects_convex_hull(cube.data(), n, nullptr, -2));
	// A set whose planes clip each other away has no vertices: no overlap.
	const Plane empty[2] = { Plane(Vector3(1, 0, 0), -3), Plane(Vector3(-1, 0, 0), 1) };
	EXPECT_FALSE(Geometry::convex_hull_intersects_convex_hull(cube.data(), n, empty, 2));
}

TEST_F(GeometryTest, ConvexMeshPoints) {
	const std::vector<Plane> b = box(Vector3(1, 2, 3));
	const Vector<Vector3> points = Geometry::compute_convex_mesh_points(b.data(), 6, 0.001f);
	// Planes taken from the last down: -z with -y and -x first.
	const Vector3 expected[8] = {
		Vector3(-1, -2, -3), Vector3(1, -2, -3), Vector3(-1, 2, -3), Vector3(1, 2, -3),
		Vector3(-1, -2, 3), Vector3(1, -2, 3), Vector3(-1, 2, 3), Vector3(1, 2, 3)
	};
	ASSERT_EQ(points.size(), 8);
	for (int i = 0; i < 8; i++) {
		expect_v3(points[i], expected[i]);
	}

	// A square pyramid: the apex is the corner of four plane triples and
	// appears once per triple.
	const float h = Math_SQRT12;
	const Plane pyramid[5] = {
		Plane(Vector3(0, 0, -1), 0),
		Plane(Vector3(h, 0, h), h), Plane(Vector3(-h, 0, h), h),
		Plane(Vector3(0, h, h), h), Plane(Vector3(0, -h, h), h)
	};
	const Vector<Vector3> pts = Geometry::compute_convex_mesh_points(pyramid, 5, 0.001f);
	ASSERT_EQ(pts.size(), 8);
	int apex = 0;
	for (int i = 0; i < pts.size(); i++) {
		apex += pts[i].is_equal_approx(Vector3(0, 0, 1));
	}
	EXPECT_EQ(apex, 4);

	// The epsilon decides whether a corner just outside another plane stays.
	std::vector<Plane> cut = b;
	cut.push_back(Plane(Vector3(1, 1, 1).normalized(), Vector3(1, 2, 3).dot(Vector3(1, 1, 1).normalized()) - 0.0005f));
	// Three new corners near (1, 2, 3); the old one stays within 0.001 only.
	EXPECT_EQ(Geometry::compute_convex_mesh_points(cut.data(), 7, 0.001f).size(), 11);
	EXPECT_EQ(Geometry::compute_convex_mesh_points(cut.data(), 7, 0.0001f).size(), 10);

	EXPECT_EQ(Geometry::compute_convex_mesh_points(b.data(), 0, 0.001f).size(), 0);
	EXPECT_EQ(Geometry::compute_convex_mesh_points(nullptr, -1, 0.001f).size(), 0);
	EXPECT_EQ(Geometry::compute_convex_mesh_points(b.data(), 2, 0.001f).size(), 0);
}

// --- closest points, sphere, cylinder, normal code and polygon clip ---

namespace {

struct SegmentPairCase {
	const char *name;
	Vector3 p1, p2, q1, q2;
	Vector3 on_p, on_q;
};

} // namespace

TEST(GeometryClosestPoints, BetweenSegments) {
	const SegmentPairCase cases[] = {
		{ "crossing", Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(0, 0, 0) },
		{ "skew", Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 1), Vector3(0, 1, 1), Vector3(0, 0, 0), Vector3(0, 0, 1) },
		// The lines meet beyond the first segment's end: s = 2 is clamped
		// while t comes from the unclamped s.
		{ "clamped", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, -1, 1), Vector3(2, 1, 1), Vector3(1, 0, 0), Vector3(2, 0, 1) },
		{ "clamped both", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, 2, 0), Vector3(3, 4, 0), Vector3(1, 0, 0), Vector3(3, 2, 0) },
		// No single nearest pair of lines: no division by zero, a nearest
		// pair of the segments.
		{ "parallel", Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.5, 1, 0), Vector3(2, 1, 0), Vector3(0.5, 0, 0), Vector3(0.5, 1, 0) },
		{ "parallel reversed", Vector3(0, 0, 0), Vector3(4, 0, 0), Vector3(3, 0, 2), Vector3(1, 0, 2), Vector3(1, 0, 0), Vector3(1, 0, 2) },
		{ "first a point", Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0) },
		{ "second a point", Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(1, 5, 0), Vector3(1, 5, 0), Vector3(1, 0, 0), Vector3(1, 5, 0) },
		{ "both points", Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(4, 5, 6), Vector3(1, 2, 3), Vector3(4, 5, 6) },
	};
	for (const SegmentPairCase &c : cases) {
		SCOPED_TRACE(c.name);
		Vector3 on_p, on_q;
		Geometry::get_closest_points_between_segments(c.p1, c.p2, c.q1, c.q2, on_p, on_q);
		expect_v3(on_p, c.on_p);
		expect_v3(on_q, c.on_q);
	}
}

TEST(GeometryClosestPoints, ToSegmentCappedAndUncapped) {
	const Vector3 s1(0, 0, 0), s2(2, 0, 0);
	expect_v3(Geometry::get_closest_point_to_segment(Vector3(1, 3, 0), s1, s2), Vector3(1, 0, 0));
	expect_v3(Geometry::get_closest_point_to_segment(Vector3(-5, 1, 0), s1, s2), s1);
	expect_v3(Geometry::get_closest_point_to_segment(Vector3(5, 1, 0), s1, s2), s2);
	expect_v3(Geometry::get_closest_point_to_segment_uncapped(Vector3(-5, 1, 0), s1, s2), Vector3(-5, 0, 0));
	expect_v3(Geometry::get_closest_point_to_segment_uncapped(Vector3(5, 1, 1), s1, s2), Vector3(5, 0, 0));
	// A segment without length is its first end.
	expect_v3(Geometry::get_closest_point_to_segment(Vector3(5, 1, 0), s2, s2), s2);
	expect_v3(Geometry::get_closest_point_to_segment_uncapped(Vector3(5, 1, 0), s1, s1), s1);

	expect_v2(Geometry::get_closest_point_to_segment_2d(Vector2(1, 3), Vector2(0, 0), Vector2(2, 0)), Vector2(1, 0));
	expect_v2(Geometry::get_closest_point_to_segment_2d(Vector2(-1, 3), Vector2(0, 0), Vector2(2, 0)), Vector2(0, 0));
	expect_v2(Geometry::get_closest_point_to_segment_uncapped_2d(Vector2(-1, 3), Vector2(0, 0), Vector2(2, 0)), Vector2(-1, 0));
	expect_v2(Geometry::get_closest_point_to_segment_uncapped_2d(Vector2(-1, 3), Vector2(1, 1), Vector2(1, 1)), Vector2(1, 1));
}

TEST(GeometryNormalCode, SectorsAndCaps) {
	const struct {
		Vector3 normal;
		int code;
	} cases[] = {
		{ Vector3(0, 1, 0), 24 },
		{ Vector3(0, -1, 0), 25 },
		{ Vector3(0, 0, 1), 12 },
		{ Vector3(1, 0, 0), 14 },
		{ Vector3(-1, 0, 0), 10 },
		{ Vector3(0, 0, -1), 8 },              // lon 8 wraps to 0.
		{ Vector3(0, 0.8660254f, 0.5f), 4 },   // 30 degrees from +Y: ring 1.
		{ Vector3(0, -0.8660254f, 0.5f), 20 }, // ring 3.
		// Not of unit length, or not a number: a defined answer.
		{ Vector3(0, 2, 0), 24 },
		{ Vector3(NAN, NAN, NAN), 24 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Geometry::get_uv84_normal_bit(c.normal), c.code) << text(c.normal);
	}
}

TEST(GeometrySegmentHits, Sphere) {
	Vector3 point, normal;
	ASSERT_TRUE(Geometry::segment_intersects_sphere(Vector3(-5, 0, 0), Vector3(5, 0, 0), Vector3(0, 0, 0), 1, &point, &normal));
	expect_v3(point, Vector3(-1, 0, 0), 1e-5f);
	expect_v3(normal, Vector3(-1, 0, 0), 1e-5f);
	ASSERT_TRUE(Geometry::segment_intersects_sphere(Vector3(3, 10, 0), Vector3(3, 0, 0), Vector3(3, 2, 0), 0.5f, &point, &normal));
	expect_v3(point, Vector3(3, 2.5f, 0), 1e-5f);
	expect_v3(normal, Vector3(0, 1, 0), 1e-5f);
	// Grazing within 1e-5 of the surface: the foot of the perpendicular.
	ASSERT_TRUE(Geometry::segment_intersects_sphere(Vector3(-5, 0.999999f, 0), Vector3(5, 0.999999f, 0), Vector3(), 1, &point, &normal));
	expect_v3(point, Vector3(0, 0.999999f, 0), 1e-5f);

	const struct {
		const char *name;
		Vector3 from, to;
	} misses[] = {
		{ "starts inside", Vector3(0, 0, 0), Vector3(5, 0, 0) },
		{ "ends short", Vector3(-5, 0, 0), Vector3(-2, 0, 0) },
		{ "too short", Vector3(-5, 0, 0), Vector3(-5, 0.000001f, 0) },
		{ "line at the radius", Vector3(-5, 1, 0), Vector3(5, 1, 0) },
		{ "line beyond", Vector3(-5, 3, 0), Vector3(5, 3, 0) },
		{ "pointing away", Vector3(-5, 0, 0), Vector3(-10, 0, 0) },
		{ "not a number", Vector3(NAN, 0, 0), Vector3(5, 0, 0) },
	};
	for (const auto &m : misses) {
		EXPECT_FALSE(Geometry::segment_intersects_sphere(m.from, m.to, Vector3(), 1, &point, &normal)) << m.name;
	}
}

TEST(GeometrySegmentHits, Cylinder) {
	const struct {
		const char *name;
		Vector3 from, to;
		int axis;
		Vector3 point, normal;
	} hits[] = {
		{ "through a cap", Vector3(0, 0, 10), Vector3(0, 0, -10), 2, Vector3(0, 0, 1), Vector3(0, 0, 1) },
		{ "through the side", Vector3(5, 0, 0), Vector3(-5, 0, 0), 2, Vector3(1, 0, 0), Vector3(1, 0, 0) },
		{ "through the bottom cap", Vector3(0.5f, 0, -3), Vector3(0.5f, 0, 3), 2, Vector3(0.5f, 0, -1), Vector3(0, 0, -1) },
		{ "side at an angle", Vector3(5, 0, 0.5f), Vector3(-5, 0, -0.5f), 2, Vector3(1, 0, 0.1f), Vector3(1, 0, 0) },
		{ "starts inside", Vector3(0, 0, 0.5f), Vector3(5, 0, 0.5f), 2, Vector3(0, 0, 0.5f), Vector3(0, 0, 1) },
		{ "along X, through the side", Vector3(0, 10, 0), Vector3(0, -10, 0), 0, Vector3(0, 1, 0), Vector3(0, 1, 0) },
		{ "along Y, through a cap", Vector3(0.25f, -4, 0), Vector3(0.25f, 4, 0), 1, Vector3(0.25f, -1, 0), Vector3(0, -1, 0) },
	};
	for (const auto &h : hits) {
		SCOPED_TRACE(h.name);
		Vector3 point, normal;
		ASSERT_TRUE(Geometry::segment_intersects_cylinder(h.from, h.to, 2, 1, &point, &normal, h.axis));
		expect_v3(point, h.point, 1e-5f);
		expect_v3(normal, h.normal, 1e-5f);
	}

	const struct {
		const char *name;
		Vector3 from, to;
	} misses[] = {
		{ "parallel outside", Vector3(2, 0, 10), Vector3(2, 0, -10) },
		{ "passes beside", Vector3(5, 1.5f, 0), Vector3(-5, 1.5f, 0) },
		{ "grazes", Vector3(5, 1, 0), Vector3(-5, 1, 0) },
		{ "passes above", Vector3(5, 0, 2), Vector3(-5, 0, 2) },
		{ "stops short", Vector3(5, 0, 0), Vector3(2, 0, 0) },
		{ "too short", Vector3(5, 0, 0), Vector3(5, 0, 0.000001f) },
	};
	for (const auto &m : misses) {
		EXPECT_FALSE(Geometry::segment_intersects_cylinder(m.from, m.to, 2, 1)) << m.name;
	}

	ErrorCapture errors;
	EXPECT_FALSE(Geometry::segment_intersects_cylinder(Vector3(5, 0, 0), Vector3(-5, 0, 0), 2, 1, nullptr, nullptr, 3));
	EXPECT_FALSE(Geometry::segment_intersects_cylinder(Vector3(5, 0, 0), Vector3(-5, 0, 0), 2, 1, nullptr, nullptr, -1));
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.records[0].error, "Condition \"p_cylinder_axis > 2\" is true. Returned: false");
	EXPECT_EQ(errors.records[1].error, "Condition \"p_cylinder_axis < 0\" is true. Returned: false");
	EXPECT_EQ(errors.records[0].function, "segment_intersects_cylinder");
	EXPECT_EQ(errors.records[0].file, "./core/math/geometry.h");
}

TEST(GeometryClipPolygon, KeepsWhatLiesBehindThePlane) {
	const Plane plane(Vector3(1, 0, 0), 1); // Keeps x < 1.
	auto v = [](std::initializer_list<Vector3> p_points) {
		Vector<Vector3> out;
		for (const Vector3 &p : p_points) {
			out.push_back(p);
		}
		return out;
	};
	auto sv3 = [](const Vector<Vector3> &p_points) {
		return std::vector<Vector3>(p_points.ptr(), p_points.ptr() + p_points.size());
	};
	const struct {
		const char *name;
		Vector<Vector3> in;
		Vector<Vector3> out;
	} cases[] = {
		{ "one vertex in front", v({ Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0) }), v({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 2, 0) }) },
		{ "two in front", v({ Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(2, 2, 0) }), v({ Vector3(1, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0) }) },
		{ "vertex on the plane", v({ Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0) }), v({ Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 2, 0) }) },
		{ "all behind or on", v({ Vector3(0, 0, 0), Vector3(1.000001f, 0, 0), Vector3(0, 2, 0) }), v({ Vector3(0, 0, 0), Vector3(1.000001f, 0, 0), Vector3(0, 2, 0) }) },
		{ "all in front", v({ Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(2, 2, 0) }), v({}) },
		{ "empty", v({}), v({}) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<Vector3> got = sv3(Geometry::clip_polygon(c.in, plane));
		std::vector<Vector3> want = sv3(c.out);
		ASSERT_EQ(got.size(), want.size());
		for (size_t i = 0; i < got.size(); i++) {
			expect_v3(got[i], want[i], 1e-6f);
		}
	}
}
