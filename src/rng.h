// Pseudo-random numbers: TinyMT32 run with all three tuning parameters zero,
// and a process-wide default generator seeded with 0 before main.
#ifndef RNG_H_
#define RNG_H_

#include <stdint.h>
#include "procgen_api.h"

PROCGEN_API_BEGIN

struct RandGenState;

class RandGen {
  private:
	RandGenState *state;

	RandGen(const RandGen &);
	RandGen &operator=(const RandGen &);

  public:
	RandGen(); // seeded with 0
	~RandGen();

	void seed(uint32_t s);
	uint32_t generate();
	float generate_float(); // [0, 1], 1 included
};

// The default generator
void rng_srand(uint32_t s);
uint32_t rng_rand();
float rng_frand();

PROCGEN_API_END

#endif
