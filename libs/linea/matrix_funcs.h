// Free functions on mat4_t (and 3x3 arrays): the result matrix comes first.
#ifndef LINEA_MATRIX_FUNCS_H_
#define LINEA_MATRIX_FUNCS_H_

#include <cstdio>
#include <cstring>
#include "linea_types.h"
#include "quat_funcs.h"
#include "linea_api.h"

LINEA_API_BEGIN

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

namespace linea_detail {

typedef scalar_t row4 __attribute__((vector_size(4 * sizeof(scalar_t))));

// the rows b0..b3 weighted by the four elements of a, summed pairwise
inline row4 weighted_rows(row4 a, row4 b0, row4 b1, row4 b2, row4 b3)
{
	row4 a0 = __builtin_shufflevector(a, a, 0, 0, 0, 0);
	row4 a1 = __builtin_shufflevector(a, a, 1, 1, 1, 1);
	row4 a2 = __builtin_shufflevector(a, a, 2, 2, 2, 2);
	row4 a3 = __builtin_shufflevector(a, a, 3, 3, 3, 3);
	return (a0 * b0 + a1 * b1) + (a2 * b2 + a3 * b3);
}

inline row4 load_row(const scalar_t *row)
{
	row4 r;
	std::memcpy(&r, row, sizeof r);
	return r;
}

} // namespace linea_detail

// Row i of the product is the rows of m2 weighted by row i of m1. The rows are
// 4-wide vectors explicitly, since compilers keep a chained product
// (m = m * x) in scalars otherwise, and the terms are summed pairwise to
// shorten the dependency chain. Both operands are read before res is
// written, so res may alias m1 or m2.
inline void m4_mult(mat4_t res, const mat4_t m1, const mat4_t m2)
{
	using namespace linea_detail;
	row4 b0 = load_row(m2[0]), b1 = load_row(m2[1]), b2 = load_row(m2[2]), b3 = load_row(m2[3]);
	row4 a0 = load_row(m1[0]), a1 = load_row(m1[1]), a2 = load_row(m1[2]), a3 = load_row(m1[3]);

	row4 r0 = weighted_rows(a0, b0, b1, b2, b3), r1 = weighted_rows(a1, b0, b1, b2, b3);
	row4 r2 = weighted_rows(a2, b0, b1, b2, b3), r3 = weighted_rows(a3, b0, b1, b2, b3);
	// row by row: a single copy of an array of rows keeps chained products in memory
	std::memcpy(res[0], &r0, sizeof r0);
	std::memcpy(res[1], &r1, sizeof r1);
	std::memcpy(res[2], &r2, sizeof r2);
	std::memcpy(res[3], &r3, sizeof r3);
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

LINEA_API_END

#endif
