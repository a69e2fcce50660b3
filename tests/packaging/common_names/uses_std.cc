// The same library's headers where a user brings in all of std under C++20.
#include <cmath>
#include "library_headers.h"

using namespace std;

float lerp_with_std(float a, float b, float t)
{
	return std::lerp(a, b, t); // beside linea's, an unqualified lerp would be ambiguous
}
