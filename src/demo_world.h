// Building the show's world once at start-up, and releasing it at the end.
#ifndef DEMO_WORLD_H_
#define DEMO_WORLD_H_

#include "linea.h"

bool init();        // false: the show cannot run (the reason is on stderr)
void cleanup();

float ground_func(float u, float v, void *cls);       // terrain height
Vector2 pumpkin_func(float u, float v, void *cls);    // profile: (radius, height)

#endif
