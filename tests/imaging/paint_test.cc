// Image pixels and the painting on them, in a process with no GL library: files,
// clearing, combining and convolution.
#include "image.h"
#include "imaging/pattern_image.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

TEST(ImageFiles, SaveAndLoadRoundTrip)
{
	Image src = pattern_image(5, 3);
	ASSERT_TRUE(src.save("roundtrip.png"));

	// Starts at another size, so the load has to replace both the dimensions and the pixel buffer.
	Image loaded = pattern_image(1, 1);
	ASSERT_TRUE(loaded.load("roundtrip.png"));
	ASSERT_EQ(loaded.width, 5);
	ASSERT_EQ(loaded.height, 3);
	// 60 bytes is 5 * 3 pixels of 4 bytes each.
	EXPECT_EQ(std::vector<unsigned char>(loaded.pixels, loaded.pixels + 60),
	          std::vector<unsigned char>(src.pixels, src.pixels + 60));

	// a failed load keeps what the image held
	CaptureStderr();
	EXPECT_FALSE(loaded.load("no-such-image.png"));
	// Ends the capture begun above and drops the text; the wording of the load error is not
	// tested.
	GetCapturedStderr();
	EXPECT_EQ(loaded.width, 5);
	EXPECT_EQ(loaded.pixels[59], src.pixels[59]);
}

struct Rgba {
	unsigned char r, g, b, a;
	bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Lets gtest print a mismatch readably. The unary plus promotes each byte to int, which would
// otherwise print as a character.
std::ostream &operator<<(std::ostream &out, const Rgba &c)
{
	return out << "(" << +c.r << ", " << +c.g << ", " << +c.b << ", " << +c.a << ")";
}

// Does no bounds check: x and y must lie inside an image that has pixels.
Rgba pixel(const Image &img, int x, int y)
{
	const unsigned char *p = img.pixels + (y * img.width + x) * 4;
	return {p[0], p[1], p[2], p[3]};
}

TEST(ImageClear, ConvertsWithoutClamping)
{
	Image img;
	img.create(2, 3, nullptr);

	clear_image(&img);
	EXPECT_EQ(pixel(img, 1, 2), (Rgba{0, 0, 0, 1}));

	// Each value is multiplied by 255, truncated and cut to its low 8 bits: 0.5 gives 127, 1.5
	// gives 382 - 256 = 126, and -0.5 gives -127, which wraps to 129.
	const struct {
		float r, g, b, a;
		Rgba expect;
	} cases[] = {
	    {1, 0.5f, 0, 1, {255, 127, 0, 255}},
	    {1.5f, 0, 0.25f, 0.999f, {126, 0, 63, 254}},
	    {-0.5f, 2, 0, 0, {129, 254, 0, 0}},
	};
	for(const auto &c : cases) {
		clear_image(&img, c.r, c.g, c.b, c.a);
		for(int i = 0; i < 6; i++)
			EXPECT_EQ(pixel(img, i % 2, i / 2), c.expect);
	}

	// Only alpha changes; the colour is still that of the last table row.
	clear_image_alpha(&img, 0.5f);
	EXPECT_EQ(pixel(img, 0, 0), (Rgba{129, 254, 0, 127}));

	// An image that was never created has no pixels, and clearing it must neither write nor
	// allocate.
	Image empty;
	clear_image(&empty, 1, 1, 1, 1);
	EXPECT_EQ(empty.pixels, nullptr);
}

Image solid(int w, int h, unsigned char value)
{
	Image img;
	img.create(w, h, nullptr);
	for(int i = 0; i < w * h * 4; i++)
		img.pixels[i] = value;
	return img;
}

TEST(ImageCombine, SaturatingByteOperations)
{
	// The products fit a division by 256, not 255: 255 * 255 / 256 gives 254. The blends fit t
	// scaled to 255 and a shift by 8: 0.5 becomes 127, so 0 to 255 gives 255 * 127 / 256 = 126,
	// and t = 1 stops just short of b. The last row is an unknown operation, which leaves the 9
	// that dest was filled with.
	const struct {
		ImgCombine op;
		float t;
		unsigned char a, b, expect;
	} cases[] = {
	    {IMG_OP_ADD, 0, 200, 100, 255},   {IMG_OP_ADD, 0, 20, 30, 50},
	    {IMG_OP_SUB, 0, 100, 200, 0},     {IMG_OP_SUB, 0, 200, 50, 150},
	    {IMG_OP_MUL, 0, 255, 255, 254},   {IMG_OP_MUL, 0, 128, 2, 1},
	    {IMG_OP_LERP, 0.5f, 0, 255, 126}, {IMG_OP_LERP, 0.5f, 255, 0, 128},
	    {IMG_OP_LERP, 1, 10, 200, 199},   {IMG_OP_LERP, 0, 10, 200, 10},
	    {IMG_OP_LERP, 2, 100, 200, 255},  {(ImgCombine)7, 0, 1, 2, 9},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE("op " + std::to_string(c.op) + " of " + std::to_string(c.a) + " and " +
		             std::to_string(c.b));
		Image a = solid(2, 2, c.a), b = solid(2, 2, c.b), dest = solid(2, 2, 9);
		// Set beforehand so that the reset is visible; even the unknown operation must return true
		// and clear it.
		dest.tex_valid = true;
		EXPECT_TRUE(combine_image(&dest, &a, &b, c.op, c.t));
		EXPECT_FALSE(dest.tex_valid);
		for(int i = 0; i < 16; i++)
			EXPECT_EQ(dest.pixels[i], c.expect) << i;

		// in place: each byte read before it is written
		EXPECT_TRUE(combine_image(&a, &a, &b, c.op, c.t));
		// The unknown operation is left out because a keeps its own value here, not the 9 expected
		// of dest.
		if(c.op <= IMG_OP_LERP) {
			EXPECT_EQ(a.pixels[15], c.expect);
		}
	}

	Image small = solid(2, 2, 0), tall = solid(2, 3, 0), dest = solid(2, 2, 5);
	// A size mismatch in either source is refused before dest is touched.
	EXPECT_FALSE(combine_image(&dest, &small, &tall, IMG_OP_ADD, 0));
	EXPECT_FALSE(combine_image(&dest, &tall, &small, IMG_OP_ADD, 0));
	EXPECT_EQ(dest.pixels[0], 5);
}

// A one-channel view of an image: the red bytes, row by row.
std::vector<int> reds(const Image &img)
{
	std::vector<int> out;
	for(int i = 0; i < img.width * img.height; i++)
		out.push_back(img.pixels[i * 4]);
	return out;
}

// The inverse of reds, with the other three channels at 0. values must hold at least w * h
// entries.
Image from_reds(int w, int h, const std::vector<int> &values)
{
	Image img = solid(w, h, 0);
	for(int i = 0; i < w * h; i++)
		img.pixels[i * 4] = (unsigned char)values[i];
	return img;
}

TEST(ImageConvolve, RowsAndColumns)
{
	// A scale of 0 asks for division by the kernel's sum, and results are truncated: 255 * 2 / 4
	// gives 127. The sum leaves out a dropped value: {0, 1, 5, 7} becomes {0, 1, 5} with sum 6, so
	// the top pixel is 255 / 6 = 42.
	const struct {
		bool horiz;
		int w, h;
		std::vector<float> kern;
		float scale;
		std::vector<int> in, expect;
		std::string message;
	} cases[] = {
	    // normalised [1 2 1]/4 blur, edge pixels repeated
	    {true, 3, 1, {1, 2, 1}, 0, {0, 255, 0}, {63, 127, 63}, ""},
	    {true, 3, 1, {1, 2, 1}, 0, {255, 255, 255}, {255, 255, 255}, ""},
	    {false, 1, 3, {1, 2, 1}, 0, {0, 255, 0}, {63, 127, 63}, ""},
	    // kern[0] weighs the left (top) neighbour: a shift right (down)
	    {true, 3, 2, {1, 0, 0}, 1, {255, 0, 0, 0, 255, 0}, {255, 255, 0, 0, 0, 255}, ""},
	    {false, 2, 3, {1, 0, 0}, 1, {255, 0, 0, 0, 0, 255}, {255, 0, 255, 0, 0, 0}, ""},
	    // an explicit scale, clamped to a byte
	    {true, 2, 1, {1}, 4, {100, 20}, {255, 80}, ""},
	    // a one-pixel-wide image: every tap reads the same pixel
	    {true, 1, 2, {1, 2, 1}, 0, {255, 0}, {255, 0}, ""},
	    // even sizes drop the last value
	    {true,
	     3,
	     1,
	     {1, 1},
	     0,
	     {0, 255, 0},
	     {0, 255, 0},
	     "convolve_horiz_image: kernel size (2) must be odd, skipping last value\n"},
	    {false,
	     1,
	     2,
	     {0, 1, 5, 7},
	     0,
	     {255, 0},
	     {42, 0},
	     "convolve_vert_image: kernel size (4) must be odd, skipping last value\n"},
	    // a kernel summing to zero cannot be normalised: results stay bytes
	    {true, 3, 1, {-1, 0, 1}, 0, {0, 255, 0}, {255, 0, 0}, ""},
	    {true,
	     2,
	     1,
	     {},
	     0,
	     {10, 20},
	     {10, 20},
	     "convolve_horiz_image: kernel size (0) must be odd, skipping last value\n"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(std::string(c.horiz ? "horizontal " : "vertical ") +
		             std::to_string(c.kern.size()) + "-tap on " + std::to_string(c.w) + "x" +
		             std::to_string(c.h));
		Image img = from_reds(c.w, c.h, c.in);
		// The table is const, so the call gets a writable copy of the kernel.
		std::vector<float> kern = c.kern;
		img.tex_valid = true;
		CaptureStderr();
		if(c.horiz) {
			convolve_horiz_image(&img, kern.data(), (int)kern.size(), c.scale);
		} else {
			convolve_vert_image(&img, kern.data(), (int)kern.size(), c.scale);
		}
		EXPECT_EQ(GetCapturedStderr(), c.message);
		EXPECT_EQ(reds(img), c.expect);
		// the horizontal pass marks the texture stale, the vertical leaves it to the caller
		if(!kern.empty()) {
			// The flag was true before the call, so it stays true only after the vertical pass.
			// The empty kernel is left out, and its effect on the flag is not pinned.
			EXPECT_EQ(img.tex_valid, !c.horiz);
		}
	}
}

} // namespace
