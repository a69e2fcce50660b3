// Random numbers: the reference sequence of seed 0, reseeding and the float range.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "rng.h"

namespace {

const float first_frand[] = {0.44128436f, 0.37822163f, 0.43879017f};

// Must stay the first test of this binary: it sees the default generator as
// static initialisation left it.
TEST(Rng, FreshProcessStartsWithSeedZero)
{
	for(float want : first_frand) {
		EXPECT_EQ(rng_frand(), want);
	}
}

TEST(Rng, GeneratorOfSeedZeroMatchesReference)
{
	const uint32_t want[] = {1895301861u, 1624449521u, 1884589402u, 843959963u, 4111756435u};
	RandGen gen;
	for(uint32_t w : want) {
		EXPECT_EQ(gen.generate(), w);
	}
	// the float form is the same draw scaled by 2^-32
	for(int i = 0; i < 3; i++) {
		EXPECT_EQ((float)want[i] * 2.3283064e-10f, first_frand[i]);
	}
	static_assert(!std::is_copy_constructible<RandGen>::value, "RandGen owns its state");
	static_assert(!std::is_copy_assignable<RandGen>::value, "RandGen owns its state");
}

TEST(Rng, ReseedRestartsAndDrawsShareOneState)
{
	rng_srand(0);
	EXPECT_EQ(rng_frand(), first_frand[0]);
	EXPECT_EQ(rng_rand(), 1624449521u);
	EXPECT_EQ(rng_frand(), first_frand[2]);

	RandGen a, b;
	a.seed(12345);
	b.seed(12345);
	std::vector<uint32_t> first;
	for(int i = 0; i < 16; i++) {
		first.push_back(a.generate());
		EXPECT_EQ(b.generate(), first.back());
	}
	a.seed(12345);
	for(uint32_t w : first) {
		EXPECT_EQ(a.generate(), w);
	}
	b.seed(12346);
	EXPECT_NE(b.generate(), first[0]);
}

TEST(Rng, FloatsStayInTheUnitInterval)
{
	RandGen gen;
	float lo = 1, hi = 0;
	for(int i = 0; i < 100000; i++) {
		float f = gen.generate_float();
		ASSERT_GE(f, 0.0f);
		ASSERT_LE(f, 1.0f);
		lo = std::min(lo, f);
		hi = std::max(hi, f);
	}
	EXPECT_LT(lo, 0.001f);
	EXPECT_GT(hi, 0.999f);
}

} // namespace
