// OpenGL capability detection through GLEW's extension flags.
#include "opengl.h"

#include <GL/glew.h>

GLCaps glcaps;
// A default only: the program's own switch replaces it at link time. The show defines
// one among its state; any program using the engine may define its own, and the scene's
// drawing then follows that one.
bool wireframe __attribute__((weak)) = false;

int init_opengl()
{
	// GLEW may report a non-fatal failure (no GLX on a pure EGL context, for
	// example) while the entry points are usable; the flags tell the rest.
	glewInit();

	glcaps.shaders = GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader;
	glcaps.fsaa = GLEW_ARB_multisample;
	glcaps.sep_spec = GLEW_EXT_separate_specular_color;
	glcaps.fbo = GLEW_ARB_framebuffer_object;
	glcaps.shadow = GLEW_ARB_shadow || GLEW_SGIX_shadow;
	return 0;
}
