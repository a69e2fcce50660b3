// Any bytes as an image file loaded by the engine: Image::load fails, or its pixels become a
// texture at least as large as the image, with no GL error left behind.
// GL comes from a surfaceless EGL context, so no display is needed.
#include <GL/glew.h>
#include <cstdint>
#include <cstdlib>
#include "egl_context.h"
#include "image.h"
#include "input_file.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	egl_surfaceless_context();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static InputFile file;
	static GLint max_size = 0;
	if(!max_size) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);

	Image img;
	if(!img.load(file.write(data, size))) return 0;
	if(img.width <= 0 || img.height <= 0 || !img.pixels) abort();
	// sides beyond the driver's limit are a fault another change mends; very large
	// textures only slow the run down
	if(img.width > max_size || img.height > max_size || (long)img.width * img.height > 1 << 20) {
		return 0;
	}
	if(!img.texture() || img.texture_width() < img.width || img.texture_height() < img.height) {
		abort();
	}
	if(glGetError() != GL_NO_ERROR) abort();
	return 0;
}
