// What --supersample costs: the same stretch captured with N = 1 to 4, the four runs
// interleaved in each round, with each round's time per frame (start-up included) and its
// ratio to N = 1, and the medians, with the median time a frame costs beyond N = 1's. Run from the
// source root, where data/ and sdr/ are:
//   supersample_bench [ROUNDS [SIZE [FRAMES]]] [hog]
// (defaults 3, 1280x720, 60 frames at 10 fps from 20 s). "hog" keeps half the cores busy
// with spinning threads meanwhile, as a loaded machine would.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"

int main(int argc, char **argv)
{
	std::vector<std::string> args(argv + 1, argv + argc);
	bool hog = std::find(args.begin(), args.end(), "hog") != args.end();
	args.erase(std::remove(args.begin(), args.end(), "hog"), args.end());
	int rounds = args.size() > 0 ? atoi(args[0].c_str()) : 3;
	std::string size = args.size() > 1 ? args[1] : "1280x720";
	int frames = args.size() > 2 ? atoi(args[2].c_str()) : 60;

	char work[] = "/tmp/supersample_bench-XXXXXX";
	if(!mkdtemp(work)) {
		perror("mkdtemp");
		return 1;
	}
	CpuHog hogs(hog ? std::thread::hardware_concurrency() / 2 : 0);

	char stretch[128];
	snprintf(stretch, sizeof stretch, "--size %s --fps 10 --from 20 --to %g --jobs 1 -q -y",
	         size.c_str(), 20 + frames / 10.0);
	printf("%s, %d frames, %d rounds%s\n", size.c_str(), frames, rounds,
	       hog ? ", beside a CPU hog on half the cores" : "");
	std::vector<double> per_frame[5], ratio[5], extra[5];
	for(int r = 0; r < rounds; r++) {
		double plain = 0;
		printf("round %d:", r + 1);
		for(int n = 1; n <= 4; n++) {
			double t = timed(std::string("'") + CAPTURE_BIN + "' " + stretch + " --supersample " +
			                 std::to_string(n) + " -o " + work + "/out.mp4");
			if(n == 1) plain = t;
			per_frame[n].push_back(t / frames);
			ratio[n].push_back(t / plain);
			extra[n].push_back((t - plain) / frames);
			printf("  N=%d %.3f s/frame (%.2fx)", n, t / frames, t / plain);
			fflush(stdout);
		}
		printf("\n");
	}
	printf("medians:");
	for(int n = 1; n <= 4; n++)
		printf("  N=%d %.3f s/frame (%.2fx)", n, median(per_frame[n]), median(ratio[n]));
	printf("\nmedian cost per frame over N=1:");
	for(int n = 2; n <= 4; n++)
		printf("  N=%d +%.3f s", n, median(extra[n]));
	printf("\n");
	std::string out = std::string(work) + "/out.mp4";
	remove(out.c_str());
	rmdir(work);
	return 0;
}
