// A pixmap released at the end of the scope, for the image tests.
#ifndef TESTS_PICTA_PIXMAP_HOLDER_H_
#define TESTS_PICTA_PIXMAP_HOLDER_H_

#include <gtest/gtest.h>
#include "memory_io.h"
#include "picta2.h"

struct pixmap_holder {
	img_pixmap img;
	pixmap_holder() { img_init(&img); }
	pixmap_holder(int w, int h, img_fmt fmt, const void *pix = nullptr)
	{
		img_init(&img);
		if(img_set_pixels(&img, w, h, fmt, (void *)pix) == -1) ADD_FAILURE() << "set_pixels";
	}
	~pixmap_holder() { img_destroy(&img); }
	pixmap_holder(const pixmap_holder &) = delete;
	pixmap_holder &operator=(const pixmap_holder &) = delete;
	unsigned char *bytes() { return (unsigned char *)img.pixels; }
};

// read_memory with what the readers print to the standard error stream
inline int read_memory_capture(const std::string &file, img_pixmap *img, std::string *messages)
{
	testing::internal::CaptureStderr();
	int res = read_memory(file, img);
	*messages = testing::internal::GetCapturedStderr();
	return res;
}

#endif
