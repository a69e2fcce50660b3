// Supersampled even-odd polygon fill over the polygon's bounding box.
#include "polygon_fill.h"

#include "image.h"

#include <algorithm>
#include <cmath>

namespace {

// Brightens an image wherever a polygon covers it. fill_polygon clips the polygon's bounds to the
// image and counts how many subsamples of each pixel pass inside, which flips its answer at each
// edge crossed towards larger x. Keeping the brighter value lets several shapes share one image in
// any order.
bool inside(const Polygon &poly, float x, float y)
{
	bool in = false;
	for(size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
		const Point2 &a = poly[i], &b = poly[j];
		// The first test passes only if the edge's ends lie on different sides of y, so the
		// division never sees a horizontal edge.
		if((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
	}
	return in;
}

} // namespace

void fill_polygon(Image *img, const Polygon &poly)
{
	if(poly.size() < 3) return;
	float xmin = poly[0].x, xmax = xmin, ymin = poly[0].y, ymax = ymin;
	for(const Point2 &p : poly) {
		xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
		ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
	}
	int x0 = std::max(0, static_cast<int>(std::floor(xmin)));
	int x1 = std::min(img->width - 1, static_cast<int>(std::ceil(xmax)));
	int y0 = std::max(0, static_cast<int>(std::floor(ymin)));
	int y1 = std::min(img->height - 1, static_cast<int>(std::ceil(ymax)));

	const int grid = 4;
	for(int y = y0; y <= y1; y++) {
		for(int x = x0; x <= x1; x++) {
			int hits = 0;
			for(int sy = 0; sy < grid; sy++)
				for(int sx = 0; sx < grid; sx++)
					hits += inside(poly, x + (sx + 0.5f) / grid, y + (sy + 0.5f) / grid);
			if(!hits) continue;
			// 16 hits give 255 and 8 give 127.
			unsigned char value = static_cast<unsigned char>(hits * 255 / (grid * grid));
			unsigned char *px = img->pixels + (static_cast<size_t>(y) * img->width + x) * 4;
			for(int c = 0; c < 3; c++)
				px[c] = std::max(px[c], value);
		}
	}
	img->invalidate_texture();
}
