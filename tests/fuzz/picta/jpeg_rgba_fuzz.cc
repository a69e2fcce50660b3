// Any bytes as an image file loaded into RGBA32 by name, the show's path, where a JPEG is
// decoded straight into RGBA: the result must be the RGB24 load of the same file with an
// opaque alpha added.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "input_file.h"
#include "picta2.h"

// The most pixels any JPEG frame header in the data declares; 0 when it is no JPEG.
static unsigned long jpeg_frame_pixels(const uint8_t *data, size_t size)
{
	unsigned long most = 0;
	if(size < 4 || data[0] != 0xff || data[1] != 0xd8) return 0;
	for(size_t pos = 0; pos + 9 <= size; pos++) {
		// SOF0 to SOF15, less DHT (c4), JPG (c8) and DAC (cc)
		if(data[pos] != 0xff || data[pos + 1] < 0xc0 || data[pos + 1] > 0xcf) continue;
		if(data[pos + 1] == 0xc4 || data[pos + 1] == 0xc8 || data[pos + 1] == 0xcc) continue;
		unsigned long height = data[pos + 5] << 8 | data[pos + 6];
		unsigned long width = data[pos + 7] << 8 | data[pos + 8];
		if(width * height > most) most = width * height;
	}
	return most;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// a few bytes can declare a huge frame that libjpeg then decodes in full, twice here:
	// such inputs only slow the run down
	if(jpeg_frame_pixels(data, size) > 1 << 22) return 0;
	static InputFile file;
	const char *name = file.write(data, size);
	int width, height;
	unsigned char *rgba = (unsigned char *)img_load_pixels(name, &width, &height, IMG_FMT_RGBA32);
	if(!rgba) return 0;
	if(width <= 0 || height <= 0) abort();

	// only JPEG has a direct path; the others convert the same way in both loads
	bool jpeg = size >= 2 && data[0] == 0xff && data[1] == 0xd8;
	int rgb_width, rgb_height;
	unsigned char *rgb =
	    jpeg ? (unsigned char *)img_load_pixels(name, &rgb_width, &rgb_height, IMG_FMT_RGB24)
	         : nullptr;
	if(jpeg) {
		if(!rgb || rgb_width != width || rgb_height != height) abort();
		for(size_t i = 0; i < (size_t)width * height; i++) {
			if(memcmp(rgba + i * 4, rgb + i * 3, 3) != 0 || rgba[i * 4 + 3] != 255) abort();
		}
	}
	img_free_pixels(rgb);
	img_free_pixels(rgba);
	return 0;
}
