#include "core/math/face3.h"

#include "core/math/geometry.h"
#include "core/ustring.h"

bool Face3::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *p_intersection) const {
	return Geometry::ray_intersects_triangle(p_from, p_dir, vertex[0], vertex[1], vertex[2], p_intersection);
}

bool Face3::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *p_intersection) const {
	return Geometry::segment_intersects_triangle(p_from, p_to, vertex[0], vertex[1], vertex[2], p_intersection);
}

int Face3::split_by_plane(const Plane &p_plane, Face3 p_res[3], bool p_is_point_over[3]) const {
	ERR_FAIL_COND_V(is_degenerate(), 0);

	Vector3 above[4];
	int above_count = 0;

	Vector3 below[4];
	int below_count = 0;

	for (int i = 0; i < 3; i++) {
		if (p_plane.has_point(vertex[i], (real_t)CMP_TOLERANCE)) {
			// In the plane: it belongs to both sides.
			ERR_FAIL_COND_V(above_count >= 4, 0);
			above[above_count++] = vertex[i];
			ERR_FAIL_COND_V(below_count >= 4, 0);
			below[below_count++] = vertex[i];

		} else {
			const bool over = p_plane.is_point_over(vertex[i]);
			if (over) {
				ERR_FAIL_COND_V(above_count >= 4, 0);
				above[above_count++] = vertex[i];
			} else {
				ERR_FAIL_COND_V(below_count >= 4, 0);
				below[below_count++] = vertex[i];
			}

			// The edge crosses the plane only when its far end lies strictly
			// on the other side. A far end in the plane is a vertex of both
			// sides already; taking it again as a crossing point would count
			// it twice and overflow the sides.
			const Vector3 &next = vertex[(i + 1) % 3];
			Vector3 inters;
			if (!p_plane.has_point(next, (real_t)CMP_TOLERANCE) && p_plane.is_point_over(next) != over && p_plane.intersects_segment(vertex[i], next, &inters)) {
				ERR_FAIL_COND_V(above_count >= 4, 0);
				above[above_count++] = inters;
				ERR_FAIL_COND_V(below_count >= 4, 0);
				below[below_count++] = inters;
			}
		}
	}

	int polygons_created = 0;

	ERR_FAIL_COND_V(above_count >= 4 && below_count >= 4, 0);

	if (above_count >= 3) {
		p_res[polygons_created] = Face3(above[0], above[1], above[2]);
		p_is_point_over[polygons_created] = true;
		polygons_created++;

		if (above_count == 4) {
			p_res[polygons_created] = Face3(above[2], above[3], above[0]);
			p_is_point_over[polygons_created] = true;
			polygons_created++;
		}
	}

	if (below_count >= 3) {
		p_res[polygons_created] = Face3(below[0], below[1], below[2]);
		p_is_point_over[polygons_created] = false;
		polygons_created++;

		if (below_count == 4) {
			p_res[polygons_created] = Face3(below[2], below[3], below[0]);
			p_is_point_over[polygons_created] = false;
			polygons_created++;
		}
	}

	return polygons_created;
}

bool Face3::is_degenerate() const {
	const Vector3 normal = vec3_cross(vertex[0] - vertex[1], vertex[0] - vertex[2]);
	return (normal.length_squared() < (real_t)1e-10);
}

Face3::Side Face3::get_side_of(const Face3 &p_face, ClockDirection p_clock_dir) const {
	int over = 0, under = 0;

	const Plane plane = get_plane(p_clock_dir);

	for (int i = 0; i < 3; i++) {
		const Vector3 &v = p_face.vertex[i];

		if (plane.has_point(v)) { // Coplanar: counts for neither side.
			continue;
		}

		if (plane.is_point_over(v)) {
			over++;
		} else {
			under++;
		}
	}

	if (over > 0 && under == 0) {
		return SIDE_OVER;
	} else if (under > 0 && over == 0) {
		return SIDE_UNDER;
	} else if (under == 0 && over == 0) {
		return SIDE_COPLANAR;
	} else {
		return SIDE_SPANNING;
	}
}

Vector3 Face3::get_random_point_inside() const {
	const real_t a = Math::random((real_t)0, (real_t)1);
	const real_t b = Math::random((real_t)0, (real_t)1);
	const real_t lo = MIN(a, b);
	const real_t hi = MAX(a, b);

	return vertex[0] * lo + vertex[1] * (hi - lo) + vertex[2] * (1 - hi);
}

Plane Face3::get_plane(ClockDirection p_dir) const {
	Vector3 normal = p_dir == CLOCKWISE
	                     ? (vertex[0] - vertex[2]).cross(vertex[0] - vertex[1])
	                     : (vertex[0] - vertex[1]).cross(vertex[0] - vertex[2]);
	normal.normalize();
	return Plane(normal, normal.dot(vertex[0]));
}

Vector3 Face3::get_median_point() const {
	return (vertex[0] + vertex[1] + vertex[2]) / 3.0f;
}

real_t Face3::get_area() const {
	return vec3_cross(vertex[0] - vertex[1], vertex[0] - vertex[2]).length() * (real_t)0.5;
}

ClockDirection Face3::get_clock_dir() const {
	const Vector3 normal = vec3_cross(vertex[0] - vertex[1], vertex[0] - vertex[2]);
	return (normal.dot(vertex[0]) < 0) ? COUNTERCLOCKWISE : CLOCKWISE;
}

bool Face3::intersects_aabb(const AABB &p_aabb) const {
	// The box must straddle the triangle's plane.
	if (!p_aabb.intersects_plane(get_plane())) {
		return false;
	}

	// The box's axes.
	for (int axis = 0; axis < 3; axis++) {
		const real_t aabb_min = p_aabb.position[axis];
		const real_t aabb_max = p_aabb.position[axis] + p_aabb.size[axis];
		real_t tri_min = vertex[0][axis];
		real_t tri_max = vertex[0][axis];
		for (int i = 1; i < 3; i++) {
			if (vertex[i][axis] > tri_max) {
				tri_max = vertex[i][axis];
			}
			if (vertex[i][axis] < tri_min) {
				tri_min = vertex[i][axis];
			}
		}

		if (tri_max < aabb_min || aabb_max < tri_min) {
			return false;
		}
	}

	// The cross products of the box's edges with the triangle's edges.
	const Vector3 edge_norms[3] = {
		vertex[0] - vertex[1],
		vertex[1] - vertex[2],
		vertex[2] - vertex[0],
	};

	for (int i = 0; i < 12; i++) {
		Vector3 from, to;
		p_aabb.get_edge(i, from, to);
		const Vector3 e1 = from - to;
		for (int j = 0; j < 3; j++) {
			const Vector3 e2 = edge_norms[j];

			Vector3 axis = vec3_cross(e1, e2);

			if (axis.length_squared() < (real_t)0.0001) {
				continue; // Coplanar edges.
			}
			axis.normalize();

			const Vector3 half_extents = p_aabb.size * (real_t)0.5;
			const real_t center = axis.dot(p_aabb.position + half_extents);
			const real_t radius = (p_aabb.size.x * Math::abs(axis.x) + p_aabb.size.y * Math::abs(axis.y) + p_aabb.size.z * Math::abs(axis.z)) * (real_t)0.5;
			const real_t min_a = center - radius;
			const real_t max_a = center + radius;

			real_t min_b = 0, max_b = 0;
			for (int k = 0; k < 3; k++) {
				const real_t d = axis.dot(vertex[k]);
				if (k == 0 || d > max_b) {
					max_b = d;
				}
				if (k == 0 || d < min_b) {
					min_b = d;
				}
			}

			if (max_a < min_b || max_b < min_a) {
				return false;
			}
		}
	}

	return true;
}

Face3::operator String() const {
	return vertex[0].operator String() + ", " + vertex[1].operator String() + ", " + vertex[2].operator String();
}

void Face3::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 3; i++) {
		const Vector3 v = p_transform.xform(vertex[i]);
		const real_t d = p_normal.dot(v);

		if (i == 0 || d > r_max) {
			r_max = d;
		}

		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

void Face3::get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *p_vertices, int *p_count, int p_max) const {
	if (p_max <= 0) {
		return;
	}

	// The direction in the triangle's own space.
	const Vector3 n = p_transform.basis.xform_inv(p_normal);

	// The whole face.
	if (get_plane().normal.dot(n) > (real_t)0.98) {
		*p_count = MIN(3, p_max);

		for (int i = 0; i < *p_count; i++) {
			p_vertices[i] = p_transform.xform(vertex[i]);
		}

		return;
	}

	// The support vertex; ties keep the lower index.
	int vert_support_idx = -1;
	real_t support_max = 0;

	for (int i = 0; i < 3; i++) {
		const real_t d = n.dot(vertex[i]);

		if (i == 0 || d > support_max) {
			support_max = d;
			vert_support_idx = i;
		}
	}

	// An edge through the support vertex that is (nearly) perpendicular to
	// the direction.
	for (int i = 0; i < 3; i++) {
		if (i != vert_support_idx && i + 1 != vert_support_idx) {
			continue;
		}

		real_t dot = (vertex[i] - vertex[(i + 1) % 3]).normalized().dot(n);
		dot = Math::abs(dot);
		if (dot < (real_t)0.05) {
			*p_count = MIN(2, p_max);

			for (int j = 0; j < *p_count; j++) {
				p_vertices[j] = p_transform.xform(vertex[(j + i) % 3]);
			}

			return;
		}
	}

	*p_count = 1;
	p_vertices[0] = p_transform.xform(vertex[vert_support_idx]);
}

Vector3 Face3::get_closest_point_to(const Vector3 &p_point) const {
	const Vector3 edge0 = vertex[1] - vertex[0];
	const Vector3 edge1 = vertex[2] - vertex[0];
	const Vector3 v0 = vertex[0] - p_point;

	const real_t a = edge0.dot(edge0);
	const real_t b = edge0.dot(edge1);
	const real_t c = edge1.dot(edge1);
	const real_t d = edge0.dot(v0);
	const real_t e = edge1.dot(v0);

	const real_t det = a * c - b * b;
	real_t s = b * e - c * d;
	real_t t = b * d - a * e;

	if (s + t < det) {
		if (s < 0) {
			if (t < 0) {
				if (d < 0) {
					s = CLAMP(-d / a, (real_t)0, (real_t)1);
					t = 0;
				} else {
					s = 0;
					t = CLAMP(-e / c, (real_t)0, (real_t)1);
				}
			} else {
				s = 0;
				t = CLAMP(-e / c, (real_t)0, (real_t)1);
			}
		} else if (t < 0) {
			s = CLAMP(-d / a, (real_t)0, (real_t)1);
			t = 0;
		} else {
			const real_t inv_det = 1 / det;
			s *= inv_det;
			t *= inv_det;
		}
	} else {
		const real_t denom = a - 2 * b + c;
		if (s < 0) {
			if (c + e > b + d) {
				s = CLAMP((c + e - b - d) / denom, (real_t)0, (real_t)1);
				t = 1 - s;
			} else {
				s = 0;
				t = CLAMP(-e / c, (real_t)0, (real_t)1);
			}
		} else if (t < 0) {
			if (a + d > b + e) {
				s = CLAMP((c + e - b - d) / denom, (real_t)0, (real_t)1);
				t = 1 - s;
			} else {
				s = CLAMP(-d / a, (real_t)0, (real_t)1);
				t = 0;
			}
		} else {
			s = CLAMP((c + e - b - d) / denom, (real_t)0, (real_t)1);
			t = 1 - s;
		}
	}

	return vertex[0] + s * edge0 + t * edge1;
}
