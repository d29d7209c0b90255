#include "core/math/poly_partition.h"

#include "core/hash_map.h"
#include "core/local_vector.h"

// The predicates work in double: the differences and products of the float
// coordinates then lose (almost) nothing, so the convexity decisions do not
// flip on rounding for ordinary input.

namespace {

// (b - a) x (c - b): positive for a left (counterclockwise) turn at b.
inline double turn(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	double abx = (double)p_b.x - (double)p_a.x;
	double aby = (double)p_b.y - (double)p_a.y;
	double bcx = (double)p_c.x - (double)p_b.x;
	double bcy = (double)p_c.y - (double)p_b.y;
	return abx * bcy - aby * bcx;
}

// (b - a) x (p - a): positive when p lies left of the line from a to b.
inline double side(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_p) {
	double abx = (double)p_b.x - (double)p_a.x;
	double aby = (double)p_b.y - (double)p_a.y;
	double apx = (double)p_p.x - (double)p_a.x;
	double apy = (double)p_p.y - (double)p_a.y;
	return abx * apy - aby * apx;
}

inline uint64_t edge_key(int p_from, int p_to) {
	return ((uint64_t)(uint32_t)p_from << 32) | (uint64_t)(uint32_t)p_to;
}

// The polygon being clipped: a ring of the remaining vertices.
struct EarRing {
	const Vector2 *points = nullptr;
	LocalVector<int> prev;
	LocalVector<int> next;
	LocalVector<uint8_t> ear;
	LocalVector<uint8_t> removed;
	int remaining = 0;
	// A live vertex to start the next search from.
	int start = 0;

	void unlink(int p_v) {
		int p = prev[p_v];
		int q = next[p_v];
		next[p] = q;
		prev[q] = p;
		removed[p_v] = 1;
		ear[p_v] = 0;
		remaining--;
		start = q;
	}

	// Whether the edge from the triangle's corner p_corner (0, 1 or 2 for a,
	// b, c) towards p_to enters the triangle.
	static bool enters(int p_corner, const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c, const Vector2 &p_to) {
		switch (p_corner) {
			case 0:
				return side(p_c, p_a, p_to) > 0 && side(p_a, p_b, p_to) > 0;
			case 1:
				return side(p_a, p_b, p_to) > 0 && side(p_b, p_c, p_to) > 0;
			default:
				return side(p_b, p_c, p_to) > 0 && side(p_c, p_a, p_to) > 0;
		}
	}

	// A strictly convex corner whose triangle holds no other remaining
	// vertex (its border counts as inside). A vertex at one of the
	// triangle's corners, where the outline touches itself, blocks only
	// when one of its edges runs into the triangle.
	bool is_ear(int p_v) const {
		int p = prev[p_v];
		int q = next[p_v];
		const Vector2 &a = points[p];
		const Vector2 &b = points[p_v];
		const Vector2 &c = points[q];
		if (!(turn(a, b, c) > 0)) {
			return false;
		}
		for (int r = next[q]; r != p; r = next[r]) {
			const Vector2 &pt = points[r];
			int corner = pt == a ? 0 : (pt == b ? 1 : (pt == c ? 2 : -1));
			if (corner >= 0) {
				if (enters(corner, a, b, c, points[prev[r]]) || enters(corner, a, b, c, points[next[r]])) {
					return false;
				}
			} else if (side(a, b, pt) >= 0 && side(b, c, pt) >= 0 && side(c, a, pt) >= 0) {
				return false;
			}
		}
		return true;
	}

	// Drops the pending vertices that repeat their successor or are the tip
	// of a spike (both neighbours at one point): they cover nothing, and
	// the touching they leave behind would let false ears through. Each
	// drop puts the neighbours back on the list; r_dirty gets every vertex
	// whose neighbours changed.
	void drop_degenerate(LocalVector<int> &r_pending, LocalVector<int> &r_dirty) {
		while (r_pending.size() > 0 && remaining >= 3) {
			int v = r_pending[r_pending.size() - 1];
			r_pending.resize(r_pending.size() - 1);
			if (removed[v]) {
				continue;
			}
			int p = prev[v];
			int q = next[v];
			if (points[v] == points[q] || points[p] == points[q]) {
				unlink(v);
				r_pending.push_back(p);
				r_pending.push_back(q);
				r_dirty.push_back(p);
				r_dirty.push_back(q);
			}
		}
	}

	// First flagged ear in one lap from start, or -1.
	int find_ear() const {
		int v = start;
		for (int k = 0; k < remaining; k++) {
			if (ear[v]) {
				return v;
			}
			v = next[v];
		}
		return -1;
	}
};

} // namespace

void PartitionPolygon::init(int p_count) {
	points.resize(p_count > 0 ? p_count : 0);
	Vector2 *w = points.ptrw();
	for (int i = 0; i < points.size(); i++) {
		w[i] = Vector2();
	}
}

PartitionPolygon::Orientation PartitionPolygon::get_orientation() const {
	int count = points.size();
	const Vector2 *p = points.ptr();
	double area = 0;
	for (int i = 0; i < count; i++) {
		const Vector2 &a = p[i];
		const Vector2 &b = p[(i + 1) % count];
		area += (double)a.x * b.y - (double)a.y * b.x;
	}
	if (area > 0) {
		return ORIENTATION_CCW;
	}
	if (area < 0) {
		return ORIENTATION_CW;
	}
	return ORIENTATION_NONE;
}

void PartitionPolygon::set_orientation(Orientation p_orientation) {
	Orientation current = get_orientation();
	if (current != ORIENTATION_NONE && current != p_orientation) {
		invert();
	}
}

bool PolyPartition::triangulate_ec(const PartitionPolygon &p_polygon, Vector<int> &r_triangles) {
	int count = p_polygon.get_point_count();
	if (count < 3) {
		return false;
	}

	EarRing ring;
	ring.points = p_polygon.get_points().ptr();
	ring.prev.resize(count);
	ring.next.resize(count);
	ring.ear.resize(count);
	ring.removed.resize(count);
	ring.remaining = count;
	LocalVector<int> pending, dirty;
	for (int i = 0; i < count; i++) {
		ring.prev[i] = (i + count - 1) % count;
		ring.next[i] = (i + 1) % count;
		ring.ear[i] = 0;
		ring.removed[i] = 0;
		pending.push_back(i);
	}
	ring.drop_degenerate(pending, dirty);
	for (int i = 0; i < count; i++) {
		if (!ring.removed[i]) {
			ring.ear[i] = ring.is_ear(i);
		}
	}

	LocalVector<int> triangles;
	triangles.reserve((count - 2) * 3);
	while (ring.remaining > 3) {
		int v = ring.find_ear();
		if (v < 0) {
			// Cutting an ear only removes vertices, which can uncover ears
			// away from the cut: look at every corner again before giving up.
			int w = ring.start;
			for (int k = 0; k < ring.remaining; k++) {
				ring.ear[w] = ring.is_ear(w);
				w = ring.next[w];
			}
			v = ring.find_ear();
			if (v < 0) {
				return false;
			}
		}
		int p = ring.prev[v];
		int q = ring.next[v];
		triangles.push_back(p);
		triangles.push_back(v);
		triangles.push_back(q);
		ring.unlink(v);

		pending.clear();
		dirty.clear();
		pending.push_back(p);
		pending.push_back(q);
		dirty.push_back(p);
		dirty.push_back(q);
		ring.drop_degenerate(pending, dirty);
		for (uint32_t i = 0; i < dirty.size(); i++) {
			if (!ring.removed[dirty[i]]) {
				ring.ear[dirty[i]] = ring.is_ear(dirty[i]);
			}
		}
	}

	if (ring.remaining == 3) {
		int a = ring.start;
		int b = ring.next[a];
		int c = ring.next[b];
		double last = turn(ring.points[a], ring.points[b], ring.points[c]);
		// A clockwise remainder means the outline crosses itself: the
		// triangles would not cover it.
		if (!(last >= 0)) {
			return false;
		}
		// A flat remainder covers nothing.
		if (last > 0) {
			triangles.push_back(a);
			triangles.push_back(b);
			triangles.push_back(c);
		}
	}
	if (triangles.size() == 0) {
		return false;
	}

	int base = r_triangles.size();
	if (r_triangles.resize(base + (int)triangles.size()) != OK) {
		return false;
	}
	int *w = r_triangles.ptrw();
	for (uint32_t i = 0; i < triangles.size(); i++) {
		w[base + i] = triangles[i];
	}
	return true;
}

bool PolyPartition::convex_partition_hm(const PartitionPolygon &p_polygon, List<PartitionPolygon> &r_parts) {
	int count = p_polygon.get_point_count();
	if (count < 3) {
		return false;
	}
	const Vector2 *points = p_polygon.get_points().ptr();

	bool has_reflex = false;
	for (int i = 0; i < count && !has_reflex; i++) {
		has_reflex = turn(points[(i + count - 1) % count], points[i], points[(i + 1) % count]) < 0;
	}
	if (!has_reflex) {
		r_parts.push_back(p_polygon);
		return true;
	}

	Vector<int> triangles;
	if (!triangulate_ec(p_polygon, triangles)) {
		return false;
	}

	// Pieces as rings of point indices, and which piece owns each directed
	// edge: a diagonal is an edge whose reverse another piece owns.
	int piece_count = triangles.size() / 3;
	LocalVector<LocalVector<int>> pieces;
	LocalVector<uint8_t> alive;
	pieces.resize(piece_count);
	alive.resize(piece_count);
	HashMap<uint64_t, int> edge_owner;
	for (int t = 0; t < piece_count; t++) {
		LocalVector<int> &piece = pieces[t];
		for (int k = 0; k < 3; k++) {
			piece.push_back(triangles[t * 3 + k]);
		}
		for (int k = 0; k < 3; k++) {
			edge_owner.set(edge_key(piece[k], piece[(k + 1) % 3]), t);
		}
		alive[t] = 1;
	}

	// Drop every diagonal whose removal keeps both of its ends convex.
	for (int a = 0; a < piece_count; a++) {
		if (!alive[a]) {
			continue;
		}
		for (int k = 0; k < (int)pieces[a].size(); k++) {
			LocalVector<int> &pa = pieces[a];
			int ma = pa.size();
			int d1 = pa[k];
			int d2 = pa[(k + 1) % ma];
			int *owner = edge_owner.getptr(edge_key(d2, d1));
			if (!owner || *owner == a || !alive[*owner]) {
				continue;
			}
			int b = *owner;
			LocalVector<int> &pb = pieces[b];
			int mb = pb.size();
			int j = 0;
			while (j < mb && !(pb[j] == d2 && pb[(j + 1) % mb] == d1)) {
				j++;
			}
			if (j == mb) {
				continue;
			}
			// Corner at d1: a's point before it, then b's point after it; at
			// d2: b's point before it, then a's point after it.
			if (!(turn(points[pa[(k + ma - 1) % ma]], points[d1], points[pb[(j + 2) % mb]]) > 0)) {
				continue;
			}
			if (!(turn(points[pb[(j + mb - 1) % mb]], points[d2], points[pa[(k + 2) % ma]]) > 0)) {
				continue;
			}

			// a from d2 round to d1, then b from after d1 to before d2.
			LocalVector<int> merged;
			merged.reserve(ma + mb - 2);
			for (int s = 0; s < ma; s++) {
				merged.push_back(pa[(k + 1 + s) % ma]);
			}
			for (int s = 2; s < mb; s++) {
				merged.push_back(pb[(j + s) % mb]);
			}
			edge_owner.erase(edge_key(d1, d2));
			edge_owner.erase(edge_key(d2, d1));
			for (int s = 1; s < mb; s++) {
				edge_owner.set(edge_key(pb[(j + s) % mb], pb[(j + s + 1) % mb]), a);
			}
			pieces[a] = merged;
			alive[b] = 0;
			pieces[b].reset();
			k = -1; // The piece grew: look at all its edges again.
		}
	}

	for (int t = 0; t < piece_count; t++) {
		if (!alive[t]) {
			continue;
		}
		const LocalVector<int> &piece = pieces[t];
		PartitionPolygon part;
		part.init(piece.size());
		for (uint32_t k = 0; k < piece.size(); k++) {
			part.set_point(k, points[piece[k]]);
		}
		r_parts.push_back(part);
	}
	return true;
}

bool PolyPartition::convex_partition_hm(const List<PartitionPolygon> &p_polygons, List<PartitionPolygon> &r_parts) {
	List<PartitionPolygon> parts;
	for (const List<PartitionPolygon>::Element *E = p_polygons.front(); E; E = E->next()) {
		if (!convex_partition_hm(E->get(), parts)) {
			return false;
		}
	}
	for (List<PartitionPolygon>::Element *E = parts.front(); E; E = E->next()) {
		r_parts.push_back(E->get());
	}
	return true;
}
