// Matrix4x4: affine and projective transforms and their operators.
#include <cmath>
#include "matrix.h"
#include "matrix_elementwise.h"
#include "matrix_funcs.h"
#include "quat.h"

using namespace linea_detail;

// constant-initialised, so static objects of other units may use it
const Matrix4x4 Matrix4x4::identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

Matrix4x4::Matrix4x4(const Matrix3x3 &mat3x3)
{
	m3_to_m4(m, mat3x3.m);
}

void Matrix4x4::reset_identity()
{
	*this = identity;
}

void Matrix4x4::translate(const Vector3 &trans)
{
	// Being multiplied on the right, the offset is measured in the matrix's current axes: after a
	// uniform scale by 2, translating by 3 moves points by 6.
	Matrix4x4 tm;
	tm.set_translation(trans);
	*this *= tm;
}

void Matrix4x4::set_translation(const Vector3 &trans)
{
	m4_set_translation(m, trans.x, trans.y, trans.z);
}

Vector3 Matrix4x4::get_translation() const
{
	return Vector3(m[0][3], m[1][3], m[2][3]);
}

void Matrix4x4::rotate(const Vector3 &euler_angles)
{
	Matrix4x4 rm;
	rm.set_rotation(euler_angles);
	*this *= rm;
}

void Matrix4x4::set_rotation(const Vector3 &euler_angles)
{
	// Goes through the 3x3 class, so both classes give the same Euler rotation. The axis-angle
	// version below uses the m4_ function instead, which takes its sine and cosine in double.
	Matrix3x3 rm;
	rm.set_rotation(euler_angles);
	*this = Matrix4x4(rm);
}

void Matrix4x4::rotate(const Vector3 &axis, scalar_t angle)
{
	Matrix4x4 rm;
	rm.set_rotation(axis, angle);
	*this *= rm;
}

void Matrix4x4::set_rotation(const Vector3 &axis, scalar_t angle)
{
	m4_set_rotation_axis(m, angle, axis.x, axis.y, axis.z);
}

void Matrix4x4::rotate(const Quaternion &quat)
{
	*this *= Matrix4x4(quat.get_rotation_matrix());
}

void Matrix4x4::set_rotation(const Quaternion &quat)
{
	*this = Matrix4x4(quat.get_rotation_matrix());
}

Quaternion Matrix4x4::get_rotation_quat() const
{
	// The conversion keeps just the upper-left 3x3, so a translation has no effect on the result.
	return Matrix3x3(*this).get_rotation_quat();
}

void Matrix4x4::scale(const Vector4 &scale_vec)
{
	Matrix4x4 sm;
	sm.set_scaling(scale_vec);
	*this *= sm;
}

void Matrix4x4::set_scaling(const Vector4 &scale_vec)
{
	*this = Matrix4x4(scale_vec.x, 0, 0, 0, 0, scale_vec.y, 0, 0, 0, 0, scale_vec.z, 0, 0, 0, 0,
	                  scale_vec.w);
}

Vector3 Matrix4x4::get_scaling() const
{
	// Lengths carry no sign, so a mirroring scale of -2 reads back as 2.
	return Vector3(Vector3(m[0][0], m[0][1], m[0][2]).length(),
	               Vector3(m[1][0], m[1][1], m[1][2]).length(),
	               Vector3(m[2][0], m[2][1], m[2][2]).length());
}

void Matrix4x4::set_frustum(scalar_t left, scalar_t right, scalar_t bottom, scalar_t top,
                            scalar_t znear, scalar_t zfar)
{
	// All three extents are divisors: equal planes on any axis produce infinities or NaNs.
	scalar_t dx = right - left;
	scalar_t dy = top - bottom;
	scalar_t dz = zfar - znear;

	*this = Matrix4x4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
	// The literal 2.0 carries the calculation out in double before it is rounded back.
	m[0][0] = (scalar_t)(2.0 * znear / dx);
	m[0][2] = (right + left) / dx;
	m[1][1] = (scalar_t)(2.0 * znear / dy);
	m[1][2] = (top + bottom) / dy;
	// This pair maps depth. With znear 1 and zfar 3 it is -2 and -3: z = -1 gives -1 / 1 = -1, and
	// z = -3 gives 3 / 3 = 1.
	m[2][2] = -(zfar + znear) / dz;
	m[2][3] = (scalar_t)(-2.0 * zfar * znear / dz);
	// Puts -z into w, so the later divide by w shrinks distant points.
	m[3][2] = -1;
}

void Matrix4x4::set_perspective(scalar_t vfov, scalar_t aspect, scalar_t znear, scalar_t zfar)
{
	// g is the cotangent of half the angle; a vfov of a quarter turn gives 1, so the top edge lies
	// where y equals the distance.
	scalar_t g = 1.0f / std::tan(vfov / 2.0f);

	*this = identity;
	m[0][0] = g / aspect;
	m[1][1] = g;
	// The same depth mapping as in set_frustum(), with the minus sign absorbed by the swapped
	// denominator.
	m[2][2] = (znear + zfar) / (znear - zfar);
	m[2][3] = 2 * zfar * znear / (znear - zfar);
	m[3][2] = -1;
	// Clears the 1 left by the identity; otherwise w would come out as 1 - z instead of -z.
	m[3][3] = 0;
}

void Matrix4x4::set_orthographic(scalar_t left, scalar_t right, scalar_t bottom, scalar_t top,
                                 scalar_t znear, scalar_t zfar)
{
	scalar_t dx = right - left;
	scalar_t dy = top - bottom;
	scalar_t dz = zfar - znear;

	*this = identity;
	m[0][0] = 2 / dx;
	m[1][1] = 2 / dy;
	// Depth is linear here because w stays 1: with znear 1 and zfar 3 the pair is -1 and -2, so z
	// = -1 gives -1 and z = -3 gives 1.
	m[2][2] = -2 / dz;
	m[0][3] = -(right + left) / dx;
	m[1][3] = -(top + bottom) / dy;
	m[2][3] = -(zfar + znear) / dz;
}

void Matrix4x4::set_lookat(const Vector3 &pos, const Vector3 &targ, const Vector3 &up)
{
	Vector3 dir = (targ - pos).normalized();
	Vector3 up_n = up.normalized();
	// up need not be perpendicular to the view direction, only not parallel to it: a parallel up
	// makes the cross product zero and leaves right without a direction.
	Vector3 right = cross_product(dir, up_n).normalized();
	// Needs no normalising, being the cross product of two perpendicular unit vectors.
	Vector3 up_ortho = cross_product(right, dir);

	*this = Matrix4x4(right.x, right.y, right.z, 0, up_ortho.x, up_ortho.y, up_ortho.z, 0, -dir.x,
	                  -dir.y, -dir.z, 0, 0, 0, 0, 1);
	// Multiplied on the right, so it acts before the rotation: the eye is first moved to the
	// origin, then the world is turned onto the camera axes held in the rows.
	translate(-pos);
}

void Matrix4x4::set_column_vector(const Vector4 &vec, unsigned int col_index)
{
	m[0][col_index] = vec.x;
	m[1][col_index] = vec.y;
	m[2][col_index] = vec.z;
	m[3][col_index] = vec.w;
}

void Matrix4x4::set_row_vector(const Vector4 &vec, unsigned int row_index)
{
	m[row_index][0] = vec.x;
	m[row_index][1] = vec.y;
	m[row_index][2] = vec.z;
	m[row_index][3] = vec.w;
}

Vector4 Matrix4x4::get_column_vector(unsigned int col_index) const
{
	return Vector4(m[0][col_index], m[1][col_index], m[2][col_index], m[3][col_index]);
}

Vector4 Matrix4x4::get_row_vector(unsigned int row_index) const
{
	return Vector4(m[row_index][0], m[row_index][1], m[row_index][2], m[row_index][3]);
}

void Matrix4x4::transpose()
{
	// Source and destination may be the same array because m4_transpose() collects its result in a
	// temporary.
	m4_transpose(m, m);
}

Matrix4x4 Matrix4x4::transposed() const
{
	Matrix4x4 res;
	m4_transpose(res.m, m);
	return res;
}

scalar_t Matrix4x4::determinant() const
{
	return m4_determinant(m);
}

Matrix4x4 Matrix4x4::adjoint() const
{
	Matrix4x4 res;
	m4_adjoint(res.m, m);
	return res;
}

Matrix4x4 Matrix4x4::inverse() const
{
	// For a uniform scale by 2 the determinant is 8 and the first adjoint entry 4, giving 0.5. A
	// zero determinant turns the factor into infinity, and the caller gets infinities or NaNs.
	return adjoint() * (1.0f / determinant());
}

Matrix4x4 operator+(const Matrix4x4 &m1, const Matrix4x4 &m2)
{
	return combine<Matrix4x4, 4>(m1, m2, add);
}

Matrix4x4 operator-(const Matrix4x4 &m1, const Matrix4x4 &m2)
{
	return combine<Matrix4x4, 4>(m1, m2, sub);
}

Matrix4x4 &operator+=(Matrix4x4 &m1, const Matrix4x4 &m2)
{
	// The sum is a finished temporary before m1 is assigned, so m1 and m2 may be the same object.
	return m1 = m1 + m2;
}

Matrix4x4 &operator-=(Matrix4x4 &m1, const Matrix4x4 &m2)
{
	return m1 = m1 - m2;
}

Matrix4x4 operator*(const Matrix4x4 &mat, scalar_t scalar)
{
	return scaled<Matrix4x4, 4>(mat, scalar);
}

Matrix4x4 operator*(scalar_t scalar, const Matrix4x4 &mat)
{
	return scaled<Matrix4x4, 4>(mat, scalar);
}

Matrix4x4 &operator*=(Matrix4x4 &mat, scalar_t scalar)
{
	return mat = mat * scalar;
}

std::ostream &operator<<(std::ostream &out, const Matrix4x4 &mat)
{
	return write_rows<Matrix4x4, 4>(out, mat);
}
