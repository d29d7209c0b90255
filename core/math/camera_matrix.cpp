#include "core/math/camera_matrix.h"

#include "core/ustring.h"
#include "core/vector.h"

#include <climits>

// Degrees to radians and back, as single-precision factors.
static const real_t DEG2RAD = (real_t)(Math_PI / 180.0);
static const real_t RAD2DEG = (real_t)(180.0 / Math_PI);

// Row k of the mathematical matrix as a 4-vector: (x, y, z) in the normal,
// w in d.
static _FORCE_INLINE_ Plane _row(const real_t (&p_matrix)[4][4], int p_k) {
	return Plane(p_matrix[0][p_k], p_matrix[1][p_k], p_matrix[2][p_k], p_matrix[3][p_k]);
}

static _FORCE_INLINE_ Plane _plane_add(const Plane &p_a, const Plane &p_b) {
	return Plane(p_a.normal + p_b.normal, p_a.d + p_b.d);
}

static _FORCE_INLINE_ Plane _plane_sub(const Plane &p_a, const Plane &p_b) {
	return Plane(p_a.normal - p_b.normal, p_a.d - p_b.d);
}

// The plane with normal v.xyz and distance -v.w, normalized.
static _FORCE_INLINE_ Plane _plane_from(const Plane &p_v) {
	Plane p(p_v.normal, -p_v.d);
	p.normalize();
	return p;
}

// The plane with normal -v.xyz and distance v.w, normalized.
static _FORCE_INLINE_ Plane _plane_negated_from(const Plane &p_v) {
	Plane p(-p_v.normal, p_v.d);
	p.normalize();
	return p;
}

void CameraMatrix::set_identity() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = (i == j) ? 1 : 0;
		}
	}
}

void CameraMatrix::set_zero() {
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = 0;
		}
	}
}

Plane CameraMatrix::xform4(const Plane &p_vec4) const {
	Plane ret;

	ret.normal.x = matrix[0][0] * p_vec4.normal.x + matrix[1][0] * p_vec4.normal.y + matrix[2][0] * p_vec4.normal.z + matrix[3][0] * p_vec4.d;
	ret.normal.y = matrix[0][1] * p_vec4.normal.x + matrix[1][1] * p_vec4.normal.y + matrix[2][1] * p_vec4.normal.z + matrix[3][1] * p_vec4.d;
	ret.normal.z = matrix[0][2] * p_vec4.normal.x + matrix[1][2] * p_vec4.normal.y + matrix[2][2] * p_vec4.normal.z + matrix[3][2] * p_vec4.d;
	ret.d = matrix[0][3] * p_vec4.normal.x + matrix[1][3] * p_vec4.normal.y + matrix[2][3] * p_vec4.normal.z + matrix[3][3] * p_vec4.d;
	return ret;
}

real_t CameraMatrix::get_fovy(real_t p_fovx, real_t p_aspect) {
	const double fovx_rad = (double)p_fovx * (double)DEG2RAD;
	return (real_t)(Math::atan(Math::tan(fovx_rad / 2.0) / (double)p_aspect) * 2.0 * (180.0 / Math_PI));
}

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	if (p_flip_fov) {
		// The given angle is horizontal.
		p_fovy_degrees = get_fovy(p_fovy_degrees, p_aspect);
	}

	const real_t radians = p_fovy_degrees / 2 * DEG2RAD;
	const real_t delta_z = p_z_far - p_z_near;
	const real_t sine = Math::sin(radians);

	if ((delta_z == 0) || (sine == 0) || (p_aspect == 0)) {
		return;
	}
	const real_t cotangent = Math::cos(radians) / sine;

	set_identity();

	matrix[0][0] = cotangent / p_aspect;
	matrix[1][1] = cotangent;
	matrix[2][2] = -(p_z_far + p_z_near) / delta_z;
	matrix[2][3] = -1;
	matrix[3][2] = -2 * p_z_near * p_z_far / delta_z;
	matrix[3][3] = 0;
}

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist) {
	if (p_flip_fov) {
		p_fovy_degrees = get_fovy(p_fovy_degrees, p_aspect);
	}

	real_t left, right, modeltranslation;
	const real_t ymax = p_z_near * Math::tan(p_fovy_degrees * (real_t)Math_PI / 360);
	const real_t xmax = ymax * p_aspect;
	const real_t frustumshift = (p_intraocular_dist / 2) * p_z_near / p_convergence_dist;

	switch (p_eye) {
		case 1: { // Left eye.
			left = -xmax + frustumshift;
			right = xmax + frustumshift;
			modeltranslation = p_intraocular_dist / 2;
		} break;
		case 2: { // Right eye.
			left = -xmax - frustumshift;
			right = xmax - frustumshift;
			modeltranslation = -p_intraocular_dist / 2;
		} break;
		default: { // Mono.
			left = -xmax;
			right = xmax;
			modeltranslation = 0;
		} break;
	}

	set_frustum(left, right, -ymax, ymax, p_z_near, p_z_far);

	// Move the eye sideways.
	CameraMatrix cm;
	cm.set_identity();
	cm.matrix[3][0] = modeltranslation;
	*this = *this * cm;
}

void CameraMatrix::set_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far) {
	// The lens sits in front of the display: the frustum's extents come from
	// the display halves as seen through it.
	real_t f1 = (p_intraocular_dist / 2) / p_display_to_lens;
	real_t f2 = ((p_display_width - p_intraocular_dist) / 2) / p_display_to_lens;
	real_t f3 = (p_display_width / 4) / p_display_to_lens;

	// Oversampling widens the view.
	const real_t add = ((f1 + f2) * (p_oversample - 1)) / 2;
	f1 += add;
	f2 += add;
	f3 *= p_oversample;

	// Always the aspect of one eye.
	f3 /= p_aspect;

	switch (p_eye) {
		case 1: { // Left eye.
			set_frustum(-f2 * p_z_near, f1 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
		} break;
		case 2: { // Right eye.
			set_frustum(-f1 * p_z_near, f2 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
		} break;
		default: {
		} break;
	}
}

void CameraMatrix::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	set_identity();

	matrix[0][0] = 2 / (p_right - p_left);
	matrix[3][0] = -((p_right + p_left) / (p_right - p_left));
	matrix[1][1] = 2 / (p_top - p_bottom);
	matrix[3][1] = -((p_top + p_bottom) / (p_top - p_bottom));
	matrix[2][2] = -2 / (p_zfar - p_znear);
	matrix[3][2] = -((p_zfar + p_znear) / (p_zfar - p_znear));
	matrix[3][3] = 1;
}

void CameraMatrix::set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	if (!p_flip_fov) {
		p_size *= p_aspect;
	}

	set_orthogonal(-p_size / 2, +p_size / 2, -p_size / p_aspect / 2, +p_size / p_aspect / 2, p_znear, p_zfar);
}

void CameraMatrix::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	ERR_FAIL_COND(p_right <= p_left);
	ERR_FAIL_COND(p_top <= p_bottom);
	ERR_FAIL_COND(p_far <= p_near);

	const real_t x = 2 * p_near / (p_right - p_left);
	const real_t y = 2 * p_near / (p_top - p_bottom);

	const real_t a = (p_right + p_left) / (p_right - p_left);
	const real_t b = (p_top + p_bottom) / (p_top - p_bottom);
	const real_t c = -(p_far + p_near) / (p_far - p_near);
	const real_t d = -2 * p_far * p_near / (p_far - p_near);

	set_zero();
	matrix[0][0] = x;
	matrix[1][1] = y;
	matrix[2][0] = a;
	matrix[2][1] = b;
	matrix[2][2] = c;
	matrix[2][3] = -1;
	matrix[3][2] = d;
}

void CameraMatrix::set_frustum(real_t p_size, real_t p_aspect, Vector2 p_offset, real_t p_near, real_t p_far, bool p_flip_fov) {
	if (!p_flip_fov) {
		p_size *= p_aspect;
	}

	set_frustum(-p_size / 2 + p_offset.x, +p_size / 2 + p_offset.x, -p_size / p_aspect / 2 + p_offset.y, +p_size / p_aspect / 2 + p_offset.y, p_near, p_far);
}

real_t CameraMatrix::get_z_far() const {
	const Plane new_plane = _plane_negated_from(_plane_sub(_row(matrix, 3), _row(matrix, 2)));
	return new_plane.d;
}

real_t CameraMatrix::get_z_near() const {
	const Plane new_plane = _plane_from(_plane_add(_row(matrix, 3), _row(matrix, 2)));
	return new_plane.d;
}

Vector2 CameraMatrix::get_viewport_half_extents() const {
	const Plane near_plane = _plane_from(_plane_add(_row(matrix, 3), _row(matrix, 2)));
	const Plane right_plane = _plane_from(_plane_sub(_row(matrix, 3), _row(matrix, 0)));
	const Plane top_plane = _plane_from(_plane_sub(_row(matrix, 3), _row(matrix, 1)));

	Vector3 res;
	if (!near_plane.intersect_3(right_plane, top_plane, &res)) {
		return Vector2();
	}
	return Vector2(res.x, res.y);
}

bool CameraMatrix::get_endpoints(const Transform &p_transform, Vector3 *p_8points) const {
	const Vector<Plane> planes = get_projection_planes(Transform());
	const Planes intersections[8][3] = {
		{ PLANE_FAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_FAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_BOTTOM },
	};

	for (int i = 0; i < 8; i++) {
		Vector3 point;
		const bool res = planes[intersections[i][0]].intersect_3(planes[intersections[i][1]], planes[intersections[i][2]], &point);
		ERR_FAIL_COND_V(!res, false);
		p_8points[i] = p_transform.xform(point);
	}

	return true;
}

Vector<Plane> CameraMatrix::get_projection_planes(const Transform &p_transform) const {
	// The planes come from sums and differences of the matrix rows; each is
	// normalized and then moved into world space.
	const Plane r0 = _row(matrix, 0);
	const Plane r1 = _row(matrix, 1);
	const Plane r2 = _row(matrix, 2);
	const Plane r3 = _row(matrix, 3);

	const Plane sources[6] = {
		_plane_add(r3, r2), // Near.
		_plane_sub(r3, r2), // Far.
		_plane_add(r3, r0), // Left.
		_plane_sub(r3, r1), // Top.
		_plane_sub(r3, r0), // Right.
		_plane_add(r3, r1), // Bottom.
	};

	Vector<Plane> planes;
	for (int i = 0; i < 6; i++) {
		planes.push_back(p_transform.xform(_plane_negated_from(sources[i])));
	}
	return planes;
}

CameraMatrix CameraMatrix::inverse() const {
	CameraMatrix cm = *this;
	cm.invert();
	return cm;
}

void CameraMatrix::invert() {
	// Gauss-Jordan elimination with full pivoting, on a copy so that a
	// singular matrix is left as it was instead of half reduced.
	real_t m[4][4];
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			m[i][j] = matrix[i][j];
		}
	}

	int pvt_i[4], pvt_j[4]; // Locations of the pivot elements.
	real_t determinant = 1;

	for (int k = 0; k < 4; k++) {
		// Locate the k-th pivot element.
		real_t pvt_val = m[k][k];
		pvt_i[k] = k;
		pvt_j[k] = k;
		for (int i = k; i < 4; i++) {
			for (int j = k; j < 4; j++) {
				if (Math::abs(m[i][j]) > Math::abs(pvt_val)) {
					pvt_i[k] = i;
					pvt_j[k] = j;
					pvt_val = m[i][j];
				}
			}
		}

		// The product of the pivots is the determinant.
		determinant *= pvt_val;
		if (Math::abs(determinant) < (real_t)1e-7) {
			return; // Singular (or nearly): leave the matrix as it was.
		}

		// Move the pivot's row into row k, negating the row moved out.
		int i = pvt_i[k];
		if (i != k) {
			for (int j = 0; j < 4; j++) {
				const real_t hold = -m[k][j];
				m[k][j] = m[i][j];
				m[i][j] = hold;
			}
		}

		// And the pivot's column into column k.
		int j = pvt_j[k];
		if (j != k) {
			for (i = 0; i < 4; i++) {
				const real_t hold = -m[i][k];
				m[i][k] = m[i][j];
				m[i][j] = hold;
			}
		}

		// Divide column k by minus the pivot (the pivot itself stays).
		for (i = 0; i < 4; i++) {
			if (i != k) {
				m[i][k] /= (-pvt_val);
			}
		}

		// Reduce the matrix.
		for (i = 0; i < 4; i++) {
			const real_t hold = m[i][k];
			for (j = 0; j < 4; j++) {
				if (i != k && j != k) {
					m[i][j] += hold * m[k][j];
				}
			}
		}

		// Divide row k by the pivot.
		for (j = 0; j < 4; j++) {
			if (j != k) {
				m[k][j] /= pvt_val;
			}
		}

		// Replace the pivot by its reciprocal.
		m[k][k] = 1 / pvt_val;
	}

	// Undo the exchanges, in reverse order.
	for (int k = 3; k >= 0; k--) {
		int i = pvt_j[k]; // Rows to swap correspond to the pivot's column.
		if (i != k) {
			for (int j = 0; j < 4; j++) {
				const real_t hold = m[k][j];
				m[k][j] = -m[i][j];
				m[i][j] = hold;
			}
		}

		int j = pvt_i[k]; // Columns to swap correspond to the pivot's row.
		if (j != k) {
			for (i = 0; i < 4; i++) {
				const real_t hold = m[i][k];
				m[i][k] = -m[i][j];
				m[i][j] = hold;
			}
		}
	}

	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			matrix[i][j] = m[i][j];
		}
	}
}

CameraMatrix::CameraMatrix() {
	set_identity();
}

CameraMatrix CameraMatrix::operator*(const CameraMatrix &p_matrix) const {
	CameraMatrix new_matrix;

	for (int j = 0; j < 4; j++) {
		for (int i = 0; i < 4; i++) {
			real_t ab = 0;
			for (int k = 0; k < 4; k++) {
				ab += matrix[k][i] * p_matrix.matrix[j][k];
			}
			new_matrix.matrix[j][i] = ab;
		}
	}

	return new_matrix;
}

void CameraMatrix::set_light_bias() {
	set_zero();
	matrix[0][0] = 0.5;
	matrix[1][1] = 0.5;
	matrix[2][2] = 0.5;
	matrix[3][0] = 0.5;
	matrix[3][1] = 0.5;
	matrix[3][2] = 0.5;
	matrix[3][3] = 1;
}

void CameraMatrix::set_light_atlas_rect(const Rect2 &p_rect) {
	set_zero();
	matrix[0][0] = p_rect.size.width;
	matrix[1][1] = p_rect.size.height;
	matrix[2][2] = 1;
	matrix[3][0] = p_rect.position.x;
	matrix[3][1] = p_rect.position.y;
	matrix[3][3] = 1;
}

CameraMatrix::operator String() const {
	String str;
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			str += String((j > 0) ? ", " : "\n") + String::num(matrix[i][j]);
		}
	}

	return str;
}

real_t CameraMatrix::get_aspect() const {
	const Vector2 vp_he = get_viewport_half_extents();
	return vp_he.x / vp_he.y;
}

int CameraMatrix::get_pixels_per_meter(int p_for_pixel_width) const {
	const Vector3 result = xform(Vector3(1, 0, -1));
	const real_t pixels = (result.x * (real_t)0.5 + (real_t)0.5) * p_for_pixel_width;
	// A degenerate projection gives no finite width; converting that to an
	// integer would be undefined.
	if (Math::is_nan(pixels)) {
		return 0;
	}
	if (pixels >= (real_t)INT_MAX) {
		return INT_MAX;
	}
	if (pixels <= (real_t)INT_MIN) {
		return INT_MIN;
	}
	return int(pixels);
}

bool CameraMatrix::is_orthogonal() const {
	return matrix[3][3] == 1;
}

real_t CameraMatrix::get_fov() const {
	const Plane right_plane = _plane_from(_plane_sub(_row(matrix, 3), _row(matrix, 0)));

	if ((matrix[2][0] == 0) && (matrix[2][1] == 0)) {
		// Symmetric frustum.
		return Math::acos(Math::abs(right_plane.normal.x)) * 2 * RAD2DEG;
	} else {
		// Off-centre: measure the left and right halves apart.
		const Plane left_plane = _plane_from(_plane_add(_row(matrix, 3), _row(matrix, 0)));
		return (Math::acos(Math::abs(left_plane.normal.x)) + Math::acos(Math::abs(right_plane.normal.x))) * RAD2DEG;
	}
}

void CameraMatrix::make_scale(const Vector3 &p_scale) {
	set_identity();
	matrix[0][0] = p_scale.x;
	matrix[1][1] = p_scale.y;
	matrix[2][2] = p_scale.z;
}

void CameraMatrix::scale_translate_to_fit(const AABB &p_aabb) {
	const Vector3 min = p_aabb.position;
	const Vector3 max = p_aabb.position + p_aabb.size;

	matrix[0][0] = 2 / (max.x - min.x);
	matrix[1][0] = 0;
	matrix[2][0] = 0;
	matrix[3][0] = -(max.x + min.x) / (max.x - min.x);

	matrix[0][1] = 0;
	matrix[1][1] = 2 / (max.y - min.y);
	matrix[2][1] = 0;
	matrix[3][1] = -(max.y + min.y) / (max.y - min.y);

	matrix[0][2] = 0;
	matrix[1][2] = 0;
	matrix[2][2] = 2 / (max.z - min.z);
	matrix[3][2] = -(max.z + min.z) / (max.z - min.z);

	matrix[0][3] = 0;
	matrix[1][3] = 0;
	matrix[2][3] = 0;
	matrix[3][3] = 1;
}

CameraMatrix::operator Transform() const {
	Transform tr;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			tr.basis.elements[i][j] = matrix[j][i];
		}
	}
	tr.origin = Vector3(matrix[3][0], matrix[3][1], matrix[3][2]);
	return tr;
}

CameraMatrix::CameraMatrix(const Transform &p_transform) {
	const Transform &tr = p_transform;

	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			matrix[j][i] = tr.basis.elements[i][j];
		}
		matrix[i][3] = 0;
	}
	matrix[3][0] = tr.origin.x;
	matrix[3][1] = tr.origin.y;
	matrix[3][2] = tr.origin.z;
	matrix[3][3] = 1;
}
