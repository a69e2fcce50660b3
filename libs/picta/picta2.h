// picta: pixel buffers in six formats, conversions between them, and image files
// (PNG, JPEG, Radiance RGBE, PPM) read and written through caller-supplied I/O callbacks.
//
// Conventions: channels are always ordered R, G, B, A; 8-bit channels are unsigned bytes,
// float channels single precision with 0 to 1 as the nominal range. Rows follow each other
// directly (width * pixelsz bytes each), row 0 first: the top row of a PNG or JPEG file.
// Int results are 0 on success and -1 on failure.
//
// Limit: the readers refuse, with a message, any file that declares more than IMG_MAX_PIXELS
// pixels (256 M, e.g. 16384 x 16384), so that a few damaged header bytes cannot make them
// allocate gigabytes. Larger pixmaps can still be made with img_set_pixels.
#ifndef PICTA2_H_
#define PICTA2_H_

#include <cstddef>
#include <cstdio>
#include "picta_api.h"

PICTA_API_BEGIN

const long long IMG_MAX_PIXELS = 16384LL * 16384LL;

enum img_fmt : int { // every int is a value, so out-of-range formats can be checked
	IMG_FMT_GREY8,   // 1 byte per pixel
	IMG_FMT_RGB24,   // 3
	IMG_FMT_RGBA32,  // 4
	IMG_FMT_GREYF,   // 4
	IMG_FMT_RGBF,    // 12
	IMG_FMT_RGBAF,   // 16
	NUM_IMG_FMT
};

struct img_pixmap {
	void *pixels; // owned; null when empty
	int width, height;
	img_fmt fmt;
	int pixelsz; // bytes per pixel
	char *name;  // owned copy of a file name; its suffix picks the writer
};

struct img_io {
	void *uptr; // passed to every callback
	size_t (*read)(void *buf, size_t bytes, void *uptr);
	size_t (*write)(void *buf, size_t bytes, void *uptr);
	long (*seek)(long offset, int whence, void *uptr); // new absolute position, or -1
};

struct ftype_module {
	char *suffix;             // ".png", several separated by ':'
	int (*check)(img_io *io); // 0 when the stream holds this format; position unchanged
	int (*read)(img_pixmap *img, img_io *io);
	int (*write)(img_pixmap *img, img_io *io); // null when the format cannot be written
};

// Failures, failure.cc: why the calling thread's last failing call failed, as text ("no
// such file", "not a regular file", "unrecognised format", "no writer for the suffix .bmp",
// "more pixels than allowed", or libpng's and libjpeg's own message). Each thread has its
// own; a success leaves it as it was; empty before the first failure.
const char *img_failure_reason(void);

// Pixmap lifecycle: pixmap.cc
void img_init(img_pixmap *img);    // empty 0 x 0 RGBA32; previous contents are not released
void img_destroy(img_pixmap *img); // release pixels and name
img_pixmap *img_create(void);
void img_free(img_pixmap *img);                      // for pixmaps from img_create
int img_set_name(img_pixmap *img, const char *name); // null: no name
// pix may be null (all zero); -1 for sizes that are not positive or whose byte count
// does not fit an int
int img_set_pixels(img_pixmap *img, int w, int h, img_fmt fmt, void *pix);
int img_copy(img_pixmap *dest, img_pixmap *src); // pixels, size and format; not the name

// Formats and conversion: convert.cc
int img_set_format(img_pixmap *img, img_fmt fmt); // converts, or only sets fmt when empty
int img_convert(img_pixmap *img, img_fmt tofmt);
int img_to_float(img_pixmap *img);   // integer format to its float counterpart
int img_to_integer(img_pixmap *img); // float format to its integer counterpart
int img_is_float(img_pixmap *img);
int img_has_alpha(img_pixmap *img);

// Single pixels, pixel_access.cc: coordinates are not checked and must lie inside the image
void img_setpixel(img_pixmap *img, int x, int y, void *pixel); // pixelsz raw bytes
void img_getpixel(img_pixmap *img, int x, int y, void *pixel);
void img_setpixel1i(img_pixmap *img, int x, int y, int pix);
void img_setpixel1f(img_pixmap *img, int x, int y, float pix);
void img_setpixel4i(img_pixmap *img, int x, int y, int r, int g, int b, int a);
void img_setpixel4f(img_pixmap *img, int x, int y, float r, float g, float b, float a);
void img_getpixel1i(img_pixmap *img, int x, int y, int *pix);
void img_getpixel1f(img_pixmap *img, int x, int y, float *pix);
void img_getpixel4i(img_pixmap *img, int x, int y, int *r, int *g, int *b, int *a);
void img_getpixel4f(img_pixmap *img, int x, int y, float *r, float *g, float *b, float *a);

// I/O callbacks: image_io.cc
void img_io_set_user_data(img_io *io, void *uptr);
void img_io_set_read_func(img_io *io, size_t (*read)(void *, size_t, void *));
void img_io_set_write_func(img_io *io, size_t (*write)(void *, size_t, void *));
void img_io_set_seek_func(img_io *io, long (*seek)(long, int, void *));

// Reading, image_io.cc: the format is recognised by content, never by name
int img_read(img_pixmap *img, img_io *io);
int img_read_file(img_pixmap *img, FILE *fp);
// only a regular file is read: a FIFO or a device is refused without waiting on it
int img_load(img_pixmap *img, const char *fname);
void *img_load_pixels(const char *fname, int *xsz, int *ysz, img_fmt fmt);
void img_free_pixels(void *pix);

// Writing, image_io.cc: the format is chosen by the suffix of the pixmap's name
int img_write(img_pixmap *img, img_io *io);
int img_write_file(img_pixmap *img, FILE *fp);
// written beside fname and renamed over it when complete: a failed save leaves fname as it was
int img_save(img_pixmap *img, const char *fname);
int img_save_pixels(const char *fname, void *pix, int xsz, int ysz, img_fmt fmt);
// file_png.cc: the zlib level of the PNG files written from now on, in every thread: 0
// (stored) to 9 (smallest), or -1 for zlib's default; any other value fails
int img_set_png_compression(int level);

// Format module registry, modules.cc, built on first use: RGBE, PPM, PNG, JPEG, each in
// its file_<format>.cc
void img_modules_init(void);
int img_register_module(ftype_module *mod); // added at the head
ftype_module *img_find_format_module(img_io *io);
ftype_module *img_guess_format(const char *fname);
ftype_module *img_get_module(int idx);

PICTA_API_END

#endif
