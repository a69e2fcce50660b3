// The offscreen framebuffer the capture draws into: colour and depth render buffers of
// the chosen size (the show's drawing needs a depth buffer), bound for drawing and reading,
// and drawn into as the show draws into its window. Supersampled, the show draws into one
// N x N times the size, and each frame is then box-filtered down into one of the output size.
#ifndef CAPTURE_FRAMEBUFFER_H_
#define CAPTURE_FRAMEBUFFER_H_

#include <string>

// Mesa keeps a window's buffers top row first and draws into them through a flipped
// viewport, so a window's rasterisation and texture derivatives differ, slightly, from an
// offscreen buffer's. The capture flips its projection and winding the same way, after the
// show's set_projection: its frames then match the window's, and read back top row first.
void draw_as_in_a_window();

// The largest output frame this context can draw with each frame drawn at `supersample`
// times the size: the smaller of the render-buffer and viewport limits (and, supersampled,
// the texture limit), divided by it.
void max_capture_size(int *width, int *height, int supersample = 1);

// GL memory a pixel of the output frame takes: the drawn frame's colour and depth, and
// when supersampled the output frame's colour too.
double framebuffer_bytes_per_pixel(int supersample);

class CaptureFramebuffer {
  public:
	~CaptureFramebuffer();
	// Output frames of width x height, drawn at supersample times each side; binds the
	// frame to draw into for drawing and reading.
	bool create(int width, int height, std::string *error, int supersample = 1);
	int draw_width() const { return width * factor; }
	int draw_height() const { return height * factor; }
	// Supersampled: the mean of each factor x factor block of the drawn frame into the
	// output frame, which is then bound for reading; the GL state the show draws with is
	// left as it was. Nothing to do otherwise.
	void filter_down();

  private:
	int width = 0, height = 0, factor = 1;
	unsigned int fbo = 0, colour = 0, depth = 0;
	// supersampled: the drawn frame's colour as a texture, the output frame, the filter
	unsigned int texture = 0, output_fbo = 0, output_colour = 0, program = 0, vertex_array = 0;

	bool create_filter(std::string *error);
};

#endif
