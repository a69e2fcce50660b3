// Perlin gradient noise over a lattice of 256 cells per axis, and the fractal
// sums built on it.
#include <cmath>
#include <cstdlib>
#include "linea.h"

namespace {

const int lattice_size = 256;
const int lattice_mask = 255;
// doubled so that a permutation value plus a lattice index needs no second mask
const int table_size = lattice_size * 2 + 2;
// shifts inputs above -4096 to positive values, where truncation is flooring
const scalar_t lattice_offset = 4096;

int perm[table_size];
scalar_t grad1[table_size];
vec2_t grad2[table_size];
vec3_t grad3[table_size];
int tables_valid;

// a multiple of 1/256 in [-1, 255/256]
scalar_t random_gradient_component()
{
	return (scalar_t)(rand() % 512 - 256) / 256;
}

void init_noise()
{
	// each statement draws in turn: the order of the rand() calls is fixed
	for(int i = 0; i < lattice_size; i++) {
		perm[i] = i;
		grad1[i] = random_gradient_component();

		vec2_t g2;
		g2.x = random_gradient_component();
		g2.y = random_gradient_component();
		grad2[i] = v2_normalize(g2);

		vec3_t g3;
		g3.x = random_gradient_component();
		g3.y = random_gradient_component();
		g3.z = random_gradient_component();
		grad3[i] = v3_normalize(g3);
	}

	for(int i = 0; i < lattice_size; i++) {
		int other = rand() % lattice_size;
		int tmp = perm[i];
		perm[i] = perm[other];
		perm[other] = tmp;
	}

	for(int i = 0; i < lattice_size + 2; i++) {
		perm[lattice_size + i] = perm[i];
		grad1[lattice_size + i] = grad1[i];
		grad2[lattice_size + i] = grad2[i];
		grad3[lattice_size + i] = grad3[i];
	}
}

inline void ensure_tables()
{
	if(!tables_valid) {
		init_noise();
		tables_valid = 1;
	}
}

struct LatticeCoord {
	int b0, b1;      // the cell's two lattice indices
	scalar_t r0, r1; // offsets from them
	scalar_t fade;   // s(r0) = r0^2 (3 - 2 r0)
};

inline LatticeCoord lattice_coord(scalar_t c)
{
	LatticeCoord lc;
	scalar_t t = c + lattice_offset;
	// from 2^31 on int cannot hold the cell, but every float there is a multiple of 256, a
	// lattice point of cell 0: such inputs, and inf and NaN, are put there
	if(!(std::fabs(t) < 2147483648.0f)) t = 0;
	int n = (int)t;
	lc.b0 = n & lattice_mask;
	lc.b1 = (lc.b0 + 1) & lattice_mask;
	lc.r0 = t - n;
	lc.r1 = lc.r0 - 1;
	lc.fade = lc.r0 * lc.r0 * (3 - 2 * lc.r0);
	return lc;
}

// permuted indices of the four corners of a 2D lattice cell
struct CellCorners {
	int b00, b10, b01, b11;
};

inline CellCorners cell_corners(const LatticeCoord &lx, const LatticeCoord &ly)
{
	int i = perm[lx.b0];
	int j = perm[lx.b1];
	return {perm[i + ly.b0], perm[j + ly.b0], perm[i + ly.b1], perm[j + ly.b1]};
}

inline scalar_t dot2(const vec2_t &g, scalar_t x, scalar_t y)
{
	return g.x * x + g.y * y;
}

inline scalar_t dot3(const vec3_t &g, scalar_t x, scalar_t y, scalar_t z)
{
	return g.x * x + g.y * y + g.z * z;
}

} // namespace

scalar_t noise1(scalar_t x)
{
	ensure_tables();
	LatticeCoord lx = lattice_coord(x);

	scalar_t u = lx.r0 * grad1[perm[lx.b0]];
	scalar_t v = lx.r1 * grad1[perm[lx.b1]];
	return lerp(u, v, lx.fade);
}

scalar_t noise2(scalar_t x, scalar_t y)
{
	ensure_tables();
	LatticeCoord lx = lattice_coord(x);
	LatticeCoord ly = lattice_coord(y);

	auto [b00, b10, b01, b11] = cell_corners(lx, ly);

	scalar_t a = lerp(dot2(grad2[b00], lx.r0, ly.r0), dot2(grad2[b10], lx.r1, ly.r0), lx.fade);
	scalar_t b = lerp(dot2(grad2[b01], lx.r0, ly.r1), dot2(grad2[b11], lx.r1, ly.r1), lx.fade);
	return lerp(a, b, ly.fade);
}

scalar_t noise3(scalar_t x, scalar_t y, scalar_t z)
{
	ensure_tables();
	LatticeCoord lx = lattice_coord(x);
	LatticeCoord ly = lattice_coord(y);
	LatticeCoord lz = lattice_coord(z);

	auto [b00, b10, b01, b11] = cell_corners(lx, ly);

	// the z index is added directly, without another permutation look-up
	scalar_t a, b;
	a = lerp(dot3(grad3[b00 + lz.b0], lx.r0, ly.r0, lz.r0),
	         dot3(grad3[b10 + lz.b0], lx.r1, ly.r0, lz.r0), lx.fade);
	b = lerp(dot3(grad3[b01 + lz.b0], lx.r0, ly.r1, lz.r0),
	         dot3(grad3[b11 + lz.b0], lx.r1, ly.r1, lz.r0), lx.fade);
	scalar_t c = lerp(a, b, ly.fade);

	a = lerp(dot3(grad3[b00 + lz.b1], lx.r0, ly.r0, lz.r1),
	         dot3(grad3[b10 + lz.b1], lx.r1, ly.r0, lz.r1), lx.fade);
	b = lerp(dot3(grad3[b01 + lz.b1], lx.r0, ly.r1, lz.r1),
	         dot3(grad3[b11 + lz.b1], lx.r1, ly.r1, lz.r1), lx.fade);
	scalar_t d = lerp(a, b, ly.fade);

	return lerp(c, d, lz.fade);
}

namespace {

// octave k samples at frequency 2^k with amplitude 2^-k; turbulence sums the
// magnitudes, and that sum is formed in double precision and rounded back
template <class Noise> scalar_t fractal_sum(int octaves, bool magnitudes, Noise noise_at)
{
	scalar_t res = 0, freq = 1;
	for(int i = 0; i < octaves; i++) {
		scalar_t n = noise_at(freq) / freq;
		res = magnitudes ? (scalar_t)(res + std::fabs((double)n)) : res + n;
		freq += freq;
	}
	return res;
}

} // namespace

scalar_t fbm1(scalar_t x, int octaves)
{
	return fractal_sum(octaves, false, [=](scalar_t f) { return noise1(x * f); });
}

scalar_t fbm2(scalar_t x, scalar_t y, int octaves)
{
	return fractal_sum(octaves, false, [=](scalar_t f) { return noise2(x * f, y * f); });
}

scalar_t fbm3(scalar_t x, scalar_t y, scalar_t z, int octaves)
{
	return fractal_sum(octaves, false, [=](scalar_t f) { return noise3(x * f, y * f, z * f); });
}

scalar_t turbulence1(scalar_t x, int octaves)
{
	return fractal_sum(octaves, true, [=](scalar_t f) { return noise1(x * f); });
}

scalar_t turbulence2(scalar_t x, scalar_t y, int octaves)
{
	return fractal_sum(octaves, true, [=](scalar_t f) { return noise2(x * f, y * f); });
}

scalar_t turbulence3(scalar_t x, scalar_t y, scalar_t z, int octaves)
{
	return fractal_sum(octaves, true, [=](scalar_t f) { return noise3(x * f, y * f, z * f); });
}
