// Whole-image conversions and their rounding.
#include <gtest/gtest.h>
#include <vector>
#include "pixmap_holder.h"

namespace {

// Every byte value once, at the index equal to it, so a result's position also names the value it
// came from.
std::vector<unsigned char> all_bytes()
{
	std::vector<unsigned char> v(256);
	for(int i = 0; i < 256; i++)
		v[i] = i;
	return v;
}

} // namespace

TEST(Convert, SameFormatKeepsTheBuffer)
{
	pixmap_holder p(2, 2, IMG_FMT_RGB24, nullptr);
	void *before = p.img.pixels;
	EXPECT_EQ(img_convert(&p.img, IMG_FMT_RGB24), 0);
	// The same address, not just equal pixels, shows that nothing was reallocated.
	EXPECT_EQ(p.img.pixels, before);
}

TEST(Convert, IntegerRoundTripsKeepBytes)
{
	// 256 grey values as 86 RGB pixels (one byte of padding)
	std::vector<unsigned char> bytes = all_bytes();
	bytes.resize(258, 0);
	pixmap_holder p(86, 1, IMG_FMT_RGB24, bytes.data());
	ASSERT_EQ(img_set_name(&p.img, "kept.png"), 0);

	ASSERT_EQ(img_convert(&p.img, IMG_FMT_RGBA32), 0);
	EXPECT_EQ(p.img.pixelsz, 4);
	EXPECT_STREQ(p.img.name, "kept.png");
	for(int i = 0; i < 86; i++) {
		EXPECT_EQ(memcmp(p.bytes() + i * 4, bytes.data() + i * 3, 3), 0) << i;
		EXPECT_EQ(p.bytes()[i * 4 + 3], 255) << i;
	}

	// Going through floats drops the alpha again, and all 256 values must still return exactly; no
	// averaging takes place between colour formats.
	ASSERT_EQ(img_convert(&p.img, IMG_FMT_RGBF), 0);
	ASSERT_EQ(img_convert(&p.img, IMG_FMT_RGB24), 0);
	EXPECT_EQ(memcmp(p.bytes(), bytes.data(), 258), 0);
}

TEST(Convert, GreyIsThePlainAverageTruncated)
{
	unsigned char red[3] = {255, 0, 0};
	pixmap_holder p(1, 1, IMG_FMT_RGB24, red);
	ASSERT_EQ(img_convert(&p.img, IMG_FMT_GREY8), 0);
	EXPECT_EQ(p.bytes()[0], 85);

	// the single-precision sum loses a little: 53 grey values come back one lower
	std::vector<unsigned char> grey = all_bytes();
	pixmap_holder g(16, 16, IMG_FMT_GREY8, grey.data());
	ASSERT_EQ(img_convert(&g.img, IMG_FMT_GREYF), 0);
	ASSERT_EQ(img_convert(&g.img, IMG_FMT_GREY8), 0);
	int lowered = 0;
	for(int i = 0; i < 256; i++) {
		int back = g.bytes()[i];
		EXPECT_TRUE(back == i || back == i - 1) << i;
		lowered += back != i;
	}
	// The exact count pins the arithmetic: summing or rounding in another way would change it. For
	// 87 the average lands just under 87 / 255, and truncation then gives 86.
	EXPECT_EQ(lowered, 53);
	EXPECT_EQ(g.bytes()[87], 86);
}

TEST(Convert, FloatToIntegerClamps)
{
	// 0.5 * 255 = 127.5 becomes 127 by truncation. The huge values need the clamp before the cast,
	// because converting a float that does not fit an integer is undefined.
	float values[8] = {1.5f, -0.5f, 0.5f, 1.0f, 2.0f, 0.0f, 1e30f, -1e30f};
	pixmap_holder p(2, 1, IMG_FMT_RGBAF, values);
	ASSERT_EQ(img_convert(&p.img, IMG_FMT_RGBA32), 0);
	unsigned char expected[8] = {255, 0, 127, 255, 255, 0, 255, 0};
	EXPECT_EQ(memcmp(p.bytes(), expected, 8), 0);
}

TEST(Convert, ChunkLengthDoesNotChangeResults)
{
	// widths 6, 12 and 16 go through chunks of 1, 4 and 8 pixels; each pixel must
	// convert as it does alone
	for(int width : {6, 12, 16}) {
		std::vector<unsigned char> rgba(width * 3 * 4);
		// 37 is odd, so the pattern repeats only after 256 bytes. The largest image has 16 * 3 * 4
		// = 192, all different, so a misplaced pixel cannot match by chance.
		for(size_t i = 0; i < rgba.size(); i++)
			rgba[i] = (unsigned char)(i * 37 + 11);
		for(int to = 0; to < NUM_IMG_FMT; to++) {
			pixmap_holder whole(width, 3, IMG_FMT_RGBA32, rgba.data());
			ASSERT_EQ(img_convert(&whole.img, (img_fmt)to), 0);
			for(int i = 0; i < width * 3; i++) {
				pixmap_holder one(1, 1, IMG_FMT_RGBA32, rgba.data() + i * 4);
				ASSERT_EQ(img_convert(&one.img, (img_fmt)to), 0);
				// The offset uses the pixel size after conversion. Comparing raw memory means
				// float results must agree bit for bit, not just closely.
				ASSERT_EQ(memcmp(whole.bytes() + i * one.img.pixelsz, one.bytes(), one.img.pixelsz),
				          0)
				    << "width " << width << " to " << to << " pixel " << i;
			}
		}
	}
}

TEST(Convert, UnpackRules)
{
	// Grey spreads to all three colours, and formats without alpha read as opaque. 51 / 255 = 0.2
	// marks the channel being followed.
	struct {
		img_fmt from;
		std::vector<unsigned char> bytes;
		float r, g, b, a;
	} cases[] = {
	    {IMG_FMT_GREY8, {51}, 0.2f, 0.2f, 0.2f, 1.0f},
	    {IMG_FMT_RGB24, {255, 0, 51}, 1.0f, 0.0f, 0.2f, 1.0f},
	    {IMG_FMT_RGBA32, {0, 255, 0, 51}, 0.0f, 1.0f, 0.0f, 0.2f},
	};
	for(auto &c : cases) {
		pixmap_holder p(1, 1, c.from, c.bytes.data());
		ASSERT_EQ(img_convert(&p.img, IMG_FMT_RGBAF), 0);
		const float *f = (const float *)p.img.pixels;
		EXPECT_FLOAT_EQ(f[0], c.r);
		EXPECT_FLOAT_EQ(f[1], c.g);
		EXPECT_FLOAT_EQ(f[2], c.b);
		EXPECT_FLOAT_EQ(f[3], c.a);
	}
	// Float grey is the plain average too: (0.3 + 0.6 + 0.9) / 3 = 0.6.
	float rgb[3] = {0.3f, 0.6f, 0.9f};
	pixmap_holder p(1, 1, IMG_FMT_RGBF, rgb);
	ASSERT_EQ(img_convert(&p.img, IMG_FMT_GREYF), 0);
	EXPECT_FLOAT_EQ(*(const float *)p.img.pixels, 0.6f);
}

// byte-only conversions must agree with the float rules they stand for
TEST(Convert, IntegerConversionsMatchTheFloatRoute)
{
	// Enough for 256 pixels of the widest format; narrower ones read only the start. The first 256
	// bytes hold every value once, so the grey source covers them all.
	std::vector<unsigned char> bytes(256 * 4);
	for(size_t i = 0; i < bytes.size(); i++)
		bytes[i] = (unsigned char)(i * 97 + i / 256);
	// Both loops rely on the three byte formats being consecutive in the enum.
	for(int from = IMG_FMT_GREY8; from <= IMG_FMT_RGBA32; from++) {
		for(int to = IMG_FMT_GREY8; to <= IMG_FMT_RGBA32; to++) {
			if(to == from) continue;
			pixmap_holder direct(16, 16, (img_fmt)from, bytes.data());
			pixmap_holder via_float(16, 16, (img_fmt)from, bytes.data());
			ASSERT_EQ(img_convert(&direct.img, (img_fmt)to), 0);
			ASSERT_EQ(img_convert(&via_float.img, IMG_FMT_RGBAF), 0);
			ASSERT_EQ(img_convert(&via_float.img, (img_fmt)to), 0);
			EXPECT_EQ(memcmp(direct.bytes(), via_float.bytes(), 256 * direct.img.pixelsz), 0)
			    << from << " -> " << to;
		}
	}
}
