// The studio's command line, checked in full before any window opens.
#ifndef STUDIO_OPTIONS_H_
#define STUDIO_OPTIONS_H_

#include <string>

struct StudioOptions {
	double at = 0;       // seconds of show time to start at
	bool paused = false; // start paused (--at implies it)
	bool windowed = false;
	bool help = false;
	bool tempo = false; // print the beat grid's tempo and quit
};

// Fills opt from argv. False with a one-line reason in *error for any bad option or value.
bool parse_studio_options(int argc, char **argv, StudioOptions *opt, std::string *error);

const char *studio_usage();

#endif
