// OpenGL capability detection: which optional extensions the context offers,
// and the wireframe switch the scene drawing reads.
#ifndef OPENGL_H_
#define OPENGL_H_

#include "engine_api.h"

ENGINE_API_BEGIN

// Each field is a boolean, zero until init_opengl runs.
struct GLCaps {
	int shaders;  // vertex and fragment shaders
	int fsaa;     // multisampling
	int sep_spec; // separate specular colour
	int fbo;      // framebuffer objects
	int shadow;   // depth-compare shadow textures
};

extern GLCaps glcaps;

// Draw the scene's objects as wireframes. The engine holds a default of false; a program
// that defines its own global `bool wireframe` has Scene::draw follow that one instead.
extern bool wireframe;

// Call once a GL context is current. Returns 0; never fails, missing
// extensions only leave their fields at 0.
int init_opengl();

ENGINE_API_END

#endif
