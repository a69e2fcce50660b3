// An image painted orange, without OpenGL: full red, no blue.
#include "image.h"

extern "C" int use_imaging()
{
	Image img;
	if(!img.create(4, 4, nullptr)) return 1;
	clear_image(&img, 1.0f, 0.5f, 0.0f, 1.0f);
	return img.pixels[0] == 255 && img.pixels[2] == 0 ? 0 : 1;
}
