// A desktop OpenGL context without any display, for fuzz targets that need GL: Mesa's EGL
// surfaceless platform, with GLEW initialised on it.
#ifndef TESTS_FUZZ_EGL_CONTEXT_H_
#define TESTS_FUZZ_EGL_CONTEXT_H_

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstdlib>

// Makes the context current; ends the process when there is none to be had.
inline void egl_surfaceless_context()
{
	auto get_display =
	    (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
	EGLDisplay dpy = get_display
	                     ? get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
	                     : EGL_NO_DISPLAY;
	EGLint major, minor;
	if(dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor) ||
	   !eglBindAPI(EGL_OPENGL_API)) {
		fprintf(stderr, "no surfaceless EGL display\n");
		abort();
	}
	EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
	if(ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
		fprintf(stderr, "no surfaceless EGL context\n");
		abort();
	}
	glewExperimental = GL_TRUE;
	// GLEW's GLX part finds no GLX display, but the GL entry points are loaded by then
	GLenum err = glewInit();
	if(err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
		fprintf(stderr, "glewInit failed: %s\n", (const char *)glewGetErrorString(err));
		abort();
	}
}

#endif
