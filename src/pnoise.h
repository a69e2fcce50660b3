// Two-dimensional gradient noise that tiles: with a period dividing 256 the
// noise repeats every period units in x and y. Tables come from rand() on first use.
#ifndef PNOISE_H_
#define PNOISE_H_

#include "procgen_api.h"

PROCGEN_API_BEGIN

float pnoise2(float x, float y, int period); // period >= 1, or 0 for none; 0 at integer points
float pfbm2(float x, float y, int octaves, int period);
float pturbulence2(float x, float y, int octaves, int period); // sum of |noise|
float dbg_noise2(float x, float y);                            // no period beyond the table's 256

PROCGEN_API_END

#endif
