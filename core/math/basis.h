#ifndef BASIS_H
#define BASIS_H

// 3x3 matrix of single-precision floats: the rotation, scale and shear of
// everything 3D. Stored as three rows; the x, y and z axes of the basis are
// its columns, and a vector is transformed as a column vector. Global
// operations multiply on the left, local ones on the right.

#include "core/math/quat.h"
#include "core/math/vector3.h"

class String;

class Basis {
	// The determinant expanded along row 0, as invert() computes it.
	real_t _cofactor_determinant() const;

public:
	Vector3 elements[3] = {
		Vector3(1, 0, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, 1)
	};

	// Rows; unchecked.
	_FORCE_INLINE_ const Vector3 &operator[](int p_row) const { return elements[p_row]; }
	_FORCE_INLINE_ Vector3 &operator[](int p_row) { return elements[p_row]; }

	// A singular basis (zero determinant) prints an error and stays as it is.
	void invert();
	// Whether invert() succeeds.
	bool is_invertible() const;
	void transpose();

	Basis inverse() const;
	Basis transposed() const;

	_FORCE_INLINE_ real_t determinant() const;

	// Rows (t, b, z) of a basis whose third row is the unit vector p_z.
	void from_z(const Vector3 &p_z);

	// Columns.
	_FORCE_INLINE_ Vector3 get_axis(int p_axis) const {
		return Vector3(elements[0][p_axis], elements[1][p_axis], elements[2][p_axis]);
	}
	_FORCE_INLINE_ void set_axis(int p_axis, const Vector3 &p_value) {
		elements[0][p_axis] = p_value.x;
		elements[1][p_axis] = p_value.y;
		elements[2][p_axis] = p_value.z;
	}
	_FORCE_INLINE_ Vector3 get_row(int p_row) const { return elements[p_row]; }
	_FORCE_INLINE_ void set_row(int p_row, const Vector3 &p_value) { elements[p_row] = p_value; }
	_FORCE_INLINE_ Vector3 get_main_diagonal() const {
		return Vector3(elements[0][0], elements[1][1], elements[2][2]);
	}

	void rotate(const Vector3 &p_axis, real_t p_phi);
	Basis rotated(const Vector3 &p_axis, real_t p_phi) const;
	void rotate_local(const Vector3 &p_axis, real_t p_phi);
	Basis rotated_local(const Vector3 &p_axis, real_t p_phi) const;
	void rotate(const Vector3 &p_euler);
	Basis rotated(const Vector3 &p_euler) const;
	void rotate(const Quat &p_quat);
	Basis rotated(const Quat &p_quat) const;

	// The rotation part of a basis that may hold scale and a reflection.
	Vector3 get_rotation_euler() const;
	void get_rotation_axis_angle(Vector3 &r_axis, real_t &r_angle) const;
	void get_rotation_axis_angle_local(Vector3 &r_axis, real_t &r_angle) const;
	Quat get_rotation_quat() const;
	Vector3 get_rotation() const { return get_rotation_euler(); }

	// Splits the basis into rotref * diag(scale) and returns the scale.
	Vector3 rotref_posscale_decomposition(Basis &r_rotref) const;

	// Euler angles in six orders; set_euler_ABC builds R_A * R_B * R_C.
	Vector3 get_euler_xyz() const;
	void set_euler_xyz(const Vector3 &p_euler);
	Vector3 get_euler_xzy() const;
	void set_euler_xzy(const Vector3 &p_euler);
	Vector3 get_euler_yzx() const;
	void set_euler_yzx(const Vector3 &p_euler);
	Vector3 get_euler_yxz() const;
	void set_euler_yxz(const Vector3 &p_euler);
	Vector3 get_euler_zxy() const;
	void set_euler_zxy(const Vector3 &p_euler);
	Vector3 get_euler_zyx() const;
	void set_euler_zyx(const Vector3 &p_euler);

	// The default order is YXZ.
	Vector3 get_euler() const { return get_euler_yxz(); }
	void set_euler(const Vector3 &p_euler) { set_euler_yxz(p_euler); }

	// A basis that is not a rotation prints an error and gives the identity.
	Quat get_quat() const;
	// The same formulas without the rotation check, for callers that test
	// the result themselves.
	Quat get_quat_unchecked() const;
	// No normalisation check.
	void set_quat(const Quat &p_quat);

	// No rotation check.
	void get_axis_angle(Vector3 &r_axis, real_t &r_angle) const;
	// The axis must be unit length, else the basis stays as it is.
	void set_axis_angle(const Vector3 &p_axis, real_t p_phi);

	// Row i times p_scale[i] (global).
	void scale(const Vector3 &p_scale);
	Basis scaled(const Vector3 &p_scale) const;

	// Column i times p_scale[i] (local).
	void scale_local(const Vector3 &p_scale);
	Basis scaled_local(const Vector3 &p_scale) const;

	// Column lengths, negated when the determinant is negative.
	Vector3 get_scale() const;
	Vector3 get_scale_abs() const;
	// Row lengths, negated when the determinant is negative.
	Vector3 get_scale_local() const;

	// The diagonal matrix of p_scale, then rotated globally.
	void set_axis_angle_scale(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale);
	void set_euler_scale(const Vector3 &p_euler, const Vector3 &p_scale);
	void set_quat_scale(const Quat &p_quat, const Vector3 &p_scale);

	// Column 0, 1 or 2 dotted with v.
	_FORCE_INLINE_ real_t tdotx(const Vector3 &v) const {
		return elements[0][0] * v[0] + elements[1][0] * v[1] + elements[2][0] * v[2];
	}
	_FORCE_INLINE_ real_t tdoty(const Vector3 &v) const {
		return elements[0][1] * v[0] + elements[1][1] * v[1] + elements[2][1] * v[2];
	}
	_FORCE_INLINE_ real_t tdotz(const Vector3 &v) const {
		return elements[0][2] * v[0] + elements[1][2] * v[1] + elements[2][2] * v[2];
	}

	// Row by row Vector3::is_equal_approx, with p_epsilon in place of the
	// shared tolerance (the default gives exactly that comparison).
	bool is_equal_approx(const Basis &p_basis, real_t p_epsilon = (real_t)CMP_TOLERANCE) const;
	// Compares a and b entry by entry with the ratio test; this basis
	// plays no part.
	bool is_equal_approx_ratio(const Basis &a, const Basis &b, real_t p_epsilon = (real_t)UNIT_TOLERANCE) const;

	// Exact comparison of the nine floats.
	bool operator==(const Basis &p_matrix) const;
	bool operator!=(const Basis &p_matrix) const;

	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const;
	// The transpose times the vector (the inverse for orthonormal bases).
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const;
	_FORCE_INLINE_ void operator*=(const Basis &p_matrix);
	_FORCE_INLINE_ Basis operator*(const Basis &p_matrix) const;
	_FORCE_INLINE_ void operator+=(const Basis &p_matrix);
	_FORCE_INLINE_ Basis operator+(const Basis &p_matrix) const;
	_FORCE_INLINE_ void operator-=(const Basis &p_matrix);
	_FORCE_INLINE_ Basis operator-(const Basis &p_matrix) const;
	_FORCE_INLINE_ void operator*=(real_t p_val);
	_FORCE_INLINE_ Basis operator*(real_t p_val) const;

	// Index of the rounded basis in the table of the 24 rotations that map
	// axes onto axes (0 when none matches), and the reverse.
	int get_orthogonal_index() const;
	void set_orthogonal_index(int p_index);

	void set_diagonal(const Vector3 &p_diag);

	bool is_orthogonal() const;
	bool is_diagonal() const;
	bool is_rotation() const;
	bool is_symmetric() const;

	// Jacobi: makes a symmetric basis diagonal and returns the accumulated
	// rotation.
	Basis diagonalize();

	// Rotation by quaternion slerp, row lengths blended linearly.
	Basis slerp(const Basis &p_to, const real_t &p_weight) const;

	operator String() const;

	_FORCE_INLINE_ void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		elements[0][0] = xx;
		elements[0][1] = xy;
		elements[0][2] = xz;
		elements[1][0] = yx;
		elements[1][1] = yy;
		elements[1][2] = yz;
		elements[2][0] = zx;
		elements[2][1] = zy;
		elements[2][2] = zz;
	}
	// Columns.
	_FORCE_INLINE_ void set(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
		set_axis(0, p_x);
		set_axis(1, p_y);
		set_axis(2, p_z);
	}

	// Gram-Schmidt on the columns x, y, z; no determinant check.
	void orthonormalize();
	Basis orthonormalized() const;

	operator Quat() const { return get_quat(); }

	Basis(const Quat &p_quat) { set_quat(p_quat); }
	Basis(const Quat &p_quat, const Vector3 &p_scale) { set_quat_scale(p_quat, p_scale); }

	// YXZ Euler angles.
	explicit Basis(const Vector3 &p_euler) { set_euler(p_euler); }
	Basis(const Vector3 &p_euler, const Vector3 &p_scale) { set_euler_scale(p_euler, p_scale); }

	// A failed axis check leaves the identity.
	Basis(const Vector3 &p_axis, real_t p_phi) { set_axis_angle(p_axis, p_phi); }
	Basis(const Vector3 &p_axis, real_t p_phi, const Vector3 &p_scale) { set_axis_angle_scale(p_axis, p_phi, p_scale); }

	// The nine entries in row order.
	_FORCE_INLINE_ Basis(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	}

	// The three axes, stored as columns.
	_FORCE_INLINE_ Basis(const Vector3 &p_x_axis, const Vector3 &p_y_axis, const Vector3 &p_z_axis) {
		set(p_x_axis, p_y_axis, p_z_axis);
	}

	_FORCE_INLINE_ Basis() {}
};

real_t Basis::determinant() const {
	return elements[0][0] * (elements[1][1] * elements[2][2] - elements[2][1] * elements[1][2]) -
	       elements[1][0] * (elements[2][2] * elements[0][1] - elements[2][1] * elements[0][2]) +
	       elements[2][0] * (elements[1][2] * elements[0][1] - elements[1][1] * elements[0][2]);
}

Vector3 Basis::xform(const Vector3 &p_vector) const {
	return Vector3(
	    elements[0].dot(p_vector),
	    elements[1].dot(p_vector),
	    elements[2].dot(p_vector));
}

Vector3 Basis::xform_inv(const Vector3 &p_vector) const {
	return Vector3(
	    (elements[0][0] * p_vector.x) + (elements[1][0] * p_vector.y) + (elements[2][0] * p_vector.z),
	    (elements[0][1] * p_vector.x) + (elements[1][1] * p_vector.y) + (elements[2][1] * p_vector.z),
	    (elements[0][2] * p_vector.x) + (elements[1][2] * p_vector.y) + (elements[2][2] * p_vector.z));
}

void Basis::operator*=(const Basis &p_matrix) {
	set(
	    p_matrix.tdotx(elements[0]), p_matrix.tdoty(elements[0]), p_matrix.tdotz(elements[0]),
	    p_matrix.tdotx(elements[1]), p_matrix.tdoty(elements[1]), p_matrix.tdotz(elements[1]),
	    p_matrix.tdotx(elements[2]), p_matrix.tdoty(elements[2]), p_matrix.tdotz(elements[2]));
}

Basis Basis::operator*(const Basis &p_matrix) const {
	return Basis(
	    p_matrix.tdotx(elements[0]), p_matrix.tdoty(elements[0]), p_matrix.tdotz(elements[0]),
	    p_matrix.tdotx(elements[1]), p_matrix.tdoty(elements[1]), p_matrix.tdotz(elements[1]),
	    p_matrix.tdotx(elements[2]), p_matrix.tdoty(elements[2]), p_matrix.tdotz(elements[2]));
}

void Basis::operator+=(const Basis &p_matrix) {
	elements[0] += p_matrix.elements[0];
	elements[1] += p_matrix.elements[1];
	elements[2] += p_matrix.elements[2];
}

Basis Basis::operator+(const Basis &p_matrix) const {
	Basis ret(*this);
	ret += p_matrix;
	return ret;
}

void Basis::operator-=(const Basis &p_matrix) {
	elements[0] -= p_matrix.elements[0];
	elements[1] -= p_matrix.elements[1];
	elements[2] -= p_matrix.elements[2];
}

Basis Basis::operator-(const Basis &p_matrix) const {
	Basis ret(*this);
	ret -= p_matrix;
	return ret;
}

void Basis::operator*=(real_t p_val) {
	elements[0] *= p_val;
	elements[1] *= p_val;
	elements[2] *= p_val;
}

Basis Basis::operator*(real_t p_val) const {
	Basis ret(*this);
	ret *= p_val;
	return ret;
}

#endif // BASIS_H
