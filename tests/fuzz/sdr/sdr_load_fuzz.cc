// Any bytes as a shader file of any kind: loading compiles it or fails with the compiler's
// log, and no GL error is left behind. Linking is the driver's work alone and is left out:
// Mesa 22.3's linker reads freed memory on some programs that compile.
// GL comes from a surfaceless EGL context, so no display is needed.
#include <GL/glew.h>
#include <cstdint>
#include <cstdlib>
#include "egl_context.h"
#include "input_file.h"
#include "sdr.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	egl_surfaceless_context();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static const unsigned int kinds[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER,
	                                     GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER};
	static InputFile file;
	if(size == 0) return 0;
	unsigned int kind = kinds[data[0] % (sizeof kinds / sizeof *kinds)];
	unsigned int sdr = load_shader(file.write(data + 1, size - 1), kind);
	if(sdr) free_shader(sdr);
	if(glGetError() != GL_NO_ERROR) abort();
	return 0;
}
