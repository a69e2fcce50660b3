// The committed images, loaded the way the demo loads them: sizes that make
// whole textures, a grass tile without seams, and a blurred face on the side of
// the pumpkin that the camera sees.
#include "image.h"
#include "picta2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const std::string root = GOURDFALL_SOURCE_DIR;

bool power_of_two(int x)
{
	return x > 0 && (x & (x - 1)) == 0;
}

int grey(const Image &img, int x, int y)
{
	const unsigned char *p = img.pixels + (static_cast<size_t>(y) * img.width + x) * 4;
	return (p[0] + p[1] + p[2]) / 3;
}

// Mean absolute step between column x and the next one (wrapping), over all rows.
double column_step(const Image &img, int x)
{
	double sum = 0.0;
	for(int y = 0; y < img.height; y++)
		sum += std::abs(grey(img, x, y) - grey(img, (x + 1) % img.width, y));
	return sum / img.height;
}

double row_step(const Image &img, int y)
{
	double sum = 0.0;
	for(int x = 0; x < img.width; x++)
		sum += std::abs(grey(img, x, y) - grey(img, x, (y + 1) % img.height));
	return sum / img.width;
}

img_fmt file_format(const std::string &fname)
{
	img_pixmap pixmap;
	img_init(&pixmap);
	EXPECT_EQ(img_load(&pixmap, fname.c_str()), 0) << fname;
	img_fmt fmt = pixmap.fmt;
	img_destroy(&pixmap);
	return fmt;
}

} // namespace

TEST(GrassTexture, PowerOfTwoTileTwiceAsWideAsHigh)
{
	Image grass;
	ASSERT_TRUE(grass.load((root + "/data/grass02.jpg").c_str()));
	EXPECT_TRUE(power_of_two(grass.width));
	EXPECT_TRUE(power_of_two(grass.height));
	// the terrain repeats it 5 times across and 10 times deep: square on the ground
	EXPECT_EQ(grass.width, 2 * grass.height);
}

TEST(GrassTexture, WrapsWithoutSeamsAndIsGreen)
{
	Image grass;
	ASSERT_TRUE(grass.load((root + "/data/grass02.jpg").c_str()));
	double inner_columns = 0.0, inner_rows = 0.0;
	for(int i = 1; i <= 8; i++) {
		inner_columns += column_step(grass, i * grass.width / 9) / 8;
		inner_rows += row_step(grass, i * grass.height / 9) / 8;
	}
	EXPECT_LT(column_step(grass, grass.width - 1), 1.5 * inner_columns);
	EXPECT_LT(row_step(grass, grass.height - 1), 1.5 * inner_rows);

	long sum[3] = {0, 0, 0};
	for(long i = 0; i < static_cast<long>(grass.width) * grass.height; i++)
		for(int c = 0; c < 3; c++)
			sum[c] += grass.pixels[i * 4 + c];
	EXPECT_GT(sum[1], sum[0]);
	EXPECT_GT(sum[1], sum[2]);
}

TEST(GlowMask, GreyPowerOfTwoPng)
{
	EXPECT_EQ(file_format(root + "/data/pumpkin_mask_blured.png"), IMG_FMT_GREY8);
	Image mask;
	ASSERT_TRUE(mask.load((root + "/data/pumpkin_mask_blured.png").c_str()));
	EXPECT_TRUE(power_of_two(mask.width));
	EXPECT_TRUE(power_of_two(mask.height));
}

// The main pumpkin is turned a quarter turn about Y, which brings u = 0.5 to the
// camera's side, and tipped back 10 degrees under a camera that looks down by
// 15 to 35 degrees: the face belongs around u = 0.5, just above the equator
// (v = 0.5), and nowhere on the far side.
TEST(GlowMask, FaceLooksTowardTheCamera)
{
	Image mask;
	ASSERT_TRUE(mask.load((root + "/data/pumpkin_mask_blured.png").c_str()));
	double total = 0.0, su = 0.0, sv = 0.0, far_side = 0.0, mirror_diff = 0.0;
	for(int y = 0; y < mask.height; y++) {
		for(int x = 0; x < mask.width; x++) {
			double g = grey(mask, x, y);
			double u = (x + 0.5) / mask.width, v = (y + 0.5) / mask.height;
			total += g;
			su += g * u;
			sv += g * v;
			if(u < 0.25 || u > 0.75) far_side += g;
			mirror_diff += std::abs(g - grey(mask, mask.width - 1 - x, y));
		}
	}
	ASSERT_GT(total, 0.0);
	EXPECT_NEAR(su / total, 0.5, 0.01);
	EXPECT_GT(sv / total, 0.3);
	EXPECT_LT(sv / total, 0.5);
	EXPECT_LT(far_side, 0.01 * total);
	EXPECT_LT(mirror_diff, 0.05 * total) << "eyes and mouth symmetric about the front";

	// the openings glow at full strength where they are
	int centre_row = mask.height * 2 / 5, brightest = 0;
	for(int y = centre_row - mask.height / 5; y < centre_row + mask.height / 5; y++)
		for(int x = mask.width * 2 / 5; x < mask.width * 3 / 5; x++)
			brightest = std::max(brightest, grey(mask, x, y));
	EXPECT_GT(brightest, 200);
}

TEST(GlowMask, IsBlurred)
{
	Image mask;
	ASSERT_TRUE(mask.load((root + "/data/pumpkin_mask_blured.png").c_str()));
	int steepest = 0;
	for(int y = 0; y + 1 < mask.height; y++) {
		for(int x = 0; x + 1 < mask.width; x++) {
			steepest = std::max(steepest, std::abs(grey(mask, x, y) - grey(mask, x + 1, y)));
			steepest = std::max(steepest, std::abs(grey(mask, x, y) - grey(mask, x, y + 1)));
		}
	}
	EXPECT_LT(steepest, 64) << "no hard edges between neighbouring pixels";
}
