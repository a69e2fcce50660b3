// Must not compile: beside std::lerp, an unqualified call with scalars names two functions.
#include <cmath>
#include "linea.h"

using namespace std;

float mix(float a, float b, float t)
{
	return lerp(a, b, t);
}

int main()
{
	return mix(0, 1, 0.5f) == 0.5f ? 0 : 1;
}
