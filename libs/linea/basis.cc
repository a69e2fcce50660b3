// Basis class: frames and their rotation.
#include "basis.h"

// Holds a frame of three axis vectors and turns it in place. The Euler and axis-angle rotations
// first build a matrix or quaternion, then hand it to the overload that transforms each axis in
// turn.
Basis::Basis() : i(1, 0, 0), j(0, 1, 0), k(0, 0, 1) {}

Basis::Basis(const Vector3 &i, const Vector3 &j, const Vector3 &k) : i(i), j(j), k(k) {}

Basis::Basis(const Vector3 &dir, bool)
{
	k = dir;
	j = Vector3(0, 1, 0);
	// A dir of (0, 0, 1) gives i = (1, 0, 0) and then j = (0, 1, 0); a dir along the up hint
	// leaves both at zero.
	i = cross_product(j, k);
	j = cross_product(k, i);
}

void Basis::rotate(scalar_t x, scalar_t y, scalar_t z)
{
	Matrix4x4 rot;
	rot.set_rotation(Vector3(x, y, z));
	rotate(rot);
}

void Basis::rotate(const Vector3 &axis, scalar_t angle)
{
	Quaternion q;
	q.set_rotation(axis, angle);
	rotate(q);
}

void Basis::rotate(const Matrix4x4 &mat)
{
	i.transform(mat);
	j.transform(mat);
	k.transform(mat);
}

void Basis::rotate(const Quaternion &quat)
{
	i.transform(quat);
	j.transform(quat);
	k.transform(quat);
}

Matrix3x3 Basis::create_rotation_matrix() const
{
	Matrix3x3 res;
	res.set_column_vector(i, 0);
	res.set_column_vector(j, 1);
	res.set_column_vector(k, 2);
	return res;
}
