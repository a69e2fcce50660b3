// Matrix classes: Matrix3x3 (3D rotations, 2D homogeneous transforms) and
// Matrix4x4 (affine and projective transforms), laid out like mat4_t.
#ifndef LINEA_MATRIX_H_
#define LINEA_MATRIX_H_

#include <cstring>
#include <ostream>
#include "linea_types.h"
#include "matrix_funcs.h"
#include "vector.h"
#include "linea_api.h"

// Both classes hold nothing but a row-major array, so their m member can be handed straight to the
// free functions on mat4_t, as the inline product does with m4_mult. Neither constructor between
// the two sizes is explicit, so a matrix of one size converts silently where the other is
// expected. An operator that returns by value leaves its operands alone, while the compound forms
// change and return the left one.
LINEA_API_BEGIN

class Quaternion;
// Declared ahead because Matrix3x3 has a constructor taking a reference to it, for which an
// incomplete type is enough.
class Matrix4x4;

class Matrix3x3 {
  public:
	scalar_t m[3][3];

	static const Matrix3x3 identity;

	// Being constexpr, this and the element-wise constructor allow a static matrix with constant
	// arguments to be initialised before any dynamic initialiser runs.
	constexpr Matrix3x3() : Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}
	// The parameter digits count from 1, the array from 0: m12 is stored in m[0][1].
	constexpr Matrix3x3(scalar_t m11, scalar_t m12, scalar_t m13, scalar_t m21, scalar_t m22,
	                    scalar_t m23, scalar_t m31, scalar_t m32, scalar_t m33)
	    : m{{m11, m12, m13}, {m21, m22, m23}, {m31, m32, m33}}
	{
	}
	Matrix3x3(const Vector3 &ivec, const Vector3 &jvec, const Vector3 &kvec); // rows
	Matrix3x3(const float cmat[3][3]);
	// Drops column 3 and row 3, so a translation is lost. Because the conversion is implicit, a
	// Matrix4x4 on the right of a Matrix3x3 *= compiles and is cut down here.
	Matrix3x3(const Matrix4x4 &mat4x4); // upper-left 3x3

	// Yields a pointer to a row, so mat[r][c] reads row first; neither index is checked.
	scalar_t *operator[](int index) { return m[index]; }
	const scalar_t *operator[](int index) const { return m[index]; }

	void reset_identity();

	void translate(const Vector2 &trans); // 2D homogeneous: column 2
	void set_translation(const Vector2 &trans);

	void rotate(scalar_t angle); // 2D, about the third axis
	void set_rotation(scalar_t angle);
	void rotate(const Vector3 &euler_angles); // Rx * Ry * Rz
	void set_rotation(const Vector3 &euler_angles);
	void rotate(const Vector3 &axis, scalar_t angle); // axis is used as given
	void set_rotation(const Vector3 &axis, scalar_t angle);
	// Quaternion is only forward-declared in this header; a caller needs quat.h for the complete
	// return type.
	Quaternion get_rotation_quat() const;

	void scale(const Vector3 &scale_vec);
	void set_scaling(const Vector3 &scale_vec);

	void set_column_vector(const Vector3 &vec, unsigned int col_index);
	void set_row_vector(const Vector3 &vec, unsigned int row_index);
	Vector3 get_column_vector(unsigned int col_index) const;
	Vector3 get_row_vector(unsigned int row_index) const;

	void transpose();
	Matrix3x3 transposed() const;
	scalar_t determinant() const;
	// For a pure rotation transposed() gives the same matrix up to rounding, without a division.
	Matrix3x3 inverse() const; // adjugate times 1 / determinant
};

Matrix3x3 operator+(const Matrix3x3 &m1, const Matrix3x3 &m2);
Matrix3x3 operator-(const Matrix3x3 &m1, const Matrix3x3 &m2);
// A product of a Matrix3x3 and a Matrix4x4 is ambiguous, since either side could convert to the
// other's size: convert one explicitly.
Matrix3x3 operator*(const Matrix3x3 &m1, const Matrix3x3 &m2);
Matrix3x3 &operator+=(Matrix3x3 &m1, const Matrix3x3 &m2);
Matrix3x3 &operator-=(Matrix3x3 &m1, const Matrix3x3 &m2);
Matrix3x3 &operator*=(Matrix3x3 &m1, const Matrix3x3 &m2);
Matrix3x3 operator*(const Matrix3x3 &mat, scalar_t scalar);
Matrix3x3 operator*(scalar_t scalar, const Matrix3x3 &mat);
Matrix3x3 &operator*=(Matrix3x3 &mat, scalar_t scalar);

std::ostream &operator<<(std::ostream &out, const Matrix3x3 &mat);

class Matrix4x4 {
  public:
	scalar_t m[4][4];

	static const Matrix4x4 identity;

	constexpr Matrix4x4() : Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}
	constexpr Matrix4x4(scalar_t m11, scalar_t m12, scalar_t m13, scalar_t m14, scalar_t m21,
	                    scalar_t m22, scalar_t m23, scalar_t m24, scalar_t m31, scalar_t m32,
	                    scalar_t m33, scalar_t m34, scalar_t m41, scalar_t m42, scalar_t m43,
	                    scalar_t m44)
	    : m{{m11, m12, m13, m14}, {m21, m22, m23, m24}, {m31, m32, m33, m34}, {m41, m42, m43, m44}}
	{
	}
	// The parameter is really a pointer to rows of four, so the size has to come from the member
	// m; the caller must supply all four rows.
	Matrix4x4(const float cmat[4][4]) { std::memcpy(m, cmat, sizeof m); }
	Matrix4x4(const Matrix3x3 &mat3x3); // affine identity around the 3x3

	// operator[](0) is also the address of all 16 elements, row after row
	scalar_t *operator[](int index) { return m[index]; }
	const scalar_t *operator[](int index) const { return m[index]; }

	void reset_identity();

	void translate(const Vector3 &trans);
	void set_translation(const Vector3 &trans); // replaces the whole matrix
	Vector3 get_translation() const;

	void rotate(const Vector3 &euler_angles); // Rx * Ry * Rz
	void set_rotation(const Vector3 &euler_angles);
	void rotate(const Vector3 &axis, scalar_t angle); // axis is used as given
	void set_rotation(const Vector3 &axis, scalar_t angle);
	void rotate(const Quaternion &quat);
	void set_rotation(const Quaternion &quat);
	Quaternion get_rotation_quat() const;

	void scale(const Vector4 &scale_vec);
	void set_scaling(const Vector4 &scale_vec);
	// With S = diag(2, 3, 1) and R a quarter turn about z, the rows of S * R have lengths 2, 3, 1,
	// but those of R * S have 3, 2, 1.
	Vector3 get_scaling() const; // row lengths: exact for S * R, not for R * S

	// OpenGL clip conventions: looking down -Z, depth -1 at near, +1 at far
	void set_frustum(scalar_t left, scalar_t right, scalar_t bottom, scalar_t top, scalar_t znear,
	                 scalar_t zfar);
	void set_perspective(scalar_t vfov, scalar_t aspect, scalar_t znear, scalar_t zfar);
	void set_orthographic(scalar_t left, scalar_t right, scalar_t bottom, scalar_t top,
	                      scalar_t znear, scalar_t zfar);
	void set_lookat(const Vector3 &pos, const Vector3 &targ, const Vector3 &up);

	void set_column_vector(const Vector4 &vec, unsigned int col_index);
	void set_row_vector(const Vector4 &vec, unsigned int row_index);
	Vector4 get_column_vector(unsigned int col_index) const;
	Vector4 get_row_vector(unsigned int row_index) const;

	void transpose();
	Matrix4x4 transposed() const;
	scalar_t determinant() const;
	Matrix4x4 adjoint() const;
	// Multiplying by a reciprocal rounds twice where m4_inverse divides once, so the two can
	// differ in the last digits.
	Matrix4x4 inverse() const; // adjoint times 1 / determinant
};

// With column vectors the product applies m2 first, then m1.
inline Matrix4x4 operator*(const Matrix4x4 &m1, const Matrix4x4 &m2)
{
	Matrix4x4 res;
	m4_mult(res.m, m1.m, m2.m);
	return res;
}

// The product is complete in a temporary before m1 is assigned, so m1 *= m1 squares the matrix.
inline Matrix4x4 &operator*=(Matrix4x4 &m1, const Matrix4x4 &m2)
{
	m1 = m1 * m2;
	return m1;
}

Matrix4x4 operator+(const Matrix4x4 &m1, const Matrix4x4 &m2);
Matrix4x4 operator-(const Matrix4x4 &m1, const Matrix4x4 &m2);
Matrix4x4 &operator+=(Matrix4x4 &m1, const Matrix4x4 &m2);
Matrix4x4 &operator-=(Matrix4x4 &m1, const Matrix4x4 &m2);
// The bottom row is multiplied too: an affine matrix times 2 ends with m[3][3] == 2. To enlarge
// what is transformed, use scale() instead.
Matrix4x4 operator*(const Matrix4x4 &mat, scalar_t scalar);
Matrix4x4 operator*(scalar_t scalar, const Matrix4x4 &mat);
Matrix4x4 &operator*=(Matrix4x4 &mat, scalar_t scalar);

std::ostream &operator<<(std::ostream &out, const Matrix4x4 &mat);

LINEA_API_END

#endif
