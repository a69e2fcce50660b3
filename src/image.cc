// Image pixels and the painting on them: clear, combine and convolution. No GL: the
// texture part (image_texture.cc) makes textures and says how to delete them.
// Files are read and written through picta in its 32-bit RGBA format.
#include "image.h"

#include <stdio.h>
#include <string.h>
#include <new>
#include <vector>
#include "picta2.h"

// null until the texture part has made a texture, and so set whenever an Image holds one
static void (*delete_texture)(unsigned int tex) = nullptr;

void Image::set_texture_deleter(void (*deleter)(unsigned int tex))
{
	delete_texture = deleter;
}

Image::Image()
{
	tex_width = tex_height = 0;
	tex = 0;
	tex_valid = false;
	width = height = 0;
	pixels = nullptr;
}

Image::Image(const Image &img) : Image()
{
	create(img.width, img.height, img.pixels);
}

Image &Image::operator=(const Image &img)
{
	if(&img != this) {
		create(img.width, img.height, img.pixels);
	}
	return *this;
}

Image::~Image()
{
	destroy();
}

bool Image::create(int xsz, int ysz, unsigned char *pix)
{
	// a zero-sized image is an empty one, so that copies of empty images stay empty
	if(xsz <= 0 || ysz <= 0) {
		destroy();
		return xsz >= 0 && ysz >= 0;
	}

	size_t size = (size_t)xsz * (size_t)ysz * 4;
	unsigned char *buf = new(std::nothrow) unsigned char[size];
	if(buf && pix) {
		memcpy(buf, pix, size);
	}
	destroy();
	if(!buf) return false;

	width = xsz;
	height = ysz;
	pixels = buf;
	return true;
}

void Image::destroy()
{
	delete[] pixels;
	pixels = nullptr;
	width = height = 0;

	// a texture exists only once the texture part has made one, and with it the deleter
	if(tex) {
		delete_texture(tex);
		tex = 0;
		tex_valid = false;
	}
}

bool Image::load(const char *fname)
{
	int xsz, ysz;
	void *pix = img_load_pixels(fname, &xsz, &ysz, IMG_FMT_RGBA32);
	if(!pix) return false;

	bool res = create(xsz, ysz, (unsigned char *)pix);
	img_free_pixels(pix);
	return res;
}

bool Image::save(const char *fname) const
{
	return img_save_pixels(fname, pixels, width, height, IMG_FMT_RGBA32) != -1;
}

int Image::texture_width() const
{
	return tex_width;
}

int Image::texture_height() const
{
	return tex_height;
}

void Image::invalidate_texture()
{
	tex_valid = false;
}

// Low 8 bits of the truncated product: values outside 0..1 wrap.
static unsigned char float_to_byte(float c)
{
	return (unsigned char)((int)(c * 255.0) & 0xff);
}

static void fill_pixels(Image *img, const int *channels, int nchan, const unsigned char *bytes)
{
	if(!img->pixels) return;

	unsigned char *pix = img->pixels;
	size_t npix = (size_t)img->width * img->height;
	for(size_t i = 0; i < npix; i++) {
		for(int c = 0; c < nchan; c++) {
			pix[channels[c]] = bytes[c];
		}
		pix += 4;
	}
}

static const int rgba_channels[] = {0, 1, 2, 3};

void clear_image(Image *img)
{
	static const unsigned char black[] = {0, 0, 0, 1};
	fill_pixels(img, rgba_channels, 4, black);
}

void clear_image(Image *img, float r, float g, float b, float a)
{
	unsigned char col[] = {float_to_byte(r), float_to_byte(g), float_to_byte(b), float_to_byte(a)};
	fill_pixels(img, rgba_channels, 4, col);
}

void clear_image_alpha(Image *img, float a)
{
	unsigned char alpha = float_to_byte(a);
	fill_pixels(img, rgba_channels + 3, 1, &alpha);
}

static int clamp_byte(int x)
{
	return x < 0 ? 0 : (x > 255 ? 255 : x);
}

bool combine_image(Image *dest, const Image *aimg, const Image *bimg, ImgCombine op, float t)
{
	if(aimg->width != dest->width || bimg->width != dest->width || aimg->height != dest->height ||
	   bimg->height != dest->height) {
		return false;
	}

	size_t nbytes = (size_t)dest->width * dest->height * 4;
	const unsigned char *apix = aimg->pixels;
	const unsigned char *bpix = bimg->pixels;
	unsigned char *dpix = dest->pixels;
	int k = (int)(t * 255.0f);

	for(size_t i = 0; i < nbytes; i++) {
		int a = apix[i];
		int b = bpix[i];
		switch(op) {
		case IMG_OP_ADD:
			dpix[i] = clamp_byte(a + b);
			break;
		case IMG_OP_SUB:
			dpix[i] = clamp_byte(a - b);
			break;
		case IMG_OP_MUL:
			dpix[i] = (a * b) >> 8;
			break;
		case IMG_OP_LERP:
			dpix[i] = clamp_byte(a + (((b - a) * k) >> 8));
			break;
		default:
			break;
		}
	}
	dest->tex_valid = false;
	return true;
}

// int(v * 255) clamped to 0..255; an infinite or undefined value (from a
// kernel that sums to 0) is clamped too rather than converted.
static unsigned char unit_to_byte(float v)
{
	double x = v * 255.0;
	if(!(x > 0.0)) return 0;
	if(x >= 255.0) return 255;
	return (unsigned char)x;
}

// One row or column of count pixels, stride bytes apart, convolved in place
// through a float copy of it.
static void convolve_line(unsigned char *first, int count, size_t stride, const float *kern,
                          int ksz, float scale, std::vector<float> &buf)
{
	buf.resize((size_t)count * 4);
	for(int i = 0; i < count; i++) {
		for(int c = 0; c < 4; c++) {
			buf[i * 4 + c] = first[i * stride + c] / 255.0f;
		}
	}

	int krad = ksz / 2;
	for(int i = 0; i < count; i++) {
		for(int c = 0; c < 4; c++) {
			float sum = 0.0f;
			for(int k = 0; k < ksz; k++) {
				int src = i - krad + k;
				src = src < 0 ? 0 : (src >= count ? count - 1 : src);
				sum += kern[k] * buf[src * 4 + c];
			}
			first[i * stride + c] = unit_to_byte(sum * scale);
		}
	}
}

// Checks the kernel size and fills in the normalising scale; false when
// no kernel value is left to apply.
static bool prepare_kernel(const char *func, const float *kern, int *ksz, float *scale)
{
	if(*ksz % 2 == 0) {
		fprintf(stderr, "%s: kernel size (%d) must be odd, skipping last value\n", func, *ksz);
		--*ksz;
	}
	if(*ksz < 1) return false;

	if(*scale == 0.0f) {
		float sum = 0.0f;
		for(int i = 0; i < *ksz; i++) {
			sum += kern[i];
		}
		*scale = 1.0f / sum;
	}
	return true;
}

void convolve_horiz_image(Image *dest, float *kern, int ksz, float scale)
{
	if(!prepare_kernel("convolve_horiz_image", kern, &ksz, &scale)) return;

	std::vector<float> buf;
	size_t row_bytes = (size_t)dest->width * 4;
	for(int y = 0; y < dest->height; y++) {
		convolve_line(dest->pixels + y * row_bytes, dest->width, 4, kern, ksz, scale, buf);
	}
	dest->tex_valid = false;
}

void convolve_vert_image(Image *dest, float *kern, int ksz, float scale)
{
	if(!prepare_kernel("convolve_vert_image", kern, &ksz, &scale)) return;

	std::vector<float> buf;
	size_t row_bytes = (size_t)dest->width * 4;
	for(int x = 0; x < dest->width; x++) {
		convolve_line(dest->pixels + x * 4, dest->height, row_bytes, kern, ksz, scale, buf);
	}
	// the caller invalidates the texture, as after the clear functions
}
