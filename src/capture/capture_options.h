// The capture's command line: frame rate, size, stretch, encoding and output, checked in
// full before any work starts. Long options are matched exactly, never abbreviated.
#ifndef CAPTURE_OPTIONS_H_
#define CAPTURE_OPTIONS_H_

#include <string>
#include <vector>

#include "capture_timing.h"

enum class Preset { standard, party, archive };

// Seconds of show time, 0 or more, from a text that it fills: seconds ("65.25"), M:SS or
// H:MM:SS with an optional fraction ("1:05.25", "0:01:05.25"), each form the same number.
bool parse_seconds(const char *text, double *value);
// A whole number in [lo, hi] that fills the whole text.
bool parse_int(const char *text, long lo, long hi, long *value);
// N, or NUM/DEN with NUM/DEN from 1 to 240 frames per second, as --fps takes it.
bool parse_rate(const char *text, FrameRate *fps);
// "K/N" with 1 <= K <= N <= 10000, as --segment takes it.
bool parse_segment(const char *text, int *k, int *n);

bool parse_preset(const char *name, Preset *preset);
const char *preset_name(Preset preset);
bool is_x264_preset(const char *name);
std::string x264_preset_names();             // "ultrafast, superfast, ..., placebo"
std::string segment_file_name(int k, int n); // "gourdfall-3-of-8.nut"

struct CaptureOptions {
	FrameRate fps = 60;
	int width = 1280, height = 720;
	double from = 0;                      // seconds of show time
	double to = -1;                       // seconds; below 0: until the timeline ends
	std::string png_dir;                  // set: PNG frames and a WAV instead of a video
	std::string output = "gourdfall.mp4"; // the video, unless png_dir is set; "-": stdout
	bool output_given = false;
	std::string progress; // set: key=value progress for programs there ("-": stdout)
	bool quiet = false;   // no progress and no notes, only errors
	bool force = false;   // an existing output may be replaced
	bool help = false;
	bool version = false; // --version: print the version and do nothing else

	Preset preset = Preset::standard;
	int crf = -1;            // x264's constant quality; below 0: the preset's
	long bitrate = 0;        // video bits per second; 0: the preset's
	std::string x264_preset; // empty: the preset's
	int x264_threads = 0;    // x264's threads; 0: its own choice
	int jobs = 0;            // processes side by side; 0: the default for this machine
	int segment = 0;         // from 1, of `segments`; 0: the whole stretch
	int segments = 0;
	int supersample = 1;           // each frame drawn at this many times the size, then filtered
	int audio_rate = 0;            // the video's sound in samples per second; 0: the soundtrack's
	bool joining = false;          // --join: the positional names are segment files
	std::vector<std::string> join; // segment files to join into the output
};

// Fills opt from argv. False with a one-line reason in *error for any bad option or value.
bool parse_capture_options(int argc, char **argv, CaptureOptions *opt, std::string *error);

// Makes the output, the --png folder, the progress file and the segments to join absolute against
// dir, the folder the user started from, for a capture that runs inside its data folder: relative
// names, the default ones included, keep naming places there; "-" stays standard output.
void resolve_names_from(const std::string &dir, CaptureOptions *opt);

// The name of the variable through which a launcher passes that folder.
extern const char *const start_dir_variable; // "GOURDFALL_START_DIR"

const char *capture_usage();

#endif
