// Progress lines printed once per process: the anisotropy maximum (which
// every texture gets) and the number of lights.
#include "gl_context.h"
#include "image.h"
#include "scene.h"

#include <gtest/gtest.h>
#include <string>

// Captures stdout around the first uploads and the first scene draws and expects one line from
// each, however often the action repeats. Both tests depend on running before other code in the
// process has triggered the same message, because a line already printed would leave the capture
// empty.
TEST(ImageAnisotropy, AnnouncedOnceAndAppliedToEveryTexture)
{
	gl_test_context();
	Image first, second;
	first.create(4, 4, nullptr);
	second.create(8, 2, nullptr);

	testing::internal::CaptureStdout();
	unsigned int textures[] = {first.texture(), second.texture()};
	second.invalidate_texture();
	second.texture();
	std::string out = testing::internal::GetCapturedStdout();

	if(!GLEW_EXT_texture_filter_anisotropic) {
		EXPECT_EQ(out, "");
		GTEST_SKIP() << "no anisotropic filtering on this driver";
	}
	float max_aniso;
	glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
	char expect[64];
	snprintf(expect, sizeof expect, "using anisotropic filtering: x%g\n", max_aniso);
	EXPECT_EQ(out, expect);

	for(unsigned int tex : textures) {
		glBindTexture(GL_TEXTURE_2D, tex);
		float aniso;
		glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
		EXPECT_EQ(aniso, max_aniso);
	}
}

TEST(SceneMaxLights, AnnouncedAtTheFirstDraw)
{
	gl_test_context();
	Scene scn;
	testing::internal::CaptureStdout();
	// Three draws, in two modes and from two scenes, must yield one line, so the message cannot
	// depend on the scene or the mode.
	scn.draw(DRAW_ALL);
	scn.draw(DRAW_SOLID);
	Scene other;
	other.draw(DRAW_ALL);
	std::string out = testing::internal::GetCapturedStdout();

	// Asked of the driver after the capture has ended, as the limit differs between drivers.
	GLint max_lights;
	glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
	EXPECT_EQ(out, "max lights: " + std::to_string(max_lights) + "\n");
}
