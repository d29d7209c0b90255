#include "core/math/triangle_mesh.h"

#include "core/math/random_pcg.h"
#include "core/string_name.h"
#include "tests/core/test_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PoolVector<Vector3> corners(const std::vector<Vector3> &p_points) {
	PoolVector<Vector3> v;
	for (const Vector3 &p : p_points) {
		v.push_back(p);
	}
	return v;
}

std::vector<int> indices_of(const TriangleMesh &p_mesh) {
	PoolVector<int> idx;
	p_mesh.get_indices(&idx);
	std::vector<int> out;
	for (int i = 0; i < idx.size(); i++) {
		out.push_back(idx[i]);
	}
	return out;
}

// The planes (normals out) and corners of the box centre +- half.
struct Volume {
	Plane planes[6];
	Vector3 points[8];

	Volume(const Vector3 &p_centre, real_t p_half) {
		for (int k = 0; k < 3; k++) {
			Vector3 n;
			n[k] = 1;
			planes[k * 2] = Plane(n, p_centre[k] + p_half);
			planes[k * 2 + 1] = Plane(-n, -(p_centre[k] - p_half));
		}
		for (int i = 0; i < 8; i++) {
			points[i] = p_centre + Vector3((i & 1) ? p_half : -p_half, (i & 2) ? p_half : -p_half, (i & 4) ? p_half : -p_half);
		}
	}
};

class TriangleMeshTest : public ::testing::Test {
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

} // namespace

TEST_F(TriangleMeshTest, SharedAndSnappedCornersBecomeOneVertex) {
	Ref<TriangleMesh> mesh;
	mesh.instance();
	EXPECT_EQ(mesh->get_class(), "TriangleMesh");
	EXPECT_TRUE(mesh->is_class("Reference"));

	const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
	// C given again 0.00004 off: the same point of the 0.0001 grid.
	mesh->create(corners({ a, b, c, Vector3(0.00004, 1, 0), b, d }));
	ASSERT_TRUE(mesh->is_valid());
	EXPECT_EQ(indices_of(*mesh), std::vector<int>({ 0, 1, 2, 2, 1, 3 }));

	const PoolVector<Vector3> &v = mesh->get_vertices();
	ASSERT_EQ(v.size(), 4);
	EXPECT_EQ(v[0], a);
	EXPECT_EQ(v[1], b);
	EXPECT_EQ(v[2], c);
	EXPECT_EQ(v[3], d);

	// Rounded positions are stored, not the input ones.
	mesh->create(corners({ Vector3(0.12344, 0, 0), b, c }));
	EXPECT_FLOAT_EQ(mesh->get_vertices()[0].x, 0.1234f);
	const PoolVector<Face3> faces = mesh->get_faces();
	ASSERT_EQ(faces.size(), 1);
	EXPECT_FLOAT_EQ(faces[0].vertex[0].x, 0.1234f);
	EXPECT_EQ(faces[0].vertex[1], b);
	EXPECT_EQ(faces[0].vertex[2], c);
	// The normal is the clockwise one of the input corners.
	EXPECT_EQ(mesh->get_triangles()[0].normal, Vector3(0, 0, -1));
}

TEST_F(TriangleMeshTest, TreeLayout) {
	RandomPCG rng(7);
	for (int n : { 1, 2, 3, 5, 16, 37 }) {
		SCOPED_TRACE("n = " + std::to_string(n));
		std::vector<Vector3> pts;
		for (int i = 0; i < n * 3; i++) {
			pts.push_back(Vector3(rng.randf() * 10, rng.randf() * 10, rng.randf() * 10));
		}
		TriangleMesh mesh;
		mesh.create(corners(pts));
		ASSERT_TRUE(mesh.is_valid());

		const PoolVector<TriangleMesh::BVH> &nodes = mesh.get_nodes();
		ASSERT_EQ(nodes.size(), 2 * n - 1);
		// Depth: 1 + ceil(log2(n)).
		int depth = 1;
		while ((1 << (depth - 1)) < n) {
			depth++;
		}
		EXPECT_EQ(mesh.get_max_depth(), depth);

		// Leaves first, in triangle order; every inner node's children were
		// finished before it, and its box is the union of theirs.
		std::vector<int> seen(2 * n - 1, 0);
		for (int i = 0; i < nodes.size(); i++) {
			const TriangleMesh::BVH &node = nodes[i];
			EXPECT_EQ(node.center, node.box.position + node.box.size * 0.5);
			if (i < n) {
				EXPECT_EQ(node.triangle_index, i);
				EXPECT_EQ(node.left, -1);
				EXPECT_EQ(node.right, -1);
				continue;
			}
			EXPECT_EQ(node.triangle_index, -1);
			ASSERT_GE(node.left, 0);
			ASSERT_LT(node.left, i);
			ASSERT_GE(node.right, 0);
			ASSERT_LT(node.right, i);
			seen[node.left]++;
			seen[node.right]++;
			EXPECT_TRUE(node.box.is_equal_approx(nodes[node.left].box.merge(nodes[node.right].box)));
		}
		// Every node but the root (the last one) has exactly one parent.
		for (int i = 0; i < 2 * n - 2; i++) {
			EXPECT_EQ(seen[i], 1) << "node " << i;
		}
		EXPECT_EQ(seen[2 * n - 2], 0);
	}
}

TEST_F(TriangleMeshTest, BadCornerCountsAreRefused) {
	for (int count : { 0, 4, 5 }) {
		SCOPED_TRACE("count " + std::to_string(count));
		std::vector<Vector3> pts;
		for (int i = 0; i < count; i++) {
			pts.push_back(Vector3(float(i), float(i * i), 1));
		}
		TriangleMesh mesh;
		ErrorCapture errors;
		mesh.create(corners(pts));
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.last().function, "create");
		EXPECT_EQ(errors.last().file, "core/math/triangle_mesh.cpp");
		EXPECT_EQ(errors.last().line, 111);
		EXPECT_EQ(errors.last().error, "Condition \"!fc || ((fc % 3) != 0)\" is true.");
		EXPECT_FALSE(mesh.is_valid());
		EXPECT_EQ(mesh.get_faces().size(), 0);

		PoolVector<int> idx;
		idx.push_back(9);
		mesh.get_indices(&idx);
		ASSERT_EQ(idx.size(), 1);
		EXPECT_EQ(idx[0], 9);
	}
}

// A refused rebuild must not leave the previous tree answering.
TEST_F(TriangleMeshTest, FailedRebuildLeavesAnEmptyMesh) {
	TriangleMesh mesh;
	mesh.create(corners({ Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(0, 1, 0) }));
	ASSERT_TRUE(mesh.is_valid());
	Vector3 point, normal;
	ASSERT_TRUE(mesh.intersect_ray(Vector3(0, 0, 5), Vector3(0, 0, -1), point, normal));

	ErrorCapture errors;
	// Rebuilding from its own vertex array works: the input outlives the
	// clearing of the old arrays.
	mesh.create(mesh.get_vertices());
	EXPECT_EQ(errors.count(), 0u);
	ASSERT_TRUE(mesh.is_valid());
	ASSERT_TRUE(mesh.intersect_ray(Vector3(0, 0, 5), Vector3(0, 0, -1), point, normal));

	mesh.create(corners({ Vector3(), Vector3(1, 0, 0) }));
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_FALSE(mesh.is_valid());
	EXPECT_EQ(mesh.get_nodes().size(), 0);
	EXPECT_EQ(mesh.get_triangles().size(), 0);
	EXPECT_EQ(mesh.get_vertices().size(), 0);
	EXPECT_EQ(mesh.get_max_depth(), 0);

	point = Vector3(5, 5, 5);
	EXPECT_FALSE(mesh.intersect_ray(Vector3(0, 0, 5), Vector3(0, 0, -1), point, normal));
	EXPECT_FALSE(mesh.intersect_segment(Vector3(0, 0, 5), Vector3(0, 0, -5), point, normal));
	EXPECT_EQ(point, Vector3(5, 5, 5));
	const Volume vol(Vector3(), 2);
	EXPECT_FALSE(mesh.intersect_convex_shape(vol.planes, 6, vol.points, 8));
	EXPECT_FALSE(mesh.inside_convex_shape(vol.planes, 6, vol.points, 8));
	EXPECT_EQ(mesh.get_area_normal(AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10))), Vector3());
	EXPECT_EQ(errors.count(), 1u);
}

TEST_F(TriangleMeshTest, SegmentAndRayReportTheNearestHitFacingBack) {
	// Two squares stacked at z = 0 and z = 1, one wound each way.
	const std::vector<Vector3> lower = { Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(-1, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0) };
	const std::vector<Vector3> upper = { Vector3(-1, -1, 1), Vector3(1, 1, 1), Vector3(1, -1, 1), Vector3(-1, -1, 1), Vector3(-1, 1, 1), Vector3(1, 1, 1) };
	std::vector<Vector3> all = lower;
	all.insert(all.end(), upper.begin(), upper.end());
	TriangleMesh mesh;
	mesh.create(corners(all));

	struct Case {
		Vector3 from, to;
		Vector3 hit;
	};
	const Case cases[] = {
		{ Vector3(0.2, 0.3, 5), Vector3(0.2, 0.3, -5), Vector3(0.2, 0.3, 1) },
		{ Vector3(0.2, 0.3, -5), Vector3(0.2, 0.3, 5), Vector3(0.2, 0.3, 0) },
		{ Vector3(-0.5, 0.4, 0.5), Vector3(-0.5, 0.4, 3), Vector3(-0.5, 0.4, 1) },
		{ Vector3(-0.5, 0.4, 0.5), Vector3(-0.5, 0.4, -3), Vector3(-0.5, 0.4, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(String(c.from).utf8().get_data()) + " -> " + String(c.to).utf8().get_data());
		const Vector3 dir = (c.to - c.from).normalized();
		Vector3 point, normal;
		ASSERT_TRUE(mesh.intersect_segment(c.from, c.to, point, normal));
		EXPECT_TRUE(point.is_equal_approx(c.hit));
		EXPECT_EQ(normal, Vector3(0, 0, -dir.z));

		for (real_t scale : { (real_t)1, (real_t)10 }) {
			ASSERT_TRUE(mesh.intersect_ray(c.from, dir * scale, point, normal));
			EXPECT_TRUE(point.is_equal_approx(c.hit));
			EXPECT_EQ(normal, Vector3(0, 0, -dir.z));
		}
	}

	// Misses leave the outputs alone: beside the squares, or stopping short.
	Vector3 point(9, 9, 9), normal(9, 9, 9);
	EXPECT_FALSE(mesh.intersect_segment(Vector3(3, 0, 5), Vector3(3, 0, -5), point, normal));
	EXPECT_FALSE(mesh.intersect_segment(Vector3(0, 0, 5), Vector3(0, 0, 2), point, normal));
	EXPECT_FALSE(mesh.intersect_ray(Vector3(0, 0, 5), Vector3(0, 0, 1), point, normal));
	EXPECT_EQ(point, Vector3(9, 9, 9));
	EXPECT_EQ(normal, Vector3(9, 9, 9));
}

// The tree must find what a plain loop over every triangle finds.
TEST_F(TriangleMeshTest, RayHitsMatchBruteForce) {
	RandomPCG rng(99);
	std::vector<Vector3> pts;
	for (int t = 0; t < 300; t++) {
		const Vector3 base(rng.randf() * 20 - 10, rng.randf() * 20 - 10, rng.randf() * 20 - 10);
		for (int k = 0; k < 3; k++) {
			pts.push_back(base + Vector3(rng.randf() * 2 - 1, rng.randf() * 2 - 1, rng.randf() * 2 - 1));
		}
	}
	TriangleMesh mesh;
	mesh.create(corners(pts));
	const PoolVector<Face3> faces = mesh.get_faces();
	ASSERT_EQ(faces.size(), 300);

	int hits = 0;
	for (int r = 0; r < 300; r++) {
		const Vector3 from(rng.randf() * 30 - 15, rng.randf() * 30 - 15, rng.randf() * 30 - 15);
		// Every other ray aims at a triangle's centre, so that many hit.
		Vector3 dir = Vector3(rng.randf() * 2 - 1, rng.randf() * 2 - 1, rng.randf() * 2 - 1);
		if (r % 2 == 0) {
			dir = faces[r % faces.size()].get_median_point() - from;
		}
		dir.normalize();

		bool expected = false;
		real_t best = 1e20;
		Vector3 expected_point;
		for (int f = 0; f < faces.size(); f++) {
			Vector3 res;
			if (faces[f].intersects_ray(from, dir, &res) && dir.dot(res) < best) {
				best = dir.dot(res);
				expected_point = res;
				expected = true;
			}
		}
		Vector3 point, normal;
		ASSERT_EQ(mesh.intersect_ray(from, dir, point, normal), expected) << "ray " << r;
		if (expected) {
			hits++;
			EXPECT_TRUE(point.is_equal_approx(expected_point)) << "ray " << r;
			EXPECT_LE(dir.dot(normal), 0);
		}
	}
	EXPECT_GT(hits, 150); // The case is not vacuous.
}

TEST_F(TriangleMeshTest, ConvexShapeTouchesOnlyThroughEdgesAndCorners) {
	const Volume vol(Vector3(), 0.5);
	struct Case {
		const char *name;
		std::vector<Vector3> tri;
		bool touches;
	};
	const Case cases[] = {
		// The face cuts straight through the box; no edge reaches it.
		{ "face through", { Vector3(-10, -10, 0), Vector3(10, -10, 0), Vector3(0, 10, 0) }, false },
		{ "corner inside", { Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 10, 0) }, true },
		{ "edge through", { Vector3(-5, 0.1, 0.2), Vector3(5, 0.1, 0.2), Vector3(0, 8, 3) }, true },
		{ "far away", { Vector3(3, 3, 3), Vector3(4, 3, 3), Vector3(3, 4, 3) }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TriangleMesh mesh;
		mesh.create(corners(c.tri));
		EXPECT_EQ(mesh.intersect_convex_shape(vol.planes, 6, vol.points, 8), c.touches);
		// Without corner points nothing passes the box test.
		EXPECT_FALSE(mesh.intersect_convex_shape(vol.planes, 6, vol.points, 0));
	}
}

TEST_F(TriangleMeshTest, InsideConvexShapeFollowsTheScale) {
	const Volume vol(Vector3(), 0.5);
	TriangleMesh mesh;
	mesh.create(corners({ Vector3(0.1, 0.1, 0), Vector3(0.4, 0.1, 0), Vector3(0.1, 0.4, 0),
	    Vector3(-0.2, -0.2, 0.1), Vector3(-0.1, -0.2, 0.1), Vector3(-0.2, -0.1, 0.1) }));
	EXPECT_TRUE(mesh.inside_convex_shape(vol.planes, 6, vol.points, 8, Vector3(1, 1, 1)));
	EXPECT_FALSE(mesh.inside_convex_shape(vol.planes, 6, vol.points, 8, Vector3(2, 2, 2)));
	EXPECT_TRUE(mesh.inside_convex_shape(vol.planes, 6, vol.points, 8, Vector3(1.2, 1.2, 1.2)));
	EXPECT_FALSE(mesh.inside_convex_shape(vol.planes, 6, vol.points, 0, Vector3(1, 1, 1)));

	// Partly out: one triangle inside, one through the +x side.
	TriangleMesh partly;
	partly.create(corners({ Vector3(0.1, 0.1, 0), Vector3(0.4, 0.1, 0), Vector3(0.1, 0.4, 0),
	    Vector3(0.3, -0.2, 0), Vector3(0.7, -0.2, 0), Vector3(0.3, -0.1, 0) }));
	EXPECT_FALSE(partly.inside_convex_shape(vol.planes, 6, vol.points, 8));
}

TEST_F(TriangleMeshTest, AreaNormalAveragesOverlappingTriangles) {
	TriangleMesh mesh;
	// Normals (0, 1, 0) and (1, 0, 0) with the clockwise winding.
	mesh.create(corners({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1),
	    Vector3(2, 0, 0), Vector3(2, 0, 1), Vector3(2, 1, 0) }));
	ASSERT_EQ(mesh.get_triangles()[0].normal, Vector3(0, 1, 0));
	ASSERT_EQ(mesh.get_triangles()[1].normal, Vector3(1, 0, 0));

	EXPECT_EQ(mesh.get_area_normal(AABB(Vector3(-1, -1, -1), Vector3(4, 3, 3))), Vector3(0.5, 0.5, 0));
	// Touching the first triangle's box only at its face at x = 1.
	EXPECT_EQ(mesh.get_area_normal(AABB(Vector3(1, -1, -1), Vector3(0.5, 3, 3))), Vector3());
	EXPECT_EQ(mesh.get_area_normal(AABB(Vector3(1.5, -1, -1), Vector3(1, 3, 3))), Vector3(1, 0, 0));
}
