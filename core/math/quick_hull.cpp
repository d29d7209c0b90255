#include "core/math/quick_hull.h"

#include "core/list.h"
#include "core/local_vector.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/set.h"

int32_t QuickHull::debug_stop_after = -1;
bool QuickHull::_flag_warnings = true;

namespace {

// An undirected edge, ordered as one 64-bit number with the high end in the
// upper half, so that map iteration order is fixed by the two indices.
struct EdgeKey {
	uint64_t id = 0;

	int low() const { return int(uint32_t(id & 0xFFFFFFFF)); }
	int high() const { return int(uint32_t(id >> 32)); }
	bool operator<(const EdgeKey &p_other) const { return id < p_other.id; }

	EdgeKey() {}
	EdgeKey(int p_a, int p_b) {
		const int lo = MIN(p_a, p_b);
		const int hi = MAX(p_a, p_b);
		id = uint64_t(uint32_t(lo)) | (uint64_t(uint32_t(hi)) << 32);
	}
};

// The two faces along an edge: the one that walks it from its low end to
// its high end is "forward".
template <class E>
struct FaceLink {
	E *forward_face = nullptr;
	E *backward_face = nullptr;
};

struct HullFace {
	Plane plane;
	int corners[3] = { 0, 0, 0 };
	Vector<int> points_above;
	bool lit = false; // Working mark of one growing step.

	// Sorting by this puts the face with the most points at the back.
	bool operator<(const HullFace &p_other) const {
		return points_above.size() < p_other.points_above.size();
	}
};

typedef List<HullFace>::Element HullFaceE;

// The same for the merge, with faces as positions in the final list.
struct TriLink {
	int forward_face = -1;
	int backward_face = -1;
};

template <class E>
void _link_edge(Map<EdgeKey, FaceLink<E>> &r_edges, int p_from, int p_to, E *p_face) {
	const EdgeKey key(p_from, p_to);
	FaceLink<E> &link = r_edges[key];
	if (p_from == key.low()) {
		link.forward_face = p_face;
	} else {
		link.backward_face = p_face;
	}
}

// Takes a face off the edges of its sides; an edge with no face left goes.
void _unlink_face(Map<EdgeKey, FaceLink<HullFaceE>> &r_edges, HullFaceE *p_face) {
	for (int i = 0; i < 3; i++) {
		const EdgeKey key(p_face->get().corners[i], p_face->get().corners[(i + 1) % 3]);
		Map<EdgeKey, FaceLink<HullFaceE>>::Element *E = r_edges.find(key);
		if (!E) {
			continue;
		}
		if (E->get().forward_face == p_face) {
			E->get().forward_face = nullptr;
		}
		if (E->get().backward_face == p_face) {
			E->get().backward_face = nullptr;
		}
		if (!E->get().forward_face && !E->get().backward_face) {
			r_edges.erase(key);
		}
	}
}

void _link_face(Map<EdgeKey, FaceLink<HullFaceE>> &r_edges, HullFaceE *p_face) {
	for (int i = 0; i < 3; i++) {
		_link_edge(r_edges, p_face->get().corners[i], p_face->get().corners[(i + 1) % 3], p_face);
	}
}

void _link_tri(Map<EdgeKey, TriLink> &r_edges, int p_from, int p_to, int p_tri) {
	const EdgeKey key(p_from, p_to);
	TriLink &link = r_edges[key];
	if (p_from == key.low()) {
		link.forward_face = p_tri;
	} else {
		link.backward_face = p_tri;
	}
}

bool _is_finite(const Vector3 &p_v) {
	return std::isfinite(p_v.x) && std::isfinite(p_v.y) && std::isfinite(p_v.z);
}

// A face plane that float arithmetic could not represent: products that
// overflowed (points very far apart) or underflowed to a zero normal.
bool _is_broken(const Plane &p_plane) {
	return !_is_finite(p_plane.normal) || !std::isfinite(p_plane.d) || p_plane.normal == Vector3();
}

const char *_out_of_range_message = "QuickHull: the coordinates are out of the range in which the hull can be computed in single precision.";

// The three-point plane through (a, b, c), turned so that the centre of the
// starting tetrahedron is not above it; turning it swaps the first two
// corners to keep the corner order consistent with the plane.
void _make_face(HullFace &r_face, const Vector3 *p_pts, int p_a, int p_b, int p_c, const Vector3 &p_centre) {
	r_face.plane = Plane(p_pts[p_a], p_pts[p_b], p_pts[p_c]);
	if (r_face.plane.is_point_over(p_centre)) {
		r_face.plane = -r_face.plane;
		SWAP(p_a, p_b);
	}
	r_face.corners[0] = p_a;
	r_face.corners[1] = p_b;
	r_face.corners[2] = p_c;
}

} // namespace

Error QuickHull::build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh, real_t p_over_tolerance) {
	const int point_count = p_points.size();
	const Vector3 *pts = p_points.ptr();

	// Non-finite coordinates would give NaN planes and a meaningless mesh.
	for (int i = 0; i < point_count; i++) {
		if (!_is_finite(pts[i])) {
			if (_flag_warnings) {
				ERR_PRINT("QuickHull: a point has a non-finite coordinate; no hull is built.");
			}
			return ERR_INVALID_PARAMETER;
		}
	}

	AABB aabb;
	aabb.create_from_points(p_points);
	if (aabb.size == Vector3()) {
		return ERR_CANT_CREATE;
	}

	// Squared lengths overflow a float from about 1.8e19 on.
	real_t largest = 0;
	for (int k = 0; k < 3; k++) {
		largest = MAX(largest, MAX(Math::abs(aabb.position[k]), Math::abs(aabb.position[k] + aabb.size[k])));
	}
	if (!(largest <= (real_t)1e18)) {
		if (_flag_warnings) {
			ERR_PRINT(_out_of_range_message);
		}
		return ERR_INVALID_PARAMETER;
	}
	// Rounding noise of a point's distance to a face plane: a few float
	// steps of the largest coordinate, with a wide margin.
	const real_t noise = largest * (real_t)1e-6;

	// Duplicates (after snapping to a fine grid) take part in nothing.
	Vector<bool> valid_points;
	valid_points.resize(point_count);
	bool *valid = valid_points.ptrw();
	{
		Set<Vector3> seen;
		const Vector3 step(0.0001, 0.0001, 0.0001);
		for (int i = 0; i < point_count; i++) {
			const Vector3 sp = pts[i].snapped(step);
			if (seen.has(sp)) {
				valid[i] = false;
			} else {
				valid[i] = true;
				seen.insert(sp);
			}
		}
	}

	// Starting tetrahedron. Every search starts at index 0 (always valid)
	// and only a strictly better point replaces the current one.
	int simplex[4] = { 0, 0, 0, 0 };
	{
		const int axis = aabb.get_longest_axis_index();
		real_t min_c = pts[0][axis];
		real_t max_c = pts[0][axis];
		for (int i = 1; i < point_count; i++) {
			if (!valid[i]) {
				continue;
			}
			const real_t c = pts[i][axis];
			if (c < min_c) {
				min_c = c;
				simplex[0] = i;
			}
			if (c > max_c) {
				max_c = c;
				simplex[1] = i;
			}
		}
	}
	{
		const Vector3 s0 = pts[simplex[0]];
		const Vector3 rel = s0 - pts[simplex[1]];
		real_t max_d = 0;
		for (int i = 0; i < point_count; i++) {
			if (!valid[i]) {
				continue;
			}
			Vector3 n = rel.cross(s0 - pts[i]).cross(rel);
			if (!std::isfinite(n.length_squared())) {
				// This product of three coordinate spans overflows already
				// for spans of about 1e6; the same direction from unit
				// vectors does not.
				n = rel.normalized().cross((s0 - pts[i]).normalized()).normalized().cross(rel.normalized());
			}
			n.normalize();
			if (!_is_finite(n)) {
				if (_flag_warnings) {
					ERR_PRINT(_out_of_range_message);
				}
				return ERR_INVALID_PARAMETER;
			}
			const real_t d = Math::abs(n.dot(s0) - n.dot(pts[i]));
			if (i == 0 || d > max_d) {
				max_d = d;
				simplex[2] = i;
			}
		}
	}
	real_t plane_distance = 0;
	{
		const Vector3 s0 = pts[simplex[0]];
		Vector3 n = (s0 - pts[simplex[2]]).cross(s0 - pts[simplex[1]]);
		if (!std::isfinite(n.length_squared())) {
			n = (s0 - pts[simplex[2]]).normalized().cross((s0 - pts[simplex[1]]).normalized());
		}
		n.normalize();
		if (!_is_finite(n)) {
			if (_flag_warnings) {
				ERR_PRINT(_out_of_range_message);
			}
			return ERR_INVALID_PARAMETER;
		}
		for (int i = 0; i < point_count; i++) {
			if (!valid[i]) {
				continue;
			}
			const real_t d = Math::abs(n.dot(pts[i]) - n.dot(s0));
			if (i == 0 || d > plane_distance) {
				plane_distance = d;
				simplex[3] = i;
			}
		}
	}

	const real_t tolerance = p_over_tolerance * (aabb.size.x + aabb.size.y + aabb.size.z);

	// The fourth corner is the point farthest from the plane of the first
	// three, so when it is within the tolerance every point is: the set is
	// flat (or a line) and has no hull with volume. Building on would give
	// faces with zero normals and report them as a hull.
	// Written as "not greater" so that a NaN distance counts as flat too.
	if (!(plane_distance > MAX(tolerance, (real_t)0))) {
		if (_flag_warnings) {
			ERR_PRINT("QuickHull: the points lie on one plane or line (within the tolerance); no hull with volume can be built.");
		}
		return ERR_CANT_CREATE;
	}

	const Vector3 centre = (pts[simplex[0]] + pts[simplex[1]] + pts[simplex[2]] + pts[simplex[3]]) * 0.25;

	List<HullFace> faces;
	{
		static const int face_order[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
		for (int i = 0; i < 4; i++) {
			HullFace f;
			_make_face(f, pts, simplex[face_order[i][0]], simplex[face_order[i][1]], simplex[face_order[i][2]], centre);
			if (_is_broken(f.plane)) {
				if (_flag_warnings) {
					ERR_PRINT(_out_of_range_message);
				}
				return ERR_INVALID_PARAMETER;
			}
			faces.push_back(f);
		}
	}

	for (int i = 0; i < point_count; i++) {
		if (!valid[i] || i == simplex[0] || i == simplex[1] || i == simplex[2] || i == simplex[3]) {
			continue;
		}
		for (HullFaceE *E = faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(pts[i]) > tolerance) {
				E->get().points_above.push_back(i);
				break;
			}
		}
	}

	faces.sort();

	// The faces along every edge of the hull, kept up to date while it grows.
	Map<EdgeKey, FaceLink<HullFaceE>> all_edges;
	for (HullFaceE *E = faces.front(); E; E = E->next()) {
		_link_face(all_edges, E);
	}

	// Growing: the back face holds the most points and is grown next.
	int32_t steps_left = debug_stop_after;
	while (steps_left != 0 && faces.back() && faces.back()->get().points_above.size()) {
		steps_left--;

		const HullFace &f = faces.back()->get();
		int next = -1;
		{
			real_t max_d = 0;
			for (int i = 0; i < f.points_above.size(); i++) {
				const real_t d = f.plane.distance_to(pts[f.points_above[i]]);
				if (d > max_d) {
					max_d = d;
					next = f.points_above[i];
				}
			}
		}
		ERR_FAIL_COND_V(next == -1, ERR_BUG);

		const Vector3 v = pts[next];

		// Lit faces: the faces the point is above, and those whose plane it
		// lies in (within rounding noise), as far as they are reached from
		// the grown face across such neighbours. A face elsewhere that only
		// rounding puts the point above (1e-7 over a plane it lies in) is not
		// part of the region the point sees; and a neighbour in whose plane
		// the point lies must be replaced too, or the new face over their
		// shared edge folds back over it. Either way the cone of new faces
		// would overlap the hull and corrupt it.
		{
			LocalVector<HullFaceE *> stack;
			faces.back()->get().lit = true;
			stack.push_back(faces.back());
			while (stack.size()) {
				HullFaceE *E = stack[stack.size() - 1];
				stack.resize(stack.size() - 1);
				for (int i = 0; i < 3; i++) {
					const FaceLink<HullFaceE> &link = all_edges[EdgeKey(E->get().corners[i], E->get().corners[(i + 1) % 3])];
					HullFaceE *N = link.forward_face == E ? link.backward_face : link.forward_face;
					if (N && !N->get().lit && N->get().plane.distance_to(v) > -noise) {
						N->get().lit = true;
						stack.push_back(N);
					}
				}
			}
		}

		List<HullFaceE *> lit_faces;
		Map<EdgeKey, FaceLink<HullFaceE>> lit_edges;
		while (true) {
			lit_faces.clear();
			lit_edges.clear();
			for (HullFaceE *E = faces.front(); E; E = E->next()) {
				if (E->get().lit) {
					lit_faces.push_back(E);
					for (int i = 0; i < 3; i++) {
						_link_edge(lit_edges, E->get().corners[i], E->get().corners[(i + 1) % 3], E);
					}
				}
			}

			// A new face over a horizon edge is sound only when the point is
			// clearly off the edge's line. Within the tolerance of the line,
			// the point lies (within the tolerance) in the plane of the unlit
			// neighbour too, and the face would be a sliver whose plane points
			// anywhere; and whenever its plane, oriented away from the centre,
			// runs the edge the other way than the lit face did, the face
			// folds back over the neighbour. Either way, light the neighbour
			// too and look again.
			bool relit = false;
			for (Map<EdgeKey, FaceLink<HullFaceE>>::Element *E = lit_edges.front(); E; E = E->next()) {
				const FaceLink<HullFaceE> &link = E->get();
				if (link.forward_face && link.backward_face) {
					continue;
				}
				const Vector3 &a = pts[E->key().low()];
				const Vector3 &b = pts[E->key().high()];
				const Vector3 along = b - a;
				const real_t off_line = (v - a).cross(along).length() / along.length();
				const bool away = !Plane(v, a, b).is_point_over(centre);
				if (off_line > MAX(noise, tolerance) && away == bool(link.forward_face)) {
					continue;
				}
				const FaceLink<HullFaceE> &all = all_edges[E->key()];
				HullFaceE *N = link.forward_face ? all.backward_face : all.forward_face;
				if (N && !N->get().lit) {
					N->get().lit = true;
					relit = true;
				}
			}
			if (!relit) {
				break;
			}
		}

		// The horizon is the set of edges with only one lit face.
		List<HullFaceE *> new_faces;
		for (Map<EdgeKey, FaceLink<HullFaceE>>::Element *E = lit_edges.front(); E; E = E->next()) {
			const FaceLink<HullFaceE> &link = E->get();
			if (link.forward_face && link.backward_face) {
				continue;
			}
			const int low = E->key().low();
			const int high = E->key().high();
			HullFace nf;
			nf.plane = Plane(v, pts[low], pts[high]);
			if (_is_broken(nf.plane)) {
				if (_flag_warnings) {
					ERR_PRINT(_out_of_range_message);
				}
				return ERR_INVALID_PARAMETER;
			}
			if (nf.plane.is_point_over(centre)) {
				nf.plane = -nf.plane;
				nf.corners[0] = low;
				nf.corners[1] = next;
			} else {
				nf.corners[0] = next;
				nf.corners[1] = low;
			}
			nf.corners[2] = high;
			new_faces.push_back(faces.push_back(nf));
		}

		// A point outside a convex hull never sees all of it; rounding at the
		// scale of the coordinates can make it look so.
		if (new_faces.size() < 3) {
			if (_flag_warnings) {
				ERR_PRINT(_out_of_range_message);
			}
			return ERR_INVALID_PARAMETER;
		}

		for (List<HullFaceE *>::Element *L = lit_faces.front(); L; L = L->next()) {
			const Vector<int> &above = L->get()->get().points_above;
			for (int i = 0; i < above.size(); i++) {
				const int p = above[i];
				if (p == next) {
					continue;
				}
				for (List<HullFaceE *>::Element *N = new_faces.front(); N; N = N->next()) {
					HullFace &nf = N->get()->get();
					if (nf.plane.distance_to(pts[p]) > tolerance) {
						nf.points_above.push_back(p);
						break;
					}
				}
			}
		}

		while (lit_faces.front()) {
			_unlink_face(all_edges, lit_faces.front()->get());
			faces.erase(lit_faces.front()->get());
			lit_faces.pop_front();
		}
		for (List<HullFaceE *>::Element *N = new_faces.front(); N; N = N->next()) {
			_link_face(all_edges, N->get());
		}

		for (List<HullFaceE *>::Element *N = new_faces.front(); N; N = N->next()) {
			if (N->get()->get().points_above.size() == 0) {
				faces.move_to_front(N->get());
			}
		}
	}

	// Merging of coplanar neighbours into polygons. Each face, in list
	// order, that no earlier face has taken seeds a group; the group grows
	// across edges to neighbours whose plane is approximately the seed's.
	// The merged polygon is the group's outline, walked from the seed's
	// first corner that lies on it, and the group's inner edges are
	// dropped. (Splicing neighbours into the seed one by one instead goes
	// wrong as soon as a neighbour shares two edges with the growing
	// polygon: it leaves spikes and edges inside faces.)
	LocalVector<const HullFace *> tris;
	for (HullFaceE *E = faces.front(); E; E = E->next()) {
		tris.push_back(&E->get());
	}
	const int tri_count = int(tris.size());

	Map<EdgeKey, TriLink> edge_faces;
	for (int t = 0; t < tri_count; t++) {
		for (int i = 0; i < 3; i++) {
			_link_tri(edge_faces, tris[t]->corners[i], tris[t]->corners[(i + 1) % 3], t);
		}
	}

	bool warn_same_face = false;
	bool warn_no_neighbour = false;

	// The face across edge i of triangle t, or -1.
	auto neighbour = [&](int p_t, int p_i) -> int {
		const TriLink &link = edge_faces[EdgeKey(tris[p_t]->corners[p_i], tris[p_t]->corners[(p_i + 1) % 3])];
		const int other = link.forward_face == p_t ? link.backward_face : link.forward_face;
		if (other == p_t) {
			warn_same_face = true;
			return -1;
		}
		if (other == -1) {
			warn_no_neighbour = true;
		}
		return other;
	};

	LocalVector<int> group; // Seed of each triangle's group.
	group.resize(tri_count);
	for (int t = 0; t < tri_count; t++) {
		group[t] = -1;
	}
	LocalVector<bool> merged; // Whether the seed's group became one polygon.
	merged.resize(tri_count);

	Vector<Geometry::MeshData::Face> out_faces;
	LocalVector<int> members;
	for (int seed = 0; seed < tri_count; seed++) {
		merged[seed] = false;
		if (group[seed] != -1) {
			continue;
		}
		group[seed] = seed;
		members.clear();
		members.push_back(seed);
		for (uint32_t m = 0; m < members.size(); m++) {
			for (int i = 0; i < 3; i++) {
				const int n = neighbour(members[m], i);
				if (n != -1 && group[n] == -1 && tris[n]->plane.is_equal_approx(tris[seed]->plane)) {
					group[n] = seed;
					members.push_back(n);
				}
			}
		}

		Geometry::MeshData::Face face;
		face.plane = tris[seed]->plane;
		if (members.size() > 1) {
			// Outline: the sides whose far face is outside the group. A
			// disk-shaped group has one outgoing side at each outline corner
			// and a single loop through all of them.
			Map<int, int> next_corner;
			int side_count = 0;
			bool simple = true;
			for (uint32_t m = 0; m < members.size() && simple; m++) {
				for (int i = 0; i < 3; i++) {
					const int n = neighbour(members[m], i);
					if (n != -1 && group[n] == seed) {
						continue;
					}
					const int from = tris[members[m]]->corners[i];
					if (next_corner.has(from)) {
						simple = false;
						break;
					}
					next_corner[from] = tris[members[m]]->corners[(i + 1) % 3];
					side_count++;
				}
			}
			int start = -1;
			for (int i = 0; i < 3 && simple; i++) {
				if (next_corner.has(tris[seed]->corners[i])) {
					start = tris[seed]->corners[i];
					break;
				}
			}
			if (simple && start != -1) {
				int c = start;
				do {
					face.indices.push_back(c);
					Map<int, int>::Element *N = next_corner.find(c);
					c = N ? N->get() : -1;
				} while (c != start && c != -1 && face.indices.size() <= side_count);
				simple = c == start && face.indices.size() == side_count && side_count >= 3;
			} else {
				simple = false;
			}
			if (simple) {
				merged[seed] = true;
				out_faces.push_back(face);
				continue;
			}
			// Not a disk (a pinched or holed outline): the seed stays a
			// triangle, and the others are free to form smaller groups.
			for (uint32_t m = 1; m < members.size(); m++) {
				group[members[m]] = -1;
			}
			face.indices.clear();
		}
		for (int i = 0; i < 3; i++) {
			face.indices.push_back(tris[seed]->corners[i]);
		}
		out_faces.push_back(face);
	}

	// Triangles that an earlier seed took were skipped above; faces are in
	// the order of their seeds. Edges inside a merged polygon go.
	Vector<Geometry::MeshData::Edge> out_edges;
	for (Map<EdgeKey, TriLink>::Element *G = edge_faces.front(); G; G = G->next()) {
		const int f = G->get().forward_face;
		const int b = G->get().backward_face;
		if (f != -1 && b != -1 && group[f] == group[b] && merged[group[f]]) {
			continue;
		}
		Geometry::MeshData::Edge e;
		e.a = G->key().low();
		e.b = G->key().high();
		out_edges.push_back(e);
	}

	if (_flag_warnings) {
		if (warn_same_face) {
			WARN_PRINT("QuickHull : O == E");
		}
		if (warn_no_neighbour) {
			WARN_PRINT("QuickHull : O == nullptr");
		}
	}

	r_mesh.faces = out_faces;
	r_mesh.edges = out_edges;

	// Dense vertex numbering in order of first use.
	Vector<int> used;
	auto remap = [&used](int &r_index) {
		int pos = used.find(r_index);
		if (pos == -1) {
			pos = used.size();
			used.push_back(r_index);
		}
		r_index = pos;
	};
	for (int i = 0; i < r_mesh.faces.size(); i++) {
		Vector<int> &indices = r_mesh.faces.write[i].indices;
		int *w = indices.ptrw();
		for (int j = 0; j < indices.size(); j++) {
			remap(w[j]);
		}
	}
	for (int i = 0; i < r_mesh.edges.size(); i++) {
		remap(r_mesh.edges.write[i].a);
		remap(r_mesh.edges.write[i].b);
	}

	r_mesh.vertices.resize(used.size());
	for (int i = 0; i < used.size(); i++) {
		r_mesh.vertices.write[i] = pts[used[i]];
	}

	return OK;
}
