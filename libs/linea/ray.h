// Ray class: a ray with the bookkeeping of a ray tracer (energy, bounce
// count, index of refraction, time).
#ifndef LINEA_RAY_H_
#define LINEA_RAY_H_

#include "linea_types.h"
#include "vector.h"
#include "matrix.h"
#include "linea_api.h"

LINEA_API_BEGIN

class Ray {
  public:
	Vector3 origin, dir;
	scalar_t energy;
	int iter;
	scalar_t ior;
	long time;

	static scalar_t env_ior; // medium every new ray starts in

	Ray();
	Ray(const Vector3 &origin, const Vector3 &dir);

	void transform(const Matrix4x4 &xform); // dir ignores the translation
	Ray transformed(const Matrix4x4 &xform) const;

	void enter(scalar_t new_ior);
	void leave(); // no record of entered media is kept: changes nothing

	scalar_t calc_ior(bool entering, scalar_t mat_ior) const;
};

LINEA_API_END

#endif
