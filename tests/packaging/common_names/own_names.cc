// A user's program with everyday global names of its own, beside every header of one
// library: none may clash with the library's, neither in compiling nor in linking.
#include "library_headers.h"

// the user's switch; beside the engine it is also the one the scene drawing follows
bool wireframe = true;

int callback(int x)
{
	return x + 1;
}

float lerp_with_std(float a, float b, float t); // uses_std.cc

int main()
{
	if(!wireframe || callback(1) != 2) return 1;
	if(lerp_with_std(1.0f, 3.0f, 2.0f) != 5.0f) return 2; // std::lerp extrapolates
	return 0;
}
