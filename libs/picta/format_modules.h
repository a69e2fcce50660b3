// Registration functions of the built-in file format modules, one per format file.
#ifndef PICTA_FORMAT_MODULES_H_
#define PICTA_FORMAT_MODULES_H_

#include "picta2.h"

int img_register_jpeg(void);
int img_register_png(void);
int img_register_ppm(void);
int img_register_rgbe(void);

namespace picta_detail {

// 0 when a file may declare a width x height image; otherwise prints a line naming the format
// and returns -1. Every reader asks before allocating the pixels.
int img_check_declared_size(const char *format, long long width, long long height);

// The JPEG reader can decode straight into RGBA32 (the pixels its RGB24 result converts to)
// without a second pass over the image; img_load_pixels uses it.
bool img_is_jpeg_module(const ftype_module *mod);
int img_read_jpeg_rgba(img_pixmap *img, img_io *io);

} // namespace picta_detail

#endif
