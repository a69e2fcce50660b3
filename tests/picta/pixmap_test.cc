// Pixmap lifecycle and the size checks of img_set_pixels.
#include <climits>
#include <gtest/gtest.h>
#include "picta2.h"

// Takes pixmaps from img_init through setting pixels, naming, copying and converting to
// img_destroy. A stack pixmap must be initialised before any other call and destroyed at the end,
// while one from img_create goes to img_free. img_set_pixels either replaces the pixels, size and
// format together or fails and changes none of them.
TEST(Pixmap, LifecycleAndNaming)
{
	img_pixmap img;
	img_init(&img);
	EXPECT_EQ(img.pixels, nullptr);
	EXPECT_EQ(img.width, 0);
	EXPECT_EQ(img.fmt, IMG_FMT_RGBA32);
	EXPECT_EQ(img.pixelsz, 4);
	EXPECT_EQ(img.name, nullptr);

	unsigned char src[6] = {1, 2, 3, 4, 5, 6};
	ASSERT_EQ(img_set_pixels(&img, 2, 1, IMG_FMT_RGB24, src), 0);
	ASSERT_EQ(img_set_name(&img, "a.png"), 0);
	// The pixels are copied, so the caller's array need not outlive the call.
	EXPECT_NE(img.pixels, (void *)src);
	EXPECT_EQ(memcmp(img.pixels, src, 6), 0);
	EXPECT_EQ(img.pixelsz, 3);

	img_pixmap *copy = img_create();
	ASSERT_NE(copy, nullptr);
	ASSERT_EQ(img_copy(copy, &img), 0);
	// A copy takes the size, format and pixels but not the name.
	EXPECT_EQ(copy->name, nullptr);
	EXPECT_EQ(copy->width, 2);
	EXPECT_EQ(copy->fmt, IMG_FMT_RGB24);
	EXPECT_EQ(memcmp(copy->pixels, src, 6), 0);
	img_free(copy);

	// Null pixels give a zeroed image, and the name survives the change of size and format.
	ASSERT_EQ(img_set_pixels(&img, 3, 2, IMG_FMT_GREYF, nullptr), 0);
	EXPECT_STREQ(img.name, "a.png");
	for(int i = 0; i < 6; i++)
		EXPECT_EQ(((float *)img.pixels)[i], 0.0f);

	img_destroy(&img);
	EXPECT_EQ(img.pixels, nullptr);
	EXPECT_EQ(img.name, nullptr);
	// The sizes hold a marker, not zero, so test the pixels pointer to see whether there is an
	// image.
	EXPECT_EQ(img.width, 0xbadbeef);
	EXPECT_EQ(img.height, 0xbadbeef);
	// Destroying twice is allowed; the second call finds both pointers null.
	img_destroy(&img);
}

// no name is a valid state: writing then picks the module at the head of the list
TEST(Pixmap, NullNameClearsTheName)
{
	img_pixmap img;
	img_init(&img);
	// Clearing a name that was never set also succeeds.
	EXPECT_EQ(img_set_name(&img, nullptr), 0);
	EXPECT_EQ(img.name, nullptr);
	ASSERT_EQ(img_set_name(&img, "a.png"), 0);
	EXPECT_EQ(img_set_name(&img, nullptr), 0);
	EXPECT_EQ(img.name, nullptr);
	img_destroy(&img);
}

TEST(Pixmap, RefusesBadSizesAndLeavesThePixmapAlone)
{
	// 46341 * 46341 = 2147488281 is just above INT_MAX, 2147483647. 32768 * 16384 is only
	// 536870912 pixels, but at 16 bytes each that makes 8589934592 bytes.
	struct {
		int w, h;
		int fmt;
	} cases[] = {
	    {0, 4, IMG_FMT_RGB24},
	    {4, 0, IMG_FMT_RGB24},
	    {-1, 4, IMG_FMT_GREY8},
	    {4, -2, IMG_FMT_GREY8},
	    {INT_MIN, INT_MIN, IMG_FMT_GREY8},
	    {65536, 65536, IMG_FMT_GREY8}, // wraps to 0 in 32 bits
	    {46341, 46341, IMG_FMT_GREY8}, // just past INT_MAX pixels
	    {32768, 16384, IMG_FMT_RGBAF}, // pixel count fits, byte count does not
	    {INT_MAX, INT_MAX, IMG_FMT_RGBAF},
	    {4, 4, NUM_IMG_FMT},
	    {4, 4, -1},
	};
	img_pixmap img;
	img_init(&img);
	// A valid image first, so that each refusal has something to preserve.
	ASSERT_EQ(img_set_pixels(&img, 1, 1, IMG_FMT_GREY8, nullptr), 0);
	void *before = img.pixels;
	for(auto &c : cases) {
		EXPECT_EQ(img_set_pixels(&img, c.w, c.h, (img_fmt)c.fmt, nullptr), -1)
		    << c.w << " x " << c.h << " fmt " << c.fmt;
		// The same pointer means the old buffer was not replaced before the refusal.
		EXPECT_EQ(img.pixels, before);
		EXPECT_EQ(img.width, 1);
		EXPECT_EQ(img.fmt, IMG_FMT_GREY8);
	}
	img_destroy(&img);
}

TEST(Pixmap, FormatFamilies)
{
	struct {
		img_fmt fmt, as_float, as_integer;
		int is_float, has_alpha;
	} cases[] = {
	    {IMG_FMT_GREY8, IMG_FMT_GREYF, IMG_FMT_GREY8, 0, 0},
	    {IMG_FMT_RGB24, IMG_FMT_RGBF, IMG_FMT_RGB24, 0, 0},
	    {IMG_FMT_RGBA32, IMG_FMT_RGBAF, IMG_FMT_RGBA32, 0, 1},
	    {IMG_FMT_GREYF, IMG_FMT_GREYF, IMG_FMT_GREY8, 1, 0},
	    {IMG_FMT_RGBF, IMG_FMT_RGBF, IMG_FMT_RGB24, 1, 0},
	    {IMG_FMT_RGBAF, IMG_FMT_RGBAF, IMG_FMT_RGBA32, 1, 1},
	};
	for(auto &c : cases) {
		img_pixmap img;
		img_init(&img);
		ASSERT_EQ(img_set_pixels(&img, 2, 2, c.fmt, nullptr), 0);
		EXPECT_EQ(img_is_float(&img), c.is_float);
		EXPECT_EQ(img_has_alpha(&img), c.has_alpha);
		// The integer step starts from the float result: RGB24 goes to RGBF and back, while GREYF
		// stays GREYF and then becomes GREY8.
		ASSERT_EQ(img_to_float(&img), 0);
		EXPECT_EQ(img.fmt, c.as_float);
		ASSERT_EQ(img_to_integer(&img), 0);
		EXPECT_EQ(img.fmt, c.as_integer);
		img_destroy(&img);
	}

	// without pixels only the format field changes
	img_pixmap empty;
	img_init(&empty);
	// Having nothing to convert counts as success.
	EXPECT_EQ(img_set_format(&empty, IMG_FMT_RGBF), 0);
	EXPECT_EQ(empty.fmt, IMG_FMT_RGBF);
	EXPECT_EQ(empty.pixels, nullptr);
	img_destroy(&empty);
}
