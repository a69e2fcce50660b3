// Trapping floating-point exceptions, for hunting the first NaN or infinity.
#include "linea.h"

#ifdef __APPLE__
#include <xmmintrin.h>

// mask bits of invalid, divide-by-zero, overflow and underflow in MXCSR
static const unsigned int fpexcept_mask = 0xe80;

void enable_fpexcept()
{
	_mm_setcsr(_mm_getcsr() & ~fpexcept_mask);
}

void disable_fpexcept()
{
	_mm_setcsr(_mm_getcsr() | fpexcept_mask);
}
#else
#include <fenv.h>

static const int fpexcept_mask = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

void enable_fpexcept()
{
	feenableexcept(fpexcept_mask);
}

void disable_fpexcept()
{
	fedisableexcept(fpexcept_mask);
}
#endif
