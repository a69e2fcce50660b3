// The pixel buffer object ring.
#include "capture_readback.h"

#include <GL/glew.h>

#include <cassert>
#include <cstring>

// Copies frames out of the framebuffer through a ring of buffer objects. start() reads into the
// next free slot and take_oldest() empties the earliest, so frames leave in the order they came.
// The caller keeps pending() below depth() before the one and above zero before the other.
PixelReadback::PixelReadback(int width, int height, int depth)
    : width(width), height(height), buffers(depth)
{
	glGenBuffers(depth, buffers.data());
	for(unsigned int pbo : buffers) {
		glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
		glBufferData(GL_PIXEL_PACK_BUFFER, (GLsizeiptr)width * height * 4, nullptr, GL_STREAM_READ);
	}
	glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

PixelReadback::~PixelReadback()
{
	glDeleteBuffers((GLsizei)buffers.size(), buffers.data());
}

void PixelReadback::start()
{
	assert(count < depth());
	// With depth 3, oldest 2 and count 2, the slot is 4 % 3 = 1.
	glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[(oldest + count) % depth()]);
	// rows of width * 4 bytes meet the default pack alignment
	glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
	count++;
}

bool PixelReadback::take_oldest(unsigned char *dest)
{
	assert(count > 0);
	size_t bytes = (size_t)width * height * 4;
	glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers[oldest]);
	const void *pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT);
	if(pixels) memcpy(dest, pixels, bytes);
	glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
	glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
	// The slot is freed even when mapping failed.
	oldest = (oldest + 1) % depth();
	count--;
	return pixels != nullptr;
}
