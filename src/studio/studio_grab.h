// The frame at a show time, rendered offscreen at the capture's size and in the capture's
// way, so it equals gourdfall-capture's frame at that time; never with the UI.
#ifndef STUDIO_GRAB_H_
#define STUDIO_GRAB_H_

#include <string>

// A name for the grab of show time msec: "grab_0010000.png" at 10 s.
std::string grab_file_name(unsigned int msec);

// Where show time msec lies on the capture's 60 fps grid, whose frame k is at k / 60 s in
// whole milliseconds: "frame 1407", or "between frames 1407 and 1408" off the grid.
std::string frame_text(unsigned int msec);

// Draws show time msec (the timeline already there) and writes it to fname, a name ending
// in ".png", through a temporary name beside it. Leaves the window's framebuffer bound and
// its projection to the caller. False with the reason in *error.
bool grab_frame(unsigned int msec, const std::string &fname, std::string *error);

#endif
