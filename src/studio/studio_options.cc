// Command-line parsing for gourdfall-studio: every option spelled out in full.
#include "studio_options.h"

#include <cstring>

#include "capture_options.h" // the seconds as the capture reads them

// The parser walks argv once, left to right, copying each recognised option into opt and stopping
// with a reason at the first one it does not know or cannot read. Both spellings of --at only pick
// out their value; one shared step after the chain then turns it into seconds. Fields set before a
// bad option stay set, so opt is complete only when true is returned.
const char *studio_usage()
{
	return "Usage: gourdfall-studio [options]\n"
	       "Plays the show with a transport, a timeline editor and live reloading of its\n"
	       "script, shaders and images. Run it from the folder that holds data/ and sdr/.\n"
	       "\n"
	       "  --at T         start paused at T of show time: seconds, M:SS or H:MM:SS\n"
	       "  --paused       start paused\n"
	       "  -w, -windowed  run in a window instead of full screen\n"
	       "  --tempo        print the tempo of the beat grid, where it came from and its\n"
	       "                 first beat, then quit\n"
	       "  --help         this text\n"
	       "  --version      the version\n"
	       "\n"
	       "Keys: Space play/pause, Left/Right 1 s (Shift: 10 s), ',' '.' one frame while\n"
	       "paused, Home start, '[' ']' previous/next event, 'l' loop the event, Tab the UI,\n"
	       "'p' grab a PNG, 'c' print the capture command, 'f' full screen, 'w' wireframe,\n"
	       "Escape quit.\n"
	       "Editing: Up/Down select, Ctrl+Left/Right a beat (with Shift a bar), Alt+Left/Right\n"
	       "a frame, Ctrl+Up/Down its length, 'n' new event, Delete, Ctrl+Z undo, Ctrl+Y redo,\n"
	       "Ctrl+S save, Ctrl+R take the script on disk after a conflict.\n"
	       "\n"
	       "Exit status: 0 quit, 1 failed to start, 2 bad option.\n";
}

bool parse_studio_options(int argc, char **argv, StudioOptions *opt, std::string *error)
{
	for(int i = 1; i < argc; i++) {
		const char *arg = argv[i];
		const char *at_value = nullptr;
		if(strcmp(arg, "--at") == 0) {
			if(i + 1 >= argc) {
				*error = "--at needs a number of seconds";
				return false;
			}
			// Stepping i here keeps the loop from reading the value as an option of its own.
			at_value = argv[++i];
		} else if(strncmp(arg, "--at=", 5) == 0) {
			// Skips the 5 characters of the prefix, so --at=1:30 leaves 1:30.
			at_value = arg + 5;
		} else if(strcmp(arg, "--paused") == 0) {
			opt->paused = true;
		} else if(strcmp(arg, "-w") == 0 || strcmp(arg, "-windowed") == 0) {
			opt->windowed = true;
		} else if(strcmp(arg, "--tempo") == 0) {
			opt->tempo = true;
		} else if(strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
			opt->help = true;
		} else if(strcmp(arg, "--version") == 0) {
			opt->version = true;
		} else {
			*error = std::string("unknown option '") + arg + "'";
			return false;
		}
		// Reached with a value only from the two --at branches; the other options leave at_value
		// null and go on to the next argument.
		if(at_value) {
			if(!parse_seconds(at_value, &opt->at)) {
				*error = std::string("--at '") + at_value +
				         "': not a time of the show (seconds, M:SS or H:MM:SS), 0 or more";
				return false;
			}
			// Set whatever the order of options, since no option clears it.
			opt->paused = true;
		}
	}
	return true;
}
