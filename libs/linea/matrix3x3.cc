// Matrix3x3: 3D rotations, 2D homogeneous transforms and their operators.
#include <cmath>
#include "matrix.h"
#include "matrix_elementwise.h"
#include "matrix_funcs.h"
#include "quat.h"

using namespace linea_detail;

// constant-initialised, so static objects of other units may use it
const Matrix3x3 Matrix3x3::identity(1, 0, 0, 0, 1, 0, 0, 0, 1);

// The vectors become rows, while Basis::create_rotation_matrix() stores its axes as columns; for
// the same three vectors one matrix is the transpose of the other.
Matrix3x3::Matrix3x3(const Vector3 &ivec, const Vector3 &jvec, const Vector3 &kvec)
{
	set_row_vector(ivec, 0);
	set_row_vector(jvec, 1);
	set_row_vector(kvec, 2);
}

Matrix3x3::Matrix3x3(const float cmat[3][3])
{
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) {
			m[i][j] = cmat[i][j];
		}
	}
}

Matrix3x3::Matrix3x3(const Matrix4x4 &mat4x4)
{
	m4_to_m3(m, mat4x4.m);
}

void Matrix3x3::reset_identity()
{
	*this = identity;
}

// The translation goes on the right, so a point is moved first and then passes through what the
// matrix held before.
void Matrix3x3::translate(const Vector2 &trans)
{
	Matrix3x3 tm;
	tm.set_translation(trans);
	*this *= tm;
}

void Matrix3x3::set_translation(const Vector2 &trans)
{
	*this = identity;
	// Only two elements are written, so the identity has to be in place first. A 2D point (x, y,
	// 1) picks up the offset through its third component.
	m[0][2] = trans.x;
	m[1][2] = trans.y;
}

void Matrix3x3::rotate(scalar_t angle)
{
	Matrix3x3 rm;
	rm.set_rotation(angle);
	*this *= rm;
}

// A positive angle turns x towards y: a quarter turn sends (1, 0) to (0, 1), up to rounding.
void Matrix3x3::set_rotation(scalar_t angle)
{
	scalar_t c = std::cos(angle);
	scalar_t s = std::sin(angle);
	*this = Matrix3x3(c, -s, 0, s, c, 0, 0, 0, 1);
}

void Matrix3x3::rotate(const Vector3 &euler_angles)
{
	Matrix3x3 rm;
	rm.set_rotation(euler_angles);
	*this *= rm;
}

void Matrix3x3::set_rotation(const Vector3 &euler_angles)
{
	// single-precision sines and cosines, unlike the m4_ functions
	scalar_t cx = std::cos(euler_angles.x), sx = std::sin(euler_angles.x);
	scalar_t cy = std::cos(euler_angles.y), sy = std::sin(euler_angles.y);
	scalar_t cz = std::cos(euler_angles.z), sz = std::sin(euler_angles.z);

	// Each matrix turns one pair of axes. In the product rx * ry * rz a column vector meets rz
	// first, so it turns about z, then y, then x.
	Matrix3x3 rx(1, 0, 0, 0, cx, -sx, 0, sx, cx);
	Matrix3x3 ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
	Matrix3x3 rz(cz, -sz, 0, sz, cz, 0, 0, 0, 1);
	*this = rx * ry * rz;
}

void Matrix3x3::rotate(const Vector3 &axis, scalar_t angle)
{
	Matrix3x3 rm;
	rm.set_rotation(axis, angle);
	*this *= rm;
}

void Matrix3x3::set_rotation(const Vector3 &axis, scalar_t angle)
{
	// m4_set_rotation_axis() fills a whole 4x4, so it writes to a scratch matrix and only the
	// upper-left part is copied out. The axis must have unit length for the result to be a
	// rotation.
	mat4_t rm;
	m4_set_rotation_axis(rm, angle, axis.x, axis.y, axis.z);
	m4_to_m3(m, rm);
}

// Recovers the quaternion from sums and differences of elements. For a unit quaternion the trace
// is 4w² - 1, so a positive trace means w is large enough to divide by.
Quaternion Matrix3x3::get_rotation_quat() const
{
	scalar_t trace = m[0][0] + m[1][1] + m[2][2];
	scalar_t s, q[3];

	if(trace > 0) {
		// root equals 2w and exceeds 1 here, so 0.5 / root is 1 / (4w). The identity has trace 3,
		// which gives root 2, s = 1 and a zero vector part.
		scalar_t root = std::sqrt(trace + 1.0f);
		s = root * 0.5f;
		root = 0.5f / root;
		q[0] = (m[2][1] - m[1][2]) * root;
		q[1] = (m[0][2] - m[2][0]) * root;
		q[2] = (m[1][0] - m[0][1]) * root;
	} else {
		// build from the largest diagonal element, where the root is best conditioned
		static const int next[3] = {1, 2, 0};
		int i = 0;
		if(m[1][1] > m[0][0]) i = 1;
		// Compares with the winner of the first test, so i ends up at the largest of the three.
		if(m[2][2] > m[i][i]) i = 2;
		int j = next[i];
		int k = next[j];

		// root is twice component i. A half turn about z has the diagonal (-1, -1, 1), so i = 2,
		// root = 2, q[2] = 1 and s = 0.
		scalar_t root = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
		q[i] = root * 0.5f;
		root = 0.5f / root;
		// Differences of mirrored elements carry the scalar part, sums carry the other two
		// components. Taking j and k in cyclic order after i keeps the sign of s right.
		s = (m[k][j] - m[j][k]) * root;
		q[j] = (m[j][i] + m[i][j]) * root;
		q[k] = (m[k][i] + m[i][k]) * root;
	}
	// The constructor takes the scalar part first, whereas quat_t stores w last.
	return Quaternion(s, q[0], q[1], q[2]);
}

// Scaling from the right multiplies the columns, so the stretch happens along the axes before the
// existing rotation is applied.
void Matrix3x3::scale(const Vector3 &scale_vec)
{
	Matrix3x3 sm;
	sm.set_scaling(scale_vec);
	*this *= sm;
}

void Matrix3x3::set_scaling(const Vector3 &scale_vec)
{
	*this = Matrix3x3(scale_vec.x, 0, 0, 0, scale_vec.y, 0, 0, 0, scale_vec.z);
}

void Matrix3x3::set_column_vector(const Vector3 &vec, unsigned int col_index)
{
	// col_index must be 0 to 2; it is used unchecked.
	m[0][col_index] = vec.x;
	m[1][col_index] = vec.y;
	m[2][col_index] = vec.z;
}

void Matrix3x3::set_row_vector(const Vector3 &vec, unsigned int row_index)
{
	m[row_index][0] = vec.x;
	m[row_index][1] = vec.y;
	m[row_index][2] = vec.z;
}

Vector3 Matrix3x3::get_column_vector(unsigned int col_index) const
{
	return Vector3(m[0][col_index], m[1][col_index], m[2][col_index]);
}

Vector3 Matrix3x3::get_row_vector(unsigned int row_index) const
{
	return Vector3(m[row_index][0], m[row_index][1], m[row_index][2]);
}

void Matrix3x3::transpose()
{
	*this = transposed();
}

Matrix3x3 Matrix3x3::transposed() const
{
	// The constructor fills rows, so passing the elements column by column produces the transpose.
	return Matrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2],
	                 m[2][2]);
}

scalar_t Matrix3x3::determinant() const
{
	// Expansion along row 0. The sign tells handedness: a rotation gives 1, a mirrored frame a
	// negative value.
	return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
	       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
	       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// adjugate times 1 / determinant, as for Matrix4x4
Matrix3x3 Matrix3x3::inverse() const
{
	// Each entry is the 2x2 minor of the transposed position, with its sign built in by the order
	// of the two products. For a diagonal of 2, 4, 5 the first entry is 20 and the determinant 40,
	// so the inverse starts with 0.5.
	Matrix3x3 adj(m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
	              m[0][1] * m[1][2] - m[0][2] * m[1][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
	              m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[0][0] * m[1][2],
	              m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
	              m[0][0] * m[1][1] - m[0][1] * m[1][0]);
	// A zero determinant makes the factor infinite, and the result then holds infinities or NaNs
	// instead of reporting an error.
	return adj * (1.0f / determinant());
}

Matrix3x3 operator+(const Matrix3x3 &m1, const Matrix3x3 &m2)
{
	return combine<Matrix3x3, 3>(m1, m2, add);
}

Matrix3x3 operator-(const Matrix3x3 &m1, const Matrix3x3 &m2)
{
	return combine<Matrix3x3, 3>(m1, m2, sub);
}

Matrix3x3 operator*(const Matrix3x3 &m1, const Matrix3x3 &m2)
{
	Matrix3x3 res;
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) {
			res.m[i][j] =
			    m1.m[i][0] * m2.m[0][j] + m1.m[i][1] * m2.m[1][j] + m1.m[i][2] * m2.m[2][j];
		}
	}
	return res;
}

Matrix3x3 &operator+=(Matrix3x3 &m1, const Matrix3x3 &m2)
{
	return m1 = m1 + m2;
}

Matrix3x3 &operator-=(Matrix3x3 &m1, const Matrix3x3 &m2)
{
	return m1 = m1 - m2;
}

Matrix3x3 &operator*=(Matrix3x3 &m1, const Matrix3x3 &m2)
{
	// The product is complete before the assignment, so squaring with m *= m works.
	return m1 = m1 * m2;
}

Matrix3x3 operator*(const Matrix3x3 &mat, scalar_t scalar)
{
	return scaled<Matrix3x3, 3>(mat, scalar);
}

Matrix3x3 operator*(scalar_t scalar, const Matrix3x3 &mat)
{
	return scaled<Matrix3x3, 3>(mat, scalar);
}

Matrix3x3 &operator*=(Matrix3x3 &mat, scalar_t scalar)
{
	return mat = mat * scalar;
}

std::ostream &operator<<(std::ostream &out, const Matrix3x3 &mat)
{
	return write_rows<Matrix3x3, 3>(out, mat);
}
