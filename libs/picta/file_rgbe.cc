// Radiance RGBE reader: a text header, then flat or run-length coded scanlines of
// R, G, B and a shared exponent E, decoded to RGBF. The format cannot be written.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "picta2.h"
#include "failure.h"
#include "format_modules.h"
#include "stream_peek.h"
#include "text_line.h"

using namespace picta_detail;

namespace {

const int line_size = 128;

// parsed but not applied
struct rgbe_header_info {
	int valid; // 1 programtype, 2 gamma, 4 exposure
	char programtype[16];
	float gamma;
	float exposure;
};

int read_error()
{
	fprintf(stderr, "RGBE read error: %s\n", strerror(errno));
	return -1;
}

int format_error(const char *what)
{
	fprintf(stderr, "RGBE bad file format: %s\n", what);
	img_fail("%s", what);
	return -1;
}

int rgbe_read_header(img_io *io, int *width, int *height, rgbe_header_info *info)
{
	*info = rgbe_header_info{0, "", 1.0f, 1.0f};
	char line[line_size];
	if(!read_text_line(io, line, line_size)) return -1;

	if(line[0] == '#' && line[1] == '?') {
		info->valid |= 1;
		int len = 0;
		const char *name = line + 2;
		while(len < 15 && name[len] && !strchr(" \t\n\r\v\f", name[len]))
			len++;
		memcpy(info->programtype, name, len);
		info->programtype[len] = 0;
		if(!read_text_line(io, line, line_size)) return read_error();
	}

	while(strcmp(line, "FORMAT=32-bit_rle_rgbe\n") != 0) {
		if(line[0] == 0 || line[0] == '\n') return -1;
		if(sscanf(line, "GAMMA=%g", &info->gamma) == 1) {
			info->valid |= 2;
		} else if(sscanf(line, "EXPOSURE=%g", &info->exposure) == 1) {
			info->valid |= 4;
		}
		if(!read_text_line(io, line, line_size)) return -1;
	}

	if(!read_text_line(io, line, line_size) || strcmp(line, "\n") != 0) return -1;
	if(!read_text_line(io, line, line_size)) return -1;
	return sscanf(line, "-Y %d +X %d", height, width) == 2 ? 0 : -1;
}

int check(img_io *io)
{
	long pos = io_tell(io);
	if(pos == -1) return -1;
	int width, height;
	rgbe_header_info info;
	int res = rgbe_read_header(io, &width, &height, &info);
	io->seek(pos, SEEK_SET, io->uptr);
	return res;
}

void rgbe2float(float *rgb, const unsigned char *rgbe)
{
	if(rgbe[3] == 0) {
		rgb[0] = rgb[1] = rgb[2] = 0.0f;
		return;
	}
	float f = (float)ldexp(1.0, rgbe[3] - 136);
	rgb[0] = rgbe[0] * f;
	rgb[1] = rgbe[1] * f;
	rgb[2] = rgbe[2] * f;
}

// a short read is an error too: nothing is decoded from bytes that never came
bool read_exactly(img_io *io, void *buf, size_t bytes)
{
	return io->read(buf, bytes, io->uptr) == bytes;
}

int read_flat(img_io *io, float *dest, size_t num_pixels)
{
	for(size_t i = 0; i < num_pixels; i++, dest += 3) {
		unsigned char rgbe[4];
		if(!read_exactly(io, rgbe, sizeof rgbe)) return read_error();
		rgbe2float(dest, rgbe);
	}
	return 0;
}

// one component of a run-length scanline: (count, value) pairs, runs above 128
int read_rle_component(img_io *io, unsigned char *dest, int width)
{
	unsigned char *end = dest + width;
	while(dest < end) {
		unsigned char pair[2];
		if(!read_exactly(io, pair, sizeof pair)) return read_error();
		int count = pair[0];
		if(count > 128) {
			count -= 128;
			if(count > end - dest) return format_error("bad scanline data");
			memset(dest, pair[1], count);
			dest += count;
		} else {
			if(count == 0 || count > end - dest) return format_error("bad scanline data");
			*dest++ = pair[1];
			if(count > 1 && !read_exactly(io, dest, count - 1)) return read_error();
			dest += count - 1;
		}
	}
	return 0;
}

int read_pixels(img_io *io, float *dest, int width, int height)
{
	if(width < 8 || width > 32767) return read_flat(io, dest, (size_t)width * height);

	unsigned char *scanline = nullptr;
	int res = 0;
	for(int y = 0; y < height && res == 0; y++) {
		unsigned char rgbe[4];
		if(!read_exactly(io, rgbe, sizeof rgbe)) {
			res = read_error();
			break;
		}
		if(rgbe[0] != 2 || rgbe[1] != 2 || (rgbe[2] & 0x80)) {
			// not run-length coded: the rest of the file is flat, starting with these bytes
			rgbe2float(dest, rgbe);
			res = read_flat(io, dest + 3, (size_t)(height - y) * width - 1);
			break;
		}
		if((rgbe[2] << 8 | rgbe[3]) != width) {
			res = format_error("wrong scanline width");
			break;
		}
		if(!scanline && !(scanline = (unsigned char *)malloc(4 * (size_t)width))) {
			fprintf(stderr, "RGBE error: %s\n", "unable to allocate buffer space");
			img_fail("out of memory");
			res = -1;
			break;
		}
		for(int c = 0; c < 4 && res == 0; c++) {
			res = read_rle_component(io, scanline + c * width, width);
		}
		for(int x = 0; x < width && res == 0; x++, dest += 3) {
			unsigned char pixel[4] = {scanline[x], scanline[x + width], scanline[x + 2 * width],
			                          scanline[x + 3 * width]};
			rgbe2float(dest, pixel);
		}
	}
	free(scanline);
	return res;
}

int read(img_pixmap *img, img_io *io)
{
	int width, height;
	rgbe_header_info info;
	if(rgbe_read_header(io, &width, &height, &info) == -1) return -1;
	if(img_check_declared_size("RGBE", width, height) == -1) return -1;
	if(img_set_pixels(img, width, height, IMG_FMT_RGBF, nullptr) == -1) return -1;
	return read_pixels(io, (float *)img->pixels, width, height);
}

// Read only; callers of the module table still find a function here. It is also the writer of
// names whose suffix no module knows, so the reason is the name's suffix.
int write(img_pixmap *img, img_io *)
{
	img_fail_no_writer(img->name);
	return -1;
}

char suffix[] = ".rgbe";
ftype_module module = {suffix, check, read, write};

} // namespace

int img_register_rgbe(void)
{
	return img_register_module(&module);
}
