// The PNG writer's zlib level: it reaches the file, and every level stays lossless.
#include <gtest/gtest.h>
#include "memory_io.h"
#include "pixmap_holder.h"
#include "png_zlib_level.h"

namespace {

// a level set by a test is the process's until it is set back
struct level_guard {
	~level_guard() { img_set_png_compression(-1); }
};

} // namespace

TEST(PngCompression, LevelReachesTheFileAndStaysLossless)
{
	level_guard guard;
	const int w = 64, h = 48;
	std::vector<unsigned char> pix((size_t)w * h * 3);
	for(int y = 0; y < h; y++) {
		for(int x = 0; x < w; x++) {
			unsigned char *px = &pix[((size_t)y * w + x) * 3];
			px[0] = (unsigned char)(x * 4);
			px[1] = (unsigned char)(y * 5);
			px[2] = (unsigned char)((x ^ y) * 9);
		}
	}
	pixmap_holder src(w, h, IMG_FMT_RGB24, pix.data());

	struct {
		int level, declared;
	} cases[] = {{0, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {-1, 2}, {7, 3}, {9, 3}};
	size_t stored_size = 0;
	for(auto &c : cases) {
		ASSERT_EQ(img_set_png_compression(c.level), 0) << c.level;
		std::string file = write_memory(&src.img, "mem.png");
		ASSERT_FALSE(file.empty()) << c.level;
		EXPECT_EQ(png_zlib_level(file), c.declared) << "level " << c.level;

		pixmap_holder back;
		ASSERT_EQ(read_memory(file, &back.img), 0) << c.level;
		ASSERT_EQ(back.img.fmt, IMG_FMT_RGB24);
		ASSERT_EQ(back.img.width, w);
		ASSERT_EQ(back.img.height, h);
		EXPECT_EQ(memcmp(back.img.pixels, pix.data(), pix.size()), 0) << "level " << c.level;

		if(c.level == 0) {
			stored_size = file.size();
			// stored blocks: every row with its filter byte, uncompressed
			EXPECT_GT(stored_size, (size_t)h * (w * 3 + 1));
		} else {
			EXPECT_LT(file.size(), stored_size) << "level " << c.level;
		}
	}
}

TEST(PngCompression, RefusesLevelsZlibDoesNotHave)
{
	level_guard guard;
	ASSERT_EQ(img_set_png_compression(9), 0);
	for(int level : {-2, 10, 100}) {
		EXPECT_EQ(img_set_png_compression(level), -1) << level;
		EXPECT_EQ(std::string(img_failure_reason()), "no PNG compression level " +
		                                                 std::to_string(level) +
		                                                 ": 0 to 9, or -1 for the default");
	}
	pixmap_holder src(8, 8, IMG_FMT_GREY8);
	EXPECT_EQ(png_zlib_level(write_memory(&src.img, "mem.png")), 3); // still the last good one
}
