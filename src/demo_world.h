// Building the show's world once at start-up, and releasing it at the end.
#ifndef DEMO_WORLD_H_
#define DEMO_WORLD_H_

#include "linea.h"

class Image;

bool init();        // false: the show cannot run (the reason is on stderr)
bool init_world();  // init's first half: GL state, timeline, shader, scene, textures
bool start_music(); // init's second half: the audio device and the looping soundtrack
void cleanup();

void link_ramps(); // the timeline's events ramp0..ramp2 to ramp[0..2]
// An image file and its texture, filtered as the show's textures are; null, after a line
// on stderr that names the file, when either fails.
Image *load_texture_image(const char *fname);

float ground_func(float u, float v, void *cls);    // terrain height
Vector2 pumpkin_func(float u, float v, void *cls); // profile: (radius, height)

#endif
