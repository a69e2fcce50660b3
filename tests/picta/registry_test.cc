// Format detection by content and writer choice by suffix.
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>
#include "file_util.h"
#include "memory_io.h"
#include "pixmap_holder.h"

// Checks how a format module is picked: by the first bytes of the data when reading, by the suffix
// of the name when saving. The module list is tested first, then each of the two lookups alone,
// then loading and saving through them. Streams in memory show the position and the bytes written,
// while real files in the working directory show what a save creates or overwrites.
TEST(Registry, SearchOrderIsRgbePpmPngJpeg)
{
	const char *suffixes[] = {".rgbe", ".ppm", ".png", ".jpg"};
	for(int i = 0; i < 4; i++) {
		ASSERT_NE(img_get_module(i), nullptr) << i;
		EXPECT_STREQ(img_get_module(i)->suffix, suffixes[i]);
	}
	EXPECT_EQ(img_get_module(4), nullptr);
}

TEST(Registry, GuessBySuffix)
{
	// The match is case-sensitive and takes the text from the last dot of the last path component:
	// c.tar.ppm gives .ppm, while the dot in dir.png/noext does not count.
	struct {
		const char *name;
		const char *suffix; // null: no module
	} cases[] = {
	    {"a.png", ".png"},   {"dir.x/b.jpg", ".jpg"}, {"c.tar.ppm", ".ppm"},
	    {"d.rgbe", ".rgbe"}, {"e.jpeg", nullptr},     {"f.PNG", nullptr},
	    {"g.JPG", nullptr},  {"h.pn", nullptr}, // a prefix of a listed suffix is not a match
	    {"i.", nullptr},     {"noext", nullptr},      {"dir.png/noext", nullptr},
	};
	for(auto &c : cases) {
		ftype_module *mod = img_guess_format(c.name);
		if(c.suffix) {
			ASSERT_NE(mod, nullptr) << c.name;
			EXPECT_STREQ(mod->suffix, c.suffix) << c.name;
		} else {
			EXPECT_EQ(mod, nullptr) << c.name;
		}
	}
}

TEST(Registry, DetectionByContentRestoresThePosition)
{
	struct {
		std::string head;
		const char *suffix;
	} cases[] = {
	    {"P6\n1 1\n255\nabc", ".ppm"},
	    {"P3\n1 1\n255\n1 2 3\n", ".ppm"},
	    {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\nabcd", ".rgbe"},
	    {"\x89PNG\r\n\x1a\n", ".png"},
	    {"\xff\xd8\xff\xe0xxxxxx", ".jpg"},
	    {"\xff\xd8\xff\xe1xxxxxx", ".jpg"},
	    {"xxxxxxJFIF", ".jpg"},
	};
	for(auto &c : cases) {
		memory_stream s;
		// Four bytes ahead of the picture catch a check that seeks to the start of the stream
		// instead of to where it began. JFIF in the last case is thus at 6 from the start
		// position, 10 in the stream.
		s.data = "junk" + c.head;
		s.pos = 4;
		img_io io = memory_io(&s);
		ftype_module *mod = img_find_format_module(&io);
		ASSERT_NE(mod, nullptr) << c.head;
		EXPECT_STREQ(mod->suffix, c.suffix) << c.head;
		EXPECT_EQ(s.pos, 4u) << c.head;
	}

	// Inputs too short to decide must not match: the last is the PNG signature with 7 of its 8
	// bytes.
	for(std::string junk : {"", "P", "\xff\xd8\xff", "hello world\n", "\x89PNG\r\n\x1a"}) {
		memory_stream s;
		s.data = junk;
		img_io io = memory_io(&s);
		EXPECT_EQ(img_find_format_module(&io), nullptr) << junk;
		pixmap_holder p;
		EXPECT_EQ(img_read(&p.img, &io), -1) << junk;
	}
}

TEST(Registry, SuffixPlaysNoPartInReading)
{
	write_file("looks_like.png", "P6\n2 1\n255\nabcdef");
	pixmap_holder p;
	ASSERT_EQ(img_load(&p.img, "looks_like.png"), 0);
	EXPECT_EQ(p.img.fmt, IMG_FMT_RGB24);
	EXPECT_EQ(p.img.width, 2);
	// Loading does not leave the file's name in the pixmap.
	EXPECT_EQ(p.img.name, nullptr);
	EXPECT_EQ(memcmp(p.img.pixels, "abcdef", 6), 0);

	EXPECT_EQ(img_load(&p.img, "does_not_exist.png"), -1);
}

TEST(Registry, SaveChoosesTheWriterBySuffix)
{
	unsigned char pix[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
	ASSERT_EQ(img_save_pixels("by_suffix.png", pix, 2, 2, IMG_FMT_RGB24), 0);
	// Byte 0 of a PNG signature is 0x89, so the letters start at 1.
	EXPECT_EQ(read_file("by_suffix.png").substr(1, 3), "PNG");
	ASSERT_EQ(img_save_pixels("by_suffix.jpg", pix, 2, 2, IMG_FMT_RGB24), 0);
	EXPECT_EQ(read_file("by_suffix.jpg").substr(0, 2), "\xff\xd8");
}

// a name that selects no working writer fails and leaves files as they were
TEST(Registry, SaveWithoutAWriterLeavesFilesAlone)
{
	pixmap_holder p(2, 2, IMG_FMT_RGB24);
	// .ppm and .rgbe belong to listed modules, yet saving must fail; the other three names match
	// no module.
	for(const char *name : {"keep.ppm", "keep.jpeg", "keep.PNG", "keep_no_dot", "keep.rgbe"}) {
		write_file(name, "precious");
		EXPECT_EQ(img_save(&p.img, name), -1) << name;
		EXPECT_EQ(read_file(name), "precious") << name;
		// With the file gone, the second save shows that a failure does not create one either.
		unlink(name);
		EXPECT_EQ(img_save(&p.img, name), -1) << name;
		EXPECT_NE(access(name, F_OK), 0) << name << " was created";
	}

	// without a name the head of the list, which cannot write, is chosen
	pixmap_holder unnamed(1, 1, IMG_FMT_RGB24);
	// The stream must stay empty, so the failure has to come before any output.
	memory_stream s;
	img_io io = memory_io(&s);
	EXPECT_EQ(img_write(&unnamed.img, &io), -1);
	EXPECT_TRUE(s.data.empty());
}
