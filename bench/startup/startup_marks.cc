// Start-up marks for a benchmark build of the show: the linker routes the show's
// calls of these functions through the wrappers below (--wrap), which note the
// monotonic time around each call. The show itself is built unchanged; after a
// few seconds of frames the wrapped swap ends it as Escape would, and the marks
// go to the file named by STARTUP_MARKS_FILE (read here, never by the show).
#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <AL/alc.h>
#include <GL/glew.h>
#include <GL/freeglut.h>

#include "demo_world.h"
#include "image.h"
#include "linea.h"
#include "mesh.h"

struct Mark {
	std::string name;
	double ms; // CLOCK_MONOTONIC
	long value;
};

static std::vector<Mark> &marks()
{
	static std::vector<Mark> list;
	return list;
}

static double now_ms()
{
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void mark(const char *name, long value = 0)
{
	marks().push_back({name, now_ms(), value});
}

static void write_marks()
{
	const char *path = getenv("STARTUP_MARKS_FILE");
	FILE *fp = path ? fopen(path, "w") : nullptr;
	if(!fp) return;
	for(const Mark &m : marks())
		fprintf(fp, "%s %.3f %ld\n", m.name.c_str(), m.ms, m.value);
	fclose(fp);
}

// Runs call between two marks, "<name> <" and "<name> >".
template <class F> static auto around(const char *name, F call)
{
	struct After {
		const char *name;
		~After() { mark((std::string(name) + " >").c_str()); }
	};
	mark((std::string(name) + " <").c_str());
	After after{name};
	return call();
}

static const int frames_shown = 150;

extern "C" {
int __real_glutCreateWindow(const char *title);
GLenum __real_glewInit();
void __real_glutMainLoop();
int __real_glutGet(GLenum what);
void __real_glutSwapBuffers();
ALCcontext *__real_alcCreateContext(ALCdevice *dev, const ALCint *attrs);
int __real_pthread_create(pthread_t *t, const pthread_attr_t *attr, void *(*fn)(void *), void *arg);

int __wrap_glutCreateWindow(const char *title)
{
	mark("main"); // the window is the show's first call
	return around("window", [&] { return __real_glutCreateWindow(title); });
}

GLenum __wrap_glewInit()
{
	return around("glew", [] { return __real_glewInit(); });
}

void __wrap_glutMainLoop()
{
	mark("main loop");
	__real_glutMainLoop();
}

int __wrap_glutGet(GLenum what)
{
	int res = __real_glutGet(what);
	if(what == GLUT_ELAPSED_TIME) mark("clock read", res);
	return res;
}

void __wrap_glutSwapBuffers()
{
	static int swaps;
	__real_glutSwapBuffers();
	glFinish();
	mark("presented");
	if(++swaps == frames_shown) {
		write_marks();
		cleanup(); // as Escape does: the music thread stops, the wave file is closed
		exit(0);
	}
}

ALCcontext *__wrap_alcCreateContext(ALCdevice *dev, const ALCint *attrs)
{
	// the wave writer's clock starts inside this call
	return around("audio context", [&] { return __real_alcCreateContext(dev, attrs); });
}

int __wrap_pthread_create(pthread_t *t, const pthread_attr_t *attr, void *(*fn)(void *), void *arg)
{
	mark("music thread");
	return __real_pthread_create(t, attr, fn, arg);
}
}

// C++ functions are wrapped by their mangled names.
#define WRAP(mangled, ret, params, args, name)                                                     \
	extern "C" ret __real_##mangled params;                                                        \
	extern "C" ret __wrap_##mangled params                                                         \
	{                                                                                              \
		return around(name, [&] { return __real_##mangled args; });                                \
	}

WRAP(_Z19create_program_loadPKcS0_, unsigned int, (const char *v, const char *p), (v, p), "shader")
WRAP(_ZN5Image4loadEPKc, bool, (Image * img, const char *fname), (img, fname), "image load")
WRAP(_ZN5Image6createEiiPh, bool, (Image * img, int w, int h, unsigned char *px), (img, w, h, px),
     "image create")
WRAP(_ZNK5Image7textureEv, unsigned int, (const Image *img), (img), "texture")
WRAP(_Z13gen_heightmapP4MeshffiiPFfffPvES1_, void,
     (Mesh * m, float w, float h, int u, int v, float (*f)(float, float, void *), void *c),
     (m, w, h, u, v, f, c), "terrain mesh")
WRAP(_Z9gen_revolP4MeshiiPF7Vector2ffPvES2_, void,
     (Mesh * m, int u, int v, Vector2 (*f)(float, float, void *), void *c), (m, u, v, f, c),
     "pumpkin mesh")
WRAP(_Z10init_audiov, bool, (), (), "audio device")

extern "C" void __real__Z13warm_up_framev();
extern "C" void __wrap__Z13warm_up_framev()
{
	mark("warm up <");
	__real__Z13warm_up_framev();
	mark("warm up >");
}
