// Night grass: soil and tint from the project's tiling noise, blades from its
// random generator, everything wrapped at the edges so the tile has no seams.
#include "grass_painter.h"

#include "pnoise.h"
#include "rng.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
	float r, g, b;
};

class Canvas {
  public:
	Canvas(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h) {}

	Rgb &at(int x, int y)
	{
		x = ((x % width) + width) % width;
		y = ((y % height) + height) % height;
		return px[static_cast<size_t>(y) * width + x];
	}

	// A soft round dab; pixels past an edge land on the opposite one.
	void dab(float cx, float cy, float radius, const Rgb &c, float opacity)
	{
		int x0 = static_cast<int>(std::floor(cx - radius - 1)),
		    x1 = static_cast<int>(std::ceil(cx + radius + 1));
		int y0 = static_cast<int>(std::floor(cy - radius - 1)),
		    y1 = static_cast<int>(std::ceil(cy + radius + 1));
		for(int y = y0; y <= y1; y++) {
			for(int x = x0; x <= x1; x++) {
				float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
				float cover = std::clamp(radius + 0.5f - d, 0.0f, 1.0f) * opacity;
				if(cover <= 0.0f) continue;
				Rgb &p = at(x, y);
				p.r += (c.r - p.r) * cover;
				p.g += (c.g - p.g) * cover;
				p.b += (c.b - p.b) * cover;
			}
		}
	}

	int width, height;
	std::vector<Rgb> px;
};

// Noise over the tile: x runs over two periods, y over one, so features stay round.
constexpr int noise_period = 8;

float tile_noise(int x, int y, const Canvas &c, int octaves)
{
	float u = 2.0f * noise_period * x / c.width;
	float v = 1.0f * noise_period * y / c.height;
	return pfbm2(u, v, octaves, noise_period);
}

// Brightness drift that spans the whole tile once, to hide the half-tile repeat.
float broad_noise(int x, int y, const Canvas &c)
{
	float u = 4.0f * x / c.width;
	float v = 4.0f * y / c.height;
	return pfbm2(u, v, 2, 4);
}

void paint_soil(Canvas &c)
{
	for(int y = 0; y < c.height; y++) {
		for(int x = 0; x < c.width; x++) {
			float n = tile_noise(x, y, c, 4);
			float shade = 0.75f + 0.5f * n + 0.25f * broad_noise(x, y, c);
			c.at(x, y) = {0.07f * shade, 0.085f * shade, 0.04f * shade};
		}
	}
}

float frand(RandGen &rng)
{
	return rng.generate_float();
}

// One blade: a tapering stroke along a gentle arc. Most lean one way, as grass
// does, a few lie anywhere, and some are dry.
void blade(Canvas &c, RandGen &rng, float light)
{
	float x = frand(rng) * c.width, y = frand(rng) * c.height;
	bool leaning = frand(rng) < 0.7f;
	float heading = leaning ? -1.5708f + (frand(rng) - 0.5f) * 2.0f : frand(rng) * 6.2831853f;
	float bend = (frand(rng) - 0.5f) * 0.03f;
	float length = c.height * (0.03f + 0.09f * frand(rng));
	float base_width = 1.2f + 1.8f * frand(rng);

	float hue = frand(rng);
	float green = frand(rng);
	bool dry = frand(rng) < 0.08f;
	float tint = 0.6f + 0.4f * (tile_noise(static_cast<int>(x), static_cast<int>(y), c, 2) + 0.5f);
	float k = light * tint;
	Rgb col = dry ? Rgb{0.26f * k, 0.24f * k, 0.1f * k}
	              : Rgb{(0.05f + 0.12f * hue) * k, (0.2f + 0.2f * green) * k,
	                    (0.06f + 0.08f * (1.0f - hue)) * k};

	for(float s = 0.0f; s < length; s += 0.5f) {
		float along = s / length;
		float radius = 0.5f * base_width * (1.0f - along) + 0.15f;
		// the tip catches a little more light
		float lift = 0.75f + 0.5f * along;
		c.dab(x, y, radius, {col.r * lift, col.g * lift, col.b * lift}, 0.85f);
		heading += bend;
		x += std::cos(heading) * 0.5f;
		y += std::sin(heading) * 0.5f;
	}
}

} // namespace

std::vector<unsigned char> paint_grass(int width, int height, uint32_t seed)
{
	Canvas canvas(width, height);
	paint_soil(canvas);

	RandGen rng;
	rng.seed(seed);
	// deeper layers first and darker, the top layer brightest
	const int layers = 4;
	const int blades_per_layer = width * height / 90;
	for(int layer = 0; layer < layers; layer++) {
		float light = 0.4f + 0.8f * layer / (layers - 1);
		for(int i = 0; i < blades_per_layer; i++)
			blade(canvas, rng, light);
	}

	std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
	for(size_t i = 0; i < canvas.px.size(); i++) {
		const Rgb &p = canvas.px[i];
		rgb[i * 3 + 0] = static_cast<unsigned char>(std::clamp(p.r, 0.0f, 1.0f) * 255.0f + 0.5f);
		rgb[i * 3 + 1] = static_cast<unsigned char>(std::clamp(p.g, 0.0f, 1.0f) * 255.0f + 0.5f);
		rgb[i * 3 + 2] = static_cast<unsigned char>(std::clamp(p.b, 0.0f, 1.0f) * 255.0f + 0.5f);
	}
	return rgb;
}
