// Draws the jack-o'-lantern glow mask, blurs it with the engine's convolution
// and writes it as an 8-bit grey PNG.
// Usage: gen_mask [output.png] (default data/pumpkin_mask_blured.png, from the source root).
#include "mask/jack_face.h"
#include "mask/polygon_fill.h"

#include "image.h"
#include "picta2.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::vector<float> gaussian(float sigma)
{
	int radius = static_cast<int>(std::ceil(3.0f * sigma));
	std::vector<float> kern(2 * radius + 1);
	for(int i = -radius; i <= radius; i++)
		kern[i + radius] = std::exp(-0.5f * i * i / (sigma * sigma));
	return kern;
}

// Separable blur; a scale of 0 keeps the brightness, another value scales each pass.
void blur(Image *img, float sigma, float scale)
{
	std::vector<float> kern = gaussian(sigma);
	float sum = 0.0f;
	for(float k : kern)
		sum += k;
	float pass_scale = scale > 0.0f ? std::sqrt(scale) / sum : 0.0f;
	convolve_horiz_image(img, kern.data(), static_cast<int>(kern.size()), pass_scale);
	convolve_vert_image(img, kern.data(), static_cast<int>(kern.size()), pass_scale);
	img->invalidate_texture();
}

bool save_grey_png(const Image &img, const char *fname)
{
	img_pixmap pixmap;
	img_init(&pixmap);
	bool ok = img_set_pixels(&pixmap, img.width, img.height, IMG_FMT_RGBA32, img.pixels) == 0 &&
	          img_convert(&pixmap, IMG_FMT_GREY8) == 0 && img_save(&pixmap, fname) == 0;
	img_destroy(&pixmap);
	return ok;
}

} // namespace

int main(int argc, char **argv)
{
	const char *out_name = argc > 1 ? argv[1] : "data/pumpkin_mask_blured.png";
	const int width = 512, height = 256;

	Image face;
	if(!face.create(width, height, nullptr)) return 1;
	clear_image(&face, 0, 0, 0, 1);
	for(const Polygon &p : jack_face(width, height))
		fill_polygon(&face, p);

	// a soft core around each opening plus a wide, faint halo
	Image halo(face);
	blur(&face, 2.0f, 0.0f);
	blur(&halo, 9.0f, 0.35f);
	combine_image(&face, &face, &halo, IMG_OP_ADD, 0.0f);

	if(!save_grey_png(face, out_name)) {
		fprintf(stderr, "gen_mask: failed to write %s\n", out_name);
		return 1;
	}
	printf("wrote %s: %d x %d\n", out_name, width, height);
	return 0;
}
