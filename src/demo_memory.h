// The allocator setting the show, the capture and the benchmarks start with.
#ifndef DEMO_MEMORY_H_
#define DEMO_MEMORY_H_

// Every frame the driver allocates and frees the same large blocks; by default glibc hands
// them back to the system each time and faults them in again. Call once, at the start.
void keep_frame_memory();

#endif
