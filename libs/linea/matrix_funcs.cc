// Free 4x4 matrix functions: building, incremental transforms, inversion and
// printing.
#include <cmath>
#include "matrix_funcs.h"
#include "matrix_elementwise.h"

// Each elementary transform is built in a local matrix and then multiplied onto the right of the
// caller's matrix by m4_mult, which may write over its own operand. Transpose and adjoint likewise
// finish in a temporary before copying out, and the inverse relies on that to work in place. The
// print functions for both sizes share one row formatter.
void m3_to_m4(mat4_t dest, const scalar_t src[3][3])
{
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 4; j++) {
			// The test comes before the access, so src is not read outside its 3x3 range.
			dest[i][j] = (i < 3 && j < 3) ? src[i][j] : 0;
		}
	}
	dest[3][3] = 1;
}

void m4_to_m3(scalar_t dest[3][3], const mat4_t src)
{
	for(int i = 0; i < 3; i++) {
		for(int j = 0; j < 3; j++) {
			dest[i][j] = src[i][j];
		}
	}
}

void m4_set_translation(mat4_t m, scalar_t x, scalar_t y, scalar_t z)
{
	// Callers pass uninitialised locals, so every element must be set before the translation
	// column is filled in.
	m4_identity(m);
	m[0][3] = x;
	m[1][3] = y;
	m[2][3] = z;
}

// The offset passes through what m already does: if m scales x by 2, translating by x = 3 moves
// the origin by 6.
void m4_translate(mat4_t m, scalar_t x, scalar_t y, scalar_t z)
{
	mat4_t tm;
	m4_set_translation(tm, x, y, z);
	m4_mult(m, m, tm);
}

// the plane (a, b) of the rotation: rows and columns a and b get c and s
static void set_plane_rotation(mat4_t m, int a, int b, scalar_t angle)
{
	scalar_t c = (scalar_t)std::cos((double)angle);
	scalar_t s = (scalar_t)std::sin((double)angle);
	m4_identity(m);
	m[a][a] = c;
	m[a][b] = -s;
	m[b][a] = s;
	m[b][b] = c;
}

void m4_set_rotation_x(mat4_t m, scalar_t angle)
{
	set_plane_rotation(m, 1, 2, angle);
}

void m4_set_rotation_y(mat4_t m, scalar_t angle)
{
	// The order 2, 0 rather than 0, 2 puts +s in m[0][2] and -s in m[2][0], which keeps the turn
	// right-handed.
	set_plane_rotation(m, 2, 0, angle);
}

void m4_set_rotation_z(mat4_t m, scalar_t angle)
{
	set_plane_rotation(m, 0, 1, angle);
}

void m4_rotate_x(mat4_t m, scalar_t angle)
{
	mat4_t rm;
	m4_set_rotation_x(rm, angle);
	m4_mult(m, m, rm);
}

void m4_rotate_y(mat4_t m, scalar_t angle)
{
	mat4_t rm;
	m4_set_rotation_y(rm, angle);
	m4_mult(m, m, rm);
}

void m4_rotate_z(mat4_t m, scalar_t angle)
{
	mat4_t rm;
	m4_set_rotation_z(rm, angle);
	m4_mult(m, m, rm);
}

// Applied to a column vector, the z rotation acts first and the x rotation last.
void m4_rotate(mat4_t m, scalar_t x, scalar_t y, scalar_t z)
{
	m4_rotate_x(m, x);
	m4_rotate_y(m, y);
	m4_rotate_z(m, z);
}

// The axis must have unit length for a pure rotation. A quarter turn about (0, 0, 2) gives m[2][2]
// = 4 and m[0][1] = -2. The angle precedes the axis here, unlike in the matrix classes.
void m4_set_rotation_axis(mat4_t m, scalar_t angle, scalar_t x, scalar_t y, scalar_t z)
{
	scalar_t c = (scalar_t)std::cos((double)angle);
	scalar_t s = (scalar_t)std::sin((double)angle);
	scalar_t u = 1 - c;

	m4_identity(m);
	m[0][0] = x * x + (1 - x * x) * c;
	m[0][1] = x * y * u - z * s;
	m[0][2] = x * z * u + y * s;
	m[1][0] = x * y * u + z * s;
	m[1][1] = y * y + (1 - y * y) * c;
	m[1][2] = y * z * u - x * s;
	m[2][0] = x * z * u - y * s;
	m[2][1] = y * z * u + x * s;
	m[2][2] = z * z + (1 - z * z) * c;
}

void m4_rotate_axis(mat4_t m, scalar_t angle, scalar_t x, scalar_t y, scalar_t z)
{
	mat4_t rm;
	m4_set_rotation_axis(rm, angle, x, y, z);
	m4_mult(m, m, rm);
}

void m4_rotate_quat(mat4_t m, quat_t q)
{
	mat4_t rm;
	quat_to_mat4(rm, q);
	m4_mult(m, m, rm);
}

void m4_scale(mat4_t m, scalar_t x, scalar_t y, scalar_t z)
{
	mat4_t sm;
	m4_identity(sm);
	sm[0][0] = x;
	sm[1][1] = y;
	sm[2][2] = z;
	m4_mult(m, m, sm);
}

void m4_transpose(mat4_t res, const mat4_t m)
{
	// Writing directly into res would overwrite elements still to be read when res is m.
	mat4_t tmp;
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 4; j++) {
			tmp[i][j] = m[j][i];
		}
	}
	m4_copy(res, tmp);
}

scalar_t m4_determinant(const mat4_t m)
{
	// 2x2 minors of rows 2 and 3
	scalar_t d23 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
	// The digits in each name are the two columns the minor takes.
	scalar_t d13 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
	scalar_t d12 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
	scalar_t d03 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
	scalar_t d02 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
	scalar_t d01 = m[2][0] * m[3][1] - m[3][0] * m[2][1];

	// Expansion along row 0, with each minor shared by two of the cofactors. For diag(2, 3, 4, 5),
	// d23 is 20 and the result 2 * 3 * 20 = 120.
	return m[0][0] * (m[1][1] * d23 - m[1][2] * d13 + m[1][3] * d12) -
	       m[0][1] * (m[1][0] * d23 - m[1][2] * d03 + m[1][3] * d02) +
	       m[0][2] * (m[1][0] * d13 - m[1][1] * d03 + m[1][3] * d01) -
	       m[0][3] * (m[1][0] * d12 - m[1][1] * d02 + m[1][2] * d01);
}

// determinant of m without row skip_row and column skip_col
static scalar_t minor3(const mat4_t m, int skip_row, int skip_col)
{
	scalar_t s[3][3];
	// si advances only past a kept row: skipping row 1 puts rows 0, 2, 3 into 0, 1, 2.
	for(int i = 0, si = 0; i < 4; i++) {
		if(i == skip_row) continue;
		for(int j = 0, sj = 0; j < 4; j++) {
			if(j == skip_col) continue;
			s[si][sj++] = m[i][j];
		}
		si++;
	}
	return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
	       s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
	       s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

void m4_adjoint(mat4_t res, const mat4_t m)
{
	mat4_t tmp;
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 4; j++) {
			// The swapped indices j, i transpose the cofactors, which makes this the adjoint.
			scalar_t cof = minor3(m, j, i);
			tmp[i][j] = ((i + j) & 1) ? -cof : cof;
		}
	}
	m4_copy(res, tmp);
}

void m4_inverse(mat4_t res, const mat4_t m)
{
	// Must precede the adjoint, which overwrites m when res is the same matrix. A zero determinant
	// is not caught: the divisions then yield infinities or NaN.
	scalar_t det = m4_determinant(m);
	m4_adjoint(res, m);
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 4; j++) {
			res[i][j] /= det;
		}
	}
}

void linea_detail::format_row(char (&buf)[256], const scalar_t *row, int n)
{
	int len = 1;
	buf[0] = '[';
	for(int j = 0; j < n; j++) {
		// 12 is a minimum width. The largest float takes 47 characters with sign and space, so
		// four elements and the brackets still fit in 256.
		len += snprintf(buf + len, sizeof buf - len, " %12.5f", row[j]);
	}
	snprintf(buf + len, sizeof buf - len, " ]\n");
}

void m3_print(FILE *fp, const scalar_t m[3][3])
{
	char buf[256];
	for(int i = 0; i < 3; i++) {
		linea_detail::format_row(buf, m[i], 3);
		fputs(buf, fp);
	}
}

void m4_print(FILE *fp, const mat4_t m)
{
	char buf[256];
	for(int i = 0; i < 4; i++) {
		linea_detail::format_row(buf, m[i], 4);
		fputs(buf, fp);
	}
}
