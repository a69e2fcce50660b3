// The address space a call needs at its peak, measured in a forked child (Linux's VmPeak), so
// that neither earlier tests nor memory the allocator keeps can hide a large allocation.
#ifndef TESTS_PICTA_MEMORY_COST_H_
#define TESTS_PICTA_MEMORY_COST_H_

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

inline long long peak_address_space_kb()
{
	std::ifstream status("/proc/self/status");
	for(std::string line; std::getline(status, line);) {
		if(line.compare(0, 7, "VmPeak:") == 0) return atoll(line.c_str() + 7);
	}
	return -1;
}

// how far the peak rose while fn ran, in kB; -1 if it could not be measured
inline long long peak_growth_kb(const std::function<void()> &fn)
{
	int fds[2];
	if(pipe(fds) == -1) return -1;
	pid_t pid = fork();
	if(pid == 0) {
		close(fds[0]);
		long long before = peak_address_space_kb();
		fn();
		long long growth = peak_address_space_kb() - before;
		_exit(write(fds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
	}
	close(fds[1]);
	long long growth = -1;
	if(pid == -1 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
	close(fds[0]);
	if(pid != -1) waitpid(pid, nullptr, 0);
	return growth;
}

#endif
