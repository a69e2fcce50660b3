// Free functions on quat_t: Hamilton product, rotation, interpolation.
#ifndef LINEA_QUAT_FUNCS_H_
#define LINEA_QUAT_FUNCS_H_

#include <cstdio>
#include "linea_types.h"
#include "linea_api.h"

// Combines and converts rotations held as plain quaternions. In quat_mul(q1, q2), q2 acts first on
// a vector turned as q * v * conjugate(q). The inline product and conjugate never rescale, so the
// matrix is a rotation only for a quaternion of length 1.
LINEA_API_BEGIN

inline quat_t quat_mul(quat_t q1, quat_t q2)
{
	quat_t res;
	res.w = q1.w * q2.w - (q1.x * q2.x + q1.y * q2.y + q1.z * q2.z);
	res.x = q1.w * q2.x + q2.w * q1.x + (q1.y * q2.z - q1.z * q2.y);
	res.y = q1.w * q2.y + q2.w * q1.y + (q1.z * q2.x - q1.x * q2.z);
	res.z = q1.w * q2.z + q2.w * q1.z + (q1.x * q2.y - q1.y * q2.x);
	return res;
}

inline quat_t quat_conjugate(quat_t q)
{
	// For a unit quaternion this is also the inverse; the scalar comes last in the initialiser.
	quat_t res = {-q.x, -q.y, -q.z, q.w};
	return res;
}

// rotation matrix of a unit quaternion in the upper-left 3x3, the rest affine identity
inline void quat_to_mat4(mat4_t res, quat_t q)
{
	scalar_t xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
	scalar_t xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
	scalar_t wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;

	// A quarter turn about z has z = w = 0.7071, so zz = wz = 0.5: the top row starts 0, -1 and +X
	// turns to +Y.
	res[0][0] = 1 - 2 * yy - 2 * zz;
	res[0][1] = 2 * xy - 2 * wz;
	res[0][2] = 2 * xz + 2 * wy;
	res[1][0] = 2 * xy + 2 * wz;
	res[1][1] = 1 - 2 * xx - 2 * zz;
	res[1][2] = 2 * yz - 2 * wx;
	res[2][0] = 2 * xz - 2 * wy;
	res[2][1] = 2 * yz + 2 * wx;
	res[2][2] = 1 - 2 * xx - 2 * yy;
	res[0][3] = res[1][3] = res[2][3] = 0;
	res[3][0] = res[3][1] = res[3][2] = 0;
	res[3][3] = 1;
}

quat_t quat_rotate(quat_t q, scalar_t angle, scalar_t x, scalar_t y, scalar_t z);
quat_t quat_rotate_quat(quat_t q, quat_t rotq); // rotq * q * conjugate(rotq)
quat_t quat_slerp(quat_t q1, quat_t q2, scalar_t t);
void quat_print(FILE *fp, quat_t q);

LINEA_API_END

#endif
