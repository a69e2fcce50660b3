// Wall-clock helpers: the monotonic clock on Linux, gettimeofday on macOS.
#include "timer.h"

#include <errno.h>
#include <time.h>

#ifdef __APPLE__
#include <sys/time.h>

// Keeps the first clock reading as the origin and reports the milliseconds since. Timer stores two
// such readings: the elapsed time is the current or paused reading minus start_time. A pause is
// taken out by moving start_time forward.
unsigned long get_time_msec()
{
	static struct timeval origin;
	struct timeval now;
	gettimeofday(&now, 0);

	if(origin.tv_sec == 0 && origin.tv_usec == 0) {
		origin = now;
		return 0;
	}
	return (now.tv_sec - origin.tv_sec) * 1000 + (now.tv_usec - origin.tv_usec) / 1000;
}
#else
unsigned long get_time_msec()
{
	static struct timespec origin;
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);

	if(origin.tv_sec == 0 && origin.tv_nsec == 0) {
		origin = now;
		return 0;
	}
	return (now.tv_sec - origin.tv_sec) * 1000 + (now.tv_nsec - origin.tv_nsec) / 1000000;
}
#endif

void sleep_msec(unsigned long msec)
{
	// nanosleep, not usleep: its 32-bit microsecond count would wrap after 71 minutes
	struct timespec left;
	left.tv_sec = msec / 1000;
	left.tv_nsec = (msec % 1000) * 1000000;
	// An interrupted nanosleep writes the time still to go into left, so the next round sleeps
	// only the rest.
	while(nanosleep(&left, &left) == -1 && errno == EINTR) {
	}
}

double get_time_sec()
{
	return (double)((float)get_time_msec() / 1000.0f);
}

void sleep_sec(double sec)
{
	if(sec > 0) {
		sleep_msec((unsigned long)(sec * 1000.0));
	}
}

Timer::Timer()
{
	reset();
}

void Timer::reset()
{
	pause_time = 0;
	start_time = get_time_msec();
}

void Timer::start()
{
	if(is_running()) return;
	// Moves the start by the length of the pause: started at 100, stopped at 400 and resumed at
	// 1000, start_time becomes 700 and get_msec still gives 300.
	start_time += get_time_msec() - pause_time;
	pause_time = 0;
}

void Timer::stop()
{
	if(!is_running()) return;
	pause_time = get_time_msec();
}

bool Timer::is_running() const
{
	return pause_time == 0;
}

unsigned long Timer::get_msec() const
{
	return (is_running() ? get_time_msec() : pause_time) - start_time;
}

double Timer::get_sec() const
{
	return (double)get_msec() / 1000.0;
}
