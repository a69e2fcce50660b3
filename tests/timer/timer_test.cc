// Wall-clock helpers and the stopwatch. Bounds are one-sided: a loaded machine
// may oversleep, never undersleep.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "timer.h"

namespace {

// Must stay the first test of this binary: it takes the clock's origin.
TEST(Timer, ClockCountsFromFirstReading)
{
	EXPECT_EQ(get_time_msec(), 0u);
	sleep_msec(20);
	EXPECT_GE(get_time_msec(), 20u);
	EXPECT_GE(get_time_sec(), 0.02f); // divided in single precision
}

TEST(Timer, SleepsAtLeastTheTimeAsked)
{
	const struct {
		double sec;
		unsigned long min_msec;
	} cases[] = {{0.0255, 25}, {0.001, 1}, {0, 0}, {-1, 0}};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.sec);
		unsigned long before = get_time_msec();
		sleep_sec(c.sec);
		unsigned long slept = get_time_msec() - before;
		EXPECT_GE(slept, c.min_msec);
		// a non-positive request must not turn into a huge unsigned one
		if(c.sec <= 0) {
			EXPECT_LT(slept, 1000u);
		}
	}
}

void ignore_signal(int) {}

// A request past 2^32 microseconds (about 71.6 minutes) must not wrap into a
// short sleep, nor end early when a signal interrupts it.
TEST(Timer, LongSleepNeitherWrapsNorEndsOnSignal)
{
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if(child == 0) {
		struct sigaction sa = {};
		sa.sa_handler = ignore_signal;
		sigaction(SIGUSR1, &sa, 0);
		sleep_msec(4294968); // wraps to 0.7 ms in a 32-bit microsecond count
		_exit(0);
	}
	usleep(100000);
	kill(child, SIGUSR1);
	usleep(200000);
	int status;
	EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the sleep ended early";
	kill(child, SIGKILL);
	waitpid(child, &status, 0);
}

TEST(Timer, StoppedIntervalIsNotCounted)
{
	Timer timer;
	EXPECT_TRUE(timer.is_running());
	sleep_msec(100);
	timer.stop();
	EXPECT_FALSE(timer.is_running());
	unsigned long at_stop = timer.get_msec();
	EXPECT_GE(at_stop, 100u);

	sleep_msec(50);
	EXPECT_EQ(timer.get_msec(), at_stop);
	timer.stop();
	EXPECT_EQ(timer.get_msec(), at_stop);

	unsigned long before_restart = get_time_msec();
	timer.start();
	unsigned long reading = timer.get_msec();
	unsigned long since_restart = get_time_msec() - before_restart;
	EXPECT_TRUE(timer.is_running());
	EXPECT_GE(reading, at_stop);
	EXPECT_LE(reading, at_stop + since_restart);
	EXPECT_DOUBLE_EQ(timer.get_sec(), timer.get_msec() / 1000.0);

	timer.reset();
	EXPECT_TRUE(timer.is_running());
	EXPECT_LE(timer.get_msec(), get_time_msec() - before_restart);
}

} // namespace
