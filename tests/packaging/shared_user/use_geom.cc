// A ray from z = -5 along +z meets the unit sphere at the origin 4 units on, at z = -1.
#include <cmath>
#include "geom.h"

extern "C" int use_geom()
{
	Sphere sphere(Vector3(0, 0, 0), 1);
	HitPoint hit;
	if(!sphere.intersect(Ray(Vector3(0, 0, -5), Vector3(0, 0, 1)), &hit)) return 1;
	return std::fabs(hit.dist - 4) < 1e-5f && std::fabs(hit.pos.z + 1) < 1e-5f ? 0 : 1;
}
