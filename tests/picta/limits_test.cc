// What a small file may cost: every reader refuses more pixels than the documented limit, and
// PNG chunks that claim huge lengths are skipped without allocating them.
#include <gtest/gtest.h>
#include <png.h>
#include "memory_cost.h"
#include "memory_io.h"
#include "pixmap_holder.h"
#include "png_fixture.h"

namespace {

// far more than the few kB the readers need for these files, far less than what they claim
const long long small_cost_kb = 64 * 1024;

long long read_cost_kb(const std::string &file)
{
	return peak_growth_kb([&file] {
		pixmap_holder p;
		std::string messages;
		read_memory_capture(file, &p.img, &messages);
	});
}

std::string tiny_png()
{
	return make_png(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
}

// an 8 x 8 JPEG whose frame header claims width x height
std::string jpeg_claiming(int width, int height)
{
	pixmap_holder src(8, 8, IMG_FMT_RGB24);
	std::string file = write_memory(&src.img, "mem.jpg");
	size_t sof = file.find("\xff\xc0");
	if(sof == std::string::npos) return std::string();
	const char size[4] = {(char)(height >> 8), (char)height, (char)(width >> 8), (char)width};
	return file.replace(sof + 5, 4, size, 4);
}

} // namespace

TEST(Limits, EveryReaderRefusesMorePixelsThanTheLimit)
{
	struct {
		const char *message;
		std::string file;
	} cases[] = {
	    {"picta: PNG file declares 20000 x 20000 pixels", png_with_size(tiny_png(), 20000, 20000)},
	    {"picta: JPEG file declares 20000 x 20000 pixels", jpeg_claiming(20000, 20000)},
	    {"picta: PPM file declares 20000 x 20000 pixels", "P6\n20000 20000\n255\nabcdef"},
	    {"picta: PPM file declares 16385 x 16384 pixels", "P6\n16385 16384\n255\nabcdef"},
	    {"picta: RGBE file declares 20000 x 20000 pixels",
	     "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 20000 +X 20000\n" + std::string(64, '\x80')},
	};
	for(auto &c : cases) {
		SCOPED_TRACE(c.message);
		pixmap_holder p;
		std::string messages;
		EXPECT_EQ(read_memory_capture(c.file, &p.img, &messages), -1);
		EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
		EXPECT_EQ(p.img.pixels, nullptr);
		EXPECT_LT(read_cost_kb(c.file), small_cost_kb);
	}

	// the limit is on the pixel count: a long, thin texture still loads
	std::string thin =
	    make_png(16400, 8, PNG_COLOR_TYPE_GRAY, 8, std::vector<unsigned char>(16400 * 8));
	pixmap_holder p;
	ASSERT_EQ(read_memory(thin, &p.img), 0);
	EXPECT_EQ(p.img.width, 16400);
}

// Exactly the limit is allowed: these files declare 16384 x 16384 pixels and are then cut
// short, so they fail in their data, never at the size check; one pixel more is refused.
TEST(Limits, ExactlyTheLimitIsAccepted)
{
	std::string grey = make_png(1, 1, PNG_COLOR_TYPE_GRAY, 8, {5});
	struct {
		const char *what;
		std::string file;
		bool refused;
	} cases[] = {
	    {"PNG at the limit", png_with_size(grey, 16384, 16384), false},
	    {"PPM at the limit", "P6\n16384 16384\n255\nabc", false},
	    {"PNG one row over", png_with_size(grey, 16384, 16385), true},
	    {"PPM one column over", "P6\n16385 16384\n255\nabc", true},
	};
	for(auto &c : cases) {
		SCOPED_TRACE(c.what);
		pixmap_holder p;
		std::string messages;
		EXPECT_EQ(read_memory_capture(c.file, &p.img, &messages), -1);
		EXPECT_EQ(messages.find("declares") != std::string::npos, c.refused) << messages;
		EXPECT_EQ(img_failure_reason() == std::string("more pixels than allowed"), c.refused)
		    << img_failure_reason();
	}
}

TEST(Limits, PngChunksClaimingGigabytesAreNotAllocated)
{
	const uint32_t claimed = 1800000000u;
	for(const char *type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "prVt"}) {
		SCOPED_TRACE(type);
		std::string file = png_with_chunk(tiny_png(), type, "Comment", claimed);
		EXPECT_LT(file.size(), 100u);
		pixmap_holder p;
		std::string messages;
		EXPECT_EQ(read_memory_capture(file, &p.img, &messages), -1);
		EXPECT_LT(read_cost_kb(file), small_cost_kb);

		// the same chunk at its true length is passed over and the image reads as before
		std::string whole = png_with_chunk(tiny_png(), type, std::string("Comment\0\0x", 10), 10);
		pixmap_holder q;
		ASSERT_EQ(read_memory_capture(whole, &q.img, &messages), 0);
		EXPECT_EQ(memcmp(q.img.pixels, "\1\2\3", 3), 0);
	}
}
