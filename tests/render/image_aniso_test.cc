// The anisotropy maximum is queried and announced once per process, and
// every texture gets it.
#include "gl_context.h"
#include "image.h"

#include <gtest/gtest.h>

// Uploads two images while stdout is captured and expects a single announcement, then reads the
// anisotropy back from both textures. No earlier upload in the process may have printed the line,
// or the capture would come back empty.
TEST(ImageAnisotropy, AnnouncedOnceAndAppliedToEveryTexture)
{
	gl_test_context();
	Image first, second;
	first.create(4, 4, nullptr);
	second.create(8, 2, nullptr);

	testing::internal::CaptureStdout();
	unsigned int textures[] = {first.texture(), second.texture()};
	// Forces second through another upload; a message tied to uploads rather than to the process
	// would appear again.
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
