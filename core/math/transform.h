#ifndef TRANSFORM_H
#define TRANSFORM_H

// 3D affine transform: a Basis (the linear part) and an origin. Global
// operations act in the parent's frame and multiply on the left; local ones
// act along the transform's own axes.

#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"

class String;

class Transform {
public:
	Basis basis;
	Vector3 origin;

	// For orthonormal bases only: the transpose stands for the inverse.
	void invert();
	Transform inverse() const;

	// A basis that cannot be inverted prints the Basis::invert error and
	// leaves the transform unchanged.
	void affine_invert();
	Transform affine_inverse() const;

	// Global: both basis and origin turn.
	Transform rotated(const Vector3 &p_axis, real_t p_phi) const;
	void rotate(const Vector3 &p_axis, real_t p_phi);
	void rotate_basis(const Vector3 &p_axis, real_t p_phi);

	// Looks along -z: the -z axis points from the eye toward the target.
	void set_look_at(const Vector3 &p_eye, const Vector3 &p_target, const Vector3 &p_up);
	Transform looking_at(const Vector3 &p_target, const Vector3 &p_up) const;

	// Global: rows of the basis and the origin are scaled.
	void scale(const Vector3 &p_scale);
	Transform scaled(const Vector3 &p_scale) const;
	void scale_basis(const Vector3 &p_scale);

	// Local: the origin moves along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty, real_t p_tz);
	void translate(const Vector3 &p_translation);
	Transform translated(const Vector3 &p_translation) const;

	const Basis &get_basis() const { return basis; }
	void set_basis(const Basis &p_basis) { basis = p_basis; }

	const Vector3 &get_origin() const { return origin; }
	void set_origin(const Vector3 &p_origin) { origin = p_origin; }

	void orthonormalize();
	Transform orthonormalized() const;
	bool is_equal_approx(const Transform &p_transform) const;

	bool operator==(const Transform &p_transform) const;
	bool operator!=(const Transform &p_transform) const;

	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const;
	// The transpose of the basis times (v - origin): exact only for
	// orthonormal bases.
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const;

	// The normal goes through the inverse-transpose of the basis.
	Plane xform(const Plane &p_plane) const;
	Plane xform_inv(const Plane &p_plane) const;

	// The box enclosing the transformed box.
	AABB xform(const AABB &p_aabb) const;
	AABB xform_inv(const AABB &p_aabb) const;

	void operator*=(const Transform &p_transform);
	Transform operator*(const Transform &p_transform) const;

	// Scale, rotation (slerp) and origin interpolated separately.
	Transform interpolate_with(const Transform &p_transform, real_t p_c) const;

	void set(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t tx, real_t ty, real_t tz) {
		basis.set(xx, xy, xz, yx, yy, yz, zx, zy, zz);
		origin.x = tx;
		origin.y = ty;
		origin.z = tz;
	}

	operator String() const;

	// The nine basis entries in row order, then the origin.
	Transform(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz, real_t ox, real_t oy, real_t oz);
	Transform(const Basis &p_basis, const Vector3 &p_origin = Vector3());
	// Three axes (the basis columns) and the origin.
	Transform(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z, const Vector3 &p_origin);
	Transform() {}
};

_FORCE_INLINE_ Vector3 Transform::xform(const Vector3 &p_vector) const {
	return Vector3(
	    basis[0].dot(p_vector) + origin.x,
	    basis[1].dot(p_vector) + origin.y,
	    basis[2].dot(p_vector) + origin.z);
}

_FORCE_INLINE_ Vector3 Transform::xform_inv(const Vector3 &p_vector) const {
	const Vector3 v = p_vector - origin;

	return Vector3(
	    (basis.elements[0][0] * v.x) + (basis.elements[1][0] * v.y) + (basis.elements[2][0] * v.z),
	    (basis.elements[0][1] * v.x) + (basis.elements[1][1] * v.y) + (basis.elements[2][1] * v.z),
	    (basis.elements[0][2] * v.x) + (basis.elements[1][2] * v.y) + (basis.elements[2][2] * v.z));
}

#endif // TRANSFORM_H
