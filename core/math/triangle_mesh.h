#ifndef TRIANGLE_MESH_H
#define TRIANGLE_MESH_H

#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/reference.h"

// An indexed triangle soup with a bounding-volume hierarchy over its
// triangles, for picking and selection queries. Built once by create(),
// then only read: any number of threads may query it at once.
class TriangleMesh : public Reference {
	QNCLASS(TriangleMesh, Reference);

public:
	struct MeshTriangle {
		Vector3 normal;
		int indices[3] = { 0, 0, 0 };
	};

	// A leaf has triangle_index >= 0 and no children (-1).
	struct BVH {
		AABB box;
		Vector3 center;
		int left = -1;
		int right = -1;
		int triangle_index = -1;
	};

	// Queries keep their traversal stack in a fixed array of this many
	// levels; the median split keeps the depth at about log2 of the
	// triangle count, so this bounds the mesh at 2^28 triangles.
	enum {
		MAX_TREE_DEPTH = 32,
		MAX_TRIANGLES = 1 << 28,
	};

private:
	PoolVector<MeshTriangle> triangles;
	PoolVector<Vector3> vertices;
	PoolVector<BVH> nodes;
	int max_depth = 0;
	bool valid = false;

	static int _create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc);
	void _clear();

	template <class T>
	void _traverse(T &p_visitor) const;

public:
	bool is_valid() const { return valid; }

	// Closest hit along the segment or ray; r_point and r_normal (facing
	// against the direction) are written only on a hit.
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const;
	bool intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const;

	// The convex volume is the set of points over none of the planes
	// (normals point out); p_points are its corners. Only triangle edges are
	// tested against it.
	bool intersect_convex_shape(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count) const;
	// Whether the whole mesh, scaled about the origin, lies in the volume.
	bool inside_convex_shape(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count, Vector3 p_scale = Vector3(1, 1, 1)) const;

	// Mean stored normal of the triangles whose boxes overlap p_aabb.
	Vector3 get_area_normal(const AABB &p_aabb) const;

	PoolVector<Face3> get_faces() const;
	void get_indices(PoolVector<int> *r_triangles_indices) const;

	const PoolVector<MeshTriangle> &get_triangles() const { return triangles; }
	const PoolVector<Vector3> &get_vertices() const { return vertices; }
	const PoolVector<BVH> &get_nodes() const { return nodes; }
	int get_max_depth() const { return max_depth; }

	// Three entries per triangle. On bad input the mesh is left empty and
	// not valid.
	void create(const PoolVector<Vector3> &p_faces);

	TriangleMesh() {}
};

#endif // TRIANGLE_MESH_H
