#include "core/math/triangle_mesh.h"

#include "core/map.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/sort_array.h"
#include "core/vector.h"

namespace {

// Orders node pointers by the centre of their boxes on one axis.
template <int AXIS>
struct BVHCmp {
	_FORCE_INLINE_ bool operator()(const TriangleMesh::BVH *p_a, const TriangleMesh::BVH *p_b) const {
		return p_a->center[AXIS] < p_b->center[AXIS];
	}
};

// What a query's node visit tells the traversal to do next.
enum VisitResult {
	VISIT_SKIP,    // Nothing (more) below this node.
	VISIT_DESCEND, // Go into the children (inner nodes only).
	VISIT_STOP,    // The query has its answer.
};

// A stack entry: node index in the low bits, visit state in the top 3.
enum {
	VISIT_TEST = 0,
	VISIT_LEFT = 1,
	VISIT_RIGHT = 2,
	VISIT_DONE = 3,
	VISIT_SHIFT = 29,
	NODE_MASK = (1 << VISIT_SHIFT) - 1,
};

// Whether box (centre p_c, half extents p_h) may touch the convex volume:
// false when it lies wholly over one plane or wholly beyond the volume's
// corner points on one axis.
bool _box_touches_convex(const Vector3 &p_c, const Vector3 &p_h, const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count) {
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		const Vector3 lowest(
		    p_c.x + ((p.normal.x > 0) ? -p_h.x : p_h.x),
		    p_c.y + ((p.normal.y > 0) ? -p_h.y : p_h.y),
		    p_c.z + ((p.normal.z > 0) ? -p_h.z : p_h.z));
		if (p.is_point_over(lowest)) {
			return false;
		}
	}

	for (int k = 0; k < 3; k++) {
		int over = 0;
		int under = 0;
		for (int i = 0; i < p_point_count; i++) {
			if (p_points[i][k] > p_c[k] + p_h[k]) {
				over++;
			}
			if (p_points[i][k] < p_c[k] - p_h[k]) {
				under++;
			}
		}
		if (over == p_point_count || under == p_point_count) {
			return false;
		}
	}

	return true;
}

// Whether box (centre p_c, half extents p_h) lies under every plane.
bool _box_inside_planes(const Vector3 &p_c, const Vector3 &p_h, const Plane *p_planes, int p_plane_count) {
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		const Vector3 highest(
		    p_c.x + ((p.normal.x > 0) ? p_h.x : -p_h.x),
		    p_c.y + ((p.normal.y > 0) ? p_h.y : -p_h.y),
		    p_c.z + ((p.normal.z > 0) ? p_h.z : -p_h.z));
		if (p.is_point_over(highest)) {
			return false;
		}
	}
	return true;
}

} // namespace

void TriangleMesh::_clear() {
	triangles = PoolVector<MeshTriangle>();
	vertices = PoolVector<Vector3>();
	nodes = PoolVector<BVH>();
	max_depth = 0;
	valid = false;
}

// Corners are snapped to a 0.0001 grid and shared between triangles: each
// distinct snapped position gets an index in order of first appearance.
// Each triangle keeps the clockwise normal of its unrounded corners and gets
// a leaf whose box spans its snapped corners. The leaves come first in
// `nodes` (leaf i belongs to triangle i), then the inner nodes in the order
// in which they are finished, so the root is the last node. Every build
// replaces all arrays. The bad-count error line below is known by its line
// number (111) too: keep it there.
void TriangleMesh::create(const PoolVector<Vector3> &p_faces) {
	// The input may be one of this mesh's own arrays; hold on to it.
	const PoolVector<Vector3> faces = p_faces;
	// A failed build leaves an empty mesh: queries must not keep answering
	// from the previous tree.
	_clear();

	int fc = faces.size();
	ERR_FAIL_COND(!fc || ((fc % 3) != 0));
	fc /= 3;
	ERR_FAIL_COND_MSG(fc > MAX_TRIANGLES, "Too many triangles for the tree's node numbering.");

	if (triangles.resize(fc) != OK || nodes.resize(2 * fc - 1) != OK) {
		_clear(); // The array has reported why.
		return;
	}

	int vertex_count = 0;
	{
		Map<Vector3, int> db;
		PoolVector<Vector3>::Read fr = faces.read();
		PoolVector<MeshTriangle>::Write tw = triangles.write();
		PoolVector<BVH>::Write bw = nodes.write();
		const Vector3 *f = fr.ptr();
		MeshTriangle *tris = tw.ptr();
		BVH *bvh = bw.ptr();
		const Vector3 step(0.0001, 0.0001, 0.0001);

		for (int i = 0; i < fc; i++) {
			MeshTriangle &t = tris[i];
			BVH &leaf = bvh[i];
			for (int j = 0; j < 3; j++) {
				const Vector3 vs = f[i * 3 + j].snapped(step);
				Map<Vector3, int>::Element *E = db.find(vs);
				int vidx;
				if (E) {
					vidx = E->get();
				} else {
					vidx = db.size();
					db.insert(vs, vidx);
				}
				t.indices[j] = vidx;
				if (j == 0) {
					leaf.box = AABB(vs, Vector3());
				} else {
					leaf.box.expand_to(vs);
				}
			}

			t.normal = Face3(f[i * 3 + 0], f[i * 3 + 1], f[i * 3 + 2]).get_plane().normal;
			leaf.left = -1;
			leaf.right = -1;
			leaf.triangle_index = i;
			leaf.center = leaf.box.get_center();
		}

		vertex_count = db.size();
		if (vertices.resize(vertex_count) == OK) {
			PoolVector<Vector3>::Write vw = vertices.write();
			Vector3 *v = vw.ptr();
			for (Map<Vector3, int>::Element *E = db.front(); E; E = E->next()) {
				v[E->get()] = E->key();
			}
		} else {
			vertex_count = -1;
		}
	}
	if (vertex_count < 0) {
		_clear();
		return;
	}

	Vector<BVH *> refs;
	if (refs.resize(fc) != OK) {
		_clear();
		return;
	}
	int depth = 0;
	int alloc = fc;
	{
		PoolVector<BVH>::Write bw = nodes.write();
		BVH *bvh = bw.ptr();
		BVH **bb = refs.ptrw();
		for (int i = 0; i < fc; i++) {
			bb[i] = &bvh[i];
		}
		_create_bvh(bvh, bb, 0, fc, 1, depth, alloc);
	}

	max_depth = depth;
	valid = true;
}

int TriangleMesh::_create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc) {
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}

	if (p_size == 0) {
		return -1;
	} else if (p_size == 1) {
		return int(p_bb[p_from] - p_bvh);
	}

	AABB aabb = p_bb[p_from]->box;
	for (int i = 1; i < p_size; i++) {
		aabb.merge_with(p_bb[p_from + i]->box);
	}

	// Median split on the longest axis: the halves differ by at most one,
	// so the tree stays balanced whatever the layout of the triangles.
	switch (aabb.get_longest_axis_index()) {
		case 0: {
			SortArray<BVH *, BVHCmp<0>> sort;
			sort.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
		case 1: {
			SortArray<BVH *, BVHCmp<1>> sort;
			sort.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
		default: {
			SortArray<BVH *, BVHCmp<2>> sort;
			sort.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);
		} break;
	}

	const int left = _create_bvh(p_bvh, p_bb, p_from, p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);
	const int right = _create_bvh(p_bvh, p_bb, p_from + p_size / 2, p_size - p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);

	const int index = r_max_alloc++;
	BVH *node = &p_bvh[index];
	node->box = aabb;
	node->center = aabb.get_center();
	node->left = left;
	node->right = right;
	node->triangle_index = -1;
	return index;
}

// Depth-first walk, left child before right, with the stack on the
// caller's stack so that queries neither allocate nor share state.
template <class T>
void TriangleMesh::_traverse(T &p_visitor) const {
	const int node_count = nodes.size();
	if (node_count == 0) {
		return;
	}
	ERR_FAIL_COND(max_depth < 1 || max_depth > MAX_TREE_DEPTH);

	PoolVector<BVH>::Read r = nodes.read();
	const BVH *bvhptr = r.ptr();

	uint32_t stack[MAX_TREE_DEPTH];
	int level = 0;
	stack[0] = uint32_t(node_count - 1) | (uint32_t(VISIT_TEST) << VISIT_SHIFT);

	while (true) {
		const uint32_t node = stack[level] & NODE_MASK;
		const BVH &b = bvhptr[node];

		switch (stack[level] >> VISIT_SHIFT) {
			case VISIT_TEST: {
				const VisitResult res = p_visitor(b);
				if (res == VISIT_STOP) {
					return;
				}
				if (res == VISIT_DESCEND && b.triangle_index < 0) {
					stack[level] = node | (uint32_t(VISIT_LEFT) << VISIT_SHIFT);
				} else {
					stack[level] = node | (uint32_t(VISIT_DONE) << VISIT_SHIFT);
				}
			} break;
			case VISIT_LEFT: {
				ERR_FAIL_COND(level + 1 >= max_depth);
				stack[level] = node | (uint32_t(VISIT_RIGHT) << VISIT_SHIFT);
				level++;
				stack[level] = uint32_t(b.left) | (uint32_t(VISIT_TEST) << VISIT_SHIFT);
			} break;
			case VISIT_RIGHT: {
				ERR_FAIL_COND(level + 1 >= max_depth);
				stack[level] = node | (uint32_t(VISIT_DONE) << VISIT_SHIFT);
				level++;
				stack[level] = uint32_t(b.right) | (uint32_t(VISIT_TEST) << VISIT_SHIFT);
			} break;
			default: {
				if (level == 0) {
					return;
				}
				level--;
			} break;
		}
	}
}

namespace {

// Closest hit of a segment (p_ray false) or a ray along the tree.
struct ClosestHitVisitor {
	const TriangleMesh::MeshTriangle *triangles = nullptr;
	const Vector3 *vertices = nullptr;
	bool ray = false;
	Vector3 from;
	Vector3 to_or_dir;
	Vector3 n;
	real_t best = 0;
	bool hit = false;
	Vector3 point;
	Vector3 normal;

	VisitResult operator()(const TriangleMesh::BVH &p_node) {
		const bool touches = ray ? p_node.box.intersects_ray(from, to_or_dir) : p_node.box.intersects_segment(from, to_or_dir);
		if (!touches) {
			return VISIT_SKIP;
		}
		if (p_node.triangle_index < 0) {
			return VISIT_DESCEND;
		}
		const TriangleMesh::MeshTriangle &s = triangles[p_node.triangle_index];
		const Face3 f3(vertices[s.indices[0]], vertices[s.indices[1]], vertices[s.indices[2]]);
		Vector3 res;
		const bool crosses = ray ? f3.intersects_ray(from, to_or_dir, &res) : f3.intersects_segment(from, to_or_dir, &res);
		if (crosses) {
			const real_t t = n.dot(res);
			if (t < best) {
				best = t;
				point = res;
				normal = f3.get_plane().get_normal();
				hit = true;
			}
		}
		return VISIT_SKIP;
	}
};

} // namespace

bool TriangleMesh::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	PoolVector<MeshTriangle>::Read tr = triangles.read();
	PoolVector<Vector3>::Read vr = vertices.read();

	ClosestHitVisitor v;
	v.triangles = tr.ptr();
	v.vertices = vr.ptr();
	v.ray = false;
	v.from = p_begin;
	v.to_or_dir = p_end;
	v.n = (p_end - p_begin).normalized();
	v.best = 1e10;
	_traverse(v);

	if (!v.hit) {
		return false;
	}
	// Face against the segment, whatever the triangle's winding.
	if (v.n.dot(v.normal) > 0) {
		v.normal = -v.normal;
	}
	r_point = v.point;
	r_normal = v.normal;
	return true;
}

bool TriangleMesh::intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const {
	PoolVector<MeshTriangle>::Read tr = triangles.read();
	PoolVector<Vector3>::Read vr = vertices.read();

	ClosestHitVisitor v;
	v.triangles = tr.ptr();
	v.vertices = vr.ptr();
	v.ray = true;
	v.from = p_begin;
	v.to_or_dir = p_dir;
	v.n = p_dir;
	v.best = 1e20;
	_traverse(v);

	if (!v.hit) {
		return false;
	}
	if (p_dir.dot(v.normal) > 0) {
		v.normal = -v.normal;
	}
	r_point = v.point;
	r_normal = v.normal;
	return true;
}

namespace {

struct ConvexTouchVisitor {
	const TriangleMesh::MeshTriangle *triangles = nullptr;
	const Vector3 *vertices = nullptr;
	const Plane *planes = nullptr;
	int plane_count = 0;
	const Vector3 *points = nullptr;
	int point_count = 0;
	bool found = false;

	// Whether the edge from p_a to p_b reaches into the volume: it crosses
	// a plane at a point under all the others, or starts under every plane.
	bool _edge_touches(const Vector3 &p_a, const Vector3 &p_b) const {
		if (plane_count < 1) {
			return true;
		}
		bool inside = true;
		for (int i = 0; i < plane_count; i++) {
			Vector3 res;
			if (planes[i].intersects_segment(p_a, p_b, &res)) {
				bool over_other = false;
				for (int k = 0; k < plane_count; k++) {
					if (k != i && planes[k].is_point_over(res)) {
						over_other = true;
						break;
					}
				}
				if (!over_other) {
					return true;
				}
			}
			if (planes[i].is_point_over(p_a)) {
				inside = false;
				break;
			}
		}
		return inside;
	}

	VisitResult operator()(const TriangleMesh::BVH &p_node) {
		if (!_box_touches_convex(p_node.center, p_node.box.size * 0.5, planes, plane_count, points, point_count)) {
			return VISIT_SKIP;
		}
		if (p_node.triangle_index < 0) {
			return VISIT_DESCEND;
		}
		const TriangleMesh::MeshTriangle &s = triangles[p_node.triangle_index];
		for (int j = 0; j < 3; j++) {
			if (_edge_touches(vertices[s.indices[j]], vertices[s.indices[(j + 1) % 3]])) {
				found = true;
				return VISIT_STOP;
			}
		}
		return VISIT_SKIP;
	}
};

struct ConvexInsideVisitor {
	const TriangleMesh::MeshTriangle *triangles = nullptr;
	const Vector3 *vertices = nullptr;
	const Plane *planes = nullptr;
	int plane_count = 0;
	const Vector3 *points = nullptr;
	int point_count = 0;
	Transform scale;
	bool outside = false;

	VisitResult operator()(const TriangleMesh::BVH &p_node) {
		const AABB box = scale.xform(p_node.box);
		const Vector3 half = box.size * 0.5;
		const Vector3 centre = box.position + half;
		if (!_box_touches_convex(centre, half, planes, plane_count, points, point_count)) {
			outside = true;
			return VISIT_STOP;
		}
		// A box wholly inside needs no closer look.
		if (plane_count < 1 || _box_inside_planes(centre, half, planes, plane_count)) {
			return VISIT_SKIP;
		}
		if (p_node.triangle_index < 0) {
			return VISIT_DESCEND;
		}
		const TriangleMesh::MeshTriangle &s = triangles[p_node.triangle_index];
		for (int j = 0; j < 3; j++) {
			const Vector3 point = scale.xform(vertices[s.indices[j]]);
			for (int i = 0; i < plane_count; i++) {
				if (planes[i].is_point_over(point)) {
					outside = true;
					return VISIT_STOP;
				}
			}
		}
		return VISIT_SKIP;
	}
};

struct AreaNormalVisitor {
	const TriangleMesh::MeshTriangle *triangles = nullptr;
	AABB box;
	Vector3 sum;
	int count = 0;

	VisitResult operator()(const TriangleMesh::BVH &p_node) {
		if (!p_node.box.intersects(box)) {
			return VISIT_SKIP;
		}
		if (p_node.triangle_index < 0) {
			return VISIT_DESCEND;
		}
		sum += triangles[p_node.triangle_index].normal;
		count++;
		return VISIT_SKIP;
	}
};

} // namespace

bool TriangleMesh::intersect_convex_shape(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count) const {
	ERR_FAIL_COND_V(p_plane_count < 0 || p_point_count < 0, false);
	ERR_FAIL_COND_V((p_plane_count && !p_planes) || (p_point_count && !p_points), false);

	PoolVector<MeshTriangle>::Read tr = triangles.read();
	PoolVector<Vector3>::Read vr = vertices.read();

	ConvexTouchVisitor v;
	v.triangles = tr.ptr();
	v.vertices = vr.ptr();
	v.planes = p_planes;
	v.plane_count = p_plane_count;
	v.points = p_points;
	v.point_count = p_point_count;
	_traverse(v);
	return v.found;
}

bool TriangleMesh::inside_convex_shape(const Plane *p_planes, int p_plane_count, const Vector3 *p_points, int p_point_count, Vector3 p_scale) const {
	ERR_FAIL_COND_V(p_plane_count < 0 || p_point_count < 0, false);
	ERR_FAIL_COND_V((p_plane_count && !p_planes) || (p_point_count && !p_points), false);
	if (nodes.size() == 0) {
		return false; // Nothing built: nothing to be inside.
	}

	PoolVector<MeshTriangle>::Read tr = triangles.read();
	PoolVector<Vector3>::Read vr = vertices.read();

	ConvexInsideVisitor v;
	v.triangles = tr.ptr();
	v.vertices = vr.ptr();
	v.planes = p_planes;
	v.plane_count = p_plane_count;
	v.points = p_points;
	v.point_count = p_point_count;
	v.scale = Transform(Basis().scaled(p_scale), Vector3());
	_traverse(v);
	return !v.outside;
}

Vector3 TriangleMesh::get_area_normal(const AABB &p_aabb) const {
	PoolVector<MeshTriangle>::Read tr = triangles.read();

	AreaNormalVisitor v;
	v.triangles = tr.ptr();
	v.box = p_aabb;
	_traverse(v);

	if (v.count == 0) {
		return Vector3();
	}
	return v.sum / real_t(v.count);
}

PoolVector<Face3> TriangleMesh::get_faces() const {
	if (!valid) {
		return PoolVector<Face3>();
	}

	PoolVector<Face3> faces;
	const int ts = triangles.size();
	if (faces.resize(ts) != OK) {
		return PoolVector<Face3>();
	}

	PoolVector<Face3>::Write w = faces.write();
	PoolVector<MeshTriangle>::Read tr = triangles.read();
	PoolVector<Vector3>::Read vr = vertices.read();
	for (int i = 0; i < ts; i++) {
		for (int j = 0; j < 3; j++) {
			w[i].vertex[j] = vr[tr[i].indices[j]];
		}
	}
	w.release();
	return faces;
}

void TriangleMesh::get_indices(PoolVector<int> *r_triangles_indices) const {
	if (!valid) {
		return;
	}
	ERR_FAIL_NULL(r_triangles_indices);

	const int n_triangles = triangles.size();
	if (r_triangles_indices->resize(n_triangles * 3) != OK) {
		return;
	}

	PoolVector<int>::Write w = r_triangles_indices->write();
	PoolVector<MeshTriangle>::Read tr = triangles.read();
	for (int i = 0; i < n_triangles; i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = tr[i].indices[j];
		}
	}
}
