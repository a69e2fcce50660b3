// Frames read back asynchronously through a ring of pixel buffer objects: reading into a
// buffer object returns at once, and a frame is mapped only once `depth` newer frames
// have been started, so the copy overlaps the rendering of those frames.
#ifndef CAPTURE_READBACK_H_
#define CAPTURE_READBACK_H_

#include <vector>

class PixelReadback {
  public:
	explicit PixelReadback(int width, int height, int depth = 3);
	~PixelReadback();

	void start(); // reads the current read framebuffer, as RGBA bytes, rows as drawn
	int pending() const { return count; }
	int depth() const { return (int)buffers.size(); }
	bool
	take_oldest(unsigned char *dest); // waits for the oldest frame, copies it; false: unmappable

  private:
	int width, height;
	std::vector<unsigned int> buffers;
	int oldest = 0, count = 0;
};

#endif
