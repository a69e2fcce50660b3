// picta: write a 2 x 1 PNG, read it back and look at a pixel as floats.
#include <cstdio>
#include "picta2.h"

int main()
{
	img_pixmap img;
	img_init(&img);
	if(img_set_pixels(&img, 2, 1, IMG_FMT_RGB24, nullptr) == -1) return 1;
	img_setpixel4i(&img, 1, 0, 255, 51, 0, 255);
	if(img_save(&img, "picta_example.png") == -1 || img_load(&img, "picta_example.png") == -1) {
		fprintf(stderr, "picta_example.png: %s\n", img_failure_reason());
		return 1;
	}
	img_to_float(&img);
	float r, g, b, a;
	img_getpixel4f(&img, 1, 0, &r, &g, &b, &a);
	printf("%d x %d, pixel (1, 0): %.1f %.1f %.1f\n", img.width, img.height, r, g, b);
	img_destroy(&img);
	return r == 1 && g == 0.2f ? 0 : 1;
}
