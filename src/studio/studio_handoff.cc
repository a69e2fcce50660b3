// The capture command line, with times in the fewest digits that keep whole milliseconds.
#include "studio_handoff.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// Builds the capture command from the transport's state, where a loop wins over being paused.
// Times are rounded to whole milliseconds first, and the file name and the --from and --to options
// both come from those numbers. The program's path is worked out separately by capture_program and
// passed in.
static std::string seconds_text(long msec)
{
	char text[32];
	snprintf(text, sizeof text, "%ld.%03ld", msec / 1000, msec % 1000);
	std::string s = text;
	// 12500 gives 12.500, then 12.5; 10000 gives 10.000, then "10." and 10, the point keeping the
	// whole number's zeros from being stripped.
	s.erase(s.find_last_not_of('0') + 1);
	if(s.back() == '.') s.pop_back();
	return s;
}

static long msec_of(double sec)
{
	return std::lround(sec * 1000.0);
}

std::string capture_program(const std::string &studio_exe)
{
	std::error_code err;
	fs::path capture = fs::path(studio_exe).parent_path() / ".." / "capture" / "gourdfall-capture";
	if(access(capture.c_str(), X_OK) != 0) return "scripts/capture.sh";
	fs::path here = fs::current_path(err);
	fs::path from_here = fs::relative(fs::weakly_canonical(capture, err), here, err);
	// A program outside the working folder is named by its full path.
	if(err || from_here.empty() || *from_here.begin() == "..") {
		return fs::weakly_canonical(capture, err).string();
	}
	return from_here.string();
}

std::string capture_command(const Transport &transport, const std::string &program)
{
	char name[48];
	std::string range;
	if(transport.looping()) {
		long t0 = msec_of(transport.loop_start()), t1 = msec_of(transport.loop_end());
		snprintf(name, sizeof name, "loop_%07ld-%07ld.mp4", t0, t1);
		range = " --from " + seconds_text(t0) + " --to " + seconds_text(t1);
	} else if(!transport.playing()) {
		long t = msec_of(transport.shown_position());
		snprintf(name, sizeof name, "frame_%07ld.mp4", t);
		// One millisecond long: paused at 2500, it is --from 2.5 --to 2.501.
		range = " --from " + seconds_text(t) + " --to " + seconds_text(t + 1);
	} else {
		snprintf(name, sizeof name, "gourdfall.mp4");
	}
	return program + range + " -o " + name;
}
