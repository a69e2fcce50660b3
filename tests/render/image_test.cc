// Image textures against the real driver: texture sizes, corner placement, both
// mipmap paths, re-upload and copies.
#include "gl_context.h"
#include "image.h"
#include "imaging/pattern_image.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks what Image uploads by reading texels back from the driver and comparing them with the
// image's own pixels. texture_level reads whichever texture is bound to GL_TEXTURE_2D, so a test
// calls texture() or binds the name itself first. The ImageTexture cases run twice, once with the
// driver's own mipmap setting and once with the host-side build forced by changing GLEW's flag.
// That flag is global to the process, so code that changes it has to put it back before later
// tests run.
std::vector<unsigned char> texture_level(int level, int *w, int *h)
{
	glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, w);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, h);
	std::vector<unsigned char> texels((size_t)*w * *h * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	return texels;
}

// The image must sit in the texture's corner: row y of the image is row y of the texture.
void expect_in_corner(const Image &img, const std::vector<unsigned char> &texels, int tex_w)
{
	for(int y = 0; y < img.height; y++) {
		const unsigned char *src = img.pixels + (size_t)y * img.width * 4;
		const unsigned char *dst = texels.data() + (size_t)y * tex_w * 4;
		ASSERT_EQ(std::vector<unsigned char>(src, src + img.width * 4),
		          std::vector<unsigned char>(dst, dst + img.width * 4))
		    << "row " << y;
	}
}

class ImageTexture : public testing::TestWithParam<bool> {
  protected:
	void SetUp() override
	{
		gl_test_context();
		auto_mipmap = GLEW_SGIS_generate_mipmap;
		// the host-side build is taken when the driver lacks automatic mipmaps
		__GLEW_SGIS_generate_mipmap = GetParam() ? auto_mipmap : GL_FALSE;
	}
	void TearDown() override
	{
		// The flag goes back here even when an assertion ended the test body early.
		__GLEW_SGIS_generate_mipmap = auto_mipmap;
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
	GLboolean auto_mipmap;
};

TEST_P(ImageTexture, PowerOfTwoSizesWithImageInCorner)
{
	// Sides round up to a power of two separately: 300x200 becomes 512x256, while in 64x65 the 64
	// stays and only 65 grows, to 128.
	const struct {
		int w, h, tex_w, tex_h;
	} cases[] = {{1024, 512, 1024, 512},
	             {300, 200, 512, 256},
	             {1, 1, 1, 1},
	             {5, 3, 8, 4},
	             {64, 65, 64, 128}};
	for(const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		Image img = pattern_image(c.w, c.h);
		unsigned int tex = img.texture();
		ASSERT_NE(tex, 0u);
		EXPECT_EQ(img.texture_width(), c.tex_w);
		EXPECT_EQ(img.texture_height(), c.tex_h);

		// A fresh upload has to leave its texture bound, because the texture_level calls below
		// read from that binding.
		GLint bound;
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
		EXPECT_EQ(bound, (GLint)tex);

		int w, h;
		std::vector<unsigned char> texels = texture_level(0, &w, &h);
		EXPECT_EQ(w, c.tex_w);
		EXPECT_EQ(h, c.tex_h);
		expect_in_corner(img, texels, w);

		// a complete chain down to 1x1, needed by the trilinear minification
		if(c.tex_w > 1) {
			texture_level(1, &w, &h);
			EXPECT_EQ(w, c.tex_w / 2);
		}
		GLint min_filter;
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
		EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
	}
}

// a texture the driver cannot make is no texture, and leaves no GL error for the frame check
TEST_P(ImageTexture, TooLargeForTheDriverMakesNoTexture)
{
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	ASSERT_GT(max_size, 0);
	const struct {
		int w, h;
		bool fits;
	} cases[] = {{max_size + 1, 1, false}, {2, max_size + 1, false}, {max_size / 2 + 1, 1, true}};
	// The limit applies to the rounded size. With a maximum of 16384, a side of 16385 would need
	// 32768 and is refused, while 8193 rounds up to exactly 16384 and fits. The other side stays
	// at 1 or 2 to keep the images small.
	for(const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		Image img = pattern_image(c.w, c.h);
		EXPECT_EQ(img.texture() != 0, c.fits);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
}

INSTANTIATE_TEST_SUITE_P(MipmapPaths, ImageTexture, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
	                         // The parameter becomes the end of the test name, so a failure shows
	                         // which mipmap path it came from.
	                         return info.param ? std::string("Automatic") : std::string("Host");
                         });

TEST(ImageHostMipmaps, PaddingIsZero)
{
	gl_test_context();
	GLboolean auto_mipmap = GLEW_SGIS_generate_mipmap;
	__GLEW_SGIS_generate_mipmap = GL_FALSE;
	Image img;
	img.create(3, 2, nullptr);
	clear_image(&img, 1, 1, 1, 1);
	img.texture();
	int w, h;
	std::vector<unsigned char> texels = texture_level(0, &w, &h);
	// Restored before the assertions, since a failing ASSERT returns at once and this test has no
	// fixture to clean up.
	__GLEW_SGIS_generate_mipmap = auto_mipmap;
	ASSERT_EQ(w, 4);
	ASSERT_EQ(h, 2);
	for(int y = 0; y < 2; y++) {
		for(int x = 0; x < 4; x++) {
			// A 3-wide image gets a 4-wide texture, so column 3 is padding. Only the red byte is
			// compared: for x = 3, y = 1 that is byte (1 * 4 + 3) * 4 = 28, expected 0.
			unsigned char expect = x < 3 ? 255 : 0;
			EXPECT_EQ(texels[(y * 4 + x) * 4], expect) << x << "," << y;
		}
	}
}

TEST(ImageTextureCache, UploadsOnceUntilInvalidated)
{
	gl_test_context();
	Image img;
	img.create(2, 2, nullptr);
	clear_image(&img, 1, 0, 0, 1);
	unsigned int tex = img.texture();

	// changed pixels stay unseen until the texture is invalidated
	clear_image(&img, 0, 1, 0, 1);
	// Unbinding here and binding tex by name below keeps the read independent of whether a cached
	// texture() call binds anything.
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(img.texture(), tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	int w, h;
	EXPECT_EQ(texture_level(0, &w, &h)[0], 255);

	img.invalidate_texture();
	// Invalidating keeps the texture name and only causes the pixels to be sent again.
	EXPECT_EQ(img.texture(), tex);
	std::vector<unsigned char> texels = texture_level(0, &w, &h);
	EXPECT_EQ(texels[0], 0);
	EXPECT_EQ(texels[1], 255);

	// a new create replaces the texture name; destroy deletes it
	img.create(4, 4, nullptr);
	// Checked before the next texture() call, because the driver may hand out a freed name again.
	EXPECT_FALSE(glIsTexture(tex));
	unsigned int tex2 = img.texture();
	EXPECT_NE(tex2, 0u);
	img.destroy();
	EXPECT_FALSE(glIsTexture(tex2));
	EXPECT_EQ(img.pixels, nullptr);
	EXPECT_EQ(img.width, 0);
	// destroy resets the image's width, but the texture width still reports the last upload's 4.
	EXPECT_EQ(img.texture_width(), 4);
	EXPECT_EQ(img.texture(), 0u);
	EXPECT_EQ(img.tex, 0u);
}

TEST(ImageTextureCache, EmptyImagesMakeNoTexture)
{
	gl_test_context();
	Image empty;
	EXPECT_EQ(empty.texture(), 0u);
	EXPECT_EQ(empty.tex, 0u);

	Image copy(empty);
	EXPECT_EQ(copy.pixels, nullptr);
	EXPECT_EQ(copy.texture(), 0u);
	// An empty size is accepted and a negative one refused; neither leaves pixels behind.
	EXPECT_TRUE(copy.create(0, 0, nullptr));
	EXPECT_FALSE(copy.create(-1, 4, nullptr));
	EXPECT_EQ(copy.pixels, nullptr);
}

TEST(ImageCopy, DeepCopiesWithOwnTexture)
{
	gl_test_context();
	Image src = pattern_image(3, 2);
	unsigned int src_tex = src.texture();

	Image copy(src);
	Image assigned;
	assigned = src;
	for(Image *img : {&copy, &assigned}) {
		ASSERT_NE(img->pixels, src.pixels);
		EXPECT_EQ(img->width, 3);
		EXPECT_EQ(img->height, 2);
		EXPECT_EQ(std::vector<unsigned char>(img->pixels, img->pixels + 24),
		          std::vector<unsigned char>(src.pixels, src.pixels + 24));
		// A copy starts without a texture name and makes its own on first use. Sharing the name
		// would let one image delete the texture the other still uses.
		EXPECT_EQ(img->tex, 0u);
		EXPECT_NE(img->texture(), src_tex);
	}

	// Self-assignment must not free the pixels before copying them; byte 5 should still hold 5 * 7
	// = 35.
	Image &self = src;
	src = self;
	EXPECT_EQ(src.pixels[5], (unsigned char)(5 * 7));
}

} // namespace
