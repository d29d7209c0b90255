#include "core/math/geometry.h"

#include "core/map.h"

#include <cmath>
#include <stdint.h>
#include <utility>

/* MeshData and OccluderMeshData */

void Geometry::MeshData::clear() {
	faces.clear();
	edges.clear();
	vertices.clear();
}

void Geometry::MeshData::optimize_vertices() {
	// Old index to new, numbered in order of first reference.
	Map<int, int> vtx_remap;

	for (int i = 0; i < faces.size(); i++) {
		Face &face = faces.write[i];
		for (int j = 0; j < face.indices.size(); j++) {
			const int idx = face.indices[j];
			if (!vtx_remap.has(idx)) {
				const int ni = vtx_remap.size();
				vtx_remap[idx] = ni;
			}
			face.indices.write[j] = vtx_remap[idx];
		}
	}

	for (int i = 0; i < edges.size(); i++) {
		Edge &edge = edges.write[i];
		const int a = edge.a;
		const int b = edge.b;

		if (!vtx_remap.has(a)) {
			const int ni = vtx_remap.size();
			vtx_remap[a] = ni;
		}
		if (!vtx_remap.has(b)) {
			const int ni = vtx_remap.size();
			vtx_remap[b] = ni;
		}

		edge.a = vtx_remap[a];
		edge.b = vtx_remap[b];
	}

	Vector<Vector3> new_vertices;
	new_vertices.resize(vtx_remap.size());

	for (int i = 0; i < vertices.size(); i++) {
		const int *ni = vtx_remap.getptr(i);
		if (ni) {
			new_vertices.write[*ni] = vertices[i];
		}
	}

	vertices = new_vertices;
}

void Geometry::OccluderMeshData::clear() {
	faces.clear();
	vertices.clear();
}

/* Ray, segment and convex tests */

// Shared by the ray and the segment test: the distance along p_dir of the hit,
// false when there is none. Written so that NaN anywhere gives no hit.
static _FORCE_INLINE_ bool _ray_triangle_t(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, real_t &r_t) {
	const Vector3 e1 = p_v1 - p_v0;
	const Vector3 e2 = p_v2 - p_v0;
	const Vector3 h = p_dir.cross(e2);
	const real_t det = e1.dot(h);

	if (Math::abs(det) < (real_t)0.00001) {
		return false; // Parallel to the triangle's plane.
	}

	const real_t f = 1 / det;
	const Vector3 s = p_from - p_v0;
	const real_t u = f * s.dot(h);
	if (!(u >= 0 && u <= 1)) {
		return false;
	}

	const Vector3 q = s.cross(e1);
	const real_t v = f * p_dir.dot(q);
	if (!(v >= 0 && u + v <= 1)) {
		return false;
	}

	r_t = f * e2.dot(q);
	return r_t > (real_t)0.00001; // Hits behind or at the start are refused.
}

bool Geometry::ray_intersects_triangle(const Vector3 &p_from, const Vector3 &p_dir, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	real_t t;
	if (!_ray_triangle_t(p_from, p_dir, p_v0, p_v1, p_v2, t)) {
		return false;
	}
	if (r_res) {
		*r_res = p_from + p_dir * t;
	}
	return true;
}

bool Geometry::segment_intersects_triangle(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_v0, const Vector3 &p_v1, const Vector3 &p_v2, Vector3 *r_res) {
	const Vector3 rel = p_to - p_from;
	real_t t;
	if (!_ray_triangle_t(p_from, rel, p_v0, p_v1, p_v2, t) || !(t <= 1)) {
		return false;
	}
	if (r_res) {
		*r_res = p_from + rel * t;
	}
	return true;
}

bool Geometry::segment_intersects_convex(const Vector3 &p_from, const Vector3 &p_to, const Plane *p_planes, int p_plane_count, Vector3 *r_res, Vector3 *r_norm) {
	const Vector3 rel = p_to - p_from;
	const real_t rel_l = rel.length();
	if (!(rel_l >= (real_t)0.00001) || p_plane_count <= 0) {
		return false;
	}

	const Vector3 dir = rel / rel_l;

	real_t min = -1e20f;
	real_t max = 1e20f;
	int entering = -1;

	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];

		const real_t den = p.normal.dot(dir);
		if (Math::abs(den) <= (real_t)0.00001) {
			// Parallel to the plane: no distance along the segment to take
			// from it, but a segment wholly outside it cannot enter the solid.
			if (p.distance_to(p_from) > (real_t)0.00001 && p.distance_to(p_to) > (real_t)0.00001) {
				return false;
			}
			continue;
		}

		const real_t dist = -p.distance_to(p_from) / den;

		if (den > 0) {
			// Leaving the solid through this plane.
			if (dist < max) {
				max = dist;
			}
		} else {
			// Entering it.
			if (dist > min) {
				min = dist;
				entering = i;
			}
		}
	}

	if (entering < 0 || min >= max || min < 0 || min > rel_l) {
		return false;
	}

	if (r_res) {
		*r_res = p_from + dir * min;
	}
	if (r_norm) {
		*r_norm = p_planes[entering].normal;
	}
	return true;
}

bool Geometry::segment_intersects_sphere(const Vector3 &p_from, const Vector3 &p_to, const Vector3 &p_sphere_pos, real_t p_sphere_radius, Vector3 *r_res, Vector3 *r_norm) {
	const Vector3 sphere_pos = p_sphere_pos - p_from;
	const Vector3 rel = p_to - p_from;
	const real_t rel_l = rel.length();
	if (!(rel_l >= (real_t)CMP_EPSILON)) {
		return false;
	}
	const Vector3 normal = rel / rel_l;

	// Distance from the centre to the segment's line.
	const real_t sphere_d = normal.dot(sphere_pos);
	const real_t ray_distance = sphere_pos.distance_to(normal * sphere_d);
	if (!(ray_distance < p_sphere_radius)) {
		return false;
	}

	const real_t inters_d2 = p_sphere_radius * p_sphere_radius - ray_distance * ray_distance;
	real_t inters_d = sphere_d;
	if (inters_d2 >= (real_t)CMP_EPSILON) {
		inters_d -= Math::sqrt(inters_d2);
	}
	// Only the near crossing counts: a segment starting inside has none.
	if (inters_d < 0 || inters_d > rel_l) {
		return false;
	}

	const Vector3 result = p_from + normal * inters_d;
	if (r_res) {
		*r_res = result;
	}
	if (r_norm) {
		*r_norm = (result - p_sphere_pos).normalized();
	}
	return true;
}

void Geometry::get_closest_points_between_segments(const Vector3 &p_p1, const Vector3 &p_p2, const Vector3 &p_q1, const Vector3 &p_q2, Vector3 &r_ps, Vector3 &r_qt) {
	const Vector3 d1 = p_p2 - p_p1;
	const Vector3 d2 = p_q2 - p_q1;
	const Vector3 r = p_p1 - p_q1;

	const real_t a = d1.dot(d1);
	const real_t e = d2.dot(d2);
	const real_t b = d2.dot(d1);
	const real_t c = r.dot(d1);
	const real_t f = r.dot(d2);
	const real_t denom = a * e - b * b;

	real_t s, t;
	if (a < (real_t)1e-20 && e < (real_t)1e-20) {
		s = 0; // Two points.
		t = 0;
	} else if (a < (real_t)1e-20) {
		s = 0; // The first segment is a point.
		t = CLAMP(f / e, (real_t)0, (real_t)1);
	} else if (e < (real_t)1e-20) {
		t = 0; // The second segment is a point.
		s = CLAMP(-c / a, (real_t)0, (real_t)1);
	} else if (denom <= (real_t)CMP_EPSILON * a * e) {
		// Parallel (the squared sine of the angle below 1e-5): no single
		// nearest pair of lines, so take the second segment's point nearest
		// to p1 and then the first segment's point nearest to that.
		t = CLAMP(f / e, (real_t)0, (real_t)1);
		s = CLAMP((t * b - c) / a, (real_t)0, (real_t)1);
	} else {
		// t from the unclamped s: exact only when both fall inside.
		s = (f * b - c * e) / denom;
		t = (f + s * b) / e;
		// Raised, then lowered, each written so that NaN stays NaN.
		s = s < 0 ? 0 : s;
		s = s > 1 ? 1 : s;
		t = t < 0 ? 0 : t;
		t = t > 1 ? 1 : t;
	}

	r_ps = p_p1 + s * d1;
	r_qt = p_q1 + t * d2;
}

// The floor of a double as an int, 0 for NaN (from a normal that is not of
// unit length or not a number), so that the conversion is always defined.
static int _floor_to_int(double p_value) {
	const double f = std::floor(p_value);
	return (f >= -1e9 && f <= 1e9) ? int(f) : 0;
}

int Geometry::get_uv84_normal_bit(const Vector3 &p_vector) {
	const int lat = _floor_to_int(Math::acos(p_vector.y) * 4.0 / Math_PI + 0.5);
	if (lat == 0) {
		return 24;
	} else if (lat == 4) {
		return 25;
	}
	const int lon = (_floor_to_int((Math::atan2(p_vector.x, p_vector.z) + Math_PI) * 8.0 / Math_TAU + 0.5) % 8 + 8) % 8;
	return (lat - 1) * 8 + lon;
}

Vector<Vector3> Geometry::clip_polygon(const Vector<Vector3> &p_polygon, const Plane &p_plane) {
	enum LocationCache {
		LOC_INSIDE = 1,
		LOC_BOUNDARY = 0,
		LOC_OUTSIDE = -1
	};

	if (p_polygon.size() == 0) {
		return p_polygon;
	}

	LocalVector<int8_t> location_cache;
	location_cache.resize(p_polygon.size());
	int inside_count = 0;
	int outside_count = 0;

	for (int a = 0; a < p_polygon.size(); a++) {
		const real_t dist = p_plane.distance_to(p_polygon[a]);
		if (dist < (real_t)-CMP_EPSILON) {
			location_cache[a] = LOC_INSIDE;
			inside_count++;
		} else if (dist > (real_t)CMP_EPSILON) {
			location_cache[a] = LOC_OUTSIDE;
			outside_count++;
		} else {
			location_cache[a] = LOC_BOUNDARY;
		}
	}

	if (outside_count == 0) {
		return p_polygon; // No changes.
	} else if (inside_count == 0) {
		return Vector<Vector3>(); // Empty.
	}

	// Where the edge from the inside vertex to the other crosses the plane.
	auto crossing = [&p_plane](const Vector3 &p_inside, const Vector3 &p_other) {
		const Vector3 rel = p_inside - p_other;
		const real_t den = p_plane.normal.dot(rel);
		const real_t t = -p_plane.distance_to(p_inside) / den;
		return p_inside + rel * t;
	};

	int previous = p_polygon.size() - 1;
	Vector<Vector3> clipped;
	for (int index = 0; index < p_polygon.size(); index++) {
		const int loc = location_cache[index];
		if (loc == LOC_OUTSIDE) {
			if (location_cache[previous] == LOC_INSIDE) {
				clipped.push_back(crossing(p_polygon[previous], p_polygon[index]));
			}
		} else {
			if (loc == LOC_INSIDE && location_cache[previous] == LOC_OUTSIDE) {
				clipped.push_back(crossing(p_polygon[index], p_polygon[previous]));
			}
			clipped.push_back(p_polygon[index]);
		}
		previous = index;
	}
	return clipped;
}

/* Convex meshes from planes */

Geometry::MeshData Geometry::build_convex_mesh(const PoolVector<Plane> &p_planes) {
	MeshData mesh;

	const int plane_count = p_planes.size();
	PoolVector<Plane>::Read planes_read = p_planes.read();
	const Plane *planes = planes_read.ptr();

	for (int j = 0; j < plane_count; j++) {
		const Plane &plane = planes[j];

		// A square of half-size 1024 in the plane around its point nearest
		// the origin.
		const Vector3 ref = Math::abs(plane.normal.dot(Vector3(0, 1, 0))) > (real_t)0.95 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
		const Vector3 right = plane.normal.cross(ref).normalized() * 1024;
		const Vector3 up = plane.normal.cross(right).normalized() * 1024;
		const Vector3 center = plane.get_any_point();

		LocalVector<Vector3> vertices;
		vertices.push_back(center - up + right);
		vertices.push_back(center - up - right);
		vertices.push_back(center + up - right);
		vertices.push_back(center + up + right);

		for (int i = 0; i < plane_count; i++) {
			if (i == j) {
				continue;
			}
			const Plane &clip = planes[i];
			if (clip.normal.dot(plane.normal) > (real_t)0.95) {
				continue; // Almost the same orientation.
			}
			if (vertices.size() < 3) {
				break;
			}

			LocalVector<Vector3> new_vertices;
			const uint32_t count = vertices.size();
			const Vector3 *vp = vertices.ptr();
			for (uint32_t k = 0; k < count; k++) {
				const Vector3 &p = vp[k];
				const Vector3 &q = vp[(k + 1) % count];

				const real_t dist = clip.distance_to(p);
				if (dist <= 0) {
					new_vertices.push_back(p);
				}

				if (dist * clip.distance_to(q) < 0) {
					// The edge crosses the plane.
					const Vector3 rel = q - p;
					const real_t den = clip.normal.dot(rel);
					if (Math::abs(den) < (real_t)0.00001) {
						continue;
					}
					new_vertices.push_back(p + rel * (-dist / den));
				}
			}

			vertices = std::move(new_vertices);
		}

		if (vertices.size() < 3) {
			continue;
		}

		MeshData::Face face;
		face.plane = plane;

		for (uint32_t i = 0; i < vertices.size(); i++) {
			const Vector3 &v = vertices[i];
			int idx = -1;
			for (int k = 0; k < mesh.vertices.size(); k++) {
				if (mesh.vertices[k].distance_to(v) < (real_t)0.001) {
					idx = k;
					break;
				}
			}
			if (idx == -1) {
				idx = mesh.vertices.size();
				mesh.vertices.push_back(v);
			}
			face.indices.push_back(idx);
		}

		for (int i = 0; i < face.indices.size(); i++) {
			const int a = face.indices[i];
			const int b = face.indices[(i + 1) % face.indices.size()];

			bool found = false;
			for (int k = 0; k < mesh.edges.size(); k++) {
				const MeshData::Edge &e = mesh.edges[k];
				if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) {
					found = true;
					break;
				}
			}
			if (!found) {
				MeshData::Edge edge;
				edge.a = a;
				edge.b = b;
				mesh.edges.push_back(edge);
			}
		}

		mesh.faces.push_back(face);
	}

	return mesh;
}

PoolVector<Plane> Geometry::build_box_planes(const Vector3 &p_extents) {
	PoolVector<Plane> planes;

	planes.push_back(Plane(Vector3(1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(-1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(0, 1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, -1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, 0, 1), p_extents.z));
	planes.push_back(Plane(Vector3(0, 0, -1), p_extents.z));

	return planes;
}

// The normal of side p_side of p_sides around the axis.
static Vector3 _side_normal(int p_side, int p_sides, int p_axis) {
	const real_t angle = (p_side * (real_t)6.2831855) / p_sides;
	Vector3 normal;
	normal[(p_axis + 1) % 3] = Math::cos(angle);
	normal[(p_axis + 2) % 3] = Math::sin(angle);
	return normal;
}

// The vector with its axis component negated.
static _FORCE_INLINE_ Vector3 _mirrored(const Vector3 &p_v, int p_axis) {
	Vector3 m = p_v;
	m[p_axis] = -m[p_axis];
	return m;
}

// The largest element count of a PoolVector.
static const int64_t MAX_PLANE_COUNT = 0x7FFFFFFF;

// Room for p_count planes, refused (with an empty result) when the count
// does not fit the array's int size.
static bool _reserve_planes(PoolVector<Plane> &r_planes, int64_t p_count) {
	ERR_FAIL_COND_V(p_count > MAX_PLANE_COUNT, false);
	return r_planes.resize(int(p_count)) == OK;
}

PoolVector<Plane> Geometry::build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis) {
	ERR_FAIL_INDEX_V(p_axis, 3, PoolVector<Plane>());

	const int sides = MAX(p_sides, 0);
	PoolVector<Plane> planes;
	if (!_reserve_planes(planes, int64_t(sides) + 2)) {
		return PoolVector<Plane>();
	}
	PoolVector<Plane>::Write w = planes.write();

	for (int i = 0; i < sides; i++) {
		w[i] = Plane(_side_normal(i, sides, p_axis), p_radius);
	}

	Vector3 axis;
	axis[p_axis] = 1.0;

	w[sides] = Plane(axis, p_height * (real_t)0.5);
	w[sides + 1] = Plane(-axis, p_height * (real_t)0.5);

	return planes;
}

PoolVector<Plane> Geometry::build_sphere_planes(real_t p_radius, int p_lats, int p_lons, Vector3::Axis p_axis) {
	ERR_FAIL_INDEX_V(p_axis, 3, PoolVector<Plane>());

	const int lons = MAX(p_lons, 0);
	const int lats = MAX(p_lats, 0);
	PoolVector<Plane> planes;
	if (!_reserve_planes(planes, int64_t(lons) * (1 + 2 * int64_t(lats)))) {
		return PoolVector<Plane>();
	}
	PoolVector<Plane>::Write w = planes.write();
	int n = 0;

	Vector3 axis;
	axis[p_axis] = 1.0;

	for (int i = 0; i < lons; i++) {
		const Vector3 normal = _side_normal(i, lons, p_axis);
		w[n++] = Plane(normal, p_radius);

		for (int j = 1; j <= lats; j++) {
			// Each step starts again from the side's own normal.
			const Vector3 angle = normal.linear_interpolate(axis, j / (real_t)lats).normalized();
			const Vector3 pos = angle * p_radius;
			w[n++] = Plane(angle, angle.dot(pos));
			const Vector3 m_angle = _mirrored(angle, p_axis);
			w[n++] = Plane(m_angle, m_angle.dot(_mirrored(pos, p_axis)));
		}
	}

	return planes;
}

PoolVector<Plane> Geometry::build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis) {
	ERR_FAIL_INDEX_V(p_axis, 3, PoolVector<Plane>());

	const int sides = MAX(p_sides, 0);
	const int lats = MAX(p_lats, 0);
	PoolVector<Plane> planes;
	if (!_reserve_planes(planes, int64_t(sides) * (1 + 2 * int64_t(lats)))) {
		return PoolVector<Plane>();
	}
	PoolVector<Plane>::Write w = planes.write();
	int n = 0;

	Vector3 axis;
	axis[p_axis] = 1.0;

	for (int i = 0; i < sides; i++) {
		const Vector3 normal = _side_normal(i, sides, p_axis);
		w[n++] = Plane(normal, p_radius);

		for (int j = 1; j <= lats; j++) {
			const Vector3 angle = normal.linear_interpolate(axis, j / (real_t)lats).normalized();
			const Vector3 pos = axis * p_height * (real_t)0.5 + angle * p_radius;
			w[n++] = Plane(angle, angle.dot(pos));
			const Vector3 m_angle = _mirrored(angle, p_axis);
			w[n++] = Plane(m_angle, m_angle.dot(_mirrored(pos, p_axis)));
		}
	}

	return planes;
}

/* Queries over meshes and plane sets */

real_t Geometry::calculate_convex_hull_volume(const MeshData &p_md) {
	const int vertex_count = p_md.vertices.size();
	if (vertex_count == 0) {
		return 0;
	}
	const Vector3 *vertices = p_md.vertices.ptr();

	Vector3 center;
	for (int i = 0; i < vertex_count; i++) {
		center += vertices[i];
	}
	center /= (real_t)vertex_count;

	real_t volume = 0;

	for (int i = 0; i < p_md.faces.size(); i++) {
		const MeshData::Face &face = p_md.faces[i];
		const int index_count = face.indices.size();
		if (index_count < 3) {
			continue;
		}
		const int *indices = face.indices.ptr();
		// A broken mesh gives a neutral volume rather than a read outside the
		// vertex list.
		for (int j = 0; j < index_count; j++) {
			ERR_FAIL_INDEX_V(indices[j], vertex_count, 0);
		}

		const Vector3 &p0 = vertices[indices[0]];
		const Vector3 n = (p0 - vertices[indices[2]]).cross(p0 - vertices[indices[1]]).normalized();
		const real_t height = -(n.dot(center) - n.dot(p0));

		// Doubled area, as a fan from the first corner.
		real_t area = 0;
		for (int j = 1; j < index_count - 1; j++) {
			area += (vertices[indices[j]] - p0).cross(vertices[indices[j + 1]] - p0).length();
		}

		volume += height * area;
	}

	return volume * (real_t)0.16666667;
}

// Whether the point lies on or below every plane.
static bool _is_inside_planes(const Vector3 &p_point, const Plane *p_planes, int p_plane_count) {
	for (int i = 0; i < p_plane_count; i++) {
		if (p_planes[i].is_point_over(p_point)) {
			return false;
		}
	}
	return true;
}

static PoolVector<Plane> _planes_to_pool(const Plane *p_planes, int p_plane_count) {
	PoolVector<Plane> pool;
	if (pool.resize(p_plane_count) != OK) {
		return PoolVector<Plane>();
	}
	PoolVector<Plane>::Write w = pool.write();
	for (int i = 0; i < p_plane_count; i++) {
		w[i] = p_planes[i];
	}
	return pool;
}

bool Geometry::convex_hull_intersects_convex_hull(const Plane *p_planes_a, int p_plane_count_a, const Plane *p_planes_b, int p_plane_count_b) {
	if (p_plane_count_a <= 0 || p_plane_count_b <= 0) {
		return false;
	}

	const MeshData mesh_a = build_convex_mesh(_planes_to_pool(p_planes_a, p_plane_count_a));
	const MeshData mesh_b = build_convex_mesh(_planes_to_pool(p_planes_b, p_plane_count_b));
	if (mesh_a.vertices.empty() || mesh_b.vertices.empty()) {
		return false;
	}

	// A corner of one inside the other.
	for (int i = 0; i < mesh_b.vertices.size(); i++) {
		if (_is_inside_planes(mesh_b.vertices[i], p_planes_a, p_plane_count_a)) {
			return true;
		}
	}
	for (int i = 0; i < mesh_a.vertices.size(); i++) {
		if (_is_inside_planes(mesh_a.vertices[i], p_planes_b, p_plane_count_b)) {
			return true;
		}
	}

	// An edge of one through the other.
	for (int i = 0; i < mesh_a.edges.size(); i++) {
		const MeshData::Edge &e = mesh_a.edges[i];
		if (segment_intersects_convex(mesh_a.vertices[e.a], mesh_a.vertices[e.b], p_planes_b, p_plane_count_b)) {
			return true;
		}
	}
	for (int i = 0; i < mesh_b.edges.size(); i++) {
		const MeshData::Edge &e = mesh_b.edges[i];
		if (segment_intersects_convex(mesh_b.vertices[e.a], mesh_b.vertices[e.b], p_planes_a, p_plane_count_a)) {
			return true;
		}
	}

	return false;
}

Vector<Vector3> Geometry::compute_convex_mesh_points(const Plane *p_planes, int p_plane_count, real_t p_epsilon) {
	Vector<Vector3> points;

	for (int i = p_plane_count - 1; i >= 0; i--) {
		for (int j = i - 1; j >= 0; j--) {
			for (int k = j - 1; k >= 0; k--) {
				Vector3 convex_shape_point;
				if (!p_planes[i].intersect_3(p_planes[j], p_planes[k], &convex_shape_point)) {
					continue;
				}

				bool excluded = false;
				for (int n = 0; n < p_plane_count; n++) {
					if (n != i && n != j && n != k) {
						const real_t dist = p_planes[n].distance_to(convex_shape_point);
						if (dist > p_epsilon) {
							excluded = true;
							break;
						}
					}
				}

				if (!excluded) {
					points.push_back(convex_shape_point);
				}
			}
		}
	}

	return points;
}

/* Mesh separation. It lives here, beside the flood fill of the wrapping, so
   that the error lines of both name this file. */

namespace {

struct _FaceClassify {
	struct _Link {
		int face = -1;
		int edge = -1;
	};
	bool valid = false;
	int group = -1;
	_Link links[3];
	Face3 face;
	// The triangle's box, for a cheap test before the edge comparisons.
	Vector3 min;
	Vector3 max;
};

// False only when no vertex of one triangle can lie within 0.00001 of a
// vertex of the other: some axis separates their boxes by more than 0.0001.
// NaN never separates, so such triangles still get the full test.
static _FORCE_INLINE_ bool _may_touch(const _FaceClassify &p_a, const _FaceClassify &p_b) {
	for (int a = 0; a < 3; a++) {
		if (p_b.min[a] - p_a.max[a] > (real_t)0.0001 || p_a.min[a] - p_b.max[a] > (real_t)0.0001) {
			return false;
		}
	}
	return true;
}

struct _GroupFrame {
	int face = 0;
	int next_link = 0;
};

} // namespace

// Links every pair of edges that two triangles traverse in opposite
// directions. Returns true (error) when an edge would be linked twice.
static bool _connect_faces(_FaceClassify *p_faces, int len) {
	for (int i = 0; i < len; i++) {
		for (int j = i + 1; j < len; j++) {
			if (!_may_touch(p_faces[i], p_faces[j])) {
				continue;
			}
			for (int k = 0; k < 3; k++) {
				const Vector3 &vi1 = p_faces[i].face.vertex[k];
				const Vector3 &vi2 = p_faces[i].face.vertex[(k + 1) % 3];

				for (int l = 0; l < 3; l++) {
					const Vector3 &vj2 = p_faces[j].face.vertex[l];
					const Vector3 &vj1 = p_faces[j].face.vertex[(l + 1) % 3];

					if (vi1.distance_to(vj1) < (real_t)0.00001 && vi2.distance_to(vj2) < (real_t)0.00001) {
						if (p_faces[i].links[k].face != -1 || p_faces[j].links[l].face != -1) {
							ERR_PRINT("already linked\n");
							return true;
						}

						p_faces[i].links[k].face = j;
						p_faces[i].links[k].edge = l;
						p_faces[j].links[l].face = i;
						p_faces[j].links[l].edge = k;
					}
				}
			}
		}
	}

	return false;
}

// Gives group p_group to triangle p_index and everything linked to it.
// Returns 0 when the triangle already had a group, else 1. A depth-first walk
// with its own stack (a long strip of triangles would overflow the call
// stack); a link outside the array ends the walk from that triangle only.
static int _group_face(_FaceClassify *p_faces, int len, int p_index, int p_group, LocalVector<_GroupFrame> &r_stack) {
	if (p_faces[p_index].group >= 0) {
		return 0;
	}

	p_faces[p_index].group = p_group;
	r_stack.clear();
	r_stack.push_back({ p_index, 0 });

	while (!r_stack.empty()) {
		_GroupFrame &frame = r_stack[r_stack.size() - 1];
		if (frame.next_link == 3) {
			r_stack.resize(r_stack.size() - 1);
			continue;
		}

		const int i = frame.next_link++;
		const int neighbour = p_faces[frame.face].links[i].face;
		if (neighbour == -1) {
			// An open edge (the walk reaches triangles with one through
			// their neighbours): nothing lies across it.
			continue;
		}
		if (neighbour < 0 || neighbour >= len) {
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, neighbour, len, "p_faces[p_index].links[i].face", "len");
			r_stack.resize(r_stack.size() - 1);
			continue;
		}

		if (p_faces[neighbour].group >= 0) {
			continue;
		}
		p_faces[neighbour].group = p_group;
		r_stack.push_back({ neighbour, 0 });
	}

	return 1;
}

PoolVector<PoolVector<Face3>> Geometry::separate_objects(PoolVector<Face3> p_array) {
	const int len = p_array.size();
	if (len == 0) {
		return PoolVector<PoolVector<Face3>>();
	}

	LocalVector<_FaceClassify> faces;
	faces.resize(len);
	{
		PoolVector<Face3>::Read r = p_array.read();
		for (int i = 0; i < len; i++) {
			const Face3 &f = r[i];
			faces[i].face = f;
			for (int a = 0; a < 3; a++) {
				faces[i].min[a] = MIN(f.vertex[0][a], MIN(f.vertex[1][a], f.vertex[2][a]));
				faces[i].max[a] = MAX(f.vertex[0][a], MAX(f.vertex[1][a], f.vertex[2][a]));
			}
		}
	}

	const bool error = _connect_faces(faces.ptr(), len);

	for (int i = 0; i < len; i++) {
		faces[i].valid = faces[i].links[0].face != -1 && faces[i].links[1].face != -1 && faces[i].links[2].face != -1;
	}

	ERR_FAIL_COND_V_MSG(error, PoolVector<PoolVector<Face3>>(), "Invalid geometry.");

	int group = 0;
	LocalVector<_GroupFrame> stack;
	for (int i = 0; i < len; i++) {
		if (!faces[i].valid) {
			continue;
		}
		group += _group_face(faces.ptr(), len, i, group, stack);
	}

	// Triangles with an open edge are dropped.
	LocalVector<LocalVector<Face3>> groups;
	groups.resize(group);
	for (int i = 0; i < len; i++) {
		const _FaceClassify &f = faces[i];
		if (f.valid && f.group >= 0 && f.group < group) {
			groups[f.group].push_back(f.face);
		}
	}

	PoolVector<PoolVector<Face3>> objects;
	if (objects.resize(group) != OK) {
		return PoolVector<PoolVector<Face3>>();
	}
	PoolVector<PoolVector<Face3>>::Write obw = objects.write();
	for (int i = 0; i < group; i++) {
		PoolVector<Face3> list;
		if (list.resize(groups[i].size()) != OK) {
			return PoolVector<PoolVector<Face3>>();
		}
		PoolVector<Face3>::Write lw = list.write();
		for (uint32_t k = 0; k < groups[i].size(); k++) {
			lw[k] = groups[i][k];
		}
		lw.release();
		obw[i] = list;
	}

	return objects;
}

/* Outside flood fill of the wrapping grid */

// Bits of a cell byte.
enum {
	_CELL_SOLID = 1,
	_CELL_EXTERIOR = 2,
	_CELL_STEP_MASK = 7 << 2,
	_CELL_STEP_Y_POS = 1 << 2,
	_CELL_STEP_Y_NEG = 2 << 2,
	_CELL_STEP_X_POS = 3 << 2,
	_CELL_STEP_X_NEG = 4 << 2,
	_CELL_STEP_Z_POS = 5 << 2,
	_CELL_STEP_Z_NEG = 6 << 2,
	_CELL_STEP_DONE = 7 << 2,
	_CELL_PREV_MASK = 7 << 5,
	_CELL_PREV_Y_POS = 1 << 5,
	_CELL_PREV_Y_NEG = 2 << 5,
	_CELL_PREV_X_POS = 3 << 5,
	_CELL_PREV_X_NEG = 4 << 5,
	_CELL_PREV_Z_POS = 5 << 5,
	_CELL_PREV_Z_NEG = 6 << 5,
	_CELL_PREV_FIRST = 7 << 5,
};

void Geometry::_mark_outside(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z) {
	if (p_cell_status[x][y][z] & 3) {
		return; // Solid, or reached by an earlier fill.
	}

	p_cell_status[x][y][z] = _CELL_PREV_FIRST;

	while (true) {
		uint8_t &c = p_cell_status[x][y][z];

		if ((c & _CELL_STEP_MASK) == _CELL_STEP_DONE) {
			// Every neighbour tried: go back the way the fill came.
			switch (c & _CELL_PREV_MASK) {
				case _CELL_PREV_Y_POS: {
					y++;
					ERR_FAIL_COND(y >= len_y);
				} break;
				case _CELL_PREV_Y_NEG: {
					y--;
					ERR_FAIL_COND(y < 0);
				} break;
				case _CELL_PREV_X_POS: {
					x++;
					ERR_FAIL_COND(x >= len_x);
				} break;
				case _CELL_PREV_X_NEG: {
					x--;
					ERR_FAIL_COND(x < 0);
				} break;
				case _CELL_PREV_Z_POS: {
					z++;
					ERR_FAIL_COND(z >= len_z);
				} break;
				case _CELL_PREV_Z_NEG: {
					z--;
					ERR_FAIL_COND(z < 0);
				} break;
				case _CELL_PREV_FIRST: {
					return; // Back at the start: done.
				}
				default: {
					ERR_FAIL();
				}
			}
			continue;
		}

		if ((c & _CELL_STEP_MASK) == 0) {
			c |= _CELL_EXTERIOR;
		}
		c += 1 << 2; // Next step.

		if ((c & _CELL_STEP_MASK) == _CELL_STEP_DONE) {
			continue;
		}

		int next_x = x;
		int next_y = y;
		int next_z = z;
		uint8_t prev = 0;

		switch (c & _CELL_STEP_MASK) {
			case _CELL_STEP_Y_POS: {
				next_y++;
				prev = _CELL_PREV_Y_NEG;
			} break;
			case _CELL_STEP_Y_NEG: {
				next_y--;
				prev = _CELL_PREV_Y_POS;
			} break;
			case _CELL_STEP_X_POS: {
				next_x++;
				prev = _CELL_PREV_X_NEG;
			} break;
			case _CELL_STEP_X_NEG: {
				next_x--;
				prev = _CELL_PREV_X_POS;
			} break;
			case _CELL_STEP_Z_POS: {
				next_z++;
				prev = _CELL_PREV_Z_NEG;
			} break;
			case _CELL_STEP_Z_NEG: {
				next_z--;
				prev = _CELL_PREV_Z_POS;
			} break;
			default: {
				ERR_FAIL();
			}
		}

		if (next_x < 0 || next_x >= len_x || next_y < 0 || next_y >= len_y || next_z < 0 || next_z >= len_z) {
			continue;
		}
		if (p_cell_status[next_x][next_y][next_z] & 3) {
			continue;
		}

		x = next_x;
		y = next_y;
		z = next_z;
		p_cell_status[x][y][z] = prev;
	}
}
