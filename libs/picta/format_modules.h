// Registration functions of the built-in file format modules, one per format file.
#ifndef PICTA_FORMAT_MODULES_H_
#define PICTA_FORMAT_MODULES_H_

#include "picta2.h"

int img_register_jpeg(void);
int img_register_png(void);
int img_register_ppm(void);
int img_register_rgbe(void);

// The JPEG reader can decode straight into RGBA32 (the pixels its RGB24 result converts to)
// without a second pass over the image; img_load_pixels uses it.
bool img_is_jpeg_module(const ftype_module *mod);
int img_read_jpeg_rgba(img_pixmap *img, img_io *io);

#endif
