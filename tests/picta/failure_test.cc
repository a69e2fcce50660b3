// Why a load or save failed: each case's reason, nothing printed beyond the library's own
// lines, FIFOs refused without waiting on them, and one reason per thread.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <thread>
#include "file_util.h"
#include "pixmap_holder.h"
#include "png_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string dir = "failure_dir";

std::string fresh_dir()
{
	fs::remove_all(dir);
	fs::create_directory(dir);
	return dir + "/";
}

// a load that must fail; its stderr into *messages
std::string load_reason(const std::string &path, std::string *messages)
{
	pixmap_holder p;
	testing::internal::CaptureStderr();
	int res = img_load(&p.img, path.c_str());
	*messages = testing::internal::GetCapturedStderr();
	EXPECT_EQ(res, -1) << path;
	return img_failure_reason();
}

std::string small_png()
{
	return make_png(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<unsigned char>(48, 7));
}

// the last line printed, without its prefix; the decoders print warnings before the error
std::string last_line_after(const std::string &messages, const std::string &prefix)
{
	if(messages.empty() || messages.back() != '\n') return "(no whole line: " + messages + ")";
	size_t start = messages.rfind('\n', messages.size() - 2) + 1; // npos + 1 is 0
	std::string line = messages.substr(start, messages.size() - 1 - start);
	if(line.compare(0, prefix.size(), prefix) != 0)
		return "(not after " + prefix + ": " + line + ")";
	return line.substr(prefix.size());
}

} // namespace

// A FIFO without a writer would make a blocking open wait for ever: the alarm turns that
// into a failed test instead of a hung suite.
TEST(Failure, LoadReasons)
{
	std::string d = fresh_dir();
	fs::create_directory(d + "folder.png");
	ASSERT_EQ(mkfifo((d + "pipe.png").c_str(), 0600), 0);
	write_file(d + "empty.png", "");
	write_file(d + "text.png", "not a picture at all\n");
	write_file(d + "huge.ppm", "P6\n20000 20000\n255\nabc");
	struct {
		const char *file, *reason;
	} cases[] = {
	    {"missing.png", "no such file"},     {"folder.png", "not a regular file"},
	    {"pipe.png", "not a regular file"},  {"empty.png", "unrecognised format"},
	    {"text.png", "unrecognised format"}, {"huge.ppm", "more pixels than allowed"},
	};
	alarm(10);
	for(auto &c : cases) {
		SCOPED_TRACE(c.file);
		std::string messages;
		EXPECT_EQ(load_reason(d + c.file, &messages), c.reason);
		if(std::string(c.file) != "huge.ppm") {
			EXPECT_EQ(messages, "");
		}
		int w, h;
		EXPECT_EQ(img_load_pixels((d + c.file).c_str(), &w, &h, IMG_FMT_RGBA32), nullptr);
		EXPECT_EQ(img_failure_reason(), std::string(c.reason)) << "through img_load_pixels";
	}
	alarm(0);
}

// the decoders' own words: the reason is the text libpng and libjpeg print
TEST(Failure, DecoderReasonsAreTheirOwnText)
{
	std::string d = fresh_dir();
	std::string png = small_png();
	std::string bad_crc = png;
	bad_crc[29] ^= 0x55; // the IHDR checksum
	pixmap_holder src(16, 16, IMG_FMT_RGB24);
	for(int i = 0; i < 16 * 16 * 3; i++)
		src.bytes()[i] = (unsigned char)(i * 97 % 251); // enough detail for a long scan
	std::string jpeg = write_memory(&src.img, "mem.jpg");
	ASSERT_GT(jpeg.size(), 200u);
	std::string bad_jpeg = jpeg.substr(0, 20) + std::string(200, '\x11');
	// the pixels' data starts after the start-of-scan marker's header of 14 bytes
	size_t scan = jpeg.find("\xff\xda") + 14;
	ASSERT_LT(scan + 40, jpeg.size());
	std::string stray_marker = jpeg;
	stray_marker.replace(scan + 10, 2, "\xff\xd0"); // a restart marker in a file without them
	struct {
		const char *what;
		std::string file, prefix, contains;
	} cases[] = {
	    {"truncated PNG", png.substr(0, png.size() / 2), "libpng error: ", ""},
	    {"PNG with a broken checksum", bad_crc, "libpng error: ", "CRC"},
	    {"JPEG with garbage after its header", bad_jpeg, "", ""},
	    // libjpeg only warns of these, and decodes grey or garbled rows
	    {"JPEG cut in its pixels", jpeg.substr(0, scan + 20), "", "Premature end of JPEG file"},
	    {"JPEG with corrupt pixel data", stray_marker, "", "Corrupt JPEG data"},
	};
	for(auto &c : cases) {
		SCOPED_TRACE(c.what);
		write_file(d + "file", c.file);
		std::string messages;
		std::string reason = load_reason(d + "file", &messages);
		EXPECT_FALSE(reason.empty());
		EXPECT_EQ(reason, last_line_after(messages, c.prefix)) << messages;
		EXPECT_NE(reason.find(c.contains), std::string::npos) << reason;
	}
}

// A warning about a header detail leaves the pixels whole: the JPEG loads, and libjpeg's
// warning is printed as it is.
TEST(Failure, JpegWarningsThatKeepThePictureLoad)
{
	std::string d = fresh_dir();
	pixmap_holder src(8, 8, IMG_FMT_RGB24);
	std::string jpeg = write_memory(&src.img, "mem.jpg");
	ASSERT_EQ(jpeg.compare(6, 5, std::string("JFIF\0", 5)), 0);
	jpeg[11] = 2; // JFIF version 2.01, which libjpeg does not know
	write_file(d + "future.jpg", jpeg);
	pixmap_holder p;
	testing::internal::CaptureStderr();
	EXPECT_EQ(img_load(&p.img, (d + "future.jpg").c_str()), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "Warning: unknown JFIF revision number 2.01\n");
	EXPECT_EQ(p.img.width, 8);
}

// the suffix picks the writer; names none can write fail silently, with the suffix as reason
TEST(Failure, SaveReasons)
{
	std::string d = fresh_dir();
	unsigned char pix[12] = {1, 2, 3};
	struct {
		const char *name, *reason;
	} cases[] = {
	    {"x.bmp", "no writer for the suffix .bmp"},
	    {"x.jpeg", "no writer for the suffix .jpeg"},
	    {"x.PNG", "no writer for the suffix .PNG"},
	    {"x.ppm", "no writer for the suffix .ppm"},
	    {"x.rgbe", "no writer for the suffix .rgbe"},
	    {"no_suffix", "no writer for a name without a suffix"},
	    {"missing/x.png", "No such file or directory"},
	};
	for(auto &c : cases) {
		SCOPED_TRACE(c.name);
		testing::internal::CaptureStderr();
		EXPECT_EQ(img_save_pixels((d + c.name).c_str(), pix, 2, 2, IMG_FMT_RGB24), -1);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_EQ(img_failure_reason(), std::string(c.reason));
		EXPECT_FALSE(fs::exists(d + c.name));
	}
	EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 0);
}

// each thread reads the reason of its own last failure; successes leave it as it was
TEST(Failure, ReasonsBelongToTheirThread)
{
	std::string d = fresh_dir();
	write_file(d + "text.png", "not a picture");
	write_file(d + "good.png", small_png());
	pixmap_holder p;
	ASSERT_EQ(img_load(&p.img, (d + "missing.png").c_str()), -1);
	ASSERT_STREQ(img_failure_reason(), "no such file");

	std::string fresh, own, after_success;
	std::thread other([&] {
		fresh = img_failure_reason();
		pixmap_holder q;
		img_load(&q.img, (d + "text.png").c_str());
		own = img_failure_reason();
		img_load(&q.img, (d + "good.png").c_str());
		after_success = img_failure_reason();
	});
	other.join();
	EXPECT_EQ(fresh, "");
	EXPECT_EQ(own, "unrecognised format");
	EXPECT_EQ(after_success, "unrecognised format");
	EXPECT_STREQ(img_failure_reason(), "no such file");
}
