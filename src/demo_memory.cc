// Allocator thresholds that keep the driver's per-frame blocks in the process.
#include "demo_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keep_frame_memory()
{
#ifdef __GLIBC__
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
	mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
	// other C libraries have no such thresholds (or no mallopt): they keep their defaults
}
