// TinyMT32 with mat1 = mat2 = tmat = 0, behind RandGen and the default generator.
#include "rng.h"

// Turns a 32-bit seed into a repeatable stream of 32-bit numbers. Seeding fills four state words,
// mixes them and discards eight steps; each draw then advances the state once and tempers it into
// an output. A RandGen owns its state on the heap, and the rng_ functions share one RandGen, so a
// draw by one caller shifts what the next gets.
struct tinymt32_t {
	uint32_t status[4];
	uint32_t mat1;
	uint32_t mat2;
	uint32_t tmat;
};

struct RandGenState {
	tinymt32_t st;
};

static const uint32_t tinymt32_mask = 0x7fffffff;

static void tinymt32_next_state(tinymt32_t *st)
{
	uint32_t y = st->status[3];
	// The top bit of status[0] is dropped, which is why the zero test in tinymt32_init masks it
	// too.
	uint32_t x = (st->status[0] & tinymt32_mask) ^ st->status[1] ^ st->status[2];
	x ^= x << 1;
	y ^= (y >> 1) ^ x;
	st->status[0] = st->status[1];
	st->status[1] = st->status[2];
	st->status[2] = x ^ (y << 10);
	st->status[3] = y;
	if(y & 1) {
		st->status[1] ^= st->mat1;
		st->status[2] ^= st->mat2;
	}
}

static uint32_t tinymt32_temper(const tinymt32_t *st)
{
	uint32_t t1 = st->status[0] + (st->status[2] >> 8);
	uint32_t t0 = st->status[3] ^ t1;
	if(t1 & 1) t0 ^= st->tmat;
	return t0;
}

static void tinymt32_init(tinymt32_t *st, uint32_t s)
{
	st->status[0] = s;
	st->status[1] = st->mat1;
	st->status[2] = st->mat2;
	st->status[3] = st->tmat;
	for(uint32_t i = 1; i < 8; i++) {
		// Indices wrap at 4, so i = 4 folds status[3] back into status[0]. With seed 0 the first
		// pass gives status[1] = 1 + 1812433253 * 0 = 1.
		uint32_t p = st->status[(i - 1) & 3];
		st->status[i & 3] ^= i + 1812433253u * (p ^ (p >> 30));
	}
	// an all-zero state would never leave zero
	if((st->status[0] & tinymt32_mask) == 0 && st->status[1] == 0 && st->status[2] == 0 &&
	   st->status[3] == 0) {
		st->status[0] = 'T';
		st->status[1] = 'I';
		st->status[2] = 'N';
		st->status[3] = 'Y';
	}
	for(int i = 0; i < 8; i++) {
		tinymt32_next_state(st);
	}
}

RandGen::RandGen()
{
	state = new RandGenState(); // zero-filled: the tuning parameters stay 0
	tinymt32_init(&state->st, 0);
}

RandGen::~RandGen()
{
	delete state;
}

void RandGen::seed(uint32_t s)
{
	tinymt32_init(&state->st, s);
}

uint32_t RandGen::generate()
{
	tinymt32_next_state(&state->st);
	return tinymt32_temper(&state->st);
}

float RandGen::generate_float()
{
	// every bit goes into the conversion, so the top values round up to exactly 1
	return (float)generate() * 2.3283064e-10f;
}

static RandGen defrng;

void rng_srand(uint32_t s)
{
	defrng.seed(s);
}

uint32_t rng_rand()
{
	return defrng.generate();
}

float rng_frand()
{
	return defrng.generate_float();
}
