// Any bytes read through the standard-stream callbacks, from a position inside the file (the
// first byte says how many of the following bytes come before the image), so detection has
// to seek back to where it started; what decodes is written through the same callbacks as
// PNG and must read back at the same size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "input_file.h"
#include "picta2.h"

static void check_round_trip(img_pixmap *img)
{
	FILE *fp = tmpfile();
	if(!fp) abort();
	img_pixmap back;
	img_init(&back);
	if(img_set_name(img, "copy.png") == -1 || img_write_file(img, fp) == -1) abort();
	rewind(fp);
	if(img_read_file(&back, fp) == -1 || back.width != img->width || back.height != img->height) {
		abort();
	}
	img_destroy(&back);
	fclose(fp);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static InputFile file;
	if(size == 0) return 0;
	long skip = data[0] < size ? data[0] : (long)size - 1;
	FILE *fp = fopen(file.write(data + 1, size - 1), "rb");
	if(!fp) abort();
	if(fseek(fp, skip, SEEK_SET) == -1) abort();

	img_pixmap img;
	img_init(&img);
	if(img_read_file(&img, fp) == 0) {
		if(img.width <= 0 || img.height <= 0) abort();
		// writing is exercised on small images only, to keep each run quick
		if((long)img.width * img.height <= 1 << 14) check_round_trip(&img);
	}
	img_destroy(&img);
	fclose(fp);
	return 0;
}
