#include "core/math/quick_hull.h"

#include "core/list.h"
#include "core/local_vector.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/set.h"

#include <cmath>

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

// Why a phase refused the input. build() prints the matching error line, so
// that every line names the entry point.
enum Refusal {
	REFUSED_NONE,
	REFUSED_NON_FINITE,
	REFUSED_EMPTY_BOX, // No points, or copies of one: refused silently.
	REFUSED_OUT_OF_RANGE,
	REFUSED_FLAT,
};

// The working state of one build while the hull grows: the points, which of
// them take part, the starting tetrahedron and the faces with the edges
// between them.
class HullBuilder {
	const Vector<Vector3> &points;
	const Vector3 *pts;
	const int point_count;
	Vector<bool> valid_points;
	bool *valid = nullptr;
	// Rounding noise of a point's distance to a face plane.
	real_t noise = 0;
	real_t tolerance = 0;
	int simplex[4] = { 0, 0, 0, 0 };
	Vector3 centre;
	// The faces along every edge of the hull, kept up to date while it grows.
	Map<EdgeKey, FaceLink<HullFaceE>> all_edges;

	Refusal _check_input(AABB &r_aabb);
	void _mark_duplicates();
	Refusal _find_simplex(const AABB &p_aabb, real_t &r_plane_distance);
	Refusal _make_start_faces();
	void _assign_start_points();

	void _light_reachable_faces(const Vector3 &p_v);
	void _collect_lit_faces(const Vector3 &p_v, List<HullFaceE *> &r_lit_faces, Map<EdgeKey, FaceLink<HullFaceE>> &r_lit_edges);
	Refusal _make_cone(int p_next, const Map<EdgeKey, FaceLink<HullFaceE>> &p_lit_edges, List<HullFaceE *> &r_new_faces);
	void _hand_over_points(int p_next, const List<HullFaceE *> &p_lit_faces, const List<HullFaceE *> &p_new_faces);
	void _replace_lit_faces(List<HullFaceE *> &p_lit_faces, const List<HullFaceE *> &p_new_faces);

public:
	// The back face holds the most points and is grown next.
	List<HullFace> faces;

	explicit HullBuilder(const Vector<Vector3> &p_points)
	    : points(p_points), pts(p_points.ptr()), point_count(p_points.size()) {}

	Refusal start(real_t p_over_tolerance);
	bool can_grow() const { return faces.back() && faces.back()->get().points_above.size(); }
	int farthest_point() const;
	Refusal grow(int p_next);
};

Refusal HullBuilder::_check_input(AABB &r_aabb) {
	// Non-finite coordinates would give NaN planes and a meaningless mesh.
	for (int i = 0; i < point_count; i++) {
		if (!_is_finite(pts[i])) {
			return REFUSED_NON_FINITE;
		}
	}

	r_aabb.create_from_points(points);
	if (r_aabb.size == Vector3()) {
		return REFUSED_EMPTY_BOX;
	}

	// Squared lengths overflow a float from about 1.8e19 on.
	real_t largest = 0;
	for (int k = 0; k < 3; k++) {
		largest = MAX(largest, MAX(Math::abs(r_aabb.position[k]), Math::abs(r_aabb.position[k] + r_aabb.size[k])));
	}
	if (!(largest <= (real_t)1e18)) {
		return REFUSED_OUT_OF_RANGE;
	}
	// A few float steps of the largest coordinate, with a wide margin.
	noise = largest * (real_t)1e-6;
	return REFUSED_NONE;
}

// Duplicates (after snapping to a fine grid) take part in nothing.
void HullBuilder::_mark_duplicates() {
	valid_points.resize(point_count);
	valid = valid_points.ptrw();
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

// Starting tetrahedron. Every search starts at index 0 (always valid) and
// only a strictly better point replaces the current one. The distance of the
// fourth corner from the plane of the first three goes to r_plane_distance.
Refusal HullBuilder::_find_simplex(const AABB &p_aabb, real_t &r_plane_distance) {
	{
		const int axis = p_aabb.get_longest_axis_index();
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
				return REFUSED_OUT_OF_RANGE;
			}
			const real_t d = Math::abs(n.dot(s0) - n.dot(pts[i]));
			if (i == 0 || d > max_d) {
				max_d = d;
				simplex[2] = i;
			}
		}
	}
	r_plane_distance = 0;
	const Vector3 s0 = pts[simplex[0]];
	Vector3 n = (s0 - pts[simplex[2]]).cross(s0 - pts[simplex[1]]);
	if (!std::isfinite(n.length_squared())) {
		n = (s0 - pts[simplex[2]]).normalized().cross((s0 - pts[simplex[1]]).normalized());
	}
	n.normalize();
	if (!_is_finite(n)) {
		return REFUSED_OUT_OF_RANGE;
	}
	for (int i = 0; i < point_count; i++) {
		if (!valid[i]) {
			continue;
		}
		const real_t d = Math::abs(n.dot(pts[i]) - n.dot(s0));
		if (i == 0 || d > r_plane_distance) {
			r_plane_distance = d;
			simplex[3] = i;
		}
	}
	return REFUSED_NONE;
}

Refusal HullBuilder::_make_start_faces() {
	static const int face_order[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
	for (int i = 0; i < 4; i++) {
		HullFace f;
		_make_face(f, pts, simplex[face_order[i][0]], simplex[face_order[i][1]], simplex[face_order[i][2]], centre);
		if (_is_broken(f.plane)) {
			return REFUSED_OUT_OF_RANGE;
		}
		faces.push_back(f);
	}
	return REFUSED_NONE;
}

// Each other point goes to the first starting face it is above; then the
// faces are ordered for growing and their edges linked.
void HullBuilder::_assign_start_points() {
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

	for (HullFaceE *E = faces.front(); E; E = E->next()) {
		_link_face(all_edges, E);
	}
}

Refusal HullBuilder::start(real_t p_over_tolerance) {
	AABB aabb;
	Refusal refusal = _check_input(aabb);
	if (refusal != REFUSED_NONE) {
		return refusal;
	}
	_mark_duplicates();
	real_t plane_distance = 0;
	refusal = _find_simplex(aabb, plane_distance);
	if (refusal != REFUSED_NONE) {
		return refusal;
	}

	tolerance = p_over_tolerance * (aabb.size.x + aabb.size.y + aabb.size.z);

	// The fourth corner is the point farthest from the plane of the first
	// three, so when it is within the tolerance every point is: the set is
	// flat (or a line) and has no hull with volume. Building on would give
	// faces with zero normals and report them as a hull.
	// Written as "not greater" so that a NaN distance counts as flat too.
	if (!(plane_distance > MAX(tolerance, (real_t)0))) {
		return REFUSED_FLAT;
	}

	centre = (pts[simplex[0]] + pts[simplex[1]] + pts[simplex[2]] + pts[simplex[3]]) * 0.25;

	refusal = _make_start_faces();
	if (refusal != REFUSED_NONE) {
		return refusal;
	}
	_assign_start_points();
	return REFUSED_NONE;
}

// The point of the back face farthest above it, or -1 when none is above.
int HullBuilder::farthest_point() const {
	const HullFace &f = faces.back()->get();
	int next = -1;
	real_t max_d = 0;
	for (int i = 0; i < f.points_above.size(); i++) {
		const real_t d = f.plane.distance_to(pts[f.points_above[i]]);
		if (d > max_d) {
			max_d = d;
			next = f.points_above[i];
		}
	}
	return next;
}

// Lit faces: the faces the point is above, and those whose plane it lies in
// (within rounding noise), as far as they are reached from the grown face
// across such neighbours. A face elsewhere that only rounding puts the point
// above (1e-7 over a plane it lies in) is not part of the region the point
// sees; and a neighbour in whose plane the point lies must be replaced too,
// or the new face over their shared edge folds back over it. Either way the
// cone of new faces would overlap the hull and corrupt it.
void HullBuilder::_light_reachable_faces(const Vector3 &p_v) {
	LocalVector<HullFaceE *> stack;
	faces.back()->get().lit = true;
	stack.push_back(faces.back());
	while (stack.size()) {
		HullFaceE *E = stack[stack.size() - 1];
		stack.resize(stack.size() - 1);
		for (int i = 0; i < 3; i++) {
			const FaceLink<HullFaceE> &link = all_edges[EdgeKey(E->get().corners[i], E->get().corners[(i + 1) % 3])];
			HullFaceE *N = link.forward_face == E ? link.backward_face : link.forward_face;
			if (N && !N->get().lit && N->get().plane.distance_to(p_v) > -noise) {
				N->get().lit = true;
				stack.push_back(N);
			}
		}
	}
}

// Lists the lit faces and their edges. A new face over a horizon edge is
// sound only when the point is clearly off the edge's line. Within the
// tolerance of the line, the point lies (within the tolerance) in the plane
// of the unlit neighbour too, and the face would be a sliver whose plane
// points anywhere; and whenever its plane, oriented away from the centre,
// runs the edge the other way than the lit face did, the face folds back
// over the neighbour. Either way, the neighbour is lit too and the lists are
// made again.
void HullBuilder::_collect_lit_faces(const Vector3 &p_v, List<HullFaceE *> &r_lit_faces, Map<EdgeKey, FaceLink<HullFaceE>> &r_lit_edges) {
	while (true) {
		r_lit_faces.clear();
		r_lit_edges.clear();
		for (HullFaceE *E = faces.front(); E; E = E->next()) {
			if (E->get().lit) {
				r_lit_faces.push_back(E);
				for (int i = 0; i < 3; i++) {
					_link_edge(r_lit_edges, E->get().corners[i], E->get().corners[(i + 1) % 3], E);
				}
			}
		}

		bool relit = false;
		for (Map<EdgeKey, FaceLink<HullFaceE>>::Element *E = r_lit_edges.front(); E; E = E->next()) {
			const FaceLink<HullFaceE> &link = E->get();
			if (link.forward_face && link.backward_face) {
				continue;
			}
			const Vector3 &a = pts[E->key().low()];
			const Vector3 &b = pts[E->key().high()];
			const Vector3 along = b - a;
			const real_t off_line = (p_v - a).cross(along).length() / along.length();
			const bool away = !Plane(p_v, a, b).is_point_over(centre);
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
			return;
		}
	}
}

// The cone of new faces from the point to the horizon, the set of edges
// with only one lit face.
Refusal HullBuilder::_make_cone(int p_next, const Map<EdgeKey, FaceLink<HullFaceE>> &p_lit_edges, List<HullFaceE *> &r_new_faces) {
	const Vector3 v = pts[p_next];
	for (const Map<EdgeKey, FaceLink<HullFaceE>>::Element *E = p_lit_edges.front(); E; E = E->next()) {
		const FaceLink<HullFaceE> &link = E->get();
		if (link.forward_face && link.backward_face) {
			continue;
		}
		const int low = E->key().low();
		const int high = E->key().high();
		HullFace nf;
		nf.plane = Plane(v, pts[low], pts[high]);
		if (_is_broken(nf.plane)) {
			return REFUSED_OUT_OF_RANGE;
		}
		if (nf.plane.is_point_over(centre)) {
			nf.plane = -nf.plane;
			nf.corners[0] = low;
			nf.corners[1] = p_next;
		} else {
			nf.corners[0] = p_next;
			nf.corners[1] = low;
		}
		nf.corners[2] = high;
		r_new_faces.push_back(faces.push_back(nf));
	}

	// A point outside a convex hull never sees all of it; rounding at the
	// scale of the coordinates can make it look so.
	if (r_new_faces.size() < 3) {
		return REFUSED_OUT_OF_RANGE;
	}
	return REFUSED_NONE;
}

// The points above the lit faces go to the first new face they are above.
void HullBuilder::_hand_over_points(int p_next, const List<HullFaceE *> &p_lit_faces, const List<HullFaceE *> &p_new_faces) {
	for (const List<HullFaceE *>::Element *L = p_lit_faces.front(); L; L = L->next()) {
		const Vector<int> &above = L->get()->get().points_above;
		for (int i = 0; i < above.size(); i++) {
			const int p = above[i];
			if (p == p_next) {
				continue;
			}
			for (const List<HullFaceE *>::Element *N = p_new_faces.front(); N; N = N->next()) {
				HullFace &nf = N->get()->get();
				if (nf.plane.distance_to(pts[p]) > tolerance) {
					nf.points_above.push_back(p);
					break;
				}
			}
		}
	}
}

// The lit faces leave the hull and the new ones join it; new faces without
// points go to the front, out of the way of growing.
void HullBuilder::_replace_lit_faces(List<HullFaceE *> &p_lit_faces, const List<HullFaceE *> &p_new_faces) {
	while (p_lit_faces.front()) {
		_unlink_face(all_edges, p_lit_faces.front()->get());
		faces.erase(p_lit_faces.front()->get());
		p_lit_faces.pop_front();
	}
	for (const List<HullFaceE *>::Element *N = p_new_faces.front(); N; N = N->next()) {
		_link_face(all_edges, N->get());
	}

	for (const List<HullFaceE *>::Element *N = p_new_faces.front(); N; N = N->next()) {
		if (N->get()->get().points_above.size() == 0) {
			faces.move_to_front(N->get());
		}
	}
}

// One growing step: the faces the point sees give way to a cone of new
// faces from the point to their outline.
Refusal HullBuilder::grow(int p_next) {
	const Vector3 v = pts[p_next];
	_light_reachable_faces(v);

	List<HullFaceE *> lit_faces;
	Map<EdgeKey, FaceLink<HullFaceE>> lit_edges;
	_collect_lit_faces(v, lit_faces, lit_edges);

	List<HullFaceE *> new_faces;
	const Refusal refusal = _make_cone(p_next, lit_edges, new_faces);
	if (refusal != REFUSED_NONE) {
		return refusal;
	}
	_hand_over_points(p_next, lit_faces, new_faces);
	_replace_lit_faces(lit_faces, new_faces);
	return REFUSED_NONE;
}

// Merging of coplanar neighbours into polygons. Each face, in list order,
// that no earlier face has taken seeds a group; the group grows across edges
// to neighbours whose plane is approximately the seed's. The merged polygon
// is the group's outline, walked from the seed's first corner that lies on
// it, and the group's inner edges are dropped. (Splicing neighbours into the
// seed one by one instead goes wrong as soon as a neighbour shares two edges
// with the growing polygon: it leaves spikes and edges inside faces.)
class FaceMerger {
	LocalVector<const HullFace *> tris;
	int tri_count = 0;
	Map<EdgeKey, TriLink> edge_faces;
	LocalVector<int> group;   // Seed of each triangle's group.
	LocalVector<bool> merged; // Whether the seed's group became one polygon.

	int _neighbour(int p_t, int p_i);
	void _grow_group(int p_seed, LocalVector<int> &r_members);
	bool _trace_outline(int p_seed, const LocalVector<int> &p_members, Vector<int> &r_indices);

public:
	bool warn_same_face = false;
	bool warn_no_neighbour = false;

	explicit FaceMerger(const List<HullFace> &p_faces);
	void merge_faces(Vector<Geometry::MeshData::Face> &r_faces);
	void collect_edges(Vector<Geometry::MeshData::Edge> &r_edges) const;
};

FaceMerger::FaceMerger(const List<HullFace> &p_faces) {
	for (const List<HullFace>::Element *E = p_faces.front(); E; E = E->next()) {
		tris.push_back(&E->get());
	}
	tri_count = int(tris.size());

	for (int t = 0; t < tri_count; t++) {
		for (int i = 0; i < 3; i++) {
			_link_tri(edge_faces, tris[t]->corners[i], tris[t]->corners[(i + 1) % 3], t);
		}
	}

	group.resize(tri_count);
	merged.resize(tri_count);
	for (int t = 0; t < tri_count; t++) {
		group[t] = -1;
		merged[t] = false;
	}
}

// The face across edge i of triangle t, or -1.
int FaceMerger::_neighbour(int p_t, int p_i) {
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
}

void FaceMerger::_grow_group(int p_seed, LocalVector<int> &r_members) {
	group[p_seed] = p_seed;
	r_members.clear();
	r_members.push_back(p_seed);
	for (uint32_t m = 0; m < r_members.size(); m++) {
		for (int i = 0; i < 3; i++) {
			const int n = _neighbour(r_members[m], i);
			if (n != -1 && group[n] == -1 && tris[n]->plane.is_equal_approx(tris[p_seed]->plane)) {
				group[n] = p_seed;
				r_members.push_back(n);
			}
		}
	}
}

// Outline: the sides whose far face is outside the group. A disk-shaped
// group has one outgoing side at each outline corner and a single loop
// through all of them. Returns false for any other shape.
bool FaceMerger::_trace_outline(int p_seed, const LocalVector<int> &p_members, Vector<int> &r_indices) {
	Map<int, int> next_corner;
	int side_count = 0;
	for (uint32_t m = 0; m < p_members.size(); m++) {
		for (int i = 0; i < 3; i++) {
			const int n = _neighbour(p_members[m], i);
			if (n != -1 && group[n] == p_seed) {
				continue;
			}
			const int from = tris[p_members[m]]->corners[i];
			if (next_corner.has(from)) {
				return false;
			}
			next_corner[from] = tris[p_members[m]]->corners[(i + 1) % 3];
			side_count++;
		}
	}
	int start = -1;
	for (int i = 0; i < 3; i++) {
		if (next_corner.has(tris[p_seed]->corners[i])) {
			start = tris[p_seed]->corners[i];
			break;
		}
	}
	if (start == -1) {
		return false;
	}
	int c = start;
	do {
		r_indices.push_back(c);
		Map<int, int>::Element *N = next_corner.find(c);
		c = N ? N->get() : -1;
	} while (c != start && c != -1 && r_indices.size() <= side_count);
	return c == start && r_indices.size() == side_count && side_count >= 3;
}

void FaceMerger::merge_faces(Vector<Geometry::MeshData::Face> &r_faces) {
	LocalVector<int> members;
	for (int seed = 0; seed < tri_count; seed++) {
		if (group[seed] != -1) {
			continue;
		}
		_grow_group(seed, members);

		Geometry::MeshData::Face face;
		face.plane = tris[seed]->plane;
		if (members.size() > 1) {
			if (_trace_outline(seed, members, face.indices)) {
				merged[seed] = true;
				r_faces.push_back(face);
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
		r_faces.push_back(face);
	}
}

// Triangles that an earlier seed took were skipped by the merge; faces are
// in the order of their seeds. Edges inside a merged polygon go.
void FaceMerger::collect_edges(Vector<Geometry::MeshData::Edge> &r_edges) const {
	for (const Map<EdgeKey, TriLink>::Element *G = edge_faces.front(); G; G = G->next()) {
		const int f = G->get().forward_face;
		const int b = G->get().backward_face;
		if (f != -1 && b != -1 && group[f] == group[b] && merged[group[f]]) {
			continue;
		}
		Geometry::MeshData::Edge e;
		e.a = G->key().low();
		e.b = G->key().high();
		r_edges.push_back(e);
	}
}

// Dense vertex numbering in order of first use.
void _compact_vertices(const Vector3 *p_pts, Geometry::MeshData &r_mesh) {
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
		r_mesh.vertices.write[i] = p_pts[used[i]];
	}
}

} // namespace

Error QuickHull::build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh, real_t p_over_tolerance) {
	HullBuilder hull(p_points);
	Refusal refusal = hull.start(p_over_tolerance);

	int32_t steps_left = debug_stop_after;
	while (refusal == REFUSED_NONE && steps_left != 0 && hull.can_grow()) {
		steps_left--;
		const int next = hull.farthest_point();
		ERR_FAIL_COND_V(next == -1, ERR_BUG);
		refusal = hull.grow(next);
	}

	switch (refusal) {
		case REFUSED_NONE:
			break;
		case REFUSED_NON_FINITE:
			if (_flag_warnings) {
				ERR_PRINT("QuickHull: a point has a non-finite coordinate; no hull is built.");
			}
			return ERR_INVALID_PARAMETER;
		case REFUSED_EMPTY_BOX:
			return ERR_CANT_CREATE;
		case REFUSED_OUT_OF_RANGE:
			if (_flag_warnings) {
				ERR_PRINT("QuickHull: the coordinates are out of the range in which the hull can be computed in single precision.");
			}
			return ERR_INVALID_PARAMETER;
		case REFUSED_FLAT:
			if (_flag_warnings) {
				ERR_PRINT("QuickHull: the points lie on one plane or line (within the tolerance); no hull with volume can be built.");
			}
			return ERR_CANT_CREATE;
	}

	FaceMerger merger(hull.faces);
	Vector<Geometry::MeshData::Face> out_faces;
	merger.merge_faces(out_faces);
	Vector<Geometry::MeshData::Edge> out_edges;
	merger.collect_edges(out_edges);

	if (_flag_warnings) {
		if (merger.warn_same_face) {
			WARN_PRINT("QuickHull : O == E");
		}
		if (merger.warn_no_neighbour) {
			WARN_PRINT("QuickHull : O == nullptr");
		}
	}

	r_mesh.faces = out_faces;
	r_mesh.edges = out_edges;
	_compact_vertices(p_points.ptr(), r_mesh);
	return OK;
}
