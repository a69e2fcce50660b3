// Tileable noise: its draw from rand(), zeros on the lattice, tiling and the fractal sums.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include "pnoise.h"

namespace {

// Sample points whose sum with 4096 (and with one period more) is exact.
template <typename F> void for_grid(float lo, float hi, float step, F f)
{
	for(float y = lo; y <= hi; y += step) {
		for(float x = lo; x <= hi; x += step) {
			f(x, y);
		}
	}
}

// Must stay the first test of this binary: nothing may have drawn from rand() yet.
TEST(Pnoise, TablesTake768RandValuesOnFirstUse)
{
	pnoise2(0.5f, 0.5f, 16);
	pnoise2(1.5f, 2.5f, 16);
	dbg_noise2(0.5f, 0.5f); // later calls draw nothing
	int next_after_tables = rand();

	srand(1); // the sequence of a program that never seeds
	for(int i = 0; i < 768; i++) {
		rand();
	}
	EXPECT_EQ(rand(), next_after_tables);
}

TEST(Pnoise, ZeroOnLatticePoints)
{
	for(int period : {1, 3, 16, 256}) {
		SCOPED_TRACE(period);
		for_grid(-40, 300, 1,
		         [&](float x, float y) { ASSERT_EQ(pnoise2(x, y, period), 0) << x << "," << y; });
	}
}

// Next to a lattice point only its own gradient matters (the s-curve is flat
// there), so the slopes read there are that gradient: it must have unit length.
TEST(Pnoise, LatticeGradientsAreUnit)
{
	const float eps = 1.0f / 1024;
	for_grid(0, 15, 1, [&](float x, float y) {
		float gx = pnoise2(x + eps, y, 256) / eps;
		float gy = pnoise2(x, y + eps, 256) / eps;
		ASSERT_NEAR(sqrtf(gx * gx + gy * gy), 1, 0.01f) << x << "," << y;
	});
}

TEST(Pnoise, RepeatsEveryPeriod)
{
	for(int period : {1, 2, 16, 128}) {
		SCOPED_TRACE(period);
		for_grid(-20, 40, 0.375f, [&](float x, float y) {
			float n = pnoise2(x, y, period);
			ASSERT_EQ(pnoise2(x + period, y, period), n) << x << "," << y;
			ASSERT_EQ(pnoise2(x, y + period, period), n) << x << "," << y;
		});
	}
	// the pumpkin's profile samples u in [0, 1] as 16u: its seam closes, and
	// the last cell blends into the first rather than into a seventeenth
	const float eps = 1.0f / 1024;
	for(float y = 0; y <= 8; y += 0.0625f) {
		ASSERT_EQ(pnoise2(16, y, 16), pnoise2(0, y, 16)) << y;
		ASSERT_NEAR(pnoise2(16 - eps, y, 16), pnoise2(0, y, 16), 0.01f) << y;
		ASSERT_NEAR(pnoise2(y, 16 - eps, 16), pnoise2(y, 0, 16), 0.01f) << y;
	}
	// without a period the table's 256 cells still repeat, and only they
	bool differs = false;
	for_grid(0.25f, 15.75f, 0.5f, [&](float x, float y) {
		ASSERT_EQ(dbg_noise2(x + 256, y), dbg_noise2(x, y));
		differs |= dbg_noise2(x + 16, y) != dbg_noise2(x, y);
	});
	EXPECT_TRUE(differs);
}

TEST(Pnoise, FractalSums)
{
	for_grid(-3, 3, 0.3125f, [&](float x, float y) {
		ASSERT_EQ(pfbm2(x, y, 1, 16), pnoise2(x, y, 16));
		ASSERT_EQ(pfbm2(x, y, 0, 16), 0);
		ASSERT_EQ(pturbulence2(x, y, -2, 16), 0);
		ASSERT_EQ(pfbm2(x, y, 2, 16), pnoise2(x, y, 16) + pnoise2(2 * x, 2 * y, 32) / 2);
		ASSERT_EQ(pturbulence2(x, y, 2, 16),
		          fabsf(pnoise2(x, y, 16)) + fabsf(pnoise2(2 * x, 2 * y, 32)) / 2);
		ASSERT_GE(pturbulence2(x, y, 4, 16), 0);
	});
	// every octave tiles at the input period, so the sum does
	for_grid(0, 130, 1.625f, [&](float x, float y) {
		ASSERT_EQ(pfbm2(x + 128, y, 3, 128), pfbm2(x, y, 3, 128));
		ASSERT_EQ(pturbulence2(x, y + 128, 3, 128), pturbulence2(x, y, 3, 128));
	});
	// the period stops doubling where it no longer matters, before it could overflow
	EXPECT_TRUE(isfinite(pfbm2(0.3f, 0.7f, 28, 128)));
	// a negative period is reduced by its magnitude, and stops doubling alike
	for(int octaves : {3, 31, 40}) {
		EXPECT_EQ(pfbm2(0.3f, 0.7f, octaves, -16), pfbm2(0.3f, 0.7f, octaves, 16)) << octaves;
	}
}

// A period of 0 cannot divide: it is taken as no period, the noise of dbg_noise2.
TEST(Pnoise, PeriodZeroMeansNoPeriod)
{
	for_grid(-20, 40, 0.375f, [&](float x, float y) {
		ASSERT_EQ(pnoise2(x, y, 0), dbg_noise2(x, y)) << x << "," << y;
		ASSERT_EQ(pfbm2(x, y, 3, 0),
		          dbg_noise2(x, y) + dbg_noise2(2 * x, 2 * y) / 2 + dbg_noise2(4 * x, 4 * y) / 4)
		    << x << "," << y;
	});
}

// Every float from 2^23 on is a whole number and from 2^24 on a multiple of 256: a lattice
// point of the cell that 0 is in. Octaves whose samples lie there add nothing to a fractal sum.
TEST(Pnoise, HugeCoordinatesAreLatticePoints)
{
	for(float c : {16777216.0f, 2147479552.0f, 3e9f, -3e9f, 1e30f}) {
		EXPECT_EQ(pnoise2(c, c, 16), 0) << c;
		EXPECT_EQ(pnoise2(c, 0.5f, 16), pnoise2(0, 0.5f, 16)) << c;
		EXPECT_EQ(pnoise2(0.5f, c, 256), pnoise2(0.5f, 0, 256)) << c;
	}
	EXPECT_EQ(pnoise2(INFINITY, INFINITY, 16), 0);
	EXPECT_TRUE(isfinite(pnoise2(NAN, 0.5f, 16)));
	for_grid(-3, 3, 0.3125f, [&](float x, float y) {
		float fbm = pfbm2(x, y, 32, 128), turb = pturbulence2(x, y, 32, 128);
		for(int octaves : {33, 40, 129, 300}) {
			ASSERT_EQ(pfbm2(x, y, octaves, 128), fbm) << x << "," << y << " " << octaves;
			ASSERT_EQ(pturbulence2(x, y, octaves, 128), turb) << x << "," << y << " " << octaves;
		}
	});
}

} // namespace
