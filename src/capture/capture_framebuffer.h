// The offscreen framebuffer the capture draws into: colour and depth render buffers of
// the chosen size (the show's drawing needs a depth buffer), bound for drawing and reading,
// and drawn into as the show draws into its window.
#ifndef CAPTURE_FRAMEBUFFER_H_
#define CAPTURE_FRAMEBUFFER_H_

#include <string>

// Mesa keeps a window's buffers top row first and draws into them through a flipped
// viewport, so a window's rasterisation and texture derivatives differ, slightly, from an
// offscreen buffer's. The capture flips its projection and winding the same way, after the
// show's set_projection: its frames then match the window's, and read back top row first.
void draw_as_in_a_window();

// The largest frame this context can draw: the smaller of the render-buffer and viewport limits.
void max_capture_size(int *width, int *height);

class CaptureFramebuffer {
  public:
	~CaptureFramebuffer();
	bool create(int width, int height, std::string *error); // and binds it

  private:
	unsigned int fbo = 0, colour = 0, depth = 0;
};

#endif
