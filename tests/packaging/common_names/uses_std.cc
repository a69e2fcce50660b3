// The same library's headers where a user brings in all of std under C++20.
#include <cmath>
#include "library_headers.h"

using namespace std;

float lerp_with_std(float a, float b, float t)
{
	return lerp(a, b, t);
}
