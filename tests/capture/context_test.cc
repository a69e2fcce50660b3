// The capture's GL context with no display: EGL's surfaceless platform gives a desktop GL
// compatibility context whose entry points GLEW loads, although its GLX part finds no display.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdlib>
#include <string>

#include "capture_context.h"
#include "capture_framebuffer.h"

TEST(CaptureContext, EglWithoutADisplayLoadsTheGlEntryPoints)
{
	unsetenv("DISPLAY");
	char arg0[] = "capture_context_test";
	char *argv[] = {arg0, nullptr};
	std::string which, error;
	ASSERT_TRUE(create_capture_context(1, argv, &which, &error)) << error;
	EXPECT_EQ(which.rfind("rendering headless through EGL (Mesa surfaceless), ", 0), 0u) << which;

	GLenum glew = glewInit(); // as the show's own start-up calls it once more
	EXPECT_TRUE(glew == GLEW_OK || glew == GLEW_ERROR_NO_GLX_DISPLAY) << glew;
	EXPECT_NE(std::string((const char *)glGetString(GL_VERSION)).find("Compatibility Profile"),
	          std::string::npos);
	for(const void *entry : {(const void *)glGenFramebuffers, (const void *)glGenBuffers,
	                         (const void *)glMapBufferRange, (const void *)glCreateShader,
	                         (const void *)glUseProgram, (const void *)glLoadTransposeMatrixf}) {
		EXPECT_NE(entry, nullptr);
	}
	EXPECT_TRUE(GLEW_ARB_framebuffer_object && GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader);

	int max_width, max_height;
	max_capture_size(&max_width, &max_height);
	EXPECT_GE(max_width, 3840);
	EXPECT_GE(max_height, 2160);
	{
		CaptureFramebuffer framebuffer;
		ASSERT_TRUE(framebuffer.create(3840, 2160, &error)) << error;
		glClearColor(0.25f, 0.5f, 0.75f, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		unsigned char pixel[4];
		glReadPixels(3839, 2159, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
		EXPECT_EQ(pixel[0], 64);
		EXPECT_EQ(pixel[1], 128);
		EXPECT_EQ(pixel[2], 191);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
	destroy_capture_context();
}
