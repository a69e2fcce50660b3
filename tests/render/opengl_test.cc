// Capability detection against the real driver: zero until init_opengl runs,
// then each field follows its extensions.
#include "gl_context.h"
#include "opengl.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Mesa hides the extensions named in MESA_EXTENSION_OVERRIDE from a context made
// after it is set: each case runs in a child process with its own context. This
// Mesa cannot hide multisampling, framebuffer objects or the vertex stage (GLEW
// still reports them), and offers no GL_SGIX_shadow to stand in for GL_ARB_shadow.
TEST(InitOpengl, EachFieldFollowsItsOwnExtensions)
{
	const struct {
		const char *hidden;
		GLCaps want;
	} cases[] = {
	    {"", {1, 1, 1, 1, 1}},
	    {"-GL_ARB_fragment_shader", {0, 1, 1, 1, 1}}, // shaders need both stages
	    {"-GL_EXT_separate_specular_color", {1, 1, 0, 1, 1}},
	    {"-GL_ARB_shadow", {1, 1, 1, 1, 0}},
	};
	struct Child {
		pid_t pid;
		int pipe;
	};
	std::vector<Child> children;
	for(const auto &c : cases) {
		int fds[2];
		ASSERT_EQ(pipe(fds), 0);
		pid_t pid = fork();
		if(pid == 0) {
			setenv("MESA_EXTENSION_OVERRIDE", c.hidden, 1);
			gl_test_context();
			init_opengl();
			_exit(write(fds[1], &glcaps, sizeof glcaps) == sizeof glcaps ? 0 : 1);
		}
		close(fds[1]);
		children.push_back({pid, fds[0]});
	}
	for(size_t i = 0; i < children.size(); i++) {
		SCOPED_TRACE(cases[i].hidden);
		GLCaps got = {-1, -1, -1, -1, -1};
		EXPECT_EQ(read(children[i].pipe, &got, sizeof got), (ssize_t)sizeof got);
		close(children[i].pipe);
		int status = -1;
		waitpid(children[i].pid, &status, 0);
		const GLCaps &want = cases[i].want;
		EXPECT_EQ(got.shaders, want.shaders);
		EXPECT_EQ(got.fsaa, want.fsaa);
		EXPECT_EQ(got.sep_spec, want.sep_spec);
		EXPECT_EQ(got.fbo, want.fbo);
		EXPECT_EQ(got.shadow, want.shadow);
	}
}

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
