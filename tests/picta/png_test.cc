// The PNG module: formats per colour type and depth, round trips, and damaged files.
#include <gtest/gtest.h>
#include <png.h>
#include "file_util.h"
#include "memory_io.h"
#include "pixmap_holder.h"
#include "png_fixture.h"

namespace {

// Reads PNG bytes made by libpng through the module under test, and has libpng inspect what the
// module writes, so neither direction is checked only against itself. The samples come from a
// fixed sequence that wraps at 256 (3, 10, 17 and so on), which makes a shifted or swapped byte
// show up. Reads that are refused return -1, and img_load_pixels returns null.
std::vector<unsigned char> pattern(size_t n)
{
	std::vector<unsigned char> v(n);
	for(size_t i = 0; i < n; i++)
		v[i] = (unsigned char)(i * 7 + 3);
	return v;
}

} // namespace

TEST(Png, ReadsEachColourTypeAndDepth)
{
	struct {
		int color_type, channels;
		img_fmt fmt8, fmt16;
	} cases[] = {
	    {PNG_COLOR_TYPE_GRAY, 1, IMG_FMT_GREY8, IMG_FMT_GREYF},
	    {PNG_COLOR_TYPE_RGB, 3, IMG_FMT_RGB24, IMG_FMT_RGBF},
	    {PNG_COLOR_TYPE_RGB_ALPHA, 4, IMG_FMT_RGBA32, IMG_FMT_RGBAF},
	};
	const int w = 5, h = 3;
	for(auto &c : cases) {
		// Interlacing changes only the order in the file, so both variants must decode to the same
		// rows.
		for(bool interlaced : {false, true}) {
			std::vector<unsigned char> samples = pattern(w * h * c.channels);
			pixmap_holder p8;
			ASSERT_EQ(read_memory(make_png(w, h, c.color_type, 8, samples, interlaced), &p8.img),
			          0);
			EXPECT_EQ(p8.img.fmt, c.fmt8);
			EXPECT_EQ(memcmp(p8.img.pixels, samples.data(), samples.size()), 0);

			std::vector<unsigned char> wide = pattern(w * h * c.channels * 2);
			pixmap_holder p16;
			ASSERT_EQ(read_memory(make_png(w, h, c.color_type, 16, wide, interlaced), &p16.img), 0);
			EXPECT_EQ(p16.img.fmt, c.fmt16);
			const float *f = (const float *)p16.img.pixels;
			for(int i = 0; i < w * h * c.channels; i++) {
				// 16-bit samples are stored high byte first: the first two bytes, 3 and 10, make
				// 778, which is 778 / 65535 as a float. The comparison is exact, so the reader's
				// rounding must match too.
				float expected = (wide[i * 2] * 256 + wide[i * 2 + 1]) / 65535.0f;
				ASSERT_EQ(f[i], expected) << "sample " << i << " interlaced " << interlaced;
			}
		}
	}

	// The ends of the range must map to exactly 1 and 0.
	std::vector<unsigned char> full = {0xff, 0xff, 0x00, 0x00};
	pixmap_holder grey;
	ASSERT_EQ(read_memory(make_png(2, 1, PNG_COLOR_TYPE_GRAY, 16, full), &grey.img), 0);
	EXPECT_EQ(((float *)grey.img.pixels)[0], 1.0f);
	EXPECT_EQ(((float *)grey.img.pixels)[1], 0.0f);
}

TEST(Png, RefusesPaletteGreyAlphaAndSmallDepths)
{
	std::string files[] = {
	    make_png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 1, 0}),
	    make_png(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, pattern(8)),
	    make_png(8, 2, PNG_COLOR_TYPE_GRAY, 1, {0x0f, 0xf0}),
	};
	for(auto &file : files) {
		// An empty string means libpng failed to build the file; the reader would then be refusing
		// no data rather than the format.
		ASSERT_FALSE(file.empty());
		pixmap_holder p;
		EXPECT_EQ(read_memory(file, &p.img), -1);
		EXPECT_EQ(p.img.pixels, nullptr);
	}
}

TEST(Png, RoundTripsAndMarksTheSoftware)
{
	for(img_fmt fmt : {IMG_FMT_GREY8, IMG_FMT_RGB24, IMG_FMT_RGBA32}) {
		// Sized for the widest format, 4 bytes a pixel. Narrower ones use only the front, so the
		// comparison below covers 7 * 4 * pixelsz bytes, 84 for RGB24.
		std::vector<unsigned char> pix = pattern(7 * 4 * 4);
		pixmap_holder src(7, 4, fmt, pix.data());
		std::string file = write_memory(&src.img, "mem.png");
		std::string software;
		int depth;
		ASSERT_TRUE(png_software_and_depth(file, &software, &depth));
		EXPECT_EQ(software, "libpicta2");
		EXPECT_EQ(depth, 8);
		pixmap_holder back;
		ASSERT_EQ(read_memory(file, &back.img), 0);
		EXPECT_EQ(back.img.fmt, fmt);
		EXPECT_EQ(back.img.width, 7);
		EXPECT_EQ(memcmp(back.img.pixels, pix.data(), 7 * 4 * src.img.pixelsz), 0);
	}

	// float pixmaps are written with 8-bit samples and left as they were
	float values[4] = {0.0f, 1.0f, 0.5f, 2.0f};
	pixmap_holder f(1, 1, IMG_FMT_RGBAF, values);
	std::string file = write_memory(&f.img, "mem.png");
	std::string software;
	int depth;
	ASSERT_TRUE(png_software_and_depth(file, &software, &depth));
	EXPECT_EQ(software, "libpicta2");
	EXPECT_EQ(depth, 8);
	EXPECT_EQ(f.img.fmt, IMG_FMT_RGBAF);
	pixmap_holder back;
	ASSERT_EQ(read_memory(file, &back.img), 0);
	// 0.5 * 255 is 127.5 and becomes 127, so the fraction is dropped, not rounded; 2.0 is limited
	// to 255.
	unsigned char expected[4] = {0, 255, 127, 255};
	EXPECT_EQ(memcmp(back.img.pixels, expected, 4), 0);
}

TEST(Png, LoadPixelsAsRgbaGivesOpaqueAlpha)
{
	std::vector<unsigned char> rgb = pattern(3 * 2 * 3);
	std::string file = make_png(3, 2, PNG_COLOR_TYPE_RGB, 8, rgb);
	write_file("opaque.png", file);

	int w = 0, h = 0;
	unsigned char *pix = (unsigned char *)img_load_pixels("opaque.png", &w, &h, IMG_FMT_RGBA32);
	ASSERT_NE(pix, nullptr);
	EXPECT_EQ(w, 3);
	EXPECT_EQ(h, 2);
	// The 6 pixels lie 4 bytes apart in the result but 3 apart in the source.
	for(int i = 0; i < 6; i++) {
		EXPECT_EQ(memcmp(pix + i * 4, rgb.data() + i * 3, 3), 0);
		EXPECT_EQ(pix[i * 4 + 3], 255);
	}
	img_free_pixels(pix);
	EXPECT_EQ(img_load_pixels("missing.png", &w, &h, IMG_FMT_RGBA32), nullptr);
}

// every cut of a valid file fails cleanly instead of decoding unread memory
TEST(Png, TruncatedFilesFail)
{
	std::string file = make_png(16, 16, PNG_COLOR_TYPE_RGB, 8, pattern(16 * 16 * 3));
	// Starting at 8 keeps the signature whole, so each cut is still recognised as PNG. The longest
	// one lacks just the last byte of the end chunk's checksum, and even that must fail.
	for(size_t len = 8; len < file.size(); len++) {
		pixmap_holder p;
		std::string messages;
		int res = read_memory_capture(file.substr(0, len), &p.img, &messages);
		ASSERT_EQ(res, -1) << "cut at " << len;
	}
}

TEST(Png, ShortWriteFails)
{
	pixmap_holder p(16, 16, IMG_FMT_RGB24, pattern(16 * 16 * 3).data());
	// The writer is chosen by the suffix of this name. Without it the writes below could fail for
	// a reason other than the limit.
	ASSERT_EQ(img_set_name(&p.img, "mem.png"), 0);
	// The limits stop the output at once, inside the 8-byte signature, and twice beyond the 33
	// bytes of signature and header.
	for(size_t limit : {0, 5, 40, 100}) {
		memory_stream s;
		s.write_limit = limit;
		img_io io = memory_io(&s);
		testing::internal::CaptureStderr();
		EXPECT_EQ(img_write(&p.img, &io), -1) << limit;
		testing::internal::GetCapturedStderr();
	}
}

TEST(Png, OversizedHeaderIsRefusedBeforeDecoding)
{
	// a valid 1 x 1 file whose header claims 40000 x 40000 RGBA (6.4 GB)
	std::string file =
	    png_with_size(make_png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 4}), 40000, 40000);
	pixmap_holder p;
	// png_with_size recomputed the header checksum, so a bad checksum cannot be the cause of this
	// failure.
	EXPECT_EQ(read_memory(file, &p.img), -1);
	EXPECT_EQ(p.img.pixels, nullptr);
}
