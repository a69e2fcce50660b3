// Scalar curve, density and integration functions.
#include <cmath>
#include "linea.h"

// Evaluates cubic curve segments on scalars and integrates a function numerically. bspline and
// spline share eval_curve and differ in basis matrix and factor, while bezier evaluates its
// weights directly. A matrix and its factor belong together: 1/6 and 1/2 make the weights of a, b,
// c and d add up to 1.
static const scalar_t bspline_mat[4][4] = {
    {-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};

static const scalar_t crspline_mat[4][4] = {
    {-1, 3, -3, 1}, {2, -5, 4, -1}, {-1, 0, 1, 0}, {0, 2, 0, 0}};

// [t^3 t^2 t 1] * k * mat * [a b c d]^T
static scalar_t eval_curve(const scalar_t mat[4][4], scalar_t k, scalar_t a, scalar_t b, scalar_t c,
                           scalar_t d, scalar_t t)
{
	// row[i] is the coefficient of t^(3 - i); for bspline at t = 0 only row[3] = (a + 4b + c) / 6
	// remains.
	scalar_t row[4];
	for(int i = 0; i < 4; i++) {
		row[i] = k * (mat[i][0] * a + mat[i][1] * b + mat[i][2] * c + mat[i][3] * d);
	}
	scalar_t t2 = t * t;
	return t2 * t * row[0] + t2 * row[1] + t * row[2] + row[3];
}

scalar_t bezier(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t)
{
	scalar_t omt = 1 - t;
	return a * omt * omt * omt + 3 * b * t * omt * omt + 3 * c * t * t * omt + d * t * t * t;
}

scalar_t bspline(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t)
{
	return eval_curve(bspline_mat, 1.0f / 6.0f, a, b, c, d, t);
}

scalar_t spline(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t)
{
	// The curve passes through b at t = 0 and c at t = 1; a and d only shape the tangents.
	return eval_curve(crspline_mat, 0.5f, a, b, c, d, t);
}

scalar_t gaussian(scalar_t x, scalar_t mean, scalar_t sdev)
{
	const double e = 2.718281828459045;
	const double sqrt_2pi = 2.5066282746310002;

	scalar_t num = -(x - mean) * (x - mean);
	scalar_t sdev_sq = sdev * sdev;
	scalar_t exponent = num / (2.0 * sdev_sq);
	return (scalar_t)(std::pow(e, (double)exponent) / ((double)sdev * sqrt_2pi) + 1.0);
}

scalar_t integral(scalar_t (*f)(scalar_t), scalar_t low, scalar_t high, int samples)
{
	scalar_t h = (high - low) / samples;
	if(samples < 0) return 0;

	scalar_t sum = 0;
	for(int i = 0; i <= samples; i++) {
		scalar_t value = f(i * h + low);
		// Simpson weights 1, 4, 2, ..., 4, 1 need an even number of intervals: x^2 over [0, 2]
		// with samples = 2 gives (0 + 4 + 4) / 3.
		if(i != 0 && i != samples) {
			value *= (i & 1) ? 4 : 2;
		}
		sum = (scalar_t)(sum + (h / 3.0) * value);
	}
	return sum;
}
