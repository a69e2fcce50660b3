// The texture helpers against a real OpenGL context.
#include "gl_context.h"
#include <gtest/gtest.h>
#include <vector>
#include "picta_gl.h"
#include "pixmap_holder.h"

namespace {

// Uploads pixmaps and image files as textures, then reads them back with glGetTexImage and
// compares the bytes. These queries act on whichever texture is bound, so they rely on the upload
// leaving its new texture bound. Each test calls gl_test_context before any other GL call. Pixel
// store settings belong to the context and outlast a single upload.
GLint tex_parameter(GLenum name)
{
	GLint value = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
	return value;
}

GLint level_parameter(GLenum name)
{
	GLint value = 0;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
	return value;
}

} // namespace

TEST(GlTexture, UploadsThePixmapAndLeavesItBound)
{
	gl_test_context();
	std::vector<unsigned char> pix(4 * 3 * 4);
	// The 48 bytes run from 0 to 47 * 5 = 235 without wrapping, so a swapped channel or row shows.
	for(size_t i = 0; i < pix.size(); i++)
		pix[i] = (unsigned char)(i * 5);
	pixmap_holder p(4, 3, IMG_FMT_RGBA32, pix.data());

	unsigned int tex = img_gltexture(&p.img);
	ASSERT_NE(tex, 0u);
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ((unsigned int)bound, tex);
	EXPECT_EQ(tex_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
	EXPECT_EQ(tex_parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
	EXPECT_EQ(tex_parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
	EXPECT_EQ(tex_parameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
	EXPECT_EQ(level_parameter(GL_TEXTURE_WIDTH), 4);
	EXPECT_EQ(level_parameter(GL_TEXTURE_HEIGHT), 3);

	std::vector<unsigned char> back(pix.size());
	// A row is 4 * 4 = 16 bytes, a multiple of every alignment GL accepts, so no padding lands in
	// back.
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
	EXPECT_EQ(back, pix);
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	glDeleteTextures(1, &tex);
}

TEST(GlTexture, FileKeepsItsOwnFormat)
{
	gl_test_context();
	// The other nine values are zero. 2.0 would come back as 1.0 from a texture clamped to 0..1,
	// so it shows that floats are really kept.
	float values[2 * 2 * 3] = {0.5f, 2.0f, 0.25f};
	pixmap_holder f(2, 2, IMG_FMT_RGBF, values);
	unsigned int ftex = img_gltexture(&f.img);
	ASSERT_NE(ftex, 0u);
	EXPECT_EQ(level_parameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGB32F_ARB);
	float back[2 * 2 * 3];
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, back);
	EXPECT_EQ(memcmp(back, values, sizeof back), 0);
	glDeleteTextures(1, &ftex);

	unsigned char rgb[4 * 2 * 3];
	for(int i = 0; i < 24; i++)
		rgb[i] = (unsigned char)(i * 10);
	// PNG is lossless, so the texture can be compared byte for byte with rgb.
	ASSERT_EQ(img_save_pixels("texture.png", rgb, 4, 2, IMG_FMT_RGB24), 0);
	unsigned int tex = img_gltexture_load("texture.png");
	ASSERT_NE(tex, 0u);
	EXPECT_EQ(level_parameter(GL_TEXTURE_INTERNAL_FORMAT), GL_RGB);
	unsigned char rgb_back[24];
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb_back);
	EXPECT_EQ(memcmp(rgb_back, rgb, 24), 0);
	glDeleteTextures(1, &tex);

	FILE *fp = fopen("texture.png", "rb");
	ASSERT_NE(fp, nullptr);
	tex = img_gltexture_read_file(fp);
	// The stream still belongs to the caller after the read.
	fclose(fp);
	EXPECT_NE(tex, 0u);
	glDeleteTextures(1, &tex);
	EXPECT_EQ(img_gltexture_load("no_such_file.png"), 0u);
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// tightly packed rows of any length arrive unsheared, and the caller's unpack state survives
TEST(GlTexture, RowsOfAnyLengthUploadUnsheared)
{
	gl_test_context();
	// The RGB24 and GREY8 rows are not multiples of 4 bytes: at alignment 4, a 9-byte row would be
	// read as 12 and each later row would shift. The RGBF row of 36 bytes shifts only at alignment
	// 8.
	struct {
		img_fmt fmt;
		int width;
	} cases[] = {
	    {IMG_FMT_RGB24, 1}, {IMG_FMT_RGB24, 3}, {IMG_FMT_RGB24, 5}, {IMG_FMT_RGB24, 6},
	    {IMG_FMT_GREY8, 3}, {IMG_FMT_GREY8, 7}, {IMG_FMT_GREY8, 2}, {IMG_FMT_RGBF, 3},
	};
	const int height = 5;
	for(auto &c : cases) {
		for(int caller_alignment : {4, 8}) {
			SCOPED_TRACE(testing::Message() << "format " << c.fmt << ", width " << c.width
			                                << ", caller's alignment " << caller_alignment);
			pixmap_holder p(c.width, height, c.fmt);
			size_t size = (size_t)c.width * height * p.img.pixelsz;
			// floats from bytes could be NaNs, which GL need not keep bit for bit
			for(size_t i = 0; i < size; i++) {
				if(img_is_float(&p.img)) {
					if(i % 4 == 0) ((float *)p.img.pixels)[i / 4] = (float)i / 64.0f;
				} else {
					// At most 90 bytes are filled and 7 is odd, so no value repeats.
					p.bytes()[i] = (unsigned char)(i * 7 + 1);
				}
			}
			glPixelStorei(GL_UNPACK_ALIGNMENT, caller_alignment);
			// If the upload kept this, GL would step 64 pixels per row and read past the small
			// pixmap.
			glPixelStorei(GL_UNPACK_ROW_LENGTH, 64);

			unsigned int tex = img_gltexture(&p.img);
			ASSERT_NE(tex, 0u);
			GLint alignment = 0, row_length = 0;
			glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
			glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
			EXPECT_EQ(alignment, caller_alignment);
			EXPECT_EQ(row_length, 64);

			std::vector<unsigned char> back(size);
			// Packing has its own alignment; at 4, the padded rows would overrun back.
			glPixelStorei(GL_PACK_ALIGNMENT, 1);
			glGetTexImage(GL_TEXTURE_2D, 0, img_glfmt(&p.img), img_gltype(&p.img), back.data());
			EXPECT_EQ(memcmp(back.data(), p.img.pixels, size), 0);
			EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
			glDeleteTextures(1, &tex);
		}
	}
	// Back to GL's defaults, since the context keeps these values.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
}
