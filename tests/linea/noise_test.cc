// Gradient noise: the tables drawn from the unseeded rand(), and the
// properties of the noise and its fractal sums.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include "linea.h"

namespace {

// the tables as the documented draw order builds them from the default rand() sequence
struct TableModel {
	int perm[256];
	scalar_t grad1[256];
	scalar_t grad2[256][2];
	scalar_t grad3[256][3];

	TableModel()
	{
		srand(1); // the sequence of an unseeded generator
		for(int i = 0; i < 256; i++) {
			perm[i] = i;
			grad1[i] = draw();
			scalar_t gx = draw(), gy = draw();
			scalar_t len2 = std::sqrt(gx * gx + gy * gy);
			grad2[i][0] = gx / len2;
			grad2[i][1] = gy / len2;
			scalar_t hx = draw(), hy = draw(), hz = draw();
			scalar_t len3 = std::sqrt(hx * hx + hy * hy + hz * hz);
			grad3[i][0] = hx / len3;
			grad3[i][1] = hy / len3;
			grad3[i][2] = hz / len3;
		}
		for(int i = 0; i < 256; i++) {
			int other = rand() % 256;
			std::swap(perm[i], perm[other]);
		}
	}

	static scalar_t draw() { return (scalar_t)(rand() % 512 - 256) / 256; }
};

const int table_draws = 256 * 6 + 256;

} // namespace

// must run first in this binary: nothing else may touch rand() before it
TEST(NoiseTables, DrawnFromTheUnseededRandInOrder)
{
	scalar_t first = noise1(0.25f);
	int next_after_tables = rand();

	srand(1);
	for(int i = 0; i < table_draws; i++)
		rand();
	EXPECT_EQ(next_after_tables, rand()) << "the tables take exactly " << table_draws << " values";

	TableModel model;
	// the lattice cell of x in [0, 1) starts at index 4096 & 255 = 0; the
	// offset costs the fraction its low bits
	auto noise1_model = [&](scalar_t x) {
		scalar_t r0 = (x + 4096) - 4096;
		scalar_t u = r0 * model.grad1[model.perm[0]];
		scalar_t v = (r0 - 1) * model.grad1[model.perm[1]];
		scalar_t s = r0 * r0 * (3 - 2 * r0);
		return u + (v - u) * s;
	};
	EXPECT_FLOAT_EQ(first, noise1_model(0.25f));
	EXPECT_FLOAT_EQ(noise1(0.7f), noise1_model(0.7f));

	// next to a lattice point the noise follows that point's gradient
	const scalar_t e = 1.0f / 1024;
	int b00 = model.perm[model.perm[0]];
	EXPECT_NEAR(noise2(e, 0) / e, model.grad2[b00][0], 1e-2f);
	EXPECT_NEAR(noise2(0, e) / e, model.grad2[b00][1], 1e-2f);
	EXPECT_NEAR(noise3(e, 0, 0) / e, model.grad3[b00][0], 1e-2f);
	EXPECT_NEAR(noise3(0, e, 0) / e, model.grad3[b00][1], 1e-2f);
	EXPECT_NEAR(noise3(0, 0, e) / e, model.grad3[b00][2], 1e-2f);
	// the z index is added without another permutation
	int b00_z1 = b00 + 1;
	EXPECT_NEAR(noise3(e, 0, 1) / e, model.grad3[b00_z1 % 256][0], 1e-2f);
}

TEST(Noise, ZeroAtLatticePoints)
{
	for(scalar_t c : {0.0f, 1.0f, -1.0f, 17.0f, 255.0f, -4000.0f, 3000.0f}) {
		EXPECT_EQ(noise1(c), 0) << c;
		EXPECT_EQ(noise2(c, 3), 0) << c;
		EXPECT_EQ(noise3(c, -2, 5), 0) << c;
		EXPECT_EQ(fbm2(c, 1, 4), 0) << c;
	}
}

TEST(Noise, BoundedContinuousAndPeriodic)
{
	scalar_t max1 = 0;
	for(int i = -2000; i < 2000; i++) {
		scalar_t x = i * 0.0137f;
		max1 = std::max(max1, std::fabs(noise1(x)));
	}
	EXPECT_LE(max1, 0.5f);
	EXPECT_GT(max1, 0.05f) << "the noise is not flat";

	const scalar_t eps = 1e-3f;
	for(scalar_t c : {1.0f, 2.0f, -3.0f, 100.0f}) {
		EXPECT_NEAR(noise1(c - eps), noise1(c + eps), 5e-3f) << c;
		EXPECT_NEAR(noise2(c - eps, 0.3f), noise2(c + eps, 0.3f), 5e-3f) << c;
		EXPECT_NEAR(noise2(0.3f, c - eps), noise2(0.3f, c + eps), 5e-3f) << c;
		EXPECT_NEAR(noise3(c - eps, 0.3f, 0.6f), noise3(c + eps, 0.3f, 0.6f), 5e-3f) << c;
		EXPECT_NEAR(noise3(0.3f, c - eps, 0.6f), noise3(0.3f, c + eps, 0.6f), 5e-3f) << c;
		EXPECT_NEAR(noise3(0.3f, 0.6f, c - eps), noise3(0.3f, 0.6f, c + eps), 5e-3f) << c;
	}

	for(scalar_t x : {0.3f, 5.5f, -7.25f}) {
		EXPECT_NEAR(noise1(x + 256), noise1(x), 1e-4f) << x;
		EXPECT_NEAR(noise2(x + 256, 1.5f), noise2(x, 1.5f), 1e-4f) << x;
		EXPECT_NEAR(noise2(1.5f, x - 256), noise2(1.5f, x), 1e-4f) << x;
		EXPECT_NEAR(noise3(x, 0.5f, 2.25f + 256), noise3(x, 0.5f, 2.25f), 1e-4f) << x;
	}

	// below the offset, truncation stops flooring, but the values stay finite
	EXPECT_TRUE(std::isfinite(noise3(-5000.3f, -6000.7f, -4500.1f)));
}

TEST(Noise, FractalSums)
{
	const scalar_t x = 0.37f, y = 1.91f, z = -2.6f;
	EXPECT_EQ(fbm1(x, 0), 0);
	EXPECT_EQ(turbulence1(x, -3), 0);
	EXPECT_EQ(fbm3(x, y, z, -1), 0);
	EXPECT_EQ(fbm1(x, 1), noise1(x));
	EXPECT_EQ(turbulence1(x, 1), std::fabs(noise1(x)));
	EXPECT_EQ(fbm2(x, y, 2), noise2(x, y) + noise2(2 * x, 2 * y) / 2);
	EXPECT_EQ(turbulence2(x, y, 2), std::fabs(noise2(x, y)) + std::fabs(noise2(2 * x, 2 * y) / 2));
	EXPECT_EQ(fbm3(x, y, z, 3),
	          noise3(x, y, z) + noise3(2 * x, 2 * y, 2 * z) / 2 + noise3(4 * x, 4 * y, 4 * z) / 4);
	EXPECT_EQ(turbulence3(x, y, z, 1), std::fabs(noise3(x, y, z)));

	for(int i = 0; i < 50; i++) {
		scalar_t t = i * 0.731f;
		EXPECT_GE(turbulence1(t, 5), 0);
		EXPECT_GE(turbulence3(t, -t, 0.5f * t, 4), 0);
	}
}

// Every float from 2^23 on is a whole number and from 2^24 on a multiple of 256: a lattice
// point of the cell that 0 is in. Octaves whose samples lie there add nothing to a fractal sum.
TEST(Noise, HugeCoordinatesAreLatticePoints)
{
	for(scalar_t c : {16777216.0f, 2147479552.0f, 2147483648.0f, 3e9f, -3e9f, 1e30f, -FLT_MAX}) {
		EXPECT_EQ(noise1(c), 0) << c;
		EXPECT_EQ(noise2(c, 0.5f), noise2(0, 0.5f)) << c;
		EXPECT_EQ(noise2(0.5f, c), noise2(0.5f, 0)) << c;
		EXPECT_EQ(noise3(0.5f, 0.25f, c), noise3(0.5f, 0.25f, 0)) << c;
	}
	EXPECT_EQ(noise1(INFINITY), 0);
	EXPECT_TRUE(std::isfinite(noise3(NAN, 0.5f, 0.25f)));

	const struct {
		scalar_t x, y, z;
	} points[] = {{0.37f, 1.91f, -2.6f}, {-5.3f, 0.7f, 12.1f}, {0, 0, 0}, {250.5f, -0.01f, 3}};
	for(const auto &p : points) {
		SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
		// from frequency 2^30 on these points sample past 2^23; later octaves still add 0
		// once the frequency has overflowed to infinity
		scalar_t f1 = fbm1(p.x, 32), f2 = fbm2(p.x, p.y, 32), f3 = fbm3(p.x, p.y, p.z, 32);
		scalar_t t1 = turbulence1(p.x, 32), t2 = turbulence2(p.x, p.y, 32);
		scalar_t t3 = turbulence3(p.x, p.y, p.z, 32);
		for(int octaves : {33, 34, 40, 64, 128, 129, 300}) {
			SCOPED_TRACE(octaves);
			EXPECT_EQ(fbm1(p.x, octaves), f1);
			EXPECT_EQ(fbm2(p.x, p.y, octaves), f2);
			EXPECT_EQ(fbm3(p.x, p.y, p.z, octaves), f3);
			EXPECT_EQ(turbulence1(p.x, octaves), t1);
			EXPECT_EQ(turbulence2(p.x, p.y, octaves), t2);
			EXPECT_EQ(turbulence3(p.x, p.y, p.z, octaves), t3);
		}
	}
}
