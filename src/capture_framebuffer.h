// The offscreen framebuffer the capture draws into: colour and depth render buffers of
// the chosen size (the show's drawing needs a depth buffer), bound for drawing and reading.
#ifndef CAPTURE_FRAMEBUFFER_H_
#define CAPTURE_FRAMEBUFFER_H_

#include <string>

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
