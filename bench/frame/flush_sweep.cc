// Where a frame should flush, swept: the direct drawing of the show's frame with flushes
// after the scene and every k shells (and at the scene's change of mesh and every 8 shells,
// as the show flushed before), against no flushes, and the show with its automatic choice,
// at 4, 8 and 15 rasteriser threads, 1280x720 and 1920x1080, on the machine as it is and
// beside busy loops that leave three quarters, a half and a quarter of the threads' count
// of cores free. Prints, per setting, the cores found free during the run (core_use.h's
// measure), the median of the per-frame ratios of each way to no flushes, and the share of
// the show's points where it flushed.
//
// Each setting runs in a child process of its own (the thread count is read when the
// context is made), which prints key=value lines; the parent prints the tables and the
// load average. In a child every way draws the same show time one after the other, each
// going first in turn; the busy loops are the child's own threads, started before and
// ended after its timed frames. Run from the source root under an X server with a screen
// of at least 1920x1080:
//   xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/bench/frame/flush_sweep [SECONDS]
// SECONDS (default 16) is each setting's time for its frames, after a warm-up.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "core_use.h"
#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"
#include "direct_frame.h"
#include "dsys.h"
#include "flush.h"
#include "linea.h"

using Clock = std::chrono::steady_clock;

struct Way {
	const char *name;
	FlushSchedule flushes; // for the direct drawing; the show's own way has none here
};

// the first is the base of the ratios; "batch+8" the show's flushes before they were
// scheduled (at the scene's change of mesh too); the last is the show as it ships
static const Way ways[] = {
    {"none", {false, false, 0}}, {"batch+8", {true, true, 8}},
    {"scene", {false, true, 0}}, {"k=4", {false, true, 4}},
    {"k=8", {false, true, 8}},   {"k=16", {false, true, 16}},
    {"k=32", {false, true, 32}}, {"show", {}},
};
static const size_t way_count = sizeof ways / sizeof ways[0], show_way = way_count - 1;

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v.empty() ? 0 : v[v.size() / 2];
}

static std::string load_average()
{
	char line[128] = "unknown";
	if(FILE *fp = fopen("/proc/loadavg", "r")) {
		if(!fgets(line, sizeof line, fp)) strcpy(line, "unknown");
		fclose(fp);
	}
	line[strcspn(line, "\n")] = 0;
	return line;
}

// One setting: this process's window, thread count and busy loops.
static int run_setting(int width, int height, int hogs, double seconds)
{
	keep_frame_memory(); // as the show: glibc keeps the frame's memory between frames
	int argc = 1;
	char arg0[] = "flush_sweep";
	char *argv[] = {arg0, nullptr};
	glutInit(&argc, argv);
	glutInitWindowSize(width, height);
	glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
	glutCreateWindow("flush sweep");
	if(!init_world()) return 1;
	set_projection(width, height);
	DirectFrame direct;

	auto frame_ms = [](const std::function<void()> &draw) {
		Clock::time_point start = Clock::now();
		draw();
		glutSwapBuffers();
		glFinish();
		return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
	};
	draw_frame(0); // the timeline starts at source time 0, as in the show
	for(int i = 0; i < 3; i++) {
		frame_ms([] { draw_frame(0); });
		frame_ms([&] { direct.draw(0, 45, ways[1].flushes); });
	}

	std::atomic<bool> stop{false};
	std::vector<std::thread> loops;
	for(int i = 0; i < hogs; i++) {
		loops.emplace_back([&stop] {
			while(!stop) {
			}
		});
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the show's first reading

	gourdfall::CoreUseMeter meter;
	gourdfall::CoreUse use = {};
	meter.measure(&use);
	std::vector<std::vector<double>> ms(way_count), ratio(way_count);
	long show_points = 0, show_flushes = 0;
	Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
	                                           std::chrono::duration<double>(seconds));
	for(int k = 0; Clock::now() < end || k < 5; k++) {
		// show times spread over the first 80 s, where the show has its whole range of shells
		unsigned int msec = (unsigned int)(80000.0 * std::fmod(k * 0.618034, 1.0));
		float sec = msec / 1000.0f;
		std::vector<double> t(way_count);
		for(size_t j = 0; j < way_count; j++) {
			size_t w = (j + k) % way_count;
			if(w == show_way) {
				gourdfall::FlushRecord before = gourdfall::flush_record();
				t[w] = frame_ms([msec] { draw_frame(msec); });
				gourdfall::FlushRecord after = gourdfall::flush_record();
				show_points += after.points - before.points;
				show_flushes += after.flushes - before.flushes;
			} else {
				dsys_update(demo, dsys_msec_to_dtime(msec));
				int shells = (int)(fbm1(sec + sec, 2) * 28.0 + 45.0);
				t[w] = frame_ms([&] { direct.draw(sec, shells, ways[w].flushes); });
			}
		}
		for(size_t w = 0; w < way_count; w++) {
			ms[w].push_back(t[w]);
			ratio[w].push_back(t[w] / t[0]);
		}
	}
	bool measured = meter.measure(&use);
	stop = true;
	for(std::thread &t : loops)
		t.join();

	printf("frames=%zu cores=%d free=%.2f rasterisers=%d show_flush_share=%.2f\n", ms[0].size(),
	       use.cores, measured ? use.cores - use.others_busy : -1.0, use.rasterisers,
	       show_points ? (double)show_flushes / show_points : 0.0);
	for(size_t w = 0; w < way_count; w++)
		printf("way=%s median_ms=%.2f ratio=%.3f\n", ways[w].name, median(ms[w]), median(ratio[w]));
	return 0;
}

struct Result {
	int hogs;
	std::map<std::string, std::string> setting;            // the child's first line
	std::map<std::string, std::pair<double, double>> ways; // name -> median ms, ratio
};

static std::map<std::string, std::string> key_values(const std::string &line)
{
	std::map<std::string, std::string> kv;
	size_t at = 0;
	while(at < line.size()) {
		size_t end = std::min(line.find(' ', at), line.size()), eq = line.find('=', at);
		if(eq < end) kv[line.substr(at, eq - at)] = line.substr(eq + 1, end - eq - 1);
		at = end + 1;
	}
	return kv;
}

static bool run_child(const char *self, int width, int height, int threads, int hogs,
                      double seconds, Result *result)
{
	int out[2];
	if(pipe(out) != 0) return false;
	pid_t pid = fork();
	if(pid == 0) {
		dup2(out[1], STDOUT_FILENO);
		close(out[0]);
		close(out[1]);
		setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
		std::string w = std::to_string(width), h = std::to_string(height), n = std::to_string(hogs),
		            s = std::to_string(seconds);
		execl(self, self, "--setting", w.c_str(), h.c_str(), n.c_str(), s.c_str(), (char *)nullptr);
		_exit(127);
	}
	close(out[1]);
	FILE *in = fdopen(out[0], "r");
	char line[512];
	result->hogs = hogs;
	while(fgets(line, sizeof line, in)) {
		line[strcspn(line, "\n")] = 0;
		// the world's own progress lines go by
		std::map<std::string, std::string> kv = key_values(line);
		if(strncmp(line, "frames=", 7) == 0) result->setting = kv;
		if(strncmp(line, "way=", 4) == 0) {
			result->ways[kv["way"]] = {atof(kv["median_ms"].c_str()), atof(kv["ratio"].c_str())};
		}
	}
	fclose(in);
	int status;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0 && result->ways.size() == way_count;
}

int main(int argc, char **argv)
{
	if(argc == 6 && strcmp(argv[1], "--setting") == 0)
		return run_setting(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atof(argv[5]));
	double seconds = argc > 1 ? atof(argv[1]) : 16.0;
	int cores = (int)std::thread::hardware_concurrency();
	const int sizes[][2] = {{1280, 720}, {1920, 1080}};
	bool all_ran = true;
	for(const auto &size : sizes) {
		for(int threads : {4, 8, 15}) {
			printf("\n%dx%d, LP_NUM_THREADS=%d, %d cores; load average before: %s\n", size[0],
			       size[1], threads, cores, load_average().c_str());
			printf("%-6s %6s %6s %6s", "loops", "free", "frames", "none");
			for(size_t w = 1; w < way_count; w++)
				printf(" %8s", ways[w].name);
			printf(" %7s\n", "flushed");
			std::vector<int> hog_counts = {0};
			for(double free_share : {0.75, 0.5, 0.25}) {
				int hogs = std::max(0, cores - (int)std::lround(threads * free_share));
				if(std::find(hog_counts.begin(), hog_counts.end(), hogs) == hog_counts.end())
					hog_counts.push_back(hogs);
			}
			for(int hogs : hog_counts) {
				Result r;
				if(!run_child(argv[0], size[0], size[1], threads, hogs, seconds, &r)) {
					printf("%-6d the setting's run failed\n", hogs);
					all_ran = false;
					continue;
				}
				printf("%-6d %6s %6s %6.1f", hogs, r.setting["free"].c_str(),
				       r.setting["frames"].c_str(), r.ways["none"].first);
				for(size_t w = 1; w < way_count; w++)
					printf(" %8.3f", r.ways[ways[w].name].second);
				printf(" %7s\n", r.setting["show_flush_share"].c_str());
				fflush(stdout);
			}
		}
	}
	printf("\nload average after: %s\n", load_average().c_str());
	return all_ran ? 0 : 1;
}
