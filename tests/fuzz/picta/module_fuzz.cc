// Arbitrary bytes straight into one format's reader, skipping detection, so the fuzzer
// spends its time inside that format; the module is chosen by FUZZ_SUFFIX at build time.
#include <cstdint>
#include "memory_io.h"
#include "picta2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static ftype_module *mod = img_guess_format("input" FUZZ_SUFFIX);
	memory_stream s;
	s.data.assign((const char *)data, size);
	img_io io = memory_io(&s);
	img_pixmap img;
	img_init(&img);
	mod->read(&img, &io);
	img_destroy(&img);
	return 0;
}
