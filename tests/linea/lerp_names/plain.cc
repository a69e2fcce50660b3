// lerp is one plain function of scalars: its address, its type and a copy of it.
#include <type_traits>
#include "linea.h"

static_assert(std::is_same<decltype(&lerp), scalar_t (*)(scalar_t, scalar_t, scalar_t)>::value,
              "lerp is lerp(scalar_t, scalar_t, scalar_t)");

int main()
{
	scalar_t (*pointer)(scalar_t, scalar_t, scalar_t) = &lerp;
	auto copy = lerp;
	// -1 + 2 * 0.1f rounds to -0.8f in single precision; in double it is -0.79999999701976776
	bool single = pointer(-1, 1, 0.1f) == -0.8f && copy(-1, 1, 0.1f) == -0.8f &&
	              lerp(-1, 1, 0.1f) == -0.8f && sizeof(lerp(-1, 1, 0.1f)) == sizeof(float);
	return single ? 0 : 1;
}
