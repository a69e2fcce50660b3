// The texture helpers in a process without OpenGL: the mappings work, textures fail cleanly.
#include <gtest/gtest.h>
#include "picta_gl.h"
#include "pixmap_holder.h"

// Checks which OpenGL values each format maps to, by format and through a pixmap, then that an
// upload without OpenGL returns texture 0.
TEST(GlFormats, MappingTable)
{
	struct {
		// A plain int, so that the table can hold values such as 17 and -1, which must map to 0.
		int fmt;
		unsigned int glfmt, gltype, glintfmt;
	} cases[] = {
	    {IMG_FMT_GREY8, 0x1909, 0x1401, 0x1909},
	    {IMG_FMT_RGB24, 0x1907, 0x1401, 0x1907},
	    {IMG_FMT_RGBA32, 0x1908, 0x1401, 0x1908},
	    {IMG_FMT_GREYF, 0x1909, 0x1406, 0x8818},
	    {IMG_FMT_RGBF, 0x1907, 0x1406, 0x8815},
	    {IMG_FMT_RGBAF, 0x1908, 0x1406, 0x8814},
	    {NUM_IMG_FMT, 0, 0, 0},
	    {17, 0, 0, 0},
	    {-1, 0, 0, 0},
	};
	for(auto &c : cases) {
		img_fmt fmt = (img_fmt)c.fmt;
		EXPECT_EQ(img_fmt_glfmt(fmt), c.glfmt) << c.fmt;
		EXPECT_EQ(img_fmt_gltype(fmt), c.gltype) << c.fmt;
		EXPECT_EQ(img_fmt_glintfmt(fmt), c.glintfmt) << c.fmt;
		img_pixmap img;
		img_init(&img);
		// Set directly, because img_set_pixels refuses NUM_IMG_FMT and -1.
		img.fmt = fmt;
		EXPECT_EQ(img_glfmt(&img), c.glfmt) << c.fmt;
		EXPECT_EQ(img_gltype(&img), c.gltype) << c.fmt;
		EXPECT_EQ(img_glintfmt(&img), c.glintfmt) << c.fmt;
	}
}

TEST(GlAbsent, TexturesFailWithAMessageEachTime)
{
	pixmap_holder p(2, 2, IMG_FMT_RGBA32);
	// The second round shows that the failure is reported again.
	for(int i = 0; i < 2; i++) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(img_gltexture(&p.img), 0u);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          "picta: failed to initialize the OpenGL helpers\n");
	}

	testing::internal::CaptureStderr();
	EXPECT_EQ(img_gltexture_load("no_such_file.png"), 0u);
	// Empty, so the missing file ends the call before OpenGL is tried.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
