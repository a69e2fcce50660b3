// The vector math library: one include for all of it. Declares the scalar
// and noise functions; the types and classes live in their own headers.
//
// Conventions: row-major storage m[row][col]; column vectors (v' = M * v) with
// the translation in column 3; radians; right-hand rotations; every
// incremental translate/rotate/scale post-multiplies (M becomes M * X).
// Nothing checks for zero lengths or determinants: IEEE results propagate.
#ifndef LINEA_H_
#define LINEA_H_

#include "linea_types.h"
#include "vector_funcs.h"
#include "quat_funcs.h"
#include "matrix_funcs.h"
#include "basis_funcs.h"
#include "ray_funcs.h"
#include "vector.h"
#include "matrix.h"
#include "quat.h"
#include "basis.h"
#include "ray.h"
#include "linea_api.h"

LINEA_API_BEGIN

// One plain function, so &lerp names it. Beside C++20's std::lerp (using namespace std)
// an unqualified call is resolved against std's overloads: write ::lerp for this one.
inline scalar_t lerp(scalar_t a, scalar_t b, scalar_t t)
{
	return a + (b - a) * t;
}

scalar_t bezier(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t);
scalar_t bspline(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t);
scalar_t spline(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t); // Catmull-Rom, b to c
scalar_t gaussian(scalar_t x, scalar_t mean, scalar_t sdev); // normal density plus 1
// composite Simpson's rule; 0 for samples < 0
scalar_t integral(scalar_t (*f)(scalar_t), scalar_t low, scalar_t high, int samples);

// trap on invalid, divide-by-zero, overflow and underflow (calling thread only)
void enable_fpexcept();
void disable_fpexcept();

// Perlin gradient noise, period 256 on every axis. The tables are drawn from
// the unseeded rand() on first use, so the first caller decides which values
// they get.
scalar_t noise1(scalar_t x);
scalar_t noise2(scalar_t x, scalar_t y);
scalar_t noise3(scalar_t x, scalar_t y, scalar_t z);

// octave k has frequency 2^k and amplitude 2^-k; 0 for octaves <= 0
scalar_t fbm1(scalar_t x, int octaves);
scalar_t fbm2(scalar_t x, scalar_t y, int octaves);
scalar_t fbm3(scalar_t x, scalar_t y, scalar_t z, int octaves);
scalar_t turbulence1(scalar_t x, int octaves);
scalar_t turbulence2(scalar_t x, scalar_t y, int octaves);
scalar_t turbulence3(scalar_t x, scalar_t y, scalar_t z, int octaves);

LINEA_API_END

#endif
