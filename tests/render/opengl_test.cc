// Capability detection against the real driver: zero until init_opengl runs,
// then each field follows its extensions.
#include "gl_context.h"
#include "opengl.h"

#include <gtest/gtest.h>

TEST(InitOpengl, FillsCapabilitiesFromExtensions)
{
	gl_test_context();
	EXPECT_EQ(glcaps.shaders + glcaps.fsaa + glcaps.sep_spec + glcaps.fbo + glcaps.shadow, 0);
	EXPECT_FALSE(wireframe);

	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	EXPECT_EQ(init_opengl(), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

	EXPECT_EQ(glcaps.shaders, GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader);
	EXPECT_EQ(glcaps.fsaa, GLEW_ARB_multisample);
	EXPECT_EQ(glcaps.sep_spec, GLEW_EXT_separate_specular_color);
	EXPECT_EQ(glcaps.fbo, GLEW_ARB_framebuffer_object);
	EXPECT_EQ(glcaps.shadow, GLEW_ARB_shadow || GLEW_SGIX_shadow);
	// llvmpipe offers all of these; a field stuck at 0 would show here
	EXPECT_EQ(glcaps.shaders, 1);
	EXPECT_EQ(glcaps.fbo, 1);
	EXPECT_EQ(glcaps.shadow, 1);
}
