// A real OpenGL context for tests: one small GLUT window per process (Mesa's
// llvmpipe under Xvfb in CI), with GLEW initialised. No mock of OpenGL.
#ifndef TESTS_GL_CONTEXT_H_
#define TESTS_GL_CONTEXT_H_

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>

// Makes the context current on first call; later calls return at once.
inline void gl_test_context(int width = 64, int height = 64)
{
	static bool ready = false;
	if(ready) return;

	int argc = 1;
	char arg0[] = "gltest";
	char *argv[] = {arg0, nullptr};
	glutInit(&argc, argv);
	glutInitDisplayMode(GLUT_RGBA | GLUT_DEPTH | GLUT_DOUBLE);
	glutInitWindowSize(width, height);
	glutCreateWindow("gltest");

	glewExperimental = GL_TRUE;
	GLenum err = glewInit();
	if(err != GLEW_OK) {
		fprintf(stderr, "glewInit failed: %s\n", (const char *)glewGetErrorString(err));
		abort();
	}
	ready = true;
}

#endif
