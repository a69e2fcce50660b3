// Framebuffer object set-up.
#include "capture_framebuffer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

// Gives the capture an offscreen render target and the GL state to draw into it upside down.
// create() leaves its framebuffer bound and selected for drawing and reading, so later calls reach
// it without naming it. draw_as_in_a_window() changes whatever projection is loaded, so it runs
// once after each load: a second run would turn the picture back over while the winding stayed
// clockwise.
void draw_as_in_a_window()
{
	float projection[16];
	glMatrixMode(GL_PROJECTION);
	glGetFloatv(GL_PROJECTION_MATRIX, projection);
	// The scale is loaded before the saved projection is multiplied in, so it acts last on a
	// vertex: clip-space y of 0.5 becomes -0.5.
	glLoadIdentity();
	glScalef(1, -1, 1);
	glMultMatrixf(projection);
	glFrontFace(GL_CW); // the show never sets it: counter-clockwise faces, seen flipped
}

void max_capture_size(int *width, int *height)
{
	GLint renderbuffer = 0, viewport[2] = {0, 0};
	glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
	glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
	*width = std::min(renderbuffer, viewport[0]);
	*height = std::min(renderbuffer, viewport[1]);
}

CaptureFramebuffer::~CaptureFramebuffer()
{
	// Zero means create() never ran, so no GL call is made.
	if(!fbo) return;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &fbo);
	glDeleteRenderbuffers(1, &colour);
	glDeleteRenderbuffers(1, &depth);
}

bool CaptureFramebuffer::create(int width, int height, std::string *error)
{
	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);

	glGenRenderbuffers(1, &colour);
	glBindRenderbuffer(GL_RENDERBUFFER, colour);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);

	// 24 bits, the depth buffer of the show's GLUT window on Mesa
	glGenRenderbuffers(1, &depth);
	glBindRenderbuffer(GL_RENDERBUFFER, depth);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);

	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if(status != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR) {
		char text[96];
		snprintf(text, sizeof text, "cannot make a %dx%d framebuffer (status 0x%x)", width, height,
		         status);
		*error = text;
		return false;
	}
	glDrawBuffer(GL_COLOR_ATTACHMENT0);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	return true;
}
