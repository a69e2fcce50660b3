// The affinity set's size, and its share per process.
#include "capture_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

int usable_cores()
{
	cpu_set_t set;
	if(sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
	return (int)std::max(1u, std::thread::hardware_concurrency());
}

int share_of_cores(int cores, int processes)
{
	return std::max(1, cores / std::max(1, processes));
}
