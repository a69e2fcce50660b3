// Progress text and its pacing.
#include "capture_progress.h"

#include <unistd.h>

#include <cmath>

std::string progress_text(long done, long total, double elapsed_sec)
{
	double fps = elapsed_sec > 0 ? done / elapsed_sec : 0;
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
	std::string text = progress_text(done, total, elapsed());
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
	auto since = std::chrono::steady_clock::now() - last_shown;
	if(since >= (terminal ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000))) {
		show(done, "");
	}
}

void ProgressLine::finish(long done)
{
	if(!quiet) show(done, "\n");
}
