#ifndef CONVEX_HULL_H
#define CONVEX_HULL_H

#include "core/error_list.h"
#include "core/local_vector.h"
#include "core/math/geometry.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/vector.h"

// The exact convex hull of a 3D point set. The points are quantised to an
// integer grid and every decision after that is made with exact integer
// arithmetic, so the result is a consistent closed polyhedron whatever the
// input: coplanar neighbours form one face, and points that do not stick out
// of the hull are not vertices.
class ConvexHullComputer {
public:
	// A directed edge. Edges come in pairs at indices 2k and 2k + 1, each the
	// reverse of the other. The offsets are relative to the record itself, so
	// the helpers below only work on records inside the `edges` array.
	class Edge {
	public:
		int32_t next_offset = 0; // To the next edge leaving the same source vertex.
		int32_t reverse_offset = 0;
		int32_t target_index = 0;

		int32_t get_source_vertex() const { return (this + reverse_offset)->target_index; }
		int32_t get_target_vertex() const { return target_index; }
		const Edge *get_next_edge_of_vertex() const { return this + next_offset; }
		// The next edge along the face to the left of this edge.
		const Edge *get_next_edge_of_face() const { return (this + reverse_offset)->get_next_edge_of_vertex(); }
		const Edge *get_reverse_edge() const { return this + reverse_offset; }
	};

	// Corner positions of the hull, in input space.
	Vector<Vector3> vertices;
	LocalVector<Edge> edges;
	// One edge index per face; the face is the loop reached from it through
	// get_next_edge_of_face().
	LocalVector<int32_t> faces;

	// Builds the hull of p_count points. With p_shrink > 0 every face is moved
	// inward by that distance (at most p_shrink_clamp times the smallest
	// distance from the hull's centre to a face, when p_shrink_clamp > 0).
	// Returns the distance shrunk (0 when not shrinking), or a negative value
	// when shrinking failed, in which case the arrays are empty.
	real_t compute(const Vector3 *p_coords, int32_t p_count, real_t p_shrink, real_t p_shrink_clamp);

	// The hull as mesh data: faces (indices clockwise seen from outside, plane
	// normals pointing out), every undirected edge once with a < b, and the
	// vertices. r_mesh is emptied first.
	static Error convex_hull(const Vector3 *p_points, int32_t p_point_count, Geometry::MeshData &r_mesh);
	static Error convex_hull(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh);
	static Error convex_hull(const PoolVector<Vector3> &p_points, Geometry::MeshData &r_mesh);
};

#endif // CONVEX_HULL_H
