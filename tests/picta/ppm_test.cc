// The PPM reader: line-based header rules, raw P6 samples and text P3 samples.
#include <gtest/gtest.h>
#include "memory_io.h"
#include "pixmap_holder.h"

namespace {

const std::string samples24 = "abcdefghijklmnopqrstuvwx";

} // namespace

TEST(Ppm, HeaderRules)
{
	struct {
		std::string file;
		int width, height; // 0: the read fails
	} cases[] = {
	    {"P6\n# made by hand\n4 2\n255\n" + samples24, 4, 2},
	    {"P6 ignored rest\n4 2\n# comment\n255\n" + samples24, 4, 2},
	    {"P6\n4 2 7\n255\n" + samples24, 4, 2}, // a third number is ignored
	    {"P6\n4 2\n65535\n" + samples24, 0, 0},
	    {"P6\n4 2\n" + samples24, 0, 0}, // the sample line is no maxval
	    {"P6\n4 2\n", 0, 0},             // the input ends before the maxval
	    {"P6\n0 2\n255\n" + samples24, 0, 0},
	    {"P6\n-4 2\n255\n" + samples24, 0, 0},
	    {"P6\n4\n255\n" + samples24, 0, 0},
	    {"P6 4 2 255\n" + samples24, 0, 0}, // the dimensions must stand on their own line
	    {"P6\n4 2\n255\n" + samples24.substr(0, 23), 0, 0},
	    {"P6\n100000 100000\n255\nxyz", 0, 0}, // refused before allocating 30 GB
	    {"P6\n1000000000 1000000000\n255\n", 0, 0},
	};
	for(auto &c : cases) {
		pixmap_holder p;
		int res = read_memory(c.file, &p.img);
		if(c.width == 0) {
			EXPECT_EQ(res, -1) << c.file;
			continue;
		}
		ASSERT_EQ(res, 0) << c.file;
		EXPECT_EQ(p.img.fmt, IMG_FMT_RGB24);
		EXPECT_EQ(p.img.width, c.width);
		EXPECT_EQ(p.img.height, c.height);
		EXPECT_EQ(memcmp(p.img.pixels, samples24.data(), 24), 0);
	}
}

TEST(Ppm, TextSamplesAreDecodedAsNumbers)
{
	struct {
		std::string file;
		bool ok;
	} cases[] = {
	    {"P3\n2 1\n255\n0 128 255\n 7\t8\n9", true},
	    {"P3\n# plain\n2 1\n255\n000 128 255 7 8 9\n", true},
	    {"P3\n2 1\n255\n0 128 256 7 8 9\n", false}, // above maxval
	    {"P3\n2 1\n255\n0 128 255 7 8\n", false},   // a sample short
	    {"P3\n2 1\n255\n0 128 25x 7 8 9\n", false}, // not a number
	    {"P3\n2 1\n255\n0 128 -1 7 8 9\n", false},
	    {"P3\n2 1\n255\n" + samples24, false},
	};
	const unsigned char expected[6] = {0, 128, 255, 7, 8, 9};
	for(auto &c : cases) {
		pixmap_holder p;
		int res = read_memory(c.file, &p.img);
		if(!c.ok) {
			EXPECT_EQ(res, -1) << c.file;
			continue;
		}
		ASSERT_EQ(res, 0) << c.file;
		EXPECT_EQ(p.img.width, 2);
		EXPECT_EQ(memcmp(p.img.pixels, expected, 6), 0) << c.file;
	}
}
