// The capture's command line: frame rate, size, stretch and output, checked in full
// before any work starts.
#ifndef CAPTURE_OPTIONS_H_
#define CAPTURE_OPTIONS_H_

#include <string>

struct CaptureOptions {
	int fps = 60;
	int width = 1280, height = 720;
	double from = 0;                      // seconds of show time
	double to = -1;                       // seconds; below 0: until the timeline ends
	std::string png_dir;                  // set: PNG frames and a WAV instead of an MP4
	std::string output = "gourdfall.mp4"; // the MP4, unless png_dir is set
	bool quiet = false;                   // no progress and no notes, only errors
	bool force = false;                   // an existing output may be replaced
	bool help = false;
};

// Fills opt from argv. False with a one-line reason in *error for any bad option or value.
bool parse_capture_options(int argc, char **argv, CaptureOptions *opt, std::string *error);

const char *capture_usage();

#endif
