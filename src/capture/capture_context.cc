// EGL surfaceless context creation, the GLUT fallback, and GLEW on either.
#include "capture_context.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Makes one OpenGL context current and loads GLEW's entry points, trying EGL without a surface
// first and a hidden GLUT window second. These three statics record what has been created so far,
// so a creator that fails half-way just returns and destroy_capture_context releases whatever
// exists. load_entry_points runs last on both paths because glewInit needs a current context. As
// the state belongs to the whole process, there is room for one context at a time.
static EGLDisplay egl_display = EGL_NO_DISPLAY;
static EGLContext egl_context = EGL_NO_CONTEXT;
static int glut_window = 0;

// eglGetError reports on the latest EGL call of this thread and then resets, so this must run
// before any other EGL call.
static std::string egl_failure(const char *step)
{
	char text[64];
	snprintf(text, sizeof text, "%s failed (0x%x)", step, eglGetError());
	return text;
}

static bool create_egl_context(std::string *error)
{
	egl_display =
	    eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
	EGLint major, minor;
	if(egl_display == EGL_NO_DISPLAY || !eglInitialize(egl_display, &major, &minor)) {
		*error = egl_failure("eglInitialize");
		// Forgetting a display that never initialized makes destroy_capture_context skip its EGL
		// calls.
		egl_display = EGL_NO_DISPLAY;
		return false;
	}
	// EGL creates OpenGL ES contexts unless told otherwise, so desktop GL has to be bound before
	// eglCreateContext.
	if(!eglBindAPI(EGL_OPENGL_API)) {
		*error = egl_failure("eglBindAPI(EGL_OPENGL_API)");
		return false;
	}
	// no surface and no config: the capture draws into its own framebuffer object
	const EGLint attribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
	                          EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
	egl_context = eglCreateContext(egl_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
	if(egl_context == EGL_NO_CONTEXT) {
		*error = egl_failure("eglCreateContext");
		return false;
	}
	if(!eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_context)) {
		*error = egl_failure("eglMakeCurrent");
		return false;
	}
	return true;
}

// freeglut does not expect its error handler to return. A GLUT failure therefore ends the process
// here and never reaches create_glut_context's caller as false.
static void glut_failed(const char *fmt, va_list ap)
{
	fprintf(stderr, "gourdfall-capture: no OpenGL context: GLUT: ");
	vfprintf(stderr, fmt, ap);
	fprintf(stderr, "\n");
	exit(1);
}

static bool create_glut_context(int argc, char **argv, std::string *error)
{
	const char *display = getenv("DISPLAY");
	// glutInit treats a missing display as fatal, so this case is caught first, while it can still
	// be returned as an error.
	if(!display || !*display) {
		*error = "no display for a GLUT window (DISPLAY is not set)";
		return false;
	}
	glutInitErrorFunc(glut_failed); // freeglut's default ends the process without our name
	glutInit(&argc, argv);
	glutInitDisplayMode(GLUT_RGBA | GLUT_DEPTH);
	glutInitWindowSize(64, 64);
	glut_window = glutCreateWindow("gourdfall-capture");
	glutHideWindow();
	return true;
}

// GLEW 2.2 reports its GLX part missing on an EGL context (no GLX display), after the GL
// entry points are loaded all the same: accept that, and check what the capture calls.
static bool load_entry_points(std::string *error)
{
	GLenum result = glewInit();
	bool usable = result == GLEW_OK;
#ifdef GLEW_ERROR_NO_GLX_DISPLAY
	usable = usable || result == GLEW_ERROR_NO_GLX_DISPLAY;
#endif
	if(!usable || !glGenFramebuffers || !glGenRenderbuffers || !glGenBuffers || !glMapBufferRange ||
	   !glCreateShader) {
		*error = "the GL entry points did not load (GLEW: " +
		         std::string((const char *)glewGetErrorString(result)) + ")";
		return false;
	}
	return true;
}

bool create_capture_context(int argc, char **argv, std::string *which, std::string *error)
{
	std::string egl_error;
	if(create_egl_context(&egl_error)) {
		*which = "rendering headless through EGL (Mesa surfaceless)";
	} else {
		// EGL may have failed with its display initialized or its context made but not current;
		// that is released before GLUT starts.
		destroy_capture_context();
		std::string glut_error;
		if(!create_glut_context(argc, argv, &glut_error)) {
			*error = "no OpenGL context: EGL: " + egl_error + "; " + glut_error;
			return false;
		}
		*which = "EGL gave no context (" + egl_error + "): rendering in a hidden GLUT window on " +
		         getenv("DISPLAY");
	}
	if(!load_entry_points(error)) return false;
	*which += std::string(", ") + (const char *)glGetString(GL_RENDERER);
	return true;
}

void destroy_capture_context()
{
	if(egl_display != EGL_NO_DISPLAY) {
		eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		if(egl_context != EGL_NO_CONTEXT) eglDestroyContext(egl_display, egl_context);
		eglTerminate(egl_display);
	}
	// Resetting the handles makes a second call harmless, and lets the GLUT path start from a
	// clean state.
	egl_display = EGL_NO_DISPLAY;
	egl_context = EGL_NO_CONTEXT;
	if(glut_window) glutDestroyWindow(glut_window);
	glut_window = 0;
}
