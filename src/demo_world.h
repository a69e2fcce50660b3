// Building the show's world once at start-up, and releasing it at the end.
#ifndef DEMO_WORLD_H_
#define DEMO_WORLD_H_

#include "linea.h"

bool init();        // false: the show cannot run (the reason is on stderr)
bool init_world();  // init's first half: GL state, timeline, shader, scene, textures
bool start_music(); // init's second half: the audio device and the looping soundtrack
void cleanup();

float ground_func(float u, float v, void *cls);    // terrain height
Vector2 pumpkin_func(float u, float v, void *cls); // profile: (radius, height)

#endif
