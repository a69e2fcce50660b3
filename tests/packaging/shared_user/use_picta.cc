// A pixel of 51 in a byte reads back as 51 / 255 = 0.2 in floats.
#include "picta2.h"

extern "C" int use_picta()
{
	img_pixmap img;
	img_init(&img);
	if(img_set_pixels(&img, 1, 1, IMG_FMT_RGB24, nullptr) == -1) return 1;
	img_setpixel4i(&img, 0, 0, 255, 51, 0, 255);
	img_to_float(&img);
	float r, g, b, a;
	img_getpixel4f(&img, 0, 0, &r, &g, &b, &a);
	img_destroy(&img);
	return r == 1 && g == 0.2f && b == 0 ? 0 : 1;
}
