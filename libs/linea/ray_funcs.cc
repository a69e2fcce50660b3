// Ray transform and the plane and sphere helpers of the plain layer.
#include <cmath>
#include "ray_funcs.h"
#include "vector_funcs.h"
#include "matrix_funcs.h"

// Transforms rays, builds planes and spheres, and intersects rays with them. A plane is a normal
// and a distance d, with norm * d taken as a point on it, which holds only for a unit normal;
// plane_poly normalises, the other constructors store what they get. Ray hits are reported as the
// parameter t in origin + t * dir.
ray_t ray_transform(ray_t r, const mat4_t xform)
{
	mat4_t upper;
	m4_copy(upper, xform);
	// Clearing column 3 keeps the translation from being added twice, as res.origin already
	// contains it.
	upper[0][3] = upper[1][3] = upper[2][3] = 0;

	ray_t res;
	res.origin = v3_transform(r.origin, xform);
	res.dir = v3_add(v3_transform(v3_sub(r.dir, r.origin), upper), res.origin);
	return res;
}

plane_t plane_cons(scalar_t nx, scalar_t ny, scalar_t nz, scalar_t d)
{
	plane_t p;
	p.norm = v3_cons(nx, ny, nz);
	p.d = d;
	return p;
}

plane_t plane_poly(vec3_t v0, vec3_t v1, vec3_t v2)
{
	// The points must not be collinear, or the cross product is zero and has no direction.
	vec3_t norm = v3_normalize(v3_cross(v3_sub(v1, v0), v3_sub(v2, v0)));
	return plane_cons(norm.x, norm.y, norm.z, v3_dot(v0, norm));
}

plane_t plane_ptnorm(vec3_t pt, vec3_t normal)
{
	return plane_cons(normal.x, normal.y, normal.z, v3_dot(pt, normal));
}

plane_t plane_invert(plane_t p)
{
	// Negating both parts keeps the same set of points and flips the sign of the signed distance.
	return plane_cons(-p.norm.x, -p.norm.y, -p.norm.z, -p.d);
}

vec3_t plane_point(plane_t plane)
{
	return v3_scale(plane.norm, plane.d);
}

scalar_t plane_signed_dist(plane_t plane, vec3_t pt)
{
	return v3_dot(plane.norm, v3_sub(pt, plane_point(plane)));
}

scalar_t plane_dist(plane_t plane, vec3_t pt)
{
	return std::fabs(plane_signed_dist(plane, pt));
}

int plane_ray_intersect(ray_t ray, plane_t plane, scalar_t *pos)
{
	scalar_t nd = v3_dot(plane.norm, ray.dir);
	if(std::fabs((double)nd) < 1e-7) return 0;

	if(pos) {
		*pos = v3_dot(plane.norm, v3_sub(plane_point(plane), ray.origin)) / nd;
	}
	return 1;
}

sphere_t sphere_cons(scalar_t x, scalar_t y, scalar_t z, scalar_t rad)
{
	sphere_t s;
	s.pos = v3_cons(x, y, z);
	s.rad = rad;
	return s;
}

static bool valid_root(scalar_t t)
{
	return (double)t >= 1e-7 && t <= 1;
}

int sphere_ray_intersect(ray_t ray, sphere_t sph, scalar_t *pos)
{
	vec3_t o = ray.origin, c = sph.pos, v = ray.dir;

	scalar_t a = v3_dot(v, v);
	scalar_t b = 2 * v3_dot(v, v3_sub(o, c));
	// |o - c|^2 - r^2, expanded
	scalar_t k = (scalar_t)(v3_dot(o, o) + v3_dot(c, c) - 2.0 * v3_dot(o, c) - sph.rad * sph.rad);

	// Origin (0, 0, -2), dir (0, 0, 4) and a unit sphere at zero give a = 16, b = -16, k = 3 and
	// disc = 64, so the roots are 0.25 and 0.75.
	scalar_t disc = (scalar_t)(b * b - 4.0 * a * k);
	if(disc < 0) return 0;

	scalar_t q = std::sqrt(disc);
	scalar_t t1 = (scalar_t)((-b - q) / (2.0 * a));
	scalar_t t2 = (scalar_t)((-b + q) / (2.0 * a));

	// From inside the sphere t1 is negative and t2 is the hit; if neither root is valid, candidate
	// is t1 and the last test rejects it.
	scalar_t candidate = valid_root(t2) ? t2 : t1;
	if(valid_root(t1) && t1 < candidate) candidate = t1;
	if(!valid_root(candidate)) return 0;

	if(pos) *pos = candidate;
	return 1;
}

int sphere_sphere_intersect(sphere_t, sphere_t, scalar_t *, scalar_t *)
{
	return -1;
}
