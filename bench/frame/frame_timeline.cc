// The issue/rasterise timeline of one show frame: how long the main thread issues (vertex
// work, triangle setup and binning), how much CPU the rasteriser's threads spend, the bound
// max(issue, CPU / threads) against the frame's time, and one frame drawn in 1 ms steps:
// the main thread's and the rasterisers' busy cores and the flushes. Flushes always, then
// never, at a moment of SHELLS glow shells (default 45), over FRAMES frames (default 15).
// Run from the source root under an X server:
//   LP_NUM_THREADS=15 scripts/headless.sh build/bench/frame/frame_timeline [SHELLS [FRAMES]]
// The busy time comes from the threads' CPU clocks, read every 0.2 ms by a thread of its
// own (which costs a little of one core).

#include <dirent.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"
#include "flush.h"

using Clock = std::chrono::steady_clock;

static double since(Clock::time_point start, Clock::time_point t)
{
	return std::chrono::duration<double, std::milli>(t - start).count();
}

static std::vector<Clock::time_point> flush_times;

// the drawing's glFlush calls land here, then in the driver
extern "C" void glFlush()
{
	static auto driver = (void (*)())dlsym(RTLD_NEXT, "glFlush");
	flush_times.push_back(Clock::now());
	driver();
}

// A thread's CPU clock by its id: Linux's encoding of a per-thread scheduler clock, as
// pthread_getcpuclockid makes it.
// Unlike /proc's schedstat it counts a running thread up to now.
static clockid_t thread_clock(int tid)
{
	return (clockid_t)((~(unsigned)tid << 3) | 6);
}

static long long run_ns(clockid_t clock)
{
	timespec t;
	if(clock_gettime(clock, &t) != 0) return 0;
	return t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Sample {
	Clock::time_point t;
	long long main_ns, raster_ns;
};

class Sampler {
  public:
	Sampler()
	{
		main_clock = thread_clock(gettid());
		DIR *tasks = opendir("/proc/self/task");
		while(dirent *entry = tasks ? readdir(tasks) : nullptr) {
			char name[32] = "";
			std::string comm = std::string("/proc/self/task/") + entry->d_name + "/comm";
			if(FILE *fp = fopen(comm.c_str(), "r")) {
				if(!fgets(name, sizeof name, fp)) name[0] = 0;
				fclose(fp);
			}
			if(strncmp(name, "llvmpipe-", 9) == 0)
				raster_clocks.push_back(thread_clock(atoi(entry->d_name)));
		}
		if(tasks) closedir(tasks);
		worker = std::thread([this] {
			while(!stop) {
				Sample s = take();
				{
					std::lock_guard<std::mutex> lock(mutex);
					if(recording) samples.push_back(s);
				}
				std::this_thread::sleep_for(std::chrono::microseconds(200));
			}
		});
	}
	~Sampler()
	{
		stop = true;
		worker.join();
	}
	int rasterisers() const { return (int)raster_clocks.size(); }
	void start()
	{
		std::lock_guard<std::mutex> lock(mutex);
		samples.assign(1, take());
		recording = true;
	}
	std::vector<Sample> finish()
	{
		std::lock_guard<std::mutex> lock(mutex);
		recording = false;
		samples.push_back(take());
		return samples;
	}

  private:
	Sample take() const
	{
		Sample s = {Clock::now(), run_ns(main_clock), 0};
		for(clockid_t c : raster_clocks)
			s.raster_ns += run_ns(c);
		return s;
	}

	clockid_t main_clock;
	std::vector<int> raster_clocks;
	std::mutex mutex;
	std::vector<Sample> samples;
	bool recording = false;
	std::atomic<bool> stop{false};
	std::thread worker;
};

struct FrameTimes {
	double issue_ms, main_cpu_ms, raster_cpu_ms, frame_ms;
	std::vector<Sample> samples;
	std::vector<double> flushes_ms;
	Clock::time_point start;
};

static FrameTimes timed_frame(Sampler &sampler, unsigned int msec)
{
	FrameTimes f;
	flush_times.clear();
	sampler.start();
	f.start = Clock::now();
	draw_frame(msec);
	Clock::time_point issued = Clock::now();
	glutSwapBuffers();
	glFinish();
	Clock::time_point shown = Clock::now();
	f.samples = sampler.finish();
	f.issue_ms = since(f.start, issued);
	f.frame_ms = since(f.start, shown);
	f.main_cpu_ms = (f.samples.back().main_ns - f.samples.front().main_ns) / 1e6;
	f.raster_cpu_ms = (f.samples.back().raster_ns - f.samples.front().raster_ns) / 1e6;
	for(Clock::time_point t : flush_times)
		f.flushes_ms.push_back(since(f.start, t));
	return f;
}

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

// The frame in 1 ms steps: cores' worth of the main thread and of the rasterisers.
static void print_timeline(const FrameTimes &f, int rasterisers)
{
	printf("  ms  main  raster  (one # per rasteriser thread busy; F: a glFlush, GLUT's at the "
	       "swap too)\n");
	const std::vector<Sample> &s = f.samples;
	size_t at = 0;
	for(int ms = 0; ms < (int)f.frame_ms + 1; ms++) {
		// busy time between the samples nearest the step's ends
		auto nearest = [&](double t) {
			while(at + 1 < s.size() && since(f.start, s[at + 1].t) <= t)
				at++;
			return at;
		};
		size_t a = nearest(ms), b = nearest(ms + 1);
		double span = b > a ? since(s[a].t, s[b].t) : 0;
		double main_busy = span > 0 ? (s[b].main_ns - s[a].main_ns) / 1e6 / span : 0;
		double raster_busy = span > 0 ? (s[b].raster_ns - s[a].raster_ns) / 1e6 / span : 0;
		int flushes = (int)std::count_if(f.flushes_ms.begin(), f.flushes_ms.end(),
		                                 [ms](double t) { return t >= ms && t < ms + 1; });
		std::string bar((size_t)std::min<double>(rasterisers, raster_busy + 0.5), '#');
		printf("%4d  %4.2f  %6.2f  %-*s %s\n", ms, main_busy, raster_busy, rasterisers, bar.c_str(),
		       std::string((size_t)flushes, 'F').c_str());
	}
}

int main(int argc, char **argv)
{
	const int width = 1280, height = 720;
	int shells = argc > 1 ? atoi(argv[1]) : 45, frames = argc > 2 ? atoi(argv[2]) : 15;
	keep_frame_memory();
	glutInit(&argc, argv);
	glutInitWindowSize(width, height);
	glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
	glutCreateWindow("frame timeline");
	if(!init_world()) return 1;
	set_projection(width, height);
	forced_shells = shells;
	const unsigned int msec = 5000;
	for(int i = 0; i < 3; i++) {
		draw_frame(msec);
		glutSwapBuffers();
		glFinish();
	}
	Sampler sampler;
	printf("\n%s, %d rasteriser threads, %dx%d, %d shells at %u ms\n",
	       (const char *)glGetString(GL_RENDERER), sampler.rasterisers(), width, height, shells,
	       msec);
	for(gourdfall::FlushPolicy policy : {gourdfall::FLUSH_ALWAYS, gourdfall::FLUSH_NEVER}) {
		gourdfall::set_flush_policy(policy);
		std::vector<FrameTimes> runs;
		for(int i = 0; i < frames; i++)
			runs.push_back(timed_frame(sampler, msec));
		auto median_of = [&](double FrameTimes::*field) {
			std::vector<double> v;
			for(const FrameTimes &f : runs)
				v.push_back(f.*field);
			return median(v);
		};
		double frame = median_of(&FrameTimes::frame_ms),
		       cpu_main = median_of(&FrameTimes::main_cpu_ms),
		       cpu_raster = median_of(&FrameTimes::raster_cpu_ms);
		double bound = std::max(cpu_main, (cpu_main + cpu_raster) / sampler.rasterisers());
		printf("\nflushes %s: medians of %d frames\n",
		       policy == gourdfall::FLUSH_ALWAYS ? "always" : "never", frames);
		printf("issue (to the swap) %.1f ms, main thread's CPU %.1f ms, rasterisers' CPU %.1f ms\n",
		       median_of(&FrameTimes::issue_ms), cpu_main, cpu_raster);
		printf("frame %.1f ms, bound max(main, all CPU / threads) %.1f ms: %.2f x the bound\n",
		       frame, bound, frame / bound);
		// the frame nearest the median, step by step
		const FrameTimes *typical = &runs[0];
		for(const FrameTimes &f : runs) {
			if(std::abs(f.frame_ms - frame) < std::abs(typical->frame_ms - frame)) typical = &f;
		}
		print_timeline(*typical, sampler.rasterisers());
	}
	return 0;
}
