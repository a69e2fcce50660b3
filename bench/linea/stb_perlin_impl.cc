// The one translation unit that compiles stb_perlin's implementation.
#define STB_PERLIN_IMPLEMENTATION
#include "stb_perlin.h"
