// engine: paint an image without OpenGL and save it; meshes, programs and textures
// need a current OpenGL context.
#include <cstdio>
#include "image.h"

int main()
{
	Image glow, mask;
	if(!glow.create(64, 64, nullptr) || !mask.create(64, 64, nullptr)) return 1;
	clear_image(&glow, 1.0f, 0.5f, 0.0f, 1.0f);
	clear_image(&mask, 0.5f, 0.5f, 0.5f, 1.0f);
	combine_image(&glow, &glow, &mask, IMG_OP_MUL, 1.0f);
	float box[] = {1, 1, 1, 1, 1};
	convolve_horiz_image(&glow, box, 5, 0); // a scale of 0 normalises the kernel
	printf("first pixel: %d %d %d\n", glow.pixels[0], glow.pixels[1], glow.pixels[2]);
	return glow.save("engine_example.png") ? 0 : 1;
}
