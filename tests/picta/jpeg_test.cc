// The JPEG module: round trips, detection, and damaged files that must not end the process.
#include <cstdlib>
#include <gtest/gtest.h>
#include "memory_io.h"
#include "pixmap_holder.h"

namespace {

// a smooth gradient, which JPEG keeps close
std::vector<unsigned char> gradient(int w, int h)
{
	std::vector<unsigned char> v(w * h * 3);
	for(int y = 0; y < h; y++) {
		for(int x = 0; x < w; x++) {
			unsigned char *p = v.data() + (y * w + x) * 3;
			p[0] = x * 255 / (w - 1);
			p[1] = y * 255 / (h - 1);
			p[2] = 128;
		}
	}
	return v;
}

int max_difference(const unsigned char *a, const unsigned char *b, size_t n)
{
	int worst = 0;
	for(size_t i = 0; i < n; i++)
		worst = std::max(worst, std::abs(a[i] - b[i]));
	return worst;
}

} // namespace

TEST(Jpeg, RoundTripStaysClose)
{
	const int w = 32, h = 24;
	std::vector<unsigned char> pix = gradient(w, h);
	pixmap_holder src(w, h, IMG_FMT_RGB24, pix.data());
	std::string file = write_memory(&src.img, "mem.jpg");
	ASSERT_GT(file.size(), 100u);
	EXPECT_EQ(file.substr(0, 4), "\xff\xd8\xff\xe0");

	pixmap_holder back;
	std::string messages;
	ASSERT_EQ(read_memory_capture(file, &back.img, &messages), 0);
	EXPECT_EQ(messages, "");
	EXPECT_EQ(back.img.fmt, IMG_FMT_RGB24);
	EXPECT_EQ(back.img.width, w);
	EXPECT_EQ(back.img.height, h);
	EXPECT_LE(max_difference(back.bytes(), pix.data(), pix.size()), 12);

	// other formats are written through an RGB24 copy; the source is left alone
	pixmap_holder rgba(w, h, IMG_FMT_RGB24, pix.data());
	ASSERT_EQ(img_convert(&rgba.img, IMG_FMT_RGBA32), 0);
	std::string from_rgba = write_memory(&rgba.img, "mem.jpg");
	EXPECT_EQ(rgba.img.fmt, IMG_FMT_RGBA32);
	EXPECT_EQ(from_rgba, file);
}

// decoded straight into RGBA32, the pixels are those of the RGB24 result converted
TEST(Jpeg, LoadPixelsAsRgbaMatchesTheConvertedImage)
{
	std::vector<unsigned char> pix = gradient(16, 8);
	ASSERT_EQ(img_save_pixels("opaque.jpg", pix.data(), 16, 8, IMG_FMT_RGB24), 0);
	int w, h;
	unsigned char *rgba = (unsigned char *)img_load_pixels("opaque.jpg", &w, &h, IMG_FMT_RGBA32);
	ASSERT_NE(rgba, nullptr);
	EXPECT_EQ(w, 16);
	EXPECT_EQ(h, 8);

	pixmap_holder converted;
	ASSERT_EQ(img_load(&converted.img, "opaque.jpg"), 0);
	EXPECT_EQ(converted.img.fmt, IMG_FMT_RGB24);
	ASSERT_EQ(img_convert(&converted.img, IMG_FMT_RGBA32), 0);
	EXPECT_EQ(memcmp(rgba, converted.img.pixels, w * h * 4), 0);
	for(int i = 0; i < w * h; i++)
		ASSERT_EQ(rgba[i * 4 + 3], 255) << i;
	img_free_pixels(rgba);

	// other requested formats go through the conversion
	float *grey = (float *)img_load_pixels("opaque.jpg", &w, &h, IMG_FMT_GREYF);
	ASSERT_NE(grey, nullptr);
	ASSERT_EQ(img_convert(&converted.img, IMG_FMT_GREYF), 0);
	EXPECT_EQ(memcmp(grey, converted.img.pixels, w * h * 4), 0);
	img_free_pixels(grey);
}

// a broken file gives -1 after libjpeg's message, and the process goes on
TEST(Jpeg, CorruptFilesFailWithoutEndingTheProcess)
{
	pixmap_holder src(32, 32, IMG_FMT_RGB24, gradient(32, 32).data());
	std::string good = write_memory(&src.img, "mem.jpg");
	ASSERT_FALSE(good.empty());

	std::string bad_marker = good;
	bad_marker[good.find("\xff\xdb") + 1] = '\x01'; // quantisation table marker -> invalid marker
	std::string zero_size = good;
	size_t sof = zero_size.find("\xff\xc0");
	ASSERT_NE(sof, std::string::npos);
	zero_size[sof + 5] = zero_size[sof + 6] = zero_size[sof + 7] = zero_size[sof + 8] = 0;

	std::string cases[] = {
	    good.substr(0, 12), // cut inside the first marker segment
	    good.substr(0, 20), // cut inside the header
	    good.substr(0, 4) + std::string(200, '\x55'),
	    bad_marker,
	    zero_size, // 0 x 0 image
	};
	for(auto &file : cases) {
		pixmap_holder p;
		std::string messages;
		EXPECT_EQ(read_memory_capture(file, &p.img, &messages), -1);
		EXPECT_NE(messages, "") << "libjpeg's message is expected";
	}

	// 60000 x 60000 RGB does not fit the pixmap's int sizes: refused before allocating
	std::string huge = good;
	huge[sof + 5] = huge[sof + 7] = '\xea';
	huge[sof + 6] = huge[sof + 8] = '\x60';
	pixmap_holder p;
	std::string messages;
	EXPECT_EQ(read_memory_capture(huge, &p.img, &messages), -1);
	EXPECT_EQ(p.img.pixels, nullptr);
}

// A file cut in its image data would decode grey from the cut on: it fails with libjpeg's
// warning as the reason. The whole file loads without a word.
TEST(Jpeg, FileCutInTheImageDataFails)
{
	pixmap_holder src(64, 64, IMG_FMT_RGB24, gradient(64, 64).data());
	std::string good = write_memory(&src.img, "mem.jpg");
	struct {
		std::string file;
		int result;
		const char *messages;
	} cases[] = {
	    {good.substr(0, good.size() * 2 / 3), -1, "Premature end of JPEG file\n"},
	    {good, 0, ""},
	};
	for(auto &c : cases) {
		pixmap_holder p;
		std::string messages;
		EXPECT_EQ(read_memory_capture(c.file, &p.img, &messages), c.result) << c.file.size();
		EXPECT_EQ(messages, c.messages);
		if(c.result == -1) {
			EXPECT_STREQ(img_failure_reason(), "Premature end of JPEG file");
		}
	}
}

TEST(Jpeg, ShortWriteFails)
{
	pixmap_holder src(64, 64, IMG_FMT_RGB24, gradient(64, 64).data());
	ASSERT_EQ(img_set_name(&src.img, "mem.jpg"), 0);
	for(size_t limit : {0, 100, 600}) {
		memory_stream s;
		s.write_limit = limit;
		img_io io = memory_io(&s);
		testing::internal::CaptureStderr();
		EXPECT_EQ(img_write(&src.img, &io), -1) << limit;
		testing::internal::GetCapturedStderr();
	}
}
