// Framebuffer object set-up, and the box filter of a supersampled frame.
#include "capture_framebuffer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Gives a capture an off-screen framebuffer to draw into and, at a supersample factor above 1, a
// second one that holds the averaged frame. CaptureFramebuffer::create builds the objects and
// leaves them bound: drawing goes to fbo, and reading comes from output_fbo, or from fbo too at
// factor 1. Once a frame is drawn, filter_down averages it into output_fbo and restores those
// bindings, so it has to run before the pixels are read. Everything here needs a current GL
// context.
void draw_as_in_a_window()
{
	float projection[16];
	glMatrixMode(GL_PROJECTION);
	glGetFloatv(GL_PROJECTION_MATRIX, projection);
	// The flip has to stand to the left of the show's projection, so that it mirrors the finished
	// picture; scaling the existing matrix directly would mirror the scene before projection
	// instead.
	glLoadIdentity();
	glScalef(1, -1, 1);
	glMultMatrixf(projection);
	glFrontFace(GL_CW); // the show never sets it: counter-clockwise faces, seen flipped
}

// Gives the largest output size, not the drawn one: with a limit of 8192 and a supersample of 2 it
// answers 4096. supersample must be at least 1, as it divides.
void max_capture_size(int *width, int *height, int supersample)
{
	GLint renderbuffer = 0, texture = 0, viewport[2] = {0, 0};
	glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
	glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
	// When supersampling, colour is a texture but depth is still a renderbuffer, so both limits
	// apply.
	if(supersample > 1) renderbuffer = std::min(renderbuffer, texture);
	*width = std::min(renderbuffer, viewport[0]) / supersample;
	*height = std::min(renderbuffer, viewport[1]) / supersample;
}

double framebuffer_bytes_per_pixel(int supersample)
{
	// Per output pixel: 4 bytes of colour and 4 of depth for each drawn pixel, plus 4 for the
	// averaged colour. Supersample 2 gives 8 * 4 + 4 = 36.
	return 8.0 * supersample * supersample + (supersample > 1 ? 4 : 0);
}

CaptureFramebuffer::~CaptureFramebuffer()
{
	// Without an fbo no GL call is made. After a create that failed half-way, the names still 0
	// are ignored by GL's delete calls.
	if(!fbo) return;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &fbo);
	glDeleteRenderbuffers(1, &colour);
	glDeleteRenderbuffers(1, &depth);
	if(factor == 1) return;
	glDeleteTextures(1, &texture);
	glDeleteFramebuffers(1, &output_fbo);
	glDeleteRenderbuffers(1, &output_colour);
	glDeleteProgram(program);
	glDeleteVertexArrays(1, &vertex_array);
}

// True on failure. A GL error left unread by an earlier call counts as well, so the status in the
// message can be that of a complete framebuffer.
static bool framebuffer_failed(int width, int height, std::string *error)
{
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if(status == GL_FRAMEBUFFER_COMPLETE && glGetError() == GL_NO_ERROR) return false;
	char text[96];
	snprintf(text, sizeof text, "cannot make a %dx%d framebuffer (status 0x%x)", width, height,
	         status);
	*error = text;
	return true;
}

// Attaches to whichever framebuffer is bound to GL_FRAMEBUFFER, so the caller binds its own first.
static unsigned int colour_renderbuffer(int width, int height)
{
	unsigned int name;
	glGenRenderbuffers(1, &name);
	glBindRenderbuffer(GL_RENDERBUFFER, name);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
	return name;
}

bool CaptureFramebuffer::create(int width, int height, std::string *error, int supersample)
{
	this->width = width;
	this->height = height;
	factor = supersample;
	int w = draw_width(), h = draw_height();
	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);

	if(factor == 1) {
		colour = colour_renderbuffer(w, h);
	} else {
		// the filter reads the drawn frame's pixels one by one, as a texture of one level
		glGenTextures(1, &texture);
		glBindTexture(GL_TEXTURE_2D, texture);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		// One level makes the texture complete without mipmaps, which fetching from it requires.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
		glBindTexture(GL_TEXTURE_2D, 0);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
	}

	// 24 bits: the show's GLUT window on Mesa has 32, and its frames come out the same with
	// either; 16 lets the grass through far pumpkins' bases in single pixels
	glGenRenderbuffers(1, &depth);
	glBindRenderbuffer(GL_RENDERBUFFER, depth);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	if(framebuffer_failed(w, h, error)) return false;
	glDrawBuffer(GL_COLOR_ATTACHMENT0);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	if(factor == 1) return true;

	glGenFramebuffers(1, &output_fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, output_fbo);
	output_colour = colour_renderbuffer(width, height);
	if(framebuffer_failed(width, height, error)) return false;
	// Draw and read buffers belong to each framebuffer object, so the second one gets its own.
	glDrawBuffer(GL_COLOR_ATTACHMENT0);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	if(!create_filter(error)) return false;
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, output_fbo);
	return true;
}

// One triangle that covers the output frame, from the vertex number alone: no arrays.
static const char *const filter_vertex_shader = R"(#version 130
void main()
{
	gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);
}
)";

// Output pixel (x, y) is the mean of the drawn pixels (f x + i, f y + j), 0 <= i, j < f:
// both frames keep their top row first, so no flip.
static const char *const filter_fragment_shader = R"(#version 130
uniform sampler2D drawn;
uniform int factor;
void main()
{
	ivec2 corner = ivec2(gl_FragCoord.xy) * factor;
	vec4 sum = vec4(0.0);
	for(int j = 0; j < factor; j++)
		for(int i = 0; i < factor; i++)
			sum += texelFetch(drawn, corner + ivec2(i, j), 0);
	gl_FragColor = sum / float(factor * factor);
}
)";

// Returns 0 with the log in *error on failure; otherwise the caller owns the shader.
static unsigned int compile(GLenum type, const char *source, std::string *error)
{
	unsigned int shader = glCreateShader(type);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	GLint ok = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if(ok) return shader;
	std::vector<char> log(4096);
	glGetShaderInfoLog(shader, (GLsizei)log.size(), nullptr, log.data());
	*error = std::string("the supersampling filter did not compile: ") + log.data();
	glDeleteShader(shader);
	return 0;
}

bool CaptureFramebuffer::create_filter(std::string *error)
{
	unsigned int vertex = compile(GL_VERTEX_SHADER, filter_vertex_shader, error);
	unsigned int fragment = vertex ? compile(GL_FRAGMENT_SHADER, filter_fragment_shader, error) : 0;
	if(!fragment) {
		glDeleteShader(vertex);
		return false;
	}
	program = glCreateProgram();
	glAttachShader(program, vertex);
	glAttachShader(program, fragment);
	glLinkProgram(program);
	// Attached shaders are only marked here and go when the program does.
	glDeleteShader(vertex);
	glDeleteShader(fragment);
	GLint linked = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &linked);
	if(!linked) {
		*error = "the supersampling filter did not link";
		return false;
	}
	// glUniform1i sets the program in use, so the filter's is put in use briefly and the earlier
	// one restored.
	GLint previous = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
	glUseProgram(program);
	glUniform1i(glGetUniformLocation(program, "drawn"), 0);
	glUniform1i(glGetUniformLocation(program, "factor"), factor);
	glUseProgram(previous);
	glGenVertexArrays(1, &vertex_array);
	return glGetError() == GL_NO_ERROR;
}

// At factor 2, output pixel (3, 1) becomes the mean of drawn pixels (6, 2) to (7, 3).
void CaptureFramebuffer::filter_down()
{
	if(factor == 1) return;
	// The attribute stack does not cover the program or the vertex array, so they are saved by
	// hand.
	GLint previous_program = 0, previous_array = 0, previous_unit = 0;
	glGetIntegerv(GL_CURRENT_PROGRAM, &previous_program);
	glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_array);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &previous_unit);
	// the show's enables, viewport, blending, depth and texture bindings, all kept
	glPushAttrib(GL_ALL_ATTRIB_BITS);
	// Any of these left on by the show could discard or alter the filter's pixels.
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_BLEND);
	glDisable(GL_CULL_FACE);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_STENCIL_TEST);
	glDisable(GL_ALPHA_TEST);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
	glViewport(0, 0, width, height);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, output_fbo);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, texture);
	glUseProgram(program);
	glBindVertexArray(vertex_array);
	// Vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3), a triangle that contains the
	// whole viewport.
	glDrawArrays(GL_TRIANGLES, 0, 3);

	glBindVertexArray(previous_array);
	glUseProgram(previous_program);
	// Bound again before the pop, because the pop also restores the draw buffer, which applies to
	// the framebuffer bound at that moment.
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, output_fbo);
	glPopAttrib();
	glActiveTexture(previous_unit);
}
