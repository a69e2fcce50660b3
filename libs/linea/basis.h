// Basis class: an orthogonal frame of three axis vectors.
#ifndef LINEA_BASIS_H_
#define LINEA_BASIS_H_

#include "linea_types.h"
#include "vector.h"
#include "matrix.h"
#include "quat.h"
#include "linea_api.h"

LINEA_API_BEGIN

class Basis {
  public:
	Vector3 i, j, k;

	Basis();
	Basis(const Vector3 &i, const Vector3 &j, const Vector3 &k);
	// k = dir with (0, 1, 0) as the up hint; nothing is normalised and
	// left_handed does not change the construction
	Basis(const Vector3 &dir, bool left_handed);

	void rotate(scalar_t x, scalar_t y, scalar_t z); // Euler Rx * Ry * Rz
	void rotate(const Vector3 &axis, scalar_t angle);
	void rotate(const Matrix4x4 &mat); // point transform: a translation moves the axes
	void rotate(const Quaternion &quat);

	Matrix3x3 create_rotation_matrix() const; // i, j, k as columns
};

LINEA_API_END

#endif
