// Wall-clock helpers in milliseconds and seconds, and a pausable stopwatch.
// All readings count from the first call of get_time_msec in the process.
#ifndef TIMER_H_
#define TIMER_H_

#include "timer_api.h"

TIMER_API_BEGIN

unsigned long get_time_msec(); // the first call returns 0
void sleep_msec(unsigned long msec);
double get_time_sec();
void sleep_sec(double sec); // returns at once when sec <= 0

class Timer {
  public:
	unsigned long start_time;
	unsigned long pause_time; // 0 while running

	Timer();

	void reset();
	void start();
	void stop();
	bool is_running() const;

	unsigned long get_msec() const;
	double get_sec() const;
};

TIMER_API_END

#endif
