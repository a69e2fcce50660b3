// Progress text and its pacing.
#include "capture_progress.h"

#include <unistd.h>

#include <cmath>

// Turns a count of finished frames into a status line and paces its drawing. ProgressLine passes
// each moment to RecentRate, whose rate joins the counts in progress_text; update() holds back
// until its interval has passed, while finish() draws at once. With 600 of 1800 frames done at 16
// fps, 1200 / 16 is 75 seconds, shown as "1:15 left".
std::string progress_text(long done, long total, double fps)
{
	char left[32] = "time left unknown";
	if(fps > 0) {
		long sec = std::lround((total - done) / fps);
		snprintf(left, sizeof left, "%ld:%02ld left", sec / 60, sec % 60);
	}
	char text[128];
	snprintf(text, sizeof text, "frame %ld/%ld (%.1f%%), %.1f fps, %s", done, total,
	         total ? 100.0 * done / total : 100.0, fps, left);
	return text;
}

void RecentRate::add(double seconds, long done)
{
	// With a window of 20 and moments at 0, 5, 10 and 26 seconds, the limit is 6: 0 is dropped, 5
	// stays, and the rate spans 21 seconds.
	seen.push_back({seconds, done});
	// the oldest kept is the last one at or before the window's start
	while(seen.size() > 2 && seen[1].first <= seconds - window)
		seen.pop_front();
}

double RecentRate::fps() const
{
	if(seen.size() < 2) return 0;
	double span = seen.back().first - seen.front().first;
	// Moments with no time between them give 0, which progress_text shows as an unknown time left.
	return span > 0 ? (seen.back().second - seen.front().second) / span : 0;
}

ProgressLine::ProgressLine(long total, bool quiet, FILE *out)
    : total(total), quiet(quiet), terminal(isatty(fileno(out))), out(out),
      started(std::chrono::steady_clock::now()), last_shown(started)
{
}

double ProgressLine::elapsed() const
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void ProgressLine::show(long done, const char *end)
{
	rate.add(elapsed(), done);
	std::string text = progress_text(done, total, rate.fps());
	if(terminal) {
		// pad over the rest of a longer line drawn before
		size_t width = text.size();
		if(width < shown_width) text.append(shown_width - width, ' ');
		shown_width = width;
		fprintf(out, "\r%s%s", text.c_str(), end);
	} else {
		fprintf(out, "%s\n", text.c_str());
	}
	fflush(out);
	last_shown = std::chrono::steady_clock::now();
}

void ProgressLine::update(long done)
{
	if(quiet) return;
	rate.add(elapsed(), done);
	auto since = std::chrono::steady_clock::now() - last_shown;
	if(since >= (terminal ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000))) {
		show(done, "");
	}
}

void ProgressLine::finish(long done)
{
	if(!quiet) show(done, "\n");
}
