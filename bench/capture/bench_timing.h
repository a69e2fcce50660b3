// What the capture's benchmarks measure with: the load, the wall time of a command run
// through the shell, the median of a round's figures, and a CPU hog to measure beside.
#ifndef BENCH_TIMING_H_
#define BENCH_TIMING_H_

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string load_average()
{
	FILE *f = fopen("/proc/loadavg", "r");
	char text[128] = "";
	if(f && !fgets(text, sizeof text, f)) text[0] = 0;
	if(f) fclose(f);
	std::string s = text;
	size_t third = 0;
	for(int i = 0; i < 3 && third != std::string::npos; i++)
		third = s.find(' ', third + 1);
	return s.substr(0, third);
}

// Wall seconds of one shell command, which must succeed.
inline double timed(const std::string &cmd)
{
	auto start = std::chrono::steady_clock::now();
	if(system(cmd.c_str()) != 0) {
		fprintf(stderr, "failed: %s\n", cmd.c_str());
		exit(1);
	}
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// of an even count, the mean of the middle two
inline double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	size_t n = v.size();
	return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Threads spinning, each on a core's worth of time, while it lives: other work on a loaded
// machine.
class CpuHog {
  public:
	explicit CpuHog(unsigned threads)
	{
		for(unsigned i = 0; i < threads; i++) {
			spinners.emplace_back([this] {
				volatile unsigned long spin = 0;
				while(!done)
					spin = spin + 1;
			});
		}
	}
	~CpuHog()
	{
		done = true;
		for(std::thread &t : spinners)
			t.join();
	}

  private:
	std::atomic<bool> done{false};
	std::vector<std::thread> spinners;
};

#endif
