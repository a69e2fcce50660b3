// Pixel formats: their queries and whole-image conversion. Every format unpacks to four
// floats and packs from them, a chunk of up to eight pixels at a time through a stack buffer.
#include <cstdlib>
#include "picta2.h"
#include "pixel_size.h"
#include "to_byte.h"

using namespace picta_detail;

namespace {

// Converts a pixmap by filling a second buffer and then moving that buffer into the pixmap.
// img_convert first tries move_integer_channels, which copies bytes for the pairs it knows; other
// pairs go through the unpack and pack tables, both indexed by format. The old pixels are freed
// only in install, so a conversion that returns -1 leaves them in place. The functions that set a
// format or switch between float and integer just choose a target and leave the work to
// img_convert.
struct pixel {
	float r, g, b, a;
};

// Sizes the stack buffer in img_convert, so it must not be smaller than the largest chunk chosen
// there, 8.
const int max_chunk = 8;

// Grey is repeated in all three colours so that any packer can follow. Byte 51 becomes 0.2.
void unpack_grey8(pixel *dest, const void *src, int count)
{
	const unsigned char *in = (const unsigned char *)src;
	for(int i = 0; i < count; i++) {
		float v = in[i] / 255.0f;
		dest[i] = {v, v, v, 1.0f};
	}
}

void unpack_rgb24(pixel *dest, const void *src, int count)
{
	const unsigned char *in = (const unsigned char *)src;
	for(int i = 0; i < count; i++, in += 3) {
		dest[i] = {in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, 1.0f};
	}
}

void unpack_rgba32(pixel *dest, const void *src, int count)
{
	const unsigned char *in = (const unsigned char *)src;
	for(int i = 0; i < count; i++, in += 4) {
		dest[i] = {in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, in[3] / 255.0f};
	}
}

// Float samples pass through unscaled, so values outside 0 ... 1 survive, for example, a
// conversion from GREYF to RGBF.
void unpack_greyf(pixel *dest, const void *src, int count)
{
	const float *in = (const float *)src;
	for(int i = 0; i < count; i++) {
		dest[i] = {in[i], in[i], in[i], 1.0f};
	}
}

void unpack_rgbf(pixel *dest, const void *src, int count)
{
	const float *in = (const float *)src;
	for(int i = 0; i < count; i++, in += 3) {
		dest[i] = {in[0], in[1], in[2], 1.0f};
	}
}

void unpack_rgbaf(pixel *dest, const void *src, int count)
{
	const float *in = (const float *)src;
	for(int i = 0; i < count; i++, in += 4) {
		dest[i] = {in[0], in[1], in[2], in[3]};
	}
}

void pack_grey8(void *dest, const pixel *src, int count)
{
	unsigned char *out = (unsigned char *)dest;
	for(int i = 0; i < count; i++) {
		float sum = (src[i].r + src[i].g) + src[i].b;
		// The colours count equally and alpha is ignored: pure red sums to 1, and 1 * 255 / 3
		// gives 85.
		out[i] = clamp_to_byte(sum * 255.0 / 3.0);
	}
}

void pack_rgb24(void *dest, const pixel *src, int count)
{
	unsigned char *out = (unsigned char *)dest;
	for(int i = 0; i < count; i++, out += 3) {
		out[0] = clamp_to_byte(src[i].r * 255.0);
		out[1] = clamp_to_byte(src[i].g * 255.0);
		out[2] = clamp_to_byte(src[i].b * 255.0);
	}
}

void pack_rgba32(void *dest, const pixel *src, int count)
{
	unsigned char *out = (unsigned char *)dest;
	for(int i = 0; i < count; i++, out += 4) {
		out[0] = clamp_to_byte(src[i].r * 255.0);
		out[1] = clamp_to_byte(src[i].g * 255.0);
		out[2] = clamp_to_byte(src[i].b * 255.0);
		out[3] = clamp_to_byte(src[i].a * 255.0);
	}
}

void pack_greyf(void *dest, const pixel *src, int count)
{
	float *out = (float *)dest;
	for(int i = 0; i < count; i++) {
		out[i] = (src[i].r + src[i].g + src[i].b) / 3.0f;
	}
}

void pack_rgbf(void *dest, const pixel *src, int count)
{
	float *out = (float *)dest;
	for(int i = 0; i < count; i++, out += 3) {
		out[0] = src[i].r;
		out[1] = src[i].g;
		out[2] = src[i].b;
	}
}

void pack_rgbaf(void *dest, const pixel *src, int count)
{
	float *out = (float *)dest;
	for(int i = 0; i < count; i++, out += 4) {
		out[0] = src[i].r;
		out[1] = src[i].g;
		out[2] = src[i].b;
		out[3] = src[i].a;
	}
}

// Indexed by img_fmt, so the entries must keep the enum's order. A new format needs an entry at
// the same position here and in pack.
void (*const unpack[NUM_IMG_FMT])(pixel *, const void *, int) = {
    unpack_grey8, unpack_rgb24, unpack_rgba32, unpack_greyf, unpack_rgbf, unpack_rgbaf};
void (*const pack[NUM_IMG_FMT])(void *, const pixel *, int) = {pack_grey8, pack_rgb24, pack_rgba32,
                                                               pack_greyf, pack_rgbf,  pack_rgbaf};

// hands the converted buffer over instead of copying it once more; the name stays
int install(img_pixmap *img, img_pixmap *result)
{
	// The old buffer is freed before its pointer is overwritten. Afterwards img owns result's
	// buffer, so result must not be destroyed. Width and height stay, as a conversion keeps them.
	free(img->pixels);
	img->pixels = result->pixels;
	img->fmt = result->fmt;
	img->pixelsz = result->pixelsz;
	return 0;
}

// Between the 8-bit formats, except towards grey, a conversion only moves bytes: a byte
// through the float intermediate (b / 255 * 255, truncated) comes back unchanged for all
// 256 values, so these skip it. Grey fills all three colours; a missing alpha is opaque.
template <int src_channels, int dest_channels>
void move_bytes(unsigned char *__restrict dest, const unsigned char *__restrict src, size_t count)
{
	for(size_t i = 0; i < count; i++, src += src_channels, dest += dest_channels) {
		dest[0] = src[0];
		// A one-channel source has only src[0] for this pixel, so grey reads it three times.
		dest[1] = src[src_channels == 1 ? 0 : 1];
		dest[2] = src[src_channels == 1 ? 0 : 2];
		if(dest_channels == 4) dest[3] = src_channels == 4 ? src[3] : 255;
	}
}

// Returns true once result is filled, or false with nothing written, which sends the caller down
// the float path.
bool move_integer_channels(img_pixmap *img, img_pixmap *result)
{
	unsigned char *dest = (unsigned char *)result->pixels;
	const unsigned char *src = (const unsigned char *)img->pixels;
	size_t count = (size_t)img->width * img->height;
	// Folds both formats into one number; the target is below NUM_IMG_FMT, so no two pairs share a
	// key.
	switch(img->fmt * NUM_IMG_FMT + result->fmt) {
	case IMG_FMT_GREY8 *NUM_IMG_FMT + IMG_FMT_RGB24:
		move_bytes<1, 3>(dest, src, count);
		return true;
	case IMG_FMT_GREY8 *NUM_IMG_FMT + IMG_FMT_RGBA32:
		move_bytes<1, 4>(dest, src, count);
		return true;
	case IMG_FMT_RGB24 *NUM_IMG_FMT + IMG_FMT_RGBA32:
		move_bytes<3, 4>(dest, src, count);
		return true;
	case IMG_FMT_RGBA32 *NUM_IMG_FMT + IMG_FMT_RGB24:
		move_bytes<4, 3>(dest, src, count);
		return true;
	// Conversions to GREY8 end here because they need a mean, as do those with a float format on
	// either side.
	default:
		return false;
	}
}

} // namespace

int img_convert(img_pixmap *img, img_fmt tofmt)
{
	if(img->fmt == tofmt) return 0;
	// A size of 0 marks a format that cannot be converted; refusing it here also keeps it from
	// indexing the tables.
	if(pixel_size(img->fmt) == 0 || pixel_size(tofmt) == 0) return -1;

	// the chunk length divides the row length, so chunks never straddle rows
	int chunk = img->width % 8 == 0 ? 8 : (img->width % 4 == 0 ? 4 : 1);
	// Width 12 and height 5 give chunks of 4 and 60 / 4 = 15 of them, three per row. The cast
	// makes the product size_t rather than int.
	size_t num_chunks = (size_t)img->width * img->height / chunk;

	img_pixmap result;
	img_init(&result);
	if(img_set_pixels(&result, img->width, img->height, tofmt, nullptr) == -1) {
		img_destroy(&result);
		return -1;
	}

	if(move_integer_channels(img, &result)) return install(img, &result);

	const unsigned char *src = (const unsigned char *)img->pixels;
	unsigned char *dest = (unsigned char *)result.pixels;
	// Steps are in bytes and differ by format: 8 pixels of RGB24 advance 24 bytes.
	size_t src_step = (size_t)chunk * img->pixelsz;
	size_t dest_step = (size_t)chunk * result.pixelsz;
	pixel buf[max_chunk];
	for(size_t i = 0; i < num_chunks; i++) {
		unpack[img->fmt](buf, src, chunk);
		pack[tofmt](dest, buf, chunk);
		src += src_step;
		dest += dest_step;
	}

	return install(img, &result);
}

// Without pixels there is nothing to convert, so the format is only recorded.
int img_set_format(img_pixmap *img, img_fmt fmt)
{
	if(img->pixels) return img_convert(img, fmt);
	img->fmt = fmt;
	return 0;
}

// Relies on the float formats being consecutive in the enum.
int img_is_float(img_pixmap *img)
{
	return img->fmt >= IMG_FMT_GREYF && img->fmt <= IMG_FMT_RGBAF;
}

int img_has_alpha(img_pixmap *img)
{
	return img->fmt == IMG_FMT_RGBA32 || img->fmt == IMG_FMT_RGBAF;
}

// the float formats follow the integer ones in the same channel order
int img_to_float(img_pixmap *img)
{
	if(img->fmt < IMG_FMT_GREY8 || img->fmt > IMG_FMT_RGBA32) return 0;
	// The sum keeps the channel layout: RGB24 is 1 and GREYF is 3, so the target is 4, RGBF.
	return img_convert(img, (img_fmt)(img->fmt + IMG_FMT_GREYF));
}

// A pixmap that is not float is left alone and counts as success. Otherwise this undoes the shift
// of img_to_float: RGBAF, 5, becomes RGBA32, 2.
int img_to_integer(img_pixmap *img)
{
	if(!img_is_float(img)) return 0;
	return img_convert(img, (img_fmt)(img->fmt - IMG_FMT_GREYF));
}
