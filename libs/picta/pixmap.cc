// Pixmap lifecycle: creation, naming, pixel buffer replacement and copying.
#include <climits>
#include <cstdlib>
#include <cstring>
#include "picta2.h"
#include "failure.h"
#include "pixel_size.h"

using namespace picta_detail;

void img_init(img_pixmap *img)
{
	img->pixels = nullptr;
	img->width = img->height = 0;
	img->fmt = IMG_FMT_RGBA32;
	img->pixelsz = pixel_size(IMG_FMT_RGBA32);
	img->name = nullptr;
}

void img_destroy(img_pixmap *img)
{
	free(img->pixels);
	img->pixels = nullptr;
	free(img->name);
	img->name = nullptr;
	// a marker that makes use after destruction stand out in a debugger
	img->width = img->height = 0xbadbeef;
}

img_pixmap *img_create(void)
{
	img_pixmap *img = (img_pixmap *)malloc(sizeof *img);
	if(img) img_init(img);
	return img;
}

void img_free(img_pixmap *img)
{
	if(!img) return;
	img_destroy(img);
	free(img);
}

int img_set_name(img_pixmap *img, const char *name)
{
	if(!name) {
		free(img->name);
		img->name = nullptr;
		return 0;
	}
	size_t len = strlen(name) + 1;
	char *copy = (char *)malloc(len);
	if(!copy) return -1;
	memcpy(copy, name, len);
	free(img->name);
	img->name = copy;
	return 0;
}

int img_set_pixels(img_pixmap *img, int w, int h, img_fmt fmt, void *pix)
{
	// sizes come from files: the byte count must be positive and fit the int-typed fields
	int pixelsz = pixel_size(fmt);
	if(w <= 0 || h <= 0 || pixelsz <= 0 || (long long)w * h > INT_MAX / pixelsz) {
		img_fail("no pixmap can be %d x %d pixels of format %d", w, h, (int)fmt);
		return -1;
	}
	size_t size = (size_t)w * h * pixelsz;

	void *buf = calloc(size, 1);
	if(!buf) {
		img_fail("out of memory");
		return -1;
	}
	if(pix) memcpy(buf, pix, size);

	free(img->pixels);
	img->pixels = buf;
	img->width = w;
	img->height = h;
	img->pixelsz = pixelsz;
	img->fmt = fmt;
	return 0;
}

int img_copy(img_pixmap *dest, img_pixmap *src)
{
	return img_set_pixels(dest, src->width, src->height, src->fmt, src->pixels);
}
