// Single-pixel access in raw bytes, integer or float terms, for any format.
#include <cstring>
#include "picta2.h"
#include "to_byte.h"

// Reads and writes one pixel of a pixmap in whatever format it is stored, as raw bytes, as
// integers on a 0 to 255 scale or as floats on a 0 to 1 scale. The one-value calls forward to the
// four-value ones, which scale by 255 when the stored type differs from the caller's. The address
// comes from the row-major index times the pixel size, and the channel count limits what is
// touched there.
static unsigned char *pixel_at(img_pixmap *img, int x, int y)
{
	// The cast makes the index arithmetic size_t, so a large image does not overflow int. With
	// width 100 and 3-byte pixels, x 2, y 1 lies at byte 306.
	return (unsigned char *)img->pixels + ((size_t)y * img->width + x) * img->pixelsz;
}

static int num_channels(img_fmt fmt)
{
	switch(fmt) {
	case IMG_FMT_GREY8:
	case IMG_FMT_GREYF:
		return 1;
	case IMG_FMT_RGB24:
	case IMG_FMT_RGBF:
		return 3;
	case IMG_FMT_RGBA32:
	case IMG_FMT_RGBAF:
		return 4;
	default:
		return 0;
	}
}

void img_setpixel(img_pixmap *img, int x, int y, void *pixel)
{
	memcpy(pixel_at(img, x, y), pixel, img->pixelsz);
}

void img_getpixel(img_pixmap *img, int x, int y, void *pixel)
{
	memcpy(pixel, pixel_at(img, x, y), img->pixelsz);
}

void img_setpixel1i(img_pixmap *img, int x, int y, int pix)
{
	// Alpha gets the value too, so 0 on RGBA32 stores a fully transparent black.
	img_setpixel4i(img, x, y, pix, pix, pix, pix);
}

void img_setpixel1f(img_pixmap *img, int x, int y, float pix)
{
	img_setpixel4f(img, x, y, pix, pix, pix, pix);
}

// integer formats keep the low 8 bits of each value, unclamped
void img_setpixel4i(img_pixmap *img, int x, int y, int r, int g, int b, int a)
{
	if(img_is_float(img)) {
		img_setpixel4f(img, x, y, r / 255.0, g / 255.0, b / 255.0, a / 255.0);
		return;
	}
	int value[4] = {r, g, b, a};
	unsigned char *dest = pixel_at(img, x, y);
	// A grey pixel stores r alone; g, b and a are dropped.
	for(int i = 0; i < num_channels(img->fmt); i++) {
		dest[i] = (unsigned char)value[i];
	}
}

void img_setpixel4f(img_pixmap *img, int x, int y, float r, float g, float b, float a)
{
	if(!img_is_float(img)) {
		img_setpixel4i(img, x, y, truncate_to_int(r * 255.0), truncate_to_int(g * 255.0),
		               truncate_to_int(b * 255.0), truncate_to_int(a * 255.0));
		return;
	}
	float value[4] = {r, g, b, a};
	memcpy(pixel_at(img, x, y), value, num_channels(img->fmt) * sizeof(float));
}

void img_getpixel1i(img_pixmap *img, int x, int y, int *pix)
{
	int unused[3];
	// The four-value getter writes through every pointer, so the unwanted channels need somewhere
	// to go.
	img_getpixel4i(img, x, y, pix, unused, unused + 1, unused + 2);
}

void img_getpixel1f(img_pixmap *img, int x, int y, float *pix)
{
	float unused[3];
	img_getpixel4f(img, x, y, pix, unused, unused + 1, unused + 2);
}

// channels the format lacks read as 0
void img_getpixel4i(img_pixmap *img, int x, int y, int *r, int *g, int *b, int *a)
{
	// Grey 128 therefore reads as 128, 0, 0, 0: it is not spread over g and b, and alpha is not
	// opaque.
	int value[4] = {0, 0, 0, 0};
	int count = num_channels(img->fmt);
	const unsigned char *src = pixel_at(img, x, y);
	if(img_is_float(img)) {
		const float *in = (const float *)src;
		for(int i = 0; i < count; i++)
			value[i] = truncate_to_int(in[i] * 255.0);
	} else {
		for(int i = 0; i < count; i++)
			value[i] = src[i];
	}
	*r = value[0];
	*g = value[1];
	*b = value[2];
	*a = value[3];
}

void img_getpixel4f(img_pixmap *img, int x, int y, float *r, float *g, float *b, float *a)
{
	float value[4] = {0, 0, 0, 0};
	int count = num_channels(img->fmt);
	const unsigned char *src = pixel_at(img, x, y);
	if(img_is_float(img)) {
		memcpy(value, src, count * sizeof(float));
	} else {
		for(int i = 0; i < count; i++)
			value[i] = src[i] / 255.0;
	}
	*r = value[0];
	*g = value[1];
	*b = value[2];
	*a = value[3];
}
