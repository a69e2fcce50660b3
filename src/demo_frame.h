// Drawing the show: its frames, its moments, the start-up warm-up and the projection.
#ifndef DEMO_FRAME_H_
#define DEMO_FRAME_H_

// The glow offers a flush point after the scene and after every shells_per_flush shells
// (flush.h decides whether each flushes).
extern const int shells_per_flush;

// Sets the viewport to w x h pixels and the show's perspective for that aspect.
// Leaves the projection matrix current.
void set_projection(int w, int h);

// Advances the timeline to msec and draws that moment into the back buffer.
// Returns false, drawing nothing, once the timeline has run out.
bool draw_frame(unsigned int msec);

// Draws the show at sec into the back buffer without touching the timeline.
void draw_moment(float sec);

// Draws the show's first moment into the back buffer without showing it, so the
// driver compiles and uploads now rather than on the first frame. Leaves the
// timeline and the camera alone. Call once the world is built.
void warm_up_frame();

#endif
