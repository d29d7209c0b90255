#include "core/math/basis.h"

#include "core/ustring.h"

#define cofac(row1, col1, row2, col2) \
	(elements[row1][col1] * elements[row2][col2] - elements[row1][col2] * elements[row2][col1])

void Basis::from_z(const Vector3 &p_z) {
	if (Math::abs(p_z.z) > (real_t)Math_SQRT12) {
		// Choose p in the y-z plane.
		const real_t a = p_z[1] * p_z[1] + p_z[2] * p_z[2];
		const real_t k = 1 / Math::sqrt(a);
		elements[0] = Vector3(0, -p_z[2] * k, p_z[1] * k);
		elements[1] = Vector3(a * k, -p_z[0] * elements[0][2], p_z[0] * elements[0][1]);
	} else {
		// Choose p in the x-y plane.
		const real_t a = p_z.x * p_z.x + p_z.y * p_z.y;
		const real_t k = 1 / Math::sqrt(a);
		elements[0] = Vector3(-p_z.y * k, p_z.x * k, 0);
		elements[1] = Vector3(-p_z.z * elements[0].y, p_z.z * elements[0].x, a * k);
	}
	elements[2] = p_z;
}

real_t Basis::_cofactor_determinant() const {
	return elements[0][0] * cofac(1, 1, 2, 2) +
	       elements[0][1] * cofac(1, 2, 2, 0) +
	       elements[0][2] * cofac(1, 0, 2, 1);
}

bool Basis::is_invertible() const {
	return _cofactor_determinant() != 0;
}

void Basis::invert() {
	const real_t co[3] = {
		cofac(1, 1, 2, 2), cofac(1, 2, 2, 0), cofac(1, 0, 2, 1)
	};
	const real_t det = _cofactor_determinant();

	ERR_FAIL_COND(det == 0);

	const real_t s = 1 / det;

	set(co[0] * s, cofac(0, 2, 2, 1) * s, cofac(0, 1, 1, 2) * s,
	    co[1] * s, cofac(0, 0, 2, 2) * s, cofac(0, 2, 1, 0) * s,
	    co[2] * s, cofac(0, 1, 2, 0) * s, cofac(0, 0, 1, 1) * s);
}

void Basis::orthonormalize() {
	// Gram-Schmidt process.
	Vector3 x = get_axis(0);
	Vector3 y = get_axis(1);
	Vector3 z = get_axis(2);

	x.normalize();
	y = (y - x * (x.dot(y)));
	y.normalize();
	z = (z - x * (x.dot(z)) - y * (y.dot(z)));
	z.normalize();

	set_axis(0, x);
	set_axis(1, y);
	set_axis(2, z);
}

Basis Basis::orthonormalized() const {
	Basis c = *this;
	c.orthonormalize();
	return c;
}

bool Basis::is_orthogonal() const {
	const Basis identity;
	const Basis m = (*this) * transposed();
	return m.is_equal_approx(identity);
}

bool Basis::is_diagonal() const {
	return (
	    Math::is_zero_approx(elements[0][1]) && Math::is_zero_approx(elements[0][2]) &&
	    Math::is_zero_approx(elements[1][0]) && Math::is_zero_approx(elements[1][2]) &&
	    Math::is_zero_approx(elements[2][0]) && Math::is_zero_approx(elements[2][1]));
}

bool Basis::is_rotation() const {
	return Math::is_equal_approx(determinant(), (real_t)1, (real_t)UNIT_TOLERANCE) && is_orthogonal();
}

bool Basis::is_symmetric() const {
	if (!Math::is_equal_approx_ratio(elements[0][1], elements[1][0], (real_t)UNIT_TOLERANCE)) {
		return false;
	}
	if (!Math::is_equal_approx_ratio(elements[0][2], elements[2][0], (real_t)UNIT_TOLERANCE)) {
		return false;
	}
	if (!Math::is_equal_approx_ratio(elements[1][2], elements[2][1], (real_t)UNIT_TOLERANCE)) {
		return false;
	}
	return true;
}

Basis Basis::diagonalize() {
	// Jacobi eigenvalue iteration: each step zeroes the largest
	// off-diagonal entry by a plane rotation.
	ERR_FAIL_COND_V(!is_symmetric(), Basis());

	const int ite_max = 1024;

	real_t off_matrix_norm_2 = elements[0][1] * elements[0][1] + elements[0][2] * elements[0][2] + elements[1][2] * elements[1][2];

	int ite = 0;
	Basis acc_rot;
	while (off_matrix_norm_2 > (real_t)1e-10 && ite++ < ite_max) {
		const real_t el01_2 = elements[0][1] * elements[0][1];
		const real_t el02_2 = elements[0][2] * elements[0][2];
		const real_t el12_2 = elements[1][2] * elements[1][2];
		// Find the pivot element.
		int i, j;
		if (el01_2 > el02_2) {
			if (el12_2 > el01_2) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 1;
			}
		} else {
			if (el12_2 > el02_2) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 2;
			}
		}

		// Compute the rotation angle.
		real_t angle;
		if (Math::is_equal_approx(elements[j][j], elements[i][i])) {
			angle = (real_t)Math_PI / 4;
		} else {
			angle = (real_t)0.5 * Math::atan(2 * elements[i][j] / (elements[j][j] - elements[i][i]));
		}

		// Compute the rotation matrix.
		Basis rot;
		rot.elements[i][i] = rot.elements[j][j] = Math::cos(angle);
		rot.elements[i][j] = -(rot.elements[j][i] = Math::sin(angle));

		// Update the off-diagonal norm.
		off_matrix_norm_2 -= elements[i][j] * elements[i][j];

		// Apply the rotation.
		*this = rot * *this * rot.transposed();
		acc_rot = rot * acc_rot;
	}

	return acc_rot;
}

Basis Basis::inverse() const {
	Basis inv = *this;
	inv.invert();
	return inv;
}

void Basis::transpose() {
	SWAP(elements[0][1], elements[1][0]);
	SWAP(elements[0][2], elements[2][0]);
	SWAP(elements[1][2], elements[2][1]);
}

Basis Basis::transposed() const {
	Basis tr = *this;
	tr.transpose();
	return tr;
}

void Basis::scale(const Vector3 &p_scale) {
	elements[0][0] *= p_scale.x;
	elements[0][1] *= p_scale.x;
	elements[0][2] *= p_scale.x;
	elements[1][0] *= p_scale.y;
	elements[1][1] *= p_scale.y;
	elements[1][2] *= p_scale.y;
	elements[2][0] *= p_scale.z;
	elements[2][1] *= p_scale.z;
	elements[2][2] *= p_scale.z;
}

Basis Basis::scaled(const Vector3 &p_scale) const {
	Basis m = *this;
	m.scale(p_scale);
	return m;
}

void Basis::scale_local(const Vector3 &p_scale) {
	// A full product with the diagonal matrix, as the other local
	// operations do.
	*this = scaled_local(p_scale);
}

Basis Basis::scaled_local(const Vector3 &p_scale) const {
	Basis b;
	b.set_diagonal(p_scale);
	return (*this) * b;
}

Vector3 Basis::get_scale_abs() const {
	return Vector3(
	    Vector3(elements[0][0], elements[1][0], elements[2][0]).length(),
	    Vector3(elements[0][1], elements[1][1], elements[2][1]).length(),
	    Vector3(elements[0][2], elements[1][2], elements[2][2]).length());
}

Vector3 Basis::get_scale_local() const {
	const real_t det_sign = SGN(determinant());
	return det_sign * Vector3(elements[0].length(), elements[1].length(), elements[2].length());
}

Vector3 Basis::get_scale() const {
	// A reflection cannot be told apart from a negative scale; it is put
	// into the sign of all three scales.
	const real_t det_sign = SGN(determinant());
	return det_sign * get_scale_abs();
}

Vector3 Basis::rotref_posscale_decomposition(Basis &r_rotref) const {
	Basis &rotref = r_rotref;
	ERR_FAIL_COND_V(determinant() == 0, Vector3());

	const Basis m = transposed() * (*this);
	ERR_FAIL_COND_V(!m.is_diagonal(), Vector3());

	const Vector3 scale = get_scale();
	Basis inv_scale;
	inv_scale.set_diagonal(scale.inverse());
	rotref = (*this) * inv_scale;

	ERR_FAIL_COND_V(!rotref.is_orthogonal(), Vector3());
	return scale.abs();
}

void Basis::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

void Basis::rotate_local(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated_local(p_axis, p_phi);
}

Basis Basis::rotated_local(const Vector3 &p_axis, real_t p_phi) const {
	return (*this) * Basis(p_axis, p_phi);
}

Basis Basis::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return Basis(p_axis, p_phi) * (*this);
}

Basis Basis::rotated(const Vector3 &p_euler) const {
	return Basis(p_euler) * (*this);
}

void Basis::rotate(const Vector3 &p_euler) {
	*this = rotated(p_euler);
}

Basis Basis::rotated(const Quat &p_quat) const {
	return Basis(p_quat) * (*this);
}

void Basis::rotate(const Quat &p_quat) {
	*this = rotated(p_quat);
}

// The rotation part: an orthonormalized copy, negated whole when it holds a
// reflection, so that its determinant is +1.
static Basis _rotation_part(Basis p_m) {
	p_m.orthonormalize();
	const real_t det = p_m.determinant();
	if (det < 0) {
		p_m.scale(Vector3(-1, -1, -1));
	}
	return p_m;
}

Vector3 Basis::get_rotation_euler() const {
	return _rotation_part(*this).get_euler();
}

Quat Basis::get_rotation_quat() const {
	return _rotation_part(*this).get_quat();
}

void Basis::get_rotation_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
	_rotation_part(*this).get_axis_angle(r_axis, r_angle);
}

void Basis::get_rotation_axis_angle_local(Vector3 &r_axis, real_t &r_angle) const {
	_rotation_part(transposed()).get_axis_angle(r_axis, r_angle);
	r_angle = -r_angle;
}

// Euler angles. In every reader, 0.99999 separates the regular formulas
// from gimbal lock, where one angle is fixed at +-pi/2 and another at 0.

Vector3 Basis::get_euler_xyz() const {
	// R = Rx Ry Rz:
	// cy*cz          -cy*sz           sy
	// cz*sx*sy+cx*sz  cx*cz-sx*sy*sz -cy*sx
	// -cx*cz*sy+sx*sz cz*sx+cx*sy*sz  cx*cy
	Vector3 euler;
	const real_t sy = elements[0][2];
	if (sy < (real_t)0.99999) {
		if (sy > -(real_t)0.99999) {
			// A pure rotation about y has an exact reading.
			if (elements[1][0] == 0 && elements[0][1] == 0 && elements[1][2] == 0 && elements[2][1] == 0 && elements[1][1] == 1) {
				euler.x = 0;
				euler.y = Math::atan2(elements[0][2], elements[0][0]);
				euler.z = 0;
			} else {
				euler.x = Math::atan2(-elements[1][2], elements[2][2]);
				euler.y = Math::asin(sy);
				euler.z = Math::atan2(-elements[0][1], elements[0][0]);
			}
		} else {
			euler.x = Math::atan2(elements[2][1], elements[1][1]);
			euler.y = -(real_t)Math_PI / 2;
			euler.z = 0;
		}
	} else {
		euler.x = Math::atan2(elements[2][1], elements[1][1]);
		euler.y = (real_t)Math_PI / 2;
		euler.z = 0;
	}
	return euler;
}

Vector3 Basis::get_euler_xzy() const {
	// R = Rx Rz Ry:
	// cz*cy             -sz             cz*sy
	// sx*sy+cx*cy*sz    cx*cz           cx*sz*sy-cy*sx
	// cy*sx*sz          cz*sx           cx*cy+sx*sz*sy
	Vector3 euler;
	const real_t sz = elements[0][1];
	if (sz < (real_t)0.99999) {
		if (sz > -(real_t)0.99999) {
			euler.x = Math::atan2(elements[2][1], elements[1][1]);
			euler.y = Math::atan2(elements[0][2], elements[0][0]);
			euler.z = Math::asin(-sz);
		} else {
			euler.x = -Math::atan2(elements[1][2], elements[2][2]);
			euler.y = 0;
			euler.z = (real_t)Math_PI / 2;
		}
	} else {
		euler.x = -Math::atan2(elements[1][2], elements[2][2]);
		euler.y = 0;
		euler.z = -(real_t)Math_PI / 2;
	}
	return euler;
}

Vector3 Basis::get_euler_yzx() const {
	// R = Ry Rz Rx:
	// cy*cz             sy*sx-cy*cx*sz     cx*sy+cy*sz*sx
	// sz                cz*cx              -cz*sx
	// -cz*sy            cy*sx+cx*sy*sz     cy*cx-sy*sz*sx
	Vector3 euler;
	const real_t sz = elements[1][0];
	if (sz < (real_t)0.99999) {
		if (sz > -(real_t)0.99999) {
			euler.x = Math::atan2(-elements[1][2], elements[1][1]);
			euler.y = Math::atan2(-elements[2][0], elements[0][0]);
			euler.z = Math::asin(sz);
		} else {
			euler.x = Math::atan2(elements[2][1], elements[2][2]);
			euler.y = 0;
			euler.z = -(real_t)Math_PI / 2;
		}
	} else {
		euler.x = Math::atan2(elements[2][1], elements[2][2]);
		euler.y = 0;
		euler.z = (real_t)Math_PI / 2;
	}
	return euler;
}

Vector3 Basis::get_euler_yxz() const {
	// R = Ry Rx Rz:
	// cy*cz+sy*sx*sz    cz*sy*sx-cy*sz        cx*sy
	// cx*sz             cx*cz                 -sx
	// cy*sx*sz-cz*sy    cy*cz*sx+sy*sz        cy*cx
	Vector3 euler;
	const real_t m12 = elements[1][2];
	if (m12 < (real_t)0.99999) {
		if (m12 > -(real_t)0.99999) {
			// A pure rotation about x has an exact reading.
			if (elements[1][0] == 0 && elements[0][1] == 0 && elements[0][2] == 0 && elements[2][0] == 0 && elements[0][0] == 1) {
				euler.x = Math::atan2(-m12, elements[1][1]);
				euler.y = 0;
				euler.z = 0;
			} else {
				euler.x = Math::asin(-m12);
				euler.y = Math::atan2(elements[0][2], elements[2][2]);
				euler.z = Math::atan2(elements[1][0], elements[1][1]);
			}
		} else {
			euler.x = (real_t)Math_PI * (real_t)0.5;
			euler.y = Math::atan2(elements[0][1], elements[0][0]);
			euler.z = 0;
		}
	} else {
		euler.x = -(real_t)Math_PI * (real_t)0.5;
		euler.y = -Math::atan2(elements[0][1], elements[0][0]);
		euler.z = 0;
	}
	return euler;
}

Vector3 Basis::get_euler_zxy() const {
	// R = Rz Rx Ry:
	// cz*cy-sz*sx*sy    -cx*sz                cz*sy+cy*sz*sx
	// cy*sz+cz*sx*sy    cz*cx                 sz*sy-cz*cy*sx
	// -cx*sy            sx                    cx*cy
	Vector3 euler;
	const real_t sx = elements[2][1];
	if (sx < (real_t)0.99999) {
		if (sx > -(real_t)0.99999) {
			euler.x = Math::asin(sx);
			euler.y = Math::atan2(-elements[2][0], elements[2][2]);
			euler.z = Math::atan2(-elements[0][1], elements[1][1]);
		} else {
			euler.x = -(real_t)Math_PI / 2;
			euler.y = Math::atan2(elements[0][2], elements[0][0]);
			euler.z = 0;
		}
	} else {
		euler.x = (real_t)Math_PI / 2;
		euler.y = Math::atan2(elements[0][2], elements[0][0]);
		euler.z = 0;
	}
	return euler;
}

Vector3 Basis::get_euler_zyx() const {
	// R = Rz Ry Rx:
	// cz*cy             cz*sy*sx-cx*sz        sz*sx+cz*cx*cy
	// cy*sz             cz*cx+sz*sy*sx        cx*sz*sy-cz*sx
	// -sy               cy*sx                 cy*cx
	Vector3 euler;
	const real_t sy = elements[2][0];
	if (sy < (real_t)0.99999) {
		if (sy > -(real_t)0.99999) {
			euler.x = Math::atan2(elements[2][1], elements[2][2]);
			euler.y = Math::asin(-sy);
			euler.z = Math::atan2(elements[1][0], elements[0][0]);
		} else {
			euler.x = 0;
			euler.y = (real_t)Math_PI / 2;
			euler.z = -Math::atan2(elements[0][1], elements[1][1]);
		}
	} else {
		euler.x = 0;
		euler.y = -(real_t)Math_PI / 2;
		euler.z = -Math::atan2(elements[0][1], elements[1][1]);
	}
	return euler;
}

// The three elementary rotations; products of them are full 3x3 products.
static Basis _rot_x(real_t p_angle) {
	const real_t c = Math::cos(p_angle);
	const real_t s = Math::sin(p_angle);
	return Basis(1, 0, 0, 0, c, -s, 0, s, c);
}

static Basis _rot_y(real_t p_angle) {
	const real_t c = Math::cos(p_angle);
	const real_t s = Math::sin(p_angle);
	return Basis(c, 0, s, 0, 1, 0, -s, 0, c);
}

static Basis _rot_z(real_t p_angle) {
	const real_t c = Math::cos(p_angle);
	const real_t s = Math::sin(p_angle);
	return Basis(c, -s, 0, s, c, 0, 0, 0, 1);
}

void Basis::set_euler_xyz(const Vector3 &p_euler) {
	*this = _rot_x(p_euler.x) * _rot_y(p_euler.y) * _rot_z(p_euler.z);
}

void Basis::set_euler_xzy(const Vector3 &p_euler) {
	*this = _rot_x(p_euler.x) * _rot_z(p_euler.z) * _rot_y(p_euler.y);
}

void Basis::set_euler_yzx(const Vector3 &p_euler) {
	*this = _rot_y(p_euler.y) * _rot_z(p_euler.z) * _rot_x(p_euler.x);
}

void Basis::set_euler_yxz(const Vector3 &p_euler) {
	*this = _rot_y(p_euler.y) * _rot_x(p_euler.x) * _rot_z(p_euler.z);
}

void Basis::set_euler_zxy(const Vector3 &p_euler) {
	*this = _rot_z(p_euler.z) * _rot_x(p_euler.x) * _rot_y(p_euler.y);
}

void Basis::set_euler_zyx(const Vector3 &p_euler) {
	*this = _rot_z(p_euler.z) * _rot_y(p_euler.y) * _rot_x(p_euler.x);
}

bool Basis::is_equal_approx(const Basis &p_basis, real_t p_epsilon) const {
	// The scalar approximate equality, with the tolerance scaling with the
	// left operand and never below p_epsilon.
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			const real_t a = elements[i][j];
			const real_t b = p_basis.elements[i][j];
			if (a == b) {
				continue;
			}
			real_t tolerance = p_epsilon * Math::abs(a);
			if (tolerance < p_epsilon) {
				tolerance = p_epsilon;
			}
			if (!(Math::abs(a - b) < tolerance)) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::is_equal_approx_ratio(const Basis &a, const Basis &b, real_t p_epsilon) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (!Math::is_equal_approx_ratio(a.elements[i][j], b.elements[i][j], p_epsilon)) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::operator==(const Basis &p_matrix) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (elements[i][j] != p_matrix.elements[i][j]) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::operator!=(const Basis &p_matrix) const {
	return (!(*this == p_matrix));
}

Basis::operator String() const {
	String mtx;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0) {
				mtx += ", ";
			}
			mtx += String::num(elements[i][j]);
		}
	}
	return mtx;
}

Quat Basis::get_quat() const {
	ERR_FAIL_COND_V_MSG(!is_rotation(), Quat(), "Basis must be normalized in order to be casted to a Quaternion. Use get_rotation_quat() or call orthonormalized() if the Basis contains linearly independent vectors.");
	return get_quat_unchecked();
}

Quat Basis::get_quat_unchecked() const {
	// Allow getting a quaternion from an unnormalized transform.
	const Basis &m = *this;
	const real_t trace = m.elements[0][0] + m.elements[1][1] + m.elements[2][2];
	real_t temp[4];

	if (trace > 0) {
		const real_t s = Math::sqrt(trace + 1);
		temp[3] = (s * (real_t)0.5);
		const real_t inv = (real_t)0.5 / s;

		temp[0] = ((m.elements[2][1] - m.elements[1][2]) * inv);
		temp[1] = ((m.elements[0][2] - m.elements[2][0]) * inv);
		temp[2] = ((m.elements[1][0] - m.elements[0][1]) * inv);
	} else {
		const int i = m.elements[0][0] < m.elements[1][1]
		                  ? (m.elements[1][1] < m.elements[2][2] ? 2 : 1)
		                  : (m.elements[0][0] < m.elements[2][2] ? 2 : 0);
		const int j = (i + 1) % 3;
		const int k = (i + 2) % 3;

		const real_t s = Math::sqrt(m.elements[i][i] - m.elements[j][j] - m.elements[k][k] + 1);
		temp[i] = s * (real_t)0.5;
		const real_t inv = (real_t)0.5 / s;

		temp[3] = (m.elements[k][j] - m.elements[j][k]) * inv;
		temp[j] = (m.elements[j][i] + m.elements[i][j]) * inv;
		temp[k] = (m.elements[k][i] + m.elements[i][k]) * inv;
	}

	return Quat(temp[0], temp[1], temp[2], temp[3]);
}

// The 24 rotations that map the coordinate axes onto coordinate axes, in
// the fixed order that stored orientation indices refer to (rows e00..e22).
static const int8_t _ortho_bases[24][9] = {
	{ 1, 0, 0, 0, 1, 0, 0, 0, 1 },
	{ 0, -1, 0, 1, 0, 0, 0, 0, 1 },
	{ -1, 0, 0, 0, -1, 0, 0, 0, 1 },
	{ 0, 1, 0, -1, 0, 0, 0, 0, 1 },
	{ 1, 0, 0, 0, 0, -1, 0, 1, 0 },
	{ 0, 0, 1, 1, 0, 0, 0, 1, 0 },
	{ -1, 0, 0, 0, 0, 1, 0, 1, 0 },
	{ 0, 0, -1, -1, 0, 0, 0, 1, 0 },
	{ 1, 0, 0, 0, -1, 0, 0, 0, -1 },
	{ 0, 1, 0, 1, 0, 0, 0, 0, -1 },
	{ -1, 0, 0, 0, 1, 0, 0, 0, -1 },
	{ 0, -1, 0, -1, 0, 0, 0, 0, -1 },
	{ 1, 0, 0, 0, 0, 1, 0, -1, 0 },
	{ 0, 0, -1, 1, 0, 0, 0, -1, 0 },
	{ -1, 0, 0, 0, 0, -1, 0, -1, 0 },
	{ 0, 0, 1, -1, 0, 0, 0, -1, 0 },
	{ 0, 0, 1, 0, 1, 0, -1, 0, 0 },
	{ 0, -1, 0, 0, 0, 1, -1, 0, 0 },
	{ 0, 0, -1, 0, -1, 0, -1, 0, 0 },
	{ 0, 1, 0, 0, 0, -1, -1, 0, 0 },
	{ 0, 0, 1, 0, -1, 0, 1, 0, 0 },
	{ 0, 1, 0, 0, 0, 1, 1, 0, 0 },
	{ 0, 0, -1, 0, 1, 0, 1, 0, 0 },
	{ 0, -1, 0, 0, 0, -1, 1, 0, 0 }
};

int Basis::get_orthogonal_index() const {
	// Could be sped up if needed.
	int rounded[9];
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			const real_t v = elements[i][j];
			rounded[i * 3 + j] = v > (real_t)0.5 ? 1 : (v < (real_t)-0.5 ? -1 : 0);
		}
	}

	for (int i = 0; i < 24; i++) {
		bool match = true;
		for (int k = 0; k < 9; k++) {
			if (_ortho_bases[i][k] != rounded[k]) {
				match = false;
				break;
			}
		}
		if (match) {
			return i;
		}
	}

	return 0;
}

void Basis::set_orthogonal_index(int p_index) {
	// There are only 24 orthogonal bases.
	ERR_FAIL_INDEX(p_index, 24);

	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			elements[i][j] = _ortho_bases[p_index][i * 3 + j];
		}
	}
}

void Basis::get_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
	real_t angle, x, y, z;
	// Margin that tells the identity from a half turn.
	const double epsilon2 = 0.1;

	if ((Math::abs(elements[1][0] - elements[0][1]) < CMP_TOLERANCE) && (Math::abs(elements[2][0] - elements[0][2]) < CMP_TOLERANCE) && (Math::abs(elements[2][1] - elements[1][2]) < CMP_TOLERANCE)) {
		// Symmetric matrix: the angle is 0 or 180 degrees.
		if ((Math::abs(elements[1][0] + elements[0][1]) < epsilon2) && (Math::abs(elements[2][0] + elements[0][2]) < epsilon2) && (Math::abs(elements[2][1] + elements[1][2]) < epsilon2) && (Math::abs(elements[0][0] + elements[1][1] + elements[2][2] - 3) < epsilon2)) {
			// The identity: angle 0, any axis.
			r_axis = Vector3(0, 1, 0);
			r_angle = 0;
			return;
		}
		// 180 degrees.
		angle = (real_t)Math_PI;
		const real_t xx = (elements[0][0] + 1) / 2;
		const real_t yy = (elements[1][1] + 1) / 2;
		const real_t zz = (elements[2][2] + 1) / 2;
		const real_t xy = (elements[1][0] + elements[0][1]) / 4;
		const real_t xz = (elements[2][0] + elements[0][2]) / 4;
		const real_t yz = (elements[2][1] + elements[1][2]) / 4;

		if ((xx > yy) && (xx > zz)) { // elements[0][0] is the largest diagonal term.
			if (xx < CMP_TOLERANCE) {
				x = 0;
				y = (real_t)Math_SQRT12;
				z = (real_t)Math_SQRT12;
			} else {
				x = Math::sqrt(xx);
				y = xy / x;
				z = xz / x;
			}
		} else if (yy > zz) { // elements[1][1] is the largest diagonal term.
			if (yy < CMP_TOLERANCE) {
				x = (real_t)Math_SQRT12;
				y = 0;
				z = (real_t)Math_SQRT12;
			} else {
				y = Math::sqrt(yy);
				x = xy / y;
				z = yz / y;
			}
		} else { // elements[2][2] is the largest diagonal term.
			if (zz < CMP_TOLERANCE) {
				x = (real_t)Math_SQRT12;
				y = (real_t)Math_SQRT12;
				z = 0;
			} else {
				z = Math::sqrt(zz);
				x = xz / z;
				y = yz / z;
			}
		}
		r_axis = Vector3(x, y, z);
		r_angle = angle;
		return;
	}

	// Not symmetric: the axis comes from the antisymmetric part.
	const real_t s = Math::sqrt((elements[1][2] - elements[2][1]) * (elements[1][2] - elements[2][1]) + (elements[2][0] - elements[0][2]) * (elements[2][0] - elements[0][2]) + (elements[0][1] - elements[1][0]) * (elements[0][1] - elements[1][0]));

	angle = Math::acos((elements[0][0] + elements[1][1] + elements[2][2] - 1) / 2);
	x = (elements[2][1] - elements[1][2]) / s;
	y = (elements[0][2] - elements[2][0]) / s;
	z = (elements[1][0] - elements[0][1]) / s;

	r_axis = Vector3(x, y, z);
	r_angle = angle;
}

void Basis::set_quat(const Quat &p_quat) {
	const real_t d = p_quat.length_squared();
	const real_t s = 2 / d;
	const real_t xs = p_quat.x * s, ys = p_quat.y * s, zs = p_quat.z * s;
	const real_t wx = p_quat.w * xs, wy = p_quat.w * ys, wz = p_quat.w * zs;
	const real_t xx = p_quat.x * xs, xy = p_quat.x * ys, xz = p_quat.x * zs;
	const real_t yy = p_quat.y * ys, yz = p_quat.y * zs, zz = p_quat.z * zs;
	set(1 - (yy + zz), xy - wz, xz + wy,
	    xy + wz, 1 - (xx + zz), yz - wx,
	    xz - wy, yz + wx, 1 - (xx + yy));
}

void Basis::set_axis_angle(const Vector3 &p_axis, real_t p_phi) {
	ERR_FAIL_COND_MSG(!p_axis.is_normalized(), "The axis Vector3 must be normalized.");
	const real_t x = p_axis.x;
	const real_t y = p_axis.y;
	const real_t z = p_axis.z;
	const real_t c = Math::cos(p_phi);
	const real_t s = Math::sin(p_phi);

	elements[0][0] = x * x + c * (1 - x * x);
	elements[1][1] = y * y + c * (1 - y * y);
	elements[2][2] = z * z + c * (1 - z * z);

	real_t t = (1 - c) * x * y;
	elements[0][1] = t - s * z;
	elements[1][0] = t + s * z;

	t = (1 - c) * x * z;
	elements[0][2] = t + s * y;
	elements[2][0] = t - s * y;

	t = (1 - c) * y * z;
	elements[1][2] = t - s * x;
	elements[2][1] = t + s * x;
}

void Basis::set_axis_angle_scale(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale) {
	set_diagonal(p_scale);
	rotate(p_axis, p_phi);
}

void Basis::set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale) {
	set_diagonal(p_scale);
	rotate(p_euler);
}

void Basis::set_quat_scale(const Quat &p_quat, const Vector3 &p_scale) {
	set_diagonal(p_scale);
	rotate(p_quat);
}

void Basis::set_diagonal(const Vector3 &p_diag) {
	elements[0][0] = p_diag.x;
	elements[0][1] = 0;
	elements[0][2] = 0;

	elements[1][0] = 0;
	elements[1][1] = p_diag.y;
	elements[1][2] = 0;

	elements[2][0] = 0;
	elements[2][1] = 0;
	elements[2][2] = p_diag.z;
}

Basis Basis::slerp(const Basis &p_to, const real_t &p_weight) const {
	// Each basis reports its own error and counts as the identity rotation
	// when it is not a pure rotation.
	const Quat from(*this);
	const Quat to(p_to);

	Basis b(from.slerp(to, p_weight));
	b.elements[0] *= Math::lerp(elements[0].length(), p_to.elements[0].length(), p_weight);
	b.elements[1] *= Math::lerp(elements[1].length(), p_to.elements[1].length(), p_weight);
	b.elements[2] *= Math::lerp(elements[2].length(), p_to.elements[2].length(), p_weight);

	return b;
}
