// How the painting part of Image deletes a texture without linking GL.
#ifndef IMAGE_RELEASE_H_
#define IMAGE_RELEASE_H_

// Set by the texture part when it makes a texture, so it is set whenever an Image holds
// one; null before.
extern void (*delete_image_texture)(unsigned int tex);

#endif
