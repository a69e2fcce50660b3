// The capability record is zero and the wireframe switch off until a program sets them.
#include "opengl.h"

extern "C" int use_engine()
{
	return glcaps.shaders == 0 && glcaps.fbo == 0 && !wireframe ? 0 : 1;
}
