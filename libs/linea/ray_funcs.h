// Free functions on rays, planes and spheres: construction, distances and
// ray intersections.
#ifndef LINEA_RAY_FUNCS_H_
#define LINEA_RAY_FUNCS_H_

#include "linea_types.h"
#include "linea_api.h"

LINEA_API_BEGIN

// dir is carried along like a point: dir' = U * (dir - origin) + origin'
ray_t ray_transform(ray_t r, const mat4_t xform);

plane_t plane_cons(scalar_t nx, scalar_t ny, scalar_t nz, scalar_t d);
plane_t plane_poly(vec3_t v0, vec3_t v1, vec3_t v2); // normal faces the counter-clockwise side
plane_t plane_ptnorm(vec3_t pt, vec3_t normal);
plane_t plane_invert(plane_t p);
vec3_t plane_point(plane_t plane); // nearest to the origin
scalar_t plane_signed_dist(plane_t plane, vec3_t pt);
scalar_t plane_dist(plane_t plane, vec3_t pt);
// 1 unless the ray is parallel; t is unrestricted and written when pos is not null
int plane_ray_intersect(ray_t ray, plane_t plane, scalar_t *pos);

sphere_t sphere_cons(scalar_t x, scalar_t y, scalar_t z, scalar_t rad);
// 1 if the segment t in [1e-7, 1] meets the sphere; the nearest such t goes to pos
int sphere_ray_intersect(ray_t ray, sphere_t sph, scalar_t *pos);
// not implemented: always -1, writes nothing
int sphere_sphere_intersect(sphere_t sph1, sphere_t sph2, scalar_t *pos, scalar_t *rad);

LINEA_API_END

#endif
