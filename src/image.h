// In-memory RGBA image with a lazily uploaded, mipmapped OpenGL texture, and
// the whole-image operations used to paint procedural textures. The painting library
// (imaging) holds all but texture(), which the engine adds: painting needs no GL.
#ifndef IMAGE_H_
#define IMAGE_H_

#include "imaging_api.h"

IMAGING_API_BEGIN

// fixed int type: a value outside the list is defined and leaves the image unchanged
enum ImgCombine : int { IMG_OP_ADD, IMG_OP_SUB, IMG_OP_MUL, IMG_OP_LERP };

class Image {
  public:
	// texture cache, refreshed by the const texture()
	mutable int tex_width, tex_height; // power-of-two size chosen at the last upload
	mutable unsigned int tex;
	mutable bool tex_valid;

	int width, height;
	unsigned char *pixels; // width x height x 4 bytes (R, G, B, A), rows in file order

	Image();
	Image(const Image &img);
	Image &operator=(const Image &img);
	~Image(); // deletes the texture: a GL context must be current if there is one

	// Copies width x height x 4 bytes from pixels unless it is null.
	bool create(int width, int height, unsigned char *pixels);
	void destroy();

	bool load(const char *fname);
	bool save(const char *fname) const;

	// Needs the engine and a current GL context. 0 for an empty image, or one the
	// driver cannot make a texture of (too large). The image sits in the texture's corner at (0,
	// 0): scale texture coordinates by width / texture_width() to span it.
	unsigned int texture() const;
	// How destroy() deletes a texture: set by the engine's texture part when it makes one,
	// so painting needs no GL.
	static void set_texture_deleter(void (*deleter)(unsigned int tex));
	int texture_width() const;
	int texture_height() const;
	void invalidate_texture(); // the next texture() uploads the pixels again
};

// Float channel values become int(c * 255) truncated to 8 bits, without clamping.
void clear_image(Image *img); // black, alpha byte 1
void clear_image(Image *img, float r, float g, float b, float a);
void clear_image_alpha(Image *img, float a);

// Per byte, saturated; false when the sizes differ. dest may be aimg or bimg.
bool combine_image(Image *dest, const Image *aimg, const Image *bimg, ImgCombine op, float t);

// In-place correlation with an odd-sized kernel, edge pixels repeated;
// a scale of 0 normalises the kernel.
void convolve_horiz_image(Image *dest, float *kern, int ksz, float scale);
void convolve_vert_image(Image *dest, float *kern, int ksz, float scale);

IMAGING_API_END

#endif
