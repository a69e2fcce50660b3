// Inline functions on the plain vector structs; each returns a new value.
#ifndef LINEA_VECTOR_FUNCS_H_
#define LINEA_VECTOR_FUNCS_H_

#include <cmath>
#include "linea_types.h"
#include "linea_api.h"

// Does vector arithmetic on plain structs passed by value, so a result may be assigned straight
// back to one of its arguments. Matrices are indexed [row][column] and multiply a column vector on
// their right. A vec3_t is transformed as a point, while a vec4_t brings its own w to decide how
// much translation it gets.
LINEA_API_BEGIN

inline vec2_t v2_cons(scalar_t x, scalar_t y)
{
	vec2_t v = {x, y};
	return v;
}

inline scalar_t v2_dot(vec2_t v1, vec2_t v2)
{
	return v1.x * v2.x + v1.y * v2.y;
}

inline vec2_t v2_normalize(vec2_t v)
{
	// The length must not be zero: 0 / 0 would make both components NaN.
	scalar_t len = std::sqrt(v.x * v.x + v.y * v.y);
	return v2_cons(v.x / len, v.y / len);
}

inline vec3_t v3_cons(scalar_t x, scalar_t y, scalar_t z)
{
	vec3_t v = {x, y, z};
	return v;
}

inline vec3_t v3_add(vec3_t v1, vec3_t v2)
{
	return v3_cons(v1.x + v2.x, v1.y + v2.y, v1.z + v2.z);
}
inline vec3_t v3_sub(vec3_t v1, vec3_t v2)
{
	return v3_cons(v1.x - v2.x, v1.y - v2.y, v1.z - v2.z);
}
inline vec3_t v3_neg(vec3_t v)
{
	return v3_cons(-v.x, -v.y, -v.z);
}
inline vec3_t v3_scale(vec3_t v1, scalar_t s)
{
	return v3_cons(v1.x * s, v1.y * s, v1.z * s);
}

inline scalar_t v3_dot(vec3_t v1, vec3_t v2)
{
	return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z;
}

inline vec3_t v3_cross(vec3_t v1, vec3_t v2)
{
	// Swapping the arguments flips the sign of the result, and the result is perpendicular to
	// both.
	return v3_cons(v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z, v1.x * v2.y - v1.y * v2.x);
}

inline scalar_t v3_length_sq(vec3_t v)
{
	return v3_dot(v, v);
}
inline scalar_t v3_length(vec3_t v)
{
	return std::sqrt(v3_dot(v, v));
}

inline vec3_t v3_normalize(vec3_t v)
{
	// (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8); a zero vector has no direction and yields
	// NaN.
	scalar_t len = v3_length(v);
	return v3_cons(v.x / len, v.y / len, v.z / len);
}

// point transform: the translation column is added, row 3 is ignored
inline vec3_t v3_transform(vec3_t v, const mat4_t m)
{
	return v3_cons(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3],
	               m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
	               m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]);
}

inline vec4_t v4_cons(scalar_t x, scalar_t y, scalar_t z, scalar_t w)
{
	vec4_t v = {x, y, z, w};
	return v;
}

inline vec4_t v4_add(vec4_t v1, vec4_t v2)
{
	return v4_cons(v1.x + v2.x, v1.y + v2.y, v1.z + v2.z, v1.w + v2.w);
}

inline vec4_t v4_scale(vec4_t v, scalar_t s)
{
	return v4_cons(v.x * s, v.y * s, v.z * s, v.w * s);
}

inline scalar_t v4_dot(vec4_t v1, vec4_t v2)
{
	return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z + v1.w * v2.w;
}

inline vec4_t v4_transform(vec4_t v, const mat4_t m)
{
	// With w = 1 the first three components equal those of v3_transform, and with w = 0 column 3
	// drops out. The resulting w is returned as computed, so after a projective matrix the caller
	// still has to divide by it.
	return v4_cons(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
	               m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
	               m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
	               m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w);
}

LINEA_API_END

#endif
