// Drawing one frame of the show.
#ifndef DEMO_FRAME_H_
#define DEMO_FRAME_H_

// Advances the timeline to msec and draws that moment into the back buffer.
// Returns false, drawing nothing, once the timeline has run out.
bool draw_frame(unsigned int msec);

// Draws the show at sec into the back buffer without touching the timeline.
void draw_moment(float sec);

// Draws the show's first moment into the back buffer without showing it, so the
// driver compiles and uploads now rather than on the first frame. Leaves the
// timeline alone.
void warm_up_frame();

void display(); // GLUT's display callback: draw_frame at GLUT's clock, then swap

// Every frame the driver allocates and frees the same large blocks; by default glibc hands
// them back to the system each time and faults them in again. Call once, at the start.
void keep_frame_memory();

#endif
