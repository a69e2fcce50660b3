// The Radiance RGBE reader: header rules, flat and run-length scanlines, and its messages.
#include <cmath>
#include <gtest/gtest.h>
#include "memory_io.h"
#include "pixmap_holder.h"

namespace {

std::string header(int width, int height)
{
	return "#?RADIANCE\nGAMMA=2.2\nEXPOSURE=1.5\nFORMAT=32-bit_rle_rgbe\n\n-Y " +
	       std::to_string(height) + " +X " + std::to_string(width) + "\n";
}

std::string bytes(std::initializer_list<int> values)
{
	std::string s;
	for(int v : values)
		s += (char)v;
	return s;
}

} // namespace

TEST(Rgbe, FlatPixelsDecode)
{
	std::string file =
	    header(4, 1) + bytes({128, 64, 0, 128, 255, 255, 255, 0, 1, 2, 3, 136}) +
	    bytes({2, 2, 0, 4}); // width 4 is always flat, even for bytes that look like a run
	pixmap_holder p;
	std::string messages;
	ASSERT_EQ(read_memory_capture(file, &p.img, &messages), 0);
	EXPECT_EQ(messages, "");
	EXPECT_EQ(p.img.fmt, IMG_FMT_RGBF);
	const float tiny = 2 * (float)ldexp(1.0, 4 - 136);
	const float expected[12] = {0.5f, 0.25f, 0, 0, 0, 0, 1, 2, 3, tiny, tiny, 0};
	EXPECT_EQ(memcmp(p.img.pixels, expected, sizeof expected), 0);
}

TEST(Rgbe, RunLengthScanlines)
{
	// width 8: R as one run, G as one literal of 8, B as run 3 + literal 5, E as a run
	std::string line = bytes({2, 2, 0, 8}) + bytes({136, 64}) + bytes({8, 0, 1, 2, 3, 4, 5, 6, 7}) +
	                   bytes({131, 9, 5, 10, 11, 12, 13, 14}) + bytes({136, 136});
	std::string file = header(8, 2) + line + line;
	pixmap_holder p;
	std::string messages;
	ASSERT_EQ(read_memory_capture(file, &p.img, &messages), 0) << messages;
	const float *f = (const float *)p.img.pixels;
	const int blue[8] = {9, 9, 9, 10, 11, 12, 13, 14};
	for(int i = 0; i < 16; i++) {
		int x = i % 8;
		EXPECT_EQ(f[i * 3], 64.0f) << i;
		EXPECT_EQ(f[i * 3 + 1], (float)x) << i;
		EXPECT_EQ(f[i * 3 + 2], (float)blue[x]) << i;
	}

	// a second scanline that is not run-length coded makes the rest of the file flat
	std::string mixed = header(8, 2) + line + bytes({128, 0, 0, 129}) + std::string(15 * 4, '\0');
	pixmap_holder q;
	ASSERT_EQ(read_memory_capture(mixed, &q.img, &messages), 0) << messages;
	EXPECT_EQ(((const float *)q.img.pixels)[8 * 3], 1.0f);
}

TEST(Rgbe, BadDataMessages)
{
	std::string run = bytes({2, 2, 0, 8});
	struct {
		std::string file;
		const char *message;
	} cases[] = {
	    {header(8, 1) + bytes({2, 2, 0, 9}), "RGBE bad file format: wrong scanline width\n"},
	    {header(8, 1) + run + bytes({0, 5}), "RGBE bad file format: bad scanline data\n"},
	    {header(8, 1) + run + bytes({137, 5}), "RGBE bad file format: bad scanline data\n"},
	    {header(8, 1) + run + bytes({136, 5, 9, 1}), "RGBE bad file format: bad scanline data\n"},
	    {header(8, 1) + run + bytes({136}), "RGBE read error: "},
	    {header(8, 1) + run + bytes({4, 1, 2}), "RGBE read error: "},
	    {header(8, 1) + bytes({2, 2}), "RGBE read error: "},
	    {header(4, 2) + std::string(7 * 4 + 2, 'a'), "RGBE read error: "},
	    {header(8, 2) + bytes({1, 1, 1, 1}) + std::string(10, 'a'), "RGBE read error: "},
	};
	for(auto &c : cases) {
		pixmap_holder p;
		std::string messages;
		EXPECT_EQ(read_memory_capture(c.file, &p.img, &messages), -1) << c.message;
		EXPECT_EQ(messages.substr(0, strlen(c.message)), c.message);
	}
}

TEST(Rgbe, HeaderRules)
{
	const std::string body = "-Y 1 +X 1\n" + bytes({1, 1, 1, 136});
	struct {
		std::string file;
		bool ok;
		std::string message = ""; // all the reader prints
	} cases[] = {
	    {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + body, true},
	    {"FORMAT=32-bit_rle_rgbe\n\n" + body, true}, // no program line
	    {"#?X\nSOFTWARE=x\nFORMAT=32-bit_rle_rgbe\n\n" + body, true},
	    {"#?X\n\nFORMAT=32-bit_rle_rgbe\n\n" + body, false}, // empty line before FORMAT
	    {"#?X\nFORMAT=32-bit_rle_xyze\n\n" + body, false},
	    {"#?X\nFORMAT=32-bit_rle_rgbe\n" + body, false}, // no blank line
	    {"#?X\nFORMAT=32-bit_rle_rgbe\n\n+X 1 -Y 1\n" + bytes({1, 1, 1, 136}), false},
	    {"#?X\nFORMAT=32-bit_rle_rgbe\n\n-Y 0 +X 1\n", false},
	    {"#?X\nFORMAT=32-bit_rle_rgbe\n\n-Y -3 +X 1\n", false},
	    {"#?X\nFORMAT=32-bit_rle_rgbe\n\n-Y 30000 +X 30000\n", false,
	     "picta: RGBE file declares 30000 x 30000 pixels, more than the 268435456 allowed\n"},
	};
	for(auto &c : cases) {
		pixmap_holder p;
		std::string messages;
		EXPECT_EQ(read_memory_capture(c.file, &p.img, &messages), c.ok ? 0 : -1) << c.file;
		EXPECT_EQ(messages, c.message) << c.file;
	}

	// a missing line directly after the program line is the one header error with a message
	pixmap_holder p;
	std::string messages;
	EXPECT_EQ(read_memory_capture("#?RADIANCE\n", &p.img, &messages), -1);
	EXPECT_EQ(messages.substr(0, 17), "RGBE read error: ");
}

// callers of the module table find a writer that fails without a word, the suffix its reason
TEST(Rgbe, WriterFailsSilentlyWithTheSuffixAsReason)
{
	ftype_module *mod = img_guess_format("picture.rgbe");
	ASSERT_NE(mod, nullptr);
	ASSERT_NE(mod->write, nullptr);
	pixmap_holder p(2, 2, IMG_FMT_RGBF);
	ASSERT_EQ(img_set_name(&p.img, "picture.rgbe"), 0);
	memory_stream s;
	img_io io = memory_io(&s);
	testing::internal::CaptureStderr();
	EXPECT_EQ(mod->write(&p.img, &io), -1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_STREQ(img_failure_reason(), "no writer for the suffix .rgbe");
	EXPECT_TRUE(s.data.empty());
}
