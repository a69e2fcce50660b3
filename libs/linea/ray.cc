// Ray class: transforms and index-of-refraction bookkeeping.
#include "ray.h"

// Builds rays in the ambient medium, transforms them and derives refraction ratios. Each new ray
// copies env_ior, so a later change does not reach existing rays.
scalar_t Ray::env_ior = 1.0;

Ray::Ray() : Ray(Vector3(0, 0, 0), Vector3(0, 0, 0)) {}

Ray::Ray(const Vector3 &origin, const Vector3 &dir)
    : origin(origin), dir(dir), energy(1), iter(0), ior(env_ior), time(0)
{
}

void Ray::transform(const Matrix4x4 &xform)
{
	dir.transform(Matrix3x3(xform));
	origin.transform(xform);
}

Ray Ray::transformed(const Matrix4x4 &xform) const
{
	Ray res = *this;
	res.transform(xform);
	return res;
}

void Ray::enter(scalar_t new_ior)
{
	ior = new_ior;
}

void Ray::leave() {}

scalar_t Ray::calc_ior(bool entering, scalar_t mat_ior) const
{
	// Source over destination: 1.0 into 1.5 gives 0.667.
	if(entering) return ior / mat_ior;

	Ray outside = *this;
	outside.leave();
	return ior / outside.ior;
}
