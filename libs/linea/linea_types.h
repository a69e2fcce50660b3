// Plain value types of the vector math library: the C-style layer that the
// free functions work on and the classes convert from.
#ifndef LINEA_TYPES_H_
#define LINEA_TYPES_H_

#include "linea_api.h"

LINEA_API_BEGIN

typedef float scalar_t;

typedef struct {
	scalar_t x, y;
} vec2_t;

typedef struct {
	scalar_t x, y, z;
} vec3_t;

typedef struct {
	scalar_t x, y, z, w;
} vec4_t;

// x, y, z are the vector part, w the scalar part
typedef vec4_t quat_t;

// row-major: m[row][col]
typedef scalar_t mat4_t[4][4];

// the points origin + t * dir
typedef struct {
	vec3_t origin, dir;
} ray_t;

// the points p with dot(norm, p) == d
typedef struct {
	vec3_t norm;
	scalar_t d;
} plane_t;

typedef struct {
	vec3_t pos;
	scalar_t rad;
} sphere_t;

LINEA_API_END

#endif
