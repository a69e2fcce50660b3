// How the painting part of Image deletes a texture without linking GL.
#ifndef IMAGE_RELEASE_H_
#define IMAGE_RELEASE_H_

namespace imaging_detail {

// Set by the texture part when it makes a texture, so it is set whenever an Image holds
// one; null before.
extern void (*delete_image_texture)(unsigned int tex);

} // namespace imaging_detail

#endif
