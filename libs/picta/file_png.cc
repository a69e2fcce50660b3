// PNG module on libpng: 8-bit and 16-bit grey, RGB and RGBA; writes 8-bit files.
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <zlib.h>
#include "picta2.h"
#include "failure.h"
#include "format_modules.h"
#include "stream_peek.h"

using namespace picta_detail;

namespace {

std::atomic<int> compression_level{Z_DEFAULT_COMPRESSION};

int check(img_io *io)
{
	unsigned char sig[8];
	if(io_peek(io, sig, sizeof sig) == -1) return -1;
	return png_sig_cmp(sig, 0, sizeof sig) == 0 ? 0 : -1;
}

// a short read is an error: libpng would otherwise decode whatever the buffer held
void read_func(png_struct *png, png_byte *data, size_t len)
{
	img_io *io = (img_io *)png_get_io_ptr(png);
	if(io->read(data, len, io->uptr) != len) png_error(png, "unexpected end of data");
}

void write_func(png_struct *png, png_byte *data, size_t len)
{
	img_io *io = (img_io *)png_get_io_ptr(png);
	if(io->write(data, len, io->uptr) != len) png_error(png, "write failed");
}

void flush_func(png_struct *) {}

// libpng's message, printed as its own handler prints it, is also the reason of the failure
[[noreturn]] void error_func(png_struct *png, const char *msg)
{
	fprintf(stderr, "libpng error: %s\n", msg);
	img_fail("%s", msg);
	png_longjmp(png, 1);
}

img_fmt pixmap_format(int color_type, int bit_depth, bool *known)
{
	*known = bit_depth == 8 || bit_depth == 16;
	bool wide = bit_depth == 16;
	switch(color_type) {
	case PNG_COLOR_TYPE_GRAY:
		return wide ? IMG_FMT_GREYF : IMG_FMT_GREY8;
	case PNG_COLOR_TYPE_RGB:
		return wide ? IMG_FMT_RGBF : IMG_FMT_RGB24;
	case PNG_COLOR_TYPE_RGB_ALPHA:
		return wide ? IMG_FMT_RGBAF : IMG_FMT_RGBA32;
	default:
		*known = false;
		return IMG_FMT_RGBA32;
	}
}

// 16-bit rows are decoded into the first half of each float row and widened in place,
// last sample first, so no sample is overwritten before it is read
void widen_row(float *row, size_t samples)
{
	const unsigned char *in = (const unsigned char *)row;
	for(size_t i = samples; i-- > 0;) {
		row[i] = ((in[i * 2] << 8) | in[i * 2 + 1]) / 65535.0f;
	}
}

// Ancillary chunks are never used here: they are skipped unread, whatever length they claim.
// What is left (IHDR, PLTE, tRNS) is small and IDAT is streamed, so this bounds every buffer
// that is not the image itself.
const png_alloc_size_t chunk_malloc_max = 1 << 20;

void limit_memory(png_struct *png)
{
	png_set_user_limits(png, IMG_MAX_PIXELS, IMG_MAX_PIXELS);
	png_set_chunk_malloc_max(png, chunk_malloc_max);
	png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

int read(img_pixmap *img, img_io *io)
{
	png_struct *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_func, nullptr);
	if(!png) return -1;
	png_info *info = png_create_info_struct(png);
	if(!info) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		return -1;
	}
	png_byte **volatile rows = nullptr; // set after the jump point
	if(setjmp(png_jmpbuf(png))) {
		free(rows);
		png_destroy_read_struct(&png, &info, nullptr);
		return -1;
	}
	png_set_read_fn(png, io, read_func);
	png_set_sig_bytes(png, 0);
	limit_memory(png);

	// the header first, so the size is checked before anything of that size is allocated
	png_read_info(png, info);
	png_uint_32 width, height;
	int bit_depth, color_type;
	png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
	bool known;
	img_fmt fmt = pixmap_format(color_type, bit_depth, &known);
	if(!known) img_fail("PNG colour type %d at %d bits is not supported", color_type, bit_depth);
	if(!known || img_check_declared_size("PNG", width, height) == -1 ||
	   img_set_pixels(img, width, height, fmt, nullptr) == -1) {
		png_destroy_read_struct(&png, &info, nullptr);
		return -1;
	}
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	size_t row_bytes = (size_t)width * img->pixelsz;
	if(png_get_rowbytes(png, info) > row_bytes) png_error(png, "unexpected row size");

	// rows are decoded straight into the pixmap
	rows = (png_byte **)malloc(height * sizeof *rows);
	if(!rows) png_error(png, "out of memory");
	for(png_uint_32 y = 0; y < height; y++) {
		rows[y] = (png_byte *)img->pixels + y * row_bytes;
	}
	png_read_image(png, rows);
	png_read_end(png, nullptr);

	if(bit_depth == 16) {
		size_t samples = row_bytes / sizeof(float);
		for(png_uint_32 y = 0; y < height; y++) {
			widen_row((float *)rows[y], samples);
		}
	}
	free(rows);
	png_destroy_read_struct(&png, &info, nullptr);
	return 0;
}

int color_type_of(img_fmt fmt)
{
	switch(fmt) {
	case IMG_FMT_GREY8:
		return PNG_COLOR_TYPE_GRAY;
	case IMG_FMT_RGB24:
		return PNG_COLOR_TYPE_RGB;
	default:
		return PNG_COLOR_TYPE_RGB_ALPHA;
	}
}

int encode(img_pixmap *img, img_io *io)
{
	png_struct *png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_func, nullptr);
	if(!png) return -1;
	png_info *info = png_create_info_struct(png);
	if(!info) {
		png_destroy_write_struct(&png, nullptr);
		return -1;
	}
	png_byte **volatile rows = nullptr; // set after the jump point
	if(setjmp(png_jmpbuf(png))) {
		free(rows);
		png_destroy_write_struct(&png, &info);
		return -1;
	}
	png_set_write_fn(png, io, write_func, flush_func);
	png_set_IHDR(png, info, img->width, img->height, 8, color_type_of(img->fmt), PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_set_compression_level(png, compression_level);

	char key[] = "Software", text[] = "libpicta2";
	png_text software = {};
	software.compression = PNG_TEXT_COMPRESSION_NONE;
	software.key = key;
	software.text = text;
	png_set_text(png, info, &software, 1);

	rows = (png_byte **)malloc(img->height * sizeof *rows);
	if(!rows) png_error(png, "out of memory");
	for(int y = 0; y < img->height; y++) {
		rows[y] = (png_byte *)img->pixels + (size_t)y * img->width * img->pixelsz;
	}
	png_set_rows(png, info, rows);
	png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);

	free(rows);
	png_destroy_write_struct(&png, &info);
	return 0;
}

// float pixmaps are written through an 8-bit copy
int write(img_pixmap *img, img_io *io)
{
	if(!img_is_float(img)) return encode(img, io);
	img_pixmap copy;
	img_init(&copy);
	int res = -1;
	if(img_copy(&copy, img) == 0 && img_to_integer(&copy) == 0) res = encode(&copy, io);
	img_destroy(&copy);
	return res;
}

char suffix[] = ".png";
ftype_module module = {suffix, check, read, write};

} // namespace

int img_set_png_compression(int level)
{
	if(level != Z_DEFAULT_COMPRESSION && (level < Z_NO_COMPRESSION || level > Z_BEST_COMPRESSION)) {
		img_fail("no PNG compression level %d: 0 to 9, or -1 for the default", level);
		return -1;
	}
	compression_level = level;
	return 0;
}

int img_register_png(void)
{
	return img_register_module(&module);
}
