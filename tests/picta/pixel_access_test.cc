// Single-pixel reads and writes in integer and float terms.
#include <gtest/gtest.h>
#include "pixmap_holder.h"

// Writes single pixels through the integer, float and raw setters, then checks the stored bytes or
// reads them back. Integer formats keep the low 8 bits of a channel, while float formats store the
// integer divided by 255. Pixmaps made without data start at zero, which the checks on untouched
// channels and neighbours need.
TEST(PixelAccess, IntegerWritesWrapAndTouchOnlyTheFormatsChannels)
{
	pixmap_holder rgba(2, 2, IMG_FMT_RGBA32);
	// 256 wraps to 0, -1 to 255 and 300 to 300 - 256 = 44.
	img_setpixel4i(&rgba.img, 1, 1, 256, -1, 300, 127);
	unsigned char expected[4] = {0, 255, 44, 127};
	// Pixel (1, 1) starts at (1 * 2 + 1) * 4 = 12.
	EXPECT_EQ(memcmp(rgba.bytes() + 12, expected, 4), 0);

	// values above 1 wrap through the low 8 bits: 1.5 * 255 = 382 -> 126
	img_setpixel4f(&rgba.img, 0, 1, 1.5f, 1.0f, 0.5f, 0.0f);
	// 0.5 * 255 = 127.5 is cut to 127, not rounded.
	unsigned char wrapped[4] = {126, 255, 127, 0};
	EXPECT_EQ(memcmp(rgba.bytes() + 8, wrapped, 4), 0);

	pixmap_holder grey(3, 1, IMG_FMT_GREY8);
	// Grey takes the first value and drops the rest.
	img_setpixel4i(&grey.img, 1, 0, 9, 8, 7, 6);
	unsigned char only_one[3] = {0, 9, 0};
	EXPECT_EQ(memcmp(grey.bytes(), only_one, 3), 0);

	pixmap_holder rgb(2, 1, IMG_FMT_RGB24);
	img_setpixel1i(&rgb.img, 0, 0, 200);
	unsigned char three[6] = {200, 200, 200, 0, 0, 0};
	EXPECT_EQ(memcmp(rgb.bytes(), three, 6), 0);
}

TEST(PixelAccess, FloatFormats)
{
	pixmap_holder rgbf(2, 1, IMG_FMT_RGBF);
	// 51 / 255 = 0.2 and 510 / 255 = 2.0: nothing is clamped, and 99 has no channel to go to.
	img_setpixel4i(&rgbf.img, 1, 0, 255, 51, 510, 99);
	const float *f = (const float *)rgbf.img.pixels;
	EXPECT_EQ(f[0], 0.0f);
	EXPECT_FLOAT_EQ(f[3], 1.0f);
	EXPECT_FLOAT_EQ(f[4], 0.2f);
	EXPECT_FLOAT_EQ(f[5], 2.0f);

	pixmap_holder rgbaf(1, 1, IMG_FMT_RGBAF);
	// One value fills all four channels, alpha included.
	img_setpixel1f(&rgbaf.img, 0, 0, 2.0f);
	int r, g, b, a;
	img_getpixel4i(&rgbaf.img, 0, 0, &r, &g, &b, &a);
	EXPECT_EQ(r, 510);
	EXPECT_EQ(a, 510);
}

TEST(PixelAccess, ReadsGiveZeroForMissingChannels)
{
	// Grey comes back in r alone, and a missing alpha reads as 0, not as opaque.
	struct {
		img_fmt fmt;
		float r, g, b, a;
	} cases[] = {
	    {IMG_FMT_GREY8, 1, 0, 0, 0}, {IMG_FMT_RGB24, 1, 1, 1, 0}, {IMG_FMT_RGBA32, 1, 1, 1, 1},
	    {IMG_FMT_GREYF, 1, 0, 0, 0}, {IMG_FMT_RGBF, 1, 1, 1, 0},  {IMG_FMT_RGBAF, 1, 1, 1, 1},
	};
	for(auto &c : cases) {
		pixmap_holder p(2, 2, c.fmt);
		img_setpixel1i(&p.img, 1, 0, 255);
		float r, g, b, a;
		img_getpixel4f(&p.img, 1, 0, &r, &g, &b, &a);
		EXPECT_EQ(r, c.r) << c.fmt;
		EXPECT_EQ(g, c.g) << c.fmt;
		EXPECT_EQ(b, c.b) << c.fmt;
		EXPECT_EQ(a, c.a) << c.fmt;
		int ir, ig, ib, ia, first;
		img_getpixel4i(&p.img, 1, 0, &ir, &ig, &ib, &ia);
		img_getpixel1i(&p.img, 1, 0, &first);
		EXPECT_EQ(ir, 255) << c.fmt;
		EXPECT_EQ(ia, (int)c.a * 255) << c.fmt;
		EXPECT_EQ(first, 255) << c.fmt;
		float firstf;
		// Never written; swapped x and y would have put the 255 here.
		img_getpixel1f(&p.img, 0, 1, &firstf);
		EXPECT_EQ(firstf, 0.0f) << c.fmt;
	}
}

TEST(PixelAccess, RawBytesAddressRowsDirectly)
{
	pixmap_holder p(3, 2, IMG_FMT_RGB24);
	unsigned char px[3] = {1, 2, 3};
	img_setpixel(&p.img, 2, 1, px);
	EXPECT_EQ(memcmp(p.bytes() + (1 * 3 + 2) * 3, px, 3), 0);
	unsigned char out[3];
	img_getpixel(&p.img, 2, 1, out);
	EXPECT_EQ(memcmp(out, px, 3), 0);
}
