#include "core/math/transform.h"

#include "core/ustring.h"

void Transform::affine_invert() {
	if (!basis.is_invertible()) {
		// Prints the Basis::invert error and changes nothing. The origin is
		// kept too: B * (-o) with the un-inverted B would be a wrong origin.
		basis.invert();
		return;
	}
	basis.invert();
	origin = basis.xform(-origin);
}

Transform Transform::affine_inverse() const {
	Transform ret = *this;
	ret.affine_invert();
	return ret;
}

void Transform::invert() {
	basis.transpose();
	origin = basis.xform(-origin);
}

Transform Transform::inverse() const {
	Transform ret = *this;
	ret.invert();
	return ret;
}

void Transform::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Transform Transform::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return Transform(Basis(p_axis, p_phi), Vector3()) * (*this);
}

void Transform::rotate_basis(const Vector3 &p_axis, real_t p_phi) {
	basis.rotate(p_axis, p_phi);
}

Transform Transform::looking_at(const Vector3 &p_target, const Vector3 &p_up) const {
	Transform t = *this;
	t.set_look_at(origin, p_target, p_up);
	return t;
}

void Transform::set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up) {
	ERR_FAIL_COND(p_eye == p_target);
	ERR_FAIL_COND(p_up.length() == 0);

	Vector3 v_x, v_y, v_z;

	// z goes from the target to the eye.
	v_z = p_eye - p_target;
	v_z.normalize();

	v_y = p_up;

	v_x = v_y.cross(v_z);

	// Recompute y = z cross x.
	v_y = v_z.cross(v_x);

	v_x.normalize();
	v_y.normalize();

	// Up parallel to the view direction leaves no x axis.
	ERR_FAIL_COND(v_x.length() == 0);

	basis.set(v_x, v_y, v_z);
	origin = p_eye;
}

Transform Transform::interpolate_with(const Transform &p_transform, real_t p_c) const {
	const Vector3 src_scale = basis.get_scale();
	const Quat src_rot = basis.get_rotation_quat();
	const Vector3 src_loc = origin;

	const Vector3 dst_scale = p_transform.basis.get_scale();
	const Quat dst_rot = p_transform.basis.get_rotation_quat();
	const Vector3 dst_loc = p_transform.origin;

	Transform interp;
	interp.basis.set_quat_scale(src_rot.slerp(dst_rot, p_c).normalized(), src_scale.linear_interpolate(dst_scale, p_c));
	interp.origin = src_loc.linear_interpolate(dst_loc, p_c);

	return interp;
}

void Transform::scale(const Vector3 &p_scale) {
	basis.scale(p_scale);
	origin *= p_scale;
}

Transform Transform::scaled(const Vector3 &p_scale) const {
	Transform t = *this;
	t.scale(p_scale);
	return t;
}

void Transform::scale_basis(const Vector3 &p_scale) {
	basis.scale(p_scale);
}

void Transform::translate(real_t p_tx, real_t p_ty, real_t p_tz) {
	translate(Vector3(p_tx, p_ty, p_tz));
}

void Transform::translate(const Vector3 &p_translation) {
	for (int i = 0; i < 3; i++) {
		origin[i] += basis[i].dot(p_translation);
	}
}

Transform Transform::translated(const Vector3 &p_translation) const {
	Transform t = *this;
	t.translate(p_translation);
	return t;
}

void Transform::orthonormalize() {
	basis.orthonormalize();
}

Transform Transform::orthonormalized() const {
	Transform _copy = *this;
	_copy.orthonormalize();
	return _copy;
}

bool Transform::is_equal_approx(const Transform &p_transform) const {
	return basis.is_equal_approx(p_transform.basis) && origin.is_equal_approx(p_transform.origin);
}

bool Transform::operator==(const Transform &p_transform) const {
	return (basis == p_transform.basis && origin == p_transform.origin);
}

bool Transform::operator!=(const Transform &p_transform) const {
	return (basis != p_transform.basis || origin != p_transform.origin);
}

Plane Transform::xform(const Plane &p_plane) const {
	// The normal goes through the inverse-transpose of the basis; a singular
	// basis prints the Basis::invert error and is used un-inverted.
	Basis b = basis.inverse();
	b.transpose();

	Vector3 normal = b.xform(p_plane.normal);
	normal.normalize();

	const Vector3 point = xform(p_plane.normal * p_plane.d);
	return Plane(normal, normal.dot(point));
}

Plane Transform::xform_inv(const Plane &p_plane) const {
	// The inverse-transpose of the inverse's basis is the transpose of this
	// basis.
	const Transform inv = affine_inverse();
	const Basis basis_transpose = basis.transposed();

	Vector3 normal = basis_transpose.xform(p_plane.normal);
	normal.normalize();

	const Vector3 point = inv.xform(p_plane.normal * p_plane.d);
	return Plane(normal, normal.dot(point));
}

AABB Transform::xform(const AABB &p_aabb) const {
	// Each output axis sums the smaller and the larger of the two ends'
	// contributions from every input axis.
	const Vector3 min = p_aabb.position;
	const Vector3 max = p_aabb.position + p_aabb.size;
	Vector3 tmin, tmax;
	for (int i = 0; i < 3; i++) {
		tmin[i] = tmax[i] = origin[i];
		for (int j = 0; j < 3; j++) {
			const real_t e = basis[i][j] * min[j];
			const real_t f = basis[i][j] * max[j];
			if (e < f) {
				tmin[i] += e;
				tmax[i] += f;
			} else {
				tmin[i] += f;
				tmax[i] += e;
			}
		}
	}
	AABB r_aabb;
	r_aabb.position = tmin;
	r_aabb.size = tmax - tmin;
	return r_aabb;
}

AABB Transform::xform_inv(const AABB &p_aabb) const {
	// Not a fast path: the eight corners, one by one.
	const Vector3 vertices[8] = {
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x + p_aabb.size.x, p_aabb.position.y, p_aabb.position.z),
		Vector3(p_aabb.position.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x, p_aabb.position.y + p_aabb.size.y, p_aabb.position.z),
		Vector3(p_aabb.position.x, p_aabb.position.y, p_aabb.position.z + p_aabb.size.z),
		Vector3(p_aabb.position.x, p_aabb.position.y, p_aabb.position.z)
	};

	AABB ret;
	ret.position = xform_inv(vertices[0]);

	for (int i = 1; i < 8; i++) {
		ret.expand_to(xform_inv(vertices[i]));
	}

	return ret;
}

void Transform::operator*=(const Transform &p_transform) {
	origin = xform(p_transform.origin);
	basis *= p_transform.basis;
}

Transform Transform::operator*(const Transform &p_transform) const {
	Transform t = *this;
	t *= p_transform;
	return t;
}

Transform::operator String() const {
	return basis.operator String() + " - " + origin.operator String();
}

Transform::Transform(const Basis &p_basis, const Vector3 &p_origin)
    : basis(p_basis),
      origin(p_origin) {
}

Transform::Transform(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z, const Vector3 &p_origin)
    : origin(p_origin) {
	basis.set(p_x, p_y, p_z);
}

Transform::Transform(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t ox, real_t oy, real_t oz) {
	basis = Basis(xx, xy, xz, yx, yy, yz, zx, zy, zz);
	origin = Vector3(ox, oy, oz);
}
