// The cores a capture may run on, and one process's share of them when several run side
// by side: what each one's rasteriser and encoder are given, so that together they ask for
// the cores there are rather than each for all of them.
#ifndef CAPTURE_CORES_H_
#define CAPTURE_CORES_H_

// What the affinity set allows (what taskset gave us), not the whole machine.
int usable_cores();

// cores / processes, rounded down, and at least one.
int share_of_cores(int cores, int processes);

#endif
