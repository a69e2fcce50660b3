// A capture in one process against --jobs N side by side, and segments each pinned to a
// set of cores of its own (as on separate machines) against one such set doing the whole
// stretch, joins included; one run, each ratio from it. Run from the source root, where
// data/ and sdr/ are:
//   jobs_bench [SECONDS [UHD_SECONDS]]
// SECONDS: the stretch from 10 s of show time (default: to the show's end); UHD_SECONDS: the
// 3840x2160 row's (default 10). The machine's load is shown before and after.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"

static const double from = 10;
static const char *const out = "/tmp/jobs_bench";

static std::string stretch(const char *size, double seconds)
{
	char text[128];
	if(seconds > 0) {
		snprintf(text, sizeof text, "--size %s --from %g --to %g", size, from, from + seconds);
	} else {
		snprintf(text, sizeof text, "--size %s --from %g", size, from);
	}
	return text;
}

static double capture(const std::string &args)
{
	return timed(std::string("'") + CAPTURE_BIN + "' " + args + " -q -y -o " + out + ".mp4");
}

int main(int argc, char **argv)
{
	double seconds = argc > 1 ? atof(argv[1]) : 0, uhd_seconds = argc > 2 ? atof(argv[2]) : 10;
	printf("load before: %s\n", load_average().c_str());
	printf("%-10s %8s %8s %8s %8s %8s %9s\n", "size", "1 proc", "jobs 2", "jobs 4", "jobs 8",
	       "default", "best/one");
	struct Row {
		const char *size;
		double seconds;
	};
	const Row rows[] = {{"1280x720", seconds}, {"1920x1080", seconds}, {"3840x2160", uhd_seconds}};
	for(const Row &r : rows) {
		std::string s = stretch(r.size, r.seconds);
		double one = capture(s + " --jobs 1");
		printf("%-10s %7.1fs", r.size, one);
		fflush(stdout);
		double best = one;
		for(int n : {2, 4, 8}) {
			double t = capture(s + " --jobs " + std::to_string(n));
			best = std::min(best, t);
			printf(" %7.1fs", t);
			fflush(stdout);
		}
		double chosen = capture(s);
		printf(" %7.1fs %8.2fx  (default %.2fx)\n", chosen, one / best, one / chosen);
	}

	// five sets of three cores, as five machines of three cores each
	const char *sets[] = {"0-2", "3-5", "6-8", "9-11", "12-14"};
	if(std::thread::hardware_concurrency() >= 15) {
		std::string s = stretch("1280x720", seconds > 0 ? seconds : 0);
		double one = timed("LP_NUM_THREADS=3 taskset -c 0-2 '" + std::string(CAPTURE_BIN) + "' " +
		                   s + " --jobs 1 -q -y -o " + out + ".mp4");
		std::string segments;
		for(int k = 0; k < 5; k++) {
			segments += "LP_NUM_THREADS=3 taskset -c " + std::string(sets[k]) + " '" + CAPTURE_BIN +
			            "' " + s + " --segment " + std::to_string(k + 1) + "/5 -q -y -o " + out +
			            "-" + std::to_string(k + 1) + ".nut & ";
		}
		double spread = timed("{ " + segments + "wait; } && '" + std::string(CAPTURE_BIN) +
		                      "' --join " + out + "-[1-5].nut -q -y -o " + out + ".mp4");
		printf("1280x720 on 5 sets of 3 cores: one set %.1fs, five segments and the join %.1fs, "
		       "ratio %.3f (0.2 is linear, goal at most 0.25)\n",
		       one, spread, spread / one);
		for(int k = 1; k <= 5; k++)
			remove((std::string(out) + "-" + std::to_string(k) + ".nut").c_str());
	}
	remove((std::string(out) + ".mp4").c_str());
	printf("load after: %s\n", load_average().c_str());
	return 0;
}
