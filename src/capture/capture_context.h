// An OpenGL context for the capture, with no display needed: EGL on Mesa's surfaceless
// platform (desktop GL, compatibility profile), else a hidden GLUT window on the current
// display. Drawing goes to a framebuffer object either way, so the window's size is moot.
#ifndef CAPTURE_CONTEXT_H_
#define CAPTURE_CONTEXT_H_

#include <string>

// Makes the context current and loads the GL entry points. *which tells, in one line,
// which of the two it is; false with the reason in *error when neither works.
bool create_capture_context(int argc, char **argv, std::string *which, std::string *error);
void destroy_capture_context();

#endif
