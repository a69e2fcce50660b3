// Any bytes as a shader file: a first byte below 5 picks the kind and is not part of the
// file, any other input is a vertex shader as it stands (so the show's own shaders serve
// as seeds). Loading compiles it or fails with the compiler's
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
	unsigned int kind = GL_VERTEX_SHADER;
	if(size > 0 && data[0] < sizeof kinds / sizeof *kinds) {
		kind = kinds[data[0]];
		data++;
		size--;
	}
	unsigned int sdr = load_shader(file.write(data, size), kind);
	if(sdr) free_shader(sdr);
	if(glGetError() != GL_NO_ERROR) abort();
	return 0;
}
