// The progress line on stderr: frames done of total, frames per second, time left.
// Redrawn in place on a terminal; elsewhere (a log, a pipe) one plain line a second.
#ifndef CAPTURE_PROGRESS_H_
#define CAPTURE_PROGRESS_H_

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

// e.g. "frame 120/6480 (1.9%), 24.1 fps, 4:23 left", at that rate
std::string progress_text(long done, long total, double fps);

// Frames per second over the last `window` seconds, so that the time left follows a
// capture whose speed changes rather than its average since the start.
class RecentRate {
  public:
	explicit RecentRate(double window) : window(window) {}
	void add(double seconds, long done); // in order of time
	double fps() const;                  // 0 until there are two moments apart

  private:
	double window;
	std::deque<std::pair<double, long>> seen; // the window's moments, and one before it
};

class ProgressLine {
  public:
	ProgressLine(long total, bool quiet, FILE *out = stderr);
	void update(long done);
	void finish(long done); // the last state, and a newline on a terminal

	double elapsed() const; // seconds since construction

  private:
	long total;
	bool quiet, terminal;
	FILE *out;
	std::chrono::steady_clock::time_point started, last_shown;
	size_t shown_width = 0;
	RecentRate rate{20};

	void show(long done, const char *end);
};

#endif
