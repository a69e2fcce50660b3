// Test images whose bytes tell their positions apart.
#ifndef TESTS_IMAGING_PATTERN_IMAGE_H_
#define TESTS_IMAGING_PATTERN_IMAGE_H_

#include "image.h"

// A w x h image whose every byte is distinct-ish: byte i is i * 7 mod 251.
inline Image pattern_image(int w, int h)
{
	Image img;
	img.create(w, h, nullptr);
	for(int i = 0; i < w * h * 4; i++)
		img.pixels[i] = (unsigned char)(i * 7 % 251);
	return img;
}

#endif
