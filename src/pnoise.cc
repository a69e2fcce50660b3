// Periodic lattice gradient noise and its fractal sums. The tables draw 768
// values from the shared rand() sequence, after whatever other noise took first.
#include "pnoise.h"

#include <math.h>
#include <stdlib.h>

#include "linea_types.h"

// The upper halves repeat the lower ones so i + by0 (up to 510) and its
// neighbours index without wrapping.
static int perm[514];
static vec2_t grad2[514];
static bool tables_valid;

static float random_component()
{
	return (float)(rand() % 512 - 256) * 0.00390625f;
}

static void init_noise()
{
	for(int i = 0; i < 256; i++) {
		perm[i] = i;
		grad2[i].x = random_component();
		grad2[i].y = random_component();
		// a drawn (0, 0) stays zero: redrawing would shift every later value
		float len = sqrtf(grad2[i].x * grad2[i].x + grad2[i].y * grad2[i].y);
		if(len > 0) {
			grad2[i].x /= len;
			grad2[i].y /= len;
		}
	}
	for(int i = 0; i < 256; i++) {
		int k = rand() % 256;
		int tmp = perm[i];
		perm[i] = perm[k];
		perm[k] = tmp;
	}
	for(int i = 0; i < 258; i++) {
		perm[256 + i] = perm[i];
		grad2[256 + i] = grad2[i];
	}
}

struct LatticeAxis {
	int b0, b1;   // the two cell numbers, already wrapped to the period
	float r0, r1; // offsets from them
};

// Offset so inputs down to -4096 truncate to non-negative cells; the cell is
// reduced to the table first, then to the period.
static LatticeAxis lattice_axis(float v, int period)
{
	LatticeAxis ax;
	float t = v + 4096.0f;
	// from 2^31 on int cannot hold the cell, but every float there is a multiple of 256, a
	// lattice point of cell 0: such inputs, and inf and NaN, are put there
	if(!(fabsf(t) < 2147483648.0f)) t = 0;
	int i = (int)t;
	ax.b0 = (i & 255) % period;
	ax.b1 = ((ax.b0 + 1) & 255) % period;
	ax.r0 = t - (float)i;
	ax.r1 = ax.r0 - 1.0f;
	return ax;
}

static float s_curve(float t)
{
	return t * t * (3.0f - 2.0f * t);
}

float pnoise2(float x, float y, int period)
{
	if(!tables_valid) {
		init_noise();
		tables_valid = true;
	}
	// a period of 0 would divide by zero: it stands for no period beyond the table's
	if(period == 0) period = 256;
	LatticeAxis ax = lattice_axis(x, period);
	LatticeAxis ay = lattice_axis(y, period);

	int i = perm[ax.b0];
	int j = perm[ax.b1];
	int b00 = perm[i + ay.b0];
	int b10 = perm[j + ay.b0];
	int b01 = perm[i + ay.b1];
	int b11 = perm[j + ay.b1];

	float sx = s_curve(ax.r0);
	float sy = s_curve(ay.r0);

	const vec2_t *g = grad2;
	float u = ax.r0 * g[b00].x + ay.r0 * g[b00].y;
	float v = ax.r1 * g[b10].x + ay.r0 * g[b10].y;
	float a = u + sx * (v - u);

	u = ax.r0 * g[b01].x + ay.r1 * g[b01].y;
	v = ax.r1 * g[b11].x + ay.r1 * g[b11].y;
	float b = u + sx * (v - u);

	return a + sy * (b - a);
}

// A period of 256 reduces nothing beyond the table's own repeat.
float dbg_noise2(float x, float y)
{
	return pnoise2(x, y, 256);
}

// The period doubles with the frequency so every octave tiles at the input period.
static float fractal_sum(float x, float y, int octaves, int period, bool absolute)
{
	float res = 0.0f;
	float s = 1.0f;
	int p = period;
	for(int i = 0; i < octaves; i++) {
		float n = pnoise2(x * s, y * s, p);
		res += (absolute ? fabsf(n) : n) / s;
		s *= 2.0f;
		// periods of 256 and more all act alike, and so do negative ones of that size;
		// stopping there keeps p from overflowing
		if(p > -256 && p < 256) p *= 2;
	}
	return res;
}

float pfbm2(float x, float y, int octaves, int period)
{
	return fractal_sum(x, y, octaves, period, false);
}

float pturbulence2(float x, float y, int octaves, int period)
{
	return fractal_sum(x, y, octaves, period, true);
}
