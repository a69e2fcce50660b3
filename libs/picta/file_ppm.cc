// PPM reader: raw "P6" files with 8-bit samples, and plain-text "P3" files decoded as text.
// The header is line-based: dimensions and maxval each stand on their own line.
#include <cstdio>
#include <cstring>
#include "picta2.h"
#include "format_modules.h"
#include "stream_peek.h"
#include "text_line.h"

using namespace picta_detail;

namespace {

// Recognises a PPM stream by its first two bytes, reads the header line by line and fills an RGB24
// pixmap. The second magic character decides how the samples are read: as one raw block, or as
// decimal numbers parsed byte by byte. The functions reach the rest of the library through one
// static module record.
const int line_size = 256;

// strncmp looks at two characters at most, so check can pass its unterminated array.
bool is_magic(const char *text)
{
	return strncmp(text, "P6", 2) == 0 || strncmp(text, "P3", 2) == 0;
}

int check(img_io *io)
{
	char magic[2];
	if(io_peek(io, magic, sizeof magic) == -1) return -1;
	return is_magic(magic) ? 0 : -1;
}

bool is_space(int c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The byte is unsigned, so 0xff comes back as 255 and cannot be mistaken for the -1 of a failed
// read.
int next_byte(img_io *io)
{
	unsigned char c;
	return io->read(&c, 1, io->uptr) == 1 ? c : -1;
}

// one decimal sample of 0 ... 255 after optional white space, ended by white space or the end
bool read_text_sample(img_io *io, unsigned char *sample)
{
	int c = next_byte(io);
	while(is_space(c))
		c = next_byte(io);
	if(c < '0' || c > '9') return false;
	int value = 0;
	while(c >= '0' && c <= '9') {
		value = value * 10 + (c - '0');
		// Testing after each digit keeps value small however long the number is: 25 followed by 6
		// gives 256 and fails.
		if(value > 255) return false;
		c = next_byte(io);
	}
	*sample = (unsigned char)value;
	// The byte after the number is already consumed, so it must be a separator: "12a" is refused.
	return c == -1 || is_space(c);
}

int read_text_samples(img_io *io, unsigned char *dest, size_t count)
{
	for(size_t i = 0; i < count; i++) {
		if(!read_text_sample(io, dest + i)) return -1;
	}
	return 0;
}

int read(img_pixmap *img, img_io *io)
{
	char line[line_size];
	if(!read_text_line(io, line, line_size) || !is_magic(line)) return -1;
	bool text = line[1] == '3';

	int width = 0, height = 0, maxval = 0;
	int fields_read = 0;
	// Comment lines are skipped without counting as a field. If the input ends early, the missing
	// values stay 0 and the check below refuses them.
	while(fields_read < 2 && read_text_line(io, line, line_size)) {
		if(line[0] == '#') continue;
		if(fields_read == 0 && sscanf(line, "%d %d\n", &width, &height) != 2) return -1;
		if(fields_read == 1 && sscanf(line, "%d\n", &maxval) != 1) return -1;
		fields_read++;
	}
	if(width <= 0 || height <= 0 || maxval != 255) return -1;
	if(img_check_declared_size("PPM", width, height) == -1) return -1;

	if(img_set_pixels(img, width, height, IMG_FMT_RGB24, nullptr) == -1) return -1;
	size_t size = (size_t)width * height * 3;
	if(text) return read_text_samples(io, (unsigned char *)img->pixels, size);
	// Fewer bytes than the header calls for is a failure.
	return io->read(img->pixels, size, io->uptr) == size ? 0 : -1;
}

char suffix[] = ".ppm";
// The null entry is the write function: this module only reads.
ftype_module module = {suffix, check, read, nullptr};

} // namespace

int img_register_ppm(void)
{
	return img_register_module(&module);
}
