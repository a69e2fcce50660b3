// Gradient noise is 0 on the lattice; the generator's floats lie in [0, 1).
#include "pnoise.h"
#include "rng.h"

extern "C" int use_procgen()
{
	if(pnoise2(3, 5, 8) != 0) return 1;
	rng_srand(1);
	float f = rng_frand();
	return f >= 0 && f < 1 ? 0 : 1;
}
