// Free functions on mat4_t (and 3x3 arrays): the result matrix comes first.
#ifndef LINEA_MATRIX_FUNCS_H_
#define LINEA_MATRIX_FUNCS_H_

#include <cstdio>
#include <cstring>
#include "linea_types.h"
#include "quat_funcs.h"

inline void m4_identity(mat4_t m)
{
	static const scalar_t identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
	std::memcpy(m, identity, sizeof identity);
}

inline void m4_cons(mat4_t m, scalar_t m11, scalar_t m12, scalar_t m13, scalar_t m14, scalar_t m21,
                    scalar_t m22, scalar_t m23, scalar_t m24, scalar_t m31, scalar_t m32,
                    scalar_t m33, scalar_t m34, scalar_t m41, scalar_t m42, scalar_t m43,
                    scalar_t m44)
{
	m[0][0] = m11;
	m[0][1] = m12;
	m[0][2] = m13;
	m[0][3] = m14;
	m[1][0] = m21;
	m[1][1] = m22;
	m[1][2] = m23;
	m[1][3] = m24;
	m[2][0] = m31;
	m[2][1] = m32;
	m[2][2] = m33;
	m[2][3] = m34;
	m[3][0] = m41;
	m[3][1] = m42;
	m[3][2] = m43;
	m[3][3] = m44;
}

inline void m4_copy(mat4_t dest, const mat4_t src)
{
	std::memcpy(dest, src, sizeof(mat4_t));
}

// res may alias m1 or m2: the product goes through a temporary
inline void m4_mult(mat4_t res, const mat4_t m1, const mat4_t m2)
{
	mat4_t tmp;
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 4; j++) {
			tmp[i][j] = m1[i][0] * m2[0][j] + m1[i][1] * m2[1][j] + m1[i][2] * m2[2][j] +
			            m1[i][3] * m2[3][j];
		}
	}
	m4_copy(res, tmp);
}

inline void m4_set_column(mat4_t m, vec4_t v, int idx)
{
	m[0][idx] = v.x;
	m[1][idx] = v.y;
	m[2][idx] = v.z;
	m[3][idx] = v.w;
}

void m3_to_m4(mat4_t dest, const scalar_t src[3][3]);
void m4_to_m3(scalar_t dest[3][3], const mat4_t src);

void m4_set_translation(mat4_t m, scalar_t x, scalar_t y, scalar_t z);
void m4_translate(mat4_t m, scalar_t x, scalar_t y, scalar_t z);

void m4_set_rotation_x(mat4_t m, scalar_t angle);
void m4_set_rotation_y(mat4_t m, scalar_t angle);
void m4_set_rotation_z(mat4_t m, scalar_t angle);
void m4_rotate_x(mat4_t m, scalar_t angle);
void m4_rotate_y(mat4_t m, scalar_t angle);
void m4_rotate_z(mat4_t m, scalar_t angle);
void m4_rotate(mat4_t m, scalar_t x, scalar_t y, scalar_t z); // m * Rx * Ry * Rz
void m4_set_rotation_axis(mat4_t m, scalar_t angle, scalar_t x, scalar_t y, scalar_t z);
void m4_rotate_axis(mat4_t m, scalar_t angle, scalar_t x, scalar_t y, scalar_t z);
void m4_rotate_quat(mat4_t m, quat_t q);
void m4_scale(mat4_t m, scalar_t x, scalar_t y, scalar_t z);

void m4_transpose(mat4_t res, const mat4_t m); // res may be m
scalar_t m4_determinant(const mat4_t m);
void m4_adjoint(mat4_t res, const mat4_t m);
void m4_inverse(mat4_t res, const mat4_t m);

void m3_print(FILE *fp, const scalar_t m[3][3]);
void m4_print(FILE *fp, const mat4_t m);

#endif
