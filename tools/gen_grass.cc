// Paints the terrain's grass texture and writes it as JPEG.
// Usage: gen_grass [output.jpg] (default data/grass02.jpg, from the source root).
#include "grass/grass_painter.h"

#include "picta2.h"

#include <cstdio>

int main(int argc, char **argv)
{
	const char *out_name = argc > 1 ? argv[1] : "data/grass02.jpg";
	const int width = 1024, height = 512;

	std::vector<unsigned char> rgb = paint_grass(width, height, 2015);
	if(img_save_pixels(out_name, rgb.data(), width, height, IMG_FMT_RGB24) == -1) {
		fprintf(stderr, "gen_grass: failed to write %s\n", out_name);
		return 1;
	}
	printf("wrote %s: %d x %d\n", out_name, width, height);
	return 0;
}
