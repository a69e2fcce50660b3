// The studio's overlay, drawn over a finished frame: the show time and frame number, the
// transport's state, the timeline's events as a strip along the bottom with a cursor, the
// three ramps, the frame time and glow shell count, and the standing reload errors.
#ifndef STUDIO_OVERLAY_H_
#define STUDIO_OVERLAY_H_

#include <string>
#include <vector>

#include "studio_transport.h"

struct OverlayView {
	const Transport *transport;
	const float *ramps; // three values
	double frame_msec;  // the last frame's time
	int shells;         // glow shells in the last frame
	std::vector<std::string> errors;
};

std::string show_time_text(double sec); // m:ss.mmm
long show_frame_number(double sec);     // at 60 frames per second

// Strip geometry, in window pixels from the bottom left.
const int overlay_strip_height = 44;
int overlay_strip_x(double sec, double duration, int width);

// Draws over the current frame; every GL state it changes is restored.
void draw_overlay(const OverlayView &view, int width, int height);

#endif
