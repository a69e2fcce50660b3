// Paints a seamless night-grass texture: tiling noise for the soil and the
// colour drift, then layers of curved blades drawn with wrap-around.
#ifndef TOOLS_GRASS_GRASS_PAINTER_H_
#define TOOLS_GRASS_GRASS_PAINTER_H_

#include <cstdint>
#include <vector>

// width x height RGB bytes, row 0 first; both sides must be multiples of 64 and
// width twice height, which keeps the blades round on the ground (the terrain
// repeats the texture twice as often along one side).
std::vector<unsigned char> paint_grass(int width, int height, uint32_t seed);

#endif
