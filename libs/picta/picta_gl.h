// picta's OpenGL helpers: pixel formats as GL enumerations, and 2D textures made from
// pixmaps or image files. OpenGL is not linked; its functions are found at run time.
#ifndef PICTA_GL_H_
#define PICTA_GL_H_

#include <cstdio>
#include "picta2.h"
#include "picta_api.h"

PICTA_API_BEGIN

// Format mapping; 0 for a value outside the format table
unsigned int img_fmt_glfmt(img_fmt fmt);    // pixel format
unsigned int img_fmt_gltype(img_fmt fmt);   // pixel type
unsigned int img_fmt_glintfmt(img_fmt fmt); // internal format
unsigned int img_glfmt(img_pixmap *img);
unsigned int img_gltype(img_pixmap *img);
unsigned int img_glintfmt(img_pixmap *img);

// Textures: a new name, left bound to GL_TEXTURE_2D, or 0. Need a current GL context. Rows are
// read as tightly packed whatever the caller's unpack state, which is restored afterwards.
unsigned int img_gltexture(img_pixmap *img);
unsigned int img_gltexture_load(const char *fname);
unsigned int img_gltexture_read_file(FILE *fp);
unsigned int img_gltexture_read(img_io *io);

PICTA_API_END

#endif
