// Curves, the gaussian, Simpson integration and floating-point traps.
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include "linea.h"

// Checks the curve functions, the gaussian, Simpson integration and the switch for floating-point
// traps. Curves are compared with values worked by hand. The gaussian and the integral are also
// compared bit for bit with local evaluations that mix float and double in a fixed order, so
// regrouping the arithmetic can break those tests. calls is shared through counted_square and has
// to be zeroed before it is read. The trap tests end their process, so they run as death tests.
TEST(Curves, EndpointsAndExtrapolation)
{
	// For the cubic at t = 0.25 the weights are 27, 27, 9 and 1 over 64: (27 * 1 + 27 * 5 - 9 * 3
	// + 7) / 64 = 2.21875. The bspline ends weigh three points by 1, 4 and 1 over 6, so that curve
	// does not pass through its control points.
	struct Case {
		const char *name;
		scalar_t got, want;
	} cases[] = {
	    {"lerp t=0", lerp(2, 6, 0), 2},
	    {"lerp t=1", lerp(2, 6, 1), 6},
	    {"lerp t=1.5 extrapolates", lerp(2, 6, 1.5f), 8},
	    {"lerp t=-0.5 extrapolates", lerp(2, 6, -0.5f), 0},
	    {"bezier t=0 is a", bezier(1, 5, -3, 7, 0), 1},
	    {"bezier t=1 is d", bezier(1, 5, -3, 7, 1), 7},
	    {"bezier t=0.5", bezier(0, 1, 1, 0, 0.5f), 0.75f},
	    // off the middle and with unequal control points, so swapped points change the value
	    {"bezier t=0.25", bezier(1, 5, -3, 7, 0.25f), 2.21875f},
	    {"bezier t=0.75", bezier(1, 5, -3, 7, 0.75f), 2.40625f},
	    {"spline t=0.25", spline(1, 5, -3, 7, 0.25f), 3.421875f},
	    {"bspline t=0.5", bspline(1, 2, 4, 8, 0.5f), 3.0625f},
	    {"spline t=0 is b", spline(1, 5, -3, 7, 0), 5},
	    {"spline t=1 is c", spline(1, 5, -3, 7, 1), -3},
	    {"spline on a line is linear", spline(0, 1, 2, 3, 0.25f), 1.25f},
	    {"bspline start", bspline(0, 1, 0, 0, 0), 4.0f / 6.0f},
	    {"bspline end", bspline(1, 2, 4, 8, 1), (2 + 16 + 8) / 6.0f},
	    {"bspline start general", bspline(1, 2, 4, 8, 0), (1 + 8 + 4) / 6.0f},
	};
	for(const Case &c : cases) {
		EXPECT_NEAR(c.got, c.want, 1e-6f) << c.name;
	}
}

// the exponent is rounded to float; the rest is evaluated in double
static scalar_t gaussian_reference(scalar_t x, scalar_t mean, scalar_t sdev)
{
	scalar_t exponent = -(x - mean) * (x - mean) / (2.0 * (sdev * sdev));
	// The division and the added 1 stay in double, and the cast rounds them once.
	return (scalar_t)(std::pow(2.718281828459045, (double)exponent) /
	                      ((double)sdev * 2.5066282746310002) +
	                  1.0);
}

// The same formula with float constants throughout, used to find inputs where the precision
// changes the result.
static scalar_t gaussian_all_float(scalar_t x, scalar_t mean, scalar_t sdev)
{
	scalar_t exponent = -(x - mean) * (x - mean) / (2.0f * (sdev * sdev));
	return std::pow(2.7182817f, exponent) / (sdev * 2.5066283f) + 1.0f;
}

TEST(Gaussian, PeakIsDensityPlusOne)
{
	// At the mean the exponent is 0, leaving 1 / (sdev * sqrt(2 pi)) plus 1.
	EXPECT_FLOAT_EQ(gaussian(0, 0, 1), 1 + 1 / std::sqrt(2 * (float)M_PI));
	EXPECT_FLOAT_EQ(gaussian(3, 3, 0.5f), 1 + 1 / (0.5f * std::sqrt(2 * (float)M_PI)));
	EXPECT_FLOAT_EQ(gaussian(1, 0, 1), gaussian(-1, 0, 1));
}

TEST(Gaussian, RoundsLikeTheDoubleEvaluation)
{
	struct Case {
		scalar_t x, mean, sdev;
	} cases[] = {{0.1f, 0, 1.45999992f}, {0.1f, 0, 2.90999985f}, {2.69000006f, 0, 1.74999988f}};
	for(const Case &c : cases) {
		// only inputs where the precision makes a difference tell anything
		ASSERT_NE(gaussian_reference(c.x, c.mean, c.sdev), gaussian_all_float(c.x, c.mean, c.sdev));
		EXPECT_EQ(gaussian(c.x, c.mean, c.sdev), gaussian_reference(c.x, c.mean, c.sdev))
		    << "x " << c.x << " sdev " << c.sdev;
	}
}

static int calls;

static scalar_t counted_square(scalar_t x)
{
	calls++;
	return x * x;
}

static scalar_t cubic(scalar_t x)
{
	return x * x * x + 0.3f * x;
}

TEST(Integral, SimpsonRule)
{
	calls = 0;
	// With h = 0.5 the sum is 0.5 / 3 * (0 + 4 * 0.25 + 1) = 1 / 3. Two steps need three points,
	// hence three calls.
	EXPECT_FLOAT_EQ(integral(counted_square, 0, 1, 2), 1.0f / 3.0f);
	EXPECT_EQ(calls, 3);

	calls = 0;
	EXPECT_EQ(integral(counted_square, 0, 1, -1), 0);
	EXPECT_EQ(calls, 0) << "a negative count must not call f";

	// exact for cubics with an even count
	EXPECT_NEAR(integral(cubic, 0, 2, 8), 4 + 0.6f, 1e-5f);
	// an odd count uses the same parity weights: 1, 4, 2, 1 over three steps
	scalar_t h = 1.0f / 3;
	// This comes to 7 / 27, about 0.259 rather than the true 1 / 3, so callers who need accuracy
	// should pass an even count.
	EXPECT_NEAR(integral(counted_square, 0, 1, 3), h / 3 * (0 + 4 * h * h + 2 * 4 * h * h + 1),
	            1e-6f);
	// A count of 0 divides the interval by zero, and the result is not finite.
	EXPECT_FALSE(std::isfinite(integral(counted_square, 0, 1, 0)));
}

TEST(Integral, RoundsTheSumAfterEveryDoubleStep)
{
	const scalar_t low = 0.1f, high = 1.7f;
	for(int samples : {2, 3, 4}) {
		scalar_t h = (high - low) / samples;
		scalar_t with_double = 0, all_float = 0;
		for(int i = 0; i <= samples; i++) {
			scalar_t value = cubic(i * h + low);
			// The ends keep weight 1, odd points get 4 and inner even points get 2.
			if(i != 0 && i != samples) value *= (i & 1) ? 4 : 2;
			// h / 3.0 and the product are double, but the running sum goes back to float at each
			// step. Keeping the sum in double could change the last bits.
			with_double = (scalar_t)(with_double + (h / 3.0) * value);
			all_float = all_float + (h / 3.0f) * value;
		}
		ASSERT_NE(with_double, all_float);
		EXPECT_EQ(integral(cubic, low, high, samples), with_double) << samples << " samples";
	}
}

static void divide_by_zero_and_exit()
{
	// a sanitizer's own handler would turn the trap into an exit with a report
	std::signal(SIGFPE, SIG_DFL);
	// volatile keeps the division at run time; otherwise it could be folded or dropped as unused,
	// and no trap would occur.
	volatile scalar_t zero = 0;
	volatile scalar_t res = 1 / zero;
	(void)res;
	// Reached only if the division did not trap, which the second case below recognises by exit
	// code 0.
	std::exit(0);
}

TEST(FpExceptDeathTest, TrapsOnlyWhileEnabled)
{
	// The statement runs in a child process, so neither the signal nor the enabled traps reach the
	// other tests.
	EXPECT_EXIT(
	    {
		    enable_fpexcept();
		    divide_by_zero_and_exit();
	    },
	    testing::KilledBySignal(SIGFPE), "");
	EXPECT_EXIT(
	    {
		    enable_fpexcept();
		    disable_fpexcept();
		    divide_by_zero_and_exit();
	    },
	    testing::ExitedWithCode(0), "");
}
