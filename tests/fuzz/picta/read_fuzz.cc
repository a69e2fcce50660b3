// Arbitrary bytes through format detection and every reader; what decodes is also
// converted, so sizes claimed by a file are exercised end to end.
#include <cstdint>
#include "memory_io.h"
#include "picta2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	memory_stream s;
	s.data.assign((const char *)data, size);
	img_io io = memory_io(&s);
	img_pixmap img;
	img_init(&img);
	if(img_read(&img, &io) == 0 && (long long)img.width * img.height <= 1 << 16) {
		img_convert(&img, img_is_float(&img) ? IMG_FMT_RGBA32 : IMG_FMT_RGBAF);
	}
	img_destroy(&img);
	return 0;
}
