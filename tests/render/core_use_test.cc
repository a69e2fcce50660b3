// What the automatic flush decides from: the cores' ticks in /proc/stat, a thread's ticks,
// the threads counted as others, and the choice itself.
#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core_use.h"
#include "flush.h"

using namespace gourdfall;

TEST(CoreUse, CpuTicksAddTheListedCoresBusyAndTotal)
{
	// fields: user nice system idle iowait irq softirq steal guest guest_nice
	const std::string stat = "cpu  37 1 8 240 14 1 2 3 5 0\n"
	                         "cpu0 10 1 5 100 4 1 2 3 0 0\n"
	                         "cpu1 20 0 0 50 0 0 0 0 0 0\n"
	                         "cpu2 7 0 3 90 10 0 0 0 5 0\n"
	                         "intr 12345 6 7\n"
	                         "ctxt 999\n";
	struct {
		std::vector<int> cpus;
		bool found;
		long long busy, total;
	} cases[] = {
	    // idle and iowait are not busy; guest time is already counted in user
	    {{0, 2}, true, 22 + 10, 126 + 110},
	    {{1}, true, 20, 70},
	    {{0, 5}, false, 0, 0}, // a core the text does not have
	    {{}, false, 0, 0},
	};
	for(auto &c : cases) {
		long long busy = -1, total = -1;
		EXPECT_EQ(cpu_ticks(stat, c.cpus, &busy, &total), c.found) << c.cpus.size();
		if(c.found) {
			EXPECT_EQ(busy, c.busy);
			EXPECT_EQ(total, c.total);
		}
	}
}

TEST(CoreUse, ThreadTicksAreUserAndSystemAfterTheName)
{
	struct {
		const char *stat;
		bool ok;
		long long ticks;
	} cases[] = {
	    {"4242 (llvmpipe-3) S 1 2 3 4 5 6 7 8 9 10 250 30 7 7 20 0", true, 280},
	    // a name may hold spaces and parentheses; only the last ')' ends it
	    {"77 (a) b (c) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14", true, 23},
	    {"77 (short) R 1 2 3 4 5 6 7 8 9 10 11", false, 0},
	    {"no name at all", false, 0},
	};
	for(auto &c : cases) {
		long long ticks = -1;
		EXPECT_EQ(thread_ticks(c.stat, &ticks), c.ok) << c.stat;
		if(c.ok) {
			EXPECT_EQ(ticks, c.ticks) << c.stat;
		}
	}
}

static double thread_cpu_seconds()
{
	timespec t;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return t.tv_sec + t.tv_nsec * 1e-9;
}

static double wall_seconds()
{
	timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec + t.tv_nsec * 1e-9;
}

static double cpu_seconds_of(std::thread &t)
{
	clockid_t clock;
	timespec ts = {};
	if(pthread_getcpuclockid(t.native_handle(), &clock) == 0) clock_gettime(clock, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Spins until told to stop, then adds the CPU time it got.
static void spin(const std::atomic<bool> &stop, std::atomic<double> *cpu)
{
	double start = thread_cpu_seconds();
	while(!stop) {
	}
	double used = thread_cpu_seconds() - start;
	for(double old = *cpu; !cpu->compare_exchange_weak(old, old + used);) {
	}
}

// Only the calling thread and the rasteriser's count as the drawing: a capture's encoders
// take cores from the rasteriser as another program would. The kernel's own clock of each
// thread says what to expect, however busy the machine is with other work.
TEST(CoreUse, DrawingIsTheCallingThreadAndOtherThreadsAreOthers)
{
	const double tick = 0.05; // /proc counts in hundredths of a second, on several cores
	CoreUseMeter meter;
	CoreUse use = {};
	ASSERT_FALSE(meter.measure(&use)); // nothing to compare with yet

	// the calling thread alone, busy
	double start = wall_seconds();
	std::atomic<bool> stop{false};
	std::atomic<double> caller_cpu{0};
	std::thread timer([&stop] {
		std::this_thread::sleep_for(std::chrono::milliseconds(400));
		stop = true;
	});
	spin(stop, &caller_cpu);
	timer.join();
	ASSERT_TRUE(meter.measure(&use));
	double elapsed = wall_seconds() - start;
	EXPECT_NEAR(use.drawing_busy, caller_cpu / elapsed, tick);
	EXPECT_EQ(use.rasterisers, 0); // no GL here

	// other threads busy while the caller sleeps: none of it is the drawing's
	start = wall_seconds();
	stop = false;
	std::vector<std::thread> hogs;
	for(int i = 0; i < 4; i++)
		hogs.emplace_back([&stop] {
			while(!stop) {
			}
		});
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	// their time so far, all of it inside the reading's stretch: what they get after it,
	// while a loaded machine keeps this thread waiting, is not
	double hogs_before = 0;
	for(std::thread &t : hogs)
		hogs_before += cpu_seconds_of(t);
	bool measured = meter.measure(&use); // while they run, as an encoder would
	elapsed = wall_seconds() - start;
	stop = true;
	for(std::thread &t : hogs)
		t.join();
	ASSERT_TRUE(measured);
	EXPECT_LT(use.drawing_busy, tick);
	EXPECT_GT(use.others_busy, hogs_before / elapsed - tick * 4);
	EXPECT_GT(use.cores, 0);
	EXPECT_LE(use.others_busy + use.drawing_busy, use.cores + tick);
}

TEST(FlushPolicy, AutomaticChoiceFollowsTheFreeCores)
{
	struct {
		int cores;
		double others_busy;
		int rasterisers;
		bool flush;
	} cases[] = {
	    {15, 0.0, 15, true},  // a quiet machine: the rasteriser draws while the shells are made
	    {15, 7.4, 15, true},  // half the threads still have cores of their own
	    {15, 8.0, 15, false}, // fewer: a flush only makes them wait on each other
	    {15, 13.0, 15, false}, {15, 12.0, 4, true},
	    {15, 13.5, 4, false},  {3, 0.0, 3, true}, // one of several segments pinned to its own cores
	    {15, 15.0, 0, true}, // no software rasteriser: a GPU driver, where flushing is free
	};
	for(auto &c : cases) {
		CoreUse use = {c.cores, c.others_busy, 1.0, c.rasterisers};
		EXPECT_EQ(flushes_pay(use), c.flush)
		    << c.cores << " cores, " << c.others_busy << " busy, " << c.rasterisers << " threads";
	}
}
